// The relaunch socket: requests that do not hold together are refused, only a folder of this user
// that nobody else may enter is used, a listener answers an offer with what its handler said, a
// socket file that nobody listens at is removed by the next offer, stopping removes the file, and
// neither side acts for a peer of another user.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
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

// Each side acts only for a peer of its own user. The other user's instance runs in a child that
// drops to "nobody": its listener must not hand this user's request to its handler, and an offer
// from here must not go to a socket of that user even when it would answer.
TEST_F(RelaunchChannel, APeerOfAnotherUserIsNeitherHeardNorAsked)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "playing another user needs root";
    constexpr uid_t kOther = 65534;
    const std::string folder = m_root + "/other";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    if (chown(folder.c_str(), kOther, kOther) != 0)
        GTEST_SKIP() << "cannot give a folder to another user here";
    ASSERT_EQ(chmod(m_root.c_str(), 0711), 0);
    const std::string listened = folder + "/listened.sock", answering = folder + "/answering.sock";

    int ready[2], stop[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(stop), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit status: 1 when the handler heard a request, 2 when nobody came to the answering
        // socket, 8 and up when the child could not set itself up.
        close(ready[0]);
        close(stop[1]);
        if (setgid(kOther) != 0 || setuid(kOther) != 0)
            _exit(8);
        std::atomic<bool> heard{false}, accepted{false};
        ZRRelaunchListener* listener = ZRPlatformRelaunchListen(listened, [&heard](std::vector<std::string>) {
            heard = true;
            return uint32_t(kZRRelaunchHandled);
        });
        // A socket that answers whatever arrives, as a listener of that user without checks would.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, answering.c_str());
        const int raw = socket(AF_UNIX, SOCK_STREAM, 0);
        if (listener == nullptr || raw < 0 ||
            bind(raw, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(raw, 1) != 0)
            _exit(9);
        std::thread answer([raw, &accepted] {
            const int peer = accept(raw, nullptr, nullptr);
            if (peer < 0)
                return;
            accepted = true;
            uint8_t bytes[256];
            if (recv(peer, bytes, sizeof bytes, 0) > 0) {
                const uint8_t handled[4] = {uint8_t(kZRRelaunchHandled), 0, 0, 0};
                send(peer, handled, sizeof handled, MSG_NOSIGNAL);
            }
            close(peer);
        });
        char byte = 'r';
        if (write(ready[1], &byte, 1) != 1)
            _exit(10);
        if (read(stop[0], &byte, 1) < 0)
            _exit(11);
        shutdown(raw, SHUT_RDWR);
        answer.join();
        ZRPlatformRelaunchStop(listener);
        _exit((heard ? 1 : 0) | (accepted ? 0 : 2));
    }
    close(ready[1]);
    close(stop[0]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    EXPECT_TRUE(started) << "the other user's instance did not start";
    if (started) {
        uint32_t reply = 99;
        EXPECT_FALSE(ZRPlatformRelaunchOffer(answering, {"asked"}, &reply));
        EXPECT_EQ(reply, 99u);

        // A well-formed request sent straight to the listener, past the offer's own check: the
        // listener hangs up (the send may already find it gone) and never answers.
        std::vector<uint8_t> request;
        EXPECT_TRUE(ZRPlatformRelaunchEncode({"heard"}, &request));
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, listened.c_str());
        const timeval wait = {10, 0};
        EXPECT_EQ(setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait), 0);
        EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        (void)send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        uint8_t answer[4];
        const ssize_t got = recv(fd, answer, sizeof answer, 0);
        EXPECT_TRUE(got == 0 || (got < 0 && errno != EAGAIN)) << "got " << got;
        close(fd);
    }
    EXPECT_EQ(write(stop[1], "s", 1), 1);
    close(stop[1]);
    close(ready[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the handler heard the request; 2: the offer never connected";
}

}  // namespace
