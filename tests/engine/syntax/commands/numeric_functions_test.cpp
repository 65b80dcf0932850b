// Built-in functions from script text: the one-operand and no-operand forms and their parse
// errors, the list functions with their three ways of giving numbers, rounding, the two-operand
// functions and the matrix functions.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/syntax/core/eval_fixture.h"
#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "objects/random.h"


using Functions = EvalTest;

// Each row is one expression, evaluated through the EvalTest fixture and compared as text or as a
// list of error codes. Arrays are built from "key=value" strings and reach the expression as
// Bindings, which tie a script name to an array held by a local ZRAutoRef; those locals must
// outlive the call that uses them. The random test has no fixed answers and works out its own from
// the C library's generator.
TEST_F(Functions, OneOperandForms)
{
    // The form with "the" takes a single factor: "the abs of -5 + 1" is 5 + 1 = 6, while "abs(-5 +
    // 1)" is 4. With negative numbers trunc goes toward zero and floor goes down.
    ExpectValues({
        {"abs(-2)", "2"},
        {"the abs of -2", "2"},
        {"the abs of -5 + 1", "6"},
        {"abs(-5 + 1)", "4"},
        {"trunc(-2.7)", "-2"},
        {"floor(-2.5)", "-3"},
        {"ceiling(2.1)", "3"},
        {"the ceil of 2.1", "3"},
        {"sqrt(16)", "4"},
        {"exp(0)", "1"},
        {"ln1(0)", "0"},
        {"log10(1000)", "3"},
        {"log2(8)", "3"},
        {"exp2(10)", "1024"},
        {"exp10(2)", "100"},
        {"tan(0)", "0"},
    });
    // Zero and negative operands of ln fail with different codes, 153 and 7. exp(710) is beyond
    // the largest double, which ends near exp(709.78). In sqrt(1/0) the division reports first and
    // the function adds its own code.
    ExpectExecErrors({
        {"sqrt(-4)", {7}},
        {"ln(0)", {153}},
        {"ln(-1)", {7}},
        {"ln1(-1)", {153}},
        {"log10(-1)", {7}},
        {"exp(710)", {152}},
        {"abs(\"x\")", {3}},
        {"random(0.4)", {469}},
        {"sqrt(1/0)", {153, 554}},
    });
}

TEST_F(Functions, ParseForms)
{
    // The value changes from day to day, so only the parse is checked.
    Evaluated e = EvalText("the date");
    EXPECT_TRUE(e.parsed);
    e = EvalText("date()");
    EXPECT_TRUE(e.parsed);
    ExpectParseErrors({
        {"date(1)", {141}},
        {"date", {124, 141}},
        {"abs()", {3}},
        {"abs(1,2)", {3}},
        {"the abs", {123}},
        {"the average of x", {124, 24}},
        {"max", {124, 239}},
        {"round()", {354}},
        {"atan2(1)", {22}},
    });
}

TEST_F(Functions, RandomFollowsTheSeed)
{
    ExpectValues({{"random(0.5)", "1"}, {"random(1)", "1"}});
    for (uint32_t seed : {0u, 1u, 12345u, 4000000000u}) {
        SCOPED_TRACE(seed);
        // Both generators start from the same seed and each pass draws once from each. An extra
        // draw on either side would shift every later comparison.
        ZRRandomSetSeedTo(seed);
        srand48(long(seed));
        for (int i = 0; i < 20; ++i) {
            // The ranges run from 1 to 704 in steps of 37. drand48 stays below 1, so the expected
            // value lies between 1 and n.
            const int n = 1 + i * 37;
            Evaluated e = EvalText("random(" + std::to_string(n) + ")");
            EXPECT_EQ(e.text, std::to_string(int(drand48() * n) + 1));
        }
    }
}

TEST_F(Functions, ListsTakeParametersArraysOrText)
{
    ZRAutoRef<ZRArrayRef> numbers(MakeArray({"a=4", "b=9", "c=-1"}));
    const Bindings bindings = {{"nums", numbers.Get()}};
    // For 1,2,3,4 the mean is 2.5 and the squared deviations add up to 5: variance divides by 3
    // and gives 1.666667, popvariance divides by 4 and gives 1.25. An empty list, a single value
    // for stddev and a zero for harmonicmean all give 0 instead of a division error.
    ExpectValues(
        {
            {"average()", "0"},
            {"average(1,2,3)", "2"},
            {"average(\"1,2,3\")", "2"},
            {"sum(\"1,,2\")", "3"},
            {"max(nums)", "9"},
            {"min(nums)", "-1"},
            {"median(3,1,2)", "2"},
            {"median(4,1,3,2)", "2.5"},
            {"stddev(5)", "0"},
            {"variance(1,2,3,4)", "1.666667"},
            {"popvariance(1,2,3,4)", "1.25"},
            {"avgdev(1,2,3,4)", "1"},
            {"geometricmean(1,4)", "2"},
            {"harmonicmean(1,0)", "0"},
            {"arithmeticmean(2,4)", "3"},
        },
        bindings);
}

TEST_F(Functions, ListErrors)
{
    ZRAutoRef<ZRArrayRef> numbers(MakeArray({"a=4", "b=x"}));
    ZRAutoRef<ZRArrayRef> clean(MakeArray({"a=4"}));
    // The array clean holds only a number, so its row fails because an array is mixed with a
    // further parameter. The sum of 1e308 and 1e308 overflows a double although both operands are
    // valid.
    ExpectExecErrors(
        {
            {"max(clean, 3)", {220, 306}},
            {"sum(\"1,x\")", {220, 584}},
            {"sum(nums)", {220, 584}},
            {"median(1/0, 2)", {153, 220, 309}},
            {"sum(1e308, 1e308)", {152}},
        },
        {{"nums", numbers.Get()}, {"clean", clean.Get()}});
}

TEST_F(Functions, RoundingAndTwoOperands)
{
    // Halves go away from zero in round and to the even neighbour in statround, so 2.5 gives 3 and
    // 2. The double nearest to 1.005 lies just below it, yet two places must give 1.01. A zero
    // rate makes the usual annuity formula divide by zero; the answer is the number of periods.
    ExpectValues({
        {"round(2.5)", "3"},
        {"round(-2.5)", "-3"},
        {"the round of 2.5", "3"},
        {"round(1.005, 2)", "1.01"},
        {"round(1234.5, -2)", "1200"},
        {"statround(2.5)", "2"},
        {"statround(3.5)", "4"},
        {"statround(-2.5)", "-2"},
        {"statround(0.5)", "0"},
        {"statround(1.5)", "2"},
        {"statround(0.125, 2)", "0.13"},
        {"atan2(1, 0) * 2", "3.141593"},
        {"annuity(0, 12)", "12"},
        {"compound(0.1, 2)", "1.21"},
    });
    // Both raise 1 + rate, here 0, to a negative power.
    ExpectExecErrors({{"annuity(-1, 2)", {153}}, {"compound(-1, -2)", {153}}});
}

TEST_F(Functions, Matrices)
{
    ZRAutoRef<ZRArrayRef> square(MakeArray({"1,1=1", "1,2=2", "2,1=3", "2,2=4"}));
    ZRAutoRef<ZRArrayRef> wide(MakeArray({"1,1=1", "1,2=2", "1,3=3", "2,1=4", "2,2=5", "2,3=6"}));
    ZRAutoRef<ZRArrayRef> tall(MakeArray({"1,1=7", "1,2=8", "2,1=9", "2,2=10", "3,1=11", "3,2=12"}));
    // The keys reach to 3,3, so nine cells would be needed and only four exist.
    ZRAutoRef<ZRArrayRef> holed(MakeArray({"1,1=1", "1,2=2", "2,1=3", "3,3=4"}));
    ZRAutoRef<ZRArrayRef> named(MakeArray({"1,1=1", "1,2=2", "x=3"}));
    // Four keys over a 2 x 2 extent, but "01,1" names the cell "1,1" does, so "2,1" is missing.
    ZRAutoRef<ZRArrayRef> twice(MakeArray({"1,1=1", "01,1=5", "1,2=2", "2,2=4"}));
    // Keys whose numbers are no 32-bit integers are not numeric.
    ZRAutoRef<ZRArrayRef> huge(MakeArray({"99999999999,5=1"}));
    ZRAutoRef<ZRArrayRef> notANumber(MakeArray({"1=1", "nan=2"}));
    // Two cells at opposite corners of the 32-bit range: 2^32 rows by 2^32 columns.
    ZRAutoRef<ZRArrayRef> corners(MakeArray({"-2147483648,-2147483648=1", "2147483647,2147483647=2"}));
    // The dot product goes by the keys of the first operand: 1 * 3 + 2 * 4 = 11, and the extra c
    // in other is ignored. With the operands swapped, c has no partner and the call fails with
    // 891.
    ZRAutoRef<ZRArrayRef> vector(MakeArray({"a=1", "b=2"}));
    ZRAutoRef<ZRArrayRef> other(MakeArray({"a=3", "b=4", "c=5"}));
    const Bindings bindings = {{"square", square.Get()}, {"wide", wide.Get()}, {"tall", tall.Get()},
                               {"holed", holed.Get()},   {"named", named.Get()}, {"vec", vector.Get()}, {"twice", twice.Get()},
                               {"other", other.Get()}, {"huge", huge.Get()}, {"nan", notANumber.Get()},
                               {"corners", corners.Get()}};
    // extents gives one line per dimension, lowest and highest index. A single key that is not
    // numeric makes the whole answer empty. The first cell of the product is 1 * 7 + 2 * 9 + 3 *
    // 11 = 58.
    ExpectValues(
        {
            {"extents(square)", "1,2\n1,2"},
            {"extents(named)", ""},
            {"extents(vec)", ""},
            {"extents(huge)", ""},
            {"extents(nan)", ""},
            {"extents(corners)", "-2147483648,2147483647\n-2147483648,2147483647"},
            {"transpose(wide)", "1,1=1;1,2=4;2,1=2;2,2=5;3,1=3;3,2=6"},
            {"matrixmultiply(wide, tall)", "1,1=58;1,2=64;2,1=139;2,2=154"},
            {"vectordotproduct(vec, other)", "11"},
        },
        bindings);
    // The extents of corners span 2^64 cells, a count that wraps to 0 in 64 bits, so it must be
    // refused without relying on that product or visiting the cells. wide by wide fails because
    // three columns meet two rows.
    ExpectExecErrors(
        {
            {"transpose(holed)", {601}},
            {"transpose(twice)", {601}},
            {"transpose(huge)", {601}},
            {"transpose(corners)", {601}},
            {"matrixmultiply(corners, corners)", {305}},
            {"matrixmultiply(twice, square)", {305}},
            {"matrixmultiply(wide, wide)", {305}},
            {"matrixmultiply(holed, square)", {305}},
            {"vectordotproduct(other, vec)", {891}},
        },
        bindings);
}
