// The byte filters on 10 MB beside their baselines: base64 both ways beside a plain table loop,
// gzip compression beside zlib's compress2, and decompression beside uncompress with a CRC-32.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "storage/base64.h"
#include "storage/gzip.h"

namespace {

// Times base64 and gzip in both directions on one generated input, each engine call paired with a
// baseline. Bytes holds the raw input and Encoded its base64 text; both are function statics,
// built once on first use and then shared, so the benchmarks can run in any order. Inputs are
// prepared before each timed loop, while results are created and destroyed inside it. Throughput
// counts raw bytes in both directions, which keeps encoding and decoding figures comparable.
constexpr uint32_t kLength = 10 * 1000 * 1000;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Text-like bytes: a few letters in random runs, which deflate to about a third.
const std::vector<uint8_t>& Bytes()
{
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> made(kLength);
        // The fixed seed gives the same bytes in every run, so timings from separate runs compare
        // like with like.
        std::mt19937 random(1);
        for (uint8_t& byte : made)
            byte = uint8_t('a' + random() % 12);
        return made;
    }();
    return bytes;
}

// Puts the bytes into a ZRDataRef for the engine's calls. The length is narrowed to 32 bits, which
// kLength fits easily.
ZRAutoRef<ZRDataRef> Data(const std::vector<uint8_t>& bytes)
{
    ZRAutoRef<ZRDataRef> data;
    ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out());
    return data;
}

void BM_Base64Encode_Ours(benchmark::State& state)
{
    ZRAutoRef<ZRDataRef> data = Data(Bytes());
    for (auto _ : state) {
        // Declared inside the loop, so giving up the result is timed too, as the baseline's string
        // is.
        ZRAutoRef<ZRStringRef> text;
        benchmark::DoNotOptimize(ZRBase64Encode(data.Get(), text.Out()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLength);
}

// The plain loop: three bytes to four characters, a line feed after every 72.
void BM_Base64Encode_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Bytes();
    for (auto _ : state) {
        std::string text;
        // Reserves the whole text up front so that no push_back reallocates. 72 characters come
        // from 54 bytes, hence one line feed per 54: 13,333,332 characters plus 185,185 line
        // feeds, with 8 to spare.
        text.reserve(bytes.size() / 3 * 4 + bytes.size() / 54 + 8);
        size_t onLine = 0;
        for (size_t i = 0; i + 3 <= bytes.size(); i += 3) {
            // Packs three bytes into 24 bits, which the shifts 18, 12, 6 and 0 cut into four
            // indexes: "aaa" is 0x616161, giving 24, 22, 5 and 33, so "YWFh".
            const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
            for (int shift = 18; shift >= 0; shift -= 6) {
                text.push_back(kAlphabet[(group >> shift) & 63]);
                if (++onLine == 72) {
                    text.push_back('\n');
                    onLine = 0;
                }
            }
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLength);
}

// The base64 text both decoders read, made by the engine's encoder, so a change to its line breaks
// changes the input of both.
const std::string& Encoded()
{
    static const std::string text = [] {
        ZRAutoRef<ZRStringRef> string;
        // The temporary from Data lives until the end of this statement, so the reference from Get
        // stays valid during the call.
        ZRBase64Encode(Data(Bytes()).Get(), string.Out());
        return std::string(ZRStringGetCString(string.Get()));
    }();
    return text;
}

void BM_Base64Decode_Ours(benchmark::State& state)
{
    ZRAutoRef<ZRStringRef> text;
    ZRStringCreateWithNativeChars(Encoded().data(), uint32_t(Encoded().size()), text.Out());
    for (auto _ : state) {
        ZRAutoRef<ZRDataRef> data;
        benchmark::DoNotOptimize(ZRBase64Decode(text.Get(), data.Out()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLength);
}

void BM_Base64Decode_Baseline(benchmark::State& state)
{
    // Maps a character to its 6-bit value. 255 marks characters outside the alphabet, which cannot
    // clash with the real values 0 to 63.
    uint8_t values[256];
    for (uint8_t& value : values)
        value = 255;
    for (uint8_t i = 0; i < 64; ++i)
        values[uint8_t(kAlphabet[i])] = i;
    const std::string& text = Encoded();
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        bytes.reserve(text.size() / 4 * 3);
        uint32_t group = 0, filled = 0;
        for (char c : text) {
            const uint8_t value = values[uint8_t(c)];
            // Passes over line feeds and '=' without disturbing the group being filled.
            if (value == 255)
                continue;
            // The group is never cleared: four characters shift in 24 fresh bits, and only the low
            // 24 are read below.
            group = group << 6 | value;
            if (++filled == 4) {
                bytes.push_back(uint8_t(group >> 16));
                bytes.push_back(uint8_t(group >> 8));
                bytes.push_back(uint8_t(group));
                filled = 0;
            }
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLength);
}

void BM_Compress_Ours(benchmark::State& state)
{
    ZRAutoRef<ZRDataRef> data = Data(Bytes());
    for (auto _ : state) {
        ZRAutoRef<ZRDataRef> member;
        benchmark::DoNotOptimize(ZRGzipCompress(data.Get(), member.Out()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLength);
}

void BM_Compress_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Bytes();
    // compressBound gives the worst-case size, so one buffer serves every iteration.
    std::vector<uint8_t> out(compressBound(uLong(bytes.size())));
    for (auto _ : state) {
        // compress2 reads the capacity from length and overwrites it with the compressed size, so
        // it must be set again for each call.
        uLongf length = uLongf(out.size());
        benchmark::DoNotOptimize(compress2(out.data(), &length, bytes.data(), uLong(bytes.size()), Z_DEFAULT_COMPRESSION));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLength);
}

void BM_Decompress_Ours(benchmark::State& state)
{
    ZRAutoRef<ZRDataRef> member;
    // Compressed once before the loop, by the engine itself; the baseline below decompresses
    // zlib's own output instead.
    ZRGzipCompress(Data(Bytes()).Get(), member.Out());
    for (auto _ : state) {
        ZRAutoRef<ZRDataRef> data;
        benchmark::DoNotOptimize(ZRGzipDecompress(member.Get(), data.Out()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLength);
}

void BM_Decompress_Baseline(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Bytes();
    std::vector<uint8_t> compressed(compressBound(uLong(bytes.size())));
    uLongf compressedLength = uLongf(compressed.size());
    // Leaves the actual compressed size in compressedLength, which uncompress needs as its input
    // length.
    compress2(compressed.data(), &compressedLength, bytes.data(), uLong(bytes.size()), Z_DEFAULT_COMPRESSION);
    for (auto _ : state) {
        // A new buffer per call, as a decompression that hands out its result needs.
        uLongf length = uLongf(bytes.size());
        uint8_t* out = static_cast<uint8_t*>(std::malloc(length));
        uncompress(out, &length, compressed.data(), compressedLength);
        // The gzip format carries a CRC-32 of the data, whereas uncompress checks an Adler-32, so
        // the CRC is computed separately here. It covers the length uncompress wrote back.
        benchmark::DoNotOptimize(crc32(0, out, uInt(length)));
        std::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kLength);
}

BENCHMARK(BM_Base64Encode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Encode_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Decode_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Base64Decode_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decompress_Baseline)->Unit(benchmark::kMillisecond);

}  // namespace
