// Drawing of fields: the frame, the background, the laid-out lines of every paragraph with the
// selection's hilite behind them and the find hilite's box around them, the insertion point of a
// focused field, and the focus border.
// Lines are drawn from the text origin down, and only those that meet the dirty rectangle.
#include <algorithm>
#include <cmath>

#include "controls/field.h"
#include "controls/scrollbar.h"
#include "foundation/error.h"
#include "library/object_resolvers.h"
#include "objects/rectangle.h"
#include "render/context.h"
#include "runtime/globals.h"

namespace {

constexpr uint32_t kSlotFore = 0;
constexpr uint32_t kSlotBack = 1;
constexpr uint32_t kSlotHilite = 2;
constexpr uint8_t kFocusBorderHidden = 0x4;

ZRRectangle Rect(int64_t x, int64_t y, int64_t width, int64_t height)
{
    return ZRRectangle{
        int16_t(std::clamp<int64_t>(x, INT16_MIN, INT16_MAX)), int16_t(std::clamp<int64_t>(y, INT16_MIN, INT16_MAX)),
        uint16_t(std::clamp<int64_t>(width, 0, UINT16_MAX)), uint16_t(std::clamp<int64_t>(height, 0, UINT16_MAX))};
}

}  // namespace

void ZRField::Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite)
{
    if (!isolated) {
        if (!sprite) {
            context.SetOpacity(uint8_t(uint32_t(GetOpacity()) * 255 / 100));
            context.SetInk(ZRInk(GetInk()));
        }
        context.BeginLayer(false);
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
    const ZRRectangle textClip =
        ZRRectangleIntersect(clip, Rect(inner.x + margins.left - 2, clip.y,
                                        int64_t(inner.width) - margins.left - margins.right + 4, clip.height));
    context.ClipToRect(textClip);
    const int64_t originX = GetTextOriginX();
    const int64_t bottom = int64_t(clip.y) + clip.height;
    uint32_t selectionStart = 0, selectionEnd = 0;
    const bool selected = ZRactivefield.Refers(this) && GetSelectedRange(&selectionStart, &selectionEnd);
    const bool showCursor =
        selected && selectionStart == selectionEnd && GetState(kZRObjectStateFocused) && !GetFlag(kZRFieldFlagLockText);
    int64_t top = int64_t(GetTextOriginY()) + GetParagraphY(0);
    uint64_t base = 0;
    const bool list = GetFlag(kZRFieldFlagListBehavior) && !m_hilitedLines.empty();
    uint32_t number = 0;
    for (const auto& paragraph : *paragraphs) {
        ++number;
        const int64_t height = paragraph->GetHeight(m_fixedHeight);
        const uint64_t length = uint64_t(paragraph->GetLength());
        if (top + height < clip.y) {
            top += height;
            base += length + 1;
            continue;
        }
        if (top > bottom)
            break;
        // A hilited line of a list fills its band across the field.
        if (list && IsLineHilited(number)) {
            SetForeground(context, kSlotHilite, false, false);
            context.FillRect(Rect(inner.x, top, inner.width, height), false);
        }
        const std::vector<ZRLine>& lines = paragraph->GetLines();
        int64_t lineTop = top;
        for (size_t l = 0; l < lines.size(); ++l) {
            const ZRLine& line = lines[l];
            const int32_t lineHeight = line.GetHeight(m_fixedHeight);
            if (lineTop + lineHeight >= clip.y && lineTop <= bottom) {
                const float offset = paragraph->GetLineOffset(l);
                const int64_t lineStart = int64_t(base) + line.start;
                const int64_t lineEnd = lineStart + line.length;
                // The selection's part of the line; a selection that runs on past the line's end
                // fills the rest of its band.
                if (selected && selectionEnd > selectionStart && int64_t(selectionStart) <= lineEnd &&
                    int64_t(selectionEnd) > lineStart) {
                    const int32_t from = int32_t(std::max<int64_t>(selectionStart, lineStart) - int64_t(base));
                    const int32_t to = int32_t(std::min<int64_t>(selectionEnd, lineEnd) - int64_t(base));
                    const float left = float(originX) + offset + paragraph->XOfIndex(l, from, false);
                    const float right = int64_t(selectionEnd) > lineEnd
                                            ? float(int64_t(inner.x) + inner.width)
                                            : float(originX) + offset + paragraph->XOfIndex(l, to, false);
                    SetForeground(context, kSlotHilite, false, false);
                    context.FillRect(Rect(int64_t(std::floor(left)), lineTop,
                                          int64_t(std::ceil(right) - std::floor(left)), lineHeight),
                                     false);
                }
                SetForeground(context, kSlotFore, false, false);
                const int64_t ascent =
                    m_fixedHeight != 0 ? m_maxAscent : int64_t(std::ceil(line.ascent + line.leading / 2));
                paragraph->DrawLine(context, l, float(originX) + offset,
                                    int16_t(std::clamp<int64_t>(lineTop + ascent, INT16_MIN, INT16_MAX)));
                // The find hilite: a box around the found text on each of its lines, open at an
                // edge where the text goes on to another line.
                const int64_t foundEnd = int64_t(m_foundStart) + m_foundLength;
                if (m_foundLength != 0 && int64_t(m_foundStart) < lineEnd && foundEnd > lineStart) {
                    const int64_t from = std::max<int64_t>(m_foundStart, lineStart) - int64_t(base);
                    const int64_t to = std::min<int64_t>(foundEnd, lineEnd) - int64_t(base);
                    const int64_t left =
                        int64_t(std::floor(float(originX) + offset + paragraph->XOfIndex(l, int32_t(from), false)));
                    const int64_t right =
                        int64_t(std::ceil(float(originX) + offset + paragraph->XOfIndex(l, int32_t(to), false)));
                    const int64_t last = lineTop + lineHeight - 1;
                    context.DrawLine(int16_t(left), int16_t(lineTop), int16_t(right), int16_t(lineTop));
                    context.DrawLine(int16_t(left), int16_t(last), int16_t(right), int16_t(last));
                    if (int64_t(m_foundStart) >= lineStart)
                        context.DrawLine(int16_t(left), int16_t(lineTop), int16_t(left), int16_t(last));
                    if (foundEnd <= lineEnd)
                        context.DrawLine(int16_t(right), int16_t(lineTop), int16_t(right), int16_t(last));
                }
                if (showCursor && int64_t(selectionStart) >= lineStart &&
                    (int64_t(selectionStart) < lineEnd || l + 1 == lines.size())) {
                    const float x = float(originX) + offset +
                                    paragraph->XOfIndex(l, int32_t(int64_t(selectionStart) - int64_t(base)), false);
                    context.FillRect(Rect(int64_t(std::floor(x)), lineTop + 1, 1, lineHeight - 2), false);
                }
            }
            lineTop += lineHeight;
        }
        top += height;
        base += length + 1;
    }
}
