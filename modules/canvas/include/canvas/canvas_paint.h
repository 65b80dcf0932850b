// Colours and the three paints a canvas fills and strokes with: solid paints, patterns (an image
// repeated through a transform) and gradients (a ramp of stops laid out by a kind, a transform and
// repeat, wrap and mirror flags), with the gradient stops. Components are stored unchecked and
// clamped only when packed for drawing. Failures leave an error pending and the inout value as it was.
#pragma once
#include <cstdint>

#include "canvas/canvas_values.h"

extern "C" {

// Colours.
void ZRCanvasColorMakeRGBA(float red, float green, float blue, float alpha, ZRCanvasColorRef* out);
// 3 or 4 numbers; alpha 1 when absent.
void ZRCanvasColorMakeWithList(ZRProperListRef components, ZRCanvasColorRef* out);
void ZRCanvasColorGetRed(ZRCanvasColorRef color, float* out);
void ZRCanvasColorGetGreen(ZRCanvasColorRef color, float* out);
void ZRCanvasColorGetBlue(ZRCanvasColorRef color, float* out);
void ZRCanvasColorGetAlpha(ZRCanvasColorRef color, float* out);
// Nothing happens when the component compares equal to the current one.
void ZRCanvasColorSetRed(float value, ZRCanvasColorRef* color);
void ZRCanvasColorSetGreen(float value, ZRCanvasColorRef* color);
void ZRCanvasColorSetBlue(float value, ZRCanvasColorRef* color);
void ZRCanvasColorSetAlpha(float value, ZRCanvasColorRef* color);

// Solid paints.
void ZRCanvasSolidPaintMakeWithColor(ZRCanvasColorRef color, ZRCanvasSolidPaintRef* out);
void ZRCanvasSolidPaintGetColor(ZRCanvasSolidPaintRef paint, ZRCanvasColorRef* out);
void ZRCanvasSolidPaintSetColor(ZRCanvasColorRef color, ZRCanvasSolidPaintRef* paint);

// Patterns: the transform maps the image's logical pixels into the canvas's user space.
void ZRCanvasPatternMakeWithImage(ZRCanvasImageRef image, ZRCanvasPatternRef* out);
void ZRCanvasPatternMakeWithTransformedImage(ZRCanvasImageRef image, ZRCanvasTransformRef transform,
                                             ZRCanvasPatternRef* out);
void ZRCanvasPatternMakeWithScaledImage(ZRCanvasImageRef image, float x, float y, ZRCanvasPatternRef* out);
void ZRCanvasPatternMakeWithImageScaledWithList(ZRCanvasImageRef image, ZRProperListRef scale, ZRCanvasPatternRef* out);
void ZRCanvasPatternMakeWithRotatedImage(ZRCanvasImageRef image, float degrees, ZRCanvasPatternRef* out);
void ZRCanvasPatternMakeWithTranslatedImage(ZRCanvasImageRef image, float x, float y, ZRCanvasPatternRef* out);
void ZRCanvasPatternMakeWithImageTranslatedWithList(ZRCanvasImageRef image, ZRProperListRef translation,
                                                    ZRCanvasPatternRef* out);
void ZRCanvasPatternGetImage(ZRCanvasPatternRef pattern, ZRCanvasImageRef* out);
void ZRCanvasPatternSetImage(ZRCanvasImageRef image, ZRCanvasPatternRef* pattern);
void ZRCanvasPatternGetTransform(ZRCanvasPatternRef pattern, ZRCanvasTransformRef* out);
void ZRCanvasPatternSetTransform(ZRCanvasTransformRef transform, ZRCanvasPatternRef* pattern);
// transform := transform x the new one.
void ZRCanvasPatternTransform(ZRCanvasPatternRef* pattern, ZRCanvasTransformRef transform);
void ZRCanvasPatternScale(ZRCanvasPatternRef* pattern, float x, float y);
void ZRCanvasPatternScaleWithList(ZRCanvasPatternRef* pattern, ZRProperListRef scale);
void ZRCanvasPatternRotate(ZRCanvasPatternRef* pattern, float degrees);
void ZRCanvasPatternTranslate(ZRCanvasPatternRef* pattern, float x, float y);
void ZRCanvasPatternTranslateWithList(ZRCanvasPatternRef* pattern, ZRProperListRef translation);

// Gradient stops: any offset; the range is checked only when stops join a ramp.
void ZRCanvasGradientStopMake(float offset, ZRCanvasColorRef color, ZRCanvasGradientStopRef* out);
void ZRCanvasGradientStopGetOffset(ZRCanvasGradientStopRef stop, float* out);
void ZRCanvasGradientStopSetOffset(float offset, ZRCanvasGradientStopRef* stop);
void ZRCanvasGradientStopGetColor(ZRCanvasGradientStopRef stop, ZRCanvasColorRef* out);
void ZRCanvasGradientStopSetColor(ZRCanvasColorRef color, ZRCanvasGradientStopRef* stop);

// Gradients: a unit space whose (0, 0), (1, 0) and (0, 1) the transform maps to "from", "to" and "via".
void ZRCanvasGradientEvaluateType(int32_t type, int32_t* out);
void ZRCanvasGradientMakeWithRamp(int32_t type, ZRProperListRef ramp, ZRCanvasGradientRef* out);
void ZRCanvasGradientGetRamp(ZRCanvasGradientRef gradient, ZRProperListRef* out);
void ZRCanvasGradientSetRamp(ZRProperListRef ramp, ZRCanvasGradientRef* gradient);
void ZRCanvasGradientGetTypeAsString(ZRCanvasGradientRef gradient, ZRStringRef* out);
void ZRCanvasGradientSetTypeAsString(ZRStringRef type, ZRCanvasGradientRef* gradient);
void ZRCanvasGradientGetRepeat(ZRCanvasGradientRef gradient, int32_t* out);
void ZRCanvasGradientSetRepeat(int32_t repeat, ZRCanvasGradientRef* gradient);
void ZRCanvasGradientGetWrap(ZRCanvasGradientRef gradient, bool* out);
void ZRCanvasGradientSetWrap(bool wrap, ZRCanvasGradientRef* gradient);
void ZRCanvasGradientGetMirror(ZRCanvasGradientRef gradient, bool* out);
void ZRCanvasGradientSetMirror(bool mirror, ZRCanvasGradientRef* gradient);
void ZRCanvasGradientGetFrom(ZRCanvasGradientRef gradient, ZRCanvasPointRef* out);
void ZRCanvasGradientSetFrom(ZRCanvasPointRef point, ZRCanvasGradientRef* gradient);
void ZRCanvasGradientGetTo(ZRCanvasGradientRef gradient, ZRCanvasPointRef* out);
void ZRCanvasGradientSetTo(ZRCanvasPointRef point, ZRCanvasGradientRef* gradient);
void ZRCanvasGradientGetVia(ZRCanvasGradientRef gradient, ZRCanvasPointRef* out);
void ZRCanvasGradientSetVia(ZRCanvasPointRef point, ZRCanvasGradientRef* gradient);
void ZRCanvasGradientGetTransform(ZRCanvasGradientRef gradient, ZRCanvasTransformRef* out);
void ZRCanvasGradientSetTransform(ZRCanvasTransformRef transform, ZRCanvasGradientRef* gradient);
// Inserts the stop after every stop of the same or a lower offset.
void ZRCanvasGradientAddStop(ZRCanvasGradientStopRef stop, ZRCanvasGradientRef* gradient);
void ZRCanvasGradientTransform(ZRCanvasGradientRef* gradient, ZRCanvasTransformRef transform);
void ZRCanvasGradientScale(ZRCanvasGradientRef* gradient, float x, float y);
void ZRCanvasGradientScaleWithList(ZRCanvasGradientRef* gradient, ZRProperListRef scale);
void ZRCanvasGradientRotate(ZRCanvasGradientRef* gradient, float degrees);
void ZRCanvasGradientTranslate(ZRCanvasGradientRef* gradient, float x, float y);
void ZRCanvasGradientTranslateWithList(ZRCanvasGradientRef* gradient, ZRProperListRef translation);

}  // extern "C"
