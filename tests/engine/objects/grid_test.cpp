// Grid snapping and channel-mask analysis.
#include <gtest/gtest.h>

#include "objects/bit_mask.h"
#include "objects/grid.h"
#include "runtime/globals.h"

namespace {

TEST(Grid, AlignToGrid)
{
    struct Case {
        bool on;
        uint16_t size;
        int16_t coordinate, expected;
    };
    // Halfway values go up, towards positive infinity: at size 4, 2 gives 4, 6 gives 8 and -6
    // gives -4. With the grid off or a size of 0 the coordinate comes back unchanged.
    static constexpr Case kCases[] = {
        {true, 4, 5, 4}, {true, 4, 6, 8}, {true, 4, -6, -4}, {true, 4, 0, 0}, {true, 4, 2, 4},
        {true, 10, 14, 10}, {true, 10, 15, 20}, {false, 4, 5, 5}, {true, 0, 5, 5},
    };
    // StartValues reads the same globals, so they are put back after the loop; a failed EXPECT_EQ
    // still lets the test get there.
    const bool savedOn = ZRgridon;
    const uint16_t savedSize = ZRgridsize;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "on " << c.on << " size " << c.size << " at " << c.coordinate);
        ZRgridon = c.on;
        ZRgridsize = c.size;
        EXPECT_EQ(ZRAlignToGrid(c.coordinate), c.expected);
    }
    ZRgridon = savedOn;
    ZRgridsize = savedSize;
}

TEST(Grid, StartValues)
{
    EXPECT_TRUE(ZRgridon);
    EXPECT_EQ(ZRgridsize, 4);
}

TEST(BitMask, ShiftAndBits)
{
    struct Case {
        uint32_t mask, shift, bits;
    };
    // An empty mask gives shift 32, and 0xF0F0 counts just its lowest run of ones, 4 and not 8.
    static constexpr Case kCases[] = {
        {0xFF00, 8, 8}, {0, 32, 0}, {1, 0, 1}, {0xFFFFFFFF, 0, 32}, {0x80000000, 31, 1}, {0xF0F0, 4, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask);
        // No case expects 99, so an output left unwritten fails.
        uint32_t shift = 99, bits = 99;
        ZRMaskGetShiftAndBits(c.mask, &shift, &bits);
        EXPECT_EQ(shift, c.shift);
        EXPECT_EQ(bits, c.bits);
    }
}

}  // namespace
