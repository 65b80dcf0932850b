// The window-order list of stacks: restacking floating windows, the top stack, the windows
// blocked behind modal ones, and the menu accelerators and mnemonics of buttons.
#include "objects/stack_list.h"

#include <algorithm>
#include <new>

#include "controls/button.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

// The ZRStackList code reads ZRstacks nowhere and works on its own m_stacks. Front of the window
// order is index 0, so "ahead of" below means a smaller index.
ZRStackList* ZRstacks = nullptr;
ZRStackList* ZRtodestroy = nullptr;
ZRObjectHandle ZRtopstack;

namespace {

// Whether a stack in mode a lies above one in mode b: a modal dialog is above a sheet, a sheet
// is not above a modal dialog, otherwise the higher mode is above.
bool IsAbove(uint32_t a, uint32_t b)
{
    if (a == kZRStackModeModal && b == kZRStackModeSheet)
        return true;
    if (a == kZRStackModeSheet && b == kZRStackModeModal)
        return false;
    return a > b;
}

// A stack whose parent is a button is that button's menu. The dispatcher is tested because the
// question can come while there is none; then just the parent decides.
bool IsMenuOrEngineStack(ZRStack* stack)
{
    ZRObject* parent = stack->GetParent();
    return (parent != nullptr && parent->GetType() == kZRObjectTypeButton) ||
           (ZRdispatcher != nullptr && ZRdispatcher->IsEngineStack(stack));
}

}  // namespace

// Compares addresses and does not read through the argument, which lets the accelerator lookups
// test the stack of a row before they use its button.
bool ZRStackList::Contains(const ZRStack* stack) const
{
    return std::find(m_stacks.begin(), m_stacks.end(), stack) != m_stacks.end();
}

// The stack goes to the back first, and Restack then moves it to its place. With restacking turned
// off it stays last.
void ZRStackList::Add(ZRStack* stack)
{
    m_stacks.push_back(stack);
    Restack(stack);
}

// A stack that is not on the list is accepted: its accelerator rows still go and the top stack is
// still chosen again. The rows have to go with it, since they refer to the stack and to buttons
// filed under it.
void ZRStackList::Remove(ZRStack* stack)
{
    auto at = std::find(m_stacks.begin(), m_stacks.end(), stack);
    if (at != m_stacks.end())
        m_stacks.erase(at);
    std::erase_if(m_accelerators, [stack](const Accelerator& row) { return row.stack == stack; });
    // Null means no stack is to be moved, just ZRtopstack recomputed, as the stack taken off may
    // have been the top one.
    Restack(nullptr);
}

// Counts from 1 over the whole list, menus and engine stacks included, and answers null when one
// of those stands at n. With [A, menu, B], 2 gives null and 3 gives B, so null does not mean the
// end of the list.
ZRStack* ZRStackList::GetNthStack(uint32_t n) const
{
    if (n == 0 || n > m_stacks.size())
        return nullptr;
    ZRStack* stack = m_stacks[n - 1];
    return IsMenuOrEngineStack(stack) ? nullptr : stack;
}

// Names are joined by newlines in window order. A failure drops the pending error and is reported
// through the context's status and the false result.
bool ZRStackList::ListNames(ZRExecContext& context, uint32_t nameProperty, ZRStringRef* out)
{
    ZRAutoRef<ZRStringRef> list;
    bool ok = ZRStringCreateMutable(0, list.Out());
    // Tracks whether a name has been written, not the index, so skipped stacks at the front leave
    // no leading newline.
    bool first = true;
    for (size_t i = 0; ok && i < m_stacks.size(); ++i) {
        if (IsMenuOrEngineStack(m_stacks[i]))
            continue;
        ZRAutoRef<ZRStringRef> name;
        ok = m_stacks[i]->GetNameProperty(nameProperty, 0, name.Out()) &&
             (first || ZRStringAppendNativeChars(list.Get(), "\n", 1)) && ZRStringAppend(list.Get(), name.Get());
        first = false;
    }
    if (!ok || !ZRStringCopy(list.Get(), out)) {
        ZRErrorReset();
        context.SetStatus(kZRExecStatusError);
        return false;
    }
    return true;
}

void ZRStackList::CloseAll()
{
    // Takes the front afresh each round, because closing a stack can change the list. After Close
    // the pointer is just compared, not followed, since the stack may be gone; removing it here if
    // it is still in front keeps the loop moving.
    while (!m_stacks.empty()) {
        ZRStack* front = m_stacks.front();
        front->Close();
        if (!m_stacks.empty() && m_stacks.front() == front)
            m_stacks.erase(m_stacks.begin());  // a close that did not take it off the list
    }
}

// Empties the list with errors suppressed and messages locked, so that deletion runs quietly. Both
// globals return to the values they had on entry, not to fixed ones, which keeps an outer
// suppression or lock in force.
void ZRStackList::DestroyPending()
{
    int32_t savedSuppress = ZRsuppresserrors;
    bool savedLock = ZRlockmessages;
    ++ZRsuppresserrors;
    ZRlockmessages = true;
    while (!m_stacks.empty()) {
        ZRStack* stack = m_stacks.front();
        // Off the list before Delete, so a stack that refuses deletion is dropped instead of being
        // tried forever. DetachPool follows only a Delete that succeeded.
        m_stacks.erase(m_stacks.begin());
        if (stack->Delete(false))
            stack->DetachPool(false);
    }
    ZRsuppresserrors = savedSuppress;
    ZRlockmessages = savedLock;
}

void ZRStackList::ApplyPendingUpdates()
{
    for (ZRStack* stack : m_stacks)
        stack->ApplyPendingUpdates();
}

// Moves the stack as far forward as the floating windows allow, then picks the top stack. When
// restacking is off or the list is empty, both the order and ZRtopstack stay as they are.
void ZRStackList::Restack(ZRStack* stack)
{
    if (!m_restack || m_stacks.empty())
        return;
    if (stack != nullptr && Contains(stack)) {
        // With palettes raised, modes from palette up can hold the stack back; otherwise just
        // those from modal up.
        uint32_t floating = ZRraisepalettes ? kZRStackModePalette : kZRStackModeModal;
        std::ptrdiff_t lastFloating = -1;
        for (size_t i = 0; i < m_stacks.size(); ++i) {
            uint32_t mode = m_stacks[i]->GetMode();
            // Ends with the rearmost window that must stay ahead. Equal modes are not above each
            // other, so a restacked palette passes the other palettes.
            if (m_stacks[i] != stack && mode >= floating && IsAbove(mode, stack->GetMode()))
                lastFloating = std::ptrdiff_t(i);
        }
        auto own = std::find(m_stacks.begin(), m_stacks.end(), stack);
        // Just behind the floating window, whose index drops by one when the stack was ahead of it.
        std::ptrdiff_t place = lastFloating < 0 ? 0 : lastFloating + (own - m_stacks.begin() > lastFloating ? 1 : 0);
        m_stacks.erase(own);
        m_stacks.insert(m_stacks.begin() + place, stack);
    }
    ZRtopstack.Clear();
    // Mode counts before window order: a stack of an earlier mode wins even when one of a later
    // mode is in front of it. Within one mode the frontmost wins. If none qualifies, ZRtopstack
    // stays cleared.
    for (uint32_t mode = kZRStackModeToplevelEditable; mode <= kZRStackModeCentered; ++mode)
        for (ZRStack* candidate : m_stacks)
            if (candidate->GetMode() == mode && !candidate->GetState(kZRStackStateBeingDeleted)) {
                ZRtopstack.Assign(candidate);
                return;
            }
}

// Moves visible windows with a mode above modeless to the front, keeping their order among
// themselves, and returns the window of the rearmost one moved. With [A, P1, B, P2] the list
// becomes [P1, P2, A, B] and P2's window is returned. Null means nothing floats, palettes are not
// raised, or the given stack's own mode is above modeless.
ZRWindowRecord* ZRStackList::RaiseFloatingWindows(ZRStack* stack)
{
    uint32_t mode = stack != nullptr ? stack->GetMode() : kZRStackModeToplevelEditable;
    if (!ZRraisepalettes || m_stacks.empty() || mode > kZRStackModeModeless)
        return nullptr;
    ZRStack* front = m_stacks.front();
    std::vector<ZRStack*> raised;
    // Runs from the back and stops before index 0, as the front stack is dealt with separately
    // below. Inserting each find at the beginning restores the list order.
    for (size_t i = m_stacks.size(); i > 1; --i) {
        ZRStack* candidate = m_stacks[i - 1];
        if (candidate->IsVisible(false) && candidate->GetMode() > kZRStackModeModeless)
            raised.insert(raised.begin(), candidate);
    }
    if (!raised.empty()) {
        std::erase_if(m_stacks, [&](ZRStack* s) { return std::find(raised.begin(), raised.end(), s) != raised.end(); });
        m_stacks.insert(m_stacks.begin(), raised.begin(), raised.end());
    }
    // A visible palette that was in front goes back ahead of the ones just raised, so raising the
    // others does not cost it its place.
    if (front->IsVisible(false) && front->GetMode() == kZRStackModePalette) {
        m_stacks.erase(std::find(m_stacks.begin(), m_stacks.end(), front));
        m_stacks.insert(m_stacks.begin(), front);
    }
    if (!raised.empty())
        return raised.back()->GetWindow();
    return front->IsVisible(false) && front->GetMode() == kZRStackModePalette ? front->GetWindow() : nullptr;
}

// Recomputes the blocked bit of each visible stack that has a window from the windows ahead of it.
// Hidden or windowless stacks keep the bit they had. With skipActivated, the activated window does
// not count as a blocker.
void ZRStackList::UpdateActiveWindows(ZRWindowRecord* activated, bool skipActivated)
{
    for (size_t i = 0; i < m_stacks.size(); ++i) {
        ZRStack* stack = m_stacks[i];
        if (!stack->IsVisible(false) || stack->GetWindow() == nullptr)
            continue;
        bool blocked = false;
        // Looks at indexes i - 1 down to 0, that is, just the windows in front, and stops at the
        // first that blocks.
        for (size_t j = i; j-- > 0 && !blocked;) {
            ZRStack* front = m_stacks[j];
            if ((skipActivated && front->GetWindow() == activated) || !front->IsVisible(false) ||
                front->GetWindow() == nullptr)
                continue;
            ZRStack* owner = front->GetOwnerStack();
            if (front->GetMode() == kZRStackModeModal) {
                // A modal dialog ranks above its sheets, but must not disable them.
                blocked = true;
                // Clears the block once the dialog turns up among the stack's owners. For modal M
                // and its sheet S in [M, S], S's owner is M, so S stays usable; an unrelated
                // stack's chain ends without meeting M and it stays blocked.
                for (ZRStack* chain = stack->GetOwnerStack(); chain != nullptr && blocked;
                     chain = chain->GetOwnerStack())
                    blocked = chain != front;
            } else if (owner != nullptr && owner->GetMode() == kZRStackModeModal) {
                // A window owned by a modal dialog blocks whatever is behind it, the dialog
                // included.
                blocked = true;
            } else if (front->GetMode() == kZRStackModeSheet) {
                // A sheet blocks just its owner, that owner's owner and so on up; unrelated stacks
                // behind it stay enabled.
                for (ZRStack* chain = owner; chain != nullptr && !blocked; chain = chain->GetOwnerStack())
                    blocked = chain == stack;
            }
        }
        // The window itself is enabled or disabled by the window room from this bit.
        stack->SetState(blocked, kZRStackStateBlocked);
    }
}

void ZRStackList::RescheduleIdle()
{
    if (ZRscreen == nullptr)
        return;
    for (ZRStack* stack : m_stacks) {
        if (!ZRscreen->DelayMessage(stack, ZREngineName<"idle">(), ZRidlerate))
            ZRErrorReset();  // out of memory: this one goes without "idle" until the next reschedule
        ZRCard* card = stack->GetCurrentCard();
        if (card != nullptr && !ZRscreen->DelayMessage(card, ZREngineName<"idle">(), ZRidlerate))
            ZRErrorReset();
    }
}

// --- Accelerators and mnemonics ---

uint8_t ZRAcceleratorModifierMask(uint32_t key)
{
    // Shift counts for lower-case letters and for keys that are no character (c is 0). For other
    // characters, such as '+', it is left out, since Shift may be needed just to type them.
    // Callers pass the key through ZRKeyCodeToLower first, or 'A' would lose its Shift.
    constexpr uint8_t kShift = 1, kControl = 2, kAlt = 4;
    uint32_t c = key < 127 ? key : ((key & 0x1000000) != 0 ? key & 0x1FFFFF : 0);
    bool lowerLetter = c >= 'a' && c <= 'z';
    return lowerLetter || c == 0 ? uint8_t(kShift | kControl | kAlt) : uint8_t(kControl | kAlt);
}

// Lookups compare against the lowered key, so the key must be filed in the form ZRKeyCodeToLower
// gives; a row holding plain 'A' would not be found. Duplicates are not checked, and the earliest
// row wins.
void ZRStackList::AddAccelerator(ZRObject* button, ZRStack* stack, uint32_t key, uint8_t modifiers)
{
    m_accelerators.push_back(Accelerator{key, modifiers, button, stack});
}

void ZRStackList::RemoveAccelerator(ZRObject* button, ZRStack* stack)
{
    // No stack means the button leaves the table entirely; with a stack, one matching row goes.
    if (stack == nullptr) {
        std::erase_if(m_accelerators, [button](const Accelerator& row) { return row.button == button; });
        return;
    }
    auto at = std::find_if(m_accelerators.begin(), m_accelerators.end(),
                           [&](const Accelerator& row) { return row.button == button && row.stack == stack; });
    if (at != m_accelerators.end())
        m_accelerators.erase(at);
}

// Updates the button's first row in place, so it keeps its precedence. A button without a row gets
// one under its current stack.
void ZRStackList::ChangeAccelerator(ZRObject* button, uint32_t key, uint8_t modifiers)
{
    for (Accelerator& row : m_accelerators)
        if (row.button == button) {
            row.key = key;
            row.modifiers = modifiers;
            return;
        }
    ZRObjectHandle stack = button->GetStack();
    AddAccelerator(button, static_cast<ZRStack*>(stack.Get()), key, modifiers);
}

uint32_t ZRKeyCodeToLower(uint32_t key)
{
    constexpr uint32_t kCharacterTag = 0x1000000;
    auto lower = [](uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if ((key & 0xFF000000) == kCharacterTag)
        return kCharacterTag | lower(key & 0xFF);
    // An untagged 'A' (65) becomes 'a' (97); untagged codes from 128 up are not letters here and
    // pass unchanged.
    return key < 128 ? lower(key) : key;
}

// Modifiers outside the mask are ignored on both sides. A row counts only while its stack is on
// this list. Nothing is pressed or changed.
ZRObject* ZRStackList::FindAccelerator(uint32_t key) const
{
    if (m_stacks.empty())
        return nullptr;
    uint32_t lower = ZRKeyCodeToLower(key);
    uint8_t mask = ZRAcceleratorModifierMask(lower);
    for (const Accelerator& row : m_accelerators)
        if (row.key == lower && (row.modifiers & mask) == (ZRmodifierstate & mask) && Contains(row.stack))
            return row.button;
    return nullptr;
}

// Tries the menubar's items first, then rows of listed stacks in table order. True means a row
// took the key, even if its object is not a button and nothing was pressed.
bool ZRStackList::HandleAccelerator(uint32_t key)
{
    if (m_stacks.empty())
        return false;
    uint32_t lower = ZRKeyCodeToLower(key);
    uint8_t mask = ZRAcceleratorModifierMask(lower);
    auto press = [&](ZRObject* button) {
        // Modifiers the match ignored are cleared before the press, so a Shift used just to type
        // the character is not seen as held.
        ZRmodifierstate &= mask;
        if (button->GetType() == kZRObjectTypeButton)
            static_cast<ZRButton*>(button)->HandleMenuKey(true, lower);
        return true;
    };
    ZRObject* menubar = ZRmenubar.IsValid() ? ZRmenubar.Get() : ZRdefaultmenubar.Get();
    if (menubar != nullptr) {
        // A menubar item's row: the menubar is told first, and may rebuild its menus meanwhile.
        auto menubarRow = [&]() -> ZRObject* {
            for (const Accelerator& row : m_accelerators)
                if (row.key == lower && (row.modifiers & mask) == (ZRmodifierstate & mask) &&
                    row.button->GetParent() == menubar)
                    return row.button;
            return nullptr;
        };
        // The mouseDown notice can run handlers that delete the menubar. The handle shows whether
        // it survived, and the row is searched again because the button found before may have been
        // replaced.
        ZRObjectHandle kept(menubar);
        ++ZRlockscreen;
        ZRObject* button = nullptr;
        if (menubarRow() != nullptr) {
            ZRParameter* empty = new (std::nothrow) ZRParameter;
            if (empty != nullptr)
                empty->SetValue(kZREmptyString);
            menubar->SendNotice(ZREngineName<"mouseDown">(), empty);
            ZRParameterListDelete(empty);
            button = kept.IsValid() ? menubarRow() : nullptr;
        }
        // Tested before lowering, since handlers run by the notice may already have brought the
        // count to zero.
        if (ZRlockscreen > 0)
            --ZRlockscreen;
        if (button != nullptr)
            return press(button);
    }
    for (const Accelerator& row : m_accelerators)
        if (row.key == lower && (row.modifiers & mask) == (ZRmodifierstate & mask) && Contains(row.stack))
            return press(row.button);
    return false;
}

void ZRStackList::AddMenuMnemonic(ZRObject* button, uint32_t key)
{
    m_mnemonics.push_back(Mnemonic{key, button});
}

// Takes out the first row of the button; a button filed twice keeps its later row.
void ZRStackList::RemoveMenuMnemonic(ZRObject* button)
{
    auto at = std::find_if(m_mnemonics.begin(), m_mnemonics.end(),
                           [button](const Mnemonic& row) { return row.button == button; });
    if (at != m_mnemonics.end())
        m_mnemonics.erase(at);
}

// The outer loop follows window order, so when two stacks use the same mnemonic the frontmost one
// gets it, whichever was added first. The key is compared as given, without lowering its case.
ZRObject* ZRStackList::FindMenuMnemonic(uint32_t key) const
{
    for (ZRStack* stack : m_stacks)
        for (const Mnemonic& row : m_mnemonics) {
            ZRObjectHandle owner = row.button->GetStack();
            if (row.key == key && owner.Get() == stack)
                return row.button;
        }
    return nullptr;
}
