// Text chunk iterators: the chunks of each kind over both storages and over ranges, trailing and
// leading delimiters, quoted words, true words and sentences, the chunk counting, is-among and
// chunk-offset questions, delimiter changes between steps, and failures of the factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/chunk_iterator.h"
#include "foundation/error.h"
#include "foundation/string_index.h"
#include "string_test_support.h"
#include "support/allocation_faults.h"

namespace {

// The factory hands out a raw pointer that its caller must delete. This deleter lets a unique_ptr
// do so, also when an assertion leaves the test early.
struct IteratorDeleter {
    void operator()(ZRTextChunkIterator* iterator) const { delete iterator; }
};
using IteratorHolder = std::unique_ptr<ZRTextChunkIterator, IteratorDeleter>;

// The text in UTF-16 storage and, when it has a native form, in native storage too.
std::vector<ZRAutoRef<ZRStringRef>> Storages(std::u16string_view text)
{
    std::vector<ZRAutoRef<ZRStringRef>> strings;
    strings.push_back(UnicodeString(text));
    ZRAutoRef<ZRStringRef> narrowed = CharsString(text);
    // Text that native storage can't hold comes back in the other form. Adding it would only run
    // the same UTF-16 case twice, so such texts give a list of one string.
    if (ZRStringIsNative(narrowed.Get()))
        strings.push_back(std::move(narrowed));
    return strings;
}

// The item delimiter comes before the line delimiter here, the reverse of the factory's order,
// because most tests that set a delimiter change only that one. A null range stands for the whole
// text.
IteratorHolder MakeIterator(ZRStringRef string, ZRChunkType type, const ZRRange* range = nullptr,
                            std::u16string_view itemDelimiter = u",", std::u16string_view lineDelimiter = u"\n",
                            ZRStringOptions options = kZRStringOptionFolded)
{
    // Both holders let go of their strings on return while the iterator is still to be used, so
    // the iterator must keep its own hold on the delimiters.
    ZRAutoRef<ZRStringRef> item = CharsString(itemDelimiter), line = CharsString(lineDelimiter);
    ZRTextChunkIterator* iterator = nullptr;
    // A failed creation is recorded but doesn't stop the helper, which then returns an empty
    // holder. Tests that assert on the holder end there instead of stepping through null.
    EXPECT_TRUE(ZRChunkCreateTextChunkIterator(string, range, type, line.Get(), item.Get(), options, &iterator));
    return IteratorHolder(iterator);
}

// Makes room for the chunk's full length, then cuts the result to the number of units GetChars
// reports as copied.
std::u16string ChunkText(ZRStringRef string, ZRRange chunk)
{
    std::u16string units(chunk.length, u'\0');
    units.resize(ZRStringGetChars(string, chunk, units.data()));
    return units;
}

// Steps an iterator to its end and collects the text of each chunk. The iterator is used up
// afterwards, so a test needs a new one for its next question.
std::vector<std::u16string> Chunks(ZRTextChunkIterator* iterator)
{
    std::vector<std::u16string> chunks;
    while (iterator->Next()) {
        chunks.push_back(ChunkText(iterator->GetText(), iterator->GetChunk()));
        // No expected list comes near this many chunks. An iterator that still delivers after the
        // break makes the final Next check fail, so it ends in a test failure and not in an
        // endless loop.
        if (chunks.size() > 100)
            break;  // an iterator that never stops
    }
    // Being exhausted right after the last chunk is asked only of the other kinds: sentence and
    // true word iterators are let off, and so is a walk that found nothing.
    EXPECT_TRUE(iterator->IsExhausted() || chunks.empty() || iterator->GetChunkType() == kZRChunkTypeSentence ||
                iterator->GetChunkType() == kZRChunkTypeTrueWord);
    // One more step after the end must fail again and not start over or repeat the last chunk.
    EXPECT_FALSE(iterator->Next());
    return chunks;
}

std::string Printable(std::u16string_view text)
{
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out += char(unit);
        } else {
            // A backslash, a u and four hex digits make six characters, seven with the terminator.
            // A 16-bit unit can't need more digits, so eight bytes are enough.
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04X", unsigned(unit));
            out += escape;
        }
    }
    return out;
}

// For delimited kinds, a delimiter at the end closes the last chunk without opening another, while
// one at the start leaves an empty chunk before it: "a,b," has two items, ",a" has an empty one
// and "a". Two at the end leave one empty chunk, so "a\n\n" gives "a" and "". Matches are taken
// from the left without overlap, so "a:::b" split by "::" gives "a" and ":b".
TEST(ChunkIterator, ChunksOfEachKind)
{
    using Strings = std::vector<std::u16string>;
    struct Case {
        std::u16string_view m_text;
        ZRChunkType m_type;
        std::u16string_view m_itemDelimiter, m_lineDelimiter;
        ZRStringOptions m_options;
        // The chunks in order, without their delimiters. Sentences are the exception among the
        // rows, as they keep the spaces that follow them: "One. " and not "One.".
        Strings m_expected;
    };
    constexpr ZRChunkType kLine = kZRChunkTypeLine, kItem = kZRChunkTypeItem, kWord = kZRChunkTypeWord;
    constexpr ZRStringOptions kFolded = kZRStringOptionFolded, kExact = kZRStringOptionExact;
    // A quote opens a quoted word only at the word's start, so a"b c" splits at the space. An
    // unclosed quote runs to the line delimiter, which it includes, or to the end of the text.
    // Paragraphs break at a line feed even though both delimiters of that row are commas. Folded
    // matching lets "x" split at "X", exact matching doesn't. An unpaired surrogate counts as one
    // code point by itself.
    const Case cases[] = {
        {u"a\nb\n", kLine, u",", u"\n", kFolded, {u"a", u"b"}},
        {u"a\nb", kLine, u",", u"\n", kFolded, {u"a", u"b"}},
        {u"\n", kLine, u",", u"\n", kFolded, {u""}},
        {u"", kLine, u",", u"\n", kFolded, {}},
        {u"\na", kLine, u",", u"\n", kFolded, {u"", u"a"}},
        {u"a\n\nb", kLine, u",", u"\n", kFolded, {u"a", u"", u"b"}},
        {u"a\n\n", kLine, u",", u"\n", kFolded, {u"a", u""}},
        {u"a\r\nb\r\n", kLine, u",", u"\r\n", kFolded, {u"a", u"b"}},
        {u"a,b\nc", kZRChunkTypeParagraph, u",", u",", kFolded, {u"a,b", u"c"}},
        {u"a,b", kItem, u",", u"\n", kFolded, {u"a", u"b"}},
        {u"a,,b", kItem, u",", u"\n", kFolded, {u"a", u"", u"b"}},
        {u"a,b,", kItem, u",", u"\n", kFolded, {u"a", u"b"}},
        {u",a", kItem, u",", u"\n", kFolded, {u"", u"a"}},
        {u"a::b::::c::", kItem, u"::", u"\n", kFolded, {u"a", u"b", u"", u"c"}},
        {u"a:::b", kItem, u"::", u"\n", kFolded, {u"a", u":b"}},
        {u"aXbxc", kItem, u"x", u"\n", kFolded, {u"a", u"b", u"c"}},
        {u"aXbxc", kItem, u"x", u"\n", kExact, {u"aXb", u"c"}},
        {u"\u00C9t\u00E9\u00E9t\u00C9", kItem, u"\u00E9", u"\n", kFolded, {u"", u"t", u"", u"t"}},
        {u"a\u03A9b\u03C9c", kItem, u"\u03C9", u"\n", kFolded, {u"a", u"b", u"c"}},
        {u"a\u03A9b\u03C9c", kItem, u"\u03C9", u"\n", kExact, {u"a\u03A9b", u"c"}},
        {u"a\u2029b", kItem, u"\u2029", u"\n", kFolded, {u"a", u"b"}},
        {u"x \"y z\" ", kWord, u",", u"\n", kFolded, {u"x", u"\"y z\""}},
        {u"a \"b c\nd e", kWord, u",", u"\n", kFolded, {u"a", u"\"b c\n", u"d", u"e"}},
        {u"a \"b c", kWord, u",", u"\n", kFolded, {u"a", u"\"b c"}},
        {u"\"a\"b c", kWord, u",", u"\n", kFolded, {u"\"a\"", u"b", u"c"}},
        {u"a\"b c\"", kWord, u",", u"\n", kFolded, {u"a\"b", u"c\""}},
        {u"  lead \t trail  ", kWord, u",", u"\n", kFolded, {u"lead", u"trail"}},
        {u"a\u00A0b\u2003c\r\nd", kWord, u",", u"\n", kFolded, {u"a", u"b", u"c", u"d"}},
        {u"one, two, three", kZRChunkTypeTrueWord, u",", u"\n", kFolded, {u"one", u"two", u"three"}},
        {u"Hello... (world) 42!", kZRChunkTypeTrueWord, u",", u"\n", kFolded, {u"Hello", u"world", u"42"}},
        {u" , . ", kZRChunkTypeTrueWord, u",", u"\n", kFolded, {}},
        {u"One. Two two? Three!", kZRChunkTypeSentence, u",", u"\n", kFolded, {u"One. ", u"Two two? ", u"Three!"}},
        {u"e\u0301f\U0001F600", kZRChunkTypeChar, u",", u"\n", kFolded, {u"e\u0301", u"f", u"\U0001F600"}},
        {u"\U0001F468\u200D\U0001F469!", kZRChunkTypeChar, u",", u"\n", kFolded,
         {u"\U0001F468\u200D", u"\U0001F469", u"!"}},
        {u"ab\u00E9", kZRChunkTypeChar, u",", u"\n", kFolded, {u"a", u"b", u"\u00E9"}},
        {u"a\U0001F600b", kZRChunkTypeCodepoint, u",", u"\n", kFolded, {u"a", u"\U0001F600", u"b"}},
        {u"\xD83D" u"a\xDE00", kZRChunkTypeCodepoint, u",", u"\n", kFolded, {u"\xD83D", u"a", u"\xDE00"}},
        {u"e\u0301", kZRChunkTypeCodepoint, u",", u"\n", kFolded, {u"e", u"\u0301"}},
        {u"ab", kZRChunkTypeCodeunit, u",", u"\n", kFolded, {u"a", u"b"}},
        {u"\U0001F600", kZRChunkTypeCodeunit, u",", u"\n", kFolded, {u"\xD83D", u"\xDE00"}},
    };
    for (const Case& c : cases) {
        // The same chunks are expected from both storages, since an iterator may walk native text
        // by a path of its own, as the word count does.
        for (const ZRAutoRef<ZRStringRef>& string : Storages(c.m_text)) {
            SCOPED_TRACE(testing::Message() << "\"" << Printable(c.m_text) << "\" type " << c.m_type << " native "
                                            << ZRStringIsNative(string.Get()) << " options " << c.m_options);
            IteratorHolder iterator =
                MakeIterator(string.Get(), c.m_type, nullptr, c.m_itemDelimiter, c.m_lineDelimiter, c.m_options);
            ASSERT_TRUE(iterator);
            EXPECT_EQ(Chunks(iterator.get()), c.m_expected);
        }
    }
}

// The iterator must treat the range as if it were the whole text: delimiters, quotes, clusters and
// pairs are recognized only as far as they lie inside it.
TEST(ChunkIterator, ChunksOfRanges)
{
    using Strings = std::vector<std::u16string>;
    struct Case {
        std::u16string_view m_text;
        ZRChunkType m_type;
        ZRRange m_range;
        Strings m_expected;
    };
    // Ranges are cut to the text. {6, 100} reaches only "d", and {9, 1} starts beyond the end and
    // gives nothing. With {2, 0xFFFFFFFF} the sum of offset and length would wrap to 1 in 32 bits,
    // yet the rest of the text is expected, so the end can't be found by plain addition. A cut can
    // split what belongs together: {1, 2} of an accented e and f starts with the bare accent, and
    // {0, 2} of "a" and an emoji ends with half a pair.
    const Case cases[] = {
        {u"a\nb\nc\nd", kZRChunkTypeLine, {2, 3}, {u"b", u"c"}},
        {u"a\nb\nc\nd", kZRChunkTypeLine, {2, 4}, {u"b", u"c"}},
        {u"a\nb\nc\nd", kZRChunkTypeLine, {1, 4}, {u"", u"b", u"c"}},
        {u"a\nb\nc\nd", kZRChunkTypeLine, {6, 100}, {u"d"}},
        {u"a\nb\nc\nd", kZRChunkTypeLine, {2, 0xFFFFFFFF}, {u"b", u"c", u"d"}},
        {u"a\nb\nc\nd", kZRChunkTypeLine, {9, 1}, {}},
        {u"a\nb\nc\nd", kZRChunkTypeLine, {7, 1}, {}},
        {u"a\nb\nc\nd", kZRChunkTypeLine, {2, 0}, {}},
        {u"a::b", kZRChunkTypeItem, {0, 2}, {u"a:"}},  // a delimiter cut by the range's end
        {u"abc def", kZRChunkTypeWord, {1, 3}, {u"bc"}},
        {u"abc \"d e\" f", kZRChunkTypeWord, {4, 3}, {u"\"d "}},
        {u"one two three", kZRChunkTypeTrueWord, {2, 7}, {u"e", u"two", u"t"}},
        {u"One. Two. Three.", kZRChunkTypeSentence, {5, 11}, {u"Two. ", u"Three."}},
        {u"e\u0301f", kZRChunkTypeChar, {0, 1}, {u"e"}},
        {u"e\u0301fg", kZRChunkTypeChar, {1, 2}, {u"\u0301", u"f"}},
        {u"a\U0001F600", kZRChunkTypeCodepoint, {0, 2}, {u"a", u"\xD83D"}},
        {u"abcd", kZRChunkTypeCodeunit, {1, 2}, {u"b", u"c"}},
    };
    for (const Case& c : cases) {
        for (const ZRAutoRef<ZRStringRef>& string : Storages(c.m_text)) {
            SCOPED_TRACE(testing::Message() << "\"" << Printable(c.m_text) << "\" type " << c.m_type << " range {"
                                            << c.m_range.offset << ", " << c.m_range.length << "} native "
                                            << ZRStringIsNative(string.Get()));
            // The item delimiter is "::" for the row whose range ends between the two colons: in
            // {0, 2} of "a::b" only one colon is visible, so it is ordinary text and the item is
            // "a:".
            IteratorHolder iterator = MakeIterator(string.Get(), c.m_type, &c.m_range, u"::");
            ASSERT_TRUE(iterator);
            EXPECT_EQ(Chunks(iterator.get()), c.m_expected);
        }
    }
}

// The count covers what is still ahead of the iterator, not the whole text. After one step through
// "a,,b" two items remain, the empty one and "b"; after three steps through "abc" the count is 0.
TEST(ChunkIterator, CountChunks)
{
    struct Case {
        std::u16string_view m_text;
        ZRChunkType m_type;
        // How many chunks are stepped over before counting. Each of these steps must succeed, so
        // the number can't exceed the chunks the text has.
        uint32_t m_stepsFirst;
        uint32_t m_expected;
    };
    static constexpr Case kCases[] = {
        {u"a,b", kZRChunkTypeItem, 0, 2},      {u"", kZRChunkTypeItem, 0, 0},
        {u"a,b,", kZRChunkTypeItem, 0, 2},     {u"a,,b", kZRChunkTypeItem, 1, 2},
        {u"abc", kZRChunkTypeCodeunit, 0, 3},  {u"abc", kZRChunkTypeCodeunit, 1, 2},
        {u"abc", kZRChunkTypeCodeunit, 3, 0},  {u"a\U0001F600", kZRChunkTypeCodepoint, 0, 2},
        {u"x y  z ", kZRChunkTypeWord, 1, 2},  {u"A b. C d.", kZRChunkTypeSentence, 0, 2},
    };
    for (const Case& c : kCases) {
        for (const ZRAutoRef<ZRStringRef>& string : Storages(c.m_text)) {
            SCOPED_TRACE(testing::Message() << "\"" << Printable(c.m_text) << "\" type " << c.m_type << " after "
                                            << c.m_stepsFirst << " steps, native " << ZRStringIsNative(string.Get()));
            IteratorHolder iterator = MakeIterator(string.Get(), c.m_type);
            for (uint32_t k = 0; k < c.m_stepsFirst; ++k)
                EXPECT_TRUE(iterator->Next());
            EXPECT_EQ(iterator->CountChunks(), c.m_expected);
        }
    }
}

// The characters of ranges that start or end inside a character count as the steps find them.
TEST(ChunkIterator, CountCharsOfRangesAsTheStepsFindThem)
{
    // Five characters in nine units: an e with one accent, f, an a with two marks, a surrogate
    // pair and x. Start and end run over each boundary from 0 to 9, which gives 55 ranges, the
    // empty ones included. The range from 1 to 3 holds a lone accent and f, two characters.
    const std::u16string_view text = u"e\u0301fa\u0308\u0323\U0001F600x";
    ZRAutoRef<ZRStringRef> string = UnicodeString(text);
    for (uint32_t start = 0; start <= text.size(); ++start) {
        for (uint32_t end = start; end <= text.size(); ++end) {
            SCOPED_TRACE(testing::Message() << "range " << start << " to " << end);
            const ZRRange range = {start, end - start};
            IteratorHolder stepped = MakeIterator(string.Get(), kZRChunkTypeChar, &range);
            uint32_t steps = 0;
            while (stepped->Next())
                ++steps;
            // Stepping and counting both use up an iterator, so each gets its own over the same
            // range and the two can't influence each other.
            IteratorHolder counted = MakeIterator(string.Get(), kZRChunkTypeChar, &range);
            EXPECT_EQ(counted->CountChunks(), steps);
            // Counting moves the iterator to the end, as stepping through the chunks would have
            // done.
            EXPECT_FALSE(counted->Next());
        }
    }
}

// Counting the characters of a long text again and again (as the last character's index needs)
// goes on from where the last walk stopped, instead of stepping through the whole text (this did
// not finish).
TEST(ChunkIterator, CountingCharsAgainIsCheap)
{
    // The text has 900000 units and 600000 characters. Walking it from the start in each of the
    // 300000 rounds would take 180 billion steps, so a lost shortcut shows as a test that doesn't
    // end.
    constexpr uint32_t kCharacters = 300000;
    std::u16string text;
    for (uint32_t i = 0; i < kCharacters; ++i)
        text += u"e\u0301x";
    ZRAutoRef<ZRStringRef> string = UnicodeString(text);
    for (uint32_t round = 0; round < kCharacters; ++round) {
        // A new iterator in each round means that the place where the last walk stopped can't be
        // remembered in the iterator; it has to outlive it.
        IteratorHolder iterator = MakeIterator(string.Get(), kZRChunkTypeChar);
        const uint32_t count = iterator->CountChunks();
        ASSERT_EQ(count, 2 * kCharacters);
        ZRRange last;
        // Each group of three units forms two characters, the accented e and x. The last character
        // has index 599999 and is the x at unit 899999, the text's last unit. Asking for it
        // between counts mixes both uses of the remembered position.
        ASSERT_TRUE(ZRStringMapGraphemeIndices(string.Get(), {count - 1, 1}, &last));
        // Stops at the first wrong round, where going on could repeat the same failure hundreds of
        // thousands of times.
        ASSERT_EQ(last.offset, 3 * kCharacters - 1);
    }
}

// Counting words walks native text in a loop of its own; it must find the words the steps find,
// quoted ones included, and leave the iterator on the last of them.
TEST(ChunkIterator, CountWordsAsTheStepsFindThem)
{
    struct Case {
        std::u16string_view m_text;
        // A length of 0xFFFFFFFF is cut to the text, so these rows cover all of it.
        ZRRange m_range;
    };
    static constexpr Case kCases[] = {
        {u"  one two\tthree \n four  ", {0, 0xFFFFFFFF}},
        {u"a \"b c\" d \"e", {0, 0xFFFFFFFF}},  // a quoted word, and one never closed
        {u"x \"y\nz\" w", {0, 0xFFFFFFFF}},     // the line delimiter ends a quoted word
        {u"\"q\"r s\u00A0t", {0, 0xFFFFFFFF}},  // a word after the closing quote; no-break space
        {u"abc def ghi", {1, 6}},               // a range cutting words at both ends
        {u"abc \"d e\" f", {4, 3}},             // a quote cut by the range's end
        {u"   ", {0, 0xFFFFFFFF}},
        {u"", {0, 0xFFFFFFFF}},
    };
    for (const Case& c : kCases) {
        for (const ZRAutoRef<ZRStringRef>& string : Storages(c.m_text)) {
            // Counting begins once before the first word and once after it, so the count also has
            // to pick up correctly from a position inside the text.
            for (uint32_t first : {0u, 1u}) {
                SCOPED_TRACE(testing::Message() << "\"" << Printable(c.m_text) << "\" after " << first
                                                << " steps, native " << ZRStringIsNative(string.Get()));
                IteratorHolder stepped = MakeIterator(string.Get(), kZRChunkTypeWord, &c.m_range);
                IteratorHolder counted = MakeIterator(string.Get(), kZRChunkTypeWord, &c.m_range);
                // The two iterators are compared with each other and not with true, because the
                // blank and the empty text have no first word to step to.
                for (uint32_t k = 0; k < first; ++k)
                    EXPECT_EQ(stepped->Next(), counted->Next());
                uint32_t steps = 0;
                while (stepped->Next())
                    ++steps;
                EXPECT_EQ(counted->CountChunks(), steps);
                // The stepped iterator has already failed a Next by now, so this also fixes what a
                // finished iterator reports as its chunk. Both must agree on that, even for a text
                // without words.
                EXPECT_EQ(counted->GetChunk().offset, stepped->GetChunk().offset);
                EXPECT_EQ(counted->GetChunk().length, stepped->GetChunk().length);
                EXPECT_FALSE(counted->Next());
            }
        }
    }
}

// Asks whether a text equals a whole chunk. The needle has to begin where a chunk begins and end
// where one ends; being found somewhere inside a chunk isn't enough.
TEST(ChunkIterator, IsAmong)
{
    struct Case {
        std::u16string_view m_text;
        ZRChunkType m_type;
        std::u16string_view m_needle;
        ZRStringOptions m_options;
        bool m_expected;
    };
    constexpr ZRChunkType kItem = kZRChunkTypeItem;
    constexpr ZRStringOptions kFolded = kZRStringOptionFolded, kExact = kZRStringOptionExact;
    // An empty needle matches only an empty chunk. "a,,b" has one between its commas, but "a,b,"
    // has none, since its last comma opens no item; words and code units aren't empty, so the
    // answer there is false. "bb,b" needs the search to go on after the first "b" turns out to be
    // part of a longer item. For characters, a folded é in one code point matches e with a
    // combining accent, while a plain e doesn't match that character.
    static constexpr Case kCases[] = {
        {u"a,,b", kItem, u"", kFolded, true},
        {u"a,b,", kItem, u"", kFolded, false},
        {u",a", kItem, u"", kFolded, true},
        {u"a,b,c", kItem, u"b", kFolded, true},
        {u"a,b,", kItem, u"b", kFolded, true},
        {u"a,bb,c", kItem, u"b", kFolded, false},
        {u"bb,b", kItem, u"b", kFolded, true},
        {u"a,b,c", kItem, u"B", kFolded, true},
        {u"a,b,c", kItem, u"B", kExact, false},
        {u"a,b,c", kItem, u"a,b", kFolded, true},  // an occurrence between delimiters spans items
        {u"ab,c", kItem, u"a", kFolded, false},
        {u"a,\u0301b", kItem, u"a", kFolded, false},  // no comma: it is part of a character
        {u"a,\u0301b", kItem, u"a", kExact, true},
        {u"one two", kZRChunkTypeWord, u"two", kFolded, true},
        {u"one two", kZRChunkTypeWord, u"tw", kFolded, false},
        {u"one two", kZRChunkTypeWord, u"", kFolded, false},
        {u"abc", kZRChunkTypeCodeunit, u"B", kFolded, true},
        {u"abc", kZRChunkTypeCodeunit, u"bc", kFolded, false},
        {u"abc", kZRChunkTypeCodeunit, u"", kFolded, false},
        {u"e\u0301x", kZRChunkTypeChar, u"e\u0301", kFolded, true},
        {u"e\u0301x", kZRChunkTypeChar, u"\u00E9", kFolded, true},
        {u"e\u0301x", kZRChunkTypeChar, u"e", kFolded, false},
        {u"Hi, there.", kZRChunkTypeTrueWord, u"there", kFolded, true},
    };
    for (const Case& c : kCases) {
        for (const ZRAutoRef<ZRStringRef>& string : Storages(c.m_text)) {
            SCOPED_TRACE(testing::Message() << "\"" << Printable(c.m_needle) << "\" among \"" << Printable(c.m_text)
                                            << "\" type " << c.m_type << " options " << c.m_options << " native "
                                            << ZRStringIsNative(string.Get()));
            IteratorHolder iterator = MakeIterator(string.Get(), c.m_type, nullptr, u",", u"\n", c.m_options);
            ZRAutoRef<ZRStringRef> needle = CharsString(c.m_needle);
            EXPECT_EQ(iterator->IsAmong(needle.Get()), c.m_expected);
        }
    }
}

// The result counts from 1, with 0 for not found, and starts after the skipped chunks. For "b" in
// "a,b,c" it is 2 with nothing skipped, 1 after skipping one, and 0 after skipping two, as only
// "c" is left.
TEST(ChunkIterator, ChunkOffset)
{
    struct Case {
        std::u16string_view m_text;
        ZRChunkType m_type;
        std::u16string_view m_needle;
        uint32_t m_skip;
        // True asks for a chunk equal to the needle, false for one that contains it. In "a,bb,b"
        // the needle "b" is found in item 3 or in item 2 accordingly.
        bool m_whole;
        uint32_t m_expected;
    };
    constexpr ZRChunkType kItem = kZRChunkTypeItem, kWord = kZRChunkTypeWord, kUnit = kZRChunkTypeCodeunit;
    // The largest 32-bit value, passed as the skip. It isn't taken as a huge count, which would
    // leave nothing to find as a skip of 5 does: on a new iterator it must give the same 2 as a
    // skip of 0.
    constexpr uint32_t kCurrent = 0xFFFFFFFF;
    static constexpr Case kCases[] = {
        {u"a,b,c", kItem, u"b", 0, true, 2},
        {u"a,b,c", kItem, u"b", 1, true, 1},
        {u"a,b,c", kItem, u"b", 2, true, 0},
        {u"a,b,c", kItem, u"b", 5, true, 0},
        {u"a,b,c", kItem, u"b", kCurrent, true, 2},
        {u"a,bb,b", kItem, u"b", 0, true, 3},
        {u"a,bb,b", kItem, u"b", 0, false, 2},
        {u"a,bb,b", kItem, u"B", 0, true, 3},
        {u"x,a,,b", kItem, u"", 0, true, 3},
        {u"x,a,b", kItem, u"", 0, true, 0},
        {u"a,b,c", kItem, u"z", 0, false, 0},
        {u"a,\u0301b,c", kItem, u"b", 0, false, 1},  // the first comma is part of a character
        {u"a,\u0301b,c", kItem, u"c", 0, true, 2},
        {u"one two three", kWord, u"two", 0, true, 2},
        {u"one two three", kWord, u"w", 0, false, 2},
        {u"one two three", kWord, u"w", 1, false, 1},
        {u"one two three", kWord, u"tw", 0, true, 0},
        {u"abcb", kUnit, u"b", 0, true, 2},
        {u"abcb", kUnit, u"b", 2, true, 2},
        {u"abcb", kUnit, u"B", 2, false, 2},
        {u"abcb", kUnit, u"bc", 0, false, 0},
        {u"abcb", kUnit, u"b", 4, true, 0},
        {u"abcb", kUnit, u"", 0, true, 0},
    };
    for (const Case& c : kCases) {
        for (const ZRAutoRef<ZRStringRef>& string : Storages(c.m_text)) {
            SCOPED_TRACE(testing::Message() << "\"" << Printable(c.m_needle) << "\" in \"" << Printable(c.m_text)
                                            << "\" type " << c.m_type << " skip " << c.m_skip << " whole "
                                            << c.m_whole << " native " << ZRStringIsNative(string.Get()));
            IteratorHolder iterator = MakeIterator(string.Get(), c.m_type);
            ZRAutoRef<ZRStringRef> needle = CharsString(c.m_needle);
            EXPECT_EQ(iterator->ChunkOffset(needle.Get(), c.m_skip, c.m_whole), c.m_expected);
        }
    }
}

// A delimiter whose matches can overlap ("--" in "---") splits where the walk finds it, and a text
// that merely follows or precedes the delimiter's characters is not a whole chunk for that.
TEST(ChunkIterator, WholeChunksWithOverlappingDelimiters)
{
    struct Case {
        std::u16string_view m_text;
        std::u16string_view m_delimiter;
        std::u16string_view m_needle;
        bool m_among;
        // Counted from 1 like the other offsets, so 0 goes with the rows where the needle isn't
        // among the chunks.
        uint32_t m_offset;  // whole match, nothing skipped
    };
    // In "a---b" the walk takes the "--" at 1 and goes on at 3, so the items are "a" and "-b". The
    // "b" does follow two dashes, but the walk never splits there. "baaa" by "aa" shows the other
    // end: "ba" is followed by "aa", yet the walk has already matched at 1, which gives "b" and
    // "a". Looking only at the characters next to an occurrence would get both wrong.
    static constexpr Case kCases[] = {
        {u"a---b", u"--", u"b", false, 0},
        {u"a---b", u"--", u"-b", true, 2},
        {u"a---b", u"--", u"a", true, 1},
        {u"one   two", u"  ", u"two", false, 0},
        {u"one   two", u"  ", u" two", true, 2},
        {u"one   two", u"  ", u"one", true, 1},
        {u"baaa", u"aa", u"ba", false, 0},
        {u"baaa", u"aa", u"b", true, 1},
        {u"baaa", u"aa", u"a", true, 2},
        {u"x---y---x", u"--", u"-x", true, 3},
        {u"a::b::c", u"::", u"a::b", true, 1},  // an occurrence between delimiters spans items
        {u"a::b::c", u"::", u"c", true, 3},
    };
    for (const Case& c : kCases) {
        for (const ZRAutoRef<ZRStringRef>& string : Storages(c.m_text)) {
            SCOPED_TRACE(testing::Message() << "\"" << Printable(c.m_needle) << "\" in \"" << Printable(c.m_text)
                                            << "\" by \"" << Printable(c.m_delimiter) << "\" native "
                                            << ZRStringIsNative(string.Get()));
            ZRAutoRef<ZRStringRef> needle = CharsString(c.m_needle);
            IteratorHolder among = MakeIterator(string.Get(), kZRChunkTypeItem, nullptr, c.m_delimiter);
            EXPECT_EQ(among->IsAmong(needle.Get()), c.m_among);
            // The offset question gets an iterator of its own, so that it starts at the first item
            // whatever the question before has done to the other one.
            IteratorHolder offset = MakeIterator(string.Get(), kZRChunkTypeItem, nullptr, c.m_delimiter);
            EXPECT_EQ(offset->ChunkOffset(needle.Get(), 0, true), c.m_offset);
        }
    }
}

// Whole-chunk questions of delimited iterators against the splits their own steps make, on random
// texts of a few letters: an occurrence is a whole chunk when it starts a chunk and ends where a
// delimiter the steps find begins (or at the end), so it may span delimiters.
TEST(ChunkIterator, WholeChunkQuestionsAgreeWithTheSteps)
{
    // The delimiters use the same letters as the texts, so matches often overlap each other or the
    // needle: "aa" occurs twice in "aaa", and "aba" twice in "ababa".
    const std::u16string_view kDelimiters[] = {u"-", u"--", u"a-", u"aa", u"-a-", u"aba"};
    const char16_t kLetters[] = {u'a', u'b', u'-'};
    // The seed is fixed and the engine's output is used directly. The standard defines that
    // sequence, so a failing round comes back on the next run.
    std::mt19937 random(20261214);
    // Gives a text of 0 to the given number of units, each drawn from the three letters. The fill
    // with 'a' only sets the length.
    auto randomText = [&](size_t most) {
        std::u16string text(random() % (most + 1), u'a');
        for (char16_t& unit : text)
            unit = kLetters[random() % 3];
        return text;
    };
    for (int round = 0; round < 3000; ++round) {
        std::u16string_view delimiter = kDelimiters[random() % std::size(kDelimiters)];
        std::u16string text = randomText(12), needle = randomText(4);
        // Empty needles are left to the tables of IsAmong and ChunkOffset. The draws for this
        // round are already made, so skipping it doesn't change the later rounds.
        if (needle.empty())
            continue;
        // The splits as the steps make them: chunk starts, and where each delimiter match begins.
        std::vector<size_t> starts{0}, matches;
        // For "aaab" split by "aa" the first match is at 0 and the search goes on at 2, where "ab"
        // holds no other. That leaves matches {0} and starts {0, 2}, the chunks "" and "ab".
        for (size_t at = 0;;) {
            size_t found = text.find(delimiter, at);
            if (found == std::u16string::npos)
                break;
            matches.push_back(found);
            // Going on behind the whole match keeps matches from overlapping. Moving by one unit
            // would also find the "aa" at 1 in "aaab", a split the iterator doesn't make.
            at = found + delimiter.size();
            if (at >= text.size())
                break;  // a delimiter at the end opens no chunk
            starts.push_back(at);
        }
        bool among = false;
        uint32_t offset = 0;
        // Tries the chunk starts from the left and stops at the first hit, so the offset is that
        // of the earliest chunk that fits.
        for (size_t k = 0; k < starts.size() && !among; ++k) {
            size_t end = starts[k] + needle.size();
            // The compare stops at the end of the text, so a needle that reaches past it differs
            // in length and is rejected. Each start lies inside the text, except the 0 of an empty
            // text, which compare still accepts.
            if (text.compare(starts[k], needle.size(), needle) != 0 || end > text.size())
                continue;
            // Only a match the walk made can end the chunk, hence the lookup in matches. The
            // needle may hold delimiters itself: "a-b" in "a-b-a" split by "-" starts at 0 and
            // ends at the match at 3, so it counts, with offset 1.
            if (end == text.size() || std::find(matches.begin(), matches.end(), end) != matches.end()) {
                among = true;
                offset = uint32_t(k + 1);
            }
        }
        ZRAutoRef<ZRStringRef> string = CharsString(text), pattern = CharsString(needle);
        SCOPED_TRACE(testing::Message() << "\"" << Printable(needle) << "\" in \"" << Printable(text) << "\" by \""
                                        << Printable(delimiter) << "\"");
        constexpr ZRStringOptions kExact = kZRStringOptionExact;
        // The model above compares units one by one, so the iterators have to search exactly as
        // well.
        IteratorHolder first = MakeIterator(string.Get(), kZRChunkTypeItem, nullptr, delimiter, u"\n", kExact);
        EXPECT_EQ(first->IsAmong(pattern.Get()), among);
        IteratorHolder second = MakeIterator(string.Get(), kZRChunkTypeItem, nullptr, delimiter, u"\n", kExact);
        EXPECT_EQ(second->ChunkOffset(pattern.Get(), 0, true), offset);
    }
}

// Character and code-point iterators over text without clusters or pairs answer as the code-unit
// iterator does.
TEST(ChunkIterator, CharsAndCodepointsOfPlainTextAreCodeunits)
{
    ZRAutoRef<ZRStringRef> string = UnicodeString(u"abcbA");
    // The comparison holds only for text in which each unit is a code point and a character of its
    // own. Should the string not count as trivial, the rest of the test would mean nothing, so it
    // stops here.
    ASSERT_TRUE(ZRStringIsTrivial(string.Get()));
    // Besides single letters the needles include one longer than a unit, an empty one and one that
    // doesn't occur. The skip of 9 lies past the five units of the text.
    for (const char16_t* needle : {u"b", u"B", u"a", u"bc", u"", u"z"}) {
        for (uint32_t skip : {0u, 1u, 3u, 9u}) {
            for (bool whole : {false, true}) {
                SCOPED_TRACE(testing::Message() << "\"" << Printable(needle) << "\" skip " << skip << " whole "
                                                << whole);
                ZRAutoRef<ZRStringRef> pattern = CharsString(needle);
                // The classes are built directly and not through the factory, so the three kinds
                // are sure to run their own code. They are made anew for each combination, so each
                // question starts at the beginning of the text.
                ZRCodeunitTextChunkIterator units(string.Get(), nullptr);
                ZRGraphemeTextChunkIterator chars(string.Get(), nullptr);
                ZRCodepointTextChunkIterator codepoints(string.Get(), nullptr);
                // The code-unit answer serves as the expectation; whether it is right in itself is
                // checked by the ChunkOffset and IsAmong tables.
                uint32_t expected = units.ChunkOffset(pattern.Get(), skip, whole);
                EXPECT_EQ(chars.ChunkOffset(pattern.Get(), skip, whole), expected);
                EXPECT_EQ(codepoints.ChunkOffset(pattern.Get(), skip, whole), expected);
            }
        }
        ZRAutoRef<ZRStringRef> pattern = CharsString(needle);
        ZRCodeunitTextChunkIterator units(string.Get(), nullptr);
        ZRGraphemeTextChunkIterator chars(string.Get(), nullptr);
        ZRCodepointTextChunkIterator codepoints(string.Get(), nullptr);
        bool expected = units.IsAmong(pattern.Get());
        EXPECT_EQ(chars.IsAmong(pattern.Get()), expected) << Printable(needle);
        EXPECT_EQ(codepoints.IsAmong(pattern.Get()), expected) << Printable(needle);
    }
}

TEST(ChunkIterator, DelimiterAndOptionsChangeBetweenSteps)
{
    ZRAutoRef<ZRStringRef> string = NativeString("a,b;cXd;exf");
    ZRAutoRef<ZRStringRef> comma = NativeString(","), semicolon = NativeString(";"), letter = NativeString("x");
    // Built without options, the iterator matches folded: the second half of this test depends on
    // it, where "x" first splits at "X".
    ZRDelimitedTextChunkIterator iterator(string.Get(), nullptr, kZRChunkTypeItem, comma.Get());
    std::vector<std::u16string> chunks;
    ASSERT_TRUE(iterator.Next());
    chunks.push_back(ChunkText(string.Get(), iterator.GetChunk()));
    // The new delimiter applies from the current position on. The next item begins after the comma
    // already passed and runs to the semicolon, which gives "b"; a match looked up earlier for the
    // comma must not be used again.
    iterator.SetDelimiter(semicolon.Get());
    ASSERT_TRUE(iterator.Next());
    chunks.push_back(ChunkText(string.Get(), iterator.GetChunk()));
    iterator.SetDelimiter(letter.Get());
    // Searched exactly, "x" no longer matches the "X", and the semicolon is ordinary text again.
    // The rest splits into "cXd;e" and "f".
    iterator.SetOptions(kZRStringOptionExact);
    while (iterator.Next())
        chunks.push_back(ChunkText(string.Get(), iterator.GetChunk()));
    EXPECT_EQ(chunks, (std::vector<std::u16string>{u"a", u"b", u"cXd;e", u"f"}));

    // Only the options change: the letter delimiter is then searched exactly.
    ZRAutoRef<ZRStringRef> other = NativeString("aXbXcxd");
    ZRDelimitedTextChunkIterator again(other.Get(), nullptr, kZRChunkTypeItem, letter.Get());
    chunks.clear();
    ASSERT_TRUE(again.Next());
    chunks.push_back(ChunkText(other.Get(), again.GetChunk()));
    // The delimiter stays the same, so this call alone has to discard a match found under folding.
    // If a split at the second "X" were kept, the next item would be "b" and not "bXc".
    again.SetOptions(kZRStringOptionExact);
    while (again.Next())
        chunks.push_back(ChunkText(other.Get(), again.GetChunk()));
    EXPECT_EQ(chunks, (std::vector<std::u16string>{u"a", u"bXc", u"d"}));
}

// An empty delimiter could match at each position without moving forward. The iterator must
// instead deliver the whole text once and then end; the limit in Chunks catches one that stands
// still.
TEST(ChunkIterator, EmptyDelimiterStillAdvances)
{
    for (const ZRAutoRef<ZRStringRef>& string : Storages(u"abc")) {
        IteratorHolder iterator = MakeIterator(string.Get(), kZRChunkTypeItem, nullptr, u"");
        EXPECT_EQ(Chunks(iterator.get()), (std::vector<std::u16string>{u"abc"}));
    }
}

// With an empty delimiter the text is one chunk, and the questions answer for that one chunk.
TEST(ChunkIterator, EmptyDelimiterQuestionsSeeOneChunk)
{
    struct Case {
        std::u16string_view m_needle;
        bool m_among;
        // The first offset is for a whole match, the second for a mere part. With a single chunk
        // they can only be 1 or 0: "ab" is a part of "abc" but not all of it, so it gives 0 and 1.
        uint32_t m_wholeOffset;
        uint32_t m_partOffset;
    };
    static constexpr Case kCases[] = {
        {u"b", false, 0, 1},
        {u"abc", true, 1, 1},
        {u"ab", false, 0, 1},
        {u"x", false, 0, 0},
    };
    for (const Case& c : kCases) {
        ZRAutoRef<ZRStringRef> needle = CharsString(c.m_needle);
        for (const ZRAutoRef<ZRStringRef>& string : Storages(u"abc")) {
            SCOPED_TRACE(testing::Message() << Printable(c.m_needle) << " native " << ZRStringIsNative(string.Get()));
            // The temporary holder lives until the end of the statement, so the iterator still
            // exists during the call, and each of the three questions gets a new one.
            EXPECT_EQ(MakeIterator(string.Get(), kZRChunkTypeItem, nullptr, u"")->IsAmong(needle.Get()), c.m_among);
            EXPECT_EQ(MakeIterator(string.Get(), kZRChunkTypeItem, nullptr, u"")->ChunkOffset(needle.Get(), 0, true),
                      c.m_wholeOffset);
            EXPECT_EQ(MakeIterator(string.Get(), kZRChunkTypeItem, nullptr, u"")->ChunkOffset(needle.Get(), 0, false),
                      c.m_partOffset);
        }
    }
}

// Moves an index from inside a word to just behind it or, with skip, on over the spaces to the
// next word: from 0 in "ab  cd" it goes to 2 or to 4. Starting on a space without skip it stays,
// and past the end it comes back unchanged, so a caller can't count on progress with each call.
TEST(ChunkIterator, ScanWord)
{
    struct Case {
        std::u16string_view m_text;
        uint32_t m_index;
        bool m_skip;
        uint32_t m_expected;
    };
    // A quote at the start index opens a quoted word, whatever stands before it: from 1 in x"y z
    // the scan runs over the space to the end at 5. The closing quote belongs to the word. A line
    // delimiter ends it too and is passed over, so "a\nb" stops at 3, just behind the line feed.
    static constexpr Case kCases[] = {
        {u"ab  cd", 0, false, 2}, {u"ab  cd", 0, true, 4},   {u"ab  cd", 1, false, 2}, {u"ab  cd", 2, false, 2},
        {u"ab  cd", 2, true, 4},  {u"ab  cd", 6, true, 6},   {u"ab  cd", 9, true, 9},  {u"\"a b\" c", 0, false, 5},
        {u"\"a b\" c", 0, true, 6}, {u"\"a\nb\" c", 0, false, 3}, {u"\"ab", 0, false, 3}, {u"x\"y z", 1, false, 5},
    };
    ZRAutoRef<ZRStringRef> line = NativeString("\n");
    for (const Case& c : kCases) {
        for (const ZRAutoRef<ZRStringRef>& string : Storages(c.m_text)) {
            SCOPED_TRACE(testing::Message() << "\"" << Printable(c.m_text) << "\" from " << c.m_index << " skip "
                                            << c.m_skip << " native " << ZRStringIsNative(string.Get()));
            // The function reads its start from this variable and writes the result back, so it
            // works on a copy and the row stays as it is.
            uint32_t index = c.m_index;
            ZRStringScanWord(string.Get(), line.Get(), kZRStringOptionFolded, c.m_skip, &index);
            EXPECT_EQ(index, c.m_expected);
        }
    }
}

TEST(ChunkIterator, FactoryFailures)
{
    ZRAutoRef<ZRStringRef> string = NativeString("One. Two. Three.");
    ZRAutoRef<ZRStringRef> comma = NativeString(",");
    // These two kinds have no text iterator. The factory must refuse them with a pending error and
    // leave the output pointer null, so that a caller has nothing to delete.
    for (ZRChunkType type : {kZRChunkTypeToken, kZRChunkTypeByte}) {
        ZRTextChunkIterator* iterator = nullptr;
        EXPECT_FALSE(ZRChunkCreateTextChunkIterator(string.Get(), nullptr, type, comma.Get(), comma.Get(),
                                                    kZRStringOptionFolded, &iterator));
        EXPECT_TRUE(ZRErrorIsPending());
        ZRErrorReset();
        EXPECT_EQ(iterator, nullptr);
    }
    // These kinds are tried with failing allocations. A failed attempt must again leave the
    // pointer null, since a half-built iterator in it would be leaked or deleted by mistake.
    for (ZRChunkType type : {kZRChunkTypeItem, kZRChunkTypeSentence, kZRChunkTypeTrueWord, kZRChunkTypeWord}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        ZRTextChunkIterator* iterator = nullptr;
        ExpectCleanAllocationFailures(
            [&] {
                return ZRChunkCreateTextChunkIterator(string.Get(), nullptr, type, comma.Get(), comma.Get(),
                                                      kZRStringOptionFolded, &iterator);
            },
            [&] { EXPECT_EQ(iterator, nullptr); });
        // After the simulated failures the helper is expected to have ended with a call that
        // succeeded. That iterator is then put to use, to show that the failures before it did no
        // lasting harm.
        ASSERT_NE(iterator, nullptr);
        // The text has no comma, so it is a single item, but it has three sentences, three true
        // words and three words.
        EXPECT_EQ(iterator->CountChunks(), type == kZRChunkTypeItem ? 1u : 3u);
        // No holder owns this pointer, as the factory was called directly, so it is deleted by
        // hand before the next kind reuses the name.
        delete iterator;
    }
}

}  // namespace
