// Images: the three ways of making one from a raster, straight alpha, reading pixels back, and
// the surfaces the context draws them through.
#include "graphics/image.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "image_surface.h"
#include "support/allocation_faults.h"

namespace {

// Builds images from small pixel buffers and checks what comes back as single pixels, as a whole
// raster and as a Cairo surface. Ownership is the thread through the tests:
// ZRGImageCreateWithRaster keeps the buffer when it succeeds, while the copying and no-copy makers
// leave it with the caller. ImageHolder releases an image at the end of its scope, even when a
// failed ASSERT returns early. Tests that release by hand do so to check the reference count or
// how long the pixels live.
struct ImageHolder {
    ZRGImageRef image = nullptr;
    ~ImageHolder() { ZRGImageRelease(image); }
};

ZRGRaster Raster(ZRGRasterFormat format, uint32_t width, uint32_t height, uint32_t stride, void* pixels)
{
    return ZRGRaster{format, width, height, stride, pixels};
}

TEST(Image, StraightAlphaIsPremultipliedOnEveryPath)
{
    // Two rows of two pixels, with a padding word per row.
    const uint32_t source[6] = {0x80FF0000, 0x00123456, 0xDEADBEEF, 0xFF102030, 0x40808080, 0xDEADBEEF};
    // Each colour is multiplied by alpha / 255: 0xFF at alpha 0x80 becomes 0x80, and 0x80 at alpha
    // 0x40 becomes 128 * 64 / 255, about 32 or 0x20. Alpha 0 clears the colour, and alpha 0xFF
    // leaves it as it is.
    const uint32_t expected[4] = {0x80800000, 0x00000000, 0xFF102030, 0x40202020};
    using Maker = bool (*)(const ZRGRaster*, ZRGImageRef*);
    const Maker kMakers[] = {ZRGImageCreateWithRasterNoCopy, ZRGImageCreateWithRasterMutableCopy,
                             ZRGImageCreateWithRaster};
    for (Maker make : kMakers) {
        SCOPED_TRACE(make == ZRGImageCreateWithRaster ? "take over" : "copy");
        uint32_t* buffer;
        // The buffer must come from ZRMemoryNew, since the last maker hands it to the image to
        // free. An array on the stack would not do.
        ASSERT_TRUE(ZRMemoryNew(sizeof source, reinterpret_cast<void**>(&buffer)));
        std::memcpy(buffer, source, sizeof source);
        ZRGRaster raster = Raster(kZRGRasterFormatUnpremultiplied, 2, 2, 12, buffer);
        ImageHolder held;
        ASSERT_TRUE(make(&raster, &held.image));
        for (uint32_t i = 0; i < 4; i++) {
            uint32_t pixel = 0;
            // Pixel 2 is column 0 of row 1, which is source word 3. Reading word 2, the padding,
            // would show that the stride had been ignored.
            ASSERT_TRUE(ZRGImageGetPixel(held.image, i % 2, i / 2, &pixel));
            EXPECT_EQ(pixel, expected[i]) << "pixel " << i;
        }
        ZRGRaster back;
        ASSERT_TRUE(ZRGImageGetRaster(held.image, &back));
        EXPECT_EQ(back.format, kZRGRasterFormatPremultiplied);
        if (make == ZRGImageCreateWithRaster) {
            EXPECT_EQ(back.pixels, buffer);  // premultiplied in place; the image frees it
            EXPECT_EQ(back.stride, 12u);
        } else {
            // Straight alpha cannot be used in place: the caller's buffer stays as it was.
            EXPECT_NE(back.pixels, buffer);
            // The copy drops the padding, so a row is 2 pixels * 4 bytes.
            EXPECT_EQ(back.stride, 8u);
            EXPECT_EQ(std::memcmp(buffer, source, sizeof source), 0);
            // Only the copying paths free the buffer here. In the other branch the image owns it,
            // and freeing it twice would corrupt the heap.
            ZRMemoryDelete(buffer);
        }
        EXPECT_TRUE(ZRGImageHasPartialTransparency(held.image));
    }
}

TEST(Image, RowsAndFormats)
{
    // A mutable copy packs the rows; a no-copy image shows later writes to the caller's buffer.
    std::vector<uint32_t> pixels = {0xFF000001, 0xFF000002, 0x11111111, 0xFF000003, 0xFF000004, 0x22222222};
    ZRGRaster raster = Raster(kZRGRasterFormatOpaque, 2, 2, 12, pixels.data());
    // Both holders are declared after the vector and so are destroyed before it. The no-copy image
    // needs that, because it reads the vector's memory.
    ImageHolder copy, shared;
    ASSERT_TRUE(ZRGImageCreateWithRasterMutableCopy(&raster, &copy.image));
    ASSERT_TRUE(ZRGImageCreateWithRasterNoCopy(&raster, &shared.image));
    ZRGRaster back;
    ASSERT_TRUE(ZRGImageGetRaster(copy.image, &back));
    EXPECT_EQ(back.stride, 8u);
    EXPECT_EQ(back.format, kZRGRasterFormatOpaque);
    // In the packed copy index 2 starts the second row. In the source, whose rows are three words
    // long, the same pixel is at index 3, which is the one overwritten next.
    EXPECT_EQ(static_cast<uint32_t*>(back.pixels)[2], 0xFF000003u);
    pixels[3] = 0xFF0000AA;
    uint32_t pixel = 0;
    ASSERT_TRUE(ZRGImageGetPixel(shared.image, 0, 1, &pixel));
    EXPECT_EQ(pixel, 0xFF0000AAu);
    ASSERT_TRUE(ZRGImageGetPixel(copy.image, 0, 1, &pixel));
    EXPECT_EQ(pixel, 0xFF000003u);
    EXPECT_TRUE(ZRGImageIsOpaque(copy.image));
    EXPECT_FALSE(ZRGImageHasPartialTransparency(copy.image));
    // Valid coordinates stop at 1 on both axes of this 2 × 2 image. A coordinate equal to the
    // width or height is refused instead of reading past the row or the buffer.
    EXPECT_FALSE(ZRGImageGetPixel(copy.image, 2, 0, &pixel));
    EXPECT_FALSE(ZRGImageGetPixel(copy.image, 0, 2, &pixel));

    // Only 0 and 255 alphas: not opaque, yet no partial transparency.
    uint32_t binary[2] = {0xFF102030, 0x00000000};
    ZRGRaster premultiplied = Raster(kZRGRasterFormatPremultiplied, 2, 1, 8, binary);
    ImageHolder twoLevels;
    ASSERT_TRUE(ZRGImageCreateWithRasterNoCopy(&premultiplied, &twoLevels.image));
    EXPECT_FALSE(ZRGImageIsOpaque(twoLevels.image));
    EXPECT_FALSE(ZRGImageHasPartialTransparency(twoLevels.image));
    ASSERT_TRUE(ZRGImageGetRaster(twoLevels.image, &back));
    EXPECT_EQ(back.format, kZRGRasterFormatPremultiplied);

    // Alpha-only images answer bytes, and always count as partly transparent.
    uint8_t alphas[6] = {0, 128, 255, 7, 8, 9};
    ZRGRaster alpha = Raster(kZRGRasterFormatAlpha, 3, 2, 3, alphas);
    ImageHolder mask;
    ASSERT_TRUE(ZRGImageCreateWithRasterMutableCopy(&alpha, &mask.image));
    ASSERT_TRUE(ZRGImageGetPixel(mask.image, 2, 0, &pixel));
    EXPECT_EQ(pixel, 255u);
    // Column 1 of row 1 is byte 1 * 3 + 1 = 4, which holds 8. The stride counts bytes, and here a
    // pixel is one byte.
    ASSERT_TRUE(ZRGImageGetPixel(mask.image, 1, 1, &pixel));
    EXPECT_EQ(pixel, 8u);
    EXPECT_TRUE(ZRGImageHasPartialTransparency(mask.image));
    EXPECT_EQ(ZRGImageGetWidth(mask.image), 3u);
    EXPECT_EQ(ZRGImageGetHeight(mask.image), 2u);
}

TEST(Image, NullImagesAndCounts)
{
    // Every call here accepts a null image: retain hands null back, release does nothing, and the
    // queries answer false.
    EXPECT_EQ(ZRGImageRetain(nullptr), nullptr);
    ZRGImageRelease(nullptr);
    EXPECT_FALSE(ZRGImageIsValid(nullptr));
    EXPECT_FALSE(ZRGImageIsOpaque(nullptr));
    EXPECT_FALSE(ZRGImageHasPartialTransparency(nullptr));
    ZRGRaster raster;
    EXPECT_FALSE(ZRGImageGetRaster(nullptr, &raster));
    uint32_t pixel;
    EXPECT_FALSE(ZRGImageGetPixel(nullptr, 0, 0, &pixel));

    uint32_t one = 0xFF00FF00;
    ZRGRaster source = Raster(kZRGRasterFormatPremultiplied, 1, 1, 4, &one);
    ZRGImageRef image;
    ASSERT_TRUE(ZRGImageCreateWithRasterMutableCopy(&source, &image));
    // Retain returns the same reference and raises the count to two, so each of the two releases
    // below has its own reference to give up.
    EXPECT_EQ(ZRGImageRetain(image), image);
    ZRGImageRelease(image);
    EXPECT_TRUE(ZRGImageIsValid(image));  // one reference left
    ZRGImageRelease(image);
}

TEST(Image, SurfacesShowThePixels)
{
    // An alpha row of odd length cannot be read by Cairo in place, so the surface is a padded copy;
    // a 32-bit image is read in place and keeps the image alive as long as the surface lives.
    uint8_t alphas[6] = {1, 2, 3, 4, 5, 6};
    ZRGRaster alpha = Raster(kZRGRasterFormatAlpha, 3, 2, 3, alphas);
    ImageHolder mask;
    ASSERT_TRUE(ZRGImageCreateWithRasterNoCopy(&alpha, &mask.image));
    cairo_surface_t* padded = ZRGImageCreateCairoSurface(mask.image);
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(cairo_image_surface_get_format(padded), CAIRO_FORMAT_A8);
    // The last pixel of the second row is found with Cairo's own stride, because its A8 rows are
    // padded to a multiple of four bytes. With a stride of 4 this is byte 6, where the tightly
    // packed source has it at byte 5.
    EXPECT_EQ(cairo_image_surface_get_data(padded)[cairo_image_surface_get_stride(padded) + 2], 6);
    cairo_surface_destroy(padded);

    uint32_t pixels[2] = {0xFF112233, 0x80402010};
    ZRGRaster raster = Raster(kZRGRasterFormatPremultiplied, 2, 1, 8, pixels);
    ZRGImageRef image;
    ASSERT_TRUE(ZRGImageCreateWithRasterMutableCopy(&raster, &image));
    cairo_surface_t* inPlace = ZRGImageCreateCairoSurface(image);
    ASSERT_NE(inPlace, nullptr);
    ZRGRaster back;
    ASSERT_TRUE(ZRGImageGetRaster(image, &back));
    // Equal pointers prove that no copy was made for the 32-bit image.
    EXPECT_EQ(cairo_image_surface_get_data(inPlace), back.pixels);
    // The test gives up its own reference before reading the pixels, so the read below works only
    // if the surface holds one too.
    ZRGImageRelease(image);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(inPlace))[1], 0x80402010u);
    cairo_surface_destroy(inPlace);

    // A layer's surface is shared: drawing into it afterwards shows in the image.
    cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    ImageHolder captured;
    ASSERT_TRUE(ZRGImageCreateWithDeviceBitmap(layer, &captured.image));
    // The painting happens after the image was made from the layer, so red in the image can only
    // come from shared pixels, not from a copy taken at creation.
    cairo_t* cr = cairo_create(layer);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(layer);
    cairo_surface_flush(layer);
    uint32_t pixel = 0;
    ASSERT_TRUE(ZRGImageGetPixel(captured.image, 3, 3, &pixel));
    EXPECT_EQ(pixel, 0xFFFF0000u);
}

TEST(Image, CopiesWhoseRowsOutgrowAStrideRunOutOfMemory)
{
    // Four bytes a pixel: 0x40000000 pixels make a row of 2^32 bytes, which no 32-bit stride holds.
    ZRErrorThrowOutOfMemory();
    // Keeps the out-of-memory error for comparison, then clears it so that the first case starts
    // with nothing pending.
    ZRErrorRef outOfMemory = ZRErrorPeek();
    ZRErrorReset();
    // Two pixels stand behind every huge width below, so a refused raster must be turned down from
    // its size alone, before any pixel is read.
    uint32_t pixels[2] = {0xFF102030, 0xFF405060};
    using Maker = bool (*)(const ZRGRaster*, ZRGImageRef*);
    struct Case {
        const char* what;
        Maker make;
        ZRGRasterFormat format;
        uint32_t width;
        uint32_t height;
        bool made;
    };
    // In 32 bits the first row's size would wrap to 4 bytes and the second's to 0, and both would
    // look small enough to allocate. The third case uses the no-copy maker, but straight alpha
    // forces a copy, so the same limit applies. The last row is 0x3FFFFFFF * 4 = 0xFFFFFFFC bytes,
    // which just fits, and its height of 0 means there are no pixels to copy.
    const Case kCases[] = {
        {"a row of 2^32 + 4 bytes", ZRGImageCreateWithRasterMutableCopy, kZRGRasterFormatPremultiplied, 0x40000001, 1,
         false},
        {"a row of 2^32 bytes", ZRGImageCreateWithRasterMutableCopy, kZRGRasterFormatOpaque, 0x40000000, 1, false},
        {"straight alpha copied to premultiply", ZRGImageCreateWithRasterNoCopy, kZRGRasterFormatUnpremultiplied,
         0x40000001, 1, false},
        {"the longest row that fits, no rows", ZRGImageCreateWithRasterMutableCopy, kZRGRasterFormatPremultiplied,
         0x3FFFFFFF, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ZRGRaster raster = Raster(c.format, c.width, c.height, 8, pixels);
        ImageHolder held;
        EXPECT_EQ(c.make(&raster, &held.image), c.made);
        if (c.made) {
            ZRGRaster back;
            ASSERT_TRUE(ZRGImageGetRaster(held.image, &back));
            EXPECT_EQ(back.stride, 0xFFFFFFFCu);
        } else {
            EXPECT_EQ(held.image, nullptr);
            EXPECT_EQ(ZRErrorPeek(), outOfMemory);
            // A pending error left here would make the next refusal appear to have set its own.
            ZRErrorReset();
        }
    }
}

TEST(Image, AllocationFailuresLeaveTheBufferToTheCaller)
{
    uint32_t* buffer;
    ASSERT_TRUE(ZRMemoryNew(16, reinterpret_cast<void**>(&buffer)));
    buffer[0] = 0x80FF0000;
    ZRGRaster raster = Raster(kZRGRasterFormatUnpremultiplied, 2, 2, 8, buffer);
    ZRGImageRef copy = nullptr;
    // The first function is the attempt, and the second states what must hold after a failed one.
    // The copy is tried before the take-over because it leaves the buffer with the test, to be
    // used again.
    ExpectCleanAllocationFailures([&] { return ZRGImageCreateWithRasterMutableCopy(&raster, &copy); },
                                  [&] { EXPECT_EQ(copy, nullptr); });
    ZRGImageRelease(copy);
    ZRGImageRef image = nullptr;
    // A failed attempt must not have changed the pixels, or the next would premultiply them twice:
    // 0x80FF0000 would become 0x80800000 and then 0x80400000.
    ExpectCleanAllocationFailures([&] { return ZRGImageCreateWithRaster(&raster, &image); },
                                  [&] {
                                      EXPECT_EQ(image, nullptr);
                                      EXPECT_EQ(buffer[0], 0x80FF0000u);  // not premultiplied by a failed try
                                  });
    // The successful attempt gave the buffer to the image, so this release frees both and the test
    // must not delete the buffer itself.
    ZRGImageRelease(image);
}

}  // namespace
