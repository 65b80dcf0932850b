// The card's identity, its navigation filter and the groups it holds, and new cards made from the
// template card.
#include "objects/card.h"

#include <algorithm>
#include <new>

#include "foundation/error.h"
#include "objects/object_name_match.h"
#include "objects/object_visitor.h"
#include "objects/stack.h"

ZRCard* ZRtemplatecard = nullptr;

ZRCard::ZRCard()
{
    SetFlag(false, kZRObjectFlagShowBorder);
}

ZRCard::ZRCard(const ZRCard& source) : ZRObject(source), m_groupIds(source.m_groupIds)
{
    SetId(source.GetId());
}

ZRCard::~ZRCard() = default;

bool ZRCard::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnCard(this);
}

ZRCard* ZRCard::Clone(bool newId, bool, ZRStack* stack)
{
    ZRCard* card = new (std::nothrow) ZRCard(*this);
    if (card == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    card->SetId(0);
    if (stack != nullptr)
        card->SetParent(stack);
    if (newId) {
        ZRObject* owner = card->GetParent();
        if (owner != nullptr && owner->GetType() == kZRObjectTypeStack) {
            auto* target = static_cast<ZRStack*>(owner);
            card->SetId(target->NewId());
            target->AddCard(card);
        }
    }
    return card;
}

bool ZRCard::MatchesName(ZRStringRef name) const
{
    return ZRObjectNameMatches(name, kZRObjectTypeCard, GetName());
}

bool ZRCard::MatchesFilter(uint32_t groupId, bool markedOnly) const
{
    if (markedOnly && !IsMarked())
        return false;
    return groupId == 0 || HoldsGroup(groupId);
}

bool ZRCard::HoldsGroup(uint32_t groupId) const
{
    return std::find(m_groupIds.begin(), m_groupIds.end(), groupId) != m_groupIds.end();
}

void ZRCard::AddObject(ZRObject* control)
{
    if (control->GetType() == kZRObjectTypeGroup && !HoldsGroup(control->GetId()))
        m_groupIds.push_back(control->GetId());
}

void ZRCard::RemoveObject(ZRObject* control)
{
    std::erase(m_groupIds, control->GetId());
}
