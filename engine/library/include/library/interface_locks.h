// The bodies of "lock" and "unlock": the screen, messages, error dialogs, recent cards, moves,
// the cursor, menus, the colour table and the clipboard. Each lock is undone at the end of the
// run that set it (see ZRResetInterfaceState).
#pragma once

struct ZRRectangle;
class ZRExecContext;
class ZRVisualStatement;

void ZRInterfaceExecLockColormap(ZRExecContext& ctxt);
void ZRInterfaceExecUnlockColormap(ZRExecContext& ctxt);
void ZRInterfaceExecLockCursor(ZRExecContext& ctxt);
void ZRInterfaceExecUnlockCursor(ZRExecContext& ctxt);
// Unlocking rebuilds the menu bar.
void ZRInterfaceExecLockMenus(ZRExecContext& ctxt);
void ZRInterfaceExecUnlockMenus(ZRExecContext& ctxt);
void ZRInterfaceExecLockMoves(ZRExecContext& ctxt);
void ZRInterfaceExecUnlockMoves(ZRExecContext& ctxt);
void ZRInterfaceExecLockRecent(ZRExecContext& ctxt);
void ZRInterfaceExecUnlockRecent(ZRExecContext& ctxt);
// The screen lock counts: as many unlocks as locks let redrawing go on, and the last plays the
// queued visual effects.
void ZRInterfaceExecLockScreen(ZRExecContext& ctxt);
void ZRInterfaceExecUnlockScreen(ZRExecContext& ctxt);
// "lock screen for visual effect [in rect]": when the screen is not locked yet, the area the
// effects play over becomes the rectangle (null: the default stack's current card); then it locks.
void ZRInterfaceExecLockScreenForEffect(ZRExecContext& ctxt, const ZRRectangle* area);
// "unlock screen with visual effect": queues the effect, then unlocks with effects; a failed
// effect is 613 and the screen stays locked.
void ZRInterfaceExecUnlockScreenWithEffect(ZRExecContext& ctxt, ZRVisualStatement* effect);
// Locking error dialogs makes the context's object the one that receives "errorDialog".
void ZRRuntimeExecLockErrorDialogs(ZRExecContext& ctxt);
void ZRRuntimeExecUnlockErrorDialogs(ZRExecContext& ctxt);
void ZRRuntimeExecLockMessages(ZRExecContext& ctxt);
void ZRRuntimeExecUnlockMessages(ZRExecContext& ctxt);
// Clipboard locks count, and each unlock gives one back (never below 0).
void ZRPasteboardExecLockClipboard(ZRExecContext& ctxt);
void ZRPasteboardExecUnlockClipboard(ZRExecContext& ctxt);

// The rectangle the visual effects of an unlock play over, set by "lock screen for visual effect".
extern ZRRectangle ZReffectarea;
