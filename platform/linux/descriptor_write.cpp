#include "descriptor_write.h"

#include <unistd.h>

#include <cerrno>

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
