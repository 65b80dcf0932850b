// Paths as our own verb store: one array of verbs and one of points, grown by doubling. A line,
// curve or close after a close (or on an empty path) first moves to the last subpath's start (the
// origin at first), and a move straight after a move replaces it, so every subpath begins with
// exactly one move. Ellipses, rounded rectangles and every arc are cubic pieces of at most a
// quarter turn each, so that iteration and subpath copies work on every path the layer makes.
#include "graphics/path.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "path_storage.h"

// Shared state behind each path handle. verbs and points run in parallel: each verb owns as many
// points as ZRGPathCommandPointCount gives, in order, so both arrays must grow together. valid is
// a latch that no function here sets back to true. lastMove is the start of the current subpath,
// kept after a close so that drawing can resume there.
struct ZRGPathRecord {
    uint32_t count = 1;
    bool valid = true;
    bool isMutable = true;
    bool needsMove = true;  // the next drawing element starts a subpath at lastMove
    ZRGPoint lastMove = {0, 0};
    ZRGPathCommand* verbs = nullptr;
    uint32_t verbCount = 0;
    uint32_t verbCapacity = 0;
    ZRGPoint* points = nullptr;
    uint32_t pointCount = 0;
    uint32_t pointCapacity = 0;
};

namespace {

// In float this is exactly four times kHalfPi, so a full sweep splits into four pieces with no
// sliver left over.
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// What an arc does with its computed start point: ignore it and continue from the path's own
// position, open a subpath there, or draw a line to it.
enum class FirstAction : uint8_t { kNone, kMove, kLine };

// Works in double so that the result is rounded to float only once.
float Radians(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * 3.141592653589793 / 180.0);
}

// Grows an array to hold at least needed items; false (memory short) leaves it as it was.
template <typename T>
bool Reserve(T** items, uint32_t* capacity, uint64_t needed)
{
    if (needed <= *capacity)
        return true;
    // Capacity at least doubles, with a floor of 16: a full array of 16 asked for 17 grows to 32.
    // needed is 64 bits wide so that count + n cannot wrap before this comparison.
    uint64_t grown = std::max<uint64_t>({needed, uint64_t{*capacity} * 2, 16});
    if (grown > UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    void* block;
    if (!ZRMemoryReallocate(*items, grown * sizeof(T), &block))
        return false;
    *items = static_cast<T*>(block);
    *capacity = static_cast<uint32_t>(grown);
    return true;
}

// Whether a change may go ahead: null and invalid paths are left alone, immutable ones refuse and
// lose their validity.
bool BeginChange(ZRGPathRef path)
{
    if (path == nullptr || !path->valid)
        return false;
    // A write to an immutable path is recorded by the latch, so the caller learns of it through
    // ZRGPathIsValid and not from a return value.
    if (!path->isMutable) {
        path->valid = false;
        return false;
    }
    return true;
}

// Appends one element; running out of memory clears the latch, which is how paths report it.
bool Append(ZRGPathRef path, ZRGPathCommand verb, const ZRGPoint* points, uint32_t count)
{
    if (!path->valid)
        return false;
    // Both arrays are reserved before either count moves. If the second reservation fails, the
    // first has only gained spare capacity, and verbs and points still match.
    if (!Reserve(&path->verbs, &path->verbCapacity, uint64_t{path->verbCount} + 1) ||
        !Reserve(&path->points, &path->pointCapacity, uint64_t{path->pointCount} + count)) {
        // The latch carries the failure from here on, so the pending error is cleared. Functions
        // that do report errors, such as NewCopy, have to throw it again.
        ZRErrorReset();
        path->valid = false;
        return false;
    }
    path->verbs[path->verbCount++] = verb;
    std::copy(points, points + count, path->points + path->pointCount);
    path->pointCount += count;
    return true;
}

// Opens a subpath at point and remembers it as the place where drawing resumes after a close.
void MoveTo(ZRGPathRef path, ZRGPoint point)
{
    path->lastMove = point;
    path->needsMove = false;
    // The last verb is a move, so the last stored point is that move's point and can be
    // overwritten in place. This keeps one move per subpath, which subpath counting relies on.
    if (path->verbCount != 0 && path->verbs[path->verbCount - 1] == kZRGPathCommandMove) {
        path->points[path->pointCount - 1] = point;
        return;
    }
    Append(path, kZRGPathCommandMove, &point, 1);
}

void StartIfNeeded(ZRGPathRef path)
{
    // After a close the last verb is not a move, so this appends a real one at the closed
    // subpath's start: a triangle begun at (2,3), closed, then a line, gives a second subpath from
    // (2,3).
    if (path->needsMove)
        MoveTo(path, path->lastMove);
}

void LineTo(ZRGPathRef path, ZRGPoint point)
{
    StartIfNeeded(path);
    Append(path, kZRGPathCommandLine, &point, 1);
}

void QuadraticTo(ZRGPathRef path, ZRGPoint control, ZRGPoint end)
{
    StartIfNeeded(path);
    const ZRGPoint points[2] = {control, end};
    Append(path, kZRGPathCommandQuadratic, points, 2);
}

void CubicTo(ZRGPathRef path, ZRGPoint control1, ZRGPoint control2, ZRGPoint end)
{
    StartIfNeeded(path);
    const ZRGPoint points[3] = {control1, control2, end};
    Append(path, kZRGPathCommandCubic, points, 3);
}

// Adds nothing on an empty path, and a second close in a row is not stored.
void Close(ZRGPathRef path)
{
    if (path->verbCount == 0)
        return;
    if (path->verbs[path->verbCount - 1] != kZRGPathCommandClose)
        Append(path, kZRGPathCommandClose, nullptr, 0);
    // The next line or curve must open its own subpath, since a close ends the current one.
    path->needsMove = true;
}

// Reads the last stored point. A close stores none, so after one this is still the point that came
// before it.
bool CurrentPoint(ZRGPathRef path, ZRGPoint* out)
{
    if (path->pointCount == 0)
        return false;
    *out = path->points[path->pointCount - 1];
    return true;
}

ZRGPoint CurrentPointOrOrigin(ZRGPathRef path)
{
    ZRGPoint point = {0, 0};
    CurrentPoint(path, &point);
    return point;
}

// A point of the ellipse's own frame, rotated and moved onto the page.
ZRGPoint Place(ZRGPoint centre, float cosine, float sine, float x, float y)
{
    return ZRGPoint{x * cosine - y * sine + centre.x, x * sine + y * cosine + centre.y};
}

// One cubic for a piece of the ellipse. The angles are parameters of the ellipse (x = rx cos, y =
// ry sin) and not directions seen on the page. The computed start is used only for a move or line;
// with kNone the path must already stand there.
void AddArcPiece(ZRGPathRef path, FirstAction first, ZRGPoint centre, ZRGSize radii, float angle, float delta,
                 float cosine, float sine)
{
    // Length of the control arms along the end tangents, as a share of the radii: about 0.5523 for
    // a quarter turn. A negative delta makes k negative, which points the arms the other way for a
    // backward arc.
    float k = 4.0f / 3.0f * std::tan(delta / 4);
    float rx = radii.width, ry = radii.height;
    float cos0 = std::cos(angle), sin0 = std::sin(angle);
    float cos1 = std::cos(angle + delta), sin1 = std::sin(angle + delta);
    float p0x = rx * cos0, p0y = ry * sin0;
    float p3x = rx * cos1, p3y = ry * sin1;
    ZRGPoint start = Place(centre, cosine, sine, p0x, p0y);
    if (first == FirstAction::kMove)
        MoveTo(path, start);
    else if (first == FirstAction::kLine)
        LineTo(path, start);
    CubicTo(path, Place(centre, cosine, sine, p0x - k * rx * sin0, p0y + k * ry * cos0),
            Place(centre, cosine, sine, p3x + k * rx * sin1, p3y - k * ry * cos1),
            Place(centre, cosine, sine, p3x, p3y));
}

// An elliptical arc as cubic pieces of at most a quarter turn; angles in radians. A zero sweep
// appends nothing, not even the first action, and so does an angle that is not finite: such a
// sweep never runs down. A sweep of more than two turns keeps one whole turn and the rest, which
// covers the same ellipse and ends at the same point: a huge sweep would otherwise add pieces
// without end once subtracting a quarter turn no longer changes it.
void AddArcPieces(ZRGPathRef path, FirstAction first, ZRGPoint centre, ZRGSize radii, float start, float sweep,
                  float rotation)
{
    if (!std::isfinite(start) || !std::isfinite(sweep))
        return;
    // Whole turns are dropped from the start angle first, so that adding small pieces to a huge
    // angle does not lose them to rounding.
    float angle = std::fmod(start, kTwoPi);
    float cosine = std::cos(rotation), sine = std::sin(rotation);
    float remaining = sweep;
    // A sweep of 1000 degrees becomes 360 + 280 = 640, which ends at the same 280 degrees;
    // copysign keeps the direction.
    if (std::fabs(sweep) > 2 * kTwoPi)
        remaining = std::copysign(kTwoPi + std::fmod(std::fabs(sweep), kTwoPi), sweep);
    while (remaining != 0 && path->valid) {
        // The last piece equals what remains, so the subtraction reaches exactly zero and ends the
        // loop: 200 degrees gives 90, 90 and 20.
        float piece = remaining > 0 ? std::min(remaining, kHalfPi) : -std::min(-remaining, kHalfPi);
        AddArcPiece(path, first, centre, radii, angle, piece, cosine, sine);
        first = FirstAction::kNone;
        angle += piece;
        remaining -= piece;
    }
}

// The signed angle from u to v, in radians; 0 when either has no length, so that degenerate input
// never puts a NaN into a path.
float VectorAngle(float ux, float uy, float vx, float vy)
{
    float lengths = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
    if (lengths == 0 || !std::isfinite(lengths))
        return 0;
    // Rounding can push the cosine of nearly parallel vectors just past 1, where acos gives NaN;
    // the clamp prevents that. The sign then comes from the cross product.
    float angle = std::acos(std::clamp((ux * vx + uy * vy) / lengths, -1.0f, 1.0f));
    return ux * vy - uy * vx < 0 ? -angle : angle;
}

// The centre form of an endpoint arc, as far as both endpoint arc kinds share it.
struct ArcFrame {
    ZRGPoint middle;
    float cosine, sine;
    float x1, y1;  // the start relative to the middle, in the ellipse's frame
    float rx, ry;
    float cx, cy;  // the centre relative to the middle, in the ellipse's frame
};

// False when the arc is a line (zero radius: appended) or nothing (equal ends).
bool BeginEndpointArc(ZRGPathRef path, ZRGSize radii, float rotation, ZRGPoint end, bool negate, ArcFrame* frame)
{
    // With a zero radius there is no ellipse, and the divisions by rx and ry below would fail.
    if (radii.width == 0 || radii.height == 0) {
        LineTo(path, end);
        return false;
    }
    ZRGPoint start = CurrentPointOrOrigin(path);
    // Equal ends fit any number of ellipses, and would make the divisor for q zero.
    if (start.x == end.x && start.y == end.y)
        return false;
    frame->middle = {(start.x + end.x) / 2, (start.y + end.y) / 2};
    frame->cosine = std::cos(rotation);
    frame->sine = std::sin(rotation);
    float dx = start.x - frame->middle.x, dy = start.y - frame->middle.y;
    frame->x1 = frame->cosine * dx + frame->sine * dy;
    frame->y1 = -frame->sine * dx + frame->cosine * dy;
    float rx = std::fabs(radii.width), ry = std::fabs(radii.height);
    float x1 = frame->x1, y1 = frame->y1;
    // Above 1 the ellipse is too small to reach both ends. Both radii then grow by the square
    // root, until it just spans them with its centre at the middle: ends 10 apart with radii 3
    // give 25/9, a scale of 5/3 and radii 5.
    float lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    if (lambda > 1) {
        float scale = std::sqrt(lambda);
        rx *= scale;
        ry *= scale;
        frame->cx = frame->cy = 0;
    } else {
        float numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
        // Two ellipses pass through both ends, one on each side of the chord, and the sign of q
        // picks one. From (0,0) to (6,0) with radii 5, q is 4/3 and the centre (3,4), or (3,-4)
        // when negated. The max guards the root against a slightly negative numerator from
        // rounding.
        float q = std::sqrt(std::max(0.0f, numerator / (rx * rx * y1 * y1 + ry * ry * x1 * x1)));
        if (negate)
            q = -q;
        frame->cx = q * rx * y1 / ry;
        frame->cy = -q * ry * x1 / rx;
    }
    frame->rx = rx;
    frame->ry = ry;
    return true;
}

// Turns the frame into a start angle and a signed sweep, then hands them to AddArcPieces.
void FinishEndpointArc(ZRGPathRef path, const ArcFrame& frame, float rotation, bool increasing, ZRGPoint end)
{
    const float c = frame.cosine, s = frame.sine;
    ZRGPoint centre = {c * frame.cx - s * frame.cy + frame.middle.x, s * frame.cx + c * frame.cy + frame.middle.y};
    // u and v run from the centre to the start and the end, scaled so that the ellipse is a unit
    // circle. The end is the start mirrored through the middle, hence the negated x1 and y1.
    float ux = (frame.x1 - frame.cx) / frame.rx, uy = (frame.y1 - frame.cy) / frame.ry;
    float vx = (-frame.x1 - frame.cx) / frame.rx, vy = (-frame.y1 - frame.cy) / frame.ry;
    float theta = VectorAngle(1, 0, ux, uy);
    float delta = std::fmod(VectorAngle(ux, uy, vx, vy), kTwoPi);
    // VectorAngle gives the short way round; a full turn is added or taken off when the wanted
    // direction is the other one. With the centre at (3,4) above, delta is 1.287: kept when
    // increasing, otherwise 1.287 - 6.283 = -4.996, the long way.
    if (increasing && delta < 0)
        delta += kTwoPi;
    else if (!increasing && delta > 0)
        delta -= kTwoPi;
    // Radii so large (or ends so close) that the angles vanish in float32 leave no arc to draw;
    // the path still goes on from the end point, so it gets there straight.
    if (delta == 0 || !std::isfinite(theta) || !std::isfinite(centre.x) || !std::isfinite(centre.y)) {
        LineTo(path, end);
        return;
    }
    AddArcPieces(path, FirstAction::kNone, centre, {frame.rx, frame.ry}, theta, delta, rotation);
}

// The flags pick the centre, and sweep alone picks the direction. Equal flags take the negated
// centre, because from there an increasing sweep is the long one and a decreasing sweep the short
// one.
void AddEndpointArc(ZRGPathRef path, ZRGSize radii, float rotation, bool largeArc, bool sweep, ZRGPoint end)
{
    ArcFrame frame;
    if (BeginEndpointArc(path, radii, rotation, end, largeArc == sweep, &frame))
        FinishEndpointArc(path, frame, rotation, sweep, end);
}

// An arc given only by its radii and end: of the two possible centres and two directions, it takes
// those that best continue the path's incoming direction.
void AddSmoothArc(ZRGPathRef path, ZRGSize radii, float rotation, ZRGPoint end)
{
    ArcFrame frame;
    if (!BeginEndpointArc(path, radii, rotation, end, false, &frame))
        return;
    ZRGPoint start = CurrentPointOrOrigin(path);
    ZRGPoint before = {0, 0};
    // After a curve this is its last control point, so the line from it to the start is the
    // curve's end tangent. With fewer than two points the origin stands in.
    if (path->pointCount >= 2)
        before = path->points[path->pointCount - 2];
    // When the two points coincide there is no incoming direction, and the first centre with an
    // increasing sweep is used.
    bool increasing = true;
    if (before.x != start.x || before.y != start.y) {
        // The incoming direction in the ellipse's frame (both points relative to the middle).
        float bx = before.x - frame.middle.x, by = before.y - frame.middle.y;
        float tx = frame.x1 - (frame.cosine * bx + frame.sine * by);
        float ty = frame.y1 - (-frame.sine * bx + frame.cosine * by);
        float alpha[2], deviation[2];
        for (int i = 0; i < 2; i++) {
            float kx = i == 0 ? frame.cx : -frame.cx, ky = i == 0 ? frame.cy : -frame.cy;
            float sx = (frame.x1 - kx) / frame.rx, sy = (frame.y1 - ky) / frame.ry;
            // Compares the incoming direction with the ellipse's tangent at the start, taken
            // towards decreasing angles. The deviation ignores which way along the tangent: both 0
            // and pi are a perfect fit.
            alpha[i] = std::fabs(VectorAngle(tx, ty, sy * frame.rx, -sx * frame.ry));
            deviation[i] = std::min(alpha[i], kPi - alpha[i]);
        }
        int chosen = deviation[1] < deviation[0] ? 1 : 0;
        if (chosen == 1) {
            frame.cx = -frame.cx;
            frame.cy = -frame.cy;
        }
        // An alpha over a quarter turn means the path arrives heading towards increasing angles.
        // From (-4,3) to (0,0), then to (6,0) with radii 5, the first centre gives alpha pi and
        // deviation 0, so it is chosen with an increasing sweep.
        increasing = alpha[chosen] > kPi - alpha[chosen];
    }
    FinishEndpointArc(path, frame, rotation, increasing, end);
}

// Appends every element of source (which may be path itself) through the usual appenders.
void AppendElements(ZRGPathRef path, ZRGPathRef source)
{
    // Read once, so that appending a path to itself stops at its original end.
    uint32_t verbCount = source->verbCount;
    uint32_t pointIndex = 0;
    for (uint32_t i = 0; i < verbCount && path->valid; i++) {
        ZRGPathCommand verb = source->verbs[i];
        ZRGPoint p[3];
        uint32_t n = ZRGPathCommandPointCount(verb);
        // The points are copied out before any append, because growing path moves its arrays, and
        // they are also the source's when both are the same path.
        std::copy(source->points + pointIndex, source->points + pointIndex + n, p);
        pointIndex += n;
        switch (verb) {
        case kZRGPathCommandMove:
            MoveTo(path, p[0]);
            break;
        case kZRGPathCommandLine:
            LineTo(path, p[0]);
            break;
        case kZRGPathCommandQuadratic:
            QuadraticTo(path, p[0], p[1]);
            break;
        case kZRGPathCommandCubic:
            CubicTo(path, p[0], p[1], p[2]);
            break;
        case kZRGPathCommandClose:
            Close(path);
            break;
        case kZRGPathCommandEnd:
            break;
        }
    }
}

// Returns a new path with a single reference, owned by the caller, or null with an error pending.
// The source keeps its own reference.
ZRGPathRef NewCopy(ZRGPathRef source, bool isMutable)
{
    ZRGPathRef copy;
    if (!ZRGPathCreateMutable(&copy))
        return nullptr;
    AppendElements(copy, source);
    // Append cleared the memory error and left only the latch, so the error is raised again for
    // callers that expect one.
    if (!copy->valid) {
        ZRGPathRelease(copy);
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    copy->isMutable = isMutable;
    return copy;
}

bool IsUsable(ZRGPathRef path)
{
    return path != nullptr && path->valid;
}

// Progress of a subpath copy. subpath starts at -1 so that the first move makes it 0; first and
// last are both included, and 64 bits hold the -1 along with the full uint32_t range.
struct SubpathCopy {
    ZRGPathRef path;
    int64_t subpath;
    int64_t first, last;
    bool pastLast;
};

bool ReplaySubpathElement(void* context, ZRGPathCommand command, const ZRGPoint* points, uint32_t)
{
    SubpathCopy* copy = static_cast<SubpathCopy*>(context);
    if (command == kZRGPathCommandMove)
        copy->subpath++;
    if (copy->subpath > copy->last) {
        // Tells a deliberate stop from a failed append, since both make ZRGPathIterate return
        // false.
        copy->pastLast = true;
        return false;
    }
    if (copy->subpath < copy->first)
        return true;
    switch (command) {
    case kZRGPathCommandMove:
        MoveTo(copy->path, points[0]);
        break;
    case kZRGPathCommandLine:
        LineTo(copy->path, points[0]);
        break;
    case kZRGPathCommandQuadratic:
        QuadraticTo(copy->path, points[0], points[1]);
        break;
    case kZRGPathCommandCubic:
        CubicTo(copy->path, points[0], points[1], points[2]);
        break;
    case kZRGPathCommandClose:
        Close(copy->path);
        break;
    case kZRGPathCommandEnd:
        break;
    }
    return copy->path->valid;
}

// The path is checked before the count, so even an empty list makes an immutable path invalid.
void AddPolyline(ZRGPathRef path, const ZRGPoint* points, uint32_t count, bool close)
{
    if (!BeginChange(path) || count == 0)
        return;
    MoveTo(path, points[0]);
    for (uint32_t i = 1; i < count && path->valid; i++)
        LineTo(path, points[i]);
    if (close)
        Close(path);
}

}  // namespace

// The arrays still belong to the path: an append may move them and the last release frees them.
// path must not be null.
ZRGPathElements ZRGPathPeekElements(ZRGPathRef path)
{
    return ZRGPathElements{path->verbs, path->verbCount, path->points, path->pointCount};
}

// Empties a path for reuse and keeps its arrays, so refilling it to the same size allocates
// nothing. A shared path is refused, because its other holders would see it emptied; a refusal
// leaves the validity alone.
bool ZRGPathReset(ZRGPathRef path)
{
    if (!IsUsable(path) || !path->isMutable || path->count != 1)
        return false;
    path->verbCount = 0;
    path->pointCount = 0;
    path->needsMove = true;
    path->lastMove = {0, 0};
    return true;
}

// The new path has one reference, which the caller must release. On failure out is not written.
bool ZRGPathCreateMutable(ZRGPathRef* out)
{
    void* block;
    if (!ZRMemoryAllocate(sizeof(ZRGPathRecord), &block))
        return false;
    *out = new (block) ZRGPathRecord();
    return true;
}

ZRGPathRef ZRGPathRetain(ZRGPathRef path)
{
    if (path != nullptr)
        path->count++;
    return path;
}

void ZRGPathRelease(ZRGPathRef path)
{
    if (path == nullptr || --path->count != 0)
        return;
    // The arrays go first, since they can only be reached through the record.
    ZRMemoryDeallocate(path->verbs);
    ZRMemoryDeallocate(path->points);
    path->~ZRGPathRecord();
    ZRMemoryDeallocate(path);
}

bool ZRGPathIsValid(ZRGPathRef path)
{
    return IsUsable(path);
}

bool ZRGPathIsEmpty(ZRGPathRef path)
{
    return path == nullptr || path->pointCount == 0;
}

bool ZRGPathIsMutable(ZRGPathRef path)
{
    return path != nullptr && path->isMutable;
}

// Compares verbs and coordinates exactly, with no tolerance; validity and mutability play no part.
// Null equals only null.
bool ZRGPathIsEqualTo(ZRGPathRef path, ZRGPathRef other)
{
    if (path == nullptr || other == nullptr)
        return path == other;
    return std::equal(path->verbs, path->verbs + path->verbCount, other->verbs, other->verbs + other->verbCount) &&
           std::equal(path->points, path->points + path->pointCount, other->points, other->points + other->pointCount,
                      [](ZRGPoint a, ZRGPoint b) { return a.x == b.x && a.y == b.y; });
}

bool ZRGPathGetCurrentPoint(ZRGPathRef path, ZRGPoint* out)
{
    return path != nullptr && CurrentPoint(path, out);
}

bool ZRGPathGetPreviousPoint(ZRGPathRef path, ZRGPoint* out)
{
    if (path == nullptr || path->pointCount < 2)
        return false;
    *out = path->points[path->pointCount - 2];
    return true;
}

// The box covers control points as well as end points, so it can be larger than the drawn curve: a
// quadratic from (0,0) to (10,0) with control (5,10) gives a height of 10, though the curve rises
// only to 5.
bool ZRGPathGetBoundingBox(ZRGPathRef path, ZRGRectangle* out)
{
    if (!IsUsable(path))
        return false;
    if (path->pointCount == 0) {
        *out = ZRGRectangle{{0, 0}, {0, 0}};
        return true;
    }
    ZRGPoint low = path->points[0], high = low;
    for (uint32_t i = 1; i < path->pointCount; i++) {
        low = {std::min(low.x, path->points[i].x), std::min(low.y, path->points[i].y)};
        high = {std::max(high.x, path->points[i].x), std::max(high.y, path->points[i].y)};
    }
    *out = ZRGRectangle{low, {high.x - low.x, high.y - low.y}};
    return true;
}

// An immutable path can be shared, so it only gains a reference. A mutable one is duplicated, so
// that later changes to it do not reach the copy.
ZRGPathRef ZRGPathCopy(ZRGPathRef path)
{
    if (!IsUsable(path))
        return nullptr;
    if (!path->isMutable)
        return ZRGPathRetain(path);
    return NewCopy(path, false);
}

// Takes over the caller's reference on success only; when null comes back the caller still holds
// the path.
ZRGPathRef ZRGPathCopyAndRelease(ZRGPathRef path)
{
    if (!IsUsable(path))
        return nullptr;
    if (!path->isMutable)
        return path;
    // With a single holder nobody else can be relying on further changes, so the path is frozen in
    // place and no copy is made.
    if (path->count == 1) {
        path->isMutable = false;
        return path;
    }
    ZRGPathRef copy = NewCopy(path, false);
    if (copy != nullptr)
        ZRGPathRelease(path);
    return copy;
}

ZRGPathRef ZRGPathMutableCopy(ZRGPathRef path)
{
    if (!IsUsable(path))
        return nullptr;
    return NewCopy(path, true);
}

// Makes a real copy even for a single holder, and releases the original only once the copy exists.
ZRGPathRef ZRGPathMutableCopyAndRelease(ZRGPathRef path)
{
    ZRGPathRef copy = ZRGPathMutableCopy(path);
    if (copy != nullptr)
        ZRGPathRelease(path);
    return copy;
}

// Copies subpaths first to last, counted from zero and both included. A range beyond the end, or
// with first above last, gives an empty path and still succeeds.
bool ZRGPathMutableCopySubpaths(ZRGPathRef path, uint32_t first, uint32_t last, ZRGPathRef* out)
{
    if (!IsUsable(path))
        return false;
    SubpathCopy copy = {nullptr, -1, first, last, false};
    if (!ZRGPathCreateMutable(&copy.path))
        return false;
    if (!ZRGPathIterate(path, ReplaySubpathElement, &copy) && !copy.pastLast) {
        ZRGPathRelease(copy.path);
        return ZRErrorThrowOutOfMemory();  // a replay ran out of memory
    }
    *out = copy.path;
    return true;
}

// A negative width or height is kept as given, which reverses the direction in which the corners
// are visited.
void ZRGPathAddRectangle(ZRGPathRef path, ZRGRectangle r)
{
    float right = r.origin.x + r.size.width, bottom = r.origin.y + r.size.height;
    const ZRGPoint corners[4] = {r.origin, {right, r.origin.y}, {right, bottom}, {r.origin.x, bottom}};
    AddPolyline(path, corners, 4, true);
}

void ZRGPathAddRoundedRectangle(ZRGPathRef path, ZRGRectangle r, ZRGSize radii)
{
    // Negative sizes are turned round here, so the outline runs the same way whatever the signs.
    float left = std::min(r.origin.x, r.origin.x + r.size.width);
    float right = std::max(r.origin.x, r.origin.x + r.size.width);
    float top = std::min(r.origin.y, r.origin.y + r.size.height);
    float bottom = std::max(r.origin.y, r.origin.y + r.size.height);
    float rx = std::fabs(radii.width), ry = std::fabs(radii.height);
    if (rx == 0 || ry == 0 || right == left || bottom == top) {
        ZRGPathAddRectangle(path, {{left, top}, {right - left, bottom - top}});
        return;
    }
    if (!BeginChange(path))
        return;
    // Radii that do not fit shrink together, so the corners keep their shape.
    float scale = std::min({1.0f, (right - left) / (2 * rx), (bottom - top) / (2 * ry)});
    // Example: a 100 by 20 rectangle with radii 20 by 20 gets a scale of min(1, 2.5, 0.5) = 0.5,
    // so radii 10 by 10.
    rx *= scale;
    ry *= scale;
    // The centre and start angle of one corner's quarter turn, and the point where the straight
    // side before it ends.
    struct Corner {
        float cx, cy, angle;
        ZRGPoint lineEnd;
    };
    const Corner corners[4] = {
        {right - rx, top + ry, -kHalfPi, {right - rx, top}},
        {right - rx, bottom - ry, 0, {right, bottom - ry}},
        {left + rx, bottom - ry, kHalfPi, {left + rx, bottom}},
        {left + rx, top + ry, kPi, {left, top + ry}},
    };
    MoveTo(path, {left + rx, top});
    for (const Corner& corner : corners) {
        ZRGPoint current = CurrentPointOrOrigin(path);
        // Where the radii use up a whole side, the previous arc already ends at this point, and a
        // line of no length is left out.
        if (current.x != corner.lineEnd.x || current.y != corner.lineEnd.y)
            LineTo(path, corner.lineEnd);
        AddArcPieces(path, FirstAction::kNone, {corner.cx, corner.cy}, {rx, ry}, corner.angle, kHalfPi, 0);
    }
    Close(path);
}

void ZRGPathAddEllipse(ZRGPathRef path, ZRGPoint centre, ZRGSize radii, float rotation)
{
    if (!BeginChange(path))
        return;
    AddArcPieces(path, FirstAction::kMove, centre, radii, 0, kTwoPi, Radians(rotation));
    Close(path);
}

// Begins a new subpath at the arc's start, not joined to the current point. The sweep is end -
// start as given: 350 to 10 runs backwards through 340 degrees, not forwards through 20.
void ZRGPathAddArc(ZRGPathRef path, ZRGPoint centre, ZRGSize radii, float rotation, float start, float end)
{
    if (!BeginChange(path))
        return;
    AddArcPieces(path, FirstAction::kMove, centre, radii, Radians(start), Radians(end - start), Radians(rotation));
}

// A pie slice: from the centre out to the arc's start, along the arc, and back by the close.
void ZRGPathAddSector(ZRGPathRef path, ZRGPoint centre, ZRGSize radii, float rotation, float start, float end)
{
    if (!BeginChange(path))
        return;
    MoveTo(path, centre);
    AddArcPieces(path, FirstAction::kLine, centre, radii, Radians(start), Radians(end - start), Radians(rotation));
    Close(path);
}

void ZRGPathAddSegment(ZRGPathRef path, ZRGPoint centre, ZRGSize radii, float rotation, float start, float end)
{
    if (!BeginChange(path))
        return;
    AddArcPieces(path, FirstAction::kMove, centre, radii, Radians(start), Radians(end - start), Radians(rotation));
    Close(path);
}

void ZRGPathAddLine(ZRGPathRef path, ZRGPoint start, ZRGPoint end)
{
    const ZRGPoint points[2] = {start, end};
    AddPolyline(path, points, 2, false);
}

void ZRGPathAddPolygon(ZRGPathRef path, const ZRGPoint* points, uint32_t count)
{
    AddPolyline(path, points, count, true);
}

void ZRGPathAddPolyline(ZRGPathRef path, const ZRGPoint* points, uint32_t count)
{
    AddPolyline(path, points, count, false);
}

void ZRGPathAddPath(ZRGPathRef path, ZRGPathRef other)
{
    if (!BeginChange(path))
        return;
    // A null or invalid source makes the target invalid too, so a missing part is not passed over
    // unnoticed.
    if (!IsUsable(other)) {
        path->valid = false;
        return;
    }
    AppendElements(path, other);
}

// This and the drawing calls below pass BeginChange first and then use the internal appender,
// which does not itself check for an immutable path.
void ZRGPathMoveTo(ZRGPathRef path, ZRGPoint point)
{
    if (BeginChange(path))
        MoveTo(path, point);
}

void ZRGPathLineTo(ZRGPathRef path, ZRGPoint point)
{
    if (BeginChange(path))
        LineTo(path, point);
}

void ZRGPathQuadraticTo(ZRGPathRef path, ZRGPoint control, ZRGPoint end)
{
    if (BeginChange(path))
        QuadraticTo(path, control, end);
}

void ZRGPathCubicTo(ZRGPathRef path, ZRGPoint control1, ZRGPoint control2, ZRGPoint end)
{
    if (BeginChange(path))
        CubicTo(path, control1, control2, end);
}

void ZRGPathArcTo(ZRGPathRef path, ZRGSize radii, float rotation, bool largeArc, bool sweep, ZRGPoint end)
{
    if (BeginChange(path))
        AddEndpointArc(path, radii, Radians(rotation), largeArc, sweep, end);
}

void ZRGPathArcToWithRadii(ZRGPathRef path, ZRGSize radii, float rotation, ZRGPoint end)
{
    if (BeginChange(path))
        AddSmoothArc(path, radii, Radians(rotation), end);
}

// Rounds the corner between the current point and end with an arc touching both arms, then goes on
// to end. An immutable path is left alone here and stays valid.
void ZRGPathTangentArcTo(ZRGPathRef path, ZRGPoint corner, ZRGPoint end, float radius)
{
    if (!IsUsable(path) || !path->isMutable)
        return;
    ZRGPoint start = CurrentPointOrOrigin(path);
    float ux = start.x - corner.x, uy = start.y - corner.y;
    float wx = end.x - corner.x, wy = end.y - corner.y;
    float theta = VectorAngle(ux, uy, wx, wy);
    // Distance from the corner to where the circle touches each arm. From (0,0) with corner
    // (10,0), end (10,10) and radius 5, theta is -90 degrees, d is 5, and the arc runs from (5,0)
    // to (10,5).
    float d = std::fabs(radius / std::tan(theta / 2));
    float uLength = std::sqrt(ux * ux + uy * uy), wLength = std::sqrt(wx * wx + wy * wy);
    // An arm no longer than d has no such point on it, so its far end is used instead.
    ZRGPoint t1 = uLength > d ? ZRGPoint{corner.x + ux * d / uLength, corner.y + uy * d / uLength} : start;
    ZRGPoint t2 = wLength > d ? ZRGPoint{corner.x + wx * d / wLength, corner.y + wy * d / wLength} : end;
    LineTo(path, t1);
    // theta is negative when the turn at the corner runs towards increasing angles, as in the
    // example above, so its sign gives the sweep.
    AddEndpointArc(path, {radius, radius}, 0, false, theta < 0, t2);
    LineTo(path, end);
}

void ZRGPathCloseSubpath(ZRGPathRef path)
{
    if (BeginChange(path))
        Close(path);
}

bool ZRGPathTransform(ZRGPathRef path, ZRGAffineTransform transform)
{
    if (!IsUsable(path) || !path->isMutable)
        return false;
    for (uint32_t i = 0; i < path->pointCount; i++)
        path->points[i] = ZRGPointApplyAffineTransform(path->points[i], transform);
    // The remembered start must move with the points, or a line after a close would begin at the
    // old place.
    path->lastMove = ZRGPointApplyAffineTransform(path->lastMove, transform);
    return true;
}

// Calls back once for each verb and then with kZRGPathCommandEnd. False means an unusable path or
// a callback that stopped early.
bool ZRGPathIterate(ZRGPathRef path, ZRGPathIterateCallback callback, void* context)
{
    if (!IsUsable(path))
        return false;
    uint32_t pointIndex = 0;
    for (uint32_t i = 0; i < path->verbCount; i++) {
        ZRGPathCommand verb = path->verbs[i];
        uint32_t n = ZRGPathCommandPointCount(verb);
        // The pointer leads into the path's own array, so the callback must copy the points it
        // keeps and must not append to this path.
        if (!callback(context, verb, n != 0 ? path->points + pointIndex : nullptr, n))
            return false;
        pointIndex += n;
    }
    return callback(context, kZRGPathCommandEnd, nullptr, 0);
}
