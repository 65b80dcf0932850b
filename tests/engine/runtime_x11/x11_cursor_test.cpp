// Cursors and the tooltip on an X display: the standard cursors are the server's, the pointer
// entering a stack's window shows the stack's choice there, and a control's tooltip opens as a
// window of its own once the pointer rests over the control.
#include <gtest/gtest.h>

#include <set>

#include "controls/field.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/stack_cursor.h"
#include "objects/tooltip.h"
#include "runtime/cursor.h"
#include "x11_screen_fixture.h"

namespace {

class X11Cursor : public X11ScreenTest {
protected:
    void SetUp() override
    {
        X11ScreenTest::SetUp();
        if (!m_started)
            return;
        m_screen->ResetCursors();
        ZRtool = 1;
        m_x->MovePointer(1270, 790);
    }
    void TearDown() override
    {
        if (m_started) {
            ZRTooltipDestroy();
            ZRCursorReleaseSettings();
            ZRmousecontrol.Clear();
            ZRValueRelease(ZRtooltipfont);
            ZRValueRelease(ZRtooltipbackcolor);
            ZRtooltipfont = nullptr;
            ZRtooltipbackcolor = nullptr;
        }
        X11ScreenTest::TearDown();
    }

    ZRStack* OpenStack(const char* name, ZRRectangle rect, uint32_t mode)
    {
        ZRStack* stack = NewMainStack(name, 1);
        stack->SetRect(rect);
        EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), mode, nullptr, 0, 0));
        EXPECT_TRUE(WaitFor([&] { return m_x->IsShown(m_screen->GetXWindow(stack->GetWindow())); }));
        return stack;
    }
};

TEST_F(X11Cursor, StandardCursorsAreTheServersOwn)
{
    std::set<uint32_t> handles;
    for (uint32_t index = 0; index < kZRStandardCursorCount; ++index) {
        ZRCursor* cursor = m_screen->GetStandardCursor(index);
        ASSERT_NE(cursor, nullptr);
        EXPECT_NE(cursor->handle, 0u) << index;
        handles.insert(cursor->handle);
    }
    EXPECT_EQ(handles.size(), size_t(kZRStandardCursorCount));
    // The server's cursors are two-colour: images made into cursors are fitted to that.
    EXPECT_FALSE(ZRcursoralpha);
    EXPECT_TRUE(ZRcursormonochrome);
    EXPECT_GE(ZRcursormaxsize, 16u);
}

TEST_F(X11Cursor, ThePointerEnteringAWindowShowsTheStacksChoice)
{
    ZRCursorSetDefaultCursor(m_screen->GetStandardCursor(kZRCursorCross), kZRCursorCross);
    ZRStack* stack = OpenStack("Cursor", ZRRectangle{100, 100, 200, 150}, kZRStackModeToplevel);
    m_x->MovePointer(150, 150);
    ASSERT_TRUE(WaitFor(
        [&] { return m_screen->GetWindowCursor(stack->GetWindow()) == m_screen->GetStandardCursor(kZRCursorCross); }));
    // The script's cursor replaces it at once over the window under the pointer.
    ZRmousestack.Assign(stack);
    ZRCursorSetScriptCursor(m_screen->GetStandardCursor(kZRCursorIBeam), kZRCursorIBeam);
    ZRCursorUpdateMouseStack();
    EXPECT_EQ(m_screen->GetWindowCursor(stack->GetWindow()), m_screen->GetStandardCursor(kZRCursorIBeam));
}

TEST_F(X11Cursor, OverSelectedTextTheArrowShowsAndElsewhereInTheFieldTheTextCursor)
{
    ZRStack* stack = NewMainStack("Selection", 1);
    auto* field = new ZRField();
    field->SetParent(stack);
    stack->AddControl(field);
    stack->GetCards()->AddObject(field);
    field->SetRect(ZRRectangle{10, 10, 280, 40});
    ASSERT_TRUE(field->SetText(0, ZRSTR("the first words and the last ones")));
    stack->SetRect(ZRRectangle{100, 100, 300, 150});
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(m_screen->GetXWindow(stack->GetWindow())); }));
    ZRCursor* arrow = m_screen->GetStandardCursor(kZRCursorBrowse);
    ZRCursor* text = m_screen->GetStandardCursor(kZRCursorIBeam);
    const auto shown = [&] { return m_screen->GetWindowCursor(stack->GetWindow()); };

    // The user drags over the first words: the text cursor stays while the selection grows, and
    // the pointer left over the selection shows the arrow.
    m_x->MovePointer(250, 130);
    ASSERT_TRUE(WaitFor([&] { return shown() == text; }));
    m_x->Button(1, true);
    ASSERT_TRUE(WaitFor([&] { return field->GetState(kZRControlStatePressed); }));
    m_x->MovePointer(180, 130);
    m_x->MovePointer(130, 130);
    ASSERT_TRUE(WaitFor([&] {
        uint32_t start, end;
        return field->GetSelectedRange(&start, &end) && end > start + 8;
    }));
    EXPECT_EQ(shown(), text);
    m_x->Button(1, false);
    ASSERT_TRUE(WaitFor([&] { return shown() == arrow; }));
    EXPECT_EQ(ZRStandardCursorShape(kZRCursorBrowse), kZRCursorShapeArrow);
    // Beside the selection the text cursor, back over it the arrow.
    m_x->MovePointer(370, 130);
    ASSERT_TRUE(WaitFor([&] { return shown() == text; }));
    m_x->MovePointer(200, 130);
    ASSERT_TRUE(WaitFor([&] { return shown() == arrow; }));
}

TEST_F(X11Cursor, AControlsTooltipOpensInAWindowOfItsOwn)
{
    ZRtooltipdelay = 50;
    ZRtooltipdisplaytime = 5000;
    ZRtooltipfontsize = 12;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("Helvetica", 9, &ZRtooltipfont));
    ASSERT_TRUE(ZRStringCreateWithCString("255,255,207", &ZRtooltipbackcolor));
    ASSERT_TRUE(ZRTooltipCreate());
    ZRTooltip* tip = ZRTooltipGet();

    ZRStack* stack = NewMainStack("Tips", 1);
    stack->SetRect(ZRRectangle{200, 200, 200, 150});
    TestControl* button = NewControl(stack, kZRObjectTypeButton, 5, "b");
    button->SetRect(ZRRectangle{20, 20, 100, 40});
    stack->GetCurrentCard()->AddObject(button);
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRStringCreateWithCString("Saves the file", text.Out()));
    button->SetToolTip(text.Get());
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModePalette, nullptr, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(m_screen->GetXWindow(stack->GetWindow())); }));

    m_x->MovePointer(250, 240);
    ASSERT_TRUE(WaitFor([&] { return tip->IsOpenInWindow(); }));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(m_screen->GetXWindow(tip->GetWindow())); }));
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(m_x->GetGeometry(m_screen->GetXWindow(tip->GetWindow()), &x, &y, &width, &height));
    EXPECT_EQ(width, tip->GetRect().width);
    EXPECT_GE(y, 240);

    // Moving off the control to the bare card closes it.
    m_x->MovePointer(350, 320);
    ASSERT_TRUE(WaitFor([&] { return !tip->IsOpenInWindow(); }));
}

}  // namespace
