// Searching strings under the comparison options: shared prefixes and suffixes, containment, first
// and last offsets of strings and characters, occurrences with their matched length, counts,
// wildcard matching, and the delimited searches of chunk expressions. Ranges are clamped to the
// string; offsets count units from the start of the string, not of the range. Under the
// normalising options a match covers whole characters of the string searched, and its length in
// the string may differ from the pattern's. No search raises an error: false, "not found" and 0
// are answers, and out parameters are untouched when the answer is negative.
#pragma once
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// *outLength receives how many units of the clamped range the longest common leading part of the
// range and other covers. True when that part covers all of other.
bool ZRStringSharedPrefix(ZRStringRef string, ZRRange range, ZRStringRef other, ZRStringOptions options,
                          uint32_t* outLength);
// The same from the ends of the range and of other.
bool ZRStringSharedSuffix(ZRStringRef string, ZRRange range, ZRStringRef other, ZRStringOptions options,
                          uint32_t* outLength);

// Whether the pattern occurs in the string (in its clamped range); a null or empty pattern never
// does.
bool ZRStringContains(ZRStringRef string, ZRStringRef pattern, ZRStringOptions options);
bool ZRStringSubstringContains(ZRStringRef string, ZRRange range, ZRStringRef pattern, ZRStringOptions options);

// The offset of the first occurrence at or after offset.
bool ZRStringFirstIndexOf(ZRStringRef string, ZRStringRef pattern, uint32_t offset, ZRStringOptions options,
                          uint32_t* outOffset);
// The offset of the first occurrence lying within the clamped range.
bool ZRStringFirstIndexOfStringInRange(ZRStringRef string, ZRStringRef pattern, ZRRange range,
                                       ZRStringOptions options, uint32_t* outOffset);
// The offset of the last occurrence lying wholly before offset.
bool ZRStringLastIndexOf(ZRStringRef string, ZRStringRef pattern, uint32_t offset, ZRStringOptions options,
                         uint32_t* outOffset);
// The offset of the last occurrence lying within the clamped range.
bool ZRStringLastIndexOfStringInRange(ZRStringRef string, ZRStringRef pattern, ZRRange range, ZRStringOptions options,
                                      uint32_t* outOffset);

// The offset of the first occurrence of the character (code point) at or after offset.
bool ZRStringFirstIndexOfChar(ZRStringRef string, uint32_t codepoint, uint32_t offset, ZRStringOptions options,
                              uint32_t* outOffset);
// The offset of the first occurrence of the character within the clamped range.
bool ZRStringFirstIndexOfCharInRange(ZRStringRef string, uint32_t codepoint, ZRRange range, ZRStringOptions options,
                                     uint32_t* outOffset);
// The offset of the last occurrence of the character lying wholly before offset.
bool ZRStringLastIndexOfChar(ZRStringRef string, uint32_t codepoint, uint32_t offset, ZRStringOptions options,
                             uint32_t* outOffset);

// The first occurrence within the clamped range as {offset, matched length in the string}. A
// one-unit pattern below 'A' is searched unit by unit whatever the options (it has no case), but
// under any option but the exact one not where a combining mark follows it.
bool ZRStringFind(ZRStringRef string, ZRRange range, ZRStringRef pattern, ZRStringOptions options, ZRRange* outRange);
// Whether a unit found at index in UTF-16 units is a whole character under the options, the text
// ending at end: under the exact option always; under the others unless the code point after it
// joins it, as a combining mark does. For one-unit delimiters below 'A' looked for directly.
bool ZRStringUnitJoinsNext(const char16_t* units, uint32_t index, uint32_t end);
inline bool ZRStringUnitIsWhole(const char16_t* units, uint32_t index, uint32_t end, ZRStringOptions options)
{
    return options == kZRStringOptionExact || index + 1 >= end || units[index + 1] < 0x300 ||
           !ZRStringUnitJoinsNext(units, index, end);
}
// The number of occurrences within the clamped range, each search going on after the last match.
uint32_t ZRStringCount(ZRStringRef string, ZRRange range, ZRStringRef pattern, ZRStringOptions options);
// The number of occurrences of the character within the clamped range.
uint32_t ZRStringCountChar(ZRStringRef string, ZRRange range, uint32_t codepoint, ZRStringOptions options);

// Whether the clamped range matches the wildcard pattern: '*' any run, '?' one character,
// '[...]' a set with '!' negating it and '-' joining an inclusive range, a ']' first in the set
// being a member; a NUL in the pattern ends it. An unterminated set matches nothing.
bool ZRStringWildcardMatch(ZRStringRef string, ZRRange range, ZRStringRef pattern, ZRStringOptions options);

// Which delimited chunk of the clamped range holds the needle. The search starts after the skip-th
// delimiter; *outChunkCount receives skip plus the delimiters between there and the match (the
// chunk's index from 0). The optional ranges receive the match, the delimiter before it ({range
// start, 0} when none) and the delimiter after it ({range end, 0} when none). False when the
// needle is empty or absent or there are fewer than skip delimiters.
bool ZRStringDelimitedOffset(ZRStringRef string, ZRRange range, ZRStringRef needle, ZRStringRef delimiter,
                             uint32_t skip, ZRStringOptions options, uint32_t* outChunkCount, ZRRange* outFound,
                             ZRRange* outBefore, ZRRange* outAfter);
// The range of chunks.length chunks that follow chunks.offset delimiters in the clamped range: it
// runs to the delimiter that ends the last chunk, or to the range's end. With fewer delimiters
// than skipped it is {range end, 0}; a count of 0 gives {0, 0}. Lines 2 to 3 are {1, 2}.
void ZRStringForwardDelimitedRegion(ZRStringRef string, ZRRange range, ZRStringRef delimiter, ZRRange chunks,
                                    ZRStringOptions options, ZRRange* outRange);

}  // extern "C"
