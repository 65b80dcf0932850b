// The monotonic clock that timed messages and waits are measured on. Everything reads it through
// ZRPlatformClockNow, so a test can install a clock of its own that moves only when told to; while
// one is installed, a wait that would sleep moves that clock to its deadline instead of blocking.
// Linux implementation: platform/linux/clock_monotonic.cpp.
#pragma once
#include <cstdint>

// A clock a test installs in place of the system's. now answers microseconds; advanceTo is called
// where a thread would otherwise sleep until the given time, and should move the clock there.
struct ZRPlatformTestClock {
    uint64_t (*now)(void* context);
    void (*advanceTo)(void* context, uint64_t micros);
    void* context;
};

// Microseconds on the monotonic clock, or on the installed test clock.
uint64_t ZRPlatformClockNow();

// Installs a test clock (borrowed until it is replaced); null puts the system clock back. Only
// while no other thread reads the clock.
void ZRPlatformClockSetTestClock(const ZRPlatformTestClock* clock);

// The installed test clock, or null while the system clock is in use.
const ZRPlatformTestClock* ZRPlatformClockGetTestClock();

// The wall clock: seconds since 1970 UTC with the fraction, from the system's real-time clock or
// from the reading a test installed. Linux implementation: platform/linux/clock_wall.cpp.
double ZRPlatformClockWallSeconds();
// Installs a wall reading in place of the system's (null puts the system's back). Only while no
// other thread reads the wall clock.
void ZRPlatformClockSetWallReading(double (*reading)());
