// The scrollbars that fields and groups show inside their rectangles: made from the template
// scrollbar, owned by the field or group rather than placed on a card, and handed the mouse events
// that fall on them. The owner reads its scroll offsets back from them after every event.
#include <new>

#include "controls/control.h"
#include "controls/control_templates.h"
#include "controls/scrollbar.h"
#include "foundation/error.h"
#include "objects/card.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"

namespace {

// Creates and deletes a control's own scrollbars and routes mouse events to them.
// SetScrollbarProperty keeps the bar pointer and the control's flag in step. For the mouse,
// ScrollbarMouseMove records the pointer's place in m_mouse, ScrollbarMouseDown uses that place to
// find the bar and sets its press bit, and from then on the bit, not the place, decides where
// moves and the release go. The mouse methods return true when they have used the event. Handlers
// run on the way may delete the control, so object handles are checked before it is touched again.
constexpr uint32_t kToolBrowse = 1;

bool Contains(const ZRScrollbar* bar, int16_t x, int16_t y)
{
    return bar != nullptr && ZRRectangleContainsPoint(bar->GetRect(), x, y);
}

}  // namespace

// The dynamic_cast also yields null when there is no template, and a default scrollbar is made
// then. *size receives the bar's thickness, and is left alone when no bar could be made.
ZRScrollbar* ZRControl::MakeEmbeddedScrollbar(bool horizontal, uint16_t* size)
{
    auto* source = dynamic_cast<const ZRScrollbar*>(ZRtemplatescrollbar);
    ZRScrollbar* bar = source != nullptr ? new (std::nothrow) ZRScrollbar(*source) : new (std::nothrow) ZRScrollbar();
    if (bar == nullptr)
        return nullptr;
    bar->SetParent(this);
    // Engine-made: its messages are not sent, and it answers the browse tool whatever the tool.
    bar->SetState(true, kZRObjectStateInternal);
    bar->SetFlag(false, kZRObjectFlagTraversalOn);
    bar->SetFlag(GetFlag(kZRObjectFlagThreeD), kZRObjectFlagThreeD);
    bar->SetFlag(GetFlag(kZRObjectFlagDisabled), kZRObjectFlagDisabled);
    ZRRectangle rect = bar->GetRect();
    if (horizontal) {
        *size = rect.height;
        // The bar is left one wider than it is tall: a height of 16 gives a width of 17. The
        // qualified call below runs the base SetRect, whatever ZRScrollbar does in its own.
        rect.width = uint16_t(rect.height + 1);
        bar->ZRObject::SetRect(rect);
    } else {
        *size = rect.width;
    }
    return bar;
}

bool ZRControl::SetScrollbarProperty(bool horizontal, bool on, ZRScrollbar*& bar, uint16_t* size)
{
    const uint32_t flag = horizontal ? kZRControlFlagHScrollbar : kZRControlFlagVScrollbar;
    if (GetFlag(flag) == on)
        return false;
    if (on) {
        uint16_t made = 0;
        // The new bar is made before the old one is deleted, so running out of memory leaves the
        // bar, the flag and *size unchanged.
        ZRScrollbar* fresh = MakeEmbeddedScrollbar(horizontal, &made);
        if (fresh == nullptr)
            return ZRErrorThrowOutOfMemory();
        delete bar;
        bar = fresh;
        // *size is set only for an open control; a closed one gets the bar but no new thickness.
        if (GetOpenCount() > 0) {
            bar->Open();
            *size = made;
        }
    } else {
        // A press still held on this bar must end with it, or later moves and the release would be
        // taken for a bar that is gone.
        SetState(false, horizontal ? kZRControlStateHScrollbarPress : kZRControlStateVScrollbarPress);
        delete bar;
        bar = nullptr;
    }
    SetFlag(on, flag);
    SetLayerAttrsChanged(true);
    return true;
}

bool ZRControl::ScrollbarMouseMove(int16_t x, int16_t y, ZRScrollbar* h, ZRScrollbar* v)
{
    const ZRObjectHandle self(this);
    // While a press is held, the bar gets the moves even when the pointer has left its rectangle.
    if (GetState(kZRControlStateHScrollbarPress | kZRControlStateVScrollbarPress)) {
        ZRScrollbar* bar = GetState(kZRControlStateHScrollbarPress) && h != nullptr ? h : v;
        if (bar != nullptr) {
            bar->MouseMove(x, y);
            if (!self.IsValid())
                return true;
            ReadScrollbars();
        }
        if (self.IsValid()) {
            m_mouse = ZRPoint{x, y};
            SendPointMessage(ZREngineName<"mouseMove">(), x, y);
        }
        return true;
    }
    const bool group = GetType() == kZRObjectTypeGroup;
    // A selected control keeps the pointer from its bars, and anything but a group also needs the
    // browse tool.
    bool counts = !GetState(kZRObjectStateSelected) && (Contains(h, x, y) || Contains(v, x, y)) &&
                  (group || EffectiveTool() == kToolBrowse);
    if (!counts) {
        if (h != nullptr)
            h->MouseLeave();
        if (v != nullptr && self.IsValid())
            v->MouseLeave();
        return false;
    }
    m_mouse = ZRPoint{x, y};
    if (!group) {
        SendPointMessage(ZREngineName<"mouseMove">(), x, y);
        return true;
    }
    // A group's own mouse messages are its card's.
    if (auto* stack = dynamic_cast<ZRStack*>(GetStack().Get()))
        if (ZRCard* card = stack->GetCurrentCard())
            card->SendPointMessage(ZREngineName<"mouseMove">(), x, y);
    return true;
}

bool ZRControl::ScrollbarMouseDown(uint16_t button, ZRScrollbar* h, ZRScrollbar* v, bool doubleClick)
{
    if (GetType() != kZRObjectTypeGroup && EffectiveTool() != kToolBrowse)
        return false;
    const ZRObjectHandle self(this);
    for (auto [bar, bit] : {std::pair{h, kZRControlStateHScrollbarPress}, {v, kZRControlStateVScrollbarPress}}) {
        // The test uses the place of the last recorded move, so a move must come before the press.
        // Where both bars hold the point, the horizontal one wins.
        if (!Contains(bar, m_mouse.x, m_mouse.y))
            continue;
        SetState(true, bit);
        // The move sent just below may delete the bar, so the press goes on only if this handle is
        // still valid.
        const ZRObjectHandle held(bar);
        if (!doubleClick)
            bar->MouseMove(m_mouse.x, m_mouse.y);
        if (held.IsValid()) {
            if (doubleClick)
                bar->MouseDoubleDown(button);
            else
                bar->MouseDown(button);
        }
        if (self.IsValid())
            ReadScrollbars();
        return true;
    }
    return false;
}

bool ZRControl::ScrollbarMouseUp(uint16_t button, ZRScrollbar* h, ZRScrollbar* v, bool doubleClick)
{
    for (auto [bar, bit] : {std::pair{h, kZRControlStateHScrollbarPress}, {v, kZRControlStateVScrollbarPress}}) {
        // The release goes to the bar that took the press, wherever the pointer is now. The bit is
        // cleared first, so code run by the bar's handler already sees the press as over.
        if (!GetState(bit))
            continue;
        SetState(false, bit);
        const ZRObjectHandle self(this);
        if (bar != nullptr) {
            if (doubleClick)
                bar->MouseDoubleUp(button);
            else
                bar->MouseUp(button, false);
        }
        if (self.IsValid())
            ReadScrollbars();
        return true;
    }
    return false;
}
