// Canvas values: interning and bitwise identity, descriptions, the list readers and their errors,
// the name tables, and the error types' messages.
#include <gtest/gtest.h>

#include <cmath>

#include "canvas/canvas.h"
#include "canvas/canvas_effect.h"
#include "canvas/canvas_geometry.h"
#include "canvas/canvas_paint.h"
#include "canvas/canvas_path.h"
#include "canvas_fixture.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/value.h"

namespace {

// These tests make canvas values through the public calls and check what can be seen from outside:
// which values share one pointer, how they describe themselves, what the list readers accept, and
// which errors and names come back. Most larger tests are tables of cases walked by one loop, with
// a trace naming the failing row. Rectangle and Description are the local helpers; Numbers,
// Values, Text, TextOf, Catch and NothingPending come from outside this code. A failed call leaves
// an error to be picked up with Catch, and NothingPending is asserted where a run of calls should
// have left none.
ZRAutoRef<ZRCanvasRectangleRef> Rectangle(float x, float y, float width, float height)
{
    ZRAutoRef<ZRCanvasRectangleRef> rect;
    EXPECT_TRUE(ZRCanvasRectangleCreate({{x, y}, {width, height}}, rect.Out()));
    return rect;
}

std::string Description(ZRValueRef value)
{
    ZRAutoRef<ZRStringRef> text;
    // A failed description turns into the marker "<fails>", so a table can list it as an ordinary
    // expected string beside the real texts.
    if (!ZRValueCopyDescription(value, text.Out()))
        return "<fails>";
    return TextOf(text.Get());
}

TEST(CanvasValues, EqualPayloadsAreOneRecordAndSignedZerosDiffer)
{
    ZRAutoRef<ZRCanvasRectangleRef> a = Rectangle(1, 2, 3, 4), b = Rectangle(1, 2, 3, 4);
    EXPECT_EQ(a.Get(), b.Get());
    // As floats 0 and -0 compare equal, so two different pointers here show that a rectangle is
    // compared by its bits and not as numbers. The width is the field that carries the sign.
    ZRAutoRef<ZRCanvasRectangleRef> zero = Rectangle(0, 0, 0, 1), minusZero = Rectangle(0, 0, -0.0f, 1);
    EXPECT_NE(zero.Get(), minusZero.Get());
    EXPECT_FALSE(ZRValueIsEqualTo(zero.Get(), minusZero.Get()));
}

TEST(CanvasValues, ValuesComparingFieldsAsFloatsInternSignedZerosTogether)
{
    // Stops and effects compare their floats as numbers, so 0 and -0 are one value there.
    ZRAutoRef<ZRCanvasColorRef> black;
    // Both stops below share this colour, which leaves the sign of the offset as their one
    // difference.
    ZRCanvasColorMakeRGBA(0, 0, 0, 1, black.Out());
    ZRAutoRef<ZRCanvasGradientStopRef> zero, minusZero;
    ZRCanvasGradientStopMake(0, black.Get(), zero.Out());
    ZRCanvasGradientStopMake(-0.0f, black.Get(), minusZero.Out());
    EXPECT_EQ(zero.Get(), minusZero.Get());
    ZRCanvasEffectRef a = nullptr, b = nullptr;
    ZRCanvasEffectMake(kZRCanvasEffectTypeInnerGlow, &a);
    ZRCanvasEffectMake(kZRCanvasEffectTypeInnerGlow, &b);
    // The setter takes the address of the reference and may put another value there, which is why
    // a and b are plain references released by hand. For the two to stay one value, an effect's
    // spread must start at a number equal to -0.
    ZRCanvasEffectSetSpread(-0.0f, &b);
    EXPECT_EQ(a, b);
    ZRValueRelease(a);
    ZRValueRelease(b);
    // A path compares its points the same way.
    ZRAutoRef<ZRCanvasPathRef> p, q;
    ZRCanvasPathMakeWithInstructionsAsString(Text("M0 0").Get(), p.Out());
    ZRCanvasPathMakeWithInstructionsAsString(Text("M-0 0").Get(), q.Out());
    // This ties the two notions together rather than fixing the outcome: the paths must be equal
    // exactly when they are the same pointer.
    EXPECT_EQ(ZRValueIsEqualTo(p.Get(), q.Get()), p.Get() == q.Get());
}

TEST(CanvasValues, DescriptionsFollowTheirTemplates)
{
    ZRAutoRef<ZRCanvasColorRef> three, four, five;
    ZRCanvasColorMakeWithList(Numbers({1, 0, 0}).Get(), three.Out());
    ZRCanvasColorMakeWithList(Numbers({1, 0, 0, 1}).Get(), four.Out());
    ZRCanvasColorMakeWithList(Numbers({1, 0, 0, 0.5}).Get(), five.Out());
    // The results of the makers above are not looked at, so this is where a failure in one of them
    // stops the test.
    ASSERT_TRUE(NothingPending());
    // Three components and four with an alpha of 1 give one record. That is why the text for it
    // below shows no alpha, while an alpha of 0.5 is written out.
    EXPECT_EQ(three.Get(), four.Get());

    ZRAutoRef<ZRCanvasPointRef> point;
    ZRCanvasPointMake(1.5f, -2, point.Out());
    ZRAutoRef<ZRCanvasTransformRef> transform;
    ZRCanvasTransformMakeIdentity(transform.Out());
    ZRAutoRef<ZRCanvasPathRef> path;
    ZRCanvasPathMakeEmpty(path.Out());
    // The description gives two corners, not an origin and a size: 10 + 20 = 30 and 20 + 40 = 60.
    ZRAutoRef<ZRCanvasRectangleRef> rect = Rectangle(10, 20, 20, 40);
    ZRAutoRef<ZRCanvasRef> canvas;
    ZRCanvasNewCanvasWithSize(Numbers({1}).Get(), canvas.Out());

    // The values are borrowed from the ZRAutoRefs above, which must outlive the table.
    struct Case {
        ZRValueRef value;
        const char* expected;
    };
    const Case cases[] = {
        {rect.Get(), "<rectangle (10, 20) - (30, 60)>"},
        {three.Get(), "<color: 1, 0, 0>"},
        {five.Get(), "<color: 1, 0, 0, 0.5>"},
        {point.Get(), "(1.5, -2)"},
        {transform.Get(), "<fails>"},
        {path.Get(), "<fails>"},
        {canvas.Get(), "<fails>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Description(c.value), c.expected);
    }
}

TEST(CanvasValues, ListReadersCheckLengthThenEveryElement)
{
    // A string that looks like a number. The readers must refuse it as an element and not convert
    // it.
    ZRAutoRef<ZRStringRef> three = Text("3");
    ZRAutoRef<ZRNumberRef> one;
    ASSERT_TRUE(ZRNumberCreateWithInteger(1, one.Out()));
    enum Reader { kScale, kTranslation, kSkew, kRadii, kPoint };
    // A null error means the list must be read, and x and y are compared in that case alone.
    struct Case {
        Reader reader;
        ZRAutoRef<ZRProperListRef> list;
        float x, y;  // when it reads
        ZRTypeInfoRef* error;
    };
    // One number serves a scale for both axes, so {2} reads as 2 and 2, while the translation and
    // radii readers refuse a single number. In {one, three} the length is right and the first
    // element is good, so a reader that stopped after the first element would wrongly accept it.
    Case cases[] = {
        {kScale, Numbers({2}), 2, 2, nullptr},
        {kScale, Numbers({2, 3}), 2, 3, nullptr},
        {kScale, Numbers({}), 0, 0, &kZRCanvasScaleListFormatErrorTypeInfo},
        {kScale, Numbers({1, 2, 3}), 0, 0, &kZRCanvasScaleListFormatErrorTypeInfo},
        {kScale, Values({three.Get()}), 0, 0, &kZRCanvasScaleListFormatErrorTypeInfo},
        {kTranslation, Numbers({1}), 0, 0, &kZRCanvasTranslationListFormatErrorTypeInfo},
        {kTranslation, Values({one.Get(), three.Get()}), 0, 0, &kZRCanvasTranslationListFormatErrorTypeInfo},
        {kTranslation, Numbers({-1, 0.5}), -1, 0.5, nullptr},
        {kSkew, Numbers({1, 2, 3}), 0, 0, &kZRCanvasSkewListFormatErrorTypeInfo},
        {kRadii, Numbers({4}), 0, 0, &kZRCanvasRadiiListFormatErrorTypeInfo},
        {kPoint, Numbers({7, 8}), 7, 8, nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reader " << c.reader << " length " << ZRProperListGetLength(c.list.Get()));
        float x = 0, y = 0;
        bool read = false;
        switch (c.reader) {
        case kScale:
            read = ZRCanvasParseScaleList(c.list.Get(), &x, &y);
            break;
        case kTranslation:
            read = ZRCanvasParseTranslationList(c.list.Get(), &x, &y);
            break;
        case kSkew:
            read = ZRCanvasParseSkewList(c.list.Get(), &x, &y);
            break;
        case kRadii:
            read = ZRCanvasParseRadiiList(c.list.Get(), &x, &y);
            break;
        case kPoint:
            read = ZRCanvasParsePointList(c.list.Get(), &x, &y);
            break;
        }
        // Taken on every turn, even when the list was read, so that an error is judged with the
        // case that raised it.
        Caught caught = Catch();
        EXPECT_EQ(read, c.error == nullptr);
        if (c.error == nullptr) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        } else {
            EXPECT_EQ(caught.type, *c.error);
        }
    }
}

TEST(CanvasValues, ErrorsCarryTheirMessages)
{
    struct Case {
        ZRTypeInfoRef* type;
        const char* message;
    };
    const Case cases[] = {
        {&kZRCanvasScaleListFormatErrorTypeInfo, "Scale parameter must be a list of 1 or 2 numbers."},
        {&kZRCanvasImageSizeListFormatErrorTypeInfo,
         "image size parameter must be a list of 2 integers greater than 0."},
        {&kZRCanvasGradientStopOrderErrorTypeInfo, "Gradient stops must be provided in order of increasing offset."},
        {&kZRCanvasTransformDecomposeErrorTypeInfo, "Unable to decompose transform matrix."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ZRAutoRef<ZRErrorRef> error;
        // No details are passed, so the message has to come from the error type itself.
        ASSERT_TRUE(ZRErrorCreate(*c.type, nullptr, error.Out()));
        EXPECT_EQ(TextOf(ZRErrorGetMessage(error.Get())), c.message);
        EXPECT_EQ(TextOf(ZRNameGetString(ZRErrorGetDomain(error.Get()))), "canvas");
    }
}

TEST(CanvasValues, NamesCompareCaselesslyAndUnnamedSlotsHaveNone)
{
    struct Case {
        ZRCanvasNameTable table;
        const char* name;
        bool found;
        uint32_t code;
    };
    // Case is ignored but spaces are not: "EVEN ODD" is found, "evenodd" is not.
    const Case cases[] = {
        {ZRCanvasNameTable::kFillRule, "EVEN ODD", true, 1},     {ZRCanvasNameTable::kFillRule, "evenodd", false, 0},
        {ZRCanvasNameTable::kBlendMode, "Luminosity", true, 27}, {ZRCanvasNameTable::kBlendMode, "", false, 0},
        {ZRCanvasNameTable::kGradientType, "sqrtxy", true, 6},   {ZRCanvasNameTable::kCapStyle, "Square", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t code = 0;
        EXPECT_EQ(ZRCanvasNameLookup(c.table, Text(c.name).Get(), &code), c.found);
        if (c.found) {
            EXPECT_EQ(code, c.code);
        }
    }
    ZRAutoRef<ZRStringRef> name;
    // 28 is one past the code of "Luminosity", 27. A code without a name gives false and raises no
    // error, as the last check of the test confirms.
    EXPECT_FALSE(ZRCanvasNameCopyString(ZRCanvasNameTable::kBlendMode, 28, name.Out()));
    EXPECT_TRUE(ZRCanvasNameCopyString(ZRCanvasNameTable::kBlendMode, 2, name.Out()));
    EXPECT_EQ(TextOf(name.Get()), "source over");
    EXPECT_TRUE(NothingPending());
}

TEST(CanvasValues, ColourOverlaysIgnoreFieldsTheyDoNotHave)
{
    ZRAutoRef<ZRCanvasEffectRef> plain, sized;
    ZRCanvasEffectMake(kZRCanvasEffectTypeColorOverlay, plain.Out());
    ZRCanvasEffectMake(kZRCanvasEffectTypeColorOverlay, sized.Out());
    ASSERT_TRUE(NothingPending());
    EXPECT_EQ(plain.Get(), sized.Get());
    // A colour overlay has no size: the setter refuses, and the value stays the shared one.
    ZRCanvasEffectRef changed = ZRRetain(sized.Get());
    // The variable owns a reference of its own, since the setter works on it in place. A refused
    // change must leave that reference as it was, so the single release at the end still balances
    // the retain.
    ZRCanvasEffectSetSize(10, &changed);
    EXPECT_EQ(Catch().type, kZRCanvasEffectPropertyNotAvailableErrorTypeInfo);
    EXPECT_EQ(changed, plain.Get());
    ZRValueRelease(changed);
}

}  // namespace
