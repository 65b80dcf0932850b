// click, drag, type, focus, grab, domenu, reply and request from script: the forms that parse, the
// parse errors of the rest, and what the statements do where no stack window takes the input.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/script_harness.h"

// Each table row becomes the body of a handler named test in a new ScriptHarness, so SetScript
// exercises the parser and Send runs what parsed. Rows about errors look for one expected code in
// the list the harness collected, while rows about results read the result and "it" through a
// probe placed after the statement. An engine that cannot carry out a statement answers in one of
// two ways here: with an execution error, or with a normal status and a text in the result.
TEST(InputStatements, ParseErrors)
{
    struct Case { const char* statement; int error; };
    // The code tells how far the parser got before it gave up: "drag from" gives 88, "drag from
    // 1,1" gives 90 and "drag from 1,1 to" gives 87.
    static constexpr Case kCases[] = {
        {"click", 47}, {"click 10,10", 47}, {"click button", 45}, {"click with button at 1,1", 45},
        {"click at", 46}, {"click at 1,1 with", 397}, {"click at 1,1 with bananas", 393},
        {"drag", 89}, {"drag to 1,1", 89}, {"drag button from 1,1 to 2,2", 86}, {"drag from", 88},
        {"drag from 1,1", 90}, {"drag from 1,1 to", 87}, {"drag from 1,1 to 2,2 with x", 393},
        {"type", 429}, {"type \"a\" with", 397},
        {"focus", 136}, {"focus on", 136}, {"focus on +", 136},
        {"grab", 162}, {"domenu", 85},
        {"reply", 343}, {"reply error", 343}, {"reply \"x\" with", 344}, {"reply \"x\" with keyword", 344},
        {"request", 345}, {"request ae", 347}, {"request appleevent foo", 348}, {"request ae ae", 348},
        {"request ae data with", 345}, {"request x from program", 346},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        // The statement stands on a line of its own, so a truncated one runs into the line end and
        // not into "end test".
        EXPECT_FALSE(harness.SetScript(std::string("on test\n  ") + c.statement + "\nend test"));
        const std::vector<int> codes = harness.ParseErrorCodes();
        // One mistake may raise several codes, so the test asks only that the expected one is
        // among them.
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end()) << testing::PrintToString(codes);
    }
}

TEST(InputStatements, FormsThatParse)
{
    // Only parsing is checked, so names such as p, a and x need no value. Several pairs differ by
    // an optional word: "focus on nothing" and "focus nothing", or "with keyword \"k\"" and "with
    // \"k\"".
    for (const char* statement :
         {"click at 10,10", "click at \"10,10\"", "click button 3 at 10,10 with shiftKey",
          "click with button 2 at p with commandKey, optionKey", "click at 1,2 with controlKey",
          "drag from 1,1 to 5,5", "drag button 2 from a to b with shiftKey", "drag with button 1 from 0,0 to 3,3",
          "type \"abc\"", "type x & return with commandKey", "focus on nothing", "focus nothing",
          "focus on button 1", "focus button \"b\"", "focus on me", "grab me", "grab button 1",
          "domenu \"Next\"", "domenu x & \"...\"", "reply \"yes\"", "reply error \"no\"",
          "reply \"v\" with keyword \"k\"", "reply \"v\" with \"k\"", "request appleevent data",
          "request ae class with keyword \"k\"", "request ae sender", "request x from program \"p\"",
          "request x of application \"p\"", "request x from process p", "request x \"p\""}) {
        SCOPED_TRACE(statement);
        ScriptHarness harness;
        EXPECT_TRUE(harness.SetScript(std::string("on test\n  ") + statement + "\nend test"))
            << testing::PrintToString(harness.ParseErrorCodes());
    }
}

// Without a stack open in a window nothing takes the input: click is refused, and the operands are
// checked first, each with its own error.
TEST(InputStatements, RunWithoutAWindow)
{
    struct Case { const char* statement; int error; };
    // The order of checks shows in the click rows: good operands reach the refusal, 102, while an
    // unknown button stops at 99 and a bad point at 100. The drag rows likewise tell the button
    // (172), the start (175) and the end (173) apart.
    static constexpr Case kCases[] = {
        {"click at 10,10", 102},
        {"click button \"x\" at 1,1", 99},
        {"click at \"here\"", 100},
        {"drag button \"x\" from 1,1 to 2,2", 172},
        {"drag from \"a\" to 2,2", 175},
        {"drag from 1,1 to \"b\"", 173},
        {"focus on me", 213},
        {"focus on this card", 213},
        {"focus on button \"nowhere\"", 213},
        {"grab this card", 232},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        // A row that does not parse has no handler to run, so the assertion leaves the test before
        // Send.
        ASSERT_TRUE(harness.SetScript(std::string("on test\n  ") + c.statement + "\nend test"));
        harness.Send("test");
        const std::vector<int> codes = harness.ExecErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end()) << testing::PrintToString(codes);
    }
}

TEST(InputStatements, ResultsAndIt)
{
    struct Case { const char* statements; const char* result; const char* it; };
    // Only the request rows empty "it"; the others must leave the value it had before the
    // statement.
    static constexpr Case kCases[] = {
        {"domenu \"Frobnicate\"", "doMenu \"Frobnicate\" not implemented", "before"},
        {"domenu empty", "doMenu \"\" not implemented", "before"},
        {"reply \"yes\"", "not supported", "before"},
        {"reply error \"no\" with keyword \"k\"", "not supported", "before"},
        {"request ae data", "not supported", ""},
        {"request \"x\" from program \"Finder\"", "not supported", ""},
        {"type \"abc\"", "", "before"},
        {"focus on nothing", "", "before"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statements);
        ScriptHarness harness;
        // Filling "it" first makes an untouched "it" differ from an emptied one. The probe follows
        // the statement directly, so nothing in between can replace the result.
        ASSERT_TRUE(harness.SetScript(std::string("on test\n  put \"before\" into it\n  ") + c.statements +
                                      "\n  probe the result\nend test"));
        // An unsupported statement is no execution error: the handler runs on to its end and the
        // refusal is found in the result alone.
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
        EXPECT_TRUE(harness.ExecErrors().empty()) << testing::PrintToString(harness.ExecErrors());
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters.at(0), c.result);
        EXPECT_EQ(harness.Probe().it, c.it);
    }
}

// A menu item runs its script in the running object, found without regard to case.
TEST(InputStatements, DoMenuRunsTheItemsScript)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n  domenu \"HELP\"\nend test\non help\n  probe \"helped\"\nend help"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    // An unknown item also ends with a normal status, as "Frobnicate" does above, so only the
    // probe proves that the handler ran.
    ASSERT_FALSE(harness.Probes().empty());
    EXPECT_EQ(harness.Probe().parameters.at(0), "helped");
}
