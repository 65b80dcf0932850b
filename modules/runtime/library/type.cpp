// The type module's natives: a value's kind, emptiness and definedness, and comparisons with
// nothing. Nothing reaches a native as a null parameter; the null value itself counts as nothing
// too, since that is how a register holds it.
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "modules/standard_library.h"

namespace {

// Both forms have to be tested: a null pointer is no value at all, while kZRNull is a real value
// object. The definedness and comparison natives below all rest on this test.
bool IsNothing(ZRValueRef value)
{
    return value == nullptr || value == kZRNull;
}

// The pointer is tested first, so a null target answers false for every kind and its type code is
// never asked for.
bool IsKind(ZRValueRef value, ZRValueTypeCode kind)
{
    return value != nullptr && ZRValueGetTypeCode(value) == kind;
}

// Needs a non-null value, which both callers check before the call. A kind without a case here,
// such as a number or a boolean, has no notion of emptiness and answers false.
bool IsEmpty(ZRValueRef value)
{
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeName:
        return ZRNameIsEmpty(static_cast<ZRNameRef>(value));
    case kZRValueTypeCodeString:
        return ZRStringIsEmpty(static_cast<ZRStringRef>(value));
    case kZRValueTypeCodeData:
        return ZRDataIsEmpty(static_cast<ZRDataRef>(value));
    case kZRValueTypeCodeArray:
        return ZRArrayIsEmpty(static_cast<ZRArrayRef>(value));
    case kZRValueTypeCodeProperList:
        return ZRProperListIsEmpty(static_cast<ZRProperListRef>(value));
    default:
        return false;
    }
}

}  // namespace

void ZRTypeEvalIsEmpty(ZRValueRef target, bool* outValue)
{
    *outValue = target != nullptr && IsEmpty(target);
}

// The exact opposite of ZRTypeEvalIsEmpty. A null target is therefore not empty here, and so is a
// number; the two natives must be changed together to stay opposites.
void ZRTypeEvalIsNotEmpty(ZRValueRef target, bool* outValue)
{
    *outValue = !(target != nullptr && IsEmpty(target));
}

void ZRTypeEvalIsDefined(ZRValueRef target, bool* outValue)
{
    *outValue = !IsNothing(target);
}

void ZRTypeEvalIsNotDefined(ZRValueRef target, bool* outValue)
{
    *outValue = IsNothing(target);
}

void ZRTypeEvalIsABoolean(ZRValueRef target, bool* outValue)
{
    *outValue = IsKind(target, kZRValueTypeCodeBoolean);
}

void ZRTypeEvalIsANumber(ZRValueRef target, bool* outValue)
{
    *outValue = IsKind(target, kZRValueTypeCodeNumber);
}

void ZRTypeEvalIsAString(ZRValueRef target, bool* outValue)
{
    *outValue = IsKind(target, kZRValueTypeCodeString);
}

void ZRTypeEvalIsAData(ZRValueRef target, bool* outValue)
{
    *outValue = IsKind(target, kZRValueTypeCodeData);
}

void ZRTypeEvalIsAnArray(ZRValueRef target, bool* outValue)
{
    *outValue = IsKind(target, kZRValueTypeCodeArray);
}

void ZRTypeEvalIsAList(ZRValueRef target, bool* outValue)
{
    *outValue = IsKind(target, kZRValueTypeCodeProperList);
}

// Only the left operand is looked at. The right one is ignored, so the answer is right only when
// this native is chosen for a comparison whose right side is nothing.
void ZRNothingEvalIsEqualToNothing(ZRValueRef left, ZRValueRef, bool* outValue)
{
    *outValue = IsNothing(left);
}

// The mirror of the native above: here the left operand is ignored and the right one is tested.
void ZRNothingEvalIsNothingEqualTo(ZRValueRef, ZRValueRef right, bool* outValue)
{
    *outValue = IsNothing(right);
}

void ZRNothingEvalIsNotEqualToNothing(ZRValueRef left, ZRValueRef, bool* outValue)
{
    *outValue = !IsNothing(left);
}

void ZRNothingEvalIsNothingNotEqualTo(ZRValueRef, ZRValueRef right, bool* outValue)
{
    *outValue = !IsNothing(right);
}

// Both sides are nothing by the form of the comparison, so the answer is fixed and neither operand
// is read.
void ZRNothingEvalIsNothingEqualToNothing(ZRValueRef, ZRValueRef, bool* outValue)
{
    *outValue = true;
}

void ZRNothingEvalIsNothingNotEqualToNothing(ZRValueRef, ZRValueRef, bool* outValue)
{
    *outValue = false;
}
