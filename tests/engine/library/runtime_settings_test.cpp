#include <gtest/gtest.h>

#include "exec/exec_context.h"
#include "library/runtime_settings.h"
#include "objects/keyed_object_target.h"
#include "runtime/globals.h"

namespace {

TEST(RuntimeSettings, ContextSettingsStayWithTheirContext)
{
    ZRExecContext caller;
    ZRExecContext callee(caller);
    ZRKeyedObjectTarget target;
    ZRRuntimeSetCaseSensitive(callee, target, true);
    ZRRuntimeSetWholeMatches(callee, target, true);
    bool value = false;
    ZRRuntimeGetCaseSensitive(callee, target, value);
    EXPECT_TRUE(value);
    ZRRuntimeGetCaseSensitive(caller, target, value);
    EXPECT_FALSE(value);
    ZRRuntimeGetWholeMatches(caller, target, value);
    EXPECT_FALSE(value);
    ZRRuntimeGetFormSensitive(caller, target, value);
    EXPECT_FALSE(value);
}

TEST(RuntimeSettings, RecursionLimitRule)
{
    struct Case {
        uint32_t requested;
        uint64_t used;
        uint64_t stack;
        uint32_t limit;
    };
    const Case cases[] = {
        {1, 0, 1u << 20, 65536},
        {1, 100000, 1u << 20, 300000},
        {2000000, 0, 1u << 20, (1u << 20) - 65536},
        // Three times a huge stack in use does not wrap round to a small limit.
        {1, uint64_t(1) << 31, uint64_t(1) << 40, UINT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(ZRRuntimeComputeRecursionLimit(c.requested, c.used, c.stack), c.limit);
    }
    uint32_t saved = ZRrecursionlimit;
    ZRExecContext ctxt;
    ZRKeyedObjectTarget target;
    ZRRuntimeSetRecursionLimit(ctxt, target, 1);
    uint32_t limit = 0;
    ZRRuntimeGetRecursionLimit(ctxt, target, limit);
    EXPECT_GE(limit, 65536u);
    ZRrecursionlimit = saved;
}

}  // namespace
