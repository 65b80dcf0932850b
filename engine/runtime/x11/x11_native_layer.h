// Native layers on an X display: the view (an X window id a module hands its control) goes into a
// container child window of the stack's X window. The container sits on the part of the control
// inside the visible area and so clips the view, which keeps its full size at an offset inside
// it; both are placed in the window's device pixels. An unmapped window has no pixels to read,
// so a picture of the view is taken as it is hidden, and painting uses it until the geometry
// changes.
#pragma once
#include <cstdint>
#include <vector>

#include "objects/native_layer.h"

struct ZRHostDisplay;

class ZRX11NativeLayer final : public ZRNativeLayer {
public:
    ZRX11NativeLayer(ZRObject* object, uint32_t view) : ZRNativeLayer(object), m_view(view) {}
    // Hides the view, hands it back to the root and destroys the container.
    ~ZRX11NativeLayer() override;

    void* GetNativeView() const override { return reinterpret_cast<void*>(uintptr_t(m_view)); }
    // The container window, 0 before the first attach.
    uint32_t GetContainer() const { return m_container; }
    // The part of the card the container covers: the geometry clipped to the viewport.
    const ZRRectangle& GetClip() const { return m_clip; }
    // Whether a picture of the view is kept for painting.
    bool HasSnapshot() const { return !m_snapshot.empty(); }

private:
    void PlatformAttach() override;
    void PlatformDetach() override;
    bool PlatformPaint(ZRGContextRef context) override;
    void PlatformSetVisible(bool shown) override;
    void PlatformSetGeometry(const ZRRectangle& rect) override;
    void PlatformSetViewport(const ZRRectangle& viewport) override;
    void PlatformRestack() override;

    void Reposition();
    // Reads the view's pixels while it is on the screen; false when it is not.
    bool TakeSnapshot(ZRHostDisplay* display);

    uint32_t m_view;
    uint32_t m_container = 0;
    // The stack window the container is in, 0 while detached.
    uint32_t m_parent = 0;
    bool m_mapped = false;
    ZRRectangle m_clip{0, 0, 0, 0};
    std::vector<uint32_t> m_snapshot;
    uint32_t m_snapshotWidth = 0;
    uint32_t m_snapshotHeight = 0;
};

// A new layer for the object showing the X window; null when memory runs out.
ZRNativeLayer* ZRX11NativeLayerCreate(ZRObject* object, uint32_t view);
