/*
 * Plays the source side of one XDND drag over a window of another program. Start hands the open
 * connection to a thread, and Run then claims XdndSelection, sends the enter and position
 * messages, and serves reads and answers until the target finishes, the drag leaves or eight
 * seconds pass. The answer fields are plain members written by that thread, so they may be read
 * only once Done is true: the atomic m_done is set after them.
 */
#include "support/x_drag_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

#include "support/x_selection_peer.h"

namespace {

// None is no atom the server could name, and asking for it would raise an X error, so it becomes
// an empty string.
std::string NameOf(Display* display, Atom atom)
{
    if (atom == None)
        return "";
    char* name = XGetAtomName(display, atom);
    std::string text = name != nullptr ? name : "";
    if (name != nullptr)
        XFree(name);
    return text;
}

}  // namespace

XDragSource::XDragSource(const std::string& display)
{
    m_display = XOpenDisplay(display.c_str());
}

XDragSource::~XDragSource()
{
    // The thread uses the connection until it ends, so it is joined before the close; that can
    // take until Run's deadline.
    if (m_thread.joinable())
        m_thread.join();
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

void XDragSource::Start(uint32_t target, int x, int y, const char* action, const std::string& text, bool drop)
{
    // The thread keeps its own copies of both strings, so the caller's may go away as soon as
    // Start returns.
    m_thread = std::thread(&XDragSource::Run, this, target, x, y, std::string(action), text, drop);
}

void XDragSource::Run(uint32_t target, int x, int y, std::string action, std::string text, bool drop)
{
    Display* display = m_display;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    const Atom selection = atom("XdndSelection"), utf8 = atom("UTF8_STRING"), targets = atom("TARGETS");
    // Owned before the enter is sent, so a target that reads at once finds the data.
    XSetSelectionOwner(display, selection, window, CurrentTime);
    auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(window);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display, target, False, NoEventMask, &event);
        XFlush(display);
    };
    // The top byte carries the version, 5 << 24 being 0x05000000, and the clear low bit says that
    // the types fit in the message itself.
    send("XdndEnter", 5L << 24, long(utf8), long(atom("text/plain")), 0);
    // The point is packed in one item: (100, 50) becomes 100 * 65536 + 50 = 6553650.
    send("XdndPosition", 0, long(x) << 16 | long(y), CurrentTime, long(atom(action.c_str())));
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (!m_done && std::chrono::steady_clock::now() < deadline) {
        if (XPending(display) == 0) {
            pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
            poll(&descriptor, 1, 20);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        // The read is counted but gets no SelectionNotify, so the reader has to run into its own
        // timeout.
        if (event.type == SelectionRequest && silent) {
            ++reads;
        } else if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply = SelectionReply(request);
            if (request.target == utf8) {
                ++reads;
                XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
            } else if (request.target == targets) {
                const Atom list[] = {targets, utf8};
                XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list), 2);
            } else {
                // Any other form is refused by naming no property in the reply.
                reply.xselection.property = None;
            }
            // Sent after the property is written, because the reader fetches the data as soon as
            // this arrives.
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus") && !answered) {
            // Later statuses are ignored, so the drop or leave goes out once. After a drop the
            // loop runs on, to serve the read and wait for XdndFinished.
            answered = true;
            statusAccepted = (event.xclient.data.l[1] & 1) != 0;
            statusAction = NameOf(display, Atom(event.xclient.data.l[4]));
            if (drop) {
                send("XdndDrop", 0, CurrentTime, 0, 0);
            } else {
                send("XdndLeave", 0, 0, 0, 0);
                m_done = true;
            }
        } else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished")) {
            finished = true;
            finishAccepted = (event.xclient.data.l[1] & 1) != 0;
            finishAction = NameOf(display, Atom(event.xclient.data.l[2]));
            m_done = true;
        }
    }
    XDestroyWindow(display, window);
    XSync(display, False);
    // After a timeout this ends the wait too, with `finished` still false.
    m_done = true;
}
