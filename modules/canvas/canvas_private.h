// The payloads of the canvas values and the helpers every kind's file shares: reading a payload,
// making an interned value from a filled payload, and replacing an inout handle. A payload that
// holds values, paths, fonts or image representations holds one reference to each.
#pragma once
#include <cstdint>
#include <cstring>

#include "canvas/canvas_values.h"
#include "foundation/value.h"
#include "graphics/context.h"
#include "graphics/geometry.h"
#include "graphics/image.h"
#include "graphics/path.h"
#include "runtime/font.h"

struct ZRCanvasColorPayload {
    float red;
    float green;
    float blue;
    float alpha;
};

struct ZRCanvasSolidPaintPayload {
    ZRCanvasColorRef color;
};

struct ZRCanvasPatternPayload {
    ZRCanvasImageRef image;
    ZRCanvasTransformRef transform;
};

constexpr uint32_t kZRCanvasGradientFlagMirror = 1u << 0;
constexpr uint32_t kZRCanvasGradientFlagWrap = 1u << 1;

struct ZRCanvasGradientPayload {
    uint32_t kind;
    ZRProperListRef ramp;
    uint32_t flags;
    uint32_t repeat;
    ZRCanvasTransformRef transform;
    uint32_t filter;
};

struct ZRCanvasGradientStopPayload {
    float offset;
    ZRCanvasColorRef color;
};

struct ZRCanvasPathPayload {
    ZRGPathRef path;
};

struct ZRCanvasEffectPayload {
    uint32_t kind;
    uint32_t blendMode;
    ZRCanvasColorRef color;
    float size;
    float spread;
    float distance;
    float angle;
    bool knockout;
    uint32_t source;
};

struct ZRCanvasFontPayload {
    ZRFont* font;
};

struct ZRCanvasImagePayload {
    ZRImageRep* rep;
};

template <typename Payload>
inline Payload* ZRCanvasPayload(ZRValueRef value)
{
    return static_cast<Payload*>(ZRValueGetCustomPayload(static_cast<ZRCustomValueRef>(value)));
}

// The shared constants, made at module start.
ZRCanvasTransformRef ZRCanvasIdentityTransform();
ZRCanvasColorRef ZRCanvasBlackColor();
ZRCanvasPathRef ZRCanvasEmptyPath();

// What the canvas asks of an image representation; the image kind's file answers. A frame is
// locked at a device scale and comes with its density (pixels per logical pixel).
struct ZRCanvasImageFrame {
    ZRGImageRef image;
    float densityX;
    float densityY;
};
void ZRCanvasImageRepRetain(ZRImageRep* rep);
void ZRCanvasImageRepRelease(ZRImageRep* rep);
bool ZRCanvasImageRepGetSize(ZRImageRep* rep, uint32_t* width, uint32_t* height);
bool ZRCanvasImageRepLockFrame(ZRImageRep* rep, float scale, ZRCanvasImageFrame* out);
void ZRCanvasImageRepUnlockFrame(ZRImageRep* rep, ZRCanvasImageFrame* frame);
// Draws frame 0's source rectangle into the destination with the filter; paint is the current
// colour of vector images.
void ZRCanvasImageRepRender(ZRImageRep* rep, ZRGContextRef context, ZRGRectangle source, ZRGRectangle destination,
                            uint32_t filter, ZRGPaintRef paint);

// Each payload takes its own references once it sits in a new record; plain payloads hold none.
template <typename Payload>
inline void ZRCanvasPayloadRetain(Payload&)
{
}
inline void ZRCanvasPayloadRetain(ZRCanvasSolidPaintPayload& p)
{
    ZRValueRetain(p.color);
}
inline void ZRCanvasPayloadRetain(ZRCanvasPatternPayload& p)
{
    ZRValueRetain(p.image);
    ZRValueRetain(p.transform);
}
inline void ZRCanvasPayloadRetain(ZRCanvasGradientPayload& p)
{
    ZRValueRetain(p.ramp);
    ZRValueRetain(p.transform);
}
inline void ZRCanvasPayloadRetain(ZRCanvasGradientStopPayload& p)
{
    ZRValueRetain(p.color);
}
inline void ZRCanvasPayloadRetain(ZRCanvasPathPayload& p)
{
    ZRGPathRetain(p.path);
}
inline void ZRCanvasPayloadRetain(ZRCanvasEffectPayload& p)
{
    ZRValueRetain(p.color);
}
inline void ZRCanvasPayloadRetain(ZRCanvasFontPayload& p)
{
    ZRFontRetain(p.font);
}
inline void ZRCanvasPayloadRetain(ZRCanvasImagePayload& p)
{
    ZRCanvasImageRepRetain(p.rep);
}

// A custom value of the type holding a copy of payload, interned (a canvas is not). The payload's
// references are borrowed: retain takes the record's own once it is made.
bool ZRCanvasValueCreate(ZRTypeInfoRef type, const void* payload, size_t size, void (*retain)(void*), ZRValueRef* out);

template <typename Ref, typename Payload>
inline bool ZRCanvasValueCreateWith(ZRTypeInfoRef type, const Payload& payload, Ref* out)
{
    ZRValueRef made;
    if (!ZRCanvasValueCreate(
            type, &payload, sizeof payload, [](void* p) { ZRCanvasPayloadRetain(*static_cast<Payload*>(p)); }, &made))
        return false;
    *out = static_cast<Ref>(static_cast<ZRCustomValueRef>(made));
    return true;
}

// Stores made in the inout handle, releasing the value it held, unless they are the same record;
// consumes the reference to made.
template <typename Ref>
inline void ZRCanvasReplace(Ref* inout, Ref made)
{
    if (made == *inout) {
        ZRValueRelease(made);
        return;
    }
    ZRValueRelease(*inout);
    *inout = made;
}

// Raises an error type that takes no information.
bool ZRCanvasThrow(ZRTypeInfoRef type);

// Colour components packed as 0xAARRGGBB, each scaled by 255, clamped to 0..255 and truncated.
uint32_t ZRCanvasColorPackARGB(ZRCanvasColorRef color);
const ZRCanvasColorPayload& ZRCanvasColorGetPayload(ZRCanvasColorRef color);

// Whether a value is of the kind (its type is the kind's type, or conforms to it for paints).
bool ZRCanvasValueIsOfType(ZRValueRef value, ZRTypeInfoRef type);

// The default font ("Helvetica", plain, 12), made on first use and kept; borrowed.
bool ZRCanvasFontGetDefault(ZRCanvasFontRef* out);
// Drops the kept default font (module finalisation).
void ZRCanvasFontReleaseDefault();
