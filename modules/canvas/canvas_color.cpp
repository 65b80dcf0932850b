// Colours and solid paints. A colour setter that would store the component already there keeps
// the very value, so an unchanged colour is never remade.
#include <algorithm>

#include "canvas/canvas_paint.h"
#include "canvas_private.h"
#include "foundation/auto_ref.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"

namespace {

// Stores colours and solid paints as values that are not edited in place. A setter copies the
// payload, changes one component, creates a new colour and hands it to ZRCanvasReplace together
// with the caller's reference. The four component setters share one path through SetComponent, and
// this enum tells it which field to change. Components are stored as the floats given; they are
// brought into byte range only when a colour is packed.
enum class Component { kRed, kGreen, kBlue, kAlpha };

float& ComponentOf(ZRCanvasColorPayload& c, Component which)
{
    switch (which) {
    case Component::kRed:
        return c.red;
    case Component::kGreen:
        return c.green;
    case Component::kBlue:
        return c.blue;
    case Component::kAlpha:
        // Alpha leaves the switch for the final return, so the function returns a reference on
        // every path.
        break;
    }
    return c.alpha;
}

void SetComponent(float value, ZRCanvasColorRef* color, Component which)
{
    // A copy, because the payload belongs to a value that other references may share.
    ZRCanvasColorPayload c = ZRCanvasColorGetPayload(*color);
    float& slot = ComponentOf(c, which);
    // NaN never equals itself, so storing NaN always makes a new colour.
    if (slot == value)
        return;
    slot = value;
    ZRCanvasColorRef made;
    // If creation fails, the caller keeps the old colour.
    if (ZRCanvasColorCreate(c.red, c.green, c.blue, c.alpha, &made))
        ZRCanvasReplace(color, made);
}

// Scales to 0..255 and truncates: 0.5 gives 127.5 and packs as 127, while 2.0 is clamped to 255.
// NaN passes through the clamp, so it is caught afterwards and becomes 0, as converting it to an
// integer would be undefined.
uint32_t Pack(float component)
{
    float scaled = std::clamp(component * 255, 0.0f, 255.0f);
    return scaled == scaled ? uint32_t(scaled) : 0;
}

}  // namespace

const ZRCanvasColorPayload& ZRCanvasColorGetPayload(ZRCanvasColorRef color)
{
    return *ZRCanvasPayload<ZRCanvasColorPayload>(color);
}

uint32_t ZRCanvasColorPackARGB(ZRCanvasColorRef color)
{
    const ZRCanvasColorPayload& c = ZRCanvasColorGetPayload(color);
    // Opaque red (1, 0, 0, 1) packs to 0xFFFF0000.
    return Pack(c.alpha) << 24 | Pack(c.red) << 16 | Pack(c.green) << 8 | Pack(c.blue);
}

extern "C" {

void ZRCanvasColorMakeRGBA(float red, float green, float blue, float alpha, ZRCanvasColorRef* out)
{
    ZRCanvasColorCreate(red, green, blue, alpha, out);
}

void ZRCanvasColorMakeWithList(ZRProperListRef components, ZRCanvasColorRef* out)
{
    // Alpha starts at 1, so a list of three components gives an opaque colour.
    float c[4] = {0, 0, 0, 1};
    uint32_t count = ZRProperListGetLength(components);
    // The count is tested first, which keeps the conversion within the four floats of c. A wrong
    // length and a failed conversion raise the same error, and out is not written.
    if ((count != 3 && count != 4) || !ZRCanvasListToFloats(components, count, c)) {
        ZRCanvasThrow(kZRCanvasColorListFormatErrorTypeInfo);
        return;
    }
    ZRCanvasColorCreate(c[0], c[1], c[2], c[3], out);
}

void ZRCanvasColorGetRed(ZRCanvasColorRef color, float* out)
{
    *out = ZRCanvasColorGetPayload(color).red;
}

void ZRCanvasColorGetGreen(ZRCanvasColorRef color, float* out)
{
    *out = ZRCanvasColorGetPayload(color).green;
}

void ZRCanvasColorGetBlue(ZRCanvasColorRef color, float* out)
{
    *out = ZRCanvasColorGetPayload(color).blue;
}

void ZRCanvasColorGetAlpha(ZRCanvasColorRef color, float* out)
{
    *out = ZRCanvasColorGetPayload(color).alpha;
}

void ZRCanvasColorSetRed(float value, ZRCanvasColorRef* color)
{
    SetComponent(value, color, Component::kRed);
}

void ZRCanvasColorSetGreen(float value, ZRCanvasColorRef* color)
{
    SetComponent(value, color, Component::kGreen);
}

void ZRCanvasColorSetBlue(float value, ZRCanvasColorRef* color)
{
    SetComponent(value, color, Component::kBlue);
}

void ZRCanvasColorSetAlpha(float value, ZRCanvasColorRef* color)
{
    SetComponent(value, color, Component::kAlpha);
}

void ZRCanvasSolidPaintMakeWithColor(ZRCanvasColorRef color, ZRCanvasSolidPaintRef* out)
{
    ZRCanvasSolidPaintCreate(color, out);
}

// The caller gets a reference of its own, apart from the one the paint holds.
void ZRCanvasSolidPaintGetColor(ZRCanvasSolidPaintRef paint, ZRCanvasColorRef* out)
{
    *out = ZRRetain(ZRCanvasPayload<ZRCanvasSolidPaintPayload>(paint)->color);
}

void ZRCanvasSolidPaintSetColor(ZRCanvasColorRef color, ZRCanvasSolidPaintRef* paint)
{
    ZRCanvasSolidPaintRef made;
    // The paint is replaced only once the new one exists.
    if (ZRCanvasSolidPaintCreate(color, &made))
        ZRCanvasReplace(paint, made);
}

}  // extern "C"
