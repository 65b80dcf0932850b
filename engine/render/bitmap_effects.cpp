// Bitmap effects turned into the graphics layer's layer effects.
#include "render/bitmap_effects.h"

#include <cmath>
#include <initializer_list>

namespace {

// Unpacks bitmap effects into the graphics layer's form and works out which rectangles they touch.
// The mask tells which entries are present; in an entry's packed word, bits 0-3 are the blend
// mode, 7-14 the size, 15-22 the spread and 23-31 a shadow's angle. ZRBitmapEffectsComputeBounds
// goes from an object to the area its effects cover, and ZRBitmapEffectsComputeSourceRect goes
// back from an area to the part of the object needed to draw it.
float Size(uint32_t packed)
{
    return float((packed >> 7) & 0xFF);
}

// Scales 0 to 255 onto 0 to 1: a stored 51 gives 0.2.
float Spread(uint32_t packed)
{
    return float((packed >> 15) & 0xFF) / 255.0f;
}

// The shadow's offset from its angle (degrees, bits 23-31) and distance.
void ShadowOffset(const ZRBitmapEffect& effect, float* x, float* y)
{
    const ZRPoint offset = ZRBitmapEffectShadowOffset(effect);
    *x = float(offset.x);
    *y = float(offset.y);
}

// Null effects count as having none, so a true result also means the pointer can be followed.
bool Has(const ZRBitmapEffects* effects, ZRBitmapEffectKind kind)
{
    return effects != nullptr && (effects->mask & (1u << kind)) != 0;
}

// Needs effects that are not null; callers test with Has first.
int16_t SizeOf(const ZRBitmapEffects* effects, ZRBitmapEffectKind kind)
{
    return int16_t((effects->effects[kind].packed >> 7) & 0xFF);
}

// An empty rectangle stays empty, so that growing it does not create an area out of nothing.
ZRRectangle Grow(const ZRRectangle& r, int16_t by)
{
    return ZRRectangleIsEmpty(r) ? r : ZRRectangleInset(r, int16_t(-by));
}

}  // namespace

ZRPoint ZRBitmapEffectShadowOffset(const ZRBitmapEffect& effect)
{
    constexpr double kPi = 3.141592653589793;
    const double angle = double(effect.packed >> 23) * kPi / 180.0;
    const double distance = effect.distance & 0x7FFF;
    // Adding 0.5 before the floor rounds to the nearest pixel: 45 degrees at distance 10 is 7.07
    // each way and gives 7, 7. The distance is at most 32767, so the result fits 16 bits.
    return ZRPoint{int16_t(std::floor(std::cos(angle) * distance + 0.5)),
                   int16_t(std::floor(std::sin(angle) * distance + 0.5))};
}

// Inner shadow, inner glow and colour overlay do not count, as they add nothing to the bounds.
bool ZRBitmapEffectsHasNoOuterEffects(const ZRBitmapEffects* effects)
{
    return !Has(effects, kZRBitmapEffectDropShadow) && !Has(effects, kZRBitmapEffectOuterGlow);
}

ZRRectangle ZRBitmapEffectsComputeBounds(const ZRBitmapEffects* effects, const ZRRectangle& rect)
{
    ZRRectangle result = rect;
    // The shadow is the rectangle moved, then grown by its size. A 100 by 50 rectangle at 0, 0
    // with offset 7, 7 and size 5 has a shadow from 2, 2 to 112, 62, so the bounds run from 0, 0
    // to 112, 62.
    if (Has(effects, kZRBitmapEffectDropShadow)) {
        const ZRPoint offset = ZRBitmapEffectShadowOffset(effects->effects[kZRBitmapEffectDropShadow]);
        result = ZRRectangleUnion(
            result, Grow(ZRRectangleOffset(rect, offset.x, offset.y), SizeOf(effects, kZRBitmapEffectDropShadow)));
    }
    if (Has(effects, kZRBitmapEffectOuterGlow))
        result = ZRRectangleUnion(result, Grow(rect, SizeOf(effects, kZRBitmapEffectOuterGlow)));
    return result;
}

ZRRectangle ZRBitmapEffectsComputeSourceRect(const ZRBitmapEffects* effects, const ZRRectangle& rect,
                                             const ZRRectangle& area)
{
    // The area grows before it meets the rectangle: a glow or shadow seen only outside the
    // object still comes from the object's edge.
    ZRRectangle result = ZRRectangleIntersect(area, rect);
    for (ZRBitmapEffectKind kind : {kZRBitmapEffectDropShadow, kZRBitmapEffectInnerShadow}) {
        if (!Has(effects, kind))
            continue;
        // The offset is taken away here, because a shadow pixel comes from the object's pixel one
        // offset back: with offset 7, 7 the shadow at 50, 50 comes from around 43, 43.
        const ZRPoint offset = ZRBitmapEffectShadowOffset(effects->effects[kind]);
        result = ZRRectangleUnion(
            result,
            ZRRectangleIntersect(Grow(ZRRectangleOffset(area, -offset.x, -offset.y), SizeOf(effects, kind)), rect));
    }
    // Glows have no offset, so growing the area by their size is enough.
    for (ZRBitmapEffectKind kind : {kZRBitmapEffectOuterGlow, kZRBitmapEffectInnerGlow})
        if (Has(effects, kind))
            result = ZRRectangleUnion(result, ZRRectangleIntersect(Grow(area, SizeOf(effects, kind)), rect));
    return ZRRectangleIntersect(result, rect);
}

ZRGBlendMode ZRBitmapEffectBlendMode(uint32_t code)
{
    constexpr ZRGBlendMode kModes[16] = {
        kZRGBlendModeSourceOver, kZRGBlendModeMultiply,   kZRGBlendModeScreen,     kZRGBlendModeOverlay,
        kZRGBlendModeDarken,     kZRGBlendModeLighten,    kZRGBlendModeColorDodge, kZRGBlendModeColorBurn,
        kZRGBlendModeHardLight,  kZRGBlendModeSoftLight,  kZRGBlendModeDifference, kZRGBlendModeExclusion,
        kZRGBlendModeHue,        kZRGBlendModeSaturation, kZRGBlendModeColor,      kZRGBlendModeLuminosity,
    };
    // Codes past the table fall back to source-over; the callers below mask to four bits and stay
    // within it.
    return code < 16 ? kModes[code] : kZRGBlendModeSourceOver;
}

ZRGLayerEffects ZRBitmapEffectsToLayerEffects(const ZRBitmapEffects& effects)
{
    // Zeroed first, so effects missing from the mask stay switched off.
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
        // The top bit belongs to the angle in shadows; here it picks the glow's source, and a
        // clear bit means the edge.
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
