// Scripts that open, read, write, seek and close files and processes, checked against the bytes
// on disk, "it" and the result.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "exec/secure_mode.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "platform/clock.h"
#include "runtime/engine.h"
#include "runtime/globals.h"
#include "storage/open_files.h"
#include "support/script_harness.h"
#include "system/processes.h"
#include "system/system.h"

namespace {

class FileStatements : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Children run in real time, so the waits here do too.
        ZRPlatformClockSetTestClock(nullptr);
        ASSERT_TRUE(ZRSystemInitialize());
        std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder);
    }
    void TearDown() override
    {
        ZROpenFilesCloseAll();
        ZRSystemFinalize();
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_folder);
    }
    void Write(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }
    std::string Read(const std::string& name)
    {
        std::ifstream file(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Runs the statements in a handler, then probes "it".
    void Run(const std::string& statements)
    {
        ASSERT_TRUE(m_harness.SetScript("on t\n" + statements + "\nprobe it\nend t")) << statements;
        m_harness.ClearProbes();
        m_harness.Send("t");
    }
    std::string It() const { return m_harness.Probes().empty() ? "(no probe)" : m_harness.Probe().it; }

    ScriptHarness m_harness;
    std::filesystem::path m_folder, m_previous;
};

}  // namespace

TEST_F(FileStatements, Reads)
{
    struct Case { const char* name; std::string bytes; const char* statements; std::string it; const char* result; };
    const Case kCases[] = {
        {"three line ends", "a\rb\nc\r\nd", "open file \"f\" for read\nread from file \"f\" for 3 lines", "a\nb\nc\n", ""},
        {"the fourth line next", "a\rb\nc\r\nd",
         "open file \"f\" for read\nread from file \"f\" for 3 lines\nread from file \"f\" for 1 line", "d", "eof"},
        {"at 1 is the first byte", "XYZ", "open file \"f\" for read\nread from file \"f\" at 1 for 1", "X", ""},
        {"at 0 is before the first byte", "XYZ", "open file \"f\" for read\nread from file \"f\" at 0 for 2", "",
         "error seeking in file"},
        {"at -1 is the last byte", "XYZ", "open file \"f\" for read\nread from file \"f\" at -1 for 5", "Z", "eof"},
        {"until eof", "ab\r\ncd", "open file \"f\" for read\nread from file \"f\" for 1 char\nread from file \"f\" until eof",
         "b\ncd", "eof"},
        {"until eof of a file that tells no size", "",
         "open file \"/proc/self/status\" for read\nread from file \"/proc/self/status\" until eof\n"
         "put line 1 of it into it\nput char 1 to 5 of it into it", "Name:", "eof"},
        {"until a word", "one, two", "open file \"f\" for read\nread from file \"f\" until \",\"", "one,", ""},
        {"int2 units", std::string("\x01\x00\xFF\xFF\x00\x80\x02\x00", 8),
         "open file \"f\" for binary read\nread from file \"f\" for 4 int2", "1,-1,-32768,2", ""},
        {"uint2 units", std::string("\xFF\xFF", 2), "open file \"f\" for binary read\nread from file \"f\" for 1 uint2",
         "65535", ""},
        {"int8 units", std::string("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8),
         "open file \"f\" for binary read\nread from file \"f\" for 1 int8", "-2", ""},
        // Unsigned units read back what a write of the same numbers stored, top bit and all.
        {"uint4 and uint8 units with the top bit set", std::string(12, '\xFF'),
         "open file \"f\" for binary read\nread from file \"f\" for 1 uint4\nput it into a\n"
         "read from file \"f\" for 1 uint8\nput a & \"|\" & it into it",
         "4294967295|18446744073709551615", ""},
        {"utf-8 mark", "\xEF\xBB\xBF" "\xC3\xA9t\xC3\xA9", "open file \"f\" for read\nread from file \"f\" for 2 chars",
         "\xE9t", ""},
        {"words", "  alpha beta  gamma", "open file \"f\" for read\nread from file \"f\" for 2 words", "alpha beta ", ""},
        {"a character takes its combining mark", "e\xCC\x81x\xCC\x81y",
         "open file \"f\" for utf8 text read\nread from file \"f\" for 1 char\nput textEncode(it, \"UTF-8\") into a\n"
         "read from file \"f\" for 2 chars\nput a & \"|\" & textEncode(it, \"UTF-8\") into it",
         "e\xCC\x81|x\xCC\x81y", ""},
        {"code points apart", "e\xCC\x81x",
         "open file \"f\" for utf8 text read\nread from file \"f\" for 1 codepoint\nput it into a\n"
         "read from file \"f\" for 1 char\nput a & \"|\" & textEncode(it, \"UTF-8\") into it", "e|\xCC\x81", ""},
        {"characters of UTF-16", std::string("a\0\x01\x03" "b\0", 6),
         "open file \"f\" for \"utf16le\" text read\nread from file \"f\" for 1 char\nput textEncode(it, \"UTF-8\") into a\n"
         "read from file \"f\" for 1 char\nput a & \"|\" & it into it", "a\xCC\x81|b", ""},
        {"a lone surrogate in UTF-16", std::string("\x00\xD8" "a\0b\0", 6),
         "open file \"f\" for \"utf16le\" text read\nread from file \"f\" for 2 codepoints\n"
         "put textEncode(it, \"UTF-8\") into it", "\xEF\xBF\xBD" "a", ""},
        // CR LF is one character, and one code point: read apart, each half would become a line end.
        {"CR LF as one native character", "a\r\nb\rc",
         "open file \"f\" for read\nread from file \"f\" for 2 chars\nput it into a\n"
         "read from file \"f\" for 3 chars\nput a & \"|\" & it into it",
         "a\n|b\nc", ""},
        {"CR LF as one UTF-8 character",
         "\xEF\xBB\xBF"
         "a\r\nb\rc",
         "open file \"f\" for read\nread from file \"f\" for 2 chars\nput it into a\n"
         "read from file \"f\" for 3 chars\nput a & \"|\" & it into it",
         "a\n|b\nc", ""},
        {"CR LF as one code point", "a\r\nb",
         "open file \"f\" for utf8 text read\nread from file \"f\" for 2 codepoints\nput it into a\n"
         "read from file \"f\" for 1 codepoint\nput a & \"|\" & it into it",
         "a\n|b", ""},
        {"CR LF as one UTF-16 character",
         std::string("\xFF\xFE"
                     "a\0\r\0\n\0b\0",
                     10),
         "open file \"f\" for update\nread from file \"f\" for 2 chars\nput it into a\n"
         "read from file \"f\" for 1 char\nput a & \"|\" & it into it",
         "a\n|b", ""},
        {"a count far past the end", std::string("\x01\x00\x02\x00", 4),
         "open file \"f\" for binary read\nread from file \"f\" for 4294967295 int2", "1,2", "eof"},
        {"past the end", "ab", "open file \"f\" for read\nread from file \"f\" for 5", "ab", "eof"},
        {"not open", "", "read from file \"g\" for 1", "", "file is not open for read"},
        {"not open for read", "", "open file \"f\" for write\nread from file \"f\" for 1", "", "file is not open for read"},
        {"bad position", "ab", "open file \"f\" for read\nread from file \"f\" at \"x\" for 1", "", "error seeking in file"},
        {"a position past any file", "ab", "open file \"f\" for read\nread from file \"f\" at 1e19 for 1", "",
         "error seeking in file"},
        {"a position before any file", "ab", "open file \"f\" for read\nread from file \"f\" at -1e300 for 1", "",
         "error seeking in file"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Write("f", c.bytes);
        Run(std::string("put empty into it\n") + c.statements + "\nget it");
        EXPECT_EQ(It(), c.it);
        EXPECT_EQ(m_harness.Result(), c.result);
        ZROpenFilesCloseAll();
    }
}

// Line reads take whole runs of a file read ahead and go one character at a time where nothing
// is read ahead (update mode): both give the same lines, including a line end cut by the edge of
// what was read ahead and malformed UTF-8 inside a line. Long lines show as their length.
TEST_F(FileStatements, LineReadsWithAndWithoutReadAhead)
{
    const std::string longLine(65535, 'a');
    struct Case { const char* name; std::string bytes; const char* encoding; const char* reads; std::string lines; };
    const Case kCases[] = {
        {"LF, CR and CR LF", "a\rb\nc\r\nd", "", "1 line", "a\n|;b\n|;c\n|;d|eof;"},
        {"two lines a read", "a\nb\nc", "", "2 lines", "a\nb\n|;c|eof;"},
        {"a CR last", "x\r", "", "1 line", "x\n|;|eof;"},
        {"empty lines", "\n\r\n\r", "", "1 line", "\n|;\n|;\n|;|eof;"},
        {"CR LF across the read-ahead edge", longLine + "\r\nb\n", "", "1 line", "<65536 chars>|;b\n|;|eof;"},
        {"native bytes", "caf\xE9\n", "", "1 line", "caf\xC3\xA9\n|;|eof;"},
        {"malformed UTF-8 in lines", "\xE2\x82\nz\xC0\xAF\x80!\n\xF0\x9F\x98\x80", "utf8 text ", "1 line",
         "\xEF\xBF\xBD\n|;z\xEF\xBF\xBD!\n|;\xF0\x9F\x98\x80|eof;"},
    };
    for (const Case& c : kCases) {
        for (const char* mode : {"read", "update"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + mode);
            Write("f", c.bytes);
            Run(std::string("open file \"f\" for ") + c.encoding + mode +
                "\nput empty into r\nrepeat 8\nread from file \"f\" for " + c.reads +
                "\nif the number of chars of it > 100 then put \"<\" & the number of chars of it & \" chars>\" into it"
                "\nelse put textEncode(it, \"UTF-8\") into it"
                "\nput it & \"|\" & the result & \";\" after r\n"
                "if the result is not empty then exit repeat\nend repeat\nput r into it");
            EXPECT_EQ(It(), c.lines);
            ZROpenFilesCloseAll();
        }
    }
}

namespace {

// A pseudo-terminal pair: the driver opens the follower by name, the test holds both ends.
struct Terminal {
    Terminal()
    {
        char name[256];
        if (openpty(&leader, &follower, name, nullptr, nullptr) == 0)
            path = name;
    }
    ~Terminal()
    {
        close(leader);
        close(follower);
    }
    int leader = -1, follower = -1;
    std::string path;
};

}  // namespace

// A driver that is a terminal gets "serialControlString" as its line settings, raw, reads
// answering at once; settings the line cannot take refuse the open. A missing driver is not made.
// (Pseudo-terminals keep 8 data bits without parity whatever they are asked, so the speed and
// the stop bits show the rest.)
TEST_F(FileStatements, DriversThatAreTerminals)
{
    struct Case { const char* control; const char* result; speed_t speed; tcflag_t stop; };
    const Case kCases[] = {
        {"baud=9600 parity=N data=8 stop=1", "", B9600, 0},
        {"parity=e BAUD=19200 stop=2 data=7 dtr=on", "", B19200, CSTOPB},
        {"2400,o,5,1.5", "", B2400, CSTOPB},
        {"stop=2", "", B9600, CSTOPB},
        {"baud=12345", "", speed_t(0010000), 0},  // a speed without a name: the kernel's BOTHER
        {"baud=-1", "SetCommState error", 0, 0},
        {"data=9", "SetCommState error", 0, 0},
        {"parity=x", "SetCommState error", 0, 0},
        {"speed", "SetCommState error", 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.control);
        Terminal terminal;
        ASSERT_FALSE(terminal.path.empty());
        struct termios line;
        ASSERT_EQ(tcgetattr(terminal.follower, &line), 0);
        cfsetospeed(&line, B9600);
        ASSERT_EQ(tcsetattr(terminal.follower, TCSANOW, &line), 0);
        Run(std::string("set the serialControlString to \"") + c.control + "\"\nopen driver \"" + terminal.path +
            "\" for update\nget the result");
        EXPECT_EQ(It(), c.result);
        if (*c.result != '\0')
            continue;
        ASSERT_EQ(tcgetattr(terminal.follower, &line), 0);
        EXPECT_EQ(cfgetospeed(&line), c.speed);
        EXPECT_EQ(line.c_cflag & CSTOPB, c.stop);
        EXPECT_EQ(line.c_cflag & (CSIZE | PARENB), tcflag_t(CS8));
        EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);

        ASSERT_EQ(write(terminal.leader, "hello", 5), 5);
        Run("read from driver \"" + terminal.path + "\" for 5\nput it & \"|\" & the result into it");
        EXPECT_EQ(It(), "hello|");
        Run("read from driver \"" + terminal.path + "\" for 1\nput it & \"|\" & the result into it");
        EXPECT_EQ(It(), "|eof");
        Run("write \"ok\" to driver \"" + terminal.path + "\"\nclose driver \"" + terminal.path + "\"");
        char echoed[8] = {};
        EXPECT_EQ(read(terminal.leader, echoed, sizeof echoed), 2);
        EXPECT_STREQ(echoed, "ok");
    }
    Run("get the serialControlString");
    EXPECT_EQ(It(), "speed");

    // A missing device is not made; a missing plain name is made as a file (the system tests).
    Run("open driver \"/dev/no-such-device\" for write\nget the result");
    EXPECT_EQ(It(), "can't open that file");
    EXPECT_FALSE(std::filesystem::exists("/dev/no-such-device"));
}

// Standard input that is a terminal is not read while the engine has a user interface: the read
// ends at once with "eof". Without one the terminal is read as any other input.
TEST_F(FileStatements, StandardInputThatIsATerminal)
{
    Terminal terminal;
    ASSERT_FALSE(terminal.path.empty());
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(dup2(terminal.follower, STDIN_FILENO), STDIN_FILENO);
    ASSERT_EQ(write(terminal.leader, "typed\n", 6), 6);
    ZRnoui = false;
    Run("read from stdin for 1 line in 1 second\nput it & \"|\" & the result into it");
    ZRnoui = true;
    EXPECT_EQ(It(), "|eof");
    Run("read from stdin for 1 line in 1 second\nput it & \"|\" & the result into it");
    EXPECT_EQ(It(), "typed\n|");
    dup2(saved, STDIN_FILENO);
    close(saved);
}

TEST_F(FileStatements, BadUTF8BecomesReplacementCharacters)
{
    // An overlong form and a surrogate each become one U+FFFD, whichever way the text is read.
    for (const char* read : {"for 5 chars", "until eof"}) {
        SCOPED_TRACE(read);
        Write("f", "\xC0\xAF\xED\xA0\x80.");
        Run(std::string("open file \"f\" for utf8 text read\nread from file \"f\" ") + read +
            "\nput textEncode(it, \"UTF-8\") into it");
        EXPECT_EQ(It(), "\xEF\xBF\xBD\xEF\xBF\xBD.");
        ZROpenFilesCloseAll();
    }
}

// A name that is not UTF-8, as the listing gives it, opens the file it was listed as.
TEST_F(FileStatements, NamesThatAreNotUTF8)
{
    const std::string name = "x\x80y";
    Write(name, "hello");
    Run("put line 1 of the files into g\nopen file g for read\nread from file g until eof\nput it into a\n"
        "close file g\nopen file g for write\nwrite \"new\" to file g\nclose file g\nput a & \"|\" & the number of lines of the files into it");
    EXPECT_EQ(It(), "hello|1");
    EXPECT_EQ(Read(name), "new");
}

// A named pipe opened as a text file for writing, with a reader waiting on the other side, takes
// the text at once: looking for a byte-order mark does not wait for a writer that never comes.
TEST_F(FileStatements, NamedPipeForWriting)
{
    // Appending to a pipe is writing to it: it has no end to seek to.
    for (const char* mode : {"write", "append"}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove("pipe");
        std::filesystem::remove("got");
        ASSERT_EQ(mkfifo("pipe", 0600), 0);
        pid_t reader = fork();
        if (reader == 0) {
            execlp("sh", "sh", "-c", "cat pipe > got", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Should the open wait for a writer, one comes after three seconds (and stays until the
        // end), so that the test fails by its time rather than hang.
        std::atomic<bool> done{false};
        std::thread rescue([&done] {
            for (int step = 0; step < 30 && !done; step++)
                usleep(100000);
            int fd = done ? -1 : open("pipe", O_WRONLY | O_NONBLOCK);
            while (fd >= 0 && !done)
                usleep(10000);
            if (fd >= 0)
                close(fd);
        });
        const auto start = std::chrono::steady_clock::now();
        Run(std::string("open file \"pipe\" for ") + mode + "\nput the result into r\n" +
            "write \"hi\" to file \"pipe\"\nclose file \"pipe\"\nput r into it");
        const auto took = std::chrono::steady_clock::now() - start;
        done = true;
        // A reader that got no writer is let go by one that writes nothing.
        int unblock = open("pipe", O_WRONLY | O_NONBLOCK);
        if (unblock >= 0)
            close(unblock);
        rescue.join();
        int status = 0;
        waitpid(reader, &status, 0);
        EXPECT_EQ(It(), "");
        EXPECT_LT(took, std::chrono::seconds(2));
        EXPECT_EQ(Read("got"), "hi");
    }
}

// Opening a driver does not wait for the other side: a named pipe without a writer, like a serial
// line without carrier, opens at once.
TEST_F(FileStatements, DriverOpensWithoutWaitingForTheOtherSide)
{
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    // Should the open wait, a writer comes after three seconds, so that the test fails by its time.
    std::atomic<bool> done{false};
    std::thread rescue([&done] {
        for (int step = 0; step < 30 && !done; step++)
            usleep(100000);
        int fd = done ? -1 : open("pipe", O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    Run("open driver \"pipe\" for read\nput the result into it\nclose driver \"pipe\"");
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    rescue.join();
    EXPECT_EQ(It(), "");
    EXPECT_LT(took, std::chrono::seconds(2));
}

// A named pipe read while its writer is idle: the read takes what came and keeps to its time.
TEST_F(FileStatements, NamedPipeForReading)
{
    for (const char* mode : {"read", "update"}) {
        SCOPED_TRACE(mode);
        std::filesystem::remove("pipe");
        ASSERT_EQ(mkfifo("pipe", 0600), 0);
        // The writer writes a little, then idles; it leaves after four seconds, so that a read
        // that waits for more fails by its time rather than hang.
        std::atomic<bool> done{false};
        std::thread writer([&done] {
            int fd = open("pipe", O_WRONLY);
            if (fd < 0)
                return;
            if (write(fd, "ab", 2) != 2)
                ADD_FAILURE() << "the writer could not write";
            for (int step = 0; step < 40 && !done; step++)
                usleep(100000);
            close(fd);
        });
        const auto start = std::chrono::steady_clock::now();
        Run(std::string("open file \"pipe\" for binary ") + mode +
            "\nread from file \"pipe\" for 10 in 1 second\nput it & \"|\" & the result into it\nclose file \"pipe\"");
        const auto took = std::chrono::steady_clock::now() - start;
        done = true;
        // A writer still waiting for a reader is let go by one that reads nothing.
        int unblock = open("pipe", O_RDONLY | O_NONBLOCK);
        writer.join();
        if (unblock >= 0)
            close(unblock);
        EXPECT_EQ(It(), "ab|timed out");
        EXPECT_LT(took, std::chrono::seconds(3));
    }
}

// A writer waiting for a reader writes as soon as one comes: opening a named pipe for text must
// not look at it first, or the writer may write while nobody reads and lose what it wrote.
TEST_F(FileStatements, NamedPipeOpenedForTextLosesNothing)
{
    for (int round = 0; round < 20; round++) {
        SCOPED_TRACE(round);
        std::filesystem::remove("pipe");
        ASSERT_EQ(mkfifo("pipe", 0600), 0);
        std::thread writer([] {
            int fd = open("pipe", O_WRONLY);
            if (fd < 0)
                return;
            if (write(fd, "hello", 5) != 5)
                ADD_FAILURE() << "the writer found no reader";
            close(fd);
        });
        usleep(20000);
        Run("open file \"pipe\" for text read\nread from file \"pipe\" until eof in 2 seconds\nclose file \"pipe\"");
        // A writer still waiting for a reader is let go by one that reads nothing.
        int unblock = open("pipe", O_RDONLY | O_NONBLOCK);
        writer.join();
        if (unblock >= 0)
            close(unblock);
        EXPECT_EQ(It(), "hello");
    }
}

// A character that a read's time cut short in a named pipe is read whole by the next read.
TEST_F(FileStatements, NamedPipeKeepsWhatTimeCutShort)
{
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    int fd = open("pipe", O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "a\xC3", 2), 2);
    std::thread writer([fd] {
        usleep(1200000);
        if (write(fd, "\xA9" "b", 2) != 2)
            ADD_FAILURE() << "the writer could not write";
        close(fd);
    });
    Run("open file \"pipe\" for utf8 text read\nread from file \"pipe\" for 2 chars in 0.5 seconds\n"
        "put it & \"|\" & the result into a\nread from file \"pipe\" for 2 chars in 5 seconds\n"
        "put textEncode(a & \"|\" & it & \"|\" & the result, \"UTF-8\") into it\nclose file \"pipe\"");
    writer.join();
    EXPECT_EQ(It(), "a|timed out|\xC3\xA9" "b|");
}

// A URL load takes the whole of what a named pipe brings, however slowly it comes.
TEST_F(FileStatements, URLOfANamedPipe)
{
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    // Open for reading and writing, so that the writer is there before the load begins.
    int fd = open("pipe", O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "one", 3), 3);
    std::thread writer([fd] {
        usleep(300000);
        if (write(fd, "two", 3) != 3)
            ADD_FAILURE() << "the writer could not write";
        close(fd);
    });
    Run("get url \"binfile:pipe\"");
    writer.join();
    EXPECT_EQ(It(), "onetwo");
}

TEST_F(FileStatements, Writes)
{
    struct Case { const char* name; std::string before; const char* statements; std::string after; const char* result; };
    const Case kCases[] = {
        {"text lines", "", "open file \"f\" for write\nwrite \"a\" & return & \"b\" to file \"f\"", "a\r\nb", ""},
        {"binary unchanged", "", "open file \"f\" for binary write\nwrite \"a\" & return to file \"f\"", "a\n", ""},
        {"int1 units", "", "open file \"f\" for binary write\nwrite \"1,2,-3\" to file \"f\" as int1", "\x01\x02\xFD", ""},
        {"int8 units", "", "open file \"f\" for binary write\nwrite \"-2\" to file \"f\" as int8",
         "\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", ""},
        {"uint8 units past the signed range", "",
         "open file \"f\" for binary write\nwrite \"9223372036854775808,1e30\" to file \"f\" as uint8",
         std::string("\0\0\0\0\0\0\0\x80", 8) + std::string(8, '\xFF'), ""},
        {"no numbers in empty text", "", "open file \"f\" for binary write\nwrite empty to file \"f\" as int4", "", ""},
        {"no number after a comma at the end", "", "open file \"f\" for binary write\nwrite \"1,2,\" to file \"f\" as int1",
         "\x01\x02", ""},
        {"at 1 is the second byte", "abcd", "open file \"f\" for update\nwrite \"XY\" to file \"f\" at 1", "aXYd", ""},
        {"at 0 is the first byte", "abcd", "open file \"f\" for update\nwrite \"XY\" to file \"f\" at 0", "XYcd", ""},
        {"at -1 is the last byte", "abcd", "open file \"f\" for update\nwrite \"Z\" to file \"f\" at -1", "abcZ", ""},
        {"at eof appends", "ab", "open file \"f\" for update\nwrite \"c\" to file \"f\" at eof", "abc", ""},
        {"append mode", "ab", "open file \"f\" for append\nwrite \"c\" to file \"f\"", "abc", ""},
        {"after a line ended by CR alone", "a\rbc",
         "open file \"f\" for update\nread from file \"f\" for 1 line\nwrite \"X\" to file \"f\"", "a\rXc", ""},
        {"after a UTF-8 form cut short", "\xC3" "bc",
         "open file \"f\" for utf8 text update\nread from file \"f\" for 1 char\nwrite \"X\" to file \"f\"", "\xC3Xc", ""},
        {"failed seek writes nothing", "ab", "open file \"f\" for update\nwrite \"c\" to file \"f\" at -5", "ab",
         "error seeking in file"},
        {"a position past any file writes nothing", "ab", "open file \"f\" for update\nwrite \"c\" to file \"f\" at 1e30",
         "ab", "error seeking in file"},
        {"utf-16le", "", "open file \"f\" for \"UTF-16LE\" text write\nwrite \"h\" to file \"f\"", std::string("h\0", 2), ""},
        {"not open for write", "ab", "open file \"f\" for read\nwrite \"c\" to file \"f\"", "ab", "file is not open for write"},
        {"neither opens nothing", "ab", "open file \"f\" for neither\nwrite \"c\" to file \"f\"", "ab",
         "file is not open for write"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Write("f", c.before);
        Run(c.statements);
        EXPECT_EQ(m_harness.Result(), c.result);
        ZROpenFilesCloseAll();
        EXPECT_EQ(Read("f"), c.after);
    }
}

TEST_F(FileStatements, WritesCountFromZeroAndReadsFromOne)
{
    Write("f", "abcdef");
    Run("open file \"f\" for update\nwrite \"XY\" to file \"f\" at 3\nread from file \"f\" at 3 for 2");
    EXPECT_EQ(It(), "cX");
    ZROpenFilesCloseAll();
    EXPECT_EQ(Read("f"), "abcXYf");
}

TEST_F(FileStatements, OpenCloseAndSeek)
{
    struct Case { const char* name; const char* statements; const char* result; std::vector<int> errors; };
    const Case kCases[] = {
        {"missing file", "open file \"absent/f\" for read", "can't open that file", {}},
        {"close not open", "close file \"nothing\"", "file is not open", {}},
        {"close open", "open file \"f\"\nclose file \"f\"", "", {}},
        {"macroman", "open file \"f\" for \"macroman\" text read", "", {843}},
        {"unknown encoding", "open file \"f\" for \"klingon\" text read", "", {842}},
        {"seek not open", "seek to 1 in file \"nothing\"", "", {523}},
        {"seek bad", "open file \"f\"\nseek to \"x\" in file \"f\"", "", {522}},
        {"seek past any file", "open file \"f\"\nseek to 1e300 in file \"f\"", "", {522}},
        {"seek back past any file", "open file \"f\" for read\nread from file \"f\" for 1\n"
         "seek relative -9223372036854775808 in file \"f\"", "", {522}},
        {"close process not open", "close process \"nothing\"", "process is not open", {}},
        {"seek clears an earlier result", "open file \"f\"\nclose file \"nothing\"\nseek to 2 in file \"f\"", "", {}},
        {"relative seek clears it too", "open file \"f\"\nclose file \"nothing\"\nseek relative 1 in file \"f\"", "",
         {}},
        {"seek to the end clears it too", "open file \"f\"\nclose file \"nothing\"\nseek to eof in file \"f\"", "", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Write("f", "abcdef");
        m_harness.ClearErrors();
        Run(c.statements);
        EXPECT_EQ(m_harness.Result(), c.result);
        std::vector<int> codes = m_harness.ExecErrorCodes();
        if (!c.errors.empty()) {
            ASSERT_FALSE(codes.empty());
            EXPECT_EQ(codes.front(), c.errors.front()) << testing::PrintToString(codes);
        }
        ZROpenFilesCloseAll();
    }
    Write("f", "abcdef");
    Run("open file \"f\" for read\nseek to 3 in file \"f\"\nread from file \"f\" for 1\nput it into a\n"
        "seek relative -2 in file \"f\"\nread from file \"f\" for 1\nput a & it into a\n"
        "seek from 2 in file \"f\"\nread from file \"f\" for 1\nput a & it into it");
    EXPECT_EQ(It(), "dcf") << "\"from\" moves on from where the file stands";
}

TEST_F(FileStatements, ReadsThatCannotBeginEmptyIt)
{
    struct Case { const char* name; const char* statements; const char* result; };
    const Case kCases[] = {
        {"file not open", "read from file \"nothing\" for 1 line", "file is not open for read"},
        {"file open for write", "open file \"f\" for write\nread from file \"f\" for 1 line", "file is not open for read"},
        {"position before the start", "open file \"f\" for read\nread from file \"f\" at -10 for 1", "error seeking in file"},
        {"position that is no number", "open file \"f\" for read\nread from file \"f\" at \"x\" for 1",
         "error seeking in file"},
        {"process not open", "read from process \"nothing\" until empty", "process is not open for read"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Write("f", "abc");
        Run(std::string("put \"earlier\" into it\n") + c.statements);
        EXPECT_EQ(m_harness.Result(), c.result);
        EXPECT_EQ(It(), "");
        ZROpenFilesCloseAll();
    }
}

TEST_F(FileStatements, Processes)
{
    Run("open process \"cat\" for update\nwrite \"hello\" & return to process \"cat\"\n"
        "read from process \"cat\" for 1 line in 5 seconds");
    EXPECT_EQ(It(), "hello\n");
    EXPECT_EQ(m_harness.Result(), "");
    Run("open process \"cat\"");
    EXPECT_EQ(m_harness.Result(), "process is already open");
    // EOT closes the child's input; cat then ends and its entry goes once read.
    Run("write \"bye\" & eof to process \"cat\"\nread from process \"cat\" until eof in 5 seconds");
    EXPECT_EQ(It(), "bye");
    for (int wait = 0; wait < 100 && ZROpenProcessesReap() != 0; wait++)
        usleep(20000);
    EXPECT_EQ(ZRnopenprocesses, 0);

    // A CR LF cut in two by the pipe is still one line end.
    Run("put \"sh -c \" & quote & \"printf 'a\\r'; sleep 0.6; printf '\\nb\\n'\" & quote into p\n"
        "open process p for read\nread from process p for 1 line in 5 seconds\nput it into a\n"
        "read from process p for 1 line in 5 seconds\nput a & it into it\nclose process p");
    EXPECT_EQ(It(), "a\nb\n");

    Run("open process \"sleep 5\" for read\nread from process \"sleep 5\" for 1 in 0 seconds");
    EXPECT_EQ(m_harness.Result(), "timed out");
    Run("kill process \"sleep 5\"");
    EXPECT_EQ(m_harness.Result(), "");
    EXPECT_EQ(ZROpenProcessesReap(), 0);
}

// A character or number that a pipe delivers in two parts, the first read's time running out
// between them, is read whole by the next read rather than lost.
TEST_F(FileStatements, UnitsCutShortByTime)
{
    struct Case { const char* name; const char* bytes1; const char* bytes2; const char* open; const char* read1;
                  const char* read2; std::string it; };
    const Case kCases[] = {
        {"UTF-8", "a\\303", "\\251b", "utf8 text read", "for 2 chars", "for 2 chars", "a|\xC3\xA9" "b"},
        {"UTF-16", "a\\000\\351", "\\000", "\"utf16le\" text read", "for 2 chars", "for 1 char", "a|\xC3\xA9"},
        {"a surrogate pair", "\\075\\330\\000", "\\336", "\"utf16le\" text read", "for 1 char", "for 1 char",
         "|\xF0\x9F\x98\x80"},
        {"int4", "\\001\\000", "\\000\\000\\002\\000\\000\\000", "binary read", "for 2 int4", "for 2 int4",
         "|1,2"},
        {"int4, then the rest", "\\001\\000", "\\000\\000xyz", "binary read", "for 1 int4", "until eof",
         std::string("|\x01\0\0\0xyz", 8)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string command = std::string("sh -c \" & quote & \"printf '") + c.bytes1 + "'; sleep 1.5; printf '" +
                                    c.bytes2 + "'\" & quote";
        Run("put \"" + command + " into p\nopen process p for " + c.open + "\nread from process p " + c.read1 +
            " in 0.5 seconds\nput it into a\nread from process p " + c.read2 +
            " in 5 seconds\nput textEncode(a, \"UTF-8\") & \"|\" & textEncode(it, \"UTF-8\") into it\nclose process p");
        EXPECT_EQ(It(), c.it);
    }
}

TEST_F(FileStatements, KillOfAChildThatIgnoresTheSignal)
{
    Write("stubborn.sh", "trap '' TERM\necho ready\nwhile :; do sleep 0.1; done\n");
    Run("open process \"sh stubborn.sh\" for read\nread from process \"sh stubborn.sh\" for 1 line in 5 seconds");
    EXPECT_EQ(It(), "ready\n");
    ASSERT_EQ(ZRnopenprocesses, 1);
    const int32_t pid = ZRopenprocesses[0].pid;
    Run("kill process \"sh stubborn.sh\"");
    EXPECT_EQ(m_harness.Result(), "process didn't die");
    EXPECT_EQ(ZRnopenprocesses, 0);
    // The engine has let the child go; it must not outlive the test (it would hold whatever
    // descriptors the test run inherited).
    ::kill(pid, SIGKILL);
    for (int wait = 0; wait < 100 && ::kill(pid, 0) == 0; wait++) {
        ZRSystemCheckProcesses();
        usleep(20000);
    }
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST_F(FileStatements, RenameAndParseErrors)
{
    Write("old", "x");
    Run("rename file \"old\" to \"new\"");
    EXPECT_EQ(m_harness.Result(), "");
    EXPECT_EQ(Read("new"), "x");
    Run("rename \"nothing\" to \"other\"");
    EXPECT_EQ(m_harness.Result(), "can't rename file");

    struct Case { const char* statement; int error; };
    const Case kCases[] = {
        {"open file \"f\" for \"utf8\" binary read", 547},
        {"open file \"f\" for sideways", 263},
        {"open file \"f\" for \"utf8\" sideways", 260},
        {"read from file \"f\" for no", 306},
        {"read file \"f\" for 1", 311},
        {"read from nowhere \"f\" for 1", 309},
        {"seek to 1 file \"f\"", 361},
        {"seek to 1 in folder \"f\"", 359},
        {"kill process", 210},
        {"close", 52},
        {"open +", 262},
        {"open", 264},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.statement);
        m_harness.ClearErrors();
        EXPECT_FALSE(m_harness.SetScript(std::string("on t\n") + c.statement + "\nend t"));
        std::vector<int> codes = m_harness.ParseErrorCodes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.error), codes.end()) << testing::PrintToString(codes);
    }
    // What is not a stream is gone to.
    m_harness.ClearErrors();
    Run("open card 5\nget the result");
    EXPECT_EQ(It(), "No such card");
    EXPECT_TRUE(m_harness.ExecErrors().empty());
}

TEST_F(FileStatements, ShellAndFunctions)
{
    Run("get shell(\"printf 'a\\r\\nb'; exit 3\")");
    EXPECT_EQ(It(), "a\nb");
    EXPECT_EQ(m_harness.Result(), "3");
    Run("get specialFolderPath(\"no such folder\")");
    EXPECT_EQ(m_harness.Result(), "folder not found");
    Run("open file \"f\" for write\nget the openFiles");
    EXPECT_EQ(It(), "f");
    Run("delete file \"f\"\nget the openFiles");
    EXPECT_EQ(It(), "") << "deleting an open file closes it first";
    EXPECT_FALSE(std::filesystem::exists("f"));

    struct Case { const char* name; uint32_t securemode; const char* shell; int error; std::string hint; };
    const Case kCases[] = {
        {"processes forbidden", 1u << 2, "/bin/sh", 541, "exit 0"},
        {"no shell", 0, "", 539, "no shell"},
        {"shell that cannot start", 0, "/no/such/shell", 539, "exit 0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRsecuremode = c.securemode;
        ZRValueRelease(ZRshellcommand);
        ASSERT_TRUE(ZRStringCreateWithCString(c.shell, &ZRshellcommand));
        m_harness.ClearErrors();
        Run("get shell(\"exit 0\")");
        std::vector<ScriptErrorRow> errors = m_harness.ExecErrors();
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front().code, c.error);
        EXPECT_EQ(errors.front().hint, c.hint);
    }
    ZRsecuremode = 0;
}

TEST_F(FileStatements, GlobalProperties)
{
    std::filesystem::create_directory("sub");
    Run("set the defaultFolder to \"sub\"\nget the defaultFolder");
    EXPECT_EQ(It(), (std::filesystem::canonical(m_folder) / "sub").string());
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(m_folder) / "sub");
    Run("set the defaultFolder to \"nowhere\"");
    EXPECT_EQ(m_harness.Result(), "can't open directory");
    std::filesystem::current_path(m_folder);

    Run("set the umask to 18\nget the umask");
    EXPECT_EQ(It(), "18");
    Run("set the hideConsoleWindows to true\nget the hideConsoleWindows");
    EXPECT_EQ(It(), "true");
    Run("set the shellCommand to empty\nget the shellCommand");
    EXPECT_EQ(It(), "");
    m_harness.ClearErrors();
    Run("get shell(\"exit 0\")");
    ASSERT_FALSE(m_harness.ExecErrors().empty());
    EXPECT_EQ(m_harness.ExecErrors().front(), (ScriptErrorRow{539, 0, 0, "no shell"}));
    Run("set the shellCommand to \"/bin/sh\"\nget shell(\"echo back\")");
    EXPECT_EQ(It(), "back\n");
}

TEST_F(FileStatements, URLContents)
{
    Write("t.txt", "a\r\nb");
    Write("b.bin", std::string("\x00\xFF", 2));
    struct Case { const char* expression; std::string it; const char* result; };
    const Case kCases[] = {
        {"url \"file:t.txt\"", "a\nb", ""},
        {"the number of bytes of url \"binfile:b.bin\"", "2", ""},
        {"url \"file:absent.txt\"", "", "can't open file"},
        {"url \"resfile:t.txt\"", "", "not supported"},
        {"url \"nothing\"", "", "invalid URL: nothing"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expression);
        Run(std::string("put ") + c.expression + " into it");
        EXPECT_EQ(It(), c.it);
        EXPECT_EQ(m_harness.Result(), c.result);
    }
}
