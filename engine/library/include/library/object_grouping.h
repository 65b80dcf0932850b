// The bodies of "group", "ungroup" and "place": controls gathered into a group on their card, a
// group taken apart, and a group shared onto another card of its stack.
#pragma once
#include <cstdint>
#include <vector>

#include "objects/object_target.h"

class ZRCard;
class ZRControl;
class ZRExecContext;
class ZRGroup;
class ZRObject;

// Execution errors of grouping and placing.
constexpr uint16_t kZRErrorPlaceCard = 386;
constexpr uint16_t kZRErrorPlaceGroupOwner = 389;
constexpr uint16_t kZRErrorUngroupNothing = 607;
constexpr uint16_t kZRErrorGroupShared = 723;
constexpr uint16_t kZRErrorGroupCards = 782;
constexpr uint16_t kZRErrorGroupOwner = 796;

// Gathers the members of owner (a card or a group), in the given order, into one group that owner
// then holds on top: the group that the last "ungroup" took apart when there is one (its id, name
// and script come back), else a copy of the template group; it is told its "new" message. A
// member that owner no longer holds is passed over. Null when the group could not be made
// (out-of-memory pending) or its "new" message deleted it (nothing pending).
ZRGroup* ZRGroupGather(ZRObject* owner, const std::vector<ZRControl*>& members);
// Gathers the controls, in the given order, into one group on their card: the group that the
// last "ungroup" took apart when there is one (its id, name and script come back), else a copy
// of the template group. Each control must lie directly on a card (796), not be a shared group
// (723), and all on the same card (782); the first failing check stops before any change. The
// group's long id goes into "it".
void ZRInterfaceExecGroupControls(ZRExecContext& ctxt, const ZRObjectTarget* controls, uint32_t count);
// "group" alone groups the selected controls (ZRSelectedList::GroupSelection, whose errors fail
// the statement); "it" is the group's long id, or empty when nothing was grouped.
void ZRInterfaceExecGroupSelection(ZRExecContext& ctxt);
// Takes the group apart on its stack's current card; its members take its place.
void ZRInterfaceExecUngroupObject(ZRExecContext& ctxt, ZRGroup* group);
// "ungroup" alone: the first selected object must be a group (607); nothing without a top stack.
void ZRInterfaceExecUngroupSelection(ZRExecContext& ctxt);
// Puts the group on the card as well, on top, and marks it shared. The group must lie on a card
// or in a stack, not in another group (389); the card must be in the group's stack and not hold
// the group already (386).
void ZRInterfaceExecPlace(ZRExecContext& ctxt, ZRGroup* group, ZRCard* card);
