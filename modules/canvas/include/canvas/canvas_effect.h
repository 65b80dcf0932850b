// Effect values: one bitmap effect (a colour overlay, an inner or outer shadow, an inner or outer
// glow) that a canvas layer applies when it ends. Each kind has its own properties; reading or
// setting one the kind lacks raises EffectPropertyNotAvailableError and changes nothing.
#pragma once
#include <cstdint>

#include "canvas/canvas_values.h"

extern "C" {

void ZRCanvasEffectEvaluateType(int32_t type, int32_t* out);
// An effect of the kind with its defaults.
void ZRCanvasEffectMake(int32_t type, ZRCanvasEffectRef* out);
// The defaults, then each entry of the array in its order; keys name properties caselessly.
void ZRCanvasEffectMakeWithPropertyArray(int32_t type, ZRArrayRef properties, ZRCanvasEffectRef* out);
void ZRCanvasEffectGetTypeAsString(ZRCanvasEffectRef effect, ZRStringRef* out);
void ZRCanvasEffectGetColor(ZRCanvasEffectRef effect, ZRCanvasColorRef* out);
void ZRCanvasEffectSetColor(ZRCanvasColorRef color, ZRCanvasEffectRef* effect);
void ZRCanvasEffectGetBlendModeAsString(ZRCanvasEffectRef effect, ZRStringRef* out);
void ZRCanvasEffectSetBlendModeAsString(ZRStringRef mode, ZRCanvasEffectRef* effect);
void ZRCanvasEffectGetSize(ZRCanvasEffectRef effect, float* out);
void ZRCanvasEffectSetSize(float size, ZRCanvasEffectRef* effect);
void ZRCanvasEffectGetSpread(ZRCanvasEffectRef effect, float* out);
void ZRCanvasEffectSetSpread(float spread, ZRCanvasEffectRef* effect);
void ZRCanvasEffectGetDistance(ZRCanvasEffectRef effect, float* out);
void ZRCanvasEffectSetDistance(float distance, ZRCanvasEffectRef* effect);
void ZRCanvasEffectGetAngle(ZRCanvasEffectRef effect, float* out);
void ZRCanvasEffectSetAngle(float degrees, ZRCanvasEffectRef* effect);
void ZRCanvasEffectGetKnockOut(ZRCanvasEffectRef effect, bool* out);
void ZRCanvasEffectSetKnockOut(bool knockout, ZRCanvasEffectRef* effect);
void ZRCanvasEffectGetSourceAsString(ZRCanvasEffectRef effect, ZRStringRef* out);
void ZRCanvasEffectSetSourceAsString(ZRStringRef source, ZRCanvasEffectRef* effect);

}  // extern "C"
