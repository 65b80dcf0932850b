// Colour quantisation. The nearest-colour search abandons an entry as soon as its partial distance
// is no better than the best so far; error diffusion keeps two rolling rows of accumulators; median
// cut sorts and merges the samples once and splits boxes in place in the sample array.
#include "images/image_quantize.h"

#include <algorithm>
#include <cstring>

#include "images/image_bitmap.h"
#include "image_loader_private.h"
#include "objects/color.h"
#include "runtime/ui_context.h"

namespace {

// Channel differences lie within -255 to 255, so a square is at most 65025 and the sum of three at
// most 195075, far from overflowing.
inline uint32_t Square(int32_t d)
{
    return uint32_t(d * d);
}

// At first one sample stands for one pixel with count 1. After merging, one sample stands for one
// distinct colour and count says how many pixels have it.
struct Sample {
    uint8_t channel[3];  // red, green, blue
    uint8_t unused;
    uint32_t count;
};

// A box is the run of samples from first up to last. Its count is in pixels, not samples, so a
// common colour weighs more than a rare one.
struct Box {
    uint32_t count;
    uint32_t start;
    uint32_t first;
    uint32_t last;  // one past the last sample
    uint8_t minimum[3];
    uint8_t maximum[3];
    uint32_t longest;
    uint32_t axis;
    // The product of (side + 1) over the channels: 1 for a box of a single colour, at most 256 *
    // 256 * 256.
    uint64_t volume;
};

// Works from first and last alone and leaves start as it is. The run must hold at least one
// sample, since the minimum starts at 255 and the maximum at 0 and their difference is meaningless
// until a sample has narrowed them.
void MeasureBox(const Sample* samples, Box* box)
{
    box->count = 0;
    for (int c = 0; c < 3; ++c) {
        box->minimum[c] = 255;
        box->maximum[c] = 0;
    }
    for (uint32_t i = box->first; i < box->last; ++i) {
        box->count += samples[i].count;
        for (int c = 0; c < 3; ++c) {
            box->minimum[c] = std::min(box->minimum[c], samples[i].channel[c]);
            box->maximum[c] = std::max(box->maximum[c], samples[i].channel[c]);
        }
    }
    box->longest = 0;
    box->axis = 0;
    box->volume = 1;
    for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t side = uint32_t(box->maximum[c] - box->minimum[c]);
        // The comparison is strict, so on equal sides the earlier channel stays the axis: red
        // before green before blue.
        if (side > box->longest) {
            box->longest = side;
            box->axis = c;
        }
        // Adding 1 keeps a flat channel from zeroing the product: sides of 3, 0 and 7 give 4 * 1 *
        // 8 = 32.
        box->volume *= side + 1;
    }
}

// The pixel count is scaled to 0..255 against the larger count of the two boxes being compared,
// then weighted by volume. A count of 50 against 200 gives 63, and with a volume of 1000 the
// result is 63000 >> 8 = 246. A priority has meaning only beside another one computed with the
// same largest.
uint64_t Priority(const Box& box, uint32_t largest)
{
    return ((uint64_t(box.count) * 255 / largest) * box.volume) >> 8;
}

// The box lists of the median cut: the to-split list in priority order and the done list, whose
// boxes each go to the front.
struct BoxLists {
    // Both arrays belong to the caller, which must give each room for one more box than the
    // palette has entries; Place does not check.
    Box* toSplit;
    uint32_t toSplitCount = 0;
    Box* done;
    uint32_t doneCount = 0;

    void Place(const Box& box)
    {
        // A volume of 1 is a single colour, which cannot be split. The last pass of the median cut
        // sets 0 to send a box here whatever its size.
        if (box.volume <= 1) {
            std::memmove(done + 1, done, doneCount * sizeof(Box));
            done[0] = box;
            ++doneCount;
            return;
        }
        uint32_t at = 0;
        // Each comparison computes both priorities anew, because the scale depends on the pair. On
        // a tie the new box goes in front of the one already there.
        for (; at < toSplitCount; ++at) {
            const uint32_t largest = std::max(box.count, toSplit[at].count);
            if (Priority(toSplit[at], largest) <= Priority(box, largest))
                break;
        }
        std::memmove(toSplit + at + 1, toSplit + at, (toSplitCount - at) * sizeof(Box));
        toSplit[at] = box;
        ++toSplitCount;
    }
};

// Only the box's own run is reordered, so the runs of other boxes stay valid. Both halves come out
// non-empty as long as the box is longer than 0 along its axis, which holds for a box from the
// to-split list.
void SplitBox(Sample* samples, const Box& box, Box* lower, Box* upper)
{
    const uint32_t axis = box.axis;
    // A stable sort keeps samples of equal channel value in their earlier order, so the palette
    // does not depend on how the library sorts.
    std::stable_sort(samples + box.first, samples + box.last,
                     [axis](const Sample& a, const Sample& b) { return a.channel[axis] < b.channel[axis]; });
    // The median is taken over pixels, not samples. With counts 3, 4 and 3 the rank is (10 - 1) /
    // 2 = 4; the running sum goes 3, then 7, so the second sample is the median.
    const uint32_t rank = (box.count - 1) / 2;
    uint32_t running = 0;
    uint32_t median = box.first;
    for (; median < box.last; ++median) {
        running += samples[median].count;
        if (running > rank)
            break;
    }
    const uint32_t lo = box.minimum[axis], hi = box.maximum[axis], m = samples[median].channel[axis];
    // The cut falls in the middle of the longer side of the median. For lo 10, m 50 and hi 200 it
    // is (200 + 50) / 2 = 125; for lo 0, m 90 and hi 100 it is 45. When m equals hi the lower side
    // is chosen, which leaves m itself for the upper box.
    const uint32_t threshold = hi - m < m - lo ? (m + lo) / 2 : (hi + m) / 2;
    uint32_t split = box.first;
    // The run is sorted along the axis, so the first value above the threshold ends the lower box.
    // A value equal to the threshold goes to the lower box.
    while (split < box.last && samples[split].channel[axis] <= threshold)
        ++split;
    *lower = {};
    lower->first = box.first;
    lower->last = split;
    lower->start = box.start;
    MeasureBox(samples, lower);
    *upper = {};
    upper->first = split;
    upper->last = box.last;
    upper->start = box.start + lower->count;
    MeasureBox(samples, upper);
}

// Adds weight sixteenths of the error. The 8 rounds, but integer division cuts towards zero, so
// signs differ: an error of 10 with weight 7 gives 78 / 16 = 4, and -10 gives -62 / 16 = -3.
inline void DiffuseTo(int32_t* accumulator, int32_t error, int32_t weight)
{
    *accumulator += (error * weight + 8) / 16;
}

// The nearest entry to a colour among the entries that entry(0) .. entry(count - 1) give, in that
// order: an entry is abandoned as soon as its partial distance is no better than the best so far,
// so the first of equally near entries wins, and a distance of 0 ends the search.
template <typename Entry>
uint32_t ClosestOf(uint32_t color, const ZRImagePaletteEntry* palette, uint32_t count, Entry entry)
{
    // The top byte of the colour is ignored. Palette channels have 16 bits, and only their high
    // byte is compared.
    const int32_t red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
    uint32_t best = 0;
    uint32_t bestDistance = UINT32_MAX;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t i = entry(k);
        uint32_t distance = Square(red - (palette[i].red >> 8));
        // If the best distance so far is 400, an entry 30 away in red already has 900 and is
        // dropped without looking at green or blue.
        if (distance >= bestDistance)
            continue;
        distance += Square(green - (palette[i].green >> 8));
        if (distance >= bestDistance)
            continue;
        distance += Square(blue - (palette[i].blue >> 8));
        if (distance >= bestDistance)
            continue;
        best = i;
        bestDistance = distance;
        if (distance == 0)
            break;
    }
    // The result is a palette index, not a position in the entry sequence. With a count of 0 it is
    // 0.
    return best;
}

// The answers of the nearest-colour search for one palette (at most 256 entries), remembered by
// colour in a direct-mapped table: pictures repeat their colours, and a remembered answer is the
// search's own answer. A colour not remembered is searched only among the candidates of its cell of
// the colour cube (16 levels a side): the entries whose nearest point of the cell is no farther
// than the nearest of the entries' farthest points. Every entry that can be nearest to a colour of
// the cell, ties included, is a candidate, and candidates keep index order, so the answer is the
// full search's. A cell's candidates are found when a colour first falls in it.
class ClosestCache {
public:
    // Must stay a power of two, because the slot is picked by masking with kSlots - 1.
    static constexpr uint32_t kSlots = 4096;

    // Keeps the palette pointer, not a copy, so the palette must outlive the cache and stay
    // unchanged while answers are remembered.
    ClosestCache(const ZRImagePaletteEntry* palette, uint32_t count) : m_palette(palette), m_count(count)
    {
        for (Slot& slot : m_slots)
            slot.color = kEmpty;
    }

    // The top byte of rgb must be clear, both for the empty mark and for the comparison with a
    // remembered colour to work.
    uint32_t Closest(uint32_t rgb)
    {
        // The upper 12 bits are folded onto the lower 12: 0x123456 gives 0x456 ^ 0x123 = 0x575.
        // Colours that share a slot overwrite each other, which costs another search but never
        // changes an answer.
        Slot& slot = m_slots[(rgb ^ (rgb >> 12)) & (kSlots - 1)];
        if (slot.color != rgb) {
            slot.color = rgb;
            slot.index = Search(rgb);
        }
        return slot.index;
    }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // no 24-bit colour has it
    static constexpr uint32_t kCellShift = 4;
    static constexpr uint32_t kCells = 1u << (3 * (8 - kCellShift));

    struct Slot {
        uint32_t color;
        uint32_t index;
    };

    uint32_t Search(uint32_t rgb)
    {
        // The cell number is made of the top four bits of red, green and blue: 0x123456 has 1, 3
        // and 5, so its cell is 0x135.
        const uint32_t cell = ((rgb >> 16) & 0xFF) >> kCellShift << (2 * (8 - kCellShift)) |
                              ((rgb >> 8) & 0xFF) >> kCellShift << (8 - kCellShift) | (rgb & 0xFF) >> kCellShift;
        if (m_cellSizes[cell] == 0)
            FindCandidates(cell);
        const uint8_t* candidates = m_candidates[cell];
        // The stored size is one too high, hence the minus 1. The lambda turns a position in the
        // candidate list into a palette index, which is what the search returns.
        return ClosestOf(rgb, m_palette, m_cellSizes[cell] - 1u, [candidates](uint32_t k) { return candidates[k]; });
    }

    void FindCandidates(uint32_t cell)
    {
        constexpr uint32_t kSide = 1u << kCellShift, kCellsPerAxis = 1u << (8 - kCellShift);
        // Undoes the numbering in Search to get the cell's lowest corner. Cell 0x135 starts at red
        // 16, green 48 and blue 80 and spans 16 values on each axis.
        const int32_t low[3] = {int32_t(cell / (kCellsPerAxis * kCellsPerAxis) * kSide),
                                int32_t(cell / kCellsPerAxis % kCellsPerAxis * kSide),
                                int32_t(cell % kCellsPerAxis * kSide)};
        uint32_t nearest[256];
        uint32_t bound = UINT32_MAX;
        for (uint32_t i = 0; i < m_count; ++i) {
            const int32_t channel[3] = {m_palette[i].red >> 8, m_palette[i].green >> 8, m_palette[i].blue >> 8};
            uint32_t near = 0, far = 0;
            for (int c = 0; c < 3; ++c) {
                const int32_t lo = low[c], hi = low[c] + int32_t(kSide) - 1, p = channel[c];
                // Inside the cell's range an axis adds nothing to near, while far takes the more
                // distant end. For an entry at 40 and a range of 16 to 31, near gains 81 and far
                // gains 576.
                near += p < lo ? Square(lo - p) : p > hi ? Square(p - hi) : 0;
                far += std::max(Square(lo - p), Square(hi - p));
            }
            nearest[i] = near;
            // The entry with the smallest far is within this distance of every colour in the cell,
            // so an entry whose nearest distance is greater can neither win nor tie there.
            bound = std::min(bound, far);
        }
        uint32_t size = 0;
        for (uint32_t i = 0; i < m_count; ++i)
            if (nearest[i] <= bound)
                m_candidates[cell][size++] = uint8_t(i);
        // The entry that set the bound passes its own test, so a palette that is not empty gives
        // at least one candidate. All 256 entries can pass, and 257 would not fit in a byte.
        m_cellSizes[cell] = uint16_t(size + 1);
    }

    const ZRImagePaletteEntry* m_palette;
    uint32_t m_count;
    Slot m_slots[kSlots];
    uint16_t m_cellSizes[kCells];  // candidates + 1; 0 until found (the record starts zeroed)
    // One byte per candidate is enough for indices up to 255, yet the table alone takes 4096 * 256
    // bytes, about a megabyte, so the object belongs on the heap and not on the stack.
    uint8_t m_candidates[kCells][256];
};

}  // namespace

// Writes 216 entries, six levels per channel, from white down to black with blue changing fastest;
// the array must have that much room. Multiplying by 257 repeats the byte, so 51 becomes 0x3333
// and its high byte is 51 again.
uint32_t ZRImageWebPalette(ZRImagePaletteEntry* palette)
{
    uint32_t n = 0;
    for (int red = 255; red >= 0; red -= 51)
        for (int green = 255; green >= 0; green -= 51)
            for (int blue = 255; blue >= 0; blue -= 51)
                palette[n++] = {uint16_t(red * 257), uint16_t(green * 257), uint16_t(blue * 257)};
    return n;
}

// Searches the whole palette on each call without a cache, so it suits single lookups.
uint32_t ZRImagePaletteClosest(uint32_t color, const ZRImagePaletteEntry* palette, uint32_t count)
{
    return ClosestOf(color, palette, count, [](uint32_t k) { return k; });
}

// Fills exactly n entries, with black where the picture has fewer colours. Fully transparent
// pixels do not count, while partly transparent ones count with their stored colour.
bool ZRImageBitmapMedianCut(const ZRImageBitmap* bitmap, uint32_t n, ZRImagePaletteEntry* palette)
{
    ZRImageScratch<Sample> samples;
    // In the worst case each pixel gives a sample. The product is formed in 64 bits so that large
    // sizes do not wrap before Allocate checks them.
    if (!samples.Allocate(uint64_t(bitmap->width) * bitmap->height))
        return false;
    uint32_t sampleCount = 0;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            if ((row[x] >> 24) != 0)
                samples[sampleCount++] = {{uint8_t(row[x] >> 16), uint8_t(row[x] >> 8), uint8_t(row[x])}, 0, 1};
    }
    if (sampleCount >= 2) {
        const auto key = [](const Sample& s) {
            return uint32_t(s.channel[0]) + uint32_t(s.channel[1]) * 256 + uint32_t(s.channel[2]) * 65536;
        };
        // Sorting brings equal colours together, so merging needs to look only at the last sample
        // kept. At this point samples with equal keys are identical, so their order does not
        // matter.
        std::sort(samples.Get(), samples.Get() + sampleCount,
                  [&key](const Sample& a, const Sample& b) { return key(a) < key(b); });
        uint32_t merged = 0;
        for (uint32_t i = 0; i < sampleCount; ++i) {
            if (merged > 0 && key(samples[merged - 1]) == key(samples[i]))
                samples[merged - 1].count += samples[i].count;
            else
                samples[merged++] = samples[i];
        }
        sampleCount = merged;
    }
    for (uint32_t i = 0; i < n; ++i)
        palette[i] = {0, 0, 0};
    // With no more distinct colours than entries the palette is exact and nothing has to be split.
    if (sampleCount <= n) {
        for (uint32_t i = 0; i < sampleCount; ++i)
            palette[i] = {uint16_t(samples[i].channel[0] * 257), uint16_t(samples[i].channel[1] * 257),
                          uint16_t(samples[i].channel[2] * 257)};
        return true;
    }
    ZRImageScratch<Box> toSplit, done;
    // A split removes one box and adds two, so the lists together hold at most n boxes. The extra
    // element leaves room for the first box even when n is 0.
    if (!toSplit.Allocate(n + 1) || !done.Allocate(n + 1))
        return false;
    BoxLists lists{toSplit.Get(), 0, done.Get(), 0};
    Box all = {};
    all.first = 0;
    all.last = sampleCount;
    MeasureBox(samples.Get(), &all);
    lists.Place(all);
    while (lists.toSplitCount > 0 && lists.toSplitCount + lists.doneCount < n) {
        // Copied out first, because closing the gap overwrites the front element.
        const Box box = lists.toSplit[0];
        std::memmove(lists.toSplit, lists.toSplit + 1, (lists.toSplitCount - 1) * sizeof(Box));
        --lists.toSplitCount;
        Box lower, upper;
        SplitBox(samples.Get(), box, &lower, &upper);
        lists.Place(lower);
        lists.Place(upper);
    }
    // Boxes still waiting join the finished ones. Each goes to the front, so the one with the
    // lowest priority is placed last and becomes palette entry 0.
    for (uint32_t i = 0; i < lists.toSplitCount; ++i) {
        Box box = lists.toSplit[i];
        box.volume = 0;  // straight to the done list's front
        lists.Place(box);
    }
    for (uint32_t i = 0; i < lists.doneCount && i < n; ++i) {
        const Box& box = lists.done[i];
        uint64_t sum[3] = {};
        for (uint32_t s = box.first; s < box.last; ++s)
            for (int c = 0; c < 3; ++c)
                sum[c] += uint64_t(samples[s].count) * samples[s].channel[c];
        // Adding half the count rounds the mean to the nearest value: a sum of 11 over 4 pixels
        // gives 13 / 4 = 3. The count is not zero, because every box holds a sample.
        uint16_t mean[3];
        for (int c = 0; c < 3; ++c)
            mean[c] = uint16_t(((sum[c] + box.count / 2) / box.count) * 257);
        palette[i] = {mean[0], mean[1], mean[2]};
    }
    return true;
}

// Afterwards each pixel is either opaque or, if transparency is kept, fully clear. Partly
// transparent pixels are blended over black: white at alpha 128 becomes an opaque mid grey.
void ZRImageBitmapFlattenAlpha(ZRImageBitmap* bitmap, bool keepTransparency)
{
    if (!bitmap->hasMask || (!bitmap->hasAlpha && keepTransparency))
        return;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            const uint32_t alpha = row[x] >> 24;
            if (alpha == 0)
                row[x] = keepTransparency ? 0 : 0xFF000000;
            else if (alpha != 255)
                row[x] = ZRImagePixelPremultiply(row[x]) | 0xFF000000;
        }
    }
    // hasMask is worked out from hasAlpha, so it has to be set before hasAlpha is cleared.
    bitmap->hasMask = keepTransparency && bitmap->hasAlpha;
    bitmap->hasAlpha = false;
}

// Floyd-Steinberg error diffusion on the alpha channel alone; the colour bits are kept.
bool ZRImageBitmapDitherAlpha(ZRImageBitmap* bitmap)
{
    const uint32_t width = bitmap->width;
    ZRImageScratch<int32_t> rows;
    if (!rows.Allocate(uint64_t(width) * 2))
        return false;
    int32_t* current = rows.Get();
    int32_t* next = rows.Get() + width;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = ZRImageBitmapRow(bitmap, y);
        // Rows alternate in direction, so the error does not drift to one side. The step and the
        // ahead and behind tests follow the direction of travel.
        const bool forward = (y & 1) == 0;
        const bool lastRow = y + 1 == bitmap->height;
        for (uint32_t i = 0; i < width; ++i) {
            const uint32_t x = forward ? i : width - 1 - i;
            const int32_t value = int32_t(row[x] >> 24) + current[x];
            // An alpha of 100 becomes 0 and leaves an error of 100, of which the next pixel gets
            // 708 / 16 = 44. If that one also has 100, its 144 becomes 255 and the error turns to
            // -111.
            const int32_t alpha = value > 127 ? 255 : 0;
            row[x] = (row[x] & 0x00FFFFFF) | uint32_t(alpha) << 24;
            const int32_t error = value - alpha;
            const int32_t step = forward ? 1 : -1;
            const bool hasAhead = i + 1 < width, hasBehind = i > 0;
            if (hasAhead)
                DiffuseTo(&current[x + step], error, 7);
            if (!lastRow) {
                if (hasBehind)
                    DiffuseTo(&next[x - step], error, 3);
                DiffuseTo(&next[x], error, 5);
                if (hasAhead)
                    DiffuseTo(&next[x + step], error, 1);
            }
        }
        // The row just used is cleared after the swap, since it now collects errors for the row
        // after the coming one.
        std::swap(current, next);
        std::memset(next, 0, width * sizeof(int32_t));
    }
    ZRImageBitmapCheckTransparency(bitmap);
    bitmap->hasAlpha = false;
    return true;
}

// On success the caller owns *outIndexed; on failure it is not set and the partial bitmap is
// freed. The count is cut to 256 because an index is stored in one byte.
bool ZRImageBitmapQuantizeToPalette(const ZRImageBitmap* bitmap, const ZRImagePaletteEntry* palette,
                                    uint32_t count, bool dither, bool transparent,
                                    ZRImageIndexedBitmap** outIndexed)
{
    const uint32_t width = bitmap->width;
    ZRImageScratch<int32_t> rows;
    // Two rows of three channels each. They are needed only for dithering, so otherwise nothing is
    // allocated.
    if (dither && !rows.Allocate(uint64_t(width) * 6))
        return false;
    ZRImageIndexedBitmap* indexed;
    if (!ZRImageIndexedBitmapCreate(width, bitmap->height, &indexed))
        return false;
    count = std::min(count, 256u);
    std::memcpy(indexed->palette, palette, count * sizeof(ZRImagePaletteEntry));
    indexed->paletteCount = count;
    ZRImageScratch<ClosestCache> cache;
    if (!cache.Allocate(1)) {
        ZRImageIndexedBitmapFree(indexed);
        return false;
    }
    // The cache is built in place in the scratch block. It has no destructor of its own to run, so
    // freeing the block ends it.
    new (cache.Get()) ClosestCache(palette, count);
    int32_t* current = rows.Get();
    int32_t* next = dither ? rows.Get() + size_t(width) * 3 : nullptr;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = ZRImageBitmapRow(bitmap, y);
        uint8_t* out = indexed->data + size_t(y) * indexed->stride;
        const bool forward = !dither || (y & 1) == 0;
        const bool lastRow = y + 1 == bitmap->height;
        for (uint32_t i = 0; i < width; ++i) {
            const uint32_t x = forward ? i : width - 1 - i;
            const uint32_t pixel = row[x];
            if (transparent && (pixel >> 24) == 0) {
                // The transparent entry is asked for only when a clear pixel turns up, so a
                // picture without one gets no such entry from here.
                if (!ZRImageIndexedBitmapEnsureTransparent(indexed)) {
                    ZRImageIndexedBitmapFree(indexed);
                    return false;
                }
                out[x] = uint8_t(indexed->transparentIndex);
                // A transparent pixel neither uses the error gathered for it nor passes any on.
                continue;
            }
            if (!dither) {
                out[x] = uint8_t(cache[0].Closest(pixel & 0x00FFFFFF));
                continue;
            }
            int32_t value[3];
            // Clamping keeps the three channels within a byte each, so they pack into a valid
            // cache key. It also limits the error: 250 plus a carried 20 counts as 255.
            for (int c = 0; c < 3; ++c)
                value[c] = std::clamp(int32_t((pixel >> (16 - 8 * c)) & 0xFF) + current[x * 3 + c], 0, 255);
            const uint32_t index =
                cache[0].Closest(uint32_t(value[0]) << 16 | uint32_t(value[1]) << 8 | uint32_t(value[2]));
            out[x] = uint8_t(index);
            const uint16_t chosen[3] = {palette[index].red, palette[index].green, palette[index].blue};
            const int32_t step = forward ? 1 : -1;
            const bool hasAhead = i + 1 < width, hasBehind = i > 0;
            for (int c = 0; c < 3; ++c) {
                const int32_t error = value[c] - (count == 0 ? 0 : int32_t(chosen[c] >> 8));
                if (hasAhead)
                    DiffuseTo(&current[(x + step) * 3 + c], error, 7);
                if (!lastRow) {
                    if (hasBehind)
                        DiffuseTo(&next[(x - step) * 3 + c], error, 3);
                    DiffuseTo(&next[x * 3 + c], error, 5);
                    if (hasAhead)
                        DiffuseTo(&next[(x + step) * 3 + c], error, 1);
                }
            }
        }
        if (dither) {
            std::swap(current, next);
            std::memset(next, 0, size_t(width) * 3 * sizeof(int32_t));
        }
    }
    *outIndexed = indexed;
    return true;
}

// All changes are made to a copy, so the caller's bitmap stays as it was. A type outside 1 to 3 is
// refused before anything is allocated.
bool ZRImageBitmapQuantize(const ZRImageBitmap* bitmap, const ZRImagePaletteSpec& request, bool dither,
                           bool keepTransparency, ZRImageIndexedBitmap** outIndexed)
{
    if (request.type < 1 || request.type > 3)
        return false;
    ZRImageBitmap* copy;
    if (!ZRImageBitmapCopy(bitmap, &copy))
        return false;
    ZRImageBitmapFlattenAlpha(copy, keepTransparency);
    // Read after flattening, which decides whether a mask remains.
    const bool reserve = keepTransparency && copy->hasMask;
    // The depth is the smallest of 1, 2, 4 or 8 bits that holds the requested count. A request for
    // 16 gives 4 bits; with an index held back for transparency 15 colours are usable, while a
    // request for 10 keeps all 10.
    const uint32_t depth = request.count <= 2 ? 1 : request.count <= 4 ? 2 : request.count <= 16 ? 4 : 8;
    const uint32_t usable = std::min((1u << depth) - (reserve ? 1 : 0), request.count);
    ZRImagePaletteEntry palette[256];
    uint32_t count = 0;
    bool made = true;
    switch (request.type) {
    case 1:
        count = ZRImageWebPalette(palette);
        break;
    case 2:
        count = usable;
        made = ZRImageBitmapMedianCut(copy, usable, palette);
        break;
    case 3:
        count = std::min(usable, request.count);
        std::memcpy(palette, request.colors, count * sizeof(ZRImagePaletteEntry));
        break;
    }
    // A failed palette skips the quantising, and the copy is freed on either path.
    made = made && ZRImageBitmapQuantizeToPalette(copy, palette, count, dither, reserve, outIndexed);
    ZRImageBitmapFree(copy);
    return made;
}

// Tries an exact conversion first and falls back to the screen's palette only if that failed
// without an error pending. A pending error or a missing screen ends the attempt.
bool ZRImageBitmapToIndexed(const ZRImageBitmap* bitmap, bool dither, ZRImageIndexedBitmap** outIndexed)
{
    if (ZRImageBitmapToIndexedExact(bitmap, outIndexed))
        return true;
    if (ZRErrorIsPending() || ZRscreen == nullptr)
        return false;
    // One entry short of 256, so an index is left for transparent pixels.
    ZRImagePaletteEntry palette[255];
    for (uint32_t i = 0; i < 255; ++i) {
        ZRColor color;
        ZRscreen->GetPaletteColor(i, &color);
        palette[i] = {color.red, color.green, color.blue};
    }
    return ZRImageBitmapQuantizeToPalette(bitmap, palette, 255, dither, true, outIndexed);
}
