// Digest throughput over 1 MiB, each algorithm beside OpenSSL's EVP implementation of it.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

#include "storage/digest.h"

namespace {

// Hashes one shared message with either the engine's digests or OpenSSL's, chosen by the benchmark
// argument, which is cast to Algorithm. Ours and Evp each turn that value into an implementation,
// and both timed loops write into a local buffer and report kLength bytes per iteration. The
// message is built on the first call to Message, before the timed loop starts.
constexpr size_t kLength = 1 << 20;

const std::vector<uint8_t>& Message()
{
    static const std::vector<uint8_t> message = [] {
        std::vector<uint8_t> bytes(kLength);
        // Each byte is bits 24 to 31 of the product, as the cast drops what lies above: i = 1
        // gives 0x9E, i = 2 gives 0x3C.
        for (size_t i = 0; i < kLength; ++i)
            bytes[i] = uint8_t(i * 2654435761u >> 24);
        return bytes;
    }();
    return message;
}

// The order is the argument numbering of DenseRange(0, 4) below, so a new entry belongs at the
// end, with both switches and the range extended.
enum Algorithm { kMD5, kSHA1, kSHA256, kSHA512, kSHA3_256 };

void Ours(Algorithm algorithm, const uint8_t* bytes, size_t length, uint8_t* out)
{
    switch (algorithm) {
    case kMD5: ZRMD5Digest(bytes, length, out); break;
    case kSHA1: {
        ZRSHA1State s;
        ZRSHA1Init(&s);
        ZRSHA1Update(&s, bytes, uint32_t(length));
        ZRSHA1Final(&s, out);
        break;
    }
    case kSHA256: {
        ZRSHA256State s;
        ZRSHA256Init(&s);
        ZRSHA256Update(&s, bytes, length);
        ZRSHA256Final(&s, out);
        break;
    }
    case kSHA512: {
        ZRSHA512State s;
        ZRSHA512Init(&s);
        ZRSHA512Update(&s, bytes, length);
        ZRSHA512Final(&s, out);
        break;
    }
    case kSHA3_256: {
        ZRSHA3State s;
        ZRSHA3Init256(&s);
        ZRSHA3Update(&s, bytes, length);
        ZRSHA3Final(&s, out);
        break;
    }
    }
}

const EVP_MD* Evp(Algorithm algorithm)
{
    switch (algorithm) {
    case kMD5: return EVP_md5();
    case kSHA1: return EVP_sha1();
    case kSHA256: return EVP_sha256();
    case kSHA512: return EVP_sha512();
    default: return EVP_sha3_256();
    }
}

void BM_Digest_Ours(benchmark::State& state)
{
    const std::vector<uint8_t>& message = Message();
    // SHA-512 has the longest digest here, 64 bytes, so one buffer fits every algorithm.
    uint8_t out[64];
    for (auto _ : state) {
        Ours(Algorithm(state.range(0)), message.data(), message.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLength));
}

void BM_Digest_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t>& message = Message();
    uint8_t out[64];
    unsigned int length;
    // Looked up once, so the choice of algorithm stays out of the timing.
    const EVP_MD* md = Evp(Algorithm(state.range(0)));
    for (auto _ : state) {
        EVP_Digest(message.data(), message.size(), out, &length, md, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLength));
}

// Arguments: 0 MD5, 1 SHA-1, 2 SHA-256, 3 SHA-512, 4 SHA3-256.
BENCHMARK(BM_Digest_Ours)->DenseRange(0, 4);
BENCHMARK(BM_Digest_Baseline)->DenseRange(0, 4);

}  // namespace
