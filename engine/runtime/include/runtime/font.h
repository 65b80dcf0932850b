// The engine's fonts: one process-wide cache of reference-counted fonts keyed by name, style flags
// and size, each resolved to a platform font (a face, weight and slant of the platform text layer
// with its metrics). Platform fonts are shared by every cached font that resolves to them; a
// request for size 0 takes any size of that name. Text is measured and drawn through a font in
// chunks of about 64 code units, cut at spaces, slashes or before a character that is not a
// combining mark, so that long runs cost the same as short ones in the text-measure table.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "graphics/platform_text.h"
#include "objects/text_style.h"

struct ZRFont;

// Font style flags, the cache's key besides name and size.
constexpr uint32_t kZRFontFlagBold = 0x01;
constexpr uint32_t kZRFontFlagItalic = 0x02;
constexpr uint32_t kZRFontFlagOblique = 0x04;
constexpr uint32_t kZRFontFlagExpanded = 0x08;
constexpr uint32_t kZRFontFlagCondensed = 0x10;
constexpr uint32_t kZRFontFlagPrinter = 0x20;

// A platform font: the platform text layer's font made for a name, size and style, with its
// metrics in pixels as the engine lays text out by them.
struct ZRPlatformFont {
    ZRGPlatformFontRef handle;
    uint16_t size;
    bool printer;
    float ascent;
    float descent;
    float leading;
    float averageWidth;
};

// The flags of a style: bold above medium weight, the slant, expanded from width 6, condensed
// below width 5. Never the printer flag.
uint32_t ZRFontStyleToFlags(ZRTextStyle style);
// The style of flags: plain with the slant, bold as weight 7, expanded as width 7, condensed as
// width 3 (condensed wins).
ZRTextStyle ZRFontFlagsToStyle(uint32_t flags);

// Finds or makes the font; *out holds a reference the caller releases. False with out-of-memory
// pending.
bool ZRFontCreate(ZRNameRef name, uint32_t flags, uint32_t size, ZRFont** out);
void ZRFontRetain(ZRFont* font);
// Drops a reference; at zero the font leaves the cache. Null is ignored.
void ZRFontRelease(ZRFont* font);

ZRNameRef ZRFontGetName(ZRFont* font);
uint32_t ZRFontGetStyleFlags(ZRFont* font);
uint32_t ZRFontGetSize(ZRFont* font);
// The advance every character shares in a monospaced font, else 0.
uint32_t ZRFontGetFixedAdvance(ZRFont* font);
const ZRPlatformFont* ZRFontGetPlatformFont(ZRFont* font);
bool ZRFontIsPrinterFont(ZRFont* font);
// The platform font's metrics (the x-height is its average character width); 0 for a null font.
float ZRFontGetAscent(ZRFont* font);
float ZRFontGetDescent(ZRFont* font);
float ZRFontGetLeading(ZRFont* font);
float ZRFontGetXHeight(ZRFont* font);

// The length of the next chunk of text that measuring and drawing take from the front of count
// code units (from the back with fromEnd); never 0 while count is not.
uint32_t ZRFontChunkLength(const char16_t* units, uint32_t count, bool fromEnd);

// The width of a range of the string (start and length in UTF-16 code units) in the font; 0 for
// a null font or an empty range.
float ZRFontMeasureTextSubstringFloat(ZRFont* font, ZRStringRef text, ZRRange range);
float ZRFontMeasureTextFloat(ZRFont* font, ZRStringRef text);
// As above, rounded down.
int32_t ZRFontMeasureTextSubstring(ZRFont* font, ZRStringRef text, ZRRange range);
int32_t ZRFontMeasureText(ZRFont* font, ZRStringRef text);
// The box of the text relative to the start of its baseline; the empty box on failure.
ZRGRectangle ZRFontMeasureTextImageBounds(ZRFont* font, ZRStringRef text);
// Draws a range of the string with its baseline starting at (x, y), with the context's fill
// settings. With split the range goes in chunks, each where the one before ended (taken from the
// end when right to left).
void ZRFontDrawTextSubstring(ZRGContextRef context, float x, float y, ZRStringRef text, ZRRange range, ZRFont* font,
                             bool rightToLeft, bool split);
void ZRFontDrawText(ZRGContextRef context, float x, float y, ZRStringRef text, ZRFont* font, bool rightToLeft,
                    bool split);

// Gives every font a platform font made again for the font files now in use.
void ZRFontReresolveAll();
// Frees the platform fonts (engine close, before the platform text layer goes); fonts still held
// keep no platform font and measure 0.
void ZRFontFreePlatformFonts();
