// Clipboard DIBs. The header says what a reader needs and nothing it must not trust: no image
// size, no resolution, no colour table; the pixels run bottom-up, as a positive height says.
#include "images/image_dib.h"

#include <cstring>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "images/image_loader.h"
#include "storage/io_handle.h"

namespace {

void Put16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

constexpr uint32_t kWindowsColourSpace = 0x57696E20;  // 'Win '

}  // namespace

bool ZRImageBitmapCopyAsClipboardDIB(const ZRImageBitmap* bitmap, ZRDataRef* out)
{
    const uint32_t width = bitmap->width, height = bitmap->height;
    // Bitmaps never hold more than kZRImageMaxPixels, so the size fits 32 bits.
    const uint64_t rowBytes = uint64_t(width) * 4;
    const uint64_t total = kZRImageClipboardDIBHeaderSize + rowBytes * height;
    if (total > UINT32_MAX)
        return ZRErrorThrowOutOfMemory();
    void* block = nullptr;
    if (!ZRMemoryAllocate(size_t(total), &block))
        return false;
    auto* bytes = static_cast<uint8_t*>(block);
    std::memset(bytes, 0, kZRImageClipboardDIBHeaderSize);
    Put32(bytes + 0, kZRImageClipboardDIBHeaderSize);
    Put32(bytes + 4, width);
    Put32(bytes + 8, height);
    Put16(bytes + 12, 1);   // planes
    Put16(bytes + 14, 32);  // bits a pixel; compression 0, no colour table
    Put32(bytes + 40, 0x00FF0000);
    Put32(bytes + 44, 0x0000FF00);
    Put32(bytes + 48, 0x000000FF);
    Put32(bytes + 52, 0xFF000000);
    Put32(bytes + 56, kWindowsColourSpace);
    uint8_t* row = bytes + kZRImageClipboardDIBHeaderSize;
    for (uint32_t y = height; y-- > 0; row += rowBytes) {
        const uint32_t* pixels = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < width; ++x)
            Put32(row + 4 * size_t(x), pixels[x]);
    }
    if (!ZRDataCreateWithBytesAndRelease(bytes, uint32_t(total), out)) {
        ZRMemoryDeallocate(bytes);
        return false;
    }
    return true;
}

bool ZRImageDataCopyAsClipboardDIB(ZRDataRef image, ZRDataRef* out)
{
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(ZRDataGetBytePtr(image), ZRDataGetLength(image));
    if (stream == nullptr)
        return ZRErrorThrowOutOfMemory();
    ZRImageLoader* loader = nullptr;
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    bool made = false;
    if (ZRImageLoaderCreate(stream, &loader) && loader->TakeFrames(&frames, &count) && count != 0 &&
        frames[0].bitmap != nullptr)
        made = ZRImageBitmapCopyAsClipboardDIB(frames[0].bitmap, out);
    ZRImageFrameArrayFree(frames, count);
    ZRImageLoaderFree(loader);
    ZRIOHandleRelease(&stream);
    // A decoder that cannot read the bytes fails without saying why.
    if (!made && !ZRErrorIsPending())
        ZRErrorThrowGeneric(ZRSTR("the image data does not decode"));
    return made;
}
