// The reader of a shell run: a thread that collects everything a child writes to its output pipe
// while the engine thread waits for it. It owns its record (not a table slot of the engine), so
// the engine's tables may grow or shrink while it runs. It stops once the pipe holds nothing more
// and the child has ended, even when a background grandchild still holds the pipe open; it never
// reaps the child. When it stops it wakes the engine's wait (platform/wait.h).
// Linux implementation: platform/linux/shell_reader.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

using ZRPlatformShellReader = struct ZRPlatformShellReaderRecord*;

// Starts reading fd (which the reader then owns and closes) for the child pid. False, with
// out-of-memory pending, when the record cannot be made or the thread cannot start; fd is then
// closed.
bool ZRPlatformShellReaderStart(int fd, int32_t pid, ZRPlatformShellReader* out);
// True once the reader has stopped.
bool ZRPlatformShellReaderIsDone(ZRPlatformShellReader reader);
// Joins the reader (asking it to stop first when it still runs), hands over the collected bytes
// (foundation memory, the caller frees them; null when there are none) and frees the record.
// *outComplete is false when memory ran out and bytes were lost.
void ZRPlatformShellReaderFinish(ZRPlatformShellReader reader, void** outBytes, size_t* outLength,
                                 bool* outComplete);
