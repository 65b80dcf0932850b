// The logical font table: matching and adding, growth, the file form at both string forms, the
// default entry past the end, and lying counts.
#include <gtest/gtest.h>

#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/system/system_test_support.h"
#include "io_test_support.h"
#include "runtime/engine.h"
#include "storage/logical_font_table.h"

using storage_test::Bytes;
using storage_test::Handle;
using storage_test::Reader;
using storage_test::Writer;
using storage_test::Written;

namespace {

// Turns text into a name and returns the reference that owns it. The caller must keep the result
// in a variable, or within one full expression, for as long as the raw pointer from Get() is used.
ZRAutoRef<ZRNameRef> Font(const std::string& text)
{
    ZRAutoRef<ZRNameRef> name;
    EXPECT_TRUE(ZRNameCreate(system_test::Text(text).Get(), name.Out()));
    return name;
}

// The table calls take no table argument, so all tests share one global table. Each test starts
// from a freshly initialised one and releases it at the end, so indexes start again at 0.
class LogicalFontTable : public testing::Test {
protected:
    void SetUp() override
    {
        // The byte vectors in FileForms hold each 16-bit word high byte first, such as 0x00 0x0C
        // for size 12, and this global flag has to agree with them.
        ZRswapbytes = true;
        ZRLogicalFontTableInitialize();
    }
    void TearDown() override { ZRLogicalFontTableRelease(); }
};

}  // namespace

TEST_F(LogicalFontTable, AddingAndLookingUp)
{
    auto arial = Font("Arial"), courier = Font("Courier");
    // A miss returns the count less one as a 16-bit value, so with no entries 0 - 1 wraps to
    // 0xFFFF.
    EXPECT_EQ(ZRLogicalFontTableLookup(arial.Get(), 0x55, 12, false), 0xFFFF);
    EXPECT_EQ(ZRLogicalFontTableAdd(arial.Get(), 0x55, 12, false, true), 0u);
    // Adding the same four values again returns the existing index and does not grow the table.
    EXPECT_EQ(ZRLogicalFontTableAdd(arial.Get(), 0x55, 12, false, true), 0u);
    // Only the unicode flag differs here, which is enough for a second entry: the flag is part of
    // what is matched.
    EXPECT_EQ(ZRLogicalFontTableAdd(arial.Get(), 0x55, 12, true, true), 1u);
    EXPECT_EQ(ZRLogicalFontTableAdd(courier.Get(), 0x55, 12, false, false), 1u);  // not created: count - 1
    EXPECT_EQ(ZRLogicalFontTableLookup(arial.Get(), 0x55, 12, true), 1);
    EXPECT_EQ(ZRLogicalFontTableLookup(courier.Get(), 0x55, 12, false), 1);  // none: count - 1
    ZRNameRef name;
    uint16_t style, size;
    bool unicode;
    ZRLogicalFontTableGetEntry(1, &name, &style, &size, &unicode);
    EXPECT_EQ(name, arial.Get());
    EXPECT_EQ(size, 12);
    EXPECT_TRUE(unicode);
    // The table holds two entries, so index 2 is one past the end and yields the default entry:
    // style 0x55, size 14, not unicode.
    ZRLogicalFontTableGetEntry(2, &name, &style, &size, &unicode);
    EXPECT_EQ(style, 0x55);
    EXPECT_EQ(size, 14);
    EXPECT_FALSE(unicode);
    // The 33rd entry doubles the capacity; every entry keeps its index.
    for (uint16_t i = 0; i < 40; ++i)
        EXPECT_EQ(ZRLogicalFontTableAdd(courier.Get(), 0, i, false, true), 2u + i);
    // Two entries from before plus forty new ones that differ only in size. The 33rd entry, index
    // 32, is the one added at i = 30.
    EXPECT_EQ(ZRLogicalFontTableGetCount(), 42u);
}

TEST_F(LogicalFontTable, FileForms)
{
    Handle empty = Writer();
    ASSERT_EQ(ZRLogicalFontTableSave(empty.Get(), 7000), kZRIOStatusNormal);
    EXPECT_EQ(Written(empty.Get()), (Bytes{0x00, 0x00}));

    auto arial = Font("Arial");
    ZRLogicalFontTableAdd(arial.Get(), 0x55, 12, true, true);
    ZRLogicalFontTableAdd(Font("Helvetica").Get(), 1, 9, false, true);
    struct Case {
        uint32_t version;
        Bytes first;  // the count and the first entry
    };
    // After the count come size, style and a length-prefixed string. Version 7000 counts the 13
    // characters of "Arial,unicode"; version 5500 counts 14 because a closing zero byte is stored
    // and included.
    const Case kCases[] = {
        {7000, {0x00, 0x02, 0x00, 0x0C, 0x00, 0x55, 0x00, 0x0D, 'A', 'r', 'i', 'a', 'l', ',', 'u', 'n', 'i', 'c', 'o',
                'd', 'e'}},
        {5500, {0x00, 0x02, 0x00, 0x0C, 0x00, 0x55, 0x00, 0x0E, 'A', 'r', 'i', 'a', 'l', ',', 'u', 'n', 'i', 'c', 'o',
                'd', 'e', 0x00}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.version);
        Handle writer = Writer();
        ASSERT_EQ(ZRLogicalFontTableSave(writer.Get(), c.version), kZRIOStatusNormal);
        Bytes bytes = Written(writer.Get());
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + long(c.first.size())), c.first);
        Handle reader = Reader(bytes);
        // Loading replaces the table that was just saved: the count stays 2 instead of becoming 4.
        // The second round therefore saves what the first round loaded.
        ASSERT_EQ(ZRLogicalFontTableLoad(reader.Get(), c.version), kZRIOStatusNormal);
        EXPECT_TRUE(ZRIOIsAtEnd(reader.Get()));
        EXPECT_EQ(ZRLogicalFontTableGetCount(), 2u);
        EXPECT_EQ(ZRLogicalFontTableLookup(arial.Get(), 0x55, 12, true), 0);
        EXPECT_EQ(ZRLogicalFontTableLookup(Font("Helvetica").Get(), 1, 9, false), 1);
    }
    // Anything after the comma marks the entry unicode.
    Handle reader = Reader(Bytes{0x00, 0x01, 0x00, 0x0C, 0x00, 0x55, 0x00, 0x09, 'A', 'r', 'i', 'a', 'l', ',', 'x', 'y', 'z'});
    ASSERT_EQ(ZRLogicalFontTableLoad(reader.Get(), 8100), kZRIOStatusNormal);
    EXPECT_EQ(ZRLogicalFontTableLookup(arial.Get(), 0x55, 12, true), 0);
    // A count the bytes cannot hold fails unread; a cut entry leaves the rest empty.
    Handle lying = Reader(Bytes{0xFF, 0xFF, 0x00, 0x0C});
    EXPECT_EQ(ZRLogicalFontTableLoad(lying.Get(), 8100), kZRIOStatusError);
    EXPECT_EQ(ZRLogicalFontTableGetCount(), 0u);
    // The count of 2 is plausible, since twelve bytes follow and an entry needs at least six. The
    // first entry reads whole as size 12, style 0x55, "A"; the second has its size and style but
    // only one byte of its length.
    Handle cut = Reader(Bytes{0x00, 0x02, 0x00, 0x0C, 0x00, 0x55, 0x00, 0x01, 'A', 0x00, 0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(ZRLogicalFontTableLoad(cut.Get(), 8100), kZRIOStatusError);
    ZRNameRef name;
    uint16_t style, size;
    bool unicode;
    ZRLogicalFontTableGetEntry(1, &name, &style, &size, &unicode);
    EXPECT_EQ(name, kZREmptyName);
}
