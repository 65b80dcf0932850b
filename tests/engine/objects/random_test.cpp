/*
 * Checks the engine's random numbers against the C library's 48-bit generator, then that reseeding
 * repeats a sequence and that results stay in range.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "objects/random.h"

namespace {

TEST(Random, SequencesMatchTheCLibrary)
{
    for (uint32_t seed : {0u, 1u, 65536u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        ZRRandomSetSeedTo(seed);
        srand48(long(seed));
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(ZRRandomNext(), drand48()) << i;
    }
}

TEST(Random, ReseedingRepeatsTheSequence)
{
    ZRRandomSetSeedTo(1);
    const double first = ZRRandomNext();
    // Seed 1 gives the starting state 0x1330E; one step multiplies it, adds 11 and keeps 48 bits.
    EXPECT_EQ(first, double((0x5DEECE66Dull * 0x1330Eull + 11) & ((1ull << 48) - 1)) / double(1ull << 48));
    ZRRandomSetSeed();
    EXPECT_EQ(ZRRandomNext(), first);
    for (int i = 0; i < 100; ++i) {
        const int32_t n = ZRRandomInteger(3);
        ASSERT_TRUE(n >= 0 && n < 3);
    }
    ZRRandomSeedFromSystem();
    const double drawn = ZRRandomNext();
    EXPECT_TRUE(drawn >= 0 && drawn < 1);
}

}  // namespace
