/*
 * Checks the conversions between boxed script values, such as strings, numbers and arrays, and the
 * unboxed types held in a ZRExecValue. Tables drive most tests: each row goes through a conversion
 * method of the context, and the result is read from the union member that matches the target
 * type. Ownership differs between the methods: ConvertValueRefToType and ConvertExecValue consume
 * their input, while the ConvertTo and TryToConvertTo ones borrow it, so their inputs sit in a
 * ZRAutoRef. Failures leave an error status, which a test resets when it goes on to a conversion
 * that should succeed.
 */
#include <gtest/gtest.h>

#include <string>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "runtime/ui_context.h"

namespace {

// The returned reference belongs to the caller, who either passes it to a conversion that consumes
// it or wraps it in a ZRAutoRef. The two helpers below follow the same rule.
ZRValueRef NewString(const char* text)
{
    ZRStringRef string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, &string));
    return string;
}

ZRValueRef NewReal(double value)
{
    ZRNumberRef number;
    EXPECT_TRUE(ZRNumberCreateWithReal(value, &number));
    return number;
}

ZRValueRef NewInteger(int32_t value)
{
    ZRNumberRef number;
    EXPECT_TRUE(ZRNumberCreateWithInteger(value, &number));
    return number;
}

// Names and strings are different value types, so the type code decides whether the text has to be
// fetched from the name first. The value is only borrowed, and the caller still releases it.
std::string TextOf(ZRValueRef value)
{
    ZRStringRef string = value == nullptr ? nullptr
                         : ZRValueGetTypeCode(value) == kZRValueTypeCodeName
                             ? ZRNameGetString(static_cast<ZRNameRef>(value))
                             : static_cast<ZRStringRef>(value);
    return ZRStringGetCString(string);
}

// One unboxing: the input (a new reference, consumed), options, and what comes out.
struct Unboxing {
    const char* what;
    ZRValueRef input;
    ZRExecValueType to;
    bool octal;
    bool ok;
    double number;       // numeric and bool targets
    const char* text;    // string and name targets
};

TEST(ExecValues, UnboxingFollowsTheScriptRules)
{
    // The rows hold live references, each used up by its single conversion, so a row can't be run
    // twice. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A negative real gives 0
    // as unsigned. Only the words true and false make a boolean, so "yes", the integer 1 and the
    // empty string fail, although the empty string is a valid 0 for a number.
    const Unboxing kCases[] = {
        {"empty to real", NewString(""), kZRExecValueTypeDouble, false, true, 0, nullptr},
        {"null to integer", ZRValueRetain(kZRNull), kZRExecValueTypeInt, false, true, 0, nullptr},
        {"empty to bool", NewString(""), kZRExecValueTypeBool, false, false, 0, nullptr},
        {"TRUE to bool", NewString("TRUE"), kZRExecValueTypeBool, false, true, 1, nullptr},
        {"false to bool", NewString("false"), kZRExecValueTypeBool, false, true, 0, nullptr},
        {"yes to bool", NewString("yes"), kZRExecValueTypeBool, false, false, 0, nullptr},
        {"1 to bool", NewInteger(1), kZRExecValueTypeBool, false, false, 0, nullptr},
        {"010 octal", NewString("010"), kZRExecValueTypeInt, true, true, 8, nullptr},
        {"010 decimal", NewString("010"), kZRExecValueTypeInt, false, true, 10, nullptr},
        {"letters after digits", NewString("12ab"), kZRExecValueTypeDouble, false, false, 0, nullptr},
        {"2.5 to integer", NewReal(2.5), kZRExecValueTypeInt, false, true, 3, nullptr},
        {"-2.5 to integer", NewReal(-2.5), kZRExecValueTypeInt, false, true, -3, nullptr},
        {"-1.2 to unsigned", NewReal(-1.2), kZRExecValueTypeUInt, false, true, 0, nullptr},
        {"2.5 to unsigned", NewString("2.5"), kZRExecValueTypeUInt, false, true, 3, nullptr},
        {"3.0 to name", NewReal(3.0), kZRExecValueTypeNameRef, false, true, 0, "3"},
        {"3.5 to name", NewReal(3.5), kZRExecValueTypeNameRef, false, true, 0, "3.5"},
        {"integer to string", NewInteger(-12), kZRExecValueTypeStringRef, false, true, 0, "-12"},
        {"real to string", NewReal(1.0 / 3), kZRExecValueTypeStringRef, false, true, 0, "0.333333"},
        {"true to string", ZRValueRetain(kZRTrue), kZRExecValueTypeStringRef, false, true, 0, "true"},
        {"array to string", ZRValueRetain(kZREmptyArray), kZRExecValueTypeStringRef, false, true, 0, ""},
        {"one character", NewString("a"), kZRExecValueTypeChar, false, true, 'a', nullptr},
        {"two characters", NewString("ab"), kZRExecValueTypeChar, false, false, 0, nullptr},
    };
    for (const Unboxing& c : kCases) {
        SCOPED_TRACE(c.what);
        // A fresh context for each row keeps the error status or the octal setting of one case
        // from reaching the next.
        ZRExecContext context;
        context.SetConvertOctals(c.octal);
        // The conversion writes through an untyped pointer, so this buffer must have room for the
        // largest target used here, and the type asked for tells which member was written.
        union {
            ZRValueRef ref;
            int32_t integer;
            uint32_t unsignedValue;
            double real;
            bool flag;
            char character;
        } out{};
        // The input is not released here even when the conversion fails, because the call consumes
        // it either way.
        EXPECT_EQ(context.ConvertValueRefToType(c.input, c.to, &out), c.ok);
        EXPECT_EQ(context.GetStatus(), c.ok ? kZRExecStatusNormal : kZRExecStatusError);
        // After a failure there is no result to compare, and no reference to release.
        if (!c.ok)
            continue;
        switch (c.to) {
        case kZRExecValueTypeInt: EXPECT_EQ(out.integer, c.number); break;
        case kZRExecValueTypeUInt: EXPECT_EQ(out.unsignedValue, c.number); break;
        case kZRExecValueTypeDouble: EXPECT_EQ(out.real, c.number); break;
        case kZRExecValueTypeBool: EXPECT_EQ(out.flag, c.number != 0); break;
        // The expected character travels in the number column, so 'a' is stored as 97 and cast
        // back for the comparison.
        case kZRExecValueTypeChar: EXPECT_EQ(out.character, char(c.number)); break;
        default:
            // The string and name targets end up here. They give a new reference, which is
            // released after its text has been compared.
            EXPECT_EQ(TextOf(out.ref), c.text);
            ZRValueRelease(out.ref);
            break;
        }
    }
}

TEST(ExecValues, GeometryTextAndColours)
{
    ZRExecContext context;
    ZRRectangle rect;
    ASSERT_TRUE(context.ConvertValueRefToType(NewString("10,20,5,5"), kZRExecValueTypeRectangle, &rect));
    // The text lists left, top, right and bottom. Here 5 - 10 and 5 - 20 are negative, so both
    // width and height are raised to 1.
    EXPECT_EQ(rect, (ZRRectangle{10, 20, 1, 1}));
    bool converted;
    ZRAutoRef<ZRValueRef> inverted(NewString("10,20,5,5"));
    ASSERT_TRUE(context.TryToConvertToRectangle(inverted.Get(), &converted, &rect));
    EXPECT_TRUE(converted);
    // The trying form keeps the inverted size: 5 - 10 is -5, which is 65531 in the unsigned 16-bit
    // width.
    EXPECT_EQ(rect.width, uint16_t(-5));
    ZRPoint point;
    ASSERT_TRUE(context.ConvertValueRefToType(NewString("3,4"), kZRExecValueTypePoint, &point));
    EXPECT_EQ(point, (ZRPoint{3, 4}));
    ZRAutoRef<ZRValueRef> bad(NewString("3,"));
    ASSERT_TRUE(context.TryToConvertToPoint(bad.Get(), &converted, &point));
    // The second number is missing, so nothing is converted, yet the call returns true and the
    // status stays normal. A caller must look at the flag and not only at the returned value.
    EXPECT_FALSE(converted);
    EXPECT_EQ(context.GetStatus(), kZRExecStatusNormal);

    ZRUIContext screen;
    // The global points at a local object, so it has to be set back to null before this function
    // returns.
    ZRscreen = &screen;
    ZRColor color;
    // The checks up to the reset of ZRscreen are EXPECTs: an ASSERT that failed would leave the
    // function at once, with the global still pointing at a dead object.
    EXPECT_TRUE(context.ConvertValueRefToType(NewString("300,0,128"), kZRExecValueTypeColor, &color));
    // Each part is limited to 255 and then multiplied by 257 to fill 16 bits: 300 becomes 255 and
    // so 65535, and 128 becomes 32896.
    EXPECT_EQ(color, (ZRColor{65535, 0, 128 * 257}));
    EXPECT_FALSE(context.ConvertValueRefToType(NewString("1,2"), kZRExecValueTypeColor, &color));
    ZRscreen = nullptr;

    // Boxing writes the text forms back.
    struct Case { ZRExecValue value; const char* text; };
    ZRExecValue p, c, r, ch;
    p.m_point = {-3, 4}, p.m_type = kZRExecValueTypePoint;
    // 0x8000 is 32768 and is written as 128, while 128 reads in as 32896, so a colour that goes to
    // text and back need not keep its exact 16-bit parts.
    c.m_color = {0xFFFF, 0x8000, 0}, c.m_type = kZRExecValueTypeColor;
    // The fields hold a size but the text holds the far corner: 10 + 30 gives 40 and 20 + 40 gives
    // 60.
    r.m_rectangle = {10, 20, 30, 40}, r.m_type = kZRExecValueTypeRectangle;
    ch.m_char = 'z', ch.m_type = kZRExecValueTypeChar;
    for (Case box : {Case{p, "-3,4"}, Case{c, "255,128,0"}, Case{r, "10,20,40,60"}, Case{ch, "z"}}) {
        SCOPED_TRACE(box.text);
        ZRValueRef out;
        ASSERT_TRUE(context.ExecValueToValueRef(box.value, &out));
        EXPECT_EQ(TextOf(out), box.text);
        ZRValueRelease(out);
    }
}

TEST(ExecValues, ArraysStrictAndNot)
{
    ZRExecContext context;
    ZRAutoRef<ZRValueRef> text(NewString("abc"));
    ZRArrayRef array;
    // The last argument asks for strictness. Without it, text that is no array becomes the empty
    // array and the call succeeds. With it the same text fails.
    ASSERT_TRUE(context.ConvertToArray(text.Get(), &array, false));
    EXPECT_EQ(array, kZREmptyArray);
    // The result counts as the caller's own reference even when it is the shared empty array, so
    // it is released like any other.
    ZRValueRelease(array);
    EXPECT_FALSE(context.ConvertToArray(text.Get(), &array, true));
    context.SetStatus(kZRExecStatusNormal);
    ZRAutoRef<ZRValueRef> empty(NewString(""));
    // Empty text is accepted even when strict, because it stands for an empty array and not for a
    // value of the wrong type.
    ASSERT_TRUE(context.ConvertToArray(empty.Get(), &array, true));
    EXPECT_EQ(array, kZREmptyArray);
    ZRValueRelease(array);
}

TEST(ExecValues, ARememberedNumberIsTheParsedReal)
{
    ZRExecContext context;
    ZRAutoRef<ZRValueRef> text(NewString("2.5"));
    ZRExecValue value;
    // The conversion consumes the reference in the value, so an extra one is taken to keep the
    // string alive for the second reading. That reading must give 2.5: had the first one stored
    // its rounded 3 with the string, the fraction would be lost.
    ZRExecValueSetWithValueRef(value, ZRValueRetain(text.Get()));
    int32_t integer;
    ASSERT_TRUE(context.ConvertExecValue(value, kZRExecValueTypeInt, &integer));
    EXPECT_EQ(integer, 3);
    ZRExecValueSetWithValueRef(value, ZRValueRetain(text.Get()));
    double real;
    ASSERT_TRUE(context.ConvertExecValue(value, kZRExecValueTypeDouble, &real));
    EXPECT_EQ(real, 2.5);
    // A cached -2.5 rounds as a fresh one does.
    ZRAutoRef<ZRValueRef> negative(NewString("-2.5"));
    ASSERT_TRUE(context.ConvertToReal(negative.Get(), &real));
    ASSERT_TRUE(context.ConvertToInteger(negative.Get(), &integer));
    EXPECT_EQ(integer, -3);
    // An octal reading is not remembered.
    ZRAutoRef<ZRValueRef> octal(NewString("010"));
    context.SetConvertOctals(true);
    ASSERT_TRUE(context.ConvertToInteger(octal.Get(), &integer));
    EXPECT_EQ(integer, 8);
    // The same string object is read again with the setting off. Had the octal 8 been kept with
    // it, this would give 8 instead of 10.
    context.SetConvertOctals(false);
    ASSERT_TRUE(context.ConvertToInteger(octal.Get(), &integer));
    EXPECT_EQ(integer, 10);
}

TEST(ExecValues, DirectNumericConversions)
{
    // Inputs and results are kept as doubles, which hold every signed and unsigned 32-bit integer
    // exactly, so one table serves all the types without loss.
    struct Case { ZRExecValueType from; double in; ZRExecValueType to; double out; };
    // Out-of-range values have fixed results. As unsigned they stop at the nearest end, so 1e20
    // gives 4294967295 and -1.2 gives 0. As signed, a value too large gives -2147483648, whether
    // it came from an unsigned integer or from a real.
    static constexpr Case kCases[] = {
        {kZRExecValueTypeDouble, 2.5, kZRExecValueTypeInt, 3},
        {kZRExecValueTypeDouble, -2.5, kZRExecValueTypeInt, -3},
        {kZRExecValueTypeDouble, -1.2, kZRExecValueTypeUInt, 0},
        {kZRExecValueTypeFloat, 1.5, kZRExecValueTypeDouble, 1.5},
        // Between the integer types the value carries over, as it does from a real: a negative
        // is 0 unsigned, and an unsigned past the signed range is the signed out-of-range value.
        {kZRExecValueTypeInt, -1, kZRExecValueTypeUInt, 0},
        {kZRExecValueTypeInt, -2147483648.0, kZRExecValueTypeUInt, 0},
        {kZRExecValueTypeInt, 2147483647, kZRExecValueTypeUInt, 2147483647},
        {kZRExecValueTypeUInt, 4294967295.0, kZRExecValueTypeInt, -2147483648.0},
        {kZRExecValueTypeUInt, 2147483648.0, kZRExecValueTypeInt, -2147483648.0},
        {kZRExecValueTypeUInt, 2147483647, kZRExecValueTypeInt, 2147483647},
        {kZRExecValueTypeDouble, 4294967295.0, kZRExecValueTypeInt, -2147483648.0},
        {kZRExecValueTypeUInt, 7, kZRExecValueTypeFloat, 7},
        {kZRExecValueTypeDouble, 1e20, kZRExecValueTypeUInt, 4294967295.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.in << " " << c.to);
        ZRExecContext context;
        ZRExecValue value;
        value.m_type = c.from;
        // The type set above tells the conversion which member to read, so the input has to be
        // stored in exactly that one.
        switch (c.from) {
        case kZRExecValueTypeDouble: value.m_double = c.in; break;
        case kZRExecValueTypeFloat: value.m_float = float(c.in); break;
        case kZRExecValueTypeInt: value.m_int = int32_t(c.in); break;
        default: value.m_uint = uint32_t(c.in); break;
        }
        union { int32_t i; uint32_t u; double d; float f; } out{};
        ASSERT_TRUE(context.ConvertExecValue(value, c.to, &out));
        switch (c.to) {
        case kZRExecValueTypeInt: EXPECT_EQ(out.i, c.out); break;
        case kZRExecValueTypeUInt: EXPECT_EQ(out.u, c.out); break;
        case kZRExecValueTypeDouble: EXPECT_EQ(out.d, c.out); break;
        default: EXPECT_EQ(out.f, c.out); break;
        }
    }
}

TEST(ExecValues, CoercionToRealOrArray)
{
    ZRExecContext context;
    ZRExecValue value;
    // Spaces around the digits don't stop the text from being read as a number. The string is
    // consumed, and the value then holds a plain real with nothing to release.
    ZRExecValueSetWithValueRef(value, NewString(" 4 "));
    ASSERT_TRUE(context.CoerceExecValueToRealOrArray(value));
    EXPECT_EQ(value.m_type, kZRExecValueTypeDouble);
    EXPECT_EQ(value.m_double, 4);

    ZRExecValueSetWithValueRef(value, ZRValueRetain(kZREmptyArray));
    ASSERT_TRUE(context.CoerceExecValueToRealOrArray(value));
    EXPECT_EQ(value.m_type, kZRExecValueTypeArrayRef);
    // An array passes through unchanged and the value still owns its reference, unlike the numeric
    // case above.
    ZRExecValueRelease(value);

    ZRExecValueSetWithValueRef(value, NewString("x"));
    EXPECT_FALSE(context.CoerceExecValueToRealOrArray(value));
    // On failure the value is emptied, so the rejected string is not left in it for the caller to
    // use or release.
    EXPECT_EQ(value.m_type, kZRExecValueTypeNone);

    ZRExecValueSetBool(value, true);
    EXPECT_FALSE(context.CoerceExecValueToRealOrArray(value));
}

}  // namespace

namespace {

TEST(ExecValues, ArrayElementsConvertOrFailWhenMissing)
{
    ZRExecContext context;
    ZRAutoRef<ZRArrayRef> array;
    ASSERT_TRUE(ZRArrayCreateMutable(array.Out()));
    ZRAutoRef<ZRValueRef> size(NewString("12.5"));
    ASSERT_TRUE(ZRArrayStoreValue(array.Get(), false, ZRNAME("textSize"), size.Get()));
    ASSERT_TRUE(ZRArrayStoreValue(array.Get(), false, ZRNAME("bold"), kZRTrue));
    int32_t integer;
    uint32_t unsignedValue;
    bool flag;
    // The second argument is case sensitivity: with false, "TEXTSIZE" finds the element stored as
    // "textSize". Its text "12.5" is read as a number and rounds up to 13.
    EXPECT_TRUE(context.FetchElementAsInteger(array.Get(), false, ZRNAME("TEXTSIZE"), &integer));
    EXPECT_EQ(integer, 13);
    // With case sensitivity the key no longer matches, and a missing element is a failure, not a
    // 0. The status is then reset so the next fetches start clean.
    EXPECT_FALSE(context.FetchElementAsInteger(array.Get(), true, ZRNAME("TEXTSIZE"), &integer));
    context.SetStatus(kZRExecStatusNormal);
    EXPECT_TRUE(context.FetchElementAsUnsignedInteger(array.Get(), false, ZRNAME("textSize"), &unsignedValue));
    EXPECT_TRUE(context.FetchElementAsBool(array.Get(), false, ZRNAME("bold"), &flag));
    EXPECT_TRUE(flag);
    ZRStringRef text;
    // The element is a boolean but is asked for as a string, so it is converted to "true" and
    // returned as a reference this test must release.
    EXPECT_TRUE(context.FetchElementAsString(array.Get(), false, ZRNAME("bold"), &text));
    EXPECT_STREQ(ZRStringGetCString(text), "true");
    ZRValueRelease(text);
    // A missing element fails here as well, so a caller can tell it from one that is stored as
    // false.
    EXPECT_FALSE(context.FetchElementAsBool(array.Get(), false, ZRNAME("italic"), &flag));
}

}  // namespace
