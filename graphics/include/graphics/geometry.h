// The graphics layer's value types: points, sizes, rectangles in floats and in whole pixels, the
// edge form of device rectangles, and affine transforms. y grows downwards; angles are degrees.
// A transform {a, b, c, d, tx, ty} maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty); the product
// A x B applies B first. Everything here is a plain value and allocates nothing.
#pragma once
#include <cstdint>

extern "C" {

struct ZRGPoint {
    float x;
    float y;
};

// Also used as a vector.
struct ZRGSize {
    float width;
    float height;
};

// Empty when its width or height is 0.
struct ZRGRectangle {
    ZRGPoint origin;
    ZRGSize size;
};

// A rectangle of pixels: clip bounds, region bounds, tiles.
struct ZRGIntegerRectangle {
    int32_t x;
    int32_t y;
    uint32_t width;
    uint32_t height;
};

// The edge form used inside the layer code; not kept normalised.
struct ZRGDeviceRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct ZRGAffineTransform {
    float a;
    float b;
    float c;
    float d;
    float tx;
    float ty;
};

// Rectangles.

// The overlap of a and b; width and height never negative (the origin is the larger one's even
// when they do not meet).
ZRGRectangle ZRGRectangleIntersection(ZRGRectangle a, ZRGRectangle b);
// The smallest rectangle holding both; a rectangle of zero width or height does not count.
ZRGRectangle ZRGRectangleUnion(ZRGRectangle a, ZRGRectangle b);
ZRGIntegerRectangle ZRGIntegerRectangleIntersection(ZRGIntegerRectangle a, ZRGIntegerRectangle b);
// The pixels r touches: origin floored, far edges ceiled; an empty r gives zero width and height.
ZRGIntegerRectangle ZRGRectangleGetIntegerBounds(ZRGRectangle r);
// The bounding rectangle of r's corners under t, with non-negative width and height.
ZRGRectangle ZRGRectangleApplyAffineTransform(ZRGRectangle r, ZRGAffineTransform t);
ZRGIntegerRectangle ZRGIntegerRectangleApplyAffineTransform(ZRGIntegerRectangle r, ZRGAffineTransform t);
ZRGPoint ZRGPointApplyAffineTransform(ZRGPoint p, ZRGAffineTransform t);
// The linear part only: a size is a vector, so the translation does not apply.
ZRGSize ZRGSizeApplyAffineTransform(ZRGSize s, ZRGAffineTransform t);

// Device rectangles.

ZRGDeviceRect ZRGDeviceRectMake(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Left and top floored, right and bottom ceiled.
ZRGDeviceRect ZRGDeviceRectFromRectangle(ZRGRectangle r);
ZRGDeviceRect ZRGDeviceRectUnion(ZRGDeviceRect a, ZRGDeviceRect b);
// Larger left and top, smaller right and bottom: an empty result may have right < left.
ZRGDeviceRect ZRGDeviceRectIntersection(ZRGDeviceRect a, ZRGDeviceRect b);
ZRGDeviceRect ZRGDeviceRectOffset(ZRGDeviceRect r, int32_t dx, int32_t dy);
// Grows each side: left and top by minus, right and bottom by plus.
ZRGDeviceRect ZRGDeviceRectOutset(ZRGDeviceRect r, int32_t dx, int32_t dy);
// The device rectangle as a float rectangle {left, top, right - left, bottom - top}.
ZRGRectangle ZRGDeviceRectToRectangle(ZRGDeviceRect r);

// Affine transforms.

ZRGAffineTransform ZRGAffineTransformMakeIdentity();
ZRGAffineTransform ZRGAffineTransformMakeRotation(float angle);
ZRGAffineTransform ZRGAffineTransformMakeTranslation(float dx, float dy);
ZRGAffineTransform ZRGAffineTransformMakeScale(float sx, float sy);
// x' = X + x*Y, y' = y*X + Y.
ZRGAffineTransform ZRGAffineTransformMakeSkew(float x, float y);
// a x b: b applies first.
ZRGAffineTransform ZRGAffineTransformConcat(ZRGAffineTransform a, ZRGAffineTransform b);
// The operation applies after t.
ZRGAffineTransform ZRGAffineTransformRotate(ZRGAffineTransform t, float angle);
ZRGAffineTransform ZRGAffineTransformTranslate(ZRGAffineTransform t, float dx, float dy);
ZRGAffineTransform ZRGAffineTransformScale(ZRGAffineTransform t, float sx, float sy);
ZRGAffineTransform ZRGAffineTransformSkew(ZRGAffineTransform t, float x, float y);
// The operation applies before t.
ZRGAffineTransform ZRGAffineTransformPreRotate(ZRGAffineTransform t, float angle);
ZRGAffineTransform ZRGAffineTransformPreTranslate(ZRGAffineTransform t, float dx, float dy);
ZRGAffineTransform ZRGAffineTransformPreScale(ZRGAffineTransform t, float sx, float sy);
ZRGAffineTransform ZRGAffineTransformPreSkew(ZRGAffineTransform t, float x, float y);
// a*d - b*c; zero for a transform that has no inverse.
float ZRGAffineTransformDeterminant(ZRGAffineTransform t);
// A singular t gives non-finite coefficients: callers that care check the determinant first.
ZRGAffineTransform ZRGAffineTransformInvert(ZRGAffineTransform t);
// Scales and translates source onto destination.
ZRGAffineTransform ZRGAffineTransformMakeRectToRect(ZRGRectangle source, ZRGRectangle destination);
// The transform taking each source point onto its destination. False when the source points are
// collinear or the float solution does not reproduce all three pairs exactly; *out is then untouched.
bool ZRGAffineTransformMakeFromPoints(const ZRGPoint source[3], const ZRGPoint destination[3], ZRGAffineTransform* out);
// The common point of two lines A*x + B*y + C = 0, each given as {A, B, C}. False when they are
// parallel or the float solution does not lie exactly on both; *x and *y are then untouched.
bool ZRGLinesIntersect(const float first[3], const float second[3], float* x, float* y);
bool ZRGAffineTransformIsIdentity(ZRGAffineTransform t);
}
