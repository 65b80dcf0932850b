// Searching runs of native characters, exactly or caselessly (two bytes match when they are equal
// or their lowercase-table images are). Exact searches are the C library's; caseless ones scan
// sixteen bytes at a time for places where the pattern's first and last bytes both match in
// either case, and compare only there.
#pragma once
#include <cstdint>

// The offset of the first occurrence of the pattern in the text. False when the pattern is empty,
// longer than the text, or absent.
bool ZRNativeFind(const char* text, uint32_t length, const char* pattern, uint32_t patternLength, bool caseless,
                  uint32_t* outOffset);
// The offset of the last occurrence, on the same terms.
bool ZRNativeFindLast(const char* text, uint32_t length, const char* pattern, uint32_t patternLength, bool caseless,
                      uint32_t* outOffset);
// How many occurrences follow one another without overlapping, searching from the start.
uint32_t ZRNativeCount(const char* text, uint32_t length, const char* pattern, uint32_t patternLength, bool caseless);
// Whether two runs of count characters are equal.
bool ZRNativeEqual(const char* a, const char* b, uint32_t count, bool caseless);
