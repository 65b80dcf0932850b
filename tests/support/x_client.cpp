// The tests' own X client over Xlib and XTest.
#include "support/x_client.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <cstring>
#include <thread>

// Acts on an X server as a second client beside the program under test: it reads windows,
// properties, pixels and bells, and plays the part of the user and the window manager. All methods
// share the connection opened here, which is null when the display cannot be reached, and they
// need it to be open. Methods that change something end with XSync, so the server has handled the
// request on return, though the other program may not have reacted yet. WatchBells has to be
// called before the bells that TakeBells is to collect.
XClient::XClient(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}

XClient::~XClient()
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

void XClient::Sync()
{
    // Waits until the server has handled everything sent so far. False keeps the events already
    // queued, which TakeBells reads later.
    XSync(m_display, False);
}

bool XClient::IsShown(uint32_t window)
{
    XWindowAttributes attributes;
    // IsViewable needs all the ancestors to be mapped too, so a mapped window inside an unmapped
    // one counts as not shown.
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

bool XClient::GetGeometry(uint32_t window, int* x, int* y, int* width, int* height)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return false;
    Window child;
    // The position in the attributes is relative to the parent, which may be a window manager's
    // frame. Translating the window's origin gives root coordinates: at 4,20 in a borderless frame
    // at 100,50 it gives 104,70.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, x, y, &child);
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

bool XClient::SizeLimits(uint32_t window, int* minWidth, int* minHeight, int* maxWidth, int* maxHeight)
{
    XSizeHints hints{};
    long supplied = 0;
    // One of the two limits is enough for true. With neither, the outputs are left as they were.
    if (!XGetWMNormalHints(m_display, window, &hints, &supplied) || (hints.flags & (PMinSize | PMaxSize)) == 0)
        return false;
    *minWidth = hints.min_width;
    *minHeight = hints.min_height;
    *maxWidth = hints.max_width;
    *maxHeight = hints.max_height;
    return true;
}

bool XClient::AsksForIcon(uint32_t window)
{
    XWMHints* hints = XGetWMHints(m_display, window);
    // initial_state means something only when StateHint is set, so the flag is tested first. A
    // window without hints gives null and counts as not asking.
    const bool iconic = hints != nullptr && (hints->flags & StateHint) != 0 && hints->initial_state == IconicState;
    if (hints != nullptr)
        XFree(hints);
    return iconic;
}

namespace {

// Reads a property of the given type as text: bytes as they are, or the name of the first atom. A
// missing property or one of another type gives an empty string. The length of 1024 counts
// four-byte units, so text is cut after 4096 bytes.
std::string ReadProperty(Display* display, uint32_t window, const char* name, Atom type)
{
    Atom actual;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, type, &actual, &format,
                           &items, &after, &data) == Success &&
        data != nullptr) {
        if (format == 8) {
            text.assign(reinterpret_cast<char*>(data), items);
        } else if (format == 32 && type == XA_ATOM && items > 0) {
            char* atomName = XGetAtomName(display, reinterpret_cast<Atom*>(data)[0]);
            text = atomName;
            XFree(atomName);
        }
    }
    // Xlib can hand over a buffer even when it holds no items, so it is freed apart from whether
    // anything was read.
    if (data != nullptr)
        XFree(data);
    return text;
}

}  // namespace

std::string XClient::TextProperty(uint32_t window, const char* name)
{
    // The type has to match, so a property stored as plain STRING reads as empty here.
    return ReadProperty(m_display, window, name, XInternAtom(m_display, "UTF8_STRING", False));
}

std::string XClient::AtomProperty(uint32_t window, const char* name)
{
    return ReadProperty(m_display, window, name, XA_ATOM);
}

std::vector<std::string> XClient::AtomsProperty(uint32_t window, const char* name)
{
    std::vector<std::string> names;
    for (long atom : NumbersProperty(window, name)) {
        char* atomName = XGetAtomName(m_display, Atom(atom));
        // An atom whose name cannot be had still adds an empty string, so positions match those in
        // the property.
        names.emplace_back(atomName != nullptr ? atomName : "");
        if (atomName != nullptr)
            XFree(atomName);
    }
    return names;
}

std::vector<long> XClient::NumbersProperty(uint32_t window, const char* name)
{
    Atom actual;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    std::vector<long> numbers;
    // Any type is accepted as long as the format is 32; other formats give an empty list. Xlib
    // hands such items over as longs, even where a long has 64 bits, which is why the data is read
    // as long. At most 1024 items are read.
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1024, False, AnyPropertyType,
                           &actual, &format, &items, &after, &data) == Success &&
        data != nullptr && format == 32)
        numbers.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + items);
    if (data != nullptr)
        XFree(data);
    return numbers;
}

void XClient::SetAtomsProperty(uint32_t window, const char* name, const std::vector<std::string>& atoms)
{
    std::vector<Atom> values;
    for (const std::string& atom : atoms)
        values.push_back(XInternAtom(m_display, atom.c_str(), False));
    // Format 32 takes an array of longs, which Atom fits. An empty list leaves the property in
    // place with no items instead of removing it.
    XChangeProperty(m_display, window, XInternAtom(m_display, name, False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
    XSync(m_display, False);
}

std::vector<uint32_t> XClient::ShownWindowsTopFirst()
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<uint32_t> shown;
    if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count) == 0)
        return shown;
    // XQueryTree lists the children from bottom to top, so the walk goes backwards: with 3
    // children it visits 2, 1, 0. These are direct children of the root, so under a window manager
    // that reparents they are its frames.
    for (unsigned index = count; index-- > 0;) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(m_display, children[index], &attributes) != 0 && attributes.map_state == IsViewable)
            shown.push_back(uint32_t(children[index]));
    }
    if (children != nullptr)
        XFree(children);
    return shown;
}

uint32_t XClient::RootPixel(int x, int y)
{
    // An image of the root includes the windows visible over it, so this reads what the screen
    // shows at the point. The point has to lie on the root, or the server answers with BadMatch.
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return 0xDEADBEEF;
    // The mask clears the top byte, so no real pixel can equal the 0xDEADBEEF that marks a failed
    // read.
    uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

bool XClient::ShownCursor(Cursor* cursor)
{
    XFixesCursorImage* image = XFixesGetCursorImage(m_display);
    if (image == nullptr)
        return false;
    cursor->width = image->width;
    cursor->height = image->height;
    cursor->xHot = image->xhot;
    cursor->yHot = image->yhot;
    // Xlib hands each 32-bit pixel over in a long.
    cursor->pixels.assign(image->pixels, image->pixels + size_t(image->width) * image->height);
    // This frees the pixels along with the image, so they have to be copied before it.
    XFree(image);
    return true;
}

std::vector<XClient::Rect> XClient::ShapeRectangles(uint32_t window, bool input)
{
    std::vector<Rect> found;
    int count = 0, ordering = 0;
    // A window with no shape set gives one rectangle covering all of it, while an empty shape
    // gives none. An input shape that is empty thus means that clicks pass through the window.
    XRectangle* rects = XShapeGetRectangles(m_display, window, input ? ShapeInput : ShapeBounding, &count, &ordering);
    for (int index = 0; index < count; ++index)
        found.push_back(Rect{rects[index].x, rects[index].y, rects[index].width, rects[index].height});
    if (rects != nullptr)
        XFree(rects);
    return found;
}

bool XClient::HasTrueColorDepth(int depth)
{
    XVisualInfo info{};
    return XMatchVisualInfo(m_display, DefaultScreen(m_display), depth, TrueColor, &info) != 0;
}

// Finds out by trying to take the grab, which is given back at once if it succeeds. Only another
// client's grab counts: the server grants a client its own again, so during HoldPointer(true) this
// answers false and ends that hold.
bool XClient::PointerGrabbed()
{
    const int status = XGrabPointer(m_display, DefaultRootWindow(m_display), False, 0, GrabModeAsync, GrabModeAsync,
                                    None, None, CurrentTime);
    if (status == GrabSuccess)
        XUngrabPointer(m_display, CurrentTime);
    XSync(m_display, False);
    return status == AlreadyGrabbed;
}

// With owner_events False and an empty event mask, no client gets pointer events while the grab
// lasts. The asynchronous modes keep the pointer itself moving.
void XClient::HoldPointer(bool held)
{
    if (held)
        XGrabPointer(m_display, DefaultRootWindow(m_display), False, 0, GrabModeAsync, GrabModeAsync, None, None,
                     CurrentTime);
    else
        XUngrabPointer(m_display, CurrentTime);
    XSync(m_display, False);
}

// While held, key events go to this client and not to the focused window, which is sent a
// focus-out event with the mode NotifyGrab.
void XClient::HoldKeyboard(bool held)
{
    if (held)
        XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    else
        XUngrabKeyboard(m_display, CurrentTime);
    XSync(m_display, False);
}

int XClient::Depth(uint32_t window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, window, &attributes) != 0 ? attributes.depth : 0;
}

void XClient::FillWindow(uint32_t window, uint32_t rgb)
{
    GC gc = XCreateGC(m_display, window, 0, nullptr);
    // The colour is used as the pixel value itself, which fits a TrueColor window laid out as
    // 0xRRGGBB. The window's owner is not told, so its next repaint covers the fill.
    XSetForeground(m_display, gc, rgb);
    XWindowAttributes attributes;
    XGetWindowAttributes(m_display, window, &attributes);
    XFillRectangle(m_display, window, gc, 0, 0, unsigned(attributes.width), unsigned(attributes.height));
    XFreeGC(m_display, gc);
    XSync(m_display, False);
}

// The window belongs to this connection and lasts until the client is destroyed, when the server
// removes it. It is an ordinary window, so a window manager may place or frame it differently.
uint32_t XClient::MakeWindow(int x, int y, int width, int height)
{
    Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), x, y, unsigned(width),
                                        unsigned(height), 0, 0, 0xFFFFFF);
    XMapRaised(m_display, window);
    XSync(m_display, False);
    return uint32_t(window);
}

void XClient::Focus(uint32_t window)
{
    // Window 0 lets the focus follow the pointer. Any other window has to be viewable, as the
    // server refuses the rest with BadMatch.
    XSetInputFocus(m_display, window != 0 ? Window(window) : PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
}

void XClient::ExposeArea(uint32_t window, int x, int y, int width, int height)
{
    // The last argument asks for Expose events, which make the owner repaint the area. A width or
    // height of 0 reaches to the window's right or bottom edge.
    XClearArea(m_display, window, x, y, unsigned(width), unsigned(height), True);
    XSync(m_display, False);
}

void XClient::MoveResize(uint32_t window, int x, int y, int width, int height)
{
    // Width and height have to be at least 1, as the server refuses 0 with BadValue.
    XMoveResizeWindow(m_display, window, x, y, unsigned(width), unsigned(height));
    XSync(m_display, False);
}

void XClient::Move(uint32_t window, int x, int y)
{
    XMoveWindow(m_display, window, x, y);
    XSync(m_display, False);
}

// Sends the events straight to the window, whatever has the focus, and they arrive marked as sent
// by a client. The modifier state stays 0. Key() goes through the server's input instead and looks
// like real typing.
void XClient::SendKey(uint32_t window, unsigned keycode)
{
    XEvent event{};
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(m_display);
    event.xkey.keycode = keycode;
    event.xkey.same_screen = True;
    event.xkey.type = KeyPress;
    XSendEvent(m_display, window, False, KeyPressMask, &event);
    event.xkey.type = KeyRelease;
    XSendEvent(m_display, window, False, KeyReleaseMask, &event);
    XSync(m_display, False);
}

void XClient::RequestClose(uint32_t window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The protocol goes in the first item and the time in the second, as ICCCM has window managers
    // do. This only asks: the program decides whether the window closes.
    event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window, whatever events it
    // selected.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XSync(m_display, False);
}

void XClient::Raise(uint32_t window)
{
    XRaiseWindow(m_display, window);
    XSync(m_display, False);
}

void XClient::Unmap(uint32_t window)
{
    XUnmapWindow(m_display, window);
    XSync(m_display, False);
}

void XClient::MovePointer(int x, int y)
{
    // XTest input is treated like that of a real device, so grabs and focus apply to it. The -1
    // stands for the screen the pointer is on.
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XSync(m_display, False);
}

void XClient::Click(int x, int y, unsigned button)
{
    // The server handles the requests of one connection in order, so the pointer has arrived
    // before the button goes down.
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(m_display, button, True, CurrentTime);
    XTestFakeButtonEvent(m_display, button, False, CurrentTime);
    XSync(m_display, False);
}

// Press and release are separate so that a test can move the pointer in between, as in a drag.
void XClient::Button(unsigned button, bool down)
{
    XTestFakeButtonEvent(m_display, button, down ? True : False, CurrentTime);
    XSync(m_display, False);
}

void XClient::Key(const char* keysym, bool down)
{
    const KeySym symbol = XStringToKeysym(keysym);
    KeyCode keycode = XKeysymToKeycode(m_display, symbol);
    if (keycode == 0) {
        // A keysym the keyboard lacks (a dead key, another script's letter) goes on a keycode
        // that has none, as a layout that has it would put it.
        int first = 0, last = 0, perKeycode = 0;
        XDisplayKeycodes(m_display, &first, &last);
        // Searches from the highest keycode down and takes the first one with no symbol at any
        // level.
        for (int code = last; code >= first && keycode == 0; --code) {
            KeySym* symbols = XGetKeyboardMapping(m_display, KeyCode(code), 1, &perKeycode);
            bool empty = true;
            for (int index = 0; index < perKeycode; ++index)
                empty = empty && symbols[index] == NoSymbol;
            XFree(symbols);
            if (empty)
                keycode = KeyCode(code);
        }
        // The symbol is put on both the plain and the shifted level, so it comes out the same with
        // Shift held or not.
        KeySym both[2] = {symbol, symbol};
        XChangeKeyboardMapping(m_display, keycode, 2, both, 1);
        XSync(m_display, False);
    }
    // Only a keycode is sent, so Shift is not implied: on a usual layout "A" and "a" press the
    // same key and give "a" unless Shift is down.
    XTestFakeKeyEvent(m_display, keycode, down, CurrentTime);
    XSync(m_display, False);
}

// Shift goes down before the key and up after it, so that both key events carry it.
void XClient::Type(const char* keysym, bool shift)
{
    if (shift)
        Key("Shift_L", true);
    Key(keysym, true);
    Key(keysym, false);
    if (shift)
        Key("Shift_L", false);
}

void XClient::SetWorkArea(long x, long y, long width, long height)
{
    // Longs again, as format 32 asks for. The four values describe a single desktop.
    const long area[4] = {x, y, width, height};
    XChangeProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_WORKAREA", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(area), 4);
    XSync(m_display, False);
}

void XClient::SetResources(const char* text)
{
    // Xlib reads this property when a display is opened, so a program has to connect after this
    // call to find the text among its resources. The length leaves out the terminating zero.
    XChangeProperty(m_display, DefaultRootWindow(m_display), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text), int(std::strlen(text)));
    XSync(m_display, False);
}

// Properties of the root outlive the client that set them, so what SetWorkArea and SetResources
// wrote has to be removed for the next test.
void XClient::ClearDesktopProperties()
{
    XDeleteProperty(m_display, DefaultRootWindow(m_display), XInternAtom(m_display, "_NET_WORKAREA", False));
    XDeleteProperty(m_display, DefaultRootWindow(m_display), XA_RESOURCE_MANAGER);
    XSync(m_display, False);
}

void XClient::GetBellSettings(int* pitch, int* duration)
{
    XKeyboardState state;
    XGetKeyboardControl(m_display, &state);
    *pitch = int(state.bell_pitch);
    *duration = int(state.bell_duration);
}

void XClient::WatchBells()
{
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    XkbQueryExtension(m_display, &opcode, &event, &error, &major, &minor);
    // All XKB events arrive under this one type number, which the server assigns, so it is kept
    // for TakeBells to compare with.
    m_xkbEvent = event;
    XkbSelectEvents(m_display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(m_display, False);
}

// Gathers bells until there are enough or two seconds have passed, so the result can hold fewer
// than wanted. It can also hold more, since the whole queue is emptied each time round. With 0
// wanted it looks once and returns without waiting.
std::vector<XClient::Bell> XClient::TakeBells(size_t wanted)
{
    std::vector<Bell> bells;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        XSync(m_display, False);
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            const auto* xkb = reinterpret_cast<const XkbAnyEvent*>(&event);
            // The type says only that it is an XKB event, and xkb_type tells which kind. Events of
            // other sorts are taken off the queue and dropped.
            if (event.type == m_xkbEvent && xkb->xkb_type == XkbBellNotify) {
                const auto* bell = reinterpret_cast<const XkbBellNotifyEvent*>(&event);
                bells.push_back({bell->pitch, bell->duration, bell->percent});
            }
        }
        // Checked after the queue is emptied, so a bell that came in during the last sleep is
        // still counted.
        if (bells.size() >= wanted || std::chrono::steady_clock::now() >= deadline)
            return bells;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
