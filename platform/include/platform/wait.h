// Putting the engine thread to sleep until a deadline passes or another thread wakes it. A wake is
// kept until a wait sees it, like an auto-reset event: a wake that arrives while nobody sleeps
// makes the next wait return at once, so none is lost between a last look at the queues and the
// sleep. The sockets join the wait through ZRPlatformWaitWithDescriptors.
// Linux implementation: platform/linux/wait_eventfd.cpp.
#pragma once
#include <cstdint>

enum class ZRPlatformWaitOutcome : uint8_t { kWoken, kTimedOut, kReady };

// A deadline that never passes.
constexpr uint64_t kZRPlatformWaitForever = UINT64_MAX;

// Makes the wake-up signal; a second call while it exists does nothing. False, with an error
// pending, when the host refuses.
bool ZRPlatformWaitInitialize();
// Drops the wake-up signal; wakes after this are ignored.
void ZRPlatformWaitFinalize();

// Sleeps until a wake (outcome kWoken, and the wake is used up) or until ZRPlatformClockNow
// reaches deadlineMicros (kTimedOut; a deadline already past only looks for a wake). Without the
// wake-up signal only the deadline counts. False, with an error pending, only when the host call
// itself fails.
bool ZRPlatformWait(uint64_t deadlineMicros, ZRPlatformWaitOutcome* outcome);

// A descriptor the wait also watches: interest in reading and writing goes in, readiness comes
// out; broken says the descriptor reported an error or a hang-up, which is watched always.
struct ZRPlatformWaitDescriptor {
    int descriptor;
    bool wantRead;
    bool wantWrite;
    bool readable;
    bool writable;
    bool broken;
};

// ZRPlatformWait that also ends when one of the descriptors is ready (outcome kReady). On a test
// clock the descriptors are looked at without sleeping, and only when none is ready and nothing
// woke the wait does the clock move to the deadline.
bool ZRPlatformWaitWithDescriptors(uint64_t deadlineMicros, ZRPlatformWaitDescriptor* descriptors, uint32_t count,
                                   ZRPlatformWaitOutcome* outcome);

// The window system's connection: a descriptor every wait also watches for reading, and a check
// for messages the connection has already read, which ends a wait at once (kReady) as the
// descriptor's readiness does. One at a time; -1 removes it. Engine thread only.
void ZRPlatformWaitSetHostDescriptor(int descriptor, bool (*hasMessages)(void* context), void* context);

// Wakes the sleeping wait, or the next one. Safe from any thread.
void ZRPlatformWake();
