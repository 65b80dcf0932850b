// Type infos the value core and errors stand on: builtin named types, named binding, optional,
// alias and error types, and their uniquing.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/array.h"
#include "foundation/c_types.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"
#include "support/allocation_faults.h"

namespace {

// Checks how type infos are made, shared, bound, resolved and compared, mostly with tables of
// cases run in a loop under SCOPED_TRACE. Small helpers build names and optional, custom, handler
// and record types, and the tests compare the results by pointer to tell shared objects from
// separate ones. Named types are shared through their names, so a test that binds one by hand
// unbinds it again before it ends. Calls that fail leave an error pending, which the tests catch
// or reset before they go on.
ZRAutoRef<ZRNameRef> Name(const char* text)
{
    ZRAutoRef<ZRNameRef> name;
    EXPECT_TRUE(ZRNameCreateWithNativeChars(text, uint32_t(std::char_traits<char>::length(text)), name.Out()));
    return name;
}

// Copies the text into a std::string, since the description is released when this function
// returns. If no description was made, the result is empty and the test is already marked as
// failed.
std::string Describe(ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> description;
    EXPECT_TRUE(ZRValueCopyDescription(value, description.Out()));
    return description ? ZRStringGetCString(description.Get()) : "";
}

TEST(TypeInfo, BuiltinNamedTypes)
{
    struct Case {
        ZRTypeInfoRef type;
        const char* name;
    };
    const Case cases[] = {
        {kZRNullTypeInfo, "quorvane.lang.undefined"}, {kZRBooleanTypeInfo, "quorvane.lang.boolean"},
        {kZRNumberTypeInfo, "quorvane.lang.number"},  {kZRStringTypeInfo, "quorvane.lang.string"},
        {kZRNameTypeInfo, "quorvane.lang.name"},      {kZRDataTypeInfo, "quorvane.lang.data"},
        {kZRArrayTypeInfo, "quorvane.lang.array"},    {kZRListTypeInfo, "quorvane.lang.stringlist"},
        {kZRSetTypeInfo, "quorvane.lang.set"},        {kZRProperListTypeInfo, "quorvane.lang.list"},
        {kZRAnyTypeInfo, "quorvane.lang.any"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fatal on failure, because the name and binding queries below are meant for named types.
        ASSERT_TRUE(ZRTypeInfoIsNamed(c.type));
        EXPECT_TRUE(ZRNamedTypeInfoIsBound(c.type));
        // One side is a std::string, so this compares the characters; two C strings in EXPECT_EQ
        // would be compared by address.
        EXPECT_EQ(ZRStringGetCString(ZRNameGetString(ZRNamedTypeInfoGetName(c.type))), std::string(c.name));
        EXPECT_EQ(Describe(c.type), "<type: " + std::string(c.name) + ">");
    }
    EXPECT_EQ(ZRValueGetTypeInfo(kZRNull), kZRNullTypeInfo);
    // One builtin object per kind.
    ZRAutoRef<ZRTypeInfoRef> a, b;
    ASSERT_TRUE(ZRBuiltinTypeInfoCreate(kZRValueTypeCodeString, a.Out()));
    ASSERT_TRUE(ZRBuiltinTypeInfoCreate(kZRValueTypeCodeString, b.Out()));
    EXPECT_EQ(a.Get(), b.Get());
    // The constant is the named type, while the created object is what that name is bound to. The
    // two are different objects, hence the step through the binding.
    EXPECT_EQ(a.Get(), ZRNamedTypeInfoGetBoundTypeInfo(kZRStringTypeInfo));
}

TEST(TypeInfo, BuiltinCreationTakesOnlyBuiltinKinds)
{
    struct Case { uint32_t kind; bool builtin; };
    // The values sit at the edges of what is accepted: 9 passes and 10 does not, 0xFF passes and
    // 0xFE does not. 0x100, 0x1FF and UINT32_MAX have the low bytes 0, 0xFF and 0xFF, so a check
    // that looked at the low eight bits alone would wrongly accept them.
    static constexpr Case kCases[] = {
        {0, true},     {9, true},     {0xFF, true},   {10, false},    {11, false},  {12, false},
        {13, false},   {14, false},   {15, false},    {0xFB, false},  {0xFC, false}, {0xFD, false},
        {0xFE, false}, {0x100, false}, {0x1FF, false}, {UINT32_MAX, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        // Starts as null so that the failure branch can see that nothing was stored.
        ZRTypeInfoRef type = nullptr;
        ASSERT_EQ(ZRBuiltinTypeInfoCreate(c.kind, &type), c.builtin);
        if (!c.builtin) {
            EXPECT_EQ(type, nullptr);
            EXPECT_TRUE(ZRErrorIsPending());
            // Without the reset, the pending check of the next rejected kind would pass on this
            // old error.
            ZRErrorReset();
            continue;
        }
        ZRAutoRef<ZRTypeInfoRef> held(type);
        EXPECT_FALSE(Describe(type).empty());
        EXPECT_TRUE(ZRTypeInfoConforms(type, kZRAnyTypeInfo));
    }
}

TEST(TypeInfo, NamedTypesBindOnce)
{
    ZRAutoRef<ZRNameRef> name = Name("test.Widget"), upper = Name("TEST.WIDGET");
    ZRAutoRef<ZRTypeInfoRef> named, again, caseless;
    ASSERT_TRUE(ZRNamedTypeInfoCreate(name.Get(), named.Out()));
    ASSERT_TRUE(ZRNamedTypeInfoCreate(name.Get(), again.Out()));
    // Asking for a known name gives the existing object instead of a second one, which is what
    // makes a binding visible to everyone who uses the name.
    EXPECT_EQ(named.Get(), again.Get());
    // Names equal but for case name one type, whatever their hashes.
    ASSERT_TRUE(ZRNamedTypeInfoCreate(upper.Get(), caseless.Out()));
    EXPECT_EQ(caseless.Get(), named.Get());
    EXPECT_FALSE(ZRNamedTypeInfoIsBound(named.Get()));

    ZRTypeInfoRef resolved = nullptr;
    // Both resolving and unbinding need a binding, so they are tried before the first bind, and
    // each has its own message.
    EXPECT_FALSE(ZRNamedTypeInfoResolve(named.Get(), &resolved));
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_STREQ(ZRStringGetCString(ZRErrorGetMessage(error.Get())), "Can't resolve typeinfo: not bound");
    EXPECT_FALSE(ZRNamedTypeInfoUnbind(named.Get()));
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_STREQ(ZRStringGetCString(ZRErrorGetMessage(error.Get())), "Can't unbind typeinfo: not bound");

    // This is the unnamed builtin behind the number name. That is why the message checked below
    // ends in a description of an unnamed type.
    ZRTypeInfoRef number = ZRNamedTypeInfoGetBoundTypeInfo(kZRNumberTypeInfo);
    ASSERT_TRUE(ZRNamedTypeInfoBind(named.Get(), number));
    // Binding twice is refused even when the target is the same, so callers cannot treat a bind as
    // something to repeat freely.
    EXPECT_FALSE(ZRNamedTypeInfoBind(named.Get(), number));
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRGenericErrorTypeInfo);
    std::string message = ZRStringGetCString(ZRErrorGetMessage(error.Get()));
    // rfind with position 0 can match only at the start, so this is a prefix test. The text after
    // the bracket is left unchecked and appears in the output if the test fails.
    EXPECT_EQ(message.rfind("Can't bind typeinfo test.Widget: already bound to <type: unnamed[", 0), 0u) << message;
    // The refused second bind must have left the first one in place.
    ASSERT_TRUE(ZRNamedTypeInfoResolve(named.Get(), &resolved));
    EXPECT_EQ(resolved, number);
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));
    EXPECT_FALSE(ZRNamedTypeInfoIsBound(named.Get()));
}

TEST(TypeInfo, OptionalAliasAndErrorTypes)
{
    ZRAutoRef<ZRTypeInfoRef> optional, twice;
    ASSERT_TRUE(ZROptionalTypeInfoCreate(kZRStringTypeInfo, optional.Out()));
    // An optional of an optional adds nothing: it collapses to the one already there, whose base
    // is still the plain string type.
    ASSERT_TRUE(ZROptionalTypeInfoCreate(optional.Get(), twice.Out()));
    EXPECT_EQ(optional.Get(), twice.Get());
    EXPECT_EQ(ZROptionalTypeInfoGetBaseTypeInfo(optional.Get()), kZRStringTypeInfo);
    EXPECT_EQ(Describe(optional.Get()).rfind("<type: optional unnamed[", 0), 0u);

    ZRAutoRef<ZRNameRef> name = Name("Count");
    ZRAutoRef<ZRTypeInfoRef> alias, alias2;
    ASSERT_TRUE(ZRAliasTypeInfoCreate(name.Get(), kZRNumberTypeInfo, alias.Out()));
    // Aliases are uniqued by name and target together with the same disregard for case as named
    // types, as the COUNT variant below shows.
    ASSERT_TRUE(ZRAliasTypeInfoCreate(name.Get(), kZRNumberTypeInfo, alias2.Out()));
    EXPECT_EQ(alias.Get(), alias2.Get());
    ZRAutoRef<ZRNameRef> upper = Name("COUNT");
    ZRAutoRef<ZRTypeInfoRef> caseless;
    ASSERT_TRUE(ZRAliasTypeInfoCreate(upper.Get(), kZRNumberTypeInfo, caseless.Out()));
    EXPECT_EQ(caseless.Get(), alias.Get());
    EXPECT_TRUE(ZRTypeInfoIsAlias(alias.Get()));
    EXPECT_EQ(ZRAliasTypeInfoGetTarget(alias.Get()), kZRNumberTypeInfo);

    ZRAutoRef<ZRNameRef> errorName = Name("test.Failure"), domain = Name("test");
    ZRAutoRef<ZRTypeInfoRef> errorType;
    // Creation makes the error type and binds it to the name in one step, and hands back the named
    // type.
    ASSERT_TRUE(ZRNamedErrorTypeInfoCreate(errorName.Get(), domain.Get(), ZRSTR("failed: %{why}"), errorType.Out()));
    EXPECT_TRUE(ZRTypeInfoIsNamed(errorType.Get()));
    // The error test looks at the type itself and does not follow the binding, so it is false for
    // the named type and true for what it is bound to. The domain query below does accept the
    // named type.
    EXPECT_FALSE(ZRTypeInfoIsError(errorType.Get()));
    EXPECT_TRUE(ZRTypeInfoIsError(ZRNamedTypeInfoGetBoundTypeInfo(errorType.Get())));
    EXPECT_EQ(ZRErrorTypeInfoGetDomain(errorType.Get()), domain.Get());
    ZRAutoRef<ZRErrorRef> error;
    // Arguments come as pairs of key and value, ended by a null key. The value of "why" replaces
    // %{why} in the message, giving "failed: no disk".
    ASSERT_TRUE(ZRErrorCreateS(error.Out(), errorType.Get(), "why", ZRSTR("no disk"), nullptr));
    EXPECT_STREQ(ZRStringGetCString(ZRErrorGetMessage(error.Get())), "failed: no disk");
    EXPECT_EQ(ZRErrorGetDomain(error.Get()), domain.Get());
    // Creating the same named error type again fails: the name is already bound.
    ZRAutoRef<ZRTypeInfoRef> duplicate;
    EXPECT_FALSE(ZRNamedErrorTypeInfoCreate(errorName.Get(), domain.Get(), ZRSTR("other"), duplicate.Out()));
    ZRErrorReset();
}

// The names and messages of types made at start-up come from ZRNAME and ZRSTR, which give null when
// memory runs out as they first make a literal's value.
TEST(TypeInfo, LiteralsThatCannotBeMadeFailCreationCleanly)
{
    // Declared outside the lambdas so that the types from the attempts that succeed remain
    // available to the checks that follow.
    ZRAutoRef<ZRTypeInfoRef> errorType, customType, alias;
    ExpectCleanAllocationFailures(
        [&] {
            return ZRNamedErrorTypeInfoCreate(ZRNAME("test.LiteralFailure"), ZRNAME("literal domain of the test"),
                                              ZRSTR("literal failure message"), errorType.Out());
        },
        [] {});
    // This is a pointer comparison, so it also relies on equal string literals giving one shared
    // string object.
    EXPECT_EQ(ZRNameGetString(ZRErrorTypeInfoGetDomain(errorType.Get())), ZRSTR("literal domain of the test"));
    static constexpr ZRValueCustomCallbacks kCallbacks = {};
    ExpectCleanAllocationFailures(
        [&] {
            return ZRNamedCustomTypeInfoCreate(ZRNAME("test.LiteralCustomType"), kZRNullTypeInfo, &kCallbacks,
                                               customType.Out());
        },
        [] {});
    ExpectCleanAllocationFailures(
        [&] { return ZRAliasTypeInfoCreate(ZRNAME("test.LiteralAliasType"), kZRNumberTypeInfo, alias.Out()); }, [] {});
    EXPECT_EQ(ZRAliasTypeInfoGetTarget(alias.Get()), kZRNumberTypeInfo);
}

ZRAutoRef<ZRTypeInfoRef> Optional(ZRTypeInfoRef base)
{
    ZRAutoRef<ZRTypeInfoRef> optional;
    // EXPECT is used in the helpers because the fatal ASSERT macros work only in functions that
    // return void.
    EXPECT_TRUE(ZROptionalTypeInfoCreate(base, optional.Out()));
    return optional;
}

// A named custom type "name" extending base.
ZRAutoRef<ZRTypeInfoRef> NamedCustom(const char* name, ZRTypeInfoRef base)
{
    // Static storage keeps the address valid after this function returns, while the type made from
    // it may live on.
    static constexpr ZRValueCustomCallbacks kCallbacks = {};
    ZRAutoRef<ZRTypeInfoRef> type;
    // The temporary from Name lives until the end of the full expression, so the raw pointer taken
    // from it is valid throughout the call. The same pattern is used wherever Name(...).Get() is
    // passed directly.
    EXPECT_TRUE(ZRNamedCustomTypeInfoCreate(Name(name).Get(), base, &kCallbacks, type.Out()));
    return type;
}

// The parameters are copied to a vector because creation takes a pointer and a count. An empty
// list gives a count of 0 and a pointer that must not be read. Equal arguments give the same type
// object again, unlike in Record.
ZRAutoRef<ZRTypeInfoRef> Handler(std::initializer_list<ZRHandlerTypeFieldInfo> parameters, ZRTypeInfoRef result)
{
    std::vector<ZRHandlerTypeFieldInfo> list(parameters);
    ZRAutoRef<ZRTypeInfoRef> type;
    EXPECT_TRUE(ZRHandlerTypeInfoCreate(list.data(), int32_t(list.size()), result, type.Out()));
    return type;
}

// Each call makes a new type, even for equal fields, so a test that needs the same record type
// twice has to keep the first result.
ZRAutoRef<ZRTypeInfoRef> Record(std::initializer_list<ZRRecordTypeFieldInfo> fields)
{
    std::vector<ZRRecordTypeFieldInfo> list(fields);
    ZRAutoRef<ZRTypeInfoRef> type;
    EXPECT_TRUE(ZRRecordTypeInfoCreate(list.data(), int32_t(list.size()), type.Out()));
    return type;
}

TEST(TypeInfo, Conformance)
{
    ZRAutoRef<ZRTypeInfoRef> optionalString = Optional(kZRStringTypeInfo), optionalAny = Optional(kZRAnyTypeInfo),
                             optionalNumber = Optional(kZRNumberTypeInfo), optionalSInt32 = Optional(kZRSInt32TypeInfo),
                             optionalPointer = Optional(kZRPointerTypeInfo);
    // The three custom types form a chain, Ring to Circle to Shape, so that conformance has to
    // climb two levels in one of the cases.
    ZRAutoRef<ZRTypeInfoRef> base = NamedCustom("test.Shape", kZRNullTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> derived = NamedCustom("test.Circle", base.Get());
    ZRAutoRef<ZRTypeInfoRef> grandchild = NamedCustom("test.Ring", derived.Get());
    ZRAutoRef<ZRTypeInfoRef> count;
    ASSERT_TRUE(ZRAliasTypeInfoCreate(Name("Count").Get(), kZRNumberTypeInfo, count.Out()));
    ZRAutoRef<ZRTypeInfoRef> point = Record({{Name("x").Get(), kZRNumberTypeInfo}});
    ZRAutoRef<ZRTypeInfoRef> samePoint = Record({{Name("x").Get(), kZRNumberTypeInfo}});
    // The handler pairs show how the mode sets the direction of the check. Number conforms to any
    // but not the reverse, so an in parameter or a result may go from number to any. An out
    // parameter is checked the other way round and may go from any to number. An inout parameter
    // needs both directions, so it fails either way.
    ZRAutoRef<ZRTypeInfoRef> takesNumber = Handler({{kZRNumberTypeInfo, kZRHandlerTypeFieldModeIn}}, kZRNullTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> takesAny = Handler({{kZRAnyTypeInfo, kZRHandlerTypeFieldModeIn}}, kZRNullTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> givesNumber = Handler({{kZRNumberTypeInfo, kZRHandlerTypeFieldModeOut}}, kZRNullTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> givesAny = Handler({{kZRAnyTypeInfo, kZRHandlerTypeFieldModeOut}}, kZRNullTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> swapsNumber = Handler({{kZRNumberTypeInfo, kZRHandlerTypeFieldModeInOut}}, kZRNullTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> swapsAny = Handler({{kZRAnyTypeInfo, kZRHandlerTypeFieldModeInOut}}, kZRNullTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> returnsNumber = Handler({}, kZRNumberTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> returnsAny = Handler({}, kZRAnyTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> pair;
    ASSERT_TRUE(ZRAggregateTypeInfo("EE", pair.Out()));
    // A foreign type without a bridge that extends sint32.
    ZRForeignTypeDescriptor handle = *ZRForeignTypeInfoGetDescriptor(kZRSInt32TypeInfo);
    // The copied descriptor keeps the rest of what sint32 has. With the bridge taken away,
    // conformance to sint32 can come only through the base, and that link works upwards only.
    handle.baseType = kZRSInt32TypeInfo;
    handle.bridgeType = kZRNullTypeInfo;
    ZRAutoRef<ZRTypeInfoRef> handleType;
    ASSERT_TRUE(ZRNamedForeignTypeInfoCreate(Name("test.Handle").Get(), &handle, handleType.Out()));

    // One question each: may a value of type source be used where target is expected?
    struct Case {
        const char* what;
        ZRTypeInfoRef source, target;
        bool conforms;
    };
    // Null fits optional targets only, and not even any accepts it. A foreign type conforms to its
    // bridge and back, so sint32 and uint32 conform to each other through number. Bool does not
    // reach number, and pointer, which has no bridge, does not reach sint64. Records conform by
    // identity and not by equal fields.
    const Case cases[] = {
        {"null to optional string", kZRNullTypeInfo, optionalString.Get(), true},
        {"null to string", kZRNullTypeInfo, kZRStringTypeInfo, false},
        {"null to any", kZRNullTypeInfo, kZRAnyTypeInfo, false},
        {"null to optional any", kZRNullTypeInfo, optionalAny.Get(), true},
        {"number to any", kZRNumberTypeInfo, kZRAnyTypeInfo, true},
        {"number to string", kZRNumberTypeInfo, kZRStringTypeInfo, false},
        {"number to optional number", kZRNumberTypeInfo, optionalNumber.Get(), true},
        {"alias of number to number", count.Get(), kZRNumberTypeInfo, true},
        {"number to alias of number", kZRNumberTypeInfo, count.Get(), true},
        {"derived custom to its base", derived.Get(), base.Get(), true},
        {"custom two levels down to the base", grandchild.Get(), base.Get(), true},
        {"base custom to the derived", base.Get(), derived.Get(), false},
        {"custom to any", derived.Get(), kZRAnyTypeInfo, true},
        {"record to itself", point.Get(), point.Get(), true},
        {"record to an equal record", point.Get(), samePoint.Get(), false},
        {"record to any", point.Get(), kZRAnyTypeInfo, true},
        {"in number to in any", takesNumber.Get(), takesAny.Get(), true},
        {"in any to in number", takesAny.Get(), takesNumber.Get(), false},
        {"out number to out any", givesNumber.Get(), givesAny.Get(), false},
        {"out any to out number", givesAny.Get(), givesNumber.Get(), true},
        {"inout number to inout any", swapsNumber.Get(), swapsAny.Get(), false},
        {"inout any to inout number", swapsAny.Get(), swapsNumber.Get(), false},
        {"in number to out number", takesNumber.Get(), givesNumber.Get(), false},
        {"result number to result any", returnsNumber.Get(), returnsAny.Get(), true},
        {"result any to result number", returnsAny.Get(), returnsNumber.Get(), false},
        {"handler to a different arity", takesNumber.Get(), returnsNumber.Get(), false},
        {"handler to number", takesNumber.Get(), kZRNumberTypeInfo, false},
        {"sint32 to number (its bridge)", kZRSInt32TypeInfo, kZRNumberTypeInfo, true},
        {"number to sint32 (its bridge)", kZRNumberTypeInfo, kZRSInt32TypeInfo, true},
        {"sint32 to uint32 (one bridge)", kZRSInt32TypeInfo, kZRUInt32TypeInfo, true},
        {"bool to number", kZRBoolTypeInfo, kZRNumberTypeInfo, false},
        {"string to sint32", kZRStringTypeInfo, kZRSInt32TypeInfo, false},
        {"pointer to number", kZRPointerTypeInfo, kZRNumberTypeInfo, false},
        {"pointer to sint64", kZRPointerTypeInfo, kZRSInt64TypeInfo, false},
        {"foreign to its base", handleType.Get(), kZRSInt32TypeInfo, true},
        {"base to the foreign type extending it", kZRSInt32TypeInfo, handleType.Get(), false},
        {"aggregate to proper list", pair.Get(), kZRProperListTypeInfo, true},
        {"proper list to aggregate (its bridge)", kZRProperListTypeInfo, pair.Get(), true},
        {"null to optional sint32", kZRNullTypeInfo, optionalSInt32.Get(), true},
        // A foreign value without a bridge fits the optional form of its own type, as a loop's
        // iterator does once its first step has stored a position.
        {"pointer to optional pointer", kZRPointerTypeInfo, optionalPointer.Get(), true},
        {"sint64 to optional pointer", kZRSInt64TypeInfo, optionalPointer.Get(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZRTypeInfoConforms(c.source, c.target), c.conforms);
        // A plain no is an answer and not a failure, so the false cases must leave no error
        // behind.
        EXPECT_FALSE(ZRErrorIsPending());
    }

    // A type that cannot be resolved fails with its error pending.
    ZRAutoRef<ZRTypeInfoRef> unbound;
    ASSERT_TRUE(ZRNamedTypeInfoCreate(Name("test.Unbound").Get(), unbound.Out()));
    // Here false means that there is no answer, although any accepts so much. A caller tells the
    // two kinds of false apart by the pending error.
    EXPECT_FALSE(ZRTypeInfoConforms(unbound.Get(), kZRAnyTypeInfo));
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
}

TEST(TypeInfo, ResolutionFollowsAliasesOptionalsAndBindings)
{
    ZRAutoRef<ZRTypeInfoRef> count;
    ASSERT_TRUE(ZRAliasTypeInfoCreate(Name("Count").Get(), kZRNumberTypeInfo, count.Out()));
    ZRAutoRef<ZRTypeInfoRef> optionalCount = Optional(count.Get());
    ZRResolvedTypeInfo resolved;
    // The path goes from the optional to the alias Count, on to the named number type and then to
    // its builtin. The optional is noted as a flag, the last named type on the way is kept in
    // namedType, and the end of the path in type.
    ASSERT_TRUE(ZRTypeInfoResolve(optionalCount.Get(), &resolved));
    EXPECT_TRUE(resolved.isOptional);
    EXPECT_EQ(resolved.namedType, kZRNumberTypeInfo);
    EXPECT_EQ(resolved.type, ZRNamedTypeInfoGetBoundTypeInfo(kZRNumberTypeInfo));

    ZRAutoRef<ZRTypeInfoRef> record = Record({});
    // The same structure is used again, so this also shows that the flag and the name from the
    // first call are overwritten. An unnamed record is its own end of the path.
    ASSERT_TRUE(ZRTypeInfoResolve(record.Get(), &resolved));
    EXPECT_FALSE(resolved.isOptional);
    EXPECT_EQ(resolved.namedType, nullptr);
    EXPECT_EQ(resolved.type, record.Get());
}

TEST(TypeInfo, Defaults)
{
    ZRAutoRef<ZRTypeInfoRef> count;
    ASSERT_TRUE(ZRAliasTypeInfoCreate(Name("Count").Get(), kZRNumberTypeInfo, count.Out()));
    ZRAutoRef<ZRTypeInfoRef> unbound;
    ASSERT_TRUE(ZRNamedTypeInfoCreate(Name("test.NoDefault").Get(), unbound.Out()));
    ZRAutoRef<ZRTypeInfoRef> record = Record({}), handler = Handler({}, kZRNullTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> optionalString = Optional(kZRStringTypeInfo);
    // A null expected value means that the type has no default, which differs from kZRNull, the
    // default of the null and optional types.
    struct Case {
        const char* what;
        ZRTypeInfoRef type;
        ZRValueRef expected;
    };
    const Case cases[] = {
        {"alias of number", count.Get(), kZRZero},
        {"any", kZRAnyTypeInfo, nullptr},
        {"null", kZRNullTypeInfo, kZRNull},
        {"optional string", optionalString.Get(), kZRNull},
        {"boolean", kZRBooleanTypeInfo, kZRFalse},
        {"name", kZRNameTypeInfo, kZREmptyName},
        {"string", kZRStringTypeInfo, kZREmptyString},
        {"data", kZRDataTypeInfo, kZREmptyData},
        {"array", kZRArrayTypeInfo, kZREmptyArray},
        {"list", kZRListTypeInfo, kZREmptyList},
        {"proper list", kZRProperListTypeInfo, kZREmptyProperList},
        {"record", record.Get(), nullptr},
        {"handler", handler.Get(), nullptr},
        {"error", kZRGenericErrorTypeInfo, nullptr},
        {"unbound named", unbound.Get(), nullptr},
    };
    // Defaults are compared by pointer, so the empty values have to be the shared constants and
    // not fresh empty objects.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ZRTypeInfoGetDefault(c.type), c.expected);
    }
    // The empty set is checked through its description, as the table has no constant to compare it
    // with.
    ZRValueRef emptySet = ZRTypeInfoGetDefault(kZRSetTypeInfo);
    ASSERT_NE(emptySet, nullptr);
    EXPECT_EQ(Describe(emptySet), "{}");

    // A binding that leads back to itself has no default, and asking does not hang.
    ZRAutoRef<ZRTypeInfoRef> loop;
    ASSERT_TRUE(ZRAliasTypeInfoCreate(Name("Loop").Get(), unbound.Get(), loop.Out()));
    // Closes the ring: Loop is an alias of test.NoDefault, which is now bound to Loop. Following
    // either of them never reaches a real type.
    ASSERT_TRUE(ZRNamedTypeInfoBind(unbound.Get(), loop.Get()));
    EXPECT_EQ(ZRTypeInfoGetDefault(loop.Get()), nullptr);
    // Opens the ring again and leaves the shared name unbound.
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(unbound.Get()));
}

TEST(TypeInfo, BaseChainsThatLoopEnd)
{
    ZRAutoRef<ZRTypeInfoRef> named;
    ASSERT_TRUE(ZRNamedTypeInfoCreate(Name("test.Looping").Get(), named.Out()));
    static constexpr ZRValueCustomCallbacks kCallbacks = {};
    ZRAutoRef<ZRTypeInfoRef> custom;
    // The base is the named type, and the next step binds that name to this very type, so climbing
    // from custom to its base arrives at custom again.
    ASSERT_TRUE(ZRCustomTypeInfoCreate(named.Get(), &kCallbacks, custom.Out()));
    ASSERT_TRUE(ZRNamedTypeInfoBind(named.Get(), custom.Get()));
    // String is nowhere on the ring, so the climb finds no match and has to notice by itself that
    // it must end.
    EXPECT_FALSE(ZRTypeInfoConforms(custom.Get(), kZRStringTypeInfo));
    // The name resolves to custom itself, so this holds without any climbing.
    EXPECT_TRUE(ZRTypeInfoConforms(custom.Get(), named.Get()));
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));
}

TEST(TypeInfo, RecordTypes)
{
    ZRAutoRef<ZRNameRef> x = Name("x"), y = Name("y");
    // The last entry with null members ends the list when the count is -1. With an explicit count
    // of 2 it is not reached, so both calls describe the same two fields.
    ZRRecordTypeFieldInfo fields[] = {{x.Get(), kZRNumberTypeInfo}, {y.Get(), kZRStringTypeInfo}, {nullptr, nullptr}};
    ZRAutoRef<ZRTypeInfoRef> first, second;
    ASSERT_TRUE(ZRRecordTypeInfoCreate(fields, 2, first.Out()));
    ASSERT_TRUE(ZRRecordTypeInfoCreate(fields, -1, second.Out()));
    // Equal fields still give two types, in contrast to handler types.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_TRUE(ZRTypeInfoIsRecord(first.Get()));
    EXPECT_EQ(ZRRecordTypeInfoGetFieldCount(second.Get()), 2u);
    EXPECT_EQ(ZRRecordTypeInfoGetFieldName(first.Get(), 1), y.Get());
    EXPECT_EQ(ZRRecordTypeInfoGetFieldType(first.Get(), 1), kZRStringTypeInfo);
    // The valid indexes are 0 and 1; one past the end gives null.
    EXPECT_EQ(ZRRecordTypeInfoGetFieldName(first.Get(), 2), nullptr);
    EXPECT_EQ(Describe(first.Get()).rfind("<type: unnamed[", 0), 0u);

    ZRAutoRef<ZRTypeInfoRef> named;
    ASSERT_TRUE(ZRNamedTypeInfoCreate(Name("test.Point").Get(), named.Out()));
    ASSERT_TRUE(ZRNamedTypeInfoBind(named.Get(), first.Get()));
    // The kind test looks at the named type itself and says no, while the field count follows the
    // binding and finds the two fields.
    EXPECT_FALSE(ZRTypeInfoIsRecord(named.Get()));
    EXPECT_EQ(ZRRecordTypeInfoGetFieldCount(named.Get()), 2u);
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));

    // Record types are not uniqued, so an attempt cannot be answered with one of the types made
    // above and has to allocate.
    ExpectCleanAllocationFailures([&] { return ZRRecordTypeInfoCreate(fields, 2, second.Out()); }, [] {});
}

TEST(TypeInfo, HandlerTypes)
{
    ZRAutoRef<ZRTypeInfoRef> a = Handler({{kZRNumberTypeInfo, kZRHandlerTypeFieldModeIn},
                                          {kZRStringTypeInfo, kZRHandlerTypeFieldModeOut}},
                                         kZRBooleanTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> b = Handler({{kZRNumberTypeInfo, kZRHandlerTypeFieldModeIn},
                                          {kZRStringTypeInfo, kZRHandlerTypeFieldModeOut}},
                                         kZRBooleanTypeInfo);
    // Equal parameters, modes and result give one shared object, so handler types can be compared
    // by pointer.
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_TRUE(ZRTypeInfoIsHandler(a.Get()));
    EXPECT_FALSE(ZRHandlerTypeInfoIsForeign(a.Get()));
    EXPECT_FALSE(ZRHandlerTypeInfoIsVariadic(a.Get()));
    EXPECT_EQ(ZRHandlerTypeInfoGetParameterCount(a.Get()), 2u);
    EXPECT_EQ(ZRHandlerTypeInfoGetParameterMode(a.Get(), 1), kZRHandlerTypeFieldModeOut);
    EXPECT_EQ(ZRHandlerTypeInfoGetParameterType(a.Get(), 1), kZRStringTypeInfo);
    // With two parameters, index 2 is just past the end and gives null.
    EXPECT_EQ(ZRHandlerTypeInfoGetParameterType(a.Get(), 2), nullptr);
    EXPECT_EQ(ZRHandlerTypeInfoGetReturnType(a.Get()), kZRBooleanTypeInfo);

    ZRHandlerTypeFieldInfo foreignParameters[] = {{kZRNumberTypeInfo, kZRHandlerTypeFieldModeIn}};
    ZRAutoRef<ZRTypeInfoRef> foreign;
    ASSERT_TRUE(ZRForeignHandlerTypeInfoCreate(foreignParameters, 1, kZRNullTypeInfo, foreign.Out()));
    EXPECT_TRUE(ZRHandlerTypeInfoIsForeign(foreign.Get()));
    // Being foreign is part of a handler type's identity: the same parameters and result give a
    // different object. The temporary lives until the comparison is done, so both objects exist at
    // the same time.
    EXPECT_NE(foreign.Get(), Handler({{kZRNumberTypeInfo, kZRHandlerTypeFieldModeIn}}, kZRNullTypeInfo).Get());

    // Because handler types are uniqued, this uses a signature not made earlier in the test, one
    // number in and any as the result. A type that already existed could be found without being
    // built.
    ExpectCleanAllocationFailures([&] { return ZRHandlerTypeInfoCreate(foreignParameters, 1, kZRAnyTypeInfo, b.Out()); },
                                  [] {});
}

// Handler types that take a handler of their own named type: comparing two such types meets the
// same question again inside itself, which is answered by the rest of the comparison.
TEST(TypeInfo, SelfReferringHandlerTypesConform)
{
    struct Case {
        const char* what;
        ZRTypeInfoRef extraA;  // a second parameter of each, or null for none
        ZRTypeInfoRef extraB;
        bool conforms;
    };
    const Case kCases[] = {
        {"same shape", nullptr, nullptr, true},
        {"same second parameter", kZRNumberTypeInfo, kZRNumberTypeInfo, true},
        {"second parameter differs", kZRNumberTypeInfo, kZRStringTypeInfo, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ZRAutoRef<ZRTypeInfoRef> a, b;
        // The same two names are used in each round, which works only because the round before
        // unbound both of them.
        ASSERT_TRUE(ZRNamedTypeInfoCreate(Name("test.VisitorA").Get(), a.Out()));
        ASSERT_TRUE(ZRNamedTypeInfoCreate(Name("test.VisitorB").Get(), b.Out()));
        // Makes a handler type whose first parameter is the named type it is about to be bound to,
        // with the extra parameter added only when there is one.
        auto handlerOf = [](ZRTypeInfoRef self, ZRTypeInfoRef extra) {
            return extra != nullptr ? Handler({{self, kZRHandlerTypeFieldModeIn}, {extra, kZRHandlerTypeFieldModeIn}},
                                              kZRNullTypeInfo)
                                    : Handler({{self, kZRHandlerTypeFieldModeIn}}, kZRNullTypeInfo);
        };
        // The temporary reference ends with this statement, so from here on the handler type is
        // kept by the binding, while it holds the named type in turn.
        ASSERT_TRUE(ZRNamedTypeInfoBind(a.Get(), handlerOf(a.Get(), c.extraA).Get()));
        ASSERT_TRUE(ZRNamedTypeInfoBind(b.Get(), handlerOf(b.Get(), c.extraB).Get()));
        // Whether A conforms to B depends on the first parameters, which ask the same thing again
        // and so do not decide it. The second parameters do: number against number says yes,
        // number against string says no.
        EXPECT_EQ(ZRTypeInfoConforms(a.Get(), b.Get()), c.conforms);
        // Asked in the opposite direction too, since an answer remembered from the first question
        // must not spoil this one.
        EXPECT_EQ(ZRTypeInfoConforms(b.Get(), a.Get()), c.conforms);
        // The handler types hold their named types: unbinding breaks the ring.
        ASSERT_TRUE(ZRNamedTypeInfoUnbind(a.Get()));
        ASSERT_TRUE(ZRNamedTypeInfoUnbind(b.Get()));
    }
}

TEST(TypeInfo, VariadicHandlerTypes)
{
    struct Case {
        // For a case that is not made, parameterCount and variadic are placeholders that the loop
        // skips.
        const char* what;
        std::vector<ZRHandlerTypeFieldInfo> parameters;
        int32_t count;  // -1: up to the null type
        bool made;
        uint32_t parameterCount;
        bool variadic;
    };
    const ZRHandlerTypeFieldInfo number = {kZRNumberTypeInfo, kZRHandlerTypeFieldModeIn};
    const ZRHandlerTypeFieldInfo rest = {kZRAnyTypeInfo, kZRHandlerTypeFieldModeVariadic};
    // The null type marks the end of a list passed with a count of -1.
    const ZRHandlerTypeFieldInfo end = {nullptr, kZRHandlerTypeFieldModeIn};
    // The variadic entry is not counted as a parameter: {number, number, rest} is passed with a
    // count of 3 and reports 2 parameters plus the variadic flag. It needs at least one parameter
    // before it and none after it.
    const Case cases[] = {
        {"variadic last", {number, number, rest}, 3, true, 2, true},
        {"variadic last, counted to the null type", {number, rest, end}, -1, true, 1, true},
        {"variadic only", {rest}, 1, false, 0, false},
        {"variadic first", {rest, number}, 2, false, 0, false},
        {"variadic in the middle", {number, rest, number}, 3, false, 0, false},
        {"no variadic", {number, number}, 2, true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRAutoRef<ZRTypeInfoRef> type;
        EXPECT_EQ(ZRHandlerTypeInfoCreate(c.parameters.data(), c.count, kZRNullTypeInfo, type.Out()), c.made);
        // Caught here so that the message can be compared and no error is carried over into the
        // next case.
        if (!c.made) {
            ZRAutoRef<ZRErrorRef> error;
            ASSERT_TRUE(ZRErrorCatch(error.Out()));
            EXPECT_STREQ(ZRStringGetCString(ZRErrorGetMessage(error.Get())),
                         "Variadic parameter cannot be first, and must be last");
            continue;
        }
        EXPECT_EQ(ZRHandlerTypeInfoGetParameterCount(type.Get()), c.parameterCount);
        EXPECT_EQ(ZRHandlerTypeInfoIsVariadic(type.Get()), c.variadic);
    }
    // The variadic mark is part of the signature.
    EXPECT_NE(Handler({number, rest}, kZRNullTypeInfo).Get(), Handler({number}, kZRNullTypeInfo).Get());
}

}  // namespace
