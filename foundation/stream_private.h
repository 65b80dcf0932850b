// What tests may see of the memory streams beyond the public interface.
#pragma once
#include <cstdint>

#include "foundation/stream.h"

// The bytes the memory output stream's buffer holds room for (its growth is observable only here).
uint64_t ZRMemoryOutputStreamCapacity(ZRStreamRef stream);
