// The keyword lookup's comparison, shared by the tables, the built-in constants and the build-time
// checks of both: unsigned bytes, only A-Z folded (the searched word arrives folded already), a
// shorter token before any longer one it begins.
#pragma once
#include <span>
#include <string_view>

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

// Binary search of rows sorted by ZRKeywordCompare; null when no token equals the word.
template <typename Row>
constexpr const Row* ZRKeywordRowsFind(std::span<const Row> rows, std::string_view foldedWord)
{
    size_t low = 0, high = rows.size();
    while (low < high) {
        size_t middle = (low + high) / 2;
        int order = ZRKeywordCompare(ZRKeywordTokenOf(rows[middle]), foldedWord);
        if (order == 0)
            return &rows[middle];
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}
