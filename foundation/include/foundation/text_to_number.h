// Deciding whether text is a number or a boolean, and its value: the conversions behind script
// values that hold text, and the radix helpers of base conversion. They are pure functions of the
// text and never raise an error: false means the text is not a number (or not a boolean), and the
// out parameters are then untouched. White space is the C library's: space, tab, line feed,
// vertical tab, form feed and carriage return. Text that does not fit is never a number: no value
// wraps.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// The integer scan: optional white space and sign, then decimal digits, "0x" and hexadecimal
// digits, or with octal set "0" and octal digits (where 8 and 9 still count as eight and nine).
// A decimal or octal value must not exceed 2147483647, a hexadecimal one 32 bits (taken as a
// signed 32-bit pattern, so 0xFFFFFFFF is -1). White space ends the number. A "." followed only by
// zeros is allowed when the text after the sign is two characters or longer (12. and 12.00 are
// 12). Trailing white space is taken too. True when accepted, with the value and the characters
// used.
bool ZRTypeConvertScanInteger(const char* chars, size_t count, bool octal, int32_t* outValue, size_t* outUsed);

// True, with the value, when the whole string is an integer of the scan (octal off).
bool ZRTypeConvertStringToLongInteger(ZRStringRef string, int32_t* outValue);
// True, with the value, when the whole string is a number: an integer of the scan, else a decimal
// or hexadecimal real in the C locale's notation (infinity and NaN included) of at most 384
// characters after leading white space, with white space around it.
bool ZRTypeConvertStringToReal(ZRStringRef string, double* outValue, bool octal);
// As ZRTypeConvertStringToReal over the data's bytes.
bool ZRTypeConvertDataToReal(ZRDataRef data, double* outValue, bool octal);
// True, with *outValue, for "true" and "false" in any case; false for any other text.
bool ZRTypeConvertStringToBool(ZRStringRef string, bool* outValue);

// The digits of magnitude in base 2 to 36 ("0"-"9" then "A"-"Z", most significant first), after a
// "-" when negative is set, as a new native string in *out. False only with out-of-memory pending.
bool ZRFormatIntegerInBase(uint32_t magnitude, bool negative, uint32_t base, ZRStringRef* out);
// Reads an optional sign and digits of base 2 to 36 (letters in either case). True with the sign
// and magnitude for valid text (a sign alone is zero); false with *outInvalid set for empty text,
// a character that is not a digit of the base, or a value above 32 bits.
bool ZRParseIntegerInBase(ZRStringRef string, uint32_t base, bool* outNegative, uint32_t* outMagnitude,
                          bool* outInvalid);

}  // extern "C"

// The value of an ASCII hexadecimal digit of either case, or -1 for any other character.
constexpr int ZRHexDigitValue(char32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}
