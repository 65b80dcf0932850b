// Folders: creation, deletion and listings that agree with `ls -A`.
#include <cerrno>
#include <cstring>

#include "foundation/proper_list.h"
#include "foundation/system_file.h"
#include "system_test_support.h"

namespace {

using namespace system_test;
namespace fs = std::filesystem;

// Creates, deletes and lists folders through the ZRSFile calls inside a ScratchFolder, and takes
// the expected results from std::filesystem, std::strerror and `ls` rather than from the library
// itself. Each refused call is followed by a CaughtError, which picks up the error that call
// raised so its message can be compared in full. Listings are turned into sets of names by
// ListedNames, since neither side promises the same order.
TEST(SystemDirectory, DeleteAndFolderErrors)
{
    ScratchFolder folder;
    std::string file = folder / "file.txt", sub = folder / "sub";
    WriteWithStdio(file, "x");
    ASSERT_TRUE(ZRSFileCreateDirectory(Text(sub).Get()));
    EXPECT_TRUE(fs::is_directory(sub));

    struct Case {
        const char* what;
        bool (*call)(ZRStringRef);
        std::string path;
        std::string message;
    };
    // The rows depend on the state built above: sub exists and is empty, and the scratch folder is
    // non-empty because it holds file.txt and sub.
    const Case cases[] = {
        {"create existing", ZRSFileCreateDirectory, sub,
         "Failed to create directory " + sub + ": " + std::strerror(EEXIST)},
        {"create without parent", ZRSFileCreateDirectory, folder / "no/such",
         "Failed to create directory " + folder / "no/such" + ": " + std::strerror(ENOENT)},
        {"delete folder as file", ZRSFileDelete, sub, "Failed to delete file " + sub + ": " + std::strerror(EISDIR)},
        {"delete missing", ZRSFileDelete, folder / "gone",
         "Failed to delete file " + folder / "gone" + ": " + std::strerror(ENOENT)},
        {"delete file as folder", ZRSFileDeleteDirectory, file,
         "Failed to delete directory " + file + ": " + std::strerror(ENOTDIR)},
        {"delete non-empty folder", ZRSFileDeleteDirectory, folder.Path(),
         "Failed to delete directory " + folder.Path() + ": " + std::strerror(ENOTEMPTY)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.call(Text(c.path).Get()));
        CaughtError error;
        EXPECT_EQ(error.Message(), c.message);
    }
    // Both deletions succeed only if the refused calls in the table left sub and file.txt in
    // place.
    EXPECT_TRUE(ZRSFileDeleteDirectory(Text(sub).Get()));
    EXPECT_TRUE(ZRSFileDelete(Text(file).Get()));
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

std::set<std::string> ListedNames(ZRProperListRef list)
{
    // A set hides repeated entries as well as order, so the caller checks the list's length
    // separately.
    std::set<std::string> names;
    for (uint32_t i = 0; i < ZRProperListGetLength(list); ++i)
        names.insert(Utf8(static_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(list, i))));
    return names;
}

TEST(SystemDirectory, ListingAgreesWithLs)
{
    ScratchFolder folder;
    // The names starting with dots must be listed, while "." and ".." must not. A backslash is an
    // ordinary character in a POSIX name.
    for (const char* name : {".hidden", "plain", "with space", "caf\xC3\xA9", "back\\slash", "..dots"})
        WriteWithStdio(folder / name, "x");
    fs::create_directory(folder / "sub");
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRSFileGetDirectoryEntries(Text(folder.Path()).Get(), list.Out()));
    std::set<std::string> fromLs;
    // Splitting on newlines works because none of the names above contains one.
    std::istringstream lines(CommandOutput("ls -A -1 " + ShellQuote(folder.Path())));
    for (std::string line; std::getline(lines, line);)
        fromLs.insert(line);
    EXPECT_EQ(ListedNames(list.Get()), fromLs);
    // Six files and the folder sub make 7; an entry listed twice would pass the set comparison but
    // fail here.
    EXPECT_EQ(ZRProperListGetLength(list.Get()), 7u);

    ZRAutoRef<ZRProperListRef> empty;
    ASSERT_TRUE(ZRSFileGetDirectoryEntries(Text(folder / "sub").Get(), empty.Out()));
    EXPECT_EQ(ZRProperListGetLength(empty.Get()), 0u);

    std::string file = folder / "plain";
    EXPECT_FALSE(ZRSFileGetDirectoryEntries(Text(file).Get(), list.Out()));
    CaughtError notFolder;
    // This refusal has its own wording in place of an errno text, so the path appears twice.
    EXPECT_EQ(notFolder.Message(), "Failed to get entries of directory " + file + ": " + file + " is not a directory");
    EXPECT_FALSE(ZRSFileGetDirectoryEntries(Text(folder / "none").Get(), list.Out()));
    CaughtError missing;
    EXPECT_EQ(missing.Message(),
              "Failed to get entries of directory " + folder / "none" + ": " + std::strerror(ENOENT));
}

}  // namespace
