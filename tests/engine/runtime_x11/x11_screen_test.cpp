// The X screen under Xvfb: stack windows as X windows (title, place, size, kind), their backing
// stores on the display after a redraw and on expose, input made with XTest reaching the card as
// the engine's messages, the window manager's close request and reconfiguration, displays and
// their dots per inch, and snapshots read from the display. Skipped when Xvfb is missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "controls/field.h"
#include "exec/interface_state.h"
#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "graphics/context.h"
#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "library/global_property_bodies.h"
#include "library/object_resolvers.h"
#include "library/pointer_and_screen.h"
#include "objects/default_stack.h"
#include "objects/card.h"
#include "objects/stack_list.h"
#include "objects/stack_view.h"
#include "platform/x11_display.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/pixel_scale.h"
#include "support/script_harness.h"
#include "support/x_client.h"
#include "x11_screen_fixture.h"
#include "x11_window_style.h"

namespace {

class X11Screen : public X11ScreenTest {
protected:
    void SetUp() override
    {
        X11ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ZRdoubleclickinterval = 500;
        ZRdoubleclickdelta = 4;
        // The pointer starts far from where the tests put windows.
        m_x->MovePointer(1270, 790);
    }

    // A main stack open at rect whose card logs the messages named, each with its first parameter,
    // and passes them on.
    ZRStack* OpenLoggedStack(const char* name, ZRRectangle rect, std::initializer_list<const char*> messages,
                             uint32_t mode = kZRStackModeToplevel)
    {
        ZRStack* stack = NewMainStack(name, 1);
        for (const char* message : messages)
            AddHandler(
                stack->GetCards(), kZRScriptHandlerTypeCommand, message,
                [this, message](ZRExecContext& ctxt) {
                    std::string first = ctxt.GetHandler()->GetParameterCount() > 0
                                            ? " " + ScriptHarness::Text(ctxt.GetHandler()->GetParameter(1))
                                            : "";
                    m_log += std::string(message) + first + ";";
                },
                kZRExecStatusPass);
        stack->SetRect(rect);
        EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), mode, nullptr, 0, 0));
        return stack;
    }

    uint32_t XWindowOf(ZRStack* stack) { return m_screen->GetXWindow(stack->GetWindow()); }

    // Waits until the stack's window is on the display.
    void WaitShown(ZRStack* stack)
    {
        ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(XWindowOf(stack)); }));
    }

    // Fills the stack's backing store with one colour, as a redraw would, and puts it on the display.
    void FillStore(ZRStack* stack, float red, float green, float blue)
    {
        bool fresh = false;
        ZRGContextRecord* surface = ZRscreen->GetWindowSurface(stack->GetWindow(), &fresh);
        ASSERT_NE(surface, nullptr);
        ZRGContextSetFillRGBAColor(surface, red, green, blue, 1);
        ZRGContextAddRectangle(surface,
                               ZRGRectangle{{0, 0}, {float(stack->GetRect().width), float(stack->GetRect().height)}});
        ZRGContextFill(surface);
        ZRscreen->Sync();
        m_x->Sync();
    }
};

}  // namespace

TEST_F(X11Screen, AStackOpensAsAnXWindowWithItsTitlePlaceSizeAndKind)
{
    ZRStack* stack = OpenLoggedStack("Alpha", ZRRectangle{100, 120, 300, 200}, {});
    const uint32_t window = XWindowOf(stack);
    ASSERT_NE(window, 0u);
    WaitShown(stack);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(m_x->GetGeometry(window, &x, &y, &width, &height));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(m_x->TextProperty(window, "_NET_WM_NAME"), "Alpha");
    EXPECT_EQ(m_x->AtomProperty(window, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_NORMAL");

    // A script's new rectangle moves and sizes the window; closing hides it.
    stack->SetRect(ZRRectangle{40, 50, 260, 180});
    ASSERT_TRUE(WaitFor([&] {
        return m_x->GetGeometry(window, &x, &y, &width, &height) && x == 40 && y == 50 && width == 260 && height == 180;
    }));
    stack->Close();
    EXPECT_TRUE(WaitFor([&] { return !m_x->IsShown(window); }));
}

// A window shown again (after "hide stack") while its stack is iconified asks the window manager
// for an icon, so that the stack and its window agree; any other shows as a normal window.
TEST_F(X11Screen, AnIconifiedStackShownAgainAsksForAnIcon)
{
    ZRStack* stack = OpenLoggedStack("Alpha", ZRRectangle{100, 120, 300, 200}, {});
    const uint32_t window = XWindowOf(stack);
    ASSERT_NE(window, 0u);
    WaitShown(stack);
    EXPECT_FALSE(m_x->AsksForIcon(window));
    m_screen->IconifyWindow(stack->GetWindow());
    stack->Iconify();
    m_screen->CloseWindow(stack->GetWindow());
    ASSERT_TRUE(WaitFor([&] { return !m_x->IsShown(window); }));
    m_screen->OpenWindow(stack->GetWindow(), true);
    m_x->Sync();
    EXPECT_TRUE(m_x->AsksForIcon(window));
    stack->Uniconify();
    m_screen->CloseWindow(stack->GetWindow());
    m_screen->OpenWindow(stack->GetWindow(), true);
    m_x->Sync();
    EXPECT_FALSE(m_x->AsksForIcon(window));
}

// Other programs know a stack's window by its X window, so that is its id: the windowId, the
// window a snapshot names, and the stack an external finds by window id.
TEST_F(X11Screen, AStacksWindowIdIsItsXWindow)
{
    ZRStack* first = OpenLoggedStack("First", ZRRectangle{10, 10, 120, 80}, {});
    ZRStack* second = OpenLoggedStack("Second", ZRRectangle{200, 10, 120, 80}, {});
    for (ZRStack* stack : {first, second}) {
        const uint32_t window = XWindowOf(stack);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(m_screen->GetWindowId(stack->GetWindow()), window);
        EXPECT_EQ(m_screen->GetWindowWithId(window), stack->GetWindow());
        EXPECT_EQ(ZRdispatcher->FindStackByWindowId(window), stack);
    }
    EXPECT_EQ(m_screen->GetWindowWithId(1), nullptr);
}

TEST_F(X11Screen, ARightToLeftTitleIsEmbeddedAndAPaletteIsAUtilityWindow)
{
    ZRStack* stack = OpenLoggedStack("Tools", ZRRectangle{10, 10, 120, 80}, {}, kZRStackModePalette);
    const uint32_t window = XWindowOf(stack);
    m_x->Sync();
    EXPECT_EQ(m_x->AtomProperty(window, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_UTILITY");
    const char16_t hebrew[] = u"\u05E9\u05DC\u05D5\u05DD";
    ZRStringRef title = nullptr;
    ASSERT_TRUE(ZRStringCreateWithChars(hebrew, 4, &title));
    ZRscreen->SetWindowTitle(stack->GetWindow(), title);
    ZRValueRelease(title);
    m_x->Sync();
    EXPECT_EQ(m_x->TextProperty(window, "_NET_WM_NAME"), "\u202B\u05E9\u05DC\u05D5\u05DD");
}

TEST_F(X11Screen, TheBackingStoreIsOnTheDisplayAfterARedrawAndAfterAnExpose)
{
    ZRStack* stack = OpenLoggedStack("Paint", ZRRectangle{200, 100, 160, 120}, {});
    WaitShown(stack);
    FillStore(stack, 1, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return m_x->RootPixel(200, 100) == 0xFF0000u; }));
    EXPECT_EQ(m_x->RootPixel(359, 219), 0xFF0000u);

    // Something else paints over the window; the server's expose brings the store back.
    const uint32_t window = XWindowOf(stack);
    m_x->FillWindow(window, 0x0000FF);
    ASSERT_EQ(m_x->RootPixel(250, 150), 0x0000FFu);
    m_x->ExposeArea(window, 20, 20, 60, 60);
    EXPECT_TRUE(WaitFor([&] { return m_x->RootPixel(250, 150) == 0xFF0000u; }));
    EXPECT_EQ(m_x->RootPixel(210, 110), 0x0000FFu) << "only the exposed area is put again";
}

TEST_F(X11Screen, KeysReachTheCardWithTheirTextAndCodes)
{
    ZRStack* stack = OpenLoggedStack("Keys", ZRRectangle{100, 100, 200, 150},
                                     {"rawKeyDown", "keyDown", "keyUp", "rawKeyUp", "functionKey"});
    WaitShown(stack);
    m_x->MovePointer(150, 150);
    m_x->Type("a");
    ASSERT_TRUE(WaitFor([&] { return m_log.find("keyUp a") != std::string::npos; }));
    EXPECT_EQ(m_log, "rawKeyDown 97;keyDown a;rawKeyUp 97;keyUp a;");
    m_log.clear();
    m_x->Type("1", true);
    ASSERT_TRUE(WaitFor([&] { return m_log.find("keyUp !") != std::string::npos; }));
    EXPECT_NE(m_log.find("rawKeyDown 33;keyDown !;"), std::string::npos) << m_log;
    m_log.clear();
    m_x->Type("F5");
    ASSERT_TRUE(WaitFor([&] { return m_log.find("rawKeyUp 65474") != std::string::npos; }));
    // Without a character the release still comes as "keyUp", with an empty text.
    EXPECT_EQ(m_log, "rawKeyDown 65474;functionKey 5;rawKeyUp 65474;keyUp ;");
    m_log.clear();
    m_x->Type("KP_Enter");
    ASSERT_TRUE(WaitFor([&] { return m_log.find("rawKeyUp") != std::string::npos; }));
    EXPECT_EQ(m_log.substr(0, 17), "rawKeyDown 65421;") << m_log;
    // Keys that type a control character are released with an empty text, like F5, so that their
    // "keyUp" is heard.
    for (const char* key : {"Return", "Escape"}) {
        m_log.clear();
        m_x->Type(key);
        ASSERT_TRUE(WaitFor([&] { return m_log.find("keyUp") != std::string::npos; })) << key;
        EXPECT_NE(m_log.find("rawKeyUp 65"), std::string::npos) << m_log;
        EXPECT_EQ(m_log.substr(m_log.size() - 7), "keyUp ;") << m_log;
    }
}

// A press of keycode 0 is how the input method hands over what it composed; another program that
// sends one has nothing composed to hand over, and it types nothing (Xlib's own input method read
// a composition it never made, and the engine crashed).
TEST_F(X11Screen, AKeyOfCodeZeroFromAnotherProgramTypesNothing)
{
    ZRStack* stack = OpenLoggedStack("Keys", ZRRectangle{100, 100, 200, 150}, {"rawKeyDown", "rawKeyUp"});
    WaitShown(stack);
    m_x->MovePointer(150, 150);
    m_x->SendKey(XWindowOf(stack), 0);
    m_x->Type("a");
    ASSERT_TRUE(WaitFor([&] { return m_log.find("rawKeyUp") != std::string::npos; }));
    EXPECT_EQ(m_log, "rawKeyDown 97;rawKeyUp 97;");
}

// A key is released with the code it was pressed with, even where the release alone would
// translate otherwise: a letter of another script has no character on release, and a letter
// composed after a dead key was typed by two keys. The dead key, which the input method takes,
// gives neither a press nor a release.
TEST_F(X11Screen, AKeyIsReleasedWithTheCodeItWasPressedWith)
{
    ZRStack* stack = OpenLoggedStack("Keys", ZRRectangle{100, 100, 200, 150}, {"rawKeyDown", "rawKeyUp"});
    WaitShown(stack);
    m_x->MovePointer(150, 150);
    m_x->Type("Cyrillic_a");
    ASSERT_TRUE(WaitFor([&] { return m_log.find("rawKeyUp") != std::string::npos; }));
    EXPECT_EQ(m_log, "rawKeyDown 16778288;rawKeyUp 16778288;");
    m_log.clear();
    m_x->Type("dead_acute");
    m_x->Type("e");
    ASSERT_TRUE(WaitFor([&] { return m_log.find("rawKeyUp") != std::string::npos; }));
    // With a compose table the two keys type one "é" (233), else the "e" alone.
    const std::string pressed = m_log.substr(0, m_log.find(';'));
    EXPECT_TRUE(pressed == "rawKeyDown 233" || pressed == "rawKeyDown 101") << m_log;
    EXPECT_EQ(m_log, pressed + ";rawKeyUp " + pressed.substr(11) + ";");
}

// With the display's input method in the path, keys still type into the focused field, and the
// text an input method composes reaches it through the event queue and is shown there.
TEST_F(X11Screen, KeysAndComposedTextReachTheFocusedField)
{
    ZRStack* stack = NewMainStack("Typing", 1);
    auto* field = new ZRField();
    field->SetParent(stack);
    stack->AddControl(field);
    stack->GetCards()->AddObject(field);
    field->SetRect(ZRRectangle{10, 10, 150, 40});
    stack->SetRect(ZRRectangle{100, 100, 200, 150});
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    WaitShown(stack);
    stack->SetFocus(field);
    ASSERT_TRUE(ZRactivefield.Refers(field));
    m_x->MovePointer(150, 150);
    const auto text = [&] {
        ZRAutoRef<ZRStringRef> typed;
        EXPECT_TRUE(field->CopyText(0, typed.Out()));
        return std::string(ZRStringGetCString(typed.Get()));
    };
    m_x->Type("a");
    m_x->Type("b");
    ASSERT_TRUE(WaitFor([&] { return text() == "ab"; })) << text();
    ZRallowinlineinput = true;
    ASSERT_TRUE(ZREventQueuePostImeCompose(stack, true, 1, u"xy", 2));
    ASSERT_TRUE(WaitFor([&] { return text() == "abxy"; })) << text();
    EXPECT_TRUE(ZRcomposing);
    ASSERT_TRUE(ZREventQueuePostImeCompose(stack, false, 0, u"Z", 1));
    ASSERT_TRUE(WaitFor([&] { return text() == "abZ"; })) << text();
    EXPECT_FALSE(ZRcomposing);
}

TEST_F(X11Screen, ClicksDoubleClicksAndTheWheelReachTheCard)
{
    ZRStack* stack = OpenLoggedStack("Mouse", ZRRectangle{300, 200, 200, 150},
                                     {"mouseDown", "mouseUp", "mouseDoubleDown", "mouseDoubleUp", "rawKeyDown"});
    WaitShown(stack);
    m_x->Click(350, 250, 1);
    ASSERT_TRUE(WaitFor([&] { return m_log.find("mouseUp") != std::string::npos; }));
    EXPECT_EQ(m_log, "mouseDown 1;mouseUp 1;");
    EXPECT_EQ(ZRmousex, 50);
    EXPECT_EQ(ZRmousey, 50);
    m_log.clear();
    // The second click of a pair comes as a double click.
    m_x->Click(350, 250, 1);
    ASSERT_TRUE(WaitFor([&] { return m_log.find("Up") != std::string::npos; }));
    EXPECT_EQ(m_log, "mouseDoubleDown 1;mouseDoubleUp 1;");
    m_log.clear();
    m_x->Click(370, 270, 3);
    ASSERT_TRUE(WaitFor([&] { return m_log.find("mouseUp") != std::string::npos; }));
    EXPECT_EQ(m_log, "mouseDown 3;mouseUp 3;");
    m_log.clear();
    // One notch of the wheel towards the user, and one away: one key each, no click.
    m_x->Click(370, 270, 5);
    m_x->Click(370, 270, 4);
    ASSERT_TRUE(WaitFor([&] { return m_log.find("65309") != std::string::npos; }));
    EXPECT_EQ(m_log, "rawKeyDown 65308;rawKeyDown 65309;");
}

// A grab's end moves the pointer as far as the windows can tell: the window it ends in is entered,
// whether another program held the pointer (a drop from it) or a press in another stack's window.
TEST_F(X11Screen, TheWindowAGrabEndsOverIsEnteredAndTheStackHasThePointer)
{
    ZRStack* stack = OpenLoggedStack("Crossed", ZRRectangle{300, 200, 200, 150}, {"mouseEnter", "mouseLeave"});
    WaitShown(stack);
    m_x->HoldPointer(true);
    m_x->MovePointer(350, 250);
    WaitFor([] { return false; }, 5);
    EXPECT_EQ(ZRmousestack.Get(), nullptr);
    m_x->HoldPointer(false);
    ASSERT_TRUE(WaitFor([&] { return ZRmousestack.Get() == stack; }));
    EXPECT_EQ(m_log, "mouseEnter;");
    EXPECT_EQ(ZRmousex, 50);
    EXPECT_EQ(ZRmousey, 50);

    ZRStack* other = OpenLoggedStack("Pressed", ZRRectangle{600, 200, 200, 150}, {});
    WaitShown(other);
    m_x->MovePointer(650, 250);
    ASSERT_TRUE(WaitFor([&] { return ZRmousestack.Get() == other; }));
    EXPECT_EQ(m_log, "mouseEnter;mouseLeave;");
    m_log.clear();
    m_x->Button(1, true);
    m_x->MovePointer(400, 260);
    m_x->Button(1, false);
    ASSERT_TRUE(WaitFor([&] { return ZRmousestack.Get() == stack; }));
    EXPECT_EQ(m_log, "mouseEnter;");
}

// Another program takes the pointer over a stack's window and lets it go elsewhere: the server
// tells the window nothing of the end, so the screen looks, and the stack is left. A grab that
// ends over the window leaves the stack its pointer.
TEST_F(X11Screen, AStackThePointerLeftDuringAnotherProgramsGrabIsLeft)
{
    ZRStack* stack = OpenLoggedStack("Grabbed", ZRRectangle{300, 200, 200, 150}, {"mouseEnter", "mouseLeave"});
    WaitShown(stack);
    m_x->MovePointer(350, 250);
    ASSERT_TRUE(WaitFor([&] { return ZRmousestack.Get() == stack; }));

    m_x->HoldPointer(true);
    WaitFor([] { return false; }, 3);
    m_x->HoldPointer(false);
    WaitFor([] { return false; }, 40);
    EXPECT_EQ(ZRmousestack.Get(), stack);
    EXPECT_EQ(m_log, "mouseEnter;");

    m_x->HoldPointer(true);
    WaitFor([] { return false; }, 3);
    m_x->MovePointer(1000, 700);
    m_x->HoldPointer(false);
    ASSERT_TRUE(WaitFor([&] { return ZRmousestack.Get() == nullptr; }, 60));
    EXPECT_EQ(m_log, "mouseEnter;mouseLeave;");
}

TEST_F(X11Screen, TheWindowManagersCloseRequestClosesUnlessAHandlerADialogOrTheDecorationsKeepTheStack)
{
    ZRStack* keeper = NewMainStack("Keeper", 1);
    AddHandler(keeper->GetCards(), kZRScriptHandlerTypeCommand, "closeStackRequest",
               [this](ZRExecContext&) { m_log += "kept;"; });
    keeper->SetRect(ZRRectangle{10, 10, 100, 100});
    ASSERT_TRUE(keeper->OpenWithMode(keeper->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    ZRStack* plain = OpenLoggedStack("Plain", ZRRectangle{200, 10, 100, 100}, {"suspendStack", "closeStack"});
    ZRStack* blocked = OpenLoggedStack("Blocked", ZRRectangle{400, 10, 100, 100}, {"closeStackRequest"});
    // Decorations without "close": the frame offers no close, and a request is not heard.
    ZRStack* boxless = OpenLoggedStack("Boxless", ZRRectangle{600, 10, 100, 100}, {"closeStackRequest"});
    boxless->SetFlag(true, kZRStackFlagDecorationsExplicit);
    boxless->SetDecorations(kZRDecorationTitle | kZRDecorationMinimize);
    m_screen->UpdateWindowStyle(boxless->GetWindow());
    WaitShown(keeper);
    WaitShown(plain);
    WaitShown(blocked);
    WaitShown(boxless);
    constexpr long kMotifClose = 32;
    const std::vector<long> hints = m_x->NumbersProperty(XWindowOf(boxless), "_MOTIF_WM_HINTS");
    ASSERT_EQ(hints.size(), 5u);
    EXPECT_EQ(hints[1] & kMotifClose, 0);
    EXPECT_NE(m_x->NumbersProperty(XWindowOf(plain), "_MOTIF_WM_HINTS").at(1) & kMotifClose, 0);
    // The stack that has the focus gives it up before it closes.
    plain->FocusIn();
    // As behind a modal dialog: the request is not heard.
    blocked->SetState(true, kZRStackStateBlocked);
    m_x->RequestClose(XWindowOf(blocked));
    m_x->RequestClose(XWindowOf(boxless));
    m_x->RequestClose(XWindowOf(keeper));
    m_x->RequestClose(XWindowOf(plain));
    ASSERT_TRUE(WaitFor([&] { return !plain->IsOpenInWindow(); }));
    EXPECT_EQ(m_log, "kept;suspendStack;closeStack;");
    EXPECT_TRUE(keeper->IsOpenInWindow());
    EXPECT_TRUE(m_x->IsShown(XWindowOf(keeper)));
    EXPECT_TRUE(blocked->IsOpenInWindow());
    EXPECT_TRUE(boxless->IsOpenInWindow());
}

// What the window manager is told of a stack's place in the task bar follows its decorations and
// mode, while the states the window manager itself set stay.
TEST_F(X11Screen, TheTaskBarStateFollowsTheStackAndTheWindowManagersStatesStay)
{
    ZRStack* stack = OpenLoggedStack("Tools", ZRRectangle{100, 100, 120, 80}, {}, kZRStackModePalette);
    WaitShown(stack);
    const uint32_t window = XWindowOf(stack);
    const auto states = [&] {
        m_x->Sync();
        std::vector<std::string> names = m_x->AtomsProperty(window, "_NET_WM_STATE");
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(states(), (std::vector<std::string>{"_NET_WM_STATE_SKIP_TASKBAR"}));
    // As a window manager keeps the property while the window is shown.
    m_x->SetAtomsProperty(window, "_NET_WM_STATE", {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_MAXIMIZED_VERT"});
    stack->SetFlag(true, kZRStackFlagDecorationsExplicit);
    stack->SetDecorations(kZRDecorationTitle | kZRDecorationClose | kZRX11DecorationForceTaskbar);
    m_screen->UpdateWindowStyle(stack->GetWindow());
    EXPECT_EQ(states(), (std::vector<std::string>{"_NET_WM_STATE_MAXIMIZED_VERT"}));
    stack->SetDecorations(kZRDecorationTitle | kZRDecorationClose | kZRX11DecorationSystem);
    m_screen->UpdateWindowStyle(stack->GetWindow());
    EXPECT_EQ(states(), (std::vector<std::string>{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_MAXIMIZED_VERT",
                                                  "_NET_WM_STATE_SKIP_TASKBAR"}));
}

TEST_F(X11Screen, AWindowMovedOrResizedOutsideTheEngineMovesAndResizesTheStack)
{
    ZRStack* stack = OpenLoggedStack("Shape", ZRRectangle{100, 100, 200, 150}, {"resizeStack", "moveStack"});
    WaitShown(stack);
    m_x->MoveResize(XWindowOf(stack), 50, 60, 320, 240);
    ASSERT_TRUE(WaitFor([&] { return stack->GetRect() == ZRRectangle{50, 60, 320, 240}; }));
    EXPECT_EQ(m_log, "resizeStack 320;");
    m_log.clear();
    m_x->Move(XWindowOf(stack), 70, 80);
    ASSERT_TRUE(WaitFor([&] { return stack->GetRect() == ZRRectangle{70, 80, 320, 240}; }));
    EXPECT_EQ(m_log, "moveStack 70;");
}

TEST_F(X11Screen, AScaledStackHasAScaledWindowWhosePointsAndMovesComeBackThroughTheScale)
{
    ZRStack* stack =
        OpenLoggedStack("Scaled", ZRRectangle{100, 100, 200, 150}, {"mouseUp", "moveStack", "resizeStack"});
    stack->SetSizeLimits(50, 40, 400, 300);
    stack->SetUserScaleFactor(2);
    WaitShown(stack);
    const uint32_t window = XWindowOf(stack);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(WaitFor([&] {
        return m_x->GetGeometry(window, &x, &y, &width, &height) && x == 200 && y == 200 && width == 400 &&
               height == 300;
    }));
    EXPECT_TRUE(stack->GetRect() == (ZRRectangle{100, 100, 200, 150}));
    // The limits bound the stack's own size, so the window's are twice as large.
    int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    ASSERT_TRUE(m_x->SizeLimits(window, &minWidth, &minHeight, &maxWidth, &maxHeight));
    EXPECT_EQ(minWidth, 100);
    EXPECT_EQ(minHeight, 80);
    EXPECT_EQ(maxWidth, 800);
    EXPECT_EQ(maxHeight, 600);

    // A click on the window reaches the card in the stack's coordinates, as in the engine.
    ZRStackViewInstallConversions();
    m_x->Click(300, 260, 1);
    ASSERT_TRUE(WaitFor([&] { return m_log.find("mouseUp") != std::string::npos; }));
    EXPECT_EQ(ZRmousex, 50);
    EXPECT_EQ(ZRmousey, 30);
    m_log.clear();

    // Moved by the user: the stack keeps its size; resized: its size is the window's halved.
    m_x->Move(window, 301, 150);
    ASSERT_TRUE(WaitFor([&] { return stack->GetRect().y == 75; }));
    EXPECT_TRUE(stack->GetRect() == (ZRRectangle{151, 75, 200, 150}));
    EXPECT_EQ(m_log, "moveStack 151;");
    m_log.clear();
    m_x->MoveResize(window, 300, 150, 500, 360);
    ASSERT_TRUE(WaitFor([&] { return stack->GetRect().width == 250; }));
    EXPECT_TRUE(stack->GetRect() == (ZRRectangle{150, 75, 250, 180}));
    EXPECT_EQ(m_log, "resizeStack 250;");
}

TEST_F(X11Screen, AFullscreenStackAsksForAFullscreenWindowOverItsDisplay)
{
    ZRStack* stack = OpenLoggedStack("Full", ZRRectangle{100, 100, 200, 150}, {});
    WaitShown(stack);
    stack->SetViewFullscreen(true);
    const uint32_t window = XWindowOf(stack);
    const ZRRectangle screen{0, 0, ZRscreen->GetScreenWidth(), ZRscreen->GetScreenHeight()};
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(WaitFor([&] {
        return m_x->GetGeometry(window, &x, &y, &width, &height) && x == 0 && y == 0 && width == screen.width &&
               height == screen.height;
    }));
    EXPECT_EQ(m_x->AtomProperty(window, "_NET_WM_STATE"), "_NET_WM_STATE_FULLSCREEN");
    EXPECT_TRUE(stack->GetRect() == (ZRRectangle{100, 100, 200, 150}));
    stack->SetViewFullscreen(false);
    ASSERT_TRUE(WaitFor([&] {
        return m_x->GetGeometry(window, &x, &y, &width, &height) && x == 100 && y == 100 && width == 200 &&
               height == 150;
    }));
    EXPECT_EQ(m_x->AtomProperty(window, "_NET_WM_STATE"), "");
}

TEST_F(X11Screen, SnapshotsReadTheDisplayClippedToIt)
{
    ZRStack* stack = OpenLoggedStack("Shot", ZRRectangle{1180, 700, 100, 100}, {});
    WaitShown(stack);
    FillStore(stack, 0, 1, 0);

    // A rectangle reaching past the display's corner gives only what is on it.
    ZRRectangle area{1200, 720, 200, 200};
    ZRImageBitmap* bitmap = ZRscreen->Snapshot(&area, nullptr, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(area, (ZRRectangle{1200, 720, 80, 80}));
    EXPECT_EQ(bitmap->width, 80u);
    EXPECT_EQ(bitmap->height, 80u);
    EXPECT_EQ(bitmap->pixels[0], 0xFF00FF00u);
    ZRImageBitmapFree(bitmap);

    // A window's snapshot is its content, here scaled to a requested size.
    ZRRectangle whole{-32768, -32768, 0, 0};
    const ZRPoint size{10, 20};
    bitmap = ZRscreen->Snapshot(&whole, stack->GetWindow(), &size);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 10u);
    EXPECT_EQ(bitmap->height, 20u);
    EXPECT_EQ(bitmap->pixels[bitmap->stride / 4 * 19 + 9], 0xFF00FF00u);
    ZRImageBitmapFree(bitmap);

    ZRRectangle outside{-500, -500, 100, 100};
    EXPECT_EQ(ZRscreen->Snapshot(&outside, nullptr, nullptr), nullptr);
}

// A window's rectangle is taken from the corner of its content: one larger than the window reads
// what the display shows beside it, as far as the display goes, and comes back on the display's
// coordinates; a size without a place starts at the corner.
TEST_F(X11Screen, AWindowsSnapshotRectangleStartsAtItsContentAndReadsTheDisplayBeyondIt)
{
    ZRStack* left = OpenLoggedStack("Left", ZRRectangle{100, 100, 100, 100}, {});
    ZRStack* right = OpenLoggedStack("Right", ZRRectangle{200, 100, 100, 100}, {});
    WaitShown(left);
    WaitShown(right);
    FillStore(left, 1, 0, 0);
    FillStore(right, 0, 0, 1);
    ASSERT_TRUE(WaitFor([&] { return m_x->RootPixel(250, 150) == 0x0000FFu; }));

    ZRRectangle area{50, 10, 100, 80};
    ZRImageBitmap* bitmap = ZRscreen->Snapshot(&area, left->GetWindow(), nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(area, (ZRRectangle{150, 110, 100, 80}));
    ASSERT_EQ(bitmap->width, 100u);
    ASSERT_EQ(bitmap->height, 80u);
    const uint32_t* row = bitmap->pixels + size_t(bitmap->stride / 4) * 40;
    EXPECT_EQ(row[49], 0xFFFF0000u);
    EXPECT_EQ(row[50], 0xFF0000FFu);
    ZRImageBitmapFree(bitmap);

    ZRRectangle corner{-32768, -32768, 30, 20};
    bitmap = ZRscreen->Snapshot(&corner, right->GetWindow(), nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(corner, (ZRRectangle{200, 100, 30, 20}));
    EXPECT_EQ(bitmap->width, 30u);
    EXPECT_EQ(bitmap->pixels[0], 0xFF0000FFu);
    ZRImageBitmapFree(bitmap);

    // Past the display's edge only what is on it comes.
    right->SetRect(ZRRectangle{1200, 100, 100, 100});
    ASSERT_TRUE(WaitFor([&] {
        ZRRectangle content{};
        return ZRscreen->GetWindowContentRect(right->GetWindow(), &content) && content.x == 1200;
    }));
    ZRRectangle beyond{40, 0, 100, 10};
    bitmap = ZRscreen->Snapshot(&beyond, right->GetWindow(), nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(beyond, (ZRRectangle{1240, 100, 40, 10}));
    ZRImageBitmapFree(bitmap);
}

TEST_F(X11Screen, TheAbortKeyIsSeenWhileAScriptRunsOnlyWhenInterruptsAreAllowed)
{
    ZRStack* stack = OpenLoggedStack("Abort", ZRRectangle{100, 100, 200, 150}, {});
    WaitShown(stack);
    m_x->MovePointer(150, 150);
    auto typeAbort = [&] {
        m_x->Key("Control_L", true);
        m_x->Type("period");
        m_x->Key("Control_L", false);
    };
    auto askRepeatedly = [&] {
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (ZRscreen->AbortKeyPressed())
                return true;
            usleep(10000);
        }
        return false;
    };
    const bool allowed = ZRallowinterrupts;
    ZRallowinterrupts = true;
    typeAbort();
    EXPECT_TRUE(askRepeatedly());
    EXPECT_FALSE(ZRscreen->AbortKeyPressed()) << "seen once";
    ZRallowinterrupts = false;
    ZRinterrupt = false;
    typeAbort();
    EXPECT_FALSE(askRepeatedly());
    EXPECT_TRUE(ZRinterrupt);
    ZRinterrupt = false;
    ZRallowinterrupts = allowed;
}

TEST_F(X11Screen, KeysHeldDownAndModifiersAreReadFromTheServer)
{
    EXPECT_EQ(ZRscreen->QueryModifiers(), 0);
    m_x->Key("Shift_L", true);
    m_x->Key("a", true);
    ZRStringRef keys = nullptr;
    ASSERT_TRUE(ZRscreen->ListKeysDown(&keys));
    // In keycode order, each at the level shift gives it.
    EXPECT_EQ(ScriptHarness::Text(keys), "65,65505");
    ZRValueRelease(keys);
    EXPECT_EQ(ZRscreen->QueryModifiers(), 1);
    m_x->Key("a", false);
    m_x->Key("Shift_L", false);
    EXPECT_EQ(ZRscreen->QueryModifiers(), 0);
    // While a script simulates input, the modifiers are the ones it set.
    ZRscreen->SetSimulatedInput(true);
    ZRmodifierstate = 6;
    EXPECT_EQ(ZRscreen->QueryModifiers(), 6);
    ZRscreen->SetSimulatedInput(false);
    ZRmodifierstate = 0;
}

TEST_F(X11Screen, CursorsAreMadeFromImagesShownOverAWindowAndFreed)
{
    ZRStack* stack = OpenLoggedStack("Cursor", ZRRectangle{100, 100, 80, 80}, {});
    ZRImageBitmap* bitmap = nullptr;
    ASSERT_TRUE(ZRImageBitmapCreateCleared(16, 16, &bitmap));
    for (uint32_t index = 0; index < 16 * 8; ++index)
        bitmap->pixels[index] = 0xFF000000u;  // the top half opaque black, the rest clear
    // A hot spot outside the image is kept inside it (the server would refuse it); no image still
    // gives a cursor record, which shows the parent's cursor. Nothing leaks either way.
    for (auto [x, y] : {std::pair<int16_t, int16_t>{3, 4}, {40, -2}}) {
        ZRCursor* cursor = ZRscreen->CreateCursor(bitmap, x, y);
        ASSERT_NE(cursor, nullptr);
        ZRscreen->SetCursor(stack->GetWindow(), cursor);
        ZRscreen->SetCursor(stack->GetWindow(), nullptr);
        ZRscreen->FreeCursor(cursor);
    }
    ZRImageBitmapFree(bitmap);
    ZRCursor* none = ZRscreen->CreateCursor(nullptr, 0, 0);
    ASSERT_NE(none, nullptr);
    ZRscreen->SetCursor(stack->GetWindow(), none);
    ZRscreen->FreeCursor(none);
}

// Last, as it opens a second connection to the display, which takes the wait's watch with it.
TEST_F(X11Screen, DisplaysComeFromTheServerWithTheirWorkingAreaAndDotsPerInch)
{
    ZRDisplayInfo* displays = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(ZRscreen->ListDisplays(true, &displays, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(displays[0].index, 0u);
    EXPECT_EQ(displays[0].viewport, (ZRRectangle{0, 0, 1280, 800}));
    EXPECT_EQ(displays[0].workarea, (ZRRectangle{0, 0, 1280, 800}));
    EXPECT_FLOAT_EQ(displays[0].pixelScale, 1.0f);
    ZRMemoryDeallocate(displays);
    EXPECT_EQ(ZRscreen->GetScreenWidth(), 1280);
    EXPECT_EQ(ZRscreen->GetScreenHeight(), 800);

    // A desktop's working area and Xft.dpi, as a desktop session would set them.
    m_x->SetWorkArea(0, 30, 1280, 770);
    m_x->SetResources("Xft.antialias:\t1\nXft.dpi:\t144\n");
    ZRHostDisplay* second = nullptr;
    ASSERT_TRUE(ZRHostDisplayOpen(m_name.c_str(), &second));
    EXPECT_DOUBLE_EQ(ZRHostDisplayGetDpi(second), 144.0);
    ZRHostMonitor monitors[2];
    ASSERT_EQ(ZRHostDisplayListMonitors(second, monitors, 2), 1u);
    m_x->ClearDesktopProperties();
    EXPECT_EQ(monitors[0].workY, 30);
    EXPECT_EQ(monitors[0].workHeight, 770u);
    ZRHostDisplayClose(second);

    // Any program may set the resources: a value no screen has counts as none, 96 dots per inch,
    // where a scale rounding to nothing would have divided every coordinate by zero.
    struct DpiCase {
        const char* resources;
        double dpi;
    };
    static constexpr DpiCase kDpiCases[] = {
        {"Xft.dpi:\t72\n", 72},    {"Xft.dpi:\t1\n", 1},      {"Xft.dpi:\t1e-300\n", 96}, {"Xft.dpi:\t0.5\n", 96},
        {"Xft.dpi:\t0\n", 96},     {"Xft.dpi:\t-144\n", 96},  {"Xft.dpi:\tnan\n", 96},    {"Xft.dpi:\tinf\n", 96},
        {"Xft.dpi:\t20000\n", 96}, {"Xft.dpi:\tlarge\n", 96},
    };
    for (const DpiCase& c : kDpiCases) {
        SCOPED_TRACE(c.resources);
        m_x->SetResources(c.resources);
        ASSERT_TRUE(ZRHostDisplayOpen(m_name.c_str(), &second));
        EXPECT_DOUBLE_EQ(ZRHostDisplayGetDpi(second), c.dpi);
        ZRHostDisplayClose(second);
    }
    m_x->ClearDesktopProperties();

    // A window of mode 5 keeps within the working area of its display, 16 pixels below its top
    // when asked to keep room for a title.
    ZRRectangle rect{1200, 0, 200, 100};
    m_screen->ConstrainWindowRect(&rect, true, kZRStackModeModal);
    EXPECT_EQ(rect, (ZRRectangle{1080, 16, 200, 100}));
}

// A desktop that sets Xft.dpi to 192 before the screen opens: the screen works at twice the
// engine's pixels, its windows and their stores are twice as large, the pointer comes back halved,
// and the displays are listed in logical pixels with their scale. With pixel scaling off the
// same display is taken pixel for pixel.
TEST_F(X11Screen, AtTwiceTheDotsPerInchWindowsAreInDevicePixelsAndTheEngineInLogicalOnes)
{
    ZRscreen = nullptr;
    m_screen.reset();
    m_x->SetResources("Xft.antialias:\t1\nXft.dpi:\t192\n");
    struct Restore {
        XClient* x;
        ~Restore()
        {
            x->ClearDesktopProperties();
            ZRSetUsePixelScaling(true);
        }
    } restore{m_x.get()};
    auto reopen = [&] {
        ZRscreen = nullptr;
        m_screen.reset();
        ZRHostDisplay* display = nullptr;
        ASSERT_TRUE(ZRHostDisplayOpen(m_name.c_str(), &display));
        m_screen = std::make_unique<ZRX11Screen>(display);
        ASSERT_TRUE(m_screen->Open());
        ZRscreen = m_screen.get();
    };
    reopen();

    EXPECT_EQ(ZRscreen->LogicalToScreenRect(ZRRectangle{10, 10, 101, 101}), (ZRRectangle{20, 20, 202, 202}));
    EXPECT_EQ(ZRscreen->ScreenToLogicalPoint(ZRPoint{301, -3}), (ZRPoint{150, -1}));
    EXPECT_EQ(ZRscreen->GetScreenWidth(), 640);
    EXPECT_EQ(ZRscreen->GetScreenHeight(), 400);
    const ZRDisplayInfo* displays = nullptr;
    ASSERT_EQ(ZRscreen->GetDisplays(false, &displays), 1u);
    EXPECT_EQ(displays[0].viewport, (ZRRectangle{0, 0, 640, 400}));
    EXPECT_FLOAT_EQ(displays[0].pixelScale, 2.0f);
    EXPECT_FLOAT_EQ(ZRscreen->GetMaxDisplayScale(), 2.0f);
    double* scales = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(ZRScreenListPixelScales(true, &scales, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_DOUBLE_EQ(scales[0], 2.0);
    ZRMemoryDeallocate(scales);
    // The screen scales; the engine's own pixel scale stays 1.
    EXPECT_FLOAT_EQ(ZRGetPixelScale(), 1.0f);

    ZRStack* stack = OpenLoggedStack("Dense", ZRRectangle{100, 100, 200, 150}, {"mouseUp"});
    WaitShown(stack);
    const uint32_t window = XWindowOf(stack);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(WaitFor([&] {
        return m_x->GetGeometry(window, &x, &y, &width, &height) && x == 200 && y == 200 && width == 400 &&
               height == 300;
    }));
    EXPECT_FLOAT_EQ(stack->GetScaleFactor(), 2.0f);
    bool fresh = false;
    ZRGContextRecord* surface = ZRscreen->GetWindowSurface(stack->GetWindow(), &fresh);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(ZRGContextGetWidth(surface), 400u);
    EXPECT_EQ(ZRGContextGetHeight(surface), 300u);
    ZRRectangle content{};
    ASSERT_TRUE(ZRscreen->GetWindowContentRect(stack->GetWindow(), &content));
    EXPECT_EQ(content, (ZRRectangle{100, 100, 200, 150}));
    // The card is drawn over every device pixel of the window, to its far corner.
    stack->RedrawAll();
    ZRscreen->Sync();
    m_x->Sync();
    EXPECT_TRUE(WaitFor([&] { return m_x->RootPixel(599, 499) == m_x->RootPixel(200, 200); }));
    ZRStackViewInstallConversions();
    m_x->Click(300, 260, 1);
    ASSERT_TRUE(WaitFor([&] { return m_log.find("mouseUp") != std::string::npos; }));
    EXPECT_EQ(ZRmousex, 50);
    EXPECT_EQ(ZRmousey, 30);
    EXPECT_EQ(ZRscreen->FindStackAtPoint(150, 120), stack);
    // Scripts read the pointer and convert points in the stack's own coordinates: the screen's
    // pointer is in logical pixels already.
    ZRdefaultstack.Assign(stack);
    ZRExecContext ctxt;
    int32_t h = 0, v = 0;
    ZRInterfaceEvalMouseH(ctxt, h);
    ZRInterfaceEvalMouseV(ctxt, v);
    EXPECT_EQ(h, 50);
    EXPECT_EQ(v, 30);
    ZRPoint global{}, local{};
    ZRInterfaceEvalGlobalLoc(ctxt, ZRPoint{50, 30}, global);
    ZRInterfaceEvalLocalLoc(ctxt, ZRPoint{150, 130}, local);
    EXPECT_EQ(global, (ZRPoint{150, 130}));
    EXPECT_EQ(local, (ZRPoint{50, 30}));
    stack->Close();
    WaitFor([] { return false; }, 3);

    // Pixel scaling off: the same display, pixel for pixel.
    ZRSetUsePixelScaling(false);
    reopen();
    EXPECT_EQ(ZRscreen->LogicalToScreenRect(ZRRectangle{10, 10, 101, 101}), (ZRRectangle{10, 10, 101, 101}));
    EXPECT_EQ(ZRscreen->GetScreenWidth(), 1280);
    ASSERT_EQ(ZRscreen->GetDisplays(false, &displays), 1u);
    EXPECT_EQ(displays[0].viewport, (ZRRectangle{0, 0, 1280, 800}));
    // A display's own scale is its dots per inch's, whether or not the screen scales by it.
    EXPECT_FLOAT_EQ(displays[0].pixelScale, 2.0f);
}

// A window the window manager maximises stays within windowBoundingRect when that starts inside
// the working area, at the stack's largest size at most; the stack follows. Where it starts
// outside, the working area alone limits it, as the window manager already does.
TEST_F(X11Screen, AMaximisedWindowStaysWithinTheWindowBoundingRect)
{
    const ZRRectangle savedBounds = ZRwindowboundingrect;
    struct Restore {
        ZRRectangle bounds;
        ~Restore() { ZRwindowboundingrect = bounds; }
    } restore{savedBounds};
    struct Case {
        const char* name;
        ZRRectangle bounds;
        uint16_t maxWidth;
        ZRRectangle expected;
    };
    const Case cases[] = {
        {"within the bounds", ZRRectangle{200, 150, 800, 550}, 65535, ZRRectangle{200, 150, 800, 550}},
        {"no wider than the stack", ZRRectangle{200, 150, 800, 550}, 300, ZRRectangle{200, 150, 300, 550}},
        {"bounds starting outside", ZRRectangle{-100, 100, 800, 550}, 65535, ZRRectangle{0, 0, 1280, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZRwindowboundingrect = c.bounds;
        ZRStack* stack = OpenLoggedStack(c.name, ZRRectangle{300, 300, 200, 150}, {});
        stack->SetSizeLimits(32, 32, c.maxWidth, 65535);
        WaitShown(stack);
        const uint32_t window = XWindowOf(stack);
        // As a window manager maximises: the states, then the whole working area.
        m_x->SetAtomsProperty(window, "_NET_WM_STATE",
                              {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
        m_x->MoveResize(window, 0, 0, 1280, 800);
        EXPECT_TRUE(WaitFor([&] { return stack->GetRect() == c.expected; }));
        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(m_x->GetGeometry(window, &x, &y, &width, &height));
        EXPECT_EQ((std::vector<int>{x, y, width, height}),
                  (std::vector<int>{c.expected.x, c.expected.y, c.expected.width, c.expected.height}));
        stack->Close();
    }
}

// The desktop's working area changing is told by the server: the displays are listed again, the
// default stack's card hears "desktopChanged", and every list holds the working areas, so that a
// dialog is kept within it whatever list it is placed by.
TEST_F(X11Screen, AChangedWorkingAreaIsListedAgainAndTheDefaultStackHearsOfIt)
{
    ZRStack* stack = OpenLoggedStack("Desk", ZRRectangle{100, 100, 200, 150}, {"desktopChanged"});
    WaitShown(stack);
    ZRdefaultstack.Assign(stack);
    const ZRDisplayInfo* displays = nullptr;
    ASSERT_EQ(ZRscreen->GetDisplays(true, &displays), 1u);
    EXPECT_EQ(displays[0].workarea, (ZRRectangle{0, 0, 1280, 800}));

    m_x->SetWorkArea(0, 30, 1280, 770);
    ASSERT_TRUE(WaitFor([&] { return m_log.find("desktopChanged") != std::string::npos; }));
    EXPECT_EQ(m_log, "desktopChanged;");
    ASSERT_EQ(ZRscreen->GetDisplays(false, &displays), 1u);
    EXPECT_EQ(displays[0].viewport, (ZRRectangle{0, 0, 1280, 800}));
    EXPECT_EQ(displays[0].workarea, (ZRRectangle{0, 30, 1280, 770}));
    ZRRectangle rect{1200, 0, 200, 100};
    m_screen->ConstrainWindowRect(&rect, false, kZRStackModeModal);
    EXPECT_EQ(rect, (ZRRectangle{1080, 30, 200, 100}));
    for (const auto& [working, expected] : {std::pair{true, "0,30,1280,800"}, std::pair{false, "0,0,1280,800"}}) {
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRInterfaceFormatScreenRects(working, true, text.Out()));
        EXPECT_EQ(ScriptHarness::Text(text.Get()), expected);
    }

    m_log.clear();
    m_x->ClearDesktopProperties();
    ASSERT_TRUE(WaitFor([&] { return m_log.find("desktopChanged") != std::string::npos; }));
    ASSERT_EQ(ZRscreen->GetDisplays(true, &displays), 1u);
    EXPECT_EQ(displays[0].workarea, (ZRRectangle{0, 0, 1280, 800}));
    ZRdefaultstack.Clear();
}
