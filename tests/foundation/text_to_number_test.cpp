// Text to number: the integer scan, whole-string integers and reals in both storages, booleans,
// and the radix helpers.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/text_to_number.h"
#include "string_test_support.h"
#include "support/allocation_faults.h"

namespace {

// The string in native storage and, widened, in UTF-16 storage.
std::vector<ZRAutoRef<ZRStringRef>> BothStorages(std::string_view bytes)
{
    // Each caller runs its checks once for both entries, native first and UTF-16 second, so one
    // table row covers both representations. The vector owns both references for as long as the
    // caller's loop runs.
    std::vector<ZRAutoRef<ZRStringRef>> strings;
    strings.push_back(NativeString(bytes));
    std::u16string units(bytes.begin(), bytes.end());
    // Where char is signed, copying a byte above 0x7F into a char16_t extends the sign: 0xA0
    // arrives as 0xFFA0. Going through uint8_t brings it back to 0x00A0, so both strings hold the
    // same character values.
    for (char16_t& unit : units)
        unit = char16_t(uint8_t(unit));
    strings.push_back(UnicodeString(units));
    return strings;
}

TEST(TextToNumber, IntegerScanReportsWhatItUsed)
{
    // The value and the used count are compared only for accepted rows. In refused rows they are
    // fillers.
    struct Case {
        const char* m_text;
        bool m_octal;
        bool m_accepted;
        int32_t m_value;
        size_t m_used;
    };
    // The used count takes in white space on both sides of the number: " 7  x" uses one blank, the
    // digit and two more blanks, 4 in all, and stops at x. "12. 5" uses 4 because a bare point and
    // the blank after it belong to the integer. In octal, "017" is 8 + 7 = 15, and a 9 is still
    // taken with its face value, so "019" is 8 + 9 = 17.
    static constexpr Case kCases[] = {
        {"12 34", false, true, 12, 3},   {" 7  x", false, true, 7, 4},  {"12. 5", false, true, 12, 4},
        {"0x1F ", false, true, 31, 5},   {"017", true, true, 15, 3},    {"019", true, true, 17, 3},
        {"0", true, true, 0, 1},         {"12a", false, false, 0, 0},   {"", false, false, 0, 0},
        {"- ", false, true, 0, 2},  // the scan reads a sign followed by white space as zero
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.m_text << "\" octal " << c.m_octal);
        // Both start values match no accepted row, so a scan that accepts without storing a result
        // fails the comparison.
        int32_t value = -99;
        size_t used = 99;
        EXPECT_EQ(ZRTypeConvertScanInteger(c.m_text, std::strlen(c.m_text), c.m_octal, &value, &used), c.m_accepted);
        if (c.m_accepted) {
            EXPECT_EQ(value, c.m_value);
            EXPECT_EQ(used, c.m_used);
        } else {
            // A refused scan must leave both outputs as the caller set them.
            EXPECT_EQ(value, -99);
            EXPECT_EQ(used, 99u);
        }
    }
}

TEST(TextToNumber, StringToLongInteger)
{
    struct Case {
        std::string_view m_text;
        bool m_integer;
        int32_t m_value;
    };
    // Hexadecimal text is taken as a 32-bit pattern, so "0xFFFFFFFF" is -1, while decimal text is
    // limited to INT32_MAX on either side of zero. That is why "-2147483648" is refused although
    // an int32_t could hold it. A fraction passes only when it is empty or all zeros. The explicit
    // length 2 keeps the NUL inside the view, and a NUL after the digit makes the text no number.
    static constexpr Case kCases[] = {
        {" 42 ", true, 42},
        {"+7", true, 7},
        {"\t42\r\n", true, 42},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"-0x10", true, -16},
        {"0xFFFFFFFF", true, -1},
        {"0x80000000", true, INT32_MIN},
        {"0x100000000", false, 0},  // beyond 32 bits: no number, never a wrapped one
        {"0x1000000000000000F", false, 0},
        {"2147483647", true, INT32_MAX},
        {"-2147483647", true, -INT32_MAX},
        {"2147483648", false, 0},
        {"-2147483648", false, 0},
        {"99999999999999999999", false, 0},
        {"000000000000000000000042", true, 42},
        {"017", true, 17},  // octal is off
        {"4 2", false, 0},
        {"12.5", false, 0},
        {"12.00", true, 12},
        {"12.", true, 12},
        {"12.0 ", true, 12},
        {"12. 5", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"+-1", false, 0},
        {"0x", false, 0},
        {"1e3", false, 0},
        {"42abc", false, 0},
        {std::string_view("4\0", 2), false, 0},
        {"5\xA0", false, 0},  // a no-break space is not C white space
    };
    for (const Case& c : kCases) {
        for (const ZRAutoRef<ZRStringRef>& string : BothStorages(c.m_text)) {
            SCOPED_TRACE(testing::Message() << "\"" << c.m_text << "\" native " << ZRStringIsNative(string.Get()));
            int32_t value = -99;
            // Unlike the scan, which accepts "12 34" and reports 3 used, this conversion must
            // account for the whole string, so "4 2" is refused.
            EXPECT_EQ(ZRTypeConvertStringToLongInteger(string.Get(), &value), c.m_integer);
            EXPECT_EQ(value, c.m_integer ? c.m_value : -99);
        }
    }
}

TEST(TextToNumber, StringToReal)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        // This is an owning string because some rows are built at run time by joining long runs of
        // zeros. The table is therefore const and not constexpr.
        std::string m_text;
        bool m_octal;
        bool m_number;
        double m_value;
    };
    // Decimal integers too large for the integer scan go on as reals, so "2147483648" is accepted
    // here though the integer conversion refuses it. Octal applies to integers only: "017" gives
    // 15 but "08.5" stays 8.5. Overflow yields an infinity and underflow yields zero, both as
    // valid numbers. The length limit for reals falls between 384 characters ("1.5" and 381 zeros)
    // and 385, and 50 leading blanks do not count towards it.
    const Case cases[] = {
        {"1e3", false, true, 1000},
        {".5", false, true, 0.5},
        {"+.5", false, true, 0.5},
        {"-.5e1", false, true, -5},
        {"  3.25 \n", false, true, 3.25},
        {"1-2", false, false, 0},
        {"--5", false, false, 0},
        {"+-5", false, false, 0},
        {"0x", false, false, 0},
        {"0xg", false, false, 0},
        {"0x1A", false, true, 26},
        {"0x1G", false, false, 0},
        {"0x1.8", false, false, 0},  // hexadecimal fractions and exponents are no number
        {"-0x1.8p1", false, false, 0},
        {"0x1p3", false, false, 0},
        {" 0x10.8 ", false, false, 0},
        {"-0x-400", false, false, 0},  // a second sign after the prefix is no number
        {"+0x-1.8", false, false, 0},
        {"+0xinfinity", false, false, 0},
        {"-0Xnan", false, false, 0},
        {"-0x.8", false, false, 0},
        {"0x100000000", false, false, 0},  // beyond 32 bits: no number, not even a real
        {"0x100000000.5", false, false, 0},
        {"2147483648", false, true, 2147483648.0},
        {"-2147483648", false, true, -2147483648.0},
        {"017", true, true, 15},
        {"019", true, true, 17},
        {"017", false, true, 17},
        {"0", true, true, 0},
        {"08.5", true, true, 8.5},
        {"12.", false, true, 12},
        {"12.5e", false, false, 0},
        {"1 e3", false, false, 0},
        {"3.25x", false, false, 0},
        {"", false, false, 0},
        {" ", false, false, 0},
        {std::string("5\0", 2), false, false, 0},
        {"1e999", false, true, kInfinity},
        {"-1e999", false, true, -kInfinity},
        {"0.00000000001e-999", false, true, 0},
        {"1000000e-330", false, true, 0},
        {"5e-324", false, true, 5e-324},
        {"0x1p99999", false, false, 0},
        {"inf", false, true, kInfinity},
        {"-Infinity", false, true, -kInfinity},
        {"nan", false, true, kNaN},
        {"1.5" + std::string(381, '0'), false, true, 1.5},
        {"1.5" + std::string(382, '0'), false, false, 0},
        {std::string(50, ' ') + "1.5" + std::string(381, '0'), false, true, 1.5},
        {std::string(400, '0') + "1", false, true, 1},  // the integer scan has no length limit
    };
    for (const Case& c : cases) {
        for (const ZRAutoRef<ZRStringRef>& string : BothStorages(c.m_text)) {
            // Only the first 40 characters are printed, so the full size is added to tell the 384
            // and 385 character rows apart.
            SCOPED_TRACE(testing::Message() << "\"" << c.m_text.substr(0, 40) << "\" of " << c.m_text.size()
                                            << " octal " << c.m_octal << " native " << ZRStringIsNative(string.Get()));
            double value = -99;
            EXPECT_EQ(ZRTypeConvertStringToReal(string.Get(), &value, c.m_octal), c.m_number);
            // NaN compares unequal even to itself, so that row needs isnan instead of EXPECT_EQ.
            if (!c.m_number)
                EXPECT_EQ(value, -99);
            else if (std::isnan(c.m_value))
                EXPECT_TRUE(std::isnan(value));
            else
                EXPECT_EQ(value, c.m_value);
        }
    }
}

// Texts the integer scan rejects are reals exactly when strtod reads all of them (but white space)
// and the prefix rules let them through. Random texts of number pieces, in both storages.
TEST(TextToNumber, RealsBeyondTheIntegerScanAgreeWithStrtod)
{
    // The exponent pieces reach the edges of double: "1e-310" is subnormal, "1" followed by "e308"
    // is finite, "9" followed by "e308" overflows, and "1e400" is infinite by itself.
    const char* const kPieces[] = {"0",   "1",   "9",        ".", "e", "E", "+",  "-",   "x",   "X",
                                   "p",   "a",   "f",        " ", "(", ")", "n",  "0x",  "-0x", "+0x",
                                   "inf", "nan", "infinity", "1e-310", "e308", "1e400"};
    // These are the six white space characters of the C locale: space, and tab to carriage return.
    auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    // The seed is fixed and the generator's sequence is set by the C++ standard, so each run tries
    // the same texts and a failure can be repeated.
    std::mt19937 random(1167);
    for (int round = 0; round < 6000; ++round) {
        std::string text;
        for (size_t n = 1 + random() % 5; n > 0; --n)
            text += kPieces[random() % std::size(kPieces)];
        int32_t integer;
        size_t used;
        // The scan may accept just the front of a text, as with "1 1", and those rounds are
        // skipped too. Only its verdict matters here, so the two outputs are not read.
        if (ZRTypeConvertScanInteger(text.data(), text.size(), false, &integer, &used))
            continue;
        // Leading blanks are dropped so that the prefix checks below can look at fixed positions
        // in the text.
        size_t start = 0;
        while (start < text.size() && isBlank(text[start]))
            ++start;
        std::string rest = text.substr(start);
        // Hexadecimal text the integer scan refused is no number at all: beyond 32 bits, or
        // with a fraction or an exponent.
        size_t digits = rest.find_first_not_of("+-") == 1 ? 1 : 0;
        // The offset is 1 only after a single leading sign: "-0x1.8" is compared from its second
        // character, while "--0x1" is compared from its first and does not count as hexadecimal.
        const bool hexText = rest.compare(digits, 2, "0x") == 0 || rest.compare(digits, 2, "0X") == 0;
        char* end = nullptr;
        // strtod itself would read hexadecimal fractions such as "0x1.8" as numbers, so its answer
        // has to be combined with the hexText check. No piece contains a NUL, so a zero at end
        // means that the whole text was read.
        double expected = std::strtod(rest.c_str(), &end);
        while (*end != 0 && isBlank(*end))
            ++end;
        // Setting bit 0x20 folds X (0x58) to x (0x78), so one comparison covers both cases.
        bool badHex =
            rest.size() >= 2 && (rest[1] | 0x20) == 'x' && (rest.size() < 3 || !std::isxdigit(uint8_t(rest[2])));
        bool secondSign = rest.size() >= 2 && (rest[1] == '+' || rest[1] == '-');
        bool prefixRefused = badHex || secondSign;
        // The comparison of end with the start excludes texts where strtod converted nothing.
        bool number = !rest.empty() && end != rest.c_str() && *end == 0 && !prefixRefused && !hexText;
        for (const ZRAutoRef<ZRStringRef>& string : BothStorages(text)) {
            SCOPED_TRACE(testing::Message() << "\"" << text << "\" native " << ZRStringIsNative(string.Get()));
            double value = -99;
            ASSERT_EQ(ZRTypeConvertStringToReal(string.Get(), &value, false), number);
            // Equality is exact, with no tolerance, and holds for infinities as well. For NaN only
            // the verdict is checked.
            if (number && !std::isnan(expected)) {
                ASSERT_EQ(value, expected);
            }
        }
    }
}

TEST(TextToNumber, DataToReal)
{
    struct Case {
        std::string_view m_bytes;
        bool m_octal;
        bool m_number;
        double m_value;
    };
    // The expected results follow the string conversion: blanks around the number are skipped,
    // octal applies only on request, and hexadecimal beyond 32 bits is refused. A trailing NUL or
    // a 0xA0 byte makes the data no number.
    static constexpr Case kCases[] = {
        {" 42 ", false, true, 42},  {"017", true, true, 15},     {"017", false, true, 17},
        {"2.5e1", false, true, 25}, {"0x10", false, true, 16},   {"0x100000000", false, false, 0},
        {"", false, false, 0},      {"\xB2", false, false, 0},   {std::string_view("1\0", 2), false, false, 0},
        {"1.5\xA0", false, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.m_bytes << "\" octal " << c.m_octal);
        ZRAutoRef<ZRDataRef> data;
        ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(c.m_bytes.data()),
                                          uint32_t(c.m_bytes.size()), data.Out()));
        double value = -99;
        EXPECT_EQ(ZRTypeConvertDataToReal(data.Get(), &value, c.m_octal), c.m_number);
        EXPECT_EQ(value, c.m_number ? c.m_value : -99);
    }
}

TEST(TextToNumber, UnitsOutsideNativeTextAreNoDigits)
{
    // Some of these units would pass if they were cut down to their low byte: U+2009 would become
    // 0x09, a tab, and "12" followed by a tab is a valid integer. The others include digits of
    // other scripts and widths, which must not count as digits either.
    for (const char16_t* text : {u"\u0665", u"1\uFF12", u"12\u2009", u"1.5\u00A0", u"\u20AC5"}) {
        ZRAutoRef<ZRStringRef> string = UnicodeString(text);
        SCOPED_TRACE(testing::Message() << ZRStringGetLength(string.Get()) << " units");
        double real;
        int32_t integer;
        EXPECT_FALSE(ZRTypeConvertStringToReal(string.Get(), &real, false));
        EXPECT_FALSE(ZRTypeConvertStringToLongInteger(string.Get(), &integer));
    }
}

TEST(TextToNumber, StringToBool)
{
    struct Case {
        const char* m_text;
        bool m_boolean;
        bool m_value;
    };
    // Letter case is ignored, but nothing else is: blanks are not trimmed, and "yes" and "1" are
    // not booleans.
    static constexpr Case kCases[] = {
        {"true", true, true}, {"TRUE", true, true},  {"False", true, false}, {"fAlSe", true, false},
        {"yes", false, false}, {"1", false, false},  {" true", false, false}, {"true ", false, false},
        {"", false, false},   {"tru", false, false},
    };
    for (const Case& c : kCases) {
        for (const ZRAutoRef<ZRStringRef>& string : BothStorages(c.m_text)) {
            SCOPED_TRACE(testing::Message() << "\"" << c.m_text << "\" native " << ZRStringIsNative(string.Get()));
            bool value = false;
            EXPECT_EQ(ZRTypeConvertStringToBool(string.Get(), &value), c.m_boolean);
            EXPECT_EQ(value, c.m_value);
        }
    }
}

TEST(TextToNumber, FormatInBase)
{
    struct Case {
        uint32_t m_magnitude;
        bool m_negative;
        uint32_t m_base;
        const char* m_expected;
    };
    // The sign is passed apart from the magnitude, so the full 32-bit range can be negative, as in
    // "-4294967295". Zero gives one digit and not an empty string, and digits above 9 are capital
    // letters up to Z for 35.
    static constexpr Case kCases[] = {
        {255, false, 16, "FF"},
        {0, false, 2, "0"},
        {0, false, 36, "0"},
        {5, true, 2, "-101"},
        {35, false, 36, "Z"},
        {0xFFFFFFFF, false, 2, "11111111111111111111111111111111"},
        {0xFFFFFFFF, true, 10, "-4294967295"},
        {8, false, 8, "10"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.m_magnitude << " negative " << c.m_negative << " base " << c.m_base);
        ZRAutoRef<ZRStringRef> string;
        ASSERT_TRUE(ZRFormatIntegerInBase(c.m_magnitude, c.m_negative, c.m_base, string.Out()));
        EXPECT_TRUE(ZRStringIsNative(string.Get()));
        EXPECT_EQ(BytesOf(string.Get()), c.m_expected);
    }
    ZRAutoRef<ZRStringRef> string;
    // A minus sign and 32 binary digits make 33 characters, the longest text base 2 can need. The
    // second callback requires that the reference is still null, so a failed call must not hand
    // out a string.
    ExpectCleanAllocationFailures([&] { return ZRFormatIntegerInBase(0xFFFFFFFF, true, 2, string.Out()); },
                                  [&] { EXPECT_EQ(string.Get(), nullptr); });
}

TEST(TextToNumber, ParseInBase)
{
    struct Case {
        std::string_view m_text;
        uint32_t m_base;
        bool m_valid;
        bool m_negative;
        uint32_t m_magnitude;
    };
    // A sign without digits is valid and gives zero, but an empty string is not. The limit is the
    // unsigned 32-bit range: 4294967295 passes and 4294967296 does not. A digit must be below the
    // base, so "9" is refused in base 8, unlike in the octal scan. "[" directly follows Z in ASCII
    // and checks the upper end of the letters.
    static constexpr Case kCases[] = {
        {"ff", 16, true, false, 255},
        {"FF", 16, true, false, 255},
        {"-101", 2, true, true, 5},
        {"+z", 36, true, false, 35},
        {"-", 10, true, true, 0},
        {"+", 10, true, false, 0},
        {"FFFFFFFF", 16, true, false, 0xFFFFFFFF},
        {"4294967295", 10, true, false, 0xFFFFFFFF},
        {"100000000", 16, false, false, 0},  // beyond 32 bits
        {"4294967296", 10, false, false, 0},
        {"12", 2, false, false, 0},
        {"9", 8, false, false, 0},
        {"", 10, false, false, 0},
        {"1 ", 10, false, false, 0},
        {"--1", 10, false, false, 0},
        {"[", 36, false, false, 0},
        {"\xE9", 36, false, false, 0},
    };
    for (const Case& c : kCases) {
        for (const ZRAutoRef<ZRStringRef>& string : BothStorages(c.m_text)) {
            SCOPED_TRACE(testing::Message() << "\"" << c.m_text << "\" base " << c.m_base << " native "
                                            << ZRStringIsNative(string.Get()));
            bool negative = false, invalid = false;
            uint32_t magnitude = 99;
            EXPECT_EQ(ZRParseIntegerInBase(string.Get(), c.m_base, &negative, &magnitude, &invalid), c.m_valid);
            // The invalid flag must be the exact opposite of the return value in these rows.
            EXPECT_EQ(invalid, !c.m_valid);
            if (c.m_valid) {
                EXPECT_EQ(negative, c.m_negative);
                EXPECT_EQ(magnitude, c.m_magnitude);
            } else {
                // A refused text leaves the magnitude untouched, even when digits before the fault
                // were valid, as in "12" in base 2.
                EXPECT_EQ(magnitude, 99u);
            }
        }
    }
}

}  // namespace
