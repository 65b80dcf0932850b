// The text commands from script: replace, filter (wildcard, regex, "where", into and it) and sort
// (types, directions, "by" keys, items and lines), with their parse and execution errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "library/regex.h"
#include "objects/default_stack.h"
#include "support/script_harness.h"

namespace {

// These tests feed short scripts to the replace, filter and sort commands and compare what the
// script leaves behind. A table row gives the statements. A loop wraps them in a handler called
// test, compiles it, sends the message and reads the value that the closing probe line recorded.
// The error tests skip the probe and look up a code in the harness's parse or execution errors
// instead. A script must compile before it is sent, and each row gets a new harness, so variables
// and settings made by one row do not reach the next.
struct ScriptCase {
    const char* body;  // statements that leave the answer in r
    const char* r;
};

// Runs each body in a handler and compares r.
void ExpectResults(std::initializer_list<ScriptCase> cases)
{
    // The harness is created inside the loop, so a row that sets caseSensitive leaves the
    // following rows with the default.
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on test\n") + c.body + "\n  probe r\nend test"));
        // On failure the collected error codes are printed, since the status alone does not say
        // which statement failed.
        ASSERT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrorCodes());
        EXPECT_EQ(harness.Probe().parameters.at(0), c.r);
        // The regex cache is not part of the harness and would outlive it, so it is emptied by
        // hand before the next row.
        ZRRegexCacheClear();
    }
}

}  // namespace

TEST(TextStatements, Replace)
{
    // Matching ignores case by default, so "x" also replaces the X of "aXbxc"; with caseSensitive
    // on, the X stays. Item 2 of "a,b" is just "b", so the comma outside that chunk is left alone.
    // The last row shows that the word with may be left out.
    ExpectResults({
        {"put \"aXbxc\" into r\n  replace \"x\" with \"-\" in r", "a-b-c"},
        {"set the caseSensitive to true\n  put \"aXbxc\" into r\n  replace \"x\" with \"-\" in r", "aXb-c"},
        {"put \"a,b\" into r\n  replace comma with return in item 2 of r", "a,b"},
        {"put \"abc\" into r\n  replace \"b\" \"\" in r", "ac"},
    });
}

TEST(TextStatements, Filter)
{
    // A where condition compares numbers: 10 > 2 keeps "10", which a comparison as text would
    // drop. A line whose condition fails to evaluate, such as "x" + 1, is dropped like one that is
    // false. A filtered expression with no container puts its result into it. In the last row "?*"
    // needs at least one character, so both lines go and the result is empty.
    ExpectResults({
        {"put \"a,b\" & return & \"c\" into r\n  filter r with \"a*\"", "a,b"},
        {"put \"apple\" & return & \"banana\" into r\n  filter lines of r without regex pattern \"^b\"", "apple"},
        {"put \"apple,banana,cherry\" into r\n  filter items of r matching \"*an*\"", "banana"},
        {"put \"apple,banana,cherry\" into r\n  filter items of r not matching wildcard \"*an*\"", "apple,cherry"},
        {"put \"1\" & return & \"5\" & return & \"10\" into r\n  filter r where each > 2", "5\n10"},
        {"put \"1\" & return & \"x\" into s\n  filter s where each + 1 > 1 into r", "1"},
        {"filter (\"ab\" & return & \"cd\") with \"c*\"\n  put it into r", "cd"},
        {"put \"a\" & return & \"b\" & return into r\n  filter r without \"?*\"", ""},
    });
}

TEST(TextStatements, FilterArrays)
{
    // a holds x1 apple, y2 banana, x3 avocado, Y4 empty; n holds 1 10, 2 25, 3 3. Answers are the
    // kept keys, sorted.
    constexpr const char* kSetUp = "put \"apple\" into a[\"x1\"]\n  put \"banana\" into a[\"y2\"]\n"
                                   "  put \"avocado\" into a[\"x3\"]\n  put empty into a[\"Y4\"]\n"
                                   "  put 10 into n[1]\n  put 25 into n[2]\n  put 3 into n[3]\n  ";
    // Reduces the filtered array to its keys and sorts them, so that no row depends on the order
    // in which an array lists its keys. The sort ignores case by default, which is why y2 comes
    // before Y4.
    constexpr const char* kKeys = "\n  put the keys of r into r\n  sort lines of r";
    struct Case { std::string body; const char* r; };
    // With elements the pattern or each sees the value, with keys it sees the key; either way the
    // kept entries are identified by key. Dividing by zero fails for every element, so nothing is
    // kept. The empty value of Y4 passes "*" but not "?*". Rows without into filter a itself and
    // then copy it to r for the key listing.
    const Case kCases[] = {
        {"filter elements of a with \"a*\" into r", "x1\nx3"},
        {"filter elements of a without \"a*\" into r", "y2\nY4"},
        {"filter keys of a with \"x*\" into r", "x1\nx3"},
        {"filter keys of a without \"x*\" into r", "y2\nY4"},
        {"filter keys of a with regex pattern \"^[xy][12]$\" into r", "x1\ny2"},
        {"set the caseSensitive to true\n  filter keys of a with \"y*\" into r", "y2"},
        {"filter keys of a with \"y*\" into r", "y2\nY4"},
        {"filter elements of n where each > 5 into r", "1\n2"},
        {"filter keys of n where each is among the items of \"1,3\" into r", "1\n3"},
        {"filter elements of n where each / 0 > 1 into r", ""},
        {"filter elements of a with \"?*\"\n  put a into r", "x1\nx3\ny2"},
        {"filter elements of a with \"*\"\n  put a into r", "x1\nx3\ny2\nY4"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on test\n  ") + kSetUp + c.body + kKeys + "\n  probe r\nend test"));
        ASSERT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrorCodes());
        EXPECT_EQ(harness.Probe().parameters.at(0), c.r);
        ZRRegexCacheClear();
    }
}

TEST(TextStatements, FilterWhereErrorsLeaveNoErrorLine)
{
    // "x" + 1 cannot be computed, so that line is dropped, while 1 + 1 and 3 + 1 are both above 1
    // and their lines stay.
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  put \"1\" & return & \"x\" & return & \"3\" into r\n"
                                  "  filter r where each + 1 > 1\n"
                                  "  probe r\n"
                                  "end test"));
    ASSERT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(harness.Probe().parameters.at(0), "1\n3");
    // A normal status does not prove this by itself, so the error list is checked as well.
    EXPECT_TRUE(harness.ExecErrorCodes().empty());
}

TEST(TextStatements, Sort)
{
    // Under numeric, "abc" and the empty last item rank below 9 and keep their order, giving
    // "abc,,9,10". A trailing return stays at the end of sorted lines instead of becoming a line.
    // Without case, b and B are equal and keep their order; with case, B (66) precedes a (97). The
    // international row expects character 233 between e and f, where sorting by code would put it
    // last.
    ExpectResults({
        {"put \"10,9,abc,\" into r\n  sort items of r numeric", "abc,,9,10"},
        {"put \"10,9,abc\" into r\n  sort items of r descending numeric", "10,9,abc"},
        {"put \"b\" & return & \"a\" & return into r\n  sort r", "a\nb\n"},
        {"put \"b,B,a\" into r\n  sort items of r", "a,b,B"},
        {"set the caseSensitive to true\n  put \"b,B,a\" into r\n  sort items of r", "B,a,b"},
        {"put \"ccc,a,bb\" into r\n  sort items of r by the length of each", "a,bb,ccc"},
        {"put \"ccc,a,bb\" into r\n  sort items of r descending by the length of each", "ccc,bb,a"},
        {"put \"x3,y1,z2\" into r\n  sort items in r numeric by char 2 of each", "y1,z2,x3"},
        {"put \"f,\" & numToCodepoint(233) & \",e\" into r\n  sort items of r international\n"
         "  put charToNum(char 3 of r) into r",
         "233"},
    });
}

// The keys of a container run once: the result goes back into the element it was read from.
TEST(TextStatements, ContainerKeysRunOnce)
{
    // The first call of nextIndex gives 1 and a second would give 2, so a repeated evaluation
    // would read x[1] but store into x[2]. The rows that fill x[2] show it unchanged, and the
    // number ending each answer is how often the function ran.
    const ScriptCase cases[] = {
        {"put \"b\" & return & \"a\" into x[1]\n  put \"d\" & return & \"c\" into x[2]\n"
         "  sort lines of x[nextIndex()]\n  put x[1] & \"|\" & x[2] into r",
         "a\nb|d\nc 1"},
        {"put \"b,a\" into x[1][1]\n  sort items of x[1][nextIndex()]\n  put x[1][1] into r", "a,b 1"},
        {"put \"b,a;d,c\" into x[1]\n  set the itemDelimiter to \";\"\n"
         "  sort items of x[nextIndex()] descending\n  put x[1] into r",
         "d,c;b,a 1"},
        {"put \"a\" & return & \"b\" into x[1]\n  put \"c\" & return & \"d\" into x[2]\n"
         "  filter x[nextIndex()] with \"a\"\n  put x[1] & \"|\" & x[2] into r",
         "a|c\nd 1"},
        {"put \"ab\" into x[1]\n  put \"cd\" into x[2]\n  replace \"a\" with \"z\" in x[nextIndex()]\n"
         "  put x[1] & \"|\" & x[2] into r",
         "zb|cd 1"},
        {"put \"ab\" into x[1]\n  replace \"a\" with \"z\" in item 1 of x[nextIndex()]\n  put x[1] into r", "zb 1"},
        {"put 1 into x[1][\"k\"]\n  put 2 into x[1][\"j\"]\n  filter keys of x[nextIndex()] with \"k\"\n"
         "  put the keys of x[1] into r",
         "k 1"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        // The counter is a script local, so it keeps its value between calls of nextIndex and can
        // be read by the test handler. The && puts one space between the result and the count.
        ASSERT_TRUE(harness.SetScript(std::string("local sCount\nfunction nextIndex\n  add 1 to sCount\n"
                                                  "  return sCount\nend nextIndex\non test\n  ") +
                                      c.body + "\n  probe r && sCount\nend test"));
        ASSERT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrorCodes());
        EXPECT_EQ(harness.Probe().parameters.at(0), c.r);
    }
}

TEST(TextStatements, ParseErrors)
{
    struct Case { const char* statement; int error; };
    for (const Case& c : {Case{"sort", 385}, Case{"filter x", 129}, Case{"filter x with", 128},
                          Case{"replace \"a\" with \"b\" in", 340},
                          Case{"replace \"a\" with \"b\" in x preserving", 570}}) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        EXPECT_FALSE(harness.SetScript(std::string("on test\n  ") + c.statement + "\nend test"));
        const std::vector<int> codes = harness.ParseErrorCodes();
        // The code may stand anywhere in the list, so a statement may report further errors
        // without failing the test.
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end())
            << testing::PrintToString(codes);
    }
}

TEST(TextStatements, ExecErrors)
{
    struct Case { const char* statement; int error; };
    // The pattern "(" is an unclosed group, which is found only when the filter runs, and gives
    // 301 for text and for arrays. Since r holds plain text, asking for its keys gives 206.
    for (const Case& c : {Case{"replace empty with \"x\" in r", 498},
                          Case{"filter r with regex pattern \"(\"", 301},
                          Case{"put 1 into a[1]\n  filter elements of a with regex pattern \"(\"", 301},
                          Case{"filter keys of r with \"a\"", 206},
                          // Lines of no container are the default stack's, and it is no field.
                          Case{"sort lines", 551},
                          // Nor is an empty default stack a container.
                          Case{"forgetDefaultStack\n  sort lines", 551},
                          Case{"forgetDefaultStack\n  sort items descending", 551}}) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        // The command clears the default stack while the script is running, just before the sort
        // that would fall back on it.
        harness.AddCommand("forgetDefaultStack", [](ZRExecContext&, const std::vector<std::string>&) {
            ZRdefaultstack.Clear();
            return kZRExecStatusNormal;
        });
        // These statements must compile, or the codes read below would not come from execution.
        ASSERT_TRUE(harness.SetScript(std::string("on test\n  put \"abc\" into r\n  ") + c.statement +
                                      "\nend test"));
        EXPECT_NE(harness.Send("test"), kZRExecStatusNormal);
        const std::vector<int> codes = harness.ExecErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end())
            << testing::PrintToString(codes);
        ZRRegexCacheClear();
    }
}
