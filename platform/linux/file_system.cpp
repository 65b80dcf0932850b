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
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse in the same step is asked first.
    struct stat target;
    if (::lstat(to, &target) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from, to) == 0;
}

bool ZRPlatformSetCurrentFolder(const char* path)
{
    return ::chdir(path) == 0;
}

bool ZRPlatformFileGetInfo(const char* path, ZRPlatformFileInfo* out)
{
    struct statx info;
    if (::statx(AT_FDCWD, path, 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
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
