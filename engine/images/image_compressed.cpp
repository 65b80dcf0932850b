// The stored-data record, the compression of a bitmap by the paintcompression setting, and the
// export dispatch to the format writers.
#include "images/image_compressed.h"

#include <cstring>

#include "exec/exec_context.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "foundation/string_mutation.h"
#include "foundation/string_search.h"
#include "images/image_loader.h"
#include "objects/color.h"
#include "runtime/ui_context.h"
#include "image_loader_private.h"
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "images/image_quantize.h"
#include "runtime/globals.h"
#include "storage/io_handle.h"

namespace {

// A null source counts as success and gives a null copy, so optional blocks of a record need no
// test at the call.
bool CopyBlock(const void* source, size_t size, void** out)
{
    *out = nullptr;
    return source == nullptr || ZRMemoryAllocateCopy(source, size, out);
}

// Writes with write onto a growable memory stream and hands over its bytes.
template <typename Write>
bool EncodeToMemory(Write write, uint8_t** outBytes, uint32_t* outLength)
{
    ZRIOHandle* stream = ZRIOHandleCreateMemoryWriter();
    if (stream == nullptr)
        return ZRErrorThrowOutOfMemory();
    // The writers must be given somewhere to put their count, but the length returned comes from
    // the stream itself.
    uint32_t count;
    if (!write(stream, &count)) {
        // Only this path releases the stream; on the other, taking the data also closes it.
        ZRIOHandleRelease(&stream);
        return false;
    }
    void* buffer;
    uint32_t length;
    if (ZRIOHandleTakeDataAndClose(stream, &buffer, &length) != kZRIOStatusNormal)
        return false;
    *outBytes = static_cast<uint8_t*>(buffer);
    *outLength = length;
    return true;
}

bool WriteIndexed(const ZRImageIndexedBitmap* indexed, uint32_t format, const ZRImageMetadata* metadata,
                  ZRIOHandle* stream, uint32_t* count);

// Picks the writer by format code. Dithering reaches only the GIF writer, and metadata only those
// for JPEG and PNG.
bool WriteBitmap(const ZRImageBitmap* bitmap, uint32_t format, bool dither, const ZRImageMetadata* metadata,
                 ZRIOHandle* stream, uint32_t* count)
{
    switch (format) {
    case 4:
        return ZRImageBitmapEncodeAsGIF(bitmap, stream, dither, count);
    case 5:
        return ZRImageBitmapEncodeAsJPEG(bitmap, metadata, stream, count);
    case 7:
        return ZRImageBitmapEncodeAsPNG(bitmap, metadata, stream, count);
    case 18:
    case 19:
    case 20:
    case 21:
        return ZRImageBitmapEncodeAsRaw(bitmap, stream, format, count);
    case 26:
        return ZRImageBitmapEncodeAsPackedIndex(bitmap, stream, count);
    case 27:
        return ZRImageBitmapEncodeAsBMP(bitmap, stream, count);
    // Any code not listed above is written as PPM rather than refused.
    default:
        return ZRImageBitmapEncodeAsPPM(bitmap, stream, count);
    }
}

// Three formats can store the palette and indexes directly. The others take full pixels, so the
// bitmap is expanded first and sent through WriteBitmap.
bool WriteIndexed(const ZRImageIndexedBitmap* indexed, uint32_t format, const ZRImageMetadata* metadata,
                  ZRIOHandle* stream, uint32_t* count)
{
    switch (format) {
    case 4:
        return ZRImageIndexedBitmapEncodeAsGIF(indexed, stream, count);
    case 7:
        return ZRImageIndexedBitmapEncodeAsPNG(indexed, metadata, stream, count);
    case 26:
        return ZRImageIndexedBitmapEncodeAsPackedIndex(indexed, stream, count);
    default: {
        ZRImageBitmap* expanded;
        if (!ZRImageIndexedBitmapToBitmap(indexed, &expanded))
            return false;
        // Passing false for dither loses nothing: WriteBitmap uses it only for format 4, which was
        // handled above.
        const bool written = WriteBitmap(expanded, format, false, metadata, stream, count);
        ZRImageBitmapFree(expanded);
        return written;
    }
    }
}

}  // namespace

bool ZRImageCompressedBitmapCreate(uint32_t compression, ZRImageCompressedBitmap** outRecord)
{
    ZRImageCompressedBitmap* record;
    if (!ZRMemoryNew(&record))
        return false;
    record->compression = compression;
    *outRecord = record;
    return true;
}

// Accepts null and partly filled records, which lets ZRImageCompressedBitmapCopy use it to clean
// up after a failure at any step.
void ZRImageCompressedBitmapFree(ZRImageCompressedBitmap* record)
{
    if (record == nullptr)
        return;
    ZRMemoryDeallocate(record->data);
    // The plane blocks go before the array that points to them.
    if (record->planes != nullptr)
        for (uint32_t i = 0; i < record->planeCount; ++i)
            ZRMemoryDeallocate(record->planes[i]);
    ZRMemoryDelete(record->planes);
    ZRMemoryDelete(record->planeSizes);
    ZRMemoryDeallocate(record->colors);
    ZRMemoryDeallocate(record->mask);
    ZRMemoryDelete(record);
}

// Makes a deep copy: plain fields are taken over by assignment, then each owned block is
// duplicated in turn. Once ok turns false the remaining steps are skipped, and the half-built copy
// is freed as a whole.
bool ZRImageCompressedBitmapCopy(const ZRImageCompressedBitmap* record, ZRImageCompressedBitmap** outCopy)
{
    ZRImageCompressedBitmap* copy;
    if (!ZRImageCompressedBitmapCreate(record->compression, &copy))
        return false;
    *copy = *record;
    // The assignment has just copied the source's pointers. They must be cleared before anything
    // can fail, or freeing the copy would free blocks that the source record still owns.
    copy->data = nullptr;
    copy->colors = nullptr;
    copy->mask = nullptr;
    copy->planes = nullptr;
    copy->planeSizes = nullptr;
    copy->planeCount = 0;
    void* block;
    bool ok = CopyBlock(record->data, record->dataSize, &block);
    copy->data = static_cast<uint8_t*>(block);
    ok = ok && CopyBlock(record->colors, size_t(record->colorCount) * sizeof(ZRImagePaletteEntry), &block);
    // After a failure block need not point to a new allocation, so null is stored instead.
    copy->colors = ok ? static_cast<ZRImagePaletteEntry*>(block) : nullptr;
    ok = ok && CopyBlock(record->mask, record->maskSize, &block);
    copy->mask = ok ? static_cast<uint8_t*>(block) : nullptr;
    if (ok && record->planes != nullptr) {
        void* planes;
        void* sizes;
        ok = ZRMemoryNew(record->planeCount * sizeof(uint8_t*), &planes);
        if (ok) {
            copy->planes = static_cast<uint8_t**>(planes);
            // Stays 0 until the copy has its own plane array, so the count never describes an
            // array that is not there.
            copy->planeCount = record->planeCount;
            ok = ZRMemoryNew(record->planeCount * sizeof(uint32_t), &sizes);
        }
        if (ok) {
            copy->planeSizes = static_cast<uint32_t*>(sizes);
            std::memcpy(sizes, record->planeSizes, record->planeCount * sizeof(uint32_t));
        }
        for (uint32_t i = 0; ok && i < record->planeCount; ++i) {
            ok = CopyBlock(record->planes[i], record->planeSizes[i], &block);
            copy->planes[i] = static_cast<uint8_t*>(block);
        }
    }
    if (!ok) {
        ZRImageCompressedBitmapFree(copy);
        return false;
    }
    *outCopy = copy;
    return true;
}

// Turns the paintcompression setting into a stored record whose compression field names the
// encoding actually used, so a reader need not know the setting.
bool ZRImageBitmapCompress(const ZRImageBitmap* bitmap, bool dither, ZRImageCompressedBitmap** outRecord)
{
    // Run-length encoding is used only for bitmaps without partial alpha. With setting 6 and
    // hasAlpha set, control goes on to the switch, where 6 has no case and ends up as PNG.
    if (!bitmap->hasAlpha && ZRpaintcompression == 6)
        return ZRImageBitmapCompressRLE(bitmap, outRecord);
    uint32_t compression;
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    bool encoded;
    switch (ZRpaintcompression) {
    case 4:
        compression = kZRImageCompressionGIF;
        encoded = EncodeToMemory(
            [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsGIF(bitmap, s, dither, n); }, &bytes,
            &length);
        break;
    case 5:
        compression = kZRImageCompressionJPEG;
        encoded = EncodeToMemory(
            [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsJPEG(bitmap, nullptr, s, n); }, &bytes,
            &length);
        break;
    default:
        compression = kZRImageCompressionPNG;
        encoded = EncodeToMemory(
            [&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPNG(bitmap, nullptr, s, n); }, &bytes,
            &length);
        break;
    }
    ZRImageCompressedBitmap* record;
    if (!encoded)
        return false;
    if (!ZRImageCompressedBitmapCreate(compression, &record)) {
        // No record owns the encoded bytes yet, so they are freed here by hand.
        ZRMemoryDeallocate(bytes);
        return false;
    }
    // From here the record owns the bytes, and ZRImageCompressedBitmapFree releases them.
    record->data = bytes;
    record->dataSize = length;
    *outRecord = record;
    return true;
}

bool ZRImageBitmapEncodePNG(const ZRImageBitmap* bitmap, ZRDataRef* outData)
{
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!EncodeToMemory([&](ZRIOHandle* s, uint32_t* n) { return ZRImageBitmapEncodeAsPNG(bitmap, nullptr, s, n); },
                        &bytes, &length))
        return false;
    return ZRDataCreateWithBytesAndRelease(bytes, length, outData);
}

bool ZRImageExportFormatIsRaw(uint32_t format)
{
    // Of the codes WriteBitmap lists, 18 to 21 and 26 pass, while 4, 5, 7 and 27 do not.
    return (format >= 17 && format <= 21) || format == 26;
}

// Writes the picture to stream and, if maskStream is given, its mask as a separate PBM. With a
// palette the bitmap is quantized first and goes through WriteIndexed; otherwise the full pixels
// go to WriteBitmap.
bool ZRImageBitmapExport(const ZRImageBitmap* bitmap, uint32_t format, const ZRImagePaletteSpec* palette, bool dither,
                         const ZRImageMetadata* metadata, ZRIOHandle* stream, ZRIOHandle* maskStream)
{
    uint32_t count;
    bool written;
    // A palette specification of type 0 is treated like no palette at all.
    if (palette != nullptr && palette->type != 0) {
        ZRImageIndexedBitmap* indexed;
        if (!ZRImageBitmapQuantize(bitmap, *palette, dither, format == 4 || format == 7, &indexed))
            return false;
        written = WriteIndexed(indexed, format, metadata, stream, &count);
        ZRImageIndexedBitmapFree(indexed);
    } else {
        written = WriteBitmap(bitmap, format, dither, metadata, stream, &count);
    }
    // The mask is taken from the original bitmap, not the quantized one, and only once the picture
    // itself has been written.
    if (written && maskStream != nullptr)
        written = ZRImageBitmapEncodeAsPBM(bitmap, maskStream, &count);
    return written;
}

// Does not fail: if density is absent or does not convert to a number, the result is {0, 72}. A
// density of 300 gives {1, 300}.
bool ZRImageMetadataFromArray(ZRExecContext& context, ZRArrayRef array, ZRImageMetadata* outMetadata)
{
    ZRValueRef value;
    bool converted = false;
    double density = 0;
    if (ZRArrayFetchValueForNativeKey(array, false, "density", 7, &value))
        context.TryToConvertToReal(value, &converted, &density);
    *outMetadata = converted ? ZRImageMetadata{1, density} : ZRImageMetadata{0, 72};
    return true;
}

// Reads one colour per line. For "red\nblue" the first pass takes red and keeps blue as the rest;
// the second finds no line feed, takes blue and stops with a count of 2. One unknown colour
// rejects the whole list.
bool ZRImageParseColorList(ZRStringRef text, ZRImagePaletteEntry** outColors, uint32_t* outCount)
{
    if (ZRscreen == nullptr || ZRStringGetLength(text) == 0)
        return false;
    ZRImagePaletteEntry* colors = nullptr;
    uint32_t count = 0;
    // Holds its own reference, because the auto reference gives one up whenever it is replaced or
    // destroyed, and the caller's text must survive that.
    ZRAutoRef<ZRStringRef> rest(static_cast<ZRStringRef>(ZRValueRetain(text)));
    bool ok = true;
    bool more = true;
    while (ok && more) {
        ZRAutoRef<ZRStringRef> line, tail;
        ok = ZRStringDivideAtChar(rest.Get(), '\n', kZRStringOptionExact, line.Out(), tail.Out());
        // The last line is the one that no line feed follows.
        uint32_t at;
        // Must be asked of rest before tail replaces it below, or the last line would be dropped.
        more = ok && ZRStringFirstIndexOfChar(rest.Get(), '\n', 0, kZRStringOptionExact, &at);
        ZRColor color;
        ok = ok && ZRscreen->LookupColor(line.Get(), &color);
        void* grown;
        ok = ok && ZRMemoryReallocate(colors, (size_t(count) + 1) * sizeof(ZRImagePaletteEntry), &grown);
        if (ok) {
            // colors changes only after the growth has succeeded, so the cleanup below still has
            // the earlier block to free.
            colors = static_cast<ZRImagePaletteEntry*>(grown);
            colors[count++] = {color.red, color.green, color.blue};
            rest = std::move(tail);
        }
    }
    if (!ok) {
        ZRMemoryDeallocate(colors);
        return false;
    }
    *outColors = colors;
    *outCount = count;
    return true;
}
