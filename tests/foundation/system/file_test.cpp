// File types and paths: the absolute-path test, paths no file name can hold, the current folder.
#include <cerrno>
#include <cstring>

#include "foundation/proper_list.h"
#include "foundation/system_file.h"
#include "system_test_support.h"

namespace {

using namespace system_test;
namespace fs = std::filesystem;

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

TEST(SystemFile, InvalidPathsRaiseInvalidPathError)
{
    using Operation = bool (*)(ZRStringRef);
    const Operation operations[] = {
        [](ZRStringRef p) { ZRSFileType type; return ZRSFileGetType(p, true, &type); },
        ZRSFileDelete,
        ZRSFileCreateDirectory,
        ZRSFileDeleteDirectory,
        [](ZRStringRef p) { ZRAutoRef<ZRProperListRef> list; return ZRSFileGetDirectoryEntries(p, list.Out()); },
        [](ZRStringRef p) { ZRAutoRef<ZRStreamRef> s; return ZRSFileCreateStream(p, kZRSFileOpenModeRead, s.Out()); },
        ZRSFilePathIsAbsolute,
    };
    const std::u16string cases[] = {u"", std::u16string(u"a\0b", 3), u"dir/\xD800x"};
    for (const std::u16string& units : cases) {
        ZRAutoRef<ZRStringRef> path;
        ASSERT_TRUE(ZRStringCreateWithChars(units.data(), uint32_t(units.size()), path.Out()));
        for (size_t i = 0; i < std::size(operations); ++i) {
            SCOPED_TRACE(testing::Message() << "path of length " << units.size() << ", operation " << i);
            EXPECT_FALSE(operations[i](path.Get()));
            CaughtError error;
            EXPECT_TRUE(error.IsOfType(kZRSFileInvalidPathErrorTypeInfo));
            EXPECT_EQ(error.Message().rfind("No valid native path representation for path '", 0), 0u);
            ZRValueRef reported = error.InfoValue("path");
            EXPECT_TRUE(reported != nullptr && ZRValueIsEqualTo(reported, path.Get()));
        }
    }
}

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
        EXPECT_FALSE(ZRErrorIsPending());
    }
}

TEST(SystemFile, CurrentDirectory)
{
    ZRAutoRef<ZRStringRef> current;
    ASSERT_TRUE(ZRSFileGetCurrentDirectory(current.Out()));
    EXPECT_EQ(Utf8(current.Get()), fs::current_path().string());
}

}  // namespace
