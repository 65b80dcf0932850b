// Deleting files and telling what kind of object a path names.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/system_file.h"
#include "system_private.h"

// Refuses a read-only regular file before trying to unlink it.
bool ZRSFileDelete(ZRStringRef path)
{
    ZRSNativePath native;
    if (!ZRSFilePathToNative(path, &native))
        return false;
    constexpr const char* kDeleteFailed = "Failed to delete file %{path}: %{description}";
    // A link is deleted by its own mode, which never makes it read-only.
    struct stat status;
    // unlink asks for write permission on the folder, not on the file, so without this test a
    // read-only file would vanish. If lstat itself fails, unlink runs anyway and its error is the
    // one reported.
    if (lstat(native.Get(), &status) == 0 && S_ISREG(status.st_mode) && ZRSFileModeIsReadOnly(status.st_mode))
        return ZRSFileThrowCError(native.Get(), kDeleteFailed, EACCES);
    if (unlink(native.Get()) != 0)
        return ZRSFileThrowCError(native.Get(), kDeleteFailed, errno);
    return true;
}

bool ZRSFileGetType(ZRStringRef path, bool followLinks, ZRSFileType* out)
{
    ZRSNativePath native;
    if (!ZRSFilePathToNative(path, &native))
        return false;
    struct stat status;
    // When links are followed, a link whose target is missing fails here.
    if ((followLinks ? stat(native.Get(), &status) : lstat(native.Get(), &status)) != 0)
        return ZRSFileThrowCError(native.Get(), "Failed to get attributes from file '%{path}': %{description}",
                                  errno);
    // Only lstat can report a link, so this needs followLinks to be false. Devices, pipes and
    // sockets fall through to regular.
    if (S_ISLNK(status.st_mode))
        *out = kZRSFileTypeSymbolicLink;
    else if (S_ISDIR(status.st_mode))
        *out = kZRSFileTypeDirectory;
    else
        *out = kZRSFileTypeRegular;
    return true;
}
