// Property lookup: which row answers a request in a chain of tables, the derived index against
// the defining scan, the table invariants, and the vocabularies' data.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/testing.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"
#include "property_index_private.h"
#include "property_table_fixture.h"

namespace {

// One request and the row that has to answer it. The expected row is compared by address, so
// another row with the same contents fails the case, and nullptr means that no row answers.
struct LookupCase {
    const char* what;
    const ZRPropertyTable* table;
    ZRPropertyCode code;
    bool effective;
    bool keyed;
    ZRPropertyChunkScope scope;
    const ZRPropertyInfo* expected;
};

TEST(PropertyTable, LookupFindsTheRowTheRuleGives)
{
    const ZRPropertyInfo* base = kTestBaseTable.rows;
    const ZRPropertyInfo* derived = kTestDerivedTable.rows;
    // An unpaired row answers both the plain and the effective form: visible gives base[2] either
    // way, while textsize splits into base[0] and base[1]. A key is stricter, since visible asked
    // with one finds nothing. In the derived table a row of another scope is passed over, so the
    // object's effective textsize still reaches base[1] although derived[1] has the same code, but
    // a matching row ends the search even when it has no accessors.
    const LookupCase kCases[] = {
        {"plain textsize", &kTestBaseTable, kZRPropertyTextSize, false, false, kZRPropertyChunkScopeObject, &base[0]},
        {"effective textsize", &kTestBaseTable, kZRPropertyTextSize, true, false, kZRPropertyChunkScopeObject,
         &base[1]},
        {"unpaired, plain", &kTestBaseTable, kZRPropertyVisible, false, false, kZRPropertyChunkScopeObject, &base[2]},
        {"unpaired, effective", &kTestBaseTable, kZRPropertyVisible, true, false, kZRPropertyChunkScopeObject,
         &base[2]},
        {"textstyle without key", &kTestBaseTable, kZRPropertyTextStyle, false, false, kZRPropertyChunkScopeObject,
         &base[3]},
        {"textstyle with key", &kTestBaseTable, kZRPropertyTextStyle, false, true, kZRPropertyChunkScopeObject,
         &base[4]},
        {"key on an unkeyed property", &kTestBaseTable, kZRPropertyVisible, false, true, kZRPropertyChunkScopeObject,
         nullptr},
        {"text scope", &kTestBaseTable, kZRPropertyTextAlign, false, false, kZRPropertyChunkScopeText, &base[7]},
        {"object scope of a text-only row", &kTestBaseTable, kZRPropertyTextAlign, false, false,
         kZRPropertyChunkScopeObject, nullptr},
        {"unknown code", &kTestBaseTable, ZRPropertyCode(9999), false, false, kZRPropertyChunkScopeObject, nullptr},
        {"code 0", &kTestBaseTable, ZRPropertyCode(0), false, false, kZRPropertyChunkScopeObject, nullptr},
        {"derived row hides the base row", &kTestDerivedTable, kZRPropertyVisible, false, false,
         kZRPropertyChunkScopeObject, &derived[0]},
        {"base row through the derived table", &kTestDerivedTable, kZRPropertyTextSize, true, false,
         kZRPropertyChunkScopeObject, &base[1]},
        {"derived paragraph row", &kTestDerivedTable, kZRPropertyTextSize, false, false,
         kZRPropertyChunkScopeParagraph, &derived[1]},
        {"a repeated row is never found", &kTestDerivedTable, kZRPropertyName, false, false,
         kZRPropertyChunkScopeObject, &derived[2]},
        {"row without accessors stops the chain", &kTestDerivedTable, kZRPropertyLongId, false, false,
         kZRPropertyChunkScopeObject, &derived[4]},
    };
    for (const LookupCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Both lookups are held to the same expected row, so a failure tells whether the indexed
        // path, the scan or the rule itself is off.
        EXPECT_EQ(ZRPropertyTableLookup(c.table, c.code, c.effective, c.keyed, c.scope), c.expected);
        EXPECT_EQ(ZRPropertyTableLookupLinear(c.table, c.code, c.effective, c.keyed, c.scope), c.expected);
    }
}

TEST(PropertyTable, IndexAgreesWithTheScanEverywhere)
{
    for (const ZRPropertyTable* table : AllPropertyTables()) {
        // The limit is taken over the whole chain, since a parent may hold larger codes than the
        // table the search starts in. Adding 2 makes the inclusive loop below try two codes beyond
        // the largest: with 40 as the largest code it runs from 0 to 42.
        uint32_t limit = 0;
        for (const ZRPropertyTable* t = table; t != nullptr; t = t->parent)
            for (uint32_t i = 0; i < t->count; ++i)
                limit = std::max(limit, uint32_t(t->rows[i].code) + 2);
        for (uint32_t number = 0; number <= limit; ++number) {
            auto code = ZRPropertyCode(number);
            // The counter packs one request: bit 0 is effective, bit 1 is keyed and the bits above
            // are the scope, so 12 values cover four flag pairs in each of three scopes. For
            // example, 11 is binary 1011: effective, keyed, scope 2.
            for (int flags = 0; flags < 12; ++flags) {
                bool effective = flags & 1, keyed = flags & 2;
                auto scope = ZRPropertyChunkScope(flags >> 2);
                SCOPED_TRACE(testing::Message() << "table " << table << " code " << code << " flags " << flags);
                // The assertion ends the test at the first disagreement, and the trace above names
                // its table, code and flags.
                ASSERT_EQ(ZRPropertyTableLookup(table, code, effective, keyed, scope),
                          ZRPropertyTableLookupLinear(table, code, effective, keyed, scope));
            }
        }
    }
}

TEST(PropertyTable, LookupScansWhenTheIndexCannotBeMade)
{
    // A table of its own is needed because an earlier lookup may already have given the shared one
    // an index. It borrows the base rows, so the answers can be compared with their addresses, and
    // its index starts out empty because the initialiser leaves it out.
    ZRPropertyTable fresh = {nullptr, kTestBaseTable.count, kTestBaseTable.rows};
    ZRTestingFailAllocation(1);
    const ZRPropertyInfo* row =
        ZRPropertyTableLookup(&fresh, kZRPropertyTextSize, true, false, kZRPropertyChunkScopeObject);
    // Allocation has to work again before the second lookup below, which is expected to build the
    // index.
    ZRTestingFailAllocation(0);
    EXPECT_EQ(row, &kTestBaseTable.rows[1]);
    // The failed attempt must leave no trace: no half-made index that a later lookup would trust,
    // and no pending error, since the caller did get its answer.
    EXPECT_EQ(fresh.index.groups, nullptr);
    EXPECT_FALSE(ZRErrorIsPending());
    // A failure is not remembered. This lookup tries again, and the groups checked next show that
    // it made the index.
    EXPECT_EQ(ZRPropertyTableLookup(&fresh, kZRPropertyVisible, true, false, kZRPropertyChunkScopeObject),
              &kTestBaseTable.rows[2]);
    ASSERT_NE(fresh.index.groups, nullptr);
    // The table is a local that nothing else cleans up, so the test frees the index itself.
    // Freeing the rows pointer releases the groups too, and they must not be freed separately.
    ZRMemoryDeallocate(const_cast<ZRPropertyInfo**>(fresh.index.rows));  // the index is one block
}

TEST(PropertyTable, EveryTableKeepsTheInvariants)
{
    for (const ZRPropertyTable* table : AllPropertyTables()) {
        // The list holds the most derived tables, so parents are reached by climbing from them. A
        // parent shared by several chains is checked once for each.
        for (const ZRPropertyTable* t = table; t != nullptr; t = t->parent) {
            SCOPED_TRACE(testing::Message() << "table " << t);
            EXPECT_TRUE(ZRPropertyTableIsWellFormed(t));
        }
    }
}

TEST(PropertyTable, BrokenTablesAreRecognised)
{
    // The returned vector lives until the loop ends, which keeps the address of the table inside
    // each element valid for the check.
    for (const BrokenTable& broken : BrokenPropertyTables()) {
        SCOPED_TRACE(broken.what);
        EXPECT_FALSE(ZRPropertyTableIsWellFormed(&broken.table));
    }
}

TEST(PropertyVocabularies, DataIsSound)
{
    // Names are kept as strings, not pointers, so equal text in two descriptors counts once.
    std::set<std::string> names;
    for (const ZRPropertyEnumDescriptor* d : AllVocabularies()) {
        SCOPED_TRACE(d->name);
        EXPECT_TRUE(std::strncmp(d->name, "Interface.", 10) == 0 || std::strchr(d->name, '.') != nullptr);
        EXPECT_GT(d->count, 0u);
        names.insert(d->name);
        for (uint32_t i = 0; i < d->count; ++i)
            ASSERT_NE(d->elements[i].tag, nullptr);
    }
    // Three vocabularies under one name take two off the count of names: 47 - 2 = 45. A new
    // vocabulary with a name of its own raises both numbers by one, and an accidental second use
    // of a name shows as a gap.
    EXPECT_EQ(AllVocabularies().size(), 47u);
    EXPECT_EQ(names.size(), 45u);  // the three process-type vocabularies share one name
}

TEST(PropertyVocabularies, SelectedWords)
{
    // The index is the position in the vocabulary and the value is what the word stands for. They
    // can differ: drawer is at position 8 with value 13, and auto at position 0 holds -1 as an
    // unsigned number, 0xFFFFFFFF.
    struct Case {
        const ZRPropertyEnumDescriptor* vocabulary;
        uint32_t index;
        const char* tag;
        uint32_t value;
        bool readOnly;
    };
    const Case kCases[] = {
        {&kZRVocabularyTextAlign, 1, "", 0, false},
        {&kZRVocabularyInkNames, 49, "blendExclusion", 49, false},
        {&kZRVocabularyEncoding, 0, "native", 0, true},
        {&kZRVocabularyStackStyle, 8, "drawer", 13, false},
        {&kZRVocabularyStackFullscreenMode, 6, "", 0, true},
        {&kZRVocabularyTextDirection, 0, "auto", uint32_t(-1), false},
        {&kZRVocabularyImagePaintCompression, 3, "pict", 0x400000, false},
        {&kZRVocabularyOutputTextEncoding, 9, "native", 0, false},
        {&kZRVocabularyErrorMode, 4, "debugger", 4, true},
        {&kZRVocabularyMediaTypes, 5, "flash", 5, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.vocabulary->name << " " << c.tag);
        // The position is checked first because the next line would otherwise read past the end of
        // a shortened vocabulary.
        ASSERT_LT(c.index, c.vocabulary->count);
        const ZRPropertyEnumElement& e = c.vocabulary->elements[c.index];
        EXPECT_STREQ(e.tag, c.tag);
        EXPECT_EQ(e.value, c.value);
        EXPECT_EQ(e.readOnly, c.readOnly);
    }
    // With 50 words, blendExclusion at position 49 in the table above is the last one.
    EXPECT_EQ(kZRVocabularyInkNames.count, 50u);
    EXPECT_STREQ(kZRVocabularyProcessType.name, kZRVocabularySelectionMode.name);
}

}  // namespace
