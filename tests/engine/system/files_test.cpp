// Paths, files and folders, listings, aliases, standard folders and whole-file loads and saves
// of the system object, checked against the file system itself.
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <string>

#include "engine/system/system_fixture.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/string.h"
#include "support/allocation_faults.h"
#include "system/system.h"
#include "system/whole_files.h"

namespace {

// Compares what the system calls answer with what is really on disk, for paths, folders, listings,
// aliases, standard folders and whole files. Files are set up and read back through the fixture's
// own helpers or the standard library, so a call is not checked merely against itself. Answers
// come back through out parameters and are compared as native text, and reasons for failure are
// read from the harness's result. Environment variables, the umask and ZRsecuremode belong to the
// process, so what a test sets there lasts until something undoes it.
std::string Resolve(ZRStringRef path)
{
    ZRAutoRef<ZRStringRef> out;
    EXPECT_TRUE(ZRSystemResolvePath(path, out.Out()));
    return ScriptHarness::Text(out.Get());
}

}  // namespace

TEST_F(SystemTest, ResolvePath)
{
    struct Case { const char* path; std::string expected; };
    // The paths are worked out as text: neither "sub" nor "c" is created here, yet ".." removes
    // the part before it and "." disappears. An empty path is the current folder, and a backslash
    // is an ordinary character of a name, not a separator.
    const Case kCases[] = {
        {"", Folder()},
        {"a.txt", Folder() + "/a.txt"},
        {"sub/../b.txt", Folder() + "/b.txt"},
        {"./c", Folder() + "/c"},
        {"/etc/./passwd", "/etc/passwd"},
        {"/x/y/../z", "/x/z"},
        {"back\\slash", Folder() + "/back\\slash"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Resolve(Str(c.path)), c.expected);
    }
}

TEST_F(SystemTest, FileAndFolderOperations)
{
    WriteBytes("f.txt", "abc");
    EXPECT_TRUE(ZRSystemCreateFolder(Str("d")));
    EXPECT_FALSE(ZRSystemCreateFolder(Str("d")));
    // One level is created at a time, so a missing parent makes the call fail instead of being
    // created along the way.
    EXPECT_FALSE(ZRSystemCreateFolder(Str("missing/d")));

    struct Exists { const char* path; bool isFile; bool expected; };
    // The flag asks for one kind, so a file is not found as a folder nor a folder as a file. A
    // trailing slash is accepted after a folder but not after a file, and an empty name is
    // neither.
    const Exists kExists[] = {
        {"f.txt", true, true}, {"f.txt", false, false}, {"d", false, true},  {"d/", false, true},
        {"d", true, false},    {"", true, false},       {"", false, false},  {"nothing", true, false},
        {"f.txt/", true, false},
    };
    for (const Exists& c : kExists) {
        SCOPED_TRACE(std::string(c.path) + (c.isFile ? " file" : " folder"));
        EXPECT_EQ(ZRSystemFileExists(Str(c.path), c.isFile), c.expected);
    }

    // Renaming into another folder moves the file. That also leaves "d" with something in it,
    // which the refused folder deletion below relies on.
    EXPECT_TRUE(ZRSystemRenameFile(Str("f.txt"), Str("d/g.txt")));
    EXPECT_EQ(ReadBytes("d/g.txt"), "abc");
    EXPECT_FALSE(ZRSystemDeleteFolder(Str("d"))) << "not empty";
    EXPECT_TRUE(ZRSystemDeleteFile(Str("d/g.txt")));
    EXPECT_FALSE(ZRSystemDeleteFile(Str("d/g.txt")));
    EXPECT_FALSE(ZRSystemDeleteFile(Str("d"))) << "a folder is not a file";
    EXPECT_TRUE(ZRSystemDeleteFolder(Str("d")));
    EXPECT_FALSE(std::filesystem::exists(PathOf("d")));

    WriteBytes("ro.txt", "keep");
    EXPECT_TRUE(ZRSystemSetFilePermissions(Str("ro.txt"), 0444));
    EXPECT_TRUE(ZRSystemIsNotWritable(Str("ro.txt")));
    // On POSIX systems deleting a file depends on the permissions of its folder, not its own, so a
    // bare unlink would normally succeed here. The refusal has to come from a check the call makes
    // itself.
    EXPECT_FALSE(ZRSystemDeleteFile(Str("ro.txt")));
    WriteBytes("other.txt", "x");
    EXPECT_FALSE(ZRSystemRenameFile(Str("other.txt"), Str("ro.txt"))) << "a read-only file is not replaced";
    EXPECT_EQ(ReadBytes("ro.txt"), "keep");
    WriteBytes("taken.txt", "mine");
    // The system's rename replaces an existing file without a word, so this too is a rule of the
    // call. The contents of both files are read below to show that neither was touched.
    EXPECT_FALSE(ZRSystemRenameFile(Str("other.txt"), Str("taken.txt"))) << "no file is replaced";
    // The target exists here as well, but it is the same file under another spelling, so the rule
    // against replacing must compare the files and not just ask whether the name is taken.
    EXPECT_TRUE(ZRSystemRenameFile(Str("taken.txt"), Str("./taken.txt"))) << "a name given itself";
    EXPECT_EQ(ReadBytes("taken.txt"), "mine");
    EXPECT_EQ(ReadBytes("other.txt"), "x");
    EXPECT_TRUE(ZRSystemCreateFolder(Str("e1")));
    EXPECT_TRUE(ZRSystemCreateFolder(Str("e2")));
    // The system's rename would accept an empty folder as its target, which is why both folders
    // are left empty for this check.
    EXPECT_FALSE(ZRSystemRenameFile(Str("e1"), Str("e2"))) << "no folder is replaced, empty or not";
    EXPECT_TRUE(ZRSystemFileExists(Str("e1"), false));
    EXPECT_TRUE(ZRSystemSetFilePermissions(Str("ro.txt"), 0644));
    EXPECT_FALSE(ZRSystemIsNotWritable(Str("ro.txt")));
}

TEST_F(SystemTest, CurrentFolderAndUmask)
{
    ASSERT_TRUE(ZRSystemCreateFolder(Str("inner")));
    // The change affects the whole process, so from here on relative names are looked up in
    // "inner".
    EXPECT_TRUE(ZRSystemSetCurrentFolder(Str("inner")));
    ZRAutoRef<ZRStringRef> current;
    ASSERT_TRUE(ZRSystemGetCurrentFolder(current.Out()));
    EXPECT_EQ(Text(current.Get()), PathOf("inner"));
    EXPECT_FALSE(ZRSystemSetCurrentFolder(Str("nowhere")));
    EXPECT_NE(ZRSystemGetErrno(), 0);

    // The system can report the mask only by setting a new one, so reading it means setting it
    // twice. The second read below would show a different value if the first had not put the mask
    // back.
    uint32_t previous = ZRSystemGetUmask();
    ZRSystemSetUmask(027);
    EXPECT_EQ(ZRSystemGetUmask(), 027u);
    EXPECT_EQ(ZRSystemGetUmask(), 027u) << "reading the mask leaves it";
    // The mask would otherwise keep shaping the permissions of files made by later tests in the
    // same process.
    ZRSystemSetUmask(previous);
}

TEST_F(SystemTest, Listings)
{
    ASSERT_TRUE(ZRSystemCreateFolder(Str("empty")));
    ZRAutoRef<ZRStringRef> out;
    // The flags are, in order: files (true) or folders (false), detailed lines or plain names, and
    // whether detailed names are encoded from UTF-8 or from native text.
    ASSERT_TRUE(ZRSystemListFolderEntries(Str("empty"), false, false, true, out.Out()));
    // The parent folder is listed even when there is nothing else, while "." is not. The file list
    // of the same folder is empty text and still a success.
    EXPECT_EQ(Text(out.Get()), "..");
    ASSERT_TRUE(ZRSystemListFolderEntries(Str("empty"), true, false, true, out.Out()));
    EXPECT_EQ(Text(out.Get()), "");
    EXPECT_FALSE(ZRSystemListFolderEntries(Str("absent"), true, false, true, out.Out()));

    WriteBytes("b.txt", "1");
    WriteBytes("a b.txt", "0123456789");
    ASSERT_TRUE(ZRSystemCreateFolder(Str("sub")));
    // A null folder means the current one. The order of names comes from the file system, so both
    // orders are accepted here; in the folder list ".." must still come first.
    ASSERT_TRUE(ZRSystemListFolderEntries(nullptr, true, false, true, out.Out()));
    std::string files = Text(out.Get());
    EXPECT_TRUE(files == "a b.txt\nb.txt" || files == "b.txt\na b.txt") << files;
    ASSERT_TRUE(ZRSystemListFolderEntries(nullptr, false, false, true, out.Out()));
    std::string folders = Text(out.Get());
    EXPECT_TRUE(folders == "..\nempty\nsub" || folders == "..\nsub\nempty") << folders;

    // The detailed line of a read-only file of ten bytes.
    ASSERT_EQ(chmod(PathOf("a b.txt").c_str(), 0444), 0);
    // utimbuf takes the access time first and the modification time second. The detailed line has
    // them the other way round, so 1200000000, the modification time, comes before 1000000000.
    utimbuf times{1000000000, 1200000000};
    ASSERT_EQ(utime(PathOf("a b.txt").c_str(), &times), 0);
    // With this file gone the listing is a single line, so its start and end can be checked by
    // position.
    std::filesystem::remove(PathOf("b.txt"));
    ASSERT_TRUE(ZRSystemListFolderEntries(nullptr, true, true, true, out.Out()));
    std::string line = Text(out.Get());
    struct stat info;
    ASSERT_EQ(stat(PathOf("a b.txt").c_str(), &info), 0);
    const std::string tail = ",1200000000,1000000000,,,,555,";
    // Without this check a line shorter than the tail would make the subtraction below wrap round
    // to a huge position, and substr would throw.
    ASSERT_GT(line.size(), tail.size());
    // The space in the name is written as "+", and the size of ten bytes follows. The part between
    // this start and the tail is not compared.
    EXPECT_EQ(line.substr(0, 11), "a+b.txt,10,");
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
}

TEST_F(SystemTest, DetailedNamesAreEncoded)
{
    // The percent sign and the comma are in the name because both have a meaning in a detailed
    // line: the comma separates fields and the percent sign starts an encoded byte. They must come
    // out as %2C and %25.
    WriteBytes("\xC3\xA9t\xC3\xA9%,.txt", "");
    ZRAutoRef<ZRStringRef> out;
    ASSERT_TRUE(ZRSystemListFolderEntries(nullptr, true, true, true, out.Out()));
    EXPECT_EQ(Text(out.Get()).substr(0, 25), "%C3%A9t%C3%A9%25%2C.txt,0");
    ASSERT_TRUE(ZRSystemListFolderEntries(nullptr, true, true, false, out.Out()));
    // With the last flag false the name is encoded from native text, where "é" is the single byte
    // E9 and not the UTF-8 pair C3 A9.
    EXPECT_EQ(Text(out.Get()).substr(0, 19), "%E9t%E9%25%2C.txt,0");
}

// A name holding a line feed would read as two names in the plain list, one of them maybe another
// file's: only the detailed line, which encodes it, tells of it.
TEST_F(SystemTest, NamesHoldingALineFeed)
{
    WriteBytes("kept.txt", "");
    // Listed plainly, this name would read as "x" and a second "kept.txt", so the expected plain
    // list holds that name once.
    WriteBytes("x\nkept.txt", "");
    ASSERT_TRUE(ZRSystemCreateFolder(Str("d\ne")));
    ZRAutoRef<ZRStringRef> out;
    ASSERT_TRUE(ZRSystemListFolderEntries(nullptr, true, false, true, out.Out()));
    EXPECT_EQ(Text(out.Get()), "kept.txt");
    ASSERT_TRUE(ZRSystemListFolderEntries(nullptr, false, false, true, out.Out()));
    EXPECT_EQ(Text(out.Get()), "..");
    ASSERT_TRUE(ZRSystemListFolderEntries(nullptr, true, true, true, out.Out()));
    std::string detailed = Text(out.Get());
    // The line feed is encoded as the pair %0D%0A, so the name stays on one line. The search is
    // not tied to the start of the text because the two files may come in either order.
    EXPECT_NE(detailed.find("x%0D%0Akept.txt,0,"), std::string::npos) << detailed;
    ASSERT_TRUE(ZRSystemListFolderEntries(nullptr, false, true, true, out.Out()));
    detailed = Text(out.Get());
    // The leading line feed ties the match to the start of a line, which works because ".." comes
    // before this folder in the list.
    EXPECT_NE(detailed.find("\nd%0D%0Ae,"), std::string::npos) << detailed;
}

TEST_F(SystemTest, Aliases)
{
    WriteBytes("target.txt", "t");
    EXPECT_TRUE(ZRSystemCreateAlias(Str("target.txt"), Str("link")));
    // An alias whose target is gone is listed among the files, as the name it is.
    EXPECT_TRUE(ZRSystemCreateAlias(Str("gone.txt"), Str("dangling")));
    ZRAutoRef<ZRStringRef> listed;
    ASSERT_TRUE(ZRSystemListFolderEntries(nullptr, true, false, true, listed.Out()));
    // A line feed is added at both ends so that the searches match whole lines, even for the first
    // and the last name.
    std::string names = "\n" + Text(listed.Get()) + "\n";
    EXPECT_NE(names.find("\ndangling\n"), std::string::npos) << names;
    EXPECT_NE(names.find("\nlink\n"), std::string::npos) << names;
    ASSERT_TRUE(ZRSystemListFolderEntries(nullptr, true, true, true, listed.Out()));
    EXPECT_NE(Text(listed.Get()).find("dangling,"), std::string::npos) << Text(listed.Get());
    ASSERT_TRUE(ZRSystemListFolderEntries(nullptr, false, false, true, listed.Out()));
    EXPECT_EQ(Text(listed.Get()), "..");

    ZRAutoRef<ZRStringRef> out;
    ASSERT_TRUE(ZRSystemResolveAlias(Str("link"), out.Out()));
    // The alias was made with a relative target, but resolving it gives the full path.
    EXPECT_EQ(Text(out.Get()), PathOf("target.txt"));
    EXPECT_FALSE(ZRSystemCreateAlias(Str("target.txt"), Str("link")));

    // The result is cleared first, so that the text read below can only come from this failed
    // call. An ordinary file is not treated as an alias to itself.
    m_harness->ClearErrors();
    EXPECT_FALSE(ZRSystemResolveAlias(Str("target.txt"), out.Out()));
    EXPECT_EQ(m_harness->Result(), "can't get");
}

TEST_F(SystemTest, StandardFolders)
{
    // The variables point the lookup into the test's folder: XDG_CONFIG_HOME is where
    // user-dirs.dirs is read, and TMPDIR carries a trailing slash that the answer must not have.
    // The home folder is just a name here, and the answers are built from it as text.
    setenv("TMPDIR", (Folder() + "/").c_str(), 1);
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", Folder().c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    // Only the desktop is named, with $HOME to be filled in, so "documents" has to fall back to
    // its usual name under the home folder.
    WriteBytes("user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    struct Case { const char* name; std::string expected; };
    // Names are matched without regard to case, and some folders can also be asked for by number:
    // "5" answers as "documents" does and "0" as "desktop". A name or number with no folder, or a
    // number with something after it such as "5x", gives empty text and still succeeds.
    const Case kCases[] = {
        {"temporary", Folder()},
        {"TEMPORARY", Folder()},
        {"home", "/home/someone"},
        {"desktop", "/home/someone/Schreibtisch"},
        {"documents", "/home/someone/Documents"},
        {"support", "/home/someone/.local/share"},
        {"fonts", "/usr/share/fonts"},
        {"Start", "/home/someone/.local/share/applications"},
        {"system", ""},
        {"5", "/home/someone/Documents"},
        {"0", "/home/someone/Schreibtisch"},
        {"40", "/home/someone"},
        {"26", "/home/someone/.local/share"},
        {"20", "/usr/share/fonts"},
        {"11", "/home/someone/.local/share/applications"},
        {"36", ""},
        {"5x", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRAutoRef<ZRStringRef> out;
        ASSERT_TRUE(ZRSystemGetStandardFolder(Str(c.name), out.Out()));
        EXPECT_EQ(Text(out.Get()), c.expected);
    }

    // Folders named with trailing slashes answer without them, and without doubled slashes.
    struct Environment {
        const char* home;
        const char* data;
        const char* temporary;
    };
    struct SlashCase {
        Environment environment;
        const char* name;
        const char* expected;
    };
    // The slash is removed from the end of a folder but kept when it is the whole path:
    // "/var/tmp//" gives "/var/tmp", while "/" stays "/". Joining to a home of "/" must give
    // "/Documents" and not "//Documents". The desktop name still comes from the user-dirs.dirs
    // written above.
    const SlashCase kSlashCases[] = {
        {{"/home/someone/", nullptr, "/var/tmp//"}, "home", "/home/someone"},
        {{"/home/someone/", nullptr, "/var/tmp//"}, "desktop", "/home/someone/Schreibtisch"},
        {{"/home/someone/", nullptr, "/var/tmp//"}, "documents", "/home/someone/Documents"},
        {{"/home/someone/", nullptr, "/var/tmp//"}, "support", "/home/someone/.local/share"},
        {{"/home/someone/", nullptr, "/var/tmp//"}, "temporary", "/var/tmp"},
        {{"/home/someone", "/data/", "/"}, "start", "/data/applications"},
        {{"/home/someone", "/data/", "/"}, "support", "/data"},
        {{"/home/someone", "/data/", "/"}, "temporary", "/"},
        {{"/", nullptr, "/tmp"}, "home", "/"},
        {{"/", nullptr, "/tmp"}, "documents", "/Documents"},
        {{"/", nullptr, "/tmp"}, "desktop", "/Schreibtisch"},
    };
    for (const SlashCase& c : kSlashCases) {
        SCOPED_TRACE(testing::Message() << c.name << " with HOME " << c.environment.home);
        setenv("HOME", c.environment.home, 1);
        setenv("TMPDIR", c.environment.temporary, 1);
        // Without XDG_DATA_HOME the data folder falls back to .local/share under the home folder,
        // so a value from an earlier case must be removed and not merely skipped.
        if (c.environment.data != nullptr)
            setenv("XDG_DATA_HOME", c.environment.data, 1);
        else
            unsetenv("XDG_DATA_HOME");
        ZRAutoRef<ZRStringRef> out;
        ASSERT_TRUE(ZRSystemGetStandardFolder(Str(c.name), out.Out()));
        EXPECT_EQ(Text(out.Get()), c.expected);
    }
    unsetenv("XDG_DATA_HOME");
    // The cases above moved the temporary folder elsewhere; it is pointed back so that the files
    // created next land in the test's folder.
    setenv("TMPDIR", (Folder() + "/").c_str(), 1);

    ZRAutoRef<ZRStringRef> first, second;
    ASSERT_TRUE(ZRSystemGetTemporaryFileName(first.Out()));
    ASSERT_TRUE(ZRSystemGetTemporaryFileName(second.Out()));
    EXPECT_NE(Text(first.Get()), Text(second.Get()));
    EXPECT_EQ(Text(first.Get()).rfind(Folder() + "/tmp", 0), 0u) << Text(first.Get());
    EXPECT_TRUE(std::filesystem::is_regular_file(Text(first.Get()))) << "the name is taken by a new file";
    unsetenv("TMPDIR");
    unsetenv("XDG_CONFIG_HOME");
}

// Each allocation failing in turn, a standard folder is its answer or out-of-memory, never a path
// made with a piece missing. The string pool is drained before each run so that strings, the
// literal tails among them when they are first made, come from the allocator and can fail.
TEST_F(SystemTest, StandardFoldersWhenMemoryRunsOut)
{
    setenv("HOME", "/home/someone", 1);
    setenv("XDG_CONFIG_HOME", Folder().c_str(), 1);
    setenv("XDG_DATA_HOME", "/data", 1);
    setenv("TMPDIR", "/var/tmp/", 1);
    struct Case {
        const char* name;
        const char* expected;
    };
    // The test writes no user-dirs.dirs, so the desktop here has its default name, unlike in the
    // test above.
    const Case kCases[] = {
        {"documents", "/home/someone/Documents"},
        {"desktop", "/home/someone/Desktop"},
        {"start", "/data/applications"},
        {"11", "/data/applications"},
        {"temporary", "/var/tmp"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRStringRef name = Str(c.name);
        // Each round makes a later allocation fail, and the loop ends at the first round that
        // succeeds. If the call made three allocations and needed them all, rounds 1 to 3 would
        // report out-of-memory and round 4 would give the path.
        for (uint64_t nth = 1;; ++nth) {
            SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
            // The drained strings are held until the end of the round, because releasing them
            // earlier would refill the pool and let the call get by without the allocator.
            auto held = DrainPool(kZRValueTypeCodeString, [] {
                ZRStringRef string = nullptr;
                EXPECT_TRUE(ZRStringCreateMutable(0, &string));
                return string;
            });
            ZRAutoRef<ZRStringRef> out;
            ZRTestingFailAllocation(nth);
            const bool found = ZRSystemGetStandardFolder(name, out.Out());
            // The fault is switched off straight after the call, so the checks and their messages
            // can allocate freely.
            ZRTestingFailAllocation(0);
            if (found) {
                EXPECT_EQ(Text(out.Get()), c.expected);
                EXPECT_FALSE(ZRErrorIsPending());
                break;
            }
            ZRAutoRef<ZRErrorRef> error;
            // Catching the error also takes it off the pending state, so the next round starts
            // without one.
            ASSERT_TRUE(ZRErrorCatch(error.Out()));
            EXPECT_EQ(ZRValueGetTypeInfo(error.Get()), kZROutOfMemoryErrorTypeInfo);
            // Keeps the loop finite should the call go on failing however late the fault comes.
            ASSERT_LT(nth, 1000u);
        }
    }
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("TMPDIR");
}

TEST_F(SystemTest, StandardFoldersWithNamesThatAreNotUTF8)
{
    // A Latin-1 "é" in the folder names: each folder found must be one that exists.
    const std::string home = Folder() + "/h\xE9";
    // The byte E9 followed by a slash or the end of the name is not valid UTF-8, so a conversion
    // that assumed UTF-8 would lose it. Both levels are created on disk so that the check below
    // can find them.
    std::filesystem::create_directories(home + "/Bureau \xE9");
    setenv("HOME", home.c_str(), 1);
    setenv("TMPDIR", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", Folder().c_str(), 1);
    WriteBytes("user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau \xE9\"\n");
    for (const char* name : {"home", "temporary", "desktop"}) {
        SCOPED_TRACE(name);
        ZRAutoRef<ZRStringRef> out;
        ASSERT_TRUE(ZRSystemGetStandardFolder(Str(name), out.Out()));
        // The answer goes back into another system call, so the check passes only if the name
        // turns back into the same bytes it was read from.
        EXPECT_TRUE(ZRSystemFileExists(out.Get(), false));
    }
    ZRAutoRef<ZRStringRef> temporary;
    ASSERT_TRUE(ZRSystemGetTemporaryFileName(temporary.Out()));
    EXPECT_TRUE(ZRSystemFileExists(temporary.Get(), true));
    unsetenv("TMPDIR");
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SystemTest, WholeFileLoads)
{
    struct Case { const char* name; std::string bytes; std::string text; };
    // The UTF-16 literal is split after \xFE because the "a" would otherwise be read as part of
    // the hex escape, and its length is given because it holds zero bytes. The euro sign, E2 82 AC
    // in UTF-8, is expected as byte 80 in Windows-1252. CR LF, a lone CR and a lone LF all load as
    // one LF.
    const Case kCases[] = {
        {"utf16le", std::string("\xFF\xFE" "a\0\xE9\0\r\0\n\0b\0", 12), "a\xE9\nb"},
        {"utf8", "\xEF\xBB\xBFz\xE2\x82\xAC", "z\x80"},
        {"windows-1252", "\x80\xE9", "\x80\xE9"},
        {"line endings", "1\r\n2\r3\n4", "1\n2\n3\n4"},
        {"empty", "", ""},
    };
    // Texts compare in Windows-1252, as scripts see them.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteBytes("in.txt", c.bytes);
        ZRAutoRef<ZRStringRef> text;
        m_harness->ClearErrors();
        ASSERT_TRUE(ZRSystemLoadTextFile(Str("in.txt"), text.Out()));
        EXPECT_EQ(Text(text.Get()), c.text);
        EXPECT_EQ(m_harness->Result(), "");
    }
    // A file that claims no size holds text all the same.
    ZRAutoRef<ZRStringRef> status;
    // The system reports a size of 0 for this file, so the loader must read until the end of the
    // data and not trust the size.
    ASSERT_TRUE(ZRSystemLoadTextFile(Str("/proc/self/status"), status.Out()));
    EXPECT_EQ(Text(status.Get()).rfind("Name:", 0), 0u) << Text(status.Get());
    ZRAutoRef<ZRStringRef> text;
    EXPECT_FALSE(ZRSystemLoadTextFile(Str("absent.txt"), text.Out()));
    EXPECT_EQ(m_harness->Result(), "can't open file");
}

TEST_F(SystemTest, WholeFileSaves)
{
    // A lone LF, a CR LF and a lone CR are each saved as one CR LF, so the pair that is already
    // complete is not doubled. With no encoding given, "é" is written as the single byte E9.
    ASSERT_TRUE(ZRSystemSaveTextFile(Str("out.txt"), Str("a\nb\r\nc\r\xC3\xA9")));
    EXPECT_EQ(ReadBytes("out.txt"), "a\r\nb\r\nc\r\n\xE9");

    std::string all;
    // All 256 values are used so that zero bytes, CR and LF are included; a binary save that
    // treated its data as text would change them.
    for (int byte = 0; byte < 256; byte++)
        all.push_back(char(byte));
    ZRAutoRef<ZRDataRef> data, back;
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(all.data()), 256, data.Out()));
    ASSERT_TRUE(ZRSystemSaveBinaryFile(Str("bytes.bin"), data.Get()));
    EXPECT_EQ(ReadBytes("bytes.bin"), all);
    ASSERT_TRUE(ZRSystemLoadBinaryFile(Str("bytes.bin"), back.Out()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(back.Get())), ZRDataGetLength(back.Get())), all);

    EXPECT_FALSE(ZRSystemSaveTextFile(Str("no/such/folder.txt"), Str("x")));
    EXPECT_EQ(m_harness->Result(), "can't open file");
}

TEST_F(SystemTest, WholeFileSavesKeepTheLoadedEncoding)
{
    // Each file loads and saves back byte for byte, mark and all (its line ending is CR LF already).
    struct Case { const char* name; std::string bytes; ZRTextEncoding encoding; };
    // The UTF-32 little-endian mark FF FE 00 00 starts with the UTF-16 one, so the longer mark
    // must be recognized first. The UTF-32 cases hold U+1F600, which lies above FFFF, and the file
    // without a mark is reported as native.
    const Case kCases[] = {
        {"utf8", "\xEF\xBB\xBF\xCE\xB1\r\n\xE2\x82\xAC", kZRTextEncodingUTF8},
        {"utf16le", std::string("\xFF\xFE\xB1\x03\r\0\n\0", 8), kZRTextEncodingUTF16LE},
        {"utf16be", std::string("\xFE\xFF\x03\xB1\0\r\0\n", 8), kZRTextEncodingUTF16BE},
        {"utf32le", std::string("\xFF\xFE\0\0\x00\xF6\x01\0", 8), kZRTextEncodingUTF32LE},
        {"utf32be", std::string("\0\0\xFE\xFF\0\x01\xF6\x00", 8), kZRTextEncodingUTF32BE},
        {"windows-1252", "\x80\r\n\xE9", kZRTextEncodingNative},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteBytes("in.txt", c.bytes);
        ZRAutoRef<ZRStringRef> text;
        // Starts from a value that none of the cases expects, so a load that failed to set it
        // would be noticed.
        ZRTextEncoding encoding = kZRTextEncodingBinary;
        ASSERT_TRUE(ZRSystemLoadTextFile(Str("in.txt"), text.Out(), &encoding));
        EXPECT_EQ(encoding, c.encoding);
        // Loading has turned CR LF into LF, so to match the original bytes the save must put back
        // the CR as well as the mark that belongs to the encoding.
        ASSERT_TRUE(ZRSystemSaveTextFile(Str("in.txt"), text.Get(), encoding));
        EXPECT_EQ(ReadBytes("in.txt"), c.bytes);
    }
}

TEST_F(SystemTest, WholeFilesWithDiskForbidden)
{
    WriteBytes("kept.txt", "old");
    // The setting is a bit mask indexed by category number, so this forbids disk access and leaves
    // the other categories alone.
    ZRsecuremode = 1u << kZRSecurityCategoryDisk;
    ZRAutoRef<ZRStringRef> text;
    ZRAutoRef<ZRDataRef> data;
    ZRAutoRef<ZRDataRef> bytes;
    ASSERT_TRUE(ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>("new"), 3, bytes.Out()));
    EXPECT_FALSE(ZRSystemLoadTextFile(Str("kept.txt"), text.Out()));
    EXPECT_EQ(m_harness->Result(), "can't open file");
    EXPECT_FALSE(ZRSystemLoadBinaryFile(Str("kept.txt"), data.Out()));
    EXPECT_EQ(m_harness->Result(), "can't open file");
    EXPECT_FALSE(ZRSystemSaveTextFile(Str("kept.txt"), Str("new")));
    EXPECT_FALSE(ZRSystemSaveBinaryFile(Str("kept.txt"), bytes.Get()));
    EXPECT_EQ(m_harness->Result(), "can't open file");
    // Read through the fixture's helper, which shows that neither refused save emptied or changed
    // the file.
    EXPECT_EQ(ReadBytes("kept.txt"), "old");
    // The ban is lifted before the last check, so the "not supported" that follows is the call's
    // own answer and not an effect of the ban.
    ZRsecuremode = 0;

    ZRSystemLoadResourceFile(Str("kept.txt"));
    EXPECT_EQ(m_harness->Result(), "not supported");
}
