// The marquee of the pointer tool: a press on the bare card starts a rectangle at the mouse, each
// move stretches it to the mouse and selects the controls it takes in ("surround": wholly inside,
// "intersect": meeting it), and the release ends it. With selectGroupedControls the members of
// groups are selected instead of the groups.
#include <vector>

#include "controls/control.h"
#include "controls/group.h"
#include "objects/card.h"
#include "objects/list_node.h"
#include "objects/object_pointer.h"
#include "objects/rectangle.h"
#include "objects/selected_list.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

ZRRectangle ZRmarqueerect{0, 0, 0, 0};
ZRPoint ZRmarqueestart{0, 0};

namespace {

// In "intersect" mode the control's own test decides, so that a graphic is met only where its
// shape is; a control without width or height is met where the rectangles touch.
bool TakenIn(ZRControl* control, const ZRRectangle& marquee)
{
    const ZRRectangle& rect = control->GetRect();
    if (ZRselectionmode == 0)
        return ZRRectangleIsWithin(rect, marquee);
    if (rect.width == 0 || rect.height == 0)
        return ZRRectangleTouches(marquee, rect);
    return control->IntersectsRect(marquee);
}

// Selects or deselects the control when the marquee's change from old to now takes it in or lets
// it go; *changed is set when the selection changed.
void UpdateControl(ZRControl* control, const ZRRectangle& old, const ZRRectangle& now, bool* changed)
{
    if (!control->GetFlag(kZRObjectFlagVisible))
        return;
    if (ZRselectgrouped && control->GetType() == kZRObjectTypeGroup) {
        auto* group = static_cast<ZRGroup*>(control);
        if (group->GetControls() == nullptr || group->GetFlag(kZRGroupFlagSelectGroupedOff))
            return;
        const ZRRectangle bounds = group->GetRect();
        const ZRRectangle oldInside = ZRRectangleIntersect(old, bounds), nowInside = ZRRectangleIntersect(now, bounds);
        std::vector<ZRObjectHandle> members;
        ZRRingForEach(group->GetControls(), [&](ZRControl* member) {
            members.emplace_back(member);
            return true;
        });
        for (const ZRObjectHandle& handle : members)
            if (auto* member = static_cast<ZRControl*>(handle.Get());
                member != nullptr && ZRRectangleTouches(bounds, member->GetRect()))
                UpdateControl(member, oldInside, nowInside, changed);
        return;
    }
    const bool was = TakenIn(control, old), is = TakenIn(control, now);
    if (was == is)
        return;
    if (is)
        ZRselected.Add(control, false);
    else
        ZRselected.Remove(control, false);
    *changed = true;
}

}  // namespace

void ZRCard::StartMarquee()
{
    m_marquee = true;
    m_marqueeSelected = false;
    ZRmarqueestart = ZRPoint{ZRmousex, ZRmousey};
    ZRmarqueerect = ZRRectangle{ZRmousex, ZRmousey, 1, 1};
    InvalidateRect(ZRmarqueerect);
}

void ZRCard::StretchMarquee(int16_t x, int16_t y)
{
    const ZRObjectHandle self(this);
    const ZRRectangle old = ZRmarqueerect;
    ZRmarqueerect = ZRRectangleFromPoints(ZRmarqueestart.x, ZRmarqueestart.y, x, y);
    std::vector<ZRObjectHandle> controls;
    ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) {
        if (ZRControl* control = reference->GetObject())
            controls.emplace_back(control);
        return true;
    });
    bool changed = false;
    for (const ZRObjectHandle& handle : controls)
        if (auto* control = static_cast<ZRControl*>(handle.Get()))
            UpdateControl(control, old, ZRmarqueerect, &changed);
    InvalidateRect(old);
    InvalidateRect(ZRmarqueerect);
    if (changed && !m_marqueeSelected) {
        m_marqueeSelected = true;
        SendMessage(ZREngineName<"objectSelectionStarted">());
    }
}

void ZRCard::EndMarquee()
{
    m_marquee = false;
    InvalidateRect(ZRmarqueerect);
    if (m_marqueeSelected) {
        m_marqueeSelected = false;
        SendMessage(ZREngineName<"objectSelectionEnded">());
    }
}
