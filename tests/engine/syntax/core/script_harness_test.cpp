// The script harness itself: scripts compile or report their parse errors as rows, messages reach
// handlers, C++ commands and "probe" see the values given to them, and failures leave rows with
// their positions.
#include <gtest/gtest.h>

#include "support/script_harness.h"

TEST(ScriptHarness, RunsScriptsAndReadsWhatTheyLeave)
{
    ScriptHarness harness;
    // Commands get their arguments as text, so the number 2 in the script below arrives here as
    // the string "2".
    std::vector<std::string> seen;
    harness.AddCommand("note", [&seen](ZRExecContext&, const std::vector<std::string>& arguments) {
        for (const std::string& argument : arguments)
            seen.push_back(argument);
        return kZRExecStatusNormal;
    });
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  note \"a\", 2\n"
                                  "  probe \"x\"\n"
                                  "end test\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "2"}));
    EXPECT_EQ(harness.Probe().parameters, (std::vector<std::string>{"x"}));
    // No handler has this name: the send answers with its own status, and the check below shows
    // that it leaves no error row behind.
    EXPECT_EQ(harness.Send("nobodyHandlesThis"), kZRExecStatusNotHandled);
    EXPECT_TRUE(harness.ExecErrors().empty());
}

TEST(ScriptHarness, ReportsErrorsAsRows)
{
    ScriptHarness harness;
    harness.AddCommand("fail", [](ZRExecContext&, const std::vector<std::string>&) { return kZRExecStatusError; });
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  probe\n"
                                  "    fail 1\n"
                                  "end test\n"));
    // Capturing has to start before the send, because the error line is written while the message
    // runs.
    harness.CaptureErrorOutput();
    EXPECT_EQ(harness.Send("test"), kZRExecStatusError);
    std::string line = harness.TakeErrorOutput();
    std::vector<ScriptErrorRow> rows = harness.ExecErrors();
    ASSERT_FALSE(rows.empty());
    // Lines count from 1 and include the handler's first line: "on test" is 1, "probe" is 2 and
    // "fail 1" is 3.
    EXPECT_EQ(rows.front().line, 3);
    // The column is taken from the row, so the printed line and the row must agree without the
    // test fixing a number.
    std::string expected =
        "Script execution error at line 3, column " + std::to_string(rows.front().column) + " in button \"Probe\"";
    EXPECT_NE(line.find(expected), std::string::npos) << line;

    // The handler has no "end test", so the script is refused and the reason goes to the parse
    // errors, not to the execution errors.
    EXPECT_FALSE(harness.SetScript("on test\n  probe\n"));
    EXPECT_FALSE(harness.ParseErrors().empty());
}
