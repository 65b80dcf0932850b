// Text formats: a platform font resolved at one size, with the faces that lay text out in it. A
// format belongs to its platform font and stays valid until the font files change or the font is
// destroyed.
#pragma once
#include <cstdint>

#include "graphics/platform_text.h"
#include "text_layout.h"

struct ZRGTextFormat;

// The format of the font at size (made on first use); null, with an error pending, when the text
// layer has no fonts or no face can be found.
ZRGTextFormat* ZRGPlatformCreateTextFormat(ZRGPlatformFontRef font, uint16_t size);
// The face the format resolved to.
const ZRGTextFace* ZRGTextFormatGetPrimaryFace(ZRGTextFormat* format);
// The face that lays out the code point: the resolved face when it has the character, else the
// first fallback face that has it, else the resolved face.
const ZRGTextFace* ZRGTextFormatGetFaceFor(ZRGTextFormat* format, uint32_t codePoint);
