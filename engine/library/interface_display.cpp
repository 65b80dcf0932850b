// What scripts hide and show, and the locks they set with "lock" and lift with "unlock".
#include "library/interface_display.h"

#include <algorithm>
#include <cstdint>

#include "controls/button.h"
#include "controls/control.h"
#include "controls/group.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/message_path.h"
#include "exec/visual_effects.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "library/object_resolvers.h"
#include "library/runtime_commands.h"
#include "objects/card.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/keyed_object_target.h"
#include "objects/link_attributes.h"
#include "objects/object_target.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "render/screen_update.h"
#include "render/visual_effect.h"
#include "runtime/clipboard.h"
#include "runtime/globals.h"
#include "runtime/object_move.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"
#include "syntax/visual_statement.h"

namespace {

// Carries out commands that act on the screen: showing and hiding objects, with or without an
// effect, moving them, stepping through cards, beeping, and setting and lifting locks. The command
// bodies are thin: the shared work sits in the helpers of the unnamed namespace, and most locks
// are global flags that other code reads. Failures reach the script through the context, either as
// a thrown error number or as a status set to error. ZRscreen can be null, so code that uses it
// tests it first and otherwise leaves that part out. Waiting can run other handlers, so objects
// needed afterwards are held by handle.
constexpr ZRScriptErrorCode kErrorUnlockEffect = 613;
constexpr ZRScriptErrorCode kErrorHideEffect = 245;
constexpr ZRScriptErrorCode kErrorShowEffect = 543;
constexpr ZRScriptErrorCode kErrorBeepAborted = 624;
constexpr ZRScriptErrorCode kErrorEffectAborted = 240;

// Null when the handle is empty or holds an object that is not a stack; callers must test for both
// with one check.
ZRStack* DefaultStack()
{
    return dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
}

// Moves the object to the point; false when the context reports an error.
bool SetLocation(ZRExecContext& ctxt, const ZRObjectTarget& target, const ZRPoint& point)
{
    // An object that no longer exists counts as success, so the caller goes on to SetVisible,
    // which then does nothing.
    ZRObject* object = target.GetObject();
    return object == nullptr || object->SetPointProp(ctxt, target.part, kZRPropertyLocation, false, point);
}

void SetVisible(ZRExecContext& ctxt, const ZRObjectTarget& target, bool visible)
{
    if (ZRObject* object = target.GetObject())
        object->SetBooleanProp(ctxt, target.part, kZRPropertyVisible, false, visible);
}

// Shared body of hide and show with an effect. The move comes first, outside the redraw lock, and
// a failed move leaves the visibility as it was. effectError is the caller's number for an effect
// that cannot be set up; an effect stopped while playing has its own number.
void ChangeVisibilityWithEffect(ZRExecContext& ctxt, const ZRObjectTarget& target, bool visible,
                                const ZRPoint* point, ZRVisualStatement* effect, ZRScriptErrorCode effectError)
{
    if (point != nullptr && !SetLocation(ctxt, target, *point))
        return;
    // With the screen already locked there is nothing to animate: the effect statement is not even
    // executed, so its errors do not show up and nothing is queued for a later unlock.
    if (ZRlockscreen != 0) {
        SetVisible(ctxt, target, visible);
        return;
    }
    // Executed before the visibility changes, so that a bad effect leaves the object's visibility
    // alone. A new location has already been applied by then and is not taken back.
    effect->Exec(ctxt);
    if (ctxt.GetStatus() != kZRExecStatusNormal) {
        ctxt.ThrowError(effectError);
        return;
    }
    // The lock keeps the change from being drawn on its own before the effect can show it.
    ZRRedrawLockScreen();
    SetVisible(ctxt, target, visible);
    ZRRedrawUnlockScreen();
    // The effects play over the control's area of its stack's window, which has not been redrawn
    // yet; a stack itself has no window left to play them in once hidden.
    auto* control = dynamic_cast<ZRControl*>(target.GetObject());
    // Only controls get past here with a stack; for anything else the handle stays empty and no
    // effect is played.
    ZRObjectHandle home = control != nullptr ? control->GetStack() : ZRObjectHandle();
    auto* stack = dynamic_cast<ZRStack*>(home.Get());
    bool aborted = false;
    if (stack != nullptr)
        ZRVisualEffectsPlay(stack, control->GetRect(), nullptr, &aborted);
    // Cleared even when nothing was played, or the effects queued by this command would be left
    // for a later one.
    ZRVisualEffectQueueClear();
    // The visibility has already changed at this point, so an aborted effect raises an error but
    // does not undo the hide or show.
    if (aborted)
        ctxt.ThrowError(kErrorEffectAborted);
}

// The context's stack: the running object's, else the default stack.
ZRStack* ContextStack(ZRExecContext& ctxt)
{
    ZRObject* object = ctxt.GetObject();
    ZRObjectHandle home = object != nullptr ? object->GetStack() : ZRObjectHandle();
    auto* stack = dynamic_cast<ZRStack*>(home.Get());
    return stack != nullptr ? stack : DefaultStack();
}

// The stack named "Message Box" as seen from the context's stack.
ZRStack* MessageBox(ZRExecContext& ctxt)
{
    // The lookup starts from the context's stack, so without one there is no message box either,
    // and both message box commands then do nothing.
    ZRStack* stack = ContextStack(ctxt);
    ZRAutoRef<ZRStringRef> name;
    if (stack == nullptr || !ZRStringCreateWithCString("Message Box", name.Out()))
        return nullptr;
    return stack->FindStackByName(name.Get());
}

// Steps through the default stack's cards, count of them (all that pass the filters when
// counting), with the marked filter on when asked.
void StepCards(bool marked, const uint32_t* count)
{
    ZRStack* stack = DefaultStack();
    if (stack == nullptr)
        return;
    // Stepping through cards may end with the stack deleted; the handle tells whether the filter
    // can still be cleared.
    ZRObjectHandle kept(stack);
    // Set before the counting below, so that with no count given only the marked cards are counted
    // and the number of steps matches them.
    if (marked)
        stack->SetMarkedFilter();
    uint32_t steps = 0;
    if (count != nullptr)
        steps = *count;
    else if (!stack->CountChildren(kZRObjectTypeCard, nullptr, &steps))
        steps = 0;
    // Clamped before narrowing: 70000 becomes 65535 steps, where a bare cast would give 4464.
    stack->StepCards(uint16_t(std::min<uint32_t>(steps, UINT16_MAX)));
    if (marked && kept.IsValid())
        stack->ClearMarkedFilter();
}

// Starts the move, and waits for its end when asked.
void MoveObject(ZRExecContext& ctxt, ZRObject* object, const ZRPoint* points, uint32_t count, double duration,
                uint32_t unit, bool wait, bool messages)
{
    constexpr ZRScriptErrorCode kErrorMoveAborted = 324;
    // A move needs a start and an end; with fewer points the command quietly does nothing.
    if (count < 2)
        return;
    void* block = nullptr;
    // The points are copied to the heap because a move without wait outlasts this call, and the
    // caller's array may be a local one, as in ZRInterfaceExecMoveObjectBetween. The copy is
    // handed to ZRObjectMoveStart and not freed here.
    if (!ZRMemoryAllocate(size_t(count) * sizeof(ZRPoint), &block)) {
        // The pending error is dropped and the failure is passed on only as the context's status.
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    auto* path = static_cast<ZRPoint*>(block);
    std::copy(points, points + count, path);
    double seconds = ZRRuntimeDurationToSeconds(duration, unit);
    ZRObjectHandle moving(object);
    // The duration goes in by address, and the wait below uses whatever value it holds after the
    // call. The flag is the reverse of messages.
    if (!ZRObjectMoveStart(object, path, count, &seconds, !messages)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    if (!wait || ZRscreen == nullptr)
        return;
    // A true result means the wait was cut short, not that the time ran out.
    if (ZRscreen->Wait(seconds, messages, false)) {
        // A quit asked for while the move ran is no failure: the handlers stop as after quit itself.
        if (ZRquit && !ZRabortall)
            ZRexittotop = true;
        else
            ctxt.ThrowError(kErrorMoveAborted);
        return;
    }
    // The time is up. Handlers that ran during the wait may have deleted the object, so it is
    // fetched again through the handle before its move is ended.
    if (ZRObject* still = moving.Get())
        ZRscreen->StopMove(still, true);
}

}  // namespace

void ZRInterfaceExecMoveObjectBetween(ZRExecContext& ctxt, ZRObject* object, ZRPoint from, ZRPoint to, double duration,
                                      uint32_t unit, bool wait, bool messages)
{
    const ZRPoint points[2] = {from, to};
    MoveObject(ctxt, object, points, 2, duration, unit, wait, messages);
}

void ZRInterfaceExecMoveObjectToPoints(ZRExecContext& ctxt, ZRObject* object, const ZRPoint* points, uint32_t count,
                                       bool relative, double duration, uint32_t unit, bool wait, bool messages)
{
    // A single point is a destination, with the object's present centre as the start. Any other
    // count is passed on as a complete path, and relative has no effect on it.
    if (count != 1) {
        MoveObject(ctxt, object, points, count, duration, unit, wait, messages);
        return;
    }
    // In 32 bits, and kept at the edge of the coordinates: wrapped round, the move would run to
    // the far side.
    auto clamp16 = [](int32_t value) { return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); };
    const ZRRectangle& rect = object->GetRect();
    // The centre uses whole-number halves: x 10 and width 101 give 60. A relative point of 20 then
    // leads to 80. Near the edge, 32760 plus 20 stops at 32767, where wrapping would give -32756.
    const ZRPoint centre{clamp16(rect.x + rect.width / 2), clamp16(rect.y + rect.height / 2)};
    ZRPoint to = points[0];
    if (relative)
        to = ZRPoint{clamp16(centre.x + to.x), clamp16(centre.y + to.y)};
    const ZRPoint path[2] = {centre, to};
    MoveObject(ctxt, object, path, 2, duration, unit, wait, messages);
}

void ZRInterfaceExecBeep(ZRExecContext& ctxt, uint32_t count)
{
    // Beeps sounded back to back run together into one.
    constexpr double kBeepGapSeconds = 0.5;
    if (ZRscreen == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        // The gap comes before each beep but the first, so three beeps take two waits, and a
        // single beep returns without delay. An interrupted wait drops the remaining beeps.
        if (i > 0 && ZRscreen->Wait(kBeepGapSeconds, false, false)) {
            ctxt.ThrowError(kErrorBeepAborted);
            return;
        }
        ZRscreen->Beep();
    }
}

void ZRInterfaceExecHideObject(ZRExecContext& ctxt, const ZRObjectTarget& object)
{
    SetVisible(ctxt, object, false);
}

void ZRInterfaceExecShowObject(ZRExecContext& ctxt, const ZRObjectTarget& object, const ZRPoint* point)
{
    // Moved first, so the object does not appear at its old place; if the move fails it is not
    // shown.
    if (point == nullptr || SetLocation(ctxt, object, *point))
        SetVisible(ctxt, object, true);
}

void ZRInterfaceExecHideObjectWithEffect(ZRExecContext& ctxt, const ZRObjectTarget& object, ZRVisualStatement* effect)
{
    ChangeVisibilityWithEffect(ctxt, object, false, nullptr, effect, kErrorHideEffect);
}

void ZRInterfaceExecShowObjectWithEffect(ZRExecContext& ctxt, const ZRObjectTarget& object, const ZRPoint* point,
                                         ZRVisualStatement* effect)
{
    ChangeVisibilityWithEffect(ctxt, object, true, point, effect, kErrorShowEffect);
}

void ZRInterfaceExecShowAllCards(ZRExecContext&)
{
    StepCards(false, nullptr);
}

void ZRInterfaceExecShowMarkedCards(ZRExecContext&)
{
    StepCards(true, nullptr);
}

void ZRInterfaceExecShowCards(ZRExecContext&, uint32_t count)
{
    StepCards(false, &count);
}

void ZRInterfaceExecHideGroups(ZRExecContext&)
{
    // No group's visibility is touched: the command switches the underline in the default link
    // attributes, and all stacks are marked for redrawing since any of them may show links.
    ZRdefaultlinkattributes.underline = false;
    ZRRedrawDirtyAllStacks();
}

void ZRInterfaceExecShowGroups(ZRExecContext&)
{
    ZRdefaultlinkattributes.underline = true;
    ZRRedrawDirtyAllStacks();
}

void ZRInterfaceExecHideMenubar(ZRExecContext&) {}

void ZRInterfaceExecShowMenubar(ZRExecContext&) {}

void ZRInterfaceExecHideTaskbar(ZRExecContext&)
{
    if (ZRscreen != nullptr)
        ZRscreen->HideTaskbar();
}

void ZRInterfaceExecShowTaskbar(ZRExecContext&)
{
    if (ZRscreen != nullptr)
        ZRscreen->ShowTaskbar();
}

// The message box's own failures while it opens or closes are not the command's: none stays behind
// for a later error.
void ZRInterfaceExecHideMessageBox(ZRExecContext& ctxt)
{
    if (ZRStack* stack = MessageBox(ctxt)) {
        // Taken before the close, because Restore brings back the error state as it stood at this
        // point.
        ZRErrorStateSnapshot errors;
        stack->Close();
        errors.Restore();
    }
}

void ZRInterfaceExecShowMessageBox(ZRExecContext& ctxt)
{
    ZRStack* box = MessageBox(ctxt);
    if (box == nullptr)
        return;
    // Placed against the context's stack; with no parent window, showing it again only raises it.
    ZRStack* home = ContextStack(ctxt);
    ZRErrorStateSnapshot errors;
    box->OpenWithMode(home != nullptr ? home->GetRect() : box->GetRect(), kZRStackModePalette, nullptr, 0, 0);
    errors.Restore();
}

// The area chosen by ZRInterfaceExecLockScreenForEffect when it finds the screen unlocked. It
// keeps its value after the unlock, until the next such lock replaces it.
ZRRectangle ZReffectarea = {0, 0, 0, 0};

void ZRInterfaceExecLockColormap(ZRExecContext&)
{
    ZRlockcolormap = true;
}

void ZRInterfaceExecUnlockColormap(ZRExecContext&)
{
    ZRlockcolormap = false;
}

void ZRInterfaceSetLockCursor(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, bool value)
{
    // Unlike ZRInterfaceExecUnlockCursor, which only clears the flag, turning the lock off here
    // also updates the cursor, in the running object's stack. There is no fallback to the default
    // stack.
    ZRlockcursor = value;
    ZRObject* object = ctxt.GetObject();
    auto* stack = !value && object != nullptr ? dynamic_cast<ZRStack*>(object->GetStack().Get()) : nullptr;
    if (stack != nullptr)
        stack->UpdateCursor(false);
}

void ZRInterfaceSetLockMenus(ZRExecContext&, const ZRKeyedObjectTarget&, bool value)
{
    // The menu bar is updated for either value, whereas the lock command leaves it alone and only
    // the unlock command updates it.
    ZRlockmenus = value;
    if (ZRscreen != nullptr)
        ZRscreen->UpdateMenubar();
}

void ZRInterfaceRebuildMenubar()
{
    // The first valid menu bar becomes the default one, which the next line falls back on once
    // ZRmenubar is no longer valid.
    if (!ZRdefaultmenubar.IsValid() && ZRmenubar.IsValid())
        ZRdefaultmenubar = ZRmenubar;
    ZRObject* group = ZRmenubar.IsValid() ? ZRmenubar.Get() : ZRdefaultmenubar.Get();
    auto* bar = dynamic_cast<ZRGroup*>(group);
    if (bar == nullptr)
        return;
    // FindMenu may have effects that delete the group, so the handle is tested before each further
    // search in it.
    const ZRObjectHandle held(bar);
    for (uint32_t number = 0; held.IsValid(); ++number) {
        // FindByNumber takes the number by address and may change it, so each pass hands over a
        // fresh copy. The loop ends at the first number with no button.
        uint32_t remaining = number;
        auto* button = dynamic_cast<ZRButton*>(bar->FindByNumber(kZRObjectTypeButton, &remaining));
        if (button == nullptr)
            break;
        button->FindMenu(false);
    }
}

void ZRInterfaceExecLockCursor(ZRExecContext&)
{
    ZRlockcursor = true;
}

void ZRInterfaceExecUnlockCursor(ZRExecContext&)
{
    ZRlockcursor = false;
}

void ZRInterfaceExecLockMenus(ZRExecContext&)
{
    ZRlockmenus = true;
}

void ZRInterfaceExecUnlockMenus(ZRExecContext&)
{
    ZRlockmenus = false;
    if (ZRscreen != nullptr)
        ZRscreen->UpdateMenubar();
}

void ZRInterfaceExecLockMoves(ZRExecContext&)
{
    // This lock is kept by the screen object rather than in a global flag, so without a screen the
    // command has no effect.
    if (ZRscreen != nullptr)
        ZRscreen->SetLockMoves(true);
}

void ZRInterfaceExecUnlockMoves(ZRExecContext&)
{
    if (ZRscreen != nullptr)
        ZRscreen->SetLockMoves(false);
}

void ZRInterfaceExecLockRecent(ZRExecContext&)
{
    ZRlockrecent = true;
}

void ZRInterfaceExecUnlockRecent(ZRExecContext&)
{
    ZRlockrecent = false;
}

void ZRInterfaceExecLockScreen(ZRExecContext&)
{
    ZRRedrawLockScreen();
}

void ZRInterfaceExecUnlockScreen(ZRExecContext&)
{
    ZRRedrawUnlockScreenWithEffects();
}

void ZRInterfaceExecLockScreenForEffect(ZRExecContext&, const ZRRectangle* area)
{
    // Tested before the lock below is taken. When the screen is already locked, the area chosen by
    // the outer lock stays in force and the one given here is ignored.
    if (ZRlockscreen == 0) {
        if (area != nullptr) {
            ZReffectarea = *area;
        } else {
            auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
            ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
            // Without an explicit area the effect covers the default stack's current card; with no
            // stack or card it gets an empty rectangle.
            ZReffectarea = card != nullptr ? card->GetRect() : ZRRectangle{0, 0, 0, 0};
        }
    }
    ZRRedrawLockScreen();
}

void ZRInterfaceExecUnlockScreenWithEffect(ZRExecContext& ctxt, ZRVisualStatement* effect)
{
    effect->Exec(ctxt);
    // A failed effect leaves the screen locked, since the unlock below is not reached.
    if (ctxt.GetStatus() != kZRExecStatusNormal) {
        ctxt.ThrowError(kErrorUnlockEffect);
        return;
    }
    ZRRedrawUnlockScreenWithEffects();
}

void ZRRuntimeExecLockErrorDialogs(ZRExecContext& ctxt)
{
    ZRlockerrordialogs = true;
    // The running object is recorded as the owner of the lock; unlocking clears the flag but
    // leaves this owner in place.
    ZRerrorlockowner.Assign(ctxt.GetObject());
}

void ZRRuntimeExecUnlockErrorDialogs(ZRExecContext&)
{
    ZRlockerrordialogs = false;
}

void ZRRuntimeExecLockMessages(ZRExecContext&)
{
    ZRlockmessages = true;
}

void ZRRuntimeExecUnlockMessages(ZRExecContext&)
{
    ZRlockmessages = false;
}

void ZRPasteboardExecLockClipboard(ZRExecContext&)
{
    // This lock is counted, unlike the plain flags above: two locks need two unlocks. At 65535 a
    // further lock is ignored altogether, because wrapping to 0 would make later unlocks return
    // early with the clipboard still locked.
    if (ZRclipboardlocks == UINT16_MAX)
        return;
    ++ZRclipboardlocks;
    ZRClipboard::System().Lock();
}

void ZRPasteboardExecUnlockClipboard(ZRExecContext&)
{
    // An unlock without a matching lock is ignored; otherwise the count would wrap from 0 to 65535
    // and the system clipboard would be unlocked once too often.
    if (ZRclipboardlocks == 0)
        return;
    --ZRclipboardlocks;
    ZRClipboard::System().Unlock();
}
