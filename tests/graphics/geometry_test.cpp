// Rectangles, device rectangles and affine transforms, on the edge values the drawing code meets:
// empty rectangles, mirrored scales, fractional pixels, collinear and parallel inputs.
#include "graphics/geometry.h"

#include <cmath>

#include <gtest/gtest.h>

#include "device_matrix.h"
#include "foundation/error.h"
#include "graphics/mask.h"

namespace {

// Checks the geometry functions against results worked out by hand. Rect builds the inputs, and
// ExpectRect and ExpectTransform compare results field by field, within float rounding. Most tests
// walk a table of cases and name the current one with SCOPED_TRACE, so a failure points at its
// row. The tests share no state. The last ones leave plain arithmetic: one passes a transform
// through Cairo's matrix, and two create mask records, which must be released, and provoke errors,
// which must be reset before the next case.
ZRGRectangle Rect(float x, float y, float w, float h)
{
    return ZRGRectangle{{x, y}, {w, h}};
}

void ExpectRect(ZRGRectangle r, float x, float y, float w, float h)
{
    // EXPECT_FLOAT_EQ allows four units in the last place, so the slack grows with the value. A
    // NaN never passes.
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

// The offsets get ten times the slack of the other four fields, because they are sums of products
// with translations such as 5 and -7 and gather larger rounding errors.
void ExpectTransform(ZRGAffineTransform t, ZRGAffineTransform expected)
{
    EXPECT_NEAR(t.a, expected.a, 1e-6);
    EXPECT_NEAR(t.b, expected.b, 1e-6);
    EXPECT_NEAR(t.c, expected.c, 1e-6);
    EXPECT_NEAR(t.d, expected.d, 1e-6);
    EXPECT_NEAR(t.tx, expected.tx, 1e-5);
    EXPECT_NEAR(t.ty, expected.ty, 1e-5);
}

TEST(Geometry, RectangleIntersectionAndUnion)
{
    struct Case {
        ZRGRectangle a, b, intersection, unionRect;
    };
    // An intersection takes the larger left and the smaller right edge, and a negative size
    // becomes 0 on that axis alone. In the first row left is 20 and right is 10, so the width is 0
    // while the origin stays at 20. A union skips an empty operand: in the second row the
    // rectangle of width 0 at the origin does not pull the result away from (5, 5).
    const Case kCases[] = {
        {Rect(0, 0, 10, 10), Rect(20, 20, 5, 5), Rect(20, 20, 0, 0), Rect(0, 0, 25, 25)},
        {Rect(0, 0, 0, 10), Rect(5, 5, 1, 1), Rect(5, 5, 0, 1), Rect(5, 5, 1, 1)},
        {Rect(5, 5, 1, 1), Rect(0, 0, 10, 0), Rect(5, 5, 1, 0), Rect(5, 5, 1, 1)},
        {Rect(0, 0, 10, 10), Rect(5, -5, 10, 10), Rect(5, 0, 5, 5), Rect(0, -5, 15, 15)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.a.origin.x << "," << c.a.origin.y << " / " << c.b.origin.x << ","
                                        << c.b.origin.y);
        ZRGRectangle i = ZRGRectangleIntersection(c.a, c.b);
        ExpectRect(i, c.intersection.origin.x, c.intersection.origin.y, c.intersection.size.width,
                   c.intersection.size.height);
        ZRGRectangle u = ZRGRectangleUnion(c.a, c.b);
        ExpectRect(u, c.unionRect.origin.x, c.unionRect.origin.y, c.unionRect.size.width, c.unionRect.size.height);
    }
}

TEST(Geometry, IntegerRectangles)
{
    struct Case {
        ZRGRectangle r;
        ZRGIntegerRectangle bounds;
    };
    // Edges round outward, the near one down and the far one up: -1.5 to 1.5 becomes -2 to 2, a
    // width of 4. A rectangle with no width gives all zeros, origin included. In the last row the
    // NaN height makes the bottom edge 0, above the top at 1, so the height stops at 0 but y stays
    // 1.
    const Case kCases[] = {
        {Rect(0.5f, 0.5f, 1, 1), {0, 0, 2, 2}},
        {Rect(0.5f, 0.5f, 0, 3), {0, 0, 0, 0}},
        {Rect(-1.5f, 2, 3, 0.25f), {-2, 2, 4, 1}},
        {Rect(3, 4, 5, 6), {3, 4, 5, 6}},
        // Past the 32-bit range the edges stop at its ends (symmetric, so they can be negated);
        // an edge that is not a number is 0.
        {Rect(-3e9f, 0, 6e9f, 1e30f), {-INT32_MAX, 0, 4294967294u, uint32_t{INT32_MAX}}},
        {Rect(NAN, 1, 5, NAN), {0, 1, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.r.origin.x << "," << c.r.origin.y);
        ZRGIntegerRectangle b = ZRGRectangleGetIntegerBounds(c.r);
        EXPECT_EQ(b.x, c.bounds.x);
        EXPECT_EQ(b.y, c.bounds.y);
        EXPECT_EQ(b.width, c.bounds.width);
        EXPECT_EQ(b.height, c.bounds.height);
    }

    // Disjoint rectangles meet in an empty one; huge widths must not wrap the right edge.
    ZRGIntegerRectangle apart = ZRGIntegerRectangleIntersection({0, 0, 10, 10}, {20, 5, 5, 5});
    // Each axis is cut off on its own: x runs from 20 to 10 and gives width 0, while y still
    // overlaps from 5 to 10 and keeps height 5.
    EXPECT_EQ(apart.x, 20);
    EXPECT_EQ(apart.width, 0u);
    EXPECT_EQ(apart.height, 5u);
    // The right edge is 10 + 4294967280 = 4294967290, which a signed 32-bit integer would hold as
    // -6, making the overlap empty. Computed in full, it loses to 100, and 100 - 10 leaves 90.
    ZRGIntegerRectangle wide = ZRGIntegerRectangleIntersection({10, 0, 0xFFFFFFF0u, 1}, {0, 0, 100, 1});
    EXPECT_EQ(wide.x, 10);
    EXPECT_EQ(wide.width, 90u);

    // Scaling happens before rounding outward: x runs from -0.5 to 1 and becomes -1 to 1, a width
    // of 2, and y runs from 4 to 12 exactly.
    ZRGIntegerRectangle scaled =
        ZRGIntegerRectangleApplyAffineTransform({-1, 2, 3, 4}, ZRGAffineTransformMakeScale(0.5f, 2));
    EXPECT_EQ(scaled.x, -1);
    EXPECT_EQ(scaled.y, 4);
    EXPECT_EQ(scaled.width, 2u);
    EXPECT_EQ(scaled.height, 8u);
}

TEST(Geometry, RectangleUnderTransforms)
{
    // A negative scale swaps the edges, so the result must be put back in order with a positive
    // size. In the second case y runs from 2 to 7, lands on -6 to -21, and comes out as origin -21
    // with height 15.
    ExpectRect(ZRGRectangleApplyAffineTransform(Rect(0, 0, 10, 5), ZRGAffineTransformMakeScale(-1, 1)), -10, 0, 10, 5);
    ExpectRect(ZRGRectangleApplyAffineTransform(Rect(1, 2, 10, 5), ZRGAffineTransformMakeScale(2, -3)), 2, -21, 20, 15);
    // A rotation takes the bounding box of the corners, not a rotated origin and size.
    ZRGRectangle turned = ZRGRectangleApplyAffineTransform(Rect(0, 0, 10, 5), ZRGAffineTransformMakeRotation(90));
    // A quarter turn sends (x, y) to (-y, x), so the height of 5 becomes the x range from -5 to 0.
    // The checks allow a tolerance because the cosine of a rounded right angle need not be exactly
    // 0.
    EXPECT_NEAR(turned.origin.x, -5, 1e-5);
    EXPECT_NEAR(turned.origin.y, 0, 1e-5);
    EXPECT_NEAR(turned.size.width, 5, 1e-5);
    EXPECT_NEAR(turned.size.height, 10, 1e-5);

    // A size is a distance, not a position, so the translation must have no effect on it.
    ZRGSize moved = ZRGSizeApplyAffineTransform({3, 4}, ZRGAffineTransformMakeTranslation(100, 100));
    EXPECT_FLOAT_EQ(moved.width, 3);
    EXPECT_FLOAT_EQ(moved.height, 4);
}

TEST(Geometry, DeviceRects)
{
    // Device rectangles hold four edges instead of an origin and a size. The edges 0.5 and 2.5
    // round outward to 0 and 3, and -0.5 and 1.5 to -1 and 2.
    ZRGDeviceRect r = ZRGDeviceRectFromRectangle(Rect(0.5f, -0.5f, 2, 2));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, -1);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 2);
    // Each edge is converted by itself, with nothing put in order afterwards: left stops at
    // INT32_MAX while the NaN right edge becomes 0. The bottom is -1e30 + 2, which is still far
    // below the range.
    ZRGDeviceRect beyond = ZRGDeviceRectFromRectangle(Rect(1e30f, -1e30f, NAN, 2));
    EXPECT_EQ(beyond.left, INT32_MAX);
    EXPECT_EQ(beyond.top, -INT32_MAX);
    EXPECT_EQ(beyond.right, 0);
    EXPECT_EQ(beyond.bottom, -INT32_MAX);
    ZRGDeviceRect i = ZRGDeviceRectIntersection(ZRGDeviceRectMake(0, 0, 5, 5), ZRGDeviceRectMake(10, 1, 20, 4));
    EXPECT_EQ(i.left, 10);  // left unnormalised: callers test right <= left
    EXPECT_EQ(i.right, 5);
    ZRGDeviceRect u = ZRGDeviceRectUnion(ZRGDeviceRectMake(0, 0, 5, 5), ZRGDeviceRectMake(10, 1, 20, 4));
    EXPECT_EQ(u.right, 20);
    EXPECT_EQ(u.bottom, 5);
    // The offset gives edges 1, 2, 6, 7. The outset then moves the left and right edges out by 3
    // and the top and bottom by 4.
    ZRGDeviceRect o = ZRGDeviceRectOutset(ZRGDeviceRectOffset(ZRGDeviceRectMake(0, 0, 5, 5), 1, 2), 3, 4);
    EXPECT_EQ(o.left, -2);
    EXPECT_EQ(o.top, -2);
    EXPECT_EQ(o.right, 9);
    EXPECT_EQ(o.bottom, 11);
    // The bounds of a shape far off any surface stay at the ends of the range.
    ZRGDeviceRect far =
        ZRGDeviceRectOutset(ZRGDeviceRectMake(INT32_MIN, INT32_MIN + 1, INT32_MAX, INT32_MAX - 1), 2, 2);
    EXPECT_EQ(far.left, INT32_MIN);
    EXPECT_EQ(far.top, INT32_MIN);
    EXPECT_EQ(far.right, INT32_MAX);
    EXPECT_EQ(far.bottom, INT32_MAX);
    // Offsetting saturates as well. Without that, INT32_MIN - 1 would overflow, which is undefined
    // for signed integers.
    EXPECT_EQ(ZRGDeviceRectOffset(far, -1, 1).left, INT32_MIN);
    // The width spans the whole 32-bit range, so subtracting the edges as signed 32-bit integers
    // would overflow. The difference has to be taken in a wider type or in floating point.
    EXPECT_EQ(ZRGDeviceRectToRectangle(far).size.width, 4294967295.0f);
}

TEST(Geometry, TransformOrder)
{
    ZRGAffineTransform translate = ZRGAffineTransformMakeTranslation(5, 0), scale = ZRGAffineTransformMakeScale(2, 2);
    struct Case {
        ZRGAffineTransform t;
        ZRGPoint expected;
    };
    ZRGAffineTransform identity = ZRGAffineTransformMakeIdentity();
    // Concat applies its second argument first: with (translate, scale) the point (1, 1) goes to
    // (2, 2) and then (7, 2). The plain forms add the new step after the existing transform and
    // the Pre forms add it before, so Translate on scale gives (7, 2) and PreTranslate gives (12,
    // 2). A skew adds its first factor times y to x and its second times x to y: 1 + 0.5 and 1 + 2
    // in the last row.
    const Case kCases[] = {
        {ZRGAffineTransformConcat(translate, scale), {7, 2}}, {ZRGAffineTransformConcat(scale, translate), {12, 2}},
        {ZRGAffineTransformTranslate(scale, 5, 0), {7, 2}},   {ZRGAffineTransformPreTranslate(scale, 5, 0), {12, 2}},
        {ZRGAffineTransformScale(translate, 2, 2), {12, 2}},  {ZRGAffineTransformPreScale(translate, 2, 2), {7, 2}},
        {ZRGAffineTransformRotate(translate, 90), {-1, 6}},   {ZRGAffineTransformPreRotate(translate, 90), {4, 1}},
        {ZRGAffineTransformSkew(identity, 1, 0), {2, 1}},     {ZRGAffineTransformPreSkew(scale, 0, 1), {2, 4}},
        {ZRGAffineTransformMakeSkew(0.5f, 2), {1.5f, 3}},
    };
    for (size_t i = 0; i < std::size(kCases); i++) {
        SCOPED_TRACE(i);
        ZRGPoint p = ZRGPointApplyAffineTransform({1, 1}, kCases[i].t);
        EXPECT_NEAR(p.x, kCases[i].expected.x, 1e-5);
        EXPECT_NEAR(p.y, kCases[i].expected.y, 1e-5);
    }
    // Angles are in degrees, and a positive one turns the x axis towards the y axis.
    ZRGPoint turned = ZRGPointApplyAffineTransform({1, 0}, ZRGAffineTransformRotate(identity, 90));
    EXPECT_NEAR(turned.x, 0, 1e-7);
    EXPECT_NEAR(turned.y, 1, 1e-7);
}

TEST(Geometry, InverseAndRectToRect)
{
    // The determinant is 2 * 3 - 1 * -1 = 7, so the inverse holds sevenths that a float cannot
    // store exactly. The product is therefore compared with the identity within a tolerance.
    ZRGAffineTransform t = {2, 1, -1, 3, 5, -7};
    ExpectTransform(ZRGAffineTransformConcat(t, ZRGAffineTransformInvert(t)), ZRGAffineTransformMakeIdentity());
    // Inverting a transform that flattens an axis gives non-finite values instead of reporting
    // failure. A zero determinant, checked below, is how a caller can tell beforehand.
    ZRGAffineTransform singular = ZRGAffineTransformInvert(ZRGAffineTransformMakeScale(0, 1));
    EXPECT_FALSE(std::isfinite(singular.a));
    EXPECT_EQ(ZRGAffineTransformDeterminant(ZRGAffineTransformMakeScale(0, 1)), 0);

    // The scales are 40 / 20 = 2 and 5 / 10 = 0.5. The offsets then bring the scaled origin back
    // to the target: 0 - 10 * 2 = -20 and 0 - 10 * 0.5 = -5.
    ZRGAffineTransform fit = ZRGAffineTransformMakeRectToRect(Rect(10, 10, 20, 10), Rect(0, 0, 40, 5));
    ExpectTransform(fit, {2, 0, 0, 0.5f, -20, -5});
}

TEST(Geometry, TransformFromPoints)
{
    // With the origin and the two unit points as source, the answer can be read off: the first
    // target is the translation (2, 3), and the differences to the others, (2, 0) and (0, 3), are
    // the images of the axes.
    const ZRGPoint source[3] = {{0, 0}, {1, 0}, {0, 1}};
    const ZRGPoint destination[3] = {{2, 3}, {4, 3}, {2, 6}};
    ZRGAffineTransform t = ZRGAffineTransformMakeIdentity();
    ASSERT_TRUE(ZRGAffineTransformMakeFromPoints(source, destination, &t));
    ExpectTransform(t, {2, 0, 0, 3, 2, 3});

    // These points avoid the origin and the axes, so the solver really has to undo the source
    // triangle. Its sides (2, 1) and (-1, 3) have cross product 7, so a solution exists.
    const ZRGPoint shifted[3] = {{1, 1}, {3, 2}, {0, 4}};
    const ZRGAffineTransform known = {2, 1, -1, 3, 5, -7};
    ZRGPoint mapped[3];
    for (int i = 0; i < 3; i++)
        mapped[i] = ZRGPointApplyAffineTransform(shifted[i], known);
    ASSERT_TRUE(ZRGAffineTransformMakeFromPoints(shifted, mapped, &t));
    ExpectTransform(t, known);

    const ZRGPoint collinear[3] = {{0, 0}, {1, 1}, {2, 2}};
    // The sides (1, 1) and (2, 2) have cross product 0, so no single transform fits. The output
    // starts with a recognisable 9 to show that failure does not write to it.
    ZRGAffineTransform untouched = ZRGAffineTransformMakeScale(9, 9);
    EXPECT_FALSE(ZRGAffineTransformMakeFromPoints(collinear, destination, &untouched));
    EXPECT_EQ(untouched.a, 9);
}

TEST(Geometry, LinesIntersect)
{
    // The three floats are the coefficients A, B and C of the line Ax + By + C = 0.
    struct Case {
        float first[3], second[3];
        bool found;
        float x, y;
    };
    const Case kCases[] = {
        {{1, 0, -2}, {0, 1, -3}, true, 2, 3},  // x = 2, y = 3
        {{1, -1, 0}, {1, 1, -4}, true, 2, 2},  // y = x, x + y = 4
        {{1, 1, 0}, {2, 2, 5}, false, 0, 0},   // parallel
        {{0, 0, 1}, {1, 0, 0}, false, 0, 0},   // not a line
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.found);
        // No expected coordinate is -1, so finding it afterwards proves that a failed call left
        // both outputs alone.
        float x = -1, y = -1;
        EXPECT_EQ(ZRGLinesIntersect(c.first, c.second, &x, &y), c.found);
        EXPECT_EQ(x, c.found ? c.x : -1);
        EXPECT_EQ(y, c.found ? c.y : -1);
    }
}

TEST(Geometry, DeviceMatrixRoundTrip)
{
    // The entries differ from one another, so swapping two of them on the way to Cairo would show.
    // They are also exact in binary, which allows strict comparison after the trip through
    // doubles.
    ZRGAffineTransform t = {2, 0.5f, -1, 3, 5, -7};
    cairo_matrix_t m = ZRGAffineTransformToDeviceMatrix(t);
    double x = 1, y = 1;
    cairo_matrix_transform_point(&m, &x, &y);
    ZRGPoint p = ZRGPointApplyAffineTransform({1, 1}, t);
    EXPECT_DOUBLE_EQ(x, p.x);
    EXPECT_DOUBLE_EQ(y, p.y);
    ZRGAffineTransform back = ZRGAffineTransformFromDeviceMatrix(m);
    EXPECT_EQ(back.a, t.a);
    EXPECT_EQ(back.b, t.b);
    EXPECT_EQ(back.c, t.c);
    EXPECT_EQ(back.ty, t.ty);
}

TEST(Geometry, MaskRecords)
{
    const uint8_t bits[2] = {0xFF, 0x80};
    ZRGMaskDescriptor oneBit = {kZRGMaskFormatMono, -3, 4, 9, 1, bits};
    ZRGMask* mask = nullptr;
    ASSERT_TRUE(ZRGMaskCreate(&oneBit, &mask));
    // Nine one-bit pixels round up to two bytes. The record must hold its own copy of them, hence
    // the different pointer and the equal contents.
    EXPECT_EQ(mask->rowBytes, 2u);
    EXPECT_NE(mask->pixels, bits);
    EXPECT_EQ(mask->pixels[1], 0x80);
    ExpectRect(ZRGMaskGetBounds(mask), -3, 4, 9, 1);
    ZRGMaskRelease(mask);

    // A descriptor without pixels still gets its bounds and row size, but no pixel memory.
    ZRGMaskDescriptor boundsOnly = {kZRGMaskFormatA8, 1, 2, 30, 40, nullptr};
    ASSERT_TRUE(ZRGMaskCreate(&boundsOnly, &mask));
    EXPECT_EQ(mask->pixels, nullptr);
    EXPECT_EQ(mask->rowBytes, 30u);
    ExpectRect(ZRGMaskGetBounds(mask), 1, 2, 30, 40);
    ZRGMaskRelease(mask);
    ExpectRect(ZRGMaskGetBounds(nullptr), 0, 0, 0, 0);
}

TEST(Geometry, MaskRecordsTooLargeToDescribeRunOutOfMemory)
{
    ZRErrorThrowOutOfMemory();
    // The error is raised once on purpose to get its reference, so later failures can be compared
    // with it. It is then reset so that it does not stay pending.
    ZRErrorRef outOfMemory = ZRErrorPeek();
    ZRErrorReset();
    const uint8_t bits[4] = {0xA5, 0x5A, 0xA5, 0x5A};
    struct Case {
        const char* what;
        ZRGMaskDescriptor descriptor;
        bool made;
        int32_t right;
        int32_t bottom;
        uint32_t rowBytes;
    };
    // In the first row 0xFFFFFFF9 + 7 wraps to 0, which would pass for a row of no bytes. The
    // fourth row's right edge would be INT32_MIN + 2^31 = 0, yet the width alone is enough to
    // refuse it. The last row is the largest accepted: (2^31 - 1 + 7) / 8 rounds down to
    // 0x10000000 bytes.
    const Case kCases[] = {
        {"a one-bit row whose byte count wraps", {kZRGMaskFormatMono, 0, 0, 0xFFFFFFF9, 1, bits}, false, 0, 0, 0},
        {"a right edge past INT32_MAX", {kZRGMaskFormatA8, INT32_MAX - 1, 0, 4, 1, bits}, false, 0, 0, 0},
        {"a bottom edge past INT32_MAX", {kZRGMaskFormatA8, 0, 10, 1, INT32_MAX, nullptr}, false, 0, 0, 0},
        {"a width no signed size holds", {kZRGMaskFormatA8, INT32_MIN, 0, 0x80000000, 1, nullptr}, false, 0, 0, 0},
        {"a height no signed size holds", {kZRGMaskFormatMono, 0, INT32_MIN, 1, 0x80000000, nullptr}, false, 0, 0, 0},
        {"right edge at INT32_MAX", {kZRGMaskFormatMono, INT32_MAX - 4, 0, 4, 1, bits}, true, INT32_MAX, 1, 1},
        {"the widest one-bit row", {kZRGMaskFormatMono, 0, 0, INT32_MAX, 1, nullptr}, true, INT32_MAX, 1, 0x10000000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ZRGMask* mask = nullptr;
        EXPECT_EQ(ZRGMaskCreate(&c.descriptor, &mask), c.made);
        if (c.made) {
            ASSERT_NE(mask, nullptr);
            EXPECT_EQ(mask->bounds.right, c.right);
            EXPECT_EQ(mask->bounds.bottom, c.bottom);
            EXPECT_EQ(mask->rowBytes, c.rowBytes);
            ZRGMaskRelease(mask);
        } else {
            EXPECT_EQ(mask, nullptr);
            EXPECT_EQ(ZRErrorPeek(), outOfMemory);
            // The error stays pending until it is reset, and would otherwise satisfy the next
            // case's check.
            ZRErrorReset();
        }
    }
}

}  // namespace
