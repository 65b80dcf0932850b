/*
 * Loops over partial writes until a buffer is gone, and turns an absolute microsecond deadline
 * into poll's relative millisecond timeout.
 */
#include "descriptor_write.h"

#include <unistd.h>

#include <cerrno>

#include "platform/clock.h"

bool ZRPlatformWriteAll(int fd, const void* data, uint64_t count)
{
    constexpr uint64_t kPiece = 0x400000;
    auto* bytes = static_cast<const uint8_t*>(data);
    while (count != 0) {
        ssize_t put = ::write(fd, bytes, size_t(count < kPiece ? count : kPiece));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += put;
        count -= uint64_t(put);
    }
    return true;
}

int ZRPlatformPollUntil(pollfd* wanted, nfds_t count, uint64_t deadline)
{
    if (const ZRPlatformTestClock* clock = ZRPlatformClockGetTestClock()) {
        int ready = ::poll(wanted, count, 0);
        // A failed poll (-1) leaves the test clock where it is.
        if (ready == 0 && clock->now(clock->context) < deadline)
            clock->advanceTo(clock->context, deadline);
        return ready;
    }
    uint64_t now = ZRPlatformClockNow();
    // Rounded up so that poll does not time out early: 1 µs left gives 1 ms, 1001 µs give 2.
    uint64_t millis = now >= deadline ? 0 : (deadline - now + 999) / 1000;
    // Capped to fit poll's int, so a very distant deadline can return 0 before it is reached.
    return ::poll(wanted, count, int(millis < INT32_MAX ? millis : INT32_MAX));
}
