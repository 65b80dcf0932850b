// Views that live in a stack window above its card, as child windows would (a camera's preview):
// the engine draws each after the card wherever the window is redrawn, within the view's
// rectangle in window coordinates. Engine thread only.
#pragma once
#include "graphics/context.h"
#include "objects/rectangle.h"

struct ZRWindowRecord;

class ZRChildView {
public:
    virtual ~ZRChildView() = default;
    virtual ZRRectangle GetChildViewRect() const = 0;
    // Draws into the window's surface; the surface is clipped to the view's part of the redraw.
    virtual void DrawChildView(ZRGContextRef surface) = 0;
};

// Shows the view in the window, over the views shown there before; a view shown elsewhere moves.
void ZRChildViewShow(ZRWindowRecord* window, ZRChildView* view);
// Takes the view out of its window (nothing when it is in none) and redraws where it was.
void ZRChildViewHide(ZRChildView* view);
// Asks the view's window to redraw the view's rectangle, or the rectangle given.
void ZRChildViewInvalidate(ZRChildView* view);
void ZRChildViewInvalidateRect(ZRChildView* view, const ZRRectangle& rect);
// Draws the window's views that meet the dirty rectangle.
void ZRChildViewsDraw(ZRWindowRecord* window, ZRGContextRef surface, const ZRRectangle& dirty);
