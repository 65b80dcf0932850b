// Graphics: the defaults, the margins between a shape and its rectangle (stroke, caps, miters,
// arrows, the least size of a polygon), the refit of points to a new rectangle from one base, the
// closing of polylines, the style words, dash patterns, and the record in every written version
// read back and written again to the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "controls/graphic.h"
#include "objects/card.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "objects/point_list.h"
#include "stack_file_fixture.h"
#include "storage/io_handle.h"
#include "storage/stack_file.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Points = std::vector<ZRPoint>;

// A point with the separator in both coordinates is no position: it ends one polyline and the next
// point starts another.
constexpr ZRPoint kGap{kZRPointSeparator, kZRPointSeparator};

// A failed ASSERT in here returns from this helper only; the test that called it is marked as
// failed but carries on.
void SetPoints(ZRGraphic& graphic, const Points& points)
{
    ASSERT_TRUE(graphic.SetPoints(points.data(), uint32_t(points.size()), false));
}

class GraphicTest : public StackFileTest {};

}  // namespace

TEST_F(GraphicTest, ANewGraphicIsAnUnfilledAntialiasedRectangle)
{
    ZRGraphic graphic;
    EXPECT_EQ(graphic.GetStyle(), kZRGraphicStyleRectangle);
    EXPECT_TRUE(graphic.GetFlag(kZRGraphicFlagAntialiased));
    EXPECT_FALSE(graphic.GetFlag(kZRGraphicFlagFilled));
    EXPECT_FALSE(graphic.GetFlag(kZRObjectFlagShowBorder));
    EXPECT_FALSE(graphic.GetFlag(kZRObjectFlagTraversalOn));
    EXPECT_EQ(graphic.GetCapStyle(), kZRGraphicCapRound);
    EXPECT_EQ(graphic.GetJoinStyle(), kZRGraphicJoinRound);
    EXPECT_EQ(graphic.GetFillRule(), kZRGraphicFillNone);
    EXPECT_EQ(graphic.GetLineSize(), 1);
    EXPECT_EQ(graphic.GetMiterLimit(), 10.0f);
}

TEST_F(GraphicTest, TheRectangleFollowsThePointsWithTheStrokeMargins)
{
    struct Case {
        const char* what;
        ZRGraphicStyle style;
        uint16_t lineSize;
        ZRGraphicCapStyle caps;
        ZRGraphicJoinStyle joins;
        bool endArrow;
        Points points;
        ZRRectangle rect;
    };
    // The triangle's points span 40 by 30 from (10,10), and a margin is added on each side. Stroke
    // 1 gives a margin of 1, so 9, 9, 42, 32. Stroke 10 with round caps gives 10 / 2 + 1 = 6,
    // square caps widen that to 8, and an end arrow widens the thin stroke's margin to 6. Miter
    // joins on a polygon multiply by the limit of 10: 10 * 4 / 2 + 1 = 21. On an open line they do
    // not, which leaves 4 / 2 + 1 = 3.
    const Points triangle = {{10, 10}, {50, 10}, {30, 40}};
    // These points have no height. The polygon is widened to 8 about y 10, from 6 to 14, while the
    // line gets just its two margins of 1.
    const Points flat = {{10, 10}, {50, 10}};
    const Case cases[] = {
        {"polygon",
         kZRGraphicStylePolygon,
         1,
         kZRGraphicCapRound,
         kZRGraphicJoinRound,
         false,
         triangle,
         {9, 9, 42, 32}},
        {"with an arrow",
         kZRGraphicStylePolygon,
         1,
         kZRGraphicCapRound,
         kZRGraphicJoinRound,
         true,
         triangle,
         {4, 4, 52, 42}},
        {"square caps",
         kZRGraphicStyleLine,
         10,
         kZRGraphicCapSquare,
         kZRGraphicJoinRound,
         false,
         triangle,
         {2, 2, 56, 46}},
        {"round caps",
         kZRGraphicStyleLine,
         10,
         kZRGraphicCapRound,
         kZRGraphicJoinRound,
         false,
         triangle,
         {4, 4, 52, 42}},
        {"mitered polygon",
         kZRGraphicStylePolygon,
         4,
         kZRGraphicCapRound,
         kZRGraphicJoinMiter,
         false,
         triangle,
         {-11, -11, 82, 72}},
        {"mitered line",
         kZRGraphicStyleLine,
         4,
         kZRGraphicCapRound,
         kZRGraphicJoinMiter,
         false,
         triangle,
         {7, 7, 46, 36}},
        {"a flat polygon is 8 high",
         kZRGraphicStylePolygon,
         1,
         kZRGraphicCapRound,
         kZRGraphicJoinRound,
         false,
         flat,
         {9, 6, 42, 8}},
        {"a flat line", kZRGraphicStyleLine, 1, kZRGraphicCapRound, kZRGraphicJoinRound, false, flat, {9, 9, 42, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRGraphic graphic;
        graphic.SetStyleProperty(c.style);
        graphic.StoreCapStyle(c.caps);
        graphic.StoreJoinStyle(c.joins);
        graphic.SetFlag(c.endArrow, kZRGraphicFlagEndArrow);
        graphic.SetLineSizeProperty(c.lineSize);
        // The points go in last, so the rectangle is worked out with the style, caps, joins, arrow
        // and stroke width already in place.
        SetPoints(graphic, c.points);
        EXPECT_EQ(graphic.GetRect(), c.rect);
        // Taking the margins off again must lead back to the leftmost point, which is at x 10 in
        // every case, whatever the margin was.
        EXPECT_EQ(graphic.GetInnerRect(graphic.GetRect()).x, 10);
    }
}

TEST_F(GraphicTest, AMiterLimitAsLargeAsAFloatHoldsGivesTheWidestMargin)
{
    // 1e30 still fits in a float, while HUGE_VAL is infinity on the usual floating point. Both
    // must end at the same bounded margin instead of overflowing the 16-bit rectangle.
    const double kLimits[] = {1e30, HUGE_VAL};
    for (const double limit : kLimits) {
        SCOPED_TRACE(limit);
        ZRGraphic graphic;
        graphic.SetStyleProperty(kZRGraphicStylePolygon);
        graphic.StoreJoinStyle(kZRGraphicJoinMiter);
        graphic.SetLineSizeProperty(4);
        graphic.SetMiterLimitProperty(limit);
        // With 32768 on each side the width would be 40 + 65536 and the height 30 + 65536. Neither
        // fits in 16 bits, so both stop at 65535.
        SetPoints(graphic, {{10, 10}, {50, 10}, {30, 40}});
        // The margin is the largest one, half of 65535 and one, about the points' box.
        EXPECT_EQ(graphic.GetRect(), (ZRRectangle{10 - 32768, 10 - 32768, 65535, 65535}));
    }
}

TEST_F(GraphicTest, PointsFollowANewRectangleFromOneBase)
{
    ZRGraphic polygon;
    polygon.SetStyleProperty(kZRGraphicStylePolygon);
    // The sizes are chosen so that scaling does not come out even. The points are 27 wide, and
    // doubling the outer width of 29 leaves 56 inside the margins, so x 23 maps to 10 + 13 * 56 /
    // 27, about 36.96. Scaling back from a rounded point could miss 23 by one; scaling from the
    // base cannot.
    const Points points = {{10, 10}, {37, 10}, kGap, {23, 29}, {10, 41}};
    SetPoints(polygon, points);
    const ZRRectangle rect = polygon.GetRect();

    // Twice as wide and back: the same points, since both refits scale from the first base.
    polygon.SetRect(ZRRectangle{rect.x, rect.y, uint16_t(rect.width * 2), rect.height});
    EXPECT_NE(polygon.GetPoints(), points);
    polygon.SetRect(rect);
    EXPECT_EQ(polygon.GetPoints(), points);

    // A move keeps the shape and the gap.
    polygon.SetRect(ZRRectangle{int16_t(rect.x + 5), int16_t(rect.y - 3), rect.width, rect.height});
    // Each real point moves by 5 and -3. The separator must not, because with changed coordinates
    // it would become an ordinary point and join the two polylines.
    EXPECT_EQ(polygon.GetPoints(), (Points{{15, 7}, {42, 7}, kGap, {28, 26}, {15, 38}}));

    // A flat two-point line grows downward: its base was made 1 high.
    ZRGraphic line;
    line.SetStyleProperty(kZRGraphicStyleLine);
    SetPoints(line, Points{{10, 10}, {50, 10}});
    ZRRectangle flat = line.GetRect();
    // The line's rectangle was 2 high, all margin. At 42 high, 40 are left inside, so the first
    // point stays at y 10 and the second goes to y 50. A base with no height would give nothing to
    // scale by.
    line.SetRect(ZRRectangle{flat.x, flat.y, flat.width, 42});
    const ZRRectangle inner = line.GetInnerRect(line.GetRect());
    EXPECT_EQ(line.GetPoints()[0].y, inner.y);
    EXPECT_EQ(line.GetPoints()[1].y, inner.y + inner.height);
}

TEST_F(GraphicTest, FlipsMirrorTheBaseAndMovedPointsDropIt)
{
    ZRGraphic polygon;
    polygon.SetStyleProperty(kZRGraphicStylePolygon);
    SetPoints(polygon, Points{{10, 10}, {50, 10}, {30, 40}});
    const ZRRectangle rect = polygon.GetRect();
    // Without a base a flip changes nothing.
    polygon.FlipHorizontal();
    // The first change of size creates the base from the points as they are, and going back to the
    // old size keeps that base. Only from here on does a flip have something to mirror.
    polygon.SetRect(ZRRectangle{rect.x, rect.y, uint16_t(rect.width * 2), rect.height});
    polygon.SetRect(rect);
    EXPECT_EQ(polygon.GetPoints(), (Points{{10, 10}, {50, 10}, {30, 40}}));
    // With one, the points come out mirrored at the next size change.
    polygon.FlipHorizontal();
    // A flip changes the base and not the points, so the size has to change before the result
    // shows. The detour through another size is needed because the rectangle is already at its
    // final one.
    polygon.SetRect(ZRRectangle{rect.x, rect.y, uint16_t(rect.width * 2), rect.height});
    polygon.SetRect(rect);
    // Mirrored within the points' box from 10 to 50, x becomes 60 - x: 10 and 50 trade places and
    // 30 stays.
    EXPECT_EQ(polygon.GetPoints(), (Points{{50, 10}, {10, 10}, {30, 40}}));
    polygon.FlipVertical();
    polygon.SetRect(ZRRectangle{rect.x, rect.y, rect.width, uint16_t(rect.height * 2)});
    polygon.SetRect(rect);
    // The vertical flip adds to the horizontal one, as both act on the same base. Within 10 to 40,
    // y becomes 50 - y, so 10 and 40 trade places.
    EXPECT_EQ(polygon.GetPoints(), (Points{{50, 40}, {10, 40}, {30, 10}}));

    // Moving one vertex refits the rectangle and starts a new base.
    polygon.SetPointAt(2, 30, 70, true);
    EXPECT_EQ(polygon.GetRect(), (ZRRectangle{9, 39, 42, 32}));
    polygon.SetRect(ZRRectangle{9, 39, 84, 32});
    // Inside the margins the width goes from 40 to 82, so x 50 becomes 92 and x 30 becomes 10 + 20
    // * 82 / 40 = 51. With the old base still in use, the moved vertex would jump back.
    EXPECT_EQ(polygon.GetPoints(), (Points{{92, 40}, {10, 40}, {51, 70}}));
}

TEST_F(GraphicTest, FilledPolygonsCloseTheirPolylines)
{
    struct Case {
        const char* what;
        ZRGraphicStyle style;
        Points points;
        Points closed;
    };
    // Each run gets its own first point again at its end, before the gap that ends it, so the
    // second run returns to (5,5) and not to (0,0). A run that already ends where it began gets
    // nothing, and a gap at the end of the list starts no new run.
    const Case cases[] = {
        {"one open run", kZRGraphicStylePolygon, {{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}, {0, 0}}},
        {"two runs",
         kZRGraphicStylePolygon,
         {{0, 0}, {10, 0}, kGap, {5, 5}, {6, 6}},
         {{0, 0}, {10, 0}, {0, 0}, kGap, {5, 5}, {6, 6}, {5, 5}}},
        {"already closed", kZRGraphicStylePolygon, {{0, 0}, {10, 0}, {0, 0}}, {{0, 0}, {10, 0}, {0, 0}}},
        {"a trailing gap", kZRGraphicStylePolygon, {{0, 0}, {10, 0}, kGap}, {{0, 0}, {10, 0}, {0, 0}, kGap}},
        {"a line keeps its points", kZRGraphicStyleLine, {{0, 0}, {10, 0}, {10, 10}}, {{0, 0}, {10, 0}, {10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRGraphic graphic;
        graphic.SetStyleProperty(c.style);
        SetPoints(graphic, c.points);
        // Filling succeeds for the line too; it only leaves the points of that style open.
        ASSERT_TRUE(graphic.SetFilledProperty(true));
        EXPECT_EQ(graphic.GetPoints(), c.closed);
    }

    // Closing may not take a list past 65535 entries: the graphic keeps its list and stays unfilled.
    ZRGraphic full;
    full.SetStyleProperty(kZRGraphicStylePolygon);
    Points many(kZRGraphicMaxPoints, ZRPoint{1, 1});
    // The first point has to differ from the last. Were they all equal, the run would count as
    // closed, no 65536th entry would be needed and the fill would succeed.
    many[0] = ZRPoint{0, 0};
    SetPoints(full, many);
    EXPECT_FALSE(full.SetFilledProperty(true));
    EXPECT_FALSE(full.GetFlag(kZRGraphicFlagFilled));
    EXPECT_EQ(full.GetPoints().size(), kZRGraphicMaxPoints);
    // One entry above the limit is refused by SetPoints itself, before closing comes into it.
    Points tooMany(kZRGraphicMaxPoints + 1, ZRPoint{1, 1});
    EXPECT_FALSE(full.SetPoints(tooMany.data(), uint32_t(tooMany.size()), false));
}

TEST_F(GraphicTest, StyleWordsAndDashes)
{
    ZRGraphic graphic;
    // Text is not kept as a style of its own: it turns into a rectangle without a stroke that
    // shows its name. In the same way an arc turns into an oval below.
    graphic.SetStyleProperty(kZRGraphicStyleText);
    EXPECT_EQ(graphic.GetStyle(), kZRGraphicStyleRectangle);
    EXPECT_EQ(graphic.GetLineSize(), 0);
    EXPECT_TRUE(graphic.GetFlag(kZRGraphicFlagShowName));
    graphic.SetStyleProperty(kZRGraphicStyleArc);
    EXPECT_EQ(graphic.GetStyle(), kZRGraphicStyleOval);

    const int32_t zeros[] = {0, 0};
    // A dash length is stored in one byte, so 255 is the largest that is accepted, and 300 and -1
    // are refused.
    const int32_t pattern[] = {4, 2, 255};
    const int32_t tooLong[] = {4, 300};
    ASSERT_TRUE(graphic.SetDashes(pattern, 3));
    EXPECT_EQ(graphic.GetDashes(), (std::vector<uint8_t>{4, 2, 255}));
    EXPECT_TRUE(graphic.GetFlag(kZRGraphicFlagHasDashes));
    EXPECT_FALSE(graphic.SetDashes(tooLong, 2));
    // A refused pattern changes nothing, not even when its first length is valid: the three
    // lengths set before are still there.
    EXPECT_EQ(graphic.GetDashes().size(), 3u);
    const int32_t negative[] = {4, -1};
    EXPECT_FALSE(graphic.SetDashes(negative, 2));
    EXPECT_EQ(graphic.GetDashes(), (std::vector<uint8_t>{4, 2, 255}));
    // A pattern of nothing but zeros is accepted and means no dashes, so the list is emptied and
    // the flag goes with it.
    ASSERT_TRUE(graphic.SetDashes(zeros, 2));
    EXPECT_TRUE(graphic.GetDashes().empty());
    EXPECT_FALSE(graphic.GetFlag(kZRGraphicFlagHasDashes));
}

TEST_F(GraphicTest, EffectivePointsOfTheShapes)
{
    ZRGraphic graphic;
    graphic.SetRect(ZRRectangle{10, 20, 100, 50});
    Points points;
    ASSERT_TRUE(graphic.GetEffectivePoints(points));
    // The far corners are x + width and y + height, 110 and 70. The rectangle has four points and
    // does not repeat the first, unlike the regular polygon below.
    EXPECT_EQ(points, (Points{{10, 20}, {110, 20}, {110, 70}, {10, 70}}));

    graphic.SetStyleProperty(kZRGraphicStyleRegular);
    ASSERT_TRUE(graphic.GetEffectivePoints(points));
    // Four sides from the right middle, turning clockwise on screen; the first point repeats.
    EXPECT_EQ(points, (Points{{109, 45}, {60, 69}, {11, 45}, {60, 21}, {109, 45}}));
}

TEST_F(GraphicTest, HitsFollowTheShape)
{
    struct Case {
        const char* what;
        ZRGraphicStyle style;
        uint16_t lineSize;
        bool filled;
        // The area tested against the shape; at 1 by 1 it stands for a single pixel.
        ZRRectangle test;
        bool hit;
    };
    // A line from (10,50) to (110,50) and down to (110,90); a rectangle and an oval at
    // 10,10,100,80 (stroke width as given).
    const Case cases[] = {
        {"3 beside a thin line", kZRGraphicStyleLine, 1, false, {60, 53, 1, 1}, true},
        {"4 beside a thin line", kZRGraphicStyleLine, 1, false, {60, 54, 1, 1}, false},
        {"5 beside a thick line", kZRGraphicStyleLine, 10, false, {60, 55, 1, 1}, true},
        {"7 beside a thick line", kZRGraphicStyleLine, 10, false, {60, 57, 1, 1}, false},
        {"a large test overlapping", kZRGraphicStyleLine, 1, false, {60, 47, 5, 5}, true},
        {"inside an empty rectangle", kZRGraphicStyleRectangle, 1, false, {50, 40, 1, 1}, false},
        {"on its edge", kZRGraphicStyleRectangle, 1, false, {10, 40, 1, 1}, true},
        {"inside a filled rectangle", kZRGraphicStyleRectangle, 1, true, {50, 40, 1, 1}, true},
        {"the middle of an empty oval", kZRGraphicStyleOval, 1, false, {60, 50, 1, 1}, false},
        {"the ring of an oval", kZRGraphicStyleOval, 1, false, {12, 50, 1, 1}, true},
        {"the middle of a filled oval", kZRGraphicStyleOval, 1, true, {60, 50, 1, 1}, true},
        {"outside an oval's corner", kZRGraphicStyleOval, 1, true, {11, 11, 1, 1}, false},
    };
    // A thin line is hit up to 3 away from its centre at y 50, so 53 hits and 54 does not. A
    // stroke of 10 reaches 55 by its own half width. The oval is centred on (60,50): (12,50) is
    // close to its left end at x 10, while (11,11) is within its rectangle but outside the curve.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRGraphic graphic;
        graphic.SetStyleProperty(c.style);
        graphic.SetLineSizeProperty(c.lineSize);
        // A line takes its rectangle from its points, while the other styles used here are given
        // theirs directly.
        if (c.style == kZRGraphicStyleLine)
            SetPoints(graphic, Points{{10, 50}, {110, 50}, {110, 90}});
        else
            graphic.SetRect(ZRRectangle{10, 10, 100, 80});
        ASSERT_TRUE(graphic.SetFilledProperty(c.filled));
        EXPECT_EQ(graphic.IntersectsRect(c.test), c.hit);
    }
}

TEST_F(GraphicTest, RecordsReadBackAndWriteTheSameBytes)
{
    // Labels that need Unicode travel with the stack's font table before 7000: whole files try them.
    auto polygon = [](uint32_t version) {
        // The builders hand over graphics made with new; the loop below deletes each one when its
        // checks are done.
        auto* graphic = new ZRGraphic();
        graphic->SetStyleProperty(kZRGraphicStylePolygon);
        const Points markers = {{-2, -2}, {2, 2}};
        graphic->SetMarkerPoints(markers.data(), uint32_t(markers.size()));
        const Points points = {{10, 10}, {50, 10}, kGap, {30, 40}, {60, 70}};
        graphic->SetPoints(points.data(), uint32_t(points.size()), false);
        const int32_t dashes[] = {3, 1};
        graphic->SetDashes(dashes, 2);
        graphic->SetLabel(Utf8(version >= 7000 ? "Ünïcode ☃" : "native é").Get());
        return graphic;
    };
    auto oval = [] {
        auto* graphic = new ZRGraphic();
        graphic->SetRect(ZRRectangle{5, 6, 70, 80});
        graphic->SetStyleProperty(kZRGraphicStyleArc);
        graphic->SetMiterLimitProperty(4.5);
        graphic->SetMargins(ZRControlMargins{1, 2, 3, 4});
        graphic->GradientSlot(true).reset(ZRGradientFillCreateDefault(graphic->GetRect()));
        graphic->GradientSlot(false).reset(ZRGradientFillCreateDefault(graphic->GetRect()));
        // The stroke's gradient is made unlike the fill's, so a record that swapped the two or
        // wrote one twice would not pass.
        graphic->GradientSlot(false)->kind = kZRGradientKindRadial;
        graphic->GradientSlot(false)->mirror = true;
        graphic->GradientSlot(false)->repeat = 3;
        return graphic;
    };
    auto shapes = [] {
        std::vector<ZRGraphic*> made;
        for (ZRGraphicStyle style : {kZRGraphicStyleRoundRect, kZRGraphicStyleRegular, kZRGraphicStyleCurve}) {
            auto* graphic = new ZRGraphic();
            graphic->SetStyleProperty(style);
            graphic->SetLabel(Utf8("plain").Get());
            made.push_back(graphic);
        }
        return made;
    };
    for (uint32_t version : {2400u, 2700u, 5500u, 7000u, 8100u}) {
        std::vector<ZRGraphic*> sources = shapes();
        sources.push_back(polygon(version));
        sources.push_back(oval());
        for (ZRGraphic* source : sources) {
            SCOPED_TRACE(testing::Message() << "style " << source->GetStyle() << " in " << version);
            source->SetId(21);
            Bytes first = SavedRecord(*source, version);
            // The first byte of a saved record is its type, and the graphic's own data follows.
            ASSERT_FALSE(first.empty());
            EXPECT_EQ(first[0], kZRObjectRecordGraphic);
            ZRGraphic read;
            ASSERT_EQ(LoadedRecord(read, first, version), kZRIOStatusNormal);
            EXPECT_EQ(read.GetStyle(), source->GetStyle());
            EXPECT_EQ(read.GetPoints(), source->GetPoints());
            EXPECT_EQ(read.GetMarkerPoints(), source->GetMarkerPoints());
            EXPECT_EQ(read.GetDashes(), source->GetDashes());
            EXPECT_EQ(ToUtf8(read.GetLabel()), ToUtf8(source->GetLabel()));
            // A new graphic has this flag on, yet one read from a 2400 record must have it off, so
            // loading has to clear the default and not just leave it.
            EXPECT_EQ(read.GetFlag(kZRGraphicFlagAntialiased), version >= 2700);
            // Miter limit, margins and gradients are compared from 2700 on only; a 2400 record is
            // not expected to bring them back.
            if (version >= 2700) {
                EXPECT_EQ(read.GetMiterLimit(), source->GetMiterLimit());
                EXPECT_EQ(read.GetMargins(), source->GetMargins());
                for (bool fill : {true, false}) {
                    const ZRGradientFill* want = fill ? source->GetFillGradient() : source->GetStrokeGradient();
                    const ZRGradientFill* got = fill ? read.GetFillGradient() : read.GetStrokeGradient();
                    // Both must be missing or both present. The ASSERT stops the test before a
                    // missing gradient is read through below.
                    ASSERT_EQ(got == nullptr, want == nullptr);
                    if (want != nullptr) {
                        EXPECT_EQ(got->kind, want->kind);
                        EXPECT_EQ(got->mirror, want->mirror);
                        EXPECT_EQ(got->repeat, want->repeat);
                        EXPECT_EQ(got->stops, want->stops);
                        EXPECT_EQ(got->to, want->to);
                    }
                }
            }
            // Holds for 2400 as well: whatever that version drops is already gone from the first
            // record, so the second has nothing more to lose.
            EXPECT_EQ(SavedRecord(read, version), first);
            delete source;
        }
    }
}

// Point counts are unsigned 16-bit: a list longer than 32,767 points reads back whole.
TEST_F(GraphicTest, PointListsPastSignedSixteenBitsReadBack)
{
    ZRGraphic source;
    source.SetStyleProperty(kZRGraphicStylePolygon);
    Points points;
    for (uint32_t i = 0; i < 40000; ++i)
        points.push_back(ZRPoint{int16_t(i % 200), int16_t(i / 200)});
    ASSERT_TRUE(source.SetPoints(points.data(), uint32_t(points.size()), false));
    Bytes record = SavedRecord(source, 8100);
    ZRGraphic read;
    ASSERT_EQ(LoadedRecord(read, record, 8100), kZRIOStatusNormal);
    EXPECT_EQ(read.GetPoints(), source.GetPoints());
    EXPECT_EQ(read.GetPoints().size(), 40000u);
}

TEST_F(GraphicTest, ExtendedBlocksThatClaimMoreThanTheyHoldAreRefused)
{
    ZRGraphic source;
    // A limit other than the default of 10 gives the record a value that can be checked after
    // loading.
    source.SetMiterLimitProperty(3);
    Bytes record = SavedRecord(source, 8100);
    // The graphic's header follows the extended block's length; a length past the block fails.
    ZRGraphic whole;
    // The whole record has to load first, so that the failures below can be put down to the cut
    // alone.
    ASSERT_EQ(LoadedRecord(whole, record, 8100), kZRIOStatusNormal);
    EXPECT_EQ(whole.GetMiterLimit(), 3.0f);
    // Tries every length from one byte after the type up to two bytes short of the whole, so the
    // cut falls inside each part of the record in turn.
    for (size_t cut = 2; cut < record.size() - 1; ++cut) {
        SCOPED_TRACE(cut);
        Bytes truncated(record.begin(), record.begin() + cut);
        // Load starts after the type byte, so the reader skips it. The reader is released while
        // the truncated bytes it reads from still exist.
        ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(truncated.data() + 1, truncated.size() - 1);
        ZRGraphic read;
        EXPECT_NE(read.Load(handle, 8100), kZRIOStatusNormal);
        ZRIOHandleRelease(&handle);
    }
}

// A stack holding graphics of every style (a Unicode label, gradients, markers, dashes) saved in
// every written version reads back with all of it and saves again to the same bytes.
TEST_F(GraphicTest, AStackOfGraphicsReadsBackInEveryVersion)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Shapes", 1);
    ZRCard* card = stack->GetCards();
    std::vector<ZRGraphic*> sources;
    // Counts through the style values, which works because the styles from rectangle to line are
    // numbered without a break.
    for (uint32_t style = kZRGraphicStyleRectangle; style <= kZRGraphicStyleLine; ++style) {
        auto* graphic = new ZRGraphic();
        // The id is what ties a loaded copy to its source further down, so it is taken from the
        // stack, which hands out its own.
        graphic->SetId(stack->NewId());
        graphic->SetRect(ZRRectangle{int16_t(10 * style), 20, 60, 40});
        graphic->SetStyleProperty(ZRGraphicStyle(style));
        if (graphic->IsPointStyle()) {
            // The gap splits the points into two runs, so the separator has to survive the trip
            // through a file too.
            const Points points = {{int16_t(10 * style), 20}, {70, 30}, kGap, {40, 60}, {50, 50}};
            ASSERT_TRUE(graphic->SetPoints(points.data(), uint32_t(points.size()), false));
        }
        graphic->SetLabel(Utf8(style == kZRGraphicStylePolygon ? "Ünïcode ☃" : "label").Get());
        if (style == kZRGraphicStyleOval)
            graphic->GradientSlot(true).reset(ZRGradientFillCreateDefault(graphic->GetRect()));
        graphic->SetParent(stack);
        stack->AddControl(graphic);
        card->AddObject(graphic);
        sources.push_back(graphic);
    }
    for (uint32_t version : {2400u, 2700u, 5500u, 7000u, 8100u}) {
        SCOPED_TRACE(version);
        std::string firstPath = folder / ("first-" + std::to_string(version));
        std::string secondPath = folder / ("second-" + std::to_string(version));
        ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, Utf8(firstPath).Get(), version), 0u);
        ZRAutoRef<ZRStringRef> name = Utf8(firstPath);
        ZRIOHandle* handle = ZRFileOpen(name.Get(), 0, false, false, 0);
        ASSERT_NE(handle, nullptr);
        ZRStack* loaded = nullptr;
        const char* error = nullptr;
        ASSERT_EQ(ZRdispatcher->ReadStack(name.Get(), handle, nullptr, &loaded, &error), 0u);
        ZRIOHandleRelease(&handle);
        for (ZRGraphic* source : sources) {
            SCOPED_TRACE(source->GetStyle());
            // The cast relies on the lookup being limited to graphics by the type it is given.
            auto* copy = static_cast<ZRGraphic*>(loaded->GetObjectById(kZRObjectTypeGraphic, source->GetId(), true));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->GetRect(), source->GetRect());
            EXPECT_EQ(copy->GetPoints(), source->GetPoints());
            EXPECT_EQ(ToUtf8(copy->GetLabel()), ToUtf8(source->GetLabel()));
            // The comparisons bind before the &&, so a gradient is expected just where the source
            // has one and the version is 2700 or later. Saved as 2400, the oval comes back without
            // its fill gradient.
            EXPECT_EQ(copy->GetFillGradient() != nullptr, source->GetFillGradient() != nullptr && version >= 2700);
        }
        ASSERT_EQ(ZRdispatcher->SaveStackFile(loaded, Utf8(secondPath).Get(), version), 0u);
        // Compares whole files, so anything that loading changed or lost and the checks above do
        // not look at still shows up here.
        EXPECT_EQ(ReadFile(secondPath), ReadFile(firstPath));
        // Goes before the next version is read, since each round loads another stack of the same
        // name with the same ids.
        ZRdispatcher->DestroyStack(loaded, true);
    }
}
