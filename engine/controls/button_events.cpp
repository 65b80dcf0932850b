// What a button does as it opens and closes, takes and loses the focus, and as the mouse and keys
// act on it: the hilite of push buttons follows the pointer while pressed, check boxes and radio
// buttons change at the press under the Motif look and at a release inside under the others, a
// radio button takes the hilite off its family, and Space or Return click the focused button.
// Any handler may delete the button, so messages after the first are sent only while it lives.
#include "controls/button.h"

#include "controls/button_menu_text.h"
#include "controls/field.h"
#include "exec/exec_context.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/object_handle.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "objects/undo_list.h"
#include "platform/key_codes.h"
#include "runtime/engine_names.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

constexpr uint32_t kToolBrowse = 1;
constexpr uint32_t kToolButton = 4;
constexpr uint32_t kToolHelp = 10;
constexpr uint32_t kToolPointer = 16;
constexpr uint16_t kLookMotif = 2;
constexpr uint16_t kLookMacintosh = 4;
constexpr uint16_t kLookWindows95 = 5;
constexpr uint16_t kModifierAlt = 4;
// The ring marks the acting default button, apart from the stored kZRButtonFlagDefault: FocusIn
// can give it to a button without the flag, and FocusOut takes it off again.
constexpr uint32_t kStateDefaultRing = 0x10000;
constexpr uint16_t kMotifFocusWidth = 2;
// How long the keyboard click shows a push button pressed.
constexpr double kKeyClickSeconds = 0.2;

bool IsMacLook()
{
    return ZRlookandfeel == kLookMacintosh;
}

// Null when the button has no card or the object returned is of another type, so callers test the
// result before using it.
ZRCard* CardOf(ZRButton* button)
{
    return dynamic_cast<ZRCard*>(button->GetCard(0));
}

}  // namespace

uint32_t ZRButton::EffectiveTool()
{
    return GetEffectiveTool();
}

bool ZRButton::IsInside(int16_t x, int16_t y) const
{
    return ZRRectangleContainsPoint(GetRect(), x, y);
}

// True when the press itself flips the hilite and MouseMove flips it back and forth with the
// pointer. False only for check boxes and radio buttons without an icon outside the Motif look:
// there the press is merely noted in ZRbuttonpressedinside and MouseUp changes the hilite. A check
// box under the Windows 95 look gives false, and the same one showing an icon gives true.
bool ZRButton::HiliteFollowsPress() const
{
    const uint32_t style = GetStoredStyle();
    return ZRlookandfeel == kLookMotif || GetFlag(kZRButtonFlagShowIcon) ||
           (style != kZRButtonStyleCheckbox && style != kZRButtonStyleRadio);
}

// Flips the state bit only and returns its new value. Callers that want the change kept pass the
// result to SetHiliteValue; KeyboardClick relies on the difference to show a press without storing
// it.
bool ZRButton::ToggleHilite()
{
    const bool hilited = !GetState(kZRButtonStateHilited);
    SetState(hilited, kZRButtonStateHilited);
    SetState(false, kZRButtonStateMixed);
    return hilited;
}

uint32_t ZRButton::Open()
{
    // Taken before the base class opens, so a state change made there or by the stored hilite
    // below counts as a reason to choose the icon again.
    const uint32_t before = GetState();
    const uint32_t count = ZRControl::Open();
    const bool hilited = GetHilite(0);
    SetState(hilited, kZRButtonStateHilited);
    SetState(false, kZRButtonStateMixed);
    if (count == 1 || GetState() != before)
        UpdateIcon();
    // What follows is set up once, by the first open, and Close undoes it when the count is about
    // to leave 1.
    if (count != 1)
        return count;
    if (GetFlag(kZRButtonFlagDefault)) {
        if (ZRCard* card = CardOf(this))
            card->SetActingDefaultButton(this);
        SetState(true, kStateDefaultRing);
    }
    if (IsMenu() && m_menuMode == kZRButtonMenuComboBox)
        CreateComboEntry();
    ZRObjectHandle stack = GetStack();
    // Accelerators are registered only while the button is open, so setters that change the key,
    // text or mode withdraw and register them only when the open count is not zero.
    RegisterAccelerator(static_cast<ZRStack*>(stack.Get()));
    AddMnemonic();
    return count;
}

void ZRButton::Close()
{
    // A count of 1 means this is the last close. The teardown runs before the base class closes,
    // while the button still counts as open and can reach its card and stack.
    if (GetOpenCount() == 1) {
        // A handler of the menu stack's closing may delete the button, which outlasts the close.
        CloseMenuOutlasting();
        // A cascade item's submenu goes with the menu that holds the item, not as the item closes.
        if (m_menuItemKind == 0)
            FreeMenu(true);
        if (m_entryField != nullptr) {
            // The field's undo records would name a field that is about to go.
            ZRundos.Clear();
            DeleteComboEntry();
        }
        // Ends the button's hold on the image that UpdateIcon opened for it.
        ReleaseIcon();
        SetState(false, kStateDefaultRing);
        if (ZRCard* card = CardOf(this))
            card->ClearObjectReferences(this);
        ZRObjectHandle stack = GetStack();
        WithdrawAccelerator(static_cast<ZRStack*>(stack.Get()));
        RemoveMnemonic();
        m_hovering = false;
    }
    ZRControl::Close();
}

// Under the Macintosh look only a button with the default ring, an auto-arming one or one with an
// entry field takes the focus. A button that already has the focus refuses it, so that moving on
// finds another control.
bool ZRButton::CanFocusNext(bool)
{
    return (!IsMacLook() || GetState(kStateDefaultRing) || GetFlag(kZRButtonFlagAutoArm) || m_entryField != nullptr) &&
           (GetFlag(kZRObjectFlagVisible) || GetShowInvisibles()) && GetFlag(kZRObjectFlagTraversalOn) &&
           !GetState(kZRObjectStateFocused) && !GetFlag(kZRObjectFlagDisabled);
}

// A button is a single stop, so the direction of travel makes no difference.
bool ZRButton::CanFocusPrevious(bool fromBottom)
{
    return CanFocusNext(fromBottom);
}

void ZRButton::FocusIn()
{
    // The same Macintosh rule as in CanFocusNext, tested again because this method can be called
    // without that check.
    if (IsMacLook() && !GetState(kStateDefaultRing) && !GetFlag(kZRButtonFlagAutoArm) && m_entryField == nullptr)
        return;
    if (!GetFlag(kZRObjectFlagTraversalOn) || GetState(kZRObjectStateFocused))
        return;
    const ZRObjectHandle self(this);
    // Arming the button along with the focus is what lets Return and Enter click it in KeyDown;
    // Space needs neither the armed state nor the ring.
    SetState(true, kZRObjectStateFocused | kZRButtonStateArmed);
    UpdateIcon();
    if (m_entryField != nullptr) {
        // Typing goes to the entry field while the combobox holds the focus.
        m_entryField->FocusIn();
        if (!self.IsValid())
            return;
    } else if (GetStoredStyle() == kZRButtonStyleStandard && GetFlag(kZRObjectFlagShowBorder)) {
        ZRCard* card = CardOf(this);
        // A bordered standard button takes over the ring only on a card that has a default button.
        // Without one, focus alone changes no ring.
        if (card != nullptr && card->GetDefaultButton() != nullptr) {
            card->SetActingDefaultButton(this);
            SetState(true, kStateDefaultRing);
        }
    }
    Redraw();
    // Sent last, since a handler may delete the button and nothing here may touch it afterwards.
    SendMessage(ZREngineName<"focusIn">());
}

void ZRButton::FocusOut()
{
    if (!GetState(kZRObjectStateFocused))
        return;
    // The focus border and ring lie outside the rectangle only while focused.
    const ZRRectangle drawn = GetEffectiveRect();
    // For an auto-arming button the pressed state came with the arming, in MouseMove, so it ends
    // with it too.
    if (GetFlag(kZRButtonFlagAutoArm) && GetState(kZRButtonStateArmed))
        SetState(false, kZRControlStatePressed);
    SetState(false, kZRObjectStateFocused | kZRButtonStateArmed);
    UpdateIcon();
    if (m_entryField != nullptr) {
        const ZRObjectHandle self(this);
        m_entryField->FocusOut();
        if (!self.IsValid())
            return;
        // Tested a second time because losing the focus can run handlers that remove the entry
        // field while the button lives on.
        if (m_entryField != nullptr) {
            m_entryField->ClearSelectedRange();
            if (ZRactivefield.Refers(m_entryField))
                ZRactivefield.Clear();
        }
    }
    // A ring borrowed through the focus is given up here. A button with the default flag keeps its
    // ring when the focus leaves.
    if (!IsTabStrip() && GetState(kStateDefaultRing) && !GetFlag(kZRButtonFlagDefault))
        SetState(false, kStateDefaultRing);
    // The area was measured before the focus and ring bits were cleared; measured now it would be
    // smaller and leave the old border on the screen.
    LayerRedrawRect(drawn);
    SendMessage(ZREngineName<"focusOut">());
}

// Width of what is drawn outside the button for the ring and the Motif focus, added together. A
// focused default button with a border under Motif gives 4 + 2 = 6; a ring under the Windows 95
// look gives 1; a button with neither gives 0.
uint16_t ZRButton::GetFocusBorderWidth() const
{
    uint16_t width = 0;
    if (GetState(kStateDefaultRing))
        width = ZRlookandfeel == kLookWindows95 ? 1 : 4;
    if (ZRlookandfeel == kLookMotif && GetState(kZRObjectStateFocused) && !IsTabStrip() &&
        (GetExtraFlags() & kZRObjectExtraFocusBorderHidden) == 0 &&
        (GetFlag(kZRObjectFlagShowBorder) || !GetFlag(kZRButtonFlagAutoArm)))
        width = uint16_t(width + kMotifFocusWidth);
    return width;
}

void ZRButton::SetDefault(bool on)
{
    if (GetFlag(kZRButtonFlagDefault) == on)
        return;
    SetFlag(on, kZRButtonFlagDefault);
    // On a closed button only the flag is stored, and Open sets the ring from it. An open one may
    // already have the ring from the focus, and then nothing is left to change.
    if (GetOpenCount() == 0 || GetState(kStateDefaultRing) == on)
        return;
    if (ZRCard* card = CardOf(this)) {
        if (on)
            card->SetActingDefaultButton(this);
        else
            card->ClearObjectReferences(this);
    }
    SetState(on, kStateDefaultRing);
    Redraw();
}

// Offers the key in a fixed order: an open menu, the entry field, the button's own messages, the
// keys that open a menu, and last the click. Any of the first steps may delete the button, so each
// later one is reached only while it lives, and true is returned otherwise to end the key's
// travel.
bool ZRButton::KeyDown(ZRStringRef text, uint32_t key)
{
    const ZRObjectHandle self(this);
    // An open menu takes its keys before the button's own messages, as they act on the menu.
    if (m_menuItemKind == 0 && IsMenuOpen() && TrackMenuKey(text, key))
        return true;
    if (!self.IsValid())
        return true;
    // With its menu closed, a button with an entry field hands over every key, so Space types a
    // blank there and does not click.
    if (m_entryField != nullptr && !IsMenuOpen())
        return m_entryField->KeyDown(text, key);
    if (ZRObject::KeyDown(text, key))
        return true;
    if (!self.IsValid())
        return true;
    const bool focused = GetState(kZRObjectStateFocused);
    // A menu counts only if it has something to show, either items in the text or the name of a
    // stack.
    const bool hasMenu =
        IsMenu() && (!ZRStringIsEmpty(m_text.Get()) || !ZRStringIsEmpty(ZRNameGetString(m_menuName.Get())));
    // The keys that open a menu open it, its first item chosen.
    if (focused && hasMenu) {
        const bool optionOrCascade = m_menuMode == 9 || m_menuMode == 10;
        // In mode 9 Space, Return, Enter, Right and Down open the menu; in mode 10 the same keys
        // except Down; in other modes only Down.
        const bool opens = (optionOrCascade &&
                            (key == kZRKeySpace || key == kZRKeyReturn || key == kZRKeyRight || key == kZRKeyEnter)) ||
                           (key == kZRKeyDown && m_menuMode != 10);
        if (opens) {
            // A tab strip has no menu to open, yet the key still counts as taken.
            if (!IsTabStrip() && FindMenu(true))
                OpenMenu(true);
            return true;
        }
    }
    // Space clicks whatever the state. Return and Enter need the armed state, which the focus
    // gives, or the default ring, so a plain button without either lets them pass on.
    const bool click = key == kZRKeySpace || ((key == kZRKeyReturn || key == kZRKeyEnter) &&
                                              (GetState(kZRButtonStateArmed) || GetState(kStateDefaultRing)));
    if (!click)
        return false;
    // With Alt held the key is taken but clicks nothing.
    if ((ZRmodifierstate & kModifierAlt) == 0)
        HandleMenuKey(false, 0);
    return true;
}

// For a menu button with content only an accelerator does anything, while a button without such a
// menu is clicked by either kind of key. A disabled button ignores both.
void ZRButton::HandleMenuKey(bool accelerator, uint32_t key)
{
    if (GetFlag(kZRObjectFlagDisabled))
        return;
    if (IsMenu() && (!ZRStringIsEmpty(m_text.Get()) || !ZRStringIsEmpty(ZRNameGetString(m_menuName.Get())))) {
        // An open menu gets the accelerator first. Only if the button is closed or its menu does
        // not take the key is the item looked up in the text.
        if (accelerator && !(GetOpenCount() != 0 && TrackMenuAccelerator(key)))
            PickAccelerator(key);
        return;
    }
    KeyboardClick();
}

// Acts out a whole click at once: the hilite changes as the style asks, then "mouseUp" is sent
// with button 1. No "mouseDown" goes before it, and the pressed state is never set.
void ZRButton::KeyboardClick()
{
    const ZRObjectHandle self(this);
    if (GetFlag(kZRButtonFlagAutoHilite)) {
        const uint32_t style = GetStoredStyle();
        if (style == kZRButtonStyleRadio) {
            // A radio button is switched on and never off, so a second click leaves it on and
            // still clears the rest of the family.
            SetHiliteValue(0, 1);
            EnforceGroupRadioBehavior(0);
            UpdateIcon();
            UnhiliteFamily();
        } else if (style == kZRButtonStyleCheckbox) {
            SetHiliteValue(0, GetHilite(0) ? 0 : 1);
        } else {
            // Shown pressed for a moment; the stored hilite does not change.
            ToggleHilite();
            Redraw();
            if (ZRscreen != nullptr)
                ZRscreen->Wait(kKeyClickSeconds, false, false);
            // The wait can outlast the button, and the second toggle would then write to a deleted
            // object.
            if (!self.IsValid())
                return;
            ToggleHilite();
        }
    }
    // Set before the message, because after "mouseUp" the button may be gone.
    SetState(true, kZRButtonStateVisited);
    UpdateIcon();
    Redraw();
    SendNumberMessage(ZREngineName<"mouseUp">(), 1);
}

bool ZRButton::MouseDown(uint16_t button)
{
    if (IsTrackingPopupMenu())
        return ZRObject::MouseDown(button);
    if (GetState(kZRObjectStateMenuOpen)) {
        // The owner of the whole menu tracks it; a cascade item only holds its submenu open.
        if (m_menuItemKind != 0)
            return true;
        return m_menu.IsValid() ? TrackMenuPress(button) : ZRObject::MouseDown(button);
    }
    const ZRObjectHandle self(this);
    // MouseMove sets the pressed state as it arms an auto-arming button, so a press on such a
    // button arrives here with the state already set and needs only its message.
    if (GetState(kZRControlStatePressed)) {
        UpdateIcon();
        Redraw();
        if (GetFlag(kZRButtonFlagAutoArm))
            SendNumberMessage(ZREngineName<"mouseDown">(), button);
        return false;
    }
    SetState(true, kZRControlStatePressed);
    const uint32_t tool = EffectiveTool();
    const bool menuButton = IsMenu() || !ZRStringIsEmpty(ZRNameGetString(m_menuName.Get()));
    // A menu mouse button of 0 lets any mouse button open the menu; otherwise only the one named
    // does, and other presses go on below as ordinary ones.
    if (menuButton && (m_menuMouseButton == 0 || button == m_menuMouseButton) &&
        (tool == kToolBrowse || tool == kToolHelp)) {
        // The press is announced; a tab strip picks the tab under the pointer, any other menu
        // opens and follows the pointer until a release chooses.
        SendNumberMessage(ZREngineName<"mouseDown">(), button);
        if (!self.IsValid())
            return true;
        // A press in the text of a combobox edits that text, so it must be ruled out before the
        // menu opens.
        if (PressInEntry(button))
            return true;
        if (IsTabStrip())
            PressTab();
        else if (FindMenu(true) && self.IsValid())
            OpenMenu(true);
        return true;
    }
    // Other mouse buttons change no hilite. The pressed state stays set, so that MouseUp can
    // answer with "mouseUp" or "mouseRelease".
    if (button != 1) {
        SendNumberMessage(ZREngineName<"mouseDown">(), button);
        return true;
    }
    if (tool == kToolHelp)
        return true;
    // Under the editing tools the button must not behave as pressed, or MouseMove could change its
    // hilite while it is being edited.
    if (tool != kToolBrowse) {
        SetState(false, kZRControlStatePressed);
        return tool == kToolButton || tool == kToolPointer ? ZRControl::MouseDown(button) : false;
    }
    if (PressInEntry(button))
        return true;
    // Kept for MouseLeave, which puts check boxes and radio buttons back to this value when the
    // press does not become a click.
    m_hiliteBeforePress = GetState(kZRButtonStateHilited);
    if (GetFlag(kZRButtonFlagAutoHilite) || m_family != 0) {
        if (HiliteFollowsPress()) {
            // A radio button that is already on stays on. The false noted here tells MouseMove to
            // leave its hilite alone wherever the pointer goes.
            if (GetStoredStyle() == kZRButtonStyleRadio && GetState(kZRButtonStateHilited)) {
                ZRbuttonpressedinside = false;
            } else {
                // Notes the hilite that belongs to the pointer being inside. For a check box that
                // was on, the press turns it off and false is noted; MouseMove then shows off
                // inside and on again outside.
                ZRbuttonpressedinside = ToggleHilite();
                SetHiliteValue(0, ZRbuttonpressedinside ? 1 : 0);
            }
        } else {
            ZRbuttonpressedinside = true;
        }
        UpdateIcon();
        Redraw();
    }
    // Outside the Macintosh look a click also moves the focus. This comes before "mouseDown", so
    // handlers of that message find the focus already set, and a focus handler may delete the
    // button first.
    if (!IsMacLook() && GetFlag(kZRObjectFlagTraversalOn) && !GetState(kZRObjectStateFocused)) {
        ZRObjectHandle stack = GetStack();
        if (auto* owner = dynamic_cast<ZRStack*>(stack.Get()))
            owner->SetFocus(this);
        if (!self.IsValid())
            return true;
    }
    SendNumberMessage(ZREngineName<"mouseDown">(), 1);
    return true;
}

bool ZRButton::IntersectsRect(const ZRRectangle& test)
{
    // The pointer tool must reach the whole object, so only the other tools see the strip cut down
    // to its tabs.
    if (!IsTabStrip() || EffectiveTool() == kToolPointer)
        return ZRControl::IntersectsRect(test);
    if (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles())
        return false;
    // What lies under the panel below the tabs stays within reach.
    ZRFont* font = nullptr;
    if (!CopyFont(&font))
        return ZRControl::IntersectsRect(test);
    ZRRectangle strip = GetRect();
    // The tab row is the font's ascent plus 8 high, but no higher than the button: an ascent of 12
    // gives 20, and a button 15 high keeps 15.
    strip.height = uint16_t(std::min<int32_t>(strip.height, int32_t(ZRFontGetAscent(font)) + 8));
    ZRFontRelease(font);
    return !ZRRectangleIsEmpty(ZRRectangleIntersect(strip, test));
}

bool ZRButton::MouseMove(int16_t x, int16_t y)
{
    if (IsTrackingPopupMenu())
        return ZRObject::MouseMove(x, y);
    if (GetState(kZRObjectStateMenuOpen)) {
        // The menu's owner does the tracking, so a cascade item with its submenu open only reports
        // whether the pointer is over it.
        if (m_menuItemKind != 0)
            return IsInside(x, y);
        return m_menu.IsValid() ? TrackMenuMove(x, y) : ZRControl::MouseMove(x, y);
    }
    if (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles())
        return false;
    const uint32_t tool = EffectiveTool();
    // A disabled button is passed over only under the browse tool; the editing and help tools
    // still find it.
    if (GetFlag(kZRObjectFlagDisabled) && tool == kToolBrowse)
        return false;
    if (tool != kToolBrowse && tool != kToolHelp)
        return ZRControl::MouseMove(x, y);
    if (m_entryField != nullptr) {
        // The entry field hears where the pointer is, and drags that select its text.
        m_entryField->SetMousePosition(ZRPoint{x, y});
        if (m_pressToEntry) {
            // The drag scrolls the entry, whose "scrollbarDrag" handler may delete the button.
            const ZRObjectHandle self(this);
            const bool taken = m_entryField->MouseMove(x, y);
            if (!self.IsValid())
                return true;
            if (taken) {
                SetMousePosition(ZRPoint{x, y});
                return true;
            }
        }
    }
    const bool inside = IsInside(x, y);
    if (GetFlag(kZRButtonFlagAutoArm)) {
        // The button the pointer arms is also the card's focus, as the keys would make it: a menu
        // has one current item, whether the pointer or the keys chose it last.
        ZRCard* card = CardOf(this);
        const ZRObjectHandle self(this);
        if (inside && !GetState(kZRButtonStateArmed)) {
            // Pressed is set together with armed although no mouse button need be down. MouseDown
            // and MouseUp depend on it to treat the item as already under way.
            SetState(true, kZRButtonStateArmed | kZRControlStatePressed);
            UpdateIcon();
            Redraw();
            if (card != nullptr) {
                card->SetFocus(this);
                if (!self.IsValid())
                    return true;
            }
        } else if (!inside && GetState(kZRButtonStateArmed)) {
            // The focus border lies outside the rectangle.
            const ZRRectangle drawn = GetEffectiveRect();
            // Leaving the button takes the focus from the card only if this button still holds it;
            // another control may have taken it in the meantime.
            if (card != nullptr && card->GetFocusedControl() == this) {
                card->SetFocus(nullptr);
                if (!self.IsValid())
                    return false;
            }
            SetState(false, kZRButtonStateArmed | kZRControlStatePressed | kZRObjectStateFocused);
            m_hovering = false;
            UpdateIcon();
            LayerRedrawRect(drawn);
        }
    } else if ((ZRbuttonstate & 1) != 0 && GetFlag(kZRButtonFlagAutoHilite) && !IsTabStrip() &&
               GetState(kZRControlStatePressed) && !GetState(kZRObjectStateSelected)) {
        if (HiliteFollowsPress()) {
            // ZRbuttonpressedinside is the hilite to show inside, and its opposite is the one to
            // show outside. For a push button pressed from off it is true, so the button is
            // hilited inside and plain outside.
            const bool wanted = inside ? ZRbuttonpressedinside : !ZRbuttonpressedinside;
            // Without this exception a radio button that was on at the press would go off when the
            // pointer came back inside.
            const bool keepsRadio = GetStoredStyle() == kZRButtonStyleRadio && !ZRbuttonpressedinside;
            if (GetState(kZRButtonStateHilited) != wanted && !keepsRadio) {
                ToggleHilite();
                UpdateIcon();
                Redraw();
            }
            // Stored on each move, so the hilite scripts read agrees with what is shown.
            SetHiliteValue(0, GetState(kZRButtonStateHilited) ? 1 : 0);
        } else if (ZRbuttonpressedinside != inside) {
            // Where the hilite does not follow the press, only the pressed look comes and goes;
            // whether the hilite changes is left to MouseUp.
            ZRbuttonpressedinside = inside;
            Redraw();
        }
    } else if (m_iconIds[kZRButtonIconHover] != 0 && m_hasIcons && inside && !m_hovering) {
        m_hovering = true;
        UpdateIcon();
        Redraw();
    }
    // Below its tabs an unpressed strip does not claim the pointer, so objects under the panel can
    // have it. Once pressed, it keeps the moves wherever they go.
    if (IsTabStrip() && !GetState(kZRControlStatePressed) && !IntersectsRect(ZRRectangle{x, y, 1, 1}))
        return false;
    return ZRControl::MouseMove(x, y);
}

// Gives a press over the combobox's entry field to that field. True means the press is dealt with,
// which includes the case that the button or its field went away as the focus moved.
bool ZRButton::PressInEntry(uint16_t button)
{
    const ZRPoint mouse = GetMousePosition();
    if (m_entryField == nullptr || EffectiveTool() != kToolBrowse ||
        !ZRRectangleContainsPoint(m_entryField->GetRect(), mouse.x, mouse.y))
        return false;
    const ZRObjectHandle self(this);
    if (GetFlag(kZRObjectFlagTraversalOn) && !GetState(kZRObjectStateFocused)) {
        ZRObjectHandle stack = GetStack();
        if (auto* owner = dynamic_cast<ZRStack*>(stack.Get()))
            owner->SetFocus(this);
        if (!self.IsValid() || m_entryField == nullptr)
            return true;
    }
    // Set before the field hears the press, as its handlers may delete the button. From here on
    // MouseMove and MouseUp pass the drag and the release to the field.
    m_pressToEntry = true;
    m_entryField->SetMousePosition(mouse);
    m_entryField->MouseDown(button);
    return true;
}

void ZRButton::MouseLeave()
{
    if (GetFlag(kZRButtonFlagAutoArm) && GetState(kZRButtonStateArmed)) {
        SetState(false, kZRButtonStateArmed);
        m_hovering = false;
        UpdateIcon();
        Redraw();
    } else if (m_hovering) {
        m_hovering = false;
        UpdateIcon();
        Redraw();
    }
    // A pressed push button shows itself unpressed; a check box or radio button goes back to the
    // hilite it had before the press, as the press did not become a click.
    if (GetState(kZRControlStatePressed) && GetFlag(kZRButtonFlagAutoHilite)) {
        const uint32_t style = GetStoredStyle();
        // A check box that was on before the press returns to on, and one that was off returns to
        // off. A push button always ends unhilited.
        const bool restored = (style == kZRButtonStyleCheckbox || style == kZRButtonStyleRadio) && m_hiliteBeforePress;
        SetState(restored, kZRButtonStateHilited);
        if (SetHiliteValue(0, restored ? 1 : 0))
            Redraw();
        ZRbuttonpressedinside = false;
    }
    ZRControl::MouseLeave();
}

// Ends a press: settles the hilite, stores it, then sends "mouseUp" for a release inside or
// "mouseRelease" for any other. With release true the pointer's place does not count and it is
// never taken as a click.
bool ZRButton::MouseUp(uint16_t button, bool release)
{
    if (IsTrackingPopupMenu())
        return ZRObject::MouseUp(button, release);
    if (GetState(kZRObjectStateMenuOpen)) {
        if (m_menuItemKind != 0)
            return true;
        return m_menu.IsValid() ? TrackMenuRelease(button) : ZRControl::MouseUp(button, release);
    }
    const ZRObjectHandle self(this);
    if (m_pressToEntry) {
        // Cleared before the field gets the release, since its handlers may delete the button, and
        // a flag left set would send later moves to the field.
        m_pressToEntry = false;
        SetState(false, kZRControlStatePressed);
        return m_entryField != nullptr ? m_entryField->MouseUp(button, release) : true;
    }
    const uint32_t style = GetStoredStyle();
    const bool checkOrRadio = style == kZRButtonStyleCheckbox || style == kZRButtonStyleRadio;
    // A release without a press here is not a click. The exception is an armed item while a menu
    // is being picked from, where the press may have been made on another item.
    if (!GetState(kZRControlStatePressed) && (!ZRmenupicking || !GetState(kZRButtonStateArmed))) {
        if (GetFlag(kZRButtonFlagAutoHilite) && !checkOrRadio)
            SetHiliteValue(0, 0);
        UpdateIcon();
        Redraw();
        if (ZRmenupicking)
            SendNumberMessage(ZREngineName<"mouseUp">(), button);
        return false;
    }
    SetState(false, kZRControlStatePressed);
    if (button == 0 && GetFlag(kZRButtonFlagAutoHilite))
        SetHiliteValue(0, ToggleHilite() ? 1 : 0);
    if (GetState(kZRControlStateGrabbed)) {
        // Puts back the hilite from before the press. A push button that went on has true noted
        // and gets 0; a check box that went off has false noted and gets 1.
        if (GetFlag(kZRButtonFlagAutoHilite))
            SetHiliteValue(0, ZRbuttonpressedinside ? 0 : 1);
        return ZRControl::MouseUp(button, release);
    }
    const ZRPoint mouse = GetMousePosition();
    const bool inside = !release && IsInside(mouse.x, mouse.y);
    if (button == 1) {
        const uint32_t tool = EffectiveTool();
        if (tool == kToolHelp)
            return true;
        if (tool != kToolBrowse) {
            SetState(true, kZRControlStatePressed);
            return tool == kToolButton || tool == kToolPointer ? ZRControl::MouseUp(button, release) : false;
        }
        const bool autoHilite = GetFlag(kZRButtonFlagAutoHilite);
        const bool autoArm = GetFlag(kZRButtonFlagAutoArm);
        const bool armed = GetState(kZRButtonStateArmed);
        bool store = false;
        // This is the case where the press left the hilite alone, so the change happens now, and
        // only for a release inside.
        if (checkOrRadio && autoHilite && !autoArm && !GetFlag(kZRButtonFlagShowIcon) && ZRlookandfeel != kLookMotif) {
            if (inside) {
                if (style == kZRButtonStyleCheckbox)
                    ToggleHilite();
                else
                    SetState(true, kZRButtonStateHilited);
            }
            // Drawn for a release outside as well, since the pressed state has gone in either
            // case.
            Redraw();
            store = true;
        } else if ((GetState(kZRButtonStateHilited) && (autoHilite || m_family != 0)) || (armed && autoArm)) {
            // A check box under this branch already changed at the press, so its hilite is kept.
            // Only an auto-arming one flips here, because arming never touches the hilite.
            if (style == kZRButtonStyleCheckbox) {
                if (autoArm && autoHilite && armed)
                    ToggleHilite();
            } else if (style == kZRButtonStyleRadio) {
                if (autoArm && autoHilite)
                    SetState(armed, kZRButtonStateHilited);
            } else {
                // A push button comes up again before the hilite is stored, so it ends at 0 and
                // never takes the hilite off its family in this branch.
                SetState(false, kZRButtonStateHilited);
            }
            SetState(false, kZRButtonStateArmed);
            UpdateIcon();
            Redraw();
            store = !IsTabStrip();
        }
        if (store) {
            // Only a button that ends up hilited clears the others in its family; one that goes
            // off leaves them as they are.
            const bool hilited = GetState(kZRButtonStateHilited);
            SetHiliteValue(0, hilited ? 1 : 0);
            if (hilited)
                UnhiliteFamily();
        }
        if (inside) {
            SetState(true, kZRButtonStateVisited);
            SendNumberMessage(ZREngineName<"mouseUp">(), 1);
        } else {
            SendNumberMessage(ZREngineName<"mouseRelease">(), 1);
        }
    } else if (inside) {
        SetState(true, kZRButtonStateVisited);
        SendNumberMessage(ZREngineName<"mouseUp">(), button);
    } else {
        SendNumberMessage(ZREngineName<"mouseRelease">(), button);
    }
    if (!self.IsValid())
        return true;
    // The focus can leave a button armed through the first branch above, which does not clear that
    // state, so it is dropped here for every path that gets this far.
    if (GetState(kZRButtonStateArmed)) {
        SetState(false, kZRButtonStateArmed);
        UpdateIcon();
        Redraw();
    }
    return true;
}
