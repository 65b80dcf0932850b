// Whole-bitmap passes over a 2048 x 2048 picture. The transparency scan that every decoder, area
// copy and animation frame ends with: opaque, opaque with fully transparent holes (as GIF frames
// are), and with one partly transparent pixel at the very end; beside memchr over the same bytes
// (for a byte they never hold) as the floor. Premultiplying into a buffer, opaque and with every
// alpha, beside a copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>

#include <vector>

#include "images/image_bitmap.h"
#include "images/image_bitmap_ops.h"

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

void BM_PremultiplyInto(benchmark::State& state)
{
    ZRImageBitmap* bitmap = Picture(0);
    if (state.range(0) != 0)
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
                ZRImageBitmapRow(bitmap, y)[x] = (ZRImageBitmapRow(bitmap, y)[x] & 0x00FFFFFF) | (x + y) << 24;
    std::vector<uint32_t> buffer(size_t(kSide) * kSide);
    for (auto _ : state) {
        ZRImageBitmapPremultiplyRectInto(bitmap, 0, 0, kSide, kSide, buffer.data(), kSide * 4);
        benchmark::DoNotOptimize(buffer.data());
    }
    ZRImageBitmapFree(bitmap);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}

void BM_PremultiplyInto_CopyBaseline(benchmark::State& state)
{
    ZRImageBitmap* bitmap = Picture(0);
    std::vector<uint32_t> buffer(size_t(kSide) * kSide);
    for (auto _ : state) {
        std::memcpy(buffer.data(), bitmap->pixels, buffer.size() * 4);
        benchmark::DoNotOptimize(buffer.data());
    }
    ZRImageBitmapFree(bitmap);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}

}  // namespace

BENCHMARK(BM_CheckTransparency)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckTransparency_MemchrBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PremultiplyInto)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PremultiplyInto_CopyBaseline)->Unit(benchmark::kMicrosecond);
