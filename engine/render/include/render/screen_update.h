// When changes reach the screen: the screen lock ("lockscreen", the count in ZRlockscreen), the
// dirty-screen flag and the updates-disabled flag. Objects that change mark their stack window
// dirty; the screen update then redraws every dirty window, as deferred work after the statement
// that made the change, once the screen is unlocked and updates are enabled. Main thread only.
#pragma once
#include <cstdint>

// Set while some stack window has changes waiting for the screen update.
extern bool ZRscreendirty;
// Set while no screen update may run, whatever the lock count.
extern bool ZRscreenupdatesdisabled;

// Whether the screen is locked (the "lockscreen" getter).
bool ZRRedrawIsScreenLocked();
// The lock count saved around a message send, and put back; a count of 0 requests the redraw.
uint16_t ZRRedrawSaveLockScreen();
void ZRRedrawRestoreLockScreen(uint16_t count);
// One lock more; 65535 locks more wrap the count to 0, which requests the redraw.
void ZRRedrawLockScreen();
// One lock less (nothing at 0); reaching 0 requests the redraw. Answers the new count.
uint16_t ZRRedrawUnlockScreen();
// As ZRRedrawUnlockScreen; reaching 0 first plays the queued visual effects in the default
// stack's window (dropped without one), then requests the redraw unless they locked again.
void ZRRedrawUnlockScreenWithEffects();
// Every lock goes at once, and the redraw is requested.
void ZRRedrawForceUnlockScreen();
bool ZRRedrawIsScreenDirty();
// Marks the screen dirty and requests the redraw.
void ZRRedrawDirtyScreen();
// Marks the whole window of every open stack dirty.
void ZRRedrawDirtyAllStacks();
// The screen update, run by the deferred work: every open stack redraws its dirty window, then
// the screen is clean. Nothing while the screen is locked, clean or updates are disabled.
void ZRRedrawUpdateScreen();
bool ZRRedrawCanUpdateScreen();
// A widget's module may reach scripts while it paints, and a drawing walk cannot be entered again
// from inside itself: between these two (they nest) no window is drawn, and the end requests the
// redraw of what changed meanwhile.
void ZRRedrawBeginModulePainting();
void ZRRedrawEndModulePainting();
void ZRRedrawDisableScreenUpdates();
// Enables updates again and requests the redraw.
void ZRRedrawEnableScreenUpdates();
