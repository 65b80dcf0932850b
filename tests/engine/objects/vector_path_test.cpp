// Vector paths: each builder's commands and fixed-point coordinates (stroke alignment, corner
// radii limited by the size, arcs in pieces that break at right angles), their lengths, and the
// kept paths that are written again only once no caller holds them.
#include <gtest/gtest.h>

#include <vector>

#include "controls/vector_path.h"

namespace {

using Commands = std::vector<uint8_t>;
using Values = std::vector<int32_t>;

// Short names let the expected command lists below read like the paths they describe.
constexpr uint8_t M = kZRPathCommandMoveTo;
constexpr uint8_t L = kZRPathCommandLineTo;
constexpr uint8_t C = kZRPathCommandCubicTo;
constexpr uint8_t Z = kZRPathCommandClose;
constexpr uint8_t E = kZRPathCommandEnd;

// The command count includes the closing E, so an empty path still yields one command.
Commands CommandsOf(const ZRPath* path)
{
    uint32_t commands, points;
    path->GetLengths(&commands, &points);
    return Commands(path->GetCommands(), path->GetCommands() + commands);
}

Values ValuesOf(const ZRPath* path)
{
    uint32_t commands, points;
    path->GetLengths(&commands, &points);
    // Each point is an x and a y, hence twice the count; Z and E carry no points.
    return Values(path->GetPoints(), path->GetPoints() + 2 * points);
}

// Half-pixel values times 128.
Values Half(std::initializer_list<int32_t> values)
{
    // A whole pixel is 256 units, so 21 stands for 10.5 pixels and becomes 2688.
    Values scaled;
    for (int32_t value : values)
        scaled.push_back(value * 128);
    return scaled;
}

}  // namespace

TEST(VectorPath, BuildersWriteTheirShapes)
{
    struct Case {
        const char* what;
        ZRPath* path;
        Commands commands;
        Values values;
    };
    // The point (-32768, -32768) is a separator and is not drawn: the next point starts a new
    // piece with its own M. Only the last piece is closed, so seven points give M, L, L, M, L, L,
    // Z, E.
    const ZRPoint gapped[] = {{0, 0}, {10, 0}, {10, 10}, {-32768, -32768}, {20, 20}, {30, 20}, {30, 30}};
    const ZRPoint two[] = {{1, 2}, {3, 4}};
    // The last argument of true moves the outline to pixel centres: x 10 with width 30 runs from
    // 10.5 to 39.5 (21 to 79), while false keeps 10 to 40 (20 to 80). Angles start at the right
    // and turn towards the top, so the quarter arc goes from (200, 100) to (100, 0), its controls
    // 55 along from the ends.
    const Case cases[] = {
        {"stroked rectangle",
         ZRPathCreateRectangle({10, 20, 30, 40}, true),
         {M, L, L, L, Z, E},
         Half({21, 41, 79, 41, 79, 119, 21, 119})},
        {"filled rectangle",
         ZRPathCreateRectangle({10, 20, 30, 40}, false),
         {M, L, L, L, Z, E},
         Half({20, 40, 80, 40, 80, 120, 20, 120})},
        {"empty rectangle", ZRPathCreateRectangle({10, 20, 0, 40}, true), {E}, {}},
        {"line", ZRPathCreateLine(1, 2, 3, 4, true), {M, L, E}, Half({3, 5, 7, 9})},
        {"polyline", ZRPathCreatePolyline(two, 2, false), {M, L, E}, Half({2, 4, 6, 8})},
        {"polygon", ZRPathCreatePolygon(two, 2, false), {M, L, Z, E}, Half({2, 4, 6, 8})},
        {"polygons",
         ZRPathCreatePolygons(gapped, 7, false),
         {M, L, L, M, L, L, Z, E},
         Half({0, 0, 20, 0, 20, 20, 40, 40, 60, 40, 60, 60})},
        {"a quarter arc",
         ZRPathCreateArc({0, 0, 100, 100}, 0, 90, false),
         {M, C, E},
         Half({200, 100, 200, 45, 155, 0, 100, 0})},
        {"an arc of nothing", ZRPathCreateArc({0, 0, 100, 100}, 0, 0, false), {E}, {}},
        {"an arc in no width", ZRPathCreateArc({0, 0, 0, 100}, 0, 90, false), {E}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.path, nullptr);
        EXPECT_EQ(CommandsOf(c.path), c.commands);
        EXPECT_EQ(ValuesOf(c.path), c.values);
        // Every builder returns a path the caller holds, empty ones included, so each case gives
        // back its own.
        c.path->Release();
    }
}

TEST(VectorPath, CornersAndArcs)
{
    // 100 by 50 with radius 100: the corners are limited to half the width and height.
    ZRPath* rounded = ZRPathCreateRoundedRectangle({0, 0, 100, 50}, 100, false);
    uint32_t commands, points;
    rounded->GetLengths(&commands, &points);
    EXPECT_EQ(commands, 10u);
    // One point for the move, three for each of four cubics and one for each of three lines: 1 +
    // 12 + 3 = 16. The fourth side is left to the close.
    EXPECT_EQ(points, 16u);
    EXPECT_EQ(CommandsOf(rounded), (Commands{M, C, L, C, L, C, L, C, Z, E}));
    const Values values = ValuesOf(rounded);
    // The move to (R - rx, T), then the first control at (R - rx + kx, T) with kx = 55, ky = 27.
    EXPECT_EQ(Values(values.begin(), values.begin() + 8), Half({100, 0, 155, 0, 200, 23, 200, 50}));
    rounded->Release();

    // From 45 degrees all round: five pieces (45, 90, 90, 90, 45), closed.
    ZRPath* ring = ZRPathCreateArc({0, 0, 100, 100}, 45, 360, false);
    EXPECT_EQ(CommandsOf(ring), (Commands{M, C, C, C, C, C, Z, E}));
    const Values ringValues = ValuesOf(ring);
    // Compares the x of the first and last points; a full turn must end exactly where it began,
    // with no rounding gap.
    EXPECT_EQ(ringValues.front(), ringValues[ringValues.size() - 2]);
    ring->Release();

    // A sector is the quarter arc followed by a line to the centre, (100, 100) in half pixels; the
    // close draws the other straight side.
    ZRPath* sector = ZRPathCreateSector({0, 0, 100, 100}, 0, 90, false);
    EXPECT_EQ(CommandsOf(sector), (Commands{M, C, L, Z, E}));
    const Values sectorValues = ValuesOf(sector);
    EXPECT_EQ(Values(sectorValues.end() - 2, sectorValues.end()), Half({100, 100}));
    sector->Release();
}

TEST(VectorPath, KeptPathsAreNeverChangedUnderAHolder)
{
    ZRPath* first = ZRPathCreateRectangle({0, 0, 10, 10}, false);
    ZRPath* second = ZRPathCreateRectangle({5, 5, 10, 10}, false);
    EXPECT_NE(first, second);
    // Read only after the second path was built, so a shared buffer would show here as the second
    // rectangle's values.
    EXPECT_EQ(ValuesOf(first), Half({0, 0, 20, 0, 20, 20, 0, 20}));
    first->Release();
    second->Release();
    ZRPath* third = ZRPathCreateRectangle({1, 1, 1, 1}, false);
    // Kept only to compare addresses; it holds no reference of its own, so it must not be used to
    // reach the path after the release.
    ZRPath* again = third;
    third->Release();
    ZRPath* fourth = ZRPathCreateRectangle({2, 2, 2, 2}, false);
    // With its only holder gone, the path is handed out again for the new rectangle.
    EXPECT_EQ(fourth, again);
    fourth->Release();

    ZRPath* empty = ZRPathCreateEmpty();
    ZRPath* other = ZRPathCreateEmpty();
    // Empty paths are shared even while held, but each call still needs its own release.
    EXPECT_EQ(empty, other);
    EXPECT_EQ(CommandsOf(empty), Commands{E});
    empty->Release();
    other->Release();
}
