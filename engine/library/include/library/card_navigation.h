// The bodies of going to cards, finding text on cards and marking cards. Going to a card makes it
// its stack's current card, with the card-change messages, and opens the stack in its window mode
// (see ZRStack::OpenWithMode); a toplevel stack becomes the default stack.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRCard;
class ZRGroup;
class ZRChunk;
class ZRExecContext;
class ZRExpression;
class ZRStack;
enum ZRFindMode : uint32_t;

// Goes to the card and opens its stack in the mode (16: the stack's own; a closed stack of a
// dialog style opens as that dialog), placed by the handler's open stack or the mode parent. A
// window name (or thisWindow: the default stack's window) has the stack take over that open
// stack's window, place and mode (229 when there is none, or it is a modal dialog or sheet);
// visibility 1 shows the stack, 2 hides it. Menu modes need a button as the handler's object
// (230). None leaves "No such card" in the result when the result is clear.
void ZRInterfaceGoCard(ZRExecContext& ctxt, ZRCard* card, ZRStringRef window, uint32_t mode, bool thisWindow,
                       uint32_t visibility);
void ZRInterfaceExecGoCardAsMode(ZRExecContext& ctxt, ZRCard* card, uint32_t mode, uint32_t visibility,
                                 bool thisWindow);
void ZRInterfaceExecGoCardInWindow(ZRExecContext& ctxt, ZRCard* card, ZRStringRef window, uint32_t visibility,
                                   bool thisWindow);
// The home stack's card: the default stack, when it is another, is closed for it.
void ZRInterfaceExecGoHome(ZRExecContext& ctxt, ZRCard* card);
// Along the recent cards: the previous one, count steps back or forth (truncated), the first or
// the newest.
void ZRInterfaceExecGoRecentCard(ZRExecContext& ctxt);
// "push card": the card goes on the pushed cards; the current card of the default stack, or the
// card one step back in the recent cards. Nothing to push does nothing.
void ZRInterfaceExecPushCard(ZRExecContext& ctxt, ZRCard* card);
void ZRInterfaceExecPushCurrentCard(ZRExecContext& ctxt);
void ZRInterfaceExecPushRecentCard(ZRExecContext& ctxt);
// "pop card": takes the last card pushed (with none, the current card of the first main stack)
// and goes there, its stack becoming the default stack; or, into a container, answers the card's
// long id without going there (empty when there is none).
void ZRInterfaceExecPopCard(ZRExecContext& ctxt);
bool ZRInterfaceExecPopCardInto(ZRExecContext& ctxt, ZRStringRef* out);
void ZRInterfaceExecGoBackOrForth(ZRExecContext& ctxt, bool forth, double count);
void ZRInterfaceExecGoStartOrFinish(ZRExecContext& ctxt, bool start);

// Find in the default stack: the result is empty, or "not found" with the card unchanged.
void ZRInterfaceExecFind(ZRExecContext& ctxt, ZRFindMode mode, ZRStringRef text, ZRChunk* field);

// Marking: one card; the default stack's cards where the condition holds, all of them, or those
// on which find succeeds.
void ZRInterfaceExecMarkCard(ZRExecContext& ctxt, ZRCard* card, bool mark);
void ZRInterfaceExecMarkCardsWhere(ZRExecContext& ctxt, ZRExpression* condition, bool mark);
void ZRInterfaceExecMarkAllCards(ZRExecContext& ctxt, bool mark);
void ZRInterfaceExecMarkCardsFinding(ZRExecContext& ctxt, ZRFindMode mode, ZRStringRef text, ZRChunk* field,
                                     bool mark);

// A new card after the current card of the stack (else the default stack), a copy of the template
// card named name (none: unnamed), made current; "it" is its long id. A stack that cannot be
// modified gives 134.
void ZRInterfaceExecCreateCard(ZRExecContext& ctxt, ZRStringRef name, ZRStack* stack, bool invisible);

// "revert": the stack's main stack is dropped and read again from its file (512 for the project's
// own stack) and opened again in the mode and place it had. A stack that was never saved has no file
// to go back to and stays as it is. ZRInterfaceExecRevert reverts the top stack, when there is one.
void ZRInterfaceExecRevert(ZRExecContext& ctxt);
void ZRInterfaceExecRevertStack(ZRExecContext& ctxt, ZRStack* stack);
// "compact": every control of the stack and of its substacks is told to compact itself.
void ZRInterfaceExecCompact(ZRExecContext& ctxt, ZRStack* stack);
// "save": the family's main stack of the stack goes to its file, or to path, in the stack-file
// version of the "stackFileVersion" setting, of the format text (632 when it names none), or
// the newest; the result says why a save failed.
void ZRInterfaceExecSaveStack(ZRExecContext& ctxt, ZRStack* stack);
void ZRInterfaceExecSaveStackWithVersion(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef format);
void ZRInterfaceExecSaveStackWithNewestVersion(ZRExecContext& ctxt, ZRStack* stack);
void ZRInterfaceExecSaveStackAs(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef path);
void ZRInterfaceExecSaveStackAsWithVersion(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef path, ZRStringRef format);
void ZRInterfaceExecSaveStackAsWithNewestVersion(ZRExecContext& ctxt, ZRStack* stack, ZRStringRef path);

// "remove group from card": the shared group leaves the card (721 for a group inside a group).
void ZRInterfaceExecRemoveGroup(ZRExecContext& ctxt, ZRGroup* group, ZRCard* card);
