// Backgrounds edited in place and groups taken apart. While a group is edited the stack shows a
// one-card view of the group's controls; the real cards, controls and current card wait in the
// saved fields, where the lookups still find them.
#include <cstdio>
#include <new>
#include <string>

#include "controls/group.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "stack_private.h"

namespace {

constexpr const char* kEditedCardScript = "This is not the card script, and all changes to this script\n"
                                          "will be discarded when you stop editing this background.";

}  // namespace

bool ZRStack::StartEditingGroup(ZRGroup* group)
{
    if (GetOpenCount() == 0)
        return true;
    // Leaving the card runs handlers (suspendStack, a widget hearing its card close) that may
    // delete the group or the stack: the edit then does not start.
    const ZRObjectHandle self(this), held(group);
    if (IsEditingGroup())
        StopEditingGroup();
    else
        FocusOut();
    if (!self.IsValid() || !held.IsValid())
        return true;
    ZRCard* card = new (std::nothrow) ZRCard();
    ZRAutoRef<ZRStringRef> script;
    if (card == nullptr || !ZRStringCreateWithCString(kEditedCardScript, script.Out())) {
        delete card;
        return ZRErrorThrowOutOfMemory();
    }
    if (m_currentCard != nullptr) {
        m_currentCard->Close();
        if (!self.IsValid() || !held.IsValid()) {
            delete card;
            if (self.IsValid() && m_currentCard != nullptr)
                m_currentCard->Open();
            return true;
        }
        UncacheObjectId(m_currentCard);
    }
    m_savedControls = m_controls;
    m_savedCards = m_cards;
    m_savedCurrentCard = m_currentCard;
    m_editedGroup = group;
    m_controls = group->TakeControls();
    card->SetParent(this);
    card->SetId(m_savedCurrentCard != nullptr ? m_savedCurrentCard->GetId() : 0);
    card->SetScript(script.Get());
    m_cards = card;
    m_currentCard = card;
    ZRRingForEach(m_controls, [card, this](ZRControl* control) {
        control->SetParent(this);
        card->AddObject(control);
        return true;
    });
    card->Open();
    SetState(true, kZRStackStateTitleDirty);
    return true;
}

void ZRStack::StopEditingGroup()
{
    if (!IsEditingGroup())
        return;
    ZRCard* card = m_cards;
    card->Close();
    ZRControl* controls = m_controls;
    auto* group = static_cast<ZRGroup*>(m_editedGroup);
    group->SetControls(controls);
    m_controls = m_savedControls;
    m_cards = m_savedCards;
    m_currentCard = m_savedCurrentCard;
    m_savedControls = nullptr;
    m_savedCards = nullptr;
    m_savedCurrentCard = nullptr;
    m_editedGroup = nullptr;
    UncacheObjectId(card);
    if (m_currentCard != nullptr)
        m_currentCard->Open();
    card->RemoveReferences();
    card->DetachPool(false);
    FocusIn();
    SetState(true, kZRStackStateTitleDirty);
}

bool ZRStack::UngroupObject(ZRGroup* group)
{
    ZRselected.Clear(false);
    if (m_currentCard == nullptr)
        return false;
    uint32_t layer = 0;
    if (!m_currentCard->CountChildren(kZRObjectTypeAnyControl, kZRObjectTypeNone, group, &layer, false))
        layer = 0;
    // A group the current card does not hold is left as it is.
    if (!m_currentCard->RemoveObject(group))
        return false;
    group->SetCachedLayer(layer);
    ZRControl* children = group->TakeControls();
    group->SetParent(this);
    ZRRingForEach(children, [this](ZRControl* child) {
        UncacheObjectId(child);
        ZRControl* other = GetObjectById(child->GetType(), child->GetId(), false);
        if (other != nullptr && other != child) {
            ZRStackWriteToStandardError("ERROR: found duplicate id " + std::to_string(child->GetId()) + "\n");
            child->SetId(NewId());
        }
        child->SetParent(this);
        m_currentCard->AddObject(child);
        // The members come out selected, so that "group" gathers them again.
        if (!ZRselected.Add(child, false))
            ZRErrorReset();
        return true;
    });
    if (children != nullptr) {
        children->InsertBefore(group);  // the members take the group's place in the ring
        if (m_controls == group)
            m_controls = children;
    }
    group->RemoveFrom(m_controls);
    group->InsertAtHead(ZRsavedgroups);
    return true;
}
