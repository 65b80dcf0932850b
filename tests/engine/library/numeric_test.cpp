// The numeric bodies against outside answers: rounding against Python's decimal module and the
// list functions against its statistics module (numeric_oracle.py writes both tables), and the
// guarded results, base conversion and number tests on their own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "library/numeric.h"

namespace {

#include "numeric_oracle.inc"

// Copies the characters by their count, so the result needs no terminating zero and stays usable
// after the string it came from is released.
std::string Text(ZRStringRef string)
{
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(string, &length);
    return std::string(chars, length);
}

// Hands back an owning reference. Used as a temporary, as in String(c.text).Get(), it keeps the
// string alive until the end of the whole call expression; a raw pointer saved past that statement
// would dangle.
ZRAutoRef<ZRStringRef> String(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    ZRStringCreateWithCString(text, string.Out());
    return string;
}

// The tolerance is relative for answers above 1 in size and absolute below it: with relative
// 1e-12, an expected 200 allows 2e-10, while an expected 0.001 allows 1e-12. Two equal infinities
// subtract to NaN and fail, so infinite answers have to be checked with EXPECT_EQ or std::isinf.
bool Near(double ours, double theirs, double relative)
{
    return std::fabs(ours - theirs) <= relative * std::fmax(1.0, std::fabs(theirs));
}

class Numeric : public testing::Test {
protected:
    // The error list is global and outlives the fixture, so errors raised by one test would
    // otherwise be seen by the next.
    void TearDown() override { ZRErrorListClear(&ZRexecerrors); }
    // Each test gets a new context, but within a test its status persists; tests that provoke an
    // error set it back to normal before going on.
    ZRExecContext m_ctxt;
};

}  // namespace

// Expected answers are kept as decimal text and parsed with strtod like the input, so both sides
// go through the same conversion to double.
TEST_F(Numeric, RoundingMatchesDecimalArithmetic)
{
    for (const RoundCase& c : kRoundCases) {
        SCOPED_TRACE(testing::Message() << c.text << " to " << c.digits);
        const double x = std::strtod(c.text, nullptr);
        double rounded, statRounded;
        ZRNumericEvalRoundToPrecision(m_ctxt, x, c.digits, rounded);
        EXPECT_TRUE(Near(rounded, std::strtod(c.rounded, nullptr), 1e-12)) << rounded;
        // ZRNumericEvalStatRound takes no digit count, so only the rows that round to whole
        // numbers can be held against it.
        if (c.digits == 0) {
            ZRNumericEvalStatRound(m_ctxt, x, statRounded);
            EXPECT_TRUE(Near(statRounded, std::strtod(c.statRounded, nullptr), 1e-12)) << statRounded;
        }
    }
}

// Where adding 0.5 or scaling by the nudged base would move the answer: exact halves to tens and
// beyond, integers past 2^52, the double just below one half, and scales that leave the range.
TEST_F(Numeric, RoundingKeepsExactValuesAndHalvesToTens)
{
    // The digit count is a double like the value, which lets rows ask for counts such as 1e20 that
    // no integer parameter could hold.
    struct Case { double x, digits, rounded, statRounded; };
    // In {25, -1} the value is 2.5 tens: rounding halves away from zero gives 30, rounding them to
    // even gives 20. 4503599627370497 is 2^52 + 1, where doubles are 1 apart, so adding 0.5 would
    // land on a tie and move to the next even number. 0.49999999999999994 + 0.5 comes out as 1.0,
    // which would turn the expected 0 into 1.
    static const Case kCases[] = {
        {5, -1, 10, 0},
        {15, -1, 20, 20},
        {25, -1, 30, 20},
        {35, -1, 40, 40},
        {-25, -1, -30, -20},
        {1250, -2, 1300, 1200},
        {1234.5678, -2, 1200, 1200},
        {4503599627370497, 0, 4503599627370497, 4503599627370497},
        {-4503599627370497, 0, -4503599627370497, -4503599627370497},
        {9007199254740991, 0, 9007199254740991, 9007199254740991},
        {0.49999999999999994, 0, 0, 0},
        {-0.49999999999999994, 0, 0, 0},
        {2.5, 0, 3, 2},
        {1e300, 10, 1e300, 1e300},
        {0, 400, 0, 0},
        {1e20, -400, 0, 0},
        {2.5, 1e20, 2.5, 2.5},
        {2.5, -1e20, 0, 0},
        {INFINITY, 400, INFINITY, INFINITY},
        {-INFINITY, -400, -INFINITY, -INFINITY},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << " to " << c.digits);
        // No row expects -1, so a body that left its result unwritten would be noticed.
        double rounded = -1, statRounded = -1;
        ZRNumericEvalRoundToPrecision(m_ctxt, c.x, c.digits, rounded);
        ZRNumericEvalStatRoundToPrecision(m_ctxt, c.x, c.digits, statRounded);
        // Compared exactly, because the tolerance of Near would let an integer near 2^52 be off by
        // thousands. Exact comparison also lets infinities match themselves; it does not tell 0
        // from -0.
        EXPECT_EQ(rounded, c.rounded);
        EXPECT_EQ(statRounded, c.statRounded);
    }
}

TEST_F(Numeric, ListFunctionsMatchStatistics)
{
    using Body = void (*)(ZRExecContext&, double*, uint32_t, double&);
    for (const StatisticsCase& c : kStatisticsCases) {
        SCOPED_TRACE(c.list);
        std::vector<double> values;
        // strtod stops at the comma, which is stepped over, and the end of the text ends the loop:
        // "1,2.5" gives 1, then 2.5. The entries have to be numbers, since strtod does not advance
        // over other text and the loop would stay where it is.
        for (const char* p = c.list; *p != 0;) {
            char* end;
            values.push_back(std::strtod(p, &end));
            p = *end == ',' ? end + 1 : end;
        }
        // All the list functions share one signature, so a single loop can run each of them over
        // the same values.
        const std::pair<Body, double> expectations[] = {
            {ZRNumericEvalSum, c.sum},
            {ZRNumericEvalArithmeticMean, c.mean},
            {ZRNumericEvalMedian, c.median},
            {ZRNumericEvalPopulationVariance, c.pvariance},
            {ZRNumericEvalSampleVariance, c.variance},
            {ZRNumericEvalPopulationStandardDeviation, c.pstdev},
            {ZRNumericEvalSampleStandardDeviation, c.stdev},
            {ZRNumericEvalGeometricMean, c.gmean},
            {ZRNumericEvalHarmonicMean, c.hmean},
        };
        for (size_t i = 0; i < std::size(expectations); ++i) {
            // A function pointer has no printable name, so a failure is identified by its place in
            // the table: 0 is the sum, 8 the harmonic mean.
            SCOPED_TRACE(i);
            std::vector<double> list = values;  // median sorts its list
            double r = -1;
            expectations[i].first(m_ctxt, list.data(), uint32_t(list.size()), r);
            EXPECT_TRUE(Near(r, expectations[i].second, 1e-9)) << r << " / " << expectations[i].second;
        }
    }
}

TEST_F(Numeric, ListsOfNothingAndBadResults)
{
    using Body = void (*)(ZRExecContext&, double*, uint32_t, double&);
    for (Body body : {ZRNumericEvalSum, ZRNumericEvalMedian, ZRNumericEvalMin, ZRNumericEvalGeometricMean,
                      ZRNumericEvalSampleStandardDeviation}) {
        // Starts away from 0 so that the 0 expected for an empty list has to be written by the
        // body. The null list with a count of zero also means the body may not read an element
        // first.
        double r = -1;
        body(m_ctxt, nullptr, 0, r);
        EXPECT_EQ(r, 0);
    }
    // The sum 2e308 is beyond the largest double, about 1.8e308, so finite values produce an
    // infinite result, and that counts as an error.
    double huge[] = {1e308, 1e308};
    double r = 0;
    ZRNumericEvalSum(m_ctxt, huge, 2, r);
    EXPECT_EQ(m_ctxt.GetStatus(), kZRExecStatusError);
    // The error status would stay in the context and spoil the next check, which expects a normal
    // one.
    m_ctxt.SetStatus(kZRExecStatusNormal);
    // An infinite value in the list lets the infinite result stand.
    double withInfinity[] = {INFINITY, 1};
    ZRNumericEvalSum(m_ctxt, withInfinity, 2, r);
    EXPECT_EQ(m_ctxt.GetStatus(), kZRExecStatusNormal);
    EXPECT_TRUE(std::isinf(r));
}

// Values near the largest double whose sum overflows, though the answer does not.
TEST_F(Numeric, MeansOfValuesNearTheLargestDouble)
{
    using Body = void (*)(ZRExecContext&, double*, uint32_t, double&);
    struct Case {
        Body body;
        std::vector<double> values;
        double expected;
    };
    // The plain sums overflow here: 1.5e308 + 1.5e308 is already infinite, though the mean of the
    // three values is 2.1e308 / 3 = 0.7e308. The four-value median sorts to -1.7, -1.6, -1.5 and 0
    // (times 1e308) and averages the middle two to -1.55e308.
    const Case kCases[] = {
        {ZRNumericEvalArithmeticMean, {1e308, 1e308}, 1e308},
        {ZRNumericEvalArithmeticMean, {1.5e308, 1.5e308, -0.9e308}, 0.7e308},
        {ZRNumericEvalMedian, {1e308, 1.2e308}, 1.1e308},
        {ZRNumericEvalMedian, {-1.5e308, 0, -1.7e308, -1.6e308}, -1.55e308},
        {ZRNumericEvalAverageDeviation, {1e308, 1e308}, 0},
        {ZRNumericEvalPopulationVariance, {1e308, 1e308, 1e308}, 0},
        {ZRNumericEvalSampleStandardDeviation, {1.7e308, 1.7e308}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.values.size() << " values from " << c.values[0]);
        // The table is const while the bodies take a writable list, so each row works on a copy.
        std::vector<double> list = c.values;
        double r = -1;
        c.body(m_ctxt, list.data(), uint32_t(list.size()), r);
        EXPECT_EQ(m_ctxt.GetStatus(), kZRExecStatusNormal);
        EXPECT_TRUE(Near(r, c.expected, 1e-12)) << r;
        // Set back so that one failing row does not make the rows after it fail too.
        m_ctxt.SetStatus(kZRExecStatusNormal);
    }
}

// The tangent of infinity is NaN and infinity plus 1 is infinity. Neither raises an error, because
// the operand was not finite to begin with; an error is for finite operands whose result is not,
// as with the sum of two 1e308 values.
TEST_F(Numeric, GuardedResultsLetNonFiniteOperandsThrough)
{
    double r = 0;
    ZRNumericEvalTan(m_ctxt, INFINITY, r);
    EXPECT_EQ(m_ctxt.GetStatus(), kZRExecStatusNormal);
    EXPECT_TRUE(std::isnan(r));
    ZRNumericEvalAddNumbers(m_ctxt, INFINITY, 1, r);
    EXPECT_EQ(m_ctxt.GetStatus(), kZRExecStatusNormal);
}

TEST_F(Numeric, BaseConversion)
{
    struct Case {
        const char* text;
        uint32_t from, to;
        const char* result;  // null: an error
        int error;
    };
    // "zz" in base 36 is 35 * 36 + 35 = 1295. 4294967295 is the largest value taken, and one more
    // gives error 42, as do a digit outside the base and empty text, while a lone "+" reads as 0.
    // A bad source base gives 41 and a bad target base 39; with both bad the source is reported.
    static constexpr Case kCases[] = {
        {"ff", 16, 10, "255", 0},      {"-10", 2, 16, "-2", 0},         {"-0", 10, 2, "-0", 0},
        {"+", 10, 2, "0", 0},          {"zz", 36, 10, "1295", 0},       {"4294967295", 10, 16, "FFFFFFFF", 0},
        {"12", 2, 10, nullptr, 42},    {"", 10, 2, nullptr, 42},        {"FFFFFFFFF", 16, 10, nullptr, 42},
        {"1", 37, 10, nullptr, 41},    {"1", 10, 37, nullptr, 39},      {"1", 1, 37, nullptr, 41},
        {"4294967296", 10, 16, nullptr, 42},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.from << "->" << c.to);
        // A context for each row, so the error status of a refused conversion does not reach the
        // next one.
        ZRExecContext ctxt;
        ZRAutoRef<ZRStringRef> out;
        ZRNumericEvalBaseConvert(ctxt, String(c.text).Get(), c.from, c.to, out.Out());
        if (c.result != nullptr) {
            // Stops the test here on failure, because the next line reads a string that a failed
            // conversion need not have made.
            ASSERT_EQ(ctxt.GetStatus(), kZRExecStatusNormal);
            EXPECT_EQ(Text(out.Get()), c.result);
        } else {
            EXPECT_EQ(ctxt.GetStatus(), kZRExecStatusError);
            EXPECT_EQ(ZRexecerrors.GetCount(), 1);
            ZRAutoRef<ZRStringRef> errors;
            ZRexecerrors.CopyText(errors.Out());
            // stoi reads the number that starts the error text and ignores what follows it.
            EXPECT_EQ(std::stoi(Text(errors.Get())), c.error);
        }
        // Cleared after every row because the refused conversions expect exactly one error in the
        // list.
        ZRErrorListClear(&ZRexecerrors);
    }
}

// The negated tests must be the exact opposites of the plain ones, and text that is no number is
// an ordinary answer: the context stays normal for it.
TEST_F(Numeric, NumberTests)
{
    struct Case {
        const char* text;
        bool number, integer;
    };
    static constexpr Case kCases[] = {
        {"", false, false}, {"3", true, true}, {"3.0", true, true}, {"3.5", true, false},
        {"1e3", true, true}, {"abc", false, false}, {" 7 ", true, true}, {"-0", true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        bool number, integer, notNumber, notInteger;
        // Holds the string through all four calls below, which only borrow the pointer.
        ZRAutoRef<ZRStringRef> value = String(c.text);
        ZRNumericEvalIsANumber(m_ctxt, value.Get(), number);
        ZRNumericEvalIsAnInteger(m_ctxt, value.Get(), integer);
        ZRNumericEvalIsNotANumber(m_ctxt, value.Get(), notNumber);
        ZRNumericEvalIsNotAnInteger(m_ctxt, value.Get(), notInteger);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(integer, c.integer);
        EXPECT_NE(notNumber, number);
        EXPECT_NE(notInteger, integer);
        EXPECT_EQ(m_ctxt.GetStatus(), kZRExecStatusNormal);
    }
}
