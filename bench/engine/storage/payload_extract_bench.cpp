// Extracting every entry of a 50 MB deflated ZIP archive to files: the payload reader reading the
// archive file as the installer does (and over the archive mapped into memory, as the program's own
// payload section is read), writing through the engine's file handles, beside the system's
// `unzip -q -o` writing the same files. One run each, timed by the wall clock (unzip is another
// process).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "platform/file_handle.h"
#include "storage/io_handle.h"
#include "storage/zip_archive.h"

namespace {

constexpr int kEntries = 20;
constexpr size_t kEntrySize = 2500 * 1000;

struct Payload {
    std::filesystem::path folder;
    std::string archive;
    uint64_t bytes = 0;
};

const Payload& ThePayload()
{
    static const Payload payload = [] {
        Payload made;
        made.folder = std::filesystem::temp_directory_path() / "wexmoral-payload-bench";
        std::filesystem::remove_all(made.folder);
        std::filesystem::create_directories(made.folder / "in");
        std::mt19937 random(39);
        std::string command = "cd '" + (made.folder / "in").string() + "' && zip -q -j ../payload.zip";
        for (int i = 0; i < kEntries; ++i) {
            // Text-like bytes: a few letters in random runs, as installers mostly carry.
            std::string data(kEntrySize, ' ');
            for (char& c : data)
                c = char('a' + random() % 12);
            std::string name = "entry" + std::to_string(i) + ".dat";
            std::ofstream(made.folder / "in" / name, std::ios::binary) << data;
            command += " " + name;
            made.bytes += data.size();
        }
        if (std::system(command.c_str()) != 0)
            std::abort();
        made.archive = (made.folder / "payload.zip").string();
        return made;
    }();
    // The files are large: they go when the program ends.
    static const struct Cleanup {
        ~Cleanup() { std::filesystem::remove_all(payload.folder); }
    } cleanup;
    return payload;
}

struct Names {
    std::vector<ZRStringRef> names;
};

bool Collect(void* context, ZRStringRef name)
{
    static_cast<Names*>(context)->names.push_back(ZRRetain(name));
    return true;
}

bool WriteChunk(void* context, const uint8_t* bytes, uint32_t count, uint32_t, uint32_t)
{
    return ZRIOWriteBytes(bytes, count, static_cast<ZRIOHandle*>(context)) == kZRIOStatusNormal;
}

void ExtractAll(benchmark::State& state, bool mapped)
{
    const Payload& payload = ThePayload();
    std::string out = (payload.folder / "ours").string();
    for (auto _ : state) {
        std::filesystem::create_directories(out);
        const void* bytes = nullptr;
        uint64_t length = 0;
        ZRZipArchive* archive;
        ZRIOHandle* handle =
            mapped ? nullptr : ZRPlatformFileHandleOpen(payload.archive.c_str(), kZRPlatformFileOpenRead);
        if (mapped ? !ZRPlatformFileMap(payload.archive.c_str(), &bytes, &length) ||
                         !ZRZipOpen(static_cast<const uint8_t*>(bytes), uint32_t(length), &archive)
                   : handle == nullptr || !ZRZipOpenHandle(handle, &archive))
            std::abort();
        Names names;
        ZRZipForEachEntry(archive, Collect, &names);
        for (ZRStringRef name : names.names) {
            ZRAutoRef<ZRStringRef> path;
            ZRStringFormat(path.Out(), "%s/%@", out.c_str(), name);
            ZRIOHandle* file = ZRFileOpen(path.Get(), kZRPlatformFileOpenWrite, false, false, 0);
            if (file == nullptr || !ZRZipExtractEntry(archive, name, WriteChunk, file))
                std::abort();
            ZRIOHandleRelease(&file);
            ZRValueRelease(name);
        }
        ZRZipClose(archive);
        if (mapped)
            ZRPlatformFileUnmap(bytes, length);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * payload.bytes));
}

void BM_ExtractAll_Ours(benchmark::State& state)
{
    ExtractAll(state, false);
}

void BM_ExtractAll_OursMapped(benchmark::State& state)
{
    ExtractAll(state, true);
}

void BM_ExtractAll_Unzip(benchmark::State& state)
{
    const Payload& payload = ThePayload();
    std::string command = "unzip -q -o '" + payload.archive + "' -d '" + (payload.folder / "theirs").string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * payload.bytes));
}

BENCHMARK(BM_ExtractAll_Ours)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractAll_OursMapped)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractAll_Unzip)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
