// Each ink's combiner over a 256 × 256 tile at opacity 255 and 128, beside pixman's source-over
// composite of the same tile (with the opacity as a solid mask when it is below 255), in pixels/s.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <vector>

#include "graphics/surface_combiners.h"

namespace {

// Blends one generated tile onto another, round after round, through a combiner picked from a
// table by ink number or through pixman. Both benchmarks blend in place, so each round starts from
// the destination the last one left. The same two seeds give both the same starting pixels.
constexpr int kSide = 256;

// Fills a tile from a wrapping 32-bit generator whose top byte becomes alpha. Colours are a half
// or a third of alpha, never above it, as premultiplied pixels require: seed 1 first gives alpha
// 60, so the pixel is 0x3C1E141E.
std::vector<uint32_t> Tile(uint32_t seed)
{
    std::vector<uint32_t> pixels(kSide * kSide);
    uint32_t state = seed;
    for (uint32_t& pixel : pixels) {
        state = state * 1664525 + 1013904223;
        uint32_t a = state >> 24, c = a / 2;
        pixel = (a << 24) | (c << 16) | ((a / 3) << 8) | c;
    }
    return pixels;
}

void BM_Combiner_Ours(benchmark::State& state)
{
    // The ink indexes the table unchecked, so it has to stay below kZRInkCount.
    uint32_t ink = static_cast<uint32_t>(state.range(0));
    uint8_t opacity = static_cast<uint8_t>(state.range(1));
    std::vector<uint32_t> source = Tile(1), destination = Tile(2);
    for (auto _ : state) {
        ZRSurfaceCombiners[ink](destination.data(), kSide * 4, source.data(), kSide * 4, kSide, kSide, opacity);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_Combiner_PixmanOver(benchmark::State& state)
{
    uint8_t opacity = static_cast<uint8_t>(state.range(1));
    std::vector<uint32_t> source = Tile(1), destination = Tile(2);
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, source.data(), kSide * 4);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, destination.data(), kSide * 4);
    // Widens 8 bits to 16: 128 * 257 = 0x8080.
    pixman_color_t colour = {0, 0, 0, static_cast<uint16_t>(opacity * 257)};
    pixman_image_t* mask = opacity == 255 ? nullptr : pixman_image_create_solid_fill(&colour);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, from, mask, to, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(destination.data());
    }
    // At opacity 255 there is no mask, and pixman_image_unref must not get null.
    if (mask)
        pixman_image_unref(mask);
    pixman_image_unref(from);
    pixman_image_unref(to);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

BENCHMARK(BM_Combiner_Ours)->ArgsProduct({benchmark::CreateDenseRange(0, kZRInkCount - 1, 1), {255, 128}});
// Only the second argument is read here; the 3 just fills the ink's place.
BENCHMARK(BM_Combiner_PixmanOver)->Args({3, 255})->Args({3, 128});

}  // namespace
