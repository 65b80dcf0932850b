// Simulated input: the click, drag and type bodies hand mouse and key events to the default stack
// through the operations real events reach, with ZRmodifierstate and ZRbuttonstate replaced and
// the screen's simulated-input flag set (so that the live modifier query answers the simulated
// keys). A SimulatedState brackets each body: whatever way it leaves, the saved state comes back
// and the flag clears before an error is raised. The waits between events run the wait loop
// without dispatching queued input, so real input does not interleave.
#include "library/simulated_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "controls/control.h"
#include "controls/control_edit.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/interface_state.h"
#include "exec/result.h"
#include "exec/script_error.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/native_charset.h"
#include "foundation/string.h"
#include "library/drag_and_drop.h"
#include "library/object_resolvers.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "runtime/globals.h"
#include "runtime/runloop_services.h"
#include "runtime/ui_context.h"

namespace {

constexpr ZRScriptErrorCode kErrorClickAborted = 98;
constexpr ZRScriptErrorCode kErrorClickNoWindow = 102;
constexpr ZRScriptErrorCode kErrorDragAborted = 171;
constexpr ZRScriptErrorCode kErrorFocusNotTraversable = 213;
constexpr ZRScriptErrorCode kErrorTypeAborted = 604;

constexpr double kClickHoldSeconds = 0.2;

// The engine's input state, saved when a body starts and put back when it ends.
class SimulatedState {
public:
    explicit SimulatedState(uint16_t modifiers)
        : m_modifiers(ZRmodifierstate),
          m_buttons(ZRbuttonstate),
          m_mouseX(ZRmousex),
          m_mouseY(ZRmousey)
    {
        ZRmodifierstate = modifiers;
        if (ZRscreen != nullptr)
            ZRscreen->SetSimulatedInput(true);
    }
    ~SimulatedState()
    {
        ZRmodifierstate = m_modifiers;
        ZRbuttonstate = m_buttons;
        if (m_restoreMouse) {
            ZRmousex = m_mouseX;
            ZRmousey = m_mouseY;
        }
        if (ZRscreen != nullptr) {
            ZRscreen->SetSimulatedInput(false);
            ZRscreen->SetSimulatedInputTime(-1);
        }
    }
    SimulatedState(const SimulatedState&) = delete;
    SimulatedState& operator=(const SimulatedState&) = delete;

    // The mouse position comes back too (drag moves it; click puts its own back).
    void RestoreMouse() { m_restoreMouse = true; }

private:
    uint16_t m_modifiers;
    uint32_t m_buttons;
    int16_t m_mouseX;
    int16_t m_mouseY;
    bool m_restoreMouse = false;
};

uint32_t ButtonBit(uint16_t button)
{
    return button >= 1 && button <= 32 ? 1u << (button - 1) : 0;
}

// Waits on the screen without dispatching input; true when the wait was cut short.
bool WaitAborted(double seconds, bool anyEvent)
{
    return ZRscreen != nullptr && ZRscreen->Wait(seconds, false, anyEvent);
}

ZRStack* DefaultStack()
{
    return dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
}

// An open popup takes the pointer and the keys from every other stack, as the menu owner: the
// innermost one, or null when none is open.
ZRStack* OpenPopup()
{
    auto* popup = ZRdispatcher != nullptr ? dynamic_cast<ZRStack*>(ZRdispatcher->GetMenuOwner()) : nullptr;
    return popup != nullptr && popup->IsOpenInWindow() ? popup : nullptr;
}

int16_t ClampToInt16(int32_t value)
{
    return int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
}

// A control whose menu is open owns the pointer and the keys: it tracks its menu stacks itself.
ZRObject* MenuOwningControl()
{
    ZRObject* owner = ZRdispatcher != nullptr ? ZRdispatcher->GetMenuOwner() : nullptr;
    return owner != nullptr && dynamic_cast<ZRStack*>(owner) == nullptr && owner->GetState(kZRObjectStateMenuOpen)
               ? owner
               : nullptr;
}

ZRPoint StackToWindowPoint(ZRObject* stack, ZRPoint point)
{
    return ZRrunloopservices.stackToWindowPoint != nullptr ? ZRrunloopservices.stackToWindowPoint(stack, point) : point;
}

// The menu-item names of doMenu and the script each runs, searched from the last row up.
struct MenuItem {
    const char* name;
    const char* script;
};
constexpr MenuItem kMenuItems[] = {
    {"new stack...", "create stack\n                                set the mainStack of the topStack to \"Home\"\n"
                     "                                modal \"Stack Properties\""},
    {"open stack...",
     "answer file \"Choose a stack to open...\"\n                                if it is not empty then\n"
     "                                set the cursor to watch\n                                topLevel it\n"
     "                                end if"},
    {"close stack", "close this stack"},
    {"compact stack", "compact stack"},
    {"print card", "print this card"},
    {"print stack...", "print this stack"},
    {"quit hypercard", "quit"},
    {"quit", "quit"},
    {"undo", "undo"},
    {"cut", "cut"},
    {"copy", "copy"},
    {"paste", "paste"},
    {"new card", "create card"},
    {"delete card", "delete this card"},
    {"cut card", "cut this card"},
    {"copy card", "copy this card"},
    {"background", "edit background"},
    {"back", "go back"},
    {"home", "go home"},
    {"help", "help"},
    {"recent", "go recent"},
    {"first", "go to first card"},
    {"prev", "go to prev card"},
    {"next", "go to next card"},
    {"last", "go to last card"},
    {"find...", "modeless \"Find\""},
    {"message", "modeless \"Message Box\""},
    {"bring closer", "set the layer of the selobj to the layer of the selobj+1"},
    {"send farther", "set the layer of the selobj to the layer of the selobj-1"},
    {"new button", "create button"},
    {"new field", "create field"},
    {"new background", "create background"},
};

const MenuItem* FindMenuItem(ZRStringRef item)
{
    for (size_t i = std::size(kMenuItems); i-- > 0;) {
        ZRAutoRef<ZRStringRef> name;
        if (!ZRStringCreateWithCString(kMenuItems[i].name, name.Out())) {
            ZRErrorReset();
            return nullptr;
        }
        if (ZRStringIsEqualTo(name.Get(), item, kZRStringOptionCaseless))
            return &kMenuItems[i];
    }
    return nullptr;
}

}  // namespace

uint32_t ZRInterfaceKeyCodeForCharacter(uint32_t codepoint, bool* hasText)
{
    *hasText = !(codepoint < 32 || codepoint == 255);
    if (!*hasText)
        return codepoint == 10 ? 0xFF0D : (0xFF00 | codepoint);
    if (codepoint > 0xFFFF)
        return 0x1000000 | codepoint;
    if ((codepoint >= 0x80 && codepoint <= 0x9F) || codepoint > 0xFF) {
        uint8_t native;
        if (ZRUnicodeCharMapToNative(char16_t(codepoint), &native))
            return native;
        return 0x1000000 | codepoint;
    }
    return codepoint;
}

void ZRInterfaceExecClick(ZRExecContext& ctxt, uint16_t button, ZRPoint point, uint16_t modifiers)
{
    ZRStack* stack = DefaultStack();
    // While a popup is open the press reaches it where the user's would: at the same place on the
    // screen, in the popup's coordinates.
    if (ZRStack* popup = OpenPopup(); popup != nullptr && popup != stack) {
        if (stack != nullptr) {
            point.x = ClampToInt16(int32_t(point.x) + stack->GetRect().x - popup->GetRect().x);
            point.y = ClampToInt16(int32_t(point.y) + stack->GetRect().y - popup->GetRect().y);
        }
        stack = popup;
    }
    ZRObject* receiver = stack;
    if (ZRObject* owner = MenuOwningControl()) {
        auto* ownerStack = dynamic_cast<ZRStack*>(owner->GetStack().Get());
        if (ownerStack != nullptr && ownerStack->IsOpenInWindow()) {
            if (stack != nullptr && stack != ownerStack) {
                point.x = ClampToInt16(int32_t(point.x) + stack->GetRect().x - ownerStack->GetRect().x);
                point.y = ClampToInt16(int32_t(point.y) + stack->GetRect().y - ownerStack->GetRect().y);
            }
            stack = ownerStack;
            receiver = owner;
        }
    }
    if (stack == nullptr || stack->GetOpenCount() == 0 || stack->GetWindow() == nullptr) {
        ctxt.ThrowError(kErrorClickNoWindow);
        return;
    }
    const ZRObjectHandle target(receiver);
    const ZRPoint windowPoint = StackToWindowPoint(stack, point);
    const uint32_t bit = ButtonBit(button);
    bool aborted;
    {
        SimulatedState state(modifiers);
        ZRObject* previousStack = nullptr;
        ZRPoint previousPoint{0, 0};
        if (ZRscreen != nullptr) {
            ZRscreen->GetMouseStackAndPosition(&previousStack, &previousPoint);
            ZRscreen->SetMouseStack(stack, windowPoint);
        }
        const ZRObjectHandle previous(previousStack);
        double pressedAt = ZRRunloopGetTime();

        ZRbuttonstate |= bit;
        receiver->MouseMove(ZRmousex, ZRmousey);
        ZRmodifierstate = modifiers;
        ZRbuttonstate |= bit;
        if (target.IsValid()) {
            ZRclickstack.Assign(stack);
            ZRclickx = ZRmousex;
            ZRclicky = ZRmousey;
            // A press outside a menu starts a new gesture, as the user's does.
            if (receiver == stack)
                ZRDragAndDropResetForPress(ZRmousex, ZRmousey);
            if (ZRscreen != nullptr)
                ZRscreen->SetSimulatedInputTime(pressedAt);
            receiver->MouseDown(button);
            if (ZRscreen != nullptr)
                ZRscreen->SetSimulatedInputTime(-1);
        }
        if (ZRscreen != nullptr && ZRmousestack.IsValid())
            ZRscreen->Sync();
        aborted = WaitAborted(kClickHoldSeconds, false);
        if (target.IsValid()) {
            if (ZRscreen != nullptr)
                ZRscreen->SetClickStack(stack, windowPoint);
            ZRmodifierstate = modifiers;
            ZRbuttonstate &= ~bit;
            // The release comes the hold after the press, not whenever a busy machine got to it.
            if (ZRscreen != nullptr)
                ZRscreen->SetSimulatedInputTime(pressedAt + kClickHoldSeconds);
            receiver->MouseUp(button, false);
            if (ZRscreen != nullptr)
                ZRscreen->SetSimulatedInputTime(-1);
        }

        // The pointer goes back where it was, unless the stack it was over has closed since.
        auto* before = dynamic_cast<ZRStack*>(previous.Get());
        if (ZRscreen != nullptr && !(previousStack != nullptr && (before == nullptr || before->GetMode() == 0))) {
            ZRscreen->SetMouseStack(before, previousPoint);
            if (before != nullptr)
                before->MouseMove(ZRmousex, ZRmousey);
        }
    }
    if (aborted)
        ctxt.ThrowError(kErrorClickAborted);
}

namespace {

// One step of a drag to a point of the stack. A drag-and-drop under way follows the pointer over
// the engine's other windows first, as it does for the user's pointer; the stack hears the move
// only while the pointer is over its own window.
void DragTo(ZRStack* stack, uint16_t button, ZRPoint point, const ZRObjectHandle& target)
{
    ZRmousex = point.x;
    ZRmousey = point.y;
    ZRDragAndDropFollowPress(stack, button, point.x, point.y);
    if (!target.IsValid())
        return;
    if (ZRDragAndDropIsOwnDrag()) {
        const ZRPoint window = StackToWindowPoint(stack, point);
        if (ZRDragAndDropTrackPointer(stack, window.x, window.y)) {
            ZRmousex = point.x;
            ZRmousey = point.y;
            return;
        }
    }
    if (target.IsValid())
        stack->MouseMove(point.x, point.y);
}

}  // namespace

void ZRInterfaceExecDrag(ZRExecContext& ctxt, uint16_t button, ZRPoint start, ZRPoint end, uint16_t modifiers)
{
    ZRStack* stack = DefaultStack();
    if (stack == nullptr)
        return;
    const ZRObjectHandle target(stack);
    bool aborted = false;
    {
        const ZRDragCommandScope dragging;
        SimulatedState state(modifiers);
        state.RestoreMouse();
        // The pointer comes from the window of another stack: that one is left first.
        if (ZRObject* previous = ZRmousestack.Get(); previous != nullptr && previous != stack) {
            ZRmousestack.Assign(stack);
            previous->MouseLeave();
            if (!target.IsValid())
                return;
        }
        ZRmousex = start.x;
        ZRmousey = start.y;
        ZRbuttonstate = ButtonBit(button);
        stack->MouseMove(start.x, start.y);
        ZRDragAndDropResetForPress(start.x, start.y);
        if (target.IsValid())
            stack->MouseDown(button);
        if (ZRdragspeed == 0) {
            DragTo(stack, button, end, target);
        } else {
            if (ZRscreen != nullptr)
                ZRscreen->Sync();
            const double dx = std::abs(double(end.x) - start.x), dy = std::abs(double(end.y) - start.y);
            const double signX = end.x > start.x ? 1 : end.x < start.x ? -1 : 0;
            const double signY = end.y > start.y ? 1 : end.y < start.y ? -1 : 0;
            const double t0 = ZRRunloopGetTime();
            const double duration = std::sqrt(dx * dx + dy * dy) / ZRdragspeed;
            const double endTime = t0 + duration;
            double t = t0;
            ZRPoint current = start;
            while (!(current == end) && target.IsValid()) {
                ZRPoint next = current;
                if (duration > 0) {
                    next.x = int16_t(start.x + std::trunc((t - t0) * dx / duration * signX));
                    next.y = int16_t(start.y + std::trunc((t - t0) * dy / duration * signY));
                }
                if (WaitAborted(ZRsyncrate / 1000.0, true)) {
                    aborted = true;
                    break;
                }
                const double now = ZRRunloopGetTime();
                if (now >= endTime) {
                    next = end;
                    t = endTime;
                } else {
                    t = now;
                }
                if (!(next == current) && target.IsValid()) {
                    current = next;
                    DragTo(stack, button, current, target);
                }
            }
        }
        // A drag-and-drop that the press started takes the release as its drop.
        if (!ZRDragAndDropRelease(stack) && target.IsValid())
            stack->MouseUp(button, false);
    }
    if (aborted)
        ctxt.ThrowError(kErrorDragAborted);
}

void ZRInterfaceExecType(ZRExecContext& ctxt, ZRStringRef text, uint16_t modifiers)
{
    // An open popup takes the keys without taking the focus, as it does from the keyboard.
    ZRStack* popup = OpenPopup();
    ZRObject* menuOwner = MenuOwningControl();
    ZRObject* stack = menuOwner != nullptr ? menuOwner
                      : popup != nullptr   ? static_cast<ZRObject*>(popup)
                                           : DefaultStack();
    if (stack == nullptr)
        return;
    const ZRObjectHandle target(stack);
    bool aborted = false;
    {
        SimulatedState state(modifiers);
        if (popup == nullptr && menuOwner == nullptr)
            stack->FocusIn();
        double due = ZRRunloopGetTime();
        const uint32_t length = ZRStringGetLength(text);
        for (uint32_t i = 0; i < length && target.IsValid();) {
            char16_t units[2] = {ZRStringGetCharAtIndex(text, i), 0};
            uint32_t count = 1;
            uint32_t codepoint = units[0];
            if (units[0] >= 0xD800 && units[0] < 0xDC00 && i + 1 < length) {
                units[1] = ZRStringGetCharAtIndex(text, i + 1);
                if (units[1] >= 0xDC00 && units[1] < 0xE000) {
                    count = 2;
                    codepoint = 0x10000 + ((uint32_t(units[0]) - 0xD800) << 10) + (uint32_t(units[1]) - 0xDC00);
                }
            }
            i += count;
            bool hasText;
            const uint32_t key = ZRInterfaceKeyCodeForCharacter(codepoint, &hasText);
            // A control character carries itself as text, as the key that types it does (a line
            // feed stands for the return key, whose text is a carriage return), so that its
            // release sends no "keyUp" either.
            if (codepoint < 32) {
                units[0] = codepoint == 10 ? u'\r' : char16_t(codepoint);
                hasText = true;
            }
            ZRAutoRef<ZRStringRef> keyText;
            if (!ZRStringCreateWithChars(units, hasText ? count : 0, keyText.Out())) {
                ZRErrorReset();
                ctxt.SetStatus(kZRExecStatusError);
                return;
            }
            stack->KeyDown(keyText.Get(), key);
            if (target.IsValid())
                stack->KeyUp(keyText.Get(), key);
            due += ZRtypingrate / 1000.0;
            if (WaitAborted(due - ZRRunloopGetTime(), false)) {
                aborted = true;
                break;
            }
        }
    }
    if (aborted)
        ctxt.ThrowError(kErrorTypeAborted);
}

void ZRInterfaceExecGrab(ZRExecContext&, ZRObject* control)
{
    if (auto* grabbed = dynamic_cast<ZRControl*>(control))
        grabbed->StartGrab();
}

void ZRInterfaceExecFocusOnNothing(ZRExecContext&)
{
    auto* stack = dynamic_cast<ZRStack*>(ZRfocusedstack.Get());
    if (ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr)
        card->FocusOut();
}

void ZRInterfaceExecFocusOnObject(ZRExecContext& ctxt, ZRObject* object)
{
    if (!object->GetFlag(kZRObjectFlagTraversalOn)) {
        ctxt.ThrowError(kErrorFocusNotTraversable);
        return;
    }
    ZRObjectHandle handle = object->GetStack();
    if (auto* stack = dynamic_cast<ZRStack*>(handle.Get()))
        stack->SetFocus(object);
}

void ZRInterfaceExecDoMenu(ZRExecContext& ctxt, ZRStringRef item)
{
    const MenuItem* found = FindMenuItem(item);
    if (found == nullptr) {
        ZRAutoRef<ZRStringRef> text;
        if (!ZRStringFormat(text.Out(), "doMenu \"%@\" not implemented", item)) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
        ZRExecContextSetResult(&ctxt, text.Get());
        return;
    }
    ZRObject* object = ctxt.GetObject();
    ZRAutoRef<ZRStringRef> script;
    if (object == nullptr || !ZRStringCreateWithCString(found->script, script.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // The text is a handler of the object while it runs, as "do" text is, called from this one.
    const bool pushed = ZRExecContextStackPush(&ctxt);
    object->BeginHandler();
    const uint16_t errorsBefore = ZRexecerrors.GetCount();
    const ZRExecStatus status = object->Do(script.Get(), nullptr, false);
    object->EndHandler();
    if (pushed)
        ZRExecContextStackPop();
    if (status == kZRExecStatusNormal)
        return;
    // A script that does not parse fails without recording why; say so, as "do" does.
    if (ZRexecerrors.GetCount() == errorsBefore)
        ctxt.ThrowError(kZRScriptErrorDoParse, script.Get());
    else
        ctxt.SetStatus(kZRExecStatusError);
}
