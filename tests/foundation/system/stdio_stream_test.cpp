// Streams over files and the standard streams.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/system_file.h"
#include "system_test_support.h"

namespace {

using namespace system_test;

// Hides the helper of the same name in system_test: lookup stops at this unnamed namespace before
// it reaches the names the using directive brings in. A missing file gives an empty string, just
// as an empty one does.
std::string ReadWithStdio(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// A failed open is a non-fatal expectation, so the caller goes on with a null reference; the path
// and mode in the message tell which open it was.
ZRAutoRef<ZRStreamRef> Open(const std::string& path, uint32_t mode)
{
    ZRAutoRef<ZRStreamRef> stream;
    EXPECT_TRUE(ZRSFileCreateStream(Text(path).Get(), mode, stream.Out())) << path << " mode " << mode;
    return stream;
}

// The length goes along with the bytes, so an empty text becomes a write of zero bytes.
bool WriteText(ZRStreamRef stream, const std::string& text)
{
    return ZRStreamWrite(stream, text.data(), text.size());
}

TEST(SystemStream, ModesOpenAsTheirTable)
{
    constexpr uint32_t R = kZRSFileOpenModeRead, W = kZRSFileOpenModeWrite, A = kZRSFileOpenModeAppend,
                       C = kZRSFileOpenModeCreate;
    struct Case {
        const char* what;
        uint32_t mode;
        bool exists;
        bool opens;
        const char* written;  // written after opening, then the file's text is checked
        // Null where no file is left to read back, as after the refused read of a missing one.
        const char* after;
    };
    // An existing file starts as "old". Write alone empties it, append adds at its end, and
    // read-write keeps it and starts at offset 0, so writing "N" turns "old" into "Nld". Create
    // turns an existing file into a failure.
    static constexpr Case kCases[] = {
        {"write truncates", W, true, true, "new", "new"},
        {"write creates", W, false, true, "new", "new"},
        {"append keeps", W | A, true, true, "+", "old+"},
        {"append creates", W | A, false, true, "+", "+"},
        {"create refuses existing", W | C, true, false, "", "old"},
        {"create makes new", W | C, false, true, "new", "new"},
        {"read needs a file", R, false, false, "", nullptr},
        {"read-write keeps", R | W, true, true, "N", "Nld"},
        {"read-write creates", R | W, false, true, "N", "N"},
        {"read-write append", R | W | A, true, true, "+", "old+"},
        {"read-write create refuses", R | W | C, true, false, "", "old"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        std::string path = folder / "file.txt";
        if (c.exists)
            std::ofstream(path) << "old";
        {
            // Belongs to this inner block, so the stream is released before the file is read back
            // below.
            ZRAutoRef<ZRStreamRef> stream;
            bool opened = ZRSFileCreateStream(Text(path).Get(), c.mode, stream.Out());
            ASSERT_EQ(opened, c.opens);
            if (!opened) {
                CaughtError error;
                // A search from the end that may start only at 0 is a prefix test; the reason
                // after the colon is left open.
                EXPECT_EQ(error.Message().rfind("Failed to open file '" + path + "': ", 0), 0u);
            } else {
                EXPECT_TRUE(WriteText(stream.Get(), c.written));
            }
        }
        if (c.after != nullptr) {
            EXPECT_EQ(ReadWithStdio(path), c.after);
        }
    }
}

// Create says nothing about the direction of access, so alone it is refused, and unlike the
// refusals in the table it leaves no error pending.
TEST(SystemStream, ModeWithoutReadOrWriteFailsQuietly)
{
    ScratchFolder folder;
    ZRAutoRef<ZRStreamRef> stream;
    EXPECT_FALSE(ZRSFileCreateStream(Text(folder / "x").Get(), kZRSFileOpenModeCreate, stream.Out()));
    EXPECT_FALSE(ZRErrorIsPending());
}

TEST(SystemStream, ReadPastEndLeavesDestination)
{
    ScratchFolder folder;
    std::string path = folder / "short.bin";
    std::ofstream(path, std::ios::binary) << "\x01\x02\x03";
    ZRAutoRef<ZRStreamRef> stream = Open(path, kZRSFileOpenModeRead);
    // Of the three bytes this read takes 01 02, most significant first, giving 0x0102. One byte is
    // left, too few for the four-byte read that follows.
    uint16_t first = 0;
    ASSERT_TRUE(ZRStreamReadUInt16(stream.Get(), &first));
    EXPECT_EQ(first, 0x0102);
    uint32_t untouched = 0xDEADBEEF;
    EXPECT_FALSE(ZRStreamReadUInt32(stream.Get(), &untouched));
    EXPECT_EQ(untouched, 0xDEADBEEFu);
    CaughtError error;
    EXPECT_EQ(error.Message(), "Reached end of file while reading from stream");
    bool finished = false;
    ASSERT_TRUE(ZRStreamGetCallbacks(stream.Get())->isFinished(stream.Get(), &finished));
    EXPECT_TRUE(finished);

    // A long read goes through a block of its own; it too leaves the destination alone.
    std::string big(1000, 'z');
    ASSERT_TRUE(ZRStreamSeek(stream.Get(), 0));
    EXPECT_FALSE(ZRStreamRead(stream.Get(), big.data(), big.size()));
    EXPECT_EQ(big, std::string(1000, 'z'));
    // Clears what the failed long read left pending, so that it does not reach a later test.
    ZRErrorReset();
}

TEST(SystemStream, TellSeekAndReadBack)
{
    ScratchFolder folder;
    std::string path = folder / "data.bin";
    // Read-write mode creates the missing file, and one stream can then check its own writes.
    ZRAutoRef<ZRStreamRef> stream = Open(path, kZRSFileOpenModeRead | kZRSFileOpenModeWrite);
    ASSERT_TRUE(ZRStreamWriteUInt32(stream.Get(), 0x01020304));
    ASSERT_TRUE(ZRStreamWriteDouble(stream.Get(), 2.5));
    uint64_t position = 0;
    ASSERT_TRUE(ZRStreamTell(stream.Get(), &position));
    // Four bytes of integer and eight of double; the double therefore starts at offset 4, where
    // the next seek goes.
    EXPECT_EQ(position, 12u);
    ASSERT_TRUE(ZRStreamSeek(stream.Get(), 4));
    double real = 0;
    ASSERT_TRUE(ZRStreamReadDouble(stream.Get(), &real));
    EXPECT_EQ(real, 2.5);
    ASSERT_TRUE(ZRStreamSkip(stream.Get(), 0));
    // The integer lies in the file as 01 02 03 04, so the byte at offset 1 is 2.
    ASSERT_TRUE(ZRStreamSeek(stream.Get(), 1));
    uint8_t byte = 0;
    ASSERT_TRUE(ZRStreamReadUInt8(stream.Get(), &byte));
    EXPECT_EQ(byte, 2);
    EXPECT_FALSE(ZRStreamSeek(stream.Get(), UINT64_MAX));
    CaughtError error;
    EXPECT_EQ(error.Message().rfind("Failed to seek in stream: ", 0), 0u);
    EXPECT_FALSE(ZRStreamIsMarkable(stream.Get()));
}

TEST(SystemStream, OneStreamPerFile)
{
    ScratchFolder folder;
    std::string path = folder / "exclusive.txt";
    ZRAutoRef<ZRStreamRef> first = Open(path, kZRSFileOpenModeWrite);
    ASSERT_TRUE(WriteText(first.Get(), "kept"));
    for (uint32_t mode : {uint32_t(kZRSFileOpenModeRead), uint32_t(kZRSFileOpenModeWrite)}) {
        SCOPED_TRACE(mode);
        ZRAutoRef<ZRStreamRef> second;
        EXPECT_FALSE(ZRSFileCreateStream(Text(path).Get(), mode, second.Out()));
        CaughtError error;
        // The code is compared as decimal text. Catching the error here also leaves none pending
        // for the next mode.
        EXPECT_EQ(error.Info("error_code"), std::to_string(EWOULDBLOCK));
    }
    // The refused write-mode open did not empty the file.
    first.Reset();
    EXPECT_EQ(ReadWithStdio(path), "kept");
    ZRAutoRef<ZRStreamRef> again = Open(path, kZRSFileOpenModeRead);
    EXPECT_TRUE(again);
}

// On Linux a plain read-only open of a folder succeeds, so EISDIR in read mode takes a check
// beyond that open.
TEST(SystemStream, FolderIsNotOpened)
{
    ScratchFolder folder;
    ZRAutoRef<ZRStreamRef> stream;
    EXPECT_FALSE(ZRSFileCreateStream(Text(folder.Path()).Get(), kZRSFileOpenModeRead, stream.Out()));
    CaughtError error;
    EXPECT_EQ(error.Info("error_code"), std::to_string(EISDIR));
}

TEST(SystemStream, StandardStreamsAreCached)
{
    using Getter = bool (*)(ZRStreamRef*);
    for (Getter get : {Getter(ZRSStreamGetStandardOutput), Getter(ZRSStreamGetStandardInput),
                       Getter(ZRSStreamGetStandardError)}) {
        ZRAutoRef<ZRStreamRef> a, b;
        ASSERT_TRUE(get(a.Out()));
        ASSERT_TRUE(get(b.Out()));
        EXPECT_EQ(a.Get(), b.Get());
        // All three report both directions, standard input as writable and standard output as
        // readable included.
        EXPECT_TRUE(ZRStreamIsReadable(a.Get()));
        EXPECT_TRUE(ZRStreamIsWritable(a.Get()));
    }
    ZRAutoRef<ZRStreamRef> output;
    ASSERT_TRUE(ZRSStreamGetStandardOutput(output.Out()));
    // An empty write exercises the stream without adding anything to the test's own output.
    EXPECT_TRUE(WriteText(output.Get(), ""));
}

TEST(SystemStream, AllocationFailures)
{
    ScratchFolder folder;
    ZRAutoRef<ZRStringRef> path = Text(folder / "faults.txt");
    // The path is made outside the call, so the injected failures hit the opening alone. The
    // stream is released when the call returns, which lets the next attempt open the same file.
    ForEachAllocationFailure([&] {
        ZRAutoRef<ZRStreamRef> stream;
        return ZRSFileCreateStream(path.Get(), kZRSFileOpenModeWrite, stream.Out());
    });
}

}  // namespace
