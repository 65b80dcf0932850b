// Bidirectional levels: the edge cases of the explicit rules, a table of mixed texts and random
// texts checked against ICU's own implementation, and the Unicode Character Database's test file
// (read at run time from the unicode-data package).
#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/bidi.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/testing.h"

namespace {

// When this file is not installed, AgreesWithUnicodeTestFile skips itself rather than failing; the
// other tests do not read it.
constexpr const char* kTestPath = "/usr/share/unicode/BidiTest.txt";

// Copies the levels into a vector and frees the returned array, so tests can compare plain values.
// The result holds one level per UTF-16 unit, not per character. The initial null and zero make
// the vector empty if the call leaves its outputs alone.
std::vector<uint8_t> Resolve(const std::u16string& text, int32_t base)
{
    uint8_t* levels = nullptr;
    uint32_t count = 0;
    EXPECT_TRUE(ZRBidiResolveLevelsOfChars(text.data(), uint32_t(text.size()), base, &levels, &count));
    EXPECT_EQ(count, text.size());
    std::vector<uint8_t> result(levels, levels + count);
    ZRMemoryDeallocate(levels);
    return result;
}

// The units the explicit rules remove; their levels are the implementation's choice.
bool IsRemoved(UCharDirection direction)
{
    // Explicit embeddings, overrides, their terminator and boundary neutrals count as removed.
    // Isolate initiators and PDI do not, so their levels are compared.
    return direction == U_LEFT_TO_RIGHT_EMBEDDING || direction == U_RIGHT_TO_LEFT_EMBEDDING ||
           direction == U_LEFT_TO_RIGHT_OVERRIDE || direction == U_RIGHT_TO_LEFT_OVERRIDE ||
           direction == U_POP_DIRECTIONAL_FORMAT || direction == U_BOUNDARY_NEUTRAL;
}

// Gives each UTF-16 unit the direction of the character it belongs to, so the result has the same
// indices as a levels array.
std::vector<UCharDirection> DirectionsOfUnits(const std::u16string& text)
{
    std::vector<UCharDirection> directions(text.size());
    for (size_t i = 0; i < text.size();) {
        UChar32 c;
        size_t start = i;
        // U16_NEXT moves i past one unit, or past two for a surrogate pair, which is why the loop
        // has no increment of its own. The inner loop then gives both halves the same direction:
        // U+10900 fills two entries with right-to-left.
        U16_NEXT(text.data(), i, text.size(), c);
        for (size_t j = start; j < i; ++j)
            directions[j] = u_charDirection(c);
    }
    return directions;
}

// Overwrites the levels in place with 0xFF, a mark that cannot be mistaken for a level, since
// resolved levels go no higher than 126. Both sides of a comparison must be masked alike. The
// levels must not outnumber the units of the text, because they index its directions.
void MaskRemoved(const std::u16string& text, std::vector<uint8_t>& levels)
{
    std::vector<UCharDirection> directions = DirectionsOfUnits(text);
    for (size_t i = 0; i < levels.size(); ++i)
        if (IsRemoved(directions[i]))
            levels[i] = 0xFF;
}

// Compares our levels with ICU's, leaving out the units the explicit rules remove. When ICU finds
// the resolved text all one direction it reports every level as the paragraph level, which
// orders the text as the true levels would; ours then need only have that direction throughout.
void ExpectLevelsOfICU(const std::u16string& text, int32_t base)
{
    std::vector<uint8_t> ours = Resolve(text, base);
    MaskRemoved(text, ours);
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_open();
    // The automatic base needs translating because ICU has its own constant for it. The random
    // test draws bases from -1 to 1, and a plain cast of -1 would give 0xFF, which ICU reads as
    // UBIDI_DEFAULT_RTL.
    UBiDiLevel paragraphLevel = base == kZRBidiAutomatic ? UBIDI_DEFAULT_LTR : UBiDiLevel(base);
    ubidi_setPara(bidi, text.data(), int32_t(text.size()), paragraphLevel, nullptr, &status);
    // ICU calls do nothing once the status holds an error, so the single check below covers
    // ubidi_setPara as well. ICU also reports an error when asked for the levels of an empty text,
    // so callers must pass at least one unit.
    const UBiDiLevel* levels = ubidi_getLevels(bidi, &status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    // The array belongs to the UBiDi object, so it has to be copied before ubidi_close.
    std::vector<uint8_t> icu(levels, levels + text.size());
    UBiDiDirection direction = ubidi_getDirection(bidi);
    ubidi_close(bidi);
    MaskRemoved(text, icu);
    if (direction == UBIDI_MIXED) {
        EXPECT_EQ(ours, icu);
        return;
    }
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] == 0xFF)
            continue;
        // An even level runs left to right and an odd one right to left, so only the lowest bit is
        // compared. A level of 2 passes against UBIDI_LTR because 2 & 1 is 0.
        EXPECT_EQ(ours[i] & 1, direction == UBIDI_RTL ? 1 : 0) << "unit " << i;
    }
}

// Prints UTF-16 units rather than characters, so invisible controls show up in a failure message
// and a supplementary character appears as two surrogates.
std::string Hex(const std::u16string& text)
{
    std::ostringstream out;
    for (char16_t unit : text)
        out << std::hex << uint32_t(unit) << ' ';
    return out.str();
}

TEST(Bidi, EdgeCases)
{
    struct Case { std::u16string text; int32_t base; std::vector<uint8_t> levels; };
    // 130 nested RLEs go beyond the maximum depth of 125, and the same number of PDFs must unwind
    // both the embeddings that took effect and those that overflowed.
    const std::u16string nestedEmbeddings = std::u16string(130, u'\u202B') + u"a" + std::u16string(130, u'\u202C') + u"b";
    std::vector<uint8_t> nestedLevels;
    // Each RLE is expected on the level it opens: 1, 3, 5 and so on, up to 2 * 62 + 1 = 125 for
    // the 63rd. The remaining 67 overflow and stay on 125.
    for (int i = 0; i < 130; ++i)
        nestedLevels.push_back(uint8_t(i < 63 ? 2 * i + 1 : 125));
    nestedLevels.push_back(126);  // a on level 125, raised by I2
    // The first 67 PDFs only cancel the overflowed RLEs, so the level stays 125. The next 63 close
    // real embeddings, and each takes the level it returns to: 123 at i = 67, 1 at i = 128, and
    // the base level 0 at i = 129, where the formula would give -1.
    for (int i = 0; i < 130; ++i)
        nestedLevels.push_back(uint8_t(i < 67 ? 125 : i < 129 ? 125 - 2 * (i - 66) : 0));
    nestedLevels.push_back(0);
    // In the mixed Hebrew case the space before 42 lies between Hebrew and a number, which counts
    // as right-to-left for neutrals, so it gets 1. The digits rise from 0 to 2, and the space
    // after them, between a number and x, falls back to the base level 0. In the automatic case
    // with a trailing a, the isolated Hebrew letter is ignored when choosing the paragraph level,
    // so the isolate controls stay on 0 while their content gets 1.
    const Case kCases[] = {
        {u"abc", kZRBidiLeftToRight, {0, 0, 0}},
        {u"abc", kZRBidiRightToLeft, {2, 2, 2}},
        {u"on \u05E9\u05DC\u05D5\u05DD 42 x", kZRBidiLeftToRight, {0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 0, 0}},
        {u"\u0627\u0644 abc", kZRBidiAutomatic, {1, 1, 1, 2, 2, 2}},
        {u"\u2067\u05D0\u2069 a", kZRBidiAutomatic, {0, 1, 0, 0, 0}},
        {u"\u2067\u05D0\u2069", kZRBidiAutomatic, {0, 1, 0}},
        {u"a\u2069b", kZRBidiLeftToRight, {0, 0, 0}},                 // a PDI without an isolate
        {u"a\U00010900b", kZRBidiLeftToRight, {0, 1, 1, 0}},           // a supplementary R letter
        {u"\u05D0\u2029\u05D1", kZRBidiRightToLeft, {1, 1, 1}},         // a separator keeps the paragraph level
        {u"a\u202Eb\u202Cc", kZRBidiLeftToRight, {0, 1, 1, 0, 0}},
        {u"", kZRBidiAutomatic, {}},
        {nestedEmbeddings, kZRBidiLeftToRight, nestedLevels},
    };
    for (const Case& c : kCases) {
        // The nested case is 262 units long and would print over 1,300 characters, so the trace is
        // cut to 60.
        SCOPED_TRACE(testing::Message() << "base " << c.base << ": " << Hex(c.text).substr(0, 60));
        EXPECT_EQ(Resolve(c.text, c.base), c.levels);
    }
}

TEST(Bidi, FirstStrong)
{
    struct Case { std::u16string text; uint32_t offset; bool rightToLeft; };
    const Case kCases[] = {
        {u"abc \u05D0", 0, false},
        {u"abc \u05D0", 3, true},
        {u"123 \u0627", 0, true},
        {u"\u2067\u05D0\u2069a", 0, false},   // isolates are skipped
        {u"\u2068\u05D0\u2069\u05D1", 0, true},
        {u"\u2069\u05D0", 0, true},           // a PDI with no isolate open changes nothing
        {u"\U00010900", 0, true},
        {u"12 !", 0, false},
        {u"\u05D0", 5, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << Hex(c.text) << "from " << c.offset);
        EXPECT_EQ(ZRUnicodeFirstStrongIsRightToLeft(c.text.data(), uint32_t(c.text.size()), c.offset), c.rightToLeft);
    }
}

// Strings give the same answers in either storage, and resolving leaves native text native.
TEST(Bidi, Strings)
{
    ZRAutoRef<ZRStringRef> native, unicode, hebrew;
    // The two strings hold the same seven characters, so both must yield the same seven levels.
    ASSERT_TRUE(ZRStringCreateWithCString("caf\xE9 12", native.Out()));
    ASSERT_TRUE(ZRStringCreateUnicodeWithChars(u"caf\u00E9 12", 7, unicode.Out()));
    ASSERT_TRUE(ZRStringCreateWithChars(u"12 \u05D0\u05D1", 5, hebrew.Out()));
    for (ZRStringRef string : {native.Get(), unicode.Get()}) {
        SCOPED_TRACE(ZRStringIsNative(string) ? "native" : "UTF-16");
        uint8_t* levels;
        uint32_t count;
        ASSERT_TRUE(ZRBidiResolveLevels(string, kZRBidiRightToLeft, &levels, &count));
        // The space shows whether W7 was applied. The digits would reach level 2 as numbers too,
        // but the space would then stand between a letter and a number and stay on the paragraph
        // level 1.
        EXPECT_EQ(std::vector<uint8_t>(levels, levels + count), (std::vector<uint8_t>(7, 2)));  // the digits follow the letters (W7)
        ZRMemoryDeallocate(levels);
        EXPECT_FALSE(ZRStringFirstStrongIsRightToLeft(string, 0));
    }
    EXPECT_TRUE(ZRStringIsNative(native.Get()));
    EXPECT_TRUE(ZRStringFirstStrongIsRightToLeft(hebrew.Get(), 0));
    // Offset 5 is the length of the string, so nothing is left to search and the answer is false.
    EXPECT_FALSE(ZRStringFirstStrongIsRightToLeft(hebrew.Get(), 5));
}

// Mixed texts without brackets and without isolates, none ending in white space or holding
// separators, where ICU's own adjustments for line ends (rule L1) do not apply.
TEST(Bidi, AgreesWithICUOnMixedTexts)
{
    // The numeric texts exercise the weak rules: a sign or separator between two digits joins the
    // number, as in 1+2 and 12.50, and so does a terminator next to one, as in $12 and 3%. Others
    // mix European with Arabic digits, or put marks, embeddings, overrides and zero-width
    // characters among the letters.
    const std::u16string kTexts[] = {
        u"hello world",
        u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD",
        u"The title is \u05DE\u05D6\u05DC \u05D8\u05D5\u05D1 in Hebrew",
        u"\u0627\u0644\u0633\u0639\u0631 12.50 \u062F\u0648\u0644\u0627\u0631",
        u"\u0627\u0644\u0639\u062F\u062F \u0661\u0662\u0663 \u0648 456",
        u"price: $12.50, -3%, +4 and 1,000,000",
        u"\u05D0 1+2=3 \u05D1",
        u"\u05D0 1-2 \u05D1 3/4",
        u"a \u05D0\u0301 b",
        u"\u0627\u064E\u0644 x",
        u"\u202Babc\u202C def",
        u"abc \u202E\u05D0\u05D1 12\u202C x",
        u"\u202D\u05D0\u05D1\u202C \u05D2",
        u"\u202Aa \u202B\u05D0\u202C b\u202C c",
        u"x \u200B\u05D0\u200D\u05D1 y",
        u"12 34 \u05D0",
        u"\u0661\u066B\u0662 abc",
        u"a1\u05D0",
        u"\U0001D7CE\U0001D7CF \U00010900\U00010901 z",
        u"#1 \u05D0 #2",
        u"\u05D0 \u2212 5 \u00B0C",
    };
    for (const std::u16string& text : kTexts) {
        for (int32_t base : {kZRBidiLeftToRight, kZRBidiRightToLeft, kZRBidiAutomatic}) {
            SCOPED_TRACE(testing::Message() << "base " << base << ": " << Hex(text));
            ExpectLevelsOfICU(text, base);
        }
    }
}

// Random texts over every class but brackets and separators, isolates included, each ending in a
// letter so that no line-end adjustment applies.
TEST(Bidi, AgreesWithICUOnRandomTexts)
{
    static constexpr char32_t kPalette[] = {
        U'a', U'b', 0x05D0, 0x05D1, 0x0627, 0x0628, U'1', U'2', 0x0661, 0x06F1, U'+', U'-', U'$', U'%',
        U',', U'.', U':', U' ', U'!', U'"', 0x0300, 0x064E, 0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
        0x2067, 0x2068, 0x2069, 0x200B, 0x00AD, 0x1D7CE, 0x10900, 0x1E900,
    };
    static constexpr char32_t kEnds[] = {U'a', 0x05D0, 0x0627};
    // The seed is fixed and the standard defines the output of mt19937, so a failing round comes
    // back on the next run.
    std::mt19937 random(12345);
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        int length = 1 + int(random() % 20);
        for (int i = 0; i < length; ++i) {
            // Only the last character comes from kEnds. A text of length 1 is therefore a single
            // strong letter.
            char32_t c = i + 1 == length ? kEnds[random() % std::size(kEnds)] : kPalette[random() % std::size(kPalette)];
            if (c > 0xFFFF) {
                // Splits a supplementary character into its surrogates. 0xD7C0 is 0xD800 less
                // 0x40, which takes off the 0x10000 offset after the shift: 0x1D7CE gives 0xD7C0 +
                // 0x75 = 0xD835 and 0xDC00 | 0x3CE = 0xDFCE.
                text.push_back(char16_t(0xD7C0 + (c >> 10)));
                text.push_back(char16_t(0xDC00 | (c & 0x3FF)));
            } else {
                text.push_back(char16_t(c));
            }
        }
        int32_t base = int32_t(random() % 3) - 1;
        SCOPED_TRACE(testing::Message() << "base " << base << ": " << Hex(text));
        ExpectLevelsOfICU(text, base);
        // Stops at the first text that disagrees, so the log is not flooded by the rest of the
        // 3000 rounds.
        if (HasFailure())
            return;
    }
}

// Rule L1 as the test file applies it: separators, and white space and isolate controls before
// them or at the end, return to the paragraph level.
void ApplyLineEndRule(const std::vector<UCharDirection>& directions, uint8_t paragraphLevel,
                      std::vector<uint8_t>& levels)
{
    // The scan runs backwards, and the end of the text counts as a line end, so the flag starts
    // true. In a, space, tab, b, the b clears it, the tab takes the paragraph level and sets it
    // again, the space is reset too, and the a clears it.
    bool trailing = true;
    for (size_t i = directions.size(); i-- > 0;) {
        UCharDirection d = directions[i];
        if (d == U_SEGMENT_SEPARATOR || d == U_BLOCK_SEPARATOR) {
            levels[i] = paragraphLevel;
            trailing = true;
        } else if (d == U_WHITE_SPACE_NEUTRAL || d == U_FIRST_STRONG_ISOLATE || d == U_LEFT_TO_RIGHT_ISOLATE ||
                   d == U_RIGHT_TO_LEFT_ISOLATE || d == U_POP_DIRECTIONAL_ISOLATE) {
            if (trailing)
                levels[i] = paragraphLevel;
        } else if (!IsRemoved(d)) {
            // Removed characters leave the flag alone, so white space followed only by a PDF at
            // the end is still reset.
            trailing = false;
        }
    }
}

// A character of each bidi class, by the class names of the test file.
char16_t CharacterOfClass(const std::string& name)
{
    // Each character fits in one UTF-16 unit, so the units of a built text line up one to one with
    // the class names on a line and with the expected levels.
    static const std::pair<const char*, char16_t> kClasses[] = {
        {"L", u'a'},       {"R", u'\u05D0'},   {"AL", u'\u0627'},  {"EN", u'1'},       {"ES", u'+'},
        {"ET", u'$'},      {"AN", u'\u0661'},  {"CS", u','},       {"NSM", u'\u0300'}, {"BN", u'\u00AD'},
        {"B", u'\u2029'},  {"S", u'\t'},       {"WS", u' '},       {"ON", u'!'},       {"LRE", u'\u202A'},
        {"LRO", u'\u202D'}, {"RLE", u'\u202B'}, {"RLO", u'\u202E'}, {"PDF", u'\u202C'}, {"LRI", u'\u2066'},
        {"RLI", u'\u2067'}, {"FSI", u'\u2068'}, {"PDI", u'\u2069'},
    };
    for (const auto& [className, character] : kClasses)
        if (name == className)
            return character;
    ADD_FAILURE() << "unknown class " << name;
    return u'a';
}

// Every case of the file, with a character standing for each class; the file has no brackets.
TEST(Bidi, AgreesWithUnicodeTestFile)
{
    std::ifstream file(kTestPath);
    if (!file)
        GTEST_SKIP() << kTestPath << " is missing (package unicode-data)";
    int checked = 0, failures = 0;
    // A @Levels line applies to the data lines after it until the next one, so the expected levels
    // must outlive a single pass of the loop.
    std::vector<uint8_t> expected;
    std::string line;
    // Gives up after 20 failures, since one broken rule can fail a great many cases.
    for (int lineNumber = 1; std::getline(file, line) && failures < 20; ++lineNumber) {
        line = line.substr(0, line.find('#'));
        if (line.rfind("@Levels:", 0) == 0) {
            expected.clear();
            std::istringstream levels(line.substr(8));
            // An x marks a level the file leaves open. It becomes 0xFF, the same mark our removed
            // units get below, so whole vectors can be compared.
            for (std::string level; levels >> level;)
                expected.push_back(level == "x" ? 0xFF : uint8_t(std::stoi(level)));
            continue;
        }
        size_t semicolon = line.find(';');
        // Passes over blank lines, lines that held only a comment, and other @ directives.
        if (line.empty() || line[0] == '@' || semicolon == std::string::npos)
            continue;
        std::u16string text;
        // Splits the class names before the semicolon. In "L R; 7" the searches stop at 1 and 3,
        // giving L and R, and the next start, 4, lies past the semicolon and ends the loop. The
        // test on end skips empty pieces between adjacent blanks.
        for (size_t at = 0; at < semicolon;) {
            size_t end = line.find_first_of(" \t;", at);
            if (end > at)
                text.push_back(CharacterOfClass(line.substr(at, end - at)));
            at = end + 1;
        }
        std::vector<UCharDirection> directions = DirectionsOfUnits(text);
        // The number after the semicolon is a bit set of the bases the case applies to: 1 for
        // automatic, 2 for left to right and 4 for right to left, so 7 means all three. Shifting
        // by base + 1 picks the matching bit.
        int bases = std::stoi(line.substr(semicolon + 1));
        for (int32_t base : {kZRBidiAutomatic, kZRBidiLeftToRight, kZRBidiRightToLeft}) {
            if ((bases & (1 << (base + 1))) == 0)
                continue;
            // The line-end rule needs an actual level, so for the automatic base it comes from the
            // first strong character: 0 for left to right, 1 for right to left.
            uint8_t paragraphLevel = base == kZRBidiAutomatic
                                         ? uint8_t(ZRUnicodeFirstStrongIsRightToLeft(text.data(), uint32_t(text.size()), 0))
                                         : uint8_t(base);
            std::vector<uint8_t> ours = Resolve(text, base);
            ApplyLineEndRule(directions, paragraphLevel, ours);
            for (size_t i = 0; i < ours.size(); ++i)
                if (IsRemoved(directions[i]))
                    ours[i] = 0xFF;
            ++checked;
            if (ours != expected) {
                ++failures;
                ADD_FAILURE() << "line " << lineNumber << ", base " << base << ": " << line;
            }
        }
    }
    // Keeps a truncated or misread file from passing with hardly any cases checked.
    EXPECT_GT(checked, 100000);
    RecordProperty("cases checked", checked);
}

TEST(Bidi, FailedAllocationLeavesOutOfMemoryPending)
{
    const std::u16string text = u"abc \u05D0\u05D1";
    // Fails the first allocation, then the second, and so on, so each allocation the call makes
    // gets its turn. The loop ends once nth exceeds their number and the call succeeds.
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << nth);
        uint8_t* levels = nullptr;
        uint32_t count = 0;
        ZRTestingFailAllocation(nth);
        bool done = ZRBidiResolveLevelsOfChars(text.data(), uint32_t(text.size()), kZRBidiAutomatic, &levels, &count);
        // Switched off straight after the call, so that a failure not yet reached cannot strike an
        // allocation made elsewhere.
        ZRTestingFailAllocation(0);
        if (done) {
            ZRMemoryDeallocate(levels);
            break;
        }
        EXPECT_TRUE(ZRErrorIsPending());
        EXPECT_EQ(levels, nullptr);
        // Clears the error so that the next round's check sees only an error raised in that round.
        ZRErrorReset();
    }
}

}  // namespace
