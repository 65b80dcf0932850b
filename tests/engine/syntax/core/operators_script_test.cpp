// Operators and numeric functions inside handlers, sent as messages: what a script computes, and
// the error lines a failing expression leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "support/script_harness.h"

namespace {

// An expression probed under a numberFormat, with what the probe must see.
struct FormatCase {
    const char* numberFormat;
    const char* expression;
    const char* expected;
};

// Runs the cases in order after the prelude, each inside a loop whose counter tCounter is 7, so
// that the counter's value is a loop variable's.
template <size_t N>
void ExpectFormattedProbes(const char* prelude, const FormatCase (&cases)[N])
{
    std::string script = std::string("on test\n") + prelude + "  repeat with tCounter = 7 to 7\n";
    for (const FormatCase& c : cases)
        script +=
            std::string("    set the numberFormat to \"") + c.numberFormat + "\"\n    probe " + c.expression + "\n";
    script += "  end repeat\n"
              "end test\n";
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript(script.c_str()));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_TRUE(harness.ExecErrors().empty());
    ASSERT_EQ(harness.Probes().size(), N);
    for (size_t i = 0; i < N; ++i) {
        SCOPED_TRACE(std::string(cases[i].numberFormat) + ": " + cases[i].expression);
        ASSERT_EQ(harness.Probes()[i].parameters.size(), 1u);
        EXPECT_EQ(harness.Probes()[i].parameters[0], cases[i].expected);
    }
}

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

TEST(OperatorScripts, ConcatenationShowsEachSideAsItsTextReads)
{
    // Native text and numbers join without a string made for either side: every number must still
    // read as the number format shows it, and text of other kinds must come out whole.
    const FormatCase cases[] = {
        {"0.######", "\"k\" & tCounter", "k7"},
        {"0.######", "tCounter & \"k\"", "7k"},
        {"0.######", "\"k\" & -tCounter", "k-7"},
        {"0.######", "\"k\" & 12", "k12"},
        {"0.######", "\"k\" & 6 / 2", "k3"},
        {"0.######", "\"k\" & 1 / 4", "k0.25"},
        {"0.######", "\"k\" & 0 * -1", "k0"},
        {"0.######", "\"k\" & 10 ^ 15", "k1000000000000000"},
        {"0.######", "\"k\" & 2 ^ 53 + 1", "k9007199254740992"},
        {"0.######", "2 & 3", "23"},
        {"0.######", "empty & tCounter", "7"},
        {"0.######", "\"k\" & tUnset", "ktUnset"},
        {"0.######", "\"k\" & true", "ktrue"},
        {"0.######", "\"k\" & tArray", "k"},
        {"0.######", "\"caf\" & numToCodepoint(233) & 1", "caf\xE9" "1"},  // the probe shows native text
        {"0.######", "codepointToNum(char 2 of (\"k\" & numToCodepoint(257) & tCounter))", "257"},
        {"0.######", "char 3 of (\"k\" & numToCodepoint(257) & tCounter)", "7"},
        {"0.00", "\"k\" & tCounter", "k7.00"},
        {"0.00", "\"k\" & 6 / 2", "k3.00"},
        {"0.00", "\"k\" & tInteger", "k5"},
        {"000", "\"k\" & tCounter", "k007"},
        {"000", "tCounter & tCounter", "007007"},
        {"0", "\"k\" & 1 / 4", "k0"},
    };
    ExpectFormattedProbes("  put 5 into tInteger\n"
                          "  put 1 into tArray[1]\n",
                          cases);
}

TEST(OperatorScripts, ConcatenationOfLongTextKeepsEveryCharacter)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  repeat 200\n"
                                  "    put \"x\" after tLong\n"
                                  "  end repeat\n"
                                  "  repeat with i = 1 to 1\n"
                                  "    put tLong & i into tJoined\n"
                                  "  end repeat\n"
                                  "  probe the length of tJoined, char 200 to 201 of tJoined, the length of (i & tLong)\n"
                                  "end test\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    ASSERT_EQ(harness.Probes().size(), 1u);
    EXPECT_EQ(harness.Probes()[0].parameters, (std::vector<std::string>{"201", "x1", "201"}));
}

TEST(OperatorScripts, ChainsOfJoinsReadAsEachJoinAlone)
{
    // A chain of "&" and "&&" gathers its text in one buffer: whatever kind of operand comes along
    // the chain (text of other kinds, numbers that are not whole, data, arrays, text longer than
    // the buffer starts with), every join must give what it gives alone.
    const FormatCase cases[] = {
        {"0.######", "\"line\" && tCounter && \"with\" && tCounter mod 4 && \"end\" & \".\"", "line 7 with 3 end."},
        {"0.######", "tCounter & \"a\" && tCounter & tCounter && \"b\"", "7a 77 b"},
        {"0.######", "\"k\" && 1 / 4 && 2 * 3 & \"x\"", "k 0.25 6x"},
        {"0.######", "\"a\" && true & \"b\" && false", "a trueb false"},
        {"0.######", "\"a\" && tArray & \"b\" && tArray", "a b "},
        {"0.######", "empty && empty & empty && empty", "  "},
        {"0.######", "codepointToNum(char 3 of (\"a\" && numToCodepoint(257) && tCounter & \"b\"))", "257"},
        {"0.######", "char 5 to -1 of (\"a\" && numToCodepoint(257) && tCounter & \"b\")", "7b"},
        {"0.######", "numToByte(65) & numToByte(66) && \"c\" & tCounter", "AB c7"},
        {"0.######", "(numToByte(65) & numToByte(66) & numToByte(67)) is strictly a binary string", "true"},
        {"0.######", "(\"a\" & numToByte(66) & numToByte(67)) is strictly a binary string", "false"},
        {"0.######", "the length of (tLong && tLong & tCounter && tLong & tLong)", "803"},
        {"0.######", "char 200 to 202 of (tLong && tLong & tCounter)", "x x"},
        {"0.00", "tCounter && \"k\" & tCounter && 1 / 4", "7.00 k7.00 0.25"},
        {"000", "tCounter && tCounter & tCounter", "007 007007"},
    };
    ExpectFormattedProbes("  put 1 into tArray[1]\n"
                          "  repeat 200\n"
                          "    put \"x\" after tLong\n"
                          "  end repeat\n",
                          cases);
}

TEST(OperatorScripts, AFailingOperandOfAChainNamesEachJoinAbove)
{
    // The operand's own error, then that of its side of the join that took it, then the left
    // side of every join above: "&&" right 117, "&" left 118, "&&" left 116.
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  probe \"a\" && (1 + \"abc\") & \"b\" && \"c\"\n"
                                  "end test\n"));
    EXPECT_NE(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_TRUE(harness.Probes().empty());
    const std::vector<int> codes = harness.ExecErrorCodes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ(codes.front(), 395);
    const std::vector<int> joins{117, 118, 116};
    EXPECT_NE(std::search(codes.begin(), codes.end(), joins.begin(), joins.end()), codes.end())
        << testing::PrintToString(codes);
}

TEST(OperatorScripts, JoinedKeysNameTheElementOfTheirText)
{
    // A key joined from text and a number is looked up from its characters: it must name the same
    // element as the same text written out, under the case and number settings of the moment.
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  put \"one\" into tArray[\"k1\"]\n"
                                  "  put \"two\" into tArray[\"K\" & 2]\n"
                                  "  repeat with i = 1 to 1\n"
                                  "    probe tArray[\"k\" & i], tArray[\"K\" & i], tArray[\"k\" & 2], tArray[\"k2\"]\n"
                                  "    set the caseSensitive to true\n"
                                  "    probe tArray[\"K\" & i] is empty, tArray[\"K\" & 2]\n"
                                  "    set the caseSensitive to false\n"
                                  "    set the numberFormat to \"0.00\"\n"
                                  "    put \"three\" into tArray[\"k\" & i]\n"
                                  "    probe tArray[\"k1.00\"], tArray[\"k1\"]\n"
                                  "    set the numberFormat to \"0.######\"\n"
                                  "    put \"four\" into tArray[\"caf\" & numToCodepoint(233)]\n"
                                  "    put \"five\" into tArray[\"k\" & numToCodepoint(257)]\n"
                                  "    probe tArray[\"CAF\" & numToCodepoint(201)], tArray[\"k\" & numToCodepoint(257)]\n"
                                  "    put \"six\" into tArray[\"k\" & i][\"in\" & i]\n"
                                  "    probe tArray[\"k1\"][\"in1\"], the number of lines of the keys of tArray\n"
                                  "    probe tArray[\"k\" & (1 + \"x\")]\n"
                                  "  end repeat\n"
                                  "end test\n"));
    EXPECT_NE(harness.Send("test"), kZRExecStatusNormal);
    using Texts = std::vector<std::string>;
    ASSERT_EQ(harness.Probes().size(), 5u);
    EXPECT_EQ(harness.Probes()[0].parameters, (Texts{"one", "one", "two", "two"}));
    EXPECT_EQ(harness.Probes()[1].parameters, (Texts{"true", "two"}));
    EXPECT_EQ(harness.Probes()[2].parameters, (Texts{"three", "one"}));
    EXPECT_EQ(harness.Probes()[3].parameters, (Texts{"four", "five"}));
    EXPECT_EQ(harness.Probes()[4].parameters, (Texts{"six", "5"}));
    // The failing key reports the sum's error, the joining's and then the key's.
    const std::vector<int> codes = harness.ExecErrorCodes();
    ASSERT_GE(codes.size(), 4u);
    EXPECT_EQ((std::vector<int>(codes.begin(), codes.begin() + 4)), (std::vector<int>{395, 239, 119, 620}));
}

TEST(OperatorScripts, JoinedKeysStoreAndReadLikeTypedKeys)
{
    // A single joined key reads and stores by its characters: whatever the variable holds, the
    // element reached and the keys kept must be those of the same key typed out.
    struct Case {
        const char* setup;
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"put \"text\" into tVar", "tVar[\"k\" & i] is empty", "true"},
        {"", "tNeverPut[\"k\" & i] is empty", "true"},
        {"put 1 into tVar[\"k2\"]", "tVar[\"k\" & i] is empty", "true"},
        {"put \"text\" into tVar\n put 1 into tVar[\"k\" & i]", "the keys of tVar & \"=\" & tVar[\"k1\"]", "k1=1"},
        {"put 1 into tVar[\"Key\"]\n put 2 into tVar[\"KEY\" & empty]", "the keys of tVar & \"=\" & tVar[\"key\"]",
         "Key=2"},
        {"set the caseSensitive to true\n put 1 into tVar[\"Key\"]\n put 2 into tVar[\"KEY\" & empty]",
         "the number of lines of the keys of tVar & tVar[\"Key\"] & tVar[\"KEY\"] & tVar[\"key\"]", "212"},
        {"put 1 into tVar[\"k1\"]\n put tVar into tCopy\n put 2 into tCopy[\"k\" & i]", "tVar[\"k1\"] & tCopy[\"k1\"]",
         "12"},
        {"put 1 into tVar[\"k1\"]\n put 5 after tVar[\"k\" & i]\n put 0 before tVar[\"k\" & i]", "tVar[\"k1\"]", "015"},
        {"put tVar into tVar[\"k\" & i]", "tVar[\"k1\"]", "tVar"},
        {"put 1 into tVar[\"k1\"]\n put tVar into tVar[\"k\" & i]", "tVar[\"k1\"][\"k1\"]", "1"},
        {"put 4 into tVar[\"k\" & i]\n put 5 into tVar[\"k\" & i][\"in\"]", "tVar[\"k1\"][\"in\"]", "5"},
        {"put 1 into gVar[\"g\" & i]", "gVar[\"g1\"] & gVar[\"G\" & i]", "11"},
        {"put \"x\" into tVar[empty & empty]", "tVar[empty] & \"|\" & the keys of tVar & \"|\"", "x||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setup) + " / " + c.expression);
        const std::string script = std::string("global gVar\non test\n  repeat with i = 1 to 1\n    ") + c.setup +
                                   "\n    probe " + c.expression + "\n  end repeat\nend test\n";
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(script.c_str()));
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
        EXPECT_TRUE(harness.ExecErrors().empty());
        ASSERT_EQ(harness.Probes().size(), 1u);
        ASSERT_EQ(harness.Probes()[0].parameters.size(), 1u);
        EXPECT_EQ(harness.Probes()[0].parameters[0], c.expected);
    }
}

TEST(OperatorScripts, PlainVariablesAsOperandsFollowWhatTheyHold)
{
    // An operator reads a real held by a plain variable (a local, a formal) in place once it has
    // run: every later run must still see what the variable holds by then, a computed real or not.
    ScriptHarness harness;
    ASSERT_TRUE(
        harness.SetScript("on test\n"
                          "  repeat with i = 1 to 4\n"
                          "    if i = 2 then put \"3\" into tValue\n"
                          "    else if i = 3 then put empty into tValue\n"
                          "    else put 5 / 2 into tValue\n"
                          "    probe tValue + 1, 1 - tValue, tValue * tValue, tValue < 3, tValue >= 3, tValue > 2\n"
                          "  end repeat\n"
                          "  probe formals(5 / 2, \"3\"), formals(2 * 2, empty)\n"
                          "end test\n"
                          "function formals pReal, pText\n"
                          "  return pReal + pText & \",\" & pReal - 1 & \",\" & (pReal < 3) & \",\" & (pText < 3)\n"
                          "end formals\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_TRUE(harness.ExecErrors().empty());
    using Texts = std::vector<std::string>;
    const Texts real{"3.5", "-1.5", "6.25", "true", "false", "true"};
    const std::vector<Texts> expected{real,
                                      {"4", "-2", "9", "false", "true", "true"},
                                      {"1", "1", "0", "true", "false", "false"},
                                      real,
                                      {"5.5,1.5,true,false", "4,3,false,true"}};
    ASSERT_EQ(harness.Probes().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(harness.Probes()[i].parameters, expected[i]);
    }
}

TEST(OperatorScripts, AReturnedPlainVariableGivesWhatItHolds)
{
    // A plain variable holding a real is returned in place; anything else it holds goes back as
    // the value it is, on every call of the same statement.
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  probe same(5 / 2), same(\"3\"), same(empty), same(same(5 / 2) + 1), doubled(7)\n"
                                  "  probe doubled(\"x\"), same(5 / 2) * 2, same(\"a\") & same(1 / 4)\n"
                                  "end test\n"
                                  "function same pValue\n"
                                  "  return pValue\n"
                                  "end same\n"
                                  "function doubled pValue\n"
                                  "  if pValue is a number then put pValue * 2 into tValue\n"
                                  "  else put pValue & pValue into tValue\n"
                                  "  return tValue\n"
                                  "end doubled\n"));
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_TRUE(harness.ExecErrors().empty());
    ASSERT_EQ(harness.Probes().size(), 2u);
    using Texts = std::vector<std::string>;
    EXPECT_EQ(harness.Probes()[0].parameters, (Texts{"2.5", "3", "", "3.5", "14"}));
    EXPECT_EQ(harness.Probes()[1].parameters, (Texts{"xx", "5", "a0.25"}));
}

TEST(OperatorScripts, AResultPastTheLargestNumberFailsFromAVariableToo)
{
    // The first run notes a plain variable and a literal; the second overflows and must fail as
    // the operator with evaluated operands does.
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  put 1 into tBig\n"
                                  "  repeat 2\n"
                                  "    put tBig * 1e300 into tBig\n"
                                  "  end repeat\n"
                                  "  probe \"not reached\"\n"
                                  "end test\n"
                                  "on literal\n"
                                  "  put 1e300 * 1e300 into tBig\n"
                                  "end literal\n"));
    EXPECT_NE(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_TRUE(harness.Probes().empty());
    const std::vector<int> codes = harness.ExecErrorCodes();
    harness.ClearErrors();
    EXPECT_NE(harness.Send("literal"), kZRExecStatusNormal);
    const std::vector<int> literalCodes = harness.ExecErrorCodes();
    ASSERT_FALSE(codes.empty());
    ASSERT_FALSE(literalCodes.empty());
    EXPECT_EQ(codes.front(), literalCodes.front())
        << testing::PrintToString(codes) << " " << testing::PrintToString(literalCodes);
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
