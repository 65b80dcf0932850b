// The edit tools of a graphic (where their handles lie, which one a point hits, and what a drag of
// each changes: a closed run's first and last point together, the whole gradient or only its
// origin, via turning with to), the tool "editMode" installs, and the drawing out of polygons,
// curves and lines point by point under the graphic tool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/graphic.h"
#include "controls/graphic_edit_tool.h"
#include "engine/objects/object_fixture.h"
#include "objects/point_list.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

using Points = std::vector<ZRPoint>;
// Marks the break between two runs of points in one list; it is not a vertex, though it takes up
// an index.
constexpr ZRPoint kGap{kZRPointSeparator, kZRPointSeparator};

std::string Text(const ZRRectangle& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

std::string Text(ZRPoint p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Joins points with slashes. A gap adds its slash but no text, so two runs read as "70,10//60,60".
// A gap at the very front would leave no trace, since the string is still empty when the next
// point comes.
std::string Text(const Points& points)
{
    std::string out;
    for (const ZRPoint& p : points)
        out += (out.empty() ? "" : "/") + (p.x == kZRPointSeparator ? std::string() : Text(p));
    return out;
}

// Saves the global tool, grid and slices and restores them, because the tests change how every
// graphic reacts to the mouse through these globals.
class GraphicEditTool : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ASSERT_TRUE(ZREngineCreateNames());
        m_tool = ZRtool;
        m_grid = ZRgridon;
        m_slices = ZRslices;
        // Grid snapping would shift dragged points, and the expected coordinates are exact.
        ZRgridon = false;
        ZRtool = 1;
    }
    void TearDown() override
    {
        // One test points this global at a screen on its own stack, so it is set back to null
        // after every test.
        ZRscreen = nullptr;
        ZRmodifierstate = 0;
        ZRtool = m_tool;
        ZRgridon = m_grid;
        ZRslices = m_slices;
        ZREngineReleaseNames();
        ObjectTest::TearDown();
    }
    // The style is set before the points. A failed assertion here leaves this helper, not the
    // calling test, which then carries on.
    static void Polygon(ZRGraphic& graphic, const Points& points)
    {
        graphic.SetStyleProperty(kZRGraphicStylePolygon);
        ASSERT_TRUE(graphic.SetPoints(points.data(), uint32_t(points.size()), false));
    }
    // A graphic of 0,0,100,100 with a fill gradient from 50,50 to 90,50 via 50,80.
    static void WithGradient(ZRGraphic& graphic)
    {
        graphic.SetRect(ZRRectangle{0, 0, 100, 100});
        // The slot owns its gradient. True selects the fill and false the stroke. The rectangle is
        // set first because the default gradient is built from it.
        graphic.GradientSlot(true).reset(ZRGradientFillCreateDefault(graphic.GetRect()));
        ZRGradientFill& gradient = *graphic.GradientSlot(true);
        gradient.from = ZRPoint{50, 50};
        gradient.to = ZRPoint{90, 50};
        gradient.via = ZRPoint{50, 80};
    }
    // A graphic of the style as the graphic tool makes it at (x, y): pressed, being created.
    static void Created(ZRGraphic& graphic, ZRGraphicStyle style, int16_t x, int16_t y)
    {
        // Needs ZRtool set to the graphic tool beforehand. The closing move, at the same place as
        // the press, starts the collecting with (x, y) as the first point.
        graphic.SetStyleProperty(style);
        graphic.SetGeometry(ZRRectangle{x, y, 8, 8});
        graphic.SetState(true, kZRControlStatePressed | kZRControlStateCreating);
        graphic.MouseMove(x, y);
    }

    // These defaults matter when SetUp stops at its assertion before saving: TearDown still runs
    // and then restores these values.
    uint32_t m_tool = 1;
    bool m_grid = false;
    uint16_t m_slices = 16;
};

}  // namespace

TEST_F(GraphicEditTool, PointHandlesSitOnTheVerticesAndTheFirstInOrderIsHit)
{
    ZRGraphic graphic;
    Polygon(graphic, {{10, 10}, {50, 10}, {30, 40}, {10, 10}, kGap, {60, 60}, {70, 70}});
    graphic.SetEditMode(kZRGraphicEditPolygon);
    // The cast also checks which kind of tool the mode installed; any other kind gives null.
    auto* tool = dynamic_cast<ZRGraphicPointTool*>(graphic.GetEditTool());
    ASSERT_NE(tool, nullptr);
    const std::vector<ZRRectangle> handles = tool->GetHandleRects();
    // Five vertices, the repeated closing one included, would not be enough here: the gap counts
    // too, so a handle's index equals the index of its point.
    ASSERT_EQ(handles.size(), 7u);
    EXPECT_EQ(Text(handles[0]), "6,6,8,8");
    EXPECT_EQ(Text(handles[2]), "26,36,8,8");
    EXPECT_EQ(Text(handles[4]), "-32768,0,0,0");  // a gap marker's handle is empty
    // Handles are 8 pixels wide and centred, so the corners at 10 and 70 span 6 to 74, which is
    // 68. The gap's empty handle must not stretch this towards -32768.
    EXPECT_EQ(Text(tool->GetRect()), "6,6,68,68");
    struct Case {
        int16_t x, y;
        int32_t handle;
    };
    // The left and top edges belong to a handle and the right and bottom ones do not: for the
    // vertex at 10,10 the range is 6 to 13, so 13,13 hits while 14,14 and 5,10 miss. The gap
    // marker's own coordinates hit nothing.
    const Case cases[] = {
        {10, 10, 0},  // also the last point's handle: the first in order wins
        {6, 6, 0},   {13, 13, 0}, {14, 14, -1}, {5, 10, -1},
        {52, 12, 1}, {70, 73, 6}, {40, 40, -1}, {kZRPointSeparator, kZRPointSeparator, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(tool->HitHandle(c.x, c.y), c.handle);
        // Hovering over a handle counts as handled; elsewhere the graphic handles the move.
        EXPECT_EQ(tool->MouseMove(c.x, c.y), c.handle >= 0);
    }
}

TEST_F(GraphicEditTool, DraggingAPointMovesItAndAClosedRunsFirstPointTakesItsLast)
{
    struct Case {
        const char* what;
        int16_t pressX, pressY, toX, toY;
        bool taken;
        int32_t dragged, paired;
        const char* points;
        const char* rect;
    };
    // A press keeps its distance from the vertex: 52,11 is 2,1 off 50,10, so releasing at 82,21
    // puts the vertex at 80,20. The rectangle is the points' bounds grown by one pixel on each
    // side, here 80 - 10 + 2 = 72 wide. For the closed run, the press hits point 0, but the last
    // point, 3, is the one dragged and 0 becomes its pair.
    const Case cases[] = {
        {"a middle vertex, pressed off-centre", 52, 11, 82, 21, true, 1, -1, "10,10/80,20/30,40/10,10//60,60/70,70",
         "9,9,72,62"},
        {"the first of a closed run", 10, 10, 20, 25, true, 3, 0, "20,25/50,10/30,40/20,25//60,60/70,70", "19,9,52,62"},
        {"the first of an open run", 60, 60, 65, 50, true, 5, -1, "10,10/50,10/30,40/10,10//65,50/70,70", "9,9,62,62"},
        {"beside every handle", 40, 25, 45, 30, false, -1, -1, "10,10/50,10/30,40/10,10//60,60/70,70", "9,9,62,62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRGraphic graphic;
        Polygon(graphic, {{10, 10}, {50, 10}, {30, 40}, {10, 10}, kGap, {60, 60}, {70, 70}});
        graphic.SetEditMode(kZRGraphicEditPolygon);
        auto* tool = dynamic_cast<ZRGraphicPointTool*>(graphic.GetEditTool());
        ASSERT_NE(tool, nullptr);
        // A press beside the handles is refused, which leaves it to the graphic.
        EXPECT_EQ(tool->MouseDown(c.pressX, c.pressY, 1), c.taken);
        // Both indexes are read between press and release, because the release sets the dragged
        // one back to -1.
        EXPECT_EQ(tool->GetDraggedIndex(), c.dragged);
        EXPECT_EQ(tool->GetPairedIndex(), c.paired);
        // Without a taken press there is no drag to follow, so the move is left out and the
        // release must be refused as well.
        if (c.taken) {
            EXPECT_TRUE(tool->MouseMove(c.toX, c.toY));
        }
        EXPECT_EQ(tool->MouseUp(c.toX, c.toY, 1), c.taken);
        EXPECT_EQ(Text(graphic.GetPoints()), c.points);
        EXPECT_EQ(Text(graphic.GetRect()), c.rect);
        EXPECT_EQ(tool->GetDraggedIndex(), -1);
    }
}

TEST_F(GraphicEditTool, GradientDragsMoveTurnOrPlaceItsPoints)
{
    struct Case {
        const char* what;
        int16_t pressX, pressY, toX, toY;
        uint16_t modifiers;
        int32_t handle;
        const char* from;
        const char* to;
        const char* via;
    };
    // The modifier 1 is Shift. For the first row the press is 1,1 off the handle, so the move is
    // 10,5 for all three points. In the quarter turn, to goes from 40,0 to 0,40 relative to from,
    // so via goes from 0,30 to -30,0, which is 20,50. At twice the distance via's 0,30 becomes
    // 0,60, giving 50,110.
    const Case cases[] = {
        {"from moves the whole gradient", 51, 51, 61, 56, 0, 0, "60,55", "100,55", "60,85"},
        {"from alone with shift", 50, 50, 60, 55, 1, 0, "60,55", "90,50", "50,80"},
        {"to turned a quarter turns via", 90, 50, 50, 90, 0, 1, "50,50", "50,90", "20,50"},
        {"to twice as far stretches via", 90, 50, 130, 50, 0, 1, "50,50", "130,50", "50,110"},
        {"to with shift leaves via", 90, 50, 50, 90, 1, 1, "50,50", "50,90", "50,80"},
        {"via alone", 50, 80, 70, 70, 0, 2, "50,50", "90,50", "70,70"},
        {"no handle", 20, 20, 30, 30, 0, -1, "50,50", "90,50", "50,80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRGraphic graphic;
        WithGradient(graphic);
        // Comes after the gradient is made, since a gradient mode installs no tool without one.
        graphic.SetEditMode(kZRGraphicEditFillGradient);
        auto* tool = dynamic_cast<ZRGradientEditTool*>(graphic.GetEditTool());
        ASSERT_NE(tool, nullptr);
        ZRmodifierstate = c.modifiers;
        EXPECT_EQ(tool->MouseDown(c.pressX, c.pressY, 1), c.handle >= 0);
        // Handles are numbered from, to, via as 0, 1, 2, with -1 for none.
        EXPECT_EQ(tool->GetDraggedHandle(), c.handle);
        EXPECT_EQ(tool->MouseMove(c.toX, c.toY), c.handle >= 0);
        EXPECT_EQ(tool->MouseUp(c.toX, c.toY, 1), c.handle >= 0);
        const ZRGradientFill& gradient = *graphic.GetFillGradient();
        EXPECT_EQ(Text(gradient.from), c.from);
        EXPECT_EQ(Text(gradient.to), c.to);
        EXPECT_EQ(Text(gradient.via), c.via);
        if (c.handle >= 0) {
            // After a drag the points hold absolute coordinates, as the expected strings assume.
            EXPECT_FALSE(gradient.HasRelativePoints());
        }
    }
}

TEST_F(GraphicEditTool, GradientHandlesHitViaThenToThenFrom)
{
    ZRGraphic graphic;
    WithGradient(graphic);
    graphic.SetEditMode(kZRGraphicEditFillGradient);
    auto* tool = dynamic_cast<ZRGradientEditTool*>(graphic.GetEditTool());
    ASSERT_NE(tool, nullptr);
    // The three handles span x 46 to 94 and y 46 to 84.
    EXPECT_EQ(Text(tool->GetRect()), "46,46,48,38");
    ZRGradientFill& gradient = *graphic.GradientSlot(true);
    // With all three points on one spot the order of the hit test decides. Each step below moves
    // the current winner away and lets the next one show.
    gradient.to = gradient.via = gradient.from;
    EXPECT_EQ(tool->HitHandle(50, 50), 2);
    gradient.via = ZRPoint{80, 80};
    EXPECT_EQ(tool->HitHandle(50, 50), 1);
    gradient.to = ZRPoint{90, 50};
    EXPECT_EQ(tool->HitHandle(50, 50), 0);
    // The handle at 50,50 ends before y 54, so ten pixels below it there is nothing to hit.
    EXPECT_EQ(tool->HitHandle(50, 60), -1);
    // The handles count as the graphic's own, away from its stroke too.
    EXPECT_TRUE(graphic.IntersectsRect(ZRRectangle{52, 52, 1, 1}));
    graphic.SetEditMode(kZRGraphicEditNone);
    // The same spot misses once the tool is gone, which shows that the earlier hit came from the
    // handles and not from the graphic's shape.
    EXPECT_FALSE(graphic.IntersectsRect(ZRRectangle{52, 52, 1, 1}));
}

TEST_F(GraphicEditTool, EditModeInstallsReplacesAndRemovesTheTool)
{
    ZRGraphic graphic;
    graphic.SetRect(ZRRectangle{0, 0, 100, 100});
    EXPECT_EQ(graphic.GetEditMode(), kZRGraphicEditNone);
    // A gradient mode without the gradient installs nothing.
    graphic.SetEditMode(kZRGraphicEditFillGradient);
    EXPECT_EQ(graphic.GetEditMode(), kZRGraphicEditNone);
    EXPECT_EQ(graphic.GetEditTool(), nullptr);
    // Point editing has no such condition: this graphic has been given no points, and the tool is
    // installed all the same.
    graphic.SetEditMode(kZRGraphicEditPolygon);
    ZRGraphicEditTool* pointTool = graphic.GetEditTool();
    EXPECT_EQ(graphic.GetEditMode(), kZRGraphicEditPolygon);
    graphic.SetEditMode(kZRGraphicEditPolygon);
    EXPECT_EQ(graphic.GetEditTool(), pointTool);  // the same mode keeps its tool
    graphic.GradientSlot(false).reset(ZRGradientFillCreateDefault(graphic.GetRect()));
    // Switches straight from one tool to another, without passing through the mode for none.
    graphic.SetEditMode(kZRGraphicEditStrokeGradient);
    EXPECT_EQ(graphic.GetEditMode(), kZRGraphicEditStrokeGradient);
    EXPECT_NE(dynamic_cast<ZRGradientEditTool*>(graphic.GetEditTool()), nullptr);
    graphic.SetEditMode(kZRGraphicEditNone);
    EXPECT_EQ(graphic.GetEditTool(), nullptr);
    // A copy starts without a tool.
    graphic.SetEditMode(kZRGraphicEditPolygon);
    // The tool belongs to one graphic and its mode, so the copy constructor does not carry it over
    // although the original still has one.
    ZRGraphic copy(graphic);
    EXPECT_EQ(copy.GetEditMode(), kZRGraphicEditNone);
}

TEST_F(GraphicEditTool, AGradientToolOutlivesItsGradient)
{
    ZRGraphic graphic;
    WithGradient(graphic);
    graphic.SetEditMode(kZRGraphicEditFillGradient);
    // The graphic keeps owning the tool. The pointer stays usable below because removing the
    // gradient does not remove the tool.
    ZRGraphicEditTool* tool = graphic.GetEditTool();
    ASSERT_NE(tool, nullptr);
    // The drag has to be under way before the gradient goes, so that the tool is caught holding a
    // handle.
    ASSERT_TRUE(tool->MouseDown(50, 50, 1));
    // A script removes the gradient in the middle of the drag: the tool finds none and lets go.
    graphic.GradientSlot(true).reset();
    EXPECT_FALSE(tool->MouseMove(60, 60));
    EXPECT_FALSE(tool->MouseUp(60, 60, 1));
    EXPECT_FALSE(tool->MouseDown(50, 50, 1));
    EXPECT_EQ(tool->HitHandle(50, 50), -1);
    // With no gradient there are no handles, so the area they cover is empty too.
    EXPECT_TRUE(ZRRectangleIsEmpty(tool->GetRect()));
    // The mode is checked for a gradient when it is set, not afterwards, so it stays as it was.
    EXPECT_EQ(graphic.GetEditMode(), kZRGraphicEditFillGradient);
}

TEST_F(GraphicEditTool, UnderTheBrowseToolAnUnhandledPressDragsAHandle)
{
    ZRGraphic graphic;
    Polygon(graphic, {{10, 10}, {50, 10}, {30, 40}});
    graphic.SetEditMode(kZRGraphicEditPolygon);
    // Supplies the position of the press, since MouseDown takes just the button. The move is over
    // the second vertex's handle.
    ASSERT_TRUE(graphic.MouseMove(50, 10));
    ASSERT_TRUE(graphic.MouseDown(1));
    ASSERT_TRUE(graphic.MouseMove(60, 20));
    ASSERT_TRUE(graphic.MouseUp(1, false));
    EXPECT_EQ(Text(graphic.GetPoints()), "10,10/60,20/30,40");
    // Another button leaves the handles alone.
    ASSERT_TRUE(graphic.MouseMove(60, 20));
    // The press itself is still taken by the graphic, but a button other than 1 starts no drag, so
    // the vertex stays at 60,20.
    ASSERT_TRUE(graphic.MouseDown(3));
    graphic.MouseMove(70, 30);
    ASSERT_TRUE(graphic.MouseUp(3, false));
    EXPECT_EQ(Text(graphic.GetPoints()), "10,10/60,20/30,40");
}

TEST_F(GraphicEditTool, LinesSnapTheirDirectionToSlicesWithShift)
{
    // Set before the graphic is created, because the first move already depends on the tool.
    ZRtool = 9;
    struct Case {
        uint16_t slices;
        uint16_t modifiers;
        const char* points;
    };
    // The mouse is 50,20 from the start, about 53.85 pixels at 21.8 degrees. Sixteen slices are
    // 22.5 degrees apart, so the end lies 49.7,20.6 away, cut to 149,120. Four slices are 90
    // degrees apart, so the direction becomes 0 and the whole length goes sideways: 153,100.
    const Case cases[] = {
        {16, 0, "100,100/150,120"},
        {16, 1, "100,100/149,120"},
        {4, 1, "100,100/153,100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slices) + " slices, modifiers " + std::to_string(c.modifiers));
        ZRslices = c.slices;
        ZRmodifierstate = c.modifiers;
        ZRGraphic graphic;
        Created(graphic, kZRGraphicStyleLine, 100, 100);
        ASSERT_TRUE(graphic.GetState(kZRGraphicStateCollecting));
        ASSERT_TRUE(graphic.MouseMove(150, 120));
        // A line needs no further clicks: the release of the press that made it ends the drawing.
        ASSERT_TRUE(graphic.MouseUp(1, false));
        EXPECT_EQ(Text(graphic.GetPoints()), c.points);
        EXPECT_FALSE(graphic.GetState(kZRGraphicStateCollecting | kZRControlStateCreating | kZRControlStatePressed));
    }
}

TEST_F(GraphicEditTool, PolygonsTakeAVertexAClickUntilClosedOrDoubleClicked)
{
    ZRtool = 9;
    // Three vertices and a click back on the first: closed, four points.
    {
        ZRGraphic graphic;
        Created(graphic, kZRGraphicStylePolygon, 100, 100);
        // Unlike a line, a polygon goes on collecting after this release.
        ASSERT_TRUE(graphic.MouseUp(1, false));  // the press that made it
        for (ZRPoint p : {ZRPoint{150, 100}, ZRPoint{150, 150}}) {
            ASSERT_TRUE(graphic.MouseMove(p.x, p.y));
            // The press fixes the vertex at the position of the last move.
            ASSERT_TRUE(graphic.MouseDown(1));
            ASSERT_TRUE(graphic.MouseUp(1, false));
        }
        EXPECT_TRUE(graphic.GetState(kZRGraphicStateCollecting));
        ASSERT_TRUE(graphic.MouseMove(100, 100));
        ASSERT_TRUE(graphic.MouseDown(1));
        // Closing happens on the press, so the states are clear before the button comes up.
        EXPECT_FALSE(graphic.GetState(kZRGraphicStateCollecting | kZRControlStateCreating | kZRControlStatePressed));
        // The polygon is finished by now, so this release is no longer part of drawing it and is
        // not taken.
        EXPECT_FALSE(graphic.MouseUp(1, false));
        EXPECT_EQ(Text(graphic.GetPoints()), "100,100/150,100/150,150/100,100");
    }
    // A double click ends it at the vertex clicked, without the point that followed the mouse.
    {
        ZRGraphic graphic;
        Created(graphic, kZRGraphicStylePolygon, 100, 100);
        ASSERT_TRUE(graphic.MouseUp(1, false));
        for (ZRPoint p : {ZRPoint{150, 100}, ZRPoint{150, 150}}) {
            ASSERT_TRUE(graphic.MouseMove(p.x, p.y));
            ASSERT_TRUE(graphic.MouseDown(1));
            ASSERT_TRUE(graphic.MouseUp(1, false));
        }
        // Follows the second click with no move between, so it lands on the vertex just placed at
        // 150,150.
        graphic.MouseDoubleDown(1);
        ASSERT_TRUE(graphic.MouseDoubleUp(1));
        EXPECT_FALSE(graphic.GetState(kZRGraphicStateCollecting | kZRControlStatePressed));
        // Ending this way does not close the shape: there are three points and no repeat of the
        // first.
        EXPECT_EQ(Text(graphic.GetPoints()), "100,100/150,100/150,150");
        // The bounds run from 100 to 150 both ways; one pixel more on each side gives 99 and a
        // size of 52.
        EXPECT_EQ(Text(graphic.GetRect()), "99,99,52,52");
    }
}

TEST_F(GraphicEditTool, ASnappedSegmentStartsAtTheVertexBeforeIt)
{
    ZRtool = 9;
    // Four slices leave the horizontal and vertical directions, which makes the snapped points
    // easy to follow.
    ZRslices = 4;
    ZRGraphic graphic;
    Created(graphic, kZRGraphicStylePolygon, 50, 200);
    ASSERT_TRUE(graphic.MouseUp(1, false));
    ZRmodifierstate = 1;
    // The offset of 70,10 is about 70.7 pixels long and nearest to horizontal, so the vertex lands
    // 70 to the right.
    ASSERT_TRUE(graphic.MouseMove(120, 210));  // snapped to 120,200
    ASSERT_TRUE(graphic.MouseDown(1));
    ASSERT_TRUE(graphic.MouseUp(1, false));
    ASSERT_TRUE(graphic.MouseMove(130, 260));  // straight down from 120,200, not from the mouse
    // The offset from 120,200 is 10,60, about 60.8 long and nearest to vertical. Measured from the
    // first vertex, 80,60 would have snapped sideways to 150,200. The third point is still
    // following the mouse, as no click has placed it.
    EXPECT_EQ(Text(graphic.GetPoints()), "50,200/120,200/120,260");
}

TEST_F(GraphicEditTool, AScreenWithRoomForOnePointStillDrawsTwo)
{
    // The screen without a display answers 1 for the most points of a shape.
    ZRUIContext screen;
    // The global is what the drawing code asks for the limit, so it has to be set before the
    // graphics are created.
    ZRscreen = &screen;
    ZRtool = 9;
    ZRGraphic line;
    Created(line, kZRGraphicStyleLine, 10, 10);
    ASSERT_TRUE(line.MouseMove(40, 30));
    ASSERT_TRUE(line.MouseUp(1, false));
    // Taken literally, a limit of one would leave no room for the line's end.
    EXPECT_EQ(Text(line.GetPoints()), "10,10/40,30");
    ZRGraphic polygon;
    Created(polygon, kZRGraphicStylePolygon, 10, 10);
    ASSERT_TRUE(polygon.MouseUp(1, false));
    ASSERT_TRUE(polygon.MouseMove(40, 30));
    ASSERT_TRUE(polygon.MouseDown(1));
    // The same minimum holds for a polygon, which has its start and the clicked vertex and no
    // third point after the press.
    EXPECT_EQ(Text(polygon.GetPoints()), "10,10/40,30");
}

TEST_F(GraphicEditTool, UnderThePointerToolAHandleTakesThePressWithoutAMessage)
{
    // Selects the pointer tool before the press; the edit mode is set separately and works under
    // this tool as well.
    ZRtool = 16;
    ZRGraphic graphic;
    Polygon(graphic, {{10, 10}, {50, 10}, {30, 40}});
    graphic.SetEditMode(kZRGraphicEditPolygon);
    ASSERT_TRUE(graphic.MouseMove(30, 40));
    ASSERT_TRUE(graphic.MouseDown(1));
    // Point 2 is held as soon as the button goes down, before any movement.
    EXPECT_EQ(dynamic_cast<ZRGraphicPointTool*>(graphic.GetEditTool())->GetDraggedIndex(), 2);
    EXPECT_FALSE(graphic.GetState(kZRObjectStateSelected));  // the press selected nothing
    ASSERT_TRUE(graphic.MouseMove(30, 60));
    ASSERT_TRUE(graphic.MouseUp(1, false));
    EXPECT_EQ(Text(graphic.GetPoints()), "10,10/50,10/30,60");
    // The release lets go of the vertex but leaves the tool installed, so another drag could
    // follow.
    EXPECT_EQ(dynamic_cast<ZRGraphicPointTool*>(graphic.GetEditTool())->GetDraggedIndex(), -1);
}

TEST_F(GraphicEditTool, ACurveCollectsEveryPositionUpToTheMostPoints)
{
    ZRtool = 9;
    ZRGraphic graphic;
    Created(graphic, kZRGraphicStyleCurve, 0, 0);
    // Each move goes to a different place than the one before: x runs through 0 to 499, then y
    // rises by one. Together with the start this offers 4000 positions.
    for (int i = 1; i < 4000; ++i)
        graphic.MouseMove(int16_t(i % 500), int16_t(i / 500));
    ASSERT_TRUE(graphic.MouseUp(1, false));
    // Collecting stops at 3500 points and the later 500 positions are dropped without replacing
    // the last one. Counting the start as 0, the last point kept is number 3499, which is 499,6.
    ASSERT_EQ(graphic.GetPoints().size(), 3500u);
    EXPECT_EQ(Text(graphic.GetPoints().front()), "0,0");
    EXPECT_EQ(Text(graphic.GetPoints().back()), "499,6");
    // Reaching the limit does not leave the graphic stuck in collecting; the release ends it as
    // usual.
    EXPECT_FALSE(graphic.GetState(kZRGraphicStateCollecting));
}
