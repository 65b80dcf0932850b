// The canvas's allocating paths with each allocation failing in turn: every failed try leaves
// out-of-memory pending, writes no result and leaves the inout value as it was.
#include <gtest/gtest.h>

#include <iterator>

#include "canvas/canvas.h"
#include "canvas/canvas_effect.h"
#include "canvas/canvas_paint.h"
#include "canvas/canvas_path.h"
#include "canvas_fixture.h"
#include "foundation/array.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "graphics/context.h"
#include "support/allocation_faults.h"

namespace {

// Makers that report no status are judged by their out reference: the first lambda returns whether
// a result appeared, the second checks that a failed try left the reference empty. Everything
// built before a call to ExpectCleanAllocationFailures stays outside the faults.
TEST(CanvasAllocationFaults, MakersFailCleanly)
{
    ZRAutoRef<ZRStringRef> data = Text("M 1 2 C 3 4 5 6 7 8 S 1 1 2 2 Q 0 0 9 9 A 4 4 0 1 1 20 20 Z");
    ZRAutoRef<ZRCanvasPathRef> path;
    ExpectCleanAllocationFailures(
        [&] {
            ZRCanvasPathMakeWithInstructionsAsString(data.Get(), path.Out());
            return bool(path);
        },
        [&] { EXPECT_FALSE(path); });
    // Text held as UTF-16 is narrowed for the reader, which allocates too.
    static constexpr char16_t kWide[] = u"M 1 2 L 3 4 Z";
    ExpectCleanAllocationFailures(
        [&] {
            ZRAutoRef<ZRStringRef> wide;
            // A failed string creation returns before path.Out() is reached, so a path kept from
            // an earlier run has to be dropped here. Otherwise the check after the failure would
            // find that old path.
            path.Reset();
            // The literal's array counts its terminating zero, 14 units for 13 characters, so one
            // is taken off to keep the terminator out of the text.
            if (!ZRStringCreateUnicodeWithChars(kWide, uint32_t(std::size(kWide) - 1), wide.Out()))
                return false;
            ZRCanvasPathMakeWithInstructionsAsString(wide.Get(), path.Out());
            return bool(path);
        },
        [&] { EXPECT_FALSE(path); });

    ZRGContextRef context = nullptr;
    ASSERT_TRUE(ZRGContextCreate(7, 5, false, &context));
    // The default font is made once for the run, before the faults: a platform face that could
    // not be made would stay without glyphs for every later test.
    ZRAutoRef<ZRCanvasRef> canvas;
    ASSERT_TRUE(ZRCanvasCreate(context, canvas.Out()));
    // The reference still holds the canvas made above when the first try starts, yet it must be
    // empty after a failure.
    ExpectCleanAllocationFailures([&] { return ZRCanvasCreate(context, canvas.Out()); }, [&] { EXPECT_FALSE(canvas); });
    ZRGContextRelease(context);

    ZRAutoRef<ZRArrayRef> properties;
    ASSERT_TRUE(ZRArrayCreateMutable(properties.Out()));
    ZRAutoRef<ZRNameRef> key;
    ZRAutoRef<ZRNumberRef> spread;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("spread", 6, key.Out()) && ZRNumberCreateWithReal(0.125, spread.Out()) &&
                ZRArrayStoreValue(properties.Get(), false, key.Get(), spread.Get()));
    ZRAutoRef<ZRCanvasEffectRef> effect;
    ExpectCleanAllocationFailures(
        [&] {
            // Key, number and array were made beforehand, so the faults here strike only the
            // making of the effect.
            ZRCanvasEffectMakeWithPropertyArray(kZRCanvasEffectTypeInnerGlow, properties.Get(), effect.Out());
            return bool(effect);
        },
        [&] { EXPECT_FALSE(effect); });
}

TEST(CanvasAllocationFaults, InPlaceEditsKeepTheirValue)
{
    ZRAutoRef<ZRCanvasColorRef> colour;
    ZRCanvasColorMakeRGBA(0.5f, 0.25f, 0.125f, 1, colour.Out());
    ZRAutoRef<ZRCanvasGradientStopRef> first, second, added;
    ZRCanvasGradientStopMake(0, colour.Get(), first.Out());
    ZRCanvasGradientStopMake(1, colour.Get(), second.Out());
    ZRCanvasGradientStopMake(0.375f, colour.Get(), added.Out());
    ZRCanvasGradientRef gradient = nullptr;
    ZRCanvasGradientMakeWithRamp(0, Values({first.Get(), second.Get()}).Get(), &gradient);
    ASSERT_TRUE(NothingPending());
    // This second reference keeps the original gradient alive after an edit replaces it. Its
    // address cannot be reused meanwhile, so comparing pointers reliably tells a replaced gradient
    // from an untouched one.
    ZRCanvasGradientRef original = ZRRetain(gradient);
    ExpectCleanAllocationFailures(
        [&] {
            ZRCanvasGradientAddStop(added.Get(), &gradient);
            // An edit counts as done once the inout pointer has changed; after a failure it must
            // still equal the original.
            return gradient != original;
        },
        [&] { EXPECT_EQ(gradient, original); });
    // Two releases balance the two references: the extra one on the original, and the one in
    // gradient, which by now is the edited value.
    ZRValueRelease(original);
    ZRValueRelease(gradient);

    ZRCanvasPathRef path = nullptr;
    ZRCanvasPathMakeWithInstructionsAsString(Text("M0 0 L 5 5").Get(), &path);
    // As with the gradient, the extra reference makes the pointer comparison below meaningful.
    ZRCanvasPathRef before = ZRRetain(path);
    ExpectCleanAllocationFailures(
        [&] {
            ZRCanvasPathScale(&path, 3, 3);
            return path != before;
        },
        [&] { EXPECT_EQ(path, before); });
    ZRValueRelease(before);
    ZRValueRelease(path);
}

}  // namespace
