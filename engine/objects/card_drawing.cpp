// A card drawn into its window: the background, every control bottom layer first (each clipped to
// the dirty rectangle), then the card's border, and over everything the selection handles and the
// marquee of the pointer tool.
#include <vector>

#include "controls/control.h"
#include "objects/card.h"
#include "objects/list_node.h"
#include "objects/object_handle.h"
#include "objects/object_pointer.h"
#include "objects/stack.h"
#include "render/context.h"
#include "runtime/globals.h"

namespace {

constexpr uint32_t kSlotBack = 1;

}  // namespace

ZRRectangle ZRCard::GetDrawingRect() const
{
    if (!ZRRectangleIsEmpty(GetRect()))
        return GetRect();
    auto* stack = dynamic_cast<ZRStack*>(GetParent());
    if (stack == nullptr)
        return GetRect();
    return ZRRectangle{0, 0, stack->GetRect().width, stack->GetRect().height};
}

void ZRCard::Draw(ZRContext& context, const ZRRectangle& dirty)
{
    DrawBackgroundFill(context, dirty);
    // A widget's module may reach scripts while it paints, which may delete or move the controls
    // around it: the walk goes over handles taken first and passes what has gone meanwhile.
    std::vector<ZRObjectHandle> controls;
    ZRRingForEach(GetObjectPointers(), [&](ZRObjectPointer* reference) {
        if (ZRControl* control = reference->GetObject())
            controls.emplace_back(control);
        return true;
    });
    for (const ZRObjectHandle& handle : controls)
        if (ZRObject* control = handle.Get())
            static_cast<ZRControl*>(control)->DrawWithClip(context, dirty);
    context.SetOpacity(255);
    context.SetInk(kZRInkSrcCopy);
    DrawBorder(context, dirty);
    DrawSelection(context, dirty);
}

void ZRCard::DrawSelection(ZRContext& context, const ZRRectangle& dirty)
{
    const bool showInvisibles = GetShowInvisibles();
    ZRRingForEach(GetObjectPointers(), [&](ZRObjectPointer* reference) {
        ZRControl* control = reference->GetObject();
        if (control != nullptr && control->GetOpenCount() != 0 &&
            (control->GetFlag(kZRObjectFlagVisible) || showInvisibles))
            control->DrawSelection(context, dirty);
        return true;
    });
    if (m_marquee)
        ZRDrawSelectionMarquee(context, ZRmarqueerect);
}

void ZRCard::InvalidateRect(const ZRRectangle& rect)
{
    auto* stack = dynamic_cast<ZRStack*>(GetParent());
    if (stack != nullptr)
        stack->InvalidateRect(ZRRectangleInset(rect, int16_t(-(ZRhandlesize / 2 + 1))));
}

void ZRCard::DrawBackgroundFill(ZRContext& context, const ZRRectangle& dirty)
{
    ZRColor color;
    uint32_t pattern = 0;
    ZRPoint origin;
    if (!GetColorOrPattern(kSlotBack, false, false, &color, &pattern, &origin, this)) {
        // A pattern: what shows through it is the context's own background.
        context.SetForeground(context.GetBackgroundColor());
        context.SetFillStyle(0, nullptr, 0, 0);
        context.FillRect(dirty, false);
    }
    SetForeground(context, kSlotBack, false, false);
    context.FillRect(dirty, false);
}

void ZRCard::DrawBorder(ZRContext& context, const ZRRectangle& dirty)
{
    const uint16_t width = GetBorderWidth();
    if (!GetFlag(kZRObjectFlagShowBorder) || context.GetType() == kZRContextTypePrint || width == 0)
        return;
    const ZRRectangle card = GetDrawingRect();
    // Only a dirty rectangle that reaches into the band along the edges redraws the border.
    if (dirty.x >= width && dirty.y >= width && dirty.x + dirty.width + width < card.width &&
        dirty.y + dirty.height + width < card.height)
        return;
    context.Save();
    context.ClipToRect(dirty);
    if (GetFlag(kZRObjectFlagThreeD))
        Draw3DBorder(context, card, 1, width);
    else
        ZRObject::DrawBorder(context, card, width);
    context.Restore();
}
