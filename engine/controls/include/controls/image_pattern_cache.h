// The image pattern cache: every object that fills with an image shares that image's one pattern,
// made when the first user opens and freed when the last one closes. Main thread only.
#pragma once
#include <cstdint>

class ZRObject;
struct ZRPattern;
struct ZRImagePatternCacheNode;

struct ZRImagePatternCache {
    ZRImagePatternCacheNode* head = nullptr;
};

extern ZRImagePatternCache ZRimagepatterncache;

// Empties the cache (at start-up), and frees every node with its pattern (at shutdown).
void ZRImagePatternCacheInitialize(ZRImagePatternCache* cache);
void ZRImagePatternCacheFinalize(ZRImagePatternCache* cache);
// The pattern of the image with that id as the object sees it, counting one more use (borrowed;
// the cache holds it until the last release). Null when there is no such image or no pattern can
// be made.
ZRPattern* ZRImagePatternCacheAcquire(ZRImagePatternCache* cache, uint32_t imageId, ZRObject* object);
// One use less of the holder's pattern, clearing the holder; at no use left the pattern is freed.
// A holder whose pattern the cache does not hold is left as it was.
void ZRImagePatternCacheRelease(ZRImagePatternCache* cache, ZRPattern** holder);
// The number of images with a node; for tests.
uint32_t ZRImagePatternCacheGetCount(const ZRImagePatternCache* cache);
