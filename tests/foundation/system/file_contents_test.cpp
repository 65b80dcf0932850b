// Whole-file reads and safe writes, checked against what the shell's own tools see.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/data.h"
#include "foundation/system_file.h"
#include "system_test_support.h"

namespace {

using namespace system_test;
namespace fs = std::filesystem;

// Writes and reads whole files in scratch folders and checks the outcome with stdio, `cmp`, stat
// and folder listings, so that a fault shared by the library's reader and writer cannot hide.
// PatternBytes supplies repeatable contents for the larger cases. Beyond the bytes, the tests hold
// safe writes to one promise: the target has either its old contents or the complete new ones, and
// no temporary file stays in its folder. The piecewise calls follow the order create, write, then
// commit or discard, and the last test repeats these paths with allocations made to fail.
std::string PatternBytes(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = char((i * 2654435761u) >> 13);
    return bytes;
}

TEST(SystemFileContents, RoundTripMatchesCmp)
{
    ScratchFolder folder;
    // The sizes run from an empty file to 3 << 20, which is 3145728 bytes. From the second pass
    // on, ours.bin already exists, so the write also replaces a file.
    for (size_t size : {size_t(0), size_t(1), size_t(4096), size_t(65537), size_t(3 << 20)}) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        std::string bytes = PatternBytes(size);
        std::string ours = folder / "ours.bin", reference = folder / "reference.bin";
        WriteWithStdio(reference, bytes);
        ASSERT_TRUE(ZRSFileSetContents(Text(ours).Get(), Data(bytes).Get()));
        // `cmp -s` prints nothing and exits with 0 only when the files are identical.
        EXPECT_EQ(std::system(("cmp -s " + ShellQuote(ours) + " " + ShellQuote(reference)).c_str()), 0);
        ZRAutoRef<ZRDataRef> read;
        // The read takes the file written by stdio, so it does not depend on ZRSFileSetContents
        // being right.
        ASSERT_TRUE(ZRSFileGetContents(Text(reference).Get(), read.Out()));
        EXPECT_TRUE(Bytes(read.Get()) == bytes);
    }
    // Only the two files remain: no temporary file is left behind.
    EXPECT_EQ(Entries(folder.Path()), (std::set<std::string>{"ours.bin", "reference.bin"}));
}

TEST(SystemFileContents, ReadsFilesWithoutASize)
{
    // The kernel reports no size for its own files; the whole text is read all the same.
    ZRAutoRef<ZRDataRef> read;
    ASSERT_TRUE(ZRSFileGetContents(Text("/proc/self/status").Get(), read.Out()));
    // Finding the field name is enough, because the rest of the text differs from one process to
    // the next.
    EXPECT_NE(Bytes(read.Get()).find("Name:"), std::string::npos);
}

// A failed read reports the same failure in several forms: the message for people, and the path,
// errno text and errno number as separate entries. The output reference stays null.
TEST(SystemFileContents, MissingFileRaisesWithErrnoText)
{
    ScratchFolder folder;
    std::string path = folder / "absent.txt";
    ZRAutoRef<ZRDataRef> read;
    EXPECT_FALSE(ZRSFileGetContents(Text(path).Get(), read.Out()));
    CaughtError error;
    EXPECT_TRUE(error.IsOfType(kZRSFileIOErrorTypeInfo));
    EXPECT_EQ(error.Message(), "Failed to open file '" + path + "': No such file or directory");
    EXPECT_EQ(error.Info("path"), path);
    EXPECT_EQ(error.Info("description"), std::strerror(ENOENT));
    EXPECT_EQ(error.Info("error_code"), std::to_string(ENOENT));
    EXPECT_EQ(read.Get(), nullptr);
}

TEST(SystemFileContents, FolderIsNotReadAsFile)
{
    ScratchFolder folder;
    ZRAutoRef<ZRDataRef> read;
    EXPECT_FALSE(ZRSFileGetContents(Text(folder.Path()).Get(), read.Out()));
    CaughtError error;
    // POSIX lets a folder be opened for reading and refuses only the read itself, so the message
    // speaks of reading and not of opening.
    EXPECT_EQ(error.Message(), "Failed to read from file '" + folder.Path() + "': " + std::strerror(EISDIR));
}

// Each row makes the safe write fail at a different point, then checks that the folder's entries
// and any original contents are as they were before the call.
TEST(SystemFileContents, SafeWriteFailureLeavesTargetAndNoTemporary)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each receives
        // the scratch folder of its own row.
        std::string (*prepare)(const ScratchFolder&);  // returns the target
        const char* messageStart;
        int errnoValue;
    };
    const Case cases[] = {
        {"missing folder", [](const ScratchFolder& f) { return f / "missing/target.txt"; },
         "Failed to create temporary file for '", ENOENT},
        {"target is a folder",
         [](const ScratchFolder& f) {
             fs::create_directory(f / "target");
             // The file inside lets the comparison of entries start from a folder that is not
             // empty.
             WriteWithStdio(f / "target/inside", "x");
             return f / "target";
         },
         "Failed to rename file '", EISDIR},
        {"read-only target",
         [](const ScratchFolder& f) {
             WriteWithStdio(f / "target.txt", "original");
             // A rename depends on the permissions of the folder, not on the mode of the file
             // being replaced, so EACCES here has to come from an explicit check of the target.
             chmod((f / "target.txt").c_str(), 0444);
             return f / "target.txt";
         },
         "Failed to rename file '", EACCES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        std::string target = c.prepare(folder);
        // Taken after prepare and before the write, so that whatever differs later was caused by
        // the write.
        std::set<std::string> before = Entries(folder.Path());
        bool targetIsFile = fs::is_regular_file(target);
        // The first two rows have no regular file at the target, so there is nothing to read back
        // and the contents check below is skipped.
        std::string original = targetIsFile ? ReadWithStdio(target) : std::string();

        EXPECT_FALSE(ZRSFileSetContents(Text(target).Get(), Data("replacement").Get()));
        CaughtError error;
        EXPECT_TRUE(error.IsOfType(kZRSFileIOErrorTypeInfo));
        // Searching backwards from position 0 can match only at the start, so this tests a prefix;
        // the remainder of the message is not compared.
        EXPECT_EQ(error.Message().rfind(c.messageStart, 0), 0u) << error.Message();
        EXPECT_EQ(error.Info("error_code"), std::to_string(c.errnoValue));
        EXPECT_EQ(error.Info("path"), target);
        EXPECT_EQ(Entries(folder.Path()), before);
        if (targetIsFile) {
            EXPECT_EQ(ReadWithStdio(target), original);
        }
    }
}

// While a stream is open on the target, even for reading, a safe write is refused with EWOULDBLOCK
// instead of swapping the file under the stream.
TEST(SystemFileContents, SafeWriteRefusesTargetHeldByStream)
{
    ScratchFolder folder;
    std::string target = folder / "held.txt";
    WriteWithStdio(target, "original");
    ZRAutoRef<ZRStreamRef> stream;
    ASSERT_TRUE(ZRSFileCreateStream(Text(target).Get(), kZRSFileOpenModeRead, stream.Out()));
    EXPECT_FALSE(ZRSFileSetContents(Text(target).Get(), Data("replacement").Get()));
    CaughtError error;
    EXPECT_EQ(error.Info("error_code"), std::to_string(EWOULDBLOCK));
    EXPECT_EQ(ReadWithStdio(target), "original");
    EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"held.txt"});
    // Dropping the stream ends the hold. The same write then succeeds, which shows that the
    // refusal came from the stream alone.
    stream.Reset();
    EXPECT_TRUE(ZRSFileSetContents(Text(target).Get(), Data("replacement").Get()));
    EXPECT_EQ(ReadWithStdio(target), "replacement");
}

// A safe write puts a new file in the target's place, so the mode and a symbolic link would be
// lost unless they were carried over on purpose.
TEST(SystemFileContents, SafeWriteKeepsModeAndLinks)
{
    ScratchFolder folder;
    std::string target = folder / "kept.txt";
    WriteWithStdio(target, "old");
    chmod(target.c_str(), 0640);
    ASSERT_TRUE(ZRSFileSetContents(Text(target).Get(), Data("new").Get()));
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions with the set-id
    // and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    // The umask belongs to the whole process and decides the mode of a new file: 0666 without 022
    // is 0644. It is fixed for this one write and then put back.
    mode_t mask = umask(022);
    std::string fresh = folder / "fresh.txt";
    ASSERT_TRUE(ZRSFileSetContents(Text(fresh).Get(), Data("x").Get()));
    umask(mask);
    ASSERT_EQ(stat(fresh.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);

    // Writing through a link changes the linked file and keeps the link.
    std::string link = folder / "link.txt";
    fs::create_symlink(target, link);
    ASSERT_TRUE(ZRSFileSetContents(Text(link).Get(), Data("through link").Get()));
    // Had the link itself been replaced, it would now be a regular file and target would still
    // hold "new".
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWithStdio(target), "through link");
}

// A write in pieces replaces the target only when committed; discarded, nothing changes. A
// device cannot be replaced and is written in place; folders and read-only files are refused
// before the first piece.
TEST(SystemFileContents, PiecewiseWritesReplaceOnlyOnCommit)
{
    ScratchFolder folder;
    std::string target = folder / "target.txt";
    WriteWithStdio(target, "original");
    chmod(target.c_str(), 0640);
    // The discarded pass must come first, since both passes expect to find "original" while the
    // pieces are being written.
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "discarded");
        ZRSFileReplacement* replacement;
        ASSERT_TRUE(ZRSFileReplacementCreate(Text(target).Get(), &replacement));
        for (const char* piece : {"new ", "bytes"})
            ASSERT_TRUE(ZRSFileReplacementWrite(replacement, reinterpret_cast<const uint8_t*>(piece), strlen(piece)));
        // The pieces are not visible in the target before the commit.
        EXPECT_EQ(ReadWithStdio(target), "original");
        if (commit)
            ASSERT_TRUE(ZRSFileReplacementCommit(replacement));
        else
            ZRSFileReplacementDiscard(replacement);
        EXPECT_EQ(ReadWithStdio(target), commit ? "new bytes" : "original");
        // Neither ending leaves the temporary file behind.
        EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"target.txt"});
    }
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    ZRSFileReplacement* device;
    ASSERT_TRUE(ZRSFileReplacementCreate(Text("/dev/null").Get(), &device));
    ASSERT_TRUE(ZRSFileReplacementWrite(device, reinterpret_cast<const uint8_t*>("x"), 1));
    ASSERT_TRUE(ZRSFileReplacementCommit(device));
    ASSERT_EQ(stat("/dev/null", &status), 0);
    // A rename over the path would have left a regular file where the character device was.
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    WriteWithStdio(folder / "read-only.txt", "kept");
    chmod((folder / "read-only.txt").c_str(), 0444);
    for (const std::string& refused : {folder.Path(), folder / "read-only.txt"}) {
        SCOPED_TRACE(refused);
        // Starts as null so that the check below can tell that a refused create hands out nothing
        // to commit or discard.
        ZRSFileReplacement* replacement = nullptr;
        EXPECT_FALSE(ZRSFileReplacementCreate(Text(refused).Get(), &replacement));
        CaughtError error;
        EXPECT_TRUE(error.IsOfType(kZRSFileIOErrorTypeInfo));
        EXPECT_EQ(error.Info("path"), refused);
        EXPECT_EQ(replacement, nullptr);
    }
    EXPECT_EQ(Entries(folder.Path()), (std::set<std::string>{"target.txt", "read-only.txt"}));
}

// The new files of replacements killed part way go; those of writers still running, of other
// targets, and names only like them stay.
TEST(SystemFileContents, StaleReplacementsOfAKilledWriterGo)
{
    ScratchFolder folder;
    std::string target = folder / "stack.rev";
    WriteWithStdio(target, "original");
    // A process that has ended, and so cannot be writing: its id, reaped.
    pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    int ignored;
    // Until it is waited for, an ended child remains as a zombie whose id still counts as
    // existing. Reaping it makes the id that of no process.
    ASSERT_EQ(waitpid(gone, &ignored, 0), gone);
    // Eight hexadecimal digits and the terminating null.
    char goneDigits[9], liveDigits[9];
    snprintf(goneDigits, sizeof goneDigits, "%08x", unsigned(gone));
    // The parent stands for a writer that is still running and is not this process.
    snprintf(liveDigits, sizeof liveDigits, "%08x", unsigned(getppid()));
    // A temporary name is a dot, the target's name, a dot, the writer's process id in eight
    // hexadecimal digits, eight more digits and ".tmp". Process 4660 would give
    // ".stack.rev.000012340123abcd.tmp".
    const std::string stale = std::string(".stack.rev.") + goneDigits + "0123abcd.tmp";
    const std::string live = std::string(".stack.rev.") + liveDigits + "0123abcd.tmp";
    const std::string other = std::string(".other.rev.") + goneDigits + "0123abcd.tmp";
    const std::string unlike = std::string(".stack.rev.") + goneDigits + "0123abcd.tmp~";
    for (const std::string& name : {stale, live, other, unlike})
        WriteWithStdio(folder / name, "half written");
    // Of the four files only stale has this target's name, an ended writer and the exact form, so
    // it alone may go.
    ZRSFileReplacementRemoveStale(Text(target).Get());
    EXPECT_EQ(Entries(folder.Path()), (std::set<std::string>{"stack.rev", live, other, unlike}));
    // A replacement names its own writer: while it is open, another writer's sweep keeps it.
    ZRSFileReplacement* replacement;
    ASSERT_TRUE(ZRSFileReplacementCreate(Text(target).Get(), &replacement));
    ZRSFileReplacementRemoveStale(Text(target).Get());
    // The four entries kept above and the open replacement's own temporary file make 5.
    EXPECT_EQ(Entries(folder.Path()).size(), 5u);
    ASSERT_TRUE(ZRSFileReplacementCommit(replacement));
    // The commit turns the temporary file into stack.rev, so the count falls back to four.
    EXPECT_EQ(Entries(folder.Path()), (std::set<std::string>{"stack.rev", live, other, unlike}));
}

TEST(SystemFileContents, AnyNameAFileMayHave)
{
    ScratchFolder folder;
    // 255 bytes is the usual limit for one name. A temporary name that held all of it in the form
    // used above would need 277 bytes, so the writer has to manage with less of the name.
    std::string longest(255, 'n');
    // The device names have a special meaning only on Windows; here they must be written, read and
    // deleted as ordinary files.
    for (const char* name : {"a\\b", "con", "aux.txt", "LPT1.log", "COM10", longest.c_str()}) {
        SCOPED_TRACE(name);
        std::string path = folder / name;
        ASSERT_TRUE(ZRSFileSetContents(Text(path).Get(), Data(name).Get()));
        EXPECT_EQ(ReadWithStdio(path), name);
        ASSERT_TRUE(ZRSFileDelete(Text(path).Get()));
        EXPECT_FALSE(fs::exists(path));
    }
}

TEST(SystemFileContents, AllocationFailures)
{
    ScratchFolder folder;
    std::string bytes = PatternBytes(100000);
    ZRAutoRef<ZRDataRef> data = Data(bytes);
    ZRAutoRef<ZRStringRef> path = Text(folder / "faults.bin"), folderPath = Text(folder.Path());
    // Each lambda returns whether its operation succeeded, and is written so that it can be run
    // again from the start.
    ForEachAllocationFailure([&] { return ZRSFileSetContents(path.Get(), data.Get()); });
    EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"faults.bin"});
    ForEachAllocationFailure([&] {
        ZRSFileReplacement* replacement;
        if (!ZRSFileReplacementCreate(path.Get(), &replacement))
            return false;
        // A failed create leaves no replacement to release, while a failed write leaves one that
        // must be discarded. A failed commit is returned as it is, so the commit itself has to
        // remove the temporary file, which the listing below confirms.
        if (!ZRSFileReplacementWrite(replacement, ZRDataGetBytePtr(data.Get()), ZRDataGetLength(data.Get()))) {
            ZRSFileReplacementDiscard(replacement);
            return false;
        }
        return ZRSFileReplacementCommit(replacement);
    });
    EXPECT_EQ(Entries(folder.Path()), std::set<std::string>{"faults.bin"});
    ForEachAllocationFailure([&] {
        ZRAutoRef<ZRDataRef> read;
        // The bytes are compared as well, so a short read reported as success does not pass.
        return ZRSFileGetContents(path.Get(), read.Out()) && Bytes(read.Get()) == bytes;
    });
    ForEachAllocationFailure([&] {
        ZRAutoRef<ZRProperListRef> list;
        return ZRSFileGetDirectoryEntries(folderPath.Get(), list.Out());
    });
    // Raising the file error allocates too; whichever allocation fails, some error is pending.
    ZRAutoRef<ZRStringRef> missing = Text(folder / "none");
    // Round nth makes the nth allocation fail. If the call makes five, rounds 1 to 5 each break
    // one of them and round 6 runs undisturbed, which ends the loop.
    for (uint64_t nth = 1; nth < 1000; ++nth) {
        ZRTestingFailAllocation(nth);
        ZRAutoRef<ZRDataRef> read;
        EXPECT_FALSE(ZRSFileGetContents(missing.Get(), read.Out()));
        // A failure still pending means the call finished before reaching the nth allocation.
        bool reached = !ZRTestingAllocationFailurePending();
        // Disarmed before the error is examined, so that the checks' own allocations cannot set it
        // off.
        ZRTestingFailAllocation(0);
        CaughtError error;
        if (!reached) {
            // Only the undisturbed round must give the file error; in earlier rounds a failed
            // allocation may have put another error in its place.
            EXPECT_TRUE(error.IsOfType(kZRSFileIOErrorTypeInfo));
            break;
        }
    }
}

}  // namespace
