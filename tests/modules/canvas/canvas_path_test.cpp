// Paths: SVG path data read (with the reason and position of what does not read) and written back,
// the shapes, subpaths and in-place edits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "canvas/canvas_geometry.h"
#include "canvas/canvas_path.h"
#include "canvas_fixture.h"
#include "foundation/string.h"
#include "graphics/path.h"

namespace {

// A path's elements as text: a letter per command and its points, "M 10 10 L 20 10 Z".
std::string Elements(ZRCanvasPathRef path)
{
    std::string text;
    // The callback captures nothing, so that it can be passed as a plain function; the output
    // string reaches it through the context pointer instead. Returning true keeps the iteration
    // going.
    ZRGPathIterate(
        ZRCanvasPathGetGPath(path),
        [](void* context, ZRGPathCommand command, const ZRGPoint* points, uint32_t count) {
            // Indexed by the command's numeric value, so the letters must stay in the order of the
            // enumeration. The end command returns before the lookup.
            static constexpr const char* kLetters[] = {"", "M", "L", "C", "Q", "Z"};
            std::string& out = *static_cast<std::string*>(context);
            if (command == kZRGPathCommandEnd)
                return true;
            out += out.empty() ? "" : " ";
            out += kLetters[command];
            for (uint32_t i = 0; i < count; ++i) {
                char buffer[64];
                // %g drops trailing zeros, giving "10" and "0.5", which keeps the expected strings
                // short. It also rounds to six significant digits, so two numbers per call stay
                // well within the buffer.
                std::snprintf(buffer, sizeof buffer, " %g %g", double(points[i].x), double(points[i].y));
                out += buffer;
            }
            return true;
        },
        &text);
    return text;
}

// Gives an empty wrapper when the data does not read, and leaves the error pending for the caller
// to collect or to check for.
ZRAutoRef<ZRCanvasPathRef> Parse(const char* data)
{
    ZRAutoRef<ZRCanvasPathRef> path;
    ZRCanvasPathMakeWithInstructionsAsString(Text(data).Get(), path.Out());
    return path;
}

std::string Written(ZRCanvasPathRef path)
{
    ZRAutoRef<ZRStringRef> text;
    ZRCanvasPathGetInstructionsAsString(path, text.Out());
    return TextOf(text.Get());
}

ZRAutoRef<ZRCanvasPointRef> Point(float x, float y)
{
    ZRAutoRef<ZRCanvasPointRef> point;
    ZRCanvasPointMake(x, y, point.Out());
    return point;
}

TEST(CanvasPath, SvgDataReadsIntoElements)
{
    struct Case {
        const char* data;
        const char* elements;
    };
    // Extra pairs after a move become lines, relative after m: 10 + 5 gives 15. A sign or a
    // command letter can end a number without a separator. S mirrors the last control point about
    // the current point: (10, 10) about (10, 0) gives (10, -10); T does the same for Q, turning
    // (5, 5) into (15, -5). After Z the current point is the subpath's start, so "l 1 0" begins
    // with a new move to (1, 1). Empty data is an empty path, not an error.
    const Case cases[] = {
        {"", ""},
        {"M 10,10 20,10 20,20 z", "M 10 10 L 20 10 L 20 20 Z"},
        {"m 10 10 5 0", "M 10 10 L 15 10"},
        {"M0,0L10-5", "M 0 0 L 10 -5"},
        {"M0 0 C 0 10 10 10 10 0 S 20 -10 20 0", "M 0 0 C 0 10 10 10 10 0 C 10 -10 20 -10 20 0"},
        {"M1 1 h 4 v 2 H 0 V 0", "M 1 1 L 5 1 L 5 3 L 0 3 L 0 0"},
        {"M0 0 Q 5 5 10 0 T 20 0", "M 0 0 Q 5 5 10 0 Q 15 -5 20 0"},
        {"M0 0 T 4 4", "M 0 0 Q 4 4 4 4"},
        {"M 1 1 L 2 2 Z l 1 0", "M 1 1 L 2 2 Z M 1 1 L 2 1"},
        {"M0 0 q 1 2 3 4 t 1 1", "M 0 0 Q 1 2 3 4 Q 5 6 4 5"},
        {"\t\r\nM1e1 .5", "M 10 0.5"},
        {"M+1.e1-.5E+1\v\f2.,3", "M 10 -5 L 2 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        ZRAutoRef<ZRCanvasPathRef> path = Parse(c.data);
        ASSERT_TRUE(NothingPending());
        EXPECT_EQ(Elements(path.Get()), c.elements);
    }
}

TEST(CanvasPath, SvgDataThatDoesNotReadSaysWhyAndWhere)
{
    struct Case {
        const char* data;
        const char* reason;
        const char* position;
    };
    // Positions count from 1, and running out of data reports the length plus one: " M" gives 3.
    // After a number, separators are skipped first, so "M 1 x" points at the x, 5. When no number
    // follows a command, the position is the one just after its letter, so "M . 1" gives 2.
    // Numbers must fit a float, which rules out 1e39; nan and inf are refused, and 0x10 reads as 0
    // and then stops at the x.
    const Case cases[] = {
        {"L 10 10", "Path must begin with moveto command", "2"},
        {"10 10", "Path must begin with moveto command", "1"},
        {" \t\n", "Path must begin with moveto command", "4"},
        {" M", "Expected number value", "3"},
        {"M0 0 Z 5 5", "Path command character expected", "8"},
        {"M 1 x", "Expected number value", "5"},
        {"M 1 1e999", "Expected number value", "5"},
        {"M 1 1e39", "Expected number value", "5"},
        {"M 1 nan", "Expected number value", "5"},
        {"M -inf 0", "Expected number value", "2"},
        {"M 0x10 5", "Expected number value", "4"},
        {"M . 1", "Expected number value", "2"},
        {"M 1,,2", "Expected number value", "5"},
        {"M 1 2 C 1 2 3", "Expected number value", "14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        ZRAutoRef<ZRCanvasPathRef> path = Parse(c.data);
        Caught caught = Catch();
        EXPECT_FALSE(path);
        ASSERT_EQ(caught.type, kZRCanvasSVGPathParseErrorTypeInfo);
        EXPECT_EQ(caught.Info("reason"), c.reason);
        EXPECT_EQ(caught.Info("position"), c.position);
        // The message has to repeat the same reason and position that the error carries as
        // separate entries.
        EXPECT_EQ(caught.message,
                  std::string("Unable to parse path data: \"") + c.reason + "\" at position " + c.position);
    }
}

TEST(CanvasPath, SvgDataWritesAbsoluteCommandsWithSixDecimals)
{
    ZRAutoRef<ZRCanvasPathRef> line;
    ZRCanvasPathMakeWithLine(Point(0, 0).Get(), Point(3, 4).Get(), line.Out());
    ZRAutoRef<ZRCanvasPathRef> negative;
    ZRCanvasPathMakeWithLine(Point(-1, 2).Get(), Point(3, -4).Get(), negative.Out());
    // The lower-case m after Z counts from the subpath's start at (0, 0), not from (10, 10), so
    // the second subpath runs from (1, 1) to (3, 3).
    ZRAutoRef<ZRCanvasPathRef> triangle = Parse("M0 0 L10 0 10 10 Z m 1 1 2 2");
    ZRAutoRef<ZRCanvasPathRef> empty;
    ZRCanvasPathMakeEmpty(empty.Out());
    struct Case {
        // Borrowed from the wrappers above, which must outlive the table.
        ZRCanvasPathRef path;
        const char* written;
    };
    // A line that follows a line leaves out its letter, and a minus sign takes the place of the
    // space before a number, as in "3.000000-4.000000".
    const Case cases[] = {
        {line.Get(), "M0.000000 0.000000L3.000000 4.000000"},
        {negative.Get(), "M-1.000000 2.000000L3.000000-4.000000"},
        {triangle.Get(), "M0.000000 0.000000L10.000000 0.000000 10.000000 10.000000ZM1.000000 1.000000L3.000000 "
                         "3.000000"},
        {empty.Get(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        EXPECT_EQ(Written(c.path), c.written);
        // What is written reads back as the same path.
        ZRAutoRef<ZRCanvasPathRef> again = Parse(c.written);
        EXPECT_EQ(again.Get(), c.path);
    }
}

TEST(CanvasPath, SubpathsCountMoves)
{
    ZRAutoRef<ZRCanvasPathRef> two = Parse("M0 0 L1 0 L1 1 Z M5 5 L6 5 L6 6 Z");
    struct Case {
        int32_t first, last;
        const char* elements;
    };
    // Indexes start at 0 and last is included, so 0 to 0 is one subpath. A range wholly past the
    // end gives an empty path without raising an error.
    const Case cases[] = {
        {0, 0, "M 0 0 L 1 0 L 1 1 Z"},
        {1, 1, "M 5 5 L 6 5 L 6 6 Z"},
        {0, 1, "M 0 0 L 1 0 L 1 1 Z M 5 5 L 6 5 L 6 6 Z"},
        {2, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        ZRAutoRef<ZRCanvasPathRef> part;
        ZRCanvasPathGetSubpaths(c.first, c.last, two.Get(), part.Out());
        ASSERT_TRUE(NothingPending());
        EXPECT_EQ(Elements(part.Get()), c.elements);
    }
    ZRAutoRef<ZRCanvasRectangleRef> box;
    ZRCanvasPathGetBoundingBox(two.Get(), box.Out());
    ZRGRectangle r = ZRCanvasRectangleGetGRectangle(box.Get());
    // The box spans both subpaths: from 0 in the first to 6 in the second, on both axes.
    EXPECT_EQ(r.size.width, 6);
    EXPECT_EQ(r.size.height, 6);
}

TEST(CanvasPath, EditsReplaceTheValueAndKeepTheOriginal)
{
    ZRAutoRef<ZRCanvasPathRef> original = Parse("M0 0 L1 0");
    ZRCanvasPathRef path = ZRRetain(original.Get());
    // The edits swap the reference held in path, so original keeps its two elements even though
    // both began as the same value. Order matters: the corner (1, 1) moves by (10, 20) to (11, 21)
    // and then doubles to (22, 42). A single number in the scale list applies to both axes.
    ZRCanvasPathLineTo(Point(1, 1).Get(), &path);
    ZRCanvasPathClosePath(&path);
    ZRCanvasPathTranslate(&path, 10, 20);
    ZRCanvasPathScaleWithList(&path, Numbers({2}).Get());
    ASSERT_TRUE(NothingPending());
    EXPECT_EQ(Elements(original.Get()), "M 0 0 L 1 0");
    EXPECT_EQ(Elements(path), "M 20 40 L 22 40 L 22 42 Z");
    // Unlike scaling, a translation does not accept a single number.
    ZRCanvasPathTranslateWithList(&path, Numbers({1}).Get());
    EXPECT_EQ(Catch().type, kZRCanvasTranslationListFormatErrorTypeInfo);
    ZRValueRelease(path);
}

TEST(CanvasPath, ShapesFromPointsAndArcs)
{
    ZRAutoRef<ZRCanvasPointRef> a = Point(0, 0), b = Point(4, 0), c = Point(4, 3);
    ZRAutoRef<ZRProperListRef> points = Values({a.Get(), b.Get(), c.Get()});
    ZRAutoRef<ZRCanvasPathRef> polygon, polyline;
    // The flag decides whether a closing command follows the last point; the points themselves are
    // drawn alike in both cases.
    ZRCanvasPathMakeWithPoints(true, points.Get(), polygon.Out());
    ZRCanvasPathMakeWithPoints(false, points.Get(), polyline.Out());
    EXPECT_EQ(Elements(polygon.Get()), "M 0 0 L 4 0 L 4 3 Z");
    EXPECT_EQ(Elements(polyline.Get()), "M 0 0 L 4 0 L 4 3");
    ZRAutoRef<ZRCanvasPathRef> bad;
    // A string that looks like a pair of coordinates is not converted to a point: the whole list
    // is refused and the output stays empty.
    ZRCanvasPathMakeWithPoints(true, Values({a.Get(), Text("1,2").Get()}).Get(), bad.Out());
    EXPECT_EQ(Catch().type, kZRCanvasPathPointListFormatErrorTypeInfo);
    EXPECT_FALSE(bad);

    // A sector ends with a line back to the centre and a close; a segment closes on its chord.
    ZRAutoRef<ZRCanvasPathRef> sector, segment;
    ZRCanvasPathMakeWithSectorWithRadius(a.Get(), 10, 0, 90, sector.Out());
    ZRCanvasPathMakeWithSegmentWithRadiiAsList(a.Get(), Numbers({10, 10}).Get(), 0, 90, segment.Out());
    ASSERT_TRUE(NothingPending());
    std::string s = Elements(sector.Get()), g = Elements(segment.Get());
    EXPECT_EQ(s.substr(0, 7), "M 10 0 ");
    // The tail is eight characters long. A shorter string would make the subtraction wrap and
    // substr throw, so an empty sector ends the test with an exception instead of a plain
    // mismatch.
    EXPECT_EQ(s.substr(s.size() - 8), " L 0 0 Z") << s;
    EXPECT_EQ(g.substr(g.size() - 2), " Z");
    // The segment's chord comes from the close alone, so no line command may appear anywhere in
    // it.
    EXPECT_EQ(g.find(" L "), std::string::npos);
    ZRCanvasPathMakeWithArcWithRadiiAsList(a.Get(), Numbers({1}).Get(), 0, 90, bad.Out());
    EXPECT_EQ(Catch().type, kZRCanvasRadiiListFormatErrorTypeInfo);
}

// Module code can hand any angles over: a sweep of many turns draws the whole ellipse once more
// and ends where it would have, and an angle that is no number draws nothing, in bounded work.
TEST(CanvasPath, ArcsOfManyTurnsOrNoNumberStayBounded)
{
    ZRAutoRef<ZRCanvasPointRef> centre = Point(0, 0);
    // pieces: the cubic pieces drawn (-1: at most two turns' worth); ends: the last point rounded.
    struct Case {
        float start, end;
        int pieces;
        const char* ends;
    };
    // One piece covers up to a quarter turn. 450 is a full turn plus 90, so 4 + 1 pieces ending at
    // (0, 10). 3600045 is 10000 turns plus 45: again 4 + 1, ending near (7.07, 7.07). At 1e12
    // neighbouring floats lie 65536 apart, so the leftover angle means little and only the limit
    // of 8 pieces is checked.
    const Case cases[] = {
        {0, 450, 5, " 0 10"}, {0, 3600045, 5, " 7 7"}, {0, -1e12f, -1, nullptr},
        {0, NAN, 0, nullptr}, {NAN, 90, 0, nullptr},   {0, INFINITY, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
        ZRAutoRef<ZRCanvasPathRef> arc;
        ZRCanvasPathMakeWithArcWithRadius(centre.Get(), 10, c.start, c.end, arc.Out());
        ASSERT_TRUE(NothingPending());
        // Even an angle that is no number must yield a path and raise no error; it merely holds no
        // curves.
        ASSERT_TRUE(arc);
        std::string elements = Elements(arc.Get());
        int pieces = 0;
        // Counting the letter is enough, since %g never prints a capital C, not even for nan or
        // inf.
        for (size_t at = elements.find('C'); at != std::string::npos; at = elements.find('C', at + 1))
            ++pieces;
        if (c.pieces < 0)
            EXPECT_LE(pieces, 8) << elements.size();
        else
            EXPECT_EQ(pieces, c.pieces);
        if (c.ends != nullptr) {
            // The last two spaces come before the final x and y. This works because the arc is
            // left open: a trailing Z would be taken for the y and make stod throw.
            size_t y = elements.rfind(' '), x = elements.rfind(' ', y - 1);
            char rounded[32];
            // Adding 0.0 turns a negative zero into a positive one. At 450 degrees x may come out
            // as a tiny negative number, which would otherwise round and print as "-0".
            std::snprintf(rounded, sizeof rounded, " %g %g", std::round(std::stod(elements.substr(x + 1))) + 0.0,
                          std::round(std::stod(elements.substr(y + 1))) + 0.0);
            EXPECT_EQ(std::string(rounded), c.ends) << elements;
        }
    }
}

}  // namespace
