// What the char and code-unit modules share: a string addressed by chars (grapheme clusters) or
// by code units. Indices are resolved strictly in the module's own unit and then turned into
// code-unit ranges, which is what the foundation's string changes and searches take.
#pragma once
#include <cstdint>

#include "foundation/types.h"

enum class ZRLibraryTextUnit : uint8_t { kChar, kCodeunit };
// Where a search runs: the whole string, after an index or before one.
enum class ZRLibrarySearchPart : uint8_t { kWhole, kAfter, kBefore };

// Units first to last of the string as a new substring in *outValue.
void ZRLibraryFetchText(ZRStringRef string, ZRLibraryTextUnit unit, int32_t first, int32_t last, ZRStringRef* outValue);
// Units first to last of the target replaced by value (null: removed), by the inout rule.
void ZRLibraryStoreText(ZRStringRef value, ZRLibraryTextUnit unit, int32_t first, int32_t last, ZRStringRef* target);
// The offset of needle in the part of the target: in chars from the start of the string, in code
// units from the start of the part searched. 0 when absent or for an empty needle; a refused
// index raises and writes nothing.
void ZRLibraryTextOffset(ZRLibraryTextUnit unit, bool isLast, ZRStringRef needle, ZRLibrarySearchPart part,
                         int32_t index, ZRStringRef target, uint32_t* outOffset);
// The same search within a range of code units.
uint32_t ZRLibraryTextOffsetInRange(ZRLibraryTextUnit unit, bool isLast, ZRStringRef needle, ZRStringRef string,
                                    ZRRange units);
