// Comparison, logical and value-type bodies. The number test of equality is the context's number
// rule read without making a number, so comparing texts of numbers allocates nothing.
#include "library/operators.h"

#include <new>
#include <utility>
#include <vector>

#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "array_keys_private.h"
#include "value_empty_private.h"

namespace {

// Accepts null, and guards the casts to ZRArrayRef wherever elements are compared.
bool IsNonEmptyArray(ZRValueRef value)
{
    return value != nullptr && ZRValueGetTypeCode(value) == kZRValueTypeCodeArray &&
           !ZRArrayIsEmpty(static_cast<ZRArrayRef>(value));
}

// Empty for equality: the empty values and the empty array.
bool IsEmptyOperand(ZRValueRef value)
{
    return ZRLibraryValueIsEmpty(value) ||
           (ZRValueGetTypeCode(value) == kZRValueTypeCodeArray && ZRArrayIsEmpty(static_cast<ZRArrayRef>(value)));
}

bool IsData(ZRValueRef value)
{
    return value != nullptr && ZRValueGetTypeCode(value) == kZRValueTypeCodeData;
}

// The number of an operand for equality: the null value is 0, other empty values are none.
bool EqualityNumber(ZRExecContext& ctxt, ZRValueRef value, double* out)
{
    // An empty text is refused here whatever the context would convert it to, so it is never
    // matched as a number and is left to the emptiness test in ZROperatorsEvalIsEqualTo.
    if (value != nullptr && ZRLibraryValueIsEmpty(value) && ZRValueGetTypeCode(value) != kZRValueTypeCodeNull)
        return false;
    bool converted;
    ctxt.TryToConvertToReal(value, &converted, out);
    return converted;
}

// Two arrays with elements: the same count, and every key of a in b with an equal value. Arrays
// nested in both are compared from a list of pairs still to do rather than by recursion, so that a
// deep nest cannot overflow the stack. False (with the status set) when a conversion fails.
bool ArraysAreEqual(ZRExecContext& ctxt, ZRArrayRef a, ZRArrayRef b, bool& r)
{
    // The return value only says whether the comparison finished. With r false from the start,
    // each early return of true below means that a difference was found.
    r = false;
    const bool caseSensitive = ctxt.GetKeysCaseSensitive();
    std::vector<std::pair<ZRArrayRef, ZRArrayRef>> pending;
    try {
        pending.emplace_back(a, b);
        while (!pending.empty()) {
            // The pair is copied, not referenced, because pop_back destroys the element and later
            // additions may move the list's storage.
            const auto [x, y] = pending.back();
            pending.pop_back();
            // With equal counts, looking up the keys of x in y is enough, and y need not be walked
            // as well. For example, keys a, b against a, c have the same count and fail when b is
            // looked up.
            if (ZRArrayGetCount(x) != ZRArrayGetCount(y))
                return true;
            uintptr_t iterator = 0;
            ZRNameRef key;
            ZRValueRef left;
            while (ZRArrayIterate(x, &iterator, &key, &left)) {
                ZRValueRef right;
                if (!ZRLibraryArrayFetchValue(y, caseSensitive, key, &right))
                    return true;
                // Taking these pairs here is what keeps the call below from coming back into this
                // function. The same array on both sides, or an array against something else, goes
                // to that call and is settled there at once.
                if (left != right && IsNonEmptyArray(left) && IsNonEmptyArray(right)) {
                    pending.emplace_back(static_cast<ZRArrayRef>(left), static_cast<ZRArrayRef>(right));
                    continue;
                }
                bool equal;
                ZROperatorsEvalIsEqualTo(ctxt, left, right, equal);
                // Must come before equal is read, because a failed conversion to text leaves equal
                // unset.
                if (ctxt.HasError())
                    return false;
                if (!equal)
                    return true;
            }
        }
    } catch (const std::bad_alloc&) {
        // Growing the list can throw. The exception is turned into an error status here so that it
        // does not pass to the callers.
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    // Reached only when the list has run dry, so every nested pair has been compared without
    // finding a difference.
    r = true;
    return true;
}

// Whether an exec value holds an unboxed number, and which.
bool UnboxedNumber(const ZRExecValue& value, double* out)
{
    switch (value.m_type) {
    case kZRExecValueTypeUInt:
        *out = value.m_uint;
        return true;
    case kZRExecValueTypeInt:
        *out = value.m_int;
        return true;
    case kZRExecValueTypeDouble:
        *out = value.m_double;
        return true;
    case kZRExecValueTypeFloat:
        *out = value.m_float;
        return true;
    // A boxed value ends here even if it is a number. The two functions below deal with those.
    default:
        return false;
    }
}

// The number of a value reference held in an exec value, by the rules of equality and of order.
bool ValueNumberForEquality(ZRExecContext& ctxt, const ZRExecValue& value, double* out)
{
    // The type is tested first because m_valueRef may be read only when the exec value holds a
    // reference.
    return ZRExecValueTypeIsValueRef(value.m_type) && EqualityNumber(ctxt, value.m_valueRef, out);
}

bool ValueNumberForOrder(ZRExecContext& ctxt, const ZRExecValue& value, double* out)
{
    if (!ZRExecValueTypeIsValueRef(value.m_type))
        return false;
    bool converted;
    // Unlike the equality form, this does not turn empty values away: if the context converts one
    // to a number, it is ordered as that number.
    ctxt.TryToConvertToReal(value.m_valueRef, &converted, out);
    return converted;
}

// A boxed copy of an exec value (a value reference is only retained). False with the status 0.
bool Box(ZRExecContext& ctxt, const ZRExecValue& value, ZRAutoRef<ZRValueRef>& out)
{
    // The conversion is given a copy, so the const operand stays as it was for its owner.
    ZRExecValue copy;
    ZRExecValueCopy(value, copy);
    return ctxt.ExecValueToValueRef(copy, out.Out());
}

}  // namespace

// The tests run from the strictest to the loosest: identity, arrays with elements, numbers,
// emptiness, data and finally text. So "10" and "10.0" are equal as numbers before their texts are
// looked at. When a conversion to text fails r is not set, and callers must check the context for
// an error before reading it.
void ZROperatorsEvalIsEqualTo(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, bool& r)
{
    if (a == b) {
        r = true;
        return;
    }
    const bool arrayA = IsNonEmptyArray(a), arrayB = IsNonEmptyArray(b);
    // An array with elements equals only another such array. An empty array is not settled here
    // but goes on to the tests below.
    if (arrayA || arrayB) {
        if (arrayA && arrayB)
            ArraysAreEqual(ctxt, static_cast<ZRArrayRef>(a), static_cast<ZRArrayRef>(b), r);
        else
            r = false;
        return;
    }
    double x, y;
    // Both operands must read as numbers. With "1" against "one" the number of the first is
    // dropped and the two are compared as text.
    const bool numberA = EqualityNumber(ctxt, a, &x), numberB = EqualityNumber(ctxt, b, &y);
    if (numberA && numberB) {
        r = ZROperatorsNumbersAreEqual(x, y);
        return;
    }
    // One empty and one non-empty operand are unequal without any text being made. Two empty ones
    // go on to the comparisons below.
    const bool emptyA = IsEmptyOperand(a), emptyB = IsEmptyOperand(b);
    if (emptyA != emptyB) {
        r = false;
        return;
    }
    // Two data values are compared as data, so the context's string options, such as case, play no
    // part.
    if (IsData(a) && IsData(b)) {
        r = ZRDataIsEqualTo(static_cast<ZRDataRef>(a), static_cast<ZRDataRef>(b));
        return;
    }
    ZRAutoRef<ZRStringRef> left, right;
    if (!ctxt.ConvertToString(a, left.Out()) || !ctxt.ConvertToString(b, right.Out()))
        return;
    r = ZRStringIsEqualTo(left.Get(), right.Get(), ctxt.GetStringOptions());
}

void ZROperatorsEvalIsNotEqualTo(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, bool& r)
{
    ZROperatorsEvalIsEqualTo(ctxt, a, b, r);
    r = !r;
}

// Orders by number when both operands read as numbers, otherwise by text. The answer is exactly
// -1, 0 or 1, and r is left as it was when a conversion to text fails.
void ZROperatorsCompare(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, int32_t& r)
{
    double x, y;
    // numberB needs its initial value because b is not converted at all when a is no number.
    bool numberA, numberB = false;
    ctxt.TryToConvertToReal(a, &numberA, &x);
    if (numberA)
        ctxt.TryToConvertToReal(b, &numberB, &y);
    if (numberA && numberB) {
        r = ZROperatorsCompareNumbers(x, y);
        return;
    }
    ZRAutoRef<ZRStringRef> left, right;
    if (!ctxt.ConvertToString(a, left.Out()) || !ctxt.ConvertToString(b, right.Out()))
        return;
    const int32_t order = ZRStringCompareTo(left.Get(), right.Get(), ctxt.GetStringOptions());
    r = order < 0 ? -1 : order > 0 ? 1 : 0;
}

void ZROperatorsEvalIsLessThan(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, bool& r)
{
    // A failed conversion leaves order at 0, so r is still set, here to false. The context's
    // status tells that case from a real answer, and the same holds for the three functions below.
    int32_t order = 0;
    ZROperatorsCompare(ctxt, a, b, order);
    r = order < 0;
}

void ZROperatorsEvalIsLessThanOrEqualTo(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, bool& r)
{
    int32_t order = 0;
    ZROperatorsCompare(ctxt, a, b, order);
    r = order <= 0;
}

void ZROperatorsEvalIsGreaterThan(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, bool& r)
{
    int32_t order = 0;
    ZROperatorsCompare(ctxt, a, b, order);
    r = order > 0;
}

void ZROperatorsEvalIsGreaterThanOrEqualTo(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, bool& r)
{
    int32_t order = 0;
    ZROperatorsCompare(ctxt, a, b, order);
    r = order >= 0;
}

void ZROperatorsEvalExecValuesAreEqual(ZRExecContext& ctxt, const ZRExecValue& a, const ZRExecValue& b, bool& r)
{
    double x, y;
    // Both calls always run, so x and y are each filled whenever their operand is an unboxed
    // number, which the mixed case below relies on.
    const bool numberA = UnboxedNumber(a, &x), numberB = UnboxedNumber(b, &y);
    if (numberA && numberB) {
        r = ZROperatorsNumbersAreEqual(x, y);
        return;
    }
    // A number against a value that reads as one (a literal, a variable's text) needs no box.
    if ((numberA && ValueNumberForEquality(ctxt, b, &y)) || (numberB && ValueNumberForEquality(ctxt, a, &x))) {
        // One of x and y comes from the unboxed operand and the other from the conversion just
        // made.
        r = ZROperatorsNumbersAreEqual(x, y);
        return;
    }
    // Reached with two value references, or when one side has no number. Boxing lets the general
    // comparison decide.
    ZRAutoRef<ZRValueRef> left, right;
    if (!Box(ctxt, a, left) || !Box(ctxt, b, right))
        return;
    ZROperatorsEvalIsEqualTo(ctxt, left.Get(), right.Get(), r);
}

void ZROperatorsCompareExecValues(ZRExecContext& ctxt, const ZRExecValue& a, const ZRExecValue& b, int32_t& r)
{
    double x, y;
    const bool numberA = UnboxedNumber(a, &x), numberB = UnboxedNumber(b, &y);
    // Two value references can also be settled here without boxing, unlike in the equality
    // function. If either side has no number, ZROperatorsCompare ends up ordering the texts.
    if ((numberA || ValueNumberForOrder(ctxt, a, &x)) && (numberB || ValueNumberForOrder(ctxt, b, &y))) {
        r = ZROperatorsCompareNumbers(x, y);
        return;
    }
    ZRAutoRef<ZRValueRef> left, right;
    if (!Box(ctxt, a, left) || !Box(ctxt, b, right))
        return;
    ZROperatorsCompare(ctxt, left.Get(), right.Get(), r);
}

void ZROperatorsEvalAnd(ZRExecContext&, bool a, bool b, bool& r)
{
    // Both operands arrive already evaluated, so no evaluation is skipped here.
    r = a && b;
}

void ZROperatorsEvalOr(ZRExecContext&, bool a, bool b, bool& r)
{
    r = a || b;
}

void ZROperatorsEvalNot(ZRExecContext&, bool a, bool& r)
{
    r = !a;
}

void ZROperatorsEvalIsABoolean(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    // A failed conversion to a boolean is an answer here, not an error, so the status from before
    // the attempt is put back.
    const ZRExecStatus status = ctxt.GetStatus();
    ZRAutoRef<ZRBooleanRef> boolean;
    r = ctxt.ConvertToBoolean(value, boolean.Out());
    ctxt.SetStatus(status);
}

void ZROperatorsEvalIsNotABoolean(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZROperatorsEvalIsABoolean(ctxt, value, r);
    r = !r;
}

void ZROperatorsEvalIsAColor(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRColor color;
    // The conversion reports its outcome straight into r and the color itself is dropped. The
    // point and rectangle tests work the same way.
    ctxt.TryToConvertToColor(value, &r, &color);
}

void ZROperatorsEvalIsNotAColor(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZROperatorsEvalIsAColor(ctxt, value, r);
    r = !r;
}

void ZROperatorsEvalIsAPoint(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRPoint point;
    ctxt.TryToConvertToPoint(value, &r, &point);
}

void ZROperatorsEvalIsNotAPoint(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZROperatorsEvalIsAPoint(ctxt, value, r);
    r = !r;
}

void ZROperatorsEvalIsARect(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRRectangle rectangle;
    ctxt.TryToConvertToRectangle(value, &r, &rectangle);
}

void ZROperatorsEvalIsNotARect(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZROperatorsEvalIsARect(ctxt, value, r);
    r = !r;
}

void ZROperatorsEvalIsWithin(ZRExecContext&, ZRPoint point, ZRRectangle rectangle, bool& r)
{
    r = ZRRectangleContainsPoint(rectangle, point.x, point.y);
}

void ZROperatorsEvalIsNotWithin(ZRExecContext& ctxt, ZRPoint point, ZRRectangle rectangle, bool& r)
{
    ZROperatorsEvalIsWithin(ctxt, point, rectangle, r);
    r = !r;
}
