// Vector paths: subpaths of moves, lines, quadratic and cubic curves and closes, reference
// counted, mutable or shared. A path carries a validity latch: any failed or refused change clears
// it for good, later changes do nothing, and the owner tests validity once after a sequence of calls.
// Every shape (ellipses, rounded rectangles, arcs) is made of cubic pieces, so iteration always
// sees the elements listed in ZRGPathCommand. Angles are degrees; y grows downwards, so increasing
// angles turn clockwise on screen. Paths are used by one thread at a time.
#pragma once
#include <cstdint>

#include "graphics/geometry.h"

extern "C" {

using ZRGPathRef = struct ZRGPathRecord*;

enum ZRGPathCommand : uint32_t {
    kZRGPathCommandEnd = 0,
    kZRGPathCommandMove = 1,       // one point
    kZRGPathCommandLine = 2,       // one point: the end
    kZRGPathCommandCubic = 3,      // three points: two controls and the end
    kZRGPathCommandQuadratic = 4,  // two points: control and end
    kZRGPathCommandClose = 5,      // no point
};

// Receives each element with its points; returns false to stop.
using ZRGPathIterateCallback = bool (*)(void* context, ZRGPathCommand command, const ZRGPoint* points, uint32_t count);

// Lifetime and queries.

// A new empty, valid, mutable path with one reference. False, with out-of-memory pending, when
// memory runs out.
bool ZRGPathCreateMutable(ZRGPathRef* out);
// Null passes through.
ZRGPathRef ZRGPathRetain(ZRGPathRef path);
// Null is ignored.
void ZRGPathRelease(ZRGPathRef path);
bool ZRGPathIsValid(ZRGPathRef path);
bool ZRGPathIsEmpty(ZRGPathRef path);
bool ZRGPathIsMutable(ZRGPathRef path);
// The same elements with the same points.
bool ZRGPathIsEqualTo(ZRGPathRef path, ZRGPathRef other);
// The last point; false when there is none.
bool ZRGPathGetCurrentPoint(ZRGPathRef path, ZRGPoint* out);
// The point before the last; false with fewer than two points.
bool ZRGPathGetPreviousPoint(ZRGPathRef path, ZRGPoint* out);
// The smallest rectangle holding every point, curve controls included ({0, 0, 0, 0} when empty).
// False for a null or invalid path.
bool ZRGPathGetBoundingBox(ZRGPathRef path, ZRGRectangle* out);

// Copies. Each gives the caller one reference, or null (with out-of-memory pending when memory ran
// out) when the source is null or invalid.

// An immutable path: an immutable source is shared, a mutable one copied.
ZRGPathRef ZRGPathCopy(ZRGPathRef path);
// As ZRGPathCopy, consuming the caller's reference on success (a mutable source nobody else holds
// is frozen in place). On failure the caller keeps its reference.
ZRGPathRef ZRGPathCopyAndRelease(ZRGPathRef path);
// Always a new mutable path.
ZRGPathRef ZRGPathMutableCopy(ZRGPathRef path);
// As ZRGPathMutableCopy, consuming the caller's reference on success.
ZRGPathRef ZRGPathMutableCopyAndRelease(ZRGPathRef path);
// A new mutable path holding subpaths first..last (counted from 0, inclusive); subpaths past the
// end give an empty path. False when the source is null or invalid or memory runs out.
bool ZRGPathMutableCopySubpaths(ZRGPathRef path, uint32_t first, uint32_t last, ZRGPathRef* out);

// Construction. On a null or invalid path these do nothing; on an immutable path they append
// nothing and clear the latch; running out of memory clears the latch and leaves no error pending.

// Move to the origin, lines clockwise through the other corners, close.
void ZRGPathAddRectangle(ZRGPathRef path, ZRGRectangle rectangle);
// Corners of radii (rx, ry), scaled down together when they do not fit; clockwise from the top edge.
void ZRGPathAddRoundedRectangle(ZRGPathRef path, ZRGRectangle rectangle, ZRGSize radii);
// A closed subpath from angle 0, clockwise.
void ZRGPathAddEllipse(ZRGPathRef path, ZRGPoint centre, ZRGSize radii, float rotation);
// An open subpath from start to end (the sweep is end - start).
void ZRGPathAddArc(ZRGPathRef path, ZRGPoint centre, ZRGSize radii, float rotation, float start, float end);
// Centre, line to the arc's start, arc, close.
void ZRGPathAddSector(ZRGPathRef path, ZRGPoint centre, ZRGSize radii, float rotation, float start, float end);
// The arc closed by its chord, as a subpath of its own.
void ZRGPathAddSegment(ZRGPathRef path, ZRGPoint centre, ZRGSize radii, float rotation, float start, float end);
void ZRGPathAddLine(ZRGPathRef path, ZRGPoint start, ZRGPoint end);
// Move to the first point, lines to the others, close; nothing for no points.
void ZRGPathAddPolygon(ZRGPathRef path, const ZRGPoint* points, uint32_t count);
// As the polygon without the close.
void ZRGPathAddPolyline(ZRGPathRef path, const ZRGPoint* points, uint32_t count);
// Every element of other, moves included; a null or invalid other clears the latch.
void ZRGPathAddPath(ZRGPathRef path, ZRGPathRef other);
void ZRGPathMoveTo(ZRGPathRef path, ZRGPoint point);
void ZRGPathLineTo(ZRGPathRef path, ZRGPoint point);
void ZRGPathQuadraticTo(ZRGPathRef path, ZRGPoint control, ZRGPoint end);
void ZRGPathCubicTo(ZRGPathRef path, ZRGPoint control1, ZRGPoint control2, ZRGPoint end);
// The elliptical arc from the current point to end, chosen by the two flags as SVG's arc command
// does; radii too small to reach are scaled up, zero radii give a line.
void ZRGPathArcTo(ZRGPathRef path, ZRGSize radii, float rotation, bool largeArc, bool sweep, ZRGPoint end);
// An endpoint arc whose centre and direction are chosen to continue the previous element smoothly.
void ZRGPathArcToWithRadii(ZRGPathRef path, ZRGSize radii, float rotation, ZRGPoint end);
// A line to the first tangent point of a circle of the radius in the corner, the arc, a line to
// end. On an immutable path it does nothing and the path stays valid.
void ZRGPathTangentArcTo(ZRGPathRef path, ZRGPoint corner, ZRGPoint end, float radius);
void ZRGPathCloseSubpath(ZRGPathRef path);

// Maps every point of a valid mutable path; false (latch untouched) for any other path.
bool ZRGPathTransform(ZRGPathRef path, ZRGAffineTransform transform);
// Calls back once per element and then once with kZRGPathCommandEnd, answering that last result;
// stops with false at the first callback that answers false. False for a null or invalid path.
bool ZRGPathIterate(ZRGPathRef path, ZRGPathIterateCallback callback, void* context);
}
