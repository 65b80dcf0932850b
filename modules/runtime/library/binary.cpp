// The binary module's natives: data values joined and compared as wholes. Putting bytes before
// or after a target builds the result aside and stores it only when it is complete.
#include "foundation/data.h"
#include "library/library_support.h"
#include "modules/standard_library.h"

namespace {

// Whether an optional target holds nothing: no value, or the null value a register holds for it.
bool HoldsNothing(ZRDataRef target)
{
    return target == nullptr || static_cast<ZRValueRef>(target) == kZRNull;
}

// Target := first then second, where one of them is the target's current value (nothing counts
// as the empty data).
void PutBytes(ZRDataRef* target, ZRDataRef source, bool before)
{
    ZRDataRef current = HoldsNothing(*target) ? kZREmptyData : *target;
    ZRDataRef joined;
    if (!ZRDataCreateWithData(&joined, before ? source : current, before ? current : source))
        return;
    ZRLibraryAssign(target, joined);
}

}  // namespace

void ZRBinaryEvalConcatenateBytes(ZRDataRef left, ZRDataRef right, ZRDataRef* outResult)
{
    ZRDataCreateWithData(outResult, left, right);
}

void ZRBinaryExecPutBytesBefore(ZRDataRef source, ZRDataRef* target)
{
    PutBytes(target, source, true);
}

void ZRBinaryExecPutBytesAfter(ZRDataRef source, ZRDataRef* target)
{
    if (!HoldsNothing(*target) && !ZRDataIsEmpty(source)) {
        // Appending to a target held only by the slot grows it in place, so a loop that builds
        // data byte by byte stays linear.
        ZRLibraryChangeTarget(
            target, [&](ZRDataRef changing) { return ZRDataAppend(changing, source); }, source);
        return;
    }
    PutBytes(target, source, false);
}

void ZRBinaryEvalIsEqualTo(ZRDataRef left, ZRDataRef right, bool* outValue)
{
    *outValue = ZRDataIsEqualTo(left, right);
}

void ZRBinaryEvalIsNotEqualTo(ZRDataRef left, ZRDataRef right, bool* outValue)
{
    *outValue = !ZRDataIsEqualTo(left, right);
}

void ZRBinaryEvalIsLessThan(ZRDataRef left, ZRDataRef right, bool* outValue)
{
    *outValue = ZRDataCompareTo(left, right) < 0;
}

void ZRBinaryEvalIsGreaterThan(ZRDataRef left, ZRDataRef right, bool* outValue)
{
    *outValue = ZRDataCompareTo(left, right) > 0;
}

void ZRDataEvalEmpty(ZRDataRef* outValue)
{
    *outValue = ZRRetain(kZREmptyData);
}
