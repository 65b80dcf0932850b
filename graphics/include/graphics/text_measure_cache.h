// A bounded table of measured text widths, keyed by the bytes of a text and its font. It is bounded
// both by its number of entries and by the bytes of the keys it holds, and makes room by evicting
// entries at random rather than by use, so a lookup that hits changes nothing in the table. A
// stored value of all zero bytes always reads as absent.
#pragma once
#include <cstdint>

using ZRGTextMeasureCacheRef = struct ZRGTextMeasureCacheRecord*;

// The most value bytes one entry holds.
constexpr uint32_t kZRGTextMeasureCacheValueSize = 8;

// Makes an empty table of capacity slots that holds at most entryLimit entries and byteLimit bytes
// (its own slots counted). False, with an error pending, when memory runs out or the slots alone
// would not stay below byteLimit.
bool ZRGTextMeasureCacheCreate(uint32_t capacity, uint32_t entryLimit, uint32_t byteLimit, ZRGTextMeasureCacheRef* out);
// Frees every key, the slots and the table; null is ignored.
void ZRGTextMeasureCacheDestroy(ZRGTextMeasureCacheRef cache);
// Stores value (at most kZRGTextMeasureCacheValueSize bytes) under the key. The key is a block from
// ZRMemoryAllocate whose ownership passes to the cache in every case. When the table is full the
// entry in the key's home slot gives way; storing never fails.
void ZRGTextMeasureCachePut(ZRGTextMeasureCacheRef cache, void* key, uint32_t keyLength, const void* value,
                            uint32_t valueLength);
// The value stored under the key (kZRGTextMeasureCacheValueSize bytes, valid until the next change
// of the table), or null when there is none.
const void* ZRGTextMeasureCacheGet(ZRGTextMeasureCacheRef cache, const void* key, uint32_t keyLength);
// Drops every entry; null is ignored.
void ZRGTextMeasureCacheFlush(ZRGTextMeasureCacheRef cache);

// The number of entries and the bytes in use (the table's own size and the bytes of its keys).
uint32_t ZRGTextMeasureCacheGetCount(ZRGTextMeasureCacheRef cache);
uint64_t ZRGTextMeasureCacheGetBytesInUse(ZRGTextMeasureCacheRef cache);
