// Converting a decoded 12-megapixel bitmap to sRGB in place, as the PNG and JPEG readers do for a
// file that describes its colours, beside a plain copy of the same pixels as the floor.
#include <benchmark/benchmark.h>

#include <cstring>

#include "images/image_bitmap.h"
#include "runtime/color_transform.h"

namespace {

constexpr uint32_t kWidth = 4000, kHeight = 3000;

ZRImageBitmap* MakeBitmap()
{
    ZRImageBitmap* bitmap;
    ZRImageBitmapCreate(kWidth, kHeight, &bitmap);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            ZRImageBitmapRow(bitmap, y)[x] = 0xFF000000 | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF);
    return bitmap;
}

// Wide primaries and the usual file gamma: a calibrated description as a PNG gives it.
ZRColorSpaceInfo Calibrated()
{
    ZRColorSpaceInfo space{};
    space.kind = kZRColorSpaceCalibratedRGB;
    space.calibrated = {0.3127, 0.3290, 0.7347, 0.2653, 0.1152, 0.8264, 0.1566, 0.0177, 0.45455};
    return space;
}

void BM_ColorTransform_Ours(benchmark::State& state)
{
    ZRImageBitmap* bitmap = MakeBitmap();
    const ZRColorSpaceInfo space = Calibrated();
    ZRColorTransform* transform = ZRColorTransformCreate(&space);
    for (auto _ : state) {
        ZRColorTransformApply(transform, bitmap);
        benchmark::ClobberMemory();
    }
    ZRColorTransformFree(transform);
    ZRImageBitmapFree(bitmap);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

void BM_ColorTransform_Baseline(benchmark::State& state)
{
    ZRImageBitmap* source = MakeBitmap();
    ZRImageBitmap* target = MakeBitmap();
    for (auto _ : state) {
        std::memcpy(target->pixels, source->pixels, size_t(kWidth) * kHeight * 4);
        benchmark::ClobberMemory();
    }
    ZRImageBitmapFree(target);
    ZRImageBitmapFree(source);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 4);
}

}  // namespace

BENCHMARK(BM_ColorTransform_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorTransform_Baseline)->Unit(benchmark::kMillisecond);
