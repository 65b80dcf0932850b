// The installer's system queries against real processes: a child that maps a library is listed
// for it, also when the library is named through a link, a file a child holds open cannot be
// deleted until the child is gone, and registry key paths are judged by their root.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system/system_test_support.h"
#include "mode/installer_queries.h"
#include "platform/process.h"
#include "system/registry.h"

namespace {

using system_test::ScratchFolder;
using system_test::ShellQuote;
using system_test::Text;
using system_test::Utf8;
using system_test::WriteWithStdio;

// A child running a shell command, killed at the end.
class Child {
public:
    explicit Child(const std::string& command)
    {
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        int error = 0;
        m_started = ZRPlatformProcessStart(argv, false, false, &m_child, &error);
    }
    ~Child() { Stop(); }
    void Stop()
    {
        if (!m_started)
            return;
        ZRPlatformProcessSignal(m_child.pid, SIGKILL);
        int32_t code;
        ZRPlatformProcessWaitEnded(m_child.pid, 5000, &code);
        m_started = false;
    }
    bool Started() const { return m_started; }

private:
    ZRPlatformChild m_child{};
    bool m_started = false;
};

// Asks until the answer is the one expected or five seconds pass (the child needs a moment).
bool Eventually(const std::function<bool()>& check)
{
    for (int i = 0; i < 100; ++i) {
        if (check())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string Tasks(const std::string& module)
{
    ZRAutoRef<ZRStringRef> tasks;
    EXPECT_TRUE(ZRListTasksWithModule(Text(module).Get(), tasks.Out()));
    return Utf8(tasks.Get());
}

bool HasLine(const std::string& lines, const std::string& line)
{
    return ("\n" + lines + "\n").find("\n" + line + "\n") != std::string::npos;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        c = char(toupper(c));
    return text;
}

TEST(InstallerQueries, AChildThatMappedALibraryIsListedForIt)
{
    ScratchFolder folder;
    std::string library = folder / "libpayloadprobe.so";
    std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/libz.so.1", library);
    // The library named through a link to it, and through a linked folder.
    std::string link = folder / "link.so";
    std::filesystem::create_symlink(library, link);
    std::filesystem::create_directory_symlink(folder.Path(), folder / "linked");
    std::string throughFolder = folder / "linked/libpayloadprobe.so";
    EXPECT_EQ(Tasks(library), "");
    Child child("LD_PRELOAD=" + ShellQuote(library) + " exec sleep 30");
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(Eventually([&] { return Tasks(library) != ""; }));
    for (const std::string& asked : {library, Upper(library), link, throughFolder}) {
        SCOPED_TRACE(asked);
        std::string tasks = Tasks(asked);
        // The program has no description here, so the line ends with the comma.
        EXPECT_TRUE(HasLine(tasks, std::filesystem::canonical("/bin/sleep").string() + ",")) << tasks;
    }
    EXPECT_EQ(Tasks(library + "x"), "");
    child.Stop();
    EXPECT_TRUE(Eventually([&] { return Tasks(library) == ""; }));
}

TEST(InstallerQueries, FilesHeldOpenCannotBeDeleted)
{
    ScratchFolder folder;
    std::string file = folder / "held.txt";
    WriteWithStdio(file, "contents");
    std::string readOnly = folder / "read-only.txt";
    WriteWithStdio(readOnly, "x");
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    struct Case {
        std::string path;
        bool deletable;
    };
    const Case cases[] = {
        {file, true},
        {folder / "missing.txt", false},
        {folder.Path(), false},
        {readOnly, false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ZRCanDeleteFile(Text(c.path).Get()), c.deletable);
        EXPECT_FALSE(ZRErrorIsPending());
    }
    {
        // Even a file another program only reads is in use.
        Child reader("exec sleep 30 < " + ShellQuote(file));
        ASSERT_TRUE(reader.Started());
        EXPECT_TRUE(Eventually([&] { return !ZRCanDeleteFile(Text(file).Get()); }));
    }
    EXPECT_TRUE(Eventually([&] { return ZRCanDeleteFile(Text(file).Get()); }));
}

TEST(InstallerQueries, KeysAreJudgedByTheirRoot)
{
    struct Case {
        const char* key;
        bool deletable;
    };
    const Case cases[] = {
        {"HKCU\\Software\\No Such Key", true},
        {"hkcu\\Software", true},
        {"HKCR\\.payload", true},
        {"HKLM\\", true},
        {"HKEY_CURRENT_USER\\Software", false},
        {"HKU\\Software", false},
        {"HKCU", false},
        {"HKCU/Software", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ZRCanDeleteKey(Text(c.key).Get()), c.deletable);
    }
}

TEST(InstallerQueries, BalloonsAreCutToTheirFields)
{
    struct Case {
        std::u16string title, text;
        size_t titleUnits, textUnits;
    };
    std::u16string pairs;
    for (int i = 0; i < 40; ++i)
        pairs += u"\U0001F600";
    const Case cases[] = {
        {u"Installing", u"Please wait", 10, 11},
        {std::u16string(70, u't'), std::u16string(300, u'x'), 63, 255},
        {std::u16string(63, u't'), std::u16string(255, u'x'), 63, 255},
        // A cut never keeps half a surrogate pair.
        {pairs, u"", 62, 0},
    };
    for (const Case& c : cases) {
        ZRAutoRef<ZRStringRef> title, text;
        ASSERT_TRUE(ZRStringCreateWithChars(c.title.data(), uint32_t(c.title.size()), title.Out()));
        ASSERT_TRUE(ZRStringCreateWithChars(c.text.data(), uint32_t(c.text.size()), text.Out()));
        ASSERT_TRUE(ZRShowNotificationBalloon(title.Get(), text.Get()));
        ZRNotificationBalloon balloon = ZRGetNotificationBalloon();
        EXPECT_EQ(ZRStringGetLength(balloon.title), c.titleUnits);
        EXPECT_EQ(ZRStringGetLength(balloon.text), c.textUnits);
        EXPECT_TRUE(ZRStringSubstringIsEqualTo(title.Get(), {0, uint32_t(c.titleUnits)}, balloon.title,
                                                kZRStringOptionExact));
    }
    ASSERT_TRUE(ZRShowNotificationBalloon(nullptr, nullptr));
    EXPECT_EQ(ZRStringGetLength(ZRGetNotificationBalloon().title), 0u);
}

}  // namespace

TEST(InstallerQueries, KeysAreLookedUpInTheRegistryStore)
{
    std::string folder = (std::filesystem::temp_directory_path() / "wexmoral-keys-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    std::string store = folder + "/registry";
    ZRSystemSetRegistryLocation(store.c_str());
    ZRAutoRef<ZRStringRef> error;
    ASSERT_TRUE(ZRSystemSetRegistry(Text("HKEY_CURRENT_USER\\Software\\Kept\\v").Get(), Text("1").Get(), 1,
                                    error.Out()));
    EXPECT_TRUE(ZRCanDeleteKey(Text("HKCU\\Software\\kept").Get()));
    EXPECT_TRUE(ZRCanDeleteKey(Text("HKCU\\Software\\Gone").Get()));
    // A store that cannot be read answers no, as a key that cannot be opened does.
    std::string blocked = folder + "/registry/inside";
    ZRSystemSetRegistryLocation(blocked.c_str());
    EXPECT_FALSE(ZRCanDeleteKey(Text("HKCU\\Software\\kept").Get()));
    ZRSystemSetRegistryLocation(nullptr);
    std::filesystem::remove_all(folder);
}
