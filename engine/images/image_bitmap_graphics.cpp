// Bitmaps and the graphics layer. Descriptions share pixels rather than copying them, and moving a
// frame's bitmap into an image hands the pixel buffer over.
#include "images/image_bitmap_graphics.h"

#include "foundation/memory.h"
#include "images/image_bitmap.h"
#include "images/image_loader.h"
#include "runtime/ui_context.h"

// Translates between the engine's bitmap record and the raster description the graphics layer
// reads. The copying and the moving function both describe the bitmap first and create the image
// from that, so the premultiplied flag passes through as a label and no pixel is converted.
// Callers must pass the flag that matches their pixels.
void ZRImageBitmapGetRaster(const ZRImageBitmap* bitmap, bool premultiplied, ZRGRaster* outRaster)
{
    const ZRGRasterFormat format = !bitmap->hasMask ? kZRGRasterFormatOpaque
                                   : premultiplied  ? kZRGRasterFormatPremultiplied
                                                    : kZRGRasterFormatUnpremultiplied;
    *outRaster = {format, bitmap->width, bitmap->height, bitmap->stride, bitmap->pixels};
}

void ZRImageBitmapFromRaster(const ZRGRaster& raster, ZRImageBitmap* outBitmap)
{
    // The pixels are not scanned, so a raster that is not opaque sets both flags even if each
    // pixel is solid.
    const bool alpha = raster.format != kZRGRasterFormatOpaque;
    *outBitmap = {raster.width, raster.height, raster.stride, static_cast<uint32_t*>(raster.pixels), alpha, alpha};
}

bool ZRImageBitmapCopyToGImage(const ZRImageBitmap* bitmap, bool premultiplied, ZRGImageRef* outImage)
{
    ZRGRaster raster;
    ZRImageBitmapGetRaster(bitmap, premultiplied, &raster);
    return ZRGImageCreateWithRasterMutableCopy(&raster, outImage);
}

bool ZRImageBitmapMoveToGImage(ZRImageFrame* frame, bool premultiplied, ZRGImageRef* outImage)
{
    ZRGRaster raster;
    ZRImageBitmapGetRaster(frame->bitmap, premultiplied, &raster);
    if (!ZRGImageCreateWithRaster(&raster, outImage))
        return false;
    // The image has the pixels now, so only the bitmap record is deleted. After a failure above,
    // the frame still has its bitmap.
    ZRMemoryDelete(frame->bitmap);
    frame->bitmap = nullptr;
    return true;
}

bool ZRImageBitmapApplyColorTransform(ZRImageBitmap* bitmap, ZRColorTransform* transform)
{
    return ZRscreen != nullptr && ZRscreen->TransformImageColors(transform, bitmap);
}
