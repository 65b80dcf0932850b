// How fields, buttons and groups hand what they keep for one card (a field's text, a button's
// hilite) from control to control when cards are copied, and drop it for cards that no longer
// show them.
#include <algorithm>
#include <new>

#include "controls/button.h"
#include "controls/field.h"
#include "controls/group.h"
#include "objects/card.h"
#include "objects/stack.h"

namespace {

ZRStack* StackOfControl(ZRControl* control)
{
    ZRObject* stack = control->GetStack().Get();
    return stack != nullptr && stack->GetType() == kZRObjectTypeStack ? static_cast<ZRStack*>(stack) : nullptr;
}

// Cards hold a control through its outermost group, or the control itself when it is in none.
uint32_t PlacedId(ZRControl* control)
{
    ZRObject* placed = control;
    for (ZRObject* parent = placed->GetParent(); parent != nullptr && parent->GetType() == kZRObjectTypeGroup;
         parent = parent->GetParent())
        placed = parent;
    return placed->GetId();
}

// Whether a record kept for the card with the id is to be dropped: every record but the shared
// one when the control shares it, else those of cards that are gone or no longer hold the control.
bool IsStale(ZRStack* stack, uint32_t placedId, bool shared, uint32_t cardId)
{
    return cardId != 0 && (shared || !stack->CardContainsGroup(cardId, placedId));
}

uint32_t CurrentCardId(ZRControl* control)
{
    ZRStack* stack = StackOfControl(control);
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    return card != nullptr ? card->GetId() : 0;
}

bool Append(ZRCardShareList* out, ZRCardShare share)
{
    try {
        out->push_back(std::move(share));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace

bool ZRButton::TakeCardData(uint32_t cardId, bool copy, ZRCardShareList* out)
{
    const uint32_t id = HiliteCardId(cardId);
    ZRCardShare share{ZRCardData(id), false};
    auto found = std::find_if(m_cardHilites.begin(), m_cardHilites.end(),
                              [id](const ZRButtonCardHilite& record) { return record.cardId == id; });
    if (found == m_cardHilites.end())
        return Append(out, std::move(share));
    share.hilite = found->hilite;
    if (!Append(out, std::move(share)))
        return false;
    if (!copy && id != 0)
        m_cardHilites.erase(found);
    return true;
}

void ZRButton::SetCardData(ZRCardShareList* shares, uint32_t cardId)
{
    if (shares->empty())
        return;
    const uint32_t id = HiliteCardId(cardId);
    const bool hilite = shares->front().hilite;
    shares->pop_front();
    std::erase_if(m_cardHilites, [id](const ZRButtonCardHilite& record) { return record.cardId == id; });
    try {
        m_cardHilites.push_back(ZRButtonCardHilite{id, hilite});
    } catch (const std::bad_alloc&) {
    }
    // An open button shows the hilite of the card on show.
    if (GetOpenCount() != 0) {
        SetState(GetHilite(0), kZRButtonStateHilited);
        SetState(false, kZRButtonStateMixed);
        Redraw();
    }
}

void ZRButton::PruneCardData()
{
    ZRStack* stack = StackOfControl(this);
    if (stack == nullptr)
        return;
    const uint32_t placedId = PlacedId(this);
    const bool shared = GetFlag(kZRButtonFlagSharedHilite);
    std::erase_if(m_cardHilites, [&](const ZRButtonCardHilite& record) {
        return IsStale(stack, placedId, shared, record.cardId);
    });
}

void ZRButton::MakeCardDataShared(uint32_t keptCardId)
{
    if (m_cardHilites.empty())
        return;
    ZRButtonCardHilite* shown = FindCardHilite(HiliteCardId(keptCardId));
    if (shown == nullptr) {
        m_cardHilites.clear();  // the card shown had none: neither has the copy
        return;
    }
    ZRButtonCardHilite kept = *shown;
    kept.cardId = GetFlag(kZRButtonFlagSharedHilite) ? 0 : CurrentCardId(this);
    m_cardHilites.erase(m_cardHilites.begin() + 1, m_cardHilites.end());
    m_cardHilites.front() = kept;
}

bool ZRField::TakeCardData(uint32_t cardId, bool copy, ZRCardShareList* out)
{
    const uint32_t id = GetFlag(kZRFieldFlagSharedText) ? 0 : cardId;
    auto found = std::find_if(m_cardData.begin(), m_cardData.end(),
                              [id](const ZRCardData& data) { return data.GetId() == id; });
    if (found == m_cardData.end() || (!copy && id == 0))
        return Append(out, ZRCardShare{ZRCardData(id), false});
    if (copy)
        return Append(out, ZRCardShare{ZRCardData(*found, nullptr), false});
    if (!Append(out, ZRCardShare{std::move(*found), false}))
        return false;
    m_cardData.erase(found);
    TextChanged();
    return true;
}

void ZRField::SetCardData(ZRCardShareList* shares, uint32_t cardId)
{
    if (shares->empty())
        return;
    uint32_t id = cardId;
    if (GetFlag(kZRFieldFlagSharedText)) {
        // An empty share for card 0 stands in for the shared text, which stayed where it was.
        if (shares->front().record.GetId() == 0) {
            shares->pop_front();
            return;
        }
        id = 0;
    }
    ZRCardData record = std::move(shares->front().record);
    shares->pop_front();
    record.SetId(id);
    std::erase_if(m_cardData, [id](const ZRCardData& data) { return data.GetId() == id; });
    try {
        m_cardData.insert(m_cardData.begin(), std::move(record));
    } catch (const std::bad_alloc&) {
    }
    TextChanged();
}

void ZRField::PruneCardData()
{
    ZRStack* stack = StackOfControl(this);
    if (m_cardData.empty() || stack == nullptr)
        return;
    const uint32_t placedId = PlacedId(this);
    const bool shared = GetFlag(kZRFieldFlagSharedText);
    const size_t before = m_cardData.size();
    std::erase_if(m_cardData,
                  [&](const ZRCardData& data) { return IsStale(stack, placedId, shared, data.GetId()); });
    if (m_cardData.size() != before)
        TextChanged();
}

void ZRField::MakeCardDataShared(uint32_t keptCardId)
{
    if (m_cardData.empty())
        return;
    const bool shared = GetFlag(kZRFieldFlagSharedText);
    const uint32_t shownId = shared ? 0 : keptCardId;
    auto kept = std::find_if(m_cardData.begin(), m_cardData.end(),
                             [shownId](const ZRCardData& data) { return data.GetId() == shownId; });
    if (kept == m_cardData.end()) {
        m_cardData.clear();  // the card shown had no text: neither has the copy
        TextChanged();
        return;
    }
    if (kept != m_cardData.begin())
        std::swap(*kept, m_cardData.front());
    m_cardData.front().SetId(shared ? 0 : CurrentCardId(this));
    m_cardData.erase(m_cardData.begin() + 1, m_cardData.end());
    TextChanged();
}

bool ZRGroup::TakeCardData(uint32_t cardId, bool copy, ZRCardShareList* out)
{
    return ZRRingForEach(m_controls, [&](ZRControl* control) { return control->TakeCardData(cardId, copy, out); });
}

void ZRGroup::SetCardData(ZRCardShareList* shares, uint32_t cardId)
{
    ZRRingForEach(m_controls, [&](ZRControl* control) {
        control->SetCardData(shares, cardId);
        return true;
    });
}

void ZRGroup::PruneCardData()
{
    ZRRingForEach(m_controls, [](ZRControl* control) {
        control->PruneCardData();
        return true;
    });
}

void ZRGroup::MakeCardDataShared(uint32_t keptCardId)
{
    ZRRingForEach(m_controls, [keptCardId](ZRControl* control) {
        control->MakeCardDataShared(keptCardId);
        return true;
    });
}
