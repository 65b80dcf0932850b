// Bitmap effects in the control's extended data. In memory an effect packs its settings as the
// property code reads them; in files the packing differs (blend mode high, angle or range low),
// and the shadow keeps its knockout beside the distance.
#include "controls/bitmap_effects_record.h"

#include <memory>
#include <new>

#include "storage/io_handle.h"
#include "storage/object_stream.h"

namespace {

// The header is the block's size and the mask of its effects, two bytes each. The size counts the
// header too.
constexpr uint16_t kHeaderBytes = 4;
// Four bytes of colour, four of packed settings and two of distance with knockout. A glow lacks
// the last two, and an overlay has the colour and a single byte. These sums must agree with what
// save and load transfer.
constexpr uint16_t kShadowBytes = 10;
constexpr uint16_t kGlowBytes = 8;
constexpr uint16_t kOverlayBytes = 5;

// The order effects take in the block, which is not the order of their bits.
constexpr ZRBitmapEffectKind kFileOrder[] = {kZRBitmapEffectDropShadow, kZRBitmapEffectOuterGlow,
                                             kZRBitmapEffectInnerShadow, kZRBitmapEffectInnerGlow,
                                             kZRBitmapEffectColorOverlay};

uint16_t BytesOf(ZRBitmapEffectKind kind)
{
    switch (kind) {
    case kZRBitmapEffectDropShadow:
    case kZRBitmapEffectInnerShadow:
        return kShadowBytes;
    case kZRBitmapEffectOuterGlow:
    case kZRBitmapEffectInnerGlow:
        return kGlowBytes;
    default:
        return kOverlayBytes;
    }
}

bool IsShadow(ZRBitmapEffectKind kind)
{
    return kind == kZRBitmapEffectDropShadow || kind == kZRBitmapEffectInnerShadow;
}

// Takes width bits starting at shift: Bits(0xABCD, 4, 8) is 0xBC. The width must stay below 32, as
// the shift that makes the mask is undefined from there on.
uint32_t Bits(uint32_t word, uint32_t shift, uint32_t width)
{
    return (word >> shift) & ((1u << width) - 1);
}

// Blend, filter, size and spread sit in the same places for shadows and glows.
uint32_t ToFile(const ZRBitmapEffect& effect, bool shadow)
{
    const uint32_t p = effect.packed;
    // In memory the fields start at bits 0, 4, 7 and 15; in the file at 28, 25, 17 and 9. A blend
    // of 2 with size 5 is 0x282 in memory and 0x200A0000 in the file.
    uint32_t word = Bits(p, 0, 4) << 28 | Bits(p, 4, 3) << 25 | Bits(p, 7, 8) << 17 | Bits(p, 15, 8) << 9;
    if (shadow)
        return word | Bits(p, 23, 9);
    // A glow's upper nine bits are two fields, and they swap places: the eight from bit 23 move to
    // bit 1, and the flag at bit 31 moves to bit 0.
    return word | Bits(p, 23, 8) << 1 | Bits(p, 31, 1);
}

// The exact inverse of ToFile. The fields fill all 32 bits in both forms, so a round trip loses
// nothing; a change to one function needs the same change in the other.
uint32_t FromFile(uint32_t word, bool shadow)
{
    uint32_t p = Bits(word, 28, 4) | Bits(word, 25, 3) << 4 | Bits(word, 17, 8) << 7 | Bits(word, 9, 8) << 15;
    if (shadow)
        return p | Bits(word, 0, 9) << 23;
    return p | Bits(word, 1, 8) << 23 | Bits(word, 0, 1) << 31;
}

}  // namespace

// Loading uses this too, to check the stored size and find where the known effects end. With all
// five effects it comes to 45.
uint16_t ZRBitmapEffectsGetSaveSize(const ZRBitmapEffects& effects)
{
    uint16_t size = kHeaderBytes;
    for (ZRBitmapEffectKind kind : kFileOrder)
        if (effects.mask & (1u << kind))
            size = uint16_t(size + BytesOf(kind));
    return size;
}

ZRIOStatus ZRBitmapEffectsSave(const ZRBitmapEffects& effects, ZRObjectOutputStream& stream)
{
    ZRIOStatus status = stream.WriteUInt16(ZRBitmapEffectsGetSaveSize(effects));
    if (status == kZRIOStatusNormal)
        status = stream.WriteUInt16(effects.mask);
    for (ZRBitmapEffectKind kind : kFileOrder) {
        // After a failed write the remaining effects are passed over, and the first error is what
        // the caller gets.
        if (status != kZRIOStatusNormal || (effects.mask & (1u << kind)) == 0)
            continue;
        const ZRBitmapEffect& effect = effects.effects[kind];
        status = stream.WriteUInt32(effect.color);
        if (status != kZRIOStatusNormal)
            break;
        if (kind == kZRBitmapEffectColorOverlay) {
            // An overlay stores just its blend mode, in the upper half of the byte: 3 is written
            // as 0x30.
            status = stream.WriteUInt8(uint8_t(Bits(effect.packed, 0, 4) << 4));
            continue;
        }
        status = stream.WriteUInt32(ToFile(effect, IsShadow(kind)));
        // The distance keeps 15 bits, leaving bit 0 for the knockout: distance 5 with knockout 1
        // is written as 11.
        if (status == kZRIOStatusNormal && IsShadow(kind))
            status = stream.WriteUInt16(uint16_t((effect.distance & 0x7FFF) << 1 | (effect.knockout & 1)));
    }
    return status;
}

// On success the caller owns the object in out. On any error out stays null, and the partly filled
// object is freed by its smart pointer.
ZRIOStatus ZRBitmapEffectsLoad(ZRObjectInputStream& stream, ZRBitmapEffects** out)
{
    *out = nullptr;
    uint16_t size = 0, mask = 0;
    ZRIOStatus status = stream.ReadUInt16(&size);
    if (status == kZRIOStatusNormal)
        status = stream.ReadUInt16(&mask);
    if (status != kZRIOStatusNormal)
        return status;
    std::unique_ptr<ZRBitmapEffects> effects(new (std::nothrow) ZRBitmapEffects{});
    if (effects == nullptr)
        return kZRIOStatusError;
    // Mask bits above the five kinds name nothing this reader knows; their bytes, if any, come
    // after the known effects and are skipped with the rest.
    effects->mask = uint8_t(mask & ((1u << kZRBitmapEffectCount) - 1));
    // Refuses a block too short for the effects its mask names before any of them is read. It also
    // keeps the subtraction below from going under zero.
    if (size < ZRBitmapEffectsGetSaveSize(*effects))
        return kZRIOStatusError;
    for (ZRBitmapEffectKind kind : kFileOrder) {
        if ((effects->mask & (1u << kind)) == 0)
            continue;
        ZRBitmapEffect& effect = effects->effects[kind];
        if ((status = stream.ReadUInt32(&effect.color)) != kZRIOStatusNormal)
            return status;
        if (kind == kZRBitmapEffectColorOverlay) {
            uint8_t blend = 0;
            if ((status = stream.ReadUInt8(&blend)) != kZRIOStatusNormal)
                return status;
            effect.packed = uint32_t(blend >> 4);
            continue;
        }
        uint32_t word = 0;
        if ((status = stream.ReadUInt32(&word)) != kZRIOStatusNormal)
            return status;
        effect.packed = FromFile(word, IsShadow(kind));
        if (IsShadow(kind)) {
            uint16_t distance = 0;
            if ((status = stream.ReadUInt16(&distance)) != kZRIOStatusNormal)
                return status;
            effect.distance = uint16_t(distance >> 1);
            effect.knockout = uint8_t(distance & 1);
        }
    }
    // A block of size 50 with only a drop shadow needs 14 bytes, so 36 are left to skip. The
    // stream must end up just past the block for whatever is read next.
    const uint32_t rest = size - ZRBitmapEffectsGetSaveSize(*effects);
    if (rest > stream.BytesLeft())
        return kZRIOStatusError;
    if (rest != 0 && (status = stream.Read(nullptr, rest)) != kZRIOStatusNormal)
        return status;
    *out = effects.release();
    return kZRIOStatusNormal;
}
