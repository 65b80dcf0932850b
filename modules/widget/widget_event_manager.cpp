// The widget event manager: pointer routing with enter and leave, a press holding the pointer
// until the last button is up, click counting, the wheel, and the lifecycle entries of widget
// controls. The widgets it tracks and the event target are held with a reference, so a handler that
// unplaces or drops one cannot leave the manager pointing at a freed widget.
#include "widget/widget_event_manager.h"

#include <cfloat>
#include <cstdlib>
#include <new>

#include "foundation/auto_ref.h"
#include "foundation/number.h"
#include "foundation/value.h"
#include "objects/deletion_pool.h"
#include "runtime/globals.h"
#include "widget/widget_object.h"
#include "widgets/widget.h"

namespace {

ZRWidgetEventManager* s_manager = nullptr;

ZRWidgetBase* Of(ZRValueRef value)
{
    return ZRWidgetFromValue(value);
}

ZRAutoRef<ZRValueRef> Held(ZRValueRef value)
{
    return ZRAutoRef<ZRValueRef>(value != nullptr ? ZRValueRetain(value) : nullptr);
}

}  // namespace

ZRWidgetEventManager& ZRWidgetEventManagerGet()
{
    if (s_manager == nullptr)
        s_manager = new ZRWidgetEventManager();
    return *s_manager;
}

ZRWidgetEventManager* ZRWidgetEventManagerPeek()
{
    return s_manager;
}

void ZRWidgetEventManagerDestroy()
{
    delete s_manager;
    s_manager = nullptr;
}

ZRWidgetEventManager::ZRWidgetEventManager()
    : m_mouse{FLT_MIN, FLT_MAX},
      m_click{FLT_MIN, FLT_MAX},
      m_doubleClickInterval(ZRdoubleclickinterval),
      m_doubleClickDelta(ZRdoubleclickdelta)
{
}

ZRWidgetEventManager::~ZRWidgetEventManager()
{
    if (m_mouseOver != nullptr)
        ZRValueRelease(m_mouseOver);
    if (m_mouseFocus != nullptr)
        ZRValueRelease(m_mouseFocus);
}

ZRAutoRef<ZRValueRef> ZRWidgetEventManager::SetTarget(ZRValueRef target)
{
    ZRAutoRef<ZRValueRef> previous(m_target.Take());
    m_target = Held(target);
    return previous;
}

void ZRWidgetEventManager::SetMouseOver(ZRWidgetBase* widget)
{
    ZRValueRef old = m_mouseOver;
    m_mouseOver = widget != nullptr ? ZRValueRetain(widget->GetValue()) : nullptr;
    if (old != nullptr)
        ZRValueRelease(old);
}

void ZRWidgetEventManager::SetMouseFocus(ZRWidgetBase* widget)
{
    ZRValueRef old = m_mouseFocus;
    m_mouseFocus = widget != nullptr ? ZRValueRetain(widget->GetValue()) : nullptr;
    if (old != nullptr)
        ZRValueRelease(old);
}

bool ZRWidgetEventManager::Belongs(ZRWidgetBase* widget, ZRWidget* control) const
{
    return widget != nullptr && control != nullptr && widget->GetHost() == control;
}

// --- Dispatch ---

bool ZRWidgetEventManager::Dispatch(ZRWidgetBase* widget, const char* event, ZRValueRef* arguments, uint32_t count)
{
    ZRAutoRef<ZRValueRef> saved = SetTarget(widget->GetValue());
    bool ok = true;
    // Each widget of the chain stays alive while its handler runs, and as the target of the next.
    ZRAutoRef<ZRValueRef> current(ZRValueRetain(widget->GetValue()));
    while (current.Get() != nullptr) {
        ZRWidgetBase* step = Of(current.Get());
        if (m_target.Get() == current.Get())
            m_target.Reset();
        bool passes = true;
        if (!step->SendEvent(event, arguments, count, &passes)) {
            ok = false;
            passes = true;
        }
        if (!passes)
            break;
        m_target = Held(current.Get());
        ZRValueRef owner = step->GetOwner();
        current = Held(owner);
    }
    SetTarget(saved.Get());
    return ok;
}

void ZRWidgetEventManager::Notify(ZRWidgetBase* widget, const char* event)
{
    ZRAutoRef<ZRValueRef> saved = SetTarget(nullptr);
    ZRAutoRef<ZRValueRef> current(ZRValueRetain(widget->GetValue()));
    while (current.Get() != nullptr) {
        ZRWidgetBase* step = Of(current.Get());
        bool passes;
        step->SendEvent(event, nullptr, 0, &passes);
        // The owner hears it from this widget.
        m_target = std::move(current);
        ZRValueRef owner = step->GetOwner();
        current = Held(owner);
    }
    SetTarget(saved.Get());
}

// The mouse control is the card's business, as for every control: it sends the control's script
// "mouseEnter" as it takes the control and "mouseLeave" as it lets go, which it could not do for a
// control the manager had already let go of.
void ZRWidgetEventManager::Enter(ZRWidgetBase* widget)
{
    Notify(widget, "OnMouseEnter");
}

void ZRWidgetEventManager::Leave(ZRWidgetBase* widget)
{
    Notify(widget, "OnMouseLeave");
}

// --- Pointer ---

bool ZRWidgetEventManager::MouseMove(ZRWidget* control, float x, float y)
{
    if (!control->IsInRunMode() || !control->IsBound())
        return false;
    // The root's frame is in card coordinates, so the card's point goes in as it is.
    ZRWidgetBase* root = Of(control->GetRootWidget());
    ZRWidgetBase* hit = root->HitTest(ZRGPoint{x, y});
    ZRWidgetBase* over = Of(m_mouseOver);
    ZRWidgetBase* focus = Of(m_mouseFocus);
    if (hit == nullptr &&
        ((over != nullptr && !Belongs(over, control)) || (focus != nullptr && !Belongs(focus, control))))
        return false;
    bool moved = x != m_mouse.x || y != m_mouse.y;
    m_mouse = ZRGPoint{x, y};
    ZRAutoRef<ZRValueRef> hold(hit != nullptr ? ZRValueRetain(hit->GetValue()) : nullptr);
    if (focus != nullptr) {
        ZRAutoRef<ZRValueRef> keep(ZRValueRetain(focus->GetValue()));
        if (hit != over) {
            if (hit != focus) {
                if (over == focus)
                    Leave(focus);
            } else if (over != focus)
                Enter(focus);
            SetMouseOver(hit);
        }
        if (moved)
            Notify(focus, "OnMouseMove");
        return true;
    }
    if (hit != nullptr) {
        if (hit != over) {
            if (over != nullptr) {
                ZRAutoRef<ZRValueRef> keep(ZRValueRetain(over->GetValue()));
                Leave(over);
            }
            SetMouseOver(hit);
            Enter(hit);
        }
        if (moved && Of(m_mouseOver) != nullptr)
            Notify(Of(m_mouseOver), "OnMouseMove");
        return true;
    }
    if (over != nullptr) {
        ZRAutoRef<ZRValueRef> keep(ZRValueRetain(over->GetValue()));
        SetMouseOver(nullptr);
        Leave(over);
    }
    return false;
}

bool ZRWidgetEventManager::Press(ZRWidgetBase* widget, uint16_t button)
{
    uint32_t bit = 1u << (button & 31);
    if ((m_buttons & bit) != 0)
        return true;
    if (m_buttons == 0) {
        SetMouseFocus(widget);
        m_clickButton = button;
    }
    m_buttons |= bit;
    ZRWidget* host = widget->GetHost();
    if (host != nullptr)
        host->SetState(true, kZRControlStatePressed);
    if (host == nullptr || !host->IsInRunMode())
        return false;
    if (button != m_clickButton)
        return true;
    if (m_clickTime + m_doubleClickInterval >= ZReventtime && m_clickCount > 0 &&
        std::abs(m_mouse.x - m_click.x) <= m_doubleClickDelta && std::abs(m_mouse.y - m_click.y) <= m_doubleClickDelta)
        ++m_clickCount;
    else
        m_clickCount = 1;
    m_click = m_mouse;
    m_clickTime = ZReventtime;
    Dispatch(widget, "OnMouseDown");
    return true;
}

bool ZRWidgetEventManager::Release(ZRWidgetBase* widget, uint16_t button)
{
    uint32_t bit = 1u << (button & 31);
    if ((m_buttons & bit) == 0)
        return true;
    m_buttons &= ~bit;
    if (m_buttons != 0)
        return true;
    ZRAutoRef<ZRValueRef> keep(ZRValueRetain(widget->GetValue()));
    SetMouseFocus(nullptr);
    ZRWidget* host = widget->GetHost();
    if (host != nullptr)
        host->SetState(false, kZRControlStatePressed);
    if (host == nullptr || !host->IsInRunMode())
        return false;
    Dispatch(widget, "OnMouseUp");
    Dispatch(widget, "OnClick");
    m_clickButton = 0;
    // While the press held the pointer only the pressed widget heard enter and leave; the one the
    // pointer was let go over hears its enter now, so its later leave is not the first it hears.
    ZRWidgetBase* over = Of(m_mouseOver);
    ZRWidget* still = widget->GetHost();
    if (over != nullptr && over != widget && still != nullptr && over->GetHost() == still && still->IsInRunMode()) {
        ZRAutoRef<ZRValueRef> hold(ZRValueRetain(over->GetValue()));
        Enter(over);
    }
    return true;
}

void ZRWidgetEventManager::Cancel(ZRWidgetBase* widget)
{
    ZRAutoRef<ZRValueRef> keep(ZRValueRetain(widget->GetValue()));
    ZRWidget* host = widget->GetHost();
    EndPress(host);
    if (host != nullptr && host->IsInRunMode())
        Dispatch(widget, "OnMouseCancel");
}

void ZRWidgetEventManager::EndPress(ZRWidget* host)
{
    m_clickButton = 0;
    m_buttons = 0;
    SetMouseFocus(nullptr);
    // The release that would clear it may never reach the control (the card lets go of it when
    // the pointer leaves), and a pressed state left set refuses the next press under the pointer
    // tool and claims every move there.
    if (host != nullptr)
        host->SetState(false, kZRControlStatePressed);
}

bool ZRWidgetEventManager::MouseDown(ZRWidget* control, uint16_t button)
{
    ZRWidgetBase* over = Of(m_mouseOver);
    return Belongs(over, control) && Press(over, button);
}

bool ZRWidgetEventManager::MouseUp(ZRWidget* control, uint16_t button, bool releasedOutside)
{
    ZRWidgetBase* focus = Of(m_mouseFocus);
    if (!Belongs(focus, control))
        return false;
    if (releasedOutside) {
        Cancel(focus);
        return true;
    }
    return Release(focus, button);
}

bool ZRWidgetEventManager::MouseDoubleDown(ZRWidget* control, uint16_t button)
{
    return MouseDown(control, button);
}

bool ZRWidgetEventManager::MouseDoubleUp(ZRWidget* control, uint16_t button)
{
    ZRWidgetBase* focus = Of(m_mouseFocus);
    return Belongs(focus, control) && Release(focus, button);
}

void ZRWidgetEventManager::MouseLeave(ZRWidget* control)
{
    ZRWidgetBase* focus = Of(m_mouseFocus);
    if (Belongs(focus, control))
        Cancel(focus);
    ZRWidgetBase* over = Of(m_mouseOver);
    if (Belongs(over, control)) {
        ZRAutoRef<ZRValueRef> keep(ZRValueRetain(over->GetValue()));
        SetMouseOver(nullptr);
        Notify(over, "OnMouseLeave");
    }
}

bool ZRWidgetEventManager::KeyDown(ZRWidget* control, uint32_t key)
{
    ZRWidgetBase* over = Of(m_mouseOver);
    if (!Belongs(over, control))
        return false;
    double dx = 0, dy = 0;
    switch (key) {
    case kZRKeyWheelDown:
        dy = 1;
        break;
    case kZRKeyWheelUp:
        dy = -1;
        break;
    case kZRKeyWheelLeft:
        dx = 1;
        break;
    case kZRKeyWheelRight:
        dx = -1;
        break;
    default:
        return false;
    }
    ZRNumberRef deltas[2] = {nullptr, nullptr};
    if (ZRNumberCreateWithReal(dx, &deltas[0]) && ZRNumberCreateWithReal(dy, &deltas[1])) {
        ZRValueRef arguments[2] = {deltas[0], deltas[1]};
        Dispatch(over, "OnMouseScroll", arguments, 2);
    }
    for (ZRNumberRef delta : deltas)
        if (delta != nullptr)
            ZRValueRelease(delta);
    // The control's script still sees the key.
    return false;
}

// --- Lifecycle ---

void ZRWidgetEventManager::Timer(ZRWidget*, ZRValueRef widget)
{
    if (ZRWidgetBase* base = Of(widget))
        base->FireTimer();
}

void ZRWidgetEventManager::WidgetOpened(ZRWidget* control)
{
    ZRWidgetBase* root = Of(control->GetRootWidget());
    if (root == nullptr)
        return;
    ZRAutoRef<ZRValueRef> keep(ZRValueRetain(root->GetValue()));
    Forget(control);
    m_open.emplace_back(control);
    root->Open();
    if (ZRtool != 1)
        root->ToolChanged(ZRtool);
}

void ZRWidgetEventManager::WidgetClosed(ZRWidget* control)
{
    // A card or stack closing walks its controls: what the scripts the module reaches as the
    // pointer goes delete stays allocated until the walk is over (see ZRWidgetBase::DispatchHandler).
    ZRDeletionPoolsLock();
    Closed(control);
    ZRDeletionPoolsUnlock();
    ZRdeferredwork |= kZRDeferredWorkDeleteObjects;
}

void ZRWidgetEventManager::Closed(ZRWidget* control)
{
    Forget(control);
    ZRWidgetBase* root = Of(control->GetRootWidget());
    if (root == nullptr)
        return;
    ZRAutoRef<ZRValueRef> keep(ZRValueRetain(root->GetValue()));
    ZRWidgetBase* focus = Of(m_mouseFocus);
    if (Belongs(focus, control))
        Cancel(focus);
    ZRWidgetBase* over = Of(m_mouseOver);
    if (Belongs(over, control)) {
        ZRAutoRef<ZRValueRef> hold(ZRValueRetain(over->GetValue()));
        SetMouseOver(nullptr);
        Notify(over, "OnMouseLeave");
        if (ZRmousecontrol.Get() == control)
            ZRmousecontrol.Clear();
    }
    root->Close();
}

void ZRWidgetEventManager::Forget(ZRWidget* control)
{
    std::erase_if(m_open,
                  [control](const ZRObjectHandle& handle) { return !handle.IsValid() || handle.Get() == control; });
}

void ZRWidgetEventManager::ControlGone(ZRWidget* control)
{
    Forget(control);
    if (Belongs(Of(m_mouseFocus), control)) {
        SetMouseFocus(nullptr);
        m_buttons = 0;
        m_clickButton = 0;
    }
    if (Belongs(Of(m_mouseOver), control))
        SetMouseOver(nullptr);
}

void ZRWidgetEventManager::ToolChanged(ZRWidget* control, uint32_t tool)
{
    // A new tool walks every control, and the pointer's cancelling is heard from inside that walk.
    ZRDeletionPoolsLock();
    ToolChangedOf(control, tool);
    ZRDeletionPoolsUnlock();
    ZRdeferredwork |= kZRDeferredWorkDeleteObjects;
}

void ZRWidgetEventManager::ToolChangedOf(ZRWidget* control, uint32_t tool)
{
    // Under an editing tool the release goes to the control's editing, never to the module: the
    // press ends now, or the next press in browse would be taken for its second button.
    ZRWidgetBase* focus = Of(m_mouseFocus);
    if (Belongs(focus, control) && !control->IsInRunMode()) {
        ZRAutoRef<ZRValueRef> keep(ZRValueRetain(focus->GetValue()));
        EndPress(control);
        Dispatch(focus, "OnMouseCancel");
    }
    if (ZRWidgetBase* root = Of(control->GetRootWidget()))
        root->ToolChanged(tool);
}

void ZRWidgetEventManager::GeometryChanged(ZRWidget* control)
{
    if (ZRWidgetBase* root = Of(control->GetRootWidget()))
        root->DispatchHandler("OnGeometryChanged", nullptr, 0, nullptr);
}

void ZRWidgetEventManager::LayerChanged(ZRWidget* control)
{
    if (ZRWidgetBase* root = Of(control->GetRootWidget()))
        root->DispatchHandler("OnLayerChanged", nullptr, 0, nullptr);
}

void ZRWidgetEventManager::ParentPropertyChanged(ZRWidget* control)
{
    if (ZRWidgetBase* root = Of(control->GetRootWidget()))
        root->Broadcast(kZRWidgetBroadcastSelfFirst, "OnParentPropertyChanged", nullptr, 0);
}

void ZRWidgetEventManager::VisibilityChanged(ZRWidget* control, bool visible)
{
    if (ZRWidgetBase* root = Of(control->GetRootWidget())) {
        ZRValueRef flag = visible ? kZRTrue : kZRFalse;
        root->DispatchHandler("OnVisibilityChanged", &flag, 1, nullptr);
    }
}

bool ZRWidgetEventManager::Paint(ZRWidget* control, ZRGContextRef context)
{
    ZRWidgetBase* root = Of(control->GetRootWidget());
    return root != nullptr && root->Paint(context);
}

void ZRWidgetEventManager::WidgetPlaced(ZRWidgetBase* child)
{
    ZRWidgetBase* over = Of(m_mouseOver);
    if (over != nullptr && over->IsInside(child) && child->GetHost() != nullptr)
        MouseMove(child->GetHost(), m_mouse.x, m_mouse.y);
    else if (over != nullptr && child->GetOwnerWidget() == over && child->GetHost() != nullptr)
        MouseMove(child->GetHost(), m_mouse.x, m_mouse.y);
}

void ZRWidgetEventManager::WidgetUnplaced(ZRWidgetBase* child)
{
    ZRWidgetBase* focus = Of(m_mouseFocus);
    if (focus != nullptr && focus->IsInside(child)) {
        ZRWidget* host = child->GetHost();
        EndPress(host);
        if (host != nullptr && host->IsInRunMode())
            Dispatch(child, "OnMouseCancel");
    }
    // The pointer is now over whatever the child covered: the child hears its leave and that
    // widget its enter. Where the pointer is not taken again (outside the browse tool), the owner
    // simply stands in.
    ZRWidgetBase* over = Of(m_mouseOver);
    if (over != nullptr && over->IsInside(child) && child->GetHost() != nullptr)
        MouseMove(child->GetHost(), m_mouse.x, m_mouse.y);
    over = Of(m_mouseOver);
    if (over != nullptr && over->IsInside(child))
        SetMouseOver(child->GetOwnerWidget());
}
