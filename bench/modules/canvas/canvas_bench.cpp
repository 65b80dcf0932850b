// The canvas's hot paths, each beside the same work done on the graphics layer directly, so one
// run gives the canvas's own cost: a paint of 1000 fills, 50 shadowed layers at 800 x 600, the
// pixel data of a 4K canvas (beside a plain copy), and a 10,000-point path built by LineTo, whose
// every step copies the path.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/canvas_effect.h"
#include "canvas/canvas_geometry.h"
#include "canvas/canvas_paint.h"
#include "canvas/canvas_path.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "graphics/context.h"
#include "graphics/graphics.h"
#include "runtime/font.h"

namespace {

// Pairs each canvas operation with a benchmark doing like work on a lower layer, or with a plain
// memcpy for the pixel data. Objects such as paths, points and effects are made before the timed
// loop, so the rounds time the drawing or building calls themselves. The two halves of a pair
// repeat the same sizes, shapes and counts, so a change to one has to be made in the other.
constexpr uint32_t kWidth = 800, kHeight = 600;

// Keeps the graphics layer and the canvas module up for one benchmark. It is declared first in
// each function that uses it, so it is destroyed last, after the canvases, paths and effects
// declared below it are released.
struct Module {
    // The && starts the canvas module only once the graphics layer is up.
    Module() { benchmark::DoNotOptimize(ZRGInitialize() && ZRCanvasModuleInitialize()); }
    ~Module()
    {
        // Shuts down in the reverse order: the canvas module, then the platform fonts, and last
        // the graphics layer.
        ZRCanvasModuleFinalize();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }
};

// Builds the two-number list that the canvas constructor takes. Callers use it as a temporary,
// which lives until the end of the full expression, so the list outlasts the call it is passed to.
ZRAutoRef<ZRProperListRef> Size(double width, double height)
{
    ZRAutoRef<ZRNumberRef> w, h;
    ZRNumberCreateWithReal(width, w.Out());
    ZRNumberCreateWithReal(height, h.Out());
    ZRValueRef items[] = {w.Get(), h.Get()};
    ZRAutoRef<ZRProperListRef> list;
    ZRProperListCreate(items, 2, list.Out());
    return list;
}

// Scatters 40 × 20 rectangles that stay inside the canvas, since the remainders are taken by 760
// and 580. For i = 100, 3700 % 760 = 660 and 5300 % 580 = 80, so the rectangle is at (660, 80).
// The index must not be negative, as the remainder is unsigned.
ZRGRectangle Shape(int i)
{
    return {{float((i * 37) % (kWidth - 40)), float((i * 53) % (kHeight - 20))}, {40, 20}};
}

void BM_Fills_Canvas(benchmark::State& state)
{
    Module module;
    ZRAutoRef<ZRCanvasRef> canvas;
    ZRCanvasNewCanvasWithSize(Size(kWidth, kHeight).Get(), canvas.Out());
    // The paths are built ahead of the loop and reused, so a round holds nothing but 1000 fills.
    std::vector<ZRAutoRef<ZRCanvasPathRef>> paths(1000);
    for (int i = 0; i < 1000; ++i) {
        ZRAutoRef<ZRCanvasRectangleRef> rect;
        ZRCanvasRectangleCreate(Shape(i), rect.Out());
        ZRCanvasPathMakeWithRectangle(rect.Get(), paths[i].Out());
    }
    for (auto _ : state)
        for (const auto& path : paths)
            ZRCanvasFillPath(path.Get(), canvas.Get());
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_Fills_Context(benchmark::State& state)
{
    Module module;
    ZRGContextRef context = nullptr;
    ZRGContextCreate(kWidth, kHeight, false, &context);
    ZRGContextSetFillRGBAColor(context, 0, 0, 0, 1);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            ZRGContextAddRectangle(context, Shape(i));
            ZRGContextFill(context);
        }
    }
    // The raw reference is released by hand here, before Module's destructor shuts the graphics
    // layer down.
    ZRGContextRelease(context);
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_ShadowLayers_Canvas(benchmark::State& state)
{
    Module module;
    ZRAutoRef<ZRCanvasRef> canvas;
    ZRCanvasNewCanvasWithSize(Size(kWidth, kHeight).Get(), canvas.Out());
    ZRAutoRef<ZRCanvasEffectRef> shadow;
    // No property is set on the effect after this, so the layers use it just as it is made.
    ZRCanvasEffectMake(kZRCanvasEffectTypeOuterShadow, shadow.Out());
    ZRAutoRef<ZRCanvasRectangleRef> rect;
    ZRCanvasRectangleCreate({{100, 100}, {200, 100}}, rect.Out());
    ZRAutoRef<ZRCanvasPathRef> path;
    ZRCanvasPathMakeWithRectangle(rect.Get(), path.Out());
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            ZRCanvasBeginLayerWithEffect(shadow.Get(), canvas.Get());
            ZRCanvasFillPath(path.Get(), canvas.Get());
            ZRCanvasEndLayer(canvas.Get());
        }
    }
    state.SetItemsProcessed(state.iterations() * 50);
}

void BM_ShadowLayers_Context(benchmark::State& state)
{
    Module module;
    ZRGContextRef context = nullptr;
    ZRGContextCreate(kWidth, kHeight, false, &context);
    ZRGContextSetFillRGBAColor(context, 0, 0, 0, 1);
    // Zeroing the struct leaves the other effects off.
    ZRGLayerEffects effects = {};
    effects.hasDropShadow = true;
    effects.dropShadowColor = 0xFF000000u;
    effects.dropShadowBlendMode = kZRGBlendModeSourceOver;
    effects.dropShadowSize = 5;
    // The offset is a distance of 5 at 60 degrees: 5 * cos 60 = 2.5 and 5 * sin 60 = 4.33. These
    // fields stand in for the canvas effect's own values, so the pair compares like work only
    // while the two agree.
    effects.dropShadowOffsetX = 2.5f;
    effects.dropShadowOffsetY = 4.33f;
    effects.dropShadowKnockout = true;
    ZRGRectangle all = {{0, 0}, {float(kWidth), float(kHeight)}};
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            ZRGContextBeginWithEffects(context, all, &effects);
            ZRGContextAddRectangle(context, {{100, 100}, {200, 100}});
            ZRGContextFill(context);
            ZRGContextEnd(context);
        }
    }
    ZRGContextRelease(context);
    state.SetItemsProcessed(state.iterations() * 50);
}

void BM_PixelData_Canvas(benchmark::State& state)
{
    Module module;
    ZRAutoRef<ZRCanvasRef> canvas;
    ZRCanvasNewCanvasWithSize(Size(3840, 2160).Get(), canvas.Out());
    for (auto _ : state) {
        // Declared inside the loop, so each round's data is released before the next is asked for.
        ZRAutoRef<ZRDataRef> data;
        ZRCanvasGetPixelDataOfCanvas(canvas.Get(), data.Out());
        benchmark::DoNotOptimize(data.Get());
    }
    // A round is 3840 * 2160 * 4 = 33,177,600 bytes. The 64-bit round count comes first, so the
    // whole product is worked out in 64 bits.
    state.SetBytesProcessed(state.iterations() * 3840 * 2160 * 4);
}

void BM_PixelData_Copy(benchmark::State& state)
{
    // Both vectors are zero-filled here, so their memory has been written before timing starts.
    std::vector<uint32_t> pixels(3840 * 2160), copy(pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), pixels.data(), pixels.size() * 4);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(state.iterations() * 3840 * 2160 * 4);
}

void BM_LineTo_Canvas(benchmark::State& state)
{
    Module module;
    std::vector<ZRAutoRef<ZRCanvasPointRef>> points(state.range(0));
    // Points run along rows of 800: i = 1700 gives (100, 2).
    for (int64_t i = 0; i < state.range(0); ++i)
        ZRCanvasPointCreate({float(i % 800), float(i / 800)}, points[i].Out());
    for (auto _ : state) {
        ZRCanvasPathRef path = nullptr;
        ZRCanvasPathMakeEmpty(&path);
        for (const auto& point : points)
            ZRCanvasPathLineTo(point.Get(), &path);
        ZRValueRelease(path);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LineTo_Path(benchmark::State& state)
{
    for (auto _ : state) {
        ZRGPathRef path = nullptr;
        // One mutable path takes the points in place, so a round grows in step with N. Creating
        // and releasing it are timed, as they are in the canvas half.
        ZRGPathCreateMutable(&path);
        for (int64_t i = 0; i < state.range(0); ++i)
            ZRGPathLineTo(path, {float(i % 800), float(i / 800)});
        ZRGPathRelease(path);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Fills_Canvas);
BENCHMARK(BM_Fills_Context);
BENCHMARK(BM_ShadowLayers_Canvas);
BENCHMARK(BM_ShadowLayers_Context);
BENCHMARK(BM_PixelData_Canvas);
BENCHMARK(BM_PixelData_Copy);
// Copying the path at each step makes the work grow with the square of N: about 500,000 points
// copied for 1000 steps, and 50 million for 10,000.
BENCHMARK(BM_LineTo_Canvas)->Arg(1000)->Arg(10000);
BENCHMARK(BM_LineTo_Path)->Arg(1000)->Arg(10000);

}  // namespace
