// Case changes and folding of mutable strings. Native text is mapped in place through its case
// tables and stays native (characters whose case partner is not native, such as the micro sign,
// keep their form). UTF-16 text goes through the Unicode services, whose result may differ in
// length and becomes the string's new buffer; since a mapping can leave the native set (the micro
// sign uppercases to Greek capital mu), the claims are dropped.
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

bool MapCase(ZRStringRef string, NativeMapping native, UnicodeMapping unicode, ZRLocaleRef locale)
{
    assert(ZRStringIsMutable(string));
    ZRStringRecord* record = ZRStringRecordOf(string);
    if (!ZRStringWillChange(record))
        return false;
    if (ZRStringRecordIsNative(record)) {
        native(record->m_native, record->m_length);
        record->m_flags = (record->m_flags & ~kZRStringFlagScanned) | kZRStringClaims;
        return true;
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
    record->m_flags &= ~(kZRStringFlagScanned | kZRStringClaims);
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
