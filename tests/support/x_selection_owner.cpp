/*
 * Plays selection owners that try a reader's patience: one takes the selection and answers
 * nothing, the other sends its text through INCR one byte at a time. The slow one runs a loop on
 * its own thread that takes requests, waits for the reader to delete each piece, and writes the
 * next after a pause. Past its end time it closes the transfer with an empty piece.
 */
#include "support/x_selection_owner.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

#include "support/x_selection_peer.h"

XSilentOwner::XSilentOwner(const std::string& display, const char* selection)
{
    // Nothing reads this connection's events afterwards, so requests stay unanswered until the
    // destructor closes it.
    m_display = OpenSelectionOwner(display.c_str(), selection, &m_owns);
}

XSilentOwner::~XSilentOwner()
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

XTricklingOwner::XTricklingOwner(const std::string& display, const char* selection, double pieceSeconds,
                                 double endSeconds)
{
    m_display = OpenSelectionOwner(display.c_str(), selection, &m_owns);
    // Without the selection no request would come, so no thread starts, and the destructor's
    // joinable check allows for that.
    if (m_owns)
        m_thread = std::thread(&XTricklingOwner::Run, this, pieceSeconds, endSeconds);
}

XTricklingOwner::~XTricklingOwner()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

void XTricklingOwner::Run(double pieceSeconds, double endSeconds)
{
    using Clock = std::chrono::steady_clock;
    Display* display = m_display;
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    // Counted from the thread's start, not from a request. With a pause of 0.5 and an end of 2
    // seconds, a prompt reader that asks at once gets "x" after about 0.5, 1 and 1.5 seconds, then
    // the empty piece.
    const auto end = Clock::now() + std::chrono::duration<double>(endSeconds);
    const auto pause = std::chrono::duration<double>(pieceSeconds);
    // The transfer under way: where its pieces go, and when the next one is due (none while the
    // reader has not taken the last).
    Window requestor = None;
    Atom property = None;
    bool due = false;
    Clock::time_point dueAt;
    while (!m_stop) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                XEvent reply = SelectionReply(request);
                if (request.target == targets) {
                    const Atom list[] = {targets, utf8};
                    XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(list), 2);
                } else if (requestor == None) {
                    // The size announced is a lie the reader must not trust.
                    const long size = 1 << 20;
                    // Selected before the announcement is written, so that the reader's deletion
                    // of it, which asks for the first piece, is not missed.
                    XSelectInput(display, request.requestor, PropertyChangeMask);
                    XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&size), 1);
                    requestor = request.requestor;
                    property = request.property;
                } else {
                    // Only one transfer is tracked, so a second request meanwhile is refused.
                    reply.xselection.property = None;
                }
                XSendEvent(display, request.requestor, False, NoEventMask, &reply);
                XFlush(display);
            } else if (event.type == PropertyNotify && event.xproperty.window == requestor &&
                       event.xproperty.atom == property && event.xproperty.state == PropertyDelete) {
                // Only deletions get here; this owner's own writes report PropertyNewValue and are
                // passed over.
                due = true;
                dueAt = Clock::now() + std::chrono::duration_cast<Clock::duration>(pause);
            }
        }
        if (due && Clock::now() >= dueAt) {
            // Stays false until the reader deletes this piece, so an untaken piece is not
            // overwritten.
            due = false;
            // Past the end, the empty piece that closes the transfer.
            const bool last = Clock::now() >= end;
            XChangeProperty(display, requestor, property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>("x"), last ? 0 : 1);
            XFlush(display);
            if (last) {
                XSelectInput(display, requestor, NoEventMask);
                // Lets a new request begin a transfer. As the end is not renewed, that one gets
                // just the empty piece.
                requestor = None;
            } else {
                ++m_pieces;
            }
        }
        // The short timeout bounds how late a due piece or a stop is noticed.
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, 10);
    }
}

unsigned long XSelectionOwnerOf(const std::string& display, const char* selection)
{
    Display* connection = XOpenDisplay(display.c_str());
    // The same 0 as for a selection without an owner, None being 0.
    if (connection == nullptr)
        return 0;
    const Window owner = XGetSelectionOwner(connection, XInternAtom(connection, selection, False));
    XCloseDisplay(connection);
    return owner;
}
