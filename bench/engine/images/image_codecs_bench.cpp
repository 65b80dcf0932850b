// Decoding and encoding a 1024 x 1024 picture as PNG and as JPEG through the engine's codecs,
// beside libpng's and libjpeg's own memory interfaces on the same bytes: the codecs' own cost
// (stream callbacks, pixel words, loader records) is the difference.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <vector>

#include "foundation/memory.h"
#include "images/image_bitmap.h"
#include "images/image_codecs.h"
#include "runtime/globals.h"
#include "loader_bench.h"

namespace {

// Each format and direction is timed twice, once through the engine and once through the library
// directly, on one shared picture that is built on first use and kept for the whole run. The
// decode benchmarks read PNGBytes and JPEGBytes, which the engine's encoder fills once, so both
// sides of a pair take identical input. Every benchmark reports kSide * kSide items a round, which
// makes the item rates pixels per second and directly comparable.
constexpr uint32_t kSide = 1024;

// A photograph-like picture: smooth gradients with some texture, many colours.
ZRImageBitmap* Picture()
{
    // The lambda runs on the first call alone, so the engine's globals are set up before the first
    // bitmap is created. The bitmap is never freed: callers borrow it and must not free or change
    // it.
    static ZRImageBitmap* picture = [] {
        ZREngineInitGlobals();
        ZRImageBitmap* bitmap;
        ZRImageBitmapCreate(kSide, kSide, &bitmap);
        // Red and green step once every four pixels, so 1024 pixels cover 0 to 255 exactly; blue
        // wraps many times. At x = y = 1023 red and green are 255, and 1046529 >> 9 = 2044 leaves
        // 252 for blue, giving 0xFFFFFFFC.
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
                ZRImageBitmapRow(bitmap, y)[x] =
                    0xFF000000 | ((x / 4) & 0xFF) << 16 | ((y / 4) & 0xFF) << 8 | (((x * y) >> 9) & 0xFF);
        bitmap->hasMask = bitmap->hasAlpha = false;
        return bitmap;
    }();
    return picture;
}

std::vector<uint8_t> Encoded(bool jpeg)
{
    ZRIOHandle* stream = ZRIOHandleCreateMemoryWriter();
    uint32_t count;
    if (jpeg)
        ZRImageBitmapEncodeAsJPEG(Picture(), nullptr, stream, &count);
    else
        ZRImageBitmapEncodeAsPNG(Picture(), nullptr, stream, &count);
    void* buffer;
    uint64_t length;
    // Taking the buffer also closes the stream, so no release follows. The bytes then belong to
    // this function, which frees them with the engine's deallocator once the vector holds its
    // copy. The encode benchmarks time that copy too.
    ZRIOHandleTakeBufferAndClose(stream, &buffer, &length);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + length);
    ZRMemoryDeallocate(buffer);
    return bytes;
}

const std::vector<uint8_t>& PNGBytes()
{
    // Callers fetch this reference before their timed loop, so the one encoding stays out of the
    // decode times.
    static const std::vector<uint8_t> bytes = Encoded(false);
    return bytes;
}

const std::vector<uint8_t>& JPEGBytes()
{
    static const std::vector<uint8_t> bytes = Encoded(true);
    return bytes;
}

void Decode(benchmark::State& state, const std::vector<uint8_t>& bytes)
{
    // Stream and loader are created and released in every round, so their cost counts as decoding.
    DecodeEveryRound(state, bytes);
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_DecodePNG_Ours(benchmark::State& state)
{
    Decode(state, PNGBytes());
}

void BM_DecodePNG_Libpng(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = PNGBytes();
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
    for (auto _ : state) {
        png_image image = {};
        // libpng refuses an image record whose version is not set, so this comes before the read
        // begins.
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
        // The format is chosen between the two calls: beginning the read fills in the file's own
        // format, and finishing converts to the one found here. The row stride of 0 below means
        // tightly packed rows, which is what the size of pixels assumes.
        image.format = PNG_FORMAT_BGRA;
        benchmark::DoNotOptimize(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_DecodeJPEG_Ours(benchmark::State& state)
{
    Decode(state, JPEGBytes());
}

void BM_DecodeJPEG_Libjpeg(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = JPEGBytes();
    // One row of three bytes a pixel, 3072 in all, is overwritten by each scanline; the whole
    // picture is never assembled.
    std::vector<uint8_t> row(kSide * 3);
    for (auto _ : state) {
        jpeg_decompress_struct info;
        jpeg_error_mgr errors;
        // The error handler must be in place before the create call, which can already report
        // through it. The standard handler ends the process on a fatal error.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), (unsigned long)bytes.size());
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        // The library advances output_scanline itself, and jpeg_finish_decompress raises an error
        // if rows are left unread, so the loop has to run to the full height.
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&info, rows, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_EncodePNG_Ours(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Encoded(false));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_EncodePNG_Libpng(benchmark::State& state)
{
    std::vector<uint8_t> out(size_t(kSide) * kSide * 8);
    for (auto _ : state) {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = image.height = kSide;
        image.format = PNG_FORMAT_BGRA;
        // The size is both input and output: room on entry, bytes written on return. It is reset
        // each round, or the next one would see only the previous result's length as its room.
        png_alloc_size_t size = out.size();
        benchmark::DoNotOptimize(
            png_image_write_to_memory(&image, out.data(), &size, 0, Picture()->pixels, 0, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_EncodeJPEG_Ours(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Encoded(true));
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

void BM_EncodeJPEG_Libjpeg(benchmark::State& state)
{
    std::vector<uint8_t> row(kSide * 3);
    for (auto _ : state) {
        jpeg_compress_struct info;
        jpeg_error_mgr errors;
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        // A null buffer with size 0 makes the library allocate and grow the output itself.
        // Destroying the compressor does not release it, hence the free at the end of the round.
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = info.image_height = kSide;
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // The defaults depend on the input colour space, so that is set first; they also set a
        // quality, so the wanted one follows.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 100, TRUE);
        jpeg_start_compress(&info, TRUE);
        for (uint32_t y = 0; y < kSide; ++y) {
            const uint32_t* pixels = ZRImageBitmapRow(Picture(), y);
            for (uint32_t x = 0; x < kSide; ++x) {
                // Splits a pixel word into the bytes JPEG input needs and drops alpha: 0xFF010200
                // becomes 01, 02, 00. This conversion is part of the timed round.
                row[x * 3] = uint8_t(pixels[x] >> 16);
                row[x * 3 + 1] = uint8_t(pixels[x] >> 8);
                row[x * 3 + 2] = uint8_t(pixels[x]);
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        free(buffer);
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}

BENCHMARK(BM_DecodePNG_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodePNG_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJPEG_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeJPEG_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePNG_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePNG_Libpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeJPEG_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeJPEG_Libjpeg)->Unit(benchmark::kMillisecond);

}  // namespace
