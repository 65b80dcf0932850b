// Regions over pixman's 32-bit regions, which keep the banded, coalesced form the callers iterate.
// A rotated or skewed copy is rasterised without antialiasing, tile by tile so that no size of
// region needs one huge mask, and the covered pixels are read back as runs.
#include "graphics/region.h"

#include <algorithm>
#include <cairo.h>
#include <limits>
#include <new>
#include <vector>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "region_pixman.h"

// Wraps a pixman region in a heap record and builds rectangle, set and transform operations on it.
// Rectangles come in as origin and size, are turned into half-open corner boxes held inside the
// 32-bit range, and go out as origin and size again. Results of pixman calls that can fail pass
// through one check, which leaves an empty but usable region behind, so a record can be destroyed
// or reused after a failure. A transformed copy maps the rectangles directly while they stay
// axis-aligned, and otherwise goes through a Cairo mask.
struct ZRGRegionRecord {
    pixman_region32_t region;
};

namespace {

constexpr int kTileSize = 512;

// Callers add in 64 bits before calling this, so the sum cannot wrap before it is held at the
// range's end.
int32_t Clamp(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The right and bottom edges are exclusive: x 10 with width 5 gives 10 to 15. With x 2147483000
// and width 1000 the right edge is held at 2147483647, so the box is cut short instead of
// inverted.
pixman_box32_t Box(ZRGIntegerRectangle r)
{
    return pixman_box32_t{r.x, r.y, Clamp(int64_t{r.x} + r.width), Clamp(int64_t{r.y} + r.height)};
}

// A failed pixman operation leaves a broken region: empty it and report out of memory.
bool Checked(ZRGRegionRef region, pixman_bool_t succeeded)
{
    if (succeeded)
        return true;
    // The old contents are lost, but the fresh init keeps the record valid for later calls and for
    // its destruction.
    pixman_region32_fini(&region->region);
    pixman_region32_init(&region->region);
    return ZRErrorThrowOutOfMemory();
}

// The caller owns the new, empty region and releases it with ZRGRegionDestroy; on failure the out
// pointer is left unwritten.
bool NewRegion(ZRGRegionRef* out)
{
    void* block;
    if (!ZRMemoryAllocate(sizeof(ZRGRegionRecord), &block))
        return false;
    ZRGRegionRef region = new (block) ZRGRegionRecord();
    pixman_region32_init(&region->region);
    *out = region;
    return true;
}

bool SetBox(ZRGRegionRef region, pixman_box32_t box)
{
    // The init calls below overwrite the structure without freeing it, so its storage has to go
    // first.
    pixman_region32_fini(&region->region);
    // A box without area, such as one of width 0, becomes a plain empty region.
    if (box.x1 >= box.x2 || box.y1 >= box.y2) {
        pixman_region32_init(&region->region);
        return true;
    }
    pixman_region32_init_with_extents(&region->region, &box);
    return true;
}

// A box without area acts as the empty set: uniting leaves the region as it was, intersecting
// empties it.
bool CombineBox(ZRGRegionRef region, pixman_box32_t box, bool unite)
{
    pixman_region32_t other;
    if (box.x1 >= box.x2 || box.y1 >= box.y2)
        pixman_region32_init(&other);
    else
        pixman_region32_init_with_extents(&other, &box);
    pixman_bool_t succeeded = unite ? pixman_region32_union(&region->region, &region->region, &other)
                                    : pixman_region32_intersect(&region->region, &region->region, &other);
    pixman_region32_fini(&other);
    return Checked(region, succeeded);
}

// The pixels of one tile whose centres the transformed region's outline covers, as runs.
bool AddCoveredRuns(const pixman_region32_t* source, const cairo_matrix_t& matrix, int32_t left, int32_t top, int width,
                    int height, std::vector<pixman_box32_t>* runs)
{
    // Failure here needs no test of its own: a context created on a failed surface carries the
    // error, and the status check after the fill sees it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Cairo applies the transformation added last first, so points go through the matrix and are
    // then shifted to the tile. In a tile whose left is 512, device x 600 lands in column 88.
    cairo_translate(cr, -static_cast<double>(left), -static_cast<double>(top));
    cairo_transform(cr, &matrix);
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(source, &count);
    // Sizes are subtracted as doubles, since the width of a very wide box does not fit a signed
    // 32-bit integer.
    for (int i = 0; i < count; i++)
        cairo_rectangle(cr, boxes[i].x1, boxes[i].y1, double(boxes[i].x2) - boxes[i].x1,
                        double(boxes[i].y2) - boxes[i].y1);
    cairo_fill(cr);
    bool succeeded = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (succeeded)
        try {
            // Cairo requires a flush before the pixels are read directly.
            cairo_surface_flush(surface);
            const uint8_t* pixels = cairo_image_surface_get_data(surface);
            int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < height; y++) {
                // Rows are stepped by the stride, which may be larger than the width because Cairo
                // pads them.
                const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
                for (int x = 0; x < width;) {
                    if (row[x] == 0) {
                        x++;
                        continue;
                    }
                    int start = x;
                    while (x < width && row[x] != 0)
                        x++;
                    // A run is one pixel high and in device coordinates: columns 2 and 3 of row 3,
                    // in a tile at left 512 and top 0, give the box 514, 3, 516, 4.
                    runs->push_back({left + start, top + y, left + x, top + y + 1});
                }
            }
        } catch (const std::bad_alloc&) {
            // The exception stops here so that the surface is still destroyed below.
            succeeded = false;
        }
    cairo_surface_destroy(surface);
    return succeeded;
}

// The source must not be empty, which the caller checks. Until all tiles have succeeded the target
// is untouched, so an early return leaves it valid for the caller to destroy.
bool FillTransformed(ZRGRegionRef source, ZRGAffineTransform transform, ZRGRegionRef target)
{
    pixman_box32_t* extents = pixman_region32_extents(&source->region);
    ZRGRectangle bounds = ZRGRectangleApplyAffineTransform(
        ZRGRectangle{{float(extents->x1), float(extents->y1)},
                     {float(int64_t{extents->x2} - extents->x1), float(int64_t{extents->y2} - extents->y1)}},
        transform);
    ZRGDeviceRect device = ZRGDeviceRectFromRectangle(bounds);
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, transform.a, transform.b, transform.c, transform.d, transform.tx, transform.ty);
    std::vector<pixman_box32_t> runs;
    // The counters are 64-bit so that the step past the last tile cannot wrap. A span of 0 to 1100
    // is cut into tiles of 512, 512 and 76.
    for (int64_t top = device.top; top < device.bottom; top += kTileSize) {
        for (int64_t left = device.left; left < device.right; left += kTileSize) {
            int width = static_cast<int>(std::min<int64_t>(kTileSize, device.right - left));
            int height = static_cast<int>(std::min<int64_t>(kTileSize, device.bottom - top));
            if (!AddCoveredRuns(&source->region, matrix, static_cast<int32_t>(left), static_cast<int32_t>(top), width,
                                height, &runs))
                return ZRErrorThrowOutOfMemory();
        }
    }
    pixman_region32_fini(&target->region);
    // The runs arrive tile by tile, not in band order; pixman sorts and merges them here, joining
    // those that meet at tile edges. No runs at all gives an empty region.
    return Checked(target, pixman_region32_init_rects(&target->region, runs.data(), static_cast<int>(runs.size())));
}

}  // namespace

// The pointer is borrowed: it points into the record and must not be finished or kept past the
// region's destruction. The region must not be null.
const pixman_region32_t* ZRGRegionPeekPixmanRegion(ZRGRegionRef region)
{
    return &region->region;
}

bool ZRGRegionCreate(ZRGRegionRef* out)
{
    return NewRegion(out);
}

void ZRGRegionDestroy(ZRGRegionRef region)
{
    if (region == nullptr)
        return;
    // pixman's storage is released before the record that refers to it.
    pixman_region32_fini(&region->region);
    region->~ZRGRegionRecord();
    ZRMemoryDeallocate(region);
}

bool ZRGRegionCopy(ZRGRegionRef region, ZRGRegionRef* out)
{
    if (region == nullptr)
        return false;
    ZRGRegionRef copy;
    if (!NewRegion(&copy))
        return false;
    if (!Checked(copy, pixman_region32_copy(&copy->region, &region->region))) {
        ZRGRegionDestroy(copy);
        return false;
    }
    *out = copy;
    return true;
}

// The out pointer is written only on success, and a null region returns false.
bool ZRGRegionCopyWithTransform(ZRGRegionRef region, ZRGAffineTransform transform, ZRGRegionRef* out)
{
    if (region == nullptr)
        return false;
    ZRGRegionRef copy;
    if (!NewRegion(&copy))
        return false;
    bool succeeded = true;
    // Without b and c the transform only scales, flips and moves, so each rectangle stays a
    // rectangle and no mask is needed.
    if (transform.b == 0 && transform.c == 0) {
        int count = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&region->region, &count);
        for (int i = 0; i < count && succeeded; i++) {
            ZRGRectangle r = {{float(boxes[i].x1), float(boxes[i].y1)},
                              {float(int64_t{boxes[i].x2} - boxes[i].x1), float(int64_t{boxes[i].y2} - boxes[i].y1)}};
            ZRGIntegerRectangle mapped = ZRGRectangleGetIntegerBounds(ZRGRectangleApplyAffineTransform(r, transform));
            // The mapped rectangles are rounded to integers one by one and may then overlap, so
            // each is united instead of appended. A failed union empties the copy, and the loop
            // stops there so that no partial result is returned.
            succeeded = CombineBox(copy, Box(mapped), true);
        }
    } else if (pixman_region32_not_empty(&region->region)) {
        succeeded = FillTransformed(region, transform, copy);
    }
    if (!succeeded) {
        ZRGRegionDestroy(copy);
        return false;
    }
    *out = copy;
    return true;
}

bool ZRGRegionIsEmpty(ZRGRegionRef region)
{
    return region == nullptr || !pixman_region32_not_empty(&region->region);
}

ZRGIntegerRectangle ZRGRegionGetBounds(ZRGRegionRef region)
{
    if (ZRGRegionIsEmpty(region))
        return ZRGIntegerRectangle{0, 0, 0, 0};
    // The subtraction is done in 64 bits: a region from -2147483648 to 2147483647 is 4294967295
    // wide, which fits only the unsigned result.
    const pixman_box32_t* e = pixman_region32_extents(&region->region);
    return ZRGIntegerRectangle{e->x1, e->y1, static_cast<uint32_t>(int64_t{e->x2} - e->x1),
                               static_cast<uint32_t>(int64_t{e->y2} - e->y1)};
}

bool ZRGRegionSetEmpty(ZRGRegionRef region)
{
    if (region == nullptr)
        return false;
    pixman_region32_clear(&region->region);
    return true;
}

bool ZRGRegionSetRect(ZRGRegionRef region, ZRGIntegerRectangle rectangle)
{
    return region != nullptr && SetBox(region, Box(rectangle));
}

bool ZRGRegionSetRegion(ZRGRegionRef region, ZRGRegionRef other)
{
    if (region == nullptr || other == nullptr)
        return false;
    // When this fails the region ends up empty; its former contents are not restored.
    return Checked(region, pixman_region32_copy(&region->region, &other->region));
}

bool ZRGRegionAddRect(ZRGRegionRef region, ZRGIntegerRectangle rectangle)
{
    return region != nullptr && CombineBox(region, Box(rectangle), true);
}

bool ZRGRegionAddRegion(ZRGRegionRef region, ZRGRegionRef other)
{
    if (region == nullptr || other == nullptr)
        return false;
    return Checked(region, pixman_region32_union(&region->region, &region->region, &other->region));
}

bool ZRGRegionIntersectRect(ZRGRegionRef region, ZRGIntegerRectangle rectangle)
{
    return region != nullptr && CombineBox(region, Box(rectangle), false);
}

bool ZRGRegionIntersectRegion(ZRGRegionRef region, ZRGRegionRef other)
{
    if (region == nullptr || other == nullptr)
        return false;
    return Checked(region, pixman_region32_intersect(&region->region, &region->region, &other->region));
}

// Rectangles pushed past the coordinate range are cut or dropped, so moving back by the opposite
// offset may not restore the region.
bool ZRGRegionOffset(ZRGRegionRef region, int32_t dx, int32_t dy)
{
    if (region == nullptr)
        return false;
    const pixman_box32_t* e = pixman_region32_extents(&region->region);
    // The extents enclose all the rectangles, so testing these four sums covers every one of them.
    if (int64_t{e->x1} + dx >= INT32_MIN && int64_t{e->x2} + dx <= INT32_MAX && int64_t{e->y1} + dy >= INT32_MIN &&
        int64_t{e->y2} + dy <= INT32_MAX) {
        pixman_region32_translate(&region->region, dx, dy);
        return true;
    }
    // pixman adds in 32 bits, so a move past the ends of the range would wrap: the rectangles are
    // moved here and cut at the ends instead.
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region->region, &count);
    std::vector<pixman_box32_t> moved;
    try {
        // Reserving up front means the loop below cannot throw halfway.
        moved.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return Checked(region, false);
    }
    for (int i = 0; i < count; i++) {
        // A box from x 2147483600 to 2147483640 moved by 40 keeps only 2147483640 to 2147483647.
        // Moved by 100, both edges land on 2147483647 and the test below drops it.
        const pixman_box32_t box = {Clamp(int64_t{boxes[i].x1} + dx), Clamp(int64_t{boxes[i].y1} + dy),
                                    Clamp(int64_t{boxes[i].x2} + dx), Clamp(int64_t{boxes[i].y2} + dy)};
        if (box.x1 < box.x2 && box.y1 < box.y2)
            moved.push_back(box);
    }
    // The boxes being read belong to this region, so it can be finished only once they have been
    // copied.
    pixman_region32_fini(&region->region);
    return Checked(region, pixman_region32_init_rects(&region->region, moved.data(), static_cast<int>(moved.size())));
}

// Returns false as soon as the callback does, and also for a null region; an empty region returns
// true without a call. The callback must not change the region, because the rectangles are read
// from its own storage.
bool ZRGRegionIterate(ZRGRegionRef region, ZRGRegionIterateCallback callback, void* context)
{
    if (region == nullptr)
        return false;
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&region->region, &count);
    for (int i = 0; i < count; i++) {
        ZRGIntegerRectangle r = {boxes[i].x1, boxes[i].y1, static_cast<uint32_t>(int64_t{boxes[i].x2} - boxes[i].x1),
                                 static_cast<uint32_t>(int64_t{boxes[i].y2} - boxes[i].y1)};
        if (!callback(context, r))
            return false;
    }
    return true;
}
