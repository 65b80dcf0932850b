// Text to number: the integer scan, the real conversion and the radix helpers. Every routine is a
// template over the text's own units (native characters, UTF-16 units or bytes) and reads exactly
// the units it is given, so no string is converted or copied to be scanned: a unit outside ASCII
// is never part of a number. Reals are read with std::from_chars, which is the C library's strtod
// in the C locale without its dependence on the process locale.
#include "foundation/text_to_number.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/data.h"
#include "foundation/string.h"
#include "string_private.h"

namespace {

// Longest real text, after leading white space, that is converted.
constexpr size_t kMaxRealLength = 384;

enum class ScanOutcome { kRejected, kAccepted, kTooLarge };

template <typename Unit>
bool IsBlank(Unit unit)
{
    return unit == ' ' || (unit >= '\t' && unit <= '\r');
}

template <typename Unit>
uint32_t HexLetterValue(Unit unit)
{
    if (unit >= 'a' && unit <= 'f')
        return uint32_t(unit - 'a' + 10);
    if (unit >= 'A' && unit <= 'F')
        return uint32_t(unit - 'A' + 10);
    return 16;
}

template <typename Unit>
bool IsHexDigit(Unit unit)
{
    return (unit >= '0' && unit <= '9') || HexLetterValue(unit) < 16;
}

template <typename Unit>
ScanOutcome ScanInteger(const Unit* chars, size_t count, bool octal, int32_t* outValue, size_t* outUsed)
{
    size_t i = 0;
    while (i < count && IsBlank(chars[i]))
        ++i;
    if (i == count)
        return ScanOutcome::kRejected;
    bool negative = false;
    if (chars[i] == '+' || chars[i] == '-') {
        negative = chars[i] == '-';
        if (++i == count)
            return ScanOutcome::kRejected;
    }
    const size_t left = count - i;
    uint32_t base = 10;
    if (chars[i] == '0') {
        if (left > 2 && (chars[i + 1] == 'x' || chars[i + 1] == 'X')) {
            base = 16;
            i += 2;
        } else if (octal) {
            base = 8;
            ++i;
        }
    }
    const uint64_t limit = base == 16 ? 0xFFFFFFFF : 0x7FFFFFFF;
    uint64_t value = 0;
    for (; i < count; ++i) {
        const Unit unit = chars[i];
        uint32_t digit;
        if (unit >= '0' && unit <= '9') {
            digit = uint32_t(unit - '0');  // also 8 and 9 in base 8
        } else if (base == 16 && HexLetterValue(unit) < 16) {
            digit = HexLetterValue(unit);
        } else if (IsBlank(unit)) {
            ++i;
            break;
        } else if (unit == '.' && left >= 2) {
            for (++i; i < count && chars[i] == '0';)
                ++i;
            if (i == count)
                break;
            if (!IsBlank(chars[i]))
                return ScanOutcome::kRejected;
            ++i;
            break;
        } else {
            return ScanOutcome::kRejected;
        }
        value = value * base + digit;
        if (value > limit)
            return base == 16 ? ScanOutcome::kTooLarge : ScanOutcome::kRejected;
    }
    while (i < count && IsBlank(chars[i]))
        ++i;
    uint32_t bits = uint32_t(value);
    *outValue = int32_t(negative ? 0u - bits : bits);
    *outUsed = i;
    return ScanOutcome::kAccepted;
}

// How far a real that left a double's range lies from 1, in decimal orders of magnitude; only its
// sign matters: positive overflows, negative underflows.
int64_t MagnitudeOrder(const char* p, const char* end)
{
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    int64_t order = 0;
    bool significant = false;
    for (; p < end && isDigit(*p); ++p) {
        significant = significant || *p != '0';
        if (significant)
            ++order;
    }
    if (p < end && *p == '.') {
        for (++p; p < end && isDigit(*p); ++p) {
            if (significant)
                continue;
            if (*p != '0')
                significant = true;
            else
                --order;
        }
    }
    if (p < end && (*p | 0x20) == 'e') {
        bool negative = false;
        if (++p < end && (*p == '+' || *p == '-'))
            negative = *p++ == '-';
        int64_t exponent = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), int64_t(1) << 40);
        order += negative ? -exponent : exponent;
    }
    return order;
}

// strtod in the C locale over [p, end), which holds no leading white space: true when the real
// and nothing but white space after it fill the span.
bool ParseReal(const char* p, const char* end, double* outValue)
{
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (p == end)
        return false;
    // Hexadecimal text is a number only as the integer scan reads it; a hexadecimal fraction or
    // binary exponent ("0x1.8", "0x1p3") is no number.
    if (end - p >= 2 && p[0] == '0' && (p[1] | 0x20) == 'x')
        return false;
    double value;
    std::from_chars_result result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return false;
    if (result.ec == std::errc::result_out_of_range)
        value = MagnitudeOrder(p, result.ptr) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    const char* rest = result.ptr;
    while (rest < end && IsBlank(*rest))
        ++rest;
    if (rest != end)
        return false;
    *outValue = negative ? -value : value;
    return true;
}

template <typename Unit>
bool ConvertToReal(const Unit* chars, size_t count, bool octal, double* outValue)
{
    int32_t integer;
    size_t used;
    switch (ScanInteger(chars, count, octal, &integer, &used)) {
    case ScanOutcome::kAccepted:
        if (used != count)
            return false;
        *outValue = integer;
        return true;
    case ScanOutcome::kTooLarge:
        return false;  // hexadecimal text beyond 32 bits is no number, integer or real
    case ScanOutcome::kRejected:
        break;
    }
    size_t i = 0;
    while (i < count && IsBlank(chars[i]))
        ++i;
    const size_t left = count - i;
    if (left == 0)
        return false;
    if (left >= 2) {
        const Unit second = chars[i + 1];
        if ((second == 'x' || second == 'X') && (left < 3 || !IsHexDigit(chars[i + 2])))
            return false;
        if (second == '+' || second == '-')
            return false;
    }
    if (left > kMaxRealLength)
        return false;
    if constexpr (sizeof(Unit) == 1) {
        return ParseReal(reinterpret_cast<const char*>(chars + i), reinterpret_cast<const char*>(chars + count),
                         outValue);
    } else {
        // Units outside ASCII become a byte that no number holds and that is not white space.
        char narrow[kMaxRealLength];
        for (size_t k = 0; k < left; ++k)
            narrow[k] = chars[i + k] < 0x80 ? char(chars[i + k]) : '\x80';
        return ParseReal(narrow, narrow + left, outValue);
    }
}

template <typename Unit>
bool ParseInBase(const Unit* chars, size_t count, uint32_t base, bool* outNegative, uint32_t* outMagnitude)
{
    if (count == 0)
        return false;
    size_t i = 0;
    bool negative = false;
    if (chars[0] == '+' || chars[0] == '-') {
        negative = chars[0] == '-';
        ++i;
    }
    uint64_t magnitude = 0;
    for (; i < count; ++i) {
        const Unit unit = chars[i];
        uint32_t digit;
        if (unit >= '0' && unit <= '9')
            digit = uint32_t(unit - '0');
        else if (unit >= 'A' && unit <= 'Z')
            digit = uint32_t(unit - 'A' + 10);
        else if (unit >= 'a' && unit <= 'z')
            digit = uint32_t(unit - 'a' + 10);
        else
            return false;
        if (digit >= base)
            return false;
        magnitude = magnitude * base + digit;
        if (magnitude > 0xFFFFFFFF)
            return false;
    }
    *outNegative = negative;
    *outMagnitude = uint32_t(magnitude);
    return true;
}

}  // namespace

bool ZRTypeConvertScanInteger(const char* chars, size_t count, bool octal, int32_t* outValue, size_t* outUsed)
{
    return ScanInteger(chars, count, octal, outValue, outUsed) == ScanOutcome::kAccepted;
}

bool ZRTypeConvertStringToLongInteger(ZRStringRef string, int32_t* outValue)
{
    ZRStringText text = ZRStringGetText(string);
    int32_t value;
    size_t used;
    bool accepted = text.m_native ? ScanInteger(text.Native(), text.m_length, false, &value, &used) ==
                                        ScanOutcome::kAccepted
                                  : ScanInteger(text.Units(), text.m_length, false, &value, &used) ==
                                        ScanOutcome::kAccepted;
    if (!accepted || used != text.m_length)
        return false;
    *outValue = value;
    return true;
}

bool ZRTypeConvertStringToReal(ZRStringRef string, double* outValue, bool octal)
{
    ZRStringText text = ZRStringGetText(string);
    return text.m_native ? ConvertToReal(text.Native(), text.m_length, octal, outValue)
                         : ConvertToReal(text.Units(), text.m_length, octal, outValue);
}

bool ZRTypeConvertDataToReal(ZRDataRef data, double* outValue, bool octal)
{
    return ConvertToReal(ZRDataGetBytePtr(data), ZRDataGetLength(data), octal, outValue);
}

bool ZRTypeConvertStringToBool(ZRStringRef string, bool* outValue)
{
    if (ZRStringIsEqualTo(string, kZRTrueString, kZRStringOptionFolded)) {
        *outValue = true;
        return true;
    }
    if (ZRStringIsEqualTo(string, kZRFalseString, kZRStringOptionFolded)) {
        *outValue = false;
        return true;
    }
    return false;
}

bool ZRFormatIntegerInBase(uint32_t magnitude, bool negative, uint32_t base, ZRStringRef* out)
{
    assert(base >= 2 && base <= 36);
    char digits[33];  // 32 binary digits and a sign
    char* p = digits + sizeof(digits);
    do {
        uint32_t digit = magnitude % base;
        *--p = char(digit < 10 ? '0' + digit : 'A' + digit - 10);
        magnitude /= base;
    } while (magnitude != 0);
    if (negative)
        *--p = '-';
    return ZRStringCreateWithNativeChars(p, uint32_t(digits + sizeof(digits) - p), out);
}

bool ZRParseIntegerInBase(ZRStringRef string, uint32_t base, bool* outNegative, uint32_t* outMagnitude,
                          bool* outInvalid)
{
    assert(base >= 2 && base <= 36);
    ZRStringText text = ZRStringGetText(string);
    bool valid = text.m_native ? ParseInBase(text.Native(), text.m_length, base, outNegative, outMagnitude)
                               : ParseInBase(text.Units(), text.m_length, base, outNegative, outMagnitude);
    if (!valid)
        *outInvalid = true;
    return valid;
}
