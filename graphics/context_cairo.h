// The context as other drawing code of the layer (platform text) reaches it.
#pragma once
#include <cairo.h>

#include "graphics/context.h"

// The cairo_t of the layer being drawn, with the device transform as its matrix.
cairo_t* ZRGContextPeekCairo(ZRGContextRef context);
// Sets the fill paint, with the fill opacity, the state's antialias flag and blend mode, on the
// cairo_t, for drawing over the given device area. False when the state has no fill paint or the
// paint cannot be applied.
bool ZRGContextApplyFillPaint(ZRGContextRef context, ZRGDeviceRect area);
