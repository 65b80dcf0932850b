// Simulated input through real stacks, cards and controls on the headless screen, on a test clock:
// which messages click, drag and type send, to which objects, in which order and with which
// parameters; the state each leaves behind; focus and grab.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "controls/control.h"
#include "engine/objects/stack_fixture.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "library/object_resolvers.h"
#include "library/simulated_input.h"
#include "objects/default_stack.h"
#include "exec/interface_state.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "support/test_clock.h"

namespace {

// Each message logs itself with its target and parameters into gLog, then passes, so that the
// engine's own handling goes on as if no handler were there.
std::string LoggingScript()
{
    std::string script;
    for (const char* message :
         {"mouseDown", "mouseUp", "mouseRelease", "mouseMove", "mouseEnter", "mouseLeave", "mouseDoubleDown",
          "mouseDoubleUp", "focusIn", "focusOut", "rawKeyDown", "rawKeyUp", "keyDown", "keyUp", "returnKey",
          "suspendStack", "functionKey", "help", "arrowKey", "tabKey", "backspaceKey", "undoKey", "deleteKey",
          "cutKey", "copyKey", "pasteKey", "escapeKey", "enterKey", "commandKeyDown", "optionKeyDown"}) {
        script += std::string("on ") + message + " a, b\n  global gLog\n  put \"" + message +
                  "\" && word 1 of the target && a && b & \";\" after gLog\n  pass " + message + "\nend " +
                  message + "\n";
    }
    return script;
}

// Gives an object a script, compiled when it is first needed.
void GiveScript(ZRObject* object, ZRStringRef script)
{
    object->SetScript(script);
    object->SetFlag(true, kZRObjectFlagHasScript);
    object->SetHandlerList(nullptr);
}

class SimulatedInput : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        m_clock = std::make_unique<TestClock>();
        ZRsyncrate = 20;
        ZRtypingrate = 100;
        m_screen = std::make_unique<ZRUIContext>();
        ZRscreen = m_screen.get();
        m_stack = NewMainStack("s", 1);
        m_stack->SetRect(ZRRectangle{100, 50, 400, 300});
        ZRAutoRef<ZRStringRef> script;
        ASSERT_TRUE(ZRStringCreateWithCString(LoggingScript().c_str(), script.Out()));
        ASSERT_TRUE(m_stack->SetScriptFromText(script.Get()));
        m_card = m_stack->GetCurrentCard();
        m_stack->Open();
        m_card->Open();
        ASSERT_TRUE(ZRscreen->CreateWindow(&m_window));
        m_stack->AttachWindow(m_window);
        ZRdefaultstack.Assign(m_stack);
        TakeLog();  // the log is a global: what earlier tests left is not this test's
    }

    void TearDown() override
    {
        m_stack->DetachWindow();
        ZRscreen->DestroyWindow(&m_window);
        ZRdefaultstack.Clear();
        ZRmousestack.Clear();
        ZRclickstack.Clear();
        ZRmousecontrol.Clear();
        ZRfocusedstack.Clear();
        ZRclickx = ZRclicky = ZRmousex = ZRmousey = 0;
        ZRmodifierstate = 0;
        ZRbuttonstate = 0;
        ZRdragspeed = 0;
        ZRscreen = nullptr;
        m_screen.reset();
        m_clock.reset();
        StackTest::TearDown();
    }

    // A button on the card at the rectangle.
    TestControl* Button(const char* name, ZRRectangle rect)
    {
        TestControl* button = NewControl(m_stack, kZRObjectTypeButton, m_stack->NewId(), name);
        button->SetRect(rect);
        m_card->AddObject(button);
        return button;
    }

    // What the handlers logged since the last call.
    std::string TakeLog()
    {
        std::string log;
        if (ZRVariable* variable = ZRVariableFindGlobalByCString("gLog")) {
            ZRValueRef value = variable->GetValueRef();
            if (value != nullptr && ZRValueGetTypeCode(value) == kZRValueTypeCodeString) {
                uint32_t length;
                const char* chars = ZRStringGetNativeCharPtrAndLength(static_cast<ZRStringRef>(value), &length);
                log.assign(chars, length);
            }
        }
        std::string taken = log.substr(std::min(m_taken, log.size()));
        m_taken = log.size();
        return taken;
    }

    // Runs a body with an execution context of the card; the code of the error it raised, 0 for
    // none.
    template <typename F>
    int Run(F body)
    {
        ZRErrorListClear(&ZRexecerrors);
        ZRExecContext ctxt(m_card, nullptr, nullptr);
        body(ctxt);
        if (!ctxt.HasError())
            return 0;
        ZRAutoRef<ZRStringRef> text;
        if (!ZRexecerrors.CopyText(text.Out()))
            return -1;
        uint32_t length;
        const char* chars = ZRStringGetNativeCharPtrAndLength(text.Get(), &length);
        return std::atoi(std::string(chars, length).c_str());
    }

    std::unique_ptr<TestClock> m_clock;
    std::unique_ptr<ZRUIContext> m_screen;
    ZRStack* m_stack = nullptr;
    ZRCard* m_card = nullptr;
    ZRWindowRef m_window = nullptr;
    size_t m_taken = 0;
};

TEST_F(SimulatedInput, ClickOnAControl)
{
    Button("b", ZRRectangle{10, 10, 50, 20});
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecClick(ctxt, 1, ZRPoint{20, 15}, 0); }), 0);
    EXPECT_EQ(TakeLog(), "mouseEnter control  ;mouseMove control 20 15;mouseDown control 1 ;mouseUp control 1 ;"
                         "mouseMove control 20 15;");
    // The click is where the click functions read it; the buttons and keys are as they were.
    EXPECT_EQ(ZRclickx, 20);
    EXPECT_EQ(ZRclicky, 15);
    EXPECT_EQ(ZRbuttonstate, 0u);
    EXPECT_EQ(ZRmodifierstate, 0);
    EXPECT_FALSE(ZRscreen->GetSimulatedInput());
    // A second click on it is one press and release more, without entering it again.
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecClick(ctxt, 3, ZRPoint{21, 16}, 0); }), 0);
    EXPECT_EQ(TakeLog(), "mouseMove control 21 16;mouseDown control 3 ;mouseUp control 3 ;mouseMove control 21 16;");
}

TEST_F(SimulatedInput, ClickOnTheBareCard)
{
    Button("b", ZRRectangle{10, 10, 50, 20});
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecClick(ctxt, 1, ZRPoint{200, 200}, 0); }), 0);
    EXPECT_EQ(TakeLog(), "mouseMove card 200 200;focusOut card  ;mouseDown card 1 ;mouseUp card 1 ;"
                         "mouseMove card 200 200;");
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecClick(ctxt, 2, ZRPoint{5, 5}, 0); }), 0);
    EXPECT_EQ(TakeLog(), "mouseMove card 5 5;mouseDown card 2 ;mouseUp card 2 ;mouseMove card 5 5;");
}

// Handlers of a simulated click see its modifier keys, live and recorded alike; afterwards the
// keyboard's state is back.
TEST_F(SimulatedInput, ClickSeesItsModifiers)
{
    GiveScript(m_card,
        ZRSTR("on mouseUp\n  global gLog\n  put the shiftKey && the eventShiftKey && the commandKey & \";\" after "
              "gLog\nend mouseUp\n"));
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecClick(ctxt, 1, ZRPoint{200, 200}, 1); }), 0);
    const std::string log = TakeLog();
    EXPECT_NE(log.find("down down up;"), std::string::npos) << log;
    EXPECT_EQ(ZRscreen->QueryModifiers(), 0);
}

TEST_F(SimulatedInput, ClickNeedsAnOpenStackWithAWindow)
{
    struct Case { const char* name; bool open; bool window; int error; };
    static constexpr Case kCases[] = {
        {"open in a window", true, true, 0},
        {"closed", false, true, 102},
        {"without a window", true, false, 102},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (!c.open)
            m_stack->Close();
        if (!c.window)
            m_stack->DetachWindow();
        EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecClick(ctxt, 1, ZRPoint{1, 1}, 0); }), c.error);
        const std::string log = TakeLog();
        if (c.error != 0) {
            EXPECT_EQ(log, "");
        }
        if (!c.open)
            m_stack->Open();
        if (!c.window)
            m_stack->AttachWindow(m_window);
        ZRErrorListClear(&ZRexecerrors);
    }
}

TEST_F(SimulatedInput, DragAtOnce)
{
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecDrag(ctxt, 1, ZRPoint{10, 10}, ZRPoint{40, 20}, 0); }),
              0);
    EXPECT_EQ(TakeLog(), "mouseMove card 10 10;focusOut card  ;mouseDown card 1 ;mouseMove card 40 20;"
                         "mouseUp card 1 ;");
    EXPECT_EQ(ZRbuttonstate, 0u);
    EXPECT_EQ(ZRmousex, 0);
}

// At 100 pixels a second a 300-pixel drag takes 3 seconds in steps of the sync rate, and ends
// exactly on its end point.
TEST_F(SimulatedInput, DragAtASpeed)
{
    ZRdragspeed = 100;
    const double start = m_clock->Seconds();
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecDrag(ctxt, 1, ZRPoint{0, 5}, ZRPoint{300, 5}, 0); }), 0);
    EXPECT_NEAR(m_clock->Seconds() - start, 3.0, 0.05);
    const std::string log = TakeLog();
    EXPECT_NE(log.find("mouseMove card 300 5;mouseUp card 1 ;"), std::string::npos) << log;
    // Steps of 20 ms at 100 pixels a second: about 150 moves of about 2 pixels.
    size_t moves = 0;
    for (size_t at = log.find("mouseMove"); at != std::string::npos; at = log.find("mouseMove", at + 1))
        ++moves;
    EXPECT_GT(moves, 140u);
    EXPECT_LT(moves, 170u);
}

TEST_F(SimulatedInput, KeyCodesOfTypedCharacters)
{
    struct Case { uint32_t codepoint; uint32_t key; bool text; };
    static constexpr Case kCases[] = {
        {'a', 'a', true}, {' ', 32, true}, {10, 0xFF0D, false}, {13, 0xFF0D, false}, {9, 0xFF09, false},
        {0x7F, 0x7F, true}, {0xE9, 0xE9, true}, {0xA0, 0xA0, true}, {0x20AC, 0x80, true},
        {0x2022, 0x95, true}, {0x0416, 0x1000416, true}, {0x1F600, 0x101F600, true}, {0xFF, 0xFFFF, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.codepoint);
        bool hasText;
        EXPECT_EQ(ZRInterfaceKeyCodeForCharacter(c.codepoint, &hasText), c.key);
        EXPECT_EQ(hasText, c.text);
    }
}

// Which messages a key press sends when nothing handles them, by key code and modifiers.
TEST_F(SimulatedInput, KeyMessages)
{
    struct Case { uint32_t key; const char* text; uint16_t modifiers; const char* log; };
    static constexpr Case kCases[] = {
        {'a', "a", 0, "rawKeyDown card 97 ;keyDown card a ;"},
        {'a', "a", 2, "rawKeyDown card 97 ;commandKeyDown card a ;"},
        {'a', "a", 4, "rawKeyDown card 97 ;optionKeyDown card a ;"},
        {0xE9, "\xE9", 0, "rawKeyDown card 233 ;keyDown card \xE9 ;"},
        {0x300, "x", 0, "rawKeyDown card 768 ;keyDown card 768 ;"},
        {0xFFBE, "", 0, "rawKeyDown card 65470 ;functionKey card 1 ;help card  ;"},
        {0xFFC9, "", 0, "rawKeyDown card 65481 ;functionKey card 12 ;"},
        {0xFF08, "", 0, "rawKeyDown card 65288 ;backspaceKey card  ;"},
        {0xFF08, "", 4, "rawKeyDown card 65288 ;undoKey card  ;"},
        {0xFF09, "", 0, "rawKeyDown card 65289 ;tabKey card  ;"},
        {0xFF1B, "", 0, "rawKeyDown card 65307 ;escapeKey card  ;"},
        {0xFF8D, "", 0, "rawKeyDown card 65421 ;enterKey card  ;"},
        {0xFFFF, "", 0, "rawKeyDown card 65535 ;deleteKey card  ;"},
        {0xFFFF, "", 1, "rawKeyDown card 65535 ;cutKey card  ;"},
        {0xFF51, "", 0, "rawKeyDown card 65361 ;arrowKey card left ;"},
        {0xFF54, "", 0, "rawKeyDown card 65364 ;arrowKey card down ;"},
        {0xFF63, "", 2, "rawKeyDown card 65379 ;copyKey card  ;"},
        {0xFF63, "", 1, "rawKeyDown card 65379 ;pasteKey card  ;"},
        {0xFF63, "", 0, "rawKeyDown card 65379 ;"},
        {0x1004FF04, "", 0, "rawKeyDown card 268762884 ;pasteKey card  ;"},
        {'q', "", 0, "rawKeyDown card 113 ;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.log);
        ZRmodifierstate = c.modifiers;
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString(c.text, text.Out()));
        EXPECT_FALSE(m_card->KeyDown(text.Get(), c.key));
        EXPECT_EQ(TakeLog(), c.log);
    }
    ZRmodifierstate = 0;
    // A release sends keyUp only for text that is not a control character, and never for arrows.
    struct Release { uint32_t key; const char* text; const char* log; };
    static constexpr Release kReleases[] = {
        {'a', "a", "rawKeyUp card 97 ;keyUp card a ;"},
        {0xFF52, "", "rawKeyUp card 65362 ;"},
        {8, "\b", "rawKeyUp card 8 ;"},
        {0x7F, "\x7F", "rawKeyUp card 127 ;"},
    };
    for (const Release& c : kReleases) {
        SCOPED_TRACE(c.log);
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString(c.text, text.Out()));
        EXPECT_FALSE(m_card->KeyUp(text.Get(), c.key));
        EXPECT_EQ(TakeLog(), c.log);
    }
}

TEST_F(SimulatedInput, TypeSendsKeysPacedByTheTypingRate)
{
    const double start = m_clock->Seconds();
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecType(ctxt, ZRSTR("a\n"), 0); }), 0);
    EXPECT_NEAR(m_clock->Seconds() - start, 2 * ZRtypingrate / 1000.0, 0.001);
    // The return key's release, as a real one's, carries its control character: no "keyUp".
    EXPECT_EQ(TakeLog(), "rawKeyDown card 97 ;keyDown card a ;rawKeyUp card 97 ;keyUp card a ;"
                         "rawKeyDown card 65293 ;returnKey card  ;rawKeyUp card 65293 ;");
    EXPECT_TRUE(m_stack->GetState(kZRStackStateActivated));
    EXPECT_EQ(ZRfocusedstack.Get(), m_stack);
}

// A control with traversalOn takes the focus, and the keys, from typing; "focus on nothing" takes
// it away again, and a control without traversalOn is refused.
TEST_F(SimulatedInput, FocusAndTyping)
{
    TestControl* plain = Button("plain", ZRRectangle{0, 0, 10, 10});
    TestControl* field = Button("entry", ZRRectangle{0, 20, 10, 10});
    field->SetFlag(true, kZRObjectFlagTraversalOn);
    EXPECT_EQ(Run([&](ZRExecContext& ctxt) { ZRInterfaceExecFocusOnObject(ctxt, plain); }), 213);
    EXPECT_EQ(Run([&](ZRExecContext& ctxt) { ZRInterfaceExecFocusOnObject(ctxt, field); }), 0);
    EXPECT_EQ(TakeLog(), "focusIn control  ;");
    EXPECT_EQ(m_card->GetFocusedControl(), field);
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecType(ctxt, ZRSTR("x"), 0); }), 0);
    EXPECT_EQ(TakeLog(), "rawKeyDown control 120 ;keyDown control x ;rawKeyUp control 120 ;keyUp control x ;");
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecFocusOnNothing(ctxt); }), 0);
    EXPECT_EQ(TakeLog(), "focusOut control  ;");
    EXPECT_EQ(m_card->GetFocusedControl(), nullptr);
    // Space on a focused control that no handler takes is a click.
    EXPECT_EQ(Run([&](ZRExecContext& ctxt) { ZRInterfaceExecFocusOnObject(ctxt, field); }), 0);
    TakeLog();
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecType(ctxt, ZRSTR(" "), 0); }), 0);
    EXPECT_EQ(TakeLog(), "rawKeyDown control 32 ;keyDown control   ;mouseUp control 1 ;rawKeyUp control 32 ;"
                         "keyUp control   ;");
}

// Tab that no handler takes moves the focus to the next control that takes it, shift-tab to the
// previous one; with none to take it the card hears "focusIn" going forwards, and nothing backwards.
TEST_F(SimulatedInput, TabMovesTheFocus)
{
    TestControl* first = Button("first", ZRRectangle{0, 0, 10, 10});
    Button("plain", ZRRectangle{0, 20, 10, 10});
    TestControl* third = Button("third", ZRRectangle{0, 40, 10, 10});
    first->SetFlag(true, kZRObjectFlagTraversalOn);
    third->SetFlag(true, kZRObjectFlagTraversalOn);
    EXPECT_EQ(Run([&](ZRExecContext& ctxt) { ZRInterfaceExecFocusOnObject(ctxt, first); }), 0);
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecType(ctxt, ZRSTR("\t"), 0); }), 0);
    EXPECT_EQ(m_card->GetFocusedControl(), third);
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecType(ctxt, ZRSTR("\t"), 1); }), 0);
    EXPECT_EQ(m_card->GetFocusedControl(), first);
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecFocusOnNothing(ctxt); }), 0);
    first->SetFlag(false, kZRObjectFlagTraversalOn);
    third->SetFlag(false, kZRObjectFlagTraversalOn);
    TakeLog();
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecType(ctxt, ZRSTR("\t"), 0); }), 0);
    EXPECT_EQ(m_card->GetFocusedControl(), nullptr);
    EXPECT_NE(TakeLog().find("tabKey card  ;focusIn card  ;"), std::string::npos);
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecType(ctxt, ZRSTR("\t"), 1); }), 0);
    EXPECT_EQ(TakeLog().find("focusIn"), std::string::npos);
    // A card that opens again starts without focus.
    first->SetFlag(true, kZRObjectFlagTraversalOn);
    EXPECT_EQ(Run([&](ZRExecContext& ctxt) { ZRInterfaceExecFocusOnObject(ctxt, first); }), 0);
    m_card->Close();
    m_card->Open();
    EXPECT_EQ(m_card->GetFocusedControl(), nullptr);
}

// The control that took a press keeps the mouse while the button is down, and a release outside it
// is "mouseRelease"; after the release the control under the pointer changes.
TEST_F(SimulatedInput, DragOutOfAControl)
{
    Button("b", ZRRectangle{10, 10, 50, 20});
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecDrag(ctxt, 1, ZRPoint{20, 15}, ZRPoint{200, 200}, 0); }),
              0);
    EXPECT_EQ(TakeLog(), "mouseEnter control  ;mouseMove control 20 15;mouseDown control 1 ;"
                         "mouseMove control 200 200;mouseRelease control 1 ;");
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecClick(ctxt, 1, ZRPoint{300, 250}, 0); }), 0);
    EXPECT_EQ(TakeLog().substr(0, 40), "mouseLeave control  ;mouseMove card 300 ");
}

// A control grabbed in its mouseDown handler follows a drag, and hears the release as "mouseUp".
TEST_F(SimulatedInput, GrabFollowsTheDrag)
{
    TestControl* button = Button("b", ZRRectangle{10, 10, 50, 20});
    GiveScript(button, ZRSTR("on mouseDown\n  grab me\n  pass mouseDown\nend mouseDown\n"));
    EXPECT_EQ(Run([](ZRExecContext& ctxt) { ZRInterfaceExecDrag(ctxt, 1, ZRPoint{20, 15}, ZRPoint{120, 65}, 0); }),
              0);
    EXPECT_EQ(button->GetRect(), (ZRRectangle{110, 60, 50, 20}));
    const std::string log = TakeLog();
    EXPECT_NE(log.find("mouseUp control 1 ;"), std::string::npos) << log;
    EXPECT_FALSE(button->GetState(kZRControlStateGrabbed));
}

}  // namespace
