// Bitmap effects turned into the graphics layer's layer effects.
#include "render/bitmap_effects.h"

#include <cmath>

namespace {

float Size(uint32_t packed)
{
    return float((packed >> 7) & 0xFF);
}

float Spread(uint32_t packed)
{
    return float((packed >> 15) & 0xFF) / 255.0f;
}

// The shadow's offset from its angle (degrees, bits 23-31) and distance.
void ShadowOffset(const ZRBitmapEffect& effect, float* x, float* y)
{
    double angle = double(effect.packed >> 23) * M_PI / 180.0;
    double distance = effect.distance & 0x7FFF;
    *x = float(std::floor(std::cos(angle) * distance + 0.5));
    *y = float(std::floor(std::sin(angle) * distance + 0.5));
}

}  // namespace

ZRGBlendMode ZRBitmapEffectBlendMode(uint32_t code)
{
    constexpr ZRGBlendMode kModes[16] = {
        kZRGBlendModeSourceOver, kZRGBlendModeMultiply,   kZRGBlendModeScreen,     kZRGBlendModeOverlay,
        kZRGBlendModeDarken,     kZRGBlendModeLighten,    kZRGBlendModeColorDodge, kZRGBlendModeColorBurn,
        kZRGBlendModeHardLight,  kZRGBlendModeSoftLight,  kZRGBlendModeDifference, kZRGBlendModeExclusion,
        kZRGBlendModeHue,        kZRGBlendModeSaturation, kZRGBlendModeColor,      kZRGBlendModeLuminosity,
    };
    return code < 16 ? kModes[code] : kZRGBlendModeSourceOver;
}

ZRGLayerEffects ZRBitmapEffectsToLayerEffects(const ZRBitmapEffects& effects)
{
    ZRGLayerEffects out{};
    auto present = [&](ZRBitmapEffectKind kind) { return (effects.mask & (1u << kind)) != 0; };
    if (present(kZRBitmapEffectDropShadow)) {
        const ZRBitmapEffect& e = effects.effects[kZRBitmapEffectDropShadow];
        out.hasDropShadow = true;
        out.dropShadowColor = e.color;
        out.dropShadowBlendMode = ZRBitmapEffectBlendMode(e.packed & 0xF);
        out.dropShadowSize = Size(e.packed);
        out.dropShadowSpread = Spread(e.packed);
        ShadowOffset(e, &out.dropShadowOffsetX, &out.dropShadowOffsetY);
        out.dropShadowKnockout = (e.knockout & 1) != 0;
    }
    if (present(kZRBitmapEffectInnerShadow)) {
        const ZRBitmapEffect& e = effects.effects[kZRBitmapEffectInnerShadow];
        out.hasInnerShadow = true;
        out.innerShadowColor = e.color;
        out.innerShadowBlendMode = ZRBitmapEffectBlendMode(e.packed & 0xF);
        out.innerShadowSize = Size(e.packed);
        out.innerShadowSpread = Spread(e.packed);
        ShadowOffset(e, &out.innerShadowOffsetX, &out.innerShadowOffsetY);
    }
    if (present(kZRBitmapEffectOuterGlow)) {
        const ZRBitmapEffect& e = effects.effects[kZRBitmapEffectOuterGlow];
        out.hasOuterGlow = true;
        out.outerGlowColor = e.color;
        out.outerGlowBlendMode = ZRBitmapEffectBlendMode(e.packed & 0xF);
        out.outerGlowSize = Size(e.packed);
        out.outerGlowSpread = Spread(e.packed);
    }
    if (present(kZRBitmapEffectInnerGlow)) {
        const ZRBitmapEffect& e = effects.effects[kZRBitmapEffectInnerGlow];
        out.hasInnerGlow = true;
        out.innerGlowColor = e.color;
        out.innerGlowBlendMode = ZRBitmapEffectBlendMode(e.packed & 0xF);
        out.innerGlowSize = Size(e.packed);
        out.innerGlowSpread = Spread(e.packed);
        out.innerGlowSourceIsEdge = (e.packed & 0x80000000u) == 0;
    }
    if (present(kZRBitmapEffectColorOverlay)) {
        const ZRBitmapEffect& e = effects.effects[kZRBitmapEffectColorOverlay];
        out.hasOverlay = true;
        out.overlayColor = e.color;
        out.overlayBlendMode = ZRBitmapEffectBlendMode(e.packed & 0xF);
    }
    return out;
}
