// 64 MB through a memory writer in 4 KiB writes, beside appending to a std::vector; and a 64 MB
// file loaded whole as "binfile:" does, beside read(2) into a new buffer of the file's size and into
// one buffer made once.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "storage/io_handle.h"
#include "system/system.h"
#include "system/whole_files.h"

namespace {

// Two groups of benchmarks move the same 64 MB, so their byte rates can be compared. The writer
// group builds a block in memory from 16384 chunks of 4096 bytes, starting from nothing in each
// iteration so that the cost of growing is included. The file group reads one temporary file,
// which TheFile writes on its first call and removes at exit; the benchmarks call it before their
// timed loops, so making the file is not measured. kTotal must stay a multiple of kChunk, or the
// chunk loops would write more than the bytes reported.
constexpr size_t kTotal = 64 * 1024 * 1024;
constexpr size_t kChunk = 4096;
char s_removeAtExit[4096];  // plain bytes: still there when exit handlers run

const std::string& TheFile()
{
    static const std::string path = [] {
        std::string made = (std::filesystem::temp_directory_path() / ("wexmoral-binfile-" + std::to_string(getpid()))).string();
        std::string bytes(kTotal, '\0');
        // The shift makes neighbouring 4096-byte blocks differ: 4096 * 131 is a multiple of 256,
        // so without it every block would be the same. With it, byte 0 is 0, byte 1 is 131 and
        // byte 4096 is 1.
        for (size_t i = 0; i < kTotal; ++i)
            bytes[i] = char(i * 131 + (i >> 12));
        // The stream is a temporary, closed and flushed at the end of this statement, before the
        // path is handed out.
        std::ofstream(made, std::ios::binary) << bytes;
        // copy adds no terminator; the array starts zeroed and its last byte is left alone, so the
        // path ends in a zero.
        made.copy(s_removeAtExit, sizeof s_removeAtExit - 1);
        // Registered while path is still being initialised, so at exit path is destroyed before
        // this handler runs and cannot be used in it.
        std::atexit([] { unlink(s_removeAtExit); });
        return made;
    }();
    return path;
}

void BM_MemoryWriter(benchmark::State& state)
{
    std::vector<char> chunk(kChunk, 'x');
    for (auto _ : state) {
        ZRIOHandle* writer = ZRIOHandleCreateMemoryWriter();
        for (size_t done = 0; done < kTotal; done += kChunk)
            ZRIOWriteBytes(chunk.data(), kChunk, writer);
        void* buffer;
        uint64_t length;
        // The buffer passes to the caller here, which is why it is freed separately below.
        ZRIOHandleTakeBufferAndClose(writer, &buffer, &length);
        benchmark::DoNotOptimize(buffer);
        ZRMemoryDeallocate(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
BENCHMARK(BM_MemoryWriter)->Unit(benchmark::kMillisecond);

void BM_VectorBaseline(benchmark::State& state)
{
    std::vector<char> chunk(kChunk, 'x');
    for (auto _ : state) {
        // No reserve, so the vector also grows from empty, and its release falls inside the
        // timing.
        std::vector<char> bytes;
        for (size_t done = 0; done < kTotal; done += kChunk)
            bytes.insert(bytes.end(), chunk.begin(), chunk.end());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
BENCHMARK(BM_VectorBaseline)->Unit(benchmark::kMillisecond);

void BM_BinfileLoad(benchmark::State& state)
{
    // The library may call this function several times while it settles the iteration count; the
    // static starts the system only once.
    static const bool started = ZRSystemInitialize();
    if (!started)
        std::abort();
    ZRAutoRef<ZRStringRef> path;
    if (!ZRStringCreateWithCString(TheFile().c_str(), path.Out()))
        std::abort();
    for (auto _ : state) {
        ZRAutoRef<ZRDataRef> data;
        if (!ZRSystemLoadBinaryFile(path.Get(), data.Out()) || ZRDataGetLength(data.Get()) != kTotal)
            std::abort();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
BENCHMARK(BM_BinfileLoad)->Unit(benchmark::kMillisecond);

// read(2) of the whole file into a new buffer, as a load that makes a new value must.
void BM_ReadBaseline(benchmark::State& state)
{
    const std::string& path = TheFile();
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info;
        fstat(fd, &info);
        char* buffer = static_cast<char*>(std::malloc(size_t(info.st_size)));
        size_t done = 0;
        // read may return fewer bytes than asked for, so it is repeated from where it stopped,
        // until the size is reached or it returns 0 or an error.
        while (done < size_t(info.st_size)) {
            ssize_t got = read(fd, buffer + done, size_t(info.st_size) - done);
            if (got <= 0)
                break;
            done += size_t(got);
        }
        close(fd);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
BENCHMARK(BM_ReadBaseline)->Unit(benchmark::kMillisecond);

// The same into one buffer made once: the reading alone, without touching new memory.
void BM_ReadIntoOneBuffer(benchmark::State& state)
{
    const std::string& path = TheFile();
    // The vector zero-fills its memory here, so its pages have been touched before timing starts.
    std::vector<char> buffer(kTotal);
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t done = 0;
        while (done < buffer.size()) {
            ssize_t got = read(fd, buffer.data() + done, buffer.size() - done);
            if (got <= 0)
                break;
            done += size_t(got);
        }
        close(fd);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
BENCHMARK(BM_ReadIntoOneBuffer)->Unit(benchmark::kMillisecond);

}  // namespace
