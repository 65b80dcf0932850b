// Drawing of fields: the frame, the background, the laid-out lines of every paragraph with the
// selection's hilite behind them and the find hilite's box around them, the insertion point of a
// focused field, and the focus border.
// Lines are drawn from the text origin down, and only those that meet the dirty rectangle.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "controls/field.h"
#include "controls/scrollbar.h"
#include "fields/list_labels.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "library/drag_and_drop.h"
#include "library/object_resolvers.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "render/context.h"
#include "runtime/font.h"
#include "runtime/globals.h"

namespace {

constexpr uint32_t kSlotFore = 0;
constexpr uint32_t kSlotBack = 1;
constexpr uint32_t kSlotHilite = 2;
constexpr uint32_t kSlotBorder = 3;
constexpr uint8_t kFocusBorderHidden = 0x4;
constexpr uint32_t kFlagAutoArm = 0x80000000;
constexpr uint16_t kLookMacintosh = 4;
constexpr uint16_t kLookWindows95 = 5;
constexpr uint16_t kFocusBorderWidth = 2;

ZRRectangle Rect(const ZRParagraphBox& box)
{
    return ZRRectangleClamped(box.x, box.y, box.width, box.height);
}

int16_t Coordinate(int64_t value)
{
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// Where the range [from, to) of a line shows, left before right, at x: one stretch for runs that
// stand side by side, pieces where runs of two directions part the range.
std::vector<std::pair<float, float>> RangeStretches(const ZRParagraph& paragraph, size_t line, int32_t from, int32_t to,
                                                    float x)
{
    std::vector<std::pair<float, float>> spans = paragraph.GetSelectionSpans(line, from, to);
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<float, float>> joined;
    for (const auto& [left, right] : spans) {
        if (!joined.empty() && left <= joined.back().second + 0.5f)
            joined.back().second = std::max(joined.back().second, right);
        else
            joined.emplace_back(left, right);
    }
    for (auto& [left, right] : joined) {
        left += x;
        right += x;
    }
    return joined;
}

// A paragraph's colour word, 0xFFRRGGBB.
ZRColor ColorOfWord(uint32_t word)
{
    return ZRColor{uint16_t(((word >> 16) & 0xFF) * 257), uint16_t(((word >> 8) & 0xFF) * 257),
                   uint16_t((word & 0xFF) * 257)};
}

int32_t OwnBorderWidth(const ZRParagraph& paragraph)
{
    const ZRParagraphAttrs* own = paragraph.GetAttributes();
    return own != nullptr && own->Has(kZRParagraphAttrBorderWidth) ? own->borderWidth : 0;
}

// Where a paragraph's decorations go: the border box, and inside its border strips the padded box
// that a background colour fills.
struct ParagraphFrame {
    ZRParagraphBox border;
    ZRParagraphBox padded;
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t side = 0;
};

ParagraphFrame FrameOf(const ZRParagraph& paragraph, int64_t x, int64_t y, int32_t room, int32_t height,
                       const ZRParagraph* previous, const ZRParagraph* next)
{
    ParagraphFrame frame;
    ZRParagraphBox content;
    const int32_t contentWidth = int32_t(paragraph.GetWidth()) + paragraph.GetRightMargin();
    paragraph.GetBoxRects(int32_t(std::clamp<int64_t>(x, INT32_MIN / 2, INT32_MAX / 2)),
                          int32_t(std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2)), room, contentWidth, height,
                          previous, next, &content, &frame.border);
    paragraph.AdjustGridTableRects(&content, &frame.border);
    frame.top = paragraph.GetTopBorderWidth(previous);
    frame.bottom = paragraph.GetBottomBorderWidth(next);
    frame.side = OwnBorderWidth(paragraph);
    frame.padded = ZRParagraphBox{frame.border.x + frame.side, frame.border.y + frame.top,
                                  frame.border.width - 2 * frame.side, frame.border.height - frame.top - frame.bottom};
    return frame;
}

// The border strips between the border box and the padded box, and the grid lines, in the
// paragraph's border colour, else the field's.
void DrawParagraphFrame(const ZRField& field, ZRContext& context, const ZRParagraph& paragraph,
                        const ParagraphFrame& frame, const ZRParagraph* previous, const ParagraphFrame& previousFrame,
                        const ZRParagraph* next)
{
    const ZRParagraphAttrs* own = paragraph.GetAttributes();
    const bool hGrid = paragraph.GetEffectiveHGrid(), vGrid = paragraph.GetEffectiveVGrid();
    if (frame.border == frame.padded && !hGrid && !vGrid)
        return;
    if (own != nullptr && own->Has(kZRParagraphAttrBorderColor))
        context.SetForeground(ColorOfWord(own->borderColor));
    else
        field.SetForeground(context, kSlotBorder, false, false);
    const ZRParagraphBox& border = frame.border;
    const ZRParagraphBox& padded = frame.padded;
    const int64_t paddedBottom = int64_t(padded.y) + padded.height;
    if (frame.side > 0) {
        context.FillRect(ZRRectangleClamped(border.x, padded.y, frame.side, padded.height), false);
        context.FillRect(ZRRectangleClamped(int64_t(padded.x) + padded.width, padded.y, frame.side, padded.height),
                         false);
    }
    const bool ownRule = own != nullptr && (own->Has(kZRParagraphAttrHGrid) || own->Has(kZRParagraphAttrBorderWidth));
    // A grid line is drawn even where it takes no room (thin lines under a fixed line height): it
    // then lies on the paragraph's own first or last row.
    if (field.GetFlag(kZRFieldFlagHGrid) && !ownRule) {
        // The field's grid alone: one line across the whole field under each paragraph.
        const ZRRectangle inner = field.GetInnerRect();
        context.FillRect(
            ZRRectangleClamped(inner.x, frame.bottom > 0 ? paddedBottom : paddedBottom - 1, inner.width, 1), false);
    } else {
        const int32_t top = hGrid ? std::max(frame.top, 1) : frame.top;
        int32_t bottom = frame.bottom;
        if (hGrid && !paragraph.SharesBottomBorder(next))
            bottom = std::max(bottom, 1);
        if (top > 0) {
            int64_t left = border.x, right = int64_t(border.x) + border.width;
            // A line shared with the paragraph above spans both.
            if (paragraph.SharesTopBorder(previous)) {
                left = std::min<int64_t>(left, previousFrame.border.x);
                right = std::max<int64_t>(right, int64_t(previousFrame.border.x) + previousFrame.border.width);
            }
            context.FillRect(ZRRectangleClamped(left, border.y, right - left, top), false);
        }
        if (bottom > 0)
            context.FillRect(ZRRectangleClamped(border.x, paddedBottom - (bottom - frame.bottom), border.width, bottom),
                             false);
    }
    if (!vGrid)
        return;
    // A line left of each column, the last interval repeating to the field's right edge.
    const std::vector<uint16_t> stops = paragraph.GetTabStops(nullptr);
    if (stops.empty())
        return;
    const ZRRectangle inner = field.GetInnerRect();
    const int64_t limit = int64_t(inner.x) + inner.width;
    // The first line's offset inside the content: a plain paragraph's lines take no margin.
    const int32_t leftMargin = own != nullptr ? paragraph.GetLeftMargin() : 0;
    const int64_t start = int64_t(padded.x) + int64_t(paragraph.GetLineOffset(size_t(0))) - leftMargin - 1;
    const int64_t interval = stops.size() > 1 ? int64_t(stops.back()) - stops[stops.size() - 2] : int64_t(stops.back());
    int64_t stop = 0;
    for (size_t i = 0; start + stop <= limit; ++i) {
        if (i < stops.size())
            stop = stops[i];
        else if (interval > 0)
            stop += interval;
        else
            break;
        context.FillRect(ZRRectangleClamped(start + stop, padded.y, 1, padded.height), false);
    }
}

}  // namespace

uint16_t ZRField::GetFocusBorderWidth() const
{
    const bool shown =
        ZRlookandfeel != kLookWindows95 && GetBorderWidth() != 0 && (GetExtraFlags() & kFocusBorderHidden) == 0;
    return shown && GetState(kZRObjectStateFocused) ? kFocusBorderWidth : 0;
}

void ZRField::Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite)
{
    if (!isolated) {
        if (!sprite) {
            context.SetOpacity(uint8_t(uint32_t(GetOpacity()) * 255 / 100));
            context.SetInk(ZRInk(GetInk()));
        }
        if (!BeginDrawingLayer(context, false, ZRRectangleInset(GetRect(), int16_t(-int16_t(GetFocusBorderWidth()))),
                               dirty))
            return;
    }
    const ZRRectangle inner = GetInnerRect();
    const uint16_t border = GetBorderWidth();
    if (GetFlag(kZRObjectFlagShowBorder) && border != 0) {
        // The frame runs around the scrollbar strips too.
        ZRRectangle frame = ZRRectangleInset(inner, -int16_t(border));
        if (m_vScrollbar != nullptr)
            frame.width = uint16_t(std::min(int32_t(UINT16_MAX), frame.width + m_scrollbarWidth - 1));
        if (m_hScrollbar != nullptr)
            frame.height = uint16_t(std::min(int32_t(UINT16_MAX), frame.height + m_scrollbarWidth - 1));
        if (GetFlag(kZRObjectFlagThreeD))
            Draw3DBorder(context, frame, 2, border);
        else
            DrawBorder(context, frame, border);
    }
    const ZRRectangle body = GetFlag(kZRObjectFlagShowBorder) ? inner : ZRRectangleInset(inner, -2);
    const ZRRectangle clip = ZRRectangleIntersect(body, dirty);
    if (!ZRRectangleIsEmpty(clip)) {
        context.Save();
        context.ClipToRect(clip);
        if (GetFlag(kZRObjectFlagOpaque)) {
            SetForeground(context, kSlotBack, false, false);
            context.FillRect(clip, false);
        }
        DrawLines(context, clip);
        context.Restore();
    }
    const ZRRectangle reach = ZRRectangleIntersect(GetRect(), dirty);
    for (ZRScrollbar* bar : {m_hScrollbar, m_vScrollbar}) {
        if (bar == nullptr)
            continue;
        const ZRRectangle part = ZRRectangleIntersect(bar->GetRect(), reach);
        if (ZRRectangleIsEmpty(part))
            continue;
        context.Save();
        context.ClipToRect(part);
        bar->Draw(context, part, false, false);
        context.Restore();
    }
    if (GetState(kZRObjectStateFocused) && border != 0 && (GetExtraFlags() & kFocusBorderHidden) == 0)
        DrawFocusBorder(context, dirty);
    if (!isolated)
        context.EndLayer();
}

bool ZRField::ImageChanged(ZRObject* image, bool deleted)
{
    ZRParagraphList* paragraphs = GetOpenCount() > 0 ? GetParagraphs(0) : nullptr;
    if (paragraphs == nullptr) {
        ZRErrorReset();
        return false;
    }
    bool shown = false;
    for (auto& paragraph : *paragraphs) {
        bool resized = false;
        if (!paragraph->ShowsImage(image, &resized))
            continue;
        shown = true;
        // Laid out again when next drawn: a going image must not be looked up again now.
        if (deleted || resized)
            paragraph->ForgetLayout();
    }
    if (shown)
        Redraw();
    return shown;
}

void ZRField::HoldRunImages(bool hold)
{
    // The card whose text the field opened for: while the field closes, another may be current.
    ZRCardData* data = FindCardData(m_shownCardId);
    if (data == nullptr)
        return;
    for (const auto& paragraph : data->GetParagraphs(this))
        paragraph->HoldImages(this, hold);
}

void ZRField::DrawLines(ZRContext& context, const ZRRectangle& clip)
{
    ZRParagraphList* paragraphs = GetParagraphs(0);
    if (paragraphs == nullptr || !LayoutAll(false)) {
        ZRErrorReset();
        return;
    }
    const ZRControlMargins& margins = GetMargins();
    const ZRRectangle inner = GetInnerRect();
    // The text keeps inside the margins.
    const ZRRectangle textClip = ZRRectangleIntersect(
        clip, ZRRectangleClamped(inner.x + margins.left - 2, clip.y,
                                 int64_t(inner.width) - margins.left - margins.right + 4, clip.height));
    context.ClipToRect(textClip);
    const int64_t originX = GetTextOriginX();
    const int64_t bottom = int64_t(clip.y) + clip.height;
    const int32_t room = std::max(1, GetTextAreaFullWidth() - margins.left - margins.right);
    const bool fieldHGrid = GetFlag(kZRFieldFlagHGrid), fieldVGrid = GetFlag(kZRFieldFlagVGrid);
    uint32_t selectionStart = 0, selectionEnd = 0;
    const bool selected = ZRactivefield.Refers(this) && GetSelectedRange(&selectionStart, &selectionEnd);
    // Text dragged over the field shows where it would land, in place of the insertion point,
    // which shows only while its blink has it on.
    uint32_t caretIndex = selectionStart;
    const bool dropCaret = ZRDragAndDropGetDropCaret(this, &caretIndex);
    const bool showCursor = dropCaret || (ZRcursoron && ShowsInsertionPoint(nullptr));
    int32_t compositionFrom = 0, compositionTo = 0;
    const bool composition = ZRactivefield.Refers(this) && GetCompositionRange(&compositionFrom, &compositionTo) &&
                             compositionTo > compositionFrom;
    const int64_t compositionStart = compositionFrom, compositionEnd = compositionTo;
    const int64_t clauseStart = compositionStart + std::max(ZRcompositionclause[0], 0);
    const int64_t clauseEnd = std::min<int64_t>(compositionStart + ZRcompositionclause[1], compositionEnd);
    int64_t top = int64_t(GetTextOriginY()) + GetParagraphY(0);
    // A combobox's entry field shows its text in the middle of its height.
    if (const ZRObject* parent = GetParent(); parent != nullptr && parent->GetType() == kZRObjectTypeButton)
        if (const int32_t area = GetTextAreaHeight(); m_layoutHeight < area)
            top += (area - m_layoutHeight) / 2;
    uint64_t base = 0;
    const bool listBehavior = GetFlag(kZRFieldFlagListBehavior);
    const bool list = listBehavior && !m_hilitedLines.empty();
    // The field's font for list labels, made when the first label is drawn.
    ZRFont* labelFont = nullptr;
    bool labelFontTried = false;
    ParagraphFrame previousFrame;
    ZRRunDrawing runs;
    runs.field = this;
    if (const auto* stack = dynamic_cast<const ZRStack*>(GetStack().Get()))
        runs.links = stack->GetLinkAttributes();
    // Selected text shows in the background colour where the hilite would hide it: on the
    // "Macintosh" look, in a field that does not arm whose text and hilite colours agree. There a
    // list label the selection covers shows in the background colour only in a field that arms or
    // whose colours agree; on the other looks always.
    bool coveredLabelHidden = true;
    if (ZRlookandfeel == kLookMacintosh) {
        ZRColor text{}, hilite{};
        uint32_t pattern = 0;
        ZRPoint origin{0, 0};
        const bool agree = GetColorOrPattern(kSlotFore, false, false, &text, &pattern, &origin, this) &&
                           GetColorOrPattern(kSlotHilite, false, false, &hilite, &pattern, &origin, this) &&
                           (text.red >> 8) == (hilite.red >> 8) && (text.green >> 8) == (hilite.green >> 8) &&
                           (text.blue >> 8) == (hilite.blue >> 8);
        runs.selectedInBackground = agree && !GetFlag(kFlagAutoArm);
        coveredLabelHidden = agree || GetFlag(kFlagAutoArm);
    }
    for (size_t index = 0; index < paragraphs->size(); ++index) {
        const ZRParagraph* paragraph = (*paragraphs)[index].get();
        const uint32_t number = uint32_t(index + 1);
        const int64_t height = paragraph->GetHeight(m_fixedHeight);
        const uint64_t length = uint64_t(paragraph->GetLength());
        const ZRParagraphAttrs* own = paragraph->GetAttributes();
        const ZRParagraph* previous = index > 0 ? (*paragraphs)[index - 1].get() : nullptr;
        const ZRParagraph* next = index + 1 < paragraphs->size() ? (*paragraphs)[index + 1].get() : nullptr;
        // Borders, backgrounds and grid lines: only where the paragraph or the field asks for them.
        const bool framed = own != nullptr || fieldHGrid || fieldVGrid;
        ParagraphFrame frame;
        if (framed)
            frame =
                FrameOf(*paragraph, originX, top, room, int32_t(std::min<int64_t>(height, INT32_MAX)), previous, next);
        // A hidden paragraph shows nothing, not even its frame.
        if (paragraph->GetHidden()) {
            base += length + 1;
            continue;
        }
        if (top + height < clip.y || paragraph->GetLines().empty()) {
            top += height;
            base += length + 1;
            previousFrame = frame;
            continue;
        }
        if (top > bottom)
            break;
        if (own != nullptr && own->Has(kZRParagraphAttrBackgroundColor)) {
            context.SetForeground(ColorOfWord(own->backgroundColor));
            context.FillRect(Rect(frame.padded), false);
        }
        // A hilited line of a list fills its band across the field.
        if (list && IsLineHilited(number)) {
            SetForeground(context, kSlotHilite, false, false);
            context.FillRect(ZRRectangleClamped(inner.x, top, inner.width, height), false);
        }
        const std::vector<ZRLine>& lines = paragraph->GetLines();
        int64_t lineTop = top + paragraph->GetSpaceTop();
        for (size_t l = 0; l < lines.size(); ++l) {
            const ZRLine& line = lines[l];
            const int32_t lineHeight = line.GetHeight(m_fixedHeight);
            if (lineTop + lineHeight >= clip.y && lineTop <= bottom) {
                const float offset = paragraph->GetLineOffset(l);
                const int64_t lineStart = int64_t(base) + line.start;
                const int64_t lineEnd = lineStart + line.length;
                // The selection's part of the line; a selection that runs on past the line's end
                // fills the rest of its band, and one that comes from before it the band's start,
                // where a list label stands.
                if (selected && selectionEnd > selectionStart && int64_t(selectionStart) <= lineEnd &&
                    int64_t(selectionEnd) > lineStart) {
                    const int32_t from = int32_t(std::max<int64_t>(selectionStart, lineStart) - int64_t(base));
                    const int32_t to = int32_t(std::min<int64_t>(selectionEnd, lineEnd) - int64_t(base));
                    // The band spans the text's width; a list field's spans the field inside its
                    // border, over the margins.
                    const float bandLeft = listBehavior ? float(inner.x) : float(originX);
                    const float bandRight =
                        listBehavior ? float(int64_t(inner.x) + inner.width)
                                     : float(originX) + float(std::max<int32_t>(room, paragraph->GetWidth()));
                    // Each run shows its part of the selection where it stands: a right-to-left
                    // run from right to left, runs of two directions side by side in pieces.
                    const float lineX = float(originX) + offset;
                    std::vector<std::pair<float, float>> spans = paragraph->GetSelectionSpans(l, from, to);
                    for (auto& span : spans)
                        span = {lineX + span.first, lineX + span.second};
                    float textLeft = 0, textRight = 0;
                    paragraph->GetLineTextEdges(l, &textLeft, &textRight);
                    if (int64_t(selectionStart) < lineStart)
                        spans.emplace_back(bandLeft, lineX + textLeft);
                    if (int64_t(selectionEnd) > lineEnd)
                        spans.emplace_back(lineX + textRight, bandRight);
                    // The first and last lines' bands take in the padding; a selection running
                    // through the paragraph fills its room above and below too, so that the band has
                    // no gaps. Under a grid line above the paragraph the band starts below it.
                    int64_t bandTop = lineTop, bandBottom = lineTop + lineHeight;
                    // (Only padding the paragraph's room holds: a plain one has none.)
                    const int32_t padding = paragraph->GetEffectivePadding();
                    if (l == 0) {
                        bandTop = int64_t(selectionStart) < int64_t(base)
                                      ? top
                                      : lineTop - std::min(padding, paragraph->GetSpaceTop());
                        if ((fieldHGrid || paragraph->GetEffectiveHGrid()) && OwnBorderWidth(*paragraph) == 0)
                            ++bandTop;
                    }
                    if (l + 1 == lines.size())
                        bandBottom = int64_t(selectionEnd) > int64_t(base + length)
                                         ? top + height
                                         : bandBottom + std::min(padding, paragraph->GetSpaceBottom());
                    SetForeground(context, kSlotHilite, false, false);
                    if (listBehavior) {
                        context.Save();
                        context.SetClip(ZRRectangleIntersect(clip, inner));
                    }
                    for (const auto& [left, right] : spans)
                        context.FillRect(ZRRectangleClamped(int64_t(std::floor(left)), bandTop,
                                                            int64_t(std::ceil(right) - std::floor(left)),
                                                            bandBottom - bandTop),
                                         false);
                    if (listBehavior)
                        context.Restore();
                }
                SetForeground(context, kSlotFore, false, false);
                const int64_t ascent =
                    m_fixedHeight != 0 ? m_maxAscent : int64_t(std::ceil(line.ascent + line.leading / 2));
                const int16_t baseline = int16_t(std::clamp<int64_t>(lineTop + ascent, INT16_MIN, INT16_MAX));
                if (l == 0) {
                    const std::u16string label = ZRParagraphListMarker(*paragraphs, index);
                    if (!label.empty() && !labelFontTried) {
                        labelFontTried = true;
                        if (!CopyFont(&labelFont))
                            ZRErrorReset();
                    }
                    ZRAutoRef<ZRStringRef> text;
                    if (!label.empty() && labelFont != nullptr &&
                        ZRStringCreateWithChars(label.data(), uint32_t(label.size()), text.Out())) {
                        // A label on a band the selection fills from the paragraph before shows
                        // in the background colour.
                        const bool covered = coveredLabelHidden && selected && index > 0 &&
                                             int64_t(selectionStart) < int64_t(base) &&
                                             int64_t(selectionEnd) > int64_t(base);
                        if (covered)
                            SetForeground(context, kSlotBack, false, false);
                        context.DrawText(float(originX) + offset - float(paragraph->GetListIndentForLayout()), baseline,
                                         text.Get(), labelFont, false, true, false);
                        if (covered)
                            SetForeground(context, kSlotFore, false, false);
                    }
                    ZRErrorReset();
                }
                runs.hiliteFrom = runs.hiliteTo = 0;
                if (selected && selectionEnd > selectionStart) {
                    runs.hiliteFrom =
                        int32_t(std::clamp<int64_t>(int64_t(selectionStart) - int64_t(base), 0, int64_t(length)));
                    runs.hiliteTo =
                        int32_t(std::clamp<int64_t>(int64_t(selectionEnd) - int64_t(base), 0, int64_t(length)));
                }
                paragraph->DrawLine(context, l, float(originX) + offset, baseline, runs);
                // The find hilite: a box around the found text on each of its lines, open where the
                // text goes on to another line: at the x of the line's start or end, which stands
                // on the right in right-to-left text.
                const float lineX = float(originX) + offset;
                const int64_t foundEnd = int64_t(m_foundStart) + m_foundLength;
                if (m_foundLength != 0 && int64_t(m_foundStart) < lineEnd && foundEnd > lineStart) {
                    const int32_t from = int32_t(std::max<int64_t>(m_foundStart, lineStart) - int64_t(base));
                    const int32_t to = int32_t(std::min<int64_t>(foundEnd, lineEnd) - int64_t(base));
                    const bool fromBefore = int64_t(m_foundStart) < lineStart;
                    const bool onAfter = foundEnd > lineEnd;
                    const float startX = lineX + paragraph->XOfIndex(l, line.start, false);
                    const float endX = lineX + paragraph->XOfIndex(l, line.start + line.length, false);
                    const auto open = [&](float x) {
                        return (fromBefore && std::abs(x - startX) < 1) || (onAfter && std::abs(x - endX) < 1);
                    };
                    const int16_t top = Coordinate(lineTop), last = Coordinate(lineTop + lineHeight - 1);
                    for (const auto& [a, b] : RangeStretches(*paragraph, l, from, to, lineX)) {
                        const int16_t left = Coordinate(int64_t(std::floor(a)));
                        const int16_t right = Coordinate(int64_t(std::ceil(b)));
                        context.DrawLine(left, top, right, top);
                        context.DrawLine(left, last, right, last);
                        if (!open(a))
                            context.DrawLine(left, top, left, last);
                        if (!open(b))
                            context.DrawLine(right, top, right, last);
                    }
                }
                // Uncommitted input-method text: a grey line under it on the line's bottom row, and
                // the clause being converted in black over it, two pixels high.
                if (composition && compositionStart < lineEnd && compositionEnd > lineStart) {
                    const auto underline = [&](int64_t start, int64_t end, int64_t height) {
                        const int32_t from = int32_t(std::clamp(start, lineStart, lineEnd) - int64_t(base));
                        const int32_t to = int32_t(std::clamp(end, lineStart, lineEnd) - int64_t(base));
                        const int64_t row = lineTop + lineHeight - height;
                        for (const auto& [a, b] : RangeStretches(*paragraph, l, from, to, lineX)) {
                            const int64_t left = int64_t(std::floor(a));
                            context.FillRect(ZRRectangleClamped(left, row,
                                                                std::max<int64_t>(int64_t(std::floor(b)) - left, 1),
                                                                height),
                                             false);
                        }
                    };
                    context.SetForeground(ColorOfWord(0x808080));
                    underline(compositionStart, compositionEnd, 1);
                    if (clauseEnd > clauseStart && clauseStart < lineEnd && clauseEnd > lineStart) {
                        context.SetForeground(ColorOfWord(0));
                        underline(clauseStart, clauseEnd, 2);
                    }
                    SetForeground(context, kSlotFore, false, false);
                }
                if (showCursor && int64_t(caretIndex) >= lineStart && int64_t(caretIndex) <= int64_t(base + length) &&
                    (int64_t(caretIndex) < lineEnd || l + 1 == lines.size())) {
                    const float x = float(originX) + offset +
                                    paragraph->XOfIndex(l, int32_t(int64_t(caretIndex) - int64_t(base)), false);
                    context.FillRect(ZRRectangleClamped(int64_t(std::floor(x)), lineTop + 1, 1, lineHeight - 2), false);
                }
            }
            lineTop += lineHeight;
        }
        if (framed)
            DrawParagraphFrame(*this, context, *paragraph, frame, previous, previousFrame, next);
        SetForeground(context, kSlotFore, false, false);
        previousFrame = frame;
        top += height;
        base += length + 1;
    }
    ZRFontRelease(labelFont);
}
