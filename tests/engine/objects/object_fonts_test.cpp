// Objects measure text in the font of their effective attributes: compared with what the font
// layer measures for the same font directly, as widths depend on the fonts installed.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "graphics/graphics.h"
#include "object_fixture.h"
#include "objects/property_table.h"
#include "objects/text_style.h"
#include "runtime/font.h"

namespace {

class ObjectFontTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ASSERT_TRUE(ZRGInitialize());
    }
    void TearDown() override
    {
        ZRFontFreePlatformFonts();
        ZRGFinalize();
        EXPECT_FALSE(ZRErrorIsPending());
        ObjectTest::TearDown();
    }
};

struct Held {
    ZRFont* font = nullptr;
    ~Held() { ZRFontRelease(font); }
};

ZRAutoRef<ZRStringRef> Units(const std::u16string& units)
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRStringCreateWithChars(units.data(), uint32_t(units.size()), text.Out()));
    return text;
}

ZRRectangle32 Measure(const ZRObject& object, ZRStringRef text, bool unicode = false)
{
    ZRRectangle32 box{-1, -1, -1, -1};
    EXPECT_TRUE(object.MeasureText(text, unicode, &box));
    return box;
}

// The box the font layer gives for the text in a font made directly.
ZRRectangle32 Expected(const char* face, uint32_t flags, uint32_t size, ZRStringRef text)
{
    Held held;
    EXPECT_TRUE(ZRFontCreate(ZRNAME(face), flags, size, &held.font));
    const float ascent = ZRFontGetAscent(held.font), descent = ZRFontGetDescent(held.font);
    return {0, -int32_t(ascent), int32_t(std::floor(ZRFontMeasureTextFloat(held.font, text))),
            int32_t(ascent + descent)};
}

void ExpectBox(const ZRRectangle32& got, const ZRRectangle32& expected)
{
    EXPECT_EQ(got.x, expected.x);
    EXPECT_EQ(got.y, expected.y);
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
}

}  // namespace

TEST_F(ObjectFontTest, MeasuresInTheInheritedFont)
{
    TestObject stack(kZRObjectTypeStack);
    stack.SetTextFont(ZRNAME("DejaVu Sans"));
    stack.SetTextSize(20);
    TestObject* card = stack.Adopt(new TestObject(kZRObjectTypeCard));
    TestObject* button = card->Adopt(new TestObject(kZRObjectTypeButton));
    ZRAutoRef<ZRStringRef> hello = Units(u"Hello, world");

    const ZRRectangle32 plain = Measure(*button, hello.Get());
    ExpectBox(plain, Expected("DejaVu Sans", 0, 20, hello.Get()));
    EXPECT_GT(plain.width, 0);
    EXPECT_LT(plain.y, 0);
    ExpectBox(Measure(*card, hello.Get()), plain);

    // The nearest object that sets an attribute gives it; the others still come from above.
    card->SetTextSize(40);
    button->SetTextStyle(ZRTextStyle(kZRTextStylePlain & ~kZRTextStyleWeightMask) | 7);
    ExpectBox(Measure(*button, hello.Get()), Expected("DejaVu Sans", kZRFontFlagBold, 40, hello.Get()));
    button->SetTextFont(ZRNAME("DejaVu Sans Mono"));
    ExpectBox(Measure(*button, hello.Get()), Expected("DejaVu Sans Mono", kZRFontFlagBold, 40, hello.Get()));
}

TEST_F(ObjectFontTest, AnUnsetStyleIsPlain)
{
    // No object in the chain sets a style: the font is the plain one, not the style word 0's.
    TestObject stack(kZRObjectTypeStack);
    stack.SetTextFont(ZRNAME("DejaVu Sans"));
    Held held;
    ASSERT_TRUE(stack.CopyFont(&held.font));
    EXPECT_EQ(ZRFontGetStyleFlags(held.font), 0u);
    EXPECT_EQ(ZRFontGetSize(held.font), 14u);
    EXPECT_EQ(ZRFontGetName(held.font), ZRNAME("DejaVu Sans"));
}

TEST_F(ObjectFontTest, EmptyTextHasTheLineButNoWidth)
{
    TestObject stack(kZRObjectTypeStack);
    stack.SetTextFont(ZRNAME("DejaVu Sans"));
    const ZRRectangle32 empty = Measure(stack, kZREmptyString);
    const ZRRectangle32 letter = Measure(stack, Units(u"x").Get());
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.y, letter.y);
    EXPECT_EQ(empty.height, letter.height);
    EXPECT_GT(empty.height, 0);
}

TEST_F(ObjectFontTest, UnicodeTextIsReadAsUtf16)
{
    TestObject stack(kZRObjectTypeStack);
    stack.SetTextFont(ZRNAME("DejaVu Sans"));
    // The native characters of the bytes of "Hé" in UTF-16, host order; an odd last byte is dropped.
    const std::u16string hostOrder = {u'H', 0, 0xE9, 0, u'!'};
    ExpectBox(Measure(stack, Units(hostOrder).Get(), true), Measure(stack, Units(u"H\u00E9").Get()));
    ExpectBox(Measure(stack, kZREmptyString, true), Measure(stack, kZREmptyString));
}

TEST_F(ObjectFontTest, WidthsPastSixteenBitsDoNotWrap)
{
    TestObject stack(kZRObjectTypeStack);
    stack.SetTextFont(ZRNAME("DejaVu Sans"));
    stack.SetTextSize(40);
    ZRAutoRef<ZRStringRef> wide = Units(std::u16string(4000, u'W'));
    const ZRRectangle32 box = Measure(stack, wide.Get());
    EXPECT_GT(box.width, 65535);
    ExpectBox(box, Expected("DejaVu Sans", 0, 40, wide.Get()));
}
