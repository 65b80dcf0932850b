// A scrolling group drawn through the stack's tile cache: a scroll moves the tiles of the group's
// sprite and renders only the strip that came into view, and the window then shows what a fresh
// render of the card shows, also where a member changed while it was scrolled out of view. A
// control that leaves the card frees its sprite's slot, and a stack with a scale other than 1
// draws its card at that scale.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/graphic.h"
#include "controls/group.h"
#include "graphics/graphics.h"
#include "render/tile_cache.h"
#include "runtime/font.h"
#include "runtime/ui_context.h"
#include "stack_fixture.h"

namespace {

constexpr uint32_t kSlotBack = 1;
constexpr uint8_t kLayerDynamic = 1, kLayerScrolling = 2;
constexpr ZRRectangle kGroupRect{20, 20, 200, 100};

class GroupScrollLayer : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ASSERT_TRUE(ZRGInitialize());
        m_screen = std::make_unique<OneDisplayScreen>();
        ZRscreen = m_screen.get();
        m_stack = NewMainStack("Main", 1);
        m_stack->SetRect(ZRRectangleSet(0, 0, 240, 160));
        ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
        m_card = m_stack->GetCurrentCard();
        m_card->SetColor(kSlotBack, ZRColor{0xFFFF, 0xFFFF, 0xFFFF}, nullptr);

        m_group = new ZRGroup();
        m_group->SetId(m_stack->NewId());
        m_group->SetFlag(false, kZRObjectFlagShowBorder | kZRGroupFlagShowName | kZRObjectFlagOpaque);
        m_group->SetFlag(true, kZRObjectFlagLockLocation);
        m_group->SetMargins(ZRControlMargins{0, 0, 0, 0});
        m_group->SetRect(kGroupRect);
        m_group->SetLayerMode(kLayerScrolling);
        // Content of 400 by 300 from the group's corner: boxes of many colours, some of them
        // across tile edges and the group's edges.
        for (int i = 0; i < 24; ++i) {
            const int16_t x = int16_t(20 + (i % 6) * 67 - (i % 3) * 5), y = int16_t(20 + (i / 6) * 71 + (i % 4) * 3);
            m_boxes.push_back(
                Box(ZRRectangle{x, y, 45, 50}, ZRColor{uint16_t((i * 47 % 256) * 257), uint16_t((i * 91 % 256) * 257),
                                                       uint16_t((i * 29 % 256) * 257)}));
        }
        m_card->InsertChild(m_group, nullptr);
        m_stack->SetAcceleratedRendering(true);
        Redraw();
        ASSERT_EQ(m_group->ComputeEffectiveLayerMode(), kLayerScrolling);
        ASSERT_TRUE(m_group->HasOwnLayer());
        ASSERT_NE(m_group->GetLayerId(), 0u);
    }
    void TearDown() override
    {
        ZRscreen = nullptr;
        m_screen.reset();
        StackTest::TearDown();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }

    ZRGraphic* Box(const ZRRectangle& rect, const ZRColor& color)
    {
        auto* box = new ZRGraphic();
        box->SetId(m_stack->NewId());
        box->SetRect(rect);
        box->SetFlag(true, kZRGraphicFlagFilled);
        box->SetFlag(false, kZRObjectFlagShowBorder | kZRGraphicFlagAntialiased);
        box->SetLineSizeProperty(0);
        box->SetColor(kSlotBack, color, nullptr);
        m_group->AddControl(box);
        return box;
    }

    void Redraw()
    {
        m_stack->InvalidateWindowRect(ZRRectangle{0, 0, 240, 160});
        m_stack->RedrawWindow();
    }
    std::vector<uint32_t> Window() const
    {
        bool fresh = false;
        ZRGContextRef surface = ZRscreen->GetWindowSurface(m_stack->GetWindow(), &fresh);
        const auto* pixels = static_cast<const uint32_t*>(ZRGContextGetPixels(surface));
        return std::vector<uint32_t>(pixels, pixels + ZRGContextGetWidth(surface) * ZRGContextGetHeight(surface));
    }
    // The window drawn afresh: through a flushed cache, and without a cache at all.
    void ExpectSameAsFresh(const std::vector<uint32_t>& shown)
    {
        m_stack->RedrawAll();
        m_stack->RedrawWindow();
        EXPECT_TRUE(Window() == shown) << "a flushed cache draws otherwise";
        m_stack->SetAcceleratedRendering(false);
        m_stack->RedrawWindow();
        EXPECT_TRUE(Window() == shown) << "the direct path draws otherwise";
        m_stack->SetAcceleratedRendering(true);
        Redraw();
    }
    uint64_t CellsRendered() const { return ZRTileCacheGetStatistics(m_stack->GetTileCache()).cellsRendered; }

    std::unique_ptr<ZRUIContext> m_screen;
    ZRStack* m_stack = nullptr;
    ZRCard* m_card = nullptr;
    ZRGroup* m_group = nullptr;
    std::vector<ZRGraphic*> m_boxes;
};

}  // namespace

TEST_F(GroupScrollLayer, AScrollRendersOnlyTheStripThatCameIntoView)
{
    const uint32_t ts = m_stack->GetCompositorTileSize();
    const uint64_t rows = (kGroupRect.height + ts - 1) / ts;
    // Once scrolled by 10, the tiles of a row lie 10 pixels off the layer's edge.
    const uint64_t columns = (kGroupRect.width + 10 + ts - 1) / ts;
    uint64_t before = CellsRendered();
    // 10 to the right: the content moves left and a strip of 10 comes in at the right edge, one
    // column of tiles.
    m_group->HScroll(10);
    m_stack->RedrawWindow();
    EXPECT_EQ(CellsRendered() - before, rows);
    ExpectSameAsFresh(Window());

    // Down by 40 (more than a tile): two rows of tiles at the bottom.
    before = CellsRendered();
    m_group->VScroll(40);
    m_stack->RedrawWindow();
    EXPECT_EQ(CellsRendered() - before, 2 * columns);
    ExpectSameAsFresh(Window());
}

TEST_F(GroupScrollLayer, EveryScrollShowsWhatAFreshRenderShows)
{
    struct Step {
        int32_t h, v;
    };
    for (Step step : {Step{37, 0}, Step{0, 21}, Step{-20, 13}, Step{150, 0}, Step{-167, -34}, Step{5, 200}}) {
        SCOPED_TRACE(testing::Message() << step.h << "," << step.v);
        if (step.h != 0)
            m_group->HScroll(step.h);
        if (step.v != 0)
            m_group->VScroll(step.v);
        m_stack->RedrawWindow();
        ExpectSameAsFresh(Window());
    }
}

TEST_F(GroupScrollLayer, AtAScaleEveryScrollShowsWhatAFreshRenderShows)
{
    // The sprite's tiles move by device pixels: a scroll that is no whole number of them at the
    // scale renders the sprite afresh instead.
    struct Step {
        int32_t h, v;
    };
    for (float scale : {2.0f, 1.5f}) {
        m_stack->SetScaleFactor(scale);
        Redraw();
        for (Step step : {Step{7, 0}, Step{0, 4}, Step{-13, 9}, Step{150, 0}, Step{-3, -2}}) {
            SCOPED_TRACE(testing::Message() << scale << ": " << step.h << "," << step.v);
            if (step.h != 0)
                m_group->HScroll(step.h);
            if (step.v != 0)
                m_group->VScroll(step.v);
            m_stack->RedrawWindow();
            ExpectSameAsFresh(Window());
        }
    }
    m_stack->SetScaleFactor(1);
}

TEST_F(GroupScrollLayer, AMemberChangedOutOfViewShowsItsChangeWhenScrolledBack)
{
    // The first box is in view, then scrolled out, recoloured, and scrolled back in steps.
    ZRGraphic* first = m_boxes[0];
    m_group->HScroll(100);
    m_stack->RedrawWindow();
    ASSERT_LT(first->GetRect().x + first->GetRect().width, kGroupRect.x);
    first->SetColor(kSlotBack, ZRColor{0xFFFF, 0, 0}, nullptr);
    first->RedrawIfOpen();
    m_stack->RedrawWindow();
    for (int step = 0; step < 4; ++step) {
        m_group->HScroll(-25);
        m_stack->RedrawWindow();
    }
    const std::vector<uint32_t> shown = Window();
    EXPECT_EQ(shown[size_t(first->GetRect().y + 10) * 240 + size_t(first->GetRect().x + 10)], 0xFFFF0000u);
    ExpectSameAsFresh(shown);
}

TEST_F(GroupScrollLayer, AGroupThatCannotScrollItsTilesIsRedrawnWhole)
{
    // A dynamic layer redraws its whole sprite on a scroll, and shows the same.
    m_group->SetLayerMode(kLayerDynamic);
    Redraw();
    ASSERT_EQ(m_group->ComputeEffectiveLayerMode(), kLayerDynamic);
    const uint32_t ts = m_stack->GetCompositorTileSize();
    const uint64_t tiles = ((kGroupRect.height + ts - 1) / ts) * ((kGroupRect.width + ts - 1) / ts);
    const uint64_t before = CellsRendered();
    m_group->HScroll(10);
    m_stack->RedrawWindow();
    EXPECT_EQ(CellsRendered() - before, tiles);
    ExpectSameAsFresh(Window());
}

TEST_F(GroupScrollLayer, AControlLeavingTheCardFreesItsSpriteSlot)
{
    const uint32_t id = m_group->GetLayerId();
    m_card->RemoveChild(m_group);
    EXPECT_EQ(m_group->GetLayerId(), 0u);
    // The next control with a sprite of its own takes the slot.
    auto* other = new ZRGraphic();
    other->SetId(m_stack->NewId());
    other->SetRect(ZRRectangle{10, 10, 30, 30});
    other->SetFlag(true, kZRGraphicFlagFilled);
    other->SetLayerMode(kLayerDynamic);
    m_card->InsertChild(other, nullptr);
    Redraw();
    EXPECT_TRUE(other->HasOwnLayer());
    EXPECT_EQ(other->GetLayerId(), id);
    delete m_group;
}

TEST_F(GroupScrollLayer, AScaledStackDrawsItsCardAtItsScale)
{
    // A red box at (4, 130) of 20 by 10 on the card, below the group.
    auto* box = new ZRGraphic();
    box->SetId(m_stack->NewId());
    box->SetRect(ZRRectangle{4, 130, 20, 10});
    box->SetFlag(true, kZRGraphicFlagFilled);
    box->SetFlag(false, kZRObjectFlagShowBorder | kZRGraphicFlagAntialiased);
    box->SetLineSizeProperty(0);
    box->SetColor(kSlotBack, ZRColor{0xFFFF, 0, 0}, nullptr);
    m_card->InsertChild(box, nullptr);
    struct Case {
        float scale;
        uint32_t x, y;
        bool red, black;
    };
    // Device pixels: at scale 1 the red box covers x 4 to 23; at 0.5, x 2 to 11 and y 65 to 69.
    // The group's first box is black, at (20, 20) to (65, 70) of the card: at scale 2 it covers
    // (100, 100) of the window, at scale 1 it does not.
    static constexpr Case kCases[] = {{1, 10, 135, true, false},   {1, 30, 135, false, false},
                                      {0.5f, 10, 67, true, false}, {0.5f, 14, 67, false, false},
                                      {2, 100, 100, false, true},  {1, 100, 100, false, false}};
    for (bool cached : {false, true}) {
        m_stack->SetAcceleratedRendering(cached);
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << cached << " " << c.scale << " " << c.x << "," << c.y);
            m_stack->SetScaleFactor(c.scale);
            EXPECT_EQ(m_stack->GetScaleFactor(), c.scale);
            Redraw();
            const uint32_t pixel = Window()[size_t(c.y) * 240 + c.x];
            EXPECT_EQ(pixel == 0xFFFF0000u, c.red);
            EXPECT_EQ(pixel == 0xFF000000u, c.black);
        }
    }
    m_stack->SetScaleFactor(1);
}
