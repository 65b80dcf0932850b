// The pointer, key and screen functions from script text: the neutral answers of the engine
// without a window system, and the answers read from a screen that reports keys, buttons, the
// pointer and one display.
#include <gtest/gtest.h>

#include <vector>

#include "engine/syntax/core/eval_fixture.h"
#include "foundation/memory.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"

namespace {

// Script expressions are evaluated twice over: once with the screen the fixture leaves in place,
// and once with the global ZRscreen pointing at this stub, whose fixed answers must come back as
// script text. The modifier bits and the abort flag are plain fields that the test changes between
// evaluations, and flushed records the calls the engine makes. ZRscreen and ZRmodifierstate are
// shared by the process, so the test saves both and puts them back.
class ReportingScreen : public ZRUIContext {
public:
    uint16_t QueryModifiers() override { return modifiers; }
    void QueryMouse(int16_t* x, int16_t* y) override
    {
        *x = 100;
        *y = 50;
    }
    // The state and the abort flag are separate outputs, so a button can be reported as down and
    // the wait as aborted in the same call. Only button 1 is down, which is why "mouse(1)" and
    // "the mouse" differ below.
    bool GetMouseButtonState(uint16_t button, bool* abort) override
    {
        *abort = aborting;
        return button == 1;
    }
    bool GetMouseClick(uint16_t, bool* abort) override
    {
        *abort = aborting;
        return true;
    }
    uint16_t GetDepth() override { return 32; }
    uint16_t GetVisualClass() override { return 4; }
    bool ListDisplays(bool, ZRDisplayInfo** displays, uint32_t* count) override
    {
        // The array comes from the engine's allocator and the stub keeps no pointer to it. If the
        // allocation fails, neither output is written.
        void* block;
        if (!ZRMemoryAllocate(sizeof(ZRDisplayInfo), &block))
            return false;
        *displays = static_cast<ZRDisplayInfo*>(block);
        (*displays)[0] = ZRDisplayInfo{0, {10, 0, 1920, 1080}, {10, 0, 1920, 1040}, 1.0f};
        *count = 1;
        return true;
    }
    void FlushEvents(uint16_t kind) override { flushed.push_back(kind); }

    uint16_t modifiers = 0;
    bool aborting = false;
    std::vector<uint16_t> flushed;
};

using PointerFunctions = EvalTest;

TEST_F(PointerFunctions, WithoutAWindowSystem)
{
    // With no screen to map through, globalLoc and localLoc return the point unchanged. isNumber
    // accepts surrounding spaces and an exponent, but not empty.
    ExpectValues({
        {"the shiftKey", "up"},
        {"the eventCapsLockKey", "up"},
        {"the mouseLoc", "0,0"},
        {"the mouseClick", "false"},
        {"the clickLoc", "0,0"},
        {"the keysDown", ""},
        {"the movingControls", ""},
        {"the waitDepth", "0"},
        {"the alternateLanguages", ""},
        {"the heapSpace", "1000000"},
        {"the stackSpace", "1000000"},
        {"the screenLoc", "0,0"},
        {"flushEvents(\"all\")", ""},
        {"globalLoc(\"10,-20\")", "10,-20"},
        {"the localLoc of \"3,4\"", "3,4"},
        {"hasMemory(64)", "true"},
        {"isNumber(\"1e3\")", "true"},
        {"isNumber(\" 12 \")", "true"},
        {"isNumber(\"12a\")", "false"},
        {"isNumber(empty)", "false"},
        {"the diskSpace > 0", "true"},
    });
    ExpectExecErrors({
        {"globalLoc(\"x\")", {225}},
        {"localLoc(\"1,2,3\")", {290}},
        {"hasMemory(\"x\")", {244}},
    });
}

TEST_F(PointerFunctions, AnswersOfAScreen)
{
    ReportingScreen screen;
    ZRUIContext* previous = ZRscreen;
    ZRscreen = &screen;
    const uint16_t recorded = ZRmodifierstate;

    struct Case { uint16_t held; uint16_t recorded; const char* text; const char* value; };
    // held is what the screen reports now and recorded is the saved state that the event forms
    // read; the shift row with only held set proves the two are kept apart. Command and control
    // share bit 0x02, alt and option use 0x04. The 0x7F row sets every lower bit but not 0x80, so
    // caps lock must test its own bit.
    static constexpr Case kKeys[] = {
        {0x01, 0, "the shiftKey", "down"},
        {0x02, 0, "the commandKey", "down"},
        {0x02, 0, "the controlKey", "down"},
        {0x02, 0, "the optionKey", "up"},
        {0x04, 0, "the altKey", "down"},
        {0x80, 0, "the capsLockKey", "down"},
        {0x7F, 0, "the capsLockKey", "up"},
        {0x01, 0, "the eventShiftKey", "up"},
        {0, 0x01, "the eventShiftKey", "down"},
        {0, 0x04, "the eventOptionKey", "down"},
        {0, 0x02, "the eventCommandKey", "down"},
        {0, 0x80, "the eventCapsLockKey", "down"},
    };
    for (const Case& c : kKeys) {
        SCOPED_TRACE(c.text);
        // Both sources are set for every row, so nothing carries over from the row before.
        screen.modifiers = c.held;
        ZRmodifierstate = c.recorded;
        const Evaluated e = EvalText(c.text);
        EXPECT_TRUE(e.ok);
        EXPECT_EQ(e.text, c.value);
    }
    ZRmodifierstate = recorded;

    // The display is given as left, top, width and height, while the rectangle answer has right
    // and bottom: 10 + 1920 = 1930. The centre is 10 + 1920 / 2 = 970 and 1080 / 2 = 540. Depth 32
    // gives 2 to the power 32 colours.
    ExpectValues({
        {"the mouse", "up"},
        {"mouse(1)", "down"},
        {"the mouseLoc", "100,50"},
        {"the mouseH + the mouseV", "150"},
        {"the mouseClick", "true"},
        {"the screenDepth", "32"},
        {"the screenColors", "4294967296"},
        {"the screenType", "TrueColor"},
        {"the screenLoc", "970,540"},
        {"the screenRect", "10,0,1930,1080"},
    });

    EvalText("flushEvents(\"KEYDOWN\")");
    EvalText("flushEvents(\"autoKey\")");
    EvalText("flushEvents(\"bogus\")");
    // Event names match in any case, and the unknown name never reaches the screen, so three calls
    // leave two entries, in call order.
    EXPECT_EQ(screen.flushed, (std::vector<uint16_t>{3, 5}));

    // A wait the user aborted still answers, then fails.
    screen.aborting = true;
    // The stub still reports the button and the click as true, so 624 comes from the abort flag
    // alone.
    ExpectExecErrors({
        {"mouse(1)", {624}},
        {"the mouseClick", {624}},
    });
    // The stub lives on this test's stack, so the global must stop pointing at it before the test
    // returns.
    ZRscreen = previous;
}

}  // namespace
