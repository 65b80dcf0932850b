// Object streams: the record header forms, the two string forms, refills across the 16 KiB
// buffer, marks and skips, and the end of the block.
#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/system/system_test_support.h"
#include "io_test_support.h"
#include "storage/object_stream.h"

using storage_test::Bytes;
using storage_test::Handle;
using storage_test::Reader;
using storage_test::Writer;
using storage_test::Written;

namespace {

// The block an output stream wrote to a fresh memory writer.
template <typename Writing>
Bytes Block(Writing writing)
{
    Handle writer = Writer();
    ZRObjectOutputStream stream(writer.Get());
    EXPECT_TRUE(stream.Valid());
    // The callback writes through the stream, and the flush must come before Written is asked for
    // the bytes, because output still sitting in the stream's buffer would be missing from the
    // block.
    writing(stream);
    EXPECT_EQ(stream.Flush(true), kZRIOStatusNormal);
    return Written(writer.Get());
}

}  // namespace

TEST(ObjectStream, RecordHeaders)
{
    struct Case {
        uint32_t type;
        uint32_t length;
        Bytes bytes;
    };
    // A type up to 255 with a length up to 0x7FFFFF takes the four-byte form: three bytes of
    // length, then the type. Anything larger sets the top bit of the first byte and takes eight
    // bytes, with the type in the first word. The second word is not simply the length: 0x800000
    // is bit 23 but is stored as 0x01000000, bit 24. In the last row 32 bits of type, 31 of length
    // and the mark fill all 64 bits.
    const Case kCases[] = {
        {5, 10, {0x00, 0x00, 0x0A, 0x05}},
        {5, 0x800000, {0x80, 0x00, 0x00, 0x05, 0x01, 0x00, 0x00, 0x00}},
        {300, 1, {0x80, 0x00, 0x01, 0x2C, 0x00, 0x00, 0x00, 0x01}},
        {255, 0x7FFFFF, {0x7F, 0xFF, 0xFF, 0xFF}},
        {0xFFFFFFFF, 0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " length " << c.length);
        Bytes bytes = Block([&](ZRObjectOutputStream& stream) { EXPECT_EQ(stream.WriteTag(c.type, c.length), 0u); });
        EXPECT_EQ(bytes, c.bytes);
        Handle reader = Reader(bytes);
        ZRObjectInputStream stream(reader.Get(), uint32_t(bytes.size()), false);
        uint32_t type = 0, length = 0, size = 0;
        ASSERT_EQ(stream.ReadTag(&type, &length, &size), kZRIOStatusNormal);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(length, c.length);
        // The block holds nothing but the header, so the size ReadTag reports must equal the
        // block's, four or eight bytes.
        EXPECT_EQ(size, bytes.size());
    }
    Handle writer = Writer();
    ZRObjectOutputStream stream(writer.Get());
    // The long form has room for 31 bits of length, so the first length that needs a 32nd is
    // refused rather than cut short.
    EXPECT_EQ(stream.WriteTag(1, 0x80000000), kZRIOStatusError);
}

TEST(ObjectStream, ValuesRoundTripBigEndian)
{
    // The accented letter is two bytes in UTF-8 but the single byte 0xE9 in the native form, so
    // mixing up the two string forms shows in the bytes.
    ZRAutoRef<ZRStringRef> text = system_test::Text("caf\xC3\xA9");
    Bytes bytes = Block([&](ZRObjectOutputStream& stream) {
        stream.WriteUInt16(0x0102);
        stream.WriteUInt32(0x03040506);
        stream.WriteUInt64(0x0708090A0B0C0D0E);
        stream.WriteFloat64(1.0);
        stream.WriteColor(ZRColor{1, 2, 3});
        stream.WriteString(text.Get(), true);
        stream.WriteString(text.Get(), false);
        stream.WriteString(nullptr, false);
        stream.WriteString(nullptr, true);
    });
    // After 14 bytes of integers come the double in eight bytes and the colour as three 16-bit
    // parts. The unicode string is a four-byte count of UTF-8 bytes, here 5, and the bytes with no
    // terminator; the native string is its bytes and a closing zero. A null string is written as
    // an empty one: one zero byte in the native form, four in the unicode form. That makes 47
    // bytes.
    Bytes expected = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
                      0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03,
                      0x00, 0x00, 0x00, 0x05, 'c',  'a',  'f',  0xC3, 0xA9, 'c',  'a',  'f',  0xE9, 0x00,
                      0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(bytes, expected);
    Handle reader = Reader(bytes);
    ZRObjectInputStream stream(reader.Get(), uint32_t(bytes.size()), true);
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    double f64;
    ZRColor color;
    ZRAutoRef<ZRStringRef> unicode, native, empty, emptyUnicode;
    // The bytes carry no marks of type or string form, so the reads must repeat the order of the
    // writes and pass the same unicode flag for each string.
    EXPECT_EQ(stream.ReadUInt16(&u16), kZRIOStatusNormal);
    EXPECT_EQ(stream.ReadUInt32(&u32), kZRIOStatusNormal);
    EXPECT_EQ(stream.ReadUInt64(&u64), kZRIOStatusNormal);
    EXPECT_EQ(stream.ReadFloat64(&f64), kZRIOStatusNormal);
    EXPECT_EQ(stream.ReadColor(&color), kZRIOStatusNormal);
    EXPECT_EQ(stream.ReadString(unicode.Out(), true), kZRIOStatusNormal);
    EXPECT_EQ(stream.ReadString(native.Out(), false), kZRIOStatusNormal);
    EXPECT_EQ(stream.ReadString(empty.Out(), false), kZRIOStatusNormal);
    EXPECT_EQ(stream.ReadString(emptyUnicode.Out(), true), kZRIOStatusNormal);
    EXPECT_EQ(u16, 0x0102);
    EXPECT_EQ(u32, 0x03040506u);
    EXPECT_EQ(u64, 0x0708090A0B0C0D0Eu);
    EXPECT_EQ(f64, 1.0);
    EXPECT_EQ(color, (ZRColor{1, 2, 3}));
    EXPECT_EQ(system_test::Utf8(unicode.Get()), "caf\xC3\xA9");
    EXPECT_EQ(system_test::Utf8(native.Get()), "caf\xC3\xA9");
    EXPECT_EQ(system_test::Utf8(empty.Get()), "");
    EXPECT_EQ(system_test::Utf8(emptyUnicode.Get()), "");
    // The block is used up.
    uint8_t byte;
    EXPECT_EQ(stream.ReadUInt8(&byte), kZRIOStatusEOF);
    // Measuring needs no handle behind the stream. For "abc" the native form takes 3 bytes and a
    // zero, 4 in all; the unicode form takes a 4-byte count and 3 bytes, 7 in all.
    ZRObjectOutputStream measuring(nullptr);
    ZRAutoRef<ZRStringRef> abc = system_test::Text("abc");
    EXPECT_EQ(ZRObjectStreamMeasureString(&measuring, abc.Get(), false), 4u);
    EXPECT_EQ(ZRObjectStreamMeasureString(&measuring, abc.Get(), true), 7u);
}

TEST(ObjectStream, LongStringsAcrossRefills)
{
    // At 40000 bytes each string is longer than two 16 KiB buffers. The odd letter at 20000 lies
    // beyond the first 16384 bytes, so a buffer that is dropped or read twice would move it and
    // fail the comparison.
    std::string longText(40000, 'x');
    longText[20000] = 'y';
    ZRAutoRef<ZRStringRef> text = system_test::Text(longText);
    Bytes bytes = Block([&](ZRObjectOutputStream& stream) {
        // One leading byte shifts the strings, so that they do not start on a buffer boundary.
        stream.WriteUInt8(7);
        stream.WriteString(text.Get(), false);
        stream.WriteString(text.Get(), true);
    });
    // The block sits between other bytes of the handle.
    Bytes file = {0xAA};
    file.insert(file.end(), bytes.begin(), bytes.end());
    file.push_back(0xBB);
    Handle reader = Reader(file);
    // The stream takes its block from the handle's current position, so the handle is first moved
    // past the 0xAA.
    ZRIOSeekAbsolute(reader.Get(), 1);
    ZRObjectInputStream stream(reader.Get(), uint32_t(bytes.size()), false);
    uint8_t seven;
    ZRAutoRef<ZRStringRef> native, unicode;
    ASSERT_EQ(stream.ReadUInt8(&seven), kZRIOStatusNormal);
    ASSERT_EQ(stream.ReadString(native.Out(), false), kZRIOStatusNormal);
    ASSERT_EQ(stream.ReadString(unicode.Out(), true), kZRIOStatusNormal);
    EXPECT_EQ(system_test::Utf8(native.Get()), longText);
    EXPECT_EQ(system_test::Utf8(unicode.Get()), longText);
    // Flushing the input stream leaves the handle just behind the block, whatever the stream had
    // buffered, so that the owner of the handle can go on reading there.
    EXPECT_EQ(stream.Flush(), kZRIOStatusNormal);
    uint8_t after;
    EXPECT_EQ(ZRIORead(&after, 1, reader.Get()), kZRIOStatusNormal);
    EXPECT_EQ(after, 0xBB);
}

TEST(ObjectStream, MarksSkipsAndTheBlockEnd)
{
    Bytes bytes = Block([](ZRObjectOutputStream& stream) {
        stream.WriteTag(9, 10);
        for (uint8_t i = 0; i < 10; ++i)
            stream.WriteUInt8(i);
        stream.WriteUInt8(0xEE);
    });
    // The handle holds more than the block: the stream stops at the block's end.
    Bytes file = bytes;
    file.insert(file.end(), {0x11, 0x22, 0x33, 0x44});
    Handle reader = Reader(file);
    ZRObjectInputStream stream(reader.Get(), uint32_t(bytes.size()), false);
    uint32_t type, length, size;
    ASSERT_EQ(stream.ReadTag(&type, &length, &size), kZRIOStatusNormal);
    // The mark is set after the header, so that Skip counts from the start of the record's ten
    // bytes and can take the record's length as it stands.
    stream.Mark();
    uint16_t first;
    ASSERT_EQ(stream.ReadUInt16(&first), kZRIOStatusNormal);
    EXPECT_EQ(first, 0x0001);
    // Two bytes are already read, yet Skip(10) moves only eight further, to offset 10 from the
    // mark, where 0xEE lies. Counted from the current position it would run past that byte.
    ASSERT_EQ(stream.Skip(length), kZRIOStatusNormal);
    uint8_t last;
    ASSERT_EQ(stream.ReadUInt8(&last), kZRIOStatusNormal);
    EXPECT_EQ(last, 0xEE);
    // The position is now 11 bytes past the mark, so offset 0 would mean going back, and Skip only
    // goes forward.
    EXPECT_EQ(stream.Skip(0), kZRIOStatusError);  // behind the position
    uint32_t beyond;
    // The block's 15 bytes, 4 of header, 10 of record and 1 after it, are used up. The handle has
    // exactly four more, enough for this read if the block's length did not stop it.
    EXPECT_EQ(stream.ReadUInt32(&beyond), kZRIOStatusEOF);

    // An empty block; a unicode count beyond the block fails before allocating.
    Handle none = Reader(Bytes{1, 2, 3});
    ZRObjectInputStream empty(none.Get(), 0, false);
    uint8_t byte;
    EXPECT_EQ(empty.ReadUInt8(&byte), kZRIOStatusEOF);
    Handle lying = Reader(Bytes{0x7F, 0xFF, 0xFF, 0xFF, 'a'});
    ZRObjectInputStream liar(lying.Get(), 5, true);
    // The same variable serves both failing reads below. Each must leave it null, so a caller has
    // nothing to release after a failure.
    ZRStringRef string = nullptr;
    // The count claims 0x7FFFFFFF bytes where one is left. This is an error in the data, unlike
    // the missing terminator below, which reports the end of the block.
    EXPECT_EQ(liar.ReadString(&string, true), kZRIOStatusError);
    EXPECT_EQ(string, nullptr);
    // A native string without its zero byte runs into the block's end.
    Handle unended = Reader(Bytes{'a', 'b'});
    ZRObjectInputStream open(unended.Get(), 2, false);
    EXPECT_EQ(open.ReadString(&string, false), kZRIOStatusEOF);
    EXPECT_EQ(string, nullptr);
}
