// Comparisons of texts read through text filter chains, for every pair of storages and every
// comparison option: order, shared prefixes and suffixes, occurrences, hashing and wildcard
// matching. Texts come as views in their own storage; nothing is copied and nothing fails.
// Offsets and lengths count the units of the text they refer to. Under normalisation a match
// covers whole normalisation segments of the text searched, and under folding alone whole
// characters: never part of a base-plus-marks run.
#pragma once
#include <cstdint>

#include "string_private.h"
#include "text_filter_private.h"

// The first differing filtered code points' difference (a's minus b's); else 1, -1 or 0 by which
// text has code points left.
int32_t ZRUnicodeCompare(ZRStringText a, ZRStringText b, ZRStringOptions options);
// The filtered code points of the text, the first capacity of them into buffer; returns the count
// of all.
uint32_t ZRUnicodeFilteredCodepoints(ZRStringText text, ZRStringOptions options, char32_t* buffer,
                                     uint32_t capacity);
// How many units of a and of b the longest common leading run covers (0 and 0 when either is
// empty).
void ZRUnicodeSharedPrefix(ZRStringText a, ZRStringText b, ZRStringOptions options, uint32_t* outLengthA,
                           uint32_t* outLengthB);
// The same from the ends.
void ZRUnicodeSharedSuffix(ZRStringText a, ZRStringText b, ZRStringOptions options, uint32_t* outLengthA,
                           uint32_t* outLengthB);
// True when a begins (ends) with all of b; *outLength: the units of a that b covers. *outLength
// is untouched on false.
bool ZRUnicodeBeginsWith(ZRStringText a, ZRStringText b, ZRStringOptions options, uint32_t* outLength);
bool ZRUnicodeEndsWith(ZRStringText a, ZRStringText b, ZRStringOptions options, uint32_t* outLength);
// The first (last) occurrence of b in a as {offset in a, length in a}; the length may differ
// from b's under folding and normalisation. False, *out untouched, when a or b is empty or b does
// not occur.
bool ZRUnicodeFind(ZRStringText a, ZRStringText b, ZRStringOptions options, ZRRange* out);
bool ZRUnicodeFindLast(ZRStringText a, ZRStringText b, ZRStringOptions options, ZRRange* out);
// FNV-1a over the UTF-16 little-endian bytes of the filtered text, so that texts equal under the
// options hash alike.
uint32_t ZRUnicodeHash(ZRStringText text, ZRStringOptions options);
// Whether the text matches the wildcard pattern: '*' any run, '?' one code point, '[...]' a set
// of code points with '!' negating it and '-' joining a range; a NUL in the pattern ends it there.
bool ZRUnicodeWildcardMatch(ZRStringText text, ZRStringText pattern, ZRStringOptions options);

// Successive occurrences of b in a, each the first from the end of the one before, as
// ZRUnicodeFind over the rest of a would find them, with one chain over a throughout instead of
// one per occurrence. Offsets count from a's start.
class ZRUnicodeOccurrences {
public:
    ZRUnicodeOccurrences(ZRStringText a, ZRStringText b, ZRStringOptions options);
    // The next occurrence; false, *out untouched, when there is none (also for an empty a or b).
    bool Next(ZRRange* out);

private:
    ZRTextFilterChain m_haystack;
    ZRTextFilterChain m_needle;
    uint32_t m_needleLength;
};

// The first occurrences of a pattern in a text whose every unit a caseless or normalising chain
// delivers as one unit of its own (or, for a surrogate pair, as the pair it is): nothing that
// joins the code point before it, nothing that folds or normalises to more than one unit. There
// each unit is a position and a search needs no chain, only a look-up per unit. Find answers
// exactly as ZRUnicodeFind over the text from `from` on would, the offset counting from the
// text's start.
class ZRSimpleUnitSearch {
public:
    // Patterns longer than this are left to the chains.
    static constexpr uint32_t kPatternCapacity = 64;

    // Whether the search applies to this text, pattern and options (the text in UTF-16, the
    // options caseless or normalising); only then may Find be called. Reads the whole text.
    bool Prepare(const ZRStringText& text, const ZRStringText& pattern, ZRStringOptions options);
    bool Find(uint32_t from, ZRRange* out) const;

private:
    const char16_t* m_units = nullptr;
    uint32_t m_length = 0;
    const char16_t* m_map = nullptr;  // what the chain delivers for each unit
    char16_t m_pattern[kPatternCapacity];
    uint32_t m_patternLength = 0;
};
