// Paragraph edits keep the runs tiling the text and put typed text into the run the boundary rules
// choose; splits, joins and merges keep styles with their text.
#include "fields/paragraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/string.h"

namespace {

// A flat copy of a run's range and boldness, so that a whole run list can be compared in one
// EXPECT_EQ; the defaulted comparison is what std::vector's own == relies on.
struct Span {
    int32_t index;
    int32_t size;
    bool bold;
    friend bool operator==(const Span&, const Span&) = default;
};

// A paragraph of runs given as (text, bold) pieces.
ZRParagraph Make(std::vector<std::pair<std::u16string, bool>> pieces)
{
    std::u16string text;
    for (const auto& [piece, bold] : pieces)
        text += piece;
    // The paragraph needs the joined text at construction, which is why the pieces are walked
    // twice: once for the text, once for the runs.
    ZRParagraph paragraph(text);
    std::vector<ZRBlock>& blocks = paragraph.GetBlocks();
    // Whatever runs the constructor made must go first, or the pieces would be added behind them
    // and cover the text twice.
    blocks.clear();
    int32_t at = 0;
    for (const auto& [piece, bold] : pieces) {
        // The second argument is a size, not an end: "ab" and "cd" give (0, 2) and (2, 2). An
        // empty piece gives a run of size 0 and leaves the next one at the same index.
        ZRBlock block(at, int32_t(piece.size()));
        if (bold)
            block.SetTextStyle(1);
        blocks.push_back(std::move(block));
        at += int32_t(piece.size());
    }
    return paragraph;
}

std::vector<Span> RunsOf(ZRParagraph& paragraph)
{
    std::vector<Span> runs;
    for (const ZRBlock& block : paragraph.GetBlocks()) {
        uint16_t style = 0;
        // The style is compared only if GetTextStyle reports one, so a run without a style counts
        // as not bold. A style with further bits besides 1 would count as not bold too.
        runs.push_back(Span{block.GetIndex(), block.GetSize(), block.GetTextStyle(&style) && style == 1});
    }
    return runs;
}

// Runs must tile the text: the first at 0, each where the last ended, the last at the length.
void ExpectTiled(ZRParagraph& paragraph)
{
    // Carries the end of the previous run. Empty runs pass, since their end equals their index.
    int32_t at = 0;
    for (const ZRBlock& block : paragraph.GetBlocks()) {
        EXPECT_EQ(block.GetIndex(), at);
        at = block.GetEnd();
    }
    EXPECT_EQ(at, paragraph.GetLength());
}

TEST(ParagraphTest, EmptyParagraphReadsAsOnePlainRun)
{
    ZRParagraph paragraph;
    // An empty paragraph still has one run, of size 0, and the insertion below grows that run
    // instead of adding another.
    EXPECT_EQ(RunsOf(paragraph), (std::vector<Span>{{0, 0, false}}));
    paragraph.InsertChars(0, u"abc", 3);
    EXPECT_EQ(paragraph.GetText(), u"abc");
    EXPECT_EQ(RunsOf(paragraph), (std::vector<Span>{{0, 3, false}}));
}

TEST(ParagraphTest, InsertionGoesIntoTheRunTheBoundaryRuleChooses)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::u16string, bool>> pieces;
        int32_t at;
        std::vector<Span> expected;
    };
    const Case cases[] = {
        // At the boundary the run that ends there takes the text.
        {"boundary", {{u"ab", true}, {u"cd", false}}, 2, {{0, 3, true}, {3, 2, false}}},
        // An empty run standing at the boundary takes it instead.
        {"empty run", {{u"ab", true}, {u"", false}, {u"cd", true}}, 2, {{0, 2, true}, {2, 1, false}, {3, 2, true}}},
        {"start", {{u"ab", true}, {u"cd", false}}, 0, {{0, 3, true}, {3, 2, false}}},
        {"end", {{u"ab", true}, {u"cd", false}}, 4, {{0, 2, true}, {2, 3, false}}},
        {"inside", {{u"ab", true}, {u"cd", false}}, 3, {{0, 2, true}, {2, 3, false}}},
    };
    // In "boundary" the offset 2 is both the end of "ab" and the start of "cd": the first run
    // grows from 2 to 3 and the second moves from index 2 to 3. At offset 0 no run ends, so the
    // run that starts there takes the text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRParagraph paragraph = Make(c.pieces);
        paragraph.InsertChars(c.at, u"x", 1);
        EXPECT_EQ(RunsOf(paragraph), c.expected);
        ExpectTiled(paragraph);
    }
}

TEST(ParagraphTest, ImageRunNeverTakesText)
{
    ZRParagraph paragraph(u"ab");
    std::vector<ZRBlock>& blocks = paragraph.GetBlocks();
    blocks.clear();
    // The text "ab" is covered by a plain run over "a" and an image run over "b", which serves as
    // the image's placeholder character.
    blocks.emplace_back(0, 1);
    ZRBlock image(1, 1);
    ASSERT_TRUE(image.SetImageSource(ZRSTR("logo")));
    blocks.push_back(std::move(image));
    // Offset 2 is where the image run ends, so the boundary rule alone would pick that run. A
    // third run has to appear for the text instead.
    paragraph.InsertChars(2, u"x", 1);
    // Fatal on a mismatch, because the checks below index up to the third run.
    ASSERT_EQ(paragraph.GetBlocks().size(), 3u);
    EXPECT_NE(paragraph.GetBlocks()[1].GetImageSource(), nullptr);
    EXPECT_EQ(paragraph.GetBlocks()[1].GetSize(), 1);
    EXPECT_EQ(paragraph.GetBlocks()[2].GetImageSource(), nullptr);
    EXPECT_EQ(paragraph.GetBlocks()[2].GetSize(), 1);
    // Deleting the placeholder character drops the image.
    paragraph.DeleteRange(1, 2, kZRParagraphDeleteKeepNone);
    for (const ZRBlock& block : paragraph.GetBlocks())
        EXPECT_EQ(block.GetImageSource(), nullptr);
    ExpectTiled(paragraph);
}

TEST(ParagraphTest, DeletionModesLeaveTheStyleForTypedText)
{
    struct Case {
        const char* name;
        ZRParagraphDeleteMode mode;
        int32_t start, end;
        std::vector<Span> expected;
    };
    // Offsets are half-open, so 2 to 4 removes exactly the bold "cd" of "abcdef". With "keep none"
    // the plain runs on both sides stay separate although their styles match; deletion does not
    // merge them. A range whose end lies past the length, 9 against 6, is not cut down to fit: the
    // text and runs stay as they were.
    const Case cases[] = {
        {"plain marker", kZRParagraphDeletePlain, 2, 4, {{0, 2, false}, {2, 0, false}, {2, 2, false}}},
        {"keep none", kZRParagraphDeleteKeepNone, 2, 4, {{0, 2, false}, {2, 2, false}}},
        // The first deleted character was bold: an empty bold run stays at the point.
        {"keep first", kZRParagraphDeleteKeepFirst, 2, 4, {{0, 2, false}, {2, 0, true}, {2, 2, false}}},
        {"inside one run", kZRParagraphDeleteKeepNone, 0, 1, {{0, 1, false}, {1, 2, true}, {3, 2, false}}},
        {"everything", kZRParagraphDeleteKeepNone, 0, 6, {{0, 0, false}}},
        {"past the end", kZRParagraphDeleteKeepNone, 2, 9, {{0, 2, false}, {2, 2, true}, {4, 2, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRParagraph paragraph = Make({{u"ab", false}, {u"cd", true}, {u"ef", false}});
        paragraph.DeleteRange(c.start, c.end, c.mode);
        EXPECT_EQ(RunsOf(paragraph), c.expected);
        ExpectTiled(paragraph);
    }
}

TEST(ParagraphTest, SplitAndJoinKeepStyles)
{
    ZRParagraph paragraph = Make({{u"ab", false}, {u"cd", true}});
    // Offset 3 falls inside the bold run (2, 2), which is divided: one character stays at index 2,
    // and the other starts the tail, where indexes count from 0 again.
    auto tail = paragraph.Split(3);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(paragraph.GetText(), u"abc");
    EXPECT_EQ(tail->GetText(), u"d");
    EXPECT_EQ(RunsOf(paragraph), (std::vector<Span>{{0, 2, false}, {2, 1, true}}));
    EXPECT_EQ(RunsOf(*tail), (std::vector<Span>{{0, 1, true}}));
    paragraph.JoinNext(*tail);
    EXPECT_EQ(paragraph.GetText(), u"abcd");
    // The two halves of "cd" are expected as one run only after this call, so the test does not
    // depend on whether JoinNext merges them itself.
    paragraph.MergeBlocks();
    EXPECT_EQ(RunsOf(paragraph), (std::vector<Span>{{0, 2, false}, {2, 2, true}}));

    // Splitting at 0 leaves an empty paragraph whose run keeps the first run's style.
    ZRParagraph bold = Make({{u"xy", true}});
    auto rest = bold.Split(0);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(RunsOf(bold), (std::vector<Span>{{0, 0, true}}));
    EXPECT_EQ(RunsOf(*rest), (std::vector<Span>{{0, 2, true}}));
}

TEST(ParagraphTest, MergeJoinsOnlySameStyles)
{
    // "a" and "b" become one run of size 2. "c" and "d" would do the same, but the flag set on "d"
    // keeps them apart.
    ZRParagraph paragraph = Make({{u"a", true}, {u"b", true}, {u"c", false}, {u"d", false}});
    paragraph.GetBlocks()[3].SetFlagged(true);
    EXPECT_TRUE(paragraph.MergeBlocks());
    EXPECT_EQ(RunsOf(paragraph), (std::vector<Span>{{0, 2, true}, {2, 1, false}, {3, 1, false}}));
    // Export does not tell flagged runs apart.
    EXPECT_TRUE(paragraph.GetBlocks()[1].SameStyle(paragraph.GetBlocks()[2], true));
    EXPECT_FALSE(paragraph.GetBlocks()[1].SameStyle(paragraph.GetBlocks()[2]));
}

TEST(ParagraphTest, CodepointSteppingNeverSplitsAPair)
{
    // The emoji takes two UTF-16 units, so "a" is at 0, the pair at 1 and 2, "b" at 3, and the
    // length is 4.
    const std::u16string text = u"a\U0001F600b";
    EXPECT_EQ(ZRParagraphNextCodepoint(text, 1), 3);
    EXPECT_EQ(ZRParagraphPreviousCodepoint(text, 3), 1);
    EXPECT_EQ(ZRParagraphCodepointAt(text, 1), 0x1F600u);
    // Stepping stops at both ends: from the length it stays at the length, and from 0 it stays at
    // 0.
    EXPECT_EQ(ZRParagraphNextCodepoint(text, 4), 4);
    EXPECT_EQ(ZRParagraphPreviousCodepoint(text, 0), 0);
}

}  // namespace
