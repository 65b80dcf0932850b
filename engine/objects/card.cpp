// The card's identity, its navigation filter, the controls it shows, and new cards made as copies.
#include "objects/card.h"

#include <algorithm>
#include <new>

#include "foundation/error.h"
#include "controls/group.h"
#include "objects/default_stack.h"
#include "objects/object_name_match.h"
#include "objects/object_visitor.h"
#include "objects/stack.h"

ZRCard* ZRtemplatecard = nullptr;

ZRCard::ZRCard()
{
    SetFlag(false, kZRObjectFlagShowBorder);
}

ZRCard::ZRCard(const ZRCard& source) : ZRObject(source), m_objectIds(source.m_objectIds)
{
    SetId(source.GetId());
}

ZRCard::~ZRCard() = default;

bool ZRCard::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnCard(this);
}

ZRCard* ZRCard::Clone(bool newId, bool copyObjects, ZRStack* stack)
{
    ZRCard* card = new (std::nothrow) ZRCard(*this);
    if (card == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    card->SetId(0);
    ZRObject* owner = GetParent();
    ZRStack* source = owner != nullptr && owner->GetType() == kZRObjectTypeStack ? static_cast<ZRStack*>(owner) : nullptr;
    ZRStack* target = stack;
    if (target == nullptr) {
        ZRObject* fallback = ZRdefaultstack.Get();
        target = fallback != nullptr && fallback->GetType() == kZRObjectTypeStack ? static_cast<ZRStack*>(fallback)
                                                                                  : source;
    }
    if (target != nullptr)
        card->SetParent(target);
    if (target != nullptr && newId) {
        if (copyObjects && source != nullptr) {
            if (!card->CopyControls(*source, *target)) {
                delete card;
                return nullptr;
            }
        } else if (!copyObjects) {
            card->ShareBackgroundsOf(*target);
        }
        card->SetId(target->NewId());
        target->AddCard(card);
    }
    return card;
}

bool ZRCard::CopyControls(ZRStack& source, ZRStack& target)
{
    std::vector<uint32_t> ids;
    ids.reserve(m_objectIds.size());
    for (uint32_t id : m_objectIds) {
        ZRControl* control = source.GetObjectById(kZRObjectTypeAnyControl, id, false);
        if (control == nullptr)
            continue;  // the control is gone: its reference goes with it
        bool sharedGroup = control->GetType() == kZRObjectTypeGroup && control->GetFlag(kZRGroupFlagShared);
        if (sharedGroup && &source == &target) {
            ids.push_back(id);
            continue;
        }
        ZRControl* copy = control->Clone();
        if (copy == nullptr) {
            ZRErrorThrowOutOfMemory();
            return false;
        }
        copy->SetId(target.NewId());
        copy->SetParent(&target);
        target.AddControl(copy);
        ids.push_back(copy->GetId());
    }
    m_objectIds = std::move(ids);
    return true;
}

void ZRCard::ShareBackgroundsOf(ZRStack& stack)
{
    ZRCard* current = stack.GetCurrentCard();
    if (current == nullptr)
        return;
    for (uint32_t id : current->m_objectIds) {
        ZRControl* control = stack.GetObjectById(kZRObjectTypeGroup, id, false);
        if (control != nullptr && control->GetType() == kZRObjectTypeGroup && !control->GetFlag(kZRGroupFlagCardGroup) &&
            !HoldsObject(id))
            m_objectIds.push_back(id);
    }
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

bool ZRCard::HoldsObject(uint32_t id) const
{
    return std::find(m_objectIds.begin(), m_objectIds.end(), id) != m_objectIds.end();
}

void ZRCard::AddObject(ZRObject* control)
{
    if (!HoldsObject(control->GetId()))
        m_objectIds.push_back(control->GetId());
}

void ZRCard::RemoveObject(ZRObject* control)
{
    std::erase(m_objectIds, control->GetId());
}

void ZRCard::ChangeObjectId(uint32_t oldId, uint32_t newId)
{
    std::replace(m_objectIds.begin(), m_objectIds.end(), oldId, newId);
}

uint32_t ZRCard::GetObjectLayer(uint32_t id) const
{
    auto found = std::find(m_objectIds.begin(), m_objectIds.end(), id);
    return found == m_objectIds.end() ? 0 : uint32_t(found - m_objectIds.begin()) + 1;
}

bool ZRCard::MoveObjectToLayer(uint32_t id, uint32_t layer)
{
    uint32_t current = GetObjectLayer(id);
    if (current == 0 || layer == 0)
        return false;
    m_objectIds.erase(m_objectIds.begin() + (current - 1));
    size_t index = std::min<size_t>(layer - 1, m_objectIds.size());
    m_objectIds.insert(m_objectIds.begin() + ptrdiff_t(index), id);
    return true;
}
