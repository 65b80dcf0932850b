// Numbers and booleans: creation, comparison, conversions with their rounding and range rules,
// descriptions, and the parser's table of texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/hash.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "support/allocation_faults.h"

namespace {

// The helpers use EXPECT because ASSERT returns without a value and cannot stand in a function
// that returns one. The returned reference owns the number.
ZRAutoRef<ZRNumberRef> Integer(int32_t value)
{
    ZRAutoRef<ZRNumberRef> number;
    EXPECT_TRUE(ZRNumberCreateWithInteger(value, number.Out()));
    return number;
}

// A whole value still gives a real: Real(7) and Integer(7) differ in kind.
ZRAutoRef<ZRNumberRef> Real(double value)
{
    ZRAutoRef<ZRNumberRef> number;
    EXPECT_TRUE(ZRNumberCreateWithReal(value, number.Out()));
    return number;
}

// Native and Wide let a test build the same characters from bytes and from UTF-16 units, so that
// both paths through the parser can be compared.
ZRAutoRef<ZRStringRef> Native(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

// The length is passed explicitly, so the view needs no terminator.
ZRAutoRef<ZRStringRef> Wide(std::u16string_view text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateUnicodeWithChars(text.data(), uint32_t(text.size()), string.Out()));
    return string;
}

// What a parse should give: nothing, an integer, or a real.
enum class Kind { kNone, kInteger, kReal };

// Both kinds are compared as doubles, which is exact because a double holds each 32-bit integer
// without rounding. The ASSERT leaves only this helper, so the calling test goes on after a null
// number.
void ExpectNumber(ZRNumberRef number, Kind kind, double value)
{
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(ZRNumberIsInteger(number), kind == Kind::kInteger);
    // NaN is unequal to itself, so an expected NaN needs its own check.
    if (std::isnan(value))
        EXPECT_TRUE(std::isnan(ZRNumberFetchAsReal(number)));
    else
        EXPECT_EQ(ZRNumberFetchAsReal(number), value);
}

TEST(Number, CreationAndKinds)
{
    ZRAutoRef<ZRNumberRef> small, large;
    // 2147483647 is the largest value an integer number holds. One more does not wrap to a
    // negative integer but changes the kind to real.
    ASSERT_TRUE(ZRNumberCreateWithUnsignedInteger(2147483647u, small.Out()));
    ASSERT_TRUE(ZRNumberCreateWithUnsignedInteger(2147483648u, large.Out()));
    ExpectNumber(small.Get(), Kind::kInteger, 2147483647.0);
    ExpectNumber(large.Get(), Kind::kReal, 2147483648.0);
    // The temporary lives until the end of the full statement, so the borrowed pointer stays valid
    // during the call.
    ExpectNumber(Real(7).Get(), Kind::kReal, 7.0);
    EXPECT_TRUE(ZRNumberIsReal(Real(7).Get()));
    ExpectNumber(kZRZero, Kind::kInteger, 0);
    ExpectNumber(kZROne, Kind::kInteger, 1);
    ExpectNumber(kZRMinusOne, Kind::kInteger, -1);
    EXPECT_EQ(ZRValueGetTypeCode(kZROne), kZRValueTypeCodeNumber);
}

TEST(Number, Comparison)
{
    const double nan = std::nan("");
    struct Case {
        bool realA;
        double a;
        bool realB;
        double b;
        int sign;
    };
    // Numbers compare by value across kinds, so integer 1 equals real 1.0. NaN compares as 0 with
    // 3, on either side, and so counts as equal to it. The first row would overflow 32 bits if the
    // comparison simply subtracted: 2147483647 - (-1).
    static const Case kCases[] = {
        {false, 2147483647, false, -1, 1}, {false, -1, false, 2147483647, -1}, {false, 5, false, 5, 0},
        {false, 1, true, 1.0, 0},          {true, 0.5, false, 1, -1},          {true, 2.5, true, -2.5, 1},
        {true, nan, false, 3, 0},          {false, 3, true, nan, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        ZRAutoRef<ZRNumberRef> a = c.realA ? Real(c.a) : Integer(int32_t(c.a));
        ZRAutoRef<ZRNumberRef> b = c.realB ? Real(c.b) : Integer(int32_t(c.b));
        int32_t result = ZRNumberCompareTo(a.Get(), b.Get());
        // Only the sign of the result is fixed, so it is reduced to -1, 0 or 1 first. A result of
        // 5, for example, gives 1 - 0 = 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
        // Equality has to agree with a comparison result of zero, for NaN and for mixed kinds too.
        EXPECT_EQ(ZRValueIsEqualTo(a.Get(), b.Get()), c.sign == 0);
    }
}

TEST(Number, FetchConversions)
{
    const double nan = std::nan("");
    struct Case {
        double real;
        int32_t asInteger;
        uint32_t asUnsigned;
        bool strict;
        uint32_t index;
    };
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. For 0.49999999999999994, adding
    // 0.5 and truncating would wrongly give 1, as the sum rounds up to 1.0. The range is judged
    // after rounding, so 2147483647.4 still fits. Out of range, the signed fetch gives INT32_MIN
    // in both directions and for NaN, while the unsigned one clamps to 0 or UINT32_MAX and turns
    // NaN into 0. The strict fetch refuses fractions and also whole values past the signed range,
    // such as 3e9.
    static const Case kCases[] = {
        {2.5, 3, 3, false, 0},
        {-2.5, -3, 0, false, 0},
        {-0.4, 0, 0, false, 0},
        {0.49999999999999994, 0, 0, false, 0},
        {-0.49999999999999994, 0, 0, false, 0},
        {0.5, 1, 1, false, 0},
        {-0.5, -1, 0, false, 0},
        {7.0, 7, 7, true, 7},
        {7.5, 8, 8, false, 0},
        {-1.0, -1, 0, true, 0xFFFFFFFFu},
        {2147483647.4, 2147483647, 2147483647u, false, 0},
        {1e10, INT32_MIN, UINT32_MAX, false, 0},
        {-1e10, INT32_MIN, 0, false, 0},
        {4294967294.6, INT32_MIN, 4294967295u, false, 0},
        {3e9, INT32_MIN, 3000000000u, false, 0},
        {nan, INT32_MIN, 0, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.real);
        ZRAutoRef<ZRNumberRef> number = Real(c.real);
        EXPECT_EQ(ZRNumberFetchAsInteger(number.Get()), c.asInteger);
        EXPECT_EQ(ZRNumberFetchAsUnsignedInteger(number.Get()), c.asUnsigned);
        // The odd start value shows that a refused strict fetch leaves the caller's index
        // untouched.
        uint32_t index = 12345;
        EXPECT_EQ(ZRNumberStrictFetchAsIndex(number.Get(), &index), c.strict);
        EXPECT_EQ(index, c.strict ? c.index : 12345u);
    }
    ZRAutoRef<ZRNumberRef> negative = Integer(-5);
    EXPECT_EQ(ZRNumberFetchAsInteger(negative.Get()), -5);
    EXPECT_EQ(ZRNumberFetchAsUnsignedInteger(negative.Get()), 0u);
    EXPECT_EQ(ZRNumberFetchAsReal(negative.Get()), -5.0);
    uint32_t index = 0;
    EXPECT_TRUE(ZRNumberStrictFetchAsIndex(negative.Get(), &index));
    // The strict fetch keeps the bits of a negative integer, so -5 becomes 4294967291, whereas the
    // unsigned fetch above clamps it to 0.
    EXPECT_EQ(index, uint32_t(-5));
}

TEST(Number, DescriptionsAndHashes)
{
    struct Case {
        bool real;
        double value;
        const char* description;
    };
    // Reals print six decimals and no exponent, even at 3e9. The table can hold integers as
    // doubles because INT32_MIN and the rest convert back exactly.
    static const Case kCases[] = {
        {false, 42, "42"},
        {false, -7, "-7"},
        {false, INT32_MIN, "-2147483648"},
        {true, 1.5, "1.500000"},
        {true, -0.25, "-0.250000"},
        {true, 3e9, "3000000000.000000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.description);
        ZRAutoRef<ZRNumberRef> number = c.real ? Real(c.value) : Integer(int32_t(c.value));
        ZRAutoRef<ZRStringRef> description;
        ASSERT_TRUE(ZRValueCopyDescription(number.Get(), description.Out()));
        EXPECT_TRUE(ZRStringIsEqualToCString(description.Get(), c.description, kZRStringOptionExact));
        // The kind selects the hash: an integer is hashed as 32 bits and a real as a double.
        EXPECT_EQ(ZRValueHash(number.Get()), c.real ? ZRHashDouble(c.value) : ZRHashInteger(int32_t(c.value)));
    }
}

TEST(Boolean, SharedValues)
{
    // The count is taken before the creations because the shared object may already have other
    // holders; only the difference is tested.
    uint32_t count = ZRValueGetRetainCount(kZRTrue);
    ZRAutoRef<ZRBooleanRef> yes, no;
    ASSERT_TRUE(ZRBooleanCreateWithBool(true, yes.Out()));
    ASSERT_TRUE(ZRBooleanCreateWithBool(false, no.Out()));
    // Creation returns the shared object itself, so booleans can be compared by pointer.
    EXPECT_EQ(yes.Get(), kZRTrue);
    EXPECT_EQ(no.Get(), kZRFalse);
    // This holds only while yes is alive, since its destruction gives the added reference back.
    EXPECT_EQ(ZRValueGetRetainCount(kZRTrue), count + 1);
    EXPECT_FALSE(ZRValueIsEqualTo(kZRTrue, kZRFalse));
    for (ZRBooleanRef value : {kZRTrue, kZRFalse}) {
        ZRAutoRef<ZRStringRef> description;
        ASSERT_TRUE(ZRValueCopyDescription(value, description.Out()));
        EXPECT_TRUE(ZRStringIsEqualToCString(description.Get(), value == kZRTrue ? "true" : "false",
                                             kZRStringOptionExact));
    }
}

TEST(NumberParse, WholeText)
{
    const double nan = std::nan("");
    struct Case {
        const char* text;
        bool integerOnly;
        Kind kind;
        double value;
    };
    // Leading white space is skipped but nothing may follow the number, and white space before a
    // hexadecimal prefix is refused. The integer-only parser takes neither hexadecimal text nor
    // values that would become reals. A decimal that overflows or underflows a double is refused,
    // although the word inf is accepted. The last literal is split in two because "\xA05" would be
    // read as one escape; its byte 0xA0 does not count as white space.
    static const Case kCases[] = {
        {"42", false, Kind::kInteger, 42},
        {" 42", false, Kind::kInteger, 42},
        {"\t\n-7", false, Kind::kInteger, -7},
        {"+5", false, Kind::kInteger, 5},
        {"42abc", false, Kind::kNone, 0},
        {"42 ", false, Kind::kNone, 0},
        {"1e3", false, Kind::kReal, 1000},
        {"1e3", true, Kind::kNone, 0},
        {"1.5", false, Kind::kReal, 1.5},
        {"5.", false, Kind::kReal, 5},
        {".5", false, Kind::kReal, 0.5},
        {"-2.5e-1", false, Kind::kReal, -0.25},
        {"0X10", false, Kind::kInteger, 16},
        {"0x1F", false, Kind::kInteger, 31},
        {"0x10", true, Kind::kNone, 0},
        {"0x", false, Kind::kNone, 0},
        {"0xG", false, Kind::kNone, 0},
        {"0x7FFFFFFF", false, Kind::kInteger, 2147483647},
        // Hexadecimal text never wraps and never becomes a real.
        {"0x80000000", false, Kind::kNone, 0},
        {"0x100000000", false, Kind::kNone, 0},
        {" 0x10", false, Kind::kNone, 0},
        {"0x1p3", false, Kind::kNone, 0},
        // Decimal integers beyond 32 bits become reals.
        {"2147483647", false, Kind::kInteger, 2147483647},
        {"2147483648", false, Kind::kReal, 2147483648.0},
        {"-2147483648", false, Kind::kInteger, -2147483648.0},
        {"-2147483649", false, Kind::kReal, -2147483649.0},
        {"3000000000", false, Kind::kReal, 3000000000.0},
        {"3000000000", true, Kind::kNone, 0},
        {"", false, Kind::kNone, 0},
        {"   ", false, Kind::kNone, 0},
        {"-", false, Kind::kNone, 0},
        {"--5", false, Kind::kNone, 0},
        {"+-5", false, Kind::kNone, 0},
        {"- 5", false, Kind::kNone, 0},
        {"1e400", false, Kind::kNone, 0},
        {"1e-400", false, Kind::kNone, 0},
        {"inf", false, Kind::kReal, HUGE_VAL},
        {"-infinity", false, Kind::kReal, -HUGE_VAL},
        {"nan", false, Kind::kReal, nan},
        {"\xA0" "5", false, Kind::kNone, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" integer only " << c.integerOnly);
        auto parse = [&](ZRStringRef string, ZRNumberRef* out) {
            return c.integerOnly ? ZRNumberParseInteger(string, out) : ZRNumberParse(string, out);
        };
        ZRAutoRef<ZRNumberRef> number;
        EXPECT_EQ(parse(Native(c.text).Get(), number.Out()), c.kind != Kind::kNone);
        // Text that is no number gives false without a pending error, so the result alone says
        // nothing about a fault.
        EXPECT_FALSE(ZRErrorIsPending());
        if (c.kind != Kind::kNone)
            ExpectNumber(number.Get(), c.kind, c.value);

        // The same text in UTF-16 storage parses alike.
        std::u16string units;
        // Going through uint8_t keeps byte 0xA0 as U+00A0. Where char is signed, a direct
        // conversion would extend the sign and give U+FFA0.
        for (const char* p = c.text; *p != 0; ++p)
            units.push_back(char16_t(uint8_t(*p)));
        ZRAutoRef<ZRNumberRef> wide;
        EXPECT_EQ(parse(Wide(units).Get(), wide.Out()), c.kind != Kind::kNone);
        if (c.kind != Kind::kNone)
            ExpectNumber(wide.Get(), c.kind, c.value);
        // The call on raw units has no integer-only form, so rows asking for that are skipped.
        if (!c.integerOnly) {
            ZRAutoRef<ZRNumberRef> fromUnits;
            EXPECT_EQ(ZRNumberParseUnicodeChars(units.data(), uint32_t(units.size()), fromUnits.Out()),
                      c.kind != Kind::kNone);
        }
    }
}

TEST(NumberParse, TextOutsideNativeIsNoNumber)
{
    // Superscripts, Arabic-Indic digits, a Unicode space and the infinity sign are not taken as
    // ASCII look-alikes. The third text is U+2000 followed by the digit 2, because the escape
    // takes exactly four hexadecimal digits.
    for (std::u16string_view text : {u"4\u00B2", u"\u0664\u0662", u"1\u20002", u"\u221E"}) {
        ZRAutoRef<ZRNumberRef> number;
        EXPECT_FALSE(ZRNumberParse(Wide(text).Get(), number.Out()));
        EXPECT_FALSE(ZRNumberParseUnicodeChars(text.data(), uint32_t(text.size()), number.Out()));
        EXPECT_FALSE(ZRErrorIsPending());
    }
}

TEST(NumberParse, Ranges)
{
    struct Case {
        const char* text;
        uint32_t start, count;
        Kind kind;
        double value;
    };
    // A count past the end is cut to the text: start 3 with 0xFFFFFFFF reads "45", though adding
    // the two in 32 bits would wrap to 2. A start past the end or an empty range is no number.
    // Cutting "0x1F" to three characters leaves "0x1", which is 1.
    static constexpr Case kCases[] = {
        // Only the range is read, even where digits follow it.
        {"12345", 1, 2, Kind::kInteger, 23},
        {"1.5e3", 0, 3, Kind::kReal, 1.5},
        {"0x1F", 0, 3, Kind::kInteger, 1},
        {"xx-8yy", 2, 2, Kind::kInteger, -8},
        {"12345", 3, 0xFFFFFFFFu, Kind::kInteger, 45},
        {"12345", 9, 1, Kind::kNone, 0},
        {"12345", 0, 0, Kind::kNone, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.start << " for " << c.count);
        ZRAutoRef<ZRNumberRef> number;
        EXPECT_EQ(ZRNumberParseOffset(Native(c.text).Get(), c.start, c.count, number.Out()), c.kind != Kind::kNone);
        if (c.kind != Kind::kNone)
            ExpectNumber(number.Get(), c.kind, c.value);
    }
}

TEST(NumberParse, LongestNumberAtTheStart)
{
    struct Case {
        const char* text;
        uint32_t start;
        Kind kind;
        double value;
        uint32_t used;
    };
    // The used count runs from the start position and includes skipped white space: "  42 43" uses
    // 4, and " 12" after "width" uses 3. An incomplete exponent falls back to the number before
    // it, so "1e" gives integer 1 with 1 used. A hexadecimal prefix without digits does not fall
    // back to 0.
    static constexpr Case kCases[] = {
        {"42abc", 0, Kind::kInteger, 42, 2},
        {"  42 43", 0, Kind::kInteger, 42, 4},
        {"1.5x", 0, Kind::kReal, 1.5, 3},
        {"1e3 items", 0, Kind::kReal, 1000, 3},
        {"1e", 0, Kind::kInteger, 1, 1},
        {"3000000000abc", 0, Kind::kReal, 3e9, 10},
        {"0x1Fg", 0, Kind::kInteger, 31, 4},
        {"0xg", 0, Kind::kNone, 0, 0},
        {"width 12px", 5, Kind::kInteger, 12, 3},
        {"abc", 0, Kind::kNone, 0, 0},
        {"", 0, Kind::kNone, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " from " << c.start);
        std::u16string units;
        for (const char* p = c.text; *p != 0; ++p)
            units.push_back(char16_t(*p));
        // A long UTF-16 tail after the number is not converted, only the number's own run.
        std::u16string longWide = units + u" \u03A9" + std::u16string(100000, u'9');
        ZRAutoRef<ZRStringRef> strings[] = {Native(c.text), Wide(units), Wide(longWide)};
        for (const ZRAutoRef<ZRStringRef>& string : strings) {
            ZRAutoRef<ZRNumberRef> number;
            uint32_t used = 999;
            EXPECT_EQ(ZRNumberParseOffsetPartial(string.Get(), c.start, &used, number.Out()), c.kind != Kind::kNone);
            // Without a number the used count is not checked, so the 0 in those rows is not a
            // promise.
            if (c.kind == Kind::kNone)
                continue;
            ExpectNumber(number.Get(), c.kind, c.value);
            EXPECT_EQ(used, c.used);
        }
    }
}

TEST(NumberParse, OutOfMemory)
{
    // A long UTF-16 text needs a conversion buffer; the number record is the other allocation.
    std::u16string units = std::u16string(500, u' ') + u"1234";
    // The string is built before any failure is armed, so that only the allocations of the parse
    // are counted.
    ZRAutoRef<ZRStringRef> string = Wide(units);
    // Holding the drained records for the rest of the test forces the parse to allocate a new one.
    // Take gives up the reference, which the automatic one would otherwise release on return.
    auto held = DrainPool(kZRValueTypeCodeNumber, [] { return Integer(0).Take(); });
    ZRAutoRef<ZRNumberRef> number;
    // The second function checks the state after a failure: the output must still be null. The
    // number tested below comes from the run that succeeded.
    ExpectCleanAllocationFailures([&] { return ZRNumberParse(string.Get(), number.Out()); },
                                  [&] { EXPECT_EQ(number.Get(), nullptr); });
    ExpectNumber(number.Get(), Kind::kInteger, 1234);
}

}  // namespace
