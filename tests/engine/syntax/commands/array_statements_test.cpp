// "combine", "split" and the set operations run as scripts. Arrays are read back through a sorted
// "combine ... using comma and colon", so every expectation is one line of text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/script_harness.h"

namespace {

using Texts = std::vector<std::string>;

// Runs the lines with x holding start, then probes x; an error fails the test.
std::string RunOnX(const std::string& lines, const std::string& start)
{
    ScriptHarness harness;
    EXPECT_TRUE(harness.SetScript("on t x\n" + lines + "\nprobe x\nend t"));
    // These checks are EXPECT rather than ASSERT because a fatal assertion returns without a
    // value, which a function returning a string does not allow.
    EXPECT_EQ(harness.Send("t", {start}), kZRExecStatusNormal);
    EXPECT_TRUE(harness.ExecErrors().empty());
    // The marker keeps a handler that never reached its probe apart from one that left x empty,
    // which some cases expect.
    return harness.Probes().empty() ? "(no probe)" : harness.Probe().parameters.at(0);
}

TEST(ArrayStatements, SplitAndCombine)
{
    struct Case {
        const char* lines;
        const char* start;
        const char* x;
    };
    // Splitting by column joins each column's cells with newlines: in "a\nc\td\ne" only the middle
    // row has a second cell, giving "\nd\n". Combining by column accepts keys that start at 2, but
    // a gap such as 1 and 3 yields empty text. One key that is not an integer switches the order
    // to text, so 10 comes before 2.
    static constexpr Case kCases[] = {
        {"split x by comma\nput x[2] into x", "a,b,c", "b"},
        {"split x with comma\nput x[3] into x", "a,b,c", "c"},
        {"split x using \"--\"\nput x[2] into x", "a--b", "b"},
        {"split x by comma and colon\nput x[\"k\"] into x", "k:v,j:w", "v"},
        {"split x by row\nput x[2] into x", "a\nb", "b"},
        {"split x by line\nput x[2] into x", "a\nb", "b"},
        {"split x by item\nput x[2] into x", "a,b", "b"},
        {"split x by column\nput x[2] into x", "a\tb\nc\td", "b\nd"},
        {"split x by column\nput x[2] into x", "a\nc\td\ne", "\nd\n"},  // short rows give empty lines
        {"split x by comma as set\nput x[\"b\"] into x", "a,b", "true"},
        {"split x by comma\ncombine x with \"-\"", "a,b,c", "a-b-c"},
        {"split x by comma and colon\ncombine x by comma and colon", "b:2,a:1", "a:1,b:2"},
        {"split x by comma as set\ncombine x using comma as set", "a", "a"},
        {"split x by comma\ncombine x by row", "a,b", "a\nb"},
        {"split x by column\ncombine x by column", "a\tb\nc\td", "a\tb\nc\td"},
        {"put \"a\" into y[1]\nput \"b\" into y[2]\nput \"c\" into y[10]\ncombine y with comma\nput y into x", "",
         "a,b,c"},  // integer keys sort by value
        {"put \"a\" into y[1]\nput \"b\" into y[2]\nput \"c\" into y[10]\nput \"d\" into y[\"k\"]\n"
         "combine y with comma\nput y into x",
         "", "a,c,b,d"},  // other keys sort as text
        {"put \"a\" & return & \"c\" & return & \"e\" into y[2]\nput \"b\" into y[3]\ncombine y by column\nput y into x", "",
         "a\tb\nc\t\ne\t"},
        {"put \"a\" into y[1]\nput \"b\" into y[3]\ncombine y by column\nput y into x", "", ""},  // a gap
        {"set the itemDelimiter to \";\"\nsplit x by item\nput x[2] into x", "a;b", "b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(RunOnX(c.lines, c.start), c.x);
    }
}

TEST(ArrayStatements, SetOperations)
{
    // Both arrays hold key "b" with different values, 2 and 20, so the results show whose value
    // survives a shared key.
    static const std::string kSetUp = "put 1 into a[\"a\"]\nput 2 into a[\"b\"]\n"
                                       "put 20 into b[\"b\"]\nput 30 into b[\"c\"]\n";
    struct Case {
        const char* lines;
        const char* x;
    };
    // The first operand's value wins: union and intersect both give b:2, not b:20. A second
    // operand that is not an array acts as one without keys, so union and difference leave a
    // unchanged.
    static constexpr Case kCases[] = {
        {"union a with b", "a:1,b:2,c:30"},
        {"union a by b", "a:1,b:2,c:30"},
        {"intersect a with b", "b:2"},
        {"difference a with b", "a:1"},
        {"symmetric difference a with b", "a:1,c:30"},
        {"symmetric a with b", "a:1,c:30"},
        {"union a with b recursively", "a:1,b:2,c:30"},
        {"intersect a with b recursively", "b:2"},
        {"union a with \"text\"", "a:1,b:2"},
        {"difference a with empty", "a:1,b:2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lines);
        // The combine sorts by key, so the expected text does not depend on the array's internal
        // order.
        EXPECT_EQ(RunOnX(kSetUp + c.lines + "\ncombine a using comma and colon\nput a into x", ""), c.x);
    }
    // With "into" the first operand stays as it was, variable or not.
    EXPECT_EQ(RunOnX(kSetUp + "intersect a with b into c\ncombine a using comma and colon\n"
                              "combine c using comma and colon\nput a & \"|\" & c into x",
                     ""),
              "a:1,b:2|b:2");
    // The parentheses make the first operand an expression rather than a variable, which is
    // accepted because "into" names where the result goes.
    EXPECT_EQ(RunOnX(kSetUp + "difference (a) with b into x\ncombine x using comma and colon", ""), "a:1");
    // The recursive forms reach into elements that both sides hold as arrays.
    EXPECT_EQ(RunOnX("put 1 into a[\"n\"][\"x\"]\nput 2 into b[\"n\"][\"y\"]\nunion a with b recursively\n"
                     "put a[\"n\"][\"x\"] & a[\"n\"][\"y\"] into x",
                     ""),
              "12");
    // Without "recursively" the shared key "n" is settled as a whole: a keeps its own element, the
    // "y" from b never arrives, and the joined text is "1" instead of "12".
    EXPECT_EQ(RunOnX("put 1 into a[\"n\"][\"x\"]\nput 2 into b[\"n\"][\"y\"]\nunion a with b\n"
                     "put a[\"n\"][\"x\"] & a[\"n\"][\"y\"] into x",
                     ""),
              "1");
    // A first operand that is no array: intersect keeps it.
    EXPECT_EQ(RunOnX(kSetUp + "intersect x with b", "5"), "5");
}

TEST(ArrayStatements, ParseErrors)
{
    struct Case {
        const char* lines;
        int error;
    };
    // For split, 15 marks a missing preposition and 16 a missing delimiter after it. A literal
    // where a variable is needed gives 14, both for split and after "into", but 581 as the first
    // operand of a union without "into". "as set" cannot follow a second delimiter, and
    // "recursively" is refused for both kinds of difference.
    static constexpr Case kCases[] = {
        {"split 1 by comma", 14},
        {"split x", 15},
        {"split x comma", 15},
        {"split x by", 16},
        {"split x by comma and", 16},
        {"combine x by comma and colon as set", 523},
        {"combine x by comma as", 523},
        {"combine x by comma as list", 523},
        {"union 1 with x", 581},
        {"union x", 15},
        {"union x with", 16},
        {"difference x with x recursively", 580},
        {"symmetric difference x with x recursively", 580},
        {"union x with x into 3", 14},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lines);
        ScriptHarness harness;
        // The script is only compiled and no message is sent, so x never needs a value.
        EXPECT_FALSE(harness.SetScript(std::string("on t x\n") + c.lines + "\nend t"));
        const std::vector<int> codes = harness.ParseErrorCodes();
        // Searches the whole list, so the expected code need not be the first one reported.
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end());
    }
}

}  // namespace
