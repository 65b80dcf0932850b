// The widget control: a control of a card whose look and behaviour come from a widget module. It
// holds a root widget (the module side, modules/widget) bound to a loaded module by its kind,
// stores the module's state in stack files ("OnSave" / "OnLoad"), routes the properties it does
// not keep itself to the module's properties, paints through the module's "OnPaint" and hands
// pointer events to the widget event manager. A widget whose kind is not loaded stays an unbound
// placeholder that keeps its kind and state and writes them back unchanged.
#pragma once
#include <cstdint>

#include "controls/control.h"
#include "foundation/types.h"

// The first stack-file version that holds widgets; older files leave them out.
constexpr uint32_t kZRWidgetMinimumFileVersion = 8000;

class ZRWidget : public ZRControl {
public:
    ZRWidget();
    // The control's part of the source; kind, state and root widget start empty.
    ZRWidget(const ZRWidget& source);
    ~ZRWidget() override;

    ZRObjectType GetType() const override { return kZRObjectTypeWidget; }
    const char* GetTypeName() const override { return "widget"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    const ZRPropertyTable* GetPropertyTable() const override;
    uint32_t GetMinimumFileVersion() const override { return kZRWidgetMinimumFileVersion; }
    // A copy bound to the same kind with the state this widget's module gives now.
    ZRControl* Clone() const override;

    // Binds an unbound control to a kind: the root widget is made ("OnCreate"), loaded with the
    // state when one is given ("OnLoad") and opened when the control is open. A failure is
    // silent: the control stays an unbound placeholder that keeps the kind and the state.
    bool Bind(ZRNameRef kind, ZRValueRef state);
    bool IsBound() const { return m_root != nullptr; }
    // Borrowed; null while unbound.
    ZRValueRef GetRootWidget() const { return m_root; }
    ZRNameRef GetKind() const { return m_kind; }
    // The module state as a script value: "OnSave" when bound, else the saved state; the empty
    // array when neither gives one. False with the conversion's error in the context.
    bool GetModuleState(ZRExecContext& context, ZRValueRef* out);
    // The module's state as it is written to stack files (the null value when there is none);
    // *out holds a reference.
    void CopyModuleState(ZRValueRef* out) const;
    // The deletion of undoable edits: the state is kept for the undo that binds again.
    bool DeleteKeepingState(bool undoable);
    // Reports the pending module error through this control as a script error.
    void ReportModuleError();
    // Browse or help tool: pointer events go to the module.
    bool IsInRunMode();

    // Tag 28, the common record, the kind (UTF-8), the state (a tagged value) and the custom
    // property sets; nothing before version 8000.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    // Binding happens before the custom properties are read, and its failure fails nothing.
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;

    // The engine's own properties stay with the control; every other property is the module's.
    bool GetProperty(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, ZRNameRef key, bool effective,
                     ZRExecValue& out) override;
    bool SetProperty(ZRExecContext& context, uint32_t partId, ZRPropertyCode code, ZRNameRef key, bool effective,
                     ZRExecValue& value) override;
    bool GetCustomProperty(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRExecValue& out) override;
    bool SetCustomProperty(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRExecValue& value) override;
    // A module property of the default set, read or written through the module (an element
    // handler with a key); otherwise the control's own custom property.
    bool GetModuleProperty(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRNameRef key,
                           ZRExecValue& out);
    bool SetModuleProperty(ZRExecContext& context, ZRNameRef setName, ZRNameRef propName, ZRNameRef key,
                           ZRExecValue& value);
    void SetNameProperty(ZRExecContext& context, uint32_t partId, ZRStringRef name) override;
    void SetDisabledProperty(ZRExecContext& context, uint32_t partId, bool on) override;

    // Pointer and keys: the module takes them under the browse tool, the control base otherwise.
    bool KeyDown(ZRStringRef text, uint32_t key) override;
    bool KeyUp(ZRStringRef text, uint32_t key) override;
    bool MouseMove(int16_t x, int16_t y) override;
    void MouseLeave() override;
    void StartDrag() override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    void FocusIn() override;
    void FocusOut() override;
    // "internal" carries the widget whose timer fell due.
    void Timer(ZRNameRef message, const ZRMessageParameters* parameters) override;
    bool Delete(bool enforceCantDelete) override;
    // Putting back a widget deleted for undo binds the copy put back with the state the module
    // gave at the deletion.
    void Undo(ZRUndoRecord* record) override;
    void Relayout() override;
    void LayerToolChanged() override;
    void LayerOrderChanged() override;
    void LayerVisibilityChanged() override;
    void LayerGeometryChanged() override;
    void LayerOpen() override;
    void LayerClose() override;

    // The module paints; an unbound widget shows a stippled placeholder.
    void Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite) override;
    // Hit where its rectangle is, while shown and bound (and enabled under the browse tool).
    ZRControl* HitTest(int16_t x, int16_t y) override;

private:
    void ReleaseRoot();
    bool IsShown() const;

    ZRNameRef m_kind = nullptr;
    ZRValueRef m_savedState = nullptr;
    ZRValueRef m_root = nullptr;
    // Set while an undo puts this deleted widget back: its copy takes the saved state.
    bool m_puttingBack = false;
};

// "create widget": a new widget of the kind on the owner (a card or group; null: the default
// stack's current card), named when a name is given, hidden when asked; it becomes "it". A state
// is handed to the module as it loads ("import widget").
ZRWidget* ZRWidgetCreateOnOwner(ZRObject* owner, ZRNameRef kind, bool hidden, ZRValueRef state = nullptr);
