// A field's own scrollbars: made and placed when vScrollbar and hScrollbar are set, gone when
// cleared, kept in step with hScroll and vScroll both ways, pressed through the field's mouse
// events, copied with the field, and kept in its stack-file record in every version.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "controls/field.h"
#include "controls/scrollbar.h"
#include "engine/objects/object_fixture.h"
#include "exec/message_path.h"
#include "engine/objects/stack_file_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "library/object_resolvers.h"
#include "runtime/font.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "storage/stack_file.h"

namespace {

// A front script that counts the "scrollbarDrag" messages sent.
class DragCounter : public TestObject {
public:
    // Counts without consuming: returning not handled lets the message travel on as if no front
    // script were there, so the counter doesn't change what the field does after sending it.
    ZRExecStatus HandleMessage(ZRScriptHandlerType, ZRNameRef message, ZRParameter*, ZRObject*) override
    {
        if (ZRNameIsEqualToCaseless(message, ZREngineName<"scrollbarDrag">()))
            ++m_count;
        return kZRExecStatusNotHandled;
    }
    // The handling here is the C++ override above, not a script, so the object answers false.
    bool HandlesOnlyByScript() const override { return false; }
    int m_count = 0;
};

class FieldScrollbars : public ObjectTest {
protected:
    // The order matters. Names and the graphics library are ready before the field is built, and
    // the font, rectangle and text are in place before it opens. TearDown undoes this in reverse.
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
        // A fixed line height makes the scroll numbers in the tests independent of the font's own
        // metrics: one line is 16 pixels, forty lines are 640.
        m_field->SetTextHeight(16);
        // The expected scrollbar rectangles all derive from this one: the field spans x 10 to 210
        // and y 20 to 120.
        m_field->SetRect(ZRRectangle{10, 20, 200, 100});
        std::string text;
        // The newline goes before every line but the first, so the text has exactly forty lines
        // and no empty one at its end.
        for (int i = 1; i <= 40; ++i)
            text += (i > 1 ? "\nline " : "line ") + std::to_string(i);
        ASSERT_TRUE(m_field->SetText(0, Utf8(text).Get()));
        m_field->Open();
    }
    void TearDown() override
    {
        // The mouse tests work through these globals, so they are reset before the field they may
        // refer to is destroyed.
        ZRactivefield.Clear();
        ZRclickfield.Clear();
        ZRbuttonstate = 0;
        // The field is closed and destroyed while fonts, graphics and names still exist; releasing
        // those first would leave it closing without them.
        m_field->Close();
        m_field.reset();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
        ZREngineReleaseNames();
        ObjectTest::TearDown();
    }

    std::unique_ptr<ZRField> m_field;
};

TEST_F(FieldScrollbars, SettingTheFlagsMakesPlacesAndRemovesTheScrollbars)
{
    // The first argument picks the scrollbar, false for vertical and true for horizontal; the
    // second turns it on or off.
    m_field->SetScrollbarProperty(false, true);
    ZRScrollbar* v = m_field->GetVScrollbar();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(m_field->GetFlag(kZRFieldFlagVScrollbar));
    EXPECT_EQ(m_field->GetScrollbarWidth(), 20);
    // Inside the border (2, less the one pixel they share), along the right edge.
    EXPECT_EQ(v->GetRect(), (ZRRectangle{10 + 200 - 1 - 20, 21, 20, 98}));
    EXPECT_FALSE(v->IsHorizontal());
    EXPECT_EQ(v->GetParent(), m_field.get());

    // Adding the second scrollbar must also shorten the first, which is why the vertical one is
    // measured again below.
    m_field->SetScrollbarProperty(true, true);
    ZRScrollbar* h = m_field->GetHScrollbar();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->IsHorizontal());
    // The two overlap by one pixel at the corner.
    EXPECT_EQ(h->GetRect(), (ZRRectangle{11, 20 + 100 - 1 - 20, 198 - 19, 20}));
    // The height drops from 98 to 79, so the bar runs from y 21 to 100 while the horizontal one
    // starts at y 99: one shared row of pixels.
    EXPECT_EQ(m_field->GetVScrollbar()->GetRect().height, 98 - 19);
    // With the numbers filled in, 11 + 179 = 190 on the left and 189 + 1 on the right.
    EXPECT_EQ(h->GetRect().x + h->GetRect().width, v->GetRect().x + 1);
    // The text area gives up the strips.
    EXPECT_EQ(m_field->GetInnerRect().width, 200 - 4 - 19);

    // Taking the vertical scrollbar away gives its strip back, so the horizontal one returns from
    // 179 to the full 198 inside the border.
    m_field->SetScrollbarProperty(false, false);
    EXPECT_EQ(m_field->GetVScrollbar(), nullptr);
    EXPECT_FALSE(m_field->GetFlag(kZRFieldFlagVScrollbar));
    EXPECT_EQ(m_field->GetHScrollbar()->GetRect().width, 198);
    m_field->SetScrollbarProperty(true, false);
    EXPECT_EQ(m_field->GetHScrollbar(), nullptr);
    EXPECT_FALSE(m_field->GetState(kZRControlStateHScrollbarPress | kZRControlStateVScrollbarPress));
}

TEST_F(FieldScrollbars, TheWindows95LookAloneDrawsTheScrollbarsWithoutBorders)
{
    // The look is a global that outlives the fixture's field, so it is saved here and put back at
    // the end.
    const uint16_t look = ZRlookandfeel;
    // Motif, Macintosh, the native theme and Windows 95 ("lookAndFeel" codes).
    for (auto [code, border] : {std::pair{2, 2}, {4, 2}, {1, 2}, {5, 0}, {3, 2}}) {
        SCOPED_TRACE(code);
        // Set before the scrollbars are made, so the widths read below are those of bars created
        // under this look. Of the five codes, 5 is the one that expects 0.
        ZRlookandfeel = uint16_t(code);
        m_field->SetScrollbarProperty(false, true);
        m_field->SetScrollbarProperty(true, true);
        EXPECT_EQ(m_field->GetVScrollbar()->GetBorderWidth(), border);
        EXPECT_EQ(m_field->GetHScrollbar()->GetBorderWidth(), border);
        // Both bars are removed at the end of each pass, so the next look starts with new ones
        // instead of bars made under the previous look.
        m_field->SetScrollbarProperty(false, false);
        m_field->SetScrollbarProperty(true, false);
    }
    ZRlookandfeel = look;
}

TEST_F(FieldScrollbars, TheMacintoshFocusBorderInsideABorderlessFieldScrollsItTwoPixelsFurther)
{
    const uint16_t look = ZRlookandfeel;
    // The border is switched off while its width stays 2, so the field is borderless yet still has
    // a border width set.
    m_field->SetFlag(false, kZRObjectFlagShowBorder);
    m_field->SetBorderWidth(2);
    // Measures the furthest scroll offset. VScroll takes a distance, not a position, so a huge one
    // runs into the limit; scrolling back by the offset reached leaves the field at 0 for the next
    // measurement.
    auto end = [&] {
        m_field->VScroll(100000);
        const int32_t offset = m_field->GetVScroll();
        m_field->VScroll(-offset);
        return offset;
    };
    ZRlookandfeel = 2;
    const int32_t plain = end();
    // The text must overflow the field, or there would be no scroll limit for the cases to extend.
    ASSERT_GT(plain, 0);
    struct Case {
        uint16_t look;
        bool focused, focusBorder;
        int32_t more;
    };
    // The first case meets all three conditions: look 4, focus, and a visible focus border. Each
    // of the others breaks exactly one of them and must gain nothing.
    for (Case c : {Case{4, true, true, 2}, Case{4, false, true, 0}, Case{4, true, false, 0}, Case{2, true, true, 0},
                   Case{5, true, true, 0}}) {
        SCOPED_TRACE(testing::Message() << c.look << c.focused << c.focusBorder);
        ZRlookandfeel = c.look;
        m_field->SetState(c.focused, kZRObjectStateFocused);
        // The flag says the focus border is hidden, so the case's value is inverted.
        m_field->SetAuxFlag(!c.focusBorder, kZRObjectExtraFocusBorderHidden);
        EXPECT_EQ(end(), plain + c.more);
    }
    m_field->SetState(false, kZRObjectStateFocused);
    ZRlookandfeel = look;
}

TEST_F(FieldScrollbars, ScrollOffsetAndThumbFollowEachOther)
{
    m_field->SetScrollbarProperty(false, true);
    ZRScrollbar* v = m_field->GetVScrollbar();
    ASSERT_NE(v, nullptr);
    // 40 lines of 16 pixels and the margins, less the 12 the layout keeps; a page is the inner height.
    EXPECT_EQ(v->GetEndValue(), 40 * 16 + 8 + 8 - 12);
    // The thumb size is the visible part in the same pixel units as the end value, so the thumb
    // shows what share of the text is in view.
    EXPECT_EQ(v->GetThumbSize(), m_field->GetInnerRect().height);
    EXPECT_EQ(v->GetLineIncrement(), 16);
    EXPECT_EQ(v->GetThumbPosition(), 0);

    // First direction: scrolling the field moves the thumb at once, with no further call.
    m_field->VScroll(50);
    EXPECT_EQ(v->GetThumbPosition(), 50);

    // Other direction: setting the scrollbar's value does not count as a scroll of the field by
    // itself here; ReadScrollbars is the step that takes the thumb position over into the field's
    // offset.
    v->SetValue(120, nullptr);
    m_field->ReadScrollbars();
    EXPECT_EQ(m_field->GetVScroll(), 120);

    // Short text: no scrolling, and the thumb fills the bar.
    ASSERT_TRUE(m_field->SetText(0, ZRSTR("short")));
    // Recomputes range and thumb for the new text. The offset of 120 is beyond what one short line
    // allows, so it falls back to 0. The scrollbar object stays the same, so the pointer taken
    // earlier is still used.
    m_field->ResetScrollbars(false);
    EXPECT_EQ(m_field->GetVScroll(), 0);
    EXPECT_EQ(v->GetThumbPosition(), 0);
    EXPECT_EQ(v->GetThumbSize(), v->GetEndValue());
}

TEST_F(FieldScrollbars, AWheelNotchScrollsByAStepAndSaysSoOnce)
{
    // Wheel notches reach the field as key presses with these codes, so the test drives them
    // through KeyDown.
    constexpr uint32_t kWheelDown = 0xFF1C, kWheelUp = 0xFF1D, kWheelLeft = 0xFF1E, kWheelRight = 0xFF1F;
    constexpr uint16_t kShift = 1;
    // Forty lines, each much wider than the field.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += std::string(300, 'x') + "\n";
    // With wrapping on, the long lines would break at the field's width and leave nothing to
    // scroll sideways.
    m_field->SetFlag(true, kZRFieldFlagDontWrap);
    ASSERT_TRUE(m_field->SetText(0, Utf8(text).Get()));
    m_field->SetScrollbarProperty(false, true);
    m_field->SetScrollbarProperty(true, true);
    // Messages travel from an object with an owner.
    TestObject owner;
    m_field->SetParent(&owner);
    DragCounter counter;
    // The list is global and now refers to a counter on the stack, so it has to be emptied before
    // this test returns.
    ZRfrontscripts.push_back({ZRObjectHandle(&counter), false});
    // A step is 15 percent of the text area, rounded down by integer division: a height of 80
    // would give 12. It is computed after both scrollbars are on, because they shrink that area.
    const int32_t vStep = m_field->GetTextAreaHeight() * 15 / 100;
    const int32_t hStep = m_field->GetTextAreaFullWidth() * 15 / 100;
    struct Case {
        uint32_t key;
        uint16_t modifiers;
        int32_t v, h;  // the offsets after the notch
        int messages;
    };
    // The rows build on each other: each starts at the offsets the previous one left. Vertically
    // the field goes 0, one step, two steps, one step; horizontally it then goes one, two, one.
    const Case kCases[] = {
        {kWheelUp, 0, 0, 0, 0},  // at the top already: nothing moves, nothing is said
        {kWheelDown, 0, vStep, 0, 1},
        {kWheelDown, 0, 2 * vStep, 0, 1},
        {kWheelUp, 0, vStep, 0, 1},
        {kWheelLeft, 0, vStep, hStep, 1},
        {kWheelDown, kShift, vStep, 2 * hStep, 1},  // Shift turns the wheel sideways
        {kWheelRight, 0, vStep, hStep, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key << " " << c.modifiers);
        counter.m_count = 0;
        ZRmodifierstate = c.modifiers;
        // The key counts as handled even in the first row, where the field is at the top and
        // nothing moves.
        EXPECT_TRUE(m_field->KeyDown(kZREmptyString, c.key));
        ZRmodifierstate = 0;
        EXPECT_EQ(m_field->GetVScroll(), c.v);
        EXPECT_EQ(m_field->GetHScroll(), c.h);
        EXPECT_EQ(counter.m_count, c.messages);
    }
    ZRfrontscripts.clear();
    // The owner is a local that ends with this function, while the field lives on until TearDown,
    // so the link is cut here.
    m_field->SetParent(nullptr);
}

TEST_F(FieldScrollbars, APressOnTheScrollbarScrollsTheFieldAndItsReleaseEndsThePress)
{
    m_field->SetScrollbarProperty(false, true);
    ZRScrollbar* v = m_field->GetVScrollbar();
    ASSERT_NE(v, nullptr);
    // With the vertical bar alone this is 189,21,20,98, so the presses below use x 199, and the
    // arrow press uses y 21 + 98 - 5 = 114.
    const ZRRectangle bar = v->GetRect();
    const int16_t x = int16_t(bar.x + bar.width / 2);
    // The down arrow at the bottom steps a line.
    const int16_t arrow = int16_t(bar.y + bar.height - 5);
    ZRbuttonstate = 1;
    // MouseDown receives a button and no position, so the move before it is what tells the field
    // where the press lands.
    EXPECT_TRUE(m_field->MouseMove(x, arrow));
    EXPECT_TRUE(m_field->MouseDown(1));
    EXPECT_TRUE(m_field->GetState(kZRControlStateVScrollbarPress));
    // One press on the arrow scrolls by the line increment, here the text height of 16.
    EXPECT_EQ(m_field->GetVScroll(), 16);
    EXPECT_TRUE(m_field->MouseUp(1, false));
    EXPECT_FALSE(m_field->GetState(kZRControlStateVScrollbarPress));

    // Dragging the thumb scrolls while the mouse moves.
    const ZRRectangle thumb = v->GetThumbRect(v->GetThumbPosition());
    // Grabbing the middle keeps the press on the thumb and off the arrow. The rectangle was read
    // after the arrow press, so it already reflects the offset of 16.
    const int16_t grab = int16_t(thumb.y + thumb.height / 2);
    EXPECT_TRUE(m_field->MouseMove(x, grab));
    EXPECT_TRUE(m_field->MouseDown(1));
    EXPECT_TRUE(m_field->MouseMove(x, int16_t(grab + 30)));
    EXPECT_GT(m_field->GetVScroll(), 16);
    // During the drag the field must keep step with the thumb on each move, not catch up at the
    // release.
    EXPECT_EQ(m_field->GetVScroll(), int32_t(v->GetThumbPosition()));
    EXPECT_TRUE(m_field->MouseUp(1, false));

    // A press on the text is not the scrollbar's.
    EXPECT_FALSE(m_field->MouseMove(5, 5));
    // This point is inside the field, in its text and well left of the bar at x 189.
    m_field->MouseMove(40, 40);
    m_field->MouseDown(1);
    EXPECT_FALSE(m_field->GetState(kZRControlStateVScrollbarPress));
    m_field->MouseUp(1, false);
    ZRbuttonstate = 0;
}

TEST_F(FieldScrollbars, CopiesAndRecordsKeepTheScrollbars)
{
    m_field->SetScrollbarProperty(false, true);
    m_field->SetScrollbarProperty(true, true);
    // Clone returns a new object that the caller owns, hence the unique_ptr around the cast.
    std::unique_ptr<ZRField> copy(static_cast<ZRField*>(m_field->Clone()));
    ASSERT_NE(copy->GetVScrollbar(), nullptr);
    ASSERT_NE(copy->GetHScrollbar(), nullptr);
    // The copy needs scrollbars of its own with itself as their parent; shared ones would tie it
    // to the original field.
    EXPECT_NE(copy->GetVScrollbar(), m_field->GetVScrollbar());
    EXPECT_EQ(copy->GetVScrollbar()->GetParent(), copy.get());
    EXPECT_EQ(copy->GetVScrollbar()->GetRect(), m_field->GetVScrollbar()->GetRect());

    for (uint32_t version : {2400u, 5500u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        const std::vector<uint8_t> record = SavedRecord(*m_field, version);
        auto loaded = std::make_unique<ZRField>();
        ASSERT_EQ(LoadedRecord(*loaded, record, version), kZRIOStatusNormal);
        ASSERT_NE(loaded->GetVScrollbar(), nullptr);
        ASSERT_NE(loaded->GetHScrollbar(), nullptr);
        EXPECT_EQ(loaded->GetVScrollbar()->GetRect(), m_field->GetVScrollbar()->GetRect());
        EXPECT_EQ(loaded->GetHScrollbar()->GetRect(), m_field->GetHScrollbar()->GetRect());
        // Saving the loaded field again must give the same bytes, which also covers whatever the
        // checks above don't name.
        EXPECT_EQ(SavedRecord(*loaded, version), record);
    }

    // A scrollbar record the flags do not announce is the next record's, not the field's.
    auto plain = std::make_unique<ZRField>();
    // Builds a stream of a field record without scrollbars followed directly by a separate
    // scrollbar's record.
    std::vector<uint8_t> record = SavedRecord(*plain, 8100);
    ZRScrollbar stray;
    const std::vector<uint8_t> strayRecord = SavedRecord(stray, 8100);
    record.insert(record.end(), strayRecord.begin(), strayRecord.end());
    auto reader = std::make_unique<ZRField>();
    // The final false is passed in this call alone, where bytes remain after the field's own
    // record. Loading must still succeed and leave the field without a scrollbar.
    ASSERT_EQ(LoadedRecord(*reader, record, 8100, false), kZRIOStatusNormal);
    EXPECT_EQ(reader->GetVScrollbar(), nullptr);
}

}  // namespace
