// Scaling, flipping and rotating bitmaps. Red and blue (and alpha and green) are blended in one
// 32-bit multiply each and divided by 255 with rounding; the spline filter resamples every row, then
// every column, the four channels of a line side by side.
#include "images/image_transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image_loader_private.h"
#include "images/image_bitmap.h"
#include "images/image_loader.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Two pixels blended with weights 255 - f and f.
inline uint32_t Blend(uint32_t a, uint32_t b, uint32_t f)
{
    const uint32_t g = 255 - f;
    const uint32_t redBlue = ZRImagePixelDivide255Pair((a & 0x00FF00FF) * g + (b & 0x00FF00FF) * f);
    const uint32_t alphaGreen = ZRImagePixelDivide255Pair(((a >> 8) & 0x00FF00FF) * g + ((b >> 8) & 0x00FF00FF) * f);
    return redBlue | alphaGreen << 8;
}

// Walks the source in 16.16 fixed point and takes the pixel under each position. The target's
// sides must not be 0, since both steps divide by them; ZRImageBitmapScale checks that.
void ScaleNearest(const ZRImageBitmap* source, ZRImageBitmap* target)
{
    // The step is rounded down, so the last position stays below the source width and needs no
    // bounds test. For 2 pixels scaled to 3 the step is 43690, the positions are 0, 43690 and
    // 87380, and the columns read are 0, 0 and 1.
    const uint64_t xStep = uint64_t(source->width) * 65536 / target->width;
    const uint64_t yStep = uint64_t(source->height) * 65536 / target->height;
    uint64_t y = 0;
    for (uint32_t row = 0; row < target->height; ++row, y += yStep) {
        const uint32_t* in = ZRImageBitmapRow(source, uint32_t(y >> 16));
        uint32_t* out = ZRImageBitmapRow(target, row);
        uint64_t x = 0;
        for (uint32_t column = 0; column < target->width; ++column, x += xStep)
            out[column] = in[x >> 16];
    }
}

// Mixes the four source pixels around each target position in a single pass with weights that add
// up to 255. As in ScaleNearest, the target's sides must not be 0.
void ScaleBilinear(const ZRImageBitmap* source, ZRImageBitmap* target)
{
    const uint32_t sw = source->width, sh = source->height;
    for (uint32_t row = 0; row < target->height; ++row) {
        // The position in 1/256 pixel, its remainder carried exactly.
        const uint64_t y = uint64_t(row) * sh * 256 / target->height;
        const uint32_t y0 = uint32_t(y >> 8), fy = uint32_t(y & 255);
        // The last row has no row below it and is blended with itself, which keeps the read inside
        // the source; x1 does the same for the last column. For 2 columns scaled to 4, column 3
        // lands on 3 x 2 x 256 / 4 = 384, so x0 is 1, fx is 128 and x1 stays 1.
        const uint32_t y1 = y0 < sh - 1 ? y0 + 1 : y0;
        const uint32_t* upper = ZRImageBitmapRow(source, y0);
        const uint32_t* lower = ZRImageBitmapRow(source, y1);
        uint32_t* out = ZRImageBitmapRow(target, row);
        for (uint32_t column = 0; column < target->width; ++column) {
            const uint64_t x = uint64_t(column) * sw * 256 / target->width;
            const uint32_t x0 = uint32_t(x >> 8), fx = uint32_t(x & 255);
            const uint32_t x1 = x0 < sw - 1 ? x0 + 1 : x0;
            // w11 is fx x fy / 255 rounded, and the other three weights are derived from it by
            // subtraction, so rounding can't move the total away from 255 and no 16-bit lane
            // overflows. With fx = fy = 128, w11 is 64, w10 and w01 are 64 and w00 is 63.
            const uint32_t product = fx * fy + 128;
            const uint32_t w11 = (product + (product >> 8)) >> 8;
            const uint32_t w10 = fx - w11, w01 = fy - w11, w00 = 255 - fx - fy + w11;
            const uint32_t p00 = upper[x0], p10 = upper[x1], p01 = lower[x0], p11 = lower[x1];
            const uint32_t redBlue = ZRImagePixelDivide255Pair(
                (p00 & 0x00FF00FF) * w00 + (p10 & 0x00FF00FF) * w10 + (p01 & 0x00FF00FF) * w01 +
                (p11 & 0x00FF00FF) * w11);
            const uint32_t alphaGreen = ZRImagePixelDivide255Pair(
                ((p00 >> 8) & 0x00FF00FF) * w00 + ((p10 >> 8) & 0x00FF00FF) * w10 +
                ((p01 >> 8) & 0x00FF00FF) * w01 + ((p11 >> 8) & 0x00FF00FF) * w11);
            out[column] = redBlue | alphaGreen << 8;
        }
    }
}

// The spline works on the four channels of a line side by side (red, green, blue and alpha of a
// sample next to each other): each channel's arithmetic is what it would be alone, but the four
// recurrences of the tridiagonal solve and of the running integrals overlap instead of each
// waiting on its own last step.
constexpr uint32_t kLanes = 4;

// The inverted pivots of the spline's tridiagonal system for n samples (the Thomas algorithm's
// eliminations depend on n alone, so every line of that length shares them).
void SplinePivots(uint32_t n, double* inverse)
{
    inverse[0] = 0.5;
    for (uint32_t i = 1; i < n; ++i)
        inverse[i] = 1 / ((i == n - 1 ? 2.0 : 4.0) - inverse[i - 1]);
}

// The derivatives of the cubic spline through n samples of each lane: 2 D0 + D1 = 3 (s1 - s0),
// D(i-1) + 4 D(i) + D(i+1) = 3 (s(i+1) - s(i-1)), D(n-2) + 2 D(n-1) = 3 (s(n-1) - s(n-2)).
void SplineDerivatives(const double* s, uint32_t n, const double* inverse, double* d)
{
    for (uint32_t c = 0; c < kLanes; ++c)
        d[c] = 3 * (s[kLanes + c] - s[c]) * inverse[0];
    for (uint32_t i = 1; i < n; ++i) {
        // The last row has no sample ahead, so its difference is taken between the last two
        // samples.
        const double* ahead = s + (i == n - 1 ? n - 1 : i + 1) * kLanes;
        const double* behind = s + (i == n - 1 ? n - 2 : i - 1) * kLanes;
        for (uint32_t c = 0; c < kLanes; ++c)
            d[i * kLanes + c] = (3 * (ahead[c] - behind[c]) - d[(i - 1) * kLanes + c]) * inverse[i];
    }
    // Starts at n - 2, since the last derivative is final after the sweep, and must run downwards
    // because each entry needs the finished one after it.
    for (uint32_t i = n - 1; i-- > 0;)
        for (uint32_t c = 0; c < kLanes; ++c)
            d[i * kLanes + c] -= inverse[i] * d[(i + 1) * kLanes + c];
}

// The spline of every lane at position p (0 to n - 1) and its integral from 0 to p.
struct Spline {
    const double* s;
    const double* d;
    uint32_t n;

    // Splits p into a segment number and a fraction t within it. The result is at most n - 2,
    // because the callers read samples i and i + 1; n must therefore be at least 2.
    void Segment(double p, uint32_t* i, double* t) const
    {
        // Tested before the cast, as converting a negative double to an unsigned integer is
        // undefined.
        if (p <= 0) {
            *i = 0;
            *t = 0;
            return;
        }
        uint32_t k = uint32_t(p);
        // The end of the line belongs to the last segment at t = 1. This also catches a p that
        // rounding has pushed slightly past n - 1.
        if (k >= n - 1) {
            *i = n - 2;
            *t = 1;
            return;
        }
        *i = k;
        *t = p - k;
    }
    // The cubic a + b t + cc t^2 + e t^3 of segment i, fixed by the two end samples and their
    // derivatives: at t = 0 it gives s0 with slope d0, at t = 1 the terms add up to s1 with slope
    // d1. Neighbouring segments thus join without a step or a kink.
    void Coefficients(uint32_t i, uint32_t c, double* a, double* b, double* cc, double* e) const
    {
        const double s0 = s[i * kLanes + c], s1 = s[(i + 1) * kLanes + c];
        const double d0 = d[i * kLanes + c], d1 = d[(i + 1) * kLanes + c];
        *a = s0;
        *b = d0;
        *cc = 3 * (s1 - s0) - 2 * d0 - d1;
        *e = 2 * (s0 - s1) + d0 + d1;
    }
    void At(double p, double* out) const
    {
        uint32_t i;
        double t, a, b, cc, e;
        Segment(p, &i, &t);
        for (uint32_t c = 0; c < kLanes; ++c) {
            Coefficients(i, c, &a, &b, &cc, &e);
            out[c] = a + t * (b + t * (cc + t * e));
        }
    }
    // The integral of the segment's cubic from 0 to t, its antiderivative evaluated in nested
    // form; t = 1 gives the whole segment.
    double SegmentIntegral(uint32_t i, uint32_t c, double t) const
    {
        double a, b, cc, e;
        Coefficients(i, c, &a, &b, &cc, &e);
        return t * (a + t * (b / 2 + t * (cc / 3 + t * e / 4)));
    }
    // prefix holds, per lane, the integral over the first i segments at prefix[i * kLanes].
    void IntegralTo(double p, const double* prefix, double* out) const
    {
        uint32_t i;
        double t;
        Segment(p, &i, &t);
        for (uint32_t c = 0; c < kLanes; ++c)
            out[c] = prefix[i * kLanes + c] + SegmentIntegral(i, c, t);
    }
};

// Resamples n samples of each lane into m outputs; inverse holds SplinePivots of n, d and work
// n samples of every lane each.
void ResampleLine(const double* s, uint32_t n, double* out, uint32_t m, const double* inverse, double* d,
                  double* work)
{
    // An unchanged length is copied, so scaling in one direction only leaves the other direction
    // exact.
    if (n == m) {
        std::memcpy(out, s, size_t(n) * kLanes * sizeof(double));
        return;
    }
    if (n == 1) {
        for (uint32_t k = 0; k < m; ++k)
            std::memcpy(out + k * kLanes, s, kLanes * sizeof(double));
        return;
    }
    if (m == 1) {
        for (uint32_t c = 0; c < kLanes; ++c) {
            double sum = 0;
            for (uint32_t i = 0; i < n; ++i)
                sum += s[i * kLanes + c];
            out[c] = sum / n;
        }
        return;
    }
    if (n == 2) {
        // A straight line from the first sample to the second, both ends included. m is at least 3
        // here, since 1 and 2 have returned above, so m - 1 is never 0.
        for (uint32_t k = 0; k < m; ++k)
            for (uint32_t c = 0; c < kLanes; ++c)
                out[k * kLanes + c] = s[c] + k * (s[kLanes + c] - s[c]) / (m - 1);
        return;
    }
    SplineDerivatives(s, n, inverse, d);
    const Spline spline = {s, d, n};
    if (n < m) {
        for (uint32_t k = 0; k < m; ++k)
            spline.At(double(k) * (n - 1) / m, out + k * kLanes);
        return;
    }
    // Running integrals: each span starts where the last ended; work holds the integrals of whole
    // segments.
    double* prefix = work;
    // Entry i is the integral over the segments before i, so entry 0 is 0 and each further one
    // adds a whole segment.
    for (uint32_t c = 0; c < kLanes; ++c)
        prefix[c] = 0;
    for (uint32_t i = 1; i < n; ++i)
        for (uint32_t c = 0; c < kLanes; ++c)
            prefix[i * kLanes + c] = prefix[(i - 1) * kLanes + c] + spline.SegmentIntegral(i - 1, c, 1);
    // Dividing a span's integral by its width gives the mean of the curve there. For n = 5 and m =
    // 2 the span is 2, and the outputs are the means over 0 to 2 and 2 to 4.
    const double span = double(n - 1) / m;
    double previous[kLanes] = {};
    for (uint32_t k = 0; k < m; ++k) {
        double next[kLanes];
        spline.IntegralTo((k + 1) * span, prefix, next);
        for (uint32_t c = 0; c < kLanes; ++c) {
            out[k * kLanes + c] = (next[c] - previous[c]) / span;
            previous[c] = next[c];
        }
    }
}

// The spline can swing past its samples, so values are clamped before the conversion; without that
// a channel could spill into its neighbours' bits. Adding 0.5 makes the truncating cast round to
// nearest.
inline uint32_t ToChannel(double v)
{
    return uint32_t(std::clamp(v, 0.0, 1.0) * 255 + 0.5);
}

constexpr int kLaneShifts[kLanes] = {16, 8, 0, 24};  // red, green, blue, alpha

// A pixel's four channels into its lanes as fractions of 255, and back.
inline void ToLanes(uint32_t pixel, double* lanes)
{
    for (uint32_t c = 0; c < kLanes; ++c)
        lanes[c] = ((pixel >> kLaneShifts[c]) & 0xFF) / 255.0;
}

inline uint32_t FromLanes(const double* lanes)
{
    uint32_t pixel = 0;
    for (uint32_t c = 0; c < kLanes; ++c)
        pixel |= ToChannel(lanes[c]) << kLaneShifts[c];
    return pixel;
}

// Resamples rows from the source into middle, then columns from middle into the target. Pixels are
// rounded back to 8 bits per channel between the passes, and an unchanged channel survives that
// exactly. The source's sides must not be 0. False means a buffer could not be allocated, and then
// the target has not been written.
bool ScaleSpline(const ZRImageBitmap* source, ZRImageBitmap* target)
{
    const uint32_t sw = source->width, sh = source->height, tw = target->width, th = target->height;
    // The line buffers serve both passes, so they are sized for the longest side of either bitmap.
    // The 64-bit type keeps the multiplication by kLanes from wrapping.
    const uint64_t longest = std::max({sw, sh, tw, th});
    ZRImageScratch<double> line, out, d, work, rowPivots, columnPivots;
    ZRImageScratch<uint32_t> middle;  // tw x sh pixels after the rows are done
    if (!line.Allocate(longest * kLanes) || !out.Allocate(longest * kLanes) || !d.Allocate(longest * kLanes) ||
        !work.Allocate(longest * kLanes) || !middle.Allocate(uint64_t(tw) * sh) || !rowPivots.Allocate(sw) ||
        !columnPivots.Allocate(sh))
        return false;
    SplinePivots(sw, rowPivots.Get());
    SplinePivots(sh, columnPivots.Get());
    for (uint32_t y = 0; y < sh; ++y) {
        const uint32_t* in = ZRImageBitmapRow(source, y);
        uint32_t* mid = middle.Get() + size_t(y) * tw;
        for (uint32_t x = 0; x < sw; ++x)
            ToLanes(in[x], line.Get() + size_t(x) * kLanes);
        ResampleLine(line.Get(), sw, out.Get(), tw, rowPivots.Get(), d.Get(), work.Get());
        for (uint32_t x = 0; x < tw; ++x)
            mid[x] = FromLanes(out.Get() + size_t(x) * kLanes);
    }
    for (uint32_t x = 0; x < tw; ++x) {
        for (uint32_t y = 0; y < sh; ++y)
            ToLanes(middle[size_t(y) * tw + x], line.Get() + size_t(y) * kLanes);
        ResampleLine(line.Get(), sh, out.Get(), th, columnPivots.Get(), d.Get(), work.Get());
        for (uint32_t y = 0; y < th; ++y)
            ZRImageBitmapRow(target, y)[x] = FromLanes(out.Get() + size_t(y) * kLanes);
    }
    return true;
}

// Turns the bitmap by a quarter turn count (1, 2 or 3 counter-clockwise) exactly.
bool QuarterTurn(const ZRImageBitmap* source, int turns, ZRImageBitmap** outBitmap)
{
    const uint32_t w = source->width, h = source->height;
    ZRImageBitmap* turned;
    if (!ZRImageBitmapCreate(turns == 2 ? w : h, turns == 2 ? h : w, &turned))
        return false;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t* in = ZRImageBitmapRow(source, y);
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t tx, ty;
            if (turns == 1) {
                tx = y;
                ty = w - 1 - x;
            } else if (turns == 2) {
                tx = w - 1 - x;
                ty = h - 1 - y;
            } else {
                tx = h - 1 - y;
                ty = x;
            }
            ZRImageBitmapRow(turned, ty)[tx] = in[x];
        }
    }
    // The pixels are only moved, so the flags stay true.
    turned->hasMask = source->hasMask;
    turned->hasAlpha = source->hasAlpha;
    *outBitmap = turned;
    return true;
}

}  // namespace

// A kind that is neither bilinear nor spline is scaled by nearest pixel. outFrame is written only
// on success, and its bitmap is a new one.
bool ZRImageBitmapScale(const ZRImageBitmap* bitmap, uint32_t width, uint32_t height, uint32_t kind,
                        ZRImageFrame* outFrame)
{
    ZRImageBitmap* scaled;
    if (!ZRImageBitmapCreate(width, height, &scaled))
        return false;
    scaled->hasMask = bitmap->hasMask;
    // Filtering makes partial alpha at the edges of transparent areas.
    const bool filtered = kind == kZRImageScaleBilinear || kind == kZRImageScaleSpline;
    scaled->hasAlpha = filtered ? bitmap->hasMask : bitmap->hasAlpha;
    bool done = true;
    // Guards the divisions by the target's sides and the reads of the source. When a target side
    // is 0 there is no pixel to write and the empty bitmap is returned as it is.
    if (width != 0 && height != 0 && bitmap->width != 0 && bitmap->height != 0) {
        if (kind == kZRImageScaleBilinear)
            ScaleBilinear(bitmap, scaled);
        else if (kind == kZRImageScaleSpline)
            done = ScaleSpline(bitmap, scaled);
        else
            ScaleNearest(bitmap, scaled);
    } else if (width != 0 && height != 0) {
        // Nothing to sample from: the picture is empty.
        for (uint32_t y = 0; y < height; ++y)
            std::fill(ZRImageBitmapRow(scaled, y), ZRImageBitmapRow(scaled, y) + width, 0u);
    }
    // Only the spline can fail, when its buffers don't fit in memory; the half-made bitmap is
    // released here because no one else holds it.
    if (!done) {
        ZRImageBitmapFree(scaled);
        return false;
    }
    *outFrame = {scaled, 0, 1.0, 1.0};
    return true;
}

// Works in place; null is ignored. The vertical pass swaps rows from both ends towards the middle
// and must stop at half the height, or it would swap them back. With 5 rows, 0 and 4 then 1 and 3
// change places and row 2 stays.
void ZRImageBitmapFlip(ZRImageBitmap* bitmap, bool horizontally, bool vertically)
{
    if (bitmap == nullptr)
        return;
    if (horizontally)
        for (uint32_t y = 0; y < bitmap->height; ++y)
            std::reverse(ZRImageBitmapRow(bitmap, y), ZRImageBitmapRow(bitmap, y) + bitmap->width);
    if (vertically)
        for (uint32_t y = 0; y < bitmap->height / 2; ++y)
            std::swap_ranges(ZRImageBitmapRow(bitmap, y), ZRImageBitmapRow(bitmap, y) + bitmap->width,
                             ZRImageBitmapRow(bitmap, bitmap->height - 1 - y));
}

// The sides of the upright box around the turned rectangle, rounded up. A 100 x 100 picture at 45
// degrees needs 141.42, so 142 each way. The absolute values make the quadrant of the angle
// irrelevant.
void ZRImageRotatedSize(uint32_t width, uint32_t height, int32_t degrees, uint32_t* outWidth, uint32_t* outHeight)
{
    const double radians = degrees * kPi / 180;
    const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
    *outWidth = uint32_t(std::ceil(width * c + height * s));
    *outHeight = uint32_t(std::ceil(width * s + height * c));
}

// Takes out the nearest quarter turns exactly and samples only for the angle that is left, which
// keeps multiples of 90 from 0 to 270 lossless. Positive angles turn counter-clockwise. On success
// the caller owns a new bitmap, even for angle 0.
bool ZRImageBitmapRotate(const ZRImageBitmap* bitmap, double angle, bool smooth, uint32_t background,
                         ZRImageBitmap** outBitmap)
{
    int turns = 0;
    if (angle > 45 && angle <= 135)
        turns = 1;
    else if (angle > 135 && angle <= 225)
        turns = 2;
    else if (angle > 225 && angle <= 315)
        turns = 3;
    // For 100 degrees turns is 1 and 10 degrees remain; for 225 it is 2 and 45 remain. The
    // remainder can be negative, as 80 degrees leaves -10.
    angle -= 90.0 * turns;
    ZRImageBitmap* turned = nullptr;
    if (turns != 0 && !QuarterTurn(bitmap, turns, &turned))
        return false;
    if (angle == 0) {
        if (turned != nullptr) {
            *outBitmap = turned;
            return true;
        }
        return ZRImageBitmapCopy(bitmap, outBitmap);
    }
    // source may point into turned, so turned must live until the sampling loop is done.
    const ZRImageBitmap* source = turned != nullptr ? turned : bitmap;
    const int32_t w = int32_t(source->width), h = int32_t(source->height);
    const double radians = angle * kPi / 180;
    const double cosine = std::cos(radians), sine = std::sin(radians);
    const uint32_t width = uint32_t(std::ceil(w * std::fabs(cosine) + h * std::fabs(sine))) & 0xFFFF;
    const uint32_t height = uint32_t(std::ceil(w * std::fabs(sine) + h * std::fabs(cosine))) & 0xFFFF;
    ZRImageBitmap* rotated;
    if (!ZRImageBitmapCreate(width, height, &rotated)) {
        ZRImageBitmapFree(turned);
        return false;
    }
    // Steps in 1/256 pixel, cut towards zero: a remainder of 10 degrees gives c = 252 and s = 44.
    const int64_t s = int64_t(sine * 256), c = int64_t(cosine * 256);
    const int64_t halfW = width / 2, halfH = height / 2;
    // Positions outside the source read as background, so the smooth path can fetch neighbours
    // beyond an edge and fade into the background there.
    const auto at = [&](int64_t x, int64_t y) {
        return x < 0 || y < 0 || x >= w || y >= h ? background : ZRImageBitmapRow(source, uint32_t(y))[x];
    };
    for (uint32_t row = 0; row < height; ++row) {
        uint32_t* out = ZRImageBitmapRow(rotated, row);
        const int64_t dy = int64_t(row) - halfH;
        // Each target pixel is traced back to the source, so no target pixel is left unset. The
        // offset from the target's centre is turned and added to the source's centre, w / 2 being
        // w x 128 in 1/256 pixel. This is the position of column 0; one column to the right adds
        // (c, s).
        int64_t x = int64_t(w) * 128 - halfW * c - dy * s;
        int64_t y = int64_t(h) * 128 - halfW * s + dy * c;
        for (uint32_t column = 0; column < width; ++column, x += c, y += s) {
            if (!smooth) {
                // The sign is tested before the shift, and positions up to the last pixel's far
                // edge count as inside.
                const bool outside = x < 0 || y < 0 || (x >> 8) >= w || (y >> 8) >= h;
                out[column] = outside ? background : ZRImageBitmapRow(source, uint32_t(y >> 8))[x >> 8];
                continue;
            }
            // Positions up to one pixel left of or above the source still touch its first column
            // or row and are blended. For x = -64 the shift rounds down to x0 = -1 and fx is 192,
            // so column 0 gets 192 parts of 255 and the background 63.
            if (x < -256 || y < -256 || (x >> 8) >= w || (y >> 8) >= h) {
                out[column] = background;
                continue;
            }
            const int64_t x0 = x >> 8, y0 = y >> 8;
            const uint32_t fx = uint32_t(x & 255), fy = uint32_t(y & 255);
            const uint32_t left = Blend(at(x0, y0), at(x0, y0 + 1), fy);
            const uint32_t right = Blend(at(x0 + 1, y0), at(x0 + 1, y0 + 1), fy);
            out[column] = Blend(left, right, fx);
        }
    }
    // Uncovered corners take the background's alpha and smooth edges mix it with the picture's;
    // the flags are set without scanning the pixels.
    rotated->hasMask = true;
    rotated->hasAlpha = true;
    ZRImageBitmapFree(turned);
    *outBitmap = rotated;
    return true;
}

// Any value other than 1 and 2, 0 included, selects no filter.
ZRGImageFilter ZRImageResizeQualityToFilter(uint32_t quality)
{
    switch (quality) {
    case 1:
        return kZRGImageFilterMedium;
    case 2:
        return kZRGImageFilterHigh;
    default:
        return kZRGImageFilterNone;
    }
}
