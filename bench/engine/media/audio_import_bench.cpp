// Importing a 100 MB WAVE file into an audio clip from memory, beside a plain copy of its sample
// bytes: the header walk and the clip's own work are the difference. And the latency from "start"
// to the platform player playing a short sound.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "media/audio_clip.h"
#include "media/platform_player.h"
#include "objects/deletion_pool.h"
#include "runtime/engine_names.h"
#include "storage/io_handle.h"

namespace {

// At one byte for each sample this is also the size of the sample data in bytes, well within the
// 32-bit size fields of the header.
constexpr uint32_t kSamples = 100 * 1000 * 1000;

// Writes the low count bytes of value, lowest first, as RIFF wants them: 8000 (0x1F40) in four
// bytes becomes 40 1F 00 00.
void Put(std::vector<uint8_t>& bytes, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// Builds a 44-byte header followed by the samples. An odd sample count would need a padding byte
// after the data chunk; the counts used here are even.
std::vector<uint8_t> Wave(uint32_t samples)
{
    std::vector<uint8_t> bytes;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out the first 8 bytes of the file, so the 44-byte header adds 36 to the
    // sample bytes.
    Put(bytes, 36 + samples, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(bytes, 16, 4);
    // The format fields in order: PCM, one channel, 8000 samples a second, 8000 bytes a second, 1
    // byte for each frame and 8 bits for each sample. They depend on one another, so a change of
    // rate or width must be carried through them.
    Put(bytes, 1, 2);
    Put(bytes, 1, 2);
    Put(bytes, 8000, 4);
    Put(bytes, 8000, 4);
    Put(bytes, 1, 2);
    Put(bytes, 8, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    Put(bytes, samples, 4);
    // Unsigned 8-bit samples have their midpoint at 0x80, so the sound is silence.
    bytes.resize(bytes.size() + samples, 0x80);
    return bytes;
}

// Built on the first call and kept until the program ends, so both benchmarks use one copy. They
// call it before their loops to keep the building out of the timing.
const std::vector<uint8_t>& BigWave()
{
    static const std::vector<uint8_t> wave = Wave(kSamples);
    return wave;
}

void BM_ImportWave(benchmark::State& state)
{
    if (!ZRDeletionPoolsInitialize() || !ZREngineCreateNames()) {
        state.SkipWithError("no engine");
        return;
    }
    const std::vector<uint8_t>& wave = BigWave();
    ZRAutoRef<ZRStringRef> name;
    ZRStringCreateWithCString("big.wav", name.Out());
    for (auto _ : state) {
        // A new handle for each iteration starts the import at the first byte again. The clip is
        // new as well, and its destruction falls inside the timed part.
        ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(wave.data(), wave.size());
        ZRAudioClip clip;
        benchmark::DoNotOptimize(clip.Import(name.Get(), handle));
        ZRIOHandleRelease(&handle);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(wave.size()));
    // Taken down in the reverse of the order they were set up.
    ZREngineReleaseNames();
    ZRDeletionPoolsFinalize();
}
BENCHMARK(BM_ImportWave)->Unit(benchmark::kMillisecond);

// Baseline: the file's bytes read once and the samples copied once, as any import must.
void BM_CopyWaveBytes(benchmark::State& state)
{
    const std::vector<uint8_t>& wave = BigWave();
    for (auto _ : state) {
        std::vector<uint8_t> file(wave.size());
        std::memcpy(file.data(), wave.data(), wave.size());
        // Skips the 44 header bytes that Wave writes; the two must change together.
        std::vector<uint8_t> samples(file.begin() + 44, file.end());
        benchmark::DoNotOptimize(samples.data());
    }
    // Counts the file size once although the bytes are copied twice, so the rate can be set beside
    // that of the import.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(wave.size()));
}
BENCHMARK(BM_CopyWaveBytes)->Unit(benchmark::kMillisecond);

void BM_StartToPlaying(benchmark::State& state)
{
    const std::string path = (std::filesystem::temp_directory_path() / "wexmoral-bench-start.wav").string();
    {
        // 8000 samples at 8000 a second make a sound of one second. The stream is a temporary, so
        // the file is flushed and closed at the end of the statement, before the player is given
        // its name.
        const std::vector<uint8_t> wave = Wave(8000);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(wave.data()), std::streamsize(wave.size()));
    }
    ZRPlatformPlayer* player = ZRPlatformPlayerCreate();
    if (player == nullptr) {
        state.SkipWithError("no media layer");
        return;
    }
    player->SetCallbacks(nullptr);
    ZRAutoRef<ZRStringRef> name;
    ZRStringCreateWithCString(path.c_str(), name.Out());
    // SetProperty takes the address of the value, so the reference needs a variable of its own.
    ZRStringRef value = name.Get();
    player->SetProperty(kZRPlatformPlayerPropertyFilename, kZRPlatformPropertyTypeString, &value);
    for (auto _ : state) {
        benchmark::DoNotOptimize(player->Start(1.0));
        // Stopping and going back to time zero are kept off the clock, so that the measured part
        // is Start alone, from the same position each time.
        state.PauseTiming();
        player->Stop();
        const uint64_t zero = 0;
        player->SetProperty(kZRPlatformPlayerPropertyCurrentTime, kZRPlatformPropertyTypeUInt64, &zero);
        state.ResumeTiming();
    }
    player->Release();
    std::filesystem::remove(path);
}
BENCHMARK(BM_StartToPlaying)->Unit(benchmark::kMillisecond);

}  // namespace
