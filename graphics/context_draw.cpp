// Drawing on a context: the current path, fill, stroke and clip, and images. Shapes are drawn by
// Cairo directly in the common case. Three things Cairo does not do the layer's way go through a
// coverage mask of the shape instead: the stipple (the mask keeps every other device pixel), the
// opacity of a non-solid paint (the mask is scaled), and the four operators Cairo leaves unbounded
// (IN, OUT, DEST_IN, DEST_ATOP would clear the destination outside the shape: the operator's
// result is computed over the clip and blended in through the mask, so pixels outside stay).
// Hairlines (width 0) are stroked one device pixel wide, with their dashes scaled into device units.
#include <algorithm>
#include <climits>
#include <cmath>
#include <new>
#include <vector>

#include "context_cairo.h"
#include "context_internal.h"
#include "device_path.h"
#include "foundation/error.h"
#include "foundation/system.h"
#include "image_surface.h"
#include "paint_apply.h"
#include "path_storage.h"

namespace {

void AppendPath(cairo_t* cr, ZRGPathRef path)
{
    ZRGPathElements e = ZRGPathPeekElements(path);
    const ZRGPoint* p = e.points;
    ZRGPoint current = {0, 0}, start = {0, 0};
    for (uint32_t i = 0; i < e.verbCount; i++) {
        switch (e.verbs[i]) {
        case kZRGPathCommandMove:
            cairo_move_to(cr, p[0].x, p[0].y);
            start = p[0];
            break;
        case kZRGPathCommandLine:
            cairo_line_to(cr, p[0].x, p[0].y);
            break;
        case kZRGPathCommandQuadratic: {
            // The same curve as a cubic: each control two thirds of the way to the quadratic's.
            double c1x = current.x + 2.0 / 3 * (p[0].x - current.x), c1y = current.y + 2.0 / 3 * (p[0].y - current.y);
            double c2x = p[1].x + 2.0 / 3 * (p[0].x - p[1].x), c2y = p[1].y + 2.0 / 3 * (p[0].y - p[1].y);
            cairo_curve_to(cr, c1x, c1y, c2x, c2y, p[1].x, p[1].y);
            break;
        }
        case kZRGPathCommandCubic:
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case kZRGPathCommandClose:
            cairo_close_path(cr);
            break;
        case kZRGPathCommandEnd:
            break;
        }
        uint32_t n = ZRGPathCommandPointCount(e.verbs[i]);
        current = n != 0 ? p[n - 1] : start;
        p += n;
    }
}

cairo_antialias_t Antialias(const ZRGContextState* state)
{
    return state->antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE;
}

// The dash intervals a stroke uses: the lengths, twice over when their count is odd. False when
// they cannot dash (a negative or non-finite length, or nothing to repeat), or when there are more
// of them than Cairo counts or the host has memory for (a script chooses the list).
bool DashIntervals(ZRGDashesRef dashes, std::vector<double>* intervals)
{
    size_t count = dashes->lengthCount;
    size_t total = count % 2 == 1 ? count * 2 : count;
    if (total > size_t(INT_MAX) || !ZRSMemoryCanProvide(total * sizeof(double)))
        return false;
    intervals->reserve(total);
    double sum = 0;
    for (size_t i = 0; i < total; i++) {
        double length = dashes->lengths[i % count];
        if (!(length >= 0) || !std::isfinite(length))
            return false;
        sum += length;
        intervals->push_back(length);
    }
    return sum > 0 && std::isfinite(sum);
}

// Strokes the cairo_t's path with the state's settings; the dashes were checked by the caller
// (a hairline scales them in place).
void StrokeGeometry(cairo_t* cr, const ZRGContextState* state, std::vector<double>& intervals)
{
    cairo_set_line_join(cr, state->joinStyle == kZRGJoinStyleBevel   ? CAIRO_LINE_JOIN_BEVEL
                            : state->joinStyle == kZRGJoinStyleRound ? CAIRO_LINE_JOIN_ROUND
                                                                     : CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cr, state->capStyle == kZRGCapStyleRound    ? CAIRO_LINE_CAP_ROUND
                           : state->capStyle == kZRGCapStyleSquare ? CAIRO_LINE_CAP_SQUARE
                                                                   : CAIRO_LINE_CAP_BUTT);
    cairo_set_miter_limit(cr, std::max(0.0f, state->miterLimit));
    double phase = state->dashes != nullptr ? state->dashes->phase : 0;
    if (state->strokeWidth > 0) {
        cairo_set_line_width(cr, state->strokeWidth);
        cairo_set_dash(cr, intervals.data(), static_cast<int>(intervals.size()), phase);
        cairo_stroke(cr);
        return;
    }
    // A hairline: the path is already in device units; the dashes follow the user scale.
    double scale = std::sqrt(std::fabs(ZRGAffineTransformDeterminant(ZRGContextStateDeviceTransform(state))));
    for (double& length : intervals)
        length *= scale;
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_identity_matrix(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_dash(cr, intervals.data(), static_cast<int>(intervals.size()), phase * scale);
    cairo_stroke(cr);
    cairo_set_matrix(cr, &matrix);
}

// A 2 x 2 pattern in device pixels keeping the pixels whose x + y is odd.
cairo_pattern_t* CreateStipple(cairo_t* cr)
{
    static const uint32_t kCheckerboard[2] = {0x0000FF00, 0x000000FF};  // rows of two alpha bytes, padded
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(kCheckerboard)), CAIRO_FORMAT_A8, 2, 2, 4);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_surface_destroy(surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    cairo_pattern_set_matrix(pattern, &matrix);
    return pattern;
}

// How far a stroke's outline can reach from its path, in stroke widths: half a width, a miter's
// length at the limit, or a square cap's corner half a diagonal away.
float StrokeReach(const ZRGContextState* state)
{
    float reach = std::max(1.0f, state->miterLimit);
    if (state->capStyle == kZRGCapStyleSquare)
        reach = std::max(reach, 1.41422f);
    return reach / 2;
}

// The device pixels a draw of the current path may touch: the path's bounds grown by the stroke,
// within the clip.
ZRGDeviceRect DrawArea(ZRGContextRef context, bool stroke)
{
    ZRGIntegerRectangle clip;
    ZRGContextGetDeviceClipBounds(context, &clip);
    ZRGDeviceRect area = {clip.x, clip.y, static_cast<int32_t>(int64_t{clip.x} + clip.width),
                          static_cast<int32_t>(int64_t{clip.y} + clip.height)};
    ZRGRectangle bounds;
    if (context->path == nullptr || !ZRGPathGetBoundingBox(context->path, &bounds))
        return area;
    const ZRGContextState* state = context->state;
    ZRGAffineTransform device = ZRGContextStateDeviceTransform(state);
    ZRGRectangle mapped = ZRGRectangleApplyAffineTransform(bounds, device);
    ZRGDeviceRect shape = ZRGDeviceRectFromRectangle(mapped);
    float grow = 2;
    if (stroke) {
        float scale = std::max(std::hypot(device.a, device.b), std::hypot(device.c, device.d));
        float reach = state->strokeWidth * scale * StrokeReach(state);
        grow += std::isfinite(reach) ? std::min(reach, 1e6f) : 1e6f;
    }
    shape = ZRGDeviceRectOutset(shape, static_cast<int32_t>(std::ceil(grow)), static_cast<int32_t>(std::ceil(grow)));
    return ZRGDeviceRectIntersection(area, shape);
}

// Fills or strokes the cairo_t's path (consumed) with the state's paint for it. False when the
// paint cannot be applied or the dashes cannot dash. A dashed path already carries its dashes.
bool DrawCurrentShape(ZRGContextRef context, bool stroke, bool dashed)
{
    const ZRGContextState* state = context->state;
    ZRGPaintRef paint = stroke ? state->strokePaint : state->fillPaint;
    cairo_t* cr = context->layer->cr;
    // A gradient or pattern collapsed onto a line or a point (a gradient whose ends meet) covers
    // nothing; failing the draw would stop every later drawing on the context.
    if (paint == nullptr || ZRGPaintHasSingularPlacement(paint) || !ZRGContextHasDrawableTransform(context)) {
        cairo_new_path(cr);
        return true;
    }
    std::vector<double> intervals;
    if (stroke && state->dashes != nullptr && state->dashes->lengthCount != 0 &&
        !DashIntervals(state->dashes, &intervals)) {
        cairo_new_path(cr);
        return false;
    }
    if (dashed)
        intervals.clear();
    float opacity = stroke ? state->strokeOpacity : state->fillOpacity;
    ZRGPaintStyle style = stroke ? state->strokePaintStyle : state->fillPaintStyle;
    // Only the paints we render ourselves need to know the area they cover.
    ZRGDeviceRect area = ZRGPaintIsSolid(paint) ? ZRGDeviceRect{0, 0, 0, 0} : DrawArea(context, stroke);
    ZRGPaintTarget target = {ZRGContextStateDeviceTransform(state), area, opacity};
    cairo_set_antialias(cr, Antialias(state));
    cairo_set_fill_rule(cr,
                        state->fillRule == kZRGFillRuleEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (!ZRGPaintApply(paint, cr, target)) {
        cairo_new_path(cr);
        return false;
    }
    double alpha = ZRGPaintIsSolid(paint) ? 1 : std::floor(255 * opacity) / 255;
    cairo_operator_t op = ZRGBlendModeToDeviceBlendMode(state->blendMode);
    bool unbounded = ZRGBlendModeIsUnbounded(state->blendMode);
    bool stippled = style == kZRGPaintStyleStippled;
    if (!unbounded && !stippled && alpha == 1) {
        cairo_set_operator(cr, op);
        if (stroke)
            StrokeGeometry(cr, state, intervals);
        else
            cairo_fill(cr);
        return true;
    }
    cairo_pattern_t* source = cairo_pattern_reference(cairo_get_source(cr));
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (stroke)
        StrokeGeometry(cr, state, intervals);
    else
        cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    if (stippled) {
        cairo_pattern_t* stipple = CreateStipple(cr);
        cairo_set_source(cr, stipple);
        cairo_pattern_destroy(stipple);
        cairo_paint(cr);
    }
    if (alpha < 1 && !unbounded)
        cairo_paint_with_alpha(cr, alpha);
    cairo_pattern_t* coverage = cairo_pop_group(cr);
    if (!unbounded) {
        cairo_set_source(cr, source);
        cairo_set_operator(cr, op);
        cairo_mask(cr, coverage);
    } else {
        ZRGMaskWithCoverage(cr, source, coverage, op, alpha);
    }
    cairo_pattern_destroy(coverage);
    cairo_pattern_destroy(source);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// Whether a hairline's dashes can be stroked by Cairo in device space: their user-space lengths
// are the same in every direction only when the transform scales equally both ways.
bool HairlineDashesFitDevice(const ZRGContextState* state, ZRGAffineTransform device)
{
    if (state->strokeWidth > 0 || state->dashes == nullptr || state->dashes->lengthCount == 0)
        return true;
    double across = double(device.a) * device.a + double(device.b) * device.b;
    double down = double(device.c) * device.c + double(device.d) * device.d;
    double skew = double(device.a) * device.c + double(device.b) * device.d;
    return std::fabs(across - down) <= 1e-6 * (across + down) && std::fabs(skew) <= 1e-6 * (across + down);
}

// Appends the path for a fill, clip or stroke of the context. A path reaching past what Cairo holds
// is cut down to the device area the draw can touch, and a stroke's dashes are then laid out here,
// as they are for a dashed hairline under a transform that scales unequally: answers whether they
// were.
bool AppendForDraw(ZRGContextRef context, ZRGPathRef path, bool stroke)
{
    cairo_t* cr = context->layer->cr;
    const ZRGContextState* state = context->state;
    ZRGAffineTransform device = ZRGContextStateDeviceTransform(state);
    if (!ZRGContextHasDrawableTransform(context) ||
        (ZRGPathFitsCairo(path, device) && (!stroke || HairlineDashesFitDevice(state, device)))) {
        AppendPath(cr, path);
        return false;
    }
    ZRGIntegerRectangle clip;
    ZRGContextGetDeviceClipBounds(context, &clip);
    float grow = 2;
    std::vector<double> intervals;
    double phase = 0;
    if (stroke) {
        float scale = std::max(std::hypot(device.a, device.b), std::hypot(device.c, device.d));
        float reach = std::max(state->strokeWidth * scale, 1.0f) * StrokeReach(state);
        grow += std::isfinite(reach) ? std::min(reach, 1e6f) : 1e6f;
        if (state->dashes != nullptr && state->dashes->lengthCount != 0 && DashIntervals(state->dashes, &intervals))
            phase = state->dashes->phase;
        else
            intervals.clear();
    }
    ZRGRectangle area = {{clip.x - grow, clip.y - grow}, {clip.width + 2 * grow, clip.height + 2 * grow}};
    ZRGAppendPathWithin(cr, path, device, area, !stroke, intervals, std::isfinite(phase) ? phase : 0);
    return !intervals.empty();
}

// Makes the current path, from the spare one when there is one; false (latch cleared) when memory
// runs out.
bool StartPath(ZRGContextRef context)
{
    if (context->sparePath != nullptr) {
        context->path = context->sparePath;
        context->sparePath = nullptr;
        return true;
    }
    if (ZRGPathCreateMutable(&context->path))
        return true;
    ZRErrorReset();
    context->valid = false;
    return false;
}

template <typename Change>
void ChangePath(ZRGContextRef context, Change change)
{
    if (!ZRGContextIsUsable(context))
        return;
    if (context->path == nullptr && !StartPath(context))
        return;
    change(context->path);
    context->valid = ZRGPathIsValid(context->path);
}

void ConsumePath(ZRGContextRef context)
{
    if (context->sparePath == nullptr && ZRGPathReset(context->path))
        context->sparePath = context->path;
    else
        ZRGPathRelease(context->path);
    context->path = nullptr;
}

// Fill, stroke or both of the current path; the path goes only when everything drawn succeeded.
void DrawPath(ZRGContextRef context, bool fill, bool stroke)
{
    if (!ZRGContextIsUsable(context) || context->path == nullptr)
        return;
    cairo_t* cr = context->layer->cr;
    bool succeeded = true;
    try {
        if (fill) {
            cairo_new_path(cr);
            succeeded = DrawCurrentShape(context, false, AppendForDraw(context, context->path, false));
        }
        if (succeeded && stroke) {
            cairo_new_path(cr);
            succeeded = DrawCurrentShape(context, true, AppendForDraw(context, context->path, true));
        }
    } catch (const std::bad_alloc&) {
        cairo_new_path(cr);
        succeeded = false;
    }
    if (!succeeded) {
        context->valid = false;
        return;
    }
    ConsumePath(context);
}

void ClipToPath(ZRGContextRef context, ZRGPathRef path, cairo_fill_rule_t rule)
{
    cairo_t* cr = context->layer->cr;
    cairo_new_path(cr);
    if (ZRGContextHasDrawableTransform(context)) {
        AppendForDraw(context, path, false);
    } else {
        cairo_identity_matrix(cr);  // nothing can be seen under a singular transform
        cairo_rectangle(cr, 0, 0, 0, 0);
    }
    cairo_set_fill_rule(cr, rule);
    cairo_set_antialias(cr, Antialias(context->state));
    cairo_clip(cr);
    ZRGAffineTransform device = ZRGContextStateDeviceTransform(context->state);
    if (!ZRGContextHasDrawableTransform(context))
        return;
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, device.a, device.b, device.c, device.d, device.tx, device.ty);
    cairo_set_matrix(cr, &matrix);
}

struct ImageDraw {
    cairo_surface_t* surface;
    bool alphaOnly;
    ZRGImageFilter filter;
    float width, height;  // the image's pixels
};

// Whether an image drawn under matrix lands on whole pixels at its own size.
bool IsPixelAligned(const cairo_matrix_t& m, ZRGRectangle source)
{
    if (m.xy != 0 || m.yx != 0)
        return false;
    if (m.xx == 1 && m.yy == 1)
        return true;
    double x0 = source.origin.x, y0 = source.origin.y;
    double x1 = x0 + source.size.width, y1 = y0 + source.size.height;
    cairo_matrix_transform_point(&m, &x0, &y0);
    cairo_matrix_transform_point(&m, &x1, &y1);
    return std::floor(x1 + 0.5) - std::floor(x0 + 0.5) == source.size.width &&
           std::floor(y1 + 0.5) - std::floor(y0 + 0.5) == source.size.height;
}

// Draws the source rectangle of the image onto the destination under the device transform.
bool DrawImagePart(ZRGContextRef context, const ImageDraw& draw, ZRGRectangle source, ZRGRectangle destination)
{
    if (source.size.width <= 0 || source.size.height <= 0 || destination.size.width == 0 ||
        destination.size.height == 0)
        return true;
    const ZRGContextState* state = context->state;
    ZRGAffineTransform device = ZRGContextStateDeviceTransform(state);
    ZRGAffineTransform effective =
        ZRGAffineTransformConcat(device, ZRGAffineTransformMakeRectToRect(source, destination));
    if (!std::isfinite(ZRGAffineTransformDeterminant(effective)) || ZRGAffineTransformDeterminant(effective) == 0)
        return true;
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, effective.a, effective.b, effective.c, effective.d, effective.tx, effective.ty);
    cairo_filter_t filter = CAIRO_FILTER_NEAREST;
    cairo_antialias_t antialias = CAIRO_ANTIALIAS_NONE;
    if (!IsPixelAligned(matrix, source)) {
        switch (draw.filter) {
        case kZRGImageFilterLow:
            filter = CAIRO_FILTER_BILINEAR;
            break;
        case kZRGImageFilterMedium:
            filter = CAIRO_FILTER_GOOD;
            antialias = CAIRO_ANTIALIAS_DEFAULT;
            break;
        case kZRGImageFilterHigh:
            filter = CAIRO_FILTER_BEST;
            antialias = CAIRO_ANTIALIAS_DEFAULT;
            break;
        default:
            break;
        }
    }
    cairo_t* cr = context->layer->cr;
    cairo_save(cr);
    double alpha = 1;
    if (draw.alphaOnly) {
        ZRGIntegerRectangle clip;
        ZRGContextGetDeviceClipBounds(context, &clip);
        ZRGPaintTarget target = {device,
                                 {clip.x, clip.y, static_cast<int32_t>(int64_t{clip.x} + clip.width),
                                  static_cast<int32_t>(int64_t{clip.y} + clip.height)},
                                 state->fillOpacity};
        if (!ZRGPaintApply(state->fillPaint, cr, target)) {
            cairo_restore(cr);
            return false;
        }
        if (!ZRGPaintIsSolid(state->fillPaint))
            alpha = std::floor(255 * state->fillOpacity) / 255;
    } else {
        alpha = std::floor(255 * state->opacity) / 255;
    }
    cairo_set_matrix(cr, &matrix);
    // A sub-surface reads whatever its rectangle names, so the part of a source reaching past the
    // image is dropped; the rest keeps its place under the matrix made from the whole source.
    float left = std::max(source.origin.x, 0.0f), top = std::max(source.origin.y, 0.0f);
    float right = std::min(source.origin.x + source.size.width, draw.width);
    float bottom = std::min(source.origin.y + source.size.height, draw.height);
    if (!(right > left && bottom > top)) {
        cairo_restore(cr);
        return true;
    }
    source = {{left, top}, {right - left, bottom - top}};
    // Strict source rectangle: the pixels next to it never bleed in when filtering.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(draw.surface, source.origin.x, source.origin.y,
                                                               source.size.width, source.size.height);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    cairo_surface_destroy(part);
    cairo_matrix_t offset;
    cairo_matrix_init_translate(&offset, -source.origin.x, -source.origin.y);
    cairo_pattern_set_matrix(pattern, &offset);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, filter);
    // Only the part of the source that can show is clipped to when the destination reaches past
    // what Cairo holds (its fixed point would wrap the clip's edges); it keeps its place.
    ZRGRectangle shown = source;
    if (!ZRGRectangleFitsCairo(ZRGRectangleApplyAffineTransform(source, effective))) {
        ZRGIntegerRectangle clip;
        ZRGContextGetDeviceClipBounds(context, &clip);
        ZRGRectangle visible = {{clip.x - 2.0f, clip.y - 2.0f}, {clip.width + 4.0f, clip.height + 4.0f}};
        shown = ZRGRectangleIntersection(
            source, ZRGRectangleApplyAffineTransform(visible, ZRGAffineTransformInvert(effective)));
        if (shown.size.width <= 0 || shown.size.height <= 0) {
            cairo_pattern_destroy(pattern);
            cairo_restore(cr);
            return true;
        }
    }
    cairo_new_path(cr);
    cairo_rectangle(cr, shown.origin.x, shown.origin.y, shown.size.width, shown.size.height);
    cairo_set_antialias(cr, antialias);
    cairo_clip(cr);
    cairo_set_operator(cr, ZRGBlendModeToDeviceBlendMode(state->blendMode));
    if (draw.alphaOnly && ZRGBlendModeIsUnbounded(state->blendMode)) {
        // A mask covers like a shape: where it is clear the destination stays.
        cairo_pattern_t* source = cairo_pattern_reference(cairo_get_source(cr));
        ZRGMaskWithCoverage(cr, source, pattern, ZRGBlendModeToDeviceBlendMode(state->blendMode), alpha);
        cairo_pattern_destroy(source);
    } else if (draw.alphaOnly) {
        if (alpha < 1)
            cairo_push_group(cr);
        cairo_mask(cr, pattern);
        if (alpha < 1) {
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, alpha);
        }
    } else {
        cairo_set_source(cr, pattern);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
    return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

// The three edges of a nine-part axis in the image and on the page: the fixed ends keep their
// size unless the destination is too small for both, when they shrink together.
void NineAxis(float size, float low, float high, float at, float length, float source[4], float target[4])
{
    float fixed = low + (size - high);
    float scale = fixed > length && fixed > 0 ? length / fixed : 1;
    source[0] = 0;
    source[1] = low;
    source[2] = high;
    source[3] = size;
    target[0] = at;
    target[1] = at + low * scale;
    target[2] = at + length - (size - high) * scale;
    target[3] = at + length;
}

bool DrawBitmap(ZRGContextRef context, ZRGImageRef image, const ZRGRectangle* centre, const ZRGRectangle* source,
                ZRGRectangle destination, ZRGImageFilter filter)
{
    ZRGRaster raster;
    if (!ZRGImageGetRaster(image, &raster))
        return true;
    bool alphaOnly = raster.format == kZRGRasterFormatAlpha;
    if ((alphaOnly &&
         (context->state->fillPaint == nullptr || ZRGPaintHasSingularPlacement(context->state->fillPaint))) ||
        !ZRGContextHasDrawableTransform(context))
        return true;
    cairo_surface_t* surface = ZRGImageCreateCairoSurface(image);
    if (surface == nullptr) {
        ZRErrorReset();
        return false;
    }
    float width = static_cast<float>(raster.width), height = static_cast<float>(raster.height);
    ImageDraw draw = {surface, alphaOnly, filter, width, height};
    ZRGRectangle whole = {{0, 0}, {width, height}};
    bool succeeded = true;
    if (centre != nullptr) {
        float left = std::clamp(std::ceil(centre->origin.x), 0.0f, width);
        float top = std::clamp(std::ceil(centre->origin.y), 0.0f, height);
        float right = std::clamp(std::floor(centre->origin.x + centre->size.width), left, width);
        float bottom = std::clamp(std::floor(centre->origin.y + centre->size.height), top, height);
        float sx[4], dx[4], sy[4], dy[4];
        NineAxis(width, left, right, destination.origin.x, destination.size.width, sx, dx);
        NineAxis(height, top, bottom, destination.origin.y, destination.size.height, sy, dy);
        for (int row = 0; row < 3 && succeeded; row++) {
            for (int column = 0; column < 3 && succeeded; column++) {
                ZRGRectangle from = {{sx[column], sy[row]}, {sx[column + 1] - sx[column], sy[row + 1] - sy[row]}};
                ZRGRectangle to = {{dx[column], dy[row]}, {dx[column + 1] - dx[column], dy[row + 1] - dy[row]}};
                succeeded = DrawImagePart(context, draw, from, to);
            }
        }
    } else {
        succeeded = DrawImagePart(context, draw, source != nullptr ? *source : whole, destination);
    }
    cairo_surface_destroy(surface);
    return succeeded;
}

void DrawImageCall(ZRGContextRef context, ZRGImageRef image, const ZRGRectangle* centre, const ZRGRectangle* source,
                   ZRGRectangle destination, ZRGImageFilter filter)
{
    if (!ZRGContextIsUsable(context) || !ZRGImageIsValid(image))
        return;
    context->valid = DrawBitmap(context, image, centre, source, destination, filter);
}

}  // namespace

bool ZRGContextApplyFillPaint(ZRGContextRef context, ZRGDeviceRect area)
{
    const ZRGContextState* state = context->state;
    if (state->fillPaint == nullptr)
        return false;
    cairo_t* cr = context->layer->cr;
    ZRGPaintTarget target = {ZRGContextStateDeviceTransform(state), area, state->fillOpacity};
    if (!ZRGPaintApply(state->fillPaint, cr, target))
        return false;
    cairo_set_antialias(cr, Antialias(state));
    cairo_set_operator(cr, ZRGBlendModeToDeviceBlendMode(state->blendMode));
    return true;
}

void ZRGContextAddRectangle(ZRGContextRef context, ZRGRectangle rectangle)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathAddRectangle(path, rectangle); });
}

void ZRGContextAddRoundedRectangle(ZRGContextRef context, ZRGRectangle rectangle, ZRGSize radii)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathAddRoundedRectangle(path, rectangle, radii); });
}

void ZRGContextAddEllipse(ZRGContextRef context, ZRGPoint centre, ZRGSize radii, float rotation)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathAddEllipse(path, centre, radii, rotation); });
}

void ZRGContextAddArc(ZRGContextRef context, ZRGPoint centre, ZRGSize radii, float rotation, float start, float end)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathAddArc(path, centre, radii, rotation, start, end); });
}

void ZRGContextAddSector(ZRGContextRef context, ZRGPoint centre, ZRGSize radii, float rotation, float start, float end)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathAddSector(path, centre, radii, rotation, start, end); });
}

void ZRGContextAddSegment(ZRGContextRef context, ZRGPoint centre, ZRGSize radii, float rotation, float start, float end)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathAddSegment(path, centre, radii, rotation, start, end); });
}

void ZRGContextAddLine(ZRGContextRef context, ZRGPoint start, ZRGPoint end)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathAddLine(path, start, end); });
}

void ZRGContextAddPolygon(ZRGContextRef context, const ZRGPoint* points, uint32_t count)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathAddPolygon(path, points, count); });
}

void ZRGContextAddPolyline(ZRGContextRef context, const ZRGPoint* points, uint32_t count)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathAddPolyline(path, points, count); });
}

void ZRGContextAddDot(ZRGContextRef context, ZRGPoint point)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathAddRectangle(path, {point, {0.25f, 0.25f}}); });
}

void ZRGContextAddPath(ZRGContextRef context, ZRGPathRef other)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathAddPath(path, other); });
}

void ZRGContextMoveTo(ZRGContextRef context, ZRGPoint point)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathMoveTo(path, point); });
}

void ZRGContextLineTo(ZRGContextRef context, ZRGPoint point)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathLineTo(path, point); });
}

void ZRGContextQuadraticTo(ZRGContextRef context, ZRGPoint control, ZRGPoint end)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathQuadraticTo(path, control, end); });
}

void ZRGContextCubicTo(ZRGContextRef context, ZRGPoint control1, ZRGPoint control2, ZRGPoint end)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathCubicTo(path, control1, control2, end); });
}

void ZRGContextArcTo(ZRGContextRef context, ZRGSize radii, float rotation, bool largeArc, bool sweep, ZRGPoint end)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathArcTo(path, radii, rotation, largeArc, sweep, end); });
}

void ZRGContextCloseSubpath(ZRGContextRef context)
{
    ChangePath(context, [&](ZRGPathRef path) { ZRGPathCloseSubpath(path); });
}

void ZRGContextBeginPath(ZRGContextRef context)
{
    if (!ZRGContextIsUsable(context))
        return;
    if (context->path != nullptr) {
        context->valid = false;
        return;
    }
    StartPath(context);
}

void ZRGContextCopyPath(ZRGContextRef context, ZRGPathRef* out)
{
    if (!ZRGContextIsUsable(context))
        return;
    *out = ZRGPathCopy(context->path);
    ZRErrorReset();
    context->valid = ZRGPathIsValid(*out);
}

void ZRGContextFill(ZRGContextRef context)
{
    DrawPath(context, true, false);
}

void ZRGContextStroke(ZRGContextRef context)
{
    DrawPath(context, false, true);
}

void ZRGContextFillAndStroke(ZRGContextRef context)
{
    DrawPath(context, true, true);
}

void ZRGContextClipToCurrentPath(ZRGContextRef context)
{
    if (!ZRGContextIsUsable(context) || context->path == nullptr)
        return;
    ClipToPath(context, context->path,
               context->state->fillRule == kZRGFillRuleEvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    ConsumePath(context);
}

void ZRGContextClipToPath(ZRGContextRef context, ZRGPathRef path)
{
    if (ZRGContextIsUsable(context) && ZRGPathIsValid(path))
        ClipToPath(context, path, CAIRO_FILL_RULE_WINDING);
}

void ZRGContextDrawPixels(ZRGContextRef context, const ZRGRaster* raster, ZRGRectangle destination,
                          ZRGImageFilter filter)
{
    if (!ZRGContextIsUsable(context))
        return;
    ZRGImageRef image;
    if (!ZRGImageCreateWithRasterNoCopy(raster, &image)) {
        ZRErrorReset();
        context->valid = false;
        return;
    }
    context->valid = DrawBitmap(context, image, nullptr, nullptr, destination, filter);
    ZRGImageRelease(image);
}

void ZRGContextDrawImage(ZRGContextRef context, ZRGImageRef image, ZRGRectangle destination, ZRGImageFilter filter)
{
    DrawImageCall(context, image, nullptr, nullptr, destination, filter);
}

bool ZRGContextDrawImageWithCenter(ZRGContextRef context, ZRGImageRef image, ZRGRectangle centre,
                                   ZRGRectangle destination, ZRGImageFilter filter)
{
    DrawImageCall(context, image, &centre, nullptr, destination, filter);
    return ZRGContextIsUsable(context);
}

void ZRGContextDrawRectOfImage(ZRGContextRef context, ZRGImageRef image, ZRGRectangle source, ZRGRectangle destination,
                               ZRGImageFilter filter)
{
    DrawImageCall(context, image, nullptr, &source, destination, filter);
}

bool ZRGContextCopyImage(ZRGContextRef context, ZRGImageRef* out)
{
    if (!ZRGContextIsUsable(context))
        return false;
    return ZRGImageCreateWithDeviceBitmap(context->layer->surface, out);
}
