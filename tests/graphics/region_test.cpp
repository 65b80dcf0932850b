// Regions: merging, iteration order and stopping, the rectangle convention at the 32-bit edges,
// and copies under scales, translations and rotations.
#include "graphics/region.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Destroys its region on every way out, which matters because a failing ASSERT returns from the
// middle of a test.
struct RegionHolder {
    ZRGRegionRef region = nullptr;
    RegionHolder() { EXPECT_TRUE(ZRGRegionCreate(&region)); }
    ~RegionHolder() { ZRGRegionDestroy(region); }
};

bool Collect(void* context, ZRGIntegerRectangle r)
{
    static_cast<std::vector<ZRGIntegerRectangle>*>(context)->push_back(r);
    // Returning true asks for the next rectangle; false would end the iteration.
    return true;
}

std::vector<ZRGIntegerRectangle> Rectangles(ZRGRegionRef region)
{
    std::vector<ZRGIntegerRectangle> rectangles;
    // The iteration answers true only if no callback stopped it, and Collect never does.
    EXPECT_TRUE(ZRGRegionIterate(region, Collect, &rectangles));
    return rectangles;
}

void ExpectRect(ZRGIntegerRectangle r, int32_t x, int32_t y, uint32_t w, uint32_t h)
{
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

// The number of pixels a region covers.
uint64_t Area(ZRGRegionRef region)
{
    uint64_t area = 0;
    // Adding up the rectangles counts each pixel once only as long as they do not overlap. The
    // product is widened first so that it cannot wrap at 32 bits.
    for (ZRGIntegerRectangle r : Rectangles(region))
        area += uint64_t{r.width} * r.height;
    return area;
}

TEST(Region, SetOperationsAndIteration)
{
    RegionHolder r;
    ExpectRect(ZRGRegionGetBounds(r.region), 0, 0, 0, 0);
    EXPECT_TRUE(ZRGRegionIsEmpty(r.region));
    ASSERT_TRUE(ZRGRegionAddRect(r.region, {0, 0, 10, 10}));
    ASSERT_TRUE(ZRGRegionAddRect(r.region, {10, 0, 10, 10}));
    std::vector<ZRGIntegerRectangle> rects = Rectangles(r.region);
    // The two rectangles share the edge at x 10 and must come back as one of 20 by 10.
    ASSERT_EQ(rects.size(), 1u);
    ExpectRect(rects[0], 0, 0, 20, 10);

    // An L shape: two bands, top first.
    ASSERT_TRUE(ZRGRegionAddRect(r.region, {0, 10, 5, 5}));
    rects = Rectangles(r.region);
    ASSERT_EQ(rects.size(), 2u);
    ExpectRect(rects[1], 0, 10, 5, 5);
    ExpectRect(ZRGRegionGetBounds(r.region), 0, 0, 20, 15);

    int calls = 0;
    // Captures nothing, so that it converts to a plain function pointer; the counter travels
    // through the context argument.
    auto stopAtFirst = [](void* context, ZRGIntegerRectangle) {
        ++*static_cast<int*>(context);
        return false;
    };
    EXPECT_FALSE(ZRGRegionIterate(r.region, stopAtFirst, &calls));
    EXPECT_EQ(calls, 1);

    RegionHolder other;
    ASSERT_TRUE(ZRGRegionSetRect(other.region, {3, 3, 100, 100}));
    ASSERT_TRUE(ZRGRegionIntersectRegion(r.region, other.region));
    // Cut at (3, 3), the upper band keeps x 3 to 20 and y 3 to 10, which is 17 by 7, and the lower
    // keeps 2 by 5: 129 pixels together.
    EXPECT_EQ(Area(r.region), 17u * 7 + 2u * 5);
    ASSERT_TRUE(ZRGRegionOffset(r.region, -3, -3));
    ExpectRect(ZRGRegionGetBounds(r.region), 0, 0, 17, 12);
    ASSERT_TRUE(ZRGRegionIntersectRect(r.region, {0, 0, 1, 1}));
    ExpectRect(ZRGRegionGetBounds(r.region), 0, 0, 1, 1);
    ASSERT_TRUE(ZRGRegionAddRegion(r.region, other.region));
    ASSERT_TRUE(ZRGRegionSetRegion(other.region, r.region));
    // The single pixel at the origin lies outside the square that starts at (3, 3), so the areas
    // simply add up.
    EXPECT_EQ(Area(other.region), 1u + 100u * 100);
    ASSERT_TRUE(ZRGRegionSetEmpty(r.region));
    EXPECT_TRUE(ZRGRegionIsEmpty(r.region));

    // Empty rectangles add nothing; widths that run past the 32-bit edge are clamped, not wrapped.
    ASSERT_TRUE(ZRGRegionAddRect(r.region, {5, 5, 0, 10}));
    EXPECT_TRUE(ZRGRegionIsEmpty(r.region));
    ASSERT_TRUE(ZRGRegionSetRect(r.region, {2147483000, 0, 4000000000u, 1}));
    // The right edge stops at 2147483647, which leaves 2147483647 - 2147483000 = 647 columns.
    ExpectRect(ZRGRegionGetBounds(r.region), 2147483000, 0, 647, 1);
    // Moving past the edge cuts the rectangles there; what moves wholly past it is gone.
    ASSERT_TRUE(ZRGRegionAddRect(r.region, {0, -10, 1000, 20}));
    // The rectangle already at the right edge moves wholly out. The other keeps 647 of its 1000
    // columns, and its 10 rows above y 0 fall off the top, leaving 10.
    ASSERT_TRUE(ZRGRegionOffset(r.region, 2147483000, INT32_MIN));
    rects = Rectangles(r.region);
    ASSERT_EQ(rects.size(), 1u);
    ExpectRect(rects[0], 2147483000, INT32_MIN, 647, 10);
    ASSERT_TRUE(ZRGRegionOffset(r.region, INT32_MAX, 0));
    EXPECT_TRUE(ZRGRegionIsEmpty(r.region));

    // A null region acts as an empty one when asked about, while iterating it or adding to it
    // answers false.
    EXPECT_FALSE(ZRGRegionIterate(nullptr, Collect, &rects));
    EXPECT_TRUE(ZRGRegionIsEmpty(nullptr));
    EXPECT_FALSE(ZRGRegionAddRect(nullptr, {0, 0, 1, 1}));
    ExpectRect(ZRGRegionGetBounds(nullptr), 0, 0, 0, 0);
}

TEST(Region, CopiesUnderTransforms)
{
    RegionHolder square;
    ASSERT_TRUE(ZRGRegionSetRect(square.region, {0, 0, 10, 10}));
    struct Case {
        const char* name;
        ZRGAffineTransform t;
        ZRGIntegerRectangle bounds;
    };
    // Pixels covered in part are included: moved by half a pixel, the square spans 0.5 to 10.5 and
    // takes 11 columns.
    const Case kCases[] = {
        {"scale 1.5", ZRGAffineTransformMakeScale(1.5f, 1.5f), {0, 0, 15, 15}},
        {"half pixel", ZRGAffineTransformMakeTranslation(0.5f, 0), {0, 0, 11, 10}},
        {"mirror", ZRGAffineTransformMakeScale(-1, 1), {-10, 0, 10, 10}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRGRegionRef copy = nullptr;
        // The copy is a new region that the caller has to destroy.
        ASSERT_TRUE(ZRGRegionCopyWithTransform(square.region, c.t, &copy));
        std::vector<ZRGIntegerRectangle> rects = Rectangles(copy);
        ASSERT_EQ(rects.size(), 1u);
        ExpectRect(rects[0], c.bounds.x, c.bounds.y, c.bounds.width, c.bounds.height);
        ZRGRegionDestroy(copy);
    }

    // A square turned 45 degrees about its centre covers a diamond, about the square's area,
    // not its 14 x 14 bounding box.
    ZRGAffineTransform turn = ZRGAffineTransformConcat(
        ZRGAffineTransformMakeTranslation(50, 50),
        ZRGAffineTransformConcat(ZRGAffineTransformMakeRotation(45), ZRGAffineTransformMakeTranslation(-5, -5)));
    ZRGRegionRef diamond = nullptr;
    ASSERT_TRUE(ZRGRegionCopyWithTransform(square.region, turn, &diamond));
    uint64_t area = Area(diamond);
    // The exact area is 100; the margin is for edge pixels the diamond covers only in part.
    EXPECT_GT(area, 85u);
    EXPECT_LT(area, 115u);
    ZRGIntegerRectangle bounds = ZRGRegionGetBounds(diamond);
    // The diagonal of a 10 by 10 square is about 14.1, give or take a pixel from rounding.
    EXPECT_GE(bounds.width, 13u);
    EXPECT_LE(bounds.width, 15u);
    RegionHolder corner;
    // A diamond meets its bounding box only near the middle of each side, so the 2 by 2 corner has
    // to be empty; a filled box would fail here.
    ASSERT_TRUE(ZRGRegionSetRect(corner.region, {bounds.x, bounds.y, 2, 2}));
    ASSERT_TRUE(ZRGRegionIntersectRegion(corner.region, diamond));
    EXPECT_TRUE(ZRGRegionIsEmpty(corner.region));
    ZRGRegionDestroy(diamond);

    // A rotation of a region larger than one raster tile still covers it all.
    RegionHolder large;
    ASSERT_TRUE(ZRGRegionSetRect(large.region, {0, 0, 1500, 20}));
    ZRGRegionRef turned = nullptr;
    ASSERT_TRUE(ZRGRegionCopyWithTransform(large.region, ZRGAffineTransformMakeRotation(90), &turned));
    // A quarter turn takes (x, y) to (-y, x), so the 20 rows become columns -20 to 0 and the 1500
    // columns become rows.
    ExpectRect(ZRGRegionGetBounds(turned), -20, 0, 20, 1500);
    // The exact area shows that no pixels are lost or counted twice where tiles meet.
    EXPECT_EQ(Area(turned), 1500u * 20);
    ZRGRegionDestroy(turned);
}

}  // namespace
