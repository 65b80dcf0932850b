// Fuzz target over binary stack files read and written again: a stack read from the input is
// saved, the saved file read back and saved once more. What the writer wrote must read back, and
// the second file must hold the same bytes as the first: a difference is data lost or changed
// between the reader and the writer. The bytes are compared as a collection, not in order, since
// the keys of an array are written in the order of its slots, which depends on the order in which
// they were stored.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "objects/deletion_pool.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/logical_font_table.h"
#include "storage/stack_file.h"
#include "support/fuzz_engine.h"
#include "support/fuzz_input.h"

namespace {

struct Saved {
    void* bytes = nullptr;
    uint32_t length = 0;
    ~Saved() { ZRMemoryDeallocate(bytes); }
};

// Reads a stack from bytes; null when they hold none or it is refused.
ZRStack* Read(const void* bytes, size_t length)
{
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(bytes, length);
    if (handle == nullptr)
        return nullptr;
    ZRStack* stack = nullptr;
    const char* error = nullptr;
    if (ZRdispatcher->ReadStack(kZREmptyString, handle, nullptr, &stack, &error) != 0)
        stack = nullptr;
    ZRIOHandleRelease(&handle);
    ZRLogicalFontTableClear();
    return stack;
}

// Saves the stack as a whole file into *out, then destroys it; false when the save failed.
bool SaveAndDestroy(ZRStack* stack, Saved* out)
{
    ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
    bool saved = writer != nullptr && ZRStackFileWriteHeader(writer, kZRStackFileVersionNewest) == kZRIOStatusNormal &&
                 stack->Save(writer, 0, false, kZRStackFileVersionNewest) == kZRIOStatusNormal &&
                 ZRIOWriteUInt8(kZRObjectRecordEnd, writer) == kZRIOStatusNormal;
    if (writer != nullptr && ZRIOHandleTakeDataAndClose(writer, &out->bytes, &out->length) != kZRIOStatusNormal)
        saved = false;
    ZRLogicalFontTableClear();
    ZRdispatcher->DestroyStack(stack, true);
    ZRErrorReset();
    return saved;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartEngine() != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZRStack* stack = Read(data, size);
    if (stack != nullptr) {
        Saved first, second;
        if (SaveAndDestroy(stack, &first)) {
            ZRStack* again = Read(first.bytes, first.length);
            if (again == nullptr)
                std::abort();  // the writer's own file was refused
            if (SaveAndDestroy(again, &second) &&
                fuzz::ByteCounts(first.bytes, first.length) != fuzz::ByteCounts(second.bytes, second.length))
                std::abort();  // something read did not survive a save
        }
    }
    ZRDeletionPoolsFlush();
    fuzz::Forget();
    return 0;
}
