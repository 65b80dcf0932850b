// The bucket's span fill: exact-colour regions only, 4-connected, seeds that match nothing, and a
// region ragged enough to need thousands of pending spans at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/image_bitmap.h"
#include "images/paint_fill.h"

namespace {

// A bitmap from rows of characters: '.' is white, '#' black, 'x' almost white.
ZRImageBitmap* FromRows(const std::vector<std::string>& rows)
{
    // The caller owns the bitmap and must free it. Its width is taken from the first row, so there
    // must be at least one row and none may be longer than the first.
    ZRImageBitmap* bitmap;
    EXPECT_TRUE(ZRImageBitmapCreate(uint32_t(rows[0].size()), uint32_t(rows.size()), &bitmap));
    for (uint32_t y = 0; y < rows.size(); ++y)
        for (uint32_t x = 0; x < rows[y].size(); ++x)
            ZRImageBitmapRow(bitmap, y)[x] = rows[y][x] == '.'   ? 0xFFFFFFFF
                                             : rows[y][x] == 'x' ? 0xFFFFFFFE
                                                                 : 0xFF000000;
    return bitmap;
}

std::vector<std::string> Marked(const std::vector<uint8_t>& mask, uint32_t width, uint32_t height)
{
    // Only the value 255 counts as marked. The mask is read with a stride equal to the width,
    // which is also the stride the tests pass to the fill.
    std::vector<std::string> rows(height, std::string(width, '-'));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            if (mask[y * width + x] == 255)
                rows[y][x] = '*';
    return rows;
}

}  // namespace

TEST(PaintFill, MarksTheExactColourRegionOfTheSeed)
{
    struct Case {
        const char* label;
        std::vector<std::string> pixels;
        // Signed, so that a seed can also lie left of or above the bitmap.
        int32_t x, y;
        std::vector<std::string> expected;
    };
    // An 'x' differs from white by one in the blue channel alone, yet it must stop the fill as
    // black does. The U shape needs both directions: down the left arm, along the bottom row, then
    // up the right arm.
    const Case kCases[] = {
        {"bounded by a ring, diagonals do not connect",
         {".....", ".###.", ".#.#.", ".###.", "....#"},
         2,
         2,
         {"-----", "-----", "--*--", "-----", "-----"}},
        {"around the ring, its inside a region of its own",
         {".....", ".###.", ".#.#.", ".###.", "...#."},
         0,
         0,
         {"*****", "*---*", "*---*", "*---*", "***-*"}},
        {"a neighbour one step off stays out", {"..x..", "..x..", "xxx.."}, 0, 0, {"**---", "**---", "-----"}},
        {"a seed outside marks nothing", {"..", ".."}, 2, 0, {"--", "--"}},
        {"a U shape filled from one arm", {".#.", ".#.", "..."}, 0, 0, {"*-*", "*-*", "***"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        ZRImageBitmap* bitmap = FromRows(c.pixels);
        std::vector<uint8_t> mask(bitmap->width * bitmap->height, 0);
        // The key is the seed's own colour. Only x is checked here, so a case must keep y inside
        // the bitmap; for the seed at x = 2 of a two-pixel row the key is just 0.
        const uint32_t key =
            c.x >= 0 && c.x < int32_t(bitmap->width) ? ZRImageBitmapRow(bitmap, uint32_t(c.y))[c.x] : 0;
        // True means that the fill ran to its end, not that it marked something: the seed outside
        // returns true as well.
        ASSERT_TRUE(ZRPaintFillSpans(bitmap, key, mask.data(), bitmap->width, c.x, c.y));
        EXPECT_EQ(Marked(mask, bitmap->width, bitmap->height), c.expected);
        ZRImageBitmapFree(bitmap);
    }
}

TEST(PaintFill, AKeyThatDiffersFromTheSeedMarksNothing)
{
    ZRImageBitmap* bitmap = FromRows({"..", ".."});
    std::vector<uint8_t> mask(4, 0);
    // The key is black while the seed pixel is white, so not even the seed may be marked.
    ASSERT_TRUE(ZRPaintFillSpans(bitmap, 0xFF000000, mask.data(), 2, 0, 0));
    EXPECT_EQ(mask, std::vector<uint8_t>(4, 0));
    ZRImageBitmapFree(bitmap);
}

// A comb of 3000 one-pixel teeth holds more pending spans at once than a fixed table of 4096
// would keep; every tooth must still be filled to its tip.
TEST(PaintFill, ARaggedRegionIsFilledCompletely)
{
    constexpr uint32_t kTeeth = 3000, kWidth = kTeeth * 2, kHeight = 6;
    std::vector<std::string> rows(kHeight, std::string(kWidth, '.'));
    // Walls stand in the odd columns of rows 0 to 4. Row 5 stays open and is the only link between
    // the teeth, so a fill from the first tooth must reach the others from below.
    for (uint32_t y = 0; y + 1 < kHeight; ++y)
        for (uint32_t x = 1; x < kWidth; x += 2)
            rows[y][x] = '#';
    ZRImageBitmap* bitmap = FromRows(rows);
    std::vector<uint8_t> mask(size_t(kWidth) * kHeight, 0);
    ASSERT_TRUE(ZRPaintFillSpans(bitmap, 0xFFFFFFFF, mask.data(), kWidth, 0, 0));
    size_t marked = 0;
    for (uint8_t m : mask)
        marked += m == 255 ? 1 : 0;
    // 3000 teeth of 5 pixels and the open row of 6000 make 21000.
    EXPECT_EQ(marked, size_t(kTeeth) * (kHeight - 1) + kWidth);
    // Column 5998 of row 0 is the tip of the last tooth, the farthest from the seed; column 5999
    // is a wall.
    EXPECT_EQ(mask[kWidth - 2], 255);
    ZRImageBitmapFree(bitmap);
}
