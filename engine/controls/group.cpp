// The group's ring of members: copying, finding by id, name and number, counting, taking and
// giving back the ring, and the rectangle around the members.
#include "controls/group.h"

#include <algorithm>
#include <new>
#include <tuple>

#include "controls/scrollbar.h"
#include "exec/exec_context.h"
#include "objects/object_visitor.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"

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
    ZRRingForEach(m_controls, [&](ZRControl* control) { return (found = control->FindObjectById(kind, id)) == nullptr; });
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
    return controls;
}

void ZRGroup::SetControls(ZRControl* controls)
{
    m_controls = controls;
    ZRRingForEach(m_controls, [this](ZRControl* control) { return control->SetParent(this), true; });
    ComputeBounds();
}

void ZRGroup::AddControl(ZRControl* control)
{
    InsertChild(control, nullptr);
}

void ZRGroup::RemoveControl(ZRControl* control)
{
    control->RemoveFrom(m_controls);
    ComputeBounds();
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
    ComputeBounds();
}

bool ZRGroup::ComputeBounds()
{
    if (m_controls == nullptr)
        return false;
    int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    ZRRingForEach(m_controls, [&](ZRControl* control) {
        const ZRRectangle& rect = control->GetRect();
        left = std::min<int32_t>(left, rect.x);
        top = std::min<int32_t>(top, rect.y);
        right = std::max<int32_t>(right, rect.x + rect.width);
        bottom = std::max<int32_t>(bottom, rect.y + rect.height);
        return true;
    });
    ZRRectangle bounds{int16_t(left), int16_t(top), uint16_t(right - left), uint16_t(bottom - top)};
    if (!GetFlag(kZRGroupFlagBoundsLocked))
        m_boundsRect = bounds;
    // A scrolling group keeps its rectangle; only what its scrollbars show changes.
    if (Scrolls()) {
        ResetScrollbars(false);
        return false;
    }
    if (m_hScrollbar != nullptr)
        bounds.height = uint16_t(std::min<int32_t>(UINT16_MAX, bounds.height + m_scrollbarWidth));
    if (m_vScrollbar != nullptr)
        bounds.width = uint16_t(std::min<int32_t>(UINT16_MAX, bounds.width + m_scrollbarWidth));
    m_hScroll = m_vScroll = 0;
    if (bounds == GetRect()) {
        LayoutScrollbars();
        return false;
    }
    SetRect(bounds);
    return true;
}

ZRExecStatus ZRGroup::SendCloseControl()
{
    ZRExecStatus status = kZRExecStatusNormal;
    ZRRingForEach(m_controls, [&status](ZRControl* control) {
        if (control->GetType() == kZRObjectTypeGroup)
            status = static_cast<ZRGroup*>(control)->SendCloseControl();
        return status != kZRExecStatusError;
    });
    if (status == kZRExecStatusError)
        return status;
    return SendMessageIfHandled(kZRObjectHandlesCloseControl, ZREngineName<"closeControl">()) == kZRExecStatusError
               ? kZRExecStatusError
               : kZRExecStatusNormal;
}

ZRExecStatus ZRGroup::SendOpenControl(bool preOpen)
{
    ZRExecStatus status =
        preOpen ? SendMessageIfHandled(kZRObjectHandlesPreOpenControl, ZREngineName<"preOpenControl">())
                : SendMessageIfHandled(kZRObjectHandlesOpenControl, ZREngineName<"openControl">());
    if (status == kZRExecStatusError)
        return status;
    status = kZRExecStatusNormal;
    ZRRingForEach(m_controls, [&status, preOpen](ZRControl* control) {
        if (control->GetType() == kZRObjectTypeGroup)
            status = static_cast<ZRGroup*>(control)->SendOpenControl(preOpen);
        return status != kZRExecStatusError;
    });
    return status;
}
