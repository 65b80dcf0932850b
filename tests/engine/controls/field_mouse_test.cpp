// The mouse in a field under the browse tool: a press places the insertion point, a drag selects
// and can turn back past where it started, a double press selects a word and a third press the
// paragraph, Shift extends; list fields hilite lines (a run of them with multipleHilites, toggled
// with toggleHilites); a press on a link is kept for the release; and the hilited lines set by
// script keep to the lines the text has.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/field.h"
#include "engine/objects/object_fixture.h"
#include "engine/objects/stack_file_fixture.h"
#include "fields/block.h"
#include "fields/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "library/object_resolvers.h"
#include "runtime/font.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "support/test_clock.h"

namespace {

constexpr uint16_t kShift = 1;

class FieldMouse : public ObjectTest {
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
        m_field->SetTextHeight(16);
        ZRFont* measured = nullptr;
        ASSERT_TRUE(ZRFontCreate(font.Get(), 0, 12, &measured));
        m_advance = ZRFontMeasureTextFloat(measured, ZRSTR("xxxxxxxxxx")) / 10;
        ZRFontRelease(measured);
        m_field->SetRect(ZRRectangle{0, 0, 300, 200});
        ASSERT_TRUE(m_field->SetText(0, ZRSTR("hello world, again\nsecond line\nthird\nfourth")));
        m_field->Open();
        ZRmodifierstate = 0;
        ZRbuttonstate = 0;
        ZRdoubleclickinterval = 250;
        ZRdoubleclickdelta = 4;
    }
    void TearDown() override
    {
        ZRactivefield.Clear();
        ZRclickfield.Clear();
        ZRmodifierstate = 0;
        ZRbuttonstate = 0;
        m_field->Close();
        m_field.reset();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
        ZREngineReleaseNames();
        ObjectTest::TearDown();
    }

    // The card point over the left part of character column of line (both from 0).
    ZRPoint At(int column, int line) const
    {
        const ZRRectangle& rect = m_field->GetRect();
        const int32_t x = rect.x + m_field->GetMargins().left + m_field->GetBorderWidth() - 2;
        const int32_t y = rect.y + m_field->GetBorderWidth() - 6 + m_field->GetMargins().top;
        return ZRPoint{int16_t(x + (column + 0.25) * m_advance), int16_t(y + line * 16 + 8)};
    }
    void Press(ZRPoint point, uint16_t modifiers = 0)
    {
        ZRmodifierstate = modifiers;
        ZRbuttonstate = 1;
        m_field->MouseMove(point.x, point.y);
        m_field->MouseDown(1);
    }
    void Release()
    {
        ZRbuttonstate = 0;
        m_field->MouseUp(1, false);
        ZRmodifierstate = 0;
    }
    void Click(ZRPoint point, uint16_t modifiers = 0)
    {
        Press(point, modifiers);
        Release();
    }
    std::pair<uint32_t, uint32_t> Selection() const
    {
        uint32_t start = 0, end = 0;
        EXPECT_TRUE(m_field->GetSelectedRange(&start, &end));
        return {start, end};
    }

    std::unique_ptr<ZRField> m_field;
    float m_advance = 0;
};

TEST_F(FieldMouse, PressPlacesTheInsertionPointAndADragSelectsBothWays)
{
    Click(At(3, 0));
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{3, 3}));
    EXPECT_TRUE(ZRactivefield.Refers(m_field.get()));
    EXPECT_TRUE(ZRclickfield.Refers(m_field.get()));

    // Line 2 starts at 19.
    Click(At(2, 1));
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{21, 21}));

    Press(At(2, 0));
    m_field->MouseMove(At(8, 0).x, At(8, 0).y);
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{2, 8}));
    // Into the next paragraph, then back before the start.
    m_field->MouseMove(At(4, 1).x, At(4, 1).y);
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{2, 23}));
    m_field->MouseMove(At(0, 0).x, At(0, 0).y);
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{0, 2}));
    Release();
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{0, 2}));

    // Far right of a line: its end; below the text: the end of the text.
    Click(ZRPoint{290, At(0, 2).y});
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{36, 36}));
    Click(ZRPoint{20, 190});
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{43, 43}));
}

// A press inside the selection keeps it, since moving on may drag its text; a release without a
// drag places the insertion point where the press was.
TEST_F(FieldMouse, APressInsideTheSelectionKeepsItUntilTheRelease)
{
    Press(At(2, 0));
    m_field->MouseMove(At(8, 0).x, At(8, 0).y);
    Release();
    Press(At(5, 0));
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{2, 8}));
    Release();
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{5, 5}));
}

TEST_F(FieldMouse, ShiftExtendsAndDoubleAndTriplePressesSelectWordsAndParagraphs)
{
    Click(At(2, 0));
    Click(At(8, 0), kShift);
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{2, 8}));
    // Shift before the selection keeps its far end.
    Click(At(1, 0), kShift);
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{1, 8}));

    // A double press on "world" selects it; dragging on goes by words.
    const ZRPoint word = At(7, 0);
    Click(word);
    ZRbuttonstate = 1;
    m_field->MouseMove(word.x, word.y);
    ASSERT_TRUE(m_field->MouseDoubleDown(1));
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{6, 11}));
    m_field->MouseMove(At(15, 0).x, At(15, 0).y);
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{6, 18}));
    ZRbuttonstate = 0;
    m_field->MouseDoubleUp(1);
    // A punctuation mark is a word of its own.
    Click(At(11, 0));
    m_field->MouseDoubleDown(1);
    m_field->MouseDoubleUp(1);
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{11, 12}));

    // A third press right after a double press takes the paragraph.
    Click(At(3, 1));
    m_field->MouseDoubleDown(1);
    m_field->MouseDoubleUp(1);
    Click(At(3, 1));
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{19, 30}));
}

TEST_F(FieldMouse, AThirdPressCountsByTheEventsTimesNotWhenTheyAreHandled)
{
    TestClock clock;
    struct Case {
        const char* what;
        uint32_t eventGap;    // milliseconds between the double press and the third, as events say
        uint64_t handledGap;  // microseconds between their handling
        bool paragraph;
    };
    const Case kCases[] = {
        {"handled late on a busy machine", 100, 1000000, true},
        {"handled at once but late as events", 400, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ZReventtime = 5000;
        Click(At(3, 1));
        m_field->MouseDoubleDown(1);
        m_field->MouseDoubleUp(1);
        clock.Advance(c.handledGap);
        ZReventtime += c.eventGap;
        Click(At(3, 1));
        EXPECT_EQ(Selection(),
                  c.paragraph ? (std::pair<uint32_t, uint32_t>{19, 30}) : (std::pair<uint32_t, uint32_t>{22, 22}));
    }
    ZReventtime = 0;
}

TEST_F(FieldMouse, ListFieldsHiliteLines)
{
    m_field->SetFlag(true, kZRFieldFlagListBehavior | kZRFieldFlagLockText);
    using Lines = std::vector<uint32_t>;
    Click(At(1, 1));
    EXPECT_EQ(m_field->GetHilitedLines(), (Lines{2}));
    // One line at a time without multipleHilites, even with Shift.
    Click(At(1, 3), kShift);
    EXPECT_EQ(m_field->GetHilitedLines(), (Lines{4}));

    m_field->SetFlag(true, 0x1000000);  // multipleHilites
    Click(At(1, 1));
    Click(At(1, 3), kShift);
    EXPECT_EQ(m_field->GetHilitedLines(), (Lines{2, 3, 4}));
    // A drag hilites the run it covers.
    Press(At(1, 0));
    m_field->MouseMove(At(1, 2).x, At(1, 2).y);
    Release();
    EXPECT_EQ(m_field->GetHilitedLines(), (Lines{1, 2, 3}));

    m_field->SetFlag(true, 0x20000000);  // toggleHilites
    Click(At(1, 1));
    EXPECT_EQ(m_field->GetHilitedLines(), (Lines{1, 3}));
    Click(At(1, 1));
    EXPECT_EQ(m_field->GetHilitedLines(), (Lines{1, 2, 3}));

    // Below the last line: nothing hilited.
    Click(ZRPoint{20, 190});
    EXPECT_TRUE(m_field->GetHilitedLines().empty());

    // Set by script: lines the text lacks are dropped, duplicates kept once, in order.
    const uint32_t lines[] = {4, 9, 1, 4, 0};
    m_field->SetHilitedLines(lines, 5);
    EXPECT_EQ(m_field->GetHilitedLines(), (Lines{1, 4}));
    // multipleHilites limits the mouse, not a script.
    m_field->SetFlag(false, 0x1000000);
    m_field->SetHilitedLines(lines, 5);
    EXPECT_EQ(m_field->GetHilitedLines(), (Lines{1, 4}));
}

// A link of a locked field shows pressed while the mouse is down on it, follows the mouse off and
// back, and is marked visited only by a release on it; leaving the field forgets the press.
TEST_F(FieldMouse, ALinkShowsPressedWhileTheMouseIsOnItAndVisitedOnceClicked)
{
    bool refused = true;
    ASSERT_TRUE(m_field->SetHTMLText(
        0, 0, UINT32_MAX, true,
        ZRSTR("<p>hello <a href=\"w\">world</a>, again</p><p><a href=\"s\">second</a> line</p>"), &refused));
    m_field->SetFlag(true, kZRFieldFlagLockText);
    // The marks of the run at the index of the paragraph.
    const auto marks = [&](size_t paragraph, int32_t index) {
        for (const ZRBlock& block : (*m_field->GetParagraphs(0))[paragraph]->PeekBlocks())
            if (block.GetSize() > 0 && block.GetIndex() <= index && index < block.GetEnd())
                return block.GetFlags() & (kZRBlockFlagLinkPressed | kZRBlockFlagLinkVisited);
        return 0u;
    };
    Press(At(7, 0));
    EXPECT_EQ(marks(0, 6), kZRBlockFlagLinkPressed);
    EXPECT_EQ(marks(0, 10), kZRBlockFlagLinkPressed);
    EXPECT_EQ(marks(0, 5), 0u);
    m_field->MouseMove(At(14, 0).x, At(14, 0).y);
    EXPECT_EQ(marks(0, 8), 0u);
    m_field->MouseMove(At(10, 0).x, At(10, 0).y);
    EXPECT_EQ(marks(0, 8), kZRBlockFlagLinkPressed);
    Release();
    EXPECT_EQ(marks(0, 8), kZRBlockFlagLinkVisited);

    // Released off the link: not clicked.
    Press(At(2, 1));
    EXPECT_EQ(marks(1, 2), kZRBlockFlagLinkPressed);
    m_field->MouseMove(At(9, 1).x, At(9, 1).y);
    Release();
    EXPECT_EQ(marks(1, 2), 0u);
    Press(At(2, 1));
    m_field->MouseLeave();
    EXPECT_EQ(marks(1, 2), 0u);
    Release();
    EXPECT_EQ(marks(1, 2), 0u);
    // A field that closes with the link held down (its card left in "mouseDown") forgets it.
    Press(At(2, 1));
    m_field->Close();
    EXPECT_EQ(marks(1, 2), 0u);
    m_field->Open();
    Release();
    EXPECT_EQ(marks(1, 2), 0u);
}

// A drag past the bottom of a field brings the line under the mouse into view, one move after
// another; back past the top it scrolls up to the start of the text. The end the drag moves stays
// in view all the way.
TEST_F(FieldMouse, ADragPastAnEdgeScrollsTheMovingEndIntoView)
{
    std::string text;
    for (int line = 0; line < 30; ++line)
        text += "line " + std::to_string(line) + "\n";
    ASSERT_TRUE(m_field->SetText(0, ZRSTR(text.c_str())));
    m_field->SetRect(ZRRectangle{0, 0, 300, 88});
    const ZRRectangle inner = m_field->GetInnerRect();
    Press(At(2, 1));
    const uint32_t anchor = Selection().first;
    const auto movingEndShows = [&] {
        const auto [start, end] = Selection();
        ZRAutoRef<ZRStringRef> location;
        EXPECT_TRUE(m_field->CopyLocation(start < anchor ? start : end, location.Out()));
        const std::string where = ZRStringGetCString(location.Get());
        const int y = std::stoi(where.substr(where.find(',') + 1));
        return y >= inner.y && y + 16 <= inner.y + inner.height;
    };
    int32_t last = m_field->GetVScroll();
    for (int move = 0; move < 6; ++move) {
        SCOPED_TRACE(move);
        m_field->MouseMove(20, int16_t(inner.y + inner.height + 4 + move % 2));
        EXPECT_GT(m_field->GetVScroll(), last);
        EXPECT_TRUE(movingEndShows());
        last = m_field->GetVScroll();
    }
    for (int move = 0; move < 40 && m_field->GetVScroll() > 0; ++move) {
        m_field->MouseMove(20, int16_t(inner.y - 4 - move % 2));
        EXPECT_TRUE(movingEndShows());
    }
    EXPECT_EQ(m_field->GetVScroll(), 0);
    // Above the first line itself: from the start of the text.
    m_field->MouseMove(20, int16_t(inner.y - 8));
    EXPECT_EQ(Selection(), (std::pair<uint32_t, uint32_t>{0, anchor}));
    Release();
}

// A press on a line the bottom edge cuts brings the line into view in an editable field; a locked
// field selects there without scrolling.
TEST_F(FieldMouse, APressOnACutLineScrollsOnlyAnEditableField)
{
    m_field->SetRect(ZRRectangle{0, 0, 300, 60});
    const int16_t cutLineY = int16_t(m_field->GetInnerRect().y + m_field->GetInnerRect().height - 2);
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "editable");
        m_field->SetFlag(locked, kZRFieldFlagLockText);
        m_field->VScroll(-1000);
        Click(ZRPoint{20, cutLineY});
        EXPECT_EQ(m_field->GetVScroll() > 0, !locked);
    }
}

TEST_F(FieldMouse, WordsAndLinksUnderAPoint)
{
    uint32_t start = 0, end = 0;
    ASSERT_TRUE(m_field->RangeAtPoint(At(7, 0).x, At(7, 0).y, 1, &start, &end));
    EXPECT_EQ(start, 6u);
    EXPECT_EQ(end, 11u);
    ASSERT_TRUE(m_field->RangeAtPoint(At(7, 0).x, At(7, 0).y, 2, &start, &end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 18u);
    EXPECT_EQ(m_field->LineOfIndex(21), 2u);
    EXPECT_EQ(m_field->LineOfIndex(500), 4u);

    // Without a link style there is no link.
    ZRStringRef target = nullptr;
    EXPECT_FALSE(m_field->LinkAt(7, &start, &end, &target));
}

}  // namespace
