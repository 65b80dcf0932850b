// The layer's process-wide state: platform text, and the default fill paint, made at start-up and
// shared by every context state (each state holds its own reference).
#include "graphics/graphics.h"

#include "default_paint.h"
#include "graphics/platform_text.h"

namespace {

ZRGPaintRef g_defaultPaint = nullptr;

}  // namespace

ZRGPaintRef ZRGPeekDefaultPaint()
{
    return g_defaultPaint;
}

bool ZRGInitialize()
{
    if (g_defaultPaint != nullptr)
        return true;
    ZRGPlatformTextInitialize();
    ZRGTextMeasureCacheStartup();
    return ZRGPaintCreateWithSolidColor(0, 0, 0, 1, &g_defaultPaint);
}

void ZRGFinalize()
{
    ZRGPaintRelease(g_defaultPaint);
    g_defaultPaint = nullptr;
    ZRGPlatformTextFinalize();
    ZRGTextMeasureCacheShutdown();
}

void ZRGCacheCompact()
{
    ZRGTextMeasureCacheCompact();
}
