// Memory, custom and file handles and the raw access over them: short reads and the exhausted
// flag, seeks at and past the end, writer growth, lines, byte-order marks, files by path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/system/system_test_support.h"
#include "io_test_support.h"
#include "memory_io_handle.h"
#include "runtime/globals.h"
#include "storage/io_handle.h"
#include "storage/text_encoding.h"

using storage_test::Bytes;
using storage_test::Handle;
using storage_test::Reader;
using storage_test::Writer;
using storage_test::Written;

TEST(IOHandle, MemoryReaderAtItsEnd)
{
    Handle reader = Reader(Bytes(10, 7));
    uint8_t buffer[12];
    // ZRIORead is all or nothing: twelve bytes asked of ten is an error. ZRIOReadAvailable below
    // hands over the ten it has, counts them in read and reports the shortfall as EOF.
    EXPECT_EQ(ZRIORead(buffer, 12, reader.Get()), kZRIOStatusError);
    ASSERT_EQ(ZRIOSeekAbsolute(reader.Get(), 0), kZRIOStatusNormal);
    uint64_t read = 0;
    EXPECT_EQ(ZRIOReadAvailable(buffer, 12, reader.Get(), &read), kZRIOStatusEOF);
    EXPECT_EQ(read, 10u);
    EXPECT_TRUE(reader.Get()->IsExhausted());
    // A position equal to the length is valid and one beyond it is refused. The accepted seek to
    // 10 also clears the exhausted flag, although no byte is left there to read.
    EXPECT_EQ(ZRIOSeekAbsolute(reader.Get(), 11), kZRIOStatusError);
    EXPECT_EQ(ZRIOSeekAbsolute(reader.Get(), 10), kZRIOStatusNormal);
    EXPECT_FALSE(reader.Get()->IsExhausted());
    EXPECT_EQ(ZRIOSeekFromEnd(reader.Get(), -4), kZRIOStatusNormal);
    EXPECT_EQ(ZRIOTell(reader.Get()), 6u);
    EXPECT_EQ(ZRIOSeekRelative(reader.Get(), -7), kZRIOStatusError);
    // Borrowed bytes are never written or truncated; put-back steps over the byte just read.
    EXPECT_EQ(ZRIOWriteBytes("x", 1, reader.Get()), kZRIOStatusError);
    EXPECT_EQ(ZRIOTruncate(reader.Get()), kZRIOStatusError);
    EXPECT_EQ(ZRIOPutBack(0, reader.Get()), kZRIOStatusNormal);
    EXPECT_EQ(ZRIOTell(reader.Get()), 5u);
    ZRIOSeekAbsolute(reader.Get(), 0);
    EXPECT_EQ(ZRIOPutBack(0, reader.Get()), kZRIOStatusError);
    // While the engine is out of memory every read fails at once.
    ZRabortall = true;
    // Position 0 has ten bytes ahead of it, so the flag alone can make this read fail. It is
    // global and has to be cleared again, or reads in later tests would fail too.
    EXPECT_EQ(ZRIORead(buffer, 1, reader.Get()), kZRIOStatusError);
    ZRabortall = false;
    EXPECT_EQ(ZRIORead(buffer, 1, reader.Get()), kZRIOStatusNormal);
    EXPECT_EQ(ZRIORead(nullptr, 1, reader.Get()), kZRIOStatusError);
    EXPECT_EQ(ZRIORead(buffer, 1, nullptr), kZRIOStatusError);
}

TEST(IOHandle, MemoryWriterGrowth)
{
    Handle writer = Writer();
    auto* memory = static_cast<ZRMemoryIOHandle*>(writer.Get());
    ASSERT_EQ(ZRIOWriteBytes("a", 1, writer.Get()), kZRIOStatusNormal);
    EXPECT_EQ(memory->GetCapacity(), 8192u);
    struct Case {
        uint64_t need;
        uint64_t capacity;
    };
    // The rows agree with adding 4096 to the need and, below 8 MiB, rounding up to a power of two:
    // 8192 + 4096 = 12288 gives 16384. From 8 MiB on, an eighth is added and the sum rounded up to
    // whole MiB: 0x1001000 + 0x200200 = 0x1201200 gives 0x1300000.
    static constexpr Case kCases[] = {
        {1, 8192},
        {4095, 8192},
        {8192, 16384},
        {8201, 16384},
        {0x7FEFFF, 0x800000},
        {0x7FF000, 0x900000},  // d = 8 MiB: an eighth more, whole MiB
        {0x1000000, 0x1300000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.need);
        EXPECT_EQ(ZRMemoryIOHandle::GrownCapacity(c.need), c.capacity);
    }
    // Writes at a position below the length overwrite; truncation cuts at the position.
    ZRIOWriteBytes("bcdef", 5, writer.Get());
    // The length is 6 here, so writing X at 2 replaces 'c', moves the position to 3 and leaves the
    // length alone. Written does not disturb that position, which is why the truncation cuts right
    // after the X.
    ZRIOSeekAbsolute(writer.Get(), 2);
    ZRIOWriteBytes("X", 1, writer.Get());
    EXPECT_EQ(Written(writer.Get()), (Bytes{'a', 'b', 'X', 'd', 'e', 'f'}));
    ZRIOTruncate(writer.Get());
    EXPECT_EQ(Written(writer.Get()), (Bytes{'a', 'b', 'X'}));
    ZRIOWriteAt("Y", 1, 0, writer.Get());
    EXPECT_EQ(ZRIOTell(writer.Get()), 3u);
    void* buffer = nullptr;
    uint64_t length = 0;
    // TakeBuffer passes ownership to the caller, who frees the bytes with ZRMemoryDeallocate. The
    // handle is left empty but usable: the next write starts again at 0, so the old position 3
    // must not survive.
    ASSERT_TRUE(writer.Get()->TakeBuffer(&buffer, &length));
    EXPECT_EQ(std::string(static_cast<char*>(buffer), length), "YbX");
    ZRMemoryDeallocate(buffer);
    EXPECT_EQ(ZRIOGetLength(writer.Get()), 0u);
    ZRIOWriteBytes("z", 1, writer.Get());
    EXPECT_EQ(Written(writer.Get()), (Bytes{'z'}));
}

TEST(IOHandle, WritesToStandardInputDoNothing)
{
    Handle writer = Writer();
    // A handle counts as standard input by being the one ZRstdin points to. A write to it reports
    // success and stores nothing.
    ZRstdin = writer.Get();
    EXPECT_EQ(ZRIOWriteBytes("abc", 3, writer.Get()), kZRIOStatusNormal);
    ZRstdin = nullptr;
    EXPECT_EQ(ZRIOGetLength(writer.Get()), 0u);
    // ZRstdin is null by now, so a null handle equals it; the error shows that the null check
    // takes precedence.
    EXPECT_EQ(ZRIOWriteBytes("abc", 3, nullptr), kZRIOStatusError);
}

TEST(IOHandle, TakingData)
{
    Handle writer = Writer();
    ZRIOWriteBytes("hello", 5, writer.Get());
    // Held as a plain pointer because ZRIOHandleTakeDataAndClose below closes the handle itself.
    // The bytes outlive it and become the caller's to free.
    ZRIOHandle* handle = ZRIOHandleCreateMemoryWriter();
    ZRIOWriteBytes("abc", 3, handle);
    void* bytes = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(ZRIOHandleTakeDataAndClose(handle, &bytes, &length), kZRIOStatusNormal);
    EXPECT_EQ(std::string(static_cast<char*>(bytes), length), "abc");
    ZRMemoryDeallocate(bytes);
    ZRIOSeekAbsolute(writer.Get(), 1);
    ZRAutoRef<ZRDataRef> rest;
    ASSERT_EQ(ZRIOReadRemaining(writer.Get(), rest.Out()), kZRIOStatusNormal);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(rest.Get())), ZRDataGetLength(rest.Get())),
              "ello");
}

TEST(IOHandle, ReadingLines)
{
    struct Case {
        const char* content;
        uint32_t size;
        const char* line;
        uint64_t after;
    };
    // Line breaks ahead of the text are kept and do not end the line; the one after it is consumed
    // but not stored, so "\n\nab\ncd" ends at 2 + 2 + 1 = 5. With size 4, "abcdef" gives three
    // characters plus the terminator and leaves the position at 3, ready for the rest.
    static constexpr Case kCases[] = {
        {"ab\ncd", 100, "ab", 3},
        {"\n\nab\ncd", 100, "\n\nab", 5},
        {"abcdef", 4, "abc", 3},
        {"abc", 100, "abc", 3},
        {"", 100, "", 0},
        {"ab\n", 1, "", 0},  // room for the terminator alone: nothing is read
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << '"' << c.content << "\" into " << c.size);
        std::string content = c.content;
        Handle reader = Reader(Bytes(content.begin(), content.end()));
        // Guards either side of the line buffer catch writes outside it.
        char buffer[102];
        std::memset(buffer, '#', sizeof buffer);
        ASSERT_EQ(ZRIOReadLine(buffer + 1, c.size, reader.Get()), kZRIOStatusNormal);
        EXPECT_STREQ(buffer + 1, c.line);
        EXPECT_EQ(buffer[0], '#');
        EXPECT_EQ(buffer[c.size + 1], '#');
        EXPECT_EQ(ZRIOTell(reader.Get()), c.after);
    }
}

TEST(IOHandle, ByteOrderMarks)
{
    struct Case {
        Bytes bytes;
        ZRTextEncoding encoding;
        uint32_t markLength;
    };
    // FF FE opens both the UTF-16LE and the UTF-32LE mark, so the longer one takes precedence: FF
    // FE 00 00 is UTF-32LE, while FF FE 00 lacks the fourth byte and falls back to UTF-16LE. An
    // incomplete UTF-8 mark counts as no mark, with length 0.
    const Case kCases[] = {
        {{0xFF, 0xFE, 0x41, 0x00}, kZRTextEncodingUTF16LE, 2},
        {{0xFF, 0xFE, 0x00, 0x00}, kZRTextEncodingUTF32LE, 4},
        {{0xFF, 0xFE, 0x00}, kZRTextEncodingUTF16LE, 2},
        {{0x00, 0x00, 0xFE, 0xFF}, kZRTextEncodingUTF32BE, 4},
        {{0xFE, 0xFF, 0x00, 0x41}, kZRTextEncodingUTF16BE, 2},
        {{0xEF, 0xBB, 0xBF}, kZRTextEncodingUTF8, 3},
        {{0xEF, 0xBB}, kZRTextEncodingNative, 0},
        {{}, kZRTextEncodingNative, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bytes.size() << " bytes, expecting " << c.encoding);
        uint32_t mark = 99;
        EXPECT_EQ(ZRTextDetectEncoding(c.bytes.data(), c.bytes.size(), &mark), c.encoding);
        EXPECT_EQ(mark, c.markLength);
        Handle reader = Reader(c.bytes);
        // The handle is put at its end first: detection must look at the start of the data
        // wherever the position is, and bring the position back afterwards.
        ZRIOSeekAbsolute(reader.Get(), int64_t(c.bytes.size()));
        EXPECT_EQ(ZRIOHandleDetectEncoding(reader.Get(), &mark), c.encoding);
        EXPECT_EQ(ZRIOTell(reader.Get()), c.bytes.size());
    }
    struct Mapping {
        uint32_t text;
        ZRStringEncoding string;
    };
    static constexpr Mapping kMappings[] = {
        {1, kZRStringEncodingNative},  {2, kZRStringEncodingUTF8},    {3, kZRStringEncodingUTF16},
        {4, kZRStringEncodingUTF16LE}, {5, kZRStringEncodingUTF16BE}, {6, kZRStringEncodingUTF32},
        {7, kZRStringEncodingUTF32LE}, {8, kZRStringEncodingUTF32BE}, {9, kZRStringEncodingNative},
    };
    for (const Mapping& m : kMappings)
        EXPECT_EQ(ZRTextEncodingToStringEncoding(m.text), m.string) << m.text;
}

TEST(IOHandle, CharsetTable)
{
    uint8_t bytes[] = {0x8E, 0x20, 0x7F, 0x00, 0x01, 0xA5, 0xFF, 0xD8};
    // The buffer is translated in place, one byte for one byte. The count decides where it stops,
    // not a zero byte: the bytes after 0x00 are translated too.
    ZRCharsetTranslateBuffer(bytes, sizeof bytes);
    EXPECT_EQ(Bytes(bytes, bytes + sizeof bytes), (Bytes{0xE9, 0x20, 0x7F, 0x00, 0x8A, 0x95, 0x9E, 0xFF}));
}

namespace {

// A custom source of n bytes counting up from 0.
struct Counter {
    uint64_t position = 0;
    uint64_t length = 0;
};

const ZRCustomIOCallbacks kCounterCallbacks = {
    [](void* context, void* buffer, uint64_t count, uint64_t* outRead) -> uint32_t {
        auto* counter = static_cast<Counter*>(context);
        if (counter->position == counter->length)
            return kZRIOStatusEOF;
        uint64_t n = std::min(count, counter->length - counter->position);
        for (uint64_t i = 0; i < n; ++i)
            static_cast<uint8_t*>(buffer)[i] = uint8_t(counter->position++);
        *outRead = n;
        return kZRIOStatusNormal;
    },
    [](void* context) -> uint64_t { return static_cast<Counter*>(context)->position; },
    [](void* context, uint64_t position) -> uint32_t {
        static_cast<Counter*>(context)->position = position;
        return kZRIOStatusNormal;
    },
    [](void* context, int64_t offset) -> uint32_t {
        // A negative offset becomes a large unsigned value, and the addition wraps modulo 2^64 to
        // the right place: 4 plus uint64_t(-1) is 3.
        static_cast<Counter*>(context)->position += uint64_t(offset);
        return kZRIOStatusNormal;
    },
};

}  // namespace

TEST(IOHandle, CustomHandles)
{
    Counter counter{0, 5};
    Handle custom(ZRIOHandleCreateCustom(&kCounterCallbacks, &counter));
    uint8_t buffer[8];
    ASSERT_EQ(ZRIORead(buffer, 3, custom.Get()), kZRIOStatusNormal);
    EXPECT_EQ(buffer[2], 2);
    EXPECT_EQ(ZRIOSeekRelative(custom.Get(), 1), kZRIOStatusNormal);
    EXPECT_EQ(ZRIOTell(custom.Get()), 4u);
    EXPECT_EQ(ZRIOSeekFromEnd(custom.Get(), 0), kZRIOStatusError);
    uint64_t read = 0;
    // Position 4 of 5 leaves one byte. The short read is normal here because the callback returned
    // normal, where the memory reader reports EOF at once; only the next read, which finds nothing
    // left, gets the EOF.
    EXPECT_EQ(ZRIOReadAvailable(buffer, 8, custom.Get(), &read), kZRIOStatusNormal);
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(ZRIOReadAvailable(buffer, 8, custom.Get(), &read), kZRIOStatusEOF);
    EXPECT_EQ(ZRIOWriteBytes("x", 1, custom.Get()), kZRIOStatusError);
    EXPECT_EQ(ZRIOPutBack(0, custom.Get()), kZRIOStatusError);
    EXPECT_EQ(ZRIOTruncate(custom.Get()), kZRIOStatusError);
    EXPECT_EQ(ZRIOSeekAbsolute(custom.Get(), 0), kZRIOStatusNormal);
    EXPECT_FALSE(custom.Get()->IsExhausted());
}

TEST(IOHandle, FilesByPath)
{
    system_test::ScratchFolder folder;
    std::string path = folder / "file";
    ZRAutoRef<ZRStringRef> name = system_test::Text(path);
    {
        // The braces end the handle's life before the file is opened again, so that what was
        // written has reached the file.
        Handle writer(ZRFileOpen(name.Get(), 1, false, false, 0));
        ASSERT_NE(writer.Get(), nullptr);
        EXPECT_EQ(ZRIOWriteBytes("0123456789", 10, writer.Get()), kZRIOStatusNormal);
    }
    {
        Handle appender(ZRFileOpen(name.Get(), 3, false, false, 0));
        ASSERT_NE(appender.Get(), nullptr);
        EXPECT_EQ(ZRIOTell(appender.Get()), 10u);
        EXPECT_EQ(ZRIOWriteBytes("ab", 2, appender.Get()), kZRIOStatusNormal);
    }
    EXPECT_EQ(system_test::ReadWithStdio(path), "0123456789ab");
    // A mapping is asked for by the caller and allowed by the engine's setting.
    for (bool map : {false, true})
        for (bool allowed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "map " << map << ", allowed " << allowed);
            ZRmmapfiles = allowed;
            // The last argument is the starting position: from 4 on, eight of the twelve bytes are
            // left, "456789ab". The length and absolute seeks still count from the start of the
            // file.
            Handle reader(ZRFileOpen(name.Get(), 0, map, false, 4));
            // The setting matters while the file is being opened, so it goes back to false before
            // the ASSERT, which could leave the test early and carry it into later tests.
            ZRmmapfiles = false;
            ASSERT_NE(reader.Get(), nullptr);
            EXPECT_EQ(reader.Get()->GetFilePointer() != nullptr, map && allowed);
            EXPECT_EQ(ZRIOGetLength(reader.Get()), 12u);
            char buffer[16] = {};
            uint64_t read = 0;
            EXPECT_EQ(ZRIOReadAvailable(buffer, 16, reader.Get(), &read), kZRIOStatusEOF);
            EXPECT_EQ(std::string(buffer, read), "456789ab");
            EXPECT_EQ(ZRIOSeekAbsolute(reader.Get(), 1), kZRIOStatusNormal);
            EXPECT_EQ(ZRIORead(buffer, 2, reader.Get()), kZRIOStatusNormal);
            EXPECT_EQ(ZRIOPutBack('2', reader.Get()), kZRIOStatusNormal);
            EXPECT_EQ(ZRIOTell(reader.Get()), 2u);
            EXPECT_EQ(ZRIORead(buffer, 2, reader.Get()), kZRIOStatusNormal);
            EXPECT_EQ(std::string(buffer, 2), "23");
            EXPECT_EQ(ZRIOWriteBytes("x", 1, reader.Get()), kZRIOStatusError);
        }
    // Missing files, folders and read-only files are not opened; a read-only file keeps its bytes.
    ZRAutoRef<ZRStringRef> missing = system_test::Text(folder / "missing");
    ZRAutoRef<ZRStringRef> directory = system_test::Text(folder.Path());
    EXPECT_EQ(ZRFileOpen(missing.Get(), 0, true, false, 0), nullptr);
    // On POSIX systems a folder can be opened for reading, with only the reads failing, so
    // refusing it takes a check of its own.
    EXPECT_EQ(ZRFileOpen(directory.Get(), 0, false, false, 0), nullptr);
    chmod(path.c_str(), 0444);
    EXPECT_EQ(ZRFileOpen(name.Get(), 1, false, false, 0), nullptr);
    EXPECT_EQ(system_test::ReadWithStdio(path), "0123456789ab");
    Handle stillReadable(ZRFileOpen(name.Get(), 0, false, false, 0));
    EXPECT_NE(stillReadable.Get(), nullptr);
}

// A mapping covers the whole file, however far past 4 GiB it reaches (a sparse file costs no
// disk), and peeking a memory handle shows the rest of its bytes.
TEST(IOHandle, MappingsPastFourGiB)
{
    system_test::ScratchFolder folder;
    std::string path = folder / "sparse";
    constexpr uint64_t kLength = (uint64_t(1) << 32) + 10;
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // Seeking past the end and writing three bytes leaves a hole before them and makes the
        // file exactly kLength long. The offset of fseeko is an off_t, whereas the long of fseek
        // may have only 32 bits.
        ASSERT_EQ(fseeko(file, off_t(kLength - 3), SEEK_SET), 0);
        ASSERT_EQ(std::fwrite("end", 1, 3, file), 3u);
        std::fclose(file);
    }
    ZRAutoRef<ZRStringRef> name = system_test::Text(path);
    ZRmmapfiles = true;
    Handle reader(ZRFileOpen(name.Get(), 0, true, false, 0));
    ZRmmapfiles = false;
    ASSERT_NE(reader.Get(), nullptr);
    ASSERT_NE(reader.Get()->GetFilePointer(), nullptr);
    EXPECT_EQ(ZRIOGetLength(reader.Get()), kLength);
    ASSERT_EQ(ZRIOSeekFromEnd(reader.Get(), -3), kZRIOStatusNormal);
    EXPECT_EQ(ZRIOTell(reader.Get()), kLength - 3);
    const uint8_t* shown = nullptr;
    uint64_t count = 0;
    // Peeking does not move the position: the read after it gets the same three bytes. At the end
    // it still succeeds, with a count of 0.
    ASSERT_EQ(ZRIOPeek(reader.Get(), &shown, &count), kZRIOStatusNormal);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown), count), "end");
    char tail[3];
    EXPECT_EQ(ZRIORead(tail, 3, reader.Get()), kZRIOStatusNormal);
    EXPECT_EQ(std::string(tail, 3), "end");
    ASSERT_EQ(ZRIOPeek(reader.Get(), &shown, &count), kZRIOStatusNormal);
    EXPECT_EQ(count, 0u);
}
