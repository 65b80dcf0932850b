// The styled-text carrier: its record is the tag 25 and its paragraphs' records; reading stops
// before the first foreign tag; a pickle of it reads back; adopting the paragraphs leaves the
// carrier with nothing to delete.
#include "fields/styled_text.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/object_fixture.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "mode/object_pickle.h"
#include "runtime/engine.h"
#include "storage/io_primitives.h"
#include "storage/logical_font_table.h"
#include "storage/stack_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Both the swap setting and the logical font table are global, so the fixture turns swapping on
// and empties the table for each test, then puts the old setting back.
class StyledTextTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        m_swap = ZRswapbytes;
        ZRswapbytes = true;
        ZRLogicalFontTableClear();
    }
    void TearDown() override
    {
        // Saving fills the table through AddFontsToTable, so it is emptied again here. The steps
        // undo SetUp in reverse, with the base class last.
        ZRLogicalFontTableClear();
        ZRswapbytes = m_swap;
        ObjectTest::TearDown();
    }

private:
    bool m_swap = false;
};

// Returns the carrier's whole record, tag byte included. The fonts go into the table before the
// record is written, and 8100 is the same number that the tests later pass to Load.
Bytes Saved(ZRStyledText& carrier)
{
    carrier.AddFontsToTable();
    ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
    EXPECT_EQ(carrier.Save(writer, 0, false, 8100), kZRIOStatusNormal);
    void* buffer = nullptr;
    uint64_t length = 0;
    // Taking the buffer also closes the writer, so nothing releases it here. The buffer is then
    // ours: it is copied and deallocated.
    EXPECT_EQ(ZRIOHandleTakeBufferAndClose(writer, &buffer, &length), kZRIOStatusNormal);
    Bytes bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    ZRMemoryDeallocate(buffer);
    return bytes;
}

// The first paragraph sets nothing; the second has an alignment of its own and a style on its
// first run, so a test can see both levels survive.
ZRParagraphList TwoParagraphs()
{
    ZRParagraphList paragraphs;
    paragraphs.push_back(std::make_unique<ZRParagraph>(u"first"));
    paragraphs.push_back(std::make_unique<ZRParagraph>(u"second"));
    const ZRTextAlign right = kZRTextAlignRight;
    EXPECT_TRUE(paragraphs[1]->SetTextAlign(&right));
    EXPECT_TRUE(paragraphs[1]->GetBlocks()[0].SetTextStyle(0x57));
    return paragraphs;
}

TEST_F(StyledTextTest, RecordsReadBackAndStopBeforeTheNextTag)
{
    ZRStyledText empty;
    EXPECT_EQ(Saved(empty), (Bytes{kZRObjectRecordStyledText}));

    ZRStyledText carrier;
    carrier.SetParagraphs(TwoParagraphs());
    Bytes bytes = Saved(carrier);
    ASSERT_GT(bytes.size(), 1u);
    EXPECT_EQ(bytes[0], kZRObjectRecordStyledText);
    bytes.push_back(kZRObjectRecordEnd);
    // Load expects the stream just past the tag, so the reader skips byte 0. It holds size - 1
    // bytes with the end tag last, which puts that tag at offset size - 2.
    ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(bytes.data() + 1, bytes.size() - 1);
    ZRStyledText loaded;
    EXPECT_EQ(loaded.Load(reader, 8100), kZRIOStatusNormal);
    EXPECT_EQ(ZRIOTell(reader), bytes.size() - 2);  // on the end tag
    ZRIOHandleRelease(&reader);
    ASSERT_EQ(loaded.GetParagraphs().size(), 2u);
    EXPECT_EQ(loaded.GetParagraphs()[1]->GetText(), u"second");
    EXPECT_EQ(loaded.GetParagraphs()[1]->GetEffectiveTextAlign(), kZRTextAlignRight);
    uint16_t style = 0;
    EXPECT_TRUE(loaded.GetParagraphs()[1]->GetBlocks()[0].GetTextStyle(&style));
    EXPECT_EQ(style, 0x57);

    // A paragraph cut short ends the load, and nothing read is kept.
    bytes.resize(bytes.size() - 4);
    // The four bytes dropped are the end tag and the last three of the second paragraph. The first
    // paragraph is still whole, yet it must not be kept either.
    reader = ZRIOHandleCreateMemoryReader(bytes.data() + 1, bytes.size() - 1);
    ZRStyledText cut;
    EXPECT_NE(cut.Load(reader, 8100), kZRIOStatusNormal);
    ZRIOHandleRelease(&reader);
    EXPECT_TRUE(cut.GetParagraphs().empty());
}

TEST_F(StyledTextTest, PicklesCarryTheParagraphs)
{
    auto* carrier = new ZRStyledText;
    carrier->SetParagraphs(TwoParagraphs());
    ZRAutoRef<ZRDataRef> pickle;
    ZRObjectPickleCreate(carrier, 0, pickle.Out());
    // The original goes before the pickle is read, so what comes back can only have come from the
    // pickle.
    delete carrier;
    ASSERT_TRUE(pickle);
    ZRObject* objects = ZRObjectUnpickle(pickle.Get(), nullptr);
    ASSERT_NE(objects, nullptr);
    auto* read = dynamic_cast<ZRStyledText*>(objects);
    ASSERT_NE(read, nullptr);
    ZRParagraphList adopted = read->AdoptParagraphs(nullptr);
    EXPECT_TRUE(read->GetParagraphs().empty());
    // The adopted list must outlive the carrier: its paragraphs are looked at only after the
    // unpickled objects are deleted.
    ZRObjectPickleDeleteObjects(objects);
    ASSERT_EQ(adopted.size(), 2u);
    EXPECT_EQ(adopted[0]->GetText(), u"first");
    EXPECT_TRUE(adopted[1]->HasAttributes());
}

}  // namespace
