// The frames of the visual effects: each a few copies of parts of the start and end pictures,
// placed by the frame's time. Offsets are integer products taken before the division and
// truncated, so that the frame at the effect's full time shows exactly the end picture.
#include "render/visual_effect.h"

#include "exec/visual_effects.h"

namespace {

// Checkerboard cells and venetian blind strips, in pixels.
constexpr int64_t kCellSize = 64;

// Coordinates are signed because pictures and cells often start outside the effect's rectangle,
// for example at e - H in a push. The 64-bit width also gives products such as t * W room before
// they are divided by T.
struct Rect {
    int64_t x, y, width, height;
};

// Draws the part source of the image at destination (both in pixels, the destination relative
// to the effect's rectangle), clipped to that rectangle.
void Composite(ZRGContextRef surface, const ZRVisualEffectFrame& frame, ZRGImageRef image, Rect source,
               Rect destination, float opacity = 1, ZRGBlendMode mode = kZRGBlendModeCopy)
{
    // The effects rely on this test instead of checking their own ends: at time 0 or at full time
    // one of their parts often has zero width or height and is skipped here. Returning before the
    // save keeps saves and restores paired.
    if (image == nullptr || source.width <= 0 || source.height <= 0 || destination.width <= 0 ||
        destination.height <= 0)
        return;
    // The save and restore bracket each copy, so the clip, opacity and blend mode set for one do
    // not carry over to the next.
    ZRGContextSave(surface);
    ZRGContextClipToRect(surface,
                         ZRGRectangle{{float(frame.x), float(frame.y)}, {float(frame.width), float(frame.height)}});
    ZRGContextSetOpacity(surface, opacity);
    ZRGContextSetBlendMode(surface, mode);
    // Only the destination is shifted by the frame's origin. The source stays in the image's own
    // pixels, counted from its top left corner.
    ZRGContextDrawRectOfImage(
        surface, image, ZRGRectangle{{float(source.x), float(source.y)}, {float(source.width), float(source.height)}},
        ZRGRectangle{{float(frame.x + destination.x), float(frame.y + destination.y)},
                     {float(destination.width), float(destination.height)}},
        kZRGImageFilterLow);
    ZRGContextRestore(surface);
}

// The same part of the image in the same place.
void CompositePart(ZRGContextRef surface, const ZRVisualEffectFrame& frame, ZRGImageRef image, Rect part)
{
    Composite(surface, frame, image, part, part);
}

// The whole image at (x, y), or scaled into the rectangle.
void CompositeAt(ZRGContextRef surface, const ZRVisualEffectFrame& frame, ZRGImageRef image, int64_t x, int64_t y)
{
    // The source is as large as the effect's rectangle, so the start and end pictures are taken to
    // have that size.
    const Rect whole{0, 0, frame.width, frame.height};
    Composite(surface, frame, image, whole, Rect{x, y, frame.width, frame.height});
}

void CompositeScaled(ZRGContextRef surface, const ZRVisualEffectFrame& frame, ZRGImageRef image, Rect destination)
{
    Composite(surface, frame, image, Rect{0, 0, frame.width, frame.height}, destination);
}

// Two doors meeting in the middle: a centred part at full height grows with the end picture, or
// for a close shrinks with the start picture. With W = 100, T = 10 and t = 4, an opening shows the
// end picture from x = 50 * 6 / 10 = 20 for 40 pixels. Any direction but close opens.
void BarnDoor(ZRGContextRef s, const ZRVisualEffectFrame& f, int64_t t, int64_t T, int64_t W, int64_t H)
{
    if (f.direction == kZRVisualEffectClose) {
        CompositeAt(s, f, f.end, 0, 0);
        CompositePart(s, f, f.start, Rect{(W / 2) * t / T, 0, (T - t) * W / T, H});
    } else {
        CompositeAt(s, f, f.start, 0, 0);
        CompositePart(s, f, f.end, Rect{(W / 2) * (T - t) / T, 0, t * W / T, H});
    }
}

// The end picture grows downwards in cells that repeat every two cell heights, with odd columns
// shifted up by one cell.
void Checkerboard(ZRGContextRef s, const ZRVisualEffectFrame& f, int64_t t, int64_t T, int64_t W, int64_t H)
{
    CompositeAt(s, f, f.start, 0, 0);
    // The height runs from 0 to 128, twice the cell. At half time it is 64 and the picture is a
    // plain checkerboard; after that each cell grows into the gap below it, until at full time the
    // columns are solid.
    const int64_t m = 2 * kCellSize * t / T;
    int64_t column = 0;
    for (int64_t x = 0; x < W; x += kCellSize, ++column) {
        // Odd columns start one cell above the top, so that in the second half that first cell
        // grows down into view and fills the gap at the top of the column. The clip hides the rest
        // of it.
        for (int64_t y = (column % 2 == 0) ? 0 : -kCellSize; y < H; y += 2 * kCellSize)
            CompositePart(s, f, f.end, Rect{x, y, kCellSize, m});
    }
}

// A centred part keeps the proportions of the rectangle as it grows or shrinks. With W = 100, H =
// 60 and p = 0.25, an opening shows the end picture at (37, 22), 25 by 15 pixels, the fractions
// being cut off.
void Iris(ZRGContextRef s, const ZRVisualEffectFrame& f, double p, int64_t W, int64_t H)
{
    const bool closing = f.direction == kZRVisualEffectClose;
    const double size = closing ? 1 - p : p;
    const double offset = closing ? p : 1 - p;
    CompositeAt(s, f, closing ? f.end : f.start, 0, 0);
    CompositePart(s, f, closing ? f.start : f.end,
                  Rect{int64_t((W / 2) * offset), int64_t((H / 2) * offset), int64_t(W * size), int64_t(H * size)});
}

// The distance a push, reveal or wipe has gone.
int64_t Travel(const ZRVisualEffectFrame& f, int64_t t, int64_t T, int64_t W, int64_t H)
{
    // Left and right travel over the width and the other directions over the height, so t = T
    // gives exactly W or H. T must not be zero, which ZRVisualEffectRender ensures.
    const bool across = f.direction == kZRVisualEffectLeft || f.direction == kZRVisualEffectRight;
    return t * (across ? W : H) / T;
}

// For a direction that fails this test, a push, reveal or wipe draws nothing, though
// ZRVisualEffectRender still returns true.
bool Directed(uint32_t direction)
{
    return direction == kZRVisualEffectDown || direction == kZRVisualEffectLeft || direction == kZRVisualEffectRight ||
           direction == kZRVisualEffectUp;
}

// Both pictures move together and share an edge. Going down with H = 100 and e = 30, the start
// picture begins at y = 30 and the end picture at y = -70, so it ends where the other begins.
void Push(ZRGContextRef s, const ZRVisualEffectFrame& f, int64_t e, int64_t W, int64_t H)
{
    switch (f.direction) {
    case kZRVisualEffectDown:
        CompositeAt(s, f, f.start, 0, e);
        CompositeAt(s, f, f.end, 0, e - H);
        break;
    case kZRVisualEffectLeft:
        CompositeAt(s, f, f.start, -e, 0);
        CompositeAt(s, f, f.end, W - e, 0);
        break;
    case kZRVisualEffectRight:
        CompositeAt(s, f, f.start, e, 0);
        CompositeAt(s, f, f.end, e - W, 0);
        break;
    case kZRVisualEffectUp:
        CompositeAt(s, f, f.start, 0, -e);
        CompositeAt(s, f, f.end, 0, H - e);
        break;
    default:
        break;
    }
}

// Only the start picture moves. The end picture stays in place and is drawn just in the strip of e
// pixels that the start picture has left.
void Reveal(ZRGContextRef s, const ZRVisualEffectFrame& f, int64_t e, int64_t W, int64_t H)
{
    switch (f.direction) {
    case kZRVisualEffectDown:
        CompositeAt(s, f, f.start, 0, e);
        CompositePart(s, f, f.end, Rect{0, 0, W, e});
        break;
    case kZRVisualEffectLeft:
        CompositeAt(s, f, f.start, -e, 0);
        CompositePart(s, f, f.end, Rect{W - e, 0, e, H});
        break;
    case kZRVisualEffectRight:
        CompositeAt(s, f, f.start, e, 0);
        CompositePart(s, f, f.end, Rect{0, 0, e, H});
        break;
    case kZRVisualEffectUp:
        CompositeAt(s, f, f.start, 0, -e);
        CompositePart(s, f, f.end, Rect{0, H - e, W, e});
        break;
    default:
        break;
    }
}

// The reverse of a reveal: the start picture stays still and the end picture slides in over it, so
// the end picture must be drawn second. With another direction just the start picture is shown.
void Scroll(ZRGContextRef s, const ZRVisualEffectFrame& f, double p, int64_t W, int64_t H)
{
    CompositeAt(s, f, f.start, 0, 0);
    const int64_t dx = int64_t(W * p), dy = int64_t(H * p);
    switch (f.direction) {
    case kZRVisualEffectDown:
        CompositeAt(s, f, f.end, 0, dy - H);
        break;
    case kZRVisualEffectLeft:
        CompositeAt(s, f, f.end, W - dx, 0);
        break;
    case kZRVisualEffectRight:
        CompositeAt(s, f, f.end, dx - W, 0);
        break;
    case kZRVisualEffectUp:
        CompositeAt(s, f, f.end, 0, H - dy);
        break;
    default:
        break;
    }
}

// Where the band of a shrink or stretch of height band starts: a direction other than top,
// center or bottom works as center.
int64_t BandOffset(uint32_t direction, int64_t H, int64_t band)
{
    // With H = 100 and a band of 60, the offset is 40 for bottom, 0 for top and 20 for center.
    if (direction == kZRVisualEffectBottom)
        return H - band;
    if (direction == kZRVisualEffectTop)
        return 0;
    return (H - band) / 2;
}

// The start picture is squeezed into a band of falling height, and the end picture, unscaled,
// fills the rows above and below it. With H = 100 at 40 percent of the time and the direction
// center, the band covers rows 20 to 80. At full time the band is empty and the two parts of the
// end picture meet.
void Shrink(ZRGContextRef s, const ZRVisualEffectFrame& f, int64_t t, int64_t T, int64_t W, int64_t H)
{
    const int64_t o = t * H / T;
    const int64_t band = H - o;
    const int64_t offset = BandOffset(f.direction, H, band);
    CompositeScaled(s, f, f.start, Rect{0, offset, W, band});
    if (offset > 0)
        CompositePart(s, f, f.end, Rect{0, 0, W, offset});
    if (offset + band < H)
        CompositePart(s, f, f.end, Rect{0, offset + band, W, H - offset - band});
}

// The end picture is scaled from a flat band up to full height over a start picture that stays
// still. At full time the band is H high and its offset is 0 for every direction.
void Stretch(ZRGContextRef s, const ZRVisualEffectFrame& f, int64_t t, int64_t T, int64_t W, int64_t H)
{
    const int64_t o = t * H / T;
    CompositeAt(s, f, f.start, 0, 0);
    CompositeScaled(s, f, f.end, Rect{0, BandOffset(f.direction, H, o), W, o});
}

void VenetianBlinds(ZRGContextRef s, const ZRVisualEffectFrame& f, int64_t t, int64_t T, int64_t W, int64_t H)
{
    CompositeAt(s, f, f.start, 0, 0);
    const int64_t o = t * kCellSize / T;
    // Strips start every 64 rows and are o high, so at a quarter of the time each shows 16 rows. A
    // strip starting at y = H falls outside the clip and leaves no mark.
    for (int64_t y = 0; y <= H; y += kCellSize)
        CompositePart(s, f, f.end, Rect{0, y, W, o});
}

// Neither picture moves, only the border between them. The two parts split the rectangle without
// overlapping, so their drawing order does not matter.
void Wipe(ZRGContextRef s, const ZRVisualEffectFrame& f, int64_t e, int64_t W, int64_t H)
{
    switch (f.direction) {
    case kZRVisualEffectDown:
        CompositePart(s, f, f.start, Rect{0, e, W, H - e});
        CompositePart(s, f, f.end, Rect{0, 0, W, e});
        break;
    case kZRVisualEffectLeft:
        CompositePart(s, f, f.start, Rect{0, 0, W - e, H});
        CompositePart(s, f, f.end, Rect{W - e, 0, e, H});
        break;
    case kZRVisualEffectRight:
        CompositePart(s, f, f.start, Rect{e, 0, W - e, H});
        CompositePart(s, f, f.end, Rect{0, 0, e, H});
        break;
    case kZRVisualEffectUp:
        CompositePart(s, f, f.start, Rect{0, 0, W, H - e});
        CompositePart(s, f, f.end, Rect{0, H - e, W, e});
        break;
    default:
        break;
    }
}

void Zoom(ZRGContextRef s, const ZRVisualEffectFrame& f, double p, int64_t W, int64_t H)
{
    // Open and out grow the end picture over the start picture. Any other direction shrinks the
    // start picture over the end picture.
    const bool opening = f.direction == kZRVisualEffectOpen || f.direction == kZRVisualEffectOut;
    const double size = opening ? p : 1 - p;
    const int64_t width = int64_t(W * size), height = int64_t(H * size);
    CompositeAt(s, f, opening ? f.start : f.end, 0, 0);
    // The whole picture is scaled about the center, not cut as in an iris. With W = 100, H = 50
    // and p = 0.5 it is 50 by 25 pixels at (25, 12).
    CompositeScaled(s, f, opening ? f.end : f.start, Rect{(W - width) / 2, (H - height) / 2, width, height});
}

}  // namespace

uint32_t ZRVisualEffectDuration(const ZRVisualEffectRequest& request, uint32_t effectRate)
{
    // Speeds run from 30 (very slow) to 34 (very fast); anything else counts as normal.
    const uint32_t divisor = request.speed >= 30 && request.speed <= 34 ? request.speed - 29 : 3;
    // The rate is the duration at the slowest speed, and faster speeds divide it: a rate of 60
    // gives 60 at speed 30, 20 at normal and 12 at speed 34.
    uint32_t duration = effectRate / divisor;
    // A rate below the divisor would truncate to zero, so the duration is at least 1. A dissolve
    // doubles this afterwards and so lasts at least 2.
    if (duration == 0)
        duration = 1;
    if (request.effect == kZRVisualEffectDissolve)
        duration *= 2;
    return duration;
}

void ZRVisualEffectCompositeWhole(ZRGContextRef surface, const ZRVisualEffectFrame& frame, ZRGImageRef image)
{
    CompositeAt(surface, frame, image, 0, 0);
}

// Returns false, with nothing drawn, for an effect not handled here.
bool ZRVisualEffectRender(ZRGContextRef surface, const ZRVisualEffectFrame& frame)
{
    // A duration of zero counts as 1, since the effects divide by T. Times past the end are held
    // at T, which keeps p at most 1 and the last frame in place.
    const int64_t T = frame.duration == 0 ? 1 : frame.duration;
    const int64_t t = frame.t > T ? T : frame.t;
    const int64_t W = frame.width, H = frame.height;
    const double p = double(t) / double(T);
    switch (frame.effect) {
    case kZRVisualEffectBarnDoor:
        BarnDoor(surface, frame, t, T, W, H);
        return true;
    case kZRVisualEffectCheckerboard:
        Checkerboard(surface, frame, t, T, W, H);
        return true;
    case kZRVisualEffectDissolve:
        // The start picture goes down at full opacity and the end picture over it at opacity p, so
        // opaque pixels mix as p of the end and 1 - p of the start. This needs source over in
        // place of the default copy mode.
        Composite(surface, frame, frame.start, Rect{0, 0, W, H}, Rect{0, 0, W, H}, 1, kZRGBlendModeSourceOver);
        Composite(surface, frame, frame.end, Rect{0, 0, W, H}, Rect{0, 0, W, H}, float(p), kZRGBlendModeSourceOver);
        return true;
    case kZRVisualEffectIris:
        Iris(surface, frame, p, W, H);
        return true;
    case kZRVisualEffectPush:
        if (Directed(frame.direction))
            Push(surface, frame, Travel(frame, t, T, W, H), W, H);
        return true;
    case kZRVisualEffectReveal:
        if (Directed(frame.direction))
            Reveal(surface, frame, Travel(frame, t, T, W, H), W, H);
        return true;
    case kZRVisualEffectScroll:
        Scroll(surface, frame, p, W, H);
        return true;
    case kZRVisualEffectShrink:
        Shrink(surface, frame, t, T, W, H);
        return true;
    case kZRVisualEffectStretch:
        Stretch(surface, frame, t, T, W, H);
        return true;
    case kZRVisualEffectVenetianBlinds:
        VenetianBlinds(surface, frame, t, T, W, H);
        return true;
    case kZRVisualEffectWipe:
        if (Directed(frame.direction))
            Wipe(surface, frame, Travel(frame, t, T, W, H), W, H);
        return true;
    case kZRVisualEffectZoom:
        Zoom(surface, frame, p, W, H);
        return true;
    default:
        return false;
    }
}
