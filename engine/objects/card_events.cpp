// The card's routing of keyboard, mouse and focus events to its controls. Keys go to the focused
// control; a mouse move goes to the controls from the top layer down until one counts the point as
// its own, which becomes the card's mouse control; a press and its release go to that control.
// Without a control the card sends the message to itself. Controls are held by weak handles and
// looked at again after every message, since a handler may delete any of them (or the card).
#include "objects/card.h"

#include <utility>
#include <vector>

#include "controls/control.h"
#include "controls/button.h"
#include "controls/control_templates.h"
#include "controls/group.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/parameter.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "library/object_resolvers.h"
#include "objects/list_node.h"
#include "objects/object_pointer.h"
#include "objects/selected_list.h"
#include "objects/stack.h"
#include "objects/tooltip.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

constexpr uint32_t kToolBrowse = 1;
constexpr uint32_t kToolHelp = 10;
constexpr uint32_t kToolPointer = 16;
constexpr uint16_t kModifierShift = 1;
constexpr uint16_t kModifierAlt = 4;

// The tools that paint: a press with one on the bare card makes an image to paint in.
bool IsPaintTool(uint32_t tool)
{
    switch (tool) {
    case 2:   // brush
    case 3:   // bucket
    case 5:   // curve
    case 13:  // line
    case 14:  // oval
    case 15:  // pencil
    case 17:  // polygon
    case 18:  // rectangle
    case 19:  // regular polygon
    case 20:  // rounded rectangle
    case 25:  // spray
    case 26:  // text
        return true;
    default:
        return false;
    }
}

uint32_t ToolFor(ZRObject* object)
{
    return object->GetEffectiveTool();
}

ZRControl* AsControl(const ZRObjectHandle& handle)
{
    return static_cast<ZRControl*>(handle.Get());
}

// The card's area: its rectangle, or, while it has none of its own, the size of its stack's window.
ZRRectangle CardArea(const ZRCard* card)
{
    ZRRectangle area = card->GetRect();
    if (ZRRectangleIsEmpty(area)) {
        if (const ZRObject* stack = card->GetParent())
            area = ZRRectangle{0, 0, stack->GetRect().width, stack->GetRect().height};
    }
    return area;
}

void SchedulePoll(ZRCard* card)
{
    if (ZRscreen != nullptr && !ZRscreen->DelayMessage(card, ZREngineName<"idle">(), ZRidlerate))
        ZRErrorReset();  // the poll stops; nothing else is lost
}

bool ButtonIsDown(uint16_t button)
{
    return button >= 1 && button <= 32 && (ZRbuttonstate & (1u << (button - 1))) != 0;
}

// Runs a release with messages locked: the button went up while the press was handled.
class MessagesLocked {
public:
    MessagesLocked() : m_saved(ZRlockmessages) { ZRlockmessages = true; }
    ~MessagesLocked() { ZRlockmessages = m_saved; }
    MessagesLocked(const MessagesLocked&) = delete;
    MessagesLocked& operator=(const MessagesLocked&) = delete;

private:
    bool m_saved;
};

// The card's controls as handles, bottom layer first.
std::vector<ZRObjectHandle> ControlHandles(ZRObjectPointer* references)
{
    std::vector<ZRObjectHandle> handles;
    ZRRingForEach(references, [&](ZRObjectPointer* reference) {
        if (ZRControl* control = reference->GetObject())
            handles.emplace_back(control);
        return true;
    });
    return handles;
}

// A new control for a creation tool, copied from the template of its kind and put on the card on
// top, to be drawn out; null for other tools, or when it could not be made.
ZRControl* MakeControlForTool(ZRCard* card, uint32_t tool)
{
    ZRControl* model = nullptr;
    switch (tool) {
    case 4:
        model = ZRtemplatebutton;
        break;
    case 8:
        model = ZRtemplatefield;
        break;
    case 9:
        model = ZRtemplategraphic;
        break;
    case 11:
        model = ZRtemplateimage;
        break;
    case 21:
        model = ZRtemplatescrollbar;
        break;
    case 22:
        model = ZRtemplateplayer;
        break;
    default:
        return nullptr;
    }
    if (model == nullptr)
        return nullptr;
    ZRControl* made = model->Clone();
    if (made == nullptr) {
        ZRErrorReset();
        return nullptr;
    }
    made->ClearIds();
    made->SetParent(card);
    made->PlaceOnOwner(kZRControlPlaceAsIs, false);
    return made;
}

}  // namespace

ZRControl* ZRCard::GetMouseControl() const
{
    return AsControl(m_mouse);
}

ZRControl* ZRCard::GetFocusedControl() const
{
    ZRControl* focused = AsControl(m_focused);
    while (focused != nullptr && focused->GetType() == kZRObjectTypeGroup) {
        ZRControl* member = static_cast<ZRGroup*>(focused)->GetFocusedControl();
        if (member == nullptr)
            break;
        focused = member;
    }
    return focused;
}

ZRObject* ZRCard::HitTest(int16_t x, int16_t y)
{
    if (m_objects == nullptr)
        return this;
    ZRObjectPointer* pointer = m_objects;
    do {
        pointer = pointer->Previous<ZRObjectPointer>();  // from the top layer down
        if (ZRControl* control = pointer->GetObject())
            if (ZRControl* hit = control->HitTest(x, y))
                return hit;
    } while (pointer != m_objects);
    return this;
}

// --- Focus

void ZRCard::FocusIn()
{
    if (!m_focused.IsValid() && m_previousFocus.IsValid()) {
        m_focused = m_previousFocus;
        // The control's focus handlers may delete the card and, waiting with messages, destroy it.
        const ZRObjectHandle self(this);
        AsControl(m_focused)->FocusIn();
        if (!self.IsValid())
            return;
    }
    if (!m_focused.IsValid())
        CanFocusNext(true);
}

void ZRCard::FocusOut()
{
    if (ZRControl* focused = AsControl(m_focused)) {
        m_previousFocus = m_focused;
        m_focused.Clear();
        focused->FocusOut();
        return;
    }
    m_previousFocus.Clear();
    SendMessage(ZREngineName<"focusOut">());
}

namespace {

// Both traversals: the controls are asked in turn from the start, wrapping around, whether they
// take the focus; the first that does gets it from the one that had it.
bool MoveFocus(ZRCard* card, ZRObjectHandle& focused, ZRObjectHandle& previous, bool fromEnd, bool forwards)
{
    if (card->GetOpenCount() == 0)
        return false;
    std::vector<ZRObjectHandle> controls = ControlHandles(card->GetObjectPointers());
    if (controls.empty()) {
        focused.Clear();
        previous.Clear();
        return false;
    }
    const size_t count = controls.size();
    size_t start = forwards ? 0 : count - 1;
    if (!fromEnd && focused.IsValid()) {
        for (size_t i = 0; i < count; ++i)
            if (controls[i] == focused)
                start = i;
    }
    // focused and previous are the card's own: a handler that deletes the card and then waits
    // with messages destroys them with it.
    const ZRObjectHandle held(card);
    for (size_t step = 0; step < count; ++step) {
        const size_t index = forwards ? (start + step) % count : (start + count - step) % count;
        ZRControl* control = AsControl(controls[index]);
        if (control == nullptr)
            continue;
        const bool takes = forwards ? control->CanFocusNext(fromEnd) : control->CanFocusPrevious(fromEnd);
        // The control's own focus handlers may have deleted it, or the card.
        if (!held.IsValid() || (takes && !controls[index].IsValid()))
            return false;
        if (!takes)
            continue;
        const ZRObjectHandle& taker = controls[index];
        if (focused != taker) {
            ZRControl* old = AsControl(focused);
            previous = focused;
            focused.Clear();
            if (old != nullptr) {
                old->FocusOut();
                // Its handler took the focus elsewhere, or deleted the card.
                if (!held.IsValid() || !previous.IsValid())
                    return false;
            }
            if (!focused.IsValid())
                focused = taker;
        }
        if (ZRControl* now = AsControl(focused))
            now->FocusIn();
        return true;
    }
    ZRControl* current = AsControl(focused);
    if (current == nullptr || !(forwards ? current->CanFocusNext(true) : current->CanFocusPrevious(true))) {
        if (forwards && held.IsValid())
            card->SendMessage(ZREngineName<"focusIn">());
    }
    return true;
}

}  // namespace

bool ZRCard::CanFocusNext(bool fromTop)
{
    return MoveFocus(this, m_focused, m_previousFocus, fromTop, true);
}

bool ZRCard::CanFocusPrevious(bool fromBottom)
{
    return MoveFocus(this, m_focused, m_previousFocus, fromBottom, false);
}

void ZRCard::SetFocus(ZRObject* object)
{
    if (m_objects == nullptr)
        return;
    // A control inside a group takes the focus through the outermost group, which passes it in.
    ZRObject* inner = object;
    while (object != nullptr && object->GetParent() != nullptr && object->GetParent()->GetType() == kZRObjectTypeGroup)
        object = object->GetParent();
    // The handlers of the focus messages may delete the card, or the control.
    const ZRObjectHandle self(this);
    if (object != inner) {
        const ZRObjectHandle held(object);
        static_cast<ZRGroup*>(object)->FocusMember(static_cast<ZRControl*>(inner));
        if (!held.IsValid() || !self.IsValid())
            return;
    }
    if (ZRControl* focused = AsControl(m_focused)) {
        if (focused == object)
            return;
        m_focused.Clear();
        focused->FocusOut();
        if (!self.IsValid())
            return;
    }
    m_actingDefaultButton.Clear();
    ZRControl* taker = nullptr;
    ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) {
        if (reference->GetObject() == object)
            taker = reference->GetObject();
        return taker == nullptr;
    });
    if (taker == nullptr)
        return;
    m_focused.Assign(taker);
    taker->FocusIn();
}

void ZRCard::DetachObject(const ZRObject* object)
{
    if (m_focused.Refers(object))
        m_focused.Clear();
}

// --- Keys

bool ZRCard::KeyDown(ZRStringRef text, uint32_t key)
{
    ZRTooltipClose();
    if (ZRControl* focused = AsControl(m_focused); focused != nullptr && ToolFor(this) == kToolBrowse)
        return focused->KeyDown(text, key);
    return ZRObject::KeyDown(text, key);
}

bool ZRCard::KeyUp(ZRStringRef text, uint32_t key)
{
    if (ZRControl* focused = AsControl(m_focused); focused != nullptr && ToolFor(this) == kToolBrowse)
        return focused->KeyUp(text, key);
    return ZRObject::KeyUp(text, key);
}

// --- Mouse

bool ZRCard::MouseMove(int16_t x, int16_t y)
{
    if (GetState(kZRObjectStateMenuOpen))
        return ZRObject::MouseMove(x, y);
    const ZRObjectHandle self(this);
    if (!m_mouseDown)
        if (ZRTooltip* tip = ZRTooltipGet())
            tip->Start(x, y, this);
    m_mouseInside = m_mouseDown || ZRRectangleContainsPoint(CardArea(this), x, y);
    if (m_objects == nullptr) {
        m_mouse.Clear();
        SendPointMessage(ZREngineName<"mouseMove">(), x, y);
        return false;
    }
    if (m_mouseDown) {
        if (ZRControl* holder = AsControl(m_mouse)) {
            if (holder->MouseMove(x, y))
                return true;
            // Refused: given once more, as the pointer may have left it meanwhile, unless the
            // handlers it reached deleted the card.
            if (!self.IsValid())
                return false;
            if (ZRControl* again = AsControl(m_mouse))
                again->MouseMove(x, y);
        } else {
            if (m_marquee)
                StretchMarquee(x, y);
            if (self.IsValid())
                SendPointMessage(ZREngineName<"mouseMove">(), x, y);
            return true;
        }
    }
    if (!self.IsValid())
        return false;
    m_mouseDown = false;

    // The control under the point, from the top layer down: first one with a selection handle
    // there, then one that counts the point as its own; the mouse control refusing lets go.
    std::vector<ZRObjectHandle> controls = ControlHandles(m_objects);
    ZRControl* found = nullptr;
    for (size_t i = controls.size(); i-- > 0 && found == nullptr;) {
        ZRControl* control = AsControl(controls[i]);
        if (control == nullptr)
            continue;
        if (control->GetType() == kZRObjectTypeGroup && static_cast<ZRGroup*>(control)->FindSelectionHandle(x, y) &&
            controls[i].IsValid()) {
            m_mouse = controls[i];
            return true;
        }
        if (!self.IsValid())
            return false;
        // A selected group's own handles count like any control's: half of each lies outside it.
        if (controls[i].IsValid() && control->GetState(kZRObjectStateSelected) &&
            control->HitSelectionHandle(x, y) != 0) {
            control->MouseMove(x, y);
            found = AsControl(controls[i]);
        }
        if (!self.IsValid())
            return false;
    }
    for (size_t i = controls.size(); i-- > 0 && found == nullptr;) {
        ZRControl* control = AsControl(controls[i]);
        if (control == nullptr)
            continue;
        if (control->MouseMove(x, y)) {
            found = AsControl(controls[i]);
        } else if (self.IsValid() && controls[i].IsValid() && controls[i] == m_mouse) {
            m_mouse.Clear();
            control->MouseLeave();
        }
        if (!self.IsValid())
            return false;
    }
    if (found != nullptr) {
        if (m_mouse.Get() == found)
            return true;
        const ZRObjectHandle old(m_mouse);
        const ZRObjectHandle held(found);
        m_mouse = held;
        if (ZRObject* leaving = old.Get())
            leaving->MouseLeave();
        if (held.IsValid() && found->GetType() != kZRObjectTypeGroup) {
            found->SetMouseControl();
            if (held.IsValid())
                found->MouseMove(x, y);
        }
        return true;
    }
    ZRTooltipClose();
    SendPointMessage(ZREngineName<"mouseMove">(), x, y);
    return false;
}

void ZRCard::SetMouseTarget(ZRObject* target)
{
    if (target == nullptr || target->GetParent() != this) {
        MouseLeave();
        return;
    }
    const ZRObjectHandle held(target);
    if (m_mouse.Get() != target) {
        // Not the card's own leave: while the button is down that would tell the card instead.
        // Moved out, not copied: g++ 12 took the drop of the copied record for its free.
        const ZRObjectHandle old = std::exchange(m_mouse, held);
        if (ZRObject* leaving = old.Get())
            leaving->MouseLeave();
        if (!held.IsValid())
            return;
    }
    target->MouseMove(ZRmousex, ZRmousey);
}

void ZRCard::MouseLeave()
{
    ZRTooltipClose();
    m_mouseInside = false;
    if (!m_mouse.IsValid() || m_mouseDown) {
        SendMessage(ZREngineName<"mouseLeave">());
        return;
    }
    ZRControl* control = AsControl(m_mouse);
    m_mouse.Clear();
    control->MouseLeave();
}

bool ZRCard::MouseDown(uint16_t button)
{
    if (GetState(kZRObjectStateMenuOpen))
        return ZRObject::MouseDown(button);
    const ZRObjectHandle self(this);
    ZRTooltipClose();
    ZRclickfield.Clear();
    m_mouseDown = true;
    const uint32_t tool = ToolFor(this);
    if (ZRControl* control = AsControl(m_mouse)) {
        const ZRObjectHandle held(control);
        if (control->HandlesMessage(ZREngineName<"mouseStillDown">()))
            control->SchedulePoll();
        if (!control->MouseDown(button) && tool == kToolBrowse && self.IsValid())
            SendNumberMessage(ZREngineName<"mouseDown">(), 1);
        if (!ButtonIsDown(button) && self.IsValid()) {
            const MessagesLocked locked;
            if (!MouseUp(button, false) && held.IsValid())
                static_cast<ZRControl*>(held.Get())->MouseUp(button, false);
        }
        return true;
    }
    if (HandlesMessage(ZREngineName<"mouseStillDown">()))
        SchedulePoll(this);
    if (button != 1) {
        SendNumberMessage(ZREngineName<"mouseDown">(), button);
        return false;
    }
    switch (tool) {
    case kToolBrowse:
        FocusOut();
        if (!self.IsValid())
            return true;
        SendNumberMessage(ZREngineName<"mouseDown">(), 1);
        if (!ButtonIsDown(1) && self.IsValid()) {
            const MessagesLocked locked;
            MouseUp(1, false);
        }
        return true;
    case kToolHelp:
        return true;
    case kToolPointer: {
        // A handler that takes the press keeps the marquee from starting.
        const ZRExecStatus status = SendNumberMessage(ZREngineName<"mouseDown">(), 1);
        if (!self.IsValid() || (status == kZRExecStatusNormal && !ZRexittotop))
            return true;
        ZRexittotop = false;
        if ((ZRmodifierstate & kModifierShift) == 0)
            ZRselected.Clear(true);
        if (self.IsValid())
            StartMarquee();
        return true;
    }
    default: {
        if (IsPaintTool(tool))
            return PaintOnBareCard(button);
        ZRControl* made = MakeControlForTool(this, tool);
        if (made == nullptr)
            return false;
        m_mouse.Assign(made);
        made->StartCreation(ZRmousex, ZRmousey);
        return true;
    }
    }
}

bool ZRCard::HoldsBackground()
{
    bool closed = GetOpenCount() == 0;
    bool holds = !ZRRingForEach(m_objects, [](ZRObjectPointer* reference) {
        ZRControl* control = reference->GetObject();
        return control == nullptr || control->GetType() != kZRObjectTypeGroup ||
               control->GetFlag(kZRGroupFlagCardGroup);
    });
    if (closed)
        ClearObjectHandles();
    return holds;
}

ZRExecStatus ZRCard::HandleMessage(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters,
                                   ZRObject* sender)
{
    auto passOrNotHandled = [](ZRExecStatus status) {
        return status == kZRExecStatusPass || status == kZRExecStatusNotHandled;
    };
    // A handler on the way may delete the card (a background's, or the stack's) and wait: the card
    // must outlast this walk, which goes on reading it.
    const bool began = BeginMessage();
    if (GetOpenCount() == 0)
        TidyReferences();
    ZRExecStatus status = HasNothingToRun() ? kZRExecStatusNotHandled : HandleOwnScript(kind, message, parameters);
    bool passing = sender != nullptr;
    if (passing && passOrNotHandled(status)) {
        // Taken by handle first, top layer first: a handler may take any of them off the card, or
        // delete the card.
        std::vector<ZRObjectHandle> backgrounds;
        ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) {
            ZRControl* control = reference->GetObject();
            if (control != nullptr && control != sender && control->GetType() == kZRObjectTypeGroup &&
                !control->GetFlag(kZRGroupFlagCardGroup))
                backgrounds.emplace_back(control);
            return true;
        });
        ZRObjectHandle self(this);
        bool passed = status == kZRExecStatusPass;
        for (auto group = backgrounds.rbegin(); group != backgrounds.rend() && self.IsValid(); ++group) {
            auto* control = static_cast<ZRControl*>(group->Get());
            if (control == nullptr || FindObjectPointer(control) == nullptr)
                continue;
            status = control->HandleMessage(kind, message, parameters, nullptr);
            if (!passOrNotHandled(status))
                break;
            passed = passed || status == kZRExecStatusPass;
        }
        if (passed && passOrNotHandled(status))
            status = kZRExecStatusPass;
        // A card deleted on the way ends the message's path here.
        if (!self.IsValid())
            passing = false;
        else if (GetOpenCount() == 0)
            ClearObjectHandles();
    }
    status = PassToOwner(kind, message, parameters, passing, status);
    EndMessage(began);
    return status;
}

void ZRCard::Timer(ZRNameRef message, const ZRMessageParameters* parameters)
{
    ZRNameRef idle = ZREngineName<"idle">();
    if (!ZRNameIsEqualToCaseless(message, idle)) {
        ZRObject::Timer(message, parameters);
        return;
    }
    if (GetOpenCount() == 0 || ToolFor(this) != kToolBrowse)
        return;
    const ZRExecContextStackFloorRaised floor;
    const ZRObjectHandle self(this);
    // The poll goes on while either message runs without an error (taken or not).
    bool keep = false;
    if (!m_mouse.IsValid() && ZRbuttonstate != 0) {
        if (SendMessage(ZREngineName<"mouseStillDown">()) == kZRExecStatusError)
            ReportScriptError();
        else
            keep = true;
    }
    if (self.IsValid() && (GetHandlerFlags() & kZRObjectHandlesIdle) != 0) {
        if (SendMessage(idle, nullptr, true, true, false) == kZRExecStatusError)
            ReportScriptError();
        else
            keep = true;
    }
    if (keep && self.IsValid())
        SchedulePoll(this);
}

bool ZRCard::PaintOnBareCard(uint16_t button)
{
    // An image anywhere on the card is the one to paint in: a press beside it makes no other.
    bool hasImage = false;
    ZRRingForEach(m_objects, [&](ZRObjectPointer* reference) {
        ZRControl* control = reference->GetObject();
        hasImage = control != nullptr && control->GetType() == kZRObjectTypeImage;
        return !hasImage;
    });
    if (hasImage || ZRtemplateimage == nullptr)
        return false;
    ZRControl* made = ZRtemplateimage->Clone();
    if (made == nullptr) {
        ZRErrorReset();
        return false;
    }
    // The new image covers the card; the template keeps its own rectangle.
    made->ClearIds();
    made->SetRect(CardArea(this));
    made->SetParent(this);
    made->PlaceOnOwner(kZRControlPlaceAsIs, false);
    const ZRObjectHandle held(made);
    m_mouse = held;
    made->MouseMove(ZRmousex, ZRmousey);
    if (held.IsValid())
        made->MouseDown(button);
    return true;
}

bool ZRCard::MouseUp(uint16_t button, bool release)
{
    if (GetState(kZRObjectStateMenuOpen))
        return ZRObject::MouseUp(button, release);
    if (ZRControl* control = AsControl(m_mouse)) {
        m_mouseDown = false;
        return control->MouseUp(button, release);
    }
    m_mouseDown = false;
    if (!m_mouseInside && !m_marquee)
        return false;
    const ZRObjectHandle self(this);
    ZRNameRef message = release ? ZREngineName<"mouseRelease">() : ZREngineName<"mouseUp">();
    if (button == 1) {
        if (m_marquee)
            EndMarquee();
        if (!self.IsValid())
            return true;
        const uint32_t tool = ToolFor(this);
        if (tool == kToolBrowse || tool == kToolPointer)
            SendNumberMessage(message, 1);
    } else {
        SendNumberMessage(message, button);
    }
    return true;
}

bool ZRCard::MouseDoubleDown(uint16_t button)
{
    const ZRObjectHandle self(this);
    const uint32_t tool = ToolFor(this);
    if (ZRControl* control = AsControl(m_mouse)) {
        const ZRObjectHandle held(control);
        m_mouseDown = true;
        if (!control->MouseDoubleDown(button) && tool == kToolBrowse && self.IsValid())
            SendNumberMessage(ZREngineName<"mouseDoubleDown">(), 1);
        if (!ButtonIsDown(button) && self.IsValid()) {
            const MessagesLocked locked;
            if (!MouseDoubleUp(button) && held.IsValid())
                static_cast<ZRControl*>(held.Get())->MouseDoubleUp(button);
        }
        return true;
    }
    if (button != 1) {
        SendNumberMessage(ZREngineName<"mouseDoubleDown">(), button);
        return true;
    }
    if (tool != kToolBrowse && tool != kToolPointer)
        return false;
    SendNumberMessage(ZREngineName<"mouseDoubleDown">(), 1);
    return true;
}

bool ZRCard::MouseDoubleUp(uint16_t button)
{
    if (ZRControl* control = AsControl(m_mouse)) {
        m_mouseDown = false;
        return control->MouseDoubleUp(button);
    }
    if (button != 1) {
        SendNumberMessage(ZREngineName<"mouseDoubleUp">(), button);
        return true;
    }
    const uint32_t tool = ToolFor(this);
    if (tool != kToolBrowse && tool != kToolPointer)
        return false;
    if (tool == kToolPointer) {
        // A double click on the bare card selects the card, or with option opens its script.
        const ZRObjectHandle self(this);
        if (auto* stack = dynamic_cast<ZRStack*>(GetParent()))
            stack->SetFocus(nullptr);
        if (!self.IsValid())
            return true;
        if ((ZRmodifierstate & kModifierAlt) != 0) {
            EditScript(nullptr);
            return true;
        }
        if (!ZRselected.SelectOnly(this))
            ZRErrorReset();
        if (!self.IsValid())
            return true;
    }
    SendNumberMessage(ZREngineName<"mouseDoubleUp">(), 1);
    return true;
}
