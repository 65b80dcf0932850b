// The canvas: the one mutable canvas value, drawing on a graphics context through a stack of
// drawing states kept in the module's terms (paint values, fonts, names of rules and styles).
// Setting a property changes the current state and marks it dirty; every fill, stroke, layer,
// image and text operation first applies what is dirty to the context. Path building, clips and
// transforms go to the context directly. "This canvas" is the canvas a widget paints on.
#pragma once
#include <cstdint>

#include "canvas/canvas_values.h"

using ZRGContextRef = struct ZRGContextRecord*;

// The state fields still to be applied to the context.
enum ZRCanvasDirtyFlags : uint32_t {
    kZRCanvasDirtyPaint = 0x1,
    kZRCanvasDirtyFillRule = 0x2,
    kZRCanvasDirtyAntialias = 0x4,
    kZRCanvasDirtyOpacity = 0x8,
    kZRCanvasDirtyBlendMode = 0x10,
    kZRCanvasDirtyStrokeWidth = 0x20,
    kZRCanvasDirtyJoinStyle = 0x40,
    kZRCanvasDirtyCapStyle = 0x80,
    kZRCanvasDirtyMiterLimit = 0x100,
    kZRCanvasDirtyDashes = 0x200,
    kZRCanvasDirtyAll = 0x3FF,
};

extern "C" {

// A canvas on the context (retained); never interned.
bool ZRCanvasCreate(ZRGContextRef context, ZRCanvasRef* out);
// The canvas type's destroy callback.
void ZRCanvasDestroy(ZRValueRef canvas);

// Installs a canvas on the context as this canvas and hands back the one it replaces (the caller
// owns it until it gives it back to ZRCanvasPopThisCanvas). When no canvas can be made, this
// canvas becomes none.
void ZRCanvasPushThisCanvas(ZRGContextRef context, ZRCanvasRef* previous);
// Reinstalls previous and releases the canvas being left.
void ZRCanvasPopThisCanvas(ZRCanvasRef previous);
// This canvas, retained; "no current canvas" outside a paint.
void ZRCanvasThisCanvas(ZRCanvasRef* out);
void ZRCanvasPretendToAssignToThisCanvas(ZRCanvasRef canvas);
// An offscreen canvas of a size list of 1 or 2 numbers, each rounded up, over opaque pixels.
void ZRCanvasNewCanvasWithSize(ZRProperListRef size, ZRCanvasRef* out);
void ZRCanvasGetPixelWidthOfCanvas(ZRCanvasRef canvas, uint32_t* out);
void ZRCanvasGetPixelHeightOfCanvas(ZRCanvasRef canvas, uint32_t* out);
// 4 bytes per pixel, A, R, G, B, rows one after another.
void ZRCanvasGetPixelDataOfCanvas(ZRCanvasRef canvas, ZRDataRef* out);

// State properties. Names not in their tables are ignored, as are dash lists with non-numbers.
void ZRCanvasGetPaint(ZRCanvasRef canvas, ZRCanvasPaintRef* out);
void ZRCanvasSetPaint(ZRCanvasPaintRef paint, ZRCanvasRef canvas);
void ZRCanvasGetFillRuleAsString(ZRCanvasRef canvas, ZRStringRef* out);
void ZRCanvasSetFillRuleAsString(ZRStringRef rule, ZRCanvasRef canvas);
void ZRCanvasGetAntialias(ZRCanvasRef canvas, bool* out);
void ZRCanvasSetAntialias(bool antialias, ZRCanvasRef canvas);
void ZRCanvasGetOpacity(ZRCanvasRef canvas, float* out);
void ZRCanvasSetOpacity(float opacity, ZRCanvasRef canvas);
void ZRCanvasGetBlendModeAsString(ZRCanvasRef canvas, ZRStringRef* out);
void ZRCanvasSetBlendModeAsString(ZRStringRef mode, ZRCanvasRef canvas);
void ZRCanvasGetStippled(ZRCanvasRef canvas, bool* out);
void ZRCanvasSetStippled(bool stippled, ZRCanvasRef canvas);
void ZRCanvasGetImageResizeQualityAsString(ZRCanvasRef canvas, ZRStringRef* out);
void ZRCanvasSetImageResizeQualityAsString(ZRStringRef quality, ZRCanvasRef canvas);
void ZRCanvasGetStrokeWidth(ZRCanvasRef canvas, float* out);
void ZRCanvasSetStrokeWidth(float width, ZRCanvasRef canvas);
void ZRCanvasGetFont(ZRCanvasRef canvas, ZRCanvasFontRef* out);
void ZRCanvasSetFont(ZRCanvasFontRef font, ZRCanvasRef canvas);
void ZRCanvasGetJoinStyleAsString(ZRCanvasRef canvas, ZRStringRef* out);
void ZRCanvasSetJoinStyleAsString(ZRStringRef style, ZRCanvasRef canvas);
void ZRCanvasGetCapStyleAsString(ZRCanvasRef canvas, ZRStringRef* out);
void ZRCanvasSetCapStyleAsString(ZRStringRef style, ZRCanvasRef canvas);
void ZRCanvasGetMiterLimit(ZRCanvasRef canvas, float* out);
void ZRCanvasSetMiterLimit(float limit, ZRCanvasRef canvas);
void ZRCanvasGetDashes(ZRCanvasRef canvas, ZRProperListRef* out);
void ZRCanvasSetDashes(ZRProperListRef dashes, ZRCanvasRef canvas);
void ZRCanvasGetDashPhase(ZRCanvasRef canvas, float* out);
void ZRCanvasSetDashPhase(float phase, ZRCanvasRef canvas);
void ZRCanvasGetClipBounds(ZRCanvasRef canvas, ZRCanvasRectangleRef* out);

// Transforms of the user space (the new one applies first).
void ZRCanvasTransform(ZRCanvasRef canvas, ZRCanvasTransformRef transform);
void ZRCanvasScale(ZRCanvasRef canvas, float x, float y);
void ZRCanvasScaleWithList(ZRCanvasRef canvas, ZRProperListRef scale);
void ZRCanvasRotate(ZRCanvasRef canvas, float degrees);
void ZRCanvasTranslate(ZRCanvasRef canvas, float x, float y);
void ZRCanvasTranslateWithList(ZRCanvasRef canvas, ZRProperListRef translation);

// The state stack, which layers share: every begin pushes a state that its end pops.
void ZRCanvasSaveState(ZRCanvasRef canvas);
void ZRCanvasRestoreState(ZRCanvasRef canvas);
void ZRCanvasBeginLayer(ZRCanvasRef canvas);
void ZRCanvasBeginLayerWithEffect(ZRCanvasEffectRef effect, ZRCanvasRef canvas);
void ZRCanvasBeginEffectOnlyLayerWithEffect(ZRCanvasEffectRef effect, ZRCanvasRef canvas);
void ZRCanvasEndLayer(ZRCanvasRef canvas);

// Drawing.
void ZRCanvasFill(ZRCanvasRef canvas);
void ZRCanvasStroke(ZRCanvasRef canvas);
void ZRCanvasFillPath(ZRCanvasPathRef path, ZRCanvasRef canvas);
void ZRCanvasStrokePath(ZRCanvasPathRef path, ZRCanvasRef canvas);
void ZRCanvasClipToRect(ZRCanvasRectangleRef rect, ZRCanvasRef canvas);
void ZRCanvasClipToPath(ZRCanvasPathRef path, ZRCanvasRef canvas);
void ZRCanvasAddPath(ZRCanvasPathRef path, ZRCanvasRef canvas);
void ZRCanvasMoveTo(ZRCanvasPointRef point, ZRCanvasRef canvas);
void ZRCanvasLineTo(ZRCanvasPointRef point, ZRCanvasRef canvas);
void ZRCanvasCurveThroughPoint(ZRCanvasPointRef through, ZRCanvasPointRef to, ZRCanvasRef canvas);
void ZRCanvasCurveThroughPoints(ZRCanvasPointRef throughA, ZRCanvasPointRef throughB, ZRCanvasPointRef to,
                                ZRCanvasRef canvas);
void ZRCanvasClosePath(ZRCanvasRef canvas);
void ZRCanvasDrawImage(ZRCanvasImageRef image, ZRCanvasRectangleRef destination, ZRCanvasRef canvas);
void ZRCanvasDrawRectOfImage(ZRCanvasRectangleRef source, ZRCanvasImageRef image, ZRCanvasRectangleRef destination,
                             ZRCanvasRef canvas);
// The text's baseline starts at the point.
void ZRCanvasFillText(ZRStringRef text, ZRCanvasPointRef point, ZRCanvasRef canvas);
// The alignment packs ((vertical + 1) << 2) | (horizontal + 1).
void ZRCanvasFillTextAligned(ZRStringRef text, int32_t alignment, ZRCanvasRectangleRef rect, ZRCanvasRef canvas);
// The layout bounds of the text in the state's font; null when they cannot be made.
ZRCanvasRectangleRef ZRCanvasMeasureText(ZRStringRef text, ZRCanvasRef canvas);
// Horizontal -1 left, 0 centre, 1 right; vertical -1 top, 0 middle, 1 bottom.
void ZRCanvasAlignmentEvaluate(int32_t horizontal, int32_t vertical, int32_t* out);

}  // extern "C"

// The context a canvas draws on (borrowed).
ZRGContextRef ZRCanvasGetContext(ZRCanvasRef canvas);
