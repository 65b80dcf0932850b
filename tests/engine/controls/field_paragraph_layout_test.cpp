// Paragraph spacing, padding, borders, indents and list labels in a field's layout and drawing:
// the room they take in the formatted height, where lines and characters land, what a point hits,
// and the pixels of borders, backgrounds, grid lines and labels drawn into a small canvas.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/field.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "exec/property_access.h"
#include "engine/objects/object_fixture.h"
#include "engine/objects/stack_file_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "library/object_resolvers.h"
#include "objects/keyed_object_target.h"
#include "objects/property_table.h"
#include "render/graphics_context.h"
#include "runtime/engine_names.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "support/pixel_canvas.h"

namespace {

constexpr ZRColor kBlack{0, 0, 0};
constexpr ZRColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr ZRColor kGreen{0, 0xFFFF, 0};

using Canvas = PixelCanvas;

class FieldParagraphLayout : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ASSERT_TRUE(ZREngineCreateNames());
        ASSERT_TRUE(ZRGInitialize());
        m_field = std::make_unique<ZRField>();
        ZRAutoRef<ZRNameRef> font;
        ASSERT_TRUE(ZRNameCreate(ZRSTR("DejaVu Sans Mono"), font.Out()));
        m_field->SetTextFont(font.Get());
        m_field->SetTextSize(12);
        m_field->SetRect(ZRRectangle{0, 0, 200, 120});
        m_field->SetColor(0, kBlack, nullptr);
        m_field->SetColor(1, kWhite, nullptr);
        m_field->SetColor(3, kGreen, nullptr);
        m_field->SetFlag(true, kZRObjectFlagOpaque);
        ASSERT_TRUE(m_field->SetText(0, Utf8("one\ntwo\nthree").Get()));
        m_field->Open();
    }
    void TearDown() override
    {
        m_field->Close();
        m_field.reset();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
        ZREngineReleaseNames();
        ObjectTest::TearDown();
    }

    ZRParagraph& Paragraph(size_t index) { return *(*m_field->GetParagraphs(0))[index]; }
    void ClearAll()
    {
        for (auto& paragraph : *m_field->GetParagraphs(0))
            paragraph->ClearAttributes();
    }
    // The card point of a character's top left, as its formatted left and top read it.
    std::pair<int32_t, int32_t> Where(uint32_t index)
    {
        ZRAutoRef<ZRStringRef> location;
        EXPECT_TRUE(m_field->CopyLocation(index, location.Out()));
        const std::string text = ToUtf8(location.Get());
        const size_t comma = text.find(',');
        return {std::stoi(text.substr(0, comma)), std::stoi(text.substr(comma + 1))};
    }
    void SetText(const std::u16string& text)
    {
        ZRAutoRef<ZRStringRef> string;
        ASSERT_TRUE(ZRStringCreateWithChars(text.data(), uint32_t(text.size()), string.Out()));
        ASSERT_TRUE(m_field->SetText(0, string.Get()));
    }
    void Find(const std::u16string& text)
    {
        ZRAutoRef<ZRStringRef> string;
        ASSERT_TRUE(ZRStringCreateWithChars(text.data(), uint32_t(text.size()), string.Out()));
        ZRExecContext context;
        ASSERT_TRUE(m_field->Find(context, 0, kZRFindModeString, string.Get(), false, true));
    }
    uint32_t Hit(int32_t x, int32_t y)
    {
        uint32_t index = UINT32_MAX;
        EXPECT_TRUE(m_field->IndexAtPoint(x, y, &index));
        return index;
    }

    std::unique_ptr<ZRField> m_field;
};

TEST_F(FieldParagraphLayout, SpacingPaddingAndBordersAddToTheFormattedHeight)
{
    const int32_t plain = m_field->GetFormattedHeight();
    const auto [x2, y2] = Where(4);
    const auto [x3, y3] = Where(8);
    struct Case {
        int16_t above, below;
        uint8_t padding, border;
        int32_t extra;  // over the plain height
        int32_t down;   // how far the text of the second line moves
    };
    static constexpr Case kCases[] = {
        {6, 0, 0, 0, 6, 6}, {0, 5, 0, 0, 5, 0}, {0, 0, 3, 0, 6, 3}, {0, 0, 0, 2, 4, 2}, {6, 5, 3, 2, 21, 11},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.above << " " << c.below << " " << int(c.padding) << " " << int(c.border));
        ClearAll();
        ZRParagraph& second = Paragraph(1);
        if (c.above != 0) {
            ASSERT_TRUE(second.SetSpaceAbove(&c.above));
        }
        if (c.below != 0) {
            ASSERT_TRUE(second.SetSpaceBelow(&c.below));
        }
        if (c.padding != 0) {
            ASSERT_TRUE(second.SetPadding(&c.padding));
        }
        if (c.border != 0) {
            ASSERT_TRUE(second.SetBorderWidth(&c.border));
        }
        EXPECT_EQ(m_field->GetFormattedHeight(), plain + c.extra);
        // The line moves down by the room above it and right by the padding and border; the line
        // after it by all the room the paragraph gained.
        const auto [x, y] = Where(4);
        EXPECT_EQ(y, y2 + c.down);
        EXPECT_EQ(x, x2 + c.padding + c.border);
        EXPECT_EQ(Where(8).second, y3 + c.extra);
        // A point on the character hits it; one in the room above the text hits its first character.
        EXPECT_EQ(Hit(x + 1, y + 2), 4u);
        if (c.down > 1) {
            EXPECT_EQ(Hit(Where(6).first + 1, y - 1), 6u);
        }
    }
}

TEST_F(FieldParagraphLayout, CollectingFontsForASaveKeepsTheLayout)
{
    // Saving reads every run's font; the lines laid out before stay laid out.
    m_field->GetFormattedHeight();
    ASSERT_FALSE(Paragraph(0).NeedsLayout());
    m_field->AddFontsToTable();
    EXPECT_FALSE(Paragraph(0).NeedsLayout());
}

TEST_F(FieldParagraphLayout, ReadingCharacterPropertiesKeepsTheLayout)
{
    // Asking a range's text style or flagged ranges only reads its runs.
    m_field->GetFormattedHeight();
    ASSERT_FALSE(Paragraph(0).NeedsLayout());
    ZRTextRangeTarget range(m_field.get(), 0, nullptr);
    range.start = 0;
    range.finish = 7;
    for (const ZRPropertyCode code : {kZRPropertyTextStyle, kZRPropertyFlaggedRanges}) {
        SCOPED_TRACE(int(code));
        const ZRPropertyInfo* row =
            ZRPropertyTableLookup(m_field->GetPropertyTable(), code, false, false, kZRPropertyChunkScopeText);
        ASSERT_NE(row, nullptr);
        ZRExecContext context;
        ZRExecValue value;
        ASSERT_TRUE(ZRExecFetchProperty(context, *row, range, value));
        ZRExecValueRelease(value);
        EXPECT_FALSE(Paragraph(0).NeedsLayout());
        EXPECT_FALSE(Paragraph(1).NeedsLayout());
    }
}

TEST_F(FieldParagraphLayout, GridLinesTakeOnePixelAndNeighboursShareTheirLine)
{
    // A new field has a fixed line height, under which grid lines are thin: they take no room.
    ASSERT_TRUE(m_field->GetFlag(kZRFieldFlagFixedLineHeight));
    const int32_t fixed = m_field->GetFormattedHeight();
    m_field->SetFlag(true, kZRFieldFlagHGrid);
    EXPECT_EQ(m_field->GetFormattedHeight(), fixed);
    m_field->SetFlag(false, kZRFieldFlagHGrid);
    m_field->SetFlag(false, kZRFieldFlagFixedLineHeight);
    const int32_t plain = m_field->GetFormattedHeight();
    // The field's grid: a pixel above and a line below every paragraph.
    m_field->SetFlag(true, kZRFieldFlagHGrid);
    EXPECT_EQ(m_field->GetFormattedHeight(), plain + 6);
    m_field->SetFlag(false, kZRFieldFlagHGrid);
    // Two neighbouring paragraphs with grids of their own draw the line between them once.
    const bool on = true;
    ASSERT_TRUE(Paragraph(0).SetHGrid(&on));
    ASSERT_TRUE(Paragraph(1).SetHGrid(&on));
    EXPECT_EQ(m_field->GetFormattedHeight(), plain + 3);
}

TEST_F(FieldParagraphLayout, IndentsAndListsMoveTheLineStarts)
{
    const int32_t space = Where(1).first - Where(0).first;
    const auto [x0, y0] = Where(4);
    struct Case {
        const char* name;
        int16_t left, first;
        ZRListStyle style;
        uint32_t depth;
        int16_t listIndent;
        int32_t shift;
    };
    const Case cases[] = {
        {"left indent", 20, 0, kZRListStyleNone, 0, 0, 20},
        {"first indent", 0, 12, kZRListStyleNone, 0, 0, 12},
        {"hanging first line", 20, -12, kZRListStyleNone, 0, 0, 8},
        {"list at depth 1", 0, 0, kZRListStyleDecimal, 1, 16, 16},
        {"list at depth 3", 0, 0, kZRListStyleDecimal, 3, 16, 48},
        {"list with the default indent", 0, 0, kZRListStyleDisc, 2, 0, 16 * space},
        {"list and left indent", 10, 0, kZRListStyleDisc, 1, 16, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearAll();
        ZRParagraph& second = Paragraph(1);
        if (c.left != 0) {
            ASSERT_TRUE(second.SetLeftIndent(&c.left));
        }
        if (c.first != 0) {
            ASSERT_TRUE(second.SetFirstIndent(&c.first));
        }
        if (c.style != kZRListStyleNone) {
            ASSERT_TRUE(second.SetListStyle(c.style));
            ASSERT_TRUE(second.SetListDepth(c.depth));
        }
        if (c.listIndent != 0) {
            ASSERT_TRUE(second.SetListIndent(&c.listIndent));
        }
        const auto [x, y] = Where(4);
        EXPECT_EQ(x, x0 + c.shift);
        EXPECT_EQ(y, y0);
        // The characters are hit where they are drawn; a point left of the text hits its start.
        EXPECT_EQ(Hit(x + 1, y + 2), 4u);
        EXPECT_EQ(Hit(x + space + 1, y + 2), 5u);
        EXPECT_EQ(Hit(x - 4, y + 2), 4u);
    }
}

TEST_F(FieldParagraphLayout, BordersBackgroundsAndLabelsAreDrawn)
{
    const uint8_t border = 3, padding = 2;
    const uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
    ZRParagraph& first = Paragraph(0);
    ASSERT_TRUE(first.SetBorderWidth(&border));
    ASSERT_TRUE(first.SetPadding(&padding));
    ASSERT_TRUE(first.SetBorderColor(&red));
    ASSERT_TRUE(first.SetBackgroundColor(&blue));
    const int16_t indent = 30;
    ASSERT_TRUE(Paragraph(2).SetListStyle(kZRListStyleUpperRoman));
    ASSERT_TRUE(Paragraph(2).SetListIndent(&indent));
    const auto [x, y] = Where(0);
    const auto [listX, listY] = Where(8);
    Canvas canvas(200, 120);
    m_field->Draw(*canvas, ZRRectangle{0, 0, 200, 120}, true, false);
    // The border strips lie outside the padding, the background inside them.
    EXPECT_EQ(canvas.At(x - padding - 2, y + 4), 0xFF0000u);
    EXPECT_EQ(canvas.At(x + 40, y - padding - 2), 0xFF0000u);
    EXPECT_EQ(canvas.At(x - 1, y + 4), 0x0000FFu);
    EXPECT_EQ(canvas.At(x + 40, y - 1), 0x0000FFu);
    EXPECT_EQ(canvas.At(x - padding - border - 1, y + 4), 0xFFFFFFu);
    // The label "I." stands in the list indent before the text, and nothing is drawn there on a
    // line that is no list.
    auto inked = [&](int32_t left, int32_t right, int32_t top) {
        int count = 0;
        for (int32_t px = left; px < right; ++px)
            for (int32_t py = top; py < top + 12; ++py)
                count += canvas.At(px, py) != 0xFFFFFFu;
        return count;
    };
    EXPECT_GT(inked(listX - indent, listX - indent + 12, listY), 0);
    // "skip" keeps the indent but shows no label.
    ASSERT_TRUE(Paragraph(2).SetListStyle(kZRListStyleSkip));
    Canvas skipped(200, 120);
    m_field->Draw(*skipped, ZRRectangle{0, 0, 200, 120}, true, false);
    EXPECT_EQ(Where(8).first, listX);
    int count = 0;
    for (int32_t px = listX - indent; px < listX - 1; ++px)
        for (int32_t py = listY; py < listY + 12; ++py)
            count += skipped.At(px, py) != 0xFFFFFFu;
    EXPECT_EQ(count, 0);
}

TEST_F(FieldParagraphLayout, ASelectionRunningThroughAParagraphFillsItsRoomAboveAndBelow)
{
    const int16_t above = 6, below = 4;
    ASSERT_TRUE(Paragraph(1).SetSpaceAbove(&above));
    ASSERT_TRUE(Paragraph(1).SetSpaceBelow(&below));
    m_field->SetColor(2, kGreen, nullptr);
    ZRactivefield = ZRObjectHandle(m_field.get());
    m_field->SelectRange(1, 10);
    const auto [x, y] = Where(4);
    const int32_t next = Where(8).second;
    Canvas canvas(200, 120);
    m_field->Draw(*canvas, ZRRectangle{0, 0, 200, 120}, true, false);
    ZRactivefield.Clear();
    // Past the text's end, in the room above, between the lines and in the room below.
    for (int32_t row : {y - above, y - 1, y + 4, next - below, next - 1})
        EXPECT_EQ(canvas.At(x + 100, row), 0x00FF00u) << row;
}

TEST_F(FieldParagraphLayout, GridLinesAreDrawnInTheBorderColour)
{
    // Under a fixed line height a paragraph's grid lines take no room: they lie on its first and
    // last rows.
    const bool grid = true;
    ASSERT_TRUE(Paragraph(1).SetHGrid(&grid));
    const int32_t top = Where(4).second, next = Where(8).second;
    Canvas thin(200, 120);
    m_field->Draw(*thin, ZRRectangle{0, 0, 200, 120}, true, false);
    EXPECT_EQ(thin.At(Where(4).first + 60, top), 0x00FF00u);
    EXPECT_EQ(thin.At(Where(4).first + 60, next - 1), 0x00FF00u);
    EXPECT_EQ(thin.At(Where(4).first + 60, next), 0xFFFFFFu);
    EXPECT_EQ(thin.At(Where(4).first + 60, top - 1), 0xFFFFFFu);
    Paragraph(1).ClearAttributes();

    m_field->SetFlag(false, kZRFieldFlagFixedLineHeight);
    m_field->SetFlag(true, kZRFieldFlagHGrid);
    const auto [x, y] = Where(0);
    const int32_t y2 = Where(4).second;
    Canvas across(200, 120);
    m_field->Draw(*across, ZRRectangle{0, 0, 200, 120}, true, false);
    // A line under each paragraph across the field, one pixel above the next paragraph's room.
    EXPECT_EQ(across.At(x + 100, y2 - 2), 0x00FF00u);
    EXPECT_EQ(across.At(x + 100, y2 - 1), 0xFFFFFFu);
    EXPECT_EQ(across.At(x + 100, y + 4), 0xFFFFFFu);

    // A paragraph's own column grid: a line left of each column, the last interval repeating.
    m_field->SetFlag(false, kZRFieldFlagHGrid);
    const bool on = true;
    const std::vector<uint16_t> stops{40};
    ASSERT_TRUE(Paragraph(1).SetVGrid(&on));
    ASSERT_TRUE(Paragraph(1).SetTabStops(&stops));
    const int32_t origin = m_field->GetTextOriginX();
    const int32_t row = Where(4).second + 3;
    Canvas columns(200, 120);
    m_field->Draw(*columns, ZRRectangle{0, 0, 200, 120}, true, false);
    EXPECT_EQ(columns.At(origin + 39, row), 0x00FF00u);
    EXPECT_EQ(columns.At(origin + 79, row), 0x00FF00u);
    EXPECT_EQ(columns.At(origin + 119, row), 0x00FF00u);
    EXPECT_EQ(columns.At(origin + 60, row), 0xFFFFFFu);
    EXPECT_EQ(columns.At(origin + 39, Where(0).second + 3), 0xFFFFFFu);
}

TEST_F(FieldParagraphLayout, UncommittedTextIsUnderlinedAndItsClauseMarked)
{
    ZRallowinlineinput = true;
    ZRactivefield = ZRObjectHandle(m_field.get());
    m_field->SetSelectedRange(3, 3);
    ZRFieldComposeText(true, 2, u"xy", 2);
    m_field->SetCompositionClause(1, 2);
    const auto [x3, y] = Where(3);
    const int32_t x4 = Where(4).first, x5 = Where(5).first;
    const int32_t bottom = Where(6).second - 1;
    Canvas canvas(200, 120);
    m_field->Draw(*canvas, ZRRectangle{0, 0, 200, 120}, true, false);
    // Grey under the composed text, black and two rows high under the clause, nothing before it.
    EXPECT_EQ(canvas.At(x3 + 1, bottom), 0x808080u);
    EXPECT_EQ(canvas.At(x3 + 1, bottom - 1), 0xFFFFFFu);
    EXPECT_EQ(canvas.At(x4 + 1, bottom), 0x000000u);
    EXPECT_EQ(canvas.At(x5 - 1, bottom - 1), 0x000000u);
    EXPECT_EQ(canvas.At(x3 - 2, bottom), 0xFFFFFFu);
    EXPECT_EQ(canvas.At(x5 + 2, bottom), 0xFFFFFFu);
    // Committed, the text shows plain.
    ZRFieldComposeText(false, 0, u"xy", 2);
    Canvas plain(200, 120);
    m_field->Draw(*plain, ZRRectangle{0, 0, 200, 120}, true, false);
    EXPECT_EQ(plain.At(x3 + 1, bottom), 0xFFFFFFu);
    EXPECT_EQ(y, Where(3).second);
    ZRactivefield.Clear();
}

// Found text and uncommitted text in right-to-left runs show where those runs put them: the box
// and the underline cover the characters themselves, in pieces when runs of two directions part
// the range, and a box over a wrap stays open on the side where the text goes on.
TEST_F(FieldParagraphLayout, FoundAndUncommittedTextShowWhereRightToLeftRunsPutThem)
{
    // "abc " then four Hebrew letters, which show right to left: found "c", the space and the first
    // two letters, which stand at the right end; the last two letters stand between, outside it.
    SetText(u"abc \u05D0\u05D1\u05D2\u05D3");
    Find(u"c \u05D0\u05D1");
    const int32_t top = Where(0).second;
    Canvas mixed(200, 120);
    m_field->Draw(*mixed, ZRRectangle{0, 0, 200, 120}, true, false);
    // A right-to-left letter stands left of its own insertion point, at the next one's.
    EXPECT_EQ(mixed.At(Where(2).first + 2, top), 0x000000u);
    for (uint32_t index : {4u, 5u})
        EXPECT_EQ(mixed.At(Where(index + 1).first + 2, top), 0x000000u) << index;
    for (uint32_t index : {6u, 7u})
        EXPECT_EQ(mixed.At(Where(index + 1).first + 2, top), 0xFFFFFFu) << index;
    m_field->ClearFound();

    // Ten Hebrew words wrap after the sixth; the found text runs from the sixth word's last letters
    // over the wrap. On the first line its start stands on the right and the box is open on the
    // left; on the second line it is open on the right.
    std::u16string words;
    for (char16_t k = 0; k < 10; ++k)
        words += std::u16string{char16_t(0x05D0 + k), char16_t(0x05D1 + k), char16_t(0x05D2 + k), char16_t(0x05D3 + k),
                                u' '};
    SetText(words);
    ASSERT_NE(Where(27).second, Where(32).second);
    Find(words.substr(27, 6));
    Canvas wrapped(200, 120);
    m_field->Draw(*wrapped, ZRRectangle{0, 0, 200, 120}, true, false);
    for (int32_t y : {Where(27).second, Where(32).second}) {
        SCOPED_TRACE(y);
        int32_t left = -1, right = -1;
        for (int32_t x = 4; x < 196; ++x)
            if (wrapped.At(x, y) == 0x000000u) {
                left = left < 0 ? x : left;
                right = x;
            }
        ASSERT_LT(left, right);
        const bool firstLine = y == Where(27).second;
        EXPECT_EQ(wrapped.At(left, y + 2), firstLine ? 0xFFFFFFu : 0x000000u);
        EXPECT_EQ(wrapped.At(right, y + 2), firstLine ? 0x000000u : 0xFFFFFFu);
    }
    m_field->ClearFound();

    // Two letters composed after Hebrew text are underlined across their width.
    SetText(u"\u05D0\u05D1\u05D2\nx");
    ZRallowinlineinput = true;
    ZRactivefield = ZRObjectHandle(m_field.get());
    m_field->SetSelectedRange(3, 3);
    ZRFieldComposeText(true, 2, u"\u05D3\u05D4", 2);
    const int32_t bottom = Where(6).second - 1;
    Canvas composed(200, 120);
    m_field->Draw(*composed, ZRRectangle{0, 0, 200, 120}, true, false);
    int32_t grey = 0;
    for (int32_t x = 0; x < 200; ++x)
        grey += composed.At(x, bottom) == 0x808080u;
    EXPECT_GE(grey, std::abs(Where(3).first - Where(4).first));
    EXPECT_GT(grey, 3);
    ZRFieldComposeText(false, 0, u"\u05D3\u05D4", 2);
    ZRactivefield.Clear();
}

TEST_F(FieldParagraphLayout, AHiddenParagraphTakesNoRoomShowsNothingAndIsNeverHit)
{
    const auto [x, y0] = Where(0);
    const int32_t y1 = Where(4).second, y2 = Where(8).second;
    const int32_t height = m_field->GetFormattedHeight();
    const uint32_t blue = 0xFF0000FF;
    ASSERT_TRUE(Paragraph(1).SetBackgroundColor(&blue));
    ASSERT_TRUE(Paragraph(1).SetHidden(true));
    // The paragraph after it moves up into its place.
    EXPECT_EQ(Where(8).second, y1);
    EXPECT_EQ(m_field->GetFormattedHeight(), height - (y2 - y1));
    Canvas canvas(200, 120);
    m_field->Draw(*canvas, ZRRectangle{0, 0, 200, 120}, true, false);
    int blueCount = 0;
    for (int32_t px = 0; px < 200; ++px)
        for (int32_t py = 0; py < 120; ++py)
            blueCount += canvas.At(px, py) == 0x0000FFu;
    EXPECT_EQ(blueCount, 0);
    // A point on its old line hits the paragraph after it; below the text, the end of the last
    // paragraph that shows.
    EXPECT_EQ(Hit(x + 1, y1 + 3), 8u);
    EXPECT_EQ(Hit(x + 1, y0 + 3), 0u);
    ASSERT_TRUE(Paragraph(1).SetHidden(false));
    ASSERT_TRUE(Paragraph(2).SetHidden(true));
    EXPECT_EQ(Hit(x + 1, 110), 7u);
}

// The finer edges of the selection's band: the padding of the first and last lines, the row of a
// grid line above the paragraph, and a list field's band across its margins.
TEST_F(FieldParagraphLayout, TheSelectionBandTakesInPaddingAndStopsAtGridLines)
{
    constexpr ZRColor kRed{0xFFFF, 0, 0};
    m_field->SetColor(2, kRed, nullptr);
    ZRactivefield = ZRObjectHandle(m_field.get());
    const uint8_t padding = 3;
    ASSERT_TRUE(Paragraph(1).SetPadding(&padding));
    m_field->SelectRange(5, 6);
    const auto [x, y] = Where(5);
    const int32_t next = Where(8).second;
    Canvas padded(200, 120);
    m_field->Draw(*padded, ZRRectangle{0, 0, 200, 120}, true, false);
    // Above and below the line inside the padding, not past it.
    EXPECT_EQ(padded.At(x + 2, y - 1), 0xFF0000u);
    EXPECT_EQ(padded.At(x + 2, y - padding), 0xFF0000u);
    EXPECT_EQ(padded.At(x + 2, y - padding - 1), 0xFFFFFFu);
    EXPECT_EQ(padded.At(x + 2, next - 1), 0xFF0000u);
    EXPECT_EQ(padded.At(x + 2, next), 0xFFFFFFu);
    Paragraph(1).ClearAttributes();

    // Under the field's grid the band of a selection coming from above starts a row lower.
    m_field->SetFlag(true, kZRFieldFlagHGrid);
    m_field->SelectRange(1, 10);
    const int32_t top = Where(4).second;
    Canvas grid(200, 120);
    m_field->Draw(*grid, ZRRectangle{0, 0, 200, 120}, true, false);
    EXPECT_NE(grid.At(Where(4).first + 100, top - 0), 0xFF0000u);
    EXPECT_EQ(grid.At(Where(4).first + 100, top + 1), 0xFF0000u);
    m_field->SetFlag(false, kZRFieldFlagHGrid);

    // A list field's band runs over the margins to the border; a plain one's stops at the text.
    const ZRRectangle inner = m_field->GetInnerRect();
    const int32_t row = Where(4).second + 3;
    Canvas plain(200, 120);
    m_field->Draw(*plain, ZRRectangle{0, 0, 200, 120}, true, false);
    EXPECT_NE(plain.At(inner.x + 1, row), 0xFF0000u);
    m_field->SetFlag(true, kZRFieldFlagListBehavior);
    Canvas list(200, 120);
    m_field->Draw(*list, ZRRectangle{0, 0, 200, 120}, true, false);
    EXPECT_EQ(list.At(inner.x + 1, row), 0xFF0000u);
    EXPECT_EQ(list.At(inner.x + inner.width - 2, row), 0xFF0000u);
    m_field->SetFlag(false, kZRFieldFlagListBehavior);
    ZRactivefield.Clear();
}

}  // namespace
