// Rectangles, points and transforms. The decomposition reads a matrix as
// translation x rotation x skew x scale: the rotation is the direction the x axis is mapped to,
// and what remains after rotating back is the skew applied to the scale.
#include "canvas/canvas_geometry.h"

#include <cmath>
#include <numbers>

#include "canvas_private.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"

namespace {

// Creates, reads and edits rectangle, point and transform values. A setter unpacks the held value
// into a plain struct, changes it, creates a new value and swaps that into the inout reference; if
// creation fails, the old reference stays. Setters for one part of a transform go through
// ReplacePart, which splits the matrix with Decompose and rebuilds it with Recompose, so those two
// must remain inverses of each other. Scaling, rotating and the like work on the whole matrix
// through ZRCanvasTransformConcatInPlace. The list variants parse first and go no further when
// parsing fails.
ZRGRectangle Rect(ZRCanvasRectangleRef rect)
{
    return ZRCanvasRectangleGetGRectangle(rect);
}

void ReplaceRect(ZRCanvasRectangleRef* inout, ZRGRectangle value)
{
    ZRCanvasRectangleRef made;
    if (ZRCanvasRectangleCreate(value, &made))
        ZRCanvasReplace(inout, made);
}

void ReplacePoint(ZRCanvasPointRef* inout, ZRGPoint value)
{
    ZRCanvasPointRef made;
    if (ZRCanvasPointCreate(value, &made))
        ZRCanvasReplace(inout, made);
}

// Reports success, unlike the rectangle and point versions, because ZRCanvasTransformConcatInPlace
// passes the result on to its callers.
bool ReplaceTransform(ZRCanvasTransformRef* inout, ZRGAffineTransform value)
{
    ZRCanvasTransformRef made;
    if (!ZRCanvasTransformCreate(value, &made))
        return false;
    ZRCanvasReplace(inout, made);
    return true;
}

// Zero until Decompose fills them: GCC cannot tell that the error path it returns through is false.
struct Parts {
    float scaleX = 0, scaleY = 0;
    float rotation = 0;  // degrees
    // Ratios, not angles: c over d and b over a of the matrix after it has been rotated back.
    float skewX = 0, skewY = 0;
    float translateX = 0, translateY = 0;
};

// Fails with an error, leaving *out alone, when u.a or u.d is 0, since the skews divide by them. A
// scale of (0, 1) is refused this way: its theta is 0 and u.a stays 0.
bool Decompose(ZRGAffineTransform m, Parts* out)
{
    // The translation is left out so that rotating back cannot turn it; m.tx and m.ty go into the
    // result directly.
    ZRGAffineTransform linear = {m.a, m.b, m.c, m.d, 0, 0};
    // The x axis is mapped to (a, b), and atan2 gives its direction. For {0, 2, -3, 0} that is 90
    // degrees; rotating back gives {2, 0, 0, 3}, so scale (2, 3) and no skew, to within rounding.
    float theta = std::atan2(linear.b, linear.a);
    float degrees = theta * 180 / std::numbers::pi_v<float>;
    // After this the x axis image lies along positive x, so u.a is not negative and u.b is about
    // 0. A mirror therefore shows up elsewhere: scale (-1, 1) reads as rotation 180 with scale (1,
    // -1).
    ZRGAffineTransform u = ZRGAffineTransformRotate(linear, -degrees);
    // Exact comparison: a NaN passes, as it does for the matrices it came from.
    if (u.a == 0 || u.d == 0)
        return ZRCanvasThrow(kZRCanvasTransformDecomposeErrorTypeInfo);
    *out = {u.a, u.d, degrees, u.c / u.d, u.b / u.a, m.tx, m.ty};
    return true;
}

// The order must mirror Decompose: scale, skew, rotate, translate. With scale (2, 3), no skew,
// rotation 90 and translation (5, 0), the point (1, 0) goes to (2, 0), then (0, 2), then (5, 2).
// Rotating before scaling would stretch along other axes and the parts would not read back.
ZRGAffineTransform Recompose(const Parts& p)
{
    ZRGAffineTransform t = ZRGAffineTransformMakeScale(p.scaleX, p.scaleY);
    t = ZRGAffineTransformSkew(t, p.skewX, p.skewY);
    t = ZRGAffineTransformRotate(t, p.rotation);
    return ZRGAffineTransformTranslate(t, p.translateX, p.translateY);
}

void PairList(float x, float y, ZRProperListRef* out)
{
    const double reals[] = {x, y};
    ZRCanvasNumbersToList(reals, 2, out);
}

// Decomposes, lets change replace one part, and recomposes into the inout value.
template <typename Change>
void ReplacePart(ZRCanvasTransformRef* transform, Change change)
{
    Parts parts;
    // The change runs only on a successful decomposition, and returns false when its list does not
    // parse. Either failure leaves the transform as it was.
    if (!Decompose(ZRCanvasTransformGetGTransform(*transform), &parts) || !change(parts))
        return;
    ReplaceTransform(transform, Recompose(parts));
}

// The creation result is dropped here because the exported makers return void.
void MakeTransform(ZRGAffineTransform value, ZRCanvasTransformRef* out)
{
    ZRCanvasTransformCreate(value, out);
}

}  // namespace

// The held transform is the first operand and the new one the second, and swapping them changes
// the result: scaling by 2 and then moving by 10 takes x = 1 to 12, while moving first takes it to
// 22. Returns false, with the transform unchanged, when the new value cannot be created.
bool ZRCanvasTransformConcatInPlace(ZRCanvasTransformRef* transform, ZRGAffineTransform other)
{
    return ReplaceTransform(transform, ZRGAffineTransformConcat(ZRCanvasTransformGetGTransform(*transform), other));
}

extern "C" {

// Edges become an origin and a size: (10, 20, 50, 80) gives origin (10, 20) and size (40, 60). The
// edges are not sorted, so a right edge below the left one gives a negative width.
void ZRCanvasRectangleMakeWithLTRB(float left, float top, float right, float bottom, ZRCanvasRectangleRef* out)
{
    ZRCanvasRectangleCreate({{left, top}, {right - left, bottom - top}}, out);
}

void ZRCanvasRectangleMakeWithList(ZRProperListRef ltrb, ZRCanvasRectangleRef* out)
{
    ZRGRectangle rect;
    if (ZRCanvasParseRectangleList(ltrb, &rect))
        ZRCanvasRectangleCreate(rect, out);
}

void ZRCanvasRectangleGetLeft(ZRCanvasRectangleRef rect, float* out)
{
    *out = Rect(rect).origin.x;
}

void ZRCanvasRectangleGetTop(ZRCanvasRectangleRef rect, float* out)
{
    *out = Rect(rect).origin.y;
}

// The right edge is not stored but computed, so it moves whenever the left edge or the width
// changes.
void ZRCanvasRectangleGetRight(ZRCanvasRectangleRef rect, float* out)
{
    *out = Rect(rect).origin.x + Rect(rect).size.width;
}

void ZRCanvasRectangleGetBottom(ZRCanvasRectangleRef rect, float* out)
{
    *out = Rect(rect).origin.y + Rect(rect).size.height;
}

void ZRCanvasRectangleGetWidth(ZRCanvasRectangleRef rect, float* out)
{
    *out = Rect(rect).size.width;
}

void ZRCanvasRectangleGetHeight(ZRCanvasRectangleRef rect, float* out)
{
    *out = Rect(rect).size.height;
}

// Moves the rectangle rather than resizing it: with left 10 and width 40, setting left to 30 puts
// the right edge at 70.
void ZRCanvasRectangleSetLeft(float value, ZRCanvasRectangleRef* rect)
{
    ZRGRectangle r = Rect(*rect);
    r.origin.x = value;
    ReplaceRect(rect, r);
}

void ZRCanvasRectangleSetTop(float value, ZRCanvasRectangleRef* rect)
{
    ZRGRectangle r = Rect(*rect);
    r.origin.y = value;
    ReplaceRect(rect, r);
}

// Also a move: the width is kept and the left edge follows. With width 40, setting right to 100
// puts left at 60.
void ZRCanvasRectangleSetRight(float value, ZRCanvasRectangleRef* rect)
{
    ZRGRectangle r = Rect(*rect);
    r.origin.x = value - r.size.width;
    ReplaceRect(rect, r);
}

// Keeps the height and shifts the top, as ZRCanvasRectangleSetRight does across: with height 60,
// bottom 100 gives top 40.
void ZRCanvasRectangleSetBottom(float value, ZRCanvasRectangleRef* rect)
{
    ZRGRectangle r = Rect(*rect);
    r.origin.y = value - r.size.height;
    ReplaceRect(rect, r);
}

// Here the left edge stays and the right one moves: left 10 with a new width of 100 ends at 110.
void ZRCanvasRectangleSetWidth(float value, ZRCanvasRectangleRef* rect)
{
    ZRGRectangle r = Rect(*rect);
    r.size.width = value;
    ReplaceRect(rect, r);
}

void ZRCanvasRectangleSetHeight(float value, ZRCanvasRectangleRef* rect)
{
    ZRGRectangle r = Rect(*rect);
    r.size.height = value;
    ReplaceRect(rect, r);
}

void ZRCanvasPointMake(float x, float y, ZRCanvasPointRef* out)
{
    ZRCanvasPointCreate({x, y}, out);
}

void ZRCanvasPointMakeWithList(ZRProperListRef xy, ZRCanvasPointRef* out)
{
    ZRGPoint p;
    if (ZRCanvasParsePointList(xy, &p.x, &p.y))
        ZRCanvasPointCreate(p, out);
}

void ZRCanvasPointGetX(ZRCanvasPointRef point, float* out)
{
    *out = ZRCanvasPointGetGPoint(point).x;
}

void ZRCanvasPointGetY(ZRCanvasPointRef point, float* out)
{
    *out = ZRCanvasPointGetGPoint(point).y;
}

void ZRCanvasPointSetX(float value, ZRCanvasPointRef* point)
{
    ZRGPoint p = ZRCanvasPointGetGPoint(*point);
    p.x = value;
    ReplacePoint(point, p);
}

void ZRCanvasPointSetY(float value, ZRCanvasPointRef* point)
{
    ZRGPoint p = ZRCanvasPointGetGPoint(*point);
    p.y = value;
    ReplacePoint(point, p);
}

// Hands out the shared identity value with an added reference instead of creating one. Setters
// replace the value they are given, so editing the result does not alter the shared identity.
void ZRCanvasTransformMakeIdentity(ZRCanvasTransformRef* out)
{
    *out = ZRRetain(ZRCanvasIdentityTransform());
}

void ZRCanvasTransformMakeScale(float x, float y, ZRCanvasTransformRef* out)
{
    MakeTransform(ZRGAffineTransformMakeScale(x, y), out);
}

void ZRCanvasTransformMakeScaleWithList(ZRProperListRef scale, ZRCanvasTransformRef* out)
{
    // Both are unset until the parser succeeds, so they may be read only inside the branch; the
    // other list variants rely on the same rule.
    float x, y;
    if (ZRCanvasParseScaleList(scale, &x, &y))
        MakeTransform(ZRGAffineTransformMakeScale(x, y), out);
}

void ZRCanvasTransformMakeRotation(float degrees, ZRCanvasTransformRef* out)
{
    MakeTransform(ZRGAffineTransformMakeRotation(degrees), out);
}

void ZRCanvasTransformMakeTranslation(float x, float y, ZRCanvasTransformRef* out)
{
    MakeTransform(ZRGAffineTransformMakeTranslation(x, y), out);
}

void ZRCanvasTransformMakeTranslationWithList(ZRProperListRef translation, ZRCanvasTransformRef* out)
{
    float x, y;
    if (ZRCanvasParseTranslationList(translation, &x, &y))
        MakeTransform(ZRGAffineTransformMakeTranslation(x, y), out);
}

void ZRCanvasTransformMakeSkew(float x, float y, ZRCanvasTransformRef* out)
{
    MakeTransform(ZRGAffineTransformMakeSkew(x, y), out);
}

void ZRCanvasTransformMakeSkewWithList(ZRProperListRef skew, ZRCanvasTransformRef* out)
{
    float x, y;
    if (ZRCanvasParseSkewList(skew, &x, &y))
        MakeTransform(ZRGAffineTransformMakeSkew(x, y), out);
}

// The values map a point to x' = a*x + c*y + tx and y' = b*x + d*y + ty. The matrix list getter
// writes them in this same order.
void ZRCanvasTransformMakeWithMatrixValues(float a, float b, float c, float d, float tx, float ty,
                                           ZRCanvasTransformRef* out)
{
    MakeTransform({a, b, c, d, tx, ty}, out);
}

void ZRCanvasTransformMakeWithMatrixAsList(ZRProperListRef matrix, ZRCanvasTransformRef* out)
{
    ZRGAffineTransform m;
    if (ZRCanvasParseMatrixList(matrix, &m))
        MakeTransform(m, out);
}

void ZRCanvasTransformGetMatrixAsList(ZRCanvasTransformRef transform, ZRProperListRef* out)
{
    ZRGAffineTransform m = ZRCanvasTransformGetGTransform(transform);
    const double reals[] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    ZRCanvasNumbersToList(reals, 6, out);
}

// Replaces the whole matrix without decomposing it, so a matrix that Decompose refuses can still
// be set here; its parts then cannot be read or set one by one.
void ZRCanvasTransformSetMatrixAsList(ZRProperListRef matrix, ZRCanvasTransformRef* transform)
{
    ZRGAffineTransform m;
    if (ZRCanvasParseMatrixList(matrix, &m))
        ReplaceTransform(transform, m);
}

void ZRCanvasTransformGetInverse(ZRCanvasTransformRef transform, ZRCanvasTransformRef* out)
{
    MakeTransform(ZRGAffineTransformInvert(ZRCanvasTransformGetGTransform(transform)), out);
}

// When the matrix cannot be decomposed, an error is raised and *out is left unwritten; the getters
// for rotation, skew and translation behave alike.
void ZRCanvasTransformGetScaleAsList(ZRCanvasTransformRef transform, ZRProperListRef* out)
{
    Parts parts;
    if (Decompose(ZRCanvasTransformGetGTransform(transform), &parts))
        PairList(parts.scaleX, parts.scaleY, out);
}

void ZRCanvasTransformSetScaleAsList(ZRProperListRef scale, ZRCanvasTransformRef* transform)
{
    ReplacePart(transform, [&](Parts& parts) { return ZRCanvasParseScaleList(scale, &parts.scaleX, &parts.scaleY); });
}

// The angle comes from atan2 and so lies between -180 and 180. Setting 270 on an identity
// transform reads back as about -90.
void ZRCanvasTransformGetRotation(ZRCanvasTransformRef transform, float* out)
{
    Parts parts;
    if (Decompose(ZRCanvasTransformGetGTransform(transform), &parts))
        *out = parts.rotation;
}

// Sets the angle outright, where ZRCanvasTransformRotate adds a rotation to the matrix. There is
// no list to parse, so the change cannot fail and returns true.
void ZRCanvasTransformSetRotation(float degrees, ZRCanvasTransformRef* transform)
{
    ReplacePart(transform, [&](Parts& parts) {
        parts.rotation = degrees;
        return true;
    });
}

void ZRCanvasTransformGetSkewAsList(ZRCanvasTransformRef transform, ZRProperListRef* out)
{
    Parts parts;
    if (Decompose(ZRCanvasTransformGetGTransform(transform), &parts))
        PairList(parts.skewX, parts.skewY, out);
}

// A y skew does not read back as one, because Decompose counts any turn of the x axis as rotation.
// Skew (0, 1) on an identity gives {1, 1, 0, 1}, which reads as rotation 45, skew (1, 0) and scale
// of about (1.414, 0.707).
void ZRCanvasTransformSetSkewAsList(ZRProperListRef skew, ZRCanvasTransformRef* transform)
{
    ReplacePart(transform, [&](Parts& parts) { return ZRCanvasParseSkewList(skew, &parts.skewX, &parts.skewY); });
}

void ZRCanvasTransformGetTranslationAsList(ZRCanvasTransformRef transform, ZRProperListRef* out)
{
    Parts parts;
    if (Decompose(ZRCanvasTransformGetGTransform(transform), &parts))
        PairList(parts.translateX, parts.translateY, out);
}

// The other parts go through a full split and rebuild as well, so a, b, c and d may shift by
// rounding, and a matrix that Decompose refuses cannot have its translation set.
void ZRCanvasTransformSetTranslationAsList(ZRProperListRef translation, ZRCanvasTransformRef* transform)
{
    ReplacePart(transform, [&](Parts& parts) {
        return ZRCanvasParseTranslationList(translation, &parts.translateX, &parts.translateY);
    });
}

void ZRCanvasTransformConcat(ZRCanvasTransformRef* a, ZRCanvasTransformRef b)
{
    ZRCanvasTransformConcatInPlace(a, ZRCanvasTransformGetGTransform(b));
}

// Combines a scale with the whole matrix instead of setting the scale part. No decomposition is
// involved, so this and the operations after it also work on matrices the part setters refuse.
void ZRCanvasTransformScale(ZRCanvasTransformRef* transform, float x, float y)
{
    ZRCanvasTransformConcatInPlace(transform, ZRGAffineTransformMakeScale(x, y));
}

void ZRCanvasTransformScaleWithList(ZRCanvasTransformRef* transform, ZRProperListRef scale)
{
    float x, y;
    if (ZRCanvasParseScaleList(scale, &x, &y))
        ZRCanvasTransformConcatInPlace(transform, ZRGAffineTransformMakeScale(x, y));
}

void ZRCanvasTransformRotate(ZRCanvasTransformRef* transform, float degrees)
{
    ZRCanvasTransformConcatInPlace(transform, ZRGAffineTransformMakeRotation(degrees));
}

void ZRCanvasTransformTranslate(ZRCanvasTransformRef* transform, float x, float y)
{
    ZRCanvasTransformConcatInPlace(transform, ZRGAffineTransformMakeTranslation(x, y));
}

void ZRCanvasTransformTranslateWithList(ZRCanvasTransformRef* transform, ZRProperListRef translation)
{
    float x, y;
    if (ZRCanvasParseTranslationList(translation, &x, &y))
        ZRCanvasTransformConcatInPlace(transform, ZRGAffineTransformMakeTranslation(x, y));
}

void ZRCanvasTransformSkew(ZRCanvasTransformRef* transform, float x, float y)
{
    ZRCanvasTransformConcatInPlace(transform, ZRGAffineTransformMakeSkew(x, y));
}

void ZRCanvasTransformSkewWithList(ZRCanvasTransformRef* transform, ZRProperListRef skew)
{
    float x, y;
    if (ZRCanvasParseSkewList(skew, &x, &y))
        ZRCanvasTransformConcatInPlace(transform, ZRGAffineTransformMakeSkew(x, y));
}

// Uses the same operand order as ZRCanvasTransformConcat, but leaves both inputs alone and writes
// a new value.
void ZRCanvasTransformMultiply(ZRCanvasTransformRef a, ZRCanvasTransformRef b, ZRCanvasTransformRef* out)
{
    MakeTransform(ZRGAffineTransformConcat(ZRCanvasTransformGetGTransform(a), ZRCanvasTransformGetGTransform(b)), out);
}

}  // extern "C"
