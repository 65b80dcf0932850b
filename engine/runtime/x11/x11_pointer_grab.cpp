// The engine's pointer grab on an X display (menus, painting, graphic editing take all pointer
// input for one window) and its end without the engine. No other program can take an active grab
// from it, but the server refuses a grab while another program holds the pointer and lets one go
// with its window, and another program may take the keyboard meanwhile. A grab refused or let go
// is a capture lost, as the desktop the engine was made for tells it: the press the grab followed
// ends, Escape is typed and the pointer leaves the stack. A keyboard taken cancels the grab:
// Escape, and the pointer moved away from the controls.
#include <bit>
#include <utility>

#include "foundation/error.h"
#include "foundation/string.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "platform/x11_display.h"
#include "runtime/globals.h"
#include "x11_screen.h"

namespace {

constexpr uint32_t kEscapeKey = 0xFF1B;

}  // namespace

void ZRX11Screen::GrabPointer(ZRWindowRef window)
{
    Entry* entry = FindEntry(window);
    if (entry == nullptr || entry->xid == 0)
        return;
    switch (ZRHostWindowGrabPointer(m_display, entry->xid)) {
    case ZRHostGrab::kTaken:
        m_grabbed = entry->xid;
        break;
    case ZRHostGrab::kHeldElsewhere:
        // Another program has the pointer: told in the next pass, once the caller has set up what
        // the grab was for.
        m_grabbed = 0;
        m_grabRefused = entry->xid;
        break;
    case ZRHostGrab::kRefused:
        m_grabbed = 0;
        break;
    }
}

void ZRX11Screen::UngrabPointer()
{
    m_grabbed = 0;
    m_grabRefused = 0;
    ZRHostDisplayUngrabPointer(m_display);
}

void ZRX11Screen::SendEscape(ZRStack* stack)
{
    ZRObject* menuOwner = ZRdispatcher != nullptr ? ZRdispatcher->GetMenuOwner() : nullptr;
    const ZRObjectHandle target(menuOwner != nullptr ? menuOwner : stack);
    const char16_t escape = 0x1B;
    ZRStringRef text = nullptr;
    if (!ZRStringCreateWithChars(&escape, 1, &text)) {
        ZRErrorReset();
        return;
    }
    const bool locked = std::exchange(ZRlockmessages, true);
    target.Get()->KeyDown(text, kEscapeKey);
    if (target.IsValid())
        target.Get()->KeyUp(text, kEscapeKey);
    ZRlockmessages = locked;
    ZRValueRelease(text);
}

void ZRX11Screen::LoseGrab(uint32_t xid)
{
    Entry* entry = FindEntryByXWindow(xid);
    ZRStack* stack = entry != nullptr ? StackOf(entry->window) : nullptr;
    if (stack == nullptr)
        return;
    const ZRObjectHandle kept(stack);
    // The press the grab followed is over for the stack.
    if (ZRbuttonstate != 0) {
        const uint16_t button = uint16_t(std::countr_zero(ZRbuttonstate) + 1);
        ZRbuttonstate &= ~(1u << (button - 1));
        stack->MouseUp(button, false);
    }
    if (kept.IsValid())
        SendEscape(stack);
    if (kept.IsValid())
        stack->MouseLeave();
}

void ZRX11Screen::CancelGrab()
{
    Entry* entry = FindEntryByXWindow(m_grabbed);
    ZRStack* stack = entry != nullptr ? StackOf(entry->window) : nullptr;
    if (stack != nullptr)
        SendEscape(stack);
    if (m_grabbed != 0)
        UngrabPointer();
    // The pointer is nowhere over the mouse stack: what it hovered is left.
    if (auto* over = dynamic_cast<ZRStack*>(ZRmousestack.Get())) {
        const ZRPoint away = over->WindowToStackPoint(ZRPoint{-1, -1});
        ZRmousex = away.x;
        ZRmousey = away.y;
        ZRObject* menuOwner = ZRdispatcher != nullptr ? ZRdispatcher->GetMenuOwner() : nullptr;
        (menuOwner != nullptr ? menuOwner : over)->MouseMove(ZRmousex, ZRmousey);
    }
}
