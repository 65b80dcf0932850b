// Operators and numeric functions inside handlers, sent as messages: what a script computes, and
// the error lines a failing expression leaves.
#include <gtest/gtest.h>

#include "support/script_harness.h"

namespace {

TEST(OperatorScripts, HandlersCompute)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  local tCount = 3\n"
                                  "  probe 1 + 2 * 3, -7 div 2, -7 mod 2, 7 wrap 3, -4 wrap 3, 2 ^ 10\n"
                                  "  probe 0.1 + 0.2 = 0.3, 1 = 1.0000000001, empty < 1, \"a\" & 1, \"a\" && \"b\"\n"
                                  "  probe abs(-2), the abs of -5 + 1, average(1,2,3), round(1.005, 2), statround(2.5)\n"
                                  "  probe bitnot 0, 5 bitand 3, \"12\" is an integer, \"b\" is among the items of \"a,b\"\n"
                                  "  probe tCount * 2, tCount > 2 and tCount < 4, sqrt(tCount * 12)\n"
                                  "end test\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_TRUE(harness.ExecErrors().empty());
    ASSERT_EQ(harness.Probes().size(), 5u);
    using Texts = std::vector<std::string>;
    EXPECT_EQ(harness.Probes()[0].parameters, (Texts{"7", "-3", "-1", "1", "-1", "1024"}));
    EXPECT_EQ(harness.Probes()[1].parameters, (Texts{"true", "false", "true", "a1", "a b"}));
    EXPECT_EQ(harness.Probes()[2].parameters, (Texts{"2", "6", "2", "1.01", "2"}));
    EXPECT_EQ(harness.Probes()[3].parameters, (Texts{"4294967295", "1", "true", "true"}));
    EXPECT_EQ(harness.Probes()[4].parameters, (Texts{"6", "true", "6"}));
}

TEST(OperatorScripts, LiteralNumbersReadTheSameOnEveryRun)
{
    // Each line runs twice, the second time with leading zeros read as octal: a literal whose
    // reading depends on that setting must follow it, and text that is no number compares as text.
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  put 4 into tFour\n"
                                  "  repeat with i = 1 to 2\n"
                                  "    set the convertOctals to (i = 2)\n"
                                  "    probe 010 + 1, 9 < 010, 0x10 - 1, tFour < 4.0, tFour <= \"4\", tFour > 1e0\n"
                                  "    probe \"abc\" < 2, 2 < \"abc\", \"2.0\" > 10, tFour - \"1\", \"b\" > 2.5\n"
                                  "  end repeat\n"
                                  "end test\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_TRUE(harness.ExecErrors().empty());
    ASSERT_EQ(harness.Probes().size(), 4u);
    using Texts = std::vector<std::string>;
    for (size_t run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "decimal" : "octal");
        const bool octal = run == 1;
        EXPECT_EQ(harness.Probes()[run * 2].parameters,
                  (Texts{octal ? "9" : "11", octal ? "false" : "true", "15", "false", "true", "true"}));
        EXPECT_EQ(harness.Probes()[run * 2 + 1].parameters, (Texts{"false", "true", "false", "3", "true"}));
    }
}

TEST(OperatorScripts, AFailingExpressionStopsTheHandler)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  probe 1 + \"abc\"\n"
                                  "  probe \"not reached\"\n"
                                  "end test\n"));
    EXPECT_NE(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_TRUE(harness.Probes().empty());
    const std::vector<int> codes = harness.ExecErrorCodes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), 395);
}

}  // namespace
