// What the run loop needs of the layers built above it: the object model delivers timed messages
// and names objects, sockets want service in each pass, and the system object sleeps watching its
// sockets and pipes. Each layer fills in its entries at start-up; an entry left null behaves as the
// engine does without that layer (the default named at each entry). Engine thread only; the table
// is read at the moment of each call.
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "objects/rectangle.h"

class ZRMessageParameters;
class ZRObject;

struct ZRRunloopServices {
    // Delivers a due timed message to its living object: saves the interface state, resets it for a
    // new run, runs the object's timer operation with the message and its parameters (borrowed),
    // and restores the state. Null: the object's timer operation runs with no state to save.
    void (*deliverMessage)(ZRObject* target, ZRNameRef message, const ZRMessageParameters* parameters);
    // Lets open sockets act on their time-outs at now; true, with *nextDeadline, when one of them
    // needs service at a later time. Null: no sockets.
    bool (*checkSocketTimeouts)(double now, double* nextDeadline);
    // Sleeps up to timeout seconds watching sockets, pipes and the wake-up signal; *activity says
    // whether a socket or pipe had something. False with an error pending. Null: only the wake-up
    // signal and the time-out end the sleep, and there is never activity.
    bool (*poll)(double timeout, bool* activity);
    // Converts a point of a stack's window to the stack's coordinates and back. Null: unchanged.
    ZRPoint (*windowToStackPoint)(ZRObject* stack, ZRPoint point);
    ZRPoint (*stackToWindowPoint)(ZRObject* stack, ZRPoint point);
    // Resolves again the menus of the menubar in force. Null: nothing to rebuild.
    void (*updateMenubar)();
};

// The engine's one table; layers write their entries at start-up.
extern ZRRunloopServices ZRrunloopservices;
