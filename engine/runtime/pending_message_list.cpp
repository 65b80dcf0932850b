// The pending-message list: records made one by one, and the due order kept in chunks of at most
// kChunkCapacity entries. A full chunk splits in two; an emptied chunk leaves the row (one is kept
// spare). Every change that could need memory reserves it first, so no change stops half-way.
#include "runtime/pending_message_list.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "foundation/memory.h"
#include "foundation/value.h"
#include "runtime/message_parameters.h"

namespace {

// A posted message lives in one Record that is reached in three ways: through the due-ordered
// chunks, through a hash chain by id, and through a hash chain by target. Adding reserves memory,
// then inserts and links; taking out undoes all three and moves the record to a Removed, which
// destroys it later. The public calls here take m_lock, while the helpers below them take no lock
// themselves. Chunks in the row are never empty, and the searches rely on that.
constexpr uint32_t kChunkCapacity = 128;
// Used for both tables. It must be a power of two, because the hashes mask with bucketCount - 1,
// and doubling from here keeps it one.
constexpr uint32_t kMinimumIdBuckets = 64;

// Multiplies modulo 2^32, then shifts before masking, as >> binds tighter than &. With 64 buckets,
// id 1 lands in bucket 51 and id 2 in 38, so consecutive ids spread out.
uint32_t IdBucket(uint32_t id, uint32_t bucketCount)
{
    return (id * 2654435761u) >> 7 & (bucketCount - 1);
}

// Addresses that differ only in their low four bits share a bucket. The product's upper half is
// used, where the higher address bits have an effect too. A null target hashes to bucket 0.
uint32_t TargetHash(const void* target, uint32_t bucketCount)
{
    return uint32_t((uint64_t(uintptr_t(target)) >> 4) * 0x9E3779B97F4A7C15ull >> 32) & (bucketCount - 1);
}

// A table of count empty buckets; false with out-of-memory pending.
template <typename Record>
bool AllocateBuckets(uint32_t count, Record*** out)
{
    void* block;
    if (!ZRMemoryAllocate(size_t(count) * sizeof(Record*), &block))
        return false;
    *out = static_cast<Record**>(block);
    // A chain ends at a null pointer, so every head has to start as one before anything is linked.
    std::fill(*out, *out + count, nullptr);
    return true;
}

}  // namespace

// Chunks are raw memory whose begin and end are set only when one enters the row. Room can open up
// in front of begin, as removing the first entry merely advances it.
struct ZRPendingMessageList::Chunk {
    uint32_t begin;  // entries [begin, end) are in use
    uint32_t end;
    Entry entries[kChunkCapacity];
};

// Takes over the caller's reference to message and the ownership of parameters: nothing is
// retained here, yet the destructor gives up both.
ZRPendingMessage::ZRPendingMessage(ZRObjectHandle target, ZRNameRef message, ZRMessageParameters* parameters,
                                   uint32_t id)
    : target(std::move(target)), message(message), parameters(parameters), id(id)
{
}

// The source is left with null pointers so that only the new object gives up the message and
// parameters. The id is copied, so the source still shows it.
ZRPendingMessage::ZRPendingMessage(ZRPendingMessage&& other) noexcept
    : target(std::move(other.target)),
      message(std::exchange(other.message, nullptr)),
      parameters(std::exchange(other.parameters, nullptr)),
      id(other.id)
{
}

// The new pointers are in place before the old message is released and the old parameters are
// destroyed.
ZRPendingMessage& ZRPendingMessage::operator=(ZRPendingMessage&& other) noexcept
{
    if (this != &other) {
        target = std::move(other.target);
        ZRValueRelease(std::exchange(message, std::exchange(other.message, nullptr)));
        ZRMessageParameters::Destroy(std::exchange(parameters, std::exchange(other.parameters, nullptr)));
        id = other.id;
    }
    return *this;
}

ZRPendingMessage::~ZRPendingMessage()
{
    ZRValueRelease(message);
    ZRMessageParameters::Destroy(parameters);
}

// A Removed belongs to the caller and outlives the lock taken inside TakeFirstWithId or TakeAll,
// so the messages they hand over are destroyed after the lock is let go.
ZRPendingMessageList::Removed::~Removed()
{
    while (Record* record = m_first) {
        m_first = record->next;
        FreeRecord(record);
    }
}

// Undoes the placement new in Add: the destructor runs by hand because the memory came from
// ZRMemoryAllocate, where delete would not match.
void ZRPendingMessageList::FreeRecord(Record* record)
{
    record->~Record();
    ZRMemoryDeallocate(record);
}

ZRPendingMessageList::~ZRPendingMessageList()
{
    {
        // The inner scope destroys the records before the arrays go. TakeAll also empties the
        // chunk row, keeping one chunk as the spare, which is why only m_spareChunk is freed
        // below.
        Removed removed;
        TakeAll(removed);
    }
    ZRMemoryDeallocate(m_chunks);
    ZRMemoryDeallocate(m_lastDue);
    ZRMemoryDeallocate(m_spareChunk);
    ZRMemoryDeallocate(m_idBuckets);
    ZRMemoryDeallocate(m_targetBuckets);
}

bool ZRPendingMessageList::Add(double dueTime, ZRPendingMessage message)
{
    void* block;
    if (!ZRMemoryAllocate(sizeof(Record), &block))
        return false;  // message is released on the way out
    // Built before the lock is taken, so the critical section covers only the list's own changes.
    // From here on the record owns the message, and a failed Reserve frees both through
    // FreeRecord.
    Record* record = new (block) Record{std::move(message)};
    {
        std::lock_guard guard(m_lock);
        // Must come first: the insert and the links below cannot report failure and count on a
        // spare chunk, a free row slot and both tables being there.
        if (Reserve()) {
            InsertReserved(dueTime, record);
            LinkId(record);
            LinkTarget(record);
            return true;
        }
    }
    FreeRecord(record);
    return false;
}

uint32_t ZRPendingMessageList::TakeNextId()
{
    std::lock_guard guard(m_lock);
    // Id 0 marks an engine message and is never linked by id, so the count skips it: after
    // 4294967295 comes 1.
    if (++m_lastId == 0)
        m_lastId = 1;
    return m_lastId;
}

// Takes the earliest due record with this id, and leaves removed as it was when there is none.
void ZRPendingMessageList::TakeFirstWithId(uint32_t id, Removed& removed)
{
    std::lock_guard guard(m_lock);
    if (Record* record = FindId(id))
        TakeOut(record, removed);
}

void ZRPendingMessageList::TakeAll(Removed& removed)
{
    std::lock_guard guard(m_lock);
    FilterWith(removed, [](const ZRPendingMessage&, void*) { return false; }, nullptr);
}

// Entries are walked in due order, so the first match is the earliest. On false, *dueTime is left
// untouched.
bool ZRPendingMessageList::PeekFirstDue(bool engineOnly, double* dueTime)
{
    std::lock_guard guard(m_lock);
    if (engineOnly && m_count == m_idCount)
        return false;  // only script messages, however many: nothing to walk
    Position position;
    for (bool found = First(&position); found; found = Next(&position)) {
        if (!engineOnly || At(position).record->message.id == 0) {
            *dueTime = At(position).dueTime;
            return true;
        }
    }
    return false;
}

uint32_t ZRPendingMessageList::GetCount()
{
    std::lock_guard guard(m_lock);
    return m_count;
}

bool ZRPendingMessageList::HasEngineMessages()
{
    std::lock_guard guard(m_lock);
    // m_idCount counts only records with a nonzero id, so any difference is messages with id 0.
    return m_count != m_idCount;
}

// Makes room for exactly one InsertReserved, which uses at most one chunk and one row slot. A
// failure part-way leaves the list valid; whatever had already grown simply stays larger.
bool ZRPendingMessageList::Reserve()
{
    // Both tables hold at most one record per bucket on average: they grow before they would hold
    // more.
    if (m_idCount >= m_idBucketCount) {
        uint32_t count = std::max(kMinimumIdBuckets, m_idBucketCount * 2);
        Record** buckets;
        if (!AllocateBuckets(count, &buckets))
            return false;
        for (uint32_t index = 0; index < m_idBucketCount; ++index) {
            // Moving the records one by one reverses their order within a chain. That does no
            // harm, as FindId compares due time and order instead of trusting the chain.
            while (Record* record = m_idBuckets[index]) {
                m_idBuckets[index] = record->idNext;
                Record*& head = buckets[IdBucket(record->message.id, count)];
                record->idNext = head;
                head = record;
            }
        }
        ZRMemoryDeallocate(m_idBuckets);
        m_idBuckets = buckets;
        m_idBucketCount = count;
    }
    if (m_count >= m_targetBucketCount) {
        uint32_t count = std::max(kMinimumIdBuckets, m_targetBucketCount * 2);
        Record** buckets;
        if (!AllocateBuckets(count, &buckets))
            return false;
        // The new table is installed before the records move because TargetBucket reads the
        // members. Each targetLink must be rewritten as well, since it may point into the old
        // array that is freed below.
        Record** old = std::exchange(m_targetBuckets, buckets);
        uint32_t oldCount = std::exchange(m_targetBucketCount, count);
        for (uint32_t index = 0; index < oldCount; ++index) {
            while (Record* record = old[index]) {
                old[index] = record->targetNext;
                Record** head = TargetBucket(record->targetKey);
                record->targetNext = *head;
                record->targetLink = head;
                if (*head != nullptr)
                    (*head)->targetLink = &record->targetNext;
                *head = record;
            }
        }
        ZRMemoryDeallocate(old);
    }
    if (m_spareChunk == nullptr) {
        void* block;
        if (!ZRMemoryAllocate(sizeof(Chunk), &block))
            return false;
        m_spareChunk = static_cast<Chunk*>(block);
    }
    if (m_chunkCount < m_chunkCapacity)
        return true;
    uint32_t capacity = std::max<uint32_t>(8, m_chunkCapacity * 2);
    void* chunks;
    if (!ZRMemoryReallocate(m_chunks, capacity * sizeof(Chunk*), &chunks))
        return false;
    // Stored at once, as the row may have moved even if the next reallocation fails.
    // m_chunkCapacity rises only when both arrays have the new size.
    m_chunks = static_cast<Chunk**>(chunks);
    void* lastDue;
    if (!ZRMemoryReallocate(m_lastDue, capacity * sizeof(double), &lastDue))
        return false;  // the chunk row is merely larger than it needs to be
    m_lastDue = static_cast<double*>(lastDue);
    m_chunkCapacity = capacity;
    return true;
}

// Needs a successful Reserve under the same lock. The rising order number records arrival, so
// messages with equal due times stay first in, first out, and Locate can tell them apart.
void ZRPendingMessageList::InsertReserved(double dueTime, Record* record)
{
    record->dueTime = dueTime;
    record->order = m_nextOrder++;
    Entry entry{dueTime, record};
    ++m_count;
    if (m_chunkCount == 0) {
        Chunk* chunk = std::exchange(m_spareChunk, nullptr);
        chunk->begin = 0;
        chunk->end = 1;
        chunk->entries[0] = entry;
        m_chunks[0] = chunk;
        m_lastDue[0] = dueTime;
        m_chunkCount = 1;
        return;
    }
    // The first chunk holding an entry due later, or the last chunk; inside it, behind every
    // entry due no later.
    uint32_t index = uint32_t(std::upper_bound(m_lastDue, m_lastDue + m_chunkCount, dueTime) - m_lastDue);
    if (index == m_chunkCount)
        index = m_chunkCount - 1;
    Chunk* chunk = m_chunks[index];
    auto later = [](double due, const Entry& other) { return due < other.dueTime; };
    uint32_t at = uint32_t(std::upper_bound(chunk->entries + chunk->begin, chunk->entries + chunk->end,
                                            dueTime, later) - chunk->entries);

    if (chunk->end - chunk->begin == kChunkCapacity) {
        // Split: the later half goes to the spare chunk, placed right behind this one.
        Chunk* half = std::exchange(m_spareChunk, nullptr);
        // A full chunk has begin 0 and end 128, so middle is 64 and each half gets 64 entries.
        uint32_t middle = chunk->begin + kChunkCapacity / 2;
        half->begin = 0;
        half->end = chunk->end - middle;
        std::memcpy(half->entries, chunk->entries + middle, half->end * sizeof(Entry));
        chunk->end = middle;
        std::memmove(m_chunks + index + 2, m_chunks + index + 1, (m_chunkCount - index - 1) * sizeof(Chunk*));
        std::memmove(m_lastDue + index + 2, m_lastDue + index + 1, (m_chunkCount - index - 1) * sizeof(double));
        m_chunks[index + 1] = half;
        // The old last due time must pass to the new half before the next line overwrites it.
        m_lastDue[index + 1] = m_lastDue[index];
        m_lastDue[index] = chunk->entries[chunk->end - 1].dueTime;
        ++m_chunkCount;
        // An insert at 100 becomes 36 in the new half. At exactly 64 it stays here and is appended
        // to the earlier half, which is why the test is > and not >=.
        if (at > middle) {
            chunk = half;
            ++index;
            at -= middle;
        }
    } else if (chunk->end == kChunkCapacity) {
        // No room behind: slide the entries to the front of the chunk.
        uint32_t shift = chunk->begin;
        std::memmove(chunk->entries, chunk->entries + shift, (chunk->end - shift) * sizeof(Entry));
        chunk->begin = 0;
        chunk->end -= shift;
        at -= shift;
    }
    std::memmove(chunk->entries + at + 1, chunk->entries + at, (chunk->end - at) * sizeof(Entry));
    chunk->entries[at] = entry;
    ++chunk->end;
    // Only an entry appended at the end changes the chunk's last due time.
    if (at == chunk->end - 1)
        m_lastDue[index] = dueTime;
}

// Takes the entry out of the due order only; the id and target chains are left to TakeOut.
// Positions obtained earlier may no longer be right afterwards.
void ZRPendingMessageList::RemoveAt(Position position)
{
    Chunk* chunk = m_chunks[position.chunk];
    --m_count;
    // Taking the first entry moves no memory, which keeps draining the list from the front cheap.
    if (position.entry == chunk->begin) {
        ++chunk->begin;
    } else {
        std::memmove(chunk->entries + position.entry, chunk->entries + position.entry + 1,
                     (chunk->end - position.entry - 1) * sizeof(Entry));
        --chunk->end;
    }
    // An empty chunk has to leave the row: First would return an unused entry and Locate would
    // read before the chunk's first one.
    if (chunk->begin == chunk->end) {
        if (m_spareChunk == nullptr)
            m_spareChunk = chunk;
        else
            ZRMemoryDeallocate(chunk);
        uint32_t after = m_chunkCount - position.chunk - 1;
        std::memmove(m_chunks + position.chunk, m_chunks + position.chunk + 1, after * sizeof(Chunk*));
        std::memmove(m_lastDue + position.chunk, m_lastDue + position.chunk + 1, after * sizeof(double));
        --m_chunkCount;
        return;
    }
    m_lastDue[position.chunk] = chunk->entries[chunk->end - 1].dueTime;
}

void ZRPendingMessageList::LinkId(Record* record)
{
    if (record->message.id == 0)
        return;
    Record*& head = m_idBuckets[IdBucket(record->message.id, m_idBucketCount)];
    record->idNext = head;
    head = record;
    ++m_idCount;
}

// Walks by the address of each link, so a record at the head of the chain and one in the middle
// are unlinked in the same way.
void ZRPendingMessageList::UnlinkId(Record* record)
{
    if (record->message.id == 0)
        return;
    for (Record** link = &m_idBuckets[IdBucket(record->message.id, m_idBucketCount)]; *link != nullptr;
         link = &(*link)->idNext) {
        if (*link == record) {
            *link = record->idNext;
            record->idNext = nullptr;
            --m_idCount;
            return;
        }
    }
}

// The returned address points into the current table and is good only until Reserve replaces it.
ZRPendingMessageList::Record** ZRPendingMessageList::TargetBucket(const ZRObject* target) const
{
    return &m_targetBuckets[TargetHash(target, m_targetBucketCount)];
}

void ZRPendingMessageList::LinkTarget(Record* record)
{
    // The address is kept apart from the handle because the object can go away while the message
    // waits, and growing the table must still hash the same key.
    record->targetKey = record->message.target.Get();
    Record** head = TargetBucket(record->targetKey);
    record->targetNext = *head;
    // targetLink is the address of whichever pointer leads to this record, a bucket head or the
    // previous record's targetNext. UnlinkTarget can therefore work without hashing or walking.
    record->targetLink = head;
    if (*head != nullptr)
        (*head)->targetLink = &record->targetNext;
    *head = record;
}

void ZRPendingMessageList::UnlinkTarget(Record* record)
{
    // A null targetLink means not linked, so a second call does nothing.
    if (record->targetLink == nullptr)
        return;
    *record->targetLink = record->targetNext;
    if (record->targetNext != nullptr)
        record->targetNext->targetLink = record->targetLink;
    record->targetNext = nullptr;
    record->targetLink = nullptr;
}

void ZRPendingMessageList::TakeOut(Record* record, Removed& removed)
{
    Position position;
    // The position is looked up by due time and order. Records are pushed at the front of removed,
    // so they are destroyed in the reverse of the order they were taken.
    if (Locate(record, &position))
        RemoveAt(position);
    UnlinkId(record);
    UnlinkTarget(record);
    record->next = removed.m_first;
    removed.m_first = record;
}

void ZRPendingMessageList::TakeGoneNowAndThen(Removed& removed)
{
    // A sweep costs one look at each entry, so it waits for as many calls as there are messages:
    // with 1000 waiting, 999 calls return here and the next one sweeps, about one entry per call.
    if (++m_callsSinceGoneTaken < m_count)
        return;
    m_callsSinceGoneTaken = 0;
    FilterWith(removed, [](const ZRPendingMessage& message, void*) { return message.target.IsValid(); }, nullptr);
}

ZRPendingMessageList::Record* ZRPendingMessageList::FindId(uint32_t id) const
{
    // Besides being quick, the count test keeps the lookup from masking with a bucket count of 0
    // before a table exists.
    if (id == 0 || m_idCount == 0)
        return nullptr;
    // Two records share an id only when posts from two threads crossed a wrap of the count.
    Record* first = nullptr;
    for (Record* record = m_idBuckets[IdBucket(id, m_idBucketCount)]; record != nullptr; record = record->idNext) {
        if (record->message.id == id &&
            (first == nullptr || record->dueTime < first->dueTime ||
             (record->dueTime == first->dueTime && record->order < first->order)))
            first = record;
    }
    return first;
}

// Binary search over the chunks by their last entry, then inside the one found, using due time
// first and order second. When a chunk's last entry comes before the record, the whole chunk does.
bool ZRPendingMessageList::Locate(const Record* record, Position* position) const
{
    auto before = [record](const Entry& entry) {
        return entry.dueTime < record->dueTime ||
               (entry.dueTime == record->dueTime && entry.record->order < record->order);
    };
    uint32_t low = 0, high = m_chunkCount;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        const Chunk* chunk = m_chunks[middle];
        if (before(chunk->entries[chunk->end - 1]))
            low = middle + 1;
        else
            high = middle;
    }
    if (low < m_chunkCount) {
        const Chunk* chunk = m_chunks[low];
        const Entry* at = std::partition_point(chunk->entries + chunk->begin, chunk->entries + chunk->end, before);
        if (at != chunk->entries + chunk->end && at->record == record) {
            *position = {low, uint32_t(at - chunk->entries)};
            return true;
        }
    }
    // Only a due time that is no number breaks the order; such a list is searched in full.
    for (bool found = First(position); found; found = Next(position))
        if (At(*position).record == record)
            return true;
    return false;
}

bool ZRPendingMessageList::First(Position* position) const
{
    if (m_chunkCount == 0)
        return false;
    *position = {0, m_chunks[0]->begin};
    return true;
}

// Needs a valid position. When it returns false, the position lies past the last chunk and must
// not be passed to At.
bool ZRPendingMessageList::Next(Position* position) const
{
    if (++position->entry < m_chunks[position->chunk]->end)
        return true;
    if (++position->chunk == m_chunkCount)
        return false;
    position->entry = m_chunks[position->chunk]->begin;
    return true;
}

const ZRPendingMessageList::Entry& ZRPendingMessageList::At(Position position) const
{
    return m_chunks[position.chunk]->entries[position.entry];
}

uint32_t ZRPendingMessageList::ChunkBegin(uint32_t chunk) const
{
    return m_chunks[chunk]->begin;
}

// Finds the entry at a place in the due order, given that chunk from starts at fromOrdinal;
// ordinal must not be smaller, as the difference is unsigned. With chunks of 64 and 128 entries,
// starting at 0, ordinal 70 skips 64 and gives the entry 6 past chunk 1's begin.
bool ZRPendingMessageList::Seek(uint32_t from, uint32_t fromOrdinal, uint32_t ordinal, Position* position) const
{
    uint32_t offset = ordinal - fromOrdinal;
    for (uint32_t chunk = from; chunk < m_chunkCount; ++chunk) {
        uint32_t size = m_chunks[chunk]->end - m_chunks[chunk]->begin;
        if (offset < size) {
            *position = {chunk, m_chunks[chunk]->begin + offset};
            return true;
        }
        offset -= size;
    }
    return false;
}

// Entries hold only a pointer to the record, so this hints the processor to load the record itself
// early. It changes nothing in the list.
void ZRPendingMessageList::PrefetchFirst() const
{
    if (m_chunkCount != 0)
        __builtin_prefetch(m_chunks[0]->entries[m_chunks[0]->begin].record);
}

// Compacts in place and allocates nothing, so it cannot fail. keep sees the entries in due order
// and must not touch the list, whose chunks and counts are half rewritten while it runs.
void ZRPendingMessageList::FilterWith(Removed& removed, bool (*keep)(const ZRPendingMessage& message, void* context),
                                      void* context)
{
    uint32_t kept = 0;
    for (uint32_t index = 0; index < m_chunkCount; ++index) {
        Chunk* chunk = m_chunks[index];
        uint32_t write = chunk->begin;
        for (uint32_t read = chunk->begin; read < chunk->end; ++read) {
            Record* record = chunk->entries[read].record;
            if (keep(record->message, context)) {
                // write never passes read, so no entry is overwritten before it has been looked
                // at. The same holds for kept and index in the chunk row.
                chunk->entries[write++] = chunk->entries[read];
            } else {
                UnlinkId(record);
                UnlinkTarget(record);
                record->next = removed.m_first;
                removed.m_first = record;
                --m_count;
            }
        }
        chunk->end = write;
        if (chunk->begin == chunk->end) {
            if (m_spareChunk == nullptr)
                m_spareChunk = chunk;
            else
                ZRMemoryDeallocate(chunk);
            continue;
        }
        m_chunks[kept] = chunk;
        m_lastDue[kept] = chunk->entries[chunk->end - 1].dueTime;
        ++kept;
    }
    m_chunkCount = kept;
}
