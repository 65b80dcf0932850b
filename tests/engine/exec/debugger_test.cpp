// The debugger's breakpoints and watches as the texts the debugger sets and reads back.
#include <gtest/gtest.h>

#include "exec/debugger.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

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
