// The mapping between a paragraph's attributes and the interchange record. Paragraphs keep no
// attributes of their own yet, so there is nothing to report and nothing a record can give them:
// readers still parse every attribute, and the record travels whole to this one place.
#include "fields/paragraph_style.h"

#include <algorithm>

#include "fields/paragraph.h"
#include "foundation/value.h"

namespace {

template <typename T>
T RetainIfAny(T value)
{
    return value != nullptr ? ZRRetain(value) : nullptr;
}

}  // namespace

ZRTextParagraphStyle::ZRTextParagraphStyle(const ZRTextParagraphStyle& source)
    : present(source.present),
      textAlign(source.textAlign),
      listStyle(source.listStyle),
      listDepth(source.listDepth),
      listIndex(source.listIndex),
      firstIndent(source.firstIndent),
      listIndent(source.listIndent),
      leftIndent(source.leftIndent),
      rightIndent(source.rightIndent),
      spaceAbove(source.spaceAbove),
      spaceBelow(source.spaceBelow),
      tabStops(RetainIfAny(source.tabStops.Get())),
      tabAlign(RetainIfAny(source.tabAlign.Get())),
      backgroundColor(source.backgroundColor),
      borderColor(source.borderColor),
      borderWidth(source.borderWidth),
      padding(source.padding),
      hGrid(source.hGrid),
      vGrid(source.vGrid),
      dontWrap(source.dontWrap),
      hidden(source.hidden),
      metadata(RetainIfAny(source.metadata.Get()))
{
}

ZRTextParagraphStyle& ZRTextParagraphStyle::operator=(const ZRTextParagraphStyle& source)
{
    if (this != &source) {
        ZRTextParagraphStyle copy(source);
        *this = std::move(copy);
    }
    return *this;
}

bool ZRParagraphExportStyle(const ZRParagraph&, ZRTextParagraphStyle*)
{
    return false;
}

bool ZRParagraphImportStyle(ZRParagraph&, const ZRTextParagraphStyle&)
{
    return true;
}

void ZRParagraphStyleListLabel(uint8_t listStyle, uint32_t number, std::string* out)
{
    out->clear();
    switch (listStyle) {
    case kZRTextListDecimal:
        *out = std::to_string(number);
        break;
    case kZRTextListLowerLatin:
    case kZRTextListUpperLatin:
        // Bijective base 26: z is 26, aa 27.
        for (uint32_t n = number; n > 0; n = (n - 1) / 26)
            out->insert(out->begin(), char((listStyle == kZRTextListLowerLatin ? 'a' : 'A') + (n - 1) % 26));
        break;
    case kZRTextListLowerRoman:
    case kZRTextListUpperRoman: {
        static constexpr struct {
            uint32_t value;
            const char* digits;
        } kRoman[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                      {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
        uint32_t n = std::min<uint32_t>(number, 100000);
        for (const auto& row : kRoman)
            for (; n >= row.value; n -= row.value)
                *out += row.digits;
        if (listStyle == kZRTextListUpperRoman)
            for (char& c : *out)
                c = char(c - 32);
        break;
    }
    default:
        return;
    }
    *out += '.';
}
