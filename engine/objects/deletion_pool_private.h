// Views of the pool stack for white-box tests.
#pragma once
#include <cstdint>

// Pool records now allocated, the spare one included.
uint32_t ZRDeletionPoolsTestingRecordCount();
// True when a freed record is kept for reuse.
bool ZRDeletionPoolsTestingHasSpare();
