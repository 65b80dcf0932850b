// Decoding a 100-frame animated GIF (256 x 256 canvas, each frame a 64 x 64 image with transparent
// pixels drawn over the last, left in place) into whole-canvas frames through the engine's loader,
// beside giflib reading and decompressing the same bytes alone: the compositing, the frame copies
// and their transparency scans are the difference.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstring>
#include <vector>

#include "loader_bench.h"

namespace {

constexpr int kCanvas = 256, kSide = 64, kFrames = 100;

// The write callback for giflib: UserData is the vector given to EGifOpen, and returning the full
// count tells giflib that the write succeeded.
int Append(GifFileType* gif, const GifByteType* bytes, int count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

const std::vector<uint8_t>& Animation()
{
    // Encoded on the first call and kept until the program ends, so both benchmarks read the same
    // bytes and neither times the encoding.
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> out;
        int error = 0;
        GifFileType* gif = EGifOpen(&out, Append, &error);
        ColorMapObject* map = GifMakeMapObject(256, nullptr);
        for (int i = 0; i < 256; ++i)
            map->Colors[i] = {GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
        // Must come before the screen descriptor, which writes the version into the header;
        // graphics control extensions need GIF89.
        EGifSetGifVersion(gif, true);
        EGifPutScreenDesc(gif, kCanvas, kCanvas, 8, 0, map);
        std::vector<GifByteType> row(kSide);
        for (int frame = 0; frame < kFrames; ++frame) {
            // The frame stays in place, is shown for 4 hundredths of a second, and has colour
            // index 0 as transparent. The extension applies to the image that follows, so it is
            // written before each one.
            const GraphicsControlBlock control = {DISPOSE_DO_NOT, false, 4, 0};
            GifByteType extension[4];
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&control, extension)), extension);
            // Both offsets stay in 0 to 191, so the image never leaves the canvas. Frame 6 lands
            // at 222 % 192 = 30 and 318 % 192 = 126.
            const int left = (frame * 37) % (kCanvas - kSide), top = (frame * 53) % (kCanvas - kSide);
            EGifPutImageDesc(gif, left, top, kSide, kSide, false, nullptr);
            for (int y = 0; y < kSide; ++y) {
                // Index 0 falls only on the diagonals where x + y divides by 9; the other formula
                // gives 1 to 255, so no other pixel is transparent.
                for (int x = 0; x < kSide; ++x)
                    row[x] = GifByteType((x + y) % 9 == 0 ? 0 : 1 + (x * y + frame) % 255);
                EGifPutLine(gif, row.data(), kSide);
            }
        }
        // Closing writes the trailer into out, so it must come before the return. The map is still
        // ours to free, as giflib made its own copy.
        EGifCloseFile(gif, &error);
        GifFreeMapObject(map);
        return out;
    }();
    return bytes;
}

int ReadFrom(GifFileType* gif, GifByteType* bytes, int count)
{
    auto* cursor = static_cast<std::pair<const uint8_t*, size_t>*>(gif->UserData);
    // Near the end fewer bytes are copied than asked: with 10 left and 255 wanted it returns 10,
    // which giflib sees as a short read.
    const size_t n = std::min(size_t(count), cursor->second);
    std::memcpy(bytes, cursor->first, n);
    cursor->first += n;
    cursor->second -= n;
    return int(n);
}

void BM_DecodeGIF_Ours(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Animation();
    DecodeEveryRound(state, bytes);
    // Items are canvas pixels, 100 * 256 * 256 = 6,553,600 a round. The giflib run uses the same
    // figure, though its images hold only 409,600 pixels, so the two rates compare as times do.
    state.SetItemsProcessed(state.iterations() * kFrames * kCanvas * kCanvas);
}

void BM_DecodeGIF_Giflib(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Animation();
    for (auto _ : state) {
        // ReadFrom uses the cursor up, so each round needs a new one at the start of the bytes.
        std::pair<const uint8_t*, size_t> cursor = {bytes.data(), bytes.size()};
        int error = 0;
        GifFileType* gif = DGifOpen(&cursor, ReadFrom, &error);
        benchmark::DoNotOptimize(DGifSlurp(gif));
        DGifCloseFile(gif, &error);
    }
    state.SetItemsProcessed(state.iterations() * kFrames * kCanvas * kCanvas);
}

}  // namespace

BENCHMARK(BM_DecodeGIF_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGIF_Giflib)->Unit(benchmark::kMillisecond);
