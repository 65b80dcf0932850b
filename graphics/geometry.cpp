// Rectangles and affine transforms in float32, as every drawing path of the layer sees them. Angles
// go to radians in double precision, but the sine and cosine are float32, so that a rotation by a
// given angle gives the same coefficients wherever it is made. Rectangles turned into pixel edges
// stop at the ends of the 32-bit range, and an edge that is not a number becomes 0.
#include "graphics/geometry.h"

#include <algorithm>
#include <cmath>

#include "device_integer.h"

namespace {

// Device rectangles of shapes far outside any surface sit at the ends of the 32-bit range: moving
// them stops there instead of wrapping.
int32_t SaturatedSum(int32_t a, int64_t b)
{
    // The sum is made in 64 bits and then clamped, so INT32_MAX moved by 1 stays 2147483647. The
    // second operand is already 64 bits wide so that a negated INT32_MIN can be passed in.
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{a} + b, INT32_MIN, INT32_MAX));
}

ZRGAffineTransform Make(float a, float b, float c, float d, float tx, float ty)
{
    return ZRGAffineTransform{a, b, c, d, tx, ty};
}

// The product and quotient are formed in double and rounded to float once, at the end.
float Radians(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * 3.141592653589793 / 180.0);
}

// Only a side of exactly zero counts as empty; a negative or NaN side does not.
bool IsEmpty(ZRGRectangle r)
{
    return r.size.width == 0 || r.size.height == 0;
}

}  // namespace

// Rectangles that are apart or merely touch give a zero side, not a negative one: spans 0 to 10
// and 20 to 25 give x 20 and right 10, so width 0. The origin is still the larger of the two.
ZRGRectangle ZRGRectangleIntersection(ZRGRectangle a, ZRGRectangle b)
{
    float x = std::max(a.origin.x, b.origin.x);
    float y = std::max(a.origin.y, b.origin.y);
    float right = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    float bottom = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return ZRGRectangle{{x, y}, {std::max(0.0f, right - x), std::max(0.0f, bottom - y)}};
}

// An empty rectangle adds nothing, wherever its origin lies, so it cannot stretch the result. When
// both are empty the second is returned.
ZRGRectangle ZRGRectangleUnion(ZRGRectangle a, ZRGRectangle b)
{
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    float x = std::min(a.origin.x, b.origin.x);
    float y = std::min(a.origin.y, b.origin.y);
    float right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    float bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return ZRGRectangle{{x, y}, {right - x, bottom - y}};
}

ZRGIntegerRectangle ZRGIntegerRectangleIntersection(ZRGIntegerRectangle a, ZRGIntegerRectangle b)
{
    // The right edges in 64 bits: a width near 2^32 must not wrap past the origin.
    int64_t x = std::max(a.x, b.x);
    int64_t y = std::max(a.y, b.y);
    int64_t right = std::min(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
    int64_t bottom = std::min(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
    // Raising the far edge to at least the near one turns a miss into size 0. An overlap is no
    // wider than either input, so the casts back to 32 bits lose nothing.
    return ZRGIntegerRectangle{static_cast<int32_t>(x), static_cast<int32_t>(y),
                               static_cast<uint32_t>(std::max(right, x) - x),
                               static_cast<uint32_t>(std::max(bottom, y) - y)};
}

ZRGIntegerRectangle ZRGRectangleGetIntegerBounds(ZRGRectangle r)
{
    const int32_t left = ZRGDeviceIntegerFromWhole(std::floor(r.origin.x));
    const int32_t top = ZRGDeviceIntegerFromWhole(std::floor(r.origin.y));
    ZRGIntegerRectangle bounds{left, top, 0, 0};
    // Without this return a zero width at x 1.5 would round out to the edges 1 and 2 and claim a
    // pixel column. The rounded origin is kept even then.
    if (IsEmpty(r))
        return bounds;
    // The far edges in 64 bits: a span across the whole 32-bit range still fits the width.
    const int64_t right = ZRGDeviceIntegerFromWhole(std::ceil(r.origin.x + r.size.width));
    const int64_t bottom = ZRGDeviceIntegerFromWhole(std::ceil(r.origin.y + r.size.height));
    // Edges lie within ±INT32_MAX, so the widest span is 4294967294, which an unsigned 32-bit
    // width holds. A negative input size ends up as 0 here.
    bounds.width = static_cast<uint32_t>(std::max<int64_t>(0, right - left));
    bounds.height = static_cast<uint32_t>(std::max<int64_t>(0, bottom - top));
    return bounds;
}

// The result is the upright box around the mapped rectangle; under rotation or skew it is larger
// than the mapped shape itself.
ZRGRectangle ZRGRectangleApplyAffineTransform(ZRGRectangle r, ZRGAffineTransform t)
{
    // Without rotation or skew the size is scaled directly instead of being taken as a difference
    // of mapped corners, so the translation cannot add rounding to it.
    if (t.b == 0 && t.c == 0) {
        ZRGRectangle mapped{{t.a * r.origin.x + t.tx, t.d * r.origin.y + t.ty},
                            {t.a * r.size.width, t.d * r.size.height}};
        // A negative scale mirrors the rectangle, so the origin moves to the other edge: x 1,
        // width 3 under a scale of -2 gives origin -2 and width -6, which becomes origin -8 and
        // width 6.
        if (mapped.size.width < 0) {
            mapped.origin.x += mapped.size.width;
            mapped.size.width = -mapped.size.width;
        }
        if (mapped.size.height < 0) {
            mapped.origin.y += mapped.size.height;
            mapped.size.height = -mapped.size.height;
        }
        return mapped;
    }
    float right = r.origin.x + r.size.width, bottom = r.origin.y + r.size.height;
    ZRGPoint corners[4] = {r.origin, {right, r.origin.y}, {right, bottom}, {r.origin.x, bottom}};
    // Both extremes start at the first mapped corner, not at zero, so a box that lies wholly away
    // from the origin is not stretched to reach it.
    ZRGPoint low = ZRGPointApplyAffineTransform(corners[0], t), high = low;
    for (int i = 1; i < 4; i++) {
        ZRGPoint p = ZRGPointApplyAffineTransform(corners[i], t);
        low = {std::min(low.x, p.x), std::min(low.y, p.y)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    return ZRGRectangle{low, {high.x - low.x, high.y - low.y}};
}

ZRGIntegerRectangle ZRGIntegerRectangleApplyAffineTransform(ZRGIntegerRectangle r, ZRGAffineTransform t)
{
    // Float holds whole numbers exactly only up to 2^24, so larger coordinates may shift before
    // they are mapped: 16777217 becomes 16777216.
    ZRGRectangle rectangle{{static_cast<float>(r.x), static_cast<float>(r.y)},
                           {static_cast<float>(r.width), static_cast<float>(r.height)}};
    return ZRGRectangleGetIntegerBounds(ZRGRectangleApplyAffineTransform(rectangle, t));
}

// This fixes the layout the whole file relies on: a and b are where the x unit vector goes, c and
// d where the y unit vector goes, and tx and ty are added last.
ZRGPoint ZRGPointApplyAffineTransform(ZRGPoint p, ZRGAffineTransform t)
{
    return ZRGPoint{t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

// A size is a difference of points, so the translation is left out. Components can come out
// negative under a mirror or a rotation.
ZRGSize ZRGSizeApplyAffineTransform(ZRGSize s, ZRGAffineTransform t)
{
    return ZRGSize{t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}

ZRGDeviceRect ZRGDeviceRectMake(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return ZRGDeviceRect{left, top, right, bottom};
}

// Expects a value already rounded by floor or ceil; a fraction would be cut towards zero. The
// lower limit is -INT32_MAX, so INT32_MIN is never returned.
int32_t ZRGDeviceIntegerFromWhole(double whole)
{
    // This test has to come first: clamp passes a NaN through, and converting it to an integer is
    // undefined.
    if (std::isnan(whole))
        return 0;
    return static_cast<int32_t>(std::clamp(whole, -double(INT32_MAX), double(INT32_MAX)));
}

// Rounds outwards like ZRGRectangleGetIntegerBounds but gives edges and has no case for empty
// input: a zero width at x 1.5 becomes the edges 1 and 2.
ZRGDeviceRect ZRGDeviceRectFromRectangle(ZRGRectangle r)
{
    return ZRGDeviceRect{ZRGDeviceIntegerFromWhole(std::floor(r.origin.x)),
                         ZRGDeviceIntegerFromWhole(std::floor(r.origin.y)),
                         ZRGDeviceIntegerFromWhole(std::ceil(r.origin.x + r.size.width)),
                         ZRGDeviceIntegerFromWhole(std::ceil(r.origin.y + r.size.height))};
}

// Unlike ZRGRectangleUnion this does not skip empty inputs; their edges still extend the result.
ZRGDeviceRect ZRGDeviceRectUnion(ZRGDeviceRect a, ZRGDeviceRect b)
{
    return ZRGDeviceRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                         std::max(a.bottom, b.bottom)};
}

// Inputs that do not overlap give crossed edges, with right below left or bottom below top, rather
// than a zero size. Callers have to test for that.
ZRGDeviceRect ZRGDeviceRectIntersection(ZRGDeviceRect a, ZRGDeviceRect b)
{
    return ZRGDeviceRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                         std::min(a.bottom, b.bottom)};
}

ZRGDeviceRect ZRGDeviceRectOffset(ZRGDeviceRect r, int32_t dx, int32_t dy)
{
    return ZRGDeviceRect{SaturatedSum(r.left, dx), SaturatedSum(r.top, dy), SaturatedSum(r.right, dx),
                         SaturatedSum(r.bottom, dy)};
}

// The near edges are negated in 64 bits because -INT32_MIN does not fit in 32. Negative amounts
// shrink the rectangle and can make its edges cross.
ZRGDeviceRect ZRGDeviceRectOutset(ZRGDeviceRect r, int32_t dx, int32_t dy)
{
    return ZRGDeviceRect{SaturatedSum(r.left, -int64_t{dx}), SaturatedSum(r.top, -int64_t{dy}),
                         SaturatedSum(r.right, dx), SaturatedSum(r.bottom, dy)};
}

// The differences are taken in 64 bits, since a rectangle across the whole range is wider than
// INT32_MAX.
ZRGRectangle ZRGDeviceRectToRectangle(ZRGDeviceRect r)
{
    return ZRGRectangle{{static_cast<float>(r.left), static_cast<float>(r.top)},
                        {static_cast<float>(int64_t{r.right} - r.left), static_cast<float>(int64_t{r.bottom} - r.top)}};
}

ZRGAffineTransform ZRGAffineTransformMakeIdentity()
{
    return Make(1, 0, 0, 1, 0, 0);
}

// The angle is in degrees, and a positive one turns the x axis towards the y axis. The sine of a
// half turn in float is about -8.7e-8, not 0, so rectangles rotated by 180 degrees take the corner
// path in ZRGRectangleApplyAffineTransform.
ZRGAffineTransform ZRGAffineTransformMakeRotation(float angle)
{
    float radians = Radians(angle);
    float cosine = std::cos(radians), sine = std::sin(radians);
    return Make(cosine, sine, -sine, cosine, 0, 0);
}

ZRGAffineTransform ZRGAffineTransformMakeTranslation(float dx, float dy)
{
    return Make(1, 0, 0, 1, dx, dy);
}

ZRGAffineTransform ZRGAffineTransformMakeScale(float sx, float sy)
{
    return Make(sx, 0, 0, sy, 0, 0);
}

// The arguments are plain factors, not angles: x gains x times the old y, and y gains y times the
// old x.
ZRGAffineTransform ZRGAffineTransformMakeSkew(float x, float y)
{
    return Make(1, y, x, 1, 0, 0);
}

// The result applies b first and then a. With a moving by 10 and b scaling by 2, x goes to 2x +
// 10; swapped, it would go to 2x + 20.
ZRGAffineTransform ZRGAffineTransformConcat(ZRGAffineTransform a, ZRGAffineTransform b)
{
    return Make(a.a * b.a + a.c * b.b, a.b * b.a + a.d * b.b, a.a * b.c + a.c * b.d, a.b * b.c + a.d * b.d,
                a.a * b.tx + a.c * b.ty + a.tx, a.b * b.tx + a.d * b.ty + a.ty);
}

// Rotates after t has been applied, about the origin of t's output space. The Pre variants further
// down put the new step before t instead.
ZRGAffineTransform ZRGAffineTransformRotate(ZRGAffineTransform t, float angle)
{
    return ZRGAffineTransformConcat(ZRGAffineTransformMakeRotation(angle), t);
}

ZRGAffineTransform ZRGAffineTransformTranslate(ZRGAffineTransform t, float dx, float dy)
{
    return Make(t.a, t.b, t.c, t.d, t.tx + dx, t.ty + dy);
}

// The scale comes after t, so the translation is scaled as well; this equals concatenating the
// scale in front of t.
ZRGAffineTransform ZRGAffineTransformScale(ZRGAffineTransform t, float sx, float sy)
{
    return Make(t.a * sx, t.b * sy, t.c * sx, t.d * sy, t.tx * sx, t.ty * sy);
}

ZRGAffineTransform ZRGAffineTransformSkew(ZRGAffineTransform t, float x, float y)
{
    return ZRGAffineTransformConcat(ZRGAffineTransformMakeSkew(x, y), t);
}

ZRGAffineTransform ZRGAffineTransformPreRotate(ZRGAffineTransform t, float angle)
{
    return ZRGAffineTransformConcat(t, ZRGAffineTransformMakeRotation(angle));
}

// The offset is in t's input space and passes through its linear part: under a scale of 2, a dx of
// 5 moves the output by 10.
ZRGAffineTransform ZRGAffineTransformPreTranslate(ZRGAffineTransform t, float dx, float dy)
{
    return ZRGAffineTransformConcat(t, ZRGAffineTransformMakeTranslation(dx, dy));
}

ZRGAffineTransform ZRGAffineTransformPreScale(ZRGAffineTransform t, float sx, float sy)
{
    return ZRGAffineTransformConcat(t, ZRGAffineTransformMakeScale(sx, sy));
}

ZRGAffineTransform ZRGAffineTransformPreSkew(ZRGAffineTransform t, float x, float y)
{
    return ZRGAffineTransformConcat(t, ZRGAffineTransformMakeSkew(x, y));
}

// The signed area factor: negative when the transform mirrors, zero when it flattens the plane to
// a line or point and has no inverse.
float ZRGAffineTransformDeterminant(ZRGAffineTransform t)
{
    return t.a * t.d - t.b * t.c;
}

// Divides by the determinant unchecked, so callers must pass an invertible transform; a zero
// determinant yields infinities or NaNs.
ZRGAffineTransform ZRGAffineTransformInvert(ZRGAffineTransform t)
{
    float det = ZRGAffineTransformDeterminant(t);
    return Make(t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det,
                (t.b * t.tx - t.a * t.ty) / det);
}

// The source sides must not be zero, as they are divisors. Source x 10, width 20 onto x 100, width
// 40 gives a scale of 2 and a translation of 80, so 10 lands on 100 and 30 on 140.
ZRGAffineTransform ZRGAffineTransformMakeRectToRect(ZRGRectangle source, ZRGRectangle destination)
{
    float sx = destination.size.width / source.size.width;
    float sy = destination.size.height / source.size.height;
    return Make(sx, 0, 0, sy, destination.origin.x - sx * source.origin.x, destination.origin.y - sy * source.origin.y);
}

bool ZRGAffineTransformMakeFromPoints(const ZRGPoint source[3], const ZRGPoint destination[3], ZRGAffineTransform* out)
{
    // The linear part from the two edge vectors out of the first point, the translation from each
    // pair: a solution that rounding has moved off any of the three points is refused.
    float ux = source[1].x - source[0].x, uy = source[1].y - source[0].y;
    float vx = source[2].x - source[0].x, vy = source[2].y - source[0].y;
    float det = ux * vy - uy * vx;
    // The determinant is zero when the three source points lie on one line or coincide, which
    // leaves no unique transform. On every refusal out is left untouched.
    if (det == 0 || !std::isfinite(det))
        return false;
    float px = destination[1].x - destination[0].x, py = destination[1].y - destination[0].y;
    float qx = destination[2].x - destination[0].x, qy = destination[2].y - destination[0].y;
    // Cramer's rule for the 2 by 2 system that sends the source edges u and v to the destination
    // edges p and q.
    float a = (px * vy - qx * uy) / det;
    float c = (qx * ux - px * vx) / det;
    float b = (py * vy - qy * uy) / det;
    float d = (qy * ux - py * vx) / det;
    float tx = destination[0].x - a * source[0].x - c * source[0].y;
    float ty = destination[0].y - b * source[0].x - d * source[0].y;
    for (int i = 1; i < 3; i++) {
        // The comparison is exact, without a tolerance. The first point needs no test because tx
        // and ty were derived from it.
        if (destination[i].x - a * source[i].x - c * source[i].y != tx ||
            destination[i].y - b * source[i].x - d * source[i].y != ty)
            return false;
    }
    *out = Make(a, b, c, d, tx, ty);
    return true;
}

// A line is three coefficients with first[0]·x + first[1]·y + first[2] = 0. The lines {1, 0, -2}
// and {0, 1, -3} have determinant 1 and meet at (2, 3).
bool ZRGLinesIntersect(const float first[3], const float second[3], float* x, float* y)
{
    float det = first[0] * second[1] - second[0] * first[1];
    // Parallel or identical lines have determinant zero and count as not meeting.
    if (det == 0 || !std::isfinite(det))
        return false;
    float px = (first[1] * second[2] - second[1] * first[2]) / det;
    float py = (second[0] * first[2] - first[0] * second[2]) / det;
    // The point must satisfy both equations exactly, so a crossing that rounding has moved off
    // either line is refused and x and y stay unset.
    if (first[0] * px + first[1] * py + first[2] != 0 || second[0] * px + second[1] * py + second[2] != 0)
        return false;
    *x = px;
    *y = py;
    return true;
}

// Exact comparison: a transform that rounding has moved slightly off identity does not qualify.
bool ZRGAffineTransformIsIdentity(ZRGAffineTransform t)
{
    return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1 && t.tx == 0 && t.ty == 0;
}
