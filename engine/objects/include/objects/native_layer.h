// The native layer of an object: a platform view (a child window of a widget or player) that
// stands in the object's place and follows its geometry, visibility and layer order. The object
// owns its layer and forwards its layer operations to it. The base keeps the rules: the view shows
// only in run mode (browse or help tool) while the object is visible, and geometry is collected
// rather than applied from creation until the view is first shown or can draw itself into a
// context, and again whenever it stops being shown while it cannot. A platform subclass does the
// window work in the Platform operations.
#pragma once
#include <cstdint>

#include "objects/rectangle.h"

class ZRObject;
using ZRGContextRef = struct ZRGContextRecord*;

class ZRNativeLayer {
public:
    ZRNativeLayer(const ZRNativeLayer&) = delete;
    ZRNativeLayer& operator=(const ZRNativeLayer&) = delete;
    // Destroys the layer and its hold on the platform view.
    virtual ~ZRNativeLayer() = default;

    // Puts the view into the object's stack window, and takes it out again.
    void Attach();
    void Detach();
    // Applies collected geometry when the view can draw itself, then draws a picture of the view
    // into the context; false when it cannot.
    bool PaintToContext(ZRGContextRef context);
    // Places the view at a rectangle of the card (collected while deferring).
    void SetGeometry(const ZRRectangle& rect);
    // Applies the current geometry again (after the stack's view changed).
    void SyncGeometry();
    // Clips the view to the visible area (collected while deferring).
    void SetViewport(const ZRRectangle& viewport);
    // Records whether the object is visible.
    void SetVisible(bool visible);
    // Records the effective tool of the object's stack, then redraws the object.
    void SetTool(uint32_t tool);
    // Orders the view among the other native views after the layer order changed.
    void Restack();
    // The platform view.
    virtual void* GetNativeView() const = 0;

    bool GetCanRenderToContext() const { return m_canRender; }
    void SetCanRenderToContext(bool canRender);
    bool IsAttached() const { return m_attached; }
    bool IsShown() const { return m_runMode && m_visible; }
    bool IsDeferred() const { return m_deferred; }
    ZRObject* GetObject() const { return m_object; }
    const ZRRectangle& GetGeometry() const { return m_geometry; }
    const ZRRectangle& GetViewport() const { return m_viewport; }
    // The nearest object below the layer's object among its parent's children that has a native
    // layer, or null.
    ZRObject* FindLayerBelow() const;

protected:
    explicit ZRNativeLayer(ZRObject* object) : m_object(object) {}

    virtual void PlatformAttach() = 0;
    virtual void PlatformDetach() = 0;
    virtual bool PlatformPaint(ZRGContextRef context) = 0;
    virtual void PlatformSetVisible(bool shown) = 0;
    virtual void PlatformSetGeometry(const ZRRectangle& rect) = 0;
    virtual void PlatformSetViewport(const ZRRectangle& viewport) = 0;
    virtual void PlatformRestack() = 0;

private:
    void ApplyVisibility();
    void EndDeferring();

    ZRObject* m_object;
    bool m_attached = false;
    bool m_visible = false;
    bool m_runMode = false;
    bool m_canRender = true;
    bool m_deferred = true;
    ZRRectangle m_geometry{0, 0, 0, 0};
    ZRRectangle m_viewport{0, 0, 0, 0};
    ZRRectangle m_deferredGeometry{0, 0, 0, 0};
    ZRRectangle m_deferredViewport{0, 0, 0, 0};
};
