/*
 * Checks the bridge between bitmaps and the graphics layer. A bitmap can lend its pixels to a
 * raster and back without copying, be copied into an image, or be moved into one, which empties
 * the frame that held it. The raster format follows from the mask flag and the caller's word on
 * premultiplication. The last test fixes the filter for each resize quality number.
 */
#include "images/image_bitmap_graphics.h"

#include <gtest/gtest.h>

#include "image_test_support.h"
#include "images/image_transform.h"

using namespace image_test;

TEST(ImageBitmapGraphics, RasterFormatsFollowTheMask)
{
    struct Case { std::vector<uint32_t> pixels; bool premultiplied; ZRGRasterFormat format; };
    const Case kCases[] = {
        {{0xFF000000, 0xFFFFFFFF}, true, kZRGRasterFormatOpaque},
        {{0x00000000, 0xFFFFFFFF}, true, kZRGRasterFormatPremultiplied},
        {{0x80000000, 0xFFFFFFFF}, false, kZRGRasterFormatUnpremultiplied},
    };
    for (const Case& c : kCases) {
        Bitmap bitmap = MakeBitmap(2, 1, c.pixels);
        ZRGRaster raster;
        // The premultiplied argument counts only when the bitmap has a mask: the first case passes
        // true and still gets the opaque format.
        ZRImageBitmapGetRaster(bitmap.get(), c.premultiplied, &raster);
        EXPECT_EQ(raster.format, c.format);
        // Comparing pointers shows that the pixels are shared, not copied. The same holds for the
        // bitmap made from the raster, so shared must not free them: bitmap still owns them.
        EXPECT_EQ(raster.pixels, bitmap->pixels);
        ZRImageBitmap shared;
        ZRImageBitmapFromRaster(raster, &shared);
        EXPECT_EQ(shared.pixels, bitmap->pixels);
        EXPECT_EQ(shared.hasMask, c.format != kZRGRasterFormatOpaque);
    }
}

TEST(ImageBitmapGraphics, ImagesFromBitmaps)
{
    Bitmap bitmap = MakeBitmap(2, 1, {0x80FF0000, 0xFF00FF00});
    ZRGImageRef copy;
    ASSERT_TRUE(ZRImageBitmapCopyToGImage(bitmap.get(), false, &copy));
    uint32_t pixel = 0;
    ASSERT_TRUE(ZRGImageGetPixel(copy, 0, 0, &pixel));
    EXPECT_EQ(pixel, 0x80800000u);  // premultiplied by the layer
    ZRGImageRelease(copy);

    // The frame takes over the pointer from the smart pointer. After a successful move
    // frame.bitmap is null and the image is all that is left to release.
    ZRImageFrame frame = {bitmap.release(), 0, 1, 1};
    ZRGImageRef moved;
    ASSERT_TRUE(ZRImageBitmapMoveToGImage(&frame, false, &moved));
    EXPECT_EQ(frame.bitmap, nullptr);
    ASSERT_TRUE(ZRGImageGetPixel(moved, 1, 0, &pixel));
    EXPECT_EQ(pixel, 0xFF00FF00u);
    ZRGImageRelease(moved);
}

TEST(ImageBitmapGraphics, ResizeQualityFilters)
{
    EXPECT_EQ(ZRImageResizeQualityToFilter(0), kZRGImageFilterNone);
    EXPECT_EQ(ZRImageResizeQualityToFilter(1), kZRGImageFilterMedium);
    EXPECT_EQ(ZRImageResizeQualityToFilter(2), kZRGImageFilterHigh);
    // A number outside 0 to 2 falls back to no filter.
    EXPECT_EQ(ZRImageResizeQualityToFilter(7), kZRGImageFilterNone);
}
