// Case mapping of UTF-16 runs: full, locale-sensitive lowercase and uppercase through ICU, and the
// string library's fold, which maps each code point alone by its simple lowercase mapping (so İ
// folds to i, and ß, whose lowercase is itself, stays).
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/ustring.h>

#include "foundation/unicode.h"
#include "locale_private.h"
#include "unicode_private.h"

namespace {

using CaseFunction = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

bool MapCase(CaseFunction map, ZRLocaleRef locale, const char16_t* units, uint32_t count, char16_t** out,
             uint32_t* outCount)
{
    if (!ZRUnicodeCheckICULength(count))
        return false;
    const char* name = ZRLocaleGetICULocale(locale).getName();
    // ICU refuses a null text even when it is empty.
    static const char16_t kNone[1] = {0};
    const char16_t* text = units != nullptr ? units : kNone;
    return ZRUnicodeTransformIntoNewArray(
        count,
        [&](char16_t* destination, int32_t capacity, UErrorCode* status) {
            return map(destination, capacity, text, int32_t(count), name, status);
        },
        out, outCount);
}

}  // namespace

bool ZRUnicodeLowercase(ZRLocaleRef locale, const char16_t* units, uint32_t count, char16_t** out,
                        uint32_t* outCount)
{
    return MapCase(u_strToLower, locale, units, count, out, outCount);
}

bool ZRUnicodeUppercase(ZRLocaleRef locale, const char16_t* units, uint32_t count, char16_t** out,
                        uint32_t* outCount)
{
    return MapCase(u_strToUpper, locale, units, count, out, outCount);
}

bool ZRUnicodeFold(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount)
{
    // A simple mapping may in principle change a code point's unit count, so measure first.
    size_t length = 0;
    for (uint32_t i = 0, step; i < count; i += step)
        length += u_tolower(UChar32(ZRUnicodeCodepointAt(units, count, i, &step))) > 0xFFFF ? 2 : 1;
    if (length >= UINT32_MAX)
        return ZRUnicodeThrowTextTooLong();
    void* block;
    if (!ZRMemoryAllocate((length + 1) * sizeof(char16_t), &block))
        return false;
    char16_t* result = static_cast<char16_t*>(block);
    uint32_t written = 0;
    for (uint32_t i = 0, step; i < count; i += step)
        U16_APPEND_UNSAFE(result, written, u_tolower(UChar32(ZRUnicodeCodepointAt(units, count, i, &step))));
    result[written] = 0;
    *out = result;
    *outCount = written;
    return true;
}
