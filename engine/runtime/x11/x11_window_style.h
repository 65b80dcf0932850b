// What the window manager is told about a stack window: its kind, decorations, buttons, task-bar
// entry and limits, chosen from the stack's mode and decorations as the window styles of the
// desktop the engine was made for choose them. A pure function, so that the table can be checked
// without a display.
#pragma once
#include <cstdint>

#include "platform/x11_display.h"

struct ZRX11WindowStyleInput {
    uint32_t mode;          // ZRStackWindowMode
    bool decorationsGiven;  // the decorations property is not "default"
    uint16_t decorations;   // kZRDecoration... bits, and 0x100 for "system", 0x400 for "forcetaskbar"
    bool resizable;
    uint16_t minWidth, minHeight, maxWidth, maxHeight;  // logical pixels
    float scale;                                        // device pixels per logical pixel
    // The content's size now, in device pixels: the only size of a window the user cannot resize.
    uint32_t width = 0, height = 0;
};

// The decoration bits of "system" (the window stays above the others) and "forcetaskbar".
constexpr uint16_t kZRX11DecorationSystem = 0x100;
constexpr uint16_t kZRX11DecorationForceTaskbar = 0x400;

ZRHostWindowStyle ZRX11WindowStyleFor(const ZRX11WindowStyleInput& input);

// Whether the user may close the window from its frame: not when the decorations are given
// without "close" (nor a window shape, which keeps it).
bool ZRX11WindowIsClosable(bool decorationsGiven, uint16_t decorations);

// The window's opacity as alpha 0..255 from the stack's opacity percent (100 opaque).
uint8_t ZRX11WindowAlphaFor(uint8_t opacityPercent);
