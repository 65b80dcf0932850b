// Edit mode of a control: where its eight handles lie and which edges a point on them drags, how a
// drag on a handle resizes (shift keeps the proportions, option makes a square, "centered" keeps
// the centre, an edge dragged past the opposite one changes over), how a drag moves the selection
// (only the primary object snaps to the grid), and how undo puts a move or a resize back.
#include <gtest/gtest.h>

#include <memory>

#include "controls/control.h"
#include "controls/image_paint.h"
#include "engine/objects/object_fixture.h"
#include "objects/selected_list.h"
#include "objects/undo_list.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

namespace {

class Box : public ZRControl {
public:
    explicit Box(const ZRRectangle& rect) { SetRect(rect); }
    ZRObjectType GetType() const override { return kZRObjectTypeButton; }
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
    ZRControl* Clone() const override { return new Box(*this); }
    void FlipHorizontal() override { ++flipsH; }
    void FlipVertical() override { ++flipsV; }
    int flipsH = 0;
    int flipsV = 0;
};

class ControlEditMode : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ASSERT_TRUE(ZREngineCreateNames());
        m_grid = ZRgridon;
        m_centered = ZRpaintsettings.centered;
        ZRgridon = false;
    }
    void TearDown() override
    {
        ZRselected.Clear(false);
        ZRundos.Clear();
        ZRmodifierstate = 0;
        ZRgridon = m_grid;
        ZRpaintsettings.centered = m_centered;
        ZREngineReleaseNames();
        ObjectTest::TearDown();
    }
    // Starts a resize of the box from the handle at (x, y), as a press there does.
    static void PressHandle(Box& box, int16_t x, int16_t y)
    {
        const uint32_t sides = box.HitSelectionHandle(x, y);
        ASSERT_NE(sides, 0u);
        box.SetState(true, sides);
        ZRresizeaspect = double(box.GetRect().height) / box.GetRect().width;
    }

    bool m_grid = false;
    bool m_centered = false;
};

std::string Text(const ZRRectangle& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

}  // namespace

TEST_F(ControlEditMode, HandlesSitOnTheCornersAndEdgeCentres)
{
    const std::array<ZRRectangle, 8> handles = ZRControl::GetSelectionHandles(ZRRectangle{10, 20, 100, 50});
    const char* const expected[] = {"6,16,8,8",   "56,16,8,8", "106,16,8,8", "6,41,8,8",
                                    "106,41,8,8", "6,66,8,8",  "56,66,8,8",  "106,66,8,8"};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(Text(handles[i]), expected[i]) << "handle " << i;
    // Narrower than a handle: the centre handle starts left of the control, rounded down.
    const std::array<ZRRectangle, 8> tiny = ZRControl::GetSelectionHandles(ZRRectangle{10, 10, 3, 3});
    EXPECT_EQ(Text(tiny[1]), "7,6,8,8");
}

TEST_F(ControlEditMode, APointOnAHandleGivesTheEdgesItDragsAndTheOffsets)
{
    Box box(ZRRectangle{10, 20, 100, 50});
    struct Case {
        int16_t x, y;
        uint32_t sides;
        int16_t offsetX, offsetY;  // checked where the sides set them
    };
    const Case cases[] = {
        {10, 20, kZRControlStateLeftEdge | kZRControlStateTopEdge, 0, 0},
        {5, 15, kZRControlStateLeftEdge | kZRControlStateTopEdge, -5, -5},  // a pixel outside the square
        {60, 20, kZRControlStateTopEdge, 0, 0},
        {111, 45, kZRControlStateRightEdge, -1, 0},
        {60, 72, kZRControlStateBottomEdge, 0, -2},
        {108, 68, kZRControlStateRightEdge | kZRControlStateBottomEdge, 2, 2},
        {60, 45, 0, 0, 0},  // inside the control, on no handle
        {4, 45, 0, 0, 0},   // two pixels off the middle-left handle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        ZRgraboffsetx = ZRgraboffsety = 99;
        EXPECT_EQ(box.HitSelectionHandle(c.x, c.y), c.sides);
        if ((c.sides & (kZRControlStateLeftEdge | kZRControlStateRightEdge)) != 0) {
            EXPECT_EQ(ZRgraboffsetx, c.offsetX);
        }
        if ((c.sides & (kZRControlStateTopEdge | kZRControlStateBottomEdge)) != 0) {
            EXPECT_EQ(ZRgraboffsety, c.offsetY);
        }
    }
    // Where the handles of a tiny control overlap, the highest index wins: bottom-right.
    Box tiny(ZRRectangle{10, 10, 2, 2});
    EXPECT_EQ(tiny.HitSelectionHandle(11, 11), kZRControlStateRightEdge | kZRControlStateBottomEdge);
    // lockLocation takes the handles away.
    box.SetFlag(true, kZRObjectFlagLockLocation);
    EXPECT_EQ(box.HitSelectionHandle(10, 20), 0u);
}

TEST_F(ControlEditMode, ResizingByAHandleFollowsTheModifiersAndSettings)
{
    struct Case {
        const char* name;
        int16_t pressX, pressY;  // on a handle of 100,100,100,50
        int16_t toX, toY;
        uint16_t modifiers;
        bool centered;
        const char* rect;
    };
    const Case cases[] = {
        {"plain bottom-right", 200, 150, 230, 170, 0, false, "100,100,130,70"},
        {"shift keeps the ratio", 200, 150, 300, 250, 1, false, "100,100,200,100"},
        {"shift on a wide drag", 200, 150, 300, 160, 1, false, "100,100,120,60"},
        {"option makes a square", 200, 150, 230, 200, 4, false, "100,100,100,100"},
        {"top-left", 100, 100, 90, 80, 0, false, "90,80,110,70"},
        {"centered widens both ways", 200, 125, 210, 125, 0, true, "90,100,120,50"},
        {"past the opposite edge pins at 0", 200, 125, 50, 125, 0, false, "100,100,0,50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box box(ZRRectangle{100, 100, 100, 50});
        PressHandle(box, c.pressX, c.pressY);
        ZRmodifierstate = c.modifiers;
        ZRpaintsettings.centered = c.centered;
        box.ResizeByHandle(c.toX, c.toY);
        EXPECT_EQ(Text(box.GetRect()), c.rect);
        ZRmodifierstate = 0;
        ZRpaintsettings.centered = false;
    }
}

TEST_F(ControlEditMode, AnEdgeDraggedPastTheOppositeOneChangesOverAndFlips)
{
    Box box(ZRRectangle{100, 100, 100, 50});
    PressHandle(box, 200, 150);
    box.ResizeByHandle(80, 130);  // left of the left edge
    EXPECT_TRUE(box.GetState(kZRControlStateLeftEdge));
    EXPECT_FALSE(box.GetState(kZRControlStateRightEdge));
    EXPECT_EQ(box.flipsH, 1);
    EXPECT_EQ(box.flipsV, 0);
    EXPECT_EQ(Text(box.GetRect()), "100,100,0,30");
    // The next move stretches it out to the left of where it was.
    box.ResizeByHandle(60, 130);
    EXPECT_EQ(Text(box.GetRect()), "60,100,40,30");
    box.ResizeByHandle(60, 90);  // above the top edge while the bottom is dragged
    EXPECT_TRUE(box.GetState(kZRControlStateTopEdge));
    EXPECT_EQ(box.flipsV, 1);
}

TEST_F(ControlEditMode, AShiftResizeOfAControlWithoutWidthStaysFinite)
{
    Box box(ZRRectangle{100, 100, 0, 0});
    box.SetState(true, kZRControlStateRightEdge | kZRControlStateBottomEdge);
    ZRgraboffsetx = ZRgraboffsety = 0;
    ZRresizeaspect = 0;
    ZRmodifierstate = 1;
    box.ResizeByHandle(150, 130);
    EXPECT_EQ(Text(box.GetRect()), "100,100,50,30");
}

TEST_F(ControlEditMode, DraggingTheSelectionSnapsOnlyThePrimaryObject)
{
    auto a = std::make_unique<Box>(ZRRectangle{13, 13, 20, 20});
    auto b = std::make_unique<Box>(ZRRectangle{41, 7, 20, 20});
    auto locked = std::make_unique<Box>(ZRRectangle{100, 100, 20, 20});
    locked->SetFlag(true, kZRObjectFlagLockLocation);
    ASSERT_TRUE(ZRselected.Add(a.get(), false));
    ASSERT_TRUE(ZRselected.Add(b.get(), false));
    ASSERT_TRUE(ZRselected.Add(locked.get(), false));
    ZRgridon = true;
    const uint16_t gridSize = ZRgridsize;
    ZRgridsize = 10;
    ZRselected.SetStartPoint(15, 15, false);
    ZRselected.DragTo(19, 22);  // a's target 17,20 snaps to 20,20: every object moves by 7,7
    EXPECT_EQ(Text(a->GetRect()), "20,20,20,20");
    EXPECT_EQ(Text(b->GetRect()), "48,14,20,20");
    ZRselected.DragTo(35, 35);  // 33,33 snaps to 30,30
    EXPECT_EQ(Text(a->GetRect()), "30,30,20,20");
    EXPECT_EQ(Text(b->GetRect()), "58,24,20,20");
    EXPECT_EQ(Text(locked->GetRect()), "100,100,20,20");
    ZRgridsize = gridSize;

    // The end of the drag records the move; undo puts every object back, and again moves it on.
    ASSERT_TRUE(ZRselected.EndDrag());
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Text(a->GetRect()), "13,13,20,20");
    EXPECT_EQ(Text(b->GetRect()), "41,7,20,20");
    EXPECT_EQ(Text(locked->GetRect()), "100,100,20,20");
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Text(a->GetRect()), "30,30,20,20");
    ZRselected.Clear(false);
}

TEST_F(ControlEditMode, UndoPutsARectangleBackAndSkipsAMoveUnderLockLocation)
{
    Box box(ZRRectangle{10, 10, 50, 50});
    ZRUndoRecord resized;
    resized.kind = ZRUndoKind::kRectangle;
    resized.rect = ZRRectangle{0, 0, 5, 5};
    box.Undo(&resized);
    EXPECT_EQ(Text(box.GetRect()), "0,0,5,5");
    EXPECT_EQ(Text(resized.rect), "10,10,50,50");

    ZRUndoRecord moved;
    moved.kind = ZRUndoKind::kMove;
    moved.dx = 4;
    moved.dy = -2;
    box.SetFlag(true, kZRObjectFlagLockLocation);
    box.Undo(&moved);
    EXPECT_EQ(Text(box.GetRect()), "0,0,5,5");
    EXPECT_EQ(moved.dx, 4);
    box.SetFlag(false, kZRObjectFlagLockLocation);
    box.Undo(&moved);
    EXPECT_EQ(Text(box.GetRect()), "-4,2,5,5");
    EXPECT_EQ(moved.dx, -4);
    EXPECT_EQ(moved.dy, 2);
}
