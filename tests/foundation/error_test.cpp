// The pending-error slot: throw, catch, reset, and the preallocated out-of-memory error.
#include <gtest/gtest.h>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/value.h"

namespace {

TEST(PendingError, ThrowCatchReset)
{
    EXPECT_FALSE(ZRErrorIsPending());
    ZRErrorRef untouched = reinterpret_cast<ZRErrorRef>(0x1);
    EXPECT_FALSE(ZRErrorCatch(&untouched));
    EXPECT_EQ(untouched, reinterpret_cast<ZRErrorRef>(0x1));

    EXPECT_FALSE(ZRErrorThrowOutOfMemory());
    ASSERT_TRUE(ZRErrorIsPending());
    ZRErrorRef first = ZRErrorPeek();
    // A second throw replaces the first; the out-of-memory error is one shared instance.
    EXPECT_FALSE(ZRErrorThrowOutOfMemory());
    EXPECT_EQ(ZRErrorPeek(), first);
    ZRErrorRef caught = nullptr;
    ASSERT_TRUE(ZRErrorCatch(&caught));
    EXPECT_EQ(caught, first);
    EXPECT_FALSE(ZRErrorIsPending());
    EXPECT_EQ(ZRErrorPeek(), nullptr);
    // The caller owns the caught reference; the error lives on as the preallocated one.
    EXPECT_GE(ZRValueGetRetainCount(caught), 2u);
    ZRValueRelease(caught);

    ZRErrorThrowOutOfMemory();
    ZRErrorReset();
    EXPECT_FALSE(ZRErrorIsPending());
    ZRErrorReset();
}

TEST(PendingError, BacktraceLevels)
{
    ZRErrorThrowOutOfMemory();
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    uint32_t depth = ZRErrorGetDepth(error.Get());
    // The shared out-of-memory error is not a place to keep levels; use it only to read depth.
    EXPECT_EQ(depth, 0u);
    EXPECT_EQ(ZRErrorGetTargetAtLevel(error.Get(), 0), nullptr);
    EXPECT_EQ(ZRErrorGetRowAtLevel(error.Get(), 3), 0u);
    EXPECT_EQ(ZRErrorGetColumnAtLevel(error.Get(), 3), 0u);
}

}  // namespace
