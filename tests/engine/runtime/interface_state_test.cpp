// The interface settings around nested runs: a timed message delivered during a wait runs with
// reset settings and the waiting run finds its own again; the main loop's step resets them after
// a run; and the snapshot's reset rules (lockcursor, error lists, object handles).
#include <gtest/gtest.h>

#include <string>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/message_path.h"
#include "objects/card_history.h"
#include "runloop_fixture.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"

namespace {

// Checks what happens to the global interface settings when one run is nested in another, when the
// main loop finishes a step, and when a snapshot is saved and restored. Tests set the globals as a
// handler would, let the wait or the loop deliver a message, and compare the settings, written out
// as text, before and after. As the settings are shared by the whole program, they are put back
// after each test.
class InterfaceState : public RunloopTest {
public:
    void TearDown() override
    {
        // This reset keeps the script cursor while lockcursor is on, so both are cleared by hand
        // afterwards.
        ZRResetInterfaceState(true);
        ZRlockcursor = false;
        ZRscriptcursor = false;
        ZRerrorobject.Clear();
        RunloopTest::TearDown();
    }
};

std::string Settings()
{
    std::string text;
    text += ZRlockmessages ? "lockmessages " : "";
    text += ZRlockerrordialogs ? "lockerrordialogs " : "";
    text += ZRlockrecent ? "lockrecent " : "";
    text += ZRbusycursor ? "busy " : "";
    text += ZRexittotop ? "exittotop " : "";
    text += ZRsuppresserrors > 0 ? "suppress " : "";
    text += ZRdynamicpath ? "dynamicpath " : "";
    return text;
}

}  // namespace

TEST_F(InterfaceState, ATimedMessageRunsWithItsOwnSettingsAndTheWaitingRunGetsItsBack)
{
    LoggingObject* a = NewObject("a");
    // The callback captures nothing and so can reach only a static. It is cleared because a static
    // keeps its text when the test is repeated.
    static std::string s_seen;
    s_seen.clear();
    m_onDeliver = [](RunloopTest*, ZRObject*, ZRNameRef) {
        s_seen = Settings();
        // What the message sets does not reach the waiting run.
        ZRlockrecent = true;
        ZRSetBusyCursor();
    };
    ZRlockmessages = true;
    ZRlockerrordialogs = true;
    ZRsuppresserrors = 2;
    ZRdynamicpath = true;
    ZRSetBusyCursor();
    AddEngineMessage(a, "tick", 0);
    EXPECT_FALSE(m_screen->Wait(1, true, false));
    EXPECT_EQ(s_seen, "");
    // The busy cursor listed is the one the waiting run set itself; lockrecent, set by the
    // message, is absent.
    EXPECT_EQ(Settings(), "lockmessages lockerrordialogs busy suppress dynamicpath ");
    // Checked separately because the text shows only that the count is above zero, not that it is
    // still 2.
    EXPECT_EQ(ZRsuppresserrors, 2);
}

TEST_F(InterfaceState, TheMainLoopStepResetsWhatARunLeft)
{
    LoggingObject* a = NewObject("a");
    m_onDeliver = [](RunloopTest*, ZRObject*, ZRNameRef) { ZRlockmessages = true; };
    AddEngineMessage(a, "run", 0);
    AddEngineMessage(a, "later", 10);  // keeps the loop going
    ZRlockmessages = true;              // as a handler leaves it
    ZRexittotop = true;
    EXPECT_TRUE(ZREngineRunLoopIteration());
    EXPECT_EQ(Settings(), "");
}

TEST_F(InterfaceState, TheEndOfARunKeepsTheScriptCursorOnlyWithLockCursor)
{
    struct Case {
        bool lockCursor;
        bool endOfRun;
        bool scriptCursorAfter;
        bool busyAfter;
    };
    static constexpr Case kCases[] = {
        {false, true, false, false},
        {true, true, true, false},
        {false, false, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "lockcursor " << c.lockCursor << " end of run " << c.endOfRun);
        // The previous case may have left the lock on. It comes off before the cursors are set,
        // and the case's own lock goes on last.
        ZRlockcursor = false;
        ZRSetBusyCursor();
        ZRscriptcursor = true;
        ZRlockcursor = c.lockCursor;
        ZRResetInterfaceState(c.endOfRun);
        EXPECT_EQ(ZRscriptcursor, c.scriptCursorAfter);
        EXPECT_EQ(ZRbusycursor, c.busyAfter);
    }
}

TEST_F(InterfaceState, ARestoredSnapshotDoesNotPointAtAnObjectThatWent)
{
    LoggingObject* a = NewObject("a");
    LoggingObject* b = NewObject("b");
    ZRerrorobject.Assign(a);
    ZRerrorlockowner.Assign(b);
    ZRInterfaceState saved;
    saved.Save();
    ZRResetInterfaceState(false);
    EXPECT_FALSE(ZRerrorlockowner.IsValid());
    DeleteObject(a);
    // Pointing the handle at a live object first shows that Restore really writes it: a handle
    // left alone would still give b, not null.
    ZRerrorobject.Assign(b);
    saved.Restore();
    EXPECT_EQ(ZRerrorobject.Get(), nullptr);
    EXPECT_EQ(ZRerrorlockowner.Get(), b);
}
