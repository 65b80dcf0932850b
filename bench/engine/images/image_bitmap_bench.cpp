// The transparency scan that every decoder, area copy and animation frame ends with, over a
// 2048 x 2048 picture: opaque, opaque with fully transparent holes (as GIF frames are), and with one
// partly transparent pixel at the very end; beside memchr over the same bytes (for a byte they never
// hold) as the floor.
#include <benchmark/benchmark.h>

#include <cstring>

#include "images/image_bitmap.h"

namespace {

constexpr uint32_t kSide = 2048;

ZRImageBitmap* Picture(int64_t kind)
{
    ZRImageBitmap* bitmap;
    ZRImageBitmapCreate(kSide, kSide, &bitmap);
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const bool hole = kind != 0 && (x / 16 + y / 16) % 7 == 0;
            ZRImageBitmapRow(bitmap, y)[x] = hole ? 0 : 0xFF008080 | (x * 7 & 0x7F) << 8 | (y & 0x7F);
        }
    if (kind == 2)
        ZRImageBitmapRow(bitmap, kSide - 1)[kSide - 1] = 0x80102030;
    return bitmap;
}

void BM_CheckTransparency(benchmark::State& state)
{
    ZRImageBitmap* bitmap = Picture(state.range(0));
    for (auto _ : state) {
        ZRImageBitmapCheckTransparency(bitmap);
        benchmark::DoNotOptimize(bitmap->hasAlpha);
    }
    ZRImageBitmapFree(bitmap);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}

void BM_CheckTransparency_MemchrBaseline(benchmark::State& state)
{
    ZRImageBitmap* bitmap = Picture(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(std::memchr(bitmap->pixels, 0x01, size_t(kSide) * kSide * 4));
    ZRImageBitmapFree(bitmap);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}

}  // namespace

BENCHMARK(BM_CheckTransparency)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckTransparency_MemchrBaseline)->Unit(benchmark::kMicrosecond);
