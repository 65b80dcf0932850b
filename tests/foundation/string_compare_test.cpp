// String equality, order, prefixes, suffixes and hashes under the four options. Each case runs on
// every pairing of storages (native and UTF-16 where the text allows), since both storages of one
// text must give the same answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "string_test_support.h"

namespace {

// The option values also serve as indexes into the expected results of the equality test, so they
// must stay 0 to 3.
constexpr ZRStringOptions kAllOptions[] = {kZRStringOptionExact, kZRStringOptionNormalized, kZRStringOptionCaseless,
                                           kZRStringOptionFolded};

// The text in every storage it can have: UTF-16 always, native when every unit maps.
std::vector<ZRAutoRef<ZRStringRef>> Storages(const std::u16string& units)
{
    std::vector<ZRAutoRef<ZRStringRef>> strings;
    strings.push_back(UnicodeString(units));
    // This falls back to UTF-16 when a unit has no native form, and such a string is dropped below
    // because it would only repeat the first one. So "abc" gives two storages and a Greek omega
    // one. Empty text is also kept only once.
    ZRAutoRef<ZRStringRef> narrowed = CharsString(units);
    if (ZRStringIsNative(narrowed.Get()) && !units.empty())
        strings.push_back(std::move(narrowed));
    return strings;
}

// Reduces a comparison result to -1, 0 or 1, because different storages of a text must agree on
// the direction but not on the size of the difference.
int Sign(int32_t value)
{
    return (value > 0) - (value < 0);
}

TEST(StringCompare, EqualityFollowsOptions)
{
    struct Case {
        std::u16string a, b;
        bool equal[4];  // by option 0 to 3
    };
    // Columns 1 and 3 normalize, columns 2 and 3 ignore case. A composed e-acute against e plus
    // U+0301 therefore matches in 1 and 3, ABC against abc in 2 and 3, and a capital E-acute
    // against the decomposed small one needs both steps at once and matches only in 3.
    const Case kCases[] = {
        {u"ABC", u"abc", {false, false, true, true}},
        {u"\u00E9", u"e\u0301", {false, true, false, true}},
        {u"\u00C9", u"e\u0301", {false, false, false, true}},
        {u"Stra\u00DFe", u"STRASSE", {false, false, false, false}},  // simple folding keeps the sharp s
        {u"k", u"\u212A", {false, false, true, true}},                 // the Kelvin sign folds to k
        {u"\u00C5", u"\u212B", {false, true, true, true}},  // the Angstrom sign: U+00C5 in NFC, folds to U+00E5
        {u"\u0178", u"\u00FF", {false, false, true, true}},
        {u"\u00B5", u"\u03BC", {false, false, true, true}},  // the micro sign folds to mu
        {u"", u"", {true, true, true, true}},
        {u"", u"a", {false, false, false, false}},
        {u"abc", u"abc", {true, true, true, true}},
        {u"ab", u"abc", {false, false, false, false}},
        {u"\xD83D\xDE00", u"\xD83D\xDE00", {true, true, true, true}},
    };
    for (const Case& c : kCases) {
        // Two texts that both have a native form give four pairings, each run under four options.
        for (const auto& a : Storages(c.a))
            for (const auto& b : Storages(c.b))
                for (ZRStringOptions options : kAllOptions) {
                    SCOPED_TRACE(testing::Message() << "lengths " << c.a.size() << "/" << c.b.size() << " native "
                                                    << ZRStringIsNative(a.Get()) << ZRStringIsNative(b.Get())
                                                    << " options " << options);
                    EXPECT_EQ(ZRStringIsEqualTo(a.Get(), b.Get(), options), c.equal[options]);
                    // Equality must not depend on which side is asked, and this also runs the
                    // mixed storages the other way round.
                    EXPECT_EQ(ZRStringIsEqualTo(b.Get(), a.Get(), options), c.equal[options]);
                    // Order and equality have to agree: a comparison gives 0 exactly when the
                    // texts are equal under the same options.
                    EXPECT_EQ(ZRStringCompareTo(a.Get(), b.Get(), options) == 0, c.equal[options]);
                    // Only equal texts are bound to share a hash. Unequal ones may collide, so
                    // nothing is checked for them.
                    if (c.equal[options]) {
                        EXPECT_EQ(ZRStringHash(a.Get(), options), ZRStringHash(b.Get(), options));
                    }
                }
    }
}

TEST(StringCompare, UnscannedUnicodeTextCanEqualNativeText)
{
    // A UTF-16 string made without narrowing says nothing about its units until it is scanned.
    ZRAutoRef<ZRStringRef> native = NativeString("abc"), wide = UnicodeString(u"abc");
    // False means only that the string is not known to fit native storage. The next call also
    // returns false, because not knowing is no proof of a difference; the equality test then has
    // to look at the units.
    EXPECT_FALSE(ZRStringCanBeNative(wide.Get()));
    EXPECT_FALSE(ZRStringCantBeEqualToNative(wide.Get(), kZRStringOptionExact));
    EXPECT_TRUE(ZRStringIsEqualTo(native.Get(), wide.Get(), kZRStringOptionExact));
    // The omega has no Windows-1252 byte, so under the exact option no native text can match. It
    // is the last unit, so the scan cannot stop early.
    ZRAutoRef<ZRStringRef> omega = UnicodeString(u"ab\u03A9");
    EXPECT_TRUE(ZRStringCantBeEqualToNative(omega.Get(), kZRStringOptionExact));
    // With the other options, units outside Windows-1252 can still match native text, as the
    // Kelvin sign matches k, so such a unit alone rules nothing out.
    for (ZRStringOptions options : {kZRStringOptionNormalized, kZRStringOptionCaseless, kZRStringOptionFolded})
        EXPECT_FALSE(ZRStringCantBeEqualToNative(omega.Get(), options));
}

TEST(StringCompare, OrderOfNativeAndUnicodeText)
{
    struct Case {
        const char* a;
        const char* b;
        ZRStringOptions options;
        // Pins the result for two native strings; for the same texts in UTF-16 only its sign has
        // to match.
        int32_t native;  // the exact native answer
    };
    // A text that is a prefix of the other gives -1. Otherwise the result is the difference at the
    // first mismatch: "B" against "a" gives 66 - 97 = -31 exactly but 1 when caseless, since b
    // follows a. The byte 0x80 counts as U+20AC, so it gives 8364 - 97 = 8267 and not 128 - 97.
    static constexpr Case kCases[] = {
        {"ab", "abc", kZRStringOptionExact, -1},
        {"b", "a", kZRStringOptionExact, 1},
        {"B", "a", kZRStringOptionExact, 'B' - 'a'},
        {"B", "a", kZRStringOptionCaseless, 1},
        {"\x80", "a", kZRStringOptionExact, 0x20AC - 'a'},  // a byte above ASCII orders by its code point
        {"ABC", "abd", kZRStringOptionFolded, 'c' - 'd'},
        {"same", "same", kZRStringOptionExact, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b << " options " << c.options);
        ZRAutoRef<ZRStringRef> a = NativeString(c.a), b = NativeString(c.b);
        EXPECT_EQ(ZRStringCompareTo(a.Get(), b.Get(), c.options), c.native);
        ZRAutoRef<ZRStringRef> ua = UnicodeString(UnitsOf(a.Get())), ub = UnicodeString(UnitsOf(b.Get()));
        EXPECT_EQ(Sign(ZRStringCompareTo(ua.Get(), ub.Get(), c.options)), Sign(c.native));
    }
    // The same rule with one side native and the other UTF-16.
    ZRAutoRef<ZRStringRef> euro = NativeString("\x80"), wideA = UnicodeString(u"a");
    EXPECT_GT(ZRStringCompareTo(euro.Get(), wideA.Get(), kZRStringOptionExact), 0);  // U+20AC above 'a'
    // Compared unit by unit, 0xD83D would come before 0xE000. As code points the pair is U+1F600,
    // which comes after U+E000, and that is the order required here.
    ZRAutoRef<ZRStringRef> high = UnicodeString(u"\xD83D\xDE00"), private_ = UnicodeString(u"\uE000");
    EXPECT_GT(ZRStringCompareTo(high.Get(), private_.Get(), kZRStringOptionExact), 0);  // code point order
}

TEST(StringCompare, OrderDoesNotDependOnStorage)
{
    // Windows-1252 puts the euro sign and its punctuation in 0x80-0x9F, below the Latin-1 letters,
    // while Unicode puts them above; the micro sign folds to Greek mu. Texts order alike however
    // each side is stored, so that sorting and "<" agree.
    struct Case {
        std::u16string a;
        std::u16string b;
    };
    // The euro sign is byte 0x80 and U+00FF is byte 0xFF, so comparing raw bytes would reverse the
    // first pair. The micro sign comes just before U+00B6, but folded to U+03BC it comes after it,
    // so the expected sign changes with the options.
    const Case kCases[] = {
        {u"\u20AC", u"\u00FF"},        {u"\u20AC", u"\u00E9"},  {u"\u2019", u"z\u00E9"}, {u"\u0178", u"\u00FF"},
        {u"\u0160", u"\u00FE"},        {u"\u00B5", u"\u00FF"},  {u"\u00B5", u"\u00B6"},  {u"a\u0152", u"a\u00DF"},
        {u"\u0192", u"\u0178"},        {u"\u2122", u"\u2030"},  {u"\u00C9", u"\u00E9"},  {u"\u0081", u"\u00A0"},
    };
    for (const Case& c : kCases) {
        for (ZRStringOptions options : {kZRStringOptionExact, kZRStringOptionNormalized, kZRStringOptionCaseless,
                                        kZRStringOptionFolded}) {
            SCOPED_TRACE(testing::Message() << "case " << (&c - kCases) << " options " << options);
            ZRAutoRef<ZRStringRef> na = CharsString(c.a), nb = CharsString(c.b);
            // If either string had fallen back to UTF-16, the native checks below would compare
            // the reference with itself and prove nothing.
            ASSERT_TRUE(ZRStringIsNative(na.Get()) && ZRStringIsNative(nb.Get()));
            ZRAutoRef<ZRStringRef> ua = UnicodeString(c.a), ub = UnicodeString(c.b);
            // The pair stored as UTF-16 sets the expected sign, and the native and mixed pairs
            // must reproduce it.
            const int32_t expected = Sign(ZRStringCompareTo(ua.Get(), ub.Get(), options));
            EXPECT_EQ(Sign(ZRStringCompareTo(na.Get(), nb.Get(), options)), expected);
            EXPECT_EQ(Sign(ZRStringCompareTo(na.Get(), ub.Get(), options)), expected);
            EXPECT_EQ(Sign(ZRStringCompareTo(ua.Get(), nb.Get(), options)), expected);
            // Swapping the sides must reverse the order, or leave 0 as it is.
            EXPECT_EQ(Sign(ZRStringCompareTo(nb.Get(), na.Get(), options)), -expected);
        }
    }
}

TEST(StringCompare, PrefixesAndSuffixes)
{
    struct Case {
        std::u16string text, part;
        ZRStringOptions options;
        bool begins, ends;
        // Counted in the text and not in the part: a single U+00E9 covers the two units e and
        // U+0301, so the length is 2. Where the match is expected to fail the 0 is only a filler
        // and is not checked.
        uint32_t beginLength, endLength;  // units of text covered
    };
    const Case kCases[] = {
        {u"Hello", u"he", kZRStringOptionCaseless, true, false, 2, 0},
        {u"Hello", u"LO", kZRStringOptionFolded, false, true, 0, 2},
        {u"Hello", u"", kZRStringOptionExact, true, true, 0, 0},
        {u"He", u"Hello", kZRStringOptionExact, false, false, 0, 0},
        {u"e\u0301x", u"\u00E9", kZRStringOptionNormalized, true, false, 2, 0},
        {u"e\u0301x", u"e", kZRStringOptionNormalized, false, false, 0, 0},  // e+acute begins with é, not e
        {u"e\u0301x", u"e", kZRStringOptionExact, true, false, 1, 0},
        {u"xe\u0301", u"\u00C9", kZRStringOptionFolded, false, true, 0, 2},
        {u"a\xD83D\xDE00", u"\xD83D\xDE00", kZRStringOptionExact, false, true, 0, 2},
        {u"\u212Aelvin", u"ke", kZRStringOptionCaseless, true, false, 2, 0},
    };
    for (const Case& c : kCases) {
        for (const auto& text : Storages(c.text))
            for (const auto& part : Storages(c.part)) {
                SCOPED_TRACE(testing::Message() << "text length " << c.text.size() << " part length " << c.part.size()
                                                << " native " << ZRStringIsNative(text.Get())
                                                << ZRStringIsNative(part.Get()) << " options " << c.options);
                // No case expects 99, so a match that forgets to store its length shows up, even
                // for the empty part, whose length is 0.
                uint32_t length = 99;
                EXPECT_EQ(ZRStringBeginsWith(text.Get(), part.Get(), c.options, &length), c.begins);
                if (c.begins) {
                    EXPECT_EQ(length, c.beginLength);
                }
                length = 99;
                EXPECT_EQ(ZRStringEndsWith(text.Get(), part.Get(), c.options, &length), c.ends);
                if (c.ends) {
                    EXPECT_EQ(length, c.endLength);
                }
                // The length is optional, and leaving it out must not change the answer.
                EXPECT_EQ(ZRStringBeginsWith(text.Get(), part.Get(), c.options, nullptr), c.begins);
            }
    }
    // The omega keeps this text out of native storage as a whole, yet its end can still be matched
    // against native characters.
    ZRAutoRef<ZRStringRef> wide = UnicodeString(u"\u03A9 Data.txt");
    EXPECT_TRUE(ZRStringEndsWithCString(wide.Get(), ".TXT", kZRStringOptionCaseless));
    // An omega is not taken for the Latin letter O, not even when case is ignored.
    EXPECT_FALSE(ZRStringBeginsWithCString(wide.Get(), "O", kZRStringOptionCaseless));
    // The temporary string lives until the end of the full expression, so the reference taken from
    // it is valid for the call.
    EXPECT_TRUE(ZRStringBeginsWithCString(NativeString("Data").Get(), "da", kZRStringOptionFolded));
}

TEST(StringCompare, NativeCharsAndSubstrings)
{
    ZRAutoRef<ZRStringRef> native = NativeString("Hello, World"), wide = UnicodeString(u"Hello, \u03A9");
    EXPECT_TRUE(ZRStringIsEqualToCString(native.Get(), "hello, world", kZRStringOptionCaseless));
    EXPECT_FALSE(ZRStringIsEqualToCString(native.Get(), "hello, world", kZRStringOptionExact));
    // A range is a start and a length, and a length that runs past the end is cut: from 7 only 5
    // of the 12 units remain, which are "World".
    EXPECT_TRUE(ZRStringSubstringIsEqualToCString(native.Get(), {7, 100}, "World", kZRStringOptionExact));
    // The range of a UTF-16 string can equal native text even when the whole string cannot.
    EXPECT_TRUE(ZRStringSubstringIsEqualToCString(wide.Get(), {0, 5}, "Hello", kZRStringOptionExact));
    // A unit without a native form simply does not match; it is not replaced by a question mark
    // before comparing.
    EXPECT_FALSE(ZRStringIsEqualToCString(wide.Get(), "Hello, ?", kZRStringOptionExact));
    // The length is given on both sides because the text contains a zero byte, at which a C string
    // would end after "a".
    EXPECT_TRUE(ZRStringIsEqualToNativeChars(NativeString(std::string("a\0b", 3)).Get(), "a\0b", 3,
                                             kZRStringOptionExact));
    ZRAutoRef<ZRStringRef> hello = NativeString("HELLO");
    EXPECT_TRUE(ZRStringSubstringIsEqualTo(wide.Get(), {0, 5}, hello.Get(), kZRStringOptionCaseless));
    // Both ranges cover "llo", at the same offsets but in different storages.
    EXPECT_TRUE(ZRStringSubstringIsEqualToSubstring(wide.Get(), {2, 3}, native.Get(), {2, 3}, kZRStringOptionExact));
    // Here the ranges hold an omega and a W, which stay different even when folded.
    EXPECT_FALSE(ZRStringSubstringIsEqualToSubstring(wide.Get(), {7, 1}, native.Get(), {7, 1}, kZRStringOptionFolded));
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(StringCompare, HashesOfBothStoragesAgree)
{
    struct Case {
        const char* native;
        std::u16string units;
    };
    // The bytes 0xE9, 0x80 and 0xB5 stand for U+00E9, U+20AC and U+00B5. A hash over raw bytes
    // would differ from one over units for the euro sign, and the micro sign also changes when it
    // is folded.
    const Case kCases[] = {
        {"abc", u"abc"},
        {"caf\xE9 \x80", u"caf\u00E9 \u20AC"},
        {"\xB5m", u"\u00B5m"},
        {"", u""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.native);
        ZRAutoRef<ZRStringRef> native = NativeString(c.native), wide = UnicodeString(c.units);
        for (ZRStringOptions options : kAllOptions)
            EXPECT_EQ(ZRStringHash(native.Get(), options), ZRStringHash(wide.Get(), options)) << options;
    }
    // Texts that differ only in case must share a hash when case is ignored, or a lookup by hash
    // would miss equal keys.
    EXPECT_EQ(ZRStringHash(NativeString("ABC").Get(), kZRStringOptionCaseless),
              ZRStringHash(NativeString("abc").Get(), kZRStringOptionCaseless));
    // Different hashes are not guaranteed for different texts in general; this checks that, for
    // this pair, case does enter the exact hash.
    EXPECT_NE(ZRStringHash(NativeString("ABC").Get(), kZRStringOptionExact),
              ZRStringHash(NativeString("abc").Get(), kZRStringOptionExact));
    // Pins the exact hash of the empty text, so changing the hash's starting value makes this fail
    // even if both storages still agree.
    EXPECT_EQ(ZRStringHash(kZREmptyString, kZRStringOptionExact), 0x811C9DC5u);
}

}  // namespace
