// String formatting: the C library's directives with their arguments kept in step across %@
// segments, the value directives, and the failures (unknown conversions, undescribable values).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/type_info.h"
#include "foundation/value.h"
#include "string_test_support.h"

namespace {

// Turns a missing string into readable text, so a null result shows as a mismatch and is not
// handed to BytesOf.
std::string Formatted(ZRStringRef string)
{
    return string != nullptr ? BytesOf(string) : std::string("<failed>");
}

TEST(StringFormat, DirectiveTable)
{
    ZRAutoRef<ZRStringRef> x = NativeString("x"), hello = NativeString("hello");
    // Applied to "hello", the first range selects "el". The second starts at index 3, where only
    // two characters are left, so its length of 100 is clamped and gives "lo".
    ZRRange el = {1, 2}, beyond = {3, 100};
    // Each row needs its own list of variadic arguments, so it carries a function instead of data.
    // A lambda converts to a plain function pointer only if it captures nothing, so the shared
    // values and ranges come in as parameters.
    struct Case {
        const char* name;
        std::string expected;
        bool (*run)(ZRStringRef* out, ZRValueRef x, ZRValueRef hello, const ZRRange* el, const ZRRange* beyond);
    };
    static const Case kCases[] = {
        {"%d items", "3 items", [](ZRStringRef* o, ZRValueRef, ZRValueRef, const ZRRange*, const ZRRange*) {
             return ZRStringFormat(o, "%d items", 3);
         }},
        {"%@ null", "(null)", [](ZRStringRef* o, ZRValueRef, ZRValueRef, const ZRRange*, const ZRRange*) {
             // The cast makes the variadic argument a value reference, the type %@ reads.
             return ZRStringFormat(o, "%@", static_cast<ZRValueRef>(nullptr));
         }},
        {"%@ = %@", "x = true", [](ZRStringRef* o, ZRValueRef x, ZRValueRef, const ZRRange*, const ZRRange*) {
             return ZRStringFormat(o, "%@ = %@", x, static_cast<ZRValueRef>(kZRTrue));
         }},
        {"%*@", "el", [](ZRStringRef* o, ZRValueRef, ZRValueRef hello, const ZRRange* el, const ZRRange*) {
             // The star before @ takes a pointer to a range, placed ahead of the value, whereas a
             // star in a C directive takes an int.
             return ZRStringFormat(o, "%*@", el, hello);
         }},
        {"%*@ clamps", "lo", [](ZRStringRef* o, ZRValueRef, ZRValueRef hello, const ZRRange*, const ZRRange* b) {
             return ZRStringFormat(o, "%*@", b, hello);
         }},
        {"%.*@", "hello", [](ZRStringRef* o, ZRValueRef, ZRValueRef hello, const ZRRange*, const ZRRange*) {
             // Unlike the form without the dot, this one takes no range argument, so the value
             // directly follows the format.
             return ZRStringFormat(o, "%.*@", hello);
         }},
        {"flags and width before @ are ignored", "[hello]",
         [](ZRStringRef* o, ZRValueRef, ZRValueRef hello, const ZRRange*, const ZRRange*) {
             return ZRStringFormat(o, "[%-12@]", hello);
         }},
        {"100%%", "100%", [](ZRStringRef* o, ZRValueRef, ZRValueRef, const ZRRange*, const ZRRange*) {
             return ZRStringFormat(o, "100%%");
         }},
        {"precision on strings", "hel|he", [](ZRStringRef* o, ZRValueRef, ZRValueRef, const ZRRange*, const ZRRange*) {
             // The second directive takes its precision from the arguments, so the int 2 must be
             // consumed before the string pointer is read.
             return ZRStringFormat(o, "%.3s|%.*s", "hello", 2, "hello");
         }},
        {"star width then @", "   ab x 2.50", [](ZRStringRef* o, ZRValueRef x, ZRValueRef, const ZRRange*, const ZRRange*) {
             // The star consumes an int that has no directive of its own. If it were not counted,
             // %@ would read the wrong argument for x.
             return ZRStringFormat(o, "%*s %@ %.2f", 5, "ab", x, 2.5);
         }},
        {"arguments of every kind stay in step",
         "-1 18446744073709551615 ff 1.5 c 0x10 x 7 9 2.25 z",
         [](ZRStringRef* o, ZRValueRef x, ZRValueRef, const ZRRange*, const ZRRange*) {
             // The arguments differ in size and in how they are passed, for example long double
             // beside char. If any directive before %@ consumed the wrong amount, the value or the
             // directives after it would print garbage.
             return ZRStringFormat(o, "%hhd %llu %lx %Lg %c %p %@ %zu %jd %g %s", (signed char)-1,
                                   (unsigned long long)UINT64_MAX, 255ul, 1.5L, 'c', reinterpret_cast<void*>(16), x,
                                   size_t(7), intmax_t(9), 2.25, "z");
         }},
        {"MSVC length modifiers", "-5000000000 7 8", [](ZRStringRef* o, ZRValueRef, ZRValueRef, const ZRRange*, const ZRRange*) {
             // The first number does not fit in 32 bits, so reading I64 as an int would show in
             // the output and could also shift the arguments behind it.
             return ZRStringFormat(o, "%I64d %I32d %Iu", int64_t(-5000000000), 7, size_t(8));
         }},
        {"a zero character", std::string("a\0b", 3), [](ZRStringRef* o, ZRValueRef, ZRValueRef, const ZRRange*, const ZRRange*) {
             // The result must have three characters, so the formatted length has to come from a
             // count and not from searching for a terminating zero.
             return ZRStringFormat(o, "a%cb", 0);
         }},
        {"native bytes pass through", "caf\xE9", [](ZRStringRef* o, ZRValueRef, ZRValueRef, const ZRRange*, const ZRRange*) {
             // The byte goes into the result as it is, as the native character é, and is not
             // interpreted as UTF-8.
             return ZRStringFormat(o, "caf%c", 0xE9);
         }},
        {"empty", "", [](ZRStringRef* o, ZRValueRef, ZRValueRef, const ZRRange*, const ZRRange*) {
             return ZRStringFormat(o, "");
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRStringRef out = nullptr;
        ASSERT_TRUE(c.run(&out, x.Get(), hello.Get(), &el, &beyond));
        EXPECT_EQ(Formatted(out), c.expected);
        // Formatted results are immutable; text that should grow goes through ZRStringAppendFormat
        // on a mutable string instead.
        EXPECT_FALSE(ZRStringIsMutable(out));
        ZRValueRelease(out);
    }
}

TEST(StringFormat, EmptyResultIsTheEmptyConstant)
{
    ZRAutoRef<ZRStringRef> out;
    // The format itself is not empty, so the formatter must notice that the output is empty and
    // return the shared constant.
    ASSERT_TRUE(ZRStringFormat(out.Out(), "%s", ""));
    EXPECT_EQ(out.Get(), kZREmptyString);
}

TEST(StringFormat, LongOutputAndWideInsertions)
{
    // The result is 3002 characters long, so output cut off at a smaller fixed buffer would show
    // here.
    std::string longText(3000, 'q');
    ZRAutoRef<ZRStringRef> out;
    ASSERT_TRUE(ZRStringFormat(out.Out(), "<%s>", longText.c_str()));
    EXPECT_EQ(BytesOf(out.Get()), "<" + longText + ">");

    ZRAutoRef<ZRStringRef> omega = CharsString(u"\u03A9");
    // Omega has no native byte, so the result needs UTF-16 storage and the C formatter's pieces
    // around it are widened. Byte 0x80 must then become the euro sign and not U+0080.
    ASSERT_TRUE(ZRStringFormat(out.Out(), "%d%@%c", 1, omega.Get(), 0x80));
    EXPECT_EQ(UnitsOf(out.Get()), u"1\u03A9\u20AC");  // the C formatter's bytes are native text
}

TEST(StringFormat, FailuresLeaveNothing)
{
    struct Case {
        const char* name;
        bool (*run)(ZRStringRef* out);
    };
    static const Case kCases[] = {
        {"%k", [](ZRStringRef* o) { return ZRStringFormat(o, "a %k b"); }},
        {"%n", [](ZRStringRef* o) {
             // The directive gets a valid pointer, so the failure comes from %n being refused and
             // not from a bad argument.
             int count = 0;
             return ZRStringFormat(o, "ab%n", &count);
         }},
        {"a lone % at the end", [](ZRStringRef* o) { return ZRStringFormat(o, "50%"); }},
        {"unknown after a value", [](ZRStringRef* o) {
             // The value has already been formatted when the unknown directive is reached, so this
             // row shows that partial output is discarded.
             return ZRStringFormat(o, "%@ %y", static_cast<ZRValueRef>(kZRTrueString));
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starting from null lets the check below show that a failed call does not store a partial
        // string. No error is left pending either, so the return value is the only sign of
        // failure.
        ZRStringRef out = nullptr;
        EXPECT_FALSE(c.run(&out));
        EXPECT_EQ(out, nullptr);
        EXPECT_FALSE(ZRErrorIsPending());
    }
}

TEST(StringFormat, CustomValuesAndAppending)
{
    // All callbacks are empty, so the type supplies no description of its own and the built-in
    // text with the address is used.
    ZRValueCustomCallbacks none{};
    ZRAutoRef<ZRTypeInfoRef> type;
    ASSERT_TRUE(ZRCustomTypeInfoCreate(kZRNullTypeInfo, &none, type.Out()));
    ZRCustomValueRef custom = nullptr;
    ASSERT_TRUE(ZRValueCreateCustom(type.Get(), 4, &custom));
    ZRAutoRef<ZRValueRef> value(custom);
    ZRAutoRef<ZRStringRef> description;
    ASSERT_TRUE(ZRValueCopyDescription(value.Get(), description.Out()));
    char expected[64];
    // The text that %p produces depends on the platform's C library, so the expected string is
    // built at run time with the same directive.
    std::snprintf(expected, sizeof expected, "<custom: %p>", static_cast<void*>(custom));
    EXPECT_EQ(BytesOf(description.Get()), expected);

    ZRAutoRef<ZRStringRef> text = MutableString("n=");
    // Checks that %@ inserts the same text as ZRValueCopyDescription and that the text already in
    // the string is kept in front.
    ASSERT_TRUE(ZRStringAppendFormat(text.Get(), "%d, %@", 42, value.Get()));
    EXPECT_EQ(BytesOf(text.Get()), std::string("n=42, ") + expected);
    EXPECT_FALSE(ZRStringAppendFormat(text.Get(), "%q", 1));
    EXPECT_EQ(BytesOf(text.Get()), std::string("n=42, ") + expected);  // a failure keeps the text
}

}  // namespace
