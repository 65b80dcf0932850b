// The geometry of a stack's view: how the rectangle a stack asks for becomes the rectangle of its
// window, and how the stack's own coordinates map into that window. The user scale multiplies
// position and size alike; a fullscreen stack fills a display and fits its content into it by its
// fullscreen mode. These are pure functions of their inputs, so the stack and its tests share them.
#pragma once
#include <cstdint>

#include "graphics/geometry.h"
#include "objects/rectangle.h"

// The values of the "fullscreenmode" property; any other value fits nothing (the identity).
enum ZRStackFullscreenMode : uint32_t {
    kZRFullscreenModeNone = 1,
    kZRFullscreenModeExactFit = 2,
    kZRFullscreenModeLetterbox = 3,
    kZRFullscreenModeNoBorder = 4,
    kZRFullscreenModeNoScale = 5,
    kZRFullscreenModeShowAll = 6,
};

struct ZRStackViewGeometry {
    ZRGRectangle window;           // the window rectangle before rounding
    ZRGRectangle viewport;         // where the content is fitted: the display, or the window itself
    ZRGAffineTransform transform;  // stack coordinates to coordinates local to the viewport
    uint32_t mode;                 // the fullscreen mode in force: 0 unless fullscreen
};

// The view for a requested rectangle at the user scale. display is the viewport of the display
// the scaled rectangle overlaps most, or null when none is known; it is only used when fullscreen.
ZRStackViewGeometry ZRStackComputeViewGeometry(const ZRRectangle& requested, float userScale, bool fullscreen,
                                               uint32_t mode, const ZRRectangle* display);

// The transform that fits content of the size into a viewport of the size by the mode, in
// viewport-local coordinates.
ZRGAffineTransform ZRStackFullscreenContentTransform(uint32_t mode, ZRGSize content, ZRGSize viewport);

// The part of the stack the viewport shows, in stack coordinates: the viewport mapped back by the
// transform, clipped to the stack's own size for the modes that paint black around it.
ZRRectangle ZRStackComputeVisibleRect(const ZRStackViewGeometry& geometry, const ZRRectangle& requested);

// A float rectangle as an engine rectangle: each edge rounded half away from zero, the origin
// clamped to -32768..32767 and the size to 0..65535.
ZRRectangle ZRRectangleFromGRectangleRounded(const ZRGRectangle& rect);

// Makes the engine's conversions between window and stack points go through each stack's view.
void ZRStackViewInstallConversions();
