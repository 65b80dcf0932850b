// Turning text into numbers. Every entry point ends in one routine over 8-bit characters that
// reads exactly the characters it is given: an integer scan with the C library's strtol rules
// for a 32-bit long, then, for decimal text, a real scan with strtod's rules in the C locale.
// Hexadecimal text is an integer or nothing, so a value that does not fit 32 bits never wraps;
// decimal text too large for an integer becomes a real.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/memory.h"
#include "foundation/number.h"
#include "foundation/string.h"

namespace {

// The outcome of one scan: how many characters it covered (0: no number) and the value.
struct Scan {
    size_t m_used = 0;
    bool m_real = false;
    int32_t m_integer = 0;
    double m_realValue = 0;
};

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
        return (c | 0x20) - 'a' + 10;
    return 99;
}

// strtol over [begin, end) in base 10 or 16 for a 32-bit long: blanks, a sign, for base 16 an
// optional "0x" before a digit, then digits. Nothing converted or out of range: m_used is 0.
Scan ScanInteger(const char* begin, const char* end, int base)
{
    const char* p = begin;
    while (p < end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    if (base == 16 && end - p >= 3 && p[0] == '0' && (p[1] | 0x20) == 'x' && DigitValue(p[2]) < 16)
        p += 2;
    const int64_t limit = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
    int64_t magnitude = 0;
    const char* digits = p;
    for (; p < end && DigitValue(*p) < base; ++p) {
        magnitude = magnitude * base + DigitValue(*p);
        if (magnitude > limit)
            return {};
    }
    if (p == digits)
        return {};
    return {.m_used = size_t(p - begin), .m_integer = int32_t(negative ? -magnitude : magnitude)};
}

// strtod over [begin, end) in the C locale, without hexadecimal reals. A result too large for a
// double, or too small to be told from zero, is no number.
Scan ScanReal(const char* begin, const char* end)
{
    const char* p = begin;
    while (p < end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // from_chars takes a sign of its own; after ours a second one is no number.
    if (p == end || *p == '+' || *p == '-')
        return {};
    double value = 0;
    std::from_chars_result result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec != std::errc())
        return {};
    return {.m_used = size_t(result.ptr - begin), .m_real = true, .m_realValue = negative ? -value : value};
}

// The shared routine: with wholeRange the number must cover every character; without it, the
// longest number at the start counts.
bool ParseChars(const char* chars, size_t length, bool wholeRange, bool integerOnly, Scan* out)
{
    const char* end = chars + length;
    bool hex = !integerOnly && length >= 3 && chars[0] == '0' && (chars[1] | 0x20) == 'x';
    Scan integer = hex ? ScanInteger(chars + 2, end, 16) : ScanInteger(chars, end, 10);
    if (hex && integer.m_used != 0)
        integer.m_used += 2;
    bool integerFits = integer.m_used != 0 && (!wholeRange || integer.m_used == length);
    if (hex || integerOnly || (integerFits && wholeRange)) {
        *out = integer;
        return integerFits;
    }
    Scan real = ScanReal(chars, end);
    bool realFits = real.m_used != 0 && (!wholeRange || real.m_used == length);
    // A partial parse takes the real only when it reads further ("1.5" is not the integer 1).
    if (integerFits && (!realFits || real.m_used <= integer.m_used)) {
        *out = integer;
        return true;
    }
    *out = real;
    return realFits;
}

bool MakeNumber(const Scan& scan, ZRNumberRef* out)
{
    return scan.m_real ? ZRNumberCreateWithReal(scan.m_realValue, out) : ZRNumberCreateWithInteger(scan.m_integer, out);
}

// UTF-16 units become 8-bit characters before the scan; a unit outside ASCII can take no part in
// a number, so it becomes '?' whatever its native form.
class NarrowedUnits {
public:
    ~NarrowedUnits()
    {
        if (m_chars != m_local)
            ZRMemoryDeallocate(m_chars);
    }
    bool Narrow(const char16_t* units, size_t count)
    {
        if (count > sizeof(m_local) && !ZRMemoryAllocate(count, reinterpret_cast<void**>(&m_chars)))
            return false;
        for (size_t i = 0; i < count; ++i)
            m_chars[i] = units[i] < 0x80 ? char(units[i]) : '?';
        return true;
    }
    const char* Chars() const { return m_chars; }

private:
    char m_local[64];
    char* m_chars = m_local;
};

bool ParseUnits(const char16_t* units, size_t count, bool wholeRange, bool integerOnly, Scan* out, bool* parsed)
{
    NarrowedUnits narrowed;
    if (!narrowed.Narrow(units, count))
        return false;
    *parsed = ParseChars(narrowed.Chars(), count, wholeRange, integerOnly, out);
    return true;
}

// How far a number at the start of the units can reach: past leading blanks, up to the next
// blank or unit outside ASCII. A partial parse narrows only that much of a long text.
uint32_t NumberExtent(const char16_t* units, uint32_t count)
{
    uint32_t i = 0;
    while (i < count && units[i] < 0x80 && IsBlank(char(units[i])))
        ++i;
    while (i < count && units[i] < 0x80 && !IsBlank(char(units[i])))
        ++i;
    return i;
}

// Parses the clamped range of the string. False with nothing pending when it is no number.
bool ParseRange(ZRStringRef string, uint32_t start, uint32_t count, bool wholeRange, bool integerOnly, Scan* scan)
{
    uint32_t length = ZRStringGetLength(string);
    start = start < length ? start : length;
    count = count < length - start ? count : length - start;
    if (const char* chars = ZRStringGetNativeCharPtr(string))
        return ParseChars(chars + start, count, wholeRange, integerOnly, scan);
    // The string holds UTF-16 units, so reaching them converts nothing.
    const char16_t* units = ZRStringGetCharPtr(string);
    if (units == nullptr)
        return false;
    units += start;
    if (!wholeRange)
        count = NumberExtent(units, count);
    bool parsed = false;
    return ParseUnits(units, count, wholeRange, integerOnly, scan, &parsed) && parsed;
}

}  // namespace

bool ZRNumberParse(ZRStringRef string, ZRNumberRef* out)
{
    Scan scan;
    return ParseRange(string, 0, UINT32_MAX, true, false, &scan) && MakeNumber(scan, out);
}

bool ZRNumberParseInteger(ZRStringRef string, ZRNumberRef* out)
{
    Scan scan;
    return ParseRange(string, 0, UINT32_MAX, true, true, &scan) && MakeNumber(scan, out);
}

bool ZRNumberParseOffset(ZRStringRef string, uint32_t start, uint32_t count, ZRNumberRef* out)
{
    Scan scan;
    return ParseRange(string, start, count, true, false, &scan) && MakeNumber(scan, out);
}

bool ZRNumberParseOffsetPartial(ZRStringRef string, uint32_t start, uint32_t* outUsed, ZRNumberRef* out)
{
    Scan scan;
    if (!ParseRange(string, start, UINT32_MAX, false, false, &scan) || !MakeNumber(scan, out))
        return false;
    *outUsed = uint32_t(scan.m_used);
    return true;
}

bool ZRNumberParseUnicodeChars(const char16_t* chars, uint32_t count, ZRNumberRef* out)
{
    Scan scan;
    bool parsed = false;
    return ParseUnits(chars, count, true, false, &scan, &parsed) && parsed && MakeNumber(scan, out);
}
