// "delete" of variables and of text chunks of variables, run as scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/script_harness.h"

TEST(ClearStatement, DeletesChunksOfVariables)
{
    struct Case {
        const char* statement;
        const char* value;
        const char* result;
    };
    static constexpr Case kCases[] = {
        {"delete line 2 of x", "a\nb\nc", "a\nc"},
        {"delete line 3 of x", "a\nb\nc", "a\nb"},  // the last line goes with the delimiter before it
        {"delete item 1 of x", "a,b,c", "b,c"},
        {"delete word 2 of x", "one two three", "one three"},
        {"delete char 2 to 3 of x", "hello", "hlo"},
        {"clear item 2 of line 1 of x", "a,b\nc", "a\nc"},
        {"delete line 1 of x and line 2 of x", "a\nb\nc", "c"},  // ranges as they were at the start
        {"delete line 5 of x", "a\nb", "a\nb"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on t x\n") + c.statement + "\nprobe x\nend t"));
        EXPECT_EQ(harness.Send("t", {c.value}), kZRExecStatusNormal);
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{c.result});
    }
}

TEST(ClearStatement, DeletesVariablesAndElements)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on t x\ndelete variable x\nprobe x\nend t"));
    EXPECT_EQ(harness.Send("t", {"abc"}), kZRExecStatusNormal);
    ASSERT_FALSE(harness.Probes().empty());
    EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{""});
    // Text of objects waits for the field bodies; whole objects parse.
    EXPECT_FALSE(harness.SetScript("on t\ndelete word 1 of button 1\nend t"));
    EXPECT_TRUE(harness.SetScript("on t\ndelete button 1\nend t"));
}
