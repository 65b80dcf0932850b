// The bucket's flood fill by spans. Each pending entry is a row and a run of columns known to hold
// the key; taking one, the run is widened to its full span, marked, and the rows above and below
// are scanned under it for new runs. A marked pixel is never taken again, so every pixel is looked
// at a bounded number of times and the pending list grows only with the region's raggedness.
#include "images/paint_fill.h"

#include <new>
#include <vector>

#include "foundation/error.h"
#include "images/image_bitmap.h"

namespace {

struct Seed {
    int32_t x;
    int32_t y;
};

}  // namespace

bool ZRPaintFillSpans(const ZRImageBitmap* bitmap, uint32_t key, uint8_t* mask, uint32_t maskStride, int32_t x,
                      int32_t y)
{
    const int32_t width = int32_t(bitmap->width), height = int32_t(bitmap->height);
    if (x < 0 || y < 0 || x >= width || y >= height || ZRImageBitmapGetPixel(*bitmap, uint32_t(x), uint32_t(y)) != key)
        return true;
    auto marked = [&](int32_t px, int32_t py) { return mask[size_t(py) * maskStride + size_t(px)] != 0; };
    auto matches = [&](int32_t px, int32_t py) {
        return ZRImageBitmapRow(bitmap, uint32_t(py))[px] == key && !marked(px, py);
    };
    try {
        std::vector<Seed> pending{{x, y}};
        while (!pending.empty()) {
            const Seed seed = pending.back();
            pending.pop_back();
            if (!matches(seed.x, seed.y))
                continue;
            int32_t left = seed.x, right = seed.x;
            while (left > 0 && matches(left - 1, seed.y))
                --left;
            while (right + 1 < width && matches(right + 1, seed.y))
                ++right;
            uint8_t* row = mask + size_t(seed.y) * maskStride;
            for (int32_t i = left; i <= right; ++i)
                row[i] = 255;
            for (const int32_t next : {seed.y - 1, seed.y + 1}) {
                if (next < 0 || next >= height)
                    continue;
                bool inRun = false;
                for (int32_t i = left; i <= right; ++i) {
                    const bool hit = matches(i, next);
                    if (hit && !inRun)
                        pending.push_back({i, next});
                    inRun = hit;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        ZRErrorThrowOutOfMemory();
        return false;
    }
    return true;
}
