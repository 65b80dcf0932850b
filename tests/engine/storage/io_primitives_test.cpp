// The typed primitives: exact bytes of every encoding, the readers on truncated and lying data,
// and round trips of strings and names.
#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system/system_test_support.h"
#include "foundation/testing.h"
#include "io_test_support.h"
#include "runtime/engine.h"
#include "storage/io_primitives.h"

using storage_test::Bytes;
using storage_test::Handle;
using storage_test::Reader;
using storage_test::Writer;
using storage_test::Written;

namespace {

// Stack files hold big-endian integers: engine start-up turns swapping on, and so do these tests.
class SwappingBytes : public testing::Environment {
public:
    void SetUp() override { ZRswapbytes = true; }
};

// Registered while statics are initialised, before the tests run; googletest owns the object and
// runs SetUp ahead of the tests of the whole program, not before each one. A test that turns
// swapping off must therefore turn it on again itself.
const testing::Environment* const kSwappingBytes = testing::AddGlobalTestEnvironment(new SwappingBytes);

}  // namespace

TEST(IOPrimitives, CompactUnsignedForms)
{
    struct Case {
        uint32_t value;
        Bytes bytes;
    };
    // Up to 0x3FFF the value is one big-endian word. From 0x4000 on there are two: the first holds
    // the low 15 bits with the top bit set, the second the value shifted right by 15. So 0x8000
    // gives 80 00 and 00 01, and 0x7FFF gives FF FF and 00 00.
    const Case kCases[] = {
        {0, {0x00, 0x00}},
        {0x3FFF, {0x3F, 0xFF}},
        {0x4000, {0xC0, 0x00, 0x00, 0x00}},
        {0x7FFF, {0xFF, 0xFF, 0x00, 0x00}},
        {0x8000, {0x80, 0x00, 0x00, 0x01}},
        {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        Handle writer = Writer();
        ASSERT_EQ(ZRIOWriteCompactUInt(c.value, writer.Get()), kZRIOStatusNormal);
        EXPECT_EQ(Written(writer.Get()), c.bytes);
        Handle reader = Reader(c.bytes);
        uint32_t value = 0;
        ASSERT_EQ(ZRIOReadCompactUInt(&value, reader.Get()), kZRIOStatusNormal);
        EXPECT_EQ(value, c.value);
    }
    // A one-word form of up to 0x7FFF reads back whole; bit 31 has no form at all.
    Handle reader = Reader({0x7F, 0xFF});
    uint32_t value = 0;
    // The top bit alone tells the reader which form follows, so 7F FF is read as one word although
    // the writer would use two for 0x7FFF.
    EXPECT_EQ(ZRIOReadCompactUInt(&value, reader.Get()), kZRIOStatusNormal);
    EXPECT_EQ(value, 0x7FFFu);
    Handle writer = Writer();
    // 0x80000000 shifted right by 15 is 0x10000, which does not fit the second word.
    EXPECT_EQ(ZRIOWriteCompactUInt(0x80000000, writer.Get()), kZRIOStatusError);
}

TEST(IOPrimitives, FixedWidthForms)
{
    Handle writer = Writer();
    ZRIOWriteUInt32(1, writer.Get());
    ZRIOWriteInt16(-2, writer.Get());
    ZRIOWriteUInt8(0xAB, writer.Get());
    ZRIOWriteFloat64(1.0, writer.Get());
    ZRIOWriteColor(ZRColor{0x0102, 0x0304, 0x0506}, writer.Get());
    // Swapping applies to the integers and the three color words but not to the double: 1.0 is
    // 0x3FF0000000000000 and goes out low byte first.
    Bytes expected = {0x00, 0x00, 0x00, 0x01, 0xFF, 0xFE, 0xAB, 0x00, 0x00, 0x00, 0x00,
                      0x00, 0x00, 0xF0, 0x3F, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
    EXPECT_EQ(Written(writer.Get()), expected);

    Handle reader = Reader(expected);
    uint32_t u32 = 0;
    int16_t i16 = 0;
    uint8_t u8 = 0;
    double f64 = 0;
    ZRColor color{};
    EXPECT_EQ(ZRIOReadUInt32(&u32, reader.Get()), kZRIOStatusNormal);
    EXPECT_EQ(ZRIOReadInt16(&i16, reader.Get()), kZRIOStatusNormal);
    EXPECT_EQ(ZRIOReadUInt8(&u8, reader.Get()), kZRIOStatusNormal);
    EXPECT_EQ(ZRIOReadFloat64(&f64, reader.Get()), kZRIOStatusNormal);
    EXPECT_EQ(ZRIOReadColor(&color, reader.Get()), kZRIOStatusNormal);
    EXPECT_EQ(u32, 1u);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(f64, 1.0);
    EXPECT_EQ(color, (ZRColor{0x0102, 0x0304, 0x0506}));
    // Nothing left: a short read fails and leaves the out value alone.
    EXPECT_EQ(ZRIOReadUInt32(&u32, reader.Get()), kZRIOStatusError);
    EXPECT_EQ(u32, 1u);

    // A little-endian reader turns swapping off around its own reads.
    ZRswapbytes = false;
    Handle little = Reader({0x01, 0x00, 0x00, 0x00});
    EXPECT_EQ(ZRIOReadUInt32(&u32, little.Get()), kZRIOStatusNormal);
    // Put back at once, since the later tests expect big-endian integers. Had swapping stayed on
    // for the read above, the bytes would have given 0x01000000.
    ZRswapbytes = true;
    EXPECT_EQ(u32, 1u);
}

TEST(IOPrimitives, CountedStringForms)
{
    struct Case {
        const char* text;
        uint32_t prefix;
        bool terminated;
        Bytes bytes;
    };
    // Held in a variable because the table keeps only pointers to its text. A one-byte count ends
    // at 255, terminator included: 254 characters and a zero, or 255 characters without one.
    const std::string long300(300, 'x');
    Bytes capped1 = {0xFF};
    capped1.insert(capped1.end(), 254, 'x');
    capped1.push_back(0);
    Bytes unterminated1 = {0xFF};
    unterminated1.insert(unterminated1.end(), 255, 'x');
    // The count includes the terminator, so "abc" is 4 with it and 3 without. Empty and null text
    // are written as a count of 0 with no terminator after it, even where one is asked for.
    const Case kCases[] = {
        {"", 2, true, {0x00, 0x00}},
        {nullptr, 2, true, {0x00, 0x00}},
        {"abc", 2, true, {0x00, 0x04, 0x61, 0x62, 0x63, 0x00}},
        {"abc", 1, true, {0x04, 0x61, 0x62, 0x63, 0x00}},
        {"abc", 4, true, {0x00, 0x00, 0x00, 0x04, 0x61, 0x62, 0x63, 0x00}},
        {"abc", 4, false, {0x00, 0x00, 0x00, 0x03, 0x61, 0x62, 0x63}},
        {"abc", 3, true, {}},  // no such prefix: nothing is written
        {long300.c_str(), 1, true, capped1},
        {long300.c_str(), 1, false, unterminated1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << (c.text ? std::string(c.text).substr(0, 5) : "null") << " prefix "
                                        << c.prefix << (c.terminated ? " terminated" : ""));
        Handle writer = Writer();
        uint32_t length = c.text ? uint32_t(strlen(c.text)) : 0;
        ASSERT_EQ(ZRIOWriteCountedString(c.text, length, writer.Get(), c.prefix, c.terminated), kZRIOStatusNormal);
        EXPECT_EQ(Written(writer.Get()), c.bytes);
        if (c.prefix == 3)
            continue;
        Handle reader = Reader(c.bytes);
        char* text = nullptr;
        uint32_t read = 0;
        ASSERT_EQ(ZRIOReadCStringWithLength(&text, &read, reader.Get(), c.prefix, c.terminated, false),
                  kZRIOStatusNormal);
        // What is left of the field after prefix and terminator is the text: 256 - 1 - 1 = 254 for
        // the capped row. For the empty text 2 - 2 - 1 wraps to the largest size_t, which substr
        // cuts to the end of the string.
        std::string expected = c.text ? std::string(c.text).substr(0, c.bytes.size() - c.prefix - c.terminated) : "";
        EXPECT_EQ(std::string(text ? text : "", read), expected);
        EXPECT_EQ(text == nullptr, expected.empty());
        ZRMemoryDeallocate(text);
        EXPECT_TRUE(ZRIOIsAtEnd(reader.Get()));
    }
}

TEST(IOPrimitives, CountedStringReadersDistrustTheirCounts)
{
    // A stored terminator that is not zero still reads as a terminated text.
    {
        // The count of 3 covers 'a', 'b' and the terminator's place. The byte that stands there is
        // replaced by zero and left out of the length.
        Handle reader = Reader({0x00, 0x03, 'a', 'b', 'X'});
        char* text = nullptr;
        uint32_t length = 0;
        ASSERT_EQ(ZRIOReadCStringWithLength(&text, &length, reader.Get(), 2, true, false), kZRIOStatusNormal);
        EXPECT_EQ(length, 2u);
        EXPECT_EQ(text[2], '\0');
        ZRMemoryDeallocate(text);
    }
    struct Case {
        const char* what;
        Bytes bytes;
        uint32_t prefix;
    };
    const Case kCases[] = {
        {"4-byte count of 2^31 on 10 bytes", {0x80, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6}, 4},
        {"4-byte count of 2^32 - 1", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, 4},
        {"2-byte count one beyond the bytes", {0x00, 0x04, 'a', 'b', 0}, 2},
        {"terminator missing", {0x03, 'a', 'b'}, 1},
        {"prefix cut short", {0x00}, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Handle reader = Reader(c.bytes);
        char* text = nullptr;
        uint32_t length = 0;
        // This arms a failure for the next allocation. Finding it still pending after the read
        // proves the count was checked against the bytes left before memory was asked for; it is
        // disarmed afterwards so that it does not hit the next row.
        ZRTestingFailAllocation(1);
        EXPECT_EQ(ZRIOReadCStringWithLength(&text, &length, reader.Get(), c.prefix, true, false), kZRIOStatusError);
        EXPECT_TRUE(ZRTestingAllocationFailurePending()) << "allocated for a count the bytes cannot hold";
        ZRTestingFailAllocation(0);
        EXPECT_EQ(text, nullptr);
    }
    // A compact count beyond the bytes left fails the same way.
    Handle reader = Reader({0x00, 0x05, 'a', 'b'});
    ZRStringRef string = nullptr;
    EXPECT_EQ(ZRIOReadString(&string, reader.Get(), true, 2), kZRIOStatusError);
    EXPECT_EQ(string, nullptr);
}

TEST(IOPrimitives, TranslatedNativeText)
{
    Bytes bytes = {0x00, 0x04, 0x8E, 'a', 0x00, 0x00};
    for (bool translate : {false, true}) {
        SCOPED_TRACE(translate);
        // The flag takes effect when the text is read, so both readers run under either setting.
        // The untranslated one must give 0x8E even while it is on.
        ZRtranslatecharset = translate;
        Handle reader = Reader(bytes);
        char* text = nullptr;
        ASSERT_EQ(ZRIOReadCString(&text, reader.Get(), 2), kZRIOStatusNormal);
        EXPECT_EQ(uint8_t(text[0]), translate ? 0xE9 : 0x8E);
        ZRMemoryDeallocate(text);
        Handle again = Reader(bytes);
        ASSERT_EQ(ZRIOReadCStringUntranslated(&text, again.Get(), 2), kZRIOStatusNormal);
        EXPECT_EQ(uint8_t(text[0]), 0x8E);
        ZRMemoryDeallocate(text);
    }
    ZRtranslatecharset = false;
}

TEST(IOPrimitives, StringsAndNamesRoundTrip)
{
    struct Case {
        const char* utf8;
        bool unicode;
        bool legacy;
        uint32_t prefix;
    };
    const Case kCases[] = {
        {"", true, false, 2},        {"plain", true, false, 2},       {"caf\xC3\xA9 \xE2\x82\xAC", true, false, 2},
        {"\xF0\x9F\x98\x80", true, false, 2},                        {"caf\xC3\xA9", false, false, 2},
        {"caf\xC3\xA9", false, false, 4},                            {"\xE2\x82\xAC uro", true, true, 2},
        {"caf\xC3\xA9", false, true, 1},                             {"", false, true, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.utf8 << (c.unicode ? " unicode" : " native")
                                        << (c.legacy ? " legacy" : "") << " prefix " << c.prefix);
        ZRAutoRef<ZRStringRef> string = system_test::Text(c.utf8);
        Handle writer = Writer();
        // The string and the name go into one stream back to back, so a string reader that
        // consumed a byte too many or too few would spoil the name after it. The reads must keep
        // the order of the writes.
        ASSERT_EQ((c.legacy ? ZRIOWriteLegacyString : ZRIOWriteString)(string.Get(), writer.Get(), c.unicode, c.prefix),
                  kZRIOStatusNormal);
        ZRAutoRef<ZRNameRef> name;
        ASSERT_TRUE(ZRNameCreate(string.Get(), name.Out()));
        ASSERT_EQ((c.legacy ? ZRIOWriteLegacyName : ZRIOWriteName)(name.Get(), writer.Get(), c.unicode, c.prefix),
                  kZRIOStatusNormal);
        Bytes bytes = Written(writer.Get());
        Handle reader = Reader(bytes);
        ZRAutoRef<ZRStringRef> read;
        ZRAutoRef<ZRNameRef> readName;
        ASSERT_EQ((c.legacy ? ZRIOReadLegacyString : ZRIOReadString)(read.Out(), reader.Get(), c.unicode, c.prefix),
                  kZRIOStatusNormal);
        ASSERT_EQ((c.legacy ? ZRIOReadLegacyName : ZRIOReadName)(readName.Out(), reader.Get(), c.unicode, c.prefix),
                  kZRIOStatusNormal);
        EXPECT_EQ(system_test::Utf8(read.Get()), c.utf8);
        // The pointers are compared, not the text: a name read back with the same text has to be
        // the very same object.
        EXPECT_EQ(readName.Get(), name.Get());
        EXPECT_TRUE(ZRIOIsAtEnd(reader.Get()));
    }
    // The unicode form is a compact byte count and UTF-8; the legacy unicode form UTF-16BE.
    ZRAutoRef<ZRStringRef> euro = system_test::Text("\xE2\x82\xAC");
    Handle unicode = Writer(), legacy = Writer();
    ZRIOWriteString(euro.Get(), unicode.Get(), true, 2);
    ZRIOWriteLegacyString(euro.Get(), legacy.Get(), true, 2);
    EXPECT_EQ(Written(unicode.Get()), (Bytes{0x00, 0x03, 0xE2, 0x82, 0xAC}));
    // The legacy count of 3 is the two UTF-16BE bytes 20 AC and a single zero byte as terminator;
    // the other form has three UTF-8 bytes and no terminator.
    EXPECT_EQ(Written(legacy.Get()), (Bytes{0x00, 0x03, 0x20, 0xAC, 0x00}));
}

// A surrogate without its pair would be written as bytes no UTF-8 reader takes, so the file would
// not read back: it is written as U+FFFD; a whole pair keeps its character.
TEST(IOPrimitives, UnicodeStringsWithLoneSurrogatesReadBack)
{
    // A low surrogate alone after 'a', a whole pair after 'b' and a high surrogate as the very
    // last unit, where the search for its partner must stop at the end of the text.
    const char16_t units[] = {u'a', 0xDE00, u'b', 0xD83D, 0xDE00, 0xD83D};
    ZRAutoRef<ZRStringRef> string;
    ASSERT_TRUE(ZRStringCreateWithChars(units, 6, string.Out()));
    Handle writer = Writer();
    ASSERT_EQ(ZRIOWriteString(string.Get(), writer.Get(), true, 2), kZRIOStatusNormal);
    Bytes bytes = Written(writer.Get());
    Handle reader = Reader(bytes);
    ZRAutoRef<ZRStringRef> read;
    ASSERT_EQ(ZRIOReadString(read.Out(), reader.Get(), true, 2), kZRIOStatusNormal);
    // The literal is split because "\xBDb" would be taken as one longer hex escape. EF BF BD is
    // U+FFFD, here once for each lone surrogate.
    EXPECT_EQ(system_test::Utf8(read.Get()), "a\xEF\xBF\xBD" "b\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

TEST(IOPrimitives, UTF8CStrings)
{
    ZRAutoRef<ZRStringRef> text = system_test::Text("na\xC3\xAFve");
    Handle writer = Writer();
    ASSERT_EQ(ZRIOWriteUTF8CString(text.Get(), writer.Get(), 2), kZRIOStatusNormal);
    // The count is in bytes: the text takes six in UTF-8, since its third character needs two, and
    // the terminator makes seven.
    EXPECT_EQ(Written(writer.Get()), (Bytes{0x00, 0x07, 'n', 'a', 0xC3, 0xAF, 'v', 'e', 0x00}));
    // The text ends at the first zero byte; skipping passes the whole field.
    Bytes bytes = {0x00, 0x05, 'a', 'b', 0x00, 'c', 0x00, 0x00, 0x03, 'x', 'y', 0x00};
    Handle reader = Reader(bytes);
    ZRAutoRef<ZRStringRef> read;
    // The count of 5 covers "ab", a zero, 'c' and the final zero. The string stops at the first
    // zero, but all five bytes are consumed, so the skip starts exactly at the next count, 00 03.
    ASSERT_EQ(ZRIOReadUTF8CString(read.Out(), reader.Get(), 2), kZRIOStatusNormal);
    EXPECT_EQ(system_test::Utf8(read.Get()), "ab");
    ASSERT_EQ(ZRIOSkipCString(reader.Get(), 2), kZRIOStatusNormal);
    EXPECT_TRUE(ZRIOIsAtEnd(reader.Get()));
}
