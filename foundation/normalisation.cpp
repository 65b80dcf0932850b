// The four Unicode normalisation forms of UTF-16 runs, through ICU's shared normaliser instances.
// Results are new blocks of the foundation's allocator, so their failures become the pending
// out-of-memory error like any other allocation.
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
