// The capsule writer: the inflated image grows in a memory handle beside a running MD5, and is
// deflated in one call when the stored form is asked for.
#include "storage/capsule_writer.h"

#include <zlib.h>

#include <cstring>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "storage/capsule.h"
#include "storage/digest.h"
#include "storage/io_handle.h"

// Builds a sectioned image in memory and turns it into a compressed stored form. Each section
// passes through one append step that feeds both the image and the hash, so a digest section can
// record the hash of all that precedes it. Sections are laid down in call order, and finishing
// only reads the image, so the writer must still be destroyed afterwards.
struct ZRCapsuleWriter {
    ZRIOHandle* image;
    ZRMD5State md5;
};

namespace {

bool Append(ZRCapsuleWriter* writer, const void* bytes, uint64_t length)
{
    if (length == 0)
        return true;
    if (ZRIOWriteBytes(bytes, length, writer->image) != kZRIOStatusNormal)
        return ZRErrorThrowOutOfMemory();
    for (uint64_t done = 0; done < length;) {
        // ZRMD5Update is handed a signed 32-bit length, so longer input goes in pieces of at most
        // 1 GiB.
        uint64_t piece = length - done < 0x40000000 ? length - done : 0x40000000;
        ZRMD5Update(&writer->md5, static_cast<const uint8_t*>(bytes) + done, int32_t(piece));
        done += piece;
    }
    return true;
}

}  // namespace

bool ZRCapsuleWriterCreate(ZRCapsuleWriter** out)
{
    ZRCapsuleWriter* writer;
    if (!ZRMemoryNew(&writer))
        return false;
    writer->image = ZRIOHandleCreateMemoryWriter();
    if (writer->image == nullptr) {
        ZRMemoryDelete(writer);
        return false;
    }
    ZRMD5Init(&writer->md5);
    *out = writer;
    return true;
}

void ZRCapsuleWriterDestroy(ZRCapsuleWriter* writer)
{
    if (writer == nullptr)
        return;
    writer->image->Close();
    ZRMemoryDelete(writer);
}

bool ZRCapsuleWriterAddSection(ZRCapsuleWriter* writer, uint32_t kind, const void* bytes, uint32_t length)
{
    if (kind > 0x7FFFFFFF)
        return ZRErrorThrowGeneric(nullptr);
    uint8_t header[8];
    uint32_t headerSize = ZRCapsuleEncodeSectionHeader(kind, length, header);
    static constexpr uint8_t kPadding[4] = {};
    // Header and payload are padded together to a multiple of four: a sum of 9 gets 3 bytes, while
    // 12 gets none because the outer remainder turns 4 into 0. The padding is hashed too.
    uint64_t padding = (4 - (uint64_t(headerSize) + length) % 4) % 4;
    return Append(writer, header, headerSize) && Append(writer, bytes, length) && Append(writer, kPadding, padding);
}

bool ZRCapsuleWriterAddDigest(ZRCapsuleWriter* writer, uint32_t kind)
{
    // The reader hands the first section sixteen zero bytes, not the digest of nothing.
    uint8_t digest[16] = {};
    // The hash is taken before this section is appended, so it covers earlier headers, payloads
    // and padding but not itself.
    if (writer->image->GetFileSize() != 0)
        ZRMD5PeekDigest(&writer->md5, digest);
    return ZRCapsuleWriterAddSection(writer, kind, digest, sizeof digest);
}

const uint8_t* ZRCapsuleWriterGetInflated(ZRCapsuleWriter* writer, uint64_t* outLength)
{
    *outLength = writer->image->GetFileSize();
    return static_cast<const uint8_t*>(writer->image->GetFilePointer());
}

// On success the caller owns the returned block, which comes from ZRMemoryAllocate; on failure
// neither output is set.
bool ZRCapsuleWriterFinish(ZRCapsuleWriter* writer, uint8_t** outBytes, uint64_t* outLength)
{
    uint64_t length;
    const uint8_t* image = ZRCapsuleWriterGetInflated(writer, &length);
    // zlib counts input and output in 32 bits; stopping at half that range leaves room for the
    // bound, which exceeds the input length.
    if (length > UINT32_MAX / 2)
        return ZRErrorThrowGeneric(nullptr);  // beyond what one deflate call takes
    z_stream z = {};
    // Negative window bits produce a raw deflate stream, with no zlib header or checksum around
    // it.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return ZRErrorThrowOutOfMemory();
    // The 4 extra bytes hold the zeros that round the stream up to a whole word.
    uint64_t bound = deflateBound(&z, uLong(length)) + 4;
    uint8_t* stored;
    if (!ZRMemoryAllocate(bound, reinterpret_cast<void**>(&stored))) {
        deflateEnd(&z);
        return false;
    }
    z.next_in = const_cast<uint8_t*>(image);
    z.avail_in = uInt(length);
    z.next_out = stored;
    z.avail_out = uInt(bound);
    int result = deflate(&z, Z_FINISH);
    uint64_t produced = z.total_out;
    deflateEnd(&z);
    if (result != Z_STREAM_END) {
        ZRMemoryDeallocate(stored);
        return ZRErrorThrowGeneric(nullptr);
    }
    // The reader takes whole words; the bytes after the stream's end in the last word are not read.
    uint64_t padded = (produced + 3) & ~uint64_t(3);
    // With 10 bytes produced, padded is 12 and two bytes are cleared. This must precede the word
    // pass below, which also transforms the last, partly filled word.
    std::memset(stored + produced, 0, padded - produced);
    ZRCapsuleUnscrambleWords(stored, padded / 4);
    *outBytes = stored;
    *outLength = padded;
    return true;
}
