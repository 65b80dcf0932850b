// The native character set, Windows-1252, beyond the single-unit mapping of the public header
// (whose undefined bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D stand for the C1 controls). The case
// tables are the caseless folding of native text; the cased set says which bytes either table
// changes, so that a caseless search for a byte without case can be exact.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "foundation/native_charset.h"

// Byte to lowercase byte (also the caseless folding), byte to uppercase byte.
extern const std::array<uint8_t, 256> kZRNativeLowercase;
extern const std::array<uint8_t, 256> kZRNativeUppercase;
// Bit b set: byte b is changed by either case table.
extern const std::array<uint64_t, 4> kZRNativeCasedSet;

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
