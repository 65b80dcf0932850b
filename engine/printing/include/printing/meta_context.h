// The meta context: a drawing context that records what a card draws as a tree of marks (lines,
// polygons, text, rectangles, arcs, images, paths, links, and groups for layers), each with the
// clip in force and the stroke, fill and background states it was drawn with, for a print device
// to replay onto a page later. Runs of marks drawn with unchanged settings share one state
// record; a setter that would change a record a mark holds makes a fresh one instead. Layers
// drawn in plain ink at full opacity make no group of their own. What the card lends (fonts)
// must outlive the replay, which follows the drawing at once; patterns, paths and images are
// retained. Engine thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "render/bitmap_effects.h"
#include "render/context.h"

enum ZRMarkKind : uint32_t {
    kZRMarkLine = 1,
    kZRMarkPolygon = 2,
    kZRMarkText = 3,
    kZRMarkRectangle = 4,
    kZRMarkRoundRectangle = 5,
    kZRMarkArc = 6,
    kZRMarkImage = 7,
    kZRMarkGroup = 11,
    kZRMarkLink = 12,
    kZRMarkPath = 13,
};

struct ZRMarkStroke {
    uint16_t width = 0, style = 0, cap = kZRCapStyleButt, join = kZRJoinStyleBevel;
    double miterLimit = 10.0;
    uint16_t dashOffset = 0;
    std::vector<uint8_t> dashes;
    bool shared = false;
};

struct ZRMarkFill {
    ZRMarkFill() = default;
    // A copy holds a reference of its own to the pattern.
    ZRMarkFill(const ZRMarkFill& other);
    ZRMarkFill& operator=(const ZRMarkFill&) = delete;
    ~ZRMarkFill();
    // Holds pattern (none for null) in place of the one held before.
    void SetPattern(ZRPattern* pattern);

    ZRColor color{};
    uint16_t style = kZRFillStyleSolid;
    ZRPattern* pattern = nullptr;  // retained
    int16_t originX = 0, originY = 0;
    bool hasGradient = false;
    ZRGradientSettings gradient{};
    std::vector<uint32_t> stopOffsets, stopColors;
    bool shared = false;
};

struct ZRMark {
    ZRMark() = default;
    ~ZRMark();
    ZRMark(const ZRMark&) = delete;
    ZRMark& operator=(const ZRMark&) = delete;

    ZRMarkKind kind = kZRMarkLine;
    ZRRectangle clip{};
    std::shared_ptr<ZRMarkStroke> stroke;
    std::shared_ptr<ZRMarkFill> fill;
    std::shared_ptr<ZRMarkFill> background;  // text drawn over its own background
    ZRRectangle rect{};
    uint16_t radius = 0, inset = 0, start = 0, angle = 0;
    bool closed = false;
    std::vector<ZRPoint> points;
    // Text: its characters, font (borrowed) and baseline origin; a link: its target.
    ZRStringRef text = nullptr;
    ZRFont* font = nullptr;
    float x = 0;
    int16_t y = 0;
    // Image: the caller's description with its image retained, and the six numbers.
    ZRImageDrawInfo image{};
    int16_t sx = 0, sy = 0, dx = 0, dy = 0;
    uint16_t sw = 0, sh = 0;
    ZRPath* path = nullptr;  // retained
    bool evenOdd = false;
    // Group.
    uint8_t opacity = 255;
    ZRInk ink = kZRInkSrcCopy;
    bool hasEffects = false;
    ZRBitmapEffects effects{};
    ZRRectangle effectArea{};
    std::vector<std::unique_ptr<ZRMark>> children;
};

class ZRGraphicsContext;

// A link recorded in a card area: its target (borrowed from the mark) and the part of its
// rectangle that shows, inside its own clip and those of the groups around it.
struct ZRMetaLink {
    ZRStringRef target;
    ZRRectangle area;
};

class ZRMetaContext : public ZRContext {
public:
    // A context recording inside area, which is its first clip and the root group's.
    explicit ZRMetaContext(const ZRRectangle& area);
    ~ZRMetaContext() override;

    // The root group: every mark recorded, in drawing order.
    const ZRMark& GetRoot() const { return *m_root; }
    // Draws every mark into the target, in its coordinates (the caller sets the transform).
    void Replay(ZRContext& target) const;
    // Draws one mark (a group with its children) into the target within clip.
    static void ReplayMarkInto(ZRContext& target, const ZRMark& mark, const ZRRectangle& clip);
    // Draws every mark onto a page whose transform maps the recorded area onto its place: shapes,
    // text and images stay what they are, and each group (opacity, ink, effects) is drawn as a
    // raster of rasterScale pixels per unit of the area, so that it does not print at the
    // page's own coarse resolution.
    void ReplayOntoPage(ZRGContextRef page, float rasterScale) const;
    // The links recorded, in drawing order, each with some area showing; false when memory ran
    // out (nothing pending).
    bool GetLinks(std::vector<ZRMetaLink>* links) const;

    void BeginLayer(bool isolate) override;
    bool BeginLayerWithEffects(const ZRBitmapEffects& effects, const ZRRectangle& shape) override;
    void EndLayer() override;
    ZRContextType GetType() const override { return kZRContextTypePrint; }
    bool SetOpaqueMode(bool) override { return false; }
    void PrepareForPrinting() override {}
    void Save() override;
    void Restore() override;
    void ClipToRect(const ZRRectangle& rect) override;
    void SetClip(const ZRRectangle& rect) override { m_clip = rect; }
    ZRRectangle GetClip() const override { return m_clip; }
    void ClearClip() override;
    void SetOrigin(int16_t, int16_t) override {}
    void ClearOrigin() override {}
    void SetQuality(uint8_t) override {}
    void SetInk(ZRInk ink) override { m_ink = ink; }
    ZRInk GetInk() const override { return m_ink; }
    void SetOpacity(uint8_t opacity) override { m_opacity = opacity; }
    uint8_t GetOpacity() const override { return m_opacity; }
    void SetForeground(const ZRColor& color) override;
    void SetBackground(const ZRColor& color) override;
    void SetDashes(uint16_t offset, const uint8_t* dashes, uint16_t count) override;
    void SetFillStyle(uint16_t style, ZRPattern* pattern, int16_t x, int16_t y) override;
    void GetFillStyle(uint16_t* style, ZRPattern** pattern, int16_t* x, int16_t* y) const override;
    void SetLineAttributes(uint16_t width, uint16_t lineStyle, uint16_t capStyle, uint16_t joinStyle) override;
    void GetLineAttributes(uint16_t* width, uint16_t* lineStyle, uint16_t* capStyle,
                           uint16_t* joinStyle) const override;
    void SetMiterLimit(double limit) override;
    void GetMiterLimit(double* limit) const override;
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
    void DrawLink(ZRStringRef target, const ZRRectangle& region) override;
    void ApplyWindowShape(const void*, uint32_t, uint32_t) override {}
    bool DrawTheme(uint32_t, const void*) override { return false; }
    bool LockGContext(ZRGContextRef* out) override;
    void UnlockGContext(ZRGContextRef context) override;
    ZRGAffineTransform GetDeviceTransform() const override { return ZRGAffineTransform{1, 0, 0, 1, 0, 0}; }
    ZRGRegionRef ComputeMaskRegion() override { return nullptr; }
    void Clear(const ZRRectangle*) override {}
    uint16_t GetDepth() const override { return 32; }
    const ZRColor& GetBlackColor() const override;
    const ZRColor& GetWhiteColor() const override;
    const ZRColor& GetGrayColor() const override;
    const ZRColor& GetBackgroundColor() const override;

private:
    struct GroupNode {
        ZRMark* group;
        uint32_t nesting;
    };
    // The mark appended to the innermost group with the states it asks for; null when memory
    // ran out (nothing is recorded then).
    ZRMark* Append(ZRMarkKind kind, bool stroke, bool fill);
    ZRMarkStroke& WritableStroke();
    ZRMarkFill& WritableFill(std::shared_ptr<ZRMarkFill>& slot);
    uint16_t Inset(bool inside) const;
    // Draws a mark onto the page: a group that adds nothing to its marks as those marks, another
    // group as a raster. rootIndex is the place among the root's marks of the mark or of the
    // group that holds it.
    void DrawOntoPage(ZRGraphicsContext& target, ZRGContextRef page, const ZRMark& mark, const ZRRectangle& clip,
                      float rasterScale, size_t rootIndex) const;
    // Draws a group onto the page as a raster; false when none could be made.
    bool RasteriseGroup(ZRGContextRef page, const ZRMark& group, const ZRRectangle& clip, float rasterScale,
                        size_t rootIndex) const;
    ZRMark* AppendShape(ZRMarkKind kind, const ZRRectangle& rect, bool stroke, bool inside);

    std::unique_ptr<ZRMark> m_root;
    std::vector<GroupNode> m_groups;
    std::vector<ZRRectangle> m_clips;
    ZRRectangle m_clip;
    ZRInk m_ink = kZRInkSrcCopy;
    uint8_t m_opacity = 255;
    std::shared_ptr<ZRMarkStroke> m_stroke;
    std::shared_ptr<ZRMarkFill> m_fill;
    std::shared_ptr<ZRMarkFill> m_background;
    ZRGContextRef m_locked = nullptr;
    ZRRectangle m_lockedArea{};
    float m_lockedScale = 1;  // pixels of the locked context per unit of the card
};
