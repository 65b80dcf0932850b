// The headless native layer: a headless screen has no windows to put a view into, so the recorder
// writes each platform operation the layer's rules ask for to a log instead. Widget modules hand
// their host a view; tests read what the view was told.
#pragma once
#include <string>
#include <vector>

#include "objects/native_layer.h"

class ZRWidgetNativeLayer final : public ZRNativeLayer {
public:
    ZRWidgetNativeLayer(ZRObject* object, void* view) : ZRNativeLayer(object), m_view(view) {}

    void* GetNativeView() const override { return m_view; }
    // The platform operations the layer asked for, one line each ("attach", "geometry 1,2,3,4",
    // "visible true" ...).
    const std::vector<std::string>& GetLog() const { return m_log; }

private:
    void PlatformAttach() override { Record("attach"); }
    void PlatformDetach() override { Record("detach"); }
    bool PlatformPaint(ZRGContextRef context) override;
    void PlatformSetVisible(bool shown) override { Record(shown ? "visible true" : "visible false"); }
    void PlatformSetGeometry(const ZRRectangle& rect) override;
    void PlatformSetViewport(const ZRRectangle& viewport) override;
    void PlatformRestack() override { Record("restack"); }
    void Record(std::string line) { m_log.push_back(std::move(line)); }

    void* m_view;
    std::vector<std::string> m_log;
};

// The object's layer when it is a recorder, else null.
ZRWidgetNativeLayer* ZRWidgetNativeLayerOf(ZRObject* object);
// A new recorder for the object showing the view; null when memory runs out.
ZRNativeLayer* ZRWidgetNativeLayerCreate(ZRObject* object, void* view);
