// Effective paragraph attributes and geometry: what a paragraph inherits from its field, how list
// paragraphs escape the grid, how neighbouring grid paragraphs share a border line, and the
// margins, widths and rectangles that follow.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/field.h"
#include "engine/objects/object_fixture.h"
#include "fields/paragraph.h"

namespace {

class ParagraphMetricsTest : public ObjectTest {
protected:
    // A field 200 wide with margins of 8: a text area 184 wide.
    void SetUp() override
    {
        ObjectTest::SetUp();
        m_field = std::make_unique<ZRField>();
        m_field->SetRect(ZRRectangle{0, 0, 200, 100});
    }
    void TearDown() override
    {
        m_field.reset();
        ObjectTest::TearDown();
    }
    ZRParagraph Owned()
    {
        ZRParagraph paragraph(u"text");
        paragraph.SetOwner(m_field.get());
        return paragraph;
    }
    std::unique_ptr<ZRField> m_field;
};

TEST_F(ParagraphMetricsTest, ListsEscapeTheGridAndGridsForceTheirRules)
{
    m_field->SetFlag(true, kZRFieldFlagVGrid);
    m_field->SetMargins(ZRControlMargins{10, 8, 8, 8});
    ZRParagraph plain = Owned();
    EXPECT_TRUE(plain.GetEffectiveVGrid());
    EXPECT_TRUE(plain.GetEffectiveDontWrap());
    EXPECT_EQ(plain.GetEffectiveFirstIndent(), 0);
    EXPECT_EQ(plain.GetEffectivePadding(), 7);  // the field's left margin less 3

    // A list paragraph never lays out a grid, so its first indent counts.
    ZRParagraph list = Owned();
    const int16_t first = 12;
    ASSERT_TRUE(list.SetListStyle(kZRListStyleDecimal));
    ASSERT_TRUE(list.SetFirstIndent(&first));
    EXPECT_FALSE(list.GetEffectiveVGrid());
    EXPECT_EQ(list.GetEffectiveFirstIndent(), 12);
    bool grid = true;
    list.GetTabStops(&grid);
    EXPECT_FALSE(grid);

    // Its own vGrid off wins over the field's, and then padding is its own (none: 0).
    ZRParagraph own = Owned();
    const bool off = false;
    ASSERT_TRUE(own.SetVGrid(&off));
    EXPECT_FALSE(own.GetEffectiveVGrid());
    EXPECT_EQ(own.GetEffectivePadding(), 0);
}

TEST_F(ParagraphMetricsTest, NeighbouringGridParagraphsDrawTheirCommonLineOnce)
{
    const bool on = true;
    // New fields keep a fixed line height; grid lines are thinned only under it.
    m_field->SetFlag(false, kZRFieldFlagFixedLineHeight);
    ZRParagraph upper = Owned(), lower = Owned();
    ASSERT_TRUE(upper.SetHGrid(&on));
    ASSERT_TRUE(lower.SetHGrid(&on));
    EXPECT_EQ(upper.GetTopBorderWidth(nullptr), 1);
    EXPECT_EQ(upper.GetBottomBorderWidth(&lower), 0);
    EXPECT_EQ(lower.GetTopBorderWidth(&upper), 1);
    EXPECT_EQ(lower.GetBottomBorderWidth(nullptr), 1);
    // The field flag that thins grid lines leaves the shared line to the field.
    m_field->SetFlag(true, kZRFieldFlagFixedLineHeight);
    EXPECT_EQ(lower.GetTopBorderWidth(&upper), 0);
    EXPECT_EQ(upper.GetTopBorderWidth(nullptr), 0);
    m_field->SetFlag(false, kZRFieldFlagFixedLineHeight);

    // Spacing between them, or different border widths, keeps two lines.
    const int16_t space = 4;
    ASSERT_TRUE(lower.SetSpaceAbove(&space));
    EXPECT_FALSE(upper.SharesBottomBorder(&lower));
    EXPECT_FALSE(lower.SharesTopBorder(&upper));
    EXPECT_EQ(upper.GetBottomBorderWidth(&lower), 1);
    ASSERT_TRUE(lower.SetSpaceAbove(nullptr));
    const uint8_t thick = 3;
    ASSERT_TRUE(lower.SetBorderWidth(&thick));
    EXPECT_FALSE(lower.SharesTopBorder(&upper));
    EXPECT_EQ(lower.GetTopBorderWidth(&upper), 3);
    // With the field's own hGrid the lower paragraph does not share its bottom line.
    ASSERT_TRUE(lower.SetBorderWidth(nullptr));
    m_field->SetFlag(true, kZRFieldFlagHGrid);
    EXPECT_FALSE(upper.SharesBottomBorder(&lower));
    EXPECT_TRUE(lower.SharesTopBorder(&upper));
}

TEST_F(ParagraphMetricsTest, MarginsAndLineWidthsFollowTheIndents)
{
    struct Case {
        const char* name;
        int16_t firstIndent;  // 0: not set
        int16_t leftIndent;
        uint32_t listDepth;  // 0: no list
        int32_t left, first, other;
    };
    const Case cases[] = {
        {"plain", 0, 0, 0, 0, 184, 184},
        {"first indent in", 20, 5, 0, 5, 159, 179},
        // A hanging first line moves the margin out and widens the first line back.
        {"hanging", -20, 30, 0, 10, 174, 154},
        // A list indents by 64 (eight spaces of 8) per level below the first.
        {"list depth 1", 0, 0, 1, 0, 120, 120},
        {"list depth 3", 0, 4, 3, 132, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRParagraph paragraph = Owned();
        if (c.firstIndent != 0) {
            ASSERT_TRUE(paragraph.SetFirstIndent(&c.firstIndent));
        }
        if (c.leftIndent != 0) {
            ASSERT_TRUE(paragraph.SetLeftIndent(&c.leftIndent));
        }
        if (c.listDepth != 0) {
            ASSERT_TRUE(paragraph.SetListDepth(c.listDepth));
        }
        EXPECT_EQ(paragraph.GetLeftMargin(), c.left);
        if (c.first < 0)
            continue;
        int32_t first = 0, other = 0;
        paragraph.GetLayoutWidths(&first, &other);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(other, c.other);
    }
}

TEST_F(ParagraphMetricsTest, LineOffsetsAndAlignment)
{
    const int16_t hanging = -20;
    ZRParagraph paragraph = Owned();
    ASSERT_TRUE(paragraph.SetFirstIndent(&hanging));
    int32_t available = 100;
    EXPECT_EQ(paragraph.GetLineOffset(&available, true, 50, 3), 3);
    EXPECT_EQ(available, 100);
    EXPECT_EQ(paragraph.GetLineOffset(&available, false, 50, 3), 23);
    EXPECT_EQ(available, 80);

    // Without wrapping the alignment places the line in what is left.
    const ZRTextAlign right = kZRTextAlignRight;
    const bool on = true;
    ZRParagraph fixed = Owned();
    ASSERT_TRUE(fixed.SetDontWrap(&on));
    ASSERT_TRUE(fixed.SetTextAlign(&right));
    available = 100;
    EXPECT_EQ(fixed.GetLineOffset(&available, true, 40, 3), 60);
    EXPECT_EQ(fixed.GetAlignmentOffset(184, 100), 84);
    m_field->SetFlag(true, 0x200);  // the field centres; the paragraph's own alignment wins
    EXPECT_EQ(fixed.GetAlignmentOffset(184, 100), 84);
}

TEST_F(ParagraphMetricsTest, BoxesGrowByBordersAndShiftWhenTooWide)
{
    const int16_t above = 2, below = 3;
    const uint8_t padding = 4, border = 1;
    const ZRTextAlign right = kZRTextAlignRight;
    ZRParagraph paragraph = Owned();
    ASSERT_TRUE(paragraph.SetSpaceAbove(&above));
    ASSERT_TRUE(paragraph.SetSpaceBelow(&below));
    ASSERT_TRUE(paragraph.SetPadding(&padding));
    ASSERT_TRUE(paragraph.SetBorderWidth(&border));
    ZRParagraphBox content, frame;
    paragraph.GetBoxRects(10, 20, 184, 100, 40, nullptr, nullptr, &content, &frame);
    EXPECT_EQ(content, (ZRParagraphBox{15, 27, 174, 25}));
    EXPECT_EQ(frame, (ZRParagraphBox{10, 22, 184, 35}));

    // Content 50 wider than the field, right-aligned: both move left by 50.
    ASSERT_TRUE(paragraph.SetTextAlign(&right));
    paragraph.GetBoxRects(10, 20, 184, 234, 40, nullptr, nullptr, &content, &frame);
    EXPECT_EQ(content.x, 15 - 50);
    EXPECT_EQ(frame.x, 10 - 50);
    EXPECT_EQ(content.width, 224);
}

TEST_F(ParagraphMetricsTest, TabStopsAndGridTables)
{
    ZRParagraph paragraph = Owned();
    EXPECT_EQ(paragraph.GetTabStops(nullptr), (std::vector<uint16_t>{64}));
    const std::vector<uint16_t> table{40, 90, 90};
    ASSERT_TRUE(paragraph.SetTabStops(&table));
    EXPECT_EQ(paragraph.GetGridTableWidth(), 0);  // no grid
    const bool on = true;
    ASSERT_TRUE(paragraph.SetVGrid(&on));
    EXPECT_EQ(paragraph.GetGridTableWidth(), 89);
    ZRParagraphBox content{8, 0, 50, 10}, frame{6, 0, 54, 10};
    paragraph.AdjustGridTableRects(&content, &frame);
    EXPECT_EQ(content.width, 89);
    EXPECT_EQ(frame.width, 93);
}

}  // namespace
