// Index mapping between code units and characters, code points, true words and sentences; round
// trips on texts with combining marks, surrogate pairs and emoji sequences; grapheme navigation;
// normalised copies; the word-part and left-to-right questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/string_index.h"
#include "foundation/string_mutation.h"
#include "foundation/testing.h"
#include "string_index_private.h"
#include "string_test_support.h"
#include "support/allocation_faults.h"

namespace {

// Checks offset and length together and, on a mismatch, returns a message with the actual range
// first and the expected one second. Tests wrap it in EXPECT_TRUE or ASSERT_TRUE, so a failure
// deep inside nested loops still shows the numbers.
testing::AssertionResult RangeIs(ZRRange actual, ZRRange expected)
{
    if (actual.offset == expected.offset && actual.length == expected.length)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "{" << actual.offset << ", " << actual.length << "} is not {"
                                       << expected.offset << ", " << expected.length << "}";
}

// Texts whose characters span several units, with the code-unit start of each character under the
// foundation's pair rule (a ZWJ sequence breaks before each pictograph after the joiner; a run of
// regional indicators stays one character).
struct Walked {
    // Read up to its terminator when a string_view is made of it, so a text with an embedded
    // U+0000 would be cut short.
    const char16_t* m_text;
    // Ascending and beginning at 0; the text's own length is left out, so the size is the number
    // of characters. The first text below has 6 units and starts {0, 2, 3}: its last character, a
    // letter with two marks, takes units 3 to 5.
    std::vector<uint32_t> m_starts;
};

// Shared by the round-trip test, which needs the starts to be exact, and by the test of mappings
// after a change, which uses the texts alone.
const std::vector<Walked>& WalkedTexts()
{
    // The starts follow from the unit counts. In the family sequence a pictograph takes 2 units
    // and a joiner 1, so the breaks fall at 3 and 6 and the x stands at 8. The four regional
    // indicators take 8 units as one character, which puts the exclamation mark at 8.
    static const std::vector<Walked> texts = {
        {u"e\u0301fa\u0308\u0323", {0, 2, 3}},
        {u"\U0001F600a\U0001F600", {0, 2, 3}},
        {u"\U0001F468\u200D\U0001F469\u200D\U0001F467x", {0, 3, 6, 8}},
        {u"\U0001F44D\U0001F3FDok", {0, 4, 5}},
        {u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7!", {0, 8}},
        {u"\u1100\u1161\u11A8\uAC00", {0, 3}},
        {u"a\r\nb\u0301", {0, 1, 2, 3}},
        {u"\u05E9\u05B8\u05C1\u05DC", {0, 3}},
        {u"\xD800x\U00010000", {0, 1, 2}},  // a lone high surrogate is a character of its own
    };
    return texts;
}

// Counts from the units alone, without the mappings under test, so the round trips have an
// independent figure to compare with. A high surrogate followed by a low one counts once; a lone
// surrogate counts as one too, so the text that begins with a lone 0xD800 gives 3.
uint32_t CodepointCount(std::u16string_view text)
{
    uint32_t count = 0;
    // The loop step moves past one unit and the body past the low half of a pair. For an emoji and
    // a letter, i goes 0, 1 in the body, 2 by the step, then 3, and the count ends at 2.
    for (size_t i = 0; i < text.size(); ++i, ++count)
        if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            ++i;
    return count;
}

TEST(StringIndex, GraphemeEdgeCases)
{
    // Three units but two characters: the letter with its mark is {0, 2} and the f is {2, 1}. The
    // expected ranges that follow come from these two.
    ZRAutoRef<ZRStringRef> marked = UnicodeString(u"e\u0301f");
    ZRRange out;
    EXPECT_TRUE(ZRStringMapGraphemeIndices(marked.Get(), {1, 1}, &out));
    EXPECT_TRUE(RangeIs(out, {2, 1}));
    EXPECT_TRUE(ZRStringUnmapGraphemeIndices(marked.Get(), {2, 1}, &out));
    EXPECT_TRUE(RangeIs(out, {1, 1}));
    // A character offset past the end is not a failure: it gives an empty range at the text's
    // length, here {3, 0}.
    EXPECT_TRUE(ZRStringMapGraphemeIndices(marked.Get(), {5, 1}, &out));
    EXPECT_TRUE(RangeIs(out, {3, 0}));
    // A length far beyond the text runs to its end, so a caller can ask for the rest without
    // counting first.
    EXPECT_TRUE(ZRStringMapGraphemeIndices(marked.Get(), {0, 0xFFFFFFFF}, &out));
    EXPECT_TRUE(RangeIs(out, {0, 3}));
    // A range starting inside a character counts that character as its first.
    EXPECT_TRUE(ZRStringUnmapGraphemeIndices(marked.Get(), {1, 2}, &out));
    EXPECT_TRUE(RangeIs(out, {0, 2}));

    // Every unit range over one flag (two regional indicators, four units) names that character,
    // wherever inside it the range starts or ends; an empty range names none.
    ZRAutoRef<ZRStringRef> flag = UnicodeString(u"\U0001F1EB\U0001F1F7x");
    struct Case { ZRRange units; ZRRange chars; };
    // The units of the flag are 0 to 3 and the x is unit 4. {3, 2} touches the last unit of the
    // flag and the x, hence two characters from 0. {2, 0} keeps the number of the character it
    // lies in but has no length, and {4, 0} likewise gives {1, 0}.
    static constexpr Case kInside[] = {
        {{0, 4}, {0, 1}}, {{1, 3}, {0, 1}}, {{2, 2}, {0, 1}}, {{3, 1}, {0, 1}}, {{1, 1}, {0, 1}},
        {{0, 1}, {0, 1}}, {{3, 2}, {0, 2}}, {{2, 0}, {0, 0}}, {{4, 1}, {1, 1}}, {{4, 0}, {1, 0}},
    };
    for (const Case& c : kInside) {
        SCOPED_TRACE(testing::Message() << "units {" << c.units.offset << ", " << c.units.length << "}");
        EXPECT_TRUE(ZRStringUnmapGraphemeIndices(flag.Get(), c.units, &out));
        EXPECT_TRUE(RangeIs(out, c.chars));
    }

    ZRAutoRef<ZRStringRef> pair = UnicodeString(u"\U0001F600a");
    // The emoji is code point 0 and takes two units, so code point 1 starts at unit 2.
    EXPECT_TRUE(ZRStringMapCodepointIndices(pair.Get(), {1, 1}, &out));
    EXPECT_TRUE(RangeIs(out, {2, 1}));
    // On text with surrogate pairs a unit range past the end is refused, not clamped: {0, 9} runs
    // over a text of 3 units. The length 0xFFFFFFFF in the next call is accepted and runs to the
    // end, giving both code points.
    EXPECT_FALSE(ZRStringUnmapCodepointIndices(pair.Get(), {0, 9}, &out));
    EXPECT_TRUE(ZRStringUnmapCodepointIndices(pair.Get(), {0, 0xFFFFFFFF}, &out));
    EXPECT_TRUE(RangeIs(out, {0, 2}));
    // Index 1 lies between the two halves of the pair, so it is no boundary. The start, the place
    // after the pair and an index past the end all are.
    EXPECT_FALSE(ZRStringIsGraphemeClusterBoundary(pair.Get(), 1));
    EXPECT_TRUE(ZRStringIsGraphemeClusterBoundary(pair.Get(), 0));
    EXPECT_TRUE(ZRStringIsGraphemeClusterBoundary(pair.Get(), 2));
    EXPECT_TRUE(ZRStringIsGraphemeClusterBoundary(pair.Get(), 9));
    EXPECT_FALSE(ZRStringIsGraphemeClusterBoundary(marked.Get(), 1));

    // Code units pass through unchanged, even beyond the text.
    for (ZRStringRef string : {marked.Get(), pair.Get()}) {
        EXPECT_TRUE(ZRStringMapIndices(string, 0, {40, 7}, &out));
        EXPECT_TRUE(RangeIs(out, {40, 7}));
        EXPECT_TRUE(ZRStringUnmapIndices(string, 0, {40, 7}, &out));
        EXPECT_TRUE(RangeIs(out, {40, 7}));
    }
    // Unit 2 counts characters. Were it code points, {1, 1} would name the combining mark and come
    // back as {1, 1}, not as the f at {2, 1}.
    EXPECT_TRUE(ZRStringMapIndices(marked.Get(), 2, {1, 1}, &out));
    EXPECT_TRUE(RangeIs(out, {2, 1}));
    // Unit 1 counts code points: code point 1 is the letter after the two units of the emoji.
    EXPECT_TRUE(ZRStringMapIndices(pair.Get(), 1, {1, 1}, &out));
    EXPECT_TRUE(RangeIs(out, {2, 1}));
}

TEST(StringIndex, NativeAndTrivialTextOnlyClamps)
{
    // The CR LF pair belongs here because the foundation breaks between the two, as the walked
    // texts also show. So this text too has one character for each unit.
    ZRAutoRef<ZRStringRef> native = NativeString("ab\xE9\r\n");
    // Held as UTF-16 but without marks or surrogates, so units, code points and characters
    // coincide although the storage is not native.
    ZRAutoRef<ZRStringRef> wide = UnicodeString(u"abc");
    using Mapper = bool (*)(ZRStringRef, ZRRange, ZRRange*);
    for (ZRStringRef string : {native.Get(), wide.Get()}) {
        const uint32_t length = ZRStringGetLength(string);
        SCOPED_TRACE(testing::Message() << length << " units, native " << ZRStringIsNative(string));
        // Mapping and unmapping must agree with each other here, since there is nothing to
        // translate; what is left of the work is cutting the range to the text.
        for (Mapper mapper : {ZRStringMapCodepointIndices, ZRStringUnmapCodepointIndices, ZRStringMapGraphemeIndices,
                              ZRStringUnmapGraphemeIndices}) {
            ZRRange out;
            EXPECT_TRUE(mapper(string, {1, 1}, &out));
            EXPECT_TRUE(RangeIs(out, {1, 1}));
            // The length is cut to what follows offset 2, which is 3 units of the native text and
            // 1 of the wide one.
            EXPECT_TRUE(mapper(string, {2, 99}, &out));
            EXPECT_TRUE(RangeIs(out, {2, length - 2}));
            EXPECT_TRUE(mapper(string, {9, 1}, &out));
            EXPECT_TRUE(RangeIs(out, {length, 0}));
        }
        // Through the unit dispatch such text counts code units, which pass unchanged.
        for (uint32_t unit : {1u, 2u}) {
            ZRRange out;
            // The same {9, 1} that a direct mapper turns into {length, 0} comes back unclamped
            // here. Callers of the dispatch have to do their own range check on such text.
            EXPECT_TRUE(ZRStringMapIndices(string, unit, {9, 1}, &out));
            EXPECT_TRUE(RangeIs(out, {9, 1}));
            EXPECT_TRUE(ZRStringUnmapIndices(string, unit, {9, 1}, &out));
            EXPECT_TRUE(RangeIs(out, {9, 1}));
        }
    }
}

// Mapping every character range to units and back gives the range (clamped to the characters);
// unmapping every unit range that lies on character boundaries and mapping it back gives it too.
// The same for code points.
TEST(StringIndex, RoundTrips)
{
    for (const Walked& walked : WalkedTexts()) {
        std::u16string_view text(walked.m_text);
        SCOPED_TRACE(testing::Message() << "text of " << text.size() << " units");
        ZRAutoRef<ZRStringRef> string = UnicodeString(text);
        const uint32_t units = uint32_t(text.size());
        const uint32_t chars = uint32_t(walked.m_starts.size());
        // With the text's length added there is one bound more than there are characters, so
        // bounds[chars] can be read and stands for the end of the text.
        std::vector<uint32_t> bounds = walked.m_starts;
        bounds.push_back(units);

        ZRRange whole;
        // Checks the character count before the loops rely on it for clamping.
        EXPECT_TRUE(ZRStringUnmapGraphemeIndices(string.Get(), {0, units}, &whole));
        EXPECT_TRUE(RangeIs(whole, {0, chars}));
        for (uint32_t k = 0; k < bounds.size(); ++k) {
            EXPECT_TRUE(ZRStringIsGraphemeClusterBoundary(string.Get(), bounds[k])) << "at " << bounds[k];
            // The end of the text is not reported as a next boundary: from the start of the last
            // character the answer is already -1. With bounds {0, 2, 3, 6}, 2 leads to 3, but 3
            // leads to -1.
            int32_t next = ZRStringNextGraphemeBoundary(string.Get(), bounds[k]);
            EXPECT_EQ(next, k + 1 < chars ? int32_t(bounds[k + 1]) : -1) << "after " << bounds[k];
            // The end of the text does lead back to the start of the last character; the answer is
            // -1 at the very start alone.
            int32_t previous = ZRStringPreviousGraphemeBoundary(string.Get(), bounds[k]);
            EXPECT_EQ(previous, k > 0 ? int32_t(bounds[k - 1]) : -1) << "before " << bounds[k];
        }
        // The loop above asked about the true boundaries; this one visits the units between the
        // ends, so that positions inside a character are shown to be refused.
        for (uint32_t unit = 1; unit < units; ++unit) {
            bool isBound = std::find(bounds.begin(), bounds.end(), unit) != bounds.end();
            EXPECT_EQ(ZRStringIsGraphemeClusterBoundary(string.Get(), unit), isBound) << "at " << unit;
        }

        // Both counters run one past the number of characters, which brings in offsets beyond the
        // end and lengths that overrun it.
        for (uint32_t first = 0; first <= chars + 1; ++first) {
            for (uint32_t count = 0; count <= chars + 1; ++count) {
                SCOPED_TRACE(testing::Message() << "characters {" << first << ", " << count << "}");
                ZRRange mapped, back;
                ASSERT_TRUE(ZRStringMapGraphemeIndices(string.Get(), {first, count}, &mapped));
                // Clamps both ends as the mapping should. With 3 characters, first 4 and count 2
                // give start 3 and end 3, an empty range at the text's length.
                uint32_t start = std::min(first, chars), end = std::min(first + count, chars);
                EXPECT_TRUE(RangeIs(mapped, {bounds[start], bounds[end] - bounds[start]}));
                ASSERT_TRUE(ZRStringUnmapGraphemeIndices(string.Get(), mapped, &back));
                // What comes back is the clamped range, not the one asked for; an empty range
                // keeps its offset.
                EXPECT_TRUE(RangeIs(back, {start, end - start}));
            }
        }

        // These ranges stay within the text, so no clamping is involved and the very range asked
        // for must come back.
        const uint32_t codepoints = CodepointCount(text);
        for (uint32_t first = 0; first <= codepoints; ++first) {
            for (uint32_t count = 0; first + count <= codepoints; ++count) {
                SCOPED_TRACE(testing::Message() << "code points {" << first << ", " << count << "}");
                ZRRange mapped, back;
                ASSERT_TRUE(ZRStringMapCodepointIndices(string.Get(), {first, count}, &mapped));
                // Counts the code points before and inside the mapped piece, which spares the
                // table a second list of starts.
                EXPECT_EQ(CodepointCount(text.substr(0, mapped.offset)), first);
                EXPECT_EQ(CodepointCount(text.substr(mapped.offset, mapped.length)), count);
                ASSERT_TRUE(ZRStringUnmapCodepointIndices(string.Get(), mapped, &back));
                EXPECT_TRUE(RangeIs(back, {first, count}));
            }
        }
    }
}

// Mapping remembers where the last walk stopped; every kind of change to the text must forget it,
// so that a mapping after the change equals a mapping of the changed text made afresh.
TEST(StringIndex, MappingsAfterAChangeMatchAFreshText)
{
    // The name goes into the failure trace; the function makes one change and reports whether it
    // succeeded.
    struct Change {
        const char* name;
        bool (*apply)(ZRStringRef);
    };
    // The changes differ in what they upset. Prepending shifts the whole text, inserting a
    // combining mark at unit 1 alters the first character, removing unit 0 may leave half of a
    // surrogate pair, and appending leaves earlier positions right but makes the old total wrong.
    static const Change kChanges[] = {
        {"prepend", [](ZRStringRef s) { return ZRStringPrepend(s, UnicodeString(u"x\u0301y").Get()); }},
        {"insert", [](ZRStringRef s) { return ZRStringInsertChars(s, 1, u"\u0308q", 2); }},
        {"remove", [](ZRStringRef s) { return ZRStringRemove(s, {0, 1}); }},
        {"replace", [](ZRStringRef s) { return ZRStringReplace(s, {0, 2}, UnicodeString(u"ab\u0301c").Get()); }},
        {"append", [](ZRStringRef s) { return ZRStringAppendChars(s, u"z\u0301", 2); }},
        {"append native", [](ZRStringRef s) { return ZRStringAppend(s, NativeString("zz").Get()); }},
    };
    for (const Walked& walked : WalkedTexts()) {
        for (const Change& change : kChanges) {
            for (bool share : {false, true}) {
                std::u16string_view text(walked.m_text);
                SCOPED_TRACE(testing::Message() << change.name << (share ? " shared" : "") << " on a text of "
                                                << text.size() << " units");
                ZRAutoRef<ZRStringRef> original = UnicodeString(text), changed, shared;
                ASSERT_TRUE(ZRStringMutableCopy(original.Get(), changed.Out()));
                // Walks that leave marks of both kinds on the mutable string, then on the text it
                // shares.
                for (uint32_t k : {3u, 1u, 2u}) {
                    // The order 3, 1, 2 makes the walks go back as well as forward. The ranges
                    // found are not compared here; these calls are made for what they leave
                    // remembered.
                    ZRRange mapped, back;
                    ASSERT_TRUE(ZRStringMapGraphemeIndices(changed.Get(), {k, 1}, &mapped));
                    ASSERT_TRUE(ZRStringUnmapGraphemeIndices(changed.Get(), {k, 1}, &back));
                    ASSERT_TRUE(ZRStringMapCodepointIndices(changed.Get(), {k, 1}, &mapped));
                    ASSERT_TRUE(ZRStringUnmapCodepointIndices(changed.Get(), {k, 0}, &back));
                    // The copy is taken once, after the first round of walks, so the two later
                    // rounds run on text that is already shared.
                    if (share && !shared) {
                        ASSERT_TRUE(ZRStringCopy(changed.Get(), shared.Out()));
                    }
                }
                ASSERT_TRUE(change.apply(changed.Get()));
                // Built from the units as they stand after the change, so no earlier walk can have
                // touched it. Its answers are the expected ones below.
                ZRAutoRef<ZRStringRef> fresh = UnicodeString(UnitsOf(changed.Get()));
                const uint32_t units = ZRStringGetLength(fresh.Get());
                // There may be fewer characters than units, so the higher k ask past the last
                // character, where both strings must clamp alike.
                for (uint32_t k = 0; k <= units; ++k) {
                    ZRRange expected, actual;
                    ASSERT_TRUE(ZRStringMapGraphemeIndices(fresh.Get(), {k, 1}, &expected));
                    ASSERT_TRUE(ZRStringMapGraphemeIndices(changed.Get(), {k, 1}, &actual));
                    EXPECT_TRUE(RangeIs(actual, expected)) << "character " << k;
                    ASSERT_TRUE(ZRStringUnmapGraphemeIndices(fresh.Get(), {k, 0}, &expected));
                    ASSERT_TRUE(ZRStringUnmapGraphemeIndices(changed.Get(), {k, 0}, &actual));
                    EXPECT_TRUE(RangeIs(actual, expected)) << "unit " << k;
                    ASSERT_TRUE(ZRStringMapCodepointIndices(fresh.Get(), {k, 1}, &expected));
                    ASSERT_TRUE(ZRStringMapCodepointIndices(changed.Get(), {k, 1}, &actual));
                    EXPECT_TRUE(RangeIs(actual, expected)) << "code point " << k;
                    // An empty range is used because k reaches the length: {units, 1} would run
                    // past the end, which unmapping of code points can refuse.
                    ASSERT_TRUE(ZRStringUnmapCodepointIndices(fresh.Get(), {k, 0}, &expected));
                    ASSERT_TRUE(ZRStringUnmapCodepointIndices(changed.Get(), {k, 0}, &actual));
                    EXPECT_TRUE(RangeIs(actual, expected)) << "code point at unit " << k;
                }
            }
        }
    }
}

// Stepping through a long text with combining marks, one character after another, costs the
// distance stepped each time, not the whole prefix again (this took minutes). A chunk of a text is
// found by first counting the characters before its container's start, here the text's own.
TEST(StringIndex, SteppingThroughALongTextIsLinear)
{
    // The text has 600,000 characters in 900,000 units. Walking from the start at each of the
    // 300,000 steps would average 450,000 units, about 135 billion in all. No time is asserted; a
    // lost mark shows as a test that does not finish in reasonable time.
    constexpr uint32_t kCharacters = 300000;
    std::u16string text;
    for (uint32_t i = 0; i < kCharacters; ++i)
        text += u"e\u0301x";
    ZRAutoRef<ZRStringRef> string = UnicodeString(text);
    // An even k names a letter with its mark, three units on from the one before; the x after it
    // is character k + 1. For k = 4 the mapping gives unit 6, and unit 8 unmaps to character 5.
    for (uint32_t k = 0; k < 2 * kCharacters; k += 2) {
        ZRRange before, mapped, back;
        // This question about the start comes between the steps on purpose: answering it must not
        // cost the place that the last walk reached.
        ASSERT_TRUE(ZRStringUnmapGraphemeIndices(string.Get(), {0, 0}, &before));
        ASSERT_EQ(before.offset, 0u);
        ASSERT_TRUE(ZRStringMapGraphemeIndices(string.Get(), {k, 1}, &mapped));
        ASSERT_EQ(mapped.offset, k / 2 * 3);
        ASSERT_TRUE(ZRStringUnmapGraphemeIndices(string.Get(), {mapped.offset + 2, 1}, &back));
        ASSERT_EQ(back.offset, k + 1);
    }
}

// The two units a surrogate pair is one of, with their mappings.
using IndexMap = bool (*)(ZRStringRef, ZRRange, ZRRange*);
constexpr struct {
    const char* name;
    // In a text of emoji and plain letters a code point is also a character, so one set of
    // expected numbers serves both rows.
    IndexMap map, unmap;
} kPairUnits[] = {
    {"code points", ZRStringMapCodepointIndices, ZRStringUnmapCodepointIndices},
    {"characters", ZRStringMapGraphemeIndices, ZRStringUnmapGraphemeIndices},
};

// The same for code points and characters of a text of surrogate pairs, where each character and
// code point also starts where the one before ends; and the same within a container that starts
// after a first line, whose start is counted before every chunk of it.
TEST(StringIndex, SteppingThroughSurrogatePairsIsLinear)
{
    constexpr uint32_t kPairs = 300000;
    // The first round starts the container at 0, the second at 2, after the x and the line feed.
    for (std::u16string_view firstLine : {u"", u"x\n"}) {
        std::u16string text(firstLine);
        for (uint32_t i = 0; i < kPairs; ++i)
            text += u"\U0001F600x";
        ZRAutoRef<ZRStringRef> string = UnicodeString(text);
        const uint32_t start = uint32_t(firstLine.size());  // in units, characters and code points alike
        for (const auto& unit : kPairUnits) {
            SCOPED_TRACE(testing::Message() << unit.name << " after a first line of " << start);
            for (uint32_t k = 0; k < 2 * kPairs; ++k) {
                ZRRange before, mapped, back;
                ASSERT_TRUE(unit.unmap(string.Get(), {0, start}, &before));
                ASSERT_TRUE(RangeIs(before, {0, start}));
                ASSERT_TRUE(unit.map(string.Get(), {start + k, 1}, &mapped));
                // Three units hold two characters, an emoji of 2 units and an x of 1. For k = 5
                // after an empty first line this gives 2 * 3 + 2 = 8 with length 1, the third x.
                ASSERT_TRUE(RangeIs(mapped, {start + k / 2 * 3 + k % 2 * 2, k % 2 == 0 ? 2u : 1u})) << k;
                ASSERT_TRUE(unit.unmap(string.Get(), {mapped.offset, 1}, &back));
                ASSERT_TRUE(RangeIs(back, {start + k, 1})) << k;
            }
        }
    }
}

// The last character of a long text, asked for again and again (a negative index counts all the
// characters first), costs the distance from the mark the last walk left, not the whole text.
TEST(StringIndex, CountingToTheEndGoesOnFromTheMark)
{
    constexpr uint32_t kPairs = 300000;
    std::u16string text;
    for (uint32_t i = 0; i < kPairs; ++i)
        text += u"\U0001F600x";
    ZRAutoRef<ZRStringRef> string = UnicodeString(text);
    const uint32_t units = uint32_t(text.size());
    for (const auto& unit : kPairUnits) {
        SCOPED_TRACE(unit.name);
        for (uint32_t round = 0; round < kPairs; ++round) {
            // Further from the end now and then (a walk from the start), so that the mark moves back.
            const uint32_t fromEnd = round % 50000 == 49999 ? 8 : 1;
            ZRRange all, last;
            // The count of the whole text comes first because the index from the end is subtracted
            // from it.
            ASSERT_TRUE(unit.unmap(string.Get(), {0, units}, &all));
            ASSERT_TRUE(RangeIs(all, {0, 2 * kPairs})) << round;
            ASSERT_TRUE(unit.map(string.Get(), {all.length - fromEnd, 1}, &last));
            ASSERT_TRUE(RangeIs(last, fromEnd == 1 ? ZRRange{units - 1, 1} : ZRRange{units - 12, 2})) << round;
        }
    }
}

TEST(StringIndex, TrueWords)
{
    struct Case {
        const char16_t* m_text;
        // The first range counts words, the second is the code units it must map to.
        ZRRange m_words, m_units;
    };
    // A range of several words takes in what lies between them but not what follows the last: in
    // "one, two, three" words 1 and 2 run from unit 5 to 15, giving {5, 10}. A word offset past
    // the last word, or a text without words, gives an empty range at the end.
    static const Case kCases[] = {
        {u"ab cd", {1, 1}, {3, 2}},
        {u"ab cd", {0, 2}, {0, 5}},
        {u"ab cd", {0, 0}, {0, 5}},  // a length of 0 runs to the last word
        {u"ab cd", {2, 1}, {5, 0}},
        {u"one, two, three", {1, 1}, {5, 3}},
        {u"one, two, three", {1, 2}, {5, 10}},
        {u"  ...  ", {0, 1}, {7, 0}},
        {u"x \u05E9\u05DC\u05D5\u05DD 42", {2, 1}, {7, 2}},
    };
    for (const Case& c : kCases) {
        ZRAutoRef<ZRStringRef> string = CharsString(c.m_text);
        SCOPED_TRACE(testing::Message() << "words {" << c.m_words.offset << ", " << c.m_words.length << "} of a text of "
                                        << ZRStringGetLength(string.Get()) << " units");
        ZRRange out;
        ASSERT_TRUE(ZRStringMapTrueWordIndices(string.Get(), kZRDefaultLocale, c.m_words, &out));
        EXPECT_TRUE(RangeIs(out, c.m_units));
    }
    ZRAutoRef<ZRStringRef> string = NativeString("ab cd");
    ZRRange out;
    // Units 3 and 4 are "cd", the second word, so the answer is word 1 with length 1.
    ASSERT_TRUE(ZRStringUnmapTrueWordIndices(string.Get(), kZRDefaultLocale, {3, 2}, &out));
    EXPECT_TRUE(RangeIs(out, {1, 1}));
    ASSERT_TRUE(ZRStringUnmapTrueWordIndices(string.Get(), kZRDefaultLocale, {0, 0xFFFFFFFF}, &out));
    EXPECT_TRUE(RangeIs(out, {0, 2}));
    // Unit 1 lies inside "ab"; a range that starts within a word counts that word.
    ASSERT_TRUE(ZRStringUnmapTrueWordIndices(string.Get(), kZRDefaultLocale, {1, 1}, &out));
    EXPECT_TRUE(RangeIs(out, {0, 1}));
    // {3, 3} ends at 6, one past the 5 units. The refusal is a plain false, and the next line
    // checks that no error is left pending.
    EXPECT_FALSE(ZRStringUnmapTrueWordIndices(string.Get(), kZRDefaultLocale, {3, 3}, &out));
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(StringIndex, Sentences)
{
    // The space after a sentence belongs to it, so the three sentences take 5, 9 and 6 units, 20
    // together.
    ZRAutoRef<ZRStringRef> string = NativeString("One. Two two? Three!");
    struct Case {
        ZRRange m_sentences, m_units;
    };
    static constexpr Case kCases[] = {
        {{0, 1}, {0, 5}}, {{1, 1}, {5, 9}}, {{1, 2}, {5, 15}}, {{2, 5}, {14, 6}}, {{3, 1}, {20, 0}}, {{7, 1}, {20, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "sentences {" << c.m_sentences.offset << ", " << c.m_sentences.length
                                        << "}");
        ZRRange out;
        ASSERT_TRUE(ZRStringMapSentenceIndices(string.Get(), kZRDefaultLocale, c.m_sentences, &out));
        EXPECT_TRUE(RangeIs(out, c.m_units));
        // An empty unit range names no sentence and has nothing to map back. Skipping it also
        // keeps the offset below 3, so the subtraction two lines down cannot wrap.
        if (c.m_units.length != 0) {
            ZRRange back;
            ASSERT_TRUE(ZRStringUnmapSentenceIndices(string.Get(), kZRDefaultLocale, out, &back));
            // A length that overran comes back cut: {2, 5} maps to the last sentence and returns
            // as {2, 1}.
            EXPECT_TRUE(RangeIs(back, {c.m_sentences.offset, std::min(c.m_sentences.length, 3 - c.m_sentences.offset)}));
        }
    }
    ZRRange out;
    // Ends at 21, one unit past the text.
    EXPECT_FALSE(ZRStringUnmapSentenceIndices(string.Get(), kZRDefaultLocale, {15, 6}, &out));
    EXPECT_FALSE(ZRErrorIsPending());
}

// A break iterator that cannot be made is an answer of the word and sentence mappings: false with
// nothing pending and nothing leaked.
TEST(StringIndex, WordAndSentenceMappingsFailQuietly)
{
    ZRAutoRef<ZRStringRef> string = NativeString("One two. Three four.");
    using Mapper = bool (*)(ZRStringRef, ZRLocaleRef, ZRRange, ZRRange*);
    for (Mapper mapper : {ZRStringMapTrueWordIndices, ZRStringUnmapTrueWordIndices, ZRStringMapSentenceIndices,
                          ZRStringUnmapSentenceIndices}) {
        // Fails the first allocation, then the second and so on, until a mapping succeeds; that
        // success ends the sweep for this mapper.
        for (uint64_t nth = 1; nth < 100; ++nth) {
            SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
            // A recognisable value: after a failed mapping the offset must still be 77, which
            // shows that the result was not half written.
            ZRRange out = {77, 77};
            ZRTestingFailAllocation(nth);
            bool mapped = mapper(string.Get(), kZRDefaultLocale, {1, 1}, &out);
            // Disarmed before the checks, so that allocations made by the test itself cannot be
            // hit.
            ZRTestingFailAllocation(0);
            EXPECT_FALSE(ZRErrorIsPending());
            if (mapped)
                break;
            EXPECT_EQ(out.offset, 77u);
        }
    }
}

TEST(StringIndex, NormalisedCopies)
{
    using Copier = bool (*)(ZRStringRef, ZRStringRef*);
    struct Case {
        // The storage the source must have. The same text can be native or UTF-16, and the copy
        // has to come out right from either.
        bool m_native;
        const char16_t* m_text;
        Copier m_copy;
        const char16_t* m_expected;
        bool m_expectNative;
    };
    // The storage of a copy follows its own text. Composing e with its mark gives a native copy
    // from a UTF-16 source, while decomposing U+00BD brings in U+2044 and forces UTF-16. The
    // U+1E9B row also shows marks being reordered: the dot below ends up before the dot above.
    static const Case kCases[] = {
        {true, u"\u00E9", ZRStringNormalizedCopyNFD, u"e\u0301", false},
        {true, u"\u00E9", ZRStringNormalizedCopyNFKD, u"e\u0301", false},
        {true, u"\u00E9", ZRStringNormalizedCopyNFC, u"\u00E9", true},
        {true, u"ab", ZRStringNormalizedCopyNFKC, u"ab", true},
        {true, u"x\u00B2\u2122\u00BD", ZRStringNormalizedCopyNFKC, u"x2TM1\u20442", false},
        {true, u"\u00B2", ZRStringNormalizedCopyNFC, u"\u00B2", true},
        {false, u"e\u0301", ZRStringNormalizedCopyNFC, u"\u00E9", true},
        {false, u"\uFB01", ZRStringNormalizedCopyNFKC, u"fi", true},
        {false, u"\uFB01", ZRStringNormalizedCopyNFC, u"\uFB01", false},
        {false, u"\u1E9B\u0323", ZRStringNormalizedCopyNFKD, u"s\u0323\u0307", false},
        {true, u"", ZRStringNormalizedCopyNFD, u"", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - kCases));
        ZRAutoRef<ZRStringRef> source = c.m_native ? CharsString(c.m_text) : UnicodeString(c.m_text);
        // Guards the table: a source in the other storage would leave the case testing something
        // else.
        ASSERT_EQ(ZRStringIsNative(source.Get()), c.m_native);
        ZRAutoRef<ZRStringRef> copy;
        ASSERT_TRUE(c.m_copy(source.Get(), copy.Out()));
        EXPECT_EQ(UnitsOf(copy.Get()), std::u16string(c.m_expected));
        EXPECT_EQ(ZRStringIsNative(copy.Get()), c.m_expectNative);
        // The source may change its storage during the call, but its text must read the same.
        EXPECT_EQ(UnitsOf(source.Get()), std::u16string(c.m_text));
        ExpectClaimsHold(copy.Get());
    }
    // Decomposing widens the source's own storage.
    ZRAutoRef<ZRStringRef> native = NativeString("\xE9");
    ZRAutoRef<ZRStringRef> copy;
    ASSERT_TRUE(ZRStringNormalizedCopyNFD(native.Get(), copy.Out()));
    EXPECT_FALSE(ZRStringIsNative(native.Get()));
}

TEST(StringIndex, NormalisedCopiesRunOutOfMemoryCleanly)
{
    using Copier = bool (*)(ZRStringRef, ZRStringRef*);
    for (Copier copier : {ZRStringNormalizedCopyNFC, ZRStringNormalizedCopyNFKC, ZRStringNormalizedCopyNFD,
                          ZRStringNormalizedCopyNFKD}) {
        // Has something for each of the four forms to do: a composed letter, a superscript digit
        // and a decomposed letter. The emoji adds a surrogate pair.
        ZRAutoRef<ZRStringRef> source = CharsString(u"Caf\u00E9 \u00B2 e\u0301 \U0001F600 and more text");
        ZRAutoRef<ZRStringRef> copy;
        ExpectCleanAllocationFailures([&] { return copier(source.Get(), copy.Out()); },
                                      [&] { EXPECT_EQ(copy.Get(), nullptr); });
    }
}

TEST(StringIndex, WordPartsAndDirection)
{
    struct Case {
        uint32_t m_codepoint;
        bool m_wordPart;
    };
    // Letters, decimal digits of other scripts and the Roman numeral U+2164 count as word parts;
    // the superscript two, the underscore, the emoji and a combining mark asked about by itself do
    // not.
    static constexpr Case kCases[] = {
        {'a', true}, {'Z', true}, {'5', true}, {',', false}, {'_', false}, {' ', false}, {0x0663, true},
        {0x4E00, true}, {0x00B2, false}, {0x2164, true}, {0x1F600, false}, {0x0301, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << c.m_codepoint);
        EXPECT_EQ(ZRStringCodepointIsWordPart(c.m_codepoint), c.m_wordPart);
    }
    ZRAutoRef<ZRStringRef> native = NativeString("\xE9t\xE9");
    ZRAutoRef<ZRStringRef> latin = UnicodeString(u"abc");
    // Digits do not settle the direction, so the Hebrew letters after them decide, and the Latin
    // letters further on come too late.
    ZRAutoRef<ZRStringRef> hebrew = UnicodeString(u"12 \u05E9\u05DC abc");
    // Neither the symbol nor the space has a strong direction, and text without one resolves left
    // to right.
    ZRAutoRef<ZRStringRef> neutral = UnicodeString(u"\u2200 ");
    EXPECT_TRUE(ZRStringResolvesLeftToRight(native.Get()));
    EXPECT_TRUE(ZRStringResolvesLeftToRight(latin.Get()));
    EXPECT_FALSE(ZRStringResolvesLeftToRight(hebrew.Get()));
    EXPECT_TRUE(ZRStringResolvesLeftToRight(neutral.Get()));
}

}  // namespace
