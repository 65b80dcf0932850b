// The native character set, Windows-1252, and how its bytes relate to Unicode. Bytes 0x00-0x7F
// and 0xA0-0xFF are their own code points; 0x80-0x9F go through a 32-entry table in which the five
// bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 controls of
// the same value. The case tables are the caseless folding of native text; the cased set says
// which bytes either table changes, so that a caseless search for a byte without case can be exact.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The Unicode unit of each byte 0x80-0x9F (index byte - 0x80).
extern const std::array<char16_t, 32> kZRNativeUpperRange;
// Byte to lowercase byte (also the caseless folding), byte to uppercase byte.
extern const std::array<uint8_t, 256> kZRNativeLowercase;
extern const std::array<uint8_t, 256> kZRNativeUppercase;
// Bit b set: byte b is changed by either case table.
extern const std::array<uint64_t, 4> kZRNativeCasedSet;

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

// The native byte of the unit, or '?' when it has none.
inline uint8_t ZRUnicodeCharToNative(char16_t unit)
{
    uint8_t byte;
    return ZRUnicodeCharMapToNative(unit, &byte) ? byte : uint8_t('?');
}

// Maps count units to native bytes, writing replacement for units without a native form. True
// when every unit mapped.
bool ZRUnicodeCharsToNative(const char16_t* units, size_t count, char* out, char replacement);
// Maps count native bytes to UTF-16 units.
void ZRNativeCharsToUnicode(const char* chars, size_t count, char16_t* out);

inline uint8_t ZRNativeCharLowercase(uint8_t byte)
{
    return kZRNativeLowercase[byte];
}
inline uint8_t ZRNativeCharUppercase(uint8_t byte)
{
    return kZRNativeUppercase[byte];
}
// True when either case table changes the byte.
inline bool ZRNativeCharIsCased(uint8_t byte)
{
    return (kZRNativeCasedSet[byte >> 6] >> (byte & 63)) & 1;
}
// Map a run in place.
void ZRNativeCharsLowercase(char* chars, size_t count);
void ZRNativeCharsUppercase(char* chars, size_t count);
