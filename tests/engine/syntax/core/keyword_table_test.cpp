// Keyword tables and property codes: every row is found again by the lookup, the counts the
// commands rely on, and code-to-name answers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "syntax/keyword_table.h"
#include "syntax/property_code.h"

namespace {

// Folds a word byte by byte into the form ZRKeywordTableFindFolded is given. The cast to uint8_t
// matters where char is signed: a byte such as 0xe9 would otherwise reach the fold as a negative
// number.
std::string Folded(const char* token)
{
    std::string folded(token);
    for (char& c : folded)
        c = char(ZRKeywordFold(uint8_t(c)));
    return folded;
}

}  // namespace

TEST(KeywordTable, EveryRowIsFoundByItsOwnWord)
{
    for (uint32_t id = 0; id < kZRKeywordTableCount; ++id) {
        SCOPED_TRACE(testing::Message() << "table " << id);
        for (const ZRKeywordRow& row : ZRKeywordTableGetRows(ZRKeywordTableId(id))) {
            // Compares addresses, not words: if two rows of one table folded to the same word, the
            // lookup could return only one of them and the other would fail here.
            EXPECT_EQ(ZRKeywordTableFindFolded(ZRKeywordTableId(id), Folded(row.token)), &row) << row.token;
            EXPECT_LE(std::strlen(row.token), kZRKeywordMaxLength);
        }
    }
}

TEST(KeywordTable, RowCounts)
{
    struct Case {
        ZRKeywordTableId table;
        size_t rows;
    };
    // Exact sizes, so adding or removing a row in one of these tables means changing its number
    // here too.
    static constexpr Case kCases[] = {
        {kZRKeywordTableAccept, 6},  {kZRKeywordTableCommands, 148},     {kZRKeywordTableFactors, 1233},
        {kZRKeywordTableOptions, 50}, {kZRKeywordTableTools, 32},        {kZRKeywordTableUnits, 48},
        {kZRKeywordTableVisualEffects, 45}, {kZRKeywordTableOutputHeaders, 9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "table " << c.table);
        EXPECT_EQ(ZRKeywordTableGetRows(c.table).size(), c.rows);
    }
    // The table count is itself one past the last valid id, and asking for it must give an empty
    // range.
    EXPECT_TRUE(ZRKeywordTableGetRows(ZRKeywordTableId(kZRKeywordTableCount)).empty());
}

TEST(KeywordTable, MissesPrefixesAndExtensions)
{
    // The words close in on "abs", which is in the table: "ab" stops one letter short, "abso" and
    // "absx" run one letter past it. A lookup that accepted a partial match would return a row for
    // one of them.
    for (const char* word : {"", "a", "ab", "abso", "absx", "zzzz", "\xff", "_"})
        EXPECT_EQ(ZRKeywordTableFindFolded(kZRKeywordTableFactors, word), nullptr) << word;
    EXPECT_NE(ZRKeywordTableFindFolded(kZRKeywordTableFactors, "abs"), nullptr);
    EXPECT_NE(ZRKeywordTableFindFolded(kZRKeywordTableCommands, "_internal"), nullptr);
}

// One-byte words are found in the table that has them and in no other.
TEST(KeywordTable, OneByteWords)
{
    struct Case {
        ZRKeywordTableId table;
        const char* word;
        bool found;
    };
    // "+" is looked up in two tables, to show that a hit in the factors does not leak into the
    // commands. The bytes 0x7f and 0xe9 take the lookup to the end of ASCII and beyond it.
    static constexpr Case kCases[] = {
        {kZRKeywordTableFactors, "+", true},    {kZRKeywordTableFactors, "(", true},
        {kZRKeywordTableFactors, "x", false},   {kZRKeywordTableFactors, "\x7f", false},
        {kZRKeywordTableCommands, "+", false},  {kZRKeywordTableFactors, "\xe9", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "table " << c.table << " word " << c.word);
        const ZRKeywordRow* row = ZRKeywordTableFindFolded(c.table, c.word);
        EXPECT_EQ(row != nullptr, c.found);
        if (row != nullptr) {
            EXPECT_STREQ(row->token, c.word);
        }
    }
}

TEST(PropertyCode, Names)
{
    struct Case {
        // Wider than the 16 bits that are compared, so that a row can carry a code with a higher
        // bit set: 0x10000 plus the text code must still answer "text".
        uint32_t code;
        const char* name;
    };
    static constexpr Case kCases[] = {
        {kZRPropertyAbbreviated, "abbr"},   {kZRPropertyItemDelimiter, "itemdel"},
        {kZRPropertyDefaultFolder, "defaultfolder"}, {kZRPropertyHighlight, "highlight"},
        {kZRPropertyText, "text"},          {kZRPropertyURL, "url"},
        {kZRPropertyCursorMovement, "cursorMovement"}, {kZRPropertyForegroundColor, "firstcolor"},
        {0x10000 + kZRPropertyText, "text"},  // compared as 16 bits
        {0, nullptr},                       {kZRPropertyShortName, nullptr},
        {kZRPropertyCustomProperty, nullptr}, {999, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        const char* name = ZRPropertyCodeGetName(c.code);
        if (c.name == nullptr)
            EXPECT_EQ(name, nullptr);
        else
            EXPECT_STREQ(name, c.name);
    }
}

// Several words may share one property code, and the code then answers with a single name. That
// name must lead back to a row with the same code, placed no later in the table than any of its
// synonyms.
TEST(PropertyCode, EveryPropertyWordNamesItsCodeOrAnEarlierSynonym)
{
    for (const ZRKeywordRow& row : ZRKeywordTableGetRows(kZRKeywordTableFactors)) {
        if (row.type != kZRTokenTypeProperty)
            continue;
        const char* name = ZRPropertyCodeGetName(row.code);
        ASSERT_NE(name, nullptr) << row.token;
        // Names can hold capitals, as "cursorMovement" does, so they are folded before the lookup.
        const ZRKeywordRow* named = ZRKeywordTableFindFolded(kZRKeywordTableFactors, Folded(name));
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->code, row.code);
        // Both pointers lie in the same table, so comparing them compares row positions; they are
        // equal when the row is the one that gives the name.
        EXPECT_LE(named, &row);
    }
}

TEST(PropertyCode, AliasOfTheChunkTermURL)
{
    const ZRKeywordRow* url = ZRKeywordTableFindFolded(kZRKeywordTableFactors, "url");
    ASSERT_NE(url, nullptr);
    ZRPropertyCode property;
    ASSERT_TRUE(ZRPropertyAliasMatch(*url, &property));
    EXPECT_EQ(property, kZRPropertyURL);
    // A word that is a property in its own right has no alias. The value written for "url" has
    // been checked by now, so it does not matter what this call leaves in the variable.
    EXPECT_FALSE(ZRPropertyAliasMatch(*ZRKeywordTableFindFolded(kZRKeywordTableFactors, "text"), &property));
    EXPECT_STREQ(ZRPropertyAliasGetName(kZRPropertyURL), "url");
    EXPECT_EQ(ZRPropertyAliasGetName(kZRPropertyText), nullptr);
}
