// Cross-thread notifications: how a thread other than the engine's hands a callback to the engine
// thread, which runs it from its wait loop. Ordinary notifications run in every wait; safe ones
// only in a wait that dispatches, so they never start while a handler waits without dispatching.
// One lock guards both queues and is always taken, from whichever thread; it is never held while
// a callback runs or a poster blocks. Every post wakes the sleeping wait.
#pragma once
#include <cstdint>

// Options of a post.
enum ZRNotifyOptions : uint32_t {
    kZRNotifyOptionNone = 0,
    kZRNotifyOptionWait = 1u << 0,  // the poster blocks until the engine thread ran the callback
    kZRNotifyOptionSafe = 1u << 1,  // only a dispatching wait runs it
};

using ZRNotifyCallback = void (*)(void* context);
// A callback told whether it was cancelled (true: the engine shut down before running it).
using ZRNotifyCallbackWithFlag = void (*)(void* context, bool cancelled);

// Starts the module on the calling thread, which becomes the engine thread; does nothing while it
// is running. False, with an error pending, when the wake-up signal cannot be made.
bool ZRNotifyInitialize();

// Posts callback(context) for the engine thread; from the engine thread itself a waiting post runs
// the callback at once. False when refused: the module is not running or shuts down, or a waiting
// safe post comes from the engine thread, or memory runs out. Nothing is left pending on false,
// since posters run on any thread.
bool ZRNotifyPush(ZRNotifyCallback callback, void* context, uint32_t options);
// The same for a callback that takes the cancelled flag: false when it runs normally, true when
// the engine shuts down before running it.
bool ZRNotifyPushWithFlag(ZRNotifyCallbackWithFlag callback, void* context, uint32_t options);

// Runs the ordinary queue, then the safe queue when dispatching, each until it is empty (posts
// made meanwhile included). True when any callback ran. Engine thread only.
bool ZRNotifyDispatch(bool dispatch);

// Wakes the sleeping wait of the engine thread; safe from any thread.
void ZRNotifyWake();

// Shuts the module down: refuses new posts, tells every waiting callback that takes the flag that
// it was cancelled, releases every blocked poster (whose post then answers true) and drops the
// rest. Engine thread only.
void ZRNotifyFinalize();
