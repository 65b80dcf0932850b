// Rectangle arithmetic: the empty-operand rules of union and intersection, containment at the
// edges, insets, scaling both ways, and placement helpers, including values near the 16-bit limits.
#include <gtest/gtest.h>

#include <ostream>

#include "objects/rectangle.h"

// Found by argument lookup, so failures print rectangles readably.
static std::ostream& operator<<(std::ostream& stream, const ZRRectangle& r)
{
    return stream << "(" << r.x << "," << r.y << "," << r.width << "," << r.height << ")";
}

namespace {

// Being constexpr, this short form lets the case tables below be built at compile time.
constexpr ZRRectangle R(int16_t x, int16_t y, uint16_t w, uint16_t h)
{
    return ZRRectangleSet(x, y, w, h);
}

TEST(Rectangle, IntersectAndUnion)
{
    struct Case {
        ZRRectangle a, b, intersection, unionRect;
    };
    // The intersection takes the larger near edge and the smaller far edge. For the first disjoint
    // pair x is 20 and the far edge 10, so the width would be -10 and becomes 0, while y keeps its
    // overlap of 5. In the last pair the far edges are 32700 and 33200, and the second is past
    // what a signed 16-bit number holds; the widths come out as 32700 - 32500 = 200 and 33200 -
    // 32000 = 1200.
    static constexpr Case kCases[] = {
        {R(0, 0, 10, 10), R(5, 5, 10, 10), R(5, 5, 5, 5), R(0, 0, 15, 15)},
        // Empty operands: intersection answers the empty one, union the other one.
        {R(3, 4, 0, 10), R(0, 0, 10, 10), R(3, 4, 0, 10), R(0, 0, 10, 10)},
        {R(0, 0, 10, 10), R(50, 60, 5, 0), R(50, 60, 5, 0), R(0, 0, 10, 10)},
        {R(1, 1, 0, 0), R(2, 2, 0, 0), R(1, 1, 0, 0), R(2, 2, 0, 0)},
        // Disjoint: size 0 in the direction without overlap.
        {R(0, 0, 10, 10), R(20, 2, 5, 5), R(20, 2, 0, 5), R(0, 0, 25, 10)},
        {R(0, 0, 10, 10), R(10, 0, 5, 5), R(10, 0, 0, 5), R(0, 0, 15, 10)},
        {R(-10, -10, 5, 5), R(0, 0, 5, 5), R(0, 0, 0, 0), R(-10, -10, 15, 15)},
        // One inside the other.
        {R(0, 0, 100, 100), R(10, 20, 5, 5), R(10, 20, 5, 5), R(0, 0, 100, 100)},
        // Far edges beyond 16 bits are computed in 32 bits.
        {R(32000, 0, 700, 10), R(32500, 0, 700, 10), R(32500, 0, 200, 10), R(32000, 0, 1200, 10)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        // The order of the operands matters when both are empty: intersection then answers the
        // first and union the second.
        EXPECT_EQ(ZRRectangleIntersect(c.a, c.b), c.intersection);
        EXPECT_EQ(ZRRectangleUnion(c.a, c.b), c.unionRect);
    }
}

TEST(Rectangle, ContainmentAndTouching)
{
    const ZRRectangle r = R(10, 20, 5, 4);
    struct PointCase {
        int32_t x, y;
        bool inside;
    };
    // Near edges belong to the rectangle and far edges do not. Here x runs from 10 to 14 and y
    // from 20 to 23, so 15 (10 + 5) and 24 (20 + 4) are already outside.
    static constexpr PointCase kPoints[] = {
        {10, 20, true}, {14, 23, true}, {15, 20, false}, {10, 24, false}, {9, 20, false}, {12, 19, false},
    };
    for (const PointCase& c : kPoints) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(ZRRectangleContainsPoint(r, c.x, c.y), c.inside);
    }
    // A rectangle without width contains no point, not even its own corner.
    EXPECT_FALSE(ZRRectangleContainsPoint(R(0, 0, 0, 10), 0, 0));

    struct PairCase {
        ZRRectangle a, b;
        bool within, touches;
    };
    // Sharing an edge or corner coordinate is not touching: the first rectangle ends before 10,
    // where the second begins. The two arguments of touching are not interchangeable, since an
    // empty second one is widened to a pixel and an empty first one is not. Being within has no
    // such rule for an empty first rectangle, which passes when its edges lie inside.
    static constexpr PairCase kPairs[] = {
        {R(1, 1, 2, 2), R(0, 0, 10, 10), true, true},
        {R(0, 0, 10, 10), R(0, 0, 10, 10), true, true},
        {R(0, 0, 11, 10), R(0, 0, 10, 10), false, true},
        {R(0, 0, 10, 10), R(10, 10, 5, 5), false, false},
        // A line or point b counts as one pixel wide.
        {R(0, 0, 10, 10), R(5, 5, 0, 0), false, true},
        {R(0, 0, 10, 10), R(9, 0, 0, 20), false, true},
        {R(0, 0, 10, 10), R(10, 0, 0, 20), false, false},
        // An empty a touches nothing.
        {R(5, 5, 0, 3), R(0, 0, 10, 10), true, false},
    };
    for (const PairCase& c : kPairs) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        EXPECT_EQ(ZRRectangleIsWithin(c.a, c.b), c.within);
        EXPECT_EQ(ZRRectangleTouches(c.a, c.b), c.touches);
    }
}

TEST(Rectangle, InsetScaleOffset)
{
    struct InsetCase {
        ZRRectangle r;
        int16_t n;
        ZRRectangle expected;
    };
    // Each side moves by n, so the size changes by twice that: 10 - 4 = 6, and with n = -3 it
    // grows to 10 + 6 = 16. A size that would fall below zero stops there, as 3 - 4 does, but the
    // corner still moves by the full n.
    static constexpr InsetCase kInsets[] = {
        {R(0, 0, 10, 10), 2, R(2, 2, 6, 6)},
        {R(0, 0, 3, 10), 2, R(2, 2, 0, 6)},
        {R(5, 5, 10, 10), -3, R(2, 2, 16, 16)},
        {R(0, 0, 4, 4), 2, R(2, 2, 0, 0)},
    };
    for (const InsetCase& c : kInsets) {
        SCOPED_TRACE(testing::Message() << c.r << " inset " << c.n);
        EXPECT_EQ(ZRRectangleInset(c.r, c.n), c.expected);
    }

    struct ScaleCase {
        ZRRectangle r;
        int16_t factor;
        ZRRectangle expected;
    };
    // A positive factor multiplies and a negative one divides by its size. Division cuts toward
    // zero: with -2, y goes from -7 to -3, not -4, and the width from 9 to 4. Both 1 and -1 leave
    // the rectangle as it is.
    static constexpr ScaleCase kScales[] = {
        {R(1, -2, 3, 4), 2, R(2, -4, 6, 8)},
        {R(10, -7, 9, 4), -2, R(5, -3, 4, 2)},
        {R(10, 10, 10, 10), 1, R(10, 10, 10, 10)},
        {R(10, 10, 10, 10), -1, R(10, 10, 10, 10)},
    };
    for (const ScaleCase& c : kScales) {
        SCOPED_TRACE(testing::Message() << c.r << " scale " << c.factor);
        EXPECT_EQ(ZRRectangleScale(c.r, c.factor), c.expected);
    }

    EXPECT_EQ(ZRRectangleOffset(R(1, 2, 3, 4), -5, 10), R(-4, 12, 3, 4));
}

TEST(Rectangle, Placement)
{
    struct FromPointsCase {
        int32_t x1, y1, x2, y2;
        ZRRectangle expected;
    };
    // Both points are part of the result, so each size is the difference plus one, and the points
    // may come in either order: x values 10 and 2 give x 2 and width 9. The same point twice gives
    // one pixel.
    static constexpr FromPointsCase kFromPoints[] = {
        {0, 0, 0, 0, R(0, 0, 1, 1)},
        {10, 5, 2, 8, R(2, 5, 9, 4)},
        {-3, -3, 3, 3, R(-3, -3, 7, 7)},
    };
    for (const FromPointsCase& c : kFromPoints) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        EXPECT_EQ(ZRRectangleFromPoints(c.x1, c.y1, c.x2, c.y2), c.expected);
    }

    struct CenterCase {
        ZRRectangle outer;
        uint16_t width, height;
        ZRRectangle expected;
    };
    // The corner is the outer one plus half the spare room, rounded down. For width 21 in 100 that
    // is 79 / 2, so 39. For width 15 in 10 it is -5 / 2, so -3 and x 7; cutting toward zero would
    // give 8.
    static constexpr CenterCase kCenters[] = {
        {R(0, 0, 100, 50), 20, 10, R(40, 20, 20, 10)},
        {R(0, 0, 100, 50), 21, 11, R(39, 19, 21, 11)},
        // Larger than the outer rectangle: the negative offset halves rounding down.
        {R(10, 10, 10, 10), 15, 13, R(7, 8, 15, 13)},
    };
    for (const CenterCase& c : kCenters) {
        SCOPED_TRACE(testing::Message() << c.outer << " size " << c.width << "x" << c.height);
        EXPECT_EQ(ZRRectangleCenterIn(c.outer, c.width, c.height), c.expected);
    }

    struct MoveCase {
        ZRRectangle r;
        ZRRectangle area;
        ZRRectangle moved;
        ZRRectangle clipped;
    };
    // Moving keeps the size and shifts the rectangle, while clipping keeps the place and cuts the
    // size. The near edge has to be applied after the far one: for the width of 200 the far edge
    // alone asks for x = 100 - 200 = -100, which the near edge then raises to 0.
    static constexpr MoveCase kMoves[] = {
        {R(90, 90, 20, 20), R(0, 0, 100, 100), R(80, 80, 20, 20), R(90, 90, 10, 10)},
        {R(-5, -5, 20, 20), R(0, 0, 100, 100), R(0, 0, 20, 20), R(0, 0, 15, 15)},
        // Wider than the area: the left edge wins.
        {R(50, 0, 200, 10), R(0, 0, 100, 100), R(0, 0, 200, 10), R(50, 0, 50, 10)},
        {R(200, 200, 10, 10), R(0, 0, 100, 100), R(90, 90, 10, 10), R(200, 200, 0, 0)},
    };
    for (const MoveCase& c : kMoves) {
        SCOPED_TRACE(testing::Message() << c.r << " in " << c.area);
        EXPECT_EQ(ZRRectangleMoveInside(c.r, c.area.x, c.area.y, c.area.width, c.area.height), c.moved);
        EXPECT_EQ(ZRRectangleIntersectArea(c.r, c.area.x, c.area.y, c.area.width, c.area.height), c.clipped);
    }
}

// Arguments anywhere in the 32-bit range are computed wide and the results cut to 16 bits, as
// every rectangle result is.
TEST(Rectangle, ArgumentsNearThe32BitLimitsAreCutTo16Bits)
{
    constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
    struct Case { const char* what; ZRRectangle actual, expected; };
    // The results keep the low 16 bits. 100 + INT32_MAX is 0x80000063, which leaves 0x63 = 99. The
    // full range of points is 2^32 wide, which leaves a width of 0. INT32_MAX - 5 ends in 0xFFFA,
    // read as -6. With the negative height the far edge lies above the area, and the near edge
    // wins again with y 0.
    const Case kCases[] = {
        {"offset", ZRRectangleOffset(R(100, -100, 5, 5), kMax, kMin), R(99, -100, 5, 5)},
        {"points across the range", ZRRectangleFromPoints(kMin, -3, kMax, 4), R(0, -3, 0, 8)},
        {"points near the top", ZRRectangleFromPoints(kMax, 0, kMax - 2, 0), R(-3, 0, 3, 1)},
        {"area far right", ZRRectangleMoveInside(R(10, 10, 20, 20), kMax - 5, 0, kMax, 100), R(-6, 10, 20, 20)},
        {"area of negative height", ZRRectangleMoveInside(R(10, 10, 20, 20), 0, 0, kMax, kMin), R(10, 0, 20, 20)},
        {"clip far right", ZRRectangleIntersectArea(R(10, 10, 20, 20), kMax - 5, 0, kMax, 100), R(-6, 10, 0, 20)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, c.expected);
    }
}

}  // namespace
