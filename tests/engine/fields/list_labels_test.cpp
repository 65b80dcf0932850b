// List numbers and labels: numbering restarts after a paragraph that is no list, passes deeper
// items and skip paragraphs, and continues from an explicit index; labels in every style.
#include "fields/list_labels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

TEST(ListLabelsTest, LabelsInEveryStyle)
{
    struct Case {
        ZRListStyle style;
        uint32_t number;
        const char* label;
    };
    const Case cases[] = {
        {kZRListStyleDecimal, 7, "7."},
        {kZRListStyleLowerLatin, 1, "a."},
        {kZRListStyleLowerLatin, 26, "z."},
        {kZRListStyleLowerLatin, 27, "aa."},
        {kZRListStyleLowerLatin, 52, "az."},
        {kZRListStyleUpperLatin, 702, "ZZ."},
        {kZRListStyleUpperLatin, 703, "AAA."},
        {kZRListStyleLowerRoman, 4, "iv."},
        {kZRListStyleUpperRoman, 1994, "MCMXCIV."},
        {kZRListStyleUpperRoman, 9999, "MMMM."},
        {kZRListStyleDisc, 3, ""},
        {kZRListStyleSkip, 3, ""},
        {kZRListStyleNone, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + " " + std::to_string(c.number));
        EXPECT_EQ(ZRListFormatLabel(c.style, c.number), c.label);
    }
    EXPECT_EQ(ZRListBulletChar(kZRListStyleDisc, false), 149u);
    EXPECT_EQ(ZRListBulletChar(kZRListStyleDisc, true), 0x2022u);
    EXPECT_EQ(ZRListBulletChar(kZRListStyleCircle, true), 0x25E6u);
    EXPECT_EQ(ZRListBulletChar(kZRListStyleDecimal, true), 0x25AAu);
}

// A paragraph of the form "style depth [index]": style 0 for no list.
struct Item {
    ZRListStyle style;
    uint32_t depth;
    uint16_t index;
};

ZRParagraphList MakeList(const std::vector<Item>& items)
{
    ZRParagraphList paragraphs;
    for (const Item& item : items) {
        auto paragraph = std::make_unique<ZRParagraph>();
        if (item.style != kZRListStyleNone) {
            EXPECT_TRUE(paragraph->SetListStyle(item.style));
            EXPECT_TRUE(paragraph->SetListDepth(item.depth));
        }
        if (item.index != 0) {
            EXPECT_TRUE(paragraph->SetListIndex(item.index));
        }
        paragraphs.push_back(std::move(paragraph));
    }
    return paragraphs;
}

TEST(ListLabelsTest, NumbersCountBackOverTheirList)
{
    constexpr ZRListStyle D = kZRListStyleDecimal, L = kZRListStyleLowerLatin, S = kZRListStyleSkip,
                          N = kZRListStyleNone;
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::vector<uint32_t> numbers;
    };
    const Case cases[] = {
        {"restart after plain text", {{D, 1, 0}, {D, 1, 0}, {N, 0, 0}, {D, 1, 0}}, {1, 2, 1, 1}},
        {"deeper items pass", {{D, 1, 0}, {L, 2, 0}, {L, 2, 0}, {D, 1, 0}}, {1, 1, 2, 2}},
        {"explicit index continues", {{D, 1, 5}, {D, 1, 0}, {D, 1, 0}}, {5, 6, 7}},
        {"skip at the same depth passes", {{D, 1, 0}, {S, 1, 0}, {D, 1, 0}}, {1, 1, 2}},
        {"another style at the depth ends", {{L, 1, 0}, {D, 1, 0}}, {1, 1}},
        {"shallower item ends", {{D, 2, 0}, {D, 1, 0}, {D, 2, 0}}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZRParagraphList paragraphs = MakeList(c.items);
        std::vector<uint32_t> numbers;
        for (size_t i = 0; i < paragraphs.size(); ++i)
            numbers.push_back(ZRParagraphComputeListNumber(paragraphs, i));
        EXPECT_EQ(numbers, c.numbers);
    }
    const ZRParagraphList latin = MakeList({{L, 1, 26}, {L, 1, 0}});
    EXPECT_EQ(ZRParagraphFormatListLabel(latin, 1), "aa.");
}

TEST(ListLabelsTest, NumberingInOrderGivesTheSameNumbers)
{
    // Numbering paragraph after paragraph agrees with counting back from each, over random texts
    // of items in two styles, skip paragraphs, plain paragraphs and explicit indexes at three depths.
    constexpr ZRListStyle kStyles[] = {kZRListStyleNone, kZRListStyleDecimal, kZRListStyleLowerRoman, kZRListStyleDisc,
                                       kZRListStyleSkip};
    std::mt19937 random(7);
    for (int text = 0; text < 200; ++text) {
        std::vector<Item> items;
        for (int i = 0; i < 30; ++i)
            items.push_back({kStyles[random() % 5], uint32_t(1 + random() % 3), uint16_t(random() % 6 == 0 ? 4 : 0)});
        const ZRParagraphList paragraphs = MakeList(items);
        ZRListNumbering numbering;
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "text " << text << " paragraph " << i);
            EXPECT_EQ(numbering.Next(*paragraphs[i]), ZRParagraphComputeListNumber(paragraphs, i));
        }
    }
}

// What each item's first line shows, in every style, for a list that goes down to depth 3 and back:
// the numbers of each depth count on past the deeper items between them.
TEST(ListLabelsTest, MarkersInEveryStyleAtThreeDepths)
{
    struct Case {
        ZRListStyle style;
        std::vector<std::u16string> markers;
    };
    const Case cases[] = {
        {kZRListStyleDisc, {u"\u2022 ", u"\u2022 ", u"\u2022 ", u"\u2022 ", u"\u2022 ", u"\u2022 "}},
        {kZRListStyleCircle, {u"\u25E6 ", u"\u25E6 ", u"\u25E6 ", u"\u25E6 ", u"\u25E6 ", u"\u25E6 "}},
        {kZRListStyleSquare, {u"\u25AA ", u"\u25AA ", u"\u25AA ", u"\u25AA ", u"\u25AA ", u"\u25AA "}},
        {kZRListStyleDecimal, {u"1.", u"1.", u"1.", u"2.", u"2.", u"2."}},
        {kZRListStyleLowerLatin, {u"a.", u"a.", u"a.", u"b.", u"b.", u"b."}},
        {kZRListStyleUpperLatin, {u"A.", u"A.", u"A.", u"B.", u"B.", u"B."}},
        {kZRListStyleLowerRoman, {u"i.", u"i.", u"i.", u"ii.", u"ii.", u"ii."}},
        {kZRListStyleUpperRoman, {u"I.", u"I.", u"I.", u"II.", u"II.", u"II."}},
        {kZRListStyleSkip, {u"", u"", u"", u"", u"", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.style));
        const ZRParagraphList paragraphs = MakeList(
            {{c.style, 1, 0}, {c.style, 2, 0}, {c.style, 3, 0}, {c.style, 3, 0}, {c.style, 2, 0}, {c.style, 1, 0}});
        std::vector<std::u16string> markers;
        for (size_t i = 0; i < paragraphs.size(); ++i)
            markers.push_back(ZRParagraphListMarker(paragraphs, i));
        EXPECT_EQ(markers, c.markers);
    }
    // A paragraph that is no list shows nothing, and an index past the end neither.
    const ZRParagraphList plain = MakeList({{kZRListStyleNone, 0, 0}});
    EXPECT_EQ(ZRParagraphListMarker(plain, 0), u"");
    EXPECT_EQ(ZRParagraphListMarker(plain, 1), u"");
}

}  // namespace
