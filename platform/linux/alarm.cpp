// The alarm's thread waits on a condition for one period at a time, so that a stop ends it at
// once rather than after the period.
#include "platform/alarm.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

struct Alarm {
    std::mutex lock;
    std::condition_variable stopped;
    bool stopping = false;
    std::thread thread;
};

// Never destroyed: a timer still running at exit must not end the process through its thread's
// destructor.
Alarm& s_alarm = *new Alarm;

void Tick(uint32_t milliseconds, std::atomic<bool>* flag)
{
    std::unique_lock<std::mutex> held(s_alarm.lock);
    while (!s_alarm.stopped.wait_for(held, std::chrono::milliseconds(milliseconds), [] { return s_alarm.stopping; }))
        flag->store(true, std::memory_order_relaxed);
}

}  // namespace

bool ZRPlatformAlarmStart(uint32_t milliseconds, std::atomic<bool>* flag)
{
    if (s_alarm.thread.joinable())
        return true;
    s_alarm.stopping = false;
    try {
        s_alarm.thread = std::thread(Tick, milliseconds < 1 ? 1 : milliseconds, flag);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void ZRPlatformAlarmStop()
{
    if (!s_alarm.thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> held(s_alarm.lock);
        s_alarm.stopping = true;
    }
    s_alarm.stopped.notify_all();
    s_alarm.thread.join();
}

bool ZRPlatformAlarmIsRunning()
{
    return s_alarm.thread.joinable();
}
