// The tile cache of a stack window: the window's content held as square tiles of premultiplied
// 0xAARRGGBB pixels, so that a redraw renders only the tiles whose content changed. The owner
// describes each frame as layers front to back (shared scenery, or sprites with a tile grid of
// their own), the cache renders what it lacks through the layers' callbacks and draws the frame
// onto the window through a compositor. Every failure only marks the cache invalid: the owner then
// draws directly and flushes the cache before its next frame. Main thread only.
#pragma once
#include <cstdint>

#include "graphics/context.h"
#include "graphics/geometry.h"
#include "graphics/image.h"
#include "graphics/region.h"

class ZRStackSurface;

using ZRTileCacheRef = struct ZRTileCacheRecord*;

// Draws a layer into the context for the bounds being rendered; false makes the cache invalid.
// Scenery draws in viewport pixels, a sprite in its content coordinates (0, 0 at the layer's
// top-left); the context is clipped to the tiles being rendered.
using ZRTileCacheRenderCallback = bool (*)(void* context, ZRGContextRef gc, const ZRGIntegerRectangle* bounds);

// One layer of a frame. id is in and out: the id the layer got last frame (0 for none), then the
// id of this frame, which the owner keeps and passes back next time.
struct ZRTileCacheLayer {
    uint32_t id;
    int32_t x, y, width, height;
    bool isOpaque;
    int32_t clipX, clipY, clipWidth, clipHeight;
    uint32_t opacity;  // 0 to 255
    uint32_t ink;      // an ink code, 0 to 49
    ZRTileCacheRenderCallback render;
    void* context;
};

// The compositor's operations. A null operation is skipped as if it had answered true, except
// AllocateTile, without which no tile can be stored.
struct ZRTileCacheCompositor {
    void* context;
    void (*Destroy)(void* context);
    void (*Purge)(void* context);
    bool (*BeginRender)(void* context);
    bool (*EndRender)(void* context);
    bool (*AllocateTile)(void* context, uint32_t tileSize, const uint32_t* pixels, uint32_t stride, uint64_t* handle);
    void (*DeallocateTile)(void* context, uint64_t handle);
    bool (*BeginFrame)(void* context, ZRStackSurface* target, ZRGRegionRef dirty);
    bool (*EndFrame)(void* context, ZRStackSurface* target);
    bool (*BeginLayer)(void* context, ZRGIntegerRectangle clip, uint32_t opacity, uint32_t ink);
    bool (*EndLayer)(void* context);
    bool (*CompositeTile)(void* context, int32_t x, int32_t y, uint64_t handle);
    bool (*CompositeColor)(void* context, int32_t x, int32_t y, uint32_t color);
    bool (*LockTarget)(void* context, ZRGIntegerRectangle rect, ZRGRaster* raster);
    bool (*UnlockTarget)(void* context, ZRGIntegerRectangle rect, ZRGRaster* raster);
};

// Compositor type 1: tiles kept in memory and drawn into the locked pixels of the target.
constexpr uint32_t kZRTileCacheCompositorSoftware = 1;

// A new, valid cache without a compositor and with an empty viewport. False when memory is short
// (nothing pending).
bool ZRTileCacheCreate(uint32_t tileSize, uint32_t cacheLimit, ZRTileCacheRef* out);
// Flushes, destroys the compositor and frees the cache; null is ignored.
void ZRTileCacheDestroy(ZRTileCacheRef cache);
bool ZRTileCacheIsValid(ZRTileCacheRef cache);
// Set by a flush until the end of the next frame: every layer id the owner holds is stale.
bool ZRTileCacheIsFlushed(ZRTileCacheRef cache);
bool ZRTileCacheIsValidCompositorType(uint32_t type);
// Flushes and installs the compositor of the type (0: none).
void ZRTileCacheSetCompositorType(ZRTileCacheRef cache, uint32_t type);
uint32_t ZRTileCacheGetCompositorType(ZRTileCacheRef cache);
// Installs a caller's compositor table (type 0 for the cache's own settings); its Destroy runs
// when the table is replaced or the cache destroyed. Flushes first.
void ZRTileCacheSetCompositor(ZRTileCacheRef cache, const ZRTileCacheCompositor& compositor);
void ZRTileCacheActivate(ZRTileCacheRef cache);
void ZRTileCacheDeactivate(ZRTileCacheRef cache);
// A limit below the bytes in use flushes first.
void ZRTileCacheSetCacheLimit(ZRTileCacheRef cache, uint32_t bytes);
uint32_t ZRTileCacheGetCacheLimit(ZRTileCacheRef cache);
// Bytes held by stored tiles.
uint32_t ZRTileCacheGetCacheUsage(ZRTileCacheRef cache);
void ZRTileCacheSetTileSize(ZRTileCacheRef cache, uint32_t tileSize);
uint32_t ZRTileCacheGetTileSize(ZRTileCacheRef cache);
// The viewport's origin is always (0, 0); a grown viewport keeps its complete tiles.
void ZRTileCacheSetViewport(ZRTileCacheRef cache, ZRGIntegerRectangle viewport);
ZRGIntegerRectangle ZRTileCacheGetViewport(ZRTileCacheRef cache);
// Drops every cell, stored tile and sprite; the cache is valid and flushed afterwards.
void ZRTileCacheFlush(ZRTileCacheRef cache);
// Evicts every cell the last frame did not use.
void ZRTileCacheCompact(ZRTileCacheRef cache);

// Invalidation between frames, in viewport pixels (sprites: the layer's content coordinates).
// Nothing happens while the cache is invalid; the sprite ones also do nothing while it is flushed.
void ZRTileCacheInsertScenery(ZRTileCacheRef cache, uint32_t id, ZRGIntegerRectangle rect);
void ZRTileCacheRemoveScenery(ZRTileCacheRef cache, uint32_t id, ZRGIntegerRectangle rect);
void ZRTileCacheUpdateScenery(ZRTileCacheRef cache, uint32_t id, ZRGIntegerRectangle rect);
void ZRTileCacheMoveScenery(ZRTileCacheRef cache, uint32_t id, ZRGIntegerRectangle from, ZRGIntegerRectangle to);
// Discards, within the rectangle's tiles, every scenery cell whose span holds both first and last.
void ZRTileCacheInvalidateSceneryRange(ZRTileCacheRef cache, uint32_t first, uint32_t last, ZRGIntegerRectangle rect);
void ZRTileCacheUpdateSprite(ZRTileCacheRef cache, uint32_t id, ZRGIntegerRectangle rect);
// Discards the sprite's cells and frees its slot; the id may be handed to a later new sprite.
void ZRTileCacheRemoveSprite(ZRTileCacheRef cache, uint32_t id);
void ZRTileCacheScrollSprite(ZRTileCacheRef cache, uint32_t id, int32_t dx, int32_t dy);

// A frame: begin, every layer front to back, end. The end renders the cells the frame lacks.
void ZRTileCacheBeginFrame(ZRTileCacheRef cache);
void ZRTileCacheRenderScenery(ZRTileCacheRef cache, ZRTileCacheLayer* layer);
void ZRTileCacheRenderSprite(ZRTileCacheRef cache, ZRTileCacheLayer* layer);
void ZRTileCacheEndFrame(ZRTileCacheRef cache);

// Draws the last complete frame onto the target for the dirty region; false when the compositor
// refused a step (the target may then hold part of the frame).
bool ZRTileCacheComposite(ZRTileCacheRef cache, ZRStackSurface* target, ZRGRegionRef dirty);
// An opaque image of the rectangle of the last frame; false (nothing made) when the compositor
// cannot lock a target of its own, as the software compositor cannot.
bool ZRTileCacheSnapshot(ZRTileCacheRef cache, ZRGIntegerRectangle rect, ZRGImageRef* out);

// Counters for tests and benchmarks: tiles rendered (scenery and sprite cells stored) and render
// callbacks run since the cache was made.
struct ZRTileCacheStatistics {
    uint64_t cellsRendered;
    uint64_t callbacksRun;
    uint32_t cellsInUse;
};
ZRTileCacheStatistics ZRTileCacheGetStatistics(ZRTileCacheRef cache);
