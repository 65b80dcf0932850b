// The accessors of the engine-wide interface settings: timing rates, thresholds and the lock
// flags. Settings that are stored as given go through the global table's plain adapters; these
// are the ones with a rule of their own.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
struct ZRKeyedObjectTarget;

// Milliseconds between idle messages; below 2 stores 1.
void ZRInterfaceGetIdleRate(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);
void ZRInterfaceSetIdleRate(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
// The idle rate seen in ticks (sixtieths of a second), rounded down both ways; at least 1 ms.
void ZRInterfaceGetIdleTicks(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& value);
void ZRInterfaceSetIdleTicks(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
// Rates in milliseconds whose values below 2 store 1.
void ZRInterfaceSetBlinkRate(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
void ZRInterfaceSetRepeatRate(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
void ZRInterfaceSetSyncRate(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
// Above 100 stores 100.
void ZRInterfaceSetJPEGQuality(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t value);
// The screen lock count: true locks once more, false unlocks once (never below 0); reads true while
// the count is above 0.
void ZRInterfaceGetLockScreen(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRInterfaceSetLockScreen(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
// The flag, and the context's object as the one that receives "errorDialog" while it lasts.
void ZRInterfaceSetLockErrorDialogs(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
// "dialogdata": the value of the engine variable through which dialog stacks get their requests
// and leave their answers.
void ZRInterfaceGetDialogData(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRValueRef& value);
void ZRInterfaceSetDialogData(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRValueRef value);
// The beep's loudness, pitch and duration (by their property codes) and its sound, "internal" or
// "system", are the screen's; a screen that does not beep reads 0 and keeps nothing. A sound the
// screen does not know is refused: the context's status becomes error and the old one stays.
void ZRInterfaceGetBeepLoudness(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRInterfaceSetBeepLoudness(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, int32_t value);
void ZRInterfaceGetBeepPitch(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRInterfaceSetBeepPitch(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, int32_t value);
void ZRInterfaceGetBeepDuration(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, int32_t& value);
void ZRInterfaceSetBeepDuration(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, int32_t value);
void ZRInterfaceGetBeepSound(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRInterfaceSetBeepSound(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
// "editbackground" is the default stack's own setting: false without a default stack, and setting
// it fails as setting the stack's fails (on a stack that is not open).
void ZRInterfaceGetEditBackground(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool& value);
void ZRInterfaceSetEditBackground(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
