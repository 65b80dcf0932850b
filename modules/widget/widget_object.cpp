// Widget values and every call the engine makes into widget module code: creation ("OnCreate"),
// destruction ("OnDestroy"), lifecycle and event dispatch with the host as the engine's target, the
// child tree, timers, annotations, painting through "this canvas" and hit testing.
#include "widget/widget_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "canvas/canvas.h"
#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/hash.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "graphics/context.h"
#include "modules/engine_bridge.h"
#include "modules/script_instance.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "objects/native_layer.h"
#include "objects/object_handle.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "widget/widget_event_manager.h"
#include "widgets/widget.h"

// Each widget lives as the payload of a custom engine value and pairs a module instance with a
// place in a tree. A root holds a handle to its host control, while a child reaches that control
// by climbing its owners, so an unplaced child has none. The child list holds a reference to each
// child, and the pointer back to the owner holds none. Handler calls either lock script access, as
// creation and painting do, or redirect the engine's target to the host for their duration. The
// enter and leave callbacks bracket a run, keeping the current widget and the control's count of
// running handlers in step.
ZRTypeInfoRef kZRWidgetTypeInfo = nullptr;
ZRTypeInfoRef kZRWidgetNoCurrentWidgetErrorTypeInfo = nullptr;
ZRTypeInfoRef kZRWidgetSizeFormatErrorTypeInfo = nullptr;
ZRValueRef ZRcurrentwidget = nullptr;

namespace {

// The control each widget run under way counted a running handler on (none for a widget without a
// host), innermost last. The count comes off that control when the run ends, though the handler
// may have moved its widget away from it (a child its owner unplaced).
ZRObjectHandle runHosts[kZRScriptMaxNestedRuns];
// Counts runs deeper than the array as well, so that each leave still pairs with its enter; only
// levels below kZRScriptMaxNestedRuns have a slot.
uint32_t widgetRunsUnderway = 0;

// Pending means a message is queued on the screen. Deferred means the timer came due under a tool
// other than browse and waits for ToolChanged. The two are never set together.
constexpr uint8_t kTimerPending = 0x1;
constexpr uint8_t kTimerDeferred = 0x2;
constexpr uint32_t kToolBrowse = 1;

// Does not check the type, so the value must already be known to be a widget; ZRWidgetFromValue is
// the checked way in.
ZRWidgetBase* Payload(ZRValueRef value)
{
    return static_cast<ZRWidgetBase*>(ZRValueGetCustomPayload(reinterpret_cast<ZRCustomValueRef>(value)));
}

// The record was built with placement new inside the value's own memory, so its destructor has to
// be called by hand, after Destroy has let go of the instance, children and annotations.
void DestroyValue(ZRValueRef value)
{
    Payload(value)->Destroy();
    Payload(value)->~ZRWidgetBase();
}

// A copy is the same widget, not a second one: the caller's reference is either handed over or
// joined by another.
bool CopyValue(ZRValueRef value, bool release, ZRValueRef* out)
{
    *out = release ? value : ZRValueRetain(value);
    return true;
}

// Widgets are equal only by identity, which is why the hash below can be taken from the pointer
// alone.
bool EqualValue(ZRValueRef value, ZRValueRef other)
{
    return value == other;
}

uint32_t HashValue(ZRValueRef value)
{
    return ZRHashPointer(value);
}

bool DescribeValue(ZRValueRef, ZRStringRef* out)
{
    return ZRStringCreateWithCString("<widget>", out);
}

const ZRValueCustomCallbacks kWidgetCallbacks = {0,         DestroyValue,  CopyValue, EqualValue,
                                                 HashValue, DescribeValue, nullptr,   nullptr};

// Callers return this result directly as their own failure, or ignore it when only the pending
// error matters.
bool ThrowReason(const char* reason)
{
    ZRAutoRef<ZRStringRef> text;
    return ZRStringCreateWithCString(reason, text.Out()) && ZRErrorThrowGeneric(text.Get());
}

// The left and top edges belong to the frame, the right and bottom ones do not. With x 10 and
// width 5, 10 is inside and 15 is outside, so two frames that touch never both claim a point, and
// an empty frame claims none.
bool Contains(const ZRGRectangle& frame, ZRGPoint point)
{
    return frame.origin.x <= point.x && point.x < frame.origin.x + frame.size.width && frame.origin.y <= point.y &&
           point.y < frame.origin.y + frame.size.height;
}

}  // namespace

extern "C" {

// All three types exist afterwards or none does: the chain stops at the first failure and the
// finalizer drops whatever was made before it.
bool ZRWidgetModuleInitialize()
{
    ZRAutoRef<ZRStringRef> noWidget, sizeFormat;
    if (!ZRStringCreateWithCString("No current widget.", noWidget.Out()) ||
        !ZRStringCreateWithCString("Size must be a list of two numbers", sizeFormat.Out()) ||
        !ZRNamedErrorTypeInfoCreate(ZRNAME("com.quorvane.widget.NoCurrentWidgetError"), ZRNAME("widget"),
                                    noWidget.Get(), &kZRWidgetNoCurrentWidgetErrorTypeInfo) ||
        !ZRNamedErrorTypeInfoCreate(ZRNAME("com.quorvane.widget.WidgetSizeFormatError"), ZRNAME("widget"),
                                    sizeFormat.Get(), &kZRWidgetSizeFormatErrorTypeInfo) ||
        !ZRNamedCustomTypeInfoCreate(ZRNAME("com.quorvane.widget.Widget"), kZRNullTypeInfo, &kWidgetCallbacks,
                                     &kZRWidgetTypeInfo)) {
        ZRWidgetModuleFinalize();
        return false;
    }
    return true;
}

// Copes with a partly finished start and with a second call, since null entries are skipped and
// released ones are set to null. From then on ZRWidgetFromValue answers null and ZRWidgetCreate
// throws.
void ZRWidgetModuleFinalize()
{
    for (ZRTypeInfoRef* type :
         {&kZRWidgetTypeInfo, &kZRWidgetNoCurrentWidgetErrorTypeInfo, &kZRWidgetSizeFormatErrorTypeInfo}) {
        if (*type != nullptr)
            ZRValueRelease(*type);
        *type = nullptr;
    }
}

ZRTypeInfoRef ZRWidgetTypeInfo()
{
    return kZRWidgetTypeInfo;
}

}  // extern "C"

// Answers null for a null value, for a value of another type and while the module is not started,
// so callers can pass in any value.
ZRWidgetBase* ZRWidgetFromValue(ZRValueRef value)
{
    if (value == nullptr || kZRWidgetTypeInfo == nullptr || ZRValueGetTypeInfo(value) != kZRWidgetTypeInfo)
        return nullptr;
    return Payload(value);
}

// Whether a host is given decides for good if the widget is a root; a root can never be placed as
// a child later. On success the caller owns the one reference made here.
bool ZRWidgetCreate(ZRWidget* host, ZRNameRef kind, ZRValueRef* out)
{
    if (kZRWidgetTypeInfo == nullptr)
        return ThrowReason("widget module not started");
    ZRCustomValueRef value;
    if (!ZRValueCreateCustom(kZRWidgetTypeInfo, sizeof(ZRWidgetBase), &value))
        return false;
    // The record must be constructed before anything can release the value, because releasing the
    // last reference runs DestroyValue on this memory.
    auto* widget = new (Payload(value)) ZRWidgetBase();
    // Not retained: a widget holding a reference to itself would never be destroyed.
    widget->m_self = value;
    widget->m_root = host != nullptr;
    if (host != nullptr)
        widget->m_host = ZRObjectHandle(host);
    // When "OnCreate" fails, CreateInstance has already dropped the instance, so destroying the
    // value takes the short branch of Destroy and sends no "OnDestroy".
    if (!widget->CreateInstance(kind)) {
        ZRValueRelease(value);
        return false;
    }
    *out = value;
    return true;
}

bool ZRRootWidgetCreate(ZRWidget* host, ZRNameRef kind, ZRValueRef* out)
{
    return ZRWidgetCreate(host, kind, out);
}

bool ZRChildWidgetCreate(ZRNameRef kind, ZRValueRef* out)
{
    return ZRWidgetCreate(nullptr, kind, out);
}

// --- The record ---

ZRWidget* ZRWidgetBase::GetHost() const
{
    // The handle is resolved on each call and may give null once the control is gone, so callers
    // have to test the result even for a root.
    if (m_root)
        return static_cast<ZRWidget*>(m_host.Get());
    ZRWidgetBase* owner = GetOwnerWidget();
    return owner != nullptr ? owner->GetHost() : nullptr;
}

// The owner is a plain pointer without a reference. It stays valid because both UnplaceChild and
// the owner's Destroy clear it before the owner can go.
ZRWidgetBase* ZRWidgetBase::GetOwnerWidget() const
{
    return m_owner != nullptr ? Payload(m_owner) : nullptr;
}

// A child's frame is measured from its owner's top left corner. A root's is read live from the
// host's rectangle, and is empty when there is no host.
ZRGRectangle ZRWidgetBase::GetFrame() const
{
    if (!m_root)
        return m_frame;
    ZRWidget* host = GetHost();
    if (host == nullptr)
        return ZRGRectangle{{0, 0}, {0, 0}};
    const ZRRectangle& rect = host->GetRect();
    return ZRGRectangle{{float(rect.x), float(rect.y)}, {float(rect.width), float(rect.height)}};
}

// Tells only of the widget's own flag, or the host's for a root; a child inside a disabled owner
// still answers false here.
bool ZRWidgetBase::GetDisabled() const
{
    if (!m_root)
        return m_disabled;
    ZRWidget* host = GetHost();
    return host != nullptr && host->GetFlag(kZRObjectFlagDisabled);
}

// An unplaced widget counts as closed, which keeps timers and the opening and closing of children
// from running without a control.
bool ZRWidgetBase::HostIsOpen() const
{
    ZRWidget* host = GetHost();
    return host != nullptr && host->GetOpenCount() > 0;
}

// A widget counts as inside itself, so the answer is also true when other is this widget.
bool ZRWidgetBase::IsInside(const ZRWidgetBase* other) const
{
    for (const ZRWidgetBase* widget = this; widget != nullptr; widget = widget->GetOwnerWidget())
        if (widget == other)
            return true;
    return false;
}

// --- Instances and handler calls ---

bool ZRWidgetBase::CreateInstance(ZRNameRef kind)
{
    ZRScriptModuleRef module = nullptr;
    if (!ZRScriptLookupModule(kind, &module))
        return ZRErrorThrowGenericWithMessage(ZRSTR("unknown module '%{module}'"), "module", kind, nullptr);
    // A generic reason is thrown only when the engine left no error of its own, so that a more
    // exact one is not overwritten.
    if (!ZRScriptEnsureModuleIsUsable(module) || !ZRScriptCreateInstanceOfModule(module, &m_instance)) {
        if (!ZRErrorIsPending())
            ThrowReason("module is not usable");
        return false;
    }
    // Set before "OnCreate", so that even the first handler can be traced back to its widget by
    // the enter callback.
    ZRScriptSetInstanceHostPtr(m_instance, m_self);
    if (!CallHandler("OnCreate", nullptr, 0, nullptr)) {
        // Creation failures go to the caller, who decides what becomes of the control.
        ZRScriptReleaseInstance(m_instance);
        m_instance = nullptr;
        if (!ZRErrorIsPending())
            ThrowReason("widget could not be created");
        return false;
    }
    return true;
}

// Without a control to report to, the error is dropped; left pending it would surface in unrelated
// work later.
void ZRWidgetBase::ReportFailure()
{
    ZRWidget* host = GetHost();
    if (host != nullptr)
        host->ReportModuleError();
    else
        ZRErrorReset();
}

// The locked way to call a handler, used for "OnCreate" and "OnPaint". It leaves the engine's
// target alone, and a widget without an instance is a failure here, whereas DispatchHandlerNamed
// takes it as success.
bool ZRWidgetBase::CallHandler(const char* name, ZRValueRef* arguments, uint32_t count, ZRValueRef* result)
{
    if (m_instance == nullptr)
        return false;
    // The handler may let go of this widget (its owner unplacing it, say): it goes once the call is over.
    ZRAutoRef<ZRValueRef> keep(ZRValueRetain(m_self));
    // Only painting may reach its control's script: the other handlers called here run inside engine
    // work that walks objects (creating, reading, saving or cloning), which the drawing walks alone
    // allow for.
    const bool runs = strcmp(name, "OnPaint") == 0;
    // The two locks nest, and are undone in the opposite order whether or not the handler
    // succeeded.
    ZREngineLockScriptAccess();
    if (!runs)
        ZREngineLockScriptRuns();
    bool called = ZRScriptCallHandlerOfInstanceIfFound(m_instance, ZRNAME(name), arguments, count, result);
    if (!runs)
        ZREngineUnlockScriptRuns();
    ZREngineUnlockScriptAccess();
    // "OnCreate" of a widget being made reports to whoever makes it.
    if (!called && m_instance != nullptr && strcmp(name, "OnCreate") != 0)
        ReportFailure();
    return called;
}

// Adds to DispatchHandlerNamed only the holding back of deletions for lifecycle names. "OnTimer",
// for one, is not in the list and goes straight through.
bool ZRWidgetBase::DispatchHandler(const char* name, ZRValueRef* arguments, uint32_t count, ZRValueRef* result)
{
    // What the engine tells a widget of its life it tells from inside its walks over the controls
    // (opening or closing a card, moving or disabling a group, changing tools), which pass what
    // the scripts the module reaches delete: that stays allocated until the walks are over.
    static constexpr const char* kLifecycle[] = {"OnOpen",
                                                 "OnClose",
                                                 "OnAttach",
                                                 "OnDetach",
                                                 "OnStartEditing",
                                                 "OnStopEditing",
                                                 "OnLayerChanged",
                                                 "OnVisibilityChanged",
                                                 "OnGeometryChanged",
                                                 "OnParentPropertyChanged"};
    const bool lifecycle = std::any_of(std::begin(kLifecycle), std::end(kLifecycle),
                                       [name](const char* entry) { return strcmp(entry, name) == 0; });
    if (lifecycle)
        ZRDeletionPoolsLock();
    bool called = DispatchHandlerNamed(ZRNAME(name), arguments, count, result);
    // The deferred work bit is set only after unlocking, to ask for a later pass over what was
    // held back.
    if (lifecycle) {
        ZRDeletionPoolsUnlock();
        ZRdeferredwork |= kZRDeferredWorkDeleteObjects;
    }
    return called;
}

// Runs a handler on behalf of the host and puts the engine's target back afterwards. A failure has
// already been reported to the host when this returns false, so callers need not report it again.
bool ZRWidgetBase::DispatchHandlerNamed(ZRNameRef name, ZRValueRef* arguments, uint32_t count, ZRValueRef* result)
{
    // A literal's name that could not be made: out-of-memory is pending, a failure like any other.
    if (name == nullptr) [[unlikely]] {
        if (ZRWidget* host = GetHost())
            host->ReportModuleError();
        return false;
    }
    if (m_instance == nullptr)
        return true;
    // As in CallHandler: the widget outlives a handler that lets go of it.
    ZRAutoRef<ZRValueRef> keep(ZRValueRetain(m_self));
    ZRWidget* host = GetHost();
    // With no control there is nothing to act as the target, so script access is locked instead. A
    // failure stays pending for the caller, since there is no host to report it to.
    if (host == nullptr) {
        ZREngineLockScriptAccess();
        bool called = ZRScriptCallHandlerOfInstanceIfFound(m_instance, name, arguments, count, result);
        ZREngineUnlockScriptAccess();
        return called;
    }
    // Saved as handles rather than pointers, because the handler may delete the objects they stand
    // for.
    ZRObjectHandle oldTarget = ZRtarget;
    uint32_t oldPart = ZRtargetpart;
    ZRObjectHandle oldDefault = ZRdefaultstack;
    ZRObjectHandle hostStack = host->GetStack();
    ZRtarget = ZRObjectHandle(host);
    ZRtargetpart = 0;
    ZRdefaultstack = hostStack;
    bool called = ZRScriptCallHandlerOfInstanceIfFound(m_instance, name, arguments, count, result);
    // Target and part are put back whatever the handler did to them, unlike the default stack.
    ZRtarget = oldTarget;
    ZRtargetpart = oldPart;
    // A handler that chose a default stack of its own keeps it.
    if (ZRdefaultstack.Get() == hostStack.Get() && oldDefault.IsValid())
        ZRdefaultstack = oldDefault;
    if (!called)
        host->ReportModuleError();
    return called;
}

// Each element is retained for the length of the call, so the arguments survive even if the
// handler lets go of the list they came from. A null list means no arguments.
bool ZRWidgetBase::CallHandlerWithList(ZRNameRef name, ZRProperListRef arguments)
{
    uint32_t count = arguments != nullptr ? ZRProperListGetLength(arguments) : 0;
    std::vector<ZRValueRef> values;
    for (uint32_t i = 0; i < count; ++i)
        values.push_back(ZRValueRetain(ZRProperListFetchElementAtIndex(arguments, i)));
    bool called = DispatchHandlerNamed(name, values.data(), count, nullptr);
    for (ZRValueRef value : values)
        ZRValueRelease(value);
    return called;
}

bool ZRWidgetBase::DefinesHandler(const char* name) const
{
    if (m_instance == nullptr)
        return false;
    ZRNameRef handler = ZRNAME(name);
    // A name that cannot be made is answered as "not defined", and the error is cleared because
    // this is only a question.
    if (handler == nullptr) {
        ZRErrorReset();
        return false;
    }
    ZRTypeInfoRef signature;
    return ZRScriptQueryHandlerSignatureOfModule(ZRScriptGetModuleOfInstance(m_instance), handler, &signature);
}

// An event passes on when the widget has no handler for it or the handler returns exactly true. A
// handler that returns nothing, or any other value, stops it. The return value tells only whether
// the call itself went well.
bool ZRWidgetBase::SendEvent(const char* name, ZRValueRef* arguments, uint32_t count, bool* passes)
{
    *passes = true;
    if (!DefinesHandler(name))
        return true;
    ZRAutoRef<ZRValueRef> result;
    if (!DispatchHandler(name, arguments, count, result.Out()))
        return false;
    *passes = result.Get() == kZRTrue;
    return true;
}

// For a widget A with children B and C, the orders give A B C, A C B or C B A, and otherwise B C
// A. The same order is applied inside each child. A failing handler does not stop the rest; it
// only makes the result false.
bool ZRWidgetBase::Broadcast(ZRWidgetBroadcastOrder order, const char* name, ZRValueRef* arguments, uint32_t count)
{
    bool ok = true;
    bool selfFirst = order == kZRWidgetBroadcastSelfFirst || order == kZRWidgetBroadcastSelfThenChildrenReversed;
    bool reversed =
        order == kZRWidgetBroadcastSelfThenChildrenReversed || order == kZRWidgetBroadcastChildrenReversedThenSelf;
    if (selfFirst && !DispatchHandler(name, arguments, count, nullptr))
        ok = false;
    // The handlers may change the tree: walk a copy that keeps each child alive.
    std::vector<ZRAutoRef<ZRValueRef>> children;
    for (ZRValueRef child : m_children)
        children.emplace_back(ZRValueRetain(child));
    if (reversed)
        std::reverse(children.begin(), children.end());
    // A child that an earlier handler unplaced is still visited, because the copy and not the live
    // list is walked.
    for (auto& child : children)
        if (!Payload(child.Get())->Broadcast(order, name, arguments, count))
            ok = false;
    if (!selfFirst && !DispatchHandler(name, arguments, count, nullptr))
        ok = false;
    return ok;
}

// --- Lifecycle ---

bool ZRWidgetBase::Open()
{
    // The whole subtree hears "OnOpen" before this widget is told it is attached. A failure ends
    // the opening here, before the native layer is touched.
    if (!Broadcast(kZRWidgetBroadcastSelfFirst, "OnOpen", nullptr, 0))
        return false;
    if (!DispatchHandler("OnAttach", nullptr, 0, nullptr))
        return false;
    // Looked up only after the handlers have run, as they may have changed the host. Only a root
    // attaches the layer, so a child placed later does not attach it again.
    ZRWidget* host = GetHost();
    if (m_root && host != nullptr && host->GetNativeLayer() != nullptr)
        host->GetNativeLayer()->Attach();
    return true;
}

// Closes the last child first, and goes on after a failure so that one bad child does not leave
// its siblings open.
bool ZRWidgetBase::CloseChildren()
{
    bool ok = true;
    std::vector<ZRAutoRef<ZRValueRef>> children;
    for (ZRValueRef child : m_children)
        children.emplace_back(ZRValueRetain(child));
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (!Payload(it->Get())->Close())
            ok = false;
    return ok;
}

// Undoes Open from the outside in: layer, "OnDetach", children, then "OnClose". The owner must
// still be set, since a child finds its host through it.
bool ZRWidgetBase::Close()
{
    ZRWidget* host = GetHost();
    if (m_root && host != nullptr && host->GetNativeLayer() != nullptr)
        host->GetNativeLayer()->Detach();
    if (!DispatchHandler("OnDetach", nullptr, 0, nullptr))
        return false;
    bool ok = CloseChildren();
    if (!DispatchHandler("OnClose", nullptr, 0, nullptr))
        ok = false;
    // Done last, so that a timer started by "OnClose" itself is withdrawn too. The message is
    // matched by host, name and this widget, which leaves the timers of other widgets alone.
    if ((m_timerFlags & kTimerPending) != 0 && HostIsOpen()) {
        ZRscreen->CancelMessage(GetHost(), ZREngineName<"internal">(), m_self);
        m_timerFlags = 0;
    }
    return ok;
}

void ZRWidgetBase::ToolChanged(uint32_t tool)
{
    // Broadcast goes through the subtree by itself, so this branch must not recurse as the browse
    // branch does.
    if (tool != kToolBrowse) {
        Broadcast(kZRWidgetBroadcastChildrenReversedThenSelf, "OnStartEditing", nullptr, 0);
        return;
    }
    DispatchHandler("OnStopEditing", nullptr, 0, nullptr);
    // A timer that came due during editing is queued again with no delay, so "OnTimer" arrives as
    // a message and not in the middle of the tool change. The flag is cleared first because
    // ScheduleTimer may decline.
    if ((m_timerFlags & kTimerDeferred) != 0) {
        m_timerFlags &= uint8_t(~kTimerDeferred);
        ScheduleTimer(0);
    }
    std::vector<ZRAutoRef<ZRValueRef>> children;
    for (ZRValueRef child : m_children)
        children.emplace_back(ZRValueRetain(child));
    for (auto& child : children)
        Payload(child.Get())->ToolChanged(tool);
}

// Runs as the last reference goes. Without an instance, because creation failed or this has
// already run, only the annotations are left to release.
void ZRWidgetBase::Destroy()
{
    if (m_instance == nullptr) {
        for (auto& entry : m_annotations) {
            ZRValueRelease(entry.first);
            ZRValueRelease(entry.second);
        }
        m_annotations.clear();
        return;
    }
    // Comes first, while the host can still be found and the queued message can still be matched
    // to this widget.
    CancelTimer();
    // A child may outlive its owner through a reference held elsewhere, so its pointer back is
    // cleared before the list's reference is given up.
    for (ZRValueRef child : m_children) {
        Payload(child)->m_owner = nullptr;
        ZRValueRelease(child);
    }
    m_children.clear();
    // With no host pointer the enter callback leaves the current widget as it was, so the one from
    // the surrounding work is kept here and put back.
    ZRValueRef previous = ZRcurrentwidget;
    ZREngineLockScriptAccess();
    // The value may go in the middle of any engine work: the module reaches no script from here.
    ZREngineLockScriptRuns();
    // The value is going: the module hears of it without a way back to it.
    ZRScriptSetInstanceHostPtr(m_instance, nullptr);
    // There is nobody left to hand a failure to, and the destruction has to go on regardless.
    if (!ZRScriptCallHandlerOfInstanceIfFound(m_instance, ZRNAME("OnDestroy"), nullptr, 0, nullptr))
        ZRErrorReset();
    ZREngineUnlockScriptRuns();
    ZREngineUnlockScriptAccess();
    ZRcurrentwidget = previous;
    // A handler value of the instance kept in one of its variables would keep it, its module and
    // all it holds for good.
    ZRScriptResetInstanceVariables(m_instance);
    ZRScriptReleaseInstance(m_instance);
    m_instance = nullptr;
    for (auto& entry : m_annotations) {
        ZRValueRelease(entry.first);
        ZRValueRelease(entry.second);
    }
    m_annotations.clear();
}

// --- Painting and hit testing ---

bool ZRWidgetBase::Paint(ZRGContextRef context)
{
    ZRCanvasRef previous = nullptr;
    // Pushed here and popped at the single exit, so a failing handler cannot leave the wrong
    // canvas current for whoever paints next.
    ZRCanvasPushThisCanvas(context, &previous);
    ZRGContextSave(context);
    // The context is already shifted to the owner's origin, so the clip must come before the shift
    // to this widget's own. A child at (10, 20) in a root at (100, 50) draws its (0, 0) at (110,
    // 70), and nested clips keep it within its owner.
    ZRGRectangle frame = GetFrame();
    ZRGContextClipToRect(context, frame);
    ZRGContextTranslateCTM(context, frame.origin.x, frame.origin.y);
    bool ok = true;
    ZRWidget* host = GetHost();
    ZRNativeLayer* layer = m_root && host != nullptr ? host->GetNativeLayer() : nullptr;
    // A platform view draws itself in run mode. In other modes it is asked for a picture, and
    // "OnPaint" stands in when it cannot give one.
    if (layer != nullptr) {
        // In run mode the platform view is on the screen itself.
        if (!host->IsInRunMode() && !layer->PaintToContext(context))
            ok = CallHandler("OnPaint", nullptr, 0, nullptr);
    } else
        ok = CallHandler("OnPaint", nullptr, 0, nullptr);
    // Copied after "OnPaint", which may have changed the list. Children paint in list order, so
    // the last one ends up in front.
    std::vector<ZRAutoRef<ZRValueRef>> children;
    for (ZRValueRef child : m_children)
        children.emplace_back(ZRValueRetain(child));
    for (auto& child : children)
        if (!Payload(child.Get())->Paint(context))
            ok = false;
    ZRGContextRestore(context);
    ZRCanvasPopThisCanvas(previous);
    return ok;
}

// Finds the frontmost widget under a point given in the owner's coordinates. Anything of a child
// that sticks out of its owner cannot be hit, just as it is clipped when painted.
ZRWidgetBase* ZRWidgetBase::HitTest(ZRGPoint point)
{
    ZRGRectangle frame = GetFrame();
    if (!Contains(frame, point))
        return nullptr;
    // With a root at (100, 50), the point (115, 75) becomes (15, 25), which is what its children's
    // frames are measured in. They are tried from the end, the reverse of painting.
    ZRGPoint inner{point.x - frame.origin.x, point.y - frame.origin.y};
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if (ZRWidgetBase* hit = Payload(*it)->HitTest(inner))
            return hit;
    return this;
}

// --- The child tree ---

bool ZRWidgetBase::PlaceChild(ZRValueRef childValue, ZRValueRef relative, bool below)
{
    // All checks come before the first change to the list, so a refused placement leaves the tree
    // as it was.
    ZRWidgetBase* child = ZRWidgetFromValue(childValue);
    if (child == nullptr || child->m_root || child == this)
        return ThrowReason("Widget cannot be placed inside this widget");
    if (childValue == relative)
        return true;
    // Index to insert at, counted in the list as it stands now: 0 is the back, the list's size is
    // the front.
    size_t target;
    if (relative != nullptr) {
        auto it = std::find(m_children.begin(), m_children.end(), relative);
        if (it == m_children.end())
            return ThrowReason("Relative widget is not a child of this widget");
        target = size_t(it - m_children.begin()) + (below ? 0 : 1);
    } else
        target = below ? 0 : m_children.size();
    if (child->m_owner != nullptr && child->m_owner != m_self)
        return ThrowReason("Widget is already placed inside another widget");
    // A widget never holds one of its owners.
    if (IsInside(child))
        return ThrowReason("Widget cannot be placed inside this widget");
    // Restacking a child already here shifts the target when it is taken out from below it. In A B
    // C, placing A above C gives target 3; removing A at index 0 makes it 2, and the result is B C
    // A. Only a new child is retained, as a restacked one already has the list's reference.
    auto old = std::find(m_children.begin(), m_children.end(), childValue);
    if (old != m_children.end()) {
        size_t index = size_t(old - m_children.begin());
        m_children.erase(old);
        if (index < target)
            --target;
    } else
        ZRValueRetain(childValue);
    m_children.insert(m_children.begin() + ptrdiff_t(target), childValue);
    // Read before the owner is set, since afterwards it would be true for every child. The owner
    // in turn must be set before Open, whose handlers find the host through it.
    bool placedAgain = child->m_owner == m_self;
    child->m_owner = m_self;
    if (!placedAgain && HostIsOpen())
        child->Open();
    // The manager hears of a restack as well as of a new child, as both can change what lies under
    // the pointer.
    ZRWidgetEventManagerGet().WidgetPlaced(child);
    child->RedrawAll();
    return true;
}

bool ZRWidgetBase::UnplaceChild(ZRValueRef childValue)
{
    auto it = std::find(m_children.begin(), m_children.end(), childValue);
    if (it == m_children.end())
        return ThrowReason("Widget is not a child of this widget");
    ZRWidgetBase* child = Payload(childValue);
    // Closed while still in the list and still owned, so that its handlers run against the host.
    if (HostIsOpen())
        child->Close();
    // The closing handlers may have changed the list, which makes the old iterator unusable. If
    // they already removed the child, nothing is left to do.
    it = std::find(m_children.begin(), m_children.end(), childValue);
    if (it == m_children.end())
        return true;
    // Out of the list first, so that the pointer finds what the child covered; the owner stays
    // set until the manager has let go, so that its leave still goes up the chain.
    m_children.erase(it);
    ZRWidgetEventManagerGet().WidgetUnplaced(child);
    // Must come before the owner is cleared, because without an owner there is no host to redraw.
    // The release is last, since it may destroy the child.
    child->RedrawAll();
    child->m_owner = nullptr;
    ZRValueRelease(childValue);
    return true;
}

// The order is back to front, the same as painting.
bool ZRWidgetBase::CopyChildren(ZRProperListRef* out) const
{
    return ZRProperListCreate(m_children.data(), uint32_t(m_children.size()), out);
}

bool ZRWidgetBase::SetFrame(const ZRGRectangle& frame)
{
    // A root stores nothing itself; without a host the call does nothing and still succeeds.
    if (m_root) {
        // A root widget's frame is its host's rectangle.
        // As a script sets it: the old area redrawn too, and the control told of its geometry.
        if (ZRWidget* host = GetHost())
            host->SetRectangleCore(false, ZRWidgetRectToEngineRect(frame));
        return true;
    }
    // An unchanged frame sends no event, so a handler that sets the same frame again does not call
    // itself without end.
    if (m_frame.origin.x == frame.origin.x && m_frame.origin.y == frame.origin.y &&
        m_frame.size.width == frame.size.width && m_frame.size.height == frame.size.height)
        return true;
    // Stored before the event, so the handler reads the new frame.
    m_frame = frame;
    return DispatchHandler("OnGeometryChanged", nullptr, 0, nullptr);
}

bool ZRWidgetBase::SetDisabled(bool disabled)
{
    if (m_root) {
        // As a script sets it: redrawn, and a control disabled loses the focus.
        if (ZRWidget* host = GetHost()) {
            ZRExecContext context(host, nullptr, nullptr);
            host->SetDisabledProperty(context, 0, disabled);
        }
        return true;
    }
    if (m_disabled == disabled)
        return true;
    // The widget and all below it are told, but the descendants' own flags are not touched;
    // enabling it again leaves each with the state it had.
    m_disabled = disabled;
    return Broadcast(kZRWidgetBroadcastSelfFirst, "OnParentPropertyChanged", nullptr, 0);
}

// --- Annotations ---

ZRValueRef ZRWidgetBase::GetAnnotation(ZRStringRef name) const
{
    // The result is borrowed from the annotation, so a caller that keeps it must retain it. A
    // missing name gives null.
    for (const auto& entry : m_annotations)
        if (ZRStringIsEqualTo(entry.first, name, kZRStringOptionExact))
            return entry.second;
    return kZRNull;
}

bool ZRWidgetBase::SetAnnotation(ZRStringRef name, ZRValueRef value)
{
    for (auto& entry : m_annotations)
        if (ZRStringIsEqualTo(entry.first, name, kZRStringOptionExact)) {
            // The new value is retained before the old one is released, because both may be the
            // same value with no other reference.
            ZRValueRef old = entry.second;
            entry.second = ZRValueRetain(value);
            ZRValueRelease(old);
            return true;
        }
    // The entry keeps its own copy of the name and releases it in Destroy. Setting null keeps the
    // entry, which then reads the same as a missing one.
    ZRStringRef key;
    if (!ZRStringCopy(name, &key))
        return false;
    m_annotations.emplace_back(key, ZRValueRetain(value));
    return true;
}

// --- Timers ---

void ZRWidgetBase::ScheduleTimer(double seconds)
{
    // A widget without an open control gets no timer, and the caller is not told.
    if (!HostIsOpen() || ZRscreen == nullptr)
        return;
    double millis = seconds * 1000.0;
    // Turns seconds into a whole number of milliseconds that fits 32 bits: 0.25 gives 250, and
    // 5,000,000 seconds is held at 4294967295. Zero, negative, infinite and not-a-number inputs
    // give 0. The limit comes before the cast, which would be undefined for a larger value.
    uint32_t delay = millis > 0 && std::isfinite(millis) ? uint32_t(std::min(millis, 4294967295.0)) : 0;
    // The message goes to the control with the widget as its argument, so that several widgets in
    // one control can each have their own timer.
    if (!ZRscreen->DelayMessageWithArgument(GetHost(), m_self, ZREngineName<"internal">(), delay)) {
        ZRErrorReset();
        return;
    }
    // Assigned rather than added, so a deferred timer is replaced by this one.
    m_timerFlags = kTimerPending;
}

void ZRWidgetBase::CancelTimer()
{
    if (!HostIsOpen() || (m_timerFlags & kTimerPending) == 0 || ZRscreen == nullptr)
        return;
    ZRscreen->CancelMessage(GetHost(), ZREngineName<"internal">(), m_self);
    m_timerFlags = 0;
}

void ZRWidgetBase::FireTimer()
{
    // Cleared before the handler runs, so that a timer "OnTimer" schedules for itself stays marked
    // as pending.
    m_timerFlags &= uint8_t(~kTimerPending);
    ZRWidget* host = GetHost();
    if (host == nullptr)
        return;
    if (host->GetEffectiveTool() == kToolBrowse)
        DispatchHandler("OnTimer", nullptr, 0, nullptr);
    else
        m_timerFlags |= kTimerDeferred;
}

// --- Coordinates and redraws ---

ZRGPoint ZRWidgetBase::MapPointToHost(ZRGPoint point) const
{
    // Adds up the frame origins including the root's, so the result is in the space of the host's
    // rectangle and not relative to its corner. With a child at (10, 20) in a root at (100, 50),
    // (3, 4) becomes (113, 74).
    for (const ZRWidgetBase* widget = this; widget != nullptr; widget = widget->GetOwnerWidget()) {
        ZRGRectangle frame = widget->GetFrame();
        point.x += frame.origin.x;
        point.y += frame.origin.y;
    }
    return point;
}

ZRGPoint ZRWidgetBase::MapPointFromHost(ZRGPoint point) const
{
    // The mapping is a pure shift, so taking away where (0, 0) lands reverses it: (113, 74) less
    // (110, 70) gives (3, 4) again.
    ZRGPoint origin = MapPointToHost(ZRGPoint{0, 0});
    return ZRGPoint{point.x - origin.x, point.y - origin.y};
}

void ZRWidgetBase::RedrawAll()
{
    // Marks the host's whole rectangle and not just this widget's frame; an unplaced widget has
    // nothing to redraw.
    ZRWidget* host = GetHost();
    if (host != nullptr)
        host->LayerRedrawRect(host->GetRect());
}

void ZRWidgetBase::TriggerAll()
{
    ZRWidget* host = GetHost();
    if (host != nullptr)
        host->MarkPropertyChanged(361);
}

bool ZRWidgetBase::HandlesTouches() const
{
    // One touch handler anywhere from this widget up to the root is enough, so a plain child
    // inside a touch-aware owner answers true.
    for (const ZRWidgetBase* widget = this; widget != nullptr; widget = widget->GetOwnerWidget())
        for (const char* name : {"OnTouchStart", "OnTouchMove", "OnTouchFinish", "OnTouchCancel"})
            if (widget->DefinesHandler(name))
                return true;
    return false;
}

// --- Runtime callbacks and helpers ---

void* ZRWidgetEnterCallback(ZRScriptInstanceRef, void* host, ZRValueRef*, uint32_t)
{
    // Handed back to the leave callback, which makes nested runs restore the current widget like a
    // stack.
    void* previous = ZRcurrentwidget;
    auto* value = static_cast<ZRValueRef>(host);
    ZRWidget* control = nullptr;
    if (ZRWidgetBase* widget = ZRWidgetFromValue(value)) {
        control = widget->GetHost();
        ZRcurrentwidget = value;
    }
    // Raised even without a control or beyond the array, because the leave callback lowers it for
    // each run without knowing which case applied.
    uint32_t level = widgetRunsUnderway++;
    if (control != nullptr && level < kZRScriptMaxNestedRuns) {
        // The control is remembered rather than looked up again on leaving, as the widget may have
        // another host or none by then.
        runHosts[level].Assign(control);
        control->BeginHandler();
    }
    return previous;
}

void ZRWidgetLeaveCallback(ZRScriptInstanceRef, void*, void* previous)
{
    ZRcurrentwidget = static_cast<ZRValueRef>(previous);
    if (widgetRunsUnderway == 0)
        return;
    uint32_t level = --widgetRunsUnderway;
    if (level >= kZRScriptMaxNestedRuns)
        return;
    // Gives null if the control was deleted during the run. The count is tested too, so that it
    // cannot drop below zero.
    ZRObject* control = runHosts[level].Get();
    runHosts[level].Clear();
    if (control != nullptr && control->GetRunningHandlers() > 0)
        control->EndHandler();
}

// Rounds outward so the result covers the whole frame: x 10.4 with width 5.2 runs from 10 to 16,
// giving width 6.
ZRRectangle ZRWidgetRectToEngineRect(const ZRGRectangle& rect)
{
    double left = std::floor(rect.origin.x);
    double top = std::floor(rect.origin.y);
    double right = std::ceil(double(rect.origin.x) + rect.size.width);
    double bottom = std::ceil(double(rect.origin.y) + rect.size.height);
    // Limits come before the casts to 16 bits, and values that are not finite become 0. The size
    // is taken from the unlimited edges, so x -40000 with width 100 gives x -32768 and still width
    // 100.
    auto size = [](double extent) { return uint16_t(std::clamp(std::isfinite(extent) ? extent : 0.0, 0.0, 65535.0)); };
    auto edge = [](double value) { return int16_t(std::clamp(std::isfinite(value) ? value : 0.0, -32768.0, 32767.0)); };
    return ZRRectangle{edge(left), edge(top), size(right - left), size(bottom - top)};
}

// For a property "Label" this makes "GetLabelOfElement" or "SetLabelOfElement". The caller owns
// the name it gets.
bool ZRWidgetMakeElementHandlerName(bool getter, ZRNameRef property, ZRNameRef* out)
{
    ZRStringRef text;
    if (!ZRStringFormat(&text, "%s%@OfElement", getter ? "Get" : "Set", ZRNameGetString(property)))
        return false;
    // Success uses up the text; on failure it is released here, and the comma expression then
    // yields false.
    return ZRNameCreateAndRelease(text, out) || (ZRValueRelease(text), false);
}

bool ZRWidgetQueryElementProperty(ZRScriptModuleRef module, ZRNameRef property, bool getter, ZRTypeInfoRef* type)
{
    ZRAutoRef<ZRNameRef> name;
    // As in DefinesHandler, a name that cannot be made counts as a property that is not there.
    if (!ZRWidgetMakeElementHandlerName(getter, property, name.Out())) {
        ZRErrorReset();
        return false;
    }
    ZRTypeInfoRef signature;
    if (!ZRScriptQueryHandlerSignatureOfModule(module, name.Get(), &signature))
        return false;
    uint32_t count = ZRHandlerTypeInfoGetParameterCount(signature);
    // A getter must take one parameter and a setter two; a handler of that name with any other
    // count is not treated as a property. The type comes from the getter's return value or the
    // setter's second parameter, at index 1.
    if (count != (getter ? 1u : 2u))
        return false;
    *type = getter ? ZRHandlerTypeInfoGetReturnType(signature) : ZRHandlerTypeInfoGetParameterType(signature, 1);
    return true;
}
