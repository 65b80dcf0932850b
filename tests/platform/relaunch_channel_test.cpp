// The relaunch socket: requests that do not hold together are refused, only a folder of this user
// that nobody else may enter is used, a listener answers an offer with what its handler said, a
// socket file that nobody listens at is removed by the next offer, and stopping removes the file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/relaunch_channel.h"

namespace {

class RelaunchChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/relaunch-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override { ASSERT_EQ(std::system(("rm -rf '" + m_root + "'").c_str()), 0); }

    static bool Exists(const std::string& path)
    {
        struct stat info {};
        return lstat(path.c_str(), &info) == 0;
    }

    std::string m_root;
};

TEST_F(RelaunchChannel, RequestsHoldTogetherWithinTheirBounds)
{
    std::vector<uint8_t> bytes;
    const std::vector<std::string> arguments = {"one", "", "two words", std::string("nul\0byte", 8)};
    ASSERT_TRUE(ZRPlatformRelaunchEncode(arguments, &bytes));
    std::vector<std::string> back;
    ASSERT_TRUE(ZRPlatformRelaunchDecode(bytes.data(), bytes.size(), &back));
    EXPECT_EQ(back, arguments);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    const Case refused[] = {
        {"nothing", {}},
        {"another tag", {4, 4, 0, 0, 0, 0, 0, 0}},
        {"cut short", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)},
        {"a byte beyond", longer},
        {"an argument longer than the bytes", {3, 4, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"too many arguments", {3, 4, 0, 0, 0xFF, 0xFF, 0, 0}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ZRPlatformRelaunchDecode(c.bytes.data(), c.bytes.size(), &back));
    }
    EXPECT_FALSE(ZRPlatformRelaunchEncode(std::vector<std::string>(kZRRelaunchMaxArguments + 1), &bytes));
    EXPECT_FALSE(ZRPlatformRelaunchEncode({std::string(kZRRelaunchMaxBytes + 1, 'x')}, &bytes));
}

TEST_F(RelaunchChannel, OnlyAPrivateFolderOfThisUserServes)
{
    const std::string fresh = m_root + "/fresh";
    ASSERT_TRUE(ZRPlatformRelaunchFolderAt(fresh));
    struct stat info {};
    ASSERT_EQ(stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(ZRPlatformRelaunchFolderAt(fresh)) << "the same folder serves again";

    const std::string open = m_root + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    EXPECT_FALSE(ZRPlatformRelaunchFolderAt(open));
    const std::string link = m_root + "/link";
    ASSERT_EQ(symlink(fresh.c_str(), link.c_str()), 0);
    EXPECT_FALSE(ZRPlatformRelaunchFolderAt(link));
    EXPECT_FALSE(ZRPlatformRelaunchFolderAt(m_root + "/missing/deeper"));
}

TEST_F(RelaunchChannel, AListenerAnswersWhatItsHandlerSays)
{
    const std::string path = m_root + "/a.sock";
    std::vector<std::string> heard;
    ZRRelaunchListener* listener = ZRPlatformRelaunchListen(path, [&heard](std::vector<std::string> arguments) {
        heard = std::move(arguments);
        return uint32_t(kZRRelaunchHandledInBackground);
    });
    ASSERT_NE(listener, nullptr);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ZRPlatformRelaunchListen(path, [](std::vector<std::string>) { return 0u; }), nullptr)
        << "one listener per path";

    uint32_t reply = 99;
    ASSERT_TRUE(ZRPlatformRelaunchOffer(path, {"a", "b c"}, &reply));
    EXPECT_EQ(reply, uint32_t(kZRRelaunchHandledInBackground));
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b c"}));

    ZRPlatformRelaunchStop(listener);
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(ZRPlatformRelaunchOffer(path, {"late"}, &reply));
}

// An instance that ended without removing its socket leaves a file nobody listens at: the next
// offer finds no one, removes it, and the path can be listened at again.
TEST_F(RelaunchChannel, AStaleSocketIsRemoved)
{
    const std::string path = m_root + "/stale.sock";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
    ASSERT_TRUE(Exists(path));

    uint32_t reply = 99;
    EXPECT_FALSE(ZRPlatformRelaunchOffer(path, {"x"}, &reply));
    EXPECT_EQ(reply, 99u);
    EXPECT_FALSE(Exists(path));
    ZRRelaunchListener* listener =
        ZRPlatformRelaunchListen(path, [](std::vector<std::string>) { return uint32_t(kZRRelaunchHandled); });
    ASSERT_NE(listener, nullptr);
    EXPECT_TRUE(ZRPlatformRelaunchOffer(path, {}, &reply));
    EXPECT_EQ(reply, uint32_t(kZRRelaunchHandled));
    ZRPlatformRelaunchStop(listener);
}

// A peer that connects and says nothing holds the listener only until its time-out.
TEST_F(RelaunchChannel, ASilentPeerDoesNotHoldTheListener)
{
    const std::string path = m_root + "/silent.sock";
    ZRRelaunchListener* listener =
        ZRPlatformRelaunchListen(path, [](std::vector<std::string>) { return uint32_t(kZRRelaunchHandled); });
    ASSERT_NE(listener, nullptr);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    uint32_t reply = 0;
    EXPECT_TRUE(ZRPlatformRelaunchOffer(path, {"after"}, &reply));
    EXPECT_EQ(reply, uint32_t(kZRRelaunchHandled));
    close(fd);
    ZRPlatformRelaunchStop(listener);
}

}  // namespace
