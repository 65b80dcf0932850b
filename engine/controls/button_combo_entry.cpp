// The entry field of a combobox: a copy of the template field that lives inside the button while
// the button is open, takes presses and keys aimed at it, and holds the label the user types.
// The label is read back from it whenever the label is asked for, and saved as the label.
#include <algorithm>
#include <new>
#include <utility>

#include "controls/button.h"
#include "controls/control_templates.h"
#include "controls/field.h"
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
    ZRField* field = std::exchange(m_entryField, nullptr);
    m_pressToEntry = false;
    if (field->GetState(kZRObjectStateFocused))
        field->FocusOut();
    while (field->GetOpenCount() != 0)
        field->Close();
    delete field;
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
    return ZRControl::MouseDoubleDown(button);
}

bool ZRButton::MouseDoubleUp(uint16_t button)
{
    if (m_pressToEntry) {
        m_pressToEntry = false;
        return m_entryField != nullptr ? m_entryField->MouseDoubleUp(button) : true;
    }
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
