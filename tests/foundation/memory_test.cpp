// Memory functions: zero-sized requests, array growth, and failures that leave the caller's
// block intact with out-of-memory pending.
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/testing.h"
#include "memory_private.h"

namespace {

TEST(Memory, ZeroBytesGivesAUsableBlock)
{
    void* block = nullptr;
    ASSERT_TRUE(ZRMemoryAllocate(0, &block));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 4);
    ZRMemoryDeallocate(block);
}

TEST(Memory, ResizeArrayZeroFillsGrowthAndKeepsPrefix)
{
    uint32_t* items = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(ZRMemoryNewArrayWithCount(2, sizeof(uint32_t), reinterpret_cast<void**>(&items), &count));
    items[0] = 7;
    items[1] = 8;
    ASSERT_TRUE(ZRMemoryResizeArray(5, &items, &count));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(items[0], 7u);
    EXPECT_EQ(items[1], 8u);
    for (uint32_t i = 2; i < 5; ++i)
        EXPECT_EQ(items[i], 0u) << i;
    ASSERT_TRUE(ZRMemoryResizeArray(1, &items, &count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(items[0], 7u);
    ZRMemoryDeleteArray(items);
}

TEST(Memory, FailureKeepsBlockAndRaisesOutOfMemory)
{
    uint32_t* items = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(ZRMemoryNewArrayWithCount(2, sizeof(uint32_t), reinterpret_cast<void**>(&items), &count));
    items[0] = 42;
    uint32_t* before = items;
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRMemoryResizeArray(100, &items, &count));
    EXPECT_TRUE(ZRErrorIsPending());
    EXPECT_EQ(items, before);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(items[0], 42u);
    ZRErrorReset();
    // An element count whose byte size would overflow fails instead of wrapping.
    EXPECT_FALSE(ZRMemoryResizeArray(0xFFFFFFFFu, size_t(1) << 40, reinterpret_cast<void**>(&items), &count));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    ZRMemoryDeleteArray(items);
}

TEST(Memory, ClearSecureZeroes)
{
    unsigned char key[16];
    std::memset(key, 0x5A, sizeof key);
    ZRMemoryClearSecure(key, sizeof key);
    for (unsigned char byte : key)
        EXPECT_EQ(byte, 0);
}

}  // namespace
