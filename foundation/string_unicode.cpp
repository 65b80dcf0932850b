// The lossy native form of UTF-16 text: the NFC form's grapheme clusters in order, each a single
// unit with a native form giving that byte and every other giving '?', so that a character
// without a native form costs one '?' however many units it takes.
#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "native_charset_private.h"
#include "string_unicode_private.h"

namespace {

// The code point at *index (a valid surrogate pair joined, anything else as its own value),
// moving *index past it.
uint32_t NextCodepoint(const char16_t* units, uint32_t count, uint32_t* index)
{
    uint32_t i = (*index)++;
    char16_t unit = units[i];
    if (ZRUnicodeIsHighSurrogate(unit) && i + 1 < count && ZRUnicodeIsLowSurrogate(units[i + 1])) {
        ++*index;
        return ZRStringSurrogatesToCodepoint(unit, units[i + 1]);
    }
    return unit;
}

}  // namespace

bool ZRUnicodeNarrowLossy(const char16_t* units, uint32_t count, char** outChars, uint32_t* outCount)
{
    char16_t* normalized;
    uint32_t length;
    if (!ZRUnicodeNormaliseNFC(units, count, &normalized, &length))
        return false;
    char* chars;
    if (!ZRMemoryAllocate(size_t(length) + 1, reinterpret_cast<void**>(&chars))) {
        ZRMemoryDeallocate(normalized);
        return false;
    }
    uint32_t written = 0;
    for (uint32_t i = 0; i < length;) {
        uint32_t begin = i;
        uint32_t codepoint = NextCodepoint(normalized, length, &i);
        while (i < length) {
            uint32_t next = i;
            uint32_t following = NextCodepoint(normalized, length, &next);
            if (ZRUnicodeIsGraphemeBreakBetween(codepoint, following))
                break;
            codepoint = following;
            i = next;
        }
        uint8_t byte;
        chars[written++] = i - begin == 1 && ZRUnicodeCharMapToNative(normalized[begin], &byte) ? char(byte) : '?';
    }
    chars[written] = 0;
    ZRMemoryDeallocate(normalized);
    *outChars = chars;
    *outCount = written;
    return true;
}
