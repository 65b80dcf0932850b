// Fuzz target over stack files: the input is read as the dispatcher reads a file (binary stack,
// else script-only text), with a main stack already loaded so that nothing runs as a plain
// script. Whatever is read is destroyed again; the only outcomes are a stack or a refusal.
#include <cstddef>
#include <cstdint>

#include "foundation/string.h"
#include "objects/deletion_pool.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "storage/io_handle.h"
#include "storage/logical_font_table.h"
#include "support/fuzz_engine.h"
#include "support/fuzz_input.h"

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
    if (ZRdispatcher->LoadStack(kZREmptyString, kZREmptyString, handle, &stack) == 0 && stack != nullptr &&
        stack != ZRdispatcher->GetStacks())
        ZRdispatcher->DestroyStack(stack, true);
    ZRIOHandleRelease(&handle);
    ZRLogicalFontTableClear();
    ZRDeletionPoolsFlush();
    fuzz::Forget();
    return 0;
}
