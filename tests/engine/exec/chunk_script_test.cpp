// Chunk expressions inside scripts: reading chunks of parameters and locals, and delimiters set
// by the script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/script_harness.h"

TEST(ChunkScripts, ReadChunksOfVariables)
{
    struct Case {
        const char* expression;
        const char* value;
        const char* result;
    };
    static constexpr Case kCases[] = {
        {"word 2 of x", "one two three", "two"},
        {"item 2 of line 2 of x", "a\nb,c,d", "c"},
        {"the last char of x", "hello", "o"},
        {"char 2 to -2 of x", "hello", "ell"},
        {"line 2 of x", "no delimiter", ""},
        {"word 1 of line 1 of x", "  lead\nnext", "lead"},
        {"token 2 of x", "put \"a\" into y", "a"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expression);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on t x\nprobe ") + c.expression + "\nend t"));
        EXPECT_EQ(harness.Send("t", {c.value}), kZRExecStatusNormal);
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{c.result});
    }
}
