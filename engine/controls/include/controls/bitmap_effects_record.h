// The bitmap effects of a control as its stack-file record keeps them, in the extended data: a
// size and mask, then each present effect in the order drop shadow, outer glow, inner shadow,
// inner glow, colour overlay (10 bytes a shadow, 8 a glow, 5 the overlay).
#pragma once
#include <cstdint>

#include "render/bitmap_effects.h"

class ZRObjectOutputStream;
class ZRObjectInputStream;
enum ZRIOStatus : uint32_t;

// Bytes of the block, its size and mask fields included.
uint16_t ZRBitmapEffectsGetSaveSize(const ZRBitmapEffects& effects);
ZRIOStatus ZRBitmapEffectsSave(const ZRBitmapEffects& effects, ZRObjectOutputStream& stream);
// Reads a block into a new record (owned by the caller; *out stays null on failure). Bytes past
// the effects it names are skipped, as later writers may append; a size too small for them is
// an error.
ZRIOStatus ZRBitmapEffectsLoad(ZRObjectInputStream& stream, ZRBitmapEffects** out);
