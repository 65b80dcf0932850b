// The timed messages waiting for their due time, kept in due order; messages due at the same time
// stay in the order they were added. The order lives in a row of small sorted chunks of
// {due time, message} entries, with the last due time of each chunk in an array of its own: adding
// is a binary search over those and a short shift inside one chunk, taking the first is O(1), and
// walking in due order is a scan. So a burst of many messages never turns quadratic, and the
// entries stay close together in memory. Two hash tables chained through the records find script
// messages by id and every message by the object it was added for, so that cancelling by id, or an
// object's messages, never walks the others. Every block comes from the foundation's memory
// functions.
// One lock guards the list, so that other threads may add; it is never held while a message is
// delivered or a value is released.
#pragma once
#include <cstdint>
#include <mutex>

#include "foundation/error.h"
#include "foundation/types.h"
#include "objects/object_handle.h"

class ZRMessageParameters;

// One scheduled message. It holds its target weakly, and owns a reference to its name and its
// parameters. An id of 0 marks an engine message; any other id a script message.
struct ZRPendingMessage {
    ZRObjectHandle target;
    ZRNameRef message = nullptr;
    ZRMessageParameters* parameters = nullptr;
    uint32_t id = 0;

    ZRPendingMessage() = default;
    // Takes over the reference to message and the parameters.
    ZRPendingMessage(ZRObjectHandle target, ZRNameRef message, ZRMessageParameters* parameters, uint32_t id);
    ZRPendingMessage(ZRPendingMessage&& other) noexcept;
    ZRPendingMessage& operator=(ZRPendingMessage&& other) noexcept;
    ~ZRPendingMessage();
};

class ZRPendingMessageList {
    struct Record;

public:
    // What the delivering walk does with a due message.
    enum class Skip : uint8_t { kDeliver, kSkip, kReschedule };

    // Messages taken out of the list, released when this goes out of scope (after the lock).
    class Removed {
    public:
        Removed() = default;
        Removed(const Removed&) = delete;
        Removed& operator=(const Removed&) = delete;
        ~Removed();

    private:
        friend class ZRPendingMessageList;
        Record* m_first = nullptr;
    };

    ZRPendingMessageList() = default;
    ZRPendingMessageList(const ZRPendingMessageList&) = delete;
    ZRPendingMessageList& operator=(const ZRPendingMessageList&) = delete;
    ~ZRPendingMessageList();

    // Adds a message behind every message due no later; it is consumed on failure too. False,
    // with out-of-memory pending, when no room can be had.
    bool Add(double dueTime, ZRPendingMessage message);
    // The next script message id: 1, 2, 3 ... and never 0, which marks engine messages.
    uint32_t TakeNextId();

    // Takes out the messages added for target that match, and those of them whose object is gone
    // (another object once at the same address). Every so many calls (as many as there are
    // messages) it also takes out every message whose object is gone, so that such messages do
    // not stay until they are due while no call walks the whole list more than once per message.
    template <typename Match>
    void TakeOfTargetMatching(const ZRObject* target, Removed& removed, Match matches);
    // Takes out the first message (in due order) with that id.
    void TakeFirstWithId(uint32_t id, Removed& removed);
    // Takes out every message.
    void TakeAll(Removed& removed);

    // Takes out the first message due by now that decide says to deliver, into *out and *dueTime.
    // On the way, messages decide skips stay, and those it reschedules move to reschedule(now),
    // behind every message due no later (which must be after now). False when nothing is due.
    template <typename Decide, typename Reschedule>
    bool TakeDue(double now, Decide decide, Reschedule reschedule, ZRPendingMessage* out, double* dueTime);

    // The due time of the first message (of the first engine message with engineOnly); false when
    // there is none.
    bool PeekFirstDue(bool engineOnly, double* dueTime);
    uint32_t GetCount();
    // Whether any engine message (id 0) is pending.
    bool HasEngineMessages();
    // Calls visit(dueTime, message) for each message in due order, under the lock: visit must not
    // touch the list.
    template <typename Visitor>
    void Visit(Visitor visit);

private:
    struct Entry {
        double dueTime;
        Record* record;
    };
    struct Chunk;
    // A position in due order: chunk index and entry index inside it.
    struct Position {
        uint32_t chunk;
        uint32_t entry;
    };

    static void FreeRecord(Record* record);

    // The primitives below run under the lock.
    // Makes sure one more entry fits without allocating; false with out-of-memory pending.
    bool Reserve();
    // Inserts behind every entry due no later; needs a successful Reserve first.
    void InsertReserved(double dueTime, Record* record);
    void RemoveAt(Position position);
    // Enters a script message in the id table, or takes it out; engine messages are not in it.
    void LinkId(Record* record);
    void UnlinkId(Record* record);
    // Enters a message in the target table, or takes it out.
    void LinkTarget(Record* record);
    void UnlinkTarget(Record* record);
    // Takes out a message found through a table: from the due order and both tables.
    void TakeOut(Record* record, Removed& removed);
    Record** TargetBucket(const ZRObject* target) const;
    // Takes out every message whose object is gone, once enough calls have paid for the walk.
    void TakeGoneNowAndThen(Removed& removed);
    // The first script message in due order with that id, or null.
    Record* FindId(uint32_t id) const;
    // Where record is in due order; false when it is not in the list.
    bool Locate(const Record* record, Position* position) const;
    bool First(Position* position) const;
    bool Next(Position* position) const;
    const Entry& At(Position position) const;
    uint32_t ChunkBegin(uint32_t chunk) const;
    // The position of the entry with that ordinal in due order, searched from chunk from, whose
    // first entry has the ordinal fromOrdinal; false past the last entry.
    bool Seek(uint32_t from, uint32_t fromOrdinal, uint32_t ordinal, Position* position) const;
    // Starts loading the first record, which the next delivery most likely takes: records lie
    // in memory in the order they were added, not in due order.
    void PrefetchFirst() const;
    // Keeps the entries for which keep holds, moving the others to removed.
    void FilterWith(Removed& removed, bool (*keep)(const ZRPendingMessage& message, void* context), void* context);

    std::mutex m_lock;
    Chunk** m_chunks = nullptr;  // in due order, none empty
    double* m_lastDue = nullptr;  // the due time of each chunk's last entry
    uint32_t m_chunkCount = 0;
    uint32_t m_chunkCapacity = 0;
    Chunk* m_spareChunk = nullptr;  // kept for reuse, so a list that empties and fills again does not churn
    uint32_t m_count = 0;
    uint32_t m_lastId = 0;
    uint64_t m_nextOrder = 0;  // entries are in (due time, order) order: equal due times keep the order added
    Record** m_idBuckets = nullptr;  // a power of two of them, or none yet
    uint32_t m_idBucketCount = 0;
    uint32_t m_idCount = 0;
    Record** m_targetBuckets = nullptr;  // a power of two of them, or none yet
    uint32_t m_targetBucketCount = 0;
    uint32_t m_callsSinceGoneTaken = 0;
};

struct ZRPendingMessageList::Record {
    ZRPendingMessage message;
    double dueTime = 0;
    uint64_t order = 0;
    Record* next = nullptr;    // in a Removed chain
    Record* idNext = nullptr;  // in an id bucket
    // The object the message was added for, as a key only: it may be gone.
    const ZRObject* targetKey = nullptr;
    Record* targetNext = nullptr;   // in a target bucket
    Record** targetLink = nullptr;  // what points at this record in its bucket
};

template <typename Match>
void ZRPendingMessageList::TakeOfTargetMatching(const ZRObject* target, Removed& removed, Match matches)
{
    std::lock_guard guard(m_lock);
    if (m_targetBuckets != nullptr) {
        Record** link = TargetBucket(target);
        while (Record* record = *link) {
            if (record->targetKey == target && (!record->message.target.IsValid() || matches(record->message)))
                TakeOut(record, removed);  // *link now holds the next record
            else
                link = &record->targetNext;
        }
    }
    TakeGoneNowAndThen(removed);
}

template <typename Decide, typename Reschedule>
bool ZRPendingMessageList::TakeDue(double now, Decide decide, Reschedule reschedule, ZRPendingMessage* out,
                                   double* dueTime)
{
    std::lock_guard guard(m_lock);
    // One walk in due order. A rescheduled message moves behind every message due by now, so the
    // messages not looked at yet keep their order: the walk goes on with the first of them, found
    // again by how many were looked at and kept (skipped) before it.
    uint32_t skipped = 0;
    Position position;
    bool found = First(&position);
    while (found && At(position).dueTime <= now) {
        Skip skip = decide(At(position).record->message);
        if (skip == Skip::kSkip) {
            ++skipped;
            found = Next(&position);
            continue;
        }
        Entry entry = At(position);
        if (skip == Skip::kDeliver) {
            RemoveAt(position);
            UnlinkId(entry.record);
            UnlinkTarget(entry.record);
            *dueTime = entry.dueTime;
            *out = std::move(entry.record->message);
            FreeRecord(entry.record);  // emptied: nothing is released under the lock
            PrefetchFirst();
            return true;
        }
        // Room is made first, so that the move cannot fail half-way; without room the message
        // stays where it is and is not delivered this time.
        if (!Reserve()) {
            ZRErrorReset();
            return false;
        }
        // Chunks before this one are untouched by the move, so the seek starts here.
        uint32_t chunkStart = skipped - (position.entry - ChunkBegin(position.chunk));
        RemoveAt(position);
        InsertReserved(reschedule(now), entry.record);
        found = Seek(position.chunk, chunkStart, skipped, &position);
    }
    return false;
}

template <typename Visitor>
void ZRPendingMessageList::Visit(Visitor visit)
{
    std::lock_guard guard(m_lock);
    Position position;
    for (bool found = First(&position); found; found = Next(&position))
        visit(At(position).dueTime, At(position).record->message);
}
