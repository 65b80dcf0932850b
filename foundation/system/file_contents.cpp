// Whole-file reads and safe whole-file writes.
//
// The safe write never leaves a partly written file under the target's name: the bytes go to a
// new hidden file in the target's own folder (so the rename never crosses file systems), reach
// the disk, and that file is renamed over the target. A target that is read-only (no write bit)
// or held by a file stream of this layer is refused at the rename, so that marking a file
// read-only or holding it open protects it. Every failure removes the temporary file. Writes made
// in pieces take the same road; only devices and pipes, which cannot be replaced, are written in
// place.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "system_private.h"

// One safe write under way: where it lands and the new file the bytes go to first (none when a
// device or pipe is written in place).
struct ZRSFileReplacement {
    ZRSNativePath given;
    ZRSNativePath linked;
    ZRSNativePath temp;
    const char* target = nullptr;
    int fd = -1;
    bool exists = false;
    struct stat status {};
};

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }

    int Get() const { return m_fd; }
    // Closes now; the C library's error when the close fails, else 0.
    int Close()
    {
        if (m_fd < 0)
            return 0;
        int result = close(std::exchange(m_fd, -1));
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

constexpr size_t kReadChunk = 65536;

// Reads the rest of fd into a growing block. The size is only the first guess: files that are
// not regular report none, and any file may change while it is read. One byte of room beyond the
// guess lets the read that finds the end need no larger block.
bool ReadAll(const char* path, int fd, size_t sizeHint, void** outBytes, size_t* outLength)
{
    size_t capacity = sizeHint + 1, length = 0;
    void* block;
    if (!ZRMemoryAllocate(capacity, &block))
        return false;
    for (;;) {
        if (length == capacity) {
            if (length > UINT32_MAX)
                break;
            size_t grownCapacity = capacity + (capacity < kReadChunk ? kReadChunk : capacity);
            void* grown;
            if (!ZRMemoryReallocate(block, grownCapacity, &grown)) {
                ZRMemoryDeallocate(block);
                return false;
            }
            block = grown;
            capacity = grownCapacity;
        }
        ssize_t count = read(fd, static_cast<char*>(block) + length, capacity - length);
        if (count == 0)
            break;
        if (count < 0) {
            int error = errno;
            if (error == EINTR)
                continue;
            ZRMemoryDeallocate(block);
            return ZRSFileThrowCError(path, "Failed to read from file '%{path}': %{description}", error);
        }
        length += size_t(count);
    }
    // Data values count their bytes in 32 bits.
    if (length > UINT32_MAX) {
        ZRMemoryDeallocate(block);
        return ZRSFileThrowCError(path, "File '%{path}' is too large", 0);
    }
    *outBytes = block;
    *outLength = length;
    return true;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count, int* outError)
{
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *outError = errno;
            return false;
        }
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

// A new, empty, hidden file beside target, created with mode (less the umask); *outFd and
// *outPath receive its descriptor and path. A failure is reported for reportedPath.
bool CreateTemporaryFile(const char* target, const char* reportedPath, mode_t mode, int* outFd,
                         ZRSNativePath* outPath)
{
    const char* slash = std::strrchr(target, '/');
    int folderLength = slash != nullptr ? int(slash - target) + 1 : 0;
    const char* base = target + folderLength;
    // folder, ".", base, ".", 16 hex digits, ".tmp"; a long base is cut so that the name stays
    // within the 255 bytes a file name may have.
    int baseLength = int(std::min<size_t>(std::strlen(base), 200));
    size_t length = size_t(folderLength) + 1 + size_t(baseLength) + 1 + 16 + 4;
    void* block;
    if (!ZRMemoryAllocate(length + 1, &block))
        return false;
    char* name = static_cast<char*>(block);
    outPath->Adopt(name, length);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        uint64_t suffix;
        if (getrandom(&suffix, sizeof suffix, 0) != ssize_t(sizeof suffix)) {
            error = errno;
            break;
        }
        // The process's id leads the digits, so that a later write can tell a file left by a
        // writer that was killed from one being written now.
        std::snprintf(name, length + 1, "%.*s.%.*s.%08x%08x.tmp", folderLength, target, baseLength, base,
                      static_cast<unsigned>(getpid()), static_cast<unsigned>(suffix));
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            *outFd = fd;
            return true;
        }
        error = errno;
    }
    return ZRSFileThrowCError(reportedPath, "Failed to create temporary file for '%{path}': %{description}", error);
}

// Why target may not be replaced now: it is read-only, or a file stream holds it. 0 when it may.
int ReplacementRefusal(const char* target, const struct stat& status)
{
    if (ZRSFileModeIsReadOnly(status.st_mode))
        return EACCES;
    if (!S_ISREG(status.st_mode))
        return 0;
    // The lock is given back when the probe closes.
    Descriptor probe(open(target, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (probe.Get() >= 0 && flock(probe.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return EWOULDBLOCK;
    return 0;
}

// The file a write to path lands in: a symbolic link's target, so that saving through a link
// updates the linked file instead of replacing the link. *out stays empty for anything but a
// link that resolves; false only when memory runs out.
bool ResolveLink(const ZRSNativePath& path, ZRSNativePath* out)
{
    struct stat status;
    if (lstat(path.Get(), &status) != 0 || !S_ISLNK(status.st_mode))
        return true;
    char* resolved = realpath(path.Get(), nullptr);
    if (resolved == nullptr)
        return true;
    size_t length = std::strlen(resolved);
    void* copy;
    bool made = ZRMemoryAllocateCopy(resolved, length + 1, &copy);
    std::free(resolved);
    if (made)
        out->Adopt(static_cast<char*>(copy), length);
    return made;
}

// Makes a rename in path's folder durable; best effort, as the data itself is already on disk.
void SyncFolderOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    char folder[PATH_MAX] = ".";
    if (slash == path) {
        folder[0] = '/';
    } else if (slash != nullptr) {
        size_t length = size_t(slash - path);
        if (length >= sizeof folder)
            return;
        std::memcpy(folder, path, length);
        folder[length] = '\0';
    }
    Descriptor descriptor(open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.Get() >= 0)
        fsync(descriptor.Get());
}

// Starts a safe write to path: the target is found (through a link) and a new hidden file made
// beside it with the target's mode, or, for a device or pipe, which cannot be replaced, the
// target itself is opened to be written in place. False with the error raised.
bool BeginReplacement(ZRStringRef path, ZRSFileReplacement* replacement)
{
    if (!ZRSFilePathToNative(path, &replacement->given) || !ResolveLink(replacement->given, &replacement->linked))
        return false;
    replacement->target = replacement->linked.Get() != nullptr ? replacement->linked.Get() : replacement->given.Get();
    struct stat& status = replacement->status;
    replacement->exists = stat(replacement->target, &status) == 0;
    if (replacement->exists && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        // A pipe without a reader must not block the open.
        int fd = open(replacement->target, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return ZRSFileThrowCError(replacement->given.Get(), "Failed to open file '%{path}': %{description}", errno);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        replacement->fd = fd;
        return true;
    }
    mode_t mode = replacement->exists ? (status.st_mode & 07777) : 0666;
    if (!CreateTemporaryFile(replacement->target, replacement->given.Get(), mode, &replacement->fd,
                             &replacement->temp)) {
        // The name tried last is not ours: a discard must not remove it.
        ZRMemoryDeallocate(replacement->temp.Release());
        return false;
    }
    // A new file got 0666 less the umask; a replacement keeps the target's owner where we may
    // set it (which clears set-id bits, so the mode follows) and its mode bits.
    if (replacement->exists) {
        if ((status.st_uid != geteuid() || status.st_gid != getegid()) &&
            fchown(replacement->fd, status.st_uid, status.st_gid) != 0) {
            // Without that privilege the file stays ours, as every file we make.
        }
        fchmod(replacement->fd, mode);
    }
    return true;
}

bool WriteReplacement(ZRSFileReplacement* replacement, const uint8_t* bytes, size_t count)
{
    int error = 0;
    if (WriteAll(replacement->fd, bytes, count, &error))
        return true;
    if (replacement->temp.Get() == nullptr)
        return ZRSFileThrowCError(replacement->given.Get(), "Failed to write to file '%{path}': %{description}", error);
    return ZRSFileThrowCErrorWithTempPath(replacement->given.Get(), replacement->temp.Get(),
                                          "Failed to write to file '%{temp_path}': %{description}", error);
}

// Closes what the write opened and removes the new file; the target is as it was.
void DiscardReplacement(ZRSFileReplacement* replacement)
{
    if (replacement->fd >= 0)
        close(std::exchange(replacement->fd, -1));
    if (replacement->temp.Get() != nullptr)
        unlink(replacement->temp.Get());
}

// Brings the new file to the disk and renames it over the target, then, with syncFolder, the
// rename too; on failure the new file is removed and the error raised.
bool FinishReplacement(ZRSFileReplacement* replacement, bool syncFolder)
{
    Descriptor file(std::exchange(replacement->fd, -1));
    const char* temp = replacement->temp.Get();
    if (temp == nullptr) {
        int closeError = file.Close();
        return closeError == 0 || ZRSFileThrowCError(replacement->given.Get(),
                                                     "Failed to write to file '%{path}': %{description}", closeError);
    }
    int error = fsync(file.Get()) != 0 ? errno : 0;
    if (int closeError = file.Close(); error == 0)
        error = closeError;
    if (error != 0) {
        unlink(temp);
        return ZRSFileThrowCErrorWithTempPath(replacement->given.Get(), temp,
                                              "Failed to write to file '%{temp_path}': %{description}", error);
    }
    const char* target = replacement->target;
    error = replacement->exists ? ReplacementRefusal(target, replacement->status) : 0;
    if (error == 0 && rename(temp, target) != 0)
        error = errno;
    if (error != 0) {
        unlink(temp);
        return ZRSFileThrowCErrorWithTempPath(replacement->given.Get(), temp,
                                              "Failed to rename file '%{temp_path}' to '%{path}': %{description}",
                                              error);
    }
    if (syncFolder)
        SyncFolderOf(target);
    return true;
}

// Whether name is a new file CreateTemporaryFile made for base in some process, and which.
bool IsTemporaryFileOf(const char* name, const char* base, int baseLength, pid_t* outWriter)
{
    const size_t nameLength = std::strlen(name);
    if (nameLength != size_t(baseLength) + 2 + 16 + 4 || name[0] != '.' ||
        std::strncmp(name + 1, base, size_t(baseLength)) != 0 || name[1 + baseLength] != '.' ||
        std::strcmp(name + nameLength - 4, ".tmp") != 0)
        return false;
    const char* digits = name + 2 + baseLength;
    unsigned writer = 0;
    for (int index = 0; index < 16; index++) {
        const char digit = digits[index];
        const bool hex = (digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f');
        if (!hex)
            return false;
        if (index < 8)
            writer = writer * 16 + unsigned(digit <= '9' ? digit - '0' : digit - 'a' + 10);
    }
    *outWriter = pid_t(writer);
    return true;
}

}  // namespace

void ZRSFileReplacementRemoveStale(ZRStringRef path)
{
    ZRSNativePath given, linked;
    if (!ZRSFilePathToNative(path, &given) || !ResolveLink(given, &linked)) {
        ZRErrorReset();
        return;
    }
    const char* target = linked.Get() != nullptr ? linked.Get() : given.Get();
    const char* slash = std::strrchr(target, '/');
    const std::string folder = slash == nullptr ? std::string(".") : std::string(target, size_t(slash - target) + 1);
    const char* base = slash != nullptr ? slash + 1 : target;
    const int baseLength = int(std::min<size_t>(std::strlen(base), 200));
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr)
        return;
    while (const dirent* entry = readdir(entries)) {
        pid_t writer = 0;
        // A writer that is gone cannot finish: its file is only in the way. One still running
        // (this process among them) may be writing it now.
        if (IsTemporaryFileOf(entry->d_name, base, baseLength, &writer) && writer != getpid() &&
            (writer <= 0 || (kill(writer, 0) != 0 && errno == ESRCH)))
            unlinkat(dirfd(entries), entry->d_name, 0);
    }
    closedir(entries);
}

bool ZRSFileGetContents(ZRStringRef path, ZRDataRef* out)
{
    ZRSNativePath native;
    if (!ZRSFilePathToNative(path, &native))
        return false;
    Descriptor file(open(native.Get(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        return ZRSFileThrowCError(native.Get(), "Failed to open file '%{path}': %{description}", errno);
    struct stat status;
    if (fstat(file.Get(), &status) != 0)
        return ZRSFileThrowCError(native.Get(), "Failed to read from '%{path}'; fstat() failed: %{description}", errno);
    if (S_ISREG(status.st_mode) && uint64_t(status.st_size) > UINT32_MAX)
        return ZRSFileThrowCError(native.Get(), "File '%{path}' is too large", 0);
    size_t hint = S_ISREG(status.st_mode) ? size_t(status.st_size) : 0;
    void* bytes = nullptr;
    size_t length = 0;
    if (!ReadAll(native.Get(), file.Get(), hint, &bytes, &length))
        return false;
    if (length == 0) {
        ZRMemoryDeallocate(bytes);
        return ZRDataCreateWithBytes(nullptr, 0, out);
    }
    if (!ZRDataCreateWithBytesAndRelease(static_cast<uint8_t*>(bytes), uint32_t(length), out)) {
        ZRMemoryDeallocate(bytes);
        return false;
    }
    return true;
}

bool ZRSFileSetContents(ZRStringRef path, ZRDataRef contents)
{
    ZRSFileReplacement replacement;
    if (!BeginReplacement(path, &replacement) ||
        !WriteReplacement(&replacement, ZRDataGetBytePtr(contents), ZRDataGetLength(contents))) {
        DiscardReplacement(&replacement);
        return false;
    }
    return FinishReplacement(&replacement, true);
}

bool ZRSFileReplacementCreate(ZRStringRef path, ZRSFileReplacement** out)
{
    void* block;
    if (!ZRMemoryAllocate(sizeof(ZRSFileReplacement), &block))
        return false;
    auto* replacement = new (block) ZRSFileReplacement;
    if (!BeginReplacement(path, replacement)) {
        ZRSFileReplacementDiscard(replacement);
        return false;
    }
    // What the replacement would be refused at the end is refused before any byte is written.
    if (replacement->exists && (S_ISDIR(replacement->status.st_mode) ||
                                (S_ISREG(replacement->status.st_mode) &&
                                 ZRSFileModeIsReadOnly(replacement->status.st_mode)))) {
        int error = S_ISDIR(replacement->status.st_mode) ? EISDIR : EACCES;
        ZRSFileThrowCError(replacement->given.Get(), "Failed to open file '%{path}': %{description}", error);
        ZRSFileReplacementDiscard(replacement);
        return false;
    }
    *out = replacement;
    return true;
}

bool ZRSFileReplacementWrite(ZRSFileReplacement* replacement, const uint8_t* bytes, size_t count)
{
    return WriteReplacement(replacement, bytes, count);
}

bool ZRSFileReplacementCommit(ZRSFileReplacement* replacement, bool syncFolder)
{
    // Writers in pieces make files by the hundred (an installer's entries): the folder is not
    // synced for each unless asked, which would double the cost of every file; the bytes
    // themselves reach the disk before the rename, so the name shows the old file or the whole
    // new one.
    bool committed = FinishReplacement(replacement, syncFolder);
    replacement->~ZRSFileReplacement();
    ZRMemoryDeallocate(replacement);
    return committed;
}

void ZRSFileReplacementDiscard(ZRSFileReplacement* replacement)
{
    if (replacement == nullptr)
        return;
    DiscardReplacement(replacement);
    replacement->~ZRSFileReplacement();
    ZRMemoryDeallocate(replacement);
}

