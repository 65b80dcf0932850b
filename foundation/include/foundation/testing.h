// Hooks that let tests reach states the foundation cannot be driven into from outside. Never
// called by the engine itself.
#pragma once
#include <cstdint>

#include "foundation/types.h"

// Makes the nth allocation from now fail (1: the next one); 0 turns injection off.
void ZRTestingFailAllocation(uint64_t nth);
// True while an injected failure has not happened yet.
bool ZRTestingAllocationFailurePending();

// Makes the host appear to have only bytes of memory left for ZRSMemoryCanProvide; 0 turns
// this off.
void ZRTestingSetHostMemoryRoom(uint64_t bytes);

// The uniquing table's live entries and slot count.
uint32_t ZRValueUniquingTableCount();
uint32_t ZRValueUniquingTableCapacity();
// Free cells held by the pool of a kind (0 for kinds without a pool).
uint32_t ZRValuePoolCount(uint32_t kind);

// The name table's bucket count and the number of caseless classes made since start-up.
uint32_t ZRNameTableBucketCount();
uint32_t ZRNameTableClassCount();
// The slot count of an array's storage (read through a shared copy).
uint32_t ZRArrayGetCapacity(ZRArrayRef array);
