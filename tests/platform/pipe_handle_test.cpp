// Pipe handles: reads take only what waits and never block; the writer's end shows as exhausted.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/io_handle.h"
#include "platform/pipe_handle.h"

TEST(PipeHandle, ReadsWhatWaitsAndSeesTheEnd)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ZRIOHandle* handle = ZRPlatformPipeHandleCreate(ends[0]);
    ASSERT_NE(handle, nullptr);
    char buffer[16];
    uint64_t read = 99;

    EXPECT_TRUE(handle->Read(buffer, sizeof buffer, &read)) << "nothing waiting is no failure";
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(handle->IsExhausted());

    ASSERT_EQ(write(ends[1], "abc", 3), 3);
    EXPECT_TRUE(handle->Read(buffer, 2, &read));
    EXPECT_EQ(std::string(buffer, read), "ab");
    EXPECT_TRUE(handle->PutBack('b'));
    EXPECT_FALSE(handle->PutBack('x')) << "one held byte at a time";
    EXPECT_TRUE(handle->Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "bc");

    close(ends[1]);
    EXPECT_FALSE(handle->Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(handle->IsExhausted());
    handle->Close();
}

// A pipe shows what waits without taking it (nothing, while the writer has sent nothing), and a
// wait for bytes ends when they come or at the deadline.
TEST(PipeHandle, PeeksAndWaitsForWhatWaits)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ZRIOHandle* handle = ZRPlatformPipeHandleCreate(ends[0]);
    ASSERT_NE(handle, nullptr);
    const uint8_t* bytes = nullptr;
    uint64_t count = 99;
    ASSERT_TRUE(handle->Peek(&bytes, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(handle->WaitForBytes(ZRPlatformClockNow() + 1000));

    ASSERT_EQ(write(ends[1], "line\nrest", 9), 9);
    EXPECT_TRUE(handle->WaitForBytes(ZRPlatformClockNow() + 60000000));
    ASSERT_TRUE(handle->Peek(&bytes, &count));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), count), "line\nrest");
    char buffer[16];
    uint64_t read = 0;
    ASSERT_TRUE(handle->Read(buffer, 5, &read));
    EXPECT_EQ(std::string(buffer, read), "line\n");
    ASSERT_TRUE(handle->PutBack('\n'));
    EXPECT_FALSE(handle->PutBack('e')) << "one byte put back at a time";
    ASSERT_TRUE(handle->Peek(&bytes, &count));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), count), "\nrest");
    ASSERT_TRUE(handle->Read(buffer, sizeof buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "\nrest");

    close(ends[1]);
    ASSERT_TRUE(handle->Peek(&bytes, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(handle->Read(buffer, sizeof buffer, &read));
    EXPECT_TRUE(handle->IsExhausted());
    handle->Close();
}

TEST(PipeHandle, StandardInputIgnoresWrites)
{
    ZRIOHandle* input = ZRPlatformStandardHandleCreate(0);
    if (input == nullptr)
        GTEST_SKIP() << "standard input is closed";
    EXPECT_TRUE(input->Write("x", 1));
    input->Close();
    EXPECT_EQ(ZRPlatformStandardHandleCreate(7), nullptr);
}

// A child that echoes its input blocks on its output once nobody reads it, and then stops reading:
// a paired write must take the echo in while it waits, and the reader must give it back in order.
TEST(PipeHandle, PairedWriteGathersAnEchoAndTheReaderGivesItFirst)
{
    int input[2], output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    std::thread echo([in = input[0], out = output[1]] {
        char buffer[4096];
        ssize_t got;
        while ((got = read(in, buffer, sizeof buffer)) > 0)
            for (ssize_t put = 0; put < got;)
                put += write(out, buffer + put, size_t(got - put));
        close(in);
        close(out);
    });
    ZRIOHandle* writer = nullptr;
    ZRIOHandle* reader = nullptr;
    ASSERT_TRUE(ZRPlatformPipePairCreate(input[1], output[0], &writer, &reader));

    std::string sent;
    for (int i = 0; sent.size() < (1u << 20); i++)
        sent += "line " + std::to_string(i) + "\n";
    ASSERT_TRUE(writer->Write(sent.data(), sent.size()));
    ASSERT_TRUE(writer->Write("!", 1)) << "a write after the gathering one";
    writer->Close();  // the echo ends once its input does

    uint8_t first;
    uint64_t read = 0;
    ASSERT_TRUE(reader->Read(&first, 1, &read));
    ASSERT_EQ(read, 1u);
    EXPECT_TRUE(reader->PutBack(first)) << "a byte put back comes before the gathered ones";
    std::string received;
    char buffer[10000];
    while (reader->Read(buffer, sizeof buffer, &read) || read != 0)
        received.append(buffer, read);
    EXPECT_TRUE(reader->IsExhausted());
    EXPECT_EQ(received.size(), sent.size() + 1);
    EXPECT_TRUE(received == sent + "!");
    reader->Close();
    echo.join();
}

// A child that writes without end and never reads its input: the write must give up rather than
// gather the child's output for ever.
TEST(PipeHandle, PairedWriteGivesUpOnAChildThatNeverReads)
{
    signal(SIGPIPE, SIG_IGN);
    int input[2], output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    // Stops at the limit only so that a write that never gives up ends the test.
    constexpr size_t kLimit = size_t(256) << 20;
    std::atomic<size_t> written{0};
    std::thread chatter([in = input[0], out = output[1], &written] {
        std::string chunk(0x10000, 'y');
        ssize_t put;
        while (written < kLimit && (put = write(out, chunk.data(), chunk.size())) > 0)
            written += size_t(put);
        close(out);
        close(in);
    });
    ZRIOHandle* writer = nullptr;
    ZRIOHandle* reader = nullptr;
    ASSERT_TRUE(ZRPlatformPipePairCreate(input[1], output[0], &writer, &reader));
    std::string sent(1 << 20, 'x');
    EXPECT_FALSE(writer->Write(sent.data(), sent.size()));
    EXPECT_FALSE(writer->Write(sent.data(), sent.size())) << "the next write gives up at once";
    reader->Close();  // the chatter's next write fails, and it stops
    writer->Close();
    chatter.join();
    EXPECT_LT(written.load(), size_t(96) << 20);
}

namespace {

// A clock that moves only when a wait would sleep.
struct StoppedClock {
    uint64_t micros = 1000000;
    ZRPlatformTestClock clock{[](void* c) { return static_cast<StoppedClock*>(c)->micros; },
                              [](void* c, uint64_t to) { static_cast<StoppedClock*>(c)->micros = to; }, this};
};

}  // namespace

// A child that never reads its input: a write bigger than the pipe holds gives up once the child
// has taken nothing for the time-out, plain or paired, instead of holding the engine until the
// child ends. One that reads takes it all.
TEST(PipeHandle, WritesToAChildThatTakesNothingGiveUpInTime)
{
    signal(SIGPIPE, SIG_IGN);
    const std::string sent(1 << 20, 'x');
    for (bool paired : {false, true}) {
        SCOPED_TRACE(paired ? "paired" : "plain");
        int input[2], output[2];
        ASSERT_EQ(pipe(input), 0);
        ASSERT_EQ(pipe(output), 0);
        ZRIOHandle* writer = nullptr;
        ZRIOHandle* reader = nullptr;
        if (paired) {
            ASSERT_TRUE(ZRPlatformPipePairCreate(input[1], output[0], &writer, &reader));
        } else {
            writer = ZRPlatformPipeChildInputHandleCreate(input[1]);
            ASSERT_NE(writer, nullptr);
            close(output[0]);
        }
        StoppedClock stopped;
        ZRPlatformClockSetTestClock(&stopped.clock);
        EXPECT_FALSE(writer->Write(sent.data(), sent.size()));
        ZRPlatformClockSetTestClock(nullptr);
        EXPECT_EQ(stopped.micros, 1000000 + uint64_t(kZRPipeWriteTimeout * 1e6));

        std::thread drain([in = input[0]] {
            char buffer[4096];
            while (read(in, buffer, sizeof buffer) > 0) {
            }
            close(in);
        });
        EXPECT_TRUE(writer->Write(sent.data(), sent.size()));
        writer->Close();
        drain.join();
        if (reader != nullptr)
            reader->Close();
        close(output[1]);
    }
}
