// What the tests' selection owners share, on the Xlib side (only their sources include Xlib).
#pragma once
#include <X11/Xlib.h>

// Opens a connection and takes the selection for a window of its own; the connection (null when
// the server cannot be reached) and whether the server now names that window the owner.
inline Display* OpenSelectionOwner(const char* displayName, const char* selection, bool* owns)
{
    *owns = false;
    Display* display = XOpenDisplay(displayName);
    if (display == nullptr)
        return nullptr;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom atom = XInternAtom(display, selection, False);
    XSetSelectionOwner(display, atom, window, CurrentTime);
    *owns = XGetSelectionOwner(display, atom) == window;
    XSync(display, False);
    return display;
}

// The notice that answers a request, naming the property the answer was written to.
inline XEvent SelectionReply(const XSelectionRequestEvent& request)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = request.property;
    return reply;
}
