// The capsule reader streaming one 50 MB section, beside plain zlib inflation of the same raw
// stream with an MD5 of the inflated bytes: the reader's own cost is the difference.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "foundation/memory.h"
#include "storage/capsule.h"
#include "storage/capsule_writer.h"
#include "storage/digest.h"
#include "storage/io_handle.h"

namespace {

// A capsule with one large section is built once and kept in two forms: as the writer made it, for
// the capsule reader, and with its words unscrambled, for plain zlib. The reader passes the
// section to ReadAll, which pulls it through a 64 KB buffer; the baseline inflates into a buffer
// of the same size. Both rates count inflated bytes, so they can be compared directly.
constexpr uint32_t kSectionLength = 50 * 1000 * 1000;

struct Capsule {
    std::vector<uint8_t> stored;
    std::vector<uint8_t> deflated;  // the same bytes before the word transform
};

const Capsule& TheCapsule()
{
    // Built on the first call, which both benchmarks make before their timed loop, and shared
    // after that.
    static const Capsule capsule = [] {
        // Text-like bytes: a few letters in random runs deflate to about a third.
        std::vector<uint8_t> data(kSectionLength);
        // The fixed seed gives the same bytes in every run.
        std::mt19937 random(1);
        for (uint8_t& byte : data)
            byte = uint8_t('a' + random() % 12);
        ZRCapsuleWriter* writer;
        ZRCapsuleWriterCreate(&writer);
        ZRCapsuleWriterAddSection(writer, 3, data.data(), kSectionLength);
        ZRCapsuleWriterAddSection(writer, 0, nullptr, 0);
        uint8_t* bytes;
        uint64_t length;
        ZRCapsuleWriterFinish(writer, &bytes, &length);
        ZRCapsuleWriterDestroy(writer);
        Capsule made{std::vector<uint8_t>(bytes, bytes + length), std::vector<uint8_t>(bytes, bytes + length)};
        // The buffer outlives the writer and belongs to the caller, who frees it once both copies
        // are made.
        ZRMemoryDeallocate(bytes);
        // Works on whole 4-byte words; up to three bytes at the end stay as they are.
        ZRCapsuleUnscrambleWords(made.deflated.data(), made.deflated.size() / 4);
        return made;
    }();
    return capsule;
}

bool ReadAll(void*, const uint8_t*, uint32_t, uint32_t length, ZRIOHandle* section)
{
    static std::vector<uint8_t> buffer(65536);
    for (uint32_t done = 0; done < length;) {
        // The last piece is cut to what is left: 762 full buffers, then 61,568 bytes. An empty
        // section skips the loop and succeeds.
        uint32_t piece = std::min<uint32_t>(length - done, uint32_t(buffer.size()));
        if (ZRIORead(buffer.data(), piece, section) != kZRIOStatusNormal)
            return false;
        done += piece;
    }
    return true;
}

void BM_CapsuleSection_Ours(benchmark::State& state)
{
    const Capsule& capsule = TheCapsule();
    for (auto _ : state) {
        ZRCapsule* reader;
        ZRCapsuleOpen(ReadAll, nullptr, &reader);
        ZRCapsuleFillWithBuffer(reader, capsule.stored.data(), uint32_t(capsule.stored.size()), true);
        if (!ZRCapsuleProcess(reader))
            state.SkipWithError("the capsule did not read");
        ZRCapsuleClose(reader);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSectionLength);
}

void BM_CapsuleSection_Baseline(benchmark::State& state)
{
    const Capsule& capsule = TheCapsule();
    std::vector<uint8_t> buffer(65536);
    for (auto _ : state) {
        z_stream z = {};
        // Negative window bits tell zlib to expect a raw deflate stream, without header or
        // checksum, and a 32 KB window.
        inflateInit2(&z, -15);
        z.next_in = const_cast<uint8_t*>(capsule.deflated.data());
        z.avail_in = uInt(capsule.deflated.size());
        ZRMD5State md5;
        ZRMD5Init(&md5);
        int result;
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            result = inflate(&z, Z_NO_FLUSH);
            // Only the bytes produced in this call are hashed; the last piece is hashed before
            // Z_STREAM_END ends the loop.
            ZRMD5Update(&md5, buffer.data(), int32_t(buffer.size() - z.avail_out));
        } while (result == Z_OK);
        uint8_t digest[16];
        ZRMD5Final(&md5, digest);
        benchmark::DoNotOptimize(digest);
        inflateEnd(&z);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSectionLength);
}

BENCHMARK(BM_CapsuleSection_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CapsuleSection_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
