// Widgets on the module side: a widget value ("com.quorvane.widget.Widget") holds one instance of a
// widget module. A root widget stands for a widget control of a card (its host); a child widget is
// placed inside another widget, with a frame in its owner's coordinates. Every call the engine
// makes into widget module code goes through here, and so do the child tree, timers, annotations,
// painting and hit testing. Engine thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "graphics/geometry.h"
#include "modules/script_module.h"
#include "objects/object_handle.h"
#include "objects/rectangle.h"

class ZRObject;
class ZRWidget;
using ZRGContextRef = struct ZRGContextRecord*;

extern "C" {
// The widget value type and the widget module's error types; zero until the module starts.
extern ZRTypeInfoRef kZRWidgetTypeInfo;
extern ZRTypeInfoRef kZRWidgetNoCurrentWidgetErrorTypeInfo;
extern ZRTypeInfoRef kZRWidgetSizeFormatErrorTypeInfo;
bool ZRWidgetModuleInitialize();
void ZRWidgetModuleFinalize();
ZRTypeInfoRef ZRWidgetTypeInfo();
}

// The order in which a broadcast visits a widget and its children.
enum ZRWidgetBroadcastOrder : uint32_t {
    kZRWidgetBroadcastSelfFirst = 0,
    kZRWidgetBroadcastChildrenFirst = 1,
    kZRWidgetBroadcastSelfThenChildrenReversed = 2,
    kZRWidgetBroadcastChildrenReversedThenSelf = 3,
};

// The payload of a widget value. One record serves root and child widgets alike, so that a root
// widget asked for a child's fields (frame, disabled bit) answers from its host instead of
// writing past what it holds.
class ZRWidgetBase {
public:
    bool IsRoot() const { return m_root; }
    // The host control: a root widget's own (null once it is gone), else the owner's host; null
    // for an unplaced child.
    ZRWidget* GetHost() const;
    // The owner (not retained); null for a root widget and an unplaced child.
    ZRValueRef GetOwner() const { return m_owner; }
    ZRWidgetBase* GetOwnerWidget() const;
    ZRValueRef GetValue() const { return m_self; }
    ZRScriptInstanceRef GetInstance() const { return m_instance; }
    // Root: the host's rectangle (card coordinates); child: its frame (owner coordinates).
    ZRGRectangle GetFrame() const;
    bool GetDisabled() const;

    // Calls a handler of the module the engine needs an answer from ("OnCreate", "OnLoad",
    // "OnSave", "OnPaint", element properties) with script access locked. A failure is reported
    // through the host, or dropped without one. *result (when given) holds a reference.
    bool CallHandler(const char* name, ZRValueRef* arguments, uint32_t count, ZRValueRef* result);
    // Calls a lifecycle or event handler with the host as the engine's target and its stack as
    // the default stack. A failure is reported through the host; without one it stays pending.
    bool DispatchHandler(const char* name, ZRValueRef* arguments, uint32_t count, ZRValueRef* result);
    bool DispatchHandlerNamed(ZRNameRef name, ZRValueRef* arguments, uint32_t count, ZRValueRef* result);
    // Dispatches with the list's elements as the arguments.
    bool CallHandlerWithList(ZRNameRef name, ZRProperListRef arguments);
    // An event: passes (true in *passes) when the module has no such handler, or the handler
    // answered true.
    bool SendEvent(const char* name, ZRValueRef* arguments, uint32_t count, bool* passes);
    // Dispatches to the widget and its descendants; failures make the answer false but the walk
    // goes on.
    bool Broadcast(ZRWidgetBroadcastOrder order, const char* name, ZRValueRef* arguments, uint32_t count);
    // Whether the module defines a public handler of that name.
    bool DefinesHandler(const char* name) const;

    // "OnOpen" to the tree, then "OnAttach" (and the host's native layer attaches).
    bool Open();
    // Detaches the native layer, "OnDetach" (a failure stops the close), closes the children from
    // the top down, "OnClose", and cancels a pending timer while the host is open.
    bool Close();
    // "OnStartEditing" to the tree for a tool other than browse; "OnStopEditing" for browse, after
    // which a timer that fell due meanwhile runs again.
    void ToolChanged(uint32_t tool);
    // Paints the widget and its children into the context, each clipped to its frame and in its
    // own coordinates, through "this canvas".
    bool Paint(ZRGContextRef context);
    // The innermost widget under the point (owner coordinates), or null.
    ZRWidgetBase* HitTest(ZRGPoint point);

    // The child tree. below means at the bottom (without relative) or under the relative child.
    bool PlaceChild(ZRValueRef child, ZRValueRef relative, bool below);
    bool UnplaceChild(ZRValueRef child);
    // An immutable list of the children, bottom first.
    bool CopyChildren(ZRProperListRef* out) const;
    const std::vector<ZRValueRef>& GetChildren() const { return m_children; }
    // Whether this widget is other or lies inside it.
    bool IsInside(const ZRWidgetBase* other) const;

    // Child fields; a root widget changes its host control instead.
    bool SetFrame(const ZRGRectangle& frame);
    bool SetDisabled(bool disabled);

    // Values stored on the widget by name (case-sensitive); the null value when none.
    ZRValueRef GetAnnotation(ZRStringRef name) const;
    bool SetAnnotation(ZRStringRef name, ZRValueRef value);

    // Timers: "internal" to the host with the widget as its parameter.
    void ScheduleTimer(double seconds);
    void CancelTimer();
    void FireTimer();

    // Between the widget's coordinates and card coordinates.
    ZRGPoint MapPointToHost(ZRGPoint point) const;
    ZRGPoint MapPointFromHost(ZRGPoint point) const;
    // Redraws the host's rectangle (nothing for an unplaced child).
    void RedrawAll();
    // Marks the root's host changed for property listeners.
    void TriggerAll();
    // The widget or one of its owners defines a touch handler.
    bool HandlesTouches() const;

    // Releases what the widget holds ("OnDestroy" first); the value's destroy callback.
    void Destroy();

private:
    friend bool ZRWidgetCreate(ZRWidget* host, ZRNameRef kind, ZRValueRef* out);
    bool CreateInstance(ZRNameRef kind);
    bool CloseChildren();
    void ReportFailure();
    bool HostIsOpen() const;

    bool m_root = false;
    ZRValueRef m_self = nullptr;
    ZRScriptInstanceRef m_instance = nullptr;
    std::vector<ZRValueRef> m_children;                             // retained
    std::vector<std::pair<ZRStringRef, ZRValueRef>> m_annotations;  // both retained
    uint8_t m_timerFlags = 0;
    ZRObjectHandle m_host;                 // root widgets
    ZRGRectangle m_frame{{0, 0}, {0, 0}};  // child widgets
    ZRValueRef m_owner = nullptr;          // not retained
    bool m_disabled = false;
};

// The payload of a widget value, or null for any other value.
ZRWidgetBase* ZRWidgetFromValue(ZRValueRef value);
// A root widget for the host control (with host) or an unplaced child widget (without): finds the
// loaded module of the kind ("unknown module '%{module}'"), makes an instance and runs "OnCreate".
// *out holds a reference.
bool ZRWidgetCreate(ZRWidget* host, ZRNameRef kind, ZRValueRef* out);
bool ZRRootWidgetCreate(ZRWidget* host, ZRNameRef kind, ZRValueRef* out);
bool ZRChildWidgetCreate(ZRNameRef kind, ZRValueRef* out);

// The widget whose module code runs, or null (not retained).
extern ZRValueRef ZRcurrentwidget;
// The calls the runtime makes around every run of widget code (installed when a control binds).
void* ZRWidgetEnterCallback(ZRScriptInstanceRef instance, void* host, ZRValueRef* arguments, uint32_t count);
void ZRWidgetLeaveCallback(ZRScriptInstanceRef instance, void* host, void* previous);
// The current widget's message to its owner widget, as the handler "On" + message (nothing for a
// widget without an owner); the owner reads the poster as its target meanwhile.
extern "C" void ZRWidgetPostToOwner(ZRStringRef message, ZRProperListRef arguments);

// A float rectangle as an engine rectangle: edges rounded outwards, sizes within 0..65535, the
// origin within the 16-bit range.
ZRRectangle ZRWidgetRectToEngineRect(const ZRGRectangle& rect);
// The module handler name for an element property: "GetXOfElement" / "SetXOfElement".
bool ZRWidgetMakeElementHandlerName(bool getter, ZRNameRef property, ZRNameRef* out);
// Whether the module has the element getter (one parameter) or setter (two); *type is the value's
// type (the getter's return type, the setter's second parameter's type).
bool ZRWidgetQueryElementProperty(ZRScriptModuleRef module, ZRNameRef property, bool getter, ZRTypeInfoRef* type);
