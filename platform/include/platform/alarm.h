// A periodic timer on a thread of its own: every period it sets a flag the engine thread reads and
// clears. One timer at a time; the engine thread alone starts and stops it.
#pragma once
#include <atomic>
#include <cstdint>

// Starts the timer with a period of milliseconds (at least 1), setting *flag at each tick.
// False when its thread cannot start. A running timer keeps its period and flag: true.
bool ZRPlatformAlarmStart(uint32_t milliseconds, std::atomic<bool>* flag);
// Stops the running timer (none: nothing) and waits for its thread to end.
void ZRPlatformAlarmStop();
bool ZRPlatformAlarmIsRunning();
