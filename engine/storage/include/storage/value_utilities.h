// Tests and conversions of values that storage and the script layers share: emptiness, the text
// of a value, strict integer parsing, and the integer keys of arrays (a key is an integer key when
// its text is a whole decimal integer and, if longer than one character, does not begin with "0").
#pragma once
#include <cstdint>

#include "foundation/types.h"

// True for kZRNull, the empty name and an empty array, string, name, data value or list; false
// otherwise, an empty proper list included.
extern "C" bool ZRValueIsEmpty(ZRValueRef value);
extern "C" bool ZRValueIsArray(ZRValueRef value);

// The value as text: null and arrays give the empty string, booleans "true" and "false", numbers
// their shortest text with at most 6 decimals, names their string, strings themselves, data its
// bytes as native characters. False for other kinds (nothing pending) or when memory runs out
// (out-of-memory pending).
bool ZRValueCopyAsString(ZRValueRef value, ZRStringRef* out);

// The string's native text as a 32-bit decimal integer: leading white space, a sign, digits, and
// nothing after; out-of-range values saturate; the empty text gives 0.
bool ZRStringToIntegerStrict(ZRStringRef string, int32_t* out);

// Whether key is an integer key, and its value; a parse is cached on the key's string.
bool ZRNameToIntegerKey(ZRNameRef key, int32_t* out);
// When the array has elements and every key is an integer key: true, with the smallest and the
// largest key. False otherwise (outputs untouched).
bool ZRArrayGetIntegerKeyRange(ZRArrayRef array, int32_t* smallest, int32_t* largest);
// True when the keys are exactly the integers 1 to the count (false for an empty array).
bool ZRArrayIsSequence(ZRArrayRef array);
// The keys in the array's iteration order joined by the delimiter; the empty string for an empty
// array. *out is a new string; false with out-of-memory pending.
bool ZRArrayListKeys(ZRArrayRef array, char16_t delimiter, ZRStringRef* out);
