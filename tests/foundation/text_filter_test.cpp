// Text filters and the filtered comparisons: what the chains deliver forwards and backwards, the
// positions they report, segment-wise normalisation against normalising the whole text, and the
// comparisons, searches, hash and wildcard matching built on them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "filtered_compare_private.h"
#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "text_filter_private.h"

namespace {

// Wraps UTF-16 units without copying them, so the characters must outlive the returned text. The
// last member tells 16-bit units (false) from one-byte characters (true).
ZRStringText Units(std::u16string_view units)
{
    return {units.data(), uint32_t(units.size()), false};
}

// The one-byte counterpart of Units, borrowing its bytes in the same way. Bytes from 0x80 up are
// not UTF-8: a test below expects 0x80 to be read as the euro sign.
ZRStringText Native(std::string_view bytes)
{
    return {bytes.data(), uint32_t(bytes.size()), true};
}

// Everything a chain delivers, as UTF-16 units in reading order.
std::u16string Deliver(const ZRStringText& text, ZRStringOptions options, bool backward = false)
{
    std::u16string out;
    // HasData is asked before a code point is fetched, and the cursor moves only after the fetched
    // one has been used.
    for (ZRTextFilterChain chain(text, options, backward); chain.HasData(); chain.AdvanceCursor()) {
        char16_t units[2];
        uint32_t n = ZRStringCodepointToSurrogates(chain.GetNextCodepoint(), units);
        // A backward chain gives the last code point first, so its units go in at the front. They
        // go in together, which keeps a surrogate pair in its order: U+1F600 stays D83D DE00.
        out.insert(backward ? 0 : out.size(), units, n);
    }
    return out;
}

// The reference the chains are measured against: the text normalised in one go instead of segment
// by segment.
std::u16string WholeNFC(std::u16string_view text)
{
    char16_t* normalized;
    uint32_t count;
    EXPECT_TRUE(ZRUnicodeNormaliseNFC(text.data(), uint32_t(text.size()), &normalized, &count));
    std::u16string result(normalized, count);
    // The call hands over a buffer of its own, which is freed here once the units are copied.
    ZRMemoryDeallocate(normalized);
    return result;
}

TEST(TextFilter, ChainsDeliverFilteredCodePoints)
{
    struct Case {
        std::u16string text;
        ZRStringOptions options;
        std::u16string expected;
    };
    // Caseless folds without normalising, normalised composes without folding, and folded does
    // both. In the row with U+03B1 U+0345 U+0301 the marks are first put in canonical order, the
    // acute before the iota subscript; the acute then composes to U+03AC and the subscript folds
    // to U+03B9.
    const Case kCases[] = {
        {u"AbC", kZRStringOptionExact, u"AbC"},
        {u"AbC", kZRStringOptionCaseless, u"abc"},
        {u"e\u0301", kZRStringOptionExact, u"e\u0301"},
        {u"e\u0301", kZRStringOptionNormalized, u"\u00E9"},
        {u"E\u0301", kZRStringOptionFolded, u"\u00E9"},
        {u"Stra\u00DFe", kZRStringOptionCaseless, u"stra\u00DFe"},  // simple folding keeps ß
        {u"\u212A", kZRStringOptionCaseless, u"k"},                // the Kelvin sign
        {u"\U0001D400x", kZRStringOptionFolded, u"\U0001D400x"},
        {u"\xD800x\xDC00", kZRStringOptionNormalized, u"\xD800x\xDC00"},  // lone surrogates pass
        {u"\u1100\u1161\u11A8", kZRStringOptionNormalized, u"\uAC01"},    // jamo compose across bases
        {u"a\u0323\u0302b", kZRStringOptionNormalized, u"\u1EADb"},
        // Folding follows decomposition: the iota subscript folds to iota wherever it stands.
        {u"\u1FB3", kZRStringOptionFolded, u"\u03B1\u03B9"},
        {u"\u03B1\u0345\u0301", kZRStringOptionFolded, u"\u03AC\u03B9"},
        {u"\u00B5\u1FB3", kZRStringOptionCaseless, u"\u03BC\u1FB3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << ", " << c.text.size() << " units");
        EXPECT_EQ(Deliver(Units(c.text), c.options), c.expected);
        // The expected text is the same as forwards, because Deliver puts backward results back
        // into reading order.
        EXPECT_EQ(Deliver(Units(c.text), c.options, true), c.expected);
    }
}

// The three bytes stand for U+20AC, U+0178 and U+00C9. Folding leaves the euro sign alone and
// takes the others to U+00FF and U+00E9, the first of which lies outside the range its byte came
// from.
TEST(TextFilter, NativeSourceMapsTheUpperRangeAndIsNeverNormalised)
{
    EXPECT_EQ(Deliver(Native("\x80\x9F\xC9"), kZRStringOptionExact), u"\u20AC\u0178\u00C9");
    EXPECT_EQ(Deliver(Native("\x80\x9F\xC9"), kZRStringOptionFolded), u"\u20AC\u00FF\u00E9");
    EXPECT_EQ(Deliver(Native("\x80\x9F\xC9"), kZRStringOptionFolded, true), u"\u20AC\u00FF\u00E9");
}

TEST(TextFilter, SegmentWiseNormalisationEqualsWholeTextNormalisation)
{
    // Chosen for the places where cutting into segments could go wrong: marks out of canonical
    // order, jamo that compose across bases, characters that NFC takes apart and does not put
    // together again, marks with no base before them, and no text at all.
    const std::u16string kTexts[] = {
        u"",
        u"plain ascii text",
        u"e\u0301 a\u0300\u0316 \u00C5\u212B \u1E9B\u0323",
        u"\u1100\u1161\u11A8\u1100 \u1161",
        u"\u0958\u0959 \uFB2C \u0344\u0F73",
        u"\U0001D15E\U0001D165x\u0308\u0301\u0323",
        u"\u0301leading marks\u0308",
    };
    for (const std::u16string& text : kTexts) {
        SCOPED_TRACE(testing::Message() << text.size() << " units");
        EXPECT_EQ(Deliver(Units(text), kZRStringOptionNormalized), WholeNFC(text));
        EXPECT_EQ(Deliver(Units(text), kZRStringOptionNormalized, true), WholeNFC(text));
    }
}

TEST(TextFilter, EveryPositionSplitsTheTextWhereItsNormalFormSplits)
{
    // At every boundary the text before the position (after it, reading backwards) normalises to
    // what the chain has delivered so far.
    const std::u16string kPieces[] = {u"a", u"E", u"\u00E9", u"\u0301", u"\u0323", u"\u1100", u"\u1161",
                                      u"\u11A8", u"\uAC00", u"\U0001D15E", u"\u212B", u"\u00DF", u" ",
                                      u"\u0F73", u"\u0344", u"\U0001D165", u"\u0958", u"\u00C5"};
    // The fixed seed gives the same sequence of numbers on each run, so a failing round number can
    // be reproduced.
    std::mt19937 random(5);
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        // Between 0 and 11 pieces, so the empty text turns up as well.
        for (size_t n = random() % 12; n > 0; --n)
            text += kPieces[random() % std::size(kPieces)];
        SCOPED_TRACE(testing::Message() << "round " << round);
        for (bool backward : {false, true}) {
            std::u16string delivered;
            ZRTextFilterChain chain(Units(text), kZRStringOptionNormalized, backward);
            for (;;) {
                // Checked before HasData, so that the start of the text and the position after the
                // last code point are tested along with those between.
                if (chain.IsAtBoundary()) {
                    uint32_t position = chain.MarkText();
                    ASSERT_LE(position, text.size());
                    // A position counts units from the end where reading starts. For a backward
                    // chain over four units, position 3 means the last three units, from offset 1
                    // on.
                    std::u16string part = backward ? text.substr(text.size() - position) : text.substr(0, position);
                    EXPECT_EQ(WholeNFC(part), delivered) << "at " << position << (backward ? " from the end" : "");
                }
                if (!chain.HasData())
                    break;
                char16_t units[2];
                uint32_t n = ZRStringCodepointToSurrogates(chain.GetNextCodepoint(), units);
                delivered.insert(backward ? 0 : delivered.size(), units, n);
                chain.AdvanceCursor();
            }
            // Boundaries alone could miss something delivered wrongly after the last one, so the
            // complete result is compared too.
            EXPECT_EQ(delivered, WholeNFC(text));
        }
    }
}

TEST(TextFilter, AnOverlongRunOfMarksIsDeliveredWhole)
{
    std::u16string text = u"a" + std::u16string(700, u'\u0301') + u"b";
    std::u16string forward = Deliver(Units(text), kZRStringOptionNormalized);
    std::u16string backward = Deliver(Units(text), kZRStringOptionNormalized, true);
    // The text has 702 units. The first acute composes with the "a" and leaves 699, so 1 + 699 + 1
    // = 701 are delivered. The run stays in one piece however long it is.
    EXPECT_EQ(forward.size(), 701u);  // "á" then 699 marks, then "b"
    EXPECT_EQ(forward.front(), u'\u00E1');
    EXPECT_EQ(forward.back(), u'b');
    EXPECT_EQ(backward.size(), 701u);
}

TEST(TextFilter, PositionsExistOnlyBetweenSegments)
{
    std::u16string text = u"xe\u0301y";
    ZRTextFilterChain chain(Units(text), kZRStringOptionNormalized);
    struct Step {
        char32_t codepoint;
        uint32_t position;
    };
    // The position is the one before the code point just fetched, which has not been passed yet.
    // U+00E9 covers units 1 and 2, so the positions go 0, 1, 3 and there is no 2.
    const Step kSteps[] = {{u'x', 0}, {0xE9, 1}, {u'y', 3}};
    for (const Step& step : kSteps) {
        ASSERT_TRUE(chain.HasData());
        EXPECT_EQ(chain.GetNextCodepoint(), step.codepoint);
        EXPECT_TRUE(chain.IsAtBoundary());
        EXPECT_EQ(chain.MarkText(), step.position);
        chain.AdvanceCursor();
    }
    EXPECT_FALSE(chain.HasData());
    // With the text used up, the position is its full length of four units.
    EXPECT_EQ(chain.MarkText(), 4u);

    ZRTextFilterChain backward(Units(text), kZRStringOptionNormalized, true);
    EXPECT_EQ(backward.GetNextCodepoint(), char32_t(u'y'));
    backward.AdvanceCursor();
    EXPECT_EQ(backward.GetNextCodepoint(), char32_t(0xE9));
    // Counted from the end: 1 after "y", then 3 after the two units behind U+00E9.
    EXPECT_EQ(backward.MarkText(), 1u);
    backward.AdvanceCursor();
    EXPECT_EQ(backward.MarkText(), 3u);

    // Inside a segment that normalises to two code points there is no position.
    std::u16string two = u"e\u0323\u0301";
    ZRTextFilterChain inside(Units(two), kZRStringOptionNormalized);
    // The dot below composes with "e" to U+1EB9, and the acute stays separate because no single
    // character holds all three. The segment gives two code points, and the place between them
    // matches no position in the source.
    EXPECT_EQ(inside.GetNextCodepoint(), char32_t(0x1EB9));
    inside.AdvanceCursor();
    EXPECT_FALSE(inside.IsAtBoundary());
    inside.AdvanceCursor();
    EXPECT_TRUE(inside.IsAtBoundary());
    EXPECT_EQ(inside.MarkText(), 3u);
}

TEST(TextFilter, ComparisonFollowsTheOptions)
{
    struct Case {
        std::u16string a;
        std::u16string b;
        ZRStringOptions options;
        int sign;
    };
    // Folding here is simple, one code point to one, so sharp s never equals "ss": U+00DF is
    // compared with "s" and is the greater. The iota subscript rows are equal as soon as
    // normalisation is on, but caselessly alone U+1FB3 stays whole and is greater than U+03B1.
    const Case kCases[] = {
        {u"Stra\u00DFe", u"STRASSE", kZRStringOptionCaseless, 1},
        {u"Stra\u00DFe", u"STRASSE", kZRStringOptionFolded, 1},
        {u"A", u"a", kZRStringOptionCaseless, 0},
        {u"A", u"a", kZRStringOptionExact, -1},
        {u"e\u0301", u"\u00E9", kZRStringOptionExact, -1},
        {u"e\u0301", u"\u00E9", kZRStringOptionNormalized, 0},
        {u"E\u0301", u"\u00E9", kZRStringOptionNormalized, -1},
        {u"E\u0301", u"\u00E9", kZRStringOptionFolded, 0},
        {u"ab", u"abc", kZRStringOptionExact, -1},
        {u"abc", u"ab", kZRStringOptionExact, 1},
        {u"", u"", kZRStringOptionFolded, 0},
        {u"\U00010400", u"\U00010428", kZRStringOptionCaseless, 0},  // Deseret, beyond the BMP
        {u"\u1FB3", u"\u03B1\u0345", kZRStringOptionFolded, 0},
        {u"\u1FBC", u"\u03B1\u0345", kZRStringOptionFolded, 0},
        {u"\u1FB4", u"\u03B1\u0345\u0301", kZRStringOptionFolded, 0},  // marks in another order
        {u"\u1FB3", u"\u03B1\u0345", kZRStringOptionNormalized, 0},
        {u"\u1FB3", u"\u03B1\u0345", kZRStringOptionCaseless, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << ", expected sign " << c.sign);
        int32_t result = ZRUnicodeCompare(Units(c.a), Units(c.b), c.options);
        // Brings the result down to -1, 0 or 1, since the table fixes the sign and not the size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
        // Texts that compare equal must hash alike under the same options, or a lookup by hash
        // would miss them. The other direction is no general rule for a hash; it just holds for
        // these rows.
        EXPECT_EQ(ZRUnicodeHash(Units(c.a), c.options) == ZRUnicodeHash(Units(c.b), c.options), c.sign == 0);
    }
}

TEST(TextFilter, HashIsFNVOverTheFilteredUnits)
{
    // The 32-bit FNV-1a start value. Each unit goes in as two bytes, the low one first, and each
    // byte is combined by exclusive or before the multiplication. The four units here make eight
    // steps.
    uint32_t hash = 0x811C9DC5u;
    for (char16_t unit : std::u16string(u"a\u00E9\U0001F600")) {
        hash = (hash ^ (unit & 0xFF)) * 16777619u;
        hash = (hash ^ (unit >> 8)) * 16777619u;
    }
    EXPECT_EQ(ZRUnicodeHash(Units(u"Ae\u0301\U0001F600"), kZRStringOptionFolded), hash);
    // A one-byte text hashes as the UTF-16 units its characters map to, so the same text gives one
    // hash in both storage forms.
    EXPECT_EQ(ZRUnicodeHash(Native("A\xE9"), kZRStringOptionCaseless),
              ZRUnicodeHash(Units(u"a\u00E9"), kZRStringOptionExact));
}

TEST(TextFilter, SharedRunsCountUnitsOfEachText)
{
    struct Case {
        std::u16string a;
        std::u16string b;
        ZRStringOptions options;
        // Lengths in the units of the text they belong to, which differ when one side is
        // decomposed: "e", acute, "tag" is five units and its composed counterpart four.
        uint32_t prefixA, prefixB, suffixA, suffixB;
    };
    // In the third row both sides deliver U+1EB9 first, yet nothing is shared: on the left that
    // code point is the start of a segment that goes on with the acute, and a prefix has to end at
    // a boundary on both sides.
    const Case kCases[] = {
        {u"abcx", u"abcy", kZRStringOptionExact, 3, 3, 0, 0},
        {u"e\u0301tag", u"\u00E9TAG", kZRStringOptionFolded, 5, 4, 5, 4},
        {u"e\u0323\u0301x", u"\u1EB9y", kZRStringOptionNormalized, 0, 0, 0, 0},  // a segment is not cut
        {u"\U0001F600a", u"\U0001F600b", kZRStringOptionExact, 2, 2, 0, 0},
        {u"", u"abc", kZRStringOptionExact, 0, 0, 0, 0},
        {u"xyz", u"xyz", kZRStringOptionExact, 3, 3, 3, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << ", " << c.a.size() << "/" << c.b.size());
        // Starting from 99 shows that both lengths are written even when the answer is 0.
        uint32_t a = 99, b = 99;
        ZRUnicodeSharedPrefix(Units(c.a), Units(c.b), c.options, &a, &b);
        EXPECT_EQ(a, c.prefixA);
        EXPECT_EQ(b, c.prefixB);
        // The suffix is counted afresh and not from what the prefix left over, so two equal texts
        // of three units give 3 both times.
        ZRUnicodeSharedSuffix(Units(c.a), Units(c.b), c.options, &a, &b);
        EXPECT_EQ(a, c.suffixA);
        EXPECT_EQ(b, c.suffixB);
    }
}

TEST(TextFilter, FindReportsTheMatchInTheHaystacksUnits)
{
    struct Case {
        std::u16string haystack;
        std::u16string needle;
        ZRStringOptions options;
        bool found;
        // The match in units of the haystack: U+00E9, one unit as a needle, covers two units where
        // the haystack spells it with a combining acute.
        ZRRange first;
        ZRRange last;
    };
    // Matches keep to whole characters. With normalisation "e" is not found inside "e" plus acute,
    // and half a surrogate pair is not found in the pair. In "aaaa" the first "aa" is at 0 and the
    // last at 2. An empty needle is never found.
    const Case kCases[] = {
        {u"xe\u0301y", u"\u00E9", kZRStringOptionNormalized, true, {1, 2}, {1, 2}},
        {u"xe\u0301y", u"\u00E9", kZRStringOptionExact, false, {}, {}},
        {u"xe\u0301y", u"e", kZRStringOptionExact, true, {1, 1}, {1, 1}},
        {u"xe\u0301y", u"e", kZRStringOptionNormalized, false, {}, {}},
        {u"aXa\u00C9a\u00E9", u"\u00C9", kZRStringOptionCaseless, true, {3, 1}, {5, 1}},
        {u"aaaa", u"aa", kZRStringOptionExact, true, {0, 2}, {2, 2}},
        {u"\U0001F600\U0001F600", u"\U0001F600", kZRStringOptionExact, true, {0, 2}, {2, 2}},
        {u"\U0001F600", u"\xD83D", kZRStringOptionExact, false, {}, {}},  // half a pair is not there
        {u"abc", u"", kZRStringOptionExact, false, {}, {}},
        {u"", u"a", kZRStringOptionExact, false, {}, {}},
        {u"STRASSE", u"\u00DF", kZRStringOptionFolded, false, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << ", " << c.haystack.size() << "/"
                                        << c.needle.size());
        ZRRange first{99, 99}, last{99, 99};
        EXPECT_EQ(ZRUnicodeFind(Units(c.haystack), Units(c.needle), c.options, &first), c.found);
        // The search from the end must agree on whether there is a match at all, not just on where
        // it lies.
        EXPECT_EQ(ZRUnicodeFindLast(Units(c.haystack), Units(c.needle), c.options, &last), c.found);
        if (c.found) {
            EXPECT_EQ(first.offset, c.first.offset);
            EXPECT_EQ(first.length, c.first.length);
            EXPECT_EQ(last.offset, c.last.offset);
            EXPECT_EQ(last.length, c.last.length);
        }
    }
}

// The occurrences one chain finds against a search begun afresh after each, on random texts of
// pieces that compose, fold, pair or run past the chains' buffers.
TEST(TextFilter, OccurrencesFollowASearchBegunAfreshAfterEach)
{
    // The last two, rarer, run past the chains' buffers.
    const std::u16string plainRun(300, u'a'), markRun(300, u'\u0301');
    // The order matters: needles are often drawn from the first six pieces, and the two long runs
    // must stay last because the draws below leave them out by shortening the range.
    const std::u16string kPieces[] = {u"a",      u"A",      u"e",      u"\u00E9", u"\u0301", u"\u0323", u"\u1100",
                                      u"\u1161", u"\u11A8", u"\uAC00", u"\u212B", u"\u00C5", u"\u00DF", u"\U0001F600",
                                      u"\u1FB3", u"\u0345", u"\u03B1", u" ",      plainRun,  markRun};
    const ZRStringOptions kOptions[] = {kZRStringOptionExact, kZRStringOptionCaseless, kZRStringOptionNormalized,
                                        kZRStringOptionFolded};
    std::mt19937 random(23);
    for (int round = 0; round < 2000; ++round) {
        std::u16string text, needle;
        for (size_t n = random() % 24; n > 0; --n) {
            // Seven draws out of eight leave out the two runs of 300 units, which keeps most texts
            // short.
            size_t choices = random() % 8 == 0 ? std::size(kPieces) : std::size(kPieces) - 2;
            text += kPieces[random() % choices];
        }
        // Needles mostly of the commonest pieces, so that they occur, overlapping too.
        for (size_t n = 1 + random() % 3; n > 0; --n) {
            // Half of the draws use the first six pieces. The others use all but the long runs, so
            // a needle never contains one.
            size_t choices = random() % 2 == 0 ? 6 : std::size(kPieces) - 2;
            needle += kPieces[random() % choices];
        }
        ZRStringOptions options = kOptions[random() % std::size(kOptions)];
        SCOPED_TRACE(testing::Message() << "round " << round);
        // This one object goes through the whole text and remembers where it is between calls,
        // while the reference below starts a new chain for each match.
        ZRUnicodeOccurrences occurrences(Units(text), Units(needle), options);
        uint32_t from = 0;
        // The next search starts where the last match ended, so matches do not overlap. "aa" in
        // "aaaa" gives 0 and 2 but not 1.
        for (ZRRange found, next; from < text.size(); from = found.offset + found.length) {
            bool more = ZRUnicodeFind(ZRStringTextSlice(Units(text), {from, uint32_t(text.size()) - from}),
                                      Units(needle), options, &found);
            ASSERT_EQ(occurrences.Next(&next), more);
            if (!more)
                break;
            // The search ran on a slice, so its offset counts from there and has to be moved to
            // the start of the text before comparing.
            found.offset += from;
            ASSERT_EQ(next.offset, found.offset);
            ASSERT_EQ(next.length, found.length);
        }
    }
}

// Every occurrence the unit search finds, from every start, against the chains' search; and
// whether the unit search takes the text at all.
void ExpectUnitSearchAgrees(const ZRStringText& text, const ZRStringText& pattern, ZRStringOptions options,
                            bool applies)
{
    ZRSimpleUnitSearch search;
    // Prepare decides whether the unit search may be used for this text, pattern and options. Both
    // a wrong refusal and a wrong acceptance fail here.
    ASSERT_EQ(search.Prepare(text, pattern, options), applies);
    if (!applies)
        return;
    // Runs up to and including the length, so a search with no text left is covered as well.
    for (uint32_t from = 0; from <= text.m_length; ++from) {
        SCOPED_TRACE(testing::Message() << "from " << from);
        ZRRange fast{99, 99}, general{99, 99};
        bool found = ZRUnicodeFind(ZRStringTextSlice(text, {from, text.m_length - from}), pattern, options, &general);
        ASSERT_EQ(search.Find(from, &fast), found);
        if (found) {
            // Find reports offsets in the whole text, whereas the chains saw a slice beginning at
            // from.
            EXPECT_EQ(fast.offset, from + general.offset);
            EXPECT_EQ(fast.length, general.length);
        }
    }
}

TEST(TextFilter, UnitSearchFindsWhatTheChainsFind)
{
    constexpr ZRStringOptions C = kZRStringOptionCaseless, N = kZRStringOptionNormalized, F = kZRStringOptionFolded;
    struct Case {
        std::u16string text;
        std::u16string pattern;
        ZRStringOptions options;
        // Whether Prepare is expected to take the text. Where it is false, the refusal itself is
        // the result and no search is run.
        bool applies;
    };
    // The unit search is taken where one unit can be matched against one unit. Rows that need a
    // longer view, with marks, composing jamo or pairs that fold or normalise to something else,
    // must be refused. A pattern of exactly kPatternCapacity units is still accepted, and one unit
    // more is not.
    const Case kCases[] = {
        {u"Search the SEARCH, search\u2192", u"search", F, true},
        {u"Search the SEARCH, search\u2192", u"SEARCH", N, true},
        {u"Search the SEARCH, search\u2192", u"sEaRcH", C, true},
        // Signs that fold or normalise to letters: Kelvin, Angstrom, Ohm, a compatibility ideograph.
        {u"\u212A\u212B \u2126 k\u00E5 \u03C9 \uF900\u8C48", u"K\u00C5", F, true},
        {u"\u212A\u212B \u2126 k\u00E5 \u03C9 \uF900\u8C48", u"\u00C5", N, true},
        {u"\u212A\u212B \u2126 k\u00E5 \u03C9 \uF900\u8C48", u"\u03A9", F, true},
        {u"\u212A\u212B \u2126 k\u00E5 \u03C9 \uF900\u8C48", u"\u8C48", N, true},
        {u"\u212A\u212B \u2126 k\u00E5 \u03C9 \uF900\u8C48", u"\u212B", C, true},
        // Special casing stays out of simple folding: sharp s, dotted and dotless i, final sigma.
        {u"STRASSE stra\u00DFe STRA\u1E9EE\u2192", u"\u00DF", F, true},
        {u"STRASSE stra\u00DFe STRA\u1E9EE\u2192", u"ss", F, true},
        {u"\u0130stanbul \u0131stanbul Istanbul istanbul\u2192", u"i", F, true},
        {u"\u0130stanbul \u0131stanbul Istanbul istanbul\u2192", u"\u0130", F, true},
        {u"\u0130stanbul \u0131stanbul Istanbul istanbul\u2192", u"\u0131S", C, true},
        {u"\u039F\u0394\u039F\u03A3 \u03BF\u03B4\u03BF\u03C2\u2192", u"\u03C3", F, true},
        {u"\u00B5 \u03BC \u039C\u2192", u"\u00B5", F, true},
        // Combining marks, composing jamo and a letter NFC takes apart: chains, which keep matches to
        // whole characters (caseless alone too); a pair that NFC leaves alone stands alone caselessly.
        {u"e\u0301t\u00E9", u"\u00E9", F, false},
        {u"e\u0301t\u00E9", u"\u00E9", N, false},
        {u"e\u0301t\u00E9", u"\u00C9", C, false},
        {u"a\U0001D165b", u"B", C, false},
        {u"\u1100\u1161 \uAC00", u"\uAC00", N, false},
        {u"\u0958\u0915", u"\u0915", N, false},
        {u"\u0915\u2192", u"\u0958", F, false},
        // The iota subscript folds apart from its decomposition.
        {u"\u1FB3\u2192", u"\u1FB3", F, false},
        {u"\u1FB3\u2192", u"\u1FB3", N, true},
        // Surrogate pairs: taken when left as they are, never halved.
        {u"a\U0001F600b\U0001F600", u"\U0001F600", F, true},
        {u"a\U0001F600b\U0001F600", u"B", N, true},
        {u"a\U0001F600b\U0001F600", u"\xDE00", F, false},
        {u"a\U0001F600b\U0001F600", u"\xD83D", C, false},
        {u"a\U00010400b\U00010428", u"\U00010428", F, false},
        {u"a\U00010400b\U00010428", u"\U00010428", N, true},
        {u"\U0002F800\u4E3D", u"\u4E3D", N, false},
        {u"\U0002F800\u4E3D", u"\u4E3D", C, true},
        {u"ab\xD800", u"b", F, false},
        {u"a\xDC00"
         u"b",
         u"b", C, false},
        {u"a\uFFFFb", u"b", F, false},
        // Exact searches and empty or long patterns keep to the chains.
        {u"abc\u2192", u"b", kZRStringOptionExact, false},
        {u"abc\u2192", u"", F, false},
        {std::u16string(200, u'a') + u'\u2192', std::u16string(ZRSimpleUnitSearch::kPatternCapacity + 1, u'a'), F,
         false},
        {std::u16string(200, u'a') + u'\u2192', std::u16string(ZRSimpleUnitSearch::kPatternCapacity, u'A'), F, true},
        {u"ab", u"abc", F, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << ", " << c.text.size() << "/" << c.pattern.size()
                                        << ", first unit " << std::hex << int(c.text[0]));
        ExpectUnitSearchAgrees(Units(c.text), Units(c.pattern), c.options, c.applies);
    }
    // A native pattern is folded but never normalised.
    ExpectUnitSearchAgrees(Units(u"\u212B \u00C5 \u00E5 \u00B5\u03BC"), Native("\xC5"), F, true);
    // The byte 0xB5 is the micro sign, which folds to U+03BC, so it finds both the sign and the
    // Greek letter at the end of the text.
    ExpectUnitSearchAgrees(Units(u"\u212B \u00C5 \u00E5 \u00B5\u03BC"), Native("\xB5"), F, true);
    ExpectUnitSearchAgrees(Units(u"\u212B \u00C5 \u00E5 \u00B5\u03BC"), Native("\xE5"), N, true);
    // A one-byte text is refused even with a one-byte pattern; the rows above show that a one-byte
    // pattern is accepted for a 16-bit text.
    ExpectUnitSearchAgrees(Native("abc"), Native("b"), F, false);
}

TEST(TextFilter, UnitSearchAgreesOnRandomTexts)
{
    // Units that fold or normalise into one another, and pairs (the table above has more that the
    // search refuses).
    const std::u16string kUnits[] = {u"a",      u"A",      u"k",          u"K",          u"\u212A",    u"\u00E5",
                                     u"\u00C5", u"\u212B", u"s",          u"S",          u"\u00DF",    u"\u1E9E",
                                     u"i",      u"I",      u"\u0130",     u"\u0131",     u"\u03C3",    u"\u03C2",
                                     u"\u03A3", u"\u00B5", u"\u03BC",     u"\u2126",     u"\u03C9",    u"\uF900",
                                     u"\u8C48", u"\u2192", u"\U0001F600", u"\U00010400", u"\U00010428"};
    // Exact is left out because the unit search refuses it, as the table above shows, so there
    // would be no results to compare.
    const ZRStringOptions kOptions[] = {kZRStringOptionCaseless, kZRStringOptionNormalized, kZRStringOptionFolded};
    std::mt19937 random(17);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text, pattern;
        for (size_t n = random() % 16; n > 0; --n)
            text += kUnits[random() % std::size(kUnits)];
        for (size_t n = 1 + random() % 2; n > 0; --n)
            pattern += kUnits[random() % std::size(kUnits)];
        ZRStringOptions options = kOptions[random() % std::size(kOptions)];
        SCOPED_TRACE(testing::Message() << "round " << round);
        // Only the capital Deseret letter, which folds, keeps a text from the caseless searches.
        bool folds = options != kZRStringOptionNormalized;
        // U+10400 folds to U+10428, so a caseless or folded search must refuse it in the text or
        // in the pattern; joining the two checks both at once. Normalisation leaves the letter as
        // it is, and the search then applies.
        bool applies = !folds || (text + pattern).find(u"\U00010400") == std::u16string::npos;
        ExpectUnitSearchAgrees(Units(text), Units(pattern), options, applies);
    }
}

TEST(TextFilter, BeginsAndEndsWith)
{
    // Receives how many units of the text the prefix or suffix covers, not the length of the
    // pattern: 2 for the decomposed E with acute against a single byte, and 1 the other way round.
    uint32_t length = 0;
    EXPECT_TRUE(ZRUnicodeBeginsWith(Units(u"E\u0301clair"), Native("\xE9"), kZRStringOptionFolded, &length));
    EXPECT_EQ(length, 2u);
    EXPECT_TRUE(ZRUnicodeEndsWith(Units(u"caf\u00E9"), Units(u"E\u0301"), kZRStringOptionFolded, &length));
    EXPECT_EQ(length, 1u);
    EXPECT_FALSE(ZRUnicodeBeginsWith(Units(u"ab"), Units(u"abc"), kZRStringOptionExact, &length));
    // An empty prefix matches with length 0, unlike an empty needle, which the find functions
    // report as not found.
    EXPECT_TRUE(ZRUnicodeBeginsWith(Units(u"ab"), Units(u""), kZRStringOptionExact, &length));
    EXPECT_EQ(length, 0u);
}

TEST(TextFilter, WildcardPatterns)
{
    struct Case {
        std::u16string text;
        std::u16string pattern;
        ZRStringOptions options;
        bool match;
    };
    // A question mark takes one code point as the options deliver it: a surrogate pair counts as
    // one, and "e" plus acute as one only when normalised. A "]" right after the opening bracket
    // and a "-" before the closing one stand for themselves. In "mississippi" the second star
    // takes "issi", which leaves "ppi" for "p?i".
    const Case kCases[] = {
        {u"abc", u"a*c", kZRStringOptionExact, true},
        {u"ac", u"a*c", kZRStringOptionExact, true},
        {u"abc", u"a?c", kZRStringOptionExact, true},
        {u"ac", u"a?c", kZRStringOptionExact, false},
        {u"bx", u"[a-c]x", kZRStringOptionExact, true},
        {u"bx", u"[!a-c]x", kZRStringOptionExact, false},
        {u"dx", u"[!a-c]x", kZRStringOptionExact, true},
        {u"", u"", kZRStringOptionExact, true},
        {u"a", u"", kZRStringOptionExact, false},
        {u"", u"***", kZRStringOptionExact, true},
        {u"", u"?", kZRStringOptionExact, false},
        {u"]", u"[]]", kZRStringOptionExact, true},
        {u"-", u"[a-]", kZRStringOptionExact, true},
        {u"b", u"[a-]", kZRStringOptionExact, false},
        {u"a", u"[a", kZRStringOptionExact, false},  // an unterminated set matches nothing
        {u"ABC", u"a*", kZRStringOptionCaseless, true},
        {u"ABC", u"a*", kZRStringOptionExact, false},
        {u"Bx", u"[a-c]X", kZRStringOptionCaseless, true},
        {u"e\u0301t\u00E9", u"\u00E9t?", kZRStringOptionNormalized, true},
        {u"e\u0301t\u00E9", u"?t?", kZRStringOptionExact, false},
        {u"abcabcabd", u"*abd", kZRStringOptionExact, true},
        {u"mississippi", u"m*iss*p?i", kZRStringOptionExact, true},
        {u"mississippi", u"m*iss*ppa", kZRStringOptionExact, false},
        {u"ab", std::u16string(u"a\0zz", 4), kZRStringOptionExact, false},
        {u"a", std::u16string(u"a\0zz", 4), kZRStringOptionExact, true},  // NUL ends the pattern
        {u"\U0001F600", u"?", kZRStringOptionExact, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << ", pattern of " << c.pattern.size());
        // The options apply to the pattern as well as the text, sets included: caselessly "Bx"
        // matches "[a-c]X".
        EXPECT_EQ(ZRUnicodeWildcardMatch(Units(c.text), Units(c.pattern), c.options), c.match);
    }
}

TEST(TextFilter, WildcardStarsTakeLinearStack)
{
    // A recursive matcher would need a frame per star and per text position here.
    std::u16string text(20000, u'a'), pattern;
    // Gives 2000 stars, each followed by a literal "a". The 20000 letters of the text cover these,
    // and the stars take up the other 18000.
    for (int i = 0; i < 2000; ++i)
        pattern += u"*a";
    EXPECT_TRUE(ZRUnicodeWildcardMatch(Units(text), Units(pattern), kZRStringOptionExact));
    // The final "b" occurs nowhere in the text, so no way of sharing out the letters among the
    // stars can succeed. The 3000 letters still exceed the 2000 literal ones, so the match does
    // not fail merely for want of length.
    EXPECT_FALSE(ZRUnicodeWildcardMatch(Units(text.substr(0, 3000)), Units(pattern + u"b"), kZRStringOptionExact));
}

}  // namespace
