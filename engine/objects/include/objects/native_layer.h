// The native layer of an object: a platform view (a child window of a widget or player) that
// stands in the object's place and follows its geometry, visibility and layer order. The object
// owns its layer and forwards its layer operations to it; the platform supplies the subclass.
#pragma once
#include <cstdint>

#include "objects/rectangle.h"

class ZRNativeLayer {
public:
    // Destroys the layer and its hold on the platform view.
    virtual ~ZRNativeLayer() = default;

    // Puts the view into the object's stack window, and takes it out again.
    virtual void Attach() = 0;
    virtual void Detach() = 0;
    // Places the view at a rectangle of the stack window.
    virtual void SetGeometry(const ZRRectangle& rect) = 0;
    // Applies the current geometry again.
    virtual void SyncGeometry() = 0;
    // Clips the view to the visible area.
    virtual void SetViewport(const ZRRectangle& viewport) = 0;
    // Records whether the object is visible.
    virtual void SetVisible(bool visible) = 0;
    // Records the effective tool of the object's stack (the view shows only in run mode).
    virtual void SetTool(uint32_t tool) = 0;
    // Orders the view among the other native views after the layer order changed.
    virtual void Restack() = 0;
    // The platform view.
    virtual void* GetNativeView() const = 0;
};
