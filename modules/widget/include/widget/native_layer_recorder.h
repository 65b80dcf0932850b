// Native layers as this system has them: the layer's rules (geometry collected while the view is
// neither shown nor able to draw itself, shown only in run mode while the object is visible) over
// platform operations that a headless screen cannot perform, so the recorder layer writes each
// one to a log instead. Widget modules hand their host a view; tests read what the view was told.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "objects/native_layer.h"
#include "objects/rectangle.h"

class ZRObject;
using ZRGContextRef = struct ZRGContextRecord*;

class ZRWidgetNativeLayer : public ZRNativeLayer {
public:
    ZRWidgetNativeLayer(ZRObject* object, void* view);

    void Attach() override;
    void Detach() override;
    void SetGeometry(const ZRRectangle& rect) override;
    void SyncGeometry() override;
    void SetViewport(const ZRRectangle& viewport) override;
    void SetVisible(bool visible) override;
    void SetTool(uint32_t tool) override;
    void Restack() override;
    void* GetNativeView() const override { return m_view; }

    // Applies collected geometry, then draws a picture of the view; false when it cannot.
    bool PaintToContext(ZRGContextRef context);
    bool GetCanRenderToContext() const { return m_canRender; }
    void SetCanRenderToContext(bool canRender);
    bool IsAttached() const { return m_attached; }
    bool IsShown() const { return m_runMode && m_visible; }
    bool IsDeferred() const { return m_deferred; }
    const ZRRectangle& GetGeometry() const { return m_geometry; }
    // The platform operations the layer asked for, one line each ("attach", "geometry 1,2,3,4",
    // "visible true" ...).
    const std::vector<std::string>& GetLog() const { return m_log; }

private:
    void ApplyVisibility();
    void EndDeferring();
    void Record(std::string line) { m_log.push_back(std::move(line)); }

    ZRObject* m_object;
    void* m_view;
    bool m_attached = false;
    bool m_visible = false;
    bool m_runMode = false;
    bool m_canRender = true;
    bool m_deferred = true;
    ZRRectangle m_geometry{0, 0, 0, 0};
    ZRRectangle m_viewport{0, 0, 0, 0};
    ZRRectangle m_deferredGeometry{0, 0, 0, 0};
    ZRRectangle m_deferredViewport{0, 0, 0, 0};
    std::vector<std::string> m_log;
};

// The object's layer when it is one of these, else null.
ZRWidgetNativeLayer* ZRWidgetNativeLayerOf(ZRObject* object);
// PaintToContext of a layer that can draw itself; false for any other layer.
bool ZRNativeLayerPaint(ZRNativeLayer* layer, ZRGContextRef context);
// A new layer for the object showing the view; null when memory runs out. Objects make their
// layers through it.
ZRNativeLayer* ZRWidgetNativeLayerCreate(ZRObject* object, void* view);
