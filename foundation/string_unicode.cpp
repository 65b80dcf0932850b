// The lossy native form of UTF-16 text: the NFC form's grapheme clusters in order, each a single
// unit with a native form giving that byte and every other giving '?', so that a character
// without a native form costs one '?' however many units it takes.
#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "native_charset_private.h"
#include "string_unicode_private.h"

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
    for (uint32_t begin = 0, i; begin < length; begin = i) {
        i = ZRUnicodeNextGraphemeBoundary(normalized, length, begin);
        uint8_t byte;
        chars[written++] = i - begin == 1 && ZRUnicodeCharMapToNative(normalized[begin], &byte) ? char(byte) : '?';
    }
    chars[written] = 0;
    ZRMemoryDeallocate(normalized);
    *outChars = chars;
    *outCount = written;
    return true;
}
