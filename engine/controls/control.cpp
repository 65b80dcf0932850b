// The control base's lookups by name, id and number, and its count; copying a control to join
// an owner and placing it there with its "new" message.
#include "controls/control.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "controls/field.h"
#include "controls/group.h"
#include "controls/scrollbar.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "objects/card.h"
#include "objects/object_name_match.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"

namespace {

// Calls f with each member when the control is a group.
template <typename F>
void VisitOwnControls(ZRControl* control, F f)
{
    if (control->GetType() == kZRObjectTypeGroup)
        ZRRingForEach(static_cast<ZRGroup*>(control)->GetControls(),
                      [&](ZRControl* member) { return f(member), true; });
}

// Ids from the stack for the control and every control it holds that has none, depth first.
void GiveIds(ZRControl* control, ZRStack& stack)
{
    if (control->GetId() == 0)
        control->SetId(stack.NewId());
    VisitOwnControls(control, [&stack](ZRControl* member) { GiveIds(member, stack); });
}

}  // namespace

ZRControl* ZRControl::MatchName(ZRObjectType kind, ZRStringRef name)
{
    return IsOfKind(kind) && ZRObjectNameMatches(name, GetType(), GetName()) ? this : nullptr;
}

ZRControl* ZRControl::MatchId(ZRObjectType kind, uint32_t id)
{
    return IsOfKind(kind) && GetId() == id ? this : nullptr;
}

ZRControl* ZRControl::FindObjectById(ZRObjectType kind, uint32_t id)
{
    return MatchId(kind, id);
}

ZRControl* ZRControl::FindByNumber(ZRObjectType kind, uint32_t* remaining)
{
    if (!IsOfKind(kind))
        return nullptr;
    if (*remaining == 0)
        return this;
    --*remaining;
    return nullptr;
}

bool ZRControl::CountOfType(ZRObjectType kind, const ZRObject* upTo, uint32_t* count)
{
    if (IsOfKind(kind))
        ++*count;
    return upTo == this;
}

void ZRControl::ClearIds()
{
    SetId(0);
    // A field's or group's own scrollbars too: read back from a record they would keep the ids of
    // the source's scrollbars. They take new ones as they open.
    ZRScrollbar* bars[2] = {};
    if (GetType() == kZRObjectTypeGroup) {
        bars[0] = static_cast<ZRGroup*>(this)->GetHScrollbar();
        bars[1] = static_cast<ZRGroup*>(this)->GetVScrollbar();
    } else if (GetType() == kZRObjectTypeField) {
        bars[0] = static_cast<ZRField*>(this)->GetHScrollbar();
        bars[1] = static_cast<ZRField*>(this)->GetVScrollbar();
    }
    for (ZRScrollbar* bar : bars)
        if (bar != nullptr)
            bar->SetId(0);
    VisitOwnControls(this, [](ZRControl* control) { control->ClearIds(); });
}

ZRControl* ZRControl::CloneAndAttach(ZRControlPlacement placement, bool hidden) const
{
    ZRControl* copy = Clone();
    if (copy == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    copy->ClearIds();
    copy->SetParent(GetParent());
    ZRObjectHandle made(copy);
    copy->AttachToOwner(placement, hidden);
    return made.IsValid() ? copy : nullptr;
}

void ZRControl::AttachToOwner(ZRControlPlacement placement, bool hidden)
{
    PlaceOnOwner(placement, hidden);
    SendNewMessage();
}

void ZRControl::PlaceOnOwner(ZRControlPlacement placement, bool hidden)
{
    ZRObject* owner = GetParent();
    auto* stack = dynamic_cast<ZRStack*>(GetStack().Get());
    ZRCard* card = owner != nullptr && owner->GetType() == kZRObjectTypeCard ? static_cast<ZRCard*>(owner) : nullptr;
    if (card == nullptr && stack != nullptr && (owner == nullptr || owner->GetType() != kZRObjectTypeGroup))
        card = stack->GetCurrentCard();
    const ZRRectangle& rect = GetRect();
    // A control made inside a group is centred on the card shown all the same.
    ZRCard* area_card = card != nullptr ? card : stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (placement == kZRControlPlaceCentred && rect.x == -1 && rect.y == -1 && area_card != nullptr) {
        // Without a window a card has no size of its own: it is as large as its stack.
        ZRRectangle area = area_card->GetRect();
        if ((area.width == 0 || area.height == 0) && stack != nullptr)
            area = ZRRectangle{0, 0, stack->GetRect().width, stack->GetRect().height};
        PositionRelativeTo(area, kZRObjectPlaceCenterHorizontally, kZRObjectPlaceCenterVertically);
    } else if (placement == kZRControlPlaceOffset) {
        // A control at the far edge stays there rather than wrap round to the other.
        const auto offset = [](int16_t at) { return int16_t(std::min(at + kZRControlDuplicateOffset, INT16_MAX)); };
        SetGeometry(ZRRectangle{offset(rect.x), offset(rect.y), rect.width, rect.height});
    }
    if (stack != nullptr)
        GiveIds(this, *stack);
    if (hidden)
        SetFlag(false, kZRObjectFlagVisible);
    if (owner != nullptr && owner->GetType() == kZRObjectTypeGroup) {
        static_cast<ZRGroup*>(owner)->AddControl(this);
    } else if (card != nullptr && stack != nullptr) {
        stack->AddControl(this);
        card->AddObject(this);
    }
    RedrawIfOpen();
}

void ZRControl::SendNewMessage()
{
    ZRObjectHandle self(this);
    char text[32];
    const int length = std::snprintf(text, sizeof text, "new%s", GetTypeName());
    ZRAutoRef<ZRNameRef> message;
    if (length <= 0 || !ZRNameCreateWithNativeChars(text, uint32_t(length), message.Out())) {
        ZRErrorReset();
        return;
    }
    SendNotice(message.Get());
    if (self.IsValid() && GetType() == kZRObjectTypeGroup)
        SendNotice(ZREngineName<"newBackground">());
}

bool ZRControl::Delete(bool)
{
    if (!CanDelete())
        return false;
    ZRObjectHandle self(this);
    switch (GetType()) {
    case kZRObjectTypeGroup:
        SendNotice(ZREngineName<"deleteGroup">());
        if (self.IsValid())
            SendNotice(ZREngineName<"deleteBackground">());
        break;
    case kZRObjectTypeButton:
        SendNotice(ZREngineName<"deleteButton">());
        break;
    case kZRObjectTypeField:
        SendNotice(ZREngineName<"deleteField">());
        break;
    case kZRObjectTypeScrollbar:
        SendNotice(ZREngineName<"deleteScrollbar">());
        break;
    case kZRObjectTypeGraphic:
        SendNotice(ZREngineName<"deleteGraphic">());
        break;
    case kZRObjectTypePlayer:
        SendNotice(ZREngineName<"deletePlayer">());
        break;
    case kZRObjectTypeImage:
        SendNotice(ZREngineName<"deleteImage">());
        break;
    case kZRObjectTypeEPS:
        SendNotice(ZREngineName<"deleteEPS">());
        break;
    default:
        break;
    }
    // A handler of the message may have deleted the control already, or a group, card or stack
    // it is in, which takes the control with it (a group still holding it in its ring).
    if (!self.IsValid())
        return false;
    ZRObject* up = GetParent();
    while (up != nullptr && up->GetType() == kZRObjectTypeGroup)
        up = up->GetParent();
    if (up == nullptr)
        return false;
    ZRObject* owner = GetParent();
    RedrawIfOpen();  // where it was
    auto* stack = dynamic_cast<ZRStack*>(GetStack().Get());
    if (owner != nullptr && owner->GetType() == kZRObjectTypeGroup) {
        static_cast<ZRGroup*>(owner)->RemoveControl(this);
        RemoveReferences();
        return true;
    }
    if (owner != nullptr && owner->GetType() == kZRObjectTypeCard && !static_cast<ZRCard*>(owner)->RemoveObject(this))
        return false;
    RemoveReferences();
    if (stack != nullptr)
        stack->RemoveControl(this);
    return true;
}
