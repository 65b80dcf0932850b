// Secure mode, the clock, identity and the name servers.
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/system/system_fixture.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "platform/alarm.h"
#include "platform/clock.h"
#include "runtime/globals.h"
#include "system/system.h"

namespace {

// FakeWall takes no argument that could carry state, so the test moves the clock by assigning to
// this variable.
double s_wall;

double FakeWall()
{
    return s_wall;
}

}  // namespace

TEST_F(SystemTest, SecureModeChecks)
{
    struct Check { bool (*check)(uint16_t, uint16_t); int code; };
    // Each check is paired with the error code it must raise when its category is forbidden.
    const Check kChecks[] = {
        {ZRSecurityCheckDiskAtPosition, 679},         {ZRSecurityCheckNetworkAtPosition, 680},
        {ZRSecurityCheckProcessAtPosition, 681},      {ZRSecurityCheckPrintingAtPosition, 684},
        {ZRSecurityCheckPrivacyAtPosition, 685},      {ZRSecurityCheckAppleScriptAtPosition, 696},
        {ZRSecurityCheckDoAlternateAtPosition, 697},
    };
    // These take no line or position; once access is refused, the test looks only at their answer.
    bool (*const kQuiet[])() = {ZRSecurityCanAccessDisk,     ZRSecurityCanAccessNetwork, ZRSecurityCanPrint,
                                ZRSecurityCanUseAppleScript, ZRSecurityCanDoAlternate,   ZRSecurityCanLoadExternal,
                                ZRSecurityCanLoadExtension};
    // The mode is a mask of forbidden categories, so zero forbids nothing and no check may leave
    // an error behind.
    ZRsecuremode = 0;
    m_harness->ClearErrors();
    for (const Check& c : kChecks)
        EXPECT_TRUE(c.check(3, 4));
    for (auto quiet : kQuiet)
        EXPECT_TRUE(quiet());
    EXPECT_TRUE(m_harness->ExecErrors().empty());

    ZRsecuremode = kZRSecurityAllCategories;
    for (const Check& c : kChecks) {
        SCOPED_TRACE(c.code);
        // Clearing for each check lets the comparison demand exactly one row, holding this check's
        // code and the 3 and 4 passed in.
        m_harness->ClearErrors();
        EXPECT_FALSE(c.check(3, 4));
        EXPECT_EQ(m_harness->ExecErrors(), (std::vector<ScriptErrorRow>{{c.code, 3, 4, ""}}));
    }
    for (auto quiet : kQuiet)
        EXPECT_FALSE(quiet());

    // A category's number is its bit position. With this single bit set, disk access and loading
    // externals must stay allowed.
    ZRsecuremode = 1u << kZRSecurityCategoryDoAlternate;
    EXPECT_FALSE(ZRSecurityCanDoAlternate());
    EXPECT_TRUE(ZRSecurityCanAccessDisk());
    EXPECT_TRUE(ZRSecurityCanLoadExternal());
    ZRsecuremode = 0;
}

TEST_F(SystemTest, ClockFollowsWallOnlyAfterReset)
{
    s_wall = 1000.0;
    // The fake reading has to be in place before the reset, which takes the new base from it.
    ZRPlatformClockSetWallReading(FakeWall);
    ZRSystemResetTimeBase();
    double first = ZRSystemGetTime();
    EXPECT_NEAR(first, 1000.0, 0.5);
    s_wall = 5000.0;  // the system's clock was set
    double second = ZRSystemGetTime();
    EXPECT_GE(second, first);
    // The wall reading jumped by 4000 seconds, yet without a reset the time may only have crept on
    // from about 1000.
    EXPECT_LT(second, 1001.0);
    ZRSystemResetTimeBase();
    EXPECT_NEAR(ZRSystemGetTime(), 5000.0, 0.5);
    ZRPlatformClockSetWallReading(nullptr);
}

TEST_F(SystemTest, Identity)
{
    ZRAutoRef<ZRStringRef> version, address;
    ASSERT_TRUE(ZRSystemGetVersion(version.Out()));
    EXPECT_EQ(Text(version.Get()), "NT 10.0");
    EXPECT_EQ(ZRSystemGetProcessId(), getpid());
    ASSERT_TRUE(ZRSystemGetAddress(address.Out()));
    // The address differs between machines, so only the presence of a colon is checked.
    EXPECT_NE(Text(address.Get()).find(':'), std::string::npos);
}

TEST_F(SystemTest, NameServers)
{
    // The lines cover a comment, a space and a tab as separators, text after the address, an
    // unrelated keyword, and a word that merely begins with "nameserver". Two addresses must
    // remain, joined by a newline with none at the end.
    WriteBytes("resolv.conf", "# resolver\nnameserver 1.1.1.1\nsearch example\nnameserver\t2.2.2.2 # second\n"
                              "nameserverx 3.3.3.3\n");
    std::string path = PathOf("resolv.conf");
    ZRSystemSetResolverConfigurationPath(path.c_str());
    ZRAutoRef<ZRStringRef> servers;
    ASSERT_TRUE(ZRSystemGetDNSServers(servers.Out()));
    EXPECT_EQ(Text(servers.Get()), "1.1.1.1\n2.2.2.2");
    // A file that can't be opened still counts as success, and its empty list must replace the
    // earlier one in servers.
    ZRSystemSetResolverConfigurationPath("/no/such/file");
    ASSERT_TRUE(ZRSystemGetDNSServers(servers.Out()));
    EXPECT_EQ(Text(servers.Get()), "");
    ZRSystemSetResolverConfigurationPath("/etc/resolv.conf");
}

// The alarm ticks on a thread of its own until stopped; a second start leaves the running timer
// as it is, a period that is not one starts nothing, and nothing runs without a user interface.
TEST_F(SystemTest, Alarm)
{
    // Clears the flag, then polls for up to 200 × 10 ms, about two seconds, returning as soon as
    // the alarm's thread sets it.
    auto ticks = [] {
        ZRalarm = false;
        for (int wait = 0; wait < 200 && !ZRalarm; wait++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return ZRalarm.load();
    };
    ZRSystemSetAlarm(0.01);
    EXPECT_FALSE(ZRPlatformAlarmIsRunning());

    ZRnoui = false;
    ZRSystemSetAlarm(0.01);
    EXPECT_TRUE(ZRPlatformAlarmIsRunning());
    EXPECT_TRUE(ticks());
    // An hourly timer could not tick within the two-second wait, so the tick seen next proves the
    // 10 ms timer is still running.
    ZRSystemSetAlarm(3600);
    EXPECT_TRUE(ticks());
    ZRSystemSetAlarm(0);
    EXPECT_FALSE(ZRPlatformAlarmIsRunning());
    // Cleared only after the stop; 50 ms spans five of the old periods, so a surviving timer would
    // set it again.
    ZRalarm = false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(ZRalarm);

    for (double seconds : {std::nan(""), -1.0, 0.0004}) {
        SCOPED_TRACE(seconds);
        ZRSystemSetAlarm(seconds);
        EXPECT_FALSE(ZRPlatformAlarmIsRunning());
    }
    // Leaves a timer running so that ZRSystemFinalize has one to stop; the system is then
    // initialized again for whatever follows.
    ZRSystemSetAlarm(0.5);
    ZRnoui = true;
    ZRSystemFinalize();
    EXPECT_FALSE(ZRPlatformAlarmIsRunning());
    ASSERT_TRUE(ZRSystemInitialize());
}

// No scripting language besides the engine's own is installed; secure mode forbids even asking.
TEST_F(SystemTest, AlternateLanguages)
{
    ASSERT_TRUE(m_harness->SetScript("on t\ndo \"x = 1\" as \"jscript\"\nprobe the result, the alternateLanguages\nend t"));
    ZRsecuremode = 0;
    m_harness->ClearErrors();
    m_harness->Send("t");
    ASSERT_FALSE(m_harness->Probes().empty());
    // An unknown language is reported through the result, not as an execution error, and the list
    // of languages is empty.
    EXPECT_EQ(m_harness->Probe().parameters, (std::vector<std::string>{"alternate language not found", ""}));
    EXPECT_TRUE(m_harness->ExecErrors().empty());

    ZRsecuremode = 1u << kZRSecurityCategoryDoAlternate;
    m_harness->ClearErrors();
    m_harness->Send("t");
    // Reset before the assertions, because a failing ASSERT returns at once and would leave secure
    // mode on for later tests.
    ZRsecuremode = 0;
    ASSERT_FALSE(m_harness->ExecErrorCodes().empty());
    EXPECT_EQ(m_harness->ExecErrorCodes().front(), 697);
}

// Engine code pages decode as the system's: 1024 is Mac Roman, as iconv knows it except where
// iconv's table departs from the system's (0xC6 INCREMENT, not GREEK CAPITAL DELTA; 0xF0 the
// private-use Apple sign at U+F8FF, not U+E01E); 65536 + n is system page n; pages below 1024
// convert nothing.
TEST_F(SystemTest, CodePagesToUnicode)
{
    std::string high;
    // The counter is an int because a byte-sized one would wrap after 0xFF and never end the loop.
    for (int byte = 0x80; byte <= 0xFF; byte++)
        high.push_back(char(byte));
    WriteBytes("high", high);
    // Naming the byte order keeps iconv from writing a byte order mark, which would add a unit to
    // the output.
    std::string command = "iconv -f MACINTOSH -t UTF-16LE < '" + PathOf("high") + "'";
    std::u16string expected;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char16_t unit;
        while (std::fread(&unit, sizeof unit, 1, pipe) == 1)
            expected.push_back(unit);
        pclose(pipe);
    }
    // Stops here if iconv gave nothing or too little, since the two patches below write by index:
    // 0xC6 - 0x80 is 70 and 0xF0 - 0x80 is 112.
    ASSERT_EQ(expected.size(), 128u);
    expected[0xC6 - 0x80] = 0x2206;
    expected[0xF0 - 0x80] = 0xF8FF;

    ZRAutoRef<ZRDataRef> bytes;
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(high.data()), uint32_t(high.size()), bytes.Out()));
    auto units = [](ZRStringRef text) {
        std::u16string result;
        for (uint32_t index = 0; index < ZRStringGetLength(text); index++)
            result.push_back(ZRStringGetCharAtIndex(text, index));
        return result;
    };
    struct Case { uint32_t page; std::u16string text; };
    // 65536 + 65001 selects system page 65001, UTF-8. In the bytes 0x80 to 0xFF no lead byte is
    // followed by a continuation byte, so each of the 128 becomes one U+FFFD.
    const Case kCases[] = {
        {1024, expected},
        {65536 + 65001, std::u16string(128, 0xFFFD)},  // lone bytes are no UTF-8
        {1023, u""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.page);
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRSystemTextConvertToUnicode(c.page, bytes.Get(), text.Out()));
        EXPECT_TRUE(units(text.Get()) == c.text);
    }
    // System page 1 must make the call fail, unlike engine page 1023 above, which succeeds with
    // empty text.
    ZRAutoRef<ZRStringRef> unknown;
    EXPECT_FALSE(ZRSystemTextConvertToUnicode(65536 + 1, bytes.Get(), unknown.Out()));
}
