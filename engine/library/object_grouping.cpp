// Grouping, ungrouping and placing groups. A group made from controls reuses the group that
// ungrouping last kept, so that "group" right after "ungroup" gives back the same object.
#include "library/object_grouping.h"

#include <vector>

#include "controls/control.h"
#include "controls/control_templates.h"
#include "controls/group.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "syntax/property_code.h"

namespace {

// The group to gather controls into: the newest kept by ungrouping, else a copy of the template.
// A kept group of another stack brings no id along, as its id may be taken here.
ZRGroup* TakeGroup(ZRStack& stack)
{
    // Taking a group unlinks it from the kept list, so each kept group is given back once; the
    // next call gets the next kept one or a copy of the template.
    if (ZRsavedgroups != nullptr) {
        auto* group = static_cast<ZRGroup*>(ZRsavedgroups->RemoveFrom(ZRsavedgroups));
        // The cached layer goes together with the id: it was counted on a card of the other stack,
        // and a layer of 0 makes ZRGroupGather skip ReturnToLayer.
        if (group->GetStack().Get() != &stack) {
            group->SetId(0);
            group->SetCachedLayer(0);
        }
        return group;
    }
    // With no template, or when cloning fails, the answer is null and ZRGroupGather stops before
    // it has moved any control.
    ZRControl* copy = ZRtemplategroup != nullptr ? ZRtemplategroup->Clone() : nullptr;
    if (copy == nullptr)
        return nullptr;
    copy->ClearIds();
    return static_cast<ZRGroup*>(copy);
}

// A group that ungrouping kept goes back to the layer it had, below what lay above it then (the
// control now at that layer, or the card's object holding it).
void ReturnToLayer(ZRCard* card, ZRGroup* group, uint32_t layer)
{
    // The control at a layer may sit inside a group, while the card reorders its own children. If
    // layer 5 is a button within a group, the climb ends at the outermost group around it, and the
    // returning group goes below that.
    ZRObject* above = card->GetNthControl(layer);
    while (above != nullptr && above->GetParent() != card)
        above = above->GetParent();
    // Nothing lies at that layer, or the group itself does: its present place stands, with no
    // change marked and no redraw.
    if (above == nullptr || above == group)
        return;
    card->RelayerChild(group, above);
    group->MarkPropertyChanged(kZRPropertyLayer);
    group->RedrawIfOpen();
}

}  // namespace

// Takes the members out of the owner, links them into a ring in the order of the vector and hands
// that ring to the group. The owner must be a card or a group, as whatever is not a card is cast
// to a group. Null means no stack, no group to use, or a group deleted while being attached.
ZRGroup* ZRGroupGather(ZRObject* owner, const std::vector<ZRControl*>& members)
{
    auto* stack = dynamic_cast<ZRStack*>(owner->GetStack().Get());
    if (stack == nullptr)
        return nullptr;
    ZRGroup* group = TakeGroup(*stack);
    if (group == nullptr)
        return nullptr;
    ZRControl* ring = nullptr;
    for (ZRControl* control : members) {
        // A control named twice goes in once.
        if (control->GetParent() != owner)
            continue;
        if (owner->GetType() == kZRObjectTypeCard) {
            // A control on a card leaves both the card and the stack before it joins the ring; a
            // member of a group has just that group to leave.
            static_cast<ZRCard*>(owner)->RemoveObject(control);
            stack->RemoveControl(control);
        } else {
            static_cast<ZRGroup*>(owner)->RemoveControl(control);
        }
        control->AppendTo(ring);
    }
    group->SetControls(ring);
    group->SetParent(owner);
    // Attaching sends a message whose script may delete the group, so the handle is made first and
    // the pointer is used afterwards only behind IsValid.
    ZRObjectHandle made(group);
    // Read before attaching, so that this is the layer the group came with and not one it is given
    // there.
    const uint32_t layer = group->GetCachedLayer();
    group->AttachToOwner(kZRControlPlaceAsIs, false);
    if (made.IsValid() && layer != 0 && group->GetParent() == owner && owner->GetType() == kZRObjectTypeCard)
        ReturnToLayer(static_cast<ZRCard*>(owner), group, layer);
    return static_cast<ZRGroup*>(made.Get());  // null when its "new" message deleted it
}

// Every control is checked before any is moved, so an error leaves them all in place. They must
// lie directly on one and the same card, and shared groups are refused. A count of 0 ends quietly,
// with neither a group nor an error.
void ZRInterfaceExecGroupControls(ZRExecContext& ctxt, const ZRObjectTarget* controls, uint32_t count)
{
    ZRCard* card = nullptr;
    std::vector<ZRControl*> members;
    for (uint32_t i = 0; i < count; ++i) {
        auto* control = static_cast<ZRControl*>(controls[i].GetObject());
        ZRObject* owner = control != nullptr ? control->GetParent() : nullptr;
        if (owner == nullptr || owner->GetType() != kZRObjectTypeCard) {
            ctxt.ThrowError(kZRErrorGroupOwner);
            return;
        }
        if (control->GetType() == kZRObjectTypeGroup && control->GetFlag(kZRGroupFlagShared)) {
            ctxt.ThrowError(kZRErrorGroupShared);
            return;
        }
        if (card != nullptr && owner != card) {
            ctxt.ThrowError(kZRErrorGroupCards);
            return;
        }
        card = static_cast<ZRCard*>(owner);
        members.push_back(control);
    }
    if (card == nullptr || dynamic_cast<ZRStack*>(card->GetParent()) == nullptr)
        return;
    const ZRObjectHandle made(ZRGroupGather(card, members));
    if (!made.IsValid()) {
        // A pending error is turned into the error status. A group that its own "new" message
        // deleted, with no error pending, ends the command normally.
        if (ZRErrorIsPending()) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
        }
        return;
    }
    // The group is already made here, so failing to put its long id into "it" drops the error and
    // does not undo the grouping.
    ZRAutoRef<ZRStringRef> id;
    if (!made.Get()->CopyLongId(id.Out()) || !ctxt.SetIt(id.Get()))
        ZRErrorReset();
}

void ZRInterfaceExecGroupSelection(ZRExecContext& ctxt)
{
    ZRGroup* group = nullptr;
    if (!ZRselected.GroupSelection(ctxt.GetLine(), ctxt.GetColumn(), &group)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRAutoRef<ZRStringRef> id;
    // When the call succeeds without giving a group, "it" becomes empty, so that an older value is
    // not taken for a new group.
    if (group != nullptr ? !group->CopyLongId(id.Out()) || !ctxt.SetIt(id.Get()) : !ctxt.SetIt(kZREmptyString))
        ZRErrorReset();
}

void ZRInterfaceExecUngroupObject(ZRExecContext&, ZRGroup* group)
{
    if (auto* stack = dynamic_cast<ZRStack*>(group->GetStack().Get()))
        stack->UngroupObject(group);
}

void ZRInterfaceExecUngroupSelection(ZRExecContext& ctxt)
{
    if (ZRtopstack.Get() == nullptr)
        return;
    // The first selected object alone decides: with a button selected first and a group second,
    // this raises the error.
    ZRObject* first = ZRselected.GetFirst();
    if (first == nullptr || first->GetType() != kZRObjectTypeGroup) {
        ctxt.ThrowError(kZRErrorUngroupNothing);
        return;
    }
    ZRInterfaceExecUngroupObject(ctxt, static_cast<ZRGroup*>(first));
}

// The group stays where it is and is added to one more card. A group nested in another group is
// refused, as is a card of another stack or one that already holds the group's id.
void ZRInterfaceExecPlace(ZRExecContext& ctxt, ZRGroup* group, ZRCard* card)
{
    ZRObject* owner = group->GetParent();
    if (owner == nullptr || (owner->GetType() != kZRObjectTypeCard && owner->GetType() != kZRObjectTypeStack)) {
        ctxt.ThrowError(kZRErrorPlaceGroupOwner);
        return;
    }
    if (card->GetParent() != group->GetStack().Get() || card->HoldsGroup(group->GetId())) {
        ctxt.ThrowError(kZRErrorPlaceCard);
        return;
    }
    // The shared flag is tested before it is set below, so the card-group flag is cleared only at
    // the moment an unshared group becomes shared.
    if (!group->GetFlag(kZRGroupFlagShared))
        group->SetFlag(false, kZRGroupFlagCardGroup);
    group->SetFlag(true, kZRGroupFlagShared);
    card->AddObject(group);
}
