// Text charsets by name, as stacks and the text filters name them: an 8-bit code per charset
// ("ansi" 0, "roman" 1, "japanese" 2 ... "unicode" 17, "utf8" 18). Names compare without regard
// to case.
#pragma once
#include <cstdint>

#include "foundation/types.h"

constexpr uint8_t kZRCharsetAnsi = 0;
constexpr uint8_t kZRCharsetUnicode = 17;
constexpr uint8_t kZRCharsetUTF8 = 18;

// The code of a charset name; 0 for a name that is not in the table.
uint8_t ZRCharsetFromString(ZRStringRef name);
// The first name of a code, as a C literal; "" for a code that is not in the table.
const char* ZRCharsetGetName(uint8_t code);
// The code of a Windows font character set number (128 Japanese, 134 simplified Chinese ...); 0
// for a set the table does not name.
uint8_t ZRCharsetFromWindowsCharset(uint8_t charset);
