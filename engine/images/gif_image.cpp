// GIF through giflib: the loader reads every image and its control extension record by record
// (giflib's whole-file slurp leaks the extensions of a file that breaks off), then composites the
// images onto a canvas with the disposal methods and transparency, one full-canvas bitmap per frame;
// the writer puts one image with a global colour table and, when there is a transparent entry, a
// control extension.
#include <gif_lib.h>

#include <cstring>

#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "image_loader_private.h"
#include "images/image_quantize.h"
#include "storage/io_handle.h"

namespace {

// Every frame is a whole canvas, so the frames of one file together are kept to a bound.
constexpr uint64_t kMaxDecodedPixels = kZRImageMaxPixels * 4;

// Follows giflib's read contract: the return value is the number of bytes delivered, and giflib
// treats anything short of the request as an error. Delivery is all or nothing here: a status
// other than normal reports 0, even if some bytes arrived. The test on a negative count comes
// first because the cast to uint64_t would turn -1 into an enormous length.
int ReadCallback(GifFileType* gif, GifByteType* bytes, int count)
{
    auto* stream = static_cast<ZRIOHandle*>(gif->UserData);
    return count >= 0 && ZRIORead(bytes, uint64_t(count), stream) == kZRIOStatusNormal ? count : 0;
}

// UserData is a ZRImageWriteRecord here, not the bare stream that ReadCallback gets, so DGifOpen
// and EGifOpen must each be handed the matching pointer. The byte count grows only after a
// successful write; returning 0 makes giflib's current call fail.
int WriteCallback(GifFileType* gif, const GifByteType* bytes, int count)
{
    auto* record = static_cast<ZRImageWriteRecord*>(gif->UserData);
    if (ZRIOWriteBytes(bytes, uint64_t(count), record->stream) != kZRIOStatusNormal)
        return 0;
    record->byteCount += uint32_t(count);
    return count;
}

struct Rect {
    int32_t left = 0, top = 0;
    uint32_t width = 0, height = 0;

    // The sign tests must come first, since a negative offset would become huge when cast. The
    // sums are taken in 64 bits so they cannot wrap: on a canvas 100 wide, left 90 with width 10
    // gives 100 and fits, while width 11 gives 101 and does not. Touching the far edge is allowed.
    // There is no clipping: callers skip a rectangle that fails.
    bool Inside(const ZRImageBitmap* canvas) const
    {
        return left >= 0 && top >= 0 && uint64_t(left) + width <= canvas->width &&
               uint64_t(top) + height <= canvas->height;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// One giflib handle serves the loader for its whole life: LoadHeader opens it, LoadFrames reads on
// from where the header ended, and the destructor closes it. The handle must therefore outlive
// every Image record, whose colour map belongs to it.
class GIFLoader final : public ZRImageLoader {
public:
    explicit GIFLoader(ZRIOHandle* stream) : ZRImageLoader(stream) {}
    ~GIFLoader() override
    {
        if (m_gif != nullptr)
            DGifCloseFile(m_gif, &m_error);
    }

    ZRImageFileFormat GetFormat() override { return kZRImageFormatGIF; }

    // The count is known only once every image has been decoded.
    bool GetFrameCount(uint32_t* outCount) override
    {
        return EnsureFrames() && ZRImageLoader::GetFrameCount(outCount);
    }

protected:
    bool LoadHeader(Header* header) override
    {
        m_gif = DGifOpen(Stream(), ReadCallback, &m_error);
        if (m_gif == nullptr)
            return false;
        // Refusing here leaves m_gif open for the destructor to close. LoadFrames relies on this
        // bound too, as it keeps the product of canvas size and image count well within 64 bits.
        if (uint64_t(m_gif->SWidth) * uint64_t(m_gif->SHeight) > kZRImageMaxPixels)
            return false;
        header->width = uint32_t(m_gif->SWidth);
        header->height = uint32_t(m_gif->SHeight);
        // DGifOpen has read no image yet, so this is 0 at this point; GetFrameCount forces the
        // decoding before it answers.
        header->frameCount = uint32_t(m_gif->ImageCount);
        return true;
    }

    bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount) override;

private:
    GifFileType* m_gif = nullptr;
    int m_error = 0;
};

// One image of the file as read: its descriptor, its colour map (giflib's), its control block and
// its indices in row order.
struct Image {
    Rect rect;
    const ColorMapObject* map;
    GraphicsControlBlock control;
    uint8_t* raster;
};

// Releases the rasters and the array but not the colour maps, which giflib frees when the handle
// is closed. A record whose raster was never read holds null there.
void FreeImages(Image* images, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        ZRMemoryDeallocate(images[i].raster);
    ZRMemoryDeallocate(images);
}

// Paints one image at its place on the canvas, without bounds checks, so the caller must have
// tested the rectangle with Inside. With overlay set, transparent pixels leave the canvas as it
// was; without it they overwrite it with 0, clearing what lay beneath.
void DrawImage(ZRImageBitmap* canvas, const Image& image, bool overlay)
{
    const Rect& rect = image.rect;
    const ColorMapObject* map = image.map;
    // With no transparent colour this is NO_TRANSPARENT_COLOR, which is -1 and so matches no index
    // from 0 to 255.
    const int transparent = image.control.TransparentColor;
    const uint32_t colorCount = map != nullptr && map->ColorCount > 0 ? uint32_t(map->ColorCount) : 0;
    for (uint32_t y = 0; y < rect.height; ++y) {
        const uint8_t* source = image.raster + size_t(y) * rect.width;
        uint32_t* row = ZRImageBitmapRow(canvas, uint32_t(rect.top) + y) + rect.left;
        for (uint32_t x = 0; x < rect.width; ++x) {
            const int index = source[x];
            if (overlay && index == transparent)
                continue;
            // An index past the colour map is cleared rather than looked up: with 4 colours, index
            // 5 writes 0. A missing map gives a colour count of 0, so no pixel reaches the look-up
            // through a null map.
            if (index == transparent || uint32_t(index) >= colorCount) {
                row[x] = 0;
                continue;
            }
            const GifColorType& color = map->Colors[index];
            // Packs alpha, red, green and blue from the top byte down, with alpha full: red 255,
            // green 128, blue 0 becomes 0xFFFF8000.
            row[x] = 0xFF000000 | uint32_t(color.Red) << 16 | uint32_t(color.Green) << 8 | color.Blue;
        }
    }
}

// Reads the indices of the image whose descriptor was just read, de-interlacing them.
bool ReadRaster(GifFileType* gif, const Rect& rect, bool interlaced, uint8_t** outRaster)
{
    void* block;
    // The extra byte keeps the request above zero for an image with no width or height.
    if (!ZRMemoryAllocate(size_t(rect.width) * rect.height + 1, &block))
        return false;
    auto* raster = static_cast<uint8_t*>(block);
    // Interlaced rows arrive in four passes, and each is written straight to its final place. For
    // 10 rows the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so every row is filled
    // once. A plain image is a single pass from row 0 in steps of 1.
    static constexpr uint32_t kStarts[4] = {0, 4, 2, 1}, kSteps[4] = {8, 8, 4, 2};
    const int passes = interlaced ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const uint32_t start = interlaced ? kStarts[pass] : 0, step = interlaced ? kSteps[pass] : 1;
        for (uint32_t y = start; y < rect.height; y += step) {
            if (DGifGetLine(gif, raster + size_t(y) * rect.width, int(rect.width)) != GIF_OK) {
                ZRMemoryDeallocate(raster);
                return false;
            }
        }
    }
    *outRaster = raster;
    return true;
}

// Reads every record up to the trailer; a control extension applies to the image after it.
bool ReadImages(GifFileType* gif, uint64_t budget, Image** outImages, uint32_t* outCount)
{
    Image* images = nullptr;
    uint32_t count = 0;
    // Holds the control values for the next image. It is reset once an image has taken them, so
    // they do not leak into a later image that has no control extension of its own.
    GraphicsControlBlock pending = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    // Captures by reference, so it frees the array and count as they stand at the moment of
    // failure, not as they were here.
    const auto fail = [&] {
        FreeImages(images, count);
        return false;
    };
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) != GIF_OK)
            return fail();
        if (type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code;
            GifByteType* block;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK)
                return fail();
            // The first byte of the block is its length and the data follows. DGifExtensionToGCB
            // rejects a length other than 4, and the image then falls back to the defaults instead
            // of the whole file failing.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
                DGifExtensionToGCB(block[0], block + 1, &pending) != GIF_OK)
                pending = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
            // The remaining sub-blocks must be read through to the null that marks the end, even
            // for extensions that are ignored; otherwise the next record type would be taken from
            // the middle of the data.
            while (block != nullptr)
                if (DGifGetExtensionNext(gif, &block) != GIF_OK)
                    return fail();
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK)
            return fail();
        // This reference lasts only until the next descriptor is read, because giflib may move the
        // SavedImages array as it grows. The fields are copied out for that reason; the colour map
        // pointer may be kept, as each map is its own allocation.
        const GifImageDesc& desc = gif->SavedImages[gif->ImageCount - 1].ImageDesc;
        const Rect rect = {desc.Left, desc.Top, uint32_t(desc.Width), uint32_t(desc.Height)};
        const uint64_t pixels = uint64_t(rect.width) * rect.height;
        // The budget is spent across the whole file and checked before the raster is allocated, so
        // many moderate images are stopped as surely as one huge one.
        if (pixels > budget)
            return fail();
        budget -= pixels;
        void* grown;
        // The result goes to a separate variable so that a failure does not overwrite the pointer
        // that fail() has to free.
        if (!ZRMemoryReallocate(images, (size_t(count) + 1) * sizeof(Image), &grown))
            return fail();
        images = static_cast<Image*>(grown);
        Image& image = images[count];
        // An image without its own colour map uses the file's global one, which may also be null.
        // The record is counted with a null raster before its pixels are read, so that fail()
        // covers it if the reading breaks off.
        image = {rect, desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap, pending, nullptr};
        ++count;
        pending = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        if (!ReadRaster(gif, rect, desc.Interlace, &image.raster))
            return fail();
    }
    *outImages = images;
    *outCount = count;
    return true;
}

// All images are read first, then replayed in order. Each round undoes the previous image as its
// disposal asks, saves the area under the new one if it will have to be restored, draws it, and
// copies the canvas as a frame. That order matters: saving before the undo would keep pixels of
// the earlier image.
bool GIFLoader::LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount)
{
    Image* images;
    uint32_t imageCount;
    if (!ReadImages(m_gif, kMaxDecodedPixels, &images, &imageCount))
        return false;
    const uint64_t canvasPixels = uint64_t(Width()) * Height();
    ZRImageBitmap* canvas = nullptr;
    // The raster budget does not cover this: many tiny images on a large canvas cost little to
    // read, yet each becomes a full canvas. Hence the second test, made before any frame is
    // allocated.
    if (canvasPixels * imageCount > kMaxDecodedPixels || !ZRImageBitmapCreateCleared(Width(), Height(), &canvas)) {
        FreeImages(images, imageCount);
        return false;
    }
    ZRImageBitmap* saved = nullptr;
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    int previousDisposal = 0;
    Rect previous;
    // Changed only by the DISPOSE_DO_NOT and default cases; after a background or previous
    // disposal it keeps the value it had.
    bool overlay = false;
    bool ok = true;
    for (uint32_t i = 0; ok && i < imageCount; ++i) {
        switch (previousDisposal) {
        case DISPOSE_DO_NOT:
            overlay = true;
            break;
        case DISPOSE_BACKGROUND:
            // Clears to transparent 0, not to the file's background colour, and only within the
            // previous image's rectangle.
            if (previous.Inside(canvas))
                for (uint32_t y = 0; y < previous.height; ++y)
                    std::memset(ZRImageBitmapRow(canvas, uint32_t(previous.top) + y) + previous.left, 0,
                                size_t(previous.width) * 4);
            break;
        case DISPOSE_PREVIOUS:
            if (saved != nullptr) {
                const Rect area = {previous.left, previous.top, saved->width, saved->height};
                if (area.Inside(canvas))
                    for (uint32_t y = 0; y < saved->height; ++y)
                        std::memcpy(ZRImageBitmapRow(canvas, uint32_t(area.top) + y) + area.left,
                                    ZRImageBitmapRow(saved, y), size_t(saved->width) * 4);
            }
            break;
        default:
            overlay = false;
            break;
        }
        const Image& image = images[i];
        const Rect& rect = image.rect;
        const GraphicsControlBlock& control = image.control;
        if (control.DisposalMode == DISPOSE_PREVIOUS) {
            // A run of images with the same rectangle that all restore what was before them can
            // share one saved area, since the restore above has just put exactly those pixels
            // back. In other cases the saved pixels may be out of date and are taken again.
            if (saved != nullptr && !(previousDisposal == DISPOSE_PREVIOUS && previous == rect)) {
                ZRImageBitmapFree(saved);
                saved = nullptr;
            }
            // An image outside the canvas is not drawn, so there is nothing to restore after it:
            // an area kept from an earlier image must not be put back in its place.
            if (saved == nullptr && rect.Inside(canvas) &&
                !ZRImageBitmapCopyRect(canvas, uint32_t(rect.left), uint32_t(rect.top), rect.width, rect.height,
                                       &saved))
                ok = false;
        }
        if (ok && rect.Inside(canvas))
            DrawImage(canvas, image, overlay);
        ZRImageBitmap* frame = nullptr;
        if (ok && (ok = ZRImageBitmapCopy(canvas, &frame))) {
            // DrawImage does not maintain the canvas's transparency flags, so they are worked out
            // from the pixels of each finished frame.
            ZRImageBitmapCheckTransparency(frame);
            // GIF counts delays in hundredths of a second; a delay of 7 becomes 70 milliseconds.
            const uint32_t duration = control.DelayTime > 0 ? uint32_t(control.DelayTime) * 10 : 0;
            // Once appended, the frame is released through the array; only a failed append leaves
            // it to be freed here.
            if (!(ok = ZRImageFrameArrayAppend(&frames, &count, frame, duration)))
                ZRImageBitmapFree(frame);
        }
        previousDisposal = control.DisposalMode;
        previous = rect;
    }
    FreeImages(images, imageCount);
    ZRImageBitmapFree(canvas);
    ZRImageBitmapFree(saved);
    if (!ok) {
        ZRImageFrameArrayFree(frames, count);
        return false;
    }
    *outFrames = frames;
    *outCount = count;
    return true;
}

}  // namespace

bool ZRGIFImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader)
{
    return ZRImageLoaderMake<GIFLoader>(stream, outLoader);
}

// Writes in the order the format demands: screen descriptor with the colour table, control
// extension, image descriptor, then the rows. Each step runs only while ok holds, but the clean-up
// at the end runs in either case.
bool ZRImageIndexedBitmapEncodeAsGIF(const ZRImageIndexedBitmap* bitmap, ZRIOHandle* stream,
                                     uint32_t* outByteCount)
{
    // The screen descriptor holds 16-bit sizes.
    if (bitmap->width > 65535 || bitmap->height > 65535)
        return false;
    // giflib takes colour tables only in powers of two, so the palette is rounded up and the rest
    // filled with black: 5 colours need 3 bits and a table of 8. An empty palette still gets 1 bit
    // and 2 entries.
    const int bits = GifBitSize(int(bitmap->paletteCount));
    const int tableSize = 1 << bits;
    ColorMapObject* map = GifMakeMapObject(tableSize, nullptr);
    if (map == nullptr)
        return ZRErrorThrowOutOfMemory();
    for (int i = 0; i < tableSize; ++i) {
        if (uint32_t(i) < bitmap->paletteCount)
            map->Colors[i] = {GifByteType(bitmap->palette[i].red >> 8), GifByteType(bitmap->palette[i].green >> 8),
                              GifByteType(bitmap->palette[i].blue >> 8)};
        else
            map->Colors[i] = {0, 0, 0};
    }
    const bool transparent = ZRImageIndexedBitmapHasTransparent(bitmap);
    if (transparent)
        map->Colors[bitmap->transparentIndex] = {255, 255, 255};
    ZRImageWriteRecord record = {stream, 0};
    int error = 0;
    GifFileType* gif = EGifOpen(&record, WriteCallback, &error);
    bool ok = gif != nullptr;
    // Must precede the screen descriptor, which writes the version at the start of the file. The
    // control extension is written directly later, so giflib could not foresee that the newer
    // version is needed.
    if (ok && transparent)
        EGifSetGifVersion(gif, true);
    ok = ok && EGifPutScreenDesc(gif, int(bitmap->width), int(bitmap->height), bits, 0, map) == GIF_OK;
    if (ok && transparent) {
        const GraphicsControlBlock control = {DISPOSAL_UNSPECIFIED, false, 0, int(bitmap->transparentIndex)};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, int(bitmap->width), int(bitmap->height), false, nullptr) == GIF_OK;
    // Rows are found by stride, not width, so padded rows are written without their padding.
    for (uint32_t y = 0; ok && y < bitmap->height; ++y)
        ok = EGifPutLine(gif, bitmap->data + size_t(y) * bitmap->stride, int(bitmap->width)) == GIF_OK;
    // Closing writes the trailer and frees the handle, so it also runs after an earlier failure,
    // and its own failure spoils the result. The byte count is read afterwards so that it includes
    // the trailer.
    if (gif != nullptr && EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    // giflib made its own copy of the table for the screen descriptor, so this one remains ours to
    // free.
    GifFreeMapObject(map);
    if (ok)
        *outByteCount = record.byteCount;
    return ok;
}

bool ZRImageBitmapEncodeAsGIF(const ZRImageBitmap* bitmap, ZRIOHandle* stream, bool dither, uint32_t* outByteCount)
{
    ZRImageIndexedBitmap* indexed;
    if (!ZRImageBitmapToIndexed(bitmap, dither, &indexed))
        return false;
    const bool written = ZRImageIndexedBitmapEncodeAsGIF(indexed, stream, outByteCount);
    ZRImageIndexedBitmapFree(indexed);
    return written;
}
