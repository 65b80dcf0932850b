// The child views of stack windows: a short list, front last, looked through on each redraw.
#include "render/child_views.h"

#include <algorithm>
#include <vector>

#include "objects/dispatcher.h"
#include "objects/stack.h"

namespace {

// Keeps the child views on show, each paired with its window, and draws them during that window's
// redraw. Showing, hiding and invalidating go through the dispatcher to the window's stack, which
// is told what to redraw. The list holds plain pointers, so a view must be hidden before it is
// destroyed.
struct Shown {
    ZRWindowRecord* window;
    ZRChildView* view;
};

std::vector<Shown>& Views()
{
    static std::vector<Shown> views;
    return views;
}

// The pointer is good only until the list next changes.
Shown* Find(ZRChildView* view)
{
    for (Shown& shown : Views())
        if (shown.view == view)
            return &shown;
    return nullptr;
}

}  // namespace

void ZRChildViewShow(ZRWindowRecord* window, ZRChildView* view)
{
    if (Shown* shown = Find(view); shown != nullptr && shown->window == window)
        return;
    // A view has one entry, so moving it to another window first removes it from the old one.
    ZRChildViewHide(view);
    Views().push_back(Shown{window, view});
    ZRChildViewInvalidate(view);
}

void ZRChildViewHide(ZRChildView* view)
{
    if (Find(view) == nullptr)
        return;
    // Must come before the removal: the invalidation looks up the window in the list.
    ZRChildViewInvalidate(view);
    std::erase_if(Views(), [view](const Shown& shown) { return shown.view == view; });
}

void ZRChildViewInvalidate(ZRChildView* view)
{
    ZRChildViewInvalidateRect(view, view->GetChildViewRect());
}

void ZRChildViewInvalidateRect(ZRChildView* view, const ZRRectangle& rect)
{
    const Shown* shown = Find(view);
    if (shown == nullptr || ZRdispatcher == nullptr)
        return;
    if (ZRStack* stack = ZRdispatcher->FindStackByWindow(shown->window))
        stack->InvalidateWindowRect(rect);
}

void ZRChildViewsDraw(ZRWindowRecord* window, ZRGContextRef surface, const ZRRectangle& dirty)
{
    // List order puts later views on top. Drawing must not show or hide views, as that would
    // change the list under the loop.
    for (const Shown& shown : Views()) {
        if (shown.window != window)
            continue;
        const ZRRectangle area = ZRRectangleIntersect(dirty, shown.view->GetChildViewRect());
        if (ZRRectangleIsEmpty(area))
            continue;
        ZRGContextSave(surface);
        ZRGContextClipToRect(surface,
                             ZRGRectangle{{float(area.x), float(area.y)}, {float(area.width), float(area.height)}});
        shown.view->DrawChildView(surface);
        ZRGContextRestore(surface);
    }
}
