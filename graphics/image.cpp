// Image records. An image describes its pixels itself (address, stride, format) rather than
// through a Cairo surface, because rasters may have strides Cairo cannot take (an alpha-only row of
// an odd width); a surface is made at drawing time, in place when Cairo can read the rows as they
// are. Straight alpha is premultiplied once, at creation, so that every reader sees premultiplied
// pixels.
#include "graphics/image.h"

#include <atomic>
#include <cstring>
#include <new>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "graphics/pixel.h"
#include "image_surface.h"

namespace {

// Recorded at creation and read back by ZRGImageRelease, which picks the matching way to free the
// pixels. A wrong value here would mean a leak or a free with the wrong function.
enum class PixelOwner : uint8_t {
    kCaller,         // used in place; the caller keeps the buffer alive
    kTakenOver,      // a caller's ZRMemoryNew block, freed with ZRMemoryDelete
    kCopied,         // our own ZRMemoryAllocate block
    kDeviceSurface,  // a context's layer surface, held by a reference
};

enum class CreateMode : uint8_t { kNoCopy, kTakeOver, kMutableCopy };

}  // namespace

struct ZRGImageRecord {
    // Starts at 1, the reference handed to the creator.
    std::atomic<uint32_t> count{1};
    bool valid = true;
    PixelOwner owner = PixelOwner::kCaller;
    ZRGRasterFormat format = kZRGRasterFormatPremultiplied;  // 0, 1 or 3
    uint32_t width = 0;
    uint32_t height = 0;
    // Bytes from one row to the next, which may exceed the bytes of the pixels in a row.
    uint32_t stride = 0;
    // For kDeviceSurface this points into the surface's own memory, so it is valid only while that
    // reference is held.
    uint8_t* pixels = nullptr;
    cairo_surface_t* surface = nullptr;  // kDeviceSurface only
};

namespace {

uint32_t BytesPerPixel(ZRGRasterFormat format)
{
    return format == kZRGRasterFormatAlpha ? 1 : 4;
}

// The record holds an atomic and default values, so it is constructed in place in the raw block.
// ZRGImageRelease undoes both steps by hand.
bool NewRecord(ZRGImageRecord** out)
{
    void* block;
    if (!ZRMemoryAllocate(sizeof(ZRGImageRecord), &block))
        return false;
    *out = new (block) ZRGImageRecord();
    return true;
}

// Straight-alpha rows into premultiplied rows; source and destination may be the same buffer.
void PremultiplyRows(const uint8_t* source, uint32_t sourceStride, uint8_t* destination, uint32_t destinationStride,
                     uint32_t width, uint32_t height)
{
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t* from = source + size_t{y} * sourceStride;
        uint8_t* to = destination + size_t{y} * destinationStride;
        for (uint32_t x = 0; x < width; x++) {
            uint32_t pixel;
            // The copy through a local word makes no demand on row alignment. Each pixel is read
            // before it is written, which is what lets both buffers be the same.
            std::memcpy(&pixel, from + size_t{x} * 4, 4);
            pixel = ZRGPixelPremultiply(pixel);
            std::memcpy(to + size_t{x} * 4, &pixel, 4);
        }
    }
}

// Everything that can fail happens before the caller's pixels are touched, so after a failure a
// raster meant to be taken over is unchanged and still the caller's.
bool Create(const ZRGRaster* raster, CreateMode mode, ZRGImageRef* out)
{
    bool straight = raster->format == kZRGRasterFormatUnpremultiplied;
    // Premultiplying in place would alter a buffer the caller still owns, so a straight-alpha
    // raster is copied instead.
    if (straight && mode == CreateMode::kNoCopy)
        mode = CreateMode::kMutableCopy;
    // A copy's rows are packed, and its stride must still fit the 32 bits a raster holds.
    size_t rowLength = size_t{raster->width} * BytesPerPixel(raster->format);
    uint8_t* copy = nullptr;
    if (mode == CreateMode::kMutableCopy) {
        // A width of 1073741824 at 4 bytes makes 4294967296, one more than the stride field can
        // hold.
        if (rowLength > UINT32_MAX)
            return ZRErrorThrowOutOfMemory();
        if (!ZRMemoryAllocate(rowLength * raster->height, reinterpret_cast<void**>(&copy)))
            return false;
    }
    ZRGImageRecord* image;
    if (!NewRecord(&image)) {
        ZRMemoryDeallocate(copy);
        return false;
    }
    const uint8_t* source = static_cast<const uint8_t*>(raster->pixels);
    // Recorded as premultiplied because the rows are converted below, before the image is handed
    // out.
    image->format = straight ? kZRGRasterFormatPremultiplied : raster->format;
    image->width = raster->width;
    image->height = raster->height;
    switch (mode) {
    case CreateMode::kNoCopy:
        image->owner = PixelOwner::kCaller;
        image->pixels = static_cast<uint8_t*>(raster->pixels);
        image->stride = raster->stride;
        break;
    case CreateMode::kTakeOver:
        image->owner = PixelOwner::kTakenOver;
        image->pixels = static_cast<uint8_t*>(raster->pixels);
        image->stride = raster->stride;
        // The buffer now belongs to the image, so it can be converted where it lies.
        if (straight)
            PremultiplyRows(image->pixels, image->stride, image->pixels, image->stride, image->width, image->height);
        break;
    case CreateMode::kMutableCopy:
        image->owner = PixelOwner::kCopied;
        image->pixels = copy;
        image->stride = static_cast<uint32_t>(rowLength);
        if (straight) {
            PremultiplyRows(source, raster->stride, copy, image->stride, raster->width, raster->height);
        } else {
            // Row by row, because the source rows may be padded while the copy's are packed.
            for (uint32_t y = 0; y < raster->height; y++)
                std::memcpy(copy + size_t{y} * rowLength, source + size_t{y} * raster->stride, rowLength);
        }
        break;
    }
    *out = image;
    return true;
}

bool IsReadable(ZRGImageRef image)
{
    return image != nullptr && image->valid && image->pixels != nullptr;
}

cairo_format_t CairoFormat(ZRGRasterFormat format)
{
    switch (format) {
    case kZRGRasterFormatOpaque:
        return CAIRO_FORMAT_RGB24;
    case kZRGRasterFormatAlpha:
        return CAIRO_FORMAT_A8;
    default:
        return CAIRO_FORMAT_ARGB32;
    }
}

// Cairo tells user data apart by the key's address; its contents do not matter.
const cairo_user_data_key_t kImageKey = {};

// Run by Cairo when the surface goes away; gives back the reference taken in
// ZRGImageCreateCairoSurface.
void ReleaseImageOfSurface(void* image)
{
    ZRGImageRelease(static_cast<ZRGImageRef>(image));
}

// Cairo reports failure through an error surface rather than a null pointer. That surface is
// destroyed, and whatever its status was, the failure is raised as out of memory.
cairo_surface_t* Checked(cairo_surface_t* surface)
{
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
        return surface;
    cairo_surface_destroy(surface);
    ZRErrorThrowOutOfMemory();
    return nullptr;
}

}  // namespace

// On success the image owns raster->pixels and will free them with ZRMemoryDelete, so the caller
// must not.
bool ZRGImageCreateWithRaster(const ZRGRaster* raster, ZRGImageRef* out)
{
    return Create(raster, CreateMode::kTakeOver, out);
}

// The buffer must outlive the image, except for a straight-alpha raster: that one is copied, and
// later changes to the buffer do not show in the image.
bool ZRGImageCreateWithRasterNoCopy(const ZRGRaster* raster, ZRGImageRef* out)
{
    return Create(raster, CreateMode::kNoCopy, out);
}

bool ZRGImageCreateWithRasterMutableCopy(const ZRGRaster* raster, ZRGImageRef* out)
{
    return Create(raster, CreateMode::kMutableCopy, out);
}

// Shares the surface's pixels instead of copying them, so later drawing on the surface shows in
// the image. It has to be a Cairo image surface, as its data pointer is read directly.
bool ZRGImageCreateWithDeviceBitmap(cairo_surface_t* surface, ZRGImageRef* out)
{
    ZRGImageRecord* image;
    if (!NewRecord(&image))
        return false;
    // Pending drawing must reach memory before the pixels are read directly.
    cairo_surface_flush(surface);
    cairo_format_t format = cairo_image_surface_get_format(surface);
    image->owner = PixelOwner::kDeviceSurface;
    image->surface = cairo_surface_reference(surface);
    image->format = format == CAIRO_FORMAT_A8      ? kZRGRasterFormatAlpha
                    : format == CAIRO_FORMAT_RGB24 ? kZRGRasterFormatOpaque
                                                   : kZRGRasterFormatPremultiplied;
    image->width = static_cast<uint32_t>(cairo_image_surface_get_width(surface));
    image->height = static_cast<uint32_t>(cairo_image_surface_get_height(surface));
    image->stride = static_cast<uint32_t>(cairo_image_surface_get_stride(surface));
    image->pixels = cairo_image_surface_get_data(surface);
    *out = image;
    return true;
}

ZRGImageRef ZRGImageRetain(ZRGImageRef image)
{
    // Relaxed order is enough, since the caller already holds a reference and nothing is published
    // by adding one.
    if (image != nullptr)
        image->count.fetch_add(1, std::memory_order_relaxed);
    return image;
}

void ZRGImageRelease(ZRGImageRef image)
{
    // fetch_sub returns the old count, so 1 means this was the last reference. The acquire-release
    // order makes other threads' earlier use of the image happen before it is freed.
    if (image == nullptr || image->count.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    switch (image->owner) {
    case PixelOwner::kCaller:
        break;
    case PixelOwner::kTakenOver:
        ZRMemoryDelete(image->pixels);
        break;
    case PixelOwner::kCopied:
        ZRMemoryDeallocate(image->pixels);
        break;
    case PixelOwner::kDeviceSurface:
        cairo_surface_destroy(image->surface);
        break;
    }
    // Pairs with the placement construction in NewRecord: destructor first, then the raw block.
    image->~ZRGImageRecord();
    ZRMemoryDeallocate(image);
}

bool ZRGImageIsValid(ZRGImageRef image)
{
    return image != nullptr && image->valid;
}

uint32_t ZRGImageGetWidth(ZRGImageRef image)
{
    return image->width;
}

uint32_t ZRGImageGetHeight(ZRGImageRef image)
{
    return image->height;
}

// The pointer in the result is borrowed and lasts only as long as the image does. Straight alpha
// never appears as the format, since creation converts it.
bool ZRGImageGetRaster(ZRGImageRef image, ZRGRaster* out)
{
    if (!IsReadable(image))
        return false;
    *out = ZRGRaster{image->format, image->width, image->height, image->stride, image->pixels};
    return true;
}

// An alpha-only image gives its one byte as 0 to 255; the other formats give the whole 32-bit word
// as stored, premultiplied. Coordinates outside the image return false and leave out unset.
bool ZRGImageGetPixel(ZRGImageRef image, uint32_t x, uint32_t y, uint32_t* out)
{
    if (!IsReadable(image) || x >= image->width || y >= image->height)
        return false;
    const uint8_t* row = image->pixels + size_t{y} * image->stride;
    if (image->format == kZRGRasterFormatAlpha) {
        *out = row[x];
    } else {
        std::memcpy(out, row + size_t{x} * 4, 4);
    }
    return true;
}

// Judged by format alone: a premultiplied image whose pixels all have alpha 255 still answers
// false.
bool ZRGImageIsOpaque(ZRGImageRef image)
{
    return image != nullptr && image->format == kZRGRasterFormatOpaque;
}

bool ZRGImageHasPartialTransparency(ZRGImageRef image)
{
    if (!IsReadable(image) || image->format == kZRGRasterFormatOpaque)
        return false;
    // Alpha-only images answer true without a scan, even if every byte is 0 or 255.
    if (image->format == kZRGRasterFormatAlpha)
        return true;
    for (uint32_t y = 0; y < image->height; y++) {
        const uint8_t* row = image->pixels + size_t{y} * image->stride;
        for (uint32_t x = 0; x < image->width; x++) {
            uint8_t alpha = row[size_t{x} * 4 + 3];
            // Only values between the two ends count, so an image of fully clear and fully solid
            // pixels answers false after a complete scan.
            if (alpha != 0 && alpha != 255)
                return true;
        }
    }
    return false;
}

// The caller gets a reference of its own and must destroy it. Depending on the image this is the
// layer surface itself, a view of the image's pixels, or a separate copy.
cairo_surface_t* ZRGImageCreateCairoSurface(ZRGImageRef image)
{
    if (image->owner == PixelOwner::kDeviceSurface) {
        cairo_surface_flush(image->surface);
        return cairo_surface_reference(image->surface);
    }
    cairo_format_t format = CairoFormat(image->format);
    int width = static_cast<int>(image->width), height = static_cast<int>(image->height);
    // Cairo wants a stride that is a multiple of 4 and no less than its own minimum. An alpha-only
    // row of width 5 and stride 5 fails and is copied below; a 4-byte row of width 5 and stride 20
    // is used in place.
    if (image->stride % 4 == 0 && static_cast<int>(image->stride) >= cairo_format_stride_for_width(format, width)) {
        // In place: the surface holds a reference to the image, so the pixels outlive it.
        cairo_surface_t* surface =
            Checked(cairo_image_surface_create_for_data(image->pixels, format, width, height, image->stride));
        if (surface == nullptr)
            return nullptr;
        if (cairo_surface_set_user_data(surface, &kImageKey, ZRGImageRetain(image), ReleaseImageOfSurface) !=
            CAIRO_STATUS_SUCCESS) {
            // When attaching fails Cairo does not call the release function, so the reference just
            // taken is given back here.
            ZRGImageRelease(image);
            cairo_surface_destroy(surface);
            ZRErrorThrowOutOfMemory();
            return nullptr;
        }
        return surface;
    }
    cairo_surface_t* surface = Checked(cairo_image_surface_create(format, width, height));
    if (surface == nullptr)
        return nullptr;
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    // Only the pixel bytes are copied, as the two strides can differ and the source may have no
    // padding to read.
    size_t rowLength = size_t{image->width} * BytesPerPixel(image->format);
    for (uint32_t y = 0; y < image->height; y++)
        std::memcpy(data + y * stride, image->pixels + size_t{y} * image->stride, rowLength);
    // Tells Cairo that the memory was changed behind its back, so that it drops anything it has
    // cached.
    cairo_surface_mark_dirty(surface);
    return surface;
}
