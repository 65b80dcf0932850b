// The same text held natively and in UTF-16 storage gives the same answer to every comparison and
// search, under every option: the byte paths and the text filters agree. Random texts over a small
// alphabet of cased, uncased and upper-range characters are checked pair by pair, then the edge
// cases where the storages meet (e with a combining acute against é, ß against SS).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/string_search.h"
#include "string_test_support.h"

namespace {

// Ranges are an offset and a length, and this length is far beyond the test texts, so calls given
// kAll depend on the range being clamped to the text.
constexpr ZRRange kAll = {0, 0xFFFFFFFFu};
// CombiningAcuteAgainstPrecomposed uses these values as indexes into a four-entry table, so each
// must stay below 4.
constexpr ZRStringOptions kOptions[] = {kZRStringOptionExact, kZRStringOptionNormalized, kZRStringOptionCaseless,
                                        kZRStringOptionFolded};

// Gives the UTF-16 twin of a native string. The checks are EXPECT rather than ASSERT because
// gtest's ASSERT macros return without a value and so cannot be used in a function that returns
// one.
ZRAutoRef<ZRStringRef> Wide(ZRStringRef string)
{
    ZRAutoRef<ZRStringRef> wide;
    EXPECT_TRUE(ZRStringUnicodeCopy(string, wide.Out()));
    EXPECT_TRUE(ZRStringIsEmpty(string) || !ZRStringIsNative(wide.Get()));  // empty text stays the constant
    return wide;
}

// Reduces a comparison result to -1, 0 or 1, so two storages that return different magnitudes for
// the same order still produce the same answer text.
int Sign(int32_t value)
{
    return (value > 0) - (value < 0);
}

// Every answer of the comparison and search functions for one haystack and one pattern, as text.
std::string Answers(ZRStringRef text, ZRStringRef pattern, ZRStringOptions options)
{
    // The answers are gathered into one labelled string, so a single EXPECT_EQ compares them all
    // and a mismatch prints which label differs.
    std::string out;
    auto put = [&out](const char* what, uint64_t value) {
        out += std::string(what) + "=" + std::to_string(value) + " ";
    };
    // 9999 is longer than the test texts, so an output that a function leaves untouched stays
    // recognisable. The storages must therefore agree on whether an output is written, not just on
    // its value.
    uint32_t length = 9999, offset = 9999, chunk = 9999;
    ZRRange a{9999, 9999}, b{9999, 9999}, c{9999, 9999};

    put("equal", ZRStringIsEqualTo(text, pattern, options));
    // The added 1 moves the sign to 0, 1 or 2, because put takes an unsigned value and -1 would
    // print as 18446744073709551615.
    put("order", Sign(ZRStringCompareTo(text, pattern, options)) + 1);
    put("hash", ZRStringHash(text, options));
    put("begins", ZRStringBeginsWith(text, pattern, options, &length));
    put("length", length);
    // Reset so that a length left over from the prefix test above cannot pass for the answer of
    // the suffix test.
    length = 9999;
    put("ends", ZRStringEndsWith(text, pattern, options, &length));
    put("length", length);
    put("prefix", ZRStringSharedPrefix(text, kAll, pattern, options, &length));
    put("length", length);
    // Starts at the second character with the largest length. Offset plus length wraps to 0 in 32
    // bits, so range handling that simply adds the two would go wrong here.
    put("suffix", ZRStringSharedSuffix(text, {1, 0xFFFFFFFFu}, pattern, options, &length));
    put("length", length);
    // Takes two characters from index 1. Random texts can have fewer than three characters, so
    // this also covers ranges that run off the end.
    put("substring", ZRStringSubstringIsEqualTo(text, {1, 2}, pattern, options));
    put("contains", ZRStringContains(text, pattern, options));
    put("first", ZRStringFirstIndexOf(text, pattern, 1, options, &offset));
    put("offset", offset);
    // For an empty text the start is zero minus one, so a start outside the text is covered too.
    put("last", ZRStringLastIndexOf(text, pattern, ZRStringGetLength(text) - 1, options, &offset));
    put("offset", offset);
    put("find", ZRStringFind(text, {1, 0xFFFFFFFFu}, pattern, options, &a));
    put("at", a.offset);
    put("length", a.length);
    put("count", ZRStringCount(text, kAll, pattern, options));
    put("wildcard", ZRStringWildcardMatch(text, kAll, pattern, options));
    // The comma passed here is also in the random alphabet, so it does turn up in the texts.
    put("delimited", ZRStringDelimitedOffset(text, kAll, pattern, kZRCommaString, 1, options, &chunk, &a, &b, &c));
    put("chunk", chunk);
    put("at", a.offset);
    put("before", b.offset);
    put("after", c.offset);
    // The return value is not recorded, only the range left in a. If the call writes nothing, a
    // still holds the result of the delimited search above, which must agree between the storages
    // as well.
    ZRStringForwardDelimitedRegion(text, kAll, pattern, {1, 2}, options, &a);
    put("region", a.offset);
    put("length", a.length);
    // An empty pattern has no character at index 0 to read, so the character searches are skipped
    // for it.
    if (ZRStringGetLength(pattern) > 0) {
        // The code point is read from the pattern in whichever storage it has. Native byte 0x80
        // must come out as U+20AC, just as from UTF-16, or the searches below would look for
        // different characters.
        uint32_t codepoint = ZRStringGetCodepointAtIndex(pattern, 0);
        put("char", ZRStringFirstIndexOfChar(text, codepoint, 1, options, &offset));
        put("offset", offset);
        // Start index 99 lies past the end of the random texts, which have at most 10 characters.
        put("lastChar", ZRStringLastIndexOfChar(text, codepoint, 99, options, &offset));
        put("offset", offset);
        put("countChar", ZRStringCountChar(text, {1, 0xFFFFFFFFu}, codepoint, options));
    }
    return out;
}

// The native against native answers serve as the reference, so this shows that the storages agree,
// not that the answers are right. The cases with known results are in the tests further down.
TEST(StringDifferential, NativeAndUnicodeStorageAnswerAlike)
{
    // Cased ASCII and Latin-1 pairs, the upper-range pair Ÿ/ÿ and Š/š, ß and µ without uppercase in
    // the native set, the wildcard and delimiter characters, and an uncased upper-range character.
    const std::string kAlphabet = "aAbB\xE9\xC9\x9F\xFF\x8A\x9A\xDF\xB5,*?[]!-\x80";
    // The fixed seed makes a build repeat the same texts on each run, so the round number in a
    // failure trace is enough to find the case again.
    std::mt19937 random(20240607);
    // Lengths run from 0 to maximum inclusive, so empty haystacks and empty needles both occur.
    auto randomText = [&](size_t maximum) {
        std::string text;
        for (size_t n = random() % (maximum + 1); n > 0; --n)
            text += kAlphabet[random() % kAlphabet.size()];
        return text;
    };
    for (int round = 0; round < 1500; ++round) {
        std::string haystack = randomText(10), needle = randomText(3);
        // Independent random needles often miss, so every fourth round cuts the needle out of the
        // haystack to guarantee a match. substr clamps at the end: from position 4 of a
        // 5-character haystack, a requested length of 3 gives one character.
        if (round % 4 == 0 && !haystack.empty())
            needle = haystack.substr(random() % haystack.size(), 1 + random() % 3);
        ZRAutoRef<ZRStringRef> text = NativeString(haystack), pattern = NativeString(needle);
        // An empty text stays the native constant after Wide, so in such rounds that side is
        // native in all the combinations below.
        ZRAutoRef<ZRStringRef> wideText = Wide(text.Get()), widePattern = Wide(pattern.Get());
        for (ZRStringOptions options : kOptions) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", options " << options);
            std::string expected = Answers(text.Get(), pattern.Get(), options);
            // The mixed pairs are checked in both directions because haystack and pattern are read
            // separately, and either may be the one that needs widening.
            EXPECT_EQ(Answers(wideText.Get(), pattern.Get(), options), expected);
            EXPECT_EQ(Answers(text.Get(), widePattern.Get(), options), expected);
            EXPECT_EQ(Answers(wideText.Get(), widePattern.Get(), options), expected);
        }
    }
}

TEST(StringDifferential, EveryNativeCharacterHashesAlikeInBothStorages)
{
    // Covers the zero byte and the bytes without a Windows-1252 character as well. Strings that
    // compare equal must hash equally, or a key stored natively could not be found through its
    // UTF-16 twin.
    for (int byte = 0; byte < 256; ++byte) {
        // The count constructor keeps byte 0 as a real character, where a C string would end up
        // empty.
        std::string one(1, char(byte));
        ZRAutoRef<ZRStringRef> native = NativeString(one);
        ZRAutoRef<ZRStringRef> wide = Wide(native.Get());
        for (ZRStringOptions options : kOptions) {
            SCOPED_TRACE(testing::Message() << "byte " << byte << ", options " << options);
            EXPECT_EQ(ZRStringHash(native.Get(), options), ZRStringHash(wide.Get(), options));
        }
    }
}

TEST(StringDifferential, CombiningAcuteAgainstPrecomposed)
{
    // A native é and an unscanned UTF-16 e + U+0301, then the same against a UTF-16 é.
    const bool kEqual[] = {false, true, false, true};
    // The expected results are indexed by option value: the two forms match only under the options
    // that normalize, and ignoring case alone is not enough.
    for (bool nativeSide : {true, false}) {
        for (ZRStringOptions options : kOptions) {
            SCOPED_TRACE(testing::Message() << "native " << nativeSide << ", options " << options);
            ZRAutoRef<ZRStringRef> precomposed = nativeSide ? NativeString("\xE9") : UnicodeString(u"\u00E9");
            // Two UTF-16 units against one character on the other side, so a shortcut that calls
            // strings of different length unequal would be wrong under the normalizing options.
            ZRAutoRef<ZRStringRef> combining = UnicodeString(u"e\u0301");
            EXPECT_EQ(ZRStringIsEqualTo(precomposed.Get(), combining.Get(), options), kEqual[options]);
            EXPECT_EQ(ZRStringIsEqualTo(combining.Get(), precomposed.Get(), options), kEqual[options]);
            EXPECT_EQ(ZRStringCompareTo(combining.Get(), precomposed.Get(), options) == 0, kEqual[options]);
            // Where the strings differ, the hashes must differ too. A hash does not promise that
            // in general, but it has to hold for these two fixed texts.
            EXPECT_EQ(ZRStringHash(combining.Get(), options) == ZRStringHash(precomposed.Get(), options),
                      kEqual[options]);
            EXPECT_EQ(ZRStringContains(combining.Get(), precomposed.Get(), options), kEqual[options]);
        }
    }
    // Composition turns E plus U+0301 into É, which still differs from é by case. Normalizing
    // alone therefore fails, and only the folded option, which also ignores case, matches.
    ZRAutoRef<ZRStringRef> upper = UnicodeString(u"E\u0301"), lower = NativeString("\xE9");
    EXPECT_FALSE(ZRStringIsEqualTo(upper.Get(), lower.Get(), kZRStringOptionNormalized));
    EXPECT_TRUE(ZRStringIsEqualTo(upper.Get(), lower.Get(), kZRStringOptionFolded));
}

// No option expands ß into SS, so the six characters of Straße never equal the seven of STRASSE.
TEST(StringDifferential, SharpSAgainstDoubleS)
{
    for (ZRStringOptions options : kOptions) {
        SCOPED_TRACE(testing::Message() << "options " << options);
        // The literal is split before the e because e is a hexadecimal digit and would otherwise
        // become part of the \xDF escape.
        ZRAutoRef<ZRStringRef> sharp = NativeString("Stra\xDF" "e"), upper = NativeString("STRASSE");
        ZRAutoRef<ZRStringRef> wideSharp = Wide(sharp.Get());
        EXPECT_FALSE(ZRStringIsEqualTo(sharp.Get(), upper.Get(), options));
        EXPECT_FALSE(ZRStringIsEqualTo(wideSharp.Get(), upper.Get(), options));
        EXPECT_NE(ZRStringCompareTo(wideSharp.Get(), upper.Get(), options), 0);
    }
    // The temporary native "a" lives until its initializer ends, which is long enough for Wide to
    // make its copy.
    ZRAutoRef<ZRStringRef> a = NativeString("A"), wideA = Wide(NativeString("a").Get());
    EXPECT_TRUE(ZRStringIsEqualTo(a.Get(), wideA.Get(), kZRStringOptionCaseless));
    EXPECT_EQ(ZRStringHash(a.Get(), kZRStringOptionCaseless), ZRStringHash(wideA.Get(), kZRStringOptionCaseless));
}

}  // namespace
