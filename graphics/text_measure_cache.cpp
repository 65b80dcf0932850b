// The text-measure table: open addressing with linear probes from the FNV-1a hash of the key. The
// bytes in use start at the table's own size and follow every key stored and freed. Room is made by
// evicting the next occupied slot after a random one; the generator is the table's own, seeded
// once from the system's random data.
#include "graphics/text_measure_cache.h"

#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/system.h"
#include "text_measure_hash.h"

namespace {

struct Slot {
    uint32_t hash;
    uint32_t keyLength;
    uint8_t* key;  // null when the slot is empty
    uint8_t value[kZRGTextMeasureCacheValueSize];
};

}  // namespace

struct ZRGTextMeasureCacheRecord {
    uint32_t capacity;
    uint32_t count;
    uint32_t entryLimit;
    uint32_t byteLimit;
    uint64_t bytesInUse;
    uint64_t random;
    Slot* slots;
};

namespace {

uint64_t TableSize(uint32_t capacity)
{
    return sizeof(ZRGTextMeasureCacheRecord) + uint64_t(capacity) * sizeof(Slot);
}

// xorshift64: the eviction only needs its victims spread over the table.
uint32_t NextRandom(ZRGTextMeasureCacheRecord* cache)
{
    uint64_t x = cache->random;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    cache->random = x;
    return uint32_t(x >> 32);
}

// The slot holding the key, else the first empty one on its probe path; null when every slot is
// taken by other keys or there are no slots.
Slot* Find(ZRGTextMeasureCacheRecord* cache, uint32_t hash, const void* key, uint32_t keyLength)
{
    if (cache->capacity == 0 || cache->count == cache->capacity)
        return nullptr;
    uint32_t index = hash % cache->capacity;
    for (uint32_t probe = 0; probe < cache->capacity; ++probe) {
        Slot* slot = &cache->slots[index];
        if (slot->key == nullptr ||
            (slot->hash == hash && slot->keyLength == keyLength && std::memcmp(slot->key, key, keyLength) == 0))
            return slot;
        if (++index == cache->capacity)
            index = 0;
    }
    return nullptr;
}

void Clear(ZRGTextMeasureCacheRecord* cache, Slot* slot)
{
    ZRMemoryDeallocate(slot->key);
    cache->bytesInUse -= slot->keyLength;
    std::memset(slot, 0, sizeof *slot);
}

// Evicts the first occupied slot at or after *cursor (wrapping) and leaves the cursor there.
void EvictFrom(ZRGTextMeasureCacheRecord* cache, uint32_t* cursor)
{
    for (uint32_t step = 0; step < cache->capacity; ++step) {
        Slot* slot = &cache->slots[*cursor];
        if (slot->key != nullptr) {
            Clear(cache, slot);
            --cache->count;
            return;
        }
        if (++*cursor == cache->capacity)
            *cursor = 0;
    }
}

}  // namespace

uint32_t ZRGTextMeasureHash(const void* bytes, uint32_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t hash = 2166136261u;
    for (uint32_t i = 0; i < length; ++i) {
        hash ^= p[i];
        hash *= 16777619u;
    }
    return hash;
}

bool ZRGTextMeasureCacheCreate(uint32_t capacity, uint32_t entryLimit, uint32_t byteLimit, ZRGTextMeasureCacheRef* out)
{
    if (TableSize(capacity) >= byteLimit)
        return ZRErrorThrowGeneric(ZRSTR("the text-measure table's slots exceed its byte limit"));
    // Zeroed by the system, not by a pass here: a program that measures little text never touches
    // most of the slots' pages.
    void* slots = nullptr;
    if (capacity > 0 && !ZRMemoryNew(size_t(capacity) * sizeof(Slot), &slots))
        return false;
    void* block = nullptr;
    if (!ZRMemoryAllocate(sizeof(ZRGTextMeasureCacheRecord), &block)) {
        ZRMemoryDelete(slots);
        return false;
    }
    auto* cache = static_cast<ZRGTextMeasureCacheRecord*>(block);
    *cache = {capacity, 0, entryLimit, byteLimit, TableSize(capacity), 0, static_cast<Slot*>(slots)};
    const double seed = ZRSRandomReal();
    cache->random = seed == seed ? uint64_t(seed * 0x1.0p63) | 1 : 0x9E3779B97F4A7C15u;
    *out = cache;
    return true;
}

void ZRGTextMeasureCacheDestroy(ZRGTextMeasureCacheRef cache)
{
    if (cache == nullptr)
        return;
    ZRGTextMeasureCacheFlush(cache);
    ZRMemoryDelete(cache->slots);
    ZRMemoryDeallocate(cache);
}

void ZRGTextMeasureCachePut(ZRGTextMeasureCacheRef cache, void* key, uint32_t keyLength, const void* value,
                            uint32_t valueLength)
{
    // Without slots there is nowhere to keep the key, and no home slot to overwrite.
    if (cache->capacity == 0) {
        ZRMemoryDeallocate(key);
        return;
    }
    uint32_t cursor = NextRandom(cache) % cache->capacity;
    while (cache->bytesInUse >= cache->byteLimit && cache->count > 0)
        EvictFrom(cache, &cursor);
    if (cache->count >= cache->entryLimit && cache->count > 0)
        EvictFrom(cache, &cursor);

    const uint32_t hash = ZRGTextMeasureHash(key, keyLength);
    Slot* slot = Find(cache, hash, key, keyLength);
    if (slot == nullptr) {
        // A full table: the key's home slot gives way, and the count stays.
        slot = &cache->slots[hash % cache->capacity];
        Clear(cache, slot);
    } else if (slot->key != nullptr) {
        ZRMemoryDeallocate(key);
        key = nullptr;
    } else {
        ++cache->count;
    }
    if (key != nullptr) {
        slot->hash = hash;
        slot->keyLength = keyLength;
        slot->key = static_cast<uint8_t*>(key);
        cache->bytesInUse += keyLength;
    }
    std::memset(slot->value, 0, sizeof slot->value);
    std::memcpy(slot->value, value, valueLength < sizeof slot->value ? valueLength : sizeof slot->value);
}

const void* ZRGTextMeasureCacheGet(ZRGTextMeasureCacheRef cache, const void* key, uint32_t keyLength)
{
    Slot* slot = Find(cache, ZRGTextMeasureHash(key, keyLength), key, keyLength);
    if (slot == nullptr || slot->key == nullptr)
        return nullptr;
    static constexpr uint8_t kZero[kZRGTextMeasureCacheValueSize] = {};
    return std::memcmp(slot->value, kZero, sizeof kZero) != 0 ? slot->value : nullptr;
}

void ZRGTextMeasureCacheFlush(ZRGTextMeasureCacheRef cache)
{
    if (cache == nullptr)
        return;
    // The walk ends with the last key, so that slots never written are not read either.
    for (uint32_t i = 0; i < cache->capacity && cache->count > 0; ++i) {
        if (cache->slots[i].key != nullptr) {
            Clear(cache, &cache->slots[i]);
            --cache->count;
        }
    }
    cache->bytesInUse = TableSize(cache->capacity);
}

uint32_t ZRGTextMeasureCacheGetCount(ZRGTextMeasureCacheRef cache)
{
    return cache->count;
}

uint64_t ZRGTextMeasureCacheGetBytesInUse(ZRGTextMeasureCacheRef cache)
{
    return cache->bytesInUse;
}
