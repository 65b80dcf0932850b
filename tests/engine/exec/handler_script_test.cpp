// Handlers run from script: every call of a handler, recursive ones too, has its own locals; a
// word nobody declared reads as itself; script locals kept over a new compile while variables are
// preserved. A "repeat with" loop stores into its variable.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "exec/handler_list.h"
#include "exec/message_path.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "objects/object.h"
#include "platform/fiber.h"
#include "runtime/globals.h"
#include "support/fiber_run.h"
#include "support/script_harness.h"
#include "syntax/expression_parser.h"

namespace {

std::vector<std::vector<std::string>> ProbeParameters(const ScriptHarness& harness)
{
    std::vector<std::vector<std::string>> all;
    for (const ScriptProbe& probe : harness.Probes())
        all.push_back(probe.parameters);
    return all;
}

TEST(HandlerScripts, RecursiveCallsHaveTheirOwnLocals)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  countdown 2\n"
                                  "end test\n"
                                  "on countdown n\n"
                                  "  local x\n"
                                  "  probe n, x\n"
                                  "  repeat with x = n to n\n  end repeat\n"
                                  "  repeat with y = n to n\n  end repeat\n"
                                  "  if n > 0 then countdown n - 1\n"
                                  "  probe n, x, y\n"
                                  "end countdown\n"))
        << testing::PrintToString(harness.ParseErrors());
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
    const std::vector<std::vector<std::string>> expected = {
        {"2", ""}, {"1", ""}, {"0", ""}, {"0", "0", "0"}, {"1", "1", "1"}, {"2", "2", "2"},
    };
    EXPECT_EQ(ProbeParameters(harness), expected);
}

// A local declared through "do" while another call of the same handler runs: each call that uses
// it has a variable of its own, and the declaration ends with the call that ran it.
TEST(HandlerScripts, DeclarationsRunInAnotherCallOfTheHandler)
{
    struct Case {
        const char* what;
        const char* inner;  // run by the deeper call
        const char* outer;  // run by the outer call once the deeper one returned
        std::vector<std::vector<std::string>> probes;
        const char* before = "";  // run by the outer call before the deeper one
    };
    const Case cases[] = {
        {"declared in the caller, read by both",
         "  do \"local v = 7\" in caller\n"
         "  do \"probe v\" in caller\n"
         "  do \"put v + 1 into v\"\n"
         "  do \"probe v\"\n"
         "  do \"probe v\" in caller\n",
         "  do \"probe v\"\n",
         {{"7"}, {"8"}, {"7"}, {"v"}}},
        {"declared in the deeper call, read from it in the caller",
         "  do \"local w = 3\"\n"
         "  do \"probe w\" in caller\n"
         "  do \"probe w\"\n",
         "  do \"local later = 5\"\n"
         "  do \"probe later, w\"\n",
         {{"3"}, {"3"}, {"5", "w"}}},
        {"declared by the caller before the deeper call and by the deeper call",
         "  do \"local w = 3\"\n"
         "  do \"constant d = 4\"\n"
         "  do \"probe w, d\"\n"
         "  do \"probe u, c\" in caller\n",
         "  do \"probe u, c, w, d\"\n",
         {{"3", "4"}, {"1", "2"}, {"1", "2", "w", "d"}},
         "    do \"local u = 1\"\n"
         "    do \"constant c = 2\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on test\n  nest 2\nend test\n"
                                                  "on nest n\n"
                                                  "  if n > 1 then\n") +
                                      c.before + "    nest n - 1\n" + c.outer + "  else\n" + c.inner +
                                      "  end if\nend nest\n"))
            << testing::PrintToString(harness.ParseErrors());
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
        EXPECT_EQ(ProbeParameters(harness), c.probes);
    }
}

TEST(HandlerScripts, UndeclaredWordsReadAsThemselves)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  probe foo, bar[1], it\n"
                                  "end test\n"))
        << testing::PrintToString(harness.ParseErrors());
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
    // bar, followed by "[", is an array that starts empty.
    const std::vector<std::vector<std::string>> expected = {{"foo", "", ""}};
    EXPECT_EQ(ProbeParameters(harness), expected);

    ZRexplicitvariables = true;
    EXPECT_FALSE(harness.SetScript("on test\n  probe foo\nend test\n"));
    EXPECT_EQ(harness.ParseErrorCodes().front(), 118);
    EXPECT_TRUE(harness.SetScript("on test\n  local foo\n  probe foo\nend test\n"));
    ZRexplicitvariables = false;
}

TEST(HandlerScripts, ScriptLocalsWithoutAValueSurviveARecompileWhenPreserved)
{
    const std::string script = "local sKept\n"
                               "local sReset = 5\n"
                               "on test\n"
                               "  repeat with sKept = 1 to 1\n  end repeat\n"
                               "  repeat with sReset = 1 to 1\n  end repeat\n"
                               "end test\n";
    for (bool preserve : {true, false}) {
        SCOPED_TRACE(preserve);
        ScriptHarness harness;
        ZRpreservevariables = preserve;
        ASSERT_TRUE(harness.SetScript(script)) << testing::PrintToString(harness.ParseErrors());
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
        EXPECT_EQ(harness.ScriptLocal("sKept"), "1");
        ASSERT_TRUE(harness.SetScript(script));
        EXPECT_EQ(harness.ScriptLocal("sKept"), preserve ? "1" : "");
        EXPECT_EQ(harness.ScriptLocal("sReset"), "5");
        ZRpreservevariables = false;
    }
}

}  // namespace

// The value of a text read by a handler of an object: the object's functions answer it, the
// caller's handler and the target are back afterwards, and a text that does not compile or fails
// gives the fixed text with the error status.
TEST(HandlerScripts, TextEvaluatedByAnObject)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("function double n\n"
                                  "  return n * 2\n"
                                  "end double\n"
                                  "function failing\n"
                                  "  throw \"no\"\n"
                                  "end failing\n"))
        << testing::PrintToString(harness.ParseErrors());
    struct Case {
        const char* text;
        bool evaluated;
        const char* value;
        bool parseError;
    };
    static const Case kCases[] = {
        {"double(4) + 1", true, "9", false},
        // Nothing declares the word in the text's handler.
        {"n", true, "n", false},
        {"1 +", false, "Error parsing expression\n", true},
        {"1 2", false, "Error parsing expression\n", true},
        {"failing()", false, "Error parsing expression\n", false},
        // More than one expression: neither the first line nor a handler the text begins answers.
        {"1\n2", false, "Error parsing expression\n", true},
        {"1; put 2 into it", false, "Error parsing expression\n", false},
        {"1\nend eval\non eval\nreturn 2", false, "Error parsing expression\n", false},
        {"1\nend eval\nfunction extra\nreturn 2\nend extra", false, "Error parsing expression\n", false},
        {"1 + \\\n 2", true, "3", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        harness.ClearErrors();
        // As the value function gives it: a context whose object is the one named, without a handler.
        ZRExecContext ctxt(harness.Button(), nullptr, nullptr);
        ZRObjectHandle target(harness.Stack());
        std::swap(target, ZRtarget);
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString(c.text, text.Out()));
        ZRAutoRef<ZRValueRef> value;
        EXPECT_EQ(harness.Button()->EvalText(ctxt, text.Get(), value.Out()), c.evaluated)
            << testing::PrintToString(harness.ExecErrors());
        EXPECT_EQ(ScriptHarness::Text(value.Get()), c.value);
        EXPECT_EQ(ctxt.GetStatus(), c.evaluated ? kZRExecStatusNormal : kZRExecStatusError);
        EXPECT_EQ(ctxt.GetHandler(), nullptr);
        EXPECT_EQ(ctxt.GetHandlerList(), nullptr);
        EXPECT_EQ(ZRtarget.Get(), harness.Stack());
        EXPECT_EQ(harness.Button()->GetRunningHandlers(), 0u);
        EXPECT_EQ(!harness.ParseErrors().empty(), c.parseError);
        std::swap(target, ZRtarget);
    }
}

// Text run by "do" ends at an "exit repeat" of its own without failing the handler that asked.
TEST(HandlerScripts, DoTextEndsAtItsExitRepeat)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("global gFirst, gThird, gAfter\n"
                                  "on test\n"
                                  "  do \"put 1 into gFirst\" & return & \"exit repeat\" & return & \"put 3 into gThird\"\n"
                                  "  put 4 into gAfter\n"
                                  "end test\n"))
        << testing::PrintToString(harness.ParseErrors());
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
    EXPECT_EQ(harness.Global("gFirst"), "1");
    EXPECT_EQ(harness.Global("gThird"), "");
    EXPECT_EQ(harness.Global("gAfter"), "4");
    EXPECT_TRUE(harness.ExecErrors().empty());
}

// A call of a handler of the running object's own script, made again after a front script was
// put in the path: the front script sees the second call, and its pass or its answer decide.
TEST(HandlerScripts, AFrontScriptPutInThePathSeesTheNextCallOfAnOwnHandler)
{
    struct Case {
        const char* frontScript;
        std::vector<std::vector<std::string>> probes;
    };
    const Case cases[] = {
        {nullptr, {{"8"}, {"8"}}},
        {"function twice n\n  probe \"front\", n\n  pass twice\nend twice\n", {{"8"}, {"front", "4"}, {"8"}}},
        {"function twice n\n  return \"front\"\nend twice\n", {{"8"}, {"front"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frontScript != nullptr ? c.frontScript : "no front script");
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript("on run\n  probe twice(4)\nend run\n"
                                      "function twice n\n  return n * 2\nend twice\n"));
        EXPECT_EQ(harness.Send("run"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
        if (c.frontScript != nullptr) {
            ASSERT_TRUE(harness.SetScript(c.frontScript, harness.Card()));
            ZRfrontscripts.push_back({harness.Card()->GetHandle(), false});
        }
        EXPECT_EQ(harness.Send("run"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
        ZRfrontscripts.clear();
        EXPECT_EQ(ProbeParameters(harness), c.probes);
    }
}

// A handler that calls itself without end stops with error 2, on the main stack and on a fiber's
// much smaller one.
TEST(HandlerScripts, EndlessCallsOfAnOwnHandlerStopWithError2)
{
    constexpr size_t kFiberStack = 1024 * 1024;
    for (bool onFiber : {false, true}) {
        SCOPED_TRACE(onFiber ? "fiber" : "main stack");
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript("on run\n  again 1\nend run\non again n\n  again n + 1\nend again\n"));
        ZRExecStatus status = kZRExecStatusNormal;
        if (onFiber) {
            ASSERT_TRUE(RunOnFiber(kFiberStack, [&] { status = harness.Send("run"); }));
        } else {
            status = harness.Send("run");
        }
        EXPECT_EQ(status, kZRExecStatusError);
        std::vector<int> codes = harness.ExecErrorCodes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), 2);
    }
}
