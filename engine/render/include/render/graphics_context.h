// The drawing context over a graphics-layer context: the context of every on-screen redraw and,
// as ZRSnapshotContext, of object snapshots. It records the ink, opacity and line and fill
// settings it was given (the Get operations report those, not the graphics context's state), and
// turns the engine's integer shapes into graphics-layer paths on a half-pixel grid, so that
// hairlines fall on pixel centres.
#pragma once
#include <cstdint>
#include <vector>

#include "render/context.h"

class ZRGraphicsContext : public ZRContext {
public:
    // Wraps the context, holding one reference to it for its lifetime.
    explicit ZRGraphicsContext(ZRGContextRef context);
    ~ZRGraphicsContext() override;
    ZRGraphicsContext(const ZRGraphicsContext&) = delete;
    ZRGraphicsContext& operator=(const ZRGraphicsContext&) = delete;

    // A drawing context over new pixels of width x height, or over the caller's pixels (which
    // must outlive it); null, with an error pending, when the graphics context cannot be made.
    static ZRGraphicsContext* Create(uint32_t width, uint32_t height, bool hasAlpha);
    static ZRGraphicsContext* CreateWithPixels(uint32_t width, uint32_t height, uint32_t stride, void* pixels,
                                               bool hasAlpha);

    void BeginLayer(bool isolate) override;
    bool BeginLayerWithEffects(const ZRBitmapEffects& effects, const ZRRectangle& shape) override;
    void EndLayer() override;
    ZRContextType GetType() const override { return kZRContextTypeScreen; }
    bool SetOpaqueMode(bool) override { return true; }
    void PrepareForPrinting() override {}

    void Save() override;
    void Restore() override;
    void ClipToRect(const ZRRectangle& rect) override;
    void SetClip(const ZRRectangle& rect) override;
    ZRRectangle GetClip() const override;
    void ClearClip() override {}
    void SetOrigin(int16_t x, int16_t y) override;
    void ClearOrigin() override;
    void SetQuality(uint8_t quality) override;

    void SetInk(ZRInk ink) override;
    ZRInk GetInk() const override { return m_ink; }
    void SetOpacity(uint8_t opacity) override;
    uint8_t GetOpacity() const override { return m_opacity; }
    void SetForeground(const ZRColor& color) override;
    void SetBackground(const ZRColor& color) override { m_background = color; }
    void SetDashes(uint16_t offset, const uint8_t* dashes, uint16_t count) override;
    void SetFillStyle(uint16_t style, ZRPattern* pattern, int16_t x, int16_t y) override;
    void GetFillStyle(uint16_t* style, ZRPattern** pattern, int16_t* x, int16_t* y) const override;
    void SetLineAttributes(uint16_t width, uint16_t lineStyle, uint16_t capStyle, uint16_t joinStyle) override;
    void GetLineAttributes(uint16_t* width, uint16_t* lineStyle, uint16_t* capStyle,
                           uint16_t* joinStyle) const override;
    void SetMiterLimit(double limit) override;
    void GetMiterLimit(double* limit) const override { *limit = m_miterLimit; }
    void SetGradient(const ZRGradientSettings* settings) override;

    void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) override;
    void DrawLines(const ZRPoint* points, uint16_t count, bool closed) override;
    void DrawSegments(const ZRLineSegment* segments, uint16_t count) override;
    void DrawText(float x, int16_t y, ZRStringRef text, ZRFont* font, bool image, bool split,
                  bool rightToLeft) override;
    void DrawTextSubstring(float x, int16_t y, ZRStringRef text, ZRRange range, ZRFont* font, bool image, bool split,
                           bool rightToLeft) override;
    void DrawRect(const ZRRectangle& rect, bool inside) override;
    void FillRect(const ZRRectangle& rect, bool inside) override;
    void FillRects(const ZRRectangle* rects, uint16_t count) override;
    void FillPolygon(const ZRPoint* points, uint16_t count) override;
    void DrawRoundRect(const ZRRectangle& rect, uint16_t radius, bool inside) override;
    void FillRoundRect(const ZRRectangle& rect, uint16_t radius, bool inside) override;
    void DrawArc(const ZRRectangle& rect, uint16_t start, uint16_t angle, bool inside) override;
    void DrawSegment(const ZRRectangle& rect, uint16_t start, uint16_t angle, bool inside) override;
    void FillArc(const ZRRectangle& rect, uint16_t start, uint16_t angle, bool inside) override;
    void DrawPath(ZRPath* path) override;
    void FillPath(ZRPath* path, bool evenOdd) override;
    void DrawPicture(const uint8_t*, uint32_t, bool, const ZRRectangle&, const ZRRectangle&) override {}
    void ReservedOperation() override {}
    void DrawImage(const ZRImageDrawInfo& info, int16_t sx, int16_t sy, uint16_t sw, uint16_t sh, int16_t dx,
                   int16_t dy) override;
    void DrawLink(ZRStringRef, const ZRRectangle&) override {}
    void ApplyWindowShape(const void*, uint32_t, uint32_t) override {}
    bool DrawTheme(uint32_t, const void*) override { return false; }
    bool LockGContext(ZRGContextRef* out) override;
    void UnlockGContext(ZRGContextRef context) override;
    ZRGAffineTransform GetDeviceTransform() const override;
    ZRGRegionRef ComputeMaskRegion() override { return nullptr; }
    void Clear(const ZRRectangle*) override {}
    uint16_t GetDepth() const override { return 32; }
    const ZRColor& GetBlackColor() const override;
    const ZRColor& GetWhiteColor() const override;
    const ZRColor& GetGrayColor() const override;
    const ZRColor& GetBackgroundColor() const override;

    // The wrapped graphics context, without a reference for the caller.
    ZRGContextRef GetGContext() const { return m_context; }

private:
    enum class ArcKind { kArc, kSegment };
    // The stroke and fill insets of the rectangle operations.
    float StrokeInset(bool inside) const;
    float FillInset(bool inside) const;
    void AddRoundRect(const ZRRectangle& rect, uint16_t radius, float inset);
    // False when the arc is empty and nothing was added.
    bool AddArc(const ZRRectangle& rect, uint16_t start, uint16_t angle, float inset, ArcKind kind);
    // The rectangle mapped to device space, widened to whole device pixels and mapped back.
    ZRGRectangle AlignToDevicePixels(ZRGRectangle rect) const;
    // The engine path as a graphics path on the half-pixel grid; null when it cannot be made.
    static ZRGPathRef ConvertPath(ZRPath* path);

    ZRGContextRef m_context;
    ZRColor m_background;
    ZRInk m_ink = kZRInkSrcCopy;
    uint8_t m_opacity = 255;
    int16_t m_patternX = 0;
    int16_t m_patternY = 0;
    ZRPattern* m_pattern = nullptr;  // one reference
    uint16_t m_fillStyle = kZRFillStyleSolid;
    uint16_t m_lineWidth = 0;
    uint16_t m_lineStyle = kZRLineStyleSolid;
    uint16_t m_capStyle = kZRCapStyleButt;
    uint16_t m_joinStyle = kZRJoinStyleBevel;
    double m_miterLimit = 0;
    float m_dashOffset = 0;
    std::vector<float> m_dashes;
    bool m_fixedAntialias = false;
};

// A drawing context for object snapshots: it differs from the screen's only in its type.
class ZRSnapshotContext : public ZRGraphicsContext {
public:
    using ZRGraphicsContext::ZRGraphicsContext;
    ZRContextType GetType() const override { return kZRContextTypeSnapshot; }
};
