// A process's output read through the script's read bodies: 4 MB read until the end in text and
// in binary, and 20 MB read in pieces of 1,000,000 bytes, beside the same output taken by the
// shell function's reader and by a plain read loop over a pipe. Each counts the output's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "library/files.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "storage/open_files.h"
#include "storage/text_encoding.h"
#include "system/processes.h"
#include "system/system.h"

namespace {

constexpr int64_t kUntilEndBytes = 4000000;
constexpr int64_t kPiecesBytes = 20000000;
constexpr uint32_t kPiece = 1000000;

// The engine parts a read needs, with a screen whose wait the readers run between attempts.
ZRUIContext& Screen()
{
    static ZRUIContext* screen = [] {
        if (!ZREngineCreateNames() || !ZRExecVariablesInitialize() || !ZRSystemInitialize())
            std::abort();
        ZRscreen = new ZRUIContext;
        return ZRscreen;
    }();
    return *screen;
}

// Closes the process and waits until it has left the table, so the next open starts it anew.
void CloseAndReap(ZRExecContext& ctxt, ZRNameRef name)
{
    ZRFilesExecCloseProcess(ctxt, name);
    uint16_t index;
    while (ZROpenProcessesFind(name, &index))
        ZRscreen->Wait(0.001, false, false);
}

// Whether the last read ran to the end of the output.
bool ReadToTheEnd()
{
    return ZRresult != nullptr && !ZRresult->IsClear();
}

ZRNameRef Command(const std::string& text)
{
    ZRAutoRef<ZRStringRef> string;
    ZRNameRef name = nullptr;
    if (!ZRStringCreateWithCString(text.c_str(), string.Out()) || !ZRNameCreate(string.Get(), &name))
        std::abort();
    return name;
}

// Reads the whole output of head -c bytes until the end-of-transmission character.
void ReadUntilEnd(benchmark::State& state, uint32_t encoding)
{
    Screen();
    ZRAutoRef<ZRNameRef> name(Command("head -c " + std::to_string(kUntilEndBytes) + " /dev/zero"));
    ZRAutoRef<ZRStringRef> end;
    const char16_t eot = 4;
    if (!ZRStringCreateWithChars(&eot, 1, end.Out()))
        std::abort();
    for (auto _ : state) {
        ZRExecContext ctxt;
        ZRFilesExecOpenProcess(ctxt, name.Get(), kZROpenModeRead, encoding);
        ZRFilesExecReadFromProcessUntil(ctxt, name.Get(), end.Get(), 60);
        if (!ReadToTheEnd())
            state.SkipWithError("the read did not reach the end");
        CloseAndReap(ctxt, name.Get());
    }
    state.SetBytesProcessed(state.iterations() * kUntilEndBytes);
}

void BM_ProcessReadUntilEndText(benchmark::State& state)
{
    ReadUntilEnd(state, 0);
}
BENCHMARK(BM_ProcessReadUntilEndText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessReadUntilEndBinary(benchmark::State& state)
{
    ReadUntilEnd(state, kZRTextEncodingBinary);
}
BENCHMARK(BM_ProcessReadUntilEndBinary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessReadInPieces(benchmark::State& state)
{
    Screen();
    ZRAutoRef<ZRNameRef> name(Command("head -c " + std::to_string(kPiecesBytes) + " /dev/zero"));
    for (auto _ : state) {
        ZRExecContext ctxt;
        ZRFilesExecOpenProcess(ctxt, name.Get(), kZROpenModeRead, kZRTextEncodingBinary);
        for (int64_t read = 0; read < kPiecesBytes; read += kPiece)
            ZRFilesExecReadFromProcessFor(ctxt, name.Get(), kPiece, kZRReadUnitByte, 60);
        ZRFilesExecReadFromProcessFor(ctxt, name.Get(), 1, kZRReadUnitByte, 60);
        if (!ReadToTheEnd())
            state.SkipWithError("the pieces did not reach the end");
        CloseAndReap(ctxt, name.Get());
    }
    state.SetBytesProcessed(state.iterations() * kPiecesBytes);
}
BENCHMARK(BM_ProcessReadInPieces)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baselines: the shell function's reader, and fread over popen's pipe.
void BM_ShellBaseline(benchmark::State& state)
{
    Screen();
    ZRAutoRef<ZRStringRef> command;
    if (!ZRStringCreateWithCString(("head -c " + std::to_string(kUntilEndBytes) + " /dev/zero").c_str(), command.Out()))
        std::abort();
    for (auto _ : state) {
        ZRAutoRef<ZRDataRef> output;
        int32_t code = 0;
        if (!ZRSystemShell(command.Get(), output.Out(), &code) || ZRDataGetLength(output.Get()) != uint32_t(kUntilEndBytes))
            state.SkipWithError("the shell did not give the output");
    }
    state.SetBytesProcessed(state.iterations() * kUntilEndBytes);
}
BENCHMARK(BM_ShellBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainReadLoopBaseline(benchmark::State& state)
{
    const std::string command = "head -c " + std::to_string(kUntilEndBytes) + " /dev/zero";
    static char block[1 << 16];
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        int64_t total = 0;
        for (size_t got; pipe != nullptr && (got = fread(block, 1, sizeof block, pipe)) != 0;)
            total += int64_t(got);
        if (pipe != nullptr)
            pclose(pipe);
        if (total != kUntilEndBytes)
            state.SkipWithError("the pipe did not give the output");
    }
    state.SetBytesProcessed(state.iterations() * kUntilEndBytes);
}
BENCHMARK(BM_PlainReadLoopBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
