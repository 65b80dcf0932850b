// The math foundation module's natives: rounding to nearest with halves away from zero, floor,
// ceiling and pi. Number variants give real numbers; the rounding statement replaces its target
// by the inout rule.
#include <cmath>
#include <numbers>

#include "foundation/number.h"
#include "library/library_support.h"
#include "modules/standard_library.h"

namespace {

// Halves away from zero. Adding a half first would itself round: 0.49999999999999994 + 0.5 is 1,
// and so is every odd whole number above 2^52 plus a half. Negative zero comes out positive, as
// the sum with a half makes it.
double RoundToNearest(double value)
{
    return value < 0 ? std::round(value) : std::round(value) + 0.0;
}

template <typename Function>
void EvalNumber(ZRNumberRef target, ZRNumberRef* outValue, Function function)
{
    ZRNumberCreateWithReal(function(ZRNumberFetchAsReal(target)), outValue);
}

constexpr auto kFloor = [](double x) { return std::floor(x); };
constexpr auto kCeiling = [](double x) { return std::ceil(x); };

}  // namespace

void ZRMathFoundationExecRoundRealToNearest(double* target)
{
    *target = RoundToNearest(*target);
}

void ZRMathFoundationExecRoundNumberToNearest(ZRNumberRef* target)
{
    ZRNumberRef rounded;
    if (ZRNumberCreateWithReal(RoundToNearest(ZRNumberFetchAsReal(*target)), &rounded))
        ZRLibraryAssign(target, rounded);
}

void ZRMathFoundationEvalRoundedRealToNearest(double target, double* outValue)
{
    *outValue = RoundToNearest(target);
}

void ZRMathFoundationEvalRoundedNumberToNearest(ZRNumberRef target, ZRNumberRef* outValue)
{
    EvalNumber(target, outValue, RoundToNearest);
}

void ZRMathFoundationEvalFloorReal(double target, double* outValue)
{
    *outValue = std::floor(target);
}

void ZRMathFoundationEvalFloorNumber(ZRNumberRef target, ZRNumberRef* outValue)
{
    EvalNumber(target, outValue, kFloor);
}

void ZRMathFoundationEvalCeilingReal(double target, double* outValue)
{
    *outValue = std::ceil(target);
}

void ZRMathFoundationEvalCeilingNumber(ZRNumberRef target, ZRNumberRef* outValue)
{
    EvalNumber(target, outValue, kCeiling);
}

void ZRMathFoundationEvalPi(double* outValue)
{
    *outValue = std::numbers::pi;
}
