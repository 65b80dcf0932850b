// Redrawing a window whose one dynamic control moves over a busy static card: through the tile
// cache (a frame that finds every tile cached, then the dirty area composited) beside the direct
// path (every layer drawn again, clipped to the dirty area), on the same 1024 x 768 card of 50
// striped boxes, so one run gives the cache's gain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "graphics/context.h"
#include "graphics/graphics.h"
#include "graphics/region.h"
#include "render/software_compositor.h"
#include "render/tile_cache.h"

namespace {

// Both benchmarks build the same card and move its first box by the same steps, so a given step
// has the same dirty rectangle in each. The cached path hands the boxes over front to back between
// the begin and the end of a frame; the cache gets RenderBox as the callback that draws a box, and
// then composites the dirty area into a Surface. The direct path has no cache to sort out what
// covers what, so it paints back to front inside a clip.
constexpr uint32_t kWidth = 1024, kHeight = 768, kBoxes = 50;

// The id starts at 0 and is replaced by the one the tile cache writes into the layer; the direct
// path does not use it.
struct Box {
    ZRGIntegerRectangle rect;
    float red, green, blue;
    bool sprite;
    uint32_t id;
};

void DrawBox(ZRGContextRef gc, const Box& box, float x, float y)
{
    ZRGContextSetFillRGBAColor(gc, box.red, box.green, box.blue, 1);
    // Stripes, so that no tile of the box is one colour.
    for (uint32_t i = 0; i < box.rect.width; i += 3)
        ZRGContextAddRectangle(gc, ZRGRectangle{{x + float(i), y}, {1, float(box.rect.height)}});
    // One fill paints all the stripes: a box 200 wide has 67 of them, at offsets 0, 3 and so on up
    // to 198.
    ZRGContextFill(gc);
}

bool RenderBox(void* context, ZRGContextRef gc, const ZRGIntegerRectangle*)
{
    const Box& box = *static_cast<const Box*>(context);
    // A sprite is drawn at its own origin, so its picture stays the same when it moves; the other
    // boxes are drawn at their place on the card.
    DrawBox(gc, box, box.sprite ? 0 : float(box.rect.x), box.sprite ? 0 : float(box.rect.y));
    return true;
}

// Front to back: the moving control, the boxes, the background.
std::vector<Box> Card()
{
    std::vector<Box> boxes{Box{{0, 0, 120, 80}, 0, 0, 1, true, 0}};
    for (uint32_t i = 0; i < kBoxes; ++i)
        boxes.push_back(Box{{int32_t((i * 97) % (kWidth - 200)), int32_t((i * 61) % (kHeight - 150)), 200, 150},
                            float(i % 3) / 2,
                            float(i % 5) / 4,
                            0.5f,
                            false,
                            0});
    // The background must stay last and the control first: the benchmarks find them through back()
    // and boxes[0].
    boxes.push_back(Box{{0, 0, kWidth, kHeight}, 1, 1, 1, false, 0});
    return boxes;
}

class Surface final : public ZRStackSurface {
public:
    Surface() : pixels(kWidth * kHeight, 0) {}
    // Hands out a window straight into the pixel store, without a copy. The stride stays that of a
    // full row, 4096 bytes, however narrow the request is; a request at (7, 5) starts at pixel 5 *
    // 1024 + 7 = 5127. The rectangle is not clipped here, so it must lie within the card.
    bool LockPixels(ZRGIntegerRectangle requested, ZRGRaster* raster, ZRGIntegerRectangle* locked) override
    {
        *locked = requested;
        *raster = ZRGRaster{kZRGRasterFormatPremultiplied, requested.width, requested.height, kWidth * 4,
                            pixels.data() + size_t(requested.y) * kWidth + requested.x};
        return true;
    }
    // Nothing to write back, since the pixels were changed in place.
    void UnlockPixels(ZRGIntegerRectangle, const ZRGRaster&) override {}
    std::vector<uint32_t> pixels;
};

ZRGIntegerRectangle MoveControl(Box& control, int64_t step)
{
    // The result is the smallest rectangle around the old and the new place, as the old one must
    // be repainted too. Step 1 moves the control from (0, 0) to (7, 5) and gives 127 x 85. When x
    // wraps at step 130, from 903 to 6, the area grows to 1017 x 85.
    const ZRGIntegerRectangle old = control.rect;
    control.rect.x = int32_t((step * 7) % (kWidth - control.rect.width));
    control.rect.y = int32_t((step * 5) % (kHeight - control.rect.height));
    const int32_t x0 = std::min(old.x, control.rect.x), y0 = std::min(old.y, control.rect.y);
    const int32_t x1 = std::max(old.x, control.rect.x) + int32_t(old.width);
    const int32_t y1 = std::max(old.y, control.rect.y) + int32_t(old.height);
    return ZRGIntegerRectangle{x0, y0, uint32_t(x1 - x0), uint32_t(y1 - y0)};
}

void BM_MovingControlThroughTileCache(benchmark::State& state)
{
    ZRGInitialize();
    std::vector<Box> boxes = Card();
    ZRTileCacheRef cache;
    ZRTileCacheCreate(32, 1u << 25, &cache);
    ZRTileCacheSetCompositorType(cache, kZRTileCacheCompositorSoftware);
    ZRTileCacheSetViewport(cache, ZRGIntegerRectangle{0, 0, kWidth, kHeight});
    Surface surface;
    ZRGRegionRef region;
    ZRGRegionCreate(&region);
    int64_t step = 0;
    // The first round meets an empty cache and is timed with the others.
    for (auto _ : state) {
        const ZRGIntegerRectangle dirty = MoveControl(boxes[0], ++step);
        ZRTileCacheBeginFrame(cache);
        for (Box& box : boxes) {
            ZRTileCacheLayer layer{box.id,
                                   box.rect.x,
                                   box.rect.y,
                                   int32_t(box.rect.width),
                                   int32_t(box.rect.height),
                                   &box == &boxes.back(),
                                   box.rect.x,
                                   box.rect.y,
                                   int32_t(box.rect.width),
                                   int32_t(box.rect.height),
                                   255,
                                   3,
                                   RenderBox,
                                   &box};
            box.sprite ? ZRTileCacheRenderSprite(cache, &layer) : ZRTileCacheRenderScenery(cache, &layer);
            // Kept for the next frame, so that the box comes back under the id the cache gave it.
            box.id = layer.id;
        }
        ZRTileCacheEndFrame(cache);
        ZRGRegionSetRect(region, dirty);
        ZRTileCacheComposite(cache, &surface, region);
        benchmark::DoNotOptimize(surface.pixels.data());
    }
    // An invalid cache is reported as an error instead of leaving a misleading time.
    if (!ZRTileCacheIsValid(cache))
        state.SkipWithError("the tile cache became invalid");
    ZRGRegionDestroy(region);
    ZRTileCacheDestroy(cache);
}
BENCHMARK(BM_MovingControlThroughTileCache);

void BM_MovingControlDrawnDirectly(benchmark::State& state)
{
    ZRGInitialize();
    std::vector<Box> boxes = Card();
    std::vector<uint32_t> pixels(kWidth * kHeight, 0);
    ZRGContextRef gc;
    ZRGContextCreateWithPixels(kWidth, kHeight, kWidth * 4, pixels.data(), true, &gc);
    ZRGContextSetShouldAntialias(gc, false);
    int64_t step = 0;
    for (auto _ : state) {
        const ZRGIntegerRectangle dirty = MoveControl(boxes[0], ++step);
        // Save and restore confine the clip to this round, so the next one can set a different
        // dirty area.
        ZRGContextSave(gc);
        ZRGContextClipToRect(gc,
                             ZRGRectangle{{float(dirty.x), float(dirty.y)}, {float(dirty.width), float(dirty.height)}});
        for (auto it = boxes.rbegin(); it != boxes.rend(); ++it)
            DrawBox(gc, *it, float(it->rect.x), float(it->rect.y));
        ZRGContextRestore(gc);
        benchmark::DoNotOptimize(pixels.data());
    }
    ZRGContextRelease(gc);
}
BENCHMARK(BM_MovingControlDrawnDirectly);

}  // namespace
