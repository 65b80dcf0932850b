// Menu text: each line's depth, markers, label, mnemonic, accelerator and tag in every menu mode,
// the escapes that make markers plain, how a text splits into items and what End is told, and the
// key-name table read both ways, and a parse that runs out of memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/button_menu_text.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/testing.h"

namespace {

// Feeds short literal menu texts to ZRParseMenuText and compares what a recording builder received
// with tables of expected values. Text makes the string, Recorder keeps every callback, and
// ParseOne joins the two for a single line. Tests that care about the number of lines, or about
// Begin and End, use a Recorder directly. The last test also arms an allocation failure, state
// outside the test that it must disarm after each parse.
ZRAutoRef<ZRStringRef> Text(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

// Copies the characters out, so EXPECT_EQ compares contents rather than pointers and the result
// doesn't depend on the string staying alive.
std::string Native(ZRStringRef string)
{
    return ZRStringGetCString(string);
}

// AddItem accepts every item, so a parse that fails in these tests was not stopped by its builder.
// An empty "ended" means End was never called.
class Recorder : public ZRButtonMenuBuilder {
public:
    void Begin() override { ++begun; }
    bool AddItem(const ZRMenuItem& item) override
    {
        items.push_back(item);
        return true;
    }
    void End(bool anyTag) override { ended.push_back(anyTag); }

    int begun = 0;
    std::vector<ZRMenuItem> items;
    std::vector<bool> ended;
};

// Expects exactly one item. The checks are EXPECT because a gtest ASSERT cannot be used in a
// function that returns a value; the default item then keeps a failed case from indexing an empty
// vector.
ZRMenuItem ParseOne(const char* line, uint8_t mode)
{
    Recorder recorder;
    EXPECT_TRUE(ZRParseMenuText(Text(line).Get(), recorder, mode));
    EXPECT_EQ(recorder.items.size(), 1u);
    return recorder.items.empty() ? ZRMenuItem() : recorder.items[0];
}

constexpr uint8_t kPull = kZRButtonMenuPulldown;
constexpr uint8_t kPop = kZRButtonMenuPopup;
constexpr uint8_t kOpt = kZRButtonMenuOption;
constexpr uint8_t kDis = kZRMenuItemDisabled;
constexpr uint8_t kRad = kZRMenuItemRadio;
constexpr uint8_t kChk = kZRMenuItemChecked;

}  // namespace

TEST(ButtonMenuText, LinesParseIntoItems)
{
    struct Case {
        const char* line;
        uint8_t mode;
        uint32_t depth;
        const char* label;
        uint8_t flags;
        // One-based position in the finished label, 0 for none: "Save &As" becomes "Save As",
        // whose sixth character is the A.
        uint32_t mnemonic;
        // Repeats the label unless the line has its own tag after the "/" part, as "Red/|color1"
        // does.
        const char* tag;
    };
    // Doubled "(" gives one plain "(", and an odd one left over disables the item: "(((Open" is a
    // disabled "(Open", while "((Open" stays enabled. Only the first single "&" sets the mnemonic,
    // so "A&b&c" keeps its second one in the label.
    static constexpr Case kCases[] = {
        {"\t\t!cSave", kPull, 2, "Save", kChk, 0, "Save"},
        {"(Open", kPull, 0, "Open", kDis, 0, "Open"},
        {"((Open", kPull, 0, "(Open", 0, 0, "(Open"},
        {"(((Open", kPull, 0, "(Open", kDis, 0, "(Open"},
        {"!rLeft", kPull, 0, "Left", kRad | kChk, 0, "Left"},
        {"!uRight", kPull, 0, "Right", kRad, 0, "Right"},
        {"!nPlain", kPull, 0, "Plain", 0, 0, "Plain"},
        {"!!Bang", kPull, 0, "!Bang", 0, 0, "!Bang"},
        {"(!cBoth", kPull, 0, "Both", kDis | kChk, 0, "Both"},
        // A second mark is the label's: only one "!" marker counts.
        {"!c!rTwice", kPull, 0, "!rTwice", kChk, 0, "!rTwice"},
        // "!" with exactly two characters left, or alone, stays in the label.
        {"!c", kPull, 0, "!c", 0, 0, "!c"},
        {"!", kPull, 0, "!", 0, 0, "!"},
        {"Save &As", kPull, 0, "Save As", 0, 6, "Save As"},
        {"&File", kPull, 0, "File", 0, 1, "File"},
        {"R&&D", kPull, 0, "R&D", 0, 0, "R&D"},
        {"A&b&c", kPull, 0, "Ab&c", 0, 2, "Ab&c"},
        {"Last&", kPull, 0, "Last&", 0, 0, "Last&"},
        {"Either//or", kPull, 0, "Either/or", 0, 0, "Either/or"},
        {"Back\\/slash", kPull, 0, "Back/slash", 0, 0, "Back/slash"},
        {"Red/|color1", kPop, 0, "Red", 0, 0, "color1"},
        {"Red|color1", kPop, 0, "Red|color1", 0, 0, "Red|color1"},
        {"Copy/C|copyItem", kPop, 0, "Copy", 0, 0, "copyItem"},
        // A tab after the depth, and every tab of option and combobox menus, is label text.
        {"\tA\tB", kPull, 1, "A\tB", 0, 0, "A\tB"},
        {"\tA/&!", kOpt, 0, "\tA/&!", 0, 0, "\tA/&!"},
        {"\tA", kZRButtonMenuComboBox, 0, "\tA", 0, 0, "\tA"},
        {"!cA", kOpt, 0, "!cA", 0, 0, "!cA"},
        {"((A", kOpt, 0, "(A", 0, 0, "(A"},
        {"x((y", kOpt, 0, "x(y", 0, 0, "x(y"},
    };
    for (const Case& c : kCases) {
        // The cast prints the mode as a number; a uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << "\"" << c.line << "\" mode " << int(c.mode));
        ZRMenuItem item = ParseOne(c.line, c.mode);
        EXPECT_EQ(item.depth, c.depth);
        EXPECT_EQ(Native(item.label.Get()), c.label);
        EXPECT_EQ(item.flags, c.flags);
        EXPECT_EQ(item.mnemonic, c.mnemonic);
        EXPECT_EQ(Native(item.tag.Get()), c.tag);
        EXPECT_EQ(item.menuMode, c.mode);
    }
}

// Modifier bits are 0x1 shift, 0x2 control or command, 0x4 option. A lone character implies
// control, so "Quit/Q" gives 0x2, but a named key such as F1 gets no modifier by itself. An
// unknown key name drops the modifiers read before it, whereas "Only/ctrl", with no key at all,
// keeps them.
TEST(ButtonMenuText, AcceleratorsAreReadInPulldownAndTabbedMenus)
{
    struct Case {
        const char* line;
        uint8_t mode;
        uint32_t key;
        // Filled only for named keys, spelled as the menu wrote them; a single character leaves it
        // empty.
        const char* keyName;
        uint8_t mods;
    };
    static constexpr Case kCases[] = {
        {"Quit/Q", kPull, 'Q', "", 0x2},
        {"Print/shift ctrl P", kPull, 'P', "", 0x3},
        {"Help/F1", kPull, 0xFFBE, "F1", 0},
        {"Next/ctrl 1", kPull, '1', "", 0x2},
        {"Go/^1", kPull, '1', "", 0x2},
        {"Quit/@q", kPull, 'q', "", 0x1},
        // Shift stays only on letters.
        {"Raise/@1", kPull, '1', "", 0},
        {"Any/Option Command Tab", kPull, 0xFF09, "Tab", 0x6},
        {"Odd/#%x", kPull, 'x', "", 0x6},
        {"Bad/ctrl nosuchkey", kPull, 0, "", 0},
        {"Nothing/", kPull, 0, "", 0},
        {"Only/ctrl", kPull, 0, "", 0x2},
        {"Help/help", kPull, 0xFF6A, "help", 0},
        {"Copy/C|copyItem", kPull, 'C', "", 0x2},
        {"Tab/T", kZRButtonMenuTabbed, 'T', "", 0x2},
        {"Copy/C", kPop, 0, "", 0},
        {"Copy/C", kZRButtonMenuCascade, 0, "", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.line << "\" mode " << int(c.mode));
        ZRMenuItem item = ParseOne(c.line, c.mode);
        EXPECT_EQ(item.accelKey, c.key);
        EXPECT_EQ(Native(item.accelKeyName.Get()), c.keyName);
        EXPECT_EQ(item.accelMods, c.mods);
    }
}

// A newline ends a line instead of opening another, so "A\n\nB\n" has three items and "\n\n" has
// two empty ones. Empty text has no items but still gets one Begin and one End. A label serves as
// the tag when none is given, so one non-empty label is enough for anyTag.
TEST(ButtonMenuText, TextSplitsIntoLinesAndEndTellsWhetherAnyTagIsSet)
{
    struct Case {
        const char* text;
        std::vector<std::string> labels;
        bool anyTag;
    };
    const Case cases[] = {
        {"Open\nClose", {"Open", "Close"}, true},
        {"A\n\nB\n", {"A", "", "B"}, true},
        {"\n\n", {"", ""}, false},
        {"", {}, false},
        {"-\n(", {"-", ""}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Recorder recorder;
        ASSERT_TRUE(ZRParseMenuText(Text(c.text).Get(), recorder, kPop));
        EXPECT_EQ(recorder.begun, 1);
        std::vector<std::string> labels;
        for (const ZRMenuItem& item : recorder.items)
            labels.push_back(Native(item.label.Get()));
        EXPECT_EQ(labels, c.labels);
        ASSERT_EQ(recorder.ended.size(), 1u);
        EXPECT_EQ(recorder.ended[0], c.anyTag);
    }
}

// Names are matched without regard to case and several may share a code, but each code reads back
// as one name: "F11" and "l1" both give 0xFFC8, which reads "f11". Code 0 stands for an unknown
// name and has no name itself.
TEST(ButtonMenuText, KeyNamesReadBothWays)
{
    struct Case {
        const char* name;
        uint32_t code;
        const char* readBack;
    };
    static constexpr Case kCases[] = {
        {"F11", 0xFFC8, "f11"},
        {"l1", 0xFFC8, "f11"},
        {"r13", 0xFFDE, "r13"},
        {"F33", 0xFFDE, "r13"},
        {"PgUp", 0xFF55, "page_up"},
        {"enter", 0xFF8D, "kp_enter"},
        {"script_switch", 0xFF7E, "mode_switch"},
        {"help", 0x1004FF6A, "help"},
        {"SPACE", 0x20, "space"},
        {"kp_9", 0xFFB9, "kp_9"},
        {"nosuchkey", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZRKeyNameToKeysym(Text(c.name).Get()), c.code);
        const char* name = ZRKeysymToKeyName(c.code);
        if (c.readBack == nullptr)
            EXPECT_EQ(name, nullptr);
        else
            EXPECT_STREQ(name, c.readBack);
    }
    // The menu parser's code for "help" has no name here; only the longer 0x1004FF6A reads back.
    EXPECT_EQ(ZRKeysymToKeyName(0xFF6A), nullptr);
}

// Fails the first allocation, then the second, and so on, until a parse finishes before reaching
// the nth one. The text is made before the loop, so its own allocation is not among those counted.
TEST(ButtonMenuText, RunningOutOfMemoryStopsTheParseWithTheErrorPending)
{
    ZRAutoRef<ZRStringRef> text = Text("Open/O\n\t!cSub/shift ctrl S|tag\n(Help/F1");
    for (uint64_t nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "failing allocation " << nth);
        Recorder recorder;
        ZRTestingFailAllocation(nth);
        const bool done = ZRParseMenuText(text.Get(), recorder, kPull);
        // Must be read before the disarming call below, which would hide whether the failure was
        // ever reached.
        const bool injected = !ZRTestingAllocationFailurePending();
        ZRTestingFailAllocation(0);
        if (done) {
            EXPECT_FALSE(ZRErrorIsPending());
            EXPECT_EQ(recorder.items.size(), 3u);
            EXPECT_EQ(recorder.ended.size(), 1u);
            // The parse succeeded without meeting the failure, so every allocation has had its
            // turn. A success despite an injected failure goes on to the next one, but still had
            // to deliver all three items.
            if (!injected)
                break;
            continue;
        }
        EXPECT_TRUE(ZRErrorIsPending());
        EXPECT_TRUE(recorder.ended.empty());
        // Clears the error so that the next round's pending check sees only its own.
        ZRErrorReset();
    }
}
