// Where the pointer is for a menu stack that some other object tracks: stack points to screen
// points and back (held to the 16-bit range), and calls on the menu made with the mouse position
// in its own coordinates.
#pragma once

#include <algorithm>
#include <cstdint>

#include "objects/rectangle.h"
#include "objects/stack.h"
#include "runtime/globals.h"

inline ZRPoint ZRMenuToScreen(ZRStack* stack, int32_t x, int32_t y)
{
    const ZRRectangle rect = stack != nullptr ? stack->GetRect() : ZRRectangle{0, 0, 0, 0};
    return ZRPoint{int16_t(std::clamp<int32_t>(x + rect.x, INT16_MIN, INT16_MAX)),
                   int16_t(std::clamp<int32_t>(y + rect.y, INT16_MIN, INT16_MAX))};
}

inline ZRPoint ZRMenuFromScreen(ZRStack* stack, ZRPoint point)
{
    const ZRRectangle rect = stack->GetRect();
    return ZRPoint{int16_t(std::clamp<int32_t>(point.x - rect.x, INT16_MIN, INT16_MAX)),
                   int16_t(std::clamp<int32_t>(point.y - rect.y, INT16_MIN, INT16_MAX))};
}

// The pointer at x, y of the stack under it (own when none is known) on the screen: a menu's
// owner hears the pointer wherever it is.
inline ZRPoint ZRMenuPointerOnScreen(ZRStack* own, int16_t x, int16_t y)
{
    auto* under = dynamic_cast<ZRStack*>(ZRmousestack.Get());
    return ZRMenuToScreen(under != nullptr ? under : own, x, y);
}

// Runs f(local point) with the mouse position in the menu stack's coordinates.
template <typename F>
void ZRMenuCallAtPointer(ZRStack* menu, ZRPoint screen, F f)
{
    const ZRPoint local = ZRMenuFromScreen(menu, screen);
    const int16_t x = ZRmousex, y = ZRmousey;
    ZRmousex = local.x;
    ZRmousey = local.y;
    f(local);
    ZRmousex = x;
    ZRmousey = y;
}
