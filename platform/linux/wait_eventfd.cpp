// The engine thread's sleep over ppoll, with an eventfd as the wake-up signal beside the watched
// descriptors: any thread adds to its counter, and the wait that sees it readable drains it, which gives the auto-reset event the
// engine expects. The descriptor is kept in an atomic so that a wake from another thread never
// reads it half-made.
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <new>

#include "foundation/error.h"
#include "platform/clock.h"
#include "platform/wait.h"
#include "host_error.h"

namespace {

std::atomic<int> s_wakeDescriptor{-1};

// The window system's connection, watched beside the wake-up signal by every wait.
int s_hostDescriptor = -1;
bool (*s_hostHasMessages)(void*) = nullptr;
void* s_hostContext = nullptr;

bool HostHasMessages()
{
    return s_hostHasMessages != nullptr && s_hostHasMessages(s_hostContext);
}

// Empties the counter; true when a wake was waiting.
bool DrainWake(int descriptor)
{
    uint64_t count;
    return read(descriptor, &count, sizeof count) == ssize_t(sizeof count);
}

// The most descriptors one wait watches from a table on the stack; more take one from the heap.
constexpr uint32_t kStackWatched = 256;

// One ppoll on the wake descriptor (if any) and the watched descriptors for at most timeout
// (null: no limit). Answers the readiness of the wake descriptor and sets each watched entry's;
// false from the host call itself (or no memory for a long table) leaves an error pending.
bool PollOnce(int descriptor, ZRPlatformWaitDescriptor* watched, uint32_t count, const timespec* timeout, bool* ready,
              bool* anyWatched)
{
    pollfd local[kStackWatched + 2];
    std::unique_ptr<pollfd[]> heap;
    pollfd* entries = local;
    if (count > kStackWatched) [[unlikely]] {
        heap.reset(new (std::nothrow) pollfd[size_t(count) + 2]);
        if (heap == nullptr)
            return ZRErrorThrowOutOfMemory();
        entries = heap.get();
    }
    entries[0] = pollfd{descriptor, POLLIN, 0};  // a negative descriptor is skipped by ppoll
    for (uint32_t index = 0; index < count; index++) {
        short events = short((watched[index].wantRead ? POLLIN : 0) | (watched[index].wantWrite ? POLLOUT : 0));
        entries[index + 1] = pollfd{watched[index].descriptor, events, 0};
    }
    entries[count + 1] = pollfd{s_hostDescriptor, POLLIN, 0};
    // Messages the connection already read leave its descriptor quiet: they end the wait at once.
    constexpr timespec kNoSleep{0, 0};
    const bool hostHasMessages = HostHasMessages();
    int readyCount = ppoll(entries, nfds_t(count + 2), hostHasMessages ? &kNoSleep : timeout, nullptr);
    if (readyCount < 0) {
        if (errno != EINTR)
            return ZRPlatformThrowHostFailure("ppoll");
        for (uint32_t index = 0; index <= count + 1; index++)
            entries[index].revents = 0;
    }
    *ready = (entries[0].revents & POLLIN) != 0;
    *anyWatched = hostHasMessages || (entries[count + 1].revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    for (uint32_t index = 0; index < count; index++) {
        short revents = entries[index + 1].revents;
        bool broken = (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        watched[index].readable = (revents & POLLIN) != 0;
        watched[index].writable = (revents & POLLOUT) != 0;
        watched[index].broken = broken;
        if (watched[index].readable || watched[index].writable || broken)
            *anyWatched = true;
    }
    return true;
}

// Waiting on a test clock: a wake and the descriptors are looked at without sleeping, and a wait
// that would sleep moves the clock to its deadline instead. Only a wait without a deadline really
// blocks.
bool WaitOnTestClock(const ZRPlatformTestClock* clock, int descriptor, ZRPlatformWaitDescriptor* watched,
                     uint32_t count, uint64_t deadlineMicros, ZRPlatformWaitOutcome* outcome)
{
    constexpr timespec kNoSleep{0, 0};
    bool ready, anyWatched;
    if (!PollOnce(descriptor, watched, count, deadlineMicros == kZRPlatformWaitForever ? nullptr : &kNoSleep, &ready,
                  &anyWatched))
        return false;
    if (ready && DrainWake(descriptor)) {
        *outcome = ZRPlatformWaitOutcome::kWoken;
        return true;
    }
    if (anyWatched) {
        *outcome = ZRPlatformWaitOutcome::kReady;
        return true;
    }
    if (clock->now(clock->context) < deadlineMicros)
        clock->advanceTo(clock->context, deadlineMicros);
    *outcome = ZRPlatformWaitOutcome::kTimedOut;
    return true;
}

}  // namespace

bool ZRPlatformWaitInitialize()
{
    if (s_wakeDescriptor.load(std::memory_order_acquire) >= 0)
        return true;
    int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (descriptor < 0)
        return ZRPlatformThrowHostFailure("eventfd");
    s_wakeDescriptor.store(descriptor, std::memory_order_release);
    return true;
}

void ZRPlatformWaitFinalize()
{
    int descriptor = s_wakeDescriptor.exchange(-1, std::memory_order_acq_rel);
    if (descriptor >= 0)
        close(descriptor);
}

bool ZRPlatformWait(uint64_t deadlineMicros, ZRPlatformWaitOutcome* outcome)
{
    return ZRPlatformWaitWithDescriptors(deadlineMicros, nullptr, 0, outcome);
}

bool ZRPlatformWaitWithDescriptors(uint64_t deadlineMicros, ZRPlatformWaitDescriptor* descriptors, uint32_t count,
                                   ZRPlatformWaitOutcome* outcome)
{
    int descriptor = s_wakeDescriptor.load(std::memory_order_acquire);
    if (const ZRPlatformTestClock* clock = ZRPlatformClockGetTestClock())
        return WaitOnTestClock(clock, descriptor, descriptors, count, deadlineMicros, outcome);
    for (;;) {
        uint64_t now = ZRPlatformClockNow();
        timespec remaining{0, 0};
        if (deadlineMicros > now && deadlineMicros != kZRPlatformWaitForever) {
            uint64_t micros = deadlineMicros - now;
            remaining.tv_sec = time_t(micros / 1000000u);
            remaining.tv_nsec = long(micros % 1000000u) * 1000;
        }
        bool ready, anyWatched;
        if (!PollOnce(descriptor, descriptors, count,
                      deadlineMicros == kZRPlatformWaitForever ? nullptr : &remaining, &ready, &anyWatched))
            return false;
        if (ready && DrainWake(descriptor)) {
            *outcome = ZRPlatformWaitOutcome::kWoken;
            return true;
        }
        if (anyWatched) {
            *outcome = ZRPlatformWaitOutcome::kReady;
            return true;
        }
        // A signal or another waiter's drain can end the sleep early; only the deadline ends it.
        if (ZRPlatformClockNow() >= deadlineMicros) {
            *outcome = ZRPlatformWaitOutcome::kTimedOut;
            return true;
        }
    }
}

void ZRPlatformWaitSetHostDescriptor(int descriptor, bool (*hasMessages)(void* context), void* context)
{
    s_hostDescriptor = descriptor;
    s_hostHasMessages = descriptor >= 0 ? hasMessages : nullptr;
    s_hostContext = descriptor >= 0 ? context : nullptr;
}

void ZRPlatformWake()
{
    int descriptor = s_wakeDescriptor.load(std::memory_order_acquire);
    if (descriptor < 0)
        return;
    // A full counter (EAGAIN) already means "woken", so the result needs no check.
    uint64_t one = 1;
    ssize_t written = write(descriptor, &one, sizeof one);
    (void)written;
}
