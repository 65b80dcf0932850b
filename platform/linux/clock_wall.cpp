// The wall clock behind ZRPlatformClockWallSeconds: CLOCK_REALTIME, which jumps when the time is
// set, unless a test installed a reading of its own.
#include <time.h>

#include <atomic>

#include "platform/clock.h"

namespace {

std::atomic<double (*)()> s_wallReading{nullptr};

}  // namespace

double ZRPlatformClockWallSeconds()
{
    if (auto reading = s_wallReading.load(std::memory_order_acquire)) [[unlikely]]
        return reading();
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void ZRPlatformClockSetWallReading(double (*reading)())
{
    s_wallReading.store(reading, std::memory_order_release);
}
