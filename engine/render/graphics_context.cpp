// The drawing context over the graphics layer. Rounded rectangles and arcs are built on a grid of
// half pixels in integer arithmetic (coordinates doubled, truncated, halved when emitted), so the
// same engine shape gives the same path at every size and place.
#include "render/graphics_context.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "controls/vector_path.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "images/image_pattern.h"
#include "objects/rectangle.h"
#include "render/bitmap_effects.h"
#include "runtime/font.h"
#include "runtime/ui_context.h"

namespace {

// The circle constant of a quarter-circle cubic, in 1/65536.
constexpr int32_t kQuarterCircleFactor = 36195;

// The control length of a quarter-circle cubic of the radius (in half pixels): the radius of the
// widest engine oval overflows 32 bits in the product.
int32_t QuarterCircleControl(int32_t radius)
{
    // The product is taken in 64 bits and the division drops the fraction: a radius of 100 half
    // pixels gives 100 * 36195 / 65536 = 55.
    return int32_t(int64_t(radius) * kQuarterCircleFactor / 65536);
}

// The blend mode of each ink code, in code order.
constexpr ZRGBlendMode kInkBlendModes[kZRInkCount] = {
    ZRGBlendMode(0),  ZRGBlendMode(29), ZRGBlendMode(30), ZRGBlendMode(2),  ZRGBlendMode(32), ZRGBlendMode(33),
    ZRGBlendMode(10), ZRGBlendMode(35), ZRGBlendMode(36), ZRGBlendMode(37), ZRGBlendMode(38), ZRGBlendMode(39),
    ZRGBlendMode(40), ZRGBlendMode(41), ZRGBlendMode(42), ZRGBlendMode(43), ZRGBlendMode(2),  ZRGBlendMode(2),
    ZRGBlendMode(44), ZRGBlendMode(45), ZRGBlendMode(46), ZRGBlendMode(47), ZRGBlendMode(48), ZRGBlendMode(49),
    ZRGBlendMode(50), ZRGBlendMode(51), ZRGBlendMode(0),  ZRGBlendMode(52), ZRGBlendMode(53), ZRGBlendMode(2),
    ZRGBlendMode(6),  ZRGBlendMode(3),  ZRGBlendMode(7),  ZRGBlendMode(4),  ZRGBlendMode(8),  ZRGBlendMode(5),
    ZRGBlendMode(9),  ZRGBlendMode(10), ZRGBlendMode(12), ZRGBlendMode(13), ZRGBlendMode(14), ZRGBlendMode(15),
    ZRGBlendMode(16), ZRGBlendMode(17), ZRGBlendMode(18), ZRGBlendMode(19), ZRGBlendMode(21), ZRGBlendMode(20),
    ZRGBlendMode(22), ZRGBlendMode(23),
};

// The screen's colours when there is no screen.
constexpr ZRColor kBlack{0, 0, 0};
// Channels are 16 bits wide with the byte repeated: 65535 is 255 * 257, 32896 below is 128 * 257
// and 49344 is 192 * 257, so HighByte gets the same byte back.
constexpr ZRColor kWhite{65535, 65535, 65535};
constexpr ZRColor kGray{32896, 32896, 32896};
constexpr ZRColor kBackground{49344, 49344, 49344};

// Only the upper eight bits of a channel reach the graphics layer: 32896 becomes 128 / 255, about
// 0.502, and two colours that differ only in the low byte paint alike.
float HighByte(uint16_t channel)
{
    return float(channel >> 8) / 255.0f;
}

// Undoes the doubling of the path builders, so an odd coordinate lands on half a pixel: 41 becomes
// 20.5.
ZRGPoint Half(int32_t x, int32_t y)
{
    return ZRGPoint{float(x) * 0.5f, float(y) * 0.5f};
}

// Moves all four sides inwards. The size stops at 0 when the inset eats the whole rectangle, but
// the origin still moves: a width of 3 with an inset of 2 gives width 0 at x + 2. AddArc relies on
// that 0 to find an empty shape.
ZRGRectangle Inset(const ZRRectangle& rect, float inset)
{
    return ZRGRectangle{
        {float(rect.x) + inset, float(rect.y) + inset},
        {std::max(0.0f, float(rect.width) - 2 * inset), std::max(0.0f, float(rect.height) - 2 * inset)}};
}

// A NaN compares unequal to itself, so it counts as not integral.
bool IsIntegral(float value)
{
    return std::floor(value) == value;
}

double Radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

// Exact at the quarter turns: a sine of 180 degrees a hair above 0 would pull a truncated point
// below the centre or not, depending on how far the shape lies from the origin, so that the same
// shape drew differently at different places.
double Sine(int32_t degrees)
{
    static constexpr double kQuarters[] = {0, 1, 0, -1};
    // The remainder of a negative number is negative in C++, hence the second step: -90 gives -90,
    // then 270, and so the exact sine -1.
    const int32_t d = ((degrees % 360) + 360) % 360;
    return d % 90 == 0 ? kQuarters[d / 90] : std::sin(Radians(d));
}

// Goes through Sine so that the quarter turns stay exact here too: the cosine of 90 is the table's
// 0 for 180 degrees.
double Cosine(int32_t degrees)
{
    return Sine(degrees + 90);
}

}  // namespace

// The ink code may come from outside the table's range; such a code paints as source over instead
// of reading past the table.
ZRGBlendMode ZRInkToBlendMode(uint32_t ink)
{
    return ink < kZRInkCount ? kInkBlendModes[ink] : kZRGBlendModeSourceOver;
}

ZRRectangle ZRRectangleFromGRectangle(ZRGRectangle rect)
{
    ZRGIntegerRectangle bounds = ZRGRectangleGetIntegerBounds(rect);
    // The engine's rectangle has 16 bit fields, so values saturate: a plain cast would turn an
    // origin of 40000 into -25536 and put the rectangle on the other side.
    auto clampOrigin = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); };
    return ZRRectangle{clampOrigin(bounds.x), clampOrigin(bounds.y), uint16_t(std::min<uint32_t>(bounds.width, 65535)),
                       uint16_t(std::min<uint32_t>(bounds.height, 65535))};
}

// Takes a reference of its own on the context, which the destructor gives back; a caller that
// created the context still has to release its own.
ZRGraphicsContext::ZRGraphicsContext(ZRGContextRef context)
    : m_context(ZRGContextRetain(context)),
      m_background(ZRGraphicsContext::GetBlackColor())
{
    ZRGAffineTransform t = ZRGContextGetDeviceTransform(m_context);
    // With a fractional scale or offset, edges on whole coordinates no longer fall on device
    // pixels. Antialiasing is then switched on for good, and the flag makes SetQuality leave it
    // alone. A scale of 2 passes as integral, one of 1.5 does not.
    if (!IsIntegral(t.a) || !IsIntegral(t.b) || !IsIntegral(t.c) || !IsIntegral(t.d) || !IsIntegral(t.tx) ||
        !IsIntegral(t.ty)) {
        m_fixedAntialias = true;
        ZRGContextSetShouldAntialias(m_context, true);
    }
    ZRGContextSetFlatness(m_context, 0.0625f);
}

// Gives back the two references the object holds: the pattern kept by SetFillStyle and the context
// kept by the constructor.
ZRGraphicsContext::~ZRGraphicsContext()
{
    ZRPatternRelease(m_pattern);
    ZRGContextRelease(m_context);
}

// Gives null when the context cannot be made or the wrapper cannot be allocated; for the second
// the out-of-memory error is raised here as well.
ZRGraphicsContext* ZRGraphicsContext::Create(uint32_t width, uint32_t height, bool hasAlpha)
{
    ZRGContextRef context;
    if (!ZRGContextCreate(width, height, hasAlpha, &context))
        return nullptr;
    auto* result = new (std::nothrow) ZRGraphicsContext(context);
    // Drops the reference from the creation. It comes before the null check on purpose: after a
    // good allocation the wrapper's own reference keeps the context, after a failed one nothing
    // else would ever release it.
    ZRGContextRelease(context);
    if (result == nullptr)
        ZRErrorThrowOutOfMemory();
    return result;
}

// Follows the same ownership steps as Create, but on pixels supplied by the caller.
ZRGraphicsContext* ZRGraphicsContext::CreateWithPixels(uint32_t width, uint32_t height, uint32_t stride, void* pixels,
                                                       bool hasAlpha)
{
    ZRGContextRef context;
    if (!ZRGContextCreateWithPixels(width, height, stride, pixels, hasAlpha, &context))
        return nullptr;
    auto* result = new (std::nothrow) ZRGraphicsContext(context);
    // Released on both outcomes, as in Create, so that a failed allocation leaves no context
    // behind.
    ZRGContextRelease(context);
    if (result == nullptr)
        ZRErrorThrowOutOfMemory();
    return result;
}

void ZRGraphicsContext::BeginLayer(bool isolate)
{
    ZRGContextBegin(m_context, isolate);
}

// The result is true in every case. A layer begun here is closed by EndLayer, like one from
// BeginLayer.
bool ZRGraphicsContext::BeginLayerWithEffects(const ZRBitmapEffects& effects, const ZRRectangle& shape)
{
    ZRGLayerEffects layerEffects = ZRBitmapEffectsToLayerEffects(effects);
    ZRGContextBeginWithEffects(m_context, ZRRectangleToGRectangle(shape), &layerEffects);
    return true;
}

void ZRGraphicsContext::EndLayer()
{
    ZRGContextEnd(m_context);
}

void ZRGraphicsContext::Save()
{
    ZRGContextSave(m_context);
}

void ZRGraphicsContext::Restore()
{
    ZRGContextRestore(m_context);
}

void ZRGraphicsContext::ClipToRect(const ZRRectangle& rect)
{
    ZRGContextClipToRect(m_context, ZRRectangleToGRectangle(rect));
}

// Takes the rectangle to device space, rounds it outwards to whole pixels and takes it back. At a
// scale of 1.5, x from 1 to 2 is 1.5 to 3 on the device, widened to 1 to 3, and comes back as
// about 0.67 to 2.
ZRGRectangle ZRGraphicsContext::AlignToDevicePixels(ZRGRectangle rect) const
{
    ZRGAffineTransform t = ZRGContextGetDeviceTransform(m_context);
    ZRGRectangle device = ZRGRectangleApplyAffineTransform(rect, t);
    float left = std::floor(device.origin.x), top = std::floor(device.origin.y);
    float right = std::ceil(device.origin.x + device.size.width);
    float bottom = std::ceil(device.origin.y + device.size.height);
    // A transform that flattens everything has no inverse, so there is no way back from device
    // space and the rectangle is returned as it came.
    if (ZRGAffineTransformDeterminant(t) == 0)
        return rect;
    return ZRGRectangleApplyAffineTransform(ZRGRectangle{{left, top}, {right - left, bottom - top}},
                                            ZRGAffineTransformInvert(t));
}

void ZRGraphicsContext::SetClip(const ZRRectangle& rect)
{
    // An empty rectangle clips everything away: widened to whole device pixels at a fractional
    // scale, it would let a pixel through.
    const ZRGRectangle clip = ZRRectangleToGRectangle(rect);
    ZRGContextSetClipToRect(m_context, ZRRectangleIsEmpty(rect) ? clip : AlignToDevicePixels(clip));
}

// The bounds pass through ZRRectangleFromGRectangle, so they are whole numbers within 16 bits and
// need not equal the rectangle given to SetClip, which may have been widened.
ZRRectangle ZRGraphicsContext::GetClip() const
{
    ZRGRectangle bounds;
    ZRGContextGetClipBounds(m_context, &bounds);
    return ZRRectangleFromGRectangle(bounds);
}

// Moves the origin relative to the matrix in force, so calls add up: (10, 0) twice shifts by 20.
// ClearOrigin is the way back to a known state.
void ZRGraphicsContext::SetOrigin(int16_t x, int16_t y)
{
    ZRGContextTranslateCTM(m_context, x, y);
}

// Resets the whole matrix instead of taking back the last SetOrigin.
void ZRGraphicsContext::ClearOrigin()
{
    ZRGContextResetCTM(m_context);
}

void ZRGraphicsContext::SetQuality(uint8_t quality)
{
    // Only quality 1 turns antialiasing on; any other value turns it off. The constructor's choice
    // for a fractional device transform wins over both.
    if (!m_fixedAntialias)
        ZRGContextSetShouldAntialias(m_context, quality == 1);
}

void ZRGraphicsContext::SetInk(ZRInk ink)
{
    // The code is kept as given, even one outside the table, for which the blend mode falls back
    // to source over.
    m_ink = ink;
    ZRGContextSetBlendMode(m_context, ZRInkToBlendMode(ink));
}

void ZRGraphicsContext::SetOpacity(uint8_t opacity)
{
    m_opacity = opacity;
    ZRGContextSetOpacity(m_context, float(opacity) / 255.0f);
}

// Sets the colour for fills and strokes together, always with alpha 1; translucency comes from
// SetOpacity. The colour is kept in the graphics context alone, which is why DrawTextSubstring can
// change it between Save and Restore.
void ZRGraphicsContext::SetForeground(const ZRColor& color)
{
    float red = HighByte(color.red), green = HighByte(color.green), blue = HighByte(color.blue);
    ZRGContextSetFillRGBAColor(m_context, red, green, blue, 1);
    ZRGContextSetStrokeRGBAColor(m_context, red, green, blue, 1);
}

// The dashes are remembered whatever the line style is. With a solid line they wait in m_dashes
// until SetLineAttributes asks for a dashed one.
void ZRGraphicsContext::SetDashes(uint16_t offset, const uint8_t* dashes, uint16_t count)
{
    m_dashOffset = float(offset);
    m_dashes.clear();
    try {
        // Reserving first means the push_back calls below cannot allocate, so this is the one
        // place that can fail. The old dashes are already gone by then, while the graphics context
        // still strokes with what it had.
        m_dashes.reserve(count);
    } catch (const std::bad_alloc&) {
        return;  // no dash lengths: nothing applies
    }
    // A length of 0 is replaced by a tiny one, so that the pair {0, 4} becomes 0.01 and 4 and no
    // entry is ever zero.
    for (uint16_t i = 0; i < count; ++i)
        m_dashes.push_back(dashes[i] == 0 ? 0.01f : float(dashes[i]));
    if (m_lineStyle != kZRLineStyleSolid)
        ZRGContextSetStrokeDashes(m_context, m_dashOffset, m_dashes.data(), uint32_t(m_dashes.size()));
}

// The pattern is used only with the tiled style, and is then retained until the next call or the
// destructor. The tiled style without a pattern falls through to the normal paint style, though
// m_fillStyle still says tiled.
void ZRGraphicsContext::SetFillStyle(uint16_t style, ZRPattern* pattern, int16_t x, int16_t y)
{
    ZRPatternRelease(m_pattern);
    m_pattern = nullptr;
    m_fillStyle = style;
    if (style == kZRFillStyleTiled && pattern != nullptr) {
        // The pattern tiles from (x, y) for fills and strokes alike; one whose pixels cannot be
        // had leaves the paint in force.
        ZRGImageRef image;
        ZRGAffineTransform transform;
        if (ZRPatternLockForTransform(pattern, ZRGContextGetDeviceTransform(m_context), &image, &transform)) {
            // Shifts the pattern's own transform, so the tiling starts at (x, y) rather than at
            // the origin.
            transform = ZRGAffineTransformTranslate(transform, x, y);
            // The result of the next call is not looked at, so the variable starts with the value
            // to use if it is left unwritten.
            ZRGImageFilter filter = kZRGImageFilterNone;
            ZRPatternGetFilter(pattern, &filter);
            ZRGContextSetFillPattern(m_context, image, transform, filter);
            ZRGContextSetStrokePattern(m_context, image, transform, filter);
            // The image belongs to the lock, so it is unlocked only after both the fill and the
            // stroke have been given it.
            ZRPatternUnlock(pattern, image);
        } else {
            // The failure ends here: the error is cleared so that it does not surface in whatever
            // runs next, and drawing goes on.
            ZRErrorReset();
        }
        // Kept even when the lock failed, so GetFillStyle reports what was set and not what could
        // be applied.
        m_pattern = ZRPatternRetain(pattern);
        m_patternX = x;
        m_patternY = y;
        return;
    }
    ZRGPaintStyle paintStyle = style == kZRFillStyleStippled || style == kZRFillStyleOpaqueStippled
                                   ? kZRGPaintStyleStippled
                                   : kZRGPaintStyleNormal;
    ZRGContextSetFillPaintStyle(m_context, paintStyle);
    ZRGContextSetStrokePaintStyle(m_context, paintStyle);
}

// The pattern is handed out without a reference of its own: a caller that keeps it past the next
// SetFillStyle must retain it. The offsets are those of the last tiled style, even if another
// style is in force now.
void ZRGraphicsContext::GetFillStyle(uint16_t* style, ZRPattern** pattern, int16_t* x, int16_t* y) const
{
    *style = m_fillStyle;
    *pattern = m_pattern;
    *x = m_patternX;
    *y = m_patternY;
}

void ZRGraphicsContext::SetLineAttributes(uint16_t width, uint16_t lineStyle, uint16_t capStyle, uint16_t joinStyle)
{
    m_lineWidth = width;
    m_lineStyle = lineStyle;
    // The caller's own bits are masked off before the value is stored; left in, they would make
    // the switch below miss every case. GetLineAttributes therefore returns the style without
    // them.
    m_capStyle = uint16_t(capStyle & ~kZRCapStyleCallerBits);
    m_joinStyle = joinStyle;
    ZRGContextSetStrokeWidth(m_context, float(width));
    switch (m_capStyle) {
    case kZRCapStyleButt:
        ZRGContextSetStrokeCapStyle(m_context, kZRGCapStyleButt);
        break;
    case kZRCapStyleRound:
        ZRGContextSetStrokeCapStyle(m_context, kZRGCapStyleRound);
        break;
    case kZRCapStyleSquare:
        ZRGContextSetStrokeCapStyle(m_context, kZRGCapStyleSquare);
        break;
    // An unknown cap style leaves the cap in force in the context, while the member holds the new
    // value. Join styles below behave the same way.
    default:
        break;
    }
    // A solid line clears the dashes in the graphics context only. m_dashes keeps them, so going
    // back to a dashed line needs no new SetDashes.
    if (lineStyle == kZRLineStyleSolid)
        ZRGContextSetStrokeDashes(m_context, 0, nullptr, 0);
    else if (lineStyle == kZRLineStyleDashed)
        ZRGContextSetStrokeDashes(m_context, m_dashOffset, m_dashes.data(), uint32_t(m_dashes.size()));
    switch (joinStyle) {
    case kZRJoinStyleRound:
        ZRGContextSetStrokeJoinStyle(m_context, kZRGJoinStyleRound);
        break;
    case kZRJoinStyleMiter:
        ZRGContextSetStrokeJoinStyle(m_context, kZRGJoinStyleMiter);
        break;
    case kZRJoinStyleBevel:
        ZRGContextSetStrokeJoinStyle(m_context, kZRGJoinStyleBevel);
        break;
    default:
        break;
    }
}

void ZRGraphicsContext::GetLineAttributes(uint16_t* width, uint16_t* lineStyle, uint16_t* capStyle,
                                          uint16_t* joinStyle) const
{
    *width = m_lineWidth;
    *lineStyle = m_lineStyle;
    *capStyle = m_capStyle;
    *joinStyle = m_joinStyle;
}

void ZRGraphicsContext::SetMiterLimit(double limit)
{
    m_miterLimit = limit;
    ZRGContextSetStrokeMiterLimit(m_context, float(limit));
}

void ZRGraphicsContext::SetGradient(const ZRGradientSettings* settings)
{
    // A kind whose low four bits are 0, or a gradient without stops, changes nothing: the paint
    // set before stays in force.
    if (settings == nullptr || (settings->kind & 0xF) == 0 || settings->stopCount == 0)
        return;
    ZRGGradientType type;
    // The low four bits choose the shape; 1 to 3, and values above 9, are linear.
    switch (settings->kind & 0xF) {
    case 4:
        type = kZRGGradientTypeRadial;
        break;
    case 5:
        type = kZRGGradientTypeConical;
        break;
    case 6:
        type = kZRGGradientTypeDiamond;
        break;
    case 7:
        type = kZRGGradientTypeSpiral;
        break;
    case 8:
        type = kZRGGradientTypeXY;
        break;
    case 9:
        type = kZRGGradientTypeSqrtXY;
        break;
    default:
        type = kZRGGradientTypeLinear;
        break;
    }
    float offsets[256];
    // Maps the 16 bit offsets to 0 to 1, with 65535 giving exactly 1.
    for (uint32_t i = 0; i < settings->stopCount; ++i)
        offsets[i] = float(settings->stopOffsets[i]) / 65535.0f;
    // Maps the unit square to the gradient's points: (0, 0) to the origin, (1, 0) to the primary
    // and (0, 1) to the secondary point. Origin (10, 20), primary (110, 20) and secondary (10, 70)
    // give 100, 0, 0, 50, 10, 20.
    ZRGAffineTransform transform{float(settings->primaryX - settings->originX),
                                 float(settings->primaryY - settings->originY),
                                 float(settings->secondaryX - settings->originX),
                                 float(settings->secondaryY - settings->originY),
                                 float(settings->originX),
                                 float(settings->originY)};
    // The upper bits of kind carry the options: bits 4 and 5 the filter, bit 6 mirror, bit 7 wrap.
    // A kind of 0x51 is linear with the medium filter, mirrored and not wrapped.
    ZRGImageFilter filter = ((settings->kind >> 4) & 3) == 1 ? kZRGImageFilterMedium : kZRGImageFilterNone;
    bool mirror = (settings->kind & 0x40) != 0, wrap = (settings->kind & 0x80) != 0;
    ZRGContextSetFillGradient(m_context, type, offsets, settings->stopColors, settings->stopCount, mirror, wrap,
                              settings->repeat, transform, filter);
    ZRGContextSetStrokeGradient(m_context, type, offsets, settings->stopColors, settings->stopCount, mirror, wrap,
                                settings->repeat, transform, filter);
}

void ZRGraphicsContext::DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2)
{
    // The half moves the line to the pixel centres, so that a line one unit wide covers one row of
    // pixels instead of half of two.
    ZRGContextAddLine(m_context, ZRGPoint{x1 + 0.5f, y1 + 0.5f}, ZRGPoint{x2 + 0.5f, y2 + 0.5f});
    ZRGContextStroke(m_context);
}

void ZRGraphicsContext::DrawLines(const ZRPoint* points, uint16_t count, bool closed)
{
    if (count == 0)
        return;
    // One point has no direction to stroke along, so it is drawn as a dot. Join, cap and miter
    // limit are fixed for it and put back by the restore, so the line attributes do not change its
    // shape.
    if (count == 1) {
        ZRGContextSave(m_context);
        ZRGContextSetStrokeJoinStyle(m_context, kZRGJoinStyleMiter);
        ZRGContextSetStrokeCapStyle(m_context, kZRGCapStyleButt);
        ZRGContextSetStrokeMiterLimit(m_context, 4);
        ZRGContextAddDot(m_context, ZRGPoint{points[0].x + 0.5f, points[0].y + 0.5f});
        ZRGContextStroke(m_context);
        ZRGContextRestore(m_context);
        return;
    }
    std::vector<ZRGPoint> shifted;
    try {
        // Without memory for the shifted points nothing is drawn and no error is raised.
        shifted.reserve(count);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (uint16_t i = 0; i < count; ++i)
        shifted.push_back(ZRGPoint{points[i].x + 0.5f, points[i].y + 0.5f});
    if (closed)
        ZRGContextAddPolygon(m_context, shifted.data(), count);
    else
        ZRGContextAddPolyline(m_context, shifted.data(), count);
    ZRGContextStroke(m_context);
}

void ZRGraphicsContext::DrawSegments(const ZRLineSegment* segments, uint16_t count)
{
    if (count == 0)
        return;
    // Every segment starts with its own move, so neighbours are not joined; a single stroke after
    // the loop paints them all.
    for (uint16_t i = 0; i < count; ++i) {
        ZRGContextMoveTo(m_context, ZRGPoint{float(segments[i].x1), float(segments[i].y1)});
        ZRGContextLineTo(m_context, ZRGPoint{float(segments[i].x2), float(segments[i].y2)});
    }
    ZRGContextStroke(m_context);
}

void ZRGraphicsContext::DrawText(float x, int16_t y, ZRStringRef text, ZRFont* font, bool image, bool split,
                                 bool rightToLeft)
{
    DrawTextSubstring(x, y, text, ZRRange{0, ZRStringGetLength(text)}, font, image, split, rightToLeft);
}

void ZRGraphicsContext::DrawTextSubstring(float x, int16_t y, ZRStringRef text, ZRRange range, ZRFont* font, bool image,
                                          bool split, bool rightToLeft)
{
    if (image) {
        // The box keeps to what a rectangle holds edge by edge, so that text scrolled far off the
        // surface does not put its box somewhere else.
        const int64_t width = std::max(ZRFontMeasureTextSubstring(font, text, range), 0);
        const float ascent = ZRFontGetAscent(font), descent = ZRFontGetDescent(font);
        // Converting a float beyond the integer's range is undefined, so x is cut first. The sum
        // with the width is then far from overflowing 64 bits.
        const int64_t left = int64_t(std::clamp(x, -1e9f, 1e9f));
        // Both edges are clamped, not the width: text from -32800 and 100 wide gives a box from
        // -32768 to -32700, 68 wide. Text wholly past the limit gives width 0.
        const int64_t from = std::clamp<int64_t>(left, INT16_MIN, INT16_MAX);
        const int64_t to = std::clamp<int64_t>(left + width, INT16_MIN, INT16_MAX);
        // The box needs the background colour; the restore brings back the foreground before the
        // text is drawn.
        Save();
        SetForeground(m_background);
        // y is the baseline, so the box starts one ascent above it. Passing false keeps the line
        // width from shrinking the box.
        FillRect(ZRRectangleClamped(from, int32_t(float(y) - ascent), to - from, int32_t(ascent + descent)), false);
        Restore();
    }
    ZRFontDrawTextSubstring(m_context, x, y, text, range, font, rightToLeft, split);
}

// Half the line width puts the outer edge of an inside stroke on the rectangle's edge: with a
// width of 4 the path runs 2 inside. Width 0 counts as a line of 1 and is inset by 0.5 even when
// inside is false.
float ZRGraphicsContext::StrokeInset(bool inside) const
{
    if (m_lineWidth == 0)
        return 0.5f;
    return inside ? float(m_lineWidth) / 2 : 0;
}

// For inside shapes this equals StrokeInset, so the fill ends on the middle of the outline and
// leaves no gap. Otherwise the fill takes the full rectangle, also at width 0.
float ZRGraphicsContext::FillInset(bool inside) const
{
    if (!inside)
        return 0;
    return m_lineWidth == 0 ? 0.5f : float(m_lineWidth) / 2;
}

void ZRGraphicsContext::DrawRect(const ZRRectangle& rect, bool inside)
{
    ZRGContextAddRectangle(m_context, Inset(rect, StrokeInset(inside)));
    ZRGContextStroke(m_context);
}

void ZRGraphicsContext::FillRect(const ZRRectangle& rect, bool inside)
{
    ZRGContextAddRectangle(m_context, Inset(rect, FillInset(inside)));
    ZRGContextFill(m_context);
}

void ZRGraphicsContext::FillRects(const ZRRectangle* rects, uint16_t count)
{
    if (count == 0)
        return;
    for (uint16_t i = 0; i < count; ++i)
        ZRGContextAddRectangle(m_context, ZRRectangleToGRectangle(rects[i]));
    ZRGContextFill(m_context);
}

void ZRGraphicsContext::FillPolygon(const ZRPoint* points, uint16_t count)
{
    if (count == 0)
        return;
    std::vector<ZRGPoint> shifted;
    try {
        shifted.reserve(count);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (uint16_t i = 0; i < count; ++i)
        shifted.push_back(ZRGPoint{points[i].x + 0.25f, points[i].y + 0.25f});
    ZRGContextAddPolygon(m_context, shifted.data(), count);
    ZRGContextFill(m_context);
}

// Only adds the path; the caller strokes or fills it. The insets it gets are multiples of a half,
// so doubling the coordinates loses nothing.
void ZRGraphicsContext::AddRoundRect(const ZRRectangle& rect, uint16_t radius, float inset)
{
    ZRGRectangle r = Inset(rect, inset);
    int32_t x = int32_t(2 * r.origin.x), y = int32_t(2 * r.origin.y);
    int32_t w2 = int32_t(2 * r.size.width), h2 = int32_t(2 * r.size.height);
    // The radius is taken as a count of half pixels: a value of 20 gives corners of 10 pixels.
    int32_t r2 = int32_t(2 * (float(radius) / 2));
    // Each axis is capped on its own at half the side, so opposite corners never overlap. A shape
    // of 100 by 10 with a radius of 40 gets rx 40 but ry 10, which is a flat corner of 20 by 5
    // pixels.
    int32_t rx = std::min(r2, w2 / 2), ry = std::min(r2, h2 / 2);
    int32_t kx = QuarterCircleControl(rx), ky = QuarterCircleControl(ry);
    int32_t right = x + w2, bottom = y + h2;
    // Starts where the top edge meets the right corner and runs clockwise on screen. Each control
    // point lies kx or ky from the curve's end towards the corner.
    ZRGContextMoveTo(m_context, Half(right - rx, y));
    ZRGContextCubicTo(m_context, Half(right - rx + kx, y), Half(right, y + ry - ky), Half(right, y + ry));
    ZRGContextLineTo(m_context, Half(right, bottom - ry));
    ZRGContextCubicTo(m_context, Half(right, bottom - ry + ky), Half(right - rx + kx, bottom),
                      Half(right - rx, bottom));
    ZRGContextLineTo(m_context, Half(x + rx, bottom));
    ZRGContextCubicTo(m_context, Half(x + rx - kx, bottom), Half(x, bottom - ry + ky), Half(x, bottom - ry));
    ZRGContextLineTo(m_context, Half(x, y + ry));
    ZRGContextCubicTo(m_context, Half(x, y + ry - ky), Half(x + rx - kx, y), Half(x + rx, y));
    // Closing draws the top edge, the one side that has no line of its own.
    ZRGContextCloseSubpath(m_context);
}

void ZRGraphicsContext::DrawRoundRect(const ZRRectangle& rect, uint16_t radius, bool inside)
{
    AddRoundRect(rect, radius, StrokeInset(inside));
    ZRGContextStroke(m_context);
}

void ZRGraphicsContext::FillRoundRect(const ZRRectangle& rect, uint16_t radius, bool inside)
{
    AddRoundRect(rect, radius, FillInset(inside));
    ZRGContextFill(m_context);
}

// Angles are in degrees, counted anticlockwise from the right, since the sine is subtracted from
// y. Returns false if no path was added, and the callers then must not stroke or fill.
bool ZRGraphicsContext::AddArc(const ZRRectangle& rect, uint16_t start, uint16_t angle, float inset, ArcKind kind)
{
    ZRGRectangle r = Inset(rect, inset);
    if (r.size.width == 0 || r.size.height == 0 || angle == 0)
        return false;
    // Centre and radii are in half pixels, so the full width is the doubled radius: x 10 and width
    // 20 give cx 40 and rx 20, a centre at 20 and a radius of 10.
    const int32_t cx = int32_t(2 * r.origin.x + r.size.width), cy = int32_t(2 * r.origin.y + r.size.height);
    const int32_t rx = int32_t(r.size.width), ry = int32_t(r.size.height);
    // More than a full turn would only draw over itself, so it is cut to one.
    int32_t remaining = std::min<int32_t>(angle, 360);
    int32_t s = start % 360;
    auto point = [&](int32_t degrees, double* px, double* py) {
        *px = cx + rx * Cosine(degrees);
        *py = cy - ry * Sine(degrees);
    };
    bool first = true;
    while (remaining > 0) {
        // Each piece ends at the next quarter turn at the latest: start 30 and angle 120 give 30
        // to 90 and 90 to 150. The quarter points are thus always curve ends, where the sine and
        // cosine are exact.
        int32_t step = std::min(remaining, 90 - s % 90);
        int32_t e = s + step;
        int32_t kx, ky;
        // A full quarter uses the same integer factor as the rounded rectangles, so the curves of
        // both agree.
        if (step == 90) {
            kx = QuarterCircleControl(rx);
            ky = QuarterCircleControl(ry);
        } else {
            // The usual control length for a cubic arc, 4/3 of the tangent of a quarter of its
            // angle: 60 degrees give about 0.357, so a radius of 20 gets 7.
            double k = std::tan(Radians(e - s) / 4) * 4 / 3;
            kx = int32_t(std::floor(rx * k));
            ky = int32_t(std::floor(ry * k));
        }
        double sx, sy, ex, ey;
        point(s, &sx, &sy);
        point(e, &ex, &ey);
        const double ss = Sine(s), cs = Cosine(s);
        const double se = Sine(e), ce = Cosine(e);
        // Later pieces go on from the end of the one before, which was truncated from the same
        // values.
        if (first) {
            ZRGContextMoveTo(m_context, Half(int32_t(sx), int32_t(sy)));
            first = false;
        }
        // The controls lie on the tangents, after the start and before the end. From 0 to 90
        // degrees the first one is straight above the rightmost point and the second straight to
        // the right of the top.
        ZRGContextCubicTo(m_context, Half(int32_t(sx - kx * ss), int32_t(sy - ky * cs)),
                          Half(int32_t(ex + kx * se), int32_t(ey + ky * ce)), Half(int32_t(ex), int32_t(ey)));
        remaining -= step;
        s = e % 360;
    }
    if (kind == ArcKind::kArc) {
        // A whole turn is closed so that its ends join instead of getting two caps; a partial arc
        // stays open.
        if (angle >= 360)
            ZRGContextCloseSubpath(m_context);
    } else {
        ZRGContextLineTo(m_context, Half(cx, cy));
        ZRGContextCloseSubpath(m_context);
    }
    return true;
}

void ZRGraphicsContext::DrawArc(const ZRRectangle& rect, uint16_t start, uint16_t angle, bool inside)
{
    if (AddArc(rect, start, angle, StrokeInset(inside), ArcKind::kArc))
        ZRGContextStroke(m_context);
}

void ZRGraphicsContext::DrawSegment(const ZRRectangle& rect, uint16_t start, uint16_t angle, bool inside)
{
    // The segment kind adds the two radii to the outline, which DrawArc leaves out.
    if (AddArc(rect, start, angle, StrokeInset(inside), ArcKind::kSegment))
        ZRGContextStroke(m_context);
}

void ZRGraphicsContext::FillArc(const ZRRectangle& rect, uint16_t start, uint16_t angle, bool inside)
{
    // Filling uses the segment kind, so a partial arc gives a wedge to the centre and not the area
    // cut off by its chord.
    if (AddArc(rect, start, angle, FillInset(inside), ArcKind::kSegment))
        ZRGContextFill(m_context);
}

// The caller owns the result and must release it; null means there is nothing to draw.
ZRGPathRef ZRGraphicsContext::ConvertPath(ZRPath* path)
{
    ZRGPathRef result;
    if (!ZRGPathCreateMutable(&result)) {
        ZRErrorReset();  // nothing is drawn
        return nullptr;
    }
    const uint8_t* commands = path->GetCommands();
    const int32_t* points = path->GetPoints();
    auto next = [&]() {
        // The stored units are 256 to a pixel. The shift rounds down to half pixels: 300 becomes 2
        // and then 1.0, 384 becomes 3 and then 1.5.
        ZRGPoint p{float(points[0] >> 7) * 0.5f, float(points[1] >> 7) * 0.5f};
        points += 2;
        return p;
    };
    for (; *commands != kZRPathCommandEnd; ++commands) {
        switch (*commands) {
        case kZRPathCommandMoveTo:
            ZRGPathMoveTo(result, next());
            break;
        case kZRPathCommandLineTo:
            ZRGPathLineTo(result, next());
            break;
        case kZRPathCommandCubicTo: {
            // Each call to next moves on through the points, so the order counts. Separate
            // declarations run left to right, while calls written as arguments could run in any
            // order.
            ZRGPoint c1 = next(), c2 = next(), end = next();
            ZRGPathCubicTo(result, c1, c2, end);
            break;
        }
        case kZRPathCommandQuadraticTo: {
            ZRGPoint control = next(), end = next();
            ZRGPathQuadraticTo(result, control, end);
            break;
        }
        case kZRPathCommandClose:
            ZRGPathCloseSubpath(result);
            break;
        // An unknown command is passed over and takes no points, so the following commands read on
        // from the same place.
        default:
            break;
        }
    }
    return result;
}

void ZRGraphicsContext::DrawPath(ZRPath* path)
{
    ZRGPathRef converted = ConvertPath(path);
    if (converted == nullptr)
        return;
    ZRGContextAddPath(m_context, converted);
    ZRGContextStroke(m_context);
    ZRGPathRelease(converted);
}

void ZRGraphicsContext::FillPath(ZRPath* path, bool evenOdd)
{
    ZRGPathRef converted = ConvertPath(path);
    if (converted == nullptr)
        return;
    // Keeps the even-odd rule from outlasting this path.
    ZRGContextSave(m_context);
    if (evenOdd)
        ZRGContextSetFillRule(m_context, kZRGFillRuleEvenOdd);
    ZRGContextAddPath(m_context, converted);
    ZRGContextFill(m_context);
    ZRGContextRestore(m_context);
    ZRGPathRelease(converted);
}

void ZRGraphicsContext::DrawImage(const ZRImageDrawInfo& info, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh,
                                  int16_t dx, int16_t dy)
{
    // Where the image's own corner falls if its point (sx, sy) is to land on (dx, dy): dx 50 with
    // sx 10 puts the left edge at 40.
    const float left = float(dx - sx), top = float(dy - sy);
    const float width = float(ZRGImageGetWidth(info.image)), height = float(ZRGImageGetHeight(info.image));
    // A scale of 0 stands for none and must become 1, as it is divided by below.
    const float xs = info.xScale == 0 ? 1 : info.xScale, ys = info.yScale == 0 ? 1 : info.yScale;
    const bool hasTransform = (info.flags & kZRImageDrawHasTransform) != 0;
    // Shrinks by the image's scale about its top left corner, which stays in place: at scale 2 an
    // image 200 pixels wide covers 100 units.
    auto scaleAboutOrigin = [&]() {
        if (xs != 1 || ys != 1) {
            ZRGContextTranslateCTM(m_context, left, top);
            ZRGContextScaleCTM(m_context, 1 / xs, 1 / ys);
            ZRGContextTranslateCTM(m_context, -left, -top);
        }
    };
    ZRGContextSave(m_context);
    // Stretching by a centre rectangle needs upright pieces, so an image that is rotated or skewed
    // is drawn whole even if it has one.
    if ((info.flags & kZRImageDrawHasCenterRect) == 0 ||
        (hasTransform && (info.transform.b != 0 || info.transform.c != 0))) {
        if (sx != 0 || sy != 0)
            ClipToRect(ZRRectangle{dx, dy, sw, sh});
        if (hasTransform) {
            // Moving to the image's corner and back makes the transform act about that corner
            // rather than the context's origin.
            ZRGContextTranslateCTM(m_context, left, top);
            ZRGContextConcatCTM(m_context, info.transform);
            ZRGContextTranslateCTM(m_context, -left, -top);
        }
        scaleAboutOrigin();
        ZRGContextDrawImage(m_context, info.image, ZRGRectangle{{left, top}, {width, height}}, info.filter);
        ZRGContextRestore(m_context);
        return;
    }

    ZRGRectangle centre = info.centerRect;
    scaleAboutOrigin();
    // The centre is given in unscaled units, while the pieces are cut in image pixels: at scale 2
    // an x of 10 is pixel 20.
    if (xs != 1 || ys != 1)
        centre = ZRGRectangle{{centre.origin.x * xs, centre.origin.y * ys},
                              {centre.size.width * xs, centre.size.height * ys}};
    // The centre is cut to the image: a script may set one reaching past it, and the pieces would
    // then be read from beyond the image's pixels.
    const float cl = std::clamp(std::floor(centre.origin.x), 0.0f, width);
    const float ct = std::clamp(std::floor(centre.origin.y), 0.0f, height);
    // The lower bound is the left edge found above, so a centre lying outside the image gives an
    // empty middle and never a negative width.
    const float cr = std::clamp(std::ceil(centre.origin.x + centre.size.width), cl, width);
    const float cb = std::clamp(std::ceil(centre.origin.y + centre.size.height), ct, height);
    const float tw = width * (hasTransform ? info.transform.a : 1), th = height * (hasTransform ? info.transform.d : 1);
    // The borders keep their size and the middle takes the rest: an image 30 wide, cut at 10 and
    // 20 and stretched by 3, has a middle of 90 - 10 - 10 = 70.
    ZRGRectangle target{{left + cl, top + ct}, {tw - cl - (width - cr), th - ct - (height - cb)}};
    // The seams between the pieces are put on whole device pixels, where neighbours meet without
    // blending. The borders take up the difference.
    ZRGRectangle c = AlignToDevicePixels(target);
    const float cx = c.origin.x, cy = c.origin.y, cw = c.size.width, ch = c.size.height;
    auto piece = [&](float x, float y, float w, float h, float tx, float ty, float twidth, float theight) {
        ZRGContextDrawRectOfImage(m_context, info.image, ZRGRectangle{{x, y}, {w, h}},
                                  ZRGRectangle{{tx, ty}, {twidth, theight}}, info.filter);
    };
    const float farX = left + tw - cx - cw, farY = top + th - cy - ch;
    // Nine pieces, row by row from the top; each shares its edges with its neighbours, so cx, cy,
    // cw and ch must be the same aligned values in all of them.
    piece(0, 0, cl, ct, left, top, cx - left, cy - top);
    piece(cl, 0, cr - cl, ct, cx, top, cw, cy - top);
    piece(cr, 0, width - cr, ct, cx + cw, top, farX, cy - top);
    piece(0, ct, cl, cb - ct, left, cy, cx - left, ch);
    piece(cl, ct, cr - cl, cb - ct, cx, cy, cw, ch);
    piece(cr, ct, width - cr, cb - ct, cx + cw, cy, farX, ch);
    piece(0, cb, cl, height - cb, left, cy + ch, cx - left, farY);
    piece(cl, cb, cr - cl, height - cb, cx, cy + ch, cw, farY);
    piece(cr, cb, width - cr, height - cb, cx + cw, cy + ch, farX, farY);
    ZRGContextRestore(m_context);
}

// Lends out the context with its state saved, so what the borrower changes is undone by
// UnlockGContext. Each lock needs its unlock, or saves and restores no longer pair up. No
// reference is added.
bool ZRGraphicsContext::LockGContext(ZRGContextRef* out)
{
    ZRGContextSave(m_context);
    *out = m_context;
    return true;
}

void ZRGraphicsContext::UnlockGContext(ZRGContextRef context)
{
    ZRGContextRestore(context);
}

ZRGAffineTransform ZRGraphicsContext::GetDeviceTransform() const
{
    return ZRGContextGetDeviceTransform(m_context);
}

// The constructor takes its background colour from here, so this has to work before there is a
// screen. The fallback has static storage, which keeps the returned reference valid.
const ZRColor& ZRGraphicsContext::GetBlackColor() const
{
    return ZRscreen != nullptr ? ZRscreen->GetBlack() : kBlack;
}

const ZRColor& ZRGraphicsContext::GetWhiteColor() const
{
    return ZRscreen != nullptr ? ZRscreen->GetWhite() : kWhite;
}

const ZRColor& ZRGraphicsContext::GetGrayColor() const
{
    return ZRscreen != nullptr ? ZRscreen->GetGray() : kGray;
}

const ZRColor& ZRGraphicsContext::GetBackgroundColor() const
{
    return ZRscreen != nullptr ? ZRscreen->GetBackground() : kBackground;
}
