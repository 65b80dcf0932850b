// The installer's verb statements, run from a handler: a C++ command "installer" parses its text
// as the words after `_internal` and runs the node in the handler's context, so "it", the result
// and "payloadProgress" to the target behave as in an installer script.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "elf_image.h"
#include "engine/storage/zip_builder.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/system/system_test_support.h"
#include "mode/image_section.h"
#include "mode/installer_commands.h"
#include "syntax/script_point.h"
#include "syntax/statement.h"
#include "support/script_harness.h"

namespace {

using system_test::ReadWithStdio;
using system_test::ScratchFolder;
using system_test::Text;
using system_test::WriteWithStdio;
using zip_test::Build;
using zip_test::Bytes;
using zip_test::Noise;

Bytes Of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string String(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Lists one folder without descending into it. As a set, two listings compare equal whatever order
// the file system returns.
std::set<std::string> EntriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// Makes a script string literal. Nothing is escaped, so the text must not contain a quote itself.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Parses one verb statement in the handler's context and executes it there, so that "it" and the
// result land in the calling handler. Text that does not parse counts as a test failure and
// returns an error status, which stops the handler.
ZRExecStatus RunVerb(ZRExecContext& ctxt, const std::string& text)
{
    ZRScriptPoint sp;
    ZRAutoRef<ZRStringRef> script = Text(text);
    EXPECT_TRUE(ZRScriptPointInitForContext(sp, ctxt, script.Get()));
    ZRStatement* node = nullptr;
    ZRParseStatus parsed = ZRInstallerVerbParse(sp, &node);
    EXPECT_EQ(parsed, kZRParseNormal) << text;
    if (parsed == kZRParseNormal)
        node->Exec(ctxt);
    // The parser may hand back a node even when it reports an error, so the node is deleted on
    // both paths; deleting null does nothing.
    delete node;
    // Exec's outcome is taken from the context's status. A verb that only reports a failure in the
    // result leaves that status normal.
    return parsed == kZRParseNormal ? ctxt.GetStatus() : kZRExecStatusError;
}

// A patch in the installer's form (see the applier's tests).
Bytes PatchBytes(const std::vector<int32_t>& control, const Bytes& diff, const Bytes& extra, uint32_t newSize)
{
    // The layout is four header words, then the control words, the diff bytes and the extra bytes,
    // with each word high byte first. The first header word is the control length in bytes, so one
    // triple gives 12.
    Bytes out;
    auto put = [&](uint32_t word) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(word >> shift));
    };
    for (uint32_t word : {uint32_t(4 * control.size()), uint32_t(diff.size()), uint32_t(extra.size()), newSize})
        put(word);
    for (int32_t word : control)
        put(uint32_t(word));
    out.insert(out.end(), diff.begin(), diff.end());
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

// Run sends "run" to the script, whose handler passes the verb to the "installer" command and then
// copies "it" and the result into globals. Those locals end with the handler, so the accessors
// read the globals instead.
class InstallerCommands : public testing::Test {
public:
    void SetUp() override
    {
        // Each parameter is one statement; they run in turn, as lines of a handler would.
        m_harness.AddCommand("installer", [](ZRExecContext& ctxt, const std::vector<std::string>& arguments) {
            ZRExecStatus status = kZRExecStatusNormal;
            for (size_t i = 0; i < arguments.size() && status == kZRExecStatusNormal; ++i)
                status = RunVerb(ctxt, arguments[i]);
            return status;
        });
        // An empty second parameter is left out of the call, because RunVerb would otherwise be
        // given an empty statement and fail to parse it. The progress handler appends
        // "name:done/total," to gLog for each message.
        ASSERT_TRUE(m_harness.SetScript(R"(
global gLog, gIt, gResult
on run pVerb, pSecond
  if pSecond is empty then installer pVerb
  else installer pVerb, pSecond
  put it into gIt
  put the result into gResult
end run
on payloadProgress pName, pDone, pTotal
  put pName & ":" & pDone & "/" & pTotal & "," after gLog
end payloadProgress
on clearLog
  put empty into gLog
end clearLog
)"));
    }

    void TearDown() override
    {
        // The open payload is global and would outlive the test; the next test's open would then
        // keep this archive instead of its own.
        ZRPayloadClose();
        ZRSetImageFileForTesting(nullptr);
    }

    // Runs the verb; the result, it and the progress log are then read with the accessors.
    void Run(const std::string& verb, const std::string& second = "")
    {
        // A normal status is expected even for verbs that fail, since those failures are reported
        // in the result. Tests that expect a script error call Send themselves.
        EXPECT_EQ(m_harness.Send("run", {verb, second}), kZRExecStatusNormal) << verb;
    }
    std::string Result() const { return m_harness.Global("gResult"); }
    std::string It() const { return m_harness.Global("gIt"); }
    // Reads the log and empties it, so the next verb's progress starts from nothing. It does not
    // go through "run", so gIt and gResult keep their values.
    std::string TakeLog()
    {
        std::string log = m_harness.Global("gLog");
        EXPECT_EQ(m_harness.Send("clearLog"), kZRExecStatusNormal);
        return log == "(none)" ? "" : log;
    }

    // Writes the archive as payload.zip in the test's folder and opens it. An empty return value
    // means success.
    std::string OpenArchive(const Bytes& archive)
    {
        std::string path = m_folder / "payload.zip";
        WriteWithStdio(path, String(archive));
        Run("payload open " + Quoted(path));
        return Result();
    }

    ScriptHarness m_harness;
    ScratchFolder m_folder;
};

// 200000 bytes are three full steps of 65536 and a rest of 3392, so progress shows both whole
// steps and a shorter last one.
const Bytes kBig = Noise(200000);

// The last value is the ZIP method, 0 for stored and 8 for deflated. Empty entries come in both
// methods because their progress differs.
std::vector<zip_test::Entry> SampleEntries()
{
    return {
        {"a.txt", Of("hello"), 0},
        {"big.bin", kBig, 8},
        {"empty0", {}, 0},
        {"empty8", {}, 8},
    };
}

TEST_F(InstallerCommands, ListDescribeAndExtract)
{
    ASSERT_EQ(OpenArchive(Build(SampleEntries())), "");
    Run("payload list");
    // Names come in archive order, separated by the byte 4. The literals are split because a
    // following "b" or "e" would otherwise be read as part of the hex escape.
    EXPECT_EQ(It(), "a.txt\x04" "big.bin\x04" "empty0\x04" "empty8");
    EXPECT_EQ(Result(), "");

    // The name differs from the entry only in case and is still found.
    Run("payload describe \"A.TXT\"");
    // 907060870 is the CRC-32 of "hello", and both fives are its length, as the entry is stored
    // uncompressed.
    EXPECT_EQ(It(), ",907060870,5,,5,");
    EXPECT_EQ(Result(), "");
    Run("payload describe \"c.txt\"");
    EXPECT_EQ(Result(), "describe failed");

    // A second open keeps the open archive and the result.
    Run("payload describe \"c.txt\"", "payload open " + Quoted(m_folder / "none.zip"));
    // none.zip does not exist, so an attempted open would have replaced the result with a load
    // error. The unchanged result shows that open does nothing while a payload is open.
    EXPECT_EQ(Result(), "describe failed");

    struct Case {
        std::string entry;
        std::string log;
    };
    // One message follows each 65536 bytes and one the final rest. An empty stored entry still
    // reports 0/0, while an empty deflated one reports nothing.
    const Case cases[] = {
        {"big.bin",
         "big.bin:65536/200000,big.bin:131072/200000,big.bin:196608/200000,big.bin:200000/200000,"},
        {"a.txt", "a.txt:5/5,"},
        {"empty0", "empty0:0/0,"},
        {"empty8", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const Bytes expected = c.entry == "big.bin" ? kBig : c.entry == "a.txt" ? Of("hello") : Bytes();
        std::string out = m_folder / (c.entry + ".out");
        Run("payload extract " + Quoted(c.entry) + " to " + Quoted(out));
        EXPECT_EQ(Result(), "");
        // With "to", the bytes go to the file and "it" is left empty.
        EXPECT_EQ(It(), "");
        EXPECT_EQ(ReadWithStdio(out), String(expected));
        EXPECT_EQ(TakeLog(), c.log);
        // Without "to", it takes the bytes and the progress still reaches the target.
        Run("payload extract " + Quoted(c.entry));
        EXPECT_EQ(Result(), "");
        EXPECT_EQ(It(), String(expected));
        EXPECT_EQ(TakeLog(), c.log);
    }
}

TEST_F(InstallerCommands, FailuresAreReportedInTheResult)
{
    zip_test::Layout layout;
    std::vector<zip_test::Entry> entries = SampleEntries();
    // Method 12 is bzip2, and an entry with this method fails to extract.
    entries.push_back({"bzip2.bin", Of("BZh9 not really"), 12});
    entries.push_back({"flipped.txt", Of("flip one byte"), 0});
    entries.push_back({"../escape.txt", Of("out"), 0});
    Bytes archive = Build(entries, "", &layout);
    // Index 5 is flipped.txt, after four sample entries and bzip2.bin. Its data starts after the
    // 30 fixed bytes of the local header and the 11 of the name, so the first "f" becomes "g" and
    // the CRC-32 no longer fits.
    archive[layout.localHeaders[5] + 30 + 11] ^= 1;
    ASSERT_EQ(OpenArchive(archive), "");
    struct Case {
        std::string verb;
        std::string result;
        bool createsFile;
    };
    const std::string out = m_folder / "out.bin";
    // An output that cannot be created has its own message, unlike a bad entry. As a patch, a.txt
    // fails because its five bytes are fewer than the 16 of the header words.
    const Case cases[] = {
        {"payload extract \"bzip2.bin\" to " + Quoted(out), "extract failed", false},
        {"payload extract \"flipped.txt\" to " + Quoted(out), "extract failed", false},
        {"payload extract \"../escape.txt\" to " + Quoted(out), "extract failed", false},
        {"payload extract \"missing\" to " + Quoted(out), "extract failed", false},
        {"payload extract \"a.txt\" to " + Quoted(m_folder / "no/such/folder/x"), "could not open file", false},
        {"payload patch \"a.txt\" to \"big.bin\" into " + Quoted(out), "patch failed", false},
        {"payload patch \"missing\" to \"big.bin\" into " + Quoted(out), "patch failed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        // Removing the file first makes the check below speak only for this verb.
        std::filesystem::remove(out);
        Run(c.verb);
        EXPECT_EQ(Result(), c.result);
        EXPECT_EQ(std::filesystem::exists(out), c.createsFile);
    }
    TakeLog();

    Run("payload close");
    for (const char* verb : {"payload list", "payload describe \"a.txt\"", "payload extract \"a.txt\"",
                             "payload patch \"a\" to \"b\" into \"c\""}) {
        SCOPED_TRACE(verb);
        Run(verb);
        EXPECT_EQ(Result(), "payload not open");
    }
}

TEST_F(InstallerCommands, AnArchiveWithoutEntriesListsNothing)
{
    // An archive with no entries opens successfully; only the list is empty.
    ASSERT_EQ(OpenArchive(Build({})), "");
    Run("payload list");
    EXPECT_EQ(It(), "");
}

TEST_F(InstallerCommands, OpeningFailures)
{
    for (const std::string& bytes : {std::string(), std::string("not an archive at all, just text")}) {
        SCOPED_TRACE(bytes);
        WriteWithStdio(m_folder / "bad.zip", bytes);
        Run("payload open " + Quoted(m_folder / "bad.zip"));
        // An empty file already fails at loading, while text that is no archive loads and then
        // fails at opening.
        EXPECT_EQ(Result(), bytes.empty() ? "could not load paylod from file" : "could not open payload");
    }
    Run("payload open " + Quoted(m_folder / "missing.zip"));
    EXPECT_EQ(Result(), "could not load paylod from file");
    // A file of 4 GiB or more: its size cut to 32 bits would put the directory elsewhere.
    Bytes small = Build({{"in.txt", Of("x"), 0}});
    std::string huge = m_folder / "huge.zip";
    WriteWithStdio(huge, String(small));
    // The low 32 bits of this size equal small.size(), and the intact archive lies at the front. A
    // size cut to 32 bits would therefore make the file look like a good small archive.
    std::filesystem::resize_file(huge, (uint64_t(1) << 32) + small.size());
    Run("payload open " + Quoted(huge));
    EXPECT_EQ(Result(), "could not load paylod from file");
    Run("payload list");
    EXPECT_EQ(Result(), "payload not open");
}

TEST_F(InstallerCommands, ThePayloadSectionHoldsALengthAndTheArchive)
{
    // The section's length word is stored low byte first, unlike the words of a patch.
    auto word = [](uint32_t value) {
        return std::string{char(value), char(value >> 8), char(value >> 16), char(value >> 24)};
    };
    std::string archive = String(Build({{"in.txt", Of("from the section"), 8}}));
    struct Case {
        const char* what;
        std::vector<ElfSection> sections;
        std::string result;
    };
    // A length of 16 is refused as no payload, while 17 goes on to be opened and fails there. The
    // length must also fit in the section: one byte more than the archive fails, whereas bytes
    // after the stated length do no harm.
    const Case cases[] = {
        {"no section", {{".other", "x"}}, "could not find payload"},
        {"a length of 16", {{".payload", word(16) + std::string(16, 'x')}}, "could not find payload"},
        {"a length of 17 passes that test", {{".payload", word(17) + std::string(17, 'x')}}, "could not open payload"},
        {"a length past the section", {{".payload", word(uint32_t(archive.size()) + 1) + archive}},
         "could not open payload"},
        {"a section too short for the word", {{".payload", "ab"}}, "could not find payload"},
        {"an archive", {{".payload", word(uint32_t(archive.size())) + archive + "trailing"}}, ""},
    };
    TemporaryFile image("image");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        image.Write(BuildElfImage(c.sections));
        ZRSetImageFileForTesting(image.Path().c_str());
        Run("payload open");
        EXPECT_EQ(Result(), c.result);
        // Without this close, the next round's open would keep the archive already open.
        Run("payload close");
    }
    image.Write(BuildElfImage({{".payload", word(uint32_t(archive.size())) + archive}}));
    ZRSetImageFileForTesting(image.Path().c_str());
    Run("payload open");
    Run("payload extract \"in.txt\"");
    EXPECT_EQ(It(), "from the section");
}

TEST_F(InstallerCommands, PatchesRebuildFiles)
{
    Bytes old = Of("the old file's bytes");
    // The triple 4, 3, 0 adds four diff bytes to the first four old bytes, then takes three extra
    // bytes. "the " plus 0, 0, 1, 0 gives "thf ", and "NEW" completes the seven bytes.
    Bytes patch = PatchBytes({4, 3, 0}, {0, 0, 1, 0}, Of("NEW"), 7);
    // The same patch, but it declares 8 bytes while its control data produces only 7.
    Bytes bad = PatchBytes({4, 3, 0}, {0, 0, 1, 0}, Of("NEW"), 8);
    ASSERT_EQ(OpenArchive(Build({{"old.bin", old, 8}, {"good.patch", patch, 0}, {"bad.patch", bad, 8}})), "");
    std::string out = m_folder / "new.bin";
    Run("payload patch \"good.patch\" to \"old.bin\" into " + Quoted(out));
    EXPECT_EQ(Result(), "");
    EXPECT_EQ(ReadWithStdio(out), "thf NEW");
    // A failed patch leaves the file as it was; "onto" stands for "into".
    Run("payload patch \"bad.patch\" to \"old.bin\" onto " + Quoted(out));
    EXPECT_EQ(Result(), "patch failed");
    EXPECT_EQ(ReadWithStdio(out), "thf NEW");
}

TEST_F(InstallerCommands, ACloseDuringAnExtractionWaitsForItsEnd)
{
    ASSERT_EQ(OpenArchive(Build(SampleEntries())), "");
    // This handler closes the payload on every progress message. Its "run" takes only the verb, so
    // the empty second parameter is unused.
    m_harness.SetScript(R"(
global gLog, gIt, gResult
on run pVerb
  installer pVerb
  put it into gIt
  put the result into gResult
end run
on payloadProgress pName, pDone, pTotal
  put pDone & "," after gLog
  installer "payload close"
end payloadProgress
)");
    Run("payload extract \"big.bin\" to " + Quoted(m_folder / "big.out"));
    EXPECT_EQ(Result(), "");
    // All four messages arrive although the first one already closed the payload, so the
    // extraction ran on to its end. Only afterwards does list find nothing open.
    EXPECT_EQ(m_harness.Global("gLog"), "65536,131072,196608,200000,");
    EXPECT_EQ(ReadWithStdio(m_folder / "big.out"), String(kBig));
    Run("payload list");
    EXPECT_EQ(Result(), "payload not open");
}

// An output file is replaced only by a whole, intact entry or patch: a damaged entry or a write
// cut short (the file-size limit) leaves the file as it was and no stray file beside it.
TEST_F(InstallerCommands, FailuresLeaveTheOutputAsItWas)
{
    zip_test::Layout layout;
    std::vector<zip_test::Entry> entries = SampleEntries();
    entries.push_back({"damaged.bin", Noise(100000, 7), 8});
    // The triple takes nothing from the old file and 150000 bytes from the extra data, so the
    // output is larger than the limit of 100000 set below.
    entries.push_back({"grow.patch", PatchBytes({0, 150000, 0}, {}, Noise(150000, 3), 150000), 0});
    Bytes archive = Build(entries, "", &layout);
    // Noise deflates to stored blocks: this byte is data, found wrong only by the CRC-32 at the end.
    archive[layout.localHeaders[4] + 30 + 11 + 90000] ^= 1;
    ASSERT_EQ(OpenArchive(archive), "");
    struct Case {
        std::string verb;
        std::string result;
        bool cutShort;
    };
    const std::string out = m_folder / "installed.bin";
    const Case cases[] = {
        {"payload extract \"damaged.bin\" to " + Quoted(out), "extract failed", false},
        {"payload extract \"big.bin\" to " + Quoted(out), "extract failed", true},
        {"payload patch \"grow.patch\" to \"a.txt\" into " + Quoted(out), "patch failed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        WriteWithStdio(out, "the installed file");
        // Taken once the old output exists, so a temporary file left behind would show up as an
        // extra name.
        std::set<std::string> before = EntriesOf(m_folder.Path());
        struct rlimit limit;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
        if (c.cutShort) {
            // Going over the limit raises SIGXFSZ, which ends the process by default. Once it is
            // ignored, the write fails with an error that the verb can report.
            signal(SIGXFSZ, SIG_IGN);
            // Only the soft limit is lowered. Keeping the hard limit is what allows the old value
            // to be restored without privileges.
            struct rlimit lowered = {100000, limit.rlim_max};
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
        }
        Run(c.verb);
        // The limit holds for the whole process, so it is lifted before the checks and before the
        // next round writes its files.
        setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_EQ(Result(), c.result);
        EXPECT_TRUE(ReadWithStdio(out) == "the installed file");
        EXPECT_EQ(EntriesOf(m_folder.Path()), before);
    }
    TakeLog();
}

// The payload file may itself be an output: the open archive keeps reading the bytes it opened.
TEST_F(InstallerCommands, ThePayloadFileCanBeReplacedWhileOpen)
{
    // The triple 0, 3, 0 uses no old bytes, so the output is just "new" whatever the base entry
    // holds.
    Bytes patch = PatchBytes({0, 3, 0}, {}, Of("new"), 3);
    ASSERT_EQ(OpenArchive(Build({{"a.txt", Of("hello"), 0}, {"big.bin", kBig, 8}, {"p", patch, 0}})), "");
    const std::string payload = m_folder / "payload.zip";
    Run("payload extract \"a.txt\" to " + Quoted(payload));
    EXPECT_EQ(Result(), "");
    EXPECT_EQ(ReadWithStdio(payload), "hello");
    // The path now holds only "hello", so the patch and its base can come only from the archive as
    // it was opened.
    Run("payload patch \"p\" to \"a.txt\" into " + Quoted(payload));
    EXPECT_EQ(Result(), "");
    EXPECT_EQ(ReadWithStdio(payload), "new");
    Run("payload extract \"big.bin\"");
    EXPECT_EQ(Result(), "");
    EXPECT_EQ(It(), String(kBig));
    TakeLog();
}

// Another program may cut the payload file short while it is open: what is still there reads, what
// is gone fails the extraction (a mapped file would fault on the missing pages).
TEST_F(InstallerCommands, APayloadFileCutShortFailsWhatIsGone)
{
    zip_test::Layout layout;
    ASSERT_EQ(OpenArchive(Build({{"a.txt", Of("hello"), 0}, {"stored.bin", kBig, 0}, {"big.bin", kBig, 8}}, "",
                                &layout)),
              "");
    // The cut falls 1000 bytes after the start of stored.bin's local header. a.txt stays whole,
    // stored.bin loses most of its data, and big.bin and the directory are gone from the file.
    std::filesystem::resize_file(m_folder / "payload.zip", layout.localHeaders[1] + 1000);
    Run("payload list");
    // The list is still complete although the directory is no longer in the file, so it was read
    // when the payload was opened.
    EXPECT_EQ(It(), "a.txt\x04" "stored.bin\x04" "big.bin");
    for (const char* entry : {"stored.bin", "big.bin"}) {
        SCOPED_TRACE(entry);
        const std::string out = m_folder / "out.bin";
        Run(std::string("payload extract ") + Quoted(entry) + " to " + Quoted(out));
        EXPECT_EQ(Result(), "extract failed");
        // The part of stored.bin that could still be read must not be left behind as an output
        // file.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    Run("payload extract \"a.txt\"");
    EXPECT_EQ(Result(), "");
    EXPECT_EQ(It(), "hello");
    TakeLog();
}

// For the script a close from a "payloadProgress" handler takes effect at once, so the handler
// may open another payload, which stays open; the running extraction still reads its own archive.
TEST_F(InstallerCommands, AHandlerMayCloseAndOpenAnotherPayload)
{
    const std::string other = m_folder / "other.zip";
    WriteWithStdio(other, String(Build({{"other.txt", Of("other"), 0}})));
    ASSERT_EQ(OpenArchive(Build(SampleEntries())), "");
    // The handler acts only at 131072, so it switches payloads once, in the middle of the
    // extraction. Extracting other.txt sends its own progress message with 5 bytes done, which
    // leaves at the first line. The raw string is interrupted to insert the path of other.zip.
    m_harness.SetScript(R"(
global gLog, gIt, gResult
on run pVerb
  installer pVerb
  put it into gIt
  put the result into gResult
end run
on payloadProgress pName, pDone, pTotal
  if pDone is not 131072 then exit payloadProgress
  installer "payload close"
  installer "payload list"
  put the result & "," after gLog
  installer ("payload open " & quote & ")" + other + R"(" & quote)
  put the result & "," after gLog
  installer "payload list"
  put it & "," after gLog
  installer ("payload extract " & quote & "other.txt" & quote)
  put it & "," after gLog
end payloadProgress
)");
    Run("payload extract \"big.bin\" to " + Quoted(m_folder / "big.out"));
    EXPECT_EQ(Result(), "");
    // In order: the result of list after the close, the empty result of the successful open, the
    // new payload's list, and the contents of other.txt.
    EXPECT_EQ(m_harness.Global("gLog"), "payload not open,,other.txt,other,");
    EXPECT_TRUE(ReadWithStdio(m_folder / "big.out") == String(kBig));
    // The end of the outer extraction finishes the delayed close of the first archive and must not
    // close the one opened meanwhile.
    Run("payload list");
    EXPECT_EQ(Result(), "");
    EXPECT_EQ(It(), "other.txt");
}

TEST_F(InstallerCommands, OperandsThatCannotBeEvaluated)
{
    ASSERT_EQ(OpenArchive(Build(SampleEntries())), "");
    struct Case {
        std::string verb;
        int code;
    };
    // Dividing by zero makes the operand fail while it is evaluated. That is a script error, not a
    // text in the result. Describe and both operands of extract share code 465, while each operand
    // of patch has its own.
    const Case cases[] = {
        {"payload describe (1/0)", 465},
        {"payload extract (1/0)", 465},
        {"payload extract \"a.txt\" to (1/0)", 465},
        {"payload patch (1/0) to \"a\" into \"b\"", 858},
        {"payload patch \"a\" to (1/0) into \"b\"", 859},
        {"payload patch \"a\" to \"b\" into (1/0)", 827},
        {"listTasksWithModule (1/0)", 828},
        {"canDeleteFile (1/0)", 829},
        {"canDeleteKey (1/0)", 830},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        // The codes of the previous case must go first, or they could satisfy this one.
        m_harness.ClearErrors();
        m_harness.CaptureErrorOutput();
        EXPECT_EQ(m_harness.Send("run", {c.verb}), kZRExecStatusError);
        m_harness.TakeErrorOutput();
        std::vector<int> codes = m_harness.ExecErrorCodes();
        // Only the presence of the code is checked, as the failed expression may add errors of its
        // own.
        EXPECT_NE(std::find(codes.begin(), codes.end(), c.code), codes.end());
    }
    m_harness.ClearErrors();
}

TEST(InstallerVerbs, TheWordsDecideTheNode)
{
    struct Case {
        const char* text;
        ZRParseStatus status;
        std::vector<int> parseErrors;  // beyond those of the expression itself, when it failed
    };
    // Words match by exact case and only as bare words, so "Payload" and a quoted "payload" are no
    // match. Once the words have named a verb, a missing operand or a missing "to" or "into" is an
    // error instead.
    const Case cases[] = {
        {"payload open", kZRParseNormal, {}},
        {"payload open \"f.zip\"", kZRParseNormal, {}},
        {"payload close", kZRParseNormal, {}},
        {"payload list", kZRParseNormal, {}},
        {"payload describe \"x\"", kZRParseNormal, {}},
        {"payload extract \"x\"", kZRParseNormal, {}},
        {"payload extract \"x\" to \"y\"", kZRParseNormal, {}},
        {"payload patch \"p\" to \"s\" into \"o\"", kZRParseNormal, {}},
        {"listTasksWithModule \"m\"", kZRParseNormal, {}},
        {"canDeleteKey \"k\"", kZRParseNormal, {}},
        {"canDeleteFile \"f\"", kZRParseNormal, {}},
        {"bounce", kZRParseNormal, {}},
        {"bounceCancel", kZRParseNormal, {}},
        {"showBalloon \"title\" \"text\"", kZRParseNormal, {}},
        {"Payload open", kZRParseNoMatch, {}},
        {"payload Open", kZRParseNoMatch, {}},
        {"payload", kZRParseNoMatch, {}},
        {"candeletekey \"k\"", kZRParseNoMatch, {}},
        {"\"payload\" open", kZRParseNoMatch, {}},
        {"payload describe", kZRParseError, {301}},
        {"payload extract", kZRParseError, {301}},
        {"payload extract \"x\" to", kZRParseError, {301}},
        {"payload patch \"p\" to \"s\"", kZRParseError, {}},
        {"payload patch \"p\" \"s\" into \"o\"", kZRParseError, {}},
        {"canDeleteFile", kZRParseError, {}},
        {"showBalloon \"title\"", kZRParseError, {}},
    };
    ScriptHarness harness;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        harness.ClearErrors();
        ZRScriptPoint sp;
        ZRAutoRef<ZRStringRef> text = Text(c.text);
        ASSERT_TRUE(ZRScriptPointInitWithText(sp, text.Get()));
        ZRStatement* node = nullptr;
        EXPECT_EQ(ZRInstallerVerbParse(sp, &node), c.status);
        // A node comes back for errors as well as for success, so the caller has to delete it in
        // both cases.
        EXPECT_EQ(node != nullptr, c.status != kZRParseNoMatch);
        delete node;
        std::vector<int> codes = harness.ParseErrorCodes();
        for (int code : c.parseErrors)
            EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end());
        // Text that matches no verb must record no error either, so that other syntax can still be
        // tried on it.
        if (c.status != kZRParseError) {
            EXPECT_TRUE(codes.empty());
        }
        // Checked for failed parses too: the error must have been recorded and not left pending
        // for the next case.
        EXPECT_FALSE(ZRErrorIsPending());
    }
    harness.ClearErrors();
}

}  // namespace

