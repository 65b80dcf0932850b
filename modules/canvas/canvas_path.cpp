// Path values. Makers build a new mutable graphics path and keep an immutable copy of it; edits
// take a mutable copy, change it and keep a copy of the result. A graphics path that could not
// grow is reported as running out of memory, never as a silent success.
#include "canvas/canvas_path.h"

#include <new>
#include <vector>

#include "canvas/canvas_geometry.h"
#include "canvas_private.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/proper_list.h"
#include "graphics/path.h"

namespace {

// A mutable graphics path for the length of one operation.
class WorkPath {
public:
    // Starts from an empty path; Ok() reports whether it was made, so nothing may be drawn before
    // checking it.
    WorkPath() { m_ok = ZRGPathCreateMutable(&m_path); }
    explicit WorkPath(ZRCanvasPathRef from)
    {
        // The copy belongs to this object, so drawing into it leaves the value behind from, and
        // every other holder of that value, unchanged.
        m_path = ZRGPathMutableCopy(ZRCanvasPathGetGPath(from));
        // The error is raised only when the copy is missing; the || skips the throw otherwise.
        m_ok = m_path != nullptr || ZRErrorThrowOutOfMemory();
    }
    // Copying is ruled out because two objects holding the same m_path would each release it in
    // their destructors.
    WorkPath(const WorkPath&) = delete;
    WorkPath& operator=(const WorkPath&) = delete;
    // Runs on success and failure alike, so a half-drawn path is dropped whenever a callback or a
    // check ends the operation early.
    ~WorkPath() { ZRGPathRelease(m_path); }

    bool Ok() const { return m_ok; }
    ZRGPathRef Get() const { return m_path; }

    // Turns the finished work into a path value, written to out. Returns false with an error
    // pending if the path is no longer valid or the value can't be made; callers then leave their
    // results alone.
    bool Make(ZRCanvasPathRef* out) const
    {
        // The drawing calls return nothing that is checked at their call sites, so a path that
        // failed to grow shows up here. This one test covers all of them, and it has to come
        // before the value is created.
        if (ZRGPathIsValid(m_path) && ZRCanvasPathCreateWithGPath(m_path, out))
            return true;
        // An error that is already pending is kept, since it says more than a general out of
        // memory. Only a failure that raised nothing gets that error.
        return ZRErrorIsPending() ? false : ZRErrorThrowOutOfMemory();
    }

private:
    // Owned by this object; Get() lends it out without passing on a reference.
    ZRGPathRef m_path = nullptr;
    bool m_ok = false;
};

// Runs shape on a fresh path and stores the result in out. shape returns false once it has raised
// its own error, and then out stays unwritten. Shapes that only add geometry return true and leave
// the growth check to WorkPath::Make.
template <typename Shape>
void Make(ZRCanvasPathRef* out, Shape shape)
{
    WorkPath work;
    if (work.Ok() && shape(work.Get()))
        work.Make(out);
}

// Copy, change, replace: edit works on a private copy, and the caller's handle changes only after
// the new value exists. If any step fails, *path still holds the old value, so no caller sees a
// half-made edit.
template <typename Change>
void Edit(ZRCanvasPathRef* path, Change edit)
{
    WorkPath work(*path);
    if (!work.Ok() || !edit(work.Get()))
        return;
    // Stays uninitialised until work.Make succeeds, so it may be read only inside the branch
    // below.
    ZRCanvasPathRef made;
    // ZRCanvasReplace takes over the reference to made and releases the old value, so neither is
    // released here.
    if (work.Make(&made))
        ZRCanvasReplace(path, made);
}

ZRGPoint Point(ZRCanvasPointRef point)
{
    return ZRCanvasPointGetGPoint(point);
}

// How the ends of an arc are joined: kArc leaves them open, kSector joins them through the centre,
// and kSegment joins them with a straight chord.
enum class ArcShape { kArc, kSector, kSegment };

// Builds all three arc shapes from the same curve. After the arc, the path's current point is the
// arc's end, and the steps that follow rely on that.
void MakeArc(ZRCanvasPointRef center, ZRGSize radii, float start, float end, ArcShape shape, ZRCanvasPathRef* out)
{
    Make(out, [&](ZRGPathRef path) {
        ZRGPathAddArc(path, Point(center), radii, 0, start, end);
        // For a sector the outline runs from the arc's end to the centre, and the close below then
        // adds the second straight side back to the arc's start.
        if (shape == ArcShape::kSector)
            ZRGPathLineTo(path, Point(center));
        // Both the sector and the segment are closed. With no line to the centre before it, the
        // segment's close is the chord itself.
        if (shape != ArcShape::kArc)
            ZRGPathCloseSubpath(path);
        return true;
    });
}

// Same as MakeArc with the radii taken from a list. If the list can't be parsed, nothing is drawn
// and out stays unwritten.
void MakeArcWithList(ZRCanvasPointRef center, ZRProperListRef radii, float start, float end, ArcShape shape,
                     ZRCanvasPathRef* out)
{
    ZRGSize r;
    if (ZRCanvasParseRadiiList(radii, &r.width, &r.height))
        MakeArc(center, r, start, end, shape, out);
}

// Shared by the transform, scale, rotate and translate edits. The result of ZRGPathTransform is
// checked directly, and a failure becomes an out of memory error, which keeps Edit from replacing
// the value.
void MapThrough(ZRCanvasPathRef* path, ZRGAffineTransform transform)
{
    Edit(path, [&](ZRGPathRef work) { return ZRGPathTransform(work, transform) || ZRErrorThrowOutOfMemory(); });
}

}  // namespace

extern "C" {

// Hands out the shared empty path with a reference for the caller. Sharing works because edits
// replace the handle's value and don't draw into the shared one.
void ZRCanvasPathMakeEmpty(ZRCanvasPathRef* out)
{
    *out = ZRRetain(ZRCanvasEmptyPath());
}

// The parser draws straight into the working path. If it fails part way, the segments already read
// are released with that path and out isn't written.
void ZRCanvasPathMakeWithInstructionsAsString(ZRStringRef instructions, ZRCanvasPathRef* out)
{
    Make(out, [&](ZRGPathRef path) { return ZRCanvasPathParseSVG(instructions, path); });
}

void ZRCanvasPathMakeWithRectangle(ZRCanvasRectangleRef rect, ZRCanvasPathRef* out)
{
    Make(out, [&](ZRGPathRef path) {
        ZRGPathAddRectangle(path, ZRCanvasRectangleGetGRectangle(rect));
        return true;
    });
}

// Equal radii on both axes, passed to the general form so that there is one place that draws the
// corners.
void ZRCanvasPathMakeWithRoundedRectangle(ZRCanvasRectangleRef rect, float radius, ZRCanvasPathRef* out)
{
    ZRCanvasPathMakeWithRoundedRectangleWithRadii(rect, radius, radius, out);
}

void ZRCanvasPathMakeWithRoundedRectangleWithRadii(ZRCanvasRectangleRef rect, float radiusX, float radiusY,
                                                   ZRCanvasPathRef* out)
{
    Make(out, [&](ZRGPathRef path) {
        ZRGPathAddRoundedRectangle(path, ZRCanvasRectangleGetGRectangle(rect), {radiusX, radiusY});
        return true;
    });
}

void ZRCanvasPathMakeWithRoundedRectangleWithRadiiAsList(ZRCanvasRectangleRef rect, ZRProperListRef radii,
                                                         ZRCanvasPathRef* out)
{
    // Filled in by the parser, and meaningful only when it returns true.
    float x, y;
    if (ZRCanvasParseRadiiList(radii, &x, &y))
        ZRCanvasPathMakeWithRoundedRectangleWithRadii(rect, x, y, out);
}

void ZRCanvasPathMakeWithEllipse(ZRCanvasPointRef center, float radiusX, float radiusY, ZRCanvasPathRef* out)
{
    Make(out, [&](ZRGPathRef path) {
        ZRGPathAddEllipse(path, Point(center), {radiusX, radiusY}, 0);
        return true;
    });
}

void ZRCanvasPathMakeWithEllipseWithRadiiAsList(ZRCanvasPointRef center, ZRProperListRef radii, ZRCanvasPathRef* out)
{
    float x, y;
    if (ZRCanvasParseRadiiList(radii, &x, &y))
        ZRCanvasPathMakeWithEllipse(center, x, y, out);
}

// A circle is the ellipse with both radii equal, so it shares that maker's path and error
// handling.
void ZRCanvasPathMakeWithCircle(ZRCanvasPointRef center, float radius, ZRCanvasPathRef* out)
{
    ZRCanvasPathMakeWithEllipse(center, radius, radius, out);
}

void ZRCanvasPathMakeWithLine(ZRCanvasPointRef start, ZRCanvasPointRef end, ZRCanvasPathRef* out)
{
    Make(out, [&](ZRGPathRef path) {
        ZRGPathAddLine(path, Point(start), Point(end));
        return true;
    });
}

// Reads and checks the whole list before any path is made, so a bad element costs no drawing.
// close picks a polygon, whose last point joins the first, over an open polyline.
void ZRCanvasPathMakeWithPoints(bool close, ZRProperListRef points, ZRCanvasPathRef* out)
{
    uint32_t count = ZRProperListGetLength(points);
    std::vector<ZRGPoint> read;
    try {
        // Reserving here keeps the only allocation inside the try; the push_back calls below stay
        // within count and so never allocate.
        read.reserve(count);
    } catch (const std::bad_alloc&) {
        ZRErrorThrowOutOfMemory();
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        ZRValueRef element = ZRProperListFetchElementAtIndex(points, i);
        // The type must be checked before the casts below, which check nothing themselves. One
        // element that isn't a point rejects the whole list.
        if (!ZRCanvasValueIsOfType(element, kZRCanvasPointTypeInfo)) {
            ZRCanvasThrow(kZRCanvasPathPointListFormatErrorTypeInfo);
            return;
        }
        read.push_back(ZRCanvasPointGetGPoint(static_cast<ZRCanvasPointRef>(static_cast<ZRCustomValueRef>(element))));
    }
    Make(out, [&](ZRGPathRef path) {
        (close ? ZRGPathAddPolygon : ZRGPathAddPolyline)(path, read.data(), count);
        return true;
    });
}

void ZRCanvasPathMakeWithArcWithRadius(ZRCanvasPointRef center, float radius, float startAngle, float endAngle,
                                       ZRCanvasPathRef* out)
{
    MakeArc(center, {radius, radius}, startAngle, endAngle, ArcShape::kArc, out);
}

void ZRCanvasPathMakeWithArcWithRadiiAsList(ZRCanvasPointRef center, ZRProperListRef radii, float startAngle,
                                            float endAngle, ZRCanvasPathRef* out)
{
    MakeArcWithList(center, radii, startAngle, endAngle, ArcShape::kArc, out);
}

void ZRCanvasPathMakeWithSectorWithRadius(ZRCanvasPointRef center, float radius, float startAngle, float endAngle,
                                          ZRCanvasPathRef* out)
{
    MakeArc(center, {radius, radius}, startAngle, endAngle, ArcShape::kSector, out);
}

void ZRCanvasPathMakeWithSectorWithRadiiAsList(ZRCanvasPointRef center, ZRProperListRef radii, float startAngle,
                                               float endAngle, ZRCanvasPathRef* out)
{
    MakeArcWithList(center, radii, startAngle, endAngle, ArcShape::kSector, out);
}

void ZRCanvasPathMakeWithSegmentWithRadius(ZRCanvasPointRef center, float radius, float startAngle, float endAngle,
                                           ZRCanvasPathRef* out)
{
    MakeArc(center, {radius, radius}, startAngle, endAngle, ArcShape::kSegment, out);
}

void ZRCanvasPathMakeWithSegmentWithRadiiAsList(ZRCanvasPointRef center, ZRProperListRef radii, float startAngle,
                                                float endAngle, ZRCanvasPathRef* out)
{
    MakeArcWithList(center, radii, startAngle, endAngle, ArcShape::kSegment, out);
}

// Copies the subpaths from first to last into a new path value. It bypasses WorkPath because the
// graphics call makes the mutable copy itself, so the release has to be done by hand here.
void ZRCanvasPathGetSubpaths(int32_t first, int32_t last, ZRCanvasPathRef path, ZRCanvasPathRef* out)
{
    ZRGPathRef subpaths = nullptr;
    if (!ZRGPathMutableCopySubpaths(ZRCanvasPathGetGPath(path), uint32_t(first), uint32_t(last), &subpaths)) {
        // The copy may fail with an error of its own; out of memory is raised only if none is
        // pending.
        if (!ZRErrorIsPending())
            ZRErrorThrowOutOfMemory();
        return;
    }
    if (!ZRCanvasPathCreateWithGPath(subpaths, out) && !ZRErrorIsPending())
        ZRErrorThrowOutOfMemory();
    // Reached whether or not the value was made, because the copy's reference still belongs to
    // this function.
    ZRGPathRelease(subpaths);
}

// A single subpath is the range whose two ends are equal: index 2 asks for 2 to 2.
void ZRCanvasPathGetSubpath(int32_t index, ZRCanvasPathRef path, ZRCanvasPathRef* out)
{
    ZRCanvasPathGetSubpaths(index, index, path, out);
}

// out is written only when the graphics path yields a box.
void ZRCanvasPathGetBoundingBox(ZRCanvasPathRef path, ZRCanvasRectangleRef* out)
{
    ZRGRectangle box;
    if (ZRGPathGetBoundingBox(ZRCanvasPathGetGPath(path), &box))
        ZRCanvasRectangleCreate(box, out);
}

void ZRCanvasPathGetInstructionsAsString(ZRCanvasPathRef path, ZRStringRef* out)
{
    ZRCanvasPathToSVG(ZRCanvasPathGetGPath(path), out);
}

void ZRCanvasPathTransform(ZRCanvasPathRef* path, ZRCanvasTransformRef transform)
{
    MapThrough(path, ZRCanvasTransformGetGTransform(transform));
}

void ZRCanvasPathScale(ZRCanvasPathRef* path, float x, float y)
{
    MapThrough(path, ZRGAffineTransformMakeScale(x, y));
}

void ZRCanvasPathScaleWithList(ZRCanvasPathRef* path, ZRProperListRef scale)
{
    float x, y;
    if (ZRCanvasParseScaleList(scale, &x, &y))
        MapThrough(path, ZRGAffineTransformMakeScale(x, y));
}

// The angle is passed on in degrees with no conversion here.
void ZRCanvasPathRotate(ZRCanvasPathRef* path, float degrees)
{
    MapThrough(path, ZRGAffineTransformMakeRotation(degrees));
}

void ZRCanvasPathTranslate(ZRCanvasPathRef* path, float x, float y)
{
    MapThrough(path, ZRGAffineTransformMakeTranslation(x, y));
}

void ZRCanvasPathTranslateWithList(ZRCanvasPathRef* path, ZRProperListRef translation)
{
    float x, y;
    if (ZRCanvasParseTranslationList(translation, &x, &y))
        MapThrough(path, ZRGAffineTransformMakeTranslation(x, y));
}

// Adding a path to itself works: work is a separate copy, so the source being read doesn't grow
// during the append.
void ZRCanvasPathAddPath(ZRCanvasPathRef source, ZRCanvasPathRef* destination)
{
    Edit(destination, [&](ZRGPathRef work) {
        ZRGPathAddPath(work, ZRCanvasPathGetGPath(source));
        return true;
    });
}

void ZRCanvasPathMoveTo(ZRCanvasPointRef point, ZRCanvasPathRef* path)
{
    Edit(path, [&](ZRGPathRef work) {
        ZRGPathMoveTo(work, Point(point));
        return true;
    });
}

void ZRCanvasPathLineTo(ZRCanvasPointRef point, ZRCanvasPathRef* path)
{
    Edit(path, [&](ZRGPathRef work) {
        ZRGPathLineTo(work, Point(point));
        return true;
    });
}

// Despite the name, the curve is a quadratic Bezier with through as its control point: it bends
// towards that point but in general doesn't pass through it.
void ZRCanvasPathCurveThroughPoint(ZRCanvasPointRef through, ZRCanvasPointRef to, ZRCanvasPathRef* path)
{
    Edit(path, [&](ZRGPathRef work) {
        ZRGPathQuadraticTo(work, Point(through), Point(to));
        return true;
    });
}

// A cubic Bezier: throughA shapes the departure from the current point and throughB the arrival at
// to.
void ZRCanvasPathCurveThroughPoints(ZRCanvasPointRef throughA, ZRCanvasPointRef throughB, ZRCanvasPointRef to,
                                    ZRCanvasPathRef* path)
{
    Edit(path, [&](ZRGPathRef work) {
        ZRGPathCubicTo(work, Point(throughA), Point(throughB), Point(to));
        return true;
    });
}

// through is the corner between two tangent lines, the first from the current point and the second
// on to to; the arc of the given radius rounds that corner.
void ZRCanvasPathArcTo(ZRCanvasPointRef through, ZRCanvasPointRef to, float radius, ZRCanvasPathRef* path)
{
    Edit(path, [&](ZRGPathRef work) {
        ZRGPathTangentArcTo(work, Point(through), Point(to), radius);
        return true;
    });
}

void ZRCanvasPathEllipticArcToWithRadiiAsList(ZRCanvasPointRef to, ZRProperListRef radii, float rotation,
                                              ZRCanvasPathRef* path)
{
    ZRGSize r;
    // Parsed before Edit, so a bad list ends the call without copying the path.
    if (!ZRCanvasParseRadiiList(radii, &r.width, &r.height))
        return;
    Edit(path, [&](ZRGPathRef work) {
        ZRGPathArcToWithRadii(work, r, rotation, Point(to));
        return true;
    });
}

void ZRCanvasPathEllipticArcToWithFlagsWithRadiiAsList(ZRCanvasPointRef to, ZRProperListRef radii, float rotation,
                                                       bool largest, bool clockwise, ZRCanvasPathRef* path)
{
    ZRGSize r;
    if (!ZRCanvasParseRadiiList(radii, &r.width, &r.height))
        return;
    // The same graphics call as the SVG reader's arc command, where largest and clockwise are the
    // fourth and fifth operands.
    Edit(path, [&](ZRGPathRef work) {
        ZRGPathArcTo(work, r, rotation, largest, clockwise, Point(to));
        return true;
    });
}

void ZRCanvasPathClosePath(ZRCanvasPathRef* path)
{
    Edit(path, [](ZRGPathRef work) {
        ZRGPathCloseSubpath(work);
        return true;
    });
}

}  // extern "C"
