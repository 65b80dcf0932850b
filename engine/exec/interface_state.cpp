// The interface-state snapshot and the reset between runs.
#include "exec/interface_state.h"

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "objects/card_history.h"
#include "objects/stack_cursor.h"
#include "render/screen_update.h"
#include "runtime/clipboard.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

// Keeps the interface settings that a run of script can change, and moves them as a group. Save
// copies many of them into a snapshot, Restore writes that snapshot back, and
// ZRResetInterfaceState returns settings to their defaults, so an outer run can get its own back
// after a nested one. The cursor and menu locks, hidden handles and clipboard lock count are not
// in the snapshot.
uint16_t ZRlockscreen = 0;
bool ZRbusycursor = false;
bool ZRlockcursor = false;
bool ZRlockmenus = false;
bool ZRhidehandles = false;
bool ZRinterrupt = false;
uint16_t ZRdragspeed = 0;
bool ZRscriptcursor = false;
bool ZRlockcolormap = false;
bool ZRhidepalettes = false;
bool ZRhidebackdrop = false;
// Each count stands for one Unlock owed to the system clipboard: at 2, the reset calls Unlock
// twice and leaves 0.
uint16_t ZRclipboardlocks = 0;

void ZRInterfaceState::Save()
{
    m_lockScreen = ZRlockscreen;
    m_suppressErrors = ZRsuppresserrors;
    m_busyCursor = ZRbusycursor;
    m_lockErrorDialogs = ZRlockerrordialogs;
    m_lockMessages = ZRlockmessages;
    m_lockMoves = ZRscreen != nullptr && ZRscreen->GetLockMoves();
    m_lockRecent = ZRlockrecent;
    m_interrupt = ZRinterrupt;
    m_dragSpeed = ZRdragspeed;
    m_dynamicCard = ZRdynamiccard;
    m_dynamicPath = ZRdynamicpath;
    m_errorObject = ZRerrorobject;
    m_errorLockOwner = ZRerrorlockowner;
    m_exitToTop = ZRexittotop;
    // The one setting Save also changes: what runs next starts without the busy cursor, and
    // Restore brings the flag back.
    ZRbusycursor = false;
}

void ZRInterfaceState::Restore() const
{
    ZRRedrawRestoreLockScreen(m_lockScreen);
    ZRsuppresserrors = m_suppressErrors;
    ZRbusycursor = m_busyCursor;
    ZRlockerrordialogs = m_lockErrorDialogs;
    ZRlockmessages = m_lockMessages;
    // Calls the setter only on a real difference. A snapshot taken without a screen holds false
    // here.
    if (ZRscreen != nullptr && ZRscreen->GetLockMoves() != m_lockMoves)
        ZRscreen->SetLockMoves(m_lockMoves);
    ZRlockrecent = m_lockRecent;
    ZRinterrupt = m_interrupt;
    ZRdragspeed = m_dragSpeed;
    ZRdynamiccard = m_dynamicCard;
    ZRdynamicpath = m_dynamicPath;  // the nested run's reset turned it off
    ZRerrorobject = m_errorObject;
    ZRerrorlockowner = m_errorLockOwner;
    ZRexittotop = m_exitToTop;
}

void ZRResetInterfaceState(bool endOfRun)
{
    // With endOfRun false, the cursor, screen lock, menu lock and hidden handles stay as they are.
    if (endOfRun) {
        // Redrawing the menu bar and the selection's handles belong to the rendering and window
        // rooms; here the settings are lifted.
        if (ZRbusycursor || ZRscriptcursor) {
            ZRbusycursor = false;
            // A locked cursor keeps its script cursor, though the busy flag is already down.
            if (!ZRlockcursor)
                ZRCursorClearScriptCursor();
            ZRCursorUpdateMouseStack();
        }
        ZRRedrawForceUnlockScreen();
        if (ZRlockmenus) {
            if (ZRscreen != nullptr)
                ZRscreen->UpdateMenubar();
            ZRlockmenus = false;
        }
        ZRhidehandles = false;
    }
    ZRsuppresserrors = 0;
    ZRlockrecent = false;
    ZRlockmessages = false;
    ZRlockerrordialogs = false;
    if (ZRscreen != nullptr && ZRscreen->GetLockMoves())
        ZRscreen->SetLockMoves(false);
    ZRerrorlockowner.Clear();
    ZRinterrupt = false;
    ZRdragspeed = 0;
    ZRdynamiccard.Clear();
    ZRdynamicpath = false;
    // The locks a script left go with it, so that what it changed reaches the platform.
    for (; ZRclipboardlocks > 0; --ZRclipboardlocks)
        ZRClipboard::System().Unlock();
    ZRexittotop = false;
}

void ZRSetBusyCursor()
{
    if (ZRlockcursor)
        return;
    ZRbusycursor = true;
    ZRCursorUpdateMouseStack();
}

void ZRClearBusyCursor()
{
    // While the cursor is locked the flag stays too, so a busy state set before the lock outlasts
    // this call.
    if (ZRlockcursor)
        return;
    ZRbusycursor = false;
    ZRCursorUpdateMouseStack();
}
