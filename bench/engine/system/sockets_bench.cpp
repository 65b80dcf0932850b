// 100 MB over a loopback connection read in 64 KiB reads: through the engine's sockets (each
// read a blocking read over the wait loop and its poll), beside a plain poll and recv loop on
// the same kind of connection. The same sender thread feeds both. Then 100 MB without a line end
// held for a read until a line feed, beside a plain receive into one block of the whole size:
// what each costs in memory, as the peak resident size over the bytes held.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>

#include <string>
#include <thread>
#include <vector>

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "system/sockets.h"
#include "system/system.h"

namespace {

constexpr size_t kTotal = 100u << 20;
constexpr size_t kChunk = 64u << 10;

// A listener on a free loopback port whose one connection gets kTotal bytes, then closes; when
// held open, not before the sender is destroyed (a reader that waits for a line end takes them all).
class Sender {
public:
    explicit Sender(bool holdOpen = false)
    {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 1);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, holdOpen] {
            int connection = accept(m_listener, nullptr, nullptr);
            std::vector<char> block(kChunk, 'x');
            size_t sent = 0;
            while (connection >= 0 && sent < kTotal) {
                ssize_t count = send(connection, block.data(), std::min(block.size(), kTotal - sent), MSG_NOSIGNAL);
                if (count <= 0)
                    break;
                sent += size_t(count);
            }
            // Waiting sleeps, so as not to take processor time from the reader being measured.
            while (holdOpen && !m_release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (connection >= 0)
                close(connection);
        });
    }
    ~Sender()
    {
        m_release.store(true);
        m_thread.join();
        close(m_listener);
    }
    uint16_t Port() const { return m_port; }

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_release{false};
    std::thread m_thread;
};

void BM_Sockets_EngineReads(benchmark::State& state)
{
    if (!ZREngineCreateNames() || !ZRSystemInitialize()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    ZRUIContext screen;
    ZRUIContext* previous = ZRscreen;
    ZRscreen = &screen;
    ZRExecContext ctxt;
    ZRsockettimeoutinterval = 10;
    for (auto _ : state) {
        Sender sender;
        std::string name = "127.0.0.1:" + std::to_string(sender.Port());
        ZRAutoRef<ZRStringRef> text;
        ZRStringCreateWithCString(name.c_str(), text.Out());
        ZRSocket* socket = ZRSocketOpen(text.Get(), nullptr, false, nullptr, nullptr, false, false, nullptr);
        size_t received = 0;
        std::string data;
        while (socket != nullptr && received < kTotal) {
            socket->Read(ctxt, uint32_t(kChunk), nullptr, nullptr, &data);
            if (data.empty())
                break;
            received += data.size();
        }
        if (socket != nullptr)
            socket->Close();
        if (received != kTotal)
            state.SkipWithError("not every byte came");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
    ZRSystemFinalize();
    ZRscreen = previous;
}
BENCHMARK(BM_Sockets_EngineReads)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same through reads with a completion message, each queued when the one before completed,
// the wait loop serving them. No object owns the reads, so nothing is posted: this is the
// sockets' side of message reads, without the script handlers that would take the data.
void BM_Sockets_EngineMessageReads(benchmark::State& state)
{
    if (!ZREngineCreateNames() || !ZRSystemInitialize()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    ZRUIContext screen;
    ZRUIContext* previous = ZRscreen;
    ZRscreen = &screen;
    ZRExecContext ctxt;
    ZRsockettimeoutinterval = 10;
    ZRNameRef message = ZRNAME("gotData");
    for (auto _ : state) {
        Sender sender;
        std::string name = "127.0.0.1:" + std::to_string(sender.Port());
        ZRAutoRef<ZRStringRef> text;
        ZRStringCreateWithCString(name.c_str(), text.Out());
        ZRSocket* socket = ZRSocketOpen(text.Get(), nullptr, false, nullptr, nullptr, false, false, nullptr);
        size_t completed = 0;
        std::string data;
        while (socket != nullptr && completed < kTotal / kChunk && socket->handle >= 0) {
            socket->Read(ctxt, uint32_t(kChunk), nullptr, message, &data);
            while (!socket->reads.empty() && socket->handle >= 0)
                screen.Wait(0.25, false, true);
            completed += socket->reads.empty() ? 1 : 0;
        }
        if (socket != nullptr)
            socket->Close();
        if (completed != kTotal / kChunk)
            state.SkipWithError("not every read completed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
    ZRSystemFinalize();
    ZRscreen = previous;
}
BENCHMARK(BM_Sockets_EngineMessageReads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sockets_PlainPollLoop(benchmark::State& state)
{
    std::vector<char> buffer(kChunk);
    for (auto _ : state) {
        Sender sender;
        int connection = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(sender.Port());
        connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address);
        size_t received = 0;
        while (received < kTotal) {
            pollfd entry{connection, POLLIN, 0};
            if (poll(&entry, 1, 1000) <= 0)
                break;
            ssize_t count = recv(connection, buffer.data(), buffer.size(), 0);
            if (count <= 0)
                break;
            received += size_t(count);
        }
        close(connection);
        if (received != kTotal)
            state.SkipWithError("not every byte came");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
BENCHMARK(BM_Sockets_PlainPollLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process's resident size and its peak since the last reset, in bytes.
size_t StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0)
            return size_t(std::stoull(line.substr(std::string(field).size()))) * 1024;
    }
    return 0;
}

void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_Sockets_EngineUnendedLine(benchmark::State& state)
{
    if (!ZREngineCreateNames() || !ZRSystemInitialize()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    ZRUIContext screen;
    ZRUIContext* previous = ZRscreen;
    ZRscreen = &screen;
    ZRExecContext ctxt;
    ZRsockettimeoutinterval = 60;
    ZRNameRef message = ZRNAME("gotLine");
    const std::string lineFeed = "\n";
    double peakRatio = 0, blockRatio = 0;
    for (auto _ : state) {
        Sender sender(true);
        std::string name = "127.0.0.1:" + std::to_string(sender.Port());
        ZRAutoRef<ZRStringRef> text;
        ZRStringCreateWithCString(name.c_str(), text.Out());
        ResetPeak();
        const size_t before = StatusBytes("VmRSS:");
        ZRSocket* socket = ZRSocketOpen(text.Get(), nullptr, false, nullptr, nullptr, false, false, nullptr);
        std::string data;
        if (socket != nullptr)
            socket->Read(ctxt, 0, &lineFeed, message, &data);
        while (socket != nullptr && socket->handle >= 0 && socket->Buffered() < kTotal)
            screen.Wait(0.25, false, true);
        if (socket == nullptr || socket->Buffered() != kTotal) {
            state.SkipWithError("not every byte came");
            break;
        }
        peakRatio = std::max(peakRatio, double(StatusBytes("VmHWM:") - before) / double(kTotal));
        blockRatio = double(socket->buffer.Capacity()) / double(kTotal);
        socket->Close();
        // The closed socket leaves the list, and its block goes, before the next measure.
        double next;
        ZRSocketsCheckTimeouts(0, &next);
    }
    state.counters["peak_over_held"] = peakRatio;
    state.counters["block_over_held"] = blockRatio;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
    ZRSystemFinalize();
    ZRscreen = previous;
}
BENCHMARK(BM_Sockets_EngineUnendedLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Sockets_PlainUnendedLine(benchmark::State& state)
{
    double peakRatio = 0;
    for (auto _ : state) {
        Sender sender(true);
        ResetPeak();
        const size_t before = StatusBytes("VmRSS:");
        int connection = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(sender.Port());
        connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address);
        std::unique_ptr<char[]> block(new char[kTotal]);
        size_t received = 0;
        while (received < kTotal) {
            ssize_t count = recv(connection, block.get() + received, kTotal - received, 0);
            if (count <= 0)
                break;
            received += size_t(count);
        }
        benchmark::DoNotOptimize(std::memchr(block.get(), '\n', received));
        peakRatio = std::max(peakRatio, double(StatusBytes("VmHWM:") - before) / double(kTotal));
        close(connection);
        if (received != kTotal)
            state.SkipWithError("not every byte came");
    }
    state.counters["peak_over_held"] = peakRatio;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTotal));
}
BENCHMARK(BM_Sockets_PlainUnendedLine)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
