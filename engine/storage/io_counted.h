// Reading a run of bytes whose count came from the data itself. The count is never believed
// beyond the bytes the handle holds: a handle that knows its length is checked before anything is
// allocated; one that does not (pipes, streamed sections) is read in growing chunks, so memory
// follows the bytes that actually arrive.
#pragma once
#include <cstdint>

#include "storage/io_handle.h"

// False when the handle knows its length and fewer than count bytes remain.
bool ZRIOCountFits(ZRIOHandle* handle, uint64_t count);
// Reads count bytes through the stack-security block reader into a new buffer (foundation memory,
// the caller's) with extra zero bytes after them.
ZRIOStatus ZRIOReadCountedBlock(ZRIOHandle* handle, uint64_t count, uint64_t extra, uint8_t** out);
