// Locks scripts set with "lock" and lift with "unlock".
#include "library/interface_locks.h"

#include "exec/exec_context.h"
#include "exec/interface_state.h"
#include "exec/message_path.h"
#include "objects/card.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/visual_statement.h"

namespace {

constexpr ZRScriptErrorCode kErrorUnlockEffect = 613;

}  // namespace

ZRRectangle ZReffectarea = {0, 0, 0, 0};

void ZRInterfaceExecLockColormap(ZRExecContext&)
{
    ZRlockcolormap = true;
}

void ZRInterfaceExecUnlockColormap(ZRExecContext&)
{
    ZRlockcolormap = false;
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
    // Lifting the lock redraws the menubar at once, while setting it draws nothing. Without a
    // screen just the flag changes.
    if (ZRscreen != nullptr)
        ZRscreen->UpdateMenubar();
}

void ZRInterfaceExecLockMoves(ZRExecContext&)
{
    // This lock is kept by the screen object instead of a global, so without a screen the
    // statement has no effect.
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
    // The test has to come before the lock below. When the screen is locked already, the area
    // noted by the earlier lock stays and the new one is ignored.
    if (ZRlockscreen == 0) {
        if (area != nullptr) {
            ZReffectarea = *area;
        } else {
            // With no area given, the rectangle of the default stack's current card is taken, or
            // an empty one when there is no stack or card.
            auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
            ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
            ZReffectarea = card != nullptr ? card->GetRect() : ZRRectangle{0, 0, 0, 0};
        }
    }
    ZRRedrawLockScreen();
}

void ZRInterfaceExecUnlockScreenWithEffect(ZRExecContext& ctxt, ZRVisualStatement* effect)
{
    effect->Exec(ctxt);
    // A failed effect returns before the unlock, so this statement does not lift the lock then.
    if (ctxt.GetStatus() != kZRExecStatusNormal) {
        ctxt.ThrowError(kErrorUnlockEffect);
        return;
    }
    ZRRedrawUnlockScreenWithEffects();
}

void ZRRuntimeExecLockErrorDialogs(ZRExecContext& ctxt)
{
    ZRlockerrordialogs = true;
    // The owner is the object of the context that locked. Unlocking clears the flag and leaves the
    // owner as it was.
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
    // Clipboard locks nest: two locks need two unlocks. The count stops at 65535 instead of
    // wrapping to 0, which would read as unlocked.
    if (ZRclipboardlocks < UINT16_MAX)
        ++ZRclipboardlocks;
}

void ZRPasteboardExecUnlockClipboard(ZRExecContext&)
{
    // An unlock too many is ignored, so the count never goes below 0.
    if (ZRclipboardlocks > 0)
        --ZRclipboardlocks;
}
