// Proper lists: element arrays shared between a mutable list and its immutable snapshots, the
// changes of mutable lists, merge sorts, and searches over clamped ranges.
//
// Every position and count a change is given is checked against the list before anything moves,
// and every change first gives the list its own array: a snapshot nobody else holds (and that the
// uniquing table does not hold) is taken back without copying. Removal keeps the array's block
// until the list empties, so it never needs memory.
#include "foundation/proper_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "foundation_private.h"
#include "memory_private.h"
#include "proper_list_private.h"
#include "string_private.h"
#include "value_private.h"

// Implements a reference-counted list value whose mutable form is either direct, owning its
// element array, or indirect, reading the array of an immutable snapshot. Copying a direct mutable
// list freezes its elements and hands the array to a new snapshot, so that both then read one
// array. Reads go through ViewOf, which hides the difference; changes go through CheckMutable and
// Resolve, which make the list direct again before elements move. ZRProperListInitialize has to
// run first: it registers the operations by which the value layer destroys, copies, compares,
// hashes and describes lists, and it creates the shared empty list.
ZRProperListRef kZREmptyProperList = nullptr;

namespace {

ZRProperListRecord* RecordOf(ZRProperListRef list)
{
    return static_cast<ZRProperListRecord*>(list);
}

bool HasFlag(const ZRProperListRecord* list, uint32_t flag)
{
    return (list->m_flags & flag) != 0;
}

// The elements a list reads, following the indirection.
struct View {
    // Borrowed from the list: a change to the list can move or free this array, so a view taken
    // before a change must not be used after it.
    ZRValueRef* m_elements;
    uint32_t m_length;
};

// Following one step is enough, because a snapshot is itself direct: only mutable lists carry the
// indirect flag, and m_shared is only ever set to an immutable list. An indirect list's own
// m_length is not its length, so lengths must be read through here or after Resolve.
View ViewOf(ZRProperListRef list)
{
    const ZRProperListRecord* record = RecordOf(list);
    if (HasFlag(record, kZRProperListFlagIndirect))
        record = record->m_shared;
    return {record->m_elements, record->m_length};
}

// Takes over the elements array and the references in it, but only on success. On failure the
// caller still owns both and has to release them.
bool Allocate(ZRValueRef* elements, uint32_t length, uint32_t flags, ZRProperListRecord** out)
{
    ZRProperListRecord* list;
    if (!ZRValueAllocate(kZRValueTypeCodeProperList, &list))
        return false;
    list->m_flags |= flags;
    list->m_elements = elements;
    list->m_length = length;
    *out = list;
    return true;
}

// Drops the references only; the array block stays with the caller, which frees it separately.
void ReleaseElements(ZRValueRef* elements, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        ZRValueRelease(elements[i]);
}

// Marks a list while a walk goes through its elements. Mutable lists can hold each other, and a
// walk that meets a list it is already inside fails instead of recursing without end.
class Walk {
public:
    // m_entered records the flag as it was before this walk sets it, so a nested walk over the
    // same list knows that it is not the outermost one.
    explicit Walk(ZRProperListRecord* list) : m_list(list), m_entered(!HasFlag(list, kZRProperListFlagWalking))
    {
        m_list->m_flags |= kZRProperListFlagWalking;
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk()
    {
        // Only the walk that set the flag clears it. If a nested, refused walk cleared it, the
        // outer walk would lose its protection halfway through.
        if (m_entered)
            m_list->m_flags &= ~kZRProperListFlagWalking;
    }
    // Raises the error as a side effect when the walk was refused, so a caller only has to return
    // false.
    bool Entered() const { return m_entered || ZRErrorThrowGeneric(ZRSTR("proper list contains itself")); }

private:
    ZRProperListRecord* m_list;
    bool m_entered;
};

// A comparison that a sort calls must leave the element array alone: the sort holds it.
bool ThrowBeingSorted()
{
    return ZRErrorThrowGeneric(ZRSTR("proper list is being sorted"));
}

// The flag is a hint that errs on one side: it is set when a mutable value comes in and stays set
// when that value is removed again. The cost is one needless pass in the next Freeze, which is the
// only place that clears it.
void NoteElements(ZRProperListRecord* list, const ZRValueRef* values, uint32_t count)
{
    if (!HasFlag(list, kZRProperListFlagMayHoldMutable) &&
        std::any_of(values, values + count, ZRValueIsMutableOfAnyKind))
        list->m_flags |= kZRProperListFlagMayHoldMutable;
}

// Replaces each element of a direct list by its immutable copy.
bool Freeze(ZRProperListRecord* list)
{
    // Tested before the shortcut below, so that a list being sorted is refused even when it has
    // nothing to freeze: the callers go on to give its array away or make it immutable.
    if (HasFlag(list, kZRProperListFlagSorting)) [[unlikely]]
        return ThrowBeingSorted();
    if (!HasFlag(list, kZRProperListFlagMayHoldMutable))
        return true;
    Walk walk(list);
    if (!walk.Entered())
        return false;
    // Each copy replaces its element at once, so a failure midway leaves a valid list, partly
    // frozen. The flag is then still set, and the next attempt goes over the elements again.
    for (uint32_t i = 0; i < list->m_length; ++i) {
        ZRValueRef copy;
        if (!ZRValueCopyAndRelease(list->m_elements[i], &copy))
            return false;
        list->m_elements[i] = copy;
    }
    list->m_flags &= ~kZRProperListFlagMayHoldMutable;
    return true;
}

// Hands a frozen direct mutable list's array to a new immutable list that it then refers to.
bool HandOver(ZRProperListRecord* list)
{
    // No element is retained or released here, since the references move along with the array. If
    // the allocation fails, the list is still direct and unchanged.
    ZRProperListRecord* shared;
    if (!Allocate(list->m_elements, list->m_length, 0, &shared))
        return false;
    // The reference that the allocation returned becomes the list's own hold on the snapshot;
    // callers that give the snapshot out retain it once more.
    list->m_shared = shared;
    list->m_length = 0;
    list->m_flags |= kZRProperListFlagIndirect;
    return true;
}

// Gives an indirect list its own array: the snapshot's own when only this list holds it.
bool Resolve(ZRProperListRecord* list)
{
    if (!HasFlag(list, kZRProperListFlagIndirect))
        return true;
    ZRProperListRecord* shared = list->m_shared;
    uint32_t length = shared->m_length;
    ZRValueRef* elements = nullptr;
    // A count of 1 means that this list is the sole holder, so the array can be taken over. An
    // interned snapshot is left alone even then, because emptying it would change a value that the
    // uniquing table can still hand out.
    if (shared->m_refCount == 1 && !HasFlag(shared, kZRValueFlagInterned)) {
        // The snapshot must be left empty, because the release below destroys it and would
        // otherwise release the elements and free the array that the list has just taken.
        elements = std::exchange(shared->m_elements, nullptr);
        shared->m_length = 0;
    } else if (length > 0) {
        // Others still read the snapshot, so the list gets a second array with its own reference
        // to each element. Nothing in the list has changed yet if this fails. An empty snapshot
        // needs no array, and elements stays null.
        if (!ZRMemoryNewArray(length, &elements))
            return false;
        for (uint32_t i = 0; i < length; ++i)
            elements[i] = ZRValueRetain(shared->m_elements[i]);
    }
    list->m_flags &= ~kZRProperListFlagIndirect;
    list->m_elements = elements;
    list->m_length = length;
    // Released last, after the elements have been taken or retained, so that they outlive the
    // snapshot.
    ZRValueRelease(shared);
    return true;
}

bool ThrowOutOfRange()
{
    return ZRErrorThrowGeneric(ZRSTR("proper list index out of range"));
}

// Leaves the list as it is, so Insert, Remove and Sort can make this test and their own argument
// checks first and call Resolve only when there is work to do. A refused or empty change then
// leaves the sharing intact.
bool CheckMutable(ZRProperListRef list)
{
    if (!HasFlag(RecordOf(list), kZRProperListFlagMutable))
        return ZRErrorThrowGeneric(ZRSTR("proper list is not mutable"));
    return !HasFlag(RecordOf(list), kZRProperListFlagSorting) || ThrowBeingSorted();
}

// Before a change: the list must be mutable; it then gets its own array.
bool WillChange(ZRProperListRef list)
{
    return CheckMutable(list) && Resolve(RecordOf(list));
}

// Common path of the push, insert and append functions. Each value is retained rather than copied,
// so a mutable value stays shared with the caller until Freeze replaces it. An index equal to the
// length is allowed and appends.
bool Insert(ZRProperListRef list, const ZRValueRef* values, uint32_t count, uint32_t index)
{
    if (!CheckMutable(list))
        return false;
    if (index > ZRProperListGetLength(list))
        return ThrowOutOfRange();
    if (count == 0)
        return true;
    // A list put into itself holds its snapshot: holding itself would make a cycle that no
    // release ends and that freezing would walk without end.
    ZRAutoRef<ZRProperListRef> snapshot;
    // Has to come before Resolve: taking the snapshot turns the list indirect, and Resolve then
    // gives it an array of its own again. As the snapshot is held here too, its count is 2 and
    // Resolve copies the array instead of taking it back.
    if (std::find(values, values + count, static_cast<ZRValueRef>(list)) != values + count &&
        !ZRProperListCopy(list, snapshot.Out()))
        return false;
    ZRProperListRecord* record = RecordOf(list);
    if (!Resolve(record))
        return false;
    uint32_t length = record->m_length;
    // Written as a subtraction because length + count could wrap. With length 4294967290 and count
    // 10, the room left is 5, so the call fails instead of asking for a tiny array.
    if (count > UINT32_MAX - length)
        return ZRErrorThrowOutOfMemory();
    // Resizing works on local copies, so that a failure returns before the record's fields are
    // touched.
    ZRValueRef* elements = record->m_elements;
    uint32_t resized = length;
    if (!ZRMemoryResizeArray(length + count, &elements, &resized))
        return false;
    // Opens the gap. With length 5, count 2 and index 1, the four elements from 1 on move to start
    // at 3, leaving slots 1 and 2 free. The ranges can overlap, hence memmove.
    std::memmove(elements + index + count, elements + index, size_t(length - index) * sizeof(ZRValueRef));
    for (uint32_t i = 0; i < count; ++i) {
        ZRValueRef value = values[i] == static_cast<ZRValueRef>(list) ? snapshot.Get() : values[i];
        elements[index + i] = ZRValueRetain(value);
    }
    // The resize may have moved the block, so the record must take the new pointer together with
    // the new length.
    record->m_elements = elements;
    record->m_length = resized;
    NoteElements(record, elements + index, count);
    return true;
}

// Removes count elements from start; with outElement (count 1) the reference goes to the caller.
bool Remove(ZRProperListRef list, uint32_t start, uint32_t count, ZRValueRef* outElement)
{
    if (!CheckMutable(list))
        return false;
    uint32_t length = ZRProperListGetLength(list);
    // Compares against length - start because start + count could wrap. With length 5, start 2 and
    // count 4294967295, the test is 4294967295 > 3 and the call is refused.
    if (start > length || count > length - start)
        return ThrowOutOfRange();
    if (count == 0)
        return true;
    ZRProperListRecord* record = RecordOf(list);
    if (!Resolve(record))
        return false;
    ZRValueRef* elements = record->m_elements;
    // Brings the removed elements together at the end without losing a reference. Removing two
    // elements from start 1 of a, b, c, d gives a, d, b, c; the list keeps the first two, and b
    // and c are dealt with below.
    std::rotate(elements + start, elements + start + count, elements + length);
    uint32_t remaining = length - count;
    record->m_length = remaining;
    // Detaches the block from the record before anything is released, so that code run by an
    // element's destruction finds an empty list and not a block about to be freed.
    if (remaining == 0)
        record->m_elements = nullptr;
    // The list is whole again before any element's destruction can run.
    if (outElement != nullptr)
        *outElement = elements[remaining];
    else
        ReleaseElements(elements + remaining, count);
    // Freed only now, because the steps above still read the removed elements from the block.
    if (remaining == 0)
        ZRMemoryDeleteArray(elements);
    return true;
}

// Top-down merge sort of a run through scratch (room for the run); equal elements keep their
// order. before(a, b) is negative, zero or positive as a sorts before, with, or after b.
template <typename Compare>
void MergeSort(ZRValueRef* run, uint32_t n, ZRValueRef* scratch, bool descending, const Compare& compare)
{
    // Ends the recursion; runs of zero or one element are already in order.
    if (n < 2)
        return;
    uint32_t half = n / 2;
    // Both halves can use the same scratch, because the first has finished with it before the
    // second begins, and the merge starts only after both.
    MergeSort(run, half, scratch, descending, compare);
    MergeSort(run + half, n - half, scratch, descending, compare);
    uint32_t i = 0, j = half, k = 0;
    // The run itself is not written while compare is being called; it is overwritten only by the
    // copy at the end. A comparison that reads the list therefore still finds each element exactly
    // once, though in a partly sorted order.
    while (i < half && j < n) {
        int r = compare(run[i], run[j]);
        // The right element is taken only when it strictly belongs first. On a tie the left one
        // goes, in either direction, which is what keeps equal elements in their order.
        scratch[k++] = (descending ? r < 0 : r > 0) ? run[j++] : run[i++];
    }
    while (i < half)
        scratch[k++] = run[i++];
    // What remains of the right half is already in its place, so only k elements go back. Merging
    // 3, 5 with 1, 9 puts 1, 3, 5 into scratch; k is 3 and the 9 is never moved.
    std::memcpy(run, scratch, size_t(k) * sizeof(ZRValueRef));
}

template <typename Compare>
bool Sort(ZRProperListRef list, bool descending, const Compare& compare)
{
    // Comes before the length test, so an immutable list is refused even when it is too short to
    // need sorting.
    if (!CheckMutable(list))
        return false;
    if (ZRProperListGetLength(list) < 2)
        return true;
    if (!Resolve(RecordOf(list)))
        return false;
    ZRProperListRecord* record = RecordOf(list);
    ZRValueRef* scratch;
    if (!ZRMemoryNewArray(record->m_length, &scratch))
        return false;
    // While this flag is set, CheckMutable and Freeze refuse the list, so a comparison can neither
    // resize the array nor have it handed to a snapshot. It must be cleared before returning, or
    // the list could never be changed again.
    record->m_flags |= kZRProperListFlagSorting;
    MergeSort(record->m_elements, record->m_length, scratch, descending, compare);
    record->m_flags &= ~kZRProperListFlagSorting;
    ZRMemoryDeleteArray(scratch);
    return true;
}

// Both arrays must hold at least count elements; callers compare the lengths first. A count of 0
// gives true without reading either array.
bool ElementsEqual(const ZRValueRef* a, const ZRValueRef* b, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!ZRValueIsEqualTo(a[i], b[i]))
            return false;
    return true;
}

void DestroyProperList(ZRValueRef value)
{
    ZRProperListRecord* list = RecordOf(static_cast<ZRProperListRef>(value));
    // An indirect list owns just its reference to the snapshot. The elements belong to the
    // snapshot and go when its last holder does.
    if (HasFlag(list, kZRProperListFlagIndirect)) {
        ZRValueRelease(list->m_shared);
        return;
    }
    ReleaseElements(list->m_elements, list->m_length);
    ZRMemoryDeleteArray(list->m_elements);
}

bool CopyProperList(ZRValueRef value, bool release, ZRValueRef* out)
{
    ZRProperListRef list = static_cast<ZRProperListRef>(value);
    ZRProperListRef copy;
    if (!(release ? ZRProperListCopyAndRelease(list, &copy) : ZRProperListCopy(list, &copy)))
        return false;
    *out = copy;
    return true;
}

// Through ZRValueIsEqualTo, which keeps deep nests off the stack and meets lists that hold each
// other again as equal.
bool ProperListIsEqual(ZRValueRef value, ZRValueRef other)
{
    View a = ViewOf(static_cast<ZRProperListRef>(value)), b = ViewOf(static_cast<ZRProperListRef>(other));
    return a.m_length == b.m_length && ElementsEqual(a.m_elements, b.m_elements, a.m_length);
}

uint32_t HashProperList(ZRValueRef value)
{
    // Equal lists have equal lengths, so this agrees with ProperListIsEqual. Leaving the elements
    // out means that a change inside a nested mutable value does not alter the hash, and that
    // lists holding each other need no walk; the price is that all lists of one length collide.
    return ZRProperListGetLength(static_cast<ZRProperListRef>(value));
}

bool DescribeProperList(ZRValueRef value, ZRStringRef* out)
{
    Walk walk(RecordOf(static_cast<ZRProperListRef>(value)));
    if (!walk.Entered())
        return false;
    View view = ViewOf(static_cast<ZRProperListRef>(value));
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateMutable(0, text.Out()) || !ZRStringAppendNativeChar(text.Get(), '['))
        return false;
    for (uint32_t i = 0; i < view.m_length; ++i) {
        ZRAutoRef<ZRStringRef> element;
        // Describing a nested list comes back to DescribeProperList, where the walk above stops a
        // cycle with an error.
        if (!ZRValueCopyDescription(view.m_elements[i], element.Out()))
            return false;
        if (i > 0 && !ZRStringAppendNativeChars(text.Get(), ", ", 2))
            return false;
        if (!ZRStringAppend(text.Get(), element.Get()))
            return false;
    }
    // Once the copy succeeds it has used up the reference to text, so the holder must give it up
    // without releasing it a second time. When it fails, the holder still releases it.
    if (!ZRStringAppendNativeChar(text.Get(), ']') || !ZRStringCopyAndRelease(text.Get(), out))
        return false;
    (void)text.Take();
    return true;
}

// The element a walk hands to its callback next, held for the call, or null when the walk is over.
// The callback may change the list, so the list is read afresh at every step, and the walk covers
// at most the elements it started with.
ZRValueRef HoldNext(ZRProperListRef list, uint32_t index, uint32_t count)
{
    View view = ViewOf(list);
    // The retain keeps the element alive even if the callback removes it from the list.
    return index < count && index < view.m_length ? ZRValueRetain(view.m_elements[index]) : nullptr;
}

constexpr ZRValueKindOps kProperListOps = {
    .destroy = DestroyProperList,
    .copy = CopyProperList,
    .isEqual = ProperListIsEqual,
    .hash = HashProperList,
    .copyDescription = DescribeProperList,
};

}  // namespace

// Takes over the array and its references without copying the elements, so mutable ones stay
// mutable inside the new list. On failure the caller keeps the array and must free it, as
// ZRProperListCreate and ZRProperListMap do.
bool ZRProperListCreateWithValuesAndRelease(ZRValueRef* values, uint32_t count, ZRProperListRef* out)
{
    ZRProperListRecord* list;
    if (!Allocate(values, count, 0, &list))
        return false;
    NoteElements(list, values, count);
    *out = list;
    return true;
}

bool ZRProperListCreate(const ZRValueRef* values, uint32_t count, ZRProperListRef* out)
{
    ZRValueRef* elements = nullptr;
    if (count > 0 && !ZRMemoryNewArray(count, &elements))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Unlike the adopting version above, this stores copies of the values. If copy i fails,
        // exactly the i copies made before it are released.
        if (!ZRValueCopy(values[i], &elements[i])) {
            ReleaseElements(elements, i);
            ZRMemoryDeleteArray(elements);
            return false;
        }
    }
    if (!ZRProperListCreateWithValuesAndRelease(elements, count, out)) {
        ReleaseElements(elements, count);
        ZRMemoryDeleteArray(elements);
        return false;
    }
    return true;
}

bool ZRProperListCreateMutable(ZRProperListRef* out)
{
    ZRProperListRecord* list;
    if (!Allocate(nullptr, 0, kZRProperListFlagMutable, &list))
        return false;
    *out = list;
    return true;
}

// The result is a reference that the caller must release. An immutable list is its own copy. A
// mutable one is frozen and handed over on the first call; until the next change, further calls
// return that same snapshot.
bool ZRProperListCopy(ZRProperListRef list, ZRProperListRef* out)
{
    ZRProperListRecord* record = RecordOf(list);
    if (!HasFlag(record, kZRProperListFlagMutable)) {
        *out = ZRRetain(list);
        return true;
    }
    if (!HasFlag(record, kZRProperListFlagIndirect) && !(Freeze(record) && HandOver(record)))
        return false;
    *out = ZRRetain(static_cast<ZRProperListRef>(record->m_shared));
    return true;
}

bool ZRProperListCopyAndRelease(ZRProperListRef list, ZRProperListRef* out)
{
    ZRProperListRecord* record = RecordOf(list);
    if (!HasFlag(record, kZRProperListFlagMutable)) {
        *out = list;
        return true;
    }
    if (!HasFlag(record, kZRProperListFlagIndirect)) {
        if (!Freeze(record))
            return false;
        // Nobody else can see the list, so dropping the mutable flag turns it into the immutable
        // result without a second record. With other holders that would take the list away from
        // them, so they get the snapshot route.
        if (record->m_refCount == 1) {
            record->m_flags &= ~kZRProperListFlagMutable;
            *out = list;
            return true;
        }
        if (!HandOver(record))
            return false;
    }
    *out = ZRRetain(static_cast<ZRProperListRef>(record->m_shared));
    // The snapshot has to be retained before this, since the list may hold the only reference to
    // it. The earlier failure returns leave the caller's reference to the list in place.
    ZRValueRelease(list);
    return true;
}

// No elements are copied here: the new list starts out indirect, reading the same snapshot as the
// source, and gets its own array in Resolve at its first change. A mutable source must first have
// a snapshot to share.
bool ZRProperListMutableCopy(ZRProperListRef list, ZRProperListRef* out)
{
    ZRProperListRecord* record = RecordOf(list);
    ZRProperListRecord* target = record;
    if (HasFlag(record, kZRProperListFlagMutable)) {
        if (!HasFlag(record, kZRProperListFlagIndirect) && !(Freeze(record) && HandOver(record)))
            return false;
        target = record->m_shared;
    }
    ZRProperListRecord* copy;
    if (!Allocate(nullptr, 0, kZRProperListFlagMutable | kZRProperListFlagIndirect, &copy))
        return false;
    ZRValueRetain(target);
    copy->m_shared = target;
    *out = copy;
    return true;
}

bool ZRProperListMutableCopyAndRelease(ZRProperListRef list, ZRProperListRef* out)
{
    // With a single holder the list itself can become the mutable result, whether or not it was
    // mutable before. An interned list has to keep its value, so it takes the copying route.
    if (list->m_refCount == 1 && (list->m_flags & kZRValueFlagInterned) == 0) {
        list->m_flags |= kZRProperListFlagMutable;
        *out = list;
        return true;
    }
    if (!ZRProperListMutableCopy(list, out))
        return false;
    ZRValueRelease(list);
    return true;
}

bool ZRProperListIsMutable(ZRProperListRef list)
{
    return HasFlag(RecordOf(list), kZRProperListFlagMutable);
}

bool ZRProperListReadsShared(ZRProperListRef list)
{
    return HasFlag(RecordOf(list), kZRProperListFlagIndirect);
}

uint32_t ZRProperListGetLength(ZRProperListRef list)
{
    return ViewOf(list).m_length;
}

bool ZRProperListIsEmpty(ZRProperListRef list)
{
    return ViewOf(list).m_length == 0;
}

ZRValueRef ZRProperListFetchHead(ZRProperListRef list)
{
    return ZRProperListFetchElementAtIndex(list, 0);
}

ZRValueRef ZRProperListFetchTail(ZRProperListRef list)
{
    View view = ViewOf(list);
    // Returns a borrowed reference, as the other fetch functions do; an empty list gives kZRNull
    // and raises no error.
    return view.m_length > 0 ? view.m_elements[view.m_length - 1] : kZRNull;
}

ZRValueRef ZRProperListFetchElementAtIndex(ZRProperListRef list, uint32_t index)
{
    View view = ViewOf(list);
    // Out of range is not an error for reads, in contrast to the changing functions.
    return index < view.m_length ? view.m_elements[index] : kZRNull;
}

bool ZRProperListIterate(ZRProperListRef list, uint64_t* iterator, ZRValueRef* outElement)
{
    View view = ViewOf(list);
    // The iterator is simply the next position and must start at 0. It is checked against the
    // current length each time, so a list that shrinks ends the loop early. The element is
    // borrowed, not held as in ZRProperListApply.
    if (*iterator >= view.m_length)
        return false;
    *outElement = view.m_elements[(*iterator)++];
    return true;
}

bool ZRProperListApply(ZRProperListRef list, bool (*callback)(void* context, ZRValueRef element), void* context)
{
    uint32_t count = ZRProperListGetLength(list);
    for (uint32_t i = 0;; ++i) {
        ZRAutoRef<ZRValueRef> element(HoldNext(list, i, count));
        if (!element)
            return true;
        // A callback that returns false stops the walk, and the caller sees that as false.
        if (!callback(context, element.Get()))
            return false;
    }
}

bool ZRProperListMap(ZRProperListRef list, bool (*callback)(void* context, ZRValueRef element, ZRValueRef* out),
                     ZRProperListRef* out, void* context)
{
    uint32_t count = ZRProperListGetLength(list);
    ZRValueRef* results = nullptr;
    // Sized for the starting length, which HoldNext never exceeds. If the callback shortens the
    // list, fewer results are made, and made rather than count becomes the new list's length.
    if (count > 0 && !ZRMemoryNewArray(count, &results))
        return false;
    uint32_t made = 0;
    for (;; ++made) {
        ZRAutoRef<ZRValueRef> element(HoldNext(list, made, count));
        if (!element)
            break;
        if (!callback(context, element.Get(), &results[made])) {
            // The failed call's slot is not counted in made, so only results of earlier calls are
            // released.
            ReleaseElements(results, made);
            ZRMemoryDeleteArray(results);
            return false;
        }
    }
    if (!ZRProperListCreateWithValuesAndRelease(results, made, out)) {
        ReleaseElements(results, made);
        ZRMemoryDeleteArray(results);
        return false;
    }
    return true;
}

bool ZRProperListSort(ZRProperListRef list, bool descending, int (*compare)(const ZRValueRef* a, const ZRValueRef* b))
{
    // The comparison gets the addresses of the element slots, not the elements, so it has to
    // dereference its arguments once.
    return Sort(list, descending, [compare](const ZRValueRef& a, const ZRValueRef& b) { return compare(&a, &b); });
}

bool ZRProperListStableSort(ZRProperListRef list, bool descending,
                            int (*compare)(void* context, ZRValueRef a, ZRValueRef b), void* context)
{
    return Sort(list, descending,
                [compare, context](ZRValueRef a, ZRValueRef b) { return compare(context, a, b); });
}

bool ZRProperListReverse(ZRProperListRef list)
{
    if (!WillChange(list))
        return false;
    ZRProperListRecord* record = RecordOf(list);
    // An empty list may have a null array, so the pointers are left alone.
    if (record->m_length > 0)
        std::reverse(record->m_elements, record->m_elements + record->m_length);
    return true;
}

bool ZRProperListPushElementOntoFront(ZRProperListRef list, ZRValueRef value)
{
    return Insert(list, &value, 1, 0);
}

bool ZRProperListPushElementOntoBack(ZRProperListRef list, ZRValueRef value)
{
    return Insert(list, &value, 1, ZRProperListGetLength(list));
}

bool ZRProperListPushElementsOntoFront(ZRProperListRef list, const ZRValueRef* values, uint32_t count)
{
    return Insert(list, values, count, 0);
}

bool ZRProperListPushElementsOntoBack(ZRProperListRef list, const ZRValueRef* values, uint32_t count)
{
    return Insert(list, values, count, ZRProperListGetLength(list));
}

bool ZRProperListAppendList(ZRProperListRef list, ZRProperListRef other)
{
    // The length is read before any snapshot is made, and making one does not change it. Appending
    // a list a, b to itself therefore inserts at 2 and gives a, b, a, b.
    return ZRProperListInsertList(list, other, ZRProperListGetLength(list));
}

bool ZRProperListInsertElement(ZRProperListRef list, ZRValueRef value, uint32_t index)
{
    return Insert(list, &value, 1, index);
}

bool ZRProperListInsertElements(ZRProperListRef list, const ZRValueRef* values, uint32_t count, uint32_t index)
{
    return Insert(list, values, count, index);
}

bool ZRProperListInsertList(ZRProperListRef list, ZRProperListRef other, uint32_t index)
{
    // Inserting a list into itself inserts a snapshot of it, whose array the change cannot move.
    ZRAutoRef<ZRProperListRef> snapshot;
    if (other == list) {
        if (!ZRProperListCopy(list, snapshot.Out()))
            return false;
        other = snapshot.Get();
    }
    View view = ViewOf(other);
    return Insert(list, view.m_elements, view.m_length, index);
}

bool ZRProperListPopFront(ZRProperListRef list, ZRValueRef* outElement)
{
    return Remove(list, 0, 1, outElement);
}

bool ZRProperListPopBack(ZRProperListRef list, ZRValueRef* outElement)
{
    uint32_t length = ZRProperListGetLength(list);
    // For an empty list this asks for one element at 0, which Remove refuses as out of range;
    // without the test, length - 1 would wrap.
    return Remove(list, length > 0 ? length - 1 : 0, 1, outElement);
}

bool ZRProperListRemoveElement(ZRProperListRef list, uint32_t index)
{
    return Remove(list, index, 1, nullptr);
}

bool ZRProperListRemoveElements(ZRProperListRef list, uint32_t start, uint32_t count)
{
    return Remove(list, start, count, nullptr);
}

bool ZRProperListCopySublist(ZRProperListRef list, ZRRange range, ZRProperListRef* out)
{
    View view = ViewOf(list);
    ZRRange span = ZRRangeClamp(range, view.m_length);
    return ZRProperListCreate(view.m_elements + span.offset, span.length, out);
}

bool ZRProperListFirstIndexOfElement(ZRProperListRef list, ZRValueRef value, uint32_t offset, uint32_t* outIndex)
{
    // The largest length stands for the rest of the list, and the clamp cuts it down to what is
    // there.
    return ZRProperListFirstIndexOfElementInRange(list, value, {offset, UINT32_MAX}, outIndex);
}

bool ZRProperListFirstIndexOfElementInRange(ZRProperListRef list, ZRValueRef value, ZRRange range, uint32_t* outIndex)
{
    View view = ViewOf(list);
    ZRRange span = ZRRangeClamp(range, view.m_length);
    // The index written counts from the start of the clamped range, not of the list: with a range
    // starting at 3, a match at element 5 gives 2. The other searches count the same way.
    for (uint32_t i = 0; i < span.length; ++i) {
        if (ZRValueIsEqualTo(view.m_elements[span.offset + i], value)) {
            *outIndex = i;
            return true;
        }
    }
    return false;
}

bool ZRProperListLastIndexOfElementInRange(ZRProperListRef list, ZRValueRef value, ZRRange range, uint32_t* outIndex)
{
    View view = ViewOf(list);
    ZRRange span = ZRRangeClamp(range, view.m_length);
    // The test comes before the decrement, so a length of 3 visits 2, 1, 0, and a length of 0
    // skips the loop without wrapping.
    for (uint32_t i = span.length; i-- > 0;) {
        if (ZRValueIsEqualTo(view.m_elements[span.offset + i], value)) {
            *outIndex = i;
            return true;
        }
    }
    return false;
}

bool ZRProperListFirstOffsetOfList(ZRProperListRef list, ZRProperListRef needle, uint32_t offset, uint32_t* outIndex)
{
    return ZRProperListFirstOffsetOfListInRange(list, needle, {offset, UINT32_MAX}, outIndex);
}

bool ZRProperListFirstOffsetOfListInRange(ZRProperListRef list, ZRProperListRef needle, ZRRange range,
                                          uint32_t* outIndex)
{
    View view = ViewOf(list), pattern = ViewOf(needle);
    ZRRange span = ZRRangeClamp(range, view.m_length);
    uint32_t m = pattern.m_length;
    // An empty needle is never found. The second test also keeps span.length - m below from
    // wrapping.
    if (m == 0 || m > span.length)
        return false;
    for (uint32_t i = 0; i <= span.length - m; ++i) {
        const ZRValueRef* at = view.m_elements + span.offset + i;
        uint32_t k = m;
        // Compares from the needle's end, and k counts the elements not yet matched, so 0 means
        // that the whole needle fits at this place.
        while (k > 0 && ZRValueIsEqualTo(at[k - 1], pattern.m_elements[k - 1]))
            --k;
        if (k == 0) {
            *outIndex = i;
            return true;
        }
    }
    return false;
}

bool ZRProperListLastOffsetOfListInRange(ZRProperListRef list, ZRProperListRef needle, ZRRange range,
                                         uint32_t* outIndex)
{
    View view = ViewOf(list), pattern = ViewOf(needle);
    ZRRange span = ZRRangeClamp(range, view.m_length);
    uint32_t m = pattern.m_length;
    if (m == 0 || m > span.length)
        return false;
    // Starts at the last place where the needle still fits. A range of 5 and a needle of 2 try
    // offsets 3, 2, 1, 0.
    for (uint32_t i = span.length - m + 1; i-- > 0;) {
        if (ElementsEqual(view.m_elements + span.offset + i, pattern.m_elements, m)) {
            *outIndex = i;
            return true;
        }
    }
    return false;
}

bool ZRProperListIsEqualTo(ZRProperListRef list, ZRProperListRef other)
{
    return ZRValueIsEqualTo(list, other);
}

bool ZRProperListBeginsWithList(ZRProperListRef list, ZRProperListRef other)
{
    View a = ViewOf(list), b = ViewOf(other);
    // An empty other counts as a beginning of any list, though the offset searches do not find an
    // empty needle.
    return b.m_length <= a.m_length && ElementsEqual(a.m_elements, b.m_elements, b.m_length);
}

bool ZRProperListEndsWithList(ZRProperListRef list, ZRProperListRef other)
{
    View a = ViewOf(list), b = ViewOf(other);
    // The length test must come first, because the subtraction would wrap for a longer other. With
    // lengths 5 and 2, the comparison starts at element 3.
    return b.m_length <= a.m_length && ElementsEqual(a.m_elements + (a.m_length - b.m_length), b.m_elements, b.m_length);
}

bool ZRProperListIsListOfType(ZRProperListRef list, ZRValueTypeCode kind)
{
    View view = ViewOf(list);
    for (uint32_t i = 0; i < view.m_length; ++i)
        if (ZRValueGetTypeCode(view.m_elements[i]) != kind)
            return false;
    // Also reached for an empty list, which passes for whatever kind is asked.
    return true;
}

bool ZRProperListIsHomogeneous(ZRProperListRef list, ZRValueTypeCode* outKind)
{
    View view = ViewOf(list);
    // The first element sets the kind that the others must match. An empty list counts as
    // homogeneous and reports the null kind. outKind is written only on success.
    ZRValueTypeCode kind = view.m_length > 0 ? ZRValueGetTypeCode(view.m_elements[0]) : kZRValueTypeCodeNull;
    if (!ZRProperListIsListOfType(list, kind))
        return false;
    *outKind = kind;
    return true;
}

bool ZRProperListConvertToArray(ZRProperListRef list, ZRArrayRef* out)
{
    View view = ViewOf(list);
    ZRAutoRef<ZRArrayRef> array;
    if (!ZRArrayCreateMutable(array.Out()))
        return false;
    // Array keys start at 1, so the element at index 0 is stored under 1.
    for (uint32_t i = 0; i < view.m_length; ++i)
        if (!ZRArrayStoreValueAtIndex(array.Get(), int32_t(i + 1), view.m_elements[i]))
            return false;
    if (!ZRArrayCopyAndRelease(array.Get(), out))
        return false;
    (void)array.Take();
    return true;
}

bool ZRProperListInitialize()
{
    ZRValueRegisterKind(kZRValueTypeCodeProperList, &kProperListOps);
    ZRProperListRecord* empty;
    if (!Allocate(nullptr, 0, 0, &empty))
        return false;
    kZREmptyProperList = empty;
    return true;
}

void ZRProperListFinalize()
{
    // The global is cleared before the release, so nothing that runs during it can pick up the
    // list being released.
    ZRValueRelease(std::exchange(kZREmptyProperList, nullptr));
}
