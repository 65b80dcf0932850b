// Child windows holding another part of the program's views: a container inside a stack window
// clips the view put into it. They select no input of their own, so the stack window below keeps
// the pointer and keyboard wherever no view lies, and mapping one never moves the focus.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/x11_display.h"
#include "x11_connection.h"

uint32_t ZRHostChildWindowCreate(ZRHostDisplay* host, uint32_t parent)
{
    Display* display = ZRHostDisplayConnection(host);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.override_redirect = True;
    const Window window = XCreateWindow(display, parent, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixmap | CWOverrideRedirect, &attributes);
    XFlush(display);
    return uint32_t(window);
}

void ZRHostChildWindowReparent(ZRHostDisplay* host, uint32_t window, uint32_t parent, int32_t x, int32_t y)
{
    Display* display = ZRHostDisplayConnection(host);
    if (parent == 0) {
        // Taken out, it must not turn up as a stray top-level window.
        XUnmapWindow(display, window);
        parent = uint32_t(DefaultRootWindow(display));
    }
    XReparentWindow(display, window, parent, x, y);
    XFlush(display);
}

void ZRHostChildWindowPlace(ZRHostDisplay* host, uint32_t window, int32_t x, int32_t y, uint32_t width, uint32_t height)
{
    Display* display = ZRHostDisplayConnection(host);
    XMoveResizeWindow(display, window, x, y, std::max(width, 1u), std::max(height, 1u));
    XFlush(display);
}

void ZRHostChildWindowShow(ZRHostDisplay* host, uint32_t window, bool shown)
{
    Display* display = ZRHostDisplayConnection(host);
    if (shown)
        XMapWindow(display, window);
    else
        XUnmapWindow(display, window);
    XFlush(display);
}

void ZRHostChildWindowStackAbove(ZRHostDisplay* host, uint32_t window, uint32_t below)
{
    Display* display = ZRHostDisplayConnection(host);
    if (below == 0) {
        XLowerWindow(display, window);
    } else {
        XWindowChanges changes{};
        changes.sibling = below;
        changes.stack_mode = Above;
        XConfigureWindow(display, window, CWSibling | CWStackMode, &changes);
    }
    XFlush(display);
}

bool ZRHostChildWindowReadPixels(ZRHostDisplay* host, uint32_t window, uint32_t width, uint32_t height,
                                 uint32_t* pixels)
{
    Display* display = ZRHostDisplayConnection(host);
    XWindowAttributes attributes{};
    // XGetImage of a window that is not viewable, or past its edge, is an error of the server.
    if (width == 0 || height == 0 || XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable || uint32_t(attributes.width) < width ||
        uint32_t(attributes.height) < height)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    auto channel = [](unsigned long pixel, unsigned long mask) -> uint32_t {
        if (mask == 0)
            return 0;
        const int shift = __builtin_ctzl(mask);
        return uint32_t(((pixel & mask) >> shift) * 255 / (mask >> shift));
    };
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column) {
            const unsigned long pixel = XGetPixel(image, int(column), int(row));
            pixels[size_t(row) * width + column] = 0xFF000000u | channel(pixel, image->red_mask) << 16 |
                                                   channel(pixel, image->green_mask) << 8 |
                                                   channel(pixel, image->blue_mask);
        }
    XDestroyImage(image);
    return true;
}
