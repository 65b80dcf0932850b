/*
 * Runs the real, number and base-conversion functions of the math module, plus rounding and pi
 * from the foundation, against tables of inputs and expected results, some of them pulled in from
 * math_oracle.inc. The functions write through an out pointer and report failure as a pending
 * error. The tests therefore load the output with a known value, call, collect the error, and then
 * see whether the output changed. An error has to be taken before the next call, or it would be
 * charged to the wrong case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundation/type_info.h"
#include "library_test_support.h"
#include "modules/standard_library.h"

namespace {

#include "math_oracle.inc"

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Loaded into an output before a call; finding it there afterwards shows that the function wrote
// nothing.
constexpr double kUntouched = 4242;
constexpr const char* kDomainError = "mathematical function domain error";

// The math module as linking leaves it: its error type made.
class Math : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ZRMathModuleInitialize()); }
    void TearDown() override { ZRMathModuleFinalize(); }
};

using RealUnary = void (*)(double, double*);
using RealBinary = void (*)(double, double, double*);

// Scans the table in order and returns null for an unlisted name. The caller uses the result
// without a check, so a new unary name in kFunctionCases needs an entry here too.
RealUnary UnaryNamed(const std::string& name)
{
    static const struct {
        const char* name;
        RealUnary function;
    } kFunctions[] = {
        {"log10", ZRMathEvalBase10LogReal}, {"log", ZRMathEvalNaturalLogReal}, {"asin", ZRMathEvalAsinReal},
        {"acos", ZRMathEvalAcosReal},       {"exp", ZRMathEvalExpReal},        {"sin", ZRMathEvalSinReal},
        {"cos", ZRMathEvalCosReal},         {"tan", ZRMathEvalTanReal},        {"atan", ZRMathEvalAtanReal},
    };
    for (const auto& f : kFunctions) {
        if (name == f.name)
            return f.function;
    }
    return nullptr;
}

TEST_F(Math, FunctionsAgreeWithPython)
{
    for (const FunctionCase& c : kFunctionCases) {
        SCOPED_TRACE(testing::Message() << c.name << "(" << c.left << ", " << c.right << ")");
        double value = kUntouched;
        if (std::string(c.name) == "pow")
            ZRMathEvalRealToPowerOfReal(c.left, c.right, &value);
        else if (std::string(c.name) == "atan2")
            ZRMathEvalAtan2Real(c.left, c.right, &value);
        else
            UnaryNamed(c.name)(c.left, &value);
        EXPECT_EQ(TakeError(), c.domainError ? kDomainError : "");
        // A refused call must leave the output alone. Otherwise EXPECT_DOUBLE_EQ allows four units
        // in the last place, since math libraries may round the last bits differently.
        if (c.domainError)
            EXPECT_EQ(value, kUntouched);
        else
            EXPECT_DOUBLE_EQ(value, c.value);
    }
}

TEST_F(Math, DomainErrorsAndIeeeResults)
{
    struct Case {
        const char* what;
        // Unary functions fit this type through captureless lambdas that drop the second operand,
        // which is why their rows carry 0 on the right.
        RealBinary function;
        double left;
        double right;
        double value;
        bool error;
    };
    // Infinity and NaN count as answers, not errors: 0 ^ -1 gives infinity and exp 1000 overflows
    // to it. An error is expected for -8 ^ 1/3, because the exponent is not a whole number and the
    // power is not real, and for ln -1, while sqrt -1 just gives NaN.
    static const Case kCases[] = {
        {"0 ^ -1", ZRMathEvalRealToPowerOfReal, 0, -1, kInfinity, false},
        {"-8 ^ 1/3", ZRMathEvalRealToPowerOfReal, -8, 1.0 / 3, 0, true},
        {"NaN ^ 0", ZRMathEvalRealToPowerOfReal, kNaN, 0, 1, false},
        {"2 ^ NaN", ZRMathEvalRealToPowerOfReal, 2, kNaN, kNaN, false},
        {"ln -1", [](double x, double, double* out) { ZRMathEvalNaturalLogReal(x, out); }, -1, 0, 0, true},
        {"ln 0", [](double x, double, double* out) { ZRMathEvalNaturalLogReal(x, out); }, 0, 0, -kInfinity, false},
        {"log10 0", [](double x, double, double* out) { ZRMathEvalBase10LogReal(x, out); }, 0, 0, -kInfinity, false},
        {"ln NaN", [](double x, double, double* out) { ZRMathEvalNaturalLogReal(x, out); }, kNaN, 0, kNaN, false},
        {"sqrt -1", [](double x, double, double* out) { ZRMathEvalSqrtReal(x, out); }, -1, 0, kNaN, false},
        {"asin 2", [](double x, double, double* out) { ZRMathEvalAsinReal(x, out); }, 2, 0, 0, true},
        {"acos -1.5", [](double x, double, double* out) { ZRMathEvalAcosReal(x, out); }, -1.5, 0, 0, true},
        {"exp 1000", [](double x, double, double* out) { ZRMathEvalExpReal(x, out); }, 1000, 0, kInfinity, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        double value = kUntouched;
        c.function(c.left, c.right, &value);
        ZRAutoRef<ZRErrorRef> error;
        // Catching, rather than TakeError, hands over the error object, so its type can be checked
        // as well as its message.
        bool raised = ZRErrorCatch(error.Out());
        EXPECT_EQ(raised, c.error);
        if (raised) {
            EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRMathDomainErrorTypeInfo);
            EXPECT_EQ(Utf8Of(ZRErrorGetMessage(error.Get())), kDomainError);
            EXPECT_EQ(value, kUntouched);
        } else if (std::isnan(c.value)) {
            // NaN is unequal even to itself, so EXPECT_EQ would fail on a correct result.
            EXPECT_TRUE(std::isnan(value));
        } else {
            EXPECT_EQ(value, c.value);
        }
    }

    ZRAutoRef<ZRNumberRef> minusOne = Integer(-1), result;
    ZRMathEvalNaturalLogNumber(minusOne.Get(), result.Out());
    EXPECT_EQ(TakeError(), kDomainError);
    EXPECT_FALSE(result);
    ZRMathEvalSqrtNumber(minusOne.Get(), result.Out());
    EXPECT_TRUE(std::isnan(ZRNumberFetchAsReal(result.Get())));
}

TEST_F(Math, BaseConversionsAgreeWithPython)
{
    for (const ToBase10Case& c : kToBase10Cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" in base " << c.base);
        ZRAutoRef<ZRStringRef> text = Text(c.text);
        int32_t value = 7;
        ZRMathEvalConvertToBase10(text.Get(), c.base, &value);
        EXPECT_EQ(TakeError(), c.error);
        EXPECT_EQ(value, *c.error != '\0' ? 7 : c.value);
    }
    for (const FromBase10Case& c : kFromBase10Cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in base " << c.base);
        ZRAutoRef<ZRStringRef> text;
        ZRMathEvalConvertFromBase10(c.value, c.base, text.Out());
        ASSERT_TRUE(text);
        EXPECT_EQ(Utf8Of(text.Get()), c.text);

        // Going through decimal text must give the same digits as converting the integer directly.
        ZRAutoRef<ZRStringRef> decimal = Text(std::to_string(c.value)), converted;
        ZRMathEvalConvertBase(decimal.Get(), 10, c.base, converted.Out());
        EXPECT_EQ(Utf8Of(converted.Get()), c.text);
    }
}

TEST_F(Math, BaseConversionEdges)
{
    struct Case {
        const char* text;
        int32_t source;
        int32_t target;
        const char* converted;
        const char* error;
    };
    // Text to text conversion reaches past the signed range: ffffffff in base 16 comes out as 32
    // ones, while 100000000, one more, overflows. Letters are read in either case, a trailing
    // space or a digit too large for the base is refused, and a sign with no digits reads as 0.
    // With both bases wrong, as in z from 1 to 33, the source base is reported.
    static constexpr Case kCases[] = {
        {"ff", 16, 10, "255", ""},
        {"FF", 16, 10, "255", ""},
        {"-80000000", 16, 10, "-2147483648", ""},
        {"ffffffff", 16, 2, "11111111111111111111111111111111", ""},
        {"100000000", 16, 10, "", "integer overflow, or invalid character in source"},
        {"12 ", 10, 16, "", "integer overflow, or invalid character in source"},
        {"2", 2, 10, "", "integer overflow, or invalid character in source"},
        {"-", 10, 10, "0", ""},
        {"vv", 32, 10, "1023", ""},
        {"1", 1, 10, "", "source base must be between 2 and 32"},
        {"1", 33, 10, "", "source base must be between 2 and 32"},
        {"1", 10, 33, "", "destination base must be between 2 and 32"},
        {"z", 1, 33, "", "source base must be between 2 and 32"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " from " << c.source << " to " << c.target);
        ZRAutoRef<ZRStringRef> text = Text(c.text), converted;
        ZRMathEvalConvertBase(text.Get(), c.source, c.target, converted.Out());
        EXPECT_EQ(TakeError(), c.error);
        EXPECT_EQ(converted ? Utf8Of(converted.Get()) : "", c.converted);
    }

    // 80000000 in base 16 is 2147483648, one above the largest int32_t, so the integer output
    // refuses a value that the text conversion has room for.
    ZRAutoRef<ZRStringRef> over = Text("80000000"), text;
    int32_t value = 7;
    ZRMathEvalConvertToBase10(over.Get(), 16, &value);
    EXPECT_EQ(TakeError(), "integer overflow");
    EXPECT_EQ(value, 7);
    ZRMathEvalConvertFromBase10(255, 16, text.Out());
    EXPECT_EQ(Utf8Of(text.Get()), "FF");
    ZRMathEvalConvertFromBase10(-5, 2, text.Out());
    EXPECT_EQ(Utf8Of(text.Get()), "-101");
    ZRMathEvalConvertFromBase10(0, 7, text.Out());
    EXPECT_EQ(Utf8Of(text.Get()), "0");
    ZRMathEvalConvertFromBase10(1, 1, text.Out());
    EXPECT_EQ(TakeError(), "destination base must be between 2 and 32");
}

TEST_F(Math, MagnitudesExtremesAndTruncation)
{
    int32_t integer = 7;
    // The magnitude 2147483648 does not fit in int32_t, so this is an error and the 7 stays.
    ZRMathEvalAbsInteger(std::numeric_limits<int32_t>::min(), &integer);
    EXPECT_EQ(TakeError(), "integer overflow");
    EXPECT_EQ(integer, 7);
    ZRMathEvalAbsInteger(-5, &integer);
    EXPECT_EQ(integer, 5);

    ZRAutoRef<ZRNumberRef> smallest = Integer(std::numeric_limits<int32_t>::min()), minusThree = Integer(-3), result;
    // A number can change kind, so the same magnitude comes back as a real here, whereas -3 stays
    // an integer.
    ZRMathEvalAbsNumber(smallest.Get(), result.Out());
    EXPECT_EQ(ZRNumberFetchAsReal(result.Get()), 2147483648.0);
    ZRMathEvalAbsNumber(minusThree.Get(), result.Out());
    EXPECT_TRUE(ZRNumberIsInteger(result.Get()));
    EXPECT_EQ(ZRNumberFetchAsInteger(result.Get()), 3);
    ZRAutoRef<ZRNumberRef> minusTwoPointSeven = Real(-2.7);
    ZRMathEvalTruncNumber(minusTwoPointSeven.Get(), result.Out());
    EXPECT_EQ(ZRNumberFetchAsReal(result.Get()), -2);
    // An integer has nothing to cut off and the very same object comes back, hence the pointer
    // comparison.
    ZRMathEvalTruncNumber(minusThree.Get(), result.Out());
    EXPECT_EQ(result.Get(), minusThree.Get());

    double real = 0;
    // The order of operands matters with NaN: in both calls the second operand is the result, as
    // happens when a comparison with NaN is false.
    ZRMathEvalMinReal(kNaN, 1, &real);
    EXPECT_EQ(real, 1);
    ZRMathEvalMaxReal(1, kNaN, &real);
    EXPECT_TRUE(std::isnan(real));
    // -0.0 == 0.0 holds, so only the sign bit shows that the sign was removed.
    ZRMathEvalAbsReal(-0.0, &real);
    EXPECT_FALSE(std::signbit(real));

    ZRAutoRef<ZRNumberRef> one = Integer(1), two = Integer(2), three = Integer(3), nan = Real(kNaN);
    ZRAutoRef<ZRStringRef> text = Text("1");
    struct Case {
        ZRAutoRef<ZRProperListRef> list;
        double min;
        double max;
        const char* error;
    };
    // A leading NaN stays the result for both ends, because no later number compares as smaller or
    // larger, but a NaN further on is passed over: 2, NaN, 3 gives 2 and 3.
    Case cases[] = {
        {ListOf({three.Get(), one.Get(), one.Get(), two.Get()}), 1, 3, ""},
        {ListOf({nan.Get(), one.Get()}), kNaN, kNaN, ""},
        {ListOf({two.Get(), nan.Get(), three.Get()}), 2, 3, ""},
        {ListOf({}), 0, 0, "list must be non-empty"},
        {ListOf({one.Get(), text.Get()}), 0, 0, "list must be numeric"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(Describe(c.list.Get()));
        ZRAutoRef<ZRNumberRef> minimum, maximum;
        ZRMathEvalMinList(c.list.Get(), minimum.Out());
        EXPECT_EQ(TakeError(), c.error);
        ZRMathEvalMaxList(c.list.Get(), maximum.Out());
        EXPECT_EQ(TakeError(), c.error);
        if (*c.error != '\0') {
            EXPECT_FALSE(minimum);
            continue;
        }
        EXPECT_EQ(std::isnan(c.min), std::isnan(ZRNumberFetchAsReal(minimum.Get())));
        if (!std::isnan(c.min)) {
            EXPECT_EQ(ZRNumberFetchAsReal(minimum.Get()), c.min);
            EXPECT_EQ(ZRNumberFetchAsReal(maximum.Get()), c.max);
        }
    }
}

TEST_F(Math, RandomNumbersLieInTheUnitInterval)
{
    for (int i = 0; i < 100; ++i) {
        double value = -1;
        ZRMathEvalRandomReal(&value);
        EXPECT_GE(value, 0);
        EXPECT_LT(value, 1);
    }
}

TEST(MathFoundation, RoundingHalvesAwayFromZero)
{
    struct Case {
        double value;
        double rounded;
        double floor;
        double ceiling;
    };
    // Columns are value, rounded, floor and ceiling. A half goes away from zero, so 2.5 gives 3
    // and -2.5 gives -3, and a negative value that rounds to zero keeps its sign as -0.0.
    static constexpr Case kCases[] = {
        {2.5, 3, 2, 3},     {-2.5, -3, -3, -2},           {0.4, 0, 0, 1}, {-0.4, -0.0, -1, -0.0}, {-2.7, -3, -3, -2},
        {-2.2, -2, -3, -2}, {1e300, 1e300, 1e300, 1e300},
        // The largest double below a half, and odd whole numbers where adding a half would round
        // up in the addition itself: each is already as near as can be.
        {0.49999999999999994, 0, 0, 1},
        {-0.49999999999999994, -0.0, -1, -0.0},
        {4503599627370497, 4503599627370497, 4503599627370497, 4503599627370497},
        {-4503599627370497, -4503599627370497, -4503599627370497, -4503599627370497},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        double rounded = 0, floor = 0, ceiling = 0;
        ZRMathFoundationEvalRoundedRealToNearest(c.value, &rounded);
        ZRMathFoundationEvalFloorReal(c.value, &floor);
        ZRMathFoundationEvalCeilingReal(c.value, &ceiling);
        EXPECT_EQ(rounded, c.rounded);
        // Zero and -0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(rounded), std::signbit(c.rounded));
        EXPECT_EQ(floor, c.floor);
        EXPECT_EQ(ceiling, c.ceiling);

        // The exec form rewrites a reference in place. Take moves ownership out of the ZRAutoRef,
        // and the test releases whatever target holds afterwards.
        ZRNumberRef target = Real(c.value).Take();
        ZRMathFoundationExecRoundNumberToNearest(&target);
        EXPECT_EQ(ZRNumberFetchAsReal(target), c.rounded);
        ZRValueRelease(target);
    }
    double pi = 0;
    ZRMathFoundationEvalPi(&pi);
    EXPECT_EQ(pi, 3.141592653589793);
}

}  // namespace
