// Integer properties the controls keep in fields narrower than a script's number (16-bit sizes and
// margins, the bytes of the border width, shadow offset, menu mouse button and mnemonic): a value
// past what the field holds is clamped to its nearest end, never kept as its low bits, and a
// negative one where only a size makes sense reads back as 0.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "controls/button.h"
#include "controls/field.h"
#include "controls/graphic.h"
#include "controls/scrollbar.h"
#include "engine/objects/object_fixture.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "runtime/engine_names.h"
#include "syntax/property_code.h"

namespace {

class IntegerPropertyRange : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ASSERT_TRUE(ZREngineCreateNames());
    }
    void TearDown() override
    {
        ZRErrorListClear(&ZRexecerrors);
        ZREngineReleaseNames();
        ObjectTest::TearDown();
    }

    // The property as text, or "(failed)".
    static std::string Get(ZRObject& object, ZRPropertyCode code)
    {
        ZRExecContext context;
        ZRExecValue value;
        if (!object.GetProperty(context, 0, code, nullptr, false, value))
            return "(failed)";
        ZRAutoRef<ZRValueRef> boxed;
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(context.ExecValueToValueRef(value, boxed.Out()));
        EXPECT_TRUE(context.ConvertToString(boxed.Get(), text.Out()));
        uint32_t length;
        const char* chars = ZRStringGetNativeCharPtrAndLength(text.Get(), &length);
        return std::string(chars, length);
    }
    // Sets the property from text; false when the store or the setter failed.
    static bool Set(ZRObject& object, ZRPropertyCode code, const char* text)
    {
        ZRExecContext context;
        ZRExecValue value;
        ZRExecValueSetWithValueRef(value, ZRRetain(ZRSTR(text)));
        return object.SetProperty(context, 0, code, nullptr, false, value) && !context.HasError();
    }

    struct Case {
        ZRPropertyCode code;
        const char* value;
        const char* expected;
    };
    static void Check(ZRObject& object, std::initializer_list<Case> cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << " to " << c.value);
            ASSERT_TRUE(Set(object, c.code, c.value));
            EXPECT_EQ(Get(object, c.code), c.expected);
        }
    }
};

TEST_F(IntegerPropertyRange, GraphicSizesClampToTheirSixteenBits)
{
    ZRGraphic graphic;
    graphic.SetRect(ZRRectangle{10, 10, 100, 100});
    Check(graphic, {
                       {kZRPropertyLineSize, "-1", "0"},
                       {kZRPropertyLineSize, "70000", "65535"},
                       {kZRPropertyLineSize, "300", "300"},
                       {kZRPropertyPenWidth, "65536", "65535"},
                       {kZRPropertyArrowSize, "-5", "0"},
                       {kZRPropertyArrowSize, "70000", "65535"},
                       {kZRPropertyRoundHeight, "-1", "0"},
                       {kZRPropertyRoundHeight, "3000000000", "65535"},
                       {kZRPropertyMarkerLineSize, "-1", "0"},
                       {kZRPropertyMarkerLineSize, "70000", "65535"},
                       {kZRPropertyPolySides, "70000", "65535"},
                       {kZRPropertyPolySides, "-1", "3"},
                       {kZRPropertyPolySides, "8", "8"},
                   });
}

TEST_F(IntegerPropertyRange, MarginSidesClampToTheirSignedSixteenBits)
{
    ZRScrollbar scrollbar;
    scrollbar.SetRect(ZRRectangle{0, 0, 20, 100});
    ZRGraphic graphic;
    for (ZRObject* control : {static_cast<ZRObject*>(&scrollbar), static_cast<ZRObject*>(&graphic)}) {
        SCOPED_TRACE(control->GetTypeName());
        Check(*control, {
                            {kZRPropertyLeftMargin, "70000", "32767"},
                            {kZRPropertyRightMargin, "-70000", "-32768"},
                            {kZRPropertyTopMargin, "-1", "-1"},
                            {kZRPropertyBottomMargin, "12", "12"},
                        });
        EXPECT_EQ(Get(*control, kZRPropertyMargins), "32767,-1,-32768,12");
    }
}

TEST_F(IntegerPropertyRange, ByteFieldsClampToTheirEightBits)
{
    ZRButton button;
    button.SetRect(ZRRectangle{0, 0, 80, 20});
    Check(button, {
                      {kZRPropertyBorderWidth, "300", "255"},
                      {kZRPropertyBorderWidth, "-3", "0"},
                      {kZRPropertyBorderWidth, "2", "2"},
                      {kZRPropertyShadowOffset, "300", "127"},
                      {kZRPropertyShadowOffset, "-300", "-128"},
                      {kZRPropertyShadowOffset, "-4", "-4"},
                      {kZRPropertyMenuMouseButton, "300", "255"},
                      {kZRPropertyMnemonic, "300", "255"},
                      {kZRPropertyMnemonic, "2", "2"},
                  });
    ASSERT_TRUE(Set(button, kZRPropertyShadow, "200"));
    EXPECT_EQ(Get(button, kZRPropertyShadowOffset), "127");
    ASSERT_TRUE(Set(button, kZRPropertyShadow, "-200"));
    EXPECT_EQ(Get(button, kZRPropertyShadowOffset), "-128");

    // A field's border keeps the same byte.
    ZRField field;
    Check(field, {{kZRPropertyBorderWidth, "1000", "255"}});
}

// A stack file keeps a text size in 15 bits, so a larger one is clamped to that when set, and what
// a script reads is what survives a save.
TEST_F(IntegerPropertyRange, TextSizeClampsToWhatAStackFileKeeps)
{
    ZRButton button;
    Check(button, {
                      {kZRPropertyTextSize, "65535", "32767"},
                      {kZRPropertyTextSize, "40000", "32767"},
                      {kZRPropertyTextSize, "32767", "32767"},
                      {kZRPropertyTextSize, "18", "18"},
                  });
}

}  // namespace
