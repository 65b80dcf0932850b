// The arithmetic module's natives: the four statements, the binary and unary operators and the
// comparisons in their Integer, Real and Number variants, and numbers to and from text. Integer
// results are checked before they are stored: an operation whose exact result does not fit 32
// bits raises "integer overflow" and a zero divisor "division by zero", so no call wraps or
// reaches undefined behaviour. Number variants compute in doubles and make real numbers.
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "library/library_support.h"
#include "modules/standard_library.h"

namespace {

// The one 32-bit integer whose negation does not fit: it is -2147483648, and 2147483648 is one
// past the maximum. Division and both forms of unary minus have to test for it.
constexpr int32_t kMinInteger = std::numeric_limits<int32_t>::min();

// Has the shape ExecIntegers and EvalIntegers expect of an operation: true with the result in
// *out, or an error raised and false. The builtin writes the wrapped sum to *out even when it
// reports an overflow, so out must point at a scratch variable and not at the caller's slot.
bool AddIntegers(int32_t left, int32_t right, int32_t* out)
{
    if (__builtin_add_overflow(left, right, out)) [[unlikely]]
        return ZRLibraryThrow(ZRLibraryError::kIntegerOverflow);
    return true;
}

bool SubtractIntegers(int32_t left, int32_t right, int32_t* out)
{
    if (__builtin_sub_overflow(left, right, out)) [[unlikely]]
        return ZRLibraryThrow(ZRLibraryError::kIntegerOverflow);
    return true;
}

// The exact product decides: 65536 * 32768 is 2147483648 and raises, while 65536 * -32768 is
// -2147483648 and still fits.
bool MultiplyIntegers(int32_t left, int32_t right, int32_t* out)
{
    if (__builtin_mul_overflow(left, right, out)) [[unlikely]]
        return ZRLibraryThrow(ZRLibraryError::kIntegerOverflow);
    return true;
}

// Truncates toward zero, as C++ division does: 7 / 2 gives 3 and -7 / 2 gives -3. Both checks must
// come before the division, which is undefined behaviour in either case.
bool DivideIntegers(int32_t left, int32_t right, int32_t* out)
{
    if (right == 0) [[unlikely]]
        return ZRLibraryThrow(ZRLibraryError::kDivisionByZero);
    // The only quotient of two 32-bit integers that does not fit: the exact answer is 2147483648.
    if (left == kMinInteger && right == -1) [[unlikely]]
        return ZRLibraryThrow(ZRLibraryError::kIntegerOverflow);
    *out = left / right;
    return true;
}

// The remainder takes the sign of the left operand: -7 mod 3 is -1 and 7 mod -3 is 1. A zero
// divisor must be caught first, since % by zero is undefined in any width.
bool ModIntegers(int32_t left, int32_t right, int32_t* out)
{
    if (right == 0) [[unlikely]]
        return ZRLibraryThrow(ZRLibraryError::kDivisionByZero);
    // In 64 bits -2147483648 mod -1 is plain 0.
    *out = int32_t(int64_t(left) % int64_t(right));
    return true;
}

// A remainder that counts from 1 to the divisor instead of from 0, mirrored for negative operands.
// 7 wrap 3 is (7 - 1) % 3 + 1 = 1, 6 wrap 3 is 5 % 3 + 1 = 3, and -7 wrap 3 is -1. The size of a
// nonzero operand's result lies between 1 and the size of the divisor.
bool WrapIntegers(int32_t left, int32_t right, int32_t* out)
{
    if (right == 0) [[unlikely]]
        return ZRLibraryThrow(ZRLibraryError::kDivisionByZero);
    // The 64-bit copies let both negations below work for -2147483648, which has no positive
    // counterpart in 32 bits. Each result is no larger in size than the left operand or 1, so the
    // casts back lose nothing.
    int64_t a = left;
    int64_t b = right < 0 ? -int64_t(right) : int64_t(right);  // the divisor's sign does not matter
    if (a > 0)
        *out = int32_t((a - 1) % b + 1);
    else if (a < 0)
        *out = int32_t(-((-a - 1) % b + 1));
    else
        *out = int32_t(-1 % b + 1);
    return true;
}

// The same rule for doubles, fractions included: 7.5 wrap 3 is fmod(6.5, 3) + 1 = 1.5. The sign of
// b has no effect, because fmod takes its sign from the first argument. Unlike WrapIntegers it
// raises nothing: fmod by zero gives NaN.
double WrapReals(double a, double b)
{
    if (a > 0)
        return std::fmod(a - 1, b) + 1;
    if (a < 0)
        return -(std::fmod(-a - 1, -b) + 1);
    // Negative zero compares equal to 0 and comes here too. With b = 3 the sum is -1 + 1 = 0.
    if (a == 0)
        return std::fmod(-1.0, -b) + 1;
    return a;  // NaN
}

// The Number form of a binary operation on doubles: a new real number in *out.
template <typename Operation>
void EvalNumbers(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* out, Operation operation)
{
    // Integers held in numbers are widened as well, so 7 over 2 gives 3.5 here and 3 in the
    // Integer variant.
    ZRNumberCreateWithReal(operation(ZRNumberFetchAsReal(left), ZRNumberFetchAsReal(right)), out);
}

// The Number form of a statement: target's double combined with value's, stored into the slot.
template <typename Operation>
void ExecNumbers(ZRNumberRef* target, ZRNumberRef value, Operation operation)
{
    // The new number is complete before the slot is touched, so a failed creation leaves the
    // target with its old number. The reference in result passes to ZRLibraryAssign and is not
    // released here.
    ZRNumberRef result;
    if (!ZRNumberCreateWithReal(operation(ZRNumberFetchAsReal(*target), ZRNumberFetchAsReal(value)), &result))
        return;
    ZRLibraryAssign(target, result);
}

// Runs a checked operation as a statement on *target. The operation writes to a local, because the
// overflow builtins store a wrapped value even when they fail; *target changes only on success.
template <typename Operation>
void ExecIntegers(int32_t* target, int32_t value, Operation operation)
{
    int32_t result = 0;
    if (operation(*target, value, &result))
        *target = result;
}

// The expression form of ExecIntegers: on an error *out keeps whatever it held, so a caller must
// not read it without looking for the error first.
template <typename Operation>
void EvalIntegers(int32_t left, int32_t right, int32_t* out, Operation operation)
{
    int32_t result = 0;
    if (operation(left, right, &result))
        *out = result;
}

// The double operations handed to EvalNumbers and ExecNumbers. None of them checks its operands:
// under IEEE rules 1 / 0 is infinity and fmod(1, 0) is NaN, with no "division by zero" raised.
constexpr auto kPlus = [](double a, double b) { return a + b; };
constexpr auto kMinus = [](double a, double b) { return a - b; };
constexpr auto kTimes = [](double a, double b) { return a * b; };
constexpr auto kOver = [](double a, double b) { return a / b; };
constexpr auto kMod = [](double a, double b) { return std::fmod(a, b); };

// An integer is written out in full; a real goes through the shorter %g form and carries its
// double along with the text.
bool FormatNumber(ZRNumberRef number, ZRStringRef* out)
{
    if (ZRNumberIsInteger(number))
        return ZRStringFormat(out, "%i", ZRNumberFetchAsInteger(number));
    double real = ZRNumberFetchAsReal(number);
    ZRStringRef text;
    if (!ZRStringFormat(&text, "%g", real))
        return false;
    // By the usual printf rules %g keeps six significant digits, so 0.12345678 reads 0.123457.
    // Attaching the double lets ParseNumber take the full value back instead of the rounded text.
    ZRStringSetNumericValue(text, real);
    *out = text;
    return true;
}

// A real number, or a retained null value for text that is not a number.
bool ParseNumber(ZRStringRef text, ZRValueRef* out)
{
    // A numeric value already attached to the string, such as one set by FormatNumber, is taken
    // before the characters are parsed.
    double real;
    if (!ZRStringGetNumericValue(text, &real) && !ZRTypeConvertStringToReal(text, &real, false)) {
        *out = ZRValueRetain(kZRNull);
        // Text that is not a number is an answer and not a failure, hence true. False is kept for
        // a number that could not be created.
        return true;
    }
    ZRNumberRef number;
    if (!ZRNumberCreateWithReal(real, &number))
        return false;
    *out = number;
    return true;
}

// Parses each element with ParseNumber into a new list of the same length and order. Text that is
// not a number becomes a null element; an element that is not a string raises an error and ends
// the whole parse, with *out untouched.
bool ParseList(ZRProperListRef list, ZRValueRef* out)
{
    ZRProperListRef parsed;
    if (!ZRProperListCreateMutable(&parsed))
        return false;
    uint32_t count = ZRProperListGetLength(list);
    for (uint32_t i = 0; i < count; ++i) {
        ZRValueRef element = ZRProperListFetchElementAtIndex(list, i);
        // Stays null when the element is not a string or its number cannot be created, so the
        // release below has to accept null.
        ZRValueRef number = nullptr;
        bool pushed = ZRValueGetTypeCode(element) == kZRValueTypeCodeString
                          ? ParseNumber(static_cast<ZRStringRef>(element), &number) &&
                                ZRProperListPushElementOntoBack(parsed, number)
                          : ZRLibraryThrow(ZRLibraryError::kNotAListOfString);
        // The list holds its own reference after a push, so this one is dropped whether or not the
        // push succeeded.
        ZRValueRelease(number);
        if (!pushed) {
            ZRValueRelease(parsed);
            return false;
        }
    }
    ZRProperListRef frozen;
    // On success the call uses up the mutable list; on failure the list still belongs to this
    // function and has to be released.
    if (!ZRProperListCopyAndRelease(parsed, &frozen)) {
        ZRValueRelease(parsed);
        return false;
    }
    *out = frozen;
    return true;
}

}  // namespace

// --- Statements.

void ZRArithmeticExecAddIntegerToInteger(int32_t value, int32_t* target)
{
    ExecIntegers(target, value, AddIntegers);
}

// Real statements work on the slot directly and check nothing: a sum too large for a double
// becomes infinity.
void ZRArithmeticExecAddRealToReal(double value, double* target)
{
    *target += value;
}

// The target becomes a real number even when both operands were integers.
void ZRArithmeticExecAddNumberToNumber(ZRNumberRef value, ZRNumberRef* target)
{
    ExecNumbers(target, value, kPlus);
}

// Computes target minus value, although value comes first in the parameter list. The add and
// subtract statements take (value, target), the multiply and divide statements (target, value).
void ZRArithmeticExecSubtractIntegerFromInteger(int32_t value, int32_t* target)
{
    ExecIntegers(target, value, SubtractIntegers);
}

void ZRArithmeticExecSubtractRealFromReal(double value, double* target)
{
    *target -= value;
}

void ZRArithmeticExecSubtractNumberFromNumber(ZRNumberRef value, ZRNumberRef* target)
{
    ExecNumbers(target, value, kMinus);
}

// Target first from here on, the reverse of the add and subtract statements.
void ZRArithmeticExecMultiplyIntegerByInteger(int32_t* target, int32_t value)
{
    ExecIntegers(target, value, MultiplyIntegers);
}

void ZRArithmeticExecMultiplyRealByReal(double* target, double value)
{
    *target *= value;
}

void ZRArithmeticExecMultiplyNumberByNumber(ZRNumberRef* target, ZRNumberRef value)
{
    ExecNumbers(target, value, kTimes);
}

// Keeps the truncated quotient in the slot: a target of 7 divided by 2 becomes 3. With a zero
// divisor the target keeps its value.
void ZRArithmeticExecDivideIntegerByInteger(int32_t* target, int32_t value)
{
    ExecIntegers(target, value, DivideIntegers);
}

// A zero divisor gives infinity or NaN here, not an error.
void ZRArithmeticExecDivideRealByReal(double* target, double value)
{
    *target /= value;
}

// Divides as doubles, so a target holding the integer 7 divided by 2 becomes 3.5.
void ZRArithmeticExecDivideNumberByNumber(ZRNumberRef* target, ZRNumberRef value)
{
    ExecNumbers(target, value, kOver);
}

// --- Binary operators.

void ZRArithmeticEvalIntegerPlusInteger(int32_t left, int32_t right, int32_t* outValue)
{
    EvalIntegers(left, right, outValue, AddIntegers);
}

void ZRArithmeticEvalRealPlusReal(double left, double right, double* outValue)
{
    *outValue = left + right;
}

void ZRArithmeticEvalNumberPlusNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue)
{
    EvalNumbers(left, right, outValue, kPlus);
}

void ZRArithmeticEvalIntegerMinusInteger(int32_t left, int32_t right, int32_t* outValue)
{
    EvalIntegers(left, right, outValue, SubtractIntegers);
}

void ZRArithmeticEvalRealMinusReal(double left, double right, double* outValue)
{
    *outValue = left - right;
}

void ZRArithmeticEvalNumberMinusNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue)
{
    EvalNumbers(left, right, outValue, kMinus);
}

void ZRArithmeticEvalIntegerTimesInteger(int32_t left, int32_t right, int32_t* outValue)
{
    EvalIntegers(left, right, outValue, MultiplyIntegers);
}

void ZRArithmeticEvalRealTimesReal(double left, double right, double* outValue)
{
    *outValue = left * right;
}

void ZRArithmeticEvalNumberTimesNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue)
{
    EvalNumbers(left, right, outValue, kTimes);
}

// Truncates, so 7 over 2 is 3; the Real and Number forms give 3.5.
void ZRArithmeticEvalIntegerOverInteger(int32_t left, int32_t right, int32_t* outValue)
{
    EvalIntegers(left, right, outValue, DivideIntegers);
}

void ZRArithmeticEvalRealOverReal(double left, double right, double* outValue)
{
    *outValue = left / right;
}

void ZRArithmeticEvalNumberOverNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue)
{
    EvalNumbers(left, right, outValue, kOver);
}

void ZRArithmeticEvalIntegerModInteger(int32_t left, int32_t right, int32_t* outValue)
{
    EvalIntegers(left, right, outValue, ModIntegers);
}

// fmod keeps the sign of left, in line with ModIntegers: -7.5 mod 2 is -1.5. A zero divisor gives
// NaN.
void ZRArithmeticEvalRealModReal(double left, double right, double* outValue)
{
    *outValue = std::fmod(left, right);
}

void ZRArithmeticEvalNumberModNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue)
{
    EvalNumbers(left, right, outValue, kMod);
}

// Raises on a zero divisor, where the Real and Number forms answer NaN.
void ZRArithmeticEvalIntegerWrapInteger(int32_t left, int32_t right, int32_t* outValue)
{
    EvalIntegers(left, right, outValue, WrapIntegers);
}

void ZRArithmeticEvalRealWrapReal(double left, double right, double* outValue)
{
    *outValue = WrapReals(left, right);
}

void ZRArithmeticEvalNumberWrapNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue)
{
    EvalNumbers(left, right, outValue, WrapReals);
}

// --- Comparisons. The Number variants compare doubles, so any comparison with NaN is false but
// the not-equal test.

void ZRArithmeticEvalIntegerIsGreaterThanInteger(int32_t left, int32_t right, bool* outValue)
{
    *outValue = left > right;
}

void ZRArithmeticEvalRealIsGreaterThanReal(double left, double right, bool* outValue)
{
    *outValue = left > right;
}

// A double holds every 32-bit integer exactly, so comparing integer numbers this way loses
// nothing.
void ZRArithmeticEvalNumberIsGreaterThanNumber(ZRNumberRef left, ZRNumberRef right, bool* outValue)
{
    *outValue = ZRNumberFetchAsReal(left) > ZRNumberFetchAsReal(right);
}

void ZRArithmeticEvalIntegerIsGreaterThanOrEqualToInteger(int32_t left, int32_t right, bool* outValue)
{
    *outValue = left >= right;
}

void ZRArithmeticEvalRealIsGreaterThanOrEqualToReal(double left, double right, bool* outValue)
{
    *outValue = left >= right;
}

void ZRArithmeticEvalNumberIsGreaterThanOrEqualToNumber(ZRNumberRef left, ZRNumberRef right, bool* outValue)
{
    *outValue = ZRNumberFetchAsReal(left) >= ZRNumberFetchAsReal(right);
}

void ZRArithmeticEvalIntegerIsLessThanInteger(int32_t left, int32_t right, bool* outValue)
{
    *outValue = left < right;
}

void ZRArithmeticEvalRealIsLessThanReal(double left, double right, bool* outValue)
{
    *outValue = left < right;
}

void ZRArithmeticEvalNumberIsLessThanNumber(ZRNumberRef left, ZRNumberRef right, bool* outValue)
{
    *outValue = ZRNumberFetchAsReal(left) < ZRNumberFetchAsReal(right);
}

void ZRArithmeticEvalIntegerIsLessThanOrEqualToInteger(int32_t left, int32_t right, bool* outValue)
{
    *outValue = left <= right;
}

void ZRArithmeticEvalRealIsLessThanOrEqualToReal(double left, double right, bool* outValue)
{
    *outValue = left <= right;
}

void ZRArithmeticEvalNumberIsLessThanOrEqualToNumber(ZRNumberRef left, ZRNumberRef right, bool* outValue)
{
    *outValue = ZRNumberFetchAsReal(left) <= ZRNumberFetchAsReal(right);
}

void ZRArithmeticEvalEqualToInteger(int32_t left, int32_t right, bool* outValue)
{
    *outValue = left == right;
}

// Exact comparison with no tolerance: 0.1 + 0.2 is not equal to 0.3.
void ZRArithmeticEvalEqualToReal(double left, double right, bool* outValue)
{
    *outValue = left == right;
}

// How a number is stored does not matter: the integer 2 equals the real 2.0.
void ZRArithmeticEvalEqualToNumber(ZRNumberRef left, ZRNumberRef right, bool* outValue)
{
    *outValue = ZRNumberFetchAsReal(left) == ZRNumberFetchAsReal(right);
}

void ZRArithmeticEvalNotEqualToInteger(int32_t left, int32_t right, bool* outValue)
{
    *outValue = left != right;
}

void ZRArithmeticEvalNotEqualToReal(double left, double right, bool* outValue)
{
    *outValue = left != right;
}

void ZRArithmeticEvalNotEqualToNumber(ZRNumberRef left, ZRNumberRef right, bool* outValue)
{
    *outValue = ZRNumberFetchAsReal(left) != ZRNumberFetchAsReal(right);
}

// --- Unary operators.

void ZRArithmeticEvalPlusInteger(int32_t operand, int32_t* outValue)
{
    *outValue = operand;
}

void ZRArithmeticEvalPlusReal(double operand, double* outValue)
{
    *outValue = operand;
}

// Hands back the same number with a reference for the caller, so an integer stays an integer,
// unlike in the binary Number operators.
void ZRArithmeticEvalPlusNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    *outValue = ZRRetain(operand);
}

// Negating the minimum would overflow, so it is refused before the minus is applied and *outValue
// is left alone.
void ZRArithmeticEvalMinusInteger(int32_t operand, int32_t* outValue)
{
    if (operand == kMinInteger) [[unlikely]] {
        ZRLibraryThrow(ZRLibraryError::kIntegerOverflow);
        return;
    }
    *outValue = -operand;
}

void ZRArithmeticEvalMinusReal(double operand, double* outValue)
{
    *outValue = -operand;
}

// Keeps an integer an integer where the result fits. The minimum integer does not raise here as it
// does in the Integer variant: it goes through the double branch and gives the real 2147483648.
void ZRArithmeticEvalMinusNumber(ZRNumberRef operand, ZRNumberRef* outValue)
{
    if (ZRNumberIsInteger(operand) && ZRNumberFetchAsInteger(operand) != kMinInteger)
        ZRNumberCreateWithInteger(-ZRNumberFetchAsInteger(operand), outValue);
    else
        ZRNumberCreateWithReal(-ZRNumberFetchAsReal(operand), outValue);
}

// --- Conversions.

ZRStringRef ZRArithmeticExecFormatNumberAsString(ZRNumberRef target)
{
    // Set only when FormatNumber succeeds, so it must not be read on the failure path; the caller
    // then gets nullptr.
    ZRStringRef text;
    return FormatNumber(target, &text) ? text : nullptr;
}

void ZRArithmeticEvalNumberFormattedAsString(ZRNumberRef target, ZRStringRef* outValue)
{
    FormatNumber(target, outValue);
}

// Two kinds of nothing come back: the null value for text that is not a number, and nullptr when
// the number could not be created. The caller owns a result that is not nullptr.
ZRValueRef ZRArithmeticExecParseStringAsNumber(ZRStringRef target)
{
    ZRValueRef number;
    return ParseNumber(target, &number) ? number : nullptr;
}

void ZRArithmeticEvalStringParsedAsNumber(ZRStringRef target, ZRValueRef* outValue)
{
    ParseNumber(target, outValue);
}

// Returns nullptr if any element is not a string; text elements that are not numbers show up as
// null values in the returned list.
ZRValueRef ZRArithmeticExecParseListOfStringAsListOfNumber(ZRProperListRef target)
{
    ZRValueRef list;
    return ParseList(target, &list) ? list : nullptr;
}

// The same parse through an out parameter: on failure *outValue is not written.
void ZRArithmeticEvalListOfStringParsedAsListOfNumber(ZRProperListRef target, ZRValueRef* outValue)
{
    ParseList(target, outValue);
}
