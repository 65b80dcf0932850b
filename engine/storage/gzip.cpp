// gzip members over zlib's raw deflate streams. Inflation starts with a buffer sized from the
// compressed input (the trailer's length, which a damaged or hostile member can set to anything,
// can only make it smaller) and doubles it as the stream needs; output past 4 GiB, or past what
// the host has the memory for, is refused.
// Members that follow one another decompress to their contents in order, as a gzip file's do.
#include "storage/gzip.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/system.h"
#include "foundation/value.h"

namespace {

constexpr uint8_t kHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03};
constexpr uint32_t kTrailerLength = 8;
constexpr uint64_t kMaxOutput = UINT32_MAX - 1;

constexpr uint8_t kFlagHeaderCrc = 0x02;
constexpr uint8_t kFlagExtra = 0x04;
constexpr uint8_t kFlagName = 0x08;
constexpr uint8_t kFlagComment = 0x10;

void PutLittleEndian32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

uint32_t GetLittleEndian32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Gives back the unused end of a buffer; when that fails the buffer simply stays larger. Large
// buffers are copied into one of the right size: shrinking them in place costs the host more
// than the copy.
uint8_t* Shrink(uint8_t* buffer, uint64_t size)
{
    constexpr uint64_t kCopyFrom = 1 << 20;
    void* shrunk;
    if (size >= kCopyFrom) {
        if (ZRMemoryAllocateCopy(buffer, size_t(size), &shrunk)) {
            ZRMemoryDeallocate(buffer);
            return static_cast<uint8_t*>(shrunk);
        }
    } else if (ZRMemoryReallocate(buffer, size_t(size), &shrunk)) {
        return static_cast<uint8_t*>(shrunk);
    }
    ZRErrorReset();
    return buffer;
}

bool ThrowDamaged(const char* what)
{
    return ZRErrorThrowGenericWithMessage(ZRSTR(what), nullptr);
}

// The offset of the deflate stream: after the header and the optional fields its flags announce.
// Each skip stops at the end of the data.
uint64_t StreamStart(const uint8_t* bytes, uint64_t length)
{
    const uint8_t flags = bytes[3];
    uint64_t at = 10;
    if ((flags & kFlagExtra) != 0) {
        if (at + 2 > length)
            return length;
        at += 2 + (uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8);
    }
    for (uint8_t textFlag : {kFlagName, kFlagComment}) {
        if ((flags & textFlag) == 0)
            continue;
        while (at < length && bytes[at] != 0)
            ++at;
        ++at;  // the zero byte
    }
    if ((flags & kFlagHeaderCrc) != 0)
        at += 2;
    return at < length ? at : length;
}

// Whether a member can begin at offset at: its magic bytes, no reserved flag, and room for a
// header and a trailer.
bool IsMemberAt(const uint8_t* bytes, uint64_t length, uint64_t at)
{
    return length - at >= sizeof kHeader + kTrailerLength && bytes[at] == 0x1F && bytes[at + 1] == 0x8B &&
           bytes[at + 2] == 0x08 && bytes[at + 3] < 32;
}

bool IsZeroPadding(const uint8_t* bytes, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

// Releases a zlib stream on every path.
struct InflateStream {
    z_stream stream{};
    bool open = false;
    ~InflateStream()
    {
        if (open)
            inflateEnd(&stream);
    }
};

}  // namespace

bool ZRGzipCompress(ZRDataRef data, ZRDataRef* out)
{
    const uint8_t* input = ZRDataGetBytePtr(data);
    const uint32_t count = ZRDataGetLength(data);

    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return ZRErrorThrowOutOfMemory();
    const uint64_t bound = uint64_t(deflateBound(&stream, count)) + sizeof kHeader + kTrailerLength;
    uint8_t* buffer;
    if (bound > kMaxOutput || !ZRMemoryAllocate(size_t(bound), reinterpret_cast<void**>(&buffer))) {
        deflateEnd(&stream);
        return bound > kMaxOutput ? ZRErrorThrowOutOfMemory() : false;
    }
    std::memcpy(buffer, kHeader, sizeof kHeader);
    stream.next_in = const_cast<uint8_t*>(input);
    stream.avail_in = count;
    stream.next_out = buffer + sizeof kHeader;
    stream.avail_out = uInt(bound - sizeof kHeader - kTrailerLength);
    const int status = deflate(&stream, Z_FINISH);
    const uint64_t deflated = stream.total_out;
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        ZRMemoryDeallocate(buffer);
        return ThrowDamaged("the deflater did not finish");
    }

    uint8_t* trailer = buffer + sizeof kHeader + deflated;
    PutLittleEndian32(trailer, uint32_t(crc32(0, input, count)));
    PutLittleEndian32(trailer + 4, count);
    const uint32_t total = uint32_t(sizeof kHeader + deflated + kTrailerLength);
    buffer = Shrink(buffer, total);
    if (!ZRDataCreateWithBytesAndRelease(buffer, total, out)) {
        ZRMemoryDeallocate(buffer);
        return false;
    }
    return true;
}

bool ZRGzipIsCompressed(ZRDataRef data)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    return ZRDataGetLength(data) > 9 && bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 0x08 && bytes[3] < 32;
}

bool ZRGzipDecompress(ZRDataRef data, ZRDataRef* out)
{
    const uint8_t* bytes = ZRDataGetBytePtr(data);
    const uint64_t length = ZRDataGetLength(data);
    if (!IsMemberAt(bytes, length, 0))
        return ThrowDamaged("not a gzip member");
    const uint32_t lastLength = GetLittleEndian32(bytes + length - 4);

    InflateStream inflater;
    if (inflateInit2(&inflater.stream, -MAX_WBITS) != Z_OK)
        return ZRErrorThrowOutOfMemory();
    inflater.open = true;

    // The first buffer is four times the input, or the last trailer's length when that is smaller:
    // a trailer may only shrink the guess, never enlarge it, so a lying member costs at most four
    // times its own size before its stream runs out. A buffer that fits a single member needs no
    // shrinking, which for large outputs costs more than the inflation.
    uint64_t capacity = length * 4 + 1024;
    if (lastLength < capacity)
        capacity = lastLength;
    if (capacity > kMaxOutput)
        capacity = kMaxOutput;
    if (capacity == 0)
        capacity = 64;
    uint8_t* buffer;
    if (!ZRMemoryAllocate(size_t(capacity), reinterpret_cast<void**>(&buffer)))
        return false;
    z_stream& stream = inflater.stream;
    stream.next_out = buffer;
    stream.avail_out = uInt(capacity);

    // A gzip file may be a series of members; their contents follow one another. Zero bytes after
    // the last member are padding (as blocked media leave them) and are ignored.
    const char* fault = nullptr;
    uint64_t at = 0;
    while (fault == nullptr && at < length) {
        if (at != 0 && IsZeroPadding(bytes + at, length - at))
            break;
        if (!IsMemberAt(bytes, length, at)) {
            fault = "bytes after the gzip member are not another member";
            break;
        }
        const uint64_t start = at + StreamStart(bytes + at, length - at);
        if (length - start < kTrailerLength) {
            fault = "the gzip member is truncated";
            break;
        }
        if (at != 0 && inflateReset(&stream) != Z_OK) {
            fault = "the deflate stream is damaged or truncated";
            break;
        }
        const uint64_t memberStart = uint64_t(stream.next_out - buffer);
        stream.next_in = const_cast<uint8_t*>(bytes + start);
        stream.avail_in = uInt(length - start);
        int status;
        for (;;) {
            status = inflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_BUF_ERROR)
                break;
            if (stream.avail_out != 0)
                break;  // input used up before the stream ended
            if (capacity == kMaxOutput) {
                status = Z_MEM_ERROR;
                break;
            }
            const uint64_t grown = capacity * 2 < kMaxOutput ? capacity * 2 : kMaxOutput;
            // A small member may inflate to gigabytes: what the host cannot hold is refused
            // before it is taken.
            if (!ZRSMemoryCanProvide(grown)) {
                ZRMemoryDeallocate(buffer);
                return ZRErrorThrowOutOfMemory();
            }
            void* block;
            if (!ZRMemoryReallocate(buffer, size_t(grown), &block)) {
                ZRMemoryDeallocate(buffer);
                return false;
            }
            buffer = static_cast<uint8_t*>(block);
            stream.next_out = buffer + capacity;
            stream.avail_out = uInt(grown - capacity);
            capacity = grown;
        }

        // The stream must end where its 8-byte trailer begins.
        const uint64_t produced = uint64_t(stream.next_out - buffer) - memberStart;
        const uint8_t* trailer = stream.next_in;
        if (status == Z_MEM_ERROR && capacity == kMaxOutput)
            fault = "the gzip member inflates past 4 GiB";
        else if (status != Z_STREAM_END || stream.avail_in < kTrailerLength)
            fault = "the deflate stream is damaged or truncated";
        else if (uint32_t(crc32(0, buffer + memberStart, uInt(produced))) != GetLittleEndian32(trailer))
            fault = "the gzip checksum does not match";
        else if (uint32_t(produced) != GetLittleEndian32(trailer + 4))
            fault = "the gzip length does not match";
        at = uint64_t(trailer - bytes) + kTrailerLength;
    }

    const uint64_t produced = uint64_t(stream.next_out - buffer);
    if (fault != nullptr) {
        ZRMemoryDeallocate(buffer);
        return ThrowDamaged(fault);
    }
    if (produced == 0) {
        ZRMemoryDeallocate(buffer);
        *out = ZRRetain(kZREmptyData);
        return true;
    }
    if (produced < capacity)
        buffer = Shrink(buffer, produced);
    if (!ZRDataCreateWithBytesAndRelease(buffer, uint32_t(produced), out)) {
        ZRMemoryDeallocate(buffer);
        return false;
    }
    return true;
}
