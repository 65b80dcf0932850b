// The subwindow commands (toplevel, modeless, palette, modal, sheet, drawer, pulldown, popup,
// option) and "close" of a stack: the forms that parse, their parse errors, and the run-time
// errors and results that need no stack window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/script_harness.h"

// Statements are compiled inside a handler named "test", and those of the last table are also
// sent, with a fresh harness for every row. The tables separate three outcomes: a statement that
// will not compile, one that runs into an error, and one that runs without error but explains
// itself in "the result". The last two are easily confused, so the run table checks both the codes
// and the result.
TEST(SubwindowStatement, ParseErrors)
{
    struct Case {
        const char* statement;
        int error;
    };
    // The subwindow commands report 407 wherever the statement breaks off, so these rows differ in
    // position and not in code. Close tells its cases apart: nothing after it gives 52, a word
    // that starts no object gives 50, and "file" without a name gives 51.
    for (const Case& c : {Case{"modal", 407}, Case{"modeless +", 407}, Case{"palette stack \"p\" at", 407},
                          Case{"sheet stack \"s\" in", 407}, Case{"sheet stack \"s\" in the", 407},
                          Case{"sheet stack \"s\" in stack", 407}, Case{"drawer stack \"d\" aligned", 407},
                          Case{"drawer stack \"d\" aligned to", 407}, Case{"popup widget", 407},
                          Case{"popup stack \"m\" with", 407}, Case{"popup stack \"m\" with properties", 407},
                          Case{"close", 52}, Case{"close +", 50},
                          Case{"close file", 51}}) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        EXPECT_FALSE(harness.SetScript(std::string("on test\n  ") + c.statement + "\nend test"));
        const std::vector<int> codes = harness.ParseErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end()) << testing::PrintToString(codes);
    }
}

TEST(SubwindowStatement, FormsThatParse)
{
    // The target may be a stack reference or a bare name, and a drawer takes "at", "in" and
    // "aligned" in that order, each of them optional. The words "to" after "aligned" and
    // "properties" after "with" can be left out. Nothing is run, so none of the stacks has to
    // exist.
    for (const char* statement :
         {"toplevel stack \"s\"", "toplevel \"s\"", "modeless this stack", "palette stack 2", "modal stack \"d\"",
          "sheet stack \"s\"", "sheet stack \"s\" in this stack", "sheet \"s\" in current window",
          "sheet stack \"s\" in stack \"p\"", "sheet \"s\" in window of stack \"p\"", "drawer stack \"d\" at \"left\"",
          "drawer \"d\" at \"right,top\" in stack \"p\"",
          "drawer \"d\" at \"bottom\" in stack \"p\" aligned to \"left\"",
          "drawer \"d\" aligned \"right\"", "pulldown stack \"m\"", "popup stack \"m\" at 10,20",
          "popup button 1", "popup button 1 at 3,4", "option stack \"m\"",
          "popup widget \"com.example.w\" at 1,2 with properties tProps", "popup widget \"k\" with tProps",
          "close stack \"s\"", "close this stack", "close window \"s\"", "close file \"f\"", "close socket x"}) {
        SCOPED_TRACE(statement);
        ScriptHarness harness;
        EXPECT_TRUE(harness.SetScript(std::string("on test\n  ") + statement + "\nend test"))
            << testing::PrintToString(harness.ParseErrorCodes());
    }
}

TEST(SubwindowStatement, RunTimeErrorsAndResults)
{
    struct Case {
        const char* statement;
        int error;           // 0: none
        const char* result;  // what "the result" holds afterwards
    };
    // A missing stack is handled by how it is named. The bare name "Nowhere" is looked up by the
    // command, which leaves "can't find stack" in the result and no error; "stack "Nowhere"" is an
    // object reference that fails to resolve and raises 582.
    for (const Case& c : {Case{"popup widget \"k\"", 583, ""}, Case{"modeless \"Nowhere\"", 0, "can't find stack"},
                          Case{"sheet \"Nowhere\"", 0, "can't find stack"},
                          Case{"drawer \"Nowhere\" at \"left\"", 0, "can't find stack"},
                          Case{"pulldown \"Nowhere\"", 0, "can't find stack"},
                          Case{"modeless stack \"Nowhere\"", 582, ""},
                          Case{"close stack \"Nowhere\"", 108, ""}}) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on test\n  ") + c.statement + "\nend test"));
        // Some rows succeed and others fail, so the status is not checked here.
        harness.Send("test");
        const std::vector<int> codes = harness.ExecErrorCodes();
        // A row without an error demands an empty list, which is stricter than the search for one
        // code used for the others.
        if (c.error == 0)
            EXPECT_TRUE(codes.empty()) << testing::PrintToString(codes);
        else
            EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end()) << testing::PrintToString(codes);
        // Checked for the failing rows as well: an error must not also leave a message in the
        // result.
        EXPECT_EQ(harness.Result(), c.result);
    }
}
