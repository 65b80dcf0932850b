// A 10 MB text file read line by line through the script's read body (one "read ... for 1 line"
// at a time, each making the line as a value), beside std::getline over an ifstream of the same
// file. Both count the bytes of the lines they read.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "library/files.h"
#include "storage/open_files.h"
#include "system/system.h"

namespace {

constexpr size_t kFileBytes = 10 * 1000 * 1000;
char s_removeAtExit[4096];  // plain bytes: still there when exit handlers run

struct TextFile {
    std::string path;
    size_t lines = 0;
};

// Lines of 20 to 100 printable characters, ending in LF, written once per run.
const TextFile& TheFile()
{
    static const TextFile file = [] {
        TextFile made;
        made.path = (std::filesystem::temp_directory_path() / ("wexmoral-lines-" + std::to_string(getpid()))).string();
        std::mt19937 random(38);
        std::string text;
        while (text.size() < kFileBytes) {
            size_t length = 20 + random() % 81;
            for (size_t i = 0; i < length; ++i)
                text += char('a' + random() % 26);
            text += '\n';
            made.lines++;
        }
        std::ofstream(made.path, std::ios::binary) << text;
        made.path.copy(s_removeAtExit, sizeof s_removeAtExit - 1);
        std::atexit([] { unlink(s_removeAtExit); });
        return made;
    }();
    return file;
}

void StartEngineParts()
{
    static const bool started = ZRExecVariablesInitialize() && ZRSystemInitialize();
    if (!started)
        std::abort();
}

void BM_ReadBodyByLines(benchmark::State& state)
{
    StartEngineParts();
    const TextFile& file = TheFile();
    ZRAutoRef<ZRStringRef> path;
    ZRAutoRef<ZRNameRef> name;
    if (!ZRStringCreateWithCString(file.path.c_str(), path.Out()) || !ZRNameCreate(path.Get(), name.Out()))
        std::abort();
    for (auto _ : state) {
        ZRExecContext ctxt;
        ZRFilesExecOpenFile(ctxt, name.Get(), kZROpenModeRead, 0);
        for (size_t i = 0; i < file.lines; ++i)
            ZRFilesExecReadFromFileFor(ctxt, name.Get(), nullptr, 1, kZRReadUnitLine, 0);
        ZRFilesExecCloseFile(ctxt, name.Get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_ReadBodyByLines)->Unit(benchmark::kMillisecond);

void BM_GetlineBaseline(benchmark::State& state)
{
    const TextFile& file = TheFile();
    for (auto _ : state) {
        std::ifstream input(file.path, std::ios::binary);
        std::string line;
        size_t bytes = 0;
        while (std::getline(input, line))
            bytes += line.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileBytes));
}
BENCHMARK(BM_GetlineBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
