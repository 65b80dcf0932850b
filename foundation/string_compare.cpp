// Equality, order, prefixes, suffixes and hashing of strings under the four comparison options.
// When both texts are native the bytes are compared directly, folded through the native
// lowercase table for the caseless options (a differing pair is ordered by code point, as in
// UTF-16 storage); any other pair goes to the Unicode comparison.
// The can't-be-equal shortcut answers a native/UTF-16 question from the flags only where the
// flags prove the answer: under folding or normalisation a character without a native form can
// still become a native one (the Kelvin sign folds to 'k', NFC makes U+212B into U+00C5).
#include <cstring>

#include "foundation/hash.h"
#include "native_charset_private.h"
#include "string_private.h"
#include "filtered_compare_private.h"

namespace {

constexpr ZRRange kWhole = {0, 0xFFFFFFFFu};

bool NativeEqual(const char* a, const char* b, uint32_t count, ZRStringOptions options)
{
    if (!ZRStringOptionsCaseless(options))
        return std::memcmp(a, b, count) == 0;
    for (uint32_t i = 0; i < count; ++i)
        if (a[i] != b[i] && ZRNativeCharLowercase(uint8_t(a[i])) != ZRNativeCharLowercase(uint8_t(b[i])))
            return false;
    return true;
}

// Whether two texts in any storage are equal under the options.
bool TextsEqual(const ZRStringText& a, const ZRStringText& b, ZRStringOptions options)
{
    if ((a.m_length == 0) != (b.m_length == 0))
        return false;
    if (a.m_native && b.m_native)
        return a.m_length == b.m_length && NativeEqual(a.Native(), b.Native(), a.m_length, options);
    if (options == kZRStringOptionExact) {
        if (a.m_length != b.m_length)
            return false;
        if (!a.m_native && !b.m_native)
            return std::memcmp(a.m_chars, b.m_chars, size_t(a.m_length) * sizeof(char16_t)) == 0;
        for (uint32_t i = 0; i < a.m_length; ++i)
            if (ZRStringTextUnitAt(a, i) != ZRStringTextUnitAt(b, i))
                return false;
        return true;
    }
    return ZRUnicodeCompare(a, b, options) == 0;
}

// The shortcut for a UTF-16 other when the first text is native.
bool MixedCantBeEqual(const ZRStringText& native, ZRStringRef other, ZRStringOptions options)
{
    return native.m_native && ZRStringCantBeEqualToNative(other, options);
}

// The code point a native byte (already folded when caseless) takes in the Unicode ordering.
int32_t NativeOrderUnit(uint8_t byte, bool caseless)
{
    char16_t unit = ZRNativeCharToUnicode(byte);
    return int32_t(caseless && unit == 0x00B5 ? char16_t(0x03BC) : unit);
}

ZRStringText NativeText(const char* chars, uint32_t count)
{
    return {chars, count, true};
}

uint32_t CStringLength(const char* text)
{
    size_t length = std::strlen(text);
    return length > kZRStringMaxLength ? kZRStringMaxLength : uint32_t(length);
}

bool BeginsWithText(const ZRStringText& a, const ZRStringText& b, ZRStringOptions options, uint32_t* outLength)
{
    uint32_t length = 0;
    if (a.m_native && b.m_native) {
        if (b.m_length > a.m_length || !NativeEqual(a.Native(), b.Native(), b.m_length, options))
            return false;
        length = b.m_length;
    } else if (!ZRUnicodeBeginsWith(a, b, options, &length)) {
        return false;
    }
    if (outLength != nullptr)
        *outLength = length;
    return true;
}

bool EndsWithText(const ZRStringText& a, const ZRStringText& b, ZRStringOptions options, uint32_t* outLength)
{
    uint32_t length = 0;
    if (a.m_native && b.m_native) {
        if (b.m_length > a.m_length ||
            !NativeEqual(a.Native() + (a.m_length - b.m_length), b.Native(), b.m_length, options))
            return false;
        length = b.m_length;
    } else if (!ZRUnicodeEndsWith(a, b, options, &length)) {
        return false;
    }
    if (outLength != nullptr)
        *outLength = length;
    return true;
}

}  // namespace

bool ZRStringCantBeEqualToNative(ZRStringRef string, ZRStringOptions options)
{
    ZRStringRecord* record = ZRStringResolved(string);
    if (ZRStringRecordIsNative(record) || options != kZRStringOptionExact)
        return false;
    // The scan sets can-be-native whenever every unit has a native form.
    ZRStringCheck(string);
    return !ZRStringHasFlag(record, kZRStringFlagCanBeNative);
}

bool ZRStringIsEqualTo(ZRStringRef string, ZRStringRef other, ZRStringOptions options)
{
    if (string == other)
        return true;
    ZRStringText a = ZRStringGetText(string), b = ZRStringGetText(other);
    if (MixedCantBeEqual(a, other, options) || MixedCantBeEqual(b, string, options))
        return false;
    return TextsEqual(a, b, options);
}

bool ZRStringIsEqualToNativeChars(ZRStringRef string, const char* chars, uint32_t count, ZRStringOptions options)
{
    return ZRStringSubstringIsEqualToNativeChars(string, kWhole, chars, count, options);
}

bool ZRStringSubstringIsEqualToNativeChars(ZRStringRef string, ZRRange range, const char* chars, uint32_t count,
                                           ZRStringOptions options)
{
    ZRStringText text = ZRStringGetText(string);
    ZRRange clamped = ZRRangeClamp(range, text.m_length);
    // The shortcut speaks of the whole string, so it only answers for a range that covers it.
    if (!text.m_native && clamped.length == text.m_length && ZRStringCantBeEqualToNative(string, options))
        return false;
    return TextsEqual(ZRStringTextSlice(text, clamped), NativeText(chars, count), options);
}

bool ZRStringIsEqualToCString(ZRStringRef string, const char* text, ZRStringOptions options)
{
    return ZRStringSubstringIsEqualToNativeChars(string, kWhole, text, CStringLength(text), options);
}

bool ZRStringSubstringIsEqualToCString(ZRStringRef string, ZRRange range, const char* text, ZRStringOptions options)
{
    return ZRStringSubstringIsEqualToNativeChars(string, range, text, CStringLength(text), options);
}

bool ZRStringSubstringIsEqualTo(ZRStringRef string, ZRRange range, ZRStringRef other, ZRStringOptions options)
{
    ZRStringText text = ZRStringGetText(string);
    ZRStringText slice = ZRStringTextSlice(text, ZRRangeClamp(range, text.m_length));
    if (MixedCantBeEqual(slice, other, options))
        return false;
    return TextsEqual(slice, ZRStringGetText(other), options);
}

bool ZRStringSubstringIsEqualToSubstring(ZRStringRef string, ZRRange range, ZRStringRef other, ZRRange otherRange,
                                         ZRStringOptions options)
{
    ZRStringText a = ZRStringGetText(string), b = ZRStringGetText(other);
    return TextsEqual(ZRStringTextSlice(a, ZRRangeClamp(range, a.m_length)),
                      ZRStringTextSlice(b, ZRRangeClamp(otherRange, b.m_length)), options);
}

int32_t ZRStringCompareTo(ZRStringRef string, ZRStringRef other, ZRStringOptions options)
{
    ZRStringText a = ZRStringGetText(string), b = ZRStringGetText(other);
    if (!a.m_native || !b.m_native)
        return ZRUnicodeCompare(a, b, options);
    uint32_t count = a.m_length < b.m_length ? a.m_length : b.m_length;
    bool caseless = ZRStringOptionsCaseless(options);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t x = uint8_t(a.Native()[i]), y = uint8_t(b.Native()[i]);
        if (x == y)
            continue;
        if (caseless) {
            x = ZRNativeCharLowercase(x);
            y = ZRNativeCharLowercase(y);
            if (x == y)
                continue;
        }
        if ((x | y) < 0x80)
            return int32_t(x) - int32_t(y);
        // Ordered by code point, as the same text in UTF-16 storage is: Windows-1252 keeps its
        // punctuation and the euro sign in 0x80-0x9F, below Latin-1 letters that come before them
        // in Unicode, and the micro sign folds to Greek mu.
        return NativeOrderUnit(x, caseless) - NativeOrderUnit(y, caseless);
    }
    return int32_t(int64_t(a.m_length) - int64_t(b.m_length));
}

uint32_t ZRStringGetComparisonCodepoints(ZRStringRef string, ZRStringOptions options, char32_t* buffer,
                                         uint32_t capacity)
{
    return ZRUnicodeFilteredCodepoints(ZRStringGetText(string), options, buffer, capacity);
}

bool ZRStringBeginsWith(ZRStringRef string, ZRStringRef prefix, ZRStringOptions options, uint32_t* outLength)
{
    ZRStringText a = ZRStringGetText(string);
    if (MixedCantBeEqual(a, prefix, options))
        return false;
    return BeginsWithText(a, ZRStringGetText(prefix), options, outLength);
}

bool ZRStringEndsWith(ZRStringRef string, ZRStringRef suffix, ZRStringOptions options, uint32_t* outLength)
{
    ZRStringText a = ZRStringGetText(string);
    if (MixedCantBeEqual(a, suffix, options))
        return false;
    return EndsWithText(a, ZRStringGetText(suffix), options, outLength);
}

bool ZRStringBeginsWithCString(ZRStringRef string, const char* prefix, ZRStringOptions options)
{
    return BeginsWithText(ZRStringGetText(string), NativeText(prefix, CStringLength(prefix)), options, nullptr);
}

bool ZRStringEndsWithCString(ZRStringRef string, const char* suffix, ZRStringOptions options)
{
    return EndsWithText(ZRStringGetText(string), NativeText(suffix, CStringLength(suffix)), options, nullptr);
}

uint32_t ZRHashNativeText(const char* chars, uint32_t length, bool caseless)
{
    uint32_t hash = 0x811C9DC5u;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t byte = uint8_t(chars[i]);
        if (byte < 0x80) [[likely]] {
            // ASCII: its own Unicode unit, folded by the letters alone, and a zero high byte.
            const uint32_t unit = caseless && uint32_t(byte - 'A') < 26u ? byte + 0x20u : byte;
            hash = (hash ^ unit) * 16777619u;
            hash *= 16777619u;
            continue;
        }
        char16_t unit = ZRNativeCharToUnicode(caseless ? ZRNativeCharLowercase(byte) : byte);
        // The one native character whose Unicode folding leaves the native set: the micro sign
        // folds to Greek mu, as UTF-16 text holding it does, so that equal texts hash alike.
        if (caseless && unit == 0x00B5)
            unit = 0x03BC;
        hash = (hash ^ (unit & 0xFF)) * 16777619u;
        hash = (hash ^ (unit >> 8)) * 16777619u;
    }
    return hash;
}

uint32_t ZRStringHash(ZRStringRef string, ZRStringOptions options)
{
    ZRStringText text = ZRStringGetText(string);
    if (!text.m_native) {
        if (options == kZRStringOptionExact)
            return ZRHashChars(text.Units(), text.m_length);
        return ZRUnicodeHash(text, options);
    }
    return ZRHashNativeText(text.Native(), text.m_length, ZRStringOptionsCaseless(options));
}
