// The graphic control: a vector shape (rectangle, rounded rectangle, oval or arc, regular polygon,
// polylines, freehand curve, line, or a box that shows only its name) with its stroke, arrow
// heads, vertex markers, dashes, gradients and label. The point styles (polygon, curve, line)
// keep their vertices in card coordinates and their rectangle follows them, grown by the margins
// that the stroke, the arrows and the markers need; the other styles are given by their rectangle.
// A refit to a new size scales the points from the base taken at the first refit, so repeated
// resizes do not gather rounding. Point lists hold at most 65535 entries; a point whose x is
// -32768 separates polylines.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/control.h"
#include "controls/gradient_fill.h"
#include "controls/graphic_edit_tool.h"
#include "foundation/auto_ref.h"
#include "foundation/types.h"

// The styles as stored in the low three bits of the flags (text and arc are never stored).
enum ZRGraphicStyle : uint32_t {
    kZRGraphicStyleRectangle = 0,
    kZRGraphicStyleRoundRect = 1,
    kZRGraphicStylePolygon = 2,
    kZRGraphicStyleCurve = 3,
    kZRGraphicStyleOval = 4,
    kZRGraphicStyleRegular = 5,
    kZRGraphicStyleLine = 6,
    kZRGraphicStyleText = 7,
    kZRGraphicStyleArc = 8,
};

enum ZRGraphicCapStyle : uint32_t { kZRGraphicCapButt = 1, kZRGraphicCapRound = 2, kZRGraphicCapSquare = 3 };
enum ZRGraphicJoinStyle : uint32_t { kZRGraphicJoinRound = 0, kZRGraphicJoinMiter = 1, kZRGraphicJoinBevel = 2 };
enum ZRGraphicFillRule : uint32_t { kZRGraphicFillNone = 0, kZRGraphicFillNonZero = 1, kZRGraphicFillEvenOdd = 2 };

// Flag bits of a graphic.
constexpr uint32_t kZRGraphicFlagStyle = 0x7;
constexpr uint32_t kZRGraphicFlagFilled = 0x40;
constexpr uint32_t kZRGraphicFlagLabelCentred = 0x200;
constexpr uint32_t kZRGraphicFlagLabelRight = 0x400;
constexpr uint32_t kZRGraphicFlagRoundCaps = 0x4000;
constexpr uint32_t kZRGraphicFlagJoinRound = 0x8000;
constexpr uint32_t kZRGraphicFlagJoinMiter = 0x10000;
constexpr uint32_t kZRGraphicFlagMarkerDrawn = 0x20000;
constexpr uint32_t kZRGraphicFlagMarkerFilled = 0x40000;
constexpr uint32_t kZRGraphicFlagDontResize = 0x80000;
constexpr uint32_t kZRGraphicFlagHasDashes = 0x100000;
constexpr uint32_t kZRGraphicFlagStartArrow = 0x200000;
constexpr uint32_t kZRGraphicFlagEndArrow = 0x400000;
constexpr uint32_t kZRGraphicFlagShowName = 0x800000;
constexpr uint32_t kZRGraphicFlagAntialiased = 1u << 24;
constexpr uint32_t kZRGraphicFlagHasLabel = 1u << 25;
constexpr uint32_t kZRGraphicFlagSquareCaps = 1u << 26;
constexpr uint32_t kZRGraphicFlagFillNone = 1u << 28;
constexpr uint32_t kZRGraphicFlagFillNonZero = 1u << 29;

// State bit of a polygon, curve or line being drawn out point by point with the graphic tool.
constexpr uint32_t kZRGraphicStateCollecting = 0x2000;
// Where the segment being drawn out starts, for the Shift key's snapping of its direction.
extern ZRPoint ZRcreationstart;

// The most entries a point list holds.
constexpr uint32_t kZRGraphicMaxPoints = 65535;
constexpr float kZRGraphicDefaultMiterLimit = 10.0f;

class ZRGraphic : public ZRControl {
public:
    ZRGraphic();
    // Copies the shape, the label and both gradients (without their recorded relative points);
    // the caches and the refit base start empty.
    ZRGraphic(const ZRGraphic& source);
    ~ZRGraphic() override;

    ZRObjectType GetType() const override { return kZRObjectTypeGraphic; }
    const char* GetTypeName() const override { return "graphic"; }
    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    const ZRPropertyTable* GetPropertyTable() const override;
    ZRControl* Clone() const override;
    // Takes the new rectangle: points and gradients follow it (moved, or scaled from the base).
    void SetRect(const ZRRectangle& rect) override;
    // Setting a colour or pattern of the stroke (slot 0) ends the stroke gradient, of the fill
    // (slot 1) the fill gradient.
    void SetColorSlotProperty(ZRExecContext& context, uint32_t partId, uint32_t slot,
                              const ZRInterfaceNamedColor& color) override;
    void SetPatternSlotProperty(ZRExecContext& context, uint32_t partId, uint32_t slot,
                                const uint32_t* pattern) override;

    // Tag 18, the common record, angle and line size, the style's fields, the dashes, the label,
    // then the custom property sets; the extended block holds the miter limit, the gradients and
    // the margins when they differ from the defaults.
    ZRIOStatus Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version) override;
    ZRIOStatus SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version) override;
    ZRIOStatus Load(ZRIOHandle* handle, uint32_t version) override;
    ZRIOStatus LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length) override;

    // --- Geometry (controls/graphic_geometry.cpp).
    // The graphic's rectangle around a geometry rectangle, and back.
    ZRRectangle GetOuterRect(const ZRRectangle& geometry) const;
    ZRRectangle GetInnerRect(const ZRRectangle& rect) const;
    // The rectangle from the points' bounding box (point styles without "dontresize").
    void ComputeRect();
    // Closes every open polyline of a polygon-style list by repeating its first point; false,
    // with the list unchanged, when it would grow past 65535 entries or memory runs out.
    bool ClosePolygons(std::vector<ZRPoint>& points);
    // Mirror the refit base (and the gradients' recorded points) across the base's width or
    // height; the points follow at the next SetRect.
    void FlipHorizontal() override;
    void FlipVertical() override;
    // The outline of a regular polygon: polySides + 1 points, the last repeating the first.
    std::vector<ZRPoint> ComputeRegularPoints() const;
    // The outline of any style as "the effective points" gives it; false when memory runs out.
    bool GetEffectivePoints(std::vector<ZRPoint>& out) const;
    // Moves one vertex; with recompute, refits the rectangle and redraws.
    void SetPointAt(uint32_t index, int16_t x, int16_t y, bool recompute);
    // Whether the test rectangle (often 1 x 1 at the mouse) touches the shape: any overlap of a
    // large test or of a selected graphic; else the stroke band, the filled area or the oval's ring.
    bool IntersectsRect(const ZRRectangle& test) override;
    // How far the arrow heads reach past their end points.
    uint16_t GetArrowExtent() const;
    // Grows or keeps the gradient's points with the graphic going to the new rectangle.
    void FitGradient(ZRGradientFill& gradient, const ZRRectangle& rect);

    ZRGraphicStyle GetStyle() const { return ZRGraphicStyle(GetFlags() & kZRGraphicFlagStyle); }
    bool IsPointStyle() const;
    ZRGraphicCapStyle GetCapStyle() const;
    ZRGraphicJoinStyle GetJoinStyle() const;
    ZRGraphicFillRule GetFillRule() const;
    void StoreCapStyle(ZRGraphicCapStyle style);
    void StoreJoinStyle(ZRGraphicJoinStyle style);
    void StoreFillRule(ZRGraphicFillRule rule);

    const std::vector<ZRPoint>& GetPoints() const { return m_points; }
    const std::vector<ZRPoint>& GetMarkerPoints() const { return m_markerPoints; }
    const std::vector<uint8_t>& GetDashes() const { return m_dashes; }
    ZRStringRef GetLabel() const { return m_label.Get(); }
    const ZRGradientFill* GetFillGradient() const { return m_fillGradient.get(); }
    const ZRGradientFill* GetStrokeGradient() const { return m_strokeGradient.get(); }
    uint16_t GetLineSize() const { return m_lineSize; }
    float GetMiterLimit() const { return m_miterLimit; }

    // --- Mouse and edit tools (controls/graphic_mouse.cpp). An edit tool is offered every press,
    // move and release first. A polygon, curve or line made with the graphic tool is drawn out
    // point by point: a line follows the mouse with its second point, a curve collects every
    // position, and a polygon takes a vertex a click until a click on its first vertex or a
    // double click.
    bool MouseMove(int16_t x, int16_t y) override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool MouseDoubleDown(uint16_t button) override;
    bool MouseDoubleUp(uint16_t button) override;
    // The control's selection, then the edit tool's handles.
    void DrawSelection(ZRContext& context, const ZRRectangle& dirty) override;
    // Installs the tool of the mode, replacing or removing the current one; a gradient mode without
    // that gradient installs none.
    void SetEditMode(ZRGraphicEditMode mode);
    ZRGraphicEditMode GetEditMode() const;
    ZRGraphicEditTool* GetEditTool() const { return m_editTool.get(); }
    // Marks the rectangle (card coordinates) for redraw on the stack's current card when open.
    void InvalidateOnCard(const ZRRectangle& rect);
    // Marks the edit tool's handles for redraw, when there is a tool.
    void RedrawEditTool();

    // --- Property bodies (controls/graphic_properties.cpp). Each ends with a redraw of the area
    // the graphic had before the change and has now.
    void SetStyleProperty(ZRGraphicStyle style);
    // The stroke width (its low 16 bits) and the miter limit (never below 1); the rectangle follows.
    void SetLineSizeProperty(int32_t size);
    void SetMiterLimitProperty(double limit);
    // False (error 896) when a filled polygon's polylines cannot be closed; nothing changes.
    bool SetPoints(const ZRPoint* points, uint32_t count, bool relative);
    bool SetMarkerPoints(const ZRPoint* points, uint32_t count);
    // False (error 233) for a value above 255 or below 0; nothing changes.
    bool SetDashes(const int32_t* values, uint32_t count);
    bool SetFilledProperty(bool on);
    bool SetMarkerFilledProperty(bool on);
    void SetLabel(ZRStringRef label);
    // The gradient of the fill (true) or the stroke, and its slot.
    std::unique_ptr<ZRGradientFill>& GradientSlot(bool fill) { return fill ? m_fillGradient : m_strokeGradient; }

    // --- Drawing (controls/graphic_drawing.cpp).
    // Fill, stroke, markers, label and border, in that order, inside the graphic's layer.
    void Draw(ZRContext& context, const ZRRectangle& dirty, bool isolated, bool sprite) override;
    // The runs between gap markers stroked as connected lines (a run of one point as a dot), and
    // filled: as one path under the nonzero and evenodd rules when antialiased, else each run
    // that is no straight line as a polygon by itself.
    void StrokePoints(ZRContext& context, const ZRPoint* points, uint32_t count);
    void FillPoints(ZRContext& context, const ZRPoint* points, uint32_t count);
    // An arrow head at to, pointing away from from: a triangle reaching the arrow extent past to
    // and back from it at 135 degrees on either side, filled in the current colour.
    void DrawArrow(ZRContext& context, ZRPoint from, ZRPoint to);

private:
    friend struct ZRGraphicProperties;

    void DrawLabel(ZRContext& context, const ZRRectangle& r);
    // One line of the label at (x, baseline y), width pixels wide, underlined or struck out as the
    // text style says.
    static void DrawLabelLine(ZRContext& context, int32_t x, int32_t y, ZRStringRef text, ZRRange line, ZRFont* font,
                              int32_t width, uint16_t style);
    // Ends drawing out: a polygon lets the mouse go.
    void EndDrawingOut();
    // Removes the fill (true) or stroke gradient, redrawing the handles of a tool on it.
    void DropGradient(bool fill);

    // After a change: redraws the old and the new area and lets an owning group refit.
    void Redraw(const ZRRectangle& before);
    // The stroke margin of GetOuterRect for the current style (0 when there is no stroke).
    int32_t StrokeMargin() const;
    // Keeps the Unicode mark of the text flags in step with the label, so that a stack file's font
    // table, gathered before the records are written, knows the label needs Unicode.
    void MarkUnicodeLabel();
    // Drops the refit base.
    void DropResizeBase()
    {
        m_resizeBase.clear();
        m_hasResizeBase = false;
    }

    uint16_t m_lineSize = 1;
    uint16_t m_angle = 0;
    uint16_t m_startAngle = 0;
    uint16_t m_arcAngle = 360;
    uint16_t m_roundRadius = 15;
    uint16_t m_arrowSize = 3;
    uint16_t m_polySides = 4;
    uint16_t m_markerLineSize = 1;
    float m_miterLimit = kZRGraphicDefaultMiterLimit;
    std::vector<uint8_t> m_dashes;
    std::vector<ZRPoint> m_points;
    std::vector<ZRPoint> m_markerPoints;
    std::vector<ZRPoint> m_resizeBase;
    bool m_hasResizeBase = false;
    ZRRectangle m_resizeBaseRect{0, 0, 0, 0};
    ZRAutoRef<ZRStringRef> m_label;
    std::unique_ptr<ZRGradientFill> m_fillGradient;
    std::unique_ptr<ZRGradientFill> m_strokeGradient;
    std::unique_ptr<ZRGraphicEditTool> m_editTool;
    // The most points the graphic being drawn out may collect.
    uint32_t m_drawingRoom = 0;
};

// The graphic's property table.
extern const ZRPropertyTable kZRGraphicPropertyTable;
