// How a group hands on the keyboard, focus and mouse events its card gives it. Keys go to the
// member with the focus; the focus walks the members in layer order and stops at either end, so
// that the card moves it on to the next control. Mouse events go to the group's own scrollbars
// first, then to the member under the mouse (top layer first), which keeps a press it took until
// the release. A move over the group's empty area is not the group's: the card, or a control
// below, has it. Members are held by weak handles and looked at again after every call, since any
// handler may delete them, or the group.
#include <utility>
#include <vector>

#include "controls/button.h"
#include "controls/group.h"
#include "controls/scrollbar.h"
#include "objects/card.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "platform/key_codes.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

// Routes input through weak handles that the methods share: the mouse member, the focused member,
// the one that last had the focus, and the target of a key or release in progress. A mouse move
// chooses the mouse member; presses and releases go to that choice without a new hit test, so they
// depend on an earlier move. Focus walks ask the members one by one and either choose one for
// FocusIn to use or move the focus themselves. Handles are emptied before a leave or focus-out
// call, so that one found filled afterwards was set by a handler. Radio behaviour is applied after
// keys handled in a tab group and around mouse releases.
bool ZRselectgrouped = false;

namespace {

constexpr uint32_t kToolHelp = 10;
constexpr uint32_t kToolPointer = 16;
constexpr uint16_t kModifierShift = 1;
// The selection being moved with the pointer tool.
constexpr uint32_t kStateMoving = 0x80;
// The two bits are cleared together whenever the group drops its mouse state, whichever scrollbar
// had the press.
constexpr uint32_t kStateScrollbarPress = kZRControlStateHScrollbarPress | kZRControlStateVScrollbarPress;

// Gives null once the member is gone, which callers test for. The cast is unchecked, so these
// handles must be given nothing but controls.
ZRControl* AsControl(const ZRObjectHandle& handle)
{
    return static_cast<ZRControl*>(handle.Get());
}

// The member the mouse was over is told that it left.
void LeaveMember(ZRObjectHandle& mouseControl)
{
    if (ZRControl* member = AsControl(mouseControl)) {
        // Emptied before the call, so that a handler that comes back into the group finds no mouse
        // member and the leave is not sent twice.
        mouseControl.Clear();
        member->MouseLeave();
    }
}

// The members as handles, bottom layer first.
std::vector<ZRObjectHandle> MemberHandles(ZRControl* ring)
{
    // A copy of the ring, because handlers called during a walk may add, remove or delete members.
    // A deleted one shows up as a dead handle instead of breaking the walk.
    std::vector<ZRObjectHandle> handles;
    ZRRingForEach(ring, [&](ZRControl* control) {
        handles.emplace_back(control);
        return true;
    });
    return handles;
}

// Null when the object has no stack, since dynamic_cast passes null through; callers must allow
// for that.
ZRCard* CurrentCardOf(ZRObject* object)
{
    auto* stack = dynamic_cast<ZRStack*>(object->GetStack().Get());
    return stack != nullptr ? stack->GetCurrentCard() : nullptr;
}

// Accepts null so that callers can pass the result of a handle whose control may have died. The
// type test comes first because the cast to a button relies on it.
bool IsRadioButton(const ZRControl* control)
{
    return control != nullptr && control->GetType() == kZRObjectTypeButton &&
           static_cast<const ZRButton*>(control)->GetStoredStyle() == kZRButtonStyleRadio;
}

}  // namespace

ZRGroup::ZRGroup()
{
    SetFlag(false, kZRObjectFlagShowBorder | kZRObjectFlagOpaque);
    // Whether it is a card's own group is left to whoever makes it: a record read back says so.
    SetFlag(true, kZRObjectFlagTraversalOn | kZRGroupFlagRadioBehavior);
}

ZRControl* ZRGroup::GetFocusedControl() const
{
    return AsControl(m_focusedControl);
}

ZRControl* ZRGroup::GetMouseControl() const
{
    return AsControl(m_mouseControl);
}

// Both parts are needed: the mouse handle alone says only that the mouse is over the control, and
// the flag alone does not say which member has the press.
bool ZRGroup::HoldsPressFor(const ZRControl* control) const
{
    return m_pressHeldByChild && m_mouseControl.Refers(control);
}

// Drops the mouse state quietly: unlike MouseLeave, it sends nothing to the member.
void ZRGroup::ClearMouseControl()
{
    m_pressHeldByChild = false;
    m_mouseControl.Clear();
    SetState(false, kZRControlStatePressed | kStateScrollbarPress);
}

// Removes a control from the handles of this group and, if it had the focus, climbs to the groups
// around it. With a focused field in group A, inside group B on a card, A forgets the field, B
// forgets A, and B is then detached from the card. No focus or mouse messages are sent to the
// control.
void ZRGroup::ForgetControl(ZRControl* control)
{
    ZRGroup* group = this;
    while (group != nullptr && control != nullptr) {
        if (group->m_mouseControl.Refers(control)) {
            group->m_mouseControl.Clear();
            group->m_pressHeldByChild = false;
        }
        if (group->m_lastFocusedControl.Refers(control))
            group->m_lastFocusedControl.Clear();
        if (group->m_keyTarget.Refers(control))
            group->m_keyTarget.Clear();
        // A control without the focus leaves this group's own focus as it was, so the outer groups
        // have nothing to forget and the climb ends.
        if (!group->m_focusedControl.Refers(control))
            return;
        // The group loses the focus with its member, and so may the groups around it.
        group->m_focusedControl.Clear();
        group->SetState(false, kZRObjectStateFocused);
        ZRObject* parent = group->GetParent();
        if (parent != nullptr && parent->GetType() == kZRObjectTypeCard)
            static_cast<ZRCard*>(parent)->DetachObject(group);
        // One level up, the group itself is what must be forgotten.
        control = group;
        group = parent != nullptr && parent->GetType() == kZRObjectTypeGroup ? static_cast<ZRGroup*>(parent) : nullptr;
    }
}

// Moves the focus to a control at any depth below this group, one level at a time, each nested
// group dealing with its own part of the path. A control that is not inside this group is ignored.
void ZRGroup::FocusMember(ZRControl* control)
{
    // The member of this group that holds the control.
    ZRControl* member = control;
    // Climbs from the control until the parent is this group. A parent that is not a group ends
    // the climb with null.
    while (member != nullptr && member->GetParent() != this) {
        ZRObject* parent = member->GetParent();
        member = parent != nullptr && parent->GetType() == kZRObjectTypeGroup ? static_cast<ZRGroup*>(parent) : nullptr;
    }
    if (member == nullptr)
        return;
    // When the member is not the control itself, the climb reached it through a group, so the cast
    // holds.
    auto* nested = member != control ? static_cast<ZRGroup*>(member) : nullptr;
    // Without the focus, the group just notes the member; FocusIn hands it the focus later. Nested
    // groups note their part of the path in the same way.
    if (!GetState(kZRObjectStateFocused)) {
        m_lastFocusedControl.Assign(member);
        if (nested != nullptr)
            nested->FocusMember(control);
        return;
    }
    // The focus is already in the right member, so no focus messages are due at this level; only a
    // nested group may have to change.
    if (m_focusedControl.Refers(member)) {
        if (nested != nullptr)
            nested->FocusMember(control);
        return;
    }
    // Taken before any handler runs, because the raw pointers cannot show whether their objects
    // still exist.
    const ZRObjectHandle self(this);
    const ZRObjectHandle taker(member);
    const ZRObjectHandle wanted(control);
    if (ZRControl* old = AsControl(m_focusedControl)) {
        m_focusedControl.Clear();
        old->FocusOut();
        // Its handler took the focus elsewhere, or deleted the control the focus was going to.
        if (!self.IsValid() || m_focusedControl.IsValid() || !taker.IsValid() || !wanted.IsValid())
            return;
    }
    // The nested group goes first. As long as it lacks the focus it only records the control, and
    // the FocusIn below then passes the focus on to that control.
    if (nested != nullptr)
        nested->FocusMember(control);
    if (!self.IsValid() || !taker.IsValid())
        return;
    // Set before FocusIn, so that a handler asking for the focused control gets the new one.
    m_focusedControl = taker;
    member->FocusIn();
}

// --- Focus and keys

void ZRGroup::FocusIn()
{
    // A second call while focused must not send the member another FocusIn.
    if (GetState(kZRObjectStateFocused))
        return;
    // The member that had the focus last gets it back, without a walk.
    if (ZRControl* last = AsControl(m_lastFocusedControl)) {
        m_focusedControl = m_lastFocusedControl;
        SetState(true, kZRObjectStateFocused);
        last->FocusIn();
        return;
    }
    const ZRObjectHandle self(this);
    // With no focused member, the walk leaves its choice in m_lastFocusedControl and sends no
    // FocusIn.
    if (!CanFocusNext(true)) {
        // No member takes the focus: it moves on to the next control of the card.
        if (ZRCard* card = CurrentCardOf(this); card != nullptr && self.IsValid())
            card->CanFocusNext(false);
        return;
    }
    // The walk only chose the member; it gets the focus now.
    if (!self.IsValid() || m_focusedControl.IsValid())
        return;
    // Read again through the handle, since the members asked during the walk may have run
    // handlers.
    if (ZRControl* first = AsControl(m_lastFocusedControl)) {
        m_focusedControl = m_lastFocusedControl;
        SetState(true, kZRObjectStateFocused);
        first->FocusIn();
    }
}

void ZRGroup::FocusOut()
{
    ZRControl* focused = AsControl(m_focusedControl);
    // With no focused member the remembered one is dropped too, so the next FocusIn chooses by
    // walking from the first member.
    if (focused == nullptr) {
        SetState(false, kZRObjectStateFocused);
        m_lastFocusedControl.Clear();
        return;
    }
    const ZRObjectHandle self(this);
    const ZRObjectHandle held(m_focusedControl);
    m_focusedControl.Clear();
    focused->FocusOut();
    // If a handler gave the focus to a member of this group meanwhile, the group stays focused and
    // keeps that choice.
    if (!self.IsValid() || m_focusedControl.IsValid())
        return;
    // Remembered for the next FocusIn and for KeyDown, which falls back on it.
    m_lastFocusedControl = held;
    SetState(false, kZRObjectStateFocused);
}

// Walks the members for one that takes the focus. True means the request is settled here, even if
// a handler deleted the group on the way; false tells the caller to look further.
bool ZRGroup::MoveFocus(bool fromStart, bool forwards)
{
    const bool focused = GetState(kZRObjectStateFocused);
    // A focused tab group declines, as it is a single stop. KeyDown gets past this for the arrows
    // by switching the focused state off first.
    if ((focused && GetFlag(kZRGroupFlagTabGroupBehavior)) || !GetFlag(kZRObjectFlagTraversalOn) ||
        (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles()))
        return false;
    // While a key or mouse release is being handled, a forward move settles on its target member
    // instead of walking on.
    if (forwards && m_keyTarget.IsValid()) {
        m_focusedControl = m_keyTarget;
        return true;
    }
    const ZRObjectHandle self(this);
    const std::vector<ZRObjectHandle> members = MemberHandles(m_controls);
    if (members.empty())
        return false;
    const size_t count = members.size();
    size_t index = forwards ? 0 : count - 1;
    // Starts at the focused member itself, not after it, because a nested group may still have
    // members of its own to offer.
    if (!fromStart && m_focusedControl.IsValid()) {
        for (size_t i = 0; i < count; ++i)
            if (members[i] == m_focusedControl)
                index = i;
    }
    // The index is unsigned, so the end test at the bottom must come before the step: with three
    // members, a backward walk visits 2, 1, 0 and breaks before 0 could wrap round.
    for (;; index = forwards ? index + 1 : index - 1) {
        if (ZRControl* member = AsControl(members[index])) {
            const bool takes = forwards ? member->CanFocusNext(fromStart) : member->CanFocusPrevious(fromStart);
            if (!self.IsValid())
                return false;
            if (takes && members[index].IsValid()) {
                // Nothing has the focus yet, so the member is only chosen; FocusIn does the rest.
                if (!m_focusedControl.IsValid()) {
                    m_lastFocusedControl = members[index];
                    return true;
                }
                // The member that has the focus said yes, as a nested group does after moving the
                // focus among its own members.
                if (m_focusedControl == members[index])
                    return true;
                ZRControl* old = AsControl(m_focusedControl);
                m_focusedControl.Clear();
                old->FocusOut();
                if (!self.IsValid())
                    return true;
                // The FocusOut handler may have focused something else or deleted the chosen
                // member; either way its outcome stands.
                if (!m_focusedControl.IsValid() && members[index].IsValid()) {
                    m_focusedControl = members[index];
                    if (forwards)
                        SetState(true, kZRObjectStateFocused);
                    AsControl(members[index])->FocusIn();
                }
                return true;
            }
        }
        if (forwards ? index + 1 == count : index == 0)
            break;
    }
    ZRControl* current = AsControl(m_focusedControl);
    // An unfocused group leaves m_focusedControl alone here. KeyDown relies on this when it wraps:
    // the second walk still finds the old member and sends it FocusOut.
    if (!focused || current == nullptr)
        return false;
    // Past the last member: the focus leaves the group, unless a handler took it meanwhile.
    const ZRObjectHandle held(m_focusedControl);
    // Empty while FocusOut runs, so that a filled handle afterwards can only mean that a handler
    // set it.
    m_focusedControl.Clear();
    current->FocusOut();
    if (!self.IsValid() || m_focusedControl.IsValid())
        return true;
    m_focusedControl = held;
    return false;
}

bool ZRGroup::CanFocusNext(bool fromStart)
{
    return MoveFocus(fromStart, true);
}

bool ZRGroup::CanFocusPrevious(bool fromStart)
{
    return MoveFocus(fromStart, false);
}

// Passes the key to the focused member or, failing that, the one that had the focus last. A tab
// group first takes Tab and the arrows for itself.
bool ZRGroup::KeyDown(ZRStringRef text, uint32_t key)
{
    if (!m_focusedControl.IsValid())
        m_focusedControl = m_lastFocusedControl;
    ZRControl* member = AsControl(m_focusedControl);
    if (member == nullptr)
        return false;
    if (!GetFlag(kZRGroupFlagTabGroupBehavior))
        return member->KeyDown(text, key);
    const ZRObjectHandle self(this);
    switch (key) {
    case kZRKeyTab:
        // The group is one stop: Tab leaves it.
        if (ZRCard* card = CurrentCardOf(this)) {
            if ((ZRmodifierstate & kModifierShift) != 0)
                card->CanFocusPrevious(false);
            else
                card->CanFocusNext(false);
        }
        return true;
    case kZRKeyLeft:
    case kZRKeyUp:
    case kZRKeyRight:
    case kZRKeyDown: {
        // The arrows move round the members, wrapping at either end.
        const bool forwards = key == kZRKeyRight || key == kZRKeyDown;
        // Lets MoveFocus walk inside a tab group, and keeps it from sending FocusOut when it runs
        // off the end.
        SetState(false, kZRObjectStateFocused);
        // With three members and the focus on the third, Right finds nothing further, so the
        // second call starts again at the first. Left or Up on the first member restarts at the
        // last.
        if (!(forwards ? CanFocusNext(false) : CanFocusPrevious(false)) && self.IsValid()) {
            if (forwards)
                CanFocusNext(true);
            else
                CanFocusPrevious(true);
        }
        if (self.IsValid())
            SetState(true, kZRObjectStateFocused);
        return true;
    }
    default:
        break;
    }
    const ZRObjectHandle held(member);
    // Marks the key as in progress, so that a forward focus move made by the handler ends at this
    // member.
    m_keyTarget = held;
    const bool handled = member->KeyDown(text, key);
    if (!self.IsValid())
        return handled;
    m_keyTarget.Clear();
    // A key may have hilited a radio button, so the rest of its family is cleared. If the member
    // died, the handle gives null and the call does nothing.
    if (handled)
        EnforceRadioBehavior(0, AsControl(held));
    return handled;
}

bool ZRGroup::KeyUp(ZRStringRef text, uint32_t key)
{
    ZRControl* member = AsControl(m_focusedControl);
    return member != nullptr && member->KeyUp(text, key);
}

// --- Mouse

bool ZRGroup::PressesAsWhole()
{
    // Decides, for the pointer tool, whether a press belongs to the group or to the member under
    // the mouse. The member gets it only when there is one, ZRselectgrouped is on and this group
    // has not opted out.
    return !m_mouseControl.IsValid() || !ZRselectgrouped || GetFlag(kZRGroupFlagSelectGroupedOff);
}

bool ZRGroup::MouseMove(int16_t x, int16_t y)
{
    if (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles())
        return false;
    const uint32_t tool = GetEffectiveTool();
    // A disabled group still takes part with the other tools.
    if (GetFlag(kZRObjectFlagDisabled) && tool == kZRToolBrowse)
        return false;
    if (GetState(kZRObjectStateMenuOpen))
        return ZRObject::MouseMove(x, y);
    if (GetState(kStateMoving | kZRControlStateGrabbed))
        return ZRControl::MouseMove(x, y);
    // Kept for MouseUp, which replays it to a grabbed member, and for the radio test, which checks
    // whether the mouse is still inside the button.
    SetMousePosition(ZRPoint{x, y});
    if (tool != kZRToolBrowse && tool != kToolHelp && tool != kToolPointer)
        return ZRControl::MouseMove(x, y);
    const ZRObjectHandle self(this);
    // The member with the press is asked before the scrollbars and the other members. If it
    // declines, the press is dropped and the move is routed afresh.
    if (m_pressHeldByChild) {
        if (ZRControl* holder = AsControl(m_mouseControl); holder != nullptr && holder->MouseMove(x, y))
            return true;
        if (!self.IsValid())
            return false;
    }
    m_pressHeldByChild = false;
    if (ScrollbarMouseMove(x, y, m_hScrollbar, m_vScrollbar)) {
        if (!self.IsValid())
            return true;
        // The mouse is on a scrollbar now, so the member below it must hear that it left.
        LeaveMember(m_mouseControl);
        return true;
    }
    if (!self.IsValid())
        return false;
    // The base class decides whether the mouse is over the group at all; only then are the members
    // asked. A selected group also claims its empty area.
    if (ZRControl::MouseMove(x, y)) {
        if (!self.IsValid())
            return false;
        return RouteMouseMove(x, y) || (self.IsValid() && GetState(kZRObjectStateSelected));
    }
    if (!self.IsValid())
        return false;
    LeaveMember(m_mouseControl);
    return false;
}

// Finds the topmost control at the point without sending messages or changing state. Nested groups
// are searched in turn, so the result can lie several levels down.
ZRControl* ZRGroup::HitTest(int16_t x, int16_t y)
{
    if (!GetFlag(kZRObjectFlagVisible) && !GetShowInvisibles())
        return nullptr;
    if (GetFlag(kZRObjectFlagDisabled) && GetEffectiveTool() == kZRToolBrowse)
        return nullptr;
    if (!ZRControl::IntersectsRect(ZRRectangle{x, y, 1, 1}))
        return nullptr;
    if (m_controls != nullptr) {
        ZRControl* member = m_controls;
        // Stepping back from the first member of the ring reaches the last, which is the top
        // layer. For A, B, C from the bottom, the order is C, B, A, and the loop ends once A has
        // been tested.
        do {
            member = member->Previous<ZRControl>();  // from the top layer down
            if (ZRControl* hit = member->HitTest(x, y))
                return hit;
        } while (member != m_controls);
    }
    // An empty spot counts as the group when it is opaque; otherwise the point falls through to
    // what lies below.
    return GetFlag(kZRObjectFlagOpaque) ? this : nullptr;
}

// Offers the move from the top layer down until a member takes it, then makes that one the mouse
// member. False means that no member took it, or that the group was deleted.
bool ZRGroup::RouteMouseMove(int16_t x, int16_t y)
{
    const ZRObjectHandle self(this);
    const std::vector<ZRObjectHandle> members = MemberHandles(m_controls);
    ZRObjectHandle hit;
    for (size_t i = members.size(); i-- > 0;) {
        ZRControl* member = AsControl(members[i]);
        if (member == nullptr)
            continue;
        const bool took = member->MouseMove(x, y);
        if (!self.IsValid())
            return false;
        if (took && members[i].IsValid()) {
            hit = members[i];
            break;
        }
        if (!members[i].IsValid() || m_mouseControl != members[i])
            continue;
        // The member the mouse was over no longer has it.
        m_mouseControl.Clear();
        // A nested group with no mouse member of its own only needs its press state cleared;
        // anything else is sent a proper leave.
        if (member->GetType() == kZRObjectTypeGroup && !static_cast<ZRGroup*>(member)->m_mouseControl.IsValid())
            static_cast<ZRGroup*>(member)->ClearMouseControl();
        else
            member->MouseLeave();
        if (!self.IsValid())
            return false;
    }
    ZRControl* found = AsControl(hit);
    if (found == nullptr)
        return false;
    if (m_mouseControl == hit)
        return true;
    // The new member is in place before the old one hears of it, so a handler asking for the mouse
    // control gets the new one.
    const ZRObjectHandle old = std::exchange(m_mouseControl, hit);
    if (ZRControl* leaving = AsControl(old))
        leaving->MouseLeave();
    // A nested group has already routed the move to its own members. A plain control is made the
    // mouse control and then gets the move again.
    if (hit.IsValid() && found->GetType() != kZRObjectTypeGroup) {
        found->SetMouseControl();
        if (hit.IsValid())
            found->MouseMove(x, y);
    }
    return true;
}

// Looks for a selected control whose selection handle is under the mouse, searching nested groups
// too. Each group on the way makes its member the mouse member, so the next press follows the same
// path down.
bool ZRGroup::FindSelectionHandle(int16_t x, int16_t y)
{
    const ZRObjectHandle self(this);
    const std::vector<ZRObjectHandle> members = MemberHandles(m_controls);
    for (size_t i = members.size(); i-- > 0;) {
        ZRControl* member = AsControl(members[i]);
        if (member == nullptr)
            continue;
        bool hit;
        if (member->GetType() == kZRObjectTypeGroup) {
            hit = static_cast<ZRGroup*>(member)->FindSelectionHandle(x, y);
        } else {
            hit = member->GetState(kZRObjectStateSelected) && member->HitSelectionHandle(x, y) != 0;
            if (hit)
                member->MouseMove(x, y);
        }
        if (!self.IsValid())
            return false;
        if (hit && members[i].IsValid()) {
            if (m_mouseControl != members[i])
                LeaveMember(m_mouseControl);
            if (self.IsValid())
                m_mouseControl = members[i];
            return self.IsValid();
        }
    }
    return false;
}

void ZRGroup::MouseLeave()
{
    m_pressHeldByChild = false;
    ZRControl* member = AsControl(m_mouseControl);
    SetState(false, kZRControlStatePressed | kStateScrollbarPress);
    // With a mouse member, only that member is told of the leave; without one, the group itself
    // is.
    if (member == nullptr) {
        ZRControl::MouseLeave();
        return;
    }
    m_mouseControl.Clear();
    SetState(false, kZRControlStateGrabbed);
    member->MouseLeave();
}

bool ZRGroup::MouseDown(uint16_t button)
{
    if (GetState(kZRObjectStateMenuOpen))
        return ZRObject::MouseDown(button);
    const uint32_t tool = GetEffectiveTool();
    if (tool == kZRToolBrowse && ScrollbarMouseDown(button, m_hScrollbar, m_vScrollbar))
        return true;
    if (tool == kToolPointer && PressesAsWhole()) {
        // Buttons other than 1 count as taken whatever the base class answers; for button 1 its
        // answer decides.
        return ZRControl::MouseDown(button) || button != 1;
    }
    ZRControl* member = AsControl(m_mouseControl);
    if (member == nullptr)
        return false;
    const ZRObjectHandle self(this);
    // Set before the call, so that HoldsPressFor is already true while the member's handler runs.
    SetState(true, kZRControlStatePressed);
    m_pressHeldByChild = true;
    if (member->MouseDown(button))
        return true;
    // The member declined the press, so the marks made for it are taken back, provided the group
    // still exists.
    if (self.IsValid()) {
        SetState(false, kZRControlStatePressed);
        m_pressHeldByChild = false;
    }
    return false;
}

bool ZRGroup::MouseUp(uint16_t button, bool release)
{
    if (GetState(kZRObjectStateMenuOpen))
        return ZRObject::MouseUp(button, release);
    const ZRObjectHandle self(this);
    // A grab ends here. The member first gets the last known position, then the release, as long
    // as the move did not delete it.
    if (GetState(kZRControlStateGrabbed)) {
        ZRControl* member = AsControl(m_mouseControl);
        if (member == nullptr)
            return ZRControl::MouseUp(button, release);
        SetState(false, kZRControlStateGrabbed | kZRControlStatePressed);
        m_pressHeldByChild = false;
        const ZRObjectHandle held(m_mouseControl);
        const ZRPoint mouse = GetMousePosition();
        member->MouseMove(mouse.x, mouse.y);
        return held.IsValid() && member->MouseUp(button, release);
    }
    if (ScrollbarMouseUp(button, m_hScrollbar, m_vScrollbar))
        return true;
    const uint32_t tool = GetEffectiveTool();
    if (tool == kToolPointer && PressesAsWhole())
        return ZRControl::MouseUp(button, release) || button != 1;
    SetState(false, kZRControlStatePressed);
    // Until the release is done, a forward focus move settles on the member that has the focus
    // now.
    m_keyTarget = m_focusedControl;
    const ZRObjectHandle held(m_mouseControl);
    const bool radio = tool != kToolPointer;
    // The others let go of the hilite before the release reaches the button, so that its
    // "mouseUp" handler sees the family as it ends.
    if (radio && button == 1)
        EnforceRadioBehavior(0, AsControl(held));
    if (!self.IsValid())
        return true;
    m_pressHeldByChild = false;
    if (ZRControl* member = AsControl(held)) {
        const bool handled = member->MouseUp(button, release);
        if (!self.IsValid())
            return handled;
        if (!handled) {
            m_keyTarget.Clear();
            return false;
        }
    }
    m_keyTarget.Clear();
    // Applied again after the release, when the button's hilite has its final value. This pass
    // runs for any button, the earlier one for button 1 alone.
    if (radio)
        EnforceRadioBehavior(0, AsControl(held));
    return true;
}

bool ZRGroup::MouseDoubleDown(uint16_t button)
{
    if (ScrollbarMouseDown(button, m_hScrollbar, m_vScrollbar, true))
        return true;
    if (GetEffectiveTool() == kToolPointer && PressesAsWhole()) {
        SendNumberMessage(ZREngineName<"mouseDoubleDown">(), button);
        return true;
    }
    ZRControl* member = AsControl(m_mouseControl);
    if (member == nullptr)
        return false;
    const ZRObjectHandle self(this);
    SetState(true, kZRControlStatePressed);
    m_pressHeldByChild = true;
    if (!member->MouseDoubleDown(button) && self.IsValid()) {
        SetState(false, kZRControlStatePressed);
        m_pressHeldByChild = false;
    }
    // The flag is read again, because a handler may have ended the press through
    // ClearMouseControl; the double press then counts as not taken.
    return self.IsValid() && m_pressHeldByChild;
}

bool ZRGroup::MouseDoubleUp(uint16_t button)
{
    if (ScrollbarMouseUp(button, m_hScrollbar, m_vScrollbar, true))
        return true;
    if (GetEffectiveTool() == kToolPointer && PressesAsWhole()) {
        SendNumberMessage(ZREngineName<"mouseDoubleUp">(), button);
        return true;
    }
    SetState(false, kZRControlStatePressed);
    m_pressHeldByChild = false;
    ZRControl* member = AsControl(m_mouseControl);
    // With no member under the mouse, the release still counts as handled.
    return member == nullptr || member->MouseDoubleUp(button);
}

// --- Radio behaviour

void ZRGroup::EnforceRadioBehavior(uint32_t cardId, ZRControl* control)
{
    // Unless the group has radio behaviour and the control is a live radio button, nothing
    // happens, so callers need no checks of their own.
    if (!GetFlag(kZRGroupFlagRadioBehavior) || !IsRadioButton(control))
        return;
    auto* button = static_cast<ZRButton*>(control);
    const ZRPoint mouse = GetMousePosition();
    // A pressed button is not hilited yet, so the mouse position decides. With A hilited and B
    // pressed, a release inside B clears A, while one after dragging off B leaves A hilited.
    const bool counts = button->GetHilite(cardId) || (button->GetState(kZRControlStatePressed) &&
                                                      ZRRectangleContainsPoint(button->GetRect(), mouse.x, mouse.y));
    if (!counts)
        return;
    for (const ZRObjectHandle& handle : MemberHandles(m_controls)) {
        ZRControl* member = AsControl(handle);
        // Only direct members form the family; radio buttons inside a nested group are left alone.
        if (member == nullptr || member == control || !IsRadioButton(member))
            continue;
        auto* other = static_cast<ZRButton*>(member);
        if (other->SetHiliteValue(cardId, 0)) {
            other->UpdateIcon();
            other->Redraw();
        }
    }
}
