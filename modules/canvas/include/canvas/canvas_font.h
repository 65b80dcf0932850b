// Font values: one engine font each, of a name, style flags and size. Two font values made apart
// are different values even over the same engine font. Text is measured relative to the start of
// its baseline: layout bounds from the ascent's top to the descent's bottom, ink bounds around the
// pixels drawing would touch.
#pragma once
#include <cstdint>

#include "canvas/canvas_values.h"

extern "C" {

// Plain, size 12.
void ZRCanvasFontMake(ZRStringRef name, ZRCanvasFontRef* out);
// Bold and italic, size 12.
void ZRCanvasFontMakeWithStyle(ZRStringRef name, bool bold, bool italic, ZRCanvasFontRef* out);
void ZRCanvasFontMakeWithSize(ZRStringRef name, bool bold, bool italic, int32_t size, ZRCanvasFontRef* out);
void ZRCanvasFontGetName(ZRCanvasFontRef font, ZRStringRef* out);
void ZRCanvasFontSetName(ZRStringRef name, ZRCanvasFontRef* font);
void ZRCanvasFontGetBold(ZRCanvasFontRef font, bool* out);
void ZRCanvasFontSetBold(bool bold, ZRCanvasFontRef* font);
void ZRCanvasFontGetItalic(ZRCanvasFontRef font, bool* out);
void ZRCanvasFontSetItalic(bool italic, ZRCanvasFontRef* font);
void ZRCanvasFontGetSize(ZRCanvasFontRef font, uint32_t* out);
void ZRCanvasFontSetSize(uint32_t size, ZRCanvasFontRef* font);
// The platform font handle of the engine font; null when it has none.
void ZRCanvasFontGetHandle(ZRCanvasFontRef font, void** out);
void ZRCanvasFontMeasureTextTypographicBounds(ZRStringRef text, ZRCanvasFontRef font, ZRCanvasRectangleRef* out);
void ZRCanvasFontMeasureTextTypographicBoundsOnCanvas(ZRStringRef text, ZRCanvasRef canvas, ZRCanvasRectangleRef* out);
void ZRCanvasFontMeasureTextImageBounds(ZRStringRef text, ZRCanvasFontRef font, ZRCanvasRectangleRef* out);
void ZRCanvasFontMeasureTextImageBoundsOnCanvas(ZRStringRef text, ZRCanvasRef canvas, ZRCanvasRectangleRef* out);

}  // extern "C"

// {0, -ascent, width, ascent + descent} of the text in the engine font.
ZRGRectangle ZRCanvasFontMeasureLayoutBounds(ZRFont* font, ZRStringRef text);
