// File types and paths: the absolute-path test, paths no file name can hold, the current folder,
// names that are not UTF-8, and read-only files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/data.h"
#include "foundation/proper_list.h"
#include "foundation/system_file.h"
#include "system_test_support.h"

namespace {

using namespace system_test;
namespace fs = std::filesystem;

// Checks how ZRSFile calls classify files and treat path text, using real files in a
// ScratchFolder. Most tests are tables whose rows run through one loop, with a CaughtError taking
// up the error after each refused call. Paths travel as UTF-16 strings in which a byte that is not
// valid UTF-8 is carried as a lone surrogate from U+DC80 to U+DCFF. The tests follow such names
// from a listing back to the file, and check that malformed ones are refused before they can reach
// a different file.
TEST(SystemFile, FileTypes)
{
    ScratchFolder folder;
    WriteWithStdio(folder / "file", "x");
    fs::create_directory(folder / "dir");
    fs::create_symlink(folder / "dir", folder / "link");
    struct Case {
        const char* name;
        bool follow;
        ZRSFileType type;
    };
    // The link appears twice because the follow flag decides the answer: the link itself, or the
    // folder it points to.
    static constexpr Case kCases[] = {
        {"file", false, kZRSFileTypeRegular},         {"dir", false, kZRSFileTypeDirectory},
        {"link", false, kZRSFileTypeSymbolicLink},   {"link", true, kZRSFileTypeDirectory},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.name << " follow " << c.follow);
        ZRSFileType type = ZRSFileType(0);
        ASSERT_TRUE(ZRSFileGetType(Text(folder / c.name).Get(), c.follow, &type));
        EXPECT_EQ(type, c.type);
    }
    ZRSFileType type;
    EXPECT_FALSE(ZRSFileGetType(Text(folder / "none").Get(), true, &type));
    CaughtError error;
    EXPECT_EQ(error.Message(), "Failed to get attributes from file '" + folder / "none" + "': " + std::strerror(ENOENT));
}

// Every operation must refuse every malformed path with the same error type, whichever system call
// it would have gone on to make.
TEST(SystemFile, InvalidPathsRaiseInvalidPathError)
{
    using Operation = bool (*)(ZRStringRef);
    // The lambdas give operations with extra arguments the common signature. ZRSFilePathIsAbsolute
    // may also return false as an ordinary answer, so for it the raised error is what shows the
    // refusal.
    const Operation operations[] = {
        [](ZRStringRef p) { ZRSFileType type; return ZRSFileGetType(p, true, &type); },
        ZRSFileDelete,
        ZRSFileCreateDirectory,
        ZRSFileDeleteDirectory,
        [](ZRStringRef p) { ZRAutoRef<ZRProperListRef> list; return ZRSFileGetDirectoryEntries(p, list.Out()); },
        [](ZRStringRef p) { ZRAutoRef<ZRStreamRef> s; return ZRSFileCreateStream(p, kZRSFileOpenModeRead, s.Out()); },
        ZRSFilePathIsAbsolute,
    };
    // Escaped bytes must not spell valid UTF-8 (U+DCC3 U+DCA9 would be "\xC3\xA9", the name
    // "é"), nor ASCII; other lone surrogates never stand for a byte.
    const std::u16string cases[] = {u"", std::u16string(u"a\0b", 3), u"dir/\xD800x", u"d/\xDCC3\xDCA9",
                                    u"\xDCE2\xDC82\xDCAC", u"a\xDC41", u"\xDC00", u"x\xDD00"};
    // The three units DCE2 DC82 DCAC would spell E2 82 AC, the UTF-8 form of the euro sign, and
    // DC41 would spell the letter A. Accepting them would give one file two different paths. DC00
    // and DD00 lie outside the range that stands for bytes.
    for (const std::u16string& units : cases) {
        ZRAutoRef<ZRStringRef> path;
        // The length is passed explicitly so that the path with an embedded null keeps all 3
        // units.
        ASSERT_TRUE(ZRStringCreateWithChars(units.data(), uint32_t(units.size()), path.Out()));
        for (size_t i = 0; i < std::size(operations); ++i) {
            SCOPED_TRACE(testing::Message() << "path of length " << units.size() << ", operation " << i);
            EXPECT_FALSE(operations[i](path.Get()));
            CaughtError error;
            EXPECT_TRUE(error.IsOfType(kZRSFileInvalidPathErrorTypeInfo));
            EXPECT_EQ(error.Message().rfind("No valid native path representation for path '", 0), 0u);
            ZRValueRef reported = error.InfoValue("path");
            // The path is compared as a string value, since its lone surrogates have no valid
            // UTF-8 form to compare as text.
            EXPECT_TRUE(reported != nullptr && ZRValueIsEqualTo(reported, path.Get()));
        }
    }
}

// Only a leading slash makes a path absolute; drive letters get no special treatment.
TEST(SystemFile, PathIsAbsolute)
{
    struct Case {
        const char* path;
        bool absolute;
    };
    static constexpr Case kCases[] = {{"/x", true}, {"/", true}, {"x", false}, {"c:/x", false},
                                      {"C:", false}, {"./x", false}, {"//server/share", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ZRSFilePathIsAbsolute(Text(c.path).Get()), c.absolute);
        // For a well-formed relative path false is an answer and not a failure, so no error may be
        // left pending.
        EXPECT_FALSE(ZRErrorIsPending());
    }
}

TEST(SystemFile, CurrentDirectory)
{
    ZRAutoRef<ZRStringRef> current;
    ASSERT_TRUE(ZRSFileGetCurrentDirectory(current.Out()));
    EXPECT_EQ(Utf8(current.Get()), fs::current_path().string());
}

// The path of a name inside folder, as text: the folder in UTF-8 and the name as listed.
ZRAutoRef<ZRStringRef> Inside(const ScratchFolder& folder, ZRStringRef name)
{
    ZRAutoRef<ZRStringRef> path;
    // The name is joined as a string and never passes through UTF-8, so units that stand for raw
    // bytes arrive unchanged.
    EXPECT_TRUE(ZRStringCreateWithStrings(path.Out(), Text(folder.Path() + "/").Get(), name));
    return path;
}

// The names come in pairs that a lossy conversion would merge: dropping the invalid byte turns
// "bad\xFFname" into "badname" and "x\xC3" into "x".
TEST(SystemFile, NamesThatAreNotUTF8RoundTrip)
{
    ScratchFolder folder;
    // Each file holds its own name, so a read shows which file a listed name reached.
    const std::string kNames[] = {"bad\xFFname", "badname", "x\xC3", "x", "\xC3\xA9", "\xE2\x82", "lone\x80\x80"};
    for (const std::string& name : kNames)
        WriteWithStdio(folder / name, name);
    ZRAutoRef<ZRProperListRef> list;
    ASSERT_TRUE(ZRSFileGetDirectoryEntries(Text(folder.Path()).Get(), list.Out()));
    ASSERT_EQ(ZRProperListGetLength(list.Get()), std::size(kNames));
    // If two listed names led to the same file, one of the seven contents would be missing from
    // this set.
    std::set<std::string> contents;
    for (uint32_t i = 0; i < std::size(kNames); ++i) {
        ZRStringRef name = static_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(list.Get(), i));
        SCOPED_TRACE(testing::Message() << "entry " << i);
        ZRAutoRef<ZRDataRef> data;
        ASSERT_TRUE(ZRSFileGetContents(Inside(folder, name).Get(), data.Out()));
        contents.insert(std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(data.Get())),
                                    ZRDataGetLength(data.Get())));
    }
    EXPECT_EQ(contents, std::set<std::string>(std::begin(kNames), std::end(kNames)));

    // Deleting a listed name removes that file and no other.
    for (uint32_t i = 0; i < std::size(kNames); ++i) {
        ZRAutoRef<ZRStringRef> path = Inside(folder, static_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(list.Get(), i)));
        ZRAutoRef<ZRDataRef> data;
        ASSERT_TRUE(ZRSFileGetContents(path.Get(), data.Out()));
        std::string held(reinterpret_cast<const char*>(ZRDataGetBytePtr(data.Get())), ZRDataGetLength(data.Get()));
        // The order of the listing is not known, so the entry to delete is recognised by what its
        // file holds.
        if (held != "bad\xFFname")
            continue;
        ASSERT_TRUE(ZRSFileDelete(path.Get()));
    }
    EXPECT_FALSE(fs::exists(folder / "bad\xFFname"));
    // This is the file that would have been deleted if the invalid byte had been dropped from the
    // path.
    EXPECT_TRUE(fs::exists(folder / "badname"));

    // The current folder inside a name that is not UTF-8 reads back as itself.
    fs::create_directory(folder / "d\xFFx");
    WriteWithStdio(folder / "d\xFFx/marker", "m");
    fs::path before = fs::current_path();
    // The current folder belongs to the whole process. The result is therefore kept in got and
    // checked only after the change back, because a failing assertion returns from the test at
    // once.
    ASSERT_EQ(chdir((folder / "d\xFFx").c_str()), 0);
    ZRAutoRef<ZRStringRef> current;
    bool got = ZRSFileGetCurrentDirectory(current.Out());
    ASSERT_EQ(chdir(before.c_str()), 0);
    ASSERT_TRUE(got);
    ZRAutoRef<ZRStringRef> marker;
    // Opening the marker through the reported path proves that the path leads to the folder,
    // whatever its text looks like.
    ASSERT_TRUE(ZRStringCreateWithStrings(marker.Out(), current.Get(), Text("/marker").Get()));
    ZRAutoRef<ZRDataRef> data;
    ASSERT_TRUE(ZRSFileGetContents(marker.Get(), data.Out()));
    EXPECT_EQ(ZRDataGetLength(data.Get()), 1u);
}

// Read-only means read-only even to a process that could write anyway (root): nothing writes,
// truncates or deletes such a file, and each refusal raises the operation's own error.
TEST(SystemFile, ReadOnlyFilesAreNeitherChangedNorDeleted)
{
    ScratchFolder folder;
    std::string path = folder / "kept";
    WriteWithStdio(path, "original");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    ZRAutoRef<ZRStringRef> name = Text(path);
    struct Case { const char* what; uint32_t mode; };
    // Mode 0 opens nothing and marks the row that deletes.
    static constexpr Case kCases[] = {
        {"write", kZRSFileOpenModeWrite},
        {"append", kZRSFileOpenModeWrite | kZRSFileOpenModeAppend},
        {"read and write", kZRSFileOpenModeRead | kZRSFileOpenModeWrite},
        {"delete", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ZRAutoRef<ZRStreamRef> stream;
        EXPECT_FALSE(c.mode == 0 ? ZRSFileDelete(name.Get()) : ZRSFileCreateStream(name.Get(), c.mode, stream.Out()));
        CaughtError error;
        EXPECT_TRUE(error.IsOfType(kZRSFileIOErrorTypeInfo));
        std::string expected = c.mode == 0 ? "Failed to delete file " + path : "Failed to open file '" + path + "'";
        // The refusal is worded as the attempted operation's own failure, with the path in quotes
        // for opening and without them for deletion.
        EXPECT_EQ(error.Message(), expected + ": " + std::strerror(EACCES));
        // Read after every row, because opening for writing could already have emptied the file
        // even though nothing was written.
        EXPECT_EQ(ReadWithStdio(path), "original");
    }
    ZRAutoRef<ZRStreamRef> reader;
    // The mode forbids changes only, so reading the same file still works.
    EXPECT_TRUE(ZRSFileCreateStream(name.Get(), kZRSFileOpenModeRead, reader.Out()));
}

}  // namespace
