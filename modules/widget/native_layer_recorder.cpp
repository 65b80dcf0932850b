// The headless native layer: a log in place of the window work a screen with windows would do.
#include "widget/native_layer_recorder.h"

#include <new>

#include "objects/object.h"

namespace {

std::string Rect(const char* what, const ZRRectangle& rect)
{
    return std::string(what) + " " + std::to_string(rect.x) + "," + std::to_string(rect.y) + "," +
           std::to_string(rect.width) + "," + std::to_string(rect.height);
}

}  // namespace

bool ZRWidgetNativeLayer::PlatformPaint(ZRGContextRef)
{
    // A headless view has no pixels of its own to give.
    Record("paint");
    return true;
}

void ZRWidgetNativeLayer::PlatformSetGeometry(const ZRRectangle& rect)
{
    Record(Rect("geometry", rect));
}

void ZRWidgetNativeLayer::PlatformSetViewport(const ZRRectangle& viewport)
{
    Record(Rect("viewport", viewport));
}

ZRWidgetNativeLayer* ZRWidgetNativeLayerOf(ZRObject* object)
{
    return object != nullptr ? dynamic_cast<ZRWidgetNativeLayer*>(object->GetNativeLayer()) : nullptr;
}

ZRNativeLayer* ZRWidgetNativeLayerCreate(ZRObject* object, void* view)
{
    return new (std::nothrow) ZRWidgetNativeLayer(object, view);
}
