// The Java bridge without Java: calls fail (with an error only before initialisation), Java object
// values compare by reference, and JNI signatures are checked against handler types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/c_types.h"
#include "foundation/error.h"
#include "foundation/java.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"

namespace {

// Catching the error also clears it, so each call leaves nothing pending for the next check. The
// result is the name of the error's type, not its message, and an empty string means that no error
// was pending.
std::string PendingName()
{
    ZRAutoRef<ZRErrorRef> error;
    if (!ZRErrorCatch(error.Out()))
        return "";
    return ZRStringGetCString(ZRNameGetString(ZRNamedTypeInfoGetName(ZRValueGetTypeInfo(error.Get()))));
}

// Everything that depends on the bridge's mark, which is never cleared, in the order it is seen.
TEST(Java, CallsFailWithAnErrorOnlyBeforeInitialisation)
{
    // The entries are lambdas without captures, so the same table can be run once before and once
    // after initialisation.
    struct Call {
        const char* what;
        bool (*call)();
    };
    // The output variables are left unset on purpose: the calls are expected to fail, and nothing
    // reads them. The method id lookup returns a pointer, so its null is turned into false to fit
    // the table.
    const Call calls[] = {
        {"call", [] { return ZRJavaCallJNIMethod(nullptr, 1, nullptr, nullptr, 0); }},
        {"class name", [] {
             ZRStringRef name;
             return ZRJavaGetJObjectClassName(nullptr, &name);
         }},
        {"string from Java", [] {
             ZRStringRef string;
             return ZRJavaConvertJStringToStringRef(nullptr, &string);
         }},
        {"string to Java", [] {
             void* string;
             return ZRJavaConvertStringRefToJString(kZREmptyString, &string);
         }},
        {"data from Java", [] {
             ZRDataRef data;
             return ZRJavaConvertJByteArrayToDataRef(nullptr, &data);
         }},
        {"data to Java", [] {
             void* array;
             return ZRJavaConvertDataRefToJByteArray(nullptr, &array);
         }},
        {"method id", [] { return ZRJavaGetMethodId(kZREmptyString, kZREmptyString, kZREmptyString, 0) != nullptr; }},
    };
    ZRAutoRef<ZRValueRef> object;
    // Creating the value works without initialisation. The address of the variable itself merely
    // serves as a reference that is not null.
    ASSERT_TRUE(ZRJavaObjectCreate(&object, object.Out()));
    ZRAutoRef<ZRStringRef> description;
    EXPECT_FALSE(ZRValueCopyDescription(object.Get(), description.Out()));
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.call());
        // Fetching the name clears the error, so the next entry cannot pass on an error left over
        // from this one.
        EXPECT_EQ(PendingName(), "quorvane.java.JRENotSupported");
    }

    // Initialising twice must succeed both times. Finalising does not bring back the first state:
    // the calls below still fail without an error.
    EXPECT_TRUE(ZRJavaVMInitialize());
    EXPECT_TRUE(ZRJavaVMInitialize());
    ZRJavaVMFinalize();
    for (const Call& c : calls) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.call());
        EXPECT_FALSE(ZRErrorIsPending());
    }
    // The same object whose description failed above can now be described, though only by a fixed
    // text.
    ASSERT_TRUE(ZRValueCopyDescription(object.Get(), description.Out()));
    EXPECT_STREQ(ZRStringGetCString(description.Get()), "<java: not supported>");
}

TEST(Java, ObjectValuesCompareByReference)
{
    // The second creation must succeed as well, so callers need not know whether the type already
    // exists.
    ASSERT_TRUE(ZRJavaCreateJavaObjectTypeInfo());
    ASSERT_TRUE(ZRJavaCreateJavaObjectTypeInfo());
    EXPECT_EQ(ZRJavaGetObjectTypeInfo(), kZRJavaObjectTypeInfo);
    EXPECT_STREQ(ZRStringGetCString(ZRNameGetString(ZRNamedTypeInfoGetName(kZRJavaObjectTypeInfo))),
                 "com.quorvane.java.JavaObject");
    // Both variables hold 0 on purpose. If values were compared by what the references point at, a
    // and c would be equal; only their addresses tell them apart.
    int first = 0, second = 0;
    ZRAutoRef<ZRValueRef> a, b, c;
    ASSERT_TRUE(ZRJavaObjectCreate(&first, a.Out()));
    ASSERT_TRUE(ZRJavaObjectCreate(&first, b.Out()));
    ASSERT_TRUE(ZRJavaObjectCreate(&second, c.Out()));
    EXPECT_EQ(ZRJavaObjectGetObject(a.Get()), &first);
    EXPECT_EQ(ZRValueGetTypeInfo(a.Get()), kZRJavaObjectTypeInfo);
    EXPECT_TRUE(ZRValueIsEqualTo(a.Get(), b.Get()));
    EXPECT_EQ(ZRValueHash(a.Get()), ZRValueHash(b.Get()));
    EXPECT_FALSE(ZRValueIsEqualTo(a.Get(), c.Get()));
    ZRAutoRef<ZRValueRef> copy;
    ASSERT_TRUE(ZRValueCopy(a.Get(), copy.Out()));
    // Copying hands back the same value object, not a second one with the same reference.
    EXPECT_EQ(copy.Get(), a.Get());
}

TEST(Java, SignaturesMatchHandlerTypes)
{
    // Must come before the handler types below, which read kZRJavaObjectTypeInfo. It is repeated
    // here because this test may run without the one above.
    ASSERT_TRUE(ZRJavaCreateJavaObjectTypeInfo());
    // Builds a handler type from a list of in parameters. The variadic field, if wanted, goes last
    // and takes any type.
    auto handler = [](std::vector<ZRTypeInfoRef> parameters, ZRTypeInfoRef result, bool variadic = false) {
        std::vector<ZRHandlerTypeFieldInfo> fields;
        for (ZRTypeInfoRef type : parameters)
            fields.push_back({type, kZRHandlerTypeFieldModeIn});
        if (variadic)
            fields.push_back({kZRAnyTypeInfo, kZRHandlerTypeFieldModeVariadic});
        ZRAutoRef<ZRTypeInfoRef> type;
        EXPECT_TRUE(ZRForeignHandlerTypeInfoCreate(fields.data(), int32_t(fields.size()), result, type.Out()));
        return type;
    };
    ZRAutoRef<ZRTypeInfoRef> intDouble = handler({kZRSInt32TypeInfo, kZRDoubleTypeInfo}, kZRNullTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> takesObject = handler({kZRJavaObjectTypeInfo}, kZRSInt64TypeInfo);
    ZRAutoRef<ZRTypeInfoRef> makesObject = handler({kZRBoolTypeInfo}, kZRJavaObjectTypeInfo);
    ZRAutoRef<ZRTypeInfoRef> variadic = handler({kZRSInt32TypeInfo, kZRSInt32TypeInfo}, kZRNullTypeInfo, true);
    // The string type has no JNI counterpart here, so even a signature that names Java's own
    // String class is refused.
    ZRAutoRef<ZRTypeInfoRef> takesString = handler({kZRStringTypeInfo}, kZRNullTypeInfo);

    struct Case {
        const char* what;
        ZRTypeInfoRef type;
        const char* parameters;
        const char* result;
        // Selects how the signature is read. With kind 0 or 6 the first parameter is left out, so
        // (D) fits a handler taking an int and a double, while kind 1 needs (ID). Kind 4 accepts
        // even empty strings, and the negative kind accepts a wrong result.
        int32_t kind;
        bool matches;
    };
    // Most entries change one thing against a matching one, so a failure points at a single rule.
    // Surplus types, as in (IDJJ), are accepted, but too few, as in (I), are not.
    const Case cases[] = {
        {"int and double, kind 1", intDouble.Get(), "(ID)", "V", 1, true},
        {"kind 0 skips the int", intDouble.Get(), "(ID)", "V", 0, false},
        {"kind 0 with the double first", intDouble.Get(), "(D)", "V", 0, true},
        {"extra types are not read", intDouble.Get(), "(IDJJ)", "V", 1, true},
        {"too few types", intDouble.Get(), "(I)", "V", 1, false},
        {"a one-character signature has no types", intDouble.Get(), "(", "V", 1, false},
        {"wrong result", intDouble.Get(), "(ID)", "I", 1, false},
        {"empty result", intDouble.Get(), "(ID)", "", 7, false},
        {"kind 4 always matches", intDouble.Get(), "", "", 4, true},
        {"kind 9 checks the result", intDouble.Get(), "(ID)", "Z", 9, false},
        {"a negative kind checks no result", intDouble.Get(), "(ID)", "Z", -1, true},
        {"object as object", takesObject.Get(), "(Ljava/lang/String;)", "J", 1, true},
        {"object as array", takesObject.Get(), "([I)", "J", 1, true},
        {"object as array of objects", takesObject.Get(), "([[Ljava/lang/Object;)", "J", 1, true},
        {"object type without its end", takesObject.Get(), "(Ljava/lang/String)", "J", 1, false},
        {"object as int", takesObject.Get(), "(I)", "J", 1, false},
        {"unknown character", takesObject.Get(), "(Q)", "J", 1, false},
        {"kind 3 needs an object result", makesObject.Get(), "(Z)", "", 3, true},
        {"kind 3 with another result", takesObject.Get(), "(L;)", "", 3, false},
        {"kind 6 needs a void result", intDouble.Get(), "(D)", "", 6, true},
        {"kind 8 with another result", takesObject.Get(), "(L;)", "V", 8, false},
        {"variadic never matches", variadic.Get(), "(II)", "V", 1, false},
        {"a type without a code", takesString.Get(), "(Ljava/lang/String;)", "V", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZRAutoRef<ZRStringRef> parameters, result;
        ASSERT_TRUE(ZRStringCreateWithCString(c.parameters, parameters.Out()));
        ASSERT_TRUE(ZRStringCreateWithCString(c.result, result.Out()));
        EXPECT_EQ(ZRJavaCheckSignature(c.type, parameters.Get(), result.Get(), c.kind), c.matches);
        // A mismatch must raise this error and a match none. Reading the name also clears the
        // error before the next case.
        EXPECT_EQ(PendingName(), c.matches ? "" : "quorvane.java.BindingStringSignatureError");
    }
}

}  // namespace
