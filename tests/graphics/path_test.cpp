// Paths: the elements each construction call appends, the arcs' geometry (checked by the points
// the curves pass through), the validity latch, sharing of immutable copies, and subpath copies.
#include "graphics/path.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/allocation_faults.h"

namespace {

struct Element {
    ZRGPathCommand command;
    std::vector<ZRGPoint> points;
};

struct PathHolder {
    ZRGPathRef path = nullptr;
    PathHolder() { EXPECT_TRUE(ZRGPathCreateMutable(&path)); }
    explicit PathHolder(ZRGPathRef held) : path(held) {}
    ~PathHolder() { ZRGPathRelease(path); }
};

bool Record(void* context, ZRGPathCommand command, const ZRGPoint* points, uint32_t count)
{
    static_cast<std::vector<Element>*>(context)->push_back({command, std::vector<ZRGPoint>(points, points + count)});
    return true;
}

std::vector<Element> Elements(ZRGPathRef path)
{
    std::vector<Element> elements;
    EXPECT_TRUE(ZRGPathIterate(path, Record, &elements));
    return elements;
}

// The commands as letters (M, L, C, Q, Z; the end is left out), to compare shapes at a glance.
std::string Commands(ZRGPathRef path)
{
    std::string letters;
    for (const Element& e : Elements(path))
        letters += "\0MLCQZ"[e.command];
    if (!letters.empty() && letters.back() == '\0')
        letters.pop_back();
    return letters;
}

void ExpectPoint(ZRGPoint p, float x, float y, float tolerance = 1e-4f)
{
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
}

// The point of a cubic at t = 1/2, to check that an arc piece passes through the circle.
ZRGPoint CubicMiddle(ZRGPoint p0, const std::vector<ZRGPoint>& c)
{
    return {(p0.x + 3 * c[0].x + 3 * c[1].x + c[2].x) / 8, (p0.y + 3 * c[0].y + 3 * c[1].y + c[2].y) / 8};
}

// Every cubic of the path runs along the circle of the given centre and radius.
void ExpectOnCircle(ZRGPathRef path, ZRGPoint centre, float radius, float tolerance)
{
    ZRGPoint current = {0, 0};
    for (const Element& e : Elements(path)) {
        if (e.command == kZRGPathCommandCubic) {
            for (ZRGPoint p : {e.points[2], CubicMiddle(current, e.points)})
                EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), radius, tolerance);
        }
        if (!e.points.empty())
            current = e.points.back();
    }
}

TEST(Path, RectanglesAndLines)
{
    PathHolder p;
    ZRGPathAddRectangle(p.path, {{10, 20}, {30, 40}});
    std::vector<Element> e = Elements(p.path);
    ASSERT_EQ(Commands(p.path), "MLLLZ");
    ExpectPoint(e[0].points[0], 10, 20);
    ExpectPoint(e[1].points[0], 40, 20);
    ExpectPoint(e[2].points[0], 40, 60);
    ExpectPoint(e[3].points[0], 10, 60);
    EXPECT_EQ(e.back().command, kZRGPathCommandEnd);

    // A line after a close starts again at the subpath's first point; a second move replaces the first.
    ZRGPathLineTo(p.path, {0, 0});
    ZRGPathMoveTo(p.path, {1, 1});
    ZRGPathMoveTo(p.path, {2, 2});
    ZRGPathQuadraticTo(p.path, {3, 3}, {4, 2});
    EXPECT_EQ(Commands(p.path), "MLLLZMLMQ");
    e = Elements(p.path);
    ExpectPoint(e[5].points[0], 10, 20);
    ExpectPoint(e[7].points[0], 2, 2);
    ZRGPoint point;
    ASSERT_TRUE(ZRGPathGetCurrentPoint(p.path, &point));
    ExpectPoint(point, 4, 2);
    ASSERT_TRUE(ZRGPathGetPreviousPoint(p.path, &point));
    ExpectPoint(point, 3, 3);

    ZRGRectangle box;
    ASSERT_TRUE(ZRGPathGetBoundingBox(p.path, &box));
    EXPECT_FLOAT_EQ(box.origin.x, 0);
    EXPECT_FLOAT_EQ(box.size.width, 40);
    EXPECT_FLOAT_EQ(box.size.height, 60);

    const ZRGPoint triangle[3] = {{0, 0}, {5, 0}, {0, 5}};
    PathHolder polygon, polyline, empty;
    ZRGPathAddPolygon(polygon.path, triangle, 3);
    ZRGPathAddPolyline(polyline.path, triangle, 3);
    ZRGPathAddPolygon(empty.path, triangle, 0);
    EXPECT_EQ(Commands(polygon.path), "MLLZ");
    EXPECT_EQ(Commands(polyline.path), "MLL");
    EXPECT_TRUE(ZRGPathIsEmpty(empty.path));
    ASSERT_TRUE(ZRGPathGetBoundingBox(empty.path, &box));
    EXPECT_EQ(box.size.width, 0);
    EXPECT_FALSE(ZRGPathGetCurrentPoint(empty.path, &point));
}

TEST(Path, EllipsesArcsSectorsSegments)
{
    struct Case {
        const char* name;
        void (*add)(ZRGPathRef);
        const char* commands;
    };
    const Case kCases[] = {
        {"ellipse",
         [](ZRGPathRef p) {
             ZRGPathAddEllipse(p, {50, 50}, {10, 10}, 0);
         },
         "MCCCCZ"},
        {"rotated ellipse",
         [](ZRGPathRef p) {
             ZRGPathAddEllipse(p, {50, 50}, {10, 10}, 30);
         },
         "MCCCCZ"},
        {"sector",
         [](ZRGPathRef p) {
             ZRGPathAddSector(p, {50, 50}, {10, 10}, 0, 0, 90);
         },
         "MLCZ"},
        {"rotated sector",
         [](ZRGPathRef p) {
             ZRGPathAddSector(p, {50, 50}, {10, 10}, 0.001f, 0, 90);
         },
         "MLCZ"},
        {"arc of 100",
         [](ZRGPathRef p) {
             ZRGPathAddArc(p, {50, 50}, {10, 10}, 45, 0, 100);
         },
         "MCC"},
        {"backwards arc",
         [](ZRGPathRef p) {
             ZRGPathAddArc(p, {50, 50}, {10, 10}, 0, 90, -90);
         },
         "MCC"},
        {"empty arc",
         [](ZRGPathRef p) {
             ZRGPathAddArc(p, {50, 50}, {10, 10}, 0, 30, 30);
         },
         ""},
        {"segment",
         [](ZRGPathRef p) {
             ZRGPathAddSegment(p, {50, 50}, {10, 10}, 0, 0, 180);
         },
         "MCCZ"},
        {"rounded rectangle",
         [](ZRGPathRef p) {
             ZRGPathAddRoundedRectangle(p, {{40, 40}, {20, 20}}, {2, 2});
         },
         "MLCLCLCLCZ"},
        {"round rectangle all corner",
         [](ZRGPathRef p) {
             ZRGPathAddRoundedRectangle(p, {{40, 40}, {20, 20}}, {30, 30});
         },
         "MCCCCZ"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PathHolder p;
        c.add(p.path);
        EXPECT_EQ(Commands(p.path), c.commands);
        if (std::string(c.name).find("rounded") == std::string::npos)
            ExpectOnCircle(p.path, {50, 50}, 10, 0.01f);
    }

    // The quarter sector: centre, its start on the right, the curve down to (50, 60).
    PathHolder sector;
    ZRGPathAddSector(sector.path, {50, 50}, {10, 10}, 0, 0, 90);
    std::vector<Element> e = Elements(sector.path);
    ExpectPoint(e[0].points[0], 50, 50);
    ExpectPoint(e[1].points[0], 60, 50);
    ExpectPoint(e[2].points[2], 50, 60);

    // A segment after a rectangle starts a subpath of its own at the arc's start.
    PathHolder both;
    ZRGPathAddRectangle(both.path, {{0, 0}, {5, 5}});
    ZRGPathAddSegment(both.path, {50, 50}, {10, 10}, 0, 90, 270);
    e = Elements(both.path);
    ASSERT_EQ(Commands(both.path), "MLLLZMCCZ");
    ExpectPoint(e[5].points[0], 50, 60);

    // Unequal radii, rotated by 90 degrees: the start at angle 0 lies below the centre.
    PathHolder tall;
    ZRGPathAddEllipse(tall.path, {0, 0}, {20, 10}, 90);
    e = Elements(tall.path);
    ExpectPoint(e[0].points[0], 0, 20);
}

TEST(Path, EndpointArcs)
{
    // Radii too small to reach are scaled up: a half circle of radius 5 in two quarter pieces.
    PathHolder half;
    ZRGPathMoveTo(half.path, {0, 0});
    ZRGPathArcTo(half.path, {1, 1}, 0, false, true, {10, 0});
    EXPECT_EQ(Commands(half.path), "MCC");
    ExpectOnCircle(half.path, {5, 0}, 5, 0.01f);
    std::vector<Element> e = Elements(half.path);
    ExpectPoint(e[1].points[2], 5, -5, 1e-3f);  // the sweep flag turns through the top (y up is negative)
    ExpectPoint(e[2].points[2], 10, 0, 1e-3f);

    // Four arcs between the same ends: the flags pick the centre and the way round.
    struct Case {
        bool large, sweep;
        const char* commands;
        float midY;
    };
    const Case kCases[] = {
        {false, true, "MC", -2.93f},
        {false, false, "MC", 2.93f},
        {true, true, "MCCC", -17.07f},
        {true, false, "MCCC", 17.07f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.large << c.sweep);
        PathHolder p;
        ZRGPathMoveTo(p.path, {0, 0});
        ZRGPathArcTo(p.path, {10, 10}, 0, c.large, c.sweep, {10 * std::sqrt(2.0f), 0});
        EXPECT_EQ(Commands(p.path), c.commands);
        ZRGRectangle box;
        ASSERT_TRUE(ZRGPathGetBoundingBox(p.path, &box));
        float extreme = c.midY < 0 ? box.origin.y : box.origin.y + box.size.height;
        EXPECT_NEAR(extreme, c.midY, 2.5f);  // control points reach a little past the curve
        ZRGPoint end;
        ASSERT_TRUE(ZRGPathGetCurrentPoint(p.path, &end));
        ExpectPoint(end, 10 * std::sqrt(2.0f), 0, 1e-3f);
    }

    PathHolder same, flat;
    ZRGPathMoveTo(same.path, {3, 3});
    ZRGPathArcTo(same.path, {5, 5}, 0, false, true, {3, 3});
    EXPECT_EQ(Commands(same.path), "M");
    ZRGPathMoveTo(flat.path, {3, 3});
    ZRGPathArcTo(flat.path, {0, 5}, 0, false, true, {8, 3});
    EXPECT_EQ(Commands(flat.path), "ML");

    // Radii so large that the angles vanish, or ends so close: the path still reaches the end.
    struct Far {
        ZRGSize radii;
        bool large;
        ZRGPoint end;
    };
    const Far kFar[] = {{{1e30f, 1e30f}, false, {10, 0}}, {{NAN, 5}, true, {10, 0}}, {{5, 5}, true, {0, 1e-7f}}};
    for (const Far& c : kFar) {
        SCOPED_TRACE(c.radii.width);
        PathHolder p;
        ZRGPathMoveTo(p.path, {0, 0});
        ZRGPathArcTo(p.path, c.radii, 0, c.large, false, c.end);
        ZRGPathArcToWithRadii(p.path, c.radii, 0, {c.end.x, c.end.y + 20});
        ZRGPoint end;
        ASSERT_TRUE(ZRGPathGetCurrentPoint(p.path, &end));
        ExpectPoint(end, c.end.x, c.end.y + 20, 1e-3f);
        for (const Element& element : Elements(p.path)) {
            for (ZRGPoint point : element.points)
                EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y));
        }
    }
}

TEST(Path, SmoothAndTangentArcs)
{
    // Coming in along +x at (10, 0), the arc to (10, 20) bulges to the right, continuing the line.
    PathHolder smooth;
    ZRGPathMoveTo(smooth.path, {0, 0});
    ZRGPathLineTo(smooth.path, {10, 0});
    ZRGPathArcToWithRadii(smooth.path, {10, 10}, 0, {10, 20});
    ZRGRectangle box;
    ASSERT_TRUE(ZRGPathGetBoundingBox(smooth.path, &box));
    EXPECT_GT(box.origin.x + box.size.width, 19.0f);
    ExpectOnCircle(smooth.path, {10, 10}, 10, 0.01f);

    // Coming in along -x, the same arc bulges to the left.
    PathHolder back;
    ZRGPathMoveTo(back.path, {20, 0});
    ZRGPathLineTo(back.path, {10, 0});
    ZRGPathArcToWithRadii(back.path, {10, 10}, 0, {10, 20});
    ASSERT_TRUE(ZRGPathGetBoundingBox(back.path, &box));
    EXPECT_LT(box.origin.x, 1.0f);

    // A rounded corner of radius 5 between (0, 0) -> (10, 0) -> (10, 10).
    PathHolder corner;
    ZRGPathMoveTo(corner.path, {0, 0});
    ZRGPathTangentArcTo(corner.path, {10, 0}, {10, 10}, 5);
    std::vector<Element> e = Elements(corner.path);
    ASSERT_EQ(Commands(corner.path), "MLCL");
    ExpectPoint(e[1].points[0], 5, 0);
    ExpectPoint(e[2].points[2], 10, 5, 1e-3f);
    ExpectPoint(e[3].points[0], 10, 10);
    ExpectOnCircle(corner.path, {5, 5}, 5, 0.01f);

    // Three points in a line: no arc and no NaN.
    PathHolder straight;
    ZRGPathMoveTo(straight.path, {0, 0});
    ZRGPathTangentArcTo(straight.path, {10, 0}, {20, 0}, 5);
    for (const Element& element : Elements(straight.path)) {
        for (ZRGPoint p : element.points)
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

TEST(Path, LatchAndSharing)
{
    PathHolder p;
    ZRGPathAddRectangle(p.path, {{0, 0}, {1, 1}});
    ZRGPathRef shared = ZRGPathCopy(p.path);
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(shared, p.path);
    EXPECT_FALSE(ZRGPathIsMutable(shared));
    EXPECT_TRUE(ZRGPathIsEqualTo(shared, p.path));

    // An immutable copy is shared, not copied again.
    ZRGPathRef again = ZRGPathCopy(shared);
    EXPECT_EQ(again, shared);
    ZRGPathRelease(again);

    // Transforming an immutable path refuses without touching the latch; a tangent arc does nothing.
    EXPECT_FALSE(ZRGPathTransform(shared, ZRGAffineTransformMakeScale(2, 2)));
    ZRGPathTangentArcTo(shared, {5, 5}, {5, 10}, 1);
    EXPECT_TRUE(ZRGPathIsValid(shared));
    ZRGPathLineTo(shared, {9, 9});
    EXPECT_FALSE(ZRGPathIsValid(shared));
    ZRGPathMoveTo(shared, {0, 0});
    EXPECT_FALSE(ZRGPathIsValid(shared));
    EXPECT_EQ(ZRGPathCopy(shared), nullptr);
    std::vector<Element> none;
    EXPECT_FALSE(ZRGPathIterate(shared, Record, &none));
    EXPECT_TRUE(none.empty());
    ZRGPathRelease(shared);

    // Adding an invalid or missing path invalidates the receiver.
    PathHolder receiver;
    ZRGPathAddPath(receiver.path, nullptr);
    EXPECT_FALSE(ZRGPathIsValid(receiver.path));

    // A path added to itself doubles.
    ZRGPathAddPath(p.path, p.path);
    EXPECT_EQ(Commands(p.path), "MLLLZMLLLZ");

    // Copy-and-release freezes a path nobody else holds, and copies one that is shared.
    ZRGPathRef only;
    ASSERT_TRUE(ZRGPathCreateMutable(&only));
    ZRGPathRef frozen = ZRGPathCopyAndRelease(only);
    EXPECT_EQ(frozen, only);
    EXPECT_FALSE(ZRGPathIsMutable(frozen));
    ZRGPathRef mutableAgain = ZRGPathMutableCopyAndRelease(frozen);
    ASSERT_NE(mutableAgain, nullptr);
    EXPECT_TRUE(ZRGPathIsMutable(mutableAgain));
    ZRGPathRef held = ZRGPathRetain(mutableAgain);
    ZRGPathRef copied = ZRGPathCopyAndRelease(mutableAgain);
    EXPECT_NE(copied, held);
    EXPECT_TRUE(ZRGPathIsMutable(held));
    ZRGPathRelease(copied);
    ZRGPathRelease(held);

    PathHolder moved;
    ZRGPathAddLine(moved.path, {1, 2}, {3, 4});
    ASSERT_TRUE(ZRGPathTransform(moved.path, ZRGAffineTransformMakeTranslation(10, 0)));
    ZRGPathLineTo(moved.path, {0, 0});
    ZRGPathCloseSubpath(moved.path);
    ZRGPathLineTo(moved.path, {7, 7});  // starts again at the moved first point
    std::vector<Element> e = Elements(moved.path);
    ExpectPoint(e[4].points[0], 11, 2);
}

TEST(Path, SubpathCopies)
{
    PathHolder three;
    ZRGPathAddRectangle(three.path, {{0, 0}, {1, 1}});
    ZRGPathAddLine(three.path, {5, 5}, {6, 6});
    ZRGPathAddEllipse(three.path, {20, 20}, {3, 3}, 0);
    struct Case {
        uint32_t first, last;
        const char* commands;
    };
    const Case kCases[] = {
        {1, 1, "ML"}, {0, 0, "MLLLZ"}, {1, 2, "MLMCCCCZ"}, {0, 7, "MLLLZMLMCCCCZ"}, {5, 7, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        ZRGPathRef copy = nullptr;
        ASSERT_TRUE(ZRGPathMutableCopySubpaths(three.path, c.first, c.last, &copy));
        EXPECT_EQ(Commands(copy), c.commands);
        EXPECT_TRUE(ZRGPathIsMutable(copy));
        ZRGPathRelease(copy);
    }
}

TEST(Path, RunningOutOfMemoryClearsTheLatch)
{
    PathHolder source;
    ZRGPathAddEllipse(source.path, {0, 0}, {5, 5}, 0);
    ZRGPathRef copy = nullptr;
    ExpectCleanAllocationFailures(
        [&] {
            copy = ZRGPathMutableCopy(source.path);
            return copy != nullptr;
        },
        [&] { EXPECT_EQ(copy, nullptr); });
    EXPECT_TRUE(ZRGPathIsEqualTo(copy, source.path));
    ZRGPathRelease(copy);

    ZRGPathRef sub = nullptr;
    ExpectCleanAllocationFailures([&] { return ZRGPathMutableCopySubpaths(source.path, 0, 0, &sub); },
                                  [&] { EXPECT_EQ(sub, nullptr); });
    ZRGPathRelease(sub);
}

}  // namespace
