// Deleting files and telling what kind of object a path names.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/system_file.h"
#include "system_private.h"

bool ZRSFileDelete(ZRStringRef path)
{
    ZRSNativePath native;
    if (!ZRSFilePathToNative(path, &native))
        return false;
    if (unlink(native.Get()) != 0)
        return ZRSFileThrowCError(native.Get(), "Failed to delete file %{path}: %{description}", errno);
    return true;
}

bool ZRSFileGetType(ZRStringRef path, bool followLinks, ZRSFileType* out)
{
    ZRSNativePath native;
    if (!ZRSFilePathToNative(path, &native))
        return false;
    struct stat status;
    if ((followLinks ? stat(native.Get(), &status) : lstat(native.Get(), &status)) != 0)
        return ZRSFileThrowCError(native.Get(), "Failed to get attributes from file '%{path}': %{description}",
                                  errno);
    if (S_ISLNK(status.st_mode))
        *out = kZRSFileTypeSymbolicLink;
    else if (S_ISDIR(status.st_mode))
        *out = kZRSFileTypeDirectory;
    else
        *out = kZRSFileTypeRegular;
    return true;
}
