// Proper lists (kind 9): ordered sequences of values. A list is immutable unless created mutable.
// An immutable copy of a mutable list takes over its element array and the mutable list then
// refers to the copy, so copying costs nothing until the mutable list changes again; an
// immutable list made by copying holds only immutable elements. Positions count from 0; ranges are
// clamped to the list, and a search over a range answers positions counted from the range's start.
#pragma once
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// The shared empty immutable list, made at start-up and held for the whole run.
extern ZRProperListRef kZREmptyProperList;

// Each creator and copy gives *out one reference the caller releases; false means out-of-memory
// is pending (or, for the copies, that an element could not be copied immutably). AndRelease forms
// take over the caller's reference on success.

// An immutable list of immutable copies of the count values.
bool ZRProperListCreate(const ZRValueRef* values, uint32_t count, ZRProperListRef* out);
bool ZRProperListCreateMutable(ZRProperListRef* out);
// An immutable list: an immutable list is retained; a mutable one freezes its elements and hands
// its array to the copy.
bool ZRProperListCopy(ZRProperListRef list, ZRProperListRef* out);
// As ZRProperListCopy; a mutable list held only by the caller is frozen in place.
bool ZRProperListCopyAndRelease(ZRProperListRef list, ZRProperListRef* out);
// A new mutable list sharing the elements until either list changes.
bool ZRProperListMutableCopy(ZRProperListRef list, ZRProperListRef* out);
// As ZRProperListMutableCopy; a list held only by the caller (and not interned) becomes mutable in
// place.
bool ZRProperListMutableCopyAndRelease(ZRProperListRef list, ZRProperListRef* out);

// Whether the list may change; its element count; whether that is 0.
bool ZRProperListIsMutable(ZRProperListRef list);
uint32_t ZRProperListGetLength(ZRProperListRef list);
bool ZRProperListIsEmpty(ZRProperListRef list);

// Elements are borrowed; kZRNull stands for a position at or past the end (and for the head and
// tail of an empty list).
ZRValueRef ZRProperListFetchHead(ZRProperListRef list);
ZRValueRef ZRProperListFetchTail(ZRProperListRef list);
ZRValueRef ZRProperListFetchElementAtIndex(ZRProperListRef list, uint32_t index);
// The element at *iterator (start at 0), borrowed, and the iterator advanced; false at the end.
bool ZRProperListIterate(ZRProperListRef list, uint64_t* iterator, ZRValueRef* outElement);
// Calls callback on each element in order; false at the first callback that returns false.
bool ZRProperListApply(ZRProperListRef list, bool (*callback)(void* context, ZRValueRef element), void* context);
// A new immutable list of the callback's results (taken over as they are) in order. At the first
// false the results made so far are released and the call fails.
bool ZRProperListMap(ZRProperListRef list, bool (*callback)(void* context, ZRValueRef element, ZRValueRef* out),
                     ZRProperListRef* out, void* context);

// --- Changes of a mutable list. Each fails with a generic error pending when the list is
// immutable or a position or count reaches outside it, and with out-of-memory pending when the
// element array cannot change; the list is then unchanged. Values stored are retained.

// Sorts in place by compare, given the addresses of two element slots; not stable. With descending
// set the order is reversed.
bool ZRProperListSort(ZRProperListRef list, bool descending, int (*compare)(const ZRValueRef* a, const ZRValueRef* b));
// Sorts in place, keeping elements that compare equal in their order.
bool ZRProperListStableSort(ZRProperListRef list, bool descending,
                            int (*compare)(void* context, ZRValueRef a, ZRValueRef b), void* context);
bool ZRProperListReverse(ZRProperListRef list);
bool ZRProperListPushElementOntoFront(ZRProperListRef list, ZRValueRef value);
bool ZRProperListPushElementOntoBack(ZRProperListRef list, ZRValueRef value);
bool ZRProperListPushElementsOntoFront(ZRProperListRef list, const ZRValueRef* values, uint32_t count);
bool ZRProperListPushElementsOntoBack(ZRProperListRef list, const ZRValueRef* values, uint32_t count);
// Appends other's elements; a list appended to itself doubles.
bool ZRProperListAppendList(ZRProperListRef list, ZRProperListRef other);
// Inserts before the element at index (index at most the length).
bool ZRProperListInsertElement(ZRProperListRef list, ZRValueRef value, uint32_t index);
bool ZRProperListInsertElements(ZRProperListRef list, const ZRValueRef* values, uint32_t count, uint32_t index);
bool ZRProperListInsertList(ZRProperListRef list, ZRProperListRef other, uint32_t index);
// Removes the first or last element and hands its reference to the caller.
bool ZRProperListPopFront(ZRProperListRef list, ZRValueRef* outElement);
bool ZRProperListPopBack(ZRProperListRef list, ZRValueRef* outElement);
bool ZRProperListRemoveElement(ZRProperListRef list, uint32_t index);
bool ZRProperListRemoveElements(ZRProperListRef list, uint32_t start, uint32_t count);

// --- Searches and comparisons; elements compare with ZRValueIsEqualTo. None raises an error.

// An immutable list of the clamped range.
bool ZRProperListCopySublist(ZRProperListRef list, ZRRange range, ZRProperListRef* out);
// The first or last element of the clamped range equal to value; false when none.
bool ZRProperListFirstIndexOfElement(ZRProperListRef list, ZRValueRef value, uint32_t offset, uint32_t* outIndex);
bool ZRProperListFirstIndexOfElementInRange(ZRProperListRef list, ZRValueRef value, ZRRange range, uint32_t* outIndex);
bool ZRProperListLastIndexOfElementInRange(ZRProperListRef list, ZRValueRef value, ZRRange range, uint32_t* outIndex);
// The first or last position in the clamped range where needle's elements follow one another;
// false for an empty needle, a needle longer than the range, or no match.
bool ZRProperListFirstOffsetOfList(ZRProperListRef list, ZRProperListRef needle, uint32_t offset, uint32_t* outIndex);
bool ZRProperListFirstOffsetOfListInRange(ZRProperListRef list, ZRProperListRef needle, ZRRange range,
                                          uint32_t* outIndex);
bool ZRProperListLastOffsetOfListInRange(ZRProperListRef list, ZRProperListRef needle, ZRRange range,
                                         uint32_t* outIndex);
bool ZRProperListIsEqualTo(ZRProperListRef list, ZRProperListRef other);
// Whether other's elements equal the first (last) elements of list; an empty other always does.
bool ZRProperListBeginsWithList(ZRProperListRef list, ZRProperListRef other);
bool ZRProperListEndsWithList(ZRProperListRef list, ZRProperListRef other);
// Whether every element has the kind (true for an empty list).
bool ZRProperListIsListOfType(ZRProperListRef list, ZRValueTypeCode kind);
// Whether every element has the kind of the first; *outKind then holds it (0 for an empty list).
bool ZRProperListIsHomogeneous(ZRProperListRef list, ZRValueTypeCode* outKind);

// An immutable array holding the elements under the keys 1, 2, ... n. False means out-of-memory is
// pending.
bool ZRProperListConvertToArray(ZRProperListRef list, ZRArrayRef* out);

// --- C arrays of a foreign type (a foreign type info or a named one bound to it).

// An immutable list with one value per C value: the type's import when it has one, else a foreign
// value holding a copy. count values lie end to end from values, each the type's size long.
bool ZRProperListCreateWithForeignValues(ZRTypeInfoRef type, const void* values, uint32_t count, ZRProperListRef* out);
// A new zero-filled C array (freed with ZRMemoryDelete) of the list's elements: a foreign value of
// the type is copied, a value of the type's bridge type exported, and kZRNull left zero for a type
// without a bridge (a null pointer). Any other element fails with no error of its own pending (an
// export may have raised one).
bool ZRProperListConvertToForeignValues(ZRProperListRef list, ZRTypeInfoRef type, void** outValues,
                                        uint32_t* outCount);

}  // extern "C"

