// The engine's pointer grab under Xvfb, ended without the engine: refused because another program
// holds the pointer, ended because its window went, or cut short by another program's keyboard
// grab. Each ends the popup menu the grab was for and lets the pointer go. Skipped when Xvfb is
// missing.
#include <gtest/gtest.h>

#include "objects/card.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "support/x_client.h"
#include "x11_screen_fixture.h"

namespace {

class X11PointerGrab : public X11ScreenTest {
protected:
    ZRStack* OpenStack(const char* name, ZRRectangle rect, uint32_t mode)
    {
        ZRStack* stack = NewMainStack(name, 1);
        AddHandler(
            stack->GetCards(), kZRScriptHandlerTypeCommand, "mouseLeave",
            [this, name](ZRExecContext&) { m_log += std::string(name) + " mouseLeave;"; }, kZRExecStatusPass);
        stack->SetRect(rect);
        EXPECT_TRUE(stack->OpenWithMode(rect, mode, nullptr, 0, 0));
        return stack;
    }
    uint32_t XWindowOf(ZRStack* stack) { return m_screen->GetXWindow(stack->GetWindow()); }
};

}  // namespace

TEST_F(X11PointerGrab, AGrabRefusedEndedOrCutShortClosesItsMenuAndLetsThePointerGo)
{
    enum class Way { kRefused, kWindowGone, kKeysTaken };
    struct Case {
        const char* name;
        Way way;
        // What the stacks hear, where the pointer's crossings add nothing of their own.
        const char* log;
    };
    const Case cases[] = {
        {"another program holds the pointer", Way::kRefused, "Owner mouseLeave;"},
        {"the grab's window goes", Way::kWindowGone, nullptr},
        {"another program takes the keyboard", Way::kKeysTaken, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        ZRStack* owner = OpenStack("Owner", ZRRectangle{100, 100, 300, 200}, kZRStackModeToplevel);
        ZRStack* menu = OpenStack("Menu", ZRRectangle{150, 150, 100, 80}, kZRStackModeClosed);
        menu->Close();
        ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(XWindowOf(owner)); }));
        m_x->MovePointer(300, 250);
        ASSERT_TRUE(WaitFor([&] { return ZRmousestack.Get() == owner; }));
        if (c.way == Way::kKeysTaken) {
            m_screen->SetInputFocus(owner->GetWindow());
            ASSERT_TRUE(WaitFor([&] { return owner->GetState(kZRStackStateActivated); }));
        }
        if (c.way == Way::kRefused)
            m_x->HoldPointer(true);

        ZRCard* card = owner->GetCurrentCard();
        ASSERT_TRUE(card->OpenPopupMenu(menu));
        ASSERT_TRUE(menu->OpenWithMode(ZRRectangle{150, 150, 100, 80}, kZRStackModePopup, nullptr, 0, 0));
        ASSERT_TRUE(card->IsTrackingPopupMenu());
        if (c.way != Way::kRefused) {
            EXPECT_TRUE(m_x->PointerGrabbed());
        }
        if (c.way == Way::kWindowGone)
            m_x->Unmap(XWindowOf(owner));
        if (c.way == Way::kKeysTaken)
            m_x->HoldKeyboard(true);

        EXPECT_TRUE(WaitFor([&] { return !menu->IsOpenInWindow(); }));
        EXPECT_FALSE(card->IsTrackingPopupMenu());
        if (c.way == Way::kRefused)
            m_x->HoldPointer(false);
        if (c.way == Way::kKeysTaken)
            m_x->HoldKeyboard(false);
        EXPECT_FALSE(m_x->PointerGrabbed());
        if (c.log != nullptr) {
            EXPECT_EQ(m_log, c.log);
        }
        owner->Close();
        ZRmousestack.Clear();
    }
}
