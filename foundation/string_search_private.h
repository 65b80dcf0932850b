// Searches the string library's cutting and replacing functions share with the search functions,
// returning a match's range (its length may differ from the pattern's under folding and
// normalisation, and is two units for a character beyond the BMP).
#pragma once
#include <cstdint>

#include "string_private.h"

// The first (last) occurrence of the character in the clamped range, as {offset, length}.
bool ZRStringFindCharMatch(ZRStringRef string, uint32_t codepoint, ZRRange range, ZRStringOptions options, bool last,
                           ZRRange* outMatch);
// The first occurrence of the pattern in text[from, to), as {offset in text, length}; bytes when
// both texts are native, else the text filters. False when from >= to.
bool ZRStringTextFind(const ZRStringText& text, uint32_t from, uint32_t to, const ZRStringText& pattern,
                      ZRStringOptions options, ZRRange* outMatch);
// The options ZRStringFind searches for the pattern under: a single unit below 'A' has no case
// and is found unit by unit, as the chunk walks find their delimiters, so counts, delimited
// searches and whole-chunk tests split where the walks do; under any option but the exact one
// only where no combining mark follows it.
inline ZRStringOptions ZRStringFindOptions(const ZRStringText& pattern, ZRStringOptions options)
{
    if (pattern.m_length != 1 || ZRStringTextUnitAt(pattern, 0) >= u'A' || options == kZRStringOptionExact)
        return options;
    return kZRStringOptionWholeUnits;
}
