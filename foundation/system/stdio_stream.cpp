// Stream values over C library streams: streams over files, and the cached streams over the
// process's standard output, input and error. A read either delivers every byte asked for or
// leaves the caller's buffer untouched. A file stream holds an exclusive lock on its file while
// it lives, so no other stream of this layer opens the file meanwhile. The standard streams are
// flushed, never closed, when their values die: the process and its runtime keep writing to them.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "system_private.h"

namespace {

// Implements the stream callbacks over a C FILE pointer kept in each stream's extra bytes.
// ZRSFileCreateStream opens, checks and locks a file before wrapping it, while GetStandard wraps
// the process's streams once and caches them in s_standard. Both kinds share the same read, write,
// tell and seek functions and differ in what happens on destruction. Failures are raised through
// the two error types held here, so ZRSStandardStreamInitialize must run before any stream is
// used.
ZRTypeInfoRef s_streamIOError = nullptr;
ZRTypeInfoRef s_streamEndOfFile = nullptr;

struct ErrorTypeRow {
    ZRTypeInfoRef* m_slot;
    const char* m_name;
    const char* m_message;
};

constexpr ErrorTypeRow kStreamErrorTypes[] = {
    {&s_streamIOError, "com.quorvane.stream.IOError", "Stream input/output error: %{description}"},
    {&s_streamEndOfFile, "com.quorvane.stream.EndOfFileError", "Reached end of file while reading from stream"},
};

// Standard output, input and error, in that order.
ZRStreamRef s_standard[3] = {};

// Returns a reference to the slot, so that callers can set or clear the pointer as well as read
// it.
FILE*& FileOf(ZRStreamRef stream)
{
    return *static_cast<FILE**>(ZRStreamGetExtraBytesPtr(stream));
}

// Closing the file also closes its descriptor, which gives up the lock taken in
// ZRSFileCreateStream.
void CloseFile(ZRStreamRef stream)
{
    if (FILE* file = std::exchange(FileOf(stream), nullptr); file != nullptr)
        std::fclose(file);
}

void FlushFile(ZRStreamRef stream)
{
    std::fflush(FileOf(stream));
}

// The end flag is set only by a read that ran into the end. After reading exactly the last byte,
// or on an empty file not yet read, this still answers false.
bool FileIsFinished(ZRStreamRef stream, bool* out)
{
    *out = std::feof(FileOf(stream)) != 0;
    return true;
}

constexpr size_t kSmallRead = 256;

// Reads into a staging block and copies to the caller only when complete. With 4 bytes left and 10
// asked for, fread delivers 4, the end-of-file error is raised and the buffer is unchanged, but
// the stream has moved past those 4 bytes. A count of zero succeeds without reading.
bool FileRead(ZRStreamRef stream, void* buffer, uint64_t count)
{
    FILE* file = FileOf(stream);
    uint8_t small[kSmallRead];
    void* staging = small;
    // Up to 256 bytes fit the stack array; from 257 on the block is allocated and must be freed
    // below.
    if (count > kSmallRead && !ZRMemoryAllocate(count, &staging))
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(staging);
    bool done = true;
    // Cleared so that a failure which sets no errno is reported as "Unknown error" and not with a
    // stale value.
    errno = 0;
    for (uint64_t total = 0; total < count;) {
        total += std::fread(bytes + total, 1, count - total, file);
        if (total == count)
            break;
        if (std::feof(file)) {
            done = ZRSStreamThrowEndOfFile();
            break;
        }
        // Saved before clearerr and the raising of the error, which may change errno. An
        // interrupted read continues from total, keeping the bytes already staged.
        int error = errno;
        std::clearerr(file);
        if (error != EINTR) {
            done = ZRSStreamThrowIOError("Failed to read from stream: %{description}", error);
            break;
        }
        errno = 0;
    }
    if (done && count != 0)
        std::memcpy(buffer, bytes, count);
    if (staging != small)
        ZRMemoryDeallocate(staging);
    return done;
}

// Unlike a read, a write is not all or nothing: bytes accepted before an error stay written.
// Success means the C library has taken all bytes; for a buffered file they may reach the system
// later.
bool FileWrite(ZRStreamRef stream, const void* bytes, uint64_t count)
{
    FILE* file = FileOf(stream);
    errno = 0;
    for (uint64_t total = 0; total < count;) {
        total += std::fwrite(static_cast<const uint8_t*>(bytes) + total, 1, count - total, file);
        if (total == count)
            break;
        int error = errno;
        std::clearerr(file);
        if (error != EINTR)
            return ZRSStreamThrowIOError("Failed to write to stream: %{description}", error);
        errno = 0;
    }
    return true;
}

bool FileTell(ZRStreamRef stream, uint64_t* out)
{
    off_t position = ftello(FileOf(stream));
    if (position < 0)
        return ZRSStreamThrowIOError("Failed to get position in stream: %{description}", errno);
    *out = uint64_t(position);
    return true;
}

bool FileSeek(ZRStreamRef stream, uint64_t position)
{
    // A larger value would turn negative as off_t, so it is refused with the error the system
    // gives for a bad offset.
    if (position > uint64_t(INT64_MAX))
        return ZRSStreamThrowIOError("Failed to seek in stream: %{description}", EINVAL);
    if (fseeko(FileOf(stream), off_t(position), SEEK_SET) != 0)
        return ZRSStreamThrowIOError("Failed to seek in stream: %{description}", errno);
    return true;
}

constexpr ZRStreamCallbacks kFileCallbacks = {
    .destroy = CloseFile,
    .isFinished = FileIsFinished,
    .getAvailableForRead = nullptr,
    .read = FileRead,
    .getAvailableForWrite = nullptr,
    .write = FileWrite,
    .skip = nullptr,
    .mark = nullptr,
    .reset = nullptr,
    .tell = FileTell,
    .seek = FileSeek,
};

// Same as kFileCallbacks except for destroy, which flushes and leaves the FILE open.
constexpr ZRStreamCallbacks kStandardCallbacks = {
    .destroy = FlushFile,
    .isFinished = FileIsFinished,
    .getAvailableForRead = nullptr,
    .read = FileRead,
    .getAvailableForWrite = nullptr,
    .write = FileWrite,
    .skip = nullptr,
    .mark = nullptr,
    .reset = nullptr,
    .tell = FileTell,
    .seek = FileSeek,
};

// On failure the file still belongs to the caller, which must close it if it opened it.
bool CreateOverFile(const ZRStreamCallbacks* callbacks, FILE* file, ZRStreamRef* out)
{
    ZRStreamRef stream;
    if (!ZRStreamCreate(callbacks, sizeof(FILE*), &stream))
        return false;
    FileOf(stream) = file;
    *out = stream;
    return true;
}

// How a mode opens its file: the flags of open(2), whether to empty the file once it is ours,
// and the C stream's mode.
struct OpenForm {
    int m_flags;
    // Needed because fdopen, unlike fopen, does not empty the file for a "w" mode.
    bool m_truncate;
    const char* m_streamMode;
};

// Write alone creates or empties the file; with Create, O_EXCL makes an existing file an error, so
// there is nothing to empty. Read with Write keeps the contents. Read alone ignores Create and
// Append.
OpenForm OpenFormOf(uint32_t mode)
{
    bool create = (mode & kZRSFileOpenModeCreate) != 0, append = (mode & kZRSFileOpenModeAppend) != 0;
    int common = O_CLOEXEC | O_NOCTTY | (append ? O_APPEND : 0);
    if ((mode & kZRSFileOpenModeRead) != 0 && (mode & kZRSFileOpenModeWrite) != 0)
        return {O_RDWR | O_CREAT | (create ? O_EXCL : 0) | common, false, append ? "ab+" : "rb+"};
    if ((mode & kZRSFileOpenModeRead) != 0)
        return {O_RDONLY | O_CLOEXEC | O_NOCTTY, false, "r"};
    return {O_WRONLY | O_CREAT | (create ? O_EXCL : 0) | common, !create && !append, append ? "ab" : "wb"};
}

bool GetStandard(size_t slot, FILE* file, ZRStreamRef* out)
{
    ZRStreamRef& cached = s_standard[slot];
    // Also wraps anew when the C variable, such as stdout, has come to point to another FILE.
    if (cached == nullptr || FileOf(cached) != file) {
        std::setvbuf(file, nullptr, _IONBF, 0);
        // The slot is nulled before the new stream is made, so a failure leaves no released value
        // in the cache.
        ZRValueRelease(std::exchange(cached, nullptr));
        if (!CreateOverFile(&kStandardCallbacks, file, &cached))
            return false;
    }
    *out = ZRRetain(cached);
    return true;
}

}  // namespace

bool ZRSStreamThrowIOError(const char* message, int errnoValue)
{
    return ZRSErrorThrowWithInfo(s_streamIOError, message, errnoValue, nullptr, nullptr);
}

bool ZRSStreamThrowEndOfFile()
{
    return ZRErrorCreateAndThrow(s_streamEndOfFile, nullptr);
}

bool ZRSStreamCreateWithFILE(FILE* file, ZRStreamRef* out)
{
    return CreateOverFile(&kFileCallbacks, file, out);
}

// A mode with neither Read nor Write fails without raising an error here.
bool ZRSFileCreateStream(ZRStringRef path, uint32_t mode, ZRStreamRef* out)
{
    if ((mode & (kZRSFileOpenModeRead | kZRSFileOpenModeWrite)) == 0)
        return false;
    ZRSNativePath native;
    if (!ZRSFilePathToNative(path, &native))
        return false;
    constexpr const char* kOpenFailed = "Failed to open file '%{path}': %{description}";
    OpenForm form = OpenFormOf(mode);
    // A file this open creates may be read-only by the umask and is still written.
    bool writes = (mode & kZRSFileOpenModeWrite) != 0;
    struct stat before;
    // Must come before open, which may create the file. The check matters for a privileged user,
    // whom open lets write to a read-only file.
    bool existed = writes && stat(native.Get(), &before) == 0;
    int fd = open(native.Get(), form.m_flags, 0666);
    if (fd < 0)
        return ZRSFileThrowCError(native.Get(), kOpenFailed, errno);
    // The file is emptied only once the lock shows no other stream holds it.
    struct stat status;
    int error = 0;
    // The first failing step supplies the error and skips the rest. Directories need their own
    // test because a read-only open of one succeeds. LOCK_NB makes a held lock fail at once
    // instead of waiting, and only regular files are truncated, since ftruncate refuses devices
    // such as /dev/null.
    if (fstat(fd, &status) != 0)
        error = errno;
    else if (S_ISDIR(status.st_mode))
        error = EISDIR;
    else if (existed && S_ISREG(status.st_mode) && ZRSFileModeIsReadOnly(status.st_mode))
        error = EACCES;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno;
    else if (form.m_truncate && S_ISREG(status.st_mode) && ftruncate(fd, 0) != 0)
        error = errno;
    // Once fdopen succeeds the FILE owns the descriptor: failures before that use close, later
    // ones fclose.
    FILE* file = error == 0 ? fdopen(fd, form.m_streamMode) : nullptr;
    if (file == nullptr) {
        if (error == 0)
            error = errno;
        close(fd);
        return ZRSFileThrowCError(native.Get(), kOpenFailed, error);
    }
    if (!ZRSStreamCreateWithFILE(file, out)) {
        std::fclose(file);
        return false;
    }
    return true;
}

bool ZRSStreamGetStandardOutput(ZRStreamRef* out)
{
    return GetStandard(0, stdout, out);
}

bool ZRSStreamGetStandardInput(ZRStreamRef* out)
{
    return GetStandard(1, stdin, out);
}

bool ZRSStreamGetStandardError(ZRStreamRef* out)
{
    return GetStandard(2, stderr, out);
}

bool ZRSStandardStreamInitialize()
{
    for (ZRStreamRef& slot : s_standard)
        slot = nullptr;
    for (const ErrorTypeRow& row : kStreamErrorTypes) {
        ZRStringRef message = ZRSTR(row.m_message);
        if (message == nullptr ||
            !ZRNamedErrorTypeInfoCreate(ZRNAME(row.m_name), ZRNAME("stdio"), message, row.m_slot))
            return false;
    }
    return true;
}

void ZRSStandardStreamFinalize()
{
    // Drops only the cache's references; a stream that a caller still holds lives on.
    for (ZRStreamRef& slot : s_standard)
        ZRValueRelease(std::exchange(slot, nullptr));
    for (const ErrorTypeRow& row : kStreamErrorTypes)
        ZRValueRelease(std::exchange(*row.m_slot, nullptr));
}
