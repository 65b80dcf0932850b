// The paint tools on the editable rep's bitmap: brush, eraser and spray stamp their tool image
// into a mask the size of the bitmap that is composited after every step (so a stroke never
// darkens where it crosses itself); pencil, line, the box shapes, polygons and curves are paths
// drawn through the graphics layer; the bucket fills the exact-colour region under the point.
// Paths run through pixel centres and are drawn without antialiasing, so that a one-pixel line
// covers whole pixels and the tools' results are exact.
#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "controls/image.h"
#include "controls/image_cursor.h"
#include "controls/image_paint.h"
#include "controls/image_pattern_cache.h"
#include "foundation/error.h"
#include "graphics/context.h"
#include "images/image_bitmap.h"
#include "images/image_bitmap_ops.h"
#include "images/image_pattern.h"
#include "images/paint_fill.h"
#include "runtime/globals.h"

namespace {

// Turns pointer positions into pixels on the rep's bitmap. Positions are held in card coordinates
// in m_anchor, m_current and m_points and converted by ToBitmap when drawn. Each drawing step goes
// through PaintOnBitmap, which sets up the context and paints, and steps that change a limited
// area return the rectangle to redraw. Brush-like tools gather coverage in m_mask between
// AllocateMask and FreeMask, while shapes need StartShape first, because every drag step erases
// the previous shape from the m_beforeShape copy.
constexpr uint16_t kModifierShift = 1;
constexpr uint16_t kModifierAlt = 4;

float Channel(uint16_t value)
{
    // Maps the 16-bit range to 0 through 1, so 65535 gives exactly 1.
    return float(value) / 65535.0f;
}

// The point's pixel centre.
ZRGPoint Centre(ZRPoint point)
{
    return ZRGPoint{float(point.x) + 0.5f, float(point.y) + 0.5f};
}

// The pattern as the paint for fills or strokes, tiled from the bitmap's origin; false when there
// is none or its pixels cannot be had, and the colour paints instead.
bool SetPatternPaint(ZRGContextRef context, ZRPattern* pattern, bool fill)
{
    ZRGImageRef image = nullptr;
    ZRGAffineTransform transform;
    if (pattern == nullptr)
        return false;
    if (!ZRPatternLockForTransform(pattern, ZRGContextGetDeviceTransform(context), &image, &transform)) {
        ZRErrorReset();
        return false;
    }
    ZRGImageFilter filter = kZRGImageFilterNone;
    ZRPatternGetFilter(pattern, &filter);
    if (fill)
        ZRGContextSetFillPattern(context, image, transform, filter);
    else
        ZRGContextSetStrokePattern(context, image, transform, filter);
    // The paint holds its own reference to the pixels.
    ZRPatternUnlock(pattern, image);
    return true;
}

// Paint for fills and strokes: transparent in erase mode (which then leaves pixels as they were),
// else the brush pattern or colour for fills and the pen pattern or colour for strokes (the
// brush's with Alt).
void SetPaints(ZRGContextRef context)
{
    if (ZRpainterase) {
        ZRGContextSetFillRGBAColor(context, 0, 0, 0, 0);
        ZRGContextSetStrokeRGBAColor(context, 0, 0, 0, 0);
        return;
    }
    const bool alt = (ZRmodifierstate & kModifierAlt) != 0;
    const ZRColor& fill = ZRbrushcolor;
    const ZRColor& stroke = alt ? ZRbrushcolor : ZRpencolor;
    // The plain colour is set only when no pattern could be installed, since setting it afterwards
    // would replace the pattern.
    if (!SetPatternPaint(context, ZRbrushpaintpattern, true))
        ZRGContextSetFillRGBAColor(context, Channel(fill.red), Channel(fill.green), Channel(fill.blue), 1);
    if (!SetPatternPaint(context, alt ? ZRbrushpaintpattern : ZRpenpaintpattern, false))
        ZRGContextSetStrokeRGBAColor(context, Channel(stroke.red), Channel(stroke.green), Channel(stroke.blue), 1);
}

void SetStrokeStyle(ZRGContextRef context)
{
    const ZRPaintSettings& settings = ZRpaintsettings;
    if (!settings.dashes.empty()) {
        float lengths[256];
        // The fixed array holds 256 lengths; further dashes are ignored.
        const uint32_t count = uint32_t(std::min<size_t>(settings.dashes.size(), 256));
        for (uint32_t i = 0; i < count; ++i)
            lengths[i] = settings.dashes[i];
        ZRGContextSetStrokeDashes(context, 0, lengths, count);
    }
    ZRGContextSetStrokeCapStyle(context, settings.roundEnds ? kZRGCapStyleRound : kZRGCapStyleSquare);
    ZRGContextSetStrokeJoinStyle(context, kZRGJoinStyleMiter);
    ZRGContextSetStrokeMiterLimit(context, 1);
    // Size 0 still gives a one-pixel stroke here. The box and polygon shapes test for 0 themselves
    // and skip the stroke, but lines and curves rely on this minimum to be visible.
    ZRGContextSetStrokeWidth(context, settings.lineSize == 0 ? 1.0f : float(settings.lineSize));
}

// Runs draw on a context over the bitmap's pixels, premultiplied for the length of the draw.
template <typename Draw>
void PaintOnBitmap(ZRImageBitmap* bitmap, Draw&& draw)
{
    // The context is created for premultiplied pixels, while the rest of the code expects them
    // unpremultiplied. The conversion back stands after the if, so it runs even when no context
    // could be made.
    ZRImageBitmapPremultiply(bitmap);
    ZRGContextRef context;
    if (ZRGContextCreateWithPixels(bitmap->width, bitmap->height, bitmap->stride, bitmap->pixels, true, &context)) {
        ZRGContextSetShouldAntialias(context, false);
        // Default paints are set before draw runs, so a tool can override them, as the pencil does
        // with its colour.
        SetPaints(context);
        draw(context);
        ZRGContextRelease(context);
    } else {
        // Nothing drawn: the step is lost, not the pixels.
        ZRErrorReset();
    }
    // Drawing may have changed alpha, so the bitmap is marked as masked before conversion; the
    // transparency check at the end then looks at the finished pixels.
    bitmap->hasMask = true;
    ZRImageBitmapUnpremultiply(bitmap);
    ZRImageBitmapCheckTransparency(bitmap);
}

// Grows r on every side by the stroke's reach, then by one more pixel in width and height.
ZRRectangle Grown(const ZRRectangle& r)
{
    // With a line size of 4 the reach is 3, so a 5 by 5 rectangle at (10, 10) becomes 12 by 12 at
    // (7, 7). The last extra pixel is needed because Spanning measures differences: x from 2 to 5
    // gives width 3 but touches four columns.
    const int16_t reach = int16_t(ZRpaintsettings.lineSize / 2 + 1);
    ZRRectangle grown = ZRRectangleInset(r, int16_t(-reach));
    grown.width = uint16_t(grown.width + 1);
    grown.height = uint16_t(grown.height + 1);
    return grown;
}

ZRRectangle Spanning(ZRPoint a, ZRPoint b)
{
    // Width and height are coordinate differences, so two equal points give an empty rectangle.
    // Callers that need the far pixel included must add it, as Grown and DrawPencil do.
    return ZRRectangle{int16_t(std::min(a.x, b.x)), int16_t(std::min(a.y, b.y)), uint16_t(std::abs(b.x - a.x)),
                       uint16_t(std::abs(b.y - a.y))};
}

// The direction from a to b rounded to the nearest of "slices" directions, at the same distance.
ZRPoint SnapAngle(ZRPoint anchor, ZRPoint point)
{
    const double dx = point.x - anchor.x, dy = point.y - anchor.y;
    // At least one slice is assumed, which avoids dividing by zero. With 8 slices the step is 45
    // degrees: from anchor (0, 0), the point (10, 3) lies at about 17 degrees and rounds to 0. Its
    // distance of about 10.4 is then truncated, giving (10, 0).
    const double step = 2 * std::numbers::pi / std::max<uint16_t>(ZRslices, 1);
    const double angle = std::round(std::atan2(dy, dx) / step) * step;
    const double distance = std::hypot(dx, dy);
    return {int16_t(anchor.x + std::trunc(distance * std::cos(angle))),
            int16_t(anchor.y + std::trunc(distance * std::sin(angle)))};
}

}  // namespace

ZRPoint ZRMutableImageRep::GridAligned(ZRPoint card) const
{
    if (!ZRgridon || ZRgridsize < 2)
        return card;
    auto align = [](int32_t v) {
        const int32_t size = ZRgridsize;
        // Finds the grid line at or below v, rounding towards minus infinity for negatives too,
        // where plain division would round towards zero. With size 8, 13 gives 8 below and a
        // remainder of 5, so it moves up to 16; -3 gives -8 and a remainder of 5, so it moves up
        // to 0. A remainder of half or more goes up.
        const int32_t below = v >= 0 ? v / size * size : -((-v + size - 1) / size * size);
        return int16_t(v - below >= (size + 1) / 2 ? below + size : below);
    };
    return {align(card.x), align(card.y)};
}

void ZRMutableImageRep::RestoreFromBeforeShape(const ZRRectangle& area)
{
    if (m_beforeShape == nullptr)
        return;
    // Shapes may reach past the bitmap, so the area is cut to its bounds before copying; an area
    // wholly outside copies nothing.
    const ZRRectangle clipped = ZRRectangleIntersectArea(area, 0, 0, m_bitmap->width, m_bitmap->height);
    if (!ZRRectangleIsEmpty(clipped))
        ZRImageBitmapCopyArea(m_beforeShape, m_bitmap, clipped.x, clipped.y, clipped.x, clipped.y, clipped.width,
                              clipped.height);
}

// --- Brush, eraser and spray

bool ZRMutableImageRep::AllocateMask()
{
    try {
        // One zeroed byte of coverage per pixel. The width is widened first so that the product is
        // not computed in 32 bits.
        m_mask.assign(size_t(m_bitmap->width) * m_bitmap->height, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void ZRMutableImageRep::FreeMask()
{
    // Swapping with an empty vector gives back the memory, which clear() need not do. An empty
    // mask also tells StrokeStep and CompositeMask that there is nothing to work on.
    std::vector<uint8_t>().swap(m_mask);
}

void ZRMutableImageRep::StampBrush(const ZRImageToolCursor& cursor, int32_t x, int32_t y)
{
    ZRGRaster raster;
    if (!ZRGImageGetRaster(cursor.image, &raster))
        return;
    // Places the stamp so that its column xHot - 1 falls on x. For x = 10 and xHot = 8, left is 3
    // and column 7 lands on 10; rows work the same way.
    const int32_t left = x + 1 - cursor.xHot, top = y + 1 - cursor.yHot;
    const int32_t width = int32_t(m_bitmap->width), height = int32_t(m_bitmap->height);
    for (uint32_t row = 0; row < raster.height; ++row) {
        const int32_t my = top + int32_t(row);
        // Rows and columns off the bitmap are skipped one by one, so a stamp may hang over any
        // edge without writing outside the mask.
        if (my < 0 || my >= height)
            continue;
        const uint8_t* source = static_cast<const uint8_t*>(raster.pixels) + size_t(row) * raster.stride;
        uint8_t* target = m_mask.data() + size_t(my) * size_t(width);
        for (uint32_t column = 0; column < raster.width; ++column) {
            const int32_t mx = left + int32_t(column);
            if (mx < 0 || mx >= width)
                continue;
            // Only coverage is taken from the tool image, never its colour: the byte itself for an
            // alpha raster, full for an opaque one, and otherwise the top byte of the 32-bit
            // pixel.
            uint32_t alpha;
            if (raster.format == kZRGRasterFormatAlpha)
                alpha = source[column];
            else if (raster.format == kZRGRasterFormatOpaque)
                alpha = 255;
            else
                alpha = reinterpret_cast<const uint32_t*>(source)[column] >> 24;
            const uint32_t under = target[mx];
            // Lays the new coverage over the old, rounding to nearest. 128 over 128 gives 128 +
            // (16256 + 127) / 255 = 192. The result cannot pass 255, and a stamp alpha of 0 leaves
            // the old value as it was.
            target[mx] = uint8_t(alpha + (under * (255 - alpha) + 127) / 255);
        }
    }
}

void ZRMutableImageRep::CompositeMask(bool erase)
{
    if (m_mask.empty())
        return;
    // The raster borrows the mask's memory with a stride of one byte per pixel, so m_mask must not
    // be resized while it is being drawn.
    ZRGRaster mask{kZRGRasterFormatAlpha, m_bitmap->width, m_bitmap->height, m_bitmap->width, m_mask.data()};
    const ZRGRectangle whole{{0, 0}, {float(m_bitmap->width), float(m_bitmap->height)}};
    PaintOnBitmap(m_bitmap, [&](ZRGContextRef context) {
        // Erasing needs the clear mode because a transparent paint alone would change nothing. The
        // eraser tool passes true even when ZRpainterase is off.
        if (erase)
            ZRGContextSetBlendMode(context, kZRGBlendModeClear);
        ZRGContextDrawPixels(context, &mask, whole, kZRGImageFilterNone);
    });
}

ZRRectangle ZRMutableImageRep::StrokeStep()
{
    // Without a tool image or a mask, nothing is stamped and an empty rectangle is returned.
    // m_anchor then stays where it was.
    const ZRImageToolCursor* cursor = ZRImageGetToolCursor(m_actionTool);
    if (cursor == nullptr || cursor->image == nullptr || m_mask.empty())
        return {0, 0, 0, 0};
    const ZRPoint from = ToBitmap(m_anchor), to = ToBitmap(m_current);
    if (m_actionTool == kZRPaintToolSpray) {
        // Spray stamps once per step, at the current point only, so fast movement leaves gaps
        // where the brush would fill the line between.
        StampBrush(*cursor, to.x, to.y);
    } else {
        // Integer line stepping from one end to the other, one stamp per step.
        int32_t x = from.x, y = from.y;
        const int32_t dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
        const int32_t sx = to.x >= from.x ? 1 : -1, sy = to.y >= from.y ? 1 : -1;
        // Bresenham's method: error decides when to move along x, y or both. From (0, 0) to (3, 1)
        // it starts at 2 and stamps (0, 0), (1, 0), (2, 1) and (3, 1).
        int32_t error = dx - dy;
        for (;;) {
            StampBrush(*cursor, x, y);
            // Tested after stamping, so both ends are covered and a click without movement still
            // leaves one stamp.
            if (x == to.x && y == to.y)
                break;
            const int32_t twice = 2 * error;
            if (twice > -dy) {
                error -= dy;
                x += sx;
            }
            if (twice < dx) {
                error += dx;
                y += sy;
            }
        }
    }
    // The first stamp begins at x + 1 - xHot, one pixel inside this rectangle's left edge. The
    // added 1 in width makes up for that, so the rectangle ends exactly at the last stamped
    // column; height works the same way.
    ZRRectangle redraw = Spanning(m_actionTool == kZRPaintToolSpray ? to : from, to);
    redraw = ZRRectangleOffset(redraw, -cursor->xHot, -cursor->yHot);
    redraw.width = uint16_t(redraw.width + ZRGImageGetWidth(cursor->image) + 1);
    redraw.height = uint16_t(redraw.height + ZRGImageGetHeight(cursor->image) + 1);
    CompositeMask(m_actionTool == kZRPaintToolEraser || ZRpainterase);
    // The next step continues from here, which joins the steps into one unbroken stroke.
    m_anchor = m_current;
    return ZRRectangleIntersectArea(redraw, 0, 0, m_bitmap->width, m_bitmap->height);
}

// --- Pencil

ZRRectangle ZRMutableImageRep::DrawPencil()
{
    const ZRPoint from = ToBitmap(m_anchor), to = ToBitmap(m_current);
    PaintOnBitmap(m_bitmap, [&](ZRGContextRef context) {
        // The pencil draws single pixels in the pen colour, never the pen pattern.
        if (!ZRpainterase)
            ZRGContextSetStrokeRGBAColor(context, Channel(ZRpencolor.red), Channel(ZRpencolor.green),
                                         Channel(ZRpencolor.blue), 1);
        if (from == to) {
            // A click paints its one pixel, which a line without length would not.
            if (!ZRpainterase)
                ZRGContextSetFillRGBAColor(context, Channel(ZRpencolor.red), Channel(ZRpencolor.green),
                                           Channel(ZRpencolor.blue), 1);
            ZRGContextBeginPath(context);
            ZRGContextAddRectangle(context, ZRGRectangle{{float(from.x), float(from.y)}, {1, 1}});
            ZRGContextFill(context);
            return;
        }
        // The square cap extends the line half a pixel beyond each centre, so the end pixels are
        // covered whole. Line size, dashes and cap settings do not affect the pencil.
        ZRGContextSetStrokeCapStyle(context, kZRGCapStyleSquare);
        ZRGContextSetStrokeWidth(context, 1);
        ZRGContextBeginPath(context);
        ZRGContextAddLine(context, Centre(from), Centre(to));
        ZRGContextStroke(context);
    });
    m_anchor = m_current;
    const ZRRectangle span = Spanning(from, to);
    // Both end pixels are part of the line, so one is added to each difference; a single click
    // gives 1 by 1.
    return ZRRectangle{span.x, span.y, uint16_t(span.width + 1), uint16_t(span.height + 1)};
}

// --- Shapes

void ZRMutableImageRep::StartShape()
{
    m_state |= kStateActing;
    // Aligned before it becomes the anchor, so that a shape both starts and ends on the grid.
    m_current = GridAligned(m_current);
    m_anchor = m_current;
    const ZRPoint point = ToBitmap(m_current);
    ZRpaintshaperect = ZRRectangle{point.x, point.y, 1, 1};
    m_shapeFrom = m_shapeTo = point;
    // The copy must be taken before the first drawing step, because every later step restores from
    // it. Without it each drag position would leave its shape behind.
    ReplaceBitmap(m_beforeShape, m_bitmap);
}

ZRRectangle ZRMutableImageRep::UpdateShapeRect(bool snapAngles)
{
    ZRPoint point = GridAligned(m_current);
    // Shift means two things here: lines turn to the nearest allowed angle, while boxes become
    // squares.
    if ((ZRmodifierstate & kModifierShift) != 0) {
        if (snapAngles) {
            point = SnapAngle(m_anchor, point);
        } else {
            const int32_t dx = point.x - m_anchor.x, dy = point.y - m_anchor.y;
            // The shorter side wins and each direction keeps its sign. From the anchor, dx = 30
            // and dy = -20 give a side of 20 and a point at (+20, -20).
            const int32_t side = std::min(std::abs(dx), std::abs(dy));
            point = {int16_t(m_anchor.x + (dx < 0 ? -side : side)), int16_t(m_anchor.y + (dy < 0 ? -side : side))};
        }
    }
    ZRPoint start = m_anchor;
    // Mirrors the point through the anchor, which then lies in the middle: anchor x 50 and point x
    // 60 give a start of 40.
    if (ZRpaintsettings.centered)
        start = {int16_t(2 * m_anchor.x - point.x), int16_t(2 * m_anchor.y - point.y)};
    const ZRRectangle old = ZRpaintshaperect;
    m_shapeFrom = ToBitmap(start);
    m_shapeTo = ToBitmap(point);
    ZRpaintshaperect = Spanning(m_shapeFrom, m_shapeTo);
    // The union takes in the previous shape as well as the new one, so the old drawing is wiped
    // even when the shape shrinks. Restoring must come before the caller draws, and the same area
    // serves as its redraw rectangle.
    const ZRRectangle area = Grown(ZRRectangleUnion(old, ZRpaintshaperect));
    RestoreFromBeforeShape(area);
    return area;
}

ZRRectangle ZRMutableImageRep::DrawShape(uint32_t tool, bool centring)
{
    switch (tool) {
    case kZRPaintToolLine:
        return DrawLine(centring);
    case kZRPaintToolRegularPolygon:
        return DrawRegularPolygon();
    default:
        return DrawBox(tool);
    }
}

ZRRectangle ZRMutableImageRep::DrawLine(bool centring)
{
    const ZRRectangle area = UpdateShapeRect(true);
    // The start is mirrored only if both the caller and the setting ask for it. Otherwise the line
    // starts at the anchor, which lies within the mirrored span, so the area already computed
    // still covers it.
    const ZRPoint from = centring && ZRpaintsettings.centered ? m_shapeFrom : ToBitmap(m_anchor);
    const ZRPoint to = m_shapeTo;
    PaintOnBitmap(m_bitmap, [&](ZRGContextRef context) {
        SetStrokeStyle(context);
        ZRGContextBeginPath(context);
        ZRGContextAddLine(context, Centre(from), Centre(to));
        ZRGContextStroke(context);
    });
    return area;
}

ZRRectangle ZRMutableImageRep::DrawBox(uint32_t tool)
{
    const ZRRectangle area = UpdateShapeRect(false);
    const ZRRectangle r = ZRpaintshaperect;
    const bool stroked = ZRpaintsettings.lineSize != 0;
    // With neither fill nor stroke nothing is drawn, but the area is still returned because the
    // previous shape has just been removed from it.
    if (!ZRpaintsettings.filled && !stroked)
        return area;
    // The size is the difference between the corners, so with the half-pixel shift each edge runs
    // through the centres of the corner pixels: corners at 2 and 6 give edges at 2.5 and 6.5.
    const ZRGRectangle box{{float(r.x) + 0.5f, float(r.y) + 0.5f}, {float(r.width), float(r.height)}};
    PaintOnBitmap(m_bitmap, [&](ZRGContextRef context) {
        SetStrokeStyle(context);
        ZRGContextBeginPath(context);
        if (tool == kZRPaintToolRectangle) {
            ZRGContextAddRectangle(context, box);
        } else if (tool == kZRPaintToolRoundRectangle) {
            ZRGContextAddRoundedRectangle(context, box, ZRGSize{float(ZRroundradius), float(ZRroundradius)});
        } else {
            const ZRGPoint centre{box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2};
            const ZRGSize radii{box.size.width / 2, box.size.height / 2};
            // Subtracting from 360 reverses the direction in which angles are counted. A start
            // angle of 0 with an arc of 90 becomes 270 to 360.
            const float start = 360.0f - float(ZRpaintsettings.startAngle) - float(ZRarcangle);
            const float end = 360.0f - float(ZRpaintsettings.startAngle);
            // A full turn is drawn as a plain arc, because a sector would add lines to the centre
            // that show in the stroke. Every other angle, 0 included, is drawn as a sector.
            if (ZRarcangle != 0 && ZRarcangle % 360 == 0)
                ZRGContextAddArc(context, centre, radii, 0, start, end);
            else
                ZRGContextAddSector(context, centre, radii, 0, start, end);
        }
        if (ZRpaintsettings.filled && stroked)
            ZRGContextFillAndStroke(context);
        else if (ZRpaintsettings.filled)
            ZRGContextFill(context);
        else
            ZRGContextStroke(context);
    });
    return area;
}

ZRRectangle ZRMutableImageRep::DrawRegularPolygon()
{
    // The anchor is always the centre here, whatever the centered setting says. UpdateShapeRect is
    // not used, so this method aligns, snaps and restores for itself.
    const ZRPoint centre = ToBitmap(m_anchor);
    const ZRPoint point = ToBitmap(GridAligned(m_current));
    const double dx = point.x - centre.x, dy = point.y - centre.y;
    const double radius = std::hypot(dx, dy);
    double start = dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);
    // Fewer than three sides cannot enclose an area, so smaller settings are raised to 3.
    const uint32_t sides = std::max<uint16_t>(ZRpolysides, 3);
    std::vector<ZRPoint> vertices;
    vertices.reserve(sides);
    if ((ZRmodifierstate & kModifierShift) != 0) {
        const double step = 2 * std::numbers::pi / std::max<uint16_t>(ZRslices, 1);
        start = std::round(start / step) * step;
        vertices.push_back({int16_t(centre.x + std::trunc(radius * std::cos(start))),
                            int16_t(centre.y + std::trunc(radius * std::sin(start)))});
    } else {
        // Without Shift the first corner is the pointer's own position, not one recomputed from
        // angle and radius, so truncation cannot move it away from the pointer.
        vertices.push_back(point);
    }
    for (uint32_t i = 1; i < sides; ++i) {
        // Corners are spaced evenly from the first. With 4 sides, centre (50, 50) and first corner
        // (60, 50), the others are (50, 60), (40, 50) and (50, 40).
        const double angle = start + double(i) * 2 * std::numbers::pi / sides;
        vertices.push_back({int16_t(centre.x + std::trunc(radius * std::cos(angle))),
                            int16_t(centre.y + std::trunc(radius * std::sin(angle)))});
    }
    int16_t left = vertices[0].x, right = left, top = vertices[0].y, bottom = top;
    for (const ZRPoint& v : vertices) {
        left = std::min(left, v.x);
        right = std::max(right, v.x);
        top = std::min(top, v.y);
        bottom = std::max(bottom, v.y);
    }
    const ZRRectangle bounds{left, top, uint16_t(right - left), uint16_t(bottom - top)};
    // Uses the previous bounds before they are overwritten, so the last polygon drawn is restored
    // along with the space for the new one.
    const ZRRectangle area = Grown(ZRRectangleUnion(ZRpaintshaperect, bounds));
    ZRpaintshaperect = bounds;
    RestoreFromBeforeShape(area);
    const bool stroked = ZRpaintsettings.lineSize != 0;
    if (!ZRpaintsettings.filled && !stroked)
        return area;
    PaintOnBitmap(m_bitmap, [&](ZRGContextRef context) {
        SetStrokeStyle(context);
        ZRGContextBeginPath(context);
        ZRGContextMoveTo(context, Centre(vertices[0]));
        for (size_t i = 1; i < vertices.size(); ++i)
            ZRGContextLineTo(context, Centre(vertices[i]));
        ZRGContextCloseSubpath(context);
        if (ZRpaintsettings.filled && stroked)
            ZRGContextFillAndStroke(context);
        else if (ZRpaintsettings.filled)
            ZRGContextFill(context);
        else
            ZRGContextStroke(context);
    });
    return area;
}

// --- Polygons and curves

ZRRectangle ZRMutableImageRep::CurveStep()
{
    // A curve needs a starting point, and it stops growing just below the limit. Further movement
    // then draws nothing and returns an empty rectangle.
    if (m_points.empty() || m_points.size() >= kZRPaintMostPoints - 1)
        return {0, 0, 0, 0};
    // Read before the push, after which back() would be the new point and the segment would have
    // no length.
    const ZRPoint from = ToBitmap(m_points.back()), to = ToBitmap(m_current);
    m_points.push_back(m_current);
    PaintOnBitmap(m_bitmap, [&](ZRGContextRef context) {
        SetStrokeStyle(context);
        ZRGContextBeginPath(context);
        ZRGContextAddLine(context, Centre(from), Centre(to));
        ZRGContextStroke(context);
    });
    return Grown(Spanning(from, to));
}

void ZRMutableImageRep::FinishPath()
{
    // A polygon's rubber band from its last vertex goes; the path below draws every side.
    if (m_beforeShape != nullptr) {
        RestoreFromBeforeShape(BitmapBounds());
        ZRImageBitmapFree(m_beforeShape);
        m_beforeShape = nullptr;
    }
    if (!m_points.empty()) {
        // Two points enclose nothing, so they are only stroked even when filling is on.
        const bool fill = ZRpaintsettings.filled && m_points.size() > 2;
        PaintOnBitmap(m_bitmap, [&](ZRGContextRef context) {
            SetStrokeStyle(context);
            ZRGContextBeginPath(context);
            ZRGContextMoveTo(context, Centre(ToBitmap(m_points[0])));
            for (size_t i = 1; i < m_points.size(); ++i)
                ZRGContextLineTo(context, Centre(ToBitmap(m_points[i])));
            if (fill) {
                // Only a filled path is closed automatically. An unfilled one stays open unless
                // its last point returns to the first.
                ZRGContextCloseSubpath(context);
                ZRGContextFillAndStroke(context);
            } else {
                ZRGContextStroke(context);
            }
        });
    }
    // Empties the list and frees its memory, so the next path starts without leftover points.
    std::vector<ZRPoint>().swap(m_points);
    RedrawAll();
}

// --- Bucket and dropper

void ZRMutableImageRep::BucketFill()
{
    const ZRPoint point = ToBitmap(m_current);
    // The colour under the pointer is read before anything is painted, as it defines the region to
    // fill.
    const uint32_t key = ZRImageBitmapGetPixel(m_bitmap, point.x, point.y);
    // The bucket borrows the brush mask for its region. If memory runs out, the bitmap stays
    // untouched.
    if (!AllocateMask())
        return;
    if (!ZRPaintFillSpans(m_bitmap, key, m_mask.data(), m_bitmap->width, point.x, point.y))
        ZRErrorReset();
    // Drawing through the mask gives the bucket the same paints as the brush, patterns included,
    // and lets erase mode clear the region instead.
    CompositeMask(ZRpainterase);
    FreeMask();
    RedrawAll();
}

void ZRMutableImageRep::PickColor()
{
    const ZRPoint point = ToBitmap(m_current);
    // A point off the bitmap has no pixel to read, so the current colours and patterns stay as
    // they are.
    if (!ZRRectangleContainsPoint(BitmapBounds(), point.x, point.y))
        return;
    const uint32_t pixel = ZRImageBitmapGetPixel(m_bitmap, point.x, point.y);
    // Multiplying by 257 repeats the byte in both halves of the 16-bit channel, so 0x80 becomes
    // 0x8080 and 255 becomes 65535. The pixel's alpha is ignored.
    const ZRColor color{uint16_t(((pixel >> 16) & 0xFF) * 257), uint16_t(((pixel >> 8) & 0xFF) * 257),
                        uint16_t((pixel & 0xFF) * 257)};
    // A picked colour paints instead of the pattern, as a colour set by a script does.
    const bool pen = (ZRmodifierstate & 2) != 0;
    // With Control held the pen is changed, otherwise the brush. The pattern has to go because
    // SetPaints prefers a pattern to a colour, which would keep the picked colour from showing.
    ZRImagePatternCacheRelease(&ZRimagepatterncache, pen ? &ZRpenpaintpattern : &ZRbrushpaintpattern);
    (pen ? ZRpencolor : ZRbrushcolor) = color;
}
