// The engine's pixel-scale settings. While usePixelScaling is on, the screen converts between the
// engine's logical pixels and the display's device pixels at the scale its dots per inch give; the
// engine's own pixelScale stays 1, since the screen does all the scaling. Scripts may change
// neither here.
#pragma once
#include <cstdint>

// Engine open: pixel scaling on, the pixel scale 1.
void ZRInitPixelScale();
bool ZRGetUsePixelScaling();
// Takes effect for the screen opened next; the pixel scale comes back to 1.
void ZRSetUsePixelScaling(bool use);
float ZRGetPixelScale();
// Changes the scale only while pixel scaling is on.
void ZRSetPixelScale(float scale);
// The pixel scale divided by the system's (1 here).
float ZRGetPixelScaleRatio();
// Whether a script may set usePixelScaling, and the pixelScale.
bool ZRPlatformCanSetPixelScaling();
bool ZRPlatformCanSetPixelScale();
// The pixel scale of every display (all), or of the first only, from the screen's display list:
// a new array the caller frees (ZRMemoryDeallocate), and its count; a single 1 without a screen
// or display. False with out-of-memory pending.
bool ZRScreenListPixelScales(bool all, double** scales, uint32_t* count);
