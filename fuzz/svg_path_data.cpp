// Fuzz target over the canvas's SVG path data reader: the bytes are the path data as native
// text. Whatever reads is written back, and what is written must read again, unless a point went
// beyond float's range: each number read is within it, but a relative point adds the current one
// and a smooth command reflects its control, so a sum can reach infinity, which is written "inf".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "canvas/canvas_path.h"
#include "canvas/canvas_values.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "graphics/path.h"
#include "support/fuzz_input.h"

namespace {

bool AllFinite(ZRCanvasPathRef path)
{
    bool finite = true;
    ZRGPathIterate(
        ZRCanvasPathGetGPath(path),
        [](void* context, ZRGPathCommand, const ZRGPoint* points, uint32_t count) {
            bool& all = *static_cast<bool*>(context);
            for (uint32_t i = 0; i < count; ++i)
                all = all && std::isfinite(points[i].x) && std::isfinite(points[i].y);
            return true;
        },
        &finite);
    return finite;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::StartFoundation() != 0 || !ZRCanvasModuleInitialize())
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateWithNativeChars(reinterpret_cast<const char*>(bytes), uint32_t(size), text.Out())) {
        ZRErrorReset();
        return 0;
    }
    ZRAutoRef<ZRCanvasPathRef> path;
    ZRCanvasPathMakeWithInstructionsAsString(text.Get(), path.Out());
    if (!path || !AllFinite(path.Get())) {
        ZRErrorReset();
        return 0;
    }
    ZRAutoRef<ZRStringRef> written;
    ZRCanvasPathGetInstructionsAsString(path.Get(), written.Out());
    ZRAutoRef<ZRCanvasPathRef> again;
    if (written)
        ZRCanvasPathMakeWithInstructionsAsString(written.Get(), again.Out());
    if (!again)
        std::abort();
    return 0;
}
