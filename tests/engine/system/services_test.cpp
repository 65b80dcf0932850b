// Secure mode, the clock, identity and the name servers.
#include <string>
#include <vector>

#include "engine/system/system_fixture.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "platform/clock.h"
#include "system/system.h"

namespace {

double s_wall;

double FakeWall()
{
    return s_wall;
}

}  // namespace

TEST_F(SystemTest, SecureModeChecks)
{
    struct Check { bool (*check)(uint16_t, uint16_t); int code; };
    const Check kChecks[] = {
        {ZRSecurityCheckDiskAtPosition, 679},         {ZRSecurityCheckNetworkAtPosition, 680},
        {ZRSecurityCheckProcessAtPosition, 681},      {ZRSecurityCheckPrintingAtPosition, 684},
        {ZRSecurityCheckPrivacyAtPosition, 685},      {ZRSecurityCheckAppleScriptAtPosition, 696},
        {ZRSecurityCheckDoAlternateAtPosition, 697},
    };
    bool (*const kQuiet[])() = {ZRSecurityCanAccessDisk,     ZRSecurityCanAccessNetwork, ZRSecurityCanPrint,
                                ZRSecurityCanUseAppleScript, ZRSecurityCanDoAlternate,   ZRSecurityCanLoadExternal,
                                ZRSecurityCanLoadExtension};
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
        m_harness->ClearErrors();
        EXPECT_FALSE(c.check(3, 4));
        EXPECT_EQ(m_harness->ExecErrors(), (std::vector<ScriptErrorRow>{{c.code, 3, 4, ""}}));
    }
    for (auto quiet : kQuiet)
        EXPECT_FALSE(quiet());

    ZRsecuremode = 1u << kZRSecurityCategoryDoAlternate;
    EXPECT_FALSE(ZRSecurityCanDoAlternate());
    EXPECT_TRUE(ZRSecurityCanAccessDisk());
    EXPECT_TRUE(ZRSecurityCanLoadExternal());
    ZRsecuremode = 0;
}

TEST_F(SystemTest, ClockFollowsWallOnlyAfterReset)
{
    s_wall = 1000.0;
    ZRPlatformClockSetWallReading(FakeWall);
    ZRSystemResetTimeBase();
    double first = ZRSystemGetTime();
    EXPECT_NEAR(first, 1000.0, 0.5);
    s_wall = 5000.0;  // the system's clock was set
    double second = ZRSystemGetTime();
    EXPECT_GE(second, first);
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
    EXPECT_NE(Text(address.Get()).find(':'), std::string::npos);
}

TEST_F(SystemTest, NameServers)
{
    WriteBytes("resolv.conf", "# resolver\nnameserver 1.1.1.1\nsearch example\nnameserver\t2.2.2.2 # second\n"
                              "nameserverx 3.3.3.3\n");
    std::string path = PathOf("resolv.conf");
    ZRSystemSetResolverConfigurationPath(path.c_str());
    ZRAutoRef<ZRStringRef> servers;
    ASSERT_TRUE(ZRSystemGetDNSServers(servers.Out()));
    EXPECT_EQ(Text(servers.Get()), "1.1.1.1\n2.2.2.2");
    ZRSystemSetResolverConfigurationPath("/no/such/file");
    ASSERT_TRUE(ZRSystemGetDNSServers(servers.Out()));
    EXPECT_EQ(Text(servers.Get()), "");
    ZRSystemSetResolverConfigurationPath("/etc/resolv.conf");
}
