// Ranges of a string in the units scripts count (characters, code points, true words, sentences)
// turned into ranges of code units and back; grapheme cluster boundaries of strings; normalised
// copies; and two small Unicode questions asked of strings. Characters are grapheme clusters under
// the foundation's two-code-point boundary rule. Native text, and UTF-16 text the string's claims
// show to be one character per unit, needs no walk: its mappings only clamp.
#pragma once
#include <cstdint>

#include "foundation/types.h"

using ZRLocaleRef = struct ZRLocaleRecord*;

// The unit argument of ZRStringMapIndices and ZRStringUnmapIndices: 0 code units, 1 code points,
// any other value characters.
using ZRCharChunkType = uint32_t;

extern "C" {

// A range in the given unit as a range of code units (*out). Code units give the range unchanged,
// not clamped; the other units as ZRStringMapCodepointIndices and ZRStringMapGraphemeIndices.
bool ZRStringMapIndices(ZRStringRef string, ZRCharChunkType unit, ZRRange range, ZRRange* out);
// A range of code units as a range in the given unit; the inverse of ZRStringMapIndices. False,
// with no error pending, as ZRStringUnmapCodepointIndices.
bool ZRStringUnmapIndices(ZRStringRef string, ZRCharChunkType unit, ZRRange range, ZRRange* out);

// Code points to code units. A range starting past the text gives {length, 0}; one running past
// it runs to the end.
bool ZRStringMapCodepointIndices(ZRStringRef string, ZRRange range, ZRRange* out);
// Code units to code points: {code points beginning before the range, code points beginning in
// it}. False, with no error pending, when the range ends beyond the text (a length of 0xFFFFFFFF
// reaches the end) and the text holds surrogate pairs.
bool ZRStringUnmapCodepointIndices(ZRStringRef string, ZRRange range, ZRRange* out);
// Characters to code units, as ZRStringMapCodepointIndices.
bool ZRStringMapGraphemeIndices(ZRStringRef string, ZRRange range, ZRRange* out);
// Code units to characters: {characters beginning before the clamped range, characters beginning
// in it}.
bool ZRStringUnmapGraphemeIndices(ZRStringRef string, ZRRange range, ZRRange* out);

// True words (counted from 0; a segment of the locale's word break iterator holding a letter or a
// decimal digit) to code units. A range starting past the last word gives {length, 0}; a length of
// 0 runs to the last word. False, with no error pending, when the break iterator cannot be made.
bool ZRStringMapTrueWordIndices(ZRStringRef string, ZRLocaleRef locale, ZRRange range, ZRRange* out);
// Code units to true words: {words ending at or before the range's start, words ending after it
// and at or before its end}. False, with no error pending, when the range ends beyond the text (a
// length of 0xFFFFFFFF reaches the end) or the break iterator cannot be made.
bool ZRStringUnmapTrueWordIndices(ZRStringRef string, ZRLocaleRef locale, ZRRange range, ZRRange* out);
// Sentences (segments of the locale's sentence break iterator, from 0) to code units; sentences
// past the last end at the text's end. False, with no error pending, when the break iterator
// cannot be made.
bool ZRStringMapSentenceIndices(ZRStringRef string, ZRLocaleRef locale, ZRRange range, ZRRange* out);
// Code units to sentences: {sentence starts before the range, sentence starts in it}. Fails as
// ZRStringUnmapTrueWordIndices.
bool ZRStringUnmapSentenceIndices(ZRStringRef string, ZRLocaleRef locale, ZRRange range, ZRRange* out);

// True when a character boundary lies before the unit at index (always at 0 and at or past the
// end; never inside a surrogate pair).
bool ZRStringIsGraphemeClusterBoundary(ZRStringRef string, uint32_t index);

// The text in a normalisation form. *out receives a new string the caller releases, native when
// the result can be. Native text is already in NFC, and native ASCII text in NFKC, so those are
// copied. NFD and NFKD turn a native string's own storage into UTF-16 first (its text is
// unchanged). False, with an error pending, when memory or the normalisation service fails.
bool ZRStringNormalizedCopyNFC(ZRStringRef string, ZRStringRef* out);
bool ZRStringNormalizedCopyNFKC(ZRStringRef string, ZRStringRef* out);
bool ZRStringNormalizedCopyNFD(ZRStringRef string, ZRStringRef* out);
bool ZRStringNormalizedCopyNFKD(ZRStringRef string, ZRStringRef* out);

// True for an alphabetic code point or a decimal digit: what makes a segment a true word.
bool ZRStringCodepointIsWordPart(uint32_t codepoint);
// True unless the first strong character of the text is right to left; always true for text that
// can be native.
bool ZRStringResolvesLeftToRight(ZRStringRef string);

}  // extern "C"
