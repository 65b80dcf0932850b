// Fuzz target over the compiled drawing reader and player: the bytes are a drawing, played into a
// small context at its own size and again scaled, as image data reaching an image would be.
#include <cstddef>
#include <cstdint>

#include "foundation/error.h"
#include "graphics/drawing.h"
#include "graphics/graphics.h"
#include "support/fuzz_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::StartFoundation() != 0 || !ZRGInitialize())
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    ZRGContextRef context;
    if (!ZRGContextCreate(32, 32, true, &context)) {
        ZRErrorReset();
        return 0;
    }
    const ZRGDrawing drawing{bytes, uint32_t(size)};
    const ZRGDrawingHeader header = ZRGDrawingParseHeader(drawing);
    ZRGDrawingRender(context, drawing, ZRGRectangle{{0, 0}, {header.width, header.height}},
                     ZRGRectangle{{0, 0}, {32, 32}}, nullptr);
    ZRGDrawingRender(context, drawing, ZRGRectangle{{0, 0}, {10, 10}}, ZRGRectangle{{4, 4}, {8, 20}}, nullptr);
    ZRGContextRelease(context);
    ZRErrorReset();
    return 0;
}
