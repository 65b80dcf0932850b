// The numeric bodies. Every guarded result passes one inline test (finite, or an operand that was
// not); the rare failure goes out of line to pick 153, 7 or 152. Array forms build a mutable
// array of numbers under the source's keys and freeze it at the end.
#include "library/numeric.h"

#include <algorithm>
#include <cmath>

#include "exec/exec_context.h"
#include "exec/script_error.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"
#include "objects/number_format.h"
#include "objects/random.h"
#include "array_keys_private.h"
#include "value_empty_private.h"

namespace {

// Does the arithmetic, rounding, statistics, bit operations and number tests of the script
// language. Guarded functions compute first and then pass the value through Guard1, Guard2 or
// GuardList, which either writes r or throws and leaves r as it was. The array forms run each pair
// of elements through ZRNumericEvalOperator, so they share the scalar rules, and they must look at
// the context for an error before they use r. The median sorts the caller's list in place.
constexpr uint16_t kErrorDomain = 7;    // a NaN from finite operands
constexpr uint16_t kErrorOverflow = 152;
constexpr uint16_t kErrorPole = 153;
constexpr uint16_t kErrorRandomBound = 469;
constexpr uint16_t kErrorBaseConvertSource = 41;
constexpr uint16_t kErrorBaseConvertDestination = 39;
constexpr uint16_t kErrorBaseConvertDigits = 42;

// The operator codes of the arithmetic operators (as the operator factory numbers them).
constexpr int16_t kCodeTimes = 6;
constexpr int16_t kCodeOver = 7;
constexpr int16_t kCodeDiv = 8;
constexpr int16_t kCodeMod = 9;
constexpr int16_t kCodePlus = 10;
constexpr int16_t kCodeMinus = 11;
constexpr int16_t kCodeWrap = 27;

// The scale base of rounding: the double next above 10.
constexpr double kRoundBase = 10.000000000000002;

// The pole test comes first because a pole can also give NaN: 0 / 0 arrives with atPole set and
// reports 153, not 7. The square root of -1 reports 7, and exp of 1000, which is infinite, reports
// 152.
[[gnu::noinline]] void ThrowBadResult(ZRExecContext& ctxt, double r, bool atPole)
{
    ctxt.ThrowError(atPole ? kErrorPole : std::isnan(r) ? kErrorDomain : kErrorOverflow);
}

// A value that is not finite is an error only if x was finite. The logarithm of infinity is
// infinite and passes, as does the NaN from its sine. atPole matters only once this test has
// failed.
inline void Guard1(ZRExecContext& ctxt, double x, double value, bool atPole, double& r)
{
    if (std::isfinite(value) || !std::isfinite(x)) [[likely]] {
        r = value;
        return;
    }
    ThrowBadResult(ctxt, value, atPole);
}

// One operand that is not finite is enough to let the value pass, so infinity minus infinity
// stores NaN without an error.
inline void Guard2(ZRExecContext& ctxt, double a, double b, double value, bool atPole, double& r)
{
    if (std::isfinite(value) || !std::isfinite(a) || !std::isfinite(b)) [[likely]] {
        r = value;
        return;
    }
    ThrowBadResult(ctxt, value, atPole);
}

// The list check: a result stands when finite or when the list holds a value that is not.
void GuardList(ZRExecContext& ctxt, const double* values, uint32_t count, double value, double& r)
{
    // The list is scanned only after the value turned out not finite, so the normal case costs one
    // test. For an empty list all_of is true, and such a value would throw, which is why callers
    // pass 0 for a count of 0.
    if (!std::isfinite(value) && std::all_of(values, values + count, [](double x) { return std::isfinite(x); })) {
        ThrowBadResult(ctxt, value, false);
        return;
    }
    r = value;
}

double Sum(const double* values, uint32_t count)
{
    double sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += values[i];
    return sum;
}

// The mean of a list with values; a sum past the double range is taken again from each value's
// share, so that the mean of values near the largest double is no overflow.
double Mean(const double* values, uint32_t count)
{
    // The count must not be 0. For two values of 1.7e308 the sum is infinite, but their shares of
    // 0.85e308 add up to 1.7e308. If the list itself holds an infinity or a NaN, the second pass
    // is not finite either.
    const double mean = Sum(values, count) / count;
    if (std::isfinite(mean)) [[likely]]
        return mean;
    double shares = 0;
    for (uint32_t i = 0; i < count; ++i)
        shares += values[i] / count;
    return shares;
}

double SquaredDeviations(const double* values, uint32_t count)
{
    // Callers divide the sum themselves. For 2, 4 and 6 the mean is 4 and the squares 4, 0 and 4
    // give 8, which makes a population variance of 8 / 3 and a sample variance of 4.
    const double mean = Mean(values, count);
    double sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += (values[i] - mean) * (values[i] - mean);
    return sum;
}

// Turns 2.5 into 3 and -2.5 into -3. The wrapper gives RoundToPlaces one plain function to point
// at, since std::round is overloaded.
double RoundHalfAway(double y)
{
    return std::round(y);
}

// An exact half goes to the even neighbour. Computed without adding 0.5, which rounds up by itself
// past 2^52 and just below a half.
double RoundHalfEven(double y)
{
    // For 2.5, r is 3 and lies exactly 0.5 away, so the result is 2 * round(1.25) = 2. For 3.5 it
    // is 2 * round(1.75) = 4. Other values keep the plain rounding.
    const double r = std::round(y);
    return std::fabs(r - y) == 0.5 ? 2 * std::round(y * 0.5) : r;
}

// From 2^52 on a double has no fraction left to round.
constexpr double kNoFraction = 4503599627370496.0;

// Rounds x to the given decimal places. A base just above 10 nudges decimal halves that binary
// holds a little low (1.005) up to the half; to tens and beyond (negative places) an exact power of
// ten is divided out, since there the nudge would push exact halves (5 to tens) down. A value
// whose scaled form has no fraction, or left the double range, is already rounded.
double RoundToPlaces(double x, double places, double (*round)(double))
{
    // With places -1 the scale is 10, so 25 becomes 2.5 and then 30 when halves go away from zero,
    // or 20 when they go to even.
    if (places < 0) {
        const double scale = std::pow(10.0, -places);
        const double y = x / scale;
        // Written as a negation so that a NaN also takes this return, since it fails the
        // comparison.
        if (!(std::fabs(y) < kNoFraction))
            return x;
        const double r = round(y);
        return r == 0 ? r : r * scale;  // zero times a scale past the range would be no number
    }
    // For 1.005 to 2 places, an exact 100 would give a little under 100.5 and round down to 100.
    // The nudged scale gives a little over 100.5, so 101 is divided back to about 1.01. With 0
    // places the scale is exactly 1 and x is not nudged.
    const double scale = std::pow(kRoundBase, places);
    const double y = x * scale;
    // An infinite or NaN y fails the test, so x comes back unchanged. That covers 1e300 to 20
    // places, where the scaling leaves the double range.
    return std::fabs(y) < kNoFraction ? round(y) / scale : x;
}

// Stores number under key in a mutable array; false (silently failed) when memory runs out.
bool StoreNumber(ZRExecContext& ctxt, ZRArrayRef array, bool caseSensitive, ZRNameRef key, double number)
{
    ZRAutoRef<ZRNumberRef> value;
    if (!ZRNumberCreateWithReal(number, value.Out()) || !ZRArrayStoreValue(array, caseSensitive, key, value.Get())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    return true;
}

bool Freeze(ZRExecContext& ctxt, ZRAutoRef<ZRArrayRef>& array, ZRArrayRef* out)
{
    // Success uses up the mutable array, so Take makes the holder let go and not release it a
    // second time. After a failure the holder still owns the array and releases it.
    if (ZRArrayCopyAndRelease(array.Get(), out)) {
        (void)array.Take();
        return true;
    }
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
    return false;
}

}  // namespace

// --- One operand.

void ZRNumericEvalAbs(ZRExecContext&, double x, double& r)
{
    // No guard here or in the next three functions, as a finite x cannot give a value outside the
    // double range.
    r = std::fabs(x);
}

void ZRNumericEvalTrunc(ZRExecContext&, double x, double& r)
{
    // Cuts toward zero, so -2.7 gives -2 where the floor would give -3.
    r = x < 0 ? std::ceil(x) : std::floor(x);
}

void ZRNumericEvalFloor(ZRExecContext&, double x, double& r)
{
    r = std::floor(x);
}

void ZRNumericEvalCeiling(ZRExecContext&, double x, double& r)
{
    r = std::ceil(x);
}

void ZRNumericEvalAcos(ZRExecContext& ctxt, double x, double& r)
{
    // Outside -1..1 the library returns NaN, which for a finite x becomes error 7. The arcsine
    // works the same way.
    Guard1(ctxt, x, std::acos(x), false, r);
}

void ZRNumericEvalAsin(ZRExecContext& ctxt, double x, double& r)
{
    Guard1(ctxt, x, std::asin(x), false, r);
}

void ZRNumericEvalAtan(ZRExecContext& ctxt, double x, double& r)
{
    Guard1(ctxt, x, std::atan(x), false, r);
}

void ZRNumericEvalCos(ZRExecContext& ctxt, double x, double& r)
{
    Guard1(ctxt, x, std::cos(x), false, r);
}

void ZRNumericEvalSin(ZRExecContext& ctxt, double x, double& r)
{
    Guard1(ctxt, x, std::sin(x), false, r);
}

void ZRNumericEvalTan(ZRExecContext& ctxt, double x, double& r)
{
    Guard1(ctxt, x, std::tan(x), false, r);
}

void ZRNumericEvalExp(ZRExecContext& ctxt, double x, double& r)
{
    Guard1(ctxt, x, std::exp(x), false, r);
}

void ZRNumericEvalExp1(ZRExecContext& ctxt, double x, double& r)
{
    // expm1 keeps the digits of a tiny x. For 1e-20, exp(x) - 1 would be 0, while this gives
    // 1e-20.
    Guard1(ctxt, x, std::expm1(x), false, r);
}

void ZRNumericEvalExp2(ZRExecContext& ctxt, double x, double& r)
{
    Guard1(ctxt, x, std::exp2(x), false, r);
}

void ZRNumericEvalExp10(ZRExecContext& ctxt, double x, double& r)
{
    Guard1(ctxt, x, std::pow(10.0, x), false, r);
}

void ZRNumericEvalSqrt(ZRExecContext& ctxt, double x, double& r)
{
    Guard1(ctxt, x, std::sqrt(x), false, r);
}

void ZRNumericEvalLn(ZRExecContext& ctxt, double x, double& r)
{
    // Zero gives minus infinity and is marked as the pole, for 153. A negative x gives NaN and so
    // 7.
    Guard1(ctxt, x, std::log(x), x == 0, r);
}

void ZRNumericEvalLn1(ZRExecContext& ctxt, double x, double& r)
{
    // The logarithm of 1 + x, so the pole lies at -1 and not at 0.
    Guard1(ctxt, x, std::log1p(x), x == -1, r);
}

void ZRNumericEvalLog10(ZRExecContext& ctxt, double x, double& r)
{
    Guard1(ctxt, x, std::log10(x), x == 0, r);
}

void ZRNumericEvalLog2(ZRExecContext& ctxt, double x, double& r)
{
    Guard1(ctxt, x, std::log2(x), x == 0, r);
}

// --- Two operands.

void ZRNumericEvalAtan2(ZRExecContext& ctxt, double a, double b, double& r)
{
    Guard2(ctxt, a, b, std::atan2(a, b), false, r);
}

void ZRNumericEvalAnnuity(ZRExecContext& ctxt, double rate, double periods, double& r)
{
    // At rate 0 the formula would be 0 / 0, and its limit is the number of periods. A rate of 0.1
    // over 2 periods gives (1 - 1 / 1.21) / 0.1, about 1.7355. At rate -1 with positive periods
    // the power is zero to a negative exponent, which is the pole.
    const double value = rate == 0 ? periods : (1 - std::pow(1 + rate, -periods)) / rate;
    Guard2(ctxt, rate, periods, value, rate == -1 && periods > 0, r);
}

void ZRNumericEvalCompound(ZRExecContext& ctxt, double rate, double periods, double& r)
{
    // A rate of 0.1 over 2 periods gives 1.21. At rate -1 the base is 0, so negative periods hit
    // the pole.
    Guard2(ctxt, rate, periods, std::pow(1 + rate, periods), rate == -1 && periods < 0, r);
}

void ZRNumericEvalPower(ZRExecContext& ctxt, double a, double b, double& r)
{
    // Zero to a negative power is the pole, 153. A negative base with a fractional exponent gives
    // NaN, and so 7.
    Guard2(ctxt, a, b, std::pow(a, b), a == 0 && b < 0, r);
}

void ZRNumericEvalAddNumbers(ZRExecContext& ctxt, double a, double b, double& r)
{
    Guard2(ctxt, a, b, a + b, false, r);
}

void ZRNumericEvalSubtractNumbers(ZRExecContext& ctxt, double a, double b, double& r)
{
    Guard2(ctxt, a, b, a - b, false, r);
}

void ZRNumericEvalMultiplyNumbers(ZRExecContext& ctxt, double a, double b, double& r)
{
    Guard2(ctxt, a, b, a * b, false, r);
}

void ZRNumericEvalDivideNumberByNumber(ZRExecContext& ctxt, double a, double b, double& r)
{
    Guard2(ctxt, a, b, a / b, b == 0, r);
}

void ZRNumericEvalDivNumberByNumber(ZRExecContext& ctxt, double a, double b, double& r)
{
    // The quotient is cut toward zero, so -7 and 2 give -3. That goes with the remainder of the
    // next function, where fmod keeps the sign of a and gives -1: -3 * 2 - 1 is -7 again.
    Guard2(ctxt, a, b, std::trunc(a / b), b == 0, r);
}

void ZRNumericEvalModNumberByNumber(ZRExecContext& ctxt, double a, double b, double& r)
{
    Guard2(ctxt, a, b, std::fmod(a, b), b == 0, r);
}

void ZRNumericEvalWrapNumberByNumber(ZRExecContext& ctxt, double a, double b, double& r)
{
    Guard2(ctxt, a, b, ZRWrap(a, b), b == 0, r);
}

void ZRNumericEvalOperator(ZRExecContext& ctxt, int16_t code, double a, double b, double& r)
{
    switch (code) {
    case kCodeTimes:
        return ZRNumericEvalMultiplyNumbers(ctxt, a, b, r);
    case kCodeOver:
        return ZRNumericEvalDivideNumberByNumber(ctxt, a, b, r);
    case kCodeDiv:
        return ZRNumericEvalDivNumberByNumber(ctxt, a, b, r);
    case kCodeMod:
        return ZRNumericEvalModNumberByNumber(ctxt, a, b, r);
    case kCodePlus:
        return ZRNumericEvalAddNumbers(ctxt, a, b, r);
    case kCodeMinus:
        return ZRNumericEvalSubtractNumbers(ctxt, a, b, r);
    case kCodeWrap:
        return ZRNumericEvalWrapNumberByNumber(ctxt, a, b, r);
    default:
        // An unlisted code leaves r unwritten, so a caller may not read r without first checking
        // the context.
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
}

// --- Array forms.

uint16_t ZRNumericArrayErrorCode(int16_t code)
{
    // These are the codes for a failed operation on two arrays, one for each listed operator. Wrap
    // has no case of its own and shares 642 with unknown codes.
    switch (code) {
    case kCodeTimes:
        return 332;
    case kCodeOver:
        return 374;
    case kCodeDiv:
        return 147;
    case kCodeMod:
        return 593;
    case kCodePlus:
        return 8;
    case kCodeMinus:
        return 311;
    default:
        return 642;
    }
}

void ZRNumericArrayOpNumber(ZRExecContext& ctxt, ZRArrayRef array, int16_t code, double number, ZRArrayRef* out)
{
    if (ZRArrayIsEmpty(array)) {
        *out = ZRRetain(kZREmptyArray);
        return;
    }
    // The copy keeps the source's keys and table size, so each store only replaces a value.
    ZRAutoRef<ZRArrayRef> result;
    if (!ZRArrayMutableCopy(array, result.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef element;
    // The walk is over the source while the stores go to the copy, so it is not disturbed by them.
    // The element is the left operand: with minus and 3, an element of 10 becomes 7. An early
    // return drops the copy and leaves out unwritten.
    while (ZRArrayIterate(array, &iterator, &key, &element)) {
        double x, r;
        if (!ctxt.ConvertToReal(element, &x))
            return;
        ZRNumericEvalOperator(ctxt, code, x, number, r);
        // The key is the copy's own: a caseless store could land on another spelling of it.
        if (ctxt.HasError() || !StoreNumber(ctxt, result.Get(), true, key, r))
            return;
    }
    Freeze(ctxt, result, out);
}

void ZRNumericArrayOpArray(ZRExecContext& ctxt, ZRArrayRef left, int16_t code, ZRArrayRef right,
                           uint16_t errorCode, ZRArrayRef* out)
{
    // An empty left array settles the answer, and right is not looked at.
    if (ZRArrayIsEmpty(left)) {
        *out = ZRRetain(kZREmptyArray);
        return;
    }
    ZRAutoRef<ZRArrayRef> result;
    if (!ZRArrayMutableCopy(left, result.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    const bool caseSensitive = ctxt.GetKeysCaseSensitive();
    uintptr_t iterator = 0;
    ZRNameRef key;
    ZRValueRef rightElement;
    // The keys of right drive the loop, and each must be found in left. Keys that only left has
    // keep their value from the copy, unconverted: a=1, b=2 plus a=5 gives a=6, b=2.
    while (ZRArrayIterate(right, &iterator, &key, &rightElement)) {
        // The left operand is fetched from left and not from result. Two right keys that match one
        // left key therefore each start from the original value and do not add up.
        ZRValueRef leftElement;
        bool exact;
        double a, b, r;
        if (!ZRLibraryArrayFetchValue(left, caseSensitive, key, &leftElement, &exact) ||
            !ctxt.ConvertToReal(leftElement, &a) || !ctxt.ConvertToReal(rightElement, &b)) {
            ctxt.ThrowError(errorCode);
            return;
        }
        ZRNumericEvalOperator(ctxt, code, a, b, r);
        // The arithmetic has already raised its own code, such as 153 for a division by zero, and
        // errorCode must not replace it.
        if (ctxt.HasError())
            return;
        // exact takes the place of the case setting here. After an inexact match the store is
        // caseless, so it finds the left array's spelling of the key and adds no second one.
        if (!StoreNumber(ctxt, result.Get(), exact, key, r)) {
            ctxt.ThrowError(errorCode);
            return;
        }
    }
    Freeze(ctxt, result, out);
}

// --- Lists.

void ZRNumericEvalSum(ZRExecContext& ctxt, double* values, uint32_t count, double& r)
{
    GuardList(ctxt, values, count, Sum(values, count), r);
}

void ZRNumericEvalArithmeticMean(ZRExecContext& ctxt, double* values, uint32_t count, double& r)
{
    GuardList(ctxt, values, count, count == 0 ? 0 : Mean(values, count), r);
}

void ZRNumericEvalMedian(ZRExecContext& ctxt, double* values, uint32_t count, double& r)
{
    if (count == 0) {
        r = 0;
        return;
    }
    // NaNs go last: a plain "<" is no ordering once a NaN is among the values, and the sort
    // may then run off the list.
    std::sort(values, values + count, [](double a, double b) { return a < b || (std::isnan(b) && !std::isnan(a)); });
    // For five values the middle is index 2. For four, indexes 1 and 2 are averaged, so 1, 3, 5
    // and 9 give 4.
    const uint32_t middle = count / 2;
    double value = count % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) * 0.5;
    if (count % 2 == 0 && std::isinf(value))  // two middle values near the largest double
        value = values[middle - 1] * 0.5 + values[middle] * 0.5;
    GuardList(ctxt, values, count, value, r);
}

void ZRNumericEvalMin(ZRExecContext& ctxt, double* values, uint32_t count, double& r)
{
    // Starts from the first value, as a start of 0 would win over a list of positive numbers. Only
    // an empty list gives 0 by default.
    double value = count == 0 ? 0 : values[0];
    for (uint32_t i = 1; i < count; ++i)
        if (values[i] < value)
            value = values[i];
    GuardList(ctxt, values, count, value, r);
}

void ZRNumericEvalMax(ZRExecContext& ctxt, double* values, uint32_t count, double& r)
{
    // For the same reason -5 and -2 give -2 and not 0.
    double value = count == 0 ? 0 : values[0];
    for (uint32_t i = 1; i < count; ++i)
        if (values[i] > value)
            value = values[i];
    GuardList(ctxt, values, count, value, r);
}

void ZRNumericEvalAverageDeviation(ZRExecContext& ctxt, double* values, uint32_t count, double& r)
{
    if (count == 0) {
        r = 0;
        return;
    }
    const double mean = Mean(values, count);
    double sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += std::fabs(values[i] - mean);
    // For 2, 4 and 6 the distances from the mean are 2, 0 and 2, so the result is 4 / 3.
    GuardList(ctxt, values, count, sum / count, r);
}

void ZRNumericEvalGeometricMean(ZRExecContext& ctxt, double* values, uint32_t count, double& r)
{
    if (count == 0) {
        r = 0;
        return;
    }
    // Each value's root is taken before multiplying, which keeps the product in range. For two
    // values of 1e200 the direct product would be infinite, while 1e100 * 1e100 gives 1e200. With
    // two or more values a negative one has no real root here, and the NaN becomes error 7.
    double product = 1;
    for (uint32_t i = 0; i < count; ++i)
        product *= std::pow(values[i], 1.0 / count);
    GuardList(ctxt, values, count, product, r);
}

void ZRNumericEvalHarmonicMean(ZRExecContext& ctxt, double* values, uint32_t count, double& r)
{
    if (count == 0) {
        r = 0;
        return;
    }
    // For 1, 2 and 4 the sum is 1.75 and the result 3 / 1.75, about 1.714. A single zero makes the
    // sum infinite and the mean 0, without an error.
    double sum = 0;
    for (uint32_t i = 0; i < count; ++i)
        sum += 1 / values[i];
    GuardList(ctxt, values, count, count / sum, r);
}

void ZRNumericEvalPopulationVariance(ZRExecContext& ctxt, double* values, uint32_t count, double& r)
{
    // The count test keeps an empty list from dividing by 0. Squares of deviations near 1e200 pass
    // the double range, and the guard then reports 152 although the values were finite.
    GuardList(ctxt, values, count, count == 0 ? 0 : SquaredDeviations(values, count) / count, r);
}

void ZRNumericEvalPopulationStandardDeviation(ZRExecContext& ctxt, double* values, uint32_t count, double& r)
{
    GuardList(ctxt, values, count, count == 0 ? 0 : std::sqrt(SquaredDeviations(values, count) / count), r);
}

void ZRNumericEvalSampleVariance(ZRExecContext& ctxt, double* values, uint32_t count, double& r)
{
    // One value leaves no degree of freedom, and count - 1 would be 0. For an empty list the
    // unsigned subtraction would wrap to 4294967295. Both cases give 0 before that.
    GuardList(ctxt, values, count, count < 2 ? 0 : SquaredDeviations(values, count) / (count - 1), r);
}

void ZRNumericEvalSampleStandardDeviation(ZRExecContext& ctxt, double* values, uint32_t count, double& r)
{
    GuardList(ctxt, values, count, count < 2 ? 0 : std::sqrt(SquaredDeviations(values, count) / (count - 1)), r);
}

// --- Rounding, random, base conversion.

void ZRNumericEvalRound(ZRExecContext& ctxt, double x, double& r)
{
    ZRNumericEvalRoundToPrecision(ctxt, x, 0, r);
}

void ZRNumericEvalRoundToPrecision(ZRExecContext&, double x, double digits, double& r)
{
    r = RoundToPlaces(x, digits, RoundHalfAway);
}

void ZRNumericEvalStatRound(ZRExecContext& ctxt, double x, double& r)
{
    ZRNumericEvalStatRoundToPrecision(ctxt, x, 0, r);
}

void ZRNumericEvalStatRoundToPrecision(ZRExecContext&, double x, double digits, double& r)
{
    r = RoundToPlaces(x, digits, RoundHalfEven);
}

void ZRNumericEvalRandom(ZRExecContext& ctxt, double n, double& r)
{
    // Halves go up, so 0.5 is accepted as 1. The upper limit is 2^53, up to which a double holds
    // each whole number exactly. The negated test also refuses NaN.
    const double bound = std::floor(n + 0.5);
    if (!(bound >= 1 && bound <= 9007199254740992.0)) {
        ctxt.ThrowError(kErrorRandomBound);
        return;
    }
    // Adding 1 makes the results start at 1. With a bound of 6, a draw of 0.5 gives floor(3) + 1 =
    // 4.
    r = std::floor(ZRRandomNext() * bound) + 1;
}

void ZRNumericEvalBaseConvert(ZRExecContext& ctxt, ZRStringRef text, uint32_t from, uint32_t to, ZRStringRef* out)
{
    // Base 36 is the limit because ten digits and 26 letters give 36 symbols. The source base is
    // checked first, so 41 wins when both are out of range.
    if (from < 2 || from > 36) {
        ctxt.ThrowError(kErrorBaseConvertSource);
        return;
    }
    if (to < 2 || to > 36) {
        ctxt.ThrowError(kErrorBaseConvertDestination);
        return;
    }
    bool negative, invalid;
    uint32_t magnitude;
    // The sign travels apart from the 32-bit magnitude, so FF in base 16 passes through as 255.
    // Only the return value decides here, and invalid is not looked at.
    if (!ZRParseIntegerInBase(text, from, &negative, &magnitude, &invalid)) {
        ctxt.ThrowError(kErrorBaseConvertDigits, text);
        return;
    }
    if (!ZRFormatIntegerInBase(magnitude, negative, to, out)) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

// --- Bits.

void ZRNumericEvalBitAnd(ZRExecContext&, uint32_t a, uint32_t b, uint32_t& r)
{
    r = a & b;
}

void ZRNumericEvalBitOr(ZRExecContext&, uint32_t a, uint32_t b, uint32_t& r)
{
    r = a | b;
}

void ZRNumericEvalBitXor(ZRExecContext&, uint32_t a, uint32_t b, uint32_t& r)
{
    r = a ^ b;
}

void ZRNumericEvalBitNot(ZRExecContext&, uint32_t a, uint32_t& r)
{
    // The complement covers all 32 bits, so 0 becomes 4294967295.
    r = ~a;
}

// --- Tests.

void ZRNumericEvalIsANumber(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    double number;
    // An empty value skips the conversion and keeps this false, so it counts as not a number.
    bool converted = false;
    if (!ZRLibraryValueIsEmpty(value))
        ctxt.TryToConvertToReal(value, &converted, &number);
    r = converted;
}

void ZRNumericEvalIsNotANumber(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRNumericEvalIsANumber(ctxt, value, r);
    // A plain negation, so the empty value is answered with true here.
    r = !r;
}

void ZRNumericEvalIsAnInteger(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    r = false;
    if (ZRLibraryValueIsEmpty(value))
        return;
    // A number already stored as an integer is answered without a conversion.
    if (ZRValueGetTypeCode(value) == kZRValueTypeCodeNumber && ZRNumberIsInteger(static_cast<ZRNumberRef>(value))) {
        r = true;
        return;
    }
    double number;
    bool converted;
    ctxt.TryToConvertToReal(value, &converted, &number);
    // number is read only after a successful conversion. A real 3.0 equals its floor and counts as
    // an integer, while 3.5 does not, and NaN fails because it equals nothing.
    r = converted && number == std::floor(number);
}

void ZRNumericEvalIsNotAnInteger(ZRExecContext& ctxt, ZRValueRef value, bool& r)
{
    ZRNumericEvalIsAnInteger(ctxt, value, r);
    r = !r;
}

void ZRNumericGetRandomSeed(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRValueRef& value)
{
    ZRNumberRef seed = nullptr;
    value = nullptr;
    // The unsigned seed is read back as signed, so 4294967295 shows as -1.
    if (ZRNumberCreateWithInteger(static_cast<int32_t>(ZRrandomseed), &seed)) {
        value = seed;
    } else {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
    }
}

void ZRNumericSetRandomSeed(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRValueRef value)
{
    constexpr double kTwoTo32 = 4294967296.0;
    double seed;
    if (!ctxt.ConvertToReal(value, &seed)) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // Infinity and NaN are refused here because the remainder below would be NaN, and converting
    // that to an integer is undefined.
    if (!std::isfinite(seed)) {
        ctxt.ThrowError(kZRScriptErrorPropertyNumberRange);
        return;
    }
    // The plain conversion would give every seed outside the signed range the same sequence.
    double wrapped = std::fmod(std::trunc(seed < 0 ? seed - 0.5 : seed + 0.5), kTwoTo32);
    // fmod keeps the sign, so a negative remainder is moved up into 0..4294967295, where the cast
    // is defined. A seed of -1 becomes 4294967295 and reads back as -1, 4294967301 becomes 5, and
    // 2.5 becomes 3.
    if (wrapped < 0)
        wrapped += kTwoTo32;
    ZRRandomSetSeedTo(static_cast<uint32_t>(wrapped));
}
