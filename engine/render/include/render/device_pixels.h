// A stack window's device pixels: the card drawn through the stack's view at the window's scale factor. The tile cache
// holds device pixels, so every rectangle that reaches it from the card passes through here.
#pragma once
#include "graphics/geometry.h"
#include "objects/rectangle.h"

class ZRStack;

// Card coordinates to the window's device pixels: the stack's view transform (its user scale and
// fullscreen fit), then a uniform scale by the window's scale factor.
ZRGAffineTransform ZRStackGetDeviceTransform(const ZRStack* stack);
// The device pixels a rectangle of the card touches.
ZRGIntegerRectangle ZRStackDeviceRect(const ZRStack* stack, const ZRRectangle& rect);
// The card rectangle whose device pixels cover the given ones (rounded outwards).
ZRRectangle ZRStackCardRectOfDevice(const ZRStack* stack, const ZRGIntegerRectangle& rect);
// A part of a sprite's layer rectangle (both in card coordinates) in the sprite's content pixels,
// which start at the device pixel of the layer's top-left corner.
ZRGIntegerRectangle ZRStackDeviceSpriteRect(const ZRStack* stack, const ZRRectangle& rect, const ZRRectangle& layer);
// Whether a sprite moved from one rectangle to the other lies on device pixels the same way, so
// that its tiles still hold what it shows (always so at a whole-number scale).
bool ZRStackKeepsDevicePhase(const ZRStack* stack, const ZRRectangle& from, const ZRRectangle& to);
