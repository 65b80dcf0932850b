// A stack that a script opens as the popup, pulldown or option menu of an object: the object
// takes the pointer and the keys while the menu shows, hands presses and moves over the menu to
// its stack, lets the release of the opening click go, and closes the menu at the release that
// picks (the item under it hears the release) or at a press outside it. One such menu is tracked
// at a time; the menu stack is held weakly, so a menu deleted or closed by a script ends the
// tracking instead of leaving the pointer with its owner.
#include <cstdlib>
#include <utility>

#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "controls/control.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/dispatcher.h"
#include "objects/menu_pointer.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "platform/key_codes.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

// Cascades nest at most this deep.
constexpr int kMaxCascades = 30;

// The menu being tracked for ZRmenuobject, and where the pointer was (on the screen) when it opened.
ZRObjectHandle s_menu;
ZRPoint s_openedAt{0, 0};

ZRStack* StackOf(ZRObject* object)
{
    return object != nullptr ? dynamic_cast<ZRStack*>(object->GetStack().Get()) : nullptr;
}

ZRStack* TrackedMenu()
{
    auto* menu = dynamic_cast<ZRStack*>(s_menu.Get());
    return menu != nullptr && menu->IsOpenInWindow() ? menu : nullptr;
}

// The menu stack the object tracks; null when it tracks none, or when its menu is no longer open
// (the tracking ends then).
ZRStack* MenuTrackedBy(ZRObject* object)
{
    if (!object->IsTrackingPopupMenu())
        return nullptr;
    ZRStack* menu = TrackedMenu();
    if (menu == nullptr)
        object->CloseMenu(false, true);
    return menu;
}

// The pointer on the screen: ZRmousex, ZRmousey are in the coordinates of the stack under the
// pointer, or of the object's own stack when none is known.
ZRPoint PointerOnScreen(ZRObject* object)
{
    return ZRMenuPointerOnScreen(StackOf(object), ZRmousex, ZRmousey);
}

// Whether the point, a pixel up and left, lies on the stack's card.
bool OnCard(ZRStack* stack, ZRPoint screen)
{
    const ZRPoint local = ZRMenuFromScreen(stack, screen);
    ZRCard* card = stack->GetCurrentCard();
    return card != nullptr && ZRRectangleContainsPoint(card->GetRect(), local.x - 1, local.y - 1);
}

// The cascade item under the pointer on the menu's card, whose own menu is a stack.
ZRButton* CascadeUnderMouse(ZRStack* menu)
{
    ZRCard* card = menu != nullptr ? menu->GetCurrentCard() : nullptr;
    auto* button = card != nullptr ? dynamic_cast<ZRButton*>(card->GetMouseControl()) : nullptr;
    return button != nullptr && button->GetMenuMode() == kZRButtonMenuCascade ? button : nullptr;
}

}  // namespace

bool ZRObject::IsTrackingPopupMenu() const
{
    return GetState(kZRObjectStateMenuOpen) && ZRmenuobject.Refers(this);
}

bool ZRObject::OpenPopupMenu(ZRStack* menu)
{
    if (ZRmenuobject.IsValid() && s_menu.IsValid())
        return false;
    // A menu left by an opener that is gone is taken down first.
    if (auto* stale = dynamic_cast<ZRStack*>(s_menu.Get()); stale != nullptr && stale != menu) {
        s_menu.Clear();
        if (stale->IsOpenInWindow())
            stale->Close();
    }
    s_menu.Assign(menu);
    ZRStack* own = StackOf(this);
    if (ZRscreen != nullptr && own != nullptr && own->GetWindow() != nullptr)
        ZRscreen->GrabPointer(own->GetWindow());
    if (ZRdispatcher != nullptr)
        ZRdispatcher->SetMenuOwner(this);
    SetState(true, kZRObjectStateMenuOpen);
    ZRmenuobject.Assign(this);
    s_openedAt = PointerOnScreen(this);
    return true;
}

void ZRObject::CloseMenu(bool first, bool redraw)
{
    if (!GetState(kZRObjectStateMenuOpen))
        return;
    const ZRObjectHandle self(this);
    if (ZRscreen != nullptr)
        ZRscreen->UngrabPointer();
    SetState(false, kZRObjectStateMenuOpen);
    if (ZRdispatcher != nullptr && ZRdispatcher->GetMenuOwner() == this)
        ZRdispatcher->ClearMenuOwner();
    if (auto* control = dynamic_cast<ZRControl*>(this); control != nullptr && redraw)
        control->RedrawIfOpen();
    if (!ZRmenuobject.Refers(this))
        return;
    ZRmenuobject.Clear();
    // Cleared before the menu closes, so that its closing does not end the tracking again.
    ZRObjectHandle menuHandle = std::exchange(s_menu, ZRObjectHandle());
    auto* menu = dynamic_cast<ZRStack*>(menuHandle.Get());
    if (menu != nullptr && menu->IsOpenInWindow()) {
        if (first && !GetState(kZRObjectStateMenuPress)) {
            // Its focus-out handling runs as for a window that had the focus.
            menu->SetState(true, kZRStackStateActivated);
            menu->FocusOut();
        }
        if (ZRButton* cascade = menuHandle.IsValid() ? CascadeUnderMouse(menu) : nullptr)
            cascade->CloseMenu(first, redraw);
        if (menuHandle.IsValid() && menu->IsOpenInWindow())
            menu->Close();
    }
    // The press that opened the menu, or one inside it, ends with it.
    if (self.IsValid())
        SetState(false, kZRObjectStateMenuPress);
}

void ZRObjectPopupMenuStackClosed(ZRStack* stack)
{
    if (!s_menu.Refers(stack))
        return;
    s_menu.Clear();
    if (ZRObject* opener = ZRmenuobject.Get())
        opener->CloseMenu(false, true);
}

bool ZRObject::MouseMove(int16_t x, int16_t y)
{
    ZRStack* menu = MenuTrackedBy(this);
    if (menu == nullptr)
        return false;
    const int16_t ownX = ZRmousex, ownY = ZRmousey;
    ZRmousex = x;
    ZRmousey = y;
    const ZRPoint screen = PointerOnScreen(this);
    ZRmousex = ownX;
    ZRmousey = ownY;
    ZRMenuCallAtPointer(menu, screen, [menu](ZRPoint at) { menu->MouseMove(at.x, at.y); });
    return true;
}

bool ZRObject::MouseDown(uint16_t button)
{
    ZRStack* menu = MenuTrackedBy(this);
    if (menu == nullptr)
        return false;
    const ZRPoint screen = PointerOnScreen(this);
    if (OnCard(menu, screen)) {
        SetState(true, kZRObjectStateMenuPress);
        ZRMenuCallAtPointer(menu, screen, [menu, button](ZRPoint at) {
            menu->MouseMove(at.x, at.y);
            menu->MouseDown(button);
        });
        return true;
    }
    // A press on an open submenu of a cascade item counts as inside the menu.
    ZRStack* level = menu;
    for (int depth = 0; depth < kMaxCascades; ++depth) {
        ZRButton* cascade = CascadeUnderMouse(level);
        ZRStack* inner = cascade != nullptr ? cascade->GetMenuStack() : nullptr;
        if (inner == nullptr || !inner->IsOpenInWindow())
            break;
        if (OnCard(inner, screen)) {
            SetState(true, kZRObjectStateMenuPress);
            return true;
        }
        level = inner;
    }
    CloseMenu(false, true);
    SetState(false, kZRObjectStateMenuPress);
    return false;
}

bool ZRObject::MouseUp(uint16_t button, bool)
{
    ZRStack* menu = MenuTrackedBy(this);
    if (menu == nullptr)
        return false;
    const ZRPoint screen = PointerOnScreen(this);
    // The release of the click that opened the menu leaves it open.
    if (std::abs(screen.x - s_openedAt.x) < ZRdragdelta && std::abs(screen.y - s_openedAt.y) < ZRdragdelta)
        return true;
    SetState(false, kZRObjectStateMenuPress);
    const ZRObjectHandle self(this);
    ZRMenuCallAtPointer(menu, screen, [menu](ZRPoint at) { menu->MouseMove(at.x, at.y); });
    if (!self.IsValid())
        return true;
    if (ZRButton* cascade = TrackedMenu() != nullptr ? CascadeUnderMouse(menu) : nullptr) {
        ZRMenuCallAtPointer(menu, screen, [cascade, button](ZRPoint) { cascade->MouseUp(button, false); });
        if (self.IsValid())
            CloseMenu(true, true);
        return true;
    }
    if (TrackedMenu() == menu) {
        // The item under the release hears it; what it picked is its own business.
        const bool wasPicking = std::exchange(ZRmenupicking, true);
        ZRAutoRef<ZRStringRef> picked;
        uint16_t item = 0;
        bool ok = true;
        ZRMenuCallAtPointer(menu, screen, [&](ZRPoint) { ok = menu->MenuPick(button, picked.Out(), &item); });
        ZRmenupicking = wasPicking;
        if (!ok)
            ZRErrorReset();
    }
    if (self.IsValid())
        CloseMenu(true, true);
    return true;
}

bool ZRObject::TrackPopupMenuKey(ZRStringRef text, uint32_t key)
{
    ZRStack* menu = MenuTrackedBy(this);
    if (menu == nullptr)
        return false;
    const ZRObjectHandle self(this);
    const ZRObjectHandle menuHandle(menu);
    if (key == kZRKeyEscape) {
        CloseMenu(true, true);
        return true;
    }
    ZRButton* item = nullptr;
    if (key != kZRKeySpace && key != kZRKeyReturn && key != kZRKeyEnter) {
        item = dynamic_cast<ZRButton*>(menu->FindMnemonic(key));
        if (item == nullptr)
            return false;
    }
    const ZRObjectHandle itemHandle(item);
    CloseMenu(false, true);
    if (menuHandle.IsValid()) {
        ZRAutoRef<ZRStringRef> picked;
        uint16_t number = 0;
        if (!menu->MenuKey(text, key, picked.Out(), &number))
            ZRErrorReset();
    }
    if (item != nullptr && itemHandle.IsValid())
        item->HandleMenuKey(false, 0);
    if (self.IsValid())
        SendNumberMessage(ZREngineName<"mouseUp">(), 1);
    return true;
}
