// The standard library's builtin modules run from module code: each case is a handler that loads its
// operands as constants, calls one of the module's foreign handlers through its shim and returns what
// came out, so that the bindings (names, parameter modes and types, result types) are what is tested.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "modules/runtime/module_fixture.h"
#include "modules/standard_library.h"
#include "modules/script_instance.h"

namespace {

// How a case's handler is called. Eval: the operands in, the answer out. Exec: the operand marked
// with "@" is the inout target, and the target is the answer. Returns: the handler's own result.
enum class Call { kEval, kExec, kReturns };

struct Case {
    const char* module;       // the builtin module, without its "com.quorvane." prefix
    const char* handler;
    Call call;
    const char* targetType;   // the local that holds an inout target
    std::vector<const char*> operands;  // literals of the module text
    const char* expected;     // the answer as Describe writes it, or "error"
};

std::string Describe(ZRValueRef value)
{
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeNull:
        return "nothing";
    case kZRValueTypeCodeBoolean:
        return value == kZRTrue ? "true" : "false";
    case kZRValueTypeCodeNumber: {
        ZRNumberRef number = reinterpret_cast<ZRNumberRef>(value);
        char text[64];
        std::snprintf(text, sizeof text, "%.17g", ZRNumberFetchAsReal(number));
        std::string written = text;
        // Reals are told from integers, since several handlers promise one or the other.
        if (!ZRNumberIsInteger(number) && written.find_first_of(".en") == std::string::npos)
            written += ".0";
        return written;
    }
    case kZRValueTypeCodeString:
        return "\"" + Utf8(reinterpret_cast<ZRStringRef>(value)) + "\"";
    case kZRValueTypeCodeData: {
        ZRDataRef data = reinterpret_cast<ZRDataRef>(value);
        std::string written = "data";
        char hex[4];
        for (uint32_t i = 0; i < ZRDataGetLength(data); ++i) {
            std::snprintf(hex, sizeof hex, " %02x", ZRDataGetBytePtr(data)[i]);
            written += hex;
        }
        return written;
    }
    case kZRValueTypeCodeProperList: {
        ZRProperListRef list = reinterpret_cast<ZRProperListRef>(value);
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
        size_t space = text.rfind(' ');
        return space == std::string::npos ? text : text.substr(space + 1, text.size() - space - 2);
    }
    default:
        return "value of kind " + std::to_string(int(ZRValueGetTypeCode(value)));
    }
}

std::string Text(const Case& c)
{
    std::string text = std::string("module test.run.") + c.module + "\nuse __builtin__\nuse com.quorvane.foreign\nuse " +
                       "com.quorvane." + c.module + "\nimport type any from __builtin__\n" +
                       "import type QVSInt from com.quorvane.foreign\nimport type Float64 from com.quorvane.foreign\n" +
                       "import type number from __builtin__\nimport type list from __builtin__\n" +
                       "import type string from __builtin__\nimport handler " + c.handler + " from com.quorvane." +
                       c.module + "\nhandler Run() returns optional any public\n";
    if (c.call == Call::kExec)
        text += "  local target as " + std::string(c.targetType) + "\n";
    std::string arguments;
    for (size_t i = 0; i < c.operands.size(); ++i) {
        std::string literal = c.operands[i];
        if (c.call == Call::kExec && literal[0] == '@') {
            text += "  assignconst t9, " + literal.substr(1) + "\n  assign target, t9\n";
            arguments += ", target";
        } else {
            text += "  assignconst t" + std::to_string(i) + ", " + literal + "\n";
            arguments += ", t" + std::to_string(i);
        }
    }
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

void RunCases(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        std::string text = Text(c);
        SCOPED_TRACE(text);
        ScopedModule module(text);
        ZRScriptInstanceRef instance = module.Instance();
        ASSERT_NE(instance, nullptr) << TakeErrorMessage();
        ZRAutoRef<ZRValueRef> result;
        bool ran = CallHandler(instance, "Run", {}, result.Out());
        std::string expected = c.expected;
        if (expected.starts_with("error")) {
            // "error" alone takes any error; "error NAME" the error type of that name.
            EXPECT_FALSE(ran);
            std::string message;
            std::string type = TakeErrorTypeName(&message);
            EXPECT_NE(message, "");
            if (expected != "error") {
                EXPECT_EQ(type, expected.substr(6));
            }
        } else {
            ASSERT_TRUE(ran) << TakeErrorMessage();
            EXPECT_EQ(Describe(result.Get()), expected);
        }
    }
}

TEST(StandardModules, Arithmetic)
{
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
    auto list = [](std::vector<ZRValueRef> items) {
        ZRProperListRef made = nullptr;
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
    ZRNumberRef three = nullptr;
    ASSERT_TRUE(ZRNumberCreateWithInteger(3, &three));
    ZRAutoRef<ZRProperListRef> strings(list({string("1"), string("x"), string("2")}));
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
    ZRMathModuleFinalize();
    ASSERT_NE(instance, nullptr) << TakeErrorMessage();
    ZRNumberRef minusOne = nullptr;
    ASSERT_TRUE(ZRNumberCreateWithInteger(-1, &minusOne));
    ZRAutoRef<ZRNumberRef> operand(minusOne);
    ZRAutoRef<ZRValueRef> result;
    EXPECT_FALSE(CallHandler(instance, "Log", {operand.Get()}, result.Out()));
    EXPECT_EQ(TakeErrorTypeName(), "com.quorvane.math.DomainError");
}

TEST(StandardModules, Bitwise)
{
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
    ZRAutoRef<ZRDataRef> ab(bytes({0x0a, 0x0b})), c(bytes({0x0c})), abd(bytes({0x0a, 0x0b, 0x0d}));
    struct Row {
        const char* handler;
        std::vector<ZRValueRef> arguments;
        const char* expected;
    };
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
    ZRStringRef x = nullptr, y = nullptr, dash = nullptr;
    ASSERT_TRUE(ZRStringCreateWithCString("x", &x) && ZRStringCreateWithCString("y", &y) &&
                ZRStringCreateWithCString("-", &dash));
    ZRAutoRef<ZRStringRef> ownX(x), ownY(y), ownDash(dash);
    ZRValueRef items[] = {x, y};
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRProperListCreate(items, 2, list.Out()));
    ZRAutoRef<ZRValueRef> result;
    ASSERT_TRUE(CallHandler(instance, "Combine", {list.Get(), dash}, result.Out())) << TakeErrorMessage();
    EXPECT_EQ(Describe(result.Get()), "\"x-y\"");
}

// Every builtin module links, together with the modules it uses, and makes an instance.
TEST(StandardModules, EveryBuiltinModuleLinks)
{
    for (const char* name : {"__builtin__", "com.quorvane.foreign", "com.quorvane.arithmetic", "com.quorvane.logic",
                             "com.quorvane.type", "com.quorvane.mathfoundation", "com.quorvane.math",
                             "com.quorvane.bitwise", "com.quorvane.binary",
                             "com.quorvane.string", "com.quorvane.typeconvert"}) {
        SCOPED_TRACE(name);
        ScopedModule module(std::string("module test.run.links\nuse ") + name + "\n");
        EXPECT_NE(module.Instance(), nullptr) << TakeErrorMessage();
    }
}

}  // namespace
