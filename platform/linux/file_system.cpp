// File names over POSIX calls. The creation time comes from statx where the file system records
// a birth time.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_system.h"
#include "descriptor_write.h"

namespace {

// Moves a plain file to another file system as a copy under the new name (made new, never over a
// name taken), on the disk before the original goes. A move that fails part way leaves the
// original as it was and no copy.
bool MoveFileAcross(const char* from, const char* to)
{
    struct stat source;
    if (::lstat(from, &source) != 0)
        return false;
    if (!S_ISREG(source.st_mode)) {
        errno = EXDEV;
        return false;
    }
    int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    static constexpr size_t kPiece = 0x10000;
    char* buffer = static_cast<char*>(std::malloc(kPiece));
    bool copied = buffer != nullptr;
    while (copied) {
        ssize_t got = ::read(in, buffer, kPiece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        copied = ZRPlatformWriteAll(out, buffer, uint64_t(got));
    }
    std::free(buffer);
    const timespec times[2] = {source.st_atim, source.st_mtim};
    // The owner goes along where the user may give it away (root), as the permissions and times do.
    copied = copied && (::fchown(out, source.st_uid, source.st_gid) == 0 || errno == EPERM) &&
             ::fchmod(out, source.st_mode & 07777) == 0 && ::futimens(out, times) == 0 && ::fsync(out) == 0;
    if (::close(out) != 0)
        copied = false;
    int error = errno;
    ::close(in);
    if (copied && ::unlink(from) == 0)
        return true;
    if (copied)
        error = errno;
    ::unlink(to);
    errno = error;
    return false;
}

}  // namespace

bool ZRPlatformFileRename(const char* from, const char* to)
{
    // A rename never replaces what is already there, as on the system the scripts were written
    // for: the name taken would lose its file without a word.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return true;
    // A name given itself stays as it is.
    struct stat source;
    if (errno == EEXIST && std::strcmp(from, to) == 0)
        return ::lstat(from, &source) == 0;
    // Another file system: a file moves as a copy would, as it does on the system the scripts were
    // written for. A folder does not.
    if (errno == EXDEV)
        return MoveFileAcross(from, to);
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse in the same step is asked first.
    struct stat target;
    if (::lstat(to, &target) == 0) {
        errno = EEXIST;
        return false;
    }
    if (::rename(from, to) == 0)
        return true;
    return errno == EXDEV && MoveFileAcross(from, to);
}

bool ZRPlatformSetCurrentFolder(const char* path)
{
    return ::chdir(path) == 0;
}

namespace {

bool GetInfo(const char* path, int flags, ZRPlatformFileInfo* out)
{
    struct statx info;
    if (::statx(AT_FDCWD, path, flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return false;
    out->isFolder = S_ISDIR(info.stx_mode);
    out->isRegular = S_ISREG(info.stx_mode);
    out->size = info.stx_size;
    out->creationTime = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
    out->modificationTime = info.stx_mtime.tv_sec;
    out->accessTime = info.stx_atime.tv_sec;
    out->mode = info.stx_mode & 07777;
    return true;
}

}  // namespace

bool ZRPlatformFileGetInfo(const char* path, ZRPlatformFileInfo* out)
{
    return GetInfo(path, 0, out);
}

bool ZRPlatformLinkGetInfo(const char* path, ZRPlatformFileInfo* out)
{
    return GetInfo(path, AT_SYMLINK_NOFOLLOW, out);
}

bool ZRPlatformFileSetMode(const char* path, uint32_t mode)
{
    return ::chmod(path, mode_t(mode & 07777)) == 0;
}

uint32_t ZRPlatformSetUmask(uint32_t mask)
{
    return ::umask(mode_t(mask & 0777));
}

bool ZRPlatformLinkCreate(const char* target, const char* link)
{
    return ::symlink(target, link) == 0;
}

bool ZRPlatformPathCanonical(const char* path, char* buffer, uint32_t size)
{
    char* resolved = ::realpath(path, nullptr);
    if (resolved == nullptr)
        return false;
    const size_t length = std::strlen(resolved);
    const bool fits = length < size;
    if (fits)
        std::memcpy(buffer, resolved, length + 1);
    else
        errno = ENAMETOOLONG;
    ::free(resolved);
    return fits;
}

bool ZRPlatformLinkRead(const char* link, char* buffer, uint32_t size)
{
    if (size == 0)
        return false;
    ssize_t length = ::readlink(link, buffer, size);
    if (length < 0)
        return false;
    if (size_t(length) >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    buffer[length] = 0;
    return true;
}

bool ZRPlatformTemporaryFileCreate(const char* folder, char* buffer, uint32_t size)
{
    int needed = std::snprintf(buffer, size, "%s/tmpXXXXXX", folder);
    if (needed < 0 || uint32_t(needed) >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    int fd = ::mkostemp(buffer, O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool ZRPlatformFreeDiskSpace(const char* path, double* out)
{
    struct statvfs info;
    if (::statvfs(path, &info) != 0)
        return false;
    *out = double(info.f_bavail) * double(info.f_frsize);
    return true;
}
