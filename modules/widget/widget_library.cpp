// The native side of the widget module: what widget module code asks of the engine about itself
// (its geometry, font, colours, name), of the pointer, of its child widgets and their properties,
// of native views and popups. Almost everything needs a current widget; a widget handed in must be
// the current widget's own child, an unplaced widget or a root widget. A widget without a host
// answers "No current widget." where the answer would have to come from a host.
#include <algorithm>
#include <cmath>

#include "canvas/canvas_font.h"
#include "canvas/canvas_values.h"
#include "controls/control.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "modules/engine_bridge.h"
#include "modules/script_instance.h"
#include "objects/native_layer.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "objects/stack.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "widget/widget_event_manager.h"
#include "widget/widget_object.h"
#include "widget/widget_popup.h"
#include "widgets/widget.h"

namespace {

// Turns the engine's current widget value into its payload. With no current widget it throws and
// returns null, so a caller simply returns, leaving its out parameter as it was and the error
// pending for the script. The result is not retained.
ZRWidgetBase* Current()
{
    ZRWidgetBase* widget = ZRWidgetFromValue(ZRcurrentwidget);
    if (widget == nullptr)
        ZRErrorCreateAndThrow(kZRWidgetNoCurrentWidgetErrorTypeInfo, nullptr);
    return widget;
}

// The widget when the current widget may act on it.
ZRWidgetBase* Owned(ZRValueRef value)
{
    // An owner of null covers both unplaced widgets and root widgets, and a value that is no
    // widget fails first. If A holds B and B holds C, code running in A may act on B but gets the
    // error for C, whose owner is B. An ownerless widget passes even while no widget is current.
    ZRWidgetBase* widget = ZRWidgetFromValue(value);
    if (widget == nullptr || (widget->GetOwner() != nullptr && widget->GetOwner() != ZRcurrentwidget)) {
        ZRErrorCreateAndThrow(kZRWidgetNoCurrentWidgetErrorTypeInfo, nullptr);
        return nullptr;
    }
    return widget;
}

// Made to wrap Current() or Owned(): a null widget means one of them has already thrown, so null
// is passed on without a second error. The error is thrown here just for a real widget that has no
// host, such as an unplaced child.
ZRWidget* HostOf(ZRWidgetBase* widget)
{
    ZRWidget* host = widget != nullptr ? widget->GetHost() : nullptr;
    if (widget != nullptr && host == nullptr)
        ZRErrorCreateAndThrow(kZRWidgetNoCurrentWidgetErrorTypeInfo, nullptr);
    return host;
}

// Gives the caller a new reference, or null when the value cannot be created. The callers store
// the answer directly, so a failed creation puts null into their out parameter. MakePoint and
// MakeNumber follow the same rule.
ZRValueRef MakeRectangle(const ZRGRectangle& rect)
{
    ZRCanvasRectangleRef out = nullptr;
    return ZRCanvasRectangleCreate(rect, &out) ? out : nullptr;
}

ZRValueRef MakePoint(ZRGPoint point)
{
    ZRCanvasPointRef out = nullptr;
    return ZRCanvasPointCreate(point, &out) ? out : nullptr;
}

ZRValueRef MakeNumber(double value)
{
    ZRNumberRef out = nullptr;
    return ZRNumberCreateWithReal(value, &out) ? out : nullptr;
}

// A host without a native layer is an ordinary case: it gives null and throws nothing. The
// accessors built on this then leave their out parameter unchanged, or drop the value to be set.
ZRNativeLayer* LayerOf(ZRWidget* host)
{
    return host != nullptr ? host->GetNativeLayer() : nullptr;
}

// The platform window of the host's stack (an X window id on X), null while it has none.
void* StackViewOf(ZRWidget* host)
{
    // The cast gives null both for a missing stack and for an object that is not a stack, so the
    // one test below covers the two cases as well as a stack with no window yet.
    auto* stack = dynamic_cast<ZRStack*>(host->GetStack().Get());
    if (stack == nullptr || stack->GetWindow() == nullptr || ZRscreen == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(ZRscreen->GetNativeView(stack->GetWindow()));
}

}  // namespace

extern "C" {

// --- The current widget ---

void ZRWidgetExecRedrawAll()
{
    if (ZRWidgetBase* widget = Current())
        widget->RedrawAll();
}

void ZRWidgetExecScheduleTimerIn(double seconds)
{
    if (ZRWidgetBase* widget = Current())
        widget->ScheduleTimer(seconds);
}

void ZRWidgetExecCancelTimer()
{
    if (ZRWidgetBase* widget = Current())
        widget->CancelTimer();
}

// Tool 1 is browse, the one tool that does not count as editing. The answer comes from a global,
// so this works without a current widget.
void ZRWidgetEvalInEditMode(bool* out)
{
    *out = ZRtool != 1;
}

void ZRWidgetExecTriggerAll()
{
    if (ZRWidgetBase* widget = Current())
        widget->TriggerAll();
}

// Needs no current widget and makes no ownership check, unlike the property calls further down. A
// value that is not a widget is ignored without an error.
void ZRWidgetExecTriggerAllInWidget(ZRValueRef widget)
{
    if (ZRWidgetBase* base = ZRWidgetFromValue(widget))
        base->TriggerAll();
}

void ZRWidgetGetMyScriptObject(ZRValueRef* out)
{
    ZRWidgetBase* widget = Current();
    if (widget == nullptr)
        return;
    // Just a root widget stands for a control of its own. A placed child does reach a host through
    // its owner, but that control belongs to the root, so the child gets the error instead of
    // someone else's object.
    ZRWidget* host = widget->IsRoot() ? widget->GetHost() : nullptr;
    if (host == nullptr) {
        ZRErrorCreateAndThrow(kZRWidgetNoCurrentWidgetErrorTypeInfo, nullptr);
        return;
    }
    ZREngineScriptObjectCreate(host, 0, out);
}

void ZRWidgetGetMyName(ZRStringRef* out)
{
    ZRWidget* host = HostOf(Current());
    if (host == nullptr)
        return;
    // A control without a name answers the empty string, so the script gets a string either way.
    // The string is borrowed from the name or is a shared constant, hence the retain for the
    // caller.
    ZRNameRef name = host->GetName();
    *out = static_cast<ZRStringRef>(ZRValueRetain(name != nullptr ? ZRNameGetString(name) : kZREmptyString));
}

void ZRWidgetGetMyRectangle(ZRValueRef* out)
{
    if (ZRWidgetBase* widget = Current())
        *out = MakeRectangle(widget->GetFrame());
}

// The same size as the rectangle above but with the origin moved to zero, which makes it the
// widget's own coordinates. A child with the frame 10,20,100,50 has the bounds 0,0,100,50.
void ZRWidgetGetMyBounds(ZRValueRef* out)
{
    if (ZRWidgetBase* widget = Current()) {
        ZRGRectangle frame = widget->GetFrame();
        *out = MakeRectangle(ZRGRectangle{{0, 0}, frame.size});
    }
}

void ZRWidgetGetMyWidth(ZRValueRef* out)
{
    if (ZRWidgetBase* widget = Current())
        *out = MakeNumber(widget->GetFrame().size.width);
}

void ZRWidgetGetMyHeight(ZRValueRef* out)
{
    if (ZRWidgetBase* widget = Current())
        *out = MakeNumber(widget->GetFrame().size.height);
}

void ZRWidgetGetMyFont(ZRValueRef* out)
{
    ZRWidgetBase* widget = Current();
    // A child widget gets no font and no error: the out parameter keeps the value it came with. A
    // root widget whose host is gone does get the error, from HostOf.
    if (widget == nullptr || !widget->IsRoot())
        return;
    ZRWidget* host = HostOf(widget);
    ZRFont* font = nullptr;
    if (host == nullptr || !host->CopyFont(&font))
        return;
    ZRCanvasFontRef made = nullptr;
    if (ZRCanvasFontCreateWithFont(font, &made))
        *out = made;
    // CopyFont handed over a reference, which has to be given back whether or not the canvas font
    // could be made from it.
    ZRFontRelease(font);
}

void ZRWidgetGetMyEnabled(bool* out)
{
    if (ZRWidgetBase* widget = Current())
        *out = !widget->GetDisabled();
}

void ZRWidgetGetMyDisabled(bool* out)
{
    if (ZRWidgetBase* widget = Current())
        *out = widget->GetDisabled();
}

// The scale is fixed at 1, but a host is still required, so an unplaced child gets the error
// rather than a number.
void ZRWidgetGetMyPixelScale(float* out)
{
    if (HostOf(Current()) != nullptr)
        *out = 1.0f;
}

void ZRWidgetEvalThisWidget(ZRValueRef* out)
{
    if (ZRWidgetBase* widget = Current())
        *out = ZRValueRetain(widget->GetValue());
}

void ZRWidgetEvalTheTarget(ZRValueRef* out)
{
    if (Current() == nullptr)
        return;
    // The event manager sets the target around the handlers it sends and puts the earlier one back
    // afterwards. Outside of that it can be null, which the script sees as the null value. The
    // manager keeps its own reference, so the caller is given another.
    ZRValueRef target = ZRWidgetEventManagerGet().GetTarget();
    *out = ZRValueRetain(target != nullptr ? target : kZRNull);
}

void ZRWidgetEvalMyChildren(ZRProperListRef* out)
{
    if (ZRWidgetBase* widget = Current())
        widget->CopyChildren(out);
}

void ZRWidgetGetMouseButtonState()
{
    Current();
}

// --- The pointer ---

void ZRWidgetGetMousePosition(bool current, ZRValueRef* out)
{
    ZRWidgetBase* widget = Current();
    if (widget == nullptr)
        return;
    // With current set, the position is read from the engine's globals as they are now; otherwise
    // it is the one the event manager took from its last routed move. Both are card coordinates
    // and need mapping. For a child at 30,40 in a root at 100,100, the card point 150,160 becomes
    // 20,20.
    ZRGPoint point =
        current ? ZRGPoint{float(ZRmousex), float(ZRmousey)} : ZRWidgetEventManagerGet().GetMousePosition();
    *out = MakePoint(widget->MapPointFromHost(point));
}

void ZRWidgetGetClickPosition(bool current, ZRValueRef* out)
{
    ZRWidgetBase* widget = Current();
    if (widget == nullptr)
        return;
    ZRGPoint point =
        current ? ZRGPoint{float(ZRclickx), float(ZRclicky)} : ZRWidgetEventManagerGet().GetClickPosition();
    *out = MakePoint(widget->MapPointFromHost(point));
}

// The manager sets its click button at the first press and clears it after the "OnClick" dispatch,
// but already before "OnMouseCancel". A handler that wants the button must therefore read it
// during the down, up or click event.
void ZRWidgetGetClickButton(bool current, uint32_t* out)
{
    if (Current() == nullptr)
        return;
    if (current) {
        ZRErrorThrowGeneric(ZRSTR("'the current click button' is not implemented yet"));
        return;
    }
    *out = ZRWidgetEventManagerGet().GetClickButton();
}

// The manager adds one when a press comes within the double click interval and distance of the
// press before, else it starts again at 1. With a distance of 4, a press at 10,10 followed in time
// by one at 13,12 counts 2, while one at 15,10 counts 1.
void ZRWidgetGetClickCount(bool current, uint32_t* out)
{
    if (Current() == nullptr)
        return;
    if (current) {
        ZRErrorThrowGeneric(ZRSTR("'the current click count' is not implemented yet"));
        return;
    }
    *out = ZRWidgetEventManagerGet().GetClickCount();
}

// No screen layer here reports touches, so no touch is ever active.
void ZRWidgetGetTouchId(ZRValueRef* out)
{
    if (Current() != nullptr)
        *out = ZRValueRetain(kZRNull);
}

void ZRWidgetGetTouchPosition(ZRValueRef* out)
{
    if (Current() != nullptr)
        *out = ZRValueRetain(kZRNull);
}

void ZRWidgetGetNumberOfTouches(uint32_t* out)
{
    if (Current() != nullptr)
        *out = 0;
}

void ZRWidgetGetPositionOfTouch(ZRValueRef, ZRValueRef* out)
{
    if (Current() != nullptr)
        *out = ZRValueRetain(kZRNull);
}

void ZRWidgetGetTouchIDs(ZRValueRef* out)
{
    if (Current() != nullptr)
        *out = ZRValueRetain(kZRNull);
}

// --- Child widgets ---

void ZRWidgetEvalANewWidget(ZRStringRef kind, ZRValueRef* out)
{
    // Creating a widget needs no current widget. The new one has no owner, so Owned accepts it and
    // a script can set its properties and rectangle before placing it. If the name or the widget
    // cannot be made, the out parameter is left as the creation call left it.
    ZRAutoRef<ZRNameRef> name;
    if (ZRNameCreate(kind, name.Out()))
        ZRChildWidgetCreate(name.Get(), out);
}

// Without a relative widget and with below false, the child goes on top of the current widget's
// other children.
void ZRWidgetExecPlaceWidget(ZRValueRef widget)
{
    if (ZRWidgetBase* current = Current())
        current->PlaceChild(widget, nullptr, false);
}

void ZRWidgetExecPlaceWidgetAt(ZRValueRef widget, bool atBottom)
{
    if (ZRWidgetBase* current = Current())
        current->PlaceChild(widget, nullptr, atBottom);
}

// Here the flag picks the side of the other child. A null other would make PlaceChild read the
// same flag as top or bottom of the whole list.
void ZRWidgetExecPlaceWidgetRelative(ZRValueRef widget, bool below, ZRValueRef other)
{
    if (ZRWidgetBase* current = Current())
        current->PlaceChild(widget, other, below);
}

void ZRWidgetExecUnplaceWidget(ZRValueRef widget)
{
    if (ZRWidgetBase* current = Current())
        current->UnplaceChild(widget);
}

void ZRWidgetPostToOwner(ZRStringRef message, ZRProperListRef arguments)
{
    ZRWidgetBase* current = Current();
    if (current == nullptr)
        return;
    // Without an owner there is nobody to hear the message.
    ZRWidgetBase* owner = current->GetOwnerWidget();
    if (owner == nullptr)
        return;
    // The message "Changed" becomes the handler name "OnChanged".
    ZRStringRef text;
    if (!ZRStringFormat(&text, "On%@", message))
        return;
    ZRAutoRef<ZRNameRef> name;
    // On success the call takes over the string. On failure the string is still held here and must
    // be released before returning.
    if (!ZRNameCreateAndRelease(text, name.Out())) {
        ZRValueRelease(text);
        return;
    }
    // The owner's handler can run any script, including one that drops the owner, so a reference
    // keeps the payload valid until the call is back.
    ZRAutoRef<ZRValueRef> keep(ZRValueRetain(owner->GetValue()));
    // The target holds a reference to the posting widget too, so it outlives a handler that
    // unplaces it. The earlier target comes back with its own reference and is restored below even
    // when the handler fails, since posts can happen inside another event's dispatch.
    ZRAutoRef<ZRValueRef> previous = ZRWidgetEventManagerGet().SetTarget(current->GetValue());
    owner->CallHandlerWithList(name.Get(), arguments);
    ZRWidgetEventManagerGet().SetTarget(previous.Get());
}

// --- Properties of widgets ---

void ZRWidgetGetPropertyOfWidget(ZRStringRef property, ZRValueRef widget, ZRValueRef* out)
{
    // Owned comes first, so a refused widget has its error thrown before a name is made. The
    // property is then read straight from the module instance of the other widget.
    ZRWidgetBase* base = Owned(widget);
    ZRAutoRef<ZRNameRef> name;
    if (base != nullptr && ZRNameCreate(property, name.Out()))
        ZRScriptGetPropertyOfInstance(base->GetInstance(), name.Get(), out);
}

void ZRWidgetSetPropertyOfWidget(ZRValueRef value, ZRStringRef property, ZRValueRef widget)
{
    ZRWidgetBase* base = Owned(widget);
    ZRAutoRef<ZRNameRef> name;
    // The module is handed the null value in place of a null pointer, so its setter receives a
    // real value.
    if (base != nullptr && ZRNameCreate(property, name.Out()))
        ZRScriptSetPropertyOfInstance(base->GetInstance(), name.Get(), value != nullptr ? value : kZRNull);
}

void ZRWidgetGetRectangleOfWidget(ZRValueRef widget, ZRValueRef* out)
{
    if (ZRWidgetBase* base = Owned(widget))
        *out = MakeRectangle(base->GetFrame());
}

// For a root widget SetFrame moves the host control on its card; for a child it changes the frame
// inside the owner. The setters for width, height and location below end in the same call and
// share this.
void ZRWidgetSetRectangleOfWidget(ZRValueRef rectangle, ZRValueRef widget)
{
    if (ZRWidgetBase* base = Owned(widget))
        base->SetFrame(ZRCanvasRectangleGetGRectangle(static_cast<ZRCanvasRectangleRef>(rectangle)));
}

void ZRWidgetGetWidthOfWidget(ZRValueRef widget, float* out)
{
    if (ZRWidgetBase* base = Owned(widget))
        *out = base->GetFrame().size.width;
}

void ZRWidgetGetHeightOfWidget(ZRValueRef widget, float* out)
{
    if (ZRWidgetBase* base = Owned(widget))
        *out = base->GetFrame().size.height;
}

void ZRWidgetSetWidthOfWidget(float width, ZRValueRef widget)
{
    if (ZRWidgetBase* base = Owned(widget)) {
        ZRGRectangle frame = base->GetFrame();
        // Resizing keeps the centre in place, as the location of a widget is its centre. At x 10
        // and width 100 the centre is 60; a new width of 60 gives x = 10 + 50 - 30 = 30, whose
        // centre is 60 again. This must be worked out before the old width is overwritten.
        frame.origin.x = frame.origin.x + frame.size.width / 2 - width / 2;
        frame.size.width = width;
        base->SetFrame(frame);
    }
}

void ZRWidgetSetHeightOfWidget(float height, ZRValueRef widget)
{
    if (ZRWidgetBase* base = Owned(widget)) {
        ZRGRectangle frame = base->GetFrame();
        // The same about the vertical centre: y 20 and height 40 changed to height 80 give y = 20
        // + 20 - 40 = 0, and the centre stays at 40.
        frame.origin.y = frame.origin.y + frame.size.height / 2 - height / 2;
        frame.size.height = height;
        base->SetFrame(frame);
    }
}

void ZRWidgetGetLocationOfWidget(ZRValueRef widget, ZRValueRef* out)
{
    if (ZRWidgetBase* base = Owned(widget)) {
        // The location is the centre of the frame: an origin of 10,20 with the size 100,50 answers
        // 60,45.
        ZRGRectangle frame = base->GetFrame();
        *out = MakePoint(ZRGPoint{frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    }
}

void ZRWidgetSetLocationOfWidget(ZRValueRef point, ZRValueRef widget)
{
    if (ZRWidgetBase* base = Owned(widget)) {
        ZRGPoint centre = ZRCanvasPointGetGPoint(static_cast<ZRCanvasPointRef>(point));
        ZRGRectangle frame = base->GetFrame();
        // The size stays and the origin is found back from the centre. A widget of 100 by 40 sent
        // to 200,100 gets the origin 150,80, which the location getter turns into 200,100 again.
        frame.origin.x = centre.x - frame.size.width / 2;
        frame.origin.y = centre.y - frame.size.height / 2;
        base->SetFrame(frame);
    }
}

void ZRWidgetGetEnabledOfWidget(ZRValueRef widget, bool* out)
{
    if (ZRWidgetBase* base = Owned(widget))
        *out = !base->GetDisabled();
}

void ZRWidgetGetDisabledOfWidget(ZRValueRef widget, bool* out)
{
    if (ZRWidgetBase* base = Owned(widget))
        *out = base->GetDisabled();
}

// Enabled has no state of its own: it is the disabled bit turned around, so the two setters
// overwrite each other.
void ZRWidgetSetEnabledOfWidget(bool enabled, ZRValueRef widget)
{
    if (ZRWidgetBase* base = Owned(widget))
        base->SetDisabled(!enabled);
}

void ZRWidgetSetDisabledOfWidget(bool disabled, ZRValueRef widget)
{
    if (ZRWidgetBase* base = Owned(widget))
        base->SetDisabled(disabled);
}

void ZRWidgetGetAnnotationOfWidget(ZRStringRef name, ZRValueRef widget, ZRValueRef* out)
{
    // GetAnnotation lends its value and answers the null value for an unknown name, so there is
    // something to retain in both cases.
    if (ZRWidgetBase* base = Owned(widget))
        *out = ZRValueRetain(base->GetAnnotation(name));
}

void ZRWidgetSetAnnotationOfWidget(ZRValueRef value, ZRStringRef name, ZRValueRef widget)
{
    if (ZRWidgetBase* base = Owned(widget))
        base->SetAnnotation(name, value != nullptr ? value : kZRNull);
}

// --- Native layers ---

void ZRWidgetGetNativeLayerOfWidget(ZRValueRef widget, void** out)
{
    // A placed child reaches the host of its root, so the widgets of one tree share a single
    // native view. Setting it through a child replaces it for the whole control.
    if (ZRWidget* host = HostOf(Owned(widget)))
        *out = host->GetNativeView();
}

void ZRWidgetGetMyNativeLayer(void** out)
{
    if (ZRWidget* host = HostOf(Current()))
        *out = host->GetNativeView();
}

void ZRWidgetSetNativeLayerOfWidget(void* view, ZRValueRef widget)
{
    if (ZRWidget* host = HostOf(Owned(widget)))
        host->SetNativeLayer(view);
}

void ZRWidgetSetMyNativeLayer(void* view)
{
    if (ZRWidget* host = HostOf(Current()))
        host->SetNativeLayer(view);
}

void ZRWidgetGetNativeLayerCanRenderToContext(ZRValueRef widget, bool* out)
{
    // Two outcomes leave the out parameter untouched: no host, which also throws, and a host
    // without a native layer, which is silent.
    if (ZRNativeLayer* layer = LayerOf(HostOf(Owned(widget))))
        *out = layer->GetCanRenderToContext();
}

void ZRWidgetGetMyNativeLayerCanRenderToContext(bool* out)
{
    if (ZRNativeLayer* layer = LayerOf(HostOf(Current())))
        *out = layer->GetCanRenderToContext();
}

void ZRWidgetSetNativeLayerCanRenderToContext(bool flag, ZRValueRef widget)
{
    if (ZRNativeLayer* layer = LayerOf(HostOf(Owned(widget))))
        layer->SetCanRenderToContext(flag);
}

void ZRWidgetSetMyNativeLayerCanRenderToContext(bool flag)
{
    if (ZRNativeLayer* layer = LayerOf(HostOf(Current())))
        layer->SetCanRenderToContext(flag);
}

void ZRWidgetGetStackNativeViewOfWidget(ZRValueRef widget, void** out)
{
    // A host whose stack has no window yet answers null without an error; a widget without a host
    // throws and writes nothing.
    if (ZRWidget* host = HostOf(Owned(widget)))
        *out = StackViewOf(host);
}

void ZRWidgetGetMyStackNativeView(void** out)
{
    if (ZRWidget* host = HostOf(Current()))
        *out = StackViewOf(host);
}

// No screen has a display to hand out.

void ZRWidgetGetStackNativeDisplayOfWidget(ZRValueRef widget, void** out)
{
    // The display is null either way; the host is looked up so that a widget without one still
    // gets its error.
    if (HostOf(Owned(widget)) != nullptr)
        *out = nullptr;
}

void ZRWidgetGetMyStackNativeDisplay(void** out)
{
    if (HostOf(Current()) != nullptr)
        *out = nullptr;
}

// --- Geometry ---

void ZRWidgetEvalIsPointWithinRect(ZRValueRef point, ZRValueRef rectangle, bool* out)
{
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so
    // rectangles side by side share no point. In 0,0,10,10 the point 0,0 is inside and 10,5 is
    // outside. A rectangle of zero width or height contains nothing. No current widget is needed.
    ZRGPoint p = ZRCanvasPointGetGPoint(static_cast<ZRCanvasPointRef>(point));
    ZRGRectangle r = ZRCanvasRectangleGetGRectangle(static_cast<ZRCanvasRectangleRef>(rectangle));
    *out =
        r.origin.x <= p.x && p.x < r.origin.x + r.size.width && r.origin.y <= p.y && p.y < r.origin.y + r.size.height;
}

void ZRWidgetEvalIsPointNotWithinRect(ZRValueRef point, ZRValueRef rectangle, bool* out)
{
    // The out parameter first receives the opposite answer and is then turned around, so both
    // tests agree on the edges.
    ZRWidgetEvalIsPointWithinRect(point, rectangle, out);
    *out = !*out;
}

}  // extern "C"
