// The canvas value. Its states grow by one at every push and never shrink while it lives; a pop
// marks every field dirty so the restored state reaches the context in full before the next
// drawing. Paint is the one field made into a graphics object when applied: the canvas keeps that
// graphics paint, also as the current colour of vector images.
#include "canvas/canvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "canvas/canvas_font.h"
#include "canvas/canvas_geometry.h"
#include "canvas_private.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "graphics/context.h"
#include "graphics/paint.h"

namespace {

// The drawing settings that a push saves and a pop brings back. Each state holds its own reference
// to paint, font and dashes, so copying the struct is not enough: PushState retains the three
// after the copy and FinalizeState releases them. Transform, clip and path are not here; they live
// in the graphics context alone and come back through its own restore.
struct State {
    ZRCanvasPaintRef paint;
    // The named settings are kept as plain uint32_t codes, not as graphics enums, so that SetNamed
    // and GetNamed can reach any of them through one kind of member pointer. ApplyState casts them
    // when it sends them on.
    uint32_t fillRule;
    bool antialias;
    float opacity;
    uint32_t blendMode;
    bool stippled;
    uint32_t resizeQuality;
    ZRCanvasFontRef font;
    float strokeWidth;
    uint32_t joinStyle;
    uint32_t capStyle;
    float miterLimit;
    ZRProperListRef dashes;
    float dashPhase;
};

struct Record {
    // The kZRCanvasDirty bits of the settings that changed since ApplyState last ran. Font and
    // resize quality have no bit, because drawing reads them straight from the current state.
    uint32_t dirty;
    State* states;
    // Slots allocated in states. Those above index hold no references: they are either fresh or
    // were cleared by FinalizeState.
    uint32_t room;
    uint32_t index;
    ZRGContextRef context;
    // The graphics paint made from the current state's paint value when the paint bit was last
    // applied. It may be null, and it is out of date while that bit is set.
    ZRGPaintRef paint;
    ZRGContextRef empty;  // this canvas: the empty surface it draws on once its paint is over
};

// One slot for the base state and four spare. Each push adds one more slot, so room stays at least
// index + 5 and the slot at index + 1 exists: the first push takes room from 5 to 6 and index from
// 0 to 1.
constexpr uint32_t kInitialRoom = 5;

// Holds a reference of its own. It is null outside a paint, and also during one whose canvas could
// not be made.
ZRCanvasRef s_thisCanvas;

Record& RecordOf(ZRValueRef canvas)
{
    return *ZRCanvasPayload<Record>(canvas);
}

// The reference points into the states array, which PushState may move when it grows it. Fetch it
// again after a push.
State& Current(ZRCanvasRef canvas)
{
    Record& r = RecordOf(canvas);
    return r.states[r.index];
}

void Mark(ZRCanvasRef canvas, uint32_t bits)
{
    RecordOf(canvas).dirty |= bits;
}

bool IsOfType(ZRValueRef value, ZRTypeInfoRef type)
{
    return ZRValueGetTypeInfo(value) == type;
}

// Clearing the slot after the releases drops the stale pointers, so a slot above index never looks
// as if it still owned something.
void FinalizeState(State& state)
{
    ZRValueRelease(state.paint);
    ZRValueRelease(state.font);
    ZRValueRelease(state.dashes);
    state = {};
}

// The state is written only once both font and paint are there, so a failure leaves it as it was.
// The new paint's reference is handed over to the state, while the default font is borrowed and
// has to be retained.
bool InitializeState(State& state)
{
    ZRCanvasFontRef font;
    ZRCanvasSolidPaintRef paint;
    if (!ZRCanvasFontGetDefault(&font))
        return false;
    if (!ZRCanvasSolidPaintCreate(ZRCanvasBlackColor(), &paint))
        return false;
    state = {paint,
             kZRGFillRuleNonZero,
             true,
             1,
             kZRGBlendModeSourceOver,
             false,
             kZRGImageFilterMedium,
             ZRRetain(font),
             0,
             kZRGJoinStyleBevel,
             kZRGCapStyleButt,
             0,
             ZRRetain(kZREmptyProperList),
             0};
    return true;
}

// Adds a copy of the current state on top and makes it current. The array grows before anything
// else changes, so when memory runs out the canvas keeps its old states and index, and callers
// must then leave the context's own stack alone.
bool PushState(ZRCanvasRef canvas)
{
    Record& r = RecordOf(canvas);
    void* grown;
    if (!ZRMemoryReallocate(r.states, sizeof(State) * (r.room + 1), &grown))
        return false;
    r.states = static_cast<State*>(grown);
    // The new slot is the last one, not in general the one the push is about to use. After a push
    // and a pop, room is 6 and index 0, so the next push clears slot 6 and fills slot 1.
    r.states[r.room] = {};
    ++r.room;
    State& next = r.states[r.index + 1];
    next = r.states[r.index];
    // The plain copy shares three objects with the state below. Without these retains the matching
    // pop would release references that the lower state still relies on.
    ZRValueRetain(next.paint);
    ZRValueRetain(next.font);
    ZRValueRetain(next.dashes);
    ++r.index;
    return true;
}

// Drops the current state and reports whether there was one to drop. The base state at index 0
// cannot be popped, so a restore or layer end without its partner returns false and its caller
// leaves the context untouched.
bool PopState(ZRCanvasRef canvas)
{
    Record& r = RecordOf(canvas);
    if (r.index == 0)
        return false;
    FinalizeState(r.states[r.index]);
    --r.index;
    r.dirty = kZRCanvasDirtyAll;
    return true;
}

// The frame of a pattern's image at the device scale, placed so its pixels map back onto the
// image's logical size.
ZRGPaintRef PatternPaint(ZRGContextRef context, ZRCanvasPaintRef pattern, uint32_t filter)
{
    const ZRCanvasPatternPayload& p = *ZRCanvasPayload<ZRCanvasPatternPayload>(pattern);
    ZRGAffineTransform t = ZRCanvasTransformGetGTransform(p.transform);
    ZRGAffineTransform m = ZRGAffineTransformConcat(t, ZRGContextGetDeviceTransform(context));
    // An upper estimate of how much the pattern is enlarged on the device, from the absolute sums
    // of the matrix entries. Scaling by 2 across and 3 down gives max(2, 3) = 3; a plain turn by
    // 45 degrees gives about 0.71 + 0.71 = 1.41.
    float scale = std::max(std::fabs(m.a) + std::fabs(m.c), std::fabs(m.b) + std::fabs(m.d));
    ZRCanvasImageFrame frame;
    if (!ZRCanvasImageRepLockFrame(ZRCanvasImageGetImageRep(p.image), scale, &frame))
        return nullptr;
    // Dividing by the density undoes the larger frame: with a density of 2, a frame 200 pixels
    // wide is scaled by 0.5 and covers the 100 units of the logical image.
    ZRGAffineTransform placed =
        ZRGAffineTransformConcat(t, ZRGAffineTransformMakeScale(1 / frame.densityX, 1 / frame.densityY));
    ZRGPaintRef paint = nullptr;
    if (!ZRGPaintCreateWithPattern(frame.image, placed, ZRGImageFilter(filter), &paint))
        ZRErrorReset();
    // The frame's image is used only between lock and unlock, so the paint is made before this
    // line, and the unlock also runs when making it failed.
    ZRCanvasImageRepUnlockFrame(ZRCanvasImageGetImageRep(p.image), &frame);
    return paint;
}

// Splits the stops into two parallel arrays, offsets and packed colours, as the graphics call
// takes them. If either allocation or the paint itself fails, the result is null.
ZRGPaintRef GradientPaint(ZRCanvasPaintRef gradient)
{
    const ZRCanvasGradientPayload& g = *ZRCanvasPayload<ZRCanvasGradientPayload>(gradient);
    uint32_t count = ZRProperListGetLength(g.ramp);
    float* offsets = nullptr;
    uint32_t* colours = nullptr;
    ZRGPaintRef paint = nullptr;
    if (ZRMemoryNew(sizeof(float) * count, reinterpret_cast<void**>(&offsets)) &&
        ZRMemoryNew(sizeof(uint32_t) * count, reinterpret_cast<void**>(&colours))) {
        for (uint32_t i = 0; i < count; ++i) {
            ZRValueRef element = ZRProperListFetchElementAtIndex(g.ramp, i);
            if (!IsOfType(element, kZRCanvasGradientStopTypeInfo))
                continue;
            const ZRCanvasGradientStopPayload& stop = *ZRCanvasPayload<ZRCanvasGradientStopPayload>(element);
            offsets[i] = stop.offset;
            colours[i] = ZRCanvasColorPackARGB(stop.color);
        }
        ZRGPaintCreateWithGradient(ZRGGradientType(g.kind), offsets, colours, count,
                                   (g.flags & kZRCanvasGradientFlagMirror) != 0,
                                   (g.flags & kZRCanvasGradientFlagWrap) != 0, g.repeat,
                                   ZRCanvasTransformGetGTransform(g.transform), ZRGImageFilter(g.filter), &paint);
    }
    // Both pointers start as null, so this clean-up is the same whether none, one or both arrays
    // were allocated. The reset after it drops the error of any step that failed.
    ZRMemoryDelete(offsets);
    ZRMemoryDelete(colours);
    ZRErrorReset();
    return paint;
}

// The graphics paint of a paint value; none when it cannot be made (the context then draws
// with no paint, and nothing is raised).
ZRGPaintRef CreateGPaint(ZRGContextRef context, const State& state)
{
    ZRValueRef paint = state.paint;
    if (IsOfType(paint, kZRCanvasSolidPaintTypeInfo)) {
        const ZRCanvasColorPayload& c =
            ZRCanvasColorGetPayload(ZRCanvasPayload<ZRCanvasSolidPaintPayload>(paint)->color);
        ZRGPaintRef made = nullptr;
        if (!ZRGPaintCreateWithSolidColor(c.red, c.green, c.blue, c.alpha, &made))
            ZRErrorReset();
        return made;
    }
    if (IsOfType(paint, kZRCanvasPatternTypeInfo))
        return PatternPaint(context, state.paint, state.resizeQuality);
    if (IsOfType(paint, kZRCanvasGradientTypeInfo))
        return GradientPaint(state.paint);
    return nullptr;
}

// Sends the dash lengths and the phase in one call, so both share the dashes bit. If the list
// cannot be turned into floats the count drops to 0 and the context gets an empty pattern, not a
// partly filled one.
void ApplyDashes(ZRGContextRef context, const State& state)
{
    uint32_t count = ZRProperListGetLength(state.dashes);
    float* lengths = nullptr;
    if (!ZRMemoryAllocate(sizeof(float) * count, reinterpret_cast<void**>(&lengths)) ||
        !ZRCanvasListToFloats(state.dashes, count, lengths))
        count = 0;
    ZRErrorReset();
    ZRGContextSetStrokeDashes(context, state.dashPhase, lengths, count);
    ZRMemoryDeallocate(lengths);
}

// Brings the graphics context up to date with the current state, sending only what is marked
// dirty. Whatever draws or opens a layer calls it first; setters just store a value and set a bit,
// so several changes between two drawings cost one update.
void ApplyState(ZRCanvasRef canvas)
{
    Record& r = RecordOf(canvas);
    const State& s = r.states[r.index];
    ZRGContextRef c = r.context;
    if (r.dirty & kZRCanvasDirtyPaint) {
        ZRGPaintRelease(r.paint);
        // This reads the context's present transform for a pattern, so the paint is made at
        // drawing time and not when it is set.
        r.paint = CreateGPaint(c, s);
        ZRGContextSetFillPaint(c, r.paint);
        ZRGContextSetStrokePaint(c, r.paint);
        // Stippling travels with the paint and has no bit of its own.
        ZRGPaintStyle style = s.stippled ? kZRGPaintStyleStippled : kZRGPaintStyleNormal;
        ZRGContextSetFillPaintStyle(c, style);
        ZRGContextSetStrokePaintStyle(c, style);
    }
    if (r.dirty & kZRCanvasDirtyFillRule)
        ZRGContextSetFillRule(c, ZRGFillRule(s.fillRule));
    if (r.dirty & kZRCanvasDirtyAntialias)
        ZRGContextSetShouldAntialias(c, s.antialias);
    if (r.dirty & kZRCanvasDirtyOpacity)
        ZRGContextSetOpacity(c, s.opacity);
    if (r.dirty & kZRCanvasDirtyBlendMode)
        ZRGContextSetBlendMode(c, ZRGBlendMode(s.blendMode));
    if (r.dirty & kZRCanvasDirtyStrokeWidth)
        ZRGContextSetStrokeWidth(c, s.strokeWidth);
    if (r.dirty & kZRCanvasDirtyJoinStyle)
        ZRGContextSetStrokeJoinStyle(c, ZRGJoinStyle(s.joinStyle));
    if (r.dirty & kZRCanvasDirtyCapStyle)
        ZRGContextSetStrokeCapStyle(c, ZRGCapStyle(s.capStyle));
    if (r.dirty & kZRCanvasDirtyMiterLimit)
        ZRGContextSetStrokeMiterLimit(c, s.miterLimit);
    if (r.dirty & kZRCanvasDirtyDashes)
        ApplyDashes(c, s);
    r.dirty = 0;
}

bool PaintIsPattern(ZRCanvasRef canvas)
{
    return IsOfType(Current(canvas).paint, kZRCanvasPatternTypeInfo);
}

// A change of the user transform changes the scale a pattern's frame is taken at.
void Concat(ZRCanvasRef canvas, ZRGAffineTransform transform)
{
    ZRGContextConcatCTM(RecordOf(canvas).context, transform);
    if (PaintIsPattern(canvas))
        Mark(canvas, kZRCanvasDirtyPaint);
}

// Shared by the setters that take a name. A name the table does not know leaves both the field and
// its dirty bit unchanged.
void SetNamed(ZRCanvasRef canvas, ZRStringRef name, ZRCanvasNameTable table, uint32_t State::*field, uint32_t bit)
{
    uint32_t code;
    if (!ZRCanvasNameLookup(table, name, &code))
        return;
    Current(canvas).*field = code;
    Mark(canvas, bit);
}

void GetNamed(ZRCanvasRef canvas, ZRCanvasNameTable table, uint32_t State::*field, ZRStringRef* out)
{
    ZRCanvasNameCopyString(table, Current(canvas).*field, out);
}

template <typename Draw>
void DrawInLayer(ZRCanvasRef canvas, Draw draw)
{
    ApplyState(canvas);
    ZRGContextRef context = RecordOf(canvas).context;
    ZRGContextBegin(context, false);
    draw(context);
    ZRGContextEnd(context);
}

float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Effect sizes are stored unchecked; drawn, they stop where the engine's own effects stop. A
// larger, infinite or negative size would ask the blur for masks of many gigabytes; NaN is 0.
float EffectSize(float size)
{
    constexpr float kMaxEffectSize = 255;
    return size > 0 ? std::min(size, kMaxEffectSize) : 0;
}

// Translates one canvas effect into the layer settings, where just the fields of its own kind are
// switched on. A kind not listed gives settings with no effect at all.
ZRGLayerEffects EffectsOf(ZRCanvasEffectRef effect)
{
    const ZRCanvasEffectPayload& e = *ZRCanvasPayload<ZRCanvasEffectPayload>(effect);
    uint32_t colour = ZRCanvasColorPackARGB(e.color);
    auto blend = ZRGBlendMode(e.blendMode);
    // The angle is in degrees and becomes an offset, which the two shadow kinds use. A distance of
    // 10 at 0 degrees gives (10, 0), and at 90 degrees (0, 10) up to rounding.
    double radians = double(e.angle) * std::numbers::pi / 180;
    float dx = float(e.distance * std::cos(radians)), dy = float(e.distance * std::sin(radians));
    ZRGLayerEffects out = {};
    switch (e.kind) {
    case kZRCanvasEffectTypeColorOverlay:
        out.hasOverlay = true;
        out.overlayColor = colour;
        out.overlayBlendMode = blend;
        break;
    case kZRCanvasEffectTypeInnerShadow:
        out.hasInnerShadow = true;
        out.innerShadowColor = colour;
        out.innerShadowBlendMode = blend;
        out.innerShadowSize = EffectSize(e.size);
        out.innerShadowSpread = Clamp01(e.spread);
        out.innerShadowOffsetX = dx;
        out.innerShadowOffsetY = dy;
        break;
    case kZRCanvasEffectTypeOuterShadow:
        out.hasDropShadow = true;
        out.dropShadowColor = colour;
        out.dropShadowBlendMode = blend;
        out.dropShadowSize = EffectSize(e.size);
        out.dropShadowSpread = Clamp01(e.spread);
        out.dropShadowOffsetX = dx;
        out.dropShadowOffsetY = dy;
        out.dropShadowKnockout = e.knockout;
        break;
    case kZRCanvasEffectTypeInnerGlow:
        out.hasInnerGlow = true;
        out.innerGlowColor = colour;
        out.innerGlowBlendMode = blend;
        out.innerGlowSize = EffectSize(e.size);
        out.innerGlowSpread = Clamp01(e.spread);
        out.innerGlowSourceIsEdge = e.source == kZRCanvasEffectSourceEdge;
        break;
    case kZRCanvasEffectTypeOuterGlow:
        out.hasOuterGlow = true;
        out.outerGlowColor = colour;
        out.outerGlowBlendMode = blend;
        out.outerGlowSize = EffectSize(e.size);
        out.outerGlowSpread = Clamp01(e.spread);
        break;
    default:
        break;
    }
    return out;
}

// Applies the outer state before the push, so the context holds it when the layer begins. If the
// push fails no layer is opened, which keeps the two stacks at the same depth. The layer is
// bounded by the clip at this moment.
void BeginEffectLayer(ZRCanvasEffectRef effect, ZRCanvasRef canvas, bool effectOnly)
{
    ApplyState(canvas);
    if (!PushState(canvas))
        return;
    ZRGLayerEffects effects = EffectsOf(effect);
    effects.effectOnly = effectOnly;
    ZRGContextRef context = RecordOf(canvas).context;
    ZRGRectangle bounds;
    ZRGContextGetClipBounds(context, &bounds);
    ZRGContextBeginWithEffects(context, bounds, &effects);
}

ZRGPoint Point(ZRCanvasPointRef point)
{
    return ZRCanvasPointGetGPoint(point);
}

ZRFont* StateFont(ZRCanvasRef canvas)
{
    return ZRCanvasFontGetFont(Current(canvas).font);
}

// Draws the image's source rectangle into the destination; false, with the error pending, when
// its representation cannot draw.
void RenderImage(ZRCanvasRef canvas, ZRCanvasImageRef image, ZRGRectangle source, ZRGRectangle destination)
{
    ApplyState(canvas);
    Record& r = RecordOf(canvas);
    ZRCanvasImageRepRender(ZRCanvasImageGetImageRep(image), r.context, source, destination,
                           Current(canvas).resizeQuality, r.paint);
}

}  // namespace

// The context is borrowed, not retained for the caller. ZRCanvasPopThisCanvas can replace it, so
// do not keep it beyond the paint.
ZRGContextRef ZRCanvasGetContext(ZRCanvasRef canvas)
{
    return RecordOf(canvas).context;
}

extern "C" {

// Makes a canvas over the given context, with one default state and every bit dirty, so the first
// drawing sends all settings. The canvas retains the context, and the caller keeps its own
// reference.
bool ZRCanvasCreate(ZRGContextRef context, ZRCanvasRef* out)
{
    Record record = {};
    if (!ZRMemoryNew(sizeof(State) * kInitialRoom, reinterpret_cast<void**>(&record.states)))
        return false;
    record.room = kInitialRoom;
    ZRValueRef made;
    if (!ZRCanvasValueCreate(
            kZRCanvasTypeInfo, &record, sizeof record, [](void*) {}, &made)) {
        // Until the value exists nothing else owns the array, so it is freed by hand. Afterwards
        // it belongs to the canvas, and a later failure releases the canvas instead.
        ZRMemoryDelete(record.states);
        return false;
    }
    auto canvas = static_cast<ZRCanvasRef>(static_cast<ZRCustomValueRef>(made));
    if (!InitializeState(RecordOf(canvas).states[0])) {
        ZRValueRelease(canvas);
        return false;
    }
    // The value carries its own copy of the record, so from here on changes must go through
    // RecordOf; writing to the local record would be lost.
    Record& r = RecordOf(canvas);
    r.context = ZRGContextRetain(context);
    r.dirty = kZRCanvasDirtyAll;
    *out = canvas;
    return true;
}

void ZRCanvasDestroy(ZRValueRef canvas)
{
    Record& r = RecordOf(canvas);
    // Releases the states up to the current one, as those above hold nothing. The test against
    // room covers a record with no slots, where index 0 would already be out of range.
    for (uint32_t i = 0; i <= r.index && i < r.room; ++i)
        FinalizeState(r.states[i]);
    ZRMemoryDeallocate(r.states);
    ZRGPaintRelease(r.paint);
    ZRGContextRelease(r.context);
    ZRGContextRelease(r.empty);
}

// Makes a canvas for the coming paint and hands the one before it to the caller, who must give it
// back to ZRCanvasPopThisCanvas; paints can nest this way. On failure the current canvas is null
// and ZRCanvasThisCanvas raises an error.
void ZRCanvasPushThisCanvas(ZRGContextRef context, ZRCanvasRef* previous)
{
    ZRCanvasRef made = nullptr;
    ZRGContextRef empty = nullptr;
    // The empty surface is made up front, so ending the paint needs no allocation that could fail.
    // Once the canvas has taken it, the exchange leaves null for the release below; on failure
    // that release frees it.
    if (ZRGContextCreate(0, 0, true, &empty) && ZRCanvasCreate(context, &made))
        RecordOf(made).empty = std::exchange(empty, nullptr);
    else
        made = nullptr;
    ZRGContextRelease(empty);
    *previous = s_thisCanvas;
    s_thisCanvas = made;
}

void ZRCanvasPopThisCanvas(ZRCanvasRef previous)
{
    // Module code may keep the canvas it painted on, but the surface under it belongs to the paint
    // (a snapshot's pixels are freed once it is taken): a canvas kept goes on over an empty one.
    if (s_thisCanvas != nullptr && ZRValueGetRetainCount(s_thisCanvas) > 1) {
        Record& r = RecordOf(s_thisCanvas);
        // The inner exchange takes the empty surface out of the record, the outer one makes it the
        // context, and the paint's context is released. The new context has seen none of the
        // settings, so all bits are set next.
        ZRGContextRelease(std::exchange(r.context, std::exchange(r.empty, nullptr)));
        r.dirty = kZRCanvasDirtyAll;
    }
    ZRValueRelease(s_thisCanvas);
    // The reference goes back from the caller without a retain, matching the push, which handed it
    // out without one.
    s_thisCanvas = previous;
}

void ZRCanvasThisCanvas(ZRCanvasRef* out)
{
    if (s_thisCanvas == nullptr) {
        ZRAutoRef<ZRStringRef> reason;
        if (ZRStringCreateWithCString("no current canvas", reason.Out()))
            ZRErrorThrowGeneric(reason.Get());
        return;
    }
    *out = ZRRetain(s_thisCanvas);
}

// The value is ignored, so s_thisCanvas changes through push and pop alone.
void ZRCanvasPretendToAssignToThisCanvas(ZRCanvasRef) {}

// Makes a canvas on a raster of its own. Fractions round up, so a size of 10.2 by 5 gives 11 by 5
// pixels.
void ZRCanvasNewCanvasWithSize(ZRProperListRef size, ZRCanvasRef* out)
{
    float x, y;
    if (!ZRCanvasParseScaleList(size, &x, &y))
        return;
    // Double holds UINT32_MAX exactly, where float would round it up to 2^32 and let that size
    // through. NaN fails the comparisons below and is refused as well.
    double width = std::ceil(double(x)), height = std::ceil(double(y));
    ZRGContextRef context = nullptr;
    // A size outside what a raster can hold is refused rather than wrapped.
    if (!(width >= 0 && width <= UINT32_MAX && height >= 0 && height <= UINT32_MAX) ||
        !ZRGContextCreate(uint32_t(width), uint32_t(height), false, &context)) {
        // The engine's error is dropped so that the caller sees the single reason raised here.
        ZRErrorReset();
        ZRAutoRef<ZRStringRef> reason;
        if (ZRStringCreateWithCString("could not create gcontext", reason.Out()))
            ZRErrorThrowGeneric(reason.Get());
        return;
    }
    ZRCanvasCreate(context, out);
    // The canvas has its own reference by now, so this gives up the one from creation; if the
    // canvas could not be made, it frees the raster.
    ZRGContextRelease(context);
}

void ZRCanvasGetPixelWidthOfCanvas(ZRCanvasRef canvas, uint32_t* out)
{
    *out = ZRGContextGetWidth(RecordOf(canvas).context);
}

void ZRCanvasGetPixelHeightOfCanvas(ZRCanvasRef canvas, uint32_t* out)
{
    *out = ZRGContextGetHeight(RecordOf(canvas).context);
}

// Copies the raster out as four bytes per pixel in the order alpha, red, green, blue, whatever the
// byte order of the machine.
void ZRCanvasGetPixelDataOfCanvas(ZRCanvasRef canvas, ZRDataRef* out)
{
    ZRGContextRef context = RecordOf(canvas).context;
    uint64_t count = uint64_t(ZRGContextGetWidth(context)) * ZRGContextGetHeight(context);
    // The length of a data value is 32 bits. A raster of 32768 by 32768 has 2^30 pixels and would
    // need 2^32 bytes, one more than fits.
    if (count * 4 > UINT32_MAX) {
        ZRErrorThrowOutOfMemory();
        return;
    }
    uint8_t* bytes;
    if (!ZRMemoryAllocate(count * 4, reinterpret_cast<void**>(&bytes)))
        return;
    const auto* pixels = static_cast<const uint32_t*>(ZRGContextGetPixels(context));
    // An opaque raster leaves the top byte unused: its pixels are reported with full alpha.
    uint32_t alpha = ZRGContextIsOpaque(context) ? 0xFF000000u : 0;
    for (uint64_t i = 0; i < count; ++i) {
        // In an opaque raster the word 0x00112233 becomes 0xFF112233 and is written as FF 11 22
        // 33.
        uint32_t word = pixels[i] | alpha;
        bytes[4 * i] = uint8_t(word >> 24);
        bytes[4 * i + 1] = uint8_t(word >> 16);
        bytes[4 * i + 2] = uint8_t(word >> 8);
        bytes[4 * i + 3] = uint8_t(word);
    }
    // On success the data value takes over the buffer; it is freed here only when that failed.
    if (!ZRDataCreateWithBytesAndRelease(bytes, uint32_t(count * 4), out))
        ZRMemoryDeallocate(bytes);
}

void ZRCanvasGetPaint(ZRCanvasRef canvas, ZRCanvasPaintRef* out)
{
    *out = ZRRetain(Current(canvas).paint);
}

void ZRCanvasSetPaint(ZRCanvasPaintRef paint, ZRCanvasRef canvas)
{
    State& s = Current(canvas);
    // Retaining before releasing matters when the same paint is set again: the state may hold its
    // last reference, and the release would destroy it. ZRCanvasSetFont keeps the same order.
    ZRValueRetain(paint);
    ZRValueRelease(s.paint);
    s.paint = paint;
    Mark(canvas, kZRCanvasDirtyPaint);
}

void ZRCanvasGetFillRuleAsString(ZRCanvasRef canvas, ZRStringRef* out)
{
    GetNamed(canvas, ZRCanvasNameTable::kFillRule, &State::fillRule, out);
}

void ZRCanvasSetFillRuleAsString(ZRStringRef rule, ZRCanvasRef canvas)
{
    SetNamed(canvas, rule, ZRCanvasNameTable::kFillRule, &State::fillRule, kZRCanvasDirtyFillRule);
}

void ZRCanvasGetAntialias(ZRCanvasRef canvas, bool* out)
{
    *out = Current(canvas).antialias;
}

void ZRCanvasSetAntialias(bool antialias, ZRCanvasRef canvas)
{
    Current(canvas).antialias = antialias;
    Mark(canvas, kZRCanvasDirtyAntialias);
}

void ZRCanvasGetOpacity(ZRCanvasRef canvas, float* out)
{
    *out = Current(canvas).opacity;
}

void ZRCanvasSetOpacity(float opacity, ZRCanvasRef canvas)
{
    Current(canvas).opacity = opacity;
    Mark(canvas, kZRCanvasDirtyOpacity);
}

void ZRCanvasGetBlendModeAsString(ZRCanvasRef canvas, ZRStringRef* out)
{
    GetNamed(canvas, ZRCanvasNameTable::kBlendMode, &State::blendMode, out);
}

void ZRCanvasSetBlendModeAsString(ZRStringRef mode, ZRCanvasRef canvas)
{
    SetNamed(canvas, mode, ZRCanvasNameTable::kBlendMode, &State::blendMode, kZRCanvasDirtyBlendMode);
}

void ZRCanvasGetStippled(ZRCanvasRef canvas, bool* out)
{
    *out = Current(canvas).stippled;
}

void ZRCanvasSetStippled(bool stippled, ZRCanvasRef canvas)
{
    Current(canvas).stippled = stippled;
    // The style is sent along with the paint, so a solid paint is marked for sending again. With
    // another kind of paint the flag is just stored until the paint bit is next set.
    if (IsOfType(Current(canvas).paint, kZRCanvasSolidPaintTypeInfo))
        Mark(canvas, kZRCanvasDirtyPaint);
}

void ZRCanvasGetImageResizeQualityAsString(ZRCanvasRef canvas, ZRStringRef* out)
{
    GetNamed(canvas, ZRCanvasNameTable::kImageResizeQuality, &State::resizeQuality, out);
}

// Does not go through SetNamed because quality has no bit. Images read it as they are drawn; a
// pattern has it built into its graphics paint, which therefore has to be made again.
void ZRCanvasSetImageResizeQualityAsString(ZRStringRef quality, ZRCanvasRef canvas)
{
    uint32_t code;
    if (ZRCanvasNameLookup(ZRCanvasNameTable::kImageResizeQuality, quality, &code))
        Current(canvas).resizeQuality = code;
    if (PaintIsPattern(canvas))
        Mark(canvas, kZRCanvasDirtyPaint);
}

void ZRCanvasGetStrokeWidth(ZRCanvasRef canvas, float* out)
{
    *out = Current(canvas).strokeWidth;
}

void ZRCanvasSetStrokeWidth(float width, ZRCanvasRef canvas)
{
    Current(canvas).strokeWidth = width;
    Mark(canvas, kZRCanvasDirtyStrokeWidth);
}

void ZRCanvasGetFont(ZRCanvasRef canvas, ZRCanvasFontRef* out)
{
    *out = ZRRetain(Current(canvas).font);
}

void ZRCanvasSetFont(ZRCanvasFontRef font, ZRCanvasRef canvas)
{
    State& s = Current(canvas);
    ZRValueRetain(font);
    ZRValueRelease(s.font);
    // No bit is set: the text functions fetch the font from the state on each call.
    s.font = font;
}

void ZRCanvasGetJoinStyleAsString(ZRCanvasRef canvas, ZRStringRef* out)
{
    GetNamed(canvas, ZRCanvasNameTable::kJoinStyle, &State::joinStyle, out);
}

void ZRCanvasSetJoinStyleAsString(ZRStringRef style, ZRCanvasRef canvas)
{
    SetNamed(canvas, style, ZRCanvasNameTable::kJoinStyle, &State::joinStyle, kZRCanvasDirtyJoinStyle);
}

void ZRCanvasGetCapStyleAsString(ZRCanvasRef canvas, ZRStringRef* out)
{
    GetNamed(canvas, ZRCanvasNameTable::kCapStyle, &State::capStyle, out);
}

void ZRCanvasSetCapStyleAsString(ZRStringRef style, ZRCanvasRef canvas)
{
    SetNamed(canvas, style, ZRCanvasNameTable::kCapStyle, &State::capStyle, kZRCanvasDirtyCapStyle);
}

void ZRCanvasGetMiterLimit(ZRCanvasRef canvas, float* out)
{
    *out = Current(canvas).miterLimit;
}

void ZRCanvasSetMiterLimit(float limit, ZRCanvasRef canvas)
{
    Current(canvas).miterLimit = limit;
    Mark(canvas, kZRCanvasDirtyMiterLimit);
}

void ZRCanvasGetDashes(ZRCanvasRef canvas, ZRProperListRef* out)
{
    *out = ZRRetain(Current(canvas).dashes);
}

// Checks the whole list before changing anything, so one element that is not a number leaves the
// old dashes in place. The state keeps a copy, not the caller's list.
void ZRCanvasSetDashes(ZRProperListRef dashes, ZRCanvasRef canvas)
{
    uint32_t count = ZRProperListGetLength(dashes);
    for (uint32_t i = 0; i < count; ++i)
        if (ZRValueGetTypeCode(ZRProperListFetchElementAtIndex(dashes, i)) != kZRValueTypeCodeNumber)
            return;
    ZRProperListRef copy;
    if (!ZRProperListCopy(dashes, &copy))
        return;
    State& s = Current(canvas);
    ZRValueRelease(s.dashes);
    // The copy comes with its own reference, which the state takes over without a retain.
    s.dashes = copy;
    Mark(canvas, kZRCanvasDirtyDashes);
}

void ZRCanvasGetDashPhase(ZRCanvasRef canvas, float* out)
{
    *out = Current(canvas).dashPhase;
}

void ZRCanvasSetDashPhase(float phase, ZRCanvasRef canvas)
{
    Current(canvas).dashPhase = phase;
    Mark(canvas, kZRCanvasDirtyDashes);
}

void ZRCanvasGetClipBounds(ZRCanvasRef canvas, ZRCanvasRectangleRef* out)
{
    ZRGRectangle bounds;
    ZRGContextGetClipBounds(RecordOf(canvas).context, &bounds);
    ZRCanvasRectangleCreate(bounds, out);
}

void ZRCanvasTransform(ZRCanvasRef canvas, ZRCanvasTransformRef transform)
{
    Concat(canvas, ZRCanvasTransformGetGTransform(transform));
}

void ZRCanvasScale(ZRCanvasRef canvas, float x, float y)
{
    Concat(canvas, ZRGAffineTransformMakeScale(x, y));
}

// A list that cannot be parsed leaves the transform as it is; the translation list below behaves
// alike.
void ZRCanvasScaleWithList(ZRCanvasRef canvas, ZRProperListRef scale)
{
    float x, y;
    if (ZRCanvasParseScaleList(scale, &x, &y))
        Concat(canvas, ZRGAffineTransformMakeScale(x, y));
}

void ZRCanvasRotate(ZRCanvasRef canvas, float degrees)
{
    Concat(canvas, ZRGAffineTransformMakeRotation(degrees));
}

void ZRCanvasTranslate(ZRCanvasRef canvas, float x, float y)
{
    Concat(canvas, ZRGAffineTransformMakeTranslation(x, y));
}

void ZRCanvasTranslateWithList(ZRCanvasRef canvas, ZRProperListRef translation)
{
    float x, y;
    if (ZRCanvasParseTranslationList(translation, &x, &y))
        Concat(canvas, ZRGAffineTransformMakeTranslation(x, y));
}

// The context is saved only if the state was pushed, so both stacks keep the same depth. Settings
// still waiting in the dirty bits need not be sent first, because the matching restore marks
// everything dirty anyway.
void ZRCanvasSaveState(ZRCanvasRef canvas)
{
    if (PushState(canvas))
        ZRGContextSave(RecordOf(canvas).context);
}

// States saved here and layers share one stack that does not record which is which. Callers must
// therefore close them in reverse order, a save with a restore and a layer with ZRCanvasEndLayer,
// or the context gets the wrong call.
void ZRCanvasRestoreState(ZRCanvasRef canvas)
{
    if (PopState(canvas))
        ZRGContextRestore(RecordOf(canvas).context);
}

// Unlike a save, this applies the pending settings first, so the context begins the layer with the
// outer state in place. The layer starts with a copy of that state, and changes inside it end with
// the layer.
void ZRCanvasBeginLayer(ZRCanvasRef canvas)
{
    ApplyState(canvas);
    if (PushState(canvas))
        ZRGContextBegin(RecordOf(canvas).context, true);
}

void ZRCanvasBeginLayerWithEffect(ZRCanvasEffectRef effect, ZRCanvasRef canvas)
{
    BeginEffectLayer(effect, canvas, false);
}

void ZRCanvasBeginEffectOnlyLayerWithEffect(ZRCanvasEffectRef effect, ZRCanvasRef canvas)
{
    BeginEffectLayer(effect, canvas, true);
}

void ZRCanvasEndLayer(ZRCanvasRef canvas)
{
    if (PopState(canvas))
        ZRGContextEnd(RecordOf(canvas).context);
}

void ZRCanvasFill(ZRCanvasRef canvas)
{
    DrawInLayer(canvas, ZRGContextFill);
}

void ZRCanvasStroke(ZRCanvasRef canvas)
{
    DrawInLayer(canvas, ZRGContextStroke);
}

// The path is added to the context's current path, so segments already waiting there from
// ZRCanvasMoveTo or ZRCanvasAddPath are filled with it.
void ZRCanvasFillPath(ZRCanvasPathRef path, ZRCanvasRef canvas)
{
    ZRGContextAddPath(RecordOf(canvas).context, ZRCanvasPathGetGPath(path));
    ZRCanvasFill(canvas);
}

void ZRCanvasStrokePath(ZRCanvasPathRef path, ZRCanvasRef canvas)
{
    ZRGContextAddPath(RecordOf(canvas).context, ZRCanvasPathGetGPath(path));
    ZRCanvasStroke(canvas);
}

void ZRCanvasClipToRect(ZRCanvasRectangleRef rect, ZRCanvasRef canvas)
{
    ZRGContextClipToRect(RecordOf(canvas).context, ZRCanvasRectangleGetGRectangle(rect));
}

void ZRCanvasClipToPath(ZRCanvasPathRef path, ZRCanvasRef canvas)
{
    ZRGContextClipToPath(RecordOf(canvas).context, ZRCanvasPathGetGPath(path));
}

void ZRCanvasAddPath(ZRCanvasPathRef path, ZRCanvasRef canvas)
{
    ZRGContextAddPath(RecordOf(canvas).context, ZRCanvasPathGetGPath(path));
}

void ZRCanvasMoveTo(ZRCanvasPointRef point, ZRCanvasRef canvas)
{
    ZRGContextMoveTo(RecordOf(canvas).context, Point(point));
}

void ZRCanvasLineTo(ZRCanvasPointRef point, ZRCanvasRef canvas)
{
    ZRGContextLineTo(RecordOf(canvas).context, Point(point));
}

// The first point is the control point of a quadratic curve: the curve bends towards it but in
// general does not pass through it.
void ZRCanvasCurveThroughPoint(ZRCanvasPointRef through, ZRCanvasPointRef to, ZRCanvasRef canvas)
{
    ZRGContextQuadraticTo(RecordOf(canvas).context, Point(through), Point(to));
}

void ZRCanvasCurveThroughPoints(ZRCanvasPointRef throughA, ZRCanvasPointRef throughB, ZRCanvasPointRef to,
                                ZRCanvasRef canvas)
{
    ZRGContextCubicTo(RecordOf(canvas).context, Point(throughA), Point(throughB), Point(to));
}

void ZRCanvasClosePath(ZRCanvasRef canvas)
{
    ZRGContextCloseSubpath(RecordOf(canvas).context);
}

void ZRCanvasDrawImage(ZRCanvasImageRef image, ZRCanvasRectangleRef destination, ZRCanvasRef canvas)
{
    uint32_t width, height;
    // An image whose size cannot be read raises its error and is not drawn.
    if (!ZRCanvasImageRepGetSize(ZRCanvasImageGetImageRep(image), &width, &height)) {
        ZRCanvasThrow(kZRCanvasImageRepGetGeometryErrorTypeInfo);
        return;
    }
    // The source is the whole image, from the origin to its full size, stretched onto the
    // destination.
    RenderImage(canvas, image, {{0, 0}, {float(width), float(height)}}, ZRCanvasRectangleGetGRectangle(destination));
}

void ZRCanvasDrawRectOfImage(ZRCanvasRectangleRef source, ZRCanvasImageRef image, ZRCanvasRectangleRef destination,
                             ZRCanvasRef canvas)
{
    RenderImage(canvas, image, ZRCanvasRectangleGetGRectangle(source), ZRCanvasRectangleGetGRectangle(destination));
}

void ZRCanvasFillText(ZRStringRef text, ZRCanvasPointRef point, ZRCanvasRef canvas)
{
    ApplyState(canvas);
    ZRGPoint at = Point(point);
    ZRFontDrawText(RecordOf(canvas).context, at.x, at.y, text, StateFont(canvas), false, false);
}

// Places one run of text in a rectangle by a code from ZRCanvasAlignmentEvaluate. The position is
// worked out before any state is applied, so a code that is not valid draws nothing and changes
// nothing.
void ZRCanvasFillTextAligned(ZRStringRef text, int32_t alignment, ZRCanvasRectangleRef rect, ZRCanvasRef canvas)
{
    // Undoes the packing: two bits for each axis, shifted back to -1, 0 or 1. Code 5 gives (5 & 3)
    // - 1 = 0 and (5 >> 2) - 1 = 0, centred both ways. A field of 3 gives 2, which the switches
    // reject.
    int32_t horizontal = (alignment & 3) - 1, vertical = ((alignment >> 2) & 3) - 1;
    ZRFont* font = StateFont(canvas);
    float ascent = ZRFontGetAscent(font), descent = ZRFontGetDescent(font);
    float width = float(ZRFontMeasureText(font, text));
    ZRGRectangle r = ZRCanvasRectangleGetGRectangle(rect);
    float dx, dy;
    switch (horizontal) {
    case -1:
        dx = 0;
        break;
    case 0:
        // Negative when the text is wider than the rectangle: a width of 50 and a text of 80 give
        // -15, so it sticks out equally on both sides.
        dx = (r.size.width - width) * 0.5f;
        break;
    case 1:
        dx = r.size.width - width;
        break;
    default:
        return;
    }
    switch (vertical) {
    case -1:
        dy = ascent;
        break;
    case 0:
        // dy is the distance from the rectangle's top to the baseline. With ascent 12, descent 4
        // and height 40 it is 12 + (40 - 16) / 2 = 24; aligned to the top it would be 12, and to
        // the bottom 36.
        dy = ascent + (r.size.height - (ascent + descent)) * 0.5f;
        break;
    case 1:
        dy = r.size.height - descent;
        break;
    default:
        return;
    }
    ApplyState(canvas);
    // Cutting the fractions off keeps the text a whole number of units from the rectangle's
    // origin, so centring does not add a half unit. The cut goes towards zero: -2.5 becomes -2.
    ZRFontDrawText(RecordOf(canvas).context, r.origin.x + std::trunc(dx), r.origin.y + std::trunc(dy), text, font,
                   false, false);
}

// Needs just the font of the current state, so nothing is applied to the context. Returns null on
// failure; otherwise the caller owns the rectangle.
ZRCanvasRectangleRef ZRCanvasMeasureText(ZRStringRef text, ZRCanvasRef canvas)
{
    ZRCanvasRectangleRef bounds = nullptr;
    if (!ZRCanvasRectangleCreate(ZRCanvasFontMeasureLayoutBounds(StateFont(canvas), text), &bounds))
        return nullptr;
    return bounds;
}

// Packs two alignments, each -1, 0 or 1, into the code ZRCanvasFillTextAligned reads. Adding 1
// makes them 0 to 2, which fits two bits: horizontal 1 with vertical -1 gives (0 << 2) | 2 = 2.
void ZRCanvasAlignmentEvaluate(int32_t horizontal, int32_t vertical, int32_t* out)
{
    *out = ((vertical + 1) << 2) | (horizontal + 1);
}

}  // extern "C"
