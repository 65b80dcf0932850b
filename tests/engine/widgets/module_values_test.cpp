// Values crossing between scripts and modules: module values reach scripts as the kinds scripts
// know, script values take the module types of parameters, and module errors become lines of the
// script's execution errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/c_types.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/record.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "storage/value_serialiser.h"
#include "widgets/module_values.h"

namespace {

// The length comes from the data, not from a terminator, so a null character inside the string
// survives.
std::string Utf8(ZRStringRef string)
{
    ZRAutoRef<ZRDataRef> bytes;
    if (!ZRStringEncode(string, kZRStringEncodingUTF8, false, bytes.Out()))
        return "(unencodable)";
    return std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(bytes.Get())), ZRDataGetLength(bytes.Get()));
}

// Values written so that kinds show: strings quoted, arrays as {key: value} with sorted keys, lists
// as (a, b), names as name:x, records as record{...}.
std::string Describe(ZRValueRef value)
{
    // Arrays, records and lists call Describe again for their elements, so an expected text shows
    // the kind of each nested value: {k: {1: 5}} is an array within an array, {k: (5)} a list
    // within one.
    switch (ZRValueGetTypeCode(value)) {
    case kZRValueTypeCodeNull:
        return "nothing";
    case kZRValueTypeCodeBoolean:
        // Booleans are compared by identity with the kZRTrue constant, not by content.
        return value == kZRTrue ? "true" : "false";
    case kZRValueTypeCodeNumber: {
        char text[64];
        // The %g form drops trailing zeros and keeps six significant digits, so integers and reals
        // of equal value read alike: 1 gives "1" and 12.5 gives "12.5".
        std::snprintf(text, sizeof text, "%g", ZRNumberFetchAsReal(reinterpret_cast<ZRNumberRef>(value)));
        return text;
    }
    case kZRValueTypeCodeName:
        return "name:" + Utf8(ZRNameGetString(reinterpret_cast<ZRNameRef>(value)));
    case kZRValueTypeCodeString:
        return "\"" + Utf8(reinterpret_cast<ZRStringRef>(value)) + "\"";
    case kZRValueTypeCodeData: {
        std::string text = "data";
        ZRDataRef data = reinterpret_cast<ZRDataRef>(value);
        for (uint32_t i = 0; i < ZRDataGetLength(data); ++i)
            text += " " + std::to_string(ZRDataGetBytePtr(data)[i]);
        return text;
    }
    case kZRValueTypeCodeArray:
    case kZRValueTypeCodeRecord: {
        std::vector<std::string> entries;
        uintptr_t iterator = 0;
        ZRNameRef key;
        ZRValueRef element;
        // Records and arrays share the walk and differ in the iterating call and in the prefix,
        // which is what lets a test tell a record from the array made of it.
        bool record = ZRValueGetTypeCode(value) == kZRValueTypeCodeRecord;
        while (record ? ZRRecordIterate(reinterpret_cast<ZRRecordRef>(value), &iterator, &key, &element)
                      : ZRArrayIterate(reinterpret_cast<ZRArrayRef>(value), &iterator, &key, &element))
            entries.push_back(Utf8(ZRNameGetString(key)) + ": " + Describe(element));
        // Sorting the finished entries frees the expected texts from the order of iteration. It is
        // a text sort, so key 10 would come before key 2.
        std::sort(entries.begin(), entries.end());
        std::string text = record ? "record{" : "{";
        for (size_t i = 0; i < entries.size(); ++i)
            text += (i ? ", " : "") + entries[i];
        return text + "}";
    }
    case kZRValueTypeCodeProperList: {
        ZRProperListRef list = reinterpret_cast<ZRProperListRef>(value);
        std::string text = "(";
        for (uint32_t i = 0; i < ZRProperListGetLength(list); ++i)
            text += (i ? ", " : "") + Describe(ZRProperListFetchElementAtIndex(list, i));
        return text + ")";
    }
    case kZRValueTypeCodeForeignValue:
        return "foreign";
    // Kinds without a case of their own, sets among them, show as their type code instead of
    // failing the test.
    default:
        return "kind " + std::to_string(int(ZRValueGetTypeCode(value)));
    }
}

// The caller owns the returned reference and must release it, put it in a ZRAutoRef or pass it to
// Array or List, which take it over. Integer and Real work the same way.
ZRValueRef String(const char* text)
{
    ZRStringRef made = nullptr;
    EXPECT_TRUE(ZRStringCreateWithCString(text, &made));
    return made;
}

ZRValueRef Integer(int32_t value)
{
    ZRNumberRef made = nullptr;
    EXPECT_TRUE(ZRNumberCreateWithInteger(value, &made));
    return made;
}

ZRValueRef Real(double value)
{
    ZRNumberRef made = nullptr;
    EXPECT_TRUE(ZRNumberCreateWithReal(value, &made));
    return made;
}

// An array of the pairs, taking over each value.
ZRValueRef Array(std::vector<std::pair<const char*, ZRValueRef>> pairs)
{
    ZRArrayRef array = nullptr;
    EXPECT_TRUE(ZRArrayCreateMutable(&array));
    for (auto& [key, value] : pairs) {
        EXPECT_TRUE(ZRArrayStoreValue(array, false, ZRNAME(key), value));
        // The array holds its own reference after the store, so the one handed in is given up
        // here. A caller that still needs the value has to retain it before passing it.
        ZRValueRelease(value);
    }
    ZRArrayRef frozen = nullptr;
    // This call also gives up the mutable array, so frozen is the one reference left to hand on.
    EXPECT_TRUE(ZRArrayCopyAndRelease(array, &frozen));
    return frozen;
}

// Takes over each value as Array does, which lets calls nest without temporaries. An empty vector
// makes a list of length 0.
ZRValueRef List(std::vector<ZRValueRef> values)
{
    ZRProperListRef list = nullptr;
    EXPECT_TRUE(ZRProperListCreate(values.data(), uint32_t(values.size()), &list));
    for (ZRValueRef value : values)
        ZRValueRelease(value);
    return list;
}

// The new type belongs to the caller; base stays with whoever held it.
ZRTypeInfoRef Optional(ZRTypeInfoRef base)
{
    ZRTypeInfoRef made = nullptr;
    EXPECT_TRUE(ZROptionalTypeInfoCreate(base, &made));
    return made;
}

// Shares a record type with a number field a and a string field b, and checks after every test
// that no error is left pending. A test that provokes an error must therefore catch it, with
// ZRErrorCatch or by moving it into the context.
class ModuleValues : public testing::Test {
protected:
    void SetUp() override
    {
        ZRRecordTypeFieldInfo fields[] = {{ZRNAME("a"), kZRNumberTypeInfo}, {ZRNAME("b"), kZRStringTypeInfo}};
        ASSERT_TRUE(ZRRecordTypeInfoCreate(fields, 2, m_pair.Out()));
    }
    void TearDown() override
    {
        EXPECT_FALSE(ZRErrorIsPending());
        // The check above does not stop the teardown, so a leftover error is still cleared here
        // and cannot fail the next test. ZRexecerrors is global as well and would otherwise carry
        // its lines over.
        ZRErrorReset();
        ZRErrorListClear(&ZRexecerrors);
    }

    ZRExecContext m_ctxt{nullptr, nullptr, nullptr};
    ZRAutoRef<ZRTypeInfoRef> m_pair;
};

TEST_F(ModuleValues, ModuleValuesReachScriptsAsArrays)
{
    ZRAutoRef<ZRRecordRef> record;
    // The values stand in the order of the type's fields, a then b. The record keeps its own
    // references, so both are released once it is made.
    ZRValueRef fields[] = {Integer(1), String("x")};
    ASSERT_TRUE(ZRRecordCreate(m_pair.Get(), fields, 2, record.Out()));
    ZRValueRelease(fields[0]);
    ZRValueRelease(fields[1]);
    struct Case {
        const char* what;
        ZRValueRef value;
        const char* expected;
    };
    const Case cases[] = {
        {"a list of three strings", List({String("p"), String("q"), String("r")}), "{1: \"p\", 2: \"q\", 3: \"r\"}"},
        {"a record", ZRValueRetain(record.Get()), "{a: 1, b: \"x\"}"},
        {"a list inside an array", Array({{"k", List({Integer(5)})}}), "{k: {1: 5}}"},
        {"the empty list", List({}), "{}"},
        {"a name", ZRValueRetain(ZRNAME("n")), "name:n"},
        {"a sint32 foreign value, through its bridge", nullptr, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRValueRef value = c.value;
        // A null value marks the foreign case, which is built here because ASSERT_TRUE cannot
        // stand inside the table's initialiser.
        if (value == nullptr) {
            int32_t seven = 7;
            ZRForeignValueRef foreign = nullptr;
            ASSERT_TRUE(ZRForeignValueCreate(kZRSInt32TypeInfo, &seven, &foreign));
            value = foreign;
        }
        // The conversion works in place: value may hold another reference afterwards, and that is
        // the one to release, not c.value.
        ASSERT_TRUE(ZRExtensionConvertToScriptValue(m_ctxt, &value)) << Describe(value);
        EXPECT_EQ(Describe(value), c.expected);
        ZRValueRelease(value);
    }
}

TEST_F(ModuleValues, ArraysWithNothingToConvertStayTheSameValue)
{
    ZRValueRef array = Array({{"k", String("v")}, {"n", Integer(2)}});
    ZRValueRef before = array;
    ASSERT_TRUE(ZRExtensionConvertToScriptValue(m_ctxt, &array));
    // This compares references, not contents: an equal copy would fail. Strings and numbers are
    // script kinds already, so the array has no reason to be rebuilt.
    EXPECT_EQ(array, before);
    ZRValueRelease(array);
}

// Sets, custom values, handlers and foreign values without a bridge have no script form: the
// conversion fails with the value left as it was.
TEST_F(ModuleValues, ValuesWithoutScriptFormAreRefused)
{
    ZRSetRef set = nullptr;
    ASSERT_TRUE(ZRSetCreateSingleton(3, &set));
    // Any address would do, as the test needs no more than a foreign value of the pointer type.
    void* address = &set;
    ZRForeignValueRef pointer = nullptr;
    ASSERT_TRUE(ZRForeignValueCreate(kZRPointerTypeInfo, &address, &pointer));
    // The list is built before the first round, so the array already holds its own retained
    // reference when the set is released on its turn. The third value shows that one refused
    // element refuses the whole array.
    for (ZRValueRef refused : {ZRValueRef(set), ZRValueRef(pointer), Array({{"inner", ZRValueRetain(set)}})}) {
        ZRValueRef value = refused;
        EXPECT_FALSE(ZRExtensionConvertToScriptValue(m_ctxt, &value));
        EXPECT_EQ(value, refused);
        // Each round must take its error away, or the next would start with one pending.
        ZRAutoRef<ZRErrorRef> error;
        ASSERT_TRUE(ZRErrorCatch(error.Out()));
        EXPECT_EQ(Utf8(ZRErrorGetMessage(error.Get())), "unrepresentable value");
        ZRValueRelease(refused);
    }
}

TEST_F(ModuleValues, ScriptValuesTakeModuleTypes)
{
    ZRAutoRef<ZRTypeInfoRef> optionalBoolean(Optional(kZRBooleanTypeInfo)), optionalNumber(Optional(kZRNumberTypeInfo));
    ZRAutoRef<ZRSetRef> set;
    ASSERT_TRUE(ZRSetCreateSingleton(1, set.Out()));
    struct Case {
        ZRValueRef value;
        ZRTypeInfoRef type;
        const char* expected;  // "refused" when not convertible
    };
    // The rows pin the rules by example. An empty string is no boolean, yet it becomes null for an
    // optional type. Keys 1 and 2 make a list, while 1, 2 and 4 leave a gap and are refused.
    // Record keys match without regard to case and their values are converted too, so {A: "3", B:
    // 4} gives a = 3 and b = "4"; a missing field, an extra one or a value that does not convert
    // refuses the record.
    const Case cases[] = {
        {String("TRUE"), kZRBooleanTypeInfo, "true"},
        {String("False"), kZRBooleanTypeInfo, "false"},
        {String("yes"), kZRBooleanTypeInfo, "refused"},
        {String(""), kZRBooleanTypeInfo, "refused"},
        {String(""), optionalBoolean.Get(), "nothing"},
        {String(""), optionalNumber.Get(), "nothing"},
        {String(" 12.5"), kZRNumberTypeInfo, "12.5"},
        {String("twelve"), kZRNumberTypeInfo, "refused"},
        {ZRValueRetain(kZRTrue), kZRStringTypeInfo, "\"true\""},
        {Integer(42), kZRStringTypeInfo, "\"42\""},
        {Real(0.5), kZRStringTypeInfo, "\"0.5\""},
        {ZRValueRetain(ZRNAME("word")), kZRStringTypeInfo, "\"word\""},
        {Array({{"k", String("v")}}), kZRStringTypeInfo, "\"\""},
        {ZRValueRetain(set.Get()), kZRStringTypeInfo, "refused"},
        {String("ab"), kZRDataTypeInfo, "data 97 98"},
        {String("abc"), kZRArrayTypeInfo, "{}"},
        {String("abc"), kZRProperListTypeInfo, "()"},
        {Array({{"1", String("a")}, {"2", ZRValueRetain(ZRNAME("b"))}}), kZRProperListTypeInfo, "(\"a\", \"b\")"},
        {Array({{"1", String("a")}, {"2", String("b")}, {"4", String("d")}}), kZRProperListTypeInfo, "refused"},
        {Array({{"k", ZRValueRetain(ZRNAME("v"))}}), kZRAnyTypeInfo, "{k: \"v\"}"},
        {Array({{"A", String("3")}, {"B", Integer(4)}}), m_pair.Get(), "record{a: 3, b: \"4\"}"},
        {Array({{"a", Integer(3)}}), m_pair.Get(), "refused"},
        {Array({{"a", Integer(3)}, {"b", String("x")}, {"c", String("y")}}), m_pair.Get(), "refused"},
        {Array({{"a", String("three")}, {"b", String("x")}}), m_pair.Get(), "refused"},
        {String("12"), kZRSInt32TypeInfo, "foreign"},
        {String("12"), kZRPointerTypeInfo, "refused"},
    };
    for (const Case& c : cases) {
        // The description is taken before the conversion, while c.value is sure to be alive.
        SCOPED_TRACE(testing::Message() << Describe(c.value) << " as " << c.expected);
        ZRValueRef value = c.value;
        bool convertible = false;
        // The call succeeds even when the value does not fit: a refusal is reported through
        // convertible and leaves no error pending, unlike ZRExecContextConvertToModuleType in the
        // tests below.
        ASSERT_TRUE(ZRExecContextTryConvertToModuleType(m_ctxt, c.type, &value, &convertible));
        EXPECT_EQ(convertible ? Describe(value) : "refused", c.expected);
        if (!convertible) {
            EXPECT_EQ(value, c.value);
        }
        ZRValueRelease(value);
    }
}

// Each level of nesting is a level of recursion in both directions: values as deep as stack files
// hold convert, deeper ones fail with an error instead of running out of stack.
TEST_F(ModuleValues, NestingIsCappedBothWays)
{
    // Wraps the leaf once per level, each wrapper taking over the value before it: nest(2, false)
    // gives {k: {k: "leaf"}}, and nest(0, lists) would be the bare string.
    auto nest = [](uint32_t levels, bool lists) {
        ZRValueRef value = String("leaf");
        for (uint32_t i = 0; i < levels; ++i)
            value = lists ? List({value}) : Array({{"k", value}});
        return value;
    };
    struct Case {
        uint32_t levels;
        bool lists;
        bool toScript;
        bool converts;
    };
    // The limit itself must convert and one level more must fail, which catches a count that is
    // off by one. The rows of 100'000 levels check that the depth is refused before the recursion
    // gets that far. Lists are tried towards scripts, arrays both ways.
    const Case cases[] = {
        {kZRValueNestingLimit, false, true, true},
        {kZRValueNestingLimit + 1, false, true, false},
        {kZRValueNestingLimit, true, true, true},
        {kZRValueNestingLimit + 1, true, true, false},
        {kZRValueNestingLimit, false, false, true},
        {kZRValueNestingLimit + 1, false, false, false},
        {100'000, false, true, false},
        {100'000, true, true, false},
        {100'000, false, false, false},
    };
    for (const Case& c : cases) {
        // The trace names the level count instead of calling Describe, which would itself recurse
        // through every level.
        SCOPED_TRACE(testing::Message() << c.levels << (c.lists ? " lists" : " arrays")
                                        << (c.toScript ? " to script" : " to module"));
        ZRValueRef nested = nest(c.levels, c.lists);
        ZRValueRef value = nested;
        // The any type sets no kind for the outer value, but its elements are still converted, so
        // the walk goes down through all the levels.
        bool converted = c.toScript ? ZRExtensionConvertToScriptValue(m_ctxt, &value)
                                    : ZRExecContextConvertToModuleType(m_ctxt, kZRAnyTypeInfo, &value);
        EXPECT_EQ(converted, c.converts);
        if (!converted) {
            // A failure deep inside must leave the outermost reference in place, so the single
            // release below is right for both outcomes.
            EXPECT_EQ(value, nested);
            ZRAutoRef<ZRErrorRef> error;
            ASSERT_TRUE(ZRErrorCatch(error.Out()));
            EXPECT_EQ(Utf8(ZRErrorGetMessage(error.Get())), "value nested too deeply");
        }
        ZRValueRelease(value);
    }
}

// The text of an integer remembers its number; a real is written in the context's number format.
TEST_F(ModuleValues, NumbersBecomeTextAsTheContextFormatsThem)
{
    ZRValueRef value = Integer(42);
    ASSERT_TRUE(ZRExecContextConvertToModuleType(m_ctxt, kZRStringTypeInfo, &value));
    double number = 0;
    EXPECT_TRUE(ZRStringGetNumericValue(reinterpret_cast<ZRStringRef>(value), &number));
    EXPECT_EQ(number, 42);
    ZRValueRelease(value);

    // The format belongs to this test's own context, since each test gets a new fixture. Under it
    // one third is written as "0.33".
    m_ctxt.SetNumberFormat(0, 2, 2);
    value = Real(1.0 / 3);
    ASSERT_TRUE(ZRExecContextConvertToModuleType(m_ctxt, kZRStringTypeInfo, &value));
    EXPECT_EQ(Describe(value), "\"0.33\"");
    ZRValueRelease(value);

    // A record converted to its array and back is equal to itself.
    ZRAutoRef<ZRRecordRef> record;
    ZRValueRef fields[] = {Integer(1), String("x")};
    ASSERT_TRUE(ZRRecordCreate(m_pair.Get(), fields, 2, record.Out()));
    ZRValueRelease(fields[0]);
    ZRValueRelease(fields[1]);
    // The extra reference is for the conversions to replace; record keeps its own for the
    // comparison at the end.
    value = ZRValueRetain(record.Get());
    ASSERT_TRUE(ZRExtensionConvertToScriptValue(m_ctxt, &value));
    ASSERT_TRUE(ZRExecContextConvertToModuleType(m_ctxt, m_pair.Get(), &value));
    EXPECT_TRUE(ZRValueIsEqualTo(value, record.Get()));
    ZRValueRelease(value);

    value = String("many");
    // Here a value that does not fit is an error, which has to be caught before the teardown. The
    // string stays in value and is still released by the test.
    EXPECT_FALSE(ZRExecContextConvertToModuleType(m_ctxt, kZRBooleanTypeInfo, &value));
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(Utf8(ZRErrorGetMessage(error.Get())), "cannot convert value");
    ZRValueRelease(value);
}

// The execution errors as "code:hint" lines, sorted.
std::vector<std::string> ExecutionErrorCodes()
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
    std::vector<std::string> codes;
    std::string all = Utf8(text.Get());
    // An empty text gives no entries. A final line break leaves start at the end of the text and
    // stops the loop, so it adds no empty entry.
    for (size_t start = 0; start < all.size();) {
        size_t end = all.find('\n', start);
        std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Keeps what stands before the first comma and after the last: "864,0,0,gave up" would
        // give "864:gave up". A hint with a comma of its own would lose the part before it, and a
        // line without commas appears on both sides of the colon.
        codes.push_back(line.substr(0, line.find(',')) + ":" + line.substr(line.rfind(',') + 1));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::sort(codes.begin(), codes.end());
    return codes;
}

TEST_F(ModuleValues, ModuleErrorsBecomeExecutionErrors)
{
    ZRAutoRef<ZRStringRef> reason(reinterpret_cast<ZRStringRef>(String("gave up")));
    // Throwing returns false so that a function can return the call's result as its own failure;
    // false here means that the error was thrown.
    ASSERT_FALSE(ZRErrorThrowGeneric(reason.Get()));
    ZRAutoRef<ZRValueRef> inner(String("inner.src")), outer(String("outer.src"));
    // Each unwind adds one place to the pending error, the inner one first, as when a failure
    // passes up through its callers.
    ASSERT_TRUE(ZRErrorUnwind(ZRErrorPeek(), inner.Get(), 7, 3));
    ASSERT_TRUE(ZRErrorUnwind(ZRErrorPeek(), outer.Get(), 12, 1));
    // The call returns false although it has dealt with the error: the pending error is gone and
    // its lines are in ZRexecerrors.
    EXPECT_FALSE(ZRExtensionCatchErrorIntoContext(m_ctxt));
    EXPECT_FALSE(ZRErrorIsPending());
    // Two lines describe the error and three each place: its source under 865, then the two
    // numbers under 866 and 897, so 7 and 3 for the inner one. Sorting is by text, which puts
    // "866:12" before "866:7", and so the order of the places is not checked.
    EXPECT_EQ(ExecutionErrorCodes(), (std::vector<std::string>{"863:runtime", "864:gave up", "865:inner.src",
                                                               "865:outer.src", "866:12", "866:7", "897:1", "897:3"}));
}

TEST_F(ModuleValues, ModuleErrorWithoutSourceKeepsItsMessage)
{
    ZRAutoRef<ZRStringRef> reason(reinterpret_cast<ZRStringRef>(String("no such file")));
    ASSERT_FALSE(ZRErrorThrowGeneric(reason.Get()));
    EXPECT_FALSE(ZRExtensionCatchErrorIntoContext(m_ctxt));
    EXPECT_FALSE(ZRErrorIsPending());
    EXPECT_EQ(ExecutionErrorCodes(), (std::vector<std::string>{"863:runtime", "864:no such file"}));
}

}  // namespace
