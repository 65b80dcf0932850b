// The cursor a stack shows: chosen by the tool (and by the stack's mode), overridden by the busy
// cursor and the script's cursor, held as the text cursor for the browse tool, and told to the window only when it
// changes; the screen's standard cursors and their rebuilding.
#include <gtest/gtest.h>

#include <memory>

#include "controls/field.h"
#include "controls/image.h"
#include "controls/image_cursor.h"
#include "exec/interface_state.h"
#include "exec/exec_context.h"
#include "graphics/graphics.h"
#include "images/image_bitmap.h"
#include "library/interface_display.h"
#include "library/object_resolvers.h"
#include "objects/keyed_object_target.h"
#include "objects/stack_cursor.h"
#include "runtime/cursor.h"
#include "runtime/event_queue.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"
#include "stack_fixture.h"

namespace {

// A screen that counts what it is told to show.
class CountingScreen : public OneDisplayScreen {
public:
    void SetCursor(ZRWindowRef window, ZRCursor* cursor) override
    {
        ++m_shown;
        OneDisplayScreen::SetCursor(window, cursor);
    }
    int m_shown = 0;
};

class StackCursor : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ZREventQueueInitialize();
        m_screen = std::make_unique<CountingScreen>();
        ZRscreen = m_screen.get();
        ZRscreen->ResetCursors();
        ZRtool = 1;
    }
    void TearDown() override
    {
        ZRCursorReleaseSettings();
        ZRbusycursor = false;
        ZRtool = 1;
        ZRmousestack.Clear();
        // The dispatcher deletes the stacks; their windows go with the screen.
        ZRscreen = nullptr;
        m_screen.reset();
        ZREventQueueFinalize();
        StackTest::TearDown();
    }

    ZRStack* OpenStack(uint32_t mode)
    {
        ZRStack* stack = NewMainStack("s", 1);
        EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), mode, nullptr, 0, 0));
        return stack;
    }

    // The standard cursor the window shows, -1 for another.
    int32_t Shown(ZRStack* stack)
    {
        ZRCursor* cursor = m_screen->GetWindowCursor(stack->GetWindow());
        return cursor != nullptr && cursor->standard != kZRCursorFromImage ? int32_t(cursor->standard) : -1;
    }

    ZRCursor* Standard(uint32_t index) { return m_screen->GetStandardCursor(index); }

    std::unique_ptr<CountingScreen> m_screen;
};

TEST_F(StackCursor, StandardCursorsHaveTheShapesOfTheirNumbers)
{
    struct Case {
        uint32_t index;
        ZRCursorShape shape;
    };
    const Case kCases[] = {
        {0, kZRCursorShapeHidden}, {1, kZRCursorShapeArrow},  {8, kZRCursorShapeArrow},  {6, kZRCursorShapeWait},
        {14, kZRCursorShapeWait},  {16, kZRCursorShapeWait},  {23, kZRCursorShapeWait},  {24, kZRCursorShapeArrow},
        {7, kZRCursorShapeCross},  {13, kZRCursorShapeCross}, {9, kZRCursorShapeIBeam},  {15, kZRCursorShapeHelp},
        {27, kZRCursorShapeSize},  {28, kZRCursorShapeSize},  {12, kZRCursorShapeArrow},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ZRStandardCursorShape(c.index), c.shape);
        ASSERT_NE(Standard(c.index), nullptr);
        EXPECT_EQ(Standard(c.index)->standard, c.index);
        EXPECT_TRUE(m_screen->IsStandardCursor(Standard(c.index)));
    }
    EXPECT_EQ(Standard(kZRStandardCursorCount), nullptr);
}

TEST_F(StackCursor, TheToolChoosesTheCursorInAnEditableStack)
{
    struct Case {
        uint32_t tool;
        uint32_t mode;
        uint32_t shown;
    };
    const Case kCases[] = {
        {1, kZRStackModeToplevelEditable, kZRCursorBrowse},
        {2, kZRStackModeToplevelEditable, kZRCursorBrush},
        {3, kZRStackModeToplevelEditable, kZRCursorBucket},
        {6, kZRStackModeToplevelEditable, kZRCursorDropper},
        {7, kZRStackModeToplevelEditable, kZRCursorEraser},
        {15, kZRStackModeToplevelEditable, kZRCursorPencil},
        {25, kZRStackModeToplevelEditable, kZRCursorSpray},
        {4, kZRStackModeToplevelEditable, kZRCursorCross},
        {18, kZRStackModeToplevelEditable, kZRCursorCross},
        {26, kZRStackModeToplevelEditable, kZRCursorCross},
        {10, kZRStackModeToplevelEditable, kZRCursorHelp},
        // Any other mode is browsed, but help stays help.
        {2, kZRStackModePalette, kZRCursorBrowse},
        {18, kZRStackModeModeless, kZRCursorBrowse},
        {10, kZRStackModePalette, kZRCursorHelp},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "tool " << c.tool << " mode " << c.mode);
        ZRStack* stack = OpenStack(c.mode);
        ZRtool = c.tool;
        stack->UpdateCursor(false);
        EXPECT_EQ(Shown(stack), int32_t(c.shown));
        ZRtool = 1;
        stack->Close();
    }
}

TEST_F(StackCursor, BusyThenScriptThenDefaultCursorWin)
{
    ZRStack* stack = OpenStack(kZRStackModeToplevel);
    ZRCursorSetDefaultCursor(Standard(kZRCursorCross), 7);
    stack->UpdateCursor(false);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorCross));

    ZRCursorSetScriptCursor(Standard(kZRCursorIBeam), 9);
    stack->UpdateCursor(false);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorIBeam));

    // Whatever is asked for, the busy cursor shows while it is on.
    ZRbusycursor = true;
    stack->SetCursor(Standard(kZRCursorHelp), false);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorWatch));
    ZRbusycursor = false;

    // The end of the run takes the script's cursor, and the stack under the pointer shows so.
    ZRmousestack.Assign(stack);
    ZRResetInterfaceState(true);
    EXPECT_FALSE(ZRCursorScriptCursorInForce());
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorCross));

    // With the cursor locked it stays across the end of the run.
    ZRlockcursor = true;
    ZRCursorSetScriptCursor(Standard(kZRCursorPlus), 13);
    ZRResetInterfaceState(true);
    ZRlockcursor = false;
    EXPECT_TRUE(ZRCursorScriptCursorInForce());
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorPlus));
}

TEST_F(StackCursor, UnlockingTheCursorShowsTheCursorInForce)
{
    ZRStack* stack = OpenStack(kZRStackModeToplevelEditable);
    stack->UpdateCursor(false);
    ZRExecContext ctxt;
    ctxt.SetObject(stack);
    ZRInterfaceSetLockCursor(ctxt, ZRKeyedObjectTarget(), true);
    // The tool changes while nothing asks the window to follow.
    ZRtool = 15;
    ZRInterfaceSetLockCursor(ctxt, ZRKeyedObjectTarget(), true);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorBrowse));
    ZRInterfaceSetLockCursor(ctxt, ZRKeyedObjectTarget(), false);
    EXPECT_FALSE(ZRlockcursor);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorPencil));
}

TEST_F(StackCursor, TheWindowIsToldOnlyOfAChangeUnlessForced)
{
    ZRStack* stack = OpenStack(kZRStackModeToplevel);
    stack->UpdateCursor(true);
    const int shown = m_screen->m_shown;
    stack->UpdateCursor(false);
    stack->MouseMove(5, 5);
    EXPECT_EQ(m_screen->m_shown, shown);
    stack->UpdateCursor(true);
    EXPECT_EQ(m_screen->m_shown, shown + 1);
    // A stack without a window shows nothing and keeps nothing.
    ZRStack* closed = NewMainStack("closed", 1);
    closed->UpdateCursor(true);
    EXPECT_EQ(closed->GetCursor(), nullptr);
}

TEST_F(StackCursor, AHeldCursorBeatsTheDefaultAndReleasingStopsAtNone)
{
    ZRStack* stack = OpenStack(kZRStackModeToplevel);
    ZRCursorSetDefaultCursor(Standard(kZRCursorCross), 7);
    stack->HoldCursor();
    EXPECT_EQ(ZRtemporarycursors, 1u);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorIBeam));
    stack->ReleaseCursor();
    stack->ReleaseCursor();
    EXPECT_EQ(ZRtemporarycursors, 0u);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorCross));
    // A closed stack holds nothing.
    NewMainStack("closed", 1)->HoldCursor();
    EXPECT_EQ(ZRtemporarycursors, 0u);
    // The pointer leaving the window with no press going on lets every hold go.
    stack->HoldCursor();
    stack->MouseLeave();
    EXPECT_EQ(ZRtemporarycursors, 0u);
}

TEST_F(StackCursor, RebuildingTheStandardCursorsDropsTheSettingsThatShowedThem)
{
    ZRStack* stack = OpenStack(kZRStackModeToplevel);
    ZRCursorSetScriptCursor(Standard(kZRCursorIBeam), 9);
    ZRCursorSetDefaultCursor(Standard(kZRCursorCross), 7);
    stack->UpdateCursor(false);
    ZRCursor* old = stack->GetCursor();
    ASSERT_NE(old, nullptr);
    m_screen->ResetCursors();
    EXPECT_EQ(ZRcursor, nullptr);
    EXPECT_EQ(ZRdefaultcursor, nullptr);
    EXPECT_EQ(stack->GetCursor(), nullptr);
    // The next choice is told to the window again, with the new record.
    stack->UpdateCursor(false);
    EXPECT_EQ(stack->GetCursor(), Standard(kZRCursorBrowse));
}

TEST_F(StackCursor, AnImageOfAStandardCursorsNumberReplacesItUntilItGoes)
{
    ZRStack* stack = NewMainStack("s", 1);
    auto* image = new ZRImage();
    image->SetId(9);
    ZRImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(ZRImageBitmapCreate(4, 4, &bitmap));
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            ZRImageBitmapRow(bitmap, y)[x] = 0xFF000000;
    image->SetRect({0, 0, 4, 4});
    ASSERT_TRUE(image->SetBitmap(bitmap, true));
    ZRImageBitmapFree(bitmap);
    image->SetParent(stack);
    stack->AddControl(image);

    m_screen->ResetCursors();
    ASSERT_NE(Standard(kZRCursorIBeam), nullptr);
    EXPECT_EQ(Standard(kZRCursorIBeam)->standard, kZRCursorFromImage);
    EXPECT_EQ(Standard(kZRCursorArrow)->standard, uint32_t(kZRCursorArrow));

    stack->RemoveControl(image);
    delete image;
    m_screen->ResetCursors();
    EXPECT_EQ(Standard(kZRCursorIBeam)->standard, uint32_t(kZRCursorIBeam));
}

TEST_F(StackCursor, AnImageCursorIsFreedWhenReplacedAndNotShownAfterwards)
{
    ZRStack* stack = OpenStack(kZRStackModeToplevel);
    ZRCursor* image = m_screen->CreateCursor(nullptr, 0, 0);
    ASSERT_NE(image, nullptr);
    ZRCursorSetScriptCursor(image, 1001);
    stack->UpdateCursor(false);
    EXPECT_EQ(Shown(stack), -1);
    // Replacing it frees it (the sanitizer would see a leak otherwise), and the stack that showed
    // it shows the new choice at once.
    ZRCursorSetScriptCursor(Standard(kZRCursorPlus), 13);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorPlus));
}

TEST_F(StackCursor, OpeningAndUniconifyingShowTheCursorWithoutWaitingForTheMouse)
{
    ZRtool = 7;
    ZRStack* stack = OpenStack(kZRStackModeToplevelEditable);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorEraser));
    stack->Iconify();
    ZRtool = 15;
    stack->Uniconify();
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorPencil));
    // Opened again while iconified, too.
    stack->Iconify();
    ZRtool = 3;
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevelEditable, nullptr, 0, 0));
    EXPECT_FALSE(stack->IsIconified());
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorBucket));
}

TEST_F(StackCursor, AnEditableFieldShowsTheTextCursorWhileThePointerIsOverIt)
{
    ZRStack* stack = NewMainStack("s", 1);
    auto* field = new ZRField();
    field->SetParent(stack);
    stack->AddControl(field);
    stack->GetCards()->AddObject(field);
    field->SetRect(ZRRectangle{10, 10, 150, 40});
    stack->SetRect(ZRRectangle{100, 100, 300, 200});
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevelEditable, nullptr, 0, 0));

    stack->MouseMove(60, 30);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorIBeam));
    stack->MouseMove(70, 32);
    EXPECT_EQ(ZRtemporarycursors, 1u);  // one hold however long the pointer stays
    stack->MouseMove(250, 150);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorBrowse));
    EXPECT_EQ(ZRtemporarycursors, 0u);

    // Locked text, and a tool other than browse, take no text cursor.
    field->SetFlag(true, kZRFieldFlagLockText);
    stack->MouseMove(60, 30);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorBrowse));
    field->SetFlag(false, kZRFieldFlagLockText);
    ZRtool = 16;
    stack->MouseMove(61, 30);
    EXPECT_EQ(ZRtemporarycursors, 0u);
    ZRtool = 1;

    // The pointer leaving the window, or the field closing, lets the hold go; the next entry
    // holds again.
    stack->MouseMove(60, 30);
    stack->MouseLeave();
    EXPECT_EQ(ZRtemporarycursors, 0u);
    stack->MouseMove(60, 30);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorIBeam));
    stack->Close();
    EXPECT_EQ(ZRtemporarycursors, 0u);
}

TEST_F(StackCursor, OverTheSelectedTextOfTheActiveFieldTheArrowShows)
{
    // The text is measured in its font.
    ASSERT_TRUE(ZRGInitialize());
    ZRStack* stack = NewMainStack("s", 1);
    auto* field = new ZRField();
    field->SetParent(stack);
    stack->AddControl(field);
    stack->GetCards()->AddObject(field);
    field->SetRect(ZRRectangle{10, 10, 200, 40});
    ASSERT_TRUE(field->SetText(0, ZRSTR("selected and not")));
    stack->SetRect(ZRRectangle{100, 100, 300, 200});
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    uint32_t left, right;
    ASSERT_TRUE(field->IndexAtPoint(20, 30, &left));
    ASSERT_TRUE(field->IndexAtPoint(150, 30, &right));
    ASSERT_LT(left + 2, right) << left;
    const ZRPoint selectedPoint{20, 30}, otherPoint{150, 30};

    // A selection of a field that is not the active one shows no arrow.
    field->SetSelectedRange(0, left + 2);
    stack->MouseMove(selectedPoint.x, selectedPoint.y);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorIBeam));
    ZRactivefield = ZRObjectHandle(field);
    stack->MouseMove(int16_t(selectedPoint.x + 1), selectedPoint.y);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorBrowse));
    EXPECT_EQ(ZRStandardCursorShape(kZRCursorBrowse), kZRCursorShapeArrow);
    stack->MouseMove(otherPoint.x, otherPoint.y);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorIBeam));

    // A drag that selects keeps the text cursor; where the release leaves the pointer decides.
    struct Case {
        ZRPoint from, to;
        int32_t shown;
    };
    const Case kCases[] = {
        {otherPoint, selectedPoint, int32_t(kZRCursorBrowse)},  // back over what it selected
        {selectedPoint, otherPoint, int32_t(kZRCursorIBeam)},   // at the selection's end
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.shown);
        ZRactivefield.Clear();
        field->SetSelectedRange(0, 0);
        stack->MouseMove(c.from.x, c.from.y);
        ZRbuttonstate = 1;
        stack->MouseDown(1);
        stack->MouseMove(c.to.x, c.to.y);
        EXPECT_EQ(Shown(stack), int32_t(kZRCursorIBeam));
        ZRbuttonstate = 0;
        stack->MouseUp(1, false);
        uint32_t start, end;
        ASSERT_TRUE(field->GetSelectedRange(&start, &end));
        EXPECT_LT(start, end);
        EXPECT_EQ(Shown(stack), c.shown);
    }
    stack->MouseLeave();
    ZRactivefield.Clear();
    EXPECT_EQ(ZRtemporarycursors, 0u);
    stack->Close();
    ZRFontFreePlatformFonts();
    ZRGFinalize();
}

TEST_F(StackCursor, AToolShapeImageBecomesTheToolsCursor)
{
    ZRStack* stack = OpenStack(kZRStackModeToplevelEditable);
    ZRtool = 2;
    stack->UpdateCursor(false);
    EXPECT_EQ(Shown(stack), int32_t(kZRCursorBrush));

    auto* image = new ZRImage();
    image->SetId(1008);
    ZRImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(ZRImageBitmapCreate(6, 6, &bitmap));
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            ZRImageBitmapRow(bitmap, y)[x] = 0xFF000000;
    image->SetRect({0, 0, 6, 6});
    ASSERT_TRUE(image->SetBitmap(bitmap, true));
    ZRImageBitmapFree(bitmap);
    image->SetParent(stack);
    stack->AddControl(image);

    image->SetAsToolCursor(kZRPropertyBrush);
    ASSERT_NE(ZRbrushcursor.image, nullptr);
    EXPECT_EQ(Standard(kZRCursorBrush)->standard, kZRCursorFromImage);
    // The stack that showed the old brush cursor shows the new one at once.
    EXPECT_EQ(m_screen->GetWindowCursor(stack->GetWindow()), Standard(kZRCursorBrush));
    // Each tool has its own entry.
    image->SetAsToolCursor(kZRPropertySpray);
    EXPECT_EQ(Standard(kZRCursorSpray)->standard, kZRCursorFromImage);
    EXPECT_EQ(Standard(kZRCursorEraser)->standard, uint32_t(kZRCursorEraser));

    ZRImageCursorsFinalize();
    stack->RemoveControl(image);
    delete image;
}

}  // namespace
