// Styled-text arrays: an export read back gives the same paragraphs, attributes, runs and
// metadata; import takes the flat form, continues a paragraph's formatting after a line feed
// without its list number, and skips what it cannot read.
#include "fields/styled_text_array.h"

#include <gtest/gtest.h>

#include <string>

#include "fields/html_text.h"
#include "fields/paragraph.h"
#include "fields/rtf_text.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "engine/fields/styled_text_helpers.h"
#include "monospaced_face_test.h"
#include "support/script_harness.h"
#include "graphics/graphics.h"
#include "runtime/font.h"

namespace {

// Stores value under the path of keys, making the arrays on the way.
void Put(ZRArrayRef array, std::initializer_list<const char*> path, ZRValueRef value)
{
    std::vector<ZRNameRef> keys;
    for (const char* key : path)
        keys.push_back(ZRNAME(key));
    ASSERT_TRUE(ZRArrayStoreValueOnPath(array, false, keys.data(), uint32_t(keys.size()), value));
}

ZRAutoRef<ZRArrayRef> NewArray()
{
    ZRAutoRef<ZRArrayRef> array;
    EXPECT_TRUE(ZRArrayCreateMutable(array.Out()));
    return array;
}

std::u16string TextOf(const ZRParagraphList& paragraphs)
{
    std::u16string text;
    for (const auto& paragraph : paragraphs)
        text += paragraph->GetText() + u"|";
    return text;
}

TEST(StyledTextArrayTest, ExportThenImportKeepsEverything)
{
    ZRParagraphList source;
    source.push_back(std::make_unique<ZRParagraph>(u"plain bold"));
    source.push_back(std::make_unique<ZRParagraph>(u""));
    source.push_back(std::make_unique<ZRParagraph>(u"item"));
    ZRParagraph& first = *source[0];
    std::vector<ZRBlock>& blocks = first.GetBlocks();
    blocks.clear();
    blocks.emplace_back(0, 6);
    blocks.emplace_back(6, 4);
    ASSERT_TRUE(blocks[1].SetTextStyle(0x57));
    ASSERT_TRUE(blocks[1].SetFontName(ZRNAME("Courier")));
    ASSERT_TRUE(blocks[1].SetTextSize(18));
    ASSERT_TRUE(blocks[1].SetTextShift(-2));
    ASSERT_TRUE(blocks[1].SetLinkText(ZRSTR("target")));
    ASSERT_TRUE(blocks[1].SetMetadata(ZRSTR("run data")));
    const ZRTextAlign center = kZRTextAlignCenter;
    const int16_t first16 = -15, space = 4;
    const bool on = true;
    const uint8_t padding = 3;
    const std::vector<uint16_t> stops{30, 60};
    const std::vector<uint32_t> aligns{kZRTabAlignRight, kZRTabAlignCenter};
    ASSERT_TRUE(first.SetTextAlign(&center));
    ASSERT_TRUE(first.SetFirstIndent(&first16));
    ASSERT_TRUE(first.SetSpaceAbove(&space));
    ASSERT_TRUE(first.SetHGrid(&on));
    ASSERT_TRUE(first.SetPadding(&padding));
    ASSERT_TRUE(first.SetTabStops(&stops));
    ASSERT_TRUE(first.SetTabAlignments(&aligns));
    ASSERT_TRUE(first.SetMetadata(ZRSTR("paragraph data")));
    ASSERT_TRUE(source[2]->SetListStyle(kZRListStyleUpperRoman));
    ASSERT_TRUE(source[2]->SetListDepth(3));
    ASSERT_TRUE(source[2]->SetListIndex(7));
    ASSERT_TRUE(source[2]->SetHidden(true));

    ZRAutoRef<ZRArrayRef> array;
    ASSERT_TRUE(ZRStyledTextExport(source, 0, UINT32_MAX, false, false, array.Out()));
    EXPECT_EQ(ZRArrayGetCount(array.Get()), 3u);
    ZRParagraphList copy;
    ASSERT_TRUE(ZRStyledTextImport(array.Get(), nullptr, &copy));
    ASSERT_EQ(copy.size(), 3u);
    EXPECT_EQ(TextOf(copy), u"plain bold||item|");
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ZRParagraphAttrs* a = source[i]->GetAttributes();
        const ZRParagraphAttrs* b = copy[i]->GetAttributes();
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (a == nullptr)
            continue;
        EXPECT_EQ(a->flags, b->flags);
        EXPECT_EQ(a->switches, b->switches);
        EXPECT_EQ(a->firstIndent, b->firstIndent);
        EXPECT_EQ(a->spaceAbove, b->spaceAbove);
        EXPECT_EQ(a->padding, b->padding);
        EXPECT_EQ(a->tabStops, b->tabStops);
        EXPECT_EQ(a->tabAlignments, b->tabAlignments);
        EXPECT_EQ(a->listIndex, b->listIndex);
        EXPECT_TRUE(ZRStringIsEqualTo(source[i]->GetMetadata(), copy[i]->GetMetadata(), kZRStringOptionExact));
    }
    const std::vector<ZRBlock>& runs = copy[0]->GetBlocks();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[1].SameStyle(blocks[1], true));
    EXPECT_EQ(runs[1].GetIndex(), 6);
    // The empty paragraph has no runs to export, and reads back as one empty run.
    EXPECT_EQ(copy[1]->GetBlocks().size(), 1u);
}

TEST(StyledTextArrayTest, ARangeExportsTheParagraphsItTouches)
{
    ZRParagraphList source;
    for (const char16_t* text : {u"alpha", u"beta", u"gamma"})
        source.push_back(std::make_unique<ZRParagraph>(text));
    struct Case {
        uint32_t start, end;
        std::u16string text;
    };
    const Case cases[] = {
        {6, 10, u"beta|"},    // line 2
        {2, 8, u"pha|be|"},   // across a line end
        {11, 16, u"gamma|"},  // the last line
        {5, 6, u"|"},         // just the line end: alpha's empty tail
        {40, 50, u"|"},       // past the text: the end of the last paragraph
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        ZRAutoRef<ZRArrayRef> array;
        ASSERT_TRUE(ZRStyledTextExport(source, c.start, c.end, false, false, array.Out()));
        ZRParagraphList copy;
        ASSERT_TRUE(ZRStyledTextImport(array.Get(), nullptr, &copy));
        EXPECT_EQ(TextOf(copy), c.text);
    }
}

// The runs of a formatted export in a monospaced face, each as its text with its bold mark.
class FormattedStyledText : public MonospacedFaceTest {
protected:
    // Lays the paragraph out in a room of that many characters.
    void LayOut(ZRParagraph& paragraph, int characters)
    {
        ZRParagraphLayoutSettings settings;
        settings.fontName = m_font.Get();
        settings.fontSize = 12;
        settings.firstWidth = settings.otherWidth = int32_t(characters * m_advance + m_advance / 2);
        ASSERT_TRUE(paragraph.Layout(settings, true));
    }

    static std::u16string Runs(const ZRParagraphList& paragraphs, uint32_t start, uint32_t end, bool formatted)
    {
        ZRAutoRef<ZRArrayRef> array;
        EXPECT_TRUE(ZRStyledTextExport(paragraphs, start, end, false, formatted, array.Out()));
        std::u16string described;
        ZRValueRef paragraph, runs, run, text, style;
        for (int32_t p = 1; ZRArrayFetchValueAtIndex(array.Get(), p, &paragraph); ++p) {
            if (!ZRArrayFetchValue(static_cast<ZRArrayRef>(paragraph), false, ZRNAME("runs"), &runs))
                continue;
            for (int32_t r = 1; ZRArrayFetchValueAtIndex(static_cast<ZRArrayRef>(runs), r, &run); ++r) {
                EXPECT_TRUE(ZRArrayFetchValue(static_cast<ZRArrayRef>(run), false, ZRNAME("text"), &text));
                std::u16string units(ZRStringGetLength(static_cast<ZRStringRef>(text)), u'\0');
                ZRStringGetChars(static_cast<ZRStringRef>(text), ZRRange{0, uint32_t(units.size())}, units.data());
                for (char16_t& unit : units)
                    unit = unit == 11 ? u'|' : unit;
                const bool bold = ZRArrayFetchValue(static_cast<ZRArrayRef>(run), false, ZRNAME("style"), &style);
                described += (bold ? u"*" : u"") + units + u"/";
            }
        }
        return described;
    }
};

TEST_F(FormattedStyledText, RunsEndAtLineEndsMarkedByAVerticalTab)
{
    // "aaa b" plain and "bb ccc" bold, laid out as "aaa ", "bbb " and "ccc"; then a line of its own
    // that ends with a vertical tab.
    ZRParagraphList paragraphs;
    paragraphs.push_back(std::make_unique<ZRParagraph>(u"aaa bbb ccc"));
    paragraphs.push_back(std::make_unique<ZRParagraph>(u"aa\vbb"));
    std::vector<ZRBlock>& blocks = paragraphs[0]->GetBlocks();
    blocks.clear();
    blocks.emplace_back(0, 5);
    blocks.emplace_back(5, 6);
    ASSERT_TRUE(blocks[1].SetTextStyle(0x57));
    LayOut(*paragraphs[0], 5);
    LayOut(*paragraphs[1], 20);
    ASSERT_EQ(paragraphs[0]->GetLines().size(), 3u);
    struct Case {
        uint32_t start, end;
        bool formatted;
        std::u16string runs;
    };
    const Case cases[] = {
        {0, UINT32_MAX, true, u"aaa |/b/*bb |/*ccc/aa|/bb/"},
        {0, UINT32_MAX, false, u"aaa b/*bb ccc/aa|bb/"},
        // A line end where the range ends marks nothing.
        {0, 8, true, u"aaa |/b/*bb /"},
        {2, 6, true, u"a |/b/*b/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end) + (c.formatted ? " formatted" : ""));
        EXPECT_EQ(Runs(paragraphs, c.start, c.end, c.formatted), c.runs);
    }
}

TEST_F(FormattedStyledText, ExportsKeepTheLayout)
{
    // Reading the text as a styled-text array, HTML or RTF changes nothing that was laid out.
    ZRParagraphList paragraphs;
    paragraphs.push_back(std::make_unique<ZRParagraph>(u"aaa bbb ccc"));
    LayOut(*paragraphs[0], 5);
    ZRAutoRef<ZRArrayRef> array;
    ASSERT_TRUE(ZRStyledTextExport(paragraphs, 0, UINT32_MAX, false, false, array.Out()));
    EXPECT_FALSE(paragraphs[0]->NeedsLayout());
    ZRAutoRef<ZRStringRef> html, rtf;
    ASSERT_TRUE(ZRFieldExportHTML(paragraphs, 0, UINT32_MAX, nullptr, html.Out()));
    EXPECT_FALSE(paragraphs[0]->NeedsLayout());
    const ZRFieldExportDefaults defaults;
    ASSERT_TRUE(ZRFieldExportRTF(paragraphs, 0, UINT32_MAX, &defaults, rtf.Out()));
    EXPECT_FALSE(paragraphs[0]->NeedsLayout());
}

TEST(StyledTextArrayTest, ImportIsForgiving)
{
    // A run's line feed starts a paragraph with the same formatting but no list number.
    ZRAutoRef<ZRArrayRef> list = NewArray();
    Put(list.Get(), {"1", "style", "listStyle"}, ZRSTR("decimal"));
    Put(list.Get(), {"1", "style", "listIndex"}, ZRSTR("3"));
    Put(list.Get(), {"1", "runs", "1", "text"}, ZRSTR("a\nb"));
    // The font is the name before a comma; a size that is no number is ignored.
    Put(list.Get(), {"1", "runs", "1", "style", "textFont"}, ZRSTR("Courier,bold"));
    Put(list.Get(), {"1", "runs", "1", "style", "textSize"}, ZRSTR("big"));
    // Runs keyed by words drop their paragraph; a listDepth of 17 is ignored.
    Put(list.Get(), {"2", "runs", "a", "text"}, ZRSTR("dropped"));
    Put(list.Get(), {"3", "style", "listDepth"}, ZRSTR("17"));
    Put(list.Get(), {"3", "runs", "1", "text"}, ZRSTR("c"));
    ZRParagraphList out;
    ASSERT_TRUE(ZRStyledTextImport(list.Get(), nullptr, &out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(TextOf(out), u"a|b|c|");
    EXPECT_EQ(out[0]->GetListIndex(), 3);
    EXPECT_EQ(out[1]->GetListStyle(), kZRListStyleDecimal);
    EXPECT_FALSE(out[1]->HasListIndex());
    EXPECT_FALSE(out[2]->HasAttributes());
    ZRNameRef font = nullptr;
    ASSERT_TRUE(out[1]->GetBlocks()[0].GetFontName(&font));
    EXPECT_STREQ(ZRStringGetCString(ZRNameGetString(font)), "Courier");
    uint16_t size;
    EXPECT_FALSE(out[1]->GetBlocks()[0].GetTextSize(&size));

    // Keys that are not 1 to the count give nothing.
    ZRAutoRef<ZRArrayRef> gap = NewArray();
    Put(gap.Get(), {"2", "runs", "1", "text"}, ZRSTR("x"));
    ASSERT_TRUE(ZRStyledTextImport(gap.Get(), nullptr, &out));
    EXPECT_TRUE(out.empty());
}

// Export and import fail cleanly wherever memory runs out: false with out-of-memory pending, and
// nothing left behind (ASan checks the leaks).
TEST(StyledTextArrayTest, RunningOutOfMemoryFailsCleanly)
{
    ZRParagraphList source;
    source.push_back(std::make_unique<ZRParagraph>(u"one two"));
    source.push_back(std::make_unique<ZRParagraph>(u"three"));
    ASSERT_TRUE(source[0]->GetBlocks()[0].SetTextStyle(0x57));
    ASSERT_TRUE(source[0]->GetBlocks()[0].SetMetadata(ZRSTR("m")));
    const ZRTextAlign right = kZRTextAlignRight;
    ASSERT_TRUE(source[1]->SetTextAlign(&right));
    ASSERT_TRUE(source[1]->SetMetadata(ZRSTR("p")));
    ZRAutoRef<ZRArrayRef> whole;
    ASSERT_TRUE(ZRStyledTextExport(source, 0, UINT32_MAX, false, false, whole.Out()));

    for (uint64_t n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << n);
        ZRTestingFailAllocation(n);
        ZRAutoRef<ZRArrayRef> array;
        const bool ok = ZRStyledTextExport(source, 0, UINT32_MAX, false, false, array.Out());
        const bool injected = !ZRTestingAllocationFailurePending();
        ZRTestingFailAllocation(0);
        if (ok)
            break;
        ASSERT_TRUE(injected);
        EXPECT_TRUE(ZRErrorIsPending());
        ZRErrorReset();
    }
    for (uint64_t n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << n);
        ZRTestingFailAllocation(n);
        ZRParagraphList out;
        const bool ok = ZRStyledTextImport(whole.Get(), nullptr, &out);
        const bool injected = !ZRTestingAllocationFailurePending();
        ZRTestingFailAllocation(0);
        if (ok) {
            // Success means nothing was lost on the way.
            ASSERT_EQ(out.size(), 2u);
            EXPECT_EQ(TextOf(out), u"one two|three|");
            EXPECT_TRUE(out[0]->GetBlocks()[0].SameStyle(source[0]->GetBlocks()[0], true));
            EXPECT_TRUE(ZRStringIsEqualTo(out[1]->GetMetadata(), ZRSTR("p"), kZRStringOptionExact));
            EXPECT_EQ(out[1]->GetEffectiveTextAlign(), kZRTextAlignRight);
            break;
        }
        ASSERT_TRUE(injected);
        EXPECT_TRUE(ZRErrorIsPending());
        EXPECT_TRUE(out.empty());
        ZRErrorReset();
    }
}

// Colours are read through the engine's screen, which the harness brings up; every colour and tab
// list of an array survives an import that meets a failure and still succeeds.
TEST(StyledTextArrayTest, RunningOutOfMemoryKeepsColoursAndTabs)
{
    ScriptHarness harness;
    ZRParagraphList source = MakeParagraphs({{{.text = "a", .color = 0xff0000, .back = 0x0000ff}}, {{"b"}}});
    const std::vector<uint16_t> stops{10, 20};
    const std::vector<uint32_t> alignments{2, 1};
    const uint32_t green = 0x00ff00, blue = 0x0000ff;
    ASSERT_TRUE(source[1]->SetTabStops(&stops));
    ASSERT_TRUE(source[1]->SetTabAlignments(&alignments));
    ASSERT_TRUE(source[1]->SetBackgroundColor(&green));
    ASSERT_TRUE(source[1]->SetBorderColor(&blue));
    ZRAutoRef<ZRArrayRef> array;
    ASSERT_TRUE(ZRStyledTextExport(source, 0, UINT32_MAX, false, false, array.Out()));
    ExpectReadsFailCleanly([&](ZRParagraphList& out) { return ZRStyledTextImport(array.Get(), nullptr, &out); },
                           [&](ZRParagraphList& out) {
                               EXPECT_EQ(Describe(out), "a{color=ff0000 back=0000ff}\nb");
                               ASSERT_EQ(out.size(), 2u);
                               const ZRParagraphAttrs* attrs = out[1]->GetAttributes();
                               ASSERT_NE(attrs, nullptr);
                               EXPECT_EQ(attrs->tabStops, stops);
                               EXPECT_EQ(attrs->tabAlignments, alignments);
                               EXPECT_TRUE(attrs->Has(kZRParagraphAttrBackgroundColor));
                               EXPECT_EQ(attrs->backgroundColor, green);
                               EXPECT_TRUE(attrs->Has(kZRParagraphAttrBorderColor));
                               EXPECT_EQ(attrs->borderColor, blue);
                           });
}

}  // namespace
