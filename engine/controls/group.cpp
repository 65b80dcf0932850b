// The group's ring of members: copying, finding by id, name and number, counting, taking and
// giving back the ring, and the rectangle around the members.
#include "controls/group.h"

#include <algorithm>
#include <new>
#include <tuple>
#include <vector>

#include "controls/scrollbar.h"
#include "foundation/error.h"
#include "modules/engine_bridge.h"
#include "objects/property_table.h"
#include "objects/rectangle.h"
#include "exec/exec_context.h"
#include "objects/object_handle.h"
#include "objects/object_visitor.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"

namespace {

// A control's view, and those of its members at every depth, show only while every group around
// them shows. Only the views follow: the controls did not change their own visibility, so their
// handling of such a change (a widget telling its module) is not run.
void FollowGroupVisibility(ZRControl* control)
{
    control->ZRObject::LayerVisibilityChanged();
    if (auto* group = dynamic_cast<ZRGroup*>(control))
        ZRRingForEach(group->GetControls(), [](ZRControl* member) { return FollowGroupVisibility(member), true; });
}

}  // namespace

ZRControl* ZRsavedgroups = nullptr;

ZRGroup::ZRGroup(const ZRGroup& source)
    : ZRControl(source),
      m_label(source.m_label.Get() != nullptr ? ZRRetain(source.m_label.Get()) : nullptr),
      m_boundsRect(source.m_boundsRect),
      m_clipsToRect(source.m_clipsToRect),
      m_hScroll(source.m_hScroll),
      m_vScroll(source.m_vScroll),
      m_scrollbarWidth(source.m_scrollbarWidth)
{
    for (auto [from, to, flag] : {std::tuple{source.m_vScrollbar, &m_vScrollbar, kZRGroupFlagVScrollbarShown},
                                  {source.m_hScrollbar, &m_hScrollbar, kZRGroupFlagHScrollbarShown}}) {
        if (from == nullptr)
            continue;
        // A scrollbar that cannot be copied is one the copy does not have.
        if ((*to = new (std::nothrow) ZRScrollbar(*from)) == nullptr) {
            SetFlag(false, flag);
            continue;
        }
        (*to)->SetParent(this);
        (*to)->SetState(true, kZRObjectStateInternal);
        (*to)->SetFlag(GetFlag(kZRObjectFlagDisabled), kZRObjectFlagDisabled);
    }
    ZRRingForEach(source.m_controls, [this](ZRControl* control) {
        ZRControl* copy = control->Clone();
        if (copy == nullptr)
            return false;
        copy->SetParent(this);
        copy->AppendTo(m_controls);
        return true;
    });
}

ZRGroup::~ZRGroup()
{
    while (m_controls != nullptr)
        delete m_controls->RemoveFrom(m_controls);
    delete m_hScrollbar;
    delete m_vScrollbar;
}

bool ZRGroup::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnGroup(this);
}

bool ZRGroup::VisitChildren(uint32_t style, uint32_t part, ZRObjectVisitor& visitor)
{
    return ZRRingForEach(m_controls, [&](ZRControl* control) { return control->Traverse(style, part, visitor); });
}

ZRControl* ZRGroup::Clone() const
{
    auto* copy = new (std::nothrow) ZRGroup(*this);
    if (copy != nullptr)
        copy->SetId(GetId());
    return copy;
}

ZRControl* ZRGroup::FindObjectById(ZRObjectType kind, uint32_t id)
{
    if (ZRControl* self = MatchId(kind, id))
        return self;
    ZRControl* found = nullptr;
    ZRRingForEach(m_controls,
                  [&](ZRControl* control) { return (found = control->FindObjectById(kind, id)) == nullptr; });
    return found;
}

ZRControl* ZRGroup::MatchName(ZRObjectType kind, ZRStringRef name)
{
    if (ZRControl* self = ZRControl::MatchName(kind, name))
        return self;
    ZRControl* found = nullptr;
    ZRRingForEach(m_controls, [&](ZRControl* control) { return (found = control->MatchName(kind, name)) == nullptr; });
    return found;
}

ZRControl* ZRGroup::FindByNumber(ZRObjectType kind, uint32_t* remaining)
{
    if (ZRControl* self = ZRControl::FindByNumber(kind, remaining))
        return self;
    ZRControl* found = nullptr;
    ZRRingForEach(m_controls,
                  [&](ZRControl* control) { return (found = control->FindByNumber(kind, remaining)) == nullptr; });
    return found;
}

bool ZRGroup::CountOfType(ZRObjectType kind, const ZRObject* upTo, uint32_t* count)
{
    if (ZRControl::CountOfType(kind, upTo, count))
        return true;
    return !ZRRingForEach(m_controls, [&](ZRControl* control) { return !control->CountOfType(kind, upTo, count); });
}

ZRControl* ZRGroup::TakeControls()
{
    ZRControl* controls = m_controls;
    m_controls = nullptr;
    ZRRingForEach(controls, [this](ZRControl* control) { return ForgetControl(control), true; });
    return controls;
}

void ZRGroup::SetControls(ZRControl* controls)
{
    m_controls = controls;
    ZRRingForEach(m_controls, [this](ZRControl* control) { return control->SetParent(this), true; });
    ComputeBounds();
}

struct ZRGroup::MemberWalk {
    std::vector<ZRObjectHandle> members;
    size_t next = 0;  // the first member not reached yet
    bool ended = false;
    MemberWalk* outer = nullptr;  // the opening walk a nested opening interrupted
};

bool ZRGroup::ForEachMember(const std::function<void(ZRControl*)>& f, MemberWalk* walk)
{
    // A widget's module hears of its control opening, closing, moving or being disabled and may
    // reach scripts, which may delete or move the members still to come, or the group: the walk
    // goes over handles taken first, passes what is gone or no longer in the group, and ends when
    // the group goes.
    ZRObjectHandle self(this);
    MemberWalk own;
    MemberWalk& state = walk != nullptr ? *walk : own;
    ZRRingForEach(m_controls, [&state](ZRControl* member) { return state.members.emplace_back(member), true; });
    while (state.next < state.members.size() && !state.ended) {
        auto* member = static_cast<ZRControl*>(state.members[state.next++].Get());
        if (member == nullptr || member->GetParent() != this)
            continue;
        f(member);
        if (!self.IsValid())
            return false;
    }
    return true;
}

bool ZRGroup::OpenMembers()
{
    MemberWalk walk;
    walk.outer = m_opening;
    m_opening = &walk;
    if (!ForEachMember([](ZRControl* control) { control->Open(); }, &walk))
        return false;
    m_opening = walk.outer;
    return !walk.ended;
}

bool ZRGroup::CloseMembers()
{
    // A handler reached from the group's opening that closes it (by going to another card) ends
    // that opening: the members it had not reached were not opened for it, so they are neither
    // opened in the closed group nor closed here.
    std::vector<ZRObjectHandle> unreached;
    if (m_opening != nullptr && !m_opening->ended) {
        m_opening->ended = true;
        unreached.assign(m_opening->members.begin() + ptrdiff_t(m_opening->next), m_opening->members.end());
    }
    return ForEachMember([&unreached](ZRControl* control) {
        if (std::none_of(unreached.begin(), unreached.end(),
                         [control](const ZRObjectHandle& handle) { return handle.Get() == control; }))
            control->Close();
    });
}

void ZRGroup::AddControl(ZRControl* control)
{
    InsertChild(control, nullptr);
}

void ZRGroup::RemoveControl(ZRControl* control)
{
    control->RemoveFrom(m_controls);
    ForgetControl(control);
    // Out of the ring, the control is in nothing a deletion looks through: a script reached from
    // its closing could delete the group, card or stack under whoever moves or deletes it, so
    // what it hears here runs no script.
    ZREngineLockScriptRuns();
    for (uint32_t n = GetOpenCount(); n > 0 && control->GetOpenCount() > 0; --n)
        control->Close();
    ZREngineUnlockScriptRuns();
    // Out of the ring it must not lead back to a group that may go before it does.
    control->SetParent(GetStack().Get());
    FollowGroupVisibility(control);
    ComputeBounds();
}

bool ZRGroup::CanDelete()
{
    return CanDelete(false);
}

bool ZRGroup::CanDelete(bool enforceCantDelete)
{
    if (enforceCantDelete && GetFlag(kZRGroupFlagCantDelete)) {
        ReportCannotDelete();
        return false;
    }
    if (!ZRControl::CanDelete())
        return false;
    return ZRRingForEach(m_controls, [](ZRControl* control) { return control->CanDelete(); });
}

bool ZRGroup::Delete(bool enforceCantDelete)
{
    return CanDelete(enforceCantDelete) && ZRControl::Delete(enforceCantDelete);
}

void ZRGroup::OutlastRunningMessages(ZRDeletionPool** pool) const
{
    ZRControl::OutlastRunningMessages(pool);
    ZRRingForEach(m_controls, [pool](ZRControl* member) { return member->OutlastRunningMessages(pool), true; });
    for (const ZRScrollbar* bar : {m_hScrollbar, m_vScrollbar})
        if (bar != nullptr)
            bar->OutlastRunningMessages(pool);
}

void ZRGroup::RelayerChild(ZRObject* control, ZRObject* before)
{
    auto* member = static_cast<ZRControl*>(control);
    if (member == before)
        return;
    member->RemoveFrom(m_controls);
    if (before == nullptr) {
        member->AppendTo(m_controls);
    } else {
        member->InsertBefore(before);
        if (m_controls == before)
            m_controls = member;
    }
    member->LayerOrderChanged();
}

void ZRGroup::LayerGeometryChanged()
{
    ZRControl::LayerGeometryChanged();
    const ZRRectangle content = GetContentRect();
    ZRRingForEach(m_controls, [&](ZRControl* control) { return control->LayerViewportChanged(content), true; });
}

void ZRGroup::LayerVisibilityChanged()
{
    ZRControl::LayerVisibilityChanged();
    ZRRingForEach(m_controls, [](ZRControl* member) { return FollowGroupVisibility(member), true; });
}

void ZRGroup::RemoveChild(ZRObject* control)
{
    RemoveControl(static_cast<ZRControl*>(control));
}

void ZRGroup::InsertChild(ZRObject* control, ZRObject* before)
{
    auto* member = static_cast<ZRControl*>(control);
    if (before == nullptr) {
        member->AppendTo(m_controls);
    } else {
        member->InsertBefore(before);
        if (m_controls == before)
            m_controls = member;
    }
    member->SetParent(this);
    FollowGroupVisibility(member);
    while (member->GetOpenCount() < GetOpenCount())
        member->Open();
    ComputeBounds();
}

namespace {

int16_t Clamp16(int64_t value)
{
    return int16_t(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

uint16_t Size16(int64_t value)
{
    return uint16_t(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

}  // namespace

bool ZRGroup::ComputeBounds(bool recentre)
{
    if (m_controls == nullptr)
        return false;
    const ZRRectangle oldBounds = m_boundsRect;
    const ZRRectangle old = GetRect();
    const ZRControlMargins& margins = GetMargins();
    const int32_t border = GetFlag(kZRObjectFlagShowBorder) ? GetBorderWidth() : 0;
    if (!GetFlag(kZRGroupFlagBoundsLocked)) {
        ZRRectangle bounds{Clamp16(int64_t(old.x) + margins.left), Clamp16(int64_t(old.y) + margins.top), 0, 0};
        ZRRingForEach(m_controls, [&](ZRControl* control) {
            if (control->GetFlag(kZRObjectFlagVisible))
                bounds = bounds.width == 0 ? control->GetRect() : ZRRectangleUnion(bounds, control->GetRect());
            return true;
        });
        bounds = ZRRectangle{Clamp16(int64_t(bounds.x) - margins.left - border),
                             Clamp16(int64_t(bounds.y) - margins.top - border),
                             Size16(int64_t(bounds.width) + margins.left + margins.right + 2 * border),
                             Size16(int64_t(bounds.height) + margins.top + margins.bottom + 2 * border)};
        m_boundsRect = bounds;
    }
    if (Scrolls()) {
        ClampContentOrigin();
        if (recentre && GetFlag(kZRGroupFlagBoundsLocked)) {
            // The content scrolls towards a member dragged out of sight, by half the overshoot.
            const ZRRectangle v = GetContentRect();
            const ZRPoint mouse = GetMousePosition();
            if (mouse.x < v.x)
                HScroll((int32_t(mouse.x) - v.x) >> 1);
            else if (mouse.x > v.x + v.width)
                HScroll((int32_t(mouse.x) - v.x - v.width) >> 1);
            if (mouse.y < v.y)
                VScroll((int32_t(mouse.y) - v.y) >> 1);
            else if (mouse.y > v.y + v.height)
                VScroll((int32_t(mouse.y) - v.y - v.height) >> 1);
        }
        // The label strip and the border the scrollbars lie inside may have changed too.
        LayoutScrollbars();
    } else {
        ZRRectangle rect = m_boundsRect;
        if (GetFlag(kZRGroupFlagShowName)) {
            // The label strip lies above the content; the border runs through its middle.
            ZRRectangle32 box{};
            if (MeasureText(kZREmptyString, false, &box)) {
                rect.y = Clamp16(int64_t(rect.y) - box.height + GetBorderWidth());
                rect.height = Size16(int64_t(rect.height) + box.height - GetBorderWidth());
            } else {
                ZRErrorReset();
            }
        }
        if (GetFlag(kZRGroupFlagHScrollbarShown))
            rect.height = Size16(int64_t(rect.height) + m_scrollbarWidth);
        if (GetFlag(kZRGroupFlagVScrollbarShown))
            rect.width = Size16(int64_t(rect.width) + m_scrollbarWidth);
        m_hScroll = m_vScroll = 0;
        if (!(rect == old))
            ZRControl::SetRect(rect);
        LayoutScrollbars();
    }
    if (GetRect() == old) {
        if ((m_hScrollbar != nullptr || m_vScrollbar != nullptr) && !(m_boundsRect == oldBounds))
            LayerRedrawAll();
        return false;
    }
    // The enclosing group refits around the new rectangle and redraws what changed.
    ZRObject* parent = GetParent();
    if (parent != nullptr && parent->GetType() == kZRObjectTypeGroup) {
        auto* outer = static_cast<ZRGroup*>(parent);
        if (!outer->m_lockUpdates && outer->ComputeBounds(recentre)) {
            outer->MarkChanged(1);
            return true;
        }
    }
    LayerRedrawRect(old);
    LayerRedrawAll();
    return true;
}

void ZRGroup::ClampContentOrigin()
{
    if (!GetFlag(kZRGroupFlagHScrollbarShown | kZRGroupFlagVScrollbarShown) || GetFlag(kZRGroupFlagBoundsLocked))
        return;
    const ZRRectangle& rect = GetRect();
    const int32_t dx = std::max(0, int32_t(m_boundsRect.x) - rect.x);
    const int32_t dy = std::max(0, int32_t(m_boundsRect.y) - rect.y);
    MoveContent(-dx, -dy);
}

namespace {

// The groups among a group's members, by handle: their messages may run handlers that delete any
// of them, or the group.
std::vector<ZRObjectHandle> MemberGroups(ZRControl* controls)
{
    std::vector<ZRObjectHandle> groups;
    ZRRingForEach(controls, [&groups](ZRControl* control) {
        if (control->GetType() == kZRObjectTypeGroup)
            groups.emplace_back(control);
        return true;
    });
    return groups;
}

}  // namespace

ZRExecStatus ZRGroup::SendCloseControl()
{
    const ZRObjectHandle self(this);
    for (const ZRObjectHandle& handle : MemberGroups(m_controls)) {
        auto* member = static_cast<ZRGroup*>(handle.Get());
        if (member != nullptr && member->GetParent() == this && member->SendCloseControl() == kZRExecStatusError)
            return kZRExecStatusError;
        if (!self.IsValid())
            return kZRExecStatusNormal;
    }
    return SendMessageIfHandled(kZRObjectHandlesCloseControl, ZREngineName<"closeControl">()) == kZRExecStatusError
               ? kZRExecStatusError
               : kZRExecStatusNormal;
}

ZRExecStatus ZRGroup::SendOpenControl(bool preOpen)
{
    const ZRObjectHandle self(this);
    ZRExecStatus status = preOpen
                              ? SendMessageIfHandled(kZRObjectHandlesPreOpenControl, ZREngineName<"preOpenControl">())
                              : SendMessageIfHandled(kZRObjectHandlesOpenControl, ZREngineName<"openControl">());
    if (status == kZRExecStatusError)
        return status;
    for (const ZRObjectHandle& handle : MemberGroups(self.IsValid() ? m_controls : nullptr)) {
        auto* member = static_cast<ZRGroup*>(handle.Get());
        if (member != nullptr && member->GetParent() == this && member->SendOpenControl(preOpen) == kZRExecStatusError)
            return kZRExecStatusError;
        if (!self.IsValid())
            break;
    }
    return kZRExecStatusNormal;
}
