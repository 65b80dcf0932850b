// The tile cache: cells are 16-bit indexes into one array, each on one of three intrusive lists
// (used, most recent first; discarded, whose tiles are released at the next frame; free). A frame
// marker splits the used list into the cells this frame has used (before it) and the rest, so that
// making room evicts least recently used cells and never one the frame needs. Scenery cells are
// keyed by the span of layer ids they hold and re-keyed to the next frame's ids through the layer
// map; sprites have tile grids of their own, anchored to their layer.
#include "render/tile_cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "render/software_compositor.h"

namespace {

constexpr uint8_t kFlagValid = 1;
// Set by a flush and cleared at the end of the next frame. While it is set, ids that callers kept
// from before the flush name nothing, so the render calls treat each layer as new.
constexpr uint8_t kFlagFlushed = 2;
// Indexes are 16 bits wide. Allocate fails once nextCell is 65535, so the highest index handed out
// is 65534.
constexpr uint32_t kCellLimit = 65536;
constexpr uint32_t kSpriteLimit = 65536;
// Stands in FrameTile::last for a tile that needs nothing more behind it. RenderScenery stops at
// layer id 65534, so no real span can end on this value.
constexpr uint16_t kSealed = 65535;

struct Cell {
    uint16_t first;  // scenery: front-most layer id of the span; sprite: the sprite id
    uint16_t last;   // scenery: back-most layer id (never 0); sprite: 0
    uint16_t next;   // toward the list's tail
    uint16_t previous;
    uint8_t column;
    uint8_t row;
    uint8_t coverage;  // 255 opaque, 127 partly, or the alpha of a solid colour
    uint8_t isSolid;
    uint64_t content;  // the compositor's handle, or a solid cell's colour
};

// Both ends are 0 when the list is empty, since index 0 means no cell. The links live in Cell, so
// a cell can be on one list only.
struct CellList {
    uint16_t head;
    uint16_t tail;
};

// The scenery cells of one grid tile. There can be several, because a sprite between two scenery
// layers splits the tile into separate spans. The array is freed and nulled when the count falls
// to 0.
struct TileList {
    uint16_t* cells;
    uint32_t count;
};

// A null render marks a free slot. The cells array covers columns left to right and rows top to
// bottom, row by row with the upper bounds excluded, and 0 means no cached tile there. The origin
// is where the sprite's own point (0, 0) lies in that grid, in pixels.
struct Sprite {
    ZRTileCacheRenderCallback render;
    void* context;
    int32_t originX, originY;
    uint8_t left, top, right, bottom;
    uint16_t* cells;
};

// The scenery span being collected for one grid tile, first in this frame's ids and then in the
// ids the same layers had last frame. A previous id of 0 means the layer is new, which rules out a
// cache hit. All zeros is an empty span.
struct FrameTile {
    uint16_t first, last, firstPrevious, lastPrevious;
};

// Layer id n is entry n - 1, so that the callback can still be run at the end of the frame.
struct FrameLayer {
    ZRTileCacheRenderCallback render;
    void* context;
};

// Frames reset only the count; the block and its capacity are kept for the next one.
struct IndexList {
    uint16_t* entries;
    uint32_t count;
    uint32_t capacity;
};

}  // namespace

struct ZRTileCacheRecord {
    uint8_t flags;
    uint32_t tileSize;
    // Bytes of the tiles held by the compositor. Solid cells add nothing, as their colour is
    // stored in the cell.
    uint32_t usage;
    uint32_t limit;
    uint32_t compositorType;
    ZRTileCacheCompositor compositor;
    ZRGIntegerRectangle viewport;
    int32_t columns, rows;
    // Holds columns * rows entries, row by row. Each entry owns its cells array.
    TileList* tiles;
    Sprite* sprites;
    uint32_t spriteCapacity;
    Cell* cells;
    // The lowest index not handed out since the last flush. It starts at 1 to keep 0 free as the
    // null index.
    uint32_t nextCell;
    uint32_t cellCapacity;
    CellList used, discarded, free;
    // The first used cell that this frame has not touched; it and everything after it may be
    // evicted. 0 means nothing may be.
    uint16_t frameMarker;
    // Built front to back and read from its end, so compositing runs back to front. An entry is a
    // cell index, or 0 at the edge of a sprite layer, which is followed on reading by the header
    // words.
    IndexList display;
    // Indexed by last frame's layer id and giving this frame's id, with 0 for a layer that has not
    // come back.
    uint16_t* layerMap;
    uint32_t layerMapCount;
    FrameLayer* frameLayers;
    uint32_t frameLayerCount, frameLayerCapacity;
    IndexList sceneryRender, spriteRender;
    FrameTile* frameTiles;
    // One tile of pixels, allocated when first needed and freed at the end of the frame.
    uint32_t* scratch;
    ZRTileCacheStatistics statistics;
};

namespace {

// --- Small helpers.

int32_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    // Division in C++ truncates toward zero, so a negative quotient with a remainder is one too
    // high: -1 / 128 gives 0, and this makes it -1. Without it, tiles left of or above the origin
    // would share number 0 with the first tile.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return int32_t(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

int32_t CeilDiv(int64_t a, int64_t b)
{
    // Rounding up is rounding down with the sign turned: for 129 and 128, FloorDiv(-129, 128) is
    // -2, which gives 2.
    return -FloorDiv(-a, b);
}

struct Range {
    int32_t x0, x1, y0, y1;
};

// The tiles a rectangle touches at all, cut to the grid, with upper bounds excluded. With
// 128-pixel tiles, x 100 and width 300 reach from 100 to 400 and give columns 0 to 3.
Range OuterRange(const ZRTileCacheRecord* cache, ZRGIntegerRectangle r)
{
    const int64_t ts = cache->tileSize;
    return Range{std::max(0, FloorDiv(r.x, ts)), std::min(cache->columns, CeilDiv(int64_t(r.x) + r.width, ts)),
                 std::max(0, FloorDiv(r.y, ts)), std::min(cache->rows, CeilDiv(int64_t(r.y) + r.height, ts))};
}

// The tiles a rectangle covers entirely. With 128-pixel tiles, x 100 and width 300 give columns 1
// and 2 only. A rectangle smaller than a tile can give a start beyond its end, which loops and
// InRange treat as empty.
Range InnerRange(const ZRTileCacheRecord* cache, ZRGIntegerRectangle r)
{
    const int64_t ts = cache->tileSize;
    return Range{std::max(0, CeilDiv(r.x, ts)), std::min(cache->columns, FloorDiv(int64_t(r.x) + r.width, ts)),
                 std::max(0, CeilDiv(r.y, ts)), std::min(cache->rows, FloorDiv(int64_t(r.y) + r.height, ts))};
}

bool InRange(const Range& range, int32_t column, int32_t row)
{
    return column >= range.x0 && column < range.x1 && row >= range.y0 && row < range.y1;
}

ZRGIntegerRectangle Intersect(ZRGIntegerRectangle a, ZRGIntegerRectangle b)
{
    // The edges are worked out in 64 bits because x plus width can pass the 32-bit range.
    // Rectangles that do not meet come out with width or height 0, which is what callers test for.
    int64_t x0 = std::max<int64_t>(a.x, b.x), y0 = std::max<int64_t>(a.y, b.y);
    int64_t x1 = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    int64_t y1 = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    return ZRGIntegerRectangle{int32_t(x0), int32_t(y0), uint32_t(std::max<int64_t>(0, x1 - x0)),
                               uint32_t(std::max<int64_t>(0, y1 - y0))};
}

// Any failure only clears the valid flag; nothing stays pending for the caller.
void Fail(ZRTileCacheRecord* cache)
{
    cache->flags &= uint8_t(~kFlagValid);
    ZRErrorReset();
}

bool IsValid(const ZRTileCacheRecord* cache)
{
    return (cache->flags & kFlagValid) != 0;
}

uint32_t TileBytes(const ZRTileCacheRecord* cache)
{
    return cache->tileSize * cache->tileSize * 4;
}

// Doubles the capacity until it fits, starting from first, so needing 5 with a capacity of 4 gives
// 8. The block may move, so references into the array must be taken again after a call. On failure
// the cache turns invalid and the array is left as it was.
template <typename T>
bool Grow(ZRTileCacheRecord* cache, T*& array, uint32_t& capacity, uint32_t needed, uint32_t first)
{
    if (needed <= capacity)
        return true;
    uint32_t size = capacity == 0 ? first : capacity;
    while (size < needed)
        size *= 2;
    void* block;
    if (!ZRMemoryReallocate(array, size_t(size) * sizeof(T), &block)) {
        Fail(cache);
        return false;
    }
    array = static_cast<T*>(block);
    // The new part has to be zero: a sprite slot counts as free because its render is null.
    std::memset(array + capacity, 0, size_t(size - capacity) * sizeof(T));
    capacity = size;
    return true;
}

bool Append(ZRTileCacheRecord* cache, IndexList& list, uint16_t entry, uint32_t first)
{
    if (!Grow(cache, list.entries, list.capacity, list.count + 1, first))
        return false;
    list.entries[list.count++] = entry;
    return true;
}

// --- Cell lists.

void Unlink(ZRTileCacheRecord* cache, CellList& list, uint16_t index)
{
    Cell& cell = cache->cells[index];
    if (cell.previous != 0)
        cache->cells[cell.previous].next = cell.next;
    else
        list.head = cell.next;
    if (cell.next != 0)
        cache->cells[cell.next].previous = cell.previous;
    else
        list.tail = cell.previous;
    cell.next = cell.previous = 0;
}

void PushHead(ZRTileCacheRecord* cache, CellList& list, uint16_t index)
{
    Cell& cell = cache->cells[index];
    cell.previous = 0;
    cell.next = list.head;
    if (list.head != 0)
        cache->cells[list.head].previous = index;
    else
        list.tail = index;
    list.head = index;
}

// The content is a handle to give back only when the cell is not solid; otherwise it is a colour
// and costs no bytes. Calling this on a cell that was never rendered, or twice, does nothing. The
// tile size must still be the one the tile was stored with, or usage goes wrong.
void ReleaseContent(ZRTileCacheRecord* cache, Cell& cell)
{
    if (cell.content != 0 && cell.isSolid == 0) {
        cache->usage -= TileBytes(cache);
        if (cache->compositor.DeallocateTile != nullptr)
            cache->compositor.DeallocateTile(cache->compositor.context, cell.content);
    }
    cell.content = 0;
    cell.isSolid = 0;
}

// Call this before unlinking a cell from the used list, because Unlink clears the link that is
// read here. If the marker stayed on a cell that moves to the head, cells used by this frame would
// lie behind it and could be evicted.
void AdvanceMarker(ZRTileCacheRecord* cache, uint16_t index)
{
    if (cache->frameMarker == index)
        cache->frameMarker = cache->cells[index].next;
}

// Returns a cleared cell at the head of the used list, and so in front of the marker, or 0 with
// the cache invalid. The cell array may move here, so a Cell reference taken earlier must not be
// used afterwards.
uint16_t Allocate(ZRTileCacheRecord* cache)
{
    // Cells are freed at the head and taken at the tail, so the one that has been free longest is
    // reused first. Its content was released before it got here, so clearing it below loses no
    // handle.
    uint16_t index = cache->free.tail;
    if (index != 0) {
        Unlink(cache, cache->free, index);
    } else {
        if (cache->nextCell + 1 >= kCellLimit) {
            Fail(cache);
            return 0;
        }
        // Slot 0 is never used, so index n needs n + 1 entries: with 4 entries, nextCell 4 asks
        // for 5 and the array grows to 8.
        if (!Grow(cache, cache->cells, cache->cellCapacity, cache->nextCell + 1, 4))
            return 0;
        index = uint16_t(cache->nextCell++);
    }
    cache->cells[index] = Cell{};
    PushHead(cache, cache->used, index);
    cache->statistics.cellsInUse++;
    return index;
}

// With used cells A, B, C and the marker at A, touching C gives C, A, B with the marker still at
// A. Touching A then moves the marker to B and gives A, C, B, which leaves only B open to
// eviction.
void Touch(ZRTileCacheRecord* cache, uint16_t index)
{
    AdvanceMarker(cache, index);
    Unlink(cache, cache->used, index);
    PushHead(cache, cache->used, index);
}

// The cell must have left its owner already.
void Discard(ZRTileCacheRecord* cache, uint16_t index)
{
    AdvanceMarker(cache, index);
    Unlink(cache, cache->used, index);
    PushHead(cache, cache->discarded, index);
}

void RemoveFromTileList(ZRTileCacheRecord* cache, TileList& list, uint16_t index)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < list.count; ++i)
        if (list.cells[i] != index)
            list.cells[kept++] = list.cells[i];
    list.count = kept;
    if (kept == 0) {
        ZRMemoryDeallocate(list.cells);
        list.cells = nullptr;
    }
    (void)cache;
}

// Unlike Discard, this takes the cell out of its owner itself and releases the tile at once. That
// is possible because callers evict only from the marker on, and the display list of this frame
// names none of those cells.
void Evict(ZRTileCacheRecord* cache, uint16_t index)
{
    Cell& cell = cache->cells[index];
    // Scenery layer ids start at 1, so a last id of 0 tells a sprite cell from a scenery cell.
    if (cell.last != 0) {
        if (cell.column < cache->columns && cell.row < cache->rows)
            RemoveFromTileList(cache, cache->tiles[cell.row * cache->columns + cell.column], index);
    } else if (cell.first != 0 && cell.first <= cache->spriteCapacity) {
        Sprite& sprite = cache->sprites[cell.first - 1];
        if (sprite.cells != nullptr && cell.column >= sprite.left && cell.column < sprite.right &&
            cell.row >= sprite.top && cell.row < sprite.bottom) {
            uint16_t& entry =
                sprite.cells[(cell.row - sprite.top) * (sprite.right - sprite.left) + (cell.column - sprite.left)];
            // The entry is cleared only if it still names this cell, so that another cell cached
            // at the same place is not lost.
            if (entry == index)
                entry = 0;
        }
    }
    ReleaseContent(cache, cell);
    AdvanceMarker(cache, index);
    Unlink(cache, cache->used, index);
    PushHead(cache, cache->free, index);
    cache->statistics.cellsInUse--;
}

// Evicts from the tail until one more tile fits the limit. Evicting a solid cell frees no bytes,
// so several may go for one tile. When the marker reaches 0, what is left belongs to this frame
// and the cache fails instead.
bool MakeRoom(ZRTileCacheRecord* cache)
{
    // The sum is taken in 64 bits so that it cannot wrap round and seem to fit under a high limit.
    while (uint64_t(cache->usage) + TileBytes(cache) > cache->limit) {
        if (cache->frameMarker == 0) {
            Fail(cache);
            return false;
        }
        Evict(cache, cache->used.tail);
    }
    return true;
}

// Moves every discarded cell to the free list, releasing its tile.
void ReleaseDiscarded(ZRTileCacheRecord* cache)
{
    while (cache->discarded.tail != 0) {
        uint16_t index = cache->discarded.tail;
        ReleaseContent(cache, cache->cells[index]);
        Unlink(cache, cache->discarded, index);
        PushHead(cache, cache->free, index);
        cache->statistics.cellsInUse--;
    }
}

// Cells that hold tiles of this compositor must be released first, while its DeallocateTile is
// still installed. Callers that replace the compositor therefore flush before this.
void ClearCompositor(ZRTileCacheRecord* cache)
{
    if (cache->compositor.Destroy != nullptr)
        cache->compositor.Destroy(cache->compositor.context);
    cache->compositor = ZRTileCacheCompositor{};
}

void InstallCompositor(ZRTileCacheRecord* cache)
{
    if (cache->compositorType == kZRTileCacheCompositorSoftware &&
        !ZRSoftwareCompositorInstall(cache, &cache->compositor))
        Fail(cache);
}

void FreeGrid(TileList* tiles, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        ZRMemoryDeallocate(tiles[i].cells);
    ZRMemoryDeallocate(tiles);
}

// --- Storing rendered tiles.

// Stores the tile at (tx, ty) tiles of a bitmap of the given width into the cell.
void StoreTile(ZRTileCacheRecord* cache, uint16_t index, const uint32_t* bitmap, uint32_t bitmapWidth, uint32_t tx,
               uint32_t ty)
{
    const uint32_t ts = cache->tileSize;
    const uint32_t* pixels = bitmap + size_t(ty) * ts * bitmapWidth + size_t(tx) * ts;
    uint32_t stride = bitmapWidth * 4;
    // The pixel test below reads one unbroken run of ts * ts pixels. A bitmap just one tile wide
    // already has that form; from a wider one the rows are gathered in the scratch tile.
    if (bitmapWidth != ts) {
        if (cache->scratch == nullptr) {
            void* block;
            if (!ZRMemoryAllocate(size_t(ts) * ts * 4, &block)) {
                Fail(cache);
                return;
            }
            cache->scratch = static_cast<uint32_t*>(block);
        }
        for (uint32_t y = 0; y < ts; ++y)
            std::memcpy(cache->scratch + size_t(y) * ts, pixels + size_t(y) * bitmapWidth, ts * 4);
        pixels = cache->scratch;
        stride = ts * 4;
    }
    // The AND and the OR of all pixels agree only if every pixel is the same. The top byte of the
    // AND is 255 only if every pixel has alpha 255. For the pixels FF000000 and FF0000FF the two
    // differ, so the tile is not solid, but its coverage is still 255.
    uint32_t all = 0xFFFFFFFF, any = 0;
    for (uint32_t i = 0; i < ts * ts; ++i) {
        all &= pixels[i];
        any |= pixels[i];
    }
    Cell& cell = cache->cells[index];
    cache->statistics.cellsRendered++;
    if (all == any) {
        cell.isSolid = 1;
        cell.coverage = uint8_t(all >> 24);
        cell.content = all;
        return;
    }
    // Room is made only after the solid test, since a solid cell needs none. The cell being stored
    // is in front of the marker and cannot be evicted by this.
    if (!MakeRoom(cache))
        return;
    cell.isSolid = 0;
    cell.coverage = (all >> 24) == 255 ? 255 : 127;
    uint64_t handle = 0;
    if (cache->compositor.AllocateTile == nullptr ||
        !cache->compositor.AllocateTile(cache->compositor.context, ts, pixels, stride, &handle)) {
        Fail(cache);
        return;
    }
    cache->cells[index].content = handle;
    // Usage is raised only once the compositor has taken the tile, so a failed store leaves the
    // count right.
    cache->usage += TileBytes(cache);
}

// A pixel buffer with a graphics context drawing into it, translated and clipped to a region.
struct RenderTarget {
    std::vector<uint32_t> pixels;
    ZRGContextRef gc = nullptr;
    // The destructor body runs before the members are destroyed, so the context is released while
    // the pixels it draws into still exist.
    ~RenderTarget() { ZRGContextRelease(gc); }
};

bool MakeTarget(ZRTileCacheRecord* cache, RenderTarget& target, ZRGRegionRef region, ZRGIntegerRectangle bounds)
{
    try {
        target.pixels.assign(size_t(bounds.width) * bounds.height, 0);
    } catch (const std::bad_alloc&) {
        Fail(cache);
        return false;
    }
    if (!ZRGContextCreateWithPixels(bounds.width, bounds.height, bounds.width * 4, target.pixels.data(), true,
                                    &target.gc)) {
        // Whatever a failed call left here must not be released by the destructor.
        target.gc = nullptr;
        Fail(cache);
        return false;
    }
    // Moves the corner of the bounds to the buffer's first pixel, so callbacks go on drawing in
    // their own coordinates. With bounds.x 256, a point at x 256 lands in column 0. The clip is
    // set after this, as the region is in those same coordinates.
    ZRGContextTranslateCTM(target.gc, -float(bounds.x), -float(bounds.y));
    ZRGContextClipToRegion(target.gc, region);
    return true;
}

bool RunCallback(ZRTileCacheRecord* cache, ZRTileCacheRenderCallback render, void* context, ZRGContextRef gc,
                 const ZRGIntegerRectangle& bounds)
{
    cache->statistics.callbacksRun++;
    // Several layers draw into one context in turn. Saving and restoring keeps a clip or transform
    // set by one callback from reaching the next.
    ZRGContextSave(gc);
    bool ok = render(context, gc, &bounds);
    ZRGContextRestore(gc);
    if (!ok)
        Fail(cache);
    return ok;
}

// Draws all new cells of one sprite with a single callback, then cuts the bitmap into tiles. All
// cells of the run must belong to the same sprite, since the id is read from the first one only.
void RenderSpriteRun(ZRTileCacheRecord* cache, const uint16_t* run, uint32_t count)
{
    const uint32_t ts = cache->tileSize;
    const uint16_t spriteId = cache->cells[run[0]].first;
    Sprite& sprite = cache->sprites[spriteId - 1];
    ZRGRegionRef region;
    if (!ZRGRegionCreate(&region)) {
        Fail(cache);
        return;
    }
    uint32_t minColumn = 255, minRow = 255;
    for (uint32_t i = 0; i < count; ++i) {
        const Cell& cell = cache->cells[run[i]];
        minColumn = std::min<uint32_t>(minColumn, cell.column);
        minRow = std::min<uint32_t>(minRow, cell.row);
        if (!ZRGRegionAddRect(region, ZRGIntegerRectangle{int32_t(ts * cell.column), int32_t(ts * cell.row), ts, ts})) {
            ZRGRegionDestroy(region);
            Fail(cache);
            return;
        }
    }
    // The region was built in grid pixels, and this brings it to the sprite's own coordinates.
    // With 128-pixel tiles and an origin of 16384, column 128 starts at 16384 and so at the
    // sprite's x 0.
    ZRGRegionOffset(region, -sprite.originX, -sprite.originY);
    ZRGIntegerRectangle bounds = ZRGRegionGetBounds(region);
    {
        RenderTarget target;
        if (MakeTarget(cache, target, region, bounds) &&
            RunCallback(cache, sprite.render, sprite.context, target.gc, bounds)) {
            for (uint32_t i = 0; i < count && IsValid(cache); ++i) {
                const uint16_t index = run[i];
                const Cell& cell = cache->cells[index];
                // A new cell enters the sprite's grid only here, after its callback has succeeded.
                // Until then the grid does not know it.
                if (cell.column >= sprite.left && cell.column < sprite.right && cell.row >= sprite.top &&
                    cell.row < sprite.bottom && sprite.cells != nullptr)
                    sprite.cells[(cell.row - sprite.top) * (sprite.right - sprite.left) + (cell.column - sprite.left)] =
                        index;
                StoreTile(cache, index, target.pixels.data(), bounds.width, cell.column - minColumn, cell.row - minRow);
            }
        }
    }
    ZRGRegionDestroy(region);
}

void RenderSpriteCells(ZRTileCacheRecord* cache)
{
    const IndexList& list = cache->spriteRender;
    uint32_t start = 0;
    while (start < list.count && IsValid(cache)) {
        uint32_t end = start + 1;
        // Cells of one sprite lie next to each other because RenderSprite adds them in one go.
        // Sprite ids 3, 3, 3, 7 give a run of three and a run of one.
        while (end < list.count && cache->cells[list.entries[end]].first == cache->cells[list.entries[start]].first)
            ++end;
        RenderSpriteRun(cache, list.entries + start, end - start);
        start = end;
    }
}

// Hands the cached cells of every grid tile this frame's ids and adds the new cells to their tiles.
void RekeyScenery(ZRTileCacheRecord* cache, std::vector<uint16_t>& fresh)
{
    // The same order as the grid walk below, so one cursor moving forward finds the new cells of
    // every tile.
    std::sort(fresh.begin(), fresh.end(), [cache](uint16_t a, uint16_t b) {
        const Cell &x = cache->cells[a], &y = cache->cells[b];
        return x.row != y.row ? x.row < y.row : x.column < y.column;
    });
    size_t next = 0;
    for (int32_t row = 0; row < cache->rows && IsValid(cache); ++row)
        for (int32_t column = 0; column < cache->columns && IsValid(cache); ++column) {
            TileList& list = cache->tiles[row * cache->columns + column];
            uint32_t kept = 0;
            for (uint32_t i = 0; i < list.count; ++i) {
                const uint16_t index = list.cells[i];
                Cell& cell = cache->cells[index];
                // Suppose a layer had id 3 last frame and comes back as 2. A cell keyed 3 to 3
                // becomes 2 to 2, and next frame it is found when that layer passes in id 2.
                const uint16_t first = cell.first < cache->layerMapCount ? cache->layerMap[cell.first] : 0;
                const uint16_t last = cell.last < cache->layerMapCount ? cache->layerMap[cell.last] : 0;
                // A span whose layers did not all come back can never be matched again.
                if (first == 0 || last == 0) {
                    Discard(cache, index);
                    continue;
                }
                cell.first = first;
                cell.last = last;
                list.cells[kept++] = index;
            }
            list.count = kept;
            size_t end = next;
            while (end < fresh.size() && cache->cells[fresh[end]].row == row &&
                   cache->cells[fresh[end]].column == column)
                ++end;
            if (end > next) {
                void* block;
                // Growing the list to its exact new length is enough, as new cells join a tile
                // only here, at most once a frame.
                if (!ZRMemoryReallocate(list.cells, (list.count + (end - next)) * sizeof(uint16_t), &block)) {
                    Fail(cache);
                    return;
                }
                list.cells = static_cast<uint16_t*>(block);
                for (size_t i = next; i < end; ++i)
                    list.cells[list.count++] = fresh[i];
            }
            if (list.count == 0) {
                ZRMemoryDeallocate(list.cells);
                list.cells = nullptr;
            }
            next = end;
        }
}

// Renders all new scenery cells in one pass from the back-most layer to the front, sharing one
// bitmap. A span's tile is cleared when the pass reaches its last id and stored when the pass has
// drawn its first id. Spans of one tile can therefore use the same pixels one after the other.
void RenderSceneryCells(ZRTileCacheRecord* cache)
{
    IndexList& list = cache->sceneryRender;
    if (list.count == 0) {
        // Cached cells need this frame's ids even when nothing is new; otherwise the next frame
        // would look them up under ids that have changed.
        std::vector<uint16_t> none;
        RekeyScenery(cache, none);
        return;
    }
    const uint32_t ts = cache->tileSize;
    std::vector<uint16_t> byFirst, byLast;
    try {
        byFirst.assign(list.entries, list.entries + list.count);
        byLast.assign(list.entries, list.entries + list.count);
    } catch (const std::bad_alloc&) {
        Fail(cache);
        return;
    }
    // Spans are finished in descending order of their first id, which is the order in which the
    // pass stores them.
    std::sort(byFirst.begin(), byFirst.end(),
              [cache](uint16_t a, uint16_t b) { return cache->cells[a].first > cache->cells[b].first; });
    // Taken from the back: the largest last id comes first.
    std::sort(byLast.begin(), byLast.end(),
              [cache](uint16_t a, uint16_t b) { return cache->cells[a].last < cache->cells[b].last; });

    ZRGRegionRef region;
    if (!ZRGRegionCreate(&region)) {
        Fail(cache);
        return;
    }
    int32_t minColumn = 255, minRow = 255, maxColumn = 0, maxRow = 0;
    // The region holds just the tiles to be rendered. The bitmap spans their bounding box, and the
    // clip keeps callbacks off the tiles in between.
    for (uint16_t index : byLast) {
        const Cell& cell = cache->cells[index];
        minColumn = std::min<int32_t>(minColumn, cell.column);
        minRow = std::min<int32_t>(minRow, cell.row);
        maxColumn = std::max<int32_t>(maxColumn, cell.column);
        maxRow = std::max<int32_t>(maxRow, cell.row);
        if (!ZRGRegionAddRect(region, ZRGIntegerRectangle{int32_t(ts * cell.column), int32_t(ts * cell.row), ts, ts})) {
            ZRGRegionDestroy(region);
            Fail(cache);
            return;
        }
    }
    const ZRGIntegerRectangle bounds = ZRGRegionGetBounds(region);
    const int32_t boxColumns = maxColumn - minColumn + 1;
    {
        // One byte for each tile of the bounding box: 0 not yet used, 1 span stored, 2 span open
        // and being drawn.
        std::vector<uint8_t> state;
        RenderTarget target;
        try {
            state.assign(size_t(boxColumns) * (maxRow - minRow + 1), 0);
        } catch (const std::bad_alloc&) {
            Fail(cache);
        }
        if (IsValid(cache) && MakeTarget(cache, target, region, bounds)) {
            uint32_t* pixels = target.pixels.data();
            auto tileState = [&](const Cell& cell) -> uint8_t& {
                return state[(cell.row - minRow) * boxColumns + (cell.column - minColumn)];
            };
            size_t front = 0;
            // For cells 1 to 2 and 3 to 4 on one tile, the pass starts at 4, clears the tile,
            // draws 4 and 3 and stores the second cell. It then goes on at 2, clears the tile
            // again, draws 2 and 1 and stores the first.
            uint32_t layer = cache->cells[byLast.back()].last;
            while (IsValid(cache)) {
                while (!byLast.empty() && cache->cells[byLast.back()].last == layer) {
                    const Cell& cell = cache->cells[byLast.back()];
                    byLast.pop_back();
                    uint8_t& s = tileState(cell);
                    if (s < 2) {
                        // The bitmap is not cleared as a whole: only tiles that start a span are.
                        uint32_t* p = pixels + size_t(cell.row - minRow) * ts * bounds.width +
                                      size_t(cell.column - minColumn) * ts;
                        for (uint32_t y = 0; y < ts; ++y)
                            std::memset(p + size_t(y) * bounds.width, 0, ts * 4);
                    }
                    s = 2;
                }
                // The next id at which a span opens. Layers are drawn down to just above it,
                // because that span's tile has to be cleared before its own last layer is drawn.
                // With no span left, the pass may run to id 1.
                const uint32_t stop = byLast.empty() ? 0 : cache->cells[byLast.back()].last;
                for (uint32_t id = layer; id > stop && IsValid(cache); --id) {
                    // Every cell has been stored, so the layers further forward need not be drawn.
                    if (front == byFirst.size())
                        break;
                    const FrameLayer& frameLayer = cache->frameLayers[id - 1];
                    if (!RunCallback(cache, frameLayer.render, frameLayer.context, target.gc, bounds))
                        break;
                    // Several cells can end at the same layer; all of them are complete once this
                    // callback has run.
                    while (front < byFirst.size() && cache->cells[byFirst[front]].first == id && IsValid(cache)) {
                        const Cell& cell = cache->cells[byFirst[front]];
                        StoreTile(cache, byFirst[front], pixels, bounds.width, cell.column - minColumn,
                                  cell.row - minRow);
                        tileState(cache->cells[byFirst[front]]) = 1;
                        ++front;
                    }
                }
                if (byLast.empty())
                    break;
                layer = stop;
            }
        }
    }
    ZRGRegionDestroy(region);
    if (IsValid(cache)) {
        std::vector<uint16_t> fresh(list.entries, list.entries + list.count);
        RekeyScenery(cache, fresh);
    }
}

// --- Recording a frame.

void EmitScenery(ZRTileCacheRecord* cache, int32_t column, int32_t row, FrameTile& tile, bool opaque)
{
    uint16_t found = 0;
    // Cached cells still have last frame's ids at this point, so the lookup goes by those. Both
    // ends must have existed last frame for a match.
    if (tile.firstPrevious != 0 && tile.lastPrevious != 0) {
        const TileList& list = cache->tiles[row * cache->columns + column];
        for (uint32_t i = 0; i < list.count; ++i) {
            const Cell& cell = cache->cells[list.cells[i]];
            if (cell.first == tile.firstPrevious && cell.last == tile.lastPrevious) {
                found = list.cells[i];
                break;
            }
        }
    }
    if (found != 0) {
        Touch(cache, found);
    } else {
        found = Allocate(cache);
        if (found == 0)
            return;
        Cell& cell = cache->cells[found];
        cell.first = tile.first;
        cell.last = tile.last;
        cell.column = uint8_t(column);
        cell.row = uint8_t(row);
        // A new cell has no pixels yet, so this is a provisional value until StoreTile sets the
        // real one. It is never 0, and so a new cell is put on the display list even if it turns
        // out to be transparent.
        cell.coverage = opaque ? 255 : 127;
        if (!Append(cache, cache->sceneryRender, found, 2))
            return;
    }
    const uint8_t coverage = cache->cells[found].coverage;
    if (coverage != 0 && !Append(cache, cache->display, found, 16))
        return;
    // A cached cell known to be opaque seals the tile even when the caller did not claim it.
    // Otherwise the tile starts an empty span for the scenery further back.
    tile = coverage == 255 ? FrameTile{0, kSealed, 0, 0} : FrameTile{};
}

bool IsSealed(const FrameTile& tile)
{
    return tile.first == 0 && tile.last == kSealed;
}

bool IsEmptySpan(const FrameTile& tile)
{
    return tile.first == 0 && tile.last == 0;
}

// Makes the sprite's cell array cover [x0, x1) x [y0, y1), shifting its grid when the range leaves
// 0 to 254; the range comes back moved by the shift.
bool CoverSprite(ZRTileCacheRecord* cache, Sprite& sprite, int32_t& x0, int32_t& x1, int32_t& y0, int32_t& y1)
{
    const int32_t oldWidth = sprite.right - sprite.left;
    if (sprite.cells != nullptr)
        for (int32_t r = sprite.top; r < sprite.bottom; ++r)
            for (int32_t c = sprite.left; c < sprite.right; ++c)
                if (sprite.cells[(r - sprite.top) * oldWidth + (c - sprite.left)] != 0) {
                    x0 = std::min(x0, c), x1 = std::max(x1, c + 1);
                    y0 = std::min(y0, r), y1 = std::max(y1, r + 1);
                }
    if (sprite.cells != nullptr && x0 == sprite.left && x1 == sprite.right && y0 == sprite.top && y1 == sprite.bottom)
        return true;
    // Moves a range back into 0 to 255 and returns the distance. From -2 to 3 becomes 0 to 5 with
    // a shift of 2; from 250 to 258 becomes 247 to 255 with a shift of -3. A range too long for
    // the grid is cut at the far side.
    auto shift = [](int32_t& lo, int32_t& hi) {
        int32_t d = 0;
        if (lo < 0) {
            d = -lo;
            lo = 0;
            hi = std::min(hi + d, 255);
        } else if (hi > 255) {
            d = 255 - hi;
            hi = 255;
            lo = std::max(lo + d, 0);
        }
        return d;
    };
    const int32_t dx = shift(x0, x1), dy = shift(y0, y1);
    const int32_t width = x1 - x0, height = y1 - y0;
    void* block;
    if (!ZRMemoryNew(size_t(std::max(width * height, 1)) * sizeof(uint16_t), &block)) {
        Fail(cache);
        return false;
    }
    auto* cells = static_cast<uint16_t*>(block);
    if (sprite.cells != nullptr)
        for (int32_t r = sprite.top; r < sprite.bottom; ++r)
            for (int32_t c = sprite.left; c < sprite.right; ++c) {
                const uint16_t index = sprite.cells[(r - sprite.top) * oldWidth + (c - sprite.left)];
                if (index == 0)
                    continue;
                const int32_t nc = c + dx, nr = r + dy;
                if (nc >= x0 && nc < x1 && nr >= y0 && nr < y1) {
                    // The cell has its own copy of its place, which Evict and the compositing walk
                    // use, so it must change together with the grid.
                    cache->cells[index].column = uint8_t(nc);
                    cache->cells[index].row = uint8_t(nr);
                    cells[(nr - y0) * width + (nc - x0)] = index;
                } else {
                    // The tile fell outside the 255 the grid can hold. It is not copied to the new
                    // array, so it has left its owner as Discard requires.
                    Discard(cache, index);
                }
            }
    ZRMemoryDelete(sprite.cells);
    sprite.cells = cells;
    sprite.left = uint8_t(x0), sprite.right = uint8_t(x1), sprite.top = uint8_t(y0), sprite.bottom = uint8_t(y1);
    sprite.originX += dx * int32_t(cache->tileSize);
    sprite.originY += dy * int32_t(cache->tileSize);
    // The caller's range is in old tile numbers.
    return true;
}

bool EmitSpriteTile(ZRTileCacheRecord* cache, uint16_t spriteId, Sprite& sprite, int32_t column, int32_t row,
                    bool opaque)
{
    // Takes the cached cell at this place of the sprite's grid or records a new one for
    // RenderSpriteCells. The column and row must already be in the grid as CoverSprite left it.
    uint16_t index = 0;
    if (column >= sprite.left && column < sprite.right && row >= sprite.top && row < sprite.bottom &&
        sprite.cells != nullptr)
        index = sprite.cells[(row - sprite.top) * (sprite.right - sprite.left) + (column - sprite.left)];
    if (index != 0) {
        Touch(cache, index);
    } else {
        index = Allocate(cache);
        if (index == 0)
            return false;
        Cell& cell = cache->cells[index];
        cell.first = spriteId;
        cell.last = 0;
        cell.column = uint8_t(column);
        cell.row = uint8_t(row);
        cell.coverage = opaque ? 255 : 127;
        if (!Append(cache, cache->spriteRender, index, 2))
            return false;
    }
    // A cell known to be fully transparent is touched, so it stays cached, but is left off the
    // display list.
    return cache->cells[index].coverage == 0 || Append(cache, cache->display, index, 16);
}

// Written after the sprite's cells because the list is read from its end: the reader meets the
// final 0 first, then the origin, clip and settings, and then the cells. Each 32-bit value takes
// two entries, high half first, so 70000 is stored as 1 and 4464.
void AppendHeader(ZRTileCacheRecord* cache, int32_t originX, int32_t originY, const ZRTileCacheLayer& layer)
{
    const uint32_t words[] = {
        (layer.opacity & 255) * 256 + (layer.ink & 255),
        uint32_t(layer.clipHeight) >> 16,
        uint32_t(layer.clipHeight) & 0xFFFF,
        uint32_t(layer.clipWidth) >> 16,
        uint32_t(layer.clipWidth) & 0xFFFF,
        uint32_t(layer.clipY) >> 16,
        uint32_t(layer.clipY) & 0xFFFF,
        uint32_t(layer.clipX) >> 16,
        uint32_t(layer.clipX) & 0xFFFF,
        uint32_t(originY) >> 16,
        uint32_t(originY) & 0xFFFF,
        uint32_t(originX) >> 16,
        uint32_t(originX) & 0xFFFF,
        0,
    };
    for (uint32_t word : words)
        if (!Append(cache, cache->display, uint16_t(word), 16))
            return;
}

// --- Compositing.

bool CompositeDisplayList(ZRTileCacheRecord* cache)
{
    const ZRTileCacheCompositor& c = cache->compositor;
    const uint16_t* entries = cache->display.entries;
    const int32_t ts = int32_t(cache->tileSize);
    int32_t originX = 0, originY = 0;
    bool inLayer = false;
    for (int64_t i = int64_t(cache->display.count) - 1; i >= 0; --i) {
        const uint16_t entry = entries[i];
        bool ok = true;
        if (entry != 0) {
            const Cell& cell = cache->cells[entry];
            const int32_t x = originX + ts * cell.column, y = originY + ts * cell.row;
            // A cell with neither a tile nor a visible colour draws nothing and is passed over
            // without an error.
            if (cell.isSolid == 0 && cell.content != 0) {
                if (c.CompositeTile != nullptr)
                    ok = c.CompositeTile(c.context, x, y, cell.content);
            } else if (cell.isSolid != 0 && cell.coverage != 0) {
                if (c.CompositeColor != nullptr)
                    ok = c.CompositeColor(c.context, x, y, uint32_t(cell.content));
            }
        } else if (inLayer) {
            inLayer = false;
            originX = originY = 0;
            if (c.EndLayer != nullptr)
                ok = c.EndLayer(c.context);
        } else {
            if (i < 13)
                return false;
            // Joins the two halves of a value k places before the 0. For k 1, the low half is at i
            // - 1 and the high half at i - 2, matching the order in which AppendHeader writes
            // them.
            auto word = [&](int64_t k) { return (uint32_t(entries[i - k - 1]) << 16) | entries[i - k]; };
            originX = int32_t(word(1));
            originY = int32_t(word(3));
            const int32_t clipX = int32_t(word(5)), clipY = int32_t(word(7));
            const int32_t clipWidth = int32_t(word(9)), clipHeight = int32_t(word(11));
            const uint16_t settings = entries[i - 13];
            // Skips the header, whose words may themselves be 0 or look like cell indexes and must
            // not be read as entries. The loop's own step then passes the 0.
            i -= 13;
            inLayer = true;
            if (c.BeginLayer != nullptr) {
                const ZRGIntegerRectangle clip{std::clamp(clipX, -32768, 32767), std::clamp(clipY, -32768, 32767),
                                               uint32_t(std::clamp(clipWidth, 0, 65535)),
                                               uint32_t(std::clamp(clipHeight, 0, 65535))};
                ok = c.BeginLayer(c.context, clip, settings >> 8, settings & 255);
            }
        }
        if (!ok)
            return false;
    }
    return true;
}

}  // namespace

// The tile size must not be 0, as the grid calculations divide by it. The cache starts with an
// empty viewport and no compositor, and any pending error is cleared on failure so that the result
// alone reports it.
bool ZRTileCacheCreate(uint32_t tileSize, uint32_t cacheLimit, ZRTileCacheRef* out)
{
    void* block;
    if (!ZRMemoryNew(sizeof(ZRTileCacheRecord), &block)) {
        ZRErrorReset();
        return false;
    }
    auto* cache = static_cast<ZRTileCacheRecord*>(block);
    // Only the fields that do not start at zero are set; the code relies on the rest of the new
    // record being zero.
    cache->flags = kFlagValid;
    cache->nextCell = 1;  // index 0 means no cell
    cache->tileSize = tileSize;
    cache->limit = cacheLimit;
    *out = cache;
    return true;
}

void ZRTileCacheDestroy(ZRTileCacheRef cache)
{
    if (cache == nullptr)
        return;
    // The flush comes first so that tiles go back to the compositor before it is destroyed. It
    // also frees the cell arrays of the sprites, which nothing below would do.
    ZRTileCacheFlush(cache);
    ClearCompositor(cache);
    FreeGrid(cache->tiles, cache->columns * cache->rows);
    ZRMemoryDeallocate(cache->sprites);
    ZRMemoryDeallocate(cache->cells);
    ZRMemoryDeallocate(cache->display.entries);
    ZRMemoryDeallocate(cache->layerMap);
    ZRMemoryDeallocate(cache->frameLayers);
    ZRMemoryDeallocate(cache->sceneryRender.entries);
    ZRMemoryDeallocate(cache->spriteRender.entries);
    ZRMemoryDeallocate(cache->frameTiles);
    ZRMemoryDeallocate(cache->scratch);
    ZRMemoryDelete(cache);
}

bool ZRTileCacheIsValid(ZRTileCacheRef cache)
{
    return IsValid(cache);
}

bool ZRTileCacheIsFlushed(ZRTileCacheRef cache)
{
    return (cache->flags & kFlagFlushed) != 0;
}

bool ZRTileCacheIsValidCompositorType(uint32_t type)
{
    return type == 0 || type == kZRTileCacheCompositorSoftware;
}

// The flush makes the cache valid again, so afterwards the cache is invalid only if installing the
// new compositor failed. Type 0 installs none.
void ZRTileCacheSetCompositorType(ZRTileCacheRef cache, uint32_t type)
{
    ZRTileCacheFlush(cache);
    ClearCompositor(cache);
    cache->compositorType = type;
    InstallCompositor(cache);
}

uint32_t ZRTileCacheGetCompositorType(ZRTileCacheRef cache)
{
    return cache->compositorType;
}

void ZRTileCacheSetCompositor(ZRTileCacheRef cache, const ZRTileCacheCompositor& compositor)
{
    ZRTileCacheFlush(cache);
    ClearCompositor(cache);
    cache->compositorType = 0;
    cache->compositor = compositor;
}

void ZRTileCacheActivate(ZRTileCacheRef cache)
{
    ClearCompositor(cache);
    cache->flags |= kFlagValid;
    InstallCompositor(cache);
}

void ZRTileCacheDeactivate(ZRTileCacheRef cache)
{
    ZRTileCacheFlush(cache);
    ClearCompositor(cache);
    // This has to follow the flush, which sets the valid flag.
    cache->flags &= uint8_t(~kFlagValid);
}

void ZRTileCacheSetCacheLimit(ZRTileCacheRef cache, uint32_t bytes)
{
    // Tiles already held may not fit the new limit, so everything is dropped. A limit at or above
    // the usage leaves the cached cells alone.
    if (bytes < cache->usage)
        ZRTileCacheFlush(cache);
    cache->limit = bytes;
}

uint32_t ZRTileCacheGetCacheLimit(ZRTileCacheRef cache)
{
    return cache->limit;
}

uint32_t ZRTileCacheGetCacheUsage(ZRTileCacheRef cache)
{
    return cache->usage;
}

void ZRTileCacheSetTileSize(ZRTileCacheRef cache, uint32_t tileSize)
{
    if (tileSize != cache->tileSize)
        ZRTileCacheFlush(cache);
    cache->tileSize = tileSize;
    const ZRGIntegerRectangle viewport = cache->viewport;
    // Setting an empty viewport first gets past the early return for an unchanged one, so the grid
    // is built again for the new tile size.
    ZRTileCacheSetViewport(cache, ZRGIntegerRectangle{0, 0, 0, 0});
    ZRTileCacheSetViewport(cache, viewport);
}

uint32_t ZRTileCacheGetTileSize(ZRTileCacheRef cache)
{
    return cache->tileSize;
}

// Builds a new tile grid and keeps cached scenery where it can. On an invalid cache it flushes
// first, which also makes the cache valid again.
void ZRTileCacheSetViewport(ZRTileCacheRef cache, ZRGIntegerRectangle viewport)
{
    if (!IsValid(cache))
        ZRTileCacheFlush(cache);
    const ZRGIntegerRectangle old = cache->viewport;
    if (viewport.x == old.x && viewport.y == old.y && viewport.width == old.width && viewport.height == old.height)
        return;
    const uint32_t ts = cache->tileSize;
    // Tile coordinates are 8 bits wide: a viewport beyond 255 tiles is cut there.
    const int32_t columns = int32_t(std::min<uint32_t>((viewport.width + ts - 1) / ts, 255));
    const int32_t rows = int32_t(std::min<uint32_t>((viewport.height + ts - 1) / ts, 255));
    void* block;
    if (!ZRMemoryNew(size_t(std::max(columns * rows, 1)) * sizeof(TileList), &block)) {
        Fail(cache);
        return;
    }
    auto* tiles = static_cast<TileList*>(block);
    if (viewport.x == old.x && viewport.y == old.y) {
        // Cells are kept only if the viewport's corner has not moved, and only for tiles that lay
        // wholly inside the old size. With a width of 650 and 128-pixel tiles, columns 0 to 4 are
        // kept and the partial column 5 is rendered anew.
        const int32_t keepRows = std::min<int32_t>(int32_t(old.height / ts), rows);
        const int32_t keepColumns = std::min<int32_t>(int32_t(old.width / ts), columns);
        for (int32_t r = 0; r < std::min(keepRows, cache->rows); ++r)
            for (int32_t c = 0; c < std::min(keepColumns, cache->columns); ++c) {
                tiles[r * columns + c] = cache->tiles[r * cache->columns + c];
                // Ownership of the array passes to the new grid. Clearing the old entry keeps the
                // loop below from discarding the cells that moved.
                cache->tiles[r * cache->columns + c] = TileList{};
            }
    }
    for (int32_t i = 0; i < cache->columns * cache->rows; ++i) {
        TileList& list = cache->tiles[i];
        for (uint32_t k = 0; k < list.count; ++k)
            Discard(cache, list.cells[k]);
        ZRMemoryDeallocate(list.cells);
        list = TileList{};
    }
    ZRMemoryDeallocate(cache->tiles);
    cache->tiles = tiles;
    cache->columns = columns;
    cache->rows = rows;
    cache->viewport = viewport;
}

ZRGIntegerRectangle ZRTileCacheGetViewport(ZRTileCacheRef cache)
{
    return cache->viewport;
}

// Drops every cell and sprite and makes the cache valid again, which is how it recovers from a
// failure. The cell array keeps its memory, and the compositor stays installed.
void ZRTileCacheFlush(ZRTileCacheRef cache)
{
    for (int32_t i = 0; i < cache->columns * cache->rows; ++i) {
        ZRMemoryDeallocate(cache->tiles[i].cells);
        cache->tiles[i] = TileList{};
    }
    for (uint32_t i = 0; i < cache->spriteCapacity; ++i) {
        ZRMemoryDelete(cache->sprites[i].cells);
        cache->sprites[i] = Sprite{};
    }
    // Tiles are released before the cells are cleared, or their handles would be lost. Free cells
    // in this range have no content and are passed over.
    for (uint32_t i = 1; i < cache->nextCell; ++i)
        ReleaseContent(cache, cache->cells[i]);
    if (cache->compositor.Purge != nullptr)
        cache->compositor.Purge(cache->compositor.context);
    if (cache->cells != nullptr)
        std::memset(cache->cells, 0, size_t(cache->cellCapacity) * sizeof(Cell));
    cache->nextCell = 1;
    cache->flags |= kFlagValid | kFlagFlushed;
    // The lists are reset as a whole, so cells need no unlinking one by one.
    cache->used = cache->discarded = cache->free = CellList{};
    cache->frameMarker = 0;
    cache->display.count = 0;
    cache->statistics.cellsInUse = 0;
}

// Evicts everything the current frame has not used. The cells of the current display list stay, so
// it can still be composited.
void ZRTileCacheCompact(ZRTileCacheRef cache)
{
    while (cache->frameMarker != 0)
        Evict(cache, cache->used.tail);
    if (cache->compositor.Purge != nullptr)
        cache->compositor.Purge(cache->compositor.context);
}

// Discards the cached scenery whose span takes in both ids, in the tiles the rectangle touches.
// Ids are those given out by the latest frame. Spans that hold only one of the two ids stay.
void ZRTileCacheInvalidateSceneryRange(ZRTileCacheRef cache, uint32_t first, uint32_t last, ZRGIntegerRectangle rect)
{
    if (!IsValid(cache))
        return;
    const Range range = OuterRange(cache, rect);
    for (int32_t row = range.y0; row < range.y1; ++row)
        for (int32_t column = range.x0; column < range.x1; ++column) {
            TileList& list = cache->tiles[row * cache->columns + column];
            uint32_t kept = 0;
            for (uint32_t i = 0; i < list.count; ++i) {
                const Cell& cell = cache->cells[list.cells[i]];
                if (cell.first <= first && cell.last >= last)
                    Discard(cache, list.cells[i]);
                else
                    list.cells[kept++] = list.cells[i];
            }
            list.count = kept;
            if (kept == 0) {
                ZRMemoryDeallocate(list.cells);
                list.cells = nullptr;
            }
        }
}

void ZRTileCacheInsertScenery(ZRTileCacheRef cache, uint32_t id, ZRGIntegerRectangle rect)
{
    // A new layer at id goes between id - 1 and id, so only spans that hold both are out of date.
    // Inserting at 4 drops a span 2 to 6 and keeps 1 to 3 and 4 to 6. At id 1 nothing lies in
    // front, so no span is split.
    if (id != 1)
        ZRTileCacheInvalidateSceneryRange(cache, id - 1, id, rect);
}

void ZRTileCacheRemoveScenery(ZRTileCacheRef cache, uint32_t id, ZRGIntegerRectangle rect)
{
    ZRTileCacheInvalidateSceneryRange(cache, id, id, rect);
}

void ZRTileCacheUpdateScenery(ZRTileCacheRef cache, uint32_t id, ZRGIntegerRectangle rect)
{
    ZRTileCacheInvalidateSceneryRange(cache, id, id, rect);
}

void ZRTileCacheMoveScenery(ZRTileCacheRef cache, uint32_t id, ZRGIntegerRectangle from, ZRGIntegerRectangle to)
{
    // The old place loses the spans that contain the layer; the new place loses those that reach
    // across id and id + 1.
    ZRTileCacheInvalidateSceneryRange(cache, id, id, from);
    if (id != 0)
        ZRTileCacheInvalidateSceneryRange(cache, id, id + 1, to);
}

namespace {

// The pointer is into the sprite array, which can move when RenderSprite adds a slot, so it must
// not be kept. After a flush it returns null until a frame has ended, as ids from before are void.
Sprite* FindSprite(ZRTileCacheRecord* cache, uint32_t id)
{
    if (!IsValid(cache) || ZRTileCacheIsFlushed(cache) || id == 0 || id > cache->spriteCapacity)
        return nullptr;
    Sprite* sprite = &cache->sprites[id - 1];
    return sprite->render != nullptr ? sprite : nullptr;
}

}  // namespace

void ZRTileCacheUpdateSprite(ZRTileCacheRef cache, uint32_t id, ZRGIntegerRectangle rect)
{
    Sprite* sprite = FindSprite(cache, id);
    if (sprite == nullptr || sprite->cells == nullptr)
        return;
    const int64_t ts = cache->tileSize;
    // The rectangle is in the sprite's own coordinates, and adding the origin brings it to the
    // grid. With an origin of 16384 and 128-pixel tiles, x 130 with width 10 runs from 16514 to
    // 16524 and gives column 129 only.
    const int32_t x0 = std::max<int32_t>(sprite->left, FloorDiv(int64_t(rect.x) + sprite->originX, ts));
    const int32_t x1 = std::min<int32_t>(sprite->right, CeilDiv(int64_t(rect.x) + rect.width + sprite->originX, ts));
    const int32_t y0 = std::max<int32_t>(sprite->top, FloorDiv(int64_t(rect.y) + sprite->originY, ts));
    const int32_t y1 = std::min<int32_t>(sprite->bottom, CeilDiv(int64_t(rect.y) + rect.height + sprite->originY, ts));
    const int32_t width = sprite->right - sprite->left;
    for (int32_t r = y0; r < y1; ++r)
        for (int32_t c = x0; c < x1; ++c) {
            uint16_t& entry = sprite->cells[(r - sprite->top) * width + (c - sprite->left)];
            if (entry != 0) {
                // Clearing the entry makes the next RenderSprite record a new cell here.
                Discard(cache, entry);
                entry = 0;
            }
        }
}

void ZRTileCacheRemoveSprite(ZRTileCacheRef cache, uint32_t id)
{
    Sprite* sprite = FindSprite(cache, id);
    if (sprite == nullptr)
        return;
    if (sprite->cells != nullptr) {
        const int32_t count = (sprite->right - sprite->left) * (sprite->bottom - sprite->top);
        for (int32_t i = 0; i < count; ++i)
            if (sprite->cells[i] != 0)
                Discard(cache, sprite->cells[i]);
        ZRMemoryDelete(sprite->cells);
    }
    // The slot is free for the next new sprite: a card whose controls come and go would otherwise
    // hold a slot for every sprite it ever had until the cache is flushed.
    *sprite = Sprite{};
}

void ZRTileCacheScrollSprite(ZRTileCacheRef cache, uint32_t id, int32_t dx, int32_t dy)
{
    if (Sprite* sprite = FindSprite(cache, id)) {
        // Moves the grid under the sprite, so cached tiles are shown shifted by the distance
        // without being rendered again. With an origin of 16384 and dx 20, the tile at column 128
        // then starts at the sprite's x 20 instead of 0.
        sprite->originX -= dx;
        sprite->originY -= dy;
    }
}

// Must come before the render calls, which do nothing without the tile array set up here. The
// order is BeginFrame, the layers from front to back, EndFrame, and then compositing as often as
// needed.
void ZRTileCacheBeginFrame(ZRTileCacheRef cache)
{
    if (!IsValid(cache))
        return;
    // The map starts empty each frame: a layer that does not come back must not keep the id an
    // older frame gave it.
    const uint32_t mapCount = cache->frameLayerCount + 1;
    // The size comes from the layer count of the last frame, which is reset further down, so that
    // every id given out then has an entry. Entry 0 stays 0 for new layers.
    void* block;
    if (!ZRMemoryReallocate(cache->layerMap, mapCount * sizeof(uint16_t), &block)) {
        Fail(cache);
        return;
    }
    cache->layerMap = static_cast<uint16_t*>(block);
    std::memset(cache->layerMap, 0, mapCount * sizeof(uint16_t));
    cache->layerMapCount = mapCount;
    ZRMemoryDeallocate(cache->frameTiles);
    cache->frameTiles = nullptr;
    if (!ZRMemoryNew(size_t(std::max(cache->columns * cache->rows, 1)) * sizeof(FrameTile), &block)) {
        Fail(cache);
        return;
    }
    cache->frameTiles = static_cast<FrameTile*>(block);
    ReleaseDiscarded(cache);
    cache->display.count = 0;
    cache->sceneryRender.count = 0;
    cache->spriteRender.count = 0;
    cache->frameLayerCount = 0;
    // No cell has been used by this frame yet, so all of them may be evicted. Cells that are
    // touched or allocated from now on go in front.
    cache->frameMarker = cache->used.head;
}

// Adds a scenery layer to the span of every tile it touches. Nothing is drawn yet: the callback
// and context are kept until EndFrame and must stay usable until then. The layer gets back the id
// that it has to pass in next frame.
void ZRTileCacheRenderScenery(ZRTileCacheRef cache, ZRTileCacheLayer* layer)
{
    if (!IsValid(cache) || cache->frameTiles == nullptr)
        return;
    if (ZRTileCacheIsFlushed(cache))
        layer->id = 0;
    if (cache->frameLayerCount + 1 >= kSealed) {
        Fail(cache);
        return;
    }
    if (!Grow(cache, cache->frameLayers, cache->frameLayerCapacity, cache->frameLayerCount + 1, 4))
        return;
    const uint16_t n = uint16_t(++cache->frameLayerCount);
    cache->frameLayers[n - 1] = FrameLayer{layer->render, layer->context};
    // An id the map cannot hold is treated as new, so that it never matches a cell.
    const uint16_t previous = layer->id < cache->layerMapCount ? uint16_t(layer->id) : 0;
    if (previous != 0)
        cache->layerMap[previous] = n;
    const ZRGIntegerRectangle rect{layer->x, layer->y, uint32_t(std::max(layer->width, 0)),
                                   uint32_t(std::max(layer->height, 0))};
    const Range outer = OuterRange(cache, rect);
    const Range inner = InnerRange(cache, rect);
    // Only a layer that is opaque at full opacity hides what is behind it, and only in tiles it
    // covers entirely. A tile it covers in part keeps collecting.
    const bool seals = layer->isOpaque && layer->opacity == 255;
    for (int32_t row = outer.y0; row < outer.y1 && IsValid(cache); ++row)
        for (int32_t column = outer.x0; column < outer.x1 && IsValid(cache); ++column) {
            FrameTile& tile = cache->frameTiles[row * cache->columns + column];
            if (IsSealed(tile))
                continue;
            // Layers arrive front to back, so the first one to reach an empty tile fixes the front
            // end of the span, and each later one moves the back end.
            if (IsEmptySpan(tile)) {
                tile.first = n;
                tile.firstPrevious = previous;
            }
            tile.last = n;
            tile.lastPrevious = previous;
            if (seals && InRange(inner, column, row))
                EmitScenery(cache, column, row, tile, true);
        }
    layer->id = n;
}

void ZRTileCacheRenderSprite(ZRTileCacheRef cache, ZRTileCacheLayer* layer)
{
    if (!IsValid(cache) || cache->frameTiles == nullptr)
        return;
    if (ZRTileCacheIsFlushed(cache) || layer->id > cache->spriteCapacity ||
        (layer->id != 0 && cache->sprites[layer->id - 1].render == nullptr))
        layer->id = 0;
    const int32_t ts = int32_t(cache->tileSize);
    if (layer->id == 0) {
        uint32_t slot = 0;
        while (slot < cache->spriteCapacity && cache->sprites[slot].render != nullptr)
            ++slot;
        if (slot == cache->spriteCapacity) {
            if (cache->spriteCapacity >= kSpriteLimit) {
                Fail(cache);
                return;
            }
            if (!Grow(cache, cache->sprites, cache->spriteCapacity, cache->spriteCapacity + 1, 4))
                return;
        }
        // Puts the sprite's corner well inside the 8-bit grid, at column and row 128, or 64 for
        // tiles of 256 pixels and up. Content that scrolls or grows to the left or up then has
        // tile numbers left to use.
        const int32_t origin = ts < 256 ? ts * 128 : ts * 64;
        cache->sprites[slot] = Sprite{layer->render, layer->context, origin, origin, 0, 0, 0, 0, nullptr};
        layer->id = slot + 1;
    }
    const uint16_t spriteId = uint16_t(layer->id);
    Sprite& sprite = cache->sprites[spriteId - 1];
    sprite.render = layer->render;
    sprite.context = layer->context;

    // The sprite is cut to its clip and to the viewport, so only the tiles that can be seen are
    // recorded. If nothing is left, the sprite still keeps its slot and its cached cells.
    ZRGIntegerRectangle visible{layer->x, layer->y, uint32_t(std::max(layer->width, 0)),
                                uint32_t(std::max(layer->height, 0))};
    visible =
        Intersect(visible, ZRGIntegerRectangle{layer->clipX, layer->clipY, uint32_t(std::max(layer->clipWidth, 0)),
                                               uint32_t(std::max(layer->clipHeight, 0))});
    visible = Intersect(visible, cache->viewport);
    if (visible.width == 0 || visible.height == 0)
        return;

    // The scenery in front of the sprite is closed off before the sprite's cells.
    const Range outer = OuterRange(cache, visible);
    for (int32_t row = outer.y0; row < outer.y1 && IsValid(cache); ++row)
        for (int32_t column = outer.x0; column < outer.x1 && IsValid(cache); ++column) {
            FrameTile& tile = cache->frameTiles[row * cache->columns + column];
            if (!IsEmptySpan(tile) && !IsSealed(tile))
                EmitScenery(cache, column, row, tile, false);
        }
    if (!IsValid(cache))
        return;

    // From screen to sprite grid: with the layer at x 300, an origin of 16384 and 128-pixel tiles,
    // 200 visible pixels run from 16384 to 16584 and give columns 128 and 129.
    int32_t x0 = FloorDiv(int64_t(visible.x) - layer->x + sprite.originX, ts);
    int32_t x1 = CeilDiv(int64_t(visible.x) + visible.width - layer->x + sprite.originX, ts);
    int32_t y0 = FloorDiv(int64_t(visible.y) - layer->y + sprite.originY, ts);
    int32_t y1 = CeilDiv(int64_t(visible.y) + visible.height - layer->y + sprite.originY, ts);
    const int32_t oldOriginX = sprite.originX, oldOriginY = sprite.originY;
    // CoverSprite gets copies because it widens the range to the cells already cached, while only
    // the visible tiles are to be emitted below.
    int32_t cx0 = x0, cx1 = x1, cy0 = y0, cy1 = y1;
    if (!CoverSprite(cache, sprite, cx0, cx1, cy0, cy1))
        return;
    // The origin moves by whole tiles, so this gives back the exact shift, which is then applied
    // to the range worked out before the call.
    const int32_t dx = (sprite.originX - oldOriginX) / ts, dy = (sprite.originY - oldOriginY) / ts;
    x0 = std::max<int32_t>(x0 + dx, sprite.left), x1 = std::min<int32_t>(x1 + dx, sprite.right);
    y0 = std::max<int32_t>(y0 + dy, sprite.top), y1 = std::min<int32_t>(y1 + dy, sprite.bottom);

    const bool opaque = layer->isOpaque;
    bool emitted = false;
    for (int32_t row = y0; row < y1 && IsValid(cache); ++row)
        for (int32_t column = x0; column < x1 && IsValid(cache); ++column) {
            const int64_t px = int64_t(layer->x) - sprite.originX + int64_t(ts) * column;
            const int64_t py = int64_t(layer->y) - sprite.originY + int64_t(ts) * row;
            // Sprite tiles need not line up with the grid, so one can lie across up to four grid
            // tiles. A tile at x 300 lies over columns 2 and 3 when tiles are 128 pixels wide; one
            // at 256 gives column 2 twice. The tile is skipped only if all of them are sealed.
            const int32_t columns[2] = {std::clamp(FloorDiv(px, ts), 0, cache->columns - 1),
                                        std::clamp(CeilDiv(px, ts), 0, cache->columns - 1)};
            const int32_t rows[2] = {std::clamp(FloorDiv(py, ts), 0, cache->rows - 1),
                                     std::clamp(CeilDiv(py, ts), 0, cache->rows - 1)};
            bool covered = true;
            for (int32_t r : rows)
                for (int32_t c : columns)
                    if (!IsSealed(cache->frameTiles[r * cache->columns + c]))
                        covered = false;
            if (covered)
                continue;
            if (!emitted) {
                // This 0 closes the layer when the list is read from its end. It is added only
                // with the first cell, so a sprite that is wholly covered leaves no trace on the
                // list.
                if (!Append(cache, cache->display, 0, 16))
                    return;
                emitted = true;
            }
            if (!EmitSpriteTile(cache, spriteId, sprite, column, row, opaque))
                return;
        }
    if (emitted && IsValid(cache))
        AppendHeader(cache, layer->x - sprite.originX, layer->y - sprite.originY, *layer);
    // The tiles are sealed only after the sprite's own cells are out; done earlier, the coverage
    // test above would hide the sprite itself.
    if (opaque && layer->opacity == 255) {
        const Range inner = InnerRange(cache, visible);
        for (int32_t row = inner.y0; row < inner.y1; ++row)
            for (int32_t column = inner.x0; column < inner.x1; ++column)
                cache->frameTiles[row * cache->columns + column] = FrameTile{0, kSealed, 0, 0};
    }
}

void ZRTileCacheEndFrame(ZRTileCacheRef cache)
{
    // Spans that are still open go with this array and are not drawn, so the back-most layer has
    // to be opaque and cover whole tiles for them to be closed. Render calls are ignored from here
    // until the next BeginFrame.
    ZRMemoryDeallocate(cache->frameTiles);
    cache->frameTiles = nullptr;
    const ZRTileCacheCompositor& c = cache->compositor;
    if (IsValid(cache) && c.BeginRender != nullptr && !c.BeginRender(c.context))
        Fail(cache);
    if (IsValid(cache))
        RenderSpriteCells(cache);
    if (IsValid(cache))
        RenderSceneryCells(cache);
    if (IsValid(cache) && c.EndRender != nullptr && !c.EndRender(c.context))
        Fail(cache);
    ZRMemoryDeallocate(cache->scratch);
    cache->scratch = nullptr;
    // From now on the ids that layers received in this frame are good again.
    cache->flags &= uint8_t(~kFlagFlushed);
}

// Draws the display list of the last frame and changes no cells, so it can be repeated for the
// same frame.
bool ZRTileCacheComposite(ZRTileCacheRef cache, ZRStackSurface* target, ZRGRegionRef dirty)
{
    const ZRTileCacheCompositor& c = cache->compositor;
    if (c.BeginFrame != nullptr && !c.BeginFrame(c.context, target, dirty))
        return false;
    if (!CompositeDisplayList(cache))
        return false;
    if (c.EndFrame != nullptr)
        c.EndFrame(c.context, target);
    return true;
}

// Composites the same display list between LockTarget and UnlockTarget instead of BeginFrame and
// EndFrame. A compositor that lacks either of the two cannot make snapshots, and the result is
// false.
bool ZRTileCacheSnapshot(ZRTileCacheRef cache, ZRGIntegerRectangle rect, ZRGImageRef* out)
{
    const ZRTileCacheCompositor& c = cache->compositor;
    if (c.LockTarget == nullptr || c.UnlockTarget == nullptr)
        return false;
    ZRGRaster raster{kZRGRasterFormatOpaque, rect.width, rect.height, rect.width * 4, nullptr};
    if (!ZRMemoryAllocate(size_t(raster.stride) * rect.height, &raster.pixels)) {
        ZRErrorReset();
        return false;
    }
    if (!c.LockTarget(c.context, rect, &raster) || !CompositeDisplayList(cache) ||
        !c.UnlockTarget(c.context, rect, &raster)) {
        ZRMemoryDeallocate(raster.pixels);
        return false;
    }
    // The image keeps a copy of its own.
    const bool made = ZRGImageCreateWithRaster(&raster, out);
    ZRMemoryDeallocate(raster.pixels);
    ZRErrorReset();
    return made;
}

ZRTileCacheStatistics ZRTileCacheGetStatistics(ZRTileCacheRef cache)
{
    return cache->statistics;
}
