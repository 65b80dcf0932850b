// A scrollbar drawn in the engine's own looks: the trough, the two arrow boxes of a bar, the thumb
// of a bar or scale or the blocks of a progress bar, a scale's value text or tick marks, and the
// border. There is no native theme on this platform; the "Macintosh" look's own trough, slider and
// bevelled progress bar, and the pointer-shaped thumb of a horizontal scale outside "Motif", are
// not drawn (the thumb is a plain box).
#include <algorithm>
#include <cmath>

#include "controls/scrollbar.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "render/context.h"
#include "runtime/font.h"
#include "runtime/globals.h"

namespace {

constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;
constexpr uint16_t kLookWindows95 = 5;
constexpr uint32_t kSlotFore = 0;
constexpr uint32_t kSlotBack = 1;
constexpr uint32_t kSlotHilite = 2;
constexpr uint32_t kSlotShadow = 6;
constexpr uint32_t kArrowUp = 0, kArrowDown = 1, kArrowLeft = 2, kArrowRight = 3;
constexpr int32_t kProgressGap = 2;

ZRRectangle Shrink(const ZRRectangle& r, int32_t n)
{
    return ZRRectangle{int16_t(r.x + n), int16_t(r.y + n), uint16_t(std::max<int32_t>(0, r.width - 2 * n)),
                       uint16_t(std::max<int32_t>(0, r.height - 2 * n))};
}

// The scrollbar's font, released when it goes.
struct ValueFont {
    ZRFont* font = nullptr;
    explicit ValueFont(const ZRObject& object)
    {
        if (!object.CopyFont(&font)) {
            ZRErrorReset();
            font = nullptr;
        }
    }
    ~ValueFont() { ZRFontRelease(font); }
    ValueFont(const ValueFont&) = delete;
    ValueFont& operator=(const ValueFont&) = delete;
};

// The value as the number format shows it, beside a vertical thumb or over a horizontal one,
// when the control leaves the font room beside the thumb.
void DrawValueText(ZRContext& context, const ZRScrollbar& bar, const ZRRectangle& thumb)
{
    const ValueFont font(bar);
    ZRAutoRef<ZRStringRef> text;
    if (font.font == nullptr || !bar.FormatValue(bar.GetThumbPosition(), text.Out())) {
        ZRErrorReset();
        return;
    }
    const ZRRectangle& rect = bar.GetRect();
    const int32_t ascent = int32_t(ZRFontGetAscent(font.font)), descent = int32_t(ZRFontGetDescent(font.font));
    if (ascent >= int32_t(rect.height) - thumb.height)
        return;
    const int32_t width = ZRFontMeasureText(font.font, text.Get());
    int32_t x, y;
    if (bar.IsHorizontal()) {
        x = std::max<int32_t>(thumb.x + (int32_t(thumb.width) - width) / 2, rect.x);
        x = std::min<int32_t>(x, int32_t(rect.x) + rect.width - width);
        y = ZRlookandfeel == kLookMotif ? rect.y + ascent : int32_t(rect.y) + rect.height - descent;
    } else {
        x = thumb.x + thumb.width + (int32_t(rect.width) - thumb.width - width) / 2;
        y = thumb.y + (ascent + thumb.height) / 2;
    }
    bar.SetForeground(context, kSlotFore, false, false);
    context.DrawText(float(x), int16_t(y), text.Get(), font.font, false, false, false);
}

// Ticks under a horizontal scale, one a page (less a line) of the range, the two ends longer.
void DrawTicks(ZRContext& context, const ZRScrollbar& bar, const ZRRectangle& thumb)
{
    const double step = std::fabs(bar.GetPageIncrement() - bar.GetLineIncrement());
    const double range = std::fabs(bar.GetEndValue() - bar.GetStartValue());
    const ZRRectangle& rect = bar.GetRect();
    if (!(step > 0))
        return;
    // More ticks than pixels would only draw a bar, and take long doing it.
    const int32_t count = int32_t(std::min<double>(range / step, rect.width)) + 1;
    int32_t x0 = rect.x, g = thumb.width;
    if (ZRlookandfeel == kLookMacintosh) {
        x0 += 1;
        g = 27;
    }
    const int32_t w = rect.width, h = g / 2, top = thumb.y + thumb.height + 2;
    context.SetForeground(context.GetBlackColor());
    context.SetFillStyle(kZRFillStyleSolid, nullptr, 0, 0);
    // Line ends are pixel centres and the caps butt: a line of n pixels ends n rows on.
    for (int32_t i = 1; i < count; ++i) {
        const int32_t x = x0 + h + (w - g + 1) * i / count;
        context.DrawLine(int16_t(x), int16_t(top), int16_t(x), int16_t(top + 3));
    }
    context.DrawLine(int16_t(x0 + h), int16_t(top), int16_t(x0 + h), int16_t(top + 4));
    context.DrawLine(int16_t(x0 + w - h), int16_t(top), int16_t(x0 + w - h), int16_t(top + 4));
}

}  // namespace

void ZRScrollbar::Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite)
{
    const bool horizontal = IsHorizontal();
    if (!isolated) {
        if (!sprite) {
            context.SetInk(ZRInk(GetInk()));
            context.SetOpacity(uint8_t(uint32_t(GetOpacity()) * 255 / 100));
        }
        if (!BeginDrawingLayer(context, false, GetRect(), dirty))
            return;
    }
    const ZRScrollbarStyle style = GetStyle();
    const bool active = !GetFlag(kZRObjectFlagDisabled);
    const bool opaque = GetFlag(kZRObjectFlagOpaque);
    const ZRRectangle bar = GetBarRect();
    const ZRRectangle inner = Shrink(bar, ZRlookandfeel == kLookMacintosh ? 1 : GetBorderWidth());
    if (ZRlookandfeel == kLookMotif && GetState(kZRObjectStateFocused))
        DrawFocusBorder(context, GetRect());

    // The trough.
    if (ZRlookandfeel == kLookWindows95 && style == kZRScrollbarStyleBar) {
        // Grey dots over the background colour.
        context.SetForeground(context.GetBackgroundColor());
        context.FillRect(inner, false);
        context.SetForeground(context.GetGrayColor());
        context.SetBackground(context.GetBackgroundColor());
        context.SetFillStyle(kZRFillStyleOpaqueStippled, nullptr, 0, 0);
        context.FillRect(inner, false);
        context.SetBackground(context.GetBlackColor());
        context.SetFillStyle(kZRFillStyleSolid, nullptr, 0, 0);
    } else if (ZRlookandfeel == kLookMacintosh && !active && style == kZRScrollbarStyleBar) {
        context.SetForeground(ZRColor{232 * 257, 232 * 257, 232 * 257});
        context.FillRect(inner, false);
    } else if (active && opaque && ZRlookandfeel == kLookMotif &&
               (style == kZRScrollbarStyleProgress || !horizontal || style == kZRScrollbarStyleBar)) {
        SetForeground(context, kSlotShadow, false, false);
        context.FillRect(inner, false);
    }

    // The arrows, each in a box as long as the trough is thick.
    if (style == kZRScrollbarStyleBar) {
        const bool pressed = GetState(kZRControlStatePressed);
        const uint16_t size = horizontal ? inner.height : inner.width;
        if (horizontal) {
            DrawArrow(context, inner.x, inner.y, size, kArrowLeft, true,
                      pressed && ZRscrollbarpart == kZRScrollbarPartStartArrow);
            DrawArrow(context, int16_t(inner.x + inner.width - size), inner.y, size, kArrowRight, true,
                      pressed && ZRscrollbarpart == kZRScrollbarPartEndArrow);
        } else {
            DrawArrow(context, inner.x, inner.y, size, kArrowUp, true,
                      pressed && ZRscrollbarpart == kZRScrollbarPartStartArrow);
            DrawArrow(context, inner.x, int16_t(inner.y + inner.height - size), size, kArrowDown, true,
                      pressed && ZRscrollbarpart == kZRScrollbarPartEndArrow);
        }
    }

    if (style == kZRScrollbarStyleProgress) {
        const ZRRectangle g = Shrink(bar, 1);
        // In halves, exactly: a range across most of the reals would overflow to infinity, and
        // infinity over infinity is NaN.
        const double range = m_endValue / 2 - m_startValue / 2;
        const double along = range != 0 ? (m_thumbPosition / 2 - m_startValue / 2) / range : 0;
        const int32_t filled = int32_t((along > 0 ? std::min(along, 1.0) : 0) * g.width);
        const int32_t end = g.x + filled;
        uint32_t pattern;
        ZRColor hilite;
        if (GetPattern(kSlotHilite, &pattern)) {
            SetForeground(context, kSlotHilite, false, false);
            context.FillRect(ZRRectangle{g.x, g.y, uint16_t(end - g.x), g.height}, false);
        } else {
            if (GetColor(kSlotHilite, &hilite, nullptr))
                context.SetForeground(hilite);
            else
                context.SetForeground(ZRaccentcolor);
            context.SetFillStyle(kZRFillStyleSolid, nullptr, 0, 0);
            const int32_t block = std::max<int32_t>(1, g.height * 2 / 3);
            for (int32_t x = g.x; x < end; x += block + kProgressGap)
                context.FillRect(ZRRectangle{int16_t(x), g.y, uint16_t(block), g.height}, false);
        }
    } else {
        const ZRRectangle thumb = GetThumbRect(m_thumbPosition);
        if (active && !ZRRectangleIsEmpty(thumb)) {
            const ZRObject* field =
                GetParent() != nullptr && GetParent()->GetType() == kZRObjectTypeField ? GetParent() : nullptr;
            if (field != nullptr && ZRlookandfeel != kLookMotif && opaque)
                field->SetForeground(context, kSlotBack, false, false);
            else
                SetForeground(context, kSlotBack, false, false);
            context.FillRect(thumb, false);
            if (context.GetDepth() > 1) {
                if (GetFlag(kZRObjectFlagThreeD))
                    Draw3DBorder(context, thumb, 1, 2);
                else
                    DrawBorder(context, thumb, 2);
            }
        }
        if (GetFlag(kZRScrollbarFlagShowValue))
            DrawValueText(context, *this, thumb);
        else if (style == kZRScrollbarStyleScale && horizontal)
            DrawTicks(context, *this, thumb);
    }

    if (GetFlag(kZRObjectFlagShowBorder) &&
        !(ZRlookandfeel == kLookWindows95 && horizontal && style == kZRScrollbarStyleScale)) {
        if (GetFlag(kZRObjectFlagThreeD))
            Draw3DBorder(context, bar, 2, GetBorderWidth());
        else
            DrawBorder(context, bar, GetBorderWidth());
    }
    if (!isolated)
        context.EndLayer();
}
