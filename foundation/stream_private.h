// What the foundation's readers of outside bytes and the tests share about streams beyond the
// public interface.
#pragma once
#include <cstdint>

#include "foundation/stream.h"

// The bytes the memory output stream's buffer holds room for (its growth is observable only here).
uint64_t ZRMemoryOutputStreamCapacity(ZRStreamRef stream);

// False when the stream can tell how many bytes are left and count elements of at least
// minimumBytes each cannot fit in them: a count read from data is never believed beyond the data.
// True when they fit or the stream cannot tell.
bool ZRStreamCountFits(ZRStreamRef stream, uint64_t count, uint64_t minimumBytes);

// Reads count bytes into a new block (freed with ZRMemoryDeallocate). The block grows as bytes
// arrive, so a count larger than the data costs no more memory than the data. False when the
// stream ends first (with no error pending for memory streams) or memory runs out.
bool ZRStreamReadNewBlock(ZRStreamRef stream, uint64_t count, void** out);
