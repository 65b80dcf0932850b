// The keyword lookup's comparison, shared by the tables, the built-in constants and the build-time
// checks of both: unsigned bytes, only A-Z folded (the searched word arrives folded already), a
// shorter token before any longer one it begins.
#pragma once
#include <span>
#include <string_view>

#include "foundation/native_charset.h"
#include "syntax/keyword_table.h"

// Negative, zero or positive as the row token sorts before, equal to or after the folded word.
constexpr int ZRKeywordCompare(const char* token, std::string_view foldedWord)
{
    size_t i = 0;
    for (; token[i] != 0; ++i) {
        if (i == foldedWord.size())
            return 1;
        uint8_t a = ZRKeywordFold(uint8_t(token[i]));
        uint8_t b = uint8_t(foldedWord[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return i == foldedWord.size() ? 0 : -1;
}

// Folds a row token into buffer (room for kZRKeywordMaxLength bytes); compile time only.
constexpr std::string_view ZRKeywordFoldToken(const char* token, char* buffer)
{
    size_t n = 0;
    for (; token[n] != 0; ++n)
        buffer[n] = char(ZRKeywordFold(uint8_t(token[n])));
    return std::string_view(buffer, n);
}

// Maps count UTF-16 units to folded native bytes in out; false when a unit has no native form.
inline bool ZRKeywordFoldUnits(const char16_t* units, uint32_t count, char* out)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t byte;
        if (units[i] < 0x80) [[likely]]
            byte = uint8_t(units[i]);
        else if (!ZRUnicodeCharMapToNative(units[i], &byte))
            return false;
        out[i] = char(ZRKeywordFold(byte));
    }
    return true;
}

// The keyword index's hash of a folded word: its length and four sampled bytes, mixed. Cheap
// because words are short and differ early or late; the build bounds the probe chains it gives.
constexpr uint32_t ZRKeywordHash(std::string_view foldedWord)
{
    size_t n = foldedWord.size();
    if (n == 0)
        return 0;
    auto byte = [&](size_t i) { return uint32_t(uint8_t(foldedWord[i])); };
    uint32_t hash = uint32_t(n) * 0x9E3779B1u;
    hash ^= byte(0) * 0x85EBCA77u;
    hash ^= byte(n - 1) * 0xC2B2AE3Du;
    hash ^= byte(n / 2) * 0x27D4EB2Fu;
    hash ^= byte(n > 1 ? 1 : 0) * 0x165667B1u;
    hash ^= byte(n > 2 ? n - 2 : 0) * 0xD3A2646Cu;
    return hash ^ (hash >> 15);
}

// The searched text of a row; other sorted tables (the built-in constants) add their own overload.
constexpr const char* ZRKeywordTokenOf(const ZRKeywordRow& row)
{
    return row.token;
}

template <typename Row>
constexpr bool ZRKeywordRowsAreStrictlySorted(std::span<const Row> rows)
{
    for (size_t i = 1; i < rows.size(); ++i) {
        char buffer[64] = {};
        if (ZRKeywordCompare(ZRKeywordTokenOf(rows[i - 1]), ZRKeywordFoldToken(ZRKeywordTokenOf(rows[i]), buffer)) >= 0)
            return false;
    }
    return true;
}
