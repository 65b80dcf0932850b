// Fuzz target over the value encodings of stack files: the first byte picks the tagged value
// reader or the legacy flat array; the rest is read from a memory handle. A value that reads is
// written again, and what was written must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/value.h"
#include "storage/io_handle.h"
#include "storage/value_serialiser.h"
#include "support/fuzz_input.h"

namespace {

void ReadValues(ZRIOHandle* handle)
{
    for (;;) {
        ZRAutoRef<ZRValueRef> value;
        if (ZRIOReadValue(value.Out(), handle) != kZRIOStatusNormal)
            return;
        ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
        if (writer == nullptr)
            return;
        void* bytes = nullptr;
        uint64_t length = 0;
        bool written = ZRIOWriteValue(value.Get(), writer) == kZRIOStatusNormal;
        if (ZRIOHandleTakeBufferAndClose(writer, &bytes, &length) == kZRIOStatusNormal && written) {
            ZRIOHandle* again = ZRIOHandleCreateMemoryReader(bytes, length);
            ZRAutoRef<ZRValueRef> back;
            if (again != nullptr && ZRIOReadValue(back.Out(), again) != kZRIOStatusNormal)
                std::abort();  // the writer wrote what its own reader refuses
            ZRIOHandleRelease(&again);
        }
        ZRMemoryDeallocate(bytes);
        ZRErrorReset();
    }
}

void ReadLegacyArrays(ZRIOHandle* handle)
{
    for (;;) {
        ZRAutoRef<ZRArrayRef> array;
        if (!ZRArrayCreateMutable(array.Out()) || ZRArrayLoadLegacy(array.Get(), handle) != kZRIOStatusNormal)
            return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    uint8_t kind = input.Byte();
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(input.Rest(), input.RestSize());
    if (handle == nullptr)
        return 0;
    if (kind % 2 == 0)
        ReadValues(handle);
    else
        ReadLegacyArrays(handle);
    ZRIOHandleRelease(&handle);
    ZRErrorReset();
    return 0;
}
