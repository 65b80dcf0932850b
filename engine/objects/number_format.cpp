// Number text of the object layer. The scanners read native characters through a cursor and a
// remaining count and never look past the count. Reals are converted with std::from_chars and
// std::to_chars, the C library's conversions in the C locale without the process locale; long
// formatted texts are built whole in a buffer of their own size.
#include "objects/number_format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"

namespace {

// Values in [-kNegativeZeroBound, 0) are shown as 0.
constexpr double kNegativeZeroBound = 2.220446049250313e-15;
// The most characters of a real that the real scanner converts.
constexpr uint32_t kMaxRealText = 383;
// Room for the formatted text of most values.
constexpr size_t kFormatBuffer = 384;

bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// The native text of a string; null with out-of-memory pending.
const char* NativeText(ZRStringRef string, uint32_t* length)
{
    return ZRStringGetNativeCharPtrAndLength(string, length);
}

// Builds the fixed text of value in buffer: zero-padded to width with trailing decimals, then
// trimmed to forced decimals, with a minus zero's sign dropped. Returns the length.
// A whole number well inside the exact range, with no decimals forced: the fixed text would only
// add zeros after the point that the trimming takes off again. Zero of either sign is "0". Returns
// the length, or 0 when the number needs the general formatting (buffer: room for 17).
size_t FormatWhole(double value, uint16_t width, uint16_t trailing, uint16_t forced, char* buffer, size_t size)
{
    if (forced == 0 && std::fabs(value) < 1e15 && value == std::trunc(value)) {
        const int64_t whole = static_cast<int64_t>(value);
        char* end = std::to_chars(buffer, buffer + size, whole).ptr;
        const size_t length = static_cast<size_t>(end - buffer);
        if (length + (trailing != 0 ? size_t(trailing) + 1 : 0) >= width)
            return length;
    }
    return 0;
}

size_t FormatFixed(double value, uint16_t width, uint16_t trailing, uint16_t forced, char* buffer, size_t size)
{
    if (const size_t length = FormatWhole(value, width, trailing, forced, buffer, size); length != 0)
        return length;
    std::to_chars_result result = std::to_chars(buffer, buffer + size, value, std::chars_format::fixed, trailing);
    if (result.ec != std::errc())
        return 0;
    size_t length = static_cast<size_t>(result.ptr - buffer);
    if (length < width) {
        // Zeros go between the sign and the digits, as "%0*f" puts them.
        const size_t sign = buffer[0] == '-' ? 1 : 0;
        const size_t pad = width - length;
        std::memmove(buffer + sign + pad, buffer + sign, length - sign);
        std::memset(buffer + sign, '0', pad);
        length = width;
    }
    if (trailing != 0) {
        const char* point = static_cast<const char*>(std::memchr(buffer, '.', length));
        if (point != nullptr) {
            const size_t pointAt = static_cast<size_t>(point - buffer);
            while (length - pointAt - 1 > forced && buffer[length - 1] == '0')
                --length;
            if (length - pointAt - 1 == 0)
                length = pointAt;
        }
    }
    if (length > 1 && buffer[0] == '-') {
        size_t i = 1;
        while (i < length && (buffer[i] == '0' || buffer[i] == '.'))
            ++i;
        if (i == length || buffer[i] == 'e') {
            std::memmove(buffer, buffer + 1, length - 1);
            --length;
        }
    }
    return length;
}

// The rest of the integer scanner after a "." at cursor; limit is the largest value of the base
// (INT_MAX, or UINT32_MAX for a hexadecimal 32-bit pattern).
bool ScanFraction(const char*& p, uint32_t& n, char delimiter, bool rounding, uint32_t limit, uint32_t* value)
{
    ++p, --n;
    if (rounding) {
        if (n > 0 && IsDigit(*p) && *p > '4') {
            if (*value == limit)
                return false;  // rounding up would leave the 32-bit range
            ++*value;
        }
        while (n > 0 && IsDigit(*p))
            ++p, --n;
    } else {
        while (n > 0 && *p == '0')
            ++p, --n;
    }
    if (n == 0)
        return true;
    if (*p != delimiter && !IsSpace(*p))
        return false;
    ++p, --n;
    return true;
}

// The whole native text of string through fn(cursor, remaining); false when the text cannot be
// had (out-of-memory is then dropped, as a parser answers only yes or no).
template <typename Fn>
bool WithNativeText(ZRStringRef string, Fn fn)
{
    uint32_t length;
    const char* text = NativeText(string, &length);
    if (text == nullptr) {
        ZRErrorReset();
        return false;
    }
    return fn(text, length);
}

}  // namespace

// --- Counted strings.

bool ZRCountedString::ToInteger(int32_t* out) const
{
    const char* p = chars;
    uint32_t n = length;
    bool done;
    const int32_t value = ZRCStringToInteger(p, n, 0, &done, false, false);
    if (!done || n != 0)
        return false;
    *out = value;
    return true;
}

bool ZRCountedString::ToUnsigned(uint32_t* out) const
{
    int32_t value;
    if (!ToInteger(&value) || value < 0)
        return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

bool ZRCountedString::Find(const ZRCountedString& needle, const ZRCountedString& haystack, uint32_t* offset,
                           bool exact)
{
    if (needle.length == 0 || haystack.length == 0 || needle.length > haystack.length)
        return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (uint32_t i = 0; i + needle.length <= haystack.length; ++i) {
        uint32_t j = 0;
        if (exact) {
            if (std::memcmp(haystack.chars + i, needle.chars, needle.length) == 0) {
                *offset = i;
                return true;
            }
            continue;
        }
        while (j < needle.length && lower(haystack.chars[i + j]) == lower(needle.chars[j]))
            ++j;
        if (j == needle.length) {
            *offset = i;
            return true;
        }
    }
    return false;
}

void ZRCountedString::CopyLowered(char* buffer) const
{
    for (uint32_t i = 0; i < length; ++i) {
        const char c = chars[i];
        buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
}

bool ZRCountedString::SplitLines(ZRCountedString** lines, uint32_t* count, bool unicode) const
{
    ZRMemoryDeallocate(*lines);
    *lines = nullptr;
    *count = 0;
    const uint32_t unit = unicode ? 2 : 1;
    const uint32_t units = length / unit;
    if (chars == nullptr || units == 0)
        return true;
    auto isLineFeed = [&](uint32_t i) {
        if (!unicode)
            return chars[i] == '\n';
        char16_t u;
        std::memcpy(&u, chars + 2 * i, 2);
        return u == u'\n';
    };
    uint32_t pieces = 1;
    for (uint32_t i = 0; i + 1 < units; ++i)
        pieces += isLineFeed(i) ? 1 : 0;
    void* block;
    if (!ZRMemoryAllocate(sizeof(ZRCountedString) * pieces, &block))
        return false;
    auto* result = static_cast<ZRCountedString*>(block);
    uint32_t start = 0, piece = 0;
    for (uint32_t i = 0; i < units && piece + 1 < pieces; ++i) {
        if (isLineFeed(i)) {
            result[piece++] = ZRCountedString{chars + start * unit, (i - start) * unit};
            start = i + 1;
        }
    }
    result[piece] = ZRCountedString{chars + start * unit, (units - start) * unit};
    *lines = result;
    *count = pieces;
    return true;
}

// --- The number format.

void ZRParseNumberFormat(const char* pattern, uint32_t length, uint16_t* width, uint16_t* trailing,
                         uint16_t* forced)
{
    uint32_t w = length;
    const char* point = static_cast<const char*>(std::memchr(pattern, '.', length));
    uint32_t f = 0, t = 0;
    if (point != nullptr) {
        const uint32_t at = static_cast<uint32_t>(point - pattern);
        if (at + 1 == length)
            --w;
        uint32_t i = at + 1;
        while (i < length && pattern[i] != '#')
            ++i, ++f;
        t = f;
        while (i < w && pattern[i] == '#')
            ++i, ++t;
    }
    *width = static_cast<uint16_t>(std::min<uint32_t>(w, UINT16_MAX));
    *trailing = static_cast<uint16_t>(std::min<uint32_t>(t, UINT16_MAX));
    *forced = static_cast<uint16_t>(std::min<uint32_t>(f, UINT16_MAX));
}

bool ZRMakeNumberFormat(uint16_t width, uint16_t trailing, uint16_t forced, ZRStringRef* out)
{
    const uint32_t lead = trailing > 0 ? static_cast<uint32_t>(std::max(0, width - trailing - 1)) : width;
    const uint32_t zeros = std::min(forced, trailing);
    std::string text(lead, '0');
    if (trailing > 0) {
        text += '.';
        text.append(zeros, '0');
        text.append(trailing - zeros, '#');
    }
    return ZRStringCreateWithNativeChars(text.data(), static_cast<uint32_t>(text.size()), out);
}

uint32_t ZRFormatWholeReal(double value, uint16_t width, uint16_t trailing, uint16_t forced,
                           char (&buffer)[kZRWholeRealChars])
{
    return uint32_t(FormatWhole(value, width, trailing, forced, buffer, sizeof buffer));
}

bool ZRFormatReal(double value, uint16_t width, uint16_t trailing, uint16_t forced, ZRStringRef* out)
{
    if (value < 0 && value >= -kNegativeZeroBound)
        value = 0;
    char local[kFormatBuffer];
    std::vector<char> large;
    char* buffer = local;
    size_t length;
    if (!std::isfinite(value)) {
        length = static_cast<size_t>(std::to_chars(local, local + sizeof local, value).ptr - local);
    } else {
        // Digits before the point (at most 309), the point, the decimals, the sign and the padding.
        const size_t need = std::max<size_t>(width, size_t(trailing) + 312) + 1;
        if (need > sizeof local) {
            try {
                large.resize(need);
            } catch (const std::bad_alloc&) {
                return ZRErrorThrowOutOfMemory();
            }
            buffer = large.data();
        }
        length = FormatFixed(value, width, trailing, forced, buffer, need);
    }
    ZRStringRef string;
    if (!ZRStringCreateWithNativeChars(buffer, static_cast<uint32_t>(length), &string))
        return false;
    ZRStringSetNumericValue(string, value);
    *out = string;
    return true;
}

// --- Scanners.

void ZRCStringSkipSpace(const char*& cursor, uint32_t& remaining)
{
    while (remaining > 0 && IsSpace(*cursor))
        ++cursor, --remaining;
}

int32_t ZRCStringToInteger(const char*& cursor, uint32_t& remaining, char delimiter, bool* done, bool rounding,
                           bool octal)
{
    *done = false;
    const char*& p = cursor;
    uint32_t& n = remaining;
    ZRCStringSkipSpace(p, n);
    if (n == 0)
        return 0;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p, --n;
        if (n == 0)
            return 0;
    }
    uint32_t base = 10;
    if (*p == '0') {
        if (n > 2 && (p[1] == 'x' || p[1] == 'X')) {
            p += 2, n -= 2;
            base = 16;
        } else if (octal) {
            ++p, --n;
            base = 8;
        }
    }
    const char* digits = p;
    uint32_t value = 0;
    while (n > 0) {
        const char c = *p;
        if (IsDigit(c) || (base == 16 && IsHexDigit(c))) {
            const uint32_t digit = IsDigit(c) ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10);
            if (base < 16) {
                if (value > static_cast<uint32_t>(INT_MAX) / base - digit)
                    return 0;
            } else if (value > (UINT32_MAX - digit) / 16) {
                return 0;  // hexadecimal text beyond 32 bits is no number
            }
            value = value * base + digit;
            ++p, --n;
        } else if (IsSpace(c)) {
            ZRCStringSkipSpace(p, n);
            if (n > 0 && delimiter != 0 && *p == delimiter)
                ++p, --n;
            break;
        } else if (delimiter != 0 && c == delimiter) {
            ++p, --n;
            break;
        } else if (c == '.') {
            if (p == digits && n == 1)
                return 0;
            const uint32_t limit = base == 16 ? UINT32_MAX : static_cast<uint32_t>(INT_MAX);
            if (!ScanFraction(p, n, delimiter, rounding, limit, &value))
                return 0;
            break;
        } else {
            return 0;
        }
    }
    ZRCStringSkipSpace(p, n);
    *done = true;
    // Hexadecimal text is a 32-bit pattern; decimal and octal values are at most INT_MAX.
    const int32_t result = static_cast<int32_t>(value);
    return negative ? static_cast<int32_t>(0u - value) : result;
}

double ZRCStringToNumber(const char*& cursor, uint32_t& remaining, char delimiter, bool* done, bool octal)
{
    const char* p = cursor;
    uint32_t n = remaining;
    const int32_t integer = ZRCStringToInteger(p, n, delimiter, done, false, octal);
    if (*done) {
        cursor = p, remaining = n;
        return integer;
    }
    p = cursor, n = remaining;
    ZRCStringSkipSpace(p, n);
    if (n >= 2 && (p[1] == 'x' || p[1] == 'X') && (n < 3 || !IsHexDigit(p[2])))
        return 0;
    if (n >= 2 && (p[1] == '+' || p[1] == '-'))
        return 0;
    const uint32_t span = std::min(n, kMaxRealText);
    const char* q = p;
    bool negative = false;
    if (span > 0 && (*q == '+' || *q == '-'))
        negative = *q++ == '-';
    const char* end = p + span;
    // Hexadecimal reals are no numbers; a "0x" that the integer scanner refused stays refused.
    if (end - q >= 2 && q[0] == '0' && (q[1] | 0x20) == 'x')
        return 0;
    double value;
    std::from_chars_result result = std::from_chars(q, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0;
    if (result.ec == std::errc::result_out_of_range) {
        const char* e = std::find_if(q, result.ptr, [](char c) { return (c | 0x20) == 'e'; });
        value = (e + 1 < result.ptr && e[1] == '-') ? 0.0 : HUGE_VAL;
    }
    n -= static_cast<uint32_t>(result.ptr - p);
    p = result.ptr;
    ZRCStringSkipSpace(p, n);
    if (n > 0 && delimiter != 0 && *p == delimiter)
        ++p, --n;
    cursor = p, remaining = n;
    *done = true;
    return negative ? -value : value;
}

// --- Whole strings.

bool ZRStringToLeadingInteger(ZRStringRef string, int32_t* out)
{
    return WithNativeText(string, [&](const char* p, uint32_t n) {
        bool done;
        const int32_t value = ZRCStringToInteger(p, n, 0, &done, false, false);
        if (done)
            *out = value;
        return done;
    });
}

bool ZRStringToInteger(ZRStringRef string, int32_t* out)
{
    return WithNativeText(string, [&](const char* p, uint32_t n) {
        return ZRCountedString{p, n}.ToInteger(out);
    });
}

namespace {

// Scans values separated by ',' with rounding: each but the last must leave text after it, and
// the last must end the text.
bool ScanIntegers(ZRStringRef string, int32_t* values, uint32_t count)
{
    return WithNativeText(string, [&](const char* p, uint32_t n) {
        for (uint32_t i = 0; i < count; ++i) {
            const bool last = i + 1 == count;
            bool done;
            values[i] = ZRCStringToInteger(p, n, last ? 0 : ',', &done, true, false);
            if (!done || (last ? n != 0 : n == 0))
                return false;
        }
        return true;
    });
}

// Coordinates and offsets past 16 bits take the nearest value held, not the wrapped one.
int16_t ToInt16(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// An x of a point list past 16 bits takes the nearest value held, as ToInt16 gives, but one below
// the range stops short of the gap marker, so that a point the text gives stays a point.
int16_t ListX(int32_t value)
{
    return value < INT16_MIN ? INT16_MIN + 1 : ToInt16(value);
}

}  // namespace

bool ZRStringToInt16(ZRStringRef string, int16_t* out)
{
    int32_t value;
    if (!ScanIntegers(string, &value, 1))
        return false;
    *out = ToInt16(value);
    return true;
}

bool ZRStringToUInt16(ZRStringRef string, uint16_t* out)
{
    int32_t value;
    if (!ScanIntegers(string, &value, 1))
        return false;
    *out = static_cast<uint16_t>(value);
    return true;
}

bool ZRStringToObjectNumber(ZRStringRef string, uint16_t* out)
{
    int32_t value;
    if (!ScanIntegers(string, &value, 1))
        return false;
    *out = value >= 0 && value <= UINT16_MAX ? static_cast<uint16_t>(value) : 0;
    return true;
}

bool ZRStringToPoint(ZRStringRef string, int16_t* x, int16_t* y)
{
    int32_t values[2];
    if (!ScanIntegers(string, values, 2))
        return false;
    *x = ToInt16(values[0]);
    *y = ToInt16(values[1]);
    return true;
}

bool ZRStringToIntegerPair(ZRStringRef string, int32_t* a, int32_t* b)
{
    int32_t values[2];
    if (!ScanIntegers(string, values, 2))
        return false;
    *a = values[0];
    *b = values[1];
    return true;
}

bool ZRStringToRectangle(ZRStringRef string, int16_t* left, int16_t* top, int16_t* right, int16_t* bottom)
{
    int32_t values[4];
    if (!ScanIntegers(string, values, 4))
        return false;
    *left = ToInt16(values[0]);
    *top = ToInt16(values[1]);
    *right = ToInt16(values[2]);
    *bottom = ToInt16(values[3]);
    return true;
}

bool ZRStringToRectangle32(ZRStringRef string, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom)
{
    int32_t* outs[4] = {left, top, right, bottom};
    return WithNativeText(string, [&](const char* p, uint32_t n) {
        for (uint32_t i = 0; i < 4; ++i) {
            const bool last = i == 3;
            bool done;
            const int32_t value = ZRCStringToInteger(p, n, last ? 0 : ',', &done, true, false);
            if (!done)
                return false;
            *outs[i] = value;
            if (last ? n != 0 : n == 0)
                return false;
        }
        return true;
    });
}

bool ZRStringToPointList(ZRStringRef string, ZRPoint** points, uint32_t* count)
{
    uint32_t length;
    const char* text = NativeText(string, &length);
    if (text == nullptr)
        return false;
    uint32_t used = 0, capacity = *points != nullptr ? *count : 0;
    bool allValid = true;
    auto add = [&](ZRPoint point) {
        if (used == capacity) {
            const uint32_t grown = std::max<uint32_t>(8, capacity * 2);
            void* block;
            if (!ZRMemoryReallocate(*points, sizeof(ZRPoint) * grown, &block))
                return false;
            *points = static_cast<ZRPoint*>(block);
            capacity = grown;
        }
        (*points)[used++] = point;
        return true;
    };
    constexpr ZRPoint kSeparator{INT16_MIN, INT16_MIN};
    const char* p = text;
    uint32_t n = length;
    while (n > 0) {
        const char* before = p;
        bool doneX, doneY;
        const int32_t x = ZRCStringToInteger(p, n, ',', &doneX, true, false);
        const int32_t y = doneX ? ZRCStringToInteger(p, n, ',', &doneY, true, false) : 0;
        const bool scanned = doneX && doneY;
        allValid = allValid && scanned;
        if (!add(scanned ? ZRPoint{ListX(x), ToInt16(y)} : kSeparator))
            return false;
        while (n > 0 && !IsDigit(*p) && *p != '+' && *p != '-')
            ++p, --n;
        if (p == before)
            ++p, --n;  // a pair that took nothing must not stall the scan
        if (n > 0 && p - text >= 2 && p[-1] == '\n' && p[-2] == '\n') {
            allValid = false;
            if (!add(kSeparator))
                return false;
        }
    }
    *count = used;
    return allValid;
}

// --- Small conversions.

double ZRExtendedToDouble(const uint8_t bytes[10])
{
    const bool negative = (bytes[0] & 0x80) != 0;
    const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    auto word = [&](int at) {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
               bytes[at + 3];
    };
    const uint32_t high = word(2), low = word(6);
    double magnitude;
    if (exponent == 0 && high == 0 && low == 0)
        magnitude = 0;
    else if (exponent == 0x7FFF)
        magnitude = HUGE_VAL;
    else
        magnitude = std::ldexp(double(high), exponent - 16414) + std::ldexp(double(low), exponent - 16446);
    return negative ? -magnitude : magnitude;
}

double ZRFixed16ToDouble(int32_t n)
{
    return n / 65535.0;
}

int32_t ZRDoubleToFixed16(double x)
{
    const double scaled = x * 65535.0;
    if (!(scaled > INT32_MIN))  // NaN too
        return scaled > 0 ? INT32_MAX : INT32_MIN;
    return scaled >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(scaled);
}

double ZRWrap(double a, double b)
{
    b = std::fabs(b);
    return a >= 0 ? std::fmod(a - 1, b) + 1 : -(std::fmod(-a - 1, b) + 1);
}
