// A control's tile-cache layer when its content scrolls or the control leaves the card. A scrolling
// group's sprite holds its content at the places it was seen: a scroll moves the sprite's tiles
// instead of drawing them again, and only the strip that came into view is rendered anew. Tiles
// that went out of view keep what they showed; they are dropped again as the strip they come back
// in, so a member that changed meanwhile never shows stale.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/control.h"
#include "objects/stack.h"
#include "render/device_pixels.h"
#include "render/tile_cache.h"

namespace {

constexpr uint8_t kLayerModeScrolling = 2;
constexpr uint32_t kSlotBack = 1;

}  // namespace

bool ZRControl::LayerScrollsBySprite()
{
    ZRStack* stack;
    if (GetType() != kZRObjectTypeGroup || GetOpenCount() == 0 || !m_ownLayer || LayerTileCache(&stack) == nullptr ||
        ComputeEffectiveLayerMode() != kLayerModeScrolling)
        return false;
    // A pattern behind the content stays where it is; moved tiles would carry it along.
    uint32_t pattern;
    return !GetFlag(kZRObjectFlagOpaque) || !GetPatternProperty(kSlotBack, true, &pattern);
}

void ZRControl::LayerScrolled(int32_t dx, int32_t dy)
{
    if ((dx == 0 && dy == 0) || !LayerScrollsBySprite())
        return;
    ZRStack* stack;
    ZRTileCacheRecord* cache = LayerTileCache(&stack);
    const ZRRectangle layer = GetEffectiveRect();
    const int32_t width = layer.width, height = layer.height;
    // The tiles move by device pixels: a scroll that is no whole number of them renders afresh.
    const ZRGAffineTransform transform = ZRStackGetDeviceTransform(stack);
    const float deviceX = dx * transform.a, deviceY = dy * transform.d;
    if (std::abs(dx) >= width || std::abs(dy) >= height || deviceX != std::trunc(deviceX) ||
        deviceY != std::trunc(deviceY)) {
        ZRTileCacheUpdateSprite(cache, m_layerId, ZRStackDeviceSpriteRect(stack, layer, layer));
        return;
    }
    ZRTileCacheScrollSprite(cache, m_layerId, int32_t(deviceX), int32_t(deviceY));
    // Tiles at the edges hold only what was inside the layer when they were rendered: the strip
    // that came into view is rendered again, whole tiles and all.
    auto strip = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        ZRTileCacheUpdateSprite(
            cache, m_layerId,
            ZRStackDeviceSpriteRect(
                stack, ZRRectangle{int16_t(layer.x + x), int16_t(layer.y + y), uint16_t(w), uint16_t(h)}, layer));
    };
    if (dx != 0)
        strip(dx > 0 ? 0 : width + dx, 0, std::abs(dx), height);
    if (dy != 0)
        strip(0, dy > 0 ? 0 : height + dy, width, std::abs(dy));
}

void ZRControl::LayerContentScrolled()
{
    if (GetOpenCount() == 0)
        return;
    if (!LayerScrollsBySprite()) {
        LayerRedrawAll();
        return;
    }
    ZRStack* stack;
    LayerTileCache(&stack);
    const ZRRectangle layer = GetEffectiveRect();
    stack->InvalidateWindowRect(m_hasLayerClipRect ? ZRRectangleIntersect(layer, m_layerClipRect) : layer);
}

void ZRControl::LayerRemoved()
{
    if (m_layerId == 0)
        return;
    ZRStack* stack;
    if (ZRTileCacheRecord* cache = LayerTileCache(&stack)) {
        if (m_ownLayer) {
            ZRTileCacheRemoveSprite(cache, m_layerId);
        } else {
            const ZRRectangle rect = GetEffectiveRect();
            ZRTileCacheRemoveScenery(cache, m_layerId, ZRStackDeviceRect(stack, rect));
        }
    }
    SetLayerId(0, false);
}
