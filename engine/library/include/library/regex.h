// Regular expressions for the script library: the pattern functions, the regex filters and
// matchers, and engine checks of address texts. Patterns are compiled for UTF-16 code units and
// kept in a cache of twenty entries keyed by the identity of the pattern's string value (not its
// text), so a loop that matches with one pattern variable compiles once. Failures leave their
// text in the classic regular-expression wording for ZRRegexCopyLastError. Engine thread only.
#pragma once
#include <cstdint>

#include "foundation/types.h"

struct ZRRegexEntry;

constexpr uint32_t kZRRegexRangeCount = 50;
constexpr uint32_t kZRRegexCacheSize = 20;

// One lookup's result, owned by the caller (ZRRegexMatchDestroy). Range 0 is the whole match,
// ranges 1-49 the groups, in code units from the start of the searched range; a group that did
// not take part holds {-1, -1}.
struct ZRRegexMatch {
    struct Range {
        int32_t start;
        int32_t end;
    };
    ZRRegexEntry* entry;  // borrowed from the cache
    Range ranges[kZRRegexRangeCount];
    // Whether the last run failed otherwise than by missing: a limit of the regular-expression
    // library (a pattern that backtracks without end) or memory; the last error says which.
    bool failed;
    // The searched range of a native subject in UTF-16, kept between runs (owned).
    char16_t* wide;
    uint32_t wideCapacity;
};

// A new match record bound to the cached or newly compiled pattern; null when the pattern does
// not compile (the error text is then kept) or memory runs out. Only caselessness is an option.
ZRRegexMatch* ZRRegexCompile(ZRStringRef pattern, bool caseSensitive);
void ZRRegexMatchDestroy(ZRRegexMatch* match);
// Whether the pattern matches within range of subject; fills the ranges. A missed match leaves the
// last error alone; every other failure replaces it and sets match->failed. A native subject keeps
// its storage: its range is widened into the match's buffer on each run, so a caller that runs
// many times over one native text passes a UTF-16 copy instead.
bool ZRRegexExecute(ZRRegexMatch* match, ZRStringRef subject, ZRRange range);
// The same, with the search starting from code unit `from` of the range: anchors, word
// boundaries and lookbehinds still see the range before it. Ranges stay relative to the range.
bool ZRRegexExecuteFrom(ZRRegexMatch* match, ZRStringRef subject, ZRRange range, uint32_t from);
// The number of capturing groups of the match's pattern.
uint32_t ZRRegexGetGroupCount(const ZRRegexMatch* match);
// The text of the last error as a new string, the empty string before the first.
bool ZRRegexCopyLastError(ZRStringRef* out);
// The error text of a number (0 empty, 1 "internal error" ... 17 "match failed"); numbers past
// the table read "unknown error code".
const char* ZRRegexErrorText(uint32_t number);
// The error number of a compile error code of the regular-expression library.
uint32_t ZRRegexErrorNumberOfCompileCode(int32_t code);
// Frees every cached entry and forgets the last error.
void ZRRegexCacheClear();
// The cache slot holding the entry of pattern compiled with caseSensitive, or -1 (for tests).
int32_t ZRRegexCacheSlotOf(ZRStringRef pattern, bool caseSensitive);
// How many patterns have been compiled since the start (for tests).
uint32_t ZRRegexCompileCount();
