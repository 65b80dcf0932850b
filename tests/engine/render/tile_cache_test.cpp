// The tile cache against a direct render of the same layers: frames of scenery and sprites drawn
// by plain rectangle fills, composited by the software compositor into a pixel buffer, must give
// the pixels that drawing the layers back to front gives, while rendering only what changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/context.h"
#include "graphics/region.h"
#include "render/software_compositor.h"
#include "render/tile_cache.h"

namespace {

// A layer drawn as one or more stripes of one colour over its rectangle; stripes make tiles that
// are not one colour.
struct Fill {
    ZRGIntegerRectangle rect;  // viewport pixels
    float red, green, blue;
    bool sprite = false;
    uint32_t stripe = 0;  // 0: solid; n: a 1-pixel column every n pixels
    uint32_t id = 0;
    int calls = 0;
};

void FillRect(ZRGContextRef gc, const Fill& fill, float x, float y)
{
    ZRGContextSetFillRGBAColor(gc, fill.red, fill.green, fill.blue, 1);
    if (fill.stripe == 0) {
        ZRGContextAddRectangle(gc, ZRGRectangle{{x, y}, {float(fill.rect.width), float(fill.rect.height)}});
    } else {
        for (uint32_t i = 0; i < fill.rect.width; i += fill.stripe)
            ZRGContextAddRectangle(gc, ZRGRectangle{{x + float(i), y}, {1, float(fill.rect.height)}});
    }
    ZRGContextFill(gc);
}

bool Render(void* context, ZRGContextRef gc, const ZRGIntegerRectangle*)
{
    Fill& fill = *static_cast<Fill*>(context);
    ++fill.calls;
    // A sprite draws in its content coordinates.
    FillRect(gc, fill, fill.sprite ? 0 : float(fill.rect.x), fill.sprite ? 0 : float(fill.rect.y));
    return true;
}

class BufferSurface final : public ZRStackSurface {
public:
    BufferSurface(uint32_t width, uint32_t height) : width(width), height(height), pixels(width * height, 0x12345678) {}
    bool LockPixels(ZRGIntegerRectangle requested, ZRGRaster* raster, ZRGIntegerRectangle* locked) override
    {
        const int32_t x0 = std::max(requested.x, 0), y0 = std::max(requested.y, 0);
        const int32_t x1 = std::min<int32_t>(requested.x + int32_t(requested.width), int32_t(width));
        const int32_t y1 = std::min<int32_t>(requested.y + int32_t(requested.height), int32_t(height));
        if (x1 <= x0 || y1 <= y0)
            return false;
        *locked = ZRGIntegerRectangle{x0, y0, uint32_t(x1 - x0), uint32_t(y1 - y0)};
        *raster = ZRGRaster{kZRGRasterFormatPremultiplied, locked->width, locked->height, width * 4,
                            pixels.data() + size_t(y0) * width + x0};
        return true;
    }
    void UnlockPixels(ZRGIntegerRectangle, const ZRGRaster&) override { ++unlocks; }

    uint32_t width, height;
    std::vector<uint32_t> pixels;
    int unlocks = 0;
};

constexpr uint32_t kWidth = 100, kHeight = 80, kTileSize = 16;

uint64_t CeilTiles(uint32_t pixels)
{
    return (pixels + kTileSize - 1) / kTileSize;
}

// A card of layers, front to back: a red scenery box, a blue sprite, a striped green scenery box,
// the opaque white background and the window's black.
class TileCacheFrames : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ZRTileCacheCreate(kTileSize, 1u << 24, &m_cache));
        ZRTileCacheSetCompositorType(m_cache, kZRTileCacheCompositorSoftware);
        ZRTileCacheSetViewport(m_cache, ZRGIntegerRectangle{0, 0, kWidth, kHeight});
        m_layers = {
            Fill{{10, 10, 30, 20}, 1, 0, 0},           Fill{{40, 30, 25, 25}, 0, 0, 1, true},
            Fill{{20, 20, 50, 40}, 0, 1, 0, false, 3}, Fill{{0, 0, kWidth, kHeight}, 1, 1, 1},
            Fill{{0, 0, 8192, 8192}, 0, 0, 0},
        };
    }
    void TearDown() override { ZRTileCacheDestroy(m_cache); }

    void Frame()
    {
        ZRTileCacheBeginFrame(m_cache);
        for (size_t i = 0; i < m_layers.size(); ++i) {
            Fill& fill = m_layers[i];
            const bool opaque = i >= 3;
            ZRTileCacheLayer layer{fill.id,
                                   fill.rect.x,
                                   fill.rect.y,
                                   int32_t(fill.rect.width),
                                   int32_t(fill.rect.height),
                                   opaque,
                                   fill.rect.x,
                                   fill.rect.y,
                                   int32_t(fill.rect.width),
                                   int32_t(fill.rect.height),
                                   255,
                                   3,
                                   Render,
                                   &fill};
            if (fill.sprite)
                ZRTileCacheRenderSprite(m_cache, &layer);
            else
                ZRTileCacheRenderScenery(m_cache, &layer);
            fill.id = layer.id;
        }
        ZRTileCacheEndFrame(m_cache);
    }

    // The frame composited over the whole window, beside the layers drawn back to front.
    void ExpectSameAsDirect()
    {
        ASSERT_TRUE(ZRTileCacheIsValid(m_cache));
        BufferSurface surface(kWidth, kHeight);
        ZRGRegionRef region;
        ASSERT_TRUE(ZRGRegionCreate(&region));
        ASSERT_TRUE(ZRGRegionSetRect(region, ZRGIntegerRectangle{0, 0, kWidth, kHeight}));
        EXPECT_TRUE(ZRTileCacheComposite(m_cache, &surface, region));
        ZRGRegionDestroy(region);
        EXPECT_EQ(surface.unlocks, 1);

        std::vector<uint32_t> direct(kWidth * kHeight, 0);
        ZRGContextRef gc;
        ASSERT_TRUE(ZRGContextCreateWithPixels(kWidth, kHeight, kWidth * 4, direct.data(), true, &gc));
        ZRGContextSetShouldAntialias(gc, false);
        for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it)
            FillRect(gc, *it, float(it->rect.x), float(it->rect.y));
        ZRGContextRelease(gc);
        size_t differing = 0;
        for (size_t i = 0; i < direct.size(); ++i)
            differing += direct[i] != surface.pixels[i];
        EXPECT_EQ(differing, 0u);
    }

    ZRTileCacheStatistics Stats() const { return ZRTileCacheGetStatistics(m_cache); }

    ZRTileCacheRef m_cache = nullptr;
    std::vector<Fill> m_layers;
};

TEST_F(TileCacheFrames, CompositeEqualsTheDirectRender)
{
    Frame();
    ExpectSameAsDirect();
    EXPECT_GT(ZRTileCacheGetCacheUsage(m_cache), 0u);
    EXPECT_FALSE(ZRTileCacheIsFlushed(m_cache));
}

TEST_F(TileCacheFrames, AnUnchangedFrameRendersNothing)
{
    Frame();
    const ZRTileCacheStatistics before = Stats();
    Frame();
    EXPECT_EQ(Stats().callbacksRun, before.callbacksRun);
    EXPECT_EQ(Stats().cellsRendered, before.cellsRendered);
    ExpectSameAsDirect();
}

TEST_F(TileCacheFrames, AMovedSpriteKeepsItsTiles)
{
    // Scenery is rendered again only where the sprite now splits a tile's span differently.
    Frame();
    const int spriteCalls = m_layers[1].calls;
    for (ZRGIntegerRectangle to : {ZRGIntegerRectangle{51, 37, 25, 25}, ZRGIntegerRectangle{3, 2, 25, 25},
                                   ZRGIntegerRectangle{-10, 60, 25, 25}}) {
        SCOPED_TRACE(testing::Message() << to.x << "," << to.y);
        m_layers[1].rect = to;
        Frame();
        EXPECT_EQ(m_layers[1].calls, spriteCalls);
        ExpectSameAsDirect();
    }
    // Back where it was, nothing is missing any more.
    m_layers[1].rect = ZRGIntegerRectangle{40, 30, 25, 25};
    Frame();
    const ZRTileCacheStatistics before = Stats();
    Frame();
    EXPECT_EQ(Stats().callbacksRun, before.callbacksRun);
}

TEST_F(TileCacheFrames, AChangedLayerRendersOnlyItsOwnTiles)
{
    Frame();
    // The green box changes colour: only the tiles it touches are rendered again, with one call
    // per layer of their spans.
    ZRTileCacheStatistics before = Stats();
    m_layers[2].red = 1;
    ZRTileCacheUpdateScenery(m_cache, m_layers[2].id, m_layers[2].rect);
    Frame();
    const uint64_t greenTiles = (CeilTiles(70) - 20 / kTileSize) * (CeilTiles(60) - 20 / kTileSize);
    EXPECT_GT(Stats().cellsRendered, before.cellsRendered);
    // A tile the sprite splits holds two spans.
    EXPECT_LE(Stats().cellsRendered - before.cellsRendered, 2 * greenTiles);
    ExpectSameAsDirect();

    // The sprite's content changes: only sprite tiles, with one call.
    before = Stats();
    m_layers[1].green = 1;
    ZRTileCacheUpdateSprite(m_cache, m_layers[1].id, ZRGIntegerRectangle{0, 0, 25, 25});
    Frame();
    EXPECT_EQ(Stats().callbacksRun - before.callbacksRun, 1u);
    EXPECT_LE(Stats().cellsRendered - before.cellsRendered, 9u);
    ExpectSameAsDirect();
}

TEST_F(TileCacheFrames, AFlushStartsAfreshWithNewIds)
{
    Frame();
    ZRTileCacheFlush(m_cache);
    EXPECT_TRUE(ZRTileCacheIsFlushed(m_cache));
    EXPECT_EQ(ZRTileCacheGetCacheUsage(m_cache), 0u);
    const ZRTileCacheStatistics before = Stats();
    Frame();
    EXPECT_FALSE(ZRTileCacheIsFlushed(m_cache));
    EXPECT_GT(Stats().callbacksRun, before.callbacksRun);
    ExpectSameAsDirect();
}

TEST_F(TileCacheFrames, TheCacheLimitFlushesOrFailsTheFrame)
{
    Frame();
    const uint32_t usage = ZRTileCacheGetCacheUsage(m_cache);
    ASSERT_GT(usage, 0u);
    // A limit still above the usage keeps every cell; one below it flushes.
    ZRTileCacheSetCacheLimit(m_cache, usage);
    EXPECT_EQ(ZRTileCacheGetCacheUsage(m_cache), usage);
    EXPECT_FALSE(ZRTileCacheIsFlushed(m_cache));
    ZRTileCacheSetCacheLimit(m_cache, usage - 1);
    EXPECT_TRUE(ZRTileCacheIsFlushed(m_cache));
    EXPECT_EQ(ZRTileCacheGetCacheUsage(m_cache), 0u);
    // A frame whose own tiles do not fit makes the cache invalid; the owner then draws directly
    // and flushes before the next frame, which fits again under a larger limit.
    Frame();
    EXPECT_FALSE(ZRTileCacheIsValid(m_cache));
    ZRTileCacheSetCacheLimit(m_cache, usage);
    ZRTileCacheFlush(m_cache);
    Frame();
    ExpectSameAsDirect();
}

TEST_F(TileCacheFrames, OlderTilesMakeRoomForTheFrame)
{
    Frame();
    const uint32_t usage = ZRTileCacheGetCacheUsage(m_cache);
    // The green box moves away: its old tiles are not used by the next frame and are evicted
    // before it fails for want of room.
    ZRTileCacheSetCacheLimit(m_cache, usage + kTileSize * kTileSize * 4);
    ZRTileCacheMoveScenery(m_cache, m_layers[2].id, m_layers[2].rect, ZRGIntegerRectangle{5, 5, 50, 40});
    m_layers[2].rect = ZRGIntegerRectangle{5, 5, 50, 40};
    Frame();
    ExpectSameAsDirect();
    EXPECT_LE(ZRTileCacheGetCacheUsage(m_cache), usage + kTileSize * kTileSize * 4);
    ZRTileCacheCompact(m_cache);
    const uint32_t compacted = ZRTileCacheGetCacheUsage(m_cache);
    Frame();
    EXPECT_EQ(ZRTileCacheGetCacheUsage(m_cache), compacted);
}

TEST_F(TileCacheFrames, SnapshotsNeedACompositorThatLocksItsOwnTarget)
{
    Frame();
    ZRGImageRef image = nullptr;
    EXPECT_FALSE(ZRTileCacheSnapshot(m_cache, ZRGIntegerRectangle{0, 0, 10, 10}, &image));
    EXPECT_EQ(image, nullptr);
}

// A compositor that records its calls and refuses the n-th composite.
struct Recorder {
    int beginFrames = 0, endFrames = 0, composites = 0, refuseAt = -1;
};

TEST(TileCacheComposite, AFalseAnswerStopsTheWalkWithoutEndFrame)
{
    ZRTileCacheRef cache;
    ASSERT_TRUE(ZRTileCacheCreate(16, 1u << 20, &cache));
    Recorder recorder;
    ZRTileCacheCompositor table{};
    table.context = &recorder;
    table.BeginFrame = [](void* c, ZRStackSurface*, ZRGRegionRef) {
        return ++static_cast<Recorder*>(c)->beginFrames, true;
    };
    table.EndFrame = [](void* c, ZRStackSurface*) { return ++static_cast<Recorder*>(c)->endFrames, true; };
    table.CompositeColor = [](void* c, int32_t, int32_t, uint32_t) {
        auto* r = static_cast<Recorder*>(c);
        return r->composites++ != r->refuseAt;
    };
    ZRTileCacheSetCompositor(cache, table);
    ZRTileCacheSetViewport(cache, ZRGIntegerRectangle{0, 0, 32, 32});
    // One solid opaque layer: four one-colour cells, no stored tile needed.
    Fill fill{{0, 0, 32, 32}, 1, 0, 0};
    ZRTileCacheBeginFrame(cache);
    ZRTileCacheLayer layer{0, 0, 0, 32, 32, true, 0, 0, 32, 32, 255, 3, Render, &fill};
    ZRTileCacheRenderScenery(cache, &layer);
    ZRTileCacheEndFrame(cache);
    ASSERT_TRUE(ZRTileCacheIsValid(cache));

    EXPECT_TRUE(ZRTileCacheComposite(cache, nullptr, nullptr));
    EXPECT_EQ(recorder.composites, 4);
    EXPECT_EQ(recorder.endFrames, 1);
    recorder = Recorder{0, 0, 0, 1};
    EXPECT_FALSE(ZRTileCacheComposite(cache, nullptr, nullptr));
    EXPECT_EQ(recorder.beginFrames, 1);
    EXPECT_EQ(recorder.composites, 2);
    EXPECT_EQ(recorder.endFrames, 0);
    ZRTileCacheDestroy(cache);
}

TEST(TileCacheComposite, AnEmptyFrameStillBeginsAndEndsTheComposite)
{
    ZRTileCacheRef cache;
    ASSERT_TRUE(ZRTileCacheCreate(32, 1u << 20, &cache));
    Recorder recorder;
    ZRTileCacheCompositor table{};
    table.context = &recorder;
    table.BeginFrame = [](void* c, ZRStackSurface*, ZRGRegionRef) {
        return ++static_cast<Recorder*>(c)->beginFrames, true;
    };
    table.EndFrame = [](void* c, ZRStackSurface*) { return ++static_cast<Recorder*>(c)->endFrames, true; };
    ZRTileCacheSetCompositor(cache, table);
    ZRTileCacheSetViewport(cache, ZRGIntegerRectangle{0, 0, 64, 64});
    ZRTileCacheBeginFrame(cache);
    ZRTileCacheEndFrame(cache);
    EXPECT_TRUE(ZRTileCacheComposite(cache, nullptr, nullptr));
    EXPECT_EQ(recorder.beginFrames, 1);
    EXPECT_EQ(recorder.endFrames, 1);
    ZRTileCacheDestroy(cache);
}

}  // namespace

TEST_F(TileCacheFrames, ARemovedSpriteFreesItsSlotForTheNextNewOne)
{
    Frame();
    const uint32_t removed = m_layers[1].id;
    ASSERT_NE(removed, 0u);
    ZRTileCacheRemoveSprite(m_cache, removed);
    // The sprite's control is gone; another one appears in the same frame order.
    m_layers[1] = Fill{{5, 50, 20, 20}, 1, 0, 1, true};
    Frame();
    EXPECT_EQ(m_layers[1].id, removed);
    EXPECT_EQ(m_layers[1].calls, 1);
    ExpectSameAsDirect();
    // A stale id of the removed sprite names nothing until the slot is given again.
    ZRTileCacheRemoveSprite(m_cache, removed);
    ZRTileCacheRemoveSprite(m_cache, removed);
    ZRTileCacheScrollSprite(m_cache, removed, 3, 4);
    ZRTileCacheUpdateSprite(m_cache, removed, ZRGIntegerRectangle{0, 0, 10, 10});
    m_layers[1].id = 0;
    Frame();
    EXPECT_EQ(m_layers[1].id, removed);
    ExpectSameAsDirect();
}
