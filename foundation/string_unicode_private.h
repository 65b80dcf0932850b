// What the string library builds on the Unicode services for UTF-16 text: comparison, hashing and
// prefix tests under the folding and normalising options, and the lossy native form. Texts come
// as ZRStringText views in their own storage (native or UTF-16).
// TODO(issue 5): the text filters replace the comparison, hash and prefix functions here.
#pragma once
#include <cstdint>

#include "string_private.h"

// Code-point order of the two texts after the options' folding and normalisation: the first
// differing code points' difference, else 1, -1 or 0 by which text has data left. Runs out of
// memory only when normalising (then 1, with out-of-memory pending).
int32_t ZRUnicodeCompare(ZRStringText a, ZRStringText b, ZRStringOptions options);
// FNV-1a over the UTF-16 little-endian bytes of the filtered text.
uint32_t ZRUnicodeHash(ZRStringText text, ZRStringOptions options);
// True when a begins (ends) with b under the options; *outLength: the units of a that b covers.
bool ZRUnicodeBeginsWith(ZRStringText a, ZRStringText b, ZRStringOptions options, uint32_t* outLength);
bool ZRUnicodeEndsWith(ZRStringText a, ZRStringText b, ZRStringOptions options, uint32_t* outLength);

// The lossy native form of UTF-16 units in a new buffer (count + 1 bytes, terminated): the NFC
// form's grapheme clusters in order, each a single unit with a native form giving that byte and
// every other giving '?'.
bool ZRUnicodeNarrowLossy(const char16_t* units, uint32_t count, char** outChars, uint32_t* outCount);
