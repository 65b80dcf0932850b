// Sets of small non-negative integers as bit vectors of 32-bit limbs. Every comparison walks both
// limb arrays up to the longer length and reads missing limbs as zero, so the stored limb count is
// never part of a set's meaning; shrinking only lowers the count and keeps the block.
#include "foundation/set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "foundation/hash.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "foundation_private.h"
#include "memory_private.h"
#include "set_private.h"
#include "value_private.h"

// Stores each index n as bit n % 32 of limb n / 32 and does its set algebra one limb at a time.
// The kind table forwards the value system's copy and equality calls to the public functions
// below, so both routes behave alike. Changes in place need the mutable flag; copying an immutable
// set only retains it, and the releasing copies reuse a record whose sole reference the caller
// holds. ZRSetInitialize has to run before a set is made from zero indices, because that path
// hands out kZREmptySet.
ZRSetRef kZREmptySet = nullptr;

namespace {

ZRSetRecord* RecordOf(ZRSetRef set)
{
    return static_cast<ZRSetRecord*>(set);
}

inline uint32_t LimbAt(const ZRSetRecord* set, uint32_t i)
{
    return i < set->m_count ? set->m_limbs[i] : 0;
}

// The number of limbs up to and including the last non-zero one.
uint32_t SignificantCount(const ZRSetRecord* set)
{
    // Limbs {5, 0, 0} give 1; no limbs, or only zero ones, give 0.
    uint32_t count = set->m_count;
    while (count > 0 && set->m_limbs[count - 1] == 0)
        --count;
    return count;
}

// On success the set owns limbs, which may be null when count is 0. On failure they still belong
// to the caller, which is why the callers here delete them.
bool Allocate(uint32_t* limbs, uint32_t count, bool isMutable, ZRSetRef* out)
{
    ZRSetRecord* set;
    if (!ZRValueAllocate(kZRValueTypeCodeSet, &set))
        return false;
    if (isMutable)
        set->m_flags |= kZRSetFlagMutable;
    set->m_limbs = limbs;
    set->m_count = count;
    *out = set;
    return true;
}

// A new set holding a copy of source's limbs.
bool CreateCopy(const ZRSetRecord* source, bool isMutable, ZRSetRef* out)
{
    uint32_t* limbs = nullptr;
    uint32_t count = 0;
    if (source->m_count > 0) {
        if (!ZRMemoryNewArrayWithCount(source->m_count, sizeof(uint32_t), reinterpret_cast<void**>(&limbs), &count))
            return false;
        std::memcpy(limbs, source->m_limbs, size_t(count) * sizeof(uint32_t));
    }
    if (!Allocate(limbs, count, isMutable, out)) {
        ZRMemoryDeleteArray(limbs);
        return false;
    }
    return true;
}

// Grows the limbs to at least count, new limbs zero.
bool Reserve(ZRSetRecord* set, uint32_t count)
{
    // A smaller request leaves the array alone. Growing may replace m_limbs, so a limb pointer
    // read earlier must not be used afterwards.
    if (count <= set->m_count)
        return true;
    return ZRMemoryResizeArray(count, &set->m_limbs, &set->m_count);
}

bool IsMutable(ZRSetRef set)
{
    return (set->m_flags & kZRSetFlagMutable) != 0;
}

void DestroySet(ZRValueRef value)
{
    ZRMemoryDeleteArray(RecordOf(static_cast<ZRSetRef>(value))->m_limbs);
}

bool CopySet(ZRValueRef value, bool release, ZRValueRef* out)
{
    ZRSetRef set = static_cast<ZRSetRef>(value);
    ZRSetRef copy;
    // Both branches keep the caller's reference when they fail, so a failed releasing copy leaves
    // value still owned by the caller.
    if (!(release ? ZRSetCopyAndRelease(set, &copy) : ZRSetCopy(set, &copy)))
        return false;
    *out = copy;
    return true;
}

bool SetIsEqual(ZRValueRef value, ZRValueRef other)
{
    return ZRSetIsEqualTo(static_cast<ZRSetRef>(value), static_cast<ZRSetRef>(other));
}

// The bytes of the limbs up to the last non-zero one, as they lie in memory.
uint32_t HashSet(ZRValueRef value)
{
    const ZRSetRecord* set = RecordOf(static_cast<ZRSetRef>(value));
    // Trailing zero limbs are left out because equal sets must hash alike: {3} held in one limb
    // and {3} held in four both hash the same 4 bytes.
    return ZRHashBytes(set->m_limbs, size_t(SignificantCount(set)) * sizeof(uint32_t));
}

bool DescribeSet(ZRValueRef value, ZRStringRef* out)
{
    ZRSetRef set = static_cast<ZRSetRef>(value);
    ZRStringRef text;
    if (!ZRStringCreateMutable(0, &text))
        return false;
    // A failed append clears done, which ends the loop and leads to the single release of text
    // below. A set of 3 and 40 reads {3,40}, an empty one {}.
    bool done = ZRStringAppendNativeChar(text, '{');
    uint64_t cursor = 0;
    uint32_t index;
    const char* prefix = "";
    while (done && ZRSetIterate(set, &cursor, &index)) {
        done = ZRStringAppendFormat(text, "%s%u", prefix, index);
        prefix = ",";
    }
    if (!done || !ZRStringAppendNativeChar(text, '}') || !ZRStringCopyAndRelease(text, out)) {
        ZRValueRelease(text);
        return false;
    }
    return true;
}

constexpr ZRValueKindOps kSetOps = {
    .destroy = DestroySet,
    .copy = CopySet,
    .isEqual = SetIsEqual,
    .hash = HashSet,
    .copyDescription = DescribeSet,
};

}  // namespace

bool ZRSetCreateSingleton(uint32_t index, ZRSetRef* out)
{
    return ZRSetCreateWithIndices(&index, 1, out);
}

bool ZRSetCreateWithIndices(const uint32_t* indices, uint32_t count, ZRSetRef* out)
{
    // With no indices std::max_element would return the end pointer, which must not be
    // dereferenced, so the shared empty set is retained instead.
    if (count == 0) {
        *out = ZRRetain(kZREmptySet);
        return true;
    }
    uint32_t largest = *std::max_element(indices, indices + count);
    uint32_t* limbs;
    uint32_t limbCount;
    // The limbs must start out zero, since the loop only ORs bits in. Indices 3 and 40 need 40 /
    // 32 + 1 = 2 limbs, which become 8 and 256; a repeated index sets the same bit again.
    if (!ZRMemoryNewArrayWithCount(largest / 32 + 1, sizeof(uint32_t), reinterpret_cast<void**>(&limbs), &limbCount))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        limbs[indices[i] / 32] |= 1u << (indices[i] % 32);
    if (!Allocate(limbs, limbCount, false, out)) {
        ZRMemoryDeleteArray(limbs);
        return false;
    }
    return true;
}

bool ZRSetCreateWithLimbsAndRelease(uint32_t* limbs, uint32_t count, ZRSetRef* out)
{
    // The limbs must come from the array helpers, because DestroySet frees them with
    // ZRMemoryDeleteArray. If this fails, the caller still owns them.
    return Allocate(limbs, count, false, out);
}

bool ZRSetCreateMutable(ZRSetRef* out)
{
    return Allocate(nullptr, 0, true, out);
}

bool ZRSetCopy(ZRSetRef set, ZRSetRef* out)
{
    if (!IsMutable(set)) {
        *out = ZRRetain(set);
        return true;
    }
    return CreateCopy(RecordOf(set), false, out);
}

bool ZRSetCopyAndRelease(ZRSetRef set, ZRSetRef* out)
{
    // The caller's reference passes to out, so the count stays as it is.
    if (!IsMutable(set)) {
        *out = set;
        return true;
    }
    // Only a sole holder may freeze in place: any other holder would find its mutable set had
    // stopped accepting changes.
    if (set->m_refCount == 1) {
        set->m_flags &= ~kZRSetFlagMutable;
        *out = set;
        return true;
    }
    if (!CreateCopy(RecordOf(set), false, out))
        return false;
    ZRValueRelease(set);
    return true;
}

bool ZRSetMutableCopy(ZRSetRef set, ZRSetRef* out)
{
    // Even an immutable source is duplicated, since the result will be written to and must not
    // share limbs.
    return CreateCopy(RecordOf(set), true, out);
}

bool ZRSetMutableCopyAndRelease(ZRSetRef set, ZRSetRef* out)
{
    // An interned set must keep its members while the uniquing table holds it.
    if (set->m_refCount == 1 && (set->m_flags & kZRValueFlagInterned) == 0) {
        set->m_flags |= kZRSetFlagMutable;
        *out = set;
        return true;
    }
    if (!CreateCopy(RecordOf(set), true, out))
        return false;
    ZRValueRelease(set);
    return true;
}

bool ZRSetIsMutable(ZRSetRef set)
{
    return IsMutable(set);
}

bool ZRSetIsEmpty(ZRSetRef set)
{
    // Excluding indices leaves zero limbs behind, so m_count alone cannot tell whether the set is
    // empty.
    return SignificantCount(RecordOf(set)) == 0;
}

bool ZRSetIsEqualTo(ZRSetRef set, ZRSetRef other)
{
    const ZRSetRecord *a = RecordOf(set), *b = RecordOf(other);
    uint32_t count = std::max(a->m_count, b->m_count);
    for (uint32_t i = 0; i < count; ++i)
        if (LimbAt(a, i) != LimbAt(b, i))
            return false;
    return true;
}

bool ZRSetContains(ZRSetRef set, ZRSetRef other)
{
    const ZRSetRecord *a = RecordOf(set), *b = RecordOf(other);
    // Limbs past the end of other hold nothing to look for. Where set has no limb, LimbAt gives 0
    // and its complement keeps every bit of other, so any member there fails the test. An empty
    // other is contained in every set.
    for (uint32_t i = 0; i < b->m_count; ++i)
        if ((b->m_limbs[i] & ~LimbAt(a, i)) != 0)
            return false;
    return true;
}

bool ZRSetIntersects(ZRSetRef set, ZRSetRef other)
{
    const ZRSetRecord *a = RecordOf(set), *b = RecordOf(other);
    // A limb missing on either side is zero and cannot share a bit, so the shorter length is
    // enough.
    uint32_t count = std::min(a->m_count, b->m_count);
    for (uint32_t i = 0; i < count; ++i)
        if ((a->m_limbs[i] & b->m_limbs[i]) != 0)
            return true;
    return false;
}

bool ZRSetContainsIndex(ZRSetRef set, uint32_t index)
{
    return (LimbAt(RecordOf(set), index / 32) & (1u << (index % 32))) != 0;
}

bool ZRSetIncludeIndex(ZRSetRef set, uint32_t index)
{
    if (!IsMutable(set))
        return false;
    ZRSetRecord* record = RecordOf(set);
    // Index 64 needs 64 / 32 + 1 = 3 limbs. False can mean a failed growth as well as an immutable
    // set.
    if (!Reserve(record, index / 32 + 1))
        return false;
    record->m_limbs[index / 32] |= 1u << (index % 32);
    return true;
}

bool ZRSetExcludeIndex(ZRSetRef set, uint32_t index)
{
    if (!IsMutable(set))
        return false;
    ZRSetRecord* record = RecordOf(set);
    // An index past the last limb is already absent, so this succeeds without growing the array.
    if (index / 32 < record->m_count)
        record->m_limbs[index / 32] &= ~(1u << (index % 32));
    return true;
}

bool ZRSetUnion(ZRSetRef set, ZRSetRef other)
{
    if (!IsMutable(set))
        return false;
    ZRSetRecord *a = RecordOf(set), *b = RecordOf(other);
    if (!Reserve(a, b->m_count))
        return false;
    for (uint32_t i = 0; i < b->m_count; ++i)
        a->m_limbs[i] |= b->m_limbs[i];
    return true;
}

bool ZRSetDifference(ZRSetRef set, ZRSetRef other)
{
    if (!IsMutable(set))
        return false;
    ZRSetRecord *a = RecordOf(set), *b = RecordOf(other);
    // Limbs of set beyond the end of other have nothing to lose and stay as they are.
    uint32_t count = std::min(a->m_count, b->m_count);
    for (uint32_t i = 0; i < count; ++i)
        a->m_limbs[i] &= ~b->m_limbs[i];
    return true;
}

bool ZRSetIntersect(ZRSetRef set, ZRSetRef other)
{
    if (!IsMutable(set))
        return false;
    ZRSetRecord *a = RecordOf(set), *b = RecordOf(other);
    uint32_t count = std::min(a->m_count, b->m_count);
    for (uint32_t i = 0; i < count; ++i)
        a->m_limbs[i] &= b->m_limbs[i];
    // Dropping the limbs past the end of other removes their members: {1, 70} intersected with a
    // one-limb {1, 2} goes from three limbs to one and keeps 1.
    a->m_count = count;
    return true;
}

bool ZRSetIterate(ZRSetRef set, uint64_t* cursor, uint32_t* outIndex)
{
    const ZRSetRecord* record = RecordOf(set);
    // The cursor is the lowest index still to be considered, so a walk starts from 0. For {3, 40}
    // it goes 0, 4, 41, and the third call returns false.
    for (uint64_t i = *cursor / 32; i < record->m_count; ++i) {
        uint32_t limb = record->m_limbs[i];
        // Only the limb the cursor points into is masked, hiding indices already returned: cursor
        // 4 clears bits 0 to 3. Later limbs are taken whole.
        if (i == *cursor / 32)
            limb &= ~0u << (*cursor % 32);
        if (limb != 0) {
            // The cursor is 64 bits wide so that it can step past index 4294967295; in 32 bits it
            // would wrap to 0 and start the walk again.
            uint32_t index = uint32_t(i * 32) + uint32_t(std::countr_zero(limb));
            *outIndex = index;
            *cursor = uint64_t(index) + 1;
            return true;
        }
    }
    return false;
}

bool ZRSetInitialize()
{
    ZRValueRegisterKind(kZRValueTypeCodeSet, &kSetOps);
    // The global keeps this reference of its own, so a caller who retains the empty set is not its
    // sole holder and a mutable copy duplicates it.
    return Allocate(nullptr, 0, false, &kZREmptySet);
}

void ZRSetFinalize()
{
    // Gives up only the global's reference; holders that retained the empty set keep it. Creating
    // a set from zero indices needs ZRSetInitialize to run again first.
    ZRValueRelease(std::exchange(kZREmptySet, nullptr));
}
