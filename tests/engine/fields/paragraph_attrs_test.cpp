// Paragraph attributes: the setters keep the record's invariants, the stack-file block reads back
// what it wrote byte for byte (older, longer and damaged blocks included), and the exchange record
// carries every attribute.
#include "fields/paragraph.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/memory.h"
#include "foundation/string.h"
#include "runtime/engine.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Turns on the global byte-swap flag for each test, because the byte tables below list a value's
// high byte first: a length of 4 is 0x00, 0x04. Tests that build or read blocks by hand depend on
// it.
class ParagraphAttrsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flag is shared by the whole process, so its old value is kept and put back in
        // TearDown, which googletest also runs after a failed ASSERT in the test body.
        m_swap = ZRswapbytes;
        ZRswapbytes = true;
    }
    void TearDown() override { ZRswapbytes = m_swap; }

private:
    bool m_swap = false;
};

// Returns the bytes that a save callback writes to a memory stream. The checks are EXPECT because
// ASSERT needs a function returning void, so after a failed write the caller still gets whatever
// bytes there are.
template <typename Write>
Bytes Written(Write write)
{
    ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
    EXPECT_EQ(write(writer), kZRIOStatusNormal);
    void* buffer = nullptr;
    uint64_t length = 0;
    // Closing the writer hands its buffer to this function, which copies it into the vector and
    // must then free it with the engine's own deallocator.
    EXPECT_EQ(ZRIOHandleTakeBufferAndClose(writer, &buffer, &length), kZRIOStatusNormal);
    Bytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    ZRMemoryDeallocate(buffer);
    return bytes;
}

// Loads an attribute block and reports where the reader stopped.
ZRIOStatus LoadBlock(const Bytes& bytes, uint32_t version, ZRParagraph& paragraph, uint64_t* position = nullptr)
{
    ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    const ZRIOStatus status = paragraph.LoadAttributes(reader, version);
    // The position has to be read before the release below ends the reader. It is filled in after
    // a failed load too, so callers check the status first.
    if (position != nullptr)
        *position = ZRIOTell(reader);
    ZRIOHandleRelease(&reader);
    return status;
}

// A paragraph that sets every attribute.
void SetEverything(ZRParagraph& paragraph)
{
    // The values are chosen so that mix-ups show: the numbers differ from one another, one indent
    // is negative and the bytes of each colour differ. listIndent is left out because it and
    // firstIndent exclude each other.
    const ZRTextAlign align = kZRTextAlignRight;
    const int16_t first = -12, left = 4, right = 5, above = 6, below = 7;
    const uint8_t border = 2, padding = 3;
    const uint32_t back = 0x102030, borderColor = 0xA0B0C0;
    // vGrid is set to off rather than left unset, so its presence has to survive separately from
    // its value.
    const bool on = true, off = false;
    const std::vector<uint16_t> stops{20, 50, 90};
    const std::vector<uint32_t> aligns{kZRTabAlignLeft, kZRTabAlignRight, kZRTabAlignCenter};
    ASSERT_TRUE(paragraph.SetTextAlign(&align));
    ASSERT_TRUE(paragraph.SetListStyle(kZRListStyleUpperRoman));
    ASSERT_TRUE(paragraph.SetListDepth(3));
    ASSERT_TRUE(paragraph.SetFirstIndent(&first));
    ASSERT_TRUE(paragraph.SetLeftIndent(&left));
    ASSERT_TRUE(paragraph.SetRightIndent(&right));
    ASSERT_TRUE(paragraph.SetSpaceAbove(&above));
    ASSERT_TRUE(paragraph.SetSpaceBelow(&below));
    ASSERT_TRUE(paragraph.SetTabStops(&stops));
    ASSERT_TRUE(paragraph.SetBackgroundColor(&back));
    ASSERT_TRUE(paragraph.SetBorderWidth(&border));
    ASSERT_TRUE(paragraph.SetHGrid(&on));
    ASSERT_TRUE(paragraph.SetVGrid(&off));
    ASSERT_TRUE(paragraph.SetBorderColor(&borderColor));
    ASSERT_TRUE(paragraph.SetDontWrap(&on));
    ASSERT_TRUE(paragraph.SetPadding(&padding));
    ASSERT_TRUE(paragraph.SetHidden(true));
    ASSERT_TRUE(paragraph.SetMetadata(ZRSTR("note \xC3\xA9")));
    // 40000 is above 32767, so a reader that took the index as a signed 16-bit number would return
    // a negative value.
    ASSERT_TRUE(paragraph.SetListIndex(40000));
    ASSERT_TRUE(paragraph.SetTabAlignments(&aligns));
}

// Compares two paragraphs field by field, so a failure names the attribute that differs. An ASSERT
// here leaves this helper alone; the calling test goes on.
void ExpectSameAttributes(const ZRParagraph& a, const ZRParagraph& b)
{
    // Both must agree on having a record before either one is dereferenced; two paragraphs without
    // a record count as equal.
    ASSERT_EQ(a.HasAttributes(), b.HasAttributes());
    if (!a.HasAttributes())
        return;
    const ZRParagraphAttrs &x = *a.GetAttributes(), &y = *b.GetAttributes();
    EXPECT_EQ(x.flags, y.flags);
    EXPECT_EQ(x.switches, y.switches);
    EXPECT_EQ(x.borderWidth, y.borderWidth);
    EXPECT_EQ(x.padding, y.padding);
    EXPECT_EQ(x.firstIndent, y.firstIndent);
    EXPECT_EQ(x.listIndent, y.listIndent);
    EXPECT_EQ(x.leftIndent, y.leftIndent);
    EXPECT_EQ(x.rightIndent, y.rightIndent);
    EXPECT_EQ(x.spaceAbove, y.spaceAbove);
    EXPECT_EQ(x.spaceBelow, y.spaceBelow);
    EXPECT_EQ(x.tabStops, y.tabStops);
    EXPECT_EQ(x.listIndex, y.listIndex);
    EXPECT_EQ(x.backgroundColor, y.backgroundColor);
    EXPECT_EQ(x.borderColor, y.borderColor);
    // Metadata is compared by content, with the exact option, since each paragraph may hold its
    // own string object.
    EXPECT_TRUE(ZRStringIsEqualTo(a.GetMetadata(), b.GetMetadata(), kZRStringOptionExact));
    EXPECT_EQ(x.tabAlignments, y.tabAlignments);
}

TEST_F(ParagraphAttrsTest, SettersKeepTheRecordsRules)
{
    // listIndent makes a disc list of depth 1 and removes firstIndent.
    ZRParagraph plain;
    const int16_t first = 10, indent = -30;
    ASSERT_TRUE(plain.SetFirstIndent(&first));
    ASSERT_TRUE(plain.SetListIndent(&indent));
    EXPECT_EQ(plain.GetListStyle(), kZRListStyleDisc);
    // The getter counts depth from 0 while SetListDepth counts from 1, so depth 1 reads back as 0
    // and the depth 5 set below as 4.
    EXPECT_EQ(plain.GetListDepth(), 0u);
    EXPECT_FALSE(plain.GetAttributes()->Has(kZRParagraphAttrFirstIndent));

    // Clearing the list style clears its depth; a new style starts at depth 1.
    ZRParagraph list;
    // Setting a depth on a paragraph that is no list makes it a disc list, so a depth does not
    // stand without a style.
    ASSERT_TRUE(list.SetListDepth(5));
    EXPECT_EQ(list.GetListStyle(), kZRListStyleDisc);
    EXPECT_EQ(list.GetListDepth(), 4u);
    ASSERT_TRUE(list.SetListStyle(kZRListStyleNone));
    // Style and depth were all this paragraph had, so clearing them drops the whole record.
    EXPECT_FALSE(list.HasAttributes());
    ASSERT_TRUE(list.SetListStyle(kZRListStyleDecimal));
    EXPECT_EQ(list.GetListDepth(), 0u);

    // Depths outside 1-16 change nothing.
    for (uint32_t depth : {0u, 17u, 100u}) {
        // The setter reports success for a depth it ignores, so callers can't tell from the
        // result. 0 and 17 are the values just outside the range.
        SCOPED_TRACE(depth);
        ZRParagraph paragraph;
        ASSERT_TRUE(paragraph.SetListDepth(depth));
        EXPECT_FALSE(paragraph.HasAttributes());
    }

    // Clearing the last attribute drops the record: metadata set empty, hidden set false.
    ZRParagraph meta;
    ASSERT_TRUE(meta.SetMetadata(ZRSTR("m")));
    ASSERT_TRUE(meta.SetMetadata(kZREmptyString));
    EXPECT_FALSE(meta.HasAttributes());
    // Setting hidden to false on a paragraph without a record must not create an empty one.
    ASSERT_TRUE(meta.SetHidden(false));
    EXPECT_FALSE(meta.HasAttributes());

    // Clearing listIndent leaves a firstIndent set afterwards alone.
    ZRParagraph both;
    ASSERT_TRUE(both.SetListIndent(&indent));
    ASSERT_TRUE(both.SetFirstIndent(&first));
    // The list indent was set first and the first indent after it, so this clear has to leave the
    // 10 in place.
    ASSERT_TRUE(both.SetListIndent(nullptr));
    EXPECT_TRUE(both.GetAttributes()->Has(kZRParagraphAttrFirstIndent));
    EXPECT_EQ(both.GetAttributes()->firstIndent, 10);
}

TEST_F(ParagraphAttrsTest, CopiesAreDeepAndAbsenceCopiesToo)
{
    ZRParagraph source, target;
    SetEverything(source);
    ASSERT_TRUE(target.CopyAttributes(source));
    ExpectSameAttributes(source, target);
    // Different data pointers show that the tab stops were copied, not shared; clearing the source
    // next must leave the target's three stops intact.
    EXPECT_NE(target.GetAttributes()->tabStops.data(), source.GetAttributes()->tabStops.data());
    source.ClearAttributes();
    EXPECT_EQ(target.GetAttributes()->tabStops.size(), 3u);
    // The source has no record now, and copying that absence must remove the target's attributes
    // rather than keep the old ones.
    ASSERT_TRUE(target.CopyAttributes(source));
    EXPECT_FALSE(target.HasAttributes());
}

TEST_F(ParagraphAttrsTest, BlocksHaveTheirStoredForm)
{
    // Each row sets attributes through a function and gives the exact block for a file version: a
    // 2-byte length of what follows, a 2-byte presence word, then the values. For "hidden" the
    // length 4 covers the presence word and the tail word.
    struct Case {
        const char* name;
        void (*set)(ZRParagraph&);
        uint32_t version;
        Bytes expected;
    };
    const Case cases[] = {
        // Hidden alone: no presence bit below 16, no packed word, a tail word of 1.
        {"hidden", [](ZRParagraph& p) { p.SetHidden(true); }, 8100, {0x00, 0x04, 0x00, 0x00, 0x00, 0x01}},
        // Alignment and a list share the packed word: right (2), decimal (4), depth 2.
        {"packed",
         [](ZRParagraph& p) {
             // The packed word holds the alignment in its lowest bits, the style from bit 2 and
             // the depth less one from bit 6: 2 + 4 * 4 + 1 * 64 = 82, which is 0x52.
             const ZRTextAlign align = kZRTextAlignRight;
             p.SetTextAlign(&align);
             p.SetListStyle(kZRListStyleDecimal);
             p.SetListDepth(2);
         },
         8100,
         {0x00, 0x04, 0x00, 0x03, 0x00, 0x52}},
        // listIndent is stored in the indent slot.
        {"list indent",
         [](ZRParagraph& p) {
             // One setter yields two presence bits, 0x0402, because a list indent also makes a
             // disc list. The packed word 0x0004 is disc (1) from bit 2 at depth 1, and 40 is
             // stored as 0x0028.
             const int16_t indent = 40;
             p.SetListIndent(&indent);
         },
         8100,
         {0x00, 0x06, 0x04, 0x02, 0x00, 0x04, 0x00, 0x28}},
        // Metadata before 7000 is native text with a 2-byte count and a terminator.
        {"old metadata",
         [](ZRParagraph& p) { p.SetMetadata(ZRSTR("ab")); },
         5500,
         {0x00, 0x09, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 'a', 'b', 0x00}},
        {"new metadata",
         [](ZRParagraph& p) { p.SetMetadata(ZRSTR("ab")); },
         8100,
         {0x00, 0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 'a', 'b'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRParagraph paragraph;
        c.set(paragraph);
        const Bytes bytes = Written([&](ZRIOHandle* h) { return paragraph.SaveAttributes(h, c.version); });
        EXPECT_EQ(bytes, c.expected);
        // The measured size leaves out the 2-byte length in front, so it equals the number stored
        // there.
        EXPECT_EQ(paragraph.MeasureAttributes(c.version), c.expected.size() - 2);
        ZRParagraph loaded;
        uint64_t position = 0;
        ASSERT_EQ(LoadBlock(bytes, c.version, loaded, &position), kZRIOStatusNormal);
        // The reader must end exactly at the end of the block, since whatever follows it in a file
        // is read from there.
        EXPECT_EQ(position, bytes.size());
        ExpectSameAttributes(paragraph, loaded);
    }
}

TEST_F(ParagraphAttrsTest, EveryAttributeReadsBackByteForByte)
{
    // 5500 uses the old metadata form, 7000 is the first version with the new one, and 8100 is the
    // version the other tests use.
    for (uint32_t version : {5500u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        ZRParagraph paragraph;
        SetEverything(paragraph);
        const Bytes bytes = Written([&](ZRIOHandle* h) { return paragraph.SaveAttributes(h, version); });
        ZRParagraph loaded;
        ASSERT_EQ(LoadBlock(bytes, version, loaded), kZRIOStatusNormal);
        ExpectSameAttributes(paragraph, loaded);
        // Saving the loaded paragraph again also catches differences that the field comparison
        // does not look at.
        EXPECT_EQ(Written([&](ZRIOHandle* h) { return loaded.SaveAttributes(h, version); }), bytes);
    }
}

TEST_F(ParagraphAttrsTest, OlderLongerAndDamagedBlocks)
{
    // An older writer ends after padding: no tail.
    const Bytes old{0x00, 0x03, 0x80, 0x00, 0x07};
    // A newer writer adds bytes this reader does not know: they are skipped.
    const Bytes longer{0x00, 0x07, 0x80, 0x00, 0x07, 0x00, 0x00, 0xEE, 0xEE, 0x42};
    struct Case {
        const char* name;
        Bytes bytes;
        ZRIOStatus status;
        // Where the reader must stop, counted from the start of the block; rows that expect an
        // error leave it at 0 and it is not checked.
        uint64_t stop;
    };
    // In "longer" the length 7 covers the presence word, the padding, an empty tail word and two
    // unknown bytes, so the reader stops at 2 + 7 = 9 and leaves 0x42 unread. In the last row the
    // value 5 is in the stream, but the length 2 ends after the presence word, so reading it must
    // fail.
    const Case cases[] = {
        {"old", old, kZRIOStatusNormal, 5},
        {"longer", longer, kZRIOStatusNormal, 9},
        // A length beyond the stream, and a count beyond the length, fail.
        {"length past the end", {0x00, 0x30, 0x80, 0x00, 0x07}, kZRIOStatusError, 0},
        {"tab count past the length", {0x00, 0x04, 0x00, 0x80, 0x7F, 0xFF, 0, 0, 0, 0, 0, 0}, kZRIOStatusError, 0},
        {"negative tab count", {0x00, 0x04, 0x00, 0x80, 0xFF, 0xFF}, kZRIOStatusError, 0},
        // Values running past the stated length.
        {"values past the length", {0x00, 0x02, 0x00, 0x08, 0x00, 0x05}, kZRIOStatusError, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRParagraph paragraph;
        uint64_t position = 0;
        EXPECT_EQ(LoadBlock(c.bytes, 8100, paragraph, &position), c.status);
        if (c.status != kZRIOStatusNormal)
            continue;
        EXPECT_EQ(position, c.stop);
        ASSERT_TRUE(paragraph.HasAttributes());
        // Comparing the whole flags word shows that nothing besides padding was picked up from the
        // skipped bytes.
        EXPECT_EQ(paragraph.GetAttributes()->flags, uint32_t(kZRParagraphAttrPadding));
        EXPECT_EQ(paragraph.GetAttributes()->padding, 7);
    }
}

TEST_F(ParagraphAttrsTest, ParagraphRecordsCarryTheirAttributes)
{
    for (uint32_t version : {5500u, 8100u}) {
        SCOPED_TRACE(version);
        ZRParagraph paragraph(u"text");
        SetEverything(paragraph);
        Bytes bytes = Written([&](ZRIOHandle* h) { return paragraph.Save(h, version); });
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(bytes[0], kZRObjectRecordParagraphWithAttributes);
        // An end tag is added so that the record is followed by something, as in a file, and Load
        // has a point at which to stop.
        bytes.push_back(kZRObjectRecordEnd);
        // The reader starts after the tag byte, because Load expects its caller to have read the
        // tag already.
        ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(bytes.data() + 1, bytes.size() - 1);
        ZRParagraph loaded;
        EXPECT_EQ(loaded.Load(reader, version, true), kZRIOStatusNormal);
        // The stream is one byte shorter than the vector, so stopping at size - 2 means the end
        // tag is still unread for the caller.
        EXPECT_EQ(ZRIOTell(reader), bytes.size() - 2);
        ZRIOHandleRelease(&reader);
        EXPECT_EQ(loaded.GetText(), u"text");
        ExpectSameAttributes(paragraph, loaded);
        // The end tag belongs to the surroundings, not to the paragraph, so it goes before the
        // saved bytes are compared.
        bytes.pop_back();
        EXPECT_EQ(Written([&](ZRIOHandle* h) { return loaded.Save(h, version); }), bytes);
    }
    // Files older than the attribute records need no tag 26, and the paragraph asks for a newer file.
    ZRParagraph plain(u"x");
    // The tag follows from whether the paragraph has attributes, not from the version: even at
    // 8100 a plain paragraph gets the plain tag.
    EXPECT_EQ(Written([&](ZRIOHandle* h) { return plain.Save(h, 8100); })[0], kZRObjectRecordParagraph);
    ASSERT_TRUE(plain.SetHidden(true));
    EXPECT_GE(plain.GetMinimumFileVersion(), 5500u);
}

TEST_F(ParagraphAttrsTest, ExchangeRecordCarriesEveryAttribute)
{
    ZRParagraph source;
    SetEverything(source);
    ZRParagraphStyleRecord record;
    source.ExportAttributes(record);
    // A presence bit tells that an attribute is set, whatever its value. 0xF7 is 0xFF without
    // 0x08, the bit of listIndent.
    EXPECT_EQ(record.presenceA, 0xFF);
    EXPECT_EQ(record.presenceB, 0xF7);  // all but listIndent, which firstIndent excludes
    EXPECT_EQ(record.presenceC, 0x07);
    EXPECT_EQ(record.GetTextAlign(), kZRTextAlignRight);
    EXPECT_EQ(record.GetListStyle(), kZRListStyleUpperRoman);
    // The record keeps the depth counted from 0, so depth 3 is stored as 2.
    EXPECT_EQ(record.GetListDepthBits(), 2u);
    // vGrid is missing here although its presence bit is set: the paragraph sets it to off, and
    // importing must bring back that off rather than leave it unset.
    EXPECT_EQ(record.switches, kZRParagraphSwitchHGrid | kZRParagraphSwitchDontWrap | kZRParagraphSwitchHidden);
    ZRParagraph target;
    ASSERT_TRUE(target.ImportAttributes(record));
    ExpectSameAttributes(source, target);

    // A record without presence leaves no attributes; hidden alone is carried by its switch.
    ZRParagraphStyleRecord empty;
    // The target still holds everything from the import above, so this shows that importing
    // replaces the attributes instead of merging into them.
    ASSERT_TRUE(target.ImportAttributes(empty));
    EXPECT_FALSE(target.HasAttributes());
    empty.switches = kZRParagraphSwitchHidden;
    ASSERT_TRUE(target.ImportAttributes(empty));
    EXPECT_TRUE(target.GetHidden());

    // A record naming both indents keeps the list indent alone, as the file's one slot can.
    ZRParagraphStyleRecord both;
    both.presenceA = kZRParagraphStyleFirstIndent | kZRParagraphStyleListStyle;
    both.presenceB = kZRParagraphStyleListIndent;
    // The depth passed here counts from 0 as well, so 1 means the second level, and GetListDepth
    // returns the same 1 below. The alignment has no presence bit in this record.
    both.SetPacked(kZRTextAlignLeft, kZRListStyleSquare, 1);
    both.firstIndent = 7;
    both.listIndent = 33;
    ASSERT_TRUE(target.ImportAttributes(both));
    const ZRParagraphAttrs* attrs = target.GetAttributes();
    ASSERT_NE(attrs, nullptr);
    EXPECT_FALSE(attrs->Has(kZRParagraphAttrFirstIndent));
    EXPECT_EQ(attrs->listIndent, 33);
    EXPECT_EQ(target.GetListStyle(), kZRListStyleSquare);
    EXPECT_EQ(target.GetListDepth(), 1u);
}

}  // namespace
