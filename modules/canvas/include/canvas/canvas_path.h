// Path values: immutable graphics-layer paths made from shapes, point lists and SVG path data,
// edited by operations that make a new path and replace the caller's inout value, cut into
// subpaths, measured, and written back as SVG path data. Angles are degrees.
#pragma once
#include <cstdint>

#include "canvas/canvas_values.h"

extern "C" {

void ZRCanvasPathMakeEmpty(ZRCanvasPathRef* out);
// SVG path data; SVGPathParseError with the reason and the 1-based position where reading stopped.
void ZRCanvasPathMakeWithInstructionsAsString(ZRStringRef instructions, ZRCanvasPathRef* out);
void ZRCanvasPathMakeWithRectangle(ZRCanvasRectangleRef rect, ZRCanvasPathRef* out);
void ZRCanvasPathMakeWithRoundedRectangle(ZRCanvasRectangleRef rect, float radius, ZRCanvasPathRef* out);
void ZRCanvasPathMakeWithRoundedRectangleWithRadii(ZRCanvasRectangleRef rect, float radiusX, float radiusY,
                                                   ZRCanvasPathRef* out);
void ZRCanvasPathMakeWithRoundedRectangleWithRadiiAsList(ZRCanvasRectangleRef rect, ZRProperListRef radii,
                                                         ZRCanvasPathRef* out);
void ZRCanvasPathMakeWithEllipse(ZRCanvasPointRef center, float radiusX, float radiusY, ZRCanvasPathRef* out);
void ZRCanvasPathMakeWithEllipseWithRadiiAsList(ZRCanvasPointRef center, ZRProperListRef radii, ZRCanvasPathRef* out);
void ZRCanvasPathMakeWithCircle(ZRCanvasPointRef center, float radius, ZRCanvasPathRef* out);
void ZRCanvasPathMakeWithLine(ZRCanvasPointRef start, ZRCanvasPointRef end, ZRCanvasPathRef* out);
// A polygon when close is set, else a polyline; every element must be a point value.
void ZRCanvasPathMakeWithPoints(bool close, ZRProperListRef points, ZRCanvasPathRef* out);
void ZRCanvasPathMakeWithArcWithRadius(ZRCanvasPointRef center, float radius, float startAngle, float endAngle,
                                       ZRCanvasPathRef* out);
void ZRCanvasPathMakeWithArcWithRadiiAsList(ZRCanvasPointRef center, ZRProperListRef radii, float startAngle,
                                            float endAngle, ZRCanvasPathRef* out);
// The arc, a line to the centre and a close.
void ZRCanvasPathMakeWithSectorWithRadius(ZRCanvasPointRef center, float radius, float startAngle, float endAngle,
                                          ZRCanvasPathRef* out);
void ZRCanvasPathMakeWithSectorWithRadiiAsList(ZRCanvasPointRef center, ZRProperListRef radii, float startAngle,
                                               float endAngle, ZRCanvasPathRef* out);
// The arc and a close: the arc with its chord.
void ZRCanvasPathMakeWithSegmentWithRadius(ZRCanvasPointRef center, float radius, float startAngle, float endAngle,
                                           ZRCanvasPathRef* out);
void ZRCanvasPathMakeWithSegmentWithRadiiAsList(ZRCanvasPointRef center, ZRProperListRef radii, float startAngle,
                                                float endAngle, ZRCanvasPathRef* out);

// Subpaths first..last counted from 0, each move beginning one.
void ZRCanvasPathGetSubpaths(int32_t first, int32_t last, ZRCanvasPathRef path, ZRCanvasPathRef* out);
void ZRCanvasPathGetSubpath(int32_t index, ZRCanvasPathRef path, ZRCanvasPathRef* out);
void ZRCanvasPathGetBoundingBox(ZRCanvasPathRef path, ZRCanvasRectangleRef* out);
void ZRCanvasPathGetInstructionsAsString(ZRCanvasPathRef path, ZRStringRef* out);

void ZRCanvasPathTransform(ZRCanvasPathRef* path, ZRCanvasTransformRef transform);
void ZRCanvasPathScale(ZRCanvasPathRef* path, float x, float y);
void ZRCanvasPathScaleWithList(ZRCanvasPathRef* path, ZRProperListRef scale);
void ZRCanvasPathRotate(ZRCanvasPathRef* path, float degrees);
void ZRCanvasPathTranslate(ZRCanvasPathRef* path, float x, float y);
void ZRCanvasPathTranslateWithList(ZRCanvasPathRef* path, ZRProperListRef translation);
void ZRCanvasPathAddPath(ZRCanvasPathRef source, ZRCanvasPathRef* destination);
void ZRCanvasPathMoveTo(ZRCanvasPointRef point, ZRCanvasPathRef* path);
void ZRCanvasPathLineTo(ZRCanvasPointRef point, ZRCanvasPathRef* path);
void ZRCanvasPathCurveThroughPoint(ZRCanvasPointRef through, ZRCanvasPointRef to, ZRCanvasPathRef* path);
void ZRCanvasPathCurveThroughPoints(ZRCanvasPointRef throughA, ZRCanvasPointRef throughB, ZRCanvasPointRef to,
                                    ZRCanvasPathRef* path);
// An arc of the radius tangent to the lines current point - through and through - to.
void ZRCanvasPathArcTo(ZRCanvasPointRef through, ZRCanvasPointRef to, float radius, ZRCanvasPathRef* path);
void ZRCanvasPathEllipticArcToWithRadiiAsList(ZRCanvasPointRef to, ZRProperListRef radii, float rotation,
                                              ZRCanvasPathRef* path);
void ZRCanvasPathEllipticArcToWithFlagsWithRadiiAsList(ZRCanvasPointRef to, ZRProperListRef radii, float rotation,
                                                       bool largest, bool clockwise, ZRCanvasPathRef* path);
void ZRCanvasPathClosePath(ZRCanvasPathRef* path);

}  // extern "C"

// Appends the subpaths of SVG path data to a mutable path. False with SVGPathParseError pending
// for text that does not read, or with out-of-memory when the path could not grow.
bool ZRCanvasPathParseSVG(ZRStringRef text, ZRGPathRef path);
// The path as SVG path data: absolute commands, six decimals, a letter only when the command changes.
bool ZRCanvasPathToSVG(ZRGPathRef path, ZRStringRef* out);
