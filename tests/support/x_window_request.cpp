// Asks a window what a window manager would, for end-to-end cases on a display without one:
//
//   x_window_request close TITLE   the delete request (WM_PROTOCOLS, WM_DELETE_WINDOW) to every
//                                  top-level window titled TITLE
//   x_window_request grab [MS]     takes the pointer grab from whoever holds it, for MS
//                                  milliseconds (default 500), then lets go
//
// Exit code 0 when the request was sent, 1 when no window has the title, 2 on bad use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<Window> WindowsTitled(Display* display, const char* title)
{
    std::vector<Window> found;
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0)
        return found;
    for (unsigned i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
            if (std::strcmp(name, title) == 0)
                found.push_back(children[i]);
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

int RequestClose(Display* display, const char* title)
{
    std::vector<Window> windows = WindowsTitled(display, title);
    for (Window window : windows) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    }
    XSync(display, False);
    return windows.empty() ? 1 : 0;
}

int TakeGrab(Display* display, int milliseconds)
{
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    // An active grab of another client refuses ours until it ends; a broken grab is what is tried,
    // so ours must win: keep asking for a while.
    int status = GrabNotViewable;
    for (int attempt = 0; attempt < 200 && status != GrabSuccess; ++attempt) {
        status = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                              GrabModeAsync, None, None, CurrentTime);
        if (status != GrabSuccess)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    XUngrabPointer(display, CurrentTime);
    XDestroyWindow(display, window);
    XSync(display, False);
    return status == GrabSuccess ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (!((command == "close" && argc == 3) || (command == "grab" && argc <= 3))) {
        std::fprintf(stderr, "usage: x_window_request close TITLE | grab [MILLISECONDS]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x_window_request: cannot open the display\n");
        return 2;
    }
    const int result = command == "close" ? RequestClose(display, argv[2])
                                          : TakeGrab(display, argc == 3 ? std::atoi(argv[2]) : 500);
    XCloseDisplay(display);
    return result;
}
