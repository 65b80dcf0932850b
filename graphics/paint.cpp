// Paint records, one struct for every kind (a tag says which fields count), and their application
// as Cairo sources. Linear, radial and focal gradients are Cairo's; the sweep (the conical kind) is
// our own angular shader, and the generalized kinds go through the generalized gradient shader. Both of
// those are drawn into a device-space surface covering only the area being drawn.
#include "graphics/paint.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "graphics/generalized_gradient.h"
#include "graphics/pixel.h"
#include "image_surface.h"
#include "paint_apply.h"

namespace {

// Creators fill a counted record and hand it back with one reference; a gradient also keeps a
// reference to a ramp record holding its stops. ZRGPaintApply switches on the record's kind and
// installs the matching source on the Cairo context: a plain colour, a Cairo pattern carrying the
// inverse of the paint's transform, or an image rendered here for the bounds of the target. It
// answers false, leaving the context's source as it was, when the paint cannot be applied. Colours
// stay in straight alpha throughout the records and are premultiplied only when pixels are
// written.
enum class PaintKind : uint8_t { kSolid, kPattern, kRamp, kLinear, kRadial, kFocal, kSweep, kGeneralized };

}  // namespace

// The null defaults matter: ZRGPaintRelease gives back the image, both arrays and the ramp
// whatever the kind, so a field unused by a kind has to stay null.
struct ZRGPaintRecord {
    // The creator owns the first reference. This is a plain integer, so retains and releases of
    // one paint must not run on several threads at once.
    uint32_t count = 1;
    PaintKind kind = PaintKind::kSolid;
    uint32_t colour = 0;                                // solid
    ZRGImageRef image = nullptr;                        // pattern
    ZRGImageFilter filter = kZRGImageFilterNone;        // pattern, generalized
    ZRGAffineTransform transform = {1, 0, 0, 1, 0, 0};  // pattern, gradients
    float* offsets = nullptr;                           // ramp
    uint32_t* colours = nullptr;                        // ramp
    // Set once both arrays exist, and the length of each of them.
    uint32_t stopCount = 0;                             // ramp
    ZRGPaintRef ramp = nullptr;                         // gradients
    ZRGGradientSpread spread = kZRGGradientSpreadPad;
    ZRGPoint start = {0, 0};  // linear start; radial, focal and sweep centre
    ZRGPoint end = {0, 0};    // linear end; focal point
    float radius = 0;
    // Radius of the circle around the focal point, where offset 0 lies; radius is the outer
    // circle, where offset 1 lies.
    float focalRadius = 0;
    ZRGGradientType type = kZRGGradientTypeLinear;  // generalized
    // Read for the generalized kind; the other gradients have their repeats laid out in the ramp
    // when they are made.
    uint32_t repeatCount = 0;
    bool mirror = false;
    bool wrap = false;
};

namespace {

bool NewPaint(PaintKind kind, ZRGPaintRef* out)
{
    void* block;
    if (!ZRMemoryAllocate(sizeof(ZRGPaintRecord), &block))
        return false;
    // The block is raw memory, so the record is constructed in place to run its member defaults;
    // ZRGPaintRelease calls the destructor by hand to match.
    ZRGPaintRef paint = new (block) ZRGPaintRecord();
    paint->kind = kind;
    *out = paint;
    return true;
}

// Truncates rather than rounds: 0.5 gives 127.5 and so 127, and anything from 1 up gives 255. The
// clamp comes before the cast because converting an out-of-range float to an integer is undefined.
uint32_t PackComponent(float component)
{
    if (!(component > 0))  // NaN too
        return 0;
    return static_cast<uint32_t>(std::min(component * 255.0f, 255.0f));
}

uint32_t PackColour(float red, float green, float blue, float alpha)
{
    return ZRGPixelPack(PackComponent(alpha), PackComponent(red), PackComponent(green), PackComponent(blue));
}

// A ramp with room for count stops, filled by the caller.
bool NewRamp(uint32_t count, ZRGPaintRef* out)
{
    ZRGPaintRef ramp;
    if (!NewPaint(PaintKind::kRamp, &ramp))
        return false;
    if (!ZRMemoryAllocate(sizeof(float) * count, reinterpret_cast<void**>(&ramp->offsets)) ||
        !ZRMemoryAllocate(sizeof(uint32_t) * count, reinterpret_cast<void**>(&ramp->colours))) {
        // One release frees the record together with whichever array was already made.
        ZRGPaintRelease(ramp);
        return false;
    }
    ramp->stopCount = count;
    *out = ramp;
    return true;
}

// The gradient takes its own reference to the ramp, so the caller still owns the one it passed in
// and must release it. On failure the ramp's count is unchanged.
bool NewGradient(PaintKind kind, ZRGPaintRef ramp, ZRGGradientSpread spread, ZRGAffineTransform transform,
                 ZRGPaintRef* out)
{
    ZRGPaintRef gradient;
    if (!NewPaint(kind, &gradient))
        return false;
    gradient->ramp = ZRGPaintRetain(ramp);
    gradient->spread = spread;
    gradient->transform = transform;
    *out = gradient;
    return true;
}

// Cairo places stops and reads a ramp in steps of 1/65536 of the gradient's length, so a ramp with
// more stops than steps shows no more than its colour at each step. Such a ramp is made of those
// colours alone: laying out every repeat would take time and memory growing with the repeat count.
constexpr uint32_t kRampSteps = 65536;

// The colour a fraction f of the way from one stop's colour to the next, channel by channel.
uint32_t MixColours(uint32_t from, uint32_t to, float f)
{
    // The difference is taken in floats because a falling channel would wrap in unsigned
    // arithmetic: from 200 to 100 with f = 0.25 gives 200 - 25 = 175.
    auto mix = [f](uint32_t a, uint32_t b) {
        return static_cast<uint32_t>(std::lround(static_cast<float>(a) + (static_cast<float>(b) - a) * f));
    };
    return ZRGPixelPack(mix(ZRGPixelAlpha(from), ZRGPixelAlpha(to)), mix(ZRGPixelRed(from), ZRGPixelRed(to)),
                        mix(ZRGPixelGreen(from), ZRGPixelGreen(to)), mix(ZRGPixelBlue(from), ZRGPixelBlue(to)));
}

// Repeats and mirrored copies of a ramp as laid side by side in [0, 1]: stop s is stop s % count
// of copy s / count.
struct CopiedRamp {
    // Both arrays are borrowed from the caller and must outlive this view.
    const float* offsets;
    const uint32_t* colours;
    uint32_t count;
    uint32_t copies;
    bool mirror;

    // Widened before multiplying: 65536 copies of 65536 stops would wrap to 0 in 32 bits.
    uint64_t StopCount() const { return uint64_t{copies} * count; }
    uint32_t ColourOf(uint64_t s) const
    {
        // Odd copies read the stops backwards when mirrored. With 3 stops, s = 3 is copy 1, j = 0,
        // and takes colours[2], the same colour as s = 2, so the seam between the copies does not
        // show.
        const uint32_t j = static_cast<uint32_t>(s % count);
        return mirror && (s / count) % 2 == 1 ? colours[count - 1 - j] : colours[j];
    }
    double OffsetOf(uint64_t s) const
    {
        // With offsets {0, 0.25, 1}, two copies and mirroring, s = 4 is copy 1, j = 1: local is 1
        // - 0.25 = 0.75 and the result (0.75 + 1) / 2 = 0.875. Results rise with s as long as the
        // offsets ascend within [0, 1], which the search in ColourAt depends on.
        const uint64_t i = s / count;
        const uint32_t j = static_cast<uint32_t>(s % count);
        const double local = mirror && i % 2 == 1 ? 1 - double{offsets[count - 1 - j]} : double{offsets[j]};
        return (local + static_cast<double>(i)) / copies;
    }
    // The colour at t, between the stops on either side of it as the full ramp would give it.
    uint32_t ColourAt(double t) const
    {
        // Binary search for the first stop beyond t, so the stops are computed on demand instead
        // of being stored. Stops lying exactly at t count as passed, so the last of several equal
        // offsets wins.
        uint64_t low = 0, high = StopCount();
        while (low < high) {
            const uint64_t middle = low + (high - low) / 2;
            if (OffsetOf(middle) > t)
                high = middle;
            else
                low = middle + 1;
        }
        // Before the first stop or past the last one the end colour holds.
        if (low == 0)
            return ColourOf(0);
        if (low == StopCount())
            return ColourOf(low - 1);
        // The search leaves stop low - 1 at or before t and stop low after it. With stops at 0.25
        // and 0.5, t = 0.3125 gives f = 0.0625 / 0.25 = 0.25.
        const double from = OffsetOf(low - 1), span = OffsetOf(low) - from;
        const float f = span > 0 ? static_cast<float>((t - from) / span) : 1;
        return MixColours(ColourOf(low - 1), ColourOf(low), f);
    }
};

// The ramp of a rasterised gradient with more stops than steps: its colour at each step.
bool SampledRamp(const CopiedRamp& copied, ZRGPaintRef* out)
{
    // One stop more than there are steps, so that both 0 and 1 get a stop. The size is fixed
    // however large the repeat count is.
    ZRGPaintRef ramp;
    if (!NewRamp(kRampSteps + 1, &ramp))
        return false;
    for (uint32_t step = 0; step <= kRampSteps; step++) {
        const double t = static_cast<double>(step) / kRampSteps;
        // Exact in a float, since every step / 65536 fits its 24-bit significand.
        ramp->offsets[step] = static_cast<float>(t);
        ramp->colours[step] = copied.ColourAt(t);
    }
    *out = ramp;
    return true;
}

// The ramp of a rasterised gradient: repeats and mirrored copies laid side by side in [0, 1].
bool ExpandedRamp(const float* offsets, const uint32_t* colours, uint32_t count, uint32_t copies, bool mirror,
                  ZRGPaintRef* out)
{
    const CopiedRamp copied = {offsets, colours, count, copies, mirror};
    // Two stops copied 32768 times make 65536 and are laid out in full; one more copy makes 65538
    // and is sampled. The test also keeps copies * count below within 32 bits.
    if (copied.StopCount() > kRampSteps + 1)
        return SampledRamp(copied, out);
    ZRGPaintRef ramp;
    if (!NewRamp(copies * count, &ramp))
        return false;
    float n = static_cast<float>(copies);
    // Each copy is squeezed to 1 / n of the length and moved to its slot. Stops {0, 1} in three
    // unmirrored copies land at 0, 1/3, 1/3, 2/3, 2/3 and 1; the paired stops at a seam make the
    // colour jump there instead of blending.
    for (uint32_t i = 0; i < copies; i++) {
        for (uint32_t j = 0; j < count; j++) {
            uint32_t at = i * count + j;
            if (mirror && i % 2 == 1) {
                ramp->colours[at] = colours[count - 1 - j];
                ramp->offsets[at] = (1 - offsets[count - 1 - j]) / n + static_cast<float>(i) / n;
            } else {
                ramp->colours[at] = colours[j];
                ramp->offsets[at] = offsets[j] / n + static_cast<float>(i) / n;
            }
        }
    }
    *out = ramp;
    return true;
}

cairo_extend_t Extend(ZRGGradientSpread spread)
{
    switch (spread) {
    case kZRGGradientSpreadReflect:
        return CAIRO_EXTEND_REFLECT;
    case kZRGGradientSpreadRepeat:
        return CAIRO_EXTEND_REPEAT;
    default:
        return CAIRO_EXTEND_PAD;
    }
}

// No filtering maps to nearest, which keeps enlarged pixels hard-edged; values past medium get
// Cairo's best filter.
cairo_filter_t Filter(ZRGImageFilter filter)
{
    switch (filter) {
    case kZRGImageFilterNone:
        return CAIRO_FILTER_NEAREST;
    case kZRGImageFilterLow:
        return CAIRO_FILTER_BILINEAR;
    case kZRGImageFilterMedium:
        return CAIRO_FILTER_GOOD;
    default:
        return CAIRO_FILTER_BEST;
    }
}

// The pattern matrix Cairo wants (user space onto pattern space): the inverse of the paint's
// transform. False for a transform with no inverse, which Cairo would take as a permanent error.
bool SetPatternMatrix(cairo_pattern_t* pattern, ZRGAffineTransform transform)
{
    // The determinant is held as a float, so a very small scale counts as singular too: 1e-30 on
    // both axes gives 1e-60, which becomes 0. ZRGPaintHasSingularPlacement makes the same test,
    // and the two must stay in step.
    float det = ZRGAffineTransformDeterminant(transform);
    if (det == 0 || !std::isfinite(det))
        return false;
    ZRGAffineTransform inverse = ZRGAffineTransformInvert(transform);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, inverse.a, inverse.b, inverse.c, inverse.d, inverse.tx, inverse.ty);
    cairo_pattern_set_matrix(pattern, &matrix);
    return true;
}

// Takes over the caller's reference to the pattern and drops it on both paths; the context keeps
// its own. The status is checked first because setting a failed pattern would put the whole
// context into a lasting error state.
bool SetSource(cairo_t* cr, cairo_pattern_t* pattern)
{
    bool succeeded = cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS;
    if (succeeded)
        cairo_set_source(cr, pattern);
    cairo_pattern_destroy(pattern);
    return succeeded;
}

bool ApplyGradient(ZRGPaintRef paint, cairo_t* cr)
{
    const ZRGPaintRecord* ramp = paint->ramp;
    cairo_pattern_t* pattern;
    switch (paint->kind) {
    case PaintKind::kLinear:
        pattern = cairo_pattern_create_linear(paint->start.x, paint->start.y, paint->end.x, paint->end.y);
        break;
    case PaintKind::kRadial:
        // The inner circle has radius 0 on the same centre, so offset 0 is the centre itself and
        // offset 1 the rim.
        pattern = cairo_pattern_create_radial(paint->start.x, paint->start.y, 0, paint->start.x, paint->start.y,
                                              paint->radius);
        break;
    default:
        // The focal kind runs from the circle around the focal point to the outer circle, so the
        // end field is passed first.
        pattern = cairo_pattern_create_radial(paint->end.x, paint->end.y, paint->focalRadius, paint->start.x,
                                              paint->start.y, paint->radius);
        break;
    }
    // Cairo takes straight-alpha stops, so nothing is premultiplied here. Stops with equal offsets
    // keep the order in which they are added, which the seams made by ExpandedRamp rely on.
    for (uint32_t i = 0; i < ramp->stopCount; i++) {
        uint32_t c = ramp->colours[i];
        cairo_pattern_add_color_stop_rgba(pattern, ramp->offsets[i], ZRGPixelRed(c) / 255.0, ZRGPixelGreen(c) / 255.0,
                                          ZRGPixelBlue(c) / 255.0, ZRGPixelAlpha(c) / 255.0);
    }
    cairo_pattern_set_extend(pattern, Extend(paint->spread));
    if (!SetPatternMatrix(pattern, paint->transform)) {
        // SetSource has not taken the pattern over yet, so it is dropped here.
        cairo_pattern_destroy(pattern);
        return false;
    }
    return SetSource(cr, pattern);
}

// The ramp's colour at t, interpolated between straight-alpha stops and then premultiplied.
uint32_t RampColour(const ZRGPaintRecord* ramp, float t)
{
    const float* offsets = ramp->offsets;
    const uint32_t* colours = ramp->colours;
    uint32_t count = ramp->stopCount;
    if (count == 0)
        return 0;
    // The end checks cover a ramp of one stop and leave t strictly between the first and last
    // offsets for the search below.
    if (t <= offsets[0])
        return ZRGPixelPremultiply(colours[0]);
    if (t >= offsets[count - 1])
        return ZRGPixelPremultiply(colours[count - 1]);
    // Needs ascending offsets. The index lies between 0 and count - 2, so i + 1 is valid. With
    // offsets {0, 0.5, 0.5, 1} and t = 0.5 the search answers 3 and i is 2: the later of two equal
    // stops gives the colour.
    uint32_t i = static_cast<uint32_t>(std::upper_bound(offsets, offsets + count, t) - offsets) - 1;
    float span = offsets[i + 1] - offsets[i];
    float f = span > 0 ? (t - offsets[i]) / span : 1;
    return ZRGPixelPremultiply(MixColours(colours[i], colours[i + 1], f));
}

// The sweep: t is the angle of a pixel's centre about the gradient's centre, clockwise from the
// positive x axis of gradient space, as a fraction of a turn.
void RenderSweep(const ZRGPaintRecord* paint, ZRGAffineTransform deviceTransform, int32_t left, int32_t top, int width,
                 int height, uint8_t* pixels, int stride)
{
    // Maps device pixels back into gradient space; ApplyRendered has already refused a placement
    // that cannot be inverted.
    ZRGAffineTransform toGradient =
        ZRGAffineTransformInvert(ZRGAffineTransformConcat(deviceTransform, paint->transform));
    for (int y = 0; y < height; y++) {
        uint32_t* row = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; x++) {
            ZRGPoint p = ZRGPointApplyAffineTransform(
                {static_cast<float>(left + x) + 0.5f, static_cast<float>(top + y) + 0.5f}, toGradient);
            double angle = std::atan2(double(p.y) - paint->start.y, double(p.x) - paint->start.x);
            // atan2 gives half a turn either way, so negative fractions are moved up by one turn.
            // With y pointing down, a point straight below the centre gives 0.25, and one straight
            // above gives -0.25 and so 0.75.
            double t = angle / (2 * 3.141592653589793);
            if (t < 0)
                t += 1;
            row[x] = RampColour(paint->ramp, static_cast<float>(t));
        }
    }
}

ZRGGeneralizedGradientMatrix ShaderMatrix(ZRGAffineTransform t)
{
    return ZRGGeneralizedGradientMatrix{t.a, t.b, t.c, t.d, t.tx, t.ty};
}

// The generalized kinds, span by span through their shader. False when memory runs out.
bool RenderGeneralized(const ZRGPaintRecord* paint, const ZRGPaintTarget& target, uint32_t width, uint32_t height,
                       uint8_t* pixels, int stride)
{
    const ZRGPaintRecord* ramp = paint->ramp;
    ZRGGeneralizedGradientStop* stops;
    if (!ZRMemoryAllocate(sizeof(ZRGGeneralizedGradientStop) * ramp->stopCount, reinterpret_cast<void**>(&stops)))
        return false;
    for (uint32_t i = 0; i < ramp->stopCount; i++)
        stops[i] = ZRGGeneralizedGradientStop{ramp->offsets[i], ramp->colours[i]};
    // The type and filter are passed on by number, so the enumerations on both sides must keep the
    // same values.
    ZRGGeneralizedGradient gradient = {static_cast<ZRGGeneralizedGradientType>(paint->type),
                                       stops,
                                       ramp->stopCount,
                                       paint->mirror,
                                       paint->wrap,
                                       paint->repeatCount,
                                       ShaderMatrix(paint->transform),
                                       static_cast<uint8_t>(paint->filter)};
    ZRGGeneralizedGradientShader* shader;
    bool made = ZRGGeneralizedGradientShaderCreate(gradient, ShaderMatrix(target.deviceTransform), &shader);
    // The temporary stops go whether or not the shader was made, before any span is shaded.
    ZRMemoryDeallocate(stops);
    if (!made)
        return false;
    bool shaded = true;
    // Stops at the first row that fails; the shader is destroyed either way. The row offset is
    // computed in size_t because stride times height can pass the range of an int for the largest
    // surfaces.
    for (uint32_t y = 0; y < height && shaded; y++)
        shaded = ZRGGeneralizedGradientShaderShadeSpan(
            shader, target.bounds.left, target.bounds.top + static_cast<int32_t>(y), width,
            reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride));
    ZRGGeneralizedGradientShaderDestroy(shader);
    return shaded;
}

// Our own shaders: the area is rendered in device pixels and used as the source, placed so that
// pattern pixel (0, 0) falls on device pixel (left, top) whatever the user transform.
bool ApplyRendered(ZRGPaintRef paint, cairo_t* cr, const ZRGPaintTarget& target)
{
    // The sweep needs to invert its placement; the generalized shader has its own answer for a
    // singular one (the colour at the origin).
    float det = ZRGAffineTransformDeterminant(ZRGAffineTransformConcat(target.deviceTransform, paint->transform));
    if (paint->kind == PaintKind::kSweep && (det == 0 || !std::isfinite(det)))
        return false;
    // Subtracted in 64 bits because bounds far apart would overflow 32; inverted bounds count as
    // empty.
    int64_t width = std::max<int64_t>(0, int64_t{target.bounds.right} - target.bounds.left);
    int64_t height = std::max<int64_t>(0, int64_t{target.bounds.bottom} - target.bounds.top);
    // Cairo image surfaces go no further than 32767 pixels a side, and the limit keeps the casts
    // to int in range.
    if (width > 32767 || height > 32767)
        return false;
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    // Cairo reports failure through an error surface rather than null, and that surface still has
    // to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    // Cairo requires a flush before its pixels are written directly and a mark as dirty
    // afterwards; otherwise it may work from stale contents.
    cairo_surface_flush(surface);
    uint8_t* pixels = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    bool rendered = true;
    if (paint->kind == PaintKind::kSweep) {
        RenderSweep(paint, target.deviceTransform, target.bounds.left, target.bounds.top, static_cast<int>(width),
                    static_cast<int>(height), pixels, stride);
    } else {
        rendered = RenderGeneralized(paint, target, static_cast<uint32_t>(width), static_cast<uint32_t>(height), pixels,
                                     stride);
        // Failure is reported by the false result alone, so no error is left pending for the
        // caller.
        ZRErrorReset();
    }
    cairo_surface_mark_dirty(surface);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    // The pattern holds its own reference, which keeps the surface alive after this.
    cairo_surface_destroy(surface);
    if (!rendered) {
        cairo_pattern_destroy(pattern);
        return false;
    }
    cairo_matrix_t toDevice, shift, matrix;
    // Cairo applies the pattern matrix to user coordinates, so it goes through device space first
    // and then shifts by the corner. With a user scale of 2 and a corner at (100, 50), user point
    // (50, 25) becomes device (100, 50) and then pattern (0, 0).
    cairo_get_matrix(cr, &toDevice);
    cairo_matrix_init_translate(&shift, -target.bounds.left, -target.bounds.top);
    cairo_matrix_multiply(&matrix, &toDevice, &shift);
    cairo_pattern_set_matrix(pattern, &matrix);
    // Pixels map one to one, so filtering could only blur them. The pattern keeps Cairo's default
    // of being transparent outside the surface, so the target's bounds must cover everything
    // drawn.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    return SetSource(cr, pattern);
}

}  // namespace

// No paint is a null reference and counts as success. Retain and release accept it, but
// ZRGPaintApply, ZRGPaintIsSolid and ZRGPaintHasSingularPlacement read the record, so callers must
// test for null before them.
bool ZRGPaintCreateWithNone(ZRGPaintRef* out)
{
    *out = nullptr;
    return true;
}

bool ZRGPaintCreateWithSolidColor(float red, float green, float blue, float alpha, ZRGPaintRef* out)
{
    ZRGPaintRef paint;
    if (!NewPaint(PaintKind::kSolid, &paint))
        return false;
    paint->colour = PackColour(red, green, blue, alpha);
    *out = paint;
    return true;
}

bool ZRGPaintCreateWithPattern(ZRGImageRef image, ZRGAffineTransform transform, ZRGImageFilter filter, ZRGPaintRef* out)
{
    ZRGPaintRef paint;
    if (!NewPaint(PaintKind::kPattern, &paint))
        return false;
    // The paint holds its own reference to the image until its last release.
    paint->image = ZRGImageRetain(image);
    paint->transform = transform;
    paint->filter = filter;
    *out = paint;
    return true;
}

bool ZRGPaintCreateWithGradient(ZRGGradientType type, const float* offsets, const uint32_t* colours, uint32_t count,
                                bool mirror, bool wrap, uint32_t repeatCount, ZRGAffineTransform transform,
                                ZRGImageFilter filter, ZRGPaintRef* out)
{
    ZRGPaintRef ramp;
    // Kinds past the conical one, and any kind with a filter, go to the generalized shader. Its
    // repeats, mirroring and wrapping stay as settings instead of being laid out in the ramp.
    if (type > kZRGGradientTypeConical || filter != kZRGImageFilterNone) {
        if (!ZRGGradientRampCreate(offsets, colours, count, &ramp))
            return false;
        ZRGPaintRef paint;
        bool made = NewGradient(PaintKind::kGeneralized, ramp, kZRGGradientSpreadPad, transform, &paint);
        // The gradient has its own reference by now, or was never made; either way this one is
        // finished with.
        ZRGPaintRelease(ramp);
        if (!made)
            return false;
        paint->type = type;
        paint->mirror = mirror;
        paint->wrap = wrap;
        paint->repeatCount = repeatCount;
        paint->filter = filter;
        *out = paint;
        return true;
    }
    ZRGGradientSpread spread = wrap ? kZRGGradientSpreadRepeat : kZRGGradientSpreadPad;
    float k = 1;
    bool made;
    if (repeatCount > 1 || mirror) {
        // A repeat count of 0 is treated as 1.
        uint32_t copies = std::max(repeatCount, 1u);
        // Wrapping an odd number of mirrored copies would put two forward copies side by side at
        // the wrap. One forward and one mirrored copy on a shorter length repeat correctly
        // instead: a repeat count of 5 gives k = 0.4, so each copy still spans 0.2. The sweep is
        // left out because it has no length to shorten.
        if (wrap && mirror && type != kZRGGradientTypeConical) {
            k = 2.0f / static_cast<float>(copies);
            copies = 2;
        }
        made = ExpandedRamp(offsets, colours, count, copies, mirror, &ramp);
    } else {
        made = ZRGGradientRampCreate(offsets, colours, count, &ramp);
    }
    if (!made)
        return false;
    // Gradients are made at the origin, along the x axis or with radius k, and the transform alone
    // places them.
    switch (type) {
    case kZRGGradientTypeLinear:
        made = ZRGLinearGradientPaintCreate({0, 0}, {k, 0}, ramp, spread, transform, out);
        break;
    case kZRGGradientTypeRadial:
        made = ZRGRadialGradientPaintCreate({0, 0}, k, ramp, spread, transform, out);
        break;
    default:
        // The centre stays at the default origin. RenderSweep does not read the spread, since an
        // angle never leaves a single turn.
        made = NewGradient(PaintKind::kSweep, ramp, spread, transform, out);
        break;
    }
    ZRGPaintRelease(ramp);
    return made;
}

ZRGPaintRef ZRGPaintRetain(ZRGPaintRef paint)
{
    if (paint != nullptr)
        paint->count++;
    return paint;
}

void ZRGPaintRelease(ZRGPaintRef paint)
{
    if (paint == nullptr || --paint->count != 0)
        return;
    ZRGImageRelease(paint->image);
    ZRMemoryDeallocate(paint->offsets);
    ZRMemoryDeallocate(paint->colours);
    // A ramp made by NewRamp has no ramp of its own, so the recursion ends one level down. Other
    // holders of the ramp keep it alive.
    ZRGPaintRelease(paint->ramp);
    paint->~ZRGPaintRecord();
    ZRMemoryDeallocate(paint);
}

// Both arrays are copied, so the caller may free them afterwards. Offsets are expected in
// ascending order; they are neither sorted nor checked here.
bool ZRGGradientRampCreate(const float* offsets, const uint32_t* colours, uint32_t count, ZRGPaintRef* out)
{
    ZRGPaintRef ramp;
    if (!NewRamp(count, &ramp))
        return false;
    std::copy(offsets, offsets + count, ramp->offsets);
    std::copy(colours, colours + count, ramp->colours);
    *out = ramp;
    return true;
}

bool ZRGGradientRampCreateWithRGBA(const float* offsets, const float* colours, uint32_t count, ZRGPaintRef* out)
{
    ZRGPaintRef ramp;
    if (!NewRamp(count, &ramp))
        return false;
    std::copy(offsets, offsets + count, ramp->offsets);
    for (uint32_t i = 0; i < count; i++) {
        // Four floats per stop in red, green, blue, alpha order; the index is widened so that it
        // cannot wrap for large counts.
        const float* c = colours + size_t{i} * 4;
        ramp->colours[i] = PackColour(c[0], c[1], c[2], c[3]);
    }
    *out = ramp;
    return true;
}

// The points are in the space that the transform maps to user space. On failure *out is not
// written.
bool ZRGLinearGradientPaintCreate(ZRGPoint start, ZRGPoint end, ZRGPaintRef ramp, ZRGGradientSpread spread,
                                  ZRGAffineTransform transform, ZRGPaintRef* out)
{
    if (!NewGradient(PaintKind::kLinear, ramp, spread, transform, out))
        return false;
    (*out)->start = start;
    (*out)->end = end;
    return true;
}

bool ZRGRadialGradientPaintCreate(ZRGPoint centre, float radius, ZRGPaintRef ramp, ZRGGradientSpread spread,
                                  ZRGAffineTransform transform, ZRGPaintRef* out)
{
    if (!NewGradient(PaintKind::kRadial, ramp, spread, transform, out))
        return false;
    (*out)->start = centre;
    (*out)->radius = radius;
    return true;
}

bool ZRGFocalGradientPaintCreate(ZRGPoint centre, float radius, ZRGPoint focalPoint, float focalRadius,
                                 ZRGPaintRef ramp, ZRGGradientSpread spread, ZRGAffineTransform transform,
                                 ZRGPaintRef* out)
{
    if (!NewGradient(PaintKind::kFocal, ramp, spread, transform, out))
        return false;
    (*out)->start = centre;
    (*out)->radius = radius;
    (*out)->end = focalPoint;
    (*out)->focalRadius = focalRadius;
    return true;
}

bool ZRGPaintIsSolid(ZRGPaintRef paint)
{
    return paint->kind == PaintKind::kSolid;
}

// Looks at the paint's transform alone. ApplyRendered tests a sweep together with the device
// transform, so a sweep that passes here may still be refused when applied. Generalized paints
// answer false because their shader handles a singular placement itself.
bool ZRGPaintHasSingularPlacement(ZRGPaintRef paint)
{
    switch (paint->kind) {
    case PaintKind::kPattern:
    case PaintKind::kLinear:
    case PaintKind::kRadial:
    case PaintKind::kFocal:
    case PaintKind::kSweep: {
        const float det = ZRGAffineTransformDeterminant(paint->transform);
        return det == 0 || !std::isfinite(det);
    }
    default:
        return false;
    }
}

// The solid case is the one that folds in the target's opacity; the other kinds install their
// source without it.
bool ZRGPaintApply(ZRGPaintRef paint, cairo_t* cr, const ZRGPaintTarget& target)
{
    switch (paint->kind) {
    case PaintKind::kSolid: {
        uint32_t c = paint->colour;
        // Rounded down to a whole 8-bit step: alpha 255 at opacity 0.5 is 127.5 and becomes 127.
        double alpha = std::floor(static_cast<float>(ZRGPixelAlpha(c)) * target.opacity);
        cairo_set_source_rgba(cr, ZRGPixelRed(c) / 255.0, ZRGPixelGreen(c) / 255.0, ZRGPixelBlue(c) / 255.0,
                              alpha / 255.0);
        return true;
    }
    case PaintKind::kPattern: {
        cairo_surface_t* surface = ZRGImageCreateCairoSurface(paint->image);
        if (surface == nullptr) {
            ZRErrorReset();
            return false;
        }
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
        cairo_surface_destroy(surface);
        // The image tiles without end in every direction; the paint's transform sets where the
        // tiles start and how large they are.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern, Filter(paint->filter));
        if (!SetPatternMatrix(pattern, paint->transform)) {
            cairo_pattern_destroy(pattern);
            return false;
        }
        return SetSource(cr, pattern);
    }
    case PaintKind::kLinear:
    case PaintKind::kRadial:
    case PaintKind::kFocal:
        return ApplyGradient(paint, cr);
    case PaintKind::kSweep:
    case PaintKind::kGeneralized:
        return ApplyRendered(paint, cr, target);
    // A ramp is only a list of stops for gradients and has no placement to draw with.
    case PaintKind::kRamp:
        return false;
    }
    return false;
}

cairo_operator_t ZRGBlendModeToDeviceBlendMode(ZRGBlendMode mode)
{
    // Indexed by the mode's number, so the entries must follow the order of the blend modes. Modes
    // 1 and 2 share OVER, and 11 and 12 share ADD. Numbers past the table fall back to OVER.
    static constexpr cairo_operator_t kOperators[] = {
        CAIRO_OPERATOR_CLEAR,       CAIRO_OPERATOR_OVER,
        CAIRO_OPERATOR_OVER,        CAIRO_OPERATOR_IN,
        CAIRO_OPERATOR_OUT,         CAIRO_OPERATOR_ATOP,
        CAIRO_OPERATOR_DEST_OVER,   CAIRO_OPERATOR_DEST_IN,
        CAIRO_OPERATOR_DEST_OUT,    CAIRO_OPERATOR_DEST_ATOP,
        CAIRO_OPERATOR_XOR,         CAIRO_OPERATOR_ADD,
        CAIRO_OPERATOR_ADD,         CAIRO_OPERATOR_MULTIPLY,
        CAIRO_OPERATOR_SCREEN,      CAIRO_OPERATOR_OVERLAY,
        CAIRO_OPERATOR_DARKEN,      CAIRO_OPERATOR_LIGHTEN,
        CAIRO_OPERATOR_COLOR_DODGE, CAIRO_OPERATOR_COLOR_BURN,
        CAIRO_OPERATOR_SOFT_LIGHT,  CAIRO_OPERATOR_HARD_LIGHT,
        CAIRO_OPERATOR_DIFFERENCE,  CAIRO_OPERATOR_EXCLUSION,
        CAIRO_OPERATOR_HSL_HUE,     CAIRO_OPERATOR_HSL_SATURATION,
        CAIRO_OPERATOR_HSL_COLOR,   CAIRO_OPERATOR_HSL_LUMINOSITY,
    };
    return mode < std::size(kOperators) ? kOperators[mode] : CAIRO_OPERATOR_OVER;
}

// Cairo's operators for these modes change the destination even where the drawn shape has no
// coverage: IN, for example, clears everything outside it. Drawing with them therefore reaches
// past the shape up to the clip.
bool ZRGBlendModeIsUnbounded(ZRGBlendMode mode)
{
    return mode == kZRGBlendModeSourceIn || mode == kZRGBlendModeSourceOut || mode == kZRGBlendModeDestinationIn ||
           mode == kZRGBlendModeDestinationAtop;
}

// Leaves the context with the group's result as its source and SOURCE as its operator, so a caller
// that draws again must set both.
void ZRGMaskWithCoverage(cairo_t* cr, cairo_pattern_t* source, cairo_pattern_t* coverage, cairo_operator_t op,
                         double alpha)
{
    // The operator's result over the whole clip, from a copy of the destination, then blended in
    // by coverage: SOURCE through a mask interpolates between the two.
    cairo_surface_t* destination = cairo_get_group_target(cr);
    // The target is fetched before this because pushing a group makes the new group the current
    // target.
    cairo_push_group(cr);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    // The copy is made under the identity matrix so that destination pixels land on themselves.
    // The matrix is restored before the source is set, because Cairo fixes a source to the user
    // space in force at that moment.
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, destination, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_matrix(cr, &matrix);
    cairo_set_source(cr, source);
    cairo_set_operator(cr, op);
    cairo_paint_with_alpha(cr, alpha);
    cairo_pop_group_to_source(cr);
    // Popping the group restores the state saved by the push, including the operator, so it is set
    // again. With coverage 0.25, a destination value of 200 and a group value of 100 give 0.25 *
    // 100 + 0.75 * 200 = 175.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_mask(cr, coverage);
}
