// The engine's own small vector path: a reference-counted list of drawing commands over integer
// points in units of 1/256 pixel, and the builders of common shapes (lines, polylines, polygons,
// rectangles, rounded rectangles, elliptic arcs and sectors). A builder asked for stroke alignment
// puts the outline on the centres of the pixels it covers, so that a 1-pixel stroke covers exactly
// one row: a pixel coordinate c is stored as (2c + 1) x 128, and as 2c x 128 without. Every
// builder's output is a multiple of 128 (half a pixel). The line, rectangle, rounded-rectangle,
// arc and sector builders keep one path each and write into it again when no caller holds it any
// more, so that drawing a shape per call allocates nothing; a caller never sees its path change.
#pragma once
#include <cstdint>

#include "objects/rectangle.h"

enum ZRPathCommand : uint8_t {
    kZRPathCommandEnd = 0,
    kZRPathCommandMoveTo = 1,
    kZRPathCommandLineTo = 2,
    kZRPathCommandCubicTo = 3,      // two control points, then the end point
    kZRPathCommandQuadraticTo = 4,  // a control point, then the end point
    kZRPathCommandClose = 5,
};

class ZRPath {
public:
    ZRPath(const ZRPath&) = delete;
    ZRPath& operator=(const ZRPath&) = delete;

    // Another reference, and giving one up (the last frees the path).
    ZRPath* Retain();
    void Release();
    // The commands (ended by kZRPathCommandEnd) and the points, x and y alternately, in the order
    // the commands take them.
    const uint8_t* GetCommands() const { return m_commands; }
    const int32_t* GetPoints() const { return m_points; }
    // The number of commands with the end, and of the points the commands take.
    void GetLengths(uint32_t* commandCount, uint32_t* pointCount) const;

private:
    friend struct ZRPathWriter;
    ZRPath() = default;
    ~ZRPath() = default;

    uint32_t m_refCount = 1;
    uint8_t* m_commands = nullptr;
    int32_t* m_points = nullptr;
};

// Each builder returns a path that holds one reference for the caller, or null when memory runs
// out (nothing is pending then). Points are pixel coordinates; with stroke, aligned to pixel
// centres.

// Copies of commands (count including the end) and of points (count of points, not values).
ZRPath* ZRPathCreate(const uint8_t* commands, uint32_t commandCount, const int32_t* points, uint32_t pointCount);
ZRPath* ZRPathCreateLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool stroke);
ZRPath* ZRPathCreatePolyline(const ZRPoint* points, uint32_t count, bool stroke);
// The polyline, closed.
ZRPath* ZRPathCreatePolygon(const ZRPoint* points, uint32_t count, bool stroke);
// Several polylines separated by gap markers (x of -32768), each starting with a move; closed.
ZRPath* ZRPathCreatePolygons(const ZRPoint* points, uint32_t count, bool stroke);
// A stroked rectangle runs half a pixel inside the rectangle; an empty rectangle is the empty path.
ZRPath* ZRPathCreateRectangle(const ZRRectangle& rect, bool stroke);
// Corners of radius (at most half the width and height) as cubic quarter ellipses.
ZRPath* ZRPathCreateRoundedRectangle(const ZRRectangle& rect, int32_t radius, bool stroke);
// The arc of the ellipse in rect from start over arc degrees (counter-clockwise on screen), in
// pieces that break at multiples of 90 degrees; closed when it goes all round.
ZRPath* ZRPathCreateArc(const ZRRectangle& rect, int32_t start, int32_t arc, bool stroke);
// The arc, then a line to the centre, closed.
ZRPath* ZRPathCreateSector(const ZRRectangle& rect, int32_t start, int32_t arc, bool stroke);
// The shared path of nothing but the end command.
ZRPath* ZRPathCreateEmpty();

// Appends one arc piece from a0 to a1 degrees of the ellipse centred at (cx, cy) with radii rx,
// ry, all in half pixels: a move to its start when first, then one cubic. The cursors advance.
void ZRPathAppendArcPiece(uint8_t*& commands, int32_t*& points, int32_t cx, int32_t cy, int32_t rx, int32_t ry,
                          int32_t a0, int32_t a1, bool first);
