// The headless native layer: the layer's bookkeeping in full, and a log in place of the window
// work a screen with windows would do.
#include "widget/native_layer_recorder.h"

#include <new>

#include "controls/control.h"
#include "objects/object.h"

namespace {

constexpr uint32_t kToolBrowse = 1;
constexpr uint32_t kToolHelp = 10;

std::string Rect(const char* what, const ZRRectangle& rect)
{
    return std::string(what) + " " + std::to_string(rect.x) + "," + std::to_string(rect.y) + "," +
           std::to_string(rect.width) + "," + std::to_string(rect.height);
}

}  // namespace

ZRWidgetNativeLayer::ZRWidgetNativeLayer(ZRObject* object, void* view) : m_object(object), m_view(view) {}

void ZRWidgetNativeLayer::Attach()
{
    m_attached = true;
    Record("attach");
}

void ZRWidgetNativeLayer::Detach()
{
    m_attached = false;
    Record("detach");
}

void ZRWidgetNativeLayer::EndDeferring()
{
    if (!m_deferred)
        return;
    m_viewport = m_deferredViewport;
    Record(Rect("viewport", m_viewport));
    m_geometry = m_deferredGeometry;
    Record(Rect("geometry", m_geometry));
    m_deferred = false;
}

bool ZRWidgetNativeLayer::PaintToContext(ZRGContextRef)
{
    if (!m_canRender)
        return false;
    EndDeferring();
    // A headless view has no pixels of its own to give.
    Record("paint");
    return true;
}

void ZRWidgetNativeLayer::SetGeometry(const ZRRectangle& rect)
{
    if (m_deferred) {
        m_deferredGeometry = rect;
        return;
    }
    m_geometry = rect;
    Record(Rect("geometry", rect));
}

void ZRWidgetNativeLayer::SyncGeometry()
{
    Record(Rect("geometry", m_geometry));
}

void ZRWidgetNativeLayer::SetViewport(const ZRRectangle& viewport)
{
    if (m_deferred) {
        m_deferredViewport = viewport;
        return;
    }
    m_viewport = viewport;
    Record(Rect("viewport", viewport));
}

void ZRWidgetNativeLayer::SetVisible(bool visible)
{
    bool shown = IsShown();
    m_visible = visible;
    if (IsShown() != shown)
        ApplyVisibility();
}

void ZRWidgetNativeLayer::SetTool(uint32_t tool)
{
    bool shown = IsShown();
    m_runMode = tool == kToolBrowse || tool == kToolHelp;
    if (IsShown() != shown)
        ApplyVisibility();
    if (auto* control = dynamic_cast<ZRControl*>(m_object))
        control->RedrawIfOpen();
}

void ZRWidgetNativeLayer::Restack()
{
    Record("restack");
}

void ZRWidgetNativeLayer::SetCanRenderToContext(bool canRender)
{
    if (m_canRender == canRender)
        return;
    m_canRender = canRender;
    ApplyVisibility();
}

void ZRWidgetNativeLayer::ApplyVisibility()
{
    bool shown = IsShown();
    if (shown || m_canRender)
        EndDeferring();
    else if (!m_deferred) {
        m_deferredGeometry = m_geometry;
        m_deferredViewport = m_viewport;
        m_deferred = true;
    }
    Record(shown ? "visible true" : "visible false");
}

ZRWidgetNativeLayer* ZRWidgetNativeLayerOf(ZRObject* object)
{
    return object != nullptr ? dynamic_cast<ZRWidgetNativeLayer*>(object->GetNativeLayer()) : nullptr;
}

bool ZRNativeLayerPaint(ZRNativeLayer* layer, ZRGContextRef context)
{
    auto* own = dynamic_cast<ZRWidgetNativeLayer*>(layer);
    return own != nullptr && own->PaintToContext(context);
}

ZRNativeLayer* ZRWidgetNativeLayerCreate(ZRObject* object, void* view)
{
    return new (std::nothrow) ZRWidgetNativeLayer(object, view);
}
