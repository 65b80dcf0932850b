// "add", "subtract", "multiply" and "divide" run as scripts: numbers and arrays in variables,
// elements and chunks, the words between the operands, and what is left after a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/script_harness.h"

namespace {

using Texts = std::vector<std::string>;

// Runs the lines in a handler whose parameter x starts as start, then probes x.
struct Outcome {
    // When the script does not parse, this stays false and status, x and execErrors keep their
    // defaults; parseErrors is filled either way.
    bool parsed = false;
    // Starts as an error, so a run that never sent the message cannot pass for a normal one.
    ZRExecStatus status = kZRExecStatusError;
    // Stays empty when the handler stopped before its probe, which is why status is checked along
    // with it.
    std::string x;
    std::vector<int> execErrors;
    std::vector<int> parseErrors;
};

Outcome RunLines(const std::string& lines, const std::string& start)
{
    // A new harness for each run keeps variables and errors of one case out of the next.
    ScriptHarness harness;
    Outcome run;
    // The lines become the handler's body, so a case may hold several statements separated by
    // newlines. The probe comes last and reports what they left in x.
    run.parsed = harness.SetScript("on t x\n" + lines + "\nprobe x\nend t");
    run.parseErrors = harness.ParseErrorCodes();
    if (!run.parsed)
        return run;
    run.status = harness.Send("t", {start});
    run.execErrors = harness.ExecErrorCodes();
    if (!harness.Probes().empty())
        run.x = harness.Probe().parameters.at(0);
    return run;
}

TEST(ArithmeticStatements, ChangeNumbersInPlace)
{
    struct Case {
        const char* lines;
        const char* start;
        const char* x;
    };
    // An empty start counts as zero, so adding 1 gives 1. A chunk destination rewrites only that
    // chunk: adding 1 to item 2 of "1,2,3" gives "1,3,3". The amount may be an expression: with y
    // at 5, y * 2 added to 1 gives 11.
    static constexpr Case kCases[] = {
        {"add 1 to x", "", "1"},
        {"add 1 to x", "41", "42"},
        {"add 2.5 to x", "-1", "1.5"},
        {"add 1 rel x", "1", "2"},
        {"add 1 relative x", "1", "2"},
        {"add 3 x", "1", "4"},  // the word may be left out
        {"subtract 3 from x", "10", "7"},
        {"subtract 3 x", "10", "7"},
        {"multiply x by 4", "2.5", "10"},
        {"multiply x at 4", "3", "12"},  // any preposition stands for "by"
        {"multiply x 4", "3", "12"},
        {"divide x by 4", "10", "2.5"},
        {"divide x into 2", "10", "5"},
        {"divide x by -4", "10", "-2.5"},
        {"put 5 into y\nadd y * 2 to x", "1", "11"},
        {"add 1 to item 2 of x", "1,2,3", "1,3,3"},
        {"multiply word 1 of x by 3", "4 apples", "12 apples"},
        {"subtract 1 from char 2 of x", "a5b", "a4b"},
        {"put 2 into y[\"k\"]\nmultiply y[\"k\"] by 10\nput y[\"k\"] into x", "", "20"},
        {"add 1 to x\nadd 1 to x\nadd 1 to x", "0", "3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lines);
        const Outcome run = RunLines(c.lines, c.start);
        ASSERT_TRUE(run.parsed);
        EXPECT_EQ(run.status, kZRExecStatusNormal);
        EXPECT_TRUE(run.execErrors.empty());
        EXPECT_EQ(run.x, c.x);
    }
}

// Runs each case twice in one harness: first inside a try block to see that x survived, then
// without it to see which error comes out.
TEST(ArithmeticStatements, FailuresLeaveTheDestination)
{
    struct Case {
        const char* lines;
        const char* start;
        int firstError;
    };
    // The code tells which operand was bad: for add, 9 when the destination is not a number and 10
    // when the source is not. The product of 1e300 and 1e300 would be 1e600, beyond the range of a
    // double, hence 152. Zero divided by zero gives the same 153 as 7 divided by zero.
    static constexpr Case kCases[] = {
        {"add 1 to x", "abc", 9},
        {"add \"abc\" to x", "1", 10},
        {"subtract \"abc\" from x", "1", 579},
        {"subtract 1 from x", "abc", 578},
        {"multiply x by \"abc\"", "1", 334},
        {"multiply x by 2", "abc", 333},
        {"divide x by \"abc\"", "1", 149},
        {"divide x by 2", "abc", 148},
        {"divide x by 0", "7", 153},
        {"divide x by 0", "0", 153},
        {"multiply x by 1e300", "1e300", 152},
        {"put 1 into a[1]\nadd a to x", "5", 12},
        {"put 1 into a[1]\nsubtract a from x", "5", 581},
        {"put 1 into a[1]\nmultiply x by a", "5", 336},
        {"put 1 into a[1]\ndivide x by a", "5", 151},
        {"add 1 to item 2 of x", "1,b,3", 9},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lines);
        ScriptHarness harness;
        // The empty catch swallows the error so that the handler goes on to the probe.
        ASSERT_TRUE(harness.SetScript(std::string("on t x\ntry\n") + c.lines +
                                      "\ncatch e\nend try\nprobe x\nend t"));
        harness.Send("t", {c.start});
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, Texts{c.start});
        // Clears what the first run recorded, so the front code read below belongs to the second
        // run.
        harness.ClearErrors();
        ASSERT_TRUE(harness.SetScript(std::string("on t x\n") + c.lines + "\nend t"));
        EXPECT_NE(harness.Send("t", {c.start}), kZRExecStatusNormal);
        const std::vector<int> codes = harness.ExecErrorCodes();
        ASSERT_FALSE(codes.empty());
        // Only the first code is compared; further codes may follow it in the list.
        EXPECT_EQ(codes.front(), c.firstError);
    }
}

TEST(ArithmeticStatements, ArraysChangeElementByElement)
{
    struct Case {
        const char* lines;
        // An element that does not exist is probed as empty text, hence the "" for a[3].
        Texts elements;  // a[1], a[2], a[3] after the lines
    };
    // A plain number applies to each element. With an array on the right, subtract, multiply and
    // divide leave alone the keys it lacks: b[2] = 4 turns a[2] from 2 into 0.5, while a[1] stays
    // 1. Add also brings in new keys, so a[3] becomes 7.
    const Case kCases[] = {
        {"add 10 to a", {"11", "12", ""}},
        {"multiply a by 3", {"3", "6", ""}},
        {"divide a by 2", {"0.5", "1", ""}},
        {"subtract 1 from a", {"0", "1", ""}},
        // The source's keys survive add; every key of the destination must be in the source.
        {"put 5 into b[1]\nput 6 into b[2]\nput 7 into b[3]\nadd b to a", {"6", "8", "7"}},
        {"put 5 into b[1]\nsubtract b from a", {"-4", "2", ""}},
        {"put 5 into b[2]\nmultiply a by b", {"1", "10", ""}},
        {"put 4 into b[2]\ndivide a by b", {"1", "0.5", ""}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lines);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on t\nput 1 into a[1]\nput 2 into a[2]\n") + c.lines +
                                      "\nprobe a[1], a[2], a[3]\nend t"));
        EXPECT_EQ(harness.Send("t"), kZRExecStatusNormal);
        EXPECT_TRUE(harness.ExecErrors().empty());
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, c.elements);
    }

    struct Failure {
        const char* lines;
        int firstError;
    };
    // The key rule runs in opposite directions. Add fails when a has a key that b lacks, whereas
    // subtract and multiply fail when b has one that a lacks, here key 3.
    static constexpr Failure kFailures[] = {
        {"put 5 into b[1]\nadd b to a", 8},  // a's key 2 is not in b
        {"put 5 into b[3]\nsubtract b from a", 311},
        {"put 5 into b[3]\nmultiply a by b", 332},
        {"put 0 into b[1]\ndivide a by b", 153},
        {"put \"x\" into b[1]\ndivide a by b", 374},
    };
    for (const Failure& f : kFailures) {
        SCOPED_TRACE(f.lines);
        ScriptHarness harness;
        ASSERT_TRUE(
            harness.SetScript(std::string("on t\nput 1 into a[1]\nput 2 into a[2]\n") + f.lines + "\nend t"));
        EXPECT_NE(harness.Send("t"), kZRExecStatusNormal);
        const std::vector<int> codes = harness.ExecErrorCodes();
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.front(), f.firstError);
    }
}

TEST(ArithmeticStatements, ParseErrors)
{
    struct Case {
        const char* lines;
        int error;
    };
    // Each command has one code for a missing first operand and another for a missing second: 7
    // and 6 for add. "add 1 to 2" also gives 6, since a literal cannot be the destination.
    static constexpr Case kCases[] = {
        {"add", 7},
        {"add 1 to", 6},
        {"subtract", 405},
        {"subtract 1 from", 404},
        {"multiply", 252},
        {"multiply x by", 253},
        {"divide", 80},
        {"divide x by", 81},
        {"add 1 to 2", 6},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lines);
        // The start value plays no part, because RunLines returns before sending when parsing
        // fails.
        const Outcome run = RunLines(c.lines, "");
        EXPECT_FALSE(run.parsed);
        // The code may stand anywhere in the list, so other parse errors reported beside it do not
        // matter.
        EXPECT_NE(std::find(run.parseErrors.begin(), run.parseErrors.end(), c.error), run.parseErrors.end());
    }
}

}  // namespace
