// Font values over the engine's font cache. A setter reads the held font's name, flags and size,
// changes one and asks the cache again, so the other style bits ride along untouched.
#include "canvas/canvas_font.h"

#include "canvas/canvas.h"
#include "canvas_private.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Builds canvas font values around engine fonts and answers questions about them. Making a font
// and changing one both go through Create, which turns a name, flags and a size into an engine
// font and wraps it. Setters then swap the new value in, so a held value is replaced rather than
// edited. Measurement takes the engine font either from a font value or from the font a canvas
// hands back. The one piece of shared state is s_defaultFont, filled on first request and kept
// until ZRCanvasFontReleaseDefault.
ZRCanvasFontRef s_defaultFont;

constexpr uint32_t kDefaultSize = 12;

ZRFont* FontOf(ZRCanvasFontRef font)
{
    return ZRCanvasFontGetFont(font);
}

bool Create(ZRStringRef name, uint32_t flags, uint32_t size, ZRCanvasFontRef* out)
{
    ZRAutoRef<ZRNameRef> key;
    if (!ZRNameCreate(name, key.Out()))
        return false;
    ZRFont* font = nullptr;
    if (!ZRFontCreate(key.Get(), flags, size, &font))
        return false;
    bool made = ZRCanvasFontCreateWithFont(font, out);
    // Drops the local reference whether or not the wrapper was made, so the canvas value has to
    // keep the engine font alive by itself.
    ZRFontRelease(font);
    return made;
}

// Creation comes first and the swap second: when Create fails, *font still holds its former value,
// and the setter gets no result to pass on.
void Replace(ZRCanvasFontRef* font, ZRStringRef name, uint32_t flags, uint32_t size)
{
    ZRCanvasFontRef made;
    if (Create(name, flags, size, &made))
        ZRCanvasReplace(font, made);
}

// With flags 5 and bit 2, on gives 7; with flags 7 and bit 2, off gives 5. Bits outside the mask
// are left as they were.
uint32_t WithBit(uint32_t flags, uint32_t bit, bool on)
{
    return on ? flags | bit : flags & ~bit;
}

// Starts from 0, so a newly made font carries no style bits besides bold and italic.
uint32_t StyleFlags(bool bold, bool italic)
{
    return WithBit(0, kZRFontFlagBold, bold) | WithBit(0, kZRFontFlagItalic, italic);
}

// The name string is borrowed from the held font. That works because Replace finishes creating the
// new font before it swaps the old value out.
void SetFlag(ZRCanvasFontRef* font, uint32_t bit, bool on)
{
    ZRFont* held = FontOf(*font);
    Replace(font, ZRNameGetString(ZRFontGetName(held)), WithBit(ZRFontGetStyleFlags(held), bit, on),
            ZRFontGetSize(held));
}

ZRFont* CanvasFont(ZRCanvasRef canvas)
{
    ZRAutoRef<ZRCanvasFontRef> font;
    ZRCanvasGetFont(canvas, font.Out());
    return font ? FontOf(font.Get()) : nullptr;
}

void LayoutBounds(ZRFont* font, ZRStringRef text, ZRCanvasRectangleRef* out)
{
    ZRCanvasRectangleCreate(ZRCanvasFontMeasureLayoutBounds(font, text), out);
}

void ImageBounds(ZRFont* font, ZRStringRef text, ZRCanvasRectangleRef* out)
{
    ZRCanvasRectangleCreate(ZRFontMeasureTextImageBounds(font, text), out);
}

}  // namespace

// Hands out the cached reference without retaining it, unlike ZRCanvasFontGetName. A caller must
// not release it, and must retain it to keep it past ZRCanvasFontReleaseDefault.
bool ZRCanvasFontGetDefault(ZRCanvasFontRef* out)
{
    // A failed attempt returns before *out is written; while the cache is still null, the next
    // call tries again.
    if (s_defaultFont == nullptr) {
        ZRAutoRef<ZRStringRef> name;
        if (!ZRStringCreateWithCString("Helvetica", name.Out()) || !Create(name.Get(), 0, kDefaultSize, &s_defaultFont))
            return false;
    }
    *out = s_defaultFont;
    return true;
}

void ZRCanvasFontReleaseDefault()
{
    ZRValueRelease(s_defaultFont);
    // Clearing the pointer makes a later ZRCanvasFontGetDefault build a new font instead of
    // handing out the released one.
    s_defaultFont = nullptr;
}

// The baseline lies at y = 0, so the top is at minus the ascent. Ascent 9, descent 3 and a text
// width of 40 give origin (0, -9) and size (40, 12). The height comes from the font alone,
// whichever characters the text has.
ZRGRectangle ZRCanvasFontMeasureLayoutBounds(ZRFont* font, ZRStringRef text)
{
    float ascent = ZRFontGetAscent(font), descent = ZRFontGetDescent(font);
    return {{0, -ascent}, {ZRFontMeasureTextFloat(font, text), ascent + descent}};
}

extern "C" {

void ZRCanvasFontMake(ZRStringRef name, ZRCanvasFontRef* out)
{
    Create(name, 0, kDefaultSize, out);
}

void ZRCanvasFontMakeWithStyle(ZRStringRef name, bool bold, bool italic, ZRCanvasFontRef* out)
{
    Create(name, StyleFlags(bold, italic), kDefaultSize, out);
}

void ZRCanvasFontMakeWithSize(ZRStringRef name, bool bold, bool italic, int32_t size, ZRCanvasFontRef* out)
{
    Create(name, StyleFlags(bold, italic), uint32_t(size), out);
}

// The string belongs to the engine font, so it is retained for the caller, who then owns that
// reference.
void ZRCanvasFontGetName(ZRCanvasFontRef font, ZRStringRef* out)
{
    *out = ZRRetain(ZRNameGetString(ZRFontGetName(FontOf(font))));
}

void ZRCanvasFontSetName(ZRStringRef name, ZRCanvasFontRef* font)
{
    ZRFont* held = FontOf(*font);
    Replace(font, name, ZRFontGetStyleFlags(held), ZRFontGetSize(held));
}

void ZRCanvasFontGetBold(ZRCanvasFontRef font, bool* out)
{
    *out = (ZRFontGetStyleFlags(FontOf(font)) & kZRFontFlagBold) != 0;
}

void ZRCanvasFontSetBold(bool bold, ZRCanvasFontRef* font)
{
    SetFlag(font, kZRFontFlagBold, bold);
}

void ZRCanvasFontGetItalic(ZRCanvasFontRef font, bool* out)
{
    *out = (ZRFontGetStyleFlags(FontOf(font)) & kZRFontFlagItalic) != 0;
}

void ZRCanvasFontSetItalic(bool italic, ZRCanvasFontRef* font)
{
    SetFlag(font, kZRFontFlagItalic, italic);
}

void ZRCanvasFontGetSize(ZRCanvasFontRef font, uint32_t* out)
{
    *out = ZRFontGetSize(FontOf(font));
}

void ZRCanvasFontSetSize(uint32_t size, ZRCanvasFontRef* font)
{
    ZRFont* held = FontOf(*font);
    Replace(font, ZRNameGetString(ZRFontGetName(held)), ZRFontGetStyleFlags(held), size);
}

// Gives null when the font has no platform font. No reference is taken on the handle, so it should
// not be used beyond the life of the font.
void ZRCanvasFontGetHandle(ZRCanvasFontRef font, void** out)
{
    const ZRPlatformFont* platform = ZRFontGetPlatformFont(FontOf(font));
    *out = platform != nullptr ? static_cast<void*>(platform->handle) : nullptr;
}

void ZRCanvasFontMeasureTextTypographicBounds(ZRStringRef text, ZRCanvasFontRef font, ZRCanvasRectangleRef* out)
{
    LayoutBounds(FontOf(font), text, out);
}

void ZRCanvasFontMeasureTextTypographicBoundsOnCanvas(ZRStringRef text, ZRCanvasRef canvas, ZRCanvasRectangleRef* out)
{
    LayoutBounds(CanvasFont(canvas), text, out);
}

void ZRCanvasFontMeasureTextImageBounds(ZRStringRef text, ZRCanvasFontRef font, ZRCanvasRectangleRef* out)
{
    ImageBounds(FontOf(font), text, out);
}

void ZRCanvasFontMeasureTextImageBoundsOnCanvas(ZRStringRef text, ZRCanvasRef canvas, ZRCanvasRectangleRef* out)
{
    ImageBounds(CanvasFont(canvas), text, out);
}

}  // extern "C"
