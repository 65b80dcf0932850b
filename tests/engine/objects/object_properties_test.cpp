// Property access on objects: the row an object's table chain gives a request, the errors of a
// missing row or accessor, keyed rows, and the typed readers and writers.
#include <gtest/gtest.h>

#include <string>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "object_fixture.h"
#include "objects/property_table.h"

namespace {

using Target = const ZRKeyedObjectTarget&;

void GetVisible(ZRExecContext&, Target target, bool& out)
{
    out = target.GetObject()->GetFlag(kZRObjectFlagVisible);
}
void SetVisible(ZRExecContext&, Target target, bool value)
{
    target.GetObject()->SetFlag(value, kZRObjectFlagVisible);
}
void GetTextSize(ZRExecContext&, Target target, uint32_t& out)
{
    out = target.GetObject()->GetTextSize();
}
void SetTextSize(ZRExecContext&, Target target, uint32_t value)
{
    // The accessor works in 32 bits while the object stores 16, so the cast keeps only the low
    // half of the value.
    target.GetObject()->SetTextSize(uint16_t(value));
}
void GetEffectiveTextSize(ZRExecContext&, Target target, uint32_t& out)
{
    uint16_t own = target.GetObject()->GetTextSize();
    // A stored size of 0 means the object has none of its own, so the effective size falls back to
    // 12.
    out = own != 0 ? own : 12;
}
void GetAltId(ZRExecContext&, Target target, int32_t& out)
{
    out = target.GetObject()->GetAltId();
}
void SetAltId(ZRExecContext&, Target target, int32_t value)
{
    // The Int16 row limits the value before this runs: TypedReadersAndWriters sends 40000, and the
    // stored 300 stays as it was.
    target.GetObject()->SetAltId(uint16_t(value));
}
// The key it was asked with, as the value.
void GetKey(ZRExecContext&, Target target, ZRStringRef& out)
{
    // The result is handed over as an owned reference, so the string is retained here and the name
    // keeps its own.
    out = static_cast<ZRStringRef>(ZRValueRetain(ZRNameGetString(target.key)));
}
void GetPart(ZRExecContext&, Target target, uint32_t& out)
{
    out = target.GetPart();
}
// Fails the way a getter that cannot answer does.
void GetNotHandled(ZRExecContext& context, Target, bool&)
{
    // Nothing is written to the output; the status alone tells the caller that the read failed.
    context.SetStatus(kZRExecStatusNotHandled);
}

constexpr ZRPropertyCode kAltId = ZRPropertyCode(700);  // a code of the test's own
constexpr ZRPropertyCode kPart = ZRPropertyCode(701);
constexpr ZRPropertyCode kBroken = ZRPropertyCode(702);

// The second column separates the plain and effective rows of one code, so text size appears twice
// with different getters. An empty setter makes a row read only. The text style row is the keyed
// one, reached only when a request carries a key.
constexpr ZRPropertyInfo kRows[] = {
    {kZRPropertyVisible, false, kZRPropertyTypeBool, {}, GetVisible, SetVisible},
    {kZRPropertyTextSize, false, kZRPropertyTypeUInt16, {}, GetTextSize, SetTextSize, true},
    {kZRPropertyTextSize, true, kZRPropertyTypeUInt16, {}, GetEffectiveTextSize, {}, true},
    {kZRPropertyTextStyle, false, kZRPropertyTypeString, {}, GetKey, {}, false, true},
    {kZRPropertyLongId, false, kZRPropertyTypeUInt32, {}, GetPart, {}},
    {kAltId, false, kZRPropertyTypeInt16, {}, GetAltId, SetAltId},
    {kPart, false, kZRPropertyTypeUInt32, {}, GetPart, {}},
    {kBroken, false, kZRPropertyTypeBool, {}, GetNotHandled, {}},
};
// The first member links to the general object table, which is searched when these rows have no
// answer. The row count comes from the array, so added rows are picked up without a further
// change.
constinit const ZRPropertyTable kTable = {&kZRObjectPropertyTable, uint32_t(std::size(kRows)), kRows};

class PropertyObject : public TestObject {
public:
    const ZRPropertyTable* GetPropertyTable() const override { return &kTable; }
};

class ObjectProperties : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // The error list is global, so it is emptied before and after each test to keep one test's
        // errors out of another's comparison.
        ZRErrorListClear(&ZRexecerrors);
        m_object = new PropertyObject;
    }
    void TearDown() override
    {
        delete m_object;
        ZRErrorListClear(&ZRexecerrors);
        ObjectTest::TearDown();
    }
    static std::string Errors()
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
        return ZRStringGetCString(text.Get());
    }

    PropertyObject* m_object = nullptr;
};

TEST_F(ObjectProperties, MissingRowOrAccessor)
{
    ZRExecContext context;
    ZRExecValue value;
    // A recognisable value is placed first, so the checks below can prove that a failed read
    // leaves it untouched.
    ZRExecValueSetInt(value, 77);
    context.SetLineAndColumn(5, 6);
    EXPECT_FALSE(m_object->GetProperty(context, 0, ZRPropertyCode(9999), nullptr, false, value));
    EXPECT_EQ(Errors(), "348,0,0");
    EXPECT_EQ(value.m_type, kZRExecValueTypeInt);
    EXPECT_EQ(value.m_int, 77);
    // A missing row is reported by the return value and the error list, while the context status
    // stays normal. The typed readers behave differently, as FailedReadsFailTheContext shows.
    EXPECT_EQ(context.GetStatus(), kZRExecStatusNormal);

    // Without this the first error would still be in the text compared next.
    ZRErrorListClear(&ZRexecerrors);
    ZRExecValueSetUInt(value, 5);
    // This row exists but has no setter, which gives a different error, 361, from the 348 of an
    // unknown code.
    EXPECT_FALSE(m_object->SetProperty(context, 0, kZRPropertyLongId, nullptr, false, value));
    EXPECT_EQ(Errors(), "361,0,0");
    EXPECT_EQ(context.GetStatus(), kZRExecStatusNormal);

    // A getter that leaves the message unhandled fails the read.
    ZRExecValue out;
    EXPECT_FALSE(m_object->GetProperty(context, 0, kBroken, nullptr, false, out));
    EXPECT_EQ(out.m_type, kZRExecValueTypeNone);
}

TEST_F(ObjectProperties, KeysPartsAndEffectiveRows)
{
    ZRExecContext context;
    ZRExecValue value;
    // The key travels from the request into the target and back out through GetKey, so the value
    // equals the key.
    ASSERT_TRUE(m_object->GetProperty(context, 0, kZRPropertyTextStyle, ZRNAME("bold"), false, value));
    ZRStringRef text;
    // The conversion gives this test its own reference, which it must release before the variable
    // is used again.
    ASSERT_TRUE(context.ConvertExecValue(value, kZRExecValueTypeStringRef, &text));
    EXPECT_STREQ(ZRStringGetCString(text), "bold");
    ZRValueRelease(text);

    // An empty key is no key: the object table's unkeyed textstyle row answers (no own style).
    ASSERT_TRUE(m_object->GetProperty(context, 0, kZRPropertyTextStyle, kZREmptyName, false, value));
    ASSERT_TRUE(context.ConvertExecValue(value, kZRExecValueTypeStringRef, &text));
    EXPECT_STREQ(ZRStringGetCString(text), "");
    ZRValueRelease(text);
    EXPECT_EQ(Errors(), "");

    uint32_t part = 0;
    // The part number passed to the call reaches the getter unchanged through the target.
    EXPECT_TRUE(m_object->GetUnsignedProp(context, 1234, kPart, false, &part));
    EXPECT_EQ(part, 1234u);

    uint32_t size = 0;
    // Both rows read one stored size. At 0 the plain row gives 0 and the effective row 12; once 18
    // is stored, the effective row gives 18 as well.
    EXPECT_TRUE(m_object->GetUnsignedProp(context, 0, kZRPropertyTextSize, false, &size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(m_object->GetUnsignedProp(context, 0, kZRPropertyTextSize, true, &size));
    EXPECT_EQ(size, 12u);
    EXPECT_TRUE(m_object->SetUnsignedProp(context, 0, kZRPropertyTextSize, false, 18));
    EXPECT_TRUE(m_object->GetUnsignedProp(context, 0, kZRPropertyTextSize, true, &size));
    EXPECT_EQ(size, 18u);
    // The effective row has no setter.
    EXPECT_FALSE(m_object->SetUnsignedProp(context, 0, kZRPropertyTextSize, true, 20));
}

TEST_F(ObjectProperties, TypedReadersAndWriters)
{
    ZRExecContext context;
    bool visible = false;
    EXPECT_TRUE(m_object->GetBooleanProp(context, 0, kZRPropertyVisible, false, &visible));
    // A new object starts out visible, so the write below makes a real change.
    EXPECT_TRUE(visible);
    EXPECT_TRUE(m_object->SetBooleanProp(context, 0, kZRPropertyVisible, false, false));
    EXPECT_FALSE(m_object->GetFlag(kZRObjectFlagVisible));

    // The text is converted to a number because the row is an integer one, so reading it back as
    // an integer gives 300.
    EXPECT_TRUE(m_object->SetStringProp(context, 0, kAltId, false, ZRSTR("300")));
    int32_t altId = 0;
    EXPECT_TRUE(m_object->GetIntegerProp(context, 0, kAltId, false, &altId));
    EXPECT_EQ(altId, 300);

    // 40000 is above 32767, the largest signed 16-bit value, so the write fails with error 453 and
    // the setter leaves the earlier 300 in place.
    EXPECT_FALSE(m_object->SetIntegerProp(context, 0, kAltId, false, 40000));
    EXPECT_EQ(context.GetStatus(), kZRExecStatusError);
    EXPECT_EQ(Errors(), "453,0,0");
    EXPECT_EQ(m_object->GetAltId(), 300);
}

TEST_F(ObjectProperties, FailedReadsFailTheContext)
{
    struct Case {
        const char* what;
        ZRPropertyCode code;
    };
    const Case kCases[] = {{"unknown code", ZRPropertyCode(9999)}, {"unhandled getter", kBroken}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A fresh context for each case keeps the error status of the first from making the second
        // pass by itself.
        ZRExecContext context;
        // The flag starts as true so that a failed read which wrote false would be noticed.
        bool flag = true;
        EXPECT_FALSE(m_object->GetBooleanProp(context, 0, c.code, false, &flag));
        EXPECT_TRUE(flag);
        // Both kinds of failure end in the error status, including the getter that itself only set
        // the not handled status.
        EXPECT_EQ(context.GetStatus(), kZRExecStatusError);
    }
}

}  // namespace
