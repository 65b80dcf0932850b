// Whole writes to a descriptor, and waits on descriptors with a deadline, shared by the Linux host
// layer's handles.
#pragma once

#include <poll.h>

#include <cstdint>

// Writes all count bytes, in pieces of at most 4 MiB, retrying interrupted calls; false on any
// other failure (errno tells why), with an unknown part of the bytes written.
bool ZRPlatformWriteAll(int fd, const void* data, uint64_t count);

// poll until the monotonic deadline (platform/clock.h). On a test clock it only looks, and moves
// the clock to the deadline when nothing is ready, as the engine's waits do.
int ZRPlatformPollUntil(pollfd* wanted, nfds_t count, uint64_t deadline);
