// Fuzz target over password-protected stack files: the input is read as the dispatcher reads a
// binary stack; a stack that comes back is tried with a passkey and saved again under its key,
// then destroyed. The key in force must be none again after each input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "mode/protected_stack.h"
#include "objects/deletion_pool.h"
#include "storage/io_handle.h"
#include "storage/logical_font_table.h"
#include "storage/stack_file.h"
#include "storage/stack_security.h"
#include "support/fuzz_engine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartEngine() != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(data, size);
    if (handle == nullptr)
        return 0;
    ZRStack* stack = nullptr;
    const char* error = nullptr;
    if (ZRdispatcher->ReadStack(kZREmptyString, handle, nullptr, &stack, &error) == 0 && stack != nullptr) {
        ZRAutoRef<ZRDataRef> passkey;
        if (ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("pw"), 2, passkey.Out()))
            static_cast<ZRProtectedStack*>(stack)->CheckPassword(passkey.Get());
        ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
        if (writer != nullptr && ZRStackFileWriteHeader(writer, kZRStackFileVersionNewest) == kZRIOStatusNormal)
            stack->Save(writer, 0, false, kZRStackFileVersionNewest);
        ZRIOHandleRelease(&writer);
        ZRdispatcher->DestroyStack(stack, true);
    }
    ZRIOHandleRelease(&handle);
    if (ZRStackSecurityHasKey())
        abort();
    ZRLogicalFontTableClear();
    ZRDeletionPoolsFlush();
    ZRErrorReset();
    return 0;
}
