// Searching strings: containment, first and last offsets of strings and characters, occurrences
// with their matched length, counts, wildcards and the delimited searches, in native and UTF-16
// storage and under the four options.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/array.h"
#include "foundation/chunk_iterator.h"
#include "foundation/proper_list.h"
#include "foundation/string_mutation.h"
#include "foundation/string_search.h"
#include "string_test_support.h"

namespace {

// The length is far beyond any text used here, so passing this range also relies on the callee
// clamping it to the end of the string. CharacterSearches compares against this length to decide
// whether a row's last offset can be checked.
constexpr ZRRange kAll = {0, 0xFFFFFFFFu};

// Each row runs a forward and a backward search from the same offset, first with the text from
// UnicodeString and then from CharsString. The expected offsets are shared by both runs, so a
// result that depends on how the text is stored fails one of them.
TEST(StringSearch, FirstAndLastOffsets)
{
    struct Case {
        std::u16string text;
        std::u16string pattern;
        ZRStringOptions options;
        // The backward search treats this as a limit on where a match ends, not where it starts.
        // In "abcabc" the first "bc" covers units 1 and 2 and ends at 3, so offset 2 gives no last
        // match while offset 3 gives 1.
        uint32_t offset;  // where the search starts (first) or ends (last)
        int first;        // -1: not found
        int last;
    };
    // Offset 99 lies past the six units of "abcabc": the forward search then finds nothing, while
    // the backward one behaves as if given 6 and finds 4. In the normalized rows the pattern has
    // two units but matches three, from 1 to 4, so an end offset of 4 is just enough for the
    // backward search.
    const Case kCases[] = {
        {u"abcabc", u"bc", kZRStringOptionExact, 0, 1, -1},
        {u"abcabc", u"bc", kZRStringOptionExact, 2, 4, -1},
        {u"abcabc", u"bc", kZRStringOptionExact, 3, 4, 1},
        {u"abcabc", u"bc", kZRStringOptionExact, 6, -1, 4},
        {u"abcabc", u"bc", kZRStringOptionExact, 99, -1, 4},
        {u"abcabc", u"", kZRStringOptionExact, 0, -1, -1},  // an empty pattern is never found
        {u"aBcAbC", u"BC", kZRStringOptionCaseless, 0, 1, -1},
        {u"aBcAbC", u"BC", kZRStringOptionCaseless, 6, -1, 4},
        {u"aBcAbC", u"Bc", kZRStringOptionExact, 0, 1, -1},
        {u"aBcAbC", u"Bc", kZRStringOptionExact, 6, -1, 1},
        {u"caf\u00C9 CAF\u00C9", u"f\u00E9", kZRStringOptionFolded, 0, 2, -1},
        {u"caf\u00C9 CAF\u00C9", u"f\u00E9", kZRStringOptionFolded, 9, -1, 7},
        {u"\u03A9x\u03C9x", u"\u03C9X", kZRStringOptionCaseless, 0, 0, -1},
        {u"\u03A9x\u03C9x", u"\u03C9X", kZRStringOptionCaseless, 9, -1, 2},
        {u"xe\u0301y", u"\u00E9y", kZRStringOptionNormalized, 0, 1, -1},
        {u"xe\u0301y", u"\u00E9y", kZRStringOptionNormalized, 4, -1, 1},
    };
    for (const Case& c : kCases) {
        for (bool narrow : {false, true}) {
            SCOPED_TRACE(testing::Message() << "options " << c.options << ", offset " << c.offset << ", narrow "
                                            << narrow << ", text of " << c.text.size());
            ZRAutoRef<ZRStringRef> text = narrow ? CharsString(c.text) : UnicodeString(c.text);
            ZRAutoRef<ZRStringRef> pattern = CharsString(c.pattern);
            // 1234 is no possible answer for these short texts. Finding it unchanged after a
            // failed search shows that the output is written only on success.
            uint32_t first = 1234, last = 1234;
            EXPECT_EQ(ZRStringFirstIndexOf(text.Get(), pattern.Get(), c.offset, c.options, &first), c.first >= 0);
            EXPECT_EQ(first, c.first >= 0 ? uint32_t(c.first) : 1234u);
            EXPECT_EQ(ZRStringLastIndexOf(text.Get(), pattern.Get(), c.offset, c.options, &last), c.last >= 0);
            EXPECT_EQ(last, c.last >= 0 ? uint32_t(c.last) : 1234u);
        }
    }
}

// The pattern is upper case and the text lower case, so the exact option must fail where the
// caseless one succeeds. The ranges are then trimmed by one unit at a time to show that a match
// has to lie wholly inside the range.
TEST(StringSearch, ContainsAndRanges)
{
    ZRAutoRef<ZRStringRef> text = NativeString("hello world"), world = NativeString("WORLD");
    // A null pattern is accepted and counts as not contained, with the same answer as the empty
    // string on the next line.
    EXPECT_FALSE(ZRStringContains(text.Get(), nullptr, kZRStringOptionExact));
    EXPECT_FALSE(ZRStringContains(text.Get(), kZREmptyString, kZRStringOptionExact));
    EXPECT_FALSE(ZRStringContains(text.Get(), world.Get(), kZRStringOptionExact));
    EXPECT_TRUE(ZRStringContains(text.Get(), world.Get(), kZRStringOptionCaseless));
    // "world" fills units 6 to 10, exactly the range {6, 5}. Taking one unit off the end, or
    // starting at 7, leaves too little of it to match, even when the length runs far past the end
    // of the text.
    EXPECT_TRUE(ZRStringSubstringContains(text.Get(), {6, 5}, world.Get(), kZRStringOptionCaseless));
    EXPECT_FALSE(ZRStringSubstringContains(text.Get(), {6, 4}, world.Get(), kZRStringOptionCaseless));
    EXPECT_FALSE(ZRStringSubstringContains(text.Get(), {7, 0xFFFFFFFFu}, world.Get(), kZRStringOptionCaseless));
    uint32_t offset = 0;
    // The range {2, 9} ends at 11, which is where the match at 6 with its five units ends. With
    // {2, 8} the end is 10 and the last letter falls outside, so the same search fails.
    EXPECT_TRUE(ZRStringFirstIndexOfStringInRange(text.Get(), world.Get(), {2, 9}, kZRStringOptionFolded, &offset));
    EXPECT_EQ(offset, 6u);  // from the start of the string, not of the range
    EXPECT_FALSE(ZRStringFirstIndexOfStringInRange(text.Get(), world.Get(), {2, 8}, kZRStringOptionFolded, &offset));
    // Here the range is exactly as long as the match, which leaves the backward search a single
    // position to try.
    EXPECT_TRUE(ZRStringLastIndexOfStringInRange(text.Get(), world.Get(), {6, 5}, kZRStringOptionFolded, &offset));

    // A pattern no native text can hold is not looked for in native text.
    ZRAutoRef<ZRStringRef> omega = UnicodeString(u"\u03A9");
    EXPECT_FALSE(ZRStringContains(text.Get(), omega.Get(), kZRStringOptionExact));
    // Folding can make a pattern without native form native: the Kelvin sign.
    ZRAutoRef<ZRStringRef> kelvin = UnicodeString(u"\u212A"), ok = NativeString("ok");
    // The exact option does not fold, so the Kelvin sign stays different from the letter k in the
    // text.
    EXPECT_FALSE(ZRStringContains(ok.Get(), kelvin.Get(), kZRStringOptionExact));
    EXPECT_TRUE(ZRStringContains(ok.Get(), kelvin.Get(), kZRStringOptionCaseless));
}

// The same code point is searched forward in a range, counted in that range and, for rows over the
// whole text, searched backward. A code point may take two UTF-16 units, yet offsets are still
// given in units.
TEST(StringSearch, CharacterSearches)
{
    struct Case {
        std::u16string text;
        uint32_t codepoint;
        ZRStringOptions options;
        ZRRange range;
        int first;
        // This is checked only where the range is kAll, because the backward character search
        // takes an end offset instead of a range. In the other rows the value is not compared with
        // any result.
        int last;  // in the range
        uint32_t count;
    };
    // In "banana" the range {2, 3} covers "nan", so only the letter at 3 counts. Each U+1F600
    // takes two units, which puts the second at 3, after the x at 2. Searching for 0xDE00, the
    // second half of that pair, must not match inside it. The last text holds U+FFFD so that
    // turning the invalid code point into the replacement character would show up as a false
    // match.
    const Case kCases[] = {
        {u"banana", u'a', kZRStringOptionExact, kAll, 1, 5, 3},
        {u"banana", u'a', kZRStringOptionExact, {2, 3}, 3, 3, 1},
        {u"banana", u'A', kZRStringOptionExact, kAll, -1, -1, 0},
        {u"banana", u'A', kZRStringOptionCaseless, kAll, 1, 5, 3},
        {u"banana", u'a', kZRStringOptionExact, {6, 1}, -1, -1, 0},  // an empty range
        {u"\u00E9t\u00C9", 0xC9, kZRStringOptionCaseless, kAll, 0, 2, 2},
        {u"\u00E9t\u00C9", 0xC9, kZRStringOptionExact, kAll, 2, 2, 1},
        {u"abc", 0x3A9, kZRStringOptionFolded, kAll, -1, -1, 0},          // Ω in native text
        {u"a\u03C9\u03A9", 0x3A9, kZRStringOptionCaseless, kAll, 1, 2, 2},
        {u"ok", 0x212A, kZRStringOptionCaseless, kAll, 1, 1, 1},          // the Kelvin sign folds to k
        {u"\U0001F600x\U0001F600", 0x1F600, kZRStringOptionExact, kAll, 0, 3, 2},
        {u"\U0001F600x\U0001F600", 0xDE00, kZRStringOptionExact, kAll, -1, -1, 0},
        {u"a\uFFFD", 0x110000, kZRStringOptionExact, kAll, -1, -1, 0},  // past the last code point
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "code point " << c.codepoint << ", options " << c.options << ", range {"
                                        << c.range.offset << ", " << c.range.length << "}");
        ZRAutoRef<ZRStringRef> text = CharsString(c.text);
        uint32_t offset = 1234;
        EXPECT_EQ(ZRStringFirstIndexOfCharInRange(text.Get(), c.codepoint, c.range, c.options, &offset),
                  c.first >= 0);
        EXPECT_EQ(offset, c.first >= 0 ? uint32_t(c.first) : 1234u);
        EXPECT_EQ(ZRStringCountChar(text.Get(), c.range, c.codepoint, c.options), c.count);
        // An end offset of 99 means the whole text, so the backward result can be compared only in
        // rows whose range is the whole text too. The offset is reset first because the forward
        // search may have changed it.
        if (c.range.length == kAll.length) {
            offset = 1234;
            EXPECT_EQ(ZRStringLastIndexOfChar(text.Get(), c.codepoint, 99, c.options, &offset), c.last >= 0);
            EXPECT_EQ(offset, c.last >= 0 ? uint32_t(c.last) : 1234u);
        }
    }
    ZRAutoRef<ZRStringRef> banana = NativeString("banana");
    uint32_t offset;
    EXPECT_TRUE(ZRStringFirstIndexOfChar(banana.Get(), 'a', 2, kZRStringOptionExact, &offset));
    EXPECT_EQ(offset, 3u);
    // Offset 7 is past the six units of the text, so the search reports nothing found.
    EXPECT_FALSE(ZRStringFirstIndexOfChar(banana.Get(), 'a', 7, kZRStringOptionExact, &offset));
    // The end offset is exclusive: the last letter sits at 5 and would end at 6, so the answer is
    // the one before it, at 3.
    EXPECT_TRUE(ZRStringLastIndexOfChar(banana.Get(), 'a', 5, kZRStringOptionExact, &offset));
    EXPECT_EQ(offset, 3u);
}

// The length reported is that of the matched text, which can differ from the pattern's when
// composed and decomposed forms are equal. Callers that cut or replace text have to use it instead
// of the pattern length.
TEST(StringSearch, FindReportsTheMatchedLength)
{
    struct Case {
        std::u16string text;
        std::u16string pattern;
        ZRStringOptions options;
        ZRRange range;
        bool found;
        ZRRange match;
    };
    // The one-unit pattern U+00E9 matches the two units of E plus its accent, giving {2, 2}.
    // Cutting the range to {0, 3} drops the accent, and a bare E no longer matches. The comma rows
    // show the reverse: the range {0, 2} hides the mark at 2, so the comma at 1 becomes a whole
    // character and is found. In the row with {1, 3} the offset 2 counts from the start of the
    // string, not of the range.
    const Case kCases[] = {
        {u"a,b", u",", kZRStringOptionFolded, kAll, true, {1, 1}},
        {u"a,\u0301b", u",", kZRStringOptionFolded, kAll, false, {}},  // part of a character
        {u"a,\u0301b", u",", kZRStringOptionFolded, {0, 2}, true, {1, 1}},
        {u"a,\u0301b", u",", kZRStringOptionExact, kAll, true, {1, 1}},
        {u"xxE\u0301", u"\u00E9", kZRStringOptionFolded, kAll, true, {2, 2}},
        {u"xxE\u0301", u"\u00E9", kZRStringOptionFolded, {0, 3}, false, {}},
        {u"abab", u"ab", kZRStringOptionExact, {1, 3}, true, {2, 2}},
        {u"abab", u"", kZRStringOptionExact, kAll, false, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << ", pattern of " << c.pattern.size());
        ZRAutoRef<ZRStringRef> text = CharsString(c.text), pattern = CharsString(c.pattern);
        ZRRange match{1234, 1234};
        EXPECT_EQ(ZRStringFind(text.Get(), c.range, pattern.Get(), c.options, &match), c.found);
        // The range is compared only after a successful search; what a failed one leaves in it is
        // not tested here.
        if (c.found) {
            EXPECT_EQ(match.offset, c.match.offset);
            EXPECT_EQ(match.length, c.match.length);
        }
    }
}

// An empty pattern, and one longer than the text, is found nowhere by any search, count, split or
// replacement, whatever the storages of text and pattern and the options.
TEST(StringSearch, EmptyAndOverlongPatternsAreNeverFound)
{
    constexpr ZRStringOptions kAllOptions[] = {kZRStringOptionExact, kZRStringOptionNormalized, kZRStringOptionCaseless,
                                               kZRStringOptionFolded};
    for (bool wideText : {false, true}) {
        for (bool widePattern : {false, true}) {
            // The longer pattern has seven units and begins with the whole six-unit text, so every
            // unit of the text agrees with it. Only the length check can reject it; comparing
            // units until the text ends would wrongly succeed.
            for (std::u16string_view pattern : {u"", u"abcabca"}) {
                for (ZRStringOptions options : kAllOptions) {
                    SCOPED_TRACE(testing::Message()
                                 << "pattern of " << pattern.size() << ", options " << options
                                 << (wideText ? ", UTF-16 text" : "") << (widePattern ? ", UTF-16 pattern" : ""));
                    ZRAutoRef<ZRStringRef> text = wideText ? UnicodeString(u"abcabc") : CharsString(u"abcabc");
                    ZRAutoRef<ZRStringRef> needle = widePattern ? UnicodeString(pattern) : CharsString(pattern);
                    // 77 lies outside the six-unit text, so an offset written by a failed search
                    // would be noticed in the check further down.
                    ZRRange found = {77, 77};
                    uint32_t offset = 77, chunk = 77;
                    EXPECT_FALSE(ZRStringFind(text.Get(), kAll, needle.Get(), options, &found));
                    EXPECT_EQ(ZRStringCount(text.Get(), kAll, needle.Get(), options), 0u);
                    EXPECT_FALSE(ZRStringContains(text.Get(), needle.Get(), options));
                    EXPECT_FALSE(ZRStringFirstIndexOf(text.Get(), needle.Get(), 0, options, &offset));
                    EXPECT_FALSE(ZRStringLastIndexOf(text.Get(), needle.Get(), 6, options, &offset));
                    EXPECT_EQ(offset, 77u);
                    // The text has no comma, so it forms one chunk, and the search fails because
                    // the needle is not in that chunk. The outputs for the match and the
                    // delimiters around it may be null.
                    EXPECT_FALSE(ZRStringDelimitedOffset(text.Get(), kAll, needle.Get(), ZRSTR(","), 0, options, &chunk,
                                                         nullptr, nullptr, nullptr));
                    // As a delimiter it divides nothing: one region, one element, no change.
                    ZRStringForwardDelimitedRegion(text.Get(), kAll, needle.Get(), {0, 1}, options, &found);
                    EXPECT_EQ(found.offset, 0u);
                    EXPECT_EQ(found.length, 6u);
                    // With no delimiter to pass, skipping one region uses up the text, and the
                    // result is an empty region at its end, offset 6.
                    ZRStringForwardDelimitedRegion(text.Get(), kAll, needle.Get(), {1, 1}, options, &found);
                    EXPECT_EQ(found.offset, 6u);
                    EXPECT_EQ(found.length, 0u);
                    ZRAutoRef<ZRProperListRef> elements;
                    ASSERT_TRUE(ZRStringSplitByDelimiter(text.Get(), needle.Get(), options, elements.Out()));
                    EXPECT_EQ(ZRProperListGetLength(elements.Get()), 1u);
                    ZRAutoRef<ZRArrayRef> keyed;
                    // The null argument is accepted, and the whole text still comes back as a
                    // single element.
                    ASSERT_TRUE(ZRStringSplit(text.Get(), needle.Get(), nullptr, options, keyed.Out()));
                    EXPECT_EQ(ZRArrayGetCount(keyed.Get()), 1u);
                    ZRAutoRef<ZRStringRef> changed;
                    // The replacement works in place and needs a mutable string, so each round
                    // edits its own copy.
                    ASSERT_TRUE(ZRStringMutableCopy(text.Get(), changed.Out()));
                    // Replacing nothing still counts as success. The return value therefore does
                    // not tell whether a match was found, and the unchanged units are checked
                    // separately.
                    ASSERT_TRUE(ZRStringFindAndReplace(changed.Get(), needle.Get(), ZRSTR("X"), options));
                    EXPECT_EQ(UnitsOf(changed.Get()), u"abcabc");
                }
            }
        }
    }
}

// Caseless searches of text beyond ASCII find the same places whether the text is held natively
// (where it can be) or in UTF-16, and whatever the pattern's storage.
TEST(StringSearch, CaselessSearchOfTextBeyondAscii)
{
    struct Case {
        std::u16string_view text;
        std::u16string_view pattern;
        ZRStringOptions options;
        // Each text holds at most one match. That is why one offset serves the forward search, the
        // backward search and the find alike, and why the count can be only 1 or 0.
        int offset;  // -1: not found
    };
    // The last two rows differ in whether decomposed text counts as equal. Folded matches e plus
    // accent at 0 against a composed letter. Caseless alone ignores case but does not compose, so
    // it passes over the accented e at 0 and finds the composed capital at 3.
    static constexpr Case kCases[] = {
        {u"caf\u00E9", u"\u00C9", kZRStringOptionCaseless, 3},
        {u"a\u00FFb", u"\u0178", kZRStringOptionCaseless, 1},  // the native 0x9F and 0xFF are one letter
        {u"\u0178\u00FF", u"\u00FF\u0178", kZRStringOptionCaseless, 0},
        {u"\u0178\u00FF", u"\u00FF\u0178", kZRStringOptionExact, -1},
        {u"\u03CC\u03C3\u03BF\u03C2", u"\u03A3\u039F\u03A3", kZRStringOptionCaseless, 1},  // final sigma
        {u"\u0410\u0411\u0412", u"\u0431\u0432", kZRStringOptionFolded, 1},
        {u"\U00010400x", u"\U00010428X", kZRStringOptionCaseless, 0},
        {u"abc\u212A", u"k", kZRStringOptionCaseless, 3},         // the Kelvin sign folds to k
        {u"STRASSE", u"stra\u00DFe", kZRStringOptionFolded, -1},  // simple folding keeps the sharp s
        {u"e\u0301t", u"\u00C9", kZRStringOptionFolded, 0},
        {u"e\u0301t\u00C9", u"\u00E9", kZRStringOptionCaseless, 3},
    };
    for (const Case& c : kCases) {
        for (bool narrow : {false, true}) {
            // Text and pattern storage vary independently, giving four combinations for each row,
            // so mixed pairs are covered as well as equal ones.
            for (bool narrowPattern : {false, true}) {
                SCOPED_TRACE(testing::Message() << "case " << (&c - kCases) << ", narrow " << narrow
                                                << ", narrow pattern " << narrowPattern);
                ZRAutoRef<ZRStringRef> text = narrow ? CharsString(c.text) : UnicodeString(c.text);
                ZRAutoRef<ZRStringRef> pattern = narrowPattern ? CharsString(c.pattern) : UnicodeString(c.pattern);
                ZRRange found = {77, 77};
                uint32_t first = 77, last = 77;
                EXPECT_EQ(ZRStringFind(text.Get(), kAll, pattern.Get(), c.options, &found), c.offset >= 0);
                EXPECT_EQ(ZRStringFirstIndexOf(text.Get(), pattern.Get(), 0, c.options, &first), c.offset >= 0);
                EXPECT_EQ(ZRStringLastIndexOf(text.Get(), pattern.Get(), 99, c.options, &last), c.offset >= 0);
                EXPECT_EQ(ZRStringCount(text.Get(), kAll, pattern.Get(), c.options), c.offset >= 0 ? 1u : 0u);
                if (c.offset >= 0) {
                    EXPECT_EQ(found.offset, uint32_t(c.offset));
                    EXPECT_EQ(first, uint32_t(c.offset));
                    EXPECT_EQ(last, uint32_t(c.offset));
                }
            }
        }
    }
}

// After a match, counting goes on from the match's end. In "aaaaa" the pairs at 0 and 2 are
// counted and the last letter is left over, giving 2; trying every offset would give 4.
TEST(StringSearch, CountsDoNotOverlap)
{
    struct Case {
        std::u16string text;
        std::u16string pattern;
        ZRStringOptions options;
        uint32_t count;
    };
    // In the normalized row the three matches are 2, 2 and 1 units long, so counting must advance
    // by the length matched, not by the one unit of the pattern. An empty pattern counts 0 times,
    // and so does a pattern in an empty text.
    const Case kCases[] = {
        {u"aaaa", u"aa", kZRStringOptionExact, 2},
        {u"aaaaa", u"aa", kZRStringOptionExact, 2},
        {u"aAaA", u"aa", kZRStringOptionCaseless, 2},
        {u"aAaA", u"aa", kZRStringOptionExact, 0},
        {u"\u03C9\u03A9\u03C9\u03A9", u"\u03C9\u03C9", kZRStringOptionCaseless, 2},
        {u"e\u0301e\u0301\u00E9", u"\u00E9", kZRStringOptionNormalized, 3},
        {u"abc", u"", kZRStringOptionExact, 0},
        {u"", u"a", kZRStringOptionExact, 0},
    };
    for (const Case& c : kCases) {
        for (bool narrow : {false, true}) {
            SCOPED_TRACE(testing::Message() << "options " << c.options << ", narrow " << narrow);
            ZRAutoRef<ZRStringRef> text = narrow ? CharsString(c.text) : UnicodeString(c.text);
            ZRAutoRef<ZRStringRef> pattern = CharsString(c.pattern);
            EXPECT_EQ(ZRStringCount(text.Get(), kAll, pattern.Get(), c.options), c.count);
        }
    }
}

// A wildcard pattern has to match the whole range, not just some part of it. This is also why an
// empty pattern matches an empty text here, although the plain searches never find one.
TEST(StringSearch, WildcardsOverRanges)
{
    struct Case {
        const char* text;
        ZRRange range;
        const char* pattern;
        ZRStringOptions options;
        bool match;
    };
    // The range {2, 3} of "xxabcxx" is "abc" and matches "a*c". One unit more gives "abcx", which
    // does not end in c and fails. The question mark needs exactly one character, so "ac" fails
    // "a?c", while the star also accepts none.
    const Case kCases[] = {
        {"abc", kAll, "a*c", kZRStringOptionExact, true},
        {"ac", kAll, "a*c", kZRStringOptionExact, true},
        {"abc", kAll, "a?c", kZRStringOptionExact, true},
        {"ac", kAll, "a?c", kZRStringOptionExact, false},
        {"bx", kAll, "[a-c]x", kZRStringOptionExact, true},
        {"bx", kAll, "[!a-c]x", kZRStringOptionExact, false},
        {"", kAll, "", kZRStringOptionExact, true},
        {"x", kAll, "", kZRStringOptionExact, false},
        {"xxabcxx", {2, 3}, "a*c", kZRStringOptionExact, true},
        {"xxabcxx", {2, 4}, "a*c", kZRStringOptionExact, false},
        {"abc", {1, 99}, "bc", kZRStringOptionExact, true},  // a range past the end is clamped
        {"ABC", kAll, "a*", kZRStringOptionFolded, true},
        {"\xC9t\xE9", kAll, "\xE9?\xC9", kZRStringOptionCaseless, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " / " << c.pattern << " options " << c.options);
        ZRAutoRef<ZRStringRef> text = NativeString(c.text), pattern = NativeString(c.pattern);
        EXPECT_EQ(ZRStringWildcardMatch(text.Get(), c.range, pattern.Get(), c.options), c.match);
        // The UTF-16 copy is matched with the same range and the same native pattern, so the
        // answer must not depend on the text's storage or on both sides sharing one.
        ZRAutoRef<ZRStringRef> wide;
        ASSERT_TRUE(ZRStringUnicodeCopy(text.Get(), wide.Out()));
        EXPECT_EQ(ZRStringWildcardMatch(wide.Get(), c.range, pattern.Get(), c.options), c.match);
    }
}

// The delimiter cuts the range into chunks numbered from 0, and the search reports the chunk that
// holds the needle, the match itself and the delimiters on either side of it. All offsets count
// from the start of the string, but chunk numbers count from the start of the range.
TEST(StringSearch, DelimitedOffset)
{
    struct Case {
        const char* text;
        ZRRange range;
        const char* needle;
        const char* delimiter;
        // Skipping does not change the numbering: with 1, the "b" of "a,b,c" is still reported in
        // chunk 1. The "a" in chunk 0 is then no longer found.
        uint32_t skip;
        ZRStringOptions options;
        bool found;
        uint32_t chunk;
        // Where there is no delimiter on one side, the range is empty and placed at that end of
        // the searched range: {0, 0} before the first chunk of "a,b,c" and {5, 0} after its last.
        ZRRange match, before, after;
    };
    // In "a,b,c,d" the range {2, 3} covers "b,c", so c is in chunk 1, not 2. The range after it is
    // {5, 0} although a comma stands at 5, because that comma is outside the range. In "x;;y;;z"
    // the delimiter before z is {4, 2}, which shows that its full length is reported.
    const Case kCases[] = {
        {"a,b,c", kAll, "b", ",", 0, kZRStringOptionExact, true, 1, {2, 1}, {1, 1}, {3, 1}},
        {"a,b,c", kAll, "b", ",", 1, kZRStringOptionExact, true, 1, {2, 1}, {1, 1}, {3, 1}},
        {"a,b,c", kAll, "a", ",", 0, kZRStringOptionExact, true, 0, {0, 1}, {0, 0}, {1, 1}},
        {"a,b,c", kAll, "c", ",", 0, kZRStringOptionExact, true, 2, {4, 1}, {3, 1}, {5, 0}},
        {"a,b,c", kAll, "a", ",", 1, kZRStringOptionExact, false, 0, {}, {}, {}},
        {"a,b,c", kAll, "b", ",", 3, kZRStringOptionExact, false, 0, {}, {}, {}},
        {"a,b,c", kAll, "", ",", 0, kZRStringOptionExact, false, 0, {}, {}, {}},
        {"x;;y;;z", kAll, "Z", ";;", 0, kZRStringOptionCaseless, true, 2, {6, 1}, {4, 2}, {7, 0}},
        {"a,b,c,d", {2, 3}, "c", ",", 0, kZRStringOptionExact, true, 1, {4, 1}, {3, 1}, {5, 0}},
        {"one\ntwo\nthree", kAll, "TWO", "\n", 0, kZRStringOptionFolded, true, 1, {4, 3}, {3, 1}, {7, 1}},
    };
    for (const Case& c : kCases) {
        for (bool wide : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.text << " needle " << c.needle << " skip " << c.skip << " wide "
                                            << wide);
            ZRAutoRef<ZRStringRef> text = NativeString(c.text), needle = NativeString(c.needle);
            ZRAutoRef<ZRStringRef> delimiter = NativeString(c.delimiter);
            // Only the text is converted. Needle and delimiter stay native, so this round searches
            // UTF-16 text with native patterns.
            if (wide) {
                ASSERT_TRUE(ZRStringUnicodeCopy(NativeString(c.text).Get(), text.Out()));
            }
            uint32_t chunk = 1234;
            ZRRange match{1234, 0}, before{1234, 0}, after{1234, 0};
            EXPECT_EQ(ZRStringDelimitedOffset(text.Get(), c.range, needle.Get(), delimiter.Get(), c.skip, c.options,
                                              &chunk, &match, &before, &after),
                      c.found);
            // A failed search must leave the chunk number untouched. The row's ranges are mere
            // fillers in that case, so the comparisons below are skipped.
            if (!c.found) {
                EXPECT_EQ(chunk, 1234u);
                continue;
            }
            EXPECT_EQ(chunk, c.chunk);
            EXPECT_EQ(match.offset, c.match.offset);
            EXPECT_EQ(match.length, c.match.length);
            EXPECT_EQ(before.offset, c.before.offset);
            EXPECT_EQ(before.length, c.before.length);
            EXPECT_EQ(after.offset, c.after.offset);
            EXPECT_EQ(after.length, c.after.length);
        }
    }
}

// A pattern of one unit below 'A' has no case; where a combining mark follows it, it is found
// only by the exact option, and the delimited searches and counts split where ZRStringFind does.
TEST(StringSearch, DelimitersWithoutCaseSplitAsFindDoes)
{
    struct Case {
        std::u16string text;
        std::u16string delimiter;
    };
    // The rows share one layout: a first delimiter at 1 with a mark at 2, a plain delimiter at 4
    // and c at 5. The expected numbers below rest on these positions, so a new row has to keep
    // them.
    const Case kCases[] = {
        {u"a,\u0301b,c", u","},
        {u"a\n\u0301b\nc", u"\n"},
        {u"a=\u0338b=c", u"="},
    };
    ZRAutoRef<ZRStringRef> needle = NativeString("c");
    for (const Case& c : kCases) {
        for (ZRStringOptions options :
             {kZRStringOptionExact, kZRStringOptionNormalized, kZRStringOptionCaseless, kZRStringOptionFolded}) {
            SCOPED_TRACE(testing::Message() << "delimiter " << uint32_t(c.delimiter[0]) << ", options " << options);
            const bool exact = options == kZRStringOptionExact;
            ZRAutoRef<ZRStringRef> text = UnicodeString(c.text), delimiter = UnicodeString(c.delimiter);
            ZRRange found{1234, 0};
            ASSERT_TRUE(ZRStringFind(text.Get(), kAll, delimiter.Get(), options, &found));
            // The exact option takes the delimiter at 1 despite its mark. The others see delimiter
            // and mark as one character and go on to the plain one at 4, which also lowers the
            // count from 2 to 1.
            EXPECT_EQ(found.offset, exact ? 1u : 4u);
            EXPECT_EQ(ZRStringCount(text.Get(), kAll, delimiter.Get(), options), exact ? 2u : 1u);
            uint32_t chunk = 1234;
            ZRRange match, before, after;
            ASSERT_TRUE(ZRStringDelimitedOffset(text.Get(), kAll, needle.Get(), delimiter.Get(), 0, options, &chunk,
                                                &match, &before, &after));
            // With both delimiters in force c is in chunk 2; when the marked one does not divide,
            // it is in chunk 1. The delimiter before c is the plain one at 4 either way.
            EXPECT_EQ(chunk, exact ? 2u : 1u);
            EXPECT_EQ(before.offset, 4u);
            // Skipping 1 must give the same chunk number as skipping nothing, under both ways of
            // splitting.
            ASSERT_TRUE(ZRStringDelimitedOffset(text.Get(), kAll, needle.Get(), delimiter.Get(), 1, options, &chunk,
                                                &match, &before, &after));
            EXPECT_EQ(chunk, exact ? 2u : 1u);
            ZRRange region{1234, 1234};
            // The second region starts after the first delimiter that counts. For the exact option
            // that is the mark and b, units 2 and 3; for the others it is the single c at 5.
            ZRStringForwardDelimitedRegion(text.Get(), kAll, delimiter.Get(), {1, 1}, options, &region);
            EXPECT_EQ(region.offset, exact ? 2u : 5u);
            EXPECT_EQ(region.length, exact ? 2u : 1u);
        }
    }
}

// The regions between delimiters are treated as a list, of which a run is picked by index and
// count and returned as one range of the string. Delimiters inside the run belong to the result,
// those at its ends do not.
TEST(StringSearch, ForwardDelimitedRegion)
{
    struct Case {
        const char* text;
        ZRRange range;
        // The offset is the number of regions to skip and the length the number to take; neither
        // counts units of text.
        ZRRange chunks;
        ZRRange expected;
    };
    // {1, 2} gives {2, 3}: b, the line feed after it, and c. A count of 9 stops at the end of the
    // text. In "a\nb\n" the final delimiter is followed by an empty third region at 4. With the
    // range {2, 5} the skipping starts at a, so region 1 is b at 4. A count of 0 gives {0, 0}, not
    // an empty range at the region skipped to.
    const Case kCases[] = {
        {"a\nb\nc", kAll, {1, 1}, {2, 1}},
        {"a\nb\nc", kAll, {1, 2}, {2, 3}},
        {"a\nb\nc", kAll, {0, 1}, {0, 1}},
        {"a\nb\nc", kAll, {0, 9}, {0, 5}},
        {"a\nb\nc", kAll, {2, 1}, {4, 1}},
        {"a\nb\nc", kAll, {3, 1}, {5, 0}},   // fewer delimiters than skipped
        {"a\nb\nc", kAll, {1, 0}, {0, 0}},   // a count of 0
        {"a\nb\n", kAll, {2, 1}, {4, 0}},
        {"x\na\nb\nc", {2, 5}, {1, 1}, {4, 1}},
    };
    ZRAutoRef<ZRStringRef> lineFeed = NativeString("\n");
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "skip " << c.chunks.offset << " count " << c.chunks.length);
        ZRAutoRef<ZRStringRef> text = NativeString(c.text), wide;
        ASSERT_TRUE(ZRStringUnicodeCopy(text.Get(), wide.Out()));
        for (ZRStringRef string : {text.Get(), wide.Get()}) {
            // The function returns no status used here, so the starting value 1234 is what shows
            // that even an empty result is written out.
            ZRRange region{1234, 1234};
            ZRStringForwardDelimitedRegion(string, c.range, lineFeed.Get(), c.chunks, kZRStringOptionExact, &region);
            EXPECT_EQ(region.offset, c.expected.offset);
            EXPECT_EQ(region.length, c.expected.length);
        }
    }
}

// Each call answers two things: whether the whole of the other string is shared, and how many
// units of the text are. The flag can be false with a length above 0, as for "abX", which shares
// two units with "abcdef".
TEST(StringSearch, SharedPrefixAndSuffix)
{
    struct Case {
        std::u16string text;
        ZRRange range;
        std::u16string other;
        ZRStringOptions options;
        bool prefixCovers;
        uint32_t prefix;
        bool suffixCovers;
        uint32_t suffix;
    };
    // The lengths measure the text, not the other string. U+00E9 and T are two units but cover
    // three of the text, E, its accent and t. At the other end, t with e and accent is three units
    // and covers only two of the text.
    const Case kCases[] = {
        {u"abcdef", kAll, u"abX", kZRStringOptionExact, false, 2, false, 0},
        {u"abcdef", kAll, u"ABC", kZRStringOptionCaseless, true, 3, false, 0},
        {u"abcdef", {1, 3}, u"bcd", kZRStringOptionExact, true, 3, true, 3},
        {u"abc\u03A9", kAll, u"ab\u03A9", kZRStringOptionExact, false, 2, false, 1},
        {u"E\u0301t\u00E9", kAll, u"\u00E9T", kZRStringOptionFolded, true, 3, false, 0},
        {u"E\u0301t\u00E9", kAll, u"te\u0301", kZRStringOptionFolded, false, 0, true, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << ", text of " << c.text.size());
        ZRAutoRef<ZRStringRef> text = CharsString(c.text), other = CharsString(c.other);
        uint32_t length = 1234;
        EXPECT_EQ(ZRStringSharedPrefix(text.Get(), c.range, other.Get(), c.options, &length), c.prefixCovers);
        // Unlike a failed search, a partial or missing overlap still writes the length, so it is
        // checked without a condition. Where 0 is expected, neither 1234 nor the earlier prefix
        // length may remain.
        EXPECT_EQ(length, c.prefix);
        EXPECT_EQ(ZRStringSharedSuffix(text.Get(), c.range, other.Get(), c.options, &length), c.suffixCovers);
        EXPECT_EQ(length, c.suffix);
    }
}

// Under every option but the exact one a match covers whole characters: no search, count,
// replacement, split or item walk takes part of a base-plus-marks run, caseless alone included.
// The expected replacement puts '|' for each match; the splits and items follow from it.
TEST(StringSearch, MatchesCoverWholeCharactersUnlessExact)
{
    constexpr ZRStringOptions E = kZRStringOptionExact, N = kZRStringOptionNormalized, C = kZRStringOptionCaseless,
                              F = kZRStringOptionFolded;
    struct Case {
        std::u16string text;
        std::u16string needle;
        ZRStringOptions options;
        int first;  // -1: not found
        int last;
        std::u16string replaced;
    };
    const Case kCases[] = {
        {u"e\u0301te", u"e", E, 0, 3, u"|\u0301t|"},
        {u"e\u0301te", u"e", N, 3, 3, u"e\u0301t|"},
        {u"e\u0301te", u"e", C, 3, 3, u"e\u0301t|"},
        {u"e\u0301te", u"E", F, 3, 3, u"e\u0301t|"},
        {u"Ae\u0301 ae", u"AE", C, 4, 4, u"Ae\u0301 |"},
        {u"e\u0301\u0301x", u"E\u0301", C, -1, -1, u"e\u0301\u0301x"},
        {u"e\u0301\u0301x", u"e\u0301", E, 0, 0, u"|\u0301x"},
        {u"xe\u0301", u"\u0301", C, -1, -1, u"xe\u0301"},
        {u"xe\u0301", u"\u0301", E, 2, 2, u"xe|"},
        {u"\u0301ab", u"\u0301A", C, 0, 0, u"|b"},  // a text may begin with a mark
        {u"e\U0001D165e", u"E", C, 3, 3, u"e\U0001D165|"},
        {u"\u1100\u1161x\u1100", u"\u1100", C, 3, 3, u"\u1100\u1161x|"},
        {u"\u00C9t\u00E9", u"\u00E9", C, 0, 2, u"|t|"},  // no runs: each unit stands alone
        // Delimiters of one unit without case, looked for directly, keep to the same rule.
        {u"a,\u0301b,c", u",", E, 1, 4, u"a|\u0301b|c"},
        {u"a,\u0301b,c", u",", N, 4, 4, u"a,\u0301b|c"},
        {u"a,\u0301b,c", u",", C, 4, 4, u"a,\u0301b|c"},
        {u"a,\u0301b,c", u",", F, 4, 4, u"a,\u0301b|c"},
        {u"a \u0301b c", u" ", F, 4, 4, u"a \u0301b|c"},
        {u"1,\U0001D165,2", u",", C, 4, 4, u"1,\U0001D165|2"},
        {u"1<\u0338<2", u"<", N, 3, 3, u"1<\u0338|2"},
        {u"a,b,\u0301", u",", F, 1, 1, u"a|b,\u0301"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - kCases << ", options " << c.options);
        ZRAutoRef<ZRStringRef> text = UnicodeString(c.text), needle = CharsString(c.needle);
        ZRRange match{1234, 1234};
        EXPECT_EQ(ZRStringFind(text.Get(), kAll, needle.Get(), c.options, &match), c.first >= 0);
        if (c.first >= 0) {
            EXPECT_EQ(match.offset, uint32_t(c.first));
        }
        uint32_t last = 1234;
        EXPECT_EQ(ZRStringLastIndexOf(text.Get(), needle.Get(), uint32_t(c.text.size()), c.options, &last),
                  c.last >= 0);
        if (c.last >= 0) {
            EXPECT_EQ(last, uint32_t(c.last));
        }
        EXPECT_EQ(ZRStringContains(text.Get(), needle.Get(), c.options), c.first >= 0);
        std::vector<std::u16string> parts{u""};
        for (char16_t unit : c.replaced) {
            if (unit == u'|')
                parts.emplace_back();
            else
                parts.back().push_back(unit);
        }
        EXPECT_EQ(ZRStringCount(text.Get(), kAll, needle.Get(), c.options), parts.size() - 1);

        ZRAutoRef<ZRStringRef> replaced, bar = NativeString("|");
        ASSERT_TRUE(ZRStringCreateMutable(0, replaced.Out()));
        ASSERT_TRUE(ZRStringAppendChars(replaced.Get(), c.text.data(), uint32_t(c.text.size())));
        ASSERT_TRUE(ZRStringFindAndReplace(replaced.Get(), needle.Get(), bar.Get(), c.options));
        EXPECT_EQ(UnitsOf(replaced.Get()), c.replaced);

        ZRAutoRef<ZRProperListRef> list;
        ASSERT_TRUE(ZRStringSplitByDelimiter(text.Get(), needle.Get(), c.options, list.Out()));
        EXPECT_EQ(ZRProperListGetLength(list.Get()), parts.size() - (parts.back().empty() ? 1 : 0));

        // The needle as the item delimiter: a trailing delimiter ends the last item.
        ZRAutoRef<ZRStringRef> lines = NativeString("\n");
        ZRTextChunkIterator* raw = nullptr;
        ASSERT_TRUE(ZRChunkCreateTextChunkIterator(text.Get(), nullptr, kZRChunkTypeItem, lines.Get(), needle.Get(),
                                                   c.options, &raw));
        // The iterator comes back as a raw pointer; from here on it is released when the round
        // ends, also if a later assertion leaves the test early.
        std::unique_ptr<ZRTextChunkIterator> items(raw);
        std::vector<std::u16string> walked;
        // The size limit ends the loop if the iterator never finishes. It allows one item more
        // than there are pieces, which is enough to make the final comparison fail.
        while (items->Next() && walked.size() <= parts.size()) {
            ZRRange chunk = items->GetChunk();
            std::u16string units(chunk.length, u'\0');
            // The chunk is read from the iterator's own text, and the buffer is then cut to the
            // number of units actually copied.
            units.resize(ZRStringGetChars(items->GetText(), chunk, units.data()));
            walked.push_back(units);
        }
        // The empty last piece is dropped to match the items, which end with a trailing delimiter.
        // This has to come after the count and split checks above, since they use the full number
        // of pieces.
        if (parts.size() > 1 && parts.back().empty())
            parts.pop_back();
        EXPECT_EQ(walked, parts);
    }
}

}  // namespace
