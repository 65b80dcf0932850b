// Graphics contexts: drawing into a 32-bit pixel buffer with a stack of states (transform, opacity,
// blend mode, fill and stroke settings), a clip, and a current path that path calls build and
// fill, stroke or clip consume. A context carries a validity latch: a failing call clears it for
// good, every later call does nothing, and the owner checks ZRGContextIsValid once after a
// sequence of calls. The device transform is the state's base (the transform in force when the
// state was pushed) times its user transform. Contexts belong to one thread at a time.
#pragma once
#include <cstdint>

#include "graphics/geometry.h"
#include "graphics/image.h"
#include "graphics/paint.h"
#include "graphics/path.h"
#include "graphics/region.h"

extern "C" {

using ZRGContextRef = struct ZRGContextRecord*;
using ZRGDashesRef = struct ZRGDashesRecord*;

enum ZRGFillRule : uint32_t {
    kZRGFillRuleNonZero = 0,
    kZRGFillRuleEvenOdd = 1,
};

enum ZRGJoinStyle : uint32_t {
    kZRGJoinStyleBevel = 0,
    kZRGJoinStyleRound = 1,
    kZRGJoinStyleMiter = 2,  // and any larger value
};

enum ZRGCapStyle : uint32_t {
    kZRGCapStyleButt = 0,  // and any other value
    kZRGCapStyleRound = 1,
    kZRGCapStyleSquare = 2,
};

// Dash patterns: a phase and a list of lengths (copied), reference counted with a plain count.
// A count of 0 is an empty pattern (solid strokes). False, with out-of-memory pending, when memory
// runs out.
bool ZRGDashesCreate(float phase, const float* lengths, uint32_t count, ZRGDashesRef* out);
ZRGDashesRef ZRGDashesRetain(ZRGDashesRef dashes);
void ZRGDashesRelease(ZRGDashesRef dashes);

// Creation and lifetime. Each creator hands the caller a valid context with one reference; false,
// with an error pending and nothing stored, when it cannot be made.

// New pixels, cleared to 0; premultiplied with alpha, else opaque.
bool ZRGContextCreate(uint32_t width, uint32_t height, bool hasAlpha, ZRGContextRef* out);
// Draws into the caller's pixels, which must outlive the context; the stride must be a multiple of
// 4 of at least width x 4 bytes.
bool ZRGContextCreateWithPixels(uint32_t width, uint32_t height, uint32_t stride, void* pixels, bool hasAlpha,
                                ZRGContextRef* out);
// Draws into the raster's 32-bit pixels in place; straight alpha is first copied into a new
// premultiplied buffer, which the context then draws into.
bool ZRGContextCreateWithRaster(const ZRGRaster* raster, ZRGContextRef* out);
ZRGContextRef ZRGContextRetain(ZRGContextRef context);
void ZRGContextRelease(ZRGContextRef context);
bool ZRGContextIsValid(ZRGContextRef context);
// The target's pixels and size, whatever the latch says.
void* ZRGContextGetPixels(ZRGContextRef context);
// The caller wrote into the pixels behind the context's back.
void ZRGContextMarkPixelsChanged(ZRGContextRef context);
uint32_t ZRGContextGetWidth(ZRGContextRef context);
uint32_t ZRGContextGetHeight(ZRGContextRef context);
// Bytes from one row of the target's pixels to the next: at least width x 4, more for the
// caller's pixels with padded rows.
uint32_t ZRGContextGetStride(ZRGContextRef context);
bool ZRGContextIsOpaque(ZRGContextRef context);

// State stack.

void ZRGContextSave(ZRGContextRef context);
// Restoring the first state clears the latch.
void ZRGContextRestore(ZRGContextRef context);
void ZRGContextSetFlatness(ZRGContextRef context, float flatness);
void ZRGContextSetShouldAntialias(ZRGContextRef context, bool antialias);
// Clamped to 0..1: the alpha images are drawn with.
void ZRGContextSetOpacity(ZRGContextRef context, float opacity);
void ZRGContextSetBlendMode(ZRGContextRef context, ZRGBlendMode mode);

// Transform: each changes the user transform (the new one applies first).

void ZRGContextSetTransform(ZRGContextRef context, ZRGAffineTransform transform);
void ZRGContextConcatCTM(ZRGContextRef context, ZRGAffineTransform transform);
void ZRGContextRotateCTM(ZRGContextRef context, float angle);
void ZRGContextTranslateCTM(ZRGContextRef context, float dx, float dy);
void ZRGContextScaleCTM(ZRGContextRef context, float sx, float sy);
void ZRGContextResetCTM(ZRGContextRef context);
// User space onto the pixels, whatever the latch says.
ZRGAffineTransform ZRGContextGetDeviceTransform(ZRGContextRef context);

// Clip. Rectangles, paths and regions are in user space unless the name says device; antialiased
// edges follow the state's flag, except regions, which are whole pixels.

void ZRGContextClipToRect(ZRGContextRef context, ZRGRectangle rectangle);
// Replaces the whole clip, also what was clipped before the last save.
void ZRGContextSetClipToRect(ZRGContextRef context, ZRGRectangle rectangle);
// Non-zero rule.
void ZRGContextClipToPath(ZRGContextRef context, ZRGPathRef path);
void ZRGContextClipToRegion(ZRGContextRef context, ZRGRegionRef region);
void ZRGContextIntersectClipWithDeviceRegion(ZRGContextRef context, ZRGRegionRef region);
void ZRGContextReplaceClipWithDeviceRegion(ZRGContextRef context, ZRGRegionRef region);
// The clip's bounds mapped back into user space; {0, 0, 0, 0} under a singular transform.
void ZRGContextGetClipBounds(ZRGContextRef context, ZRGRectangle* out);
// The clip's bounds in whole pixels.
void ZRGContextGetDeviceClipBounds(ZRGContextRef context, ZRGIntegerRectangle* out);

// Fill and stroke settings. A paint that cannot be made clears the latch and the old one stays.

void ZRGContextSetFillRule(ZRGContextRef context, ZRGFillRule rule);
void ZRGContextSetFillOpacity(ZRGContextRef context, float opacity);
void ZRGContextSetStrokeOpacity(ZRGContextRef context, float opacity);
// The state takes its own reference; null means fills (strokes) draw nothing and succeed.
void ZRGContextSetFillPaint(ZRGContextRef context, ZRGPaintRef paint);
void ZRGContextSetStrokePaint(ZRGContextRef context, ZRGPaintRef paint);
void ZRGContextSetFillNone(ZRGContextRef context);
void ZRGContextSetStrokeNone(ZRGContextRef context);
void ZRGContextSetFillRGBAColor(ZRGContextRef context, float red, float green, float blue, float alpha);
void ZRGContextSetStrokeRGBAColor(ZRGContextRef context, float red, float green, float blue, float alpha);
void ZRGContextSetFillPattern(ZRGContextRef context, ZRGImageRef image, ZRGAffineTransform transform,
                              ZRGImageFilter filter);
void ZRGContextSetStrokePattern(ZRGContextRef context, ZRGImageRef image, ZRGAffineTransform transform,
                                ZRGImageFilter filter);
void ZRGContextSetFillGradient(ZRGContextRef context, ZRGGradientType type, const float* offsets,
                               const uint32_t* colours, uint32_t count, bool mirror, bool wrap, uint32_t repeatCount,
                               ZRGAffineTransform transform, ZRGImageFilter filter);
void ZRGContextSetStrokeGradient(ZRGContextRef context, ZRGGradientType type, const float* offsets,
                                 const uint32_t* colours, uint32_t count, bool mirror, bool wrap, uint32_t repeatCount,
                                 ZRGAffineTransform transform, ZRGImageFilter filter);
void ZRGContextSetFillPaintStyle(ZRGContextRef context, ZRGPaintStyle style);
void ZRGContextSetStrokePaintStyle(ZRGContextRef context, ZRGPaintStyle style);
// 0 strokes one-pixel hairlines.
void ZRGContextSetStrokeWidth(ZRGContextRef context, float width);
void ZRGContextSetStrokeMiterLimit(ZRGContextRef context, float limit);
void ZRGContextSetStrokeJoinStyle(ZRGContextRef context, ZRGJoinStyle style);
void ZRGContextSetStrokeCapStyle(ZRGContextRef context, ZRGCapStyle style);
void ZRGContextSetStrokeDashes(ZRGContextRef context, float phase, const float* lengths, uint32_t count);
void ZRGContextSetStrokeDashPhase(ZRGContextRef context, float phase);
void ZRGContextSetStrokeDashLengths(ZRGContextRef context, const float* lengths, uint32_t count);

// The current path. Each call makes the path when there is none; a path that cannot be made or
// grown clears the latch.

void ZRGContextAddRectangle(ZRGContextRef context, ZRGRectangle rectangle);
void ZRGContextAddRoundedRectangle(ZRGContextRef context, ZRGRectangle rectangle, ZRGSize radii);
void ZRGContextAddEllipse(ZRGContextRef context, ZRGPoint centre, ZRGSize radii, float rotation);
void ZRGContextAddArc(ZRGContextRef context, ZRGPoint centre, ZRGSize radii, float rotation, float start, float end);
void ZRGContextAddSector(ZRGContextRef context, ZRGPoint centre, ZRGSize radii, float rotation, float start, float end);
void ZRGContextAddSegment(ZRGContextRef context, ZRGPoint centre, ZRGSize radii, float rotation, float start,
                          float end);
void ZRGContextAddLine(ZRGContextRef context, ZRGPoint start, ZRGPoint end);
void ZRGContextAddPolygon(ZRGContextRef context, const ZRGPoint* points, uint32_t count);
void ZRGContextAddPolyline(ZRGContextRef context, const ZRGPoint* points, uint32_t count);
// A quarter-unit square at the point.
void ZRGContextAddDot(ZRGContextRef context, ZRGPoint point);
void ZRGContextAddPath(ZRGContextRef context, ZRGPathRef path);
void ZRGContextMoveTo(ZRGContextRef context, ZRGPoint point);
void ZRGContextLineTo(ZRGContextRef context, ZRGPoint point);
void ZRGContextQuadraticTo(ZRGContextRef context, ZRGPoint control, ZRGPoint end);
void ZRGContextCubicTo(ZRGContextRef context, ZRGPoint control1, ZRGPoint control2, ZRGPoint end);
void ZRGContextArcTo(ZRGContextRef context, ZRGSize radii, float rotation, bool largeArc, bool sweep, ZRGPoint end);
void ZRGContextCloseSubpath(ZRGContextRef context);
// Starts an empty current path; a path still pending (not yet filled, stroked or clipped) clears
// the latch.
void ZRGContextBeginPath(ZRGContextRef context);
// An immutable copy of the current path for the caller; without one, null and the latch cleared.
void ZRGContextCopyPath(ZRGContextRef context, ZRGPathRef* out);

// Drawing. A successful fill, stroke or clip consumes the current path; a failing one clears the
// latch and keeps it.

void ZRGContextFill(ZRGContextRef context);
void ZRGContextStroke(ZRGContextRef context);
void ZRGContextFillAndStroke(ZRGContextRef context);
// Under the state's fill rule.
void ZRGContextClipToCurrentPath(ZRGContextRef context);

// Images: colour images with the state's opacity, alpha-only images in the fill paint. Drawing is
// unfiltered whenever the image lands on whole pixels at its own size.
void ZRGContextDrawPixels(ZRGContextRef context, const ZRGRaster* raster, ZRGRectangle destination,
                          ZRGImageFilter filter);
void ZRGContextDrawImage(ZRGContextRef context, ZRGImageRef image, ZRGRectangle destination, ZRGImageFilter filter);
// Nine parts: the corners outside centre (image pixels) unscaled, the edges stretched one way, the
// centre both ways. Answers the latch after the draw.
bool ZRGContextDrawImageWithCenter(ZRGContextRef context, ZRGImageRef image, ZRGRectangle centre,
                                   ZRGRectangle destination, ZRGImageFilter filter);
void ZRGContextDrawRectOfImage(ZRGContextRef context, ZRGImageRef image, ZRGRectangle source, ZRGRectangle destination,
                               ZRGImageFilter filter);
// Layers: drawing between Begin and End is composited onto what lies below as one image, with the
// opacity and blend mode in force at Begin, optionally with effects drawn from the layer's alpha.
// Every Begin, whether or not it made a layer, is answered by one End.

struct ZRGLayerEffects {
    uint32_t overlayColor;  // 0xAARRGGBB
    ZRGBlendMode overlayBlendMode;
    uint32_t innerGlowColor;
    ZRGBlendMode innerGlowBlendMode;
    float innerGlowSize;
    float innerGlowSpread;  // 0..1
    bool innerGlowSourceIsEdge;
    uint32_t innerShadowColor;
    ZRGBlendMode innerShadowBlendMode;
    float innerShadowSize;
    float innerShadowSpread;
    float innerShadowOffsetX;
    float innerShadowOffsetY;
    uint32_t outerGlowColor;
    ZRGBlendMode outerGlowBlendMode;
    float outerGlowSize;
    float outerGlowSpread;
    uint32_t dropShadowColor;
    ZRGBlendMode dropShadowBlendMode;
    float dropShadowSize;
    float dropShadowSpread;
    float dropShadowOffsetX;
    float dropShadowOffsetY;
    bool dropShadowKnockout;
    bool hasOverlay;
    bool hasInnerGlow;
    bool hasInnerShadow;
    bool hasOuterGlow;
    bool hasDropShadow;
    bool effectOnly;  // composite the effects alone, not the layer's own drawing
};

// Opens a layer over the clip when force is set or the opacity or blend mode needs one. A layer
// that cannot be made clears the latch.
void ZRGContextBegin(ZRGContextRef context, bool force);
// Opens a layer covering what the effects of the shape (user space) can reach inside the clip.
void ZRGContextBeginWithEffects(ZRGContextRef context, ZRGRectangle shape, const ZRGLayerEffects* effects);
// Closes the top layer: composites it (with its effects) and drops the states saved inside it.
void ZRGContextEnd(ZRGContextRef context);

// An image sharing the pixels of the layer being drawn. False for an invalid context, and with
// out-of-memory pending when memory runs out; the latch is not touched.
bool ZRGContextCopyImage(ZRGContextRef context, ZRGImageRef* out);
}
