// The wait loop of the screen without a window system. Each pass runs the run-loop actions, then
// delivers one due timed message or (when dispatching) one queued event, then the cross-thread
// notifications, and sleeps until the next due time, the deadline, or a wake from another thread.
// Waits nest: a handler run from one wait may wait again; each keeps its own deadline while the
// pending messages, the depth count and the deletion pools are shared.
#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/error.h"
#include "objects/deletion_pool.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "runtime/event_queue.h"
#include "runtime/foreign_loop.h"
#include "runtime/globals.h"
#include "runtime/notification.h"
#include "runtime/runloop_services.h"
#include "runtime/ui_context.h"

namespace {

bool (*s_foreignLoopIsActive)() = nullptr;

// Sleeps until the engine clock reaches until (seconds), or a wake, or activity on what the system
// object watches. False with an error pending when the host fails.
bool SleepUntil(double now, double until, bool* activity)
{
    *activity = false;
    if (ZRrunloopservices.poll != nullptr)
        return ZRrunloopservices.poll(until - now, activity);
    // Rounded up, so that the clock has reached the due time when the sleep ends.
    double micros = std::ceil(until * 1e6);
    uint64_t deadline = micros >= 1.8e19 ? kZRPlatformWaitForever : uint64_t(std::max(micros, 0.0));
    // The product may round down onto a whole microsecond that still reads as before until; the
    // clock must pass it, or the next pass finds nothing due and sleeps for no time, forever.
    if (deadline != kZRPlatformWaitForever && double(deadline) / 1e6 < until)
        ++deadline;
    ZRPlatformWaitOutcome outcome;
    return ZRPlatformWait(deadline, &outcome);
}

}  // namespace

void ZRWaitSetForeignLoop(bool (*isActive)())
{
    s_foreignLoopIsActive = isActive;
}

bool ZRUIContext::Wait(double seconds, bool dispatch, bool anyEvent)
{
    ++ZRwaitdepth;
    ZRDeletionPoolPush(dispatch);

    double now = ZRRunloopGetTime();
    double deadline = now + std::max(0.0, seconds);
    for (;;) {
        RunRunloopActions();
        double next = deadline;
        const bool moving = HasMoves();
        // Input that happened before the first timed message was due goes first, whenever the
        // wait comes to look at either.
        double inputAt = 0, dueAt = 0;
        const bool inputFirst = dispatch && ZREventQueuePeekArrival(&inputAt) && m_pending.PeekFirstDue(false, &dueAt) &&
                                inputAt < dueAt;
        bool handled = !inputFirst && HandlePendingMessages(&now, &next, dispatch);
        handled = std::exchange(m_eventTaken, false) || handled;
        // The last move ending has announced its end, which counts as an event.
        handled = handled || (moving && !HasMoves());
        if (!handled && dispatch)
            handled = ZREventQueueDispatch();
        bool notified = ZRNotifyDispatch(dispatch);
        if ((anyEvent && (handled || notified)) || ZRquit)
            break;

        bool polled = false;
        if (s_foreignLoopIsActive != nullptr && s_foreignLoopIsActive())
            next = std::min(next, now + kZRForeignLoopInterval);
        next = std::min(next, GetNextCheckTime());
        if (next > now) {
            // After a delivery or a notification nothing sleeps: what ran may have scheduled work
            // due at once, which the next computed before it could not know about.
            if (!SleepUntil(now, handled || notified ? now : next, &polled)) {
                // A host that cannot sleep would make every pass spin; the wait ends instead.
                ZRErrorReset();
                break;
            }
        }
        now = ZRRunloopGetTime();
        if (now >= deadline || (anyEvent && (polled || handled)))
            break;
    }

    ZRDeletionPoolPop(dispatch);
    --ZRwaitdepth;
    return ZRquit;
}

void ZRUIContext::PingWait()
{
    ZRNotifyWake();
}

double ZRUIContext::GetNextCheckTime()
{
    return HUGE_VAL;
}
