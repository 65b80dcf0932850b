// A control's tile-cache layer when its content scrolls or the control leaves the card. A scrolling
// group's sprite holds its content at the places it was seen: a scroll moves the sprite's tiles
// instead of drawing them again, and only the strip that came into view is rendered anew. Tiles
// that went out of view keep what they showed; they are dropped again as the strip they come back
// in, so a member that changed meanwhile never shows stale.
#include <algorithm>
#include <cstdlib>

#include "controls/control.h"
#include "objects/stack.h"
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
    ZRTileCacheScrollSprite(cache, m_layerId, dx, dy);
    // Tiles at the edges hold only what was inside the layer when they were rendered: the strip
    // that came into view is rendered again, whole tiles and all.
    const ZRRectangle layer = GetEffectiveRect();
    const int32_t width = layer.width, height = layer.height;
    if (std::abs(dx) >= width || std::abs(dy) >= height) {
        ZRTileCacheUpdateSprite(cache, m_layerId, ZRGIntegerRectangle{0, 0, uint32_t(width), uint32_t(height)});
        return;
    }
    if (dx != 0)
        ZRTileCacheUpdateSprite(
            cache, m_layerId,
            ZRGIntegerRectangle{dx > 0 ? 0 : width + dx, 0, uint32_t(std::abs(dx)), uint32_t(height)});
    if (dy != 0)
        ZRTileCacheUpdateSprite(
            cache, m_layerId,
            ZRGIntegerRectangle{0, dy > 0 ? 0 : height + dy, uint32_t(width), uint32_t(std::abs(dy))});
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
            ZRTileCacheRemoveScenery(cache, m_layerId, ZRGIntegerRectangle{rect.x, rect.y, rect.width, rect.height});
        }
    }
    SetLayerId(0, false);
}
