// The value core: making and ending records with per-kind cell pools, dispatch of the shared
// operations to each kind's registered ops, custom values, and the uniquing table.
//
// Uniquing table: open addressing with linear probing over a prime number of slots taken from
// the size table. A slot holds {stored hash, value}; null is empty and the all-ones pointer marks
// a removed slot. The table holds no reference: an interned value leaves it when destroyed. It
// grows only when every slot is live, to the smallest row whose threshold holds the entries.
#include "foundation/value.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/hash.h"
#include "foundation/list.h"
#include "foundation/memory.h"
#include "foundation/proper_list.h"
#include "foundation/record.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "foundation/type_info.h"
#include "memory_private.h"
#include "system/system_private.h"
#include "type_info_private.h"
#include "value_private.h"

ZRValueRef kZRNull = nullptr;
ZRBooleanRef kZRTrue = nullptr;
ZRBooleanRef kZRFalse = nullptr;

namespace {

constexpr uint32_t kPooledKinds = 8;
constexpr uint32_t kPoolLimit = 32;

struct FreeCell : __ZRValue {
    FreeCell* m_next;  // the record's second word chains free cells
};

struct CellPool {
    FreeCell* m_first = nullptr;
    uint32_t m_count = 0;
    // Carving: the rest of the pool's current block, and the cell size fixed by its first record.
    char* m_carve = nullptr;
    char* m_carveEnd = nullptr;
    size_t m_cellSize = 0;
    size_t m_blockSize = 0;
};

// Without a memory checker, records of the pooled kinds are carved from blocks that are never
// handed back: every freed record waits in its pool for the next, so a program making millions of
// them pays malloc nothing per record, and large blocks are taken in huge pages. Under a checker,
// each record is its own allocation and only a few wait in the pool, so that stray uses are caught.
constexpr bool kCarveRecords = !kZRMemoryChecked;

// Blocks grow from 64 KB to 2 MB, so that a small program touches little memory.
constexpr size_t kFirstBlock = size_t(64) << 10;
constexpr size_t kLargestBlock = size_t(2) << 20;

CellPool s_pools[kPooledKinds];
const ZRValueKindOps* s_kindOps[16] = {};

struct UniqueSlot {
    uint32_t m_hash;
    ZRValueRef m_value;
};

ZRValueRef const kRemovedSlot = reinterpret_cast<ZRValueRef>(~uintptr_t(0));

struct UniquingTable {
    uint32_t m_count = 0;
    uint8_t m_row = 0;
    UniqueSlot* m_slots = nullptr;
};

UniquingTable s_unique;

constexpr uint32_t kCapacities[kZRSizeTableRows] = {
    0,         3,         7,         13,        23,        41,        71,        127,       191,
    251,       383,       631,       1087,      1723,      2803,      4523,      7351,      11959,
    19447,     31231,     50683,     81919,     132607,    214519,    346607,    561109,    907759,
    1468927,   2376191,   3845119,   6221311,   10066421,  16287743,  26354171,  42641881,  68996069,
    111638519, 180634607, 292272623, 472907251, 0xFFFFFFFFu,
};

constexpr uint32_t kThresholds[kZRSizeTableRows] = {
    0,         3,         6,         11,        19,        32,        52,        85,        118,
    155,       237,       390,       672,       1065,      1732,      2795,      4543,      7391,
    12019,     19302,     31324,     50629,     81956,     132580,    214215,    346784,    561026,
    907847,    1468567,   2376414,   3844982,   6221390,   10066379,  16287773,  26354132,  42641916,
    68996399,  111638327, 180634415, 292272755, 0xFFFFFFFFu,
};

inline const ZRValueKindOps* OpsOf(ZRValueRef value)
{
    return s_kindOps[ZRValueKindOf(value)];
}

// The type whose operations a custom value runs through: the binding it was made under.
ZRTypeInfoRef CustomOwnType(ZRValueRef value)
{
    return ZRTypeInfoAtBinding(ZRValueTypeInfoField(value), value->m_flags & kZRTypeInfoBindingMask);
}

const ZRValueCustomCallbacks* CustomCallbacks(ZRValueRef value)
{
    return ZRCustomTypeInfoGetCallbacks(CustomOwnType(value));
}

// Offset of a custom value's payload: after the type info, aligned for any scalar.
constexpr size_t kCustomPayloadOffset =
    (sizeof(ZRTypedValueRecord) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);

bool CustomCopy(ZRValueRef value, bool release, ZRValueRef* out)
{
    const ZRValueCustomCallbacks* callbacks = CustomCallbacks(value);
    if (callbacks->copy != nullptr)
        return callbacks->copy(value, release, out);
    if (callbacks->isMutable != nullptr && callbacks->isMutable(value))
        return false;
    *out = release ? value : ZRValueRetain(value);
    return true;
}

// Probes for value with hash h: a slot holding it (or an equal value) or the free slot where it
// would go. Returns the slot index, or capacity when every slot is live and none matched.
uint32_t Probe(ZRValueRef value, uint32_t h)
{
    uint32_t capacity = kCapacities[s_unique.m_row];
    if (capacity == 0)
        return 0;
    uint32_t firstRemoved = capacity;
    uint32_t index = h % capacity;
    for (uint32_t visited = 0; visited < capacity; ++visited) {
        UniqueSlot& slot = s_unique.m_slots[index];
        if (slot.m_value == nullptr)
            return firstRemoved != capacity ? firstRemoved : index;
        if (slot.m_value == kRemovedSlot) {
            if (firstRemoved == capacity)
                firstRemoved = index;
        } else if (slot.m_value == value ||
                   (slot.m_hash == h && ZRValueIsEqualTo(slot.m_value, value))) {
            return index;
        }
        index = index + 1 == capacity ? 0 : index + 1;
    }
    return firstRemoved;
}

// The first empty or removed slot on h's probe path, or capacity when there is none.
uint32_t ProbeFree(uint32_t h)
{
    uint32_t capacity = kCapacities[s_unique.m_row];
    if (capacity == 0)
        return 0;
    uint32_t index = h % capacity;
    for (uint32_t visited = 0; visited < capacity; ++visited) {
        ZRValueRef held = s_unique.m_slots[index].m_value;
        if (held == nullptr || held == kRemovedSlot)
            return index;
        index = index + 1 == capacity ? 0 : index + 1;
    }
    return capacity;
}

bool GrowUniquingTable(uint32_t n)
{
    uint32_t row = ZRSizeTableRowFor(s_unique.m_count + n);
    uint32_t capacity = kCapacities[row];
    UniqueSlot* slots;
    if (!ZRMemoryNew(sizeof(UniqueSlot) * size_t(capacity), reinterpret_cast<void**>(&slots)))
        return false;
    uint32_t oldCapacity = kCapacities[s_unique.m_row];
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        const UniqueSlot& old = s_unique.m_slots[i];
        if (old.m_value == nullptr || old.m_value == kRemovedSlot)
            continue;
        uint32_t index = old.m_hash % capacity;
        while (slots[index].m_value != nullptr)
            index = index + 1 == capacity ? 0 : index + 1;
        slots[index] = old;
    }
    ZRMemoryDelete(s_unique.m_slots);
    s_unique.m_slots = slots;
    s_unique.m_row = static_cast<uint8_t>(row);
    return true;
}

void RemoveInterned(ZRValueRef value)
{
    uint32_t capacity = kCapacities[s_unique.m_row];
    if (capacity == 0)
        return;
    uint32_t h = ZRValueHash(value);
    uint32_t index = h % capacity;
    for (uint32_t visited = 0; visited < capacity; ++visited) {
        UniqueSlot& slot = s_unique.m_slots[index];
        if (slot.m_value == nullptr)
            return;
        if (slot.m_value == value) {
            slot = {0, kRemovedSlot};
            value->m_flags &= ~kZRValueFlagInterned;
            --s_unique.m_count;
            return;
        }
        index = index + 1 == capacity ? 0 : index + 1;
    }
}

bool Inter(ZRValueRef value, bool release, ZRValueRef* out)
{
    if (ZRValueIsUnique(value)) {
        *out = release ? value : ZRValueRetain(value);
        return true;
    }
    uint32_t h = ZRValueHash(value);
    uint32_t index = Probe(value, h);
    uint32_t capacity = kCapacities[s_unique.m_row];
    if (index == capacity) {
        if (!GrowUniquingTable(1))
            return false;
        index = ProbeFree(h);
        if (index == kCapacities[s_unique.m_row])
            return ZRErrorThrowOutOfMemory();
    }
    UniqueSlot& slot = s_unique.m_slots[index];
    if (slot.m_value != nullptr && slot.m_value != kRemovedSlot) {
        ZRValueRef found = slot.m_value;
        if (release && found == value) {
            *out = value;
            return true;
        }
        *out = ZRValueRetain(found);
        if (release)
            ZRValueRelease(value);
        return true;
    }
    ZRValueRef copy;
    if (!(release ? ZRValueCopyAndRelease(value, &copy) : ZRValueCopy(value, &copy)))
        return false;
    copy->m_flags |= kZRValueFlagInterned;
    slot = {h, copy};
    ++s_unique.m_count;
    *out = copy;
    return true;
}

bool DescribeNull(ZRValueRef, ZRStringRef* out)
{
    return ZRStringCreateWithCString("<null>", out);
}

bool DescribeBoolean(ZRValueRef value, ZRStringRef* out)
{
    *out = ZRRetain(value == kZRTrue ? kZRTrueString : kZRFalseString);
    return true;
}

// Null and booleans are unique, so only their descriptions differ from the defaults.
constexpr ZRValueKindOps kNullOps = {.destroy = nullptr,
                                     .copy = nullptr,
                                     .isEqual = nullptr,
                                     .hash = nullptr,
                                     .copyDescription = DescribeNull};
constexpr ZRValueKindOps kBooleanOps = {.destroy = nullptr,
                                        .copy = nullptr,
                                        .isEqual = nullptr,
                                        .hash = nullptr,
                                        .copyDescription = DescribeBoolean};

}  // namespace

uint32_t ZRSizeTableCapacity(uint32_t row)
{
    return kCapacities[row < kZRSizeTableRows ? row : kZRSizeTableRows - 1];
}

uint32_t ZRSizeTableThreshold(uint32_t row)
{
    return kThresholds[row < kZRSizeTableRows ? row : kZRSizeTableRows - 1];
}

uint32_t ZRSizeTableRowFor(uint32_t count)
{
    uint32_t row = 1;
    while (kThresholds[row] < count)
        ++row;
    return row;
}

void ZRValueRegisterKind(ZRValueTypeCode kind, const ZRValueKindOps* ops)
{
    s_kindOps[kind] = ops;
}

namespace {

// A new cell of the pool's size from its current block, taking a new block when it is used up.
// Null with out-of-memory pending.
void* CarveCell(CellPool& pool)
{
    if (size_t(pool.m_carveEnd - pool.m_carve) < pool.m_cellSize) {
        size_t size = pool.m_blockSize == 0 ? kFirstBlock : std::min(pool.m_blockSize * 2, kLargestBlock);
        void* block;
        if (size == kLargestBlock) {
            if (!ZRMemoryAllocateAligned(size, kLargestBlock, &block))
                return nullptr;
            ZRSAdviseHugePages(block, size);
        } else if (!ZRMemoryAllocate(size, &block)) {
            return nullptr;
        }
        pool.m_blockSize = size;
        pool.m_carve = static_cast<char*>(block);
        pool.m_carveEnd = pool.m_carve + size;
    }
    void* cell = pool.m_carve;
    pool.m_carve += pool.m_cellSize;
    return cell;
}

}  // namespace

bool ZRValueAllocate(ZRValueTypeCode kind, size_t recordSize, ZRValueRef* out)
{
    ZRValueRef record;
    size_t size = recordSize < sizeof(FreeCell) ? sizeof(FreeCell) : recordSize;
    if (kCarveRecords && kind < kPooledKinds && s_pools[kind].m_first == nullptr &&
        (s_pools[kind].m_cellSize == 0 || s_pools[kind].m_cellSize >= size)) {
        CellPool& pool = s_pools[kind];
        if (pool.m_cellSize == 0)
            pool.m_cellSize = (size + 7) & ~size_t(7);
        void* cell = CarveCell(pool);
        if (cell == nullptr)
            return false;
        std::memset(cell, 0, recordSize);
        record = static_cast<ZRValueRef>(cell);
    } else if (kind < kPooledKinds && s_pools[kind].m_first != nullptr) {
        CellPool& pool = s_pools[kind];
        FreeCell* cell = pool.m_first;
        pool.m_first = cell->m_next;
        --pool.m_count;
        std::memset(static_cast<void*>(cell), 0, recordSize);
        record = cell;
    } else {
        // Cleared here rather than by calloc, which passes by malloc's per-thread cache: records
        // are small and short-lived ones come and go in pairs.
        if (!ZRMemoryAllocate(size, reinterpret_cast<void**>(&record)))
            return false;
        std::memset(static_cast<void*>(record), 0, size);
    }
    record->m_refCount = 1;
    record->m_flags = uint32_t(kind) << kZRValueKindShift;
    *out = record;
    return true;
}

namespace {

// Ending a container releases what it holds, which may end the containers inside it. Past a few
// levels those wait in a list that the outermost ending works through, so that a nest of arrays
// one inside another ends without a call per level (a deep one would overflow the stack).
constexpr uint32_t kDestroyDepthLimit = 32;
uint32_t s_destroyDepth = 0;

// Never destroyed itself, so that values ending during the program's exit still find it.
std::vector<ZRValueRef>& DestroyLaterList()
{
    static auto* list = new std::vector<ZRValueRef>;
    return *list;
}

bool HoldsValues(ZRValueTypeCode kind)
{
    return kind == kZRValueTypeCodeArray || kind == kZRValueTypeCodeProperList || kind == kZRValueTypeCodeRecord;
}

// Ends one value: its kind's own ending, then its cell back to the pool or the heap. Inline, since
// every value ends here and most hold no others.
[[gnu::always_inline]] inline void DestroyNow(ZRValueRef value, ZRValueTypeCode kind)
{
    if (kind == kZRValueTypeCodeCustom) {
        ZRTypeInfoRef type = ZRValueTypeInfoField(value), own = CustomOwnType(value);
        const ZRValueCustomCallbacks* callbacks = ZRCustomTypeInfoGetCallbacks(own);
        if (callbacks->destroy != nullptr)
            callbacks->destroy(value);
        ZRValueRelease(type);
        if (own != type)
            ZRValueRelease(own);
    } else if (const ZRValueKindOps* ops = s_kindOps[kind]; ops != nullptr && ops->destroy != nullptr) {
        ops->destroy(value);
    }
    if (kind < kPooledKinds && (kCarveRecords || s_pools[kind].m_count < kPoolLimit)) {
        CellPool& pool = s_pools[kind];
        FreeCell* cell = static_cast<FreeCell*>(value);
        cell->m_next = pool.m_first;
        pool.m_first = cell;
        ++pool.m_count;
        return;
    }
    ZRMemoryDelete(value);
}

// Keeps a container for the outermost ending; false (end it now) when the list cannot grow.
bool DestroyLater(ZRValueRef value)
{
    try {
        DestroyLaterList().push_back(value);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

[[gnu::noinline]] void DestroyContainer(ZRValueRef value, ZRValueTypeCode kind)
{
    if (s_destroyDepth >= kDestroyDepthLimit && DestroyLater(value))
        return;
    ++s_destroyDepth;
    DestroyNow(value, kind);
    if (s_destroyDepth == 1) {
        std::vector<ZRValueRef>& later = DestroyLaterList();
        while (!later.empty()) {
            ZRValueRef waiting = later.back();
            later.pop_back();
            DestroyNow(waiting, ZRValueKindOf(waiting));
        }
    }
    --s_destroyDepth;
}

}  // namespace

void ZRValueDestroy(ZRValueRef value)
{
    ZRValueTypeCode kind = ZRValueKindOf(value);
    if (kind != kZRValueTypeCodeName && (value->m_flags & kZRValueFlagInterned) != 0)
        RemoveInterned(value);
    if (HoldsValues(kind)) [[unlikely]]
        return DestroyContainer(value, kind);
    DestroyNow(value, kind);
}

uint32_t ZRValueGetRetainCount(ZRValueRef value)
{
    return value->m_refCount;
}

ZRValueTypeCode ZRValueGetTypeCode(ZRValueRef value)
{
    return ZRValueKindOf(value);
}

ZRTypeInfoRef ZRValueGetTypeInfo(ZRValueRef value)
{
    ZRValueTypeCode kind = ZRValueKindOf(value);
    if (kind <= kZRValueTypeCodeProperList)
        return ZRTypeInfoBuiltinNamed(kind);
    if (kind == kZRValueTypeCodeTypeInfo)
        return ZRTypeInfoBuiltinNamed(kZRValueTypeCodeNull);
    return ZRValueTypeInfoField(value);
}

bool ZRValueIsMutable(ZRValueRef value)
{
    if (ZRValueKindOf(value) != kZRValueTypeCodeCustom)
        return false;
    const ZRValueCustomCallbacks* callbacks = CustomCallbacks(value);
    return callbacks->isMutable != nullptr && callbacks->isMutable(value);
}

bool ZRValueKindIsMutable(ZRValueRef value)
{
    switch (ZRValueKindOf(value)) {
    case kZRValueTypeCodeString:
        return ZRStringIsMutable(static_cast<ZRStringRef>(value));
    case kZRValueTypeCodeData:
        return ZRDataIsMutable(static_cast<ZRDataRef>(value));
    case kZRValueTypeCodeArray:
        return ZRArrayIsMutable(static_cast<ZRArrayRef>(value));
    case kZRValueTypeCodeList:
        return ZRListIsMutable(static_cast<ZRListRef>(value));
    case kZRValueTypeCodeSet:
        return ZRSetIsMutable(static_cast<ZRSetRef>(value));
    case kZRValueTypeCodeProperList:
        return ZRProperListIsMutable(static_cast<ZRProperListRef>(value));
    case kZRValueTypeCodeRecord:
        return ZRRecordIsMutable(static_cast<ZRRecordRef>(value));
    case kZRValueTypeCodeCustom:
        return ZRValueIsMutable(value);
    default:
        return false;
    }
}

namespace {

// Copies of mutable containers under way on this thread: copying one freezes the mutable values it
// holds through a copy each, one call deeper per level.
thread_local uint32_t t_freezeDepth = 0;

bool KindCopy(const ZRValueKindOps* ops, ZRValueRef value, bool release, ZRValueRef* out)
{
    if (!HoldsValues(ZRValueKindOf(value)) || !ZRValueKindIsMutable(value))
        return ops->copy(value, release, out);
    if (t_freezeDepth >= kZRValueFreezeDepthLimit)
        return ZRErrorThrowGeneric(ZRSTR("value nested too deeply"));
    ++t_freezeDepth;
    const bool copied = ops->copy(value, release, out);
    --t_freezeDepth;
    return copied;
}

}  // namespace

bool ZRValueCopy(ZRValueRef value, ZRValueRef* out)
{
    if (ZRValueKindOf(value) == kZRValueTypeCodeCustom)
        return CustomCopy(value, false, out);
    if (const ZRValueKindOps* ops = OpsOf(value); ops != nullptr && ops->copy != nullptr)
        return KindCopy(ops, value, false, out);
    *out = ZRValueRetain(value);
    return true;
}

bool ZRValueCopyAndRelease(ZRValueRef value, ZRValueRef* out)
{
    if (ZRValueKindOf(value) == kZRValueTypeCodeCustom)
        return CustomCopy(value, true, out);
    if (const ZRValueKindOps* ops = OpsOf(value); ops != nullptr && ops->copy != nullptr)
        return KindCopy(ops, value, true, out);
    *out = value;
    return true;
}

bool ZRValueMutableCopy(ZRValueRef value, ZRValueRef* out)
{
    if (ZRValueKindOf(value) != kZRValueTypeCodeCustom)
        return false;
    const ZRValueCustomCallbacks* callbacks = CustomCallbacks(value);
    return callbacks->mutableCopy != nullptr && callbacks->mutableCopy(value, false, out);
}

bool ZRValueMutableCopyAndRelease(ZRValueRef value, ZRValueRef* out)
{
    if (ZRValueKindOf(value) != kZRValueTypeCodeCustom)
        return false;
    const ZRValueCustomCallbacks* callbacks = CustomCallbacks(value);
    return callbacks->mutableCopy != nullptr && callbacks->mutableCopy(value, true, out);
}

bool ZRValueIsUnique(ZRValueRef value)
{
    switch (ZRValueKindOf(value)) {
    case kZRValueTypeCodeNull:
    case kZRValueTypeCodeBoolean:
    case kZRValueTypeCodeName:
        return true;
    case kZRValueTypeCodeCustom:
        if ((CustomCallbacks(value)->flags & kZRValueCustomFlagUniqueValues) != 0)
            return true;
        break;
    default:
        break;
    }
    return (value->m_flags & kZRValueFlagInterned) != 0;
}

namespace {

// Comparing containers recurses once per level of nesting. Past a few levels a pair of nested
// containers waits in a list that the outermost comparison works through, so that a nest far deeper
// than the stack still compares. Equality holds only when every pair does, so the order is free.
//
// Containers can hold themselves, directly or through others, and can share what they hold, so
// that a comparison could go round a cycle for ever, or meet a shared pair once per path to it.
// Past a number of pairs, so that ordinary comparisons pay nothing for it, a comparison notes each
// pair it begins that it may meet again, and meets a noted pair again as equal, leaving the answer
// to the pairs still to come: two containers are equal unless some pair reached from them differs.
// Each noted pair is compared at most once more, and a comparison ends.
//
// A container can be met again only when more than one holder leads to it, or when it reads the
// elements of an immutable one that others may read too. Every cycle a comparison can enter has
// such a container where the way in joins it: were each container of a cycle held only by the one
// before it there, nothing could lead into the cycle.
constexpr uint32_t kEqualDepthLimit = 64;
constexpr uint32_t kEqualPairsUnnoted = 1024;

struct ValuePair {
    ZRValueRef m_value;
    ZRValueRef m_other;
};

// The pairs a comparison has begun, in an open table at most half full.
class BegunPairs {
public:
    enum class Note { kNew, kBegun, kNoMemory };

    Note Add(ZRValueRef value, ZRValueRef other)
    {
        try {
            if ((m_count + 1) * 2 > m_table.size())
                Grow();
        } catch (const std::bad_alloc&) {
            return Note::kNoMemory;
        }
        ValuePair& slot = Find(m_table, value, other);
        if (slot.m_value != nullptr)
            return Note::kBegun;
        slot = {value, other};
        ++m_count;
        return Note::kNew;
    }

private:
    // The pair's slot in table, or the empty slot where it would go.
    static ValuePair& Find(std::vector<ValuePair>& table, ZRValueRef value, ZRValueRef other)
    {
        const size_t mask = table.size() - 1;
        uint64_t h = reinterpret_cast<uintptr_t>(value) * 0x9E3779B97F4A7C15u ^
                     reinterpret_cast<uintptr_t>(other) * 0xC2B2AE3D27D4EB4Fu;
        for (size_t i = size_t(h ^ h >> 32) & mask;; i = (i + 1) & mask) {
            ValuePair& slot = table[i];
            if (slot.m_value == nullptr || (slot.m_value == value && slot.m_other == other))
                return slot;
        }
    }

    void Grow()
    {
        std::vector<ValuePair> table(std::max<size_t>(256, 2 * m_table.size()), ValuePair{nullptr, nullptr});
        for (const ValuePair& pair : m_table)
            if (pair.m_value != nullptr)
                Find(table, pair.m_value, pair.m_other) = pair;
        m_table.swap(table);
    }

    std::vector<ValuePair> m_table;  // a power of two of slots; null marks an empty one
    size_t m_count = 0;
};

// One outermost comparison of containers, on its caller's stack: nothing of it outlives the call,
// even on a thread that is ending.
struct EqualRun {
    std::vector<ValuePair> m_later;
    BegunPairs m_begun;
    uint64_t m_pairs = 0;  // begun so far
};

thread_local uint32_t t_equalDepth = 0;
thread_local EqualRun* t_equalRun = nullptr;

bool IsContainerKind(ZRValueTypeCode kind)
{
    return kind == kZRValueTypeCodeArray || kind == kZRValueTypeCodeProperList || kind == kZRValueTypeCodeRecord;
}

bool MayBeMetAgain(ZRValueRef container)
{
    if (container->m_refCount > 1)
        return true;
    switch (ZRValueKindOf(container)) {
    case kZRValueTypeCodeArray:
        return ZRArrayReadsShared(static_cast<ZRArrayRef>(container));
    case kZRValueTypeCodeProperList:
        return ZRProperListReadsShared(static_cast<ZRProperListRef>(container));
    default:
        return false;
    }
}

// Compares a pair of containers unless the run has begun it already. A pair that cannot be noted
// for want of memory counts as unequal: a comparison cannot fail, and it must end.
bool ComparePair(EqualRun& run, ZRValueRef value, ZRValueRef other)
{
    if (++run.m_pairs > kEqualPairsUnnoted && (MayBeMetAgain(value) || MayBeMetAgain(other))) [[unlikely]] {
        switch (run.m_begun.Add(value, other)) {
        case BegunPairs::Note::kNew:
            break;
        case BegunPairs::Note::kBegun:
            return true;
        case BegunPairs::Note::kNoMemory:
            return false;
        }
    }
    return s_kindOps[ZRValueKindOf(value)]->isEqual(value, other);
}

bool ContainersEqual(ZRValueRef value, ZRValueRef other)
{
    if (t_equalRun == nullptr) {
        EqualRun run;
        t_equalRun = &run;
        t_equalDepth = 1;
        bool equal = ComparePair(run, value, other);
        while (equal && !run.m_later.empty()) {
            ValuePair pair = run.m_later.back();
            run.m_later.pop_back();
            equal = ComparePair(run, pair.m_value, pair.m_other);
        }
        t_equalRun = nullptr;
        t_equalDepth = 0;
        return equal;
    }
    if (t_equalDepth >= kEqualDepthLimit) {
        try {
            t_equalRun->m_later.push_back({value, other});
            return true;
        } catch (const std::bad_alloc&) {
            // compared here instead, one call deeper
        }
    }
    ++t_equalDepth;
    const bool equal = ComparePair(*t_equalRun, value, other);
    --t_equalDepth;
    return equal;
}

}  // namespace

bool ZRValueIsEqualTo(ZRValueRef value, ZRValueRef other)
{
    if (value == other)
        return true;
    ZRValueTypeCode kind = ZRValueKindOf(value);
    if (kind != ZRValueKindOf(other))
        return false;
    if (ZRValueIsUnique(value) && ZRValueIsUnique(other))
        return false;
    if (kind == kZRValueTypeCodeCustom) {
        ZRTypeInfoRef type = ZRValueTypeInfoField(value);
        if (type != ZRValueTypeInfoField(other))
            return false;
        const ZRValueCustomCallbacks* callbacks = CustomCallbacks(value);
        if (callbacks->equal == nullptr)
            return false;
        // The type's own comparison sees each answer as it is, none taken on trust for later.
        const uint32_t depth = std::exchange(t_equalDepth, 0);
        EqualRun* run = std::exchange(t_equalRun, nullptr);
        const bool equal = callbacks->equal(value, other);
        t_equalRun = run;
        t_equalDepth = depth;
        return equal;
    }
    const ZRValueKindOps* ops = s_kindOps[kind];
    if (ops == nullptr || ops->isEqual == nullptr)
        return false;
    return IsContainerKind(kind) ? ContainersEqual(value, other) : ops->isEqual(value, other);
}

uint32_t ZRValueHash(ZRValueRef value)
{
    switch (ZRValueKindOf(value)) {
    case kZRValueTypeCodeNull:
        return 0xDEADBEEFu;
    case kZRValueTypeCodeBoolean:
        return value == kZRTrue ? 0xFEEDBEEFu : 0xDEADFEEDu;
    case kZRValueTypeCodeCustom: {
        const ZRValueCustomCallbacks* callbacks = CustomCallbacks(value);
        return callbacks->hash != nullptr ? callbacks->hash(value) : ZRHashPointer(value);
    }
    case kZRValueTypeCodeHandler:
        return ZRHashPointer(value);
    case kZRValueTypeCodeError:
        return 0;
    default:
        break;
    }
    const ZRValueKindOps* ops = OpsOf(value);
    return ops != nullptr && ops->hash != nullptr ? ops->hash(value) : ZRHashPointer(value);
}

namespace {

// Descriptions under way on this thread: a container describes its elements through
// ZRValueCopyDescription, one call deeper per level of nesting.
thread_local uint32_t t_describeDepth = 0;

bool Describe(ZRValueRef value, ZRStringRef* out)
{
    if (ZRValueKindOf(value) == kZRValueTypeCodeCustom) {
        const ZRValueCustomCallbacks* callbacks = CustomCallbacks(value);
        if (callbacks->describe == nullptr)
            return ZRStringFormat(out, "<custom: %p>", static_cast<void*>(value));
        return callbacks->describe(value, out);
    }
    const ZRValueKindOps* ops = OpsOf(value);
    return ops != nullptr && ops->copyDescription != nullptr && ops->copyDescription(value, out);
}

}  // namespace

bool ZRValueCopyDescription(ZRValueRef value, ZRStringRef* out)
{
    // A script can nest arrays far deeper than the stack has room to describe them level by level.
    if (t_describeDepth > kZRValueNestingLimit) {
        static constexpr char16_t kElision[] = u"\u2026";
        return ZRStringCreateWithChars(kElision, 1, out);
    }
    ++t_describeDepth;
    const bool made = Describe(value, out);
    --t_describeDepth;
    return made;
}

bool ZRValueInter(ZRValueRef value, ZRValueRef* out)
{
    return Inter(value, false, out);
}

bool ZRValueInterAndRelease(ZRValueRef value, ZRValueRef* out)
{
    return Inter(value, true, out);
}

bool ZRValueCreateCustom(ZRTypeInfoRef type, size_t payloadSize, ZRCustomValueRef* out)
{
    if (payloadSize > SIZE_MAX - kCustomPayloadOffset) [[unlikely]]
        return ZRErrorThrowOutOfMemory();
    uint32_t binding;
    if (!ZRTypeInfoCurrentBinding(type, &binding))
        return false;
    ZRValueRef record;
    if (!ZRValueAllocate(kZRValueTypeCodeCustom, kCustomPayloadOffset + payloadSize, &record))
        return false;
    record->m_flags |= binding;
    ZRValueTypeInfoField(record) = ZRRetain(type);
    if (ZRTypeInfoRef own = ZRTypeInfoAtBinding(type, binding); own != type)
        ZRValueRetain(own);
    *out = static_cast<ZRCustomValueRef>(record);
    return true;
}

void* ZRValueGetCustomPayload(ZRCustomValueRef value)
{
    return reinterpret_cast<char*>(value) + kCustomPayloadOffset;
}

void ZRValueLog(ZRValueRef value)
{
    ZRStringRef description = nullptr;
    if (ZRValueCopyDescription(value, &description))
        ZRValueRelease(description);
}

uint32_t ZRValueUniquingTableCount()
{
    return s_unique.m_count;
}

uint32_t ZRValueUniquingTableCapacity()
{
    return kCapacities[s_unique.m_row];
}

uint32_t ZRValuePoolCount(uint32_t kind)
{
    return kind < kPooledKinds ? s_pools[kind].m_count : 0;
}

bool ZRValueInitialize()
{
    ZRValueRegisterKind(kZRValueTypeCodeNull, &kNullOps);
    ZRValueRegisterKind(kZRValueTypeCodeBoolean, &kBooleanOps);
    ZRValueRegisterKind(kZRValueTypeCodeTypeInfo, &kZRTypeInfoKindOps);
    ZRValueRef null, yes, no;
    if (!ZRValueAllocate(kZRValueTypeCodeNull, sizeof(__ZRValue), &null))
        return false;
    kZRNull = null;
    if (!ZRValueAllocate(kZRValueTypeCodeBoolean, sizeof(__ZRValue), &yes))
        return false;
    kZRTrue = static_cast<ZRBooleanRef>(yes);
    if (!ZRValueAllocate(kZRValueTypeCodeBoolean, sizeof(__ZRValue), &no))
        return false;
    kZRFalse = static_cast<ZRBooleanRef>(no);
    return GrowUniquingTable(1);
}

void ZRValueFinalize()
{
    ZRValueRelease(std::exchange(kZRFalse, nullptr));
    ZRValueRelease(std::exchange(kZRTrue, nullptr));
    ZRValueRelease(std::exchange(kZRNull, nullptr));
    ZRMemoryDelete(s_unique.m_slots);
    s_unique = {};
    // Carved cells live in blocks that stay to the end of the process (a record released after
    // this returns to its pool as before).
    if (!kCarveRecords) {
        for (CellPool& pool : s_pools) {
            while (pool.m_first != nullptr)
                ZRMemoryDelete(std::exchange(pool.m_first, pool.m_first->m_next));
            pool.m_count = 0;
        }
    }
}
