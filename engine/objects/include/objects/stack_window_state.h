// What a stack's window reports beyond its rectangle: the device scale, the view the platform
// moved or resized, the pointer entering it, and the idle callback of a library the stack uses.
// Main thread only.
#pragma once

#include "foundation/types.h"

class ZRMessageParameters;
class ZRObject;
class ZRStack;

// A library's idle callback; it gets nothing it could use.
typedef void (*ZRStackExternalIdleCallback)(void);

// The window's device scale (device pixels per stack pixel), 1 until the window reports another;
// a change redraws the whole window afresh. A scale that is not a positive number is ignored.
float ZRStackGetScaleFactor(const ZRStack* stack);
void ZRStackSetScaleFactor(ZRStack* stack, float scale);
// The platform moved or resized the window: an open stack takes the window's rectangle as the
// screen reports it, and redraws when it changed.
void ZRStackSyncViewWithWindow(ZRStack* stack);
// The pointer entered the window: the current card is told "mouseEnter".
void ZRStackSendMouseEnter(ZRStack* stack);

// A library asks for idle calls: while the stack is open under the browse tool, its "idle" timer
// calls the callback every idle-rate milliseconds, before the stack's own "idle" handler. Null
// stops the calls. False with out-of-memory pending.
bool ZRStackScheduleExternalIdle(ZRStack* stack, ZRStackExternalIdleCallback callback);
// The stack's externals go: so does their callback, which would point into unloaded code.
void ZRStackForgetExternalIdle(const ZRStack* stack);
// A due "idle" for the object: true when it is a stack with an idle callback, which then ran as
// above, the stack's own "idle" with it, and the next one was scheduled unless a handler failed.
bool ZRStackRunExternalIdle(ZRObject* object, const ZRMessageParameters* parameters);
