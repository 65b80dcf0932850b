// Fibers: switching back and forth, finishing bodies, nested fibers, the size limit, and deep
// recursion on a fiber's own stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/error.h"
#include "platform/fiber.h"

namespace {

// Owns the thread's own fiber for a test.
class Fibers : public testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(ZRPlatformFiberConvertThread(&m_thread)); }
    void TearDown() override
    {
        ZRPlatformFiberSetSizeLimitForTesting(0);
        ZRPlatformFiberDelete(m_thread);
        EXPECT_FALSE(ZRErrorIsPending());
    }

    ZRPlatformFiber m_thread = nullptr;
};

struct PingPong {
    ZRPlatformFiber thread;
    std::string log;
};

void PingPongBody(void* parameter)
{
    PingPong* state = static_cast<PingPong*>(parameter);
    state->log += "a";
    ZRPlatformFiberSwitch(state->thread);
    state->log += "c";
    ZRPlatformFiberSwitch(state->thread);
    state->log += "e";
}

// Uses about depth kilobytes of the stack it runs on; answers the bytes between its first frame
// and its deepest one.
[[gnu::noinline]] uintptr_t Recurse(uint32_t depth, uintptr_t top)
{
    volatile char block[1000];
    block[0] = char(depth);
    uintptr_t here = uintptr_t(__builtin_frame_address(0));
    uintptr_t used = depth == 0 ? top - here : Recurse(depth - 1, top);
    return used + block[0] * 0;
}

struct Deep {
    uint32_t depth;
    uintptr_t used;
};

void DeepBody(void* parameter)
{
    Deep* deep = static_cast<Deep*>(parameter);
    deep->used = Recurse(deep->depth, uintptr_t(__builtin_frame_address(0)));
}

struct Nest {
    std::string log;
};

void InnerBody(void* parameter)
{
    static_cast<Nest*>(parameter)->log += "inner;";
}

void OuterBody(void* parameter)
{
    Nest* nest = static_cast<Nest*>(parameter);
    nest->log += "outer;";
    ZRPlatformFiber inner;
    ASSERT_TRUE(ZRPlatformFiberCreate(65536, InnerBody, nest, &inner));
    ZRPlatformFiberSwitch(inner);  // the inner body returns here, to the fiber that started it
    ZRPlatformFiberDelete(inner);
    nest->log += "back;";
}

}  // namespace

TEST_F(Fibers, SwitchesInterleaveAndAFinishedBodyReturnsToItsStarter)
{
    PingPong state{m_thread, ""};
    ZRPlatformFiber fiber;
    ASSERT_TRUE(ZRPlatformFiberCreate(65536, PingPongBody, &state, &fiber));
    EXPECT_EQ(state.log, "");
    ZRPlatformFiberSwitch(fiber);
    state.log += "b";
    ZRPlatformFiberSwitch(fiber);
    state.log += "d";
    ZRPlatformFiberSwitch(fiber);
    state.log += "f";
    EXPECT_EQ(state.log, "abcdef");
    ZRPlatformFiberDelete(fiber);
}

TEST_F(Fibers, AFiberStartedFromAFiberReturnsToIt)
{
    Nest nest;
    ZRPlatformFiber outer;
    ASSERT_TRUE(ZRPlatformFiberCreate(262144, OuterBody, &nest, &outer));
    ZRPlatformFiberSwitch(outer);
    ZRPlatformFiberDelete(outer);
    EXPECT_EQ(nest.log, "outer;inner;back;");
}

TEST_F(Fibers, SizesRoundUpToPagesAndTheTestLimitRefuses)
{
    ZRPlatformFiber fiber;
    ASSERT_TRUE(ZRPlatformFiberCreate(1000, PingPongBody, nullptr, &fiber));
    EXPECT_GE(ZRPlatformFiberGetStackSize(fiber), 1000u);
    EXPECT_EQ(ZRPlatformFiberGetStackSize(fiber) % 4096, 0u);
    ZRPlatformFiberDelete(fiber);
    EXPECT_EQ(ZRPlatformFiberGetStackSize(m_thread), 0u);

    ZRPlatformFiberSetSizeLimitForTesting(1 << 20);
    ASSERT_TRUE(ZRPlatformFiberCreate(1 << 20, PingPongBody, nullptr, &fiber));
    ZRPlatformFiberDelete(fiber);
    fiber = nullptr;
    EXPECT_FALSE(ZRPlatformFiberCreate((1 << 20) + 1, PingPongBody, nullptr, &fiber));
    EXPECT_TRUE(ZRErrorIsPending());
    EXPECT_EQ(fiber, nullptr);
    ZRErrorReset();
    EXPECT_FALSE(ZRPlatformFiberCreate(0, PingPongBody, nullptr, &fiber));
    ZRErrorReset();
}

TEST_F(Fibers, DeepRecursionStaysOnTheFibersStack)
{
    // About 2 MB of frames on a 4 MiB fiber. The frame addresses measure the depth on the fiber's
    // own stack (the arrays may live on the sanitizer's fake stack, so only a floor is certain).
    Deep deep{2000, 0};
    ZRPlatformFiber fiber;
    ASSERT_TRUE(ZRPlatformFiberCreate(4 << 20, DeepBody, &deep, &fiber));
    ZRPlatformFiberSwitch(fiber);
    ZRPlatformFiberDelete(fiber);
    EXPECT_GT(deep.used, 2000u * 16u);
    EXPECT_LT(deep.used, 4u << 20);
}
