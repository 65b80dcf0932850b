// Stack files through the dispatcher: script-only stacks read from memory and from files and
// saved back with their line endings and behavior, binary files of every written version saved,
// read and saved again to the same bytes, the refusals of damaged, newer and transferred files,
// the version chosen for a save, and saves that fail without touching the old file.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "exec/interface_state.h"
#include "exec/parent_script.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "exec/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/testing.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "objects/link_attributes.h"
#include "objects/property_set.h"
#include "platform/file_handle.h"
#include "runtime/engine.h"
#include "runtime/globals.h"
#include "stack_file_fixture.h"
#include "storage/io_handle.h"
#include "storage/value_utilities.h"

namespace {

// The stream is a temporary, so it is flushed and closed at the end of the statement and the bytes
// can be read back on the next line. Opening for output truncates an existing file, which lets the
// loops below reuse one path for each of their cases.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Turns the engine's result variable into UTF-8 text. No result, or a value with no string form,
// gives "", so the tests can compare it directly or append it to a failure message.
std::string ResultText()
{
    ZRAutoRef<ZRValueRef> value;
    if (ZRresult == nullptr || !ZRresult->CopyValueRef(value.Out()))
        return "";
    ZRAutoRef<ZRStringRef> text;
    if (!ZRValueCopyAsString(value.Get(), text.Out()))
        return "";
    return ToUtf8(text.Get());
}

class StackFilesTest : public StackFileTest {
protected:

    // Opens path and loads it as the dispatcher does; the status.
    uint32_t LoadFile(const std::string& path, ZRStack** stack)
    {
        ZRAutoRef<ZRStringRef> name = Utf8(path);
        ZRIOHandle* handle = ZRFileOpen(name.Get(), 0, false, false, 0);
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // a status; EXPECT records the failure and goes on.
        EXPECT_NE(handle, nullptr);
        // The path is passed for both name arguments. StacksMadeFromBytesHaveNoFileName passes
        // null for both instead, and the stack it gets has an empty file name.
        uint32_t status = ZRdispatcher->LoadStackFile(name.Get(), name.Get(), handle, stack);
        ZRIOHandleRelease(&handle);
        return status;
    }

    // Reads path as one binary stack without registering it; the status and the error text.
    uint32_t ReadFileStack(const std::string& path, ZRStack** stack, const char** error)
    {
        ZRAutoRef<ZRStringRef> name = Utf8(path);
        ZRIOHandle* handle = ZRFileOpen(name.Get(), 0, false, false, 0);
        EXPECT_NE(handle, nullptr);
        // As the stack is not registered, it can be read while its original, with the same name,
        // is still loaded, and the caller gets a separate object. LoadFile would hand back the
        // loaded one. The caller has to destroy what it gets here.
        uint32_t status = ZRdispatcher->ReadStack(name.Get(), handle, nullptr, stack, error);
        ZRIOHandleRelease(&handle);
        return status;
    }

    // Counts the ring of main stacks. The comma expression counts and then yields true, which
    // keeps the iteration going; the ring walks in the tests below use the same form.
    uint32_t MainStackCount()
    {
        uint32_t count = 0;
        ZRRingForEach(ZRdispatcher->GetStacks(), [&](ZRStack*) { return ++count, true; });
        return count;
    }
};

}  // namespace

TEST_F(StackFilesTest, ScriptOnlyStackFromMemoryBecomesTheMainStack)
{
    // The first three bytes are the UTF-8 byte order mark. The header line after it gives the
    // stack its name and is not part of the stored script, which starts at "on startUp".
    std::string text = "\xEF\xBB\xBFscript \"Main\"\non startUp\n  put 1\nend startUp\n";
    ZRStack* stack = nullptr;
    ASSERT_EQ(ZRdispatcher->ReadScriptOnlyStackFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                                          &stack),
              0u);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(ZRdispatcher->GetStacks(), stack);
    EXPECT_TRUE(stack->IsScriptOnly());
    EXPECT_EQ(ToUtf8(ZRNameGetString(stack->GetName())), "Main");
    EXPECT_EQ(ToUtf8(stack->GetStoredScript()), "on startUp\n  put 1\nend startUp\n");
    EXPECT_NE(stack->GetCurrentCard(), nullptr);

    // A handler with no header line before it is not a script-only stack: the call answers 2 and
    // leaves the out pointer null.
    std::string notStack = "on startUp\nend startUp\n";
    ZRStack* none = nullptr;
    EXPECT_EQ(ZRdispatcher->ReadScriptOnlyStackFromMemory(reinterpret_cast<const uint8_t*>(notStack.data()),
                                                          notStack.size(), &none),
              2u);
    EXPECT_EQ(none, nullptr);
}

TEST_F(StackFilesTest, ScriptOnlyFilesRoundTrip)
{
    ScratchFolder folder;
    struct Case { const char* name; std::string bytes; bool behavior; };
    // The cases differ in line ending (CR LF, LF, CR), in whether the last line is ended, and in
    // encoding. As the copy is compared byte for byte, a save that normalised line endings or
    // added a final newline would fail here.
    const Case kCases[] = {
        {"crlf.wex", "\xEF\xBB\xBFscript \"Crlf\" with behavior \"Lib\"\r\non a\r\n  beep\r\nend a\r\n", true},
        {"lf.wex", "\xEF\xBB\xBFscript \"Plain\"\non a\nend a", false},
        // Without a mark the file is native text; it is written back with one.
        {"native.wex", "script \"Caf\xE9\"\r-- \xE9\r", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder / c.name, c.bytes);
        ZRStack* stack = nullptr;
        ASSERT_EQ(LoadFile(folder / c.name, &stack), 0u) << ResultText();
        ASSERT_NE(stack, nullptr);
        EXPECT_TRUE(stack->IsScriptOnly());
        EXPECT_FALSE(stack->GetFlag(kZRObjectFlagVisible));
        EXPECT_EQ(ToUtf8(stack->GetFileName()), folder / c.name);
        // The behavior link exists after loading although no stack named "Lib" is loaded, so
        // naming an absent behavior does not make the load fail.
        EXPECT_EQ(stack->GetParentScript() != nullptr, c.behavior);

        ZRAutoRef<ZRStringRef> copy = Utf8(folder / (std::string("copy-") + c.name));
        // A version of -1 asks for no particular file version.
        ASSERT_EQ(ZRdispatcher->SaveStack(stack, copy.Get(), -1), 0u) << ResultText();
        // A file that began with the mark must come back unchanged. For native.wex the first three
        // bytes are "scr", so the expected bytes are built: the text is decoded as native, encoded
        // as UTF-8 and given the mark in front. Its CR line endings stay.
        std::string expected = c.bytes;
        if (expected.compare(0, 3, "\xEF\xBB\xBF") != 0) {
            ZRAutoRef<ZRStringRef> decoded;
            ASSERT_TRUE(ZRStringCreateWithBytes(expected.data(), expected.size(), kZRStringEncodingNative, false,
                                                decoded.Out()));
            expected = "\xEF\xBB\xBF" + ToUtf8(decoded.Get());
        }
        EXPECT_EQ(ReadFile(folder / (std::string("copy-") + c.name)), expected);
        // A successful save moves the stack to the new path, so its file name is now that of the
        // copy and no longer that of the file it was loaded from.
        EXPECT_EQ(ToUtf8(stack->GetFileName()), folder / (std::string("copy-") + c.name));
    }
}

TEST_F(StackFilesTest, ScriptOnlySaveRefusesUnwritableNamesAndTargets)
{
    ScratchFolder folder;
    std::string text = "\xEF\xBB\xBFscript \"ok\"\nx";
    ZRStack* stack = nullptr;
    ASSERT_EQ(ZRdispatcher->ReadScriptOnlyStackFromMemory(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                                          &stack),
              0u);
    WriteFile(folder / "old.wex", "old bytes");
    ZRAutoRef<ZRStringRef> path = Utf8(folder / "old.wex");

    struct Case { const char* name; const char* result; };
    // The header holds the name between quotes on a single line, so a quote, a line feed or a
    // carriage return in the name could not be read back. The save is refused and the file already
    // at the path keeps its bytes.
    static constexpr Case kCases[] = {
        {"say \"hi\"", "error writing stack script file"},
        {"two\nlines", "error writing stack script file"},
        {"carriage\rreturn", "error writing stack script file"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        stack->SetName(ZRNAME(c.name));
        EXPECT_EQ(ZRdispatcher->SaveStack(stack, path.Get(), -1), 2u);
        EXPECT_EQ(ResultText(), c.result);
        EXPECT_EQ(ReadFile(folder / "old.wex"), "old bytes");
    }
    stack->SetName(ZRNAME("fine"));
    // The target is the folder itself, which cannot be opened as a file for writing.
    ZRAutoRef<ZRStringRef> folderPath = Utf8(folder / "");
    EXPECT_EQ(ZRdispatcher->SaveStack(stack, folderPath.Get(), -1), 2u);
    EXPECT_EQ(ResultText(), "can't open stack script file, no permission");
    // With a null path the save falls back on the stack's own file name, so that has to be emptied
    // to reach the refusal for having no target at all.
    stack->SetFileName(kZREmptyString);
    EXPECT_EQ(ZRdispatcher->SaveStack(stack, nullptr, -1), 2u);
    EXPECT_EQ(ResultText(), "stack does not have a filename");
}

namespace {

// A stack with what a file must carry: cards, a substack, nested-array property sets, link
// colours, a 70,000-character script, a Unicode title and fonts.
void Furnish(ZRStack* stack, ZRStack* substack)
{
    // The title ends in two Japanese characters. They have no native form, which is why the round
    // trip compares titles from version 5500 on and skips the older ones.
    stack->SetLabel(Utf8("Titre \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC").Get());
    // 70,000 is more than 65,535, so the script's length does not fit in 16 bits, and a format
    // that stored it that way would cut the script short.
    stack->SetScript(Utf8(std::string(70000, 'x')).Get());
    stack->SetTextFont(ZRNAME("Arial"));
    stack->SetTextSize(12);
    ZRLinkAttributes* link = ZRLinkAttributesCreate();
    *link = ZRdefaultlinkattributes;
    // The string made by Utf8 is released at the end of this statement, so the record must hold a
    // reference of its own.
    link->colorName = ZRRetain(Utf8("blue").Get());
    stack->SetLinkAttributes(link);
    ZRObjectPropertySet* set;
    // A failing ASSERT here ends Furnish alone. The test that called it goes on with a partly
    // furnished stack.
    ASSERT_TRUE(stack->EnsurePropertySet(kZREmptyName, true, &set));
    ASSERT_TRUE(set->EnsureProperties());
    ZRAutoRef<ZRArrayRef> inner;
    ASSERT_TRUE(ZRArrayCreateMutable(inner.Out()));
    // One inner array is stored twice: as "point" in the set with the empty name, beside a plain
    // string, and as "deep" in the set called "named". Nested values are thus written for both
    // kinds of set.
    ASSERT_TRUE(ZRArrayStoreValue(inner.Get(), false, ZRNAME("x"), Utf8("1").Get()));
    ASSERT_TRUE(ZRArrayStoreValue(set->properties, false, ZRNAME("point"), inner.Get()));
    ASSERT_TRUE(ZRArrayStoreValue(set->properties, false, ZRNAME("plain"), Utf8("text").Get()));
    ASSERT_TRUE(stack->EnsurePropertySet(ZRNAME("named"), true, &set));
    ASSERT_TRUE(set->EnsureProperties());
    ASSERT_TRUE(ZRArrayStoreValue(set->properties, false, ZRNAME("deep"), inner.Get()));
    ZRRingForEach(stack->GetCards(), [](ZRCard* card) {
        card->SetTextStyle(1);
        return true;
    });
    substack->SetScript(Utf8("on openStack\nend openStack").Get());
}

}  // namespace

TEST_F(StackFilesTest, BinaryFilesSaveLoadAndSaveToTheSameBytes)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Fixture", 3);
    ZRStack* substack = NewSubstack(stack, "Sub");
    AppendCard(substack, "s1");
    Furnish(stack, substack);
    for (uint32_t version : {2400u, 2700u, 5500u, 7000u, 8000u, 8100u}) {
        SCOPED_TRACE(version);
        std::string first = folder / ("first-" + std::to_string(version));
        std::string second = folder / ("second-" + std::to_string(version));
        ZRAutoRef<ZRStringRef> firstPath = Utf8(first), secondPath = Utf8(second);
        // SaveStackFile writes the version it is given, here even 8100. SaveStack picks one itself
        // and may go lower, as SaveChoosesTheLowestSufficientVersion shows.
        ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, firstPath.Get(), version), 0u) << ResultText();
        ZRStack* loaded = nullptr;
        const char* error = nullptr;
        ASSERT_EQ(ReadFileStack(first, &loaded, &error), 0u) << (error != nullptr ? error : "");
        ASSERT_NE(loaded, nullptr);
        // Below 5500 titles are native text: what has no native form does not survive.
        if (version >= 5500) {
            EXPECT_EQ(ToUtf8(loaded->GetLabel()), ToUtf8(stack->GetLabel()));
        }
        EXPECT_EQ(ZRStringGetLength(loaded->GetStoredScript()), 70000u);
        ASSERT_NE(loaded->GetSubstacks(), nullptr);
        EXPECT_EQ(ToUtf8(ZRNameGetString(loaded->GetSubstacks()->GetName())), "Sub");
        uint32_t cards = 0;
        ZRRingForEach(loaded->GetCards(), [&](ZRCard*) { return ++cards, true; });
        // Three cards are the main stack's own; the card "s1" belongs to the substack's ring and
        // is not counted here.
        EXPECT_EQ(cards, 3u);
        ASSERT_EQ(ZRdispatcher->SaveStackFile(loaded, secondPath.Get(), version), 0u) << ResultText();
        // Whatever an old version cannot hold is lost in the first save, so the stack read back no
        // longer has it and the second save must give equal bytes for the old versions too.
        EXPECT_EQ(ReadFile(second), ReadFile(first));
        ZRdispatcher->DestroyStack(loaded, true);
    }
}

// A file whose id counter lags behind the ids its cards hold (written by a faulty tool, or edited)
// must not make new objects share those ids.
TEST_F(StackFilesTest, ReadingRaisesAnIdCounterBelowTheIdsInUse)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Counter", 3);
    ZRStack* substack = NewSubstack(stack, "Sub");
    AppendCard(substack, "s1");
    AppendCard(substack, "s2");
    // A stack's own id serves as its id counter. Setting the ids to 1 and 2 after the cards were
    // made puts both counters behind the ids in use, and that is what gets written to the file.
    stack->SetId(1);
    substack->SetId(2);
    ZRAutoRef<ZRStringRef> path = Utf8(folder / "counter.wex");
    ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, path.Get(), 8100), 0u) << ResultText();
    ZRStack* loaded = nullptr;
    const char* error = nullptr;
    ASSERT_EQ(ReadFileStack(folder / "counter.wex", &loaded, &error), 0u) << (error != nullptr ? error : "");
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetSubstacks(), nullptr);
    // The main stack and the substack each have a counter and cards of their own, so each is
    // checked by itself.
    for (ZRStack* family : {loaded, loaded->GetSubstacks()}) {
        SCOPED_TRACE(ToUtf8(ZRNameGetString(family->GetName())));
        uint32_t highest = 0;
        ZRRingForEach(family->GetCards(), [&](ZRCard* card) { return highest = std::max(highest, card->GetId()), true; });
        // Makes sure the setup is real: if no card had an id above 2, the counters would not lag
        // and the checks below would prove nothing.
        ASSERT_GT(highest, 2u);
        uint32_t fresh = family->NewId();
        EXPECT_GT(fresh, highest);
        EXPECT_EQ(family->FindCardById(fresh), nullptr);
    }
    ZRdispatcher->DestroyStack(loaded, true);
}

// Saving through the stack, not the dispatcher, first sends "saveStackRequest" to the current
// card. A handler that keeps the message stands in for the save, while one that passes it lets the
// save go on.
TEST_F(StackFilesTest, ASaveRequestKeptByAHandlerSavesNothingElseTheMainStackIsSaved)
{
    ScratchFolder folder;
    ZRStack* main = NewMainStack("Main", 1);
    ZRStack* sub = NewSubstack(main, "Sub");
    AppendCard(sub, "s1");
    AddHandler(main->GetCurrentCard(), kZRScriptHandlerTypeCommand, "saveStackRequest",
               [this](ZRExecContext&) { m_log += "kept;"; });
    AddHandler(sub->GetCurrentCard(), kZRScriptHandlerTypeCommand, "saveStackRequest",
               [this](ZRExecContext&) { m_log += "passed;"; }, kZRExecStatusPass);
    ZRAutoRef<ZRStringRef> path = Utf8(folder / "main.wex");
    // A kept request is not an error: the status is 0, although no file was written.
    EXPECT_EQ(main->SaveStackFile(path.Get(), -1), 0u);
    EXPECT_EQ(m_log, "kept;");
    EXPECT_TRUE(folder.Names().empty());

    // Saving the substack saves its whole family.
    EXPECT_EQ(sub->SaveStackFile(path.Get(), -1), 0u) << ResultText();
    // The log grew by "passed;" alone. Saving the substack asked its own current card and did not
    // ask the main stack's card a second time, whose handler would have stopped the save.
    EXPECT_EQ(m_log, "kept;passed;");
    ZRStack* loaded = nullptr;
    const char* error = nullptr;
    ASSERT_EQ(ReadFileStack(folder / "main.wex", &loaded, &error), 0u) << (error != nullptr ? error : "");
    EXPECT_EQ(ToUtf8(ZRNameGetString(loaded->GetName())), "Main");
    ASSERT_NE(loaded->GetSubstacks(), nullptr);
    EXPECT_EQ(ToUtf8(ZRNameGetString(loaded->GetSubstacks()->GetName())), "Sub");
    ZRdispatcher->DestroyStack(loaded, true);
}

TEST_F(StackFilesTest, SaveChoosesTheLowestSufficientVersion)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Plain", 1);
    struct Case { int32_t asked; const char* header; };
    // Such a plain stack would need no more than 2400, yet with no version asked it is written as
    // 7000. Asking for 8100 does not raise that, because nothing in the stack needs it; asking for
    // 5500 or 2700 does lower it.
    static constexpr Case kCases[] = {{-1, "WEXM7000"}, {8100, "WEXM7000"}, {5500, "WEXM5500"}, {2700, "WEXM2700"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.asked);
        ZRAutoRef<ZRStringRef> path = Utf8(folder / "plain.wex");
        ASSERT_EQ(ZRdispatcher->SaveStack(stack, path.Get(), c.asked), 0u) << ResultText();
        EXPECT_EQ(ReadFile(folder / "plain.wex").substr(0, 8), c.header);
    }
    // Four saves went to the same path, the last three over an existing file, and no backup is
    // left beside it.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"plain.wex"}));
}

TEST_F(StackFilesTest, SizeLimitsOfTheOldDefaultLoadAsNoLimit)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Limits", 1);
    // The arguments are the minimum width and height, then the maximum width and height. The
    // maximum of 1280 by 1024 comes back from the file as 65535 by 65535, while the minimum width
    // of 10 is kept as it was.
    stack->SetSizeLimits(10, 20, 1280, 1024);
    ZRAutoRef<ZRStringRef> path = Utf8(folder / "limits");
    ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, path.Get(), 7000), 0u);
    ZRStack* loaded = nullptr;
    const char* error = nullptr;
    ASSERT_EQ(ReadFileStack(folder / "limits", &loaded, &error), 0u);
    EXPECT_EQ(loaded->GetMinWidth(), 10);
    EXPECT_EQ(loaded->GetMaxWidth(), 65535);
    EXPECT_EQ(loaded->GetMaxHeight(), 65535);
    ZRdispatcher->DestroyStack(loaded, true);

    // A stack's plain record loader refuses: stacks are read only with their tag.
    uint8_t bytes[16] = {};
    ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(bytes, sizeof bytes);
    EXPECT_NE(stack->Load(reader, 7000), kZRIOStatusNormal);
    ZRIOHandleRelease(&reader);
}

TEST_F(StackFilesTest, DamagedNewerAndTransferredFilesAreRefused)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Good", 2);
    ZRAutoRef<ZRStringRef> path = Utf8(folder / "good");
    ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, path.Get(), 8100), 0u);
    std::string good = ReadFile(folder / "good");

    // The CR LF in the first line is what a text-mode transfer makes of a line feed. The zero
    // bytes are added as a counted string because a literal would end at its first zero when
    // converted.
    std::string legacy = std::string("#!/bin/sh\r\n# Fenwarra 2.4 stack\n") + std::string(300, '\0');
    struct Case { const char* what; std::string bytes; const char* result; };
    // Each case spoils one thing in a file that is otherwise good. "WEXM8101" replaces just the
    // eight header characters, so the version alone causes the refusal; the byte at offset 12 is
    // where the stack's tag stands; a cut at 10 ends before that tag.
    const Case kCases[] = {
        {"newer version", "WEXM8101" + good.substr(8), "stack was produced by a newer version"},
        {"CR LF transfer", legacy, "stack was corrupted by a non-binary file transfer"},
        {"no end mark", good.substr(0, good.size() - 1), "stack is corrupted, check for ~ backup file"},
        {"not a stack tag", good.substr(0, 12) + "\x05" + good.substr(13), "stack is corrupted, check for ~ backup file"},
        {"prologue cut", good.substr(0, 10), "stack is corrupted, check for ~ backup file"},
    };
    // The good stack is still loaded, so the count is compared with its value before the loop. A
    // refused file must leave no half-read stack in the ring.
    uint32_t before = MainStackCount();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        WriteFile(folder / "bad", c.bytes);
        ZRStack* loaded = nullptr;
        EXPECT_EQ(LoadFile(folder / "bad", &loaded), 2u);
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(ResultText(), c.result);
        EXPECT_EQ(MainStackCount(), before);
    }
    // Every cut of a good file is refused, or read as no stack, and never read past its end.
    for (size_t cut = 8; cut < good.size(); ++cut) {
        // The cuts start at 8 so that the header is whole and the reader accepts the file as a
        // binary stack before it meets the early end.
        WriteFile(folder / "cut", good.substr(0, cut));
        ZRStack* loaded = nullptr;
        const char* error = nullptr;
        // ASSERT stops at the first bad length and prints it, where EXPECT could report a failure
        // for each byte of the file.
        ASSERT_EQ(ReadFileStack(folder / "cut", &loaded, &error), 2u) << cut;
        EXPECT_EQ(loaded, nullptr);
    }
}

TEST_F(StackFilesTest, SavesThatCannotWriteLeaveTheOldFile)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Keep", 1);
    WriteFile(folder / "locked", "old bytes");
    // The file may be read but not written, so the save has to notice this on the existing file.
    // Being able to create files in the folder is not enough reason to replace it.
    chmod((folder / "locked").c_str(), 0444);
    ZRAutoRef<ZRStringRef> locked = Utf8(folder / "locked");
    EXPECT_EQ(ZRdispatcher->SaveStackFile(stack, locked.Get(), 8100), 2u);
    EXPECT_EQ(ResultText(), "can't open stack file, no permission");
    EXPECT_EQ(ReadFile(folder / "locked"), "old bytes");

    // A stack whose record cannot be written (a theme with no word) fails before the disk.
    WriteFile(folder / "target", "old bytes");
    stack->SetTheme(12345);
    ZRAutoRef<ZRStringRef> target = Utf8(folder / "target");
    EXPECT_EQ(ZRdispatcher->SaveStackFile(stack, target.Get(), 8100), 2u);
    EXPECT_EQ(ResultText(), "Error writing stack (disk full?)");
    EXPECT_EQ(ReadFile(folder / "target"), "old bytes");
    // Neither a temporary file nor a backup remains after the two failed saves.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"locked", "target"}));

    // A good save replaces the file, keeps its mode and leaves no backup behind.
    stack->SetTheme(0);
    // A mode of 0640 is set before the save so that the check below can tell a mode carried over
    // to the new file from one that the process would give by default.
    chmod((folder / "target").c_str(), 0640);
    ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, target.Get(), 8100), 0u) << ResultText();
    EXPECT_EQ(ReadFile(folder / "target").substr(0, 8), "WEXM8100");
    struct stat status;
    ASSERT_EQ(stat((folder / "target").c_str(), &status), 0);
    // The mask keeps the permission bits and drops the file type, which st_mode holds as well.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"locked", "target"}));
    EXPECT_EQ(ToUtf8(stack->GetFileName()), folder / "target");
}

// A small file system of its own (a tmpfs in a mount namespace of this thread alone, which needs
// the privilege to make one) filled to the last page: the save cannot write its bytes.
TEST_F(StackFilesTest, AFullDiskFailsTheWriteAndKeepsTheOldFile)
{
    ScratchFolder folder;
    const std::string full = folder / "full";
    ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
    // The order matters. unshare gives this thread its own mount table, marking "/" private keeps
    // later mounts from spreading back to the rest of the system, and only then is the tmpfs
    // mounted. The chain stops at the first step that fails, and the test is skipped.
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no mount namespace here";
    // Unmounted on every way out, before the folder is removed.
    struct Unmount {
        // A reference is enough, as the path is declared earlier and outlives this object. Locals
        // are destroyed in reverse order, so the unmount also comes before the folder's own
        // clean-up.
        const std::string& path;
        ~Unmount() { umount(path.c_str()); }
    } unmount{full};
    // The old file is written while there is still room; once the filler has run, it could not be.
    WriteFile(full + "/stack", "old bytes");
    {
        std::ofstream filler(full + "/filler", std::ios::binary);
        const std::string block(4096, 'x');
        // With 4096-byte pages, 64k is 16 pages, and the old file takes one of them. The flush
        // after each block makes the stream meet the full disk at once, so the next write fails
        // and ends the loop. The bound of 64 blocks is four times the size asked for.
        for (int i = 0; i < 64 && filler.write(block.data(), std::streamsize(block.size())); i++)
            filler.flush();
    }
    ZRStack* stack = NewMainStack("Full", 1);
    ZRAutoRef<ZRStringRef> path = Utf8(full + "/stack");
    EXPECT_EQ(ZRdispatcher->SaveStackFile(stack, path.Get(), 8100), 2u);
    EXPECT_EQ(ResultText(), "Error writing stack (disk full?)");
    EXPECT_EQ(ReadFile(full + "/stack"), "old bytes");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(full))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "stack"})) << "no backup or temporary file stays";
}

// A save keeps the old file under its own name with "~" added. If a read-only file already stands
// there, the save is refused before either file changes; a writable one gives way, as the next
// test shows.
TEST_F(StackFilesTest, AReadOnlyFileInTheBackupsPlaceIsKept)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Keep", 1);
    WriteFile(folder / "stack", "old bytes");
    WriteFile(folder / "stack~", "kept by the user");
    chmod((folder / "stack~").c_str(), 0444);
    ZRAutoRef<ZRStringRef> path = Utf8(folder / "stack");
    EXPECT_EQ(ZRdispatcher->SaveStackFile(stack, path.Get(), 8100), 2u);
    EXPECT_EQ(ResultText(), "can't open stack backup file");
    EXPECT_EQ(ReadFile(folder / "stack~"), "kept by the user");
    EXPECT_EQ(ReadFile(folder / "stack"), "old bytes");
}

TEST_F(StackFilesTest, AFileSystemWithoutSecondNamesSavesWithoutTheBackup)
{
    // A file system that keeps no hard links still saves (the new file replaces the old one
    // whole); any other refusal of the backup name leaves the old file.
    struct Case {
        int error;
        bool saves;
    };
    // The first three errors are ways a file system says that it cannot make this link at all, and
    // the save then goes on without a backup. Missing permission and a full disk are real
    // failures, and these stop it.
    static constexpr Case kCases[] = {
        {EPERM, true}, {EXDEV, true}, {EOPNOTSUPP, true}, {EACCES, false}, {ENOSPC, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.error);
        ScratchFolder folder;
        ZRStack* stack = NewMainStack("NoLinks", 2);
        WriteFile(folder / "stack", "old bytes");
        WriteFile(folder / "stack~", "an old backup");
        chmod((folder / "stack").c_str(), 0640);
        ZRAutoRef<ZRStringRef> path = Utf8(folder / "stack");
        // The forced error is global, so it is taken back right after the one save, before any
        // check can leave the test.
        ZRPlatformFileSetLinkErrorForTesting(c.error);
        uint32_t status = ZRdispatcher->SaveStackFile(stack, path.Get(), 8100);
        ZRPlatformFileSetLinkErrorForTesting(0);
        if (c.saves) {
            EXPECT_EQ(status, 0u) << ResultText();
            EXPECT_EQ(ReadFile(folder / "stack").substr(0, 8), "WEXM8100");
            struct stat info;
            ASSERT_EQ(stat((folder / "stack").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0640u);
            ZRStack* loaded = nullptr;
            // The stack must go first: while one named "NoLinks" is loaded, loading the file would
            // return that stack and prove nothing about the bytes on disk.
            ZRdispatcher->DestroyStack(stack, true);
            ASSERT_EQ(LoadFile(folder / "stack", &loaded), 0u) << ResultText();
            EXPECT_EQ(ToUtf8(ZRNameGetString(loaded->GetName())), "NoLinks");
            ZRdispatcher->DestroyStack(loaded, true);
        } else {
            EXPECT_EQ(status, 2u);
            EXPECT_EQ(ResultText(), "can't open stack backup file");
            EXPECT_EQ(ReadFile(folder / "stack"), "old bytes");
            // Both branches end with no stack loaded, so the next case can make "NoLinks" afresh.
            ZRdispatcher->DestroyStack(stack, true);
        }
        // The old backup goes either way, and no temporary file stays.
        EXPECT_EQ(folder.Names(), (std::vector<std::string>{"stack"}));
    }
}

// Loading a file whose stack has the name of a loaded one is no error. The status is 0 and the
// caller gets the stack already in memory, with nothing added to the ring.
TEST_F(StackFilesTest, NameClashesKeepTheLoadedStack)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Twice", 1);
    ZRAutoRef<ZRStringRef> path = Utf8(folder / "twice");
    ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, path.Get(), 8100), 0u);
    ZRStack* loaded = nullptr;
    ASSERT_EQ(LoadFile(folder / "twice", &loaded), 0u);
    EXPECT_EQ(loaded, stack);
    EXPECT_EQ(MainStackCount(), 1u);
}

TEST_F(StackFilesTest, StacksMadeFromBytesHaveNoFileName)
{
    // "go stack" given a stack's content rather than its name: no path comes with the bytes.
    ScratchFolder folder;
    ZRStack* main = NewMainStack("Main", 1);
    ZRStack* binary = NewMainStack("FromData", 1);
    ZRAutoRef<ZRStringRef> path = Utf8(folder / "from-data");
    ASSERT_EQ(ZRdispatcher->SaveStackFile(binary, path.Get(), 8100), 0u);
    std::string bytes = ReadFile(folder / "from-data");
    // Frees the name, so that loading the bytes makes a new stack and does not return this one.
    ZRdispatcher->DestroyStack(binary, true);
    auto load = [](const std::string& content) {
        ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(content.data(), content.size());
        ZRStack* stack = nullptr;
        // Null for both names tells the dispatcher that there is no path.
        EXPECT_EQ(ZRdispatcher->LoadStackFile(nullptr, nullptr, reader, &stack), 0u);
        ZRIOHandleRelease(&reader);
        return stack;
    };
    // Binary and script-only content go through the same call, which tells them apart by the
    // bytes. The script here has no byte order mark and is recognised all the same.
    for (const std::string& content : {bytes, std::string("script \"ScriptData\"\non hello\nend hello\n")}) {
        SCOPED_TRACE(content.substr(0, 8));
        ZRStack* stack = load(content);
        ASSERT_NE(stack, nullptr);
        EXPECT_TRUE(ZRStringIsEmpty(stack->GetFileName()));
        // Only stacks from files on disk may load the native libraries they list.
        EXPECT_FALSE(stack->IsReadFromDisk());
        // "Main" and the stack just made. The new one is destroyed at the end of each round, so
        // the count stays at two.
        EXPECT_EQ(MainStackCount(), 2u);
        ZRdispatcher->DestroyStack(stack, true);
    }
    // The same bytes again while a stack of that name came from a file: the loaded one stays.
    ZRStack* fromFile = nullptr;
    ASSERT_EQ(LoadFile(folder / "from-data", &fromFile), 0u);
    // The name "FromData" is now taken by the stack from the file, so the call returns that one
    // and the count below does not grow.
    EXPECT_EQ(load(bytes), fromFile);
    EXPECT_EQ(MainStackCount(), 2u);
    EXPECT_NE(main, nullptr);
}

TEST_F(StackFilesTest, MainStackFromAProgramReadsBinaryStacks)
{
    ScratchFolder folder;
    ZRStack* source = NewMainStack("Packed", 2);
    ZRAutoRef<ZRStringRef> path = Utf8(folder / "packed");
    ASSERT_EQ(ZRdispatcher->SaveStackFile(source, path.Get(), 8100), 0u);
    std::string bytes = ReadFile(folder / "packed");
    ZRdispatcher->DestroyStack(source, true);
    // The ring must be empty here, or the later check that the stack read is the first one would
    // not show that ReadMainStack registered it.
    ASSERT_EQ(ZRdispatcher->GetStacks(), nullptr);

    ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    ZRStack* stack = nullptr;
    EXPECT_EQ(ZRdispatcher->ReadMainStack(reader, &stack), 0u);
    ZRIOHandleRelease(&reader);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(ZRdispatcher->GetStacks(), stack);
    EXPECT_EQ(ToUtf8(ZRNameGetString(stack->GetName())), "Packed");

    // LoadStackFile would accept this script-only text, but ReadMainStack takes binary stacks
    // alone and says that the file is not a stack.
    std::string text = "script \"not binary\"\n";
    reader = ZRIOHandleCreateMemoryReader(text.data(), text.size());
    ZRStack* none = nullptr;
    EXPECT_EQ(ZRdispatcher->ReadMainStack(reader, &none), 2u);
    ZRIOHandleRelease(&reader);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(ResultText(), "file is not a stack");
}

TEST_F(StackFilesTest, TheProjectStackIsNotSavedIntoTheProgram)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Home", 1);
    // Being the home stack is what makes the save fail; the path itself could be written. The
    // check comes before the disk is touched, so the folder stays empty.
    ZRhomestack.Assign(stack);
    ZRAutoRef<ZRStringRef> path = Utf8(folder / "home");
    EXPECT_EQ(ZRdispatcher->SaveStack(stack, path.Get(), -1), 2u);
    EXPECT_EQ(ResultText(), "can't save into installer");
    EXPECT_TRUE(folder.Names().empty());
    // The home stack is a global that outlives the test, so it is cleared for the tests that
    // follow.
    ZRhomestack.Clear();
}

TEST_F(StackFilesTest, SearchPathFindsFilesUnlessTheDiskIsForbidden)
{
    ScratchFolder first, second;
    std::string text = "\xEF\xBB\xBFscript \"Found\"\non a\nend a\n";
    WriteFile(second / "lib.wex", text);
    const char* oldPath = getenv("ZRPATH");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    std::string savedPath = oldPath != nullptr ? oldPath : "";
    // Folders are separated by ":"; an empty piece and a folder without the file are passed over.
    std::string list = (first / "") + "::" + (second / "");
    setenv("ZRPATH", list.c_str(), 1);

    // The folder in this path does not exist, so the file cannot be opened under the name as
    // given. Just the last part, "lib.wex", is looked for along the search path.
    ZRAutoRef<ZRStringRef> name = Utf8("no/such/folder/lib.wex");
    uint32_t secure = ZRsecuremode;
    // The mode is a set of bits, one for each category. With the disk bit set the same lookup
    // answers 2, although the file is there; after the old mode is restored it succeeds.
    ZRsecuremode = 1u << kZRSecurityCategoryDisk;
    ZRStack* stack = nullptr;
    EXPECT_EQ(ZRdispatcher->LocateStackFile(name.Get(), &stack), 2u);
    EXPECT_EQ(stack, nullptr);
    ZRsecuremode = secure;

    ASSERT_EQ(ZRdispatcher->LocateStackFile(name.Get(), &stack), 0u) << ResultText();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(ToUtf8(ZRNameGetString(stack->GetName())), "Found");
    // The stack carries the path where the file was found, not the name that was asked for.
    EXPECT_EQ(ToUtf8(stack->GetFileName()), second / "lib.wex");

    ZRAutoRef<ZRStringRef> missing = Utf8("missing.wex");
    EXPECT_EQ(ZRdispatcher->LocateStackFile(missing.Get(), &stack), 2u);
    // An unset variable and an empty one are different things, so the variable is removed again if
    // it was not set before.
    if (oldPath != nullptr)
        setenv("ZRPATH", savedPath.c_str(), 1);
    else
        unsetenv("ZRPATH");
}

TEST_F(StackFilesTest, AStackNotLoadedIsSoughtByItsNameThenAsALowerCaseFileName)
{
    // Which file along the search path a stack named "My Stack" comes from, by the files there.
    struct Case {
        std::vector<const char*> files;
        const char* from;
    };
    // The order of preference is the name as it stands, then the lower-case form with the space as
    // an underscore and ".zr", then the same with ".wex". Each case drops the previous winner;
    // ".txt" is not tried at all.
    const Case cases[] = {
        {{"My Stack", "my_stack.zr", "my_stack.wex"}, "My Stack"},
        {{"my_stack.zr", "my_stack.wex"}, "my_stack.zr"},
        {{"my_stack.wex"}, "my_stack.wex"},
        {{"my_stack.txt"}, nullptr},
    };
    const char* oldPath = getenv("ZRPATH");
    std::string savedPath = oldPath != nullptr ? oldPath : "";
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.front());
        ScratchFolder folder;
        // The search path is this one folder, so files of earlier cases cannot be found.
        setenv("ZRPATH", (folder / "").c_str(), 1);
        // Each file's stack has a name of its own, so that none is found among the loaded ones.
        for (const char* file : c.files)
            WriteFile(folder / file, "script \"Stack " + std::to_string(++made) + "\"\n");
        // No loaded stack is called "My Stack", since those of earlier cases are named "Stack 1"
        // and so on. A result can therefore come from a file alone.
        ZRStack* stack = ZRdispatcher->FindStack(ZRSTR("My Stack"));
        if (c.from == nullptr) {
            EXPECT_EQ(stack, nullptr);
            continue;
        }
        ASSERT_NE(stack, nullptr);
        EXPECT_EQ(ToUtf8(stack->GetFileName()), folder / c.from);
    }
    if (oldPath != nullptr)
        setenv("ZRPATH", savedPath.c_str(), 1);
    else
        unsetenv("ZRPATH");
}

TEST_F(StackFilesTest, AStackListedInStackFilesIsLoadedFromBesideTheListingStack)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "lib");
    WriteFile(folder / "lib/tools.wex", "script \"Toolbox\"\n");
    ZRStack* home = NewMainStack("Home", 1);
    // The paths in the list are relative and are taken from the folder of this file name. The file
    // itself need not exist.
    ASSERT_TRUE(home->SetFileName(Utf8(folder / "home.zr").Get()));
    // Each line pairs a name with a path. The stack in tools.wex calls itself "Toolbox", so
    // finding it as "Tools" shows that the listed name decides. The file for "Gone" is not there,
    // and its lookup gives null.
    ASSERT_TRUE(home->SetStackFiles(ZRSTR("Tools,lib/tools.wex\nGone,lib/gone.wex")));
    ZRbusycursor = false;
    EXPECT_EQ(ZRdispatcher->FindStack(ZRSTR("Gone")), nullptr);
    ZRStack* tools = ZRdispatcher->FindStack(ZRSTR("Tools"));
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(ToUtf8(ZRNameGetString(tools->GetName())), "Toolbox");
    EXPECT_EQ(ToUtf8(tools->GetFileName()), folder / "lib/tools.wex");
    EXPECT_TRUE(ZRdispatcher->IsMainStack(tools));
    EXPECT_TRUE(ZRbusycursor);  // loading shows the busy cursor
    ZRbusycursor = false;
}

TEST_F(StackFilesTest, AStackDeletedWhileItsStackFilesAreSearchedEndsItsTurn)
{
    // Lib lists a file whose stack is also called "Lib": reading it tells the default stack, whose
    // handler deletes Lib and lets the deletion happen at once, as a wait would.
    ScratchFolder folder;
    WriteFile(folder / "other.wex", "script \"Lib\"\n");
    ZRStack* home = NewMainStack("Home", 1);
    ZRStack* lib = NewMainStack("Lib", 1);
    ASSERT_TRUE(lib->SetFileName(Utf8(folder / "lib.zr").Get()));
    ASSERT_TRUE(lib->SetStackFiles(ZRSTR("Tools,other.wex")));
    // The handle notices when its object is destroyed, so it can be asked about lib later, when
    // the raw pointer may no longer be used.
    ZRObjectHandle libHandle(lib);
    // The default stack is the one told about the name clash, so the handler has to sit on its
    // current card.
    ZRdefaultstack.Assign(home);
    AddHandler(home->GetCurrentCard(), kZRScriptHandlerTypeCommand, "reloadStack", [this, lib](ZRExecContext&) {
        m_log += "reload;";
        ASSERT_TRUE(lib->Delete(true));
        // Delete alone leaves the object waiting in a pool. Detaching it and flushing the pools
        // destroys it here, while FindStack is still going through lib's list, so the search must
        // not touch lib after the load returns.
        lib->DetachPool(false);
        ZRDeletionPoolsFlush();
    });
    EXPECT_EQ(ZRdispatcher->FindStack(ZRSTR("Tools")), nullptr);
    EXPECT_EQ(m_log, "reload;");
    EXPECT_FALSE(libHandle.IsValid());
    EXPECT_EQ(ZRdispatcher->GetStacks(), home);
    // The ring holds home alone: lib was unlinked, and the stack read from other.wex was not left
    // in it.
    EXPECT_TRUE(home->IsAlone());
    ZRdefaultstack.Clear();
}

TEST_F(StackFilesTest, TheVersionNeededCountsSubstacks)
{
    // A card that claims to need version 8000, so the test does not depend on which real property
    // needs it.
    class NewCard : public ZRCard {
    public:
        uint32_t GetMinimumFileVersion() const override { return 8000; }
    };
    ZRStack* stack = NewMainStack("Family", 1);
    ZRStack* substack = NewSubstack(stack, "Member");
    EXPECT_EQ(stack->ComputeFileVersion(), 2400u);
    auto* card = new NewCard;
    card->SetParent(substack);
    substack->AddCard(card);
    // The need of one card in a substack raises the whole family from 2400 to 8000, because a file
    // holds the main stack and its substacks together.
    EXPECT_EQ(stack->ComputeFileVersion(), 8000u);
}

// With no stack loaded, a file that is neither binary nor script-only is taken as a bare script
// and becomes a stack named "wexScript". This also turns on the global no-interface flag, hence
// the saved copy.
TEST_F(StackFilesTest, PlainScriptsRunAsTheOnlyStack)
{
    ScratchFolder folder;
    bool noui = ZRnoui;
    struct Case { const char* text; uint32_t status; };
    // A script with a handler loads with status 0. One with nothing but a comment answers 2 and
    // hands back no stack, yet its stack is still in the ring, so it is fetched from there and
    // destroyed.
    static constexpr Case kCases[] = {
        {"on greet\nend greet", 0},
        {"-- nothing but a comment", 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        WriteFile(folder / "plain", c.text);
        ZRStack* stack = nullptr;
        EXPECT_EQ(LoadFile(folder / "plain", &stack), c.status);
        ZRStack* only = ZRdispatcher->GetStacks();
        ASSERT_NE(only, nullptr);
        EXPECT_EQ(ToUtf8(ZRNameGetString(only->GetName())), "wexScript");
        // The stored script gains a final newline that the file did not have.
        EXPECT_EQ(ToUtf8(only->GetStoredScript()), std::string(c.text) + "\n");
        EXPECT_TRUE(ZRnoui);
        EXPECT_EQ(stack, c.status == 0 ? only : nullptr);
        ZRdispatcher->DestroyStack(only, true);
    }
    ZRnoui = noui;

    // With a stack loaded, a file that holds no stack is simply not one.
    NewMainStack("Loaded", 1);
    // The file still holds the comment from the last case. There it gave 2 and a stack in the
    // ring; now that another stack is loaded it gives 0, no stack and an unchanged count.
    ZRStack* stack = nullptr;
    EXPECT_EQ(LoadFile(folder / "plain", &stack), 0u);
    EXPECT_EQ(stack, nullptr);
    EXPECT_EQ(MainStackCount(), 1u);
}

TEST_F(StackFilesTest, ScriptOnlyBytesOfAProjectSection)
{
    ZRStack* main = NewMainStack("Main", 1);
    std::string section = "script \"Aux\"\non a\nend a\nTRAILING";
    ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(section.data(), section.size());
    ZRAutoRef<ZRStringRef> path = Utf8("/project/aux.wex");
    ZRStack* stack = nullptr;
    // Only the section's size is read: the bytes after it belong to something else.
    ASSERT_EQ(ZRdispatcher->ReadScriptOnlyStackFile(path.Get(), reader, section.size() - 8, nullptr, &stack), 0u);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetParent(), main);
    EXPECT_EQ(ToUtf8(stack->GetStoredScript()), "on a\nend a\n");
    EXPECT_EQ(ToUtf8(stack->GetFileName()), "/project/aux.wex");
    ZRdispatcher->DestroyStack(stack, true);

    // The reader has eight bytes left and 1000 are asked for, so the read fails. The variable
    // still held the destroyed stack, so the null below shows that a failing call resets it.
    EXPECT_EQ(ZRdispatcher->ReadScriptOnlyStackFile(path.Get(), reader, 1000, nullptr, &stack), 2u);
    EXPECT_EQ(stack, nullptr);
    ZRIOHandleRelease(&reader);
}

TEST_F(StackFilesTest, CopiesKeepWhatTheRecordCarries)
{
    ZRStack* stack = NewMainStack("Source", 1);
    ZRLinkAttributes* link = ZRLinkAttributesCreate();
    *link = ZRdefaultlinkattributes;
    link->hiliteColorName = ZRRetain(Utf8("red").Get());
    stack->SetLinkAttributes(link);
    stack->SetScriptOnlyLineEnding(kZRLineEndingStyleCarriageReturnLineFeed);
    ZRStack copy(*stack);
    ASSERT_NE(copy.GetLinkAttributes(), nullptr);
    // The copy needs a record of its own: with a shared one, changing or destroying one stack
    // would affect the other.
    EXPECT_NE(copy.GetLinkAttributes(), stack->GetLinkAttributes());
    EXPECT_EQ(ToUtf8(copy.GetLinkAttributes()->hiliteColorName), "red");
    EXPECT_EQ(copy.GetScriptOnlyLineEnding(), kZRLineEndingStyleCarriageReturnLineFeed);
}

TEST_F(StackFilesTest, BehaviorsNamingLaterStacksResolveOnceAllAreLoaded)
{
    std::string main = "script \"Main\" with behavior \"Lib\"\non startUp\nend startUp\n";
    std::string lib = "script \"Lib\"\non greet\nend greet\n";
    ZRStack* stack = nullptr;
    ASSERT_EQ(ZRdispatcher->ReadScriptOnlyStackFromMemory(reinterpret_cast<const uint8_t*>(main.data()), main.size(),
                                                          &stack),
              0u);
    // "Lib" is not loaded yet, so the stack remembers that it has a behavior still to be bound.
    EXPECT_TRUE(stack->HasBehaviorsPending());
    ZRIOHandle* reader = ZRIOHandleCreateMemoryReader(lib.data(), lib.size());
    ZRStack* library = nullptr;
    ASSERT_EQ(ZRdispatcher->ReadScriptOnlyStackFile(kZREmptyString, reader, lib.size(), nullptr, &library), 0u);
    ZRIOHandleRelease(&reader);
    // Reading a script-only file does not put it among the main stacks. This separate step does,
    // and from then on "Lib" can be found by name.
    ASSERT_EQ(ZRdispatcher->RegisterLoadedStack(kZREmptyString, &library), 0u);
    ZRParentScript* entry = stack->GetParentScript()->GetParentScript();
    // Registering the library does not bind the behavior by itself. The entry has no object yet,
    // but it is not marked unresolved either, so it can still be bound.
    EXPECT_EQ(entry->GetObject(), nullptr);
    EXPECT_FALSE(entry->IsUnresolved());

    // Binds the waiting behaviors once the stacks are in place, so the order in which they were
    // loaded does not matter. The main stack then answers "greet" through the library's script.
    ZRdispatcher->SetupLoadedStacks();
    EXPECT_EQ(entry->GetObject(), library);
    EXPECT_FALSE(stack->HasBehaviorsPending());
    EXPECT_TRUE(stack->HandlesMessage(ZRNAME("greet")));
}

TEST_F(StackFilesTest, GroupsOnOtherThanOneCardAreMarkedShared)
{
    // With the table of placements, and with the slower count when the table cannot be had.
    for (bool tableFails : {false, true}) {
        SCOPED_TRACE(tableFails);
        ZRStack* stack = NewMainStack("Shared", 3);
        ZRCard* first = stack->GetCards();
        ZRCard* second = first->Next<ZRCard>();
        // The one group that ends up unmarked is the one on exactly one card. Being on no card
        // counts as shared, just as being on two of the three or on all three does, and a mark set
        // before is kept.
        ZRGroup* nowhere = NewFlaggedGroup(stack, 0);
        ZRGroup* once = NewFlaggedGroup(stack, 0);
        ZRGroup* twice = NewFlaggedGroup(stack, 0);
        ZRGroup* everywhere = NewFlaggedGroup(stack, 0);
        ZRGroup* marked = NewFlaggedGroup(stack, kZRGroupFlagShared);
        TestControl* button = NewControl(stack, kZRObjectTypeButton, stack->NewId(), "b");
        first->AddObject(once);
        first->AddObject(twice);
        second->AddObject(twice);
        first->AddObject(marked);
        first->AddObject(button);
        second->AddObject(button);
        ZRRingForEach(stack->GetCards(), [&](ZRCard* card) { return card->AddObject(everywhere), true; });
        // The failure is armed after the stack is built, so that the first allocation inside
        // MarkSharedGroups is the one that fails.
        if (tableFails)
            ZRTestingFailAllocation(1);
        stack->MarkSharedGroups();
        // Nothing pending means that the forced failure was used up, so the slower count really
        // ran in the second round.
        EXPECT_FALSE(ZRTestingAllocationFailurePending());
        ZRTestingFailAllocation(0);
        struct Case { const char* name; ZRObject* object; bool shared; };
        const Case cases[] = {{"on no card", nowhere, true},  {"on one card", once, false},
                              {"on two cards", twice, true},  {"on every card", everywhere, true},
                              {"marked before", marked, true}, {"a button", button, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(c.object->GetFlag(kZRGroupFlagShared), c.shared);
        }
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}

TEST_F(StackFilesTest, SavingEndsGroupEditingAndWritesTheRealCards)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Edited", 2);
    ZRGroup* group = NewFlaggedGroup(stack, 0);
    auto* member = new TestControl();
    member->SetId(stack->NewId());
    member->SetNameFromCString("member");
    group->SetControls(member);
    ZRRingForEach(stack->GetCards(), [&](ZRCard* card) { return card->AddObject(group), true; });
    ZRCard* current = stack->GetCurrentCard();
    // The stack is opened before group editing starts, and closed again at the end of the test.
    stack->Open();
    std::string plain = folder / "plain", edited = folder / "edited";
    ZRAutoRef<ZRStringRef> plainPath = Utf8(plain), editedPath = Utf8(edited);
    // This save, made before editing starts, is the reference for the one made during it.
    ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, plainPath.Get(), 8100), 0u) << ResultText();

    ASSERT_TRUE(stack->StartEditingGroup(group));
    ASSERT_TRUE(stack->IsEditingGroup());
    // The save itself has to end the editing. Afterwards the stack shows the card it showed
    // before, the group has its control back, and the bytes equal those of the first save.
    ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, editedPath.Get(), 8100), 0u) << ResultText();
    EXPECT_FALSE(stack->IsEditingGroup());
    EXPECT_EQ(stack->GetCurrentCard(), current);
    EXPECT_EQ(group->GetControls(), member);
    EXPECT_EQ(ReadFile(edited), ReadFile(plain));
    stack->Close();
}

TEST_F(StackFilesTest, AFullscreenStackIsStoredAtItsSizeOutsideFullscreen)
{
    ScratchFolder folder;
    ZRStack* stack = NewMainStack("Wide", 1);
    const ZRRectangle window = {10, 20, 300, 200}, display = {0, 0, 1920, 1080};
    stack->SetRect(window);
    stack->SetViewFullscreen(true);
    // The qualified call goes past the stack's own SetRect to the base class, so the object takes
    // the display's size while the window size set earlier remains the one to store.
    stack->ZRObject::SetRect(display);  // the view fills the display
    std::string path = folder / "wide";
    ZRAutoRef<ZRStringRef> name = Utf8(path);
    ASSERT_EQ(ZRdispatcher->SaveStackFile(stack, name.Get(), 8100), 0u) << ResultText();
    // Saving must not disturb the stack on screen: the file gets 300 by 200 at 10, 20, while the
    // live rectangle still covers the display.
    EXPECT_EQ(stack->GetRect(), display);

    ZRStack* loaded = nullptr;
    const char* error = nullptr;
    ASSERT_EQ(ReadFileStack(path, &loaded, &error), 0u) << (error ? error : "");
    EXPECT_EQ(loaded->GetRect(), window);
    ZRdispatcher->DestroyStack(loaded, true);
}
