// The installer's start-up over test images: the ".project" size word, the side file, the reasons
// each kind of section gives when it fails, the digest, and damaged capsules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "elf_image.h"
#include "exec/error_list.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "mode/image_section.h"
#include "mode/installer_startup.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "runtime/engine.h"
#include "runtime/engine_names.h"
#include "runtime/program_entry.h"
#include "storage/capsule_writer.h"
#include "storage/io_handle.h"
#include "support/script_harness.h"

namespace {

// The word "digest" is matched exactly, so a section cannot carry that text as its own bytes. Any
// other data is stored as given, which lets a test put sixteen chosen bytes in a section of kind
// 2.
struct Section {
    uint32_t kind;
    std::string data;  // "digest" for a digest of what precedes it
};

// Sections are written in the order listed, and a digest covers what comes before it, so its place
// in the list matters. No epilogue is added here: a list that wants one ends with kind 0 itself.
std::string StoredCapsule(const std::vector<Section>& sections)
{
    ZRCapsuleWriter* writer;
    EXPECT_TRUE(ZRCapsuleWriterCreate(&writer));
    for (const Section& section : sections) {
        if (section.data == "digest")
            EXPECT_TRUE(ZRCapsuleWriterAddDigest(writer, section.kind));
        else
            EXPECT_TRUE(ZRCapsuleWriterAddSection(writer, section.kind, section.data.data(),
                                                  uint32_t(section.data.size())));
    }
    uint8_t* bytes;
    uint64_t length;
    EXPECT_TRUE(ZRCapsuleWriterFinish(writer, &bytes, &length));
    // The string takes its own copy of the bytes before the buffer is given back on the next line.
    std::string stored(reinterpret_cast<char*>(bytes), length);
    ZRMemoryDeallocate(bytes);
    ZRCapsuleWriterDestroy(writer);
    return stored;
}

// Lowest byte first: 20 gives 14 00 00 00 in hex, and 0x80000028 gives 28 00 00 80. The size
// counts the word itself, so callers pass the length of the stored capsule plus 4.
std::string SizeWord(uint32_t size)
{
    std::string word(4, '\0');
    for (int i = 0; i < 4; ++i)
        word[size_t(i)] = char(size >> (8 * i));
    return word;
}

// The bracketed answers keep a clear result and a result of another type apart from an empty
// string, which comes back as "".
std::string ResultText()
{
    if (ZRresult->IsClear())
        return "(clear)";
    ZRValueRef value = ZRresult->GetValueRef();
    if (ZRValueGetTypeCode(value) != kZRValueTypeCodeString)
        return "(not text)";
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(static_cast<ZRStringRef>(value), &length);
    // Copied by length, so a NUL inside the text would show up in a comparison instead of ending
    // it early.
    return std::string(chars, length);
}

constexpr uint8_t kZeroDigest[16] = {};

// Calls the capsule callback as the reader would, with the section's bytes in a memory handle.
bool Deliver(ZRInstallerStartupContext& context, uint32_t kind, const std::string& data,
             const uint8_t* digest = kZeroDigest)
{
    // The handle lives only inside this call, while the caller's data is still there. The length
    // passed on equals the bytes available, so a short section is short in both; a claim larger
    // than the stream needs ShortStream below.
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(data.data(), data.size());
    bool result = ZRInstallerCapsuleCallback(&context, digest, kind, uint32_t(data.size()), handle);
    ZRIOHandleRelease(&handle);
    return result;
}

// Gives each test the pools, names, variables and dispatcher that a start-up needs, without a
// whole engine run. The tests feed sections straight to the callback with Deliver, or write a
// program image and run ZRModeStartup on it with Start.
class InstallerStartup : public testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(ZRDeletionPoolsInitialize());
        ASSERT_TRUE(ZREngineCreateNames());
        ASSERT_TRUE(ZRExecVariablesInitialize());
        ASSERT_TRUE(ZRStringCreateWithCString(m_program.Path().c_str(), &ZRenginepath));
        // Made last, after the pools, names and variables are ready, and deleted first in TearDown
        // while they still exist.
        m_dispatcher = new ZRDispatcher();
    }
    void TearDown() override
    {
        delete m_dispatcher;
        ZRDeletionPoolsFinalize();
        // The image override and the engine path are globals. Both are put back here so that the
        // next test does not meet this one's program or a released string.
        ZRSetImageFileForTesting(nullptr);
        ZRValueRelease(ZRenginepath);
        ZRenginepath = nullptr;
        ZRExecVariablesFinalize();
        ZREngineReleaseNames();
    }

    // Runs the start-up on a program whose ".project" section holds the bytes (none: no section).
    uint32_t StartWithProject(const std::string* project)
    {
        // The ".text" section is there in both cases, so a null project gives an image that has a
        // section but lacks ".project". An empty string is different: it gives a ".project"
        // section with no bytes.
        std::vector<ElfSection> sections = {{".text", "code"}};
        if (project != nullptr)
            sections.push_back({".project", *project});
        m_program.Write(BuildElfImage(sections));
        ZRSetImageFileForTesting(m_program.Path().c_str());
        return ZRModeStartup(m_dispatcher);
    }
    uint32_t Start(const std::string& project) { return StartWithProject(&project); }

    TemporaryFile m_program{"program"};
    ZRDispatcher* m_dispatcher = nullptr;
};

}  // namespace

TEST_F(InstallerStartup, SectionsFailWithTheirOwnReasons)
{
    uint8_t digest[16];
    // The bytes run 0, 7, 14 up to 105. Each is different, so a match needs the whole digest in
    // the right order.
    for (int i = 0; i < 16; ++i)
        digest[i] = uint8_t(i * 7);
    struct Case {
        uint32_t kind;
        std::string data;
        bool accepted;
        const char* reason;
    };
    // The same digest is handed over with each case, but it decides the outcome for kind 2 alone.
    // Sixteen zero bytes can be read and then differ from it; fifteen fail earlier, at the read,
    // and so give another reason. Kind 1 likewise needs its full eight bytes, while kind 14 may be
    // empty.
    const Case kCases[] = {
        {1, "12345678", true, "(clear)"},
        {1, "1234567", false, "failed to read project prologue"},
        {2, std::string(reinterpret_cast<const char*>(digest), 16), true, "(clear)"},
        {2, std::string(16, '\0'), false, "project checksum mismatch"},
        {2, std::string(15, '\0'), false, "failed to read project checksum"},
        {14, "banner bytes", true, "(clear)"},
        {14, "", true, "(clear)"},
        {5, "", false, "unrecognized section encountered"},
        {6, "x", false, "unrecognized section encountered"},
        {200, "", false, "unrecognized section encountered"},
        // The start-up script needs the main stack read before it.
        {10, std::string("put 1") + '\0', false, "installer corrupted"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.kind) + ":" + std::to_string(c.data.size()));
        // The result is shared by the whole loop. Without this, an accepted section would show the
        // reason left by the refused one before it.
        ZRExecContextClearResult(nullptr);
        // A new context for each case has no main stack, which is what makes the script of kind 10
        // fail at the end of the table.
        ZRInstallerStartupContext context;
        EXPECT_EQ(Deliver(context, c.kind, c.data, digest), c.accepted);
        EXPECT_EQ(ResultText(), c.reason);
    }
}

// A streamed section that claims far more bytes than the stream holds, as a damaged header does:
// each read records the most it was asked for, since a read of n bytes needs a block of n bytes
// made before it.
struct ShortStream {
    std::string bytes;
    // Never passes the size of bytes, since a read moves it by at most what is left. The
    // subtraction in ShortStreamRead relies on that, as it is unsigned and would wrap round.
    size_t at = 0;
    uint64_t largestAsk = 0;
};

uint32_t ShortStreamRead(void* context, void* buffer, uint64_t count, uint64_t* outRead)
{
    auto* stream = static_cast<ShortStream*>(context);
    // Noted before the count is cut to what is left, so the record shows the size of the request
    // and not of the answer.
    stream->largestAsk = std::max(stream->largestAsk, count);
    *outRead = std::min<uint64_t>(count, stream->bytes.size() - stream->at);
    std::memcpy(buffer, stream->bytes.data() + stream->at, *outRead);
    stream->at += *outRead;
    // A partly filled read still counts as normal; the end is reported once nothing is left. With
    // "script", a request for 1000 bytes gets 6 and normal, and the next one gets 0 and the end.
    return *outRead != 0 || count == 0 ? kZRIOStatusNormal : kZRIOStatusEOF;
}

uint64_t ShortStreamTell(void* context)
{
    return static_cast<ShortStream*>(context)->at;
}

// Both seeks fail, so the section can be read forward only, and its true length cannot be found by
// moving to the end.
uint32_t ShortStreamSeek(void*, uint64_t)
{
    return kZRIOStatusError;
}

uint32_t ShortStreamSeekRelative(void*, int64_t)
{
    return kZRIOStatusError;
}

TEST_F(InstallerStartup, SectionsClaimingMoreThanTheStreamHoldsFailWithoutMemoryForTheClaim)
{
    static constexpr ZRCustomIOCallbacks kCallbacks = {ShortStreamRead, ShortStreamTell, ShortStreamSeek,
                                                       ShortStreamSeekRelative};
    struct Case {
        uint32_t kind;
        const char* reason;
    };
    const Case kCases[] = {
        {3, "failed to read project stack"},  {4, "failed to read project stack"},
        {7, "failed to read auxillary stack"}, {8, "failed to read auxillary stack"},
        {10, "failed to read startup script"}, {14, "failed to read banner stack"},
    };
    // The global dispatcher is borrowed for the loop and put back after it. The checks in between
    // are EXPECT and not ASSERT, since an early return would leave the global pointing at a
    // dispatcher that TearDown deletes.
    ZRDispatcher* previous = ZRdispatcher;
    ZRdispatcher = m_dispatcher;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        ZRExecContextClearResult(nullptr);
        ZRInstallerStartupContext context;
        ShortStream stream{"script"};
        ZRIOHandle* handle = ZRIOHandleCreateCustom(&kCallbacks, &stream);
        // The section claims 4,294,967,280 bytes where the stream holds 6.
        EXPECT_FALSE(ZRInstallerCapsuleCallback(&context, kZeroDigest, c.kind, 0xFFFFFFF0u, handle));
        ZRIOHandleRelease(&handle);
        EXPECT_EQ(ResultText(), c.reason);
        // No single read may ask for more than 1 MiB, so a reader has to take a large section in
        // pieces and find the end before it makes room for the claim.
        EXPECT_LE(stream.largestAsk, uint64_t(1) << 20);
    }
    ZRdispatcher = previous;
}

TEST_F(InstallerStartup, NothingMayFollowTheEpilogue)
{
    // One context serves the whole test on purpose: the epilogue is remembered in it, so a new one
    // for each kind would accept the sections again.
    ZRInstallerStartupContext context;
    EXPECT_TRUE(Deliver(context, 0, ""));
    EXPECT_TRUE(context.epilogueSeen);
    for (uint32_t kind : {0u, 1u, 14u}) {
        SCOPED_TRACE(kind);
        ZRExecContextClearResult(nullptr);
        // Eight bytes make a valid section of kind 1 and kind 14 takes any bytes, so the refusal
        // comes from the epilogue alone. A second epilogue is refused as well.
        EXPECT_FALSE(Deliver(context, kind, "12345678"));
        EXPECT_EQ(ResultText(), "unexpected data encountered");
    }
}

TEST_F(InstallerStartup, TheProjectSectionsSizeWordAndDamagedCapsules)
{
    std::string unknownKind = StoredCapsule({{5, ""}});
    // Well formed to the end, with a right digest and an epilogue. What it lacks is a main stack,
    // which shows that a capsule read without error is still not enough.
    std::string noStack = StoredCapsule({{1, "12345678"}, {2, "digest"}, {0, ""}});
    std::string garbled(16, char(0xFF));
    std::string afterEpilogue = StoredCapsule({{1, "12345678"}, {0, ""}, {1, "12345678"}});
    std::string digestFirst = StoredCapsule({{2, std::string(16, '\0')}, {14, "0123456789abcdef"}, {0, ""}});
    std::string wrongDigest = StoredCapsule({{2, "0123456789abcdef"}, {0, ""}});
    // The size word is later made from the cut length, so word and section agree and the fault is
    // met in the stream itself.
    std::string cutShort = noStack.substr(0, noStack.size() - 4);
    struct Case {
        const char* what;
        std::string project;
        const char* reason;
    };
    // A size of 16 or less is refused before the capsule is read. In the row for a size beyond the
    // section, the word says 8 more than the capsule where 4 would be right, so it claims four
    // bytes that are not there.
    const Case kCases[] = {
        {"size 16", SizeWord(16) + std::string(12, '\0'), "installer corrupted"},
        {"size 0", SizeWord(0), "installer corrupted"},
        {"section shorter than a size word", "ab", "installer corrupted"},
        {"size beyond the section", SizeWord(uint32_t(unknownKind.size()) + 8) + unknownKind, "installer corrupted"},
        // 17 is past the test: the reader gets 13 bytes and meets the section's kind.
        {"size 17", SizeWord(17) + unknownKind + std::string(13 - unknownKind.size(), '\0'),
         "unrecognized section encountered"},
        {"garbled stream", SizeWord(20) + garbled, "installer corrupted"},
        {"stream cut short", SizeWord(uint32_t(cutShort.size()) + 4) + cutShort, "installer corrupted"},
        {"no main stack", SizeWord(uint32_t(noStack.size()) + 4) + noStack, "installer corrupted"},
        {"section after the epilogue", SizeWord(uint32_t(afterEpilogue.size()) + 4) + afterEpilogue,
         "unexpected data encountered"},
        // A digest placed first covers nothing: sixteen zero bytes match; the capsule then lacks a stack.
        {"digest first", SizeWord(uint32_t(digestFirst.size()) + 4) + digestFirst, "installer corrupted"},
        {"wrong digest", SizeWord(uint32_t(wrongDigest.size()) + 4) + wrongDigest, "project checksum mismatch"},
    };
    // With the 4 bytes of the size word added, more than 12 makes a size above 16. Otherwise the
    // row would stop at the size test and never reach the digest.
    ASSERT_GT(wrongDigest.size(), 12u);
    ASSERT_GT(digestFirst.size(), 12u);
    ASSERT_EQ(unknownKind.size() % 4, 0u);
    // A size of 17 leaves 17 - 4 = 13 bytes for the reader, and the capsule must fit in them for
    // its kind to be met. The padding in that row, 13 less the capsule's size, counts on this too.
    ASSERT_LE(unknownKind.size(), 13u);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Start(c.project), 2u);
        EXPECT_EQ(ResultText(), c.reason);
    }
    // A program without the section gives the same status and reason as one whose section is
    // damaged.
    EXPECT_EQ(StartWithProject(nullptr), 2u);
    EXPECT_EQ(ResultText(), "installer corrupted");
}

TEST_F(InstallerStartup, ASizeWithTheTopBitSetReadsTheSideFileWhole)
{
    // Kind 5 alone would be "unrecognized section encountered". The reason expected below is the
    // one for data after an epilogue, so it proves that the reader went on past the epilogue to
    // the file's second section.
    std::string afterEpilogue = StoredCapsule({{0, ""}, {5, ""}});
    TemporaryFile::WriteAt(m_program.Path() + ".dat", afterEpilogue);
    // The project section holds nothing but these four bytes, so the capsule can come only from
    // the side file.
    EXPECT_EQ(Start(SizeWord(0x80000000u | 40)), 2u);
    EXPECT_EQ(ResultText(), "unexpected data encountered");

    std::remove((m_program.Path() + ".dat").c_str());
    // The top bit is set here too, but the side file has just been removed, so the start-up has
    // nothing to read and fails.
    EXPECT_EQ(Start(SizeWord(0xFFFFFFFFu)), 2u);
    EXPECT_EQ(ResultText(), "installer corrupted");
}

TEST(InstallerStartupScript, RunsOnTheMainStackUpToTheFirstNul)
{
    using namespace std::string_literals;
    struct Case {
        std::string text;
        const char* output;
        bool compiles = true;
    };
    // The s suffix keeps the NUL and what follows it; a plain literal would end at the NUL before
    // the callback saw the rest. The last row shows that text after the NUL is not even compiled:
    // "put 1 into" is broken, yet the script counts as compiled.
    const Case kCases[] = {
        {"write \"all of it\" to stdout", "all of it"},
        {"write \"a\" to stdout\0write \"b\" to stdout"s, "a"},
        {"write \"up to the end\" to stdout\0"s, "up to the end"},
        {"\0write \"nothing\" to stdout"s, ""},
        // Its failure does not stop the start-up.
        {"write \"before\" to stdout\nnoSuchCommandHere", "before"},
        // Nor does a script that does not compile; the start-up learns that it did not.
        {"write \"never\" to stdout\nput 1 into", "", false},
        {"write \"never\" to stdout\0put 1 into"s, "never"},
    };
    ScriptHarness harness;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.output);
        ZRInstallerStartupContext context;
        // A script section is refused while the context has no main stack, so the harness lends
        // its own.
        context.mainStack = harness.Stack();
        harness.CaptureOutput();
        bool accepted = Deliver(context, 10, c.text);
        EXPECT_EQ(harness.TakeOutput(), c.output);
        // A script that fails, or does not compile, still leaves the section accepted. The flag in
        // the context is what tells the two apart, and the parse errors must be empty again by
        // then.
        EXPECT_TRUE(accepted);
        EXPECT_EQ(context.scriptFailedToCompile, !c.compiles);
        EXPECT_TRUE(ZRparseerrors.IsEmpty());
        harness.ClearErrors();
    }
}

namespace {

// What the start-up left, seen from a hook that runs it inside a whole engine run.
struct ProjectRun {
    // The 99s here and below match no expected value, so a hook that never ran, or stopped before
    // a save, cannot pass for one that succeeded.
    uint32_t status = 99;
    bool helperRegistered = false;
    bool homeIsDefault = false;
    uint32_t mainOpenCount = 99;
    uint32_t saveMain = 99;
    std::string saveMainResult;
    uint32_t saveHelper = 99;
    std::string folder;
};
// The hook takes no arguments, so this is how it reaches the test's record. RunProject sets it
// before the engine runs and clears it afterwards.
ProjectRun* s_projectRun = nullptr;

uint32_t ObservedStartup()
{
    uint32_t status = ZRModeStartup(ZRdispatcher);
    s_projectRun->status = status;
    ZRAutoRef<ZRStringRef> helperName, mainPath, helperPath;
    ZRStack* helper = nullptr;
    if (ZRStringCreateWithCString("Helper", helperName.Out()))
        helper = ZRdispatcher->FindStack(helperName.Get());
    s_projectRun->helperRegistered = helper != nullptr;
    ZRObject* home = ZRhomestack.Get();
    s_projectRun->homeIsDefault = home != nullptr && ZRdefaultstack.Refers(home);
    s_projectRun->mainOpenCount = home != nullptr ? home->GetOpenCount() : 99;
    // The project's main stack cannot be saved back into the program; a further stack can be saved.
    if (home != nullptr && helper != nullptr &&
        ZRStringCreateWithCString((s_projectRun->folder + "/main.script").c_str(), mainPath.Out()) &&
        ZRStringCreateWithCString((s_projectRun->folder + "/helper.script").c_str(), helperPath.Out())) {
        // The main stack is tried first and its result text is read at once, before the second
        // save can change the result.
        s_projectRun->saveMain = ZRdispatcher->SaveStack(static_cast<ZRStack*>(home), mainPath.Get(), -1);
        s_projectRun->saveMainResult = ResultText();
        s_projectRun->saveHelper = ZRdispatcher->SaveStack(helper, helperPath.Get(), -1);
    }
    // A failed start-up would end the test program; the run goes on and the test reads the status.
    return 0;
}

// Runs the whole engine headless on a program whose project holds the sections, with the hook as
// its start-up; standard output goes to *output.
int RunProject(const TemporaryFile& program, ProjectRun& run, const std::vector<Section>& sections,
               std::string* output, ZREngineStartupHook hook = ObservedStartup)
{
    std::string stored = StoredCapsule(sections);
    // The 4 added is the size word itself, which the size includes.
    program.Write(BuildElfImage({{".project", SizeWord(uint32_t(stored.size()) + 4) + stored}}));
    ZRSetImageFileForTesting(program.Path().c_str());
    run.folder = std::filesystem::path(program.Path()).parent_path().string();
    // The record belongs to the caller and must outlive the engine run, as the hook writes into
    // it.
    s_projectRun = &run;
    ZREngineSetStartupHook(hook);
    // The count passed to ZREngineRun is 2: the closing null is not counted.
    const char* arguments[] = {"program", "-ui", nullptr};
    const char* environment[] = {nullptr};
    testing::internal::CaptureStdout();
    int exitCode = ZREngineRun(2, arguments, environment);
    *output = testing::internal::GetCapturedStdout();
    ZREngineSetStartupHook(nullptr);
    ZRSetImageFileForTesting(nullptr);
    s_projectRun = nullptr;
    return exitCode;
}

void ExpectSavedOnlyTheHelper(const ProjectRun& run, const char* extension)
{
    EXPECT_EQ(run.saveMain, 2u);
    EXPECT_EQ(run.saveMainResult, "can't save into installer");
    EXPECT_FALSE(std::filesystem::exists(run.folder + "/main" + extension));
    EXPECT_EQ(run.saveHelper, 0u);
    EXPECT_TRUE(std::filesystem::exists(run.folder + "/helper" + extension));
}

// Makes binary stack files of a main stack and a helper in the run's folder.
uint32_t MakeBinaryStacks()
{
    // Each row holds the stack's name, its script and the file it is saved to.
    const char* kStacks[][3] = {
        {"Main", "on startUp\n  write \"binary startUp\" to stdout\nend startUp", "/main.stack"},
        {"Helper", "on helping\nend helping", "/helper.stack"},
    };
    for (const auto& row : kStacks) {
        auto* stack = new ZRStack();
        stack->SetParent(ZRdispatcher);
        ZRdispatcher->AddMainStack(stack);
        ZRAutoRef<ZRStringRef> script, path;
        if (!stack->SetNameFromCString(row[0]) || !ZRStringCreateWithCString(row[1], script.Out()) ||
            !ZRStringCreateWithCString((s_projectRun->folder + row[2]).c_str(), path.Out()))
            return 2;
        stack->SetScript(script.Get());
        if (ZRdispatcher->SaveStack(stack, path.Get(), -1) != 0)
            return 2;
    }
    return 0;
}

// Read in binary mode, so the bytes reach the capsule unchanged. A file that cannot be opened
// gives an empty string, which the caller checks for.
std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(InstallerProject, LoadsItsStacksRunsItsScriptsAndOpensTheMainStackUnlessStartUpQuits)
{
    struct Case {
        const char* startUp;
        const char* output;
        uint32_t openCount;
        int exitCode;
    };
    // The order of the output matters: the script section has run by the time the main stack gets
    // startUp. With "quit 4" the message is still written, but the stack is never opened, so its
    // open count stays 0 and the run ends with 4.
    const Case kCases[] = {
        {"write \"startUp\" to stdout", "script;startUp", 1, 0},
        {"write \"startUp\" to stdout\n  quit 4", "script;startUp", 0, 4},
    };
    std::string helper = "script \"Helper\"\non helping\nend helping\n";
    std::string startupScript = std::string("write \"script;\" to stdout") + '\0';
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.startUp);
        std::string main = std::string("script \"Main\"\non startUp\n  ") + c.startUp + "\nend startUp\n";
        TemporaryFile program("program");
        ProjectRun run;
        std::string output;
        // The main stack comes before the script that needs it, the digest after the sections it
        // covers, and the epilogue last, since nothing may follow it.
        int exitCode = RunProject(program, run, {{1, "12345678"}, {4, main}, {8, helper}, {10, startupScript},
                                        {2, "digest"}, {0, ""}}, &output);
        // Quitting during startUp is not a failed start-up: the status is 0 in both cases, and the
        // 4 shows in the exit code alone.
        EXPECT_EQ(run.status, 0u);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_TRUE(run.helperRegistered);
        EXPECT_TRUE(run.homeIsDefault);
        EXPECT_EQ(run.mainOpenCount, c.openCount);
        ExpectSavedOnlyTheHelper(run, ".script");
    }
}

TEST(InstallerProject, BinaryStacksLoadAsWell)
{
    TemporaryFile maker("maker");
    ProjectRun making;
    std::string output;
    // This first run only produces the stack files. Its capsule is empty, which does no harm
    // because MakeBinaryStacks takes the place of ZRModeStartup and never reads it.
    ASSERT_EQ(RunProject(maker, making, {}, &output, MakeBinaryStacks), 0);
    std::string main = ReadWhole(making.folder + "/main.stack");
    std::string helper = ReadWhole(making.folder + "/helper.stack");
    ASSERT_FALSE(main.empty());
    ASSERT_FALSE(helper.empty());

    TemporaryFile program("program");
    ProjectRun run;
    // Kinds 3 and 7 carry the binary stacks where the test above used 4 and 8 for script text.
    // There is no section of kind 10, so the output is that of startUp alone.
    EXPECT_EQ(RunProject(program, run, {{1, "12345678"}, {3, main}, {7, helper}, {2, "digest"}, {0, ""}}, &output), 0);
    EXPECT_EQ(run.status, 0u);
    EXPECT_EQ(output, "binary startUp");
    EXPECT_TRUE(run.helperRegistered);
    EXPECT_TRUE(run.homeIsDefault);
    ExpectSavedOnlyTheHelper(run, ".script");
}
