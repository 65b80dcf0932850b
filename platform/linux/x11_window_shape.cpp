// A window's shape through the shape extension: one bitmap of the pixels that belong to the
// window sets both its outline and the area that takes the pointer, so clicks through the holes
// reach the windows beneath. A window that lets the pointer through has an empty input shape.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <vector>

#include "platform/x11_display.h"
#include "x11_connection.h"

void ZRHostWindowSetShape(ZRHostDisplay* host, uint32_t window, const uint8_t* alpha, uint32_t stride, uint32_t width,
                          uint32_t height, bool letsPointerThrough)
{
    Display* display = ZRHostDisplayConnection(host);
    int eventBase = 0, errorBase = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase))
        return;
    const auto setInput = [&](Pixmap mask) {
        if (letsPointerThrough)
            XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        else
            XShapeCombineMask(display, window, ShapeInput, 0, 0, mask, ShapeSet);
    };
    if (alpha == nullptr || width == 0 || height == 0) {
        XShapeCombineMask(display, window, ShapeBounding, 0, 0, None, ShapeSet);
        setInput(None);
        XFlush(display);
        return;
    }
    // Bits in the order XCreateBitmapFromData reads them: rows of whole bytes, the first pixel in
    // the lowest bit.
    const uint32_t rowBytes = (width + 7) / 8;
    std::vector<char> bits(size_t(rowBytes) * height);
    for (uint32_t row = 0; row < height; ++row) {
        const uint8_t* line = alpha + size_t(row) * stride;
        char* out = bits.data() + size_t(row) * rowBytes;
        for (uint32_t column = 0; column < width; ++column)
            if (line[column] != 0)
                out[column / 8] = char(out[column / 8] | (1 << (column % 8)));
    }
    Pixmap mask = XCreateBitmapFromData(display, window, bits.data(), width, height);
    if (mask == None)
        return;
    XShapeCombineMask(display, window, ShapeBounding, 0, 0, mask, ShapeSet);
    setInput(mask);
    XFreePixmap(display, mask);
    XFlush(display);
}
