// What a graphic does with the mouse: its edit tool gets each event first; a polygon, curve or line
// just made with the graphic tool is drawn out point by point (kZRGraphicStateCollecting); the
// rest is the control's own handling. Every message may run a handler that deletes the graphic,
// so the steps after one look at its handle first.
#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "controls/graphic.h"
#include "exec/exec_context.h"
#include "objects/card.h"
#include "objects/grid.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"

ZRPoint ZRcreationstart{0, 0};

namespace {

constexpr uint32_t kToolBrowse = 1;
constexpr uint32_t kToolGraphic = 9;
constexpr uint32_t kToolHelp = 10;
constexpr uint32_t kToolPointer = 16;
constexpr uint16_t kModifierShift = 1;
// The most points a curve collects when there is no screen to ask.
constexpr uint32_t kDefaultMaxPoints = 3500;

int16_t Clamp16(double value)
{
    return int16_t(std::clamp(value, double(INT16_MIN), double(INT16_MAX)));
}

// The room of a point list being drawn out: the screen's most points of a shape, but never fewer
// than the two points a polygon or line starts with.
uint32_t DrawingRoom()
{
    const uint32_t most = ZRscreen != nullptr ? ZRscreen->GetMaxPoints() : kDefaultMaxPoints;
    return std::max<uint32_t>(most, 2);
}

ZRStack* StackOf(ZRObject* object)
{
    return dynamic_cast<ZRStack*>(object->GetStack().Get());
}

// The point at the mouse snapped to the grid; with Shift, turned about the segment's start to the
// nearest of "slices" directions, keeping its distance.
ZRPoint ConstrainedPoint(int16_t x, int16_t y)
{
    const ZRPoint mouse{ZRAlignToGrid(x), ZRAlignToGrid(y)};
    if ((ZRmodifierstate & kModifierShift) == 0)
        return mouse;
    const double dx = double(mouse.x) - ZRcreationstart.x, dy = double(mouse.y) - ZRcreationstart.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double step = 2 * std::numbers::pi / std::max<uint16_t>(ZRslices, 1);
    const double angle = std::floor((std::atan2(dy, dx) + step / 2) / step) * step;
    return ZRPoint{Clamp16(ZRcreationstart.x + std::trunc(std::cos(angle) * distance)),
                   Clamp16(ZRcreationstart.y + std::trunc(std::sin(angle) * distance))};
}

}  // namespace

void ZRGraphic::InvalidateOnCard(const ZRRectangle& rect)
{
    if (GetOpenCount() == 0 || ZRRectangleIsEmpty(rect))
        return;
    ZRStack* stack = StackOf(this);
    if (ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr)
        card->InvalidateRect(rect);
}

void ZRGraphic::RedrawEditTool()
{
    if (m_editTool != nullptr)
        InvalidateOnCard(m_editTool->GetRect());
}

ZRGraphicEditMode ZRGraphic::GetEditMode() const
{
    return m_editTool != nullptr ? m_editTool->GetMode() : kZRGraphicEditNone;
}

void ZRGraphic::SetEditMode(ZRGraphicEditMode mode)
{
    if (mode == GetEditMode())
        return;
    if (m_editTool != nullptr) {
        RedrawEditTool();
        m_editTool.reset();
    }
    if ((mode == kZRGraphicEditFillGradient && m_fillGradient != nullptr) ||
        (mode == kZRGraphicEditStrokeGradient && m_strokeGradient != nullptr))
        m_editTool.reset(new (std::nothrow) ZRGradientEditTool(mode, *this));
    else if (mode == kZRGraphicEditPolygon)
        m_editTool.reset(new (std::nothrow) ZRGraphicPointTool(*this));
    RedrawEditTool();
}

void ZRGraphic::DrawSelection(ZRContext& context, const ZRRectangle& dirty)
{
    ZRControl::DrawSelection(context, dirty);
    if (m_editTool != nullptr)
        m_editTool->Draw(context);
}

bool ZRGraphic::MouseMove(int16_t x, int16_t y)
{
    if (GetState(kZRObjectStateMenuOpen))
        return ZRControl::MouseMove(x, y);
    if (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles())
        return false;
    if (GetFlag(kZRObjectFlagDisabled) && GetEffectiveTool() == kToolBrowse)
        return false;
    const ZRGraphicStyle style = GetStyle();
    const bool pointStyle = IsPointStyle();

    // The first move of a new point graphic starts drawing it out from its corner.
    if (GetState(kZRControlStateCreating) && !GetState(kZRGraphicStateCollecting) && m_points.empty() && pointStyle) {
        m_drawingRoom = DrawingRoom();
        try {
            m_points.reserve(std::min<uint32_t>(m_drawingRoom, kZRGraphicMaxPoints));
        } catch (const std::bad_alloc&) {
            return ZRControl::MouseMove(x, y);
        }
        ZRRectangle rect = GetRect();
        rect.x = ZRAlignToGrid(rect.x);
        rect.y = ZRAlignToGrid(rect.y);
        SetGeometry(rect);
        ZRcreationstart = ZRPoint{rect.x, rect.y};
        DropResizeBase();
        if (style != kZRGraphicStyleCurve)
            m_points.assign(2, ZRcreationstart);
        if (style == kZRGraphicStylePolygon && ZRscreen != nullptr)
            if (ZRStack* stack = StackOf(this))
                ZRscreen->GrabPointer(stack->GetWindow());
        SetState(true, kZRGraphicStateCollecting);
    }

    if (GetState(kZRGraphicStateCollecting)) {
        const ZRRectangle before = GetRect();
        if (style == kZRGraphicStyleCurve) {
            SetMousePosition(ZRPoint{x, y});
            if (m_points.size() < m_drawingRoom && m_points.size() < kZRGraphicMaxPoints)
                m_points.push_back(ZRPoint{x, y});
        } else {
            SetMousePosition(ZRPoint{ZRAlignToGrid(x), ZRAlignToGrid(y)});
            if (!m_points.empty())
                m_points.back() = ConstrainedPoint(x, y);
        }
        ComputeRect();
        Redraw(before);
        const ZRObjectHandle self(this);
        SendPointMessage(ZREngineName<"mouseMove">(), x, y);
        if (self.IsValid())
            MarkPropertyChanged(kZRPropertyPoints);
        return true;
    }

    if (m_editTool != nullptr) {
        const ZRObjectHandle self(this);
        if (m_editTool->MouseMove(x, y)) {
            if (self.IsValid())
                SetMousePosition(ZRPoint{x, y});
            return true;
        }
    }
    return ZRControl::MouseMove(x, y);
}

void ZRGraphic::EndDrawingOut()
{
    if (GetStyle() == kZRGraphicStylePolygon && ZRscreen != nullptr)
        ZRscreen->UngrabPointer();
    SetState(false, kZRGraphicStateCollecting);
}

bool ZRGraphic::MouseDown(uint16_t button)
{
    const ZRObjectHandle self(this);
    if (GetState(kZRGraphicStateCollecting) && GetStyle() == kZRGraphicStylePolygon) {
        if (m_points.size() >= 2 && m_points.back() == m_points.front()) {
            // Back on the first vertex: the polygon is closed and done.
            EndDrawingOut();
            SetState(false, kZRControlStatePressed);
            PointerMouseUp(true, false);
        } else {
            // The vertex that followed the mouse stays; the next segment starts from it.
            if (!m_points.empty())
                ZRcreationstart = m_points.back();
            if (m_points.size() < m_drawingRoom && m_points.size() < kZRGraphicMaxPoints) {
                const ZRRectangle before = GetRect();
                m_points.push_back(GetMousePosition());
                ComputeRect();
                Redraw(before);
            }
        }
        if (self.IsValid())
            MarkPropertyChanged(kZRPropertyPoints);
        return true;
    }
    if (GetState(kZRControlStatePressed))
        return false;
    if (GetState(kZRObjectStateMenuOpen))
        return ZRObject::MouseDown(button);
    SetState(true, kZRControlStatePressed);
    if (button != 1) {
        SendNumberMessage(ZREngineName<"mouseDown">(), button);
        return true;
    }
    const ZRPoint mouse = GetMousePosition();
    switch (GetEffectiveTool()) {
    case kToolBrowse: {
        // A handler that takes the press keeps the handles where they are.
        const ZRExecStatus status = SendNumberMessage(ZREngineName<"mouseDown">(), 1);
        if (self.IsValid() && status != kZRExecStatusNormal && m_editTool != nullptr)
            m_editTool->MouseDown(mouse.x, mouse.y, 1);
        return true;
    }
    case kToolGraphic:
    case kToolPointer:
        if (m_editTool != nullptr && m_editTool->MouseDown(mouse.x, mouse.y, 1))
            return true;
        PointerMouseDown(true);
        return true;
    case kToolHelp:
        return true;
    default:
        return false;
    }
}

bool ZRGraphic::MouseUp(uint16_t button, bool release)
{
    // A polygon being drawn out goes on after each click.
    if (GetState(kZRGraphicStateCollecting) && GetStyle() == kZRGraphicStylePolygon)
        return true;
    if (GetState(kZRObjectStateMenuOpen))
        return ZRObject::MouseUp(button, release);
    if (!GetState(kZRControlStatePressed) && !GetState(kZRControlStateGrabbed))
        return false;
    if (GetState(kZRGraphicStateCollecting))
        EndDrawingOut();
    // The control ends a grab.
    if (GetState(kZRControlStateGrabbed))
        return ZRControl::MouseUp(button, release);
    SetState(false, kZRControlStatePressed);
    const ZRPoint mouse = GetMousePosition();
    const bool outside = release || !ZRRectangleContainsPoint(GetRect(), mouse.x, mouse.y);
    if (button != 1) {
        SendNumberMessage(outside ? ZREngineName<"mouseRelease">() : ZREngineName<"mouseUp">(), button);
        return true;
    }
    const ZRObjectHandle self(this);
    switch (GetEffectiveTool()) {
    case kToolBrowse:
        if (m_editTool != nullptr)
            m_editTool->MouseUp(mouse.x, mouse.y, 1);
        if (self.IsValid())
            SendNumberMessage(outside ? ZREngineName<"mouseRelease">() : ZREngineName<"mouseUp">(), 1);
        return true;
    case kToolGraphic:
    case kToolPointer:
        if (m_editTool != nullptr)
            m_editTool->MouseUp(mouse.x, mouse.y, 1);
        if (self.IsValid())
            PointerMouseUp(true, release);
        return true;
    case kToolHelp:
        return true;
    default:
        return false;
    }
}

bool ZRGraphic::MouseDoubleDown(uint16_t button)
{
    return ZRControl::MouseDoubleDown(button);
}

bool ZRGraphic::MouseDoubleUp(uint16_t button)
{
    if (!GetState(kZRGraphicStateCollecting) || GetStyle() != kZRGraphicStylePolygon)
        return ZRControl::MouseDoubleUp(button);
    // A double click ends the polygon at the vertex clicked: the point that followed the mouse
    // goes.
    EndDrawingOut();
    SetState(false, kZRControlStatePressed);
    const ZRRectangle before = GetRect();
    if (!m_points.empty())
        m_points.pop_back();
    ComputeRect();
    Redraw(before);
    const ZRObjectHandle self(this);
    PointerMouseUp(false, false);
    if (self.IsValid())
        MarkPropertyChanged(kZRPropertyPoints);
    return true;
}
