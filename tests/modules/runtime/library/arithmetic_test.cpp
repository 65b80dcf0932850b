/*
 * Checks 32-bit integer, real and number arithmetic, then the formatting of numbers as text and
 * the parsing of text back to numbers. Eval calls write through a pointer passed last, while Exec
 * calls change a target in place or hand back a new reference. Failures are not returned by the
 * calls: a test reads them with TakeError and then looks at the output slot, which must be
 * unchanged after a failed integer operation. Integer overflow is an error, real arithmetic
 * follows IEEE, and two-operand number arithmetic gives reals even for integer operands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library_test_support.h"
#include "modules/standard_library.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
// Preloaded into output slots so that a write on failure shows up. No expected result in the
// tables equals it, so it cannot be mistaken for an answer.
constexpr int32_t kUntouched = 12345;

using IntegerOperator = void (*)(int32_t, int32_t, int32_t*);

// Runs each operator at the edges of the int32 range, where the exact answer either just fits or
// must be reported as an error.
TEST(Arithmetic, IntegerOperatorsAreExactOrRaise)
{
    struct Case {
        const char* name;
        IntegerOperator op;
        int32_t left;
        int32_t right;
        // Ignored when error is not empty; those rows put 0 here.
        int32_t result;
        const char* error;
    };
    // Over truncates toward zero and mod takes the sign of the left operand, so -7 over 2 is -3
    // and -7 mod 3 is -1. The smallest integer over -1 overflows, yet its mod by -1 is 0 and must
    // succeed. 65536 times 65536 is 2^32, whose low 32 bits are 0, so a wrapped product would look
    // harmless. The wrap rows fit ((left - 1) mod right) + 1 for left >= 0, mirrored for negative
    // left: 3 wrap 3 is 3, -3 wrap 3 is -3, 0 wrap 3 is 0, but 0 wrap 1 is 1.
    static const Case kCases[] = {
        {"plus", ZRArithmeticEvalIntegerPlusInteger, 1, 2, 3, ""},
        {"plus", ZRArithmeticEvalIntegerPlusInteger, kMax, 1, 0, "integer overflow"},
        {"plus", ZRArithmeticEvalIntegerPlusInteger, kMin, -1, 0, "integer overflow"},
        {"plus", ZRArithmeticEvalIntegerPlusInteger, kMin, kMax, -1, ""},
        {"minus", ZRArithmeticEvalIntegerMinusInteger, kMin, 1, 0, "integer overflow"},
        {"minus", ZRArithmeticEvalIntegerMinusInteger, 0, kMin, 0, "integer overflow"},
        {"minus", ZRArithmeticEvalIntegerMinusInteger, -1, kMax, kMin, ""},
        {"times", ZRArithmeticEvalIntegerTimesInteger, 5, -2, -10, ""},
        {"times", ZRArithmeticEvalIntegerTimesInteger, 65536, 65536, 0, "integer overflow"},
        {"times", ZRArithmeticEvalIntegerTimesInteger, -1, kMin, 0, "integer overflow"},
        {"times", ZRArithmeticEvalIntegerTimesInteger, -65536, 32768, kMin, ""},
        {"over", ZRArithmeticEvalIntegerOverInteger, 7, 2, 3, ""},
        {"over", ZRArithmeticEvalIntegerOverInteger, -7, 2, -3, ""},
        {"over", ZRArithmeticEvalIntegerOverInteger, 1, 0, 0, "division by zero"},
        {"over", ZRArithmeticEvalIntegerOverInteger, kMin, -1, 0, "integer overflow"},
        {"mod", ZRArithmeticEvalIntegerModInteger, 7, -3, 1, ""},
        {"mod", ZRArithmeticEvalIntegerModInteger, -7, 3, -1, ""},
        {"mod", ZRArithmeticEvalIntegerModInteger, kMin, -1, 0, ""},
        {"mod", ZRArithmeticEvalIntegerModInteger, 5, 0, 0, "division by zero"},
        {"wrap", ZRArithmeticEvalIntegerWrapInteger, 7, 3, 1, ""},
        {"wrap", ZRArithmeticEvalIntegerWrapInteger, 3, 3, 3, ""},
        {"wrap", ZRArithmeticEvalIntegerWrapInteger, -1, 3, -1, ""},
        {"wrap", ZRArithmeticEvalIntegerWrapInteger, -3, 3, -3, ""},
        {"wrap", ZRArithmeticEvalIntegerWrapInteger, 0, 3, 0, ""},
        {"wrap", ZRArithmeticEvalIntegerWrapInteger, 0, 1, 1, ""},
        {"wrap", ZRArithmeticEvalIntegerWrapInteger, 7, -3, 1, ""},
        {"wrap", ZRArithmeticEvalIntegerWrapInteger, kMin, 1, -1, ""},
        {"wrap", ZRArithmeticEvalIntegerWrapInteger, kMin, kMin, kMin, ""},
        {"wrap", ZRArithmeticEvalIntegerWrapInteger, kMax, kMin, kMax, ""},
        {"wrap", ZRArithmeticEvalIntegerWrapInteger, 4, 0, 0, "division by zero"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.name << " " << c.right);
        int32_t result = kUntouched;
        c.op(c.left, c.right, &result);
        EXPECT_EQ(TakeError(), c.error);
        // A failed operator must not write, so the slot still holds the sentinel rather than a
        // wrapped or zero result.
        EXPECT_EQ(result, *c.error != '\0' ? kUntouched : c.result);
    }
}

// The Exec forms read and write the same variable, so a failure must leave the old value there.
// Argument order differs: add and subtract take the target last, multiply and divide take it
// first.
TEST(Arithmetic, IntegerStatementsLeaveTheTargetOnFailure)
{
    int32_t target = kMax;
    ZRArithmeticExecAddIntegerToInteger(1, &target);
    EXPECT_EQ(TakeError(), "integer overflow");
    EXPECT_EQ(target, kMax);
    // Subtracting -1 adds 1 to the largest integer. The target still holds that value only because
    // the failed add before it stored nothing.
    ZRArithmeticExecSubtractIntegerFromInteger(-1, &target);
    EXPECT_EQ(TakeError(), "integer overflow");
    ZRArithmeticExecMultiplyIntegerByInteger(&target, 2);
    EXPECT_EQ(TakeError(), "integer overflow");
    ZRArithmeticExecDivideIntegerByInteger(&target, 0);
    EXPECT_EQ(TakeError(), "division by zero");
    EXPECT_EQ(target, kMax);

    // 5 times -2 is -10, plus 3 is -7, over 2 is -3, minus 10 is -13. Rounding the division down
    // would give -4 and end at -14.
    target = 5;
    ZRArithmeticExecMultiplyIntegerByInteger(&target, -2);
    ZRArithmeticExecAddIntegerToInteger(3, &target);
    ZRArithmeticExecDivideIntegerByInteger(&target, 2);
    ZRArithmeticExecSubtractIntegerFromInteger(10, &target);
    // One read covers the four statements above, and it also shows that the earlier errors were
    // cleared when they were taken.
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(target, -13);

    // The negation of the smallest integer is 2147483648, one more than an int32_t can hold.
    int32_t negated = kUntouched;
    ZRArithmeticEvalMinusInteger(kMin, &negated);
    EXPECT_EQ(TakeError(), "integer overflow");
    EXPECT_EQ(negated, kUntouched);
}

// Division by zero and NaN operands are ordinary results for reals, so this test expects no error
// at its end.
TEST(Arithmetic, RealOperatorsFollowIeee)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double value = 0;
    ZRArithmeticEvalRealOverReal(1, 0, &value);
    EXPECT_EQ(value, std::numeric_limits<double>::infinity());
    ZRArithmeticEvalRealModReal(1, 0, &value);
    // NaN compares unequal even to itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(value));
    ZRArithmeticEvalRealModReal(-7, 3, &value);
    EXPECT_EQ(value, -1);

    struct WrapCase {
        double left;
        double right;
        double result;
    };
    // Same rule as the integer wrap, with fractions: 5.5 wrap 2 is (4.5 mod 2) + 1 = 1.5. The
    // operands and results are exact in binary, which lets the loop compare without a tolerance.
    static constexpr WrapCase kWraps[] = {
        {7, 3, 1}, {3, 3, 3}, {-1, 3, -1}, {0, 3, 0}, {0, 1, 1}, {5.5, 2, 1.5}, {-5.5, 2, -1.5}, {7, -3, 1},
    };
    for (const WrapCase& c : kWraps) {
        SCOPED_TRACE(testing::Message() << c.left << " wrap " << c.right);
        ZRArithmeticEvalRealWrapReal(c.left, c.right, &value);
        EXPECT_EQ(value, c.result);
    }

    // The expected answers alternate from this starting value, so a comparison that wrote nothing
    // would leave the wrong answer behind and fail.
    bool answer = true;
    ZRArithmeticEvalEqualToReal(nan, nan, &answer);
    EXPECT_FALSE(answer);
    ZRArithmeticEvalNotEqualToReal(nan, nan, &answer);
    EXPECT_TRUE(answer);
    ZRArithmeticEvalRealIsLessThanOrEqualToReal(nan, 1, &answer);
    EXPECT_FALSE(answer);
    EXPECT_EQ(TakeError(), "");
}

TEST(Arithmetic, NumberOperatorsMakeReals)
{
    using NumberOperator = void (*)(ZRNumberRef, ZRNumberRef, ZRNumberRef*);
    struct Case {
        NumberOperator op;
        double left;
        double right;
        double result;
    };
    // Results beyond the int32 range are listed on purpose: 2147483647 plus 1 must be 2147483648,
    // not an overflow error. Dividing -1 by 0 gives negative infinity.
    static const Case kCases[] = {
        {ZRArithmeticEvalNumberPlusNumber, 1, 2, 3},
        {ZRArithmeticEvalNumberPlusNumber, 2147483647, 1, 2147483648.0},
        {ZRArithmeticEvalNumberMinusNumber, -2147483648.0, 1, -2147483649.0},
        {ZRArithmeticEvalNumberTimesNumber, 65536, 65536, 4294967296.0},
        {ZRArithmeticEvalNumberOverNumber, 1, 4, 0.25},
        {ZRArithmeticEvalNumberOverNumber, -1, 0, -std::numeric_limits<double>::infinity()},
        {ZRArithmeticEvalNumberModNumber, 7, -3, 1},
        {ZRArithmeticEvalNumberWrapNumber, -1, 3, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.left << " and " << c.right);
        // Both columns must stay within the int32 range, since converting a double outside it is
        // undefined. The rows hold whole values in that range, so the operands go in as integers
        // and a real result is the operator's own doing.
        ZRAutoRef<ZRNumberRef> left = Integer(int32_t(c.left)), right = Integer(int32_t(c.right));
        if (c.left != double(int32_t(c.left)))
            left = Real(c.left);
        ZRAutoRef<ZRNumberRef> result;
        c.op(left.Get(), right.Get(), result.Out());
        ASSERT_TRUE(result);
        EXPECT_TRUE(ZRNumberIsReal(result.Get()));
        EXPECT_EQ(ZRNumberFetchAsReal(result.Get()), c.result);
    }
}

TEST(Arithmetic, NumberStatementsReplaceTheTarget)
{
    // Take hands the reference to a plain variable, because the statements replace what the slot
    // holds. The test then owns whatever ends up there and releases it itself.
    ZRNumberRef target = Integer(10).Take();
    ZRAutoRef<ZRNumberRef> three = Integer(3);
    ZRArithmeticExecAddNumberToNumber(three.Get(), &target);
    ZRArithmeticExecMultiplyNumberByNumber(&target, three.Get());
    ZRArithmeticExecSubtractNumberFromNumber(three.Get(), &target);
    ZRArithmeticExecDivideNumberByNumber(&target, three.Get());
    // 10 plus 3 is 13, times 3 is 39, minus 3 is 36, over 3 is 12.
    EXPECT_EQ(ZRNumberFetchAsReal(target), 12);
    // A count of one means the last result belongs to this slot alone, with no extra retain left
    // by the statements.
    EXPECT_EQ(ZRValueGetRetainCount(target), 1u);
    ZRValueRelease(target);
}

TEST(Arithmetic, UnaryNumberOperatorsKeepIntegers)
{
    ZRAutoRef<ZRNumberRef> five = Integer(5), result;
    ZRArithmeticEvalPlusNumber(five.Get(), result.Out());
    // Unary plus gives back the same object, not an equal copy.
    EXPECT_EQ(result.Get(), five.Get());
    ZRArithmeticEvalMinusNumber(five.Get(), result.Out());
    EXPECT_TRUE(ZRNumberIsInteger(result.Get()));
    EXPECT_EQ(ZRNumberFetchAsInteger(result.Get()), -5);

    // The negation of this integer has no int32 form, so the result moves to a real instead of
    // raising the error the integer operator gives.
    ZRAutoRef<ZRNumberRef> smallest = Integer(kMin);
    ZRArithmeticEvalMinusNumber(smallest.Get(), result.Out());
    EXPECT_EQ(ZRNumberFetchAsReal(result.Get()), 2147483648.0);
    ZRAutoRef<ZRNumberRef> half = Real(0.5);
    ZRArithmeticEvalMinusNumber(half.Get(), result.Out());
    EXPECT_EQ(ZRNumberFetchAsReal(result.Get()), -0.5);
}

TEST(Arithmetic, FormattedRealsParseBackExactly)
{
    ZRAutoRef<ZRNumberRef> one = Integer(1), two = Integer(2), sum;
    ZRArithmeticEvalNumberPlusNumber(one.Get(), two.Get(), sum.Out());
    ZRAutoRef<ZRStringRef> text(ZRArithmeticExecFormatNumberAsString(sum.Get()));
    // The sum is a real, but a whole value is written without a decimal point.
    EXPECT_EQ(Utf8Of(text.Get()), "3");

    ZRAutoRef<ZRNumberRef> tenth = Real(0.1), fifth = Real(0.2);
    ZRArithmeticEvalNumberPlusNumber(tenth.Get(), fifth.Get(), sum.Out());
    ZRArithmeticEvalNumberFormattedAsString(sum.Get(), text.Out());
    EXPECT_EQ(Utf8Of(text.Get()), "0.3");
    ZRAutoRef<ZRValueRef> parsed;
    ZRArithmeticEvalStringParsedAsNumber(text.Get(), parsed.Out());
    ASSERT_EQ(ZRValueGetTypeCode(parsed.Get()), kZRValueTypeCodeNumber);
    // The sum of 0.1 and 0.2 is not the double nearest to 0.3, yet it must come back exactly from
    // a string that reads 0.3. The string therefore has to carry more than its visible characters,
    // and the test must parse that very string object.
    EXPECT_EQ(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(parsed.Get())), 0.1 + 0.2);

    ZRAutoRef<ZRNumberRef> integer = Integer(-42);
    text.Reset(ZRArithmeticExecFormatNumberAsString(integer.Get()));
    EXPECT_EQ(Utf8Of(text.Get()), "-42");
}

TEST(Arithmetic, ParsingTextGivesNumbersOrNothing)
{
    struct Case {
        const char* text;
        bool isNumber;
        double value;
    };
    static constexpr Case kCases[] = {
        {"abc", false, 0}, {"12", true, 12}, {" 1.5 ", true, 1.5}, {"", false, 0}, {"1e3", true, 1000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRAutoRef<ZRStringRef> text = Text(c.text);
        ZRAutoRef<ZRValueRef> parsed(ZRArithmeticExecParseStringAsNumber(text.Get()));
        if (!c.isNumber) {
            // Text that is not a number gives the null value and no type to inspect, so the loop
            // moves on.
            EXPECT_EQ(parsed.Get(), kZRNull);
            continue;
        }
        ASSERT_EQ(ZRValueGetTypeCode(parsed.Get()), kZRValueTypeCodeNumber);
        EXPECT_TRUE(ZRNumberIsReal(static_cast<ZRNumberRef>(parsed.Get())));
        EXPECT_EQ(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(parsed.Get())), c.value);
    }

    ZRAutoRef<ZRStringRef> one = Text("1"), x = Text("x"), two = Text("2");
    ZRAutoRef<ZRProperListRef> strings = ListOf({one.Get(), x.Get(), two.Get()});
    ZRAutoRef<ZRValueRef> numbers;
    ZRArithmeticEvalListOfStringParsedAsListOfNumber(strings.Get(), numbers.Out());
    ASSERT_EQ(ZRValueGetTypeCode(numbers.Get()), kZRValueTypeCodeProperList);
    ZRProperListRef parsedList = static_cast<ZRProperListRef>(numbers.Get());
    ASSERT_EQ(ZRProperListGetLength(parsedList), 3u);
    EXPECT_EQ(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(ZRProperListFetchElementAtIndex(parsedList, 0))), 1);
    // An element that does not parse becomes null in its own place, which keeps the length at 3
    // and the later indexes aligned.
    EXPECT_EQ(ZRProperListFetchElementAtIndex(parsedList, 1), kZRNull);
    EXPECT_EQ(ZRNumberFetchAsReal(static_cast<ZRNumberRef>(ZRProperListFetchElementAtIndex(parsedList, 2))), 2);

    ZRAutoRef<ZRNumberRef> number = Integer(1);
    // A non-string element fails the whole list: the call gives an empty reference and an error,
    // unlike unparseable text, which only gives null.
    ZRAutoRef<ZRProperListRef> mixed = ListOf({one.Get(), number.Get()});
    ZRAutoRef<ZRValueRef> none(ZRArithmeticExecParseListOfStringAsListOfNumber(mixed.Get()));
    EXPECT_FALSE(none);
    EXPECT_EQ(TakeError(), "not a list of string");
}

}  // namespace
