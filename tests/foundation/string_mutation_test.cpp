// Changing mutable strings and cutting strings up: prepend, insert, remove, replace, pad,
// find-and-replace, case changes, reversed copies, splitting, dividing, chunk ranges and line
// endings; the storage and claims each change leaves; changes of a string by itself; allocation
// failures; and random splitting and chunking checked against a plain model.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/array.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string_mutation.h"
#include "foundation/testing.h"
#include "string_test_support.h"

namespace {

constexpr ZRRange kAll = {0, 0xFFFFFFFFu};

// Appends to an empty mutable string, so text that fits the native set ends up in native storage
// and other text as UTF-16; tests below that state the expected storage depend on this. The checks
// are EXPECT because the fatal ASSERT forms cannot be used in a function that returns a value.
ZRAutoRef<ZRStringRef> MutableUnits(std::u16string_view units)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateMutable(0, string.Out()));
    EXPECT_TRUE(ZRStringAppendChars(string.Get(), units.data(), uint32_t(units.size())));
    return string;
}

TEST(StringMutation, AddingTextKeepsNativeStorageWhileItCan)
{
    ZRAutoRef<ZRStringRef> text = MutableString("bc");
    // U+00E9 is in the native set as the single byte 0xE9, so the buffer need not widen.
    ASSERT_TRUE(ZRStringPrependChar(text.Get(), u'\u00E9'));
    EXPECT_TRUE(ZRStringIsNative(text.Get()));
    EXPECT_EQ(BytesOf(text.Get()), "\xE9" "bc");
    // U+03A9 has no native form, so this insertion converts the whole text to UTF-16. Index 2 lies
    // between the b and the c.
    ASSERT_TRUE(ZRStringInsertCodepoint(text.Get(), 2, 0x3A9));
    EXPECT_FALSE(ZRStringIsNative(text.Get()));
    EXPECT_EQ(UnitsOf(text.Get()), u"\u00E9b\u03A9c");
    // The claim that the text could be native has to go together with the native storage, or later
    // code would trust it wrongly.
    EXPECT_EQ(TextFlags(text.Get()) & kZRStringFlagCanBeNative, 0u);
    ASSERT_TRUE(ZRStringInsertNativeChar(text.Get(), 99, '!'));  // an index past the end appends
    // A code point above U+FFFF goes in as two units.
    ASSERT_TRUE(ZRStringInsertCodepoint(text.Get(), 0, 0x1F600));
    EXPECT_EQ(UnitsOf(text.Get()), u"\U0001F600\u00E9b\u03A9c!");
    ExpectClaimsHold(text.Get());
}

TEST(StringMutation, InsertFamilyPositions)
{
    struct Case {
        const char* name;
        bool (*run)(ZRStringRef string, ZRStringRef other);
        const char* expected;
    };
    // The text is "x" and the other string "abcd". {1, 2} picks "bc", and {3, 9} is cut at the end
    // of the other string, leaving "d". Index 0 is before the x and index 1 after it.
    static const Case kCases[] = {
        {"prepend", [](ZRStringRef s, ZRStringRef o) { return ZRStringPrepend(s, o); }, "abcdx"},
        {"prepend substring", [](ZRStringRef s, ZRStringRef o) { return ZRStringPrependSubstring(s, o, {1, 2}); },
         "bcx"},
        {"insert", [](ZRStringRef s, ZRStringRef o) { return ZRStringInsert(s, 1, o); }, "xabcd"},
        {"insert substring", [](ZRStringRef s, ZRStringRef o) { return ZRStringInsertSubstring(s, 0, o, {3, 9}); },
         "dx"},
        {"insert chars", [](ZRStringRef s, ZRStringRef) { return ZRStringInsertChars(s, 0, u"yz", 2); }, "yzx"},
        {"prepend native chars", [](ZRStringRef s, ZRStringRef) { return ZRStringPrependNativeChars(s, "yz", 2); },
         "yzx"},
        {"insert native chars", [](ZRStringRef s, ZRStringRef) { return ZRStringInsertNativeChars(s, 1, "yz", 2); },
         "xyz"},
        {"prepend native char", [](ZRStringRef s, ZRStringRef) { return ZRStringPrependNativeChar(s, '-'); }, "-x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRStringRef> text = MutableString("x"), other = NativeString("abcd");
        ASSERT_TRUE(c.run(text.Get(), other.Get()));
        EXPECT_EQ(BytesOf(text.Get()), c.expected);
    }
}

TEST(StringMutation, ChangesOfAStringByItself)
{
    // The source of each change here is the very buffer being changed. An operation that moved or
    // freed its units before reading the source would insert damaged text.
    ZRAutoRef<ZRStringRef> text = MutableString("abc");
    ASSERT_TRUE(ZRStringAppend(text.Get(), text.Get()));
    EXPECT_EQ(BytesOf(text.Get()), "abcabc");
    // The source is all six units: "abc", then "abcabc", then the remaining "abc" make twelve.
    ASSERT_TRUE(ZRStringInsert(text.Get(), 3, text.Get()));
    EXPECT_EQ(BytesOf(text.Get()), "abcabcabcabc");
    // Nine of the twelve units give way to a copy of all twelve, and the three left behind follow:
    // 12 + 3 = 15.
    ASSERT_TRUE(ZRStringReplace(text.Get(), {0, 9}, text.Get()));
    EXPECT_EQ(BytesOf(text.Get()), "abcabcabcabcabc");
    // Cut back to "ab" first. Padding at index 1 with two copies of itself then gives a, "abab",
    // b.
    ASSERT_TRUE(ZRStringSubstring(text.Get(), {0, 2}));
    ASSERT_TRUE(ZRStringPad(text.Get(), 1, 2, text.Get()));
    EXPECT_EQ(BytesOf(text.Get()), "aababb");
    // Text, pattern and replacement are one object. The single match is the whole text, replaced
    // by itself, so nothing may change.
    ASSERT_TRUE(ZRStringFindAndReplace(text.Get(), text.Get(), text.Get(), kZRStringOptionExact));
    EXPECT_EQ(BytesOf(text.Get()), "aababb");

    // The same overlap with UTF-16 storage, where a unit takes two bytes.
    ZRAutoRef<ZRStringRef> wide = MutableUnits(u"\u03A9x");
    ASSERT_TRUE(ZRStringPrepend(wide.Get(), wide.Get()));
    EXPECT_EQ(UnitsOf(wide.Get()), u"\u03A9x\u03A9x");
}

TEST(StringMutation, AppendsAgreeWithAModelAcrossGrowthAndWidening)
{
    // Short native appends fill the room a buffer has before it grows; a wide text or a long one
    // takes the general path. The text, its storage and its claims must match after every step.
    struct Step {
        const char* name;
        std::u16string units;
        bool unicode;  // made as UTF-16 storage
    };
    // Long enough to take the general path instead of the short native append.
    const std::u16string longText(300, u'q');
    // The order matters: the steps before U+03A9 keep the text native, and the last one appends
    // native units to text that has become UTF-16. "de" is held as UTF-16 although it fits the
    // native set, so it must not widen a native text.
    const Step steps[] = {
        {"native into empty", u"ab", false}, {"empty", u"", false},       {"one char", u"c", false},
        {"long native", longText, false},   {"native held as UTF-16", u"de", true},
        {"wide", u"\u03A9", true},          {"native after wide", u"fg", false},
    };
    // Despite the flag's name the second start is U+00E9, which is still in the native set; native
    // storage is expected until U+03A9 arrives.
    for (bool startWide : {false, true}) {
        ZRAutoRef<ZRStringRef> text = startWide ? MutableUnits(u"\u00E9") : MutableString("");
        std::u16string model = startWide ? u"\u00E9" : u"";
        for (int round = 0; round < 40; ++round) {
            for (const Step& step : steps) {
                SCOPED_TRACE(std::string(step.name) + " round " + std::to_string(round));
                // The long piece is appended in the first round alone. Later rounds add 8 units
                // each in small pieces, so the buffer fills up and grows at many different
                // lengths.
                if (round > 0 && step.units.size() > 2)
                    continue;
                ZRAutoRef<ZRStringRef> piece = step.unicode ? UnicodeString(step.units) : CharsString(step.units);
                ASSERT_TRUE(ZRStringAppend(text.Get(), piece.Get()));
                model += step.units;
                ASSERT_EQ(UnitsOf(text.Get()), model);
                // The listed characters are the native ones that the steps and the start can bring
                // in. Finding another one, which can be U+03A9 alone, means that the text has to
                // be UTF-16.
                bool allNative = model.find_first_not_of(u"abcdefgq\u00E9") == std::u16string::npos;
                EXPECT_EQ(ZRStringIsNative(text.Get()), allNative);
                ExpectClaimsHold(text.Get());
            }
        }
    }
}

TEST(StringMutation, ChangesLeaveEarlierCopiesAlone)
{
    ZRAutoRef<ZRStringRef> text = MutableString("hello world"), copy;
    // Taken while the text is still untouched, so the copy may share its units with the text. The
    // three changes below must not show through it.
    ASSERT_TRUE(ZRStringCopy(text.Get(), copy.Out()));
    ZRAutoRef<ZRStringRef> o = NativeString("o"), zero = NativeString("0");
    ASSERT_TRUE(ZRStringFindAndReplace(text.Get(), o.Get(), zero.Get(), kZRStringOptionExact));
    // After the zeros are in, the text is "hell0 w0rld"; this drops the h, and uppercasing gives
    // the expected result.
    ASSERT_TRUE(ZRStringRemove(text.Get(), {0, 1}));
    ASSERT_TRUE(ZRStringUppercase(text.Get(), nullptr));
    EXPECT_EQ(BytesOf(text.Get()), "ELL0 W0RLD");
    EXPECT_EQ(BytesOf(copy.Get()), "hello world");
}

// A sole holder that freezes its string and thaws it again to append (as a module loop building
// text does) finds the room it had: appending into it needs no memory.
// Whatever one holder does to its string, and whatever an accessor does to a shared immutable
// string, the text every other holder reads, and pointers lent to it before, stay as they were.
TEST(StringMutation, ChangesNeverReachOtherHolders)
{
    // Used for changes and for accessors alike; a false answer from the function ends the test.
    struct Change {
        const char* name;
        bool (*apply)(ZRStringRef);
    };
    // The texts below have at least four units and hold a b in either case, so the ranges and
    // patterns here find something to work on.
    static constexpr Change kChanges[] = {
        {"append", [](ZRStringRef s) { return ZRStringAppend(s, ZRSTR("x")); }},
        {"append wide", [](ZRStringRef s) { return ZRStringAppendChars(s, u"\u03a9", 1); }},
        {"insert pair", [](ZRStringRef s) { return ZRStringInsertCodepoint(s, 1, 0x1F600); }},
        {"remove",
         [](ZRStringRef s) {
             return ZRStringRemove(s, {0, 1});
         }},
        {"substring",
         [](ZRStringRef s) {
             return ZRStringSubstring(s, {1, 2});
         }},
        {"replace",
         [](ZRStringRef s) {
             return ZRStringReplace(s, {0, 1}, ZRSTR("y"));
         }},
        {"pad", [](ZRStringRef s) { return ZRStringPad(s, 1, 2, ZRSTR(",")); }},
        {"find and replace",
         [](ZRStringRef s) { return ZRStringFindAndReplace(s, ZRSTR("B"), ZRSTR(""), kZRStringOptionCaseless); }},
        {"find and replace char",
         [](ZRStringRef s) { return ZRStringFindAndReplaceChar(s, 'B', 'q', kZRStringOptionCaseless); }},
        {"find and replace char wide",
         [](ZRStringRef s) { return ZRStringFindAndReplaceChar(s, 'b', 0x1F600, kZRStringOptionExact); }},
        {"uppercase", [](ZRStringRef s) { return ZRStringUppercase(s, nullptr); }},
        {"lowercase", [](ZRStringRef s) { return ZRStringLowercase(s, nullptr); }},
        {"fold", [](ZRStringRef s) { return ZRStringFold(s, kZRStringOptionCaseless); }},
        {"numeric value", [](ZRStringRef s) { return ZRStringSetNumericValue(s, 5.0); }},
    };
    // Accessors, which may convert an immutable string's storage in place.
    static constexpr Change kAccessors[] = {
        {"nativize", [](ZRStringRef s) { return ZRStringNativize(s) || true; }},
        {"UTF-16 pointer", [](ZRStringRef s) { return ZRStringGetCharPtr(s) != nullptr; }},
        {"C string", [](ZRStringRef s) { return ZRStringGetCString(s) != nullptr; }},
    };
    // Two texts that fit the native set, one with a Greek letter, one with a surrogate pair, and
    // one with U+0130, whose full lowercase is longer than itself. The changes thus meet both
    // storages and a length that moves.
    static constexpr std::u16string_view kTexts[] = {u"abcb", u"ab\u00E9cB", u"ab\u03b1cb", u"a\U0001F600bcb",
                                                     u"Ab\u0130b"};
    for (std::u16string_view text : kTexts) {
        for (const Change& change : kChanges) {
            // In the first pass the changed string comes straight from the shared immutable one.
            // In the second it first gets text of its own, which a snapshot and a second mutable
            // copy then hold as well.
            for (bool changeTheCopy : {true, false}) {
                SCOPED_TRACE(testing::Message() << change.name << (changeTheCopy ? " of a copy" : " of the source")
                                                << ", text " << (&text - kTexts));
                // A shared immutable string with a pointer lent from it, a mutable copy, and a
                // snapshot and a second mutable copy of that one once it has changed.
                ZRAutoRef<ZRStringRef> shared = CharsString(text), changing, snapshot, sibling;
                const bool native = ZRStringIsNative(shared.Get());
                // UTF-16 units are read as plain bytes here, so one comparison serves both
                // storages.
                const char* lent = native ? ZRStringGetNativeCharPtr(shared.Get())
                                          : reinterpret_cast<const char*>(ZRStringGetCharPtr(shared.Get()));
                const std::u16string before = UnitsOf(shared.Get());
                // Keeps the bytes themselves, two for each unit of UTF-16, because the pointer
                // alone could not show whether its target was overwritten.
                const std::string lentBytes(lent, before.size() * (native ? 1 : 2));
                ASSERT_TRUE(ZRStringMutableCopy(shared.Get(), changing.Out()));
                if (!changeTheCopy) {
                    ASSERT_TRUE(ZRStringAppend(changing.Get(), ZRSTR("")));  // it now has text of its own
                    ASSERT_TRUE(ZRStringCopy(changing.Get(), snapshot.Out()));
                    ASSERT_TRUE(ZRStringMutableCopy(snapshot.Get(), sibling.Out()));
                }
                // Whatever the change does to its own string, the checks that follow look at the
                // other holders first.
                ASSERT_TRUE(change.apply(changing.Get()));
                EXPECT_EQ(UnitsOf(shared.Get()), before);
                // Reads through the pointer lent before the change. The shared string is still
                // held, so its units must be where they were.
                EXPECT_EQ(std::string(lent, lentBytes.size()), lentBytes);
                // Empty when the copy itself was changed, as no snapshot was taken in that pass.
                if (snapshot) {
                    EXPECT_EQ(UnitsOf(snapshot.Get()), before);
                    EXPECT_EQ(UnitsOf(sibling.Get()), before);
                }
                ExpectClaimsHold(changing.Get());
                ExpectClaimsHold(shared.Get());
            }
        }
        for (const Change& accessor : kAccessors) {
            SCOPED_TRACE(testing::Message() << accessor.name << ", text " << (&text - kTexts));
            // One text with three holders: the string itself, an immutable copy and a mutable
            // copy.
            ZRAutoRef<ZRStringRef> shared = CharsString(text), copy, mutableCopy;
            ASSERT_TRUE(ZRStringCopy(shared.Get(), copy.Out()));
            ASSERT_TRUE(ZRStringMutableCopy(shared.Get(), mutableCopy.Out()));
            const std::u16string before = UnitsOf(shared.Get());
            // The storage may change in this call, but the text that the three holders read may
            // not.
            ASSERT_TRUE(accessor.apply(shared.Get()));
            EXPECT_EQ(UnitsOf(shared.Get()), before);
            EXPECT_EQ(UnitsOf(copy.Get()), before);
            EXPECT_EQ(UnitsOf(mutableCopy.Get()), before);
            ExpectClaimsHold(shared.Get());
        }
    }
}

TEST(StringMutation, ASoleHolderRefreezingKeepsItsRoom)
{
    // Taken out of the automatic reference because the calls below consume a reference and hand
    // one back. The test therefore owns it by hand and releases it at the end.
    ZRStringRef text = MutableString("").Take();
    for (int i = 0; i < 100; ++i)  // one at a time, which leaves room to spare
        ASSERT_TRUE(ZRStringAppendNativeChars(text, "x", 1));
    ZRAutoRef<ZRStringRef> more = NativeString("y");
    // Four rounds of freezing and thawing, so that room lost a little at a time would show as
    // well.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ZRStringRef frozen, thawed;
        // As the test is the sole holder, the call freezes the string in place; the next line
        // checks that the same object comes back. A new object would not have the old buffer's
        // room.
        ASSERT_TRUE(ZRStringCopyAndRelease(text, &frozen));
        ASSERT_EQ(frozen, text);
        ASSERT_FALSE(ZRStringIsMutable(frozen));
        // Thawing a string with one holder gives the same object back, too, with its spare room
        // still there.
        ASSERT_TRUE(ZRStringMutableCopyAndRelease(frozen, &thawed));
        ASSERT_EQ(thawed, text);
        // Arms the next allocation to fail. The append must succeed with the failure still
        // pending, which proves that it did not try to allocate.
        ZRTestingFailAllocation(1);
        EXPECT_TRUE(ZRStringAppend(text, more.Get()));
        EXPECT_TRUE(ZRTestingAllocationFailurePending());
        // Must be disarmed before the next round, or the failure would strike an unrelated call.
        ZRTestingFailAllocation(0);
        ZRErrorReset();
    }
    EXPECT_EQ(BytesOf(text), std::string(100, 'x') + "yyyy");
    ZRValueRelease(text);
}

TEST(StringMutation, RemoveAndReplace)
{
    struct Case {
        std::u16string text;
        ZRRange range;
        std::u16string with;  // "-" removes
        std::u16string expected;
    };
    // A range that overruns is cut at the end, and one of length 0 makes the replacement an
    // insertion: {1, 0} puts the new character between a and b. Replacing with an empty text has
    // the same result as removing.
    const Case kCases[] = {
        {u"abc", {1, 1}, u"XYZ", u"aXYZc"},
        {u"abc", {1, 1}, u"", u"ac"},
        {u"abc", {1, 1}, u"-", u"ac"},
        {u"abc", {0, 99}, u"z", u"z"},
        {u"abc", {5, 2}, u"z", u"abcz"},  // a range past the end replaces nothing at the end
        {u"abc", {1, 0}, u"\u03A9", u"a\u03A9bc"},
        {u"\u03A9bc", {0, 1}, u"a", u"abc"},
        {u"\u03A9bc", {1, 0xFFFFFFFFu}, u"-", u"\u03A9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "range {" << c.range.offset << ", " << c.range.length << "}");
        ZRAutoRef<ZRStringRef> text = MutableUnits(c.text);
        // The dash marks a call of the remove function; an empty replacement still goes through
        // replace, so both ways of deleting are covered.
        if (c.with == u"-") {
            ASSERT_TRUE(ZRStringRemove(text.Get(), c.range));
        } else {
            ZRAutoRef<ZRStringRef> with = CharsString(c.with);
            ASSERT_TRUE(ZRStringReplace(text.Get(), c.range, with.Get()));
        }
        EXPECT_EQ(UnitsOf(text.Get()), c.expected);
        ExpectClaimsHold(text.Get());
    }
}

// What a comparison learnt of the text before a change must not decide about the text after it.
TEST(StringMutation, KeptRangeComparesByItsNewText)
{
    struct Case {
        std::u16string text;
        // The range that stays, in units: after the emoji of two units, {2, 2} keeps the letter
        // and its mark.
        ZRRange keep;
        std::string native;  // what the kept text equals
        ZRStringOptions options;
    };
    // Each text starts out unequal to the native one and becomes equal once the rest is cut away.
    // The later rows need the option for it: a decomposed letter equals U+00E9 under
    // normalisation, and a capital one under folding.
    const Case kCases[] = {
        {u"\u03A9a", {1, 1}, "a", kZRStringOptionExact},
        {u"a\u03A9", {0, 1}, "a", kZRStringOptionExact},
        {u"\U0001F600e\u0301", {2, 2}, "\xE9", kZRStringOptionNormalized},
        {u"\u03A9E\u0301", {1, 2}, "\xE9", kZRStringOptionFolded},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "keep {" << c.keep.offset << ", " << c.keep.length << "}");
        ZRAutoRef<ZRStringRef> text = MutableUnits(c.text), native = NativeString(c.native);
        // More than a check that the texts differ: this comparison lets the string learn about its
        // text before the cut.
        EXPECT_FALSE(ZRStringIsEqualTo(text.Get(), native.Get(), c.options));
        ASSERT_TRUE(ZRStringSubstring(text.Get(), c.keep));
        // Asked both ways round, since either string may be the one whose knowledge decides the
        // comparison.
        EXPECT_TRUE(ZRStringIsEqualTo(text.Get(), native.Get(), c.options));
        EXPECT_TRUE(ZRStringIsEqualTo(native.Get(), text.Get(), c.options));
        ExpectClaimsHold(text.Get());
    }
}

TEST(StringMutation, RemovingShrinksAMostlyEmptyBuffer)
{
    ZRAutoRef<ZRStringRef> text = MutableString(std::string(5000, 'x'));
    // Leaves the first 10 and the last 10 of 5000 units.
    ASSERT_TRUE(ZRStringRemove(text.Get(), {10, 4980}));
    EXPECT_EQ(BytesOf(text.Get()), std::string(20, 'x'));
    // Looks into the string's private record and pins the exact capacity, so a change to the
    // shrinking rule has to change this number with it.
    EXPECT_EQ(ZRStringResolved(text.Get())->m_capacity, 128u);
    // The smaller buffer must still be a working one: the append goes on from the 20 units kept.
    ASSERT_TRUE(ZRStringAppendNativeChars(text.Get(), "yz", 2));
    EXPECT_EQ(BytesOf(text.Get()), std::string(20, 'x') + "yz");
}

TEST(StringMutation, Pad)
{
    ZRAutoRef<ZRStringRef> text = MutableString("ab"), dots = NativeString(".."), omega = UnicodeString(u"\u03A9");
    // Three copies of the two dots go in before the b: 1 + 6 + 1 = 8 units.
    ASSERT_TRUE(ZRStringPad(text.Get(), 1, 3, dots.Get()));
    EXPECT_EQ(BytesOf(text.Get()), "a......b");
    // An index past the end pads at the end, and a pad outside the native set widens the text.
    ASSERT_TRUE(ZRStringPad(text.Get(), 99, 2, omega.Get()));
    EXPECT_EQ(UnitsOf(text.Get()), u"a......b\u03A9\u03A9");
    // Zero copies are a valid request that changes nothing; 8 + 2 = 10 units remain.
    ASSERT_TRUE(ZRStringPad(text.Get(), 0, 0, omega.Get()));
    EXPECT_EQ(ZRStringGetLength(text.Get()), 10u);
    // A null pad is the caller's mistake, not an invitation to leave units unwritten.
    EXPECT_FALSE(ZRStringPad(text.Get(), 0, 4, nullptr));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(ZRStringGetLength(text.Get()), 10u);
    // Past the longest string: out of memory, the text as it was.
    EXPECT_FALSE(ZRStringPad(text.Get(), 0, 0x40000000, dots.Get()));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(ZRStringGetLength(text.Get()), 10u);
}

TEST(StringMutation, FindAndReplace)
{
    struct Case {
        std::u16string text;
        std::u16string pattern;
        std::u16string replacement;
        ZRStringOptions options;
        std::u16string expected;
        // Not simply whether the result would fit: the "oox" row ends with native characters alone
        // yet stays UTF-16, because replacing does not narrow the storage.
        bool native;  // the storage afterwards
    };
    // Matches are taken from the left and do not overlap, so five letters a hold two matches of
    // "aa" and one is left over. Replacing a comma by a comma and a space shows that the
    // replacement is not searched again. A decomposed letter matches U+00E9 under the folded
    // option but not under the caseless one.
    const Case kCases[] = {
        {u"aaaa", u"aa", u"b", kZRStringOptionExact, u"bb", true},
        {u"aaaaa", u"aa", u"b", kZRStringOptionExact, u"bba", true},
        {u"aAa", u"A", u"x", kZRStringOptionCaseless, u"xxx", true},
        {u"aAa", u"A", u"x", kZRStringOptionExact, u"axa", true},
        {u"abc", u"", u"x", kZRStringOptionExact, u"abc", true},  // an empty pattern is never found
        {u"", u"a", u"x", kZRStringOptionExact, u"", true},
        {u"a,b,c", u",", u", ", kZRStringOptionFolded, u"a, b, c", true},
        {u"\u00C9t\u00E9", u"\u00E9", u"e", kZRStringOptionCaseless, u"ete", true},
        {u"banana", u"an", u"\u03A9", kZRStringOptionExact, u"b\u03A9\u03A9a", false},
        {u"banana", u"\u03A9", u"x", kZRStringOptionExact, u"banana", true},  // cannot occur: untouched
        {u"\u03A9\u03C9x", u"\u03C9", u"o", kZRStringOptionCaseless, u"oox", false},
        {u"xE\u0301y", u"\u00E9", u"e", kZRStringOptionFolded, u"xey", false},
        {u"xE\u0301y", u"\u00E9", u"e", kZRStringOptionCaseless, u"xE\u0301y", false},
        {u"ab", u"ab", u"", kZRStringOptionExact, u"", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << ", text of " << c.text.size());
        ZRAutoRef<ZRStringRef> text = MutableUnits(c.text);
        ZRAutoRef<ZRStringRef> pattern = CharsString(c.pattern), replacement = CharsString(c.replacement);
        ASSERT_TRUE(ZRStringFindAndReplace(text.Get(), pattern.Get(), replacement.Get(), c.options));
        EXPECT_EQ(UnitsOf(text.Get()), c.expected);
        EXPECT_EQ(ZRStringIsNative(text.Get()), c.native);
        ExpectClaimsHold(text.Get());
    }
}

TEST(StringMutation, FindAndReplaceOfLongText)
{
    // 3000 matches, each one unit longer after the replacement, so the text has to grow by 3000
    // units in total.
    std::string source, expected;
    for (int i = 0; i < 3000; ++i) {
        source += "word" + std::to_string(i) + " ";
        expected += "WORD:" + std::to_string(i) + " ";
    }
    ZRAutoRef<ZRStringRef> text = MutableString(source), pattern = NativeString("word"), with = NativeString("WORD:");
    ASSERT_TRUE(ZRStringFindAndReplace(text.Get(), pattern.Get(), with.Get(), kZRStringOptionExact));
    EXPECT_EQ(BytesOf(text.Get()), expected);
    ZRAutoRef<ZRStringRef> wide;
    // The same ASCII text, widened byte by byte into UTF-16 storage, to take the other route
    // through the replacement.
    ASSERT_TRUE(ZRStringMutableCopy(UnicodeString(std::u16string(source.begin(), source.end())).Get(), wide.Out()));
    // Under folding the new "WORD:" would itself match the pattern, so the expected text comes out
    // only if replaced parts are not searched again.
    ASSERT_TRUE(ZRStringFindAndReplace(wide.Get(), pattern.Get(), with.Get(), kZRStringOptionFolded));
    EXPECT_EQ(UnitsOf(wide.Get()), std::u16string(expected.begin(), expected.end()));
}

TEST(StringMutation, FindAndReplaceChar)
{
    struct Case {
        std::u16string text;
        // A code point, not a unit: 0x1F600 matches both halves of a pair together.
        uint32_t pattern;
        uint32_t replacement;
        ZRStringOptions options;
        std::u16string expected;
        bool native;
    };
    // The row with 0x110000, which is above the highest code point, checks that such a pattern
    // does not end up matching the replacement character U+FFFD. As with whole strings, "ban"
    // stays in UTF-16 although it would now fit native storage.
    const Case kCases[] = {
        {u"banana", u'a', 0x3A9, kZRStringOptionExact, u"b\u03A9n\u03A9n\u03A9", false},
        {u"banana", u'a', u'o', kZRStringOptionExact, u"bonono", true},
        {u"bAnana", u'a', u'o', kZRStringOptionCaseless, u"bonono", true},
        {u"b\u03A9n", 0x3A9, u'a', kZRStringOptionExact, u"ban", false},
        {u"\U0001F600x\U0001F600", 0x1F600, u'y', kZRStringOptionExact, u"yxy", false},
        {u"\U0001F600", 0xD83D, u'y', kZRStringOptionExact, u"\U0001F600", false},  // a pair is never split
        {u"a\uFFFD", 0x110000, u'y', kZRStringOptionExact, u"a\uFFFD", false},     // no text holds it
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "pattern " << c.pattern << ", replacement " << c.replacement);
        ZRAutoRef<ZRStringRef> text = MutableUnits(c.text);
        ASSERT_TRUE(ZRStringFindAndReplaceChar(text.Get(), c.pattern, c.replacement, c.options));
        EXPECT_EQ(UnitsOf(text.Get()), c.expected);
        EXPECT_EQ(ZRStringIsNative(text.Get()), c.native);
        ExpectClaimsHold(text.Get());
    }
}

TEST(StringMutation, CaseChanges)
{
    struct Case {
        std::u16string text;
        // Picks the call below; whatever is neither "lower" nor "upper" goes to the fold.
        const char* operation;
        std::u16string expected;
    };
    // Several rows leave the one-to-one path. U+00DF becomes two letters in uppercase, and the
    // capitals of U+00FF and U+00B5 are U+0178 and U+039C, so a byte table alone could not do the
    // native text.
    const Case kCases[] = {
        {u"Hello \u00C9t\u00E9 \u00FF", "lower", u"hello \u00E9t\u00E9 \u00FF"},
        {u"Hello \u00C9t\u00E9 \u00FF", "upper", u"HELLO \u00C9T\u00C9 \u0178"},
        {u"Hello \u00C9t\u00E9", "fold", u"hello \u00E9t\u00E9"},
        {u"stra\u00DFe \u03C9", "upper", u"STRASSE \u03A9"},  // full mapping: the length changes
        {u"\u00B5\u03A9", "upper", u"\u039C\u03A9"},           // the micro sign leaves the native set
        {u"\u0130\u03A3", "fold", u"i\u03C3"},  // each code point's simple lowercase
        // Native text whose uppercase is not in the native set, or is longer.
        {u"stra\u00DFe", "upper", u"STRASSE"},
        {u"\u00B5m", "upper", u"\u039CM"},
        {u"\u0192x", "upper", u"\u0191X"},
        {u"\u00B5\u00DF\u0192", "lower", u"\u00B5\u00DF\u0192"},
    };
    for (const Case& c : kCases) {
        // Text that can be native is tried in both storages, which must give the same text.
        for (bool wide : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.operation << (wide ? " in UTF-16" : ""));
            ZRAutoRef<ZRStringRef> text = MutableUnits(c.text);
            if (wide) {
                // Replaces the string just built with a mutable copy of UTF-16 text, even where
                // the characters fit the native set.
                ASSERT_TRUE(ZRStringMutableCopy(UnicodeString(c.text).Get(), text.Out()));
            }
            std::string operation = c.operation;
            if (operation == "lower")
                ASSERT_TRUE(ZRStringLowercase(text.Get(), nullptr));
            else if (operation == "upper")
                ASSERT_TRUE(ZRStringUppercase(text.Get(), nullptr));
            else
                ASSERT_TRUE(ZRStringFold(text.Get(), kZRStringOptionFolded));
            EXPECT_EQ(UnitsOf(text.Get()), c.expected);
            ExpectClaimsHold(text.Get());
        }
    }
    ZRAutoRef<ZRStringRef> text = MutableString("ABC");
    // The normalising option does not ask for case folding, so capitals stay as they are.
    ASSERT_TRUE(ZRStringFold(text.Get(), kZRStringOptionNormalized));
    EXPECT_EQ(BytesOf(text.Get()), "ABC");
}

TEST(StringMutation, EveryChangeEndsAWatch)
{
    struct Case {
        const char* change;
        bool (*apply)(ZRStringRef);
    };
    // Folding is here although "abc" and the Greek text are lowercase already: a fold that leaves
    // the text equal is still expected to end the watch.
    static constexpr Case kCases[] = {
        {"append", [](ZRStringRef s) { return ZRStringAppend(s, ZRSTR("x")); }},
        {"append chars", [](ZRStringRef s) { return ZRStringAppendChars(s, u"\u03a9", 1); }},
        {"prepend", [](ZRStringRef s) { return ZRStringPrependNativeChar(s, 'x'); }},
        {"insert", [](ZRStringRef s) { return ZRStringInsertCodepoint(s, 1, 0x1F600); }},
        {"remove", [](ZRStringRef s) { return ZRStringRemove(s, ZRRange{0, 1}); }},
        {"substring", [](ZRStringRef s) { return ZRStringSubstring(s, ZRRange{1, 2}); }},
        {"replace", [](ZRStringRef s) { return ZRStringReplace(s, ZRRange{0, 1}, ZRSTR("y")); }},
        {"pad", [](ZRStringRef s) { return ZRStringPad(s, 1, 2, ZRSTR(",")); }},
        {"find and replace",
         [](ZRStringRef s) { return ZRStringFindAndReplace(s, ZRSTR("b"), ZRSTR("zz"), kZRStringOptionExact); }},
        {"find and replace char",
         [](ZRStringRef s) { return ZRStringFindAndReplaceChar(s, 'b', 'q', kZRStringOptionExact); }},
        {"uppercase", [](ZRStringRef s) { return ZRStringUppercase(s, nullptr); }},
        {"fold", [](ZRStringRef s) { return ZRStringFold(s, kZRStringOptionCaseless); }},
    };
    for (bool wide : {false, true}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.change << (wide ? " of UTF-16 text" : ""));
            ZRAutoRef<ZRStringRef> text = wide ? MutableUnits(u"ab\u03b1c") : MutableString("abc");
            // Started anew on a new string for each change, so that one change cannot hide that
            // another fails to end the watch.
            ZRStringWatch(text.Get());
            // Scanning, and lending the text to an immutable copy, change nothing.
            ZRAutoRef<ZRStringRef> copy;
            ASSERT_TRUE(ZRStringCopy(text.Get(), copy.Out()));
            ZRStringIsTrivial(text.Get());
            // The check that the watch still holds must come before the change; without it, a
            // watch that had ended early would pass the last check for the wrong reason.
            EXPECT_TRUE(ZRStringIsUnchangedSinceWatch(text.Get()));
            ASSERT_TRUE(c.apply(text.Get()));
            EXPECT_FALSE(ZRStringIsUnchangedSinceWatch(text.Get()));
        }
    }
    // A new string is never watched, even in the record of a watched one just freed.
    ZRStringRef freed;
    ASSERT_TRUE(ZRStringCreateWithNativeChars("abc", 3, &freed));
    ZRStringWatch(freed);
    // Frees a string while it is watched, so the one created next may be given the same memory
    // with the old watch still written in it.
    ZRValueRelease(freed);
    EXPECT_FALSE(ZRStringIsUnchangedSinceWatch(NativeString("abd").Get()));
}

TEST(StringMutation, ReversedCopies)
{
    struct Case {
        std::u16string text;
        std::u16string expected;
    };
    // Whole characters are turned round, not units: the mark stays after its letter and the emoji
    // keeps its halves in order. A reversal unit by unit would put the mark first and break the
    // pair.
    const Case kCases[] = {
        {u"", u""},
        {u"a", u"a"},
        {u"abc", u"cba"},
        {u"ae\u0301", u"e\u0301a"},
        {u"x\U0001F600y", u"y\U0001F600x"},
        {u"\u03A9\u03C9", u"\u03C9\u03A9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " units");
        ZRAutoRef<ZRStringRef> text = UnicodeString(c.text), reversed;
        ASSERT_TRUE(ZRStringCopyReversed(text.Get(), reversed.Out()));
        EXPECT_EQ(UnitsOf(reversed.Get()), c.expected);
        EXPECT_FALSE(ZRStringIsMutable(reversed.Get()));
        ExpectClaimsHold(reversed.Get());
    }
    // The result is immutable even when the source is a mutable string.
    ZRAutoRef<ZRStringRef> native = MutableString("abc"), reversed;
    ASSERT_TRUE(ZRStringCopyReversed(native.Get(), reversed.Out()));
    EXPECT_EQ(BytesOf(reversed.Get()), "cba");
    EXPECT_FALSE(ZRStringIsMutable(reversed.Get()));
}

// The elements of an array stored under 1, 2, 3 ... as texts.
std::vector<std::u16string> IndexedElements(ZRArrayRef array)
{
    std::vector<std::u16string> elements;
    // Goes up from 1 and stops at the first missing index, so a gap would cut the list short.
    for (int32_t index = 1;; ++index) {
        ZRValueRef value;
        if (!ZRArrayFetchValueAtIndex(array, index, &value))
            break;
        elements.push_back(UnitsOf(static_cast<ZRStringRef>(value)));
    }
    // Catches what the walk cannot see: entries after a gap, or entries under other keys, make the
    // array's count larger than the elements found.
    EXPECT_EQ(elements.size(), ZRArrayGetCount(array));
    return elements;
}

TEST(StringSplit, ElementsUnderIndices)
{
    struct Case {
        const char* text;
        const char* delimiter;
        ZRStringOptions options;
        std::vector<std::u16string> elements;
    };
    // A delimiter at the very end adds no empty element, so "a,b," gives two. Delimiters at the
    // start or next to each other do add one.
    const Case kCases[] = {
        {"a,b,", ",", kZRStringOptionExact, {u"a", u"b"}},
        {"a,,b", ",", kZRStringOptionExact, {u"a", u"", u"b"}},
        {",a", ",", kZRStringOptionExact, {u"", u"a"}},
        {"x", ",", kZRStringOptionExact, {u"x"}},
        {"aXbxc", "x", kZRStringOptionCaseless, {u"a", u"b", u"c"}},
        {"a<>b<>", "<>", kZRStringOptionExact, {u"a", u"b"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRAutoRef<ZRStringRef> text = NativeString(c.text), delimiter = NativeString(c.delimiter);
        ZRAutoRef<ZRArrayRef> array;
        // With a null second delimiter the elements are stored under indices from 1, not under
        // keys.
        ASSERT_TRUE(ZRStringSplit(text.Get(), delimiter.Get(), nullptr, c.options, array.Out()));
        EXPECT_FALSE(ZRArrayIsMutable(array.Get()));
        EXPECT_EQ(IndexedElements(array.Get()), c.elements);
    }
    ZRAutoRef<ZRArrayRef> empty;
    // An empty text gives no elements at all, and the result is the shared empty array itself,
    // compared by identity below.
    ASSERT_TRUE(ZRStringSplit(kZREmptyString, kZRCommaString, nullptr, kZRStringOptionExact, empty.Out()));
    EXPECT_EQ(empty.Get(), kZREmptyArray);
}

TEST(StringSplit, KeyedElements)
{
    // One text for four rules: a repeated key keeps its last value, an element without the second
    // delimiter gets an empty value, the first "=" alone separates so "4=5" stays whole, and keys
    // that differ in case are different keys.
    ZRAutoRef<ZRStringRef> text = NativeString("a=1,b=2,c,a=3,B=4=5"), equals = NativeString("=");
    ZRAutoRef<ZRArrayRef> array;
    ASSERT_TRUE(ZRStringSplit(text.Get(), kZRCommaString, equals.Get(), kZRStringOptionExact, array.Out()));
    struct Expected {
        const char* key;
        const char* value;
    };
    const Expected kExpected[] = {{"a", "3"}, {"b", "2"}, {"c", ""}, {"B", "4=5"}};
    // Five elements but four entries, since the second a replaces the first.
    EXPECT_EQ(ZRArrayGetCount(array.Get()), std::size(kExpected));
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(e.key);
        ZRValueRef value;
        ASSERT_TRUE(ZRArrayFetchValue(array.Get(), true, ZRNAME(e.key), &value));
        EXPECT_TRUE(ZRStringIsEqualToCString(static_cast<ZRStringRef>(value), e.value, kZRStringOptionExact));
    }
}

// A comma before a combining mark ends an element, as it ends an item, under the exact option
// only: under the others it is part of a character.
TEST(StringSplit, DelimitersBeforeMarksSplitAsItemsDo)
{
    // Both an "=" and a comma stand directly before a combining mark; the last comma and the last
    // "=" do not. So one text has delimiters that depend on the option and others that do not.
    ZRAutoRef<ZRStringRef> text = UnicodeString(u"k=\u0301v,\u0301w,x=y"), equals = NativeString("=");
    for (ZRStringOptions options :
         {kZRStringOptionExact, kZRStringOptionNormalized, kZRStringOptionCaseless, kZRStringOptionFolded}) {
        SCOPED_TRACE(testing::Message() << "options " << options);
        const bool exact = options == kZRStringOptionExact;
        const std::vector<std::u16string> elements = exact
                                                         ? std::vector<std::u16string>{u"k=\u0301v", u"\u0301w", u"x=y"}
                                                         : std::vector<std::u16string>{u"k=\u0301v,\u0301w", u"x=y"};
        ZRAutoRef<ZRArrayRef> array;
        ASSERT_TRUE(ZRStringSplit(text.Get(), kZRCommaString, nullptr, options, array.Out()));
        EXPECT_EQ(IndexedElements(array.Get()), elements);
        ZRAutoRef<ZRProperListRef> list;
        ASSERT_TRUE(ZRStringSplitByDelimiter(text.Get(), kZRCommaString, options, list.Out()));
        // Compares the number of items alone; that splitting into an array and into a list agree
        // element by element is checked by the random test below.
        EXPECT_EQ(ZRProperListGetLength(list.Get()), elements.size());
        ZRAutoRef<ZRArrayRef> keyed;
        ASSERT_TRUE(ZRStringSplit(text.Get(), kZRCommaString, equals.Get(), options, keyed.Out()));
        ZRValueRef value = nullptr;
        // Under the other options the first "=" is part of a character and separates nothing, so
        // there is no entry under "k" to find.
        EXPECT_EQ(ZRArrayFetchValue(keyed.Get(), true, ZRNAME("k"), &value), exact);
        if (exact) {
            EXPECT_EQ(UnitsOf(static_cast<ZRStringRef>(value)), u"\u0301v");
        }
        // The last element is cut the same way under all four options.
        ASSERT_TRUE(ZRArrayFetchValue(keyed.Get(), true, ZRNAME("x"), &value));
        EXPECT_EQ(UnitsOf(static_cast<ZRStringRef>(value)), u"y");
    }
}

TEST(StringSplit, DivideAndChunks)
{
    ZRAutoRef<ZRStringRef> head, tail;
    ZRAutoRef<ZRStringRef> pair = NativeString("key:value");
    // The delimiter goes into neither part.
    ASSERT_TRUE(ZRStringDivideAtChar(pair.Get(), ':', kZRStringOptionExact, head.Out(), tail.Out()));
    EXPECT_EQ(BytesOf(head.Get()), "key");
    EXPECT_EQ(BytesOf(tail.Get()), "value");
    ZRAutoRef<ZRStringRef> whole = NativeString("keyvalue");
    // Without the delimiter the head is the whole text and the tail is the shared empty string
    // itself, not merely an empty one.
    ASSERT_TRUE(ZRStringDivideAtChar(whole.Get(), ':', kZRStringOptionExact, head.Out(), tail.Out()));
    EXPECT_EQ(BytesOf(head.Get()), "keyvalue");
    EXPECT_EQ(tail.Get(), kZREmptyString);
    ZRAutoRef<ZRStringRef> emoji = UnicodeString(u"a\U0001F600b");
    ASSERT_TRUE(ZRStringDivideAtChar(emoji.Get(), 0x1F600, kZRStringOptionExact, head.Out(), tail.Out()));
    EXPECT_EQ(UnitsOf(tail.Get()), u"b");  // both units of the pair are left out
    // Dividing at an index drops the unit at that index: the colon is unit 3 and is in neither
    // half.
    ASSERT_TRUE(ZRStringDivideAtIndex(pair.Get(), 3, head.Out(), tail.Out()));
    EXPECT_EQ(BytesOf(head.Get()), "key");
    EXPECT_EQ(BytesOf(tail.Get()), "value");
    // The text has 9 units, so 9 is the first index with nothing left to drop. From there on the
    // head is the whole text.
    for (uint32_t index : {9u, 10u, 0xFFFFFFFFu}) {
        ASSERT_TRUE(ZRStringDivideAtIndex(pair.Get(), index, head.Out(), tail.Out()));
        EXPECT_EQ(BytesOf(head.Get()), "key:value");
        EXPECT_EQ(tail.Get(), kZREmptyString);
    }

    struct Case {
        std::u16string text;
        uint32_t delimiter;
        // Offset and length as a pair, because std::pair brings the comparison that checking the
        // whole list at once needs.
        std::vector<std::pair<uint32_t, uint32_t>> chunks;
    };
    // An empty text gives one empty chunk here, whereas splitting it into an array gives no
    // elements; a text that is just one delimiter gives one empty chunk as well. In the row with
    // "?" the chunk {2, 2} holds b and U+03A9, which must not be taken for a question mark.
    const Case kCases[] = {
        {u"a,b,c", ',', {{0, 1}, {2, 1}, {4, 1}}},
        {u"a,b,", ',', {{0, 1}, {2, 1}}},
        {u"", ',', {{0, 0}}},
        {u",", ',', {{0, 0}}},
        {u"a,,b", ',', {{0, 1}, {2, 0}, {3, 1}}},
        // A delimiter without a native form, and a last character without one: the count and the
        // walk agree however the characters are stored.
        {u"a\u03A9b\u03A9", 0x3A9, {{0, 1}, {2, 1}}},
        {u"a?b\u03A9", '?', {{0, 1}, {2, 2}}},
        {u"a\U0001F600b", 0x1F600, {{0, 1}, {3, 1}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " units, delimiter " << c.delimiter);
        ZRAutoRef<ZRStringRef> text = CharsString(c.text);
        // The call allocates the ranges and hands them over, so the test frees them after copying
        // them out.
        ZRRange* ranges = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(ZRStringBreakIntoChunks(text.Get(), c.delimiter, kZRStringOptionExact, &ranges, &count));
        std::vector<std::pair<uint32_t, uint32_t>> chunks;
        for (uint32_t i = 0; i < count; ++i)
            chunks.emplace_back(ranges[i].offset, ranges[i].length);
        EXPECT_EQ(chunks, c.chunks);
        ZRMemoryDeallocate(ranges);
    }
}

TEST(StringSplit, LineEndings)
{
    struct Case {
        std::u16string text;
        ZRLineEndingStyle style;
        uint32_t options;
        std::u16string expected;
        ZRLineEndingStyle detected;
    };
    // The detected style is that of the first line ending, so CR LF followed by CR reports CR LF.
    // A text without line endings, or with separators alone, reports a line feed. With its option
    // set, U+2028 becomes U+000B whatever the style is, while U+2029 becomes the style's own
    // ending; without its option U+2029 stays.
    const Case kCases[] = {
        {u"a\r\nb\rc", kZRLineEndingStyleLineFeed, 0, u"a\nb\nc", kZRLineEndingStyleCarriageReturnLineFeed},
        {u"a\nb\r", kZRLineEndingStyleCarriageReturnLineFeed, 0, u"a\r\nb\r\n", kZRLineEndingStyleLineFeed},
        {u"a\rb\n", kZRLineEndingStyleCarriageReturn, 0, u"a\rb\r", kZRLineEndingStyleCarriageReturn},
        {u"plain", kZRLineEndingStyleCarriageReturn, 0, u"plain", kZRLineEndingStyleLineFeed},
        {u"a\u2028b\u2029c", kZRLineEndingStyleCarriageReturn, kZRLineEndingOptionLineSeparators,
         u"a\u000Bb\u2029c", kZRLineEndingStyleLineFeed},
        {u"a\u2028b\u2029c", kZRLineEndingStyleCarriageReturnLineFeed,
         kZRLineEndingOptionLineSeparators | kZRLineEndingOptionParagraphSeparators, u"a\u000Bb\r\nc",
         kZRLineEndingStyleLineFeed},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " units, style " << c.style);
        ZRAutoRef<ZRStringRef> text = CharsString(c.text), normalized;
        // Preset to a number of the test's own, so a call that left the style unwritten would have
        // this compared with the expected one.
        ZRLineEndingStyle detected = ZRLineEndingStyle(9);
        ASSERT_TRUE(ZRStringNormalizeLineEndings(text.Get(), c.style, c.options, normalized.Out(), &detected));
        EXPECT_EQ(UnitsOf(normalized.Get()), c.expected);
        EXPECT_EQ(detected, c.detected);
        EXPECT_FALSE(ZRStringIsMutable(normalized.Get()));
        // The source keeps its text; the new endings are in the result alone.
        EXPECT_EQ(UnitsOf(text.Get()), c.text);
    }
}

// Splitting and chunking random texts over random delimiters, against a plain model of the walk;
// under the sanitizers this also checks that no write leaves its array.
TEST(StringSplit, RandomTextsAgreeWithAModel)
{
    // The first six pieces can be delimiters. The last two occur in texts only, which gives the
    // walk a native character beyond ASCII and a surrogate pair to pass over.
    const std::u16string kPieces[] = {u"a", u"b", u",", u";", u"?", u"\u03A9", u"\u00E9", u"\U0001F600"};
    // The seed is fixed and the numbers are reduced with a plain remainder, so each run tries the
    // same 400 texts and a failing round can be repeated.
    std::mt19937 random(77);
    for (int round = 0; round < 400; ++round) {
        std::u16string text;
        for (size_t n = random() % 16; n > 0; --n)
            text += kPieces[random() % std::size(kPieces)];
        char16_t delimiterUnit = kPieces[random() % 6][0];
        SCOPED_TRACE(testing::Message() << "round " << round << ", delimiter " << uint32_t(delimiterUnit));
        ZRAutoRef<ZRStringRef> string = CharsString(text);

        // The model searches from behind the last delimiter and stops when it reaches the end, so
        // a final delimiter adds no empty piece. "a,," gives "a" and an empty piece, not two empty
        // ones.
        std::vector<std::u16string> model;
        for (size_t from = 0; from < text.size();) {
            size_t at = text.find(delimiterUnit, from);
            size_t end = at == std::u16string::npos ? text.size() : at;
            model.push_back(text.substr(from, end - from));
            from = at == std::u16string::npos ? text.size() : at + 1;
        }

        ZRRange* ranges = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(ZRStringBreakIntoChunks(string.Get(), delimiterUnit, kZRStringOptionExact, &ranges, &count));
        // The one place where chunks and model differ: an empty text has one chunk but no model
        // piece, which is why the loop below skips it.
        ASSERT_EQ(count, text.empty() ? 1u : model.size());
        for (uint32_t i = 0; i < count && !text.empty(); ++i)
            EXPECT_EQ(text.substr(ranges[i].offset, ranges[i].length), model[i]);
        ZRMemoryDeallocate(ranges);

        std::u16string delimiterText(1, delimiterUnit);
        ZRAutoRef<ZRStringRef> delimiter = CharsString(delimiterText);
        ZRAutoRef<ZRArrayRef> array;
        ASSERT_TRUE(ZRStringSplit(string.Get(), delimiter.Get(), nullptr, kZRStringOptionExact, array.Out()));
        EXPECT_EQ(IndexedElements(array.Get()), model);
        ZRAutoRef<ZRProperListRef> list;
        ASSERT_TRUE(ZRStringSplitByDelimiter(string.Get(), delimiter.Get(), kZRStringOptionExact, list.Out()));
        std::vector<std::u16string> elements;
        // The iteration starts from 0, and the call keeps its place in this variable.
        uint64_t iterator = 0;
        for (ZRValueRef element; ZRProperListIterate(list.Get(), &iterator, &element);)
            elements.push_back(UnitsOf(static_cast<ZRStringRef>(element)));
        // Array, list and chunks are all held against the one model, so they must also agree with
        // each other.
        EXPECT_EQ(elements, model);
    }
}

TEST(StringMutation, AllocationFailuresLeaveTheText)
{
    struct Case {
        const char* name;
        bool (*run)(ZRStringRef text);
    };
    // The functions run on a text held as UTF-16 because of its U+03C9. The rows that pad or
    // replace need room for new text, and each change must first stop sharing with the copy.
    static const Case kCases[] = {
        {"prepend wide", [](ZRStringRef t) { return ZRStringPrependChars(t, u"\u03A9", 1); }},
        {"replace", [](ZRStringRef t) { return ZRStringReplace(t, {1, 1}, kZRTrueString); }},
        {"pad", [](ZRStringRef t) { return ZRStringPad(t, 1, 100, kZRTrueString); }},
        {"find and replace native",
         [](ZRStringRef t) { return ZRStringFindAndReplace(t, kZRCommaString, kZRTrueString, kZRStringOptionExact); }},
        {"find and replace folded",
         [](ZRStringRef t) { return ZRStringFindAndReplace(t, kZRCommaString, kZRTrueString, kZRStringOptionFolded); }},
        {"replace char wide",
         [](ZRStringRef t) { return ZRStringFindAndReplaceChar(t, ',', 0x3A9, kZRStringOptionExact); }},
        {"uppercase", [](ZRStringRef t) { return ZRStringUppercase(t, nullptr); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Builds a new string for each n and lets the nth allocation of the change fail, so a
        // failed run cannot influence the next one.
        for (uint64_t n = 1;; ++n) {
            ZRAutoRef<ZRStringRef> text = MutableUnits(u"a,b,\u00E9\u03C9"), copy;
            ASSERT_TRUE(ZRStringCopy(text.Get(), copy.Out()));  // the change must first take its own text
            std::u16string before = UnitsOf(text.Get());
            // Armed after the string and its copy exist, so the count begins with the change
            // itself.
            ZRTestingFailAllocation(n);
            bool done = c.run(text.Get());
            // Tells whether the failure was really used. If it is still pending, the change made
            // fewer than n allocations.
            bool injected = !ZRTestingAllocationFailurePending();
            ZRTestingFailAllocation(0);
            // Checked after success and failure alike: the copy must not notice the change in
            // either case.
            EXPECT_EQ(UnitsOf(copy.Get()), before);
            if (done) {
                EXPECT_FALSE(ZRErrorIsPending());
                // Success with the failure unused means that each allocation of the change has had
                // its turn, so the sweep ends. Success although an allocation failed means that
                // the change managed without it; the next n is still to be tried.
                if (!injected)
                    break;
                continue;
            }
            EXPECT_TRUE(ZRErrorIsPending()) << "allocation " << n;
            ZRErrorReset();
            // A failed change must leave the old text whole, not partly changed.
            EXPECT_EQ(UnitsOf(text.Get()), before) << "allocation " << n;
            // Ends the otherwise unbounded loop if a change goes on failing however late the
            // allocation is.
            ASSERT_LT(n, 50u);
        }
    }
}

}  // namespace
