// The host layer's tests start here; each module of platform/ adds its own file.
#include <gtest/gtest.h>

#include "foundation/error.h"

TEST(Platform, FoundationIsUpForEveryTestProgram)
{
    EXPECT_FALSE(ZRErrorIsPending());
}
