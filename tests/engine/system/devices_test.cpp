// Drivers: what "open driver" opens. A plain file opened as a driver is still a file, and a
// terminal stands in for a serial line to check the control string's settings.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/system/system_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "platform/clock.h"
#include "platform/file_handle.h"
#include "platform/io_handle.h"
#include "runtime/engine.h"
#include "system/system.h"

// Opened as a driver, a plain file is written as a file would be: a write empties it first, an
// append goes on at its end, and a name not yet taken is made.
TEST_F(SystemTest, DriverOpensPlainFilesAsFiles)
{
    struct Case {
        ZRPlatformFileOpenKind kind;
        bool existing;
        const char* expected;
    };
    const Case kCases[] = {
        {kZRPlatformFileOpenWrite, true, "AB"},          {kZRPlatformFileOpenAppend, true, "0123456789AB"},
        {kZRPlatformFileOpenUpdate, true, "AB23456789"}, {kZRPlatformFileOpenWrite, false, "AB"},
        {kZRPlatformFileOpenAppend, false, "AB"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.existing ? " existing" : " new"));
        std::filesystem::remove(PathOf("log.txt"));
        if (c.existing)
            WriteBytes("log.txt", "0123456789");
        const char* problem = "unset";
        ZRIOHandle* handle = ZRSystemOpenDevice(Str("log.txt"), c.kind, &problem);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(problem, nullptr);
        EXPECT_TRUE(handle->Write("AB", 2));
        handle->Close();
        EXPECT_EQ(ReadBytes("log.txt"), c.expected);
    }

    // A file no one may write is not written as a driver either.
    WriteBytes("locked.txt", "kept");
    ASSERT_TRUE(ZRSystemSetFilePermissions(Str("locked.txt"), 0444));
    const char* problem = nullptr;
    EXPECT_EQ(ZRSystemOpenDevice(Str("locked.txt"), kZRPlatformFileOpenWrite, &problem), nullptr);
    EXPECT_EQ(ReadBytes("locked.txt"), "kept");
}

namespace {

// A terminal pair standing in for a serial line, and the control string in force while it lives.
class SerialLine {
public:
    explicit SerialLine(ZRStringRef control)
    {
        char name[256];
        EXPECT_EQ(openpty(&m_controller, &m_line, name, nullptr, nullptr), 0);
        m_name = name;
        m_previous = ZRserialcontrolsettings;
        ZRserialcontrolsettings = control;
    }
    ~SerialLine()
    {
        ZRserialcontrolsettings = m_previous;
        ::close(m_controller);
        ::close(m_line);
    }
    const std::string& Name() const { return m_name; }
    termios Settings() const
    {
        termios line{};
        EXPECT_EQ(tcgetattr(m_line, &line), 0);
        return line;
    }
    // What the line sent, waiting up to millis for the first of it; empty when nothing came.
    std::string Take(int millis = 5000) const
    {
        pollfd wanted{m_controller, POLLIN, 0};
        char bytes[4096];
        ssize_t got = ::poll(&wanted, 1, millis) == 1 ? ::read(m_controller, bytes, sizeof bytes) : 0;
        return got > 0 ? std::string(bytes, size_t(got)) : std::string();
    }

private:
    int m_controller = -1;
    int m_line = -1;
    std::string m_name;
    ZRStringRef m_previous;
};

}  // namespace

// The control string sets the line's speed, parity, stop bits and flow control; a string the line
// cannot take leaves the device closed with "SetCommState error". A terminal pair always keeps
// eight data bits and no parity bit (PARENB), so the size is not asked and parity shows in PARODD
// and CMSPAR.
TEST_F(SystemTest, SerialLinesTakeTheControlString)
{
    constexpr speed_t kNumberedSpeed = 0010000;
    struct Case {
        const char* control;
        speed_t speed;
        tcflag_t parity;  // of PARODD and CMSPAR
        bool twoStopBits;
        bool xonXoff;
        bool rtsCts;
    };
    const Case kCases[] = {
        {"baud=9600 parity=N data=8 stop=1", B9600, 0, false, false, false},
        {"baud=19200 parity=E data=7 stop=2", B19200, 0, true, false, false},
        {"BAUD=2400  Parity=m DATA=5 stop=1.5", B2400, PARODD | CMSPAR, true, false, false},
        {"parity=s baud=115200", B115200, CMSPAR, false, false, false},
        {"baud=2000000", B2000000, 0, false, false, false},
        {"baud=4000000", B4000000, 0, false, false, false},
        // Speeds without a termios name reach the driver as numbers (the kernel's BOTHER).
        {"baud=250000", kNumberedSpeed, 0, false, false, false},
        {"12345,e,7,1", kNumberedSpeed, 0, false, false, false},
        {"4800,o,6,2", B4800, PARODD, true, false, false},
        {"baud=9600 xon=on octs=off", B9600, 0, false, true, false},
        {"baud=9600 xon=OFF octs=on to=off odsr=off idsr=on dtr=on", B9600, 0, false, false, true},
        {"baud=9600 rts=hs dtr=hs", B9600, 0, false, false, true},
        {"baud=9600 rts=tg", B9600, 0, false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.control);
        SerialLine line(Str(c.control));
        const char* problem = "unset";
        ZRIOHandle* handle = ZRSystemOpenDevice(Str(line.Name()), kZRPlatformFileOpenUpdate, &problem);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(problem, nullptr);
        const termios settings = line.Settings();
        EXPECT_EQ(cfgetospeed(&settings), c.speed);
        EXPECT_EQ(cfgetispeed(&settings), c.speed);
        EXPECT_EQ(settings.c_cflag & (PARODD | CMSPAR), c.parity);
        EXPECT_EQ((settings.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ((settings.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF), c.xonXoff);
        EXPECT_EQ((settings.c_cflag & CRTSCTS) != 0, c.rtsCts);
        // Raw: bytes pass unchanged, and a read answers at once with what waits.
        EXPECT_TRUE(handle->Write("a\nb", 3));
        EXPECT_EQ(line.Take(), "a\nb");
        char byte;
        uint64_t read = 1;
        EXPECT_TRUE(handle->Read(&byte, 1, &read));
        EXPECT_EQ(read, 0u);
        handle->Close();
    }

    const char* const kRefused[] = {"baud=-9600",   "parity=x", "data=9",  "stop=3", "speed=9600", "baud=",
                                    "9600,n,8,1,x", "xon=yes",  "octs=hs", "dtr=tg", "rts=",       "to=1"};
    for (const char* control : kRefused) {
        SCOPED_TRACE(control);
        SerialLine line(Str(control));
        const char* problem = nullptr;
        EXPECT_EQ(ZRSystemOpenDevice(Str(line.Name()), kZRPlatformFileOpenUpdate, &problem), nullptr);
        EXPECT_STREQ(problem, "SetCommState error");
    }
}

// A line that takes nothing (its peer stopped reading) fails a write once the time-out passes,
// instead of holding the engine; once the line is read again it takes writes.
TEST_F(SystemTest, SerialWritesGiveUpInTime)
{
    SerialLine line(Str("baud=9600"));
    const char* problem = nullptr;
    ZRIOHandle* handle = ZRSystemOpenDevice(Str(line.Name()), kZRPlatformFileOpenUpdate, &problem);
    ASSERT_NE(handle, nullptr);
    const std::string sent(1 << 20, 'x');
    struct StoppedClock {
        uint64_t micros = 1000000;
        ZRPlatformTestClock clock{[](void* c) { return static_cast<StoppedClock*>(c)->micros; },
                                  [](void* c, uint64_t to) { static_cast<StoppedClock*>(c)->micros = to; }, this};
    } stopped;
    ZRPlatformClockSetTestClock(&stopped.clock);
    EXPECT_FALSE(handle->Write(sent.data(), sent.size()));
    ZRPlatformClockSetTestClock(nullptr);
    // Room the system makes while the line fills starts the wait again, so it may have run longer.
    EXPECT_GE(stopped.micros, 1000000 + uint64_t(kZRSerialWriteTimeout * 1e6));

    while (!line.Take(500).empty()) {
    }
    EXPECT_TRUE(handle->Write("ok", 2));
    EXPECT_EQ(line.Take(), "ok");
    handle->Close();
}
