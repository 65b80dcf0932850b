// The list module's natives: proper lists addressed by element, changed through the inout rule,
// searched and compared. Indices are resolved on the list as it is at the call; every change of
// several steps inserts before it removes, so that only its first step can fail.
#include <cstdint>

#include "foundation/chunk.h"
#include "foundation/proper_list.h"
#include "library/library_support.h"
#include "modules/standard_library.h"

namespace {

// Resolves element indices, which count from 1 at the front and from -1 at the back, into
// zero-based extents, then reads, changes or searches a list by them. Reads hand back retained
// references. Stores, splices and deletes meet in Replace, which gives ZRLibraryChangeTarget a
// callback to run on the list being changed, while pushes, pops and reversal pass callbacks of
// their own. The position searches share Search, which answers with a 1-based position. When an
// index or range is refused, the resolver returns false and the native returns with its output or
// target untouched.
bool ResolveRange(ZRProperListRef list, int32_t first, int32_t last, ZRRange* out)
{
    return ZRLibraryResolveRangeWithin<ZRProperListRef>(ZRChunkResolveElementRange, list, ZRProperListGetLength(list),
                                                        first, last, out);
}

bool ResolveIndex(ZRProperListRef list, int32_t index, ZRLibraryIndexKind kind, ZRRange* out)
{
    return ZRLibraryResolveIndex<ZRProperListRef>(ZRChunkResolveElementIndex, list, index, kind, out);
}

// The caller owns the reference written to outValue. The resolved offset is zero-based, so index 1
// reads offset 0.
void Fetch(ZRProperListRef list, int32_t index, ZRValueRef* outValue)
{
    ZRRange resolved = {};
    if (ResolveIndex(list, index, ZRLibraryIndexKind::kElement, &resolved))
        *outValue = ZRValueRetain(ZRProperListFetchElementAtIndex(list, resolved.offset));
}

// Replaces the extent of the target by the one value, or by source's elements when source is set
// (an empty source: a delete).
void Replace(ZRProperListRef* target, ZRRange extent, ZRValueRef value, ZRProperListRef source)
{
    ZRLibraryChangeTarget(
        target,
        [&](ZRProperListRef changing) {
            // Counts how far the old extent is pushed to the right: one place for a single value,
            // or the length of source.
            uint32_t inserted = 1;
            if (source != nullptr) {
                inserted = ZRProperListGetLength(source);
                // An empty source skips the insertion and leaves inserted at 0, so the removal
                // below works at the original offset.
                if (inserted != 0 && !ZRProperListInsertList(changing, source, extent.offset))
                    return false;
            } else if (!ZRProperListInsertElement(changing, ZRLibraryValueOrNull(value), extent.offset)) {
                return false;
            }
            // The old elements now start behind the new ones. Replacing extent {1, 2} of a b c d
            // by x first gives a x b c d, then removes two elements at offset 2, leaving a x d. A
            // zero length means a plain insertion, with nothing to remove.
            return extent.length == 0 || ZRProperListRemoveElements(changing, extent.offset + inserted, extent.length);
        },
        source != nullptr ? source : value);
}

// The value goes in as one element even if it is itself a list; SpliceRange is the way to put in a
// list's elements one by one.
void StoreAtIndex(ZRValueRef value, int32_t index, ZRProperListRef* target)
{
    ZRRange resolved = {};
    if (ResolveIndex(*target, index, ZRLibraryIndexKind::kElement, &resolved))
        Replace(target, resolved, value, nullptr);
}

// Equal first and last address a single element, which is how the one-element splices and deletes
// come through here.
void SpliceRange(ZRProperListRef source, int32_t first, int32_t last, ZRProperListRef* target)
{
    ZRRange resolved = {};
    if (ResolveRange(*target, first, last, &resolved))
        Replace(target, resolved, nullptr, source);
}

// Inserts the value, or source's elements, before or after the indexed element.
void Insert(ZRValueRef value, ZRProperListRef source, int32_t index, ZRLibraryIndexKind kind, ZRProperListRef* target)
{
    ZRRange resolved = {};
    if (!ResolveIndex(*target, index, kind, &resolved))
        return;
    // Turns the element into a gap between elements. For element 2, at offset 1 with length 1,
    // before gives 1 and after gives 2.
    uint32_t at = kind == ZRLibraryIndexKind::kAfter ? resolved.offset + resolved.length : resolved.offset;
    // The zero length keeps Replace from removing anything.
    Replace(target, {at, 0}, value, source);
}

// Says which side of the index Search covers; with kWhole the index is not looked at.
enum class SearchPart : uint8_t { kWhole, kAfter, kBefore };

// The 1-based position of needle (an element, or a run when run is set) within the part of the
// haystack, 0 when absent; a refused index raises and writes nothing.
void Search(bool isLast, ZRValueRef needle, bool run, SearchPart part, int32_t index, ZRProperListRef haystack,
            uint32_t* outIndex)
{
    uint32_t length = ZRProperListGetLength(haystack);
    // An empty haystack answers 0 before the index is resolved, so searching after element 5 of an
    // empty list gives 0 rather than an error.
    if (length == 0) {
        *outIndex = 0;
        return;
    }
    ZRRange range = {0, length};
    // Index 0 with kBefore is not resolved and keeps the whole list as the range, as if it stood
    // just past the end.
    if (part == SearchPart::kAfter || (part == SearchPart::kBefore && index != 0)) {
        ZRRange resolved = {};
        bool after = part == SearchPart::kAfter;
        if (!ResolveIndex(haystack, index, after ? ZRLibraryIndexKind::kAfter : ZRLibraryIndexKind::kBefore, &resolved))
            return;
        range = after ? ZRLibraryRangeAfter(resolved, length) : ZRLibraryRangeBefore(resolved);
    }
    // In a b a c, the first a before element 4 is the one at position 3, so the search must run as
    // a last-occurrence search; asking for the last one gives position 1. The flip also applies
    // when the index is 0.
    if (part == SearchPart::kBefore)
        isLast = !isLast;  // by default the occurrence nearest to the index
    // Has a value only when the search succeeds, so it may be read only after isFound is tested.
    uint32_t found;
    bool isFound;
    if (run) {
        // The cast relies on the callers: run is true only in the natives whose needle parameter
        // is a list.
        ZRProperListRef list = static_cast<ZRProperListRef>(needle);
        // The offset found counts from the start of the range, not of the list. Looking for a
        // after element 2 in a b a c searches from offset 2, finds 0 there, and reports 2 + 0 + 1
        // = 3.
        isFound = isLast ? ZRProperListLastOffsetOfListInRange(haystack, list, range, &found)
                         : ZRProperListFirstOffsetOfListInRange(haystack, list, range, &found);
    } else {
        ZRValueRef element = ZRLibraryValueOrNull(needle);
        isFound = isLast ? ZRProperListLastIndexOfElementInRange(haystack, element, range, &found)
                         : ZRProperListFirstIndexOfElementInRange(haystack, element, range, &found);
    }
    *outIndex = isFound ? range.offset + found + 1 : 0;
}

}  // namespace

void ZRListEvalHeadOf(ZRProperListRef target, ZRValueRef* outValue)
{
    Fetch(target, 1, outValue);
}

void ZRListEvalTailOf(ZRProperListRef target, ZRValueRef* outValue)
{
    Fetch(target, -1, outValue);
}

void ZRListExecPushSingleElementOnto(ZRValueRef value, bool isFront, ZRProperListRef* target)
{
    // The substitution for a missing value is made once, outside the callback, so the pushed
    // element and the one passed to ZRLibraryChangeTarget are the same.
    ZRValueRef element = ZRLibraryValueOrNull(value);
    ZRLibraryChangeTarget(
        target,
        [&](ZRProperListRef changing) {
            return isFront ? ZRProperListPushElementOntoFront(changing, element)
                           : ZRProperListPushElementOntoBack(changing, element);
        },
        element);
}

// The returned reference belongs to the caller; nullptr means that nothing was popped.
ZRValueRef ZRListExecPopElement(bool isFront, ZRProperListRef* source)
{
    // Tested ahead of the change so that an empty list raises its own error and the target is
    // never opened for changing.
    if (ZRProperListIsEmpty(*source)) {
        ZRLibraryThrow(ZRLibraryError::kPopFromEmptyList);
        return nullptr;
    }
    ZRValueRef element = nullptr;
    bool popped = ZRLibraryChangeTarget(source, [&](ZRProperListRef changing) {
        return isFront ? ZRProperListPopFront(changing, &element) : ZRProperListPopBack(changing, &element);
    });
    // The change can report failure after the callback has already filled element; without the
    // release that reference would leak.
    if (!popped) {
        ZRValueRelease(element);
        return nullptr;
    }
    return element;
}

void ZRListEvalNumberOfElementsIn(ZRProperListRef target, uint32_t* outCount)
{
    *outCount = ZRProperListGetLength(target);
}

void ZRListEvalIsAmongTheElementsOf(ZRValueRef needle, ZRProperListRef target, bool* outResult)
{
    // The search needs somewhere to write the position, but only its true or false result is used.
    uint32_t index;
    *outResult = ZRProperListFirstIndexOfElement(target, ZRLibraryValueOrNull(needle), 0, &index);
}

// Looks for needle as one consecutive run, whereas ZRListEvalIsAmongTheElementsOf looks for a
// single element.
void ZRListEvalContainsElements(ZRProperListRef target, ZRProperListRef needle, bool* outResult)
{
    uint32_t index;
    *outResult = ZRProperListFirstOffsetOfList(target, needle, 0, &index);
}

void ZRListEvalBeginsWith(ZRProperListRef target, ZRProperListRef needle, bool* outResult)
{
    *outResult = ZRProperListBeginsWithList(target, needle);
}

void ZRListEvalEndsWith(ZRProperListRef target, ZRProperListRef needle, bool* outResult)
{
    *outResult = ZRProperListEndsWithList(target, needle);
}

void ZRListEvalIsEqualTo(ZRProperListRef target, ZRProperListRef needle, bool* outResult)
{
    *outResult = ZRProperListIsEqualTo(target, needle);
}

void ZRListEvalIsNotEqualTo(ZRProperListRef target, ZRProperListRef needle, bool* outResult)
{
    *outResult = !ZRProperListIsEqualTo(target, needle);
}

void ZRListFetchElementOf(int32_t index, ZRProperListRef target, ZRValueRef* outValue)
{
    Fetch(target, index, outValue);
}

void ZRListStoreElementOf(ZRValueRef value, int32_t index, ZRProperListRef* target)
{
    StoreAtIndex(value, index, target);
}

void ZRListFetchIndexOf(ZRProperListRef target, int32_t index, ZRValueRef* outValue)
{
    Fetch(target, index, outValue);
}

void ZRListStoreIndexOf(ZRValueRef value, ZRProperListRef* target, int32_t index)
{
    StoreAtIndex(value, index, target);
}

// A range that is refused leaves outValue unwritten, so a caller must not read it without having
// set it beforehand.
void ZRListFetchElementRangeOf(int32_t start, int32_t finish, ZRProperListRef target, ZRProperListRef* outValue)
{
    ZRRange resolved = {};
    if (ResolveRange(target, start, finish, &resolved))
        ZRProperListCopySublist(target, resolved, outValue);
}

// The whole range shrinks to one element: storing x into elements 2 to 3 of a b c d gives a x d.
void ZRListStoreElementRangeOf(ZRValueRef value, int32_t start, int32_t finish, ZRProperListRef* target)
{
    ZRRange resolved = {};
    if (ResolveRange(*target, start, finish, &resolved))
        Replace(target, resolved, value, nullptr);
}

void ZRListFetchFirstElementOf(ZRProperListRef target, ZRValueRef* outValue)
{
    Fetch(target, 1, outValue);
}

void ZRListFetchLastElementOf(ZRProperListRef target, ZRValueRef* outValue)
{
    Fetch(target, -1, outValue);
}

void ZRListStoreFirstElementOf(ZRValueRef value, ZRProperListRef* target)
{
    StoreAtIndex(value, 1, target);
}

void ZRListStoreLastElementOf(ZRValueRef value, ZRProperListRef* target)
{
    StoreAtIndex(value, -1, target);
}

void ZRListStoreBeforeElementOf(ZRValueRef value, int32_t index, ZRProperListRef* target)
{
    Insert(value, nullptr, index, ZRLibraryIndexKind::kBefore, target);
}

void ZRListStoreAfterElementOf(ZRValueRef value, int32_t index, ZRProperListRef* target)
{
    Insert(value, nullptr, index, ZRLibraryIndexKind::kAfter, target);
}

void ZRListSpliceIntoElementRangeOf(ZRProperListRef source, int32_t start, int32_t finish, ZRProperListRef* target)
{
    SpliceRange(source, start, finish, target);
}

void ZRListSpliceIntoElementOf(ZRProperListRef source, int32_t index, ZRProperListRef* target)
{
    SpliceRange(source, index, index, target);
}

void ZRListSpliceIntoFirstElementOf(ZRProperListRef source, ZRProperListRef* target)
{
    SpliceRange(source, 1, 1, target);
}

void ZRListSpliceIntoLastElementOf(ZRProperListRef source, ZRProperListRef* target)
{
    SpliceRange(source, -1, -1, target);
}

void ZRListSpliceBeforeElementOf(ZRProperListRef source, int32_t index, ZRProperListRef* target)
{
    Insert(nullptr, source, index, ZRLibraryIndexKind::kBefore, target);
}

void ZRListSpliceAfterElementOf(ZRProperListRef source, int32_t index, ZRProperListRef* target)
{
    Insert(nullptr, source, index, ZRLibraryIndexKind::kAfter, target);
}

// The extent is given directly and no index is resolved, so an empty target is accepted too.
void ZRListSpliceBefore(ZRProperListRef source, ZRProperListRef* target)
{
    Replace(target, {0, 0}, nullptr, source);
}

void ZRListSpliceAfter(ZRProperListRef source, ZRProperListRef* target)
{
    // An offset equal to the length is the gap behind the last element, which makes this an
    // append.
    Replace(target, {ZRProperListGetLength(*target), 0}, nullptr, source);
}

void ZRListExecDeleteElementOf(int32_t index, ZRProperListRef* target)
{
    // The empty list must be passed, not nullptr: with a null source Replace would take its
    // single-value branch and store a null value in the element's place.
    SpliceRange(kZREmptyProperList, index, index, target);
}

void ZRListExecDeleteElementRangeOf(int32_t start, int32_t finish, ZRProperListRef* target)
{
    SpliceRange(kZREmptyProperList, start, finish, target);
}

void ZRListExecDeleteFirstElementOf(ZRProperListRef* target)
{
    SpliceRange(kZREmptyProperList, 1, 1, target);
}

void ZRListExecDeleteLastElementOf(ZRProperListRef* target)
{
    SpliceRange(kZREmptyProperList, -1, -1, target);
}

void ZRListEvalEmpty(ZRProperListRef* outValue)
{
    *outValue = ZRRetain(kZREmptyProperList);
}

// The iterator holds the zero-based offset of the next element, so the caller starts it at 0 and
// passes it back unchanged. Each iterand is retained for the caller. At the end both outputs keep
// their former values.
bool ZRListRepeatForEachElement(uintptr_t* iterator, ZRValueRef* outIterand, ZRProperListRef container)
{
    uintptr_t index = *iterator;
    // The length is read afresh on each call, so the bound holds for the container as passed in
    // this time.
    if (index >= ZRProperListGetLength(container))
        return false;
    *outIterand = ZRValueRetain(ZRProperListFetchElementAtIndex(container, uint32_t(index)));
    *iterator = index + 1;
    return true;
}

void ZRListEvalIndexOfElement(bool isLast, ZRValueRef needle, ZRProperListRef haystack, uint32_t* outIndex)
{
    Search(isLast, needle, false, SearchPart::kWhole, 0, haystack, outIndex);
}

void ZRListEvalIndexOfElementAfter(bool isLast, ZRValueRef needle, int32_t after, ZRProperListRef haystack,
                                   uint32_t* outIndex)
{
    Search(isLast, needle, false, SearchPart::kAfter, after, haystack, outIndex);
}

void ZRListEvalIndexOfElementBefore(bool isLast, ZRValueRef needle, int32_t before, ZRProperListRef haystack,
                                    uint32_t* outIndex)
{
    Search(isLast, needle, false, SearchPart::kBefore, before, haystack, outIndex);
}

void ZRListEvalOffsetOfList(bool isLast, ZRProperListRef needle, ZRProperListRef haystack, uint32_t* outIndex)
{
    Search(isLast, needle, true, SearchPart::kWhole, 0, haystack, outIndex);
}

void ZRListEvalOffsetOfListAfter(bool isLast, ZRProperListRef needle, int32_t after, ZRProperListRef haystack,
                                 uint32_t* outIndex)
{
    Search(isLast, needle, true, SearchPart::kAfter, after, haystack, outIndex);
}

void ZRListEvalOffsetOfListBefore(bool isLast, ZRProperListRef needle, int32_t before, ZRProperListRef haystack,
                                  uint32_t* outIndex)
{
    Search(isLast, needle, true, SearchPart::kBefore, before, haystack, outIndex);
}

void ZRListEvalConcatenate(ZRProperListRef left, ZRProperListRef right, ZRProperListRef* outResult)
{
    ZRProperListRef joined;
    if (!ZRProperListMutableCopy(left, &joined))
        return;
    // ZRProperListCopyAndRelease takes over joined only when it succeeds. If it fails, or the
    // append before it does, joined is still owned here and has to be released.
    if (!ZRProperListAppendList(joined, right) || !ZRProperListCopyAndRelease(joined, outResult))
        ZRValueRelease(joined);
}

void ZRListExecReverseElementsOf(ZRProperListRef* target)
{
    // A list of none or one reads the same reversed, so the target is not opened for changing.
    if (ZRProperListGetLength(*target) < 2)
        return;
    ZRLibraryChangeTarget(target, [](ZRProperListRef changing) { return ZRProperListReverse(changing); });
}
