// Calls between script handlers: a call goes to a private handler of the calling script when there
// is one, else along the message path (front scripts, the object, its owners), and what nobody
// handles, or what a handler passes, fails with the call's name.
#include <gtest/gtest.h>

#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "objects/object.h"
#include "support/script_harness.h"

namespace {

using Rows = std::vector<ScriptErrorRow>;

// The helper command and the twice function live in the card, while the calling handler is set on
// the harness's default object, so none of the three calls finds a handler in its own script and
// each has to travel outward to the card.
TEST(ScriptCalls, CallsReachHandlersAlongThePath)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("command helper\n"
                                  "  probe \"card\"\n"
                                  "end helper\n"
                                  "function twice\n"
                                  "  probe \"twice\"\n"
                                  "end twice\n",
                                  harness.Card()));
    // The argument of a probe is evaluated before the probe itself runs. So probe twice() leaves
    // two rows: first the one made inside twice, then its own, holding the empty value of a
    // function that ends without a return. With a helper call on either side that gives card,
    // twice, empty, card.
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  helper\n"
                                  "  probe twice()\n"
                                  "  helper\n"
                                  "end test\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    std::vector<std::string> seen;
    // The dash stands for a probe that was given no parameters, which keeps it apart from a probe
    // given one empty string, a row this test expects.
    for (const ScriptProbe& probe : harness.Probes())
        seen.push_back(probe.parameters.empty() ? "-" : probe.parameters.front());
    EXPECT_EQ(seen, (std::vector<std::string>{"card", "twice", "", "card"}));
    EXPECT_TRUE(harness.ExecErrors().empty());
}

// The same name is handled in two places, and the strings own and card tell which handler ran. The
// loop runs a single call statement twice, so the second pass goes through a node that has already
// found its handler and must still end up at the private one.
TEST(ScriptCalls, PrivateHandlersComeFirstAndStayCached)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("command helper\n"
                                  "  probe \"card\"\n"
                                  "end helper\n",
                                  harness.Card()));
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  repeat 2 times\n"
                                  "    helper\n"
                                  "  end repeat\n"
                                  "end test\n"
                                  "private command helper\n"
                                  "  probe \"own\"\n"
                                  "end helper\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    // The count is asserted first because the loop below would also pass with no probes at all.
    ASSERT_EQ(harness.Probes().size(), 2u);
    for (const ScriptProbe& probe : harness.Probes())
        EXPECT_EQ(probe.parameters, (std::vector<std::string>{"own"}));
    // A private handler is not on the path: a message of that name from outside is not handled by it.
    harness.ClearProbes();
    EXPECT_EQ(harness.Send("helper"), kZRExecStatusNormal);
    // The earlier probes were cleared, so this one row belongs to the outside message alone. It
    // went past the private helper and was taken by the card's handler.
    ASSERT_EQ(harness.Probes().size(), 1u);
    EXPECT_EQ(harness.Probe().parameters, (std::vector<std::string>{"card"}));
}

// Calls that end without a handler are told apart by the error rows they leave. A command that is
// passed off the end of the path reports the same three codes as one that never had a handler,
// whereas a function passed off the end finishes normally with an empty hint.
TEST(ScriptCalls, UnhandledAndPassedCallsFail)
{
    struct Case {
        const char* name;
        const char* script;
        ZRExecStatus status;
        // Just the leading codes are listed; rows recorded further out may follow them.
        std::vector<int> codes;  // innermost first
        const char* hint;        // of the first row
    };
    // The last case shows how rows pile up: nowhere fails inside failer and records 573, 241, 353,
    // then the call to failer fails in turn and records the same three again. The hint still names
    // nowhere, since the innermost row comes first.
    const Case cases[] = {
        {"unknown command", "on test\n  nowhere 1\nend test\n", kZRExecStatusError, {573, 241, 353}, "nowhere"},
        {"unknown function", "on test\n  probe nowhere()\nend test\n", kZRExecStatusError, {219}, "nowhere"},
        {"passed command", "on test\n  passer\nend test\non passer\n  pass passer\nend passer\n",
         kZRExecStatusError, {573, 241, 353}, "passer"},
        {"passed function", "on test\n  probe passer()\nend test\nfunction passer\n  pass passer\nend passer\n",
         kZRExecStatusNormal, {}, ""},
        {"private command fails", "on test\n  failer\nend test\nprivate command failer\n  nowhere\nend failer\n",
         kZRExecStatusError, {573, 241, 353, 573, 241, 353}, "nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(c.script));
        EXPECT_EQ(harness.Send("test"), c.status);
        Rows rows = harness.ExecErrors();
        std::vector<int> codes = harness.ExecErrorCodes();
        // This has to hold before the next line, which builds a range of c.codes.size() elements
        // from the start of codes and would run past the end of a shorter vector.
        ASSERT_GE(codes.size(), c.codes.size());
        EXPECT_EQ(std::vector<int>(codes.begin(), codes.begin() + c.codes.size()), c.codes);
        // The case that finishes normally may have no rows, and front() on an empty vector is
        // undefined.
        if (!rows.empty()) {
            EXPECT_EQ(rows.front().hint, c.hint);
        }
    }
}

// A native command leaves the same value v in three ways, and the script calls it once as a
// command and once as a function. Together the two calls show where each way puts the value: in
// it, in the call's own value or in the result.
TEST(ScriptCalls, ResultModesReachItAndTheCallsValue)
{
    struct Case {
        uint32_t mode;
        const char* it;          // after the command call
        const char* value;       // of the function call
        const char* result;      // after both
    };
    // Mode 0 leaves it alone, so the earlier before survives, and v is both the function's value
    // and the result. Mode 1 moves v into it and still yields it as the function's value, but the
    // result ends up empty. Mode 2 empties it and the function's value, and v is found in the
    // result only.
    const Case cases[] = {
        {0, "before", "v", "v"},
        {1, "v", "v", ""},
        {2, "", "", "v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScriptHarness harness;
        // A local copy lets the lambda capture the number by value instead of referring to the
        // loop's case.
        uint32_t mode = c.mode;
        harness.AddCommand("leaveValue", [mode](ZRExecContext& ctxt, const std::vector<std::string>&) {
            ZRAutoRef<ZRStringRef> value;
            EXPECT_TRUE(ZRStringCreateWithCString("v", value.Out()));
            if (mode == 1)
                ZRExecContextSetResultForIt(&ctxt, value.Get());
            else if (mode == 2)
                ZRExecContextSetResultAndClearIt(&ctxt, value.Get());
            else
                ZRExecContextSetResult(&ctxt, value.Get());
            return kZRExecStatusNormal;
        });
        // Gives it a known value before the call under test. Without that, mode 0 leaving it
        // untouched and mode 2 clearing it would both read as empty. The command needs one
        // argument, since at(0) throws without it.
        harness.AddCommand("storeIt", [](ZRExecContext& ctxt, const std::vector<std::string>& arguments) {
            ZRAutoRef<ZRStringRef> value;
            EXPECT_TRUE(ZRStringCreateWithCString(arguments.at(0).c_str(), value.Out()));
            EXPECT_TRUE(ctxt.SetIt(value.Get()));
            return kZRExecStatusNormal;
        });
        ASSERT_TRUE(harness.SetScript("on test\n"
                                      "  storeIt \"before\"\n"
                                      "  leaveValue\n"
                                      "  probe\n"
                                      "  probe leaveValue()\n"
                                      "end test\n"));
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
        ASSERT_EQ(harness.Probes().size(), 2u);
        // The first probe has no parameters and is read for its it, straight after the command
        // call. The second is read for its parameter, the value of the function call.
        EXPECT_EQ(harness.Probes()[0].it, c.it);
        EXPECT_EQ(harness.Probes()[1].parameters, (std::vector<std::string>{c.value}));
        EXPECT_EQ(harness.Result(), c.result);
        // The mode is a global that the callee sets for its caller. It must be back at 0 once the
        // calls are done, or it would colour the next result that is read.
        EXPECT_EQ(ZRresultmode, 0u);
    }
}

// The script mixes a private call with two parameters and a call that travels to the card, so both
// ways of reaching a handler are held to the same rule: after a first run, repeating them needs no
// new memory.
TEST(ScriptCalls, WarmCallsAllocateNothing)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  repeat 500 times\n"
                                  "    helper 1, 2\n"
                                  "    outside\n"
                                  "  end repeat\n"
                                  "end test\n"
                                  "private command helper a, b\n"
                                  "end helper\n"));
    ASSERT_TRUE(harness.SetScript("on outside\nend outside\n", harness.Card()));
    // Made before the loop, so that obtaining the name falls outside the round in which
    // allocations are set to fail.
    ZRNameRef test = ZRNAME("test");
    // Round 0 is the warm-up, in which anything built on first use may allocate. Round 1 repeats
    // the same 500 passes with the failure armed.
    for (int round = 0; round < 2; round++) {
        if (round == 1)
            ZRTestingFailAllocation(1);
        EXPECT_EQ(harness.Button()->SendMessage(test, nullptr, true, true, false), kZRExecStatusNormal);
    }
    // The armed failure is used up by an allocation, so its still being pending means that the
    // second round made none. This must be asked before the next line disarms it.
    EXPECT_TRUE(ZRTestingAllocationFailurePending());
    // Disarmed before the errors are fetched, because collecting them in a vector may allocate.
    ZRTestingFailAllocation(0);
    EXPECT_TRUE(harness.ExecErrors().empty());
}

}  // namespace

TEST(ScriptCalls, FormalsKeepTheirNamesAndValuesAtEveryDepth)
{
    // Each level reads its formals by name after the deeper calls have come and gone, and the
    // outermost holds a parameter beyond its formals.
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n  get f(2, \"a\", \"extra\")\n  get f(1, \"b\")\nend test\n"
                                  "function f n, m\n  if n > 0 then get f(n - 1, m & \"x\")\n"
                                  "  probe the paramCount, param(3)\n"
                                  "  return n\nend f\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    struct Case { const char* n; const char* m; const char* count; const char* third; };
    // The probe comes after the recursive call, so the deepest level reports first. f(2, "a",
    // "extra") calls f(1, "ax"), which calls f(0, "axx"), and the rows come back as 0, 1, 2. Only
    // the outermost call had three parameters, so its count is 3 and the deeper levels read
    // param(3) as empty. The second call then gives 0 with bx and 1 with b.
    const Case cases[] = {{"0", "axx", "2", ""}, {"1", "ax", "2", ""}, {"2", "a", "3", "extra"},
                          {"0", "bx", "2", ""},  {"1", "b", "2", ""}};
    const std::vector<ScriptProbe>& probes = harness.Probes();
    ASSERT_EQ(probes.size(), std::size(cases));
    for (size_t index = 0; index < probes.size(); ++index) {
        SCOPED_TRACE(index);
        // at() throws when the name is absent, so a formal that lost its name fails the test
        // instead of reading as empty.
        EXPECT_EQ(probes[index].variables.at("n"), cases[index].n);
        EXPECT_EQ(probes[index].variables.at("m"), cases[index].m);
        EXPECT_EQ(probes[index].parameters, (std::vector<std::string>{cases[index].count, cases[index].third}));
    }
}

TEST(ScriptCalls, HandlersOfEveryShapeTakeTurnsAtOneDepth)
{
    // Calls at one depth share a frame: each call binds its own formals whatever shape of call
    // came before it, and a by-value formal never reaches the caller's variable.
    ScriptHarness harness;
    // The order of the calls matters. pairOf(5) follows a call with two values, so b must be empty
    // and not a leftover 4; pairOf(x, 12) follows a call with three, so param(3) must not still be
    // 11. pairOf also sets a to 0 after its probe, which would show in the next row if a were the
    // caller's x.
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  put 1 into x\n"
                                  "  repeat 2 times\n"
                                  "    get pairOf(x, 2)\n"
                                  "    get pairOf(x, 2)\n"
                                  "    get bumpFirst(x, 3)\n"
                                  "    get pairOf(x, 4)\n"
                                  "    get pairOf(5)\n"
                                  "    get pairOf(6, 7, 8)\n"
                                  "    get pairOf(9, 10, 11)\n"
                                  "    get pairOf(x, 12)\n"
                                  "  end repeat\n"
                                  "  probe x\n"
                                  "end test\n"
                                  "function pairOf a, b\n"
                                  "  probe a, b, the paramCount, param(3)\n"
                                  "  put 0 into a\n"
                                  "end pairOf\n"
                                  "function bumpFirst @a, b\n"
                                  "  add 1 to a\n"
                                  "  probe a, b, the paramCount, param(3)\n"
                                  "end bumpFirst\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    // The by-reference call adds 1 to x in each round; the by-value calls leave it.
    const std::vector<std::vector<std::string>> expected = {
        {"1", "2", "2", ""},
        {"1", "2", "2", ""},
        {"2", "3", "2", ""},
        {"2", "4", "2", ""},
        {"5", "", "1", ""},
        {"6", "7", "3", "8"},
        {"9", "10", "3", "11"},
        {"2", "12", "2", ""},
        {"2", "2", "2", ""},
        {"2", "2", "2", ""},
        {"3", "3", "2", ""},
        {"3", "4", "2", ""},
        {"5", "", "1", ""},
        {"6", "7", "3", "8"},
        {"9", "10", "3", "11"},
        {"3", "12", "2", ""},
        {"3"},
    };
    // Whole parameter lists are compared in call order: eight rows for each of the two rounds and
    // one for the closing probe of x, which must read 3 after two by-reference additions to 1.
    std::vector<std::vector<std::string>> seen;
    for (const ScriptProbe& probe : harness.Probes())
        seen.push_back(probe.parameters);
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(harness.ExecErrors().empty());
}

TEST(ScriptCalls, APassAfterARecursionSendsTheValuesItsCallBound)
{
    // Each level calls the next through the same node, then passes: the owner sees every level's
    // own value, not what the deeper call through that node bound there.
    struct Case {
        const char* name;
        const char* call;     // from "test", with m holding 2
        const char* handler;  // in the button
        const char* owner;    // in the card
    };
    // The recursive call sits in one node that binds 1 and later 0. The level holding 1 passes
    // after that deeper call is over, so a pass that read the node's latest value would make the
    // owner see 0, 0, 2. The cases repeat this with values, variables, a by-reference owner, a
    // longer parameter list, a command and a dispatch.
    const Case cases[] = {
        {"function of values", "get f(m)", "function f n\n  if n > 0 then get f(n - 1)\n  pass f\nend f\n",
         "function f n\n  probe n\n  return n\nend f\n"},
        {"function of a variable", "get f(m)",
         "function f n\n  put n - 1 into m\n  if n > 0 then get f(m)\n  pass f\nend f\n",
         "function f n\n  probe n\n  return n\nend f\n"},
        {"by reference in the owner", "get f(m)",
         "function f n\n  put n - 1 into m\n  if n > 0 then get f(m)\n  pass f\nend f\n",
         "function f @n\n  probe n\n  return n\nend f\n"},
        {"more values than a call holds in its frame", "get f(m, 1, 2, 3, 4)",
         "function f n\n  if n > 0 then get f(n - 1, 1, 2, 3, 4)\n  pass f\nend f\n",
         "function f n\n  probe n\n  return n\nend f\n"},
        {"command", "c m", "on c n\n  if n > 0 then c n - 1\n  pass c\nend c\n", "on c n\n  probe n\nend c\n"},
        {"dispatch", "dispatch \"c\" with m", "on c n\n  if n > 0 then dispatch \"c\" with n - 1\n  pass c\nend c\n",
         "on c n\n  probe n\nend c\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(c.owner, harness.Card()));
        ASSERT_TRUE(
            harness.SetScript(std::string("on test\n  put 2 into m\n  ") + c.call + "\nend test\n" + c.handler));
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
        std::vector<std::string> seen;
        for (const ScriptProbe& probe : harness.Probes())
            seen.push_back(probe.parameters.empty() ? "-" : probe.parameters.front());
        // The deepest level passes first, so the owner's rows run upward from 0 to the 2 that test
        // supplied.
        EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "2"}));
        EXPECT_TRUE(harness.ExecErrors().empty());
    }
}

TEST(ScriptCalls, CallsPassingMoreThan65535VariablesBindThemAll)
{
    // Each variable passed takes a container for the call; their count no longer fits 16 bits.
    std::string variables = "x";
    // One x is already in the string, so 65536 more make 65537. Cut to 16 bits that count would be
    // 1, which is why the number lies just above the limit.
    for (int i = 1; i < 65537; ++i)
        variables += ",x";
    const std::string kCalls[] = {"helper " + variables, "get f(" + variables + ")",
                                  "dispatch \"helper\" with " + variables};
    for (const std::string& call : kCalls) {
        // The call text is more than 131,000 characters long, so only its start is put in the
        // trace.
        SCOPED_TRACE(call.substr(0, 24));
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript("on test\n  put 5 into x\n  " + call + "\n  probe \"after\"\nend test\n"
                                      "command helper a\n  probe a, the paramCount\nend helper\n"
                                      "function f a\n  probe a, the paramCount\nend f\n"));
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
        const std::vector<ScriptProbe>& probes = harness.Probes();
        ASSERT_EQ(probes.size(), 2u);
        // The single formal takes the first variable and the rest show up in the paramCount alone.
        // The probe after the call then shows that the calling handler carried on.
        EXPECT_EQ(probes[0].parameters, (std::vector<std::string>{"5", "65537"}));
        EXPECT_EQ(probes[1].parameters, (std::vector<std::string>{"after"}));
        EXPECT_TRUE(harness.ExecErrors().empty());
    }
}
