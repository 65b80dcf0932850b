// The event queue: a singly linked list with head and tail, events made with the foundation's
// memory functions, and the click history that turns presses into double and triple clicks.
// Acting on an event resolves its stack through the weak handle first, so an event for a stack
// that is gone does nothing; a target that a first call may delete is resolved again before a
// second one.
#include "runtime/event_queue.h"

#include <cmath>
#include <limits>

#include <cstdlib>
#include <new>
#include <utility>

#include "controls/button.h"
#include "controls/field.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "objects/dispatcher.h"
#include "library/drag_and_drop.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "render/screen_update.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/runloop_services.h"
#include "runtime/ui_context.h"

namespace {

struct Event {
    Event* next = nullptr;
    ZREventType type;
    ZRObjectHandle stack;
    uint32_t time = 0;
    double arrival = 0;  // on the engine clock: when the input happened, as far as it is known
    uint32_t modifiers = 0;
    int32_t state = 0;  // mouse press: ZREventMouseState; key press: ZREventKeyState
    int32_t button = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t keyCode = 0;
    uint32_t character = 0;
    float backingScale = 1.0f;
    bool flag = false;  // mouse focus: inside; key focus: owner; composition: enabled
    uint32_t caretOffset = 0;
    char16_t* text = nullptr;  // composition text, owned
    uint32_t textLength = 0;
    ZREventModuleMessage* moduleMessage = nullptr;  // owned

    Event(ZREventType type, ZRObject* stack) : type(type), stack(stack) {}
    ~Event()
    {
        ZRMemoryDeallocate(text);
        if (moduleMessage != nullptr)
            moduleMessage->release(moduleMessage);
    }
};

Event* s_head = nullptr;
Event* s_tail = nullptr;
// When the input being posted happened (engine clock), as its poster knows it; NaN: now.
double s_inputTime = std::numeric_limits<double>::quiet_NaN();

// The click history.
uint32_t s_clickCount = 0;
uint32_t s_lastReleaseTime = 0;
int32_t s_lastReleaseButton = -1;  // none yet
// The button (1 to 3) whose press may become a drag, 0 for none.
uint16_t s_dragButton = 0;
// Escape cancelled the drag of that button, whose release then ends nothing more.
bool s_dragCancelled = false;
constexpr uint32_t kEscapeKey = 0xFF1B;
constexpr uint32_t kAltLeftKey = 0xFFE9;
constexpr uint32_t kAltRightKey = 0xFFEA;
constexpr uint32_t kModifierAlt = 4;
bool s_tripleClick = false;
// The stack the pointer left while a press held it for the stack: it hears the pointer go once
// the buttons are up, not before (the press still has the pointer) and not twice.
ZRObjectHandle s_leaveOwed;

bool IsWindowEvent(const Event& event)
{
    return event.type >= kZREventTypeWindowReshape && event.type <= kZREventTypeImeCompose;
}

bool IsMouseEvent(const Event& event)
{
    return event.type >= kZREventTypeMouseFocus && event.type <= kZREventTypeMousePosition;
}

// A new event, or null with out-of-memory pending.
Event* NewEvent(ZREventType type, ZRObject* stack)
{
    void* block;
    if (!ZRMemoryAllocate(sizeof(Event), &block))
        return nullptr;
    return new (block) Event(type, stack);
}

void FreeEvent(Event* event)
{
    event->~Event();
    ZRMemoryDeallocate(event);
}

// Unlinks event, whose predecessor is previous (null for the head).
void Unlink(Event* event, Event* previous)
{
    (previous != nullptr ? previous->next : s_head) = event->next;
    if (s_tail == event)
        s_tail = previous;
}

// Removes the newest waiting event that picks out, when there is one and keep does not hold it.
template <typename Pick, typename Remove>
void RemoveNewest(Pick picks, Remove removes)
{
    Event* newest = nullptr;
    Event* newestPrevious = nullptr;
    Event* previous = nullptr;
    for (Event* event = s_head; event != nullptr; previous = event, event = event->next) {
        if (picks(*event)) {
            newest = event;
            newestPrevious = previous;
        }
    }
    if (newest != nullptr && removes(*newest)) {
        Unlink(newest, newestPrevious);
        FreeEvent(newest);
    }
}

bool Append(Event* event)
{
    event->next = nullptr;
    event->arrival = std::isnan(s_inputTime) ? ZRRunloopGetTime() : s_inputTime;
    (s_tail != nullptr ? s_tail->next : s_head) = event;
    s_tail = event;
    if (ZRscreen != nullptr)
        ZRscreen->PingWait();
    return true;
}

// The object that takes pointer and key input: the menu owner while a popup menu is tracked.
ZRObject* MenuOwner()
{
    return ZRdispatcher != nullptr ? ZRdispatcher->GetMenuOwner() : nullptr;
}

ZRPoint WindowToStackPoint(ZRObject* stack, int32_t x, int32_t y)
{
    ZRPoint point{int16_t(x), int16_t(y)};
    if (stack != nullptr && ZRrunloopservices.windowToStackPoint != nullptr)
        point = ZRrunloopservices.windowToStackPoint(stack, point);
    return point;
}

// Once every button is up, the stack the pointer left under a press hears it go.
void PayOwedLeave()
{
    if (ZRbuttonstate != 0)
        return;
    const ZRObjectHandle owed(s_leaveOwed);
    s_leaveOwed.Clear();
    if (owed.IsValid() && ZRmousestack.Get() != owed.Get())
        owed.Get()->MouseLeave();
}

void ActOnMouseFocus(const Event& event)
{
    ZRObject* stack = event.stack.Get();
    if (stack == nullptr)
        return;
    if (event.flag) {
        if (ZRmousestack.Get() != stack) {
            ZRmousestack.Assign(stack);
            // Back over the window whose press kept the pointer: it never heard the pointer go.
            const bool returned = s_leaveOwed.Get() == stack && ZRbuttonstate != 0;
            s_leaveOwed.Clear();
            if (auto* entered = dynamic_cast<ZRStack*>(stack); entered != nullptr && !returned)
                entered->SendMouseEnter();
        }
        ZRObject* target = MenuOwner();
        if (target == nullptr)
            target = ZRmousestack.Get();
        if (target != nullptr)
            target->MouseMove(ZRmousex, ZRmousey);
    } else if (ZRmousestack.Get() == stack) {
        if (ZRbuttonstate != 0 && ZRclickstack.Get() == stack && !ZRDragAndDropIsOwnDrag()) {
            ZRmousestack.Clear();
            s_leaveOwed.Assign(stack);
            return;
        }
        stack->MouseLeave();
        ZRmousestack.Clear();
    }
}

// The release of a button whose pointer left the window before it: the button is up all the same,
// and the stack that took the press ends it as a release outside ("mouseRelease"), as it would
// had the pointer stayed and moved off the control.
void ActOnReleaseAway(const Event& event, ZRObject* stack)
{
    ZRbuttonstate &= ~(1u << (uint32_t(event.button) & 31));
    if (event.button + 1 == s_dragButton) {
        s_dragButton = 0;
        s_dragCancelled = false;
    }
    // Released away from where it was pressed, it continues no series of clicks.
    s_lastReleaseButton = -1;
    s_clickCount = 0;
    s_tripleClick = false;
    ZReventtime = event.time;
    ZRmodifierstate = uint16_t(event.modifiers);
    if (stack != nullptr && ZRclickstack.Get() == stack)
        stack->MouseUp(uint16_t(event.button + 1), true);
    // The press kept the pointer for the stack; ended, the pointer is outside it.
    PayOwedLeave();
}

void ActOnMousePress(const Event& event)
{
    ZRObject* stack = event.stack.Get();
    ZRObject* menuOwner = MenuOwner();
    uint32_t bit = 1u << (uint32_t(event.button) & 31);
    // The release of a drag the engine started drops it, wherever the pointer went meanwhile; one
    // that Escape cancelled only ends the press.
    if (event.state != kZREventMousePressed && menuOwner == nullptr && (ZRDragAndDropIsOwnDrag() || s_dragCancelled) &&
        event.button + 1 == s_dragButton) {
        ZRbuttonstate &= ~bit;
        ZReventtime = event.time;
        ZRmodifierstate = uint16_t(event.modifiers);
        s_dragButton = 0;
        if (!std::exchange(s_dragCancelled, false))
            ZRDragAndDropRelease(dynamic_cast<ZRStack*>(stack));
        PayOwedLeave();
        return;
    }
    if ((stack == nullptr || stack != ZRmousestack.Get()) && menuOwner == nullptr) {
        if (event.state != kZREventMousePressed && (ZRbuttonstate & bit) != 0)
            ActOnReleaseAway(event, stack);
        return;
    }

    if (event.state == kZREventMousePressed) {
        ZRbuttonstate |= bit;
        bool near =
            std::abs(ZRmousex - ZRclickx) < ZRdoubleclickdelta && std::abs(ZRmousey - ZRclicky) < ZRdoubleclickdelta;
        // Unsigned, so that a clock that wrapped around still gives a small difference. Only the
        // button released last can go on with its series of clicks. Past a triple click the
        // clicks pair up again, as the desktop's own double clicks do: double, triple, double ...
        if (event.time - s_lastReleaseTime < ZRdoubleclickinterval && near && event.button == s_lastReleaseButton)
            s_clickCount = s_clickCount % 2 + 1;
        else
            s_clickCount = 0;
        ZRclickx = ZRmousex;
        ZRclicky = ZRmousey;
    } else {
        ZRbuttonstate &= ~bit;
        if (event.button + 1 == s_dragButton)
            s_dragButton = 0;
        s_lastReleaseTime = event.time;
        s_lastReleaseButton = event.button;
    }
    ZReventtime = event.time;
    ZRmodifierstate = uint16_t(event.modifiers);
    ZRclickstack = ZRmousestack;

    ZRObjectHandle target(menuOwner != nullptr ? menuOwner : ZRclickstack.Get());
    if (!target.IsValid())
        return;
    uint16_t button = uint16_t(event.button + 1);
    switch (event.state) {
    case kZREventMousePressed:
        // The first button down may start a drag once the pointer travels dragDelta.
        if (menuOwner == nullptr && ZRbuttonstate == bit) {
            s_dragButton = button;
            s_dragCancelled = false;
            ZRDragAndDropResetForPress(ZRmousex, ZRmousey);
        }
        s_tripleClick = s_clickCount == 2;
        if (s_clickCount == 1)
            target.Get()->MouseDoubleDown(button);
        else
            target.Get()->MouseDown(button);
        break;
    case kZREventMouseReleased:
        if (s_clickCount == 1)
            target.Get()->MouseDoubleUp(button);
        else
            target.Get()->MouseUp(button, false);
        break;
    case kZREventMouseReleasedOutside: {
        bool lockMessages = std::exchange(ZRlockmessages, true);
        s_tripleClick = false;
        s_clickCount = 0;
        target.Get()->MouseUp(button, false);
        ZRlockmessages = lockMessages;
        if (target.IsValid())
            target.Get()->SendNumberMessage(ZREngineName<"mouseRelease">(), button);
        break;
    }
    default:
        break;
    }
}

void ActOnMousePosition(const Event& event)
{
    ZRObject* stack = event.stack.Get();
    ZRObject* menuOwner = MenuOwner();
    // The engine's drag follows the pointer out of its window too, to other programs' windows.
    if (menuOwner == nullptr && stack != nullptr && ZRDragAndDropIsOwnDrag()) {
        ZReventtime = event.time;
        ZRmodifierstate = uint16_t(event.modifiers);
        if (ZRDragAndDropTrackPointer(dynamic_cast<ZRStack*>(stack), int16_t(event.x), int16_t(event.y))) {
            // Where the pointer is counts when it comes back, though no control was over it.
            const ZRPoint point = WindowToStackPoint(stack, event.x, event.y);
            ZRmousex = point.x;
            ZRmousey = point.y;
            return;
        }
    }
    // While a button pressed in a stack's window is held, the pointer's moves outside the window
    // still go to that stack, as they would inside.
    ZRObject* owner = ZRmousestack.Get();
    if (menuOwner == nullptr && stack != nullptr && stack != owner && ZRbuttonstate != 0 && stack == ZRclickstack.Get())
        owner = stack;
    if ((stack == nullptr || stack != owner) && menuOwner == nullptr)
        return;
    ZReventtime = event.time;
    ZRmodifierstate = uint16_t(event.modifiers);
    ZRPoint point = WindowToStackPoint(owner, event.x, event.y);
    ZRmousex = point.x;
    ZRmousey = point.y;
    if (menuOwner == nullptr && s_dragButton != 0 && (ZRbuttonstate & (1u << (s_dragButton - 1))) != 0 &&
        !ZRDragAndDropIsOwnDrag()) {
        // A drag this move starts shows its image at once, and may already be over another
        // program's window.
        auto* pressed = dynamic_cast<ZRStack*>(owner);
        if (pressed != nullptr && ZRDragAndDropFollowPress(pressed, s_dragButton, ZRmousex, ZRmousey) &&
            ZRDragAndDropTrackPointer(pressed, int16_t(event.x), int16_t(event.y)))
            return;
    }
    ZRObject* target = menuOwner != nullptr ? menuOwner : owner;
    if (target != nullptr)
        target->MouseMove(ZRmousex, ZRmousey);
}

// The character as text: one UTF-16 unit, a surrogate pair above U+FFFF, and nothing for 0 or for
// a value beyond U+10FFFF, which no character has.
bool CreateCharacterText(uint32_t character, ZRStringRef* out)
{
    char16_t units[2];
    uint32_t count = 0;
    if (character > 0 && character <= 0x10FFFF)
        count = ZRStringCodepointToSurrogates(character, units);
    return ZRStringCreateWithChars(units, count, out);
}

// Menu mnemonics are drawn underlined while Alt is held: every open stack is redrawn when that
// changes.
void ShowMnemonics(bool shown)
{
    if (ZRdispatcher == nullptr || ZRdispatcher->GetMnemonicsShown() == shown)
        return;
    ZRdispatcher->SetMnemonicsShown(shown);
    ZRRedrawDirtyAllStacks();
}

void ActOnKeyPress(const Event& event)
{
    ZRObject* menuOwner = MenuOwner();
    // Escape cancels the engine's drag, and is not typed.
    if (menuOwner == nullptr && event.keyCode == kEscapeKey && ZRDragAndDropIsOwnDrag()) {
        ZRmodifierstate = uint16_t(event.modifiers);
        if (event.state != kZREventKeyUp && ZRDragAndDropCancel())
            s_dragCancelled = true;
        return;
    }
    ZRObjectHandle target(menuOwner != nullptr ? menuOwner : event.stack.Get());
    if (!target.IsValid())
        return;
    ZRmodifierstate = uint16_t(event.modifiers);
    ZRAutoRef<ZRStringRef> text;
    if (!CreateCharacterText(event.character, text.Out())) {
        // Without memory for one character the key is lost; nothing else can be done here.
        ZRErrorReset();
        return;
    }
    // A press reports the modifiers held before it, so the Alt key's own strokes are counted here.
    const bool alt = (event.modifiers & kModifierAlt) != 0;
    const bool altKey = event.keyCode == kAltLeftKey || event.keyCode == kAltRightKey;
    if (event.state == kZREventKeyDown || event.state == kZREventKeyDownAndUp) {
        if (alt || altKey)
            ShowMnemonics(true);
        const bool used = target.Get()->KeyDown(text.Get(), event.keyCode);
        // Alt with a letter that no one took opens the menu of the button that has it as its mnemonic.
        if (!used && alt && menuOwner == nullptr && ZRstacks != nullptr) {
            auto* button = dynamic_cast<ZRButton*>(ZRstacks->FindMenuMnemonic(ZRKeyCodeToLower(event.keyCode)));
            if (button != nullptr)
                button->HandleMenuKey(true, ZRKeyCodeToLower(event.keyCode));
        }
    }
    if ((event.state == kZREventKeyUp || event.state == kZREventKeyDownAndUp) && target.IsValid()) {
        if (!alt || altKey)
            ShowMnemonics(false);
        target.Get()->KeyUp(text.Get(), event.keyCode);
    }
}

void ActOn(const Event& event)
{
    switch (event.type) {
    case kZREventTypeWindowReshape:
        if (auto* stack = dynamic_cast<ZRStack*>(event.stack.Get())) {
            const ZRObjectHandle held(stack);
            stack->SetScaleFactor(event.backingScale);
            if (held.IsValid())
                stack->SyncViewWithWindow();
        }
        break;
    case kZREventTypeMouseFocus:
        ActOnMouseFocus(event);
        break;
    case kZREventTypeMousePress:
        ActOnMousePress(event);
        break;
    case kZREventTypeMousePosition:
        ActOnMousePosition(event);
        break;
    case kZREventTypeKeyFocus:
        if (ZRObject* stack = event.stack.Get()) {
            if (event.flag)
                stack->FocusIn();
            else
                stack->FocusOut();
        }
        break;
    case kZREventTypeKeyPress:
        ActOnKeyPress(event);
        break;
    case kZREventTypeImeCompose:
        ZRFieldComposeText(event.flag, event.caretOffset, event.text, event.textLength);
        break;
    case kZREventTypeModuleMessage:
        event.moduleMessage->dispatch(event.moduleMessage);
        break;
    }
}

}  // namespace

bool ZREventQueuePostWindowReshape(ZRObject* stack, float backingScale)
{
    Event* event = NewEvent(kZREventTypeWindowReshape, stack);
    if (event == nullptr)
        return false;
    event->backingScale = backingScale;
    RemoveNewest(
        [event](const Event& waiting) {
            return waiting.type == kZREventTypeWindowReshape && waiting.stack == event->stack;
        },
        [](const Event&) { return true; });
    return Append(event);
}

bool ZREventQueuePostMouseFocus(ZRObject* stack, uint32_t time, bool inside)
{
    Event* event = NewEvent(kZREventTypeMouseFocus, stack);
    if (event == nullptr)
        return false;
    event->time = time;
    event->flag = inside;
    return Append(event);
}

bool ZREventQueuePostMousePress(ZRObject* stack, uint32_t time, uint32_t modifiers, int32_t state, int32_t button)
{
    Event* event = NewEvent(kZREventTypeMousePress, stack);
    if (event == nullptr)
        return false;
    event->time = time;
    event->modifiers = modifiers;
    event->state = state;
    event->button = button;
    return Append(event);
}

bool ZREventQueuePostMousePosition(ZRObject* stack, uint32_t time, uint32_t modifiers, int32_t x, int32_t y)
{
    Event* event = NewEvent(kZREventTypeMousePosition, stack);
    if (event == nullptr)
        return false;
    event->time = time;
    event->modifiers = modifiers;
    event->x = x;
    event->y = y;
    // Only a position directly behind in the stack's own mouse events is replaced, so a press
    // between two moves keeps both.
    RemoveNewest([event](const Event& waiting) { return IsMouseEvent(waiting) && waiting.stack == event->stack; },
                 [](const Event& newest) { return newest.type == kZREventTypeMousePosition; });
    return Append(event);
}

bool ZREventQueuePostKeyFocus(ZRObject* stack, bool owner)
{
    Event* event = NewEvent(kZREventTypeKeyFocus, stack);
    if (event == nullptr)
        return false;
    event->flag = owner;
    return Append(event);
}

bool ZREventQueuePostKeyPress(ZRObject* stack, uint32_t modifiers, uint32_t character, uint32_t keyCode, uint32_t state)
{
    Event* event = NewEvent(kZREventTypeKeyPress, stack);
    if (event == nullptr)
        return false;
    event->modifiers = modifiers;
    event->character = character;
    event->keyCode = keyCode;
    event->state = int32_t(state);
    return Append(event);
}

bool ZREventQueuePostImeCompose(ZRObject* stack, bool enabled, uint32_t caretOffset, const char16_t* text,
                                uint32_t length)
{
    void* copy;
    if (!ZRMemoryAllocateCopy(text, size_t(length) * sizeof(char16_t), &copy))
        return false;
    Event* event = NewEvent(kZREventTypeImeCompose, stack);
    if (event == nullptr) {
        ZRMemoryDeallocate(copy);
        return false;
    }
    event->flag = enabled;
    event->caretOffset = caretOffset;
    event->text = static_cast<char16_t*>(copy);
    event->textLength = length;
    return Append(event);
}

bool ZREventQueuePostModuleMessage(ZREventModuleMessage* message)
{
    Event* event = NewEvent(kZREventTypeModuleMessage, nullptr);
    if (event == nullptr) {
        message->release(message);
        return false;
    }
    event->moduleMessage = message;
    return Append(event);
}

void ZREventQueueSetInputTime(double seconds)
{
    s_inputTime = seconds;
}

bool ZREventQueuePeekArrival(double* seconds)
{
    if (s_head == nullptr)
        return false;
    *seconds = s_head->arrival;
    return true;
}

bool ZREventQueueDispatch()
{
    Event* event = s_head;
    if (event == nullptr)
        return false;
    Unlink(event, nullptr);
    ActOn(*event);
    FreeEvent(event);
    return true;
}

void ZREventQueueFlushForStack(ZRObject* stack)
{
    ZRObjectHandle handle(stack);
    Event* previous = nullptr;
    for (Event* event = s_head; event != nullptr;) {
        Event* next = event->next;
        if (IsWindowEvent(*event) && (event->stack == handle || !event->stack.IsValid())) {
            Unlink(event, previous);
            FreeEvent(event);
        } else {
            previous = event;
        }
        event = next;
    }
}

void ZREventQueueFlushInput(uint16_t kind)
{
    auto matches = [kind](const Event& event) {
        switch (kind) {
        case 0:
            return IsWindowEvent(event) && event.type != kZREventTypeWindowReshape;
        case 1:
            return event.type == kZREventTypeMousePress && event.state == kZREventMousePressed;
        case 2:
            return event.type == kZREventTypeMousePress && event.state != kZREventMousePressed;
        case 3:
            return event.type == kZREventTypeKeyPress && event.state != kZREventKeyUp;
        case 4:
            return event.type == kZREventTypeKeyPress && event.state == kZREventKeyUp;
        case 7:
            return event.type == kZREventTypeKeyFocus && event.flag;
        default:
            return false;
        }
    };
    Event* previous = nullptr;
    for (Event* event = s_head; event != nullptr;) {
        Event* next = event->next;
        if (matches(*event)) {
            Unlink(event, previous);
            FreeEvent(event);
        } else {
            previous = event;
        }
        event = next;
    }
}

bool ZREventQueueTakeClick(uint16_t button, ZRObject** stack, int32_t* x, int32_t* y)
{
    auto ofButton = [button](const Event& event) {
        return event.type == kZREventTypeMousePress && (button == 0 || event.button == int32_t(button) - 1);
    };
    Event *press = nullptr, *pressPrevious = nullptr, *previous = nullptr;
    const Event* position = nullptr;
    for (Event* event = s_head; event != nullptr; previous = event, event = event->next) {
        if (event->type == kZREventTypeMousePosition)
            position = event;
        if (press == nullptr) {
            if (ofButton(*event) && event->state == kZREventMousePressed) {
                press = event;
                pressPrevious = previous;
            }
            continue;
        }
        if (event->type != kZREventTypeMousePress || event->state == kZREventMousePressed ||
            event->button != press->button)
            continue;
        *stack = event->stack.Get();
        *x = position != nullptr ? position->x : -1;
        *y = position != nullptr ? position->y : -1;
        Unlink(event, previous);
        FreeEvent(event);
        Unlink(press, pressPrevious);
        FreeEvent(press);
        return true;
    }
    return false;
}

void ZREventQueueInitialize()
{
    ZREventQueueFinalize();
    s_clickCount = 0;
    s_lastReleaseTime = 0;
    s_lastReleaseButton = -1;
    s_dragButton = 0;
    s_dragCancelled = false;
    s_tripleClick = false;
}

void ZREventQueueFinalize()
{
    while (Event* event = s_head) {
        Unlink(event, nullptr);
        FreeEvent(event);
    }
    s_leaveOwed.Clear();
}

bool ZREventQueueIsTripleClick()
{
    return s_tripleClick;
}
