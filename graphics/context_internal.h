// The context's records, shared by the files that make up the context (state, drawing). The
// layer stack's top cairo_t is where everything draws; its matrix always equals the current
// state's device transform unless that transform is singular, in which case nothing is drawn.
#pragma once
#include <cairo.h>

#include "graphics/context.h"

struct ZRGDashesRecord {
    uint32_t count = 1;
    float phase = 0;
    float* lengths = nullptr;
    uint32_t lengthCount = 0;
};

struct ZRGContextState {
    ZRGAffineTransform base = {1, 0, 0, 1, 0, 0};
    ZRGAffineTransform user = {1, 0, 0, 1, 0, 0};
    float opacity = 1;
    ZRGBlendMode blendMode = kZRGBlendModeSourceOver;
    float flatness = 0;
    bool antialias = false;
    ZRGPaintRef fillPaint = nullptr;
    float fillOpacity = 1;
    ZRGFillRule fillRule = kZRGFillRuleNonZero;
    ZRGPaintStyle fillPaintStyle = kZRGPaintStyleNormal;
    ZRGPaintRef strokePaint = nullptr;
    float strokeOpacity = 1;
    float strokeWidth = 0;
    ZRGJoinStyle joinStyle = kZRGJoinStyleBevel;
    ZRGCapStyle capStyle = kZRGCapStyleButt;
    float miterLimit = 0;
    ZRGDashesRef dashes = nullptr;
    ZRGPaintStyle strokePaintStyle = kZRGPaintStyleNormal;
    bool layerMark = false;  // set on the state current when a layer began
    ZRGContextState* below = nullptr;
};

struct ZRGLayer {
    cairo_t* cr = nullptr;
    cairo_surface_t* surface = nullptr;
    uint32_t saveDepth = 0;  // cairo_save calls not yet restored: Cairo must never restore past them
    uint32_t nesting = 0;    // Begin calls answered without a layer while this one is on top
    int32_t originX = 0;     // where the layer lies in the pixels of the layer below
    int32_t originY = 0;
    bool hasEffects = false;
    ZRGLayerEffects effects = {};
    ZRGLayer* below = nullptr;
};

struct ZRGContextRecord {
    uint32_t count = 1;
    bool valid = true;
    ZRGContextState* state = nullptr;
    ZRGLayer* layer = nullptr;
    ZRGPathRef path = nullptr;
    ZRGPathRef sparePath = nullptr;     // an emptied earlier path, so that each shape does not allocate one
    ZRGImageRef rasterImage = nullptr;  // keeps a raster's premultiplied copy alive
};

inline bool ZRGContextIsUsable(ZRGContextRef context)
{
    return context != nullptr && context->valid;
}

// A context over any Cairo surface (a document page), taking over the caller's reference to it.
bool ZRGContextCreateWithCairoSurface(cairo_surface_t* surface, ZRGContextRef* out);
// The current state's base x user.
ZRGAffineTransform ZRGContextStateDeviceTransform(const ZRGContextState* state);
// Frees a layer that is not (or no longer) on the stack.
void ZRGLayerDestroy(ZRGLayer* layer);
// Pushes a copy of the current state (paints and dashes retained, user transform identity) whose
// base is the device transform in force; false (latch cleared) when memory runs out.
bool ZRGContextPushState(ZRGContextRef context);
void ZRGContextPopState(ZRGContextRef context);
// Puts the current state's device transform on the top cairo_t when Cairo can take it.
void ZRGContextUpdateDeviceMatrix(ZRGContextRef context);
// Whether the device transform can be drawn under (a singular one draws nothing).
bool ZRGContextHasDrawableTransform(ZRGContextRef context);
