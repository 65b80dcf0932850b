// The system clock behind ZRPlatformClockNow: CLOCK_MONOTONIC, which never jumps when the wall
// time is set. A test clock replaces it while installed.
#include <time.h>

#include <atomic>

#include "platform/clock.h"

namespace {

std::atomic<const ZRPlatformTestClock*> s_testClock{nullptr};

}  // namespace

uint64_t ZRPlatformClockNow()
{
    if (const ZRPlatformTestClock* clock = s_testClock.load(std::memory_order_acquire)) [[unlikely]]
        return clock->now(clock->context);
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}

void ZRPlatformClockSetTestClock(const ZRPlatformTestClock* clock)
{
    s_testClock.store(clock, std::memory_order_release);
}

const ZRPlatformTestClock* ZRPlatformClockGetTestClock()
{
    return s_testClock.load(std::memory_order_acquire);
}
