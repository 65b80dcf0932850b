// Handlers run from script: every call of a handler, recursive ones too, has its own locals; a
// word nobody declared reads as itself; script locals kept over a new compile while variables are
// preserved. A "repeat with" loop stores into its variable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/handler_list.h"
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
