// The character set of a font, judged from the characters its face holds, as a system that picks a
// face's set by its coverage would answer it: Windows-1252 (ANSI) first, as the engine's own native
// set, else the set of the script the face is made for.
#pragma once
#include <cstdint>
#include <functional>

#include "foundation/types.h"

// The Windows character set number of a face: 0 (ANSI) when it holds the Latin letters of
// Windows-1252; else the first of Korean (129), Japanese (128), simplified Chinese (134),
// traditional Chinese (136), Greek (161), Russian (204), Hebrew (177), Arabic (178) and Thai (222)
// whose letters it holds (for the Chinese and Japanese sets, characters only that set has); 1
// (the default set) when it holds none of them. holds(first, last) says whether the face holds
// every character from first to last.
uint8_t ZRFontWindowsCharsetOfCoverage(const std::function<bool(uint32_t first, uint32_t last)>& holds);
// The engine's character set code (objects/charset.h) of the face a font name resolves to, as
// the text of that name is drawn in; 0 when no face can be found.
uint8_t ZRFontGetCharset(ZRStringRef fontName);
