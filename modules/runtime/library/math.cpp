// The math module's natives: powers, logarithms, trigonometry, magnitudes, minimum and maximum,
// random numbers, square roots and base conversion. The functions whose domain is checked raise
// the module's own error type, made when the module is linked; the others pass IEEE results on.
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system.h"
#include "foundation/text_to_number.h"
#include "foundation/type_info.h"
#include "library/library_support.h"
#include "modules/standard_library.h"

// Evaluates the math natives on plain doubles and integers or on number objects, which are
// unwrapped to a double, computed and wrapped again. One-operand functions go through EvalReal or
// EvalNumber with a small lambda and a flag that says whether a NaN result counts as a domain
// error. Raising that error uses the type held here, so ZRMathModuleInitialize must have succeeded
// before a checked function runs. Base conversion checks the bases first, then carries sign and
// unsigned magnitude separately between parsing and formatting. A native that raises leaves its
// output unwritten.
ZRTypeInfoRef kZRMathDomainErrorTypeInfo = nullptr;

namespace {

// The one integer whose negation does not fit in int32_t, so both absolute value natives treat it
// apart.
constexpr int32_t kMinInteger = std::numeric_limits<int32_t>::min();
constexpr int32_t kLowestBase = 2;
constexpr int32_t kHighestBase = 32;
// Counts starts not yet matched by an end; the error type exists while this is above zero.
uint32_t s_users = 0;

// The result of a checked function: NaN from operands that are not NaN is a domain error.
bool CheckDomain(double result, double operand, double other = 0)
{
    // The logarithm of -1 is NaN from an ordinary operand and raises, while the logarithm of NaN
    // just passes NaN on. The logarithm of 0 is minus infinity, not NaN, and is let through.
    // One-operand callers leave other at 0, which never counts as NaN.
    if (std::isnan(result) && !std::isnan(operand) && !std::isnan(other)) [[unlikely]]
        return ZRErrorCreateAndThrow(kZRMathDomainErrorTypeInfo, nullptr);
    return true;
}

template <typename Function>
void EvalReal(double operand, double* outValue, Function function, bool checked)
{
    double result = function(operand);
    if (!checked || CheckDomain(result, operand))
        *outValue = result;
}

template <typename Function>
void EvalNumber(ZRNumberRef operand, ZRNumberRef* outValue, Function function, bool checked)
{
    // The operand is unwrapped once, so the NaN test sees the very value that was computed with.
    // The result is a real number even when the operand held an integer.
    double value = ZRNumberFetchAsReal(operand);
    double result = function(value);
    if (!checked || CheckDomain(result, value))
        ZRNumberCreateWithReal(result, outValue);
}

// The standard functions are overloaded, so their bare names cannot be deduced as a template
// argument; each lambda settles on the double version.
constexpr auto kLog10 = [](double x) { return std::log10(x); };
constexpr auto kLog = [](double x) { return std::log(x); };
constexpr auto kExp = [](double x) { return std::exp(x); };
constexpr auto kSin = [](double x) { return std::sin(x); };
constexpr auto kCos = [](double x) { return std::cos(x); };
constexpr auto kTan = [](double x) { return std::tan(x); };
constexpr auto kAsin = [](double x) { return std::asin(x); };
constexpr auto kAcos = [](double x) { return std::acos(x); };
constexpr auto kAtan = [](double x) { return std::atan(x); };
constexpr auto kSqrt = [](double x) { return std::sqrt(x); };
constexpr auto kTrunc = [](double x) { return std::trunc(x); };

// Comparisons with NaN are false, so right is returned whenever either side is NaN: NaN and 3 give
// 3, but 3 and NaN give NaN. MaxReal behaves the same way.
double MinReal(double left, double right)
{
    return left < right ? left : right;
}

double MaxReal(double left, double right)
{
    return left > right ? left : right;
}

// The first element's value, replaced by each later one that is strictly better.
void EvalListExtreme(ZRProperListRef list, bool maximum, ZRNumberRef* outValue)
{
    uint32_t count = ZRProperListGetLength(list);
    // Without a first element there is nothing to start from, so an empty list raises.
    if (count == 0) {
        ZRLibraryThrow(ZRLibraryError::kListNotEmpty);
        return;
    }
    // Must come before the loop, since the casts below rely on every element being a number.
    if (!ZRProperListIsListOfType(list, kZRValueTypeCodeNumber)) {
        ZRLibraryThrow(ZRLibraryError::kListNotNumeric);
        return;
    }
    double best = ZRNumberFetchAsReal(static_cast<ZRNumberRef>(ZRProperListFetchElementAtIndex(list, 0)));
    for (uint32_t i = 1; i < count; ++i) {
        double value = ZRNumberFetchAsReal(static_cast<ZRNumberRef>(ZRProperListFetchElementAtIndex(list, i)));
        // A later NaN never compares as better and is passed over, while a NaN in first place is
        // never replaced: the maximum of 3, NaN, 5 is 5, that of NaN, 3 is NaN.
        if (maximum ? value > best : value < best)
            best = value;
    }
    ZRNumberCreateWithReal(best, outValue);
}

// Both limits are allowed. The caller picks the error, so that the message can tell a bad source
// base from a bad destination base.
bool CheckBase(int32_t base, ZRLibraryError error)
{
    if (base < kLowestBase || base > kHighestBase)
        return ZRLibraryThrow(error);
    return true;
}

bool ParseInBase(ZRStringRef text, int32_t base, bool* outNegative, uint32_t* outMagnitude)
{
    // The parser asks for this flag, but it is not consulted: each way of failing raises the same
    // error.
    bool invalid = false;
    if (!ZRParseIntegerInBase(text, uint32_t(base), outNegative, outMagnitude, &invalid))
        return ZRLibraryThrow(ZRLibraryError::kInvalidInBase);
    return true;
}

// A sign with no digits reads as zero, which is written without the sign.
void FormatInBase(uint32_t magnitude, bool negative, int32_t base, ZRStringRef* outValue)
{
    ZRFormatIntegerInBase(magnitude, negative && magnitude != 0, uint32_t(base), outValue);
}

}  // namespace

// The module's start and end pair up with each user (the linked module, or a caller of its own):
// the error type lives from the first start to the last end.
bool ZRMathModuleInitialize()
{
    // Later starts only count themselves and share the type already made.
    if (s_users > 0) {
        ++s_users;
        return true;
    }
    ZRStringRef name = ZRSTR("com.quorvane.math.DomainError");
    ZRStringRef domain = ZRSTR("math");
    ZRStringRef message = ZRSTR("mathematical function domain error");
    if (name == nullptr || domain == nullptr || message == nullptr)
        return false;
    // The holders own the names, so the early returns need no release of their own.
    ZRAutoRef<ZRNameRef> typeName, domainName;
    if (!ZRNameCreate(name, typeName.Out()) || !ZRNameCreate(domain, domainName.Out()))
        return false;
    if (!ZRNamedErrorTypeInfoCreate(typeName.Get(), domainName.Get(), message, &kZRMathDomainErrorTypeInfo))
        return false;
    // Set last, so a failed start leaves the count at 0, needs no matching end, and can be tried
    // again.
    s_users = 1;
    return true;
}

void ZRMathModuleFinalize()
{
    // An end without a start is ignored, which keeps the unsigned count from wrapping below zero.
    if (s_users == 0 || --s_users > 0)
        return;
    ZRValueRelease(kZRMathDomainErrorTypeInfo);
    // Cleared so that no stale pointer outlives the type; the next start makes a new one.
    kZRMathDomainErrorTypeInfo = nullptr;
}

void ZRMathEvalRealToPowerOfReal(double left, double right, double* outValue)
{
    double result = std::pow(left, right);
    // Both operands are handed over, so NaN on either side passes through, while -8 to the power
    // 0.5 raises.
    if (CheckDomain(result, left, right))
        *outValue = result;
}

void ZRMathEvalNumberToPowerOfNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue)
{
    double base = ZRNumberFetchAsReal(left), exponent = ZRNumberFetchAsReal(right);
    double result = std::pow(base, exponent);
    if (CheckDomain(result, base, exponent))
        ZRNumberCreateWithReal(result, outValue);
}

void ZRMathEvalBase10LogReal(double operand, double* outValue)
{
    EvalReal(operand, outValue, kLog10, true);
}

void ZRMathEvalBase10LogNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    EvalNumber(operand, outValue, kLog10, true);
}

void ZRMathEvalNaturalLogReal(double operand, double* outValue)
{
    EvalReal(operand, outValue, kLog, true);
}

void ZRMathEvalNaturalLogNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    EvalNumber(operand, outValue, kLog, true);
}

void ZRMathEvalExpReal(double operand, double* outValue)
{
    // Unchecked: a result too large for a double becomes infinity and raises nothing.
    EvalReal(operand, outValue, kExp, false);
}

void ZRMathEvalExpNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    EvalNumber(operand, outValue, kExp, false);
}

void ZRMathEvalSinReal(double operand, double* outValue)
{
    EvalReal(operand, outValue, kSin, false);
}

void ZRMathEvalSinNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    EvalNumber(operand, outValue, kSin, false);
}

void ZRMathEvalCosReal(double operand, double* outValue)
{
    EvalReal(operand, outValue, kCos, false);
}

void ZRMathEvalCosNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    EvalNumber(operand, outValue, kCos, false);
}

void ZRMathEvalTanReal(double operand, double* outValue)
{
    EvalReal(operand, outValue, kTan, false);
}

void ZRMathEvalTanNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    EvalNumber(operand, outValue, kTan, false);
}

void ZRMathEvalAsinReal(double operand, double* outValue)
{
    // Operands outside -1 to 1 give NaN and so raise; the same holds for the arc cosine.
    EvalReal(operand, outValue, kAsin, true);
}

void ZRMathEvalAsinNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    EvalNumber(operand, outValue, kAsin, true);
}

void ZRMathEvalAcosReal(double operand, double* outValue)
{
    EvalReal(operand, outValue, kAcos, true);
}

void ZRMathEvalAcosNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    EvalNumber(operand, outValue, kAcos, true);
}

void ZRMathEvalAtanReal(double operand, double* outValue)
{
    EvalReal(operand, outValue, kAtan, false);
}

void ZRMathEvalAtanNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    EvalNumber(operand, outValue, kAtan, false);
}

// The left operand is the y coordinate and the right one x, so the signs of both choose the
// quadrant: 1 and -1 give three quarters of pi.
void ZRMathEvalAtan2Real(double left, double right, double* outValue)
{
    *outValue = std::atan2(left, right);
}

void ZRMathEvalAtan2Number(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue)
{
    ZRNumberCreateWithReal(std::atan2(ZRNumberFetchAsReal(left), ZRNumberFetchAsReal(right)), outValue);
}

void ZRMathEvalSqrtReal(double operand, double* outValue)
{
    // Unlike the logarithms, this is not checked, so the square root of -1 comes back as NaN.
    EvalReal(operand, outValue, kSqrt, false);
}

void ZRMathEvalSqrtNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    EvalNumber(operand, outValue, kSqrt, false);
}

void ZRMathEvalAbsInteger(int32_t operand, int32_t* outValue)
{
    // Negating this value would overflow, which is undefined for signed integers.
    if (operand == kMinInteger) [[unlikely]] {
        ZRLibraryThrow(ZRLibraryError::kIntegerOverflow);
        return;
    }
    *outValue = operand < 0 ? -operand : operand;
}

void ZRMathEvalAbsReal(double operand, double* outValue)
{
    *outValue = std::fabs(operand);
}

void ZRMathEvalAbsNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    // Integers stay integers except for the lowest one, which falls through to the real branch and
    // gives 2147483648 as a real number.
    if (ZRNumberIsInteger(operand) && ZRNumberFetchAsInteger(operand) != kMinInteger) {
        int32_t value = ZRNumberFetchAsInteger(operand);
        if (value >= 0)
            *outValue = ZRRetain(operand);
        else
            ZRNumberCreateWithInteger(-value, outValue);
        return;
    }
    ZRNumberCreateWithReal(std::fabs(ZRNumberFetchAsReal(operand)), outValue);
}

void ZRMathEvalTruncInteger(int32_t operand, int32_t* outValue)
{
    *outValue = operand;
}

void ZRMathEvalTruncReal(double operand, double* outValue)
{
    *outValue = std::trunc(operand);
}

void ZRMathEvalTruncNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    // An integer has nothing to cut off, so the same object is returned with a new reference and
    // keeps its integer form.
    if (ZRNumberIsInteger(operand)) {
        *outValue = ZRRetain(operand);
        return;
    }
    EvalNumber(operand, outValue, kTrunc, false);
}

void ZRMathEvalMinInteger(int32_t left, int32_t right, int32_t* outValue)
{
    *outValue = left < right ? left : right;
}

void ZRMathEvalMinReal(double left, double right, double* outValue)
{
    *outValue = MinReal(left, right);
}

void ZRMathEvalMinNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue)
{
    // The result is wrapped as a real number even when both operands are integers.
    ZRNumberCreateWithReal(MinReal(ZRNumberFetchAsReal(left), ZRNumberFetchAsReal(right)), outValue);
}

void ZRMathEvalMaxInteger(int32_t left, int32_t right, int32_t* outValue)
{
    *outValue = left > right ? left : right;
}

void ZRMathEvalMaxReal(double left, double right, double* outValue)
{
    *outValue = MaxReal(left, right);
}

void ZRMathEvalMaxNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue)
{
    ZRNumberCreateWithReal(MaxReal(ZRNumberFetchAsReal(left), ZRNumberFetchAsReal(right)), outValue);
}

void ZRMathEvalMinList(ZRProperListRef valueList, ZRNumberRef* outValue)
{
    EvalListExtreme(valueList, false, outValue);
}

void ZRMathEvalMaxList(ZRProperListRef valueList, ZRNumberRef* outValue)
{
    EvalListExtreme(valueList, true, outValue);
}

void ZRMathEvalRandomReal(double* outValue)
{
    double value = ZRSRandomReal();
    // NaN stands for a failed draw and leaves outValue as it was.
    if (!std::isnan(value))
        *outValue = value;
}

void ZRMathEvalConvertToBase10(ZRStringRef operand, int32_t source, int32_t* outValue)
{
    bool negative;
    uint32_t magnitude;
    // The base is checked before the text is parsed with it, and the short circuit means negative
    // and magnitude are read only once they have been filled.
    if (!CheckBase(source, ZRLibraryError::kSourceBase) || !ParseInBase(operand, source, &negative, &magnitude))
        return;
    // The negative side reaches one further: in base 16, -80000000 is accepted as -2147483648,
    // while 80000000 raises an overflow. The negation below is done in 64 bits so that this
    // magnitude fits.
    if (magnitude > (negative ? 2147483648u : 2147483647u)) {
        ZRLibraryThrow(ZRLibraryError::kIntegerOverflow);
        return;
    }
    *outValue = int32_t(negative ? -int64_t(magnitude) : int64_t(magnitude));
}

void ZRMathEvalConvertFromBase10(int32_t operand, int32_t target, ZRStringRef* outValue)
{
    if (!CheckBase(target, ZRLibraryError::kDestinationBase))
        return;
    // The magnitude as an unsigned number, so that -2147483648 has one.
    uint32_t magnitude = operand < 0 ? 0u - uint32_t(operand) : uint32_t(operand);
    // Sign and magnitude go in separately: -5 in base 2 is passed as 5 and negative, and comes out
    // as -101.
    FormatInBase(magnitude, operand < 0, target, outValue);
}

void ZRMathEvalConvertBase(ZRStringRef operand, int32_t source, int32_t target, ZRStringRef* outValue)
{
    bool negative;
    uint32_t magnitude;
    // With two bad bases the source error is the one raised, and the text is not parsed until both
    // have passed.
    if (!CheckBase(source, ZRLibraryError::kSourceBase) || !CheckBase(target, ZRLibraryError::kDestinationBase) ||
        !ParseInBase(operand, source, &negative, &magnitude))
        return;
    // The value never goes through int32_t, so the limit of ZRMathEvalConvertToBase10 does not
    // apply: FFFFFFFF in base 16 becomes thirty-two ones in base 2.
    FormatInBase(magnitude, negative, target, outValue);
}
