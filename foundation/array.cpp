// Arrays keyed by names: open addressing with linear probing over a prime number of slots from
// the shared size table. A slot is {key, value} with the key's caseless hash spread over the two
// words' unused top bits (ArraySlot); a null value is empty, the all-ones word a removed slot. The
// hash in the slot lets a probe pass over other keys and a rebuild place every key without reading
// the key's record. Keys probe from their name's stored caseless hash, so a case-sensitive and a
// caseless lookup of one key walk the same slots. A key given as native text probes by the hash
// its name would have and compares the slots' key texts, so a lookup need not find the text's
// name in the name table first.
//
// Sharing: an immutable array never changes. A mutable array is direct (it owns its slots) or
// indirect (it reads a shared immutable array and takes its own slots before its first change,
// without copying when it holds the shared array's last reference). Copying a direct mutable array
// first replaces every value by its immutable copy, so immutable arrays hold only immutable values.
//
// Removed slots count towards the growth threshold together with live ones, so that every probe
// meets an empty slot and a table worn by many removals is rebuilt rather than scanned whole.
#include "foundation/array.h"

#include <cassert>
#include <cstring>
#include <type_traits>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/value.h"
#include "foundation_private.h"
#include "memory_private.h"
#include "name_private.h"
#include "string_private.h"
#include "value_private.h"

ZRArrayRef kZREmptyArray = nullptr;

namespace {

constexpr uint32_t kRowMask = 0x3Fu;
constexpr uint32_t kMutableFlag = 1u << 6;
constexpr uint32_t kIndirectFlag = 1u << 7;
// Some value may be mutable: set when one is stored or a nested array is opened, cleared by
// freezing. Without it freezing has nothing to do, so changing an array nobody else holds and
// freezing it again does not walk its slots.
constexpr uint32_t kMayHoldMutableFlag = 1u << 8;
constexpr uint32_t kNone = UINT32_MAX;


// What a lookup needs of a size-table row, derived from the table at start-up: the capacity and
// threshold without a call, and a reciprocal that takes a hash modulo the capacity with two
// multiplications instead of a division.
struct RowShape {
    uint32_t m_capacity = 0;
    uint32_t m_threshold = 0;
    uint64_t m_reciprocal = 0;
};

RowShape s_rows[kZRSizeTableRows];

// Walks by ZRArrayApply under way on this thread, of any array: while there is one, removals
// leave the slots where they are.
thread_local uint32_t s_applyDepth = 0;

uint32_t CapacityOf(uint32_t row)
{
    return s_rows[row].m_capacity;
}

uint32_t ThresholdOf(uint32_t row)
{
    return s_rows[row].m_threshold;
}

// hash mod the row's capacity (not 0), exact for every 32-bit hash and capacity.
uint32_t HomeSlot(uint32_t hash, uint32_t row)
{
    const RowShape& shape = s_rows[row];
    uint64_t fraction = shape.m_reciprocal * hash;
    return uint32_t((static_cast<unsigned __int128>(fraction) * shape.m_capacity) >> 64);
}

// A slot is two words, the key and the value, each carrying half of the key's hash in its top 16
// bits, where user-space addresses of this system are always zero: a table then costs 16 bytes a
// slot, and fresh memory is what a large table's growth pays for. A value word of 0 is an empty
// slot, all ones a removed one. A memory checker must see plain pointers to find what is still
// referenced, so under one the hash has a word of its own.
template <bool kTagged>
class SlotOf {
public:
    static SlotOf Live(ZRNameRef key, ZRValueRef value, uint32_t hash)
    {
        assert(((Word(key) | Word(value)) & ~kAddressMask) == 0);
        if constexpr (kTagged)
            return SlotOf(Word(key) | uintptr_t(hash >> 16) << kTagShift,
                          Word(value) | uintptr_t(hash & 0xFFFFu) << kTagShift);
        else
            return SlotOf(Word(key), Word(value), hash);
    }
    static SlotOf Removed() { return SlotOf(0, ~uintptr_t(0)); }

    bool IsEmpty() const { return m_valueWord == 0; }
    bool IsRemoved() const { return m_valueWord == ~uintptr_t(0); }
    ZRNameRef Key() const { return reinterpret_cast<ZRNameRef>(m_keyWord & kAddressMask); }
    ZRValueRef Value() const { return reinterpret_cast<ZRValueRef>(m_valueWord & kAddressMask); }
    uint32_t Hash() const
    {
        if constexpr (kTagged)
            return uint32_t(m_keyWord >> kTagShift) << 16 | uint32_t(m_valueWord >> kTagShift);
        else
            return m_hash;
    }
    // Puts another value in a live slot, keeping its hash; the slot's reference moves with it.
    void SetValue(ZRValueRef value)
    {
        assert((Word(value) & ~kAddressMask) == 0);
        m_valueWord = (m_valueWord & ~kAddressMask) | Word(value);
    }

private:
    static constexpr unsigned kTagShift = 48;
    static constexpr uintptr_t kAddressMask = kTagged ? (uintptr_t(1) << kTagShift) - 1 : ~uintptr_t(0);

    static uintptr_t Word(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }
    SlotOf(uintptr_t keyWord, uintptr_t valueWord, uint32_t hash = 0) : m_keyWord(keyWord), m_valueWord(valueWord)
    {
        if constexpr (!kTagged)
            m_hash = hash;
    }

    uintptr_t m_keyWord;
    uintptr_t m_valueWord;
    struct Nothing {};
    [[no_unique_address]] std::conditional_t<kTagged, Nothing, uint32_t> m_hash;
};

using ArraySlot = SlotOf<!kZRMemoryChecked>;
static_assert(sizeof(uintptr_t) == 8 && (kZRMemoryChecked || sizeof(ArraySlot) == 16));

struct ArrayRecord : __ZRArray {
    union {
        ArraySlot* m_slots;     // direct: capacity-of-row slots (null for row 0)
        ArrayRecord* m_shared;  // indirect: the immutable array read through (retained)
    };
    uint32_t m_count;    // live slots (direct only)
    uint32_t m_removed;  // removed slots (direct only)
};

ArrayRecord* RecordOf(ZRValueRef array)
{
    return static_cast<ArrayRecord*>(static_cast<ZRArrayRef>(array));
}

bool IsMutable(const ArrayRecord* array)
{
    return (array->m_flags & kMutableFlag) != 0;
}

bool IsIndirect(const ArrayRecord* array)
{
    return (array->m_flags & kIndirectFlag) != 0;
}

bool IsInterned(const ArrayRecord* array)
{
    return (array->m_flags & kZRValueFlagInterned) != 0;
}

uint32_t RowOf(const ArrayRecord* array)
{
    return array->m_flags & kRowMask;
}

void SetRow(ArrayRecord* array, uint32_t row)
{
    array->m_flags = (array->m_flags & ~kRowMask) | row;
}

bool IsLive(const ArraySlot& slot)
{
    return !slot.IsEmpty() && !slot.IsRemoved();
}

bool IsArray(ZRValueRef value)
{
    return ZRValueKindOf(value) == kZRValueTypeCodeArray;
}

// The direct array whose slots hold an array's elements.
const ArrayRecord* Contents(const ArrayRecord* array)
{
    return IsIndirect(array) ? array->m_shared : array;
}

bool Allocate(uint32_t flags, ArrayRecord** out)
{
    if (!ZRValueAllocate(kZRValueTypeCodeArray, out))
        return false;
    (*out)->m_flags |= flags;
    return true;
}

struct Probe {
    uint32_t m_found = kNone;  // the slot holding a matching key
    uint32_t m_free = kNone;   // where the key would go: first removed slot on the path, else the empty one
};

// The probe loop, inlined into every caller: fetch and store are the hot paths of arrays. matches
// says whether a live slot's key (whose hash equals hash) is the one sought.
template <typename Matches>
[[gnu::always_inline]] inline Probe ProbeFor(const ArrayRecord* array, uint32_t hash, Matches matches)
{
    uint32_t capacity = CapacityOf(RowOf(array));
    if (capacity == 0)
        return {};
    uint32_t firstRemoved = kNone;
    uint32_t index = HomeSlot(hash, RowOf(array));
    for (uint32_t visited = 0; visited < capacity; ++visited) {
        const ArraySlot& slot = array->m_slots[index];
        if (slot.IsEmpty())
            return {.m_free = firstRemoved != kNone ? firstRemoved : index};
        if (slot.IsRemoved()) {
            if (firstRemoved == kNone)
                firstRemoved = index;
        } else if (slot.Hash() == hash && matches(slot.Key())) {
            return {.m_found = index};
        }
        index = index + 1 == capacity ? 0 : index + 1;
    }
    return {.m_free = firstRemoved};
}

[[gnu::always_inline]] inline Probe Find(const ArrayRecord* array, bool caseSensitive, ZRNameRef key)
{
    ZRNameRef head = ZRNameHeadOf(key);
    return ProbeFor(array, ZRNameHashOf(key), [&](ZRNameRef other) {
        return other == key || (!caseSensitive && ZRNameHeadOf(other) == head);
    });
}

// Whether key is the name the native text would make (caseSensitive: its text is exactly the text)
// or one of that name's caseless class (its text folds to the same).
bool KeyIsText(ZRNameRef key, bool caseSensitive, const char* chars, uint32_t length)
{
    ZRStringRef string = ZRNameRecordOf(key)->m_string;
    const ZRStringText text = ZRStringGetText(string);
    if (text.m_native) {
        if (text.m_length == length && std::memcmp(text.m_chars, chars, length) == 0)
            return true;
        if (caseSensitive)
            return false;
    }
    return ZRStringIsEqualToNativeChars(string, chars, length,
                                        caseSensitive ? kZRStringOptionExact : kZRStringOptionFolded);
}

// The probe a lookup of the name of the native text would make, without that name: the same
// slots hold the same keys, so it finds what the name would.
[[gnu::always_inline]] inline Probe FindText(const ArrayRecord* array, bool caseSensitive, const char* chars,
                                             uint32_t length, uint32_t hash)
{
    return ProbeFor(array, hash,
                    [&](ZRNameRef other) { return KeyIsText(other, caseSensitive, chars, length); });
}

uint32_t EmptySlotFor(const ArraySlot* slots, uint32_t row, uint32_t hash)
{
    uint32_t capacity = CapacityOf(row);
    uint32_t index = HomeSlot(hash, row);
    while (!slots[index].IsEmpty())
        index = index + 1 == capacity ? 0 : index + 1;
    return index;
}

// Rebuilds a direct array's slots in the smallest row that holds count + extra elements (row 0
// when that is none), dropping removed slots. On failure the array is unchanged.
bool Resize(ArrayRecord* array, uint32_t extra)
{
    uint32_t total = array->m_count + extra;
    uint32_t row = total == 0 ? 0 : ZRSizeTableRowFor(total);
    uint32_t capacity = CapacityOf(row);
    ArraySlot* slots = nullptr;
    if (capacity != 0 && !ZRMemoryNewArray(capacity, &slots))
        return false;
    uint32_t oldCapacity = CapacityOf(RowOf(array));
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        const ArraySlot& slot = array->m_slots[i];
        if (IsLive(slot))
            slots[EmptySlotFor(slots, row, slot.Hash())] = slot;
    }
    ZRMemoryDeleteArray(array->m_slots);
    array->m_slots = slots;
    array->m_removed = 0;
    SetRow(array, row);
    return true;
}

void NoteValue(ArrayRecord* array, ZRValueRef value)
{
    if (ZRValueIsMutableOfAnyKind(value)) [[unlikely]]
        array->m_flags |= kMayHoldMutableFlag;
}

// Puts a new key into a direct array at the free slot a probe found, growing first when there is
// none or the row's threshold is reached.
bool Insert(ArrayRecord* array, ZRNameRef key, ZRValueRef value, uint32_t freeSlot)
{
    uint32_t threshold = ThresholdOf(RowOf(array));
    bool reusesRemoved = freeSlot != kNone && array->m_slots[freeSlot].IsRemoved();
    if (freeSlot == kNone || array->m_count >= threshold ||
        (!reusesRemoved && array->m_count + array->m_removed >= threshold)) {
        if (!Resize(array, 1))
            return false;
        freeSlot = EmptySlotFor(array->m_slots, RowOf(array), ZRNameHashOf(key));
        reusesRemoved = false;
    }
    if (reusesRemoved)
        --array->m_removed;
    array->m_slots[freeSlot] = ArraySlot::Live(ZRRetain(key), ZRValueRetain(value), ZRNameHashOf(key));
    ++array->m_count;
    NoteValue(array, value);
    return true;
}

void Replace(ArrayRecord* array, ArraySlot& slot, ZRValueRef value)
{
    ZRValueRef old = slot.Value();
    slot.SetValue(ZRValueRetain(value));
    ZRValueRelease(old);
    NoteValue(array, value);
}

void RemoveAt(ArrayRecord* array, uint32_t index)
{
    ArraySlot slot = array->m_slots[index];
    array->m_slots[index] = ArraySlot::Removed();
    --array->m_count;
    ++array->m_removed;
    ZRValueRelease(slot.Key());
    ZRValueRelease(slot.Value());
    uint32_t row = RowOf(array);
    // Shrinking only saves memory, so an array that cannot shrink stays as it is; nor does one
    // while a walk over an array's slots is under way.
    if (row > 2 && array->m_count < ThresholdOf(row - 2) && s_applyDepth == 0)
        ZRMemoryTryOptional([&] { return Resize(array, 0); });
}

// Gives an indirect array slots of its own before a change; a direct array is left alone.
bool Detach(ArrayRecord* array)
{
    if (!IsIndirect(array))
        return true;
    ArrayRecord* shared = array->m_shared;
    uint32_t row = RowOf(shared);
    ArraySlot* slots;
    if (shared->m_refCount == 1) {
        // The last holder takes the slots over; the emptied shared array then frees nothing. Its
        // count stays, since an interned array leaves the uniquing table by that hash.
        slots = shared->m_slots;
        shared->m_slots = nullptr;
        SetRow(shared, 0);
    } else {
        uint32_t capacity = CapacityOf(row);
        slots = nullptr;
        if (capacity != 0 && !ZRMemoryNewArray(capacity, &slots))
            return false;
        for (uint32_t i = 0; i < capacity; ++i) {
            slots[i] = shared->m_slots[i];
            if (IsLive(slots[i])) {
                ZRValueRetain(slots[i].Key());
                ZRValueRetain(slots[i].Value());
            }
        }
    }
    array->m_slots = slots;
    array->m_count = shared->m_count;
    array->m_removed = shared->m_removed;
    SetRow(array, row);
    array->m_flags &= ~kIndirectFlag;
    ZRValueRelease(shared);
    return true;
}

// Replaces every value of a direct array by its immutable copy. On failure the values already
// replaced stay so, which changes no element.
bool FreezeValues(ArrayRecord* array)
{
    if ((array->m_flags & kMayHoldMutableFlag) == 0)
        return true;
    uint32_t capacity = CapacityOf(RowOf(array));
    for (uint32_t i = 0; i < capacity; ++i) {
        ArraySlot& slot = array->m_slots[i];
        if (!IsLive(slot))
            continue;
        ZRValueRef frozen;
        if (!ZRValueCopyAndRelease(slot.Value(), &frozen))
            return false;
        slot.SetValue(frozen);
    }
    array->m_flags &= ~kMayHoldMutableFlag;
    return true;
}

// Freezes a direct mutable array's values and moves its storage into a new immutable array, which
// the mutable one then reads through. *outShared is borrowed from the mutable array.
bool ShareStorage(ArrayRecord* array, ArrayRecord** outShared)
{
    ArrayRecord* shared;
    if (!Allocate(0, &shared))
        return false;
    if (!FreezeValues(array)) {
        ZRValueRelease(shared);
        return false;
    }
    shared->m_slots = array->m_slots;
    shared->m_count = array->m_count;
    shared->m_removed = array->m_removed;
    SetRow(shared, RowOf(array));
    array->m_shared = shared;
    array->m_count = array->m_removed = 0;
    SetRow(array, 0);
    array->m_flags |= kIndirectFlag;
    *outShared = shared;
    return true;
}

// The immutable array a mutable copy of array would read through (borrowed).
bool SharedSource(ArrayRecord* array, ArrayRecord** out)
{
    if (!IsMutable(array)) {
        *out = array;
        return true;
    }
    if (IsIndirect(array)) {
        *out = array->m_shared;
        return true;
    }
    return ShareStorage(array, out);
}

// Makes the array held in slot changeable inside its parent: in place when the slot holds its
// only reference, else through a new indirect array that takes the slot's reference over.
bool OpenNested(ArrayRecord* parent, ArraySlot& slot)
{
    ArrayRecord* child = RecordOf(slot.Value());
    parent->m_flags |= kMayHoldMutableFlag;
    if (IsMutable(child))
        return true;
    if (child->m_refCount == 1 && !IsInterned(child)) {
        child->m_flags |= kMutableFlag;
        return true;
    }
    ArrayRecord* opened;
    if (!Allocate(kMutableFlag | kIndirectFlag, &opened))
        return false;
    opened->m_shared = child;
    slot.SetValue(opened);
    return true;
}

// A new mutable array holding the path keys[0] ... keys[count - 1] down to value.
bool MakePath(bool caseSensitive, const ZRNameRef* keys, uint32_t count, ZRValueRef value, ZRValueRef* out)
{
    ZRAutoRef<ZRValueRef> inner(ZRValueRetain(value));
    for (uint32_t i = count; i-- > 0;) {
        ZRAutoRef<ZRArrayRef> level;
        if (!ZRArrayCreateMutable(level.Out()) || !ZRArrayStoreValue(level.Get(), caseSensitive, keys[i], inner.Get()))
            return false;
        inner.Reset(level.Take());
    }
    *out = inner.Take();
    return true;
}

void DestroyArray(ZRValueRef value)
{
    ArrayRecord* array = RecordOf(value);
    if (IsIndirect(array)) {
        ZRValueRelease(array->m_shared);
        return;
    }
    // Keys and values lie scattered in memory: a large array's are fetched a few slots ahead, first
    // the records, then what releasing a key reads through its record.
    constexpr uint32_t kRecordsAhead = 16;
    constexpr uint32_t kKeyTextAhead = 8;
    const ArraySlot* slots = array->m_slots;
    uint32_t capacity = CapacityOf(RowOf(array));
    for (uint32_t i = 0; i < capacity; ++i) {
        if (i + kRecordsAhead < capacity) {
            __builtin_prefetch(slots[i + kRecordsAhead].Key());
            __builtin_prefetch(slots[i + kRecordsAhead].Value());
        }
        if (i + kKeyTextAhead < capacity && IsLive(slots[i + kKeyTextAhead]))
            ZRNamePrefetchRelease(slots[i + kKeyTextAhead].Key());
        if (IsLive(slots[i])) {
            ZRValueRelease(slots[i].Key());
            ZRValueRelease(slots[i].Value());
        }
    }
    ZRMemoryDeleteArray(array->m_slots);
}

bool CopyArray(ZRValueRef value, bool release, ZRValueRef* out)
{
    ZRArrayRef array = static_cast<ZRArrayRef>(value);
    ZRArrayRef copy;
    if (!(release ? ZRArrayCopyAndRelease(array, &copy) : ZRArrayCopy(array, &copy)))
        return false;
    *out = copy;
    return true;
}

bool ArrayIsEqual(ZRValueRef value, ZRValueRef other)
{
    const ArrayRecord *a = Contents(RecordOf(value)), *b = Contents(RecordOf(other));
    if (a->m_count != b->m_count)
        return false;
    uint32_t capacity = CapacityOf(RowOf(a));
    for (uint32_t i = 0; i < capacity; ++i) {
        const ArraySlot& slot = a->m_slots[i];
        if (!IsLive(slot))
            continue;
        Probe probe = Find(b, true, slot.Key());
        if (probe.m_found == kNone || !ZRValueIsEqualTo(slot.Value(), b->m_slots[probe.m_found].Value()))
            return false;
    }
    return true;
}

uint32_t HashArray(ZRValueRef value)
{
    return Contents(RecordOf(value))->m_count;
}

// "{key: description, ...}" in slot order; "{}" when empty.
bool DescribeArray(ZRValueRef value, ZRStringRef* out)
{
    const ArrayRecord* array = Contents(RecordOf(value));
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()) || !ZRStringAppendNativeChar(text.Get(), '{'))
        return false;
    uint32_t capacity = CapacityOf(RowOf(array));
    bool first = true;
    for (uint32_t i = 0; i < capacity; ++i) {
        const ArraySlot& slot = array->m_slots[i];
        if (!IsLive(slot))
            continue;
        ZRAutoRef<ZRStringRef> description;
        if ((!first && !ZRStringAppendNativeChars(text.Get(), ", ", 2)) ||
            !ZRStringAppend(text.Get(), ZRNameGetString(slot.Key())) ||
            !ZRStringAppendNativeChars(text.Get(), ": ", 2) || !ZRValueCopyDescription(slot.Value(), description.Out()) ||
            !ZRStringAppend(text.Get(), description.Get()))
            return false;
        first = false;
    }
    if (!ZRStringAppendNativeChar(text.Get(), '}'))
        return false;
    if (!ZRStringCopyAndRelease(text.Get(), out))
        return false;
    (void)text.Take();
    return true;
}

constexpr ZRValueKindOps kArrayOps = {
    .destroy = DestroyArray,
    .copy = CopyArray,
    .isEqual = ArrayIsEqual,
    .hash = HashArray,
    .copyDescription = DescribeArray,
};

}  // namespace

bool ZRArrayCreate(bool caseSensitive, const ZRNameRef* keys, const ZRValueRef* values, uint32_t count,
                   ZRArrayRef* out)
{
    if (count == 0) {
        *out = ZRRetain(kZREmptyArray);
        return true;
    }
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!ZRArrayStoreValue(array.Get(), caseSensitive, keys[i], values[i]))
            return false;
    if (!ZRArrayCopyAndRelease(array.Get(), out))
        return false;
    (void)array.Take();
    return true;
}

bool ZRArrayCreateMutable(ZRArrayRef* out)
{
    ArrayRecord* array;
    if (!Allocate(kMutableFlag, &array))
        return false;
    *out = array;
    return true;
}

bool ZRArrayCopy(ZRArrayRef array, ZRArrayRef* out)
{
    ArrayRecord* shared;
    if (!SharedSource(RecordOf(array), &shared))
        return false;
    *out = ZRRetain<ZRArrayRef>(shared);
    return true;
}

bool ZRArrayCopyAndRelease(ZRArrayRef array, ZRArrayRef* out)
{
    ArrayRecord* record = RecordOf(array);
    if (IsMutable(record) && !IsIndirect(record) && record->m_refCount == 1) {
        if (!FreezeValues(record))
            return false;
        record->m_flags &= ~kMutableFlag;
        *out = array;
        return true;
    }
    if (!ZRArrayCopy(array, out))
        return false;
    ZRValueRelease(array);
    return true;
}

bool ZRArrayMutableCopy(ZRArrayRef array, ZRArrayRef* out)
{
    ArrayRecord* copy;
    if (!Allocate(kMutableFlag | kIndirectFlag, &copy))
        return false;
    ArrayRecord* shared;
    if (!SharedSource(RecordOf(array), &shared)) {
        ZRValueRelease(copy);
        return false;
    }
    copy->m_shared = RecordOf(ZRRetain<ZRArrayRef>(shared));
    *out = copy;
    return true;
}

bool ZRArrayMutableCopyAndRelease(ZRArrayRef array, ZRArrayRef* out)
{
    ArrayRecord* record = RecordOf(array);
    // An interned array stays immutable: the uniquing table relies on its contents.
    if (record->m_refCount == 1 && !IsInterned(record)) {
        record->m_flags |= kMutableFlag;
        *out = array;
        return true;
    }
    if (!ZRArrayMutableCopy(array, out))
        return false;
    ZRValueRelease(array);
    return true;
}

bool ZRArrayIsMutable(ZRArrayRef array)
{
    return IsMutable(RecordOf(array));
}

bool ZRArrayReadsShared(ZRArrayRef array)
{
    return IsIndirect(RecordOf(array));
}

uint32_t ZRArrayGetCount(ZRArrayRef array)
{
    return Contents(RecordOf(array))->m_count;
}

bool ZRArrayIsEmpty(ZRArrayRef array)
{
    return ZRArrayGetCount(array) == 0;
}

bool ZRArrayFetchValue(ZRArrayRef array, bool caseSensitive, ZRNameRef key, ZRValueRef* outValue)
{
    if (key == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    const ArrayRecord* contents = Contents(RecordOf(array));
    Probe probe = Find(contents, caseSensitive, key);
    if (probe.m_found == kNone)
        return false;
    *outValue = contents->m_slots[probe.m_found].Value();
    return true;
}

bool ZRArrayStoreValue(ZRArrayRef array, bool caseSensitive, ZRNameRef key, ZRValueRef value)
{
    ArrayRecord* record = RecordOf(array);
    assert(IsMutable(record));
    if (key == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    if (!Detach(record))
        return false;
    Probe probe = Find(record, caseSensitive, key);
    if (probe.m_found == kNone)
        return Insert(record, key, value, probe.m_free);
    Replace(record, record->m_slots[probe.m_found], value);
    return true;
}

bool ZRArrayFetchValueForNativeKey(ZRArrayRef array, bool caseSensitive, const char* chars, uint32_t count,
                                   ZRValueRef* outValue)
{
    if (count == 0)
        return ZRArrayFetchValue(array, caseSensitive, kZREmptyName, outValue);
    const ArrayRecord* contents = Contents(RecordOf(array));
    Probe probe = FindText(contents, caseSensitive, chars, count, ZRHashNativeText(chars, count, true));
    if (probe.m_found == kNone)
        return false;
    *outValue = contents->m_slots[probe.m_found].Value();
    return true;
}

bool ZRArrayStoreValueForNativeKey(ZRArrayRef array, bool caseSensitive, const char* chars, uint32_t count,
                                   ZRValueRef value)
{
    if (count == 0)
        return ZRArrayStoreValue(array, caseSensitive, kZREmptyName, value);
    ArrayRecord* record = RecordOf(array);
    assert(IsMutable(record));
    if (!Detach(record))
        return false;
    const uint32_t hash = ZRHashNativeText(chars, count, true);
    Probe probe = FindText(record, caseSensitive, chars, count, hash);
    if (probe.m_found != kNone) {
        Replace(record, record->m_slots[probe.m_found], value);
        return true;
    }
    // Only a new key needs its name.
    ZRAutoRef<ZRNameRef> key;
    return ZRNameCreateWithNativeCharsHashed(chars, count, hash, key.Out()) &&
           Insert(record, key.Get(), value, probe.m_free);
}

bool ZRArrayRemoveValue(ZRArrayRef array, bool caseSensitive, ZRNameRef key)
{
    ArrayRecord* record = RecordOf(array);
    assert(IsMutable(record));
    if (key == nullptr) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    if (!Detach(record))
        return false;
    Probe probe = Find(record, caseSensitive, key);
    if (probe.m_found != kNone)
        RemoveAt(record, probe.m_found);
    return true;
}

bool ZRArrayFetchValueAtIndex(ZRArrayRef array, int32_t index, ZRValueRef* outValue)
{
    ZRNameRef key = ZRNameLookupIndex(index);
    return key != nullptr && ZRArrayFetchValue(array, true, key, outValue);
}

bool ZRArrayStoreValueAtIndex(ZRArrayRef array, int32_t index, ZRValueRef value)
{
    ZRAutoRef<ZRNameRef> key;
    return ZRNameCreateWithIndex(index, key.Out()) && ZRArrayStoreValue(array, true, key.Get(), value);
}

bool ZRArrayRemoveValueAtIndex(ZRArrayRef array, int32_t index)
{
    ZRNameRef key = ZRNameLookupIndex(index);
    return key == nullptr || ZRArrayRemoveValue(array, true, key);
}

bool ZRArrayFetchValueOnPath(ZRArrayRef array, bool caseSensitive, const ZRNameRef* keys, uint32_t count,
                             ZRValueRef* outValue)
{
    const ArrayRecord* level = Contents(RecordOf(array));
    for (uint32_t depth = 0; depth < count; ++depth) {
        Probe probe = Find(level, caseSensitive, keys[depth]);
        if (probe.m_found == kNone)
            return false;
        ZRValueRef value = level->m_slots[probe.m_found].Value();
        if (depth + 1 == count) {
            *outValue = value;
            return true;
        }
        if (!IsArray(value))
            return false;
        level = Contents(RecordOf(value));
    }
    return false;
}

// Walks down through the existing levels first, opening each for change; whatever is missing
// below is built apart and put in with one final change, so a failure stores nothing.
bool ZRArrayStoreValueOnPath(ZRArrayRef array, bool caseSensitive, const ZRNameRef* keys, uint32_t count,
                             ZRValueRef value)
{
    assert(count > 0);
    ArrayRecord* level = RecordOf(array);
    for (uint32_t depth = 0;; ++depth) {
        if (!Detach(level))
            return false;
        Probe probe = Find(level, caseSensitive, keys[depth]);
        bool last = depth + 1 == count;
        if (probe.m_found == kNone && last)
            return Insert(level, keys[depth], value, probe.m_free);
        if (probe.m_found == kNone) {
            ZRAutoRef<ZRValueRef> rest;
            return MakePath(caseSensitive, keys + depth + 1, count - depth - 1, value, rest.Out()) &&
                   Insert(level, keys[depth], rest.Get(), probe.m_free);
        }
        ArraySlot& slot = level->m_slots[probe.m_found];
        if (last) {
            Replace(level, slot, value);
            return true;
        }
        if (!IsArray(slot.Value())) {
            ZRAutoRef<ZRValueRef> rest;
            if (!MakePath(caseSensitive, keys + depth + 1, count - depth - 1, value, rest.Out()))
                return false;
            Replace(level, slot, rest.Get());
            return true;
        }
        if (!OpenNested(level, slot))
            return false;
        level = RecordOf(slot.Value());
    }
}

bool ZRArrayRemoveValueOnPath(ZRArrayRef array, bool caseSensitive, const ZRNameRef* keys, uint32_t count)
{
    ArrayRecord* level = RecordOf(array);
    for (uint32_t depth = 0; depth < count; ++depth) {
        if (!Detach(level))
            return false;
        Probe probe = Find(level, caseSensitive, keys[depth]);
        if (probe.m_found == kNone)
            return true;
        if (depth + 1 == count) {
            RemoveAt(level, probe.m_found);
            return true;
        }
        ArraySlot& slot = level->m_slots[probe.m_found];
        if (!IsArray(slot.Value()))
            return true;
        if (!OpenNested(level, slot))
            return false;
        level = RecordOf(slot.Value());
    }
    return true;
}

bool ZRArrayApply(ZRArrayRef array, bool (*callback)(void* context, ZRArrayRef array, ZRNameRef key, ZRValueRef value),
                  void* context)
{
    // The callback is handed the array and may change it: a first change detaches it from the
    // storage it shared and growth rebuilds its slots, so the slots are found again after every
    // call. Removals do not shrink the slots meanwhile, so removing keeps every element in place.
    ++s_applyDepth;
    bool completed = true;
    for (uint32_t i = 0;; ++i) {
        const ArrayRecord* contents = Contents(RecordOf(array));
        if (i >= CapacityOf(RowOf(contents)))
            break;
        const ArraySlot& slot = contents->m_slots[i];
        if (IsLive(slot) && !callback(context, array, slot.Key(), slot.Value())) {
            completed = false;
            break;
        }
    }
    --s_applyDepth;
    return completed;
}

bool ZRArrayIterate(ZRArrayRef array, uintptr_t* iterator, ZRNameRef* outKey, ZRValueRef* outValue)
{
    const ArrayRecord* contents = Contents(RecordOf(array));
    uint32_t capacity = CapacityOf(RowOf(contents));
    for (uintptr_t i = *iterator; i < capacity; ++i) {
        const ArraySlot& slot = contents->m_slots[i];
        if (IsLive(slot)) {
            *outKey = slot.Key();
            *outValue = slot.Value();
            *iterator = i + 1;
            return true;
        }
    }
    *iterator = capacity;
    return false;
}

bool ZRArrayConvertToProperList(ZRArrayRef array, ZRProperListRef* out)
{
    // Keys are unique names and the count matches, so finding every name from 1 to the count
    // means there is no other key.
    uint32_t count = ZRArrayGetCount(array);
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return false;
    for (uint32_t index = 1; index <= count; ++index) {
        ZRValueRef value;
        if (index > uint32_t(INT32_MAX) || !ZRArrayFetchValueAtIndex(array, int32_t(index), &value)) {
            *out = nullptr;
            return true;
        }
        if (!ZRProperListPushElementOntoBack(list.Get(), value))
            return false;
    }
    if (!ZRProperListCopyAndRelease(list.Get(), out))
        return false;
    (void)list.Take();
    return true;
}

uint32_t ZRArrayGetCapacity(ZRArrayRef array)
{
    return CapacityOf(RowOf(Contents(RecordOf(array))));
}

bool ZRArrayInitialize()
{
    for (uint32_t row = 1; row < kZRSizeTableRows; ++row) {
        uint32_t capacity = ZRSizeTableCapacity(row);
        s_rows[row] = {capacity, ZRSizeTableThreshold(row), UINT64_MAX / capacity + 1};
    }
    ZRValueRegisterKind(kZRValueTypeCodeArray, &kArrayOps);
    ZRArrayRef empty;
    if (!ZRArrayCreateMutable(&empty))
        return false;
    if (!ZRArrayCopyAndRelease(empty, &kZREmptyArray)) {
        ZRValueRelease(empty);
        return false;
    }
    return true;
}

void ZRArrayFinalize()
{
    ZRValueRelease(kZREmptyArray);
    kZREmptyArray = nullptr;
}
