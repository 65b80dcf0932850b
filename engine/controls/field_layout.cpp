// Field layout and scrolling: the text area the field's rectangle leaves, the settings its
// paragraphs are laid out with, the text's width and height, paragraph positions, the scroll
// offsets kept inside what the text needs, and the formatted forms of the text. Layout happens only
// while the field is open, and lazily: each query lays out the paragraphs whose text, runs or
// settings changed since their last layout.
#include <algorithm>
#include <cmath>
#include <new>
#include <string>

#include "controls/field.h"
#include "exec/exec_context.h"
#include "fields/line.h"
#include "fields/list_labels.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "syntax/property_code.h"

namespace {

// Turns the field's geometry and flags into layout settings, runs each paragraph of card id 0
// through them, and answers size, position and text queries from the result. LayoutAll is the hub:
// it leaves its totals in m_layoutWidth, m_layoutHeight and m_fixedHeight, and the scroll and
// formatted-size methods call it first and then read those members. GetParagraphY reads them
// without laying anything out, so its caller must do that beforehand. Scroll offsets change only
// through HScroll and VScroll, which clamp them, and the text origin and paragraph positions
// subtract them. The text copies need a layout only when they have to show line ends.
constexpr uint32_t kTextAlignShift = 9;

}  // namespace

// The width between the decorations, with the margins still included. The result is 0 when it
// falls outside 1 to 65534, so callers that divide it up raise it to at least 1 themselves.
int32_t ZRField::GetTextAreaFullWidth() const
{
    const ZRRectangle& rect = GetRect();
    const int32_t border = GetBorderWidth();
    int32_t width = int32_t(rect.width);
    // A border of 2 costs nothing: a field 200 wide keeps 200, while a border of 3 leaves 198 and
    // no border leaves 200.
    if (border != 0)
        width += 4 - 2 * border;
    if (GetFlag(kZRObjectFlagShadow))
        width -= GetShadowOffset();
    if (GetFlag(kZRFieldFlagVScrollbar))
        width -= m_scrollbarWidth;
    return width < 1 || width > 65534 ? 0 : width;
}

int32_t ZRField::GetTextAreaHeight() const
{
    const ZRRectangle& rect = GetRect();
    // Unlike the width, the height loses the whole border on both sides, with no 4 pixels given
    // back.
    int32_t height = int32_t(rect.height) - 2 * GetBorderWidth();
    if (GetFlag(kZRObjectFlagShadow))
        height -= GetShadowOffset();
    if (GetFlag(kZRFieldFlagHScrollbar))
        height -= m_scrollbarWidth;
    return height < 1 || height > 65534 ? 0 : height;
}

// The rectangle inside border, shadow and scrollbars, in the same coordinates as the field's own
// rectangle. A shadow or scrollbar is taken off only where the remaining size is larger than it,
// so a tiny field keeps what it has instead of going negative.
ZRRectangle ZRField::GetInnerRect() const
{
    const ZRRectangle& rect = GetRect();
    const int32_t border = GetBorderWidth();
    int32_t x = rect.x + border, y = rect.y + border;
    int32_t width = std::max(0, int32_t(rect.width) - 2 * border);
    int32_t height = std::max(0, int32_t(rect.height) - 2 * border);
    const int32_t shadow = GetShadowOffset();
    if (GetFlag(kZRObjectFlagShadow) && width > shadow && height > shadow) {
        width -= shadow;
        height -= shadow;
    }
    // A scrollbar overlaps the inner edge by one pixel: a bar 16 wide takes 15 off.
    if (GetFlag(kZRFieldFlagHScrollbar) && height > m_scrollbarWidth)
        height += 1 - m_scrollbarWidth;
    if (GetFlag(kZRFieldFlagVScrollbar) && width > m_scrollbarWidth)
        width += 1 - m_scrollbarWidth;
    return ZRRectangle{int16_t(x), int16_t(y), uint16_t(std::max(0, width)), uint16_t(std::max(0, height))};
}

int32_t ZRField::GetTextOriginX() const
{
    // The horizontal scroll is part of this origin, while the vertical one is not: GetParagraphY
    // subtracts m_vScroll and adds the top margin. Adding either of them to GetTextOriginY as well
    // would count it twice.
    return GetRect().x + GetMargins().left + GetBorderWidth() - m_hScroll - 2;
}

int32_t ZRField::GetTextOriginY() const
{
    return GetRect().y + GetBorderWidth() - 6;
}

// Builds the settings in a local and moves them to the caller only when complete, so running out
// of memory leaves *out as it was.
bool ZRField::GetLayoutSettings(ZRParagraphLayoutSettings* out)
{
    ZRParagraphLayoutSettings settings;
    GetFontAttributes(&settings.fontName, &settings.fontSize, &settings.fontStyle);
    const ZRControlMargins& margins = GetMargins();
    const int32_t room = std::max(1, GetTextAreaFullWidth() - margins.left - margins.right);
    // A positive first indent narrows the first line, a negative one the others (hanging).
    const int32_t indent = m_firstIndent;
    settings.firstWidth = std::max(1, room - std::max(indent, 0));
    settings.otherWidth = std::max(1, room + std::min(indent, 0));
    settings.firstOffset = std::max(indent, 0);
    settings.otherOffset = std::max(-indent, 0);
    settings.vGrid = GetFlag(kZRFieldFlagVGrid);
    // A field with vertical grid lines does not wrap, whatever its own wrap flag says.
    settings.wrap = !GetFlag(kZRFieldFlagDontWrap) && !settings.vGrid;
    settings.textDirection = int8_t(std::clamp(m_textDirection, -1, 1));
    settings.textAlign = uint8_t((GetFlags() & kZRObjectFlagTextAlignMask) >> kTextAlignShift);
    settings.padding = settings.vGrid ? uint16_t(std::max(0, margins.left - 3)) : 0;
    try {
        settings.tabStops = m_tabStops;
        // Alignment values above 2 are held at 2 before they are narrowed to a byte, so a large
        // value cannot wrap round to a small one.
        for (uint32_t align : m_tabAligns)
            settings.tabAlignments.push_back(uint8_t(std::min<uint32_t>(align, 2)));
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    *out = std::move(settings);
    return true;
}

namespace {

// A paragraph with attributes of its own lays out in its own room: its indents, border and padding
// narrow the field's, and its alignment, wrapping and tab stops replace the field's.
bool ApplyParagraphAttributes(const ZRParagraph& paragraph, int32_t room, ZRParagraphLayoutSettings* settings)
{
    // The paragraph must have attributes, since this pointer is used unchecked; LayoutAll tests
    // for that before calling. The settings must arrive as a copy of the field's, because font,
    // text direction and, mostly, tab stops are left as they come in.
    const ZRParagraphAttrs* own = paragraph.GetAttributes();
    const int32_t left = paragraph.GetLeftMargin();
    const int32_t inner = room - left - paragraph.GetRightMargin();
    int32_t first = 0, other = 0;
    if (own->Has(kZRParagraphAttrListStyle) && paragraph.GetListStyle() != kZRListStyleNone) {
        // All lines of a list item start at the same indent, so its text lines up, and the
        // paragraph's first indent is not used.
        first = other = paragraph.GetListIndentForLayout();
    } else {
        const int32_t indent = paragraph.GetEffectiveFirstIndent();
        first = std::max(indent, 0);
        other = std::max(-indent, 0);
    }
    // With a room of 300, side margins of 10 and a first indent of 20, inner is 280: the first
    // line is 260 wide at offset 30, the others 280 wide at 10.
    settings->firstWidth = std::max(1, inner - first);
    settings->otherWidth = std::max(1, inner - other);
    settings->firstOffset = left + first;
    settings->otherOffset = left + other;
    settings->vGrid = paragraph.GetEffectiveVGrid();
    settings->wrap = !paragraph.GetEffectiveDontWrap();
    settings->textAlign = uint8_t(paragraph.GetEffectiveTextAlign());
    settings->padding =
        settings->vGrid ? uint16_t(std::clamp(paragraph.GetEffectivePadding(), 0, int32_t(UINT16_MAX))) : 0;
    // Either attribute alone replaces both the stops and their alignments, so the field's
    // alignments are never paired with the paragraph's stops.
    if (!own->Has(kZRParagraphAttrTabStops) && !own->Has(kZRParagraphAttrTabAlign))
        return true;
    try {
        settings->tabStops = paragraph.GetTabStops(nullptr);
        settings->tabAlignments.clear();
        for (uint32_t align : paragraph.GetTabAlignments())
            settings->tabAlignments.push_back(uint8_t(std::min<uint32_t>(align, 2)));
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    return true;
}

}  // namespace

// Lays out the paragraphs in order, then stores the measures the other methods read. A closed
// field succeeds without touching them. On failure the stored measures stay those of the last
// complete run, though earlier paragraphs may already have been laid out anew.
bool ZRField::LayoutAll(bool force)
{
    if (GetOpenCount() == 0)
        return true;
    ZRParagraphList* paragraphs = GetParagraphs(0);
    ZRParagraphLayoutSettings settings;
    if (paragraphs == nullptr || !GetLayoutSettings(&settings))
        return false;
    const uint16_t lineHeight = GetEffectiveTextHeight();
    float ascent = 0, descent = 0;
    uint16_t width = 0;
    const int32_t room = std::max(1, GetTextAreaFullWidth() - GetMargins().left - GetMargins().right);
    ZRParagraphLayoutSettings own;
    const bool hGrid = GetFlag(kZRFieldFlagHGrid);
    for (size_t i = 0; i < paragraphs->size(); ++i) {
        ZRParagraph* paragraph = (*paragraphs)[i].get();
        ZRParagraphLayoutSettings* chosen = &settings;
        if (paragraph->GetAttributes() != nullptr) {
            // The copy is made afresh for each such paragraph, so nothing one paragraph overrides
            // reaches the next.
            own = settings;
            if (!ApplyParagraphAttributes(*paragraph, room, &own))
                return false;
            chosen = &own;
        }
        // The room above and below: a plain paragraph has none unless the field's grid lines
        // give it some; a grid line shared with a neighbour is counted once.
        if (hGrid || paragraph->GetAttributes() != nullptr) {
            const ZRParagraph* previous = i > 0 ? (*paragraphs)[i - 1].get() : nullptr;
            const ZRParagraph* next = i + 1 < paragraphs->size() ? (*paragraphs)[i + 1].get() : nullptr;
            chosen->spaceTop = paragraph->GetTopMargin(previous);
            chosen->spaceBottom = paragraph->GetBottomMargin(next);
        } else {
            chosen->spaceTop = chosen->spaceBottom = 0;
        }
        // Passing force on lets the caller have even unchanged paragraphs laid out again.
        if (!paragraph->Layout(*chosen, force))
            return false;
        // A hidden paragraph takes no room, across as down.
        if (paragraph->GetHidden())
            continue;
        width = std::max(width, paragraph->GetWidth());
        for (const ZRLine& line : paragraph->GetLines()) {
            ascent = std::max(ascent, line.ascent);
            descent = std::max(descent, line.descent);
        }
    }
    m_layoutWidth = width;
    m_maxAscent = uint16_t(std::ceil(ascent));
    m_maxDescent = uint16_t(std::ceil(descent));
    if (GetFlag(kZRFieldFlagFixedLineHeight)) {
        m_fixedHeight = lineHeight;
        // With a fixed line height the ascent is whatever the descent leaves: a height of 20 and a
        // descent of 4.2, rounded up to 5, give 15.
        m_maxAscent = uint16_t(std::max(0, int32_t(lineHeight) - m_maxDescent));
    } else {
        m_fixedHeight = 0;
    }
    // The heights are summed only now because they depend on m_fixedHeight, which was set just
    // above. The sum is 64 bits wide and capped, so a very long text cannot overflow it.
    int64_t height = 0;
    for (auto& paragraph : *paragraphs)
        height += paragraph->GetHeight(m_fixedHeight);
    m_layoutHeight = int32_t(std::min<int64_t>(height, INT32_MAX));
    return true;
}

// The paragraph's top relative to GetTextOriginY, with the scroll already taken off. An index past
// the end gives the bottom of the last paragraph.
int32_t ZRField::GetParagraphY(size_t index)
{
    ZRParagraphList* paragraphs = GetParagraphs(0);
    if (paragraphs == nullptr) {
        ZRErrorReset();
        return 0;
    }
    int64_t y = int64_t(GetMargins().top) - m_vScroll;
    for (size_t i = 0; i < index && i < paragraphs->size(); ++i)
        y += (*paragraphs)[i]->GetHeight(m_fixedHeight);
    return int32_t(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
}

namespace {

// The part of the field that scrolling shows: the inner rectangle, widened over a border that is
// not drawn.
ZRRectangle VisibleRect(const ZRField& field)
{
    ZRRectangle visible = field.GetInnerRect();
    const uint8_t border = field.GetBorderWidth();
    if (border == 0) {
        visible.width = uint16_t(std::max(0, visible.width - 1));
        visible.height = uint16_t(std::max(0, visible.height - 1));
    } else if (border >= 2 && !field.GetFlag(kZRObjectFlagShowBorder)) {
        // A hidden border of 2 or more gives back two pixels on each side, 4 in all, but only 2
        // where a scrollbar occupies the far side.
        visible.x = int16_t(visible.x - 2);
        visible.y = int16_t(visible.y - 2);
        visible.width = uint16_t(visible.width + (field.GetFlag(kZRFieldFlagVScrollbar) ? 2 : 4));
        visible.height = uint16_t(visible.height + (field.GetFlag(kZRFieldFlagHScrollbar) ? 2 : 4));
    }
    return visible;
}

// Vertically, the focus border the Macintosh look draws inside a borderless field takes a pixel
// off each side.
uint16_t VisibleHeight(const ZRField& field)
{
    constexpr uint16_t kLookMacintosh = 4;
    const ZRRectangle visible = VisibleRect(field);
    if (ZRlookandfeel == kLookMacintosh && field.GetState(kZRObjectStateFocused) &&
        !field.GetFlag(kZRObjectFlagShowBorder) && field.GetBorderWidth() >= 2 &&
        (field.GetExtraFlags() & kZRObjectExtraFocusBorderHidden) == 0)
        return uint16_t(std::max(0, visible.height - 2));
    return visible.height;
}

// The offset kept between 0 and what the text needs beyond the visible size.
int32_t ClampScroll(int64_t offset, int64_t limit, int64_t visible)
{
    if (offset < 0 || limit < visible)
        return 0;
    return int32_t(std::min(offset, limit - visible));
}

}  // namespace

// Moves by a difference, not to a position. A delta of 0 is still useful: it pulls the offset back
// in when the text has shrunk. If layout fails, the last stored measures are used.
ZRExecStatus ZRField::HScroll(int32_t delta)
{
    if (!LayoutAll(false))
        ZRErrorReset();
    const ZRControlMargins& margins = GetMargins();
    const int64_t limit = int64_t(margins.left) + margins.right + m_layoutWidth - 4;
    const int32_t offset = ClampScroll(int64_t(m_hScroll) + delta, limit, VisibleRect(*this).width);
    // An offset that clamping leaves unchanged ends here, so no redraw happens and no message is
    // sent.
    if (offset == m_hScroll)
        return kZRExecStatusNormal;
    m_hScroll = offset;
    MarkPropertyChanged(kZRPropertyHScroll);
    Redraw();
    if (m_hScrollbar != nullptr)
        ResetScrollbars(true);
    return SendNumberMessage(ZREngineName<"scrollbarDrag">(), m_hScroll);
}

ZRExecStatus ZRField::VScroll(int32_t delta)
{
    if (!LayoutAll(false))
        ZRErrorReset();
    const ZRControlMargins& margins = GetMargins();
    // With a text 1000 high and margins of 8, the limit is 1004; with 300 visible the offset can
    // reach 704.
    const int64_t limit = int64_t(m_layoutHeight) + margins.top + margins.bottom - 12;
    const int32_t offset = ClampScroll(int64_t(m_vScroll) + delta, limit, VisibleHeight(*this));
    if (offset == m_vScroll)
        return kZRExecStatusNormal;
    // The new offset is stored before the redraw, the scrollbar update and the message, since the
    // message carries it.
    m_vScroll = offset;
    MarkPropertyChanged(kZRPropertyVScroll);
    Redraw();
    if (m_vScrollbar != nullptr)
        ResetScrollbars(true);
    return SendNumberMessage(ZREngineName<"scrollbarDrag">(), m_vScroll);
}

void ZRField::ShowFound()
{
    if (GetOpenCount() == 0 || m_foundLength == 0)
        return;
    ZRParagraphList* paragraphs = GetParagraphs(0);
    if (paragraphs == nullptr || !LayoutAll(false)) {
        ZRErrorReset();
        return;
    }
    // The middle of the found text decides, so a long match is judged by one point. With
    // paragraphs of 5 and 10 units, a match at 8 of length 4 has its middle at 10: the first
    // paragraph spans 6 with its line end, leaving offset 4 in the second.
    const uint64_t middle = uint64_t(m_foundStart) + m_foundLength / 2;
    size_t paragraph = 0;
    uint64_t base = 0;
    for (; paragraph + 1 < paragraphs->size(); ++paragraph) {
        const uint64_t span = uint64_t((*paragraphs)[paragraph]->GetLength()) + 1;
        if (middle < base + span)
            break;
        base += span;
    }
    float x = 0, top = 0;
    (*paragraphs)[paragraph]->GetIndexPosition(int32_t(std::min<uint64_t>(middle - base, INT32_MAX)), m_fixedHeight, &x,
                                               &top);
    const int64_t y = int64_t(top) + GetParagraphY(paragraph) + GetTextOriginY();
    const ZRRectangle inner = GetInnerRect();
    // Scrolls only when that point lies outside the inner rectangle, and then aims to centre it: y
    // 500 in a rectangle at 100 and 200 high asks for 300 more, which brings it to 200. VScroll
    // may allow less near either end.
    if (y < inner.y || y > int64_t(inner.y) + inner.height)
        VScroll(int32_t(std::clamp<int64_t>(y - inner.y - inner.height / 2, INT32_MIN, INT32_MAX)));
}

int32_t ZRField::GetFormattedWidth()
{
    if (GetOpenCount() == 0)
        return 0;
    if (!LayoutAll(false))
        ZRErrorReset();
    const ZRControlMargins& margins = GetMargins();
    // The last term is what border, shadow and scrollbar take from the rectangle.
    int32_t width = margins.left + margins.right + m_layoutWidth + (GetRect().width - GetTextAreaFullWidth());
    // The scrollbar is already in that term, so a wrapping field has it taken out again. With a
    // bar of 16, margins of 8, no border or shadow and text 150 wide, the result is 166 when
    // wrapping and 182 when not.
    if (GetFlag(kZRFieldFlagVScrollbar) && !GetFlag(kZRFieldFlagDontWrap))
        width -= m_scrollbarWidth;
    return width;
}

int32_t ZRField::GetFormattedHeight()
{
    if (GetOpenCount() == 0)
        return 0;
    if (!LayoutAll(false))
        ZRErrorReset();
    const ZRControlMargins& margins = GetMargins();
    const int64_t height =
        int64_t(margins.top) + margins.bottom + GetRect().height + m_layoutHeight - GetTextAreaHeight() - 12;
    return int32_t(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
}

namespace {

// A list item's label as its text shows it: a tab for each level below the first, the bullet or the
// number of its style (nothing for "skip"), and a tab.
void AppendListLabel(const ZRParagraph& paragraph, uint32_t number, std::u16string& text)
{
    const ZRListStyle style = paragraph.GetListStyle();
    text.append(paragraph.GetListDepth(), u'\t');
    if (style == kZRListStyleDisc || style == kZRListStyleCircle || style == kZRListStyleSquare) {
        text.push_back(char16_t(ZRListBulletChar(style, true)));
    } else if (style != kZRListStyleSkip) {
        // Going through unsigned char keeps a byte above 127 from being sign-extended into a wrong
        // character.
        for (char c : ZRListFormatLabel(style, number))
            text.push_back(char16_t(static_cast<unsigned char>(c)));
    }
    text.push_back(u'\t');
}

}  // namespace

// Offsets count UTF-16 units, plus one for the end of each paragraph. List labels are added in
// both modes; lineBreaks only decides whether wrapped lines are split.
bool ZRField::CopyLabelledText(uint32_t cardId, uint32_t start, uint32_t end, bool lineBreaks, ZRStringRef* out)
{
    // Line ends are known only for the text that LayoutAll works on, so a closed field or another
    // card's text comes out with its paragraphs unsplit.
    const bool shown = lineBreaks && GetOpenCount() > 0 && GetTextCardId(cardId) == GetTextCardId(0);
    if (shown && !LayoutAll(false))
        return false;
    ZRParagraphList* paragraphs = GetParagraphs(cardId);
    if (paragraphs == nullptr)
        return false;
    std::u16string text;
    ZRListNumbering numbering;
    try {
        uint64_t base = 0;
        bool first = true;
        for (size_t index = 0; index < paragraphs->size(); ++index) {
            const auto& paragraph = (*paragraphs)[index];
            // Every paragraph from the first counts, those before the range included.
            const uint32_t number = numbering.Next(*paragraph);
            const std::u16string& units = paragraph->GetText();
            const uint64_t length = units.size();
            const uint64_t paragraphEnd = base + length;
            // The comparison is strict, so a range starting at a paragraph's end still takes in
            // its line end: with "abc" and "de", 3 to 6 gives a line feed and then "de".
            if (paragraphEnd < start) {
                base = paragraphEnd + 1;
                continue;
            }
            // A range that stops exactly where the next paragraph begins leaves that paragraph
            // out: 0 to 4 of "abc" and "de" gives "abc" with no line feed. An empty range at a
            // paragraph's start still visits it, because first is then set.
            if (base > end || (base == end && !first))
                break;
            if (!first)
                text.push_back(u'\n');
            first = false;
            const int32_t from = int32_t(std::max<uint64_t>(start, base) - base);
            const int32_t to = int32_t(std::min<uint64_t>(end, paragraphEnd) - base);
            const ZRListStyle listStyle = paragraph->GetListStyle();
            const size_t depth = paragraph->GetListDepth();
            // A range that starts inside an item gets no label for it.
            if (listStyle != kZRListStyleNone && from == 0)
                AppendListLabel(*paragraph, number, text);
            static const std::vector<ZRLine> kNoLines;
            const std::vector<ZRLine>& lines = shown ? paragraph->GetLines() : kNoLines;
            if (lines.size() <= 1) {
                text.append(units, size_t(from), size_t(std::max(0, to - from)));
            } else {
                // A line end inside the paragraph becomes a line feed; a vertical tab ending a
                // line stands for that line end.
                const size_t firstLine = paragraph->GetLineAt(from);
                // The last line is found from the last unit taken, because the index to itself may
                // already belong to the next line.
                const size_t lastLine = to > from ? paragraph->GetLineAt(to - 1) : firstLine;
                for (size_t l = firstLine; l <= lastLine; ++l) {
                    const ZRLine& line = lines[l];
                    const int32_t lineEnd = line.start + line.length;
                    // Clips the line to the range; b never falls below a, so the length below
                    // cannot be negative.
                    const int32_t a = std::max(from, line.start), b = std::max(a, std::min(to, lineEnd));
                    const bool dropped = b == lineEnd && b > a && units[size_t(b - 1)] == 11;
                    text.append(units, size_t(a), size_t(b - a - (dropped ? 1 : 0)));
                    // A dropped vertical tab gives a line feed even on the last line taken, so the
                    // break it stood for is kept.
                    if (l < lastLine || dropped) {
                        text.push_back(u'\n');
                        // Continuation lines of a list item line up after its label.
                        if (listStyle != kZRListStyleNone)
                            text.append(depth + 1, u'\t');
                    }
                }
            }
            base = paragraphEnd + 1;
        }
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
    // Checked before the length is narrowed to 32 bits, which would otherwise cut the text short.
    if (text.size() > UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    return ZRStringCreateWithChars(text.data(), uint32_t(text.size()), out);
}

bool ZRField::CopyFormattedText(uint32_t cardId, uint32_t start, uint32_t end, ZRStringRef* out)
{
    return CopyLabelledText(cardId, start, end, true, out);
}

// Wrapped lines stay joined and vertical tabs stay in the text, but list items still get their
// labels. No layout is run for this form.
bool ZRField::CopyPlainText(uint32_t cardId, uint32_t start, uint32_t end, ZRStringRef* out)
{
    return CopyLabelledText(cardId, start, end, false, out);
}
