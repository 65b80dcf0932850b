// Canvas images over the engine's image representations: pixels in each byte order read back as
// A, R, G, B; size lists, missing files and resource files raise their errors; images draw and
// repeat as patterns.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/canvas_geometry.h"
#include "canvas/canvas_image.h"
#include "canvas/canvas_paint.h"
#include "canvas/canvas_path.h"
#include "canvas_fixture.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/error.h"

namespace {

ZRAutoRef<ZRDataRef> Data(const std::vector<uint8_t>& bytes)
{
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
    return data;
}

std::vector<uint8_t> BytesOf(ZRDataRef data)
{
    // The braces hold two pointers, which cannot be taken as byte elements, so this is the
    // vector's range constructor copying from the first byte to one past the last.
    return {ZRDataGetBytePtr(data), ZRDataGetBytePtr(data) + ZRDataGetLength(data)};
}

// A red and a green pixel, opaque.
ZRAutoRef<ZRCanvasImageRef> RedGreen()
{
    ZRAutoRef<ZRCanvasImageRef> image;
    // Four bytes a pixel with the alpha first: FF FF 00 00 is opaque red and FF 00 FF 00 is opaque
    // green.
    ZRCanvasImageMakeWithPixels(2, 1, Data({0xFF, 0xFF, 0, 0, 0xFF, 0, 0xFF, 0}).Get(), image.Out());
    return image;
}

TEST(CanvasImage, PixelsReadBackAlphaFirst)
{
    struct Case {
        int32_t format;
        std::vector<uint8_t> given;
    };
    // The same red and green pixels in four byte orders. Red is 00 00 FF FF in format 0 (blue
    // first, alpha last), FF 00 00 FF in format 1 (red first, alpha last), FF 00 00 FF in format 2
    // (alpha first, then blue) and FF FF 00 00 in format 3. Green tells formats 1 and 2 apart.
    const Case cases[] = {
        {0, {0, 0, 0xFF, 0xFF, 0, 0xFF, 0, 0xFF}},
        {1, {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF}},
        {2, {0xFF, 0, 0, 0xFF, 0xFF, 0, 0xFF, 0}},
        {3, {0xFF, 0xFF, 0, 0, 0xFF, 0, 0xFF, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        ZRAutoRef<ZRCanvasImageRef> image;
        ZRCanvasImageMakeWithPixelsInFormat(2, 1, Data(c.given).Get(), c.format, image.Out());
        ASSERT_TRUE(NothingPending());
        uint32_t width = 0, height = 0;
        ZRCanvasImageGetWidth(image.Get(), &width);
        ZRCanvasImageGetHeight(image.Get(), &height);
        EXPECT_EQ(width, 2u);
        EXPECT_EQ(height, 1u);
        ZRAutoRef<ZRDataRef> pixels;
        ZRCanvasImageGetPixels(image.Get(), pixels.Out());
        ASSERT_TRUE(NothingPending());
        // One expected value serves all the rows: whatever order the pixels were given in, they
        // are read back in the order of format 3.
        EXPECT_EQ(BytesOf(pixels.Get()), (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0xFF, 0, 0xFF, 0}));
    }
}

TEST(CanvasImage, DensityMetadataAndIdentity)
{
    ZRAutoRef<ZRCanvasImageRef> image = RedGreen();
    double density = 0;
    ZRCanvasImageGetDensity(image.Get(), &density);
    // An image made from bare pixels carries no density of its own and answers 72; its metadata is
    // an empty array, not null.
    EXPECT_EQ(density, 72);
    ZRAutoRef<ZRArrayRef> metadata;
    ZRCanvasImageGetMetadata(image.Get(), metadata.Out());
    ASSERT_TRUE(NothingPending());
    EXPECT_EQ(ZRArrayGetCount(metadata.Get()), 0u);
    ZRAutoRef<ZRCanvasImageRef> again;
    // Making an image from the representation of an existing one gives back that same image, so
    // identity follows the representation.
    ASSERT_TRUE(ZRCanvasImageCreate(ZRCanvasImageGetImageRep(image.Get()), again.Out()));
    EXPECT_EQ(again.Get(), image.Get());
}

TEST(CanvasImage, MakersReportTheirOwnErrors)
{
    ZRAutoRef<ZRDataRef> pixels = Data({0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF});
    ZRAutoRef<ZRStringRef> word = Text("2");
    struct Case {
        const char* name;
        std::function<void(ZRCanvasImageRef*)> make;
        // Holds the address of the global and not its value, so the type is read when the error is
        // compared.
        ZRTypeInfoRef* error;
    };
    const Case cases[] = {
        // A path belongs to the stack of the object module code acts on, and there is none here.
        {"file with no object to act on",
         [](ZRCanvasImageRef* out) { ZRCanvasImageMakeWithPath(Text("/no/such.png").Get(), out); },
         &kZRGenericErrorTypeInfo},
        {"resource with no module running",
         [](ZRCanvasImageRef* out) { ZRCanvasImageMakeWithResourceFile(Text("a.png").Get(), out); },
         &kZRCanvasImageRepReferencedErrorTypeInfo},
        {"one size",
         [&](ZRCanvasImageRef* out) {
             // One number is refused here, although a canvas size list takes a single number for
             // both sides.
             ZRCanvasImageMakeWithPixelsWithSizeAsList(Numbers({2}).Get(), pixels.Get(), out);
         },
         &kZRCanvasImageSizeListFormatErrorTypeInfo},
        {"size of words",
         [&](ZRCanvasImageRef* out) {
             // The count is right but the elements are strings. Text that reads as a number is not
             // converted.
             ZRCanvasImageMakeWithPixelsWithSizeAsList(Values({word.Get(), word.Get()}).Get(), pixels.Get(), out);
         },
         &kZRCanvasImageSizeListFormatErrorTypeInfo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRCanvasImageRef> image;
        // Each maker must leave its output null as well as raise its error. Catch then clears the
        // error, so the next row starts with nothing pending.
        c.make(image.Out());
        EXPECT_FALSE(image);
        EXPECT_EQ(Catch().type, *c.error);
    }
    ZRAutoRef<ZRCanvasImageRef> sized;
    // The same bytes with a proper size list succeed: 2 x 1 pixels at 4 bytes each are the 8 bytes
    // given. The refusals above were therefore about the list and not the data.
    ZRCanvasImageMakeWithPixelsWithSizeAsList(Numbers({2, 1}).Get(), pixels.Get(), sized.Out());
    EXPECT_TRUE(NothingPending());
    EXPECT_TRUE(sized);
}

TEST(CanvasImage, UnreadableDataDrawsNothing)
{
    ZRAutoRef<ZRCanvasImageRef> image;
    // Making the image succeeds although the bytes are no picture. The failure shows when the
    // image is used, so a caller cannot take a successful make as proof of readable data.
    ZRCanvasImageMakeWithData(Data({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).Get(), image.Out());
    ASSERT_TRUE(NothingPending());
    ZRAutoRef<ZRCanvasRef> canvas;
    ZRCanvasNewCanvasWithSize(Numbers({2}).Get(), canvas.Out());
    ZRAutoRef<ZRCanvasRectangleRef> place;
    ZRCanvasRectangleMakeWithLTRB(0, 0, 2, 2, place.Out());
    ZRCanvasDrawImage(image.Get(), place.Get(), canvas.Get());
    // Drawing fails on the geometry, as reading the width does below, because the size has to be
    // known first. Reading the pixels fails with the lock error instead.
    EXPECT_EQ(Catch().type, kZRCanvasImageRepGetGeometryErrorTypeInfo);
    uint32_t width = 0;
    ZRCanvasImageGetWidth(image.Get(), &width);
    EXPECT_EQ(Catch().type, kZRCanvasImageRepGetGeometryErrorTypeInfo);
    ZRAutoRef<ZRDataRef> pixels;
    ZRCanvasImageGetPixels(image.Get(), pixels.Out());
    EXPECT_EQ(Catch().type, kZRCanvasImageRepLockErrorTypeInfo);
}

std::vector<uint32_t> CanvasPixels(ZRCanvasRef canvas)
{
    ZRAutoRef<ZRDataRef> data;
    ZRCanvasGetPixelDataOfCanvas(canvas, data.Out());
    std::vector<uint32_t> words;
    const uint8_t* b = ZRDataGetBytePtr(data.Get());
    // Packs four bytes into one word with the alpha on top, so the result does not depend on the
    // machine's byte order. The i + 3 bound skips an incomplete group at the end.
    for (uint32_t i = 0; i + 3 < ZRDataGetLength(data.Get()); i += 4)
        words.push_back(uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3]);
    return words;
}

TEST(CanvasImage, ImagesDrawAndRepeatAsPatterns)
{
    ZRAutoRef<ZRCanvasImageRef> image = RedGreen();
    ZRAutoRef<ZRCanvasRef> drawn, patterned;
    ZRCanvasNewCanvasWithSize(Numbers({4, 1}).Get(), drawn.Out());
    ZRCanvasNewCanvasWithSize(Numbers({4, 1}).Get(), patterned.Out());
    ZRAutoRef<ZRCanvasRectangleRef> place, all;
    // The place is 2 x 1, the image's own size, so nothing is scaled. It starts at x = 1, which
    // leaves the first and the last of the four pixels black.
    ZRCanvasRectangleMakeWithLTRB(1, 0, 3, 1, place.Out());
    ZRCanvasRectangleMakeWithLTRB(0, 0, 4, 1, all.Out());
    ZRCanvasDrawImage(image.Get(), place.Get(), drawn.Get());
    ASSERT_TRUE(NothingPending());
    EXPECT_EQ(CanvasPixels(drawn.Get()), (std::vector<uint32_t>{0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF000000u}));

    ZRAutoRef<ZRCanvasPatternRef> pattern;
    ZRCanvasPatternMakeWithImage(image.Get(), pattern.Out());
    // The pattern starts at the canvas origin and repeats every two pixels, so four pixels show
    // red, green, red, green.
    ZRCanvasSetPaint(pattern.Get(), patterned.Get());
    // Without antialiasing the edges of the path cannot blend with the black below, so the colours
    // compare exactly.
    ZRCanvasSetAntialias(false, patterned.Get());
    ZRAutoRef<ZRCanvasPathRef> path;
    ZRCanvasPathMakeWithRectangle(all.Get(), path.Out());
    ZRCanvasFillPath(path.Get(), patterned.Get());
    ASSERT_TRUE(NothingPending());
    EXPECT_EQ(CanvasPixels(patterned.Get()),
              (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FF00u}));
}

}  // namespace
