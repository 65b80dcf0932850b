// Paints and blend modes as Cairo sees them: a paint becomes the cairo_t's source, a blend mode its
// operator. Gradient kinds Cairo lacks are rendered by our own shaders into a device-space surface
// over the area being drawn, which then serves as the source.
#pragma once
#include <cairo.h>

#include "graphics/paint.h"

// The area a draw touches, in device pixels, and the transform from user space onto it (the one
// the cairo_t holds when the paint is applied). A solid colour takes the opacity into its alpha
// (the integer part of alpha x opacity); other paints leave it to the caller.
struct ZRGPaintTarget {
    ZRGAffineTransform deviceTransform;
    ZRGDeviceRect bounds;
    float opacity;
};

bool ZRGPaintIsSolid(ZRGPaintRef paint);
// Whether the paint's placement (a pattern's or gradient's transform) has no inverse: such a paint
// covers nothing, so a shape drawn with it draws nothing and the draw still succeeds.
bool ZRGPaintHasSingularPlacement(ZRGPaintRef paint);

// Sets the paint as cr's source. False when the source cannot be made (a singular gradient or
// pattern transform, memory short, a gradient kind with no renderer); as everywhere the context
// draws, failure is reported by the context's validity latch, so no error is left pending.
bool ZRGPaintApply(ZRGPaintRef paint, cairo_t* cr, const ZRGPaintTarget& target);

cairo_operator_t ZRGBlendModeToDeviceBlendMode(ZRGBlendMode mode);
// Cairo's IN, OUT, DEST_IN and DEST_ATOP clear the destination outside the shape; the layer's modes
// leave it alone there, so drawing with these goes through a coverage mask.
bool ZRGBlendModeIsUnbounded(ZRGBlendMode mode);
// Draws the source through the coverage mask with one of those operators, as the layer's modes
// do: the operator's result, with the alpha, where the mask covers, and the destination kept
// where it does not.
void ZRGMaskWithCoverage(cairo_t* cr, cairo_pattern_t* source, cairo_pattern_t* coverage, cairo_operator_t op,
                         double alpha);
