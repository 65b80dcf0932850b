// Laying out one line of UTF-16 text in a platform font, shared by measuring and drawing: the text
// is split into runs by bidirectional level and by the face that has its characters (the resolved
// face first, then fontconfig's fallbacks), each run is shaped with HarfBuzz, and the runs are put
// in visual order. Positions are in pixels from the start of the baseline.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/platform_text.h"

struct hb_font_t;
using cairo_font_face_t = struct _cairo_font_face;
using cairo_t = struct _cairo;

// One face at one size: what shaping and drawing need of it.
struct ZRGTextFace {
    hb_font_t* shaper;
    cairo_font_face_t* drawer;
    float ascender;
    float descender;  // positive, below the baseline
    float lineGap;
};

struct ZRGPlacedGlyph {
    uint32_t glyph;
    uint32_t cluster;  // index of the glyph's first code unit in the text
    float x;
    float y;  // upwards, as fonts measure
    float advance;
    const ZRGTextFace* face;
};

struct ZRGTextLayout {
    std::vector<ZRGPlacedGlyph> glyphs;  // in visual order, left to right
    float width = 0;                     // the sum of the advances
};

// Lays out count code units in the font (read from its handle at its size); with rightToLeft the
// paragraph's base direction is right to left. False, with an error pending, when the font has no
// face or memory runs out.
bool ZRGTextLayOut(const ZRGFont& font, const char16_t* text, uint32_t count, bool rightToLeft, ZRGTextLayout* out);
// The resolved face of the font at its size, or null (with an error pending) when there is none.
const ZRGTextFace* ZRGTextPrimaryFace(const ZRGFont& font);
// Draws the text with its baseline starting at (x, y) in the target's current source; sub-pixel
// coverage only on an opaque target. Failures draw nothing.
void ZRGTextDrawOnCairo(cairo_t* target, const char16_t* text, uint32_t byteLength, float x, float y,
                        const ZRGFont& font, bool rightToLeft, bool opaqueTarget);
