// "format": a printf-like template over script values. A numeric conversion is rebuilt from the
// characters it may hold (flags, a width, a precision, "h" and its letter) and printed by the C
// library, so nothing a script writes can reach the library as a conversion of its own ("%n"
// cannot be built). Widths and precisions are capped at 65535 and integers checked against the
// 32-bit range before anything is printed.
#include "library/format_and_merge.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_index.h"
#include "foundation/text_to_number.h"
#include "library/string_units.h"

namespace {

// Thrown for a template that cannot be carried out, such as one with an unknown letter, too few
// values, a value that will not convert, or a width or precision over the cap.
constexpr ZRScriptErrorCode kErrorFormat = 218;
constexpr ZRScriptErrorCode kErrorOutOfMemory = 1;
constexpr uint32_t kMaxWidth = 65535;

bool IsDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// The byte a backslash escape stands for; *at is just past the backslash and moves past the escape.
uint8_t Escape(const char16_t* units, uint32_t count, uint32_t* at)
{
    uint32_t i = *at;
    if (i >= count)
        return '\\';  // a backslash at the very end escapes nothing and stays itself
    const char16_t c = units[i++];
    uint8_t byte = 0;
    switch (c) {
    case u'a': byte = 7; break;
    case u'b': byte = 8; break;
    case u'f': byte = 12; break;
    case u'n': byte = 10; break;
    case u'r': byte = 13; break;
    case u't': byte = 9; break;
    case u'v': byte = 11; break;
    case u'\\': byte = '\\'; break;
    case u'?': byte = '?'; break;
    case u'\'': byte = '\''; break;
    case u'"': byte = '"'; break;
    case u'x':
        // One or two hexadecimal digits; none gives 0.
        for (int digits = 0; digits < 2 && i < count && ZRHexDigitValue(units[i]) >= 0; ++digits)
            byte = uint8_t(byte << 4 | ZRHexDigitValue(units[i++]));
        break;
    default:
        // Up to three digits, the first included, are read in base 8: "\101" goes through 1 and 8
        // to 65. A value over 255 keeps its low byte, so "\777", which is 511, gives 255.
        if (IsDigit(c)) {
            uint32_t value = uint32_t(c - u'0');
            for (int digits = 1; digits < 3 && i < count && IsDigit(units[i]); ++digits)
                value = value * 8 + uint32_t(units[i++] - u'0');
            byte = uint8_t(value);
        } else if (c >= 0xD800 && c <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF) {
            ++i;  // the dropped character is a surrogate pair: half of it left behind would be no text
        }
        break;
    }
    *at = i;
    return byte;
}

// Walks the template once and draws values in order through m_next, so a "*" width or precision
// takes its value before the one it shapes. Output gathers in m_out and reaches the caller only
// when Run succeeds. The values array is borrowed and has to outlive the object.
class Formatter {
public:
    Formatter(ZRExecContext& ctxt, const ZRValueRef* values, uint32_t count)
        : m_ctxt(ctxt), m_values(values), m_count(count)
    {
    }

    bool Run(ZRStringRef format, ZRStringRef* out);

private:
    // Raises the script error, with the offending value as its hint when there is one. Callers
    // return the result as their own, so a failure unwinds to Run and ends the whole format.
    bool Fail(ZRValueRef hint = nullptr)
    {
        ZRErrorReset();
        return m_ctxt.ThrowError(kErrorFormat, hint);
    }
    // For failures of the runtime itself, such as a string that cannot grow: the status becomes an
    // error and no script error is raised.
    bool FailSilently()
    {
        ZRErrorReset();
        m_ctxt.SetStatus(kZRExecStatusError);
        return false;
    }
    bool NextValue(ZRValueRef* out)
    {
        // Running out of values is an error; values left over when the template ends are ignored.
        if (m_next >= m_count)
            return Fail();
        *out = m_values[m_next++];
        return true;
    }
    bool NextReal(double* out)
    {
        ZRValueRef value = nullptr;
        if (!NextValue(&value))
            return false;
        if (!m_ctxt.ConvertToReal(value, out))
            return Fail(value);
        return true;
    }
    // An integer argument: rounded half away from zero, within -2^31 .. 2^32 - 1.
    bool NextInteger(int64_t* out)
    {
        ZRValueRef value = nullptr;
        double real = 0;
        if (!NextValue(&value))
            return false;
        if (!m_ctxt.ConvertToReal(value, &real))
            return Fail(value);
        // Rounding comes before the range check, so 4294967295.4 passes as 4294967295 while
        // 4294967295.5 rounds out of range. The test is negated so that a NaN, for which both
        // comparisons are false, fails too.
        const double rounded = std::round(real);
        if (!(rounded >= -2147483648.0 && rounded <= 4294967295.0))
            return Fail(value);
        *out = int64_t(rounded);
        return true;
    }
    bool Conversion(const char16_t* units, uint32_t count, uint32_t* at);
    bool AppendString(ZRValueRef value, bool leftJustify, bool zeroFill, bool hasWidth, uint32_t width);
    template <typename T>
    bool AppendPrinted(const char* spec, T value);

    ZRExecContext& m_ctxt;
    const ZRValueRef* m_values;
    uint32_t m_count;
    uint32_t m_next = 0;
    ZRAutoRef<ZRStringRef> m_out;
};

bool Formatter::Run(ZRStringRef format, ZRStringRef* out)
{
    const uint32_t count = ZRStringGetLength(format);
    std::u16string widened;
    const char16_t* units = ZRStringGetUnitsKeepingStorage(format, &widened);
    if (units == nullptr || !ZRStringCreateMutable(count, m_out.Out()))
        return FailSilently();
    for (uint32_t i = 0; i < count;) {
        const char16_t unit = units[i];
        // Units above 0xFF can be neither a backslash nor a percent sign, so a whole run of them
        // is copied in one append, which also keeps surrogate pairs together.
        if (unit > 0xFF) {
            const uint32_t start = i;
            while (i < count && units[i] > 0xFF)
                ++i;
            if (!ZRStringAppendChars(m_out.Get(), units + start, i - start))
                return FailSilently();
            continue;
        }
        if (unit == u'\\') {
            ++i;
            if (!ZRStringAppendNativeChar(m_out.Get(), char(Escape(units, count, &i))))
                return FailSilently();
            continue;
        }
        // Caught here because Conversion has no case for a "%" letter: "%-%", where a flag stands
        // between the two signs, gets that far and fails.
        if (unit == u'%' && i + 1 < count && units[i + 1] == u'%') {
            i += 2;
            if (!ZRStringAppendNativeChar(m_out.Get(), '%'))
                return FailSilently();
            continue;
        }
        if (unit == u'%') {
            ++i;
            if (!Conversion(units, count, &i))
                return false;
            continue;
        }
        ++i;
        if (!ZRStringAppendChar(m_out.Get(), unit))
            return FailSilently();
    }
    // After a success the copy call has used up the reference in m_out, so Take empties the holder
    // without a second release. After a failure the holder still has it and lets it go.
    if (!ZRStringCopyAndRelease(m_out.Get(), out))
        return FailSilently();
    (void)m_out.Take();
    return true;
}

// Reads one conversion after its "%" and appends what it prints.
bool Formatter::Conversion(const char16_t* units, uint32_t count, uint32_t* at)
{
    uint32_t i = *at;
    auto peek = [&]() -> char16_t { return i < count ? units[i] : 0; };

    // The longest conversion takes 20 of the 32 bytes: the percent sign, five flags, five width
    // digits, a point with five precision digits, "h", the letter and the closing zero.
    char spec[32] = "%";
    size_t length = 1;
    bool leftJustify = false, zeroFill = false;
    // Each flag is kept once: they mean the same however often they are written.
    for (char16_t c; (c = peek()) == u' ' || c == u'#' || c == u'+' || c == u'-' || c == u'0'; ++i) {
        if (std::memchr(spec + 1, char(c), length - 1) == nullptr)
            spec[length++] = char(c);
        leftJustify |= c == u'-';
        zeroFill |= c == u'0';
    }

    bool hasWidth = false;
    uint32_t width = 0;
    if (peek() == u'*') {
        ++i;
        int64_t given = 0;
        if (!NextInteger(&given))
            return false;
        if (given < 0) {
            // A negative width taken from an argument left-justifies, as printf does, where a
            // "0" flag pads nothing.
            leftJustify = true;
            zeroFill = false;
            // The number is 64 bits wide, so even -2147483648 can be negated; it then fails the
            // cap below. A value of -8 ends as width 8 with the "-" flag.
            given = -given;
            if (std::memchr(spec + 1, '-', length - 1) == nullptr)
                spec[length++] = '-';
        }
        if (given > kMaxWidth)
            return Fail();
        width = uint32_t(given);
        hasWidth = true;
    } else {
        // The flag loop has taken any leading zeros, so "%08d" arrives here with zero fill noted
        // and only the 8 to read. Testing the cap at each digit keeps the width at 655359 or less,
        // far from overflow.
        for (; IsDigit(peek()); ++i) {
            width = width * 10 + uint32_t(peek() - u'0');
            if (width > kMaxWidth)
                return Fail();
            hasWidth = true;
        }
    }

    bool hasPrecision = false;
    uint32_t precision = 0;
    if (peek() == u'.') {
        ++i;
        hasPrecision = true;
        if (peek() == u'*') {
            ++i;
            ZRValueRef value = nullptr;
            if (!NextValue(&value))
                return false;
            // An unsigned integer: a negative precision counts as 0.
            uint32_t given = 0;
            if (!m_ctxt.ConvertToUnsignedInteger(value, &given))
                return Fail(value);
            if (given > kMaxWidth)
                return Fail(value);
            precision = given;
        } else {
            for (; IsDigit(peek()); ++i) {
                precision = precision * 10 + uint32_t(peek() - u'0');
                if (precision > kMaxWidth)
                    return Fail();
            }
        }
    }

    // "l" is read and dropped, since integers are printed as 32-bit values whatever the template
    // says. "h" is remembered and put back only for the integer letters other than c.
    bool half = false;
    if (peek() == u'l') {
        ++i;
    } else if (peek() == u'h') {
        ++i;
        half = true;
    }

    // At the end of the template the letter is 0, which matches no case below and so fails.
    const char16_t letter = peek();
    *at = ++i;
    // What the C library leaves undefined is not passed on: "#" belongs to o, x, X and the real
    // conversions, and c takes neither "0", a precision nor "h". It would print them the same.
    auto drop = [&](char flag) {
        // The flags are all that spec holds at this point. Run after the width was written,
        // dropping "0" could strike a digit out of a width such as 10.
        if (char* found = static_cast<char*>(std::memchr(spec + 1, flag, length - 1))) {
            std::memmove(found, found + 1, size_t(spec + length - found - 1));
            --length;
        }
    };
    if (std::memchr("oxXeEfgG", char(letter), 8) == nullptr || letter > 0x7F)
        drop('#');
    if (letter == u'c') {
        drop('0');
        hasPrecision = false;
        half = false;
    }
    if (hasWidth)
        length += size_t(std::snprintf(spec + length, sizeof spec - length, "%u", width));
    if (hasPrecision)
        length += size_t(std::snprintf(spec + length, sizeof spec - length, ".%u", precision));
    switch (letter) {
    case u'e':
    case u'E':
    case u'f':
    case u'g':
    case u'G': {
        double real = 0;
        if (!NextReal(&real))
            return false;
        spec[length++] = char(letter);
        spec[length] = 0;
        return AppendPrinted(spec, real);
    }
    case u'd':
    case u'i':
    case u'o':
    case u'u':
    case u'x':
    case u'X':
    case u'c': {
        int64_t integer = 0;
        if (!NextInteger(&integer))
            return false;
        if (half)
            spec[length++] = 'h';
        spec[length++] = letter == u'i' ? 'd' : char(letter);
        spec[length] = 0;
        // Wrapping to 32 bits lets signed and unsigned letters share one path: -1 prints as
        // 4294967295 with u, and 4294967295 prints as -1 with d.
        const uint32_t bits = uint32_t(integer);
        if (letter == u'd' || letter == u'i' || letter == u'c')
            return AppendPrinted(spec, int32_t(bits));
        return AppendPrinted(spec, bits);
    }
    case u's': {
        ZRValueRef value = nullptr;
        if (!NextValue(&value))
            return false;
        return AppendString(value, leftJustify, zeroFill, hasWidth, width);
    }
    default:
        return Fail();
    }
}

bool Formatter::AppendString(ZRValueRef value, bool leftJustify, bool zeroFill, bool hasWidth, uint32_t width)
{
    ZRAutoRef<ZRStringRef> text;
    if (!m_ctxt.ConvertToString(value, text.Out()))
        return Fail(value);
    ZRRange characters{0, 0};
    // The width counts graphemes, not UTF-16 units, so a letter with a separate combining accent
    // takes one place. The count is made only when there is a width to compare it with.
    if (hasWidth && !ZRStringUnmapGraphemeIndices(text.Get(), {0, ZRStringGetLength(text.Get())}, &characters))
        return FailSilently();
    if (!hasWidth || characters.length >= width) {
        if (!ZRStringAppend(m_out.Get(), text.Get()))
            return FailSilently();
        return true;
    }
    // The subtraction cannot wrap, as a text that fills the width has returned above. Width 6 and
    // "abc" leave 3.
    const uint32_t padding = width - characters.length;
    if (leftJustify && zeroFill)
        return ZRStringAppend(m_out.Get(), text.Get()) || FailSilently();
    const char fill = zeroFill && !leftJustify ? '0' : ' ';
    auto pad = [&] {
        for (uint32_t k = 0; k < padding; ++k)
            if (!ZRStringAppendNativeChar(m_out.Get(), fill))
                return false;
        return true;
    };
    if (leftJustify)
        return (ZRStringAppend(m_out.Get(), text.Get()) && pad()) || FailSilently();
    return (pad() && ZRStringAppend(m_out.Get(), text.Get())) || FailSilently();
}

template <typename T>
bool Formatter::AppendPrinted(const char* spec, T value)
{
    // Results of up to 127 characters use the stack buffer. snprintf reports the full length even
    // when it cuts the text, so a longer result gets a block of that length plus the closing zero
    // and is printed again. Appending by length keeps the zero byte that "%c" prints for 0.
    char small[128];
    const int needed = std::snprintf(small, sizeof small, spec, value);
    if (needed < 0)
        return Fail();
    if (size_t(needed) < sizeof small)
        return ZRStringAppendNativeChars(m_out.Get(), small, uint32_t(needed)) || FailSilently();
    char* large;
    if (!ZRMemoryAllocate(size_t(needed) + 1, reinterpret_cast<void**>(&large))) {
        ZRErrorReset();
        return m_ctxt.ThrowError(kErrorOutOfMemory);
    }
    std::snprintf(large, size_t(needed) + 1, spec, value);
    const bool appended = ZRStringAppendNativeChars(m_out.Get(), large, uint32_t(needed));
    ZRMemoryDeallocate(large);
    return appended || FailSilently();
}

}  // namespace

// Run's answer can be dropped, because on failure the context carries the error. The values are
// only borrowed for the length of this call.
void ZRStringsEvalFormat(ZRExecContext& ctxt, ZRStringRef format, const ZRValueRef* values, uint32_t count,
                         ZRStringRef* out)
{
    Formatter formatter(ctxt, values, count);
    formatter.Run(format, out);
}
