// Text bytes between the engine's charsets (objects/charset.h), as the filters and the screen's
// input languages convert them. Each charset stands for one encoding: "unicode" (17) is UTF-16 in
// host order, "utf8" (18) UTF-8, and every other charset the ANSI code page of its language
// (Japanese 932, Simplified Chinese 936, Russian 1251 ...); charsets without a language of their own
// (ansi, roman, vietnamese, lithuanian) use the native set, Windows-1252.
#pragma once
#include <cstdint>

#include "foundation/types.h"

// The bytes of data, read as text in fromCharset, written in toCharset into a new data value.
// Bytes undefined in a code page read as U+FFFD; characters a code page lacks are written as "?".
// False with out-of-memory pending when memory runs out.
bool ZRSystemTextConvert(ZRDataRef data, uint8_t fromCharset, uint8_t toCharset, ZRDataRef* out);
