// A scrollbar drawn in the engine's own looks: the trough, the two arrow boxes of a bar, the thumb
// of a bar or scale or the blocks of a progress bar, and the border. There is no native theme
// on this platform; the "Macintosh" look's own trough, slider and bevelled progress bar, the value
// text and the tick marks of scales are not drawn.
#include <algorithm>

#include "controls/scrollbar.h"
#include "render/context.h"
#include "runtime/globals.h"

namespace {

constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;
constexpr uint16_t kLookWindows95 = 5;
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
        const double range = m_endValue - m_startValue;
        const int32_t filled = range != 0 ? int32_t((m_thumbPosition - m_startValue) / range * g.width) : 0;
        const int32_t end = g.x + std::clamp<int32_t>(filled, 0, g.width);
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
    } else if (active) {
        const ZRRectangle thumb = GetThumbRect(m_thumbPosition);
        if (!ZRRectangleIsEmpty(thumb)) {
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
