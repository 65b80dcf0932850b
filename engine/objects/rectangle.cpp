// Rectangle arithmetic. Edges are computed as 64-bit values (x + width may not fit 16 bits, and
// the 32-bit arguments may lie anywhere in their range) and only the final fields are cut back to
// 16 bits.
#include "objects/rectangle.h"

#include <algorithm>

namespace {

// Gives the edge just past the last column: x 32767 with width 65535 gives 98302, far outside 16
// bits.
int64_t Right(const ZRRectangle& r)
{
    return int64_t(r.x) + r.width;
}

int64_t Bottom(const ZRRectangle& r)
{
    return int64_t(r.y) + r.height;
}

// Edges that cross give a size of 0 instead of a huge unsigned one: left 20 and right 10 make
// width 0.
ZRRectangle FromEdges(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    return ZRRectangle{int16_t(left), int16_t(top), uint16_t(std::max<int64_t>(right - left, 0)),
                       uint16_t(std::max<int64_t>(bottom - top, 0))};
}

}  // namespace

// Left and top edges are inside, right and bottom are not, so an empty rectangle contains no
// point.
bool ZRRectangleContainsPoint(const ZRRectangle& r, int32_t x, int32_t y)
{
    return r.x <= x && x < Right(r) && r.y <= y && y < Bottom(r);
}

bool ZRRectangleIsWithin(const ZRRectangle& a, const ZRRectangle& b)
{
    return a.x >= b.x && Right(a) <= Right(b) && a.y >= b.y && Bottom(a) <= Bottom(b);
}

// Widening b to at least 1 lets a bare point or line be touched. An empty a is not widened and
// touches nothing.
bool ZRRectangleTouches(const ZRRectangle& a, const ZRRectangle& b)
{
    ZRRectangle widened = b;
    widened.width = std::max<uint16_t>(b.width, 1);
    widened.height = std::max<uint16_t>(b.height, 1);
    return !ZRRectangleIsEmpty(ZRRectangleIntersect(a, widened));
}

// An empty operand is returned as it is, with its own position.
ZRRectangle ZRRectangleIntersect(const ZRRectangle& a, const ZRRectangle& b)
{
    if (ZRRectangleIsEmpty(a))
        return a;
    if (ZRRectangleIsEmpty(b))
        return b;
    return FromEdges(std::max<int64_t>(a.x, b.x), std::max<int64_t>(a.y, b.y), std::min(Right(a), Right(b)),
                     std::min(Bottom(a), Bottom(b)));
}

// Empty operands are skipped so that their position can't stretch the result.
ZRRectangle ZRRectangleUnion(const ZRRectangle& a, const ZRRectangle& b)
{
    if (ZRRectangleIsEmpty(a))
        return b;
    if (ZRRectangleIsEmpty(b))
        return a;
    return FromEdges(std::min<int64_t>(a.x, b.x), std::min<int64_t>(a.y, b.y), std::max(Right(a), Right(b)),
                     std::max(Bottom(a), Bottom(b)));
}

// A negative n grows the rectangle. Width 5 with n 3 would be -1 and becomes 0, while x still
// moves by 3.
ZRRectangle ZRRectangleInset(const ZRRectangle& r, int16_t n)
{
    auto shrink = [n](uint16_t size) { return uint16_t(std::max(int32_t(size) - 2 * n, 0)); };
    return ZRRectangle{int16_t(r.x + n), int16_t(r.y + n), shrink(r.width), shrink(r.height)};
}

// A negative factor divides: -2 turns width 5 into 2 and x -5 into -2, rounding toward zero.
// Negating in 32 bits keeps -32768 representable.
ZRRectangle ZRRectangleScale(const ZRRectangle& r, int16_t factor)
{
    if (factor < 0) {
        int32_t divisor = -int32_t(factor);
        return ZRRectangle{int16_t(r.x / divisor), int16_t(r.y / divisor), uint16_t(r.width / divisor),
                           uint16_t(r.height / divisor)};
    }
    return ZRRectangle{int16_t(r.x * factor), int16_t(r.y * factor), uint16_t(r.width * factor),
                       uint16_t(r.height * factor)};
}

ZRRectangle ZRRectangleOffset(const ZRRectangle& r, int32_t dx, int32_t dy)
{
    return ZRRectangle{int16_t(int64_t(r.x) + dx), int16_t(int64_t(r.y) + dy), r.width, r.height};
}

// Out-of-range input stops at the nearest limit instead of being cut to 16 bits: x 40000 becomes
// 32767, width -5 becomes 0.
ZRRectangle ZRRectangleClamped(int64_t x, int64_t y, int64_t width, int64_t height)
{
    return ZRRectangle{
        int16_t(std::clamp<int64_t>(x, INT16_MIN, INT16_MAX)), int16_t(std::clamp<int64_t>(y, INT16_MIN, INT16_MAX)),
        uint16_t(std::clamp<int64_t>(width, 0, UINT16_MAX)), uint16_t(std::clamp<int64_t>(height, 0, UINT16_MAX))};
}

// Both points are included, hence the + 1: x 3 and 7 give width 5, and equal points give 1 by 1.
ZRRectangle ZRRectangleFromPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Two 32-bit coordinates can lie more than 2^31 apart.
    auto span = [](int64_t a, int64_t b) { return uint16_t((a < b ? b - a : a - b) + 1); };
    return ZRRectangle{int16_t(std::min(x1, x2)), int16_t(std::min(y1, y2)), span(x1, x2), span(y1, y2)};
}

ZRRectangle ZRRectangleCenterIn(const ZRRectangle& outer, uint16_t width, uint16_t height)
{
    // >> on a negative difference rounds toward minus infinity, as halving "down" asks.
    return ZRRectangle{int16_t(outer.x + ((int32_t(outer.width) - width) >> 1)),
                       int16_t(outer.y + ((int32_t(outer.height) - height) >> 1)), width, height};
}

// The far edge is corrected first and the near edge last, so a rectangle too large for the area
// lines up with its left or top: size 50 in 0 to 30 goes to -20, then 0.
ZRRectangle ZRRectangleMoveInside(const ZRRectangle& r, int32_t left, int32_t top, int32_t width, int32_t height)
{
    auto place = [](int64_t origin, uint16_t size, int64_t areaOrigin, int64_t areaSize) {
        if (origin + size > areaOrigin + areaSize)
            origin = areaOrigin + areaSize - size;
        return std::max(origin, areaOrigin);
    };
    return ZRRectangle{int16_t(place(r.x, r.width, left, width)), int16_t(place(r.y, r.height, top, height)),
                       r.width, r.height};
}

// Takes the area in 32 bits, beyond what a rectangle can hold. A negative width or height gives
// size 0.
ZRRectangle ZRRectangleIntersectArea(const ZRRectangle& r, int32_t left, int32_t top, int32_t width,
                                     int32_t height)
{
    return FromEdges(std::max<int64_t>(r.x, left), std::max<int64_t>(r.y, top),
                     std::min(Right(r), int64_t(left) + width), std::min(Bottom(r), int64_t(top) + height));
}
