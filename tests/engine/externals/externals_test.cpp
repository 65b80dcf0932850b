// External libraries: the registry and handler lists over real shared objects built beside the
// engine, and both interfaces driven from scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "objects/stack.h"
#include "runtime/engine.h"
#include "runtime/handler_provider.h"
#include "runtime/notification.h"
#include "runtime/ui_context.h"
#include "support/script_harness.h"
#include "system/externals.h"

namespace {

// Gives the full path of a test library from its bare file name. WEXMORAL_TEST_EXTERNALS_DIR has
// to expand to a string, because the std::string constructor takes it directly.
std::string Path(const std::string& name)
{
    return std::string(WEXMORAL_TEST_EXTERNALS_DIR) + "/" + name + ".so";
}

// Hands back a new string that the caller has to release, which is why callers put it straight
// into a ZRAutoRef. A failed creation is recorded as a test failure but does not stop the test.
ZRStringRef Text(const std::string& text)
{
    ZRStringRef string = nullptr;
    EXPECT_TRUE(ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, &string));
    return string;
}

std::string Read(ZRStringRef string)
{
    return ScriptHarness::Text(string);
}

// The list the scripts' calls go to, through a handler provider.
ZRExternalHandlerList* s_list = nullptr;

// Claims a name by its prefix alone and never asks the list, so an xv name that no library offers
// is claimed here and only turned down in ListCallHandler. The prefix must be all lower or all
// upper case and something must follow it: "xv1Sum" and "XV1SUM" pass, "xv" and "Xv1Sum" do not.
bool ListHasHandler(ZRNameRef name)
{
    std::string text = ScriptHarness::Text(name);
    return s_list != nullptr && text.size() > 2 && (text.compare(0, 2, "xv") == 0 || text.compare(0, 2, "XV") == 0);
}

// Runs a script's call through s_list. A pass is reported to the script as a normal end, so tests
// that need to see the pass itself call Handle directly. False means that neither a command nor a
// function of that name answered.
bool ListCallHandler(ZRExecContext*, ZRNameRef name, ZRParameter* parameters, int32_t* status)
{
    if (!ListHasHandler(name))
        return false;
    // The provider call does not say whether the script wrote a command or a function, so the name
    // is tried as a command and, only if that is not handled, as a function.
    ZRExecStatus outcome = s_list->Handle(nullptr, kZRScriptHandlerTypeCommand, name, parameters);
    if (outcome == kZRExecStatusNotHandled)
        outcome = s_list->Handle(nullptr, kZRScriptHandlerTypeFunction, name, parameters);
    *status = outcome == kZRExecStatusPass ? kZRExecStatusNormal : outcome;
    return outcome != kZRExecStatusNotHandled;
}

// Gives each test a script harness and, on request, a list of externals that its scripts can call.
// That list sits in the global s_list because the provider callbacks are plain functions with no
// context argument.
class ExternalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static, because the provider is given the table's address and still calls through it
        // after SetUp has returned.
        static const ZRHandlerProviderOperations kOperations = {ListHasHandler, ListCallHandler};
        ASSERT_TRUE(ZRHandlerProviderRegister(kZRHandlerProviderKindNamed, &kOperations));
        ASSERT_TRUE(ZRNotifyInitialize());
    }
    void TearDown() override
    {
        // The list is destroyed first, while notifications are still up and before the externals
        // are unloaded. Exchanging the pointer for null also makes ListHasHandler turn down every
        // name until the next UseList.
        delete std::exchange(s_list, nullptr);
        ZRNotifyFinalize();
        ZRExternalUnloadAll();
        ZRErrorReset();
    }

    // A new list of the externals, by full path.
    std::unique_ptr<ZRExternalHandlerList> List(std::initializer_list<std::string> names)
    {
        std::unique_ptr<ZRExternalHandlerList> list(ZRExternalHandlerListCreate(nullptr));
        for (const std::string& name : names) {
            ZRAutoRef<ZRStringRef> path(Text(Path(name)));
            // The outcome of Load is not looked at: a library that fails to load just leaves the
            // list without it, and the tests notice through IsEmpty or Listed.
            list->Load(path.Get());
        }
        return list;
    }
    // Overwrites s_list without deleting the list it held, so a test that switches libraries has
    // to delete the old one first.
    void UseList(std::initializer_list<std::string> names) { s_list = List(names).release(); }

    // Kind 0 lists the externals; another kind is cast to the handler type, where the tests take 1
    // for commands and 2 for functions. Names come back one to a line.
    static std::string Listed(ZRExternalHandlerList* list, int kind)
    {
        ZRAutoRef<ZRStringRef> text;
        bool listed =
            kind == 0 ? list->ListExternals(text.Out()) : list->ListHandlers(ZRScriptHandlerType(kind), text.Out());
        EXPECT_TRUE(listed);
        return Read(text.Get());
    }

    // The initialise and finalise counts the v1 test library keeps.
    static std::pair<int, int> Counts(const std::string& name)
    {
        // Opens the library separately from any list, so asking for the counts does not itself
        // count as a use. The function pointer is only good while this reference is held, and the
        // library has to export wexmoral_test_counts.
        ZRAutoRef<ZRStringRef> path(Text(Path(name)));
        ZRAutoRef<ZRSLibraryRef> library;
        EXPECT_TRUE(ZRSLibraryCreateWithPath(path.Get(), library.Out()));
        auto counts = reinterpret_cast<void (*)(int*, int*)>(
            ZRSLibraryLookupSymbol(library.Get(), ZRSTR("wexmoral_test_counts")));
        int initialized = -1, finalized = -1;
        counts(&initialized, &finalized);
        return {initialized, finalized};
    }

    // Runs the handler's body in the button's script and gives back "the result".
    std::string Run(const std::string& body)
    {
        // Replaces the whole script, so only globals carry over from one Run to the next. Tests
        // call functions with "get" and still read the answer here, which relies on a function's
        // value also being left in "the result".
        EXPECT_TRUE(m_harness.SetScript("on test\n" + body + "\nend test"));
        m_harness.Send("test");
        return m_harness.Result();
    }

    ScriptHarness m_harness;
};

TEST_F(ExternalsTest, LoadFailuresLeaveNothingLoaded)
{
    for (const char* name : {"missing_external", "wexmoral_test_not_external", "wexmoral_test_external_v1_nothing"}) {
        SCOPED_TRACE(name);
        // A fresh list for each name, so that one failure cannot hide behind another.
        auto list = List({name});
        EXPECT_TRUE(list->IsEmpty());
        EXPECT_EQ(Listed(list.get(), 0), "");
    }
}

TEST_F(ExternalsTest, SharedLibraryIsInitialisedOnceAndFinalisedByItsLastUser)
{
    // Later counts are compared with this starting pair and not with zero, because an earlier test
    // in the same process may already have loaded the library.
    auto [initialized, finalized] = Counts("wexmoral_test_external_v1");
    // One list names the library twice and the other once: three uses, yet the initialise count
    // may rise by only one.
    auto first = List({"wexmoral_test_external_v1", "wexmoral_test_external_v1"});
    auto second = List({"wexmoral_test_external_v1"});
    EXPECT_EQ(Listed(first.get(), 0), "wexmoral_test_external_v1\nwexmoral_test_external_v1");
    // Named twice, its handlers are recorded once.
    EXPECT_EQ(Listed(first.get(), 1), Listed(second.get(), 1));
    EXPECT_EQ(Counts("wexmoral_test_external_v1"), std::make_pair(initialized + 1, finalized));
    first.reset();
    // Destroying the first list gives up both of its uses, but the second list still holds the
    // library, so the finalise count must not move yet.
    EXPECT_EQ(Counts("wexmoral_test_external_v1"), std::make_pair(initialized + 1, finalized));
    second.reset();
    EXPECT_EQ(Counts("wexmoral_test_external_v1"), std::make_pair(initialized + 1, finalized + 1));
    // Opened again, it is initialised again.
    auto third = List({"wexmoral_test_external_v1"});
    EXPECT_EQ(Counts("wexmoral_test_external_v1"), std::make_pair(initialized + 2, finalized + 1));
}

TEST_F(ExternalsTest, HandlerNamesAreCaselessAndTheFirstExternalKeepsThem)
{
    // The order matters: the copy comes last, so the names it shares with the other v1 library are
    // already taken when it loads.
    auto list = List({"wexmoral_test_external_v0", "wexmoral_test_external_v1", "wexmoral_test_external_v1_copy"});
    // The v0 library is listed under "testv0", the name its getXtable reports, and not under its
    // file name.
    EXPECT_EQ(Listed(list.get(), 0), "testv0\nwexmoral_test_external_v1\nwexmoral_test_external_v1_copy");
    std::string commands = Listed(list.get(), 1), functions = Listed(list.get(), 2);
    // The copy's names collide with the first v1 library's: each name once. The native twin of
    // xv0Fn is hidden by its UTF-8 row, and a row of another letter lists as a function.
    for (const char* name :
         {"xv0Cmd", "xv0Err", "xv0Pass", "xv0Var", "xv1Store", "xv1Append", "xv1Fail", "xv1Send", "xv1Keep"}) {
        EXPECT_NE(commands.find(name), std::string::npos) << name;
        // The first and last match being the same proves a single entry. This works only for names
        // that do not begin another listed name: "xv0Loop" would also match inside "xv0LoopCount".
        EXPECT_EQ(commands.find(name), commands.rfind(name)) << name;
    }
    for (const char* name : {"xv0Fn", "xv0Array", "xv0Other", "xv1Sum", "xv1Fetch", "xv1Keys"}) {
        EXPECT_NE(functions.find(name), std::string::npos) << name;
        EXPECT_EQ(functions.find(name), functions.rfind(name)) << name;
    }
    EXPECT_EQ(commands.find("xv1Sum"), std::string::npos);
}

TEST_F(ExternalsTest, NamesAreFoundInTheEngineFolderOrBesideTheStackButNeverAbove)
{
    // The engine folder is a global that this test points at its own strings. The old value must
    // be back before those strings are released at the end of the test.
    ZRStringRef savedFolder = ZRenginefolder;
    ZRAutoRef<ZRStringRef> folder(Text(WEXMORAL_TEST_EXTERNALS_DIR)), elsewhere(Text("/nonexistent"));
    ZRAutoRef<ZRStringRef> bare(Text("wexmoral_test_external_v1")),
        climbing(Text("../engine/wexmoral_test_external_v1"));
    ZRenginefolder = folder.Get();
    // With null for the stack's place, only the engine folder can supply the library.
    ZRExternal* external = ZRExternalLoad(bare.Get(), nullptr);
    EXPECT_NE(external, nullptr);
    ZRExternalRelease(external);
    EXPECT_EQ(ZRExternalLoad(climbing.Get(), nullptr), nullptr);
    // Not in the engine's folder: beside the stack file.
    ZRenginefolder = elsewhere.Get();
    external = ZRExternalLoad(bare.Get(), folder.Get());
    EXPECT_NE(external, nullptr);
    ZRExternalRelease(external);
    // Neither place holds the library now, so the load has to give null.
    EXPECT_EQ(ZRExternalLoad(bare.Get(), elsewhere.Get()), nullptr);
    // The checks above are EXPECT, which carry on after a failure, so this restore is reached even
    // when one of them fails.
    ZRenginefolder = savedFolder;
}

TEST_F(ExternalsTest, VersionOneHandlersReadAndWriteTheCallersVariables)
{
    UseList({"wexmoral_test_external_v1"});
    // This script does not declare gSeen as global, so the put fills a local variable and the
    // harness finds no global of that name. The next run adds the declaration and sees the stored
    // text.
    EXPECT_EQ(Run("put 1 into tTarget\nxv1Store tTarget, \"héllo\"\nput tTarget into gSeen"), "stored");
    EXPECT_EQ(m_harness.Global("gSeen"), "(none)");
    EXPECT_EQ(Run("global gSeen\nput 1 into tTarget\nxv1Store tTarget, \"héllo\"\nput tTarget into gSeen"), "stored");
    EXPECT_EQ(m_harness.Global("gSeen"), "héllo");
    // A value, not a variable: the caller's text stays.
    EXPECT_EQ(Run("global gSeen\nput \"x\" into tTarget\nxv1Store (tTarget), \"y\"\nput tTarget into gSeen"), "stored");
    EXPECT_EQ(m_harness.Global("gSeen"), "x");
    // The spaces around 40 do not stop it from being read as a number: 2 + 40 gives 42.
    EXPECT_EQ(Run("get xv1Sum(2, \" 40 \")"), "42");
    // Only the second xv1Eval shows in the result, 3 * 2 = 6. The first runs while tX is still
    // empty of any value, and the check for no errors below covers it too.
    EXPECT_EQ(Run("get xv1Eval(\"3 * tX\") -- tX is its own name\nput 2 into tX\nget xv1Eval(\"3 * tX\")"), "6");
    EXPECT_TRUE(m_harness.ExecErrors().empty());
}

TEST_F(ExternalsTest, VersionOneFailuresBecomeScriptErrors)
{
    UseList({"wexmoral_test_external_v1"});
    Run("xv1Fail");
    ASSERT_FALSE(m_harness.ExecErrors().empty());
    EXPECT_EQ(m_harness.ExecErrors().front(), (ScriptErrorRow{634, 0, 0, "went wrong"}));
    // Cleared so that front() in the next check is the first error of the next run and not this
    // one again.
    m_harness.ClearErrors();
    // 2.5 is not a whole number. The error text "11" is the same code that the conversion table
    // below expects for "12.5".
    Run("get xv1Sum(1, 2.5)");
    ASSERT_FALSE(m_harness.ExecErrors().empty());
    EXPECT_EQ(m_harness.ExecErrors().front(), (ScriptErrorRow{634, 0, 0, "11"}));
    m_harness.ClearErrors();

    // A row without a function is listed but answers nothing.
    EXPECT_NE(Listed(s_list, 2).find("xv1Nothing"), std::string::npos);
    // Asked of the list directly to see the exact status, which ListCallHandler would turn into a
    // plain false.
    EXPECT_EQ(s_list->Handle(nullptr, kZRScriptHandlerTypeFunction, ZRNAME("xv1Nothing"), nullptr),
              kZRExecStatusNotHandled);

    // A library that never initialised refuses every call.
    delete std::exchange(s_list, nullptr);
    UseList({"wexmoral_test_external_v1_noinit"});
    Run("xv1Fail");
    ASSERT_FALSE(m_harness.ExecErrors().empty());
    // The error names the library instead of carrying "went wrong", the text that xv1Fail gives
    // when it runs.
    EXPECT_EQ(m_harness.ExecErrors().front(), (ScriptErrorRow{811, 0, 0, "wexmoral_test_external_v1_noinit"}));
}

TEST_F(ExternalsTest, VersionOneConversions)
{
    UseList({"wexmoral_test_external_v1"});
    // The value is script source, so a quoted one is a string and a bare one a number or constant.
    // The expected text is "status:value". The range rows sit on the edges: 2147483648 is one too
    // many for a signed 32-bit integer while -2147483648 just fits, and 4294967296 is one too many
    // for an unsigned one.
    struct Case {
        const char* value;
        int type;
        const char* expected;
    } cases[] = {
        {"\" -12 \"", 2, "0:-12"},
        {"\"12.000\"", 2, "0:12"},
        {"\"12.5\"", 2, "11:0"},
        {"\"0x1F\"", 2, "0:31"},
        {"\"010\"", 2 | 0x10000000, "0:8"},
        {"\"010\"", 2 | 0x20000000, "0:10"},
        {"\"-1\"", 3, "16:0"},
        {"2147483648", 2, "16:0"},
        {"-2147483648", 2, "0:-2147483648"},
        {"4294967296", 3, "16:0"},
        {"\"1e3\"", 4, "0:1000"},
        {"\"0x10\"", 4, "0:16"},
        {"\"abc\"", 2, "10:0"},
        {"\"TRUE\"", 1, "0:1"},
        {"\"yes\"", 1, "9:0"},
        {"true", 2, "10:0"},
        {"\"a\" & numToChar(0) & \"b\"", 6, "13:"},
        {"\"text\"", 6, "0:text"},
        {"\"x\"", 11, "8:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The type goes into the script in decimal with its high bits included: 2 | 0x10000000 is
        // written as 268435458. Those bits decide how "010" is read, as 8 in one row and as 10 in
        // the next.
        EXPECT_EQ(Run("get xv1Fetch(" + std::string(c.value) + ", " + std::to_string(c.type) + ")"), c.expected);
    }
    // 201326596 and the 67108868 used below differ only in the bit 0x8000000. With it 0.1 is
    // appended as "0.1", without it as "0.100000".
    EXPECT_EQ(Run("global gOut\nput \"x\" into tV\nxv1Append tV, 201326596, 0.1\nput tV into gOut"), "0");
    EXPECT_EQ(m_harness.Global("gOut"), "x0.1");
    EXPECT_EQ(Run("global gOut\nput \"x\" into tV\nxv1Append tV, 67108868, 0.1\nput tV into gOut"), "0");
    EXPECT_EQ(m_harness.Global("gOut"), "x0.100000");
    EXPECT_EQ(Run("put 1 into tA[\"one\"]\nput 2 into tA[\"two\"]\nget xv1Keys(tA)").substr(0, 2), "0:");
    // An empty value counts as an array with no keys and succeeds, while plain text, in the next
    // check, is refused with 14.
    EXPECT_EQ(Run("get xv1Keys(\"\")"), "0:0");
    EXPECT_EQ(Run("get xv1Keys(\"text\")"), "14");
}

TEST_F(ExternalsTest, VariablesTheLibraryKeepsOutliveTheCallEmpty)
{
    UseList({"wexmoral_test_external_v1"});
    // tV is local to this handler and ends with it, while the library goes on holding its
    // reference until the next script asks for it.
    Run("put \"kept\" into tV\nxv1Keep tV");
    EXPECT_TRUE(m_harness.ExecErrors().empty());
    // The caller's variable is gone; the library's reference reads empty and writes nowhere.
    EXPECT_EQ(Run("get xv1Kept()"), "[]");
}

TEST_F(ExternalsTest, VersionOneObjectsAndMessages)
{
    UseList({"wexmoral_test_external_v1"});
    // Run cannot be used here, because the script needs a second handler to receive "ping" and
    // globals declared outside the handlers.
    EXPECT_TRUE(m_harness.SetScript("global gSent, gNobody\non test\nxv1Send \"ping\", 7\nput the result into gSent\n"
                                    "xv1Send \"nobody\"\nput the result into gNobody\nend test\n"
                                    "on ping p\nglobal gPing\nput p into gPing\nend ping"));
    m_harness.Send("test");
    EXPECT_EQ(m_harness.Global("gPing"), "7");
    EXPECT_EQ(m_harness.Global("gSent"), "0");
    // No handler called "nobody" exists, and the library reports that as a status of 1 instead of
    // a script error.
    EXPECT_EQ(m_harness.Global("gNobody"), "1");
    // References that do name an object need real stacks: the end-to-end case tries them.
    EXPECT_EQ(Run("get xv1Resolve(\"button \" & quote & \"nowhere\" & quote)"), "18");
    // What does not read as exactly one reference is refused before anything is looked up.
    EXPECT_EQ(Run("get xv1Resolve(\"button \" & quote & \"nowhere\" & quote && \"and more\")"), "27");
    // 27 means that the text does not read as a reference at all; 18, above, is for one that reads
    // well but names no object.
    EXPECT_EQ(Run("get xv1Resolve(\"of of\")"), "27");
    EXPECT_TRUE(m_harness.ExecErrors().empty());
}

TEST_F(ExternalsTest, RunOnMainThreadOptions)
{
    UseList({"wexmoral_test_external_v1"});
    // The options are bits that act together: 0x11 answers "2,0" just as 0 does, though 0x10 alone
    // gives "0,1" and 1 alone "0,0".
    struct Case {
        uint32_t options;
        const char* expected;
    } cases[] = {
        {0, "2,0"}, {0x11, "2,0"}, {0x10, "0,1"}, {4, "0,1"}, {1, "0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(Run("get xv1Main(" + std::to_string(c.options) + ")"), c.expected);
    }
    // The queued call runs at the next dispatch.
    EXPECT_TRUE(ZRNotifyDispatch(true));
}

TEST_F(ExternalsTest, VersionZeroHandlers)
{
    UseList({"wexmoral_test_external_v0"});
    EXPECT_EQ(Run("xv0Cmd \"a\", 2"), "done");
    EXPECT_EQ(m_harness.Global("gV0"), "a+2");
    // The library has two rows for this name. Had the native one been chosen, the answer would be
    // "native".
    EXPECT_EQ(Run("get xv0Fn(\"é\")"), "<é>");
    // Numbers reach the library in the default format, whatever the caller's.
    EXPECT_EQ(Run("set the numberFormat to \"0.00\"\nget xv0Fn(1/3)"), "<0.333333>");
    // The variable's name is passed in quotes, so the library itself reads and writes the caller's
    // tV. It answers the old value and leaves "old!" behind.
    EXPECT_EQ(Run("put \"old\" into tV\nxv0Var \"tV\"\nglobal gOut\nput the result & \"/\" & tV into gOut"), "old");
    EXPECT_EQ(m_harness.Global("gOut"), "old/old!");
    EXPECT_EQ(Run("put 1 into tA[\"k\"]\nget xv0Array(\"tA\")"), "1|k=1;");
    // Text has no keys, so the count is 0 and no pairs follow.
    EXPECT_EQ(Run("put \"plain\" into tA\nget xv0Array(\"tA\")"), "0|");
    // Values without keys go under 1, 2, 3; two asked of three come back; records without their
    // arrays are refused.
    std::string set = Run("global gOut\nput empty into tA\nget xv0SetArray(\"tA\", \"a\", \"b\", \"c\")\n"
                          "put the keys of tA into tKeys\nsort tKeys\nput tKeys into gOut");
    // SetArray worked (0), the calls without values and without keys were both refused (1 and 1),
    // and two elements came back.
    EXPECT_EQ(set.substr(0, 8), "0/1/1|2|");
    // Two semicolons mean two pairs. Which of the three elements they are is left open.
    EXPECT_EQ(std::count(set.begin(), set.end(), ';'), 2);
    EXPECT_EQ(m_harness.Global("gOut"), "1\n2\n3");
    // The value goes in as UTF-8 and is read back in the native encoding, where "é" is the single
    // byte E9. The key "none" does not exist, yet reading it succeeds with length 0.
    EXPECT_EQ(Run("put \"x\" into tA[\"k\"]\nget xv0Element(\"tA\", \"k\", \"né\")"), "0:n\xe9|0:|0:0");
    // A variable the script has not yet put anything into stops reading as its own name once the
    // library writes it.
    EXPECT_EQ(Run("global gOut\nxv0Var \"tZ\"\nput tZ into gOut"), "tZ");
    EXPECT_EQ(m_harness.Global("gOut"), "tZ!");
    // Two elements are asked for but only one is stored, so the count comes back as 1.
    EXPECT_EQ(Run("global gOut\nget xv0SetArray(\"tY\", \"a\")\nput tY[1] into gOut").substr(0, 10), "0/1/1|1|1=");
    EXPECT_EQ(m_harness.Global("gOut"), "a");
    // tN is a local variable of the calling handler, so the expression has to be evaluated in that
    // handler's context.
    EXPECT_EQ(Run("put 5 into tN\nget xv0Eval(\"tN + 1\")"), "6");
    EXPECT_EQ(Run("get xv0Loop()"), "added");
    // The action must run once per call: two calls here, and xv0LoopCount answers 2 and removes
    // it. The call after that runs with the action gone.
    ZRscreen->RunRunloopActions();
    ZRscreen->RunRunloopActions();
    EXPECT_EQ(Run("get xv0LoopCount()"), "2");
    ZRscreen->RunRunloopActions();
    EXPECT_TRUE(m_harness.ExecErrors().empty());

    Run("xv0Err");
    ASSERT_FALSE(m_harness.ExecErrors().empty());
    EXPECT_EQ(m_harness.ExecErrors().front(), (ScriptErrorRow{634, 0, 0, "bad thing"}));
    m_harness.ClearErrors();

    // A handler that sets none of its outputs answers empty, neither failing nor passing.
    EXPECT_EQ(Run("get xv0Silent()"), "");
    EXPECT_TRUE(m_harness.ExecErrors().empty());
    // Null parameters stand for a call without arguments. Outputs the handler never sets must
    // still give a normal status.
    EXPECT_EQ(s_list->Handle(nullptr, kZRScriptHandlerTypeFunction, ZRNAME("xv0Silent"), nullptr), kZRExecStatusNormal);

    // A pass goes on along the path with the result set.
    EXPECT_EQ(s_list->Handle(nullptr, kZRScriptHandlerTypeCommand, ZRNAME("xv0Pass"), nullptr), kZRExecStatusPass);
    EXPECT_EQ(m_harness.Result(), "passed on");
    // A row of neither kind lists as a function but is no callable one.
    EXPECT_EQ(s_list->Handle(nullptr, kZRScriptHandlerTypeFunction, ZRNAME("xv0Other"), nullptr),
              kZRExecStatusNotHandled);
    // Asking for a command as a function finds nothing: the two kinds are kept apart.
    EXPECT_EQ(s_list->Handle(nullptr, kZRScriptHandlerTypeFunction, ZRNAME("xv0Cmd"), nullptr),
              kZRExecStatusNotHandled);
}

TEST_F(ExternalsTest, VersionZeroModulesAndWindowsTheEngineDoesNotKnow)
{
    UseList({"wexmoral_test_external_v0"});
    std::string library = Path("wexmoral_test_external_v1");
    // The answer gives the statuses of loading, resolving and asking the path, each 0 on success.
    EXPECT_EQ(Run("get xv0Module(\"" + library + "\", \"wexmoral_test_counts\")"), "0,0 found,0 same");
    // A failed lookup leaves the library's out address as it was.
    EXPECT_EQ(Run("get xv0Module(\"" + library + "\", \"no_such_symbol\")"), "0,1 kept,0 same");
    EXPECT_EQ(Run("get xv0Module(\"/nonexistent/library.so\", \"x\")"), "1,1 kept,1");
    // No stack has these windows: the rectangle stays as the library gave it.
    for (const char* window : {"0", "77777", "4294967297"}) {
        SCOPED_TRACE(window);
        // 4294967297 is 2^32 + 1, which would turn into window 1 if the id were cut to 32 bits.
        // The leading 1 is the failure status.
        EXPECT_EQ(Run(std::string("get xv0Rect(") + window + ", 1, 2, 3, 4, \"to\")"), "1:1,2,3,4");
        EXPECT_EQ(Run(std::string("get xv0Rect(") + window + ", 1, 2, 3, 4, \"from\")"), "1:1,2,3,4");
    }
    EXPECT_TRUE(m_harness.ExecErrors().empty());
}

TEST_F(ExternalsTest, VersionZeroSecurityAndLifecycle)
{
    uint32_t savedMode = ZRsecuremode;
    UseList({"wexmoral_test_external_v0"});
    EXPECT_EQ(Run("get xv0Host()"), "1");
    ZRsecuremode |= 1u << kZRSecurityCategoryNetwork;
    EXPECT_EQ(Run("get xv0Host()"), "0");
    // Put back before the ASSERT below, which would leave the test at once and let the changed
    // mode reach other tests.
    ZRsecuremode = savedMode;

    ZRAutoRef<ZRStringRef> path(Text(Path("wexmoral_test_external_v0")));
    ZRAutoRef<ZRSLibraryRef> library;
    // This extra reference keeps the library and its static counters in memory, so that state can
    // still be called after the list is deleted.
    ASSERT_TRUE(ZRSLibraryCreateWithPath(path.Get(), library.Out()));
    auto state = reinterpret_cast<void (*)(int*, int*, int*)>(
        ZRSLibraryLookupSymbol(library.Get(), ZRSTR("wexmoral_test_v0_state")));
    int version, shutdowns, file;
    state(&version, &shutdowns, &file);
    EXPECT_EQ(version, 5);
    // The counter for this starts at -1 in the library, so 1 shows both that configureSecurity was
    // called and that it was told yes.
    EXPECT_EQ(file, 1);
    delete std::exchange(s_list, nullptr);
    int after;
    state(&version, &after, &file);
    EXPECT_EQ(after, shutdowns + 1);
}

}  // namespace
