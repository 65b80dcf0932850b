// The global property table row by row: every row answers a read headless, the value types of the
// interface settings, the stand-in settings of later families, and the debugging properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "exec/debugger.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "exec/interface_state.h"
#include "library/debugging.h"
#include "library/global_properties.h"
#include "media/audio_clip.h"
#include "objects/link_attributes.h"
#include "runtime/engine.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "script_cases.h"
#include "support/script_harness.h"
#include "syntax/property.h"
#include "syntax/property_code.h"

namespace {

// The text of a reference that reaches the row: keyed rows with a key, the effective row of a
// pair with "effective".
std::string ReferenceTo(const ZRPropertyInfo& row)
{
    std::string text = "the ";
    if (row.paired && row.effective)
        text += "effective ";
    text += ZRPropertyCodeGetName(row.code);
    if (row.keyed)
        text += "[\"k\"]";
    if (row.code >= kZRPropertyEngine && row.code <= kZRPropertyHome)
        text += " folder";
    return text;
}

TEST(GlobalPropertyRows, EveryRowReadsHeadless)
{
    // Reads the table itself refuses: the full pasteboards need a key that names a form they hold,
    // the raw ones a type they hold (and the clipboard a script's lock), and a library name that
    // was never mapped has no path.
    const std::set<std::string> kRefused = {
        "the fullclipboarddata",         "the fulldragdata",         "the fullclipboarddata[\"k\"]",
        "the fulldragdata[\"k\"]",       "the rawclipboarddata",     "the rawdragdata",
        "the rawclipboarddata[\"k\"]",   "the rawdragdata[\"k\"]",   "the wexlibrarymapping[\"k\"]"};
    EXPECT_EQ(ZRglobalproperties.count, 265u);
    for (uint32_t index = 0; index < ZRglobalproperties.count; index++) {
        const ZRPropertyInfo& row = ZRglobalproperties.rows[index];
        const std::string reference = ReferenceTo(row);
        SCOPED_TRACE(reference);
        ASSERT_NE(ZRPropertyCodeGetName(row.code), nullptr);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript("on test\n probe " + reference + "\nend test\n"))
            << testing::PrintToString(harness.ParseErrors());
        const ZRExecStatus status = harness.Send("test");
        if (kRefused.count(reference) != 0) {
            EXPECT_EQ(status, kZRExecStatusError);
            continue;
        }
        EXPECT_EQ(status, kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
        EXPECT_FALSE(harness.Probes().empty());
    }
}

// Engine-wide settings outlive a harness: the cases put back what they change.
class GlobalSettings : public testing::Test {
protected:
    void TearDown() override
    {
        ZRstackfileversion = m_version;
        ZRselectionmode = m_selectionMode;
        ZRpolysides = m_polySides;
        ZRarcangle = m_arcAngle;
        ZRbrush = m_brush;
        ZRbrushpattern = m_brushPattern;
        ZRtool = m_tool;
        ZRlockcursor = ZRlockmenus = false;
        ZRlockerrordialogs = false;
        ZRproportionalthumbs = true;
        ZRtraceuntil = kZRTraceUntilEveryStatement;
        ZRtracestack.Clear();
        ZRrecordsamplesize = 8;
        ZRrecordchannels = 1;
        RunCleanUp("set the backdrop to none\n set the linkColor to \"0,0,238\"\n set the printRanges to \"all\""
                   "\n set the printerOutput to \"device\"\n set the printRotated to false\n set the dashes to 0"
                   "\n set the logMessage to \"log\"\n set the dialogData to empty\n set the lineSize to 0");
        ZRLinkAttributesReset(&ZRdefaultlinkattributes);
    }
    static void RunCleanUp(const std::string& statements)
    {
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript("on cleanUp\n " + statements + "\nend cleanUp\n"));
        harness.Send("cleanUp");
    }

    uint32_t m_version = ZRstackfileversion;
    uint16_t m_selectionMode = ZRselectionmode;
    uint16_t m_polySides = ZRpolysides;
    uint16_t m_arcAngle = ZRarcangle;
    uint32_t m_brush = ZRbrush;
    uint32_t m_brushPattern = ZRbrushpattern;
    uint32_t m_tool = ZRtool;
};

TEST_F(GlobalSettings, InterfaceValueTypesRoundTrip)
{
    const ScriptCase kCases[] = {
        // Named colours: the empty one stays empty; numbers have no name.
        {"set the linkColor to empty\n probe the linkColor", ""},
        {"set the linkColor to \"128,0,255\"\n probe the linkColor", "128,0,255"},
        // Backdrops: none, patterns numbered past the built-in offset, other image ids as they are.
        {"probe the backdrop", "none"},
        {"set the backdrop to \"None\"\n probe the backdrop", "none"},
        {"set the backdrop to 3\n probe the backdrop", "3"},
        {"set the backdrop to 0\n probe the backdrop", "none"},
        {"set the backdrop to 1000\n probe the backdrop", "1000"},
        {"set the backdrop to \"10,20,30\"\n probe the backdrop", "10,20,30"},
        // Stack-file versions.
        {"set the stackFileVersion to \"7.0\"\n probe the stackFileVersion", "7.0"},
        {"set the stackFileVersion to \"5.5\"\n probe the stackFileVersion", "5.5"},
        {"set the stackFileVersion to \"2.7.1\"\n probe the stackFileVersion", "2.7.1"},
        {"set the stackFileVersion to \"8.1\"\n probe the stackFileVersion", "8.1"},
    };
    RunScriptCases(kCases);
}

TEST_F(GlobalSettings, SettingsKeepTheirRules)
{
    const ScriptCase kCases[] = {
        {"set the selectionMode to \"surround\"\n probe the selectionMode", "surround"},
        {"probe the selectionMode", "intersect"},
        {"set the polySides to 1\n probe the polySides", "3"},
        {"set the polySides to 10000\n probe the polySides", "3500"},
        {"set the arcAngle to 361\n probe the arcAngle", "0"},
        {"set the arcAngle to 360\n probe the arcAngle", "360"},
        {"set the startAngle to 360\n probe the startAngle", "0"},
        // Shapes need an image of their id (the harness has none): the set fails, the shape stays.
        {"try\n set the brush to 1000\n catch tError\n end try\n probe item 1 of tError && the brush", "445 8"},
        {"try\n set the eraser to 3\n catch tError\n end try\n probe item 1 of tError && the eraser", "445 2"},
        {"try\n set the spray to 0\n catch tError\n end try\n probe item 1 of tError && the spray", "445 34"},
        {"set the brushPattern to 0\n probe the brushPattern", ""},
        // Without an image of that number the set fails and the pattern stays as it was.
        {"try\n set the brushPattern to 12\n catch tError\n end try\n probe the brushPattern", ""},
        {"set the dashes to \"0,0\"\n probe the dashes", ""},
        {"set the dashes to \"4,2\"\n probe the dashes", "4,2"},
        {"set the penWidth to 5\n probe the lineSize & comma & the penHeight", "5,5"},
        {"probe the tool", "browse tool"},
        {"set the tool to \"pencil\"\n probe the tool", "pencil tool"},
        {"set the lockCursor to true\n probe the lockCursor", "true"},
        {"set the lockMenus to true\n probe the lockMenus", "true"},
        {"set the lockErrorDialogs to true\n probe the lockErrorDialogs", "true"},
        {"set the proportionalThumbs to false\n probe the proportionalThumbs", "false"},
        {"set the recordSampleSize to 3\n probe the recordSampleSize", "8"},
        {"set the recordChannels to 5\n probe the recordChannels", "2"},
        {"set the recordCompression to \"abcdef\"\n probe the recordCompression", "abcd"},
        {"set the recordFormat to \"wave\"\n probe the recordFormat", ""},
        {"set the printRotated to true\n probe the printPaperOrientation", "landscape"},
        {"set the printRanges to \"5,1-3,2-4\"\n probe the printRanges", "1-5"},
        {"set the printRanges to \"9, 2\"\n probe the printRanges", "2,9"},
        {"set the printRanges to \"current\"\n probe the printRanges", "current"},
        // Page numbers are 32-bit integers: one past them is refused, not converted.
        {"set the printRanges to \"2147483647\"\n probe the printRanges", "2147483647"},
        {"try\n set the printRanges to \"2-2147483648\"\n catch tError\n end try\n probe item 1 of tError", "438"},
        {"set the printerOutput to \"file:/tmp/x.pdf\"\n probe the printerOutput", "file:/tmp/x.pdf"},
        {"set the printerOutput to \"Preview\"\n probe the printerOutput", "preview"},
        {"set the printMargins to \"1,2,3,4\"\n probe the printMargins", "1,2,3,4"},
        {"set the errorMode to \"Quiet\"\n probe the errorMode", ""},
        {"set the dialogData to \"abc\"\n probe the dialogData", "abc"},
        {"set the securityPermissions to \"disk\"\n probe \"x\"", "x"},
        {"probe the clipboardData[empty]", ""},
        {"probe the clipboardData", ""},
        // Keys ignore case; text set without a key is the text, and the drag board is a board of its
        // own, whose raw view reads while the drag board is locked (always).
        {"set the clipboardData[\"text\"] to \"<b>\"\n probe the clipboardData[\"TEXT\"]", "<b>"},
        {"set the clipboardData to \"hi\"\n probe the clipboardData[\"text\"] & \"/\" & the dragData", "hi/"},
        {"set the dragData to \"d\"\n probe the dragData & the rawDragData[\"CF_TEXT\"]", "dd"},
        {"probe the effective lockScreen = the lockScreen", "true"},
        {"probe the logMessage", "log"},
        {"set the logMessage to \"note\"\n probe the logMessage", "note"},
        {"set the traceUntil to 3\n probe the traceUntil", "3"},
        {"probe the screenPixelScales", "1.000000"},
    };
    RunScriptCases(kCases);
}

// The global loudness is the sound device's: what a script sets is what audio clips play at.
TEST(MultimediaProperties, PlayLoudnessReachesTheDevice)
{
    const struct {
        const char* set;
        const char* read;
        uint16_t device;
    } kCases[] = {{"40", "40", 40}, {"150", "100", 100}, {"0", "0", 0}, {"100", "100", 100}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.set);
        ScriptHarness harness;
        ASSERT_TRUE(harness.SetScript(std::string("on test\n set the playLoudness to ") + c.set +
                                      "\n probe the playLoudness\nend test\n"));
        ASSERT_EQ(harness.Send("test"), kZRExecStatusNormal);
        ASSERT_EQ(harness.Probes().size(), 1u);
        EXPECT_EQ(harness.Probes()[0].parameters, (std::vector<std::string>{c.read}));
        EXPECT_EQ(ZRAudioClip::GetDeviceLoudness(), c.device);
    }
}

// The file types are the engine's own settings, the ones a stack save and file writes take.
TEST_F(GlobalSettings, FileTypesAreTheEnginesOwn)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n set the stackFileType to \"ABCDWXYZ\"\n"
                                  " set the fileType to \"ttxtRTF \"\n"
                                  " probe the stackFileType & \"|\" & the fileType\nend test\n"));
    ASSERT_EQ(harness.Send("test"), kZRExecStatusNormal);
    EXPECT_EQ(harness.Probe().parameters, std::vector<std::string>{"ABCDWXYZ|ttxtRTF "});
    EXPECT_EQ(ScriptHarness::Text(ZRstackfiletype), "ABCDWXYZ");
    EXPECT_EQ(ScriptHarness::Text(ZRfiletype), "ttxtRTF ");
    for (ZRStringRef* text : {&ZRstackfiletype, &ZRfiletype})
        ZRValueRelease(std::exchange(*text, nullptr));
}

// A screen that counts what it is asked to do with the backdrop.
class BackdropScreen : public ZRUIContext {
public:
    void EnableBackdrop(bool) override { ++m_changes; }
    void DisableBackdrop(bool) override { ++m_changes; }
    void ConfigureBackdrop(const ZRColor&, ZRPattern*, ZRObject*) override { ++m_changes; }
    int m_changes = 0;
};

// Setting the backdrop to the value it has leaves the screen alone.
TEST_F(GlobalSettings, TheSameBackdropTouchesNothing)
{
    struct Case {
        const char* value;
        bool changes;
    };
    static constexpr Case kCases[] = {
        {"none", false}, {"\"10,20,30\"", true}, {"\"10,20,30\"", false}, {"\"10,20,31\"", true},
        {"\"red\"", true}, {"\"red\"", false}, {"\"255,0,0\"", true}, {"3", true}, {"3", false},
        {"4", true}, {"none", true}, {"none", false},
    };
    ScriptHarness harness;
    BackdropScreen screen;
    ZRUIContext* harnessScreen = std::exchange(ZRscreen, &screen);
    std::string script = "on test pValue\n do \"set the backdrop to\" && pValue\nend test\n";
    ASSERT_TRUE(harness.SetScript(script));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        screen.m_changes = 0;
        EXPECT_EQ(harness.Send("test", {c.value}), kZRExecStatusNormal);
        EXPECT_EQ(screen.m_changes != 0, c.changes);
    }
    ZRscreen = harnessScreen;
}

TEST(AdjectiveForms, ReadTheirFunctions)
{
    const ScriptCase kCases[] = {
        // Without a screen the first display's rectangle is all zero.
        {"probe the working screenRect", "0,0,0,0"},
        {"probe the long internet date = the internet date", "true"},
        {"probe the long files = the detailed files", "true"},
    };
    RunScriptCases(kCases);
}

TEST(DebuggingProperties, ExecutionContextsAndTheSelection)
{
    ScriptHarness harness;
    ASSERT_TRUE(harness.SetScript("on test\n"
                                  " inner\n"
                                  "end test\n"
                                  "on inner\n"
                                  " put the executionContexts into c\n"
                                  " probe the number of lines of c > 1, the last item of line -1 of c\n"
                                  " set the debugContext to 1\n"
                                  " probe item 2 of the debugContext\n"
                                  " set the debugContext to 0\n"
                                  " probe the debugContext\n"
                                  " set the debugContext to -1\n"
                                  " probe the debugContext\n"
                                  " set the debugContext to 65537\n"
                                  " probe the debugContext\n"
                                  " set the debugContext to \" 1 line\"\n"
                                  " probe item 2 of the debugContext\n"
                                  "end inner\n"))
        << testing::PrintToString(harness.ParseErrors());
    EXPECT_EQ(harness.Send("test"), kZRExecStatusNormal) << testing::PrintToString(harness.ExecErrors());
    ASSERT_EQ(harness.Probes().size(), 6u);
    EXPECT_EQ(harness.Probes()[0].parameters, (std::vector<std::string>{"true", "5"}));
    EXPECT_EQ(harness.Probes()[1].parameters, std::vector<std::string>{"test"});
    // 0, negative numbers and numbers above the count select none; no 16-bit wrap to a real entry.
    EXPECT_EQ(harness.Probes()[2].parameters, std::vector<std::string>{""});
    EXPECT_EQ(harness.Probes()[3].parameters, std::vector<std::string>{""});
    EXPECT_EQ(harness.Probes()[4].parameters, std::vector<std::string>{""});
    EXPECT_EQ(harness.Probes()[5].parameters, std::vector<std::string>{"test"});
}

// The reader's own line is part of the answer as long as the context stack has room for it,
// up to the last free entry.
TEST(DebuggingProperties, ExecutionContextsNearAFullStack)
{
    ScriptHarness harness;
    std::vector<ZRExecContext> callers;
    for (uint32_t count = 0; count < kZRExecContextStackCapacity; count++)
        callers.emplace_back(harness.Button(), nullptr, nullptr);
    ZRExecContext reader(harness.Stack(), nullptr, nullptr);
    for (uint32_t depth : {kZRExecContextStackCapacity - 2, kZRExecContextStackCapacity - 1}) {
        SCOPED_TRACE(depth);
        for (uint32_t index = 0; index < depth; index++)
            ASSERT_TRUE(ZRExecContextStackPush(&callers[index]));
        ZRStringRef text = nullptr;
        ZRDebuggingGetExecutionContexts(reader, ZRKeyedObjectTarget(), text);
        ASSERT_NE(text, nullptr);
        std::string lines = ScriptHarness::Text(text);
        ZRValueRelease(text);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), std::ptrdiff_t(depth));
        EXPECT_EQ(lines.substr(lines.rfind('\n') + 1).rfind("stack ", 0), 0u) << lines.substr(lines.rfind('\n') + 1);
        EXPECT_EQ(ZRExecContextStackGetDepth(), depth);
        while (ZRExecContextStackGetDepth() > 0)
            ZRExecContextStackPop();
    }
}

TEST(DebuggingProperties, ContextIndexFromText)
{
    struct Case {
        const char* text;
        uint32_t count;
        int32_t index;
    };
    const Case kCases[] = {
        {"1", 3, 0}, {"3", 3, 2}, {"4", 3, -1}, {"0", 3, -1}, {"-1", 3, -1}, {"  2abc", 3, 1},
        {"65537", 3, -1}, {"4294967298", 3, -1}, {"", 3, -1}, {"x", 3, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRStringRef text = nullptr;
        ASSERT_TRUE(ZRStringCreateWithCString(c.text, &text));
        EXPECT_EQ(ZRDebuggingContextIndexFromText(text, c.count), c.index);
        ZRValueRelease(text);
    }
}

}  // namespace

namespace {

TEST(PropertyNamedByVariable, SplitsNameAndKey)
{
    struct Case {
        const char* text;
        const char* base;
        const char* key;  // null: no key
    };
    const Case kCases[] = {
        {"textfont", "textfont", nullptr},
        {"myProp[k]", "myProp", "k"},
        {"myProp[\"k\"]", "myProp", "k"},
        {"myProp[\"\"]", "myProp", ""},
        // A lone quote is the key itself: nothing reads before or past it.
        {"a[\"]", "a", "\""},
        {"a[]", "a", ""},
        {"a[b", "a[b", nullptr},
        {"a]", "a]", nullptr},
        {"[", "[", nullptr},
        {"a[x][y]", "a", "x][y"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        ZRStringRef text = nullptr, base = nullptr, key = nullptr;
        ASSERT_TRUE(ZRStringCreateWithCString(c.text, &text));
        ASSERT_TRUE(ZRPropertySplitNamedText(text, &base, &key));
        EXPECT_TRUE(ZRStringIsEqualToCString(base, c.base, kZRStringOptionExact));
        if (c.key == nullptr) {
            EXPECT_EQ(key, nullptr);
        } else {
            ASSERT_NE(key, nullptr);
            EXPECT_TRUE(ZRStringIsEqualToCString(key, c.key, kZRStringOptionExact));
            ZRValueRelease(key);
        }
        ZRValueRelease(base);
        ZRValueRelease(text);
    }
}

}  // namespace
