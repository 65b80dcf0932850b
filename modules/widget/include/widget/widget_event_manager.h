// The widget event manager: the one way the engine's pointer, key, tool and layout events reach
// widget modules. It finds the child widget under the pointer, tracks the widget the pointer is
// over and the one that holds it since a button went down, counts clicks, and calls the module
// handlers, passing an event a widget does not handle on to its owner. It also keeps the pointer
// state that modules read (positions, click button and count, the event target). One instance,
// made at engine open; engine thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/types.h"
#include "graphics/geometry.h"
#include "objects/object_handle.h"

class ZRWidget;
class ZRWidgetBase;
using ZRGContextRef = struct ZRGContextRecord*;

// The wheel keys the screen layer makes of wheel motion.
constexpr uint32_t kZRKeyWheelDown = 65308;
constexpr uint32_t kZRKeyWheelUp = 65309;
constexpr uint32_t kZRKeyWheelLeft = 65310;
constexpr uint32_t kZRKeyWheelRight = 65311;

class ZRWidgetEventManager {
public:
    ZRWidgetEventManager();
    ~ZRWidgetEventManager();

    // Entries for the widget control; "handled" answers.
    bool MouseMove(ZRWidget* control, float x, float y);
    bool MouseDown(ZRWidget* control, uint16_t button);
    bool MouseUp(ZRWidget* control, uint16_t button, bool releasedOutside);
    bool MouseDoubleDown(ZRWidget* control, uint16_t button);
    bool MouseDoubleUp(ZRWidget* control, uint16_t button);
    void MouseLeave(ZRWidget* control);
    bool KeyDown(ZRWidget* control, uint32_t key);
    void Timer(ZRWidget* control, ZRValueRef widget);
    void WidgetOpened(ZRWidget* control);
    void WidgetClosed(ZRWidget* control);
    void ToolChanged(ZRWidget* control, uint32_t tool);
    void GeometryChanged(ZRWidget* control);
    void LayerChanged(ZRWidget* control);
    void ParentPropertyChanged(ZRWidget* control);
    void VisibilityChanged(ZRWidget* control, bool visible);
    bool Paint(ZRWidget* control, ZRGContextRef context);
    void WidgetPlaced(ZRWidgetBase* child);
    void WidgetUnplaced(ZRWidgetBase* child);
    // Forgets every widget of the control (its root is going).
    void ControlGone(ZRWidget* control);

    // Readers for the widget library.
    ZRGPoint GetMousePosition() const { return m_mouse; }
    ZRGPoint GetClickPosition() const { return m_click; }
    uint32_t GetClickButton() const { return m_clickButton; }
    uint32_t GetClickCount() const { return m_clickCount; }
    // The event target (borrowed), or null.
    ZRValueRef GetTarget() const { return m_target.Get(); }
    // Sets the target, which the manager holds while it is the target, so that a widget let go
    // during the event stays readable; hands the caller the previous one.
    ZRAutoRef<ZRValueRef> SetTarget(ZRValueRef target);

private:
    // Passes the event from the widget up its owners while each passes it on.
    bool Dispatch(ZRWidgetBase* widget, const char* event, ZRValueRef* arguments = nullptr, uint32_t count = 0);
    // Every widget up to the root gets the event.
    void Notify(ZRWidgetBase* widget, const char* event);
    void Enter(ZRWidgetBase* widget);
    void Leave(ZRWidgetBase* widget);
    bool Press(ZRWidgetBase* widget, uint16_t button);
    bool Release(ZRWidgetBase* widget, uint16_t button);
    void Cancel(ZRWidgetBase* widget);
    void EndPress(ZRWidget* host);
    bool Belongs(ZRWidgetBase* widget, ZRWidget* control) const;
    void SetMouseOver(ZRWidgetBase* widget);
    void SetMouseFocus(ZRWidgetBase* widget);
    void Forget(ZRWidget* control);
    // The bodies of WidgetClosed and ToolChanged, run with deleted objects kept allocated.
    void Closed(ZRWidget* control);
    void ToolChangedOf(ZRWidget* control, uint32_t tool);

    ZRGPoint m_mouse;
    ZRGPoint m_click;
    uint32_t m_clickTime = 0;
    uint32_t m_clickCount = 0;
    uint32_t m_clickButton = 0;
    uint32_t m_buttons = 0;
    ZRValueRef m_mouseOver = nullptr;    // retained
    ZRValueRef m_mouseFocus = nullptr;   // retained
    ZRAutoRef<ZRValueRef> m_target;
    std::vector<ZRObjectHandle> m_open;  // the open widget controls
    uint32_t m_doubleClickInterval;
    uint16_t m_doubleClickDelta;
};

// The engine's one manager; made on first use, released at engine close.
ZRWidgetEventManager& ZRWidgetEventManagerGet();
// The manager when there is one, without making it.
ZRWidgetEventManager* ZRWidgetEventManagerPeek();
void ZRWidgetEventManagerDestroy();
