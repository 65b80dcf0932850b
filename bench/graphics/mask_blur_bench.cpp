// A drop shadow's mask work: a 200 × 100 shape spread and blurred at size 20 (no spread, and half
// of it spread), beside the floor of six copies of the output buffer, the memory traffic of the
// six box passes alone; in output pixels/s.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/mask_blur.h"

namespace {

std::vector<uint8_t> Shape()
{
    std::vector<uint8_t> pixels(200 * 100, 0);
    for (uint32_t y = 10; y < 90; ++y)
        for (uint32_t x = 20; x < 180; ++x)
            pixels[y * 200 + x] = 255;
    return pixels;
}

void BM_ShadowMask_Ours(benchmark::State& state)
{
    std::vector<uint8_t> pixels = Shape();
    ZRGMask source = {pixels.data(), {0, 0, 200, 100}, 200, kZRGMaskFormatA8};
    float spread = static_cast<float>(state.range(0)) / 100;
    for (auto _ : state) {
        ZRGMask out;
        if (!ZRGMaskSpreadAndBlur(source, 20, 20, spread, &out))
            state.SkipWithError("out of memory");
        benchmark::DoNotOptimize(out.pixels);
        ZRGMaskFreePixels(&out);
    }
    state.SetItemsProcessed(state.iterations() * 240 * 140);
}

void BM_ShadowMask_SixCopies(benchmark::State& state)
{
    std::vector<uint8_t> from(240 * 140, 1), to(240 * 140);
    for (auto _ : state) {
        for (int pass = 0; pass < 6; ++pass) {
            std::memcpy(to.data(), from.data(), to.size());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * 240 * 140);
}

BENCHMARK(BM_ShadowMask_Ours)->Arg(0)->Arg(50);
BENCHMARK(BM_ShadowMask_SixCopies);

}  // namespace
