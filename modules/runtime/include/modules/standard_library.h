// The native bodies of the module language's standard library: the functions that the builtin
// modules' foreign handlers are bound to, by these names, through the builtin shim table. The
// calling form is the shims': an in parameter arrives by value and is borrowed; an out parameter
// is the address where a new reference (or a plain number) is written; an inout parameter is the
// address of a slot holding the current value, which is replaced only when the whole operation
// succeeds (the old value released, the new one owned by the slot). An optional parameter that
// holds nothing arrives as null. A failure leaves an error pending and writes no out parameter;
// a function with a result then returns null. Module-language positions are 1-based (0 means "not
// found"), negative ones count from the end.
#pragma once
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// --- Arithmetic. Integer variants are exact: a result outside 32 bits raises "integer overflow"
// and a zero divisor "division by zero". Real variants follow IEEE. Number variants work in
// doubles and give real numbers, except unary plus and minus, which keep an integer an integer.

void ZRArithmeticExecAddIntegerToInteger(int32_t value, int32_t* target);
void ZRArithmeticExecAddRealToReal(double value, double* target);
void ZRArithmeticExecAddNumberToNumber(ZRNumberRef value, ZRNumberRef* target);
void ZRArithmeticExecSubtractIntegerFromInteger(int32_t value, int32_t* target);
void ZRArithmeticExecSubtractRealFromReal(double value, double* target);
void ZRArithmeticExecSubtractNumberFromNumber(ZRNumberRef value, ZRNumberRef* target);
void ZRArithmeticExecMultiplyIntegerByInteger(int32_t* target, int32_t value);
void ZRArithmeticExecMultiplyRealByReal(double* target, double value);
void ZRArithmeticExecMultiplyNumberByNumber(ZRNumberRef* target, ZRNumberRef value);
void ZRArithmeticExecDivideIntegerByInteger(int32_t* target, int32_t value);
void ZRArithmeticExecDivideRealByReal(double* target, double value);
void ZRArithmeticExecDivideNumberByNumber(ZRNumberRef* target, ZRNumberRef value);

void ZRArithmeticEvalIntegerPlusInteger(int32_t left, int32_t right, int32_t* outValue);
void ZRArithmeticEvalRealPlusReal(double left, double right, double* outValue);
void ZRArithmeticEvalNumberPlusNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue);
void ZRArithmeticEvalIntegerMinusInteger(int32_t left, int32_t right, int32_t* outValue);
void ZRArithmeticEvalRealMinusReal(double left, double right, double* outValue);
void ZRArithmeticEvalNumberMinusNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue);
void ZRArithmeticEvalIntegerTimesInteger(int32_t left, int32_t right, int32_t* outValue);
void ZRArithmeticEvalRealTimesReal(double left, double right, double* outValue);
void ZRArithmeticEvalNumberTimesNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue);
// Integer division truncates toward zero.
void ZRArithmeticEvalIntegerOverInteger(int32_t left, int32_t right, int32_t* outValue);
void ZRArithmeticEvalRealOverReal(double left, double right, double* outValue);
void ZRArithmeticEvalNumberOverNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue);
// The remainder with the sign of left.
void ZRArithmeticEvalIntegerModInteger(int32_t left, int32_t right, int32_t* outValue);
void ZRArithmeticEvalRealModReal(double left, double right, double* outValue);
void ZRArithmeticEvalNumberModNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue);
// Left wrapped into 1 to |right| (-|right| to -1 for a negative left); 0 wraps to 0, or to 1 when
// |right| is 1.
void ZRArithmeticEvalIntegerWrapInteger(int32_t left, int32_t right, int32_t* outValue);
void ZRArithmeticEvalRealWrapReal(double left, double right, double* outValue);
void ZRArithmeticEvalNumberWrapNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue);

void ZRArithmeticEvalIntegerIsGreaterThanInteger(int32_t left, int32_t right, bool* outValue);
void ZRArithmeticEvalRealIsGreaterThanReal(double left, double right, bool* outValue);
void ZRArithmeticEvalNumberIsGreaterThanNumber(ZRNumberRef left, ZRNumberRef right, bool* outValue);
void ZRArithmeticEvalIntegerIsGreaterThanOrEqualToInteger(int32_t left, int32_t right, bool* outValue);
void ZRArithmeticEvalRealIsGreaterThanOrEqualToReal(double left, double right, bool* outValue);
void ZRArithmeticEvalNumberIsGreaterThanOrEqualToNumber(ZRNumberRef left, ZRNumberRef right, bool* outValue);
void ZRArithmeticEvalIntegerIsLessThanInteger(int32_t left, int32_t right, bool* outValue);
void ZRArithmeticEvalRealIsLessThanReal(double left, double right, bool* outValue);
void ZRArithmeticEvalNumberIsLessThanNumber(ZRNumberRef left, ZRNumberRef right, bool* outValue);
void ZRArithmeticEvalIntegerIsLessThanOrEqualToInteger(int32_t left, int32_t right, bool* outValue);
void ZRArithmeticEvalRealIsLessThanOrEqualToReal(double left, double right, bool* outValue);
void ZRArithmeticEvalNumberIsLessThanOrEqualToNumber(ZRNumberRef left, ZRNumberRef right, bool* outValue);
void ZRArithmeticEvalEqualToInteger(int32_t left, int32_t right, bool* outValue);
void ZRArithmeticEvalEqualToReal(double left, double right, bool* outValue);
void ZRArithmeticEvalEqualToNumber(ZRNumberRef left, ZRNumberRef right, bool* outValue);
void ZRArithmeticEvalNotEqualToInteger(int32_t left, int32_t right, bool* outValue);
void ZRArithmeticEvalNotEqualToReal(double left, double right, bool* outValue);
void ZRArithmeticEvalNotEqualToNumber(ZRNumberRef left, ZRNumberRef right, bool* outValue);

void ZRArithmeticEvalPlusInteger(int32_t operand, int32_t* outValue);
void ZRArithmeticEvalPlusReal(double operand, double* outValue);
// The operand itself, retained.
void ZRArithmeticEvalPlusNumber(ZRNumberRef operand, ZRNumberRef* outValue);
void ZRArithmeticEvalMinusInteger(int32_t operand, int32_t* outValue);
void ZRArithmeticEvalMinusReal(double operand, double* outValue);
// An integer stays an integer; -2147483648 negates to the real 2147483648.
void ZRArithmeticEvalMinusNumber(ZRNumberRef operand, ZRNumberRef* outValue);

// An integer in decimal; a real as "%g" with the exact double cached on the text, so that parsing
// the text back gives the same number.
ZRStringRef ZRArithmeticExecFormatNumberAsString(ZRNumberRef target);
void ZRArithmeticEvalNumberFormattedAsString(ZRNumberRef target, ZRStringRef* outValue);
// A real number, or the null value when the text is not a number (no error).
ZRValueRef ZRArithmeticExecParseStringAsNumber(ZRStringRef target);
void ZRArithmeticEvalStringParsedAsNumber(ZRStringRef target, ZRValueRef* outValue);
// Each string parsed as above; an element that is not a string raises "not a list of string".
ZRValueRef ZRArithmeticExecParseListOfStringAsListOfNumber(ZRProperListRef target);
void ZRArithmeticEvalListOfStringParsedAsListOfNumber(ZRProperListRef target, ZRValueRef* outValue);

}  // extern "C"
