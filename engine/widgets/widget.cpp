// The widget control: binding to a module kind, cloning, deletion, painting, and the events it
// hands to the widget event manager.
#include "widgets/widget.h"

#include <new>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/value.h"
#include "graphics/context.h"
#include "library/drag_and_drop.h"
#include "modules/script_instance.h"
#include "objects/deletion_pool.h"
#include "objects/object_visitor.h"
#include "objects/undo_list.h"
#include "render/context.h"
#include "render/screen_update.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/message_parameters.h"
#include "widget/widget_event_manager.h"
#include "widget/widget_object.h"
#include "widgets/extension.h"
#include "widgets/module_values.h"

namespace {

// These three values are compared with GetEffectiveTool(). Browse (1) is the tool under which
// keys, moves and single presses go to the module, browse and help (10) together count as run
// mode, and pointer (16) is the one that tracks its press in a state bit.
constexpr uint32_t kToolBrowse = 1;
constexpr uint32_t kToolHelp = 10;
constexpr uint32_t kToolPointer = 16;
// A popup menu is being tracked in the control.
constexpr uint32_t kStateMenuTracking = 1u << 31;
constexpr uint32_t kColorSlotBack = 1;
constexpr uint16_t kFillStyleSolid = 0;
constexpr uint16_t kFillStyleOpaqueStippled = 3;
// The size a new widget has until its script or module gives it another.
constexpr uint16_t kNewWidgetWidth = 160;
constexpr uint16_t kNewWidgetHeight = 120;

}  // namespace

ZRWidget::ZRWidget()
{
    SetRect(ZRRectangle{0, 0, kNewWidgetWidth, kNewWidgetHeight});
}

// Copies the ZRControl part alone. The kind, root and saved state are counted references that the
// destructor releases, so they are not taken over here; Clone gives the copy its own through Bind.
ZRWidget::ZRWidget(const ZRWidget& source) : ZRControl(source) {}

ZRWidget::~ZRWidget()
{
    ReleaseRoot();
    if (m_kind != nullptr)
        ZRValueRelease(m_kind);
    if (m_savedState != nullptr)
        ZRValueRelease(m_savedState);
}

// Does nothing without a root, so it can run more than once: Delete calls it, and the destructor
// then finds m_root already null. A failed Bind uses it too.
void ZRWidget::ReleaseRoot()
{
    if (m_root == nullptr)
        return;
    // A widget outliving the engine's close has no manager to tell.
    if (ZRWidgetEventManager* manager = ZRWidgetEventManagerPeek())
        manager->ControlGone(this);
    // The member is cleared before the release, so code that the release runs and that comes back
    // to this widget finds it unbound instead of holding a dying root.
    ZRValueRef root = m_root;
    m_root = nullptr;
    // The module side asks its host nothing more once the host lets go of it.
    ZRValueRelease(root);
}

bool ZRWidget::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnWidget(this);
}

// Returns null only when memory runs out. The result of Bind is not checked, because a copy whose
// module does not start is still a copy: it keeps the kind and holds the state as its saved state.
ZRControl* ZRWidget::Clone() const
{
    auto* copy = new (std::nothrow) ZRWidget(*this);
    if (copy == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    // As every control's copy: callers that make a new object clear the ids, and an undo that
    // puts a deleted widget back keeps its id.
    copy->SetId(GetId());
    if (m_kind == nullptr)
        return copy;
    // The state comes from the module alone: a saved state of an unbound source stays behind,
    // unless the source is a deleted widget that an undo puts back through this copy.
    ZRAutoRef<ZRValueRef> state(ZRValueRetain(kZRNull));
    // m_puttingBack is true only inside Undo. At other times a source without a root gives the
    // copy kZRNull, which Bind still hands to "OnLoad" because it is not a null pointer.
    if (m_puttingBack && m_savedState != nullptr) {
        state.Reset(ZRValueRetain(m_savedState));
    } else if (ZRWidgetBase* root = ZRWidgetFromValue(m_root)) {
        // The argument is passed in and out: the module replaces kZRNull with its state. On
        // success the auto ref takes over that reference, on failure it is released here.
        ZRValueRef argument = ZRValueRetain(kZRNull);
        if (root->CallHandler("OnSave", &argument, 1, nullptr))
            state = ZRAutoRef<ZRValueRef>(argument);
        else
            ZRValueRelease(argument);
    }
    copy->Bind(m_kind, state.Get());
    return copy;
}

// Creates the module's root for this widget and, when state is not null, loads it through
// "OnLoad". Expects no root to be bound yet, since m_root is overwritten without a release.
// Returns true only if both steps work; otherwise the widget stays unbound but remembers kind and
// state. Both arguments stay the caller's: the widget retains what it keeps.
bool ZRWidget::Bind(ZRNameRef kind, ZRValueRef state)
{
    ZRScriptSetWidgetCallbacks(ZRWidgetEnterCallback, ZRWidgetLeaveCallback);
    ZRValueRef root = nullptr;
    bool bound = ZRRootWidgetCreate(this, kind, &root);
    if (bound) {
        // Set before "OnLoad" runs, so whatever the handler causes on this control already finds
        // the root.
        m_root = root;
        if (state != nullptr && !ZRWidgetFromValue(root)->CallHandler("OnLoad", &state, 1, nullptr))
            bound = false;
    }
    // Done for a failed bind as well, so that Clone can try the same kind again. The new name is
    // retained before the old one is released.
    if (kind != m_kind) {
        ZRValueRetain(kind);
        if (m_kind != nullptr)
            ZRValueRelease(m_kind);
        m_kind = kind;
    }
    if (!bound) {
        ZRErrorReset();
        ReleaseRoot();
        // The state may be the very value already saved, which then needs no second reference. A
        // null state clears the saved one.
        if (state != m_savedState) {
            if (state != nullptr)
                ZRValueRetain(state);
            if (m_savedState != nullptr)
                ZRValueRelease(m_savedState);
            m_savedState = state;
        }
        return false;
    }
    // A bound widget keeps no saved state, for the module now holds the current one.
    // DeleteKeepingState asks the module only while m_savedState is null, so an old value left
    // here would be kept in place of the newer state.
    if (m_savedState != nullptr) {
        ZRValueRelease(m_savedState);
        m_savedState = nullptr;
    }
    // LayerOpen tells the manager nothing while there is no root, so a widget bound when its layer
    // is already open has to report the opening here.
    if (GetOpenCount() > 0)
        ZRWidgetEventManagerGet().WidgetOpened(this);
    return true;
}

// Gives the caller a reference to release. A live module answers through "OnSave", and if that
// fails the result is kZRNull; the saved state is used only when there is no root.
void ZRWidget::CopyModuleState(ZRValueRef* out) const
{
    if (ZRWidgetBase* root = ZRWidgetFromValue(m_root)) {
        ZRValueRef argument = ZRValueRetain(kZRNull);
        if (root->CallHandler("OnSave", &argument, 1, nullptr)) {
            *out = argument;
            return;
        }
        ZRValueRelease(argument);
        *out = ZRValueRetain(kZRNull);
        return;
    }
    *out = ZRValueRetain(m_savedState != nullptr ? m_savedState : kZRNull);
}

bool ZRWidget::GetModuleState(ZRExecContext& context, ZRValueRef* out)
{
    ZRValueRef state = nullptr;
    CopyModuleState(&state);
    // A script gets an empty array, not null, for a widget without state.
    if (state == kZRNull) {
        ZRValueRelease(state);
        *out = ZRValueRetain(kZREmptyArray);
        return true;
    }
    if (!ZRExtensionConvertToScriptValue(context, &state)) {
        ZRValueRelease(state);
        return ZRExtensionCatchErrorIntoContext(context);
    }
    *out = state;
    return true;
}

// The state has to be copied before Delete, which releases the root that "OnSave" needs. It is
// stored only once the deletion has gone through, and the reference passes to m_savedState. A
// state saved earlier is kept and the module is not asked.
bool ZRWidget::DeleteKeepingState(bool)
{
    ZRValueRef state = nullptr;
    bool taken = m_savedState == nullptr;
    if (taken)
        CopyModuleState(&state);
    if (!Delete(true)) {
        if (state != nullptr)
            ZRValueRelease(state);
        return false;
    }
    if (taken) {
        m_savedState = state;
    }
    return true;
}

// Does nothing unless an error is pending. The error is first caught into a context made for this
// widget, then cleared, and only then reported.
void ZRWidget::ReportModuleError()
{
    if (!ZRErrorIsPending())
        return;
    ZRExecContext context(this, nullptr, nullptr);
    ZRExtensionCatchErrorIntoContext(context);
    ZRErrorReset();
    ReportScriptError();
}

// Double clicks use this wider test, which includes the help tool, while single presses and moves
// reach the module under the browse tool alone.
bool ZRWidget::IsInRunMode()
{
    uint32_t tool = GetEffectiveTool();
    return tool == kToolBrowse || tool == kToolHelp;
}

bool ZRWidget::IsShown() const
{
    return GetFlag(kZRObjectFlagVisible) || ZRshowinvisibles;
}

ZRControl* ZRWidget::HitTest(int16_t x, int16_t y)
{
    // An unbound widget is not hit under any tool. A disabled one is passed over by the browse
    // tool only, so the other tools can still reach it.
    if (!IsShown() || m_root == nullptr)
        return nullptr;
    if (GetFlag(kZRObjectFlagDisabled) && GetEffectiveTool() == kToolBrowse)
        return nullptr;
    const ZRRectangle& rect = GetRect();
    // The right and bottom edges are outside: with x 10 and width 160, the columns 10 to 169 hit
    // and 170 does not.
    return x >= rect.x && y >= rect.y && x < rect.x + rect.width && y < rect.y + rect.height ? this : nullptr;
}

// --- Deletion and layers ---

bool ZRWidget::Delete(bool enforceCantDelete)
{
    // The base may refuse, and the root must then stay, so it is released only after the base has
    // agreed.
    if (!ZRControl::Delete(enforceCantDelete))
        return false;
    ReleaseRoot();
    return true;
}

// The flag lets Clone use the saved state while the base puts this very widget back. It is set
// only for a deletion record that keeps this object, and cleared once the base returns.
void ZRWidget::Undo(ZRUndoRecord* record)
{
    m_puttingBack = record->kind == ZRUndoKind::kDeletedControl && record->kept == this;
    ZRControl::Undo(record);
    m_puttingBack = false;
}

// The setters for the name and the disabled flag call this after a real change, so the module
// hears of properties that the engine keeps.
void ZRWidget::Relayout()
{
    if (m_root != nullptr)
        ZRWidgetEventManagerGet().ParentPropertyChanged(this);
}

void ZRWidget::LayerToolChanged()
{
    ZRControl::LayerToolChanged();
    if (m_root != nullptr)
        ZRWidgetEventManagerGet().ToolChanged(this, GetEffectiveTool());
}

void ZRWidget::LayerOrderChanged()
{
    ZRControl::LayerOrderChanged();
    if (m_root != nullptr)
        ZRWidgetEventManagerGet().LayerChanged(this);
}

void ZRWidget::LayerVisibilityChanged()
{
    ZRControl::LayerVisibilityChanged();
    if (m_root != nullptr)
        ZRWidgetEventManagerGet().VisibilityChanged(this, GetFlag(kZRObjectFlagVisible));
}

void ZRWidget::LayerGeometryChanged()
{
    ZRControl::LayerGeometryChanged();
    if (m_root != nullptr)
        ZRWidgetEventManagerGet().GeometryChanged(this);
}

void ZRWidget::LayerOpen()
{
    // The manager hears of an opening before the base handles it, and of a closing after the base
    // has.
    if (m_root != nullptr)
        ZRWidgetEventManagerGet().WidgetOpened(this);
    ZRControl::LayerOpen();
}

void ZRWidget::LayerClose()
{
    ZRControl::LayerClose();
    if (m_root != nullptr)
        ZRWidgetEventManagerGet().WidgetClosed(this);
}

// --- Events ---

bool ZRWidget::KeyDown(ZRStringRef text, uint32_t key)
{
    // The module is offered the key first; if it does not take it, the control handles it as
    // usual.
    if (GetEffectiveTool() == kToolBrowse && m_root != nullptr && ZRWidgetEventManagerGet().KeyDown(this, key))
        return true;
    return ZRControl::KeyDown(text, key);
}

bool ZRWidget::KeyUp(ZRStringRef text, uint32_t key)
{
    return ZRObject::KeyUp(text, key);
}

bool ZRWidget::MouseMove(int16_t x, int16_t y)
{
    if (!IsShown())
        return false;
    uint32_t tool = GetEffectiveTool();
    if (GetFlag(kZRObjectFlagDisabled) && tool == kToolBrowse)
        return false;
    // A drag and drop over the widget is the control's business ("dragMove" to its script), not
    // the module's pointer.
    if (tool != kToolBrowse || ZRDragAndDropIsRunning())
        return ZRControl::MouseMove(x, y);
    if (m_root == nullptr)
        return false;
    return ZRWidgetEventManagerGet().MouseMove(this, x, y);
}

void ZRWidget::MouseLeave()
{
    if (GetEffectiveTool() != kToolBrowse || ZRDragAndDropIsRunning()) {
        ZRControl::MouseLeave();
        return;
    }
    // The module's handler may lead to this widget being deleted, so the handle is taken first and
    // checked before the base is called on the object.
    const ZRObjectHandle self(this);
    if (m_root != nullptr)
        ZRWidgetEventManagerGet().MouseLeave(this);
    // Its script hears "mouseLeave" as any control's does.
    if (self.IsValid())
        ZRControl::MouseLeave();
}

void ZRWidget::StartDrag()
{
    // A drag from the widget ends its press and the pointer's stay.
    if (m_root != nullptr)
        ZRWidgetEventManagerGet().MouseLeave(this);
    ZRObject::StartDrag();
}

bool ZRWidget::MouseDown(uint16_t button)
{
    // While a menu is tracked, presses and releases go straight to ZRObject, past the module and
    // the tool handling below.
    if (GetState(kStateMenuTracking))
        return ZRObject::MouseDown(button);
    uint32_t tool = GetEffectiveTool();
    if (tool == kToolBrowse) {
        if (m_root != nullptr)
            ZRWidgetEventManagerGet().MouseDown(this, button);
        return true;
    }
    if (tool == kToolPointer) {
        // The pressed state pairs each press with one release: a second press before the release
        // is refused here, and MouseUp refuses a release without a press.
        if (GetState(kZRControlStatePressed))
            return false;
        SetState(true, kZRControlStatePressed);
        if (button == 1) {
            PointerMouseDown(true);
            return true;
        }
    }
    // Reached with the pointer tool for buttons other than 1, and with every tool besides browse
    // and pointer.
    SendNumberMessage(ZREngineName<"mouseDown">(), button);
    return true;
}

bool ZRWidget::MouseUp(uint16_t button, bool release)
{
    if (GetState(kStateMenuTracking))
        return ZRObject::MouseUp(button, release);
    uint32_t tool = GetEffectiveTool();
    if (tool == kToolBrowse) {
        if (m_root != nullptr)
            ZRWidgetEventManagerGet().MouseUp(this, button, release);
        return true;
    }
    if (tool == kToolPointer) {
        if (!GetState(kZRControlStatePressed))
            return false;
        SetState(false, kZRControlStatePressed);
        if (button == 1) {
            PointerMouseUp(true, release);
            return true;
        }
    }
    return true;
}

bool ZRWidget::MouseDoubleDown(uint16_t button)
{
    if (m_root == nullptr)
        return false;
    if (!IsInRunMode())
        return ZRControl::MouseDoubleDown(button);
    return ZRWidgetEventManagerGet().MouseDoubleDown(this, button);
}

bool ZRWidget::MouseDoubleUp(uint16_t button)
{
    if (m_root == nullptr)
        return false;
    if (!IsInRunMode())
        return ZRControl::MouseDoubleUp(button);
    return ZRWidgetEventManagerGet().MouseDoubleUp(this, button);
}

void ZRWidget::FocusIn()
{
    ZRControl::FocusIn();
}

void ZRWidget::FocusOut()
{
    ZRControl::FocusOut();
}

void ZRWidget::Timer(ZRNameRef message, const ZRMessageParameters* parameters)
{
    // An "internal" message with at least one parameter is a module timer, and the first parameter
    // is the widget it belongs to. Other messages, or an unbound widget, go to the control.
    if (m_root != nullptr && ZRNameIsEqualToCaseless(message, ZREngineName<"internal">()) && parameters != nullptr &&
        parameters->GetCount() > 0) {
        // The widget stays alive while its timer runs, even when the handler unplaces it.
        ZRAutoRef<ZRValueRef> widget(ZRValueRetain(parameters->GetValue(0)));
        ZRWidgetEventManagerGet().Timer(this, widget.Get());
        return;
    }
    ZRControl::Timer(message, parameters);
}

// --- Drawing ---

void ZRWidget::Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite)
{
    if (!isolated) {
        if (!sprite) {
            // Opacity goes from percent to a byte: 100 gives 255 and 50 gives 12750 / 100 = 127.
            context.SetOpacity(uint8_t(uint32_t(GetOpacity()) * 255 / 100));
            context.SetInk(ZRInk(GetInk()));
        }
        // Without a layer there is nothing to end, so this returns at once. An isolated drawing
        // opens no layer and so skips EndLayer too.
        if (!BeginDrawingLayer(context, false, GetRect(), dirty))
            return;
    }
    if (m_root == nullptr) {
        SetForeground(context, kColorSlotBack, false, false);
        context.SetBackground(context.GetGrayColor());
        context.SetFillStyle(kFillStyleOpaqueStippled, nullptr, 0, 0);
        context.FillRect(dirty, false);
        // Puts back black and the solid fill, so the stipple of an unbound widget does not carry
        // over into later drawing.
        context.SetBackground(context.GetBlackColor());
        context.SetFillStyle(kFillStyleSolid, nullptr, 0, 0);
    } else {
        ZRGContextRef gcontext = nullptr;
        if (context.LockGContext(&gcontext)) {
            // The module may send to this control, whose script may delete or change other
            // objects: what it deletes stays allocated, and no window is drawn, until the walks
            // drawing this one are over.
            ZRDeletionPoolsLock();
            ZRRedrawBeginModulePainting();
            ZRWidgetEventManagerGet().Paint(this, gcontext);
            ZRRedrawEndModulePainting();
            ZRDeletionPoolsUnlock();
            // Asks for the deletion of objects later, since those the module's handlers deleted
            // were held back by the lock.
            ZRdeferredwork |= kZRDeferredWorkDeleteObjects;
            context.UnlockGContext(gcontext);
        }
    }
    if (!isolated)
        context.EndLayer();
}

// --- Creation ---

ZRWidget* ZRWidgetCreateOnOwner(ZRObject* owner, ZRNameRef kind, bool hidden, ZRValueRef state)
{
    auto* widget = new (std::nothrow) ZRWidget();
    if (widget == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    // The parent is set before Bind so that module code run during the binding finds the owner;
    // the widget is attached only after that. A failed bind does not stop the creation: the widget
    // is returned unbound, with its kind and state kept.
    widget->SetParent(owner);
    widget->Bind(kind, state);
    widget->AttachToOwner(kZRControlPlaceCentred, hidden);
    return widget;
}
