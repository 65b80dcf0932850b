// Rectangles, points and transforms: setters that move or resize, and the decomposition of a
// matrix into scale, rotation, skew and translation with the setters that recompose it.
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/canvas_geometry.h"
#include "canvas_fixture.h"
#include "foundation/proper_list.h"

namespace {

ZRGAffineTransform Matrix(ZRCanvasTransformRef transform)
{
    return ZRCanvasTransformGetGTransform(transform);
}

ZRAutoRef<ZRCanvasTransformRef> Transform(ZRGAffineTransform m)
{
    ZRAutoRef<ZRCanvasTransformRef> t;
    // The six values go in the order a, b, c, d, tx, ty: first the linear part, then the
    // translation. The matrix lists further down use the same order.
    ZRCanvasTransformMakeWithMatrixValues(m.a, m.b, m.c, m.d, m.tx, m.ty, t.Out());
    return t;
}

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected)
{
    // The lengths must agree before the loop indexes expected by actual's positions. The assertion
    // leaves this helper, not the test that called it.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << "element " << i;
}

TEST(CanvasGeometry, RectangleEdgesMoveAndSizesResize)
{
    ZRCanvasRectangleRef rect = nullptr;
    // Takes edges, not a size: the width is 30 - 10 = 20 and the height 60 - 20 = 40.
    ZRCanvasRectangleMakeWithLTRB(10, 20, 30, 60, &rect);
    ZRGRectangle r = ZRCanvasRectangleGetGRectangle(rect);
    EXPECT_EQ(r.origin.x, 10);
    EXPECT_EQ(r.origin.y, 20);
    EXPECT_EQ(r.size.width, 20);
    EXPECT_EQ(r.size.height, 40);

    struct Step {
        void (*set)(float, ZRCanvasRectangleRef*);
        float value;
        ZRGRectangle expected;
    };
    // The steps build on one another, so their order matters. Setting right to 50 keeps the width
    // of 20 and moves left to 30; setting bottom to 100 moves top to 60. Width and height leave
    // the origin alone, and a width of -5 is stored as given.
    const Step steps[] = {
        {ZRCanvasRectangleSetRight, 50, {{30, 20}, {20, 40}}}, {ZRCanvasRectangleSetBottom, 100, {{30, 60}, {20, 40}}},
        {ZRCanvasRectangleSetLeft, 0, {{0, 60}, {20, 40}}},    {ZRCanvasRectangleSetWidth, -5, {{0, 60}, {-5, 40}}},
        {ZRCanvasRectangleSetTop, 1, {{0, 1}, {-5, 40}}},      {ZRCanvasRectangleSetHeight, 2, {{0, 1}, {-5, 2}}},
    };
    for (const Step& s : steps) {
        // The setter gets the address of the reference because it may replace the value, so the
        // rectangle is read again after each step.
        s.set(s.value, &rect);
        r = ZRCanvasRectangleGetGRectangle(rect);
        EXPECT_EQ(r.origin.x, s.expected.origin.x);
        EXPECT_EQ(r.origin.y, s.expected.origin.y);
        EXPECT_EQ(r.size.width, s.expected.size.width);
        EXPECT_EQ(r.size.height, s.expected.size.height);
    }
    ZRValueRelease(rect);

    ZRAutoRef<ZRCanvasRectangleRef> backwards;
    ZRCanvasRectangleMakeWithList(Numbers({30, 0, 10, 5}).Get(), backwards.Out());
    // The list holds left, top, right and bottom, so the width is 10 - 30 = -20. Edges in the
    // wrong order are not swapped.
    EXPECT_EQ(ZRCanvasRectangleGetGRectangle(backwards.Get()).size.width, -20);
    ZRAutoRef<ZRCanvasRectangleRef> bad;
    // Three numbers cannot name four edges. The maker leaves an error pending and the output null,
    // and Catch clears the error for what follows.
    ZRCanvasRectangleMakeWithList(Numbers({1, 2, 3}).Get(), bad.Out());
    EXPECT_EQ(Catch().type, kZRCanvasRectangleListFormatErrorTypeInfo);
    EXPECT_FALSE(bad);
}

TEST(CanvasGeometry, DecompositionReadsScaleRotationSkewAndTranslation)
{
    struct Case {
        const char* name;
        ZRGAffineTransform matrix;
        std::vector<double> scale;
        double rotation;
        std::vector<double> skew;
        std::vector<double> translation;
    };
    const float c30 = std::cos(float(M_PI / 6)), s30 = std::sin(float(M_PI / 6));
    // The matrix of "mirror" flips x, but it is read as a flip of y turned by 180 degrees: (x, y)
    // goes to (x, -y) and then to (-x, y), which is the same mapping. In "skewed", c is 0.5 with a
    // unit scale, so the skew is 0.5 along x.
    const Case cases[] = {
        {"rotation 30", {c30, s30, -s30, c30, 0, 0}, {1, 1}, 30, {0, 0}, {0, 0}},
        {"mirror", {-1, 0, 0, 1, 0, 0}, {1, -1}, 180, {0, 0}, {0, 0}},
        {"scaled and moved", {2, 0, 0, 3, 5, -6}, {2, 3}, 0, {0, 0}, {5, -6}},
        {"skewed", {1, 0, 0.5f, 1, 0, 0}, {1, 1}, 0, {0.5, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRCanvasTransformRef> t = Transform(c.matrix);
        ZRAutoRef<ZRProperListRef> scale, skew, translation;
        float rotation = 0;
        ZRCanvasTransformGetScaleAsList(t.Get(), scale.Out());
        ZRCanvasTransformGetRotation(t.Get(), &rotation);
        ZRCanvasTransformGetSkewAsList(t.Get(), skew.Out());
        ZRCanvasTransformGetTranslationAsList(t.Get(), translation.Out());
        // Stops before the lists are read, since a failed getter may have left one of them null.
        ASSERT_TRUE(NothingPending());
        ExpectNear(RealsOf(scale.Get()), c.scale);
        EXPECT_NEAR(rotation, c.rotation, 1e-4);
        ExpectNear(RealsOf(skew.Get()), c.skew);
        ExpectNear(RealsOf(translation.Get()), c.translation);
    }
}

TEST(CanvasGeometry, ZeroMatrixFailsEveryDecompositionAndStaysUnchanged)
{
    // Only the linear part is zero. The translation of 3, 4 could be read straight from the
    // matrix, yet asking for it fails too, because each part comes out of the same decomposition.
    ZRAutoRef<ZRCanvasTransformRef> zero = Transform({0, 0, 0, 0, 3, 4});
    ZRAutoRef<ZRProperListRef> list;
    float rotation = -1;
    ZRCanvasTransformGetScaleAsList(zero.Get(), list.Out());
    // Catch takes the error out, so each check sees the error of the call just before it and not
    // one left by an earlier call.
    EXPECT_EQ(Catch().type, kZRCanvasTransformDecomposeErrorTypeInfo);
    ZRCanvasTransformGetSkewAsList(zero.Get(), list.Out());
    EXPECT_EQ(Catch().type, kZRCanvasTransformDecomposeErrorTypeInfo);
    ZRCanvasTransformGetTranslationAsList(zero.Get(), list.Out());
    EXPECT_EQ(Catch().type, kZRCanvasTransformDecomposeErrorTypeInfo);
    ZRCanvasTransformGetRotation(zero.Get(), &rotation);
    EXPECT_EQ(Catch().type, kZRCanvasTransformDecomposeErrorTypeInfo);
    EXPECT_FALSE(list);
    // Still the value it started with: a failed getter does not write its output.
    EXPECT_EQ(rotation, -1);

    // The setters work on a reference of their own, so zero keeps its value whatever they do to
    // held.
    ZRCanvasTransformRef held = ZRRetain(zero.Get());
    ZRCanvasTransformSetScaleAsList(Numbers({2}).Get(), &held);
    EXPECT_EQ(Catch().type, kZRCanvasTransformDecomposeErrorTypeInfo);
    ZRCanvasTransformSetRotation(10, &held);
    EXPECT_EQ(Catch().type, kZRCanvasTransformDecomposeErrorTypeInfo);
    ZRCanvasTransformSetSkewAsList(Numbers({1, 1}).Get(), &held);
    EXPECT_EQ(Catch().type, kZRCanvasTransformDecomposeErrorTypeInfo);
    ZRCanvasTransformSetTranslationAsList(Numbers({1, 1}).Get(), &held);
    EXPECT_EQ(Catch().type, kZRCanvasTransformDecomposeErrorTypeInfo);
    // The same pointer after four failed setters: none of them replaced the value.
    EXPECT_EQ(held, zero.Get());
    ZRValueRelease(held);
}

TEST(CanvasGeometry, SettersReplaceOnePartAndKeepTheOthers)
{
    ZRCanvasTransformRef t = nullptr;
    ZRCanvasTransformMakeWithMatrixValues(2, 0, 0, 3, 5, 6, &t);
    // With the scale of 2 and 3 kept and the rotation set to 90, a = 2 cos 90 = 0, b = 2 sin 90 =
    // 2, c = -3 sin 90 = -3 and d = 3 cos 90 = 0. The sines and cosines are inexact, hence the
    // tolerance; the translation is compared exactly.
    ZRCanvasTransformSetRotation(90, &t);
    ZRGAffineTransform m = Matrix(t);
    EXPECT_NEAR(m.a, 0, 1e-6);
    EXPECT_NEAR(m.b, 2, 1e-6);
    EXPECT_NEAR(m.c, -3, 1e-6);
    EXPECT_NEAR(m.d, 0, 1e-6);
    EXPECT_EQ(m.tx, 5);
    EXPECT_EQ(m.ty, 6);
    ZRCanvasTransformSetTranslationAsList(Numbers({-1, -2}).Get(), &t);
    ZRAutoRef<ZRProperListRef> scale;
    ZRCanvasTransformGetScaleAsList(t, scale.Out());
    // Replacing the translation leaves the scale at 2 and 3, even though the matrix now also holds
    // a quarter turn.
    ExpectNear(RealsOf(scale.Get()), {2, 3});
    EXPECT_EQ(Matrix(t).tx, -1);
    EXPECT_EQ(Matrix(t).ty, -2);
    // A scale list of three numbers is refused with the list's own error, unlike the single number
    // and the pair used elsewhere.
    ZRCanvasTransformSetScaleAsList(Numbers({1, 2, 3}).Get(), &t);
    EXPECT_EQ(Catch().type, kZRCanvasScaleListFormatErrorTypeInfo);
    ZRValueRelease(t);
}

TEST(CanvasGeometry, InPlaceOperationsApplyInTheTransformsOwnSpace)
{
    ZRCanvasTransformRef t = nullptr;
    ZRCanvasTransformMakeIdentity(&t);
    // After the turn of 90 degrees the transform's x axis points along the outer y axis, so moving
    // by 10 in x lands at (0, 10). Had the move been applied in the outer space, it would be (10,
    // 0).
    ZRCanvasTransformRotate(&t, 90);
    ZRCanvasTransformTranslate(&t, 10, 0);
    EXPECT_NEAR(Matrix(t).tx, 0, 1e-5);
    EXPECT_NEAR(Matrix(t).ty, 10, 1e-5);

    ZRAutoRef<ZRCanvasTransformRef> a = Transform({1, 2, 3, 4, 5, 6}), b = Transform({-1, 0.5f, 2, 1, 7, -3});
    ZRAutoRef<ZRCanvasTransformRef> product;
    ZRCanvasTransformMultiply(a.Get(), b.Get(), product.Out());
    // Concat replaces the reference it is given, so it works on a second reference and leaves a to
    // its owner.
    ZRCanvasTransformRef concatenated = ZRRetain(a.Get());
    ZRCanvasTransformConcat(&concatenated, b.Get());
    // Compares pointers, not numbers: multiplying and concatenating in place must arrive at the
    // very same value, with the operands in the same order.
    EXPECT_EQ(product.Get(), concatenated);
    ZRValueRelease(concatenated);
    ZRValueRelease(t);

    ZRAutoRef<ZRCanvasTransformRef> singular, inverse;
    // A zero scale in x makes the determinant zero, so there is no inverse. The call still raises
    // no error; it answers a matrix whose elements are not finite, and callers have to test for
    // that.
    ZRCanvasTransformMakeScale(0, 1, singular.Out());
    ZRCanvasTransformGetInverse(singular.Get(), inverse.Out());
    EXPECT_TRUE(NothingPending());
    EXPECT_FALSE(std::isfinite(Matrix(inverse.Get()).a));
}

TEST(CanvasGeometry, PointsAndMatrixLists)
{
    ZRCanvasPointRef p = nullptr;
    ZRCanvasPointMakeWithList(Numbers({1, 2}).Get(), &p);
    // Setting y keeps the x that came from the list.
    ZRCanvasPointSetY(-4, &p);
    EXPECT_EQ(ZRCanvasPointGetGPoint(p).x, 1);
    EXPECT_EQ(ZRCanvasPointGetGPoint(p).y, -4);
    ZRValueRelease(p);
    ZRAutoRef<ZRCanvasPointRef> bad;
    ZRCanvasPointMakeWithList(Numbers({1}).Get(), bad.Out());
    EXPECT_EQ(Catch().type, kZRCanvasPointListFormatErrorTypeInfo);

    ZRAutoRef<ZRCanvasTransformRef> m;
    ZRCanvasTransformMakeWithMatrixAsList(Numbers({1, 2, 3, 4, 5, 6}).Get(), m.Out());
    ZRAutoRef<ZRProperListRef> back;
    ZRCanvasTransformGetMatrixAsList(m.Get(), back.Out());
    ExpectNear(RealsOf(back.Get()), {1, 2, 3, 4, 5, 6});
    // Five numbers are one short of a matrix. The list read back above was compared already, so
    // reusing m here does not disturb it.
    ZRCanvasTransformMakeWithMatrixAsList(Numbers({1, 2, 3, 4, 5}).Get(), m.Out());
    EXPECT_EQ(Catch().type, kZRCanvasTransformMatrixListFormatErrorTypeInfo);
}

}  // namespace
