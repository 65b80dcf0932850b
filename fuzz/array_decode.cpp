// Fuzz target over encoded arrays: the bytes go to arrayDecode as they come, and what decodes is
// encoded again in both formats.
#include <cstddef>
#include <cstdint>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "library/arrays.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    ZRAutoRef<ZRDataRef> data;
    if (!ZRDataCreateWithBytes(bytes, uint32_t(size), data.Out())) {
        ZRErrorReset();
        return 0;
    }
    ZRExecContext ctxt;
    ZRAutoRef<ZRArrayRef> array;
    ZRArraysEvalArrayDecode(ctxt, data.Get(), array.Out());
    if (ctxt.GetStatus() == kZRExecStatusNormal) {
        ZRAutoRef<ZRStringRef> legacy;
        ZRStringCreateWithCString("2.7", legacy.Out());
        ZRAutoRef<ZRDataRef> again;
        ZRArraysEvalArrayEncode(ctxt, array.Get(), nullptr, again.Out());
        ZRArraysEvalArrayEncode(ctxt, array.Get(), legacy.Get(), again.Out());
    }
    fuzz::Forget();
    return 0;
}
