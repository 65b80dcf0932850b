// Whole-file reads and safe whole-file writes.
//
// The safe write never leaves a partly written file under the target's name: the bytes go to a
// new hidden file in the target's own folder (so the rename never crosses file systems), reach
// the disk, and that file is renamed over the target. A target that is read-only (no write bit)
// or held by a file stream of this layer is refused at the rename, so that marking a file
// read-only or holding it open protects it. Every failure removes the temporary file.
#include <fcntl.h>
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
#include <utility>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "system_private.h"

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
        std::snprintf(name, length + 1, "%.*s.%.*s.%016llx.tmp", folderLength, target, baseLength, base,
                      static_cast<unsigned long long>(suffix));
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

}  // namespace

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
    ZRSNativePath given, linked;
    if (!ZRSFilePathToNative(path, &given) || !ResolveLink(given, &linked))
        return false;
    const char* target = linked.Get() != nullptr ? linked.Get() : given.Get();

    struct stat status;
    bool exists = stat(target, &status) == 0;
    mode_t mode = exists ? (status.st_mode & 07777) : 0666;
    ZRSNativePath tempPath;
    int fd = -1;
    if (!CreateTemporaryFile(target, given.Get(), mode, &fd, &tempPath))
        return false;
    Descriptor temp(fd);
    // A new file got 0666 less the umask; a replacement keeps the target's owner where we may
    // set it (which clears set-id bits, so the mode follows) and its mode bits.
    if (exists) {
        if ((status.st_uid != geteuid() || status.st_gid != getegid()) &&
            fchown(temp.Get(), status.st_uid, status.st_gid) != 0) {
            // Without that privilege the file stays ours, as every file we make.
        }
        fchmod(temp.Get(), mode);
    }

    int error = 0;
    bool written = WriteAll(temp.Get(), ZRDataGetBytePtr(contents), ZRDataGetLength(contents), &error);
    if (written && fsync(temp.Get()) != 0) {
        written = false;
        error = errno;
    }
    if (int closeError = temp.Close(); written && closeError != 0) {
        written = false;
        error = closeError;
    }
    if (!written) {
        unlink(tempPath.Get());
        return ZRSFileThrowCErrorWithTempPath(given.Get(), tempPath.Get(),
                                              "Failed to write to file '%{temp_path}': %{description}", error);
    }

    error = exists ? ReplacementRefusal(target, status) : 0;
    if (error == 0 && rename(tempPath.Get(), target) != 0)
        error = errno;
    if (error != 0) {
        unlink(tempPath.Get());
        return ZRSFileThrowCErrorWithTempPath(given.Get(), tempPath.Get(),
                                              "Failed to rename file '%{temp_path}' to '%{path}': %{description}",
                                              error);
    }
    SyncFolderOf(target);
    return true;
}

