// Non-blocking reads without O_NONBLOCK: FIONREAD says how many bytes wait and exactly that many
// are read. A descriptor that cannot count (a character device such as /dev/null) is asked with a
// zero-time poll instead and read once when it is ready, which a ready descriptor answers without
// waiting.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/io_handle.h"
#include "platform/pipe_handle.h"
#include "descriptor_write.h"

namespace {

class PipeHandle final : public ZRIOHandle {
public:
    PipeHandle(int fd, bool owned) : m_fd(fd), m_owned(owned) {}

    void Close() override
    {
        if (m_owned)
            ::close(m_fd);
        delete this;
    }

    bool IsExhausted() override { return m_exhausted; }

    bool Read(void* buffer, uint64_t count, uint64_t* outRead) override
    {
        auto* bytes = static_cast<uint8_t*>(buffer);
        *outRead = 0;
        uint64_t done = 0;
        if (count == 0)
            return true;
        int waiting = 0;
        bool counted = ::ioctl(m_fd, FIONREAD, &waiting) == 0;
        if (!counted || waiting == 0) {
            pollfd probe{m_fd, POLLIN, 0};
            int ready = ::poll(&probe, 1, 0);
            if (ready < 0) {
                m_exhausted = false;
                return false;
            }
            if (ready == 0 || (probe.revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                // Nothing waits and the writer is still there.
                if (m_heldByte >= 0) {
                    bytes[done++] = uint8_t(m_heldByte);
                    m_heldByte = -1;
                }
                *outRead = done;
                m_exhausted = false;
                return true;
            }
            // Ready with nothing counted: one read either brings bytes or tells of the end.
            waiting = counted ? 1 : int(count < 0x4000 ? count : 0x4000);
        }
        if (m_heldByte >= 0) {
            bytes[done++] = uint8_t(m_heldByte);
            m_heldByte = -1;
        }
        uint64_t want = uint64_t(waiting) < count - done ? uint64_t(waiting) : count - done;
        while (want != 0) {
            ssize_t got = ::read(m_fd, bytes + done, size_t(want));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                *outRead = done;
                m_exhausted = errno == EPIPE || errno == EIO;
                return false;
            }
            if (got == 0) {
                *outRead = done;
                m_exhausted = true;
                return done != 0;
            }
            done += uint64_t(got);
            break;
        }
        *outRead = done;
        m_exhausted = false;
        return true;
    }

    bool Write(const void* data, uint64_t count) override
    {
        if (m_fd == 0 && !m_owned)
            return true;
        return ZRPlatformWriteAll(m_fd, data, count);
    }

    bool Seek(int64_t offset, int32_t origin) override
    {
        int whence = origin > 0 ? SEEK_SET : origin == 0 ? SEEK_CUR : SEEK_END;
        if (::lseek(m_fd, off_t(offset), whence) < 0)
            return false;
        m_heldByte = -1;
        m_exhausted = false;
        return true;
    }

    bool Truncate() override
    {
        off_t position = ::lseek(m_fd, 0, SEEK_CUR);
        return position >= 0 && ::ftruncate(m_fd, position) == 0;
    }

    bool Sync() override { return ::lseek(m_fd, 0, SEEK_CUR) >= 0; }
    bool Flush() override { return true; }

    bool PutBack(uint8_t byte) override
    {
        if (m_heldByte >= 0)
            return false;
        m_heldByte = byte;
        return true;
    }

    uint64_t Tell() override
    {
        off_t position = ::lseek(m_fd, 0, SEEK_CUR);
        return position < 0 ? 0 : uint64_t(position);
    }

    void* GetFilePointer() override { return nullptr; }
    uint64_t GetFileSize() override { return 0; }
    bool TakeBuffer(void**, uint64_t*) override { return false; }

private:
    int m_fd;
    bool m_owned;
    int32_t m_heldByte = -1;
    bool m_exhausted = false;
};

}  // namespace

ZRIOHandle* ZRPlatformPipeHandleCreate(int fd)
{
    ZRIOHandle* handle = new (std::nothrow) PipeHandle(fd, true);
    if (handle == nullptr)
        ::close(fd);
    return handle;
}

ZRIOHandle* ZRPlatformStandardHandleCreate(int fd)
{
    if (fd < 0 || fd > 2 || ::fcntl(fd, F_GETFD) < 0)
        return nullptr;
    return new (std::nothrow) PipeHandle(fd, false);
}
