// Questions and changes about file names: existence, folders, read-only files, second names and
// removal, as the safe stack-file writer uses them.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_handle.h"

namespace {

// Makes a fresh directory for one test and removes it with everything inside, so no test meets
// another's files.
class Folder {
public:
    Folder()
    {
        // mkdtemp writes the final name over the X's, so it needs a string it may change. Its
        // result points into pattern and is copied to m_path before pattern goes.
        std::string pattern = (std::filesystem::temp_directory_path() / "wexmoral-names-XXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    // This also removes the file made read-only below: deleting a name needs write permission on
    // the folder, not on the file.
    ~Folder() { std::filesystem::remove_all(m_path); }
    std::string operator/(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace

TEST(PlatformFileNames, AnswerWhatAPathNames)
{
    Folder folder;
    // The unnamed stream closes at the end of the statement, so the byte is on file before
    // anything is asked about it.
    std::ofstream(folder / "file") << "x";
    std::ofstream(folder / "locked") << "x";
    chmod((folder / "locked").c_str(), 0444);
    std::filesystem::create_directory(folder / "sub");
    struct Case { const char* name; bool exists; bool isFolder; bool readOnly; };
    // A folder counts as existing, and a missing name answers false to all three questions, so
    // "not read-only" alone does not mean that a file is there.
    static constexpr Case kCases[] = {
        {"file", true, false, false},
        {"locked", true, false, true},
        {"sub", true, true, false},
        {"missing", false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZRPlatformFileExists((folder / c.name).c_str()), c.exists);
        EXPECT_EQ(ZRPlatformFileIsFolder((folder / c.name).c_str()), c.isFolder);
        EXPECT_EQ(ZRPlatformFileIsReadOnly((folder / c.name).c_str()), c.readOnly);
    }
}

TEST(PlatformFileNames, LinksAndRemovesNames)
{
    Folder folder;
    std::ofstream(folder / "file") << "contents";
    ASSERT_EQ(ZRPlatformFileLink((folder / "file").c_str(), (folder / "file~").c_str()), kZRPlatformLinkMade);
    // The same call again must fail rather than replace the name made above.
    EXPECT_EQ(ZRPlatformFileLink((folder / "file").c_str(), (folder / "file~").c_str()),
              kZRPlatformLinkFailed);  // taken
    EXPECT_EQ(ZRPlatformFileLink((folder / "missing").c_str(), (folder / "other").c_str()), kZRPlatformLinkFailed);
    ASSERT_TRUE(ZRPlatformFileRemove((folder / "file").c_str()));
    // Reading through file~ once file is gone would fail if the second name merely pointed at the
    // first path.
    std::ifstream kept(folder / "file~");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "contents");
    EXPECT_FALSE(ZRPlatformFileRemove((folder / "file").c_str()));
    std::filesystem::create_directory(folder / "sub");
    // Even an empty folder is refused, and it must still be there afterwards.
    EXPECT_FALSE(ZRPlatformFileRemove((folder / "sub").c_str()));
    EXPECT_TRUE(ZRPlatformFileIsFolder((folder / "sub").c_str()));
}

TEST(PlatformFileNames, LinksRefusedByTheFileSystemAreToldFromFailures)
{
    Folder folder;
    std::ofstream(folder / "file") << "contents";
    struct Case {
        int error;
        ZRPlatformLinkResult result;
    };
    // Some systems give EOPNOTSUPP and ENOTSUP one number and others two, so both are listed.
    static constexpr Case kCases[] = {
        {EPERM, kZRPlatformLinkUnsupported},  {EXDEV, kZRPlatformLinkUnsupported},
        {EOPNOTSUPP, kZRPlatformLinkUnsupported}, {ENOTSUP, kZRPlatformLinkUnsupported},
        {EACCES, kZRPlatformLinkFailed},      {ENOSPC, kZRPlatformLinkFailed},
        {EROFS, kZRPlatformLinkFailed},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.error);
        ZRPlatformFileSetLinkErrorForTesting(c.error);
        EXPECT_EQ(ZRPlatformFileLink((folder / "file").c_str(), (folder / "file~").c_str()), c.result);
        // Neither result may leave a name behind; one left here would make the last link below
        // fail as taken.
        EXPECT_FALSE(std::filesystem::exists(folder / "file~"));
    }
    // Zero takes the forced error away, so the same two names must now link.
    ZRPlatformFileSetLinkErrorForTesting(0);
    EXPECT_EQ(ZRPlatformFileLink((folder / "file").c_str(), (folder / "file~").c_str()), kZRPlatformLinkMade);
}
