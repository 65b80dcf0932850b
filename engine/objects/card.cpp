// The card's identity, its navigation filter, its references to the controls it shows, new cards
// made as copies, and opening, closing and deleting a card.
#include "objects/card.h"

#include <algorithm>
#include <new>
#include <vector>

#include "controls/control_edit.h"
#include "controls/group.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "modules/engine_bridge.h"
#include "objects/default_stack.h"
#include "objects/object_name_match.h"
#include "objects/object_pointer.h"
#include "objects/object_visitor.h"
#include "objects/stack.h"
#include "objects/tooltip.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "syntax/property_code.h"

ZRCard* ZRtemplatecard = nullptr;
bool ZRrelayergrouped = false;

namespace {

// Script error: the object cannot be deleted.
constexpr uint16_t kErrorCannotDelete = 347;

ZRStack* StackOf(const ZRCard* card)
{
    ZRObject* parent = card->GetParent();
    return parent != nullptr && parent->GetType() == kZRObjectTypeStack ? static_cast<ZRStack*>(parent) : nullptr;
}

bool IsSharedGroup(const ZRControl* control)
{
    return control->GetType() == kZRObjectTypeGroup && control->GetFlag(kZRGroupFlagShared);
}

}  // namespace

ZRCard::ZRCard()
{
    SetFlag(false, kZRObjectFlagShowBorder);
}

ZRCard::ZRCard(const ZRCard& source) : ZRObject(source)
{
    SetId(source.GetId());
    ZRRingForEach(source.m_objects, [this](ZRObjectPointer* reference) {
        return AppendReference(reference->GetId()) != nullptr;
    });
}

ZRCard::~ZRCard()
{
    // An opening walk that deleted its card stops without looking at it again.
    m_opening = nullptr;
    while (GetOpenCount() > 0)
        Close();
    DeleteReferences();
    while (m_carried != nullptr)
        delete m_carried->RemoveFrom(m_carried);
}

void ZRCard::DeleteReferences()
{
    while (m_objects != nullptr)
        delete m_objects->RemoveFrom(m_objects);
    ++m_shownChanges;
}

ZRObjectPointer* ZRCard::AppendReference(uint32_t id)
{
    auto* reference = new (std::nothrow) ZRObjectPointer();
    if (reference == nullptr)
        return nullptr;
    reference->SetCard(this);
    reference->SetId(id);
    reference->AppendTo(m_objects);
    ++m_shownChanges;
    return reference;
}

bool ZRCard::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnCard(this);
}

bool ZRCard::Traverse(uint32_t style, uint32_t part, ZRObjectVisitor& visitor)
{
    if (part != 0 && part != GetId())
        return true;
    return ZRObject::Traverse(style, part, visitor);
}

bool ZRCard::VisitChildren(uint32_t style, uint32_t part, ZRObjectVisitor& visitor)
{
    return ZRRingForEach(m_objects,
                         [&](ZRObjectPointer* reference) { return reference->Visit(style, part, visitor); });
}

std::vector<uint32_t> ZRCard::GetObjectIds() const
{
    std::vector<uint32_t> ids;
    ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) { return ids.push_back(reference->GetId()), true; });
    return ids;
}

void ZRCard::ClearObjectHandles()
{
    ZRRingForEach(m_objects, [](ZRObjectPointer* reference) { return reference->ClearHandle(), true; });
}

void ZRCard::TidyReferences()
{
    ZRStack* stack = StackOf(this);
    if (stack == nullptr || m_objects == nullptr)
        return;
    // Every reference is looked up afresh by its id, in one walk of the ring.
    bool primed = false;
    for (ZRObjectPointer* reference = m_objects; m_objects != nullptr;) {
        ZRObjectPointer* next = reference->Next<ZRObjectPointer>();
        bool last = next == m_objects;
        if (!primed && stack->FindCachedObject(reference->GetId()) == nullptr) {
            // One walk of the stack's controls, not one per reference.
            stack->CacheControls();
            primed = true;
        }
        if (reference->Refresh() == nullptr) {
            delete reference->RemoveFrom(m_objects);
            ++m_shownChanges;
        }
        if (last)
            break;
        reference = next;
    }
}

struct ZRCard::ShownWalk {
    std::vector<ZRObjectHandle> controls;
    size_t next = 0;  // the first control not reached yet
    bool ended = false;
    ShownWalk* outer = nullptr;  // the opening walk a nested opening interrupted
};

template <typename F>
bool ZRCard::ForEachShownControl(bool whileShown, ShownWalk& walk, F f)
{
    // A widget's module hears of its control opening or closing and may reach scripts, which may
    // delete or move the controls still to come, or the card: the walk goes over handles taken
    // first, passes what is gone (and with whileShown what is no longer on the card), and ends
    // when the card goes.
    ZRObjectHandle self(this);
    ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) {
        if (ZRControl* control = reference->GetObject())
            walk.controls.emplace_back(control);
        return true;
    });
    const uint32_t changes = m_shownChanges;
    while (walk.next < walk.controls.size() && !walk.ended) {
        auto* control = static_cast<ZRControl*>(walk.controls[walk.next++].Get());
        if (control == nullptr || (whileShown && m_shownChanges != changes && FindObjectPointer(control) == nullptr))
            continue;
        f(control);
        if (!self.IsValid())
            return false;
    }
    return true;
}

uint32_t ZRCard::Open()
{
    TidyReferences();
    uint32_t count = ZRObject::Open();
    ShownWalk walk;
    walk.outer = m_opening;
    m_opening = &walk;
    // A control moved meanwhile into a group of the card opens with the group, or opened with it.
    if (!ForEachShownControl(true, walk, [this](ZRControl* control) {
            control->SetParent(this);
            control->Open();
        }))
        return count;
    m_opening = walk.outer;
    // A close ended the opening: what is left of it belongs to the next one.
    if (walk.ended)
        return count;
    m_openingDefaultButton = m_actingDefaultButton;
    if (count == 1) {
        // The focus and the mouse start afresh each time the card opens.
        m_focused.Clear();
        m_previousFocus.Clear();
        m_mouse.Clear();
        m_mouseDown = false;
        m_mouseInside = false;
    }
    return count;
}

void ZRCard::Close()
{
    if (GetOpenCount() == 0)
        return;
    ZRObject::Close();
    // A control moved meanwhile into a group of the card, or taken off it while the card was
    // counted closed, still closes. A handler reached from the card's opening that closes it (by
    // going to another card) ends that opening: the controls it had not reached were not opened
    // for it, so they are neither opened on the closed card nor closed here.
    std::vector<ZRObjectHandle> unreached;
    if (m_opening != nullptr && !m_opening->ended) {
        m_opening->ended = true;
        unreached.assign(m_opening->controls.begin() + ptrdiff_t(m_opening->next), m_opening->controls.end());
    }
    ShownWalk walk;
    if (!ForEachShownControl(false, walk, [&unreached](ZRControl* control) {
            if (std::none_of(unreached.begin(), unreached.end(),
                             [control](const ZRObjectHandle& handle) { return handle.Get() == control; }))
                control->Close();
        }))
        return;
    ClearObjectHandles();
    if (ZRTooltip* tip = ZRTooltipGet())
        tip->ForgetTarget(this);
    m_actingDefaultButton.Clear();
    m_openingDefaultButton.Clear();
}

ZRObject* ZRCard::GetDefaultButton() const
{
    ZRObject* acting = m_actingDefaultButton.Get();
    return acting != nullptr ? acting : m_openingDefaultButton.Get();
}

void ZRCard::ClearObjectReferences(const ZRObject* button)
{
    if (m_actingDefaultButton.Refers(button))
        m_actingDefaultButton.Clear();
    if (m_openingDefaultButton.Refers(button))
        m_openingDefaultButton.Clear();
}

bool ZRCard::CanDelete()
{
    return CanDelete(false);
}

bool ZRCard::CanDelete(bool enforceCantDelete)
{
    ZRStack* stack = StackOf(this);
    bool allowed = stack != nullptr && GetRunningHandlers() == 0 && !GetState(kZRCardStateLeavingStack) &&
                   !(enforceCantDelete && GetFlag(kZRCardFlagCantDelete)) && !stack->IsEditingGroup();
    if (!allowed) {
        ZRAutoRef<ZRStringRef> longName;
        if (!GetNameProperty(kZRPropertyLongName, 0, longName.Out()))
            ZRErrorReset();
        ZRexecerrors.Add(kErrorCannotDelete, 0, 0, longName.Get());
        return false;
    }
    return ZRRingForEach(m_objects, [](ZRObjectPointer* reference) {
        ZRControl* control = reference->GetObject();
        return control == nullptr || IsSharedGroup(control) || control->CanDelete();
    });
}

bool ZRCard::Delete(bool enforceCantDelete)
{
    if (!CanDelete(enforceCantDelete))
        return false;
    TidyReferences();
    ZRObjectHandle self(this);
    Deselect();
    // Card groups hear "closeControl", top layer first; what they answer does not matter. Taken
    // by handle first, as a handler may take any of them off the card.
    std::vector<ZRObjectHandle> cardGroups;
    ZRRingForEach(m_objects, [&cardGroups](ZRObjectPointer* reference) {
        ZRControl* control = reference->GetObject();
        if (control != nullptr && control->GetType() == kZRObjectTypeGroup && control->GetFlag(kZRGroupFlagCardGroup))
            cardGroups.emplace_back(control);
        return true;
    });
    for (auto group = cardGroups.rbegin(); group != cardGroups.rend() && self.IsValid(); ++group)
        if (auto* control = static_cast<ZRGroup*>(group->Get()); control != nullptr && FindObjectPointer(control)) {
            ZRErrorStateSnapshot before;
            if (control->SendCloseControl() == kZRExecStatusError)
                before.Restore();
        }
    if (self.IsValid())
        SendNotice(ZREngineName<"closeCard">());
    if (self.IsValid())
        SendNotice(ZREngineName<"deleteCard">());
    ZRStack* stack = StackOf(this);
    // A handler deleted the card (it is queued already), or its stack, which takes the card
    // with it: the card is no longer this deletion's to queue.
    if (!self.IsValid() || stack == nullptr)
        return GetDeletionPool() == nullptr;
    SetState(true, kZRObjectStateInternal | kZRCardStateLeavingStack);
    stack->RemoveCard(this);
    SetState(false, kZRObjectStateInternal | kZRCardStateLeavingStack);
    while (m_objects != nullptr) {
        ZRObjectPointer* reference = m_objects->RemoveFrom(m_objects);
        ++m_shownChanges;
        ZRControl* control = reference->GetObject();
        delete reference;
        if (control == nullptr)
            continue;
        if (IsSharedGroup(control)) {
            // Another open card may show it; otherwise it goes back to the stack.
            ZRObject* parent = control->GetParent();
            if (!(control->GetOpenCount() > 0 && parent != nullptr && parent != this &&
                  parent->GetType() == kZRObjectTypeCard))
                control->SetParent(stack);
            // Its members keep nothing for a card that is gone: a saved file would carry it.
            control->PruneCardData();
            continue;
        }
        while (control->GetOpenCount() > 0)
            control->Close();
        control->RemoveReferences();
        stack->RemoveControl(control);
        control->DetachPool(false);
    }
    RemoveReferences();
    return ZRObject::Delete(enforceCantDelete);
}

ZRCard* ZRCard::Clone(bool newId, bool copyObjects, ZRStack* stack)
{
    ZRCard* card = new (std::nothrow) ZRCard(*this);
    if (card == nullptr || (m_objects != nullptr && card->m_objects == nullptr)) {
        delete card;
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    card->SetId(0);
    ZRStack* source = StackOf(this);
    ZRStack* target = stack;
    if (target == nullptr) {
        ZRObject* fallback = ZRdefaultstack.Get();
        target = fallback != nullptr && fallback->GetType() == kZRObjectTypeStack ? static_cast<ZRStack*>(fallback)
                                                                                  : source;
    }
    if (target != nullptr)
        card->SetParent(target);
    if (target != nullptr && newId) {
        ZRCardShareList shares;
        const bool copying = copyObjects && source != nullptr && m_objects != nullptr;
        if (copying) {
            // What the controls keep for this card goes to the copy, shared backgrounds included.
            if (!TakeCardDataCopies(&shares) || !card->CopyControls(*source, *target)) {
                delete card;
                ZRErrorThrowOutOfMemory();
                return nullptr;
            }
        } else if (!copyObjects) {
            card->ShareBackgroundsOf(*target);
        }
        card->SetId(target->NewId());
        // Before the card is shown, so that its open and "newCard" handlers see its text.
        if (copying)
            card->SetCardData(&shares);
        // Those handlers may delete either card.
        const ZRObjectHandle self(this);
        if (!target->AddCard(card))
            return nullptr;
        if (copying && source != target)
            card->MakeCardDataShared();
        if (!self.IsValid())
            return card;
    }
    if (GetOpenCount() == 0)
        ClearObjectHandles();
    return card;
}

bool ZRCard::TakeCardDataCopies(ZRCardShareList* shares)
{
    return ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) {
        ZRControl* control = reference->GetObject();
        return control == nullptr || control->TakeCardData(GetId(), true, shares);
    });
}

void ZRCard::SetCardData(ZRCardShareList* shares)
{
    ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) {
        if (ZRControl* control = reference->GetObject())
            control->SetCardData(shares, GetId());
        return true;
    });
}

void ZRCard::MakeCardDataShared()
{
    ZRRingForEach(m_objects, [this](ZRObjectPointer* reference) {
        if (ZRControl* control = reference->GetObject())
            control->MakeCardDataShared(GetId());
        return true;
    });
}

bool ZRCard::CopyControls(ZRStack& source, ZRStack& target)
{
    // The copy's references hold the source's ids: each becomes the id of the copied control, or
    // stays for a shared group kept in the same stack; a reference to a gone control goes.
    for (ZRObjectPointer* reference = m_objects; reference != nullptr;) {
        ZRObjectPointer* next = reference->Next<ZRObjectPointer>();
        bool last = next == m_objects;
        ZRControl* control = source.GetObjectById(kZRObjectTypeAnyControl, reference->GetId(), false);
        ++m_shownChanges;
        if (control == nullptr) {
            delete reference->RemoveFrom(m_objects);
        } else if (IsSharedGroup(control) && &source == &target) {
            reference->SetObject(control);
        } else {
            ZRControl* copy = control->Clone();
            if (copy == nullptr) {
                ZRErrorThrowOutOfMemory();
                return false;
            }
            GiveNewIds(copy, target);
            copy->SetParent(&target);
            target.AddControl(copy);
            reference->SetObject(copy);
        }
        if (last || m_objects == nullptr)
            break;
        reference = next;
    }
    return true;
}

void ZRCard::GiveNewIds(ZRControl* control, ZRStack& stack)
{
    control->SetId(stack.NewId());
    if (control->GetType() == kZRObjectTypeGroup)
        ZRRingForEach(static_cast<ZRGroup*>(control)->GetControls(),
                      [&stack](ZRControl* member) { return GiveNewIds(member, stack), true; });
}

void ZRCard::ShareBackgroundsOf(ZRStack& stack)
{
    ZRCard* current = stack.GetCurrentCard();
    if (current == nullptr)
        return;
    ZRRingForEach(current->m_objects, [&](ZRObjectPointer* reference) {
        ZRControl* control = reference->GetObject();
        if (control != nullptr && control->GetType() == kZRObjectTypeGroup &&
            !control->GetFlag(kZRGroupFlagCardGroup) && !HoldsObject(control->GetId())) {
            if (ZRObjectPointer* shared = AppendReference(control->GetId()))
                shared->SetObject(control);
        }
        return true;
    });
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
    return id <= m_referenceIdBound &&
           !ZRRingForEach(m_objects, [id](ZRObjectPointer* reference) { return reference->GetId() != id; });
}

ZRObjectPointer* ZRCard::FindObjectPointer(const ZRControl* control)
{
    ZRObjectPointer* found = nullptr;
    ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) {
        if (reference->GetObject() == control)
            found = reference;
        return found == nullptr;
    });
    return found;
}

void ZRCard::SetReferenceId(uint32_t oldId, uint32_t newId)
{
    ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) {
        if (reference->GetId() != oldId)
            return true;
        reference->SetId(newId);
        return false;
    });
}

ZRObjectPointer* ZRCard::AddObject(ZRControl* control)
{
    ZRObjectPointer* existing = nullptr;
    if (control->GetId() <= m_referenceIdBound)
        ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) {
            if (reference->GetId() == control->GetId())
                existing = reference;
            return existing == nullptr;
        });
    if (existing != nullptr)
        return existing;
    ZRObjectPointer* reference = AppendReference(control->GetId());
    if (reference == nullptr)
        return nullptr;
    reference->SetObject(control);
    control->SetParent(this);
    if (GetOpenCount() > 0)
        control->Open();
    return reference;
}

void ZRCard::RelayerChild(ZRObject* control, ZRObject* before)
{
    ZRObjectPointer* moved = FindObjectPointer(static_cast<ZRControl*>(control));
    ZRObjectPointer* target = before != nullptr ? FindObjectPointer(static_cast<ZRControl*>(before)) : nullptr;
    if (moved == nullptr || moved == target)
        return;
    moved->RemoveFrom(m_objects);
    if (target == nullptr) {
        moved->AppendTo(m_objects);
    } else {
        moved->InsertBefore(target);
        if (m_objects == target)
            m_objects = moved;
    }
    if (ZRControl* object = moved->GetObject())
        object->LayerOrderChanged();
}

bool ZRCard::Relayer(ZRControl* control, uint32_t layer)
{
    ZRObject* parent = control->GetParent();
    if (parent == nullptr || ZRControlCardOf(control) != this ||
        (parent->GetType() == kZRObjectTypeGroup ? !ZRrelayergrouped : parent != this))
        return false;
    // Layers count as if the control, with its members, had been taken out first.
    uint32_t from = 0, span = 0;
    CountChildren(kZRObjectTypeAnyControl, kZRObjectTypeNone, control, &from, false);
    control->CountOfType(kZRObjectTypeAnyControl, nullptr, &span);
    const auto layerOf = [&](ZRObject* other) {
        uint32_t at = 0;
        CountChildren(kZRObjectTypeAnyControl, kZRObjectTypeNone, other, &at, false);
        return at > from ? at - span : at;
    };
    ZRObject* target = nullptr;
    if (layer >= 2)
        target = GetNthControl(layer - 1 < from ? layer - 1 : layer - 1 + span);
    ZRObject* owner = this;
    ZRObject* before = nullptr;
    ZRObject* targetGroup = nullptr;
    if (target != nullptr)
        targetGroup = target->GetType() == kZRObjectTypeGroup ? target : target->GetParent();
    if (ZRrelayergrouped && targetGroup != nullptr && targetGroup->GetType() == kZRObjectTypeGroup) {
        owner = targetGroup;
        before = target == targetGroup ? ZRLayerBottom(targetGroup) : ZRLayerAbove(targetGroup, target);
    } else if (target != nullptr) {
        ZRObject* beside = target;
        while (beside->GetParent() != this)
            beside = beside->GetParent();
        ZRObject* above = ZRLayerAbove(this, beside);
        if (above == control)
            above = ZRLayerAbove(this, control);
        // A layer inside a group that the control may not enter puts it below the group, unless
        // the layer lies beyond the group's top member.
        before = beside != target && (above == nullptr || layer < layerOf(above)) ? beside : above;
    } else if (layer < 2) {
        before = ZRLayerBottom(this);
    }
    if (before == control)
        return true;
    if (owner == parent) {
        owner->RelayerChild(control, before);
    } else {
        parent->RemoveChild(control);
        owner->InsertChild(control, before);
    }
    control->MarkPropertyChanged(kZRPropertyLayer);
    ZRObject* stack = GetParent();
    const ZRRectangle& rect = control->GetRect();
    if (ZRmousestack.Get() == stack && stack != nullptr && ZRmousex >= rect.x && ZRmousex < rect.x + rect.width &&
        ZRmousey >= rect.y && ZRmousey < rect.y + rect.height)
        MouseMove(ZRmousex, ZRmousey);
    return true;
}

void ZRCard::ForEachControl(void (ZRObject::*operation)())
{
    // The controls are gathered first: what a layer operation runs may delete or move them.
    class Gatherer final : public ZRObjectVisitor {
    public:
        bool OnControl(ZRObject* control) override
        {
            try {
                m_controls.emplace_back(control);
            } catch (const std::bad_alloc&) {
                return false;
            }
            return true;
        }
        std::vector<ZRObjectHandle> m_controls;
    } gatherer;
    VisitChildren(kZRObjectTraverseChildren, 0, gatherer);
    for (const ZRObjectHandle& handle : gatherer.m_controls)
        if (ZRObject* control = handle.Get())
            (control->*operation)();
}

void ZRCard::LayerToolChanged()
{
    ForEachControl(&ZRObject::LayerToolChanged);
}

void ZRCard::LayerSyncGeometry()
{
    ForEachControl(&ZRObject::LayerSyncGeometry);
}

void ZRCard::LayerAttach()
{
    // The controls of a closed card attach as they open.
    if (GetOpenCount() > 0)
        ForEachControl(&ZRObject::LayerAttach);
}

void ZRCard::LayerDetach()
{
    ForEachControl(&ZRObject::LayerDetach);
}

void ZRCard::RemoveChild(ZRObject* control)
{
    auto* child = static_cast<ZRControl*>(control);
    if (!RemoveObject(child))
        return;
    if (ZRStack* stack = StackOf(this))
        stack->RemoveControl(child);
}

void ZRCard::InsertChild(ZRObject* control, ZRObject* before)
{
    auto* child = static_cast<ZRControl*>(control);
    if (ZRStack* stack = StackOf(this))
        stack->AddControl(child);
    if (AddObject(child) != nullptr && before != nullptr)
        RelayerChild(child, before);
}

bool ZRCard::RemoveObject(ZRControl* control)
{
    ZRObjectPointer* reference = FindObjectPointer(control);
    if (reference == nullptr)
        return false;
    delete reference->RemoveFrom(m_objects);
    ++m_shownChanges;
    if (GetOpenCount() > 0) {
        control->LayerRemoved();
        // Off the card, the control is in nothing a deletion looks through: a script reached from
        // its closing could delete the card or the stack under whoever moves or deletes it, so
        // what it hears here runs no script.
        ZREngineLockScriptRuns();
        control->Close();
        ZREngineUnlockScriptRuns();
        control->SetParent(GetParent());
    }
    return true;
}
