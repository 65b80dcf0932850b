// The bitmap effects of an object as the drawing context receives them: up to five effects (drop
// shadow, inner shadow, outer glow, inner glow, colour overlay), each present when its bit of the
// mask is set, and their conversion into the graphics layer's layer effects.
#pragma once
#include <cstdint>

#include "graphics/context.h"
#include "objects/rectangle.h"

enum ZRBitmapEffectKind : uint32_t {
    kZRBitmapEffectDropShadow = 0,
    kZRBitmapEffectInnerShadow = 1,
    kZRBitmapEffectOuterGlow = 2,
    kZRBitmapEffectInnerGlow = 3,
    kZRBitmapEffectColorOverlay = 4,
    kZRBitmapEffectCount = 5,
};

// One effect. The packed word holds the blend code in bits 0-3, the size in bits 7-14, the
// spread in bits 15-22 and the angle (shadows) in bits 23-31; an inner glow takes bit 31 as its
// source (clear: the edge). The distance's low 15 bits are the shadows' offset.
struct ZRBitmapEffect {
    uint32_t color;  // 0xAARRGGBB
    uint32_t packed;
    uint16_t distance;
    uint8_t knockout;
};

struct ZRBitmapEffects {
    uint8_t mask;
    ZRBitmapEffect effects[kZRBitmapEffectCount];
};

// The graphics-layer blend mode of an effect's blend code; unknown codes give source over.
ZRGBlendMode ZRBitmapEffectBlendMode(uint32_t code);
// The layer effects of the object's effects; absent effects are marked so.
ZRGLayerEffects ZRBitmapEffectsToLayerEffects(const ZRBitmapEffects& effects);

// How far a shadow falls from its object: its angle (degrees) and distance, rounded to pixels;
// screen y grows downwards, so 90 degrees is straight below.
ZRPoint ZRBitmapEffectShadowOffset(const ZRBitmapEffect& effect);
// Whether the effects (or none) paint nothing outside the object: no drop shadow or outer glow.
bool ZRBitmapEffectsHasNoOuterEffects(const ZRBitmapEffects* effects);
// The object's rectangle with everything its effects paint outside it.
ZRRectangle ZRBitmapEffectsComputeBounds(const ZRBitmapEffects* effects, const ZRRectangle& rect);
// The part of the object's rectangle that must be drawn for the effects inside area to come out
// right: shadows reach back by their offset, and every blur by its size.
ZRRectangle ZRBitmapEffectsComputeSourceRect(const ZRBitmapEffects* effects, const ZRRectangle& rect,
                                             const ZRRectangle& area);
