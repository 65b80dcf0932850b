// The accessors of "the cursor" and "the defaultCursor". Numbers 0 to 28 name the screen's
// standard cursors, larger ones images (found from the running object) whose pixels become the
// cursor.
#pragma once
#include <cstdint>

class ZRExecContext;
struct ZRKeyedObjectTarget;

// The script's cursor, in force until the running handlers end (unless lockCursor is set): empty
// is 0 (no pointer shown); "busy" (6) turns one frame of the busy cursor each time and stores that
// frame's number (16 to 23); an image of 29 or more becomes the cursor, and a missing one is error
// 451 with nothing changed, except that 29 ("arrow") without an image is the arrow. The stack under
// the pointer, else the default stack, shows it at once. Reads empty while no script cursor is in
// force.
void ZRInterfaceGetCursor(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t*& value);
void ZRInterfaceSetCursor(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, const uint32_t* value);
// The cursor of the browse tool while no script cursor is in force; the same numbers without the
// busy frames. A missing image is error 451 and leaves no default cursor, with the number kept.
void ZRInterfaceGetDefaultCursor(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);
void ZRInterfaceSetDefaultCursor(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
