// The engine's rectangles and points: 16-bit signed origins and 16-bit unsigned sizes, the units
// of stacks, cards and controls. Routines compute wide enough for any argument and cut results
// back to 16 bits. A rectangle with width 0 or height 0 is empty, and the set operations treat an
// empty operand specially (an empty rectangle contributes nothing to a union and wins an
// intersection).
#pragma once
#include <cstdint>

struct ZRRectangle {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;

    friend bool operator==(const ZRRectangle&, const ZRRectangle&) = default;
};

struct ZRPoint {
    int16_t x;
    int16_t y;

    friend bool operator==(const ZRPoint&, const ZRPoint&) = default;
};

// The rectangle (x, y, width, height).
constexpr ZRRectangle ZRRectangleSet(int16_t x, int16_t y, uint16_t width, uint16_t height)
{
    return ZRRectangle{x, y, width, height};
}

// The rectangle (x, y, width, height) from wider values, each held to what its field can take.
ZRRectangle ZRRectangleClamped(int64_t x, int64_t y, int64_t width, int64_t height);

// True when width or height is 0.
constexpr bool ZRRectangleIsEmpty(const ZRRectangle& r)
{
    return r.width == 0 || r.height == 0;
}

// True when r.x <= x < r.x + r.width and likewise vertically.
bool ZRRectangleContainsPoint(const ZRRectangle& r, int32_t x, int32_t y);
// True when a lies wholly within b (edges may coincide).
bool ZRRectangleIsWithin(const ZRRectangle& a, const ZRRectangle& b);
// True when a meets b, a zero width or height of b counting as 1 (so a line or point b can touch).
bool ZRRectangleTouches(const ZRRectangle& a, const ZRRectangle& b);
// The overlap of a and b; an empty a gives a and an empty b gives b. Rectangles that do not overlap
// in a direction give size 0 in that direction.
ZRRectangle ZRRectangleIntersect(const ZRRectangle& a, const ZRRectangle& b);
// The smallest rectangle holding a and b; an empty a gives b and an empty b gives a.
ZRRectangle ZRRectangleUnion(const ZRRectangle& a, const ZRRectangle& b);
// Moved in by n on every side; a size smaller than 2n becomes 0. A negative n grows the rectangle.
ZRRectangle ZRRectangleInset(const ZRRectangle& r, int16_t n);
// Every field multiplied by factor; a negative factor divides every field by -factor instead
// (integer division, rounding toward zero).
ZRRectangle ZRRectangleScale(const ZRRectangle& r, int16_t factor);
// Moved by dx, dy.
ZRRectangle ZRRectangleOffset(const ZRRectangle& r, int32_t dx, int32_t dy);
// The rectangle spanning two points, both included.
ZRRectangle ZRRectangleFromPoints(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// A rectangle of the given size centred in outer (the offset halved rounding down, so a size
// larger than outer centres too).
ZRRectangle ZRRectangleCenterIn(const ZRRectangle& outer, uint16_t width, uint16_t height);
// r moved, its size unchanged, so that it does not reach beyond the right (bottom) edge of the area
// and then so that it does not start before its left (top) edge.
ZRRectangle ZRRectangleMoveInside(const ZRRectangle& r, int32_t left, int32_t top, int32_t width, int32_t height);
// r clipped to the area; a size of 0 in a direction where it lies outside.
ZRRectangle ZRRectangleIntersectArea(const ZRRectangle& r, int32_t left, int32_t top, int32_t width,
                                     int32_t height);
