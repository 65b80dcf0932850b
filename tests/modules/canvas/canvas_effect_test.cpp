// Effects: each kind's defaults, property arrays (keys caseless, the value's type checked before
// the kind), and properties a kind does not have.
#include <gtest/gtest.h>

#include <cstring>

#include "canvas/canvas_effect.h"
#include "canvas/canvas_paint.h"
#include "canvas_fixture.h"
#include "foundation/array.h"
#include "foundation/name.h"
#include "foundation/number.h"

namespace {

// Builds a property array from key and value pairs. The entries are plain references, so callers
// keep the owning ZRAutoRef in a named local. The checks are EXPECT rather than ASSERT because
// gtest's ASSERT macros return without a value and cannot be used in a function that returns one.
ZRAutoRef<ZRArrayRef> Properties(std::initializer_list<std::pair<const char*, ZRValueRef>> entries)
{
    ZRAutoRef<ZRArrayRef> array;
    EXPECT_TRUE(ZRArrayCreateMutable(array.Out()));
    for (const auto& [key, value] : entries) {
        ZRAutoRef<ZRNameRef> name;
        EXPECT_TRUE(ZRNameCreateWithNativeChars(key, uint32_t(strlen(key)), name.Out()));
        EXPECT_TRUE(ZRArrayStoreValue(array.Get(), true, name.Get(), value));
    }
    return array;
}

// Hands back an owning reference, which callers keep in a local while its plain pointer is placed
// in an array.
ZRAutoRef<ZRNumberRef> Number(double value)
{
    ZRAutoRef<ZRNumberRef> number;
    EXPECT_TRUE(ZRNumberCreateWithReal(value, number.Out()));
    return number;
}

TEST(CanvasEffect, OuterShadowDefaults)
{
    ZRAutoRef<ZRCanvasEffectRef> shadow;
    ZRCanvasEffectMake(kZRCanvasEffectTypeOuterShadow, shadow.Out());
    float size, spread, distance, angle;
    // Starts as the opposite of the expected default, so the check for true passes only if the
    // getter really wrote its result.
    bool knockout = false;
    ZRCanvasEffectGetSize(shadow.Get(), &size);
    ZRCanvasEffectGetSpread(shadow.Get(), &spread);
    ZRCanvasEffectGetDistance(shadow.Get(), &distance);
    ZRCanvasEffectGetAngle(shadow.Get(), &angle);
    ZRCanvasEffectGetKnockOut(shadow.Get(), &knockout);
    ZRAutoRef<ZRStringRef> blend, type;
    ZRCanvasEffectGetBlendModeAsString(shadow.Get(), blend.Out());
    ZRCanvasEffectGetTypeAsString(shadow.Get(), type.Out());
    ZRAutoRef<ZRCanvasColorRef> colour, black;
    ZRCanvasEffectGetColor(shadow.Get(), colour.Out());
    ZRCanvasColorMakeRGBA(0, 0, 0, 1, black.Out());
    // One check covers every call above. It has to stop the test before the comparisons, because
    // the floats are uninitialised and a getter that failed might leave them so.
    ASSERT_TRUE(NothingPending());
    EXPECT_EQ(size, 5);
    EXPECT_EQ(spread, 0);
    EXPECT_EQ(distance, 5);
    EXPECT_EQ(angle, 60);
    EXPECT_TRUE(knockout);
    EXPECT_EQ(TextOf(blend.Get()), "source over");
    EXPECT_EQ(TextOf(type.Get()), "outer shadow");
    // Compares the references, not the colour components, so it also requires two separately
    // obtained opaque blacks to be the same object.
    EXPECT_EQ(colour.Get(), black.Get());
}

TEST(CanvasEffect, PropertyArraysCheckTypeThenKind)
{
    ZRAutoRef<ZRCanvasColorRef> red;
    ZRCanvasColorMakeRGBA(1, 0, 0, 1, red.Out());
    ZRAutoRef<ZRNumberRef> ten = Number(10), three = Number(3);
    ZRAutoRef<ZRStringRef> tenText = Text("10"), center = Text("center"), middle = Text("middle"),
                           blendName = Text("Multiply"), badBlend = Text("ink");
    // A null error marks a case that must produce an effect. Otherwise error points to the
    // expected type info, and property and typeName are the details the error must carry, with
    // "<absent>" where it has no such detail.
    struct Case {
        const char* name;
        ZRCanvasEffectType kind;
        ZRAutoRef<ZRArrayRef> properties;
        ZRTypeInfoRef* error;
        const char* property;
        const char* typeName;
    };
    // The "string size" case shows the order of the checks: text under "size" on a colour overlay
    // is reported as an invalid value, without a type name, and not as a property the kind lacks.
    // The text "10" is not converted to a number either. A proper number under "distance" on an
    // outer glow gets past the value check and is refused for its kind, so that error names "outer
    // glow".
    Case cases[] = {
        {"caseless keys", kZRCanvasEffectTypeInnerGlow, Properties({{"Color", red.Get()}, {"SIZE", ten.Get()}}),
         nullptr, "", ""},
        {"not on the kind", kZRCanvasEffectTypeOuterGlow, Properties({{"distance", three.Get()}}),
         &kZRCanvasEffectPropertyNotAvailableErrorTypeInfo, "distance", "outer glow"},
        {"string size", kZRCanvasEffectTypeColorOverlay, Properties({{"size", tenText.Get()}}),
         &kZRCanvasEffectPropertyInvalidValueErrorTypeInfo, "size", "<absent>"},
        {"unknown", kZRCanvasEffectTypeInnerShadow, Properties({{"blur", three.Get()}}),
         &kZRCanvasEffectInvalidPropertyErrorTypeInfo, "blur", "<absent>"},
        {"source", kZRCanvasEffectTypeInnerGlow, Properties({{"source", center.Get()}}), nullptr, "", ""},
        {"bad source", kZRCanvasEffectTypeInnerGlow, Properties({{"source", middle.Get()}}),
         &kZRCanvasEffectPropertyInvalidValueErrorTypeInfo, "source", "<absent>"},
        {"blend", kZRCanvasEffectTypeColorOverlay, Properties({{"blend mode", blendName.Get()}}), nullptr, "", ""},
        {"bad blend", kZRCanvasEffectTypeColorOverlay, Properties({{"blend mode", badBlend.Get()}}),
         &kZRCanvasEffectPropertyInvalidValueErrorTypeInfo, "blend mode", "<absent>"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRCanvasEffectRef> effect;
        ZRCanvasEffectMakeWithPropertyArray(c.kind, c.properties.Get(), effect.Out());
        // Catching takes the pending error away, so one case's failure does not leak into the
        // next.
        Caught caught = Catch();
        // Holds in both directions: an effect must appear when no error is expected, and must not
        // appear when one is.
        EXPECT_EQ(bool(effect), c.error == nullptr);
        if (c.error == nullptr)
            continue;
        EXPECT_EQ(caught.type, *c.error);
        EXPECT_EQ(caught.Info("property"), c.property);
        EXPECT_EQ(caught.Info("type"), c.typeName);
    }
}

TEST(CanvasEffect, AccessorsRefusePropertiesTheKindLacks)
{
    ZRAutoRef<ZRCanvasEffectRef> inner;
    ZRCanvasEffectMake(kZRCanvasEffectTypeInnerShadow, inner.Out());
    bool knockout = false;
    // An inner shadow has no knockout, although an outer shadow does, so the getter itself must
    // raise the error.
    ZRCanvasEffectGetKnockOut(inner.Get(), &knockout);
    Caught caught = Catch();
    EXPECT_EQ(caught.type, kZRCanvasEffectPropertyNotAvailableErrorTypeInfo);
    EXPECT_EQ(caught.message, "Property \"knockout\" not valid for effect type inner shadow");

    // Setters take the effect as an inout value and may put another one in its place. The plain
    // variable therefore gets its own reference, released at the end, while inner keeps the one it
    // owns.
    ZRCanvasEffectRef effect = ZRRetain(inner.Get());
    ZRCanvasEffectSetSourceAsString(Text("edge").Get(), &effect);
    // The error has to be caught here, or the NothingPending check after the next two setters
    // would find it.
    EXPECT_EQ(Catch().type, kZRCanvasEffectPropertyNotAvailableErrorTypeInfo);
    // Both properties exist on an inner shadow, so these edits must succeed, which also shows that
    // the refused one left the effect usable.
    ZRCanvasEffectSetBlendModeAsString(Text("xor").Get(), &effect);
    ZRCanvasEffectSetAngle(90, &effect);
    ASSERT_TRUE(NothingPending());
    float angle = 0;
    ZRCanvasEffectGetAngle(effect, &angle);
    EXPECT_EQ(angle, 90);
    // Here the property is available but its value is not a known blend mode, so the message
    // quotes the rejected text instead of the effect type.
    ZRCanvasEffectSetBlendModeAsString(Text("ink").Get(), &effect);
    caught = Catch();
    EXPECT_EQ(caught.message, "Invalid value for effect property \"blend mode\" - ink");
    ZRValueRelease(effect);
}

}  // namespace
