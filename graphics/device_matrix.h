// The layer's transforms as the rasteriser's matrices. Cairo keeps doubles, so a transform made
// from one and turned back loses nothing the layer's floats had.
#pragma once
#include <cairo.h>

#include "graphics/geometry.h"

inline cairo_matrix_t ZRGAffineTransformToDeviceMatrix(ZRGAffineTransform t)
{
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return matrix;
}

inline ZRGAffineTransform ZRGAffineTransformFromDeviceMatrix(const cairo_matrix_t& matrix)
{
    return ZRGAffineTransform{static_cast<float>(matrix.xx), static_cast<float>(matrix.yx),
                              static_cast<float>(matrix.xy), static_cast<float>(matrix.yy),
                              static_cast<float>(matrix.x0), static_cast<float>(matrix.y0)};
}
