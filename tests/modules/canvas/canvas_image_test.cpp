// Canvas images before the engine has image representations: every maker raises its own error,
// and the size list of the pixel maker is still checked first.
#include <gtest/gtest.h>

#include <functional>

#include "canvas/canvas_image.h"
#include "canvas_fixture.h"
#include "foundation/data.h"

namespace {

TEST(CanvasImage, MakersReportTheirOwnErrors)
{
    ZRAutoRef<ZRDataRef> pixels;
    const uint8_t bytes[] = {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF};
    ASSERT_TRUE(ZRDataCreateWithBytes(bytes, sizeof bytes, pixels.Out()));
    ZRAutoRef<ZRStringRef> word = Text("2");
    struct Case {
        const char* name;
        std::function<void(ZRCanvasImageRef*)> make;
        ZRTypeInfoRef* error;
    };
    const Case cases[] = {
        {"path", [](ZRCanvasImageRef* out) { ZRCanvasImageMakeWithPath(Text("/no/such.png").Get(), out); },
         &kZRCanvasImageRepReferencedErrorTypeInfo},
        {"resource", [](ZRCanvasImageRef* out) { ZRCanvasImageMakeWithResourceFile(Text("a.png").Get(), out); },
         &kZRCanvasImageRepReferencedErrorTypeInfo},
        {"data", [&](ZRCanvasImageRef* out) { ZRCanvasImageMakeWithData(pixels.Get(), out); },
         &kZRCanvasImageRepDataErrorTypeInfo},
        {"pixels", [&](ZRCanvasImageRef* out) { ZRCanvasImageMakeWithPixelsInFormat(2, 1, pixels.Get(), 1, out); },
         &kZRCanvasImageRepPixelsErrorTypeInfo},
        {"one size",
         [&](ZRCanvasImageRef* out) {
             ZRCanvasImageMakeWithPixelsWithSizeAsList(Numbers({2}).Get(), pixels.Get(), out);
         },
         &kZRCanvasImageSizeListFormatErrorTypeInfo},
        {"size of words",
         [&](ZRCanvasImageRef* out) {
             ZRCanvasImageMakeWithPixelsWithSizeAsList(Values({word.Get(), word.Get()}).Get(), pixels.Get(), out);
         },
         &kZRCanvasImageSizeListFormatErrorTypeInfo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRCanvasImageRef> image;
        c.make(image.Out());
        EXPECT_FALSE(image);
        EXPECT_EQ(Catch().type, *c.error);
    }
}

}  // namespace
