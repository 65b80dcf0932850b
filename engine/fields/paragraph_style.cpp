// The mapping between a paragraph's attributes and the interchange record: the record carries tab
// stops and tab alignments in their text forms (comma-separated positions and words) and owns its
// strings, so that readers can fill it before any paragraph exists.
#include "fields/paragraph_style.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "fields/list_labels.h"
#include "fields/paragraph.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

// The result carries a new reference for the holder it is handed to, and null passes through
// without reaching ZRRetain.
template <typename T>
T RetainIfAny(T value)
{
    return value != nullptr ? ZRRetain(value) : nullptr;
}

// Values out of range stop at the nearest limit. A plain cast would turn 40000 into -25536, where
// this gives 32767.
int16_t Clamp16(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// Negative widths become 0 and large ones 255, so -5 does not wrap round to 251.
uint8_t Clamp8(int32_t value)
{
    return uint8_t(std::clamp<int32_t>(value, 0, UINT8_MAX));
}

// "10,20,30" from the stops; "left,center" from the alignments.
bool JoinStops(const std::vector<uint16_t>& stops, ZRAutoRef<ZRStringRef>& out)
{
    // An empty list gives an empty text, which Items() reads back as no items, so the empty list
    // survives a round trip.
    std::string text;
    for (size_t i = 0; i < stops.size(); ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(stops[i]);
    }
    return ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), out.Out());
}

bool JoinAlignments(const std::vector<uint32_t>& alignments, ZRAutoRef<ZRStringRef>& out)
{
    std::string text;
    for (size_t i = 0; i < alignments.size(); ++i) {
        // A value without a name is still written, as "left", because leaving it out would move
        // every later alignment to an earlier place.
        const char* name = ZRTabAlignName(alignments[i]);
        if (i > 0)
            text += ',';
        text += name != nullptr ? name : "left";
    }
    return ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), out.Out());
}

// The items of a comma-separated text, without the spaces around them.
std::vector<std::u16string> Items(ZRStringRef text)
{
    // Starting with one item means back() is valid from the first character on. Each comma opens
    // another, so empty places are kept: "10,,30" gives three items with the middle one empty.
    std::vector<std::u16string> items(1);
    const uint32_t length = ZRStringGetLength(text);
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t unit = ZRStringGetCharAtIndex(text, i);
        if (unit == u',')
            items.emplace_back();
        else if (unit != u' ' && unit != u'\t')
            items.back().push_back(unit);
    }
    // An empty or blank text has no items, rather than one empty item. A text with a comma keeps
    // its empty items.
    if (items.size() == 1 && items[0].empty())
        items.clear();
    return items;
}

// Stops that are not whole numbers from 0 to 65535 are left out.
std::vector<uint16_t> ParseStops(ZRStringRef text)
{
    std::vector<uint16_t> stops;
    for (const std::u16string& item : Items(text)) {
        uint32_t value = 0;
        bool digits = !item.empty();
        for (char16_t unit : item) {
            // Testing the size before multiplying bounds the value at 655359, so long digit runs
            // cannot overflow 32 bits. A sixth digit after 70000 stops here; a plain "70000" ends
            // the loop and is turned down by the check after it.
            if (unit < u'0' || unit > u'9' || value > UINT16_MAX) {
                digits = false;
                break;
            }
            value = value * 10 + uint32_t(unit - u'0');
        }
        // A rejected item leaves no gap: "10,x,30" gives {10, 30}, with 30 in second place.
        if (digits && value <= UINT16_MAX)
            stops.push_back(uint16_t(value));
    }
    return stops;
}

// Words other than the alignments' names are left; false with out-of-memory pending.
bool ParseAlignments(ZRStringRef text, std::vector<uint32_t>* out)
{
    for (const std::u16string& item : Items(text)) {
        ZRAutoRef<ZRStringRef> word;
        if (!ZRStringCreateWithChars(item.data(), uint32_t(item.size()), word.Out()))
            return false;
        // The default is set anew for each word and the lookup's result is not checked. Unlike the
        // stops, every item yields one entry, even an empty one, so positions are preserved.
        uint32_t alignment = kZRTabAlignLeft;
        ZRTabAlignFromName(word.Get(), &alignment);
        // Entries are appended as they are read, so after a failure the output still holds those
        // from before it.
        out->push_back(alignment);
    }
    return true;
}

}  // namespace

// The copy shares the strings and the metadata with its source by taking another reference to
// each. A member added to the record must be listed here as well, or copies silently lose it.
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
        // The copy takes its references before the old ones are given up, so objects that both
        // records share stay alive. The move needs a move assignment of its own; without one this
        // line would call the same operator again without end.
        ZRTextParagraphStyle copy(source);
        *this = std::move(copy);
    }
    return *this;
}

// Bits are only added to record->present and absent attributes are not written, so a record that
// already held values keeps them. After false the record may be partly filled.
bool ZRParagraphExportStyle(const ZRParagraph& paragraph, ZRTextParagraphStyle* record, bool* has)
{
    const ZRParagraphAttrs* attrs = paragraph.GetAttributes();
    *has = attrs != nullptr;
    // Having no attributes is a success: *has tells the caller so, and the record stays untouched.
    if (attrs == nullptr)
        return true;
    // Testing an attribute also marks it in the record, so each call must be followed by storing
    // the matching value.
    auto present = [&](uint32_t attribute, uint32_t bit) {
        if (!attrs->Has(attribute))
            return false;
        record->present |= bit;
        return true;
    };
    if (present(kZRParagraphAttrTextAlign, kZRTextParagraphTextAlign))
        record->textAlign = attrs->GetTextAlign();
    if (present(kZRParagraphAttrListStyle, kZRTextParagraphList)) {
        record->listStyle = attrs->GetListStyle();
        // The attributes count depth from 0 and the record from 1: bits of 0 are written as depth
        // 1.
        record->listDepth = uint8_t(attrs->GetListDepthBits() + 1);
    }
    if (present(kZRParagraphAttrListIndex, kZRTextParagraphListIndex))
        record->listIndex = attrs->listIndex;
    if (present(kZRParagraphAttrFirstIndent, kZRTextParagraphFirstIndent))
        record->firstIndent = attrs->firstIndent;
    // A list indent is kept with the sign it was given but always counts by its size.
    if (present(kZRParagraphAttrListIndent, kZRTextParagraphListIndent))
        record->listIndent = std::abs(int32_t(attrs->listIndent));
    if (present(kZRParagraphAttrLeftIndent, kZRTextParagraphLeftIndent))
        record->leftIndent = attrs->leftIndent;
    if (present(kZRParagraphAttrRightIndent, kZRTextParagraphRightIndent))
        record->rightIndent = attrs->rightIndent;
    if (present(kZRParagraphAttrSpaceAbove, kZRTextParagraphSpaceAbove))
        record->spaceAbove = attrs->spaceAbove;
    if (present(kZRParagraphAttrSpaceBelow, kZRTextParagraphSpaceBelow))
        record->spaceBelow = attrs->spaceBelow;
    // The joining runs only for a present attribute, but its bit is set beforehand. When the
    // string cannot be made, the record has the bit without the text, so it should not be used
    // after false.
    if (present(kZRParagraphAttrTabStops, kZRTextParagraphTabStops) && !JoinStops(attrs->tabStops, record->tabStops))
        return false;
    if (present(kZRParagraphAttrTabAlign, kZRTextParagraphTabAlign) &&
        !JoinAlignments(attrs->tabAlignments, record->tabAlign))
        return false;
    if (present(kZRParagraphAttrBackgroundColor, kZRTextParagraphBackgroundColor))
        record->backgroundColor = attrs->backgroundColor;
    if (present(kZRParagraphAttrBorderColor, kZRTextParagraphBorderColor))
        record->borderColor = attrs->borderColor;
    if (present(kZRParagraphAttrBorderWidth, kZRTextParagraphBorderWidth))
        record->borderWidth = attrs->borderWidth;
    if (present(kZRParagraphAttrPadding, kZRTextParagraphPadding))
        record->padding = attrs->padding;
    if (present(kZRParagraphAttrHGrid, kZRTextParagraphHGrid))
        record->hGrid = attrs->GetSwitch(kZRParagraphSwitchHGrid);
    if (present(kZRParagraphAttrVGrid, kZRTextParagraphVGrid))
        record->vGrid = attrs->GetSwitch(kZRParagraphSwitchVGrid);
    if (present(kZRParagraphAttrDontWrap, kZRTextParagraphDontWrap))
        record->dontWrap = attrs->GetSwitch(kZRParagraphSwitchDontWrap);
    // For this attribute presence is itself the value, so there is no switch to read.
    if (present(kZRParagraphAttrHidden, kZRTextParagraphHidden))
        record->hidden = true;
    // The record takes a reference of its own to the metadata object, which it shares with the
    // paragraph.
    if (present(kZRParagraphAttrMetadata, kZRTextParagraphMetadata))
        record->metadata.Reset(RetainIfAny(attrs->metadata.Get()));
    return true;
}

bool ZRParagraphImportStyle(ZRParagraph& paragraph, const ZRTextParagraphStyle& record)
{
    // Once a step fails, done stays false and the short-circuit skips every later setter. What was
    // set before the failure remains on the paragraph.
    bool done = true;
    // A list style of none leaves the paragraph's present style as it is rather than clearing it.
    // A depth outside the range is brought into it, so 0 becomes 1.
    if (record.Has(kZRTextParagraphList) && record.listStyle != kZRTextListNone) {
        done = done && paragraph.SetListStyle(ZRListStyle(record.listStyle)) &&
               paragraph.SetListDepth(std::clamp<uint32_t>(record.listDepth, 1, kZRListDepthMax));
    }
    if (record.Has(kZRTextParagraphTextAlign)) {
        // Only the two lowest bits are kept, which holds the value within 0 to 3 before the cast.
        const ZRTextAlign align = ZRTextAlign(record.textAlign & 3);
        done = done && paragraph.SetTextAlign(&align);
    }
    // An index of 0 counts as not given, and larger ones stop at the 16-bit limit: 70000 becomes
    // 65535.
    if (record.Has(kZRTextParagraphListIndex) && record.listIndex != 0)
        done = done && paragraph.SetListIndex(uint16_t(std::min<uint32_t>(record.listIndex, UINT16_MAX)));
    // The record holds 32-bit values and the setters take 16-bit ones, so every indent and space
    // goes through the same presence test and clamp. The pointer passed on refers to a local that
    // lives only for the call.
    auto indent = [&](uint32_t bit, int32_t value, bool (ZRParagraph::*set)(const int16_t*)) {
        if (!record.Has(bit))
            return;
        const int16_t clamped = Clamp16(value);
        done = done && (paragraph.*set)(&clamped);
    };
    indent(kZRTextParagraphFirstIndent, record.firstIndent, &ZRParagraph::SetFirstIndent);
    indent(kZRTextParagraphListIndent, record.listIndent, &ZRParagraph::SetListIndent);
    indent(kZRTextParagraphLeftIndent, record.leftIndent, &ZRParagraph::SetLeftIndent);
    indent(kZRTextParagraphRightIndent, record.rightIndent, &ZRParagraph::SetRightIndent);
    indent(kZRTextParagraphSpaceAbove, record.spaceAbove, &ZRParagraph::SetSpaceAbove);
    indent(kZRTextParagraphSpaceBelow, record.spaceBelow, &ZRParagraph::SetSpaceBelow);
    // A set bit with no string changes nothing, whereas an empty string sets an empty list of
    // stops.
    if (record.Has(kZRTextParagraphTabStops) && record.tabStops.Get() != nullptr) {
        const std::vector<uint16_t> stops = ParseStops(record.tabStops.Get());
        done = done && paragraph.SetTabStops(&stops);
    }
    if (record.Has(kZRTextParagraphTabAlign) && record.tabAlign.Get() != nullptr) {
        std::vector<uint32_t> alignments;
        // The order matters: the setter runs only when parsing succeeded, so a partial list never
        // reaches the paragraph.
        done = done && ParseAlignments(record.tabAlign.Get(), &alignments) && paragraph.SetTabAlignments(&alignments);
    }
    if (record.Has(kZRTextParagraphBackgroundColor))
        done = done && paragraph.SetBackgroundColor(&record.backgroundColor);
    if (record.Has(kZRTextParagraphBorderColor))
        done = done && paragraph.SetBorderColor(&record.borderColor);
    if (record.Has(kZRTextParagraphBorderWidth)) {
        // Border width and padding are 8-bit on the paragraph, so they are clamped from 0 to 255,
        // unlike the signed indents above.
        const uint8_t width = Clamp8(record.borderWidth);
        done = done && paragraph.SetBorderWidth(&width);
    }
    if (record.Has(kZRTextParagraphPadding)) {
        const uint8_t padding = Clamp8(record.padding);
        done = done && paragraph.SetPadding(&padding);
    }
    // The three switches are passed on when false as well, because an own "off" differs from
    // having no setting: it overrides the field's flag.
    if (record.Has(kZRTextParagraphHGrid))
        done = done && paragraph.SetHGrid(&record.hGrid);
    if (record.Has(kZRTextParagraphVGrid))
        done = done && paragraph.SetVGrid(&record.vGrid);
    if (record.Has(kZRTextParagraphDontWrap))
        done = done && paragraph.SetDontWrap(&record.dontWrap);
    // Only true has an effect; a record that says false does not make a hidden paragraph visible.
    if (record.Has(kZRTextParagraphHidden) && record.hidden)
        done = done && paragraph.SetHidden(true);
    if (record.Has(kZRTextParagraphMetadata) && record.metadata.Get() != nullptr)
        done = done && paragraph.SetMetadata(record.metadata.Get());
    return done;
}

// Whatever out held before is replaced, not appended to.
void ZRParagraphStyleListLabel(uint8_t listStyle, uint32_t number, std::string* out)
{
    *out = ZRListFormatLabel(ZRListStyle(listStyle), number);
}
