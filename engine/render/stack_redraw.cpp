// A stack window brought up to date: the dirty area kept as one rectangle in card coordinates,
// drawn by the current card into the window's backing store through a drawing context. Without a
// tile cache every change is drawn straight into the window.
#include <memory>

#include "graphics/context.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "render/graphics_context.h"
#include "render/screen_update.h"
#include "runtime/ui_context.h"

void ZRStack::InvalidateRect(const ZRRectangle& rect)
{
    if (!IsOpenInWindow() || ZRRectangleIsEmpty(rect))
        return;
    m_dirtyRect = ZRRectangleUnion(m_dirtyRect, rect);
    ZRRedrawDirtyScreen();
}

void ZRStack::RedrawAll()
{
    InvalidateRect(ZRRectangle{0, 0, GetRect().width, GetRect().height});
}

void ZRStack::RenderCard(ZRContext& context, const ZRRectangle& dirty)
{
    ZRCard* card = GetCurrentCard();
    if (card == nullptr || ZRRectangleIsEmpty(dirty))
        return;
    context.Save();
    context.ClipToRect(dirty);
    card->Draw(context, dirty);
    context.Restore();
}

void ZRStack::RedrawWindow()
{
    ZRRectangle dirty = m_dirtyRect;
    m_dirtyRect = ZRRectangle{0, 0, 0, 0};
    if (ZRscreen == nullptr || m_window == nullptr || !IsOpenInWindow())
        return;
    bool fresh = false;
    ZRGContextRef surface = ZRscreen->GetWindowSurface(m_window, &fresh);
    if (surface == nullptr)
        return;
    if (fresh)
        dirty = ZRRectangle{0, 0, GetRect().width, GetRect().height};
    ZRGContextSave(surface);
    {
        ZRGraphicsContext context(surface);
        RenderCard(context, dirty);
    }
    ZRGContextRestore(surface);
    ZRscreen->Sync();
}
