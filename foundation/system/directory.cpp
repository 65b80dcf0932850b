// Folders: creating and deleting one, and listing its entries in the order the system gives them.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "foundation/value.h"
#include "memory_private.h"
#include "proper_list_private.h"
#include "system_private.h"

namespace {

// Closes a folder stream when it goes out of scope.
class Folder {
public:
    // Takes over the stream, which may be null after a failed opendir; the destructor then has
    // nothing to close.
    explicit Folder(DIR* folder) : m_folder(folder) {}
    // A copy would close the same stream twice.
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder()
    {
        if (m_folder != nullptr)
            closedir(m_folder);
    }
    DIR* Get() const { return m_folder; }

private:
    DIR* m_folder;
};

// The names collected so far, released unless handed on.
struct Names {
    // The first m_count slots each hold one reference that this object must release; the slots
    // from there up to m_capacity hold nothing yet.
    ZRValueRef* m_values = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;

    Names() = default;
    Names(const Names&) = delete;
    Names& operator=(const Names&) = delete;
    ~Names()
    {
        for (uint32_t i = 0; i < m_count; ++i)
            ZRValueRelease(m_values[i]);
        ZRMemoryDeleteArray(m_values);
    }

    // Takes over the caller's reference whatever the outcome: on failure the name is released
    // here, so the caller must not release it again. Room grows from 0 to 16, then 32, 64 and so
    // on.
    bool Append(ZRValueRef name)
    {
        if (m_count == m_capacity && !ZRMemoryResizeArray(m_capacity == 0 ? 16 : m_capacity * 2, &m_values, &m_capacity)) {
            ZRValueRelease(name);
            return false;
        }
        m_values[m_count++] = name;
        return true;
    }
};

// Matches "." and ".." but not ".a" or "...". Each test runs only if the one before it found a
// character, so nothing past the terminator is read.
bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace

bool ZRSFileCreateDirectory(ZRStringRef path)
{
    ZRSNativePath native;
    if (!ZRSFilePathToNative(path, &native))
        return false;
    // The umask still takes bits away from 0777. Missing parents are not created, and a path that
    // already exists is an error.
    if (mkdir(native.Get(), 0777) != 0)
        return ZRSFileThrowCError(native.Get(), "Failed to create directory %{path}: %{description}", errno);
    return true;
}

bool ZRSFileDeleteDirectory(ZRStringRef path)
{
    ZRSNativePath native;
    if (!ZRSFilePathToNative(path, &native))
        return false;
    // rmdir removes only an empty folder, so one with entries left in it fails here and stays
    // untouched.
    if (rmdir(native.Get()) != 0)
        return ZRSFileThrowCError(native.Get(), "Failed to delete directory %{path}: %{description}", errno);
    return true;
}

bool ZRSFileGetDirectoryEntries(ZRStringRef path, ZRProperListRef* out)
{
    ZRSNativePath native;
    if (!ZRSFilePathToNative(path, &native))
        return false;
    Folder folder(opendir(native.Get()));
    if (folder.Get() == nullptr) {
        int error = errno;
        if (error == ENOTDIR)
            return ZRSFileThrowCError(native.Get(), "Failed to get entries of directory %{path}: %{path} is not a directory",
                                      error);
        return ZRSFileThrowCError(native.Get(), "Failed to get entries of directory %{path}: %{description}", error);
    }
    Names names;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared on every pass because the calls made for the previous entry may have left a
        // value in it.
        errno = 0;
        const dirent* entry = readdir(folder.Get());
        if (entry == nullptr) {
            if (errno != 0)
                return ZRSFileThrowCError(native.Get(), "Failed to get entries of directory %{path}: %{description}",
                                          errno);
            break;
        }
        if (IsDotOrDotDot(entry->d_name))
            continue;
        ZRStringRef name;
        // If Append fails it has already released name; the names gathered earlier and the stream
        // are freed by their destructors.
        if (!ZRSFilePathFromNative(entry->d_name, std::strlen(entry->d_name), &name) || !names.Append(name))
            return false;
    }
    if (!ZRProperListCreateWithValuesAndRelease(names.m_values, names.m_count, out))
        return false;
    // The list now owns the array and its references, so names must forget them or its destructor
    // would release them a second time. When creation fails they stay with names, which frees
    // them.
    names.m_values = nullptr;
    names.m_count = 0;
    return true;
}
