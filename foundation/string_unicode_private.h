// What the string library builds on the Unicode services for UTF-16 text besides comparison
// (which reads texts through text filters): the lossy native form.
#pragma once
#include <cstdint>

#include "string_private.h"

// The lossy native form of UTF-16 units in a new buffer (count + 1 bytes, terminated): the NFC
// form's grapheme clusters in order, each a single unit with a native form giving that byte and
// every other giving '?'.
bool ZRUnicodeNarrowLossy(const char16_t* units, uint32_t count, char** outChars, uint32_t* outCount);
