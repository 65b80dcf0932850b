// PNG through libpng: the loader with its stream callbacks and read transforms, and the writers of
// 32-bit and palette bitmaps. libpng reports errors by a long jump back to the operation that
// called it, so the functions that arm a recovery point keep no object with a destructor alive
// across libpng calls: what must be freed after a jump lives in the loader or in plain locals.
// libpng's messages are dropped: no library text reaches the program's output.
#include <png.h>

#include <cmath>
#include <csetjmp>

#include "images/image_bitmap.h"
#include "images/image_bitmap_graphics.h"
#include "images/image_codecs.h"
#include "image_loader_private.h"
#include "runtime/color_transform.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "storage/io_handle.h"

namespace {

// libpng requires an error handler that does not return, so this jumps to the recovery point armed
// last. The value 1 makes setjmp return non-zero there, which is how each armed function tells an
// error from its first pass.
void SilentError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// Warnings return normally, so decoding or encoding goes on after them.
void SilentWarning(png_structp, png_const_charp) {}

void ReadCallback(png_structp png, png_bytep bytes, size_t count)
{
    // The pointer is the one that LoadHeader handed to png_set_read_fn, the loader's own stream.
    auto* stream = static_cast<ZRIOHandle*>(png_get_io_ptr(png));
    // libpng's read hook has no status to return. A failed read must leave through png_error, or
    // libpng would go on to parse bytes that were not filled in.
    if (ZRIOReadBytes(bytes, count, stream) != kZRIOStatusNormal)
        png_error(png, "pnglib read error");
}

void WriteCallback(png_structp png, png_bytep bytes, size_t count)
{
    // The record pairs the stream with a running total, because libpng passes back a single
    // pointer and EncodeWith needs both.
    auto* record = static_cast<ZRImageWriteRecord*>(png_get_io_ptr(png));
    if (ZRIOWriteBytes(bytes, count, record->stream) != kZRIOStatusNormal)
        png_error(png, "pnglib write error");
    // Counted after the write succeeded, so the total covers bytes the stream accepted.
    record->byteCount += uint32_t(count);
}

// An empty function rather than null: given null, libpng installs its default flush, which treats
// the io pointer as a C FILE.
void FlushCallback(png_structp) {}

// The screen gamma a script set, or the usual 2.2 when it set none that libpng could use.
double ScreenGamma()
{
    // Both bounds are exclusive and a NaN fails the comparison, so the result is always a positive
    // finite number. SetWriteChunks relies on that when it divides by it.
    return ZRscreengamma > 0.01 && ZRscreengamma < 100 ? ZRscreengamma : 2.2;
}

// LoadHeader must succeed before LoadFrames runs: it creates the libpng structures and leaves the
// stream just before the pixel data, and the decode continues from the same m_png. State that has
// to outlive a jump, such as the bitmap and the transform, is kept in members for that reason.
class PNGLoader final : public ZRImageLoader {
public:
    explicit PNGLoader(ZRIOHandle* stream) : ZRImageLoader(stream) {}
    ~PNGLoader() override
    {
        // This is the one place the read structures are destroyed, so LoadHeader can simply return
        // false half way through. libpng accepts info pointers that are still null here.
        if (m_png != nullptr)
            png_destroy_read_struct(&m_png, &m_info, &m_endInfo);
        ZRImageBitmapFree(m_bitmap);
    }

    ZRImageFileFormat GetFormat() override { return kZRImageFormatPNG; }

protected:
    bool LoadHeader(Header* header) override;
    bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount) override;

private:
    bool ReadPixels();
    void AskForColorTransform();

    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    png_infop m_endInfo = nullptr;
    int m_bitDepth = 0;
    int m_colorType = 0;
    ZRImageBitmap* m_bitmap = nullptr;  // the frame being decoded, freed when a jump abandons it
    ZRColorTransform* m_transform = nullptr;  // the screen's, freed by LoadFrames on every path
};

bool PNGLoader::LoadHeader(Header* header)
{
    // No recovery point is needed yet: a failure inside this call is reported as a null result.
    m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (m_png == nullptr)
        return false;
    m_info = png_create_info_struct(m_png);
    m_endInfo = png_create_info_struct(m_png);
    if (m_info == nullptr || m_endInfo == nullptr)
        return false;
    // An error in the header calls below lands here a second time and returns false. The point is
    // good only while this function is running, so ReadPixels has to arm its own before it calls
    // libpng again.
    if (setjmp(png_jmpbuf(m_png)))
        return false;
    png_set_read_fn(m_png, Stream(), ReadCallback);
    png_read_info(m_png, m_info);
    png_uint_32 width, height;
    int interlace, compression, filter;
    png_get_IHDR(m_png, m_info, &width, &height, &m_bitDepth, &m_colorType, &interlace, &compression, &filter);
    // The product is taken in 64 bits; in 32 bits a size of 65536 by 65536 would wrap to 0 and
    // pass.
    if (uint64_t(width) * height > kZRImageMaxPixels)
        return false;
    header->width = width;
    header->height = height;
    png_uint_32 xDensity, yDensity;
    int unit;
    // Unit 0 means the chunk gives only a pixel aspect ratio, so it is not taken as a density.
    // Otherwise pixels per metre become rounded pixels per inch: 2835 * 0.0254 = 72.009, stored as
    // 72. The horizontal value stands for both directions.
    if (png_get_pHYs(m_png, m_info, &xDensity, &yDensity, &unit) != 0 && unit != 0)
        header->metadata = {1, std::floor(xDensity * 0.0254 + 0.5)};
    return true;
}

// Asks the screen for a transform from the first colour description the file holds; a screen that
// declines one kind is asked for the next.
void PNGLoader::AskForColorTransform()
{
    // With no screen m_transform stays null, and ReadPixels falls back to gamma correction.
    if (ZRscreen == nullptr)
        return;
    ZRColorSpaceInfo space{};
    png_charp name;
    int compression;
    png_bytep profile;
    png_uint_32 profileSize;
    // The profile bytes remain libpng's, held with m_info; they must not be freed here.
    if (png_get_iCCP(m_png, m_info, &name, &compression, &profile, &profileSize) != 0) {
        space.kind = kZRColorSpaceICCProfile;
        space.profile = profile;
        space.profileSize = profileSize;
        m_transform = ZRscreen->CreateColorTransform(&space);
    }
    int intent;
    if (m_transform == nullptr && png_get_sRGB(m_png, m_info, &intent) != 0) {
        // Cleared so that the profile pointer and size of a declined ICC request are not carried
        // into this one.
        space = {};
        space.kind = kZRColorSpaceSRGB;
        space.intent = uint32_t(intent);
        m_transform = ZRscreen->CreateColorTransform(&space);
    }
    if (m_transform != nullptr || png_get_valid(m_png, m_info, PNG_INFO_cHRM) == 0)
        return;
    auto& c = space.calibrated;
    double gamma;
    // Both chunks are required. Primaries without a gamma request no transform, and the file then
    // goes through the plain gamma path.
    if (png_get_cHRM(m_png, m_info, &c.whiteX, &c.whiteY, &c.redX, &c.redY, &c.greenX, &c.greenY, &c.blueX, &c.blueY) &&
        png_get_gAMA(m_png, m_info, &gamma)) {
        space.kind = kZRColorSpaceCalibratedRGB;
        c.gamma = gamma;
        m_transform = ZRscreen->CreateColorTransform(&space);
    }
}

// Decodes into m_bitmap, which LoadFrames has already created. It is a function of its own so that
// a jump ends here with false, and LoadFrames can then release the bitmap and the transform in
// ordinary code. The transforms requested below all serve one goal: four bytes per pixel, whatever
// the file's colour type.
bool PNGLoader::ReadPixels()
{
    if (setjmp(png_jmpbuf(m_png)))
        return false;
    // Gives 7 passes for an interlaced file and 1 otherwise. Like the other settings it has to
    // precede png_read_update_info.
    const int passes = png_set_interlace_handling(m_png);
    if (m_colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(m_png);
    if (m_colorType == PNG_COLOR_TYPE_GRAY || m_colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(m_png);
    // A tRNS chunk sets hasMask alone, while a real alpha channel in the colour type sets hasAlpha
    // as well.
    const bool hasTransparency = png_get_valid(m_png, m_info, PNG_INFO_tRNS) != 0;
    if (hasTransparency) {
        png_set_tRNS_to_alpha(m_png);
        m_bitmap->hasMask = true;
    }
    if ((m_colorType & PNG_COLOR_MASK_ALPHA) != 0) {
        m_bitmap->hasMask = true;
        m_bitmap->hasAlpha = true;
    } else if (!hasTransparency) {
        // Neither source of alpha is present, so an opaque fourth byte is added; without it the
        // rows would have three bytes per pixel and fail the size check below.
        png_set_add_alpha(m_png, 0xFF, PNG_FILLER_AFTER);
    }
    // Keeps the high byte of each sample, so 0x12FF becomes 0x12.
    if (m_bitDepth == 16)
        png_set_strip_16(m_png);
    // Blue, green, red, alpha in memory is the word 0xAARRGGBB on a little-endian machine, the
    // layout the bitmap's 32-bit pixels use.
    png_set_bgr(m_png);
    // Asked before png_read_update_info, since the answer decides whether libpng's gamma
    // correction is requested, and that is too late afterwards.
    AskForColorTransform();
    // Without a transform the file's gamma is corrected for the screen's instead.
    double fileGamma;
    if (m_transform == nullptr) {
        // With the default screen gamma the assumed value gives 0.45 * 2.2 = 0.99, so a file
        // without a gamma chunk comes out practically unchanged.
        if (png_get_gAMA(m_png, m_info, &fileGamma) == 0)
            fileGamma = 0.45;
        png_set_gamma(m_png, ScreenGamma(), fileGamma);
    }
    // Makes the requested transforms take effect and recomputes the row size that is tested next.
    png_read_update_info(m_png, m_info);
    // libpng writes a whole row through a bare pointer, so the row must match the bitmap's: a
    // width of 100 has to give 400 bytes.
    if (png_get_rowbytes(m_png, m_info) != size_t(Width()) * 4)
        return false;
    // Each pass walks the full height, because libpng expects a call for a row even when that pass
    // adds nothing to it.
    for (int pass = 0; pass < passes; ++pass)
        for (uint32_t y = 0; y < Height(); ++y)
            png_read_row(m_png, reinterpret_cast<png_bytep>(ZRImageBitmapRow(m_bitmap, y)), nullptr);
    // Reads the chunks after the pixels. A stream that breaks off here still fails the load,
    // although the rows are complete.
    png_read_end(m_png, m_endInfo);
    // Applied once, after the last pass; done earlier, later passes would mix raw pixels into
    // converted ones.
    if (m_transform != nullptr)
        ZRImageBitmapApplyColorTransform(m_bitmap, m_transform);
    return true;
}

// The bitmap belongs to the loader until the frame array takes it, and every exit after its
// creation settles that ownership.
bool PNGLoader::LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount)
{
    // Interlaced rows are combined into what earlier passes left, so the pixels start cleared.
    if (!ZRImageBitmapCreateCleared(Width(), Height(), &m_bitmap))
        return false;
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    const bool read = ReadPixels();
    // A transform exists only if ZRscreen made it, so the screen is not null here. It is freed
    // before the result is examined, which covers success and failure alike.
    if (m_transform != nullptr)
        ZRscreen->FreeColorTransform(m_transform);
    m_transform = nullptr;
    // The append is tried only after a good read, and when it fails the bitmap is still the
    // loader's to free.
    if (!read || !ZRImageFrameArrayAppend(&frames, &count, m_bitmap, 0)) {
        ZRImageBitmapFree(m_bitmap);
        m_bitmap = nullptr;
        return false;
    }
    // The frame now owns the pixels; clearing the member keeps the destructor from freeing them a
    // second time.
    m_bitmap = nullptr;
    *outFrames = frames;
    *outCount = count;
    return true;
}

// Density and gamma chunks common to both writers. A density whose pixels per metre a PNG number
// cannot hold (2^31 - 1 at most) is left out rather than stored cut to its low bits.
void SetWriteChunks(png_structp png, png_infop info, const ZRImageMetadata* metadata)
{
    // The file gamma is the inverse of the screen's: 1 / 2.2 is about 0.4545. These chunks must be
    // set before the writer calls png_write_info.
    png_set_gAMA(png, info, 1.0 / ScreenGamma());
    // Written as a negated comparison so that a NaN density is left out along with zero and
    // negative ones.
    if (metadata == nullptr || (metadata->flags & 1) == 0 || !(metadata->density > 0))
        return;
    // 72 per inch gives 2834.6, cut to 2834. Reading it back gives 71.98, which LoadHeader rounds
    // to 72 again.
    const double perMetre = std::trunc(metadata->density / 0.0254);
    if (perMetre <= double(PNG_UINT_31_MAX))
        png_set_pHYs(png, info, png_uint_32(perMetre), png_uint_32(perMetre), PNG_RESOLUTION_METER);
}

bool WriteTrueColor(png_structp png, png_infop info, const ZRImageBitmap* bitmap, const ZRImageMetadata* metadata,
                    ZRImageWriteRecord* record)
{
    // A jump from WriteCallback or from libpng itself ends here; EncodeWith then destroys the
    // structures.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, record, WriteCallback, FlushCallback);
    const int colorType = bitmap->hasMask ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, bitmap->width, bitmap->height, 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    SetWriteChunks(png, info, metadata);
    png_write_info(png, info);
    // The bitmap's rows have four bytes per pixel in either case. For plain RGB this makes libpng
    // skip the fourth byte of each pixel instead of taking it as the next pixel's blue.
    if (colorType == PNG_COLOR_TYPE_RGB)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
    for (uint32_t y = 0; y < bitmap->height; ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(ZRImageBitmapRow(bitmap, y)));
    // Writes the closing chunk, without which the file is incomplete, so success is reported only
    // after it.
    png_write_end(png, info);
    return true;
}

bool WritePalette(png_structp png, png_infop info, const ZRImageIndexedBitmap* bitmap,
                  const ZRImageMetadata* metadata, ZRImageWriteRecord* record)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, record, WriteCallback, FlushCallback);
    png_set_IHDR(png, info, bitmap->width, bitmap->height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    SetWriteChunks(png, info, metadata);
    // paletteCount must not exceed 256, the size of both arrays.
    png_color colors[256];
    png_byte alphas[256];
    for (uint32_t i = 0; i < bitmap->paletteCount; ++i) {
        // Palette channels have 16 bits and PNG's have 8, so the high byte is kept: 0x8000 becomes
        // 0x80.
        colors[i] = {png_byte(bitmap->palette[i].red >> 8), png_byte(bitmap->palette[i].green >> 8),
                     png_byte(bitmap->palette[i].blue >> 8)};
        alphas[i] = i == bitmap->transparentIndex ? 0 : 255;
    }
    png_set_PLTE(png, info, colors, int(bitmap->paletteCount));
    // Left out for an opaque image, so that reading the file back does not give it a mask.
    if (ZRImageIndexedBitmapHasTransparent(bitmap))
        png_set_tRNS(png, info, alphas, int(bitmap->paletteCount), nullptr);
    png_write_info(png, info);
    // Indices are stored one per byte, which matches the depth of 8 declared above, so rows pass
    // through unpacked. The stride may be larger than the width; libpng takes just the width.
    for (uint32_t y = 0; y < bitmap->height; ++y)
        png_write_row(png, bitmap->data + size_t(y) * bitmap->stride);
    png_write_end(png, info);
    return true;
}

// Owns the write structures for both writers. The writer arms the recovery point, so a jump ends
// inside it and control returns here normally, with the structures destroyed on success and
// failure alike. outByteCount is set only on success.
template <typename Bitmap, typename Writer>
bool EncodeWith(const Bitmap* bitmap, const ZRImageMetadata* metadata, ZRIOHandle* stream, uint32_t* outByteCount,
                Writer writer)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    ZRImageWriteRecord record = {stream, 0};
    const bool written = info != nullptr && writer(png, info, bitmap, metadata, &record);
    png_destroy_write_struct(&png, &info);
    if (written)
        *outByteCount = record.byteCount;
    return written;
}

}  // namespace

bool ZRPNGImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader)
{
    return ZRImageLoaderMake<PNGLoader>(stream, outLoader);
}

bool ZRImageIndexedBitmapEncodeAsPNG(const ZRImageIndexedBitmap* bitmap, const ZRImageMetadata* metadata,
                                     ZRIOHandle* stream, uint32_t* outByteCount)
{
    return EncodeWith(bitmap, metadata, stream, outByteCount, WritePalette);
}

bool ZRImageBitmapEncodeAsPNG(const ZRImageBitmap* bitmap, const ZRImageMetadata* metadata, ZRIOHandle* stream,
                              uint32_t* outByteCount)
{
    ZRImageIndexedBitmap* indexed;
    // A bitmap that converts to a palette without loss is written that way. If that write fails,
    // true colour is not tried, as part of the first file may already be in the stream.
    if (ZRImageBitmapToIndexedExact(bitmap, &indexed)) {
        const bool written = ZRImageIndexedBitmapEncodeAsPNG(indexed, metadata, stream, outByteCount);
        ZRImageIndexedBitmapFree(indexed);
        return written;
    }
    // The conversion returns false both when the bitmap does not fit a palette and when an error
    // occurred; a pending error marks the second case and must not be followed by more output.
    if (ZRErrorIsPending())
        return false;
    return EncodeWith(bitmap, metadata, stream, outByteCount, WriteTrueColor);
}
