// Locales, their break iterators and collation: iterator boundaries of each kind, true-word
// stepping, the collation option bits, and sort keys that order as comparisons do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/locale.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "foundation/unicode.h"

namespace {

// Collects the boundaries from the iterator's current position to the end of its text.
// ZRBreakIteratorNext reports only the boundaries that follow, so the leading 0 is put in by hand;
// an empty text therefore gives {0}. Call it on an iterator whose text was just set, since it
// starts from wherever the iterator stands and leaves it at the end.
std::vector<int32_t> Boundaries(ZRBreakIteratorRef iterator)
{
    std::vector<int32_t> boundaries{0};
    for (int32_t next; (next = ZRBreakIteratorNext(iterator)) != -1;)
        boundaries.push_back(next);
    return boundaries;
}

// Nothing is created here first, so the default locale must already exist when a test body runs;
// the tests below pass it without checking it. The retain is paired with a release, which leaves
// its count as it was.
TEST(Locale, DefaultLocaleIsMadeAtStartUp)
{
    ASSERT_NE(kZRDefaultLocale, nullptr);
    ZRLocaleRef locale = ZRLocaleRetain(kZRDefaultLocale);
    ZRLocaleRelease(locale);
}

// Uppercasing shows which locale the id led to: Turkish turns i into the dotted capital U+0130,
// where most locales give a plain I.
TEST(Locale, FromWindowsLocaleIds)
{
    ZRLocaleRef locale;
    ASSERT_TRUE(ZRLocaleCreateWithLCID(0x041F, &locale));  // Turkish
    char16_t* out;
    uint32_t count;
    // The function allocates the result and hands it over, so it is freed below with
    // ZRMemoryDeallocate.
    ASSERT_TRUE(ZRUnicodeUppercase(locale, u"i", 1, &out, &count));
    EXPECT_EQ(std::u16string(out, count), u"\u0130");
    ZRMemoryDeallocate(out);
    ZRLocaleRelease(locale);

    // The variable still holds the pointer released above, so after this refused id it must be
    // neither used nor released again.
    EXPECT_FALSE(ZRLocaleCreateWithLCID(0xFFFF, &locale));
    EXPECT_TRUE(ZRErrorIsPending());
    // A pending error outlasts the call that raised it; left here, it would upset a later check
    // that none is pending.
    ZRErrorReset();
}

// Copies a string's text out as UTF-16 units for comparison with a literal. The buffer is sized
// first because ZRStringGetChars fills storage the caller provides.
std::u16string TextOf(ZRStringRef string)
{
    std::u16string text(ZRStringGetLength(string), u'\0');
    ZRStringGetChars(string, {0, uint32_t(text.size())}, text.data());
    return text;
}

TEST(Locale, NamesAndDisplayNames)
{
    // The expected text is the locale called name, written in the language of the one called
    // display. A name without a region, such as ja, gives the language alone, with no parentheses.
    struct Case { const char* name; const char* display; std::u16string expected; };
    const Case kCases[] = {
        {"de_DE", "en_US", u"German (Germany)"},
        {"de_DE", "de_DE", u"Deutsch (Deutschland)"},
        {"ja_JP", "en_US", u"Japanese (Japan)"},
        {"ja", "ja", u"\u65E5\u672C\u8A9E"},
        {"en_US", "fr_FR", u"anglais (\u00C9tats-Unis)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.name << " in " << c.display);
        ZRAutoRef<ZRStringRef> name, display, shown;
        ASSERT_TRUE(ZRStringCreateWithCString(c.name, name.Out()));
        ASSERT_TRUE(ZRStringCreateWithCString(c.display, display.Out()));
        ZRLocaleRef locale, displayLocale;
        ASSERT_TRUE(ZRLocaleCreateWithName(name.Get(), &locale));
        ASSERT_TRUE(ZRLocaleCreateWithName(display.Get(), &displayLocale));
        ASSERT_TRUE(ZRLocaleCopyDisplayName(locale, displayLocale, shown.Out()));
        EXPECT_EQ(TextOf(shown.Get()), c.expected);
        ZRLocaleRelease(locale);
        ZRLocaleRelease(displayLocale);
    }
}

// ZRTestingFailAllocation(n) makes the nth allocation from then on fail, and 0 disarms it. Each
// failure must return false, leave the out pointer null and leave an error pending.
TEST(Locale, CreationFailsCleanlyWithoutMemory)
{
    ZRLocaleRef locale = nullptr;
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRLocaleCreateWithCString("fr_FR", &locale));
    // Disarmed before the checks, so that the fault cannot strike anything but the call under
    // test.
    ZRTestingFailAllocation(0);
    EXPECT_EQ(locale, nullptr);
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();

    // Moves the failing allocation one further on each round until the call succeeds, which means
    // it needed fewer than nth allocations. By then every allocation it makes has failed once.
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << nth);
        ZRStringRef shown = nullptr;
        ZRTestingFailAllocation(nth);
        bool done = ZRLocaleCopyDisplayName(kZRDefaultLocale, kZRDefaultLocale, &shown);
        ZRTestingFailAllocation(0);
        if (done) {
            ZRValueRelease(shown);
            break;
        }
        EXPECT_EQ(shown, nullptr);
        EXPECT_TRUE(ZRErrorIsPending());
        ZRErrorReset();
    }
}

TEST(BreakIterator, BoundariesOfEachKind)
{
    // Boundaries are offsets in UTF-16 units. In the first case e and its combining accent form
    // one character (0 to 2), f ends at 3, and the CR LF pair stays together up to 5. Line and
    // sentence segments take in the space that follows them, so "One. " ends at 5, not 4.
    struct Case { ZRBreakIteratorKind kind; std::u16string text; std::vector<int32_t> boundaries; };
    const Case kCases[] = {
        {kZRBreakIteratorCharacter, u"e\u0301f\r\n", {0, 2, 3, 5}},
        {kZRBreakIteratorWord, u"Hello, world", {0, 5, 6, 7, 12}},
        {kZRBreakIteratorLine, u"Hello, big world", {0, 7, 11, 16}},
        {kZRBreakIteratorSentence, u"One. Two? Three", {0, 5, 10, 15}},
        {kZRBreakIteratorTitle, u"one two", {0, 4, 7}},
        {kZRBreakIteratorWord, u"", {0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " over " << c.text.size() << " units");
        ZRBreakIteratorRef iterator;
        ASSERT_TRUE(ZRLocaleCreateBreakIterator(kZRDefaultLocale, c.kind, &iterator));
        ASSERT_TRUE(ZRBreakIteratorSetChars(iterator, c.text.data(), uint32_t(c.text.size())));
        EXPECT_EQ(Boundaries(iterator), c.boundaries);
        ZRBreakIteratorDestroy(iterator);
    }
    ZRBreakIteratorRef iterator = nullptr;
    // A kind that does not exist is refused with an error pending, and the out pointer stays null.
    EXPECT_FALSE(ZRLocaleCreateBreakIterator(kZRDefaultLocale, ZRBreakIteratorKind(5), &iterator));
    EXPECT_EQ(iterator, nullptr);
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    // Destroying a null iterator is allowed and does nothing.
    ZRBreakIteratorDestroy(nullptr);
}

// An iterator made after another is gone serves anew: left midway through a text, alive beside
// a second one, or of another kind, the next reads its own text from the start.
TEST(BreakIterator, OneMadeAfterAnotherStartsAfresh)
{
    // The two texts break at different places, sentences at 0 5 10 15 against 0 6 10, so an
    // iterator reading the wrong text or starting from a stale position shows at once.
    const std::u16string first = u"One. Two? Three", second = u"Four! Five";
    // Later rounds create their iterators after those of the earlier rounds, of both kinds, have
    // been destroyed.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ZRBreakIteratorRef a, b, words;
        ASSERT_TRUE(ZRLocaleCreateBreakIterator(kZRDefaultLocale, kZRBreakIteratorSentence, &a));
        ASSERT_TRUE(ZRBreakIteratorSetChars(a, first.data(), uint32_t(first.size())));
        EXPECT_EQ(ZRBreakIteratorNext(a), 5);
        ASSERT_TRUE(ZRLocaleCreateBreakIterator(kZRDefaultLocale, kZRBreakIteratorSentence, &b));
        ASSERT_TRUE(ZRBreakIteratorSetChars(b, second.data(), uint32_t(second.size())));
        EXPECT_EQ(Boundaries(b), (std::vector<int32_t>{0, 6, 10}));
        // The first iterator goes on from 5 to 10: setting and walking the second one's text did
        // not move it.
        EXPECT_EQ(ZRBreakIteratorNext(a), 10);
        // Destroyed at 10 with text still to come, so the word iterator made next follows one
        // abandoned midway.
        ZRBreakIteratorDestroy(a);
        ASSERT_TRUE(ZRLocaleCreateBreakIterator(kZRDefaultLocale, kZRBreakIteratorWord, &words));
        ASSERT_TRUE(ZRBreakIteratorSetChars(words, second.data(), uint32_t(second.size())));
        EXPECT_EQ(Boundaries(words), (std::vector<int32_t>{0, 4, 5, 6, 10}));
        ZRBreakIteratorDestroy(words);
        ZRBreakIteratorDestroy(b);
    }
}

TEST(BreakIterator, Stepping)
{
    const std::u16string text = u"one two three";  // word boundaries 0 3 4 7 8 13
    ZRBreakIteratorRef iterator;
    ASSERT_TRUE(ZRLocaleCreateBreakIterator(kZRDefaultLocale, kZRBreakIteratorWord, &iterator));
    ASSERT_TRUE(ZRBreakIteratorSetChars(iterator, text.data(), uint32_t(text.size())));
    // Advance moves that many boundaries on and returns where it lands: 0 stays at 0, 2 passes 3
    // to reach 4, and 3 passes 7 and 8 to reach 13. One more step from the end gives -1.
    EXPECT_EQ(ZRBreakIteratorAdvance(iterator, 0), 0);
    EXPECT_EQ(ZRBreakIteratorAdvance(iterator, 2), 4);
    EXPECT_EQ(ZRBreakIteratorAdvance(iterator, 3), 13);
    EXPECT_EQ(ZRBreakIteratorAdvance(iterator, 1), -1);
    // These queries take an offset in the text, not a count of steps. Offset 5 lies inside "two",
    // which runs from 4 to 7. The start has no boundary before it and the end none after it, so
    // both give -1.
    EXPECT_TRUE(ZRBreakIteratorIsBoundary(iterator, 7));
    EXPECT_FALSE(ZRBreakIteratorIsBoundary(iterator, 5));
    EXPECT_EQ(ZRBreakIteratorBoundaryBefore(iterator, 5), 4);
    EXPECT_EQ(ZRBreakIteratorBoundaryBefore(iterator, 0), -1);
    EXPECT_EQ(ZRBreakIteratorBoundaryAfter(iterator, 5), 7);
    EXPECT_EQ(ZRBreakIteratorBoundaryAfter(iterator, 13), -1);

    // A native string is read through a copy and stays native.
    ZRAutoRef<ZRStringRef> native;
    ASSERT_TRUE(ZRStringCreateWithCString("caf\xE9 au lait", native.Out()));
    ASSERT_TRUE(ZRBreakIteratorSetText(iterator, native.Get()));
    EXPECT_TRUE(ZRStringIsNative(native.Get()));
    EXPECT_EQ(Boundaries(iterator), (std::vector<int32_t>{0, 4, 5, 7, 8, 12}));

    // New text replaces the old copy; the caller's buffer may go at once.
    std::u16string other = u"ab cd";
    ASSERT_TRUE(ZRBreakIteratorSetChars(iterator, other.data(), uint32_t(other.size())));
    // The new contents have the same length but no space; an iterator still reading this buffer
    // would report {0, 5}.
    other.assign(u"xxxxx");
    EXPECT_EQ(Boundaries(iterator), (std::vector<int32_t>{0, 2, 3, 5}));
    ZRBreakIteratorDestroy(iterator);
}

// A string read in place answers as a copy of the same range does, in native storage (widened a
// block at a time, so texts longer than a block) and in UTF-16, forwards and backwards.
TEST(BreakIterator, AStringRangeReadInPlaceAnswersAsACopy)
{
    // Each repetition is 34 or 35 characters long, 2090 in all, and mixes abbreviations, an
    // apostrophe, brackets and real sentence ends, so that many breaks depend on the text around
    // them.
    std::string native;
    for (int i = 0; i < 60; ++i)
        native += "Mr. Smith's caf\xE9 (no. " + std::to_string(i) + ") ok? Yes! ";
    std::u16string wide;
    // The cast through uint8_t matters where char is signed: \xE9 would otherwise widen to 0xFFE9
    // instead of 0x00E9.
    for (char c : native)
        wide.push_back(char16_t(uint8_t(c)));  // Latin-1 and the native set agree on these
    ZRAutoRef<ZRStringRef> nativeString, wideString;
    ASSERT_TRUE(ZRStringCreateWithNativeChars(native.data(), uint32_t(native.size()), nativeString.Out()));
    // The emoji takes two UTF-16 units and has no place in a single-byte set, so this string
    // cannot be kept in native storage.
    std::u16string emoji = wide + u"\U0001F600 x.";
    ASSERT_TRUE(ZRStringCreateWithChars(emoji.data(), uint32_t(emoji.size()), wideString.Out()));
    // Were this string stored as UTF-16, the native cases below would pass without testing native
    // reading.
    ASSERT_TRUE(ZRStringIsNative(nativeString.Get()));
    struct Case {
        const char* name;
        ZRStringRef string;
        std::u16string units;
        ZRRange range;
    };
    // A length of UINT32_MAX means up to the end. The second range starts at 300 and stops 10
    // units short of the end; the last starts 5 units past it and so selects nothing.
    const Case kCases[] = {
        {"native, whole", nativeString.Get(), wide, {0, UINT32_MAX}},
        {"native, from inside to near the end", nativeString.Get(), wide, {300, uint32_t(wide.size()) - 310}},
        {"utf-16, whole", wideString.Get(), emoji, {0, UINT32_MAX}},
        {"utf-16, past the end", wideString.Get(), emoji, {uint32_t(emoji.size()) + 5, 4}},
    };
    for (ZRBreakIteratorKind kind : {kZRBreakIteratorSentence, kZRBreakIteratorWord}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << ", kind " << kind);
            // Clamps the offset as the iterator is expected to. Without it substr would throw for
            // the range past the end; substr itself cuts an overlong length.
            const size_t start = std::min<size_t>(c.range.offset, c.units.size());
            const std::u16string part = c.units.substr(start, c.range.length);
            ZRBreakIteratorRef copied, inPlace;
            ASSERT_TRUE(ZRLocaleCreateBreakIterator(kZRDefaultLocale, kind, &copied));
            ASSERT_TRUE(ZRLocaleCreateBreakIterator(kZRDefaultLocale, kind, &inPlace));
            ASSERT_TRUE(ZRBreakIteratorSetChars(copied, part.data(), uint32_t(part.size())));
            ASSERT_TRUE(ZRBreakIteratorSetStringRange(inPlace, c.string, c.range));
            // Positions count from the start of the range, not of the string: for the range at 300
            // both iterators must begin at 0.
            EXPECT_EQ(Boundaries(inPlace), Boundaries(copied));
            // Jumps from the end to the middle and then near the start, which forces reading
            // backwards. For the empty part 7 and 1 lie beyond the text, and the two must still
            // agree.
            for (int32_t at : {int32_t(part.size()), int32_t(part.size() / 2), 7, 1}) {
                EXPECT_EQ(ZRBreakIteratorBoundaryBefore(inPlace, at), ZRBreakIteratorBoundaryBefore(copied, at));
                EXPECT_EQ(ZRBreakIteratorIsBoundary(inPlace, at), ZRBreakIteratorIsBoundary(copied, at));
            }
            // The range goes in as well as out, so each iterator keeps its own, starting empty at
            // 0.
            ZRRange a = {0, 0}, b = {0, 0};
            int words = 0;
            while (ZRBreakIteratorNextWord(copied, &a)) {
                ASSERT_TRUE(ZRBreakIteratorNextWord(inPlace, &b));
                EXPECT_EQ(a.offset, b.offset);
                EXPECT_EQ(a.length, b.length);
                ++words;
            }
            // The copy has run out of words, so the in-place iterator must have none left either.
            EXPECT_FALSE(ZRBreakIteratorNextWord(inPlace, &b));
            EXPECT_EQ(words > 0, !part.empty());
            ZRBreakIteratorDestroy(copied);
            ZRBreakIteratorDestroy(inPlace);
        }
    }
}

// The iterator holds the text it was given: a change to the caller's mutable string afterwards
// is not seen.
TEST(BreakIterator, AStringReadInPlaceIsHeldUnchanged)
{
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRStringMutableCopy(ZRSTR("One. Two."), text.Out()));
    ZRBreakIteratorRef iterator;
    ASSERT_TRUE(ZRLocaleCreateBreakIterator(kZRDefaultLocale, kZRBreakIteratorSentence, &iterator));
    ASSERT_TRUE(ZRBreakIteratorSetStringRange(iterator, text.Get(), ZRRange{0, UINT32_MAX}));
    // The appended text is 21 characters long. If it were seen, the second sentence would end at
    // 10, after its space, and a third would follow up to 30; the held text still ends at 9.
    ASSERT_TRUE(ZRStringAppendNativeChars(text.Get(), " Three and more text.", 21));
    EXPECT_EQ(Boundaries(iterator), (std::vector<int32_t>{0, 5, 9}));
    ZRBreakIteratorDestroy(iterator);
}

// Letters and digits of any script make a word here: Hebrew letters, ASCII digits and an
// Arabic-Indic digit are returned, while spaces, dashes, the comma and the exclamation mark are
// passed over.
TEST(BreakIterator, NextWordSkipsSegmentsWithoutWordParts)
{
    const std::u16string text = u"  -- \u05E9\u05DC\u05D5\u05DD, 42 \u0663!";
    ZRBreakIteratorRef iterator;
    ASSERT_TRUE(ZRLocaleCreateBreakIterator(kZRDefaultLocale, kZRBreakIteratorWord, &iterator));
    ASSERT_TRUE(ZRBreakIteratorSetChars(iterator, text.data(), uint32_t(text.size())));
    std::vector<std::u16string> words;
    ZRRange range = {0, 0};
    while (ZRBreakIteratorNextWord(iterator, &range))
        words.push_back(text.substr(range.offset, range.length));
    // Running out of words returns false like a failure does, but raises no error; the pending
    // error is what tells the two apart.
    EXPECT_FALSE(ZRErrorIsPending());
    EXPECT_EQ(words, (std::vector<std::u16string>{u"\u05E9\u05DC\u05D5\u05DD", u"42", u"\u0663"}));
    // The last, unsuccessful call leaves the range on the final word, the single digit at offset
    // 14.
    EXPECT_EQ(range.offset, 14u);
    EXPECT_EQ(range.length, 1u);
    ZRBreakIteratorDestroy(iterator);
}

TEST(BreakIterator, FailedAllocationsLeaveOutOfMemoryPending)
{
    ZRBreakIteratorRef iterator = nullptr;
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRLocaleCreateBreakIterator(kZRDefaultLocale, kZRBreakIteratorLine, &iterator));
    ZRTestingFailAllocation(0);
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();

    ASSERT_TRUE(ZRLocaleCreateBreakIterator(kZRDefaultLocale, kZRBreakIteratorLine, &iterator));
    ASSERT_TRUE(ZRBreakIteratorSetChars(iterator, u"a b", 3));
    // Setting a text needs memory for its copy. When that fails, the iterator must keep its
    // earlier text and stay usable; "c d e" would have given {0, 2, 4, 5}.
    ZRTestingFailAllocation(1);
    EXPECT_FALSE(ZRBreakIteratorSetChars(iterator, u"c d e", 5));
    ZRTestingFailAllocation(0);
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(Boundaries(iterator), (std::vector<int32_t>{0, 2, 3}));  // still the old text
    ZRBreakIteratorDestroy(iterator);
}

TEST(Collation, OptionsFromStringOptions)
{
    // In bits, 31 is 15 with 0x10 added, and 18 is 2 with 0x10 added. Caseless gives 3, which
    // still orders a before A when nothing else differs, as the comparison table below shows; 2 is
    // the value that treats them as equal.
    struct Case { ZRStringOptions options; uint32_t collate; };
    static constexpr Case kCases[] = {
        {kZRStringOptionExact, 15},
        {kZRStringOptionNormalized, 31},
        {kZRStringOptionCaseless, 3},
        {kZRStringOptionFolded, 18},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "string options " << c.options);
        EXPECT_EQ(ZRUnicodeCollateOptionsFromStringOptions(c.options), c.collate);
    }
}

// Reduces a comparison result to -1, 0 or 1, because strcmp, for one, promises only the sign of
// its result.
int Sign(int32_t value)
{
    return (value > 0) - (value < 0);
}

TEST(Collation, ComparisonsFollowOptions)
{
    // Reading the low values: 1 ignores accents and case, 2 tells accents apart but not case, and
    // 3 tells case as well. Adding 0x20 compares digit runs as numbers, so a10 comes after a2.
    // Adding 0x40 ignores the hyphen at 3, but at 4 it decides again between otherwise equal
    // texts.
    struct Case { uint32_t options; std::u16string a; std::u16string b; int order; };
    const Case kCases[] = {
        {15, u"a", u"A", -1},
        {3, u"a", u"A", -1},
        {3, u"ab", u"AC", -1},          // case only breaks ties
        {2, u"a", u"A", 0},
        {2, u"e", u"\u00E9", -1},
        {1, u"e", u"\u00E9", 0},
        {15, u"\u00E9", u"e\u0301", 0},  // ICU's identical level compares the NFD forms
        {18, u"\u00C9", u"e\u0301", 0},
        {3, u"a10", u"a2", -1},
        {3 | 0x20, u"a10", u"a2", 1},
        {3, u"a-b", u"ab", -1},         // punctuation sorts before letters
        {3 | 0x40, u"a-b", u"ab", 0},
        {4 | 0x40, u"a-b", u"ab", -1},
        {0, u"b", u"a", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "options " << c.options << ", " << c.a.size() << " and " << c.b.size()
                                        << " units");
        EXPECT_EQ(Sign(ZRLocaleCompareStrings(kZRDefaultLocale, c.options, c.a.data(), uint32_t(c.a.size()),
                                              c.b.data(), uint32_t(c.b.size()))),
                  c.order);
        ZRCollatorRef collator;
        // Each pair is checked a second way, through sort keys. Both keys come from one collator,
        // since keys made under different options or locales cannot be compared with each other.
        ASSERT_TRUE(ZRLocaleCreateCollator(kZRDefaultLocale, c.options, &collator));
        uint8_t* keyA;
        uint8_t* keyB;
        uint32_t lengthA, lengthB;
        ASSERT_TRUE(ZRCollatorCreateSortKey(collator, c.a.data(), uint32_t(c.a.size()), &keyA, &lengthA));
        ASSERT_TRUE(ZRCollatorCreateSortKey(collator, c.b.data(), uint32_t(c.b.size()), &keyB, &lengthB));
        // The length counts a closing zero byte, which is what lets strcmp stop within the block
        // below.
        EXPECT_EQ(keyA[lengthA - 1], 0);
        EXPECT_EQ(Sign(std::strcmp(reinterpret_cast<char*>(keyA), reinterpret_cast<char*>(keyB))), c.order);
        ZRMemoryDeallocate(keyA);
        ZRMemoryDeallocate(keyB);
        ZRCollatorDestroy(collator);
    }
}

// An empty text may come as no units at all; it sorts as the empty text does at every strength.
TEST(Collation, EmptyTextWithoutUnits)
{
    // Gives a valid pointer with length 0, to set against a null pointer with length 0.
    const char16_t none[] = u"";
    for (uint32_t options : {0u, 1u, 2u, 3u, 4u, 15u, 18u, 31u, 3u | 0x40u}) {
        SCOPED_TRACE(testing::Message() << "options " << options);
        ZRCollatorRef collator;
        ASSERT_TRUE(ZRLocaleCreateCollator(kZRDefaultLocale, options, &collator));
        EXPECT_EQ(ZRCollatorCompareChars(collator, nullptr, 0, none, 0), 0);
        EXPECT_LT(ZRCollatorCompareChars(collator, nullptr, 0, u"a", 1), 0);
        uint8_t* key;
        uint8_t* emptyKey;
        uint32_t length, emptyLength;
        ASSERT_TRUE(ZRCollatorCreateSortKey(collator, nullptr, 0, &key, &length));
        ASSERT_TRUE(ZRCollatorCreateSortKey(collator, none, 0, &emptyKey, &emptyLength));
        // Compares the keys over their full lengths, so a difference in length or after a zero
        // byte would show, which strcmp would miss.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(key), length),
                  std::string(reinterpret_cast<char*>(emptyKey), emptyLength));
        ZRMemoryDeallocate(key);
        ZRMemoryDeallocate(emptyKey);
        ZRCollatorDestroy(collator);
    }
}

TEST(Collation, LocaleTailoringAndFallback)
{
    ZRLocaleRef swedish, unknown;
    ASSERT_TRUE(ZRLocaleCreateWithCString("sv_SE", &swedish));
    // A well-formed name for a locale that does not exist is still accepted; its collation falls
    // back to the root order.
    ASSERT_TRUE(ZRLocaleCreateWithCString("xx_YY", &unknown));
    // Swedish sorts ä after z; the root order puts it beside a.
    EXPECT_GT(ZRLocaleCompareStrings(swedish, 3, u"\u00E4", 1, u"z", 1), 0);
    EXPECT_LT(ZRLocaleCompareStrings(unknown, 3, u"\u00E4", 1, u"z", 1), 0);
    ZRLocaleRelease(swedish);
    ZRLocaleRelease(unknown);
}

}  // namespace
