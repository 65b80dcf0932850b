// The regular-expression wrapper: classic error texts of compile failures, capture ranges, and
// the twenty-slot cache keyed by the pattern value's identity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "library/regex.h"

namespace {

// Each call makes a fresh string value, even for text used before, and the cache tests depend on
// that. The caller owns the result and must keep it alive while a pointer from Get() is in use.
ZRAutoRef<ZRStringRef> Text(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

// The text is copied into the returned std::string before the reference is released, so the result
// stays valid after later failures replace the last error.
std::string LastError()
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRRegexCopyLastError(text.Out()));
    return ZRStringGetCString(text.Get());
}

class Regex : public testing::Test {
protected:
    // Clearing after each test keeps entries from leaking into the next one. The eviction test
    // needs this: with leftovers in the cache, twenty compiles would already evict something.
    void TearDown() override { ZRRegexCacheClear(); }
};

}  // namespace

TEST_F(Regex, CompileErrorsReadInTheClassicWording)
{
    struct Case { const char* pattern; const char* error; };
    // Every pattern breaks one rule: {2,1} has its lower bound above its upper, [z-a] runs
    // backwards, \1 refers to a group that does not exist, and the last one ends in a lone
    // backslash.
    static constexpr Case kCases[] = {
        {"(", "unbalanced ()"},
        {")", "unbalanced ()"},
        {"a{2,1}", "invalid repeat counts in {}"},
        {"[a", "unbalanced []"},
        {"*a", "? * + invalid"},
        {"[z-a]", "bad range inside []"},
        {"\\1", "bad back reference"},
        {"[[:foo:]]", "bad class"},
        {"a\\", "bad escape sequence"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        ZRAutoRef<ZRStringRef> pattern = Text(c.pattern);
        // A failed compile returns null, so there is no match to destroy here.
        EXPECT_EQ(ZRRegexCompile(pattern.Get(), true), nullptr);
        EXPECT_EQ(LastError(), c.error);
    }
}

TEST_F(Regex, ErrorNumbersMapThroughTheTable)
{
    // Only 114 has a number of its own in this sample; 151, 152 and 99 all come out as 3.
    EXPECT_EQ(ZRRegexErrorNumberOfCompileCode(114), 11u);
    EXPECT_EQ(ZRRegexErrorNumberOfCompileCode(151), 3u);
    EXPECT_EQ(ZRRegexErrorNumberOfCompileCode(152), 3u);
    EXPECT_EQ(ZRRegexErrorNumberOfCompileCode(99), 3u);
    // 17 still has its own text, while 18 falls through to the catch-all. 0 gives an empty text,
    // not the catch-all.
    EXPECT_STREQ(ZRRegexErrorText(17), "match failed");
    EXPECT_STREQ(ZRRegexErrorText(18), "unknown error code");
    EXPECT_STREQ(ZRRegexErrorText(0), "");
}

TEST_F(Regex, RangesAreRelativeToTheSearchedRangeAndUnsetGroupsAreMinusOne)
{
    ZRAutoRef<ZRStringRef> pattern = Text("(\\d+)-(\\d+)(x)?");
    ZRAutoRef<ZRStringRef> subject = Text("on 2017-03-14");
    ZRRegexMatch* match = ZRRegexCompile(pattern.Get(), true);
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(ZRRegexGetGroupCount(match), 3u);
    // The range is a start and a length: 3 skips "on " and 10 covers "2017-03-14". The match
    // "2017-03" is therefore reported as 0 to 7, with the end exclusive, and the second group
    // starts at 5, just past the dash.
    ASSERT_TRUE(ZRRegexExecute(match, subject.Get(), ZRRange{3, 10}));
    EXPECT_EQ(match->ranges[0].start, 0);
    EXPECT_EQ(match->ranges[0].end, 7);
    EXPECT_EQ(match->ranges[1].start, 0);
    EXPECT_EQ(match->ranges[1].end, 4);
    EXPECT_EQ(match->ranges[2].start, 5);
    EXPECT_EQ(match->ranges[3].start, -1);
    EXPECT_EQ(match->ranges[3].end, -1);
    // Slots past the pattern's three groups read as unset too, so a caller may index them without
    // checking the group count.
    EXPECT_EQ(match->ranges[49].start, -1);
    // The range bounds the search: the digits after it are not seen.
    EXPECT_FALSE(ZRRegexExecute(match, subject.Get(), ZRRange{0, 6}));
    ZRRegexMatchDestroy(match);
}

TEST_F(Regex, CaselessnessIsTheOnlyOption)
{
    ZRAutoRef<ZRStringRef> pattern = Text("abc");
    ZRAutoRef<ZRStringRef> subject = Text("xABCx");
    for (bool caseSensitive : {true, false}) {
        SCOPED_TRACE(caseSensitive);
        ZRRegexMatch* match = ZRRegexCompile(pattern.Get(), caseSensitive);
        ASSERT_NE(match, nullptr);
        // The same pattern value is compiled both ways, so a cache that ignored the flag would
        // fail the second pass.
        EXPECT_EQ(ZRRegexExecute(match, subject.Get(), ZRRange{0, 5}), !caseSensitive);
        ZRRegexMatchDestroy(match);
    }
}

TEST_F(Regex, TheCacheIsKeyedByTheValueNotItsText)
{
    ZRAutoRef<ZRStringRef> first = Text("a+b");
    ZRAutoRef<ZRStringRef> second = Text("a+b");
    // The counter runs on across tests, so only differences from this baseline mean anything.
    const uint32_t before = ZRRegexCompileCount();
    for (int i = 0; i < 5; ++i)
        ZRRegexMatchDestroy(ZRRegexCompile(first.Get(), true));
    EXPECT_EQ(ZRRegexCompileCount(), before + 1);
    // Equal text in another string value is a miss, which costs a second compile.
    ZRRegexMatchDestroy(ZRRegexCompile(second.Get(), true));
    EXPECT_EQ(ZRRegexCompileCount(), before + 2);
    // A hit does not move an entry; a miss lands in slot 0.
    EXPECT_EQ(ZRRegexCacheSlotOf(second.Get(), true), 0);
    // The miss for the second pattern pushed this entry out of slot 0. Only "not first" is
    // checked, not the exact slot.
    EXPECT_GT(ZRRegexCacheSlotOf(first.Get(), true), 0);
    ZRRegexMatchDestroy(ZRRegexCompile(first.Get(), true));
    EXPECT_EQ(ZRRegexCacheSlotOf(second.Get(), true), 0);
    // Caseless is a different entry.
    ZRRegexMatchDestroy(ZRRegexCompile(first.Get(), false));
    EXPECT_EQ(ZRRegexCompileCount(), before + 3);
}

TEST_F(Regex, TheTwentyFirstPatternEvictsOneEntryAndTakesSlotZero)
{
    // The strings must stay available, because the later slot lookups need the very same values,
    // not equal texts.
    std::vector<ZRAutoRef<ZRStringRef>> patterns;
    for (int i = 0; i < 21; ++i)
        patterns.push_back(Text(std::string("p").append(std::to_string(i))));
    for (int i = 0; i < 20; ++i)
        ZRRegexMatchDestroy(ZRRegexCompile(patterns[i].Get(), true));
    for (int i = 0; i < 20; ++i)
        EXPECT_GE(ZRRegexCacheSlotOf(patterns[i].Get(), true), 0) << i;
    ZRRegexMatchDestroy(ZRRegexCompile(patterns[20].Get(), true));
    EXPECT_EQ(ZRRegexCacheSlotOf(patterns[20].Get(), true), 0);
    int evicted = 0;
    // A negative slot means the pattern is not cached. Which entry goes is left open; only the
    // number lost is fixed.
    for (int i = 0; i < 20; ++i)
        evicted += ZRRegexCacheSlotOf(patterns[i].Get(), true) < 0;
    EXPECT_EQ(evicted, 1);
}

// A pattern that backtracks without end stops at the library's limit and reports it: the run
// fails, and the failure is not read as a miss.
TEST_F(Regex, ARunOutOfBacktrackingIsAFailureNotAMiss)
{
    // Forty letters can be split between the nested repeats in about 2^39 ways, and none succeeds
    // because "!" stands before the end.
    ZRAutoRef<ZRStringRef> pattern = Text("(a+)+$");
    ZRAutoRef<ZRStringRef> runaway = Text(std::string(40, 'a') + "!");
    ZRAutoRef<ZRStringRef> plain = Text("b!");
    ZRRegexMatch* match = ZRRegexCompile(pattern.Get(), true);
    ASSERT_NE(match, nullptr);
    EXPECT_FALSE(ZRRegexExecute(match, runaway.Get(), ZRRange{0, 41}));
    EXPECT_TRUE(match->failed);
    EXPECT_EQ(LastError(), "internal error");
    // Reusing the same match shows that a run resets the flag: "b!" holds no "a", so this is an
    // ordinary miss.
    EXPECT_FALSE(ZRRegexExecute(match, plain.Get(), ZRRange{0, 2}));
    EXPECT_FALSE(match->failed);
    ZRRegexMatchDestroy(match);
}
