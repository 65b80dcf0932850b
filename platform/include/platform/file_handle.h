// Files of the host layer as I/O handles, and whole files mapped read-only into memory. Paths
// are the system's own: zero-terminated UTF-8 bytes. Nothing here raises an error: a file that
// cannot be opened gives null or false, as the I/O layer expects. Linux implementation:
// platform/linux/file_handle.cpp.
#pragma once
#include <cstdint>

class ZRIOHandle;

// How a file is opened. A file without write permission is never opened by the kinds that write,
// even for a process that could (root).
enum ZRPlatformFileOpenKind : uint32_t {
    kZRPlatformFileOpenRead = 0,           // an existing file
    kZRPlatformFileOpenWrite = 1,          // created or truncated
    kZRPlatformFileOpenUpdate = 2,         // read and write, created when missing
    kZRPlatformFileOpenAppend = 3,         // write, created when missing, not truncated
    kZRPlatformFileOpenReadWriteNew = 4,   // read and write, created or truncated
};

// A handle over the opened file (new files get 0666 less the umask), or null. Folders are refused.
ZRIOHandle* ZRPlatformFileHandleOpen(const char* path, ZRPlatformFileOpenKind kind);

// Maps the whole regular file read-only; false for a missing, empty or unmappable file.
bool ZRPlatformFileMap(const char* path, const void** outBytes, uint64_t* outLength);
// Unmaps what ZRPlatformFileMap gave.
void ZRPlatformFileUnmap(const void* bytes, uint64_t length);

// Questions and changes about names of files, for writers that replace a file safely. Each
// answers false when the host refuses or the file is not there.
bool ZRPlatformFileExists(const char* path);
bool ZRPlatformFileIsFolder(const char* path);
// True for an existing file whose mode lets no one write it.
bool ZRPlatformFileIsReadOnly(const char* path);
// Gives the existing file a second name (a hard link).
bool ZRPlatformFileLink(const char* existing, const char* newPath);
// Removes one name of a file (never a folder).
bool ZRPlatformFileRemove(const char* path);
