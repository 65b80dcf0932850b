// "delete" of variables and of text chunks of variables, and its other forms, run as scripts.
#include <gtest/gtest.h>

#include <algorithm>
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
        // A chunk whose followers all go is the last one: it takes the delimiter before it, as
        // when the chunks go one at a time from the last.
        {"delete line 2 of x and line 3 of x", "a\nb\nc", "a"},
        {"delete line 3 of x and line 2 of x", "a\nb\nc", "a"},
        {"delete line 2 of x and line 3 of x", "a\nb\nc\n", "a\n"},
        {"delete line 1 of x and line 2 of x", "a\nb", ""},
        {"delete item 2 of x and item 3 of x and item 4 of x", "a,b,c,d", "a"},
        {"delete item 2 of x and item 4 of x", "a,b,c,d", "a,c"},
        {"delete word 2 of x and word 3 of x", "a b c", "a"},
        {"delete word 2 of line 1 of x and word 3 of line 1 of x", "a b c\nd", "a\nd"},
        {"delete item 2 of line 1 of x and line 2 of x", "a,b\nc", "a"},
        {"delete item 2 of line 1 of x and item 2 of line 2 of x", "a,b\nc,d", "a\nc"},
        {"delete item -1 of x and item -2 of x", "a,b,c", "a"},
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
}

TEST(ClearStatement, FormsWithoutVariables)
{
    struct Case {
        const char* statement;
        bool parses;
        std::vector<int> errors;  // when run; empty: it runs
        bool run = true;          // the harness's button is no real button: not run
    };
    const Case cases[] = {
        {"delete word 1 of button 1 and line 2 of button 1", true, {}, false},
        {"delete button 1", true, {}, false},
        // Nothing after the word: the selection, which nothing has selected.
        {"delete", true, {}},
        {"clear", true, {}},
        {"if true then delete\nelse put 1 into y", true, {}},
        {"delete session", true, {749}},
        {"clear session", true, {749}},
        // Words that make no target are an error, not the selection and a second statement.
        {"delete 1 2", false, {}},
        {"delete word 1 of me and me", true, {640}},
        {"delete me and word 1 of me", true, {640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        const bool parsed = harness.SetScript(std::string("on t\n") + c.statement + "\nend t");
        EXPECT_EQ(parsed, c.parses);
        if (!parsed || !c.run)
            continue;
        harness.ClearErrors();
        EXPECT_EQ(harness.Send("t") == kZRExecStatusNormal, c.errors.empty());
        const std::vector<int> codes = harness.ExecErrorCodes();
        EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + long(std::min(codes.size(), c.errors.size()))),
                  c.errors);
    }
}
