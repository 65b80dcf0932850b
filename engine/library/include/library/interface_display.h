// The bodies of "hide" and "show" (objects, cards, groups, the message box, the menu and task
// bars) and of "lock" and "unlock" (the screen, messages, error dialogs, recent cards, moves,
// the cursor, menus, the colour table and the clipboard). Each lock is undone at the end of the
// run that set it (see ZRResetInterfaceState).
#pragma once
#include <cstdint>

struct ZRKeyedObjectTarget;
struct ZRObjectTarget;
struct ZRPoint;
struct ZRRectangle;
class ZRExecContext;
class ZRObject;
class ZRVisualStatement;

// "move": the object travels along the points (two or more) in the duration (in the unit: a
// function code, seconds for any other; 0 moves at "moveSpeed"), with "moveStopped" at the end
// unless without messages. Waiting, the command returns when the move ends, dispatching
// messages when asked (324 when the wait is interrupted). To one point the path starts at the
// object's centre, and relative takes the point from the centre.
void ZRInterfaceExecMoveObjectBetween(ZRExecContext& ctxt, ZRObject* object, ZRPoint from, ZRPoint to, double duration,
                                      uint32_t unit, bool wait, bool messages);
void ZRInterfaceExecMoveObjectToPoints(ZRExecContext& ctxt, ZRObject* object, const ZRPoint* points, uint32_t count,
                                       bool relative, double duration, uint32_t unit, bool wait, bool messages);
// Beeps count times.
void ZRInterfaceExecBeep(ZRExecContext& ctxt, uint32_t count);
// The object's visible property; show first moves it to the point when one is given.
void ZRInterfaceExecHideObject(ZRExecContext& ctxt, const ZRObjectTarget& object);
void ZRInterfaceExecShowObject(ZRExecContext& ctxt, const ZRObjectTarget& object, const ZRPoint* point);
// As above, the effect queued first and played where the object is (245 for hide, 543 for show
// when the effect fails); while the screen is locked the effect is dropped.
void ZRInterfaceExecHideObjectWithEffect(ZRExecContext& ctxt, const ZRObjectTarget& object, ZRVisualStatement* effect);
void ZRInterfaceExecShowObjectWithEffect(ZRExecContext& ctxt, const ZRObjectTarget& object, const ZRPoint* point,
                                         ZRVisualStatement* effect);
// Steps through that many cards of the default stack, each one becoming current in turn: all of
// them, the marked ones, or count.
void ZRInterfaceExecShowAllCards(ZRExecContext& ctxt);
void ZRInterfaceExecShowMarkedCards(ZRExecContext& ctxt);
void ZRInterfaceExecShowCards(ZRExecContext& ctxt, uint32_t count);
// "showGroups": whether grouped text is underlined.
void ZRInterfaceExecHideGroups(ZRExecContext& ctxt);
void ZRInterfaceExecShowGroups(ZRExecContext& ctxt);
// The platform has no menu bar of the engine's to hide; the task bar is the screen's.
void ZRInterfaceExecHideMenubar(ZRExecContext& ctxt);
void ZRInterfaceExecShowMenubar(ZRExecContext& ctxt);
void ZRInterfaceExecHideTaskbar(ZRExecContext& ctxt);
void ZRInterfaceExecShowTaskbar(ZRExecContext& ctxt);
// The stack named "Message Box", found from the context's stack: hiding closes it; showing opens
// it as a palette, which needs windows (headless it stays as it is).
void ZRInterfaceExecHideMessageBox(ZRExecContext& ctxt);
void ZRInterfaceExecShowMessageBox(ZRExecContext& ctxt);

void ZRInterfaceExecLockColormap(ZRExecContext& ctxt);
void ZRInterfaceExecUnlockColormap(ZRExecContext& ctxt);
// The "lockCursor" and "lockMenus" settings: lifting the cursor lock lets the stack of the
// context's object show the cursor in force at once; either change of the menus lock rebuilds the
// menu bar.
void ZRInterfaceSetLockCursor(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
void ZRInterfaceSetLockMenus(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, bool value);
// The menu bar's menus found again (the screen's menu-bar rebuild): without a default menu bar the
// current one becomes the default; then every button of the current menu bar, else of the
// default, resolves its menu anew.
void ZRInterfaceRebuildMenubar();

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
