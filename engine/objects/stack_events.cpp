// The stack's part in keyboard, mouse and focus events: an open stack hands them to its current
// card and keeps what belongs to the window as a whole (Return for the card's default button,
// hovering after a release, the focused stack). A stack that is closed, or closing, ignores them.
#include "objects/stack.h"

#include "controls/button.h"
#include "controls/image.h"
#include "controls/image_paint.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/selected_list.h"
#include "objects/stack_cursor.h"
#include "objects/undo_list.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

constexpr uint32_t kKeyBackspace = 0xFF08;
constexpr uint32_t kKeyReturn = 0xFF0D;
constexpr uint32_t kKeyEnter = 0xFF8D;
constexpr uint32_t kKeyDelete = 0xFFFF;
constexpr uint16_t kShift = 1;
constexpr uint16_t kAlt = 4;
constexpr uint16_t kControlOrAlt = 2 | 4;

// Backspace and Delete that nothing took: with option undo, else the image's paint selection or
// the selected objects go. Shift-Delete (cut) is left to the clipboard.
bool DeleteKey(uint32_t key)
{
    if ((ZRmodifierstate & kAlt) != 0) {
        ZRundos.Undo();
        return true;
    }
    if (key == kKeyDelete && (ZRmodifierstate & kShift) != 0)
        return false;
    if (auto* image = dynamic_cast<ZRImage*>(ZReditedimage.Get()))
        if (ZRMutableImageRep* rep = image->GetEditingRep(); rep != nullptr && rep->HasSelection()) {
            rep->DeleteSelection();
            return true;
        }
    ZRselected.DeleteQuiet();
    return true;
}

// The current card of an open stack that is not closing; null otherwise.
ZRCard* RoutedCard(const ZRStack* stack)
{
    if (stack->GetOpenCount() == 0 || stack->GetState(kZRStackStateClosing))
        return nullptr;
    return stack->GetCurrentCard();
}

void ScheduleIdle(ZRStack* stack)
{
    if (ZRscreen != nullptr && !ZRscreen->DelayMessage(stack, ZREngineName<"idle">(), ZRidlerate))
        ZRErrorReset();  // the idle calls stop; nothing else is lost
}

}  // namespace

bool ZRStack::KeyDown(ZRStringRef text, uint32_t key)
{
    ZRCard* card = RoutedCard(this);
    if (card == nullptr)
        return false;
    const ZRObjectHandle self(this);
    if (card->KeyDown(text, key) || !self.IsValid())
        return true;
    if (key == kKeyBackspace || key == kKeyDelete)
        return DeleteKey(key);
    if ((key == kKeyReturn || key == kKeyEnter) && (ZRmodifierstate & kControlOrAlt) == 0) {
        card = RoutedCard(this);
        ZRObject* button = card != nullptr ? card->GetDefaultButton() : nullptr;
        if (button != nullptr && button->GetType() == kZRObjectTypeButton) {
            static_cast<ZRButton*>(button)->HandleMenuKey(false, 0);
            return true;
        }
    }
    return false;
}

bool ZRStack::KeyUp(ZRStringRef text, uint32_t key)
{
    ZRCard* card = RoutedCard(this);
    return card != nullptr && card->KeyUp(text, key);
}

bool ZRStack::MouseMove(int16_t x, int16_t y)
{
    UpdateCursor(false);
    ZRCard* card = RoutedCard(this);
    return card != nullptr && card->MouseMove(x, y);
}

void ZRStack::MouseLeave()
{
    if (ZRmousestack.Get() == this)
        ZRmousestack.Clear();
    ZRCard* card = GetCurrentCard();
    // A cursor held for a press that ends outside stays held until the press ends.
    if (card == nullptr || !card->IsMouseDown())
        ZRtemporarycursors = 0;
    if (card != nullptr)
        card->MouseLeave();
}

bool ZRStack::MouseDown(uint16_t button)
{
    ZRCard* card = RoutedCard(this);
    return card != nullptr && card->MouseDown(button);
}

bool ZRStack::MouseUp(uint16_t button, bool release)
{
    ZRCard* card = RoutedCard(this);
    if (card == nullptr)
        return false;
    const ZRObjectHandle self(this);
    const bool used = card->MouseUp(button, release);
    // The pointer may now be over another control: hovering follows it.
    if (self.IsValid() && ZRmousestack.Get() == this && GetMode() < kZRStackModePulldown) {
        if (ZRCard* now = RoutedCard(this))
            now->MouseMove(ZRmousex, ZRmousey);
    }
    return used;
}

bool ZRStack::MouseDoubleDown(uint16_t button)
{
    ZRCard* card = RoutedCard(this);
    return card != nullptr && card->MouseDoubleDown(button);
}

bool ZRStack::MouseDoubleUp(uint16_t button)
{
    ZRCard* card = RoutedCard(this);
    return card != nullptr && card->MouseDoubleUp(button);
}

void ZRStack::SetFocus(ZRObject* object)
{
    if (GetOpenCount() == 0)
        return;
    if (IsVisible(false) && !GetState(kZRStackStateClosing | kZRStackStateIconified | kZRStackStateActivated) &&
        ZRscreen != nullptr && GetWindow() != nullptr)
        ZRscreen->SetInputFocus(GetWindow());
    if (object != nullptr) {
        if (ZRCard* card = GetCurrentCard())
            card->SetFocus(object);
    }
}

void ZRStack::SendMouseEnter()
{
    SetCursor(ChooseCursor(), false);
    if (ZRCard* card = GetCurrentCard())
        card->SendNotice(ZREngineName<"mouseEnter">());
}

void ZRStack::ScheduleExternalIdle(ZRStackExternalIdleCallback callback)
{
    m_externalIdle = callback;
    if (callback != nullptr)
        ScheduleIdle(this);
}

void ZRStack::Timer(ZRNameRef message, const ZRMessageParameters* parameters)
{
    if (m_externalIdle == nullptr || !ZRNameIsEqualToCaseless(message, ZREngineName<"idle">())) {
        ZRObject::Timer(message, parameters);
        return;
    }
    // A pending message has no caller among the handlers that wait for it.
    struct Floor {
        uint32_t saved = ZRExecContextStackRaiseFloor();
        ~Floor() { ZRExecContextStackRestoreFloor(saved); }
    } floor;
    if (GetOpenCount() == 0 || ZRObject::GetEffectiveTool() != kZRToolBrowse)
        return;
    const ZRObjectHandle held(this);
    const ZRStackExternalIdleCallback idle = m_externalIdle;
    idle();
    if (!held.IsValid())
        return;
    if ((GetHandlerFlags() & kZRObjectHandlesIdle) != 0 &&
        SendMessage(ZREngineName<"idle">(), nullptr, true, true, false) == kZRExecStatusError) {
        ReportScriptError();
        return;
    }
    if (held.IsValid())
        ScheduleIdle(this);
}
