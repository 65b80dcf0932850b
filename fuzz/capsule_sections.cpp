// Fuzz target over the sections of capsules. Stored capsules are deflated, which mutations of
// stored bytes seldom keep valid; here the input is the inflated section stream itself, deflated
// and transformed as the writer stores it. The first byte picks the size of the input blocks (0:
// one block) and how each section is read: whole, in odd pieces with steps back, or not at all.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "storage/capsule.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "support/fuzz_input.h"

namespace {

bool ReadSection(void* context, const uint8_t*, uint32_t, uint32_t length, ZRIOHandle* section)
{
    const uint8_t how = *static_cast<const uint8_t*>(context);
    if (how == 0)
        return true;  // left unread: the reader skips it
    uint8_t buffer[777];
    uint64_t done = 0;
    const uint64_t piece = how == 1 ? sizeof buffer : how;
    while (done < length) {
        uint64_t read = 0;
        if (ZRIOReadAvailable(buffer, piece, section, &read) != kZRIOStatusNormal)
            break;
        done += read;
        if (how > 1 && read != 0 && ZRIOSeekRelative(section, -1) == kZRIOStatusNormal)
            ZRIOReadAvailable(buffer, 1, section, &read);
    }
    return how != 15;  // the last choice refuses the first section
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzz::StartFoundation();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > (1u << 24))
        return 0;
    const size_t block = size_t(data[0] & 0x0F) * 16;
    uint8_t how = data[0] >> 4;
    data += 1;
    size -= 1;

    std::vector<uint8_t> stored(compressBound(uLong(size)) + 64);
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return 0;
    z.next_in = const_cast<uint8_t*>(data);
    z.avail_in = uInt(size);
    z.next_out = stored.data();
    z.avail_out = uInt(stored.size());
    const int status = deflate(&z, Z_FINISH);
    const size_t deflated = z.total_out;
    deflateEnd(&z);
    if (status != Z_STREAM_END)
        return 0;
    stored.resize((deflated + 3) & ~size_t(3));
    ZRCapsuleUnscrambleWords(stored.data(), stored.size() / 4);

    ZRCapsule* capsule;
    if (!ZRCapsuleOpen(ReadSection, &how, &capsule))
        return 0;
    const size_t step = block == 0 ? stored.size() : block;
    size_t at = 0;
    bool going = true;
    do {
        const size_t piece = step < stored.size() - at ? step : stored.size() - at;
        at += piece;
        going = ZRCapsuleFillWithBuffer(capsule, stored.data() + at - piece, uint32_t(piece), at == stored.size()) &&
                ZRCapsuleProcess(capsule);
    } while (going && at < stored.size());
    ZRCapsuleClose(capsule);
    fuzz::Forget();
    return 0;
}
