// Fuzz target over the text filters that take data from outside: URL form decoding (of native
// text and of UTF-8) and base64 decoding. The input is the text; what a decoder gives is coded and
// decoded again, which must give it back (URL decoding drops carriage returns, so those are left
// out of the comparison).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "storage/base64.h"
#include "storage/url_coding.h"
#include "support/fuzz_input.h"

namespace {

// Whether the native texts are equal once the carriage returns of the first are dropped.
bool SameWithoutReturns(ZRStringRef expected, ZRStringRef got)
{
    uint32_t expectedLength, gotLength;
    const char* a = ZRStringGetNativeCharPtrAndLength(expected, &expectedLength);
    const char* b = ZRStringGetNativeCharPtrAndLength(got, &gotLength);
    if (a == nullptr || b == nullptr)
        return true;  // not native text: nothing to compare byte for byte
    uint32_t j = 0;
    for (uint32_t i = 0; i < expectedLength; ++i) {
        if (a[i] == '\r')
            continue;
        if (j == gotLength || a[i] != b[j])
            return false;
        ++j;
    }
    return j == gotLength;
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
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateWithNativeChars(reinterpret_cast<const char*>(bytes), uint32_t(size), text.Out())) {
        ZRErrorReset();
        return 0;
    }
    for (bool native : {true, false}) {
        ZRAutoRef<ZRStringRef> decoded, coded, again;
        if (!ZRFiltersURLDecodeBytes(text.Get(), native, decoded.Out()))
            std::abort();
        if (!ZRFiltersURLEncodeBytes(decoded.Get(), native, coded.Out()) ||
            !ZRFiltersURLDecodeBytes(coded.Get(), native, again.Out()))
            std::abort();
        if (native && !SameWithoutReturns(decoded.Get(), again.Get()))
            std::abort();
    }
    ZRAutoRef<ZRDataRef> data, back;
    ZRAutoRef<ZRStringRef> base64;
    if (!ZRBase64Decode(text.Get(), data.Out()) || !ZRBase64Encode(data.Get(), base64.Out()) ||
        !ZRBase64Decode(base64.Get(), back.Out()))
        std::abort();
    if (ZRDataGetLength(data.Get()) != ZRDataGetLength(back.Get()) ||
        std::memcmp(ZRDataGetBytePtr(data.Get()), ZRDataGetBytePtr(back.Get()), ZRDataGetLength(data.Get())) != 0)
        std::abort();
    fuzz::Forget();
    return 0;
}
