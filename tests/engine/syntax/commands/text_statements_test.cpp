// The text commands from script: replace, filter (wildcard, regex, "where", into and it) and sort
// (types, directions, "by" keys, items and lines), with their parse and execution errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "library/regex.h"
#include "support/script_harness.h"

namespace {

struct ScriptCase {
    const char* body;  // statements that leave the answer in r
    const char* r;
};

// Runs each body in a handler and compares r.
void ExpectResults(std::initializer_list<ScriptCase> cases)
{
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on test\n") + c.body + "\n  probe r\nend test"));
        ASSERT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrorCodes());
        EXPECT_EQ(harness.Probe().parameters.at(0), c.r);
        ZRRegexCacheClear();
    }
}

}  // namespace

TEST(TextStatements, Replace)
{
    ExpectResults({
        {"put \"aXbxc\" into r\n  replace \"x\" with \"-\" in r", "a-b-c"},
        {"set the caseSensitive to true\n  put \"aXbxc\" into r\n  replace \"x\" with \"-\" in r", "aXb-c"},
        {"put \"a,b\" into r\n  replace comma with return in item 2 of r", "a,b"},
        {"put \"abc\" into r\n  replace \"b\" \"\" in r", "ac"},
    });
}

TEST(TextStatements, Filter)
{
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

TEST(TextStatements, FilterWhereErrorsLeaveNoErrorLine)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  "  put \"1\" & return & \"x\" & return & \"3\" into r\n"
                                  "  filter r where each + 1 > 1\n"
                                  "  probe r\n"
                                  "end test"));
    ASSERT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(harness.Probe().parameters.at(0), "1\n3");
    EXPECT_TRUE(harness.ExecErrorCodes().empty());
}

TEST(TextStatements, Sort)
{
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
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end())
            << testing::PrintToString(codes);
    }
}

TEST(TextStatements, ExecErrors)
{
    struct Case { const char* statement; int error; };
    for (const Case& c : {Case{"replace empty with \"x\" in r", 498},
                          Case{"filter r with regex pattern \"(\"", 301}}) {
        SCOPED_TRACE(c.statement);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on test\n  put \"abc\" into r\n  ") + c.statement +
                                      "\nend test"));
        EXPECT_NE(harness.Send("test"), kZRExecStatusNormal);
        const std::vector<int> codes = harness.ExecErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end())
            << testing::PrintToString(codes);
        ZRRegexCacheClear();
    }
}
