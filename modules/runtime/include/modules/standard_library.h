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

#include "foundation/stream.h"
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

// --- Logic. Booleans are one byte, 0 or 1.

void ZRLogicEvalNot(bool operand, bool* outValue);
void ZRLogicEvalIsEqualTo(bool left, bool right, bool* outValue);
void ZRLogicEvalIsNotEqualTo(bool left, bool right, bool* outValue);
// The shared "true" or "false" string, retained.
ZRStringRef ZRLogicExecFormatBoolAsString(bool target);
void ZRLogicEvalBoolFormattedAsString(bool target, ZRStringRef* outValue);
// True or false for "true" or "false" in any case (white space is not skipped); the null value
// for any other text.
ZRValueRef ZRLogicExecParseStringAsBool(ZRStringRef target);
void ZRLogicEvalStringParsedAsBool(ZRStringRef target, ZRValueRef* outValue);

// --- Bitwise operations on 32-bit two's complement integers.

void ZRBitwiseEvalBitwiseAnd(int32_t left, int32_t right, int32_t* outValue);
void ZRBitwiseEvalBitwiseOr(int32_t left, int32_t right, int32_t* outValue);
void ZRBitwiseEvalBitwiseXor(int32_t left, int32_t right, int32_t* outValue);
void ZRBitwiseEvalBitwiseNot(int32_t operand, int32_t* outValue);
// Shift counts of 31 and above act as 31. A left shift that loses a significant bit or changes
// the sign raises "overflow in bitwise operation"; the right shift copies the sign bit.
void ZRBitwiseEvalBitwiseShiftLeft(int32_t target, uint32_t shift, int32_t* outValue);
void ZRBitwiseEvalBitwiseShiftRight(int32_t target, uint32_t shift, int32_t* outValue);

// --- Type tests. Empty: an empty string, name, data, array or proper list; every other value,
// the null value included, is not. Nothing is a null parameter (or the null value itself).

void ZRTypeEvalIsEmpty(ZRValueRef target, bool* outValue);
void ZRTypeEvalIsNotEmpty(ZRValueRef target, bool* outValue);
void ZRTypeEvalIsDefined(ZRValueRef target, bool* outValue);
void ZRTypeEvalIsNotDefined(ZRValueRef target, bool* outValue);
void ZRTypeEvalIsABoolean(ZRValueRef target, bool* outValue);
void ZRTypeEvalIsANumber(ZRValueRef target, bool* outValue);
// A name is not a string.
void ZRTypeEvalIsAString(ZRValueRef target, bool* outValue);
void ZRTypeEvalIsAData(ZRValueRef target, bool* outValue);
void ZRTypeEvalIsAnArray(ZRValueRef target, bool* outValue);
void ZRTypeEvalIsAList(ZRValueRef target, bool* outValue);
// Comparisons with nothing; a parameter of the undefined type is not looked at.
void ZRNothingEvalIsEqualToNothing(ZRValueRef left, ZRValueRef right, bool* outValue);
void ZRNothingEvalIsNothingEqualTo(ZRValueRef left, ZRValueRef right, bool* outValue);
void ZRNothingEvalIsNotEqualToNothing(ZRValueRef left, ZRValueRef right, bool* outValue);
void ZRNothingEvalIsNothingNotEqualTo(ZRValueRef left, ZRValueRef right, bool* outValue);
void ZRNothingEvalIsNothingEqualToNothing(ZRValueRef left, ZRValueRef right, bool* outValue);
void ZRNothingEvalIsNothingNotEqualToNothing(ZRValueRef left, ZRValueRef right, bool* outValue);

// --- Binary: data values as wholes. Ordering is bytewise, unsigned, a proper prefix first.

void ZRBinaryEvalConcatenateBytes(ZRDataRef left, ZRDataRef right, ZRDataRef* outResult);
// Target := Source then Target, and Target then Source; a target holding nothing counts as empty.
void ZRBinaryExecPutBytesBefore(ZRDataRef source, ZRDataRef* target);
void ZRBinaryExecPutBytesAfter(ZRDataRef source, ZRDataRef* target);
void ZRBinaryEvalIsEqualTo(ZRDataRef left, ZRDataRef right, bool* outValue);
void ZRBinaryEvalIsNotEqualTo(ZRDataRef left, ZRDataRef right, bool* outValue);
void ZRBinaryEvalIsLessThan(ZRDataRef left, ZRDataRef right, bool* outValue);
void ZRBinaryEvalIsGreaterThan(ZRDataRef left, ZRDataRef right, bool* outValue);
void ZRDataEvalEmpty(ZRDataRef* outValue);

// --- Bytes of a data value. A byte is a data value of length 1. Fetches, stores and deletes
// take indices 1 to n (or negative from the end) and raise "chunk index out of range" otherwise;
// a store replaces the chunk by all of Value's bytes.

void ZRByteEvalNumberOfBytesIn(ZRDataRef target, uint32_t* outCount);
// The 1-based position of the first (last) occurrence of needle, 0 when absent or empty.
void ZRByteEvalOffsetOfBytes(bool isLast, ZRDataRef needle, ZRDataRef target, uint32_t* outOffset);
// The same over the bytes after index (0 to n), and over the bytes before index (1 to n + 1; 0
// means the whole data). Before an index the search runs from its end unless isLast is set, so
// that by default the occurrence nearest to the index is found.
void ZRByteEvalOffsetOfBytesAfter(bool isLast, ZRDataRef needle, int32_t after, ZRDataRef target, uint32_t* outOffset);
void ZRByteEvalOffsetOfBytesBefore(bool isLast, ZRDataRef needle, int32_t before, ZRDataRef target,
                                   uint32_t* outOffset);
// The search the three above are built on: within range (zero-based), answered from the start of
// the whole data.
void ZRByteEvalOffsetOfBytesInRange(bool isLast, ZRDataRef needle, ZRDataRef haystack, ZRRange range,
                                    uint32_t* outOffset);
void ZRByteEvalContainsBytes(ZRDataRef target, ZRDataRef needle, bool* outValue);
void ZRByteEvalBeginsWithBytes(ZRDataRef target, ZRDataRef needle, bool* outValue);
void ZRByteEvalEndsWithBytes(ZRDataRef target, ZRDataRef needle, bool* outValue);
// Whether the one-byte needle occurs in the haystack, negated when isNot is set; any other needle
// raises "needle must be a single byte".
void ZRByteEvalIsAmongTheBytesOf(ZRDataRef needle, ZRDataRef haystack, bool isNot, bool* outValue);
void ZRByteFetchByteOf(int32_t index, ZRDataRef target, ZRDataRef* outValue);
void ZRByteStoreByteOf(ZRDataRef value, int32_t index, ZRDataRef* target);
void ZRByteFetchByteRangeOf(int32_t start, int32_t finish, ZRDataRef target, ZRDataRef* outValue);
void ZRByteStoreByteRangeOf(ZRDataRef value, int32_t start, int32_t finish, ZRDataRef* target);
void ZRByteFetchFirstByteOf(ZRDataRef target, ZRDataRef* outValue);
void ZRByteFetchLastByteOf(ZRDataRef target, ZRDataRef* outValue);
void ZRByteStoreFirstByteOf(ZRDataRef value, ZRDataRef* target);
void ZRByteStoreLastByteOf(ZRDataRef value, ZRDataRef* target);
void ZRByteExecDeleteByteOf(int32_t index, ZRDataRef* target);
void ZRByteExecDeleteByteRangeOf(int32_t start, int32_t finish, ZRDataRef* target);
void ZRByteExecDeleteFirstByteOf(ZRDataRef* target);
void ZRByteExecDeleteLastByteOf(ZRDataRef* target);
// One step of a repeat over the bytes: *iterator (0 at the start) is the next byte's index. True
// with the byte in *outIterand; false at the end.
bool ZRByteRepeatForEachByte(uintptr_t* iterator, ZRDataRef* outIterand, ZRDataRef container);
// count bytes of the system's cryptographic random source.
void ZRDataExecRandomBytes(uint32_t count, ZRDataRef* outValue);
void ZRDataExecReverseBytesOf(ZRDataRef* target);
// Codes 0 to 255; a larger one raises "overflow in byte operation".
void ZRByteEvalByteWithCode(uint32_t code, ZRDataRef* outValue);
// The code of a one-byte value; any other length raises "not a single byte".
void ZRByteEvalCodeOfByte(ZRDataRef target, uint32_t* outCode);

// --- Math. Number variants take doubles and give real numbers unless said otherwise. Power,
// both logarithms, arc sine and arc cosine raise "com.quorvane.math.DomainError" when the result
// is NaN while no operand is; every other function gives the IEEE result silently.

// The math module's error type, made by its initialiser and released by its finaliser.
extern ZRTypeInfoRef kZRMathDomainErrorTypeInfo;
bool ZRMathModuleInitialize();
void ZRMathModuleFinalize();

void ZRMathEvalRealToPowerOfReal(double left, double right, double* outValue);
void ZRMathEvalNumberToPowerOfNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue);
void ZRMathEvalBase10LogReal(double operand, double* outValue);
void ZRMathEvalBase10LogNumber(ZRNumberRef operand, ZRNumberRef* outValue);
void ZRMathEvalNaturalLogReal(double operand, double* outValue);
void ZRMathEvalNaturalLogNumber(ZRNumberRef operand, ZRNumberRef* outValue);
void ZRMathEvalExpReal(double operand, double* outValue);
void ZRMathEvalExpNumber(ZRNumberRef operand, ZRNumberRef* outValue);
void ZRMathEvalSinReal(double operand, double* outValue);
void ZRMathEvalSinNumber(ZRNumberRef operand, ZRNumberRef* outValue);
void ZRMathEvalCosReal(double operand, double* outValue);
void ZRMathEvalCosNumber(ZRNumberRef operand, ZRNumberRef* outValue);
void ZRMathEvalTanReal(double operand, double* outValue);
void ZRMathEvalTanNumber(ZRNumberRef operand, ZRNumberRef* outValue);
void ZRMathEvalAsinReal(double operand, double* outValue);
void ZRMathEvalAsinNumber(ZRNumberRef operand, ZRNumberRef* outValue);
void ZRMathEvalAcosReal(double operand, double* outValue);
void ZRMathEvalAcosNumber(ZRNumberRef operand, ZRNumberRef* outValue);
void ZRMathEvalAtanReal(double operand, double* outValue);
void ZRMathEvalAtanNumber(ZRNumberRef operand, ZRNumberRef* outValue);
// The arc tangent of left (y) over right (x).
void ZRMathEvalAtan2Real(double left, double right, double* outValue);
void ZRMathEvalAtan2Number(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue);
void ZRMathEvalSqrtReal(double operand, double* outValue);
void ZRMathEvalSqrtNumber(ZRNumberRef operand, ZRNumberRef* outValue);
// The magnitude. -2147483648 has none in 32 bits: the Integer variant raises "integer overflow"
// and the Number variant gives the real 2147483648. An integer number stays an integer.
void ZRMathEvalAbsInteger(int32_t operand, int32_t* outValue);
void ZRMathEvalAbsReal(double operand, double* outValue);
void ZRMathEvalAbsNumber(ZRNumberRef operand, ZRNumberRef* outValue);
// Rounding toward zero; an integer number is returned as it is.
void ZRMathEvalTruncInteger(int32_t operand, int32_t* outValue);
void ZRMathEvalTruncReal(double operand, double* outValue);
void ZRMathEvalTruncNumber(ZRNumberRef operand, ZRNumberRef* outValue);
// Left when it is strictly smaller (larger), else right: a NaN operand gives right.
void ZRMathEvalMinInteger(int32_t left, int32_t right, int32_t* outValue);
void ZRMathEvalMinReal(double left, double right, double* outValue);
void ZRMathEvalMinNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue);
void ZRMathEvalMaxInteger(int32_t left, int32_t right, int32_t* outValue);
void ZRMathEvalMaxReal(double left, double right, double* outValue);
void ZRMathEvalMaxNumber(ZRNumberRef left, ZRNumberRef right, ZRNumberRef* outValue);
// The smallest (largest) element, the earliest of equal ones; NaN never replaces. An empty list
// raises "list must be non-empty", one with a non-number "list must be numeric".
void ZRMathEvalMinList(ZRProperListRef valueList, ZRNumberRef* outValue);
void ZRMathEvalMaxList(ZRProperListRef valueList, ZRNumberRef* outValue);
// A double in [0, 1) from the system's cryptographic generator.
void ZRMathEvalRandomReal(double* outValue);
// Bases run from 2 to 32; digits are 0-9 then letters in either case, with an optional sign.
// Text that is empty, holds another character or a digit not below the base, or exceeds 32 bits
// raises "integer overflow, or invalid character in source".
void ZRMathEvalConvertToBase10(ZRStringRef operand, int32_t source, int32_t* outValue);
void ZRMathEvalConvertFromBase10(int32_t operand, int32_t target, ZRStringRef* outValue);
void ZRMathEvalConvertBase(ZRStringRef operand, int32_t source, int32_t target, ZRStringRef* outValue);

// --- Math foundation: rounding (halves away from zero), floor, ceiling and pi. Number variants
// give real numbers.

void ZRMathFoundationExecRoundRealToNearest(double* target);
void ZRMathFoundationExecRoundNumberToNearest(ZRNumberRef* target);
void ZRMathFoundationEvalRoundedRealToNearest(double target, double* outValue);
void ZRMathFoundationEvalRoundedNumberToNearest(ZRNumberRef target, ZRNumberRef* outValue);
void ZRMathFoundationEvalFloorReal(double target, double* outValue);
void ZRMathFoundationEvalFloorNumber(ZRNumberRef target, ZRNumberRef* outValue);
void ZRMathFoundationEvalCeilingReal(double target, double* outValue);
void ZRMathFoundationEvalCeilingNumber(ZRNumberRef target, ZRNumberRef* outValue);
void ZRMathFoundationEvalPi(double* outValue);

// --- Lists. Elements are fetched, stored and deleted at indices 1 to n (negative from the end);
// insertions take the position before an index (1 to n + 1) or after one (0 to n); a refused
// index raises "chunk index out of range". Nothing stored into a list is stored as the null value.
// Searches answer 1-based positions from the start of the whole list, 0 when not found; before an
// index (0: the whole list) they find the occurrence nearest to it unless isLast is set.

void ZRListEvalHeadOf(ZRProperListRef target, ZRValueRef* outValue);
void ZRListEvalTailOf(ZRProperListRef target, ZRValueRef* outValue);
void ZRListExecPushSingleElementOnto(ZRValueRef value, bool isFront, ZRProperListRef* target);
// The element taken off the front or back; an empty list raises "pop from empty list".
ZRValueRef ZRListExecPopElement(bool isFront, ZRProperListRef* source);
void ZRListEvalNumberOfElementsIn(ZRProperListRef target, uint32_t* outCount);
void ZRListEvalIsAmongTheElementsOf(ZRValueRef needle, ZRProperListRef target, bool* outResult);
// Whether needle's elements occur as a contiguous run; an empty needle never does.
void ZRListEvalContainsElements(ZRProperListRef target, ZRProperListRef needle, bool* outResult);
// An empty needle begins and ends every list.
void ZRListEvalBeginsWith(ZRProperListRef target, ZRProperListRef needle, bool* outResult);
void ZRListEvalEndsWith(ZRProperListRef target, ZRProperListRef needle, bool* outResult);
void ZRListEvalIsEqualTo(ZRProperListRef target, ZRProperListRef needle, bool* outResult);
void ZRListEvalIsNotEqualTo(ZRProperListRef target, ZRProperListRef needle, bool* outResult);
void ZRListFetchElementOf(int32_t index, ZRProperListRef target, ZRValueRef* outValue);
void ZRListStoreElementOf(ZRValueRef value, int32_t index, ZRProperListRef* target);
void ZRListFetchIndexOf(ZRProperListRef target, int32_t index, ZRValueRef* outValue);
void ZRListStoreIndexOf(ZRValueRef value, ZRProperListRef* target, int32_t index);
void ZRListFetchElementRangeOf(int32_t start, int32_t finish, ZRProperListRef target, ZRProperListRef* outValue);
// The range replaced by the one value.
void ZRListStoreElementRangeOf(ZRValueRef value, int32_t start, int32_t finish, ZRProperListRef* target);
void ZRListFetchFirstElementOf(ZRProperListRef target, ZRValueRef* outValue);
void ZRListFetchLastElementOf(ZRProperListRef target, ZRValueRef* outValue);
void ZRListStoreFirstElementOf(ZRValueRef value, ZRProperListRef* target);
void ZRListStoreLastElementOf(ZRValueRef value, ZRProperListRef* target);
void ZRListStoreBeforeElementOf(ZRValueRef value, int32_t index, ZRProperListRef* target);
void ZRListStoreAfterElementOf(ZRValueRef value, int32_t index, ZRProperListRef* target);
// The range (or element) replaced by all of source's elements.
void ZRListSpliceIntoElementRangeOf(ZRProperListRef source, int32_t start, int32_t finish, ZRProperListRef* target);
void ZRListSpliceIntoElementOf(ZRProperListRef source, int32_t index, ZRProperListRef* target);
void ZRListSpliceIntoFirstElementOf(ZRProperListRef source, ZRProperListRef* target);
void ZRListSpliceIntoLastElementOf(ZRProperListRef source, ZRProperListRef* target);
void ZRListSpliceBeforeElementOf(ZRProperListRef source, int32_t index, ZRProperListRef* target);
void ZRListSpliceAfterElementOf(ZRProperListRef source, int32_t index, ZRProperListRef* target);
void ZRListSpliceBefore(ZRProperListRef source, ZRProperListRef* target);
void ZRListSpliceAfter(ZRProperListRef source, ZRProperListRef* target);
void ZRListExecDeleteElementOf(int32_t index, ZRProperListRef* target);
void ZRListExecDeleteElementRangeOf(int32_t start, int32_t finish, ZRProperListRef* target);
void ZRListExecDeleteFirstElementOf(ZRProperListRef* target);
void ZRListExecDeleteLastElementOf(ZRProperListRef* target);
void ZRListEvalEmpty(ZRProperListRef* outValue);
// One step of a repeat over the elements: *iterator (0 at the start) is the next element's index.
bool ZRListRepeatForEachElement(uintptr_t* iterator, ZRValueRef* outIterand, ZRProperListRef container);
void ZRListEvalIndexOfElement(bool isLast, ZRValueRef needle, ZRProperListRef haystack, uint32_t* outIndex);
void ZRListEvalIndexOfElementAfter(bool isLast, ZRValueRef needle, int32_t after, ZRProperListRef haystack,
                                   uint32_t* outIndex);
void ZRListEvalIndexOfElementBefore(bool isLast, ZRValueRef needle, int32_t before, ZRProperListRef haystack,
                                    uint32_t* outIndex);
// The position of needle's elements as a contiguous run; an empty needle gives 0.
void ZRListEvalOffsetOfList(bool isLast, ZRProperListRef needle, ZRProperListRef haystack, uint32_t* outIndex);
void ZRListEvalOffsetOfListAfter(bool isLast, ZRProperListRef needle, int32_t after, ZRProperListRef haystack,
                                 uint32_t* outIndex);
void ZRListEvalOffsetOfListBefore(bool isLast, ZRProperListRef needle, int32_t before, ZRProperListRef haystack,
                                  uint32_t* outIndex);
void ZRListEvalConcatenate(ZRProperListRef left, ZRProperListRef right, ZRProperListRef* outResult);
void ZRListExecReverseElementsOf(ZRProperListRef* target);

// --- Arrays, keyed by strings compared without regard to case.

// The keys as strings, and the values, in the array's own order.
void ZRArrayEvalKeysOf(ZRArrayRef target, ZRProperListRef* outValue);
void ZRArrayEvalElementsOf(ZRArrayRef target, ZRProperListRef* outValue);
void ZRArrayEvalNumberOfElementsIn(ZRArrayRef target, uint32_t* outCount);
void ZRArrayEvalIsAmongTheKeysOfCaseless(ZRStringRef needle, bool isNot, ZRArrayRef target, bool* outResult);
void ZRArrayEvalIsAmongTheElementsOf(ZRValueRef needle, bool isNot, ZRArrayRef target, bool* outResult);
// A missing key raises "array key does not exist".
void ZRArrayFetchElementOfCaseless(ZRArrayRef target, ZRStringRef key, ZRValueRef* outValue);
// Replaces the value of a caselessly equal key, or adds the key.
void ZRArrayStoreElementOfCaseless(ZRValueRef value, ZRArrayRef* target, ZRStringRef key);
// A missing key is no error and leaves the target alone.
void ZRArrayDeleteElementOfCaseless(ZRArrayRef* target, ZRStringRef key);
void ZRArrayEvalEmpty(ZRArrayRef* outValue);
// Steps of a repeat over the values or the keys; *iterator is the array's own iterator.
bool ZRArrayRepeatForEachElement(uintptr_t* iterator, ZRValueRef* outIterand, ZRArrayRef container);
bool ZRArrayRepeatForEachKey(uintptr_t* iterator, ZRStringRef* outIterand, ZRArrayRef container);

// --- Sorts: stable, in place through the inout rule (a failure leaves the target as it was).
// Elements that compare equal keep their order in both directions.

// By the elements' one kind: numbers numerically, strings exactly as text, data bytewise. Mixed
// kinds raise "list elements are not all of the same type"; another kind, or the empty list,
// "list type does not have default comparison operator".
void ZRSortExecSortList(ZRProperListRef* target, bool descending);
// Every element must be of the sort's kind, else "list contains non-string element",
// "list contains non-data element" or "list contains non-numeric element"; the empty list passes.
void ZRSortExecSortListText(ZRProperListRef* target, bool descending);
void ZRSortExecSortListBinary(ZRProperListRef* target, bool descending);
// NaN compares equal to everything.
void ZRSortExecSortListNumeric(ZRProperListRef* target, bool descending);
void ZRSortExecSortListAscending(ZRProperListRef* target);
void ZRSortExecSortListDescending(ZRProperListRef* target);
void ZRSortExecSortListAscendingText(ZRProperListRef* target);
void ZRSortExecSortListDescendingText(ZRProperListRef* target);
void ZRSortExecSortListAscendingBinary(ZRProperListRef* target);
void ZRSortExecSortListDescendingBinary(ZRProperListRef* target);
void ZRSortExecSortListAscendingNumeric(ZRProperListRef* target);
void ZRSortExecSortListDescendingNumeric(ZRProperListRef* target);
// Dates and times have no order yet: every pair compares equal, so the list keeps its order.
void ZRSortExecSortListAscendingDateTime(ZRProperListRef* target);
void ZRSortExecSortListDescendingDateTime(ZRProperListRef* target);
// Ascending by the handler's number for (left, right); a handler that fails or answers anything
// but a number makes the pair equal, and its error is dropped.
void ZRSortExecSortListUsingHandler(ZRProperListRef* target, ZRHandlerRef handler);

// --- Strings. Comparisons are exact: code unit by code unit, case-sensitive, not normalised.

void ZRStringEvalConcatenate(ZRStringRef left, ZRStringRef right, ZRStringRef* outResult);
void ZRStringEvalConcatenateWithSpace(ZRStringRef left, ZRStringRef right, ZRStringRef* outResult);
// Target := Source then Target, and Target then Source; a target holding nothing counts as empty.
void ZRStringExecPutStringBefore(ZRStringRef source, ZRStringRef* target);
void ZRStringExecPutStringAfter(ZRStringRef source, ZRStringRef* target);
// Every occurrence of pattern replaced, left to right; an empty pattern is never found.
void ZRStringExecReplace(ZRStringRef pattern, ZRStringRef replacement, ZRStringRef* target);
// Case mapped under the fixed locale "en_US", whatever the user's.
void ZRStringEvalLowercaseOf(ZRStringRef source, ZRStringRef* outResult);
void ZRStringEvalUppercaseOf(ZRStringRef source, ZRStringRef* outResult);
void ZRStringEvalIsEqualTo(ZRStringRef left, ZRStringRef right, bool* outValue);
void ZRStringEvalIsNotEqualTo(ZRStringRef left, ZRStringRef right, bool* outValue);
void ZRStringEvalIsLessThan(ZRStringRef left, ZRStringRef right, bool* outValue);
void ZRStringEvalIsGreaterThan(ZRStringRef left, ZRStringRef right, bool* outValue);
void ZRStringEvalEmpty(ZRStringRef* outValue);

// --- Chars: a string addressed by grapheme clusters (what a reader sees as one character).
// Fetches, stores and deletes take indices 1 to n, negative from the end; a refused index raises
// "chunk index out of range". Offsets are 1-based char positions from the start of the string, 0
// when not found or for an empty needle; after an index the search starts with the next char
// (index 0: at the start), before one it covers the chars before it (index 0 is refused) and finds
// the nearest occurrence unless isLast is set.

void ZRCharEvalNumberOfCharsIn(ZRStringRef target, int32_t* outCount);
void ZRCharFetchCharOf(int32_t index, ZRStringRef target, ZRStringRef* outValue);
void ZRCharStoreCharOf(ZRStringRef value, int32_t index, ZRStringRef* target);
void ZRCharFetchCharRangeOf(int32_t start, int32_t finish, ZRStringRef target, ZRStringRef* outValue);
void ZRCharStoreCharRangeOf(ZRStringRef value, int32_t start, int32_t finish, ZRStringRef* target);
void ZRCharFetchFirstCharOf(ZRStringRef target, ZRStringRef* outValue);
void ZRCharFetchLastCharOf(ZRStringRef target, ZRStringRef* outValue);
void ZRCharStoreFirstCharOf(ZRStringRef value, ZRStringRef* target);
void ZRCharStoreLastCharOf(ZRStringRef value, ZRStringRef* target);
void ZRCharExecDeleteCharOf(int32_t index, ZRStringRef* target);
void ZRCharExecDeleteCharRangeOf(int32_t start, int32_t finish, ZRStringRef* target);
void ZRCharExecDeleteFirstCharOf(ZRStringRef* target);
void ZRCharExecDeleteLastCharOf(ZRStringRef* target);
// Whether the one-char needle equals a char of the string; any other needle raises "needle must
// be a single char".
void ZRCharEvalIsAmongTheCharsOf(ZRStringRef needle, ZRStringRef string, bool* outValue);
void ZRCharEvalOffsetOfChars(bool isLast, ZRStringRef needle, ZRStringRef target, uint32_t* outOffset);
void ZRCharEvalOffsetOfCharsAfter(bool isLast, ZRStringRef needle, int32_t after, ZRStringRef target,
                                  uint32_t* outOffset);
void ZRCharEvalOffsetOfCharsBefore(bool isLast, ZRStringRef needle, int32_t before, ZRStringRef target,
                                   uint32_t* outOffset);
// The search the three above are built on, within a range of chars (zero-based).
void ZRCharEvalOffsetOfCharsInRange(bool isLast, ZRStringRef needle, ZRStringRef string, ZRRange range,
                                    uint32_t* outOffset);
void ZRCharEvalContains(ZRStringRef first, ZRStringRef second, bool* outValue);
void ZRCharEvalBeginsWith(ZRStringRef first, ZRStringRef second, bool* outValue);
void ZRCharEvalEndsWith(ZRStringRef first, ZRStringRef second, bool* outValue);
// A new string of one line feed.
void ZRCharEvalNewlineCharacter(ZRStringRef* outValue);
// One step of a repeat over the chars: *iterator (0 at the start) is the code-unit offset of the
// next char.
bool ZRCharRepeatForEachChar(uintptr_t* iterator, ZRStringRef* outIterand, ZRStringRef container);
// The chars in backward order; combining sequences and surrogate pairs keep their own order.
void ZRStringExecReverseCharsOf(ZRStringRef* target);
// The code of a one-code-unit string (a lone surrogate included) or of a surrogate pair; anything
// else raises "not a single code character".
void ZRStringEvalCodeOfChar(ZRStringRef character, uint32_t* outCode);
// One code unit below 65536 (surrogates included), a surrogate pair up to 1114111; a larger code
// raises "code out of range".
void ZRStringEvalCharWithCode(uint32_t code, ZRStringRef* outCharacter);

// --- Code units: the same over UTF-16 code units. Offsets count from the start of the searched
// part: the whole string, the units before an index, or the units after one.

void ZRCodeunitEvalNumberOfCodeunitsIn(ZRStringRef target, uint32_t* outCount);
void ZRCodeunitFetchCodeunitOf(int32_t index, ZRStringRef target, ZRStringRef* outValue);
void ZRCodeunitStoreCodeunitOf(ZRStringRef value, int32_t index, ZRStringRef* target);
void ZRCodeunitFetchCodeunitRangeOf(int32_t start, int32_t finish, ZRStringRef target, ZRStringRef* outValue);
void ZRCodeunitStoreCodeunitRangeOf(ZRStringRef value, int32_t start, int32_t finish, ZRStringRef* target);
void ZRCodeunitFetchFirstCodeunitOf(ZRStringRef target, ZRStringRef* outValue);
void ZRCodeunitFetchLastCodeunitOf(ZRStringRef target, ZRStringRef* outValue);
void ZRCodeunitStoreFirstCodeunitOf(ZRStringRef value, ZRStringRef* target);
void ZRCodeunitStoreLastCodeunitOf(ZRStringRef value, ZRStringRef* target);
void ZRCodeunitExecDeleteCodeunitOf(int32_t index, ZRStringRef* target);
void ZRCodeunitExecDeleteCodeunitRangeOf(int32_t start, int32_t finish, ZRStringRef* target);
void ZRCodeunitExecDeleteFirstCodeunitOf(ZRStringRef* target);
void ZRCodeunitExecDeleteLastCodeunitOf(ZRStringRef* target);
void ZRCodeunitEvalOffsetOfCodeunits(bool isLast, ZRStringRef needle, ZRStringRef target, uint32_t* outOffset);
void ZRCodeunitEvalOffsetOfCodeunitsAfter(bool isLast, ZRStringRef needle, int32_t after, ZRStringRef target,
                                          uint32_t* outOffset);
void ZRCodeunitEvalOffsetOfCodeunitsBefore(bool isLast, ZRStringRef needle, int32_t before, ZRStringRef target,
                                           uint32_t* outOffset);
// The search the three above are built on, within a range of code units, counted from its start.
void ZRCodeunitEvalOffsetOfCodeunitsInRange(bool isLast, ZRStringRef needle, ZRStringRef string, ZRRange range,
                                            uint32_t* outOffset);
void ZRCodeunitEvalContains(ZRStringRef source, ZRStringRef needle, bool* outResult);
void ZRCodeunitEvalBeginsWith(ZRStringRef source, ZRStringRef needle, bool* outResult);
void ZRCodeunitEvalEndsWith(ZRStringRef source, ZRStringRef needle, bool* outResult);
bool ZRCodeunitRepeatForEachCodeunit(uintptr_t* iterator, ZRStringRef* outIterand, ZRStringRef container);

// --- Type conversion between strings and lists of strings.

// The pieces between occurrences of the delimiter; the empty string gives the empty list.
ZRProperListRef ZRTypeConvertExecSplitStringByDelimiter(ZRStringRef target, ZRStringRef delimiter);
// The strings with the delimiter between them; an element that is not a string raises "cannot
// combine list with non-string elements".
ZRStringRef ZRTypeConvertExecCombineListWithDelimiter(ZRProperListRef target, ZRStringRef delimiter);

// --- Foreign module: the three nul-terminated string types through which a foreign handler
// passes a string to or from C as a pointer to a zero-terminated buffer (native 8-bit, UTF-16 and
// UTF-8 text), made by the module's initialiser and released by its finaliser. A string holding
// U+0000 cannot be exported to any of them: it raises "com.quorvane.foreign.NullInZStringError".

extern ZRTypeInfoRef kZRForeignNullInZStringErrorTypeInfo;
bool ZRForeignModuleInitialize();
void ZRForeignModuleFinalize();
// The type infos (borrowed).
ZRTypeInfoRef ZRNativeCStringTypeInfo();
ZRTypeInfoRef ZRWStringTypeInfo();
ZRTypeInfoRef ZRUTF8StringTypeInfo();

// --- Stream, file, system and date modules: forwards to the foundation's system layer. The file
// handlers raise "quorvane.lang.InvalidFilenameError" for a path with no native form and
// "quorvane.lang.FileIOError" when the operation fails; writing to a stream without a write
// operation raises "stream is not writable".

// The foundation's stream type, as the module's type "Stream".
ZRTypeInfoRef ZRStreamModuleStreamTypeInfo();
void ZRStreamExecGetStandardOutput(ZRStreamRef* outStream);
void ZRStreamExecGetStandardError(ZRStreamRef* outStream);
void ZRStreamExecWriteToStream(ZRDataRef buffer, ZRStreamRef destination);
void ZRFileExecGetContents(ZRStringRef file, ZRDataRef* outContents);
void ZRFileExecSetContents(ZRDataRef contents, ZRStringRef file);
void ZRFileExecDeleteFile(ZRStringRef file);
void ZRFileExecCreateDirectory(ZRStringRef file);
void ZRFileExecDeleteDirectory(ZRStringRef file);
void ZRFileExecGetDirectoryEntries(ZRStringRef directory, ZRProperListRef* outEntries);
// "windows": the name modules test to recognise the system.
void ZRSystemExecGetOperatingSystem(ZRStringRef* outPlatform);
void ZRSystemExecGetArchitecture(ZRStringRef* outPlatform);
void ZRSystemExecGetCommandName(ZRStringRef* outPlatform);
void ZRSystemExecGetCommandArguments(ZRProperListRef* outArguments);
// The system's last error on this thread, and its text (empty for none).
void ZRSystemEvalErrorCode(uint32_t* outCode);
void ZRSystemEvalErrorDescription(ZRStringRef* outDescription);
// Year, month, day, hour, minute, second and the zone's offset in seconds (west positive, standard
// time: summer time is not in it; 0 for the universal date), all integers.
void ZRDateExecGetLocalDate(ZRProperListRef* outDateTime);
void ZRDateExecGetUniversalDate(ZRProperListRef* outDateTime);
// Seconds since 1970-01-01 UTC, with the fraction.
void ZRDateExecGetUniversalTime(double* outSeconds);

// --- Java module. No Java virtual machine runs here: references wrap and unwrap, and every
// conversion raises its error type once the bridge has started.

extern ZRTypeInfoRef kZRJavaCouldNotConvertStringToJStringErrorTypeInfo;
extern ZRTypeInfoRef kZRJavaCouldNotConvertJStringToStringErrorTypeInfo;
extern ZRTypeInfoRef kZRJavaCouldNotConvertDataToJByteArrayErrorTypeInfo;
extern ZRTypeInfoRef kZRJavaCouldNotConvertJByteArrayToDataErrorTypeInfo;
extern ZRTypeInfoRef kZRJavaCouldNotGetObjectClassNameErrorTypeInfo;
extern ZRTypeInfoRef kZRJavaCouldNotCreateJObjectErrorTypeInfo;
bool ZRJavaModuleInitialize();
void ZRJavaModuleFinalize();
ZRTypeInfoRef ZRJavaObjectTypeInfo();
void ZRJavaStringFromJString(ZRValueRef string, ZRStringRef* outString);
void ZRJavaStringToJString(ZRStringRef string, ZRValueRef* outString);
void ZRJavaDataFromJByteArray(ZRValueRef byteArray, ZRDataRef* outData);
void ZRJavaDataToJByteArray(ZRDataRef data, ZRValueRef* outByteArray);
void ZRJavaGetClassName(ZRValueRef object, ZRStringRef* outName);
void ZRJavaUnwrapJObject(ZRValueRef object, void** outPointer);
void ZRJavaWrapJObject(void* pointer, ZRValueRef* outObject);

// --- Unit test output in the Test Anything Protocol, on the standard output stream.

// The message as a UTF-8 line (a line feed added unless it ends with one).
void ZRUnitOutput(ZRStringRef message);
// "1..N", the count cut at its point.
void ZRUnitPlan(ZRNumberRef count);
// Each line of the value's description behind "# ".
void ZRUnitDiagnostic(ZRValueRef message);
// "ok" or "not ok", then " - description", then " # directive" and its reason, each when not empty
// (a reason only with a directive).
void ZRUnitOutputTest(bool condition, ZRStringRef description, ZRStringRef directive, ZRStringRef reason);

}  // extern "C"
