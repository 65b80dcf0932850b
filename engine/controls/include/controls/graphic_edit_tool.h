// The handle editors a graphic carries while its "editMode" asks for one: round handles of the
// handle size on the from, to and via points of a gradient, or on every vertex of the points, that
// the mouse drags. The graphic owns its tool and hands it the mouse before anything else; a tool
// answers whether it took each event, so the graphic knows when to act as it always does.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "objects/rectangle.h"

class ZRContext;
class ZRGraphic;
struct ZRGradientFill;

// The "editMode" words, as stored.
enum ZRGraphicEditMode : uint32_t {
    kZRGraphicEditNone = 0,
    kZRGraphicEditFillGradient = 1,
    kZRGraphicEditStrokeGradient = 2,
    kZRGraphicEditPolygon = 3,
};

class ZRGraphicEditTool {
public:
    virtual ~ZRGraphicEditTool() = default;
    // True when the tool took the press (it was on a handle, which is dragged until the release).
    virtual bool MouseDown(int16_t x, int16_t y, uint16_t button) = 0;
    // True while dragging, or when (x, y) hovers over a handle.
    virtual bool MouseMove(int16_t x, int16_t y) = 0;
    // True when a drag ended.
    virtual bool MouseUp(int16_t x, int16_t y, uint16_t button) = 0;
    virtual void Draw(ZRContext& context) = 0;
    // The index of the handle under (x, y), or -1.
    virtual int32_t HitHandle(int16_t x, int16_t y) = 0;
    // The union of the handles, which a redraw of them covers.
    virtual ZRRectangle GetRect() = 0;
    virtual ZRGraphicEditMode GetMode() const = 0;
};

// The square of the handle size centred on a point.
ZRRectangle ZRGraphicHandleRect(ZRPoint point);

// Handles on a gradient's from (0), to (1) and via (2). Dragging from moves the whole gradient
// (with Shift only from); dragging to turns and scales via with it about from (with Shift via
// stays); via moves alone.
class ZRGradientEditTool final : public ZRGraphicEditTool {
public:
    // Mode 1 edits the fill gradient, mode 2 the stroke gradient.
    ZRGradientEditTool(ZRGraphicEditMode mode, ZRGraphic& graphic) : m_mode(mode), m_graphic(graphic) {}

    bool MouseDown(int16_t x, int16_t y, uint16_t button) override;
    bool MouseMove(int16_t x, int16_t y) override;
    bool MouseUp(int16_t x, int16_t y, uint16_t button) override;
    void Draw(ZRContext& context) override;
    // Via first, then to, then from, where they overlap.
    int32_t HitHandle(int16_t x, int16_t y) override;
    ZRRectangle GetRect() override;
    ZRGraphicEditMode GetMode() const override { return m_mode; }

    // The handles of from, to and via; all empty without a gradient.
    std::array<ZRRectangle, 3> GetHandleRects() const;
    // The handle being dragged, or -1.
    int32_t GetDraggedHandle() const { return m_dragged; }

private:
    // The gradient is looked up in the graphic at each use: a script may remove or replace it
    // while the tool lives.
    ZRGradientFill* Gradient() const;
    // Marks the handles on the graphic's card for redraw.
    void RedrawHandles();

    ZRGraphicEditMode m_mode;
    ZRGraphic& m_graphic;
    int32_t m_dragged = -1;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    // The to and via that a drag of to turns via from.
    ZRPoint m_baseTo{0, 0};
    ZRPoint m_baseVia{0, 0};
};

// Handles on every vertex of the graphic's points. The first point of a closed run (one whose last
// point repeats it) is dragged together with that last point, so the run stays closed.
class ZRGraphicPointTool final : public ZRGraphicEditTool {
public:
    explicit ZRGraphicPointTool(ZRGraphic& graphic) : m_graphic(graphic) {}

    bool MouseDown(int16_t x, int16_t y, uint16_t button) override;
    bool MouseMove(int16_t x, int16_t y) override;
    bool MouseUp(int16_t x, int16_t y, uint16_t button) override;
    void Draw(ZRContext& context) override;
    // The first point in order whose handle holds (x, y).
    int32_t HitHandle(int16_t x, int16_t y) override;
    ZRRectangle GetRect() override;
    ZRGraphicEditMode GetMode() const override { return kZRGraphicEditPolygon; }

    // A handle a point; a gap marker's is empty (x -32768, no size).
    std::vector<ZRRectangle> GetHandleRects() const;
    // The point being dragged and the one moved with it, or -1.
    int32_t GetDraggedIndex() const { return m_dragged; }
    int32_t GetPairedIndex() const { return m_paired; }

private:
    void RedrawHandles();

    ZRGraphic& m_graphic;
    int32_t m_dragged = -1;
    int32_t m_paired = -1;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
};
