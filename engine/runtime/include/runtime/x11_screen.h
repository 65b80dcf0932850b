// The screen on an X display, chosen at engine open when a display can be reached and the engine
// was not started without a user interface. engine/runtime/x11/ holds it.
#pragma once

class ZRUIContext;

// A new screen on the display the engine was told of (-display), else on $DISPLAY; null, with
// nothing pending, when there is no display to open or no memory.
ZRUIContext* ZRX11ScreenCreate();
