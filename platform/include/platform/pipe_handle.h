// Pipes, terminals and the standard streams as I/O handles that never block a read: a read takes
// only what is waiting. With nothing waiting it succeeds with no bytes; once the writer has gone
// and nothing is left it fails and reports exhausted. The descriptor's own flags are left alone
// (standard input is shared with the rest of the process). Writes write everything, waiting for
// room; writes to a child's input stop waiting once the child has taken nothing for a while.
// Linux implementation: platform/linux/pipe_handle.cpp.
#pragma once

class ZRIOHandle;

// How long a write to a child's input waits, in seconds, while the child takes none of it.
constexpr double kZRPipeWriteTimeout = 10;

// A handle over fd that closes it with the handle; null when memory runs out (fd is then closed).
ZRIOHandle* ZRPlatformPipeHandleCreate(int fd);
// The same over the input pipe of a child (fd, written), made non-blocking: a write fails once the
// child has taken none of it for kZRPipeWriteTimeout, with an unknown part written.
ZRIOHandle* ZRPlatformPipeChildInputHandleCreate(int fd);
// A child's input pipe (inputFd, written) and output pipe (outputFd, read) as two handles: a write
// that finds the input full gathers what the child writes meanwhile, which the read handle then gives
// first, so a child that echoes what it reads cannot leave both sides waiting. A write fails once
// 64 MiB were gathered while the child took none of the input and the reader left some of it, or
// once the child took none of it for kZRPipeWriteTimeout.
// Each handle closes its descriptor; the input's is made non-blocking. False when memory runs out (both are then closed).
bool ZRPlatformPipePairCreate(int inputFd, int outputFd, ZRIOHandle** outWrite, ZRIOHandle** outRead);
// A handle over the standard stream fd (0, 1 or 2), which Close leaves open; null when the
// descriptor is not open or memory runs out. Writes to standard input succeed without effect.
ZRIOHandle* ZRPlatformStandardHandleCreate(int fd);
