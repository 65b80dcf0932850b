// The stack's part in keyboard, mouse and focus events: an open stack hands them to its current
// card and keeps what belongs to the window as a whole (the arrow keys' card navigation, Return
// for the card's default button, the clipboard and undo keys that nothing took, button mnemonics,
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
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/selected_list.h"
#include "objects/stack_cursor.h"
#include "objects/stack_list.h"
#include "objects/undo_list.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

constexpr uint32_t kKeyBackspace = 0xFF08;
constexpr uint32_t kKeyReturn = 0xFF0D;
constexpr uint32_t kKeyLeft = 0xFF51;
constexpr uint32_t kKeyUp = 0xFF52;
constexpr uint32_t kKeyRight = 0xFF53;
constexpr uint32_t kKeyDown = 0xFF54;
constexpr uint32_t kKeyInsert = 0xFF63;
constexpr uint32_t kKeyEnter = 0xFF8D;
constexpr uint32_t kKeyDelete = 0xFFFF;
constexpr uint32_t kKeyVendorCopy = 0x1004FF02;
constexpr uint32_t kKeyVendorCut = 0x1004FF03;
constexpr uint32_t kKeyVendorPaste = 0x1004FF04;
constexpr uint32_t kKeyVendorUndo = 0x1004FF65;
constexpr uint16_t kShift = 1;
constexpr uint16_t kControl = 2;
constexpr uint16_t kAlt = 4;
constexpr uint16_t kControlOrAlt = 2 | 4;
// Under this look the control keys are left to the application.
constexpr uint16_t kLookMotif = 2;

enum class EditKey { kNone, kCopy, kCut, kPaste, kUndo };

// The edit key that a key nothing took stands for.
EditKey EditKeyOf(uint32_t key)
{
    switch (key) {
    case kKeyInsert:
        if ((ZRmodifierstate & kShift) != 0)
            return EditKey::kPaste;
        return EditKey::kCopy;
    case kKeyVendorCopy:
        return EditKey::kCopy;
    case kKeyVendorCut:
        return EditKey::kCut;
    case kKeyVendorPaste:
        return EditKey::kPaste;
    case kKeyVendorUndo:
        return EditKey::kUndo;
    default:
        break;
    }
    if (ZRlookandfeel == kLookMotif || (ZRmodifierstate & kControl) == 0)
        return EditKey::kNone;
    switch (key) {
    case 'c':
    case 'C':
        return EditKey::kCopy;
    case 'x':
    case 'X':
        return EditKey::kCut;
    case 'v':
    case 'V':
        return EditKey::kPaste;
    case 'z':
    case 'Z':
        return EditKey::kUndo;
    default:
        return EditKey::kNone;
    }
}

// The pixels of an image's paint selection, else the selected objects, go to the clipboard; a
// paste goes to the top stack.
void RunEditKey(EditKey edit)
{
    switch (edit) {
    case EditKey::kCopy:
        if (ZRImage* image = ZRImage::GetPaintSelectionImage())
            image->CopySelection();
        else
            ZRselected.CopyQuiet();
        break;
    case EditKey::kCut:
        if (ZRImage* image = ZRImage::GetPaintSelectionImage())
            image->CutSelection();
        else
            ZRselected.CutQuiet();
        break;
    case EditKey::kPaste:
        if (ZRdispatcher != nullptr) {
            ZRdefaultstack = ZRtopstack;
            ZRObject* pasted = nullptr;
            if (!ZRdispatcher->Paste(&pasted, false))
                ZRErrorReset();
        }
        break;
    case EditKey::kUndo:
        ZRundos.Undo();
        break;
    case EditKey::kNone:
        break;
    }
}

// Backspace and Delete that nothing took: with option undo, with shift Delete cuts, else the
// image's paint selection or the selected objects go.
bool DeleteKey(uint32_t key)
{
    if ((ZRmodifierstate & kAlt) != 0) {
        ZRundos.Undo();
        return true;
    }
    if (key == kKeyDelete && (ZRmodifierstate & kShift) != 0) {
        RunEditKey(EditKey::kCut);
        return true;
    }
    if (auto* image = dynamic_cast<ZRImage*>(ZReditedimage.Get()))
        if (ZRMutableImageRep* rep = image->GetEditingRep(); rep != nullptr && rep->HasSelection()) {
            rep->DeleteSelection();
            return true;
        }
    ZRselected.DeleteQuiet();
    return true;
}

// The arrow keys that nothing took go through the cards: Left and Right to the previous and next
// card (with control the first and last), Up and Down back and forth through the recent cards
// (with control to their oldest and newest). Only in windows below the menu modes, and while the
// navigationArrows are on.
bool NavigateByArrow(ZRStack* stack, uint32_t key)
{
    if (stack->GetMode() >= kZRStackModePulldown || !ZRnavigationarrows)
        return false;
    const bool control = (ZRmodifierstate & kControl) != 0;
    if (key == kKeyUp || key == kKeyDown) {
        if (ZRrecentcards == nullptr)
            return true;
        if (control)
            ZRrecentcards->GoToEnd(key == kKeyUp);
        else
            ZRrecentcards->Move(key == kKeyUp ? -1 : 1);
        return true;
    }
    const uint32_t selector = key == kKeyLeft ? (control ? kZRSelectorFirst : kZRSelectorPrevious)
                                              : (control ? kZRSelectorLast : kZRSelectorNext);
    if (ZRCard* card = stack->GetChildCard(selector, nullptr, kZRObjectTypeCard))
        stack->SetCurrentCard(card, true, false);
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
    if (key >= kKeyLeft && key <= kKeyDown)
        return NavigateByArrow(this, key);
    if (key == kKeyReturn || key == kKeyEnter) {
        if ((ZRmodifierstate & kControlOrAlt) == 0) {
            card = RoutedCard(this);
            ZRObject* button = card != nullptr ? card->GetDefaultButton() : nullptr;
            if (button != nullptr && button->GetType() == kZRObjectTypeButton) {
                static_cast<ZRButton*>(button)->HandleMenuKey(false, 0);
                return true;
            }
        }
    } else if (const EditKey edit = EditKeyOf(key); edit != EditKey::kNone) {
        RunEditKey(edit);
        return true;
    }
    // A key that chose nothing else may be the mnemonic of a button in the window.
    ZRObject* button = FindUsableMnemonic(key);
    if (button == nullptr || button->GetType() != kZRObjectTypeButton)
        return false;
    static_cast<ZRButton*>(button)->HandleMenuKey(true, key);
    return true;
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
