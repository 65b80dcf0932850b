// Colours, gradient stops and gradients: list forms, unchanged setters, the ramp check and stop
// insertion, and the from, to and via points that place a gradient.
#include <gtest/gtest.h>

#include "canvas/canvas_geometry.h"
#include "canvas/canvas_paint.h"
#include "canvas_fixture.h"
#include "foundation/error.h"
#include "foundation/proper_list.h"

namespace {

// Out() lets the wrapper take over the reference the make call produces, so a raw Get() from a
// temporary Colour(...) is only good until the end of the full statement it appears in.
ZRAutoRef<ZRCanvasColorRef> Colour(float r, float g, float b, float a = 1)
{
    ZRAutoRef<ZRCanvasColorRef> colour;
    ZRCanvasColorMakeRGBA(r, g, b, a, colour.Out());
    return colour;
}

// The offset doubles as the red component, so stops with different offsets differ in colour too.
// No range check happens here: the tests below use this to build stops at 1.5 and 2.
ZRAutoRef<ZRCanvasGradientStopRef> Stop(float offset)
{
    ZRAutoRef<ZRCanvasGradientStopRef> stop;
    ZRCanvasGradientStopMake(offset, Colour(offset, 0, 0).Get(), stop.Out());
    return stop;
}

// Reads the ramp back through the gradient in list order without sorting, so comparing the result
// with a literal vector checks the order of the stops as well as their values.
std::vector<float> Offsets(ZRCanvasGradientRef gradient)
{
    ZRAutoRef<ZRProperListRef> ramp;
    ZRCanvasGradientGetRamp(gradient, ramp.Out());
    std::vector<float> offsets;
    for (uint32_t i = 0; i < ZRProperListGetLength(ramp.Get()); ++i) {
        float offset;
        ZRCanvasGradientStopGetOffset(Cast<ZRCanvasGradientStopRef>(ZRProperListFetchElementAtIndex(ramp.Get(), i)),
                                      &offset);
        offsets.push_back(offset);
    }
    return offsets;
}

TEST(CanvasPaint, ColourListsTakeThreeOrFourNumbersUnchecked)
{
    struct Case {
        ZRAutoRef<ZRProperListRef> list;
        bool made;
        float red, alpha;
    };
    // Three numbers leave alpha at 1 and a fourth replaces it. The 2 must come back as 2, neither
    // clamped nor refused. The last list has a valid length but holds strings, so it fails on
    // element type with the same error as a wrong length.
    Case cases[] = {
        {Numbers({0.5, 0.5, 0.5}), true, 0.5f, 1},
        {Numbers({2, 0, 0}), true, 2, 1},
        {Numbers({0, 0, 0, 0.25}), true, 0, 0.25f},
        {Numbers({0, 0}), false, 0, 0},
        {Numbers({0, 0, 0, 0, 0}), false, 0, 0},
        {Values({Text("1").Get(), Text("0").Get(), Text("0").Get()}), false, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << ZRProperListGetLength(c.list.Get()));
        ZRAutoRef<ZRCanvasColorRef> colour;
        ZRCanvasColorMakeWithList(c.list.Get(), colour.Out());
        // Taken before the checks, so an error raised by one case is collected before the next
        // case runs.
        Caught caught = Catch();
        EXPECT_EQ(bool(colour), c.made);
        if (!c.made) {
            EXPECT_EQ(caught.type, kZRCanvasColorListFormatErrorTypeInfo);
            continue;
        }
        float red, alpha;
        ZRCanvasColorGetRed(colour.Get(), &red);
        ZRCanvasColorGetAlpha(colour.Get(), &alpha);
        EXPECT_EQ(red, c.red);
        EXPECT_EQ(alpha, c.alpha);
    }
}

TEST(CanvasPaint, SettingAColourComponentToItsValueKeepsTheValue)
{
    ZRAutoRef<ZRCanvasColorRef> original = Colour(0.25f, 0.5f, 0.75f);
    ZRCanvasColorRef colour = ZRRetain(original.Get());
    // The count is read after the extra retain, so the equal-value setter below must leave both
    // the reference and its count exactly as they are here.
    uint32_t count = ZRValueGetRetainCount(colour);
    ZRCanvasColorSetRed(0.25f, &colour);
    EXPECT_EQ(colour, original.Get());
    EXPECT_EQ(ZRValueGetRetainCount(colour), count);
    // A real change swaps the reference held in the variable, while the original wrapper still
    // holds the old colour. The result equals a separately made colour with the same components,
    // which the next checks depend on.
    ZRCanvasColorSetBlue(1, &colour);
    EXPECT_NE(colour, original.Get());
    EXPECT_EQ(colour, Colour(0.25f, 0.5f, 1).Get());
    ZRValueRelease(colour);
}

TEST(CanvasPaint, RampsAreCheckedAfterTheirFirstStop)
{
    ZRAutoRef<ZRCanvasGradientStopRef> s0 = Stop(0), s01 = Stop(0.1f), s02 = Stop(0.2f), s03 = Stop(0.3f),
                                       s05 = Stop(0.5f), s08 = Stop(0.8f), s15 = Stop(1.5f);
    ZRAutoRef<ZRCanvasColorRef> notAStop = Colour(0, 0, 0);
    struct Case {
        const char* name;
        ZRAutoRef<ZRProperListRef> ramp;
        // Holds the address of the error type variable, which is read only when the case is
        // checked. Null stands for no error, and then the caught type must be null as well.
        ZRTypeInfoRef* error;  // null: made
    };
    // Order and range are tested from the second stop on: 1.5 passes as the only stop but fails
    // after 0. Offsets may repeat, as in 0.5 then 0.5, but a drop such as 0.8 to 0.5 is an order
    // error wherever it occurs. An element that is not a stop gives the generic error, not a
    // gradient one.
    Case cases[] = {
        {"one stop", Values({s03.Get()}), nullptr},
        {"decreasing", Values({s02.Get(), s01.Get()}), &kZRCanvasGradientStopOrderErrorTypeInfo},
        {"decreasing at the third", Values({s0.Get(), s08.Get(), s05.Get()}), &kZRCanvasGradientStopOrderErrorTypeInfo},
        {"first out of range", Values({s15.Get()}), nullptr},
        {"second out of range", Values({s0.Get(), s15.Get()}), &kZRCanvasGradientStopRangeErrorTypeInfo},
        {"equal offsets", Values({s05.Get(), s05.Get()}), nullptr},
        {"empty", Values({}), &kZRCanvasGradientInvalidRampErrorTypeInfo},
        {"not a stop", Values({s0.Get(), notAStop.Get()}), &kZRGenericErrorTypeInfo},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRCanvasGradientRef> gradient;
        ZRCanvasGradientMakeWithRamp(0, c.ramp.Get(), gradient.Out());
        Caught caught = Catch();
        EXPECT_EQ(bool(gradient), c.error == nullptr);
        EXPECT_EQ(caught.type, c.error != nullptr ? *c.error : nullptr);
    }

    // An empty ramp is refused when making a gradient, but passes when set.
    ZRCanvasGradientRef gradient = nullptr;
    // The setter needs an existing gradient to replace, so one is first made with a valid
    // single-stop ramp. The variable owns its reference across the calls and is released once at
    // the end.
    ZRCanvasGradientMakeWithRamp(1, Values({s0.Get()}).Get(), &gradient);
    ZRCanvasGradientSetRamp(Values({}).Get(), &gradient);
    EXPECT_TRUE(NothingPending());
    EXPECT_TRUE(Offsets(gradient).empty());
    ZRValueRelease(gradient);
}

TEST(CanvasPaint, AddedStopsGoAfterEqualOffsets)
{
    ZRAutoRef<ZRCanvasGradientStopRef> s0 = Stop(0), s1 = Stop(1), s05 = Stop(0.5f), s2 = Stop(2);
    ZRCanvasGradientRef gradient = nullptr;
    ZRCanvasGradientMakeWithRamp(0, Values({s0.Get(), s1.Get()}).Get(), &gradient);
    ZRCanvasGradientAddStop(s05.Get(), &gradient);
    EXPECT_EQ(Offsets(gradient), (std::vector<float>{0, 0.5f, 1}));
    ZRAutoRef<ZRCanvasGradientStopRef> other;
    // Same offset as s05 but green instead of dark red, because two equal stops could not be told
    // apart. The ramp becomes 0, 0.5, 0.5, 1, and finding this stop at index 2 shows that it went
    // after the earlier 0.5.
    ZRCanvasGradientStopMake(0.5f, Colour(0, 1, 0).Get(), other.Out());
    ZRCanvasGradientAddStop(other.Get(), &gradient);
    ZRAutoRef<ZRProperListRef> ramp;
    ZRCanvasGradientGetRamp(gradient, ramp.Out());
    EXPECT_EQ(ZRProperListFetchElementAtIndex(ramp.Get(), 2), other.Get());
    // A plain copy without a retain, good only for comparing. The refused stop at offset 2 must
    // leave the variable holding the very same gradient.
    ZRCanvasGradientRef before = gradient;
    ZRCanvasGradientAddStop(s2.Get(), &gradient);
    EXPECT_EQ(Catch().type, kZRCanvasGradientStopRangeErrorTypeInfo);
    EXPECT_EQ(gradient, before);
    ZRValueRelease(gradient);
}

TEST(CanvasPaint, FromToAndViaPlaceTheGradient)
{
    ZRAutoRef<ZRCanvasGradientStopRef> s0 = Stop(0);
    ZRCanvasGradientRef gradient = nullptr;
    ZRCanvasGradientMakeWithRamp(0, Values({s0.Get()}).Get(), &gradient);
    ZRAutoRef<ZRCanvasPointRef> to, from;
    ZRCanvasPointMake(100, 0, to.Out());
    ZRCanvasPointMake(50, 50, from.Out());
    struct Step {
        void (*set)(ZRCanvasPointRef, ZRCanvasGradientRef*);
        ZRCanvasPointRef point;
        ZRGAffineTransform expected;
    };
    // The steps build on each other, so their order matters. (a, b) is to minus from, (c, d) is
    // via minus from, and (tx, ty) is from. With to at (100, 0) and via at (0, 1), moving from to
    // (50, 50) gives (50, -50), (-50, -49) and (50, 50), so to and via stay where they were.
    const Step steps[] = {
        {ZRCanvasGradientSetTo, to.Get(), {100, 0, 0, 1, 0, 0}},
        {ZRCanvasGradientSetFrom, from.Get(), {50, -50, -50, -49, 50, 50}},
    };
    for (const Step& s : steps) {
        s.set(s.point, &gradient);
        ZRAutoRef<ZRCanvasTransformRef> transform;
        ZRCanvasGradientGetTransform(gradient, transform.Out());
        ZRGAffineTransform m = ZRCanvasTransformGetGTransform(transform.Get());
        EXPECT_EQ(m.a, s.expected.a);
        EXPECT_EQ(m.b, s.expected.b);
        EXPECT_EQ(m.c, s.expected.c);
        EXPECT_EQ(m.d, s.expected.d);
        EXPECT_EQ(m.tx, s.expected.tx);
        EXPECT_EQ(m.ty, s.expected.ty);
    }
    ZRAutoRef<ZRCanvasPointRef> via;
    // Via was never set. It comes back as (c + tx, d + ty) = (-50 + 50, -49 + 50) = (0, 1), so
    // moving the other two points did not drag it along.
    ZRCanvasGradientGetVia(gradient, via.Out());
    EXPECT_EQ(ZRCanvasPointGetGPoint(via.Get()).x, 0);
    EXPECT_EQ(ZRCanvasPointGetGPoint(via.Get()).y, 1);

    // The type name is accepted with a capital and read back in lower case. An unknown name raises
    // an error, and the gradient remains usable for the calls that follow.
    ZRCanvasGradientSetTypeAsString(Text("Radial").Get(), &gradient);
    ZRAutoRef<ZRStringRef> kind;
    ZRCanvasGradientGetTypeAsString(gradient, kind.Out());
    EXPECT_EQ(TextOf(kind.Get()), "radial");
    ZRCanvasGradientSetTypeAsString(Text("round").Get(), &gradient);
    EXPECT_EQ(Catch().type, kZRCanvasGradientTypeErrorTypeInfo);
    ZRCanvasGradientSetMirror(true, &gradient);
    // Both start at the opposite of the expected value, so a getter that wrote nothing would fail
    // the check. Turning mirror on must not turn wrap on.
    bool mirror = false, wrap = true;
    ZRCanvasGradientGetMirror(gradient, &mirror);
    ZRCanvasGradientGetWrap(gradient, &wrap);
    EXPECT_TRUE(mirror);
    EXPECT_FALSE(wrap);
    ZRValueRelease(gradient);
}

TEST(CanvasPaint, SolidPaintsCompareByColour)
{
    ZRAutoRef<ZRCanvasSolidPaintRef> a, b;
    ZRCanvasSolidPaintMakeWithColor(Colour(1, 0, 0).Get(), a.Out());
    ZRCanvasSolidPaintMakeWithColor(Colour(1, 0, 0).Get(), b.Out());
    // Two paints made separately from equal colours must compare equal as references.
    EXPECT_EQ(a.Get(), b.Get());
    ZRCanvasSolidPaintRef changed = ZRRetain(a.Get());
    // The temporary colour is gone after this statement, so the paint has to keep its own hold on
    // it for the getter below to return it.
    ZRCanvasSolidPaintSetColor(Colour(0, 0, 1).Get(), &changed);
    ZRAutoRef<ZRCanvasColorRef> colour;
    ZRCanvasSolidPaintGetColor(changed, colour.Out());
    EXPECT_EQ(colour.Get(), Colour(0, 0, 1).Get());
    ZRValueRelease(changed);
}

}  // namespace
