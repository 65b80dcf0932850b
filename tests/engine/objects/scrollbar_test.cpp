// Scrollbars: where the thumb lies for a value in each style, how SetValue keeps values inside
// ascending and descending ranges, the keys that move the thumb, and the record: values as 16-bit
// fractions of a custom range, read back within one step and written again to the same bytes,
// with ranges customised at one end or running downward kept.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/scrollbar.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "stack_file_fixture.h"
#include "storage/io_handle.h"
#include "storage/stack_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Adds no members of its own. The record tests work through SavedRecord and LoadedRecord, and
// ScrollbarMouseTest builds on this fixture to add a pressed button and a ready-made bar.
class ScrollbarTest : public StackFileTest {};

}  // namespace

// The page increment equals the thumb size (8192) and the line increment is a sixteenth of it
// (512). Tests further down that set just the end of the range count on the start being 0.
TEST_F(ScrollbarTest, ANewScrollbarHasTheDefaults)
{
    ZRScrollbar bar;
    EXPECT_EQ(bar.GetRect(), (ZRRectangle{-1, -1, 20, 20}));
    EXPECT_TRUE(bar.GetFlag(kZRObjectFlagTraversalOn));
    EXPECT_EQ(bar.GetFlags() & kZRScrollbarFlagOrientation, 1u);
    EXPECT_EQ(bar.GetStyle(), kZRScrollbarStyleBar);
    EXPECT_EQ(bar.GetStartValue(), 0);
    EXPECT_EQ(bar.GetEndValue(), 65535);
    EXPECT_EQ(bar.GetThumbSize(), 8192);
    EXPECT_EQ(bar.GetLineIncrement(), 512);
    EXPECT_EQ(bar.GetPageIncrement(), 8192);
    EXPECT_EQ(bar.GetThumbPosition(), 0);
}

// The value stays between the start and the end less the thumb size: with 0 to 100 and a thumb of
// 10, 95 becomes 90. A descending range mirrors this, so 100 to 0 holds values from 100 down to
// 10, and 5 becomes 10. A scale reaches the full 100. A thumb of 500 leaves no room to move, so
// the value falls back to the start.
TEST_F(ScrollbarTest, SetValueKeepsTheThumbInsideTheRange)
{
    struct Case {
        const char* what;
        const char* start;
        const char* end;
        double thumb;
        bool scale;
        double value;
        double kept;
    };
    const Case cases[] = {
        {"past the end", "0", "100", 10, false, 95, 90},
        {"before the start", "0", "100", 10, false, -5, 0},
        {"inside", "0", "100", 10, false, 42.5, 42.5},
        {"descending, past the end", "100", "0", 10, false, 5, 10},
        {"descending, before the start", "100", "0", 10, false, 150, 100},
        {"a scale ignores the thumb", "0", "100", 10, true, 100, 100},
        {"a thumb larger than the range", "0", "100", 500, false, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRScrollbar bar;
        ASSERT_TRUE(bar.SetRangeEndProperty(false, Utf8(c.start).Get()));
        ASSERT_TRUE(bar.SetRangeEndProperty(true, Utf8(c.end).Get()));
        if (c.scale)
            bar.SetStyleProperty(kZRScrollbarStyleScale);
        bar.SetThumbSizeProperty(c.thumb);
        // The value goes in last, because SetValue clamps against the range, style and thumb size
        // the bar has at that moment.
        bar.SetValue(c.value, nullptr);
        EXPECT_DOUBLE_EQ(bar.GetThumbPosition(), c.kept);
    }
}

// One bar runs through all the steps, so each block starts from what the block before it left, and
// their order matters.
TEST_F(ScrollbarTest, PropertiesFollowTheirRules)
{
    ZRScrollbar bar;
    bar.SetThumbSizeProperty(1000);
    EXPECT_EQ(bar.GetPageIncrement(), 1000);
    // The line increment follows the thumb size: 1000 / 16 = 62.5.
    EXPECT_EQ(bar.GetLineIncrement(), 62.5);

    // The default range again leaves nothing custom to keep.
    ASSERT_TRUE(bar.SetRangeEndProperty(false, Utf8("0").Get()));
    EXPECT_FALSE(bar.GetFlag(kZRScrollbarFlagCustomRange));
    // Text that is no number is refused, and the old end stays in force.
    EXPECT_FALSE(bar.SetRangeEndProperty(true, Utf8("ten").Get()));
    EXPECT_EQ(bar.GetEndValue(), 65535);

    ASSERT_TRUE(bar.SetRangeEndProperty(false, Utf8("100").Get()));
    ASSERT_TRUE(bar.SetRangeEndProperty(true, Utf8("0").Get()));
    bar.SetIncrementProperty(false, 10);
    // The range now runs from 100 down to 0, so increments take its sign: 10 is kept as -10, while
    // -20 already points the right way.
    EXPECT_EQ(bar.GetLineIncrement(), -10);
    bar.SetIncrementProperty(true, -20);
    EXPECT_EQ(bar.GetPageIncrement(), -20);

    bar.SetThumbSizeProperty(10);
    bar.SetNumberFormatProperty(Utf8("0.0").Get());
    bar.SetValue(33.333, nullptr);
    double shown = 0;
    // The property answers through the number format, so 33.333 under "0.0" comes back as 33.3.
    ASSERT_TRUE(bar.GetThumbPositionProperty(&shown));
    EXPECT_DOUBLE_EQ(shown, 33.3);

    // A plain bar ignores the request to show its value, a scale accepts it, and turning the scale
    // into a progress bar drops the flag again.
    bar.SetShowValueProperty(true);
    EXPECT_FALSE(bar.GetFlag(kZRScrollbarFlagShowValue));
    bar.SetStyleProperty(kZRScrollbarStyleScale);
    bar.SetShowValueProperty(true);
    EXPECT_TRUE(bar.GetFlag(kZRScrollbarFlagShowValue));
    bar.SetStyleProperty(kZRScrollbarStyleProgress);
    EXPECT_FALSE(bar.GetFlag(kZRScrollbarFlagShowValue));
}

// The expected numbers leave 12 at each end for the arrows, so the thumb runs between 14 and 186,
// a length of 172. A thumb of 10 in a range of 100 takes a tenth, about 17, which leaves about 155
// to travel while the value goes from 0 to 90. Value 45 is halfway, near 14 + 77 = 91, and 90
// gives 14 + 155 = 169. At a height of 40 just 12 is left between the arrows, and the thumb gets
// no height. The scale centres its thumb of 30 on the middle: 85 + 15 = 100.
TEST_F(ScrollbarTest, TheThumbLiesWhereTheValueSays)
{
    const bool proportional = ZRproportionalthumbs;
    const uint16_t look = ZRlookandfeel;
    ZRlookandfeel = 5;
    struct Case {
        const char* what;
        ZRRectangle rect;
        ZRScrollbarStyle style;
        bool proportional;
        double value;
        ZRRectangle thumb;
    };
    // A vertical bar 16 wide and 200 high, border 2 (bar inside: 12 x 196), range 0 to 100,
    // thumb size 10; a horizontal one the other way round.
    const Case cases[] = {
        {"top", {0, 0, 16, 200}, kZRScrollbarStyleBar, true, 0, {2, 14, 12, 17}},
        {"middle", {0, 0, 16, 200}, kZRScrollbarStyleBar, true, 45, {2, 91, 12, 17}},
        {"bottom", {0, 0, 16, 200}, kZRScrollbarStyleBar, true, 90, {2, 169, 12, 17}},
        {"horizontal", {0, 0, 200, 16}, kZRScrollbarStyleBar, true, 45, {91, 2, 17, 12}},
        {"fixed thumb", {0, 0, 16, 200}, kZRScrollbarStyleBar, false, 45, {2, 91, 12, 17}},
        {"too short for a thumb", {0, 0, 16, 40}, kZRScrollbarStyleBar, true, 45, {2, 2, 12, 0}},
        {"vertical scale", {0, 0, 16, 200}, kZRScrollbarStyleScale, true, 50, {2, 85, 12, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRproportionalthumbs = c.proportional;
        ZRScrollbar bar;
        bar.SetBorderWidth(2);
        bar.SetRect(c.rect);
        ASSERT_TRUE(bar.SetRangeEndProperty(true, Utf8("100").Get()));
        bar.SetThumbSizeProperty(10);
        bar.SetStyleProperty(c.style);
        // The rectangle is asked for a given value; the bar's own value is not set here.
        EXPECT_EQ(bar.GetThumbRect(c.value), c.thumb);
    }
    ZRproportionalthumbs = proportional;
    ZRlookandfeel = look;
}

// From 5000, 0xFF50 and 0xFF57 jump to the limits, 0 and 10000 - 1000 = 9000. 0xFF51 and 0xFF52 go
// back by a line of 100, 0xFF53 and 0xFF54 forward. 0xFF55 and 0xFF56 move back and forward by a
// page of 1000.
TEST_F(ScrollbarTest, KeysMoveTheThumb)
{
    struct Case {
        uint32_t key;
        double value;
    };
    const Case cases[] = {{0xFF50, 0},    {0xFF51, 4900}, {0xFF52, 4900}, {0xFF53, 5100},
                          {0xFF54, 5100}, {0xFF55, 4000}, {0xFF56, 6000}, {0xFF57, 9000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ZRScrollbar bar;
        ASSERT_TRUE(bar.SetRangeEndProperty(true, Utf8("10000").Get()));
        bar.SetThumbSizeProperty(1000);
        // The thumb size of 1000 brings a page of 1000 and a line of 62.5 with it, so the line of
        // 100 has to be set after it.
        bar.SetIncrementProperty(false, 100);
        bar.SetValue(5000, nullptr);
        EXPECT_TRUE(bar.KeyDown(kZREmptyString, c.key));
        EXPECT_DOUBLE_EQ(bar.GetThumbPosition(), c.value);
    }
    ZRScrollbar bar;
    EXPECT_FALSE(bar.KeyDown(kZREmptyString, 'a'));
}

TEST_F(ScrollbarTest, RecordsKeepTheValuesOfTheRange)
{
    struct Case {
        const char* what;
        const char* start;
        const char* end;
        double thumb;
        double position;
        const char* format;
    };
    const Case cases[] = {
        {"default range", nullptr, nullptr, 8192, 1000, nullptr},
        {"custom range", "-50", "250", 30, 100.25, "0.00"},
        {"descending range", "100", "0", 10, 60, nullptr},
        {"custom start only", "100", nullptr, 1000, 5000, nullptr},
        {"custom end only", nullptr, "10", 1, 3, nullptr},
        {"an increment larger than the range", "0", "100", 10, 50, nullptr},
    };
    for (uint32_t version : {2400u, 5500u, 8100u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " in " << version);
            ZRScrollbar bar;
            bar.SetId(9);
            // A null end is left alone, so one end can be custom while the other keeps its
            // default.
            if (c.start != nullptr) {
                ASSERT_TRUE(bar.SetRangeEndProperty(false, Utf8(c.start).Get()));
            }
            if (c.end != nullptr) {
                ASSERT_TRUE(bar.SetRangeEndProperty(true, Utf8(c.end).Get()));
            }
            if (c.format != nullptr)
                bar.SetNumberFormatProperty(Utf8(c.format).Get());
            bar.SetThumbSizeProperty(c.thumb);
            // A page of 5000 is 50 times the range of 100, more than a fraction of the range can
            // express.
            if (std::string(c.what) == "an increment larger than the range")
                bar.SetIncrementProperty(true, 5000);
            bar.SetValue(c.position, nullptr);
            Bytes first = SavedRecord(bar, version);
            ASSERT_FALSE(first.empty());
            EXPECT_EQ(first[0], kZRObjectRecordScrollbar);

            ZRScrollbar read;
            ASSERT_EQ(LoadedRecord(read, first, version), kZRIOStatusNormal);
            // One step of a 16-bit fraction is the range divided by 65535: 1 for the default
            // range, about 0.0046 for -50 to 250. The range from 100 down to 0 needs the absolute
            // value, since no difference could meet a negative tolerance.
            const double step = std::abs(bar.GetEndValue() - bar.GetStartValue()) / 65535;
            EXPECT_EQ(read.GetStartValue(), bar.GetStartValue());
            EXPECT_EQ(read.GetEndValue(), bar.GetEndValue());
            EXPECT_NEAR(read.GetThumbPosition(), bar.GetThumbPosition(), step);
            EXPECT_NEAR(read.GetThumbSize(), bar.GetThumbSize(), step);
            // Increments read back with the sign of the range.
            EXPECT_NEAR(std::abs(read.GetLineIncrement()), std::abs(bar.GetLineIncrement()), step);
            // The oversized page cannot come back within a step, so it is left out here; the byte
            // comparison below still covers its record.
            if (std::string(c.what) != "an increment larger than the range") {
                EXPECT_NEAR(std::abs(read.GetPageIncrement()), std::abs(bar.GetPageIncrement()), step);
            }
            // The values just read are already rounded to a step, so saving them must give the
            // same fractions; otherwise they would drift a little with every save.
            EXPECT_EQ(SavedRecord(read, version), first);
        }
    }
}

// At version 2000 the rectangle comes back 2 smaller on each side: 10 + 2 = 12 for the position,
// 100 - 4 = 96 and 20 - 4 = 16 for the size.
TEST_F(ScrollbarTest, OldRecordsKeptTheFocusBorderInside)
{
    ZRScrollbar bar;
    bar.SetRect(ZRRectangle{10, 10, 100, 20});
    Bytes record = SavedRecord(bar, 2000);
    ZRScrollbar read;
    ASSERT_EQ(LoadedRecord(read, record, 2000), kZRIOStatusNormal);
    EXPECT_EQ(read.GetRect(), (ZRRectangle{12, 12, 96, 16}));
}

namespace {

// A vertical bar 16 wide and 200 high with a border of 2, range 0 to 100, thumb 10, line 1,
// page 10, its thumb at 50 (drawn at 100 to 117 down the bar), in the "Windows 95" look.
class ScrollbarMouseTest : public ScrollbarTest {
protected:
    // Notes the globals before changing them. ZRbuttonstate has to show a button down, because a
    // Timer call that finds it 0 ends the press instead of repeating it.
    void SetUp() override
    {
        ScrollbarTest::SetUp();
        m_look = ZRlookandfeel;
        m_proportional = ZRproportionalthumbs;
        m_buttons = ZRbuttonstate;
        m_modifiers = ZRmodifierstate;
        ZRlookandfeel = 5;
        ZRproportionalthumbs = true;
        ZRbuttonstate = 1;
        ZRmodifierstate = 0;
        m_bar = new ZRScrollbar();
        Shape(*m_bar);
    }
    // Static, so that a test can shape bars of its own. The line increment follows the thumb size,
    // which would otherwise leave it at 10 / 16.
    static void Shape(ZRScrollbar& bar)
    {
        bar.SetBorderWidth(2);
        bar.SetRect(ZRRectangle{0, 0, 16, 200});
        ASSERT_TRUE(bar.SetRangeEndProperty(true, Utf8("100").Get()));
        bar.SetThumbSizeProperty(10);
        bar.SetIncrementProperty(false, 1);
        bar.SetValue(50, nullptr);
    }
    // The bar goes first, while the globals it was used with still hold. ZRscrollbarpart is
    // cleared for tests that end without a release.
    void TearDown() override
    {
        delete m_bar;
        ZRscrollbarpart = 0;
        ZRlookandfeel = m_look;
        ZRproportionalthumbs = m_proportional;
        ZRbuttonstate = m_buttons;
        ZRmodifierstate = m_modifiers;
        ScrollbarTest::TearDown();
    }
    // MouseDown is given the button alone, so the move before it sets the point of the press; 8 is
    // the middle of the bar's width.
    static void Press(ZRScrollbar& bar, int16_t y)
    {
        bar.MouseMove(8, y);
        ASSERT_TRUE(bar.MouseDown(1));
    }
    void Press(int16_t y) { Press(*m_bar, y); }

    // Owned by the fixture: made in SetUp and deleted in TearDown.
    ZRScrollbar* m_bar = nullptr;
    uint16_t m_look = 0;
    bool m_proportional = true;
    uint32_t m_buttons = 0;
    uint16_t m_modifiers = 0;
};

}  // namespace

// Timer is called directly to play one repeat without waiting. A page moves 9, so the trough takes
// 50 to 59 and 68, or to 41 and 32. With shift the arrows jump to the limits, where the repeat
// changes nothing, and a press on the thumb does not step.
TEST_F(ScrollbarMouseTest, APressStepsAndRepeatsByItsPart)
{
    struct Case {
        const char* what;
        int16_t y;
        bool shift;
        uint16_t part;
        double first;
        double second;  // after one repeat
    };
    const Case cases[] = {
        {"the up arrow", 5, false, kZRScrollbarPartStartArrow, 49, 48},
        {"the down arrow", 195, false, kZRScrollbarPartEndArrow, 51, 52},
        {"shift and the up arrow", 5, true, kZRScrollbarPartShiftStartArrow, 0, 0},
        {"shift and the down arrow", 195, true, kZRScrollbarPartShiftEndArrow, 90, 90},
        // Pages overlap by a line: 10 - 1.
        {"the trough below the thumb", 190 - 30, false, kZRScrollbarPartTroughAfter, 59, 68},
        {"the trough above the thumb", 60, false, kZRScrollbarPartTroughBefore, 41, 32},
        {"the thumb", 108, false, kZRScrollbarPartThumb, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRScrollbar bar;
        Shape(bar);
        // Set before the press, because the modifier decides which part the press is recorded as.
        ZRmodifierstate = c.shift ? 1 : 0;
        Press(bar, c.y);
        EXPECT_EQ(ZRscrollbarpart, c.part);
        EXPECT_DOUBLE_EQ(bar.GetThumbPosition(), c.first);
        bar.Timer(ZREngineName<"internal2">(), nullptr);
        EXPECT_DOUBLE_EQ(bar.GetThumbPosition(), c.second);
        EXPECT_TRUE(bar.MouseUp(1, false));
        EXPECT_EQ(ZRscrollbarpart, 0);
        EXPECT_FALSE(bar.GetState(kZRControlStatePressed));
    }
}

// At 59 the thumb already covers the press at 125 (116 to 133), yet one more page follows: the
// repeat stops when the thumb's near edge has passed the press, not when the thumb reaches it. The
// part is then cleared without a release.
TEST_F(ScrollbarMouseTest, TroughPagesStopOnceTheThumbPassesThePress)
{
    Press(125);
    EXPECT_DOUBLE_EQ(m_bar->GetThumbPosition(), 59);
    for (int i = 0; i < 10; ++i)
        m_bar->Timer(ZREngineName<"internal2">(), nullptr);
    // At 59 the thumb is drawn from 116, at 68 from 131: past the press at 125, so no more steps.
    EXPECT_DOUBLE_EQ(m_bar->GetThumbPosition(), 68);
    EXPECT_EQ(ZRscrollbarpart, 0);
}

TEST_F(ScrollbarMouseTest, DraggingDependsOnlyOnTheDistanceFromThePress)
{
    Press(108);
    ASSERT_TRUE(m_bar->GetState(kZRScrollbarStateDragging));
    m_bar->MouseMove(8, 128);
    const double direct = m_bar->GetThumbPosition();
    EXPECT_GT(direct, 50);
    m_bar->MouseMove(8, 60);
    // 190 lies 82 below the press, beyond what the value can follow, so it is held at 90. A drag
    // that added up its moves would lose that excess and miss the direct result on the way back to
    // 128.
    m_bar->MouseMove(8, 190);
    m_bar->MouseMove(8, 128);
    EXPECT_DOUBLE_EQ(m_bar->GetThumbPosition(), direct);
    m_bar->MouseMove(8, 3000);
    EXPECT_DOUBLE_EQ(m_bar->GetThumbPosition(), 90);
    m_bar->MouseMove(8, -3000);
    EXPECT_DOUBLE_EQ(m_bar->GetThumbPosition(), 0);
    EXPECT_TRUE(m_bar->MouseUp(1, false));
    EXPECT_FALSE(m_bar->GetState(kZRScrollbarStateDragging));
}

// The button comes up without a MouseUp call, and the next Timer notices. It ends the press before
// stepping, so the value stays at the 51 reached by the press itself.
TEST_F(ScrollbarMouseTest, AReleaseTheScrollbarMissedEndsTheRepeat)
{
    Press(195);
    ZRbuttonstate = 0;
    m_bar->Timer(ZREngineName<"internal2">(), nullptr);
    EXPECT_FALSE(m_bar->GetState(kZRControlStatePressed));
    EXPECT_EQ(ZRscrollbarpart, 0);
    EXPECT_DOUBLE_EQ(m_bar->GetThumbPosition(), 51);

    // A progress bar takes the press, so that the card sends no "mouseDown" of its own, but does
    // not act on it.
    ZRbuttonstate = 1;
    m_bar->SetStyleProperty(kZRScrollbarStyleProgress);
    m_bar->MouseMove(8, 195);
    EXPECT_TRUE(m_bar->MouseDown(1));
    EXPECT_DOUBLE_EQ(m_bar->GetThumbPosition(), 51);
    EXPECT_EQ(ZRscrollbarpart, 0);
}
