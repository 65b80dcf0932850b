// The Xlib connection under a host display, for the X11 host files beside x11_display.cpp.
#pragma once

struct ZRHostDisplay;
struct _XDisplay;

_XDisplay* ZRHostDisplayConnection(ZRHostDisplay* display);
