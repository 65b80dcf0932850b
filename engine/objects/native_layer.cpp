// The rules every native layer follows, whatever the platform does with the view: what is shown,
// and when geometry is applied or only collected.
#include "objects/native_layer.h"

#include "controls/control.h"
#include "objects/object.h"
#include "objects/object_visitor.h"

namespace {

constexpr uint32_t kToolBrowse = 1;
constexpr uint32_t kToolHelp = 10;

// Remembers the last child with a native layer met before the one looked for.
class LayerBelowFinder final : public ZRObjectVisitor {
public:
    explicit LayerBelowFinder(const ZRObject* self) : m_self(self) {}

    bool OnObject(ZRObject* object) override
    {
        // Ending the visit at the object itself leaves m_below at the nearest earlier child that
        // has a layer.
        if (object == m_self)
            return false;
        if (object->GetNativeLayer() != nullptr)
            m_below = object;
        return true;
    }
    bool OnControl(ZRObject* control) override { return OnObject(control); }

    ZRObject* GetBelow() const { return m_below; }

private:
    const ZRObject* m_self;
    ZRObject* m_below = nullptr;
};

}  // namespace

void ZRNativeLayer::Attach()
{
    m_attached = true;
    PlatformAttach();
}

void ZRNativeLayer::Detach()
{
    m_attached = false;
    PlatformDetach();
}

// Hands the platform the last collected viewport, then the last collected geometry. The flag is
// cleared first, and without deferring nothing is sent.
void ZRNativeLayer::EndDeferring()
{
    if (!m_deferred)
        return;
    m_deferred = false;
    m_viewport = m_deferredViewport;
    PlatformSetViewport(m_viewport);
    m_geometry = m_deferredGeometry;
    PlatformSetGeometry(m_geometry);
}

bool ZRNativeLayer::PaintToContext(ZRGContextRef context)
{
    if (!m_canRender)
        return false;
    EndDeferring();
    return PlatformPaint(context);
}

// While deferring, m_geometry keeps the rectangle last applied, and a later call simply overwrites
// the collected one.
void ZRNativeLayer::SetGeometry(const ZRRectangle& rect)
{
    if (m_deferred) {
        m_deferredGeometry = rect;
        return;
    }
    m_geometry = rect;
    PlatformSetGeometry(rect);
}

// Sends the applied rectangle again, not one still being collected.
void ZRNativeLayer::SyncGeometry()
{
    PlatformSetGeometry(m_geometry);
}

void ZRNativeLayer::SetViewport(const ZRRectangle& viewport)
{
    if (m_deferred) {
        m_deferredViewport = viewport;
        return;
    }
    m_viewport = viewport;
    PlatformSetViewport(viewport);
}

// Comparing IsShown before and after keeps the platform from being called when the flag changes
// nothing on screen.
void ZRNativeLayer::SetVisible(bool visible)
{
    const bool shown = IsShown();
    m_visible = visible;
    if (IsShown() != shown)
        ApplyVisibility();
}

// Only tools 1 and 10 count as run mode. The control is redrawn even when the shown state stays
// the same.
void ZRNativeLayer::SetTool(uint32_t tool)
{
    const bool shown = IsShown();
    m_runMode = tool == kToolBrowse || tool == kToolHelp;
    if (IsShown() != shown)
        ApplyVisibility();
    // Out of run mode the object draws the view's picture, or its own face, where the view was.
    if (auto* control = dynamic_cast<ZRControl*>(m_object))
        control->RedrawIfOpen();
}

void ZRNativeLayer::Restack()
{
    PlatformRestack();
}

// Visibility is applied even if IsShown stays the same, because this flag also decides whether
// geometry is deferred.
void ZRNativeLayer::SetCanRenderToContext(bool canRender)
{
    if (m_canRender == canRender)
        return;
    m_canRender = canRender;
    ApplyVisibility();
}

// Geometry is collected only while the layer is neither shown nor able to render. Hidden at A,
// then set to B and C, it sends the platform just C once shown, and does so before the view
// becomes visible.
void ZRNativeLayer::ApplyVisibility()
{
    const bool shown = IsShown();
    if (shown || m_canRender) {
        EndDeferring();
    } else if (!m_deferred) {
        // Starting from the current values means that ending the deferral with no change in
        // between reapplies them instead of leftovers from an earlier one.
        m_deferredGeometry = m_geometry;
        m_deferredViewport = m_viewport;
        m_deferred = true;
    }
    PlatformSetVisible(shown);
}

// Null when there is no object or parent, or when no child visited before the object has a layer.
ZRObject* ZRNativeLayer::FindLayerBelow() const
{
    ZRObject* parent = m_object != nullptr ? m_object->GetParent() : nullptr;
    if (parent == nullptr)
        return nullptr;
    LayerBelowFinder finder(m_object);
    parent->VisitChildren(0, 0, finder);
    return finder.GetBelow();
}
