// Child processes, the shell and launching, with real programs of the system (cat, printf, sh).
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/system/system_fixture.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "platform/io_handle.h"
#include "system/processes.h"
#include "system/system.h"

namespace {

// The caller owns the returned name, so the tests hand it straight to a ZRAutoRef, which releases
// it. A failed creation is recorded by EXPECT and the test runs on with a null name.
ZRNameRef Name(const char* text)
{
    ZRNameRef name = nullptr;
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    EXPECT_TRUE(ZRNameCreate(string.Get(), &name));
    return name;
}

// Reads from the entry until count bytes came or two seconds passed.
std::string ReadSome(uint16_t index, size_t count)
{
    std::string got;
    // A steady clock is used so that a change of the system time can't stretch or cut the two
    // seconds. At the deadline the caller gets what has come so far, which may be less than count;
    // a single read can also bring more than count, since it takes up to 256 bytes.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
        char buffer[256];
        // Set to zero for each round, so a read that reports nothing appends nothing and leads to
        // the 10 ms pause below.
        uint64_t read = 0;
        ZRopenprocesses[index].readHandle->Read(buffer, sizeof buffer, &read);
        got.append(buffer, read);
        if (read == 0)
            usleep(10000);
    }
    return got;
}

// Takes the length from the data, so output with zero bytes in it would be compared whole.
std::string DataText(ZRDataRef data)
{
    return std::string(reinterpret_cast<const char*>(ZRDataGetBytePtr(data)), ZRDataGetLength(data));
}

}  // namespace

TEST_F(SystemTest, SplitCommandLine)
{
    struct Case { const char* line; std::vector<std::string> arguments; };
    // Blanks and tabs part the words and quotes join them, even in mid-word: a"b c"d is one
    // argument. A backslash counts as an escape just before a quote, so \\" gives one backslash
    // and then a working quote, while a\b keeps its backslash. A doubled quote inside quotes gives
    // one quote. An empty pair of quotes is one empty argument, but an empty line has none.
    const Case kCases[] = {
        {"cat", {"cat"}},
        {"  a  b\tc ", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\\\"x", {"\"x"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\b", {"a\\b"}},
        {"\"a\"\"b\"", {"a\"b"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        ZRAutoRef<ZRProperListRef> list;
        ASSERT_TRUE(ZRSystemSplitCommandLine(Str(c.line), list.Out()));
        std::vector<std::string> got;
        for (uint32_t index = 0; index < ZRProperListGetLength(list.Get()); index++)
            got.push_back(Text(ZRProperListFetchElementAtIndex(list.Get(), index)));
        EXPECT_EQ(got, c.arguments);
    }
}

TEST_F(SystemTest, ProcessModesAndEcho)
{
    // Reads and writes are seen from the parent: reads means that the entry holds a handle for the
    // child's output, writes one for its input.
    struct Case { uint32_t mode; bool reads; bool writes; };
    const Case kCases[] = {
        {kZRProcessOpenModeRead, true, false},   {kZRProcessOpenModeNeither, false, false},
        {kZRProcessOpenModeUpdate, true, true},  {kZRProcessOpenModeWrite, false, true},
        {kZRProcessOpenModeAppend, false, true},
    };
    ZRAutoRef<ZRNameRef> cat(Name("cat"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        bool started = false;
        ASSERT_TRUE(ZRSystemStartProcess(cat.Get(), nullptr, c.mode, false, &started));
        ASSERT_TRUE(started);
        // A new child is appended to the table, so the last entry is the one just started.
        ZRProcessInfo& entry = ZRopenprocesses[ZRnopenprocesses - 1];
        EXPECT_EQ(entry.readHandle != nullptr, c.reads);
        EXPECT_EQ(entry.writeHandle != nullptr, c.writes);
        EXPECT_NE(entry.pid, 0);
        // Copied because the entry's pid turns 0 once the child's end has been noticed, as checked
        // below, and the wait loop still needs the old number.
        const int32_t pid = entry.pid;
        ZRSystemKillProcess(pid, SIGKILL);
        // Up to 200 pauses of 10 ms, so a child that will not die fails the check after about two
        // seconds instead of hanging the test.
        for (int wait = 0; wait < 200 && ZRSystemProcessIsAlive(pid); wait++)
            usleep(10000);
        // The end of the child does not take its entry away: the entry stays at its index with pid
        // 0 until it is closed or reaped.
        EXPECT_EQ(ZRopenprocesses[ZRnopenprocesses - 1].pid, 0);
        ZRSystemCloseProcess(uint16_t(ZRnopenprocesses - 1));
    }
    // The reap answers how many entries are left, so 0 means that all five children of the loop
    // are gone from the table.
    EXPECT_EQ(ZROpenProcessesReap(), 0);

    bool started = false;
    ASSERT_TRUE(ZRSystemStartProcess(cat.Get(), nullptr, kZRProcessOpenModeUpdate, false, &started));
    uint16_t index = 0;
    // The entry is found by the same name the child was started with, which gives the index for
    // the handles used below.
    ASSERT_TRUE(ZROpenProcessesFind(cat.Get(), &index));
    ASSERT_TRUE(ZRopenprocesses[index].writeHandle->Write("hello\n", 6));
    EXPECT_EQ(ReadSome(index, 6), "hello\n");
    // With its input closed cat ends; its entry goes once nothing is left to read.
    ZRIOHandle* input = ZRopenprocesses[index].writeHandle;
    // The entry must give up the handle before it is closed, or the table would go on pointing at
    // a closed handle while the reaps below look at the entry.
    ZRopenprocesses[index].writeHandle = nullptr;
    input->Close();
    // The child ends in its own time, so the reap is repeated for up to two seconds until the
    // table is empty.
    for (int wait = 0; wait < 200 && ZROpenProcessesReap() != 0; wait++)
        usleep(10000);
    EXPECT_EQ(ZRnopenprocesses, 0);
}

// A child whose output nobody reads (launched, or opened for writing only) may still print: what
// it writes goes nowhere rather than end it with a broken pipe.
TEST_F(SystemTest, ChildWhoseOutputIsNotReadCanStillWrite)
{
    // The name is split into the words sh and -c, and the document follows as one more argument,
    // so the shell gets the whole script as the text to run.
    ZRAutoRef<ZRNameRef> shell(Name("sh -c"));
    for (uint32_t mode : {kZRProcessOpenModeNeither, kZRProcessOpenModeWrite, kZRProcessOpenModeAppend}) {
        SCOPED_TRACE(mode);
        // Removes the file of the round before; otherwise its presence would let this round pass
        // without the child reaching touch.
        unlink("marker");
        bool started = false;
        // The sleep puts the two echoes after the start has returned. The marker comes last, so it
        // appears if the shell has survived writing to both its output and its error stream.
        ASSERT_TRUE(ZRSystemStartProcess(shell.Get(), Str("sleep 0.2; echo out; echo err >&2; touch marker"), mode,
                                         false, &started));
        ASSERT_TRUE(started);
        const int32_t pid = ZRopenprocesses[ZRnopenprocesses - 1].pid;
        for (int wait = 0; wait < 300 && ZRSystemProcessIsAlive(pid); wait++)
            usleep(10000);
        // An assertion that stops the test, because the lines below use entry 0 directly.
        ASSERT_EQ(ZRnopenprocesses, 1);
        EXPECT_EQ(ZRopenprocesses[0].pid, 0);
        // A shell ended by a signal would not have left the exit code 0 of its last command,
        // touch.
        EXPECT_EQ(ZRopenprocesses[0].exitCode, 0);
        EXPECT_EQ(ReadBytes("marker"), "");
        EXPECT_EQ(access("marker", F_OK), 0);
        // This child had no reader, so its entry is closed by hand; the reap then has to find the
        // table empty.
        ZRSystemCloseProcess(0);
        EXPECT_EQ(ZROpenProcessesReap(), 0);
    }
}

TEST_F(SystemTest, EndedProcessStaysUntilItsOutputIsRead)
{
    bool started = false;
    ZRAutoRef<ZRNameRef> echo(Name("printf out"));
    ASSERT_TRUE(ZRSystemStartProcess(echo.Get(), nullptr, kZRProcessOpenModeRead, false, &started));
    // Reaps in every round while the output is still unread. The entry has to survive this even
    // after its pid has become 0, or the three bytes of output would be lost with it.
    for (int wait = 0; wait < 200 && ZRopenprocesses[0].pid != 0; wait++) {
        usleep(10000);
        ZROpenProcessesReap();
    }
    ASSERT_EQ(ZRnopenprocesses, 1);
    // Reading takes the last of the output, and that is what allows the reap on the next line to
    // remove the entry.
    EXPECT_EQ(ReadSome(0, 3), "out");
    EXPECT_EQ(ZROpenProcessesReap(), 0);
}

TEST_F(SystemTest, DocumentIsOneArgument)
{
    bool started = false;
    // printf repeats its format for each further argument, so a document split at its blanks would
    // come out as several bracketed groups. The $(id) has to come back unchanged, which shows that
    // no shell has expanded it.
    ZRAutoRef<ZRNameRef> command(Name("printf [%s]"));
    ASSERT_TRUE(ZRSystemStartProcess(command.Get(), Str("a \"b\" ;$(id)"), kZRProcessOpenModeRead, false, &started));
    ASSERT_TRUE(started);
    // The expected text has 14 bytes and 15 are asked for, so the loop reads on until its two
    // seconds are over and any byte too many would show in the comparison.
    EXPECT_EQ(ReadSome(0, 15), "[a \"b\" ;$(id)]");
}

// Launching takes the application's path whole: a program beside it whose name is the path's
// first word must not run instead, and the document is one argument.
TEST_F(SystemTest, LaunchRunsTheWholePath)
{
    ASSERT_EQ(mkdir("My App", 0700), 0);
    // Writes each argument followed by a bar, so the bars show where arguments end: "a b;$(id)|"
    // is one argument, "a|b;$(id)|" would be two. With no argument at all printf still writes one
    // bar, the same as for an empty one.
    WriteBytes("My App/run", "#!/bin/sh\nprintf '%s|' \"$@\" > launched\n");
    // The decoy has the name that remains when ./My App/run is cut at its first blank. If it ran,
    // it would write its own word into the same file.
    WriteBytes("My", "#!/bin/sh\nprintf 'decoy' > launched\n");
    ASSERT_EQ(chmod("My App/run", 0700), 0);
    ASSERT_EQ(chmod("My", 0700), 0);
    struct Case {
        const char* application;
        const char* document;
        const char* arguments;
    };
    // The path is accepted bare and in quotes, and the quotes are not taken as part of the file's
    // name.
    const Case kCases[] = {
        {"./My App/run", "a b;$(id)", "a b;$(id)|"},
        {"\"./My App/run\"", "", "|"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.application);
        // Each round must read what its own program wrote, not the file left by the round before.
        unlink("launched");
        ZRAutoRef<ZRNameRef> application(Name(c.application));
        bool started = false;
        ASSERT_TRUE(ZRSystemLaunchApplication(application.Get(), Str(c.document), &started));
        ASSERT_TRUE(started);
        const int32_t pid = ZRopenprocesses[ZRnopenprocesses - 1].pid;
        // The script has to finish before its file is read, since the launch returns while the
        // program may still be running.
        for (int wait = 0; wait < 300 && ZRSystemProcessIsAlive(pid); wait++)
            usleep(10000);
        EXPECT_EQ(ReadBytes("launched"), c.arguments);
        // Takes the ended program out of the table before the next round starts another.
        ZRSystemCloseProcess(ZRnopenprocesses - 1);
        ZROpenProcessesReap();
    }
}

TEST_F(SystemTest, StartFailures)
{
    struct Case { const char* name; const char* result; };
    // The file exists but is not made executable here, unlike the scripts of the other tests,
    // which is what sets "access denied" apart from "not opened".
    WriteBytes("plain.txt", "not a program");
    const Case kCases[] = {
        {"no-such-program-anywhere", "not opened"},
        {"", "not opened"},
        {"./plain.txt", "access denied"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Begins as true, so the check below passes if the call itself writes false.
        bool started = true;
        ZRAutoRef<ZRNameRef> name(Name(c.name));
        // A program that can't be started is no failure of the call: it returns true and reports
        // through started and the result.
        ASSERT_TRUE(ZRSystemStartProcess(name.Get(), nullptr, kZRProcessOpenModeUpdate, false, &started));
        EXPECT_FALSE(started);
        EXPECT_EQ(m_harness->Result(), c.result);
        EXPECT_EQ(ZRnopenprocesses, 0);
    }
    // A zero byte would cut the command or the document short: nothing starts.
    WriteBytes("marker", "kept");
    for (bool inDocument : {false, true}) {
        SCOPED_TRACE(inDocument ? "document" : "command");
        ZRAutoRef<ZRStringRef> text;
        // Cut at the zero byte, both rounds would run "rm marker": once with the file's name in
        // the command, once with it as the document.
        const char* bytes = inDocument ? "marker\0x" : "rm marker\0x";
        // The lengths count the zero byte and the x after it: 6 + 2 = 8 for the document and 9 + 2
        // = 11 for the command. Without a given length the text would end at the zero byte.
        ASSERT_TRUE(ZRStringCreateWithBytes(bytes, inDocument ? 8 : 11, kZRStringEncodingUTF8, false, text.Out()));
        ZRAutoRef<ZRNameRef> name;
        ASSERT_TRUE(ZRNameCreate(inDocument ? Str("rm") : text.Get(), name.Out()));
        bool started = true;
        ASSERT_TRUE(ZRSystemStartProcess(name.Get(), inDocument ? text.Get() : nullptr, kZRProcessOpenModeRead, false,
                                         &started));
        EXPECT_FALSE(started);
        EXPECT_EQ(m_harness->Result(), "not opened");
        EXPECT_EQ(ZRnopenprocesses, 0);
    }
    // Gives an rm that was started after all 100 ms to delete the file before it is looked at.
    usleep(100000);
    EXPECT_EQ(ReadBytes("marker"), "kept");
    ZRSystemKillProcess(123456789, SIGTERM);  // not in the table: nothing happens
}

TEST_F(SystemTest, AFullTableStartsNothing)
{
    // Spent entries stand in for 65,535 children; the count cannot grow past them.
    ZRAutoRef<ZRNameRef> spent(Name("spent"));
    void* grown;
    // The table is grown in one step to its full 65,535 entries and then filled directly, without
    // starting any process.
    ASSERT_TRUE(ZRMemoryReallocate(ZRopenprocesses, size_t(UINT16_MAX) * sizeof(ZRProcessInfo), &grown));
    ZRopenprocesses = static_cast<ZRProcessInfo*>(grown);
    // Starts at the present count, so existing entries would be kept. Each new entry retains the
    // name for itself, because an entry owns one reference, which is released when it goes.
    while (ZRnopenprocesses < UINT16_MAX)
        ZRopenprocesses[ZRnopenprocesses++] =
            ZRProcessInfo{ZRRetain(spent.Get()), kZRProcessOpenModeNeither, 0, nullptr, nullptr, 0, 0, {}, false};
    // Tries both ways to start a child. Each would create the file "ran": the launch gets the
    // program's path and the file as document, the open gets both in one command.
    for (bool launch : {false, true}) {
        SCOPED_TRACE(launch ? "launch" : "open");
        ZRAutoRef<ZRNameRef> name(Name(launch ? "/bin/touch" : "touch ran"));
        bool started = true;
        ASSERT_TRUE(launch ? ZRSystemLaunchApplication(name.Get(), Str("ran"), &started)
                           : ZRSystemStartProcess(name.Get(), nullptr, kZRProcessOpenModeRead, false, &started));
        EXPECT_FALSE(started);
        EXPECT_EQ(m_harness->Result(), "too many processes");
        EXPECT_EQ(ZRnopenprocesses, UINT16_MAX);
        // The last entry still has its old name, so the refused child has not been written over
        // it.
        EXPECT_EQ(ZRopenprocesses[UINT16_MAX - 1].name, spent.Get());
    }
    usleep(100000);
    EXPECT_FALSE(std::filesystem::exists(PathOf("ran")));
    // Once an entry goes, a child starts again.
    ZRValueRelease(ZRopenprocesses[--ZRnopenprocesses].name);
    ZRAutoRef<ZRNameRef> name(Name("touch ran"));
    bool started = false;
    ASSERT_TRUE(ZRSystemStartProcess(name.Get(), nullptr, kZRProcessOpenModeNeither, false, &started));
    EXPECT_TRUE(started);
    // The new child took the one free place, which brings the count from 65,534 back to 65,535.
    EXPECT_EQ(ZRnopenprocesses, UINT16_MAX);
}

TEST_F(SystemTest, ReapTakesSpentEntriesFromAmongThoseThatStay)
{
    // Two children that run on and one whose output waits, laid out among spent entries.
    for (const char* command : {"sleep 30", "printf out", "sleep 31"}) {
        ZRAutoRef<ZRNameRef> name(Name(command));
        bool started = false;
        ASSERT_TRUE(ZRSystemStartProcess(name.Get(), nullptr, kZRProcessOpenModeRead, false, &started));
        ASSERT_TRUE(started);
    }
    // These are plain copies, so the handles and names now belong to whichever copy ends up in the
    // table. Each is put back exactly once below.
    const std::vector<ZRProcessInfo> staying(ZRopenprocesses, ZRopenprocesses + 3);
    // A dash is a spent entry and a digit is an index into staying. The children land at 1, 4 and
    // 6 of nine places, with spent entries at both ends, one alone and some in pairs.
    const std::string layout = "-0--1-2--";
    ZRAutoRef<ZRNameRef> spent(Name("spent"));
    void* grown;
    ASSERT_TRUE(ZRMemoryReallocate(ZRopenprocesses, layout.size() * sizeof(ZRProcessInfo), &grown));
    ZRopenprocesses = static_cast<ZRProcessInfo*>(grown);
    for (size_t index = 0; index < layout.size(); index++)
        ZRopenprocesses[index] =
            layout[index] == '-'
                ? ZRProcessInfo{ZRRetain(spent.Get()), kZRProcessOpenModeNeither, 0, nullptr, nullptr, 0, 0, {}, false}
                : staying[size_t(layout[index] - '0')];
    ZRnopenprocesses = uint16_t(layout.size());

    // Six of the nine entries are spent and must go. The child whose output is unread counts among
    // the three that stay, even if it has already ended.
    EXPECT_EQ(ZROpenProcessesReap(), 3);
    ASSERT_EQ(ZRnopenprocesses, 3);
    for (size_t index = 0; index < staying.size(); index++) {
        SCOPED_TRACE(index);
        // The entries that stay close up without changing places among themselves: 1, 4 and 6
        // become 0, 1 and 2.
        EXPECT_EQ(ZRopenprocesses[index].name, staying[index].name);
        EXPECT_EQ(ZRopenprocesses[index].readHandle, staying[index].readHandle);
    }
    // Entry 1 is the printf child; its handle still works after the entry has been moved.
    EXPECT_EQ(ReadSome(1, 3), "out");
}

TEST_F(SystemTest, Shell)
{
    struct Case { const char* command; std::string output; int32_t code; };
    // The error stream is part of the output, in the order written. The lone cat ends at once
    // because the shell's input is empty. The 100,000 bytes are more than a pipe holds by default
    // on Linux, so the output must be read while the command runs. 127 is the shell's own code for
    // a command it can't find.
    const Case kCases[] = {
        {"printf 'a\\nb'", "a\nb", 0},
        {"exit 3", "", 3},
        {"echo err >&2; echo out", "err\nout\n", 0},
        {"cat; echo done", "done\n", 0},
        {"head -c 100000 /dev/zero | tr '\\0' x", std::string(100000, 'x'), 0},
        // Led by "-" or "+", the command is still run, not read as the shell's options.
        {"-x 2>/dev/null; echo ran", "ran\n", 0},
        {"+x 2>/dev/null; echo ran", "ran\n", 0},
        {"-no-such-command 2>/dev/null", "", 127},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        ZRAutoRef<ZRDataRef> output;
        int32_t code = -1;
        ASSERT_TRUE(ZRSystemShell(Str(c.command), output.Out(), &code));
        EXPECT_EQ(DataText(output.Get()), c.output);
        EXPECT_EQ(code, c.code);
    }
    // The shell runs outside the table of open processes or cleans up after itself: no entry is
    // left behind.
    EXPECT_EQ(ZRnopenprocesses, 0);
}

TEST_F(SystemTest, ShellDoesNotWaitForBackgroundChildren)
{
    auto start = std::chrono::steady_clock::now();
    ZRAutoRef<ZRDataRef> output;
    int32_t code = -1;
    // The background sleep inherits the shell's output, so waiting for that output to end would
    // take 30 seconds. The call has to return when the shell itself is done.
    ASSERT_TRUE(ZRSystemShell(Str("sleep 30 & echo started"), output.Out(), &code));
    EXPECT_EQ(DataText(output.Get()), "started\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(SystemTest, ShellThatCannotStart)
{
    // The global owns its string, so the old one is released before the new one is put in its
    // place.
    ZRValueRelease(ZRshellcommand);
    ASSERT_TRUE(ZRStringCreateWithCString("/no/such/shell", &ZRshellcommand));
    m_harness->ClearErrors();
    ZRAutoRef<ZRDataRef> output;
    int32_t code = -1;
    EXPECT_FALSE(ZRSystemShell(Str("echo x"), output.Out(), &code));
    // The error carries the command that was asked for, not the path of the shell that could not
    // be started.
    EXPECT_EQ(m_harness->ExecErrors(), (std::vector<ScriptErrorRow>{{539, 0, 0, "echo x"}}));
    // On failure the exit code keeps the value the caller gave it.
    EXPECT_EQ(code, -1);
}

TEST_F(SystemTest, ShellCommandWithAZeroByte)
{
    // Cut at the zero byte, the command would run without what follows it.
    WriteBytes("keep", "kept");
    ZRAutoRef<ZRStringRef> command;
    // The length of 12 is 7 bytes for "rm keep", the zero byte and 4 for ".bak". Cut short, the
    // command would delete the file written above.
    ASSERT_TRUE(ZRStringCreateWithBytes("rm keep\0.bak", 12, kZRStringEncodingUTF8, false, command.Out()));
    m_harness->ClearErrors();
    ZRAutoRef<ZRDataRef> output;
    int32_t code = -1;
    EXPECT_FALSE(ZRSystemShell(command.Get(), output.Out(), &code));
    // Stops the test if there is no error row, since front() on an empty list is undefined.
    ASSERT_EQ(m_harness->ExecErrors().size(), 1u);
    EXPECT_EQ(m_harness->ExecErrors().front().code, 539);
    EXPECT_EQ(ReadBytes("keep"), "kept");
}

TEST_F(SystemTest, LaunchUsesOneArgument)
{
    // A stand-in for the desktop's opener that records its arguments and answers by its first.
    WriteBytes("xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\n"
                           "case \"$1\" in *missing*) exit 2;; *unknown*) exit 3;; *broken*) exit 4;; esac\n");
    ASSERT_EQ(chmod(PathOf("xdg-open").c_str(), 0755), 0);
    // Copied into a string, because setenv may make the pointer from getenv invalid and the old
    // value is needed again at the end.
    std::string path = getenv("PATH");
    // The test's folder comes first, so the script is found before any installed opener. The old
    // folders stay behind it because the script itself calls dirname.
    setenv("PATH", (Folder() + ":" + path).c_str(), 1);
    struct Case {
        const char* target;
        const char* result;
        const char* argument;
    };
    // The opener's exit code decides the result: 2, 3 and 4 each have their own text, and 0 leaves
    // it empty. A target led by a dash gets "./" in front, which names the same file but can't be
    // read as an option.
    const Case kCases[] = {
        {"a b; $(id)", "", "a b; $(id)"},
        {"missing file", "can't open file", "missing file"},
        {"unknown.kind", "no association", "unknown.kind"},
        {"broken", "request failed", "broken"},
        // Led by "-", the path would be an option of the opener.
        {"-missing file", "can't open file", "./-missing file"},
        {"--help", "", "./--help"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.target);
        ZRSystemLaunchDocument(Str(c.target));
        EXPECT_EQ(m_harness->Result(), c.result);
        // The script writes the number of arguments first, so "1|a b; $(id)|" shows one argument
        // with its blanks and $(id) untouched.
        EXPECT_EQ(ReadBytes("args"), std::string("1|") + c.argument + "|");
    }
    // The environment belongs to the whole process, so later tests would otherwise go on finding
    // this script.
    setenv("PATH", path.c_str(), 1);
}
