// The entry field of a combobox: a copy of the template field that lives inside the button while
// the button is open, takes presses and keys aimed at it, and holds the label the user types.
// The label is read back from it whenever the label is asked for, and saved as the label.
#include <algorithm>
#include <new>
#include <utility>

#include "controls/button.h"
#include "controls/control_templates.h"
#include "controls/field.h"
#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "runtime/globals.h"

namespace {

constexpr uint16_t kLookMotif = 2;
constexpr uint32_t kToolBrowse = 1;

}  // namespace

void ZRButton::CreateComboEntry()
{
    if (m_entryField != nullptr || GetOpenCount() == 0)
        return;
    ZRField* field = nullptr;
    if (auto* model = dynamic_cast<ZRField*>(ZRtemplatefield))
        field = dynamic_cast<ZRField*>(model->Clone());
    else
        field = new (std::nothrow) ZRField();
    if (field == nullptr) {
        ZRErrorReset();
        return;
    }
    if (!field->SetupAsComboEntry(this, m_label.Get()))
        ZRErrorReset();
    m_entryField = field;
    field->Open();
    LayoutComboEntry();
}

void ZRButton::DeleteComboEntry()
{
    if (m_entryField == nullptr)
        return;
    UpdateLabelFromEntry();
    m_pressToEntry = false;
    if (m_entryField->GetState(kZRObjectStateFocused)) {
        // The field's messages are the button's too while it loses the focus: a handler that
        // deletes the button leaves it until they return, as it would the field. Closing the button
        // on the way has taken the field away already.
        const bool began = BeginMessage();
        m_entryField->FocusOut();
        EndMessage(began);
        if (m_entryField == nullptr)
            return;
    }
    ZRField* field = std::exchange(m_entryField, nullptr);
    while (field->GetOpenCount() != 0)
        field->Close();
    // Queued, not destroyed: the button may close while a message to the field runs (its handler
    // deleting the button's group); the queue keeps the field until that message returns.
    field->RemoveReferences();
    field->DetachPool(false);
    Redraw();
}

void ZRButton::UpdateLabelFromEntry()
{
    if (m_entryField == nullptr)
        return;
    ZRAutoRef<ZRStringRef> text;
    if (!m_entryField->CopyText(0, text.Out())) {
        ZRErrorReset();
        return;
    }
    m_label = std::move(text);
    SetFlag(true, kZRButtonFlagHasLabel);
}

void ZRButton::LayoutComboEntry()
{
    if (m_entryField == nullptr)
        return;
    const ZRRectangle rect = GetRect();
    const int32_t border = GetBorderWidth();
    // The arrow box takes a square the button's height at the right.
    const int32_t width = std::max<int32_t>(int32_t(rect.width) - int32_t(rect.height) - border, 1);
    const int32_t height = std::max<int32_t>(int32_t(rect.height) - 2 * border, 1);
    m_entryField->SetRect(
        ZRRectangle{int16_t(rect.x + border), int16_t(rect.y + border), uint16_t(width), uint16_t(height)});
}

void ZRButton::SetRect(const ZRRectangle& rect)
{
    ZRControl::SetRect(rect);
    LayoutComboEntry();
    // An item's submenu belongs to the menu that holds the item, whatever the item's size.
    if (m_menuItemKind == 0 && !IsMenuOpen() && ZRStringIsEmpty(ZRNameGetString(m_menuName.Get())))
        FreeMenu(false);
}

namespace {

// Whether a setter of the button left the context without a failure.
bool Succeeded(const ZRExecContext& context)
{
    const ZRExecStatus status = context.GetStatus();
    return status != kZRExecStatusError && status != kZRExecStatusNotHandled && status != kZRExecStatusNoHandler;
}

}  // namespace

template <typename Set>
void ZRButton::SetTextAttribute(ZRExecContext& context, Set set)
{
    const ZRObjectHandle self(this);
    set(static_cast<ZRObject*>(this));
    if (!self.IsValid() || !Succeeded(context))
        return;
    if (m_entryField != nullptr) {
        set(static_cast<ZRObject*>(m_entryField));
        if (!self.IsValid())
            return;
    }
    UpdateIcon();
    if (m_menuItemKind == 0 && !IsMenuOpen() && ZRStringIsEmpty(ZRNameGetString(m_menuName.Get())))
        FreeMenu(false);
    Redraw();
}

void ZRButton::SetTextHeightProperty(ZRExecContext& context, uint32_t partId, const uint32_t* height)
{
    SetTextAttribute(context, [&](ZRObject* object) {
        object == this ? ZRControl::SetTextHeightProperty(context, partId, height)
                       : object->SetTextHeightProperty(context, partId, height);
    });
}

void ZRButton::SetTextFontProperty(ZRExecContext& context, uint32_t partId, ZRStringRef font)
{
    SetTextAttribute(context, [&](ZRObject* object) {
        object == this ? ZRControl::SetTextFontProperty(context, partId, font)
                       : object->SetTextFontProperty(context, partId, font);
    });
}

void ZRButton::SetTextSizeProperty(ZRExecContext& context, uint32_t partId, const uint32_t* size)
{
    SetTextAttribute(context, [&](ZRObject* object) {
        object == this ? ZRControl::SetTextSizeProperty(context, partId, size)
                       : object->SetTextSizeProperty(context, partId, size);
    });
}

void ZRButton::SetTextStyleProperty(ZRExecContext& context, uint32_t partId, ZRTextStyle style)
{
    SetTextAttribute(context, [&](ZRObject* object) {
        object == this ? ZRControl::SetTextStyleProperty(context, partId, style)
                       : object->SetTextStyleProperty(context, partId, style);
    });
}

void ZRButton::SetDisabledProperty(ZRExecContext& context, uint32_t partId, bool on)
{
    SetTextAttribute(context, [&](ZRObject* object) {
        object == this ? ZRControl::SetDisabledProperty(context, partId, on)
                       : object->SetDisabledProperty(context, partId, on);
    });
    // A disabled button keeps no mnemonic; enabled again, it gets it back.
    RemoveMnemonic();
    AddMnemonic();
}

void ZRButton::SetCantSelectProperty(ZRExecContext& context, uint32_t partId, bool on)
{
    if (m_entryField != nullptr)
        m_entryField->SetCantSelectProperty(context, partId, on);
    ZRControl::SetCantSelectProperty(context, partId, on);
}

void ZRButton::SetMarginsProperty(ZRExecContext& context, const ZRControlMargins& margins)
{
    ZRControl::SetMarginsProperty(context, margins);
    if (m_entryField != nullptr)
        m_entryField->SetMarginsProperty(context, margins);
}

bool ZRButton::KeyUp(ZRStringRef text, uint32_t key)
{
    const ZRObjectHandle self(this);
    if (m_entryField != nullptr && !IsMenuOpen() && m_entryField->KeyUp(text, key))
        return true;
    if (!self.IsValid() || ZRObject::KeyUp(text, key))
        return true;
    if (!self.IsValid())
        return true;
    if (IsMenuOpen())
        if (ZRStack* menu = GetMenuStack())
            return menu->KeyUp(text, key);
    return false;
}

bool ZRButton::MouseDoubleDown(uint16_t button)
{
    const ZRPoint mouse = GetMousePosition();
    if (m_entryField != nullptr && !IsMenuOpen() && GetEffectiveTool() == kToolBrowse &&
        ZRRectangleContainsPoint(m_entryField->GetRect(), mouse.x, mouse.y)) {
        m_pressToEntry = true;
        m_entryField->SetMousePosition(mouse);
        return m_entryField->MouseDoubleDown(button);
    }
    if (IsMenuOpen() && GetEffectiveTool() == kToolBrowse && TrackMenuDoublePress(button))
        return true;
    return ZRControl::MouseDoubleDown(button);
}

bool ZRButton::MouseDoubleUp(uint16_t button)
{
    if (m_pressToEntry) {
        m_pressToEntry = false;
        return m_entryField != nullptr ? m_entryField->MouseDoubleUp(button) : true;
    }
    if (m_menuDoubleHanded)
        return TrackMenuDoubleRelease(button);
    return ZRControl::MouseDoubleUp(button);
}

void ZRButton::DrawComboFrame(ZRContext& context, const ZRRectangle& r)
{
    const uint16_t bw = GetBorderWidth();
    const int32_t h = r.height;
    const bool pressed = GetState(kZRButtonStateHilited);
    if (ZRlookandfeel == kLookMotif) {
        const int32_t size = h - 2 * bw - 6;
        if (size > 0)
            DrawArrow(context, int16_t(r.x + r.width - h + bw), int16_t(r.y + 2 * bw + 1), uint16_t(size), 1, true,
                      pressed);
    } else if (h - 2 * bw > 0) {
        DrawArrow(context, int16_t(r.x + r.width - h + bw), int16_t(r.y + bw), uint16_t(h - 2 * bw), 1, true, pressed);
    }
    Draw3DBorder(context, r, 2, bw);
}
