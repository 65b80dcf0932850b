// Point lists: segment hit tests with the 16-bit threshold, the even-odd area test on open and
// closed outlines, and oval, arc and rounded-rectangle outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/testing.h"
#include "objects/point_list.h"

namespace {

// Copies the outline into a vector and frees the array the call handed over, so the tests can
// compare and search outlines without owning memory.
std::vector<ZRPoint> Outline(const ZRRectangle& rect, uint16_t radius, int32_t start, int32_t angle,
                             uint32_t options)
{
    // Null and 0 make an empty range, so if the call fails and leaves them alone, the copy below
    // has nothing to read.
    ZRPoint* points = nullptr;
    uint32_t count = 0;
    EXPECT_TRUE(ZRArcToPoints(rect, radius, start, angle, options, &points, &count));
    std::vector<ZRPoint> result(points, points + count);
    ZRMemoryDeallocate(points);
    return result;
}

TEST(PointList, TrigTable)
{
    const ZRTrigEntry* table = ZRTrigTable();
    struct Case {
        int k;
        int16_t sine, cosineComplement;
    };
    // The index is in degrees and the scale is 32767. At 1 degree the sine is 571.86, stored as
    // 571, and the cosine gives 32762, which leaves 32767 - 32762 = 5.
    static constexpr Case kCases[] = {{0, 0, 0}, {1, 571, 5}, {90, 32767, 32767}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.k);
        EXPECT_EQ(table[c.k].sine, c.sine);
        EXPECT_EQ(table[c.k].cosineComplement, c.cosineComplement);
    }
}

TEST(PointList, HitTestUsesSquaredThreshold)
{
    // An open right angle, along the top and then down the right side. The threshold is the square
    // of half the tolerance plus 16, and the figures beside the cases are squared distances: (106,
    // 50) is 6 from the second segment, so 36 against 41.
    static constexpr ZRPoint kLine[] = {{0, 0}, {100, 0}, {100, 100}};
    struct Case {
        int32_t x, y;
        uint16_t tolerance;
        bool hit;
    };
    static constexpr Case kCases[] = {
        // Tolerance 10: threshold 25 + 16 = 41.
        {106, 50, 10, true},   // 36 from the second segment
        {107, 50, 10, false},  // 49
        {50, -6, 10, true},    // first segment
        {-4, -4, 10, true},    // beyond the first point: distance to it, 32
        {-5, -5, 10, false},   // 50
        {104, 104, 0, false},  // threshold 16 without tolerance: 32 from the last point
        {102, 102, 0, true},   // 8
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " tolerance " << c.tolerance);
        EXPECT_EQ(ZRPointsHitTest(kLine, 3, c.x, c.y, c.tolerance), c.hit);
    }
    // A single point makes no segment, so even its own position is not a hit.
    EXPECT_FALSE(ZRPointsHitTest(kLine, 1, 0, 0, 10));
    // A segment of no length has no direction to measure along and counts as its point: (7, 7) is
    // 4 + 4 = 8 away, under the threshold of 16.
    static constexpr ZRPoint kSame[] = {{5, 5}, {5, 5}};
    EXPECT_TRUE(ZRPointsHitTest(kSame, 2, 7, 7, 0));
}

TEST(PointList, ContainPointOnOpenAndClosedOutlines)
{
    // The cases pass a count of this one array: 5 takes the closed outline, 4 leaves out the
    // closing point and 1 has no edge at all. Crossings count towards larger x, so (-5, 5) meets
    // two edges when closed (even, outside) but only the right edge when open (odd, inside).
    static constexpr ZRPoint kClosed[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    struct Case {
        uint32_t count;
        int32_t x, y;
        bool inside;
    };
    static constexpr Case kCases[] = {
        {5, 5, 5, true},
        {4, 5, 5, true},
        {5, 15, 5, false},
        {5, -5, 5, false},
        // Without the closing point the left edge is missing, so a point left of it is inside.
        {4, -5, 5, true},
        {1, 5, 5, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.count << " points, " << c.x << "," << c.y);
        EXPECT_EQ(ZRPointsContainPoint(kClosed, c.count, c.x, c.y), c.inside);
    }
    // Far coordinates do not wrap when moved relative to the point.
    static constexpr ZRPoint kWide[] = {{-32000, -32000}, {32000, -32000}, {32000, 32000}, {-32000, 32000},
                                        {-32000, -32000}};
    // Relative to x = 31000 the left edge lies at -63000, which does not fit in 16 bits. Wrapped,
    // it would become 2536 and add a second crossing on the right, turning inside into outside.
    EXPECT_TRUE(ZRPointsContainPoint(kWide, 5, 31000, 0));
    // Here the right edge is at -500 and the left at -64500. Wrapped to 1036, the left edge would
    // give one crossing and a false inside.
    EXPECT_FALSE(ZRPointsContainPoint(kWide, 5, 32500, 0));
}

TEST(PointList, OffsetSkipsSeparators)
{
    // A separator is recognised by its exact value, so shifting it would turn it into an ordinary
    // point and join the two parts of the list.
    ZRPoint points[] = {{1, 1}, {kZRPointSeparator, kZRPointSeparator}, {-2, 3}};
    ZRPointsOffset(points, 3, 10, -1);
    EXPECT_EQ(points[0], (ZRPoint{11, 0}));
    EXPECT_EQ(points[1], (ZRPoint{kZRPointSeparator, kZRPointSeparator}));
    EXPECT_EQ(points[2], (ZRPoint{8, 2}));
}

TEST(PointList, OffsetsAndAnglesNearThe32BitLimits)
{
    ZRPoint points[] = {{1, 2}, {-3, 7}};
    // Only the low 16 bits of each offset tell in the result: INT32_MAX acts as -1 and -INT32_MAX
    // as 1, so (1, 2) becomes (0, 3). Adding 1 to INT32_MAX in signed 32-bit arithmetic would be
    // undefined.
    ZRPointsOffset(points, 2, INT32_MAX, -INT32_MAX);
    EXPECT_EQ(points[0], (ZRPoint{0, 3}));
    EXPECT_EQ(points[1], (ZRPoint{-4, 8}));

    // A start angle far beyond a turn leaves every degree inside (the arc's end lies past 360), one
    // far below it none.
    const ZRRectangle rect = ZRRectangleSet(0, 0, 101, 51);
    // An angle of 0 asks for the whole outline, which is what the far start angle must also give.
    EXPECT_EQ(Outline(rect, 1000, INT32_MAX, 90, 0), Outline(rect, 1000, 0, 0, 0));
    EXPECT_TRUE(Outline(rect, 1000, INT32_MIN, 90, 0).empty());
    // With no degree inside the arc, the centre is the only point left: (50, 25) in a rectangle of
    // 101 by 51.
    EXPECT_EQ(Outline(rect, 1000, INT32_MIN, 90, kZRArcOptionThroughCenter), (std::vector<ZRPoint>{{50, 25}}));
}

TEST(PointList, OvalOutline)
{
    // A radius larger than half of either side gives an oval that fills the rectangle. At a width
    // of 101 from 0, the last column is 100.
    std::vector<ZRPoint> oval = Outline(ZRRectangleSet(0, 0, 101, 51), 1000, 0, 0, 0);
    ASSERT_FALSE(oval.empty());
    EXPECT_EQ(oval.front(), (ZRPoint{100, 25}));
    auto rightmost = *std::max_element(oval.begin(), oval.end(), [](ZRPoint a, ZRPoint b) { return a.x < b.x; });
    auto topmost = *std::min_element(oval.begin(), oval.end(), [](ZRPoint a, ZRPoint b) { return a.y < b.y; });
    EXPECT_EQ(rightmost.x, 100);
    EXPECT_EQ(topmost.y, 0);
    // The extreme points of each axis, at 0, 90, 180 and 270 degrees.
    for (ZRPoint p : {ZRPoint{100, 25}, ZRPoint{50, 0}, ZRPoint{0, 25}, ZRPoint{50, 50}})
        EXPECT_NE(std::find(oval.begin(), oval.end(), p), oval.end()) << p.x << "," << p.y;
    // Neighbouring degrees can round to the same point: near 0 degrees, one degree moves y by only
    // 25 * 0.017 = 0.44. Such repeats must not reach the outline.
    for (size_t i = 1; i < oval.size(); ++i)
        EXPECT_NE(oval[i], oval[i - 1]) << i;
}

TEST(PointList, ArcLimits)
{
    const ZRRectangle rect = ZRRectangleSet(0, 0, 101, 51);
    const ZRPoint center{50, 25};
    struct Case {
        int32_t start, angle;
        uint32_t options;
        bool hasCenter;
    };
    static constexpr Case kCases[] = {
        {0, 90, 0, false},
        {0, 90, kZRArcOptionThroughCenter, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.angle << " options " << c.options);
        std::vector<ZRPoint> arc = Outline(rect, 1000, c.start, c.angle, c.options);
        EXPECT_EQ(std::find(arc.begin(), arc.end(), center) != arc.end(), c.hasCenter);
        // Both limits belong to the arc: 0 degrees is the middle of the right side and 90 the
        // middle of the top.
        EXPECT_NE(std::find(arc.begin(), arc.end(), ZRPoint{100, 25}), arc.end());
        EXPECT_NE(std::find(arc.begin(), arc.end(), ZRPoint{50, 0}), arc.end());
        // Only the top-right quarter (and the centre) takes part.
        for (ZRPoint p : arc) {
            if (p == center)
                continue;
            // y grows downwards, so the top-right quarter has x from 50 up and y up to 25.
            EXPECT_GE(p.x, 50);
            EXPECT_LE(p.y, 25);
        }
    }
    // An arc that wraps past 0 degrees: from 300 through 30 leaves out 31 to 299.
    std::vector<ZRPoint> wrapped = Outline(rect, 1000, 300, 90, 0);
    // The cosine is positive from 300 degrees through 0 to 30, so the whole arc stays in the right
    // half.
    for (ZRPoint p : wrapped)
        EXPECT_GE(p.x, 50);
    EXPECT_NE(std::find(wrapped.begin(), wrapped.end(), ZRPoint{100, 25}), wrapped.end());
}

TEST(PointList, RoundedRectangleOutline)
{
    std::vector<ZRPoint> outline = Outline(ZRRectangleSet(10, 20, 100, 60), 10, 0, 0, 0);
    ASSERT_FALSE(outline.empty());
    // The outline starts on the right side, at 10 + 100 - 1 = 109, one radius below the top: 20 +
    // 10 = 30.
    EXPECT_EQ(outline.front(), (ZRPoint{109, 30}));
    for (ZRPoint p : outline) {
        EXPECT_TRUE(ZRRectangleContainsPoint(ZRRectangleSet(10, 20, 100, 60), p.x, p.y))
            << p.x << "," << p.y;
    }
}

TEST(PointList, OutlineAllocationFailure)
{
    ZRPoint* points = nullptr;
    // An arbitrary non-zero count, so that the checks below can tell an untouched output from one
    // set to 0.
    uint32_t count = 7;
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRArcToPoints(ZRRectangleSet(0, 0, 10, 10), 2, 0, 0, 0, &points, &count));
    EXPECT_TRUE(ZRErrorIsPending());
    EXPECT_EQ(points, nullptr);
    EXPECT_EQ(count, 7u);
    ZRErrorReset();
}

}  // namespace
