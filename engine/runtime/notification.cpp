// The notification queues. A notification is heap-allocated when nobody waits for it (the engine
// thread frees it after the run) and lives on the poster's stack when the poster waits (the poster
// frees it by returning). A waiting poster sleeps on a condition variable of its own under the
// module lock, and is released by the engine thread, under the same lock, once the callback ran or
// was cancelled: so no two posters ever share a wait record, and a record is never touched after
// its poster has gone. Taking a notification does not clear the wake-up signal: the same signal
// also carries wakes for timed messages posted from other threads, and a stale wake costs one pass.
#include "runtime/notification.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "platform/wait.h"

namespace {

struct Waiter {
    std::condition_variable released;
    bool done = false;
};

struct Notification {
    Notification* next = nullptr;
    ZRNotifyCallback callback = nullptr;
    ZRNotifyCallbackWithFlag callbackWithFlag = nullptr;
    void* context = nullptr;
    Waiter* waiter = nullptr;  // set while a poster blocks on this notification
};

struct Queue {
    Notification* head = nullptr;
    Notification* tail = nullptr;

    void Append(Notification* notification)
    {
        notification->next = nullptr;
        (tail != nullptr ? tail->next : head) = notification;
        tail = notification;
    }
    Notification* TakeFirst()
    {
        Notification* first = head;
        if (first != nullptr) {
            head = first->next;
            if (head == nullptr)
                tail = nullptr;
        }
        return first;
    }
};

std::mutex s_lock;  // guards everything below
Queue s_ordinary;
Queue s_safe;
std::thread::id s_engineThread;
bool s_running = false;

void Run(const Notification& notification, bool cancelled)
{
    if (notification.callbackWithFlag != nullptr)
        notification.callbackWithFlag(notification.context, cancelled);
    else if (!cancelled)
        notification.callback(notification.context);
}

// Frees a notification the engine thread is done with, or hands it back to its blocked poster.
void Finish(Notification* notification)
{
    {
        std::lock_guard guard(s_lock);
        if (Waiter* waiter = notification->waiter) {
            waiter->done = true;
            waiter->released.notify_one();  // under the lock: the poster cannot leave before this returns
            return;
        }
    }
    delete notification;
}

bool Push(Notification* prototype, uint32_t options)
{
    bool wait = (options & kZRNotifyOptionWait) != 0;
    bool safe = (options & kZRNotifyOptionSafe) != 0;
    bool onEngineThread;
    {
        std::lock_guard guard(s_lock);
        if (!s_running)
            return false;
        onEngineThread = std::this_thread::get_id() == s_engineThread;
    }
    if (wait && onEngineThread) {
        // A safe one could only run after the current handler, which is waiting for it.
        if (safe)
            return false;
        Run(*prototype, false);
        return true;
    }

    Waiter waiter;
    Notification* notification = prototype;
    if (wait) {
        notification->waiter = &waiter;
    } else {
        notification = new (std::nothrow) Notification(*prototype);
        if (notification == nullptr)
            return false;
    }

    std::unique_lock guard(s_lock);
    if (!s_running) {
        guard.unlock();
        if (!wait)
            delete notification;
        return false;
    }
    (safe ? s_safe : s_ordinary).Append(notification);
    // Woken under the lock, so that finishing cannot close the signal in between.
    ZRPlatformWake();
    if (wait)
        waiter.released.wait(guard, [&waiter] { return waiter.done; });
    return true;
}

// Runs one queue until it is empty; true when anything ran.
bool RunQueue(Queue& queue)
{
    bool ran = false;
    for (;;) {
        Notification* notification;
        {
            std::lock_guard guard(s_lock);
            notification = queue.TakeFirst();
        }
        if (notification == nullptr)
            return ran;
        Run(*notification, false);
        Finish(notification);
        ran = true;
    }
}

// Cancels every notification of a queue detached at shutdown.
void Cancel(Notification* first)
{
    while (first != nullptr) {
        Notification* next = first->next;
        Run(*first, true);
        Finish(first);
        first = next;
    }
}

}  // namespace

bool ZRNotifyInitialize()
{
    std::lock_guard guard(s_lock);
    if (s_running)
        return true;
    if (!ZRPlatformWaitInitialize())
        return false;
    s_engineThread = std::this_thread::get_id();
    s_running = true;
    return true;
}

bool ZRNotifyPush(ZRNotifyCallback callback, void* context, uint32_t options)
{
    Notification prototype;
    prototype.callback = callback;
    prototype.context = context;
    return Push(&prototype, options);
}

bool ZRNotifyPushWithFlag(ZRNotifyCallbackWithFlag callback, void* context, uint32_t options)
{
    Notification prototype;
    prototype.callbackWithFlag = callback;
    prototype.context = context;
    return Push(&prototype, options);
}

bool ZRNotifyDispatch(bool dispatch)
{
    bool ran = RunQueue(s_ordinary);
    if (dispatch && RunQueue(s_safe))
        ran = true;
    return ran;
}

void ZRNotifyWake()
{
    // Under the lock, so that finishing cannot close the signal in between.
    std::lock_guard guard(s_lock);
    if (s_running)
        ZRPlatformWake();
}

void ZRNotifyFinalize()
{
    Notification* ordinary;
    Notification* safe;
    {
        std::lock_guard guard(s_lock);
        if (!s_running)
            return;
        s_running = false;
        ordinary = s_ordinary.head;
        safe = s_safe.head;
        s_ordinary = Queue();
        s_safe = Queue();
    }
    // Outside the lock, so that a cancelled callback may post (and be refused) without deadlock.
    Cancel(ordinary);
    Cancel(safe);
    std::lock_guard guard(s_lock);
    ZRPlatformWaitFinalize();
}
