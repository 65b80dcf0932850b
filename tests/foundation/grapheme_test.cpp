// Grapheme cluster boundaries: the pair rule against the Unicode Character Database's own test
// file (read at run time from the unicode-data package), and the walks over UTF-16 runs.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/unicode.h"

namespace {

constexpr const char* kBreakTestPath = "/usr/share/unicode/auxiliary/GraphemeBreakTest.txt";

UGraphemeClusterBreak ClusterBreakOf(char32_t codepoint)
{
    return UGraphemeClusterBreak(u_getIntPropertyValue(UChar32(codepoint), UCHAR_GRAPHEME_CLUSTER_BREAK));
}

// Pairs whose answer in the test file needs more than the two code points, or that the rule
// answers differently on purpose, and so lie outside what a pair rule can be held to:
// - CR then LF: two characters here, as in native text (the file joins them);
// - two regional indicators the file breaks because it pairs them from the start of the run;
// - ZWJ then an extended pictograph, which joins only after a pictograph with extends between.
bool IsOutsidePairRule(char32_t left, char32_t right, bool fileBreaks)
{
    if (left == 0x0D && right == 0x0A)
        return true;
    if (ClusterBreakOf(left) == U_GCB_REGIONAL_INDICATOR && ClusterBreakOf(right) == U_GCB_REGIONAL_INDICATOR)
        return fileBreaks;
    return ClusterBreakOf(left) == U_GCB_ZWJ && u_hasBinaryProperty(UChar32(right), UCHAR_EXTENDED_PICTOGRAPHIC);
}

TEST(Grapheme, PairRuleAgreesWithUnicodeTestFile)
{
    std::ifstream file(kBreakTestPath);
    if (!file)
        GTEST_SKIP() << kBreakTestPath << " is missing (package unicode-data)";
    int checked = 0, skipped = 0;
    std::string line;
    for (int lineNumber = 1; std::getline(file, line); ++lineNumber) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::vector<char32_t> codepoints;
        std::vector<bool> breaks;  // breaks[i]: the file's answer between codepoints[i] and [i + 1]
        for (std::string field; fields >> field;) {
            if (field == "\xC3\xB7" || field == "\xC3\x97") {  // ÷ and ×
                if (!codepoints.empty())
                    breaks.push_back(field == "\xC3\xB7");
            } else {
                codepoints.push_back(char32_t(std::stoul(field, nullptr, 16)));
            }
        }
        for (size_t i = 0; i + 1 < codepoints.size(); ++i) {
            if (IsOutsidePairRule(codepoints[i], codepoints[i + 1], breaks[i])) {
                ++skipped;
                continue;
            }
            ++checked;
            EXPECT_EQ(ZRUnicodeIsGraphemeBreakBetween(codepoints[i], codepoints[i + 1]), breaks[i])
                << "line " << lineNumber << ": " << std::hex << uint32_t(codepoints[i]) << " "
                << uint32_t(codepoints[i + 1]);
        }
    }
    EXPECT_GT(checked, 500);
    RecordProperty("pairs checked", checked);
    RecordProperty("pairs outside the pair rule", skipped);
}

TEST(Grapheme, PairRuleEdgeCases)
{
    struct Case { char32_t left; char32_t right; bool boundary; };
    static constexpr Case kCases[] = {
        {0x0061, 0x0301, false},   // letter, combining acute
        {0x000D, 0x000A, true},    // CR LF: two characters
        {0x1F1E6, 0x1F1E8, false}, // two regional indicators
        {0x1100, 0x1161, false},   // Hangul L then V
        {0x1161, 0x11A8, false},   // V then T
        {0xAC00, 0x11A8, false},   // LV then T
        {0xAC01, 0x1161, true},    // LVT then V
        {0x0061, 0x200D, false},   // ZWJ extends what precedes it
        {0x0915, 0x093F, false},   // Devanagari KA, vowel sign I (spacing mark)
        {0x0600, 0x0661, false},   // Arabic number sign prefixes what follows
        {0x0600, 0x000A, true},    // ... but never a line feed
        {0x0301, 0x0301, false},
        {0x0041, 0x0042, true},
        {0x00E9, 0x00AD, true},    // soft hyphen is a control
        {0xD800, 0x0301, false},   // a lone surrogate is an ordinary base
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.left) << " " << uint32_t(c.right));
        EXPECT_EQ(ZRUnicodeIsGraphemeBreakBetween(c.left, c.right), c.boundary);
    }
}

// The pair rule answers every pair below U+0300 without asking ICU; that holds only while none of
// those code points can join with a neighbour.
TEST(Grapheme, NothingBelowCombiningMarksJoins)
{
    for (char32_t codepoint = 0; codepoint < 0x300; ++codepoint) {
        UGraphemeClusterBreak value = ClusterBreakOf(codepoint);
        EXPECT_TRUE(value == U_GCB_OTHER || value == U_GCB_CONTROL || value == U_GCB_CR || value == U_GCB_LF)
            << std::hex << uint32_t(codepoint);
    }
}

TEST(Grapheme, WalksOverUnits)
{
    struct Case { std::u16string text; std::vector<uint32_t> boundaries; };
    const Case kCases[] = {
        {u"abc", {0, 1, 2, 3}},
        {u"e\u0301f", {0, 2, 3}},
        {u"\U0001F600a", {0, 2, 3}},
        {u"\U0001F44D\U0001F3FD!", {0, 4, 5}},          // emoji with a skin tone modifier
        {u"\U0001F1E9\U0001F1EA\U0001F1EB", {0, 6}},      // regional indicators stay together
        {u"\r\n", {0, 1, 2}},
        {u"\xD800" u"a\xDC00", {0, 1, 2, 3}},            // lone surrogates
        {u"\u1100\u1161\u11A8x", {0, 3, 4}},
        {u"a\u0301\u0302", {0, 3}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "text of " << c.text.size() << " units starting "
                                        << std::hex << uint32_t(c.text[0]));
        const char16_t* units = c.text.data();
        uint32_t count = uint32_t(c.text.size());
        std::vector<uint32_t> forward{0};
        for (uint32_t index = 0; index < count;)
            forward.push_back(index = ZRUnicodeNextGraphemeBoundary(units, count, index));
        EXPECT_EQ(forward, c.boundaries);
        std::vector<uint32_t> backward{count};
        for (uint32_t index = count; index > 0;)
            backward.insert(backward.begin(), index = ZRUnicodePreviousGraphemeBoundary(units, index));
        EXPECT_EQ(backward, c.boundaries);
    }
}

}  // namespace
