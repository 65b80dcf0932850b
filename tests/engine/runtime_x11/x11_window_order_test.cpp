// The order of the engine's windows on an Xvfb display without a window manager: an activated
// stack comes forward with the palettes ahead of it and stays below a window kept on top, over
// another program's window; a raised one goes below what is ahead of it in the list; and the
// restack itself puts windows in order from any order. Skipped when Xvfb is missing.
#include <gtest/gtest.h>

#include <vector>

#include "objects/stack.h"
#include "objects/stack_list.h"
#include "platform/x11_display.h"
#include "runtime/globals.h"
#include "support/x_client.h"
#include "x11_screen_fixture.h"
#include "x11_window_style.h"

namespace {

class X11WindowOrder : public X11ScreenTest {
protected:
    // Palettes float ahead of the plain stacks, as they do from engine start.
    void SetUp() override
    {
        X11ScreenTest::SetUp();
        ZRraisepalettes = true;
    }
    void TearDown() override
    {
        ZRraisepalettes = false;
        X11ScreenTest::TearDown();
    }

    ZRStack* OpenStack(const char* name, ZRRectangle rect, uint32_t mode, uint16_t decorations = 0)
    {
        ZRStack* stack = NewMainStack(name, 1);
        if (decorations != 0) {
            stack->SetFlag(true, kZRStackFlagDecorationsExplicit);
            stack->SetDecorations(decorations);
        }
        stack->SetRect(rect);
        EXPECT_TRUE(stack->OpenWithMode(rect, mode, nullptr, 0, 0));
        EXPECT_TRUE(WaitFor([&] { return m_x->IsShown(XWindowOf(stack)); }));
        return stack;
    }
    uint32_t XWindowOf(ZRStack* stack) { return m_screen->GetXWindow(stack->GetWindow()); }
};

}  // namespace

TEST_F(X11WindowOrder, AnActivatedStackComesForwardWithThePalettesBelowAWindowKeptOnTop)
{
    ZRStack* plain = OpenStack("Plain", ZRRectangle{100, 100, 200, 150}, kZRStackModeToplevel);
    ZRStack* other = OpenStack("Other", ZRRectangle{150, 150, 200, 150}, kZRStackModeToplevel);
    ZRStack* palette = OpenStack("Palette", ZRRectangle{400, 100, 100, 100}, kZRStackModePalette);
    ZRStack* system = OpenStack("System", ZRRectangle{600, 100, 100, 100}, kZRStackModeToplevel,
                                kZRDecorationTitle | kZRX11DecorationSystem);
    const uint32_t foreign = m_x->MakeWindow(50, 50, 600, 400);
    const std::vector<uint32_t> before{foreign, XWindowOf(system), XWindowOf(palette), XWindowOf(other),
                                       XWindowOf(plain)};
    EXPECT_EQ(m_x->ShownWindowsTopFirst(), before);

    m_screen->SetInputFocus(plain->GetWindow());
    const std::vector<uint32_t> activated{XWindowOf(system), XWindowOf(palette), XWindowOf(plain), foreign,
                                          XWindowOf(other)};
    EXPECT_TRUE(WaitFor([&] { return m_x->ShownWindowsTopFirst() == activated; }));
    EXPECT_EQ(ZRstacks->GetAt(0), palette);

    // Raised without coming forward in the list, a stack stays below the one ahead of it; brought
    // forward first (as "go" does) it comes to the top, below the window kept on top.
    m_x->Raise(foreign);
    palette->Close();
    m_screen->RaiseWindow(other->GetWindow());
    m_x->Sync();
    EXPECT_EQ(m_x->ShownWindowsTopFirst(),
              (std::vector<uint32_t>{foreign, XWindowOf(system), XWindowOf(plain), XWindowOf(other)}));
    ZRstacks->Restack(other);
    m_screen->RaiseWindow(other->GetWindow());
    m_x->Sync();
    EXPECT_EQ(m_x->ShownWindowsTopFirst(),
              (std::vector<uint32_t>{XWindowOf(system), XWindowOf(other), foreign, XWindowOf(plain)}));
}

TEST_F(X11WindowOrder, TheRestackPutsWindowsDirectlyBelowOneAnother)
{
    const uint32_t a = m_x->MakeWindow(10, 10, 50, 50);
    const uint32_t b = m_x->MakeWindow(20, 20, 50, 50);
    const uint32_t c = m_x->MakeWindow(30, 30, 50, 50);
    ASSERT_EQ(m_x->ShownWindowsTopFirst(), (std::vector<uint32_t>{c, b, a}));
    ZRHostDisplay* display = m_screen->GetHostDisplay();
    const uint32_t onTop[] = {a, b};
    ZRHostWindowsRestack(display, 0, onTop, 2);
    m_x->Sync();
    EXPECT_EQ(m_x->ShownWindowsTopFirst(), (std::vector<uint32_t>{a, b, c}));
    const uint32_t below[] = {c};
    ZRHostWindowsRestack(display, a, below, 1);
    m_x->Sync();
    EXPECT_EQ(m_x->ShownWindowsTopFirst(), (std::vector<uint32_t>{a, c, b}));
    // In order already: nothing moves.
    ZRHostWindowsRestack(display, a, below, 1);
    m_x->Sync();
    EXPECT_EQ(m_x->ShownWindowsTopFirst(), (std::vector<uint32_t>{a, c, b}));
}
