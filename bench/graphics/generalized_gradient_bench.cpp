// Shading 256 × 256 pixels of each generalized gradient kind, without and with supersampling,
// beside pixman's own linear and radial gradients filling the same block; in pixels/s.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <vector>

#include "graphics/generalized_gradient.h"

namespace {

// Times filling one 256 × 256 block, 65,536 pixels a round, in two ways. The first benchmark makes
// a shader, shades the block row by row and destroys the shader inside each round; the second has
// pixman composite a gradient image that is made once before the loop. Both use the same three
// stops, so the two stop tables have to change together.
constexpr int kSide = 256;
constexpr ZRGGeneralizedGradientStop kStops[] = {{0, 0xFF102030}, {0.4f, 0x80FF0000}, {1, 0xFF00FF00}};

void BM_GeneralizedGradient_Ours(benchmark::State& state)
{
    // The first argument picks the kind, the second fills the last field, the supersampling
    // switch. The transform scales a unit by 128 and puts the origin at (128, 128), the middle of
    // the block.
    ZRGGeneralizedGradient gradient = {static_cast<ZRGGeneralizedGradientType>(state.range(0)),
                                       kStops,
                                       3,
                                       false,
                                       false,
                                       0,
                                       {128, 0, 0, 128, 128, 128},
                                       static_cast<uint8_t>(state.range(1))};
    std::vector<uint32_t> pixels(kSide * kSide);
    for (auto _ : state) {
        ZRGGeneralizedGradientShader* shader;
        if (!ZRGGeneralizedGradientShaderCreate(gradient, {1, 0, 0, 1, 0, 0}, &shader)) {
            state.SkipWithError("out of memory");
            // SkipWithError does not leave a range-for loop by itself, and there is no shader here
            // to shade with.
            break;
        }
        for (int y = 0; y < kSide; ++y)
            ZRGGeneralizedGradientShaderShadeSpan(shader, 0, y, kSide, &pixels[y * kSide]);
        ZRGGeneralizedGradientShaderDestroy(shader);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_GeneralizedGradient_Pixman(benchmark::State& state)
{
    // Pixman takes 16 bits a channel, alpha last, so an 8-bit value is multiplied by 257: 0x80
    // becomes 0x8080.
    pixman_gradient_stop_t stops[] = {{0, {0x1010, 0x2020, 0x3030, 0xFFFF}},
                                      {pixman_double_to_fixed(0.4), {0xFFFF, 0, 0, 0x8080}},
                                      {pixman_fixed_1, {0, 0xFFFF, 0, 0xFFFF}}};
    pixman_point_fixed_t from = {0, 0},
                         to = {pixman_int_to_fixed(128), pixman_int_to_fixed(64)};  // slanted: no row repeats
    pixman_point_fixed_t centre = {pixman_int_to_fixed(128), pixman_int_to_fixed(128)};
    pixman_image_t* gradient =
        state.range(0) == 0
            ? pixman_image_create_linear_gradient(&from, &to, stops, 3)
            : pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_int_to_fixed(128), stops, 3);
    std::vector<uint32_t> pixels(kSide * kSide);
    // The image draws straight into the vector's memory; the stride is in bytes, 256 * 4 = 1024.
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSide, kSide, pixels.data(), kSide * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, gradient, nullptr, target, 0, 0, 0, 0, 0, 0, kSide, kSide);
        benchmark::DoNotOptimize(pixels.data());
    }
    pixman_image_unref(target);
    pixman_image_unref(gradient);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

// Kinds 0 to 6, each with the switch at 0 and 1, give 14 runs.
BENCHMARK(BM_GeneralizedGradient_Ours)->ArgsProduct({benchmark::CreateDenseRange(0, 6, 1), {0, 1}});
BENCHMARK(BM_GeneralizedGradient_Pixman)->Arg(0)->Arg(1);

}  // namespace
