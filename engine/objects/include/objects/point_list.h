// Point lists: polygon and polyline outlines as arrays of points, in which a point whose x is
// -32768 separates sub-paths. Here are the operations on them (moving, hit tests against the
// outline and the area) and the making of oval, arc and rounded-rectangle outlines from the
// engine's fixed-point sine table.
#pragma once
#include <cstdint>

#include "objects/rectangle.h"

// The x (and y) of a separator point.
constexpr int16_t kZRPointSeparator = -32768;

// Arc option: degrees outside the arc become the centre, so a closed arc passes through it.
constexpr uint32_t kZRArcOptionThroughCenter = 0x40;

// One row of the sine table for whole degrees 0 to 90: sin(k) x 32767 and 32767 - cos(k) x 32767,
// each with its fraction dropped.
struct ZRTrigEntry {
    int16_t sine;
    int16_t cosineComplement;
};

// The 91 rows of the table, computed on first use.
const ZRTrigEntry* ZRTrigTable();

// Moves every point but the separators by dx, dy (cut to 16 bits).
void ZRPointsOffset(ZRPoint* points, uint32_t count, int32_t dx, int32_t dy);
// True when (x, y) lies near one of the segments from point i to point i + 1: the squared
// distance is below (tolerance / 2)^2, kept to 16 bits, plus 16. Separators are not special.
bool ZRPointsHitTest(const ZRPoint* points, uint32_t count, int32_t x, int32_t y, uint16_t tolerance);
// True when (x, y) lies inside the outline by the even-odd rule over the segments between
// consecutive points (no closing segment from the last point to the first). Fewer than 2 points
// answer false.
bool ZRPointsContainPoint(const ZRPoint* points, uint32_t count, int32_t x, int32_t y);
// The outline of an oval, arc or rounded rectangle in rect: arcs of the given radius in the
// corners (an oval when the radius reaches half the size), one point per whole degree counted
// counter-clockwise from the right, a point equal to the one before left out. With arcAngle not 0
// only the degrees from startAngle through startAngle + arcAngle take part; the others are left
// out, or replaced by the centre with kZRArcOptionThroughCenter. On success *points is a block of
// *count points that the caller frees with ZRMemoryDeallocate; false with out-of-memory pending.
bool ZRArcToPoints(const ZRRectangle& rect, uint16_t radius, int32_t startAngle, int32_t arcAngle, uint32_t options,
                   ZRPoint** points, uint32_t* count);
