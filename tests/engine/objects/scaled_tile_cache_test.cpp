// A stack window at a scale factor other than 1 drawn through its tile cache: the cache holds
// device pixels, so the window shows what the card drawn directly at that scale shows, and a
// change renders only the tiles of the device pixels it covers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "controls/graphic.h"
#include "graphics/graphics.h"
#include "graphics/surface_combiners.h"
#include "render/device_pixels.h"
#include "render/tile_cache.h"
#include "runtime/font.h"
#include "runtime/ui_context.h"
#include "stack_fixture.h"

namespace {

constexpr uint32_t kSlotBack = 1;
constexpr uint8_t kLayerDynamic = 1;
constexpr uint32_t kWidth = 240, kHeight = 160;
constexpr int kSteps = 4;

class ScaledTileCache : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ASSERT_TRUE(ZRGInitialize());
        m_screen = std::make_unique<OneDisplayScreen>();
        ZRscreen = m_screen.get();
        m_stack = NewMainStack("Main", 1);
        m_stack->SetRect(ZRRectangleSet(0, 0, kWidth, kHeight));
        ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
        m_card = m_stack->GetCurrentCard();
        m_card->SetColor(kSlotBack, ZRColor{0xFFFF, 0xFFFF, 0xFFFF}, nullptr);
        // Antialiased shapes at odd places, so that their edges fall inside device pixels at
        // scales that are not whole numbers: scenery, a dynamic sprite, and a blended sprite
        // over the scenery.
        m_scenery = Shape(ZRRectangle{8, 8, 60, 48}, kZRGraphicStyleOval, ZRColor{0x2000, 0x8000, 0xE000});
        Shape(ZRRectangle{32, 72, 76, 28}, kZRGraphicStyleRoundRect, ZRColor{0xC000, 0x4000, 0x1000});
        m_sprite = Shape(ZRRectangle{120, 12, 52, 56}, kZRGraphicStyleOval, ZRColor{0x1000, 0xA000, 0x3000});
        m_sprite->SetLayerMode(kLayerDynamic);
        m_blended = Shape(ZRRectangle{44, 32, 88, 64}, kZRGraphicStyleOval, ZRColor{0xFFFF, 0xD000, 0x2000});
        m_blended->SetInk(kZRInkBlendMultiply);
        m_blended->SetOpacity(70);
    }
    void TearDown() override
    {
        m_stack->SetScaleFactor(1);
        ZRscreen = nullptr;
        m_screen.reset();
        StackTest::TearDown();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }

    ZRGraphic* Shape(const ZRRectangle& rect, ZRGraphicStyle style, const ZRColor& color)
    {
        auto* shape = new ZRGraphic();
        shape->SetId(m_stack->NewId());
        shape->SetStyleProperty(style);
        shape->SetRect(rect);
        shape->SetFlag(true, kZRGraphicFlagFilled | kZRGraphicFlagAntialiased);
        shape->SetFlag(false, kZRObjectFlagShowBorder);
        shape->SetLineSizeProperty(0);
        shape->SetColor(kSlotBack, color, nullptr);
        m_card->InsertChild(shape, nullptr);
        return shape;
    }

    // The window after a redraw of the whole card; only the pixels the card covers count, since
    // at a scale below 1 the card leaves part of the window to the window's own background.
    std::vector<uint32_t> Shown(bool afresh)
    {
        if (afresh)
            m_stack->RedrawAll();
        else
            m_stack->InvalidateWindowRect(ZRRectangle{0, 0, kWidth, kHeight});
        m_stack->RedrawWindow();
        bool fresh = false;
        ZRGContextRef surface = ZRscreen->GetWindowSurface(m_stack->GetWindow(), &fresh);
        const auto* pixels = static_cast<const uint32_t*>(ZRGContextGetPixels(surface));
        const ZRGIntegerRectangle card = ZRStackDeviceRect(m_stack, ZRRectangle{0, 0, kWidth, kHeight});
        std::vector<uint32_t> shown;
        for (uint32_t y = 0; y < std::min(card.height, kHeight); y++)
            for (uint32_t x = 0; x < std::min(card.width, kWidth); x++)
                shown.push_back(pixels[size_t(y) * kWidth + x]);
        return shown;
    }
    // What the card drawn directly shows now.
    std::vector<uint32_t> Direct()
    {
        m_stack->SetAcceleratedRendering(false);
        std::vector<uint32_t> shown = Shown(true);
        m_stack->SetAcceleratedRendering(true);
        Shown(false);
        return shown;
    }
    // Pixels that differ by more than a few steps in a channel. Inks composited by the cache may
    // round a step away from what Cairo blends directly, and Cairo may give an antialiased edge
    // pixel a few steps more or less coverage in a tile than in the window, at any scale;
    // anything drawn at the wrong place or scale differs by far more.
    static size_t Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        if (a.size() != b.size())
            return std::max(a.size(), b.size());
        size_t count = 0;
        for (size_t i = 0; i < a.size(); i++) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int x = int(a[i] >> shift & 0xFF), y = int(b[i] >> shift & 0xFF);
                if (std::abs(x - y) > kSteps) {
                    count++;
                    break;
                }
            }
        }
        return count;
    }
    uint64_t CellsRendered() const { return ZRTileCacheGetStatistics(m_stack->GetTileCache()).cellsRendered; }
    // The grid tiles of the window that the card rectangle's device pixels touch.
    uint64_t TilesUnder(const ZRRectangle& rect) const
    {
        const int32_t ts = int32_t(m_stack->GetCompositorTileSize());
        const ZRGIntegerRectangle device = ZRStackDeviceRect(m_stack, rect);
        auto span = [ts](int32_t from, uint32_t length, uint32_t limit) {
            const int32_t first = std::max(0, from / ts);
            const int32_t end = std::min(int32_t((limit + ts - 1) / ts), (from + int32_t(length) + ts - 1) / ts);
            return uint64_t(std::max(0, end - first));
        };
        return span(device.x, device.width, kWidth) * span(device.y, device.height, kHeight);
    }

    std::unique_ptr<ZRUIContext> m_screen;
    ZRStack* m_stack = nullptr;
    ZRCard* m_card = nullptr;
    ZRGraphic* m_scenery = nullptr;
    ZRGraphic* m_sprite = nullptr;
    ZRGraphic* m_blended = nullptr;
};

}  // namespace

TEST_F(ScaledTileCache, TheCacheShowsWhatTheDirectPathShowsAtEveryScale)
{
    m_stack->SetAcceleratedRendering(true);
    for (float scale : {1.0f, 2.0f, 1.5f, 1.25f, 0.75f, 3.0f}) {
        SCOPED_TRACE(scale);
        m_stack->SetScaleFactor(scale);
        const std::vector<uint32_t> direct = Direct();
        EXPECT_EQ(Differences(Shown(true), direct), 0u) << "a fresh frame";
        EXPECT_TRUE(m_sprite->HasOwnLayer());
        EXPECT_TRUE(m_blended->HasOwnLayer());
        EXPECT_FALSE(m_scenery->HasOwnLayer());
        // The next frame composites what the cache holds without rendering anything.
        const uint64_t before = CellsRendered();
        EXPECT_EQ(Differences(Shown(false), direct), 0u) << "a cached frame";
        EXPECT_EQ(CellsRendered(), before);
    }
}

TEST_F(ScaledTileCache, AChangeRendersOnlyTheTilesOfItsDevicePixels)
{
    m_stack->SetAcceleratedRendering(true);
    for (float scale : {2.0f, 1.5f}) {
        SCOPED_TRACE(scale);
        m_stack->SetScaleFactor(scale);
        Shown(true);
        // The scenery shape alone: the grid tiles under it, nothing else.
        uint64_t before = CellsRendered();
        m_scenery->SetColor(kSlotBack, ZRColor{0x9000, 0x1000, 0x9000}, nullptr);
        m_scenery->RedrawIfOpen();
        std::vector<uint32_t> shown = Shown(false);
        EXPECT_EQ(CellsRendered() - before, TilesUnder(m_scenery->GetEffectiveRect()));
        EXPECT_EQ(Differences(shown, Direct()), 0u);
        // The dynamic shape: its own sprite's tiles only, counted from its device corner.
        const uint32_t ts = m_stack->GetCompositorTileSize();
        const ZRGIntegerRectangle sprite = ZRStackDeviceRect(m_stack, m_sprite->GetEffectiveRect());
        before = CellsRendered();
        m_sprite->SetColor(kSlotBack, ZRColor{0x3000, 0x3000, 0xF000}, nullptr);
        m_sprite->RedrawIfOpen();
        shown = Shown(false);
        const uint64_t columns = std::min<uint64_t>((sprite.width + ts - 1) / ts, (kWidth - sprite.x + ts - 1) / ts);
        const uint64_t rows = std::min<uint64_t>((sprite.height + ts - 1) / ts, (kHeight - sprite.y + ts - 1) / ts);
        EXPECT_EQ(CellsRendered() - before, columns * rows);
        EXPECT_EQ(Differences(shown, Direct()), 0u);
    }
}

TEST_F(ScaledTileCache, MovedSpritesShowWhatTheDirectPathShows)
{
    m_stack->SetAcceleratedRendering(true);
    struct Step {
        float scale;
        int16_t dx, dy;
        bool keepsTiles;  // the move is a whole number of device pixels, so the sprite's tiles stay
    };
    for (Step step : {Step{2, -40, 1, true}, Step{1.5f, 2, 4, true}, Step{1.5f, 1, 0, false}, Step{1.25f, 3, 2, false},
                      Step{1.25f, 4, 8, true}}) {
        SCOPED_TRACE(testing::Message() << step.scale << " by " << step.dx << "," << step.dy);
        m_stack->SetScaleFactor(step.scale);
        Shown(true);
        ZRRectangle rect = m_sprite->GetRect();
        rect.x = int16_t(rect.x + step.dx);
        rect.y = int16_t(rect.y + step.dy);
        EXPECT_EQ(ZRStackKeepsDevicePhase(m_stack, m_sprite->GetRect(), rect), step.keepsTiles);
        m_sprite->LayerSetRect(rect);
        const std::vector<uint32_t> shown = Shown(false);
        EXPECT_EQ(Differences(shown, Shown(true)), 0u) << "against a fresh frame";
        EXPECT_EQ(Differences(shown, Direct()), 0u);
    }
}
