// Native layers on an X display. The screen is looked up at each operation rather than held: a
// layer lives as long as its control, which may outlive the screen at shutdown, and then it has no
// windows left to act on.
#include "x11_native_layer.h"

#include <new>

#include "foundation/error.h"
#include "graphics/context.h"
#include "graphics/image.h"
#include "graphics/paint.h"
#include "objects/card.h"
#include "objects/object.h"
#include "objects/stack.h"
#include "platform/x11_display.h"
#include "render/device_pixels.h"
#include "runtime/ui_context.h"
#include "x11_screen.h"

namespace {

ZRX11Screen* Screen()
{
    return dynamic_cast<ZRX11Screen*>(ZRscreen);
}

ZRStack* StackOf(ZRObject* object)
{
    return object != nullptr ? dynamic_cast<ZRStack*>(object->GetStack().Get()) : nullptr;
}

// The card the object lies on, through its groups.
ZRObject* CardOf(ZRObject* object)
{
    ZRObject* parent = object != nullptr ? object->GetParent() : nullptr;
    while (parent != nullptr && parent->GetType() != kZRObjectTypeCard)
        parent = parent->GetParent();
    return parent;
}

}  // namespace

ZRX11NativeLayer::~ZRX11NativeLayer()
{
    ZRX11Screen* screen = Screen();
    if (screen == nullptr || m_container == 0)
        return;
    ZRHostDisplay* display = screen->GetHostDisplay();
    // The view belongs to its module: it must not go down with the container.
    ZRHostChildWindowReparent(display, m_view, 0, 0, 0);
    ZRHostWindowDestroy(display, m_container);
}

void ZRX11NativeLayer::PlatformAttach()
{
    ZRX11Screen* screen = Screen();
    ZRStack* stack = StackOf(GetObject());
    const uint32_t parent = screen != nullptr && stack != nullptr ? screen->GetXWindow(stack->GetWindow()) : 0;
    if (parent == 0)
        return;
    ZRHostDisplay* display = screen->GetHostDisplay();
    if (m_container == 0) {
        m_container = ZRHostChildWindowCreate(display, parent);
        if (m_container == 0)
            return;  // the view stays where it is
    } else if (m_parent != parent) {
        ZRHostChildWindowReparent(display, m_container, parent, 0, 0);
    }
    if (m_parent != parent) {
        ZRHostChildWindowReparent(display, m_view, m_container, 0, 0);
        m_parent = parent;
    }
    Reposition();
    PlatformSetVisible(IsShown());
    PlatformRestack();
}

void ZRX11NativeLayer::PlatformDetach()
{
    ZRX11Screen* screen = Screen();
    if (screen == nullptr || m_parent == 0)
        return;
    PlatformSetVisible(false);
    ZRHostDisplay* display = screen->GetHostDisplay();
    ZRHostChildWindowReparent(display, m_view, 0, 0, 0);
    ZRHostChildWindowReparent(display, m_container, 0, 0, 0);
    // Back in the container at the next attach.
    m_parent = 0;
}

bool ZRX11NativeLayer::TakeSnapshot(ZRHostDisplay* display)
{
    ZRStack* stack = StackOf(GetObject());
    if (stack == nullptr)
        return false;
    const ZRGIntegerRectangle device = ZRStackDeviceRect(stack, GetGeometry());
    std::vector<uint32_t> pixels;
    try {
        pixels.resize(size_t(device.width) * device.height);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!ZRHostChildWindowReadPixels(display, m_view, device.width, device.height, pixels.data()))
        return false;
    m_snapshot = std::move(pixels);
    m_snapshotWidth = device.width;
    m_snapshotHeight = device.height;
    return true;
}

bool ZRX11NativeLayer::PlatformPaint(ZRGContextRef context)
{
    ZRX11Screen* screen = Screen();
    if (m_snapshot.empty() && (screen == nullptr || !m_mapped || !TakeSnapshot(screen->GetHostDisplay())))
        return false;
    const ZRGRaster raster{kZRGRasterFormatPremultiplied, m_snapshotWidth, m_snapshotHeight, m_snapshotWidth * 4,
                           m_snapshot.data()};
    ZRGImageRef image = nullptr;
    if (!ZRGImageCreateWithRasterNoCopy(&raster, &image)) {
        ZRErrorReset();
        return false;
    }
    const ZRRectangle& rect = GetGeometry();
    ZRGContextDrawImage(context, image, ZRGRectangle{{0, 0}, {float(rect.width), float(rect.height)}},
                        kZRGImageFilterMedium);
    ZRGImageRelease(image);
    return true;
}

void ZRX11NativeLayer::PlatformSetVisible(bool shown)
{
    ZRX11Screen* screen = Screen();
    if (screen == nullptr || m_parent == 0 || shown == m_mapped)
        return;
    ZRHostDisplay* display = screen->GetHostDisplay();
    if (!shown)
        TakeSnapshot(display);
    ZRHostChildWindowShow(display, m_view, shown);
    ZRHostChildWindowShow(display, m_container, shown);
    m_mapped = shown;
}

void ZRX11NativeLayer::PlatformSetGeometry(const ZRRectangle&)
{
    Reposition();
}

void ZRX11NativeLayer::PlatformSetViewport(const ZRRectangle&)
{
    Reposition();
}

void ZRX11NativeLayer::Reposition()
{
    // The picture was of the old size; the next one is taken at the new.
    m_snapshot.clear();
    const ZRRectangle& rect = GetGeometry();
    const ZRRectangle& viewport = GetViewport();
    // An empty viewport clips nothing.
    m_clip = ZRRectangleIsEmpty(viewport) ? rect : ZRRectangleIntersect(viewport, rect);
    ZRX11Screen* screen = Screen();
    ZRStack* stack = StackOf(GetObject());
    if (screen == nullptr || stack == nullptr || m_parent == 0)
        return;
    ZRHostDisplay* display = screen->GetHostDisplay();
    const ZRGIntegerRectangle view = ZRStackDeviceRect(stack, rect);
    if (ZRRectangleIsEmpty(m_clip)) {
        // Nothing of the view is in sight: the container stays just outside the window.
        ZRHostChildWindowPlace(display, m_container, -1, -1, 1, 1);
        return;
    }
    const ZRGIntegerRectangle clip = ZRStackDeviceRect(stack, m_clip);
    ZRHostChildWindowPlace(display, m_container, clip.x, clip.y, clip.width, clip.height);
    ZRHostChildWindowPlace(display, m_view, view.x - clip.x, view.y - clip.y, view.width, view.height);
}

void ZRX11NativeLayer::PlatformRestack()
{
    ZRX11Screen* screen = Screen();
    ZRStack* stack = StackOf(GetObject());
    if (screen == nullptr || stack == nullptr || m_parent == 0 || CardOf(GetObject()) != stack->GetCurrentCard())
        return;
    // Views are ordered through their containers, the stack window's children.
    uint32_t below = 0;
    ZRObject* other = FindLayerBelow();
    auto* layer = other != nullptr ? dynamic_cast<ZRX11NativeLayer*>(other->GetNativeLayer()) : nullptr;
    if (layer != nullptr && layer->m_parent == m_parent)
        below = layer->m_container;
    ZRHostChildWindowStackAbove(screen->GetHostDisplay(), m_container, below);
}

ZRNativeLayer* ZRX11NativeLayerCreate(ZRObject* object, uint32_t view)
{
    return new (std::nothrow) ZRX11NativeLayer(object, view);
}
