// Single units between UTF-16 and the native character set, Windows-1252, for code that works on
// native text byte by byte (keyword lookups, native searches). Bytes 0x00-0x7F and 0xA0-0xFF are
// their own code points; 0x80-0x9F go through a 32-entry table in which the five bytes
// Windows-1252 leaves undefined stand for the C1 controls of the same value.
#pragma once
#include <array>
#include <cstdint>

// The Unicode unit of each byte 0x80-0x9F (index byte - 0x80).
extern const std::array<char16_t, 32> kZRNativeUpperRange;

// The UTF-16 unit of a native byte.
inline char16_t ZRNativeCharToUnicode(uint8_t byte)
{
    if (byte - 0x80u < 0x20u) [[unlikely]]
        return kZRNativeUpperRange[byte - 0x80];
    return byte;
}

// The native byte of a unit found in the upper-range table, or false (out of line: the rare case).
bool ZRUnicodeCharMapToNativeSlow(char16_t unit, uint8_t* out);

// True, with the native byte, when the unit has a native form (U+0080, for one, has none).
inline bool ZRUnicodeCharMapToNative(char16_t unit, uint8_t* out)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        *out = static_cast<uint8_t>(unit);
        return true;
    }
    return ZRUnicodeCharMapToNativeSlow(unit, out);
}
