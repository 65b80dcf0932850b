// Fuzz target over the run-length image coder: the input is decoded as byte and as word streams
// into bounded outputs, and as the pixel data of a stored run-length image whose size and colour
// count its first bytes give; bytes that decode are encoded again and must decode the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "images/image_bitmap.h"
#include "images/image_compressed.h"
#include "images/image_loader.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3 || size > 1 << 20)
        return 0;
    std::vector<uint8_t> bytes(4096);
    uint32_t written = 0;
    if (ZRImageRLEDecodeBytes(data, uint32_t(size), bytes.data(), uint32_t(bytes.size()), &written)) {
        uint8_t* again = nullptr;
        uint32_t length = 0;
        if (!ZRImageRLEEncodeBytes(bytes.data(), written, &again, &length))
            std::abort();
        std::vector<uint8_t> back(written + 1);
        uint32_t backWritten = 0;
        if (!ZRImageRLEDecodeBytes(again, length, back.data(), uint32_t(back.size()), &backWritten) ||
            backWritten != written || std::memcmp(back.data(), bytes.data(), written) != 0)
            std::abort();
        ZRMemoryDeallocate(again);
    }
    std::vector<uint32_t> words(1024);
    ZRImageRLEDecodeWords(data, uint32_t(size), words.data(), uint32_t(words.size()), &written);

    // A stored image: width and height from the first two bytes, the colour count from the third.
    ZRImageCompressedBitmap* record;
    if (ZRImageCompressedBitmapCreate(kZRImageCompressionRLE, &record)) {
        ZRImagePaletteEntry colors[256] = {};
        uint8_t* plane = const_cast<uint8_t*>(data + 3);
        uint32_t planeSize = uint32_t(size - 3);
        record->width = data[0] % 64;
        record->height = data[1] % 64;
        record->colorCount = data[2] % 24;
        record->colors = colors;
        record->data = plane;
        record->dataSize = planeSize;
        uint8_t* planes[8] = {plane, plane, plane, plane, plane, plane, plane, plane};
        uint32_t sizes[8] = {planeSize, planeSize, planeSize, planeSize, planeSize, planeSize, planeSize, planeSize};
        record->planes = planes;
        record->planeSizes = sizes;
        record->planeCount = 8;
        ZRImageFrame frame = {};
        if (ZRImageCompressedBitmapDecodeRLE(record, &frame))
            ZRImageBitmapFree(frame.bitmap);
        // The record borrowed everything above: only the record itself is freed.
        ZRMemoryDelete(record);
    }
    ZRErrorReset();
    return 0;
}
