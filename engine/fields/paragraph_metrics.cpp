// A paragraph's effective attributes and the geometry that follows from them: margins, borders and
// grid lines, the widths lines may take, line offsets and the paragraph's rectangles. Nothing is
// kept: every value is computed from the paragraph's own attributes and its field's settings. A
// paragraph without a field (a carrier's, a clipboard's) inherits the defaults of a new field.
#include "fields/paragraph.h"

#include <algorithm>
#include <cstdlib>

#include "controls/field.h"

namespace {

constexpr int32_t kDefaultSpaceWidth = 8;
constexpr int32_t kSpacesPerTab = 8;

// The cast gives null both for a paragraph with no owner and for one whose owner is something
// other than a field, so every caller has to be ready for null.
const ZRField* FieldOf(const ZRParagraph& paragraph)
{
    return dynamic_cast<const ZRField*>(paragraph.GetOwner());
}

bool FieldFlag(const ZRParagraph& paragraph, uint32_t flag)
{
    const ZRField* field = FieldOf(paragraph);
    return field != nullptr && field->GetFlag(flag);
}

// Tabs and list indents are multiples of this width, so a paragraph without a field still gets
// usable values from the constant.
int32_t SpaceWidth(const ZRParagraph& paragraph)
{
    const ZRField* field = FieldOf(paragraph);
    return field != nullptr ? field->GetSpaceWidth() : kDefaultSpaceWidth;
}

// The own value of an attribute, 0 when it is not present.
template <typename T>
int32_t Own(const ZRParagraphAttrs* attrs, uint32_t flag, T ZRParagraphAttrs::*member)
{
    // The flag and the member must name the same attribute, as nothing here ties them together.
    // Widening to 32 bits lets callers add several 8-bit and 16-bit attributes without wrapping.
    return attrs != nullptr && attrs->Has(flag) ? int32_t(attrs->*member) : 0;
}

bool OwnSwitch(const ZRParagraphAttrs* attrs, uint32_t flag, uint8_t bit, bool* out)
{
    // The result says whether the paragraph has its own setting, not what that setting is. Callers
    // leave their variable uninitialised, so they may read it only after true.
    if (attrs == nullptr || !attrs->Has(flag))
        return false;
    *out = attrs->GetSwitch(bit);
    return true;
}

bool IsList(const ZRParagraphAttrs* attrs)
{
    // A list style that is present but set to none does not make a list. True also proves that
    // attrs is not null, which lets callers dereference it without another check.
    return attrs != nullptr && attrs->Has(kZRParagraphAttrListStyle) && attrs->GetListStyle() != kZRListStyleNone;
}

}  // namespace

ZRTextAlign ZRParagraph::GetEffectiveTextAlign() const
{
    if (m_attrs != nullptr && m_attrs->Has(kZRParagraphAttrTextAlign))
        return m_attrs->GetTextAlign();
    const ZRField* field = FieldOf(*this);
    // The shift brings the masked flag bits down to the values of ZRTextAlign, so mask, shift and
    // enumerator order have to change together.
    return field != nullptr ? ZRTextAlign((field->GetFlags() & kZRObjectFlagTextAlignMask) >> 9) : kZRTextAlignLeft;
}

bool ZRParagraph::GetEffectiveHGrid() const
{
    bool on;
    return OwnSwitch(m_attrs.get(), kZRParagraphAttrHGrid, kZRParagraphSwitchHGrid, &on)
               ? on
               : FieldFlag(*this, kZRFieldFlagHGrid);
}

bool ZRParagraph::GetEffectiveVGrid() const
{
    // The list test comes first, so a list has no vertical grid even when its own switch or the
    // field's flag is on. Tab stops, indents and wrapping all inherit this rule through this
    // method.
    if (IsList(m_attrs.get()))
        return false;
    bool on;
    return OwnSwitch(m_attrs.get(), kZRParagraphAttrVGrid, kZRParagraphSwitchVGrid, &on)
               ? on
               : FieldFlag(*this, kZRFieldFlagVGrid);
}

bool ZRParagraph::GetEffectiveDontWrap() const
{
    // The vertical grid overrides the paragraph's own wrap switch: a grid paragraph never wraps,
    // even with that switch present and off.
    if (GetEffectiveVGrid())
        return true;
    bool on;
    return OwnSwitch(m_attrs.get(), kZRParagraphAttrDontWrap, kZRParagraphSwitchDontWrap, &on)
               ? on
               : FieldFlag(*this, kZRFieldFlagDontWrap);
}

int32_t ZRParagraph::GetEffectivePadding() const
{
    if (m_attrs != nullptr && m_attrs->Has(kZRParagraphAttrPadding))
        return m_attrs->padding;
    // Only the presence of the own switch counts here, not its value. A paragraph that sets its
    // vertical grid on or off, without a padding of its own, gets 0 and not the padding derived
    // from the field.
    if (m_attrs != nullptr && m_attrs->Has(kZRParagraphAttrVGrid))
        return 0;
    const ZRField* field = FieldOf(*this);
    // This asks the field's flag directly and not GetEffectiveVGrid(), so lists in such a field
    // get the padding too. A left margin of 10 gives 7, and a margin of 2 gives 0 because of the
    // lower bound.
    if (field != nullptr && field->GetFlag(kZRFieldFlagVGrid))
        return std::max(0, field->GetMargins().left - 3);
    return 0;
}

int32_t ZRParagraph::GetEffectiveFirstIndent() const
{
    // Grid paragraphs ignore any first-line indent, which leaves all their lines starting at the
    // same place.
    if (GetEffectiveVGrid())
        return 0;
    if (m_attrs != nullptr && m_attrs->Has(kZRParagraphAttrFirstIndent))
        return m_attrs->firstIndent;
    const ZRField* field = FieldOf(*this);
    return field != nullptr ? field->GetFirstIndent() : 0;
}

int32_t ZRParagraph::GetEffectiveListIndent() const
{
    // The value is widened before abs(), so even -32768 has a valid result, 32768.
    if (m_attrs != nullptr && m_attrs->Has(kZRParagraphAttrListIndent))
        return std::abs(int32_t(m_attrs->listIndent));
    return kSpacesPerTab * SpaceWidth(*this);
}

int32_t ZRParagraph::GetListIndentForLayout() const
{
    // An own first indent replaces the list indent altogether: -20 reserves 20 and +15 reserves
    // nothing. GetLeftMargin() takes the same negative indent off the margin, so the two must stay
    // in step.
    if (m_attrs != nullptr && m_attrs->Has(kZRParagraphAttrFirstIndent))
        return m_attrs->firstIndent < 0 ? -int32_t(m_attrs->firstIndent) : 0;
    return GetEffectiveListIndent();
}

std::vector<uint16_t> ZRParagraph::GetTabStops(bool* grid) const
{
    // The caller may pass null when it does not need to know whether the stops are grid columns.
    if (grid != nullptr)
        *grid = !IsList(m_attrs.get()) && GetEffectiveVGrid();
    // Presence decides, not content: an own list that is empty is returned empty and hides the
    // field's stops. An empty list on the field, by contrast, falls through to the default.
    if (m_attrs != nullptr && m_attrs->Has(kZRParagraphAttrTabStops))
        return m_attrs->tabStops;
    const ZRField* field = FieldOf(*this);
    if (field != nullptr && !field->GetTabStops().empty())
        return field->GetTabStops();
    // The default is a single stop of eight spaces, 64 without a field. The clamp keeps it at
    // least 1 and stops the cast to 16 bits from wrapping for very wide spaces.
    return {uint16_t(std::clamp(kSpacesPerTab * SpaceWidth(*this), 1, int32_t(UINT16_MAX)))};
}

std::vector<uint32_t> ZRParagraph::GetTabAlignments() const
{
    if (m_attrs != nullptr && m_attrs->Has(kZRParagraphAttrTabAlign))
        return m_attrs->tabAlignments;
    const ZRField* field = FieldOf(*this);
    return field != nullptr ? field->GetTabAlignments() : std::vector<uint32_t>{};
}

int32_t ZRParagraph::GetGridTableWidth() const
{
    if (IsList(m_attrs.get()) || !GetEffectiveVGrid())
        return 0;
    const std::vector<uint16_t> stops = GetTabStops(nullptr);
    const size_t count = stops.size();
    // Two equal stops at the end mark a table of fixed width: {50, 100, 100} gives 99, while {50,
    // 100} gives 0. Testing the count first keeps both indexes inside the vector.
    return count >= 2 && stops[count - 1] == stops[count - 2] ? int32_t(stops[count - 1]) - 1 : 0;
}

// Two neighbours share a line when no space separates them, their own border widths are equal and
// the upper one has a horizontal grid. This paragraph's own grid is not tested here;
// GetTopBorderWidth() does that before it asks.
bool ZRParagraph::SharesTopBorder(const ZRParagraph* previous) const
{
    const ZRParagraphAttrs* own = m_attrs.get();
    if (previous == nullptr || Own(own, kZRParagraphAttrSpaceAbove, &ZRParagraphAttrs::spaceAbove) != 0)
        return false;
    const ZRParagraphAttrs* other = previous->m_attrs.get();
    return Own(other, kZRParagraphAttrSpaceBelow, &ZRParagraphAttrs::spaceBelow) == 0 &&
           Own(own, kZRParagraphAttrBorderWidth, &ZRParagraphAttrs::borderWidth) ==
               Own(other, kZRParagraphAttrBorderWidth, &ZRParagraphAttrs::borderWidth) &&
           previous->GetEffectiveHGrid();
}

bool ZRParagraph::SharesBottomBorder(const ZRParagraph* next) const
{
    const ZRParagraphAttrs* own = m_attrs.get();
    // The first paragraph to be ruled out is one with nothing below it or with space below, since
    // a gap leaves no common edge.
    if (next == nullptr || Own(own, kZRParagraphAttrSpaceBelow, &ZRParagraphAttrs::spaceBelow) != 0)
        return false;
    const ZRParagraphAttrs* other = next->m_attrs.get();
    return Own(other, kZRParagraphAttrSpaceAbove, &ZRParagraphAttrs::spaceAbove) == 0 &&
           Own(own, kZRParagraphAttrBorderWidth, &ZRParagraphAttrs::borderWidth) ==
               Own(other, kZRParagraphAttrBorderWidth, &ZRParagraphAttrs::borderWidth) &&
           next->GetEffectiveHGrid() && !FieldFlag(*this, kZRFieldFlagHGrid);
}

int32_t ZRParagraph::GetTopBorderWidth(const ZRParagraph* previous) const
{
    const int32_t width = Own(m_attrs.get(), kZRParagraphAttrBorderWidth, &ZRParagraphAttrs::borderWidth);
    if (!GetEffectiveHGrid())
        return width;
    const bool thin = FieldFlag(*this, kZRFieldFlagFixedLineHeight);
    // The shared line belongs to the lower paragraph, so it is counted here as 1, or 0 when the
    // field has fixed line heights, whatever the own border width.
    if (SharesTopBorder(previous))
        return thin ? 0 : 1;
    // A grid needs a visible line, so an own width of 0 becomes 1 while 3 stays 3. With fixed line
    // heights the own width is kept, and 0 adds no height.
    return width <= 1 && !thin ? 1 : width;
}

int32_t ZRParagraph::GetBottomBorderWidth(const ZRParagraph* next) const
{
    const int32_t width = Own(m_attrs.get(), kZRParagraphAttrBorderWidth, &ZRParagraphAttrs::borderWidth);
    if (!GetEffectiveHGrid())
        return width;
    // The paragraph below draws the shared line.
    if (SharesBottomBorder(next))
        return 0;
    return width <= 1 && !FieldFlag(*this, kZRFieldFlagFixedLineHeight) ? 1 : width;
}

int32_t ZRParagraph::GetLeftMargin() const
{
    const ZRParagraphAttrs* own = m_attrs.get();
    const int32_t left = Own(own, kZRParagraphAttrLeftIndent, &ZRParagraphAttrs::leftIndent);
    int32_t base;
    if (IsList(own)) {
        // With its own first indent a list ignores its depth here: -20 gives -20 and +15 gives 0.
        // Otherwise each level adds one list indent; the depth bits count from 0, so bits of 2
        // with an indent of 64 give 128.
        base = own->Has(kZRParagraphAttrFirstIndent) ? std::min(int32_t(own->firstIndent), 0)
                                                     : GetEffectiveListIndent() * int32_t(own->GetListDepthBits());
        base += left;
    } else {
        // Only a negative first indent moves the margin, so that it marks the leftmost line. Left
        // 30 with first -20 gives 10; left 30 with first +20 stays 30, and GetLineOffset() adds
        // the 20 to the first line.
        base = std::min(left, left + GetEffectiveFirstIndent());
    }
    return base + Own(own, kZRParagraphAttrBorderWidth, &ZRParagraphAttrs::borderWidth) + GetEffectivePadding();
}

int32_t ZRParagraph::GetRightMargin() const
{
    const ZRParagraphAttrs* own = m_attrs.get();
    return Own(own, kZRParagraphAttrRightIndent, &ZRParagraphAttrs::rightIndent) +
           Own(own, kZRParagraphAttrBorderWidth, &ZRParagraphAttrs::borderWidth) + GetEffectivePadding();
}

// Only the own padding counts vertically. The padding that GetEffectivePadding() derives from the
// field's margin widens the sides but adds no height; GetBottomMargin() and GetBoxRects() follow
// the same split.
int32_t ZRParagraph::GetTopMargin(const ZRParagraph* previous) const
{
    const ZRParagraphAttrs* own = m_attrs.get();
    return Own(own, kZRParagraphAttrSpaceAbove, &ZRParagraphAttrs::spaceAbove) +
           Own(own, kZRParagraphAttrPadding, &ZRParagraphAttrs::padding) + GetTopBorderWidth(previous);
}

int32_t ZRParagraph::GetBottomMargin(const ZRParagraph* next) const
{
    const ZRParagraphAttrs* own = m_attrs.get();
    return Own(own, kZRParagraphAttrSpaceBelow, &ZRParagraphAttrs::spaceBelow) +
           Own(own, kZRParagraphAttrPadding, &ZRParagraphAttrs::padding) + GetBottomBorderWidth(next);
}

void ZRParagraph::GetLayoutWidths(int32_t* firstWidth, int32_t* otherWidth) const
{
    const ZRField* field = FieldOf(*this);
    // Without a field the area is 1, and the lower bounds below turn whatever remains after the
    // margins into at least 1, so line breaking never sees a zero or negative width.
    const int32_t area = field != nullptr ? field->GetTextAreaWidth() : 1;
    const int32_t sides = GetLeftMargin() + GetRightMargin();
    if (IsList(m_attrs.get())) {
        *firstWidth = *otherWidth = std::max(1, area - sides - GetListIndentForLayout());
        return;
    }
    // The left margin already sits at the leftmost line, so a positive indent narrows the first
    // line and a negative one narrows the others. With area 300, left 30 and first -20 the sides
    // take 10, which leaves 290 for the first line and 270 for the rest.
    const int32_t first = GetEffectiveFirstIndent();
    *firstWidth = std::max(1, area - std::max(first, 0) - sides);
    *otherWidth = std::max(1, area + std::min(first, 0) - sides);
}

// Besides returning the offset, this reduces *available by the indent it applies, so the caller
// must pass a fresh width for each line.
int32_t ZRParagraph::GetLineOffset(int32_t* available, bool firstLine, int32_t lineWidth, int32_t alignOffset) const
{
    int32_t offset = 0;
    if (IsList(m_attrs.get())) {
        offset = GetListIndentForLayout();
        *available -= offset;
    } else if (const int32_t first = GetEffectiveFirstIndent(); first < 0 && !firstLine) {
        // The indent is negative here, so subtracting it moves the line right and adding it
        // shrinks the room: -20 gives an offset of 20 and 20 less space.
        offset = -first;
        *available += first;
    } else if (first > 0 && firstLine) {
        offset = first;
        *available -= first;
    }
    // A wrapping paragraph takes the alignment its caller worked out. The others ignore
    // alignOffset and align the line below, within what is left of *available.
    if (!GetEffectiveVGrid() && !GetEffectiveDontWrap())
        return offset + alignOffset;
    // A line as wide as the room or wider stays at the indent, as aligning it would push its start
    // to the left. With 200 available, a line of 120 moves by 40 when centred and by 80 when
    // right-aligned.
    if (lineWidth < *available) {
        const ZRTextAlign align = GetEffectiveTextAlign();
        if (align == kZRTextAlignCenter)
            offset += (*available - lineWidth) / 2;
        else if (align == kZRTextAlignRight)
            offset += *available - lineWidth;
    }
    return offset;
}

int32_t ZRParagraph::GetAlignmentOffset(int32_t fieldWidth, int32_t paragraphWidth) const
{
    // Wrapping paragraphs fill the width they are given, so there is no block to move. The result
    // for the others turns negative when the paragraph is wider than the field.
    if (!GetEffectiveVGrid() && !GetEffectiveDontWrap())
        return 0;
    switch (GetEffectiveTextAlign()) {
    case kZRTextAlignCenter:
        return (fieldWidth - paragraphWidth) / 2;
    case kZRTextAlignRight:
        return fieldWidth - paragraphWidth;
    default:
        return 0;
    }
}

void ZRParagraph::GetBoxRects(int32_t x, int32_t y, int32_t fieldWidth, int32_t contentWidth, int32_t height,
                              const ZRParagraph* previous, const ZRParagraph* next, ZRParagraphBox* content,
                              ZRParagraphBox* border) const
{
    const ZRParagraphAttrs* own = m_attrs.get();
    const int32_t left = GetLeftMargin(), right = GetRightMargin();
    const int32_t above = Own(own, kZRParagraphAttrSpaceAbove, &ZRParagraphAttrs::spaceAbove);
    const int32_t below = Own(own, kZRParagraphAttrSpaceBelow, &ZRParagraphAttrs::spaceBelow);
    const int32_t padding = Own(own, kZRParagraphAttrPadding, &ZRParagraphAttrs::padding);
    const int32_t borderWidth = Own(own, kZRParagraphAttrBorderWidth, &ZRParagraphAttrs::borderWidth);
    const int32_t top = GetTopBorderWidth(previous), bottom = GetBottomBorderWidth(next);
    content->x = x + left;
    content->y = y + above + padding + top;
    content->width = std::max(contentWidth, fieldWidth) - left - right;
    // The given height covers everything from space above to space below. With height 50, spaces
    // of 5, padding 4 and border lines of 1, the content starts 10 down and is 30 high; the border
    // box starts 5 down and is 40 high.
    content->height = height - above - 2 * padding - top - bottom - below;
    // This is the part of the side margins that belongs to the border box, the same border width
    // and padding that GetLeftMargin() and GetRightMargin() added. Changing one without the others
    // would leave the boxes misaligned.
    const int32_t sideGrowth = borderWidth + GetEffectivePadding();
    border->x = content->x - sideGrowth;
    border->y = content->y - padding - top;
    border->width = content->width + 2 * sideGrowth;
    border->height = content->height + 2 * padding + top + bottom;
    // The shift is never positive here: a field of 300 with content of 400 gives -50 when centred
    // and -100 when right-aligned. Both boxes move together, which keeps the border around its
    // content.
    if (contentWidth > fieldWidth) {
        // Content wider than the field aligns as a whole.
        int32_t shift = 0;
        const ZRTextAlign align = GetEffectiveTextAlign();
        if (align == kZRTextAlignCenter)
            shift = (fieldWidth - contentWidth) / 2;
        else if (align == kZRTextAlignRight)
            shift = fieldWidth - contentWidth;
        content->x += shift;
        border->x += shift;
    }
}

// It corrects boxes that GetBoxRects() has already filled in, since it reads their widths and
// positions.
void ZRParagraph::AdjustGridTableRects(ZRParagraphBox* content, ZRParagraphBox* border) const
{
    const int32_t table = GetGridTableWidth();
    // Two closing stops of 0 make the width -1, so the test covers negative values and not just 0.
    if (table <= 0)
        return;
    int32_t available = content->width;
    // A positive table width implies a vertical grid, so the first indent is 0 and the offset is
    // purely the alignment of the table within the old content width.
    const int32_t offset = GetLineOffset(&available, true, table, 0);
    // The border has to change first, while content->width still holds the old value. With content
    // 200, border 214 and a table of 99 it becomes 113, which keeps the 14 of border and padding.
    border->width += table - content->width;
    content->width = table;
    content->x += offset;
    border->x += offset;
}
