// Relayering: a move within the owner only reorders its ring; a move to another owner takes the
// control out and puts it in, and any handler run on the way (mouse leave) may delete what the
// move needs, so everything is held by weak handles and checked again before the move.
#include "library/object_relayer.h"

#include "controls/control.h"
#include "controls/control_edit.h"
#include "controls/group.h"
#include "exec/exec_context.h"
#include "objects/card.h"
#include "objects/object_pointer.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "syntax/property_code.h"

namespace {

// The card on which the object is seen: a card is its own.
ZRObject* CardOf(const ZRObjectTarget& target)
{
    // An object on several cards is placed by the part in its target, which is why the target and
    // not the bare object is needed.
    ZRObject* object = target.GetObject();
    if (object == nullptr)
        return nullptr;
    return object->GetType() == kZRObjectTypeCard ? object : object->GetCard(target.GetPart());
}

bool HoldsChild(ZRObject* owner, ZRObject* child)
{
    return child->GetParent() == owner;
}

bool MouseWithin(ZRObject* control, ZRObject* stack)
{
    // Right and bottom edges are outside: a control at x 10 with width 20 covers 10 to 29. The
    // mouse must also be over this very stack, as its coordinates say nothing about another one.
    const ZRRectangle& rect = control->GetRect();
    return ZRmousestack.Get() == stack && stack != nullptr && ZRmousex >= rect.x && ZRmousex < rect.x + rect.width &&
           ZRmousey >= rect.y && ZRmousey < rect.y + rect.height;
}

// Checks kinds, card and nesting first, then reduces every relation to an owner and the child to
// go below. Nothing is changed until all those checks have passed.
void Relayer(ZRExecContext& ctxt, ZRRelayerRelation relation, const ZRObjectTarget& control,
             const ZRObjectTarget& target)
{
    ZRObject* moved = control.GetObject();
    ZRObject* other = target.GetObject();
    // The test relies on the order of the type codes, with the controls starting at the group; the
    // menu type lies in that range and is excluded by name.
    if (moved == nullptr || moved->GetType() < kZRObjectTypeGroup || moved->GetType() == kZRObjectTypeMenu) {
        ctxt.ThrowError(kZRErrorRelayerNotControl);
        return;
    }
    ZRObject* card = CardOf(control);
    const bool ends = relation == kZRRelayerToFront || relation == kZRRelayerToBack;
    if (other == nullptr ||
        (ends && other->GetType() != kZRObjectTypeCard && other->GetType() != kZRObjectTypeGroup)) {
        ctxt.ThrowError(kZRErrorRelayerOwnerKind);
        return;
    }
    if (!ends && (other->GetType() < kZRObjectTypeGroup || other->GetType() == kZRObjectTypeMenu)) {
        ctxt.ThrowError(kZRErrorRelayerTargetKind);
        return;
    }
    ZRObject* stack = moved->GetStack().Get();
    // Both must be seen on the same card of the same stack, so relayering can change the owner but
    // not carry a control to another card.
    if (card == nullptr || stack != other->GetStack().Get() || card != CardOf(target)) {
        ctxt.ThrowError(kZRErrorRelayerOtherCard);
        return;
    }
    ZRObject* owner = ends ? other : other->GetParent();
    // A null "before" means the top of the owner, so moving to the front needs no branch, and
    // neither does "after" the topmost child.
    ZRObject* before = nullptr;
    if (relation == kZRRelayerToBack)
        before = ZRLayerBottom(owner);
    else if (relation == kZRRelayerBefore)
        before = other;
    else if (relation == kZRRelayerAfter)
        before = ZRLayerAbove(owner, other);
    if (owner == nullptr || (owner->GetType() != kZRObjectTypeCard && owner->GetType() != kZRObjectTypeGroup)) {
        ctxt.ThrowError(kZRErrorRelayerOwnerKind);
        return;
    }
    // Climbs from the new owner through its enclosing groups. Meeting the moved group there means
    // it would end up inside itself, which would cut the ring off from the card.
    for (ZRObject* up = owner; up != nullptr && up->GetType() == kZRObjectTypeGroup; up = up->GetParent()) {
        if (up == moved) {
            ctxt.ThrowError(kZRErrorRelayerIntoItself);
            return;
        }
    }
    // The control already has that place, for example when the bottom one is sent to the back.
    if (before == moved)
        return;
    // Within one owner nothing is taken out, so no mouse leave is sent and no handles are needed
    // before the reordering.
    if (moved->GetParent() == owner) {
        owner->RelayerChild(moved, before);
        moved->MarkPropertyChanged(kZRPropertyLayer);
        // The control under a resting mouse may be another one after the change, so a move to the
        // same point lets the card find out.
        if (MouseWithin(moved, stack))
            card->MouseMove(ZRmousex, ZRmousey);
        return;
    }
    // The handles are made before the mouse leave, while all four pointers are still known to be
    // good.
    ZRObjectHandle movedHandle(moved), ownerHandle(owner), beforeHandle(before), cardHandle(card);
    const bool within = MouseWithin(moved, stack);
    if (within)
        card->MouseLeave();
    // Validity is tested before HoldsChild, which reads through the pointer. The handler may also
    // have moved "before" elsewhere, and then it no longer marks a place in this owner.
    if (!movedHandle.IsValid() || !ownerHandle.IsValid() ||
        (before != nullptr && (!beforeHandle.IsValid() || !HoldsChild(owner, before)))) {
        ctxt.ThrowError(kZRErrorRelayerGone);
        return;
    }
    // The parent is read again, as the handler may have moved the control since the checks.
    if (ZRObject* from = moved->GetParent())
        from->RemoveChild(moved);
    owner->InsertChild(moved, before);
    moved->MarkPropertyChanged(kZRPropertyLayer);
    if (within && cardHandle.IsValid())
        card->MouseMove(ZRmousex, ZRmousey);
}

}  // namespace

// Layers are counted on the card of the control, and the control found at the layer becomes the
// target. A layer with no control raises an error instead of meaning the top.
void ZRInterfaceExecRelayerToLayer(ZRExecContext& ctxt, ZRRelayerRelation relation, const ZRObjectTarget& control,
                                   uint32_t layer)
{
    auto* card = dynamic_cast<ZRCard*>(CardOf(control));
    ZRControl* target = card != nullptr ? card->GetNthControl(layer) : nullptr;
    if (target == nullptr) {
        ctxt.ThrowError(kZRErrorRelayerNoTarget);
        return;
    }
    Relayer(ctxt, relation, control, ZRObjectTarget(target, control.GetPart()));
}

void ZRInterfaceExecRelayerRelativeToObject(ZRExecContext& ctxt, ZRRelayerRelation relation,
                                            const ZRObjectTarget& control, const ZRObjectTarget& target)
{
    Relayer(ctxt, relation, control, target);
}

// Passes the direct parent on as the target. An object without one reaches Relayer with an empty
// target and gets its error there.
void ZRInterfaceExecRelayerRelativeToOwner(ZRExecContext& ctxt, ZRRelayerRelation relation,
                                           const ZRObjectTarget& control)
{
    ZRObject* object = control.GetObject();
    ZRObject* owner = object != nullptr ? object->GetParent() : nullptr;
    Relayer(ctxt, relation, control, ZRObjectTarget(owner, control.GetPart()));
}
