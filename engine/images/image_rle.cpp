// The run-length form of stored image data: pixel words, palette indices (bytes or nibbles, the
// first pixel in the low nibble) or one bit plane per colour, and a one-bit mask. A control byte
// with bit 7 set repeats the next unit (c & 0x7F) times, else (c & 0x7F) units follow as they are.
// Encoder buffers are sized for the worst case of literals, and pixels that no plane or index
// reaches decode as transparent black.
#include <algorithm>
#include <cstring>
#include <utility>

#include "image_loader_private.h"
#include "graphics/pixel_masks.h"
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "images/image_compressed.h"
#include "images/image_loader.h"

namespace {

// The count shares its byte with the repeat flag, so seven bits are all it has. A count of 128
// would set bit 7 and be read back as a repeat of zero.
constexpr uint32_t kMaxCount = 127;

// Takes the size in 64 bits so that a caller's worst-case sum cannot wrap before it is checked.
// The limit is that of the uint32_t lengths the encoders report.
bool Allocate(uint64_t size, uint8_t** out)
{
    if (size > UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    void* block;
    if (!ZRMemoryAllocate(size_t(size), &block))
        return false;
    *out = static_cast<uint8_t*>(block);
    return true;
}

// Trims a finished buffer to its length. A failed trim keeps the larger buffer, which holds the
// same bytes, and is no error.
uint8_t* Trim(uint8_t* buffer, uint32_t length)
{
    void* trimmed = nullptr;
    // An empty input produces no output, and asking for one byte then avoids depending on what a
    // reallocation to zero bytes does.
    if (ZRMemoryReallocate(buffer, length == 0 ? 1 : length, &trimmed))
        return static_cast<uint8_t*>(trimmed);
    // The encoder goes on to return true, so the error of the failed reallocation must not stay
    // pending.
    ZRErrorReset();
    return buffer;
}

// Stores the high byte first whatever the host's byte order, which is the order
// ZRImageRLEDecodeWords reads: 0x11223344 becomes 11 22 33 44.
void PutWord(uint8_t* out, uint32_t word)
{
    out[0] = uint8_t(word >> 24);
    out[1] = uint8_t(word >> 16);
    out[2] = uint8_t(word >> 8);
    out[3] = uint8_t(word);
}

// A plane (planeRowBytes rows) with the bits of the pixels whose index is wanted.
void FillPlane(const ZRImageIndexedBitmap* bitmap, uint32_t wanted, uint8_t* plane)
{
    const uint32_t rowBytes = ZRImagePlaneRowBytes(bitmap->width);
    // The loop below only sets bits, and callers reuse one buffer for colour after colour, so bits
    // of the previous plane would otherwise remain.
    std::memset(plane, 0, size_t(rowBytes) * bitmap->height);
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint8_t* indices = bitmap->data + size_t(y) * bitmap->stride;
        uint8_t* row = plane + size_t(y) * rowBytes;
        // The leftmost pixel is the high bit of its byte: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
        // Padding bits past the width stay clear.
        for (uint32_t x = 0; x < bitmap->width; ++x)
            if (indices[x] == wanted)
                row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
}

// Expands one stored plane or mask into the scratch buffer. Null data fails, as does data that
// does not fit the plane.
bool DecodePlane(const uint8_t* data, uint32_t size, uint32_t width, uint32_t height, ZRImageScratch<uint8_t>* plane)
{
    const uint64_t bytes = uint64_t(ZRImagePlaneRowBytes(width)) * height;
    uint32_t written;
    if (data == nullptr || !plane->Allocate(bytes) ||
        !ZRImageRLEDecodeBytes(data, size, plane->Get(), uint32_t(bytes), &written))
        return false;
    // A plane that ends early is refused, because the rest of the buffer would hold no decoded
    // bits yet would still be painted or used as mask.
    return written == bytes;
}

// Keeps the high byte of each palette channel and sets alpha to 255: red 0xFFFF, green 0x8000,
// blue 0 gives 0xFFFF8000.
uint32_t Opaque(const ZRImagePaletteEntry& entry)
{
    return 0xFF000000 | uint32_t(entry.red >> 8) << 16 | uint32_t(entry.green >> 8) << 8 | (entry.blue >> 8);
}

}  // namespace

// Greedy, in one pass: two equal bytes start a repeat, and anything else starts a literal that
// reaches to the next equal pair. The caller owns the returned buffer, and the outputs are set
// only on success.
bool ZRImageRLEEncodeBytes(const uint8_t* input, uint32_t length, uint8_t** outBytes, uint32_t* outLength)
{
    // A lone byte between runs costs two, so the output may reach twice the input.
    uint8_t* out = nullptr;
    if (!Allocate(uint64_t(length) * 2 + 2, &out))
        return false;
    uint32_t at = 0, used = 0;
    while (at < length) {
        if (at + 1 < length && input[at + 1] == input[at]) {
            uint32_t count = 1;
            // Runs past the limit are split: 300 equal bytes become repeats of 127, 127 and 46.
            while (at + count < length && count < kMaxCount && input[at + count] == input[at])
                ++count;
            out[used++] = uint8_t(count | 0x80);
            out[used++] = input[at];
            at += count;
            continue;
        }
        uint32_t count = 1;
        // The literal stops before a byte that equals its successor, leaving that pair for a
        // repeat. The last byte has no successor and is taken. So 5 6 7 7 is stored as 02 05 06,
        // then 82 07.
        while (count < kMaxCount && at + count < length &&
               (at + count + 1 >= length || input[at + count] != input[at + count + 1]))
            ++count;
        out[used++] = uint8_t(count);
        std::memcpy(out + used, input + at, count);
        used += count;
        at += count;
    }
    *outBytes = Trim(out, used);
    *outLength = used;
    return true;
}

// Works as the byte encoder does, with units of four bytes, but control bytes still count units.
bool ZRImageRLEEncodeWords(const uint32_t* input, uint32_t count, uint8_t** outBytes, uint32_t* outLength)
{
    uint8_t* out = nullptr;
    // Doubling is not needed here. A literal shorter than 127 words ends at a repeat or at the end
    // of the input, and even a pair stored as a repeat takes 5 bytes instead of 8, which pays for
    // the literal's control byte. Only full literals and the last one add to the size.
    if (!Allocate(uint64_t(count) * 4 + count / kMaxCount + 2, &out))
        return false;
    uint32_t at = 0, used = 0;
    while (at < count) {
        if (at + 1 < count && input[at + 1] == input[at]) {
            uint32_t run = 1;
            while (at + run < count && run < kMaxCount && input[at + run] == input[at])
                ++run;
            out[used++] = uint8_t(run | 0x80);
            PutWord(out + used, input[at]);
            used += 4;
            at += run;
            continue;
        }
        uint32_t run = 1;
        while (run < kMaxCount && at + run < count && (at + run + 1 >= count || input[at + run] != input[at + run + 1]))
            ++run;
        out[used++] = uint8_t(run);
        for (uint32_t i = 0; i < run; ++i, used += 4)
            PutWord(out + used, input[at + i]);
        at += run;
    }
    *outBytes = Trim(out, used);
    *outLength = used;
    return true;
}

// Output may end short of the capacity, so callers that need an exact size compare outWritten. On
// failure outWritten is not set, though part of the output may already be overwritten.
bool ZRImageRLEDecodeBytes(const uint8_t* input, uint32_t length, uint8_t* output, uint32_t capacity,
                           uint32_t* outWritten)
{
    uint32_t at = 0, written = 0;
    while (at < length) {
        const uint32_t control = input[at++];
        const uint32_t count = control & 0x7F;
        // Since written never exceeds capacity, the subtraction cannot wrap.
        if (count > capacity - written)
            return false;
        // 83 05 writes three fives, while 02 05 06 copies two bytes. A zero count writes nothing,
        // but a repeat still consumes its unit.
        if ((control & 0x80) != 0) {
            if (at >= length)
                return false;
            std::memset(output + written, input[at++], count);
        } else {
            if (count > length - at)
                return false;
            std::memcpy(output + written, input + at, count);
            at += count;
        }
        written += count;
    }
    *outWritten = written;
    return true;
}

// Capacity and outWritten count words, not bytes. The limits are checked before each group is read
// or written.
bool ZRImageRLEDecodeWords(const uint8_t* input, uint32_t length, uint32_t* output, uint32_t capacity,
                           uint32_t* outWritten)
{
    const auto word = [input](uint32_t at) {
        return uint32_t(input[at]) << 24 | uint32_t(input[at + 1]) << 16 | uint32_t(input[at + 2]) << 8 |
               input[at + 3];
    };
    uint32_t at = 0, written = 0;
    while (at < length) {
        const uint32_t control = input[at++];
        const uint32_t count = control & 0x7F;
        if (count > capacity - written)
            return false;
        // A repeat stores a single word whatever its count: after 0x83 four bytes must follow,
        // after 0x03 twelve.
        const uint32_t units = (control & 0x80) != 0 ? 1 : count;
        if (uint64_t(units) * 4 > length - at)
            return false;
        for (uint32_t i = 0; i < count; ++i)
            output[written + i] = word(at + ((control & 0x80) != 0 ? 0 : i * 4));
        at += units * 4;
        written += count;
    }
    *outWritten = written;
    return true;
}

// Touches only pixels whose bit is set, so planes can be painted one after another. Where planes
// overlap, the later colour wins.
void ZRImageBitmapPaintPlane(ZRImageBitmap* bitmap, const uint8_t* plane, uint32_t rowBytes, uint32_t color)
{
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint8_t* bits = plane + size_t(y) * rowBytes;
        uint32_t* row = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            if ((bits[x >> 3] & (0x80 >> (x & 7))) != 0)
                row[x] = color;
    }
}

// Prefers the indexed form and falls back to pixel words. The caller owns the record on success,
// and outRecord is left alone on failure of the word form.
bool ZRImageBitmapCompressRLE(const ZRImageBitmap* bitmap, ZRImageCompressedBitmap** outRecord)
{
    ZRImageIndexedBitmap* indexed;
    if (ZRImageBitmapToIndexedExact(bitmap, &indexed)) {
        const bool made = ZRImageIndexedBitmapCompressRLE(indexed, outRecord);
        ZRImageIndexedBitmapFree(indexed);
        return made;
    }
    // A failed conversion without a pending error means only that the bitmap has no indexed form,
    // so the word form is tried. A pending error is a real failure.
    if (ZRErrorIsPending())
        return false;
    ZRImageCompressedBitmap* record;
    if (!ZRImageCompressedBitmapCreate(kZRImageCompressionRLE, &record))
        return false;
    record->width = bitmap->width;
    record->height = bitmap->height;
    record->depth = 32;
    ZRImageScratch<uint32_t> words;
    bool ok = words.Allocate(uint64_t(bitmap->width) * bitmap->height);
    // Rows are packed without stride padding, because the encoder takes the image as one sequence
    // of width * height words and its runs may cross rows.
    for (uint32_t y = 0; ok && y < bitmap->height; ++y)
        std::memcpy(words.Get() + size_t(y) * bitmap->width, ZRImageBitmapRow(bitmap, y), size_t(bitmap->width) * 4);
    ok = ok && ZRImageRLEEncodeWords(words.Get(), bitmap->width * bitmap->height, &record->data, &record->dataSize);
    if (ok && bitmap->hasMask) {
        const uint32_t rowBytes = ZRImagePlaneRowBytes(bitmap->width);
        ZRImageScratch<uint8_t> plane;
        ok = plane.Allocate(uint64_t(rowBytes) * bitmap->height);
        if (ok) {
            ZRImageAlphaToMonoMask(bitmap->pixels, bitmap->stride, plane.Get(), rowBytes, bitmap->width,
                                   bitmap->height, 0);
            ok = ZRImageRLEEncodeBytes(plane.Get(), rowBytes * bitmap->height, &record->mask, &record->maskSize);
        }
    }
    if (!ok) {
        ZRImageCompressedBitmapFree(record);
        return false;
    }
    *outRecord = record;
    return true;
}

// Picks a layout by n, the number of opaque colours: planes up to 8, nibbles up to 16, bytes above
// that. The transparent entry is moved behind the opaque ones and its pixels go into the mask.
bool ZRImageIndexedBitmapCompressRLE(const ZRImageIndexedBitmap* bitmap, ZRImageCompressedBitmap** outRecord)
{
    const uint32_t p = bitmap->paletteCount;
    const bool transparent = ZRImageIndexedBitmapHasTransparent(bitmap);
    const uint32_t t = bitmap->transparentIndex;
    // Opaque colours must end up as 0 to n - 1. With p = 5 and t = 2, n is 4, and the colour in
    // slot 4 takes over slot 2. Pixels, planes and palette must all follow that same move.
    const uint32_t n = transparent ? p - 1 : p;
    const uint32_t width = bitmap->width, height = bitmap->height;
    const uint32_t planeRow = ZRImagePlaneRowBytes(width);
    ZRImageCompressedBitmap* record;
    if (!ZRImageCompressedBitmapCreate(kZRImageCompressionRLE, &record))
        return false;
    record->width = width;
    record->height = height;
    record->depth = 8;
    ZRImageScratch<uint8_t> plane;
    void* block;
    bool ok = plane.Allocate(uint64_t(planeRow) * height) &&
              (p == 0 || ZRMemoryAllocateCopy(bitmap->palette, p * sizeof(ZRImagePaletteEntry), &block));
    if (ok && p > 0)
        record->colors = static_cast<ZRImagePaletteEntry*>(block);
    // The mask: the transparent pixels' plane inverted, so that a set bit is opaque.
    const auto encodeMask = [&]() {
        // Overwrites the shared plane buffer, so a colour plane must be encoded before this runs.
        // The inversion also sets the padding bits past the width.
        FillPlane(bitmap, t, plane.Get());
        for (uint64_t i = 0; i < uint64_t(planeRow) * height; ++i)
            plane[i] = uint8_t(~plane[i]);
        return ZRImageRLEEncodeBytes(plane.Get(), planeRow * height, &record->mask, &record->maskSize);
    };
    const auto makePlaneSlots = [&](uint32_t count) {
        void* planes;
        void* sizes;
        if (!ZRMemoryNew(count * sizeof(uint8_t*), &planes))
            return false;
        record->planes = static_cast<uint8_t**>(planes);
        record->planeCount = count;
        if (!ZRMemoryNew(count * sizeof(uint32_t), &sizes))
            return false;
        record->planeSizes = static_cast<uint32_t*>(sizes);
        return true;
    };
    if (ok && transparent && n == 0) {
        // The transparent entry is the sole colour, so the mask is all clear and so is the single
        // plane. The plane gets its own copy of the encoded bytes, as two fields must not own one
        // block.
        std::memset(plane.Get(), 0, size_t(planeRow) * height);
        ok = ZRImageRLEEncodeBytes(plane.Get(), planeRow * height, &record->mask, &record->maskSize) &&
             makePlaneSlots(1) && ZRMemoryAllocateCopy(record->mask, record->maskSize, &block);
        if (ok) {
            record->planes[0] = static_cast<uint8_t*>(block);
            record->planeSizes[0] = record->maskSize;
        }
        // Zero would make the decoder take the record for pixel words.
        record->colorCount = 1;
    } else if (ok && n > 8) {
        // Two pixels share a byte up to 16 colours, and an odd width rounds up: 5 pixels take 3
        // bytes.
        const uint32_t rowBytes = n > 16 ? width : (width + 1) / 2;
        ZRImageScratch<uint8_t> indices;
        ok = indices.Allocate(uint64_t(rowBytes) * height);
        for (uint32_t y = 0; ok && y < height; ++y) {
            const uint8_t* source = bitmap->data + size_t(y) * bitmap->stride;
            uint8_t* out = indices.Get() + size_t(y) * rowBytes;
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t index = source[x];
                // Follows the palette swap below. With p = 13 and t = 4, pixels of index 12 become
                // 4, and transparent pixels keep 4 but are hidden by the mask. When the
                // transparent index is itself n, 0 is stored, since 16 would not fit a nibble.
                if (transparent && index == n)
                    index = t == n ? 0 : t;
                // Indices 3 and 10 pack into 0xA3. The OR needs a buffer that starts zeroed.
                if (n > 16)
                    out[x] = uint8_t(index);
                else
                    out[x / 2] |= uint8_t((x & 1) == 0 ? index : index << 4);
            }
        }
        ok = ok && ZRImageRLEEncodeBytes(indices.Get(), rowBytes * height, &record->data, &record->dataSize);
        ok = ok && (!transparent || encodeMask());
        record->colorCount = n;
    } else if (ok) {
        // There is a slot for each palette entry, the transparent one included, so planeCount can
        // be one more than colorCount.
        ok = makePlaneSlots(p);
        for (uint32_t i = 0; ok && i < p; ++i) {
            if (transparent && i == t)
                continue;
            FillPlane(bitmap, i, plane.Get());
            ok = ZRImageRLEEncodeBytes(plane.Get(), planeRow * height, &record->planes[i], &record->planeSizes[i]);
        }
        if (ok && transparent) {
            ok = encodeMask();
            if (ok && t != n) {
                // The last colour's plane moves into the transparent entry's unused slot. The
                // exchange empties the old slot, so that the plane has one owner.
                record->planes[t] = std::exchange(record->planes[n], nullptr);
                record->planeSizes[t] = std::exchange(record->planeSizes[n], 0);
            }
        }
        record->colorCount = n;
    }
    // Done last, because the steps above work with the source bitmap's numbering. Only the
    // record's copy of the palette changes.
    if (ok && transparent && t != n)
        std::swap(record->colors[t], record->colors[p - 1]);
    if (!ok) {
        ZRImageCompressedBitmapFree(record);
        return false;
    }
    *outRecord = record;
    return true;
}

// Chooses the layout from colorCount by the same bounds as the encoder: 0 for words, above 8 for
// indices, otherwise planes. On success the frame receives the bitmap.
bool ZRImageCompressedBitmapDecodeRLE(const ZRImageCompressedBitmap* record, ZRImageFrame* outFrame)
{
    const uint32_t width = record->width, height = record->height, count = record->colorCount;
    const uint32_t planeRow = ZRImagePlaneRowBytes(width);
    ZRImageBitmap* bitmap;
    if (!ZRImageBitmapCreateCleared(width, height, &bitmap))
        return false;
    bool ok = true;
    if (count == 0) {
        uint32_t written;
        ok = record->data == nullptr ||
             ZRImageRLEDecodeWords(record->data, record->dataSize, bitmap->pixels, width * height, &written);
    } else if (count > 8) {
        const uint32_t rowBytes = count > 16 ? width : (width + 1) / 2;
        ZRImageScratch<uint8_t> indices;
        uint32_t written;
        // The buffer has room for one byte per pixel even when the stored rows are nibbles, so
        // that they can be widened in place.
        ok = count <= 256 && record->colors != nullptr && indices.Allocate(uint64_t(width) * height) &&
             (record->data == nullptr ||
              ZRImageRLEDecodeBytes(record->data, record->dataSize, indices.Get(), rowBytes * height, &written));
        if (ok && count <= 16)
            for (uint32_t y = height; y-- > 0;)
                ZRUnpackSamples(indices.Get() + size_t(y) * width, indices.Get() + size_t(y) * rowBytes, width, 4,
                                false);
        for (uint32_t y = 0; ok && y < height; ++y) {
            uint32_t* row = ZRImageBitmapRow(bitmap, y);
            const uint8_t* source = indices.Get() + size_t(y) * width;
            // An index at or past the count writes 0 instead of reading beyond the opaque colours.
            for (uint32_t x = 0; x < width; ++x)
                row[x] = source[x] < count ? Opaque(record->colors[source[x]]) : 0;
        }
    } else {
        // More planes than colours is normal, because the encoder leaves an empty slot at the end
        // for a transparent entry.
        ok = record->colors != nullptr && record->planeCount >= count;
        ZRImageScratch<uint8_t> plane;
        for (uint32_t i = 0; ok && i < count; ++i) {
            ok = DecodePlane(record->planes[i], record->planeSizes[i], width, height, &plane);
            if (ok)
                ZRImageBitmapPaintPlane(bitmap, plane.Get(), planeRow, Opaque(record->colors[i]));
        }
    }
    // The mask comes after the colours, since painting gives pixels full alpha and hidden pixels
    // may carry a colour's index.
    if (ok && record->mask != nullptr) {
        ZRImageScratch<uint8_t> mask;
        ok = DecodePlane(record->mask, record->maskSize, width, height, &mask);
        if (ok) {
            ZRImageApplyMonoMask(bitmap->pixels, bitmap->stride, mask.Get(), planeRow, 0, width, height);
            ZRImageBitmapCheckTransparency(bitmap);
        }
    } else if (ok) {
        ZRImageBitmapSetAlpha(bitmap, 255);
    }
    if (!ok) {
        ZRImageBitmapFree(bitmap);
        return false;
    }
    *outFrame = {bitmap, 0, 1.0, 1.0};
    return true;
}
