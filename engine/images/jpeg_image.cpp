// JPEG through libjpeg: the loader with its stream source, CMYK conversion, JFIF density and EXIF
// orientation, and the baseline writer. libjpeg's error exit long-jumps back to the operation that
// called it, so those functions keep no object with a destructor alive across libjpeg calls, and
// libjpeg's messages are never formatted or printed. A stream that ends before the image does
// fails the decode rather than being padded with an end marker. Colour rows pass between libjpeg
// and the bitmaps as they lie in memory (blue, green, red, alpha bytes on this little-endian host),
// with no copy through a row buffer; only CMYK goes through one.
#include <algorithm>
#include <bit>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "images/image_bitmap.h"
#include "images/image_bitmap_graphics.h"
#include "images/image_codecs.h"
#include "image_loader_private.h"
#include "runtime/color_transform.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "storage/io_handle.h"

static_assert(std::endian::native == std::endian::little, "pixel words are read as blue, green, red, alpha bytes");

namespace {

constexpr size_t kBufferSize = 4096;
// Each scan of a progressive file passes over the whole image, so a small file of many tiny scans
// can hold the decoder for minutes. Encoders write about ten; far more is refused.
constexpr int kMaxScans = 100;

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void SilentMessage(j_common_ptr) {}

void StopAtTooManyScans(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        ErrorExit(info);
}

void InstallErrorManager(ErrorManager* errors)
{
    jpeg_std_error(&errors->base);
    errors->base.error_exit = ErrorExit;
    errors->base.output_message = SilentMessage;
}

struct Source {
    jpeg_source_mgr base;
    ZRIOHandle* stream;
    JOCTET buffer[kBufferSize];
};

void InitSource(j_decompress_ptr info)
{
    info->src->bytes_in_buffer = 0;
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<Source*>(info->src);
    uint64_t read = 0;
    const ZRIOStatus status = ZRIOReadAvailable(source->buffer, kBufferSize, source->stream, &read);
    if (status == kZRIOStatusError || read == 0)
        ERREXIT(info, JERR_FILE_READ);
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = size_t(read);
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    auto* source = reinterpret_cast<Source*>(info->src);
    const size_t fromBuffer = std::min(size_t(count), source->base.bytes_in_buffer);
    source->base.next_input_byte += fromBuffer;
    source->base.bytes_in_buffer -= fromBuffer;
    const uint64_t rest = uint64_t(count) - fromBuffer;
    if (rest > 0 && ZRIOSeekRelative(source->stream, int64_t(rest)) != kZRIOStatusNormal)
        ERREXIT(info, JERR_FILE_READ);
}

void TermSource(j_decompress_ptr) {}

struct Destination {
    jpeg_destination_mgr base;
    ZRIOHandle* stream;
    uint32_t byteCount;
    JOCTET buffer[kBufferSize];
};

void InitDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    if (ZRIOWriteBytes(destination->buffer, kBufferSize, destination->stream) != kZRIOStatusNormal)
        ERREXIT(info, JERR_FILE_WRITE);
    destination->byteCount += kBufferSize;
    destination->base.next_output_byte = destination->buffer;
    destination->base.free_in_buffer = kBufferSize;
    return TRUE;
}

void TermDestination(j_compress_ptr info)
{
    auto* destination = reinterpret_cast<Destination*>(info->dest);
    const size_t pending = kBufferSize - destination->base.free_in_buffer;
    if (pending == 0)
        return;
    if (ZRIOWriteBytes(destination->buffer, pending, destination->stream) != kZRIOStatusNormal)
        ERREXIT(info, JERR_FILE_WRITE);
    destination->byteCount += uint32_t(pending);
}

// The orientation of the first APP1 marker when it is an EXIF block; 0 when there is none or the
// block cannot be read. Every offset is checked against the marker's own length.
uint32_t ReadOrientation(j_decompress_ptr info)
{
    jpeg_saved_marker_ptr marker = info->marker_list;
    while (marker != nullptr && marker->marker != JPEG_APP0 + 1)
        marker = marker->next;
    if (marker == nullptr)
        return 0;
    const uint8_t* data = marker->data;
    const uint64_t length = marker->data_length;
    if (length < 14 || std::memcmp(data, "Exif\0\0", 6) != 0)
        return 0;
    const uint8_t* tiff = data + 6;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return 0;
    const auto read16 = [little](const uint8_t* p) {
        return little ? uint32_t(p[0] | p[1] << 8) : uint32_t(p[0] << 8 | p[1]);
    };
    const auto read32 = [little](const uint8_t* p) {
        return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                      : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    };
    if (read16(tiff + 2) != 42)
        return 0;
    const uint64_t offset = read32(tiff + 4);
    if (6 + offset + 2 > length)
        return 0;
    const uint32_t count = read16(tiff + offset);
    if (count == 0 || 6 + offset + 2 + 12 * uint64_t(count) > length)
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = tiff + offset + 2 + 12 * uint64_t(i);
        if (read16(entry) == 0x0112)
            return read16(entry + 8);
    }
    return 0;
}

// The ICC profile carried in APP2 markers, put together in sequence order into a new block the
// caller frees; null with *outSize 0 when there is none or the pieces do not make one whole.
// False, with out-of-memory pending, only when the block cannot be had.
bool AssembleProfile(j_decompress_ptr info, uint8_t** outProfile, uint32_t* outSize)
{
    constexpr size_t kHeaderSize = 14;
    jpeg_saved_marker_ptr pieces[256] = {};
    uint32_t count = 0;
    for (jpeg_saved_marker_ptr marker = info->marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker != JPEG_APP0 + 2 || marker->data_length < kHeaderSize ||
            std::memcmp(marker->data, "ICC_PROFILE\0", 12) != 0)
            continue;
        const uint32_t sequence = marker->data[12], markers = marker->data[13];
        if ((count != 0 && markers != count) || sequence == 0 || sequence > markers || pieces[sequence] != nullptr)
            return true;
        count = markers;
        pieces[sequence] = marker;
    }
    uint64_t total = 0;
    for (uint32_t i = 1; i <= count; ++i) {
        if (pieces[i] == nullptr)
            return true;
        total += pieces[i]->data_length - kHeaderSize;
    }
    if (total == 0)
        return true;
    void* block;
    if (!ZRMemoryAllocate(size_t(total), &block))
        return false;
    uint8_t* profile = static_cast<uint8_t*>(block);
    size_t offset = 0;
    for (uint32_t i = 1; i <= count; ++i) {
        const size_t length = pieces[i]->data_length - kHeaderSize;
        std::memcpy(profile + offset, pieces[i]->data + kHeaderSize, length);
        offset += length;
    }
    *outProfile = profile;
    *outSize = uint32_t(total);
    return true;
}

// Converts CMYK words (C | M << 8 | Y << 16 | K << 24, no ink at 0) to opaque RGB without a profile.
void ConvertCMYK(ZRImageBitmap* bitmap)
{
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        uint32_t* row = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            const uint32_t word = row[x];
            const uint32_t c = word & 0xFF, m = (word >> 8) & 0xFF, yellow = (word >> 16) & 0xFF;
            const uint32_t k = 255 - (word >> 24);
            row[x] = 0xFF000000 | ((255 - c) * k / 255) << 16 | ((255 - m) * k / 255) << 8 | (255 - yellow) * k / 255;
        }
    }
}

// Mirrors and transposes the bitmap in place by the EXIF orientation. False, with out-of-memory
// pending, when a turn cannot have its new bitmap: the picture would not match the size the header
// promised.
bool Reorient(ZRImageBitmap* bitmap, uint32_t orientation)
{
    static constexpr bool kSteps[9][3] = {
        {false, false, false}, {false, false, false}, {true, false, false}, {true, true, false}, {false, true, false},
        {false, false, true},  {false, true, true},   {true, true, true},   {true, false, true},
    };
    if (orientation > 8)
        return true;
    const bool* steps = kSteps[orientation];
    if (steps[0])
        for (uint32_t y = 0; y < bitmap->height; ++y) {
            uint32_t* row = ZRImageBitmapRow(bitmap, y);
            std::reverse(row, row + bitmap->width);
        }
    if (steps[1])
        for (uint32_t y = 0; y < bitmap->height / 2; ++y)
            std::swap_ranges(ZRImageBitmapRow(bitmap, y), ZRImageBitmapRow(bitmap, y) + bitmap->width,
                             ZRImageBitmapRow(bitmap, bitmap->height - 1 - y));
    if (!steps[2])
        return true;
    ZRImageBitmap* turned;
    if (!ZRImageBitmapCreate(bitmap->height, bitmap->width, &turned))
        return false;
    for (uint32_t y = 0; y < turned->height; ++y) {
        uint32_t* row = ZRImageBitmapRow(turned, y);
        for (uint32_t x = 0; x < turned->width; ++x)
            row[x] = ZRImageBitmapRow(bitmap, x)[y];
    }
    std::swap(bitmap->pixels, turned->pixels);
    std::swap(bitmap->width, turned->width);
    std::swap(bitmap->height, turned->height);
    std::swap(bitmap->stride, turned->stride);
    ZRImageBitmapFree(turned);
    return true;
}

class JPEGLoader final : public ZRImageLoader {
public:
    explicit JPEGLoader(ZRIOHandle* stream) : ZRImageLoader(stream) { std::memset(&m_info, 0, sizeof m_info); }
    ~JPEGLoader() override
    {
        if (m_created)
            jpeg_destroy_decompress(&m_info);
        ZRMemoryDelete(m_source);
        ZRMemoryDeallocate(m_row);
        ZRMemoryDeallocate(m_profile);
        ZRImageBitmapFree(m_bitmap);
    }

    ZRImageFileFormat GetFormat() override { return kZRImageFormatJPEG; }

protected:
    bool LoadHeader(Header* header) override;
    bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount) override;

private:
    bool Decode();
    void ManageColors();

    jpeg_decompress_struct m_info;
    ErrorManager m_errors;
    jpeg_progress_mgr m_progress = {};
    bool m_created = false;
    Source* m_source = nullptr;
    uint32_t m_orientation = 0;
    uint8_t* m_profile = nullptr;  // the ICC profile of the APP2 markers
    uint32_t m_profileSize = 0;
    uint8_t* m_row = nullptr;
    ZRImageBitmap* m_bitmap = nullptr;  // the frame being decoded, freed when a jump abandons it
};

bool JPEGLoader::LoadHeader(Header* header)
{
    InstallErrorManager(&m_errors);
    m_info.err = &m_errors.base;
    if (!ZRMemoryNew(&m_source))
        return false;
    if (setjmp(m_errors.jump))
        return false;
    jpeg_create_decompress(&m_info);
    m_created = true;
    m_progress.progress_monitor = StopAtTooManyScans;
    m_info.progress = &m_progress;
    m_source->stream = Stream();
    m_source->base.init_source = InitSource;
    m_source->base.fill_input_buffer = FillInputBuffer;
    m_source->base.skip_input_data = SkipInputData;
    m_source->base.resync_to_restart = jpeg_resync_to_restart;
    m_source->base.term_source = TermSource;
    m_info.src = &m_source->base;
    jpeg_save_markers(&m_info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&m_info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&m_info, TRUE);
    jpeg_calc_output_dimensions(&m_info);
    if (uint64_t(m_info.output_width) * m_info.output_height > kZRImageMaxPixels)
        return false;
    if (m_info.density_unit != 0) {
        const double density =
            m_info.density_unit == 1 ? double(m_info.X_density) : std::floor(m_info.X_density * 2.54 + 0.5);
        header->metadata = {1, density};
    }
    const bool cmyk = m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK;
    m_info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    if (!AssembleProfile(&m_info, &m_profile, &m_profileSize))
        return false;
    m_orientation = ReadOrientation(&m_info);
    const bool swap = m_orientation >= 5 && m_orientation <= 8;
    header->width = swap ? m_info.output_height : m_info.output_width;
    header->height = swap ? m_info.output_width : m_info.output_height;
    return true;
}

bool JPEGLoader::Decode()
{
    if (setjmp(m_errors.jump))
        return false;
    jpeg_start_decompress(&m_info);
    const uint32_t width = m_info.output_width;
    const bool cmyk = m_info.out_color_space == JCS_CMYK;
    while (m_info.output_scanline < m_info.output_height) {
        uint32_t* row = ZRImageBitmapRow(m_bitmap, m_info.output_scanline);
        JSAMPROW rows[1] = {cmyk ? m_row : reinterpret_cast<JSAMPROW>(row)};
        if (jpeg_read_scanlines(&m_info, rows, 1) != 1)
            return false;
        if (!cmyk)
            continue;
        // Files with an Adobe marker store their inks inverted.
        const uint32_t invert = m_info.saw_Adobe_marker ? 0xFFFFFFFF : 0;
        const uint8_t* p = m_row;
        for (uint32_t x = 0; x < width; ++x, p += 4)
            row[x] = (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24) ^ invert;
    }
    jpeg_finish_decompress(&m_info);
    return true;
}

// Converts the decoded pixels through the screen's transform for the file's profile; CMYK the
// screen did not convert is turned into RGB here.
void JPEGLoader::ManageColors()
{
    bool converted = false;
    // A grey profile reads one level per pixel: on colour data it would turn the picture grey.
    const bool greyProfile = m_profileSize >= 20 && memcmp(m_profile + 16, "GRAY", 4) == 0;
    if (m_profile != nullptr && ZRscreen != nullptr && (!greyProfile || m_info.jpeg_color_space == JCS_GRAYSCALE)) {
        ZRColorSpaceInfo space{};
        space.kind = kZRColorSpaceICCProfile;
        space.profile = m_profile;
        space.profileSize = m_profileSize;
        ZRColorTransform* transform = ZRscreen->CreateColorTransform(&space);
        converted = transform != nullptr && ZRImageBitmapApplyColorTransform(m_bitmap, transform);
        ZRscreen->FreeColorTransform(transform);
    }
    if (!converted && m_info.out_color_space == JCS_CMYK)
        ConvertCMYK(m_bitmap);
}

bool JPEGLoader::LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount)
{
    const uint32_t width = m_info.output_width, height = m_info.output_height;
    // Rows the data never reaches (a decode that fails half way is dropped anyway) start black.
    if (!ZRImageBitmapCreateCleared(width, height, &m_bitmap))
        return false;
    void* row;
    if (!ZRMemoryAllocate(size_t(width) * 4, &row)) {
        ZRImageBitmapFree(m_bitmap);
        m_bitmap = nullptr;
        return false;
    }
    m_row = static_cast<uint8_t*>(row);
    const bool decoded = Decode();
    ZRMemoryDeallocate(m_row);
    m_row = nullptr;
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    if (decoded)
        ManageColors();
    if (!decoded || !Reorient(m_bitmap, m_orientation) || !ZRImageFrameArrayAppend(&frames, &count, m_bitmap, 0)) {
        ZRImageBitmapFree(m_bitmap);
        m_bitmap = nullptr;
        return false;
    }
    m_bitmap = nullptr;
    *outFrames = frames;
    *outCount = count;
    return true;
}

// The compressor's work; the destination is the caller's, freed after a jump too.
bool Compress(jpeg_compress_struct* info, ErrorManager* errors, Destination* destination, const ZRImageBitmap* bitmap,
              const ZRImageMetadata* metadata)
{
    if (setjmp(errors->jump))
        return false;
    jpeg_create_compress(info);
    destination->base.init_destination = InitDestination;
    destination->base.empty_output_buffer = EmptyOutputBuffer;
    destination->base.term_destination = TermDestination;
    info->dest = &destination->base;
    info->image_width = bitmap->width;
    info->image_height = bitmap->height;
    // The pixel words are read as they lie, their alpha bytes skipped.
    info->input_components = 4;
    info->in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, int(ZRjpegquality), TRUE);
    if (metadata != nullptr && (metadata->flags & 1) != 0) {
        // Only the low 16 bits of the whole number count; a value no integer holds counts as 0.
        const double whole = std::trunc(metadata->density);
        const uint16_t density = std::fabs(whole) < 9.0e18 ? uint16_t(int64_t(whole) & 0xFFFF) : 0;
        if (density != 0) {
            info->density_unit = 1;
            info->X_density = density;
            info->Y_density = density;
        }
    }
    jpeg_start_compress(info, TRUE);
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        // libjpeg only reads the rows it is given.
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(ZRImageBitmapRow(bitmap, y)))};
        jpeg_write_scanlines(info, rows, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

}  // namespace

bool ZRJPEGImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader)
{
    return ZRImageLoaderMake<JPEGLoader>(stream, outLoader);
}

bool ZRImageBitmapEncodeAsJPEG(const ZRImageBitmap* bitmap, const ZRImageMetadata* metadata, ZRIOHandle* stream,
                               uint32_t* outByteCount)
{
    // JPEG frames hold 16-bit sizes.
    if (bitmap->width == 0 || bitmap->height == 0 || bitmap->width > 65500 || bitmap->height > 65500)
        return false;
    Destination* destination;
    if (!ZRMemoryNew(&destination))
        return false;
    destination->stream = stream;
    jpeg_compress_struct info;
    std::memset(&info, 0, sizeof info);
    ErrorManager errors;
    InstallErrorManager(&errors);
    info.err = &errors.base;
    const bool written = Compress(&info, &errors, destination, bitmap, metadata);
    jpeg_destroy_compress(&info);
    if (written && outByteCount != nullptr)
        *outByteCount = destination->byteCount;
    ZRMemoryDelete(destination);
    return written;
}
