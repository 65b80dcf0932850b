// The stack's part in keyboard, mouse and focus events: an open stack hands them to its current
// card and keeps what belongs to the window as a whole (the arrow keys' card navigation, Return
// for the card's default button, the clipboard and undo keys that nothing took, button mnemonics,
// hovering after a release, the focused stack). A stack that is closed, or closing, ignores them.
#include "objects/stack.h"

#include <algorithm>
#include <cstdint>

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
#include "objects/rectangle.h"
#include "objects/dispatcher.h"
#include "objects/selected_list.h"
#include "objects/stack_cursor.h"
#include "objects/stack_list.h"
#include "objects/undo_list.h"
#include "platform/key_codes.h"
#include "render/context.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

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
    case kZRKeyInsert:
        if ((ZRmodifierstate & kShift) != 0)
            return EditKey::kPaste;
        return EditKey::kCopy;
    case kZRKeyVendorCopy:
        return EditKey::kCopy;
    case kZRKeyVendorCut:
        return EditKey::kCut;
    case kZRKeyVendorPaste:
        return EditKey::kPaste;
    case kZRKeyVendorUndo:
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
    if (key == kZRKeyDelete && (ZRmodifierstate & kShift) != 0) {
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
    if (key == kZRKeyUp || key == kZRKeyDown) {
        if (ZRrecentcards == nullptr)
            return true;
        if (control)
            ZRrecentcards->GoToEnd(key == kZRKeyUp);
        else
            ZRrecentcards->Move(key == kZRKeyUp ? -1 : 1);
        return true;
    }
    const uint32_t selector = key == kZRKeyLeft ? (control ? kZRSelectorFirst : kZRSelectorPrevious)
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

// The strips along a shortened menu's edges that scroll it, and the pointer's zone at each.
constexpr int32_t kMenuArrowZone = 16;
constexpr uint8_t kMenuScrollUp = 3;
constexpr uint8_t kMenuScrollDown = 4;
constexpr uint8_t kMenuScrollUpFast = 5;
constexpr uint8_t kMenuScrollDownFast = 6;
constexpr uint32_t kMenuBackSlot = 1;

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
    if (key == kZRKeyBackspace || key == kZRKeyDelete)
        return DeleteKey(key);
    if (key >= kZRKeyLeft && key <= kZRKeyDown)
        return NavigateByArrow(this, key);
    if (key == kZRKeyReturn || key == kZRKeyEnter) {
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
    if (card == nullptr)
        return false;
    const ZRObjectHandle self(this);
    const bool used = card->KeyUp(text, key);
    // The keys may have moved the focus to an item out of view.
    if (self.IsValid() && IsShortenedMenu())
        ScrollMenuToFocus();
    return used;
}

bool ZRStack::CanFocusNext(bool fromTop)
{
    return MoveFocus(true, fromTop);
}

bool ZRStack::CanFocusPrevious(bool fromBottom)
{
    return MoveFocus(false, fromBottom);
}

bool ZRStack::MoveFocus(bool forwards, bool fromEnd)
{
    ZRCard* card = RoutedCard(this);
    if (card == nullptr || IsCantModify() || ZRObject::GetEffectiveTool() != kZRToolBrowse)
        return false;
    const ZRObjectHandle self(this);
    const bool moved = forwards ? card->CanFocusNext(fromEnd) : card->CanFocusPrevious(fromEnd);
    if (self.IsValid() && IsShortenedMenu())
        ScrollMenuToFocus();
    return moved;
}

bool ZRStack::MouseMove(int16_t x, int16_t y)
{
    UpdateCursor(false);
    ZRCard* card = RoutedCard(this);
    if (card == nullptr)
        return false;
    if (IsShortenedMenu() && x < int32_t(GetRect().width)) {
        const int32_t height = GetRect().height;
        uint8_t state = 0;
        if (m_menuScrollOffset < 0 && y < kMenuArrowZone / 2)
            state = y < 0 ? kMenuScrollUpFast : kMenuScrollUp;
        else if (height < m_menuScrollOffset + int32_t(m_menuFullHeight) && y > height - kMenuArrowZone)
            state = y > height ? kMenuScrollDownFast : kMenuScrollDown;
        if (state != 0) {
            const bool idle = m_menuScrollState == 0;
            m_menuScrollState = state;
            const ZRObjectHandle self(this);
            if (idle)
                Timer(ZREngineName<"internal">(), nullptr);
            if (!self.IsValid() || (card = RoutedCard(this)) == nullptr)
                return true;
            // Over the arrows no item is under the pointer.
            x = y = INT16_MAX;
        } else if (m_menuScrollState != 0) {
            if (ZRscreen != nullptr)
                ZRscreen->CancelMessage(this, ZREngineName<"internal">(), nullptr);
            m_menuScrollState = 0;
        }
    }
    return card->MouseMove(x, y);
}

bool ZRStack::IsShortenedMenu() const
{
    return m_menuStack && m_menuFullHeight != 0 && (GetRect().height != m_menuFullHeight || m_menuScrollOffset != 0);
}

void ZRStack::ScrollMenuBy(int16_t distance, bool redraw)
{
    ZRRingForEach(m_controls, [distance](ZRControl* control) {
        // The plain rectangle: a button's own would let its built submenu go.
        control->ZRObject::SetRect(ZRRectangleOffset(control->GetRect(), 0, distance));
        return true;
    });
    m_menuScrollOffset = int16_t(m_menuScrollOffset + distance);
    if (redraw)
        RedrawAll();
}

void ZRStack::ScrollMenuToFocus()
{
    ZRCard* card = GetCurrentCard();
    ZRControl* focused = card != nullptr ? card->GetFocusedControl() : nullptr;
    if (focused == nullptr)
        return;
    const int32_t height = GetRect().height;
    const ZRRectangle rect = focused->GetRect();
    const int32_t below = m_menuScrollOffset + int32_t(m_menuFullHeight) - height;
    const int32_t bottom = int32_t(rect.y) + rect.height;
    if (below > 0 && bottom > height - kMenuArrowZone)
        ScrollMenuBy(int16_t(-std::min(bottom - (height - kMenuArrowZone), below)), true);
    const int32_t top = focused->GetRect().y;
    if (m_menuScrollOffset < 0 && top < kMenuArrowZone)
        ScrollMenuBy(int16_t(std::min<int32_t>(kMenuArrowZone - top, -m_menuScrollOffset)), true);
}

// One step of a shortened menu's scrolling: by the height of an item, at most to the end, and
// the next step is due after the slow or the fast delay until the end is reached.
void ZRStack::MenuScrollStep()
{
    const int32_t step = m_controls != nullptr ? m_controls->GetRect().height : 0;
    if (m_menuScrollState == kMenuScrollUp || m_menuScrollState == kMenuScrollUpFast) {
        const int32_t left = -m_menuScrollOffset;
        if (left < step || step == 0) {
            ScrollMenuBy(int16_t(left), true);
            m_menuScrollState = 0;
        } else {
            ScrollMenuBy(int16_t(step), true);
        }
    } else if (m_menuScrollState == kMenuScrollDown || m_menuScrollState == kMenuScrollDownFast) {
        const int32_t left = std::max<int32_t>(0, m_menuScrollOffset + int32_t(m_menuFullHeight) - GetRect().height);
        if (left < step || step == 0) {
            ScrollMenuBy(int16_t(-left), true);
            m_menuScrollState = 0;
        } else {
            ScrollMenuBy(int16_t(-step), true);
        }
    }
    if (m_menuScrollState == 0 || ZRscreen == nullptr)
        return;
    const bool fast = m_menuScrollState == kMenuScrollUpFast || m_menuScrollState == kMenuScrollDownFast;
    if (!ZRscreen->DelayMessage(this, ZREngineName<"internal">(), ZRmenuscrolldelays[fast ? 1 : 0])) {
        ZRErrorReset();  // the scrolling stops where it is
        m_menuScrollState = 0;
    }
}

void ZRStack::DrawMenuScrollArrows(ZRContext* context, ZRRectangle& dirty)
{
    const int16_t width = int16_t(GetRect().width);
    const int16_t height = int16_t(GetRect().height);
    if (context != nullptr)
        Draw3DBorder(*context, ZRRectangle{0, 0, uint16_t(width), uint16_t(height)}, 1, GetBorderWidth());
    dirty = ZRRectangleIntersect(
        dirty, ZRRectangle{2, 2, uint16_t(std::max(0, width - 4)), uint16_t(std::max(0, height - 4))});
    auto strip = [&](int16_t y, bool up) {
        const ZRRectangle area{0, y, uint16_t(width), uint16_t(kMenuArrowZone)};
        // The items are drawn only outside the strip.
        const ZRRectangle covered = ZRRectangleIntersect(dirty, area);
        if (!ZRRectangleIsEmpty(covered)) {
            const int32_t top = dirty.y, bottom = int32_t(dirty.y) + dirty.height;
            const int32_t from = up ? std::max<int32_t>(top, int32_t(covered.y) + covered.height) : top;
            const int32_t to = up ? bottom : std::min<int32_t>(bottom, covered.y);
            dirty = to > from ? ZRRectangleSet(dirty.x, int16_t(from), dirty.width, uint16_t(to - from))
                              : ZRRectangle{0, 0, 0, 0};
        }
        if (context == nullptr)
            return;
        SetForeground(*context, kMenuBackSlot, false, false);
        context->FillRect(
            ZRRectangle{2, int16_t(y + 1), uint16_t(std::max(0, width - 4)), uint16_t(kMenuArrowZone - 2)}, false);
        context->SetForeground(ZRscreen != nullptr ? ZRscreen->GetBlack() : ZRColor{0, 0, 0});
        const int16_t middle = int16_t(width / 2);
        const int16_t tip = up ? int16_t(y + 4) : int16_t(y + kMenuArrowZone - 4);
        const int16_t base = up ? int16_t(y + 9) : int16_t(y + kMenuArrowZone - 9);
        const ZRPoint points[3] = {{middle, tip}, {int16_t(middle + 5), base}, {int16_t(middle - 5), base}};
        context->FillPolygon(points, 3);
    };
    if (m_menuScrollOffset < 0)
        strip(0, true);
    if (height < m_menuScrollOffset + int32_t(m_menuFullHeight))
        strip(int16_t(height - kMenuArrowZone), false);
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
    if (m_menuScrollState != 0 && ZRNameIsEqualToCaseless(message, ZREngineName<"internal">())) {
        MenuScrollStep();
        return;
    }
    if (m_externalIdle == nullptr || !ZRNameIsEqualToCaseless(message, ZREngineName<"idle">())) {
        ZRObject::Timer(message, parameters);
        return;
    }
    const ZRExecContextStackFloorRaised floor;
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
