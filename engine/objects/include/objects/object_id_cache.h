// A stack's table from object ids to the objects of that stack, so that lookups by id need not
// walk the stack's rings. It is an open-addressing table of weak handles: it keeps no object
// alive, and an entry whose object has gone is found dead by the next probe that passes it and
// becomes a tombstone. Each cached object carries the cached-id mark (kZRObjectChangeInIdCache),
// set exactly while it has an entry, so an object is entered at most once and an object never
// entered is never searched for on removal. The table only grows, and only when a probe finds no
// free slot at all; the thresholds pick the size it grows to (a large table skips one). Main
// thread only.
#pragma once
#include <cstdint>

#include "objects/object_handle.h"

class ZRObject;

class ZRObjectIdCache {
public:
    // An empty table of no slots.
    ZRObjectIdCache() = default;
    // Clears the mark of every object still alive in the table and releases every handle.
    ~ZRObjectIdCache();
    ZRObjectIdCache(const ZRObjectIdCache&) = delete;
    ZRObjectIdCache& operator=(const ZRObjectIdCache&) = delete;

    // Enters the object under its id (nothing when it is marked as entered already) and marks it.
    // A live entry of another object with the same id is displaced: its handle is released and
    // that object's mark cleared. False, with the table unchanged, when it would have to grow
    // past its largest size or the slots cannot be allocated.
    bool Insert(ZRObject* object);
    // Takes the object's entry out, leaving a tombstone, and clears its mark; nothing when the
    // object is not marked.
    void Remove(ZRObject* object);
    // The live object entered under id, or null.
    ZRObject* Find(uint32_t id);
    // Grows the table at once to the size chosen for count more entries, so that entering them
    // allocates once. False, with the table unchanged, when the slots cannot be allocated.
    bool Reserve(uint32_t count);

    // The number of slots and of live entries (dead entries not yet probed still count).
    uint32_t GetCapacity() const;
    uint32_t GetCount() const { return m_count; }

private:
    struct Slot;

    // The slot holding id, or (unless exact) the first free slot met; -1 for none.
    int64_t Probe(uint32_t id, uint32_t hash, bool exact);
    // Find's way when the entry of id turned out dead: the probe that makes it a tombstone.
    ZRObject* FindPastDeadEntry(uint32_t id);
    // Moves the entries to a table sized for extra more; skipSize (an insert's growth) lets a
    // large table grow by two sizes.
    bool Grow(uint32_t extra, bool skipSize = false);
    // Empties a live slot: a living object's count of entries goes down and its mark is cleared;
    // a gone object's counted reference is dropped.
    void Release(const Slot& slot);
    // Drops a slot's counted reference to its record.
    static void ReleaseRecord(ZRObjectHandle::Record* record);

    uint32_t m_capacityIndex = 0;
    uint64_t m_reciprocal = 0;  // of the capacity, for the start slot without a division
    uint32_t m_count = 0;
    Slot* m_slots = nullptr;
    // Slots from this one on are free whatever they hold: a table in a reused block is cleared a
    // run at a time as entries first go past this point, not all at once before the first. Ids
    // are mostly handed out in order, so the entries of a growth's move and of the inserts that
    // follow land nearly in order, and each stretch is cleared while it is about to be written.
    uint32_t m_clearedTo = 0;
    // The count of objects gone anywhere (ZRObjectHandle::GetInvalidationCount) when every entry
    // was last known to be alive: entries are alive when entered, and growing sweeps dead ones.
    uint64_t m_allAliveAt = 0;
};
