// Non-blocking reads without O_NONBLOCK: FIONREAD says how many bytes wait and exactly that many
// are read. A descriptor that cannot count (a character device such as /dev/null) is asked with a
// zero-time poll instead and read once when it is ready, which a ready descriptor answers without
// waiting. A child's input and output pipes can be paired: the output's reader then first takes the
// bytes that the input's writer gathered from the output while it waited for room.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/clock.h"
#include "platform/io_handle.h"
#include "platform/pipe_handle.h"
#include "descriptor_write.h"

namespace {

// How much of a child's output writes gather while the child takes none of their input and the
// reader has not taken it all. A child that writes without reading would otherwise fill the
// memory; past this a write fails.
constexpr size_t kGatherWithoutProgress = size_t(64) << 20;

// What a paired writer took from the child's output and the reader has not yet had, shared by the
// two handles and freed by the one closed last.
struct Backlog {
    int handles = 2;
    int outputFd;  // -1 once the reader is closed: nobody wants what the child writes
    uint8_t* bytes = nullptr;
    size_t start = 0, end = 0, capacity = 0;
    size_t stalled = 0;  // gathered since the child last took input or the reader took everything

    explicit Backlog(int fd) : outputFd(fd) {}
    ~Backlog() { std::free(bytes); }

    size_t Take(uint8_t* into, size_t count)
    {
        size_t taken = end - start < count ? end - start : count;
        if (taken != 0)
            std::memcpy(into, bytes + start, taken);
        start += taken;
        if (start == end)
            start = end = stalled = 0;
        return taken;
    }

    // Reads what waits on the output into the backlog; false at the output's end or on a failure.
    bool Gather()
    {
        int waiting = 0;
        if (::ioctl(outputFd, FIONREAD, &waiting) != 0 || waiting <= 0)
            waiting = 0x4000;
        if (capacity - end < size_t(waiting)) {
            if (start != 0) {
                std::memmove(bytes, bytes + start, end - start);
                end -= start;
                start = 0;
            }
            size_t grown = capacity == 0 ? 0x10000 : capacity;
            while (grown - end < size_t(waiting))
                grown *= 2;
            if (grown != capacity) {
                void* moved = std::realloc(bytes, grown);
                if (moved == nullptr)
                    return false;
                bytes = static_cast<uint8_t*>(moved);
                capacity = grown;
            }
        }
        ssize_t got = ::read(outputFd, bytes + end, size_t(waiting));
        if (got < 0)
            return errno == EINTR || errno == EAGAIN;
        end += size_t(got);
        stalled += size_t(got);
        return got != 0;
    }
};

uint64_t Deadline()
{
    return ZRPlatformClockNow() + uint64_t(kZRPipeWriteTimeout * 1e6);
}

class PipeHandle final : public ZRIOHandle {
public:
    PipeHandle(int fd, bool owned) : m_fd(fd), m_owned(owned) {}

    void Pair(Backlog* backlog) { m_backlog = backlog; }
    void MarkChildInput() { m_childInput = true; }

    void Close() override
    {
        if (m_owned)
            ::close(m_fd);
        if (m_backlog != nullptr) {
            if (m_backlog->outputFd == m_fd)
                m_backlog->outputFd = -1;
            if (--m_backlog->handles == 0)
                delete m_backlog;
        }
        std::free(m_ahead);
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
        m_putBack = false;
        if (m_heldByte >= 0) {
            bytes[done++] = uint8_t(m_heldByte);
            m_heldByte = -1;
        }
        // Bytes read ahead came from the descriptor before anything a paired writer gathers since.
        done += TakeAhead(bytes + done, count - done);
        if (m_backlog != nullptr && m_backlog->end != m_backlog->start) {
            done += m_backlog->Take(bytes + done, size_t(count - done));
            *outRead = done;
            m_exhausted = false;
            return true;
        }
        if (done == count) {
            *outRead = done;
            m_exhausted = false;
            return true;
        }
        // A small read takes what waits into the read-ahead, so that the next small reads cost
        // no call to the system.
        if (count - done < kAhead && EnsureAhead()) {
            uint64_t got = 0;
            const bool read = ReadWaiting(m_ahead, kAhead, &got);
            m_aheadEnd = size_t(got);
            done += TakeAhead(bytes + done, count - done);
            *outRead = done;
            if (!read)
                return done != 0 && m_exhausted;
            m_exhausted = m_exhausted && done == 0;
            return true;
        }
        uint64_t got = 0;
        const bool read = ReadWaiting(bytes + done, count - done, &got);
        done += got;
        *outRead = done;
        if (!read)
            return done != 0 && m_exhausted;
        return true;
    }

    bool Peek(const uint8_t** outBytes, uint64_t* outCount) override
    {
        // A held byte is not among the bytes read ahead: such a handle shows nothing.
        if (m_heldByte >= 0)
            return false;
        if (m_aheadEnd == m_aheadStart && m_backlog != nullptr && m_backlog->end != m_backlog->start) {
            *outBytes = m_backlog->bytes + m_backlog->start;
            *outCount = m_backlog->end - m_backlog->start;
            return true;
        }
        if (m_aheadEnd == m_aheadStart) {
            if (!EnsureAhead())
                return false;
            uint64_t got = 0;
            m_aheadStart = 0;
            if (!ReadWaiting(m_ahead, kAhead, &got) && !m_exhausted)
                return false;
            m_aheadEnd = size_t(got);
        }
        *outBytes = m_ahead + m_aheadStart;
        *outCount = m_aheadEnd - m_aheadStart;
        return true;
    }

    bool WaitForBytes(uint64_t deadlineMicros) override
    {
        if (m_heldByte >= 0 || m_aheadEnd != m_aheadStart ||
            (m_backlog != nullptr && m_backlog->end != m_backlog->start))
            return true;
        pollfd wanted{m_fd, POLLIN, 0};
        return ZRPlatformPollUntil(&wanted, 1, deadlineMicros) >= 0 || errno == EINTR;
    }

    bool Write(const void* data, uint64_t count) override
    {
        if (m_fd == 0 && !m_owned)
            return true;
        if (!m_childInput)
            return ZRPlatformWriteAll(m_fd, data, count);
        return WriteToChild(static_cast<const uint8_t*>(data), count);
    }

    bool Seek(int64_t offset, int32_t origin) override
    {
        int whence = origin > 0 ? SEEK_SET : origin == 0 ? SEEK_CUR : SEEK_END;
        // Standard input may be a file: what was read ahead or held was taken from it already.
        if (whence == SEEK_CUR)
            offset -= int64_t(m_aheadEnd - m_aheadStart) + (m_heldByte >= 0 ? 1 : 0);
        if (::lseek(m_fd, off_t(offset), whence) < 0)
            return false;
        m_aheadStart = m_aheadEnd = 0;
        m_heldByte = -1;
        m_putBack = false;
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
        if (m_putBack)
            return false;
        m_putBack = true;
        // The byte just taken from the read-ahead steps back into it, so the bytes stay visible.
        if (m_aheadStart != 0 && m_ahead[m_aheadStart - 1] == byte) {
            m_aheadStart--;
            return true;
        }
        m_heldByte = byte;
        return true;
    }

    uint64_t Tell() override
    {
        off_t position = ::lseek(m_fd, 0, SEEK_CUR);
        if (position < 0)
            return 0;
        uint64_t ahead = uint64_t(m_aheadEnd - m_aheadStart) + (m_heldByte >= 0 ? 1 : 0);
        return uint64_t(position) > ahead ? uint64_t(position) - ahead : 0;
    }

    void* GetFilePointer() override { return nullptr; }
    uint64_t GetFileSize() override { return 0; }
    bool TakeBuffer(void**, uint64_t*) override { return false; }

private:
    // A write to a child's input (its descriptor does not block) waits for room, but fails once the
    // child has taken none of it for kZRPipeWriteTimeout: a child that never reads would otherwise
    // hold the engine until it ends. A paired writer gathers what the child writes while it waits,
    // since a child that echoes waits for its output to drain; a child that keeps writing while it
    // takes none of the input never will, and the write fails sooner.
    bool WriteToChild(const uint8_t* bytes, uint64_t count)
    {
        bool gathering = m_backlog != nullptr && m_backlog->outputFd >= 0;
        uint64_t deadline = Deadline();
        while (count != 0) {
            ssize_t put = ::write(m_fd, bytes, size_t(count < 0x400000 ? count : 0x400000));
            if (put >= 0) {
                bytes += put;
                count -= uint64_t(put);
                if (m_backlog != nullptr)
                    m_backlog->stalled = 0;
                deadline = Deadline();
                continue;
            }
            if (m_backlog != nullptr && m_backlog->stalled >= kGatherWithoutProgress)
                return false;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN || ZRPlatformClockNow() >= deadline)
                return false;
            pollfd wanted[2] = {{m_fd, POLLOUT, 0}, {gathering ? m_backlog->outputFd : -1, POLLIN, 0}};
            if (ZRPlatformPollUntil(wanted, gathering ? 2 : 1, deadline) < 0 && errno != EINTR)
                return false;
            if (gathering && (wanted[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !m_backlog->Gather())
                gathering = false;  // the output ended: only room on the input is waited for
        }
        return true;
    }

    size_t TakeAhead(uint8_t* into, uint64_t count)
    {
        size_t taken = m_aheadEnd - m_aheadStart < count ? m_aheadEnd - m_aheadStart : size_t(count);
        if (taken != 0)
            std::memcpy(into, m_ahead + m_aheadStart, taken);
        m_aheadStart += taken;
        if (m_aheadStart == m_aheadEnd)
            m_aheadStart = m_aheadEnd = 0;
        return taken;
    }

    bool EnsureAhead()
    {
        if (m_ahead == nullptr)
            m_ahead = static_cast<uint8_t*>(std::malloc(kAhead));
        return m_ahead != nullptr;
    }

    // Reads into bytes what waits on the descriptor, up to count, without waiting for more: all
    // that FIONREAD counts, again while it counts more. A descriptor that cannot count is asked
    // with a zero-time poll and read once when ready. False on a failure, or at the end with
    // nothing read (m_exhausted then set).
    bool ReadWaiting(uint8_t* bytes, uint64_t count, uint64_t* outRead)
    {
        uint64_t done = 0;
        *outRead = 0;
        m_exhausted = false;
        while (done < count) {
            int waiting = 0;
            bool counted = ::ioctl(m_fd, FIONREAD, &waiting) == 0;
            if (!counted || waiting == 0) {
                if (done != 0)
                    break;
                pollfd probe{m_fd, POLLIN, 0};
                int ready = ::poll(&probe, 1, 0);
                if (ready < 0)
                    return false;
                // Nothing waits and the writer is still there.
                if (ready == 0 || (probe.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    break;
                // Ready with nothing counted: one read either brings bytes or tells of the end.
                waiting = counted ? 1 : int(count < 0x4000 ? count : 0x4000);
            }
            uint64_t want = uint64_t(waiting) < count - done ? uint64_t(waiting) : count - done;
            ssize_t got = ::read(m_fd, bytes + done, size_t(want));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                *outRead = done;
                m_exhausted = errno == EPIPE || errno == EIO;
                return done != 0;
            }
            if (got == 0) {
                *outRead = done;
                m_exhausted = done == 0;
                return done != 0;
            }
            done += uint64_t(got);
            if (!counted)
                break;
        }
        *outRead = done;
        return true;
    }

    // The read-ahead of small reads, made at the first one.
    static constexpr size_t kAhead = 0x10000;

    int m_fd;
    bool m_owned;
    bool m_childInput = false;
    uint8_t* m_ahead = nullptr;
    size_t m_aheadStart = 0, m_aheadEnd = 0;
    bool m_putBack = false;  // a byte was put back since the last read: one at a time
    Backlog* m_backlog = nullptr;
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

ZRIOHandle* ZRPlatformPipeChildInputHandleCreate(int fd)
{
    auto* handle = new (std::nothrow) PipeHandle(fd, true);
    int flags = ::fcntl(fd, F_GETFL);
    if (handle == nullptr || flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        delete handle;
        ::close(fd);
        return nullptr;
    }
    handle->MarkChildInput();
    return handle;
}

bool ZRPlatformPipePairCreate(int inputFd, int outputFd, ZRIOHandle** outWrite, ZRIOHandle** outRead)
{
    auto* writer = new (std::nothrow) PipeHandle(inputFd, true);
    auto* reader = new (std::nothrow) PipeHandle(outputFd, true);
    auto* backlog = new (std::nothrow) Backlog(outputFd);
    int flags = ::fcntl(inputFd, F_GETFL);
    if (writer == nullptr || reader == nullptr || backlog == nullptr || flags < 0 ||
        ::fcntl(inputFd, F_SETFL, flags | O_NONBLOCK) != 0) {
        delete writer;
        delete reader;
        delete backlog;
        ::close(inputFd);
        ::close(outputFd);
        return false;
    }
    writer->Pair(backlog);
    writer->MarkChildInput();
    reader->Pair(backlog);
    *outWrite = writer;
    *outRead = reader;
    return true;
}

ZRIOHandle* ZRPlatformStandardHandleCreate(int fd)
{
    if (fd < 0 || fd > 2 || ::fcntl(fd, F_GETFD) < 0)
        return nullptr;
    return new (std::nothrow) PipeHandle(fd, false);
}
