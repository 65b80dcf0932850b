// Objective-C types without a runtime: object values with null identifiers, the identifier types
// and their conversions, and delegates that cannot be made.
#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/objc.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "foundation/value.h"

namespace {

// The characters are copied into a std::string, so the result outlives the description released on
// return. A failed description is reported and gives an empty string.
std::string Describe(ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRValueCopyDescription(value, text.Out()));
    return text ? ZRStringGetCString(text.Get()) : "";
}

TEST(Objc, ObjectsHaveNullIdentifiers)
{
    // This address only serves as a non-null pointer to pass in as an identifier; the expectations
    // below show that it is not kept.
    int anything = 0;
    // The three ways of handing over an identifier share one signature, so a single loop can hold
    // them to the same result.
    bool (*creators[])(void*, ZRValueRef*) = {ZRObjcObjectCreateWithId, ZRObjcObjectCreateWithRetainedId,
                                             ZRObjcObjectCreateWithAutoreleasedId};
    for (auto create : creators) {
        ZRAutoRef<ZRValueRef> object;
        ASSERT_TRUE(create(&anything, object.Out()));
        EXPECT_EQ(ZRValueGetTypeInfo(object.Get()), kZRObjcObjectTypeInfo);
        EXPECT_EQ(ZRObjcObjectGetId(object.Get()), nullptr);
        EXPECT_EQ(ZRObjcObjectGetRetainedId(object.Get()), nullptr);
        EXPECT_EQ(ZRObjcObjectGetAutoreleasedId(object.Get()), nullptr);
        EXPECT_EQ(Describe(object.Get()), "<objc object (nil)>");
    }
    ZRAutoRef<ZRValueRef> a, b;
    ASSERT_TRUE(ZRObjcObjectCreateWithId(&anything, a.Out()));
    ASSERT_TRUE(ZRObjcObjectCreateWithId(nullptr, b.Out()));
    // One object was made from a real address and the other from null, yet they are equal, since
    // both end up with a null identifier.
    EXPECT_TRUE(ZRValueIsEqualTo(a.Get(), b.Get()));

    ZRAutoRef<ZRValueRef> proxy(ZRObjcObjectCreateActionProxy(nullptr, nullptr));
    // The proxy is returned directly instead of through an output parameter, so null is the sign
    // of failure here.
    ASSERT_NE(proxy.Get(), nullptr);
    EXPECT_EQ(ZRObjcObjectGetActionProxySelector(proxy.Get()), nullptr);
}

TEST(Objc, IdentifierTypes)
{
    struct Case {
        ZRTypeInfoRef type;
        ZRTypeInfoRef (*getter)();
        const char* name;
        const char* description;
    };
    const Case cases[] = {
        {kZRObjcIdTypeInfo, ZRObjcIdTypeInfo, "com.quorvane.objc.Id", "<objc id (nil)>"},
        {kZRObjcRetainedIdTypeInfo, ZRObjcRetainedIdTypeInfo, "com.quorvane.objc.RetainedId",
         "<objc retained id (nil)>"},
        {kZRObjcAutoreleasedIdTypeInfo, ZRObjcAutoreleasedIdTypeInfo, "com.quorvane.objc.AutoreleasedId",
         "<objc autoreleased id (nil)>"},
    };
    ZRAutoRef<ZRValueRef> object;
    ASSERT_TRUE(ZRObjcObjectCreateWithId(nullptr, object.Out()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The getter and the global must give the same pointer, so that types can be compared by
        // identity whichever way they were obtained.
        EXPECT_EQ(c.getter(), c.type);
        EXPECT_STREQ(ZRStringGetCString(ZRNameGetString(ZRNamedTypeInfoGetName(c.type))), c.name);
        const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(c.type);
        EXPECT_EQ(descriptor->size, sizeof(void*));
        EXPECT_EQ(descriptor->bridgeType, kZRObjcObjectTypeInfo);

        // The variable starts with its own address, so the null found afterwards proves that the
        // export wrote to it.
        void* pointer = &pointer;
        ASSERT_TRUE(descriptor->exportValue(descriptor, object.Get(), false, &pointer));
        EXPECT_EQ(pointer, nullptr);
        ZRAutoRef<ZRValueRef> imported;
        // It is made non-null again so that the import is given a real address and must still
        // produce a null identifier.
        pointer = &pointer;
        ASSERT_TRUE(descriptor->importValue(descriptor, &pointer, false, imported.Out()));
        EXPECT_EQ(ZRObjcObjectGetId(imported.Get()), nullptr);

        ZRAutoRef<ZRForeignValueRef> boxed;
        ASSERT_TRUE(ZRForeignValueExport(c.type, object.Get(), boxed.Out()));
        // The boxed value describes itself by its identifier type, not with the text of the object
        // it was exported from.
        EXPECT_EQ(Describe(boxed.Get()), c.description);
        // Values of the identifier types conform to the object type through their bridge.
        EXPECT_TRUE(ZRTypeInfoConforms(c.type, kZRObjcObjectTypeInfo));
    }
}

TEST(Objc, DelegatesCannotBeMade)
{
    // One check after the four calls is enough to show that this variable still holds no object.
    ZRValueRef delegate = nullptr;
    EXPECT_FALSE(ZRObjcCreateDelegate(kZREmptyString, nullptr, &delegate));
    EXPECT_FALSE(ZRObjcCreateDelegateWithContext(kZREmptyString, nullptr, kZRNull, &delegate));
    EXPECT_FALSE(ZRObjcCreateInformalDelegate(nullptr, nullptr, &delegate));
    EXPECT_FALSE(ZRObjcCreateInformalDelegateWithContext(nullptr, nullptr, kZRNull, &delegate));
    EXPECT_EQ(delegate, nullptr);
    // A refused delegate is a plain false, not an error, so a caller must not expect one to be
    // pending.
    EXPECT_FALSE(ZRErrorIsPending());
}

}  // namespace
