// Images as Cairo surfaces, for the context's drawing and the pattern paints: an image whose rows
// Cairo can read in place is drawn from its own pixels; any other is copied into a padded surface.
#pragma once
#include <cairo.h>

#include "graphics/image.h"

// An image sharing the pixel storage of an image surface (a context's layer): later drawing into
// the surface shows in the image. False, with out-of-memory pending, when memory runs out.
bool ZRGImageCreateWithDeviceBitmap(cairo_surface_t* surface, ZRGImageRef* out);

// A surface showing the image's pixels, which the caller destroys; null, with out-of-memory
// pending, when memory runs out.
cairo_surface_t* ZRGImageCreateCairoSurface(ZRGImageRef image);
