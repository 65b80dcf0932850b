// Weak handles of objects. Whoever keeps an object across time (a global such as the default
// stack, a parent link, a pending message, a script's object reference) keeps its handle, never a
// bare pointer. Every object owns one shared, counted record; a ZRObjectHandle is one counted
// reference to such a record. When the object is destroyed, or its references are removed, it
// clears the record's object pointer, so every handle then resolves to null, and the record is
// freed with its last reference.
#pragma once
#include <cstdint>
#include <utility>

class ZRObject;

class ZRObjectHandle {
public:
    // A handle that refers to nothing.
    ZRObjectHandle() = default;
    // A reference to object's own handle; a null object, or one whose references were removed,
    // gives a handle to nothing.
    explicit ZRObjectHandle(ZRObject* object);
    ZRObjectHandle(const ZRObjectHandle& other) : m_record(Retain(other.m_record)) {}
    ZRObjectHandle(ZRObjectHandle&& other) noexcept : m_record(other.m_record) { other.m_record = nullptr; }
    ZRObjectHandle& operator=(const ZRObjectHandle& other)
    {
        if (m_record != other.m_record) {
            Record* old = m_record;
            m_record = Retain(other.m_record);
            Drop(old);
        }
        return *this;
    }
    ZRObjectHandle& operator=(ZRObjectHandle&& other) noexcept
    {
        if (this != &other) {
            Record* old = m_record;
            m_record = other.m_record;
            other.m_record = nullptr;
            Drop(old);
        }
        return *this;
    }
    ~ZRObjectHandle() { Clear(); }

    // The object, or null once it is gone (or when the handle refers to nothing).
    ZRObject* Get() const { return m_record != nullptr ? m_record->object : nullptr; }
    // True while the object exists.
    bool IsValid() const { return Get() != nullptr; }
    // Makes this handle refer to object's own handle, dropping the one held before; nothing
    // happens when they are the same. A null object clears the handle.
    void Assign(ZRObject* object);
    // Drops the reference; the handle then refers to nothing.
    void Clear() { Drop(std::exchange(m_record, nullptr)); }
    // True when the handle refers to object, which must not be null.
    bool Refers(const ZRObject* object) const { return object != nullptr && Get() == object; }
    // The number of holders of the shared record, the object itself included (0 for none).
    uint32_t GetRetainCount() const;

    // Two handles are equal when they share one record (or both refer to nothing).
    friend bool operator==(const ZRObjectHandle& a, const ZRObjectHandle& b) { return a.m_record == b.m_record; }

private:
    friend class ZRObject;
    friend class ZRObjectIdCache;  // keeps counted records in its slots without a handle each
    // Handles are taken and dropped on every message a script sends, so their record is visible
    // here and the common operations are inline.
    struct Record {
        uint32_t refCount;
        ZRObject* object;
    };

    // The object's own handle: a new record with one reference, the object's.
    static ZRObjectHandle CreateOwn(ZRObject* object);
    // Used by the object on its own handle: clears the record's object, counts the references
    // held for it without counting (the id tables' entries), and drops its own.
    void Invalidate(uint32_t uncountedHolders);
    // How many records have had their object cleared so far: a holder of records that saw them all
    // alive at one count knows they still are while the count has not moved.
    static uint64_t GetInvalidationCount() { return s_invalidationCount; }
    static Record* Retain(Record* record)
    {
        if (record != nullptr)
            ++record->refCount;
        return record;
    }
    // Drops one reference of a record already taken out of its handle.
    static void Drop(Record* record)
    {
        if (record != nullptr && --record->refCount == 0)
            delete record;
    }

    Record* m_record = nullptr;
    inline static uint64_t s_invalidationCount = 0;  // main thread only, as objects are
};
