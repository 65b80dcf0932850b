// Fuzz target over binaryDecode: the first byte says how many of the following bytes form the
// format; the rest is the data, decoded into eight slots.
#include <cstddef>
#include <cstdint>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "library/binary_coding.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0 || size > UINT32_MAX)
        return 0;
    const size_t formatLength = bytes[0] < size - 1 ? bytes[0] : size - 1;
    ZRAutoRef<ZRStringRef> format;
    ZRAutoRef<ZRDataRef> data;
    if (!ZRStringCreateWithNativeChars(reinterpret_cast<const char*>(bytes + 1), uint32_t(formatLength),
                                       format.Out()) ||
        !ZRDataCreateWithBytes(bytes + 1 + formatLength, uint32_t(size - 1 - formatLength), data.Out())) {
        ZRErrorReset();
        return 0;
    }
    ZRExecContext ctxt;
    ZRValueRef slots[8] = {};
    uint32_t converted = 0;
    ZRFiltersEvalBinaryDecode(ctxt, format.Get(), data.Get(), slots, 8, &converted);
    for (ZRValueRef slot : slots)
        ZRValueRelease(slot);
    fuzz::Forget();
    return 0;
}
