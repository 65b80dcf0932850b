/*
 * Checks the conversions between text and numbers: reals written by a format of three numbers,
 * text scanned back to integers, reals, points and rectangles, and a few small numeric helpers.
 * Most tests walk a table of cases and name the current one with SCOPED_TRACE, so that a failure
 * tells its input. Two others feed seeded random values to both the engine and the C library and
 * ask for equal results. Format and ScanNumber turn the engine's calls into plain values for these
 * comparisons.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "objects/number_format.h"

namespace {

// The returned reference owns the string. A call such as Native("1,2").Get() may stand inside an
// argument list, because the temporary lives until the whole expression ends.
ZRAutoRef<ZRStringRef> Native(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

std::string Format(double value, uint16_t width, uint16_t trailing, uint16_t forced)
{
    ZRAutoRef<ZRStringRef> text;
    // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
    EXPECT_TRUE(ZRFormatReal(value, width, trailing, forced, text.Out()));
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(text.Get(), &length);
    // The characters are copied by length before text lets go of its string at the end of the
    // function.
    return std::string(chars, length);
}

// The whole text through the number scanner; nothing may remain.
bool ScanNumber(const std::string& text, bool octal, double* out)
{
    const char* p = text.data();
    // The scanner leaves in n the count of characters it did not consume, so it needs a variable
    // of its own here.
    uint32_t n = uint32_t(text.size());
    bool done;
    *out = ZRCStringToNumber(p, n, 0, &done, octal);
    return done && n == 0;
}

TEST(NumberFormat, PatternsParseAndAreMadeAgain)
{
    struct Case { const char* pattern; uint16_t width, trailing, forced; const char* made; };
    // Width counts the whole pattern, point included: "0.00##" has 6 characters, 4 decimals and 2
    // of them forced. The three numbers do not record everything, so some patterns come back
    // changed: "#.##" is made again as "0.##", and "0." as "0" with width 1.
    static constexpr Case kCases[] = {
        {"0.00##", 6, 4, 2, "0.00##"},
        {"00", 2, 0, 0, "00"},
        {"#.##", 4, 2, 0, "0.##"},
        {"0.######", 8, 6, 0, "0.######"},
        {"0.", 1, 0, 0, "0"},
        {"", 0, 0, 0, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pattern);
        uint16_t width, trailing, forced;
        ZRParseNumberFormat(c.pattern, uint32_t(std::strlen(c.pattern)), &width, &trailing, &forced);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(trailing, c.trailing);
        EXPECT_EQ(forced, c.forced);
        ZRAutoRef<ZRStringRef> made;
        // The made string is read on the next line, so a failure must end the test here.
        ASSERT_TRUE(ZRMakeNumberFormat(width, trailing, forced, made.Out()));
        EXPECT_STREQ(ZRStringGetCString(made.Get()), c.made);
    }
}

TEST(NumberFormat, RealsFollowTheFormat)
{
    struct Case { double value; uint16_t width, trailing, forced; const char* text; };
    // Width applies to the text before optional zeros go: 2.5 is first "2.500000", already 8 wide,
    // and trims to "2.5" without padding. Trimming stops at the forced decimals, so 2 with two
    // forced gives "2.00". The sign counts toward the width, as in "-00042", but a value that
    // rounds to zero loses it. Infinities are not padded.
    static const Case kCases[] = {
        {3.14159265, 8, 6, 0, "3.141593"},
        {2.5, 8, 6, 0, "2.5"},
        {1.0 / 3, 8, 6, 0, "0.333333"},
        {-0.0000001, 8, 6, 0, "0"},
        {-1e-15, 8, 6, 0, "0"},
        {-0.0, 8, 6, 0, "0"},
        {0, 8, 6, 0, "0"},
        {2, 8, 6, 2, "2.00"},
        {2.125, 8, 6, 2, "2.125"},
        {-2.5, 8, 6, 0, "-2.5"},
        {-0.001, 4, 2, 2, "0.00"},
        {42, 6, 0, 0, "000042"},
        {-42, 6, 0, 0, "-00042"},
        {INFINITY, 8, 6, 0, "inf"},
        {-INFINITY, 8, 6, 0, "-inf"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Format(c.value, c.width, c.trailing, c.forced), c.text);
    }
}

TEST(NumberFormat, LongTextsAreBuiltWhole)
{
    // 1e300 with 20 decimals, and a 300-character pattern, are longer than the usual buffer.
    std::string big = Format(1e300, 8, 20, 20);
    // 1e300 has 301 digits before the point; the point and 20 decimals add 21.
    EXPECT_EQ(big.size(), 301u + 21u);
    EXPECT_EQ(big.substr(0, 4), "1000");
    std::string wide = Format(1.5, 300, 0, 0);
    // With no decimals 1.5 rounds to 2, and zeros fill the other 299 places.
    EXPECT_EQ(wide, std::string(299, '0') + "2");
    std::string many = Format(0.5, 8, 400, 400);
    // "0." and 400 forced decimals.
    EXPECT_EQ(many.size(), 402u);
}

TEST(NumberFormat, FormattedTextRemembersItsNumber)
{
    ZRAutoRef<ZRStringRef> text;
    // The text itself is rounded to "3.141593". Reading it back could not give 3.14159265, so the
    // exact comparison below passes only if the string kept the number it was made from.
    ASSERT_TRUE(ZRFormatReal(3.14159265, 8, 6, 0, text.Out()));
    double remembered;
    ASSERT_TRUE(ZRStringGetNumericValue(text.Get(), &remembered));
    EXPECT_EQ(remembered, 3.14159265);
}

TEST(NumberFormat, WholeNumbersTrimToTheirDigits)
{
    // The C library's fixed text, then the optional decimals trimmed and a minus zero's sign
    // dropped, is what every whole number must give, padded or not.
    const double values[] = {0.0, -0.0, 1, -1, 7, -42, 999999, 1e14, -99999999999999.0, 1e15, 9007199254740992.0,
                             -1e20, 123456.5};
    for (double value : values) {
        for (uint16_t width : {0, 1, 3, 9, 24}) {
            for (uint16_t trailing : {0, 2, 6}) {
                char expected[512];
                // The two stars take width and precision from the arguments; uint16_t is promoted
                // to the int they require.
                std::snprintf(expected, sizeof expected, "%0*.*f", width, trailing, value);
                std::string text(expected);
                // Without decimals there is no point to stop the loop, and trimming would eat
                // digits that count, turning "100" into "1".
                if (trailing != 0) {
                    while (text.back() == '0')
                        text.pop_back();
                    if (text.back() == '.')
                        text.pop_back();
                }
                // True when only zeros and a point follow the minus. The sign is erased without
                // padding again, so -0.0 at width 3 goes from "-00" to "00", one short of the
                // width.
                if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
                    text.erase(0, 1);
                SCOPED_TRACE(std::string(expected) + " width " + std::to_string(width));
                EXPECT_EQ(Format(value, width, trailing, 0), text);
            }
        }
    }
}

TEST(NumberFormat, FixedFormattingMatchesTheCLibrary)
{
    // The fixed seed makes every run try the same values.
    std::mt19937_64 random(7);
    // Drawing the exponent evenly, not the value, gives tiny and huge magnitudes equal weight,
    // from 1e-8 up to 1e18.
    std::uniform_real_distribution<double> exponent(-8, 18);
    char expected[512];
    for (int i = 0; i < 3000; ++i) {
        double value = std::pow(10.0, exponent(random)) * ((random() & 1) ? 1 : -1);
        const uint16_t trailing = uint16_t(random() % 12);
        const uint16_t width = uint16_t(random() % 16);
        std::snprintf(expected, sizeof expected, "%0*.*f", width, trailing, value);
        std::string text(expected);
        if (text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
            continue;  // a minus zero loses its sign, which the C library keeps
        SCOPED_TRACE(text);
        // Forcing all the decimals leaves nothing to trim, so the text must equal the C library's
        // character for character.
        EXPECT_EQ(Format(value, width, trailing, trailing), text);
    }
}

TEST(NumberFormat, IntegerScannerCases)
{
    struct Case { const char* text; char delimiter; bool rounding, octal; bool done; int32_t value; uint32_t left; };
    // Points worth knowing in the table: trailing spaces are consumed, so "42 ab" leaves 2
    // characters, while "42ab" is no number. Hexadecimal is read as a 32-bit pattern, making
    // 0xFFFFFFFF -1. Octal takes a 9 as it comes: "019" is 1 * 8 + 9 = 17. Without rounding a
    // fraction must be zero, and with it halves go away from zero. Decimals stop at 2147483640, a
    // little below the type's limit.
    static constexpr Case kCases[] = {
        {" 42 ", 0, false, false, true, 42, 0},
        {"42 ab", 0, false, false, true, 42, 2},
        {"42ab", 0, false, false, false, 0, 0},
        {"0x1F", 0, false, false, true, 31, 0},
        {"0xFFFFFFFF", 0, false, false, true, -1, 0},
        {"0x1FFFFFFFF", 0, false, false, false, 0, 0},
        {"017", 0, false, false, true, 17, 0},
        {"017", 0, false, true, true, 15, 0},
        {"019", 0, false, true, true, 17, 0},
        {"1.5", 0, true, false, true, 2, 0},
        {"-1.5", 0, true, false, true, -2, 0},
        {"1.4", 0, true, false, true, 1, 0},
        {"1.5", 0, false, false, false, 0, 0},
        {"1.000", 0, false, false, true, 1, 0},
        {"2147483640", 0, false, false, true, 2147483640, 0},
        {"2147483641", 0, false, false, false, 0, 0},
        {"2147483647.5", 0, true, false, false, 0, 0},
        // Rounding a hexadecimal pattern up: within 32 bits it is the next pattern, past them no number.
        {"0x7FFFFFFF.5", 0, true, false, true, INT32_MIN, 0},
        {"0xFFFFFFFE.5", 0, true, false, true, -1, 0},
        {"0xFFFFFFFF.5", 0, true, false, false, 0, 0},
        {"10,20", ',', true, false, true, 10, 2},
        {"", 0, false, false, false, 0, 0},
        {"-", 0, false, false, false, 0, 0},
        {".", 0, false, false, false, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const char* p = c.text;
        uint32_t n = uint32_t(std::strlen(c.text));
        bool done;
        const int32_t value = ZRCStringToInteger(p, n, c.delimiter, &done, c.rounding, c.octal);
        EXPECT_EQ(done, c.done);
        // On failure the value and the count left are not compared; only done is settled then.
        if (c.done) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(n, c.left);
        }
    }
}

TEST(NumberFormat, NumberScannerFallsBackToReals)
{
    struct Case { const char* text; bool number; double value; };
    // 2147483641, which the integer scanner refuses, arrives here as a real. Hexadecimal gets no
    // such second chance: "0x1p3" and a pattern past 32 bits fail, though strtod would read them.
    // Too large a decimal is still a number, infinity.
    static const Case kCases[] = {
        {"2147483641", true, 2147483641.0},
        {"1e3", true, 1000},
        {"inf", true, INFINITY},
        {"-2.5", true, -2.5},
        {" 7.25 ", true, 7.25},
        {"1-2", false, 0},
        {"--5", false, 0},
        {"0x1p3", false, 0},
        {"0x1FFFFFFFF", false, 0},
        {"0x", false, 0},
        {"abc", false, 0},
        {"1e999", true, INFINITY},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        double value;
        EXPECT_EQ(ScanNumber(c.text, false, &value), c.number);
        if (c.number) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(NumberFormat, RealScanningMatchesTheCLibraryInTheCLocale)
{
    // A locale of its own keeps the expected value free of the process's locale, whose decimal
    // separator may be a comma.
    locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    ASSERT_NE(cLocale, nullptr);
    std::mt19937_64 random(11);
    for (int i = 0; i < 3000; ++i) {
        std::string text = (random() & 1) ? "-" : "";
        text += std::to_string(random() % 100000000);
        if (random() & 1)
            text.append(".").append(std::to_string(random() % 1000000000));
        // The exponent runs from -40 to 39.
        if (random() % 3 == 0)
            text.append("e").append(std::to_string(int(random() % 80) - 40));
        SCOPED_TRACE(text);
        double value;
        ASSERT_TRUE(ScanNumber(text, false, &value));
        // Exact equality: the scanner must round to the same double as strtod, with no tolerance.
        EXPECT_EQ(value, strtod_l(text.c_str(), nullptr, cLocale));
    }
    freelocale(cLocale);
}

TEST(NumberFormat, WholeStringParsers)
{
    int32_t integer;
    // The leading form accepts what follows the number; the plain form two lines below demands
    // that nothing but spaces remain.
    EXPECT_TRUE(ZRStringToLeadingInteger(Native("42 ab").Get(), &integer));
    EXPECT_EQ(integer, 42);
    EXPECT_FALSE(ZRStringToInteger(Native("42 ab").Get(), &integer));
    EXPECT_TRUE(ZRStringToInteger(Native(" 42 ").Get(), &integer));

    struct Case { const char* text; bool point; int16_t x, y; };
    // Exactly two numbers are wanted, so even a closing comma fails. Halves round away from zero,
    // giving 2 and -3 for "1.5,-2.5".
    static constexpr Case kPoints[] = {
        {"10,20", true, 10, 20}, {"3,4", true, 3, 4}, {"10,20,", false, 0, 0},
        {"10", false, 0, 0},     {"10,", false, 0, 0}, {"1.5,-2.5", true, 2, -3},
        {"-40000,40000", true, INT16_MIN, INT16_MAX},
    };
    for (const Case& c : kPoints) {
        SCOPED_TRACE(c.text);
        int16_t x = 0, y = 0;
        EXPECT_EQ(ZRStringToPoint(Native(c.text).Get(), &x, &y), c.point);
        if (c.point) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
    }

    // 99 occurs in none of the inputs, so finding it afterwards shows that the failed call left
    // the side alone.
    int16_t l = 99, t = 99, r = 99, b = 99;
    EXPECT_FALSE(ZRStringToRectangle(Native("1,2,3").Get(), &l, &t, &r, &b));
    EXPECT_EQ(l, 99);
    EXPECT_TRUE(ZRStringToRectangle(Native("10,20,5,5").Get(), &l, &t, &r, &b));
    EXPECT_EQ(l, 10);
    EXPECT_EQ(b, 5);
    // Past 16 bits a side takes the nearest value held, never the wrapped one.
    EXPECT_TRUE(ZRStringToRectangle(Native("-40000,0,70000,65536").Get(), &l, &t, &r, &b));
    EXPECT_EQ(l, INT16_MIN);
    EXPECT_EQ(r, INT16_MAX);
    EXPECT_EQ(b, INT16_MAX);
    int16_t offset = 0;
    EXPECT_TRUE(ZRStringToInt16(Native("-99999").Get(), &offset));
    EXPECT_EQ(offset, INT16_MIN);
    int32_t l32 = 0, t32 = 0, r32 = 0, b32 = 0;
    EXPECT_FALSE(ZRStringToRectangle32(Native("7,8").Get(), &l32, &t32, &r32, &b32));
    EXPECT_EQ(l32, 7);  // written as soon as scanned
}

TEST(NumberFormat, PointListsMarkBadPairsAndEmptyLines)
{
    struct Case { const char* text; bool valid; std::vector<ZRPoint> points; };
    const ZRPoint sep{-32768, -32768};
    // A line that does not start with a number is skipped, and the list stays valid. A pair begun
    // but not finished, or an empty line, leaves a separator and makes the result false. A missing
    // y is sought on the next line: "5" takes the 3 for its y, and the 4 left alone gives the
    // separator.
    const Case kCases[] = {
        {"1,2\n3,4", true, {{1, 2}, {3, 4}}},
        {"1,2\n\n3,4", false, {{1, 2}, sep, {3, 4}}},
        {"1,2\nx\n3,4", true, {{1, 2}, {3, 4}}},
        {"1,2\n5,x\n3,4", false, {{1, 2}, sep, {3, 4}}},
        {"1,2\n5\n3,4", false, {{1, 2}, {5, 3}, sep}},
        {"", true, {}},
        // Past 16 bits a coordinate takes the nearest value held, never the wrapped one; an x below
        // the range stays a point, short of the gap marker that an x of exactly -32768 is.
        {"-40000,70000\n100000,-99999\n-32768,0", true, {{-32767, 32767}, {32767, -32768}, {-32768, 0}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRPoint* points = nullptr;
        uint32_t count = 0;
        EXPECT_EQ(ZRStringToPointList(Native(c.text).Get(), &points, &count), c.valid);
        // Fatal, because the loop indexes both lists by this count.
        ASSERT_EQ(count, c.points.size());
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(points[i], c.points[i]) << i;
        // The caller frees the array, whether the list was valid or not.
        ZRMemoryDeallocate(points);
    }
}

TEST(NumberFormat, CountedStrings)
{
    const char text[] = "Hello World";
    uint32_t offset;
    // The last argument asks for matching case: "world" is found at 6 without it and not at all
    // with it. An empty needle is never a match.
    EXPECT_TRUE(ZRCountedString::Find({"world", 5}, {text, 11}, &offset, false));
    EXPECT_EQ(offset, 6u);
    EXPECT_FALSE(ZRCountedString::Find({"world", 5}, {text, 11}, &offset, true));
    EXPECT_FALSE(ZRCountedString::Find({"", 0}, {text, 11}, &offset, false));

    ZRCountedString* lines = nullptr;
    uint32_t count;
    const char lineText[] = "a\nbc\n\nd\n";
    ASSERT_TRUE((ZRCountedString{lineText, 8}.SplitLines(&lines, &count, false)));
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(std::string(lines[1].chars, lines[1].length), "bc");
    EXPECT_EQ(lines[2].length, 0u);
    // The last line keeps its closing line break, and no empty fifth line follows it.
    EXPECT_EQ(std::string(lines[3].chars, lines[3].length), "d\n");
    const char16_t wide[] = u"x\nyz";
    // Seven bytes are three UTF-16 units and half of the z. Lengths stay in bytes, so one unit
    // counts 2.
    ASSERT_TRUE((ZRCountedString{reinterpret_cast<const char*>(wide), 7}.SplitLines(&lines, &count, true)));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(lines[1].length, 2u);  // "y": the odd last byte is dropped
    ZRMemoryDeallocate(lines);

    int32_t integer;
    uint32_t unsignedValue;
    EXPECT_TRUE((ZRCountedString{"-12", 3}.ToInteger(&integer)));
    EXPECT_FALSE((ZRCountedString{"-12", 3}.ToUnsigned(&unsignedValue)));
}

TEST(NumberFormat, SmallConversions)
{
    // The sample rate of an AIFF header, as python3's aifc writes 44100.
    const uint8_t rate[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    // The exponent 0x400E less the bias 16383 is 15, and the leading mantissa bits 0xAC44 are
    // 44100 with 15 bits after the first.
    EXPECT_EQ(ZRExtendedToDouble(rate), 44100.0);
    const uint8_t zero[10] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The sign bit is tested because -0.0 compares equal to 0.0.
    EXPECT_TRUE(std::signbit(ZRExtendedToDouble(zero)));
    const uint8_t infinity[10] = {0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ZRExtendedToDouble(infinity), INFINITY);
    EXPECT_EQ(ZRFixed16ToDouble(65535), 1.0);
    // The scale is 65535, so 0.5 is 32767.5 and the fraction is dropped. Values out of range stop
    // at the limit.
    EXPECT_EQ(ZRDoubleToFixed16(0.5), 32767);
    EXPECT_EQ(ZRDoubleToFixed16(1e300), INT32_MAX);
    EXPECT_EQ(ZRWrap(5, 3), 2);
    // Positive results run from 1 to the limit, so a multiple of it gives the limit and not 0.
    EXPECT_EQ(ZRWrap(3, 3), 3);
    EXPECT_EQ(ZRWrap(-1, 3), -1);
}

}  // namespace
