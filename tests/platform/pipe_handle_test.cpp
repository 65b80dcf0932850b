// Pipe handles: reads take only what waits and never block; the writer's end shows as exhausted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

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

TEST(PipeHandle, StandardInputIgnoresWrites)
{
    ZRIOHandle* input = ZRPlatformStandardHandleCreate(0);
    if (input == nullptr)
        GTEST_SKIP() << "standard input is closed";
    EXPECT_TRUE(input->Write("x", 1));
    input->Close();
    EXPECT_EQ(ZRPlatformStandardHandleCreate(7), nullptr);
}
