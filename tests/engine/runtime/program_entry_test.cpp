// The engine run from start-up to close on fibers: the helper command, options and arguments, the
// environment array and the "$" globals, secure mode at start-up, the first loop step's
// "shutDown", the quit flag set during start-up, the main-loop fiber's size with its retry ladder,
// and the failures that end the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "exec/secure_mode.h"
#include "exec/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system.h"
#include "foundation/system_file.h"
#include "foundation/value.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "platform/environment.h"
#include "platform/fiber.h"
#include "runloop_fixture.h"
#include "runtime/engine.h"
#include "runtime/globals.h"
#include "runtime/program_entry.h"
#include "runtime/runloop_services.h"

namespace {

// Drives the engine inside the test process, from start-up to close, and checks what the command
// line, the environment and the start-up globals lead to. A test of a run hands an EngineRun to
// RunEngine, which installs Startup as the hook and calls ZREngineRun. Startup copies the
// arguments out, makes a LoggingStack the default stack and then calls the test's own atStartup,
// where engine globals are read or changed. When start-up goes through, the loop's first message
// reaches the LoggingStack, which notes it with the limits then in force. What a run saw is copied
// into strings and numbers, so it can be checked after the engine has closed.
std::string Text(ZRStringRef string)
{
    uint32_t length;
    const char* chars = ZRStringGetNativeCharPtrAndLength(string, &length);
    return chars != nullptr ? std::string(chars, length) : "(not native)";
}

// What a run saw: at start-up (the hook) and when the first step sent its message.
struct EngineRun {
    std::function<void()> atStartup;
    std::vector<std::string> arguments;
    std::string log;
    bool noui = false;
    uint32_t stacklimit = 0;
    uint32_t effectivestacklimit = 0;
    uint32_t recursionlimit = 0;
    ZRStack* stack = nullptr;
};

// The start-up hook takes no argument, so the hook and the logging stack find the current run
// here. RunEngine sets it before the engine starts and clears it at the end, as the run belongs to
// the caller.
EngineRun* s_run = nullptr;

// A main stack that records the messages reaching it along its card's path.
class LoggingStack : public ZRStack {
public:
    ZRExecStatus HandleMessage(ZRScriptHandlerType, ZRNameRef message, ZRParameter*, ZRObject*) override
    {
        // The semicolon closes each entry, so a log equal to "shutDown;" shows one message and no
        // second one.
        s_run->log += Text(ZRNameGetString(message)) + ";";
        // The limits are read here and not in Startup because the main-loop fiber is sized after
        // the hook: a test that asks for 1000 there finds 65536 here.
        s_run->stacklimit = ZRstacklimit;
        s_run->effectivestacklimit = ZReffectivestacklimit;
        s_run->recursionlimit = ZRrecursionlimit;
        return kZRExecStatusNormal;
    }
    // It takes messages besides its script's: the path must ask it.
    bool HandlesOnlyByScript() const override { return false; }
};

uint32_t Startup()
{
    for (uint32_t i = 0; i < ZRargumentstackcount; ++i)
        s_run->arguments.push_back(Text(ZRargumentstacks[i]));
    s_run->noui = ZRnoui;
    // A main stack: the dispatcher deletes it at close.
    s_run->stack = new LoggingStack();
    s_run->stack->SetParent(ZRdispatcher);
    ZRdispatcher->AddMainStack(s_run->stack);
    ZRdefaultstack.Assign(s_run->stack);
    ZRstaticdefaultstack.Assign(s_run->stack);
    // The test's own hook comes last, when the stack is in place and the arguments are copied.
    // Calling an empty std::function would throw, so a run without a hook skips it.
    if (s_run->atStartup)
        s_run->atStartup();
    return 0;
}

// Runs the engine with the arguments after the program name and the environment.
int RunEngine(EngineRun& run, std::vector<const char*> arguments, std::vector<const char*> environment = {})
{
    // Both vectors are taken by value, so adding the program name and the closing null leaves the
    // caller's lists as they were.
    arguments.insert(arguments.begin(), "program");
    environment.push_back(nullptr);
    s_run = &run;
    ZREngineSetStartupHook(Startup);
    int exitCode = ZREngineRun(int(arguments.size()), arguments.data(), environment.data());
    // From here on the process-wide state is put back, since every run shares one process: a hook,
    // a default stack or a fiber size limit left behind would reach the next run. A size limit of
    // 0 means no limit.
    ZREngineSetStartupHook(nullptr);
    ZRrunloopservices = {};
    ZRdefaultstack.Clear();
    ZRstaticdefaultstack.Clear();
    ZRPlatformFiberSetSizeLimitForTesting(0);
    s_run = nullptr;
    return exitCode;
}

std::string ProgramPath()
{
    ZRStringRef path = nullptr;
    // An empty string stands in first, so the hook has something to release and Text has something
    // to read even if the hook was never called.
    EXPECT_TRUE(ZRStringCreateWithCString("", &path));
    EngineRun run;
    run.atStartup = [&path] {
        ZRValueRelease(path);
        // The extra reference keeps the path alive after the engine has closed and let go of its
        // own.
        path = ZRRetain(ZRenginepath);
    };
    RunEngine(run, {"-u"});
    std::string text = Text(path);
    ZRValueRelease(path);
    return text;
}

}  // namespace

TEST(ProgramEntry, OnlyEightHexDigitsAfterTheHelperWordSelectTheHelper)
{
    struct Case {
        std::vector<const char*> arguments;
        bool helper;
    };
    // The digits may be of either case, but the word before them may not change case. Seven
    // digits, nine digits, a "g", a space among the digits or one more argument are each enough to
    // refuse the command.
    const Case kCases[] = {
        {{"p", "-elevated-slave0123abCD"}, true},
        {{"p", "-elevated-slave00000000"}, true},
        {{"p", "-elevated-slave0123abC"}, false},
        {{"p", "-elevated-slave0123abCDE"}, false},
        {{"p", "-elevated-slave0123abCg"}, false},
        {{"p", "-elevated-slave0123 bCD"}, false},
        {{"p", "-Elevated-slave0123abCD"}, false},
        {{"p", "-elevated-slave0123abCD", "x"}, false},
        {{"p"}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : "(none)");
        // The vector ends without a null entry, so the count alone says where the arguments stop.
        // With {"p"} the count is 1 and there is no second entry to look at.
        EXPECT_EQ(ZRIsElevatedHelperCommand(int(c.arguments.size()), c.arguments.data()), c.helper);
    }
}

TEST(ProgramEntry, ArgumentsReachScriptsAndTheFirstStepShutsDown)
{
    EngineRun run;
    EXPECT_EQ(RunEngine(run, {"-u", "x", "y\\z"}), 0);
    // The engine's path, "x" and "y\z" make three; "-u" is an option and is taken out. This is an
    // ASSERT because the lines below index the vector.
    ASSERT_EQ(run.arguments.size(), 3u);
    EXPECT_EQ(run.arguments[0], ProgramPath());
    // RunEngine passed "program" as the first word, so a leading slash shows that scripts get the
    // engine's full path instead.
    EXPECT_EQ(run.arguments[0].front(), '/');
    EXPECT_EQ(run.arguments[1], "x");
    EXPECT_EQ(run.arguments[2], "y\\z");  // unchanged: no slash swapping
    EXPECT_TRUE(run.noui);
    EXPECT_EQ(run.log, "shutDown;");
}

TEST(ProgramEntry, ScriptsSeeTheArgumentsAndTheEnvironmentAsDollarGlobals)
{
    EngineRun run;
    std::string seen;
    run.atStartup = [&seen] {
        // Names that are not one identifier make no global: the globals' list would show a
        // name no script can write, or split one at its comma.
        for (const char* name : {"$0", "$1", "$2", "$3", "$#", "$HOME_X", "$1x", "$#x", "$EMPTY", "$A B", "$A,B",
                                 "$x[1]", "$"}) {
            ZRVariable* variable = ZRVariableFindGlobalByCString(name);
            // A name without a global adds nothing to the text, so the expected string also proves
            // which names are absent.
            if (variable == nullptr)
                continue;
            ZRExecContext context;
            ZRAutoRef<ZRStringRef> text;
            ZRValueRef value = variable->GetValueRef();
            seen += std::string(name) + "=" +
                    (context.ConvertToString(value, text.Out()) ? Text(text.Get()) : "?") + ";";
        }
        // The command line's arguments: the script arguments in order, without the options.
        ZRAutoRef<ZRProperListRef> list;
        // A failed ASSERT leaves only this lambda, not the test: the run still goes on to its
        // close.
        ASSERT_TRUE(ZRSCommandLineGetArguments(list.Out()));
        seen += "arguments=";
        for (uint32_t i = 0; i < ZRProperListGetLength(list.Get()); ++i)
            seen += Text(static_cast<ZRStringRef>(ZRProperListFetchElementAtIndex(list.Get(), i))) + "|";
    };
    setenv("HOME_X", "/home/x", 1);
    // "-n" stands between "x" and "y" to show that an option leaves no gap in the numbering: "y"
    // becomes $2, not $3.
    int exitCode = RunEngine(run, {"-u", "x", "-n", "y"},
                             {"HOME_X=/home/x", "1x=3", "#x=4", "EMPTY=", "A B=1", "A,B=2", "x[1]=3", "=4"});
    unsetenv("HOME_X");
    EXPECT_EQ(exitCode, 0);
    // "$#" counts the engine's path along with "x" and "y" and so gives 3, while the command
    // line's list leaves the path out and holds two.
    EXPECT_EQ(seen, "$0=" + run.arguments[0] + ";$1=x;$2=y;$#=3;$HOME_X=/home/x;$EMPTY=;arguments=x|y|");
}

// More arguments than 16 bits count: every one is kept, in order, and "$#" counts them all.
TEST(ProgramEntry, VeryManyArgumentsAreAllKept)
{
    // A 16-bit count would wrap at 65536 and turn 70000 into 4464, so the names looked up below
    // include $65536 and $70000.
    constexpr size_t kCount = 70000;
    std::vector<std::string> words;
    for (size_t i = 1; i <= kCount; ++i)
        words.push_back(std::to_string(i));
    std::vector<const char*> arguments;
    // The pointers are taken only once every word is in place. A growing vector moves its strings,
    // and a short string keeps its characters inside itself, so pointers taken during the first
    // loop could dangle.
    for (const std::string& word : words)
        arguments.push_back(word.c_str());
    EngineRun run;
    std::string seen;
    run.atStartup = [&seen] {
        for (const char* name : {"$#", "$1", "$65536", "$70000"}) {
            ZRVariable* variable = ZRVariableFindGlobalByCString(name);
            ZRExecContext context;
            ZRAutoRef<ZRStringRef> text;
            seen += std::string(name) + "=" +
                    (variable != nullptr && context.ConvertToString(variable->GetValueRef(), text.Out())
                         ? Text(text.Get())
                         : "?") +
                    ";";
        }
    };
    EXPECT_EQ(RunEngine(run, arguments), 0);
    EXPECT_EQ(seen, "$#=70001;$1=1;$65536=65536;$70000=70000;");
    ASSERT_EQ(run.arguments.size(), kCount + 1);
    EXPECT_EQ(run.arguments[0].front(), '/');
    EXPECT_EQ(run.arguments[kCount], "70000");
}

// Arguments are often file names: one that is not UTF-8 keeps every byte, by the file layer's
// rule, so that it names its own file again; UTF-8 and empty ones read as they are.
TEST(ProgramEntry, ArgumentsThatAreNotUTF8KeepTheirBytes)
{
    EngineRun run;
    std::vector<std::string> native;
    run.atStartup = [&native] {
        // Starts at 1, since entry 0 is the engine's path and not a word from the test.
        for (uint32_t i = 1; i < ZRargumentstackcount; ++i) {
            char* bytes = nullptr;
            native.push_back(ZRSFilePathCopyNativeBytes(ZRargumentstacks[i], &bytes) ? bytes : "?");
            ZRMemoryDeallocate(bytes);
            // A failed conversion already shows as "?" in the list, so its error must not stay
            // pending while the engine goes on.
            ZRErrorReset();
        }
    };
    // The first word ends in a lead byte with nothing after it, the second has a whole two-byte
    // character, a "t" and then a cut-off one, and the third uses two bytes that UTF-8 never
    // contains.
    EXPECT_EQ(RunEngine(run, {"caf\xE9", "\xC3\xA9t\xC3", "\xFF\xFE"}), 0);
    EXPECT_EQ(native, (std::vector<std::string>{"caf\xE9", "\xC3\xA9t\xC3", "\xFF\xFE"}));
    ASSERT_EQ(run.arguments.size(), 4u);
    EngineRun plain;
    EXPECT_EQ(RunEngine(plain, {"\xC3\xA9", ""}), 0);
    ASSERT_EQ(plain.arguments.size(), 3u);
    EXPECT_EQ(plain.arguments[2], "");
}

TEST(ProgramEntry, FilesAreForbiddenByTheOptionOrByZRNOFILES)
{
    struct Case {
        const char* option;
        const char* variable;  // null: unset
        uint32_t secureMode;
    };
    // The option outweighs the variable: "-files" together with "0" still forbids every category,
    // although "0" alone leaves the mode at 0.
    const Case kCases[] = {
        {nullptr, nullptr, 0},       {nullptr, "0", 0},        {nullptr, "", kZRSecurityAllCategories},
        {nullptr, "yes", kZRSecurityAllCategories}, {"-f", nullptr, kZRSecurityAllCategories},
        {"-files", "0", kZRSecurityAllCategories},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.option ? c.option : "") + "/" + (c.variable ? c.variable : "(unset)"));
        // RunEngine gets no environment entries here, so the engine can learn the value only from
        // the process's own environment.
        if (c.variable != nullptr)
            setenv("ZRNOFILES", c.variable, 1);
        EngineRun run;
        // No case expects 99, so a run that never reached the hook fails the comparison.
        uint32_t secureMode = 99;
        run.atStartup = [&secureMode] { secureMode = ZRsecuremode; };
        std::vector<const char*> arguments;
        if (c.option != nullptr)
            arguments.push_back(c.option);
        EXPECT_EQ(RunEngine(run, arguments), 0);
        // Cleared before the checks, so that a later case with a null variable finds it unset.
        unsetenv("ZRNOFILES");
        EXPECT_EQ(secureMode, c.secureMode);
    }
}

TEST(ProgramEntry, OptionsActAndEveryOtherWordIsAnArgument)
{
    struct Case {
        std::vector<const char*> arguments;
        std::vector<std::string> scriptArguments;
    };
    // "-v", "-d" and "-g" take the next word with them, so it does not reach the scripts. A
    // geometry may begin with a minus sign, as "-10x10" does, whereas a display name may not. "+7"
    // is a valid visual id.
    const Case kCases[] = {
        {{"-h", "-H"}, {"-h", "-H"}},
        {{"-v", "12", "a"}, {"a"}},
        {{"-visualid", "+7"}, {}},
        {{"-d", ":0", "-display", "x", "b"}, {"b"}},
        {{"-g", "-10x10", "c"}, {"c"}},
        {{"-x", "-s", "+s", "-xftoff", "-sharedoff", "+sharedon", "-m", "-n", "-f", "-ui"}, {}},
        {{"-U", "-files2", "--"}, {"-U", "-files2", "--"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.arguments[0]);
        EngineRun run;
        bool mmap = true, pixmaps = true, files = true;
        uint32_t visualId = 0;
        std::string display;
        run.atStartup = [&] {
            mmap = ZRmmapfiles;
            pixmaps = !ZRnopixmaps;
            files = !ZRnofiles;
            visualId = ZRvisualid;
            display = ZRdisplayname != nullptr ? Text(ZRdisplayname) : "";
        };
        EXPECT_EQ(RunEngine(run, c.arguments), 0);
        std::vector<std::string> expected = c.scriptArguments;
        // The engine's path is not under test here, so the run's own first entry is put into the
        // expected list. An empty list gets an empty word instead, and the comparison then fails
        // rather than reading past the end.
        expected.insert(expected.begin(), run.arguments.empty() ? "" : run.arguments[0]);
        EXPECT_EQ(run.arguments, expected);
        // The row of flags is told apart by its ten words. A new case that also has ten words
        // would be held to the same flag results.
        bool allFlags = c.arguments.size() == 10;
        EXPECT_EQ(mmap, !allFlags);
        EXPECT_EQ(pixmaps, !allFlags);
        EXPECT_EQ(files, !allFlags);
        std::string first = c.arguments[0];
        EXPECT_EQ(visualId, first == "-v" ? 12u : first == "-visualid" ? 7u : 0u);
        EXPECT_EQ(display, first == "-d" ? "x" : "");  // the last one given
    }
}

TEST(ProgramEntry, TheEnvironmentKeepsFirstValuesAndBareNames)
{
    EngineRun run;
    std::string values;
    run.atStartup = [&values] {
        for (const char* key : {"A", "a", "1x", "#x", "BARE", "B", "EMPTY"}) {
            ZRValueRef value;
            // Keys differ by case in this lookup: "A" gives 1 and "a" gives "lower".
            if (ZRArrayFetchValue(ZRenvironment, true, ZRNAME(key), &value))
                values += std::string(key) + "=" + Text(static_cast<ZRStringRef>(value)) + ";";
        }
    };
    // "A=1" comes before "A=2" and wins, and "B=x=y" is split at its first equals sign only. "1x"
    // and "#x" are kept as keys here, although they make no "$" global.
    EXPECT_EQ(RunEngine(run, {}, {"A=1", "a=lower", "A=2", "1x=3", "#x=4", "BARE", "B=x=y", "EMPTY=", "BARE=late"}), 0);
    // A bare name is a key only when no entry gave it a value.
    EXPECT_EQ(values, "A=1;a=lower;1x=3;#x=4;BARE=late;B=x=y;EMPTY=;");

    EngineRun bare;
    std::string value;
    bare.atStartup = [&value] {
        ZRValueRef found;
        // The brackets tell a key with an empty value, "[]", from a key that was not found, which
        // leaves the text empty.
        if (ZRArrayFetchValue(ZRenvironment, true, ZRNAME("ONLY"), &found))
            value = std::string("[").append(Text(static_cast<ZRStringRef>(found))) + "]";
    };
    EXPECT_EQ(RunEngine(bare, {}, {"ONLY"}), 0);
    EXPECT_EQ(value, "[]");
}

// Environment values are bytes: one that is not UTF-8 keeps every byte in the environment array
// and in its "$" global, and a value read and written back leaves the variable as it was.
TEST(ProgramEntry, EnvironmentValuesThatAreNotUTF8KeepTheirBytes)
{
    struct Case {
        const char* value;
    };
    static constexpr Case kCases[] = {{"caf\xE9"}, {"\xC3\xA9t\xC3"}, {"\xFF\xFE"}, {"\xC3\xA9"}, {"plain"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        // The value goes in twice: as an entry for the engine's array and as a variable of the
        // process, which the write-back then sets again. The string has to outlive the run,
        // because only a pointer to its characters is passed.
        const std::string entry = std::string("ENVBYTES=") + c.value;
        ASSERT_EQ(setenv("ENVBYTES", c.value, 1), 0);
        EngineRun run;
        std::string inArray, inGlobal;
        run.atStartup = [&inArray, &inGlobal] {
            auto native = [](ZRValueRef value) {
                char* bytes = nullptr;
                std::string text = ZRSFilePathCopyNativeBytes(static_cast<ZRStringRef>(value), &bytes) ? bytes : "?";
                ZRMemoryDeallocate(bytes);
                ZRErrorReset();
                return text;
            };
            ZRValueRef value;
            if (ZRArrayFetchValue(ZRenvironment, true, ZRNAME("ENVBYTES"), &value))
                inArray = native(value);
            ZRVariable* variable = ZRVariableFindGlobalByCString("$ENVBYTES");
            ZRExecContext context;
            ZRAutoRef<ZRStringRef> text;
            if (variable != nullptr && context.ConvertToString(variable->GetValueRef(), text.Out())) {
                inGlobal = native(text.Get());
                // Written back as read.
                EXPECT_TRUE(ZRSystemSetEnvironmentVariable(ZRSTR("ENVBYTES"), text.Get()));
            }
        };
        EXPECT_EQ(RunEngine(run, {}, {entry.c_str()}), 0);
        EXPECT_EQ(inArray, c.value);
        EXPECT_EQ(inGlobal, c.value);
        // Reads the process's variable after the write-back, so a byte changed on the way into the
        // global or out again would show here.
        const char* after = getenv("ENVBYTES");
        EXPECT_STREQ(after != nullptr ? after : "(unset)", c.value);
        unsetenv("ENVBYTES");
    }
}

TEST(ProgramEntry, QuitDuringStartUpClosesAtOnceWithTheExitCode)
{
    EngineRun run;
    run.atStartup = [] {
        ZRquit = true;
        ZRexitcode = 7;
    };
    EXPECT_EQ(RunEngine(run, {}), 7);
    // An empty log shows that the loop never took its first step, which would have sent
    // "shutDown".
    EXPECT_EQ(run.log, "");
}

TEST(ProgramEntry, AnExitCodeOutsideAnExitStatusGives255)
{
    struct Case { int32_t code; int status; };
    // An exit status keeps only the low eight bits. Cut down that way, 256, 512, -256 and
    // INT32_MIN would all become 0 and look like success, so everything outside 0 to 255 has to
    // give 255.
    static constexpr Case kCases[] = {
        {0, 0}, {255, 255}, {256, 255}, {512, 255}, {-1, 255}, {-256, 255}, {INT32_MIN, 255}, {INT32_MAX, 255},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        EngineRun run;
        run.atStartup = [&c] {
            ZRquit = true;
            ZRexitcode = c.code;
        };
        EXPECT_EQ(RunEngine(run, {}), c.status);
    }
}

TEST(ProgramEntry, TheMainLoopFiberTakesTheRequestedSizeOrTheNextThatCanBeMade)
{
    struct Case {
        uint32_t requested;
        size_t systemLimit;
        uint32_t recursion;
        uint32_t size;
        uint32_t recursionAfter;
    };
    // In the third case 3584 KiB is over the 3072 KiB limit, and one step of 1024 KiB down gives
    // 2560 KiB. The recursion limit is held to the fiber's size less 65536, here 2621440 - 65536 =
    // 2555904. At the smallest size, 65536, that leaves 0. With 2 MiB the bound is 2031616, so
    // 400000 stays.
    const Case kCases[] = {
        {1000, 0, 400000, 65536, 0},
        {2u << 20, 0, 400000, 2u << 20, 400000},
        {3584u << 10, 3u << 20, 100000000, 2560u << 10, (2560u << 10) - 65536},
        // A step down that lands below the smallest size takes the smallest size, not a fiber of a
        // few bytes with the recursion limit left above it.
        {(1u << 20) + 1000, 1u << 20, 400000, 65536, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.requested);
        EngineRun run;
        // The values are set in the hook because the fiber is made after it, and its size is
        // worked out from what the hook leaves.
        run.atStartup = [&c] {
            ZRstacklimit = c.requested;
            ZRrecursionlimit = c.recursion;
            ZRPlatformFiberSetSizeLimitForTesting(c.systemLimit);
        };
        EXPECT_EQ(RunEngine(run, {}), 0);
        EXPECT_EQ(run.stacklimit, c.size);
        EXPECT_EQ(run.effectivestacklimit, c.size);
        EXPECT_EQ(run.recursionlimit, c.recursionAfter);
    }
}

TEST(ProgramEntryDeathTest, NoFiberOfAnySizeEndsTheProcess)
{
    // The block runs in a child process, so the engine can end that process without ending the
    // tests, and the settings made there are gone with it.
    EXPECT_EXIT(
        {
            EngineRun run;
            run.atStartup = [] {
                ZRstacklimit = 3584u << 10;
                // One byte below the smallest size of 65536, so the last step of the ladder fails
                // as well.
                ZRPlatformFiberSetSizeLimitForTesting(65535);
            };
            RunEngine(run, {});
        },
        testing::ExitedWithCode(255), "");
}

TEST(ProgramEntryDeathTest, BadOptionsReportAndFailStartUp)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* message;
    };
    // A word that begins with a minus sign is not taken as a display name, so "-d" before "-x" has
    // none. A visual id must be digits to its end: "12a" fails, and so does "-12".
    const Case kCases[] = {
        {{"-d"}, "bad display name"},
        {{"-d", "-x"}, "bad display name"},
        {{"a", "-display"}, "bad display name"},
        {{"-v", "12a"}, "bad visual id"},
        {{"-v", "-12"}, "bad visual id"},
        {{"-visualid"}, "bad visual id"},
        {{"-g"}, "bad geometry"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.arguments.back());
        // The pattern may match anywhere in the error output, so whatever is printed before the
        // colon is left open. The general error line must follow the message directly.
        std::string pattern = std::string(": ") + c.message + "\nERROR: Initialization Error: unknown reason\n";
        EXPECT_EXIT(
            {
                EngineRun run;
                RunEngine(run, c.arguments);
            },
            testing::ExitedWithCode(255), pattern);
    }
}

TEST(ProgramEntry, StackFileTypeFollowsTheEngineFileName)
{
    struct Case {
        const char* path;
        const char* type;
    };
    // Only the name after the last slash counts, and it must begin with "wex" in lower case. A
    // directory called "wexdir", a "wex" later in the name, a capital "W" and the shorter "we" all
    // give the other type.
    const Case kCases[] = {
        {"/usr/bin/wexmoral", "ZRRDMSTK"}, {"wex", "ZRRDMSTK"},          {"/a/wex1", "ZRRDMSTK"},
        {"/wexdir/engine", "WexmRSTK"},     {"/usr/bin/mywex", "WexmRSTK"}, {"/usr/bin/Wexmoral", "WexmRSTK"},
        {"/usr/bin/we", "WexmRSTK"},        {"", "WexmRSTK"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        ZRStringRef path;
        ASSERT_TRUE(ZRStringCreateWithCString(c.path, &path));
        EXPECT_STREQ(ZREngineStackFileTypeFor(path), c.type);
        ZRValueRelease(path);
    }
}
