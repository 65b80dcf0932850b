// Grapheme cluster navigation over strings, for the index mapping and the character iterator.
// Positions are code-unit indices; -1 means there is no boundary in that direction.
#pragma once
#include <cstdint>

#include "foundation/types.h"

// The first character boundary after index, or -1 when the character at index runs to the end of
// the text (or index is at or past the end).
int32_t ZRStringNextGraphemeBoundary(ZRStringRef string, uint32_t index);
// The last character boundary before index (0 when the character before it is the first), or -1
// at index 0.
int32_t ZRStringPreviousGraphemeBoundary(ZRStringRef string, uint32_t index);
