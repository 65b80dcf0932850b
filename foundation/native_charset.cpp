// The Windows-1252 tables. The upper-range table is the one source of the mapping; the sorted
// unit-to-byte table of the reverse direction, both case tables and the cased set are derived
// from it and from the case rules at compile time.
#include <algorithm>
#include <bit>

#include "native_charset_private.h"

extern constexpr std::array<char16_t, 32> kZRNativeUpperRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80-0x87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88-0x8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90-0x97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98-0x9F
};

namespace {

// Lowercase: 'A'-'Z', the three caron/ligature pairs of the upper range, Y diaeresis, and
// 0xC0-0xDE except the multiplication sign.
constexpr uint8_t LowercaseOf(uint32_t byte)
{
    if (byte >= 'A' && byte <= 'Z')
        return uint8_t(byte + 0x20);
    if (byte == 0x8A || byte == 0x8C || byte == 0x8E)
        return uint8_t(byte + 0x10);
    if (byte == 0x9F)
        return 0xFF;
    if (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)
        return uint8_t(byte + 0x20);
    return uint8_t(byte);
}

// Code point in the low 24 bits, native byte in the high 8, sorted by code point.
constexpr std::array<uint32_t, 32> MakeUnitToByte()
{
    std::array<uint32_t, 32> entries{};
    for (uint32_t i = 0; i < 32; ++i)
        entries[i] = uint32_t(kZRNativeUpperRange[i]) | (0x80 + i) << 24;
    std::sort(entries.begin(), entries.end(),
              [](uint32_t a, uint32_t b) { return (a & 0xFFFFFF) < (b & 0xFFFFFF); });
    return entries;
}

constexpr std::array<uint32_t, 32> kUnitToByte = MakeUnitToByte();

}  // namespace

extern constexpr std::array<uint8_t, 256> kZRNativeLowercase = [] {
    std::array<uint8_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte)
        table[byte] = LowercaseOf(byte);
    return table;
}();

// The inverse pairs of the lowercase table; bytes without an upper form (0xDF, 0xB5) stay.
extern constexpr std::array<uint8_t, 256> kZRNativeUppercase = [] {
    std::array<uint8_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte)
        table[byte] = uint8_t(byte);
    for (uint32_t byte = 0; byte < 256; ++byte)
        if (LowercaseOf(byte) != byte)
            table[LowercaseOf(byte)] = uint8_t(byte);
    return table;
}();

extern constexpr std::array<uint64_t, 4> kZRNativeCasedSet = [] {
    std::array<uint64_t, 4> set{};
    for (uint32_t byte = 0; byte < 256; ++byte)
        if (kZRNativeLowercase[byte] != byte || kZRNativeUppercase[byte] != byte)
            set[byte >> 6] |= uint64_t(1) << (byte & 63);
    return set;
}();

static_assert(std::popcount(kZRNativeCasedSet[0]) + std::popcount(kZRNativeCasedSet[1]) +
                      std::popcount(kZRNativeCasedSet[2]) + std::popcount(kZRNativeCasedSet[3]) ==
                  120,
              "the native cased set has 120 bytes");

bool ZRUnicodeCharMapToNativeSlow(char16_t unit, uint8_t* out)
{
    const uint32_t* entry =
        std::lower_bound(kUnitToByte.begin(), kUnitToByte.end(), uint32_t(unit),
                         [](uint32_t entry, uint32_t key) { return (entry & 0xFFFFFF) < key; });
    if (entry == kUnitToByte.end() || (*entry & 0xFFFFFF) != unit)
        return false;
    *out = uint8_t(*entry >> 24);
    return true;
}

bool ZRUnicodeCharsToNative(const char16_t* units, size_t count, char* out, char replacement)
{
    bool all = true;
    for (size_t i = 0; i < count; ++i) {
        uint8_t byte;
        if (ZRUnicodeCharMapToNative(units[i], &byte)) {
            out[i] = char(byte);
        } else {
            out[i] = replacement;
            all = false;
        }
    }
    return all;
}

void ZRNativeCharsToUnicode(const char* chars, size_t count, char16_t* out)
{
    for (size_t i = 0; i < count; ++i)
        out[i] = ZRNativeCharToUnicode(uint8_t(chars[i]));
}

void ZRNativeCharsLowercase(char* chars, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        chars[i] = char(kZRNativeLowercase[uint8_t(chars[i])]);
}

void ZRNativeCharsUppercase(char* chars, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        chars[i] = char(kZRNativeUppercase[uint8_t(chars[i])]);
}
