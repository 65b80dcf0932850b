// Files opened for reading read ahead; positions, seeks and bytes put back still count every byte
// as the reader saw it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_handle.h"
#include "platform/io_handle.h"

TEST(FileReadAhead, BytesPositionsAndSeeks)
{
    std::string path = (std::filesystem::temp_directory_path() / "wexmoral-readahead-XXXXXX").string();
    int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    close(fd);
    std::string contents;
    for (int index = 0; index < 200000; index++)
        contents.push_back(char('a' + index % 26));
    std::ofstream(path, std::ios::binary) << contents;

    ZRIOHandle* handle = ZRPlatformFileHandleOpen(path.c_str(), kZRPlatformFileOpenRead);
    ASSERT_NE(handle, nullptr);
    char byte;
    uint64_t read = 0;
    std::string seen;
    for (int index = 0; index < 70000; index++) {
        ASSERT_TRUE(handle->Read(&byte, 1, &read));
        seen.push_back(byte);
    }
    EXPECT_EQ(seen, contents.substr(0, 70000));
    EXPECT_EQ(handle->Tell(), 70000u);
    EXPECT_TRUE(handle->PutBack(uint8_t(byte)));
    EXPECT_EQ(handle->Tell(), 69999u);
    ASSERT_TRUE(handle->Read(&byte, 1, &read));
    EXPECT_EQ(byte, contents[69999]);

    struct Case { int64_t offset; int32_t origin; uint64_t position; };
    const Case kCases[] = {
        {-10, kZRIOSeekFromCurrent, 69990},
        {5, kZRIOSeekFromStart, 5},
        {-1, kZRIOSeekFromEnd, 199999},
        {100000, kZRIOSeekFromStart, 100000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.position);
        ASSERT_TRUE(handle->Seek(c.offset, c.origin));
        EXPECT_EQ(handle->Tell(), c.position);
        ASSERT_TRUE(handle->Read(&byte, 1, &read));
        EXPECT_EQ(byte, contents[c.position]);
    }

    std::string rest(150000, '\0');
    ASSERT_TRUE(handle->Read(rest.data(), rest.size(), &read));
    EXPECT_EQ(read, 99999u);
    EXPECT_TRUE(handle->IsExhausted());
    EXPECT_EQ(rest.substr(0, read), contents.substr(100001));
    handle->Close();
    std::filesystem::remove(path);
}

// Peeking shows what was read ahead without taking it; a byte put back hides the buffer, and
// handles that do not read ahead show nothing.
TEST(FileReadAhead, PeekShowsWithoutTaking)
{
    std::string path = (std::filesystem::temp_directory_path() / "wexmoral-peek-XXXXXX").string();
    int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path, std::ios::binary) << "abcdef";

    ZRIOHandle* handle = ZRPlatformFileHandleOpen(path.c_str(), kZRPlatformFileOpenRead);
    ASSERT_NE(handle, nullptr);
    const uint8_t* bytes = nullptr;
    uint64_t count = 0;
    ASSERT_TRUE(handle->Peek(&bytes, &count));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), count), "abcdef");
    EXPECT_EQ(handle->Tell(), 0u);
    char taken[2];
    uint64_t read = 0;
    ASSERT_TRUE(handle->Read(taken, 2, &read));
    EXPECT_EQ(std::string(taken, 2), "ab");
    ASSERT_TRUE(handle->Peek(&bytes, &count));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), count), "cdef");
    ASSERT_TRUE(handle->PutBack('b'));
    EXPECT_FALSE(handle->Peek(&bytes, &count));
    ASSERT_TRUE(handle->Seek(0, kZRIOSeekFromEnd));
    ASSERT_TRUE(handle->Peek(&bytes, &count));
    EXPECT_EQ(count, 0u);
    handle->Close();

    // A file open for update reads ahead too; a write goes where the reader stands, and what
    // was read ahead is read again after it.
    ZRIOHandle* update = ZRPlatformFileHandleOpen(path.c_str(), kZRPlatformFileOpenUpdate);
    ASSERT_NE(update, nullptr);
    ASSERT_TRUE(update->Peek(&bytes, &count));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), count), "abcdef");
    ASSERT_TRUE(update->Read(taken, 2, &read));
    EXPECT_EQ(update->Tell(), 2u);
    ASSERT_TRUE(update->Write("XY", 2));
    EXPECT_EQ(update->Tell(), 4u);
    ASSERT_TRUE(update->Peek(&bytes, &count));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), count), "ef");
    ASSERT_TRUE(update->Read(taken, 1, &read));
    ASSERT_TRUE(update->Truncate());
    update->Close();
    std::ifstream back(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "abXYe");
    std::filesystem::remove(path);

    // A device's handle keeps no read-ahead when open for update.
    ZRIOHandle* device = ZRPlatformFileHandleOpen("/dev/null", kZRPlatformFileOpenUpdate);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->Peek(&bytes, &count));
    device->Close();
}
