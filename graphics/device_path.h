// Paths whose device coordinates Cairo cannot hold. Cairo keeps coordinates in 24.8 fixed point:
// past about 8 million device pixels they wrap, and a shape reaching that far (a line to a distant
// point, a drawing under a large scale) draws nothing or the wrong pixels. Such a path is cut down
// to the device area a draw can touch before Cairo sees it. The same code lays out the dashes of a
// one-pixel line whose transform stretches one way more than the other, which Cairo, stroking it
// in device space, cannot dash in user-space lengths.
#pragma once
#include <cairo.h>

#include <vector>

#include "graphics/geometry.h"
#include "graphics/path.h"

// The largest device coordinate handed to Cairo: half of what its fixed point holds, leaving room
// for what its stroker adds.
constexpr double kZRGCairoReach = 4194304;

// Whether a rectangle in device space lies within the range Cairo holds.
bool ZRGRectangleFitsCairo(ZRGRectangle device);

// Whether the path's points, mapped by the device transform, stay within the range Cairo holds.
bool ZRGPathFitsCairo(ZRGPathRef path, ZRGAffineTransform device);

// Appends to the cairo_t's path (under the device transform as its matrix) what of the path lies
// in the device area, as lines: filled, the shape keeps its winding in the area; stroked, the
// pieces crossing it keep their joins there. Dash intervals (user-space lengths, even count) are
// applied here when given, so the stroke that follows must not dash again.
void ZRGAppendPathWithin(cairo_t* cr, ZRGPathRef path, ZRGAffineTransform device, ZRGRectangle area, bool fill,
                         const std::vector<double>& dashes, double phase);
