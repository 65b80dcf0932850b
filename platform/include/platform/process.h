// Child processes of the host layer: starting a program with pipes on its standard streams,
// noticing that it ended, reaping it, signalling it. A child's output pipe carries both its
// standard output and its standard error. Every descriptor the engine keeps is close-on-exec, so
// one child never inherits another's pipes. Linux implementation: platform/linux/process_spawn.cpp.
#pragma once
#include <cstdint>

// A started child: its process id and the engine's ends of its pipes (-1 for an end not kept).
struct ZRPlatformChild {
    int32_t pid;
    int inputFd;   // writes reach the child's standard input
    int outputFd;  // reads give the child's standard output and error
};

// Starts argv[0] (looked up on PATH when it holds no "/") with the arguments argv (null-ended),
// the engine's environment and current folder. The child's standard input is a pipe, and so are
// its output and error when the output is kept; otherwise they go to /dev/null. The engine keeps
// the ends asked for and closes the others, so a child whose input is not kept reads end of file
// at once. False, with *outError the errno value, when the pipes or the child
// cannot be made (a program that does not exist or cannot run counts as not started).
bool ZRPlatformProcessStart(const char* const* argv, bool keepInput, bool keepOutput, ZRPlatformChild* out,
                            int* outError);

// True when the child has ended; it is not reaped, so the id stays valid until
// ZRPlatformProcessReap. Also true for an id that is not a child of ours.
bool ZRPlatformProcessHasEnded(int32_t pid);
// Reaps an ended child: true with its exit code (128 + the signal when a signal ended it); false
// while it runs.
bool ZRPlatformProcessReap(int32_t pid, int32_t* outExitCode);
// Leaves a child the engine no longer tracks to be reaped later by ZRPlatformProcessReapForgotten,
// so that it never stays a zombie.
void ZRPlatformProcessForget(int32_t pid);
// Reaps every forgotten child that has ended.
void ZRPlatformProcessReapForgotten();
// Sends the signal; false when the host refuses (no such process, not ours).
bool ZRPlatformProcessSignal(int32_t pid, int signal);
// The engine's own process id.
int32_t ZRPlatformProcessGetOwnId();
// Writing to a pipe whose reader has gone must fail the write, not end the engine: the broken
// pipe signal is ignored from the first call on.
void ZRPlatformProcessIgnoreBrokenPipes();
// Closes a descriptor of ZRPlatformChild that was not handed to a handle.
void ZRPlatformDescriptorClose(int fd);
// Waits up to milliseconds of real time (whatever test clock is installed) for the child to end,
// and reaps it: true with its exit code when it ended in time.
bool ZRPlatformProcessWaitEnded(int32_t pid, uint32_t milliseconds, int32_t* outExitCode);
