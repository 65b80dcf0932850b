// Animated GIF files written by giflib's own encoder, for the tests that read them.
#pragma once
#include <gif_lib.h>

#include <gtest/gtest.h>

#include <vector>

#include "image_test_support.h"

namespace image_test {

// The raster holds one palette index per pixel, row after row and width * height bytes long,
// because the writer finds row y at y * width. With control false no graphics control block is
// written, so disposal, delay and transparent go unused.
struct GifFrame {
    int left, top, width, height;
    int disposal;
    int delay;
    int transparent;  // NO_TRANSPARENT_COLOR for none
    Bytes raster;
    bool control = true;
};

// Giflib calls this for each piece of output. UserData is the Bytes pointer handed to EGifOpen,
// and returning the full length tells giflib that the write succeeded.
inline int AppendBytes(GifFileType* gif, const GifByteType* data, int length)
{
    auto* bytes = static_cast<Bytes*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
}

// Palette: 0 black, 1 red, 2 green, 3 blue.
inline constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

inline Bytes WriteWithGiflib(int width, int height, const std::vector<GifFrame>& frames)
{
    Bytes bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, AppendBytes, &error);
    // The version goes into the file header, so it must be chosen before the screen descriptor is
    // written.
    EGifSetGifVersion(gif, true);
    GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, 2, 0, map), GIF_OK);
    for (const GifFrame& frame : frames) {
        if (frame.control) {
            const GraphicsControlBlock control = {frame.disposal, false, frame.delay, frame.transparent};
            GifByteType extension[4];
            const size_t length = EGifGCBToExtension(&control, extension);
            EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension), GIF_OK);
        }
        EXPECT_EQ(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, false, nullptr), GIF_OK);
        for (int y = 0; y < frame.height; ++y)
            EXPECT_EQ(EGifPutLine(gif, const_cast<GifByteType*>(frame.raster.data()) + y * frame.width, frame.width),
                      GIF_OK);
    }
    // Closing writes the trailer, so bytes is a complete file only after this call.
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    return bytes;
}

}  // namespace image_test
