// The bodies of the comparison, logical and value-type operators. Numbers compare with a relative
// tolerance of ten double epsilons, so that 0.1 + 0.2 = 0.3; texts compare under the context's
// string options. Equality never treats an empty text as a number, ordering does (as 0).
//
// The exec-value forms are what operator nodes call: numbers that arrive unboxed compare without
// making a value, everything else goes through the value forms.
#pragma once
#include <cmath>
#include <cstdint>

#include "foundation/types.h"
#include "objects/rectangle.h"

class ZRExecContext;
struct ZRExecValue;

// The relative difference below which two numbers are equal.
constexpr double kZRNumberEqualityTolerance = 2.220446049250313e-15;

// a == b, or |a - b| relative to the smaller magnitude (absolute when that is below the
// tolerance) below the tolerance.
inline bool ZROperatorsNumbersAreEqual(double a, double b)
{
    if (a == b)
        return true;
    const double difference = std::fabs(a - b);
    // Not fmin, which is a call: with a NaN the difference is NaN and no comparison below holds.
    const double fa = std::fabs(a), fb = std::fabs(b);
    const double smaller = fa < fb ? fa : fb;
    if (smaller < kZRNumberEqualityTolerance)
        return difference < kZRNumberEqualityTolerance;
    // A difference of twice the tolerance in the smaller magnitude is too far whatever the
    // division rounds to (the product is short of the exact one by a rounding at most), so only
    // numbers that come close pay for the division.
    if (difference >= smaller * (2 * kZRNumberEqualityTolerance))
        return false;
    return difference / smaller < kZRNumberEqualityTolerance;
}

// A distance from b at or beyond which no number is equal to b within the tolerance (it covers
// the tolerance in b's magnitude, and the absolute tolerance near 0): numbers that far from b
// compare with it without the tolerance.
inline double ZROperatorsEqualitySlack(double b)
{
    const double slack = std::fabs(b) * (2 * kZRNumberEqualityTolerance);
    return slack > kZRNumberEqualityTolerance ? slack : kZRNumberEqualityTolerance;
}

// -1, 0 or 1; equal within the tolerance gives 0.
inline int32_t ZROperatorsCompareNumbers(double a, double b)
{
    if (ZROperatorsNumbersAreEqual(a, b))
        return 0;
    return a < b ? -1 : 1;
}

// Equality: the same value; arrays (a non-empty array is never equal to what is not one; two are
// equal with the same keys and equal values); numbers by the tolerance; one empty operand is
// unequal; data by bytes; else texts under the options. Fails only when a conversion fails.
void ZROperatorsEvalIsEqualTo(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, bool& r);
void ZROperatorsEvalIsNotEqualTo(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, bool& r);
// Order: numbers (empty as 0) by the tolerance, otherwise texts under the options.
void ZROperatorsCompare(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, int32_t& r);
void ZROperatorsEvalIsLessThan(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, bool& r);
void ZROperatorsEvalIsLessThanOrEqualTo(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, bool& r);
void ZROperatorsEvalIsGreaterThan(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, bool& r);
void ZROperatorsEvalIsGreaterThanOrEqualTo(ZRExecContext& ctxt, ZRValueRef a, ZRValueRef b, bool& r);

// The same over exec values (borrowed, left as they are).
void ZROperatorsEvalExecValuesAreEqual(ZRExecContext& ctxt, const ZRExecValue& a, const ZRExecValue& b, bool& r);
void ZROperatorsCompareExecValues(ZRExecContext& ctxt, const ZRExecValue& a, const ZRExecValue& b, int32_t& r);

void ZROperatorsEvalAnd(ZRExecContext& ctxt, bool a, bool b, bool& r);
void ZROperatorsEvalOr(ZRExecContext& ctxt, bool a, bool b, bool& r);
void ZROperatorsEvalNot(ZRExecContext& ctxt, bool a, bool& r);

// Type tests; none fails. A boolean is "true" or "false" in any case; a point two integers; a
// rectangle four; a colour what the screen's colour lookup accepts.
void ZROperatorsEvalIsABoolean(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZROperatorsEvalIsNotABoolean(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZROperatorsEvalIsAColor(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZROperatorsEvalIsNotAColor(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZROperatorsEvalIsAPoint(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZROperatorsEvalIsNotAPoint(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZROperatorsEvalIsARect(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZROperatorsEvalIsNotARect(ZRExecContext& ctxt, ZRValueRef value, bool& r);
// Whether the point lies in the rectangle; its right and bottom edges are outside.
void ZROperatorsEvalIsWithin(ZRExecContext& ctxt, ZRPoint point, ZRRectangle rectangle, bool& r);
void ZROperatorsEvalIsNotWithin(ZRExecContext& ctxt, ZRPoint point, ZRRectangle rectangle, bool& r);
