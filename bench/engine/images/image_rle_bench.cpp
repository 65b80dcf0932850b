// The run-length coder of stored images over a 1024 x 1024 picture, as colour planes (few colours)
// and as pixel words (many), beside a plain copy of the pixels as the floor.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "images/image_bitmap.h"
#include "images/image_compressed.h"
#include "images/image_loader.h"

namespace {

// Times compressing a bitmap into a record and expanding such a record again, on a picture each
// benchmark creates and frees itself. Argument 1 picks the few-colour picture and 0 the
// many-colour one. Every round frees what it produced, so freeing is timed as well, and the byte
// rates count uncompressed 4-byte pixels.
constexpr uint32_t kSide = 1024;

ZRImageBitmap* Picture(bool fewColours)
{
    ZRImageBitmap* bitmap;
    ZRImageBitmapCreate(kSide, kSide, &bitmap);
    // Few colours gives 64-pixel squares in four greys: x = 64, y = 0 is 0xFF404040. Otherwise the
    // colour changes every three pixels along a row: x = 3, y = 5 is 0xFF001001.
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
            ZRImageBitmapRow(bitmap, y)[x] =
                fewColours ? 0xFF000000 | ((x / 64 + y / 64) % 4) * 0x404040 : 0xFF000000 | (x / 3) << 12 | (y / 5);
    bitmap->hasMask = bitmap->hasAlpha = false;
    return bitmap;
}

void BM_CompressRLE(benchmark::State& state)
{
    ZRImageBitmap* bitmap = Picture(state.range(0) != 0);
    for (auto _ : state) {
        ZRImageCompressedBitmap* record;
        ZRImageBitmapCompressRLE(bitmap, &record);
        ZRImageCompressedBitmapFree(record);
    }
    ZRImageBitmapFree(bitmap);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}

void BM_DecodeRLE(benchmark::State& state)
{
    ZRImageBitmap* bitmap = Picture(state.range(0) != 0);
    ZRImageCompressedBitmap* record;
    // Compressed once before the loop, so the rounds time only decoding and freeing the frame.
    ZRImageBitmapCompressRLE(bitmap, &record);
    for (auto _ : state) {
        ZRImageFrame frame;
        ZRImageCompressedBitmapDecodeRLE(record, &frame);
        ZRImageBitmapFree(frame.bitmap);
    }
    ZRImageCompressedBitmapFree(record);
    ZRImageBitmapFree(bitmap);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}

void BM_RLE_CopyBaseline(benchmark::State& state)
{
    ZRImageBitmap* bitmap = Picture(false);
    std::vector<uint32_t> copy(size_t(kSide) * kSide);
    for (auto _ : state) {
        std::memcpy(copy.data(), bitmap->pixels, copy.size() * 4);
        benchmark::DoNotOptimize(copy.data());
    }
    ZRImageBitmapFree(bitmap);
    state.SetBytesProcessed(state.iterations() * kSide * kSide * 4);
}

BENCHMARK(BM_CompressRLE)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRLE)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RLE_CopyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
