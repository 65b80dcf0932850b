// Fuzz target over encoded arrays: the bytes go to arrayDecode as they come, and what decodes is
// encoded again in both formats. What each format wrote must decode; once the first pass has
// turned what a format cannot hold into what it can (a null element reads back as empty text),
// a further pass must write the same bytes again (compared as a collection: keys are written in
// the order of the array's slots, which depends on the order they were stored in).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "library/arrays.h"
#include "support/fuzz_input.h"

namespace {

// Encodes the array in the version's format and decodes it, three times over: every encoding must
// decode, and the last two encodings must hold the same bytes.
void RoundTrip(ZRArrayRef array, ZRStringRef version)
{
    ZRExecContext ctxt;
    ZRAutoRef<ZRArrayRef> current(ZRRetain(array));
    std::vector<uint32_t> previous;
    for (int pass = 0; pass < 3; ++pass) {
        ZRAutoRef<ZRDataRef> encoded;
        ZRAutoRef<ZRArrayRef> decoded;
        ZRArraysEvalArrayEncode(ctxt, current.Get(), version, encoded.Out());
        if (ctxt.GetStatus() != kZRExecStatusNormal)
            return;
        ZRArraysEvalArrayDecode(ctxt, encoded.Get(), decoded.Out());
        if (ctxt.GetStatus() != kZRExecStatusNormal)
            std::abort();  // the encoder's own data was refused
        std::vector<uint32_t> counts = fuzz::ByteCounts(encoded.Get());
        if (pass == 2 && counts != previous)
            std::abort();  // something decoded did not survive an encoding
        previous = counts;
        current.Reset(decoded.Take());
    }
}

}  // namespace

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
        RoundTrip(array.Get(), nullptr);
        RoundTrip(array.Get(), legacy.Get());
    }
    fuzz::Forget();
    return 0;
}
