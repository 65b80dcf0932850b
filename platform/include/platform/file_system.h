// Names of files and folders of the host layer beyond opening them (platform/file_handle.h):
// renaming, the current folder, what a name's entry is, permissions, symbolic links as aliases,
// new temporary files and free space. Paths are zero-terminated UTF-8 bytes. Nothing raises an
// error: false means the host refused, and errno says why. A file whose mode lets no one write
// it is never replaced by a rename. Linux implementation: platform/linux/file_system.cpp.
#pragma once
#include <cstdint>

// What ZRPlatformFileGetInfo tells of an entry; times are seconds since 1970 UTC.
struct ZRPlatformFileInfo {
    bool isFolder;
    bool isRegular;  // a plain file: not a folder, pipe, device or socket
    uint64_t size;
    int64_t creationTime;  // the birth time where the file system keeps one, else the change time
    int64_t modificationTime;
    int64_t accessTime;
    uint32_t mode;  // the permission bits (07777)
};

// Gives the entry at from the name to (files and folders alike within one file system; a plain
// file moves to another file system as a copy, and the original goes once the copy is on disk).
bool ZRPlatformFileRename(const char* from, const char* to);
// Makes path the process's current folder.
bool ZRPlatformSetCurrentFolder(const char* path);
// The entry at path, links followed.
bool ZRPlatformFileGetInfo(const char* path, ZRPlatformFileInfo* out);
// The entry at path itself: a symbolic link tells of the link, not of what it names.
bool ZRPlatformLinkGetInfo(const char* path, ZRPlatformFileInfo* out);
// Sets the permission bits.
bool ZRPlatformFileSetMode(const char* path, uint32_t mode);
// Sets the file-creation mask and answers the previous one.
uint32_t ZRPlatformSetUmask(uint32_t mask);
// Makes link a symbolic link to target.
bool ZRPlatformLinkCreate(const char* target, const char* link);
// The target a symbolic link names, into buffer (zero-terminated); false for anything that is
// not a link or a target that does not fit.
bool ZRPlatformLinkRead(const char* link, char* buffer, uint32_t size);
// The absolute path of an existing entry with every link followed, into buffer (zero-terminated);
// false when it does not exist or does not fit.
bool ZRPlatformPathCanonical(const char* path, char* buffer, uint32_t size);
// Creates a new empty file, readable and writable by the user alone, whose name is folder,
// "/tmp" and six unique characters; its path goes into buffer (at least the folder's length plus
// 11 bytes). The name cannot have been in use: no other process can slip a file in under it.
bool ZRPlatformTemporaryFileCreate(const char* folder, char* buffer, uint32_t size);
// Free bytes for unprivileged users on the file system of path.
bool ZRPlatformFreeDiskSpace(const char* path, double* out);
