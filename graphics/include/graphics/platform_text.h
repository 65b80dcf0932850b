// Platform text: fonts found through fontconfig, shaped with HarfBuzz and drawn with Cairo over
// FreeType. The fonts are the system's plus the font files that scripts load (the application
// fonts, which are searched first for a face they hold). A platform font is a logical request (a
// face name, a pixel height, a weight and a slant) whose face is resolved against the current font
// files; the text calls take it in a ZRGFont together with the size to lay text out at. Everything
// here runs on the engine's main thread.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "graphics/context.h"
#include "graphics/geometry.h"

using ZRGPlatformFontRef = struct ZRGPlatformFontRecord*;

// The font argument of the text calls, as the engine's font cache fills it.
struct ZRGFont {
    ZRGPlatformFontRef handle;
    uint16_t size;          // the em size text is laid out at, in device-independent pixels
    uint16_t fixedAdvance;  // the advance every character of a monospaced font shares, else 0
    float ascent;
    float descent;
    float leading;
    uint8_t flags;  // non-zero for a font resolved for a printer
};

// The metrics of a platform font at its pixel height, in pixels: ascent and descent (both
// positive), the gap the font asks for between lines, and the average character width.
struct ZRGPlatformFontMetrics {
    float ascent;
    float descent;
    float leading;
    float averageWidth;
};

// Starts the text layer: the system's font configuration (read when fonts are first asked for)
// and an empty list of font files. When the configuration cannot be read the layer has no fonts:
// fonts then resolve to nothing and measure 0.
void ZRGPlatformTextInitialize();
// Forgets the font files and the fonts made from them. Platform fonts must be destroyed first.
void ZRGPlatformTextFinalize();

// Adds a font file to the application fonts; true at once when the path is already there. False,
// with an error pending, when the file holds no font (the fonts stay as they were).
bool ZRGPlatformFontAdd(ZRStringRef path);
// Removes a font file from the application fonts; true at once when the path is not there.
bool ZRGPlatformFontRemove(ZRStringRef path);
// A new mutable list of the family names of the system's fonts followed by those of the
// application fonts (a family in both is listed twice); the English name where a family has one.
bool ZRGPlatformFontListNames(ZRProperListRef* out);

// Makes a platform font for a face name (the text up to a comma is taken whole), a pixel height,
// a weight (1 to 1000, 400 regular; 0 also means regular) and a slant. Italic wins over oblique.
bool ZRGPlatformFontCreate(ZRStringRef face, uint16_t pixelHeight, uint16_t weight, bool italic, bool oblique,
                           ZRGPlatformFontRef* out);
// Frees a platform font; null is ignored.
void ZRGPlatformFontDestroy(ZRGPlatformFontRef font);
// The family name of the face the font resolved to, as a new string; the empty string when no
// face could be found.
bool ZRGPlatformFontCopyFace(ZRGPlatformFontRef font, ZRStringRef* out);
// The metrics of the resolved face at the font's pixel height; all zero when there is none.
ZRGPlatformFontMetrics ZRGPlatformFontGetMetrics(ZRGPlatformFontRef font);
// Whether the face the font resolves to holds every character from first to last (code points),
// as its own, without fallbacks; false when no face can be found.
bool ZRGPlatformFontHoldsCharacters(ZRGPlatformFontRef font, uint32_t first, uint32_t last);

// The advance width of byteLength bytes of UTF-16 text, trailing white space included, in the
// font at its size; 0 on any failure.
float ZRGPlatformMeasureTextWidth(ZRGContextRef context, const char16_t* text, uint32_t byteLength,
                                  const ZRGFont& font);
// As ZRGPlatformMeasureTextWidth through the text-measure table: a text measured before in the
// same font answers from it. Texts of 65536 bytes or more are measured each time.
float ZRGContextMeasurePlatformText(ZRGContextRef context, const char16_t* text, uint32_t byteLength,
                                    const ZRGFont& font);
// The box of one line of the text relative to its baseline origin: the width without trailing
// white space, from the line's ascent above to its descent and line gap below. False, with an
// error pending, for text that holds a line break or when no face could be found.
bool ZRGContextMeasurePlatformTextImageBounds(ZRGContextRef context, const char16_t* text, uint32_t byteLength,
                                              const ZRGFont& font, ZRGRectangle* out);
// Draws the text with its baseline starting at the location, with the context's fill settings
// (nothing without a fill paint, or on a context that is no longer valid). With rightToLeft the
// text reads from right to left: its first character ends at the location plus the text's width.
// Sub-pixel coverage is used only where the context's layer is opaque.
void ZRGContextDrawPlatformText(ZRGContextRef context, const char16_t* text, uint32_t byteLength, ZRGPoint location,
                                const ZRGFont& font, bool rightToLeft);

// Makes the process's text-measure table (65535 slots, 32767 entries, 0xFFFF00 bytes). When it
// cannot be made, measuring goes on without it.
void ZRGTextMeasureCacheStartup();
// Drops every measured width; the table stays.
void ZRGTextMeasureCacheCompact();
// Destroys the process's table.
void ZRGTextMeasureCacheShutdown();
