// netpbm: the loader of the six forms (P1 to P6, text and binary bitmaps, greymaps and pixmaps),
// the mask decoder built on it, the P6 and P4 writers, and the unpacking of packed samples that
// the XBM loader and the run-length planes share. The header is read through a small buffer that
// takes from the stream only what it looks at, so that binary rows start right after the header;
// comments are cut out of the buffer while a token is scanned.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "graphics/pixel_masks.h"
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "image_loader_private.h"
#include "storage/io_handle.h"

namespace {

// Form feed and vertical tab do not count as separators here; they stay inside a token, where
// ParseUnsigned rejects them as non-digits.
bool IsSpace(uint8_t c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// A whole unsigned decimal number of 32 bits.
bool ParseUnsigned(const uint8_t* text, uint32_t length, uint32_t* outValue)
{
    // An empty token is how ReadToken reports the end of the data, so a header or text row that
    // stops early fails here.
    if (length == 0)
        return false;
    uint64_t value = 0;
    for (uint32_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so the 64-bit value never exceeds ten times UINT32_MAX plus 9
        // and cannot wrap. 4294967295 passes, 4294967296 fails, and *outValue is then left
        // unwritten.
        if (value > UINT32_MAX)
            return false;
    }
    *outValue = uint32_t(value);
    return true;
}

// Buffers the header and text samples over the stream. The unread bytes are those from m_position
// up to m_valid, and m_position <= m_valid <= kCapacity holds between calls. Once this reader has
// buffered something, the stream itself stands that many bytes further on, so binary data has to
// be fetched through ReadRaw rather than from the stream directly.
class TextReader {
public:
    explicit TextReader(ZRIOHandle* stream) : m_stream(stream) {}

    // At least n bytes from the read position are buffered.
    bool Ensure(uint32_t n)
    {
        if (m_valid - m_position >= n)
            return true;
        // A request beyond the capacity fails like the end of the data, so a token never grows
        // past 256 bytes. Bytes already buffered stay readable after a failure.
        if (n > kCapacity || ZRIOIsAtEnd(m_stream))
            return false;
        // Moves the unread bytes to the front when the tail is too short. With m_position 250,
        // m_valid 256 and n 7, the 6 remaining bytes move to 0 and one more is read. This
        // invalidates pointers into the buffer, so a token's text must be used before the next
        // call on the reader.
        if (kCapacity - m_position < n) {
            std::memmove(m_buffer, m_buffer + m_position, m_valid - m_position);
            m_valid -= m_position;
            m_position = 0;
        }
        // Asks for the missing bytes only; reading ahead would take pixel data out of the stream,
        // which ZRImageStreamHolds then measures.
        const uint32_t missing = n - (m_valid - m_position);
        if (ZRIORead(m_buffer + m_valid, missing, m_stream) != kZRIOStatusNormal)
            return false;
        m_valid += missing;
        return true;
    }

    // The next token (skipping white space and cutting out comments); empty at the end of the data.
    void ReadToken(const uint8_t** outText, uint32_t* outLength)
    {
        while (Ensure(1) && IsSpace(m_buffer[m_position]))
            ++m_position;
        uint32_t length = 0;
        // Grows the token one byte at a time. The white space that ends it is buffered but not
        // consumed, which is what lets LoadFrames skip exactly one byte before binary rows.
        while (Ensure(length + 1)) {
            const uint8_t c = m_buffer[m_position + length];
            if (c == '#') {
                // The comment goes together with its line end, so the text on both sides joins:
                // "25#x", a line feed and "5" read as 255. The length is unchanged and the loop
                // looks at the same offset again.
                CutComment(length);
                continue;
            }
            if (IsSpace(c))
                break;
            ++length;
        }
        *outText = m_buffer + m_position;
        *outLength = length;
        m_position += length;
    }

    bool ReadUnsigned(uint32_t* outValue)
    {
        const uint8_t* text;
        uint32_t length;
        ReadToken(&text, &length);
        return ParseUnsigned(text, length, outValue);
    }

    uint32_t Buffered() const { return m_valid - m_position; }

    bool SkipByte()
    {
        if (!Ensure(1))
            return false;
        ++m_position;
        return true;
    }

    // Takes what the buffer still holds first, then reads the rest straight into the caller's
    // memory, so large rows do not pass through the small buffer. On failure the bytes may be
    // partly filled.
    bool ReadRaw(uint8_t* bytes, uint64_t count)
    {
        const uint64_t buffered = std::min<uint64_t>(count, m_valid - m_position);
        std::memcpy(bytes, m_buffer + m_position, size_t(buffered));
        m_position += uint32_t(buffered);
        return buffered == count || ZRIORead(bytes + buffered, count - buffered, m_stream) == kZRIOStatusNormal;
    }

private:
    static constexpr uint32_t kCapacity = 256;

    // Drops the bytes from offset (counted from the read position) up to and including the first
    // line end, reading on as needed; a comment longer than the buffer is dropped a buffer at a
    // time. Reading on may move the buffered bytes, so positions are recomputed from the offset.
    void CutComment(uint32_t offset)
    {
        for (;;) {
            const uint32_t at = m_position + offset;
            for (uint32_t i = at; i < m_valid; ++i) {
                if (m_buffer[i] == '\n' || m_buffer[i] == '\r') {
                    std::memmove(m_buffer + at, m_buffer + i + 1, m_valid - i - 1);
                    m_valid -= i + 1 - at;
                    return;
                }
            }
            // No line end in the buffer: everything from the comment's start is dropped, while the
            // token's first offset bytes are kept. Ensure then fetches a single byte, so nothing
            // after the line end is taken from the stream.
            m_valid = at;
            if (!Ensure(offset + 1))
                return;
        }
    }

    ZRIOHandle* m_stream;
    uint8_t m_buffer[kCapacity];
    uint32_t m_valid = 0;
    uint32_t m_position = 0;
};

// LoadHeader must run first: it sets m_form and m_maximum and leaves m_reader just behind the last
// header number, where LoadFrames carries on.
class NetPBMLoader final : public ZRImageLoader {
public:
    explicit NetPBMLoader(ZRIOHandle* stream) : ZRImageLoader(stream), m_reader(stream) {}

    ZRImageFileFormat GetFormat() override { return kZRImageFormatNetPBM; }

protected:
    bool LoadHeader(Header* header) override;
    bool LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount) override;

private:
    bool ReadRow(uint8_t* row, uint32_t samples, uint32_t bits);

    TextReader m_reader;
    uint8_t m_form = 0;
    // Stays 1 for P1 and P4, whose headers carry no maximum; the scaling to 255 and the range
    // check on text samples then work for them too.
    uint32_t m_maximum = 1;
};

bool NetPBMLoader::LoadHeader(Header* header)
{
    const uint8_t* text;
    uint32_t length;
    m_reader.ReadToken(&text, &length);
    if (length != 2 || text[0] != 'P' || text[1] < '1' || text[1] > '6')
        return false;
    m_form = uint8_t(text[1] - '0');
    uint32_t width, height;
    if (!m_reader.ReadUnsigned(&width) || !m_reader.ReadUnsigned(&height))
        return false;
    if (m_form != 1 && m_form != 4 && !m_reader.ReadUnsigned(&m_maximum))
        return false;
    // A maximum of at most 65535 keeps a sample within two bytes and v * 255 within 32 bits in
    // LoadFrames. The pixel count is multiplied in 64 bits so that huge sizes cannot wrap below
    // the limit.
    if (width == 0 || height == 0 || m_maximum == 0 || m_maximum >= 65536 ||
        uint64_t(width) * height > kZRImageMaxPixels)
        return false;
    header->width = width;
    header->height = height;
    return true;
}

// Fills one row in the layout the binary forms use, so LoadFrames needs a single conversion loop.
// Text samples above the maximum fail the row; binary ones are taken as they come.
bool NetPBMLoader::ReadRow(uint8_t* row, uint32_t samples, uint32_t bits)
{
    if (m_form >= 4)
        return m_reader.ReadRaw(row, (uint64_t(samples) * bits + 7) / 8);
    for (uint32_t i = 0; i < samples; ++i) {
        uint32_t value;
        if (!m_reader.ReadUnsigned(&value) || value > m_maximum)
            return false;
        // High byte first, as in the binary forms: 300 is stored as 1, 44.
        if (bits == 16) {
            row[i * 2] = uint8_t(value >> 8);
            row[i * 2 + 1] = uint8_t(value);
        } else {
            row[i] = uint8_t(value);
        }
    }
    return true;
}

bool NetPBMLoader::LoadFrames(ZRImageFrame** outFrames, uint32_t* outCount)
{
    const uint32_t perPixel = m_form == 3 || m_form == 6 ? 3 : 1;
    // P4 packs eight pixels to a byte, while P1 gets a byte per pixel from ReadRow. The others
    // take two bytes per sample once the maximum reaches 256.
    const uint32_t bits = m_form == 4 ? 1 : m_form == 1 ? 8 : m_maximum < 256 ? 8 : 16;
    const uint32_t samples = perPixel * Width();
    const bool bitmapForm = m_form == 1 || m_form == 4;
    ZRImageScratch<uint8_t> row;
    // Room for the row once unpacked to a byte per sample too.
    if (!row.Allocate(uint64_t(samples) * (bits == 16 ? 2 : 1) + 8))
        return false;
    // Exactly one byte separates the header from binary rows. Skipping more white space would eat
    // pixels whose value happens to be 10 or 32.
    if (m_form >= 4 && !m_reader.SkipByte())
        return false;
    // Binary rows are whole bytes and text samples at least two characters each.
    const uint64_t rowBytes = m_form >= 4 ? (uint64_t(samples) * bits + 7) / 8 : uint64_t(samples) * 2 - 1;
    // The least data the picture can take, checked before the bitmap is allocated so that a short
    // file claiming a huge size is refused early. A P4 row of 10 pixels needs 2 bytes, a text row
    // of 3 samples 5 characters. Bytes already buffered have left the stream and are subtracted.
    const uint64_t needed = rowBytes * Height();
    if (!ZRImageStreamHolds(Stream(), needed - std::min<uint64_t>(needed, m_reader.Buffered())))
        return false;
    ZRImageBitmap* bitmap;
    if (!ZRImageBitmapCreate(Width(), Height(), &bitmap))
        return false;
    bool ok = true;
    for (uint32_t y = 0; ok && y < Height(); ++y) {
        if (!(ok = ReadRow(row.Get(), samples, bits)))
            break;
        // Unpacks in place, which ZRUnpackSamples permits because it works from the end; the
        // leftmost pixel is the top bit.
        if (m_form == 4)
            ZRUnpackSamples(row.Get(), row.Get(), samples, 1, true);
        uint32_t* out = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < Width(); ++x) {
            uint32_t channel[3];
            for (uint32_t s = 0; s < perPixel; ++s) {
                const uint32_t i = x * perPixel + s;
                uint32_t v = bits == 16 ? uint32_t(row[i * 2]) << 8 | row[i * 2 + 1] : row[i];
                // In the bitmap forms 1 is black, so the value is flipped before scaling: 0
                // becomes 255 and 1 becomes 0.
                if (bitmapForm)
                    v = v == 0 ? 1 : 0;
                // The mask matters for binary samples above the maximum, which would otherwise
                // spill into the neighbouring channel: 200 with a maximum of 100 gives 510, kept
                // as 254.
                channel[s] = (v * 255 / m_maximum) & 0xFF;
            }
            if (perPixel == 1)
                channel[1] = channel[2] = channel[0];
            out[x] = 0xFF000000 | channel[0] << 16 | channel[1] << 8 | channel[2];
        }
    }
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    // On success the bitmap belongs to the frame array; after a failed row or append it is still
    // owned here and must be freed.
    if (!ok || !ZRImageFrameArrayAppend(&frames, &count, bitmap, 0)) {
        ZRImageBitmapFree(bitmap);
        return false;
    }
    *outFrames = frames;
    *outCount = count;
    return true;
}

// Starts the byte count with the header's length, to which the writers add each row; the
// terminating zero is not written.
bool WriteHeader(const char* text, ZRIOHandle* stream, uint32_t* count)
{
    const size_t length = std::strlen(text);
    *count = uint32_t(length);
    return ZRIOWriteBytes(text, length, stream) == kZRIOStatusNormal;
}

}  // namespace

bool ZRNetPBMImageLoaderCreate(ZRIOHandle* stream, ZRImageLoader** outLoader)
{
    return ZRImageLoaderMake<NetPBMLoader>(stream, outLoader);
}

// Hands the first frame's bitmap to the caller, who frees it. *outBitmap is written only on
// success.
bool ZRImageDecodeMaskStream(ZRIOHandle* stream, ZRImageBitmap** outBitmap)
{
    ZRImageLoader* loader = nullptr;
    if (!ZRNetPBMImageLoaderCreate(stream, &loader))
        return false;
    ZRImageFrame* frames = nullptr;
    uint32_t count = 0;
    const bool taken = loader->TakeFrames(&frames, &count) && count > 0;
    ZRImageLoaderFree(loader);
    if (taken) {
        *outBitmap = frames[0].bitmap;
        // Cleared so that freeing the array does not take the bitmap just handed out.
        frames[0].bitmap = nullptr;
    }
    ZRImageFrameArrayFree(frames, count);
    return taken;
}

// Keeps a pixel where the mask is pure white and clears its alpha elsewhere, leaving the colour
// bits; even a grey of 254 clears. In a P1 or P4 mask, 0 therefore keeps and 1 makes transparent.
// A mask of another size returns false with the bitmap untouched.
bool ZRImageBitmapApplyMaskStream(ZRImageBitmap* bitmap, ZRIOHandle* stream)
{
    ZRImageBitmap* mask;
    if (!ZRImageDecodeMaskStream(stream, &mask))
        return false;
    const bool fits = mask->width == bitmap->width && mask->height == bitmap->height;
    for (uint32_t y = 0; fits && y < bitmap->height; ++y) {
        uint32_t* pixels = ZRImageBitmapRow(bitmap, y);
        const uint32_t* covered = ZRImageBitmapRow(mask, y);
        for (uint32_t x = 0; x < bitmap->width; ++x)
            if (covered[x] != 0xFFFFFFFF)
                pixels[x] &= 0x00FFFFFF;
    }
    ZRImageBitmapFree(mask);
    if (fits)
        ZRImageBitmapCheckTransparency(bitmap);
    return fits;
}

// Spreads packed samples to one byte each, without scaling them. bits must be 1 to 8, since
// perByte is a divisor.
void ZRUnpackSamples(uint8_t* output, const uint8_t* packed, uint32_t count, uint32_t bits, bool mostSignificantFirst)
{
    const uint32_t perByte = 8 / bits;
    const uint32_t mask = (1u << bits) - 1;
    // Runs backwards so that output and packed may be the same buffer: writing output[i]
    // overwrites only a packed byte whose samples are already out, or are being read now. Going
    // forwards would destroy samples still to come.
    for (uint32_t i = count; i-- > 0;) {
        const uint32_t slot = i % perByte;
        // For one-bit sample 10 the byte is 1 and the slot 2, so the shift is 5 with the most
        // significant bit first and 2 otherwise.
        const uint32_t shift = mostSignificantFirst ? 8 - bits * (slot + 1) : bits * slot;
        output[i] = uint8_t((packed[i / perByte] >> shift) & mask);
    }
}

// Writes the colour channels in red, green, blue order and drops alpha. After a failed write the
// stream may hold part of the picture, and *outByteCount is not set.
bool ZRImageBitmapEncodeAsPPM(const ZRImageBitmap* bitmap, ZRIOHandle* stream, uint32_t* outByteCount)
{
    char header[64];
    std::snprintf(header, sizeof header, "P6\n%u %u\n255\n", bitmap->width, bitmap->height);
    ZRImageScratch<uint8_t> row;
    uint32_t count;
    if (!row.Allocate(uint64_t(bitmap->width) * 3) || !WriteHeader(header, stream, &count))
        return false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        const uint32_t* pixels = ZRImageBitmapRow(bitmap, y);
        for (uint32_t x = 0; x < bitmap->width; ++x) {
            row[x * 3] = uint8_t(pixels[x] >> 16);
            row[x * 3 + 1] = uint8_t(pixels[x] >> 8);
            row[x * 3 + 2] = uint8_t(pixels[x]);
        }
        if (ZRIOWriteBytes(row.Get(), uint64_t(bitmap->width) * 3, stream) != kZRIOStatusNormal)
            return false;
        count += bitmap->width * 3;
    }
    *outByteCount = count;
    return true;
}

bool ZRImageBitmapEncodeAsPBM(const ZRImageBitmap* bitmap, ZRIOHandle* stream, uint32_t* outByteCount)
{
    char header[64];
    std::snprintf(header, sizeof header, "P4\n%u %u\n", bitmap->width, bitmap->height);
    // Each row is padded to whole bytes: 10 pixels take 2.
    const uint32_t rowBytes = (bitmap->width + 7) / 8;
    ZRImageScratch<uint8_t> row;
    uint32_t count;
    if (!row.Allocate(rowBytes) || !WriteHeader(header, stream, &count))
        return false;
    for (uint32_t y = 0; y < bitmap->height; ++y) {
        // Converts a single row per call, so one row of mask memory serves the whole picture.
        ZRImageAlphaToMonoMask(ZRImageBitmapRow(bitmap, y), bitmap->stride, row.Get(), rowBytes, bitmap->width, 1, 0);
        if (ZRIOWriteBytes(row.Get(), rowBytes, stream) != kZRIOStatusNormal)
            return false;
        count += rowBytes;
    }
    *outByteCount = count;
    return true;
}
