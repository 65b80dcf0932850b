// The bodies of the script language's mathematics: one- and two-operand functions, the list
// functions of statistics, rounding, random numbers, base conversion, the arithmetic operators
// with their array forms, the bit operators and the number tests. Numbers are doubles in and out.
// A body that fails has thrown its error on the context (or, where its comment says it fails
// silently, only set the status to error) and its result slot is not to be used.
//
// Guarded operations check their result: a finite result stands, and so does any result of an
// operand that is already infinite or a NaN; otherwise the operation throws 153 at its pole, else
// 7 for a NaN and 152 for an infinity.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
struct ZRKeyedObjectTarget;

// --- One operand. abs, trunc, floor and ceiling are not guarded; ln, log10 and log2 have their
// pole at 0, ln1 at -1.
void ZRNumericEvalAbs(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalTrunc(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalFloor(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalCeiling(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalAcos(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalAsin(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalAtan(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalCos(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalSin(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalTan(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalExp(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalExp1(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalExp2(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalExp10(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalSqrt(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalLn(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalLn1(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalLog10(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalLog2(ZRExecContext& ctxt, double x, double& r);

// --- Two operands, all guarded. Poles: "^" at a zero base with a negative exponent; division,
// div, mod and wrap at a zero divisor; annuity at rate -1 with positive periods, compound at rate
// -1 with negative periods.
void ZRNumericEvalAtan2(ZRExecContext& ctxt, double a, double b, double& r);
void ZRNumericEvalAnnuity(ZRExecContext& ctxt, double rate, double periods, double& r);
void ZRNumericEvalCompound(ZRExecContext& ctxt, double rate, double periods, double& r);
void ZRNumericEvalPower(ZRExecContext& ctxt, double a, double b, double& r);
void ZRNumericEvalAddNumbers(ZRExecContext& ctxt, double a, double b, double& r);
void ZRNumericEvalSubtractNumbers(ZRExecContext& ctxt, double a, double b, double& r);
void ZRNumericEvalMultiplyNumbers(ZRExecContext& ctxt, double a, double b, double& r);
void ZRNumericEvalDivideNumberByNumber(ZRExecContext& ctxt, double a, double b, double& r);
// The quotient truncated toward zero.
void ZRNumericEvalDivNumberByNumber(ZRExecContext& ctxt, double a, double b, double& r);
// The remainder with the sign of a.
void ZRNumericEvalModNumberByNumber(ZRExecContext& ctxt, double a, double b, double& r);
// ZRWrap (objects/number_format.h).
void ZRNumericEvalWrapNumberByNumber(ZRExecContext& ctxt, double a, double b, double& r);

// The scalar operation of an arithmetic operator code (6 "*", 7 "/", 8 "div", 9 "mod", 10 "+",
// 11 "-", 27 "wrap"), with its check.
void ZRNumericEvalOperator(ZRExecContext& ctxt, int16_t code, double a, double b, double& r);

// --- Array forms. *out is a new immutable array of numbers the caller releases. An element that
// does not convert, or a failed allocation, fails silently.
//
// Every element of array op number; an empty array gives the empty array.
void ZRNumericArrayOpNumber(ZRExecContext& ctxt, ZRArrayRef array, int16_t code, double number, ZRArrayRef* out);
// Element by element, matched by the keys of right; keys only left holds keep their values. A key
// of right missing from left, an element that does not convert or a failed store throws
// errorCode. An empty left array gives the empty array.
void ZRNumericArrayOpArray(ZRExecContext& ctxt, ZRArrayRef left, int16_t code, ZRArrayRef right,
                           uint16_t errorCode, ZRArrayRef* out);
// The array-with-array error code of an arithmetic operator code (8 for "+", 311 for "-" ...).
uint16_t ZRNumericArrayErrorCode(int16_t code);

// --- Lists of numbers: every one gives 0 for an empty list; results are checked as the guarded
// operations are, without a pole. Median sorts the list in place.
void ZRNumericEvalSum(ZRExecContext& ctxt, double* values, uint32_t count, double& r);
void ZRNumericEvalArithmeticMean(ZRExecContext& ctxt, double* values, uint32_t count, double& r);
void ZRNumericEvalMedian(ZRExecContext& ctxt, double* values, uint32_t count, double& r);
void ZRNumericEvalMin(ZRExecContext& ctxt, double* values, uint32_t count, double& r);
void ZRNumericEvalMax(ZRExecContext& ctxt, double* values, uint32_t count, double& r);
void ZRNumericEvalAverageDeviation(ZRExecContext& ctxt, double* values, uint32_t count, double& r);
void ZRNumericEvalGeometricMean(ZRExecContext& ctxt, double* values, uint32_t count, double& r);
void ZRNumericEvalHarmonicMean(ZRExecContext& ctxt, double* values, uint32_t count, double& r);
void ZRNumericEvalPopulationVariance(ZRExecContext& ctxt, double* values, uint32_t count, double& r);
void ZRNumericEvalPopulationStandardDeviation(ZRExecContext& ctxt, double* values, uint32_t count, double& r);
void ZRNumericEvalSampleVariance(ZRExecContext& ctxt, double* values, uint32_t count, double& r);
void ZRNumericEvalSampleStandardDeviation(ZRExecContext& ctxt, double* values, uint32_t count, double& r);

// --- Rounding: the scale is 10.000000000000002 (the double above 10) to the power digits, so
// that decimal halves written in text round as written. Round goes half away from zero,
// statround half to even.
void ZRNumericEvalRound(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalRoundToPrecision(ZRExecContext& ctxt, double x, double digits, double& r);
void ZRNumericEvalStatRound(ZRExecContext& ctxt, double x, double& r);
void ZRNumericEvalStatRoundToPrecision(ZRExecContext& ctxt, double x, double digits, double& r);

// An integer from 1 to n rounded, from the engine's generator; 469 when n rounds below 1 or above
// 2^53.
void ZRNumericEvalRandom(ZRExecContext& ctxt, double n, double& r);
// The text's integer in base from written in base to. 41 (from) and 39 (to) for a base outside
// 2..36; 42 with the text as hint for text that is not a number of the base or does not fit 32
// bits. *out is a new string.
void ZRNumericEvalBaseConvert(ZRExecContext& ctxt, ZRStringRef text, uint32_t from, uint32_t to, ZRStringRef* out);

void ZRNumericEvalBitAnd(ZRExecContext& ctxt, uint32_t a, uint32_t b, uint32_t& r);
void ZRNumericEvalBitOr(ZRExecContext& ctxt, uint32_t a, uint32_t b, uint32_t& r);
void ZRNumericEvalBitXor(ZRExecContext& ctxt, uint32_t a, uint32_t b, uint32_t& r);
void ZRNumericEvalBitNot(ZRExecContext& ctxt, uint32_t a, uint32_t& r);

// Empty values are neither numbers nor integers; an integer is a number whose value is whole.
void ZRNumericEvalIsANumber(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRNumericEvalIsNotANumber(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRNumericEvalIsAnInteger(ZRExecContext& ctxt, ZRValueRef value, bool& r);
void ZRNumericEvalIsNotAnInteger(ZRExecContext& ctxt, ZRValueRef value, bool& r);

// The "randomseed" property: the last seed given, as the signed 32-bit number the generator keeps;
// setting it restarts the generator. A seed is rounded half away from zero and then keeps its low
// 32 bits, so that large seeds (the milliseconds) still give sequences of their own; a seed that
// is not a finite number is error 453.
void ZRNumericGetRandomSeed(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRValueRef& value);
void ZRNumericSetRandomSeed(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRValueRef value);
