// The sort module's natives: stable merge sorts of a list by kind, as text, as data, as numbers or
// by a module handler. Each sorts a mutable form of the target and stores it by the inout rule.
#include <cmath>
#include <cstdint>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/handler.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "library/library_support.h"
#include "modules/standard_library.h"

namespace {

using Compare = int (*)(void* context, ZRValueRef left, ZRValueRef right);

// The casts are unchecked, so both values must already be known to be strings. ZRSortExecSortList
// and SortTyped test the kind of the elements before they hand this function to the sort.
int CompareText(void*, ZRValueRef left, ZRValueRef right)
{
    return ZRStringCompareTo(static_cast<ZRStringRef>(left), static_cast<ZRStringRef>(right), kZRStringOptionExact);
}

int CompareData(void*, ZRValueRef left, ZRValueRef right)
{
    return ZRDataCompareTo(static_cast<ZRDataRef>(left), static_cast<ZRDataRef>(right));
}

// Compares instead of subtracting, because the result is an int: 1.5 against 1.2 differs by about
// 0.3, which would be cut to 0 and read as equal. Here the pair gives 1.
int CompareNumbers(void*, ZRValueRef left, ZRValueRef right)
{
    double a = ZRNumberFetchAsReal(static_cast<ZRNumberRef>(left));
    double b = ZRNumberFetchAsReal(static_cast<ZRNumberRef>(right));
    return a < b ? -1 : a > b ? 1 : 0;
}

// The handler's answer as an integer; one beyond 32 bits keeps its sign instead of wrapping.
int CompareByHandler(void* context, ZRValueRef left, ZRValueRef right)
{
    // The array holds a reference of its own to each element for the length of the call. Both are
    // released before the outcome is looked at, so the failing path has nothing left to clean up.
    ZRValueRef arguments[2] = {ZRValueRetain(left), ZRValueRetain(right)};
    ZRValueRef result = nullptr;
    bool called = ZRHandlerInvoke(static_cast<ZRHandlerRef>(context), arguments, 2, &result);
    ZRValueRelease(arguments[0]);
    ZRValueRelease(arguments[1]);
    // A handler that fails makes the pair count as equal. Its error is reset, so the sort runs on
    // with the remaining pairs.
    if (!called) {
        ZRErrorReset();
        return 0;
    }
    int order = 0;
    // An answer that is null or not a number leaves the order at 0, and the stable sort then keeps
    // the two elements as they stood.
    if (result != nullptr && ZRValueGetTypeCode(result) == kZRValueTypeCodeNumber) {
        ZRNumberRef number = static_cast<ZRNumberRef>(result);
        // The range is tested on the real value before an integer is fetched: 3000000000 gives 1
        // and -3000000000 gives -1. NaN fails both bounds and is stopped by the last test, which
        // leaves 0.
        double value = ZRNumberFetchAsReal(number);
        if (value >= 2147483647.0)
            order = 1;
        else if (value <= -2147483648.0)
            order = -1;
        else if (!std::isnan(value))
            order = ZRNumberFetchAsInteger(number);
    }
    ZRValueRelease(result);
    return order;
}

// The direction goes to the stable sort as a flag, so the compare functions answer for ascending
// order only and need not know about it.
void Sort(ZRProperListRef* target, bool descending, Compare compare, void* context)
{
    ZRLibraryChangeTarget(target, [&](ZRProperListRef changing) {
        return ZRProperListStableSort(changing, descending, compare, context);
    });
}

// The kind is checked before the target is touched: one element of another kind throws the
// caller's error and leaves the list as it was. The check is also what makes the casts in the
// compare function valid.
void SortTyped(ZRProperListRef* target, bool descending, ZRValueTypeCode kind, ZRLibraryError error, Compare compare)
{
    if (!ZRProperListIsListOfType(*target, kind)) {
        ZRLibraryThrow(error);
        return;
    }
    Sort(target, descending, compare, nullptr);
}

}  // namespace

void ZRSortExecSortList(ZRProperListRef* target, bool descending)
{
    ZRValueTypeCode kind;
    if (!ZRProperListIsHomogeneous(*target, &kind)) {
        ZRLibraryThrow(ZRLibraryError::kSortMixedTypes);
        return;
    }
    switch (kind) {
    case kZRValueTypeCodeNumber:
        Sort(target, descending, CompareNumbers, nullptr);
        return;
    case kZRValueTypeCodeString:
        Sort(target, descending, CompareText, nullptr);
        return;
    case kZRValueTypeCodeData:
        Sort(target, descending, CompareData, nullptr);
        return;
    default:
        ZRLibraryThrow(ZRLibraryError::kSortNoDefaultOrder);
        return;
    }
}

void ZRSortExecSortListText(ZRProperListRef* target, bool descending)
{
    SortTyped(target, descending, kZRValueTypeCodeString, ZRLibraryError::kSortNonString, CompareText);
}

void ZRSortExecSortListBinary(ZRProperListRef* target, bool descending)
{
    SortTyped(target, descending, kZRValueTypeCodeData, ZRLibraryError::kSortNonData, CompareData);
}

void ZRSortExecSortListNumeric(ZRProperListRef* target, bool descending)
{
    SortTyped(target, descending, kZRValueTypeCodeNumber, ZRLibraryError::kSortNonNumeric, CompareNumbers);
}

void ZRSortExecSortListAscending(ZRProperListRef* target)
{
    ZRSortExecSortList(target, false);
}

void ZRSortExecSortListDescending(ZRProperListRef* target)
{
    ZRSortExecSortList(target, true);
}

void ZRSortExecSortListAscendingText(ZRProperListRef* target)
{
    ZRSortExecSortListText(target, false);
}

void ZRSortExecSortListDescendingText(ZRProperListRef* target)
{
    ZRSortExecSortListText(target, true);
}

void ZRSortExecSortListAscendingBinary(ZRProperListRef* target)
{
    ZRSortExecSortListBinary(target, false);
}

void ZRSortExecSortListDescendingBinary(ZRProperListRef* target)
{
    ZRSortExecSortListBinary(target, true);
}

void ZRSortExecSortListAscendingNumeric(ZRProperListRef* target)
{
    ZRSortExecSortListNumeric(target, false);
}

void ZRSortExecSortListDescendingNumeric(ZRProperListRef* target)
{
    ZRSortExecSortListNumeric(target, true);
}

void ZRSortExecSortListAscendingDateTime(ZRProperListRef*) {}

void ZRSortExecSortListDescendingDateTime(ZRProperListRef*) {}

// The handler travels as the context that CompareByHandler casts back. Elements of mixed kinds are
// allowed, since they are passed on without a cast, and the direction is fixed because the
// handler's answer decides it.
void ZRSortExecSortListUsingHandler(ZRProperListRef* target, ZRHandlerRef handler)
{
    Sort(target, false, CompareByHandler, handler);
}
