// The rep cache: every cached rep lives in one engine-wide list ordered by recent use, and the bytes
// of their decoded frames count against a limit. When a decode passes the limit, the frames of the
// least recently used reps are dropped (they decode again when next needed). The same list finds a
// rep by its search key, so that images naming one file share one rep. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class ZRImageRep;

// Bytes of decoded frames the cached reps hold ("imagecacheusage").
extern uint32_t ZRimagecacheusage;
// The limit compaction keeps the usage under ("imagecachelimit"); setting it only stores it.
extern uint32_t ZRimagecachelimit;

constexpr uint32_t kZRImageCacheDefaultLimit = 0x10000000;

// Empties the list and resets the counters (at engine start-up; the list must hold no rep).
void ZRImageRepCacheInitialize();
// The most recently used rep whose search key equals key (case matters); no reference is added.
// Null when none.
ZRImageRep* ZRImageRepCacheFind(ZRStringRef key);
// Flushes least recently used reps while the usage is above the limit.
void ZRImageRepCacheCompact();
// Flushes every rep that may still hold frames.
void ZRImageRepCacheFlushAll();
