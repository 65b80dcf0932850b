// A scrollbar under the mouse: which part a press is on, the step of a held arrow or trough that
// repeats through timer messages ("internal" first after the repeat delay, "internal2" after the
// repeat rate), the drag of the thumb, which gives the same value for the same distance from the
// press whatever the moves between, and the middle button's jump. One press is tracked at a time.
#include <algorithm>
#include <cmath>

#include "controls/scrollbar.h"
#include "exec/exec_context.h"
#include "objects/rectangle.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

// Turns mouse presses, timer messages and moves into new scrollbar values, which are handed to
// SetValue. MouseDown records where the press fell and FindPart names the part; Timer then drives
// Step for arrows and trough, while MouseMove handles the thumb once the dragging state is set.
// MouseUp clears the pressed and dragging states and sets the part to the thumb, which makes a
// timer message still on its way do nothing. The part, the drag value and the press point are
// globals shared by all scrollbars, so they mean something only while one press is under way.
uint16_t ZRscrollbarpart = 0;
// The value MouseMove measures a drag from. FindPart also writes it, so a thumb press must set it
// again after FindPart returns.
double ZRscrollbardragvalue = 0;

namespace {

constexpr uint32_t kToolBrowse = 1;
constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kShift = 1;
constexpr int32_t kScaleJumpMargin = 15;
constexpr int32_t kFixedJumpMargin = 8;

// Where the press began along the scrolling axis, kept for the drag.
int32_t g_pressAlong = 0;

int32_t Along(const ZRRectangle& rect, bool horizontal)
{
    return horizontal ? rect.x : rect.y;
}

int32_t Length(const ZRRectangle& rect, bool horizontal)
{
    return horizontal ? rect.width : rect.height;
}

}  // namespace

// A scrollbar with the internal state answers as under the browse tool, whatever tool is in
// effect.
uint32_t ZRScrollbar::Tool()
{
    return GetState(kZRObjectStateInternal) ? kToolBrowse : GetEffectiveTool();
}

ZRScrollbarPart ZRScrollbar::FindPart(int32_t along, bool shift)
{
    const bool horizontal = IsHorizontal();
    const ZRRectangle bar = GetBarRect();
    // An arrow box is as long as the bar is thick, less one pixel; a scale has none. A horizontal
    // bar 200 by 16 gives arrows of 15 and a trough of 170.
    const int32_t arrow = GetStyle() == kZRScrollbarStyleScale ? 0 : (horizontal ? bar.height : bar.width) - 1;
    const int32_t start = Along(bar, horizontal), length = Length(bar, horizontal);
    // At least 1, because the next line divides by it when the bar is too short for both arrows.
    const int32_t trough = length > 2 * arrow ? length - 2 * arrow : 1;
    ZRscrollbardragvalue = std::fabs(m_endValue - m_startValue) * (along - start - arrow) / trough;
    if (along < start + arrow)
        return shift ? kZRScrollbarPartShiftStartArrow : kZRScrollbarPartStartArrow;
    if (along > start + length - arrow)
        return shift ? kZRScrollbarPartShiftEndArrow : kZRScrollbarPartEndArrow;
    const ZRRectangle thumb = GetThumbRect(m_thumbPosition);
    if (along < Along(thumb, horizontal))
        return kZRScrollbarPartTroughBefore;
    // Both comparisons with the thumb are strict, so a press exactly on either edge counts as the
    // thumb.
    if (along > Along(thumb, horizontal) + Length(thumb, horizontal))
        return kZRScrollbarPartTroughAfter;
    return kZRScrollbarPartThumb;
}

bool ZRScrollbar::MouseDown(uint16_t button)
{
    // While one button is held, a press of another is refused, which keeps the shared press state
    // intact.
    if (GetState(kZRControlStatePressed))
        return false;
    if (GetState(kZRObjectStateMenuOpen))
        return ZRObject::MouseDown(button);
    if (button == 1 && Tool() != kToolBrowse)
        return ZRControl::MouseDown(button);
    SetState(true, kZRControlStatePressed);
    const ZRObjectHandle self(this);
    const bool horizontal = IsHorizontal();
    const ZRPoint mouse = GetMousePosition();
    g_pressAlong = horizontal ? mouse.x : mouse.y;
    if (button == 1) {
        // The handler may delete the scrollbar, hence the check of the handle before any member is
        // touched. The status is ignored: handling the message does not stop the press from
        // acting.
        SendNumberMessage(ZREngineName<"mouseDown">(), 1);
        if (!self.IsValid())
            return false;
        // A progress bar takes the press without acting on it: its one "mouseDown" is the card's
        // too, which must not hear a second one.
        if (GetStyle() == kZRScrollbarStyleProgress)
            return true;
        const ZRScrollbarPart part = FindPart(g_pressAlong, (ZRmodifierstate & kShift) != 0);
        ZRscrollbarpart = part;
        switch (part) {
        case kZRScrollbarPartShiftStartArrow:
            // A shifted arrow jumps straight to its end of the range and starts no timer, so it
            // does not repeat.
            SetValue(m_startValue, ZREngineName<"scrollbarBeginning">());
            break;
        case kZRScrollbarPartShiftEndArrow:
            SetValue(m_endValue, ZREngineName<"scrollbarEnd">());
            break;
        case kZRScrollbarPartThumb:
            SetState(true, kZRScrollbarStateDragging);
            ZRscrollbardragvalue = m_thumbPosition;
            Redraw();
            break;
        default:
            // Calling Timer directly makes the first step at once and queues the repeat.
            Timer(ZREngineName<"internal">(), nullptr);
            break;
        }
        return true;
    }
    if (button == 2) {
        const ZRExecStatus status = SendNumberMessage(ZREngineName<"mouseDown">(), 2);
        // Unlike button 1, the jump happens only if scripts passed the message or did not handle
        // it.
        if (!self.IsValid() || (status != kZRExecStatusPass && status != kZRExecStatusNotHandled))
            return true;
        const double range = m_endValue - m_startValue;
        const ZRRectangle bar = GetBarRect();
        int32_t margin;
        double base;
        if (GetStyle() == kZRScrollbarStyleScale) {
            margin = kScaleJumpMargin;
            base = m_startValue;
        } else if (ZRproportionalthumbs) {
            margin = (horizontal ? GetRect().height : GetRect().width) - 1;
            // Moves the base back by half a thumb so that the thumb's centre lands under the
            // pointer. With a range of 0 to 1000, a thumb of 100, a span of 170 and an offset of
            // 85, the value is 500 - 50 = 450, and the thumb covers 450 to 550.
            base = range > 0 ? m_startValue - m_thumbSize / 2 : m_startValue + m_thumbSize / 2;
        } else {
            margin = kFixedJumpMargin;
            base = m_startValue;
        }
        const int32_t span = Length(bar, horizontal) - 2 * margin;
        const int32_t offset = g_pressAlong - Along(bar, horizontal) - margin;
        SetState(true, kZRScrollbarStateDragging);
        SetValue(span != 0 ? offset * range / span + base : base, ZREngineName<"scrollbarDrag">());
        // Read back after SetValue, so a drag that follows the jump starts from the value actually
        // held.
        ZRscrollbardragvalue = m_thumbPosition;
        return true;
    }
    if (button == 3)
        SendNumberMessage(ZREngineName<"mouseDown">(), 3);
    return true;
}

void ZRScrollbar::Step()
{
    const bool horizontal = IsHorizontal();
    // A bar pages by a page less one line, keeping a line of overlap: 100 and 10 move it by 90. A
    // scale moves by the full page.
    const double page = GetStyle() == kZRScrollbarStyleScale ? m_pageIncrement : m_pageIncrement - m_lineIncrement;
    switch (ZRscrollbarpart) {
    case kZRScrollbarPartStartArrow:
        SetValue(m_thumbPosition - m_lineIncrement, ZREngineName<"scrollbarLineDec">());
        break;
    case kZRScrollbarPartEndArrow:
        SetValue(m_thumbPosition + m_lineIncrement, ZREngineName<"scrollbarLineInc">());
        break;
    case kZRScrollbarPartTroughBefore: {
        SetValue(m_thumbPosition - page, ZREngineName<"scrollbarPageDec">());
        const ZRRectangle thumb = GetThumbRect(m_thumbPosition);
        // Paging stops once the whole thumb lies beyond the press point. Naming the part as the
        // thumb is the signal Timer checks before stepping again.
        if (Along(thumb, horizontal) + Length(thumb, horizontal) < g_pressAlong)
            ZRscrollbarpart = kZRScrollbarPartThumb;
        break;
    }
    case kZRScrollbarPartTroughAfter: {
        SetValue(m_thumbPosition + page, ZREngineName<"scrollbarPageInc">());
        if (Along(GetThumbRect(m_thumbPosition), horizontal) > g_pressAlong)
            ZRscrollbarpart = kZRScrollbarPartThumb;
        break;
    }
    default:
        break;
    }
}

void ZRScrollbar::Timer(ZRNameRef message, const ZRMessageParameters* parameters)
{
    if (message == ZREngineName<"internal3">())
        return;
    if (message != ZREngineName<"internal">() && message != ZREngineName<"internal2">()) {
        ZRControl::Timer(message, parameters);
        return;
    }
    // A release the scrollbar did not see ends the press.
    if (GetState(kZRControlStatePressed) && ZRbuttonstate == 0) {
        MouseUp(1, false);
        return;
    }
    if (ZRscrollbarpart == kZRScrollbarPartThumb)
        return;
    // Queued before Step, so one more message arrives even when Step ends the paging; the check
    // above drops it.
    if (ZRscreen != nullptr)
        ZRscreen->DelayMessage(this, ZREngineName<"internal2">(),
                               message == ZREngineName<"internal">() ? ZRrepeatdelay : ZRrepeatrate);
    Step();
    // A field's or group's own scrollbar moves what its owner shows.
    if (GetState(kZRObjectStateInternal))
        if (auto* owner = dynamic_cast<ZRControl*>(GetParent()))
            owner->ReadScrollbars();
}

bool ZRScrollbar::MouseMove(int16_t x, int16_t y)
{
    if (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles())
        return false;
    const double range = m_endValue - m_startValue;
    // Nothing can be dragged when the control is disabled, or when a bar's thumb fills the whole
    // range outside the Motif look.
    if (Tool() == kToolBrowse &&
        (GetFlag(kZRObjectFlagDisabled) ||
         (ZRlookandfeel != kLookMotif && GetStyle() == kZRScrollbarStyleBar && m_thumbSize == std::fabs(range))))
        return false;
    if (!GetState(kZRScrollbarStateDragging))
        return ZRControl::MouseMove(x, y);
    if (m_startValue == m_endValue)
        return true;
    const bool horizontal = IsHorizontal();
    // The part of the range the thumb itself covers, which its position cannot enter. A scale's
    // thumb has no such extent and can reach the end value.
    const double reach = GetStyle() == kZRScrollbarStyleScale ? 0 : std::min(std::fabs(range), m_thumbSize);
    const ZRRectangle pressed = GetThumbRect(ZRscrollbardragvalue);
    const ZRRectangle first = GetThumbRect(m_startValue);
    const ZRRectangle last = GetThumbRect(range > 0 ? m_endValue - reach : m_endValue + reach);
    const int32_t length = Length(pressed, horizontal);
    // Pixels the thumb can move between its first and last places. With a first place at 15, a
    // last one ending at 185 and a length of 20, travel is 150.
    int32_t travel = Along(last, horizontal) + Length(last, horizontal) - Along(first, horizontal) - length;
    if (travel == 0)
        travel = 1;
    const int32_t origin = Along(first, horizontal) + length / 2;
    // Where the thumb's centre would be, held at or after the origin here and at or before the far
    // end below. Continuing the example, the origin is 25; a thumb at 15 pressed at 20 and dragged
    // to 95 has its centre at 100, so the fraction is 75 / 150 = 0.5. For a range of 1000 and a
    // reach of 100 that moves the value by 450.
    const int32_t now = std::max(origin, (horizontal ? x : y) - g_pressAlong + length / 2 + Along(pressed, horizontal));
    const double fraction = double(std::min(travel + origin, now) - origin) / travel;
    const double moved = (std::fabs(range) - reach) * fraction;
    SetValue(range > 0 ? m_startValue + moved : m_startValue - moved, ZREngineName<"scrollbarDrag">());
    return true;
}

bool ZRScrollbar::MouseUp(uint16_t button, bool release)
{
    if (!GetState(kZRControlStatePressed))
        return false;
    if (GetState(kZRObjectStateMenuOpen) || GetState(kZRControlStateGrabbed) || (button == 1 && Tool() != kToolBrowse))
        return ZRControl::MouseUp(button, release);
    // Cleared before the message goes out, so its handler already finds the scrollbar unpressed.
    SetState(false, kZRControlStatePressed);
    if (button == 1 || button == 2) {
        if (GetState(kZRScrollbarStateDragging)) {
            SetState(false, kZRScrollbarStateDragging);
            Redraw();
        }
        ZRscrollbarpart = kZRScrollbarPartThumb;
    }
    if (button > 3)
        return true;
    const ZRPoint mouse = GetMousePosition();
    // The release flag or a pointer outside the control turns "mouseUp" into "mouseRelease".
    const bool outside = release || !ZRRectangleContainsPoint(GetRect(), mouse.x, mouse.y);
    SendNumberMessage(outside ? ZREngineName<"mouseRelease">() : ZREngineName<"mouseUp">(), button);
    return true;
}

bool ZRScrollbar::MouseDoubleDown(uint16_t button)
{
    // The second press of a double click acts as a plain press, so quick clicks on an arrow each
    // make a step.
    if (button == 1 && Tool() == kToolBrowse)
        return MouseDown(button);
    return ZRControl::MouseDoubleDown(button);
}

bool ZRScrollbar::MouseDoubleUp(uint16_t button)
{
    if (button == 1 && Tool() == kToolBrowse)
        return MouseUp(button, false);
    return ZRControl::MouseDoubleUp(button);
}
