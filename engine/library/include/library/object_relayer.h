// The bodies of "relayer": a control moved to another layer of its owner, or into another owner
// (a group, or the card) on the card where it is seen.
#pragma once
#include <cstdint>

#include "objects/object_target.h"

class ZRExecContext;

// Where the control goes relative to the target.
enum ZRRelayerRelation : uint32_t {
    kZRRelayerNone = 0,
    kZRRelayerBefore = 1,
    kZRRelayerAfter = 2,
    kZRRelayerToFront = 3,
    kZRRelayerToBack = 4,
};

// Execution errors of relayering.
constexpr uint16_t kZRErrorRelayerOwnerKind = 767;
constexpr uint16_t kZRErrorRelayerNoTarget = 768;
constexpr uint16_t kZRErrorRelayerNotControl = 770;
constexpr uint16_t kZRErrorRelayerOtherCard = 771;
constexpr uint16_t kZRErrorRelayerTargetKind = 774;
constexpr uint16_t kZRErrorRelayerIntoItself = 775;
constexpr uint16_t kZRErrorRelayerGone = 776;

// Relative to the control at layer n of the control's card (768 when there is none).
void ZRInterfaceExecRelayerToLayer(ZRExecContext& ctxt, ZRRelayerRelation relation, const ZRObjectTarget& control,
                                   uint32_t layer);
// Relative to the target: before or after a control (774 otherwise), to the front or back of a
// card or group (767 otherwise). The control must be a control (770) seen on the target's card
// (771), and a group never goes into itself or its own groups (775). 776 when a message handler
// deleted an object involved in the move.
void ZRInterfaceExecRelayerRelativeToObject(ZRExecContext& ctxt, ZRRelayerRelation relation,
                                            const ZRObjectTarget& control, const ZRObjectTarget& target);
// Relative to the control's own owner.
void ZRInterfaceExecRelayerRelativeToOwner(ZRExecContext& ctxt, ZRRelayerRelation relation,
                                           const ZRObjectTarget& control);
