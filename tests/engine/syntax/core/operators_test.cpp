// Operators evaluated from script text: arithmetic with its errors and array forms, comparisons,
// bits, logic, joining, the forms of "is" and "there is", and their parse errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "eval_fixture.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/value.h"
#include "library/operators.h"

namespace {

// Passed to ExpectValues as its last argument to make the context tell upper from lower case.
// Without it the same expression ignores case: "abc" = "ABC" is true by default and false with
// this hook.
void CaseSensitive(ZRExecContext& ctxt)
{
    ctxt.SetCaseSensitive(true);
}

// Holds the arrays that the script texts refer to by name. Get hands out plain pointers taken from
// the members, so a test keeps its Arrays object as a local for as long as it uses the bindings.
class Arrays {
public:
    Arrays()
    {
        // The key sets matter more than the values. The keys of the second array, 2 and x, both
        // occur in the first, so the two combine; the third has y, which the first lacks, and that
        // makes "nums + stranger" an error.
        m_numbers.Reset(MakeArray({"1=10", "2=20", "x=2.5"}));
        m_other.Reset(MakeArray({"2=2", "x=4"}));
        m_stranger.Reset(MakeArray({"2=2", "y=4"}));
        m_texts.Reset(MakeArray({"1=a"}));
        // The pairs of the first array in another order, so that "nums = same" holds only if
        // equality ignores the order in which the keys were added.
        m_reordered.Reset(MakeArray({"x=2.5", "2=20", "1=10"}));
    }
    Bindings Get() const
    {
        // The names on the left are the variables the script texts use. The empty array comes from
        // a constant, so no member holds it.
        return {{"nums", m_numbers.Get()}, {"other", m_other.Get()},   {"stranger", m_stranger.Get()},
                {"texts", m_texts.Get()},  {"hollow", kZREmptyArray},   {"same", m_reordered.Get()}};
    }

private:
    ZRAutoRef<ZRArrayRef> m_numbers, m_other, m_stranger, m_texts, m_reordered;
};

}  // namespace

using Operators = EvalTest;

// Checks the comparison against a plain reference that divides, first over pairs a few rounding
// steps apart at many magnitudes, then over zeros, infinities and NaN. A shortcut inside the
// function may save the division but may not change a single answer.
TEST(NumberTolerance, AgreesWithTheRelativeDifferenceAtItsEdge)
{
    // Only pairs that come close divide: every answer must be the division's, above all where the
    // relative difference lands on the tolerance itself.
    const auto byDivision = [](double a, double b) {
        // Has to come first: two equal infinities would otherwise give infinity minus infinity, a
        // NaN, and count as different.
        if (a == b)
            return true;
        const double difference = std::fabs(a - b), smaller = std::min(std::fabs(a), std::fabs(b));
        // When the smaller magnitude is below the tolerance the plain difference is used, which
        // keeps a zero divisor out: 0 against 1e-16 yields 1e-16. Otherwise it is relative: 2
        // against -2 gives 4 / 2 = 2. A NaN fails the final comparison, so it equals nothing, not
        // even itself.
        return (smaller < kZRNumberEqualityTolerance ? difference : difference / smaller) < kZRNumberEqualityTolerance;
    };
    const double epsilon = std::numeric_limits<double>::epsilon();
    const double infinity = std::numeric_limits<double>::infinity(), nan = std::nan("");
    uint32_t equal = 0;
    // The first magnitude is the tolerance itself, where the reference switches between plain and
    // relative difference. The last one, 1.7e308, overflows to infinity when doubled, which brings
    // an infinite difference into the sweep.
    for (double magnitude : {kZRNumberEqualityTolerance, 1e-300, 3e-15, 1.0, 3.0, 0.1, 1e10, 7e300, 1.7e308}) {
        // One step is 2^-52, about 2.2e-16, so 48 steps reach a relative difference of about
        // 1.1e-14 on either side of the magnitude.
        for (int32_t ulps = -48; ulps <= 48; ++ulps) {
            // Scaling by 2 takes b to about twice a. The last two factors are the doubles next to
            // 1, below and above, and nudge b by about one rounding step.
            for (double scale : {1.0, 2.0, 1.0 - epsilon / 2, 1.0 + epsilon}) {
                const double a = magnitude, b = magnitude * (1.0 + ulps * epsilon) * scale;
                SCOPED_TRACE(testing::Message() << std::hexfloat << a << " " << b);
                EXPECT_EQ(ZROperatorsNumbersAreEqual(a, b), byDivision(a, b));
                // The same pair swapped and negated: neither the order of the operands nor their
                // sign may matter.
                EXPECT_EQ(ZROperatorsNumbersAreEqual(-b, -a), byDivision(-b, -a));
                // Adds 1 for each pair the reference calls equal. Without the count, a table of
                // unequal pairs alone would also pass with a function that answers false every
                // time.
                equal += byDivision(a, b);
            }
        }
    }
    EXPECT_GT(equal, 100u);  // the table reaches both sides of the edge
    for (double a : {0.0, 1.0, -1.0, 1e308, infinity, -infinity, nan}) {
        for (double b : {0.0, 1e-16, 2.0, -2.0, 1e308, infinity, -infinity, nan}) {
            SCOPED_TRACE(testing::Message() << a << " " << b);
            EXPECT_EQ(ZROperatorsNumbersAreEqual(a, b), byDivision(a, b));
        }
    }
}

TEST_F(Operators, ArithmeticOnNumbers)
{
    // Text that reads as a number is one, and empty counts as 0. Division with div cuts toward
    // zero, so -7 div 2 is -3 and mod leaves -7 + 6 = -1. The wrap operator counts from 1 to the
    // divisor: 3 wrap 3 stays 3 and 7 wrap 3 is 1. Negative numbers mirror this, so -4 wrap 3 is
    // -1, while 0 stays 0.
    ExpectValues({
        {"\"3\" + \"4\"", "7"},
        {"2 ^ 10", "1024"},
        {"7 div 2", "3"},
        {"-7 div 2", "-3"},
        {"-7 mod 2", "-1"},
        {"-7 mod 3", "-1"},
        {"7 wrap 3", "1"},
        {"3 wrap 3", "3"},
        {"-4 wrap 3", "-1"},
        {"0 wrap 3", "0"},
        {"1 / 4", "0.25"},
        {"2 * 3 + 4", "10"},
        {"-(2 + 3)", "-5"},
        {"+5", "5"},
        {"0 ^ 0", "1"},
        {"empty + 1", "1"},
    });
}

TEST_F(Operators, ArithmeticErrors)
{
    // A zero divisor gives 153, also for 0 ^ -1, and a result too large for a double gives 152.
    // Codes run from the innermost failure outward: in (1 / 0) + 1 the division reports 153 first,
    // and 239 and 394 follow from what encloses it.
    ExpectExecErrors({
        {"1 + \"abc\"", {395}},
        {"\"abc\" - 1", {312}},
        {"1 / 0", {153}},
        {"0 / 0", {153}},
        {"5 div 0", {153}},
        {"5 mod 0", {153}},
        {"5 wrap 0", {153}},
        {"0 ^ -1", {153}},
        {"10 ^ 400", {152}},
        {"1e308 + 1e308", {152}},
        {"-1e308 - 1e308", {152}},
        {"1e308 * 10", {152}},
        {"(1 / 0) + 1", {153, 239, 394}},
        {"true * 2", {594}},
    });
}

TEST_F(Operators, ArithmeticWithArrays)
{
    Arrays arrays;
    // A number is applied to each element. With two arrays the left one decides the keys: "nums +
    // other" adds at 2 and x and leaves 1=10 alone, as the right side has no such key. An empty
    // array on the left stays empty, even when the right side has keys.
    ExpectValues(
        {
            {"nums + 1", "1=11;2=21;x=3.5"},
            {"1 + nums", "1=11;2=21;x=3.5"},
            {"nums * 2", "1=20;2=40;x=5"},
            {"2 * nums", "1=20;2=40;x=5"},
            {"nums - 1", "1=9;2=19;x=1.5"},
            {"nums / 2", "1=5;2=10;x=1.25"},
            {"nums div 3", "1=3;2=6;x=0"},
            {"nums mod 3", "1=1;2=2;x=2.5"},
            {"nums wrap 3", "1=1;2=2;x=2.5"},
            {"+nums", "1=10;2=20;x=2.5"},
            {"nums + other", "1=10;2=22;x=6.5"},
            {"nums * other", "1=10;2=40;x=10"},
            {"nums + hollow", "1=10;2=20;x=2.5"},
            {"hollow + nums", ""},
            {"hollow + 1", ""},
        },
        arrays.Get());
    // A number on the left is accepted only for + and *, where the order does not matter. Unary
    // minus on an array reports the same 314 as a number minus an array. A key that only the right
    // array has is an error, with a separate code for each operator.
    ExpectExecErrors(
        {
            {"1 - nums", {314}},
            {"-nums", {314}},
            {"1 / nums", {377}},
            {"1 div nums", {157}},
            {"1 mod nums", {320}},
            {"1 wrap nums", {645}},
            {"nums + stranger", {8}},
            {"nums - stranger", {311}},
            {"nums * stranger", {332}},
            {"nums / stranger", {374}},
            {"nums div stranger", {147}},
            {"nums mod stranger", {593}},
            {"nums wrap stranger", {642}},
            {"nums / 0", {153}},
        },
        arrays.Get());
    // An element that is not a number fails the operator without an error line of its own.
    Evaluated e = EvalText("texts + 1", arrays.Get());
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.execErrors.empty());
}

// The left side is computed, so a number and not a literal meets the comparison. 0.1 + 0.2 is
// stored slightly above 0.3, yet "<" and ">" are both false while "<=" and ">=" are both true.
// Doubles near 1e20 lie 16384 apart, so adding 1e5 moves the value by six steps; the result
// "equal" there comes from the tolerance, not from rounding.
TEST_F(Operators, OrderOfANumberAgainstALiteral)
{
    // The number is compared with the literal's value directly: numbers within the tolerance of it
    // are equal to it, on either side, and only the plain order tells the others apart.
    ExpectValues({
        {"0.1 + 0.2 < 0.3", "false"}, {"0.1 + 0.2 <= 0.3", "true"}, {"0.1 + 0.2 >= 0.3", "true"},
        {"0.1 + 0.2 > 0.3", "false"}, {"0.3 - 0.1 < 0.2", "false"}, {"0.3 - 0.1 <= 0.2", "true"},
        {"0.3 - 0.1 >= 0.2", "true"}, {"0.3 - 0.1 > 0.2", "false"}, {"1 + 1 < 3", "true"},
        {"1 + 1 <= 3", "true"},       {"1 + 1 >= 3", "false"},      {"1 + 1 > 3", "false"},
        {"1 + 3 < 3", "false"},       {"1 + 3 <= 3", "false"},      {"1 + 3 >= 3", "true"},
        {"1 + 3 > 3", "true"},        {"-1 - 1 < -2", "false"},     {"-1 - 1 <= -2", "true"},
        {"1 - 1 > 0", "false"},       {"1 - 1 >= 0", "true"},
    });
    // Near 0 the tolerance is absolute; far from 0 it scales with the literal, and numbers just
    // inside and just outside it (relative distances 1e-15, 3e-15 and 1e-14) keep their answers.
    ExpectValues({
        {"0.1 + 0.2 - 0.3 > 0", "false"},
        {"0.1 + 0.2 - 0.3 >= 0", "true"},
        {"0.3 - 0.1 - 0.2 < 0", "false"},
        {"1e20 + 1e5 > 1e20", "false"},
        {"1e20 + 1e5 >= 1e20", "true"},
        {"1e20 - 1e5 < 1e20", "false"},
        {"1e20 - 1e5 <= 1e20", "true"},
        {"1e20 + 3e5 > 1e20", "true"},
        {"1e20 + 3e5 <= 1e20", "false"},
        {"1e20 - 3e5 < 1e20", "true"},
        {"1e20 - 3e5 >= 1e20", "false"},
        {"1e20 + 1e6 > 1e20", "true"},
        {"1e20 - 1e6 < 1e20", "true"},
        {"-1e20 - 1e6 < -1e20", "true"},
        {"-1e20 - 1e5 < -1e20", "false"},
    });
}

TEST_F(Operators, ComparisonsAndEquality)
{
    Arrays arrays;
    // Two texts that both read as numbers compare as numbers, so "2" < "10" is true. Equality does
    // not take empty for 0: "empty = 0" and "1 - 1 = empty" are false. A difference of 1e-10 is
    // well outside the tolerance. An empty array equals empty, but a filled one does not equal "".
    ExpectValues(
        {
            {"0.1 + 0.2 = 0.3", "true"},
            {"1 = 1.0000000001", "false"},
            {"1 = 1.0", "true"},
            {"1 = \"1.0\"", "true"},
            {"empty = 0", "false"},
            {"empty < 1", "true"},
            {"\"abc\" = \"ABC\"", "true"},
            {"\"abc\" <> \"ABC\"", "false"},
            {"\"abc\" < \"abd\"", "true"},
            {"2 < 10", "true"},
            {"\"2\" < \"10\"", "true"},
            {"\"b\" > \"A\"", "true"},
            {"3 >= 3", "true"},
            {"3 <= 2", "false"},
            {"1/3 * 3 = 1", "true"},
            {"nums = same", "true"},
            {"nums = other", "false"},
            {"nums = \"\"", "false"},
            {"hollow = empty", "true"},
            {"1 - 1 = empty", "false"},
            {"1 - 1 < \"a\"", "true"},
            {"(1 + 1) = \"2.0\"", "true"},
            {"2 * 1 > empty", "true"},
            {"2 * 1 = \"x\"", "false"},
            {"not (1 + 1 = 2)", "false"},
            {"nums is same", "true"},
            {"1 is not 2", "true"},
        },
        arrays.Get());
    ExpectValues({{"\"abc\" = \"ABC\"", "false"}, {"\"abc\" is not \"ABC\"", "true"}}, {}, CaseSensitive);
}

TEST_F(Operators, Bits)
{
    // Operands become unsigned 32-bit integers, so bitnot 0 is 2^32 - 1 = 4294967295. Negative
    // numbers become 0, which is why -1 bitor 0 is 0. Fractions are rounded: 2.5 becomes 3, and 3
    // bitand 3 is 3, where cutting would give 2.
    ExpectValues({
        {"bitnot 0", "4294967295"},
        {"5 bitand 3", "1"},
        {"-1 bitor 0", "0"},
        {"2.5 bitand 3", "3"},
        {"6 bitxor 3", "5"},
        {"4294967295 bitand 1", "1"},
    });
    // 4294967296 is 2^32, the first value that no longer fits. The code tells which operand
    // failed: 16 for the left side of bitand, 17 for its right.
    ExpectExecErrors({
        {"4294967296 bitand 1", {16}},
        {"1 bitand 4294967296", {17}},
        {"4294967296 bitor 1", {372}},
        {"1 bitxor 4294967296", {631}},
        {"bitnot 4294967296", {340}},
        {"\"x\" bitand 1", {16}},
    });
}

TEST_F(Operators, LogicShortCircuits)
{
    // The division by zero stands where evaluating it would fail the script, so these cases pass
    // only if the right side is skipped. Only the word true counts as true, in whatever case: "1
    // and 1" is false and not "x" is true.
    ExpectValues({
        {"false and (1/0)", "false"},
        {"true or (1/0)", "true"},
        {"\"TRUE\" and \"True\"", "true"},
        {"1 and 1", "false"},
        {"not false", "true"},
        {"not \"x\"", "true"},
        {"true and false or true", "true"},
    });
    // Here the left side does not settle the answer, so the right side runs and its errors
    // surface, followed by the operator's own code.
    ExpectExecErrors({{"true and (1/0)", {153, 239, 15}}, {"false or (1/0)", {153, 239, 371}}});
}

TEST_F(Operators, JoiningAndText)
{
    ZRAutoRef<ZRDataRef> left, right;
    // The length is passed explicitly, so the terminating zero of the literal does not become part
    // of the data.
    ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("ab"), 2, left.Out());
    ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("c"), 1, right.Out());
    const Bindings data = {{"d1", left.Get()}, {"d2", right.Get()}};
    ExpectValues(
        {
            {"\"a\" & 1", "a1"},
            {"\"a\" && \"b\"", "a b"},
            {"\"\" && \"\"", " "},
            {"1/4 & \"x\"", "0.25x"},
            {"\"abcd\" contains \"BC\"", "true"},
            {"\"abcd\" begins with \"AB\"", "true"},
            {"\"abcd\" ends with \"cd\"", "true"},
            {"\"abcd\" ends with \"b\"", "false"},
            {"d1 & d2", "abc"},
        },
        data);
    // The text "abc" would look the same for a string, so the type is checked separately: joining
    // two data values has to give data.
    Evaluated e = EvalText("d1 & d2", data);
    EXPECT_EQ(e.type, kZRExecValueTypeDataRef);
}

TEST_F(Operators, IsForms)
{
    // Integer is judged by value, so "1.0" passes and "1.5" does not. A rectangle leaves out its
    // right and bottom edges: "9,9" is within "0,0,10,10", "10,10" is not. The strict forms look
    // at the type a value has, without converting it. Asking for the keys of plain text answers
    // false and raises no error.
    ExpectValues({
        {"empty is a number", "false"},
        {"\"12\" is an integer", "true"},
        {"\"1.0\" is an integer", "true"},
        {"\"1.5\" is an integer", "false"},
        {"\"1e3\" is a number", "true"},
        {"\"x\" is not a number", "true"},
        {"\"TRUE\" is a boolean", "true"},
        {"\"yes\" is a logical", "false"},
        {"\"1,2\" is a point", "true"},
        {"\"1,2,3,4\" is a rect", "true"},
        {"\"1,2,3\" is a rectangle", "false"},
        {"\"abc\" is an ascii string", "true"},
        {"\"ab\" is among the chars of \"cabd\"", "true"},
        {"\"b\" is among the items of \"a,b,c\"", "true"},
        {"\"bc\" is among the items of \"a,b,c\"", "false"},
        {"\"b\" is not among the items of \"a,b,c\"", "false"},
        {"\"two\" is among the words of \"one two\"", "true"},
        {"\"x\" is among the lines of \"a\"", "false"},
        {"\"bc\" is in \"abcd\"", "true"},
        {"\"bc\" is not in \"abcd\"", "false"},
        {"\"10,10\" is within \"0,0,10,10\"", "false"},
        {"\"9,9\" is within \"0,0,10,10\"", "true"},
        {"\"9,9\" is not within \"0,0,10,10\"", "false"},
        {"\"x\" is strictly a string", "true"},
        {"1 + 1 is strictly a real", "true"},
        {"\"x\" is strictly nothing", "false"},
        {"\"x\" is not strictly an array", "true"},
        {"\"k\" is among the keys of \"text\"", "false"},
    });
    Arrays arrays;
    // An empty array does not count as an array here, and keys are found regardless of case: "X"
    // matches x.
    ExpectValues(
        {
            {"nums is an array", "true"},
            {"hollow is an array", "false"},
            {"\"X\" is among the keys of nums", "true"},
            {"\"y\" is not among the keys of nums", "true"},
            {"nums is strictly an array", "true"},
        },
        arrays.Get());
}

TEST_F(Operators, ParseErrors)
{
    // The code depends on where the text stops making sense: 205 when nothing follows "is" or "is
    // not", 206 when the type is missing or comes without its article, 562 to 564 for the strict
    // forms.
    ExpectParseErrors({
        {"x is", {205}},
        {"x is not", {205}},
        {"x is an ascii", {204}},
        {"x is a among", {204}},
        {"x is a", {206}},
        {"x is logical", {206}},
        {"x is among the things of y", {203}},
        {"x is among the elements of y", {203}},
        {"x is strictly", {562}},
        {"x is strictly a binary", {563}},
        {"x is strictly a thing", {564}},
        {"x begins y", {473}},
        {"there", {417}},
        {"there is", {418}},
    });
}

// Processes need the system object, which this program does not start: e2e there_is_a_file.
TEST_F(Operators, ThereIsAFileOrFolder)
{
    // Asks the real file system, so the machine has to have /etc/passwd as a file and /tmp as a
    // folder. Each test rejects the other kind, and a trailing slash does not stop a folder from
    // being found.
    ExpectValues({
        {"there is a file \"/etc/passwd\"", "true"},
        {"there is a file \"/tmp\"", "false"},
        {"there is not a file \"/no/such/file\"", "true"},
        {"there is no file \"/etc/passwd\"", "false"},
        {"there is a folder \"/tmp\"", "true"},
        {"there is a directory \"/etc/passwd\"", "false"},
        {"there is not a folder \"/tmp/\"", "false"},
    });
}

TEST_F(Operators, ThereIsReadsItsTarget)
{
    // Only parsing is checked: the words after the file name must not upset it.
    Evaluated e = EvalText("there is not a file \"/x\" and true");
    EXPECT_TRUE(e.parsed);
    e = EvalText("there is a folder");
    EXPECT_FALSE(e.parsed);
    // With no target the failed read reports 114 first, and the "there is" form adds 416.
    EXPECT_EQ(e.parseErrors, (std::vector<int>{114, 416}));
}

// An object test is a complete operand: it may close a group, alone or under "not".
TEST_F(Operators, ThereIsAnObjectInParentheses)
{
    // No such object exists here, and that is an answer and not an error: the plain form gives
    // false, the forms with "not a" and "no" give true.
    ExpectValues({
        {"(there is a button 1)", "false"},
        {"(there is not a button 1)", "true"},
        {"not (there is a button \"x\")", "true"},
        {"((there is no button 1))", "true"},
        {"(there is a button 1) or (there is no field 2)", "true"},
    });
}
