// The graphic control's life: its defaults, copies and the end of every change (a redraw of the
// area it had and has, after an owning group has refitted).
#include "controls/graphic.h"

#include <new>

#include "foundation/string.h"
#include "objects/object_visitor.h"

ZRGraphic::ZRGraphic() : m_label(ZRRetain(kZREmptyString))
{
    SetFlag(false, kZRObjectFlagShowBorder | kZRGraphicFlagFilled | kZRObjectFlagTraversalOn | 0x1 |
                       kZRGraphicFlagFillNonZero);
    SetFlag(true,
            kZRGraphicFlagAntialiased | kZRGraphicFlagRoundCaps | kZRGraphicFlagLabelCentred | kZRGraphicFlagFillNone);
}

ZRGraphic::ZRGraphic(const ZRGraphic& source)
    : ZRControl(source),
      m_lineSize(source.m_lineSize),
      m_angle(source.m_angle),
      m_startAngle(source.m_startAngle),
      m_arcAngle(source.m_arcAngle),
      m_roundRadius(source.m_roundRadius),
      m_arrowSize(source.m_arrowSize),
      m_polySides(source.m_polySides),
      m_markerLineSize(source.m_markerLineSize),
      m_miterLimit(source.m_miterLimit),
      m_dashes(source.m_dashes),
      m_points(source.m_points),
      m_markerPoints(source.m_markerPoints),
      m_label(ZRRetain(source.m_label.Get())),
      m_fillGradient(ZRGradientFillCopy(source.m_fillGradient.get())),
      m_strokeGradient(ZRGradientFillCopy(source.m_strokeGradient.get()))
{
}

ZRGraphic::~ZRGraphic() = default;

bool ZRGraphic::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnGraphic(this);
}

ZRControl* ZRGraphic::Clone() const
{
    ZRGraphic* copy;
    try {
        copy = new ZRGraphic(*this);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // A gradient that could not be copied makes the copy fail rather than lose it.
    if ((m_fillGradient != nullptr && copy->m_fillGradient == nullptr) ||
        (m_strokeGradient != nullptr && copy->m_strokeGradient == nullptr)) {
        delete copy;
        return nullptr;
    }
    copy->SetId(GetId());
    return copy;
}

void ZRGraphic::Redraw(const ZRRectangle& before)
{
    if (!(GetRect() == before))
        ResizeParentGroup();
    ZRObject::Redraw();
}

void ZRGraphic::DropGradient(bool fill)
{
    // The handles of a tool on the gradient go with it.
    if (GradientSlot(fill) != nullptr && m_editTool != nullptr &&
        m_editTool->GetMode() == (fill ? kZRGraphicEditFillGradient : kZRGraphicEditStrokeGradient))
        RedrawEditTool();
    GradientSlot(fill).reset();
}

void ZRGraphic::SetColorSlotProperty(ZRExecContext& context, uint32_t partId, uint32_t slot,
                                     const ZRInterfaceNamedColor& color)
{
    if (slot <= 1)
        DropGradient(slot == 1);
    ZRControl::SetColorSlotProperty(context, partId, slot, color);
}

void ZRGraphic::SetPatternSlotProperty(ZRExecContext& context, uint32_t partId, uint32_t slot, const uint32_t* pattern)
{
    if (slot <= 1)
        DropGradient(slot == 1);
    ZRControl::SetPatternSlotProperty(context, partId, slot, pattern);
}
