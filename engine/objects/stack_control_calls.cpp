// What a stack asks of its controls as a whole: the buttons that show it as their menu, the
// mnemonic keys of buttons, the accelerator broadcasts of the current card, and the compact walk.
#include <algorithm>

#include "controls/control.h"
#include "objects/card.h"
#include "objects/object_pointer.h"
#include "objects/stack.h"
#include "objects/stack_list.h"

// Keeps two lists of buttons, those that show the stack as their menu and those with a mnemonic
// key, and passes requests on to controls. The lists hold plain pointers, so a button has to be
// taken out before it is destroyed. The broadcasts reach the controls of the current card, while
// the recursive walk covers the stack's own controls and then its substacks.
void ZRStack::RegisterMenuButton(ZRObject* button)
{
    m_menuButtons.push_back(button);
}

// Takes out one entry only; a button registered twice needs two calls. An unknown button is
// ignored.
void ZRStack::UnregisterMenuButton(ZRObject* button)
{
    auto at = std::find(m_menuButtons.begin(), m_menuButtons.end(), button);
    if (at != m_menuButtons.end())
        m_menuButtons.erase(at);
}

// Keys are stored in lower case and lowered again on lookup, so case makes no difference.
void ZRStack::AddMnemonic(ZRObject* button, uint32_t key)
{
    m_mnemonics.push_back(Mnemonic{ZRKeyCodeToLower(key), button});
}

void ZRStack::RemoveMnemonic(ZRObject* button)
{
    auto at = std::find_if(m_mnemonics.begin(), m_mnemonics.end(),
                           [button](const Mnemonic& row) { return row.button == button; });
    if (at != m_mnemonics.end())
        m_mnemonics.erase(at);
}

ZRObject* ZRStack::FindMnemonic(uint32_t key) const
{
    uint32_t lower = ZRKeyCodeToLower(key);
    for (const Mnemonic& row : m_mnemonics)
        if (row.key == lower)
            return row.button;
    return nullptr;
}

// Passes over hidden and disabled buttons, so a later button with the same key can answer where
// FindMnemonic would give the first.
ZRObject* ZRStack::FindUsableMnemonic(uint32_t key) const
{
    uint32_t lower = ZRKeyCodeToLower(key);
    for (const Mnemonic& row : m_mnemonics)
        if (row.key == lower && row.button->IsVisible(true) && !row.button->GetFlag(kZRObjectFlagDisabled))
            return row.button;
    return nullptr;
}

namespace {

template <typename F>
void ForEachCardControl(ZRCard* card, F f)
{
    if (card == nullptr)
        return;
    ZRRingForEach(card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
        // A reference without a control is skipped, and the walk goes on.
        if (ZRControl* control = reference->GetObject())
            f(control);
        return true;
    });
}

}  // namespace

void ZRStack::BroadcastToCardControls(ZRStack* stack)
{
    ForEachCardControl(GetCurrentCard(), [stack](ZRControl* control) { control->RegisterAccelerator(stack); });
}

void ZRStack::BroadcastToCardControls2(ZRStack* stack)
{
    ForEachCardControl(GetCurrentCard(), [stack](ZRControl* control) { control->WithdrawAccelerator(stack); });
}

void ZRStack::NotifyControlsRecursive()
{
    // Ending the group edit first makes m_controls the real ring again.
    StopEditingGroup();
    ZRRingForEach(m_controls, [](ZRControl* control) {
        control->PruneCardData();
        return true;
    });
    ZRRingForEach(m_substacks, [](ZRStack* substack) {
        substack->NotifyControlsRecursive();
        return true;
    });
}
