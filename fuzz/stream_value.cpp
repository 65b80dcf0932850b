// Fuzz target over the stream value encoding: the first byte picks which reader takes the rest of
// the bytes from a memory stream, again and again until one refuses; what each read is released.
#include <cstddef>
#include <cstdint>

#include "foundation/stream.h"
#include "foundation/value.h"
#include "support/fuzz_input.h"

namespace {

bool ReadOne(ZRStreamRef stream, uint8_t kind)
{
    ZRValueRef value = nullptr;
    bool read = false;
    switch (kind % 10) {
    case 0: read = ZRStreamReadBoolean(stream, reinterpret_cast<ZRBooleanRef*>(&value)); break;
    case 1: read = ZRStreamReadNumber(stream, reinterpret_cast<ZRNumberRef*>(&value)); break;
    case 2: read = ZRStreamReadString(stream, reinterpret_cast<ZRStringRef*>(&value)); break;
    case 3: read = ZRStreamReadName(stream, reinterpret_cast<ZRNameRef*>(&value)); break;
    case 4: read = ZRStreamReadSet(stream, reinterpret_cast<ZRSetRef*>(&value)); break;
    case 5: read = ZRStreamReadArray(stream, reinterpret_cast<ZRArrayRef*>(&value)); break;
    case 6: {
        double number;
        return ZRStreamReadDouble(stream, &number);
    }
    case 7: {
        uint64_t number;
        return ZRStreamReadUInt64(stream, &number);
    }
    default: read = ZRStreamReadValue(stream, &value); break;
    }
    if (read)
        ZRValueRelease(value);
    return read;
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
    ZRStreamRef stream;
    if (!ZRMemoryInputStreamCreate(input.Rest(), input.RestSize(), &stream)) {
        ZRErrorReset();
        return 0;
    }
    while (ReadOne(stream, kind)) {
    }
    ZRValueRelease(stream);
    ZRErrorReset();
    return 0;
}
