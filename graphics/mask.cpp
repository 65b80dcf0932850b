// Mask records. The pixels are copied in, so that a mask never points into a buffer its maker may
// free or reuse.
#include "graphics/mask.h"

#include "foundation/memory.h"

bool ZRGMaskCreate(const ZRGMaskDescriptor* descriptor, ZRGMask** out)
{
    uint32_t rowBytes = descriptor->format == kZRGMaskFormatMono ? (descriptor->width + 7) / 8 : descriptor->width;
    uint8_t* pixels = nullptr;
    if (descriptor->pixels != nullptr &&
        !ZRMemoryAllocateCopy(descriptor->pixels, size_t{rowBytes} * descriptor->height,
                              reinterpret_cast<void**>(&pixels)))
        return false;
    ZRGMask* mask;
    if (!ZRMemoryNew(&mask)) {
        ZRMemoryDeallocate(pixels);
        return false;
    }
    mask->pixels = pixels;
    mask->bounds =
        ZRGMaskBounds{descriptor->x, descriptor->y, static_cast<int32_t>(int64_t{descriptor->x} + descriptor->width),
                      static_cast<int32_t>(int64_t{descriptor->y} + descriptor->height)};
    mask->rowBytes = rowBytes;
    mask->format = descriptor->format;
    *out = mask;
    return true;
}

void ZRGMaskRelease(ZRGMask* mask)
{
    if (mask == nullptr)
        return;
    ZRMemoryDeallocate(mask->pixels);
    ZRMemoryDelete(mask);
}

ZRGRectangle ZRGMaskGetBounds(const ZRGMask* mask)
{
    if (mask == nullptr)
        return ZRGRectangle{{0, 0}, {0, 0}};
    const ZRGMaskBounds& b = mask->bounds;
    return ZRGDeviceRectToRectangle(ZRGDeviceRect{b.left, b.top, b.right, b.bottom});
}
