// A stack shown as a button's menu: its one card holds the items, and the button that tracks it
// asks which item a release or a key chose, and which item an accelerator names. Items are
// buttons (a cascade item opens a menu of its own) or one list field.
#include <vector>

#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "controls/control.h"
#include "controls/field.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/object_pointer.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "runtime/globals.h"

namespace {

// The text of the first hilited line of a list field; empty when none is hilited.
bool CopyHilitedLine(ZRField* field, ZRStringRef* out)
{
    const std::vector<uint32_t>& lines = field->GetHilitedLines();
    ZRAutoRef<ZRStringRef> text;
    if (lines.empty() || !field->CopyText(0, text.Out())) {
        *out = ZRRetain(kZREmptyString);
        // Failing to copy the text counts as a failure only if it left an error; no hilited line
        // is an ordinary empty answer.
        return !ZRErrorIsPending();
    }
    const uint32_t length = ZRStringGetLength(text.Get());
    uint32_t start = 0, line = 1;
    while (line < lines.front() && start < length) {
        if (ZRStringGetCharAtIndex(text.Get(), start) == u'\n')
            ++line;
        ++start;
    }
    uint32_t end = start;
    while (end < length && ZRStringGetCharAtIndex(text.Get(), end) != u'\n')
        ++end;
    // The text ran out before the hilited line was reached, so the number is stale and the answer
    // is empty.
    if (line != lines.front()) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    return ZRStringCopySubstring(text.Get(), ZRRange{start, end - start}, out);
}

// The text an item reports: a button picked by name answers its name when it has one, else
// the label it shows; a list field answers its hilited line.
bool CopyItemText(ZRControl* control, bool byName, ZRStringRef* out)
{
    // Both strings a button can answer are borrowed and are retained here, so the caller releases
    // the result the same way in each case. A control that is neither button nor field answers
    // empty, without error.
    if (auto* button = dynamic_cast<ZRButton*>(control)) {
        ZRStringRef name = ZRNameGetString(button->GetName());
        if (byName && !ZRStringIsEmpty(name)) {
            *out = ZRRetain(name);
            return true;
        }
        *out = ZRRetain(button->GetEffectiveLabel());
        return true;
    }
    if (auto* field = dynamic_cast<ZRField*>(control))
        return CopyHilitedLine(field, out);
    *out = ZRRetain(kZREmptyString);
    return true;
}

// The item's number: a field's first hilited line, a button's number among the card's controls.
uint16_t ItemNumber(ZRCard* card, ZRControl* control)
{
    if (auto* field = dynamic_cast<ZRField*>(control)) {
        const std::vector<uint32_t> lines = field->GetHilitedLines();
        return lines.empty() ? 0 : uint16_t(lines.front());
    }
    uint32_t number = 0;
    card->CountChildren(kZRObjectTypeAnyControl, kZRObjectTypeNone, control, &number, false);
    return uint16_t(number);
}

bool IsCascadeItem(ZRControl* control)
{
    auto* button = dynamic_cast<ZRButton*>(control);
    return button != nullptr && button->GetMenuMode() == kZRButtonMenuCascade;
}

}  // namespace

// Searches the controls placed on the current card and stops at the first field marked as a menu
// list. Null when there is no card or no such field.
ZRField* ZRStack::GetMenuListField() const
{
    ZRCard* card = GetCurrentCard();
    ZRField* found = nullptr;
    if (card != nullptr)
        ZRRingForEach(card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
            auto* field = dynamic_cast<ZRField*>(reference->GetObject());
            if (field != nullptr && field->GetState(kZRFieldStateMenuList))
                found = field;
            return found == nullptr;
        });
    return found;
}

// Turns the stack into a fixed-size menu holding the given items on its card. False means the card
// could not be made or an error was pending at the end; what was set up by then is not undone.
bool ZRStack::SetupAsMenu(const std::vector<ZRControl*>& items, uint16_t width, uint16_t height, bool built)
{
    m_menuStack = true;
    m_builtMenu = built;
    // What the engine builds hears no messages: its items have no scripts, and a message passed
    // up from them would reach the owner's path as if the user had clicked there.
    SetState(built, kZRObjectStateInternal);
    SetFlag(false, kZRStackFlagResizable);
    // Minimum and maximum are the same, so the menu cannot be given another size.
    SetSizeLimits(width, height, width, height);
    ZRRectangle rect = GetRect();
    rect.width = width;
    rect.height = height;
    // Called on the base class by name, so that a stack's own handling of a new rectangle is
    // bypassed and just the rectangle is stored.
    ZRObject::SetRect(rect);
    if (!EnsureCard())
        return false;
    // EnsureCard guarantees a card but not a current one, so the first card stands in until there
    // is one.
    ZRCard* card = GetCurrentCard() != nullptr ? GetCurrentCard() : GetCards();
    card->SetState(built, kZRObjectStateInternal);
    card->SetFlag(true, kZRObjectFlagShowBorder);
    card->SetRect(ZRRectangle{0, 0, width, height});
    for (ZRControl* item : items) {
        item->SetState(built, kZRObjectStateInternal);
        // The card must be the parent before the item is attached, since attaching works on the
        // item's owner.
        item->SetParent(card);
        item->AttachToOwner(kZRControlPlaceAsIs, false);
    }
    return !ZRErrorIsPending();
}

// Stores the vertical middle of the numbered button: y 40 and height 20 give 50. The number counts
// buttons alone, so fields on the card do not shift it. Without a card or such a button the
// fallback is stored.
void ZRStack::SetMenuHighlightY(uint32_t item, int16_t fallback)
{
    ZRCard* card = GetCurrentCard();
    ZRControl* button =
        card != nullptr ? card->GetChildByNumber(item, kZRObjectTypeButton, kZRObjectTypeNone) : nullptr;
    if (button == nullptr) {
        m_menuHighlightY = fallback;
        return;
    }
    const ZRRectangle rect = button->GetRect();
    m_menuHighlightY = int16_t(rect.y + rect.height / 2);
}

// *text is overwritten without a release, so it must not hold a reference on entry; afterwards the
// caller owns one on every path, failure included. *item is written only when something was
// picked, so an empty *text leaves it untouched.
bool ZRStack::MenuPick(uint16_t button, ZRStringRef* text, uint16_t* item)
{
    *text = ZRRetain(kZREmptyString);
    ZRCard* card = GetCurrentCard();
    if (card == nullptr)
        return true;
    // The control under the mouse comes first; the focused one answers when the mouse is on none.
    // A cascade item is passed over, as it opens a menu of its own and is not a choice.
    ZRControl* chosen = card->GetMouseControl();
    if (chosen == nullptr)
        chosen = card->GetFocusedControl();
    if (chosen != nullptr && !IsCascadeItem(chosen) &&
        (chosen->GetType() == kZRObjectTypeButton || chosen->GetType() == kZRObjectTypeField)) {
        auto* asButton = dynamic_cast<ZRButton*>(chosen);
        ZRAutoRef<ZRStringRef> picked;
        if (!CopyItemText(chosen, asButton != nullptr && asButton->GetPickByName(), picked.Out()))
            return false;
        ZRValueRelease(*text);
        *text = picked.Take();
        *item = ItemNumber(card, chosen);
    }
    const ZRObjectHandle self(this);
    // Comes last because handlers run by the release may change the items or destroy the card;
    // text and number have been read by then, and the card is not used afterwards.
    card->MouseUp(button, false);
    return true;
}

// Reports the item that is focused before the key is handled, with the same ownership of *text and
// *item as MenuPick. A null or stale choice is not an error: *text is then empty and the result
// true.
bool ZRStack::MenuKey(ZRStringRef keyText, uint32_t key, ZRStringRef* text, uint16_t* item)
{
    *text = ZRRetain(kZREmptyString);
    ZRCard* card = GetCurrentCard();
    if (card == nullptr)
        return true;
    // A stack that is no menu, or is not open in a window, passes the key on to its card and
    // reports no item.
    if (!m_menuStack || !IsOpenInWindow()) {
        card->KeyDown(keyText, key);
        return true;
    }
    ZRControl* focused = card->GetFocusedControl();
    // A list menu may have no focused control; its list field then answers with the hilited line.
    if (focused == nullptr)
        focused = GetMenuListField();
    if (focused != nullptr) {
        auto* asButton = dynamic_cast<ZRButton*>(focused);
        ZRAutoRef<ZRStringRef> picked;
        if (!CopyItemText(focused, asButton != nullptr && asButton->GetPickByName(), picked.Out()))
            return false;
        ZRValueRelease(*text);
        *text = picked.Take();
        *item = ItemNumber(card, focused);
    }
    // KeyDown can run handlers that delete the card, so focus is taken away only if the handle
    // still holds.
    const ZRObjectHandle held(card);
    card->KeyDown(keyText, key);
    if (held.IsValid())
        card->FocusOut();
    return true;
}

// Searches the menu's controls in ring order, going down into cascades where it meets them, and
// stops at the first match. A hit gives the path of item texts, joined by "|". True with an empty
// path means no match; false means an error. *disabled is written on a hit alone.
bool ZRStack::MenuAccelerator(ZRStack* menu, uint32_t key, ZRStringRef* path, bool* disabled)
{
    *path = ZRRetain(kZREmptyString);
    ZRControl* first = menu != nullptr ? menu->GetControls() : nullptr;
    if (first == nullptr)
        return true;
    auto* firstButton = dynamic_cast<ZRButton*>(first);
    // The first control settles whether this whole menu reports names or labels; a submenu decides
    // for itself in its own call.
    const bool byName = firstButton != nullptr && firstButton->GetPickByName();
    const uint8_t held =
        uint8_t(ZRmodifierstate & (kZRMenuModifierShift | kZRMenuModifierControl | kZRMenuModifierAlt));
    bool found = false;
    bool ok = true;
    ZRRingForEach(first, [&](ZRControl* control) {
        auto* button = dynamic_cast<ZRButton*>(control);
        if (button == nullptr)
            return true;
        // Key 0 means the item has no accelerator. Both keys are lowered, so 'S' and 's' match,
        // while the three modifiers must be equal exactly.
        if (button->GetAcceleratorKey() != 0 &&
            ZRKeyCodeToLower(button->GetAcceleratorKey()) == ZRKeyCodeToLower(key) &&
            button->GetAcceleratorModifiers() == held) {
            ZRAutoRef<ZRStringRef> text;
            ok = CopyItemText(button, byName, text.Out());
            if (ok) {
                ZRValueRelease(*path);
                *path = text.Take();
                *disabled = button->GetFlag(kZRObjectFlagDisabled);
                found = true;
            }
            return false;
        }
        if (button->GetMenuMode() == kZRButtonMenuCascade) {
            ZRAutoRef<ZRStringRef> inner;
            // An item without a menu comes back with an empty path and the search goes on.
            // *disabled comes from the innermost item, not from the cascade above it.
            if (!MenuAccelerator(button->GetMenuStack(), key, inner.Out(), disabled)) {
                ok = false;
                return false;
            }
            if (!ZRStringIsEmpty(inner.Get())) {
                ZRAutoRef<ZRStringRef> text, joined;
                // Each level puts its own text in front: a match "PDF" inside the cascade "Export"
                // becomes "Export|PDF".
                ok = CopyItemText(button, byName, text.Out()) &&
                     ZRStringFormat(joined.Out(), "%@|%@", text.Get(), inner.Get());
                if (ok) {
                    ZRValueRelease(*path);
                    *path = joined.Take();
                    found = true;
                }
                return false;
            }
        }
        return true;
    });
    (void)found;
    return ok;
}
