// Numbers and booleans. A number is an immutable value holding either a signed 32-bit integer or
// a double; an integer and a real of the same value are equal. The two booleans are the shared
// values kZRTrue and kZRFalse (foundation/value.h), told apart by identity.
#pragma once
#include <cstdint>

#include "foundation/types.h"

extern "C" {

// The integers 0, 1 and -1, made at start-up and held for the whole run.
extern ZRNumberRef kZRZero;
extern ZRNumberRef kZROne;
extern ZRNumberRef kZRMinusOne;

// Each creator gives *out one reference the caller releases; false means out-of-memory is pending.
bool ZRNumberCreateWithInteger(int32_t value, ZRNumberRef* out);
// An integer number up to 2147483647, a real holding the exact value above it.
bool ZRNumberCreateWithUnsignedInteger(uint32_t value, ZRNumberRef* out);
// A real number, also for integral values.
bool ZRNumberCreateWithReal(double value, ZRNumberRef* out);

// Negative, zero or positive as number is below, equal to or above other. Integers compare
// exactly; otherwise both are taken as doubles and a NaN compares equal to everything.
int32_t ZRNumberCompareTo(ZRNumberRef number, ZRNumberRef other);
bool ZRNumberIsInteger(ZRNumberRef number);
bool ZRNumberIsReal(ZRNumberRef number);

// The integer, or the real rounded half away from zero; a real outside the 32-bit range, or a
// NaN, gives -2147483648.
int32_t ZRNumberFetchAsInteger(ZRNumberRef number);
// A non-negative integer as it is; a real rounded half up. Negative values and NaN give 0; reals
// too large for 32 bits give 0xFFFFFFFF rather than wrapping.
uint32_t ZRNumberFetchAsUnsignedInteger(ZRNumberRef number);
// The real, or the integer converted.
double ZRNumberFetchAsReal(ZRNumberRef number);
// An integer as its 32-bit pattern (-1 gives 0xFFFFFFFF); a real only when it is a whole number
// within the signed 32-bit range. False, with no error pending, otherwise.
bool ZRNumberStrictFetchAsIndex(ZRNumberRef number, uint32_t* outIndex);

// --- Parsing text. Each gives *out a number the caller releases. False with no error pending
// when the text is not a number; false with out-of-memory pending only when a buffer cannot be
// made. A number is optional leading white space, an optional sign and decimal digits (an
// integer when it fits 32 bits, else a real), a decimal real with optional fraction and exponent
// ("inf" and "nan" included), or "0x"/"0X" and hexadecimal digits at the very start, which must
// fit a signed 32-bit integer. Only the text given is read.

// The whole string.
bool ZRNumberParse(ZRStringRef string, ZRNumberRef* out);
// The whole string as an integer only: no real, no hexadecimal.
bool ZRNumberParseInteger(ZRStringRef string, ZRNumberRef* out);
// Exactly the range from start for count units (start clamped to the length, count to what
// remains).
bool ZRNumberParseOffset(ZRStringRef string, uint32_t start, uint32_t count, ZRNumberRef* out);
// The longest number at the start of the text from start to the end; *outUsed receives how many
// units it covers.
bool ZRNumberParseOffsetPartial(ZRStringRef string, uint32_t start, uint32_t* outUsed, ZRNumberRef* out);
// Exactly count UTF-16 units.
bool ZRNumberParseUnicodeChars(const char16_t* chars, uint32_t count, ZRNumberRef* out);

// kZRTrue or kZRFalse, retained: the caller releases it.
bool ZRBooleanCreateWithBool(bool value, ZRBooleanRef* out);

}  // extern "C"
