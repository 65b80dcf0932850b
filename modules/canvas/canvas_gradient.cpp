// Gradient stops and gradients. A ramp is a proper list of stops in order of offset; only stops
// after the first are held to 0..1. An element that is not a stop fails the operation with an
// error, so that no caller takes an unwritten result for success.
#include "canvas/canvas_geometry.h"
#include "canvas/canvas_paint.h"
#include "canvas_private.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"

namespace {

// Makes, reads and edits gradient stops and gradients. An edit copies the gradient's payload,
// changes one field and gives it to Replace, which creates a new gradient and swaps it in, or
// keeps the old one if creation fails. Ramps are checked and copied before they are stored, and
// adding a stop works on a further copy, so a ramp already handed out is not edited. The from, to
// and via points are not stored: they are computed from the transform, and setting one rewrites
// the transform.
const ZRCanvasGradientPayload& GradientOf(ZRCanvasGradientRef gradient)
{
    return *ZRCanvasPayload<ZRCanvasGradientPayload>(gradient);
}

// Makes no type test of its own, so a list element has to pass IsStop before it comes here.
const ZRCanvasGradientStopPayload& StopOf(ZRValueRef stop)
{
    return *ZRCanvasPayload<ZRCanvasGradientStopPayload>(stop);
}

bool IsStop(ZRValueRef value)
{
    return ZRCanvasValueIsOfType(value, kZRCanvasGradientStopTypeInfo);
}

// The result is false on every path, so that a checking function can return it directly.
bool ThrowNotAStop()
{
    ZRAutoRef<ZRStringRef> reason;
    if (ZRStringCreateWithCString("Gradient ramp elements must be gradient stops.", reason.Out()))
        ZRErrorThrowGeneric(reason.Get());
    return false;
}

// Stops at the first bad element and raises one error for it. An empty ramp passes, since the loop
// never runs.
bool CheckRamp(ZRProperListRef ramp)
{
    uint32_t count = ZRProperListGetLength(ramp);
    float previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ZRValueRef element = ZRProperListFetchElementAtIndex(ramp, i);
        if (!IsStop(element))
            return ThrowNotAStop();
        float offset = StopOf(element).offset;
        // The first stop skips both tests, yet its offset still bounds the next one. A first
        // offset of 1.5 leaves no valid second stop: 1 fails the order test and 1.6 the range
        // test.
        if (i > 0) {
            // Written as a negated range test so that a NaN offset, for which both comparisons are
            // false, is refused too.
            if (!(offset >= 0 && offset <= 1))
                return ZRCanvasThrow(kZRCanvasGradientStopRangeErrorTypeInfo);
            // Equal neighbours are allowed, so two stops at 0.5 can form a hard edge between
            // colors.
            if (offset < previous)
                return ZRCanvasThrow(kZRCanvasGradientStopOrderErrorTypeInfo);
        }
        previous = offset;
    }
    return true;
}

// The payload only borrows its references. Those copied from the old gradient are kept alive by it
// until the swap, and new ones by the caller's ZRAutoRef until this returns, so the new gradient
// must hold its own.
void Replace(ZRCanvasGradientRef* gradient, const ZRCanvasGradientPayload& payload)
{
    ZRCanvasGradientRef made;
    if (ZRCanvasValueCreateWith(kZRCanvasGradientTypeInfo, payload, &made))
        ZRCanvasReplace(gradient, made);
}

void ReplaceTransform(ZRCanvasGradientRef* gradient, ZRGAffineTransform transform)
{
    ZRAutoRef<ZRCanvasTransformRef> value;
    if (!ZRCanvasTransformCreate(transform, value.Out()))
        return;
    ZRCanvasGradientPayload payload = GradientOf(*gradient);
    payload.transform = value.Get();
    Replace(gradient, payload);
}

// Wrap and mirror share one flags word; changing one bit keeps the other.
void SetFlag(ZRCanvasGradientRef* gradient, uint32_t flag, bool on)
{
    ZRCanvasGradientPayload payload = GradientOf(*gradient);
    payload.flags = on ? payload.flags | flag : payload.flags & ~flag;
    Replace(gradient, payload);
}

ZRGAffineTransform TransformOf(ZRCanvasGradientRef gradient)
{
    return ZRCanvasTransformGetGTransform(GradientOf(gradient).transform);
}

// The images of (0, 0), (1, 0) and (0, 1): from, to and via.
enum class Anchor { kFrom, kTo, kVia };

// For {100, 0, 0, 50, 10, 20}, from is (10, 20), to is (110, 20) and via is (10, 70). An identity
// transform gives (0, 0), (1, 0) and (0, 1).
ZRGPoint AnchorPoint(ZRGAffineTransform g, Anchor anchor)
{
    switch (anchor) {
    case Anchor::kFrom:
        return {g.tx, g.ty};
    case Anchor::kTo:
        return {g.a + g.tx, g.b + g.ty};
    case Anchor::kVia:
        break;
    }
    return {g.c + g.tx, g.d + g.ty};
}

void GetAnchor(ZRCanvasGradientRef gradient, Anchor anchor, ZRCanvasPointRef* out)
{
    ZRCanvasPointCreate(AnchorPoint(TransformOf(gradient), anchor), out);
}

// Moves one anchor and keeps the other two where they were.
void SetAnchor(ZRCanvasPointRef point, ZRCanvasGradientRef* gradient, Anchor anchor)
{
    ZRGAffineTransform g = TransformOf(*gradient);
    // All three points are taken before any moves, because to and via are stored relative to from,
    // and changing only tx and ty would drag them along.
    ZRGPoint from = AnchorPoint(g, Anchor::kFrom), to = AnchorPoint(g, Anchor::kTo), via = AnchorPoint(g, Anchor::kVia);
    ZRGPoint moved = ZRCanvasPointGetGPoint(point);
    (anchor == Anchor::kFrom ? from : anchor == Anchor::kTo ? to : via) = moved;
    // Rebuilds the matrix from the three points. Moving from to (0, 0) when to is (110, 20) and
    // via is (10, 70) gives {110, 20, 10, 70, 0, 0}, which still maps to the same to and via.
    ReplaceTransform(gradient, {to.x - from.x, to.y - from.y, via.x - from.x, via.y - from.y, from.x, from.y});
}

void Concat(ZRCanvasGradientRef* gradient, ZRGAffineTransform other)
{
    ReplaceTransform(gradient, ZRGAffineTransformConcat(TransformOf(*gradient), other));
}

}  // namespace

extern "C" {

void ZRCanvasGradientStopMake(float offset, ZRCanvasColorRef color, ZRCanvasGradientStopRef* out)
{
    ZRCanvasGradientStopCreate(offset, color, out);
}

void ZRCanvasGradientStopGetOffset(ZRCanvasGradientStopRef stop, float* out)
{
    *out = StopOf(stop).offset;
}

// Makes a new stop with the old color and swaps it into the caller's reference. A gradient whose
// ramp holds the old stop does not change.
void ZRCanvasGradientStopSetOffset(float offset, ZRCanvasGradientStopRef* stop)
{
    ZRCanvasGradientStopRef made;
    if (ZRCanvasGradientStopCreate(offset, StopOf(*stop).color, &made))
        ZRCanvasReplace(stop, made);
}

void ZRCanvasGradientStopGetColor(ZRCanvasGradientStopRef stop, ZRCanvasColorRef* out)
{
    *out = ZRRetain(StopOf(stop).color);
}

void ZRCanvasGradientStopSetColor(ZRCanvasColorRef color, ZRCanvasGradientStopRef* stop)
{
    ZRCanvasGradientStopRef made;
    if (ZRCanvasGradientStopCreate(StopOf(*stop).offset, color, &made))
        ZRCanvasReplace(stop, made);
}

void ZRCanvasGradientEvaluateType(int32_t type, int32_t* out)
{
    *out = type;
}

void ZRCanvasGradientMakeWithRamp(int32_t type, ZRProperListRef ramp, ZRCanvasGradientRef* out)
{
    // Emptiness needs its own test and error here because CheckRamp accepts a ramp with no
    // elements.
    if (ZRProperListIsEmpty(ramp)) {
        ZRCanvasThrow(kZRCanvasGradientInvalidRampErrorTypeInfo);
        return;
    }
    // The gradient stores a copy, so later changes to the caller's list do not get past the check
    // made here.
    ZRAutoRef<ZRProperListRef> copy;
    if (!CheckRamp(ramp) || !ZRProperListCopy(ramp, copy.Out()))
        return;
    ZRCanvasValueCreateWith(kZRCanvasGradientTypeInfo,
                            ZRCanvasGradientPayload{uint32_t(type), copy.Get(), 0, 1, ZRCanvasIdentityTransform(), 0},
                            out);
}

void ZRCanvasGradientGetRamp(ZRCanvasGradientRef gradient, ZRProperListRef* out)
{
    *out = ZRRetain(GradientOf(gradient).ramp);
}

// The check and the copy both come before the payload is touched, so a refused ramp leaves the
// gradient as it was.
void ZRCanvasGradientSetRamp(ZRProperListRef ramp, ZRCanvasGradientRef* gradient)
{
    ZRAutoRef<ZRProperListRef> copy;
    if (!CheckRamp(ramp) || !ZRProperListCopy(ramp, copy.Out()))
        return;
    ZRCanvasGradientPayload payload = GradientOf(*gradient);
    payload.ramp = copy.Get();
    Replace(gradient, payload);
}

void ZRCanvasGradientGetTypeAsString(ZRCanvasGradientRef gradient, ZRStringRef* out)
{
    ZRCanvasNameCopyString(ZRCanvasNameTable::kGradientType, GradientOf(gradient).kind, out);
}

void ZRCanvasGradientSetTypeAsString(ZRStringRef type, ZRCanvasGradientRef* gradient)
{
    // Set only by a successful lookup; an unknown name raises the type error and returns before
    // kind is read.
    uint32_t kind;
    if (!ZRCanvasNameLookup(ZRCanvasNameTable::kGradientType, type, &kind)) {
        ZRCanvasThrow(kZRCanvasGradientTypeErrorTypeInfo);
        return;
    }
    ZRCanvasGradientPayload payload = GradientOf(*gradient);
    payload.kind = kind;
    Replace(gradient, payload);
}

void ZRCanvasGradientGetRepeat(ZRCanvasGradientRef gradient, int32_t* out)
{
    *out = int32_t(GradientOf(gradient).repeat);
}

// Stored unsigned and converted back by the getter, so a negative value survives the round trip:
// -1 is held as 4294967295 and reads as -1 again.
void ZRCanvasGradientSetRepeat(int32_t repeat, ZRCanvasGradientRef* gradient)
{
    ZRCanvasGradientPayload payload = GradientOf(*gradient);
    payload.repeat = uint32_t(repeat);
    Replace(gradient, payload);
}

void ZRCanvasGradientGetWrap(ZRCanvasGradientRef gradient, bool* out)
{
    *out = (GradientOf(gradient).flags & kZRCanvasGradientFlagWrap) != 0;
}

void ZRCanvasGradientSetWrap(bool wrap, ZRCanvasGradientRef* gradient)
{
    SetFlag(gradient, kZRCanvasGradientFlagWrap, wrap);
}

void ZRCanvasGradientGetMirror(ZRCanvasGradientRef gradient, bool* out)
{
    *out = (GradientOf(gradient).flags & kZRCanvasGradientFlagMirror) != 0;
}

void ZRCanvasGradientSetMirror(bool mirror, ZRCanvasGradientRef* gradient)
{
    SetFlag(gradient, kZRCanvasGradientFlagMirror, mirror);
}

void ZRCanvasGradientGetFrom(ZRCanvasGradientRef gradient, ZRCanvasPointRef* out)
{
    GetAnchor(gradient, Anchor::kFrom, out);
}

void ZRCanvasGradientSetFrom(ZRCanvasPointRef point, ZRCanvasGradientRef* gradient)
{
    SetAnchor(point, gradient, Anchor::kFrom);
}

void ZRCanvasGradientGetTo(ZRCanvasGradientRef gradient, ZRCanvasPointRef* out)
{
    GetAnchor(gradient, Anchor::kTo, out);
}

void ZRCanvasGradientSetTo(ZRCanvasPointRef point, ZRCanvasGradientRef* gradient)
{
    SetAnchor(point, gradient, Anchor::kTo);
}

void ZRCanvasGradientGetVia(ZRCanvasGradientRef gradient, ZRCanvasPointRef* out)
{
    GetAnchor(gradient, Anchor::kVia, out);
}

void ZRCanvasGradientSetVia(ZRCanvasPointRef point, ZRCanvasGradientRef* gradient)
{
    SetAnchor(point, gradient, Anchor::kVia);
}

void ZRCanvasGradientGetTransform(ZRCanvasGradientRef gradient, ZRCanvasTransformRef* out)
{
    *out = ZRRetain(GradientOf(gradient).transform);
}

// Puts the caller's transform value into the payload directly instead of building one from a
// matrix as ReplaceTransform does. The transform setters swap the caller's reference, so using
// them later does not alter this gradient.
void ZRCanvasGradientSetTransform(ZRCanvasTransformRef transform, ZRCanvasGradientRef* gradient)
{
    ZRCanvasGradientPayload payload = GradientOf(*gradient);
    payload.transform = transform;
    Replace(gradient, payload);
}

void ZRCanvasGradientAddStop(ZRCanvasGradientStopRef stop, ZRCanvasGradientRef* gradient)
{
    float offset = StopOf(stop).offset;
    // The new stop is held to 0..1 wherever it lands, even at the front of the ramp, where
    // CheckRamp would not test it. NaN is refused as well.
    if (!(offset >= 0 && offset <= 1)) {
        ZRCanvasThrow(kZRCanvasGradientStopRangeErrorTypeInfo);
        return;
    }
    ZRProperListRef ramp = GradientOf(*gradient).ramp;
    // An index equal to count means that no later stop has been found, and the new one then goes
    // at the end.
    uint32_t count = ZRProperListGetLength(ramp), index = count;
    for (uint32_t i = 0; i < count; ++i) {
        ZRValueRef element = ZRProperListFetchElementAtIndex(ramp, i);
        if (!IsStop(element)) {
            ThrowNotAStop();
            return;
        }
        // Only the first greater offset sets the index, so a stop goes after those with an equal
        // offset: adding 0.5 to 0, 0.5, 1 gives index 2. The loop runs on after a match so that
        // the type of each remaining element is still checked.
        if (index == count && StopOf(element).offset > offset)
            index = i;
    }
    ZRAutoRef<ZRProperListRef> changed;
    // The insertion is done in a mutable copy, because the held ramp may also be in the hands of a
    // ZRCanvasGradientGetRamp caller.
    if (!ZRProperListMutableCopy(ramp, changed.Out()) || !ZRProperListInsertElement(changed.Get(), stop, index))
        return;
    ZRAutoRef<ZRProperListRef> frozen;
    // Take gives up the reference because this call consumes it; leaving it in changed would
    // release the list twice.
    if (!ZRProperListCopyAndRelease(changed.Take(), frozen.Out()))
        return;
    ZRCanvasGradientPayload payload = GradientOf(*gradient);
    payload.ramp = frozen.Get();
    Replace(gradient, payload);
}

// Combines the given matrix with the gradient's own, whereas ZRCanvasGradientSetTransform discards
// the old one.
void ZRCanvasGradientTransform(ZRCanvasGradientRef* gradient, ZRCanvasTransformRef transform)
{
    Concat(gradient, ZRCanvasTransformGetGTransform(transform));
}

void ZRCanvasGradientScale(ZRCanvasGradientRef* gradient, float x, float y)
{
    Concat(gradient, ZRGAffineTransformMakeScale(x, y));
}

void ZRCanvasGradientScaleWithList(ZRCanvasGradientRef* gradient, ZRProperListRef scale)
{
    float x, y;
    if (ZRCanvasParseScaleList(scale, &x, &y))
        Concat(gradient, ZRGAffineTransformMakeScale(x, y));
}

void ZRCanvasGradientRotate(ZRCanvasGradientRef* gradient, float degrees)
{
    Concat(gradient, ZRGAffineTransformMakeRotation(degrees));
}

void ZRCanvasGradientTranslate(ZRCanvasGradientRef* gradient, float x, float y)
{
    Concat(gradient, ZRGAffineTransformMakeTranslation(x, y));
}

void ZRCanvasGradientTranslateWithList(ZRCanvasGradientRef* gradient, ZRProperListRef translation)
{
    float x, y;
    if (ZRCanvasParseTranslationList(translation, &x, &y))
        Concat(gradient, ZRGAffineTransformMakeTranslation(x, y));
}

}  // extern "C"
