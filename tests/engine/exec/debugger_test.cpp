// The debugger's breakpoints and watches as the texts the debugger sets and reads back.
#include <gtest/gtest.h>

#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "runtime/engine_names.h"

namespace {

ZRAutoRef<ZRStringRef> Text(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

std::string Native(ZRStringRef string)
{
    return std::string(ZRStringGetCString(string));
}

class DebuggerTest : public testing::Test {
protected:
    void TearDown() override { ZRDebugReset(); }
};

}  // namespace

TEST_F(DebuggerTest, WatchesOfGlobalsReadBackAsSet)
{
    struct Case { const char* set; const char* read; size_t count; };
    static constexpr Case kCases[] = {
        {",,gX,c", ",,gX,c", 1},
        {",,gX", ",,gX,", 1},
        {",,gX,a,b", ",,gX,a,b", 1},  // the condition is the rest of the line
        {",,gX,c\n,,gY,d", ",,gX,c\n,,gY,d", 2},
        {"", "", 0},
        {"\n\n", "", 0},
        // A handler without an object, or an object that names nothing, gives no watch.
        {",h,gX,c", "", 0},
        {"button 1,h,v,c", "", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.set);
        ASSERT_TRUE(ZRDebugSetWatchedVariables(nullptr, Text(c.set).Get()));
        EXPECT_EQ(ZRwatchedvariables.size(), c.count);
        ZRAutoRef<ZRStringRef> read;
        ASSERT_TRUE(ZRDebugGetWatchedVariables(read.Out()));
        EXPECT_EQ(Native(read.Get()), c.read);
    }
}

TEST_F(DebuggerTest, BreakpointsNeedAnObjectAndALine)
{
    // Without an object that resolves, no line is kept; a line without a comma is ignored.
    ASSERT_TRUE(ZRDebugSetBreakpoints(nullptr, Text("nothing\n\"a,b\"\n,3,x").Get()));
    EXPECT_TRUE(ZRbreakpoints.empty());
    EXPECT_FALSE(ZRDebugIsActive());
    ZRAutoRef<ZRStringRef> read;
    ASSERT_TRUE(ZRDebugGetBreakpoints(read.Out()));
    EXPECT_EQ(Native(read.Get()), "");
}

TEST_F(DebuggerTest, ClearingForAnObjectEmptiesItsEntriesInPlace)
{
    ASSERT_TRUE(ZRDebugAddBreakpoint(nullptr, 4, nullptr));
    EXPECT_TRUE(ZRDebugIsActive());
    ZRDebugClearBreakpoints(reinterpret_cast<ZRObject*>(this));
    // The entry whose object is gone is emptied, not removed.
    ASSERT_EQ(ZRbreakpoints.size(), 1u);
    EXPECT_EQ(ZRbreakpoints[0].line, 0);
    ZRDebugClearBreakpoints(nullptr);
    EXPECT_TRUE(ZRbreakpoints.empty());
}

// The hook before each statement is asked for while tracing is on or the list holds a breakpoint,
// whichever of the two changed last.
TEST_F(DebuggerTest, ActiveWhileTracingOrABreakpointIsSet)
{
    EXPECT_FALSE(ZRDebugIsActive());
    ZRtrace = true;
    EXPECT_TRUE(ZRDebugIsActive());
    ASSERT_TRUE(ZRDebugAddBreakpoint(nullptr, 4, nullptr));
    ZRtrace = false;
    EXPECT_TRUE(ZRDebugIsActive());
    ZRDebugClearBreakpoints(nullptr);
    EXPECT_FALSE(ZRDebugIsActive());
    ZRtrace = true;
    ZRDebugClearBreakpoints(nullptr);
    EXPECT_TRUE(ZRDebugIsActive());
    ZRDebugReset();
    EXPECT_FALSE(ZRDebugIsActive());
}

TEST_F(DebuggerTest, ResetRestoresTheTraceSettings)
{
    ZRtrace = true;
    ZRtraceuntil = 3;
    ZRtracereturn = false;
    ZRtraceabort = true;
    ZRDebugReset();
    EXPECT_FALSE(ZRtrace);
    EXPECT_EQ(ZRtraceuntil, kZRTraceUntilEveryStatement);
    EXPECT_TRUE(ZRtracereturn);
    EXPECT_FALSE(ZRtraceabort);
}

namespace {

// A context as the handler call builds it, with engine names for the messages.
class DebuggerHookTest : public DebuggerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZREngineCreateNames());
        ZRErrorListClear(&ZRexecerrors);
        ZRsuppresserrors = 0;
    }
    void TearDown() override
    {
        ZRErrorListClear(&ZRexecerrors);
        ZRsuppresserrors = 0;
        ZRexittotop = false;
        ZREngineReleaseNames();
        DebuggerTest::TearDown();
    }

    ZRExecContext m_context;
};

}  // namespace

TEST_F(DebuggerHookTest, AFailureNoDebuggerTakesIsNotRetriedAndNotReportedAgain)
{
    ZRtrace = true;
    ZRexecerrors.AddAtPosition(5, 1, 1);
    EXPECT_FALSE(m_context.DebugOnError(3, 4, 241));
    // The errors were reported with the message and are gone; the run reports nothing further.
    EXPECT_TRUE(ZRexecerrors.IsEmpty());
    EXPECT_EQ(ZRsuppresserrors, 1);
    EXPECT_EQ(ZRExecContextStackGetDepth(), 0u);
    // The message clears tracing; nobody turned it on again.
    EXPECT_FALSE(ZRtrace);
}

TEST_F(DebuggerHookTest, TracingResumesAtTheDepthTraceUntilNames)
{
    struct Case { uint32_t until; bool pushOne; uint32_t after; };
    static constexpr Case kCases[] = {
        {kZRTraceUntilEveryStatement, false, kZRTraceUntilEveryStatement},
        {0, false, kZRTraceUntilEveryStatement},  // back at that depth
        {0, true, 0},                             // deeper: not traced yet
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.until);
        ZRtrace = true;
        ZRtraceuntil = c.until;
        ZRExecContext caller;
        if (c.pushOne) {
            ASSERT_TRUE(ZRExecContextStackPush(&caller));
        }
        bool exitToTop = ZRexittotop;
        m_context.DebugAtLine(7, 2);
        EXPECT_EQ(ZRtraceuntil, c.after);
        EXPECT_EQ(ZRexittotop, exitToTop);
        if (c.pushOne)
            ZRExecContextStackPop();
        EXPECT_EQ(ZRExecContextStackGetDepth(), 0u);
    }
}

TEST_F(DebuggerHookTest, ADebuggerMessageKeepsExitToTopAndClearsTheWindow)
{
    ZRexittotop = true;
    EXPECT_EQ(ZRDebugTraceDone(&m_context), kZRExecStatusNotHandled);
    EXPECT_TRUE(ZRexittotop);
    EXPECT_FALSE(ZRdebugwindowobject.IsValid());
    EXPECT_EQ(ZRDebugNotifyVariableChanged(&m_context, kZREmptyString, ZREngineName<"it">()),
              kZRExecStatusNotHandled);
    EXPECT_EQ(ZRExecContextStackGetDepth(), 0u);
}
