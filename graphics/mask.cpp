// Mask records. The pixels are copied in, so that a mask never points into a buffer its maker may
// free or reuse. Sizes and bounds are worked out in 64 bits: a mask whose bounds or row length
// would not fit the record's 32-bit fields fails as memory running out rather than wrapping.
#include "graphics/mask.h"

#include "foundation/error.h"
#include "foundation/memory.h"

bool ZRGMaskCreate(const ZRGMaskDescriptor* descriptor, ZRGMask** out)
{
    const uint64_t width = descriptor->width, height = descriptor->height;
    const uint64_t rowBytes = descriptor->format == kZRGMaskFormatMono ? (width + 7) / 8 : width;
    // The mask operations take right - left and bottom - top as 32-bit signed sizes.
    const int64_t right = int64_t{descriptor->x} + descriptor->width;
    const int64_t bottom = int64_t{descriptor->y} + descriptor->height;
    if (width > INT32_MAX || height > INT32_MAX || right > INT32_MAX || bottom > INT32_MAX)
        return ZRErrorThrowOutOfMemory();
    uint8_t* pixels = nullptr;
    if (descriptor->pixels != nullptr &&
        !ZRMemoryAllocateCopy(descriptor->pixels, rowBytes * height, reinterpret_cast<void**>(&pixels)))
        return false;
    ZRGMask* mask;
    if (!ZRMemoryNew(&mask)) {
        ZRMemoryDeallocate(pixels);
        return false;
    }
    mask->pixels = pixels;
    mask->bounds =
        ZRGMaskBounds{descriptor->x, descriptor->y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
    mask->rowBytes = static_cast<uint32_t>(rowBytes);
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
