// Text style words. Items are compared in a fixed order (weights, widths, slants, plain, boxes,
// decorations), so a word that is both a weight and a width ("undefined") reads as a weight.
#include "objects/text_style.h"

#include <iterator>

#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// A word's index here is the number ApplyItem stores in the weight bits, and ZRTextStyleFormat
// uses it to look the word up again, so reordering the table changes what a stored style means:
// bold is index 7 and is stored as 7.
constexpr const char* kWeightWords[] = {"undefined", "ultralight", "extralight", "light",     "semilight",
                                        "medium",    "demibold",   "bold",       "extrabold", "ultrabold"};
// Indexed like the weights but kept four bits higher: expanded is index 7 and is stored as 7 << 4,
// or 112.
constexpr const char* kWidthWords[] = {"undefined",     "ultracondensed", "extracondensed", "condensed",
                                       "semicondensed", "normal",         "semiexpanded",   "expanded",
                                       "extraexpanded", "ultraexpanded"};
// Both tables have their default at this index, medium for weights and normal for widths.
// ZRTextStyleFormat leaves that word out, so a word inserted before either one would break the
// shared index.
constexpr uint32_t kNormalIndex = 5;

// An item sets the add bits and then clears the remove bits, which is how box and threedbox
// exclude each other: after "box,threedbox" just the second is left. The group word sets the link
// bit, so it is written back as link.
struct Decoration {
    const char* word;
    ZRTextStyle add;
    ZRTextStyle remove;
};
// After the slants and plain, in the order items are compared.
constexpr Decoration kDecorations[] = {
    {"box", kZRTextStyleBox, kZRTextStyleThreeDBox},
    {"threedbox", kZRTextStyleThreeDBox, kZRTextStyleBox},
    {"underline", kZRTextStyleUnderline, 0},
    {"strikeout", kZRTextStyleStrikeout, 0},
    {"group", kZRTextStyleLink, 0},
    {"link", kZRTextStyleLink, 0},
};
// In the order the text form lists them.
constexpr Decoration kFormattedDecorations[] = {
    {"box", kZRTextStyleBox, 0},
    {"threedbox", kZRTextStyleThreeDBox, 0},
    {"underline", kZRTextStyleUnderline, 0},
    {"strikeout", kZRTextStyleStrikeout, 0},
    {"link", kZRTextStyleLink, 0},
};

bool ItemIs(ZRStringRef text, ZRRange item, const char* word)
{
    return ZRStringSubstringIsEqualToCString(text, item, word, kZRStringOptionCaseless);
}

// Applies one item to *style; false when it is no style word.
bool ApplyItem(ZRStringRef text, ZRRange item, ZRTextStyle* style)
{
    for (uint32_t i = 0; i < std::size(kWeightWords); ++i) {
        if (ItemIs(text, item, kWeightWords[i])) {
            *style = ZRTextStyle((*style & ~kZRTextStyleWeightMask) | i);
            return true;
        }
    }
    for (uint32_t i = 0; i < std::size(kWidthWords); ++i) {
        if (ItemIs(text, item, kWidthWords[i])) {
            *style = ZRTextStyle((*style & ~kZRTextStyleWidthMask) | (i << 4));
            return true;
        }
    }
    if (ItemIs(text, item, "oblique")) {
        *style |= kZRTextStyleOblique;
        return true;
    }
    if (ItemIs(text, item, "italic")) {
        *style |= kZRTextStyleItalic;
        return true;
    }
    // Either word throws away what earlier items built up, so "bold,plain" ends as plain while
    // "plain,bold" ends as bold.
    if (ItemIs(text, item, "plain") || ItemIs(text, item, "mixed")) {
        *style = kZRTextStylePlain;
        return true;
    }
    for (const Decoration& d : kDecorations) {
        if (ItemIs(text, item, d.word)) {
            *style = ZRTextStyle((*style | d.add) & ~d.remove);
            return true;
        }
    }
    return false;
}

}  // namespace

// Builds the value in a local and stores it only once each item was recognised, so *style keeps
// its old value on failure. Empty text is valid and gives 0, which ZRTextStyleFormat turns back
// into empty text.
bool ZRTextStyleParse(ZRStringRef text, ZRTextStyle* style)
{
    uint32_t length = ZRStringGetLength(text);
    if (length == 0) {
        *style = 0;
        return true;
    }
    ZRTextStyle result = kZRTextStylePlain;
    uint32_t start = 0;
    for (;;) {
        uint32_t end = start;
        while (end < length && ZRStringGetCharAtIndex(text, end) != ',')
            ++end;
        // Only leading spaces are skipped. In "bold, italic" the second item starts at 5, first
        // moves on to 6 and the range is {6, 6}; a space before a comma stays part of the item.
        uint32_t first = start;
        while (first < end && ZRStringGetCharAtIndex(text, first) == ' ')
            ++first;
        if (!ApplyItem(text, ZRRange{first, end - first}, &result))
            return false;
        if (end == length)
            break;
        start = end + 1;  // a comma at the very end leaves an empty last item, which fails
    }
    *style = result;
    return true;
}

bool ZRTextStyleFormat(ZRTextStyle style, ZRStringRef* out)
{
    if (style == kZRTextStylePlain) {
        ZRStringRef plain = ZRSTR("plain");
        return plain != nullptr && ZRStringCopy(plain, out);
    }
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()))
        return false;
    bool ok = true;
    // Once an append has failed, ok stays false and the later calls do nothing, so the result is
    // checked just once, at the end.
    auto append = [&](const char* word) {
        if (ok && !ZRStringIsEmpty(text.Get()))
            ok = ZRStringAppendNativeChar(text.Get(), ',');
        if (ok)
            ok = ZRStringAppendNativeChars(text.Get(), word, uint32_t(std::char_traits<char>::length(word)));
    };
    if (style != 0) {
        uint32_t weight = style & kZRTextStyleWeightMask;
        uint32_t width = (style & kZRTextStyleWidthMask) >> 4;
        // Weight 0 is written, as undefined; a value of 10 or more has no word and is left out
        // rather than read past the table.
        if (weight != kNormalIndex && weight < std::size(kWeightWords))
            append(kWeightWords[weight]);
        if (style & kZRTextStyleItalic)
            append("italic");
        else if (style & kZRTextStyleOblique)
            append("oblique");
        for (const Decoration& d : kFormattedDecorations) {
            if (style & d.add)
                append(d.word);
        }
        if (width != kNormalIndex && width < std::size(kWidthWords))
            append(kWidthWords[width]);
    }
    return ok && ZRStringCopy(text.Get(), out);
}
