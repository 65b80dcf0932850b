// Drags from another program (XDND) over a stack window: the card's controls get the drag
// messages, the dragged data is on the drag board while the drag is over the window, the program
// is told the action a script chose (a move it did not ask for offered as a copy), a drop reads
// its data and is answered with the action taken, leaving or dropping empties the board, and the
// keys held while it runs are the modifiers its messages see.
// Skipped when Xvfb is missing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "controls/control.h"
#include "foundation/auto_ref.h"
#include "library/drag_and_drop.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "platform/x11_display.h"
#include "runtime/clipboard.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "support/script_harness.h"
#include "support/x_client.h"
#include "support/x_drag_source.h"
#include "x11_screen_fixture.h"

namespace {

class X11Drag : public X11ScreenTest {
protected:
    bool WaitFor(const std::function<bool()>& condition) { return X11ScreenTest::WaitFor(condition, 250); }

    // A stack at 100,100 whose one control covers its card; the card logs the drag messages, and
    // on "dragEnter" takes the drag with the action given (none: leaves it alone); on "dragDrop"
    // it logs the dragged text.
    ZRStack* OpenDropStack(uint32_t action)
    {
        ZRStack* stack = NewMainStack("Drops", 1);
        ZRCard* card = stack->GetCards();
        TestControl* control = NewControl(stack, kZRObjectTypeButton, 5, "target");
        control->SetRect(ZRRectangle{0, 0, 200, 150});
        card->AddObject(control);
        for (const char* message : {"dragEnter", "dragMove", "dragLeave", "dragDrop"})
            AddHandler(
                card, kZRScriptHandlerTypeCommand, message,
                [this, message, action](ZRExecContext&) {
                    const std::string name = message;
                    if (name == "dragMove" && m_log.find("dragMove") != std::string::npos)
                        return;
                    m_log += name;
                    m_keys += std::to_string(ZRmodifierstate) + ";";
                    if (name == "dragEnter" && action != kZRDragActionNone)
                        ZRDragAndDropSetAction(action);
                    if (name == "dragDrop") {
                        ZRAutoRef<ZRStringRef> text;
                        m_log += ZRClipboard::Drag().CopyAsText(text.Out()) ? " " + ScriptHarness::Text(text.Get())
                                                                            : " (no text)";
                    }
                    m_log += ";";
                },
                kZRExecStatusPass);
        stack->SetRect(ZRRectangle{100, 100, 200, 150});
        EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
        const uint32_t xid = m_screen->GetXWindow(stack->GetWindow());
        EXPECT_TRUE(WaitFor([&] { return m_x->IsShown(xid); }));
        return stack;
    }

    std::string m_log;
    // The modifier keys as each logged message saw them.
    std::string m_keys;
};

TEST_F(X11Drag, ADropFromAnotherProgramReachesTheCardWithItsDataAndAnswersTheAction)
{
    struct {
        uint32_t action;
        const char* asked;
        bool accepted;
        const char* answered;
    } const cases[] = {
        {kZRDragActionCopy, "XdndActionCopy", true, "XdndActionCopy"},
        {kZRDragActionMove, "XdndActionMove", true, "XdndActionMove"},
        // A move the program did not ask for is offered as a copy.
        {kZRDragActionMove, "XdndActionCopy", true, "XdndActionCopy"},
        {kZRDragActionNone, "XdndActionCopy", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked + std::string(" for action ") + std::to_string(c.action));
        m_log.clear();
        ZRStack* stack = OpenDropStack(c.action);
        XDragSource source(m_name);
        ASSERT_TRUE(source.IsOpen());
        source.Start(m_screen->GetXWindow(stack->GetWindow()), 150, 150, c.asked, "dragged words", true);
        ASSERT_TRUE(WaitFor([&] { return source.Done(); }));
        EXPECT_TRUE(source.finished);
        EXPECT_EQ(source.statusAccepted, c.accepted);
        EXPECT_EQ(source.statusAction, c.answered);
        EXPECT_EQ(source.finishAccepted, c.accepted);
        EXPECT_EQ(source.finishAction, c.answered);
        if (c.accepted) {
            EXPECT_EQ(m_log, "dragEnter;dragMove;dragDrop dragged words;");
            EXPECT_EQ(source.reads, 1);
        } else {
            EXPECT_EQ(m_log.find("dragDrop"), std::string::npos) << m_log;
        }
        EXPECT_TRUE(ZRClipboard::Drag().IsEmpty());
        EXPECT_FALSE(ZRDragAndDropIsRunning());
        stack->Close();
    }
}

// A program that owns the dragged data but never gives it costs the drop its reply time-outs, not
// a hang: the card hears the drop without text and the program is told the drop is finished.
TEST_F(X11Drag, ADropWhoseProgramNeverGivesItsDataEndsWithoutIt)
{
    ZRStack* stack = OpenDropStack(kZRDragActionCopy);
    XDragSource source(m_name);
    ASSERT_TRUE(source.IsOpen());
    source.silent = true;
    source.Start(m_screen->GetXWindow(stack->GetWindow()), 150, 150, "XdndActionCopy", "never sent", true);
    ASSERT_TRUE(X11ScreenTest::WaitFor([&] { return source.Done(); }, 350));
    EXPECT_TRUE(source.finished);
    EXPECT_GE(source.reads, 1);
    EXPECT_EQ(m_log, "dragEnter;dragMove;dragDrop (no text);");
    EXPECT_TRUE(ZRClipboard::Drag().IsEmpty());
    EXPECT_FALSE(ZRDragAndDropIsRunning());
}

// The control dropped on was entered as a drop target only: when the dropping program has the
// pointer back, the control is not told it was left, as it was never told it was entered.
TEST_F(X11Drag, TheControlDroppedOnHearsNoMouseLeaveWithoutItsMouseEnter)
{
    ZRStack* stack = OpenDropStack(kZRDragActionCopy);
    for (const char* message : {"mouseEnter", "mouseLeave"})
        AddHandler(
            stack->GetCards(), kZRScriptHandlerTypeCommand, message,
            [this, message](ZRExecContext&) { m_log += std::string(message) + ";"; }, kZRExecStatusPass);
    XDragSource source(m_name);
    ASSERT_TRUE(source.IsOpen());
    source.Start(m_screen->GetXWindow(stack->GetWindow()), 150, 150, "XdndActionCopy", "dropped", true);
    ASSERT_TRUE(WaitFor([&] { return source.Done(); }));
    X11ScreenTest::WaitFor([] { return false; }, 5);
    EXPECT_EQ(m_log, "dragEnter;dragMove;dragDrop dropped;");
    EXPECT_EQ(ZRmousecontrol.Get(), nullptr);
}

TEST_F(X11Drag, ADragThatLeavesWithoutDroppingEmptiesTheBoard)
{
    ZRStack* stack = OpenDropStack(kZRDragActionCopy);
    XDragSource source(m_name);
    ASSERT_TRUE(source.IsOpen());
    source.Start(m_screen->GetXWindow(stack->GetWindow()), 150, 150, "XdndActionCopy", "never dropped", false);
    ASSERT_TRUE(WaitFor([&] { return source.Done(); }));
    ASSERT_TRUE(WaitFor([&] { return m_log.find("dragLeave") != std::string::npos; }));
    EXPECT_EQ(m_log, "dragEnter;dragMove;dragLeave;");
    EXPECT_TRUE(source.statusAccepted);
    EXPECT_FALSE(source.finished);
    EXPECT_EQ(source.reads, 0);
    EXPECT_TRUE(ZRClipboard::Drag().IsEmpty());
    EXPECT_FALSE(ZRDragAndDropIsRunning());
}

TEST_F(X11Drag, TheKeysHeldDuringADropFromAnotherProgramAreTheModifiersWhileItsMessagesRun)
{
    ZRStack* stack = OpenDropStack(kZRDragActionCopy);
    m_x->Key("Shift_L", true);
    m_x->Key("Control_L", true);
    m_x->Sync();
    ZRmodifierstate = 0x80;
    XDragSource source(m_name);
    ASSERT_TRUE(source.IsOpen());
    source.Start(m_screen->GetXWindow(stack->GetWindow()), 150, 150, "XdndActionCopy", "held", true);
    ASSERT_TRUE(WaitFor([&] { return source.Done(); }));
    m_x->Key("Control_L", false);
    m_x->Key("Shift_L", false);
    m_x->Sync();
    EXPECT_EQ(m_log, "dragEnter;dragMove;dragDrop held;");
    EXPECT_EQ(m_keys, "3;3;3;");
    EXPECT_EQ(ZRmodifierstate, 0x80);
}

// Another program's drag that stays on one point is heard again when the keys held change, so
// that a handler can offer another action, and not while nothing changes.
TEST_F(X11Drag, ADragMoveToTheSamePointIsHeardAgainOnlyWhenTheKeysChange)
{
    ZRStack* stack = NewMainStack("Moves", 1);
    TestControl* control = NewControl(stack, kZRObjectTypeButton, 5, "target");
    control->SetRect(ZRRectangle{0, 0, 200, 150});
    stack->GetCards()->AddObject(control);
    AddHandler(
        stack->GetCards(), kZRScriptHandlerTypeCommand, "dragMove",
        [this](ZRExecContext&) { m_keys += std::to_string(ZRmodifierstate) + ";"; }, kZRExecStatusPass);
    stack->SetRect(ZRRectangle{100, 100, 200, 150});
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    ZRmodifierstate = 0;
    ZRDragAndDropWindowEnter(stack);
    for (uint16_t keys : {0, 0, 2, 2, 0}) {
        ZRmodifierstate = keys;
        ZRDragAndDropWindowMove(stack, 50, 50);
    }
    ZRDragAndDropWindowLeave(stack);
    ZRmodifierstate = 0;
    EXPECT_EQ(m_keys, "0;2;0;");
}

}  // namespace
