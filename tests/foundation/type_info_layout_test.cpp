// The libffi data of type infos: one call interface per handler type whatever ABI number is asked
// for, C library functions called through it (scalars, doubles and a structure result), and the
// errors of types that cannot be laid out.
#include <gtest/gtest.h>

#include <ffi.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/c_types.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"

namespace {

// Builds handler types, asks each for its libffi call interface, and checks that interface by its
// address, by its fields, or by calling real C functions through it. ForeignHandler turns a plain
// list of types into a foreign handler type with in parameters only, and CallInterface fetches the
// ffi_cif that the tests then inspect or hand to ffi_call. The last test expects the layout
// request itself to fail and examines the error left pending. The tests do not free the ffi_cif
// they receive.
ZRAutoRef<ZRTypeInfoRef> ForeignHandler(std::vector<ZRTypeInfoRef> parameters, ZRTypeInfoRef result)
{
    std::vector<ZRHandlerTypeFieldInfo> fields;
    for (ZRTypeInfoRef type : parameters)
        fields.push_back({type, kZRHandlerTypeFieldModeIn});
    ZRAutoRef<ZRTypeInfoRef> type;
    EXPECT_TRUE(ZRForeignHandlerTypeInfoCreate(fields.data(), int32_t(fields.size()), result, type.Out()));
    return type;
}

// The default of 1 does not influence the result: the first test gets the same pointer for 1, 2
// and -7. The local starts as null so that a request that stores nothing is returned as null.
ffi_cif* CallInterface(ZRTypeInfoRef type, int32_t abi = 1)
{
    void* callInterface = nullptr;
    EXPECT_TRUE(ZRHandlerTypeInfoGetLayoutType(type, abi, &callInterface));
    return static_cast<ffi_cif*>(callInterface);
}

TEST(TypeInfoLayout, OneCallInterfacePerHandlerType)
{
    ZRAutoRef<ZRTypeInfoRef> type = ForeignHandler({kZRCSIntTypeInfo}, kZRCSIntTypeInfo);
    ffi_cif* first = CallInterface(type.Get(), 1);
    // Stops the test here on null, because the fields are read through this pointer below.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CallInterface(type.Get(), 1), first);
    EXPECT_EQ(CallInterface(type.Get(), 2), first);
    EXPECT_EQ(CallInterface(type.Get(), -7), first);
    EXPECT_EQ(first->abi, FFI_DEFAULT_ABI);
    EXPECT_EQ(first->nargs, 1u);

    // Through a named type bound to the handler type.
    ZRAutoRef<ZRNameRef> name;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("test.AbsSignature", 17, name.Out()));
    ZRAutoRef<ZRTypeInfoRef> named;
    ASSERT_TRUE(ZRNamedTypeInfoCreate(name.Get(), named.Out()));
    ASSERT_TRUE(ZRNamedTypeInfoBind(named.Get(), type.Get()));
    EXPECT_EQ(CallInterface(named.Get()), first);
    // A name stands for one shared named type, so a binding left behind would be met by later code
    // that binds the same name.
    ASSERT_TRUE(ZRNamedTypeInfoUnbind(named.Get()));
}

TEST(TypeInfoLayout, LibcFunctionsCalledThroughTheCallInterface)
{
    ZRAutoRef<ZRTypeInfoRef> absType = ForeignHandler({kZRCSIntTypeInfo}, kZRCSIntTypeInfo);
    int argument = -42;
    void* arguments[] = {&argument};
    // libffi widens an integer result narrower than ffi_arg to a full ffi_arg, so a plain int
    // could be too small a buffer. The value is cut back to int after the call.
    ffi_arg result = 0;
    // std::abs is overloaded; the cast picks the int version, which has to match the signature
    // described by absType.
    ffi_call(CallInterface(absType.Get()), FFI_FN(static_cast<int (*)(int)>(std::abs)), &result, arguments);
    EXPECT_EQ(int(result), 42);

    ZRAutoRef<ZRTypeInfoRef> powType = ForeignHandler({kZRDoubleTypeInfo, kZRDoubleTypeInfo}, kZRDoubleTypeInfo);
    // A double comes back at its own size, so it needs no widened buffer as the int result does. 2
    // to the power 10 is exactly 1024, which allows an exact comparison.
    double base = 2, exponent = 10, power = 0;
    void* powArguments[] = {&base, &exponent};
    ffi_call(CallInterface(powType.Get()), FFI_FN(static_cast<double (*)(double, double)>(std::pow)), &power,
             powArguments);
    EXPECT_EQ(power, 1024.0);

    // A structure result: div_t is {int quot; int rem;}, the aggregate "EE".
    ZRAutoRef<ZRTypeInfoRef> quotient;
    ASSERT_TRUE(ZRAggregateTypeInfo("EE", quotient.Out()));
    ZRAutoRef<ZRTypeInfoRef> divType = ForeignHandler({kZRCSIntTypeInfo, kZRCSIntTypeInfo}, quotient.Get());
    int numerator = 17, denominator = 5;
    void* divArguments[] = {&numerator, &denominator};
    // The structure is written straight into this buffer: 17 = 3 * 5 + 2 gives quot 3 and rem 2.
    std::div_t division = {};
    ffi_call(CallInterface(divType.Get()), FFI_FN(static_cast<std::div_t (*)(int, int)>(std::div)), &division,
             divArguments);
    EXPECT_EQ(division.quot, 3);
    EXPECT_EQ(division.rem, 2);
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(quotient.Get());
    ZRAutoRef<ZRValueRef> list;
    // Reads the same bytes back through the descriptor of the aggregate, so the layout used for
    // the call and the one used for import are checked against each other.
    ASSERT_TRUE(descriptor->importValue(descriptor, &division, false, list.Out()));
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRValueCopyDescription(list.Get(), text.Out()));
    EXPECT_STREQ(ZRStringGetCString(text.Get()), "[3, 2]");
}

TEST(TypeInfoLayout, ValuesPassAsPointersAndNullReturnsNothing)
{
    ZRHandlerTypeFieldInfo fields[] = {{kZRStringTypeInfo, kZRHandlerTypeFieldModeIn},
                                       {kZRSInt32TypeInfo, kZRHandlerTypeFieldModeOut}};
    ZRAutoRef<ZRTypeInfoRef> type;
    ASSERT_TRUE(ZRHandlerTypeInfoCreate(fields, 2, kZRNullTypeInfo, type.Out()));
    ffi_cif* callInterface = CallInterface(type.Get());
    ASSERT_NE(callInterface, nullptr);
    EXPECT_EQ(callInterface->rtype, &ffi_type_void);
    EXPECT_EQ(callInterface->arg_types[0], &ffi_type_pointer);
    EXPECT_EQ(callInterface->arg_types[1], &ffi_type_pointer);  // out: passed by address

    ZRAutoRef<ZRTypeInfoRef> returnsString;
    // The count of 1 takes just the string from the array above, leaving the out parameter aside.
    ASSERT_TRUE(ZRHandlerTypeInfoCreate(fields, 1, kZRStringTypeInfo, returnsString.Out()));
    EXPECT_EQ(CallInterface(returnsString.Get())->rtype, &ffi_type_pointer);
}

TEST(TypeInfoLayout, UnboundTypesCannotBeLaidOut)
{
    ZRAutoRef<ZRNameRef> name;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("test.Later", 10, name.Out()));
    ZRAutoRef<ZRTypeInfoRef> later;
    ASSERT_TRUE(ZRNamedTypeInfoCreate(name.Get(), later.Out()));
    struct Case {
        const char* what;
        std::vector<ZRTypeInfoRef> parameters;
        ZRTypeInfoRef result;
    };
    const Case cases[] = {
        {"unbound parameter", {kZRSInt32TypeInfo, later.Get()}, kZRNullTypeInfo},
        {"unbound result", {}, later.Get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Making a handler type over an unbound type succeeds; the missing binding matters only
        // when the layout is asked for.
        ZRAutoRef<ZRTypeInfoRef> type = ForeignHandler(c.parameters, c.result);
        void* callInterface = nullptr;
        EXPECT_FALSE(ZRHandlerTypeInfoGetLayoutType(type.Get(), 1, &callInterface));
        ZRAutoRef<ZRErrorRef> error;
        ASSERT_TRUE(ZRErrorCatch(error.Out()));
        EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZRUnboundTypeErrorTypeInfo);
        // A failed request must leave the caller's pointer as it was, here null.
        EXPECT_EQ(callInterface, nullptr);
    }

    // An empty structure is no type libffi can pass.
    ZRAutoRef<ZRTypeInfoRef> empty;
    ASSERT_TRUE(ZRAggregateTypeInfo("", empty.Out()));
    // This type can also be created without error, and fails at the same later point, but with the
    // general libffi message instead of the unbound type error.
    ZRAutoRef<ZRTypeInfoRef> type = ForeignHandler({empty.Get()}, kZRNullTypeInfo);
    void* callInterface = nullptr;
    EXPECT_FALSE(ZRHandlerTypeInfoGetLayoutType(type.Get(), 1, &callInterface));
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_STREQ(ZRStringGetCString(ZRErrorGetMessage(error.Get())), "unexpected libffi failure");
}

}  // namespace
