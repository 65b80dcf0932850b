// The stacking order of top-level windows. Windows that are children of the root are restacked
// directly, and only from the first one out of place, so that an order that holds costs one query
// and moves nothing; windows a window manager framed are asked for through its restack request.
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

#include "platform/x11_display.h"
#include "x11_connection.h"

namespace {

// Asks the window manager to put window directly below sibling (None: on top of every window).
void RequestRestack(Display* display, Window window, Window sibling)
{
    if (sibling == None) {
        XRaiseWindow(display, window);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_RESTACK_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // a normal application
    event.xclient.data.l[1] = long(sibling);
    event.xclient.data.l[2] = Below;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

void ZRHostWindowsRestack(ZRHostDisplay* host, uint32_t above, const uint32_t* windows, uint32_t count)
{
    if (count == 0)
        return;
    Display* display = ZRHostDisplayConnection(host);
    Window root = None, parent = None, *children = nullptr;
    unsigned childCount = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &childCount) == 0)
        return;
    // Bottom first.
    const std::vector<Window> order(children, children + childCount);
    if (children != nullptr)
        XFree(children);
    const auto indexOf = [&](Window window) -> long {
        auto at = std::find(order.begin(), order.end(), window);
        return at == order.end() ? -1 : long(at - order.begin());
    };
    const bool framed = (above != 0 && indexOf(above) < 0) ||
                        std::any_of(windows, windows + count, [&](uint32_t window) { return indexOf(window) < 0; });
    if (framed) {
        for (uint32_t index = 0; index < count; ++index)
            RequestRestack(display, windows[index], index == 0 ? above : windows[index - 1]);
        XFlush(display);
        return;
    }
    // On top is above every shown window a window manager would manage: popups, tooltips and drag
    // images (override-redirect windows, the engine's own among them) stay above.
    long top = -1;
    if (above == 0) {
        for (long index = long(order.size()) - 1; index >= 0 && top < 0; --index) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, order[size_t(index)], &attributes) != 0 &&
                attributes.map_state != IsUnmapped && !attributes.override_redirect)
                top = index;
        }
    }
    long expected = above == 0 ? top : indexOf(above) - 1;
    uint32_t first = 0;
    while (first < count && indexOf(windows[first]) == expected) {
        ++first;
        --expected;
    }
    for (uint32_t index = first; index < count; ++index) {
        XWindowChanges changes{};
        if (index == 0 && above == 0) {
            if (top < 0) {
                XRaiseWindow(display, windows[0]);
                continue;
            }
            changes.sibling = order[size_t(top)];
            changes.stack_mode = Above;
        } else {
            changes.sibling = index == 0 ? above : windows[index - 1];
            changes.stack_mode = Below;
        }
        XConfigureWindow(display, windows[index], CWSibling | CWStackMode, &changes);
    }
    if (first < count)
        XFlush(display);
}
