// The filter matchers: the native wildcard fast path (against the foundation's general matcher
// too), regular-expression matchers on texts and array elements, and "where" expressions.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_search.h"
#include "library/pattern_matchers.h"
#include "library/regex.h"

namespace {

// The length comes from the std::string, so a NUL inside the text counts as a character instead of
// ending it. EXPECT rather than ASSERT is needed here, because ASSERT returns without a value and
// cannot be used in a function that returns one.
ZRAutoRef<ZRStringRef> Text(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

// The length counts UTF-16 code units, so a letter followed by a combining mark counts as two.
ZRAutoRef<ZRStringRef> Utf16(const std::u16string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateUnicodeWithChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

// Passes both lengths explicitly, so empty strings and embedded NULs reach the matcher unchanged.
bool Native(const std::string& text, const std::string& pattern, bool caseSensitive = true)
{
    return ZRNativeWildcardMatch(text.data(), uint32_t(text.size()), pattern.data(), uint32_t(pattern.size()),
                                 caseSensitive);
}

}  // namespace

TEST(NativeWildcard, PatternsMatchAsTheLanguageDefines)
{
    struct Case { const char* pattern; const char* text; bool caseSensitive; bool match; };
    // The set rows pin the edge cases: a ] directly after [ is a member, a - at either end of a
    // set stands for itself, and a set that is never closed matches nothing, not even its own
    // letter. The last row pins that ignoring case also pairs the bytes C9 and E9, which lie
    // outside ASCII.
    static constexpr Case kCases[] = {
        {"a*", "abc", true, true},
        {"a?c", "abc", true, true},
        {"[!a]bc", "abc", true, false},
        {"[!a]bc", "xbc", true, true},
        {"[a-c]x", "bx", true, true},
        {"[a-c]x", "dx", true, false},
        {"[]]", "]", true, true},
        {"[a-]", "-", true, true},
        {"[-a]", "-", true, true},
        {"a*", "a", true, true},
        {"*", "", true, true},
        {"", "", true, true},
        {"", "a", true, false},
        {"a", "", true, false},
        {"a*b*c", "axxbyyc", true, true},
        {"a*b*c", "axxbyyd", true, false},
        {"*a", "bbba", true, true},
        {"[a", "a", true, false},
        {"A*", "abc", false, true},
        {"A*", "abc", true, false},
        {"[A]", "a", false, true},
        {"[A]", "a", true, false},
        {"?", "", true, false},
        {"a\xC9*", "a\xE9x", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " / " << c.text << " case " << c.caseSensitive);
        EXPECT_EQ(Native(c.text, c.pattern, c.caseSensitive), c.match);
    }
}

TEST(NativeWildcard, ManyStarsOnALongTextNeitherRecurseNorOverrun)
{
    // A thousand stars before a letter the text lacks is the costly case: a matcher that recursed
    // or retried for each star would run out of stack or time on 100000 characters. Adding one
    // final b to the text turns the failure into a match.
    std::string pattern(1000, '*');
    pattern += "b";
    const std::string text(100000, 'a');
    EXPECT_FALSE(Native(text, pattern));
    EXPECT_TRUE(Native(text + "b", pattern));
    // The lengths bound the reads: the text ends before its buffer does.
    const std::string buffer = "abcdef";
    // Only "abc" is in view, so a*c matches. A matcher that read on to the end of the buffer would
    // end on f and fail.
    EXPECT_TRUE(ZRNativeWildcardMatch(buffer.data(), 3, "a*c", 3, true));
}

TEST(NativeWildcard, AgreesWithTheGeneralMatcher)
{
    // A fixed seed, with % in place of a library distribution, yields the same cases on every run,
    // so a failure can be repeated.
    std::mt19937 random(7);
    // A NUL ends a pattern, and text may hold one.
    const char alphabet[] = "abAB*?[]!-\0";
    // Taking one off sizeof drops just the implicit terminator and keeps the written \0, which
    // leaves 7 characters to draw from here.
    const char textAlphabet[] = "abAB-]\0";
    for (int round = 0; round < 20000; ++round) {
        std::string pattern, text;
        // Draws 0 to 6 characters, so empty patterns occur too.
        for (int i = int(random() % 7); i > 0; --i)
            pattern += alphabet[random() % (sizeof alphabet - 1)];
        for (int i = int(random() % 7); i > 0; --i)
            text += textAlphabet[random() % (sizeof textAlphabet - 1)];
        for (ZRStringOptions options : {kZRStringOptionExact, kZRStringOptionCaseless}) {
            SCOPED_TRACE(testing::Message() << pattern << " / " << text << " options " << options);
            ZRAutoRef<ZRStringRef> p = Text(pattern), t = Text(text);
            const bool general = ZRStringWildcardMatch(t.Get(), ZRRange{0, uint32_t(text.size())}, p.Get(), options);
            // ASSERT ends the test at the first disagreement, which keeps one fault from being
            // reported across up to 40000 comparisons.
            ASSERT_EQ(Native(text, pattern, options == kZRStringOptionExact), general);
        }
    }
}

// Sets under each option set: a text's answer must not hang on whether it takes the fast path.
TEST(NativeWildcard, SetsAgreeWithTheGeneralMatcherUnderEveryOption)
{
    // The two flags are the expected answers with case respected and with case ignored. Negated
    // sets turn around: [!a] accepts A when case counts, but rejects it when A is taken as a.
    struct Case { const char* pattern; const char* text; bool exact; bool caseless; };
    static constexpr Case kCases[] = {
        {"[A]", "a", false, true},
        {"[a]", "A", false, true},
        {"[a-c]", "B", false, true},
        {"[A-C]", "b", false, true},
        {"[a-c]", "D", false, false},
        {"[!a]", "A", true, false},
        {"[!A]", "a", true, false},
        {"[!a-c]", "B", true, false},
        {"[A]*", "abc", false, true},
        {"x[A-C]y", "XbY", false, true},
        {"[\xC9]", "\xE9", false, true},
        {"[\xE0-\xE9]", "\xC9", false, true},
    };
    for (const Case& c : kCases) {
        for (ZRStringOptions options : {kZRStringOptionExact, kZRStringOptionNormalized, kZRStringOptionCaseless,
                                        kZRStringOptionFolded}) {
            SCOPED_TRACE(testing::Message() << c.pattern << " / " << c.text << " options " << options);
            const std::string pattern = c.pattern, text = c.text;
            ZRAutoRef<ZRStringRef> p = Text(pattern), t = Text(text);
            // Relies on the numeric order of the options: Exact and Normalized must stay below
            // Caseless, and Folded must not.
            const bool caseSensitive = options < kZRStringOptionCaseless;
            const bool expected = caseSensitive ? c.exact : c.caseless;
            // Both matchers are held to the table rather than to each other, so an error they
            // share would still show.
            EXPECT_EQ(Native(text, pattern, caseSensitive), expected);
            EXPECT_EQ(ZRStringWildcardMatch(t.Get(), ZRRange{0, uint32_t(text.size())}, p.Get(), options), expected);
        }
    }
}

TEST(PatternMatchers, WildcardMatcherTakesTheFastPathOrTheGeneralOne)
{
    ZRExecContext ctxt;
    ZRAutoRef<ZRStringRef> native = Text("abc,xyz");
    ZRAutoRef<ZRStringRef> wide = Utf16(u"abc,\u0394yz");
    // A range is a start and a length. {0, 3} is "abc", where ? takes a and Y then fails on b; {4,
    // 3} is the part after the comma, where ? takes x or the Greek letter, Y matches y and * takes
    // z.
    ZRAutoRef<ZRStringRef> pattern = Text("?Y*");
    for (ZRStringRef source : {native.Get(), wide.Get()}) {
        ZRWildcardPatternMatcher matcher(pattern.Get(), source, kZRStringOptionCaseless);
        ASSERT_TRUE(matcher.Compile());
        EXPECT_FALSE(matcher.MatchRange(ctxt, ZRRange{0, 3}));
        EXPECT_TRUE(matcher.MatchRange(ctxt, ZRRange{4, 3}));
    }
}

TEST(PatternMatchers, RegexOnTextsComparesRawUnlessFormBlindButElementsAlwaysNFC)
{
    ZRExecContext ctxt;
    // The line holds e and a combining acute; the pattern the composed é.
    ZRAutoRef<ZRStringRef> source = Utf16(u"cafe\u0301");
    // Compared raw, the pattern fails at its fourth character, since the text has a plain e there.
    // Once composed, the text's last two units become one é and $ holds right after it.
    ZRAutoRef<ZRStringRef> pattern = Utf16(u"caf\u00E9$");
    struct Case { ZRStringOptions options; bool match; };
    for (const Case& c : {Case{kZRStringOptionExact, false}, Case{kZRStringOptionCaseless, false},
                          Case{kZRStringOptionNormalized, true}, Case{kZRStringOptionFolded, true}}) {
        SCOPED_TRACE(c.options);
        ZRRegexPatternMatcher matcher(pattern.Get(), source.Get(), c.options);
        ASSERT_TRUE(matcher.Compile());
        EXPECT_EQ(matcher.MatchRange(ctxt, ZRRange{0, ZRStringGetLength(source.Get())}), c.match);
    }
    ZRAutoRef<ZRArrayRef> array;
    ASSERT_TRUE(ZRArrayCreateMutable(array.Out()));
    ZRAutoRef<ZRNameRef> key;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("k", 1, key.Out()));
    ASSERT_TRUE(ZRArrayStoreValue(array.Get(), false, key.Get(), source.Get()));
    ZRRegexPatternMatcher elements(pattern.Get(), array.Get(), kZRStringOptionExact);
    ASSERT_TRUE(elements.Compile());
    // The last argument picks the key (true) or the value (false). The value matches here under
    // Exact, the option with which the same text failed above as a plain source.
    EXPECT_TRUE(elements.MatchElement(ctxt, key.Get(), false));
    EXPECT_FALSE(elements.MatchElement(ctxt, key.Get(), true));  // the key "k" itself
    ZRRegexCacheClear();
}

TEST(PatternMatchers, ARegexThatDoesNotCompileTellsWhy)
{
    ZRAutoRef<ZRStringRef> source = Text("a");
    ZRAutoRef<ZRStringRef> pattern = Text("(");
    ZRRegexPatternMatcher matcher(pattern.Get(), source.Get(), kZRStringOptionExact);
    // The group is never closed, so compiling fails, and the reason is then fetched through a
    // separate call.
    EXPECT_FALSE(matcher.Compile());
    ZRAutoRef<ZRStringRef> error;
    ASSERT_TRUE(ZRRegexCopyLastError(error.Out()));
    EXPECT_STREQ(ZRStringGetCString(error.Get()), "unbalanced ()");
    ZRRegexCacheClear();
}

// A filter that runs again and again with one pattern compiles it once under every option, also
// when normalising leaves the pattern as it was (native or already composed text).
TEST(PatternMatchers, ARegexFilterInALoopCompilesItsPatternOnce)
{
    ZRAutoRef<ZRStringRef> source = Text("abc");
    for (const ZRAutoRef<ZRStringRef>& pattern : {Text("b+"), Utf16(u"\u00E9|b")}) {
        for (ZRStringOptions options : {kZRStringOptionExact, kZRStringOptionNormalized, kZRStringOptionCaseless,
                                        kZRStringOptionFolded}) {
            SCOPED_TRACE(options);
            // Clearing before each option makes the expected count exactly one; otherwise a
            // pattern cached by an earlier option could bring it to zero.
            ZRRegexCacheClear();
            // The count is compared as a difference, because compiles made by earlier tests may
            // already be in it.
            const uint32_t before = ZRRegexCompileCount();
            for (int round = 0; round < 3; ++round) {
                // Each round builds a new matcher, so the reuse has to come from a cache outside
                // the object. Without it the count would rise by 3.
                ZRRegexPatternMatcher matcher(pattern.Get(), source.Get(), options);
                ASSERT_TRUE(matcher.Compile());
            }
            EXPECT_EQ(ZRRegexCompileCount(), before + 1);
        }
    }
    ZRRegexCacheClear();
}
