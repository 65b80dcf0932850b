// The bodies of "enable", "disable", "hilite" and "unhilite": of objects through their disabled
// and hilite properties, and of menu items through the marks in a button's text (an item starting
// with "(" is disabled; a marker character followed by "c" or "r" is checked, by "n" or "u" not).
#pragma once

#include "objects/object_target.h"

class ZRExecContext;
struct ZRObjectChunkTarget;

void ZRInterfaceExecDisableObject(ZRExecContext& ctxt, const ZRObjectTarget& object);
void ZRInterfaceExecEnableObject(ZRExecContext& ctxt, const ZRObjectTarget& object);
void ZRInterfaceExecHiliteObject(ZRExecContext& ctxt, const ZRObjectTarget& object);
void ZRInterfaceExecUnhiliteObject(ZRExecContext& ctxt, const ZRObjectTarget& object);

// The item is the line of the button's text where the target's range starts. Each changes the
// text only when the item's marks change.
void ZRInterfaceExecDisableMenuItem(ZRExecContext& ctxt, const ZRObjectChunkTarget& item);
void ZRInterfaceExecEnableMenuItem(ZRExecContext& ctxt, const ZRObjectChunkTarget& item);
void ZRInterfaceExecHiliteMenuItem(ZRExecContext& ctxt, const ZRObjectChunkTarget& item);
void ZRInterfaceExecUnhiliteMenuItem(ZRExecContext& ctxt, const ZRObjectChunkTarget& item);
