// Running processes as an installer asks about them before it replaces files: which programs run,
// which files each has mapped (its libraries), and whether any holds a file open. Only processes
// the engine's user may look into are seen; the others are passed over. Paths are zero-terminated
// UTF-8 bytes. Linux implementation, over /proc: platform/linux/process_list.cpp.
#pragma once
#include <cstdint>

// Called per running process with its id and the path of its program; false stops the walk.
using ZRPlatformTaskCallback = bool (*)(void* context, int32_t pid, const char* imagePath);
// Called per file a process has mapped, each path once; false stops the listing.
using ZRPlatformModuleCallback = bool (*)(void* context, const char* path);

// Every visible process in ascending id order. False when the process table cannot be read or the
// callback stopped the walk.
bool ZRPlatformEnumerateTasks(ZRPlatformTaskCallback callback, void* context);
// The files the process has mapped, in address order. False when the process cannot be looked
// into (ended, another user's) or the callback stopped the listing.
bool ZRPlatformListProcessModules(int32_t pid, ZRPlatformModuleCallback callback, void* context);
// Whether the file at path could be deleted now: it exists and is no folder, its mode lets it be
// written (a read-only file is never deleted), its folder lets entries be removed, and no visible
// process holds it open, for reading or writing.
bool ZRPlatformFileCanDelete(const char* path);
