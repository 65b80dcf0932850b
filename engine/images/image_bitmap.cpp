// Bitmap records, their copies and flags, the indexed form with its exact conversion and the
// clipboard's data sniffers. The exact conversion numbers colours in order of first
// appearance, through a small chained hash of 719 buckets on the conversion's stack.
#include "images/image_bitmap.h"

#include <cstddef>
#include <cstring>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"

namespace {

// Sets the output only on success. Dimensions and pixels are filled in here, but the transparency
// flags are left to whoever writes the pixels.
bool CreateBitmap(uint32_t width, uint32_t height, bool clear, ZRImageBitmap** outBitmap)
{
    const uint64_t pixels = uint64_t(width) * height;
    // The second test guards the 32-bit stride, which the pixel limit alone does not: a width of
    // 0x40000000 with height 0 has no pixels, yet its stride of 2^32 would wrap to 0.
    if (pixels > kZRImageMaxPixels || uint64_t(width) * 4 > UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    ZRImageBitmap* bitmap;
    if (!ZRMemoryNew(&bitmap))
        return false;
    void* block;
    const size_t bytes = size_t(pixels * 4);
    // A cleared block comes zeroed from the system, so the rows a decoder never reaches (a file
    // that claims a large size and breaks off) take no memory.
    if (!(clear ? ZRMemoryNew(bytes, &block) : ZRMemoryAllocate(bytes, &block))) {
        ZRMemoryDelete(bitmap);
        return false;
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = width * 4;
    bitmap->pixels = static_cast<uint32_t*>(block);
    *outBitmap = bitmap;
    return true;
}

}  // namespace

bool ZRImageBitmapCreate(uint32_t width, uint32_t height, ZRImageBitmap** outBitmap)
{
    return CreateBitmap(width, height, false, outBitmap);
}

bool ZRImageBitmapCreateCleared(uint32_t width, uint32_t height, ZRImageBitmap** outBitmap)
{
    return CreateBitmap(width, height, true, outBitmap);
}

void ZRImageBitmapFree(ZRImageBitmap* bitmap)
{
    if (bitmap == nullptr)
        return;
    ZRMemoryDeallocate(bitmap->pixels);
    ZRMemoryDelete(bitmap);
}

// The flags are carried over rather than worked out again, so they are as current as those of the
// source. GIFLoader::LoadFrames rescans its copies for that reason.
bool ZRImageBitmapCopy(const ZRImageBitmap* bitmap, ZRImageBitmap** outCopy)
{
    if (bitmap == nullptr)
        return false;
    ZRImageBitmap* copy;
    if (!ZRImageBitmapCreate(bitmap->width, bitmap->height, &copy))
        return false;
    for (uint32_t y = 0; y < bitmap->height; ++y)
        std::memcpy(ZRImageBitmapRow(copy, y), ZRImageBitmapRow(bitmap, y), size_t(bitmap->width) * 4);
    copy->hasMask = bitmap->hasMask;
    copy->hasAlpha = bitmap->hasAlpha;
    *outCopy = copy;
    return true;
}

// The rectangle is not checked against the source, so the caller must ensure that it fits, as
// GIFLoader::LoadFrames does with Inside.
bool ZRImageBitmapCopyRect(const ZRImageBitmap* bitmap, uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                           ZRImageBitmap** outCopy)
{
    if (x == 0 && y == 0 && width == bitmap->width && height == bitmap->height)
        return ZRImageBitmapCopy(bitmap, outCopy);
    ZRImageBitmap* copy;
    if (!ZRImageBitmapCreate(width, height, &copy))
        return false;
    for (uint32_t row = 0; row < height; ++row)
        std::memcpy(ZRImageBitmapRow(copy, row), ZRImageBitmapRow(bitmap, y + row) + x, size_t(width) * 4);
    copy->hasMask = false;
    copy->hasAlpha = false;
    // A part can be opaque although the whole is not, so the copy is scanned instead of inheriting
    // the flags. When the source has no mask the scan is skipped, which is right only if the
    // source's hasMask is up to date.
    if (bitmap->hasMask)
        ZRImageBitmapCheckTransparency(copy);
    *outCopy = copy;
    return true;
}

void ZRImageBitmapSetAlpha(ZRImageBitmap* bitmap, uint8_t alpha)
{
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            row[x] = (row[x] & 0x00FFFFFF) | (uint32_t(alpha) << 24);
    }
    // The flags follow from the one value now shared by the pixels: 255 sets neither, 0 sets only
    // hasMask, and 128 sets both.
    bitmap->hasMask = alpha < 255;
    bitmap->hasAlpha = alpha >= 1 && alpha <= 254;
}

// hasMask means that some pixel is not fully opaque, hasAlpha that some pixel lies strictly
// between clear and opaque. Anything that edits pixels directly has to call this before the flags
// can be relied on.
void ZRImageBitmapCheckTransparency(ZRImageBitmap* bitmap)
{
    if (bitmap == nullptr)
        return;
    bitmap->hasMask = false;
    bitmap->hasAlpha = false;
    // Each row is reduced whole, without a branch per pixel, so that the loop vectorises; the
    // scan still stops after the first row that holds partial alpha.
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = ZRImageBitmapRow(bitmap, y);
        uint32_t all = 0xFFFFFFFF, partial = 0;
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            all &= row[x];
            // One unsigned comparison tests for alpha 1 to 254: alpha 0 wraps round to 0xFFFFFFFF
            // and fails, 1 gives 0 and 254 gives 253, which pass, and 255 gives 254, which fails.
            partial |= uint32_t((row[x] >> 24) - 1 < 254);
        }
        // The AND of the row keeps a full top byte only if each pixel had alpha 255; a single 0x7F
        // brings it down to 0x7F. A row of width 0 leaves the starting value and sets nothing.
        if (all < 0xFF000000)
            bitmap->hasMask = true;
        // Stopping early loses nothing, because a partial alpha has also lowered the AND, so
        // hasMask was already set for this row.
        if (partial != 0) {
            bitmap->hasAlpha = true;
            return;
        }
    }
}

// The palette gets room for all 256 entries at once, so colours can be appended later by raising
// paletteCount, without reallocating. Indices and palette are requested separately, and each
// failure releases what came before it.
bool ZRImageIndexedBitmapCreate(uint32_t width, uint32_t height, ZRImageIndexedBitmap** outBitmap)
{
    if (uint64_t(width) * height > kZRImageMaxPixels)
        return ZRErrorThrowOutOfMemory();
    ZRImageIndexedBitmap* bitmap;
    if (!ZRMemoryNew(&bitmap))
        return false;
    void* data;
    void* palette;
    if (!ZRMemoryNew(size_t(width) * height, &data)) {
        ZRMemoryDelete(bitmap);
        return false;
    }
    if (!ZRMemoryNew(256 * sizeof(ZRImagePaletteEntry), &palette)) {
        ZRMemoryDelete(data);
        ZRMemoryDelete(bitmap);
        return false;
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->stride = width;
    bitmap->data = static_cast<uint8_t*>(data);
    bitmap->paletteCount = 0;
    // One past the highest index a byte can hold, and never below a paletteCount of at most 256,
    // so it stands for no transparent entry.
    bitmap->transparentIndex = 256;
    bitmap->palette = static_cast<ZRImagePaletteEntry*>(palette);
    *outBitmap = bitmap;
    return true;
}

void ZRImageIndexedBitmapFree(ZRImageIndexedBitmap* bitmap)
{
    if (bitmap == nullptr)
        return;
    ZRMemoryDelete(bitmap->palette);
    ZRMemoryDelete(bitmap->data);
    ZRMemoryDelete(bitmap);
}

bool ZRImageIndexedBitmapHasTransparent(const ZRImageIndexedBitmap* bitmap)
{
    return bitmap->transparentIndex < bitmap->paletteCount;
}

// Finds or appends a transparent entry. With 3 colours in use the new one takes index 3 and the
// count becomes 4. A full palette returns false and leaves the bitmap unchanged. The palette must
// have room beyond paletteCount, as one from ZRImageIndexedBitmapCreate does.
bool ZRImageIndexedBitmapEnsureTransparent(ZRImageIndexedBitmap* bitmap)
{
    if (ZRImageIndexedBitmapHasTransparent(bitmap))
        return true;
    if (bitmap->paletteCount >= 256)
        return false;
    bitmap->palette[bitmap->paletteCount] = {65535, 65535, 65535};
    bitmap->transparentIndex = bitmap->paletteCount++;
    return true;
}

bool ZRImageIndexedBitmapToBitmap(const ZRImageIndexedBitmap* bitmap, ZRImageBitmap** outBitmap)
{
    // Indices beyond the palette (damaged data) read as 0 rather than past the table.
    uint32_t table[256] = {};
    for (uint32_t i = 0; i < bitmap->paletteCount && i < 256; ++i) {
        const ZRImagePaletteEntry& entry = bitmap->palette[i];
        // Palette components have 16 bits and only the high byte is kept, so 0x8080 becomes 0x80.
        table[i] = 0xFF000000 | uint32_t(entry.red >> 8) << 16 | uint32_t(entry.green >> 8) << 8 | (entry.blue >> 8);
    }
    const bool transparent = ZRImageIndexedBitmapHasTransparent(bitmap);
    // Comes after the loop because the transparent entry has a colour of its own in the palette,
    // which would otherwise show as an opaque pixel.
    if (transparent)
        table[bitmap->transparentIndex] = 0;
    ZRImageBitmap* result;
    if (!ZRImageBitmapCreate(bitmap->width, bitmap->height, &result))
        return false;
    result->hasMask = false;
    result->hasAlpha = false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint8_t* source = bitmap->data + size_t(y) * bitmap->stride;
        uint32_t* row = ZRImageBitmapRow(result, y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            row[x] = table[source[x]];
            // The flag depends on use: a palette with a transparent entry that no pixel refers to
            // still gives a bitmap without a mask.
            if (transparent && source[x] == bitmap->transparentIndex)
                result->hasMask = true;
        }
    }
    *outBitmap = result;
    return true;
}

namespace {

// Links a full pixel word, alpha included, to its palette index, chained with the other colours of
// the same bucket.
struct ColorNode {
    ColorNode* next;
    uint32_t color;
    uint16_t index;
};

// The colour hash of the exact conversion; its nodes are freed with it.
class ColorHash {
public:
    static constexpr uint32_t kBuckets = 719;

    ColorHash() = default;
    ColorHash(const ColorHash&) = delete;
    ColorHash& operator=(const ColorHash&) = delete;
    ~ColorHash()
    {
        for (ColorNode* chain : m_buckets) {
            while (chain != nullptr) {
                // The link has to be read before the node that holds it is freed.
                ColorNode* next = chain->next;
                ZRMemoryDelete(chain);
                chain = next;
            }
        }
    }

    const ColorNode* Find(uint32_t color) const
    {
        // Colours that differ by a multiple of 719 share a bucket, so the whole word is compared
        // along the chain. Null means the colour has not been numbered yet.
        for (const ColorNode* node = m_buckets[color % kBuckets]; node != nullptr; node = node->next)
            if (node->color == color)
                return node;
        return nullptr;
    }

    // Puts the node at the head of its chain without looking for a duplicate, so the caller must
    // have had null from Find for this colour. False means there was no memory, and the table is
    // then unchanged.
    bool Add(uint32_t color, uint16_t index)
    {
        ColorNode* node;
        if (!ZRMemoryNew(&node))
            return false;
        node->color = color;
        node->index = index;
        node->next = m_buckets[color % kBuckets];
        m_buckets[color % kBuckets] = node;
        return true;
    }

private:
    ColorNode* m_buckets[kBuckets] = {};
};

}  // namespace

// Succeeds only when nothing is lost. It gives up on the first partly transparent pixel, on a
// colour that finds the palette full, and when memory runs out; the caller cannot tell these apart
// from the result. Each failure frees the indexed bitmap, while the hash cleans up after itself.
bool ZRImageBitmapToIndexedExact(const ZRImageBitmap* bitmap, ZRImageIndexedBitmap** outIndexed)
{
    ZRImageIndexedBitmap* indexed;
    if (!ZRImageIndexedBitmapCreate(bitmap->width, bitmap->height, &indexed))
        return false;
    ColorHash hash;
    // Pictures that fit a palette come in runs of one colour, whose pixels after the first need no
    // look-up. No opaque pixel equals the starting word.
    uint32_t runPixel = 0, runIndex = 0;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* row = ZRImageBitmapRow(bitmap, y);
        uint8_t* out = indexed->data + size_t(y) * indexed->stride;
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            const uint32_t pixel = row[x];
            const uint32_t alpha = pixel >> 24;
            if (alpha == 0) {
                // The transparent entry takes a palette slot like any colour, leaving at most 255
                // for opaque ones. It is not entered in the hash, so an opaque white pixel gets a
                // separate entry although both are stored as white.
                if (!ZRImageIndexedBitmapEnsureTransparent(indexed)) {
                    ZRImageIndexedBitmapFree(indexed);
                    return false;
                }
                out[x] = uint8_t(indexed->transparentIndex);
                // The run is left untouched here: indices never change once given, so an opaque
                // run can resume after a clear gap without a look-up.
                continue;
            }
            if (alpha != 255) {
                ZRImageIndexedBitmapFree(indexed);
                return false;
            }
            if (pixel == runPixel) {
                out[x] = uint8_t(runIndex);
                continue;
            }
            runPixel = pixel;
            if (const ColorNode* node = hash.Find(pixel)) {
                runIndex = node->index;
                out[x] = uint8_t(runIndex);
                continue;
            }
            // Tested before numbering, because index 256 would not fit the byte per pixel nor the
            // palette's 256 entries.
            if (indexed->paletteCount == 256) {
                ZRImageIndexedBitmapFree(indexed);
                return false;
            }
            // Taken from paletteCount rather than a counter of its own, since the transparent
            // entry advances it too: red, clear, blue are numbered 0, 1, 2.
            const uint32_t index = indexed->paletteCount;
            if (!hash.Add(pixel, uint16_t(index))) {
                ZRImageIndexedBitmapFree(indexed);
                return false;
            }
            // Multiplying by 257 repeats the byte in both halves, so 0 stays 0, 255 becomes 65535
            // and 128 becomes 32896, or 0x8080. Taking the high byte later returns the original
            // value exactly.
            indexed->palette[index] = {uint16_t(((pixel >> 16) & 0xFF) * 257), uint16_t(((pixel >> 8) & 0xFF) * 257),
                                       uint16_t((pixel & 0xFF) * 257)};
            indexed->paletteCount = index + 1;
            runIndex = index;
            out[x] = uint8_t(index);
        }
    }
    *outIndexed = indexed;
    return true;
}

// The length is tested before any byte is read, so short or empty data simply answers false.
// Besides the start marker, the next segment must be a quantization table (0xDB) or APP0 (0xE0);
// data that opens with another segment is not recognised.
bool ZRImageDataIsJPEG(ZRDataRef data)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    return ZRDataGetLength(data) > 8 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF &&
           (bytes[3] == 0xDB || bytes[3] == 0xE0);
}

bool ZRImageDataIsPNG(ZRDataRef data)
{
    // An array of bytes rather than a string, so there is no terminator and exactly these eight
    // are compared.
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return ZRDataGetLength(data) > 7 && std::memcmp(ZRDataGetBytePtr(data), kSignature, 8) == 0;
}

bool ZRImageDataIsGIF(ZRDataRef data)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    // Six bytes are enough, covering the signature and either of the two versions; nothing after
    // them is examined.
    return ZRDataGetLength(data) > 5 &&
           (std::memcmp(bytes, "GIF87a", 6) == 0 || std::memcmp(bytes, "GIF89a", 6) == 0);
}

bool ZRImageDataIsBMP(ZRDataRef data)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    // Only the two letters are checked, so other data that happens to begin with BM also passes; a
    // true result is a hint, not proof that the data will decode.
    return ZRDataGetLength(data) >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}
