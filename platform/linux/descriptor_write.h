// Whole writes to a descriptor, shared by the Linux host layer's handles.
#pragma once

#include <cstdint>

// Writes all count bytes, in pieces of at most 4 MiB, retrying interrupted calls; false on any
// other failure (errno tells why), with an unknown part of the bytes written.
bool ZRPlatformWriteAll(int fd, const void* data, uint64_t count);
