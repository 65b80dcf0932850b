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

TEST(Memory, TablesGrowAcrossTheLargeSizeKeepingTheirPrefix)
{
    // Growth past a megabyte moves the table into large pages: every step, small or large, up or
    // down, must keep the elements both sizes share and give zeros after them, also where a
    // growth back over a shrink stays in the block's own room.
    static constexpr uint32_t kCounts[] = {2, 1000, 990, 1000, 300000, 700000, 699990, 700000, 100, 600000};
    uint32_t* items = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(ZRMemoryNewArrayWithCount(kCounts[0], sizeof(uint32_t), reinterpret_cast<void**>(&items), &count));
    for (uint32_t next : kCounts) {
        SCOPED_TRACE(testing::Message() << count << " -> " << next);
        for (uint32_t i = 0; i < count; ++i)
            items[i] = i + 1;
        const uint32_t kept = count < next ? count : next;
        ASSERT_TRUE(ZRMemoryResizeArray(next, &items, &count));
        ASSERT_EQ(count, next);
        uint32_t wrong = 0;
        for (uint32_t i = 0; i < next; ++i)
            wrong += items[i] != (i < kept ? i + 1 : 0);
        EXPECT_EQ(wrong, 0u);
    }
    // A failed large growth (beyond the room the table has) keeps the table.
    uint32_t* before = items;
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRMemoryResizeArray(3000000, &items, &count));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(items, before);
    EXPECT_EQ(count, 600000u);
    EXPECT_EQ(items[599999], 0u);
    ZRMemoryDeleteArray(items);

    // A new large table is cleared even where a freed, dirtied one lay.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        uint32_t* table = nullptr;
        ASSERT_TRUE(ZRMemoryNewArray(500000, sizeof(uint32_t), reinterpret_cast<void**>(&table)));
        uint32_t nonzero = 0;
        for (uint32_t i = 0; i < 500000; ++i)
            nonzero += table[i] != 0;
        EXPECT_EQ(nonzero, 0u);
        std::memset(table, 0xAB, 500000 * sizeof(uint32_t));
        ZRMemoryDeleteArray(table);
    }
}

TEST(Memory, OneElementGrowthsSeldomMoveTheBlock)
{
    // Pushing one element at a time, across the size from which tables take large pages, must not
    // copy the whole table at each step.
    constexpr uint32_t kFrom = 130000, kTo = 133000;
    uint64_t* items = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(ZRMemoryNewArrayWithCount(kFrom, sizeof(uint64_t), reinterpret_cast<void**>(&items), &count));
    for (uint32_t i = 0; i < kFrom; ++i)
        items[i] = i + 1;
    uint32_t moves = 0, unzeroed = 0;
    while (count < kTo) {
        const uint64_t* before = items;
        ASSERT_TRUE(ZRMemoryResizeArray(count + 1, &items, &count));
        moves += items != before;
        unzeroed += items[count - 1] != 0;
        items[count - 1] = count;
    }
    EXPECT_LE(moves, 2u);
    EXPECT_EQ(unzeroed, 0u);
    uint32_t wrong = 0;
    for (uint32_t i = 0; i < kTo; ++i)
        wrong += items[i] != i + 1;
    EXPECT_EQ(wrong, 0u);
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

TEST(Memory, LargeBlocksComeZeroedEvenWhenReused)
{
    // A small one in plain pages and one in large pages; each freed block is asked for again, at
    // its own size and at a smaller one of the same rounded size, after being dirtied all through.
    struct Case {
        size_t first;
        size_t again;
    };
    static constexpr Case kCases[] = {
        {size_t(100) << 10, size_t(100) << 10},
        {size_t(3) << 20, size_t(3) << 20},
        {size_t(3) << 20, (size_t(5) << 19) + 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.again);
        auto* block = static_cast<unsigned char*>(ZRMemoryNewLarge(c.first));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[c.first - 1], 0);
        std::memset(block, 0xA5, c.first);
        ZRMemoryDeleteLarge(block, c.first);
        auto* again = static_cast<unsigned char*>(ZRMemoryNewLarge(c.again));
        ASSERT_NE(again, nullptr);
        size_t dirty = 0;
        for (size_t i = 0; i < c.again; ++i)
            dirty += again[i] != 0;
        EXPECT_EQ(dirty, 0u);
        ZRMemoryDeleteLarge(again, c.again);
    }
    ZRMemoryDeleteLarge(nullptr, 1);
    // A failure raises nothing.
    ZRTestingFailAllocation(1);
    EXPECT_EQ(ZRMemoryNewLarge(size_t(100) << 10), nullptr);
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(Memory, AnUnclearedLargeBlockSaysWhetherItIsZero)
{
    // Fresh pages are zero and say so; a kept block comes back as its last user left it, and
    // says so. (A size no other test asks for, so that the block kept is this one.)
    constexpr size_t kSize = size_t(172) << 10;
    bool cleared = false;
    auto* block = static_cast<unsigned char*>(ZRMemoryNewLargeUncleared(kSize, &cleared));
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(cleared);
    size_t dirty = 0;
    for (size_t i = 0; i < kSize; ++i)
        dirty += block[i] != 0;
    EXPECT_EQ(dirty, 0u);
    std::memset(block, 0xA5, kSize);
    ZRMemoryDeleteLarge(block, kSize);
    auto* again = static_cast<unsigned char*>(ZRMemoryNewLargeUncleared(kSize - 100, &cleared));
    ASSERT_EQ(again, block);
    EXPECT_FALSE(cleared);
    EXPECT_EQ(again[kSize - 101], 0xA5);
    ZRMemoryDeleteLarge(again, kSize - 100);
    ZRTestingFailAllocation(1);
    EXPECT_EQ(ZRMemoryNewLargeUncleared(kSize, &cleared), nullptr);
    EXPECT_FALSE(ZRErrorIsPending());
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
