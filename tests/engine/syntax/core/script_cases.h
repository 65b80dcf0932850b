// Tables of one-handler scripts and what their last probe saw: each case runs "on test" with its
// body in a harness of its own and must finish normally.
#pragma once
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "support/script_harness.h"

struct ScriptCase {
    const char* body;
    const char* expected;  // what the last probe saw
};

inline void RunScriptCases(std::span<const ScriptCase> cases)
{
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.body);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on test\n ") + c.body + "\nend test\n"))
            << testing::PrintToString(harness.ParseErrors());
        EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
        ASSERT_FALSE(harness.Probes().empty());
        EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{c.expected});
    }
}
