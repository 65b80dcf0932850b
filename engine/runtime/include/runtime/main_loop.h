// One step of the engine's main loop, and the deferred work that steps and other operations serve
// between two top-level script runs. The main-loop fiber calls the step until ZRquit is set or
// the requested stack size changes.
#pragma once
#include <cstdint>

// The bit of ZRdeferredwork that asks for a redraw of the invalid areas of every open stack.
constexpr uint32_t kZRDeferredWorkRedraw = 1;
// Every bit: what the statement loops serve after each statement.
constexpr uint32_t kZRDeferredWorkAll = UINT32_MAX;

// The number of iconified stacks, kept by the stacks' iconify and uniconify operations; any keeps
// the engine running.
extern uint16_t ZRiconifiedstackcount;

// Set while the messages of the engine's ending ("shutDownRequest", "shutDown") are being sent,
// by a quit or by the step that finds nothing left to do: a quit made by their handlers then only
// sets the exit code, instead of sending them again.
extern bool ZRsendingshutdown;

// Ends the program when nothing could ever produce work again (no iconified stack, no pending
// timed message, no open stack while there is a user interface, no open socket): sends
// "shutDown" to the default stack's current card, makes the exit code 1 when an error nobody
// handled was reported and no quit chose one, sets ZRquit and answers true. Otherwise answers
// false. A modal stack's loop asks too: without a user interface nothing else would end it.
bool ZREngineEndIfNothingLeftToDo();

// From now on SIGTERM, SIGINT and SIGHUP end the run through the main loop: the next wait that
// dispatches sends "shutDown" to the default stack's current card, as a quit does, and sets
// ZRquit with the exit code 128 plus the signal's number (unless a quit in the handler chose
// one). A second signal of the same kind ends the process on the spot.
void ZREngineCatchTerminationSignals();

// Ends the program as ZREngineEndIfNothingLeftToDo does and answers false. Otherwise waits up to
// ZRmaxwait seconds for the first event, does the book-keeping between two runs and answers true.
bool ZREngineRunLoopIteration();

// Serves the deferred work of the bits in mask that are set in ZRdeferredwork on entry: 4 deletes
// the objects queued on the current deletion pool, 1 redraws. Each bit is cleared before its work
// runs, so work that sets it again is served by a later call.
void ZRProcessDeferredWork(uint32_t mask);
