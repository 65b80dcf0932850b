// Case changes and folding of mutable strings. Native text is mapped in place through its case
// tables and stays native, unless it holds a character whose uppercase the tables cannot give (the
// micro sign and the f with hook uppercase to letters outside the native set, sharp s to two
// letters): such text is widened and mapped as UTF-16, so that a text's case never depends on its
// storage. UTF-16 text goes through the Unicode services, whose result may differ in length and
// becomes the string's new buffer; since a mapping can leave the native set, the claims are
// dropped.
#include <cassert>

#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/memory.h"
#include "foundation/string_mutation.h"
#include "foundation/unicode.h"
#include "native_charset_private.h"
#include "string_private.h"
#include "text_filter_private.h"

namespace {

using NativeMapping = void (*)(char*, size_t);
using UnicodeMapping = bool (*)(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount,
                                ZRLocaleRef locale);

// Whether native text holds a character the uppercase table leaves as it is, though Unicode
// uppercases it: the f with hook, the micro sign and sharp s.
bool NeedsUnicodeUppercase(const char* chars, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t byte = uint8_t(chars[i]);
        if (byte == 0x83 || byte == 0xB5 || byte == 0xDF)
            return true;
    }
    return false;
}

bool MapCase(ZRStringRef string, NativeMapping native, UnicodeMapping unicode, ZRLocaleRef locale)
{
    assert(ZRStringIsMutable(string));
    ZRStringRecord* record = ZRStringRecordOf(string);
    if (!ZRStringWillChange(record))
        return false;
    if (ZRStringRecordIsNative(record)) {
        if (native != ZRNativeCharsUppercase || !NeedsUnicodeUppercase(record->m_native, record->m_length)) {
            native(record->m_native, record->m_length);
            record->m_flags = (record->m_flags & ~(kZRStringFlagScanned | kZRStringFlagWatched)) | kZRStringClaims;
            return true;
        }
        if (!ZRStringWidenInPlace(record))
            return false;
    }
    char16_t* units;
    uint32_t count;
    if (!unicode(record->m_units, record->m_length, &units, &count, locale))
        return false;
    if (count > kZRStringMaxLength) {
        ZRMemoryDeallocate(units);
        return ZRErrorThrowOutOfMemory();
    }
    ZRStringAdoptBuffer(record, units, count, count + 1, true);
    record->m_flags &= ~(kZRStringFlagScanned | kZRStringFlagWatched | kZRStringClaims);
    return true;
}

bool Fold(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount, ZRLocaleRef)
{
    return ZRUnicodeFold(units, count, out, outCount);
}

bool Lowercase(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount, ZRLocaleRef locale)
{
    return ZRUnicodeLowercase(locale, units, count, out, outCount);
}

bool Uppercase(const char16_t* units, uint32_t count, char16_t** out, uint32_t* outCount, ZRLocaleRef locale)
{
    return ZRUnicodeUppercase(locale, units, count, out, outCount);
}

}  // namespace

bool ZRStringFold(ZRStringRef string, ZRStringOptions options)
{
    if (!ZRStringOptionsCaseless(options))
        return true;
    return MapCase(string, ZRNativeCharsLowercase, Fold, nullptr);
}

bool ZRStringLowercase(ZRStringRef string, ZRLocaleRef locale)
{
    return MapCase(string, ZRNativeCharsLowercase, Lowercase, locale != nullptr ? locale : kZRDefaultLocale);
}

bool ZRStringUppercase(ZRStringRef string, ZRLocaleRef locale)
{
    return MapCase(string, ZRNativeCharsUppercase, Uppercase, locale != nullptr ? locale : kZRDefaultLocale);
}
