// List numbering and labels. The walk back from an item never wraps past the field's first
// paragraph, so the first paragraph is always number 1 unless it sets its own index.
#include "fields/list_labels.h"

#include <algorithm>

namespace {

// Works out the number of a list paragraph and turns it into the text put before it. A number
// comes either from looking back over the paragraphs, which keeps no state, or from a running
// count fed the paragraphs in order, which remembers the last number at each depth. Both must
// treat skip paragraphs, nested lists and explicit indices alike, or one paragraph would show two
// numbers. The label functions take the number as given; the marker function looks it up itself.
constexpr uint32_t kRomanLimit = 4000;
constexpr uint32_t kNativeBullet = 149;

struct RomanDigit {
    uint32_t value;
    const char* upper;
    const char* lower;
};
constexpr RomanDigit kRomanDigits[] = {
    {1000, "M", "m"}, {900, "CM", "cm"}, {500, "D", "d"},  {400, "CD", "cd"}, {100, "C", "c"},
    {90, "XC", "xc"}, {50, "L", "l"},    {40, "XL", "xl"}, {10, "X", "x"},    {9, "IX", "ix"},
    {5, "V", "v"},    {4, "IV", "iv"},   {1, "I", "i"},
};

}  // namespace

// Counts back to the start of the list, or to an explicit index, which is added to the items
// passed since. With an index of 5 two items earlier, the result is 1 + 1 + 5 = 7.
uint32_t ZRParagraphComputeListNumber(const ZRParagraphList& paragraphs, size_t index)
{
    if (index >= paragraphs.size())
        return 1;
    const ZRParagraph& item = *paragraphs[index];
    if (item.HasListIndex())
        return item.GetListIndex();
    const ZRListStyle style = item.GetListStyle();
    const uint32_t depth = item.GetListDepth();
    uint32_t number = 1;
    for (size_t i = index; i-- > 0;) {
        const ZRParagraph& before = *paragraphs[i];
        const ZRListStyle beforeStyle = before.GetListStyle();
        if (beforeStyle == kZRListStyleNone)
            break;
        const uint32_t beforeDepth = before.GetListDepth();
        // Deeper items and skip paragraphs at this depth lie inside the list, so the walk passes
        // them without counting.
        if (beforeDepth > depth || (beforeStyle == kZRListStyleSkip && beforeDepth == depth))
            continue;
        if (beforeDepth != depth || beforeStyle != style)
            break;
        if (before.HasListIndex()) {
            number += before.GetListIndex();
            break;
        }
        ++number;
    }
    return number;
}

// Call it for the paragraphs in order from the first, as the number rests on what earlier calls
// left in m_levels. An explicit index is stored too: after 5 comes 6.
uint32_t ZRListNumbering::Next(const ZRParagraph& paragraph)
{
    const ZRListStyle style = paragraph.GetListStyle();
    if (style == kZRListStyleNone) {
        m_levels.fill(Level{});
        return paragraph.HasListIndex() ? paragraph.GetListIndex() : 1;
    }
    const size_t depth = std::min<size_t>(paragraph.GetListDepth(), m_levels.size() - 1);
    // Whatever stands at a depth ends the lists deeper than it.
    for (size_t d = depth + 1; d < m_levels.size(); ++d)
        m_levels[d] = Level{};
    // A skip paragraph belongs to the item before it: it neither counts nor ends that item's list.
    if (style == kZRListStyleSkip)
        return paragraph.HasListIndex() ? paragraph.GetListIndex() : 1;
    const Level& last = m_levels[depth];
    uint32_t number = last.counting && last.style == style ? last.number + 1 : 1;
    if (paragraph.HasListIndex())
        number = paragraph.GetListIndex();
    m_levels[depth] = Level{true, style, number};
    return number;
}

std::string ZRParagraphFormatListLabel(const ZRParagraphList& paragraphs, size_t index)
{
    if (index >= paragraphs.size())
        return {};
    return ZRListFormatLabel(paragraphs[index]->GetListStyle(), ZRParagraphComputeListNumber(paragraphs, index));
}

std::string ZRListFormatLabel(ZRListStyle style, uint32_t number)
{
    std::string label;
    switch (style) {
    case kZRListStyleDecimal:
        label = std::to_string(number);
        break;
    case kZRListStyleLowerLatin:
    case kZRListStyleUpperLatin: {
        // Letters count as digits without a zero: z is 26, aa 27.
        const char first = style == kZRListStyleLowerLatin ? 'a' : 'A';
        // For 28, (28 - 1) % 26 = 1 gives b and leaves 27 / 26 = 1, which puts a in front: ab.
        // Zero gives no letters, just the full stop.
        for (uint32_t n = number; n > 0; n = (n - 1) / 26)
            label.insert(label.begin(), char(first + (n - 1) % 26));
        break;
    }
    case kZRListStyleLowerRoman:
    case kZRListStyleUpperRoman: {
        uint32_t n = std::min(number, kRomanLimit);
        for (const RomanDigit& digit : kRomanDigits)
            for (; n >= digit.value; n -= digit.value)
                label += style == kZRListStyleLowerRoman ? digit.lower : digit.upper;
        break;
    }
    default:
        return label;
    }
    return label + ".";
}

uint32_t ZRListBulletChar(ZRListStyle style, bool unicode)
{
    if (!unicode)
        return kNativeBullet;
    switch (style) {
    case kZRListStyleDisc:
        return 0x2022;
    case kZRListStyleCircle:
        return 0x25E6;
    default:
        return 0x25AA;
    }
}

std::u16string ZRParagraphListMarker(const ZRParagraphList& paragraphs, size_t index)
{
    if (index >= paragraphs.size())
        return {};
    const ZRListStyle style = paragraphs[index]->GetListStyle();
    switch (style) {
    case kZRListStyleNone:
    case kZRListStyleSkip:
        return {};
    case kZRListStyleDisc:
    case kZRListStyleCircle:
    case kZRListStyleSquare:
        return std::u16string{char16_t(ZRListBulletChar(style, true)), u' '};
    default: {
        // The label is plain ASCII, so widening it char by char is exact. Unlike a bullet, it gets
        // no space after it.
        const std::string label = ZRParagraphFormatListLabel(paragraphs, index);
        return std::u16string(label.begin(), label.end());
    }
    }
}
