// The software compositor of the tile cache and the target it draws into: tiles are blocks of
// memory drawn with the ink combiners straight into the locked pixels of a stack window's
// surface. Within a sprite layer the layer's ink and opacity apply; elsewhere source over.
#pragma once
#include <cstdint>

#include "graphics/context.h"
#include "graphics/geometry.h"
#include "graphics/image.h"
#include "render/tile_cache.h"

// What the tile cache draws onto: a surface whose pixels can be locked for a rectangle.
class ZRStackSurface {
public:
    virtual ~ZRStackSurface() = default;
    // Locks the part of requested that the surface has: raster describes it (pixels at its
    // top-left pixel, premultiplied 0xAARRGGBB) and locked is that part. False when none is.
    virtual bool LockPixels(ZRGIntegerRectangle requested, ZRGRaster* raster, ZRGIntegerRectangle* locked) = 0;
    virtual void UnlockPixels(ZRGIntegerRectangle locked, const ZRGRaster& raster) = 0;
};

// A surface over the pixels of a graphics context (a window's backing store); the context must
// outlive it.
class ZRContextStackSurface final : public ZRStackSurface {
public:
    explicit ZRContextStackSurface(ZRGContextRef context) : m_context(context) {}
    bool LockPixels(ZRGIntegerRectangle requested, ZRGRaster* raster, ZRGIntegerRectangle* locked) override;
    void UnlockPixels(ZRGIntegerRectangle locked, const ZRGRaster& raster) override;

private:
    ZRGContextRef m_context;
};

// Fills operations 1 and 5 to 12 of the table with the software compositor serving the cache;
// false (table untouched, nothing pending) when memory is short.
bool ZRSoftwareCompositorInstall(ZRTileCacheRef cache, ZRTileCacheCompositor* compositor);
