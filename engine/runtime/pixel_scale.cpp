// The engine's pixel-scale settings, and the display scales scripts read.
#include "runtime/pixel_scale.h"

#include <algorithm>

#include "foundation/memory.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

bool s_usePixelScaling = true;
// Stays at 1 while scaling is off: switching resets it, and ZRSetPixelScale ignores new values
// until scaling is on again.
float s_pixelScale = 1.0f;

}  // namespace

void ZRInitPixelScale()
{
    s_usePixelScaling = true;
    s_pixelScale = 1.0f;
}

bool ZRGetUsePixelScaling()
{
    return s_usePixelScaling;
}

void ZRSetUsePixelScaling(bool use)
{
    s_usePixelScaling = use;
    s_pixelScale = 1.0f;
}

float ZRGetPixelScale()
{
    return s_pixelScale;
}

// Unusable values are dropped silently: zero, negatives and NaN all fail the > 0 test, and the old
// scale stays.
void ZRSetPixelScale(float scale)
{
    if (s_usePixelScaling && scale > 0.0f && scale != s_pixelScale)
        s_pixelScale = scale;
}

float ZRGetPixelScaleRatio()
{
    return s_pixelScale;
}

bool ZRPlatformCanSetPixelScaling()
{
    return false;
}

bool ZRPlatformCanSetPixelScale()
{
    return false;
}

bool ZRScreenListPixelScales(bool all, double** scales, uint32_t* count)
{
    const ZRDisplayInfo* displays = nullptr;
    const uint32_t found = ZRscreen != nullptr ? ZRscreen->GetDisplays(false, &displays) : 0;
    // Without a known display the list still has one entry, 1.0. With three displays, all gives
    // three entries, otherwise just the first display's.
    const uint32_t listed = found == 0 ? 1 : all ? found : 1;
    void* block = nullptr;
    if (!ZRMemoryAllocate(sizeof(double) * listed, &block))
        return false;
    // The block passes to the caller through *scales; on failure neither output is written.
    auto* list = static_cast<double*>(block);
    for (uint32_t index = 0; index < listed; ++index)
        list[index] = found == 0 ? 1.0 : double(displays[index].pixelScale);
    *scales = list;
    *count = listed;
    return true;
}
