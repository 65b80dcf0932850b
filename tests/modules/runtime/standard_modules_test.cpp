// The standard library's builtin modules run from module code: each case is a handler that loads its
// operands as constants, calls one of the module's foreign handlers through its shim and returns what
// came out, so that the bindings (names, parameter modes and types, result types) are what is tested.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "modules/runtime/module_fixture.h"
#include "modules/standard_library.h"
#include "modules/script_instance.h"

namespace {

// How a case's handler is called. Eval: the operands in, the answer out. Exec: the operand marked
// with "@" is the inout target, and the target is the answer. Returns: the handler's own result.
enum class Call { kEval, kExec, kReturns };

// A row is pasted into module text by Text, so its strings have to be valid there as they stand. A
// wrong handler name or literal shows up as a module that makes no instance, not as a C++ compile
// error.
struct Case {
    const char* module;       // the builtin module, without its "com.quorvane." prefix
    const char* handler;
    Call call;
    // Pasted after "local target as", so a whole type phrase such as "optional string" works, and
    // the optional form is needed when the target starts as null. It is read for kExec alone; the
    // other rows leave it empty.
    const char* targetType;   // the local that holds an inout target
    // The order is that of the handler's parameters, with the "@" operand standing wherever the
    // target parameter does: {"2", "@40"} puts the target second. String operands carry their own
    // quotes, since "1" and "\"1\"" are a number and a string to the module.
    std::vector<const char*> operands;  // literals of the module text
    const char* expected;     // the answer as Describe writes it, or "error"
};

// Turns a result into text that keeps its kind as well as its value, so one string comparison
// checks both: the integer 3, the real 3.0 and the string "3" all come out differently. Lists call
// back into this function for their elements, so nested results are checked to the bottom.
std::string Describe(ZRValueRef value)
{
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeNull:
        return "nothing";
    case kZRValueTypeCodeBoolean:
        // The test is on the reference itself: a boolean that is not the kZRTrue object is written
        // as false.
        return value == kZRTrue ? "true" : "false";
    case kZRValueTypeCodeNumber: {
        ZRNumberRef number = reinterpret_cast<ZRNumberRef>(value);
        char text[64];
        // Seventeen significant digits are enough to tell any two doubles apart, so rounding noise
        // stays visible: 0.1 plus 0.2 is written 0.30000000000000004 rather than 0.3.
        std::snprintf(text, sizeof text, "%.17g", ZRNumberFetchAsReal(number));
        // The "n" in the search set below keeps "inf" and "nan" from gaining a suffix, and "e"
        // does the same for exponents. A real 12 prints as "12" and becomes "12.0", 0.25 already
        // has its point, and an integer 12 stays "12".
        std::string written = text;
        // Reals are told from integers, since several handlers promise one or the other.
        if (!ZRNumberIsInteger(number) && written.find_first_of(".en") == std::string::npos)
            written += ".0";
        return written;
    }
    case kZRValueTypeCodeString:
        // The quotes keep a string from being mistaken for another answer: the string "true" is
        // not the boolean true. Characters inside are not escaped.
        return "\"" + Utf8(reinterpret_cast<ZRStringRef>(value)) + "\"";
    case kZRValueTypeCodeData: {
        ZRDataRef data = reinterpret_cast<ZRDataRef>(value);
        // Empty data is the bare word "data", and each byte then adds a space and two hex digits,
        // so 0a 0b gives "data 0a 0b".
        std::string written = "data";
        // Holds exactly one step of the loop: a space, two digits and the terminator.
        char hex[4];
        for (uint32_t i = 0; i < ZRDataGetLength(data); ++i) {
            std::snprintf(hex, sizeof hex, " %02x", ZRDataGetBytePtr(data)[i]);
            written += hex;
        }
        return written;
    }
    case kZRValueTypeCodeProperList: {
        ZRProperListRef list = reinterpret_cast<ZRProperListRef>(value);
        // An empty list is "()", and an element that is null is written "nothing" in its place, so
        // gaps in a list stay visible. A list holding the list ("name") and the number 2 gives
        // ((“name”), 2).
        std::string written = "(";
        for (uint32_t i = 0; i < ZRProperListGetLength(list); ++i)
            written += (i ? ", " : "") + Describe(ZRProperListFetchElementAtIndex(list, i));
        return written + ")";
    }
    case kZRValueTypeCodeForeignValue: {
        // The C-typed variants answer C values: their descriptions are what C would print.
        ZRAutoRef<ZRStringRef> description;
        if (!ZRValueCopyDescription(value, description.Out()))
            return "undescribed foreign value";
        // "<foreign double 6>" is written 6.
        std::string text = Utf8(description.Get());
        // The value is whatever lies between the last space and the closing bracket. For "<foreign
        // double 6>" the length is 18 and the last space is at 15, so one character is taken from
        // 16, which is "6". A description with no space is returned whole.
        size_t space = text.rfind(' ');
        return space == std::string::npos ? text : text.substr(space + 1, text.size() - space - 2);
    }
    // A kind with no case above still gives a text, so the comparison fails with the kind's number
    // in the message instead of passing unnoticed.
    default:
        return "value of kind " + std::to_string(int(ZRValueGetTypeCode(value)));
    }
}

// Writes the module for one case. Registers are split by use: operand i goes to t0 upwards by its
// position, t9 stages the target's starting value, t10 takes the handler's own result and t11 an
// Eval answer. The row {"2", "@40"} for ExecAddNumberToNumber loads 2 into t0 and 40 into t9,
// assigns t9 to target, invokes with t10, t0, target and returns target. A row with ten or more
// operands would run into these registers.
std::string Text(const Case& c)
{
    // The types are imported whether or not the case names them, so that targetType can use any of
    // them without the row saying where it comes from. Run returns optional any because some
    // answers are null.
    std::string text = std::string("module test.run.") + c.module + "\nuse __builtin__\nuse com.quorvane.foreign\nuse " +
                       "com.quorvane." + c.module + "\nimport type any from __builtin__\n" +
                       "import type QVSInt from com.quorvane.foreign\nimport type Float64 from com.quorvane.foreign\n" +
                       "import type number from __builtin__\nimport type list from __builtin__\n" +
                       "import type string from __builtin__\nimport handler " + c.handler + " from com.quorvane." +
                       c.module + "\nhandler Run() returns optional any public\n";
    // The local has to be declared before the operand loop writes its "assign target" line.
    if (c.call == Call::kExec)
        text += "  local target as " + std::string(c.targetType) + "\n";
    // Each operand is added with a leading comma, so the text can follow t10 directly and may stay
    // empty. EvalPi has no operands and becomes "invoke EvalPi, t10, t11".
    std::string arguments;
    for (size_t i = 0; i < c.operands.size(); ++i) {
        std::string literal = c.operands[i];
        // The marker has a meaning under kExec alone; with the other calls it would stay in the
        // literal and end up in the module text. Two marked operands in one row would share the
        // one target, the later value overwriting the earlier.
        if (c.call == Call::kExec && literal[0] == '@') {
            text += "  assignconst t9, " + literal.substr(1) + "\n  assign target, t9\n";
            arguments += ", target";
        } else {
            text += "  assignconst t" + std::to_string(i) + ", " + literal + "\n";
            arguments += ", t" + std::to_string(i);
        }
    }
    // The first register after the handler's name receives the handler's own result, and the
    // parameters follow in order. An Eval handler delivers its answer through a last parameter,
    // hence the extra t11, while for kExec t10 is filled but ignored.
    switch (c.call) {
    case Call::kEval:
        text += "  invoke " + std::string(c.handler) + ", t10" + arguments + ", t11\n  return t11\n";
        break;
    case Call::kExec:
        text += "  invoke " + std::string(c.handler) + ", t10" + arguments + "\n  return target\n";
        break;
    case Call::kReturns:
        text += "  invoke " + std::string(c.handler) + ", t10" + arguments + "\n  return t10\n";
        break;
    }
    return text + "end handler\n";
}

// Gives each row a module, an instance and a call of its own, so no state in the module carries
// over. The ASSERT macros return from this function, so a row that does not link, or that fails
// when an answer was expected, ends its table there; a wrong answer is recorded and the next row
// still runs.
void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        std::string text = Text(c);
        // A failure prints the whole generated module, which is the quickest way to see which row
        // it was and what was invoked.
        SCOPED_TRACE(text);
        // Rows for one builtin module produce modules of the same name, such as
        // test.run.arithmetic. This object goes out of scope at the end of each round, before the
        // next module of that name is made.
        ScopedModule module(text);
        ZRScriptInstanceRef instance = module.Instance();
        ASSERT_NE(instance, nullptr) << TakeErrorMessage();
        ZRAutoRef<ZRValueRef> result;
        bool ran = CallHandler(instance, "Run", {}, result.Out());
        std::string expected = c.expected;
        // A handler that answers the string "error" cannot be mistaken for a failure, because
        // Describe would write it with quotes in front.
        if (expected.starts_with("error")) {
            // "error" alone takes any error; "error NAME" the error type of that name.
            EXPECT_FALSE(ran);
            std::string message;
            // The type and the message are taken in one call. The message has to hold something
            // even when the row does not care which error it is.
            std::string type = TakeErrorTypeName(&message);
            EXPECT_NE(message, "");
            if (expected != "error") {
                // Six characters are the word "error" and the space after it, so "error
                // com.quorvane.math.DomainError" leaves the type's full name.
                EXPECT_EQ(type, expected.substr(6));
            }
        } else {
            // Has to stop here on failure, since there is no result for Describe to read. The
            // message is fetched just when the assertion fails.
            ASSERT_TRUE(ran) << TakeErrorMessage();
            EXPECT_EQ(Describe(result.Get()), expected);
        }
    }
}

// The endings in the expected column are part of the test. Handlers on Number answer reals, as in
// 3 times 4 giving "12.0", while the typed Integer and Real forms answer without the ".0", as in
// 1.5 times 4 giving "6". EvalMinusNumber is an exception that keeps an integer an integer: 5
// gives "-5". Parsing gives a real even from "7", and "abc" gives nothing rather than an error.
TEST(StandardModules, Arithmetic)
{
    // Integer division cuts toward zero, so -7 over 2 is -3, and mod takes the sign of the left
    // operand: 7 mod -3 is 1 and -7 mod 3 is -1. Wrap counts from 1: 7 wrap 3 is 1 and 3 wrap 3 is
    // 3, not 0. The product of 65536 with itself is 2 to the 32nd, too big for a 32-bit integer,
    // and is refused, whereas a real division by zero answers inf.
    RunCases({
        {"arithmetic", "ExecMultiplyIntegerByInteger", Call::kExec, "QVSInt", {"@5", "-2"}, "-10"},
        {"arithmetic", "ExecMultiplyRealByReal", Call::kExec, "Float64", {"@1.5", "4"}, "6"},
        {"arithmetic", "ExecMultiplyNumberByNumber", Call::kExec, "number", {"@3", "4"}, "12.0"},
        {"arithmetic", "ExecDivideNumberByNumber", Call::kExec, "number", {"@1", "4"}, "0.25"},
        {"arithmetic", "ExecDivideIntegerByInteger", Call::kExec, "QVSInt", {"@-7", "2"}, "-3"},
        {"arithmetic", "ExecAddNumberToNumber", Call::kExec, "number", {"2", "@40"}, "42.0"},
        {"arithmetic", "ExecSubtractNumberFromNumber", Call::kExec, "number", {"2", "@40"}, "38.0"},
        {"arithmetic", "EvalNumberPlusNumber", Call::kEval, "", {"1", "2"}, "3.0"},
        {"arithmetic", "EvalNumberPlusNumber", Call::kEval, "", {"0.1", "0.2"}, "0.30000000000000004"},
        {"arithmetic", "EvalNumberTimesNumber", Call::kEval, "", {"6", "7"}, "42.0"},
        {"arithmetic", "EvalNumberOverNumber", Call::kEval, "", {"1", "0"}, "inf"},
        {"arithmetic", "EvalIntegerOverInteger", Call::kEval, "", {"7", "2"}, "3"},
        {"arithmetic", "EvalIntegerModInteger", Call::kEval, "", {"7", "-3"}, "1"},
        {"arithmetic", "EvalNumberModNumber", Call::kEval, "", {"-7", "3"}, "-1.0"},
        {"arithmetic", "EvalIntegerWrapInteger", Call::kEval, "", {"7", "3"}, "1"},
        {"arithmetic", "EvalNumberWrapNumber", Call::kEval, "", {"3", "3"}, "3.0"},
        {"arithmetic", "EvalRealWrapReal", Call::kEval, "", {"-1", "3"}, "-1"},
        {"arithmetic", "EvalIntegerTimesInteger", Call::kEval, "", {"65536", "65536"}, "error"},
        {"arithmetic", "EvalNumberIsGreaterThanNumber", Call::kEval, "", {"2", "1.5"}, "true"},
        {"arithmetic", "EvalIntegerIsLessThanOrEqualToInteger", Call::kEval, "", {"2", "2"}, "true"},
        {"arithmetic", "EvalRealIsLessThanReal", Call::kEval, "", {"2", "2"}, "false"},
        {"arithmetic", "EvalEqualToNumber", Call::kEval, "", {"2", "2.0"}, "true"},
        {"arithmetic", "EvalNotEqualToNumber", Call::kEval, "", {"2", "3"}, "true"},
        {"arithmetic", "EvalMinusNumber", Call::kEval, "", {"5"}, "-5"},
        {"arithmetic", "EvalMinusNumber", Call::kEval, "", {"2.5"}, "-2.5"},
        {"arithmetic", "EvalPlusInteger", Call::kEval, "", {"9"}, "9"},
        {"arithmetic", "EvalNumberFormattedAsString", Call::kEval, "", {"12"}, "\"12\""},
        {"arithmetic", "ExecFormatNumberAsString", Call::kReturns, "", {"0.5"}, "\"0.5\""},
        {"arithmetic", "ExecParseStringAsNumber", Call::kReturns, "", {"\"abc\""}, "nothing"},
        {"arithmetic", "EvalStringParsedAsNumber", Call::kEval, "", {"\"2.5\""}, "2.5"},
        {"arithmetic", "EvalStringParsedAsNumber", Call::kEval, "", {"\"7\""}, "7.0"},
    });
}

TEST(StandardModules, ArithmeticParsesListsOfStrings)
{
    // The lists are passed in from C++ because a row of RunCases can only load single literals.
    // Parse returns the handler's own result in t0, and Parsed returns the answer its handler
    // writes to the last parameter, t1.
    ScopedModule module(R"(module test.run.parselist
use __builtin__
use com.quorvane.arithmetic
import type any from __builtin__
import type list from __builtin__
import handler ExecParseListOfStringAsListOfNumber from com.quorvane.arithmetic
import handler EvalListOfStringParsedAsListOfNumber from com.quorvane.arithmetic
handler Parse(in items as list) returns optional any public
  invoke ExecParseListOfStringAsListOfNumber, t0, items
  return t0
end handler
handler Parsed(in items as list) returns optional any public
  invoke EvalListOfStringParsedAsListOfNumber, t0, items, t1
  return t1
end handler
)");
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    // Takes over the references it is given: they are released once the list is made, and from
    // then on the list is what keeps the items alive. A caller must not release or use an item
    // afterwards unless it holds another reference.
    auto list = [](std::vector<ZRValueRef> items) {
        ZRProperListRef made = nullptr;
        // EXPECT is used because an ASSERT returns without a value, which does not compile in a
        // lambda that returns one.
        EXPECT_TRUE(ZRProperListCreate(items.data(), uint32_t(items.size()), &made));
        for (ZRValueRef item : items)
            ZRValueRelease(item);
        return made;
    };
    auto string = [](const char* text) {
        ZRStringRef made = nullptr;
        EXPECT_TRUE(ZRStringCreateWithCString(text, &made));
        return reinterpret_cast<ZRValueRef>(made);
    };
    // Has no ZRAutoRef because the list helper below releases it; wrapping it as well would
    // release it twice.
    ZRNumberRef three = nullptr;
    ASSERT_TRUE(ZRNumberCreateWithInteger(3, &three));
    // The middle string is no number. It must keep its place as nothing, so that results still
    // line up with the items: three strings in, three elements out.
    ZRAutoRef<ZRProperListRef> strings(list({string("1"), string("x"), string("2")}));
    // An element that is not a string is treated differently from a string that does not parse:
    // the whole call fails, even though the first item is fine.
    ZRAutoRef<ZRProperListRef> mixed(list({string("1"), three}));
    for (const char* handler : {"Parse", "Parsed"}) {
        SCOPED_TRACE(handler);
        ZRAutoRef<ZRValueRef> result;
        ASSERT_TRUE(CallHandler(instance, handler, {strings.Get()}, result.Out())) << TakeErrorMessage();
        EXPECT_EQ(Describe(result.Get()), "(1.0, nothing, 2.0)");
        EXPECT_FALSE(CallHandler(instance, handler, {mixed.Get()}, result.Out()));
        EXPECT_EQ(TakeErrorMessage(), "not a list of string");
    }
}

TEST(StandardModules, Logic)
{
    // Formatting and parsing use the words "true" and "false", and a string that is neither parses
    // to nothing, as with numbers, rather than raising an error.
    RunCases({
        {"logic", "EvalNot", Call::kEval, "", {"true"}, "false"},
        {"logic", "EvalIsEqualTo", Call::kEval, "", {"false", "false"}, "true"},
        {"logic", "EvalIsNotEqualTo", Call::kEval, "", {"true", "false"}, "true"},
        {"logic", "ExecFormatBoolAsString", Call::kReturns, "", {"true"}, "\"true\""},
        {"logic", "EvalBoolFormattedAsString", Call::kEval, "", {"false"}, "\"false\""},
        {"logic", "ExecParseStringAsBool", Call::kReturns, "", {"\"true\""}, "true"},
        {"logic", "EvalStringParsedAsBool", Call::kEval, "", {"\"false\""}, "false"},
        {"logic", "EvalStringParsedAsBool", Call::kEval, "", {"\"maybe\""}, "nothing"},
    });
}

TEST(StandardModules, Type)
{
    // These handlers go by a value's kind and not by what it could be read as: the string "1" is
    // not a number, and 0 is not empty. Asking whether null is defined is allowed and answers
    // false, while asking whether it is empty is refused, so the two families differ in the
    // operands they accept.
    RunCases({
        {"type", "EvalIsEmpty", Call::kEval, "", {"\"\""}, "true"},
        {"type", "EvalIsEmpty", Call::kEval, "", {"0"}, "false"},
        {"type", "EvalIsNotEmpty", Call::kEval, "", {"\"a\""}, "true"},
        // Nothing is refused by the argument's type before the handler runs.
        {"type", "EvalIsEmpty", Call::kEval, "", {"null"}, "error"},
        {"type", "EvalIsDefined", Call::kEval, "", {"null"}, "false"},
        {"type", "EvalIsNotDefined", Call::kEval, "", {"null"}, "true"},
        {"type", "EvalIsABoolean", Call::kEval, "", {"false"}, "true"},
        {"type", "EvalIsANumber", Call::kEval, "", {"\"1\""}, "false"},
        {"type", "EvalIsAString", Call::kEval, "", {"\"1\""}, "true"},
        {"type", "EvalIsAList", Call::kEval, "", {"1"}, "false"},
        {"type", "NothingEvalIsEqualToNothing", Call::kEval, "", {"null", "null"}, "true"},
        {"type", "NothingEvalIsEqualToNothing", Call::kEval, "", {"1", "null"}, "false"},
        {"type", "NothingEvalIsNothingEqualTo", Call::kEval, "", {"null", "1"}, "false"},
        {"type", "NothingEvalIsNotEqualToNothing", Call::kEval, "", {"1", "null"}, "true"},
        {"type", "NothingEvalIsNothingNotEqualTo", Call::kEval, "", {"null", "null"}, "false"},
        {"type", "NothingEvalIsNothingEqualToNothing", Call::kEval, "", {"null", "null"}, "true"},
        {"type", "NothingEvalIsNothingNotEqualToNothing", Call::kEval, "", {"null", "null"}, "false"},
    });
}

TEST(StandardModules, Math)
{
    // Halves round away from zero: 2.5 gives 3, where rounding to even would give 2, and -2.5
    // gives -3. Floor goes down, so -1.5 gives -2, and trunc goes toward zero, so -2.75 gives -2.
    // Pi is written 3.14159 because it comes back as a foreign value with its own description; a
    // number would be written with seventeen digits. Base conversion writes capital digits, "FF",
    // but reads small ones, "ff".
    RunCases({
        {"mathfoundation", "EvalRoundedNumberToNearest", Call::kEval, "", {"2.5"}, "3.0"},
        {"mathfoundation", "EvalRoundedRealToNearest", Call::kEval, "", {"-2.5"}, "-3"},
        {"mathfoundation", "ExecRoundNumberToNearest", Call::kExec, "number", {"@0.4"}, "0.0"},
        {"mathfoundation", "EvalFloorNumber", Call::kEval, "", {"-1.5"}, "-2.0"},
        {"mathfoundation", "EvalCeilingReal", Call::kEval, "", {"1.25"}, "2"},
        {"mathfoundation", "EvalPi", Call::kEval, "", {}, "3.14159"},
        {"math", "EvalNumberToPowerOfNumber", Call::kEval, "", {"2", "10"}, "1024.0"},
        {"math", "EvalSqrtNumber", Call::kEval, "", {"16"}, "4.0"},
        // The domain error's type is made by the module's start, so it exists once the module links.
        {"math", "EvalNaturalLogNumber", Call::kEval, "", {"-1"}, "error com.quorvane.math.DomainError"},
        {"math", "EvalAsinReal", Call::kEval, "", {"2"}, "error com.quorvane.math.DomainError"},
        {"math", "EvalAbsInteger", Call::kEval, "", {"-7"}, "7"},
        {"math", "EvalMaxNumber", Call::kEval, "", {"2", "3.5"}, "3.5"},
        {"math", "EvalMinReal", Call::kEval, "", {"2", "-3.5"}, "-3.5"},
        {"math", "EvalTruncNumber", Call::kEval, "", {"-2.75"}, "-2.0"},
        {"math", "EvalConvertFromBase10", Call::kEval, "", {"255", "16"}, "\"FF\""},
        {"math", "EvalConvertToBase10", Call::kEval, "", {"\"ff\"", "16"}, "255"},
        {"math", "EvalConvertBase", Call::kEval, "", {"\"101\"", "2", "8"}, "\"5\""},
    });
}

// A caller of the math library's own start and end shares the error type with the linked module: its
// end leaves the type the module still raises.
TEST(StandardModules, MathStartAndEndPairWithTheLinkedModule)
{
    // This start comes on top of the one made when the builtin module was started, so the type now
    // has two users.
    ASSERT_TRUE(ZRMathModuleInitialize());
    ScopedModule module(R"(module test.run.mathpairs
use __builtin__
use com.quorvane.math
import type any from __builtin__
import type number from __builtin__
import handler EvalNaturalLogNumber from com.quorvane.math
handler Log(in operand as number) returns optional any public
  invoke EvalNaturalLogNumber, t0, operand, t1
  return t1
end handler
)");
    ZRScriptInstanceRef instance = module.Instance();
    // The place of this call is the point of the test: after the module is linked and before the
    // handler runs. It also stands ahead of the assertion on the instance, so the start above is
    // paired even when the module does not link.
    ZRMathModuleFinalize();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    ZRNumberRef minusOne = nullptr;
    // The operand comes in from C++ as an integer, and the handler is declared to take a number.
    // The logarithm of -1 is outside the function's domain, which makes it raise the shared type.
    ASSERT_TRUE(ZRNumberCreateWithInteger(-1, &minusOne));
    ZRAutoRef<ZRNumberRef> operand(minusOne);
    ZRAutoRef<ZRValueRef> result;
    EXPECT_FALSE(CallHandler(instance, "Log", {operand.Get()}, result.Out()));
    // The name is compared, not just the failure, since a call that failed for some other reason
    // would say nothing about the type having survived.
    EXPECT_EQ(TakeErrorTypeName(), "com.quorvane.math.DomainError");
}

TEST(StandardModules, Bitwise)
{
    // With 12 as 1100 and 10 as 1010, and gives 1000, or gives 1110 and xor gives 0110. Values are
    // signed 32-bit integers: not 0 is -1, and shifting -16 right by 2 keeps the sign and gives
    // -4. 1073741824 is 2 to the 30th, so one more step left passes the largest value, 2147483647,
    // and is an error instead of a negative number.
    RunCases({
        {"bitwise", "EvalBitwiseAnd", Call::kEval, "", {"12", "10"}, "8"},
        {"bitwise", "EvalBitwiseOr", Call::kEval, "", {"12", "10"}, "14"},
        {"bitwise", "EvalBitwiseXor", Call::kEval, "", {"12", "10"}, "6"},
        {"bitwise", "EvalBitwiseNot", Call::kEval, "", {"0"}, "-1"},
        {"bitwise", "EvalBitwiseShiftLeft", Call::kEval, "", {"3", "4"}, "48"},
        {"bitwise", "EvalBitwiseShiftLeft", Call::kEval, "", {"1073741824", "1"}, "error"},
        {"bitwise", "EvalBitwiseShiftRight", Call::kEval, "", {"-16", "2"}, "-4"},
    });
}

TEST(StandardModules, Binary)
{
    // Data operands are passed in as arguments here rather than loaded as constants. The two Exec
    // handlers change their last argument, so Around and OntoNothing work on a local target,
    // declared optional so that it can also hold null. Around puts the edge on both ends in turn:
    // 0a 0b with edge 0c becomes 0c 0a 0b, then 0c 0a 0b 0c.
    ScopedModule module(R"(module test.run.binary
use __builtin__
use com.quorvane.binary
import type any from __builtin__
import type data from __builtin__
import handler EvalConcatenateBytes from com.quorvane.binary
import handler ExecPutBytesBefore from com.quorvane.binary
import handler ExecPutBytesAfter from com.quorvane.binary
import handler EvalIsLessThan from com.quorvane.binary
import handler DataEvalEmpty from com.quorvane.binary
handler Joined(in left as data, in right as data) returns optional any public
  invoke EvalConcatenateBytes, t0, left, right, t1
  return t1
end handler
handler Around(in middle as data, in edge as data) returns optional any public
  local target as optional data
  assign target, middle
  invoke ExecPutBytesBefore, t0, edge, target
  invoke ExecPutBytesAfter, t0, edge, target
  return target
end handler
handler OntoNothing(in edge as data) returns optional any public
  local target as optional data
  assignconst t1, null
  assign target, t1
  invoke ExecPutBytesAfter, t0, edge, target
  return target
end handler
handler Less(in left as data, in right as data) returns optional any public
  invoke EvalIsLessThan, t0, left, right, t1
  return t1
end handler
handler Empty() returns optional any public
  invoke DataEvalEmpty, t0, t1
  return t1
end handler
)");
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    auto bytes = [](std::vector<uint8_t> contents) {
        ZRDataRef made = nullptr;
        EXPECT_TRUE(ZRDataCreateWithBytes(contents.data(), uint32_t(contents.size()), &made));
        return made;
    };
    // These own the data for the whole test; the rows below hold plain references and must not
    // outlive them.
    ZRAutoRef<ZRDataRef> ab(bytes({0x0a, 0x0b})), c(bytes({0x0c})), abd(bytes({0x0a, 0x0b, 0x0d}));
    struct Row {
        const char* handler;
        std::vector<ZRValueRef> arguments;
        const char* expected;
    };
    // Ordering is byte by byte, and a value that is the beginning of another is the lesser: 0a 0b
    // comes before 0a 0b 0d. Length does not decide otherwise, since the single byte 0c is not
    // less than 0a 0b.
    const Row rows[] = {
        {"Joined", {ab.Get(), c.Get()}, "data 0a 0b 0c"},
        {"Around", {ab.Get(), c.Get()}, "data 0c 0a 0b 0c"},
        // A target that holds nothing counts as empty data.
        {"OntoNothing", {c.Get()}, "data 0c"},
        {"Less", {ab.Get(), abd.Get()}, "true"},
        {"Less", {c.Get(), ab.Get()}, "false"},
        {"Empty", {}, "data"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.handler);
        ZRAutoRef<ZRValueRef> result;
        ASSERT_TRUE(CallHandler(instance, row.handler, row.arguments, result.Out())) << TakeErrorMessage();
        EXPECT_EQ(Describe(result.Get()), row.expected);
    }
}

TEST(StandardModules, String)
{
    // The put handlers take the added text first and the target last, so "<" put before "x" gives
    // "<x". Replace changes each match, turning the three a's of "banana" into "oo". Order follows
    // character codes, in which capitals precede small letters, so "B" is less than "a", and a
    // longer string is greater than its own beginning.
    RunCases({
        {"string", "EvalConcatenate", Call::kEval, "", {"\"ab\"", "\"cd\""}, "\"abcd\""},
        {"string", "EvalConcatenateWithSpace", Call::kEval, "", {"\"ab\"", "\"cd\""}, "\"ab cd\""},
        {"string", "ExecPutStringBefore", Call::kExec, "optional string", {"\"<\"", "@\"x\""}, "\"<x\""},
        {"string", "ExecPutStringAfter", Call::kExec, "optional string", {"\">\"", "@\"x\""}, "\"x>\""},
        // A target that holds nothing counts as the empty string.
        {"string", "ExecPutStringAfter", Call::kExec, "optional string", {"\">\"", "@null"}, "\">\""},
        {"string", "ExecReplace", Call::kExec, "string", {"\"a\"", "\"oo\"", "@\"banana\""},
         "\"boonoonoo\""},
        {"string", "EvalLowercaseOf", Call::kEval, "", {"\"MiXeD\""}, "\"mixed\""},
        {"string", "EvalUppercaseOf", Call::kEval, "", {"\"MiXeD\""}, "\"MIXED\""},
        // Comparisons are exact: case counts.
        {"string", "EvalIsEqualTo", Call::kEval, "", {"\"a\"", "\"A\""}, "false"},
        {"string", "EvalIsNotEqualTo", Call::kEval, "", {"\"a\"", "\"A\""}, "true"},
        {"string", "EvalIsLessThan", Call::kEval, "", {"\"B\"", "\"a\""}, "true"},
        {"string", "EvalIsGreaterThan", Call::kEval, "", {"\"ab\"", "\"a\""}, "true"},
        {"string", "EvalEmpty", Call::kEval, "", {}, "\"\""},
    });
}

TEST(StandardModules, TypeConvert)
{
    // Two delimiters in a row leave an empty string between them, so the number of elements is one
    // more than the number of delimiters: three commas, four elements.
    RunCases({
        {"typeconvert", "ExecSplitStringByDelimiter", Call::kReturns, "", {"\"a,b,,c\"", "\",\""},
         "(\"a\", \"b\", \"\", \"c\")"},
    });
    ScopedModule module(R"(module test.run.combine
use __builtin__
use com.quorvane.typeconvert
import type any from __builtin__
import type list from __builtin__
import type string from __builtin__
import handler ExecCombineListWithDelimiter from com.quorvane.typeconvert
handler Combine(in items as list, in delimiter as string) returns optional any public
  invoke ExecCombineListWithDelimiter, t0, items, delimiter
  return t0
end handler
)");
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    // The three strings are made as plain references first and get their owners right after the
    // assertion. They have to stay alive until the call, because the array of items and the
    // argument list below borrow them.
    ZRStringRef x = nullptr, y = nullptr, dash = nullptr;
    ASSERT_TRUE(ZRStringCreateWithCString("x", &x) && ZRStringCreateWithCString("y", &y) &&
                ZRStringCreateWithCString("-", &dash));
    ZRAutoRef<ZRStringRef> ownX(x), ownY(y), ownDash(dash);
    ZRValueRef items[] = {x, y};
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRProperListCreate(items, 2, list.Out()));
    ZRAutoRef<ZRValueRef> result;
    ASSERT_TRUE(CallHandler(instance, "Combine", {list.Get(), dash}, result.Out())) << TakeErrorMessage();
    // The delimiter goes between elements and not after the last one.
    EXPECT_EQ(Describe(result.Get()), "\"x-y\"");
}

// Every builtin module links, together with the modules it uses, and makes an instance.
TEST(StandardModules, EveryBuiltinModuleLinks)
{
    // Each name is linked from a module that does nothing but use it, so a failure points at that
    // builtin module or at one it depends on. EXPECT lets the loop go on, and one run reports all
    // the names that fail.
    for (const char* name : {"__builtin__", "com.quorvane.foreign", "com.quorvane.arithmetic", "com.quorvane.logic",
                             "com.quorvane.type", "com.quorvane.mathfoundation", "com.quorvane.math",
                             "com.quorvane.bitwise", "com.quorvane.binary",
                             "com.quorvane.string", "com.quorvane.typeconvert", "com.quorvane.byte",
                             "com.quorvane.char", "com.quorvane.codeunit", "com.quorvane.list",
                             "com.quorvane.array", "com.quorvane.sort"}) {
        SCOPED_TRACE(name);
        ScopedModule module(std::string("module test.run.links\nuse ") + name + "\n");
        EXPECT_NE(module.Instance(), nullptr) << TakeErrorMessage();
    }
}

TEST(StandardModules, CharsAndCodeunits)
{
    RunCases({
        {"char", "EvalNumberOfCharsIn", Call::kEval, "", {"\"e\u0301x\""}, "2"},
        {"codeunit", "EvalNumberOfCodeunitsIn", Call::kEval, "", {"\"e\u0301x\""}, "3"},
        {"char", "FetchCharOf", Call::kEval, "", {"-1", "\"abc\""}, "\"c\""},
        {"char", "FetchCharOf", Call::kEval, "", {"0", "\"abc\""}, "error"},
        {"char", "FetchCharOf", Call::kEval, "", {"4", "\"abc\""}, "error"},
        {"char", "FetchCharRangeOf", Call::kEval, "", {"2", "3", "\"abcd\""}, "\"bc\""},
        {"char", "StoreCharOf", Call::kExec, "string", {"\"XY\"", "2", "@\"abc\""}, "\"aXYc\""},
        {"char", "ExecDeleteLastCharOf", Call::kExec, "string", {"@\"abe\u0301\""}, "\"ab\""},
        {"char", "EvalOffsetOfCharsAfter", Call::kEval, "", {"false", "\"c\"", "3", "\"abcabc\""}, "6"},
        {"codeunit", "EvalOffsetOfCodeunitsAfter", Call::kEval, "", {"false", "\"c\"", "3", "\"abcabc\""}, "3"},
        {"codeunit", "EvalOffsetOfCodeunitsBefore", Call::kEval, "", {"false", "\"c\"", "3", "\"abcabc\""}, "0"},
        {"char", "EvalOffsetOfCharsBefore", Call::kEval, "", {"false", "\"c\"", "0", "\"abc\""}, "error"},
        {"char", "EvalOffsetOfChars", Call::kEval, "", {"true", "\"b\"", "\"abcabc\""}, "5"},
        {"char", "EvalIsAmongTheCharsOf", Call::kEval, "", {"\"ab\"", "\"abc\""}, "error"},
        {"char", "EvalContains", Call::kEval, "", {"\"abc\"", "\"bc\""}, "true"},
        {"codeunit", "EvalEndsWith", Call::kEval, "", {"\"abc\"", "\"ab\""}, "false"},
        {"char", "StringEvalCharWithCode", Call::kEval, "", {"65"}, "\"A\""},
        {"char", "StringEvalCharWithCode", Call::kEval, "", {"1114112"}, "error"},
        {"char", "StringEvalCodeOfChar", Call::kEval, "", {"\"e\u0301\""}, "error"},
        {"char", "StringExecReverseCharsOf", Call::kExec, "string", {"@\"abc\""}, "\"cba\""},
        {"codeunit", "FetchCodeunitOf", Call::kEval, "", {"2", "\"abc\""}, "\"b\""},
        {"codeunit", "ExecDeleteCodeunitRangeOf", Call::kExec, "string", {"1", "2", "@\"abc\""}, "\"c\""},
    });
}

// The handlers bound to loops step an iterator that starts as nothing: each module's repeat walks its
// container once, in order, and the list module collects what it yields.
TEST(StandardModules, RepeatsWalkTheirContainers)
{
    // In each handler t8 carries the iterator from one round to the next, so it is set to null
    // before the loop label; inside the loop it would start the walk over each time. The repeat
    // handler's own result, t0, tells whether there was another element, and it has to be tested
    // before each is read. The flag in t1 chooses the end to push onto: false appends, true puts
    // in front, which is how Reversed turns the order round.
    ScopedModule module(R"(module test.run.repeats
use __builtin__
use com.quorvane.foreign
use com.quorvane.byte
use com.quorvane.char
use com.quorvane.codeunit
use com.quorvane.list
use com.quorvane.array
import type any from __builtin__
import type data from __builtin__
import type string from __builtin__
import type list from __builtin__
import type array from __builtin__
import type Pointer from com.quorvane.foreign
import handler RepeatForEachByte from com.quorvane.byte
import handler RepeatForEachChar from com.quorvane.char
import handler RepeatForEachCodeunit from com.quorvane.codeunit
import handler RepeatForEachElement from com.quorvane.list
import handler ExecPushSingleElementOnto from com.quorvane.list
import handler RepeatForEachKey from com.quorvane.array
handler Bytes(in target as data) returns optional any public
  local each as optional any
  local found as list
  assignconst t8, null
  list found
loop:
  invoke RepeatForEachByte, t0, t8, each, target
  jumpiffalse t0, done
  assignconst t1, false
  invoke ExecPushSingleElementOnto, t2, each, t1, found
  jump loop
done:
  return found
end handler
handler Chars(in target as string) returns optional any public
  local each as optional any
  local found as list
  assignconst t8, null
  list found
loop:
  invoke RepeatForEachChar, t0, t8, each, target
  jumpiffalse t0, done
  assignconst t1, false
  invoke ExecPushSingleElementOnto, t2, each, t1, found
  jump loop
done:
  return found
end handler
handler Codeunits(in target as string) returns optional any public
  local each as optional any
  local found as list
  assignconst t8, null
  list found
loop:
  invoke RepeatForEachCodeunit, t0, t8, each, target
  jumpiffalse t0, done
  assignconst t1, false
  invoke ExecPushSingleElementOnto, t2, each, t1, found
  jump loop
done:
  return found
end handler
handler Reversed(in target as list) returns optional any public
  local each as optional any
  local found as list
  assignconst t8, null
  list found
loop:
  invoke RepeatForEachElement, t0, t8, each, target
  jumpiffalse t0, done
  assignconst t1, true
  invoke ExecPushSingleElementOnto, t2, each, t1, found
  jump loop
done:
  return found
end handler
handler Keys(in target as array) returns optional any public
  local each as optional any
  local found as list
  assignconst t8, null
  list found
loop:
  invoke RepeatForEachKey, t0, t8, each, target
  jumpiffalse t0, done
  assignconst t1, false
  invoke ExecPushSingleElementOnto, t2, each, t1, found
  jump loop
done:
  return found
end handler
)");
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    ZRAutoRef<ZRDataRef> bytes(DataOf({1, 2, 255}));
    ZRAutoRef<ZRStringRef> text, one, two;
    // The bytes cc 81 are U+0301 in UTF-8, so the length 5 covers a, e, two bytes for the accent
    // and z. A \x escape takes in as many hex digits as follow it, and z ends it; a letter from a
    // to f in that place would become part of the escape.
    ASSERT_TRUE(ZRStringCreateWithBytes(reinterpret_cast<const uint8_t*>("ae\xcc\x81z"), 5, kZRStringEncodingUTF8,
                                        false, text.Out()));
    ASSERT_TRUE(ZRStringCreateWithCString("1", one.Out()) && ZRStringCreateWithCString("2", two.Out()));
    // The items are of mixed kinds, because the walk must hand over each element as it is. The
    // boolean is a constant and has no owner here.
    ZRValueRef items[] = {one.Get(), two.Get(), kZRTrue};
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRProperListCreate(items, 3, list.Out()));
    ZRAutoRef<ZRArrayRef> array;
    ZRAutoRef<ZRNameRef> key;
    ASSERT_TRUE(ZRArrayCreateMutable(array.Out()) && ZRNameCreateWithNativeChars("Only", 4, key.Out()) &&
                ZRArrayStoreValue(array.Get(), false, key.Get(), kZRTrue));
    struct Row {
        const char* handler;
        ZRValueRef argument;
        const char* expected;
    };
    // Chars and Codeunits get the same text and must differ just at the accent, which gives three
    // elements against four. Keys expects its key in quotes, which Describe writes for a string.
    const Row rows[] = {
        {"Bytes", bytes.Get(), "(data 01, data 02, data ff)"},
        {"Chars", text.Get(), "(\"a\", \"e\u0301\", \"z\")"},
        {"Codeunits", text.Get(), "(\"a\", \"e\", \"\u0301\", \"z\")"},
        {"Reversed", list.Get(), "(true, \"2\", \"1\")"},
        {"Keys", array.Get(), "(\"Only\")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.handler);
        ZRAutoRef<ZRValueRef> result;
        ASSERT_TRUE(CallHandler(instance, row.handler, {row.argument}, result.Out())) << TakeErrorMessage();
        EXPECT_EQ(Describe(result.Get()), row.expected);
    }
}

// Byte offsets, stores and codes, called with data operands.
TEST(StandardModules, Bytes)
{
    // The needle handlers take a flag as first operand that asks for the last match instead of the
    // first. Store copies its argument to the local changed, since StoreByteOf alters the data it
    // is given and target is an in parameter.
    ScopedModule module(R"(module test.run.bytes
use __builtin__
use com.quorvane.foreign
use com.quorvane.byte
import type any from __builtin__
import type data from __builtin__
import type number from __builtin__
import type Bool from com.quorvane.foreign
import type QVSInt from com.quorvane.foreign
import handler EvalOffsetOfBytes from com.quorvane.byte
import handler EvalOffsetOfBytesAfter from com.quorvane.byte
import handler EvalOffsetOfBytesBefore from com.quorvane.byte
import handler StoreByteOf from com.quorvane.byte
import handler FetchByteRangeOf from com.quorvane.byte
import handler EvalCodeOfByte from com.quorvane.byte
import handler EvalByteWithCode from com.quorvane.byte
handler Offset(in last as Bool, in needle as data, in target as data) returns optional any public
  invoke EvalOffsetOfBytes, t0, last, needle, target, t1
  return t1
end handler
handler OffsetAfter(in last as Bool, in needle as data, in after as QVSInt, in target as data) returns optional any public
  invoke EvalOffsetOfBytesAfter, t0, last, needle, after, target, t1
  return t1
end handler
handler OffsetBefore(in last as Bool, in needle as data, in before as QVSInt, in target as data) returns optional any public
  invoke EvalOffsetOfBytesBefore, t0, last, needle, before, target, t1
  return t1
end handler
handler Store(in value as data, in index as QVSInt, in target as data) returns optional any public
  local changed as data
  assign changed, target
  invoke StoreByteOf, t0, value, index, changed
  return changed
end handler
handler Range(in first as QVSInt, in last as QVSInt, in target as data) returns optional any public
  invoke FetchByteRangeOf, t0, first, last, target, t1
  return t1
end handler
handler Code(in target as data) returns optional any public
  invoke EvalCodeOfByte, t0, target, t1
  return t1
end handler
handler WithCode(in code as number) returns optional any public
  invoke EvalByteWithCode, t0, code, t1
  return t1
end handler
)");
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    // In the five bytes 1 2 3 1 2 the needle 1 2 occurs at 1 and at 4, so the rows can tell a
    // search for the first match from one for the last, and a search from a given position from
    // one over everything.
    ZRAutoRef<ZRDataRef> data(DataOf({1, 2, 3, 1, 2})), needle(DataOf({1, 2})), nines(DataOf({9, 9, 9})),
        short3(DataOf({1, 2, 3})), empty(DataOf({}));
    // Returns the number already wrapped, so the references in the rows below stay valid until the
    // end of the test.
    auto number = [](int32_t value) {
        ZRNumberRef made = nullptr;
        EXPECT_TRUE(ZRNumberCreateWithInteger(value, &made));
        return ZRAutoRef<ZRNumberRef>(made);
    };
    ZRAutoRef<ZRNumberRef> n0 = number(0), n1 = number(1), n2 = number(2), n3 = number(3), n4 = number(4),
                           n5 = number(5), n6 = number(6), n255 = number(255), n256 = number(256);
    struct Row {
        const char* handler;
        std::vector<ZRValueRef> arguments;
        const char* expected;
    };
    // The position after which to search may equal the length, 5, where nothing is left and the
    // answer is 0 for not found; 6 lies outside the data and is an error. Storing three bytes at
    // position 2 replaces one byte and lengthens the result to five. A code must fit in a byte, so
    // 255 is taken and 256 refused.
    const Row rows[] = {
        {"Offset", {kZRFalse, needle.Get(), data.Get()}, "1"},
        {"Offset", {kZRTrue, needle.Get(), data.Get()}, "4"},
        {"OffsetAfter", {kZRFalse, needle.Get(), n1.Get(), data.Get()}, "4"},
        {"OffsetBefore", {kZRFalse, needle.Get(), n4.Get(), data.Get()}, "1"},
        {"OffsetBefore", {kZRFalse, needle.Get(), n0.Get(), data.Get()}, "4"},
        {"OffsetAfter", {kZRFalse, needle.Get(), n5.Get(), data.Get()}, "0"},
        {"OffsetAfter", {kZRFalse, needle.Get(), n6.Get(), data.Get()}, "error"},
        {"Store", {nines.Get(), n2.Get(), short3.Get()}, "data 01 09 09 09 03"},
        {"Range", {n3.Get(), n1.Get(), short3.Get()}, "data"},
        {"Range", {n3.Get(), n2.Get(), short3.Get()}, "error"},
        {"Code", {empty.Get()}, "error"},
        {"WithCode", {n255.Get()}, "data ff"},
        {"WithCode", {n256.Get()}, "error"},
    };
    for (const Row& row : rows) {
        // Several rows share a handler, so the expected answer is added to the trace to tell them
        // apart.
        SCOPED_TRACE(testing::Message() << row.handler << " -> " << row.expected);
        ZRAutoRef<ZRValueRef> result;
        bool ran = CallHandler(instance, row.handler, row.arguments, result.Out());
        // Wrapped in a string to compare the characters; two char pointers would compare as
        // addresses. Here the word has to match in full, with no error type after it.
        if (std::string(row.expected) == "error") {
            EXPECT_FALSE(ran);
            EXPECT_NE(TakeErrorMessage(), "");
        } else {
            ASSERT_TRUE(ran) << TakeErrorMessage();
            EXPECT_EQ(Describe(result.Get()), row.expected);
        }
    }
}

// Lists built in the handler from (a, b, c), then changed or searched by one list handler each.
TEST(StandardModules, ListsAndSorts)
{
    // Bodies are written as raw instructions because these handlers take the list in different
    // places and some need two calls. Each body has to leave its answer in t9 and keep to low
    // registers, since the target's elements are loaded from t20 upwards.
    struct Row {
        const char* module;
        const char* body;  // the instructions after "list target, ..." ; the answer is t9
        // Split at each comma followed by a space, so no literal may contain that pair itself, and
        // there has to be at least one literal.
        const char* elements;  // the literals the target list is built from
        const char* expected;
    };
    // With three elements, storing before 4 appends and storing after 0 puts in front, but storing
    // before 0 is an error. A range store puts one element in place of the whole range: "x" over 1
    // to 2 leaves two elements. A list begins with the empty list but does not contain it. Sorting
    // refuses mixed kinds, the plain sort as well as the numeric one, and the text sort places "B"
    // before "a".
    static const Row kRows[] = {
        {"list", "assignconst t1, 4\n  invoke FetchElementOf, t0, t1, target, t9", "\"a\", \"b\", \"c\"", "error"},
        {"list", "assignconst t1, -3\n  invoke FetchElementOf, t0, t1, target, t9", "\"a\", \"b\", \"c\"", "\"a\""},
        {"list", "assignconst t1, \"x\"\n  assignconst t2, 4\n  invoke StoreBeforeElementOf, t0, t1, t2, target\n  assign t9, target",
         "\"a\", \"b\", \"c\"", "(\"a\", \"b\", \"c\", \"x\")"},
        {"list", "assignconst t1, \"x\"\n  assignconst t2, 0\n  invoke StoreAfterElementOf, t0, t1, t2, target\n  assign t9, target",
         "\"a\", \"b\", \"c\"", "(\"x\", \"a\", \"b\", \"c\")"},
        {"list", "assignconst t1, \"x\"\n  assignconst t2, 0\n  invoke StoreBeforeElementOf, t0, t1, t2, target\n  assign t9, target",
         "\"a\", \"b\", \"c\"", "error"},
        {"list", "assignconst t1, \"x\"\n  assignconst t2, 1\n  assignconst t3, 2\n  invoke StoreElementRangeOf, t0, t1, t2, t3, target\n  assign t9, target",
         "\"a\", \"b\", \"c\"", "(\"x\", \"c\")"},
        {"list", "assignconst t1, 2\n  assignconst t2, 3\n  invoke ExecDeleteElementRangeOf, t0, t1, t2, target\n  assign t9, target",
         "\"a\", \"b\", \"c\"", "(\"a\")"},
        {"list", "assignconst t1, true\n  invoke ExecPopElement, t9, t1, target", "\"a\", \"b\"", "\"a\""},
        {"list", "assignconst t1, true\n  invoke ExecPopElement, t9, t1, target\n  invoke ExecPopElement, t9, t1, target",
         "\"a\"", "error"},
        {"list", "assignconst t1, false\n  assignconst t2, \"a\"\n  assignconst t3, 1\n  invoke EvalIndexOfElementAfter, t0, t1, t2, t3, target, t9",
         "\"a\", \"b\", \"a\", \"b\"", "3"},
        {"list", "assignconst t1, false\n  assignconst t2, \"a\"\n  assignconst t3, 0\n  invoke EvalIndexOfElementBefore, t0, t1, t2, t3, target, t9",
         "\"a\", \"b\", \"a\", \"b\"", "3"},
        {"list", "list t2\n  invoke EvalBeginsWith, t0, target, t2, t9", "\"a\"", "true"},
        {"list", "list t2\n  invoke EvalContainsElements, t0, target, t2, t9", "\"a\"", "false"},
        {"sort", "invoke ExecSortListDescending, t0, target\n  assign t9, target", "3, 1, 2", "(3, 2, 1)"},
        {"sort", "invoke ExecSortListAscendingNumeric, t0, target\n  assign t9, target", "2, 1.5, 1, 0.5",
         "(0.5, 1, 1.5, 2)"},
        {"sort", "invoke ExecSortListDescendingNumeric, t0, target\n  assign t9, target", "2, 1.5, 1, 0.5",
         "(2, 1.5, 1, 0.5)"},
        {"sort", "invoke ExecSortListAscendingNumeric, t0, target\n  assign t9, target", "2, \"1\"", "error"},
        {"sort", "invoke ExecSortListAscending, t0, target\n  assign t9, target", "1, \"1\"", "error"},
        {"sort", "invoke ExecSortListAscendingText, t0, target\n  assign t9, target", "\"b\", \"B\", \"a\"",
         "(\"B\", \"a\", \"b\")"},
    };
    for (const Row& row : kRows) {
        std::string elements = row.elements, registers;
        std::string text = std::string("module test.run.lists\nuse __builtin__\nuse com.quorvane.") + row.module +
                           "\nimport type any from __builtin__\nimport type list from __builtin__\n";
        // Imports just the handlers the body invokes, as each row uses one module and the names
        // belong to two. The space before and the comma after the name make the match exact:
        // ExecSortListAscending is not found in a body that calls ExecSortListAscendingNumeric.
        for (const char* handler : {"FetchElementOf", "StoreBeforeElementOf", "StoreAfterElementOf",
                                    "StoreElementRangeOf", "ExecDeleteElementRangeOf", "ExecPopElement",
                                    "EvalIndexOfElementAfter", "EvalIndexOfElementBefore", "EvalBeginsWith",
                                    "EvalContainsElements", "ExecSortListDescending", "ExecSortListAscendingNumeric",
                                    "ExecSortListDescendingNumeric", "ExecSortListAscending",
                                    "ExecSortListAscendingText"})
            if (std::string(row.body).find(std::string(" ") + handler + ",") != std::string::npos)
                text += std::string("import handler ") + handler + " from com.quorvane." + row.module + "\n";
        text += "handler Run() returns optional any public\n  local target as list\n";
        // Starting at 20 keeps the elements clear of t0 to t9, which the bodies use for their own
        // operands and the answer.
        size_t index = 20;
        // Takes one literal per round. For "a", "b" the first comma is at 3, so characters 0 to 2
        // are loaded into t20 and the search goes on from 5; no further comma is found, the rest
        // goes into t21 and the loop ends. The registers text is then ", t20, t21".
        for (size_t start = 0; start <= elements.size();) {
            size_t comma = elements.find(", ", start);
            std::string literal = elements.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            text += "  assignconst t" + std::to_string(index) + ", " + literal + "\n";
            registers += ", t" + std::to_string(index++);
            if (comma == std::string::npos)
                break;
            // Steps over both the comma and the space, so the next literal starts at its own first
            // character.
            start = comma + 2;
        }
        // The list is built from the registers first, then the body runs on it. Elements keep the
        // order in which they were written, which the sort rows rely on to begin unsorted.
        text += "  list target" + registers + "\n  " + row.body + "\n  return t9\nend handler\n";
        SCOPED_TRACE(text);
        ScopedModule module(text);
        ZRScriptInstanceRef instance = module.Instance();
        // Returns from the test, so the remaining rows are not tried once one module does not
        // link.
        ASSERT_NE(instance, nullptr) << TakeErrorMessage();
        ZRAutoRef<ZRValueRef> result;
        bool ran = CallHandler(instance, "Run", {}, result.Out());
        if (std::string(row.expected) == "error") {
            EXPECT_FALSE(ran);
            EXPECT_NE(TakeErrorMessage(), "");
        } else {
            ASSERT_TRUE(ran) << TakeErrorMessage();
            EXPECT_EQ(Describe(result.Get()), row.expected);
        }
    }
}

// Arrays look keys up without regard to case and keep the key they were first given.
TEST(StandardModules, ArraysAreCaseless)
{
    // StoreTwice stores 1 under "name" and then 2 under "NAME", and fetches with t2 still holding
    // "NAME". It returns the keys and the fetched value in one list, so a single comparison shows
    // both that one entry exists and that its value was replaced. Store takes the value first,
    // then the array and the key; fetch and delete start with the array.
    ScopedModule module(R"(module test.run.arrays
use __builtin__
use com.quorvane.foreign
use com.quorvane.array
import type any from __builtin__
import type array from __builtin__
import type string from __builtin__
import handler StoreElementOfCaseless from com.quorvane.array
import handler FetchElementOfCaseless from com.quorvane.array
import handler EvalKeysOf from com.quorvane.array
import handler DeleteElementOfCaseless from com.quorvane.array
import handler EvalNumberOfElementsIn from com.quorvane.array
handler StoreTwice() returns optional any public
  local target as array
  array target
  assignconst t1, 1
  assignconst t2, "name"
  invoke StoreElementOfCaseless, t0, t1, target, t2
  assignconst t1, 2
  assignconst t2, "NAME"
  invoke StoreElementOfCaseless, t0, t1, target, t2
  invoke EvalKeysOf, t0, target, t3
  invoke FetchElementOfCaseless, t0, target, t2, t4
  list t5, t3, t4
  return t5
end handler
handler FetchMissing(in key as string) returns optional any public
  local target as array
  array target
  invoke FetchElementOfCaseless, t0, target, key, t1
  return t1
end handler
handler DeleteMissing(in key as string) returns optional any public
  local target as array
  array target
  assignconst t1, 1
  assignconst t2, "kept"
  invoke StoreElementOfCaseless, t0, t1, target, t2
  invoke DeleteElementOfCaseless, t0, target, key
  invoke EvalNumberOfElementsIn, t0, target, t3
  return t3
end handler
)");
    ZRScriptInstanceRef instance = module.Instance();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    ZRAutoRef<ZRValueRef> result;
    ASSERT_TRUE(CallHandler(instance, "StoreTwice", {}, result.Out())) << TakeErrorMessage();
    // One key in its first spelling with the second value. Had case counted, there would be two
    // keys in the inner list.
    EXPECT_EQ(Describe(result.Get()), "((\"name\"), 2)");
    ZRAutoRef<ZRStringRef> missing;
    ASSERT_TRUE(ZRStringCreateWithCString("absent", missing.Out()));
    EXPECT_FALSE(CallHandler(instance, "FetchMissing", {missing.Get()}, result.Out()));
    // The exact message is compared so that a failure with another cause, such as a refused
    // argument, does not pass for a missing key.
    EXPECT_EQ(TakeErrorMessage(), "array key does not exist");
    ASSERT_TRUE(CallHandler(instance, "DeleteMissing", {missing.Get()}, result.Out())) << TakeErrorMessage();
    // Deleting a key that is absent is no error, unlike fetching one, and it leaves the entry
    // stored under "kept" alone, so the count is still 1.
    EXPECT_EQ(Describe(result.Get()), "1");
}

}  // namespace
