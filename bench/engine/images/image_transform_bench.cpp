// Scaling a 2048 x 2048 bitmap to 512 x 512 with each filter, beside a plain copy of the same
// pixels as the floor; and a GIF export with dithering, whose cost is the quantisation.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "foundation/memory.h"
#include "images/image_bitmap.h"
#include "images/image_loader.h"
#include "images/image_quantize.h"
#include "images/image_transform.h"

namespace {

// Shrinks one shared source bitmap fourfold each way, and separately maps an already shrunken
// bitmap onto a palette. The source is built on first use and never freed, while each round frees
// its own result. The rates count 512 x 512 target pixels throughout, so scaling and its copy
// baseline compare directly.
constexpr uint32_t kSource = 2048, kTarget = 512;

ZRImageBitmap* Source()
{
    static ZRImageBitmap* source = [] {
        ZRImageBitmap* bitmap;
        ZRImageBitmapCreate(kSource, kSource, &bitmap);
        // Each channel repeats every 256 pixels: x = 300, y = 5 gives red 0x2C, green 0x05 and
        // blue 0x29.
        for (uint32_t y = 0; y < kSource; ++y)
            for (uint32_t x = 0; x < kSource; ++x)
                ZRImageBitmapRow(bitmap, y)[x] = 0xFF000000 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF);
        return bitmap;
    }();
    return source;
}

void BM_Scale(benchmark::State& state)
{
    for (auto _ : state) {
        ZRImageFrame frame;
        ZRImageBitmapScale(Source(), kTarget, kTarget, uint32_t(state.range(0)), &frame);
        ZRImageBitmapFree(frame.bitmap);
    }
    state.SetItemsProcessed(state.iterations() * kTarget * kTarget);
}

void BM_Scale_CopyBaseline(benchmark::State& state)
{
    std::vector<uint32_t> target(size_t(kTarget) * kTarget);
    for (auto _ : state) {
        // Copies the first 512 pixels of every fourth source row; the last row read is 511 * 4 =
        // 2044, inside the 2048.
        for (uint32_t y = 0; y < kTarget; ++y)
            std::memcpy(target.data() + size_t(y) * kTarget, ZRImageBitmapRow(Source(), y * 4), kTarget * 4);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * kTarget * kTarget);
}

void BM_QuantizeDithered(benchmark::State& state)
{
    ZRImagePaletteEntry palette[216];
    const uint32_t count = ZRImageWebPalette(palette);
    ZRImageFrame frame;
    // Scaling happens once, outside the loop, so only quantising and freeing are timed.
    ZRImageBitmapScale(Source(), kTarget, kTarget, 0, &frame);
    for (auto _ : state) {
        ZRImageIndexedBitmap* indexed;
        ZRImageBitmapQuantizeToPalette(frame.bitmap, palette, count, true, false, &indexed);
        ZRImageIndexedBitmapFree(indexed);
    }
    ZRImageBitmapFree(frame.bitmap);
    state.SetItemsProcessed(state.iterations() * kTarget * kTarget);
}

BENCHMARK(BM_Scale)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale_CopyBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantizeDithered)->Unit(benchmark::kMillisecond);

}  // namespace
