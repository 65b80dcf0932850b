// Vector paths: one allocation holds the record, the command bytes (their space rounded up to 4)
// and the points. Builders write half-pixel values times 128; the kept paths of the common shapes
// have room for the largest shape of their builder.
#include "controls/vector_path.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "foundation/memory.h"

namespace {

// Builds paths as two parallel streams: command bytes ended by an End command, and x, y pairs that
// the commands consume in order. ZRPathWriter makes and frees the block, a Cursor fills both
// streams without checking bounds, and each builder must therefore ask for enough room first.
// Builders whose shape has a fixed upper size draw on Kept, which reuses a static path once its
// callers have released it. Lengths are not stored, so GetLengths finds them by walking to the End
// command. Callers own one reference to the path they get and give it back with Release; a null
// result means that allocation failed.
constexpr int32_t kUnit = 128;
// 4(sqrt 2 - 1)/3 in 16-bit fixed point: the control distance of a cubic quarter circle.
constexpr int32_t kQuarterKappa = 36195;

}  // namespace

// Makes and fills paths; the one friend of the path record.
struct ZRPathWriter {
    // Needs a commandCount of at least 1, because even an empty path stores its End command. Both
    // counts are capacities: the path does not remember them, and a builder may use less.
    static ZRPath* Allocate(uint32_t commandCount, uint32_t pointCount)
    {
        // Rounding keeps the points aligned for int32_t: 5 commands take 8 bytes, and the first
        // coordinate follows at a multiple of 4.
        const size_t commandSpace = (size_t(commandCount) + 3) & ~size_t(3);
        void* block;
        if (!ZRMemoryAllocate(sizeof(ZRPath) + commandSpace + size_t(pointCount) * 2 * sizeof(int32_t), &block))
            return nullptr;
        auto* path = new (block) ZRPath();
        path->m_commands = reinterpret_cast<uint8_t*>(path + 1);
        path->m_points = reinterpret_cast<int32_t*>(path->m_commands + commandSpace);
        // A fresh path is already a valid empty one; ZRPathCreateEmpty relies on this and writes
        // nothing more.
        path->m_commands[0] = kZRPathCommandEnd;
        return path;
    }

    // The record was built by placement new, so its destructor is called by hand before the block
    // goes. Commands and points lie in the same block and go with it.
    static void Free(ZRPath* path)
    {
        path->~ZRPath();
        ZRMemoryDeallocate(path);
    }

    static uint8_t* Commands(ZRPath* path) { return path->m_commands; }
    static int32_t* Points(ZRPath* path) { return path->m_points; }
    static uint32_t References(const ZRPath* path) { return path->m_refCount; }
};

namespace {

// A builder's own path, written again while only the builder holds it; otherwise the builder lets
// it go to its holders and keeps a new one.
ZRPath* Kept(ZRPath*& kept, uint32_t commandCount, uint32_t pointCount)
{
    // A count of 1 means that only the builder's static pointer is left, so overwriting cannot
    // change a path someone still draws. The caller's own reference is added on top, which makes
    // the count 2 while the path is in use.
    if (kept != nullptr && ZRPathWriter::References(kept) == 1)
        return kept->Retain();
    // Only the builder's reference is dropped here; the path lives on until its last holder
    // releases it.
    if (kept != nullptr)
        kept->Release();
    // A reused path is never resized, so a builder must pass the same worst-case counts on each
    // call. After a failed allocation kept is null, and the next call tries again.
    kept = ZRPathWriter::Allocate(commandCount, pointCount);
    return kept != nullptr ? kept->Retain() : nullptr;
}

// Writes commands and points at two cursors.
struct Cursor {
    uint8_t* commands;
    int32_t* points;

    explicit Cursor(ZRPath* path) : commands(ZRPathWriter::Commands(path)), points(ZRPathWriter::Points(path)) {}
    // A point in half pixels.
    void Add(ZRPathCommand command, int32_t x, int32_t y)
    {
        *commands++ = command;
        *points++ = x * kUnit;
        *points++ = y * kUnit;
    }
    // Adds a point without a command, for the second and third points of a cubic whose command Add
    // has already written.
    void Point(int32_t x, int32_t y)
    {
        *points++ = x * kUnit;
        *points++ = y * kUnit;
    }
    void Command(ZRPathCommand command) { *commands++ = command; }
};

// Turns a pixel coordinate into half pixels, moved to the pixel's centre for a stroke: 10 becomes
// 20 for a fill and 21 for a stroke, which is stored as 2688.
int32_t Aligned(int32_t c, bool stroke)
{
    return 2 * c + (stroke ? 1 : 0);
}

ZRPath* Polyline(const ZRPoint* points, uint32_t count, bool stroke, bool close, bool gaps)
{
    // One command for each point at most, plus Close and End. Gap points write nothing, so they
    // only leave room unused.
    ZRPath* path = ZRPathWriter::Allocate(count + 2, count);
    if (path == nullptr)
        return nullptr;
    Cursor cursor(path);
    bool move = true;
    for (uint32_t i = 0; i < count; ++i) {
        // With gaps on, an x of -32768 is a separator and not a point: A, B, separator, C writes
        // MoveTo, LineTo, MoveTo.
        if (gaps && points[i].x == -32768) {
            move = true;
            continue;
        }
        cursor.Add(move ? kZRPathCommandMoveTo : kZRPathCommandLineTo, Aligned(points[i].x, stroke),
                   Aligned(points[i].y, stroke));
        move = false;
    }
    // Without points there is no figure to close, and the path is just the End command.
    if (close && count > 0)
        cursor.Command(kZRPathCommandClose);
    cursor.Command(kZRPathCommandEnd);
    return path;
}

// Writes an arc's pieces from start over arc degrees, the first starting with a move.
void ArcPieces(Cursor& cursor, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int32_t start, int32_t arc)
{
    // The remainder of a negative number is negative in C++, hence the second step: -90 becomes
    // 270.
    int32_t a = ((start % 360) + 360) % 360;
    int32_t remaining = std::min(arc, 360);
    for (bool first = true;; first = false) {
        // Each piece stops at the next multiple of 90 degrees, so no cubic spans more than a
        // quarter. A start of 30 with an arc of 100 gives 30 to 90 and 90 to 130. A full circle
        // from 30 takes five pieces (60, 90, 90, 90, 30), the most there can be.
        const int32_t piece = std::min(remaining, 90 - a % 90);
        ZRPathAppendArcPiece(cursor.commands, cursor.points, cx, cy, rx, ry, a, a + piece, first);
        if (piece == remaining)
            break;
        a += piece;
        remaining -= piece;
    }
}

void WriteRectangle(Cursor& cursor, const ZRRectangle& rect, bool stroke)
{
    // A stroke is drawn half a pixel inside each edge: x 10 and width 5 give 20 to 30 for a fill,
    // 21 to 29 for a stroke.
    const int32_t s = stroke ? 1 : 0;
    const int32_t x0 = 2 * rect.x + s, x1 = 2 * (rect.x + int32_t(rect.width)) - s;
    const int32_t y0 = 2 * rect.y + s, y1 = 2 * (rect.y + int32_t(rect.height)) - s;
    cursor.Add(kZRPathCommandMoveTo, x0, y0);
    cursor.Add(kZRPathCommandLineTo, x1, y0);
    cursor.Add(kZRPathCommandLineTo, x1, y1);
    cursor.Add(kZRPathCommandLineTo, x0, y1);
    cursor.Command(kZRPathCommandClose);
    cursor.Command(kZRPathCommandEnd);
}

}  // namespace

ZRPath* ZRPath::Retain()
{
    ++m_refCount;
    return this;
}

void ZRPath::Release()
{
    if (--m_refCount == 0)
        ZRPathWriter::Free(this);
}

// Counts the End command too, and counts points as pairs: a rectangle gives 6 commands and 4
// points. Only an End command stops the walk, so each path must have one.
void ZRPath::GetLengths(uint32_t* commandCount, uint32_t* pointCount) const
{
    uint32_t commands = 0, points = 0;
    for (const uint8_t* command = m_commands;; ++command) {
        ++commands;
        switch (*command) {
        case kZRPathCommandMoveTo:
        case kZRPathCommandLineTo:
            points += 1;
            break;
        case kZRPathCommandCubicTo:
            points += 3;
            break;
        case kZRPathCommandQuadraticTo:
            points += 2;
            break;
        default:
            break;
        }
        if (*command == kZRPathCommandEnd)
            break;
    }
    *commandCount = commands;
    *pointCount = points;
}

// Copies both arrays, so the caller keeps its own. The commands must include the End command, and
// pointCount counts pairs, which is why twice as many integers are copied.
ZRPath* ZRPathCreate(const uint8_t* commands, uint32_t commandCount, const int32_t* points, uint32_t pointCount)
{
    ZRPath* path = ZRPathWriter::Allocate(commandCount, pointCount);
    if (path == nullptr)
        return nullptr;
    std::copy_n(commands, commandCount, ZRPathWriter::Commands(path));
    std::copy_n(points, size_t(pointCount) * 2, ZRPathWriter::Points(path));
    return path;
}

ZRPath* ZRPathCreateEmpty()
{
    // One path shared by all callers. The static keeps its own reference, so callers' releases
    // never free it; if this first allocation fails, later calls return null as well.
    static ZRPath* const empty = ZRPathWriter::Allocate(1, 0);
    return empty != nullptr ? empty->Retain() : nullptr;
}

ZRPath* ZRPathCreateLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool stroke)
{
    static ZRPath* kept = nullptr;
    ZRPath* path = Kept(kept, 3, 2);
    if (path == nullptr)
        return nullptr;
    Cursor cursor(path);
    cursor.Add(kZRPathCommandMoveTo, Aligned(x1, stroke), Aligned(y1, stroke));
    cursor.Add(kZRPathCommandLineTo, Aligned(x2, stroke), Aligned(y2, stroke));
    cursor.Command(kZRPathCommandEnd);
    return path;
}

ZRPath* ZRPathCreatePolyline(const ZRPoint* points, uint32_t count, bool stroke)
{
    return Polyline(points, count, stroke, false, false);
}

ZRPath* ZRPathCreatePolygon(const ZRPoint* points, uint32_t count, bool stroke)
{
    return Polyline(points, count, stroke, true, false);
}

ZRPath* ZRPathCreatePolygons(const ZRPoint* points, uint32_t count, bool stroke)
{
    return Polyline(points, count, stroke, true, true);
}

ZRPath* ZRPathCreateRectangle(const ZRRectangle& rect, bool stroke)
{
    if (rect.width == 0 || rect.height == 0)
        return ZRPathCreateEmpty();
    static ZRPath* kept = nullptr;
    ZRPath* path = Kept(kept, 8, 4);
    if (path == nullptr)
        return nullptr;
    Cursor cursor(path);
    WriteRectangle(cursor, rect, stroke);
    return path;
}

ZRPath* ZRPathCreateRoundedRectangle(const ZRRectangle& rect, int32_t radius, bool stroke)
{
    // A stroke loses a whole pixel of width and height, so a side of 1 would leave nothing to
    // round.
    if (rect.width == 0 || rect.height == 0 || (stroke && (rect.width <= 1 || rect.height <= 1)))
        return ZRPathCreateEmpty();
    if (radius == 0)
        return ZRPathCreateRectangle(rect, stroke);
    int32_t x = 2 * rect.x, y = 2 * rect.y, w = 2 * int32_t(rect.width), h = 2 * int32_t(rect.height);
    if (stroke) {
        x += 1;
        y += 1;
        w -= 2;
        h -= 2;
    }
    // Radii are in half pixels and stop at half the side, where opposite corners meet: width 40
    // and radius 30 give a fill min(40, 60) = 40.
    const int32_t rx = std::min(w / 2, 2 * radius), ry = std::min(h / 2, 2 * radius);
    // The product needs 64 bits, as a radius of 65535 times the constant passes the int32_t range.
    // A radius of 20 gives a control distance of 11.
    const int32_t kx = int32_t(int64_t(rx) * kQuarterKappa / 65536), ky = int32_t(int64_t(ry) * kQuarterKappa / 65536);
    // A radius of one half pixel truncates to a control distance of 0, and the corners are then
    // drawn square.
    if (kx == 0 && ky == 0)
        return ZRPathCreateRectangle(rect, stroke);
    static ZRPath* kept = nullptr;
    // The path takes 10 commands and exactly 16 points: one move, four cubics of three points and
    // three lines.
    ZRPath* path = Kept(kept, 12, 16);
    if (path == nullptr)
        return nullptr;
    const int32_t l = x, t = y, r = x + w, b = y + h;
    Cursor cursor(path);
    // Starts at the right end of the top edge and goes by the right, bottom and left edges; the
    // final Close draws the top edge.
    cursor.Add(kZRPathCommandMoveTo, r - rx, t);
    cursor.Add(kZRPathCommandCubicTo, r - rx + kx, t);
    cursor.Point(r, t + ry - ky);
    cursor.Point(r, t + ry);
    cursor.Add(kZRPathCommandLineTo, r, b - ry);
    cursor.Add(kZRPathCommandCubicTo, r, b - ry + ky);
    cursor.Point(r - rx + kx, b);
    cursor.Point(r - rx, b);
    cursor.Add(kZRPathCommandLineTo, l + rx, b);
    cursor.Add(kZRPathCommandCubicTo, l + rx - kx, b);
    cursor.Point(l, b - ry + ky);
    cursor.Point(l, b - ry);
    cursor.Add(kZRPathCommandLineTo, l, t + ry);
    cursor.Add(kZRPathCommandCubicTo, l, t + ry - ky);
    cursor.Point(l + rx - kx, t);
    cursor.Point(l + rx, t);
    cursor.Command(kZRPathCommandClose);
    cursor.Command(kZRPathCommandEnd);
    return path;
}

ZRPath* ZRPathCreateArc(const ZRRectangle& rect, int32_t start, int32_t arc, bool stroke)
{
    if (rect.width == 0 || rect.height == 0 || arc == 0)
        return ZRPathCreateEmpty();
    static ZRPath* kept = nullptr;
    // Sized for the five pieces of a full circle that starts off a quarter: a move, five cubics,
    // Close and End are 8 commands, with 1 + 15 points.
    ZRPath* path = Kept(kept, 8, 16);
    if (path == nullptr)
        return nullptr;
    const int32_t s = stroke ? 1 : 0;
    Cursor cursor(path);
    // In half pixels the centre is 2 * x + width, exact for odd widths too, and the radius is
    // simply the width. A stroke takes half a pixel off each radius.
    ArcPieces(cursor, 2 * rect.x + rect.width, 2 * rect.y + rect.height, rect.width - s, rect.height - s, start, arc);
    if (arc >= 360)
        cursor.Command(kZRPathCommandClose);
    cursor.Command(kZRPathCommandEnd);
    return path;
}

ZRPath* ZRPathCreateSector(const ZRRectangle& rect, int32_t start, int32_t arc, bool stroke)
{
    if (rect.width == 0 || rect.height == 0 || arc == 0)
        return ZRPathCreateEmpty();
    static ZRPath* kept = nullptr;
    // The arc's 16 points and the centre make 17.
    ZRPath* path = Kept(kept, 12, 17);
    if (path == nullptr)
        return nullptr;
    const int32_t s = stroke ? 1 : 0;
    const int32_t cx = 2 * rect.x + rect.width, cy = 2 * rect.y + rect.height;
    Cursor cursor(path);
    ArcPieces(cursor, cx, cy, rect.width - s, rect.height - s, start, arc);
    // The line runs from the arc's end to the centre, and Close draws the other radius back to the
    // arc's start.
    cursor.Add(kZRPathCommandLineTo, cx, cy);
    cursor.Command(kZRPathCommandClose);
    cursor.Command(kZRPathCommandEnd);
    return path;
}

// Appends one cubic from angle a0 to a1 in degrees and moves the caller's cursors on. Centre and
// radii are in half pixels. Angle 0 lies at cx + rx, and 90 at cy - ry, since y is subtracted.
void ZRPathAppendArcPiece(uint8_t*& commands, int32_t*& points, int32_t cx, int32_t cy, int32_t rx, int32_t ry,
                          int32_t a0, int32_t a1, bool first)
{
    double kx, ky;
    // A quarter uses the same fixed-point product as the rounded rectangle, so equal radii give
    // equal control distances.
    if (a1 - a0 == 90) {
        kx = double(int32_t(int64_t(rx) * kQuarterKappa / 65536));
        ky = double(int32_t(int64_t(ry) * kQuarterKappa / 65536));
    } else {
        // The control distance is 4/3 of the tangent of a quarter of the angle; dividing by 720
        // joins that quarter with the change to radians. For 45 degrees t is about 0.265, so a
        // radius of 100 gives 26.
        const double t = 4.0 / 3.0 * std::tan((a1 - a0) * std::numbers::pi / 720);
        kx = std::trunc(rx * t);
        ky = std::trunc(ry * t);
    }
    const double r0 = a0 * std::numbers::pi / 180, r1 = a1 * std::numbers::pi / 180;
    const double c0 = std::cos(r0), s0 = std::sin(r0), c1 = std::cos(r1), s1 = std::sin(r1);
    auto put = [&](double x, double y) {
        *points++ = int32_t(x) * kUnit;
        *points++ = int32_t(y) * kUnit;
    };
    // Later pieces begin where the last one ended, so only the first needs a move.
    if (first) {
        *commands++ = kZRPathCommandMoveTo;
        put(rx * c0 + cx, cy - ry * s0);
    }
    *commands++ = kZRPathCommandCubicTo;
    // The control points lie along the tangents at both ends. From 0 to 90 with radius 20 they are
    // (cx + 20, cy - 11) and (cx + 11, cy - 20), and the end is (cx, cy - 20).
    put(rx * c0 + cx - kx * s0, cy - ry * s0 - ky * c0);
    put(kx * s1 + rx * c1 + cx, ky * c1 + cy - ry * s1);
    put(rx * c1 + cx, cy - ry * s1);
}
