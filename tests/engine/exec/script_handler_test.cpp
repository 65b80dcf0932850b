// A handler's body run against a context: the statuses statements leave and what the handler makes
// of them.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"
#include "syntax/statement.h"

namespace {

// A statement that leaves a given status (an error is recorded first), and may set exit to top.
class FixtureStatement : public ZRStatement {
public:
    // The line is both what the statement notes in the ran list and, with column 3, the position
    // in recorded errors. The list is borrowed and must outlive the statement.
    FixtureStatement(uint16_t line, ZRExecStatus status, std::vector<uint16_t>* ran, bool exitToTop = false)
        : m_status(status), m_ran(ran), m_exitToTop(exitToTop)
    {
        m_line = line;
        m_column = 3;
    }
    void Exec(ZRExecContext& ctxt) override
    {
        // Noted before the outcome is decided, so a statement that fails counts as run.
        m_ran->push_back(m_line);
        if (m_exitToTop)
            ZRexittotop = true;
        if (m_status == kZRExecStatusError)
            ctxt.ThrowError(5);
        else
            ctxt.SetStatus(m_status);
    }

private:
    ZRExecStatus m_status;
    std::vector<uint16_t>* m_ran;
    bool m_exitToTop;
};

// A statement that asks for deferred work (as deleting an object does), or that notes whether any
// is still waiting when it runs.
class DeferringStatement : public ZRStatement {
public:
    DeferringStatement(bool asks, std::vector<uint32_t>* seen) : m_asks(asks), m_seen(seen) {}
    void Exec(ZRExecContext&) override
    {
        // A statement that asks notes nothing, so the list holds the findings of the others alone.
        if (m_asks)
            ZRdeferredwork |= kZRDeferredWorkRedraw;
        else
            m_seen->push_back(ZRdeferredwork);
    }

private:
    bool m_asks;
    std::vector<uint32_t>* m_seen;
};

std::string ErrorText()
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
    return ZRStringGetCString(text.Get());
}

class HandlerBodyTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZREngineCreateNames());
        ZRErrorListClear(&ZRexecerrors);
        ZRmessagepassed = false;
        ZRexittotop = false;
        // Creating the name comes after the engine's names are set up, and the teardown resets it
        // before they are released. The name "h" shows up at the end of the handler's error
        // entries.
        ASSERT_TRUE(ZRNameCreateWithNativeChars("h", 1, m_name.Out()));
    }
    void TearDown() override
    {
        ZRErrorListClear(&ZRexecerrors);
        ZRmessagepassed = false;
        ZRexittotop = false;
        m_name.Reset();
        ZREngineReleaseNames();
    }
    ZRAutoRef<ZRNameRef> m_name;
};

}  // namespace

TEST_F(HandlerBodyTest, StatusesOfStatementsBecomeTheHandlers)
{
    struct Case {
        const char* name;
        ZRExecStatus second;  // the status the second of three statements leaves
        bool exitToTop;
        ZRExecStatus result;
        size_t ran;
        const char* errors;
        bool passed;
    };
    // Just the plain normal case reaches the third statement. An error adds two entries, the
    // statement's own and then 241 with the handler's name. Leaving a loop that isn't there gives
    // 241 alone. The exit, exit switch and return statuses end the body but come out as normal.
    // Pass sets ZRmessagepassed, while pass to top does not. Under exit to top even an error
    // returns normal, though both entries are still recorded.
    static const Case kCases[] = {
        {"normal", kZRExecStatusNormal, false, kZRExecStatusNormal, 3, "", false},
        {"error", kZRExecStatusError, false, kZRExecStatusError, 2, "5,2,3\n241,2,3,h", false},
        {"exit repeat outside a loop", kZRExecStatusExitRepeat, false, kZRExecStatusError, 2, "241,2,3,h", false},
        {"next repeat outside a loop", kZRExecStatusNextRepeat, false, kZRExecStatusError, 2, "241,2,3,h", false},
        {"exit", kZRExecStatusExitHandler, false, kZRExecStatusNormal, 2, "", false},
        {"exit switch", kZRExecStatusExitSwitch, false, kZRExecStatusNormal, 2, "", false},
        {"return", kZRExecStatusReturn, false, kZRExecStatusNormal, 2, "", false},
        {"pass", kZRExecStatusPass, false, kZRExecStatusPass, 2, "", true},
        {"pass to top", kZRExecStatusPassToTop, false, kZRExecStatusPassToTop, 2, "", false},
        {"not handled", kZRExecStatusNotHandled, false, kZRExecStatusNotHandled, 2, "", false},
        {"exit to top", kZRExecStatusNormal, true, kZRExecStatusNormal, 2, "", false},
        {"error under exit to top", kZRExecStatusError, true, kZRExecStatusNormal, 2, "5,2,3\n241,2,3,h", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The error list and both flags are global, and some cases set them, so each case starts
        // by clearing them.
        ZRErrorListClear(&ZRexecerrors);
        ZRmessagepassed = false;
        ZRexittotop = false;
        // Declared before the handler, so it is destroyed after the handler whose statements point
        // to it.
        std::vector<uint16_t> ran;
        ZRScriptHandler handler(kZRScriptHandlerTypeCommand, false);
        handler.SetName(m_name.Get());
        handler.AppendStatement(new (std::nothrow) FixtureStatement(1, kZRExecStatusNormal, &ran));
        handler.AppendStatement(new (std::nothrow) FixtureStatement(2, c.second, &ran, c.exitToTop));
        handler.AppendStatement(new (std::nothrow) FixtureStatement(3, kZRExecStatusNormal, &ran));
        ZRExecContext context(nullptr, nullptr, &handler);
        EXPECT_EQ(handler.RunBody(context), c.result);
        EXPECT_EQ(ran.size(), c.ran);
        EXPECT_EQ(ErrorText(), c.errors);
        EXPECT_EQ(ZRmessagepassed, c.passed);
        // The statement runner leaves the context normal between statements.
        EXPECT_EQ(context.GetStatus(), kZRExecStatusNormal);
    }
}

TEST_F(HandlerBodyTest, AFailureIsNotRunAgainWhenNoDebuggerTakesIt)
{
    std::vector<uint16_t> ran;
    ZRScriptHandler handler(kZRScriptHandlerTypeCommand, false);
    handler.SetName(m_name.Get());
    handler.AppendStatement(new (std::nothrow) FixtureStatement(1, kZRExecStatusError, &ran));
    ZRExecContext context(nullptr, nullptr, &handler);
    // A breakpoint makes the debugger active, but no debugger answers the failure.
    ASSERT_TRUE(ZRDebugAddBreakpoint(nullptr, 40, nullptr));
    EXPECT_EQ(handler.RunBody(context), kZRExecStatusError);
    // A single run shows that the failed statement was not tried again although the debugger was
    // active.
    EXPECT_EQ(ran.size(), 1u);
    // Takes away the breakpoint, and the next line puts the global ZRsuppresserrors at 0, so later
    // tests start without this one's debugger state.
    ZRDebugReset();
    ZRsuppresserrors = 0;
}

TEST_F(HandlerBodyTest, DeferredWorkIsDoneAfterEachStatementOfTheBody)
{
    std::vector<uint32_t> seen;
    ZRScriptHandler handler(kZRScriptHandlerTypeCommand, false);
    handler.SetName(m_name.Get());
    handler.AppendStatement(new (std::nothrow) DeferringStatement(true, &seen));
    handler.AppendStatement(new (std::nothrow) DeferringStatement(false, &seen));
    ZRExecContext context(nullptr, nullptr, &handler);
    // Starts from no waiting work, so the redraw request of the first statement is the one that
    // could still be seen by the second.
    ZRdeferredwork = 0;
    EXPECT_EQ(handler.RunBody(context), kZRExecStatusNormal);
    // One element with the value 0: the second statement ran once and found the request already
    // dealt with. Work left until the end of the body would show here as a nonzero value.
    EXPECT_EQ(seen, std::vector<uint32_t>{0});
    ZRdeferredwork = 0;
}
