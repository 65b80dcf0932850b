// Line layout of paragraphs in a monospaced face, so that widths count characters: where lines
// break, how tabs place segments, what visual order runs of mixed levels take, and the conversions
// between x and text indices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields/line.h"
#include "fields/paragraph.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "monospaced_face_test.h"
#include "graphics/graphics.h"
#include "runtime/font.h"
#include "support/allocation_faults.h"

namespace {

class LineLayout : public MonospacedFaceTest {
protected:
    void TearDown() override
    {
        m_paragraphs.clear();
        MonospacedFaceTest::TearDown();
    }

    // Settings for a room of the given number of characters (and half of one more, so that a
    // line of exactly that many fits).
    ZRParagraphLayoutSettings Settings(double characters, bool wrap = true)
    {
        ZRParagraphLayoutSettings settings;
        settings.fontName = m_font.Get();
        settings.fontSize = 12;
        settings.firstWidth = settings.otherWidth = int32_t(characters * m_advance + m_advance / 2);
        settings.wrap = wrap;
        return settings;
    }

    ZRParagraph& LaidOut(const std::u16string& text, const ZRParagraphLayoutSettings& settings)
    {
        m_paragraphs.push_back(std::make_unique<ZRParagraph>(text));
        ZRParagraph& paragraph = *m_paragraphs.back();
        EXPECT_TRUE(paragraph.Layout(settings, true));
        return paragraph;
    }

    static std::vector<std::u16string> LinesOf(const ZRParagraph& paragraph)
    {
        std::vector<std::u16string> lines;
        for (const ZRLine& line : paragraph.GetLines())
            lines.push_back(paragraph.GetText().substr(size_t(line.start), size_t(line.length)));
        return lines;
    }

    std::vector<std::unique_ptr<ZRParagraph>> m_paragraphs;
};

TEST_F(LineLayout, BreaksWhereTheRuleAllows)
{
    struct Case {
        const char* name;
        std::u16string text;
        double room;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {"space stays on the first line", u"aaa bbb", 5, {u"aaa ", u"bbb"}},
        {"overlong word keeps a line of its own", u"aaaaaaaaaa bb cc", 4, {u"aaaaaaaaaa ", u"bb ", u"cc"}},
        {"two spaces never separate", u"aa  bb", 3, {u"aa  ", u"bb"}},
        {"no break before a no-break space", u"aa\u00A0bb cc", 3, {u"aa\u00A0bb ", u"cc"}},
        {"vertical tab ends a fitting line", u"aa\vbb", 20, {u"aa\v", u"bb"}},
        {"line separator forces nothing", u"aa\u2028bb", 20, {u"aa\u2028bb"}},
        {"everything fits", u"aaa bbb", 20, {u"aaa bbb"}},
        {"empty paragraph has one line", u"", 5, {u""}},
        // Each of these is at least an advance wide: one fits the room.
        {"break-anywhere script", u"\u4E00\u4E01\u4E02\u4E03", 1, {u"\u4E00", u"\u4E01", u"\u4E02", u"\u4E03"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRParagraph& paragraph = LaidOut(c.text, Settings(c.room));
        EXPECT_EQ(LinesOf(paragraph), c.lines);
    }
}

TEST_F(LineLayout, DontWrapGivesOneLine)
{
    ZRParagraph& paragraph = LaidOut(u"aaa bbb ccc ddd", Settings(3, false));
    EXPECT_EQ(LinesOf(paragraph), std::vector<std::u16string>{u"aaa bbb ccc ddd"});
    ZRParagraphLayoutSettings grid = Settings(3);
    grid.vGrid = true;
    EXPECT_EQ(LaidOut(u"aaa bbb ccc ddd", grid).GetLines().size(), 1u);
}

TEST_F(LineLayout, TabPositions)
{
    struct Case {
        std::vector<uint16_t> stops;
        bool grid;
        uint32_t tab;
        int32_t x;
        uint16_t expected;
    };
    const Case cases[] = {
        {{50}, false, 0, 30, 0},        // the first segment starts the line
        {{50}, false, 1, 10, 50},       // the first stop past x
        {{50}, false, 1, 50, 100},      // text ending on a stop goes on to the next
        {{50}, false, 2, 60, 100},      // one stop: its interval repeats
        {{50, 80}, false, 2, 90, 110},  // past the last: the last interval repeats
        {{10, 30}, true, 1, 0, 10},     // grid columns count tabs
        {{10, 30}, true, 3, 0, 50},     // beyond the last column: the last interval
        {{10, 30}, true, 2, 30, 31},    // a column where the text already is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << " x " << c.x << " grid " << c.grid);
        EXPECT_EQ(ZRLineTabPosition(c.stops, c.grid, c.tab, c.x), c.expected);
    }
}

TEST_F(LineLayout, TabsCutSegments)
{
    ZRParagraphLayoutSettings settings = Settings(100);
    settings.tabStops = {50};
    ZRParagraph& paragraph = LaidOut(u"a\tb\tc", settings);
    ASSERT_EQ(paragraph.GetLines().size(), 1u);
    const ZRLine& line = paragraph.GetLines()[0];
    ASSERT_EQ(line.segments.size(), 3u);
    const std::u16string& text = paragraph.GetText();
    const std::vector<ZRBlock>& blocks = paragraph.PeekBlocks();
    std::vector<std::u16string> pieces;
    for (const ZRSegment& segment : line.segments)
        pieces.push_back(
            text.substr(size_t(blocks[segment.firstBlock].GetIndex()),
                        size_t(blocks[segment.lastBlock].GetEnd() - blocks[segment.firstBlock].GetIndex())));
    EXPECT_EQ(pieces, (std::vector<std::u16string>{u"a\t", u"b\t", u"c"}));
    EXPECT_EQ(line.segments[0].left, 0);
    EXPECT_EQ(line.segments[1].left, 50);
    EXPECT_EQ(line.segments[2].left, 100);
    // The index after a tab lies at the next stop.
    EXPECT_FLOAT_EQ(paragraph.XOfIndex(0, 2, false), 50);
}

TEST_F(LineLayout, RightAlignedTabSegmentThatOverflowsMovesWhole)
{
    ZRParagraphLayoutSettings settings = Settings(10);
    settings.tabStops = {uint16_t(6 * m_advance)};
    settings.tabAlignments = {0, 2};
    ZRParagraph& paragraph = LaidOut(u"aaaa\tbbbbbb", settings);
    EXPECT_EQ(LinesOf(paragraph), (std::vector<std::u16string>{u"aaaa\t", u"bbbbbb"}));
}

TEST_F(LineLayout, MixedLevelsShowInReverseRuns)
{
    // A letter, two Hebrew letters, a digit after them and a letter: levels 0, 1, 1, 2, 0.
    m_paragraphs.push_back(std::make_unique<ZRParagraph>(u"a\u05D0\u05D11c"));
    ZRParagraph& paragraph = *m_paragraphs.back();
    std::vector<ZRBlock>& blocks = paragraph.GetBlocks();
    blocks.clear();
    for (int32_t i = 0; i < 5; ++i) {
        ZRBlock block(i, 1);
        // Distinct sizes keep neighbours of one level apart.
        ASSERT_TRUE(block.SetTextSize(uint16_t(10 + i)));
        blocks.push_back(std::move(block));
    }
    ASSERT_TRUE(paragraph.Layout(Settings(50), true));
    std::vector<int> levels;
    for (const ZRBlock& block : paragraph.PeekBlocks())
        levels.push_back(block.GetLevel());
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 1, 2, 0}));
    const ZRSegment& segment = paragraph.GetLines()[0].segments[0];
    std::vector<size_t> order(segment.visualOrder.begin(), segment.visualOrder.end());
    EXPECT_EQ(order, (std::vector<size_t>{0, 3, 2, 1, 4}));
}

TEST_F(LineLayout, DirectionComesFromTheSettingOrTheFirstStrongCharacter)
{
    struct Case {
        const char* name;
        int8_t direction;
        bool rightToLeftFirstRun;
        bool mirrored;
    };
    const Case cases[] = {
        {"automatic: Hebrew first", -1, true, true},
        {"left to right", 0, true, false},
        {"right to left", 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRParagraphLayoutSettings settings = Settings(50);
        settings.textDirection = c.direction;
        // Two tab segments: a mirrored line puts the first one on the right.
        ZRParagraph& paragraph = LaidOut(u"\u05D0\u05D1\u05D2\tabc", settings);
        EXPECT_EQ((paragraph.PeekBlocks()[0].GetLevel() & 1) != 0, c.rightToLeftFirstRun);
        const ZRLine& line = paragraph.GetLines()[0];
        ASSERT_EQ(line.segments.size(), 2u);
        EXPECT_EQ(line.segments[0].left > line.segments[1].left, c.mirrored);
        // Inside a right-to-left run the text runs leftwards.
        EXPECT_GT(paragraph.XOfIndex(0, 0, false), paragraph.XOfIndex(0, 2, false));
    }
}

TEST_F(LineLayout, HitTestingAndIndexX)
{
    ZRParagraph& paragraph = LaidOut(u"aaa bbb", Settings(5));
    ASSERT_EQ(paragraph.GetLines().size(), 2u);
    EXPECT_FLOAT_EQ(paragraph.XOfIndex(0, 2, false), 2 * m_advance);
    struct Case {
        size_t line;
        float x;
        int32_t index;
    };
    const Case cases[] = {
        {0, 0, 0},    {0, 1.4f, 1},  // past the middle of the first character
        {0, 0.4f, 0}, {0, 100, 3},   // past a wrapped line's end: before its break
        {1, 100, 7},                 // the last line ends the paragraph
        {1, 1.4f, 5}, {1, 1.6f, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " x " << c.x);
        EXPECT_EQ(paragraph.IndexAtX(c.line, c.x * m_advance, false), c.index);
    }
}

TEST_F(LineLayout, HeightsAndExtents)
{
    ZRParagraph& paragraph = LaidOut(u"aaa bbb ccc", Settings(5));
    ASSERT_EQ(paragraph.GetLines().size(), 3u);
    EXPECT_EQ(paragraph.GetHeight(20), 60);
    EXPECT_EQ(paragraph.GetHeightThrough(5, 20), 40);
    EXPECT_EQ(paragraph.GetHeight(0), 3 * paragraph.GetLines()[0].GetHeight(0));
    // A range over two lines: the second line starts at the left, the first ends before its space.
    int32_t start = 1, end = 6;
    float left, right;
    ASSERT_TRUE(paragraph.GetRangeExtent(&start, &end, &left, &right));
    EXPECT_FLOAT_EQ(left, 0);
    EXPECT_FLOAT_EQ(right, 3 * m_advance);
    EXPECT_EQ(start, 1 - 12);
    EXPECT_EQ(end, 6 - 12);
    int32_t empty = 2, emptyEnd = 2;
    ASSERT_TRUE(paragraph.GetRangeExtent(&empty, &emptyEnd, &left, &right));
    EXPECT_FLOAT_EQ(right - left, 0);
}

TEST_F(LineLayout, EditsDropTheLayout)
{
    ZRParagraph& paragraph = LaidOut(u"aaa bbb", Settings(5));
    EXPECT_FALSE(paragraph.NeedsLayout());
    paragraph.InsertChars(0, u"x", 1);
    EXPECT_TRUE(paragraph.NeedsLayout());
    EXPECT_TRUE(paragraph.GetLines().empty());
    // Without lines before, the count changed; laid out again, it did not.
    bool changed = false;
    ASSERT_TRUE(paragraph.Layout(Settings(5), false, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(LinesOf(paragraph), (std::vector<std::u16string>{u"xaaa ", u"bbb"}));
    ASSERT_TRUE(paragraph.Layout(Settings(5), true, &changed));
    EXPECT_FALSE(changed);
    // New settings lay it out again even without force.
    ASSERT_TRUE(paragraph.Layout(Settings(20), false, &changed));
    EXPECT_TRUE(changed);
}

TEST_F(LineLayout, ManyRunsLayOutAsOneRunWould)
{
    // Runs that differ only in colour measure as one run does: cut into many more runs than it has
    // lines (each split again where a line breaks in it), the text breaks into the same lines and
    // segments, and every index stands at the same x, right-to-left words and tabs included.
    std::u16string text;
    for (int i = 0; i < 400; ++i)
        text += i % 7 == 6 ? u"ab\t" : i % 5 == 4 ? u"\u05D0\u05D1\u05D2 " : u"abc de ";
    ZRParagraphLayoutSettings settings = Settings(23);
    settings.tabStops = {uint16_t(4 * m_advance)};
    ZRParagraph& whole = LaidOut(text, settings);
    m_paragraphs.push_back(std::make_unique<ZRParagraph>());
    ZRParagraph& cut = *m_paragraphs.back();
    for (size_t at = 0; at < text.size(); at += 3) {
        ZRBlock* block = cut.AppendRun(text.data() + at, std::min<size_t>(3, text.size() - at));
        ASSERT_NE(block, nullptr);
        const ZRColor color{uint16_t(at % 2 != 0 ? 0xFFFF : 0), 0, 0};
        ASSERT_TRUE(block->SetForeColor(&color));
    }
    ASSERT_TRUE(cut.Layout(settings, true));
    ASSERT_EQ(LinesOf(cut), LinesOf(whole));
    // The runs still follow each other over the whole text.
    int32_t at = 0;
    for (const ZRBlock& block : cut.PeekBlocks()) {
        EXPECT_EQ(block.GetIndex(), at);
        at = block.GetEnd();
    }
    EXPECT_EQ(at, cut.GetLength());
    auto segmentsOf = [](ZRParagraph& paragraph, size_t lineIndex) {
        std::vector<std::pair<int32_t, int16_t>> segments;
        const std::vector<ZRBlock>& blocks = paragraph.PeekBlocks();
        for (const ZRSegment& segment : paragraph.GetLines()[lineIndex].segments)
            segments.emplace_back(blocks[segment.lastBlock].GetEnd(), segment.left);
        return segments;
    };
    for (size_t l = 0; l < whole.GetLines().size(); ++l) {
        SCOPED_TRACE(testing::Message() << "line " << l);
        EXPECT_EQ(segmentsOf(cut, l), segmentsOf(whole, l));
        const ZRLine& line = whole.GetLines()[l];
        for (int32_t index = line.start; index < line.start + line.length; ++index)
            EXPECT_FLOAT_EQ(cut.XOfIndex(l, index, false), whole.XOfIndex(l, index, false)) << "index " << index;
    }
}

TEST_F(LineLayout, RunningOutOfMemoryLeavesNoLinesAndTheTextWhole)
{
    m_paragraphs.push_back(std::make_unique<ZRParagraph>(u"aaa\tbbb ccc\vddd eee"));
    ZRParagraph& paragraph = *m_paragraphs.back();
    const ZRParagraphLayoutSettings settings = Settings(5);
    ExpectCleanAllocationFailures([&] { return paragraph.Layout(settings, true); },
                                  [&] {
                                      EXPECT_TRUE(paragraph.NeedsLayout());
                                      EXPECT_TRUE(paragraph.GetLines().empty());
                                      // The runs still cover the text exactly.
                                      int32_t at = 0;
                                      for (const ZRBlock& block : paragraph.PeekBlocks()) {
                                          EXPECT_EQ(block.GetIndex(), at);
                                          at = block.GetEnd();
                                      }
                                      EXPECT_EQ(at, paragraph.GetLength());
                                  });
    EXPECT_EQ(LinesOf(paragraph), (std::vector<std::u16string>{u"aaa\t", u"bbb ", u"ccc\v", u"ddd ", u"eee"}));
}

TEST(LineBreakRule, Pairs)
{
    struct Case {
        char32_t before;
        char32_t after;
        bool breaks;
    };
    const Case cases[] = {
        {U'a', U' ', true},                                // before a run of spaces
        {U' ', U' ', false},                               // inside it
        {U' ', U'a', false},                               // a space before a letter offers nothing
        {U'a', U'b', false},     {U'a', 0xA0, false},      // a no-break space is no space after
        {0x4E00, 0x4E01, true},                            // scripts without spaces break anywhere
        {U'a', 0x4E00, true},    {0x4E00, 0x3002, false},  // not before a closing mark
        {0x300C, 0x4E00, false},                           // not after an opening one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << uint32_t(c.before) << " " << uint32_t(c.after));
        EXPECT_EQ(ZRTextCanBreakBetween(c.before, c.after), c.breaks);
    }
}

}  // namespace
