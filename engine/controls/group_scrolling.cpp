// Scrolling groups: a group whose location is locked, or that clips to its rectangle, keeps its
// rectangle and shows its members through it; scrolling moves the members on the card, so they
// always hold the places they are seen at. Its own scrollbars run along its bottom and right
// edges, show where the viewport lies in the content, and scroll it when moved.
#include <algorithm>
#include <cmath>
#include <new>

#include "controls/group.h"
#include "controls/scrollbar.h"
#include "exec/exec_context.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/property_table.h"
#include "objects/rectangle.h"
#include "runtime/engine_names.h"
#include "syntax/property_code.h"

namespace {

constexpr uint32_t kPropertyRectangle = 259;

// Saturates instead of wrapping. Callers widen to 64 bits before adding, so 32760 + 100 gives
// 32767, not a negative coordinate on the far side of the card.
int16_t Clamp16(int64_t value)
{
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// A size that would go below zero becomes 0: a height of 10 less a strip of 16 gives 0, where a
// plain cast to 16 bits would give 65530.
uint16_t Size16(int64_t value)
{
    return uint16_t(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

}  // namespace

bool ZRGroup::Scrolls() const
{
    return GetFlag(kZRObjectFlagLockLocation) || m_clipsToRect;
}

// Shifts the members and the content bounds by the same amount and leaves the scroll offsets
// alone, so a caller that scrolls must update those itself. If the walk over the members is cut
// short, the bounds stay where they were.
void ZRGroup::MoveContent(int32_t dx, int32_t dy)
{
    if (dx == 0 && dy == 0)
        return;
    if (!ForEachMember([dx, dy](ZRControl* control) {
            ZRRectangle rect = control->GetRect();
            rect.x = Clamp16(int64_t(rect.x) + dx);
            rect.y = Clamp16(int64_t(rect.y) + dy);
            control->SetGeometry(rect);
            control->MarkPropertyChanged(kPropertyRectangle);
        }))
        return;
    // The bounds must travel with the members, because ResetScrollbars reads the offset back as
    // the view's left edge less the bounds' left edge. With both at 100, scrolling by 20 puts the
    // bounds at 80, and 100 - 80 gives 20 again.
    m_boundsRect.x = Clamp16(int64_t(m_boundsRect.x) + dx);
    m_boundsRect.y = Clamp16(int64_t(m_boundsRect.y) + dy);
}

namespace {

// The offset kept between 0 and what the content needs beyond the viewport.
int32_t ClampOffset(int64_t offset, uint16_t content, uint16_t visible)
{
    // Content smaller than the viewport has nowhere to scroll, so it gets 0 before the subtraction
    // could go negative. Content of 500 in a view of 200 allows 0 to 300: an offset of 350 comes
    // back as 300.
    if (offset < 0 || content < visible)
        return 0;
    return int32_t(std::min<int64_t>(offset, content - visible));
}

}  // namespace

// Takes a change, not a position; a delta of 0 still puts an offset that lies outside the content
// back inside it. The message goes out last, after members, layer and scrollbar agree on the new
// offset.
ZRExecStatus ZRGroup::HScroll(int32_t delta)
{
    const int32_t old = m_hScroll;
    int64_t offset = int64_t(old) + delta;
    // A scrollbar overrides the unbounded flag, since its thumb can only show places within the
    // content.
    if (m_hScrollbar != nullptr || !GetFlag(kZRGroupFlagUnboundedHScroll))
        offset = ClampOffset(offset, m_boundsRect.width, GetContentRect().width);
    m_hScroll = int32_t(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
    // A group without members still keeps the new offset, but has nothing to move and sends no
    // message.
    if (m_hScroll == old || m_controls == nullptr)
        return kZRExecStatusNormal;
    // Content moves against the scroll: going from 10 to 30 shifts the members by -20.
    MoveContent(old - m_hScroll, 0);
    MarkPropertyChanged(kZRPropertyHScroll);
    // On a closed group the members have already moved and the property is marked as changed; only
    // the layer, the scrollbar and the message are left out.
    if (GetOpenCount() == 0)
        return kZRExecStatusNormal;
    LayerScrolled(old - m_hScroll, 0);
    LayerContentScrolled();
    if (m_hScrollbar != nullptr)
        ResetScrollbars(true);
    return SendNumberMessage(ZREngineName<"scrollbarDrag">(), m_hScroll);
}

// Works as HScroll does, on the heights and the vertical bar. It sends the same message name, with
// the vertical offset as its number.
ZRExecStatus ZRGroup::VScroll(int32_t delta)
{
    const int32_t old = m_vScroll;
    int64_t offset = int64_t(old) + delta;
    if (m_vScrollbar != nullptr || !GetFlag(kZRGroupFlagUnboundedVScroll))
        offset = ClampOffset(offset, m_boundsRect.height, GetContentRect().height);
    m_vScroll = int32_t(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
    if (m_vScroll == old || m_controls == nullptr)
        return kZRExecStatusNormal;
    MoveContent(0, old - m_vScroll);
    MarkPropertyChanged(kZRPropertyVScroll);
    if (GetOpenCount() == 0)
        return kZRExecStatusNormal;
    LayerScrolled(0, old - m_vScroll);
    LayerContentScrolled();
    if (m_vScrollbar != nullptr)
        ResetScrollbars(true);
    return SendNumberMessage(ZREngineName<"scrollbarDrag">(), m_vScroll);
}

// Null unlocks the bounds and has them computed from the content again. Otherwise the rectangle is
// copied, so the caller's need not outlive the call.
void ZRGroup::SetBoundingRect(const ZRRectangle* rect)
{
    if (rect == nullptr) {
        SetFlag(false, kZRGroupFlagBoundsLocked);
        ComputeBounds();
    } else {
        SetFlag(true, kZRGroupFlagBoundsLocked);
        m_boundsRect = *rect;
        // The bars' own places depend on the group's rectangle and not on its bounds, so only
        // their ranges and thumbs need setting again. For an axis with a bar this also derives the
        // offset anew from the bounds just given.
        ResetScrollbars(false);
    }
    Redraw();
}

void ZRGroup::SetScrollbarProperty(bool horizontal, bool on)
{
    if (!ZRControl::SetScrollbarProperty(horizontal, on, horizontal ? m_hScrollbar : m_vScrollbar, &m_scrollbarWidth))
        return;
    // A group that follows its content grows or shrinks by the strip.
    if (!ComputeBounds())
        LayoutScrollbars();
    Redraw();
}

// One width serves both bars: it is the height of the horizontal one and the width of the vertical
// one.
void ZRGroup::SetScrollbarWidth(uint16_t width)
{
    if (width == m_scrollbarWidth)
        return;
    m_scrollbarWidth = width;
    if (!ComputeBounds())
        LayoutScrollbars();
    Redraw();
}

// Turns each thumb position into a change from the current offset, dropping the fraction: a thumb
// at 40.9 with an offset of 25 scrolls by 15.
void ZRGroup::ReadScrollbars()
{
    // HScroll can send a message, whose handler may do away with the group, so the handle is asked
    // before the vertical bar is touched.
    const ZRObjectHandle self(this);
    if (m_hScrollbar != nullptr)
        HScroll(int32_t(std::trunc(m_hScrollbar->GetThumbPosition())) - m_hScroll);
    if (self.IsValid() && m_vScrollbar != nullptr)
        VScroll(int32_t(std::trunc(m_vScrollbar->GetThumbPosition())) - m_vScroll);
}

// Gives the label's ascent and full height, both 0 when the name is not shown or the text cannot
// be measured, so callers can subtract them without a test. A box with y -12 and height 16 gives
// 12 and 16.
void ZRGroup::GetLabelStrip(int32_t* ascent, int32_t* height) const
{
    *ascent = *height = 0;
    if (!GetFlag(kZRGroupFlagShowName))
        return;
    ZRRectangle32 box{};
    if (!MeasureText(kZREmptyString, false, &box)) {
        // A failed measurement only costs the strip its room; the error is cleared so that it does
        // not surface in whatever called for the layout.
        ZRErrorReset();
        return;
    }
    *ascent = std::max(0, -box.y);
    *height = std::max(0, box.height);
}

// Places the bars inside the border first, then lets ResetScrollbars set their ranges. Does not
// change the group's rectangle.
void ZRGroup::LayoutScrollbars()
{
    if (m_hScrollbar == nullptr && m_vScrollbar == nullptr)
        return;
    ZRRectangle r = GetRect();
    if (GetFlag(kZRObjectFlagShowBorder))
        r = ZRRectangleInset(r, int16_t(GetBorderWidth()));
    // The vertical bar starts halfway down the label strip, where the border runs.
    int32_t ascent, strip;
    GetLabelStrip(&ascent, &strip);
    // Held to the height left, so that a group shorter than half its label strip gives bars of no
    // height and not ones below its bottom edge.
    const int32_t half = std::min<int32_t>(strip / 2, r.height);
    r.y = Clamp16(int64_t(r.y) + half);
    r.height = Size16(int64_t(r.height) - half);
    const int32_t thick = m_scrollbarWidth;
    // With both bars each is cut short by the other's thickness less one, so they share one pixel
    // line at the corner. In a width of 200 with 16 thick bars, the horizontal one is 185 wide and
    // ends on column 184, where the vertical one starts.
    const bool both = m_hScrollbar != nullptr && m_vScrollbar != nullptr;
    if (m_hScrollbar != nullptr)
        m_hScrollbar->SetGeometry(ZRRectangle{r.x, Clamp16(int64_t(r.y) + r.height - thick),
                                              Size16(both ? int64_t(r.width) - thick + 1 : r.width), Size16(thick)});
    if (m_vScrollbar != nullptr)
        m_vScrollbar->SetGeometry(ZRRectangle{Clamp16(int64_t(r.x) + r.width - thick), r.y, Size16(thick),
                                              Size16(both ? int64_t(r.height) - thick + 1 : r.height)});
    ResetScrollbars(false);
}

// For an axis with a bar, the offset is worked out from where the bounds lie against the view and
// overwrites the stored one. Bounds must therefore be up to date before this is called.
void ZRGroup::ResetScrollbars(bool)
{
    if (m_hScrollbar == nullptr && m_vScrollbar == nullptr)
        return;
    ZRRectangle v = GetRect();
    int32_t ascent, strip;
    GetLabelStrip(&ascent, &strip);
    if (ascent > 0) {
        v.y = Clamp16(int64_t(v.y) + ascent);
        v.height = Size16(int64_t(v.height) - ascent);
    }
    if (m_hScrollbar != nullptr)
        v.height = Size16(int64_t(v.height) - m_scrollbarWidth);
    if (m_vScrollbar != nullptr)
        v.width = Size16(int64_t(v.width) - m_scrollbarWidth);
    // One line step is the height of a text line, or 8 when the group has no text height.
    const double line = GetEffectiveTextHeight() != 0 ? GetEffectiveTextHeight() : 8;
    if (m_hScrollbar != nullptr) {
        const int64_t d = int64_t(v.x) - m_boundsRect.x;
        m_hScroll = d > 0 ? int32_t(d) : 0;
        // The range ends where the content does, but never before the end of the view. A view 200
        // wide at 100 over bounds 500 wide at 70 gives offset 30 and end 30 + max(200, 470) = 500;
        // bounds only 150 wide give 30 + max(200, 120) = 230.
        m_hScrollbar->SetParameters(m_hScroll, v.width, line,
                                    double(m_hScroll) + std::max<int64_t>(v.width, int64_t(m_boundsRect.width) - d));
        m_hScrollbar->Redraw();
    }
    if (m_vScrollbar != nullptr) {
        const int64_t d = int64_t(v.y) - m_boundsRect.y;
        m_vScroll = d > 0 ? int32_t(d) : 0;
        m_vScrollbar->SetParameters(m_vScroll, v.height, line,
                                    double(m_vScroll) + std::max<int64_t>(v.height, int64_t(m_boundsRect.height) - d));
        m_vScrollbar->Redraw();
    }
}

// Bars are opened after the members, and not at all if opening the members fails. The stale state
// and the layout are dealt with on the first opening only.
uint32_t ZRGroup::Open()
{
    const uint32_t count = ZRControl::Open();
    // Members are open as often as their group.
    if (!OpenMembers())
        return count;
    for (ZRScrollbar* bar : {m_hScrollbar, m_vScrollbar})
        if (bar != nullptr)
            bar->Open();
    // The width is taken from the bars as they are, before LayoutScrollbars sizes them by it. With
    // both present the vertical bar's width wins.
    if (m_hScrollbar != nullptr)
        m_scrollbarWidth = m_hScrollbar->GetRect().height;
    if (m_vScrollbar != nullptr)
        m_scrollbarWidth = m_vScrollbar->GetRect().width;
    if (count == 1) {
        // Whatever the group held on to from an earlier opening is stale.
        m_pressHeldByChild = false;
        m_mouseControl.Clear();
        m_focusedControl.Clear();
        m_lastFocusedControl.Clear();
        m_keyTarget.Clear();
        // A record keeps the content bounds only when they are locked; without them a group read
        // from a file could not scroll, and its scrollbars would show nonsense.
        ComputeBounds();
        // Must follow ComputeBounds, as the offsets and ranges are derived from the bounds.
        LayoutScrollbars();
    }
    return count;
}

// Members close while the group still counts as open; if that fails, the group's own closing is
// not carried out.
void ZRGroup::Close()
{
    if (GetOpenCount() > 0 && !CloseMembers())
        return;
    ZRControl::Close();
    // Compared with the group's count after its own closing, so a bar opened fewer times than the
    // group is not closed too often.
    for (ZRScrollbar* bar : {m_hScrollbar, m_vScrollbar})
        if (bar != nullptr && bar->GetOpenCount() > GetOpenCount())
            bar->Close();
}

// Tells a moved near edge from a moved or resized group by the right and bottom edges. From x 10,
// width 100 to x 20, width 90 the right edge stays at 110, so the members keep their places.
void ZRGroup::SetRect(const ZRRectangle& rect)
{
    const ZRRectangle old = GetRect();
    ZRControl::SetRect(rect);
    const bool farEdgesMoved = int32_t(rect.x) + rect.width != int32_t(old.x) + old.width ||
                               int32_t(rect.y) + rect.height != int32_t(old.y) + old.height;
    if (!farEdgesMoved || GetState(kZRControlStateEdges)) {
        // Dragged by a handle, or only its near edges moved: the members stay where they are seen,
        // and a scrolling group's offsets take up the difference.
        if (Scrolls() && (m_hScrollbar != nullptr || m_vScrollbar != nullptr)) {
            // With the members still, a left edge going from 100 to 120 hides 20 more of the
            // content, so an offset of 30 becomes 50.
            m_hScroll = int32_t(std::clamp<int64_t>(int64_t(m_hScroll) + rect.x - old.x, INT32_MIN, INT32_MAX));
            m_vScroll = int32_t(std::clamp<int64_t>(int64_t(m_vScroll) + rect.y - old.y, INT32_MIN, INT32_MAX));
        }
        if (Scrolls())
            ClampContentOrigin();
        LayoutScrollbars();
        return;
    }
    // Moved as a whole, or made larger or smaller from its far edges: the members come along, a
    // scrolled group keeping them scrolled as they were.
    if (m_controls != nullptr && (rect.x != old.x || rect.y != old.y))
        MoveContent(int32_t(rect.x) - old.x, int32_t(rect.y) - old.y);
    LayoutScrollbars();
    // A scrolling group made larger from its far edges may now show more than its content: the
    // offsets come back inside it, without messages, as they would have been set so.
    if (Scrolls() && m_controls != nullptr) {
        // Widening the view from 200 to 300 over content of 400 cuts the largest offset from 200
        // to 100. HScroll and VScroll are not used here because they would send messages.
        const ZRRectangle view = GetContentRect();
        int32_t h = m_hScroll, v = m_vScroll;
        if (m_hScrollbar != nullptr || !GetFlag(kZRGroupFlagUnboundedHScroll))
            h = ClampOffset(h, m_boundsRect.width, view.width);
        if (m_vScrollbar != nullptr || !GetFlag(kZRGroupFlagUnboundedVScroll))
            v = ClampOffset(v, m_boundsRect.height, view.height);
        if (h != m_hScroll || v != m_vScroll) {
            // Moves by the old offsets less the new ones, so it has to come before they are
            // overwritten.
            MoveContent(m_hScroll - h, m_vScroll - v);
            m_hScroll = h;
            m_vScroll = v;
            ResetScrollbars(false);
        }
    }
}

// --- Property rows.

namespace {

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

// The cast is unchecked: these rows may be used only on a target whose object is a group.
ZRGroup* Of(Target target)
{
    return static_cast<ZRGroup*>(target.GetObject());
}

template <bool Horizontal>
void GetScroll(Context, Target target, int32_t& out)
{
    out = Horizontal ? Of(target)->GetHScroll() : Of(target)->GetVScroll();
}

// The property is a position but HScroll and VScroll take a change: setting 50 at offset 20 passes
// 30. The difference is taken in 64 bits, as a large value less an offset of the other sign can
// overflow 32.
template <bool Horizontal>
void SetScroll(Context, Target target, int32_t value)
{
    ZRGroup& group = *Of(target);
    if (Horizontal)
        group.HScroll(int32_t(std::clamp<int64_t>(int64_t(value) - group.GetHScroll(), INT32_MIN, INT32_MAX)));
    else
        group.VScroll(int32_t(std::clamp<int64_t>(int64_t(value) - group.GetVScroll(), INT32_MIN, INT32_MAX)));
}

template <uint32_t Flag>
void GetFlag(Context, Target target, bool& out)
{
    out = Of(target)->GetFlag(Flag);
}

template <bool Horizontal>
void SetUnbounded(Context, Target target, bool value)
{
    ZRGroup& group = *Of(target);
    const uint32_t flag = Horizontal ? kZRGroupFlagUnboundedHScroll : kZRGroupFlagUnboundedVScroll;
    if (group.GetFlag(flag) == value)
        return;
    // The flag has to change first, because the scroll by 0 below reads it to decide whether to
    // clamp. An offset of 400 over content of 500 in a view of 200 then becomes 300.
    group.SetFlag(value, flag);
    // Bounded again: the offset comes back inside the content at once.
    if (!value && group.GetOpenCount() > 0) {
        if (Horizontal)
            group.HScroll(0);
        else
            group.VScroll(0);
    }
    group.Redraw();
}

template <bool Horizontal>
void SetScrollbar(Context, Target target, bool value)
{
    Of(target)->SetScrollbarProperty(Horizontal, value);
}

void GetScrollbarWidth(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetScrollbarWidth();
}

void SetScrollbarWidth(Context, Target target, uint32_t value)
{
    Of(target)->SetScrollbarWidth(uint16_t(value));
}

// The caller provides the rectangle that out points to; it is filled when the bounds are locked.
// Otherwise the pointer itself is set to null, which reports that there is no fixed rectangle.
void GetBoundingRect(Context, Target target, ZRRectangle*& out)
{
    ZRGroup& group = *Of(target);
    if (group.GetFlag(kZRGroupFlagBoundsLocked))
        *out = group.GetBoundsRect();
    else
        out = nullptr;
}

void SetBoundingRect(Context, Target target, const ZRRectangle* rect)
{
    Of(target)->SetBoundingRect(rect);
}

constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter, ZRPropertySetter setter)
{
    return {code, false, type, {}, getter, setter};
}

// Built at compile time, so the table does not depend on the order in which static objects are
// initialised.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertyHScroll, kZRPropertyTypeInt32, GetScroll<true>, SetScroll<true>),
    Row(kZRPropertyVScroll, kZRPropertyTypeInt32, GetScroll<false>, SetScroll<false>),
    Row(kZRPropertyUnboundedHScroll, kZRPropertyTypeBool, GetFlag<kZRGroupFlagUnboundedHScroll>, SetUnbounded<true>),
    Row(kZRPropertyUnboundedVScroll, kZRPropertyTypeBool, GetFlag<kZRGroupFlagUnboundedVScroll>, SetUnbounded<false>),
    Row(kZRPropertyHScrollbar, kZRPropertyTypeBool, GetFlag<kZRGroupFlagHScrollbarShown>, SetScrollbar<true>),
    Row(kZRPropertyVScrollbar, kZRPropertyTypeBool, GetFlag<kZRGroupFlagVScrollbarShown>, SetScrollbar<false>),
    Row(kZRPropertyScrollbarWidth, kZRPropertyTypeUInt16, GetScrollbarWidth, SetScrollbarWidth),
    Row(kZRPropertyBoundingRect, kZRPropertyTypeOptionalRectangle, GetBoundingRect, SetBoundingRect),
};

}  // namespace

// Refers to the control's table along with these rows; the count is taken from the array, so a new
// row needs no change here.
constinit const ZRPropertyTable kZRGroupScrollingPropertyTable = {&kZRControlPropertyTable, uint32_t(std::size(kRows)),
                                                                  kRows};
