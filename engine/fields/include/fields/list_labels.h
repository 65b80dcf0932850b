// The numbers and labels of list paragraphs. An item's number counts back over the items of its
// style and depth before it, passing deeper items and skip paragraphs, stopping at anything else;
// an explicit list index sets the number outright. Letter labels count a ... z, aa, ab ...; roman
// labels stop growing at 4000.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fields/card_data.h"

// The number of the list item at index (1 for an item that counts from nowhere).
uint32_t ZRParagraphComputeListNumber(const ZRParagraphList& paragraphs, size_t index);

// The same numbers for paragraphs taken in order from the text's first, at a fixed cost each, for
// exports that label every item (counting back from each would cost the square of a long list).
class ZRListNumbering {
public:
    // The number of the paragraph after those given before; 1 for one that is no list item.
    uint32_t Next(const ZRParagraph& paragraph);

private:
    // What an item at a depth counts on from: the last item there, until something ends its list.
    struct Level {
        bool counting = false;
        ZRListStyle style = kZRListStyleNone;
        uint32_t number = 0;
    };
    std::array<Level, kZRListDepthMax> m_levels{};
};
// The label of the list item at index: its number formatted in its own list style.
std::string ZRParagraphFormatListLabel(const ZRParagraphList& paragraphs, size_t index);
// What the first line of the list item at index shows before its text: a bullet and a space for
// "disc", "circle" and "square", else its label; nothing for "skip" and for no list.
std::u16string ZRParagraphListMarker(const ZRParagraphList& paragraphs, size_t index);
// The label of number in the style: "7." decimal, "g." / "G." letters, "vii." / "VII." roman;
// empty for the styles that show a bullet or nothing.
std::string ZRListFormatLabel(ZRListStyle style, uint32_t number);
// The bullet of a list style: the native bullet 149 without Unicode, else U+2022 for disc, U+25E6
// for circle and U+25AA for every other style.
uint32_t ZRListBulletChar(ZRListStyle style, bool unicode);
