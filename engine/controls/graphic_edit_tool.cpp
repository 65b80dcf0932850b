// The gradient and point handle editors of a graphic. Both draw their handles as filled circles in
// the selection handle colour, over whatever the graphic drew, and keep their drag as the handle
// index and the mouse's offset from the handle's point, so a press off-centre does not jump.
#include "controls/graphic_edit_tool.h"

#include <algorithm>

#include "controls/control.h"
#include "controls/control_edit.h"
#include "controls/graphic.h"
#include "objects/object_handle.h"
#include "objects/point_list.h"
#include "render/context.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

namespace {

constexpr uint16_t kModifierShift = 1;
// The change kinds reported to change listeners as a gradient drag may start and as it ends.
constexpr uint8_t kChangeGradientPressed = 8;
constexpr uint8_t kChangeGradientReleased = 16;

// Saturates instead of wrapping, so 40000 becomes 32767 and not a negative coordinate. The
// parameter is 64-bit because the turned via point in MouseMove can lie far outside 16 bits.
int16_t Clamp16(int64_t value)
{
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

bool ShiftHeld()
{
    return (ZRmodifierstate & kModifierShift) != 0;
}

// The drawing state the handles are drawn in: opaque, copied, solid, one pixel wide.
void PrepareHandles(ZRContext& context, bool antialiased)
{
    // Everything the handles depend on is set here, since the context still holds whatever the
    // last drawing left in it.
    context.SetOpacity(255);
    context.SetInk(kZRInkSrcCopy);
    context.SetFillStyle(kZRFillStyleSolid, nullptr, 0, 0);
    context.SetLineAttributes(1, kZRLineStyleSolid, kZRCapStyleButt, kZRJoinStyleBevel);
    context.SetQuality(antialiased ? 1 : 0);
}

}  // namespace

// Halving truncates: a size of 7 at x 100 gives a left edge of 97 and a width of 7, with 100 as
// the middle pixel. Only the corner is clamped, so near the coordinate limits the square is no
// longer centred on its point.
ZRRectangle ZRGraphicHandleRect(ZRPoint point)
{
    const int32_t size = ZRhandlesize;
    return ZRRectangle{Clamp16(int32_t(point.x) - size / 2), Clamp16(int32_t(point.y) - size / 2), uint16_t(size),
                       uint16_t(size)};
}

// --- The gradient tool.

ZRGradientFill* ZRGradientEditTool::Gradient() const
{
    // The slot is read afresh on each call, so a gradient removed while the tool lives shows up as
    // null, which the callers have to check.
    return m_graphic.GradientSlot(m_mode == kZRGraphicEditFillGradient).get();
}

void ZRGradientEditTool::RedrawHandles()
{
    // Called before and after the points change, so that both the old and the new places of the
    // handles are repainted.
    m_graphic.InvalidateOnCard(GetRect());
}

// The order from, to, via gives the index that HitHandle returns and m_dragged keeps; the branches
// on 0 and 1 in MouseDown and MouseMove depend on it.
std::array<ZRRectangle, 3> ZRGradientEditTool::GetHandleRects() const
{
    const ZRGradientFill* gradient = Gradient();
    if (gradient == nullptr)
        return {};
    return {ZRGraphicHandleRect(gradient->from), ZRGraphicHandleRect(gradient->to), ZRGraphicHandleRect(gradient->via)};
}

// Searches from via back to from, the reverse of the order Draw paints them in, so where handles
// overlap the one on top is picked.
int32_t ZRGradientEditTool::HitHandle(int16_t x, int16_t y)
{
    if (Gradient() == nullptr)
        return -1;
    const std::array<ZRRectangle, 3> handles = GetHandleRects();
    for (int32_t i = 2; i >= 0; --i)
        if (ZRRectangleContainsPoint(handles[size_t(i)], x, y))
            return i;
    return -1;
}

// The box round the handles also spans the two lines Draw puts between their points.
ZRRectangle ZRGradientEditTool::GetRect()
{
    ZRRectangle area{0, 0, 0, 0};
    for (const ZRRectangle& handle : GetHandleRects())
        area = ZRRectangleUnion(area, handle);
    return area;
}

// True means the press took hold of a handle; on false the graphic goes on with its ordinary
// pointer handling.
bool ZRGradientEditTool::MouseDown(int16_t x, int16_t y, uint16_t)
{
    ZRGradientFill* gradient = Gradient();
    if (gradient == nullptr)
        return false;
    // Marked before the hit test, so a press that misses the handles is reported as well.
    m_graphic.MarkChanged(kChangeGradientPressed);
    const int32_t handle = HitHandle(x, y);
    if (handle < 0)
        return false;
    // While to is dragged, each move works via out from these two starting positions and not from
    // the previous move's truncated result, so rounding does not build up.
    if (handle == 1) {
        gradient->ClearRelativePoints();
        m_baseTo = gradient->to;
        m_baseVia = gradient->via;
    }
    const ZRPoint at = handle == 0 ? gradient->from : handle == 1 ? gradient->to : gradient->via;
    m_dragged = handle;
    m_offsetX = int32_t(x) - at.x;
    m_offsetY = int32_t(y) - at.y;
    return true;
}

bool ZRGradientEditTool::MouseMove(int16_t x, int16_t y)
{
    ZRGradientFill* gradient = Gradient();
    // Without a drag the result only tells whether the mouse is over a handle.
    if (m_dragged < 0)
        return gradient != nullptr && HitHandle(x, y) >= 0;
    // The gradient went while it was dragged: the drag ends with it.
    if (gradient == nullptr) {
        m_dragged = -1;
        return false;
    }
    RedrawHandles();
    const ZRPoint q{Clamp16(int32_t(x) - m_offsetX), Clamp16(int32_t(y) - m_offsetY)};
    if (m_dragged == 0) {
        if (!ShiftHeld()) {
            // The distance is measured from where from stands now, so it has to be taken before
            // from is overwritten below. With from going from (10, 10) to (15, 10), a to at (50,
            // 10) goes to (55, 10), and the gradient keeps its shape; with Shift only from moves.
            const int32_t dx = int32_t(q.x) - gradient->from.x, dy = int32_t(q.y) - gradient->from.y;
            for (ZRPoint* point : {&gradient->to, &gradient->via})
                *point = ZRPoint{Clamp16(point->x + dx), Clamp16(point->y + dy)};
        }
        gradient->from = q;
    } else if (m_dragged == 1) {
        gradient->to = q;
        // Shift moves to alone. Taking the base anew each time means that letting Shift go carries
        // on from the shape now shown, without a jump of via.
        if (ShiftHeld()) {
            m_baseTo = gradient->to;
            m_baseVia = gradient->via;
        } else {
            // Via turns and scales with to about from; 64-bit products, as the squares of
            // 16-bit distances times a third one do not fit in 32 bits.
            const ZRPoint from = gradient->from;
            const int64_t ux = int64_t(m_baseTo.x) - from.x, uy = int64_t(m_baseTo.y) - from.y;
            const int64_t nx = int64_t(q.x) - from.x, ny = int64_t(q.y) - from.y;
            const int64_t sx = int64_t(m_baseVia.x) - from.x, sy = int64_t(m_baseVia.y) - from.y;
            // The squared distance of the starting to from from, and the divisor below. When it is
            // 0 there is no direction to turn from, so via stays put.
            const int64_t length = ux * ux + uy * uy;
            if (length > 0) {
                // c and w are the cross and dot products of the old and new directions, which
                // together turn and scale without any trigonometry. With from (0, 0), base to (10,
                // 0), base via (0, 10) and q (0, 20), c is 200, w is 0 and length is 100, so via
                // lands on (-20, 0): a quarter turn at twice the distance.
                const int64_t c = ux * ny - uy * nx, w = ux * nx + uy * ny;
                gradient->via =
                    ZRPoint{Clamp16(from.x + (w * sx - c * sy) / length), Clamp16(from.y + (w * sy + c * sx) / length)};
            }
        }
    } else {
        gradient->via = q;
    }
    // FitGradient scales from the relative points once they exist. Left in place, they would bring
    // back the positions from before the drag at the next resize.
    gradient->ClearRelativePoints();
    RedrawHandles();
    m_graphic.LayerRedrawAll();
    // The handler may delete the graphic and this tool: nothing is touched after it.
    m_graphic.SendPointMessage(ZREngineName<"mouseMove">(), x, y);
    return true;
}

// The release is reported even if no handle was held; the result tells whether a drag was under
// way.
bool ZRGradientEditTool::MouseUp(int16_t, int16_t, uint16_t)
{
    m_graphic.MarkChanged(kChangeGradientReleased);
    if (m_dragged < 0)
        return false;
    m_dragged = -1;
    return true;
}

void ZRGradientEditTool::Draw(ZRContext& context)
{
    const ZRGradientFill* gradient = Gradient();
    if (ZRdragcommandrunning || gradient == nullptr)
        return;
    PrepareHandles(context, m_graphic.GetFlag(kZRGraphicFlagAntialiased));
    // The handles are centred on their points, so the lines join the points themselves.
    context.SetForeground(context.GetBackgroundColor());
    // The lines go first so that the filled circles cover their ends.
    context.DrawLine(gradient->from.x, gradient->from.y, gradient->to.x, gradient->to.y);
    context.DrawLine(gradient->from.x, gradient->from.y, gradient->via.x, gradient->via.y);
    context.SetForeground(ZRselectionhandlecolor);
    for (const ZRRectangle& handle : GetHandleRects())
        context.FillArc(handle, 0, 360, true);
    context.SetQuality(0);
}

// --- The point tool.

void ZRGraphicPointTool::RedrawHandles()
{
    m_graphic.InvalidateOnCard(GetRect());
}

// Gaps get an empty placeholder, which keeps each rectangle at the index of its point.
std::vector<ZRRectangle> ZRGraphicPointTool::GetHandleRects() const
{
    std::vector<ZRRectangle> handles;
    const std::vector<ZRPoint>& points = m_graphic.GetPoints();
    handles.reserve(points.size());
    for (const ZRPoint& point : points)
        handles.push_back(point.x == kZRPointSeparator ? ZRRectangle{kZRPointSeparator, 0, 0, 0}
                                                       : ZRGraphicHandleRect(point));
    return handles;
}

// The lowest index wins. On a closed run, whose first and last points coincide, that is the first
// one, which is why MouseDown looks for the partner only from the start of a run.
int32_t ZRGraphicPointTool::HitHandle(int16_t x, int16_t y)
{
    const std::vector<ZRPoint>& points = m_graphic.GetPoints();
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].x != kZRPointSeparator && ZRRectangleContainsPoint(ZRGraphicHandleRect(points[i]), x, y))
            return int32_t(i);
    return -1;
}

// Gaps are left out because their coordinates are markers, not places, and would stretch the area.
ZRRectangle ZRGraphicPointTool::GetRect()
{
    ZRRectangle area{0, 0, 0, 0};
    for (const ZRPoint& point : m_graphic.GetPoints())
        if (point.x != kZRPointSeparator)
            area = ZRRectangleUnion(area, ZRGraphicHandleRect(point));
    return area;
}

bool ZRGraphicPointTool::MouseDown(int16_t x, int16_t y, uint16_t)
{
    const int32_t index = HitHandle(x, y);
    if (index < 0)
        return false;
    const std::vector<ZRPoint>& points = m_graphic.GetPoints();
    const ZRPoint point = points[size_t(index)];
    m_dragged = index;
    m_paired = -1;
    m_offsetX = int32_t(x) - point.x;
    m_offsetY = int32_t(y) - point.y;
    // The first point of a closed run drags the run's last point, which repeats it, along.
    if (index == 0 || points[size_t(index) - 1].x == kZRPointSeparator) {
        // Walks to the last point before the next gap or the end of the list. For A B C A, a press
        // on A finds index 0 and stops at 3; the points are equal, so 3 becomes the dragged point
        // and 0 its pair. A run of one point is not paired with itself.
        size_t last = size_t(index);
        while (last + 1 < points.size() && points[last + 1].x != kZRPointSeparator)
            ++last;
        if (last != size_t(index) && points[last] == point) {
            m_dragged = int32_t(last);
            m_paired = index;
        }
    }
    return true;
}

bool ZRGraphicPointTool::MouseMove(int16_t x, int16_t y)
{
    if (m_dragged < 0)
        return !m_graphic.GetPoints().empty() && HitHandle(x, y) >= 0;
    const int16_t px = Clamp16(int32_t(x) - m_offsetX), py = Clamp16(int32_t(y) - m_offsetY);
    RedrawHandles();
    // With a pair, the first call only stores the point. Recomputing between the two calls would
    // show ClosePolygons a run whose ends differ, and a filled polygon would gain an extra point.
    m_graphic.SetPointAt(uint32_t(m_dragged), px, py, m_paired < 0);
    if (m_paired >= 0)
        m_graphic.SetPointAt(uint32_t(m_paired), px, py, true);
    RedrawHandles();
    return true;
}

bool ZRGraphicPointTool::MouseUp(int16_t, int16_t, uint16_t)
{
    if (m_dragged < 0)
        return false;
    m_dragged = -1;
    m_paired = -1;
    return true;
}

void ZRGraphicPointTool::Draw(ZRContext& context)
{
    const std::vector<ZRPoint>& points = m_graphic.GetPoints();
    if (points.empty())
        return;
    PrepareHandles(context, m_graphic.GetFlag(kZRGraphicFlagAntialiased));
    context.SetForeground(ZRselectionhandlecolor);
    for (const ZRPoint& point : points)
        if (point.x != kZRPointSeparator)
            context.FillArc(ZRGraphicHandleRect(point), 0, 360, true);
    context.SetQuality(0);
}
