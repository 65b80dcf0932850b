// The canvas module's start and end, its value types with their callbacks, its error types and
// name tables, and the readers of list arguments. Plain payloads compare and hash bitwise, so 0 and
// -0 (or two NaN patterns) are different values; payloads holding values compare those values.
#include <cstring>
#include <iterator>
#include <utility>

#include "canvas/canvas.h"
#include "canvas_private.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/hash.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/type_info.h"
#include "runtime/font.h"

extern "C" {

// Builds the run-time types of the canvas module at start, makes values of those types, and turns
// list arguments into floats. Two static tables pair each global slot with what its type needs, so
// one loop creates the types and another releases them. Start order matters: the shared constants
// come last because making them goes through types already in their slots. New values pass through
// ZRCanvasValueCreate, which fills the payload before anything compares or hashes it, and the
// callbacks then define equality and release. List readers go from ZRCanvasListFetchNumber through
// ReadFloats to ParseFloats, where a plain mismatch becomes a typed error.
ZRTypeInfoRef kZRCanvasRectangleTypeInfo;
ZRTypeInfoRef kZRCanvasPointTypeInfo;
ZRTypeInfoRef kZRCanvasColorTypeInfo;
ZRTypeInfoRef kZRCanvasTransformTypeInfo;
ZRTypeInfoRef kZRCanvasImageTypeInfo;
ZRTypeInfoRef kZRCanvasPaintTypeInfo;
ZRTypeInfoRef kZRCanvasSolidPaintTypeInfo;
ZRTypeInfoRef kZRCanvasPatternTypeInfo;
ZRTypeInfoRef kZRCanvasGradientTypeInfo;
ZRTypeInfoRef kZRCanvasGradientStopTypeInfo;
ZRTypeInfoRef kZRCanvasPathTypeInfo;
ZRTypeInfoRef kZRCanvasEffectTypeInfo;
ZRTypeInfoRef kZRCanvasFontTypeInfo;
ZRTypeInfoRef kZRCanvasTypeInfo;

// CreateErrorTypes and the finalizer reach these slots solely through kErrors, so a new slot also
// needs a row there or it stays null.
ZRTypeInfoRef kZRCanvasRectangleListFormatErrorTypeInfo;
ZRTypeInfoRef kZRCanvasPointListFormatErrorTypeInfo;
ZRTypeInfoRef kZRCanvasColorListFormatErrorTypeInfo;
ZRTypeInfoRef kZRCanvasScaleListFormatErrorTypeInfo;
ZRTypeInfoRef kZRCanvasTranslationListFormatErrorTypeInfo;
ZRTypeInfoRef kZRCanvasSkewListFormatErrorTypeInfo;
ZRTypeInfoRef kZRCanvasRadiiListFormatErrorTypeInfo;
ZRTypeInfoRef kZRCanvasImageSizeListFormatErrorTypeInfo;
ZRTypeInfoRef kZRCanvasTransformMatrixListFormatErrorTypeInfo;
ZRTypeInfoRef kZRCanvasTransformDecomposeErrorTypeInfo;
ZRTypeInfoRef kZRCanvasImageRepReferencedErrorTypeInfo;
ZRTypeInfoRef kZRCanvasImageRepDataErrorTypeInfo;
ZRTypeInfoRef kZRCanvasImageRepPixelsErrorTypeInfo;
ZRTypeInfoRef kZRCanvasImageRepGetGeometryErrorTypeInfo;
ZRTypeInfoRef kZRCanvasImageRepGetMetadataErrorTypeInfo;
ZRTypeInfoRef kZRCanvasImageRepGetDensityErrorTypeInfo;
ZRTypeInfoRef kZRCanvasImageRepLockErrorTypeInfo;
ZRTypeInfoRef kZRCanvasGradientInvalidRampErrorTypeInfo;
ZRTypeInfoRef kZRCanvasGradientStopRangeErrorTypeInfo;
ZRTypeInfoRef kZRCanvasGradientStopOrderErrorTypeInfo;
ZRTypeInfoRef kZRCanvasGradientTypeErrorTypeInfo;
ZRTypeInfoRef kZRCanvasEffectInvalidPropertyErrorTypeInfo;
ZRTypeInfoRef kZRCanvasEffectPropertyNotAvailableErrorTypeInfo;
ZRTypeInfoRef kZRCanvasEffectPropertyInvalidValueErrorTypeInfo;
ZRTypeInfoRef kZRCanvasPathPointListFormatErrorTypeInfo;
ZRTypeInfoRef kZRCanvasSVGPathParseErrorTypeInfo;

}  // extern "C"

namespace {

// The row holds the address of the global rather than its value, because the table is a
// compile-time constant while the type is made at module start.
struct ErrorRow {
    ZRTypeInfoRef* slot;
    const char* name;
    // Passed to the error type exactly as written, including the %{...} marks; no code here
    // replaces them.
    const char* message;
};

constexpr ErrorRow kErrors[] = {
    {&kZRCanvasRectangleListFormatErrorTypeInfo, "com.quorvane.canvas.RectangleListFormatError",
     "Rectangle parameter must be a list of 4 numbers."},
    {&kZRCanvasPointListFormatErrorTypeInfo, "com.quorvane.canvas.PointListFormatError",
     "Point parameter must be a list of 2 numbers."},
    {&kZRCanvasColorListFormatErrorTypeInfo, "com.quorvane.canvas.ColorListFormatError",
     "Color parameter must be a list of 3 or 4 numbers between 0 and 1."},
    {&kZRCanvasScaleListFormatErrorTypeInfo, "com.quorvane.canvas.ScaleListFormatError",
     "Scale parameter must be a list of 1 or 2 numbers."},
    {&kZRCanvasTranslationListFormatErrorTypeInfo, "com.quorvane.canvas.TranslationListFormatError",
     "Translation parameter must be a list of 2 numbers."},
    {&kZRCanvasSkewListFormatErrorTypeInfo, "com.quorvane.canvas.SkewListFormatError",
     "Skew parameter must be a list of 2 numbers."},
    {&kZRCanvasRadiiListFormatErrorTypeInfo, "com.quorvane.canvas.RadiiListFormatError",
     "Radii parameter must be a list of 2 numbers."},
    {&kZRCanvasImageSizeListFormatErrorTypeInfo, "com.quorvane.canvas.ImageSizeListFormatError",
     "image size parameter must be a list of 2 integers greater than 0."},
    {&kZRCanvasTransformMatrixListFormatErrorTypeInfo, "com.quorvane.canvas.TransformMatrixListFormatError",
     "transform matrix parameter must be a list of 6 numbers."},
    {&kZRCanvasTransformDecomposeErrorTypeInfo, "com.quorvane.canvas.TransformDecomposeError",
     "Unable to decompose transform matrix."},
    {&kZRCanvasImageRepReferencedErrorTypeInfo, "com.quorvane.canvas.ImageRepReferencedError",
     "Unable to create image from reference."},
    {&kZRCanvasImageRepDataErrorTypeInfo, "com.quorvane.canvas.ImageRepDataError", "Unable to create image from data."},
    {&kZRCanvasImageRepPixelsErrorTypeInfo, "com.quorvane.canvas.ImageRepPixelsError",
     "Unable to create image with pixels."},
    {&kZRCanvasImageRepGetGeometryErrorTypeInfo, "com.quorvane.canvas.ImageRepGetGeometryError",
     "Unable to get image geometry."},
    {&kZRCanvasImageRepGetMetadataErrorTypeInfo, "com.quorvane.canvas.ImageRepGetMetadataError",
     "Unable to get image metadata."},
    {&kZRCanvasImageRepGetDensityErrorTypeInfo, "com.quorvane.canvas.ImageRepGetDensityError",
     "Unable to get image density."},
    {&kZRCanvasImageRepLockErrorTypeInfo, "com.quorvane.canvas.ImageRepLockError", "Unable to lock image pixels."},
    {&kZRCanvasGradientInvalidRampErrorTypeInfo, "com.quorvane.canvas.GradientInvalidRampError",
     "Gradient ramps must have at least one stop."},
    {&kZRCanvasGradientStopRangeErrorTypeInfo, "com.quorvane.canvas.GradientStopRangeError",
     "Gradient stop offset must be between 0 and 1."},
    {&kZRCanvasGradientStopOrderErrorTypeInfo, "com.quorvane.canvas.GradientStopOrderError",
     "Gradient stops must be provided in order of increasing offset."},
    {&kZRCanvasGradientTypeErrorTypeInfo, "com.quorvane.canvas.GradientTypeError", "Unrecognised gradient type."},
    {&kZRCanvasEffectInvalidPropertyErrorTypeInfo, "com.quorvane.canvas.EffectInvalidPropertyError",
     "Unrecognised effect property \"%{property}\"."},
    {&kZRCanvasEffectPropertyNotAvailableErrorTypeInfo, "com.quorvane.canvas.EffectPropertyNotAvailableError",
     "Property \"%{property}\" not valid for effect type %{type}"},
    {&kZRCanvasEffectPropertyInvalidValueErrorTypeInfo, "com.quorvane.canvas.EffectPropertyInvalidValueError",
     "Invalid value for effect property \"%{property}\" - %{value}"},
    {&kZRCanvasPathPointListFormatErrorTypeInfo, "com.quorvane.canvas.PathPointListFormatError",
     "Invalid value in list of points."},
    {&kZRCanvasSVGPathParseErrorTypeInfo, "com.quorvane.canvas.SVGPathParseError",
     "Unable to parse path data: \"%{reason}\" at position %{position}"},
};

// Name tables: slots left null have no name (the legacy ink modes among the blend modes).
constexpr uint32_t kBlendModeSlots = 54;
// A name's position is its code, so inserting or reordering entries changes codes. The 28 names
// take 0 to 27, which puts "multiply" at 13 and "luminosity" at 27; slots 28 to 53 stay null.
constexpr const char* kBlendModeNames[] = {
    "clear",
    "copy",
    "source over",
    "source in",
    "source out",
    "source atop",
    "destination over",
    "destination in",
    "destination out",
    "destination atop",
    "xor",
    "plus darker",
    "plus lighter",
    "multiply",
    "screen",
    "overlay",
    "darken",
    "lighten",
    "color dodge",
    "color burn",
    "soft light",
    "hard light",
    "difference",
    "exclusion",
    "hue",
    "saturation",
    "color",
    "luminosity",
};
// Position is again the code: looking up "inner shadow" gives 1 and "outer glow" gives 4.
constexpr const char* kEffectTypeNames[] = {"color overlay", "inner shadow", "outer shadow", "inner glow",
                                            "outer glow"};
constexpr const char* kEffectPropertyNames[] = {"color",    "blend mode", "size",     "spread",
                                                "distance", "angle",      "knockout", "source"};
constexpr const char* kEffectSourceNames[] = {"edge", "center"};
constexpr const char* kGradientTypeNames[] = {"linear", "radial", "conical", "diamond", "spiral", "xy", "sqrtxy"};
constexpr const char* kFillRuleNames[] = {"non zero", "even odd"};
constexpr const char* kResizeQualityNames[] = {"none", "low", "medium", "high"};
constexpr const char* kJoinStyleNames[] = {"bevel", "round", "miter"};
constexpr const char* kCapStyleNames[] = {"butt", "round", "square"};
// The first digit runs fastest, so the code is the first digit plus three times the second: "2,1"
// is 2 + 3 * 1 = 5.
constexpr const char* kAlignmentNames[] = {"0,0", "1,0", "2,0", "0,1", "1,1", "2,1", "0,2", "1,2", "2,2"};

// Keeps the number of names apart from the number of codes, since a table may have codes without a
// name. Filling stops at named, while lookups run to slots.
struct NameTableRow {
    const char* const* names;
    uint32_t named;
    uint32_t slots;
};

// In the order of ZRCanvasNameTable.
constexpr NameTableRow kNameTables[] = {
    {kBlendModeNames, uint32_t(std::size(kBlendModeNames)), kBlendModeSlots},
    {kEffectTypeNames, uint32_t(std::size(kEffectTypeNames)), uint32_t(std::size(kEffectTypeNames))},
    {kEffectPropertyNames, uint32_t(std::size(kEffectPropertyNames)), uint32_t(std::size(kEffectPropertyNames))},
    {kEffectSourceNames, uint32_t(std::size(kEffectSourceNames)), uint32_t(std::size(kEffectSourceNames))},
    {kGradientTypeNames, uint32_t(std::size(kGradientTypeNames)), uint32_t(std::size(kGradientTypeNames))},
    {kFillRuleNames, uint32_t(std::size(kFillRuleNames)), uint32_t(std::size(kFillRuleNames))},
    {kResizeQualityNames, uint32_t(std::size(kResizeQualityNames)), uint32_t(std::size(kResizeQualityNames))},
    {kJoinStyleNames, uint32_t(std::size(kJoinStyleNames)), uint32_t(std::size(kJoinStyleNames))},
    {kCapStyleNames, uint32_t(std::size(kCapStyleNames)), uint32_t(std::size(kCapStyleNames))},
    {kAlignmentNames, uint32_t(std::size(kAlignmentNames)), uint32_t(std::size(kAlignmentNames))},
};
// Gives s_names its first dimension, so a table added to kNameTables gets its row of names without
// further change.
constexpr size_t kNameTableCount = std::size(kNameTables);

// Each row is as wide as the blend modes need, and shorter tables leave the rest null.
// FillNameTables writes by index without a bounds check, so a table with more than 54 names needs
// a wider array.
ZRNameRef s_names[kNameTableCount][kBlendModeSlots];

// The module holds one reference to each of these three constants from CreateConstants until the
// finalizer drops it. Outside that span they are null.
ZRCanvasTransformRef s_identity;
ZRCanvasColorRef s_black;
ZRCanvasPathRef s_emptyPath;

// Gives a reference into the value's own storage, without a type check and without retaining. The
// caller must name the payload type the value was created with, and must not use the reference
// after the value is gone.
template <typename Payload>
const Payload& PayloadOf(ZRValueRef value)
{
    return *ZRCanvasPayload<Payload>(value);
}

// Values that describe nothing fail their description with nothing raised.
bool DescribeNone(ZRValueRef, ZRStringRef*)
{
    return false;
}

// Plain payloads: equal when their bytes are, hashed over their bytes.
template <typename Payload>
bool EqualBytes(ZRValueRef value, ZRValueRef other)
{
    // The same value is equal without looking at its bytes. Otherwise memcmp covers the whole
    // struct, padding included, so a payload type used here must have the same bytes whenever its
    // fields are the same.
    return value == other || std::memcmp(&PayloadOf<Payload>(value), &PayloadOf<Payload>(other), sizeof(Payload)) == 0;
}

// Covers exactly the bytes EqualBytes compares, so equal payloads get equal hashes. A change to
// one must be made to the other.
template <typename Payload>
uint32_t HashBytes(ZRValueRef value)
{
    return ZRHashBytes(&PayloadOf<Payload>(value), sizeof(Payload));
}

// Prints two corners rather than origin and size: origin (10, 20) with size 100 by 50 gives
// "<rectangle (10, 20) - (110, 70)>", which matches the numbers ZRCanvasParseRectangleList reads.
bool DescribeRectangle(ZRValueRef value, ZRStringRef* out)
{
    const ZRGRectangle& r = PayloadOf<ZRGRectangle>(value);
    return ZRStringFormat(out, "<rectangle (%g, %g) - (%g, %g)>", double(r.origin.x), double(r.origin.y),
                          double(r.origin.x + r.size.width), double(r.origin.y + r.size.height));
}

bool DescribePoint(ZRValueRef value, ZRStringRef* out)
{
    const ZRGPoint& p = PayloadOf<ZRGPoint>(value);
    return ZRStringFormat(out, "(%g, %g)", double(p.x), double(p.y));
}

bool DescribeColor(ZRValueRef value, ZRStringRef* out)
{
    const ZRCanvasColorPayload& c = PayloadOf<ZRCanvasColorPayload>(value);
    // An opaque colour leaves out its alpha: red at alpha 1 prints "<color: 1, 0, 0>", and at
    // alpha 0.5 prints "<color: 1, 0, 0, 0.5>".
    if (c.alpha >= 1)
        return ZRStringFormat(out, "<color: %g, %g, %g>", double(c.red), double(c.green), double(c.blue));
    return ZRStringFormat(out, "<color: %g, %g, %g, %g>", double(c.red), double(c.green), double(c.blue),
                          double(c.alpha));
}

// Gives back the reference taken by the retain step when the value was created. The other destroy
// callbacks do the same for what their payloads hold.
void DestroyImage(ZRValueRef value)
{
    ZRCanvasImageRepRelease(PayloadOf<ZRCanvasImagePayload>(value).rep);
}

// Compares the identity of the image rep, not its pixels, so two images with the same contents in
// separate reps are different values.
bool EqualImage(ZRValueRef value, ZRValueRef other)
{
    return PayloadOf<ZRCanvasImagePayload>(value).rep == PayloadOf<ZRCanvasImagePayload>(other).rep;
}

// Hashes the same pointer EqualImage compares, so images over one rep hash alike.
uint32_t HashImage(ZRValueRef value)
{
    return ZRHashPointer(PayloadOf<ZRCanvasImagePayload>(value).rep);
}

bool DescribeImage(ZRValueRef value, ZRStringRef* out)
{
    uint32_t width, height;
    // A rep that can't give its size still gets a description, just without the numbers; with a
    // size of 64 by 32 the text is "<image 64x32>".
    if (!ZRCanvasImageRepGetSize(PayloadOf<ZRCanvasImagePayload>(value).rep, &width, &height))
        return ZRStringCreateWithCString("<image>", out);
    return ZRStringFormat(out, "<image %ux%u>", width, height);
}

// Floats compared with == hash 0 and -0 alike, so that equal values always hash equal.
uint32_t HashFloat(float value)
{
    // The test value == 0 holds for -0 as well, so both signs take the 0.0 branch; other values
    // are only widened to double.
    return ZRHashDouble(value == 0 ? 0.0 : double(value));
}

void DestroySolidPaint(ZRValueRef value)
{
    ZRValueRelease(PayloadOf<ZRCanvasSolidPaintPayload>(value).color);
}

// Compares the colours as values, so two paints made from separate but equal colours are equal.
bool EqualSolidPaint(ZRValueRef value, ZRValueRef other)
{
    return ZRValueIsEqualTo(PayloadOf<ZRCanvasSolidPaintPayload>(value).color,
                            PayloadOf<ZRCanvasSolidPaintPayload>(other).color);
}

// Delegates to the colour's own hash, in step with the delegated equality above.
uint32_t HashSolidPaint(ZRValueRef value)
{
    return ZRValueHash(PayloadOf<ZRCanvasSolidPaintPayload>(value).color);
}

// A pattern holds two references, and both have to be dropped here.
void DestroyPattern(ZRValueRef value)
{
    const ZRCanvasPatternPayload& p = PayloadOf<ZRCanvasPatternPayload>(value);
    ZRValueRelease(p.image);
    ZRValueRelease(p.transform);
}

// Both parts must match: one image under two different transforms makes two different patterns.
bool EqualPattern(ZRValueRef value, ZRValueRef other)
{
    const ZRCanvasPatternPayload& a = PayloadOf<ZRCanvasPatternPayload>(value);
    const ZRCanvasPatternPayload& b = PayloadOf<ZRCanvasPatternPayload>(other);
    return ZRValueIsEqualTo(a.image, b.image) && ZRValueIsEqualTo(a.transform, b.transform);
}

// XOR combines the two hashes without regard to order. That is enough here, because equal patterns
// have equal images and equal transforms and so reach the same result.
uint32_t HashPattern(ZRValueRef value)
{
    const ZRCanvasPatternPayload& p = PayloadOf<ZRCanvasPatternPayload>(value);
    return ZRValueHash(p.image) ^ ZRValueHash(p.transform);
}

// The ramp and the transform are the two references a gradient holds; its other fields are plain
// data.
void DestroyGradient(ZRValueRef value)
{
    const ZRCanvasGradientPayload& g = PayloadOf<ZRCanvasGradientPayload>(value);
    ZRValueRelease(g.ramp);
    ZRValueRelease(g.transform);
}

bool EqualGradient(ZRValueRef value, ZRValueRef other)
{
    const ZRCanvasGradientPayload& a = PayloadOf<ZRCanvasGradientPayload>(value);
    const ZRCanvasGradientPayload& b = PayloadOf<ZRCanvasGradientPayload>(other);
    constexpr uint32_t kFlags = kZRCanvasGradientFlagMirror | kZRCanvasGradientFlagWrap;
    // The plain fields are tested first, so the value comparisons of ramp and transform run only
    // when all of those agree.
    return a.kind == b.kind && (a.flags & kFlags) == (b.flags & kFlags) && a.repeat == b.repeat &&
           a.filter == b.filter && ZRValueIsEqualTo(a.ramp, b.ramp) && ZRValueIsEqualTo(a.transform, b.transform);
}

uint32_t HashGradient(ZRValueRef value)
{
    const ZRCanvasGradientPayload& g = PayloadOf<ZRCanvasGradientPayload>(value);
    return ZRHashUInteger(g.flags) ^ ZRHashUInteger(g.repeat) ^ ZRValueHash(g.ramp) ^ ZRValueHash(g.transform);
}

void DestroyGradientStop(ZRValueRef value)
{
    ZRValueRelease(PayloadOf<ZRCanvasGradientStopPayload>(value).color);
}

// The offset is compared as a number rather than by its bits, so an offset of 0 equals one of -0.
bool EqualGradientStop(ZRValueRef value, ZRValueRef other)
{
    const ZRCanvasGradientStopPayload& a = PayloadOf<ZRCanvasGradientStopPayload>(value);
    const ZRCanvasGradientStopPayload& b = PayloadOf<ZRCanvasGradientStopPayload>(other);
    return a.offset == b.offset && ZRValueIsEqualTo(a.color, b.color);
}

// Takes the offset through HashFloat because EqualGradientStop uses ==; hashing the raw bits would
// give 0 and -0 different hashes for equal stops.
uint32_t HashGradientStop(ZRValueRef value)
{
    const ZRCanvasGradientStopPayload& s = PayloadOf<ZRCanvasGradientStopPayload>(value);
    return ZRValueHash(s.color) ^ HashFloat(s.offset);
}

// Drops the value's reference to its own copy of the path, made in ZRCanvasPathCreateWithGPath.
void DestroyPath(ZRValueRef value)
{
    ZRGPathRelease(PayloadOf<ZRCanvasPathPayload>(value).path);
}

bool EqualPath(ZRValueRef value, ZRValueRef other)
{
    return ZRGPathIsEqualTo(PayloadOf<ZRCanvasPathPayload>(value).path, PayloadOf<ZRCanvasPathPayload>(other).path);
}

// Walks the path and folds each command and each coordinate into one number. XOR ignores order, so
// two paths with the same parts in another order share a hash, and EqualPath has to tell them
// apart. An iteration that visits nothing leaves the hash at 0.
uint32_t HashPath(ZRValueRef value)
{
    uint32_t hash = 0;
    ZRGPathIterate(
        PayloadOf<ZRCanvasPathPayload>(value).path,
        [](void* context, ZRGPathCommand command, const ZRGPoint* points, uint32_t count) {
            // The callback captures nothing, so that it can be passed as a plain function; the
            // running hash reaches it through the context pointer.
            uint32_t& h = *static_cast<uint32_t*>(context);
            h ^= ZRHashInteger(int32_t(command));
            // The number of points varies with the command, and a command that brings none adds
            // only its own code.
            for (uint32_t i = 0; i < count; ++i)
                h ^= HashFloat(points[i].x) ^ HashFloat(points[i].y);
            return true;
        },
        &hash);
    return hash;
}

// Which fields an effect kind has; the others are left out of equality and hashing.
bool EffectHasSize(uint32_t kind)
{
    // A range test, which relies on the shadow and glow kinds having consecutive codes from inner
    // shadow to outer glow. A new kind placed between them would count as having a size and
    // spread.
    return kind >= kZRCanvasEffectTypeInnerShadow && kind <= kZRCanvasEffectTypeOuterGlow;
}

// Only the two shadows are cast at an offset, so distance and angle mean nothing for the other
// kinds.
bool EffectHasDistance(uint32_t kind)
{
    return kind == kZRCanvasEffectTypeInnerShadow || kind == kZRCanvasEffectTypeOuterShadow;
}

// The colour is the one reference an effect holds, whatever its kind.
void DestroyEffect(ZRValueRef value)
{
    ZRValueRelease(PayloadOf<ZRCanvasEffectPayload>(value).color);
}

// Two effects are equal when the fields their kind uses agree. Two colour overlays with the same
// colour and blend mode are equal even if their size fields differ, because an overlay has no
// size. A field added to the payload has to be added here and in HashEffect alike.
bool EqualEffect(ZRValueRef value, ZRValueRef other)
{
    const ZRCanvasEffectPayload& a = PayloadOf<ZRCanvasEffectPayload>(value);
    const ZRCanvasEffectPayload& b = PayloadOf<ZRCanvasEffectPayload>(other);
    // The kinds are known to match after this test, so the checks below can ask about a.kind
    // alone.
    if (a.kind != b.kind || a.blendMode != b.blendMode || !ZRValueIsEqualTo(a.color, b.color))
        return false;
    if (EffectHasSize(a.kind) && (a.size != b.size || a.spread != b.spread))
        return false;
    if (EffectHasDistance(a.kind) && (a.distance != b.distance || a.angle != b.angle))
        return false;
    // Knockout counts for outer shadows only; any other kind ignores a difference in it.
    if (a.kind == kZRCanvasEffectTypeOuterShadow && a.knockout != b.knockout)
        return false;
    // The source matters only for an inner glow, so every other kind that got this far is equal.
    return a.kind != kZRCanvasEffectTypeInnerGlow || a.source == b.source;
}

// Makes the same choices by kind as EqualEffect. Hashing a field that equality ignores, such as
// the size of a colour overlay, would give equal effects different hashes.
uint32_t HashEffect(ZRValueRef value)
{
    const ZRCanvasEffectPayload& e = PayloadOf<ZRCanvasEffectPayload>(value);
    uint32_t hash = ZRHashUInteger(e.kind) ^ ZRHashUInteger(e.blendMode) ^ ZRValueHash(e.color);
    // Size and spread go through HashFloat because EqualEffect compares them with ==, as it does
    // distance and angle.
    if (EffectHasSize(e.kind))
        hash ^= HashFloat(e.size) ^ HashFloat(e.spread);
    if (EffectHasDistance(e.kind))
        hash ^= HashFloat(e.distance) ^ HashFloat(e.angle);
    if (e.kind == kZRCanvasEffectTypeOuterShadow)
        hash ^= ZRHashBool(e.knockout);
    if (e.kind == kZRCanvasEffectTypeInnerGlow)
        hash ^= ZRHashUInteger(e.source);
    return hash;
}

void DestroyFont(ZRValueRef value)
{
    ZRFontRelease(PayloadOf<ZRCanvasFontPayload>(value).font);
}

// Two font values made apart are never equal, even over one engine font.
bool EqualSame(ZRValueRef value, ZRValueRef other)
{
    // Identity alone decides, which suits types whose values must stay distinct whatever they
    // hold.
    return value == other;
}

// Agrees with EqualSame, since one value always has one font. Two values over the same font share
// a hash but remain unequal.
uint32_t HashFont(ZRValueRef value)
{
    return ZRHashPointer(PayloadOf<ZRCanvasFontPayload>(value).font);
}

// Hashes the address of the value itself, the same thing EqualSame compares, so a canvas's hash
// does not depend on its payload.
uint32_t HashAddress(ZRValueRef value)
{
    return ZRHashPointer(value);
}

// Puts the callbacks in the field order of ZRValueCustomCallbacks and leaves the ones this module
// does not use null. A type without a description gets DescribeNone, and the flags stay 0 unless
// given.
constexpr ZRValueCustomCallbacks Callbacks(void (*destroy)(ZRValueRef), bool (*equal)(ZRValueRef, ZRValueRef),
                                           uint32_t (*hash)(ZRValueRef),
                                           bool (*describe)(ZRValueRef, ZRStringRef*) = DescribeNone,
                                           uint32_t flags = 0)
{
    return {flags, destroy, nullptr, equal, hash, describe, nullptr, nullptr};
}

// Destroy is null here and for points, colours and transforms, because their payloads are plain
// numbers and hold no references.
const ZRValueCustomCallbacks kRectangleCallbacks =
    Callbacks(nullptr, EqualBytes<ZRGRectangle>, HashBytes<ZRGRectangle>, DescribeRectangle);
const ZRValueCustomCallbacks kPointCallbacks =
    Callbacks(nullptr, EqualBytes<ZRGPoint>, HashBytes<ZRGPoint>, DescribePoint);
const ZRValueCustomCallbacks kColorCallbacks =
    Callbacks(nullptr, EqualBytes<ZRCanvasColorPayload>, HashBytes<ZRCanvasColorPayload>, DescribeColor);
// No describe callback is given, so transforms use DescribeNone.
const ZRValueCustomCallbacks kTransformCallbacks =
    Callbacks(nullptr, EqualBytes<ZRGAffineTransform>, HashBytes<ZRGAffineTransform>);
const ZRValueCustomCallbacks kImageCallbacks = Callbacks(DestroyImage, EqualImage, HashImage, DescribeImage);
// Left empty because Paint serves only as the base of solid paints, patterns and gradients; no
// function here creates a value of this type itself.
const ZRValueCustomCallbacks kPaintCallbacks = {};
const ZRValueCustomCallbacks kSolidPaintCallbacks = Callbacks(DestroySolidPaint, EqualSolidPaint, HashSolidPaint);
const ZRValueCustomCallbacks kPatternCallbacks = Callbacks(DestroyPattern, EqualPattern, HashPattern);
const ZRValueCustomCallbacks kGradientCallbacks = Callbacks(DestroyGradient, EqualGradient, HashGradient);
const ZRValueCustomCallbacks kGradientStopCallbacks =
    Callbacks(DestroyGradientStop, EqualGradientStop, HashGradientStop);
const ZRValueCustomCallbacks kPathCallbacks = Callbacks(DestroyPath, EqualPath, HashPath);
const ZRValueCustomCallbacks kEffectCallbacks = Callbacks(DestroyEffect, EqualEffect, HashEffect);
// Pairs identity equality with the font pointer's hash, so hashes may collide for two values over
// one font without making them equal.
const ZRValueCustomCallbacks kFontCallbacks = Callbacks(DestroyFont, EqualSame, HashFont);
// The unique flag makes ZRCanvasValueCreate return a new canvas directly, skipping the
// ZRValueInterAndRelease step that other values go through.
const ZRValueCustomCallbacks kCanvasCallbacks =
    Callbacks(ZRCanvasDestroy, EqualSame, HashAddress, DescribeNone, kZRValueCustomFlagUniqueValues);

struct TypeRow {
    ZRTypeInfoRef* slot;
    const char* name;
    // Points to the base's slot, not to the base itself, because the slot is still empty when the
    // table is initialized. CreateTypes reads it when it reaches the row, so a base must stand
    // above the types that extend it.
    ZRTypeInfoRef* base;  // null: the null type
    const ZRValueCustomCallbacks* callbacks;
};

// In the order the types are made; the paint kinds extend Paint, made before them.
const TypeRow kTypes[] = {
    {&kZRCanvasRectangleTypeInfo, "com.quorvane.canvas.Rectangle", nullptr, &kRectangleCallbacks},
    {&kZRCanvasPointTypeInfo, "com.quorvane.canvas.Point", nullptr, &kPointCallbacks},
    {&kZRCanvasColorTypeInfo, "com.quorvane.canvas.Color", nullptr, &kColorCallbacks},
    {&kZRCanvasTransformTypeInfo, "com.quorvane.canvas.Transform", nullptr, &kTransformCallbacks},
    {&kZRCanvasImageTypeInfo, "com.quorvane.canvas.Image", nullptr, &kImageCallbacks},
    {&kZRCanvasPaintTypeInfo, "com.quorvane.canvas.Paint", nullptr, &kPaintCallbacks},
    {&kZRCanvasSolidPaintTypeInfo, "com.quorvane.canvas.SolidPaint", &kZRCanvasPaintTypeInfo, &kSolidPaintCallbacks},
    {&kZRCanvasPatternTypeInfo, "com.quorvane.canvas.Pattern", &kZRCanvasPaintTypeInfo, &kPatternCallbacks},
    {&kZRCanvasGradientTypeInfo, "com.quorvane.canvas.Gradient", &kZRCanvasPaintTypeInfo, &kGradientCallbacks},
    {&kZRCanvasGradientStopTypeInfo, "com.quorvane.canvas.GradientStop", nullptr, &kGradientStopCallbacks},
    {&kZRCanvasPathTypeInfo, "com.quorvane.canvas.Path", nullptr, &kPathCallbacks},
    {&kZRCanvasEffectTypeInfo, "com.quorvane.canvas.Effect", nullptr, &kEffectCallbacks},
    {&kZRCanvasFontTypeInfo, "com.quorvane.canvas.Font", nullptr, &kFontCallbacks},
    {&kZRCanvasTypeInfo, "com.quorvane.canvas.Canvas", nullptr, &kCanvasCallbacks},
};

// Makes one named error type for each row, all in the "canvas" domain. It stops at the first
// failure and leaves the types made so far in their slots, where ZRCanvasModuleFinalize can
// release them.
bool CreateErrorTypes()
{
    ZRAutoRef<ZRNameRef> domain;
    // The length is given by hand and must change along with the text.
    if (!ZRNameCreateWithNativeChars("canvas", 6, domain.Out()))
        return false;
    for (const ErrorRow& row : kErrors) {
        *row.slot = nullptr;
        // These references last for one row only and are released at the end of each pass, also
        // when the function returns early.
        ZRAutoRef<ZRStringRef> nameText, message;
        ZRAutoRef<ZRNameRef> name;
        if (!ZRStringCreateWithCString(row.name, nameText.Out()) || !ZRNameCreate(nameText.Get(), name.Out()) ||
            !ZRStringCreateWithCString(row.message, message.Out()) ||
            !ZRNamedErrorTypeInfoCreate(name.Get(), domain.Get(), message.Get(), row.slot))
            return false;
    }
    return true;
}

// Turns the static texts into name objects, placed so that the column index is the code.
bool FillNameTables()
{
    // Clears the whole array first, so that slots without a name, and those not reached after a
    // failure, read as null. Lookups and the finalizer both walk these slots.
    for (auto& table : s_names)
        for (ZRNameRef& slot : table)
            slot = nullptr;
    for (size_t t = 0; t < kNameTableCount; ++t) {
        // Stops at the named count rather than the slot count: for blend modes that is 28 of 54,
        // since reading further would run past the end of the text table.
        for (uint32_t i = 0; i < kNameTables[t].named; ++i) {
            const char* text = kNameTables[t].names[i];
            if (!ZRNameCreateWithNativeChars(text, uint32_t(std::strlen(text)), &s_names[t][i]))
                return false;
        }
    }
    return true;
}

// Works through kTypes from top to bottom, since a later row may need the type an earlier one has
// just made.
bool CreateTypes()
{
    for (const TypeRow& row : kTypes) {
        *row.slot = nullptr;
        ZRAutoRef<ZRStringRef> text;
        ZRAutoRef<ZRNameRef> name;
        // A null base in the row means the type extends kZRNullTypeInfo; otherwise the base is
        // read from its slot, already filled by an earlier row.
        if (!ZRStringCreateWithCString(row.name, text.Out()) || !ZRNameCreate(text.Get(), name.Out()) ||
            !ZRNamedCustomTypeInfoCreate(name.Get(), row.base != nullptr ? *row.base : kZRNullTypeInfo, row.callbacks,
                                         row.slot))
            return false;
    }
    return true;
}

// Uses the public create functions, which read the type slots, so it can run only after
// CreateTypes has succeeded.
bool CreateConstants()
{
    if (!ZRCanvasTransformCreate(ZRGAffineTransformMakeIdentity(), &s_identity) ||
        !ZRCanvasColorCreate(0, 0, 0, 1, &s_black))
        return false;
    ZRCanvasFontReleaseDefault();
    ZRGPathRef empty;
    if (!ZRGPathCreateMutable(&empty))
        return false;
    // The result is kept in a variable so that the local path can be released on success and
    // failure alike; the value holds its own copy.
    bool made = ZRCanvasPathCreateWithGPath(empty, &s_emptyPath);
    ZRGPathRelease(empty);
    if (made)
        return true;
    // ZRCanvasPathCreateWithGPath can fail without raising anything, for instance when the copy is
    // null. An error is raised here in that case, so this failure is not silent, while one already
    // pending is left alone.
    return ZRErrorIsPending() ? false : ZRErrorThrowOutOfMemory();
}

// Reads count numbers as floats; false with nothing raised when the list is not exactly that.
bool ReadFloats(ZRProperListRef list, uint32_t count, float* out)
{
    // The length must match exactly; a longer list is refused rather than cut short.
    if (ZRProperListGetLength(list) != count)
        return false;
    // Elements are written as they are read, so a failure at index 2 leaves out[0] and out[1]
    // already changed. Callers that must not show partial results read into a local array.
    for (uint32_t i = 0; i < count; ++i) {
        ZRAutoRef<ZRNumberRef> number;
        if (!ZRCanvasListFetchNumber(list, i, number.Out()))
            return false;
        // Numbers are fetched as reals and narrowed to float, so digits beyond float precision are
        // lost.
        out[i] = float(ZRNumberFetchAsReal(number.Get()));
    }
    return true;
}

// A reader of a fixed count, raising its list's error once for any failure. An error already
// pending (out of memory while converting) stands instead.
bool ParseFloats(ZRProperListRef list, uint32_t count, float* out, ZRTypeInfoRef error)
{
    if (ReadFloats(list, count, out))
        return true;
    // Either branch gives false, since ZRCanvasThrow never returns true.
    return ZRErrorIsPending() ? false : ZRCanvasThrow(error);
}

// Reads into a local pair and assigns only at the end, so x and y keep their old values if either
// number can't be read.
bool ParsePair(ZRProperListRef list, float* x, float* y, ZRTypeInfoRef error)
{
    float pair[2];
    if (!ParseFloats(list, 2, pair, error))
        return false;
    *x = pair[0];
    *y = pair[1];
    return true;
}

}  // namespace

// Returns the module's own reference without retaining it, as the two functions below do. A caller
// that keeps the value must retain it, and gets null before module start or after its end.
ZRCanvasTransformRef ZRCanvasIdentityTransform()
{
    return s_identity;
}

ZRCanvasColorRef ZRCanvasBlackColor()
{
    return s_black;
}

ZRCanvasPathRef ZRCanvasEmptyPath()
{
    return s_emptyPath;
}

// The common way to make a value of this module. It copies the payload, has the retain callback
// take references for whatever the payload points to, and returns one reference that the caller
// owns. On failure it returns false and keeps nothing.
bool ZRCanvasValueCreate(ZRTypeInfoRef type, const void* payload, size_t size, void (*retain)(void*), ZRValueRef* out)
{
    ZRCustomValueRef value;
    if (!ZRValueCreateCustom(type, size, &value))
        return false;
    // The bytes must be in place before the next step, because the retain callback works on the
    // value's own copy of the payload.
    std::memcpy(ZRValueGetCustomPayload(value), payload, size);
    // From here on the value owns its references, so releasing it runs a destroy callback that has
    // something to balance. The caller's own references are left as they were.
    retain(ZRValueGetCustomPayload(value));
    // Values of types with the unique flag, such as canvases, are handed out as they are.
    if ((ZRCustomTypeInfoGetCallbacks(type)->flags & kZRValueCustomFlagUniqueValues) != 0) {
        *out = value;
        return true;
    }
    // On success the function has taken over the reference to value, and only the result in out
    // may be used. On failure the reference is still ours and is dropped here.
    if (!ZRValueInterAndRelease(value, out)) {
        ZRValueRelease(value);
        return false;
    }
    return true;
}

// Always returns false, so that a failing function can raise and leave in one statement: return
// ZRCanvasThrow(type).
bool ZRCanvasThrow(ZRTypeInfoRef type)
{
    ZRErrorRef error;
    // If the error object can't be made, false is still returned, but the requested error is not
    // raised.
    if (!ZRErrorCreate(type, nullptr, &error))
        return false;
    ZRErrorThrow(error);
    // Drops the local reference once the error has been thrown.
    ZRValueRelease(error);
    return false;
}

// Accepts the type itself and those that conform to it, so asking for the Paint type also accepts
// a solid paint, a pattern or a gradient.
bool ZRCanvasValueIsOfType(ZRValueRef value, ZRTypeInfoRef type)
{
    // Values that are not custom ones are turned away before their type info is looked at.
    if (ZRValueGetTypeCode(value) != kZRValueTypeCodeCustom)
        return false;
    ZRTypeInfoRef own = ZRValueGetTypeInfo(value);
    return own == type || ZRTypeInfoConforms(own, type);
}

// Searches the table from code 0 upward and gives the first match. With no match it returns false,
// raises nothing and leaves code untouched, so the caller decides whether that is an error. The
// table value is used as an index without a check.
bool ZRCanvasNameLookup(ZRCanvasNameTable table, ZRStringRef name, uint32_t* code)
{
    const NameTableRow& row = kNameTables[size_t(table)];
    for (uint32_t i = 0; i < row.slots; ++i) {
        ZRNameRef slot = s_names[size_t(table)][i];
        // Null slots are skipped, since codes without a name can't be found by text. The folded
        // option loosens the comparison beyond an exact match.
        if (slot != nullptr && ZRStringIsEqualTo(ZRNameGetString(slot), name, kZRStringOptionFolded)) {
            *code = i;
            return true;
        }
    }
    return false;
}

// The reverse of ZRCanvasNameLookup. The string is retained for the caller, who has to release it.
bool ZRCanvasNameCopyString(ZRCanvasNameTable table, uint32_t code, ZRStringRef* out)
{
    // The range test comes first because it guards the array access after it. For blend modes,
    // code 60 fails the first test and code 40 the second, being a slot without a name.
    if (code >= kNameTables[size_t(table)].slots || s_names[size_t(table)][code] == nullptr)
        return false;
    *out = ZRRetain(ZRNameGetString(s_names[size_t(table)][code]));
    return true;
}

extern "C" {

// The && chain runs the steps in order and stops at the first that fails. What was made by then
// stays in the slots, since nothing is undone here.
bool ZRCanvasModuleInitialize()
{
    return CreateErrorTypes() && FillNameTables() && CreateTypes() && CreateConstants();
}

// Releases in the reverse order of the start: constants, then types, then names, then error types.
// Every slot is set to null afterwards, so no stale pointer stays behind.
void ZRCanvasModuleFinalize()
{
    ZRCanvasFontReleaseDefault();
    // The exchange empties the variable before the release runs, so anything running during the
    // release would see null instead of a value on its way out.
    ZRValueRelease(std::exchange(s_identity, nullptr));
    ZRValueRelease(std::exchange(s_black, nullptr));
    ZRValueRelease(std::exchange(s_emptyPath, nullptr));
    // The constants are instances of these types, so they are released before this loop starts.
    for (const TypeRow& row : kTypes) {
        ZRValueRelease(*row.slot);
        *row.slot = nullptr;
    }
    // Walks all 54 slots of each row, not just the named ones, which keeps this loop independent
    // of the table sizes.
    for (auto& table : s_names) {
        for (ZRNameRef& slot : table) {
            ZRValueRelease(slot);
            slot = nullptr;
        }
    }
    for (const ErrorRow& row : kErrors) {
        ZRValueRelease(*row.slot);
        *row.slot = nullptr;
    }
}

// This and the getters below return the slot without retaining it. They give null until
// CreateTypes has run, and again after the finalizer.
ZRTypeInfoRef ZRCanvasRectangleTypeInfo()
{
    return kZRCanvasRectangleTypeInfo;
}
ZRTypeInfoRef ZRCanvasPointTypeInfo()
{
    return kZRCanvasPointTypeInfo;
}
ZRTypeInfoRef ZRCanvasColorTypeInfo()
{
    return kZRCanvasColorTypeInfo;
}
ZRTypeInfoRef ZRCanvasTransformTypeInfo()
{
    return kZRCanvasTransformTypeInfo;
}
ZRTypeInfoRef ZRCanvasImageTypeInfo()
{
    return kZRCanvasImageTypeInfo;
}
// The common base of the paint types; checking a value against it with ZRCanvasValueIsOfType
// accepts any of the three kinds.
ZRTypeInfoRef ZRCanvasPaintTypeInfo()
{
    return kZRCanvasPaintTypeInfo;
}
ZRTypeInfoRef ZRCanvasSolidPaintTypeInfo()
{
    return kZRCanvasSolidPaintTypeInfo;
}
ZRTypeInfoRef ZRCanvasPatternTypeInfo()
{
    return kZRCanvasPatternTypeInfo;
}
ZRTypeInfoRef ZRCanvasGradientTypeInfo()
{
    return kZRCanvasGradientTypeInfo;
}
ZRTypeInfoRef ZRCanvasGradientStopTypeInfo()
{
    return kZRCanvasGradientStopTypeInfo;
}
ZRTypeInfoRef ZRCanvasPathTypeInfo()
{
    return kZRCanvasPathTypeInfo;
}
ZRTypeInfoRef ZRCanvasEffectTypeInfo()
{
    return kZRCanvasEffectTypeInfo;
}
ZRTypeInfoRef ZRCanvasFontTypeInfo()
{
    return kZRCanvasFontTypeInfo;
}
ZRTypeInfoRef ZRCanvasTypeInfo()
{
    return kZRCanvasTypeInfo;
}

// Like the other create functions, it reads the type from its slot, so the module must have been
// started first.
bool ZRCanvasRectangleCreate(ZRGRectangle rectangle, ZRCanvasRectangleRef* out)
{
    return ZRCanvasValueCreateWith(kZRCanvasRectangleTypeInfo, rectangle, out);
}

// Returns a copy of the payload, so changing the result does not change the value.
ZRGRectangle ZRCanvasRectangleGetGRectangle(ZRCanvasRectangleRef rectangle)
{
    return PayloadOf<ZRGRectangle>(rectangle);
}

bool ZRCanvasPointCreate(ZRGPoint point, ZRCanvasPointRef* out)
{
    return ZRCanvasValueCreateWith(kZRCanvasPointTypeInfo, point, out);
}

ZRGPoint ZRCanvasPointGetGPoint(ZRCanvasPointRef point)
{
    return PayloadOf<ZRGPoint>(point);
}

// The components are stored as given, without clamping or a range check, so limits such as 0 to 1
// have to be applied by the caller.
bool ZRCanvasColorCreate(float red, float green, float blue, float alpha, ZRCanvasColorRef* out)
{
    return ZRCanvasValueCreateWith(kZRCanvasColorTypeInfo, ZRCanvasColorPayload{red, green, blue, alpha}, out);
}

bool ZRCanvasTransformCreate(ZRGAffineTransform transform, ZRCanvasTransformRef* out)
{
    return ZRCanvasValueCreateWith(kZRCanvasTransformTypeInfo, transform, out);
}

ZRGAffineTransform ZRCanvasTransformGetGTransform(ZRCanvasTransformRef transform)
{
    return PayloadOf<ZRGAffineTransform>(transform);
}

bool ZRCanvasSolidPaintCreate(ZRCanvasColorRef color, ZRCanvasSolidPaintRef* out)
{
    return ZRCanvasValueCreateWith(kZRCanvasSolidPaintTypeInfo, ZRCanvasSolidPaintPayload{color}, out);
}

// Creates into a local paint reference and casts afterwards, so out is written only on success.
bool ZRCanvasPatternCreate(ZRCanvasImageRef image, ZRCanvasTransformRef transform, ZRCanvasPatternRef* out)
{
    ZRCanvasPaintRef made;
    if (!ZRCanvasValueCreateWith(kZRCanvasPatternTypeInfo, ZRCanvasPatternPayload{image, transform}, &made))
        return false;
    *out = static_cast<ZRCanvasPatternRef>(made);
    return true;
}

// Neither the range of the offset nor its order among other stops is checked here.
bool ZRCanvasGradientStopCreate(float offset, ZRCanvasColorRef color, ZRCanvasGradientStopRef* out)
{
    return ZRCanvasValueCreateWith(kZRCanvasGradientStopTypeInfo, ZRCanvasGradientStopPayload{offset, color}, out);
}

// Copies the path, so that later changes to the caller's path don't reach the value, whose
// equality and hash depend on its points. It returns false without raising an error when the copy
// fails or the path is not valid.
bool ZRCanvasPathCreateWithGPath(ZRGPathRef path, ZRCanvasPathRef* out)
{
    ZRGPathRef copy = ZRGPathCopy(path);
    if (copy == nullptr)
        return false;
    // Validity is tested on the copy, the very path the value would hold, and an invalid one never
    // becomes a value.
    bool made = ZRGPathIsValid(copy) && ZRCanvasValueCreateWith(kZRCanvasPathTypeInfo, ZRCanvasPathPayload{copy}, out);
    // The value has a reference of its own by now, so the local one is dropped whether or not
    // creation succeeded.
    ZRGPathRelease(copy);
    return made;
}

// The path is returned without an added reference and lasts only as long as something keeps it
// alive. It must not be modified, because it is the value's own storage.
ZRGPathRef ZRCanvasPathGetGPath(ZRCanvasPathRef path)
{
    return PayloadOf<ZRCanvasPathPayload>(path).path;
}

bool ZRCanvasFontCreateWithFont(ZRFont* font, ZRCanvasFontRef* out)
{
    return ZRCanvasValueCreateWith(kZRCanvasFontTypeInfo, ZRCanvasFontPayload{font}, out);
}

// Lends the font held by the value; a caller that needs it longer than the value lives must take
// its own reference.
ZRFont* ZRCanvasFontGetFont(ZRCanvasFontRef font)
{
    return PayloadOf<ZRCanvasFontPayload>(font).font;
}

bool ZRCanvasImageCreate(ZRImageRep* rep, ZRCanvasImageRef* out)
{
    return ZRCanvasValueCreateWith(kZRCanvasImageTypeInfo, ZRCanvasImagePayload{rep}, out);
}

// Also lends what the value holds, without retaining it.
ZRImageRep* ZRCanvasImageGetImageRep(ZRCanvasImageRef image)
{
    return PayloadOf<ZRCanvasImagePayload>(image).rep;
}

// Gives the element as a number that the caller owns. A number is simply retained, while a foreign
// value is converted if its type conforms to the number type. Anything else returns false with
// nothing raised by the check, though a failing conversion may leave its error pending, which
// ParseFloats then lets stand.
bool ZRCanvasListFetchNumber(ZRProperListRef list, uint32_t index, ZRNumberRef* out)
{
    // An index past the end counts as an ordinary mismatch, so callers need not check the length
    // first.
    if (index >= ZRProperListGetLength(list))
        return false;
    ZRValueRef element = ZRProperListFetchElementAtIndex(list, index);
    ZRValueTypeCode code = ZRValueGetTypeCode(element);
    if (code == kZRValueTypeCodeNumber) {
        *out = ZRRetain(static_cast<ZRNumberRef>(element));
        return true;
    }
    if (code != kZRValueTypeCodeForeignValue)
        return false;
    ZRTypeInfoRef type = ZRValueGetTypeInfo(element);
    ZRResolvedTypeInfo resolved;
    // A type that can't be resolved is treated as "not a number", so the error is cleared and the
    // caller can report its own.
    if (!ZRTypeInfoResolve(type, &resolved)) {
        ZRErrorReset();
        return false;
    }
    if (!ZRTypeInfoConforms(resolved.type, kZRNumberTypeInfo)) {
        ZRErrorReset();
        return false;
    }
    const ZRForeignTypeDescriptor* descriptor = ZRForeignTypeInfoGetDescriptor(resolved.type);
    // A foreign type may lack an import function, and its values then can't be turned into
    // numbers.
    if (descriptor->importValue == nullptr)
        return false;
    ZRValueRef imported;
    if (!descriptor->importValue(descriptor, ZRForeignValueGetContentsPtr(static_cast<ZRForeignValueRef>(element)),
                                 false, &imported))
        return false;
    // Conforming to the number type does not settle what the import produced, so the result is
    // checked before the cast and released if it is something else.
    if (ZRValueGetTypeCode(imported) != kZRValueTypeCodeNumber) {
        ZRValueRelease(imported);
        return false;
    }
    *out = static_cast<ZRNumberRef>(imported);
    return true;
}

// Takes one number for both axes or two for separate ones: (2) gives x = 2 and y = 2, and (2, 3)
// gives x = 2 and y = 3.
bool ZRCanvasParseScaleList(ZRProperListRef list, float* x, float* y)
{
    float pair[2];
    if (ZRProperListGetLength(list) == 1 && ReadFloats(list, 1, pair)) {
        *x = *y = pair[0];
        return true;
    }
    // An error raised while converting the single element goes to the caller as it is.
    if (ZRErrorIsPending())
        return false;
    // A list with one unreadable element also ends up here; its length is not 2, so the read fails
    // and the scale error is raised.
    if (!ParseFloats(list, 2, pair, kZRCanvasScaleListFormatErrorTypeInfo))
        return false;
    *x = pair[0];
    *y = pair[1];
    return true;
}

// This reader and the three after it differ only in the error type they raise, so a caller's
// mistake is reported in terms of the argument it was meant for.
bool ZRCanvasParseTranslationList(ZRProperListRef list, float* x, float* y)
{
    return ParsePair(list, x, y, kZRCanvasTranslationListFormatErrorTypeInfo);
}

bool ZRCanvasParseSkewList(ZRProperListRef list, float* x, float* y)
{
    return ParsePair(list, x, y, kZRCanvasSkewListFormatErrorTypeInfo);
}

bool ZRCanvasParseRadiiList(ZRProperListRef list, float* x, float* y)
{
    return ParsePair(list, x, y, kZRCanvasRadiiListFormatErrorTypeInfo);
}

bool ZRCanvasParsePointList(ZRProperListRef list, float* x, float* y)
{
    return ParsePair(list, x, y, kZRCanvasPointListFormatErrorTypeInfo);
}

// Reads left, top, right and bottom, and stores an origin and a size: (10, 20, 110, 70) becomes
// origin (10, 20) and size 100 by 50. The corners are not reordered, so a right edge smaller than
// the left gives a negative width.
bool ZRCanvasParseRectangleList(ZRProperListRef list, ZRGRectangle* out)
{
    float ltrb[4];
    if (!ParseFloats(list, 4, ltrb, kZRCanvasRectangleListFormatErrorTypeInfo))
        return false;
    *out = {{ltrb[0], ltrb[1]}, {ltrb[2] - ltrb[0], ltrb[3] - ltrb[1]}};
    return true;
}

// The six numbers fill the transform's fields in the order of their declaration, with no
// rearranging.
bool ZRCanvasParseMatrixList(ZRProperListRef list, ZRGAffineTransform* out)
{
    float m[6];
    if (!ParseFloats(list, 6, m, kZRCanvasTransformMatrixListFormatErrorTypeInfo))
        return false;
    *out = {m[0], m[1], m[2], m[3], m[4], m[5]};
    return true;
}

// Builds a mutable list and hands out the copy made from it. A count of 0 gives an empty list, and
// after a failure in the loop the partial list is released automatically.
bool ZRCanvasNumbersToList(const double* reals, uint32_t count, ZRProperListRef* out)
{
    ZRAutoRef<ZRProperListRef> list;
    if (!ZRProperListCreateMutable(list.Out()))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        ZRAutoRef<ZRNumberRef> number;
        if (!ZRNumberCreateWithReal(reals[i], number.Out()) ||
            !ZRProperListPushElementOntoBack(list.Get(), number.Get()))
            return false;
    }
    // Take gives up the local reference, because the call releases the list it is given; keeping
    // it would release the list twice.
    return ZRProperListCopyAndRelease(list.Take(), out);
}

// A reader for callers that want a plain yes or no: it raises no format error and returns false on
// any mismatch. Since it reads straight into out, a failure may leave the first elements
// overwritten.
bool ZRCanvasListToFloats(ZRProperListRef list, uint32_t count, float* out)
{
    bool read = ReadFloats(list, count, out);
    // Clears any pending error, also one that was there before the call, so this should not be
    // called while an error is still to be reported.
    ZRErrorReset();
    return read;
}

}  // extern "C"
