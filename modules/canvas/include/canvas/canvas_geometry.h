// Rectangles, points and affine transforms of the canvas module, with the decomposition of a
// transform into scale, rotation, skew and translation that lets module code read and set each
// part. Setters and in-place operations replace the caller's inout value with a new interned one;
// an in-place operation applies its new transform first, in the transform's own input space.
#pragma once
#include <cstdint>

#include "canvas/canvas_values.h"

extern "C" {

// Rectangles: {left, top, right - left, bottom - top}; widths and heights are kept as they come.
void ZRCanvasRectangleMakeWithLTRB(float left, float top, float right, float bottom, ZRCanvasRectangleRef* out);
void ZRCanvasRectangleMakeWithList(ZRProperListRef ltrb, ZRCanvasRectangleRef* out);
void ZRCanvasRectangleGetLeft(ZRCanvasRectangleRef rect, float* out);
void ZRCanvasRectangleGetTop(ZRCanvasRectangleRef rect, float* out);
void ZRCanvasRectangleGetRight(ZRCanvasRectangleRef rect, float* out);
void ZRCanvasRectangleGetBottom(ZRCanvasRectangleRef rect, float* out);
void ZRCanvasRectangleGetWidth(ZRCanvasRectangleRef rect, float* out);
void ZRCanvasRectangleGetHeight(ZRCanvasRectangleRef rect, float* out);
// Left, top, right and bottom move the rectangle and keep its size; width and height keep its origin.
void ZRCanvasRectangleSetLeft(float value, ZRCanvasRectangleRef* rect);
void ZRCanvasRectangleSetTop(float value, ZRCanvasRectangleRef* rect);
void ZRCanvasRectangleSetRight(float value, ZRCanvasRectangleRef* rect);
void ZRCanvasRectangleSetBottom(float value, ZRCanvasRectangleRef* rect);
void ZRCanvasRectangleSetWidth(float value, ZRCanvasRectangleRef* rect);
void ZRCanvasRectangleSetHeight(float value, ZRCanvasRectangleRef* rect);

// Points.
void ZRCanvasPointMake(float x, float y, ZRCanvasPointRef* out);
void ZRCanvasPointMakeWithList(ZRProperListRef xy, ZRCanvasPointRef* out);
void ZRCanvasPointGetX(ZRCanvasPointRef point, float* out);
void ZRCanvasPointGetY(ZRCanvasPointRef point, float* out);
void ZRCanvasPointSetX(float value, ZRCanvasPointRef* point);
void ZRCanvasPointSetY(float value, ZRCanvasPointRef* point);

// Transforms. Angles are degrees.
void ZRCanvasTransformMakeIdentity(ZRCanvasTransformRef* out);
void ZRCanvasTransformMakeScale(float x, float y, ZRCanvasTransformRef* out);
void ZRCanvasTransformMakeScaleWithList(ZRProperListRef scale, ZRCanvasTransformRef* out);
void ZRCanvasTransformMakeRotation(float degrees, ZRCanvasTransformRef* out);
void ZRCanvasTransformMakeTranslation(float x, float y, ZRCanvasTransformRef* out);
void ZRCanvasTransformMakeTranslationWithList(ZRProperListRef translation, ZRCanvasTransformRef* out);
void ZRCanvasTransformMakeSkew(float x, float y, ZRCanvasTransformRef* out);
void ZRCanvasTransformMakeSkewWithList(ZRProperListRef skew, ZRCanvasTransformRef* out);
void ZRCanvasTransformMakeWithMatrixValues(float a, float b, float c, float d, float tx, float ty,
                                           ZRCanvasTransformRef* out);
void ZRCanvasTransformMakeWithMatrixAsList(ZRProperListRef matrix, ZRCanvasTransformRef* out);
void ZRCanvasTransformGetMatrixAsList(ZRCanvasTransformRef transform, ZRProperListRef* out);
void ZRCanvasTransformSetMatrixAsList(ZRProperListRef matrix, ZRCanvasTransformRef* transform);
// A singular matrix is not detected: its inverse has infinite or NaN entries.
void ZRCanvasTransformGetInverse(ZRCanvasTransformRef transform, ZRCanvasTransformRef* out);
// The decomposed parts; each raises TransformDecomposeError for a matrix whose rotated-back linear
// part has a zero on its diagonal. A setter keeps the three other parts.
void ZRCanvasTransformGetScaleAsList(ZRCanvasTransformRef transform, ZRProperListRef* out);
void ZRCanvasTransformSetScaleAsList(ZRProperListRef scale, ZRCanvasTransformRef* transform);
void ZRCanvasTransformGetRotation(ZRCanvasTransformRef transform, float* out);
void ZRCanvasTransformSetRotation(float degrees, ZRCanvasTransformRef* transform);
void ZRCanvasTransformGetSkewAsList(ZRCanvasTransformRef transform, ZRProperListRef* out);
void ZRCanvasTransformSetSkewAsList(ZRProperListRef skew, ZRCanvasTransformRef* transform);
void ZRCanvasTransformGetTranslationAsList(ZRCanvasTransformRef transform, ZRProperListRef* out);
void ZRCanvasTransformSetTranslationAsList(ZRProperListRef translation, ZRCanvasTransformRef* transform);
// A := A x B (B applies first).
void ZRCanvasTransformConcat(ZRCanvasTransformRef* a, ZRCanvasTransformRef b);
void ZRCanvasTransformScale(ZRCanvasTransformRef* transform, float x, float y);
void ZRCanvasTransformScaleWithList(ZRCanvasTransformRef* transform, ZRProperListRef scale);
void ZRCanvasTransformRotate(ZRCanvasTransformRef* transform, float degrees);
void ZRCanvasTransformTranslate(ZRCanvasTransformRef* transform, float x, float y);
void ZRCanvasTransformTranslateWithList(ZRCanvasTransformRef* transform, ZRProperListRef translation);
void ZRCanvasTransformSkew(ZRCanvasTransformRef* transform, float x, float y);
void ZRCanvasTransformSkewWithList(ZRCanvasTransformRef* transform, ZRProperListRef skew);
void ZRCanvasTransformMultiply(ZRCanvasTransformRef a, ZRCanvasTransformRef b, ZRCanvasTransformRef* out);

}  // extern "C"

// transform := transform x other, replacing the inout value; false with the error pending.
bool ZRCanvasTransformConcatInPlace(ZRCanvasTransformRef* transform, ZRGAffineTransform other);
