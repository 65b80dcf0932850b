// Nesting depth of scripts: control structures, parentheses, operands read inside operands and
// operator chains compile and run at depths people write, and a script nested far deeper (a damaged or hostile
// stack) is refused with a parse error instead of exhausting the machine stack.
#include <gtest/gtest.h>

#include <string>

#include "support/script_harness.h"

namespace {

std::string Repeat(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

struct Nesting {
    const char* name;
    std::string (*body)(int depth);  // sets the global g
};

const Nesting kNestings[] = {
    {"if blocks", [](int n) { return Repeat("if true then\n", n) + "put 7 into g\n" + Repeat("end if\n", n); }},
    {"if lines", [](int n) { return Repeat("if true then ", n) + "put 7 into g\n"; }},
    {"repeat blocks",
     [](int n) { return Repeat("repeat 1\n", n) + "put 7 into g\n" + Repeat("end repeat\n", n); }},
    {"switch blocks",
     [](int n) { return Repeat("switch\ncase true\n", n) + "put 7 into g\n" + Repeat("end switch\n", n); }},
    {"try blocks", [](int n) { return Repeat("try\n", n) + "put 7 into g\n" + Repeat("end try\n", n); }},
    {"parentheses", [](int n) { return "put " + Repeat("(", n) + "7" + Repeat(")", n) + " into g"; }},
    {"function operands", [](int n) { return "put " + Repeat("abs(", n) + "-7" + Repeat(")", n) + " into g"; }},
    // A chain of operators nests nothing, but its tree is as deep as the chain is long.
    {"operator chains", [](int n) { return "put " + Repeat("0+", n) + "7 into g"; }},
    {"operator chains in groups",
     [](int n) { return "put " + Repeat("(0+0+0+0+", n) + "7" + Repeat(")", n) + " into g"; }},
    // So is a run of unary operators, each one's operand the next.
    {"unary operators", [](int n) { return "put " + Repeat("bitnot ", n) + "7 into g"; }},
    {"negations",
     [](int n) { return "put 8 into g\nif " + Repeat("not ", n) + "true then put 7 into g"; }},
};

}  // namespace

TEST(ScriptNesting, DepthsPeopleWriteCompileAndRun)
{
    for (const Nesting& nesting : kNestings) {
        SCOPED_TRACE(nesting.name);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript("on test\nglobal g\n" + nesting.body(60) + "\nend test\n"));
        harness.Send("test");
        EXPECT_EQ(harness.Global("g"), "7");
    }
}

TEST(ScriptNesting, FarDeeperIsAParseErrorNotACrash)
{
    for (const Nesting& nesting : kNestings) {
        SCOPED_TRACE(nesting.name);
        ScriptHarness harness;
        EXPECT_FALSE(harness.SetScript("on test\nglobal g\n" + nesting.body(50000) + "\nend test\n"));
        EXPECT_FALSE(harness.ParseErrorCodes().empty());
    }
}
