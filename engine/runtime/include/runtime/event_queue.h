// The event queue: window and input events from code outside the engine's own window handling
// (module code and other callers, through the exported functions), and module-side messages, on
// their way into the engine. Events join at the tail and each post wakes the wait loop; a
// dispatching wait delivers them one at a time. A reshape or a pointer move replaces the one of the
// same stack still waiting, so that bursts do not pile up. Engine thread only: other threads hand
// work over through the cross-thread notifications.
#pragma once
#include <cstdint>

class ZRObject;

enum ZREventType : uint32_t {
    kZREventTypeWindowReshape = 6,
    kZREventTypeMouseFocus = 7,
    kZREventTypeMousePress = 8,
    kZREventTypeMousePosition = 10,
    kZREventTypeKeyFocus = 11,
    kZREventTypeKeyPress = 12,
    kZREventTypeImeCompose = 13,
    kZREventTypeModuleMessage = 20,
};

// States of a mouse press: released, pressed, released outside (reported as "mouseRelease").
enum ZREventMouseState : int32_t {
    kZREventMouseReleased = 0,
    kZREventMousePressed = 1,
    kZREventMouseReleasedOutside = 2,
};

// States of a key press: down, up, down and up.
enum ZREventKeyState : uint32_t {
    kZREventKeyDown = 0,
    kZREventKeyUp = 1,
    kZREventKeyDownAndUp = 2,
};

// A module-side message: dispatched in its turn, and released once, when it was dispatched or
// when the queue drops it.
struct ZREventModuleMessage {
    void (*dispatch)(ZREventModuleMessage* message);
    void (*release)(ZREventModuleMessage* message);
};

extern "C" {

// Each post appends one event and wakes the wait loop; the stack is kept through its weak handle.
// False, with out-of-memory pending, when the event cannot be allocated (nothing is queued).

// A stack window was reshaped to a backing scale; drops the newest reshape of the stack waiting.
bool ZREventQueuePostWindowReshape(ZRObject* stack, float backingScale);
// The pointer entered (inside) or left a stack window.
bool ZREventQueuePostMouseFocus(ZRObject* stack, uint32_t time, bool inside);
// A mouse button (0 for the first) changed state (ZREventMouseState).
bool ZREventQueuePostMousePress(ZRObject* stack, uint32_t time, uint32_t modifiers, int32_t state, int32_t button);
// The pointer moved to x, y of the stack's window; drops the stack's newest waiting mouse event
// when that is a position too.
bool ZREventQueuePostMousePosition(ZRObject* stack, uint32_t time, uint32_t modifiers, int32_t x, int32_t y);
// A stack window gained (owner) or lost the keyboard focus.
bool ZREventQueuePostKeyFocus(ZRObject* stack, bool owner);
// A key (engine key code) changed state (ZREventKeyState), with its character (a code point, 0 for
// none).
bool ZREventQueuePostKeyPress(ZRObject* stack, uint32_t modifiers, uint32_t character, uint32_t keyCode,
                              uint32_t state);
// Input-method composition text (copied) with its caret offset in code units.
bool ZREventQueuePostImeCompose(ZRObject* stack, bool enabled, uint32_t caretOffset, const char16_t* text,
                                uint32_t length);

}  // extern "C"

// Appends a module message, which the queue then owns. False, with out-of-memory pending, when it
// cannot be queued; the message is released then.
bool ZREventQueuePostModuleMessage(ZREventModuleMessage* message);

// The engine-clock time at which the input posted from now on happened (NaN: when it is posted),
// for a poster that reads input some time after it happened.
void ZREventQueueSetInputTime(double seconds);
// When the first waiting event happened (engine clock); false when the queue is empty.
bool ZREventQueuePeekArrival(double* seconds);
// Takes the first event, acts on it and frees it; false when the queue is empty.
bool ZREventQueueDispatch();
// Drops every window or input event of the stack, and of stacks that no longer exist; module
// messages stay.
void ZREventQueueFlushForStack(ZRObject* stack);
// Drops the queued input of a kind, as flushEvents names the kinds: 0 all input, 1 mouse presses,
// 2 mouse releases, 3 key downs (a down-and-up included), 4 key ups, 7 gains of the keyboard
// focus; any other kind drops nothing. Reshapes and module messages stay.
void ZREventQueueFlushInput(uint16_t kind);
// Takes a whole click out of the queue: the first press of the button (1 left, 2 middle, 3 right,
// 0 any) and the first release of that button after it. True, with the stack of the release and
// the last queued pointer position before it (else -1, -1), when both were there; false leaves the
// queue as it was.
bool ZREventQueueTakeClick(uint16_t button, ZRObject** stack, int32_t* x, int32_t* y);
// Starts with an empty queue and no click history.
void ZREventQueueInitialize();
// Drops every waiting event.
void ZREventQueueFinalize();
// True when the last press made a triple click.
bool ZREventQueueIsTripleClick();
