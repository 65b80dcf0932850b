// Cutting paths down to the device area a draw can touch. The path is mapped to device space and
// flattened there (curve pieces that lie wholly off the area become their chords, which changes no
// winding inside it); fills are cut with the area's four edges, strokes into the runs that cross
// the area, dashed from where each run starts along the whole subpath. The result goes back to
// user space, so that Cairo strokes it with the pen of the device transform.
#include "device_path.h"

#include <algorithm>
#include <cmath>

#include "path_storage.h"

namespace {

constexpr double kFlatness = 0.1;  // device pixels
constexpr int kMaxDepth = 32;
// A run that would break into more dashes than this strokes solid, as Cairo does with dashes too
// fine to draw.
constexpr double kMaxDashes = 100000;

struct Point {
    double x, y;
};

struct Box {
    double left, top, right, bottom;
};

struct Polyline {
    std::vector<Point> points;
    bool closed = false;
    // What the segment ending at each point adds in user-space length beyond its chord, for curve
    // pieces cut to their chords off the area (a dash pattern must still count them in full);
    // points past the end add nothing.
    std::vector<double> extra;
};

struct Matrix {
    double a, b, c, d, tx, ty;
};

Point Map(const ZRGAffineTransform& t, ZRGPoint p)
{
    return {double(t.a) * p.x + double(t.c) * p.y + t.tx, double(t.b) * p.x + double(t.d) * p.y + t.ty};
}

Point Lerp(Point a, Point b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Whether all the points lie beyond one edge of the box, so that their hull misses it.
bool OffOneSide(const Point* p, int count, const Box& box)
{
    bool left = true, right = true, above = true, below = true;
    for (int i = 0; i < count; i++) {
        left = left && p[i].x < box.left;
        right = right && p[i].x > box.right;
        above = above && p[i].y < box.top;
        below = below && p[i].y > box.bottom;
    }
    return left || right || above || below;
}

double DistanceToLine(Point p, Point a, Point b)
{
    double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    if (length == 0)
        return std::hypot(p.x - a.x, p.y - a.y);
    return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
}

// The user-space length of a cubic given in device space, by Gauss-Legendre over its two halves.
double UserCurveLength(const Point (&p)[4], const Matrix& inverse)
{
    static const double kNodes[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267, 0.9602898564975363};
    static const double kWeights[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745, 0.1012285362903763};
    Point d[3];
    for (int i = 0; i < 3; i++) {
        double dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y;
        d[i] = {inverse.a * dx + inverse.c * dy, inverse.b * dx + inverse.d * dy};
    }
    double length = 0;
    for (double half : {0.25, 0.75}) {
        for (int i = 0; i < 4; i++) {
            for (double side : {-1.0, 1.0}) {
                double t = half + side * kNodes[i] * 0.25, u = 1 - t;
                double x = 3 * (u * u * d[0].x + 2 * u * t * d[1].x + t * t * d[2].x);
                double y = 3 * (u * u * d[0].y + 2 * u * t * d[1].y + t * t * d[2].y);
                length += kWeights[i] * 0.25 * std::hypot(x, y);
            }
        }
    }
    return length;
}

// Flattens a cubic onto the polyline. With an inverse, a piece cut to its chord records what it
// adds to the user-space length.
void FlattenCubic(const Point (&p)[4], const Box& box, int depth, const Matrix* inverse, Polyline* out)
{
    const bool off = OffOneSide(p, 4, box);
    if (depth >= kMaxDepth || off ||
        std::max(DistanceToLine(p[1], p[0], p[3]), DistanceToLine(p[2], p[0], p[3])) <= kFlatness) {
        out->points.push_back(p[3]);
        if (off && inverse != nullptr) {
            double dx = p[3].x - p[0].x, dy = p[3].y - p[0].y;
            double chord = std::hypot(inverse->a * dx + inverse->c * dy, inverse->b * dx + inverse->d * dy);
            double beyond = UserCurveLength(p, *inverse) - chord;
            if (beyond > 0) {
                out->extra.resize(out->points.size());
                out->extra.back() = beyond;
            }
        }
        return;
    }
    Point ab = Lerp(p[0], p[1], 0.5), bc = Lerp(p[1], p[2], 0.5), cd = Lerp(p[2], p[3], 0.5);
    Point abc = Lerp(ab, bc, 0.5), bcd = Lerp(bc, cd, 0.5), middle = Lerp(abc, bcd, 0.5);
    FlattenCubic({p[0], ab, abc, middle}, box, depth + 1, inverse, out);
    FlattenCubic({middle, bcd, cd, p[3]}, box, depth + 1, inverse, out);
}

// The subpaths in device space, curves flattened; false when a point is not finite (such a path
// is not drawn).
bool Flatten(ZRGPathRef path, const ZRGAffineTransform& device, const Box& box, const Matrix* inverse,
             std::vector<Polyline>* out)
{
    ZRGPathElements e = ZRGPathPeekElements(path);
    for (uint32_t i = 0; i < e.pointCount; i++) {
        Point p = Map(device, e.points[i]);
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    }
    const ZRGPoint* p = e.points;
    Point start = Map(device, {0, 0}), current = start;
    auto open = [&]() -> Polyline& {
        if (out->empty() || out->back().closed)
            out->push_back(Polyline{{current}, false, {}});
        return out->back();
    };
    for (uint32_t i = 0; i < e.verbCount; i++) {
        switch (e.verbs[i]) {
        case kZRGPathCommandMove:
            start = current = Map(device, p[0]);
            out->push_back(Polyline{{current}, false, {}});
            break;
        case kZRGPathCommandLine:
            open().points.push_back(Map(device, p[0]));
            current = out->back().points.back();
            break;
        case kZRGPathCommandQuadratic: {
            Point control = Map(device, p[0]), end = Map(device, p[1]);
            FlattenCubic({current, Lerp(current, control, 2.0 / 3), Lerp(end, control, 2.0 / 3), end}, box, 0, inverse,
                         &open());
            current = end;
            break;
        }
        case kZRGPathCommandCubic: {
            Point end = Map(device, p[2]);
            FlattenCubic({current, Map(device, p[0]), Map(device, p[1]), end}, box, 0, inverse, &open());
            current = end;
            break;
        }
        case kZRGPathCommandClose:
            if (!out->empty() && !out->back().closed)
                out->back().closed = true;
            current = start;
            break;
        case kZRGPathCommandEnd:
            break;
        }
        p += ZRGPathCommandPointCount(e.verbs[i]);
    }
    return true;
}

// Distance inside one edge of the box (0 left, 1 right, 2 top, 3 bottom); negative outside.
double Inside(Point p, const Box& box, int edge)
{
    switch (edge) {
    case 0:
        return p.x - box.left;
    case 1:
        return box.right - p.x;
    case 2:
        return p.y - box.top;
    default:
        return box.bottom - p.y;
    }
}

// The polygon cut by each edge of the box in turn.
std::vector<Point> ClipPolygon(std::vector<Point> polygon, const Box& box)
{
    std::vector<Point> cut;
    for (int edge = 0; edge < 4; edge++) {
        cut.clear();
        for (size_t i = 0; i < polygon.size(); i++) {
            Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            double da = Inside(a, box, edge), db = Inside(b, box, edge);
            if (da >= 0)
                cut.push_back(a);
            if ((da >= 0) != (db >= 0))
                cut.push_back(Lerp(a, b, da / (da - db)));
        }
        polygon.swap(cut);
    }
    return polygon;
}

// The part of the segment inside the box as a parameter range; false when it misses the box.
bool ClipSegment(Point a, Point b, const Box& box, double* t0, double* t1)
{
    double low = 0, high = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double r = q[i] / p[i];
        if (p[i] < 0)
            low = std::max(low, r);
        else
            high = std::min(high, r);
    }
    if (low > high)
        return false;
    *t0 = low;
    *t1 = high;
    return true;
}

double UserLength(const Matrix& inverse, Point a, Point b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    return std::hypot(inverse.a * dx + inverse.c * dy, inverse.b * dx + inverse.d * dy);
}

struct Run {
    Polyline line;
    double start;  // user-space length along the subpath where the run begins
};

// The runs of a subpath that cross the box, with where each begins along it.
void ClipStroke(const Polyline& line, const Matrix& inverse, const Box& box, std::vector<Run>* runs)
{
    const std::vector<Point>& p = line.points;
    if (p.size() == 1) {
        if (!OffOneSide(p.data(), 1, box))
            runs->push_back(Run{line, 0});
        return;
    }
    const size_t segments = line.closed ? p.size() : p.size() - 1;
    bool running = false, allInside = true;
    double along = 0;
    for (size_t i = 0; i < segments; i++) {
        Point a = p[i], b = p[(i + 1) % p.size()];
        double length = UserLength(inverse, a, b), t0, t1;
        double beyond = i + 1 < line.extra.size() ? line.extra[i + 1] : 0;  // off the box: never in a run
        if (!ClipSegment(a, b, box, &t0, &t1)) {
            running = allInside = false;
        } else {
            if (!running || t0 > 0)
                runs->push_back(Run{Polyline{{Lerp(a, b, t0)}, false, {}}, along + length * t0});
            runs->back().line.points.push_back(Lerp(a, b, t1));
            running = t1 >= 1;
            allInside = allInside && t0 <= 0 && t1 >= 1;
        }
        along += length + beyond;
    }
    // A closed subpath wholly inside is one run and keeps its closing join.
    if (line.closed && allInside) {
        runs->back().line.points.pop_back();
        runs->back().line.closed = true;
    }
}

// The dashes of a run: its on intervals, from the phase plus where the run begins.
void DashRun(const Run& run, const Matrix& inverse, const std::vector<double>& dashes, double phase,
             std::vector<Polyline>* out)
{
    double total = 0;
    for (double length : dashes)
        total += length;
    const std::vector<Point>& p = run.line.points;
    const size_t segments = run.line.closed ? p.size() : p.size() - 1;
    std::vector<double> lengths(segments);
    double runLength = 0;
    for (size_t i = 0; i < segments; i++) {
        lengths[i] = UserLength(inverse, p[i], p[(i + 1) % p.size()]);
        runLength += lengths[i];
    }
    if (runLength / total * double(dashes.size()) > kMaxDashes) {
        out->push_back(run.line);
        return;
    }
    double offset = std::fmod(phase + run.start, total);
    if (offset < 0)
        offset += total;
    size_t index = 0;
    double left = dashes[0];
    while (offset >= left) {
        offset -= left;
        index = (index + 1) % dashes.size();
        left = dashes[index];
    }
    left -= offset;
    const size_t first = out->size();
    const bool startsOn = index % 2 == 0;
    bool drawing = false;
    for (size_t i = 0; i < segments; i++) {
        Point a = p[i], b = p[(i + 1) % p.size()];
        double at = 0;
        while (at < lengths[i]) {
            // The segment's last piece ends exactly at its end, however the sum rounds.
            bool last = left >= lengths[i] - at;
            double step = last ? lengths[i] - at : left;
            if (index % 2 == 0) {
                if (!drawing)
                    out->push_back(Polyline{{Lerp(a, b, at / lengths[i])}, false, {}});
                out->back().points.push_back(last ? b : Lerp(a, b, (at + step) / lengths[i]));
                drawing = true;
            }
            at = last ? lengths[i] : at + step;
            left -= step;
            if (left <= 0) {
                index = (index + 1) % dashes.size();
                left = dashes[index];
                drawing = false;
            }
        }
    }
    // Round a closed subpath, a dash running through its start is one dash with its join there.
    if (run.line.closed && startsOn && drawing && out->size() > first) {
        Polyline& last = out->back();
        if (out->size() == first + 1) {
            last.points.pop_back();
            last.closed = true;
        } else {
            const std::vector<Point>& opening = (*out)[first].points;
            last.points.insert(last.points.end(), opening.begin() + 1, opening.end());
            out->erase(out->begin() + static_cast<std::ptrdiff_t>(first));
        }
    }
}

void AppendPolyline(cairo_t* cr, const Polyline& line, const Matrix& inverse)
{
    for (size_t i = 0; i < line.points.size(); i++) {
        Point p = line.points[i];
        double x = inverse.a * p.x + inverse.c * p.y + inverse.tx;
        double y = inverse.b * p.x + inverse.d * p.y + inverse.ty;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    if (line.closed)
        cairo_close_path(cr);
}

}  // namespace

bool ZRGRectangleFitsCairo(ZRGRectangle device)
{
    return std::fabs(device.origin.x) <= kZRGCairoReach && std::fabs(device.origin.y) <= kZRGCairoReach &&
           std::fabs(double(device.origin.x) + device.size.width) <= kZRGCairoReach &&
           std::fabs(double(device.origin.y) + device.size.height) <= kZRGCairoReach;
}

bool ZRGPathFitsCairo(ZRGPathRef path, ZRGAffineTransform device)
{
    ZRGRectangle bounds;
    if (!ZRGPathGetBoundingBox(path, &bounds))
        return true;
    // A bound on the mapped points from the largest coordinates, cheaper than mapping the box.
    const double x =
        std::max(std::fabs(double(bounds.origin.x)), std::fabs(double(bounds.origin.x) + bounds.size.width));
    const double y =
        std::max(std::fabs(double(bounds.origin.y)), std::fabs(double(bounds.origin.y) + bounds.size.height));
    return std::fabs(device.a) * x + std::fabs(device.c) * y + std::fabs(device.tx) <= kZRGCairoReach &&
           std::fabs(device.b) * x + std::fabs(device.d) * y + std::fabs(device.ty) <= kZRGCairoReach;
}

void ZRGAppendPathWithin(cairo_t* cr, ZRGPathRef path, ZRGAffineTransform device, ZRGRectangle area, bool fill,
                         const std::vector<double>& dashes, double phase)
{
    const Box box = {area.origin.x, area.origin.y, double(area.origin.x) + area.size.width,
                     double(area.origin.y) + area.size.height};
    const double det = double(device.a) * device.d - double(device.b) * device.c;
    const Matrix inverse = {device.d / det,
                            -device.b / det,
                            -device.c / det,
                            device.a / det,
                            (double(device.c) * device.ty - double(device.d) * device.tx) / det,
                            (double(device.b) * device.tx - double(device.a) * device.ty) / det};
    std::vector<Polyline> lines;
    if (!Flatten(path, device, box, dashes.empty() ? nullptr : &inverse, &lines))
        return;
    if (fill) {
        for (Polyline& line : lines) {
            line.points = ClipPolygon(std::move(line.points), box);
            line.closed = true;
            if (line.points.size() >= 3)
                AppendPolyline(cr, line, inverse);
        }
        return;
    }
    std::vector<Run> runs;
    for (const Polyline& line : lines)
        ClipStroke(line, inverse, box, &runs);
    for (const Run& run : runs) {
        if (dashes.empty()) {
            AppendPolyline(cr, run.line, inverse);
            continue;
        }
        std::vector<Polyline> pieces;
        DashRun(run, inverse, dashes, phase, &pieces);
        for (const Polyline& piece : pieces)
            AppendPolyline(cr, piece, inverse);
    }
}
