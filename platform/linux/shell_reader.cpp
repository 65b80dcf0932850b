// The shell reader thread. It sleeps in poll on the pipe for at most 100 milliseconds at a time,
// so data is taken as soon as it arrives and the child's end is seen within a tenth of a second.
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <new>
#include <thread>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "platform/process.h"
#include "platform/shell_reader.h"
#include "platform/wait.h"

struct ZRPlatformShellReaderRecord {
    int fd;
    int32_t pid;
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    uint8_t* bytes = nullptr;
    size_t length = 0;
    size_t capacity = 0;
    bool complete = true;
};

namespace {

constexpr size_t kBlock = 0x4000;

// Makes room for kBlock more bytes; false when memory runs out.
bool Reserve(ZRPlatformShellReaderRecord* record)
{
    if (record->capacity - record->length >= kBlock)
        return true;
    size_t capacity = record->capacity == 0 ? kBlock * 4 : record->capacity * 2;
    void* grown;
    if (!ZRMemoryReallocate(record->bytes, capacity, &grown)) {
        ZRErrorReset();
        return false;
    }
    record->bytes = static_cast<uint8_t*>(grown);
    record->capacity = capacity;
    return true;
}

// Reads what waits; false at the end of the pipe or on an error.
bool Drain(ZRPlatformShellReaderRecord* record)
{
    for (;;) {
        int waiting = 0;
        if (::ioctl(record->fd, FIONREAD, &waiting) != 0)
            return false;
        if (waiting == 0)
            return true;
        uint8_t discard[512];
        uint8_t* target = discard;
        size_t room = sizeof discard;
        if (record->complete && Reserve(record)) {
            target = record->bytes + record->length;
            room = record->capacity - record->length;
        } else {
            record->complete = false;
        }
        ssize_t got = ::read(record->fd, target, room);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        if (target != discard)
            record->length += size_t(got);
    }
}

void Run(ZRPlatformShellReaderRecord* record)
{
    while (!record->stop.load()) {
        pollfd probe{record->fd, POLLIN, 0};
        int ready = ::poll(&probe, 1, 100);
        if (ready < 0 && errno != EINTR)
            break;
        if (!Drain(record))
            break;
        if (ready > 0 && (probe.revents & (POLLHUP | POLLERR)) != 0) {
            // The writers are gone: take what the hang-up left and stop.
            Drain(record);
            break;
        }
        if (ZRPlatformProcessHasEnded(record->pid)) {
            Drain(record);
            break;
        }
    }
    record->done.store(true);
    ZRPlatformWake();
}

}  // namespace

bool ZRPlatformShellReaderStart(int fd, int32_t pid, ZRPlatformShellReader* out)
{
    auto* record = new (std::nothrow) ZRPlatformShellReaderRecord;
    if (record == nullptr) {
        ::close(fd);
        return ZRErrorThrowOutOfMemory();
    }
    record->fd = fd;
    record->pid = pid;
    try {
        record->thread = std::thread(Run, record);
    } catch (...) {
        ::close(fd);
        delete record;
        return ZRErrorThrowOutOfMemory();
    }
    *out = record;
    return true;
}

bool ZRPlatformShellReaderIsDone(ZRPlatformShellReader reader)
{
    return reader->done.load();
}

void ZRPlatformShellReaderFinish(ZRPlatformShellReader reader, void** outBytes, size_t* outLength,
                                 bool* outComplete)
{
    reader->stop.store(true);
    reader->thread.join();
    ::close(reader->fd);
    *outBytes = reader->bytes;
    *outLength = reader->length;
    *outComplete = reader->complete;
    delete reader;
}
