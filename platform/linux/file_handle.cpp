// Files as I/O handles over POSIX descriptors, and read-only mappings of whole files. A read asks
// for at most 4 MiB per call and stops early only at the end of the file, which it reports through
// the exhausted flag; a byte put back is held and delivered first by the next read. Files opened
// for reading alone read ahead into a buffer, so that reading them a byte at a time costs no
// system call per byte; seeks and positions count the bytes read ahead as not yet read. A write
// through another of the engine's handles of the same file makes what a reader holds read ahead
// stale: the reader's next sync lets go of it, so reads see the file as it now is.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "platform/clock.h"
#include "platform/file_handle.h"
#include "platform/io_handle.h"
#include "platform/pipe_handle.h"
#include "descriptor_write.h"
#include "serial_speed.h"

namespace {

constexpr uint64_t kReadChunk = 0x400000;
constexpr uint32_t kReadAhead = 0x10000;

class FileHandle;

// The handles of regular files that read ahead, so that a write can tell them of its file.
std::mutex g_readersLock;
std::vector<FileHandle*> g_readers;

void MarkReadersStale(dev_t device, ino_t inode, const FileHandle* writer);

class FileHandle final : public ZRIOHandle {
public:
    FileHandle(int fd, uint8_t* readAhead) : m_fd(fd), m_buffer(readAhead) {}

    // The file this handle reads or writes, when it is a regular file; a reader that reads ahead
    // is registered to hear of writes to it.
    void SetFile(const struct stat& info)
    {
        if (!S_ISREG(info.st_mode))
            return;
        m_device = info.st_dev;
        m_inode = info.st_ino;
        m_regular = true;
        if (m_buffer == nullptr)
            return;
        std::lock_guard<std::mutex> lock(g_readersLock);
        g_readers.push_back(this);
        m_registered = true;
    }

    bool Reads(dev_t device, ino_t inode) const { return m_device == device && m_inode == inode; }

    void MarkStale() { m_stale.store(true, std::memory_order_relaxed); }

    void Close() override
    {
        if (m_registered) {
            std::lock_guard<std::mutex> lock(g_readersLock);
            g_readers.erase(std::find(g_readers.begin(), g_readers.end(), this));
        }
        ::close(m_fd);
        ZRMemoryDeallocate(m_buffer);
        delete this;
    }

    bool IsExhausted() override { return m_exhausted; }

    bool Read(void* buffer, uint64_t count, uint64_t* outRead) override
    {
        auto* bytes = static_cast<uint8_t*>(buffer);
        uint64_t done = 0;
        if (count != 0 && m_heldByte >= 0) {
            bytes[done++] = uint8_t(m_heldByte);
            m_heldByte = -1;
        }
        while (done < count) {
            if (m_buffer != nullptr) {
                uint64_t buffered = m_bufferLength - m_bufferOffset;
                if (buffered != 0) {
                    uint64_t take = buffered < count - done ? buffered : count - done;
                    std::memcpy(bytes + done, m_buffer + m_bufferOffset, size_t(take));
                    m_bufferOffset += uint32_t(take);
                    done += take;
                    continue;
                }
                if (count - done < kReadAhead) {
                    ssize_t got = ::read(m_fd, m_buffer, kReadAhead);
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got < 0) {
                        *outRead = done;
                        return false;
                    }
                    if (got == 0)
                        break;
                    m_bufferLength = uint32_t(got);
                    m_bufferOffset = 0;
                    continue;
                }
            }
            uint64_t want = count - done < kReadChunk ? count - done : kReadChunk;
            ssize_t got = ::read(m_fd, bytes + done, size_t(want));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                *outRead = done;
                return false;
            }
            if (got == 0)
                break;
            done += uint64_t(got);
        }
        m_exhausted = done < count;
        *outRead = done;
        return true;
    }

    bool Write(const void* data, uint64_t count) override
    {
        ReturnUnread();
        const bool written = m_serialLine ? WriteToLine(static_cast<const uint8_t*>(data), count)
                                          : ZRPlatformWriteAll(m_fd, data, count);
        // Even a write that failed part way may have changed the file.
        if (m_regular)
            MarkReadersStale(m_device, m_inode, this);
        return written;
    }

    void MarkSerialLine() { m_serialLine = true; }

    bool Seek(int64_t offset, int32_t origin) override
    {
        int whence = origin > 0 ? SEEK_SET : origin == 0 ? SEEK_CUR : SEEK_END;
        // A held byte and the bytes read ahead were already taken from the file: a relative seek
        // counts from before them.
        if (whence == SEEK_CUR)
            offset -= int64_t(m_bufferLength - m_bufferOffset) + (m_heldByte >= 0 ? 1 : 0);
        if (::lseek(m_fd, off_t(offset), whence) < 0)
            return false;
        m_bufferLength = m_bufferOffset = 0;
        m_heldByte = -1;
        m_exhausted = false;
        return true;
    }

    bool Truncate() override
    {
        ReturnUnread();
        off_t position = ::lseek(m_fd, 0, SEEK_CUR);
        const bool cut = position >= 0 && ::ftruncate(m_fd, position) == 0;
        if (cut && m_regular)
            MarkReadersStale(m_device, m_inode, this);
        return cut;
    }

    // A file read ahead knows where it stands: there is nothing to ask the system, unless the
    // file was written since and what was read ahead must be read again.
    bool Sync() override
    {
        if (m_buffer == nullptr)
            return ::lseek(m_fd, 0, SEEK_CUR) >= 0;
        if (m_stale.exchange(false, std::memory_order_relaxed)) {
            const uint32_t ahead = m_bufferLength - m_bufferOffset;
            if (ahead != 0 && ::lseek(m_fd, -off_t(ahead), SEEK_CUR) < 0)
                return false;
            m_bufferLength = m_bufferOffset = 0;
            m_exhausted = false;
        }
        return true;
    }

    bool Flush() override
    {
        // Pipes and terminals have nothing to flush to a disk.
        return ::fsync(m_fd) == 0 || errno == EINVAL || errno == EROFS;
    }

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
        if (position < 0)
            return 0;
        uint64_t ahead = uint64_t(m_bufferLength - m_bufferOffset) + (m_heldByte >= 0 ? 1 : 0);
        return uint64_t(position) > ahead ? uint64_t(position) - ahead : 0;
    }

    void* GetFilePointer() override { return nullptr; }

    uint64_t GetFileSize() override
    {
        struct stat info;
        return ::fstat(m_fd, &info) == 0 ? uint64_t(info.st_size) : 0;
    }

    bool TakeBuffer(void**, uint64_t*) override { return false; }

    bool Peek(const uint8_t** outBytes, uint64_t* outCount) override
    {
        // A held byte is not in the buffer: such a handle shows nothing.
        if (m_buffer == nullptr || m_heldByte >= 0)
            return false;
        while (m_bufferOffset == m_bufferLength) {
            ssize_t got = ::read(m_fd, m_buffer, kReadAhead);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            m_bufferLength = uint32_t(got);
            m_bufferOffset = 0;
            if (got == 0)
                break;
        }
        *outBytes = m_buffer + m_bufferOffset;
        *outCount = m_bufferLength - m_bufferOffset;
        return true;
    }

private:
    // A byte put back and the bytes read ahead were already taken from the file: writing starts
    // where the reader stands. A device that cannot step back keeps them for the next read.
    void ReturnUnread()
    {
        const off_t unread = off_t(m_bufferLength - m_bufferOffset) + (m_heldByte >= 0 ? 1 : 0);
        if (unread != 0 && ::lseek(m_fd, -unread, SEEK_CUR) >= 0) {
            m_heldByte = -1;
            m_bufferLength = m_bufferOffset = 0;
        }
    }

    // A line whose flow control holds the bytes back (a device unplugged, a peer that stopped
    // reading) would hold the engine for ever: a write fails once the line has taken none of it
    // for kZRSerialWriteTimeout, with an unknown part written. A slow line that keeps taking
    // bytes is waited for.
    bool WriteToLine(const uint8_t* bytes, uint64_t count)
    {
        const int flags = ::fcntl(m_fd, F_GETFL);
        if (flags < 0 || ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) != 0)
            return false;
        auto deadline = [] { return ZRPlatformClockNow() + uint64_t(kZRSerialWriteTimeout * 1e6); };
        uint64_t giveUp = deadline();
        bool written = true;
        while (count != 0 && written) {
            constexpr uint64_t kPiece = 0x400000;
            ssize_t put = ::write(m_fd, bytes, size_t(count < kPiece ? count : kPiece));
            if (put > 0) {
                bytes += put;
                count -= uint64_t(put);
                giveUp = deadline();
            } else if (put == 0 || errno != EINTR) {
                pollfd wanted{m_fd, POLLOUT, 0};
                written = (put == 0 || errno == EAGAIN) && ZRPlatformClockNow() < giveUp &&
                          (ZRPlatformPollUntil(&wanted, 1, giveUp) >= 0 || errno == EINTR);
            }
        }
        const int error = errno;
        ::fcntl(m_fd, F_SETFL, flags);
        errno = error;
        return written;
    }

    int m_fd;
    uint8_t* m_buffer;  // read-ahead of files opened for reading, or regular files for update, else null
    uint32_t m_bufferLength = 0;
    uint32_t m_bufferOffset = 0;
    int32_t m_heldByte = -1;
    bool m_exhausted = false;
    bool m_serialLine = false;  // writes give up after kZRSerialWriteTimeout
    bool m_regular = false;     // m_device and m_inode name the regular file it reads or writes
    bool m_registered = false;  // in g_readers
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::atomic<bool> m_stale{false};  // the file was written since the bytes were read ahead
};

void MarkReadersStale(dev_t device, ino_t inode, const FileHandle* writer)
{
    std::lock_guard<std::mutex> lock(g_readersLock);
    for (FileHandle* reader : g_readers)
        if (reader != writer && reader->Reads(device, inode))
            reader->MarkStale();
}

bool KindWrites(ZRPlatformFileOpenKind kind)
{
    return kind != kZRPlatformFileOpenRead;
}

}  // namespace

ZRIOHandle* ZRPlatformFileHandleOpen(const char* path, ZRPlatformFileOpenKind kindAndFlags)
{
    const bool pipesTakeWhatWaits = (kindAndFlags & kZRPlatformFileOpenPipesTakeWhatWaits) != 0;
    const auto kind = ZRPlatformFileOpenKind(kindAndFlags & ~kZRPlatformFileOpenPipesTakeWhatWaits);
    int flags = O_CLOEXEC;
    switch (kind) {
    case kZRPlatformFileOpenRead: flags |= O_RDONLY; break;
    case kZRPlatformFileOpenWrite: flags |= O_WRONLY | O_CREAT; break;
    case kZRPlatformFileOpenUpdate: flags |= O_RDWR | O_CREAT; break;
    case kZRPlatformFileOpenAppend: flags |= O_WRONLY | O_CREAT; break;
    case kZRPlatformFileOpenReadWriteNew: flags |= O_RDWR | O_CREAT; break;
    default: return nullptr;
    }
    // Opening a named pipe for reading would wait for a writer, maybe for ever (a writer on the
    // other side may itself wait for this engine): the open does not wait, the reads then do.
    if (kind == kZRPlatformFileOpenRead)
        flags |= O_NONBLOCK;
    int fd = ::open(path, flags, 0666);
    if (fd < 0)
        return nullptr;
    if (kind == kZRPlatformFileOpenRead)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Why a refused file is refused, left in errno: the engine reports it as the system error.
    struct stat info;
    int reason = 0;
    if (::fstat(fd, &info) != 0)
        reason = errno;
    else if (S_ISDIR(info.st_mode))
        reason = EISDIR;
    else if (KindWrites(kind) && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0)
        reason = EACCES;
    // Truncate only after the checks, so that a refused file keeps its bytes.
    bool truncates = kind == kZRPlatformFileOpenWrite || kind == kZRPlatformFileOpenReadWriteNew;
    if (reason == 0 && truncates && S_ISREG(info.st_mode)) {
        if (::ftruncate(fd, 0) != 0)
            reason = errno;
        else
            MarkReadersStale(info.st_dev, info.st_ino, nullptr);
    }
    const bool refused = reason != 0;
    // Scripts' reads wait in steps of their own: a blocking read would hold the engine until a
    // writer came, or for ever when the engine is itself one of the writers.
    if (!refused && pipesTakeWhatWaits && S_ISFIFO(info.st_mode))
        return ZRPlatformPipeHandleCreate(fd);
    // A regular file open for update reads ahead too: a write first gives back what was read ahead.
    const bool readsAhead =
        kind == kZRPlatformFileOpenRead || (kind == kZRPlatformFileOpenUpdate && S_ISREG(info.st_mode));
    void* readAhead = nullptr;
    if (!refused && readsAhead && !ZRMemoryAllocate(kReadAhead, &readAhead)) {
        ZRErrorReset();
        readAhead = nullptr;
    }
    FileHandle* handle = refused ? nullptr : new (std::nothrow) FileHandle(fd, static_cast<uint8_t*>(readAhead));
    if (handle == nullptr) {
        ZRMemoryDeallocate(readAhead);
        ::close(fd);
        errno = refused ? reason : ENOMEM;
        return nullptr;
    }
    handle->SetFile(info);
    return handle;
}

namespace {

bool SpeedOf(uint32_t baud, speed_t* out)
{
    struct Row { uint32_t baud; speed_t speed; };
    static constexpr Row kSpeeds[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
        {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
        {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
        {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
        {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
    };
    for (const Row& row : kSpeeds) {
        if (row.baud == baud) {
            *out = row.speed;
            return true;
        }
    }
    return false;
}

// Raises (1) or drops (0) a modem line; -1, or a device that has no modem lines, leaves it.
bool SetModemLine(int fd, int bit, int8_t state)
{
    if (state < 0 || ::ioctl(fd, state != 0 ? TIOCMBIS : TIOCMBIC, &bit) == 0)
        return true;
    return errno == ENOTTY || errno == EINVAL;
}

bool ApplySerialSettings(int fd, const ZRPlatformSerialSettings& settings)
{
    struct termios line;
    if (!settings.valid || ::tcgetattr(fd, &line) != 0)
        return false;
    // What the settings leave out (0) stays as the line has it.
    speed_t speed = ::cfgetospeed(&line);
    // A speed without a name goes to the driver as a number once the rest is set.
    const bool numbered = settings.baud != 0 && !SpeedOf(settings.baud, &speed);
    if ((settings.dataBits != 0 && (settings.dataBits < 5 || settings.dataBits > 8)) ||
        (settings.stopBits != 0 && settings.stopBits != 1 && settings.stopBits != 2))
        return false;
    const tcflag_t kParityBits = PARENB | PARODD | CMSPAR;
    tcflag_t size = line.c_cflag & CSIZE;
    tcflag_t parity = line.c_cflag & kParityBits;
    tcflag_t stop = line.c_cflag & CSTOPB;
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    if (settings.dataBits != 0)
        size = kSizes[settings.dataBits - 5];
    switch (settings.parity) {
    case 0: break;
    case 'N': parity = 0; break;
    case 'E': parity = PARENB; break;
    case 'O': parity = PARENB | PARODD; break;
    case 'M': parity = PARENB | PARODD | CMSPAR; break;
    case 'S': parity = PARENB | CMSPAR; break;
    default: return false;
    }
    if (settings.stopBits != 0)
        stop = settings.stopBits == 2 ? CSTOPB : 0;
    ::cfmakeraw(&line);
    line.c_cflag &= ~tcflag_t(CSIZE | kParityBits | CSTOPB | CRTSCTS);
    line.c_cflag |= CREAD | CLOCAL | size | parity | stop | (settings.hardwareFlow ? CRTSCTS : 0);
    if (settings.softwareFlow)
        line.c_iflag |= IXON | IXOFF;
    // Reads return at once with what is waiting, as the other streams scripts read do.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (::cfsetispeed(&line, speed) != 0 || ::cfsetospeed(&line, speed) != 0 || ::tcsetattr(fd, TCSANOW, &line) != 0 ||
        (numbered && !ZRPlatformSetSerialSpeed(fd, settings.baud)))
        return false;
    return SetModemLine(fd, TIOCM_DTR, settings.dtr) && SetModemLine(fd, TIOCM_RTS, settings.rts);
}

}  // namespace

ZRIOHandle* ZRPlatformDeviceOpen(const char* path, ZRPlatformFileOpenKind kind, const ZRPlatformSerialSettings* settings,
                                 bool* outRefused)
{
    *outRefused = false;
    int flags = O_CLOEXEC | O_NOCTTY;
    switch (kind) {
    case kZRPlatformFileOpenRead: flags |= O_RDONLY; break;
    case kZRPlatformFileOpenWrite:
    case kZRPlatformFileOpenAppend: flags |= O_WRONLY; break;
    case kZRPlatformFileOpenUpdate:
    case kZRPlatformFileOpenReadWriteNew: flags |= O_RDWR; break;
    default: return nullptr;
    }
    // The open does not wait: a serial line without carrier would hold it until a modem
    // answered, and a named pipe read until a writer came. Reads and writes then wait as usual.
    struct stat info;
    const bool atOnce = kind == kZRPlatformFileOpenRead || (::stat(path, &info) == 0 && S_ISCHR(info.st_mode));
    int fd = ::open(path, flags | (atOnce ? O_NONBLOCK : 0));
    if (fd < 0)
        return nullptr;
    if (atOnce)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    if (settings != nullptr && ::isatty(fd) && !ApplySerialSettings(fd, *settings)) {
        ::close(fd);
        *outRefused = true;
        return nullptr;
    }
    void* readAhead = nullptr;
    if (kind == kZRPlatformFileOpenRead && !ZRMemoryAllocate(kReadAhead, &readAhead)) {
        ZRErrorReset();
        readAhead = nullptr;
    }
    auto* handle = new (std::nothrow) FileHandle(fd, static_cast<uint8_t*>(readAhead));
    if (handle == nullptr) {
        ZRMemoryDeallocate(readAhead);
        ::close(fd);
    } else if (settings != nullptr && ::isatty(fd)) {
        handle->MarkSerialLine();
    } else {
        handle->SetFile(info);
    }
    return handle;
}

bool ZRPlatformStandardInputIsTerminal()
{
    return ::isatty(STDIN_FILENO) != 0;
}

bool ZRPlatformFileMap(const char* path, const void** outBytes, uint64_t* outLength)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    void* bytes = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (bytes == MAP_FAILED)
        return false;
    *outBytes = bytes;
    *outLength = uint64_t(info.st_size);
    return true;
}

void ZRPlatformFileUnmap(const void* bytes, uint64_t length)
{
    ::munmap(const_cast<void*>(bytes), size_t(length));
}

bool ZRPlatformFileExists(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0;
}

bool ZRPlatformFileIsFolder(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

bool ZRPlatformFileIsReadOnly(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool ZRPlatformFileIsLink(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0 && S_ISLNK(status.st_mode);
}

namespace {

int s_linkErrorForTesting = 0;

}  // namespace

ZRPlatformLinkResult ZRPlatformFileLink(const char* existing, const char* newPath)
{
    int error = s_linkErrorForTesting;
    if (error == 0 && link(existing, newPath) == 0)
        return kZRPlatformLinkMade;
    if (error == 0)
        error = errno;
    // FAT and many network file systems answer EPERM for any hard link.
    if (error == EPERM || error == EXDEV || error == EOPNOTSUPP || error == ENOTSUP)
        return kZRPlatformLinkUnsupported;
    return kZRPlatformLinkFailed;
}

void ZRPlatformFileSetLinkErrorForTesting(int error)
{
    s_linkErrorForTesting = error;
}

bool ZRPlatformFileRemove(const char* path)
{
    struct stat status;
    return lstat(path, &status) == 0 && !S_ISDIR(status.st_mode) && unlink(path) == 0;
}
