// A control drawn with one layer effect through a context: a 200 x 100 rectangle with a drop
// shadow (size 20, offset 5, 5), an outer glow, an inner shadow or an inner glow (size 20, half
// spread), the layer, its mask work and the compositing together; in shapes/s.
#include <benchmark/benchmark.h>

#include "graphics/context.h"
#include "graphics/graphics.h"

namespace {

ZRGLayerEffects Effect(int64_t kind)
{
    ZRGLayerEffects e = {};
    switch (kind) {
    case 0:
        e.hasDropShadow = true;
        e.dropShadowColor = 0xC0000000;
        e.dropShadowBlendMode = kZRGBlendModeMultiply;
        e.dropShadowSize = 20;
        e.dropShadowOffsetX = e.dropShadowOffsetY = 5;
        break;
    case 1:
        e.hasOuterGlow = true;
        e.outerGlowColor = 0xC0FFFF00;
        e.outerGlowBlendMode = kZRGBlendModeScreen;
        e.outerGlowSize = 20;
        e.outerGlowSpread = 0.5f;
        break;
    case 2:
        e.hasInnerShadow = true;
        e.innerShadowColor = 0xC0000000;
        e.innerShadowBlendMode = kZRGBlendModeMultiply;
        e.innerShadowSize = 20;
        e.innerShadowOffsetX = e.innerShadowOffsetY = 5;
        break;
    default:
        e.hasInnerGlow = true;
        e.innerGlowColor = 0xC0FFFF00;
        e.innerGlowBlendMode = kZRGBlendModeScreen;
        e.innerGlowSize = 20;
        e.innerGlowSpread = 0.5f;
        e.innerGlowSourceIsEdge = true;
        break;
    }
    return e;
}

void BM_LayerEffect_Context(benchmark::State& state)
{
    ZRGInitialize();
    ZRGContextRef context;
    ZRGContextCreate(320, 200, true, &context);
    const ZRGLayerEffects effects = Effect(state.range(0));
    const ZRGRectangle shape = {{60, 50}, {200, 100}};
    for (auto _ : state) {
        ZRGContextBeginWithEffects(context, shape, &effects);
        ZRGContextSetFillRGBAColor(context, 0.2f, 0.4f, 0.6f, 1);
        ZRGContextAddRectangle(context, shape);
        ZRGContextFill(context);
        ZRGContextEnd(context);
    }
    if (!ZRGContextIsValid(context))
        state.SkipWithError("the context failed");
    ZRGContextRelease(context);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_LayerEffect_Context)->DenseRange(0, 3);

}  // namespace
