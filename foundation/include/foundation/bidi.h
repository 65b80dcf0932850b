// Bidirectional text: the embedding level of every code unit of one paragraph by the Unicode
// Bidirectional Algorithm with directional isolates (paragraph level, explicit levels, weak,
// neutral and implicit rules), and the paragraph direction from the first strong character.
// Paired brackets (rule N0) and the line rules (L1 to L4) are left to the caller, which lays out
// runs by these levels. Both units of a surrogate pair always get the same level.
#pragma once
#include <cstdint>

#include "foundation/types.h"

// The base directions ZRBidiResolveLevelsOfChars takes.
constexpr int32_t kZRBidiLeftToRight = 0;
constexpr int32_t kZRBidiRightToLeft = 1;
constexpr int32_t kZRBidiAutomatic = -1;  // from the first strong character, left to right if none

extern "C" {

// Resolves the level of each of count code units of one paragraph for the base direction. On
// success *outLevels is a new array of count levels the caller frees with ZRMemoryDeallocate, and
// *outCount is count. Explicit embedding controls and boundary neutrals (which the algorithm
// removes) keep the level in force where they stand. False, with out-of-memory pending, only when
// memory runs out.
bool ZRBidiResolveLevelsOfChars(const char16_t* units, uint32_t count, int32_t baseDirection, uint8_t** outLevels,
                                uint32_t* outCount);
// As ZRBidiResolveLevelsOfChars over the string's text, one level per unit of its storage. The
// string itself is left as it is.
bool ZRBidiResolveLevels(ZRStringRef string, int32_t baseDirection, uint8_t** outLevels, uint32_t* outCount);
// True when the first strong character at or after offset, outside isolates, is right-to-left
// (R or AL); false when it is L or there is none.
bool ZRUnicodeFirstStrongIsRightToLeft(const char16_t* units, uint32_t count, uint32_t offset);
// As ZRUnicodeFirstStrongIsRightToLeft over the string's text (native text is never
// right-to-left, since the native character set has no right-to-left letter).
bool ZRStringFirstStrongIsRightToLeft(ZRStringRef string, uint32_t offset);

}  // extern "C"
