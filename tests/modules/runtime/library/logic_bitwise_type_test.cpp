/*
 * Checks the natives for booleans, bit operations and type tests by calling them directly and
 * comparing what they write through their last argument. The cases sit in tables that a loop runs
 * through, and results are often preset to a value that the native must overwrite or leave alone.
 * A shift that loses bits leaves a pending error, which TakeError takes out so that it does not
 * reach the next case.
 */
#include <gtest/gtest.h>

#include <limits>

#include "foundation/array.h"
#include "foundation/name.h"
#include "library_test_support.h"
#include "modules/standard_library.h"

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
// Preset for a shift's result; it must still be there after an overflow, and no row of the table
// expects it as an answer.
constexpr int32_t kUntouched = 777;

TEST(Logic, ParsingTakesTrueAndFalseInAnyCaseOnly)
{
    struct Case {
        const char* text;
        ZRValueRef parsed;
    };
    // The whole text has to match, so a space before or after the word is enough to fail. Text
    // that does not parse gives the null value, not a null pointer.
    const Case cases[] = {
        {"true", kZRTrue},  {"TRUE", kZRTrue},   {"True", kZRTrue}, {"fAlSe", kZRFalse}, {"yes", kZRNull},
        {"true ", kZRNull}, {" false", kZRNull}, {"", kZRNull},     {"1", kZRNull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ZRAutoRef<ZRStringRef> text = Text(c.text);
        ZRAutoRef<ZRValueRef> parsed;
        ZRLogicEvalStringParsedAsBool(text.Get(), parsed.Out());
        EXPECT_EQ(parsed.Get(), c.parsed);
    }
    ZRAutoRef<ZRStringRef> formatted(ZRLogicExecFormatBoolAsString(false));
    // Compared by address: formatting false returns the shared constant string, as a reference the
    // caller owns.
    EXPECT_EQ(formatted.Get(), kZRFalseString);
    ZRLogicEvalBoolFormattedAsString(true, formatted.Out());
    EXPECT_EQ(Utf8Of(formatted.Get()), "true");
}

TEST(Bitwise, ShiftsClampTheCountAndCatchLostBits)
{
    using Shift = void (*)(int32_t, uint32_t, int32_t*);
    struct Case {
        const char* name;
        Shift shift;
        int32_t target;
        uint32_t count;
        int32_t result;
        bool overflows;
    };
    // A left shift is refused when the exact product does not fit an int32_t: 1 by 31 would be
    // 2147483648, but -1 by 31 is exactly the minimum and passes. Counts past the width need
    // clamping because C++ does not define such a shift: 0 stays 0, 3 overflows, and a right shift
    // by 100 gives what 31 would, -1 for -8 and 0 for 8.
    static const Case kCases[] = {
        {"left", ZRBitwiseEvalBitwiseShiftLeft, 1, 30, 1073741824, false},
        {"left", ZRBitwiseEvalBitwiseShiftLeft, 1, 31, 0, true},
        {"left", ZRBitwiseEvalBitwiseShiftLeft, -1, 31, kMin, false},
        {"left", ZRBitwiseEvalBitwiseShiftLeft, 0, 4294967295u, 0, false},
        {"left", ZRBitwiseEvalBitwiseShiftLeft, 3, 4294967295u, 0, true},
        {"left", ZRBitwiseEvalBitwiseShiftLeft, 0x40000000, 1, 0, true},
        {"left", ZRBitwiseEvalBitwiseShiftLeft, -0x40000000, 1, kMin, false},
        {"left", ZRBitwiseEvalBitwiseShiftLeft, 5, 0, 5, false},
        {"right", ZRBitwiseEvalBitwiseShiftRight, -8, 1, -4, false},
        {"right", ZRBitwiseEvalBitwiseShiftRight, -8, 100, -1, false},
        {"right", ZRBitwiseEvalBitwiseShiftRight, 8, 100, 0, false},
        {"right", ZRBitwiseEvalBitwiseShiftRight, kMin, 31, -1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.target << " " << c.name << " " << c.count);
        int32_t result = kUntouched;
        c.shift(c.target, c.count, &result);
        EXPECT_EQ(TakeError(), c.overflows ? "overflow in bitwise operation" : "");
        EXPECT_EQ(result, c.overflows ? kUntouched : c.result);
    }
    int32_t result = 0;
    ZRBitwiseEvalBitwiseNot(0, &result);
    EXPECT_EQ(result, -1);
    // The low four bits are set in both operands and cancel, which leaves 0x0FF0.
    ZRBitwiseEvalBitwiseXor(0x0F0F, 0x00FF, &result);
    EXPECT_EQ(result, 0x0FF0);
}

TEST(Type, EmptinessAndKinds)
{
    ZRAutoRef<ZRStringRef> emptyText = Text(""), text = Text("a");
    ZRAutoRef<ZRNameRef> name;
    ASSERT_TRUE(ZRNameCreate(text.Get(), name.Out()));
    ZRAutoRef<ZRNumberRef> zero = Integer(0);
    ZRAutoRef<ZRDataRef> oneByte = Bytes({1});
    ZRAutoRef<ZRProperListRef> list = ListOf({zero.Get()});
    struct Case {
        const char* what;
        ZRValueRef value;
        bool empty;
        ZRValueTypeCode kind;
    };
    // Only strings, names, data, lists and arrays can be empty here; 0, false and null are not. No
    // test in the kind table is for names, so a name must answer false to each of them, the string
    // test included.
    const Case cases[] = {
        {"empty string", emptyText.Get(), true, kZRValueTypeCodeString},
        {"string", text.Get(), false, kZRValueTypeCodeString},
        {"empty name", kZREmptyName, true, kZRValueTypeCodeName},
        {"name", name.Get(), false, kZRValueTypeCodeName},
        {"empty data", kZREmptyData, true, kZRValueTypeCodeData},
        {"data", oneByte.Get(), false, kZRValueTypeCodeData},
        {"empty list", kZREmptyProperList, true, kZRValueTypeCodeProperList},
        {"list", list.Get(), false, kZRValueTypeCodeProperList},
        {"empty array", kZREmptyArray, true, kZRValueTypeCodeArray},
        {"zero", zero.Get(), false, kZRValueTypeCodeNumber},
        {"false", kZRFalse, false, kZRValueTypeCodeBoolean},
        {"null", kZRNull, false, kZRValueTypeCodeNull},
    };
    using Test = void (*)(ZRValueRef, bool*);
    struct KindTest {
        Test test;
        ZRValueTypeCode kind;
    };
    static const KindTest kKindTests[] = {
        {ZRTypeEvalIsABoolean, kZRValueTypeCodeBoolean}, {ZRTypeEvalIsANumber, kZRValueTypeCodeNumber},
        {ZRTypeEvalIsAString, kZRValueTypeCodeString},   {ZRTypeEvalIsAData, kZRValueTypeCodeData},
        {ZRTypeEvalIsAnArray, kZRValueTypeCodeArray},    {ZRTypeEvalIsAList, kZRValueTypeCodeProperList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both start as the opposite of the expected answer, so a native that writes nothing fails
        // the test.
        bool empty = !c.empty, notEmpty = c.empty;
        ZRTypeEvalIsEmpty(c.value, &empty);
        ZRTypeEvalIsNotEmpty(c.value, &notEmpty);
        EXPECT_EQ(empty, c.empty);
        EXPECT_EQ(notEmpty, !c.empty);
        for (const KindTest& k : kKindTests) {
            bool answer = false;
            k.test(c.value, &answer);
            EXPECT_EQ(answer, k.kind == c.kind) << "kind " << k.kind;
        }
    }
}

// A null pointer and the null value both count as nothing, while 0 and false are defined values.
TEST(Type, NothingIsTheAbsentParameter)
{
    ZRAutoRef<ZRNumberRef> zero = Integer(0);
    struct Case {
        ZRValueRef value;
        bool nothing;
    };
    const Case cases[] = {{nullptr, true}, {kZRNull, true}, {zero.Get(), false}, {kZRFalse, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Describe(c.value));
        bool answers[6] = {};
        ZRTypeEvalIsDefined(c.value, &answers[0]);
        ZRTypeEvalIsNotDefined(c.value, &answers[1]);
        // The nothing operand is passed as a null pointer, on the right here and on the left in
        // the next call; both orders must agree.
        ZRNothingEvalIsEqualToNothing(c.value, nullptr, &answers[2]);
        ZRNothingEvalIsNothingEqualTo(nullptr, c.value, &answers[3]);
        ZRNothingEvalIsNotEqualToNothing(c.value, nullptr, &answers[4]);
        ZRNothingEvalIsNothingNotEqualTo(nullptr, c.value, &answers[5]);
        EXPECT_EQ(answers[0], !c.nothing);
        EXPECT_EQ(answers[1], c.nothing);
        EXPECT_EQ(answers[2], c.nothing);
        EXPECT_EQ(answers[3], c.nothing);
        EXPECT_EQ(answers[4], !c.nothing);
        EXPECT_EQ(answers[5], !c.nothing);
    }
    bool always = false, never = true;
    ZRNothingEvalIsNothingEqualToNothing(nullptr, nullptr, &always);
    ZRNothingEvalIsNothingNotEqualToNothing(nullptr, nullptr, &never);
    EXPECT_TRUE(always);
    EXPECT_FALSE(never);
}

}  // namespace
