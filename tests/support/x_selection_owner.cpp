#include "support/x_selection_owner.h"

#include <X11/Xlib.h>

XSilentOwner::XSilentOwner(const std::string& display, const char* selection)
{
    m_display = XOpenDisplay(display.c_str());
    if (m_display == nullptr)
        return;
    const Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    const Atom atom = XInternAtom(m_display, selection, False);
    XSetSelectionOwner(m_display, atom, window, CurrentTime);
    m_owns = XGetSelectionOwner(m_display, atom) == window;
    XSync(m_display, False);
}

XSilentOwner::~XSilentOwner()
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

unsigned long XSelectionOwnerOf(const std::string& display, const char* selection)
{
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return 0;
    const Window owner = XGetSelectionOwner(connection, XInternAtom(connection, selection, False));
    XCloseDisplay(connection);
    return owner;
}
