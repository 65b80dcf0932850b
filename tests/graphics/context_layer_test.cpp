// Layers: when Begin makes one, how End composites it (opacity, blend, states saved inside), and
// the effects; shadows of size 0 are not blurred, so their placement and byte arithmetic show
// exactly.
#include "graphics/context.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kClear = 0;

struct ContextHolder {
    ZRGContextRef context = nullptr;
    ContextHolder() { EXPECT_TRUE(ZRGContextCreate(24, 24, true, &context)); }
    ~ContextHolder() { ZRGContextRelease(context); }
    uint32_t Pixel(uint32_t x, uint32_t y) const
    {
        return static_cast<const uint32_t*>(ZRGContextGetPixels(context))[y * 24 + x];
    }
};

void FillRect(ZRGContextRef context, float x, float y, float w, float h)
{
    ZRGContextAddRectangle(context, {{x, y}, {w, h}});
    ZRGContextFill(context);
}

TEST(ContextLayer, PlainLayers)
{
    // Defaults need no layer: drawing lands directly.
    ContextHolder c;
    void* pixels = ZRGContextGetPixels(c.context);
    ZRGContextBegin(c.context, false);
    ZRGContextSetFillRGBAColor(c.context, 1, 0, 0, 1);
    FillRect(c.context, 0, 0, 4, 4);
    EXPECT_EQ(c.Pixel(1, 1), kRed);
    ZRGContextEnd(c.context);
    EXPECT_EQ(ZRGContextGetPixels(c.context), pixels);
    EXPECT_TRUE(ZRGContextIsValid(c.context));

    // Half opacity before Begin: the layer is composited at 127, whatever is set inside it.
    ContextHolder h;
    ZRGContextSetOpacity(h.context, 0.5f);
    void* target = ZRGContextGetPixels(h.context);
    ZRGContextBegin(h.context, false);
    EXPECT_FALSE(ZRGContextIsOpaque(h.context));
    EXPECT_EQ(ZRGContextGetPixels(h.context), target);  // still the target's, inside the layer
    ZRGContextSetOpacity(h.context, 1);
    ZRGContextSetFillRGBAColor(h.context, 1, 0, 0, 1);
    FillRect(h.context, 2, 2, 4, 4);
    EXPECT_EQ(h.Pixel(3, 3), kClear);  // not composited yet
    ZRGContextEnd(h.context);
    EXPECT_EQ(h.Pixel(3, 3), 0x7F7F0000u);
    EXPECT_EQ(h.Pixel(7, 7), kClear);

    // A forced layer under an empty clip is not made; its End only balances the Begin.
    ContextHolder e;
    ZRGContextClipToRect(e.context, {{0, 0}, {0, 0}});
    ZRGContextBegin(e.context, true);
    ZRGContextEnd(e.context);
    ZRGContextEnd(e.context);  // no layer left: nothing happens
    EXPECT_TRUE(ZRGContextIsValid(e.context));
}

TEST(ContextLayer, StatesInsideALayer)
{
    ContextHolder c;
    ZRGContextTranslateCTM(c.context, 2, 0);
    ZRGContextClipToRect(c.context, {{0, 0}, {10, 10}});
    ZRGContextBegin(c.context, true);
    // Drawing inside stays aligned with the pixels below, and the clip still applies.
    ZRGContextSetFillRGBAColor(c.context, 1, 0, 0, 1);
    FillRect(c.context, 0, 0, 20, 1);
    // Saved and transformed inside, never restored: End drops it.
    ZRGContextSave(c.context);
    ZRGContextTranslateCTM(c.context, 5, 5);
    ZRGContextRestore(c.context);
    ZRGContextRestore(c.context);  // the layer's first state stays
    EXPECT_TRUE(ZRGContextIsValid(c.context));
    ZRGContextSave(c.context);
    ZRGContextScaleCTM(c.context, 3, 3);
    ZRGContextEnd(c.context);
    EXPECT_EQ(c.Pixel(1, 0), kClear);
    EXPECT_EQ(c.Pixel(2, 0), kRed);
    EXPECT_EQ(c.Pixel(11, 0), kRed);
    EXPECT_EQ(c.Pixel(12, 0), kClear);
    EXPECT_FLOAT_EQ(ZRGContextGetDeviceTransform(c.context).a, 1);
    EXPECT_FLOAT_EQ(ZRGContextGetDeviceTransform(c.context).tx, 2);
}

ZRGLayerEffects NoEffects()
{
    ZRGLayerEffects effects = {};
    effects.dropShadowBlendMode = effects.overlayBlendMode = kZRGBlendModeSourceOver;
    return effects;
}

// Draws a 6 x 6 square at (4, 4) in the colour, inside an effect layer.
void DrawWithEffects(ZRGContextRef context, const ZRGLayerEffects& effects, float alpha = 1)
{
    ZRGContextBeginWithEffects(context, {{4, 4}, {6, 6}}, &effects);
    ZRGContextSetFillRGBAColor(context, 1, 0, 0, alpha);
    FillRect(context, 4, 4, 6, 6);
    ZRGContextEnd(context);
}

TEST(ContextLayer, Effects)
{
    constexpr uint32_t kBlue = 0xFF0000FF;

    // A shadow offset by 3.5 lands 3 pixels right (truncated), under the shape and past it.
    ZRGLayerEffects shadow = NoEffects();
    shadow.hasDropShadow = true;
    shadow.dropShadowColor = kBlue;
    shadow.dropShadowOffsetX = 3.5f;
    ContextHolder a;
    DrawWithEffects(a.context, shadow);
    EXPECT_TRUE(ZRGContextIsValid(a.context));
    EXPECT_EQ(a.Pixel(5, 5), kRed);
    EXPECT_EQ(a.Pixel(12, 5), kBlue);
    EXPECT_EQ(a.Pixel(13, 5), kClear);
    EXPECT_EQ(a.Pixel(6, 3), kClear);

    // Under a half-transparent shape, the knockout shadow is about half as strong.
    ContextHolder full, knocked;
    DrawWithEffects(full.context, shadow, 0.5f);
    shadow.dropShadowKnockout = true;
    DrawWithEffects(knocked.context, shadow, 0.5f);
    uint32_t under = full.Pixel(8, 5) & 0xFF, halved = knocked.Pixel(8, 5) & 0xFF;
    EXPECT_NEAR(double(halved), under / 2.0, 40);
    EXPECT_LT(halved, under);
    EXPECT_EQ(knocked.Pixel(12, 5), full.Pixel(12, 5));  // past the shape, knockout changes nothing

    // A shape wholly outside the clip still casts the part of its shadow that falls inside.
    ContextHolder clipped;
    ZRGContextClipToRect(clipped.context, {{12, 0}, {12, 24}});
    shadow.dropShadowKnockout = false;
    DrawWithEffects(clipped.context, shadow);
    EXPECT_EQ(clipped.Pixel(12, 5), kBlue);
    EXPECT_EQ(clipped.Pixel(9, 5), kClear);

    // An opaque overlay covers the shape; a transparent one changes nothing.
    struct Case {
        uint32_t colour, shape;
    };
    const Case kCases[] = {{0xFF00FF00, 0xFF00FF00}, {0x0000FF00, kRed}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.colour);
        ZRGLayerEffects overlay = NoEffects();
        overlay.hasOverlay = true;
        overlay.overlayColor = c.colour;
        ContextHolder h;
        DrawWithEffects(h.context, overlay);
        EXPECT_EQ(h.Pixel(5, 5), c.shape);
        EXPECT_EQ(h.Pixel(11, 5), kClear);
    }

    // Inner glows: from the edge, strongest along it; from the centre, strongest in the middle.
    for (bool edge : {true, false}) {
        SCOPED_TRACE(edge ? "edge" : "centre");
        ZRGLayerEffects glow = NoEffects();
        glow.hasInnerGlow = true;
        glow.innerGlowColor = kBlue;
        glow.innerGlowBlendMode = kZRGBlendModeSourceOver;
        glow.innerGlowSize = 2;
        glow.innerGlowSourceIsEdge = edge;
        ContextHolder h;
        DrawWithEffects(h.context, glow);
        uint32_t rim = h.Pixel(4, 6) & 0xFF, middle = h.Pixel(6, 6) & 0xFF;
        if (edge)
            EXPECT_GT(rim, middle + 50);
        else
            EXPECT_GT(middle, rim + 50);
        EXPECT_EQ(h.Pixel(3, 6), kClear);  // inner effects stay inside the shape
    }

    // Offsets far past any surface, or not numbers, reach no pixel: the shape is drawn and the
    // context goes on.
    for (float far : {1e30f, -1e30f, INFINITY, NAN}) {
        SCOPED_TRACE(far);
        ZRGLayerEffects e = NoEffects();
        e.hasDropShadow = e.hasInnerShadow = e.hasOuterGlow = e.hasInnerGlow = true;
        e.dropShadowColor = e.innerShadowColor = e.outerGlowColor = e.innerGlowColor = kBlue;
        e.dropShadowOffsetX = e.dropShadowOffsetY = e.innerShadowOffsetX = e.innerShadowOffsetY = far;
        if (std::isnan(far))  // a huge size is a huge blur, not a degenerate one
            e.outerGlowSize = e.innerGlowSize = far;
        ContextHolder h;
        DrawWithEffects(h.context, e);
        EXPECT_TRUE(ZRGContextIsValid(h.context));
        EXPECT_EQ(h.Pixel(20, 20), kClear);
    }
}

// An effect drawn with a blend mode that would clear outside a shape covers like one: where its
// mask is clear, what lies below stays.
TEST(ContextLayer, EffectMasksCoverLikeShapes)
{
    ContextHolder h;
    ZRGContextSetFillRGBAColor(h.context, 0, 0, 1, 1);
    FillRect(h.context, 0, 0, 24, 24);
    ZRGLayerEffects effects = {};
    effects.hasDropShadow = true;
    effects.dropShadowColor = 0xFF000000;
    effects.dropShadowBlendMode = kZRGBlendModeSourceIn;
    effects.dropShadowOffsetX = 4;
    ZRGContextBeginWithEffects(h.context, {{4, 4}, {8, 8}}, &effects);
    ZRGContextSetFillRGBAColor(h.context, 1, 0, 0, 1);
    FillRect(h.context, 4, 4, 4, 8);  // the left half of the shape's rectangle
    ZRGContextEnd(h.context);
    EXPECT_EQ(h.Pixel(5, 6), kRed);
    EXPECT_EQ(h.Pixel(10, 6), 0xFF000000u);  // the shadow of the left half
    EXPECT_EQ(h.Pixel(14, 6), 0xFF0000FFu);  // under the shadow of the empty right half
}

}  // namespace
