// X bitmaps: "#define" lines give the size and hot spot, then a "_bits[] = {" array of hexadecimal
// bytes, eight pixels each, least significant bit first. Lines are read one at a time; a line that
// holds no further number sends the parser to the next line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "image_loader_private.h"
#include "image_text_lines.h"
#include "storage/io_handle.h"

namespace {

class XBMLoader final : public ZRImageLoader {
public:
    explicit XBMLoader(ZRIOHandle* stream) : ZRImageLoader(stream) {}

    ZRImageFileFormat GetFormat() override { return kZRImageFormatXBM; }

protected:
    bool LoadHeader(Header* header) override;
    bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount) override;

private:
    // Shared by both steps. LoadHeader leaves the array's declaration in it, and LoadFrames starts
    // by replacing that with the next line.
    char m_line[128];
};

bool XBMLoader::LoadHeader(Header* header)
{
    char name[128];
    bool named = false;
    int64_t width = 0, height = 0;
    for (;;) {
        if (!ZRImageReadTextLine(m_line, sizeof m_line, Stream()))
            return false;
        // The first line that is not a directive ends the loop and is kept, since it must be the
        // array declaration checked below.
        if (m_line[0] != '#')
            break;
        ZRImageDefine define;
        if (!ZRImageParseDefine(m_line, &define))
            return false;
        if (define.code == 0)
            continue;
        // The first define with a known code fixes the image's name; later ones under another name
        // are skipped rather than refused.
        if (!named) {
            std::memcpy(name, define.name, define.nameLength);
            name[define.nameLength] = '\0';
            named = true;
        } else if (std::strlen(name) != define.nameLength || std::memcmp(name, define.name, define.nameLength) != 0) {
            continue;
        }
        // A size line also puts the hot spot at the centre, so a width of 16 gives 8. An explicit
        // hot spot replaces that when its line comes after the size line, because the later
        // assignment wins.
        switch (define.code) {
        case 1:
            width = define.value;
            header->hotSpotX = int32_t(width / 2);
            break;
        case 2:
            height = define.value;
            header->hotSpotY = int32_t(height / 2);
            break;
        case 3:
            header->hotSpotX = int32_t(define.value);
            break;
        case 4:
            header->hotSpotY = int32_t(define.value);
            break;
        default:
            break;
        }
    }
    // The signs are tested before the casts to unsigned, where a negative size would turn into a
    // huge one.
    if (!named || width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) > kZRImageMaxPixels)
        return false;
    // The name is looked for together with its "_bits" suffix: a short name also occurs inside
    // the declaration's own words ("a" in "static").
    char declaration[140];
    // The buffer fits the longest name: 127 characters, 11 for the suffix and 1 for the terminator
    // make 139.
    std::snprintf(declaration, sizeof declaration, "%s_bits[] = {", name);
    if (std::strstr(m_line, declaration) == nullptr)
        return false;
    if (!ZRStringCreateWithCString(name, header->name.Out()))
        return false;
    header->width = uint32_t(width);
    header->height = uint32_t(height);
    return true;
}

bool XBMLoader::LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount)
{
    // Each row starts on a fresh byte, so a width of 10 takes 2 bytes.
    const uint32_t rowBytes = (Width() + 7) / 8;
    ZRImageScratch<uint8_t> row;
    // Eight times the packed size, because the same buffer later holds the row expanded to one
    // byte per pixel.
    if (!row.Allocate(uint64_t(rowBytes) * 8))
        return false;
    ZRImageBitmap* bitmap;
    if (!ZRImageBitmapCreate(Width(), Height(), &bitmap))
        return false;
    bool ok = ZRImageReadTextLine(m_line, sizeof m_line, Stream());
    const char* at = m_line;
    for (uint32_t y = 0; ok && y < Height(); ++y) {
        // The index moves on only when a number was stored. Rows need not match text lines: the
        // read position carries over from one row to the next.
        for (uint32_t i = 0; ok && i < rowBytes;) {
            char* end;
            const long value = std::strtol(at, &end, 16);
            // strtol consumed nothing, so the line is used up. When no further line can be read,
            // ok turns false and ends both loops.
            if (end == at) {
                ok = ZRImageReadTextLine(m_line, sizeof m_line, Stream());
                at = m_line;
                continue;
            }
            row[i++] = uint8_t(value);
            // Steps over the comma after a number, but not over the terminator, beyond which the
            // next strtol would read stale characters.
            at = *end == '\0' ? end : end + 1;
        }
        if (!ok)
            break;
        ZRUnpackSamples(row.Get(), row.Get(), Width(), 1, false);
        uint32_t* out = ZRImageBitmapRow(bitmap, y);
        // A set bit becomes opaque white and a clear bit opaque black.
        for (uint32_t x = 0; x < Width(); ++x)
            out[x] = row[x] != 0 ? 0xFFFFFFFF : 0xFF000000;
    }
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    // Too few numbers refuse the whole image, and the bitmap is still owned here, so it is freed.
    if (!ok || !ZRImageFrameArrayAppend(&frames, &count, bitmap, 0)) {
        ZRImageBitmapFree(bitmap);
        return false;
    }
    *outFrames = frames;
    *outCount = count;
    return true;
}

}  // namespace

bool ZRXBMImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader)
{
    return ZRImageLoaderMake<XBMLoader>(stream, outLoader);
}
