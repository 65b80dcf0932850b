// The user's choice of a rectangle of the screen. The band is drawn inverted straight on the root
// over every window, so drawing it twice takes it away again. Only the pointer and key events are
// taken from the connection; the rest wait in their order for the screen's next pass.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "platform/x11_display.h"
#include "x11_connection.h"

namespace {

struct Band {
    int x, y;
    unsigned width, height;
};

Band BandBetween(int x0, int y0, int x1, int y1)
{
    return Band{std::min(x0, x1), std::min(y0, y1), unsigned(std::abs(x1 - x0)), unsigned(std::abs(y1 - y0))};
}

Bool IsSelectionInput(Display*, XEvent* event, XPointer)
{
    return event->type == ButtonPress || event->type == ButtonRelease || event->type == MotionNotify ||
           event->type == KeyPress;
}

// Another client may hold a grab for a moment (a menu closing): a few tries over half a second.
bool Grab(Display* display, Window root, Cursor cursor)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (XGrabPointer(display, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, cursor, CurrentTime) == GrabSuccess) {
            if (XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess)
                return true;
            XUngrabPointer(display, CurrentTime);
        }
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

// The top-level window under a root point, as the rectangle of its frame on the root.
bool WindowAt(Display* display, Window root, int x, int y, Band* band)
{
    Window child = None;
    int childX = 0, childY = 0;
    if (!XTranslateCoordinates(display, root, root, x, y, &childX, &childY, &child) || child == None)
        return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, child, &attributes) || attributes.map_state != IsViewable)
        return false;
    *band = Band{attributes.x, attributes.y, unsigned(attributes.width), unsigned(attributes.height)};
    return true;
}

}  // namespace

bool ZRHostDisplaySelectArea(ZRHostDisplay* host, uint32_t cursor, int32_t* x, int32_t* y, uint32_t* width,
                             uint32_t* height)
{
    Display* display = ZRHostDisplayConnection(host);
    const Window root = DefaultRootWindow(display);
    if (!Grab(display, root, cursor))
        return false;
    XGCValues values{};
    values.function = GXinvert;
    values.subwindow_mode = IncludeInferiors;
    values.plane_mask = AllPlanes;
    GC gc = XCreateGC(display, root, GCFunction | GCSubwindowMode | GCPlaneMask, &values);
    auto draw = [&](const Band& band) { XDrawRectangle(display, root, gc, band.x, band.y, band.width, band.height); };

    bool dragging = false, cancelled = false, done = false;
    int anchorX = 0, anchorY = 0;
    Band band{0, 0, 0, 0};
    while (!done) {
        XEvent event;
        XIfEvent(display, &event, IsSelectionInput, nullptr);
        switch (event.type) {
        case KeyPress:
            if (XLookupKeysym(&event.xkey, 0) == XK_Escape) {
                if (dragging)
                    draw(band);
                cancelled = done = true;
            }
            break;
        case ButtonPress:
            if (event.xbutton.button != Button1 || dragging)
                break;
            anchorX = event.xbutton.x_root;
            anchorY = event.xbutton.y_root;
            band = BandBetween(anchorX, anchorY, anchorX, anchorY);
            draw(band);
            dragging = true;
            break;
        case MotionNotify:
            if (!dragging)
                break;
            draw(band);
            band = BandBetween(anchorX, anchorY, event.xmotion.x_root, event.xmotion.y_root);
            draw(band);
            break;
        case ButtonRelease:
            if (event.xbutton.button != Button1 || !dragging)
                break;
            draw(band);
            band = BandBetween(anchorX, anchorY, event.xbutton.x_root, event.xbutton.y_root);
            done = true;
            break;
        default:
            break;
        }
        XFlush(display);
    }
    XFreeGC(display, gc);
    XUngrabKeyboard(display, CurrentTime);
    XUngrabPointer(display, CurrentTime);
    XSync(display, False);
    if (cancelled)
        return false;
    // A click without a drag takes the window under it.
    if (band.width <= 3 && band.height <= 3 && !WindowAt(display, root, anchorX, anchorY, &band))
        return false;
    *x = band.x;
    *y = band.y;
    *width = band.width;
    *height = band.height;
    return true;
}
