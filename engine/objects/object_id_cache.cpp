// The id table's sizes come from two fixed tables: a prime capacity per index and the largest live
// count an index is chosen for. Probing is linear from the id's hashed start slot. Each slot keeps
// the id it was entered under beside the handle's record, so a probe compares ids without touching
// the objects (or their records) it passes; an entry of the sought id whose object went becomes a
// tombstone there, and growing drops every dead entry, so deleting an object never has to visit
// the table. Small tables fill up before they grow; from 191 slots on a
// table also grows once its live count passes its threshold, since linear probing in a nearly
// full large table makes every insertion walk a long run.
#include "objects/object_id_cache.h"

#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"
#include "objects/object.h"
#include "objects/object_handle.h"

namespace {

constexpr uint32_t kCapacities[] = {
    0,        3,        7,         13,        23,        41,        71,        127,       191,       251,
    383,      631,      1087,      1723,      2803,      4523,      7351,      11959,     19447,     31231,
    50683,    81919,    132607,    214519,    346607,    561109,    907759,    1468927,   2376191,   3845119,
    6221311,  10066421, 16287743,  26354171,  42641881,  68996069,  111638519, 180634607, 292272623, 472907251,
};

constexpr uint32_t kThresholds[] = {
    0,        3,        6,        11,        19,        32,        52,        85,        118,       155,
    237,      390,      672,      1065,      1732,      2795,      4543,      7391,      12019,     19302,
    31324,    50629,    81956,    132580,    214215,    346784,    561026,    907847,    1468567,   2376414,
    3844982,  6221390,  10066379, 16287773,  26354132,  42641916,  68996399,  111638327, 180634415, 292272755,
};

static_assert(sizeof kCapacities == sizeof kThresholds);
constexpr uint32_t kSizeCount = sizeof kCapacities / sizeof kCapacities[0];
// The first index whose threshold limits the load (about 0.618 of the capacity).
constexpr uint32_t kFirstLoadLimitedIndex = 8;

// Slot arrays from this size on (4,523 slots and up) come from the foundation's large blocks,
// which are reused once freed and come in large pages when big: fresh memory faults in page by
// page, which for a big table costs more than filling it. Smaller ones stay below the heap's trim
// point: freeing one at the heap's top must not hand pages back that the next table faults in.
constexpr size_t kLargeTableBytes = size_t(48) << 10;

// A table of this size index or larger (4,523 slots, the first in the large blocks) that grows for
// the entries coming one at a time skips a size, growing about 2.6 times instead of 1.6: each
// growth moves every entry, and at this size the moves cost as much as the inserts. From 1,000 to
// 1,000,000 entries that is 1.35 moves an entry instead of 2.09, for tables about a quarter
// larger on average (at most 51 bytes an entry instead of 31).
constexpr uint32_t kFirstSkippingIndex = 15;

// How many slots ahead a table being moved asks for what it will touch.
constexpr uint32_t kPrefetchDistance = 16;

// A table in a reused block is cleared this many slots at a time, ahead of the first entry written
// past its cleared part (see ZRObjectIdCache::m_clearedTo).
constexpr uint32_t kClearRun = 1024;

// a % d without a division: m is the reciprocal ReciprocalOf(d) (exact for 32-bit a and d).
uint64_t ReciprocalOf(uint32_t d)
{
    return d == 0 ? 0 : UINT64_C(0xFFFFFFFFFFFFFFFF) / d + 1;
}

uint32_t FastMod(uint32_t a, uint64_t m, uint32_t d)
{
    return uint32_t((static_cast<unsigned __int128>(m * a) * d) >> 64);
}

uint32_t HashId(uint32_t id)
{
    uint32_t h = id ^ (id >> 12) ^ (id >> 20);
    return h ^ (((h >> 3) ^ h) >> 4);
}

// An array of capacity slots, of which the first *clearedTo are zero-filled (all of them, or none
// for a big table in a reused block); null when memory runs out.
template <typename Slot>
Slot* NewSlots(uint32_t capacity, uint32_t* clearedTo)
{
    const size_t bytes = size_t(capacity) * sizeof(Slot);
    *clearedTo = capacity;
    if (bytes < kLargeTableBytes)
        return static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
    bool cleared = false;
    auto* slots = static_cast<Slot*>(ZRMemoryNewLargeUncleared(bytes, &cleared));
    if (!cleared)
        *clearedTo = 0;
    return slots;
}

// Clears the slots from clearedTo to a run past index (index at or past clearedTo); the new end
// of the cleared part.
template <typename Slot>
uint32_t ClearThrough(Slot* slots, uint32_t clearedTo, uint32_t index, uint32_t capacity)
{
    const uint32_t end = capacity - index <= kClearRun ? capacity : (index / kClearRun + 1) * kClearRun;
    std::memset(static_cast<void*>(slots + clearedTo), 0, size_t(end - clearedTo) * sizeof(Slot));
    return end;
}

template <typename Slot>
void DeleteSlots(Slot* slots, uint32_t capacity)
{
    const size_t bytes = size_t(capacity) * sizeof(Slot);
    if (bytes >= kLargeTableBytes)
        ZRMemoryDeleteLarge(slots, bytes);
    else
        std::free(slots);
}

void SetMark(ZRObject* object, bool on)
{
    uint8_t flags = object->GetChangeFlags();
    object->SetChangeFlags(on ? uint8_t(flags | kZRObjectChangeInIdCache) : uint8_t(flags & ~kZRObjectChangeInIdCache));
}

}  // namespace

// A slot is plain data, so that a new table is zero-filled memory (fresh, or a reused block
// cleared just ahead of the entries) that is touched only where entries go: an empty slot is all
// zero bits. A live slot refers to the object's handle record
// without counting while the object lives (entering touches no record: records lie scattered, and
// at a hundred thousand objects that miss was a third of the time); the object counts its entries
// on the record when it goes, so the entry of a gone object holds one counted reference.
// The record's address doubles as the slot's state (0 empty, 1 a tombstone; records are never
// at either), kept in two halves so that a slot takes 12 bytes, not 16: at a hundred thousand
// entries the table no longer fits the cache, and every byte of it is zeroed and moved.
struct ZRObjectIdCache::Slot {
    static constexpr uint64_t kEmptyTag = 0;
    static constexpr uint64_t kTombstoneTag = 1;
    uint32_t id;
    uint32_t tag[2];

    uint64_t Tag() const
    {
        uint64_t value;
        std::memcpy(&value, tag, sizeof value);
        return value;
    }
    void SetTag(uint64_t value) { std::memcpy(tag, &value, sizeof value); }
    bool IsEmpty() const { return Tag() == kEmptyTag; }
    bool IsLive() const { return Tag() > kTombstoneTag; }
    void SetRecord(ZRObjectHandle::Record* record) { SetTag(reinterpret_cast<uintptr_t>(record)); }
    ZRObjectHandle::Record* GetRecord() const { return reinterpret_cast<ZRObjectHandle::Record*>(Tag()); }
    ZRObject* Get() const { return GetRecord()->object; }
};

void ZRObjectIdCache::ReleaseRecord(ZRObjectHandle::Record* record)
{
    ZRObjectHandle released;
    released.m_record = record;
}

ZRObjectIdCache::~ZRObjectIdCache()
{
    for (uint32_t i = 0; i < m_clearedTo; ++i)
        if (m_slots[i].IsLive())
            Release(m_slots[i]);
    DeleteSlots(m_slots, GetCapacity());
}

uint32_t ZRObjectIdCache::GetCapacity() const
{
    return kCapacities[m_capacityIndex];
}

void ZRObjectIdCache::Release(const Slot& slot)
{
    if (ZRObject* object = slot.Get()) {
        --object->m_idCacheEntries;
        SetMark(object, false);
    } else {
        ReleaseRecord(slot.GetRecord());
    }
}

int64_t ZRObjectIdCache::Probe(uint32_t id, uint32_t hash, bool exact)
{
    uint32_t capacity = GetCapacity();
    if (capacity == 0)
        return -1;
    int64_t firstFree = -1;
    uint32_t index = FastMod(hash, m_reciprocal, capacity);
    for (uint32_t visited = 0; visited < capacity; ++visited) {
        Slot& slot = m_slots[index];
        if (index >= m_clearedTo || !slot.IsLive()) {
            if (firstFree < 0)
                firstFree = index;
            if (index >= m_clearedTo || slot.IsEmpty())
                break;
        } else if (slot.id == id) {
            if (slot.Get() != nullptr)
                return index;
            // Its object went: the entry becomes a tombstone and the walk goes on.
            Release(slot);
            slot.SetTag(Slot::kTombstoneTag);
            --m_count;
            if (firstFree < 0)
                firstFree = index;
        }
        index = index + 1 == capacity ? 0 : index + 1;
    }
    return exact ? -1 : firstFree;
}

bool ZRObjectIdCache::Grow(uint32_t extra, bool skipSize)
{
    uint32_t needed = m_count + extra;
    uint32_t newIndex = 0;
    while (newIndex < kSizeCount && kThresholds[newIndex] < needed)
        ++newIndex;
    if (newIndex == kSizeCount)
        return false;
    static_assert(sizeof(Slot) == 12);
    uint32_t clearedTo = 0;
    Slot* slots = nullptr;
    if (skipSize && m_capacityIndex >= kFirstSkippingIndex && newIndex < m_capacityIndex + 2 &&
        m_capacityIndex + 2 < kSizeCount) {
        slots = NewSlots<Slot>(kCapacities[m_capacityIndex + 2], &clearedTo);
        if (slots != nullptr)
            newIndex = m_capacityIndex + 2;
    }
    uint32_t newCapacity = kCapacities[newIndex];
    if (slots == nullptr)
        slots = NewSlots<Slot>(newCapacity, &clearedTo);  // (also when the larger size is refused)
    if (slots == nullptr)
        return false;
    uint64_t reciprocal = ReciprocalOf(newCapacity);
    // While no object anywhere has gone since the last sweep every entry is alive, and the move
    // need not read a single record (records lie scattered: each read is a cache miss).
    const bool mayHoldDead = ZRObjectHandle::GetInvalidationCount() != m_allAliveAt;
    const uint32_t oldCapacity = GetCapacity(), oldClearedTo = m_clearedTo;
    // The moves land all over the new table, and may read records: the entry a few slots ahead
    // has its start slot in the new table worked out, and what its move will touch asked for.
    // (Twice the distance: the entry being moved and the one looked at keep apart.)
    uint32_t starts[2 * kPrefetchDistance];
    auto lookAhead = [&](uint32_t i) {
        const Slot& ahead = m_slots[i];
        if (!ahead.IsLive())
            return;
        const uint32_t start = FastMod(HashId(ahead.id), reciprocal, newCapacity);
        starts[i % (2 * kPrefetchDistance)] = start;
        __builtin_prefetch(&slots[start], 1);
        if (mayHoldDead)
            __builtin_prefetch(ahead.GetRecord());
    };
    for (uint32_t i = 0; i < kPrefetchDistance && i < oldClearedTo; ++i)
        lookAhead(i);
    for (uint32_t i = 0; i < oldClearedTo; ++i) {
        if (i + kPrefetchDistance < oldClearedTo)
            lookAhead(i + kPrefetchDistance);
        Slot& old = m_slots[i];
        if (!old.IsLive())
            continue;
        if (mayHoldDead && old.Get() == nullptr) {
            ReleaseRecord(old.GetRecord());  // counted for the entry when its object went
            --m_count;
            continue;
        }
        uint32_t index = starts[i % (2 * kPrefetchDistance)];
        // (A walk wraps only past a full end of the table, cleared by then.)
        while (index < clearedTo && !slots[index].IsEmpty())
            index = index + 1 == newCapacity ? 0 : index + 1;
        if (index >= clearedTo)
            clearedTo = ClearThrough(slots, clearedTo, index, newCapacity);
        slots[index] = old;  // the reference moves with the slot
    }
    DeleteSlots(m_slots, oldCapacity);
    m_slots = slots;
    m_capacityIndex = newIndex;
    m_reciprocal = reciprocal;
    m_clearedTo = clearedTo;
    m_allAliveAt = ZRObjectHandle::GetInvalidationCount();
    return true;
}

bool ZRObjectIdCache::Reserve(uint32_t count)
{
    uint32_t needed = m_count + count;
    if (count == 0 || (m_capacityIndex != 0 && needed <= kThresholds[m_capacityIndex]))
        return true;
    return Grow(count);
}

bool ZRObjectIdCache::Insert(ZRObject* object)
{
    if (m_capacityIndex == 0 && !Grow(1))
        return false;
    if ((object->GetChangeFlags() & kZRObjectChangeInIdCache) != 0)
        return true;
    ZRObjectHandle::Record* record = object->GetHandle().m_record;
    if (record == nullptr)
        return true;  // its references are removed: nothing may find it by id any more
    if (object->m_idCacheEntries == UINT16_MAX)
        return true;  // its mark was lost this often with its entries kept: it goes uncached
    if (m_capacityIndex >= kFirstLoadLimitedIndex && m_count + 1 > kThresholds[m_capacityIndex] && !Grow(1, true))
        return false;
    uint32_t id = object->GetId(), hash = HashId(id);
    // The common walk passes only live entries of other ids and ends at an empty slot, the first
    // free one; a tombstone or an entry of this id on the way takes the full probe.
    int64_t found = -1;
    const uint32_t capacity = GetCapacity();
    uint32_t index = FastMod(hash, m_reciprocal, capacity);
    for (uint32_t visited = 0; visited < capacity; ++visited) {
        const Slot& slot = m_slots[index];
        if (index >= m_clearedTo || slot.IsEmpty()) {
            found = index;
            break;
        }
        if (!slot.IsLive() || slot.id == id) {
            found = Probe(id, hash, false);
            break;
        }
        index = index + 1 == capacity ? 0 : index + 1;
    }
    if (found < 0) {
        if (!Grow(1, true))
            return false;
        const uint32_t grown = GetCapacity();
        found = FastMod(hash, m_reciprocal, grown);
        while (found < m_clearedTo && !m_slots[found].IsEmpty())
            found = found + 1 == grown ? 0 : found + 1;
    }
    if (found >= m_clearedTo)
        m_clearedTo = ClearThrough(m_slots, m_clearedTo, uint32_t(found), GetCapacity());
    Slot& slot = m_slots[found];
    if (slot.IsLive())
        Release(slot);  // another object with the same id: it is no longer cached
    else
        ++m_count;
    SetMark(object, true);
    ++object->m_idCacheEntries;
    slot.SetRecord(record);
    slot.id = id;
    return true;
}

void ZRObjectIdCache::Remove(ZRObject* object)
{
    if ((object->GetChangeFlags() & kZRObjectChangeInIdCache) == 0)
        return;
    uint32_t id = object->GetId();
    int64_t found = Probe(id, HashId(id), true);
    if (found < 0 || m_slots[found].Get() != object) {
        SetMark(object, false);  // its entry was displaced by another object of the same id
        return;
    }
    Slot& slot = m_slots[found];
    Release(slot);
    slot.SetTag(Slot::kTombstoneTag);
    --m_count;
}

// The common case in one short walk: ids are compared in the slots, and only the entry of the
// sought id has its record read.
ZRObject* ZRObjectIdCache::Find(uint32_t id)
{
    uint32_t capacity = GetCapacity();
    if (capacity == 0)
        return nullptr;
    uint32_t index = FastMod(HashId(id), m_reciprocal, capacity);
    for (uint32_t visited = 0; visited < capacity; ++visited) {
        const Slot& slot = m_slots[index];
        if (index >= m_clearedTo || slot.IsEmpty())
            return nullptr;
        if (slot.id == id && slot.IsLive()) {
            if (ZRObject* object = slot.Get()) [[likely]]
                return object;
            return FindPastDeadEntry(id);
        }
        index = index + 1 == capacity ? 0 : index + 1;
    }
    return nullptr;
}

[[gnu::noinline]] ZRObject* ZRObjectIdCache::FindPastDeadEntry(uint32_t id)
{
    int64_t found = Probe(id, HashId(id), true);
    return found < 0 ? nullptr : m_slots[found].Get();
}
