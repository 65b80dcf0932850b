// Type infos the value core and errors stand on: builtin named types, named binding, optional,
// alias and error types, and their uniquing.
#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"

namespace {

ZRAutoRef<ZRNameRef> Name(const char* text)
{
    ZRAutoRef<ZRNameRef> name;
    EXPECT_TRUE(ZRNameCreateWithNativeChars(text, uint32_t(std::char_traits<char>::length(text)), name.Out()));
    return name;
}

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
        ASSERT_TRUE(ZRTypeInfoIsNamed(c.type));
        EXPECT_TRUE(ZRNamedTypeInfoIsBound(c.type));
        EXPECT_EQ(ZRStringGetCString(ZRNameGetString(ZRNamedTypeInfoGetName(c.type))), std::string(c.name));
        EXPECT_EQ(Describe(c.type), "<type: " + std::string(c.name) + ">");
    }
    EXPECT_EQ(ZRValueGetTypeInfo(kZRNull), kZRNullTypeInfo);
    // One builtin object per kind.
    ZRAutoRef<ZRTypeInfoRef> a, b;
    ASSERT_TRUE(ZRBuiltinTypeInfoCreate(kZRValueTypeCodeString, a.Out()));
    ASSERT_TRUE(ZRBuiltinTypeInfoCreate(kZRValueTypeCodeString, b.Out()));
    EXPECT_EQ(a.Get(), b.Get());
    EXPECT_EQ(a.Get(), ZRNamedTypeInfoGetBoundTypeInfo(kZRStringTypeInfo));
}

TEST(TypeInfo, NamedTypesBindOnce)
{
    ZRAutoRef<ZRNameRef> name = Name("test.Widget"), upper = Name("TEST.WIDGET");
    ZRAutoRef<ZRTypeInfoRef> named, again, caseless;
    ASSERT_TRUE(ZRNamedTypeInfoCreate(name.Get(), named.Out()));
    ASSERT_TRUE(ZRNamedTypeInfoCreate(name.Get(), again.Out()));
    EXPECT_EQ(named.Get(), again.Get());
    EXPECT_FALSE(ZRNamedTypeInfoIsBound(named.Get()));

    ZRTypeInfoRef resolved = nullptr;
    EXPECT_FALSE(ZRNamedTypeInfoResolve(named.Get(), &resolved));
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_STREQ(ZRStringGetCString(ZRErrorGetMessage(error.Get())), "Can't resolve typeinfo: not bound");
    EXPECT_FALSE(ZRNamedTypeInfoUnbind(named.Get()));
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_STREQ(ZRStringGetCString(ZRErrorGetMessage(error.Get())), "Can't unbind typeinfo: not bound");

    ZRTypeInfoRef number = ZRNamedTypeInfoGetBoundTypeInfo(kZRNumberTypeInfo);
    ASSERT_TRUE(ZRNamedTypeInfoBind(named.Get(), number));
    EXPECT_FALSE(ZRNamedTypeInfoBind(named.Get(), number));
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRGenericErrorTypeInfo);
    std::string message = ZRStringGetCString(ZRErrorGetMessage(error.Get()));
    EXPECT_EQ(message.rfind("Can't bind typeinfo test.Widget: already bound to <type: unnamed[", 0), 0u) << message;
    ASSERT_TRUE(ZRNamedTypeInfoResolve(named.Get(), &resolved));
    EXPECT_EQ(resolved, number);
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));
    EXPECT_FALSE(ZRNamedTypeInfoIsBound(named.Get()));
}

TEST(TypeInfo, OptionalAliasAndErrorTypes)
{
    ZRAutoRef<ZRTypeInfoRef> optional, twice;
    ASSERT_TRUE(ZROptionalTypeInfoCreate(kZRStringTypeInfo, optional.Out()));
    ASSERT_TRUE(ZROptionalTypeInfoCreate(optional.Get(), twice.Out()));
    EXPECT_EQ(optional.Get(), twice.Get());
    EXPECT_EQ(ZROptionalTypeInfoGetBaseTypeInfo(optional.Get()), kZRStringTypeInfo);
    EXPECT_EQ(Describe(optional.Get()).rfind("<type: optional unnamed[", 0), 0u);

    ZRAutoRef<ZRNameRef> name = Name("Count");
    ZRAutoRef<ZRTypeInfoRef> alias, alias2;
    ASSERT_TRUE(ZRAliasTypeInfoCreate(name.Get(), kZRNumberTypeInfo, alias.Out()));
    ASSERT_TRUE(ZRAliasTypeInfoCreate(name.Get(), kZRNumberTypeInfo, alias2.Out()));
    EXPECT_EQ(alias.Get(), alias2.Get());
    EXPECT_TRUE(ZRTypeInfoIsAlias(alias.Get()));
    EXPECT_EQ(ZRAliasTypeInfoGetTarget(alias.Get()), kZRNumberTypeInfo);

    ZRAutoRef<ZRNameRef> errorName = Name("test.Failure"), domain = Name("test");
    ZRAutoRef<ZRTypeInfoRef> errorType;
    ASSERT_TRUE(ZRNamedErrorTypeInfoCreate(errorName.Get(), domain.Get(), ZRSTR("failed: %{why}"), errorType.Out()));
    EXPECT_TRUE(ZRTypeInfoIsNamed(errorType.Get()));
    EXPECT_FALSE(ZRTypeInfoIsError(errorType.Get()));
    EXPECT_TRUE(ZRTypeInfoIsError(ZRNamedTypeInfoGetBoundTypeInfo(errorType.Get())));
    EXPECT_EQ(ZRErrorTypeInfoGetDomain(errorType.Get()), domain.Get());
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCreateS(error.Out(), errorType.Get(), "why", ZRSTR("no disk"), nullptr));
    EXPECT_STREQ(ZRStringGetCString(ZRErrorGetMessage(error.Get())), "failed: no disk");
    EXPECT_EQ(ZRErrorGetDomain(error.Get()), domain.Get());
    // Creating the same named error type again fails: the name is already bound.
    ZRAutoRef<ZRTypeInfoRef> duplicate;
    EXPECT_FALSE(ZRNamedErrorTypeInfoCreate(errorName.Get(), domain.Get(), ZRSTR("other"), duplicate.Out()));
    ZRErrorReset();
}

}  // namespace
