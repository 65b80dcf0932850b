// send, call and dispatch to the running object, with the outcome of dispatch in "it".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/script_harness.h"

// Messages are sent from a running handler, and the tests observe where they arrive: through
// probes, through text appended to msg, or through a command registered from C++. Each script is
// loaded with SetScript and started with Send("test"). Tests that use "me" pass harness.Card() to
// both calls, so that the script's owner and the running object are the same. Parse errors are
// read after SetScript fails, execution errors after Send.
TEST(DispatchStatement, PutsTheOutcomeIntoIt)
{
    ScriptHarness harness;
    // One message for each outcome: "handles" just ends, "passes" ends with pass, and the third
    // has no handler. For the function, "it" receives "handled" and not the returned 8.
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  dispatch \"handles\"\n"
                                  "  probe it\n"
                                  "  dispatch command \"passes\" with 1, 2\n"
                                  "  probe it\n"
                                  "  dispatch \"nobodyHandlesThis\"\n"
                                  "  probe it\n"
                                  "  dispatch function \"twice\" with 4\n"
                                  "  probe it\n"
                                  "end test\n"
                                  "on handles\nend handles\n"
                                  "on passes a, b\n  probe a, b\n  pass passes\nend passes\n"
                                  "function twice x\n  return x * 2\nend twice\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << harness.ExecErrorCodes().size();
    std::vector<std::string> seen;
    // Probes with one parameter carry the outcome; the one with two comes from inside "passes" and
    // is joined to "12". Its place before "it=passed" shows that the handler ran before dispatch
    // set "it". A probe added to this script needs one or two parameters, since the second branch
    // reads both.
    for (const ScriptProbe& probe : harness.Probes())
        seen.push_back(probe.parameters.size() == 1 ? "it=" + probe.parameters[0]
                                                   : probe.parameters[0] + probe.parameters[1]);
    EXPECT_EQ(seen, (std::vector<std::string>{"it=handled", "12", "it=passed", "it=unhandled", "it=handled"}));
}

TEST(DispatchStatement, ParseErrors)
{
    struct Case { const char* line; int code; };
    // A missing message gives 478. A missing parameter gives 479, whether it is the first after
    // "with" or the one after a comma.
    static const Case kCases[] = {
        {"dispatch", 478},
        {"dispatch \"m\" with", 479},
        {"dispatch \"m\" with 1,", 479},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        ScriptHarness harness;
        EXPECT_FALSE(harness.SetScript(std::string("on test\n") + c.line + "\nend test\n"));
        std::vector<int> codes = harness.ParseErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end());
    }
}

TEST(GetStatement, PutsTheValueIntoIt)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n  get 2 + 3\n  probe it\n  get \"a\" & \"b\"\n  probe it\nend test\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    // The count is asserted first because the next lines index the probes directly.
    ASSERT_EQ(harness.Probes().size(), 2u);
    EXPECT_EQ(harness.Probes()[0].parameters, std::vector<std::string>{"5"});
    EXPECT_EQ(harness.Probes()[1].parameters, std::vector<std::string>{"ab"});
}

TEST(SendStatement, SendsAndCallsToTheRunningObject)
{
    ScriptHarness harness;
    std::vector<std::string> noted;
    // The command writes through a reference to noted, so it must not run once noted is gone.
    harness.AddCommand("note", [&noted](ZRExecContext&, const std::vector<std::string>& arguments) {
        noted = arguments;
        return kZRExecStatusNormal;
    });
    // The last send builds the text note 1,"a,b", with quote supplying the quotation marks. The
    // comma inside them must not split the parameter.
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  send \"greet\"\n"
                                  "  call \"greet\"\n"
                                  "  send \"note 1,\" & quote & \"a,b\" & quote\n"
                                  "end test\n"
                                  "on greet\n  put \"hello\" after msg\nend greet\n"));
    harness.CaptureOutput();
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    harness.TakeOutput();
    // One "hello" comes from send and one from call; both have run by the time Send returns.
    EXPECT_EQ(harness.Msg(), "hellohello");
    // Nobody handles "note" on the path: it runs as a command, the quoted piece one parameter.
    EXPECT_EQ(noted, (std::vector<std::string>{"1", "a,b"}));

    EXPECT_FALSE(harness.SetScript("on test\n  send\nend test\n"));
    std::vector<int> codes = harness.ParseErrorCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 369), codes.end());
}

TEST(SendStatement, TargetsAfterToOfAndOn)
{
    // The harness's card runs the test: "me" names it.
    ScriptHarness harness;
    // Five messages go out but only four "hi" are expected: the one sent "in 10 ticks" is still
    // waiting when test ends. The parameter given to dispatch does no harm, though greet declares
    // none.
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  send \"greet\" to me\n"
                                  "  call \"greet\" of me\n"
                                  "  send \"greet\" on me\n"
                                  "  dispatch \"greet\" to me with 1\n"
                                  "  probe it\n"
                                  "  send \"greet\" to me in 10 ticks\n"
                                  "end test\n"
                                  "on greet\n  put \"hi\" after msg\nend greet\n",
                                  harness.Card()));
    harness.CaptureOutput();
    EXPECT_EQ(harness.Send("test", {}, harness.Card()), kZRExecStatusNormal);
    harness.TakeOutput();
    EXPECT_EQ(harness.Msg(), "hihihihi");
    ASSERT_EQ(harness.Probes().size(), 1u);
    EXPECT_EQ(harness.Probes()[0].parameters, std::vector<std::string>{"handled"});
}

TEST(SendStatement, TargetErrors)
{
    struct Case {
        const char* line;
        bool parses;
        int code;  // the parse error, or the statement's execution error
    };
    // The same clause can fail at either stage: "in" with nothing after it is a parse error, 392,
    // while "in \"soon\" ticks" parses and fails with 530 when the delay is evaluated. A script
    // sent with a delay is refused by the parser, 582.
    static const Case kCases[] = {
        {"send \"m\" to", false, 371},
        {"call \"m\" of (", false, 371},
        {"dispatch \"m\" to", false, 480},
        {"send \"m\" to me in", false, 392},
        {"send \"m\" to the owner of stack \"nowhere\"", true, 532},
        {"dispatch \"m\" to stack \"nowhere\"", true, 676},
        {"send \"m\" to me in \"soon\" ticks", true, 530},
        {"send script \"put 1\" to me in 2 ticks", false, 582},
        {"send \"m\" to program", false, 371},
        {"send \"m\" to program \"p\" with", false, 370},
        {"send \"m\" to program \"p\" with \"short\"", true, 529},
        {"send script \"put (\" to me", true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        ScriptHarness harness;
        const bool parsed = harness.SetScript(std::string("on test\n  ") + c.line + "\nend test\n", harness.Card());
        EXPECT_EQ(parsed, c.parses);
        // A script that did not parse is not run and counts as an error. The status alone would
        // then satisfy a row with code 0, so the check of parsed above is what catches a parse
        // failure there.
        const ZRExecStatus status = parsed ? harness.Send("test", {}, harness.Card()) : kZRExecStatusError;
        std::vector<int> codes = parsed ? harness.ExecErrorCodes() : harness.ParseErrorCodes();
        // For the code 0 row the broken text is only a string to the outer script. It is compiled
        // when it is sent, so the failure shows at run time.
        if (c.code == 0)
            EXPECT_EQ(status, kZRExecStatusError);  // the statement fails with what the text raised
        else
            EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end()) << testing::PrintToString(codes);
    }
}

TEST(SendStatement, ScriptsAndPrograms)
{
    ScriptHarness harness;
    // The sent text has three lines joined by return, and they run as one script: tLocal, set on
    // the second line, still holds 6 * 7 = 42 on the third. The sends to a program finish normally
    // and leave their refusal in the result. The argument "abcdefgh" is accepted, where "short" in
    // the table above fails with 529.
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  set the lockMessages to true\n"
                                  "  send script \"probe the lockMessages\" & return & \"put 6 * 7 into tLocal\" & return & "
                                  "\"probe tLocal\" to me\n"
                                  "  probe the lockMessages\n"
                                  "  send \"m\" to program \"Finder\" with \"abcdefgh\"\n"
                                  "  probe the result\n"
                                  "  send \"m\" to application \"Finder\" without reply waiting\n"
                                  "  probe the result\n"
                                  "  set the lockMessages to false\n"
                                  "end test\n",
                                  harness.Card()));
    EXPECT_EQ(harness.Send("test", {}, harness.Card()), kZRExecStatusNormal)
        << testing::PrintToString(harness.ExecErrors());
    std::vector<std::string> seen;
    for (const ScriptProbe& probe : harness.Probes())
        seen.push_back(probe.parameters.at(0));
    // The script runs with messages unlocked, in the target, and the lock comes back.
    EXPECT_EQ(seen, (std::vector<std::string>{"false", "42", "true", "not supported", "not supported"}));
}
