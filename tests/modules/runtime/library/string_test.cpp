/*
 * Exercises chunk functions over strings, which index either by char, meaning a grapheme cluster,
 * or by UTF-16 code unit, along with joining, replacing, comparing, splitting and combining.
 * Indices start at 1, and negative ones count from the end. Text and Utf8Of carry strings in and
 * out as UTF-8, so results compare as plain strings. A bad index is reported as a pending error
 * that TakeError collects. Store and exec functions rewrite a reference that the test owns and
 * must release. The last test uses random text to check that different ways of reaching the same
 * char agree.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "library_test_support.h"
#include "modules/standard_library.h"

namespace {

// Not a possible result for the strings used here, so finding it in an output shows that nothing
// was written.
constexpr uint32_t kUntouched = 999;
// "e" and a combining acute accent: one char, two code units.
const std::string kAccented = "e\xCC\x81";

TEST(Char, IndicesCountGraphemeClusters)
{
    // Three chars but four code units: a, e, the accent and b. The differing counts show which of
    // the two a function indexes by.
    ZRAutoRef<ZRStringRef> word = Text("a" + kAccented + "b");
    int32_t count = 0;
    ZRCharEvalNumberOfCharsIn(word.Get(), &count);
    EXPECT_EQ(count, 3);
    uint32_t units = 0;
    ZRCodeunitEvalNumberOfCodeunitsIn(word.Get(), &units);
    EXPECT_EQ(units, 4u);

    struct Case {
        int32_t first;
        int32_t last;
        std::string chars;
        bool refused;
    };
    // With three chars, -1 is b and -2 the accented e. A first index above the last names the
    // empty place before it, and is accepted up to one past the end: 4 to 1 is empty, 6 to 2 is
    // refused. Index 0 is refused, and so is 2 to 4, whose last char does not exist.
    const Case cases[] = {
        {2, 2, kAccented, false}, {-1, -1, "b", false}, {-2, -2, kAccented, false}, {1, 2, "a" + kAccented, false},
        {0, 0, "", true},         {4, 4, "", true},     {2, 4, "", true},           {3, 1, "", false},
        {4, 1, "", false},        {6, 2, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " to " << c.last);
        ZRAutoRef<ZRStringRef> fetched;
        ZRCharFetchCharRangeOf(c.first, c.last, word.Get(), fetched.Out());
        EXPECT_EQ(TakeError(), c.refused ? "chunk index out of range" : "");
        // A refused fetch and an empty range both compare as an empty string; the error above
        // tells them apart.
        EXPECT_EQ(fetched ? Utf8Of(fetched.Get()) : "", c.chars);
    }
    ZRAutoRef<ZRStringRef> unit;
    ZRCodeunitFetchCodeunitOf(3, word.Get(), unit.Out());
    EXPECT_EQ(Utf8Of(unit.Get()), "\xCC\x81");
    ZRCharFetchLastCharOf(word.Get(), unit.Out());
    EXPECT_EQ(Utf8Of(unit.Get()), "b");
}

TEST(Char, StoresAndDeletesReplaceWholeClusters)
{
    ZRAutoRef<ZRStringRef> x = Text("xy");
    using Change = void (*)(ZRStringRef value, ZRStringRef * target);
    struct Case {
        const char* what;
        Change change;
        // Where an escape is followed by the letter b, the literal is split in two, since b is a
        // hex digit and would be read as part of the escape.
        std::string result;
        const char* error;
    };
    // Changes by char replace the accented e whole, while changes by unit can split it: storing at
    // unit 3 swaps only the accent and gives aexyb, and deleting unit 2 leaves the accent on the
    // a. A range such as 4 to 1 is empty, so storing there inserts, here at the end. The limit is
    // one past the end, 4 by char and 5 by unit. Reversing keeps clusters intact, so the accent
    // stays on its e.
    const Case cases[] = {
        {"char 2", [](ZRStringRef v, ZRStringRef* t) { ZRCharStoreCharOf(v, 2, t); }, "axyb", ""},
        {"chars 1 to 2", [](ZRStringRef v, ZRStringRef* t) { ZRCharStoreCharRangeOf(v, 1, 2, t); }, "xyb", ""},
        {"first char", [](ZRStringRef v, ZRStringRef* t) { ZRCharStoreFirstCharOf(v, t); }, "xy" + kAccented + "b", ""},
        {"last char", [](ZRStringRef v, ZRStringRef* t) { ZRCharStoreLastCharOf(v, t); }, "a" + kAccented + "xy", ""},
        {"delete char 2", [](ZRStringRef, ZRStringRef* t) { ZRCharExecDeleteCharOf(2, t); }, "ab", ""},
        {"delete 2 to 3", [](ZRStringRef, ZRStringRef* t) { ZRCharExecDeleteCharRangeOf(2, 3, t); }, "a", ""},
        {"delete first", [](ZRStringRef, ZRStringRef* t) { ZRCharExecDeleteFirstCharOf(t); }, kAccented + "b", ""},
        {"delete last", [](ZRStringRef, ZRStringRef* t) { ZRCharExecDeleteLastCharOf(t); }, "a" + kAccented, ""},
        {"char 4", [](ZRStringRef v, ZRStringRef* t) { ZRCharStoreCharOf(v, 4, t); }, "", "chunk index out of range"},
        {"chars 4 to 1", [](ZRStringRef v, ZRStringRef* t) { ZRCharStoreCharRangeOf(v, 4, 1, t); },
         "a" + kAccented + "bxy", ""},
        {"chars 9 to 1", [](ZRStringRef v, ZRStringRef* t) { ZRCharStoreCharRangeOf(v, 9, 1, t); }, "",
         "chunk index out of range"},
        {"delete 5 to 1", [](ZRStringRef, ZRStringRef* t) { ZRCharExecDeleteCharRangeOf(5, 1, t); }, "",
         "chunk index out of range"},
        {"units 5 to 1", [](ZRStringRef v, ZRStringRef* t) { ZRCodeunitStoreCodeunitRangeOf(v, 5, 1, t); },
         "a" + kAccented + "bxy", ""},
        {"units 6 to 1", [](ZRStringRef v, ZRStringRef* t) { ZRCodeunitStoreCodeunitRangeOf(v, 6, 1, t); }, "",
         "chunk index out of range"},
        {"unit 3", [](ZRStringRef v, ZRStringRef* t) { ZRCodeunitStoreCodeunitOf(v, 3, t); }, "aexyb", ""},
        {"delete unit 2", [](ZRStringRef, ZRStringRef* t) { ZRCodeunitExecDeleteCodeunitOf(2, t); },
         "a\xCC\x81"
         "b",
         ""},
        {"delete last unit", [](ZRStringRef, ZRStringRef* t) { ZRCodeunitExecDeleteLastCodeunitOf(t); },
         "a" + kAccented, ""},
        {"unit 0", [](ZRStringRef, ZRStringRef* t) { ZRCodeunitExecDeleteCodeunitOf(0, t); }, "",
         "chunk index out of range"},
        {"reverse", [](ZRStringRef, ZRStringRef* t) { ZRStringExecReverseCharsOf(t); }, "b" + kAccented + "a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRStringRef target = Text("a" + kAccented + "b").Take();
        // Kept only to compare pointers: a refused change must leave the very same string in
        // target.
        ZRStringRef before = target;
        c.change(x.Get(), &target);
        EXPECT_EQ(TakeError(), c.error);
        if (*c.error != '\0') {
            EXPECT_EQ(target, before);
            EXPECT_EQ(Utf8Of(target), "a" + kAccented + "b");
        } else {
            EXPECT_EQ(Utf8Of(target), c.result);
            EXPECT_FALSE(ZRStringIsMutable(target));
        }
        ZRValueRelease(target);
    }
}

TEST(Char, OffsetsCountCharsFromTheStartAndUnitsFromThePart)
{
    ZRAutoRef<ZRStringRef> abcabc = Text("abcabc"), c = Text("c"), empty = Text(""),
                           accented = Text(kAccented + "x" + kAccented + "x"), x = Text("x");
    // kWhole searches all of the target and ignores the index; the other two search the part after
    // or before it.
    enum Part { kWhole, kAfter, kBefore };
    struct Case {
        bool chars;
        Part part;
        bool isLast;
        ZRStringRef needle;
        ZRStringRef target;
        int32_t index;
        uint32_t offset;
        bool refused;
    };
    // In abcabc, searching after 3 finds c at 3 by unit, counted from the start of the part, but
    // at 6 by char, counted from the start of the string. Searching before an index runs
    // backwards: before 7 the first c is 6 and the last is 3. The accepted indices differ too:
    // after takes 0 and refuses 7, before takes 7 and refuses 0. An offset of 0 means not found,
    // and an empty needle gives it as well.
    const Case cases[] = {
        {false, kAfter, false, c.Get(), abcabc.Get(), 3, 3, false},
        {true, kAfter, false, c.Get(), abcabc.Get(), 3, 6, false},
        {false, kBefore, false, c.Get(), abcabc.Get(), 3, 0, false},
        {true, kBefore, false, c.Get(), abcabc.Get(), 3, 0, false},
        {true, kBefore, false, c.Get(), abcabc.Get(), 7, 6, false},
        {true, kBefore, true, c.Get(), abcabc.Get(), 7, 3, false},
        {true, kBefore, false, c.Get(), abcabc.Get(), 0, kUntouched, true},
        {false, kBefore, false, c.Get(), abcabc.Get(), 0, kUntouched, true},
        {true, kAfter, false, c.Get(), abcabc.Get(), 0, 3, false},
        {true, kAfter, false, c.Get(), abcabc.Get(), 7, kUntouched, true},
        {true, kWhole, false, c.Get(), abcabc.Get(), 0, 3, false},
        {true, kWhole, true, c.Get(), abcabc.Get(), 0, 6, false},
        {false, kWhole, true, c.Get(), abcabc.Get(), 0, 6, false},
        {true, kWhole, false, empty.Get(), abcabc.Get(), 0, 0, false},
        {false, kWhole, false, empty.Get(), abcabc.Get(), 0, 0, false},
        {true, kWhole, true, x.Get(), accented.Get(), 0, 4, false},
        {false, kWhole, true, x.Get(), accented.Get(), 0, 6, false},
        {true, kAfter, false, x.Get(), accented.Get(), 2, 4, false},
        {false, kAfter, false, x.Get(), accented.Get(), 2, 1, false},
        {false, kAfter, false, x.Get(), accented.Get(), 3, 3, false},
        {true, kBefore, false, x.Get(), accented.Get(), 4, 2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.chars ? "chars" : "units") << " part " << k.part << " last " << k.isLast
                                        << " index " << k.index << " in " << Utf8Of(k.target));
        // A search without a match writes 0, so only a refused one leaves this value in place.
        uint32_t offset = kUntouched;
        if (k.part == kWhole)
            k.chars ? ZRCharEvalOffsetOfChars(k.isLast, k.needle, k.target, &offset)
                    : ZRCodeunitEvalOffsetOfCodeunits(k.isLast, k.needle, k.target, &offset);
        else if (k.part == kAfter)
            k.chars ? ZRCharEvalOffsetOfCharsAfter(k.isLast, k.needle, k.index, k.target, &offset)
                    : ZRCodeunitEvalOffsetOfCodeunitsAfter(k.isLast, k.needle, k.index, k.target, &offset);
        else
            k.chars ? ZRCharEvalOffsetOfCharsBefore(k.isLast, k.needle, k.index, k.target, &offset)
                    : ZRCodeunitEvalOffsetOfCodeunitsBefore(k.isLast, k.needle, k.index, k.target, &offset);
        EXPECT_EQ(TakeError(), k.refused ? "chunk index out of range" : "");
        EXPECT_EQ(offset, k.offset);
    }
}

TEST(Char, CodesAndCharsOfCodes)
{
    struct Case {
        std::u16string units;
        uint32_t code;
        bool refused;
    };
    // The char must be a single code point, not just a single cluster, so e with a combining
    // accent is refused. A surrogate pair is joined: 0xD83D and 0xDE00 give 0x10000 + 0x3D * 0x400
    // + 0x200 = 0x1F600. A surrogate alone returns its own value, but a pair in the wrong order
    // counts as two.
    const Case cases[] = {
        {u"A", 65, false},
        {u"\xD83D\xDE00", 0x1F600, false},
        {std::u16string(1, char16_t(0xD800)), 0xD800, false},
        {u"e\x0301", 0, true},
        {u"", 0, true},
        {u"ab", 0, true},
        {u"\xDE00\xD83D", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " length " << c.units.size());
        ZRAutoRef<ZRStringRef> text;
        // Built from code units because UTF-8 has no form for a lone surrogate.
        ASSERT_TRUE(ZRStringCreateWithChars(c.units.data(), uint32_t(c.units.size()), text.Out()));
        uint32_t code = kUntouched;
        ZRStringEvalCodeOfChar(text.Get(), &code);
        EXPECT_EQ(TakeError(), c.refused ? "not a single code character" : "");
        EXPECT_EQ(code, c.refused ? kUntouched : c.code);
    }

    ZRAutoRef<ZRStringRef> character;
    ZRStringEvalCharWithCode(65, character.Out());
    EXPECT_EQ(Utf8Of(character.Get()), "A");
    // 65536 is the first code that needs a surrogate pair, 0xD800 and 0xDC00, which are the
    // decimal 55296 and 56320 below.
    ZRStringEvalCharWithCode(65536, character.Out());
    ASSERT_EQ(ZRStringGetLength(character.Get()), 2u);
    char16_t units[2];
    ZRStringGetChars(character.Get(), {0, 2}, units);
    EXPECT_EQ(units[0], 55296);
    EXPECT_EQ(units[1], 56320);
    uint32_t code = 0;
    ZRStringEvalCodeOfChar(character.Get(), &code);
    EXPECT_EQ(code, 65536u);
    // One past 0x10FFFF, the last Unicode code point. The reference ends up empty instead of
    // keeping the earlier char.
    ZRStringEvalCharWithCode(1114112, character.Out());
    EXPECT_EQ(TakeError(), "code out of range");
    EXPECT_FALSE(character);
}

TEST(Char, MembershipNeedsOneChar)
{
    ZRAutoRef<ZRStringRef> word = Text("a" + kAccented + "b"), e = Text("e"), accented = Text(kAccented),
                           ab = Text("ab");
    bool among = true;
    // Membership compares whole chars, so a bare e is not among them, although Contains finds it
    // further down. Starting from true proves that false was written.
    ZRCharEvalIsAmongTheCharsOf(e.Get(), word.Get(), &among);
    EXPECT_FALSE(among);
    ZRCharEvalIsAmongTheCharsOf(accented.Get(), word.Get(), &among);
    EXPECT_TRUE(among);
    ZRCharEvalIsAmongTheCharsOf(ab.Get(), word.Get(), &among);
    EXPECT_EQ(TakeError(), "needle must be a single char");

    bool answer = false;
    ZRCharEvalContains(word.Get(), e.Get(), &answer);
    EXPECT_TRUE(answer);
    ZRCharEvalBeginsWith(word.Get(), ab.Get(), &answer);
    EXPECT_FALSE(answer);
    ZRCodeunitEvalEndsWith(word.Get(), word.Get(), &answer);
    EXPECT_TRUE(answer);
}

TEST(Char, RepeatsYieldCharsAndUnits)
{
    ZRAutoRef<ZRStringRef> word = Text("a" + kAccented + "\xF0\x9F\x98\x80"), ascii = Text("hi");
    struct Case {
        ZRStringRef text;
        bool chars;
        std::vector<std::string> pieces;
    };
    // The emoji is one char but two code units, and each half shows as a question mark when
    // stepping by unit.
    const Case cases[] = {
        {word.Get(), true, {"a", kAccented, "\xF0\x9F\x98\x80"}},
        {ascii.Get(), true, {"h", "i"}},
        {ascii.Get(), false, {"h", "i"}},
        {word.Get(), false, {"a", "e", "\xCC\x81", "?", "?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8Of(c.text));
        uintptr_t iterator = 0;
        ZRStringRef piece;
        std::vector<std::string> pieces;
        // Each step hands over a piece that the loop must release and moves the iterator, which
        // has to start at 0.
        while (c.chars ? ZRCharRepeatForEachChar(&iterator, &piece, c.text)
                       : ZRCodeunitRepeatForEachCodeunit(&iterator, &piece, c.text)) {
            // A lone surrogate has no UTF-8 form of its own; it shows as "?".
            bool lone =
                !c.chars && ZRStringGetLength(piece) == 1 && (ZRStringGetCodepointAtIndex(piece, 0) & 0xF800) == 0xD800;
            // Masking with 0xF800 keeps the top five bits of a code unit, so 0xD800 to 0xDFFF
            // match: 0xDE00 becomes 0xD800. By char the emoji comes as a full pair and converts
            // normally.
            pieces.push_back(lone ? "?" : Utf8Of(piece));
            ZRValueRelease(piece);
        }
        EXPECT_EQ(pieces, c.pieces);
        // The iterator counts code units in both modes and ends at the length of the text.
        EXPECT_EQ(iterator, ZRStringGetLength(c.text));
    }
}

TEST(String, JoiningReplacingAndCase)
{
    ZRAutoRef<ZRStringRef> left = Text("Straße"), right = Text("i"), joined;
    ZRStringEvalConcatenate(left.Get(), right.Get(), joined.Out());
    EXPECT_EQ(Utf8Of(joined.Get()), "Straßei");
    ZRStringEvalConcatenateWithSpace(left.Get(), right.Get(), joined.Out());
    EXPECT_EQ(Utf8Of(joined.Get()), "Straße i");
    // Upper case can lengthen a string: the sharp s becomes SS, so six letters turn into seven.
    ZRStringEvalUppercaseOf(left.Get(), joined.Out());
    EXPECT_EQ(Utf8Of(joined.Get()), "STRASSE");
    ZRAutoRef<ZRStringRef> dotted = Text("I");
    ZRStringEvalLowercaseOf(dotted.Get(), joined.Out());
    EXPECT_EQ(Utf8Of(joined.Get()), "i");

    // A null target counts as an empty string for both put functions.
    ZRStringRef target = nullptr;
    ZRStringExecPutStringBefore(left.Get(), &target);
    EXPECT_EQ(Utf8Of(target), "Straße");
    ZRStringExecPutStringAfter(right.Get(), &target);
    ZRStringExecPutStringBefore(right.Get(), &target);
    EXPECT_EQ(Utf8Of(target), "iStraßei");
    ZRAutoRef<ZRStringRef> pattern = Text("i"), replacement = Text("<>"), upperI = Text("I");
    // Replaces both matches, one at each end, after which a pattern with no match leaves the text
    // as it is.
    ZRStringExecReplace(pattern.Get(), replacement.Get(), &target);
    EXPECT_EQ(Utf8Of(target), "<>Straße<>");
    ZRStringExecReplace(upperI.Get(), replacement.Get(), &target);
    EXPECT_EQ(Utf8Of(target), "<>Straße<>");
    ZRValueRelease(target);

    target = nullptr;
    ZRStringExecPutStringAfter(right.Get(), &target);
    EXPECT_EQ(Utf8Of(target), "i");
    ZRValueRelease(target);

    // A register holds nothing as the null value.
    target = reinterpret_cast<ZRStringRef>(ZRValueRetain(kZRNull));
    ZRStringExecPutStringBefore(right.Get(), &target);
    ASSERT_EQ(ZRValueGetTypeCode(target), kZRValueTypeCodeString);
    EXPECT_EQ(Utf8Of(target), "i");
    ZRValueRelease(target);
}

TEST(String, ComparisonsAreExact)
{
    ZRAutoRef<ZRStringRef> a = Text("a"), upperA = Text("A"), ab = Text("ab"), composed = Text("\xC3\xA9"),
                           decomposed = Text(kAccented);
    struct Case {
        ZRStringRef left;
        ZRStringRef right;
        bool equal;
        bool less;
        bool greater;
    };
    // The order follows code values, so a at 97 is above A at 65, and a prefix comes before the
    // longer string. The two spellings of the accented e look alike but are not normalized: 0xE9
    // is above the plain e at 0x65.
    const Case cases[] = {
        {a.Get(), upperA.Get(), false, false, true},
        {a.Get(), ab.Get(), false, true, false},
        {ab.Get(), ab.Get(), true, false, false},
        {composed.Get(), decomposed.Get(), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8Of(c.left) + " / " + Utf8Of(c.right));
        bool equal, notEqual, less, greater;
        ZRStringEvalIsEqualTo(c.left, c.right, &equal);
        ZRStringEvalIsNotEqualTo(c.left, c.right, &notEqual);
        ZRStringEvalIsLessThan(c.left, c.right, &less);
        ZRStringEvalIsGreaterThan(c.left, c.right, &greater);
        EXPECT_EQ(equal, c.equal);
        EXPECT_EQ(notEqual, !c.equal);
        EXPECT_EQ(less, c.less);
        EXPECT_EQ(greater, c.greater);
    }
    ZRAutoRef<ZRStringRef> empty, newline;
    ZRStringEvalEmpty(empty.Out());
    // The shared constant itself is expected, not just a string of length zero.
    EXPECT_EQ(empty.Get(), kZREmptyString);
    ZRCharEvalNewlineCharacter(newline.Out());
    EXPECT_EQ(Utf8Of(newline.Get()), "\n");
}

TEST(TypeConvert, SplittingAndCombining)
{
    ZRAutoRef<ZRStringRef> text = Text("a,b,,c"), comma = Text(","), empty = Text("");
    // The two adjacent commas keep an empty piece between them, which makes four pieces and lets
    // combining restore the text exactly. These functions return the new reference, which the
    // ZRAutoRef takes over.
    ZRAutoRef<ZRProperListRef> pieces(ZRTypeConvertExecSplitStringByDelimiter(text.Get(), comma.Get()));
    ASSERT_TRUE(pieces);
    EXPECT_EQ(ZRProperListGetLength(pieces.Get()), 4u);
    ZRAutoRef<ZRStringRef> combined(ZRTypeConvertExecCombineListWithDelimiter(pieces.Get(), comma.Get()));
    EXPECT_EQ(Utf8Of(combined.Get()), "a,b,,c");

    // Empty text gives no pieces at all rather than one empty piece, and combining an empty list
    // gives an empty string back.
    pieces.Reset(ZRTypeConvertExecSplitStringByDelimiter(empty.Get(), comma.Get()));
    EXPECT_EQ(ZRProperListGetLength(pieces.Get()), 0u);
    combined.Reset(ZRTypeConvertExecCombineListWithDelimiter(kZREmptyProperList, comma.Get()));
    EXPECT_EQ(Utf8Of(combined.Get()), "");

    ZRAutoRef<ZRNumberRef> one = Integer(1);
    ZRAutoRef<ZRProperListRef> mixed = ListOf({text.Get(), one.Get()});
    combined.Reset(ZRTypeConvertExecCombineListWithDelimiter(mixed.Get(), comma.Get()));
    EXPECT_FALSE(combined);
    EXPECT_EQ(TakeError(), "cannot combine list with non-string elements");
}

}  // namespace

namespace {

// Fetching single chars in any order agrees with fetching the same one-char ranges, which map
// the string afresh every time, and a repeat over the chars steps as many times as the string
// counts chars: for text of combining marks, surrogate pairs, CR LF and emoji.
TEST(Char, SingleFetchesAgreeWithRanges)
{
    // Neighbouring pieces can merge, as when the lone combining mark lands behind a letter, so the
    // number of chars is asked for and not taken from the number of pieces.
    static const std::u16string kPieces[] = {
        u"a",      u"e\x0301",      u"\xD83D\xDE00", u"\r\n", u"\r", u"\x0301", u"\xD83D\xDC69\x200D\xD83D\xDCBB",
        u"\xD800", u"z\x0308\x0301"};
    // A fixed seed makes mt19937 produce the same numbers in each run, so a failing round can be
    // repeated.
    std::mt19937 random(20261215);
    for (int round = 0; round < 20; ++round) {
        std::u16string units;
        size_t pieces = random() % 40;
        for (size_t i = 0; i < pieces; ++i)
            units += kPieces[random() % std::size(kPieces)];
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateUnicodeWithChars(units.data(), uint32_t(units.size()), text.Out()));
        int32_t count = 0;
        ZRCharEvalNumberOfCharsIn(text.Get(), &count);
        int32_t repeated = 0;
        uintptr_t iterator = 0;
        for (ZRStringRef piece; ZRCharRepeatForEachChar(&iterator, &piece, text.Get()); ++repeated)
            ZRValueRelease(piece);
        EXPECT_EQ(repeated, count);
        std::vector<int32_t> indices;
        // Covers 0 and two indices beyond each end: a count of 3 gives -5 to 5, in which 0, 4, 5,
        // -4 and -5 name no char.
        for (int32_t i = -count - 2; i <= count + 2; ++i)
            indices.push_back(i);
        // Shuffling makes the single fetches jump back and forth, so an answer that wrongly
        // depended on the previous fetch would show.
        std::shuffle(indices.begin(), indices.end(), random);
        for (int32_t index : indices) {
            SCOPED_TRACE(testing::Message() << "round " << round << " index " << index << " of " << count);
            ZRAutoRef<ZRStringRef> single, range;
            ZRCharFetchCharOf(index, text.Get(), single.Out());
            // Taken at once, so that the range fetch starts with no error pending and the two
            // errors can be compared.
            std::string singleError = TakeError();
            ZRCharFetchCharRangeOf(index, index, text.Get(), range.Out());
            EXPECT_EQ(singleError, TakeError());
            ASSERT_EQ(bool(single), bool(range));
            if (single) {
                EXPECT_TRUE(ZRStringIsEqualTo(single.Get(), range.Get(), kZRStringOptionExact));
            }
        }
    }
}

}  // namespace
