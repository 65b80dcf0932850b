// Text records of fields: paragraphs and runs written for each file version read back the same, old
// native lines keep every line, and damaged run ranges fail the load.
#include "fields/card_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "runtime/engine.h"
#include "storage/io_primitives.h"
#include "storage/logical_font_table.h"
#include "storage/stack_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Files hold integers big-endian; the fonts of the runs saved here are in the font table, as a
// stack's saver puts them there.
class CardDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_swap = ZRswapbytes;
        ZRswapbytes = true;
        ZRLogicalFontTableClear();
        ZRLogicalFontTableAdd(ZRNAME("Helvetica"), 0, 14, true, true);
        ZRLogicalFontTableAdd(ZRNAME("Helvetica"), 1, 14, true, true);
    }
    void TearDown() override
    {
        ZRLogicalFontTableClear();
        ZRswapbytes = m_swap;
    }

private:
    bool m_swap = false;
};

Bytes Save(ZRCardData& data, uint32_t part, uint32_t version)
{
    ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
    EXPECT_EQ(data.Save(writer, part, nullptr, version), kZRIOStatusNormal);
    void* buffer = nullptr;
    uint64_t length = 0;
    EXPECT_EQ(ZRIOHandleTakeBufferAndClose(writer, &buffer, &length), kZRIOStatusNormal);
    Bytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    ZRMemoryDeallocate(buffer);
    return bytes;
}

// Reads a record back after its tag byte; a record ends at the end marker appended here.
ZRIOStatus Load(Bytes bytes, uint32_t version, ZRCardData* out)
{
    bytes.push_back(kZRObjectRecordEnd);
    ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    uint8_t tag = 0;
    EXPECT_EQ(ZRIOReadUInt8(&tag, reader), kZRIOStatusNormal);
    EXPECT_EQ(tag, kZRObjectRecordFieldCardData);
    ZRIOStatus status = out->Load(reader, nullptr, version);
    if (status == kZRIOStatusNormal) {
        uint8_t next = 0xFF;
        EXPECT_EQ(ZRIOReadUInt8(&next, reader), kZRIOStatusNormal);
        EXPECT_EQ(next, kZRObjectRecordEnd);
    }
    ZRIOHandleRelease(&reader);
    return status;
}

ZRCardData Styled(uint32_t id)
{
    ZRCardData data(id);
    ZRParagraphList paragraphs;
    paragraphs.push_back(std::make_unique<ZRParagraph>(u"plain bold"));
    std::vector<ZRBlock>& blocks = paragraphs.back()->GetBlocks();
    blocks.clear();
    blocks.emplace_back(0, 6);
    ZRBlock bold(6, 4);
    bold.SetTextStyle(1);
    ZRColor red{0xFFFF, 0, 0};
    bold.SetForeColor(&red);
    bold.SetLinkText(ZRSTR("go"));
    blocks.push_back(std::move(bold));
    paragraphs.push_back(std::make_unique<ZRParagraph>(u""));
    paragraphs.push_back(std::make_unique<ZRParagraph>(u"caf\u00e9 \u0416"));
    data.SetParagraphs(std::move(paragraphs));
    return data;
}

TEST_F(CardDataTest, TextAndRunsRoundTripInEveryVersion)
{
    for (uint32_t version : {2400u, 5500u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        ZRCardData data = Styled(1002);
        ZRCardData loaded;
        ASSERT_EQ(Load(Save(data, 0, version), version, &loaded), kZRIOStatusNormal);
        EXPECT_EQ(loaded.GetId(), 1002u);
        ZRParagraphList& paragraphs = loaded.GetParagraphs(nullptr);
        ASSERT_EQ(paragraphs.size(), 3u);
        EXPECT_EQ(paragraphs[0]->GetText(), u"plain bold");
        EXPECT_EQ(paragraphs[1]->GetText(), u"");
        EXPECT_EQ(paragraphs[2]->GetText(), u"caf\u00e9 \u0416");
        std::vector<ZRBlock>& blocks = paragraphs[0]->GetBlocks();
        ASSERT_EQ(blocks.size(), 2u);
        EXPECT_EQ(blocks[1].GetIndex(), 6);
        EXPECT_EQ(blocks[1].GetSize(), 4);
        uint16_t style = 0;
        ZRColor color{};
        EXPECT_TRUE(blocks[1].GetTextStyle(&style));
        EXPECT_EQ(style, 1);
        EXPECT_TRUE(blocks[1].GetForeColor(&color));
        EXPECT_EQ(color, (ZRColor{0xFFFF, 0, 0}));
        ASSERT_NE(blocks[1].GetLinkText(), nullptr);
        EXPECT_TRUE(ZRStringIsEqualToCString(blocks[1].GetLinkText(), "go", kZRStringOptionExact));
        // The plain run inherits everything: no font of its own comes back.
        ZRNameRef name;
        EXPECT_FALSE(blocks[0].GetFontName(&name));
        EXPECT_FALSE(blocks[0].GetTextStyle(&style));
    }
}

// Before 7000 a paragraph's text has a 2-byte count and its runs 16-bit ranges: a text that needs
// more fails the save instead of writing a record no reader takes back. From 8100 the same
// paragraph round-trips.
TEST_F(CardDataTest, TextTooLongForAnOldCountFailsTheSave)
{
    struct Case {
        const char* what;
        char16_t unit;
        int32_t length;
        bool oldVersionTakesIt;
    };
    const Case cases[] = {
        {"native text at the limit", u'a', 65534, true},
        {"native text past the limit", u'a', 65535, false},
        {"two-byte text past the limit", u'\u0416', 32768, false},
    };
    for (const Case& c : cases) {
        for (uint32_t version : {5500u, 8100u}) {
            SCOPED_TRACE(testing::Message() << c.what << " in " << version);
            // Two runs, plain and bold.
            const std::u16string text(size_t(c.length), c.unit);
            const int32_t half = c.length / 2;
            ZRCardData data(0);
            ZRParagraphList paragraphs;
            paragraphs.push_back(std::make_unique<ZRParagraph>(text));
            std::vector<ZRBlock>& blocks = paragraphs.back()->GetBlocks();
            blocks.clear();
            blocks.emplace_back(0, half);
            ZRBlock bold(half, c.length - half);
            bold.SetTextStyle(1);
            blocks.push_back(std::move(bold));
            data.SetParagraphs(std::move(paragraphs));
            ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
            const bool taken = version >= 7000 || c.oldVersionTakesIt;
            EXPECT_EQ(data.Save(writer, 0, nullptr, version) == kZRIOStatusNormal, taken);
            void* buffer = nullptr;
            uint64_t length = 0;
            EXPECT_EQ(ZRIOHandleTakeBufferAndClose(writer, &buffer, &length), kZRIOStatusNormal);
            Bytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
            ZRMemoryDeallocate(buffer);
            if (!taken)
                continue;
            ZRCardData loaded;
            ASSERT_EQ(Load(bytes, version, &loaded), kZRIOStatusNormal);
            ZRParagraphList& back = loaded.GetParagraphs(nullptr);
            ASSERT_EQ(back.size(), 1u);
            EXPECT_TRUE(back[0]->GetText() == text);
            EXPECT_EQ(back[0]->GetBlocks().size(), 2u);
        }
    }
}

// Before 8100 a run's range takes all 16 bits: from 7000 the ranges count UTF-16 bytes, so a run
// from character 17000 (34000 bytes) is written for 7000, and a run from 40000 (80000 bytes) is
// what asks for 8100.
TEST_F(CardDataTest, RunRangesBefore8100TakeSixteenBits)
{
    for (int32_t boldFrom : {17000, 32767, 40000}) {
        SCOPED_TRACE(boldFrom);
        const int32_t length = boldFrom + 10;
        ZRCardData data(0);
        ZRParagraphList paragraphs;
        paragraphs.push_back(std::make_unique<ZRParagraph>(std::u16string(size_t(length), u'a')));
        std::vector<ZRBlock>& blocks = paragraphs.back()->GetBlocks();
        blocks.clear();
        blocks.emplace_back(0, boldFrom);
        ZRBlock bold(boldFrom, 10);
        bold.SetTextStyle(1);
        blocks.push_back(std::move(bold));
        const uint32_t needed = paragraphs.back()->GetMinimumFileVersion();
        data.SetParagraphs(std::move(paragraphs));
        EXPECT_EQ(needed >= 8100, 2 * boldFrom > 65535);
        for (uint32_t version : {7000u, 8100u}) {
            if (version < needed)
                continue;
            SCOPED_TRACE(version);
            ZRCardData loaded;
            ASSERT_EQ(Load(Save(data, 0, version), version, &loaded), kZRIOStatusNormal);
            const std::vector<ZRBlock>& back = loaded.GetParagraphs(nullptr)[0]->GetBlocks();
            ASSERT_EQ(back.size(), 2u);
            EXPECT_EQ(back[1].GetIndex(), boldFrom);
            EXPECT_EQ(back[1].GetSize(), 10);
        }
    }
}

TEST_F(CardDataTest, MetadataMakesAnExtendedRunFrom5500)
{
    ZRCardData data(0);
    ZRParagraphList paragraphs;
    paragraphs.push_back(std::make_unique<ZRParagraph>(u"tagged"));
    paragraphs.back()->GetBlocks()[0].SetMetadata(ZRSTR("m1"));
    data.SetParagraphs(std::move(paragraphs));
    struct Case {
        uint32_t version;
        uint8_t runTag;
        bool keepsMetadata;
    };
    for (const Case& c : {Case{5400, kZRObjectRecordBlock, false}, Case{5500, kZRObjectRecordBlockWithAttributes, true},
                          Case{8100, kZRObjectRecordBlockWithAttributes, true}}) {
        SCOPED_TRACE(c.version);
        Bytes bytes = Save(data, 0, c.version);
        ZRCardData loaded;
        ASSERT_EQ(Load(bytes, c.version, &loaded), kZRIOStatusNormal);
        ZRBlock& block = loaded.GetParagraphs(nullptr)[0]->GetBlocks()[0];
        EXPECT_EQ(ZRStringIsEqualToCString(block.GetMetadata(), "m1", kZRStringOptionExact), c.keepsMetadata);
    }
}

TEST_F(CardDataTest, ExtendedRunBytesThisReaderDoesNotKnowAreSkipped)
{
    ZRCardData data(0);
    ZRParagraphList paragraphs;
    paragraphs.push_back(std::make_unique<ZRParagraph>(u"tagged"));
    paragraphs.back()->GetBlocks()[0].SetMetadata(ZRSTR("m1"));
    data.SetParagraphs(std::move(paragraphs));
    Bytes bytes = Save(data, 0, 8100);
    // Tag, id, paragraph tag, the text (2-byte count and 6 bytes), then the run: tag 27 and its
    // 2-byte extension size. Two more bytes go at the end of the extension.
    constexpr size_t kRunTag = 1 + 4 + 1 + 2 + 6;
    ASSERT_EQ(bytes[kRunTag], kZRObjectRecordBlockWithAttributes);
    const size_t size = size_t(bytes[kRunTag + 1]) << 8 | bytes[kRunTag + 2];
    bytes[kRunTag + 1] = uint8_t((size + 2) >> 8);
    bytes[kRunTag + 2] = uint8_t(size + 2);
    bytes.insert(bytes.begin() + ptrdiff_t(kRunTag + 3 + size), {0xAB, 0xCD});
    ZRCardData loaded;
    ASSERT_EQ(Load(bytes, 8100, &loaded), kZRIOStatusNormal);
    ZRBlock& block = loaded.GetParagraphs(nullptr)[0]->GetBlocks()[0];
    EXPECT_TRUE(ZRStringIsEqualToCString(block.GetMetadata(), "m1", kZRStringOptionExact));
    EXPECT_EQ(block.GetSize(), 6);
    // An extension size beyond the bytes there fails.
    bytes[kRunTag + 1] = 0x3F;
    ZRCardData damaged;
    EXPECT_NE(Load(bytes, 8100, &damaged), kZRIOStatusNormal);
}

TEST_F(CardDataTest, PartSaveWritesTheCardAsIdZero)
{
    ZRCardData data = Styled(1002);
    const Bytes none = Save(data, 1003, 8100);
    EXPECT_TRUE(none.empty());
    const Bytes bytes = Save(data, 1002, 8100);
    ASSERT_GE(bytes.size(), 5u);
    EXPECT_EQ(bytes[0], kZRObjectRecordFieldCardData);
    EXPECT_EQ(Bytes(bytes.begin() + 1, bytes.begin() + 5), (Bytes{0, 0, 0, 0}));
}

TEST_F(CardDataTest, LegacyLinesKeepEmptyLines)
{
    // Id word with the legacy bit, then a native text with a 2-byte count.
    const std::string text = "a\n\nb";
    Bytes bytes = {kZRObjectRecordFieldCardData, 0x80, 0, 0, 0, 0, uint8_t(text.size() + 1)};
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    ZRCardData loaded;
    ASSERT_EQ(Load(bytes, 2400, &loaded), kZRIOStatusNormal);
    EXPECT_TRUE(loaded.IsLegacy());
    // Saved again before anyone reads it, it is written unchanged.
    Bytes again = Save(loaded, 0, 2400);
    EXPECT_EQ(again, bytes);
    ZRParagraphList& paragraphs = loaded.GetParagraphs(nullptr);
    ASSERT_EQ(paragraphs.size(), 3u);
    EXPECT_EQ(paragraphs[0]->GetText(), u"a");
    EXPECT_EQ(paragraphs[1]->GetText(), u"");
    EXPECT_EQ(paragraphs[2]->GetText(), u"b");
    EXPECT_FALSE(loaded.IsLegacy());
}

TEST_F(CardDataTest, DamagedRecordsFail)
{
    ZRCardData data = Styled(7);
    const Bytes good = Save(data, 0, 8100);
    // The last run's size field (last 4 bytes of the first paragraph's last run) is what the cases
    // change; find the paragraph's end by the next paragraph tag.
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // A paragraph with attributes cannot be kept.
    Bytes attributes = good;
    attributes[5] = kZRObjectRecordParagraphWithAttributes;
    // A run past the text: "ab" with a run (0, 6 bytes) for two code units.
    Bytes past = {kZRObjectRecordFieldCardData,
                  0,
                  0,
                  0,
                  7,
                  kZRObjectRecordParagraph,
                  2,
                  'a',
                  'b',
                  kZRObjectRecordBlock,
                  0x20,
                  0,
                  0,
                  0,
                  0xFF,
                  0xFF,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  0,
                  6};
    // Runs leaving a gap: (0, 1) then (2, 1) over "abc".
    Bytes gap = {kZRObjectRecordFieldCardData,
                 0,
                 0,
                 0,
                 7,
                 kZRObjectRecordParagraph,
                 3,
                 'a',
                 'b',
                 'c',
                 kZRObjectRecordBlock,
                 0x20,
                 0,
                 0,
                 0,
                 0xFF,
                 0xFF,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 0,
                 2,
                 kZRObjectRecordBlock,
                 0x20,
                 0,
                 0,
                 0,
                 0xFF,
                 0xFF,
                 0,
                 0,
                 0,
                 4,
                 0,
                 0,
                 0,
                 2};
    Bytes truncated(good.begin(), good.end() - 3);
    for (const Case& c :
         {Case{"attributes", attributes}, Case{"past", past}, Case{"gap", gap}, Case{"truncated", truncated}}) {
        SCOPED_TRACE(c.name);
        ZRCardData loaded;
        EXPECT_NE(Load(c.bytes, 8100, &loaded), kZRIOStatusNormal);
    }
}

TEST_F(CardDataTest, PlainTextCutsAtLineFeeds)
{
    struct Case {
        std::u16string text;
        bool unwrap;
        std::vector<std::u16string> paragraphs;
    };
    const Case cases[] = {
        {u"", false, {u""}},
        {u"a\n", false, {u"a", u""}},
        {u"x\n\ny", false, {u"x", u"", u"y"}},
        {u"a\r\nb", false, {u"a\r", u"b"}},
        {u"one\ntwo\n\nthree", true, {u"one two", u"three"}},
    };
    for (const Case& c : cases) {
        ZRParagraphList paragraphs;
        ASSERT_TRUE(ZRParagraphsFromText(c.text.data(), c.text.size(), c.unwrap, nullptr, &paragraphs));
        std::vector<std::u16string> texts;
        for (const auto& paragraph : paragraphs)
            texts.push_back(paragraph->GetText());
        EXPECT_EQ(texts, c.paragraphs);
    }
}

}  // namespace
