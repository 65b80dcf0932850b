// The X11 connection over Xlib and RandR. Errors the server reports for one request (a window
// gone meanwhile, a refused image) are counted and ignored, as the engine treats a window
// operation on a vanished window as nothing; Xlib's default handler would end the process.
// Auto-repeat is made detectable, so a held key gives presses and a single release.
#include "platform/x11_display.h"

#include <X11/XKBlib.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xatom.h>
#include <X11/cursorfont.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "platform/wait.h"
#include "x11_connection.h"
#include "x11_input_method.h"
#include "x11_selections.h"

// One open connection and the state that lives as long as it does. The graphics context, the
// colour map, the drag image's window, the selections and the input method belong to this struct,
// and ZRHostDisplayClose releases them before the connection. The selections, the alpha visual and
// the drag image start empty and are made at first need, so code that uses them has to cope with
// their absence.
struct ZRHostDisplay {
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    // Made on the root window, so it serves only drawables of the root's depth.
    GC gc = nullptr;
    // Filled by position from the name table in ZRHostDisplayOpen, not by name.
    Atom protocols = 0, deleteWindow = 0, netWmName = 0, utf8String = 0, netWmType = 0, netWmState = 0,
         netWmStateAbove = 0, netWmStateModal = 0, motifHints = 0, netWmOpacity = 0, netWorkarea = 0,
         netWmStateFullscreen = 0, netWmStateSkipTaskbar = 0;
    // Indexed by the number of ZRHostWindowStyle's kind in ZRHostWindowSetStyle: normal, dialog,
    // utility, popup menu, tooltip. The order and the count of five have to match that
    // enumeration.
    Atom windowTypes[5] = {};
    // The maximised states and the frame's sizes, as a window manager tells them.
    Atom netWmStateMaximizedVert = 0, netWmStateMaximizedHorz = 0, netFrameExtents = 0;
    // Null until the first window is adopted or a clipboard or drag peer is asked for. A creation
    // that gave null is tried again at the next need.
    ZRHostSelections* selections = nullptr;
    // The input method (null without one) and the text of the last kCompose message.
    ZRHostInputMethod* inputMethod = nullptr;
    // A kCompose message points into this text instead of owning a copy, so the next composition
    // overwrites what an earlier message refers to.
    ZRHostComposition composition;
    // The drag image's window, made at the first drag with an image.
    Window dragImage = 0;
    // Hiding only unmaps the image's window and keeps it for the next drag, so a non-zero
    // dragImage does not mean that it is on the screen.
    bool dragImageShown = false;
    // The keyboard is held for the engine's drag, and the serial of the request that took it: the
    // focus that grab moves is no other program's.
    bool dragKeysHeld = false;
    // Compared with the serial of a FocusOut in Translate, which tells this program's own keyboard
    // grab from another's.
    unsigned long dragKeysSerial = 0;
    // The 32-bit visual of windows with alpha and its colour map, looked for once.
    Visual* alphaVisual = nullptr;
    // Created along with alphaVisual and freed in ZRHostDisplayClose.
    Colormap alphaColormap = 0;
    // Set even when the search finds nothing, so a screen without such a visual is asked only
    // once.
    bool alphaLooked = false;
    // The first event number of RandR, -1 without it.
    int randrEvents = -1;
};

namespace {

// Process-wide like the handler that raises it: Xlib keeps one error handler for all connections,
// not one for each.
int s_serverErrors = 0;
// The display whose connection the waits watch: the last one opened.
ZRHostDisplay* s_watched = nullptr;

// Xlib ignores the value returned here; returning at all is what lets the program go on. The
// handler runs inside Xlib's reading of replies and events, so it must not make requests on the
// display itself.
int CountServerError(Display*, XErrorEvent*)
{
    ++s_serverErrors;
    return 0;
}

// The question a wait asks before it sleeps on the connection's descriptor. Xlib may already have
// read events from the socket into its own queue while it fetched a reply; the descriptor does not
// become readable again for those, and a wait on it alone would sleep with messages at hand.
// QueuedAlready looks at that queue only, without reading or flushing.
bool HasQueued(void* context)
{
    return XEventsQueued(static_cast<ZRHostDisplay*>(context)->display, QueuedAlready) > 0;
}

// Translates the modifier bits of an X event or pointer query; bits without a counterpart, such as
// the one num lock usually sits on, are dropped. X gives the state as it was just before the
// event, so the press of Shift itself comes without the shift bit.
uint16_t ModifiersOf(unsigned state)
{
    uint16_t modifiers = 0;
    if (state & ShiftMask)
        modifiers |= kZRHostModifierShift;
    if (state & ControlMask)
        modifiers |= kZRHostModifierControl;
    if (state & Mod1Mask)
        modifiers |= kZRHostModifierAlt;
    if (state & LockMask)
        modifiers |= kZRHostModifierCapsLock;
    return modifiers;
}

// One bit for each of the first three buttons: buttons 1 and 3 held together give 1 | 4 = 5. As
// with the modifiers, the state is the one before the event, so a button's own press does not yet
// show its bit while its release still does.
uint16_t ButtonsOf(unsigned state)
{
    return uint16_t(((state & Button1Mask) ? 1 : 0) | ((state & Button2Mask) ? 2 : 0) |
                    ((state & Button3Mask) ? 4 : 0));
}

// The character a key gives: Latin-1 keysyms are their own code points and Unicode keysyms carry
// theirs; otherwise the one byte the lookup made, which covers return, tab, escape and control
// letters.
uint32_t CharacterOf(KeySym keysym, const char* text, int length)
{
    // The codes from 0x7F to 0x9F are left out because they are no Latin-1 keysyms. The keysym for
    // e with an acute accent is 0xE9, which is also its code point.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return uint32_t(keysym);
    // The top byte marks a Unicode keysym and the lower 24 bits are the code point: 0x010020AC
    // gives 0x20AC, the euro sign.
    if ((keysym & 0xFF000000) == 0x01000000)
        return uint32_t(keysym & 0x00FFFFFF);
    // Return has the keysym 0xFF0D, outside both ranges above, and the text "\r", so it gives 13.
    // The cast keeps a byte above 0x7F from being widened as a negative number.
    if (length == 1)
        return uint8_t(text[0]);
    // One character an input method typed, in UTF-8.
    ZRHostComposition one;
    // Text that counts as a commit is not squeezed into one character: Translate sends it as a
    // kCompose message, and here it falls through to 0. The composition filled by the call is not
    // used.
    if (length > 1 && !ZRHostInputMethodIsCommit(std::string(text, size_t(length)), &one)) {
        const uint8_t lead = uint8_t(text[0]);
        // The lead byte tells the length of the sequence, and the shifted mask keeps its payload
        // bits. For E2 82 AC the count is 3 and the mask 0x7F >> 3 = 0x0F, which leaves 2; the
        // next bytes add 2 and 0x2C, six bits each, for 0x20AC. The loop also stops at the text's
        // length, so a sequence cut short is not read past its end.
        const int count = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t codepoint = lead & (0x7F >> count);
        for (int i = 1; i < count && i < length; ++i)
            codepoint = (codepoint << 6) | (uint8_t(text[i]) & 0x3F);
        return codepoint;
    }
    // Zero stands for a key that types nothing, such as an arrow or a function key.
    return 0;
}

// A top-level window's content on the root: a window manager's frame makes the event's own
// coordinates relative to the frame, so they are asked for.
void RootPosition(ZRHostDisplay* display, Window window, int* x, int* y)
{
    Window child;
    // Translates the window's own (0, 0) to root coordinates, at the cost of a round trip to the
    // server. The child is an output Xlib insists on; nothing uses it.
    XTranslateCoordinates(display->display, window, display->root, 0, 0, x, y, &child);
}

// Replaces the whole list, so a caller that wants to keep entries set by others has to read and
// merge them first, as ZRHostWindowSetStyle does. Xlib takes items of format 32 as an array of
// longs whatever the size of a long, and Atom is one, so the array goes in as it is.
void SetAtomProperty(ZRHostDisplay* display, Window window, Atom property, const Atom* atoms, int count)
{
    // An empty list removes the property instead of leaving an empty one behind.
    if (count == 0) {
        XDeleteProperty(display->display, window, property);
        return;
    }
    XChangeProperty(display->display, window, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms), count);
}

// A kCompose message of the display's last composition.
void ComposeMessage(ZRHostDisplay* display, ZRHostMessage* message)
{
    *message = ZRHostMessage{};
    // Built wholly from display->composition, so the caller has to fill that first, its window
    // included.
    message->kind = ZRHostMessageKind::kCompose;
    message->window = display->composition.window;
    message->composing = display->composition.composing;
    // Borrowed from the display: valid until the composition is next replaced, which asking for
    // another message may do. Whoever keeps the text has to copy it.
    message->text = display->composition.text.data();
    message->textLength = uint32_t(display->composition.text.size());
    message->caret = display->composition.caret;
}

// Xft.dpi from the resource string the server keeps; 0 when unset or not a number. Any program
// may set it: a value below one dot per inch is no screen's, and its scale (the value over 96)
// would round to nothing in single precision, leaving every coordinate divided by zero.
double ResourceDpi(Display* display)
{
    // Xlib read this string when the connection was opened and owns it: it is not freed here, and
    // a later change of the server's resources does not show in it.
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr)
        return 0;
    // Walks the string line by line; a last line without a newline leaves end null, which ends the
    // loop.
    for (const char* line = resources; line != nullptr && *line != '\0';) {
        const char* end = std::strchr(line, '\n');
        // Only this spelling at the very start of a line counts, and the first such line decides:
        // if its value is unusable the answer is 0 and no later line is tried.
        if (std::strncmp(line, "Xft.dpi:", 8) == 0) {
            char* stop = nullptr;
            // strtod skips the blanks after the colon, so "Xft.dpi:\t144" gives 144. When stop has
            // not moved there was no number. A value that is not a number fails both comparisons
            // and also ends as 0.
            double dpi = std::strtod(line + 8, &stop);
            return stop != line + 8 && dpi >= 1 && dpi < 10000 ? dpi : 0;
        }
        line = end != nullptr ? end + 1 : nullptr;
    }
    return 0;
}

}  // namespace

// Opens the connection and prepares what the other functions rely on: the error handler, the
// atoms, the root window's events, the input method and the wait's descriptor. On failure it
// returns false with an error thrown and leaves the caller's pointer untouched; on success the
// caller ends the display with ZRHostDisplayClose.
bool ZRHostDisplayOpen(const char* name, ZRHostDisplay** out)
{
    Display* connection = XOpenDisplay(name);
    if (connection == nullptr) {
        // A null name means the DISPLAY variable to Xlib. XDisplayName resolves it the same way,
        // so the message shows the name that was really tried.
        ZRAutoRef<ZRStringRef> reason;
        if (!ZRStringFormat(reason.Out(), "cannot open display \"%s\"", XDisplayName(name)))
            return false;
        return ZRErrorThrowGeneric(reason.Get());
    }
    auto* display = new (std::nothrow) ZRHostDisplay;
    // Nothing owns the connection yet at this point, so it has to be closed by hand.
    if (display == nullptr) {
        XCloseDisplay(connection);
        return ZRErrorThrowOutOfMemory();
    }
    // Installed before the first request that could be refused. It holds for the whole process, so
    // it also takes over for other Xlib connections the program has.
    XSetErrorHandler(CountServerError);
    display->display = connection;
    display->screen = DefaultScreen(connection);
    display->root = RootWindow(connection, display->screen);
    display->visual = DefaultVisual(connection, display->screen);
    display->depth = DefaultDepth(connection, display->screen);
    display->gc = XCreateGC(connection, display->root, 0, nullptr);
    Bool detectable = False;
    // Without this, a held key would arrive as pairs of release and press, and each pair would
    // look like the key being let go.
    XkbSetDetectableAutoRepeat(connection, True, &detectable);

    // The first 13 names belong to the 13 entries of fields below, in the same order, and the last
    // five to windowTypes. A new name has to go to the same place in both tables, ahead of the
    // window types, or the later atoms land in the wrong fields.
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "_NET_WM_NAME",
                           "UTF8_STRING",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_MODAL",
                           "_MOTIF_WM_HINTS",
                           "_NET_WM_WINDOW_OPACITY",
                           "_NET_WORKAREA",
                           "_NET_WM_STATE_FULLSCREEN",
                           "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_WINDOW_TYPE_NORMAL",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_UTILITY",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WM_WINDOW_TYPE_TOOLTIP"};
    Atom atoms[std::size(names)];
    // Fetches all 18 atoms in one round trip instead of one for each. False asks the server to
    // create a name it does not know yet, so no atom comes back as None merely because no program
    // has used it.
    XInternAtoms(connection, const_cast<char**>(names), int(std::size(names)), False, atoms);
    Atom* fields[] = {&display->protocols,
                      &display->deleteWindow,
                      &display->netWmName,
                      &display->utf8String,
                      &display->netWmType,
                      &display->netWmState,
                      &display->netWmStateAbove,
                      &display->netWmStateModal,
                      &display->motifHints,
                      &display->netWmOpacity,
                      &display->netWorkarea,
                      &display->netWmStateFullscreen,
                      &display->netWmStateSkipTaskbar};
    for (size_t index = 0; index < std::size(fields); ++index)
        *fields[index] = atoms[index];
    // Atoms 13 to 17, the ones left after the fields, fill the five window types.
    std::copy(atoms + std::size(fields), atoms + std::size(names), display->windowTypes);
    display->netWmStateMaximizedVert = XInternAtom(connection, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    display->netWmStateMaximizedHorz = XInternAtom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    display->netFrameExtents = XInternAtom(connection, "_NET_FRAME_EXTENTS", False);

    // Monitors coming and going, and the desktop's working area changing, are told as they happen.
    XSelectInput(connection, display->root, PropertyChangeMask);
    int randrEvents = 0, randrErrors = 0;
    // The server hands out an extension's event numbers when it runs, so the base is kept, and
    // Translate adds RRScreenChangeNotify to it to recognise the event.
    if (XRRQueryExtension(connection, &randrEvents, &randrErrors)) {
        display->randrEvents = randrEvents;
        XRRSelectInput(connection, display->root, RRScreenChangeNotifyMask);
    }

    display->inputMethod = ZRHostInputMethodOpen(connection);
    // The wait gets the socket to sleep on and HasQueued for events already read from it. It holds
    // the bare display pointer from here on, so ZRHostDisplayClose has to take it back before the
    // display is deleted.
    ZRPlatformWaitSetHostDescriptor(ConnectionNumber(connection), HasQueued, display);
    // One descriptor is watched at a time; a second display that is opened takes the watch over
    // from the first.
    s_watched = display;
    *out = display;
    return true;
}

// Accepts null. The order matters: the wait lets go of the display first, then the helpers and
// server resources are released while the connection can still carry their requests, and last the
// connection closes and the struct is deleted.
void ZRHostDisplayClose(ZRHostDisplay* display)
{
    if (display == nullptr)
        return;
    // Only the watched display clears the watch. Closing an older display must not stop the waits
    // on a newer one.
    if (s_watched == display) {
        ZRPlatformWaitSetHostDescriptor(-1, nullptr, nullptr);
        s_watched = nullptr;
    }
    ZRHostSelectionsDestroy(display->selections);
    ZRHostInputMethodClose(display->inputMethod);
    if (display->dragImage != 0)
        XDestroyWindow(display->display, display->dragImage);
    if (display->alphaColormap != 0)
        XFreeColormap(display->display, display->alphaColormap);
    XFreeGC(display->display, display->gc);
    XCloseDisplay(display->display);
    delete display;
}

// Lends the connection to the other X11 host files. It stays the display's, so the caller must not
// close it or use it after ZRHostDisplayClose.
_XDisplay* ZRHostDisplayConnection(ZRHostDisplay* display)
{
    return display->display;
}

// The string is Xlib's own and lasts only as long as the connection.
const char* ZRHostDisplayGetName(ZRHostDisplay* display)
{
    return DisplayString(display->display);
}

const char* ZRHostDisplayGetVendor(ZRHostDisplay* display)
{
    return ServerVendor(display->display);
}

// Answers from what Xlib holds in memory, without a round trip. Translate refreshes these numbers
// with XRRUpdateConfiguration when RandR reports a change, so a new size shows only once that
// event has been taken from the queue.
void ZRHostDisplayGetScreenSize(ZRHostDisplay* display, uint32_t* width, uint32_t* height, uint32_t* widthMM,
                                uint32_t* heightMM, uint32_t* depth)
{
    *width = uint32_t(DisplayWidth(display->display, display->screen));
    *height = uint32_t(DisplayHeight(display->display, display->screen));
    *widthMM = uint32_t(DisplayWidthMM(display->display, display->screen));
    *heightMM = uint32_t(DisplayHeightMM(display->display, display->screen));
    *depth = uint32_t(display->depth);
}

// Without a usable resource this falls back to 96, which makes the scale exactly 1.
double ZRHostDisplayGetDpi(ZRHostDisplay* display)
{
    double dpi = ResourceDpi(display->display);
    return dpi > 0 ? dpi : 96;
}

// Returns how many monitors there are, which may be more than capacity; no more than capacity are
// written. A caller can therefore pass a capacity of 0 to learn the count first. The list has at
// least one entry, and a primary monitor comes first.
uint32_t ZRHostDisplayListMonitors(ZRHostDisplay* display, ZRHostMonitor* monitors, uint32_t capacity)
{
    std::vector<ZRHostMonitor> found;
    int eventBase, errorBase, count = 0;
    // Asked afresh at each call instead of being taken from randrEvents, as only the yes or no is
    // needed here.
    if (XRRQueryExtension(display->display, &eventBase, &errorBase)) {
        if (XRRMonitorInfo* infos = XRRGetMonitors(display->display, display->root, True, &count)) {
            for (int index = 0; index < count; ++index) {
                const XRRMonitorInfo& info = infos[index];
                // The working area starts as the whole monitor and is narrowed below if the
                // desktop says so.
                found.push_back(ZRHostMonitor{info.x, info.y, uint32_t(info.width), uint32_t(info.height), info.x,
                                              info.y, uint32_t(info.width), uint32_t(info.height), info.primary != 0});
            }
            XRRFreeMonitors(infos);
        }
    }
    // Without RandR, or when it lists nothing, the whole screen stands in as a single primary
    // monitor.
    if (found.empty()) {
        uint32_t width, height, widthMM, heightMM, depth;
        ZRHostDisplayGetScreenSize(display, &width, &height, &widthMM, &heightMM, &depth);
        found.push_back(ZRHostMonitor{0, 0, width, height, 0, 0, width, height, true});
    }
    // Brings the primary monitor to the front and leaves the others in the order the server gave
    // them.
    std::stable_partition(found.begin(), found.end(), [](const ZRHostMonitor& monitor) { return monitor.primary; });

    // The desktop's working area (of the first desktop) narrows each monitor it overlaps.
    Atom type;
    // The property holds x, y, width and height for each desktop in turn, so reading four items
    // takes the first desktop's. Items of format 32 come back as longs, eight bytes each on 64-bit
    // Linux, which is why the data is read through a long pointer and not a 32-bit one.
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display->display, display->root, display->netWorkarea, 0, 4, False, XA_CARDINAL, &type,
                           &format, &items, &after, &data) == Success &&
        data != nullptr && format == 32 && items == 4) {
        const long* area = reinterpret_cast<const long*>(data);
        for (ZRHostMonitor& monitor : found) {
            // Intersects the monitor with the working area. With a monitor of 1920 by 1080 at (0,
            // 0) and an area of 3840 by 1053 at (0, 27), the edges become 0, 27, 1920 and 1080, so
            // the monitor's working area is 1920 by 1053 at (0, 27).
            long left = std::max<long>(monitor.x, area[0]), top = std::max<long>(monitor.y, area[1]);
            long right = std::min<long>(monitor.x + long(monitor.width), area[0] + area[2]);
            long bottom = std::min<long>(monitor.y + long(monitor.height), area[1] + area[3]);
            // A monitor the area does not touch keeps its full size as working area instead of an
            // empty or negative one.
            if (right > left && bottom > top)
                monitor.workX = int32_t(left), monitor.workY = int32_t(top), monitor.workWidth = uint32_t(right - left),
                monitor.workHeight = uint32_t(bottom - top);
        }
    }
    // Freed outside the test above, because Xlib may hand out a buffer even when its format or
    // count is not the one wanted.
    if (data != nullptr)
        XFree(data);
    std::copy_n(found.begin(), std::min<size_t>(capacity, found.size()), monitors);
    return uint32_t(found.size());
}

// With wait, returns once the server has carried out every request sent so far, and errors they
// caused have reached the handler; events that arrive meanwhile stay queued. Without wait, the
// requests are only sent off.
void ZRHostDisplayFlush(ZRHostDisplay* display, bool wait)
{
    if (wait)
        XSync(display->display, False);
    else
        XFlush(display->display);
}

namespace {

// The message an event makes; false for an event that makes none.
bool Translate(ZRHostDisplay* display, XEvent& event, ZRHostMessage* message)
{
    *message = ZRHostMessage{};
    // xany reads the fields the events handled below have in common, before the type is known.
    // Display-wide messages set the window back to 0. The serial is that of the last request the
    // server had handled when it made the event, which can be compared with what
    // ZRHostWindowSetGeometry returns.
    message->window = uint32_t(event.xany.window);
    message->serial = event.xany.serial;
    // The type is known only at run time, so it cannot be a case of the switch. The check for -1
    // keeps a server without RandR from matching some other event.
    if (display->randrEvents >= 0 && event.type == display->randrEvents + RRScreenChangeNotify) {
        // Xlib does not update its own screen size by itself. Without this call
        // ZRHostDisplayGetScreenSize and the limits in ZRHostDisplayReadPixels would keep the old
        // one.
        XRRUpdateConfiguration(&event);
        message->kind = ZRHostMessageKind::kDisplaysChanged;
        message->window = 0;
        return true;
    }
    switch (event.type) {
    // Two sources share this event: the root window, where only the working area matters, and the
    // program's own windows, where only the state list does. Other properties make no message.
    case PropertyNotify:
        if (event.xproperty.window != display->root) {
            if (event.xproperty.atom != display->netWmState)
                break;
            message->kind = ZRHostMessageKind::kStatesChanged;
            return true;
        }
        if (event.xproperty.atom != display->netWorkarea)
            break;
        message->kind = ZRHostMessageKind::kDisplaysChanged;
        message->window = 0;
        return true;
    // Each exposed rectangle becomes a message of its own; nothing is merged here.
    case Expose:
        message->kind = ZRHostMessageKind::kExpose;
        message->x = event.xexpose.x;
        message->y = event.xexpose.y;
        message->width = uint32_t(event.xexpose.width);
        message->height = uint32_t(event.xexpose.height);
        return true;
    case ConfigureNotify: {
        message->kind = ZRHostMessageKind::kConfigure;
        message->window = uint32_t(event.xconfigure.window);
        int x = event.xconfigure.x, y = event.xconfigure.y;
        // A window manager's own notice, marked by send_event, already carries root coordinates.
        // Only the server's real event counts from the parent, which is the frame once there is
        // one, and is worth the round trip.
        if (!event.xconfigure.send_event)
            RootPosition(display, event.xconfigure.window, &x, &y);
        message->x = x;
        message->y = y;
        message->width = uint32_t(event.xconfigure.width);
        message->height = uint32_t(event.xconfigure.height);
        return true;
    }
    case MapNotify:
        message->kind = ZRHostMessageKind::kShown;
        message->window = uint32_t(event.xmap.window);
        return true;
    case UnmapNotify:
        message->kind = ZRHostMessageKind::kHidden;
        message->window = uint32_t(event.xunmap.window);
        return true;
    case ClientMessage:
        // The drag protocol also travels as client messages, so the selections look first and fill
        // the message themselves if it is theirs.
        if (display->selections != nullptr && ZRHostSelectionsTranslateDrag(display->selections, event, message)) {
            // The dragging program holds the keyboard: the keys held are the pointer's state.
            Window root, child;
            int rootX, rootY, x, y;
            unsigned state = 0;
            // Fails when the pointer is on another screen; the modifiers then stay 0.
            if (XQueryPointer(display->display, display->root, &root, &child, &rootX, &rootY, &x, &y, &state))
                message->modifiers = ModifiersOf(state);
            return true;
        }
        // The window manager only asks here: the window stays open until ZRHostWindowDestroy is
        // called for it.
        if (event.xclient.message_type == display->protocols && event.xclient.format == 32 &&
            Atom(event.xclient.data.l[0]) == display->deleteWindow) {
            message->kind = ZRHostMessageKind::kCloseRequest;
            return true;
        }
        break;
    case FocusIn:
    case FocusOut:
        // Another program's keyboard grab takes the keys from the window that has the focus.
        if (event.type == FocusOut && event.xfocus.mode == NotifyGrab && event.xfocus.detail != NotifyPointer &&
            event.xfocus.serial != display->dragKeysSerial) {
            // Reached before the general rule below, which would drop every grab's focus change.
            // The FocusOut made by ZRHostDragHoldKeys carries the serial of that very request, so
            // it fails the test and is dropped there.
            message->kind = ZRHostMessageKind::kKeysGrabbedAway;
            return true;
        }
        // The pointer's share of the focus and a grab's moves are not the window's.
        if (event.xfocus.detail == NotifyPointer || event.xfocus.mode == NotifyGrab ||
            event.xfocus.mode == NotifyUngrab)
            break;
        // Only real moves of the focus get this far, and the input method is told of just those,
        // so a passing grab does not look to it like a loss of focus.
        message->kind = event.type == FocusIn ? ZRHostMessageKind::kFocusIn : ZRHostMessageKind::kFocusOut;
        ZRHostInputMethodFocus(display->inputMethod, event.xfocus.window, event.type == FocusIn);
        return true;
    case KeyPress:
    case KeyRelease: {
        std::string typed;
        KeySym keysym = NoSymbol;
        // One lookup gives both the keysym and the text; the text then decides whether this is a
        // plain key or a commit.
        int length = ZRHostInputMethodLookup(display->inputMethod, &event.xkey, &typed, &keysym);
        const char* text = typed.c_str();
        // An input method's result of several characters is typed as one text.
        if (event.type == KeyPress && ZRHostInputMethodIsCommit(typed, &display->composition)) {
            // The commit's text is already in the display's composition; the window has to be
            // added before ComposeMessage copies both into the message. Only a press can take this
            // path, so the key's release still comes as kKeyUp.
            display->composition.window = uint32_t(event.xkey.window);
            ComposeMessage(display, message);
            return true;
        }
        message->kind = event.type == KeyPress ? ZRHostMessageKind::kKeyDown : ZRHostMessageKind::kKeyUp;
        message->time = uint32_t(event.xkey.time);
        message->modifiers = ModifiersOf(event.xkey.state);
        message->buttons = ButtonsOf(event.xkey.state);
        message->keysym = uint32_t(keysym);
        message->character = CharacterOf(keysym, text, length);
        message->keycode = event.xkey.keycode;
        message->x = event.xkey.x;
        message->y = event.xkey.y;
        return true;
    }
    // X reports the wheel as presses and releases of buttons 4 and up. Their number passes through
    // in button, while ButtonsOf has no bit for them.
    case ButtonPress:
    case ButtonRelease:
        message->kind = event.type == ButtonPress ? ZRHostMessageKind::kButtonDown : ZRHostMessageKind::kButtonUp;
        message->time = uint32_t(event.xbutton.time);
        message->modifiers = ModifiersOf(event.xbutton.state);
        message->buttons = ButtonsOf(event.xbutton.state);
        message->button = event.xbutton.button;
        message->x = event.xbutton.x;
        message->y = event.xbutton.y;
        return true;
    case MotionNotify:
        message->kind = ZRHostMessageKind::kMotion;
        message->time = uint32_t(event.xmotion.time);
        message->modifiers = ModifiersOf(event.xmotion.state);
        message->buttons = ButtonsOf(event.xmotion.state);
        message->x = event.xmotion.x;
        message->y = event.xmotion.y;
        return true;
    case EnterNotify:
    case LeaveNotify:
        // Crossings into and out of a child, and those a grab's start makes, leave the pointer where
        // it was; a grab taken over the window is told all the same, as the pointer may be gone
        // when it ends. When a grab ends (another program's drop, a menu's release) the pointer is
        // where the crossing says: in the window it enters, out of the one it leaves.
        if (event.xcrossing.detail == NotifyInferior)
            break;
        if (event.xcrossing.mode == NotifyGrab) {
            // Only the leaving half of a grab is told, so one grab does not make two messages.
            if (event.type == EnterNotify)
                break;
            message->kind = ZRHostMessageKind::kGrabbedAway;
            message->time = uint32_t(event.xcrossing.time);
            return true;
        }
        // Ordinary crossings and those at a grab's end both arrive here and are treated alike.
        message->kind = event.type == EnterNotify ? ZRHostMessageKind::kEnter : ZRHostMessageKind::kLeave;
        message->time = uint32_t(event.xcrossing.time);
        message->modifiers = ModifiersOf(event.xcrossing.state);
        message->x = event.xcrossing.x;
        message->y = event.xcrossing.y;
        return true;
    default:
        break;
    }
    // Every break above ends here: the event has been used up but the caller gets no message for
    // it.
    return false;
}

}  // namespace

// Gives the next message without blocking; false means that nothing is waiting. Each event passes
// three stages in a fixed order: the selections may take it, then the input method may keep it,
// and what is left goes to Translate. An event that makes no message is passed over, so the caller
// sees only real ones.
bool ZRHostDisplayNextMessage(ZRHostDisplay* display, ZRHostMessage* message)
{
    // Compositions that already wait go ahead of new events, since they stem from keys taken from
    // the queue earlier.
    if (ZRHostInputMethodNextComposition(display->inputMethod, &display->composition)) {
        ComposeMessage(display, message);
        return true;
    }
    // XPending also sends buffered requests and reads what has arrived, so a loop that only asks
    // for messages still gets its drawing out.
    while (XPending(display->display) > 0) {
        XEvent event;
        XNextEvent(display->display, &event);
        // Goes ahead of the input method and Translate, so an event the selections take neither
        // types anything nor shows up as a message.
        if (display->selections != nullptr && ZRHostSelectionsHandleEvent(display->selections, event))
            continue;
        // Keys that make uncommitted text are the input method's; what it made of them waits.
        if (ZRHostInputMethodFilter(display->inputMethod, &event)) {
            // The key itself is swallowed, and the composition it changed is delivered in its
            // place, in order with the events around it.
            if (ZRHostInputMethodNextComposition(display->inputMethod, &display->composition)) {
                ComposeMessage(display, message);
                return true;
            }
            continue;
        }
        if (Translate(display, event, message))
            return true;
    }
    return false;
}

// Takes only key events out of the queue, ahead of whatever else waits there; the others keep
// their order for ZRHostDisplayNextMessage. A key the input method keeps makes no message here,
// and a composition it leads to waits until ZRHostDisplayNextMessage asks. A commit can still come
// back from Translate as a kCompose message.
bool ZRHostDisplayNextKeyMessage(ZRHostDisplay* display, ZRHostMessage* message)
{
    XPending(display->display);
    XEvent event;
    while (XCheckMaskEvent(display->display, KeyPressMask | KeyReleaseMask, &event))
        if (!ZRHostInputMethodFilter(display->inputMethod, &event) && Translate(display, event, message))
            return true;
    return false;
}

// Gives the pointer in root coordinates along with the held keys and buttons. False means that the
// pointer is on another screen, and the position then counts from that screen's root.
bool ZRHostDisplayQueryPointer(ZRHostDisplay* display, int32_t* x, int32_t* y, uint16_t* modifiers, uint16_t* buttons)
{
    Window rootReturn, child;
    int rootX = 0, rootY = 0, windowX, windowY;
    unsigned state = 0;
    bool same =
        XQueryPointer(display->display, display->root, &rootReturn, &child, &rootX, &rootY, &windowX, &windowY, &state);
    *x = rootX;
    *y = rootY;
    *modifiers = ModifiersOf(state);
    *buttons = ButtonsOf(state);
    return same;
}

// Moves the pointer to a place on the root, wherever it is now: with None as the source window no
// condition is set. The request has no reply, so the flush is what makes it happen at once.
void ZRHostDisplayWarpPointer(ZRHostDisplay* display, int32_t x, int32_t y)
{
    XWarpPointer(display->display, None, display->root, 0, 0, 0, 0, x, y);
    XFlush(display->display);
}

// Returns how many keys are down, which may exceed capacity; only the first capacity keysyms are
// written.
uint32_t ZRHostDisplayListKeysDown(ZRHostDisplay* display, uint32_t* keysyms, uint32_t capacity)
{
    // One bit for each of the 256 keycodes: keycode 38 is bit 6 of byte 4, as 38 = 4 * 8 + 6. X
    // uses no keycode below 8, so the loop starts there.
    char keys[32];
    XQueryKeymap(display->display, keys);
    int32_t x, y;
    uint16_t modifiers, buttons;
    ZRHostDisplayQueryPointer(display, &x, &y, &modifiers, &buttons);
    // Shift or caps lock take the shifted level, as the keys would type.
    const int level = (modifiers & (kZRHostModifierShift | kZRHostModifierCapsLock)) != 0 ? 1 : 0;
    uint32_t count = 0;
    for (int keycode = 8; keycode < 256; ++keycode) {
        if ((keys[keycode / 8] & (1 << (keycode % 8))) == 0)
            continue;
        KeySym keysym = XkbKeycodeToKeysym(display->display, KeyCode(keycode), 0, level);
        // A key with nothing on its shifted level is given by its plain symbol, so it does not
        // vanish from the list while Shift is down.
        if (keysym == NoSymbol && level != 0)
            keysym = XkbKeycodeToKeysym(display->display, KeyCode(keycode), 0, 0);
        // Keys without any symbol are left out of the count as well as the list.
        if (keysym == NoSymbol)
            continue;
        if (count < capacity)
            keysyms[count] = uint32_t(keysym);
        ++count;
    }
    return count;
}

// The percentage is relative to the keyboard's base volume. The server refuses values beyond 100
// either way, hence the clamp.
void ZRHostDisplayBell(ZRHostDisplay* display, int32_t percent)
{
    XBell(display->display, std::clamp(percent, -100, 100));
    XFlush(display->display);
}

void ZRHostDisplayBellTone(ZRHostDisplay* display, int32_t pitch, int32_t duration)
{
    // The server takes no tone with the bell request itself: the keyboard's bell is set for it
    // and set back, so that other programs' bells keep the desktop's tone.
    XKeyboardState old;
    // Read before anything is changed, as these are the values to put back at the end.
    XGetKeyboardControl(display->display, &old);
    XKeyboardControl control{};
    // The protocol has signed 16-bit fields for both, which sets the upper limit. The lower one
    // matters too: -1 would mean the server's default, and other negative values are refused.
    control.bell_pitch = std::clamp(pitch, 0, 32767);
    control.bell_duration = std::clamp(duration, 0, 32767);
    XChangeKeyboardControl(display->display, KBBellPitch | KBBellDuration, &control);
    // Zero percent is not silence but the keyboard's base volume. Requests on one connection are
    // handled in order, so the bell rings after the new tone is set and before the old one
    // returns.
    XBell(display->display, 0);
    control.bell_pitch = int(old.bell_pitch);
    control.bell_duration = int(old.bell_duration);
    XChangeKeyboardControl(display->display, KBBellPitch | KBBellDuration, &control);
    XFlush(display->display);
}

// Copies a rectangle of the screen into pixels, width words to a row without padding, as opaque
// 32-bit colours. False means that nothing was written: the rectangle is empty or leaves the
// screen, or the server gave no image.
bool ZRHostDisplayReadPixels(ZRHostDisplay* display, int32_t x, int32_t y, uint32_t width, uint32_t height,
                             uint32_t* pixels)
{
    // The limits are 64-bit so that a position near the top of the 32-bit range plus a width
    // cannot wrap round and pass the test. The server refuses a read of the root that leaves the
    // screen.
    const int64_t screenWidth = DisplayWidth(display->display, display->screen);
    const int64_t screenHeight = DisplayHeight(display->display, display->screen);
    if (width == 0 || height == 0 || x < 0 || y < 0 || x + int64_t(width) > screenWidth ||
        y + int64_t(height) > screenHeight)
        return false;
    XImage* image = XGetImage(display->display, display->root, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    // The image says where its channels lie, so screens with other than eight bits a channel work
    // as well.
    const unsigned long redMask = image->red_mask, greenMask = image->green_mask, blueMask = image->blue_mask;
    // Moves a channel down to bit 0 and stretches it to 0..255. With the mask 0xF800 the shift is
    // 11 and top is 31, so 31 gives 255 and 16 gives 16 * 255 / 31 = 131. An empty mask has to
    // leave first: counting its trailing zeros is undefined and top would be 0.
    auto channel = [](unsigned long pixel, unsigned long mask) -> uint32_t {
        if (mask == 0)
            return 0;
        const int shift = __builtin_ctzl(mask);
        const unsigned long top = mask >> shift;
        return uint32_t(((pixel & mask) >> shift) * 255 / top);
    };
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column) {
            unsigned long pixel = XGetPixel(image, int(column), int(row));
            pixels[size_t(row) * width + column] =
                0xFF000000u | channel(pixel, redMask) << 16 | channel(pixel, greenMask) << 8 | channel(pixel, blueMask);
        }
    // Frees the pixel data together with the image, as Xlib allocated both.
    XDestroyImage(image);
    return true;
}

namespace {

// What the windows made here ask the server for; an event type outside this set does not reach
// Translate for them, apart from client messages, which need no mask. StructureNotifyMask brings
// the configure, map and unmap events, and PropertyChangeMask the changes of the window manager's
// state list.
constexpr long kWindowEvents = ExposureMask | StructureNotifyMask | FocusChangeMask | KeyPressMask | KeyReleaseMask |
                               ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                               LeaveWindowMask | PropertyChangeMask;

// The last step of both ways to create a window: signs it up with the window manager, the
// selections and the input method. A zero window passes straight through as 0.
uint32_t AdoptWindow(ZRHostDisplay* display, Window window)
{
    if (window == 0)
        return 0;
    // Announces that the program handles closing itself. Without it a window manager closes the
    // window by cutting the program's connection.
    XSetWMProtocols(display->display, window, &display->deleteWindow, 1);
    // A writable array, because XClassHint has plain char pointers. Xlib copies the text into a
    // property, so a local is enough.
    char name[] = "wexmoral";
    XClassHint classHint{name, name};
    XSetClassHint(display->display, window, &classHint);
    // The first window brings the selections into being. If that fails the window still works,
    // only without being a drop target.
    if (display->selections == nullptr)
        display->selections = ZRHostSelectionsCreate(display->display);
    if (display->selections != nullptr)
        ZRHostSelectionsMarkDropTarget(display->selections, window);
    ZRHostInputMethodAttach(display->inputMethod, window);
    // X resource identifiers fit in 32 bits, though Xlib's type for them is a long.
    return uint32_t(window);
}

}  // namespace

// Creates a hidden window with the screen's default visual; ZRHostWindowShow makes it appear. A
// width or height of 0 is raised to 1, since the server refuses empty windows.
uint32_t ZRHostWindowCreate(ZRHostDisplay* display, int32_t x, int32_t y, uint32_t width, uint32_t height)
{
    XSetWindowAttributes attributes{};
    // With no background the server paints nothing of its own when the window appears or grows,
    // which avoids a flash before the first drawing.
    attributes.background_pixmap = None;
    attributes.event_mask = kWindowEvents;
    return AdoptWindow(display, XCreateWindow(display->display, display->root, x, y, std::max(width, 1u),
                                              std::max(height, 1u), 0, CopyFromParent, InputOutput, CopyFromParent,
                                              CWBackPixmap | CWEventMask, &attributes));
}

// Looks for a 32-bit true-colour visual once and keeps it with a colour map for later windows.
// Both are needed for a yes.
bool ZRHostDisplayHasAlphaVisual(ZRHostDisplay* display)
{
    if (!display->alphaLooked) {
        display->alphaLooked = true;
        XVisualInfo info{};
        if (XMatchVisualInfo(display->display, display->screen, 32, TrueColor, &info) != 0) {
            display->alphaVisual = info.visual;
            display->alphaColormap = XCreateColormap(display->display, display->root, info.visual, AllocNone);
        }
    }
    return display->alphaVisual != nullptr && display->alphaColormap != 0;
}

// Returns 0 without an alpha visual, so the caller can tell and use ZRHostWindowCreate instead.
uint32_t ZRHostWindowCreateWithAlpha(ZRHostDisplay* display, int32_t x, int32_t y, uint32_t width, uint32_t height)
{
    if (!ZRHostDisplayHasAlphaVisual(display))
        return 0;
    // A visual other than the parent's needs its own colour map and a border pixel.
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    // The border is zero wide, yet left unset it would be copied from the parent, whose depth may
    // differ, and the server would refuse the window.
    attributes.border_pixel = 0;
    attributes.colormap = display->alphaColormap;
    attributes.event_mask = kWindowEvents;
    return AdoptWindow(display, XCreateWindow(display->display, display->root, x, y, std::max(width, 1u),
                                              std::max(height, 1u), 0, 32, InputOutput, display->alphaVisual,
                                              CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attributes));
}

void ZRHostWindowDestroy(ZRHostDisplay* display, uint32_t window)
{
    // The input method lets go while the window still exists.
    ZRHostInputMethodDetach(display->inputMethod, window);
    XDestroyWindow(display->display, window);
    XFlush(display->display);
}

// Maps the window with its wishes for focus and icon state. The hints go first because a window
// manager reads them at the moment of mapping.
void ZRHostWindowShow(ZRHostDisplay* display, uint32_t window, bool activate, bool iconic)
{
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = iconic ? IconicState : NormalState;
    XSetWMHints(display->display, window, &hints);
    if (!activate) {
        // A user time of 0 is the agreed way to tell the window manager not to give a new window
        // the focus.
        Atom userTime = XInternAtom(display->display, "_NET_WM_USER_TIME", False);
        long zero = 0;
        XChangeProperty(display->display, window, userTime, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&zero), 1);
    }
    // A window that starts as an icon is not brought above the others.
    if (iconic)
        XMapWindow(display->display, window);
    else
        XMapRaised(display->display, window);
    XFlush(display->display);
}

// Withdrawing does more than unmapping: it also sends the window manager a notice, so that a
// window already iconified, and thus unmapped, is let go as well.
void ZRHostWindowHide(ZRHostDisplay* display, uint32_t window)
{
    XWithdrawWindow(display->display, window, display->screen);
    XFlush(display->display);
}

void ZRHostWindowRaise(ZRHostDisplay* display, uint32_t window)
{
    XRaiseWindow(display->display, window);
    XFlush(display->display);
}

void ZRHostWindowMakeBackdrop(ZRHostDisplay* display, uint32_t window)
{
    // A desktop window, kept below the others and undecorated: what window managers keep behind
    // every application window.
    Atom type = XInternAtom(display->display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    // This and the state below replace the whole list, so the call suits a window not yet shown:
    // once it is mapped, the state list is the window manager's to keep.
    SetAtomProperty(display, window, display->netWmType, &type, 1);
    Atom below = XInternAtom(display->display, "_NET_WM_STATE_BELOW", False);
    SetAtomProperty(display, window, display->netWmState, &below, 1);
    // The flag 2 says that only the decorations field holds, and its 0 asks for none. Nothing is
    // flushed here; the requests leave with the next flush, such as the one in ZRHostWindowShow.
    long motif[5] = {2, 0, 0, 0, 0};
    XChangeProperty(display->display, window, display->motifHints, display->motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
}

// Returns 0 when no window has the focus, which X tells through the special values None and
// PointerRoot. The window returned can belong to another program.
uint32_t ZRHostDisplayGetInputFocus(ZRHostDisplay* display)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display->display, &focus, &revert);
    return focus == None || focus == PointerRoot ? 0 : uint32_t(focus);
}

void ZRHostWindowIconify(ZRHostDisplay* display, uint32_t window)
{
    XIconifyWindow(display->display, window, display->screen);
    XFlush(display->display);
}

void ZRHostWindowFocus(ZRHostDisplay* display, uint32_t window)
{
    // A window not yet viewable cannot take the focus; the server reports it and nothing happens.
    XSetInputFocus(display->display, window, RevertToParent, CurrentTime);
    XFlush(display->display);
}

void ZRHostDisplaySetInlineInput(ZRHostDisplay* display, bool inlineInput)
{
    ZRHostInputMethodSetInline(display->inputMethod, inlineInput);
}

void ZRHostWindowResetInput(ZRHostDisplay* display, uint32_t window)
{
    ZRHostInputMethodReset(display->inputMethod, window);
}

void ZRHostWindowSetInputSpot(ZRHostDisplay* display, uint32_t window, int32_t x, int32_t y)
{
    ZRHostInputMethodSetSpot(display->inputMethod, window, x, y);
}

// Sets the title twice: as UTF-8 for window managers that know _NET_WM_NAME, and as the older
// WM_NAME in an encoding made from the locale. The title comes with its length and needs no
// terminator.
void ZRHostWindowSetTitle(ZRHostDisplay* display, uint32_t window, const char* title, uint32_t length)
{
    XChangeProperty(display->display, window, display->netWmName, display->utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title), int(length));
    XTextProperty property{};
    // The conversion wants writable, terminated strings, which the copy provides.
    std::string text(title, length);
    char* list[] = {text.data()};
    // A positive result counts characters that could not be converted, and the property is still
    // made; only negative results are failures. That is why this does not test for equality.
    if (Xutf8TextListToTextProperty(display->display, list, 1, XStdICCTextStyle, &property) >= Success) {
        XSetWMName(display->display, window, &property);
        XFree(property.value);
    }
    XFlush(display->display);
}

// Moves and resizes the window and returns the serial of that request. A kConfigure message with a
// lower serial was made before the server had handled the move, so it tells of an older geometry.
uint64_t ZRHostWindowSetGeometry(ZRHostDisplay* display, uint32_t window, int32_t x, int32_t y, uint32_t width,
                                 uint32_t height, bool fixedSize)
{
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        long supplied = 0;
        // Starts from the hints already on the window, so the size limits from
        // ZRHostWindowSetStyle are not lost.
        XGetWMNormalHints(display->display, window, hints, &supplied);
        // Marks position and size as chosen by the user; window managers tend to place a window
        // themselves otherwise.
        hints->flags |= USPosition | USSize;
        hints->x = x;
        hints->y = y;
        hints->width = int(width);
        hints->height = int(height);
        // Told before the move, so that a window manager holding the window to its limits lets
        // the new size through.
        if (fixedSize) {
            // Equal lower and upper limits are how a window manager is told that the size cannot
            // be changed.
            hints->flags |= PMinSize | PMaxSize;
            hints->min_width = hints->max_width = int(std::max(width, 1u));
            hints->min_height = hints->max_height = int(std::max(height, 1u));
        }
        XSetWMNormalHints(display->display, window, hints);
        XFree(hints);
    }
    // Has to stand directly before the move: any request in between would take this number.
    const uint64_t serial = NextRequest(display->display);
    XMoveResizeWindow(display->display, window, x, y, std::max(width, 1u), std::max(height, 1u));
    XFlush(display->display);
    return serial;
}

namespace {

// The Motif hints' flags and bits: which fields hold, the functions the window manager offers,
// and the decorations it draws.
constexpr long kMotifFunctions = 1, kMotifDecorations = 2;
// The bit of value 1, which means "all functions", is left out on purpose: with it set, the other
// bits take functions away instead of granting them.
constexpr long kMotifFunctionResize = 2, kMotifFunctionMove = 4, kMotifFunctionMinimize = 8,
               kMotifFunctionMaximize = 16, kMotifFunctionClose = 32;
// The same holds for the decorations' bit of value 1.
constexpr long kMotifDecorationBorder = 2, kMotifDecorationResizeHandle = 4, kMotifDecorationTitle = 8,
               kMotifDecorationMenu = 16, kMotifDecorationMinimize = 32, kMotifDecorationMaximize = 64;

// Asks the window manager to add or remove a state of a shown window (it keeps the property).
void SendState(ZRHostDisplay* display, uint32_t window, Atom state, bool on)
{
    // Zeroed first, so the fields not set below, such as the slot for a second state, are 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = display->netWmState;
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;  // add or remove
    event.xclient.data.l[1] = long(state);
    event.xclient.data.l[3] = 1;  // a normal application
    // Sent to the root with the two substructure masks, because the window manager listens there;
    // the window itself is not a party to this exchange.
    XSendEvent(display->display, display->root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace

// Brings the window's type, states, Motif hints, owner and size limits in line with the style.
// Each part is written anew or removed, so it can be called again on a shown window and leaves
// nothing behind of the former style.
void ZRHostWindowSetStyle(ZRHostDisplay* display, uint32_t window, const ZRHostWindowStyle& style)
{
    Atom type = display->windowTypes[size_t(style.kind)];
    SetAtomProperty(display, window, display->netWmType, &type, 1);

    // The states the style decides; any other one (maximised, hidden) is the window manager's and
    // stays as it is.
    const std::pair<Atom, bool> owned[] = {{display->netWmStateAbove, style.above},
                                           {display->netWmStateModal, style.modal},
                                           {display->netWmStateFullscreen, style.fullscreen},
                                           {display->netWmStateSkipTaskbar, style.skipTaskbar}};
    // First collects the states now on the window that the style does not decide. With
    // MAXIMIZED_VERT and ABOVE set and style.above false, only MAXIMIZED_VERT is kept; the states
    // the style turns on are added after.
    std::vector<Atom> states;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display->display, window, display->netWmState, 0, 64, False, XA_ATOM, &actual, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long index = 0; index < count; ++index)
            if (std::none_of(std::begin(owned), std::end(owned),
                             [&](const std::pair<Atom, bool>& state) { return state.first == atoms[index]; }))
                states.push_back(Atom(atoms[index]));
    }
    if (data != nullptr)
        XFree(data);
    for (const auto& [state, on] : owned)
        if (on)
            states.push_back(state);
    // With no state left this deletes the property.
    SetAtomProperty(display, window, display->netWmState, states.data(), int(states.size()));
    // A window manager reads the property only when the window is mapped; a mapped window asks it.
    XWindowAttributes mapped;
    // A window that is gone fails the first test. Every owned state is sent, the ones that are off
    // too, since the window manager has to be told to drop those.
    if (XGetWindowAttributes(display->display, window, &mapped) != 0 && mapped.map_state != IsUnmapped)
        for (const auto& [state, on] : owned)
            SendState(display, window, state, on);

    // The old window managers' hints: flags, functions, decorations, input mode, status.
    long functions = kMotifFunctionMove;
    // Stays 0 without a title bar, which asks for a bare window, while the functions are still
    // stated. A closable, resizable window with a title bar gets the functions 4 | 2 | 32 = 38 and
    // the decorations 2 | 8 | 4 = 14.
    long decorations = 0;
    if (style.resizable)
        functions |= kMotifFunctionResize;
    if (style.minimizeButton)
        functions |= kMotifFunctionMinimize;
    if (style.maximizeButton)
        functions |= kMotifFunctionMaximize;
    if (style.closable)
        functions |= kMotifFunctionClose;
    if (style.titleBar) {
        decorations = kMotifDecorationBorder | kMotifDecorationTitle;
        if (style.resizable)
            decorations |= kMotifDecorationResizeHandle;
        if (style.menuButton)
            decorations |= kMotifDecorationMenu;
        if (style.minimizeButton)
            decorations |= kMotifDecorationMinimize;
        if (style.maximizeButton)
            decorations |= kMotifDecorationMaximize;
    }
    // Both flags are set, so both fields hold even when the decorations are 0.
    long motif[5] = {kMotifFunctions | kMotifDecorations, functions, decorations, 0, 0};
    XChangeProperty(display->display, window, display->motifHints, display->motifHints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(motif), 5);
    // The window manager keeps an owned window above its owner. The other branch matters when a
    // window loses its owner: the old link has to go.
    if (style.owner != 0)
        XSetTransientForHint(display->display, window, style.owner);
    else
        XDeleteProperty(display->display, window, XA_WM_TRANSIENT_FOR);
    XSizeHints* hints = XAllocSizeHints();
    if (hints != nullptr) {
        long supplied = 0;
        XGetWMNormalHints(display->display, window, hints, &supplied);
        // Both limits are cleared first, so those of an earlier style do not linger. This also
        // undoes the limits from ZRHostWindowSetGeometry with fixedSize, which has to be called
        // again after a new style.
        hints->flags &= ~(PMinSize | PMaxSize);
        // One side is enough to set the flag; the other one's 0 is no limit.
        if (style.minWidth != 0 || style.minHeight != 0) {
            hints->flags |= PMinSize;
            hints->min_width = int(style.minWidth);
            hints->min_height = int(style.minHeight);
        }
        if (style.maxWidth != 0 || style.maxHeight != 0) {
            hints->flags |= PMaxSize;
            // For the upper limit a 0 would be a real bound, so a side without one gets 32767. A
            // largest width of 800 alone becomes 800 by 32767.
            hints->max_width = int(style.maxWidth != 0 ? style.maxWidth : 32767);
            hints->max_height = int(style.maxHeight != 0 ? style.maxHeight : 32767);
        }
        XSetWMNormalHints(display->display, window, hints);
        XFree(hints);
    }
    XFlush(display->display);
}

// True only when the window is maximised in both directions. The frame receives the window
// manager's border sizes in the property's order of left, right, top and bottom; it stays all zero
// when the window is not maximised or no sizes are known.
bool ZRHostWindowIsMaximized(ZRHostDisplay* display, uint32_t window, uint32_t frame[4])
{
    frame[0] = frame[1] = frame[2] = frame[3] = 0;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool vertical = false, horizontal = false;
    if (XGetWindowProperty(display->display, window, display->netWmState, 0, 64, False, XA_ATOM, &actual, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 32) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long index = 0; index < count; ++index) {
            vertical = vertical || atoms[index] == display->netWmStateMaximizedVert;
            horizontal = horizontal || atoms[index] == display->netWmStateMaximizedHorz;
        }
    }
    if (data != nullptr)
        XFree(data);
    // The pointer still holds the freed buffer. Cleared, it cannot be freed a second time should
    // the next read leave it untouched.
    data = nullptr;
    if (!vertical || !horizontal)
        return false;
    if (XGetWindowProperty(display->display, window, display->netFrameExtents, 0, 4, False, XA_CARDINAL, &actual,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32 && count == 4) {
        const auto* sizes = reinterpret_cast<const long*>(data);
        // The numbers come from another program, so they are held to a range a border can have.
        for (int index = 0; index < 4; ++index)
            frame[index] = uint32_t(std::clamp<long>(sizes[index], 0, 1024));
    }
    if (data != nullptr)
        XFree(data);
    return true;
}

// Spreads the eight-bit alpha over the property's 32 bits by repeating the byte: 128 gives
// 0x80808080. Full opacity needs no property, so 255 removes it.
void ZRHostWindowSetOpacity(ZRHostDisplay* display, uint32_t window, uint8_t alpha)
{
    if (alpha == 255) {
        XDeleteProperty(display->display, window, display->netWmOpacity);
    } else {
        // A long and not a 32-bit integer, since Xlib reads one long for each item of format 32.
        unsigned long opacity = 0x01010101ul * alpha;
        XChangeProperty(display->display, window, display->netWmOpacity, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&opacity), 1);
    }
    XFlush(display->display);
}

// Sends part of a picture to a window of the default visual. The rectangle has the same place in
// the picture as in the window, so the caller passes the whole picture and names only what
// changed. Screens of other depths than 24 and 32 get nothing, because the pixels are 32-bit
// words.
void ZRHostWindowPutPixels(ZRHostDisplay* display, uint32_t window, const uint32_t* pixels, uint32_t stride,
                           uint32_t pictureWidth, uint32_t pictureHeight, int32_t x, int32_t y, uint32_t width,
                           uint32_t height)
{
    if (width == 0 || height == 0 || (display->depth != 24 && display->depth != 32))
        return;
    // Only describes the caller's pixels, without copying them; the stride is in bytes.
    XImage* image = XCreateImage(display->display, display->visual, unsigned(display->depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), pictureWidth, pictureHeight,
                                 32, int(stride));
    if (image == nullptr)
        return;
    // Our pixels are words in the machine's order; Xlib swaps them for a server that differs.
    image->byte_order = LSBFirst;
    XPutImage(display->display, window, display->gc, image, x, y, x, y, width, height);
    // Has to come before XDestroyImage, which would otherwise free memory it does not own.
    image->data = nullptr;  // the caller's pixels
    XDestroyImage(image);
    XFlush(display->display);
}

// The counterpart for windows from ZRHostWindowCreateWithAlpha. Here the picture is sent whole and
// x and y say where it lands in the window, whereas ZRHostWindowPutPixels uses them for source and
// target alike.
void ZRHostWindowPutPixelsWithAlpha(ZRHostDisplay* display, uint32_t window, const uint32_t* pixels, uint32_t stride,
                                    uint32_t width, uint32_t height, int32_t x, int32_t y)
{
    if (width == 0 || height == 0 || !ZRHostDisplayHasAlphaVisual(display))
        return;
    XImage* image =
        XCreateImage(display->display, display->alphaVisual, 32, ZPixmap, 0,
                     reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), width, height, 32, int(stride));
    if (image == nullptr)
        return;
    image->byte_order = LSBFirst;
    // The display's own context is of the root's depth; a 32-bit window needs one of its own.
    GC gc = XCreateGC(display->display, window, 0, nullptr);
    XPutImage(display->display, window, gc, image, 0, 0, x, y, width, height);
    XFreeGC(display->display, gc);
    image->data = nullptr;  // the caller's pixels
    XDestroyImage(image);
    XFlush(display->display);
}

// Takes the pointer for one window. With False for the owner's events, every pointer event is
// reported to that window and in its coordinates, even over the program's other windows. Both
// modes are asynchronous, so events go on flowing during the grab.
ZRHostGrab ZRHostWindowGrabPointer(ZRHostDisplay* display, uint32_t window)
{
    int status =
        XGrabPointer(display->display, window, False,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (status == GrabSuccess)
        return ZRHostGrab::kTaken;
    // Tells a grab another program holds, which may succeed later, from one refused for other
    // reasons, such as a window that is not viewable.
    return status == AlreadyGrabbed || status == GrabFrozen ? ZRHostGrab::kHeldElsewhere : ZRHostGrab::kRefused;
}

void ZRHostDisplayUngrabPointer(ZRHostDisplay* display)
{
    XUngrabPointer(display->display, CurrentTime);
    XFlush(display->display);
}

bool ZRHostCursorHasColour(ZRHostDisplay* display)
{
    return XcursorSupportsARGB(display->display) != False;
}

// Makes a cursor from 32-bit pixels, in colour where the server can and in black and white
// otherwise. Returns 0 for an empty picture or a side above 1024; the caller releases the result
// with ZRHostCursorFree.
uint32_t ZRHostCursorCreateFromPixels(ZRHostDisplay* display, const uint32_t* pixels, uint32_t width, uint32_t height,
                                      int32_t hotX, int32_t hotY)
{
    if (width == 0 || height == 0 || width > 1024 || height > 1024)
        return 0;
    if (ZRHostCursorHasColour(display)) {
        XcursorImage* image = XcursorImageCreate(int(width), int(height));
        if (image == nullptr)
            return 0;
        // A hot spot outside the picture would be refused, so it is moved to the nearest edge; the
        // fallback below does the same.
        image->xhot = XcursorDim(std::clamp<int32_t>(hotX, 0, int32_t(width) - 1));
        image->yhot = XcursorDim(std::clamp<int32_t>(hotY, 0, int32_t(height) - 1));
        std::copy(pixels, pixels + size_t(width) * height, image->pixels);
        const Cursor cursor = XcursorImageLoadCursor(display->display, image);
        // The server holds its own copy by now, so the image can go.
        XcursorImageDestroy(image);
        return uint32_t(cursor);
    }
    // The bitmaps have one bit a pixel, with rows filled up to whole bytes: a width of 17 takes 3
    // bytes.
    const uint32_t rowBytes = (width + 7) / 8;
    std::vector<char> source(size_t(rowBytes) * height), mask(size_t(rowBytes) * height);
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column) {
            const uint32_t pixel = pixels[size_t(row) * width + column];
            const uint32_t alpha = pixel >> 24;
            // Weighs red, green and blue 3, 6 and 1 out of 10, so white comes to (765 + 1530 +
            // 255) / 10 = 255.
            const uint32_t luminance = ((pixel >> 16 & 0xFF) * 3 + (pixel >> 8 & 0xFF) * 6 + (pixel & 0xFF)) / 10;
            const size_t at = size_t(row) * rowBytes + column / 8;
            // The lowest bit is the leftmost pixel: column 10 is bit 2 of byte 1, the value 4.
            const char bit = char(1 << (column % 8));
            // The mask has no half tones, so a pixel shows from half opacity on. At alpha 200 a
            // luminance of 90 is doubled to 180 and makes black, while 110 gives 220 and stays
            // white.
            if (alpha >= 128) {
                mask[at] |= bit;
                // Premultiplied: a dark pixel is dark against its own alpha.
                if (luminance * 2 < alpha)
                    source[at] |= bit;
            }
        }
    Pixmap sourceMap = XCreateBitmapFromData(display->display, display->root, source.data(), width, height);
    Pixmap maskMap = XCreateBitmapFromData(display->display, display->root, mask.data(), width, height);
    // A set source bit takes the first colour, black, and a clear one the second, white, wherever
    // the mask shows the pixel.
    XColor black{}, white{};
    white.red = white.green = white.blue = 0xFFFF;
    black.flags = white.flags = DoRed | DoGreen | DoBlue;
    Cursor cursor = XCreatePixmapCursor(display->display, sourceMap, maskMap, &black, &white,
                                        unsigned(std::clamp<int32_t>(hotX, 0, int32_t(width) - 1)),
                                        unsigned(std::clamp<int32_t>(hotY, 0, int32_t(height) - 1)));
    // The cursor does not depend on the bitmaps once it is made.
    XFreePixmap(display->display, sourceMap);
    XFreePixmap(display->display, maskMap);
    return uint32_t(cursor);
}

uint32_t ZRHostCursorCreateFromShape(ZRHostDisplay* display, ZRHostCursorShape shape)
{
    // The arrow also serves for a value the switch does not know.
    unsigned glyph = XC_left_ptr;
    switch (shape) {
    case ZRHostCursorShape::kArrow:
        glyph = XC_left_ptr;
        break;
    case ZRHostCursorShape::kWait:
        glyph = XC_watch;
        break;
    case ZRHostCursorShape::kCross:
        glyph = XC_crosshair;
        break;
    case ZRHostCursorShape::kIBeam:
        glyph = XC_xterm;
        break;
    case ZRHostCursorShape::kHelp:
        glyph = XC_question_arrow;
        break;
    case ZRHostCursorShape::kMove:
        glyph = XC_fleur;
        break;
    }
    return uint32_t(XCreateFontCursor(display->display, glyph));
}

// Asks for a cursor of 1024 by 1024, the limit in ZRHostCursorCreateFromPixels, and gets the
// nearest size the server can show. The smaller side is returned, so a square of that size fits;
// 16 is the floor and the answer when the query fails.
uint32_t ZRHostCursorLargestSize(ZRHostDisplay* display)
{
    unsigned width = 0, height = 0;
    if (XQueryBestCursor(display->display, display->root, 1024, 1024, &width, &height) == 0)
        return 16;
    return std::max(16u, std::min(width, height));
}

// A window that still shows the cursor keeps it; the server drops it when the last use ends.
void ZRHostCursorFree(ZRHostDisplay* display, uint32_t cursor)
{
    if (cursor != 0)
        XFreeCursor(display->display, cursor);
}

void ZRHostWindowSetCursor(ZRHostDisplay* display, uint32_t window, uint32_t cursor)
{
    // Without a cursor of its own, a window shows its parent's.
    if (cursor == 0)
        XUndefineCursor(display->display, window);
    else
        XDefineCursor(display->display, window, cursor);
    XFlush(display->display);
}

// Works before any window exists, as it makes the selections itself if need be. Null means that
// they could not be made.
ZRRawClipboardPeer* ZRHostDisplayGetSelectionPeer(ZRHostDisplay* display, ZRHostSelection which)
{
    if (display->selections == nullptr)
        display->selections = ZRHostSelectionsCreate(display->display);
    return display->selections != nullptr ? ZRHostSelectionsGetPeer(display->selections, which) : nullptr;
}

ZRRawClipboardPeer* ZRHostDisplayGetDragPeer(ZRHostDisplay* display)
{
    if (display->selections == nullptr)
        display->selections = ZRHostSelectionsCreate(display->display);
    return display->selections != nullptr ? ZRHostSelectionsGetDragPeer(display->selections) : nullptr;
}

void ZRHostDragAnswer(ZRHostDisplay* display, uint32_t window, uint32_t action)
{
    // The final false marks an answer during the drag; ZRHostDragFinish sends the same with true,
    // for after the drop.
    if (display->selections != nullptr)
        ZRHostSelectionsDragAnswer(display->selections, window, action, false);
}

void ZRHostDragFinish(ZRHostDisplay* display, uint32_t window, uint32_t action)
{
    if (display->selections != nullptr)
        ZRHostSelectionsDragAnswer(display->selections, window, action, true);
}

bool ZRHostDragSourceMove(ZRHostDisplay* display, ZRRawClipboard* board, int32_t x, int32_t y, uint32_t allowed,
                          uint32_t* action)
{
    *action = 0;
    if (display->selections == nullptr)
        display->selections = ZRHostSelectionsCreate(display->display);
    if (display->selections == nullptr)
        return false;
    // The drag image's window goes along only while it is shown; a hidden one is given as None.
    return ZRHostSelectionsDragSourceMove(display->selections, board, x, y, allowed,
                                          display->dragImageShown ? display->dragImage : None, action);
}

void ZRHostDragSourceLeave(ZRHostDisplay* display)
{
    if (display->selections != nullptr)
        ZRHostSelectionsDragSourceLeave(display->selections);
}

uint32_t ZRHostDragSourceDrop(ZRHostDisplay* display)
{
    return display->selections != nullptr ? ZRHostSelectionsDragSourceDrop(display->selections) : 0;
}

// Ends the drag for the selections and gives back the keyboard ZRHostDragHoldKeys took. The drag
// image is not touched: ZRHostDragImageHide is a call of its own.
void ZRHostDragSourceEnd(ZRHostDisplay* display, ZRRawClipboard* board)
{
    if (display->selections != nullptr)
        ZRHostSelectionsDragSourceEnd(display->selections, board);
    // Reads and clears the flag in one step, so a second call does not release a keyboard grab it
    // does not hold.
    if (std::exchange(display->dragKeysHeld, false)) {
        XUngrabKeyboard(display->display, CurrentTime);
        XFlush(display->display);
    }
}

void ZRHostDragHoldKeys(ZRHostDisplay* display, uint32_t window)
{
    // Repeated calls during one drag keep the first grab and its serial, which Translate still
    // compares with.
    if (display->dragKeysHeld)
        return;
    // Keys typed for the engine's own windows still reach them.
    display->dragKeysSerial = NextRequest(display->display);
    // The serial above is read directly before this request, so it is this grab's. A refused grab
    // leaves the flag false: the next call tries again, and ZRHostDragSourceEnd has nothing to
    // release.
    display->dragKeysHeld =
        XGrabKeyboard(display->display, window, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
}

// Shows, moves and repaints the image in one, so it can be called for each step of a drag. Having
// no picture is the same as hiding it.
void ZRHostDragImageShow(ZRHostDisplay* display, const uint32_t* pixels, uint32_t stride, uint32_t width,
                         uint32_t height, int32_t x, int32_t y)
{
    if (pixels == nullptr || width == 0 || height == 0)
        return ZRHostDragImageHide(display);
    if (display->dragImage == 0) {
        // The window manager leaves it alone.
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixmap = None;
        attributes.save_under = True;
        display->dragImage =
            XCreateWindow(display->display, display->root, x, y, width, height, 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixmap | CWSaveUnder, &attributes);
        if (display->dragImage == 0)
            return;
        // An empty input shape: the pointer stays over the windows beneath, with no crossings.
        XShapeCombineRectangles(display->display, display->dragImage, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    }
    // Repeats the geometry for a window just made, but a window kept from before needs both the
    // new place and the new picture's size.
    XMoveResizeWindow(display->display, display->dragImage, x, y, width, height);
    if (!display->dragImageShown) {
        XMapRaised(display->display, display->dragImage);
        display->dragImageShown = true;
    } else {
        // Another window may have come to the front since the last step.
        XRaiseWindow(display->display, display->dragImage);
    }
    // Nothing keeps the window's pixels for it: they go in again after each move.
    ZRHostWindowPutPixels(display, uint32_t(display->dragImage), pixels, stride, width, height, 0, 0, width, height);
}

// Does nothing when no image is shown. The window is only unmapped and serves the next drag;
// ZRHostDisplayClose destroys it.
void ZRHostDragImageHide(ZRHostDisplay* display)
{
    if (display->dragImage == 0 || !display->dragImageShown)
        return;
    XUnmapWindow(display->display, display->dragImage);
    XFlush(display->display);
    display->dragImageShown = false;
}

// Gives 0 while the image is hidden, even though its window may still exist.
uint32_t ZRHostDragImageWindow(ZRHostDisplay* display)
{
    return display->dragImageShown ? uint32_t(display->dragImage) : 0;
}
