/*
 * Plays two other programs: a window that takes XDND drops, and a reader of a selection. For a
 * drop, Start builds and shows the window on the caller's thread, then leaves the connection to
 * Run, which answers the source's messages and records them. The strings it records are shared
 * under m_mutex, the flags and the version are atomics. Both programs fetch text through ReadText,
 * which needs the selection's owner to answer from elsewhere while it waits.
 */
#include "support/x_drop_target.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

namespace {

// Returns a copy, since Xlib's own buffer has to be freed here; None gives an empty string without
// asking the server.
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

// Waits for the next event up to the deadline; false when none came.
bool NextEvent(Display* display, XEvent* event, std::chrono::steady_clock::time_point deadline,
               const std::atomic<bool>* stop = nullptr)
{
    // Events already queued are handed out even past the deadline or after a stop; both are looked
    // at only while the queue is empty, about every 20 ms.
    while (XPending(display) == 0) {
        if (std::chrono::steady_clock::now() > deadline || (stop != nullptr && *stop))
            return false;
        pollfd descriptor{ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, 20);
    }
    XNextEvent(display, event);
    return true;
}

// The text of the selection converted to UTF8_STRING into the window's property; "(none)" when
// refused.
std::string ReadText(Display* display, Window window, Atom selection, Time time)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "_TEST_READ", False);
    // The owner writes the converted text into this property of the window and then announces it
    // with SelectionNotify.
    XConvertSelection(display, selection, utf8, property, window, time);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    XEvent event;
    // Events of other types that come meanwhile are taken off the queue and dropped, so the caller
    // does not see them later.
    while (NextEvent(display, &event, deadline)) {
        if (event.type != SelectionNotify)
            continue;
        // The owner refuses this way, and the server answers the same when the selection has no
        // owner.
        if (event.xselection.property == None)
            return "(none)";
        Atom type;
        int format;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string text = "(none)";
        // The length counts 32-bit units, so up to 4 MiB are read, and True deletes the property
        // once it is read whole. Only 8-bit data counts as text: an INCR announcement, which has
        // format 32, gives "(none)".
        if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr && format == 8)
            text.assign(reinterpret_cast<const char*>(data), count);
        if (data != nullptr)
            XFree(data);
        return text;
    }
    // Kept apart from "(none)": here no SelectionNotify came within eight seconds.
    return "(no answer)";
}

}  // namespace

XDropTarget::XDropTarget(const std::string& display)
{
    m_display = XOpenDisplay(display.c_str());
}

XDropTarget::~XDropTarget()
{
    // Set before the join, so that Run leaves its wait within about 20 ms and not at its 30-second
    // deadline. A ReadText under way does not look at the flag and may still take its eight
    // seconds.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

bool XDropTarget::Start(int x, int y, int width, int height, const std::string& action, long version, Proxy proxy)
{
    Display* display = m_display;
    XSetWindowAttributes attributes{};
    // Keeps a window manager from placing or framing the window, so that it shows at exactly x, y.
    attributes.override_redirect = True;
    // Without this mask no MapNotify would arrive, and the wait below would run out.
    attributes.event_mask = StructureNotifyMask;
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(width), unsigned(height), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
    const Atom aware = XInternAtom(display, "XdndAware", False);
    const Atom proxyName = XInternAtom(display, "XdndProxy", False);
    Window awareWindow = window;
    if (proxy != Proxy::kNone) {
        m_proxy = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        // Xlib takes 32-bit property items as C longs, whatever the size of a long, hence this
        // type.
        const unsigned long named = m_proxy;
        XChangeProperty(display, window, proxyName, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&named), 1);
        // A proxy counts only when it names itself too. The stale one lacks that property, so
        // XdndAware stays on the window.
        if (proxy == Proxy::kWorking) {
            XChangeProperty(display, m_proxy, proxyName, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&named), 1);
            awareWindow = m_proxy;
        }
    }
    XChangeProperty(display, awareWindow, aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    XMapRaised(display, window);
    XSync(display, False);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    XEvent event;
    bool shown = false;
    while (!shown && NextEvent(display, &event, deadline))
        shown = event.type == MapNotify;
    // Both window ids are set before the thread starts, so Run reads them without the lock.
    m_window = window;
    m_thread = std::thread(&XDropTarget::Run, this, action);
    return shown;
}

std::string XDropTarget::Log()
{
    // The copy is made under the lock, as Run may be adding to the string.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

std::string XDropTarget::Types()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_types;
}

std::string XDropTarget::Text()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
}

void XDropTarget::Run(std::string action)
{
    Display* display = m_display;
    const Window window = m_window;
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    const Atom answer = action.empty() ? None : atom(action.c_str());
    auto note = [this](const std::string& what) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The 9 is the length of "position;". Enter, position, position, drop is thus logged as
        // "enter;position;drop;", while a position after another message is noted again.
        if (what == "position" && m_log.size() >= 9 && m_log.compare(m_log.size() - 9, 9, "position;") == 0)
            return;
        m_log += what + ";";
    };
    auto send = [&](Window source, const char* type, long l1, long l2, long l3, long l4) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = source;
        event.xclient.message_type = atom(type);
        event.xclient.format = 32;
        // Names the window even when a proxy received the message, since the source knows its
        // target by that id.
        event.xclient.data.l[0] = long(window);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(display, source, False, NoEventMask, &event);
        XFlush(display);
    };
    // One limit for the whole drag, not for each message. When it passes, m_done stays false.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    XEvent event;
    while (!m_done && NextEvent(display, &event, deadline, &m_stop)) {
        if (event.type != ClientMessage)
            continue;
        const XClientMessageEvent& client = event.xclient;
        const Window source = Window(client.data.l[0]);
        // Messages sent to the proxy arrive on this connection too, but must still name the window
        // they are meant for.
        if (client.window != window)
            m_aimed = false;
        if (client.message_type == atom("XdndEnter")) {
            note("enter");
            // The version is the top byte of 32 bits: 0x05000001 gives 5, and its low bit, tested
            // below, says that the types are in a property of the source.
            m_enterVersion = client.data.l[1] >> 24 & 0xFF;
            std::string types;
            if (client.data.l[1] & 1) {
                Atom type;
                int format;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                // Xlib hands back 32-bit items as longs, which is why the data can be indexed as
                // Atoms.
                if (XGetWindowProperty(display, source, atom("XdndTypeList"), 0, 1024, False, XA_ATOM, &type, &format,
                                       &count, &after, &data) == Success &&
                    data != nullptr)
                    for (unsigned long index = 0; index < count; ++index)
                        types += NameOf(display, reinterpret_cast<Atom*>(data)[index]) + ";";
                if (data != nullptr)
                    XFree(data);
            } else {
                for (int index = 2; index < 5; ++index)
                    if (client.data.l[index] != None)
                        types += NameOf(display, Atom(client.data.l[index])) + ";";
            }
            // Taken only now, so that the server round trips for the names do not hold up a caller
            // of Types.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_types = types;
        } else if (client.message_type == atom("XdndPosition")) {
            note("position");
            send(source, "XdndStatus", answer != None ? 1 : 0, 0, 0, long(answer));
        } else if (client.message_type == atom("XdndLeave")) {
            note("leave");
            m_done = true;
        } else if (client.message_type == atom("XdndDrop")) {
            note("drop");
            // Read with the drop's own timestamp and without the lock, because it can take
            // seconds.
            const std::string text = ReadText(display, window, atom("XdndSelection"), Time(client.data.l[2]));
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_text = text;
            }
            // Sent after the read, since the source may give up its data once it hears this. It
            // reports the configured action, whatever the read gave.
            send(source, "XdndFinished", answer != None ? 1 : 0, long(answer), 0, 0);
            // Set after the text is stored, so a caller that sees Done gets the full Text.
            m_done = true;
        }
    }
    XDestroyWindow(display, window);
    if (m_proxy != 0)
        XDestroyWindow(display, m_proxy);
    XSync(display, False);
}

XSelectionReader::XSelectionReader(const std::string& display, const char* selection)
{
    m_display = XOpenDisplay(display.c_str());
    if (m_display == nullptr) {
        // Without a connection the reader counts as done with an empty text, so that nobody waits
        // for it in vain.
        m_done = true;
        return;
    }
    // The thread may outlive the caller's pointer, so it captures a copy.
    const std::string name = selection;
    m_thread = std::thread([this, name] {
        Display* display = m_display;
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        // Written without a lock: the caller may read it only after m_done, which is set later.
        text = ReadText(display, window, XInternAtom(display, name.c_str(), False), CurrentTime);
        XDestroyWindow(display, window);
        XSync(display, False);
        m_done = true;
    });
}

XSelectionReader::~XSelectionReader()
{
    if (m_thread.joinable())
        m_thread.join();
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}
