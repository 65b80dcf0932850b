// The four Unicode normalisation forms of UTF-16 runs, through ICU's shared normaliser instances.
// Results are new blocks of the foundation's allocator, so their failures become the pending
// out-of-memory error like any other allocation; the exceptions are the fixed-buffer forms
// that text filters use segment by segment, which allocate nothing and so raise nothing.
#include <unicode/unorm2.h>

#include "foundation/unicode.h"
#include "unicode_private.h"

namespace {

bool Normalise(const UNormalizer2* (*instance)(UErrorCode*), const char16_t* units, uint32_t count, char16_t** out,
               uint32_t* outCount)
{
    if (!ZRUnicodeCheckICULength(count))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normaliser = instance(&status);
    if (U_FAILURE(status))
        return ZRUnicodeThrowICUError(status);
    // Most text keeps its length; decompositions grow it a little.
    uint32_t guess = count + count / 4 + 8;
    return ZRUnicodeTransformIntoNewArray(
        guess,
        [&](char16_t* destination, int32_t capacity, UErrorCode* transformStatus) {
            return unorm2_normalize(normaliser, units, int32_t(count), destination, capacity, transformStatus);
        },
        out, outCount);
}

}  // namespace

bool ZRUnicodeNormaliseNFC(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount)
{
    return Normalise(unorm2_getNFCInstance, units, count, out, outCount);
}

bool ZRUnicodeNormaliseNFKC(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount)
{
    return Normalise(unorm2_getNFKCInstance, units, count, out, outCount);
}

bool ZRUnicodeNormaliseNFD(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount)
{
    return Normalise(unorm2_getNFDInstance, units, count, out, outCount);
}

bool ZRUnicodeNormaliseNFKD(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount)
{
    return Normalise(unorm2_getNFKDInstance, units, count, out, outCount);
}

bool ZRUnicodeHasNFCBoundaryBefore(char32_t codepoint)
{
    if (codepoint < 0x300)
        return true;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normaliser = unorm2_getNFCInstance(&status);
    return U_FAILURE(status) || unorm2_hasBoundaryBefore(normaliser, UChar32(codepoint));
}

namespace {

bool NormaliseIntoBuffer(const UNormalizer2* (*instance)(UErrorCode*), const char16_t* units, uint32_t count,
                         char16_t* buffer, uint32_t capacity, uint32_t* outCount)
{
    if (count > uint32_t(INT32_MAX) || capacity > uint32_t(INT32_MAX))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normaliser = instance(&status);
    if (U_FAILURE(status))
        return false;
    int32_t length = unorm2_normalize(normaliser, units, int32_t(count), buffer, int32_t(capacity), &status);
    // A result that exactly fills the buffer is complete; only the terminator was left out.
    if (U_FAILURE(status) || uint32_t(length) > capacity)
        return false;
    *outCount = uint32_t(length);
    return true;
}

}  // namespace

bool ZRUnicodeNormaliseNFCIntoBuffer(const char16_t* units, uint32_t count, char16_t* buffer, uint32_t capacity,
                                     uint32_t* outCount)
{
    return NormaliseIntoBuffer(unorm2_getNFCInstance, units, count, buffer, capacity, outCount);
}

bool ZRUnicodeNormaliseNFDIntoBuffer(const char16_t* units, uint32_t count, char16_t* buffer, uint32_t capacity,
                                     uint32_t* outCount)
{
    return NormaliseIntoBuffer(unorm2_getNFDInstance, units, count, buffer, capacity, outCount);
}
