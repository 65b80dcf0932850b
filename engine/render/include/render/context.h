// The engine's drawing context: the one interface through which cards, controls and stacks draw,
// in engine units (16-bit integer rectangles and points, 16-bit colours, ink codes, line and fill
// styles). Its operations keep a fixed order that every implementation follows; the on-screen
// implementation over the graphics layer is ZRGraphicsContext (render/graphics_context.h).
#pragma once
#include <cstdint>

#include "foundation/types.h"
#include "graphics/context.h"
#include "graphics/surface_combiners.h"
#include "objects/color.h"
#include "objects/rectangle.h"

class ZRPath;
struct ZRFont;
struct ZRPattern;
struct ZRBitmapEffects;

// What GetType answers: drawing for the screen, an object snapshot, a print context.
enum ZRContextType : uint32_t {
    kZRContextTypeScreen = 0,
    kZRContextTypeSnapshot = 1,
    kZRContextTypePrint = 2,
};

// The fill styles a context interprets: a solid colour, a tiled pattern, and two stippled ones.
enum ZRFillStyle : uint16_t {
    kZRFillStyleSolid = 0,
    kZRFillStyleTiled = 1,
    kZRFillStyleStippled = 2,
    kZRFillStyleOpaqueStippled = 3,
};

// Line styles, cap styles and join styles as objects store them.
constexpr uint16_t kZRLineStyleSolid = 0;
constexpr uint16_t kZRLineStyleDashed = 1;
constexpr uint16_t kZRCapStyleButt = 1;
constexpr uint16_t kZRCapStyleRound = 2;
constexpr uint16_t kZRCapStyleSquare = 3;
// Bits of the stored cap word that belong to the caller (arrow heads of graphics).
constexpr uint16_t kZRCapStyleCallerBits = 0xC;
constexpr uint16_t kZRJoinStyleRound = 0;
constexpr uint16_t kZRJoinStyleMiter = 1;
constexpr uint16_t kZRJoinStyleBevel = 2;

// A gradient handed to SetGradient. The kind word holds the gradient kind in bits 0-3 (0 none,
// 3 linear ... 9 sqrtxy), the quality in bits 4-5, mirror in bit 6 and wrap in bit 7; each stop
// is {offset 0..65535, colour 0xAARRGGBB}.
struct ZRGradientSettings {
    uint32_t kind;
    uint8_t repeat;
    int16_t originX, originY;
    int16_t primaryX, primaryY;
    int16_t secondaryX, secondaryY;
    uint8_t stopCount;
    const uint32_t* stopOffsets;
    const uint32_t* stopColors;
};

// An image handed to DrawImage: flags (bit 0 a transform is given, bit 1 a centre rectangle is
// given), the transform, the centre rectangle in the image's logical units, the filter, the
// pixel density along each axis (0 reads as 1) and the image itself (borrowed).
constexpr uint32_t kZRImageDrawHasTransform = 1;
constexpr uint32_t kZRImageDrawHasCenterRect = 2;
struct ZRImageDrawInfo {
    uint32_t flags;
    ZRGAffineTransform transform;
    ZRGRectangle centerRect;
    ZRGImageFilter filter;
    float xScale;
    float yScale;
    ZRGImageRef image;
};

struct ZRLineSegment {
    int16_t x1, y1, x2, y2;
};

class ZRContext {
public:
    virtual ~ZRContext() = default;

    // Layers: drawing between BeginLayer and EndLayer is composited onto what lies below as one
    // image. BeginLayerWithEffects adds the object's bitmap effects around shape.
    virtual void BeginLayer(bool isolate) = 0;
    virtual bool BeginLayerWithEffects(const ZRBitmapEffects& effects, const ZRRectangle& shape) = 0;
    virtual void EndLayer() = 0;
    virtual ZRContextType GetType() const = 0;
    // Groups and opaque fields set it around their content; the answer is the value to restore.
    virtual bool SetOpaqueMode(bool opaque) = 0;
    virtual void PrepareForPrinting() = 0;

    virtual void Save() = 0;
    virtual void Restore() = 0;
    virtual void ClipToRect(const ZRRectangle& rect) = 0;
    // Replaces the clip by the rectangle widened to whole device pixels.
    virtual void SetClip(const ZRRectangle& rect) = 0;
    virtual ZRRectangle GetClip() const = 0;
    virtual void ClearClip() = 0;
    virtual void SetOrigin(int16_t x, int16_t y) = 0;
    virtual void ClearOrigin() = 0;
    // 1 asks for antialiased edges, anything else for aliased ones.
    virtual void SetQuality(uint8_t quality) = 0;

    virtual void SetInk(ZRInk ink) = 0;
    virtual ZRInk GetInk() const = 0;
    virtual void SetOpacity(uint8_t opacity) = 0;
    virtual uint8_t GetOpacity() const = 0;
    virtual void SetForeground(const ZRColor& color) = 0;
    virtual void SetBackground(const ZRColor& color) = 0;
    // Lengths of 0 are stored as 0.01, so that a dash pattern never collapses.
    virtual void SetDashes(uint16_t offset, const uint8_t* dashes, uint16_t count) = 0;
    virtual void SetFillStyle(uint16_t style, ZRPattern* pattern, int16_t x, int16_t y) = 0;
    virtual void GetFillStyle(uint16_t* style, ZRPattern** pattern, int16_t* x, int16_t* y) const = 0;
    virtual void SetLineAttributes(uint16_t width, uint16_t lineStyle, uint16_t capStyle, uint16_t joinStyle) = 0;
    virtual void GetLineAttributes(uint16_t* width, uint16_t* lineStyle, uint16_t* capStyle,
                                   uint16_t* joinStyle) const = 0;
    virtual void SetMiterLimit(double limit) = 0;
    virtual void GetMiterLimit(double* limit) const = 0;
    virtual void SetGradient(const ZRGradientSettings* settings) = 0;

    // Lines fall on pixel centres; DrawSegments strokes at the integer coordinates.
    virtual void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) = 0;
    virtual void DrawLines(const ZRPoint* points, uint16_t count, bool closed) = 0;
    virtual void DrawSegments(const ZRLineSegment* segments, uint16_t count) = 0;
    virtual void DrawText(float x, int16_t y, ZRStringRef text, ZRFont* font, bool image, bool split,
                          bool rightToLeft) = 0;
    // The run's baseline is at y; with image its box is first filled in the background colour.
    virtual void DrawTextSubstring(float x, int16_t y, ZRStringRef text, ZRRange range, ZRFont* font, bool image,
                                   bool split, bool rightToLeft) = 0;
    // With inside, strokes lie within the rectangle and fills are inset by half the line width.
    virtual void DrawRect(const ZRRectangle& rect, bool inside) = 0;
    virtual void FillRect(const ZRRectangle& rect, bool inside) = 0;
    virtual void FillRects(const ZRRectangle* rects, uint16_t count) = 0;
    virtual void FillPolygon(const ZRPoint* points, uint16_t count) = 0;
    virtual void DrawRoundRect(const ZRRectangle& rect, uint16_t radius, bool inside) = 0;
    virtual void FillRoundRect(const ZRRectangle& rect, uint16_t radius, bool inside) = 0;
    // Angles in degrees, counter-clockwise from three o'clock.
    virtual void DrawArc(const ZRRectangle& rect, uint16_t start, uint16_t angle, bool inside) = 0;
    virtual void DrawSegment(const ZRRectangle& rect, uint16_t start, uint16_t angle, bool inside) = 0;
    virtual void FillArc(const ZRRectangle& rect, uint16_t start, uint16_t angle, bool inside) = 0;
    virtual void DrawPath(ZRPath* path) = 0;
    virtual void FillPath(ZRPath* path, bool evenOdd) = 0;
    virtual void DrawPicture(const uint8_t* data, uint32_t length, bool embed, const ZRRectangle& destination,
                             const ZRRectangle& clip) = 0;
    virtual void ReservedOperation() = 0;
    // Draws the part (sx, sy, sw, sh) of the image with that part's top-left at (dx, dy).
    virtual void DrawImage(const ZRImageDrawInfo& info, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh, int16_t dx,
                           int16_t dy) = 0;
    virtual void DrawLink(ZRStringRef target, const ZRRectangle& region) = 0;
    virtual void ApplyWindowShape(const void* shape, uint32_t width, uint32_t height) = 0;
    // Native theme parts; this platform has no native theme, so nothing is drawn (false).
    virtual bool DrawTheme(uint32_t partType, const void* info) = 0;
    // Direct access to the graphics layer, balanced by UnlockGContext.
    virtual bool LockGContext(ZRGContextRef* out) = 0;
    virtual void UnlockGContext(ZRGContextRef context) = 0;
    virtual ZRGAffineTransform GetDeviceTransform() const = 0;
    // A region covering what was drawn (the caller's), or null.
    virtual ZRGRegionRef ComputeMaskRegion() = 0;
    virtual void Clear(const ZRRectangle* area) = 0;
    virtual uint16_t GetDepth() const = 0;
    virtual const ZRColor& GetBlackColor() const = 0;
    virtual const ZRColor& GetWhiteColor() const = 0;
    virtual const ZRColor& GetGrayColor() const = 0;
    virtual const ZRColor& GetBackgroundColor() const = 0;
};

// The graphics-layer blend mode that draws an ink; codes of 50 and above draw as source over.
ZRGBlendMode ZRInkToBlendMode(uint32_t ink);

// The engine rectangle of a float rectangle: its integer bounds, the origin clamped to
// -32768..32767 and the size to 0..65535.
ZRRectangle ZRRectangleFromGRectangle(ZRGRectangle rect);
// The engine rectangle as floats.
inline ZRGRectangle ZRRectangleToGRectangle(const ZRRectangle& rect)
{
    return ZRGRectangle{{float(rect.x), float(rect.y)}, {float(rect.width), float(rect.height)}};
}
