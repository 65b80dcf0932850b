// The engine-wide interface settings that a script run may change and that must not leak out of
// it: the lock flags, the busy cursor, the error lock, the dynamic path. A snapshot is saved and
// restored around nested event handling (a timed message delivered during a wait, a modal loop,
// the debugger's pauses), and the end of every top-level run resets them. The snapshot holds
// weak handles, so an object deleted meanwhile is not pointed at again. Main thread only.
#pragma once
#include <cstdint>

#include "objects/object_handle.h"

class ZRObject;

// The screen lock count ("lockscreen"), and the settings of this group without a home elsewhere.
extern uint16_t ZRlockscreen;
extern bool ZRbusycursor;   // the watch cursor shows
extern bool ZRlockcursor;   // "lockcursor": the script-set cursor stays at the end of a run
extern bool ZRlockmenus;    // "lockmenus": the menu bar is not rebuilt
extern bool ZRhidehandles;  // selection handles are hidden while the drag command runs
extern bool ZRinterrupt;    // the user asked to interrupt the running script
extern uint16_t ZRdragspeed;
// Whether a script set the cursor ("cursor"); the end of a run clears it unless lockcursor.
extern bool ZRscriptcursor;
extern bool ZRlockcolormap;  // "lock colormap": the colour table is not changed
extern bool ZRhidepalettes;  // "hidePalettes": palettes hide while another program is active
extern bool ZRhidebackdrop;  // "hideBackdrop": so does the backdrop
// The clipboard locks a run still holds; the end of a run lets them all go.
extern uint16_t ZRclipboardlocks;

class ZRInterfaceState {
public:
    // Copies the settings from the globals, then turns the busy cursor off: a nested run starts
    // without it.
    void Save();
    // Puts every saved setting back; handles of objects that went meanwhile stay empty.
    void Restore() const;

private:
    uint16_t m_lockScreen = 0;
    int32_t m_suppressErrors = 0;
    bool m_busyCursor = false;
    bool m_lockErrorDialogs = false;
    bool m_lockMessages = false;
    bool m_lockMoves = false;
    bool m_lockRecent = false;
    bool m_interrupt = false;
    uint16_t m_dragSpeed = 0;
    ZRObjectHandle m_dynamicCard;
    bool m_dynamicPath = false;
    ZRObjectHandle m_errorObject;
    ZRObjectHandle m_errorLockOwner;
    bool m_exitToTop = false;
};

// The reset between runs. Always: errors recorded again, the lock flags, interrupt, drag speed,
// dynamic path, error lock owner, clipboard locks and exit-to-top cleared. At the end of a run besides: the busy
// and script-set cursors go (the script cursor stays with lockcursor), the screen lock and the
// menu and handle locks are lifted.
void ZRResetInterfaceState(bool endOfRun);

// Turns the busy cursor on or off; nothing while lockcursor is on.
void ZRSetBusyCursor();
void ZRClearBusyCursor();
