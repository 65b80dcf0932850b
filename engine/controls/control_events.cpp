// What the control base does with the keyboard and mouse events its card hands it, and the
// messages it sends to itself. At most one control is the mouse control (ZRmousecontrol): the one
// that was sent "mouseEnter" and will be sent "mouseLeave". A handler may delete the control it
// runs for, so every message after the first is sent only while the control's handle holds. The
// "mouseWithin" and "mouseStillDown" poll rides on the control's pending "idle" message.
#include "controls/control.h"

#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/parameter.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "library/drag_and_drop.h"
#include "objects/rectangle.h"
#include "objects/selected_list.h"
#include "platform/key_codes.h"
#include "syntax/property_code.h"
#include "objects/tooltip.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

ZRObjectHandle ZRmousecontrol;
int16_t ZRgraboffsetx = 0;
int16_t ZRgraboffsety = 0;

namespace {

constexpr uint32_t kToolBrowse = 1;
constexpr uint32_t kToolHelp = 10;
constexpr uint32_t kToolPointer = 16;

// The tools that make controls act as the pointer tool towards existing ones.
bool IsCreationTool(uint32_t tool)
{
    return tool == 4 || tool == 8 || tool == 9 || tool == 11 || tool == 21 || tool == 22;
}

// The tools that edit this control: the pointer, and the creation tool of its own kind.
bool IsEditTool(const ZRControl* control, uint32_t tool)
{
    switch (control->GetType()) {
    case kZRObjectTypeButton:
        return tool == kToolPointer || tool == 4;
    case kZRObjectTypeField:
        return tool == kToolPointer || tool == 8;
    case kZRObjectTypeGraphic:
        return tool == kToolPointer || tool == 9;
    case kZRObjectTypeImage:
        return tool == kToolPointer || tool == 11;
    case kZRObjectTypeScrollbar:
        return tool == kToolPointer || tool == 21;
    case kZRObjectTypePlayer:
        return tool == kToolPointer || tool == 22;
    default:
        return tool == kToolPointer;
    }
}

// "mouseUp", or "mouseRelease" when the release happened outside the control, with the button.
void SendRelease(ZRControl* control, uint16_t button, bool outside)
{
    control->SendNumberMessage(outside ? ZREngineName<"mouseRelease">() : ZREngineName<"mouseUp">(), button);
}

}  // namespace

uint32_t ZRControl::EffectiveTool()
{
    return GetEffectiveTool();
}

void ZRControl::FocusIn()
{
    if (!GetFlag(kZRObjectFlagTraversalOn))
        return;
    SetState(true, kZRObjectStateFocused);
    LayerRedrawAll();
    SendMessage(ZREngineName<"focusIn">());
}

void ZRControl::FocusOut()
{
    if (!GetState(kZRObjectStateFocused))
        return;
    // The focus border lies outside the rectangle only while focused.
    const ZRRectangle drawn = GetEffectiveRect();
    SetState(false, kZRObjectStateFocused);
    LayerRedrawRect(drawn);
    SendMessage(ZREngineName<"focusOut">());
}

bool ZRControl::KeyDown(ZRStringRef text, uint32_t key)
{
    const ZRObjectHandle self(this);
    if (ZRObject::KeyDown(text, key))
        return true;
    if (key != kZRKeySpace && key != kZRKeyReturn && key != kZRKeyEnter)
        return false;
    // A key that nothing took works the control as a click would.
    if (self.IsValid())
        SendNumberMessage(ZREngineName<"mouseUp">(), 1);
    return true;
}

bool ZRControl::MouseMove(int16_t x, int16_t y)
{
    if (GetState(kZRObjectStateMenuOpen))
        return ZRObject::MouseMove(x, y);
    if (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles())
        return false;
    const uint32_t tool = EffectiveTool();
    if (GetFlag(kZRObjectFlagDisabled) && tool == kToolBrowse)
        return false;
    if (GetState(kZRControlStateGrabbed)) {
        m_mouse = ZRPoint{x, y};
        ZRRectangle rect = GetRect();
        const int16_t left = int16_t(x - ZRgraboffsetx), top = int16_t(y - ZRgraboffsety);
        if (left != rect.x || top != rect.y) {
            rect.x = left;
            rect.y = top;
            SetRect(rect);
        }
        SendPointMessage(ZREngineName<"mouseMove">(), x, y);
        return true;
    }
    if (GetState(kZRControlStateMoving)) {
        m_mouse = ZRPoint{x, y};
        const ZRObjectHandle self(this);
        ZRselected.DragTo(x, y);
        if (!self.IsValid())
            return true;
        MarkPropertyChanged(kZRPropertyLocation);
        SendPointMessage(ZREngineName<"mouseMove">(), x, y);
        return true;
    }
    if (GetState(kZRControlStateEdges)) {
        // A scrolling group around the control follows the handle, and its "scrollbarDrag"
        // handler may delete the control.
        const ZRObjectHandle self(this);
        ResizeByHandle(x, y);
        if (!self.IsValid())
            return true;
        MarkPropertyChanged(kZRPropertyRect);
        SendPointMessage(ZREngineName<"mouseMove">(), x, y);
        return true;
    }
    m_mouse = ZRPoint{x, y};
    // The control's own hit test decides: a graphic's shape, a tab strip's tabs, an image's
    // pixels that show. A selected control also owns the points of its handles that lie outside it.
    const bool inside = IntersectsRect(ZRRectangle{x, y, 1, 1}) ||
                        (GetState(kZRObjectStateSelected) && ZRRectangleContainsPoint(GetEffectiveRect(), x, y) &&
                         HitSelectionHandle(x, y) != 0);
    const bool pressed = GetState(kZRControlStatePressed);
    if ((inside || pressed) && (ZRmousecontrol.Get() == this || tool == kToolPointer)) {
        if (ZRDragAndDropIsRunning())
            ZRDragAndDropMove(this, x, y);
        SendPointMessage(ZRDragAndDropIsRunning() ? ZREngineName<"dragMove">() : ZREngineName<"mouseMove">(), x, y);
    }
    if (tool == kToolBrowse || tool == kToolHelp || tool == kToolPointer)
        return pressed || inside;
    if (IsCreationTool(tool))
        return pressed || (inside && GetState(kZRObjectStateSelected));
    return false;
}

ZRControl* ZRControl::HitTest(int16_t x, int16_t y)
{
    if (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles())
        return nullptr;
    if (GetFlag(kZRObjectFlagDisabled) && EffectiveTool() == kToolBrowse)
        return nullptr;
    return IntersectsRect(ZRRectangle{x, y, 1, 1}) ? this : nullptr;
}

void ZRControl::MouseLeave()
{
    const ZRObjectHandle self(this);
    if (ZRmousecontrol.Get() == this) {
        if (GetState(kZRControlStatePressed)) {
            MouseMove(m_mouse.x, m_mouse.y);
            if (!self.IsValid())
                return;
            SetState(false, kZRControlStateGrabbed | kZRControlStatePressed);
            SendMessage(ZREngineName<"mouseRelease">());
        } else {
            LeaveMouseControl();
        }
    }
    if (self.IsValid()) {
        // Just outside the control, so that it no longer counts the mouse as inside.
        m_mouse = ZRPoint{int16_t(GetRect().x - 1), int16_t(GetRect().y - 1)};
    }
}

void ZRControl::SchedulePoll()
{
    if (ZRscreen != nullptr && !ZRscreen->DelayMessage(this, ZREngineName<"idle">(), ZRidlerate))
        ZRErrorReset();  // the poll stops; nothing else is lost
}

void ZRControl::Timer(ZRNameRef message, const ZRMessageParameters* parameters)
{
    if (!ZRNameIsEqualToCaseless(message, ZREngineName<"idle">())) {
        ZRObject::Timer(message, parameters);
        return;
    }
    if (GetOpenCount() == 0 || EffectiveTool() != kToolBrowse)
        return;
    const ZRExecContextStackFloorRaised floor;
    const ZRObjectHandle self(this);
    bool keep = false;
    if (IntersectsRect(ZRRectangle{m_mouse.x, m_mouse.y, 1, 1})) {
        if (SendMessageIfHandled(kZRObjectHandlesMouseWithin, ZREngineName<"mouseWithin">()) == kZRExecStatusError)
            ReportScriptError();
        else
            keep = true;
        if (!self.IsValid())
            return;
    }
    if (GetState(kZRControlStatePressed)) {
        if (SendMessageIfHandled(kZRObjectHandlesMouseStillDown, ZREngineName<"mouseStillDown">()) ==
            kZRExecStatusError)
            ReportScriptError();
        else
            keep = true;
        if (!self.IsValid())
            return;
    }
    if ((GetHandlerFlags() & kZRObjectHandlesIdle) != 0) {
        const bool failed = SendMessage(ZREngineName<"idle">(), nullptr, true, true, false) == kZRExecStatusError;
        if (failed)
            ReportScriptError();
        if (!self.IsValid())
            return;
        if (!failed) {
            SchedulePoll();
            return;
        }
    }
    if (keep)
        SchedulePoll();
}

void ZRControl::SetMouseControl()
{
    const ZRObjectHandle self(this);
    ZRObject* current = ZRmousecontrol.Get();
    if (current != nullptr && current != this) {
        LeaveMouseControl();
        // The leave's handler may have deleted this control, or closed the menu it is an item of.
        if (!self.IsValid())
            return;
    }
    if (ZRDragAndDropIsRunning())
        ZRDragAndDropEnter(this);
    else
        SendMessage(ZREngineName<"mouseEnter">());
    if (!self.IsValid())
        return;
    if ((GetHandlerFlags() & kZRObjectHandlesIdle) == 0 && HandlesMessage(ZREngineName<"mouseWithin">()))
        SchedulePoll();
    if (ZRTooltip* tip = ZRTooltipGet(); tip != nullptr && EffectiveTool() == kToolBrowse)
        tip->SetText(GetToolTip());
    ZRmousecontrol.Assign(this);
}

void ZRControl::LeaveMouseControl()
{
    const ZRObjectHandle held(ZRmousecontrol);
    ZRmousecontrol.Clear();
    if (ZRDragAndDropIsRunning())
        ZRDragAndDropLeave(held.Get());
    else if (ZRObject* control = held.Get())
        control->SendMessage(ZREngineName<"mouseLeave">());
}

bool ZRControl::MouseDown(uint16_t button)
{
    if (GetState(kZRControlStatePressed))
        return false;
    SetState(true, kZRControlStatePressed);
    if (button == 1) {
        const uint32_t tool = EffectiveTool();
        if (tool == kToolHelp)
            return true;
        if (IsEditTool(this, tool)) {
            PointerMouseDown(true);
            return true;
        }
        if (tool != kToolBrowse)
            return false;
    }
    SendNumberMessage(ZREngineName<"mouseDown">(), button);
    return true;
}

bool ZRControl::MouseUp(uint16_t button, bool release)
{
    if (GetState(kZRObjectStateMenuOpen))
        return ZRObject::MouseUp(button, release);
    if (GetState(kZRControlStateGrabbed)) {
        SetState(false, kZRControlStatePressed);
        EndGrab(button);
        return true;
    }
    if (!GetState(kZRControlStatePressed))
        return false;
    SetState(false, kZRControlStatePressed);
    if (button == 1) {
        const uint32_t tool = EffectiveTool();
        if (tool == kToolHelp)
            return true;
        if (IsEditTool(this, tool)) {
            PointerMouseUp(true, release);
            return true;
        }
        if (tool != kToolBrowse)
            return false;
    }
    SendRelease(this, button, release || !ZRRectangleContainsPoint(GetRect(), m_mouse.x, m_mouse.y));
    return true;
}

bool ZRControl::SendDoubleClick(ZRNameRef message, uint16_t button)
{
    if (button == 1) {
        const uint32_t tool = EffectiveTool();
        if (tool != kToolBrowse && tool != kToolPointer && !IsCreationTool(tool))
            return false;
    } else if (button != 2 && button != 3) {
        return true;
    }
    SendNumberMessage(message, button);
    return true;
}

bool ZRControl::MouseDoubleDown(uint16_t button)
{
    return SendDoubleClick(ZREngineName<"mouseDoubleDown">(), button);
}

bool ZRControl::MouseDoubleUp(uint16_t button)
{
    if (button == 1) {
        const uint32_t tool = EffectiveTool();
        if (tool == kToolPointer || IsCreationTool(tool)) {
            const ZRObjectHandle self(this);
            PointerMouseUp(false, false);
            if (!self.IsValid())
                return true;
        }
    }
    return SendDoubleClick(ZREngineName<"mouseDoubleUp">(), button);
}

void ZRControl::StartGrab()
{
    if (!GetState(kZRControlStatePressed))
        return;
    SetState(true, kZRControlStateGrabbed);
    ZRgraboffsetx = int16_t(m_mouse.x - GetRect().x);
    ZRgraboffsety = int16_t(m_mouse.y - GetRect().y);
}

void ZRControl::EndGrab(uint16_t button)
{
    SetState(false, kZRControlStateGrabbed);
    SendNumberMessage(ZREngineName<"mouseUp">(), button);
}
