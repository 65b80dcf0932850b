// The software compositor: a tile is a block of tile size x tile size pixels whose address is its
// handle; compositing runs one ink combiner over the part of a tile (or of a one-colour square)
// that lies inside the current clip, so nothing outside a layer's clip or the locked target is
// ever written. Outside sprite layers the combiner is source over at full opacity.
#include "render/software_compositor.h"

#include <algorithm>
#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "graphics/surface_combiners.h"

namespace {

// State shared by the callbacks, which get it back as their context pointer. The target, raster,
// clip, combiner and opacity describe the frame in progress, so the drawing callbacks rely on a
// BeginFrame that succeeded.
struct SoftwareCompositor {
    ZRTileCacheRef cache;
    uint32_t tileSize;
    ZRGIntegerRectangle target;
    ZRGRaster raster;
    ZRStackSurface* surface;
    ZRGIntegerRectangle clip;
    ZRSurfaceCombiner combiner;
    uint32_t opacity;
    // One tile-wide row of fillColor, allocated by the first CompositeColor of a frame and null
    // until then. While it exists, all its pixels equal fillColor.
    uint32_t* fillRow;
    uint32_t fillColor;
};

// The common part of two rectangles, or zero width and height when they do not overlap. For x 10
// width 20 and x 25 width 10, the edges are max(10, 25) = 25 and min(30, 35) = 30, so the result
// starts at 25 and is 5 wide.
ZRGIntegerRectangle Intersect(ZRGIntegerRectangle a, ZRGIntegerRectangle b)
{
    // The sums are taken in 64 bits because a 32-bit origin plus an unsigned 32-bit width can
    // exceed either type.
    int64_t x0 = std::max<int64_t>(a.x, b.x), y0 = std::max<int64_t>(a.y, b.y);
    int64_t x1 = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    int64_t y1 = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    if (x1 <= x0 || y1 <= y0 || a.width == 0 || a.height == 0 || b.width == 0 || b.height == 0)
        return ZRGIntegerRectangle{int32_t(x0), int32_t(y0), 0, 0};
    return ZRGIntegerRectangle{int32_t(x0), int32_t(y0), uint32_t(x1 - x0), uint32_t(y1 - y0)};
}

SoftwareCompositor* Of(void* context)
{
    return static_cast<SoftwareCompositor*>(context);
}

// The raster's first pixel is the target's top-left corner, so that origin is subtracted first.
// The stride counts bytes, hence the row step on a byte pointer and the column step on a pixel
// pointer: with the target at (10, 20) and a stride of 400, pixel (13, 22) lies 2 * 400 + 3 * 4 =
// 812 bytes in. The point must lie inside the target, as nothing is checked here.
uint32_t* TargetPixel(SoftwareCompositor* self, int32_t x, int32_t y)
{
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(self->raster.pixels) +
                                       size_t(y - self->target.y) * self->raster.stride) +
           (x - self->target.x);
}

// Frees the fill row before the record that points to it. Tile blocks are not tracked here; each
// goes back through DeallocateTile.
void Destroy(void* context)
{
    SoftwareCompositor* self = Of(context);
    ZRMemoryDeallocate(self->fillRow);
    ZRMemoryDelete(self);
}

// Copies the pixels into a block of its own, so the caller's buffer is not needed afterwards. If
// the allocation fails, the handle is left unset.
bool AllocateTile(void*, uint32_t tileSize, const uint32_t* pixels, uint32_t stride, uint64_t* handle)
{
    void* block;
    if (!ZRMemoryAllocate(size_t(tileSize) * tileSize * 4, &block))
        return false;
    auto* tile = static_cast<uint32_t*>(block);
    // Row by row, since the source stride may be wider than a row while the tile is packed at
    // tileSize * 4 bytes.
    for (uint32_t y = 0; y < tileSize; ++y)
        std::memcpy(tile + size_t(y) * tileSize, reinterpret_cast<const uint8_t*>(pixels) + size_t(y) * stride,
                    size_t(tileSize) * 4);
    *handle = reinterpret_cast<uintptr_t>(tile);
    return true;
}

void DeallocateTile(void*, uint64_t handle)
{
    ZRMemoryDeallocate(reinterpret_cast<void*>(uintptr_t(handle)));
}

// Locks the bounding rectangle of the dirty region, so the pixels between separate dirty parts are
// in the target too. On failure the state of the previous frame is left as it was.
bool BeginFrame(void* context, ZRStackSurface* target, ZRGRegionRef dirty)
{
    SoftwareCompositor* self = Of(context);
    ZRGIntegerRectangle locked;
    ZRGRaster raster;
    if (target == nullptr || !target->LockPixels(ZRGRegionGetBounds(dirty), &raster, &locked))
        return false;
    // The row is as long as the tile size, which is read anew for each frame, so a row from an
    // earlier frame cannot be kept.
    ZRMemoryDeallocate(self->fillRow);
    self->fillRow = nullptr;
    self->fillColor = 0;
    self->tileSize = ZRTileCacheGetTileSize(self->cache);
    self->surface = target;
    self->raster = raster;
    self->target =
        ZRGIntegerRectangle{std::clamp(locked.x, -32768, 32767), std::clamp(locked.y, -32768, 32767),
                            std::min<uint32_t>(locked.width, 65535), std::min<uint32_t>(locked.height, 65535)};
    self->clip = self->target;
    self->combiner = ZRSurfaceCombiners[kZRInkSrcCopy];
    self->opacity = 255;
    return true;
}

// Hands back the same rectangle and raster that the frame drew with; the target must be the one
// given to BeginFrame.
bool EndFrame(void* context, ZRStackSurface* target)
{
    SoftwareCompositor* self = Of(context);
    target->UnlockPixels(self->target, self->raster);
    return true;
}

// The clip is cut against the whole target, not the previous clip, so layers do not nest. Opacity
// runs from 0 to 255 and is narrowed to 8 bits when drawing; a control at 50 percent arrives as 50
// * 255 / 100 = 127.
bool BeginLayer(void* context, ZRGIntegerRectangle clip, uint32_t opacity, uint32_t ink)
{
    SoftwareCompositor* self = Of(context);
    self->clip = Intersect(self->target, clip);
    self->opacity = opacity;
    // Ink codes come from objects' ink property, 0 to 49; any other draws as source over.
    self->combiner = ZRSurfaceCombiners[ink < kZRInkCount ? ink : uint32_t(kZRInkSrcCopy)];
    return true;
}

// Puts back the state BeginFrame set up, so that whatever is drawn between layers does not inherit
// the last layer's clip, opacity or ink.
bool EndLayer(void* context)
{
    SoftwareCompositor* self = Of(context);
    self->clip = self->target;
    self->opacity = 255;
    self->combiner = ZRSurfaceCombiners[kZRInkSrcCopy];
    return true;
}

// Position (x, y) is the tile's top-left corner in surface pixels and may lie outside the clip. A
// tile wholly outside it counts as success, since there is nothing to draw.
bool CompositeTile(void* context, int32_t x, int32_t y, uint64_t handle)
{
    SoftwareCompositor* self = Of(context);
    const uint32_t ts = self->tileSize;
    const ZRGIntegerRectangle r = Intersect(ZRGIntegerRectangle{x, y, ts, ts}, self->clip);
    if (r.width == 0 || r.height == 0)
        return true;
    const auto* tile = reinterpret_cast<const uint32_t*>(uintptr_t(handle));
    // Skips the rows and columns the clip cut off: for a tile at x 100 and a clip starting at 130,
    // reading starts 30 pixels into the row.
    const uint32_t* source = tile + size_t(r.y - y) * ts + (r.x - x);
    self->combiner(TargetPixel(self, r.x, r.y), int32_t(self->raster.stride), source, ts * 4, r.width, r.height,
                   uint8_t(self->opacity));
    return true;
}

// Draws a tile-sized square of one colour without a tile block. The row is refilled when the
// colour changes, so a run of squares in one colour reuses it.
bool CompositeColor(void* context, int32_t x, int32_t y, uint32_t color)
{
    SoftwareCompositor* self = Of(context);
    const uint32_t ts = self->tileSize;
    if (self->fillRow == nullptr) {
        void* block;
        if (!ZRMemoryAllocate(size_t(ts) * 4, &block))
            return false;
        self->fillRow = static_cast<uint32_t*>(block);
        // Filling with the recorded colour makes the row match fillColor from the start; otherwise
        // a first square of that same colour would skip the refill below and draw uninitialised
        // memory.
        std::fill(self->fillRow, self->fillRow + ts, self->fillColor);
    }
    if (color != self->fillColor) {
        std::fill(self->fillRow, self->fillRow + ts, color);
        self->fillColor = color;
    }
    const ZRGIntegerRectangle r = Intersect(ZRGIntegerRectangle{x, y, ts, ts}, self->clip);
    // The same row serves as the source for each line, so the combiner runs on one line at a time.
    // The clipped width never exceeds the tile size, and an empty intersection has height 0 and
    // draws nothing.
    for (uint32_t row = 0; row < r.height; ++row)
        self->combiner(TargetPixel(self, r.x, r.y + int32_t(row)), int32_t(self->raster.stride), self->fillRow, ts * 4,
                       r.width, 1, uint8_t(self->opacity));
    return true;
}

}  // namespace

// Cuts the request to the context's bounds and points the raster at the first pixel of what
// remains, keeping the stride of the full store. A request at x -5, 20 wide, becomes x 0, 15 wide.
// Without pixels or overlap it returns false and sets neither output.
bool ZRContextStackSurface::LockPixels(ZRGIntegerRectangle requested, ZRGRaster* raster, ZRGIntegerRectangle* locked)
{
    void* pixels = m_context != nullptr ? ZRGContextGetPixels(m_context) : nullptr;
    if (pixels == nullptr)
        return false;
    const uint32_t width = ZRGContextGetWidth(m_context), height = ZRGContextGetHeight(m_context);
    const ZRGIntegerRectangle area = Intersect(requested, ZRGIntegerRectangle{0, 0, width, height});
    if (area.width == 0 || area.height == 0)
        return false;
    // A backing store's rows may be padded past the width.
    const uint32_t stride = ZRGContextGetStride(m_context);
    *locked = area;
    *raster = ZRGRaster{kZRGRasterFormatPremultiplied, area.width, area.height, stride,
                        static_cast<uint8_t*>(pixels) + size_t(area.y) * stride + size_t(area.x) * 4};
    return true;
}

// The drawing went straight into the context's own pixels, so there is nothing to copy back; the
// context just has to be told that they changed.
void ZRContextStackSurface::UnlockPixels(ZRGIntegerRectangle, const ZRGRaster&)
{
    ZRGContextMarkPixelsChanged(m_context);
}

// Fills in the callback table around a new state record, which lives until the table's Destroy is
// called. If the record cannot be allocated, the table is left untouched and the return value
// alone reports it.
bool ZRSoftwareCompositorInstall(ZRTileCacheRef cache, ZRTileCacheCompositor* compositor)
{
    void* block;
    if (!ZRMemoryNew(sizeof(SoftwareCompositor), &block)) {
        ZRErrorReset();
        return false;
    }
    auto* self = static_cast<SoftwareCompositor*>(block);
    self->cache = cache;
    self->opacity = 255;
    self->combiner = ZRSurfaceCombiners[kZRInkSrcCopy];
    compositor->context = self;
    compositor->Destroy = Destroy;
    compositor->AllocateTile = AllocateTile;
    compositor->DeallocateTile = DeallocateTile;
    compositor->BeginFrame = BeginFrame;
    compositor->EndFrame = EndFrame;
    compositor->BeginLayer = BeginLayer;
    compositor->EndLayer = EndLayer;
    compositor->CompositeTile = CompositeTile;
    compositor->CompositeColor = CompositeColor;
    return true;
}
