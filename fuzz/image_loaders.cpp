// Fuzz target over image files: the input is sniffed and decoded by the loader of its format, as
// image import reads it; then, with its first byte choosing the format, the rest is handed to that
// loader whatever it holds, so that every loader meets data of every kind. A screen is in place,
// so that the colour descriptions and profiles the files carry are read and converted too.
#include <cstddef>
#include <cstdint>

#include "foundation/error.h"
#include "images/image_loader.h"
#include "runtime/ui_context.h"
#include "storage/io_handle.h"
#include "support/fuzz_input.h"

namespace {

void Decode(const uint8_t* data, size_t size, bool sniff, ZRImageFileFormat format)
{
    ZRIOHandle* stream = ZRIOHandleCreateMemoryReader(data, size);
    if (stream == nullptr)
        return;
    ZRImageLoader* loader = nullptr;
    if (sniff ? ZRImageLoaderCreate(stream, &loader) : ZRImageLoaderCreateForFormat(stream, format, &loader)) {
        uint32_t width, height, count;
        int32_t x, y;
        ZRImageMetadata metadata;
        loader->GetGeometry(&width, &height);
        loader->GetHotSpot(&x, &y);
        loader->GetMetadata(&metadata);
        loader->GetFrameCount(&count);
        ZRImageFrame* frames = nullptr;
        if (loader->TakeFrames(&frames, &count))
            ZRImageFrameArrayFree(frames, count);
        ZRImageLoaderFree(loader);
    }
    ZRIOHandleRelease(&stream);
    ZRErrorReset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (fuzz::StartFoundation() != 0)
        return 1;
    ZRscreen = new ZRUIContext();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Decode(data, size, true, kZRImageFormatUnknown);
    if (size > 0)
        Decode(data + 1, size - 1, false, ZRImageFileFormat(data[0] % 10));
    return 0;
}
