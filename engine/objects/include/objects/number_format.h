// Numbers as native text: the "numberformat" pattern and the formatting of reals under it, one
// integer scanner on which every typed parser is built, a number scanner that falls back to a
// real conversion in the C locale, whole-text parsers of integers, points, rectangles and point
// lists, the counted native string, and the 80-bit extended and 16-bit fraction conversions.
// Parsers never raise script errors: they answer by their result. Hexadecimal text that does not
// fit 32 bits is no number, integer or real.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/types.h"
#include "objects/rectangle.h"

// A run of native characters; not terminated, not owned.
struct ZRCountedString {
    const char* chars = nullptr;
    uint32_t length = 0;

    // The whole text as an integer (no rounding, nothing may remain).
    bool ToInteger(int32_t* out) const;
    // The same, refusing negative numbers.
    bool ToUnsigned(uint32_t* out) const;
    // The offset of the first needle in haystack; false when either is empty or the needle is
    // longer. Without exact, upper-case letters compare as lower case.
    static bool Find(const ZRCountedString& needle, const ZRCountedString& haystack, uint32_t* offset, bool exact);
    // Copies the characters into buffer (room for length), upper-case letters lowered.
    void CopyLowered(char* buffer) const;
    // Splits the text at line feeds into *lines, a block the caller frees with ZRMemoryDeallocate
    // (the old block in *lines is freed first); each piece points into the text. With unicode the
    // text is 16-bit units (length in bytes; an odd last byte is dropped) and pieces count bytes.
    // The count is 1 plus the line feeds that are not the last unit; 0 without text. False with
    // out-of-memory pending.
    bool SplitLines(ZRCountedString** lines, uint32_t* count, bool unicode) const;
};

// --- The number format: width, trailing (most decimals) and forced (decimals always shown).

// Reads a pattern such as "0.00##" (width 6, trailing 4, forced 2).
void ZRParseNumberFormat(const char* pattern, uint32_t length, uint16_t* width, uint16_t* trailing,
                         uint16_t* forced);
// The pattern of a format: zeros, then with decimals a "." with forced zeros and the other
// decimals as "#". False with out-of-memory pending.
bool ZRMakeNumberFormat(uint16_t width, uint16_t trailing, uint16_t forced, ZRStringRef* out);
// The text of value under the format: zero-padded to width with trailing decimals, trailing zeros
// then removed down to forced decimals (and the "." with the last of them), a minus zero shown
// without its sign; values just below zero give 0. Non-finite values give "inf", "nan" and so on.
// The string remembers value as its number. False with out-of-memory pending.
bool ZRFormatReal(double value, uint16_t width, uint16_t trailing, uint16_t forced, ZRStringRef* out);
// The text ZRFormatReal gives value when that is a whole number shown without padding or
// decimals, written into buffer without a string; 0 when value needs the general formatting.
constexpr size_t kZRWholeRealChars = 24;
uint32_t ZRFormatWholeReal(double value, uint16_t width, uint16_t trailing, uint16_t forced,
                           char (&buffer)[kZRWholeRealChars]);

// --- Scanners over a cursor and a count of remaining characters, both advanced.

// Skips white space (space, tab, line feed, vertical tab, form feed, carriage return).
void ZRCStringSkipSpace(const char*& cursor, uint32_t& remaining);
// The integer scanner: white space, a sign, then decimal digits, "0x" and hexadecimal digits, or
// with octal a leading "0" and octal digits (8 and 9 accepted). A delimiter (0 for none) or white
// space ends the number and is taken. A "." ends it too: with rounding the first decimal rounds
// the value half away from zero and the decimals are skipped; without, only zeros may follow it.
// Trailing white space is taken. *done tells whether a number was read; the result is 0 when not.
int32_t ZRCStringToInteger(const char*& cursor, uint32_t& remaining, char delimiter, bool* done, bool rounding,
                           bool octal);
// The integer scanner without rounding, and when it does not finish, a real in the C locale
// (exponents, "inf" and "nan"; at most 383 characters), after which white space and one
// delimiter are taken.
double ZRCStringToNumber(const char*& cursor, uint32_t& remaining, char delimiter, bool* done, bool octal);

// --- Parsers of whole strings (their native text).

// An integer at the start of the text, anything may follow after white space.
bool ZRStringToLeadingInteger(ZRStringRef string, int32_t* out);
// The whole text as an integer, without rounding.
bool ZRStringToInteger(ZRStringRef string, int32_t* out);
// The whole text as an integer with rounding, cut to 16 bits.
bool ZRStringToInt16(ZRStringRef string, int16_t* out);
bool ZRStringToUInt16(ZRStringRef string, uint16_t* out);
// The whole text as the number of an object in a reference, with rounding: a number outside 1 to
// 65535 gives 0, which names nothing, rather than wrapping round to another object.
bool ZRStringToObjectNumber(ZRStringRef string, uint16_t* out);
// "x,y" with rounding, cut to 16 bits.
bool ZRStringToPoint(ZRStringRef string, int16_t* x, int16_t* y);
// "a,b" with rounding, 32 bits.
bool ZRStringToIntegerPair(ZRStringRef string, int32_t* a, int32_t* b);
// "left,top,right,bottom" with rounding, cut to 16 bits; nothing is written unless all four scan.
bool ZRStringToRectangle(ZRStringRef string, int16_t* left, int16_t* top, int16_t* right, int16_t* bottom);
// The same in 32 bits; each value is written as soon as it is scanned.
bool ZRStringToRectangle32(ZRStringRef string, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
// Points "x,y" one after another, anything but digits and signs between them; a pair that does not
// scan, and an empty line between pairs, give the separator point (-32768, -32768). *points is a
// block from the foundation's memory functions (or null), grown as needed, that the caller frees
// with ZRMemoryDeallocate; *count is the number of points. True when every pair scanned and no
// separator was added; false with out-of-memory pending when the block cannot grow.
bool ZRStringToPointList(ZRStringRef string, ZRPoint** points, uint32_t* count);

// --- Small conversions.

// An 80-bit IEEE extended real, big-endian (as in AIFF headers).
double ZRExtendedToDouble(const uint8_t bytes[10]);
// n / 65535.
double ZRFixed16ToDouble(int32_t n);
// x * 65535, truncated.
int32_t ZRDoubleToFixed16(double x);
// The "wrap" operator: with b taken positive, 1..b for a > 0, and the mirror for a < 0.
double ZRWrap(double a, double b);
