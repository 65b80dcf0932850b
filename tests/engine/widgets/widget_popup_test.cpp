// Popup widgets opened by a widget module: the popup's size from "preferredSize" (and the error of a
// bad one), the result the popup closes with, dismissal by a press outside or by Escape, popups
// opened from inside a popup, and a hidden opener that opens nothing. A screen whose wait plays the
// user's part drives each nested loop.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/stack_fixture.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "library/simulated_input.h"
#include "library/stack_windows.h"
#include "modules/script_assembler.h"
#include "modules/script_instance.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "runtime/event_queue.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "support/script_harness.h"
#include "widget/widget_object.h"
#include "widget/widget_popup.h"
#include "widgets/extension.h"
#include "widgets/widget.h"

namespace {

constexpr const char* kImports = R"(use __builtin__
use com.quorvane.canvas
use com.quorvane.widget
import type any from __builtin__
import type string from __builtin__
import type undefined from __builtin__
import handler CanvasPointMakeWithList from com.quorvane.canvas
import handler ExecPopupAtLocationWithProperties from com.quorvane.widget
import handler ExecClosePopupWithResult from com.quorvane.widget
import handler ExecPopupMenuAtLocation from com.quorvane.widget
)";

// Opens a popup of the kind it is given at (5, 7) of itself and keeps what it answered.
const std::string kOpener = std::string("module test.opener kind 3\n") + kImports + R"(
variable mPopupKind as string
variable mProps as optional any
variable mResult as optional any
property popupKind get mPopupKind set mPopupKind public
property props get mProps set mProps public
property result get mResult public
handler Open() returns nothing public
  fetch t1, mPopupKind
  assignconst t2, 5
  assignconst t3, 7
  list t4, t2, t3
  invoke CanvasPointMakeWithList, t0, t4, t5
  fetch t6, mProps
  invoke ExecPopupAtLocationWithProperties, t0, t1, t5, t6, t7
  store t7, mResult
  return
end handler
)";

// Pops a menu of its text up at (5, 7) of itself and keeps the item chosen.
const std::string kMenuOpener = std::string("module test.menuopener kind 3\n") + kImports + R"(
variable mMenu as string
variable mChoice as optional any
property menu get mMenu set mMenu public
property result get mChoice public
handler Open() returns nothing public
  fetch t1, mMenu
  assignconst t2, 5
  assignconst t3, 7
  list t4, t2, t3
  invoke CanvasPointMakeWithList, t0, t4, t5
  invoke ExecPopupMenuAtLocation, t0, t1, t5, t6
  store t6, mChoice
  return
end handler
)";

// A popup that closes with its answer when pressed.
const std::string kPopup = std::string("module test.popup kind 3\n") + kImports + R"(
variable mSize as optional any
variable mAnswer as optional any
property preferredSize get mSize set mSize public
property answer get mAnswer set mAnswer public
handler OnCreate() returns nothing public
  assignconst t1, "popped"
  store t1, mAnswer
  return
end handler
handler OnMouseDown() returns nothing public
  fetch t1, mAnswer
  invoke ExecClosePopupWithResult, t0, t1
  return
end handler
)";

// A popup that, when clicked, opens a "test.popup" from itself and closes with its answer.
const std::string kNester = std::string("module test.nester kind 3\n") + kImports + R"(
handler OnMouseUp() returns nothing public
  assignconst t1, "test.popup"
  assignconst t2, 0
  list t3, t2, t2
  invoke CanvasPointMakeWithList, t0, t3, t4
  array t5
  invoke ExecPopupAtLocationWithProperties, t0, t1, t4, t5, t6
  invoke ExecClosePopupWithResult, t0, t6
  return
end handler
)";

// A popup that, when clicked, opens a "test.popup" from itself, or pops a menu up, and stays open.
const std::string kKeeper = std::string("module test.keeper kind 3\n") + kImports + R"(
handler OnMouseUp() returns nothing public
  assignconst t1, "test.popup"
  assignconst t2, 0
  list t3, t2, t2
  invoke CanvasPointMakeWithList, t0, t3, t4
  array t5
  invoke ExecPopupAtLocationWithProperties, t0, t1, t4, t5, t6
  return
end handler
)";
const std::string kMenuKeeper = std::string("module test.menukeeper kind 3\n") + kImports + R"(
handler OnMouseUp() returns nothing public
  assignconst t1, "One"
  assignconst t2, 0
  list t3, t2, t2
  invoke CanvasPointMakeWithList, t0, t3, t4
  invoke ExecPopupMenuAtLocation, t0, t1, t4, t6
  return
end handler
)";

ZRAutoRef<ZRDataRef> Container(const std::string& text)
{
    ZRScriptAssembler assembler(false);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(assembler.Assemble(text, &bytes, &error)) << error;
    ZRAutoRef<ZRDataRef> data;
    EXPECT_TRUE(ZRDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
    return data;
}

// One display; each wait runs the user's next step, and with no step left the user gives up (the
// engine quits) so that no loop can hang.
class UserScreen : public OneDisplayScreen {
public:
    bool Wait(double, bool, bool) override
    {
        if (m_next >= m_steps.size()) {
            ZRquit = true;
            return true;
        }
        m_steps[m_next++]();
        return false;
    }
    void Play(std::vector<std::function<void()>> steps)
    {
        m_steps = std::move(steps);
        m_next = 0;
    }
    size_t Played() const { return m_next; }

private:
    std::vector<std::function<void()>> m_steps;
    size_t m_next = 0;
};

ZRAutoRef<ZRValueRef> Number(double value)
{
    ZRAutoRef<ZRNumberRef> number;
    EXPECT_TRUE(ZRNumberCreateWithReal(value, number.Out()));
    return ZRAutoRef<ZRValueRef>(number.Take());
}

// A module list of the values.
ZRAutoRef<ZRValueRef> List(std::vector<ZRValueRef> values)
{
    ZRAutoRef<ZRProperListRef> list;
    EXPECT_TRUE(ZRProperListCreate(values.data(), uint32_t(values.size()), list.Out()));
    return ZRAutoRef<ZRValueRef>(list.Take());
}

class WidgetPopupTest : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ZREventQueueInitialize();
        m_screen = std::make_unique<UserScreen>();
        ZRscreen = m_screen.get();
        ASSERT_TRUE(ZRExtensionsInitialize());
        ZRExecContext ctxt(nullptr, nullptr, nullptr);
        for (const std::string* text : {&kOpener, &kPopup, &kNester, &kMenuOpener, &kKeeper, &kMenuKeeper}) {
            ZRExtensionLoadFromData(ctxt, Container(*text).Get(), nullptr);
            ASSERT_FALSE(ZRErrorIsPending());
        }
        ZRtool = 1;  // browse
        m_stack = NewMainStack("Main", 1);
        m_stack->SetRect(ZRRectangle{100, 50, 400, 300});
        ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
        m_opener = ZRWidgetCreateOnOwner(m_stack->GetCurrentCard(), ZRNAME("test.opener"), false);
        ASSERT_NE(m_opener, nullptr);
        m_opener->SetRect(ZRRectangle{20, 30, 50, 50});
    }
    void TearDown() override
    {
        ZRExtensionsFinalize();
        EXPECT_FALSE(ZRErrorIsPending());
        ZRErrorReset();
        // The popups painted their widgets, and painting made the default font.
        ZRFontFreePlatformFonts();
        ZRscreen = nullptr;
        m_screen.reset();
        ZREventQueueFinalize();
        ZRquit = false;
        ZRErrorListClear(&ZRexecerrors);
        StackTest::TearDown();
    }

    ZRWidgetBase* Root() const { return ZRWidgetFromValue(m_opener->GetRootWidget()); }
    void SetOpener(const char* name, ZRValueRef value)
    {
        ASSERT_TRUE(ZRScriptSetPropertyOfInstance(Root()->GetInstance(), ZRNAME(name), value));
    }
    std::string Result() const
    {
        ZRAutoRef<ZRValueRef> value;
        if (!ZRScriptGetPropertyOfInstance(Root()->GetInstance(), ZRNAME("result"), value.Out())) {
            ZRErrorReset();
            return "(error)";
        }
        if (ZRValueGetTypeCode(value.Get()) == kZRValueTypeCodeNull)
            return "(null)";
        // A list given as a property comes back in its script form, an array keyed 1, 2 ...
        if (ZRValueGetTypeCode(value.Get()) == kZRValueTypeCodeArray) {
            auto array = static_cast<ZRArrayRef>(value.Get());
            std::string text = "[";
            for (uint32_t i = 1; i <= ZRArrayGetCount(array); ++i) {
                ZRValueRef element = nullptr;
                ZRArrayFetchValueAtIndex(array, int32_t(i), &element);
                text += (i == 1 ? "" : ",") + ScriptHarness::Text(element);
            }
            return text + "]";
        }
        return ScriptHarness::Text(value.Get());
    }
    // Opens a popup of the kind with the properties (an array of name and value pairs).
    void Open(const char* kind, std::vector<std::pair<const char*, ZRValueRef>> properties)
    {
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString(kind, text.Out()));
        SetOpener("popupKind", text.Get());
        ZRAutoRef<ZRArrayRef> array;
        ASSERT_TRUE(ZRArrayCreateMutable(array.Out()));
        for (const auto& [name, value] : properties)
            ASSERT_TRUE(ZRArrayStoreValue(array.Get(), false, ZRNAME(name), value));
        SetOpener("props", array.Get());
        Root()->DispatchHandler("Open", nullptr, 0, nullptr);
    }

    // The innermost popup's stack, while one is open.
    static ZRStack* PopupStack()
    {
        ZRWidget* widget = ZRWidgetCurrentPopupWidget();
        return widget != nullptr ? dynamic_cast<ZRStack*>(widget->GetStack().Get()) : nullptr;
    }
    // The user presses and releases at the point of the popup's window, or of the main stack's.
    static void PressAt(ZRStack* over, int16_t x, int16_t y)
    {
        ZRObject* owner = ZRdispatcher->GetMenuOwner();
        ASSERT_NE(owner, nullptr);
        ZRmousestack.Assign(over);
        ZRmousex = x;
        ZRmousey = y;
        owner->MouseMove(x, y);
        const ZRObjectHandle kept(owner);
        owner->MouseDown(1);
        if (kept.IsValid())
            owner->MouseUp(1, false);
    }

    std::unique_ptr<UserScreen> m_screen;
    ZRStack* m_stack = nullptr;
    ZRWidget* m_opener = nullptr;
};

// The size comes from "preferredSize"; the popup sits at the opener's point on the screen, and a
// press on it gives back the answer, an array value as it is.
TEST_F(WidgetPopupTest, APressOnThePopupAnswersWhatItClosesWith)
{
    ZRRectangle seen{};
    bool owned = false;
    m_screen->Play({[&] {
        ZRStack* popup = PopupStack();
        ASSERT_NE(popup, nullptr);
        seen = popup->GetRect();
        owned = ZRdispatcher->GetMenuOwner() == popup && popup->GetMode() == kZRStackModePopup;
        PressAt(popup, 50, 50);
    }});
    Open("test.popup", {{"preferredSize", List({Number(200).Get(), Number(100).Get()}).Get()},
                        {"answer", List({Number(7).Get(), Number(8).Get()}).Get()}});
    EXPECT_EQ(m_screen->Played(), 1u);
    // The opener's point (5, 7) lies at (25, 37) of the card, in a stack at (100, 50).
    EXPECT_EQ(seen, (ZRRectangle{125, 87, 200, 100}));
    EXPECT_TRUE(owned);
    EXPECT_EQ(Result(), "[7,8]");
    EXPECT_EQ(ZRWidgetCurrentPopupWidget(), nullptr);
    EXPECT_EQ(ZRdispatcher->GetMenuOwner(), nullptr);
    EXPECT_FALSE(ZRquit);
}

// A press outside the popup's widget, or Escape, dismisses it: the opener gets the null value.
TEST_F(WidgetPopupTest, APressOutsideOrEscapeDismissesThePopup)
{
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"a press on another stack", [this] { PressAt(m_stack, 300, 250); }},
        {"a press on the popup beside its widget", [] { PressAt(PopupStack(), 150, 10); }},
        {"Escape",
         [] {
             ZRAutoRef<ZRStringRef> text;
             ASSERT_TRUE(ZRStringCreateWithCString("", text.Out()));
             ZRdispatcher->GetMenuOwner()->KeyDown(text.Get(), 0xFF1B);
         }},
    };
    for (const auto& [name, way] : ways) {
        SCOPED_TRACE(name);
        m_screen->Play({[&way] {
            // Beside the widget: the widget is 100 wide and its stack 200.
            if (ZRWidget* widget = ZRWidgetCurrentPopupWidget())
                widget->SetRect(ZRRectangle{0, 0, 100, 100});
            way();
        }});
        Open("test.popup", {{"preferredSize", List({Number(200).Get(), Number(100).Get()}).Get()}});
        EXPECT_EQ(m_screen->Played(), 1u);
        EXPECT_EQ(Result(), "(null)");
        EXPECT_EQ(ZRWidgetCurrentPopupWidget(), nullptr);
        EXPECT_FALSE(ZRquit);
    }
}

// The script's command opens the popup at a point of the target's stack on the screen: an answer
// clears the result (and goes into "it"); dismissed, the result is "Cancel".
TEST_F(WidgetPopupTest, ThePopupWidgetCommandOpensAtTheTargetsPoint)
{
    ZRRectangle seen{};
    m_screen->Play({[&] {
                        ZRStack* popup = PopupStack();
                        ASSERT_NE(popup, nullptr);
                        seen = popup->GetRect();
                        PressAt(popup, 10, 10);
                    },
                    [this] { PressAt(m_stack, 300, 250); }});
    ZRtarget.Assign(m_stack);
    ZRAutoRef<ZRStringRef> kind, answer;
    ASSERT_TRUE(ZRStringCreateWithCString("test.popup", kind.Out()));
    ASSERT_TRUE(ZRStringCreateWithCString("picked", answer.Out()));
    ZRAutoRef<ZRArrayRef> properties;
    ASSERT_TRUE(ZRArrayCreateMutable(properties.Out()));
    ASSERT_TRUE(ZRArrayStoreValue(properties.Get(), false, ZRNAME("answer"), answer.Get()));
    const ZRPoint point{5, 7};
    ASSERT_TRUE(ZRExecVariablesInitialize());
    std::vector<std::string> results;
    for (int round = 0; round < 2; ++round) {
        ZRExecContext ctxt(nullptr, nullptr, nullptr);
        ZRExecContextSetResultToCString(&ctxt, "before");
        ZRInterfaceExecPopupWidget(ctxt, kind.Get(), &point, properties.Get());
        EXPECT_FALSE(ZRErrorIsPending());
        results.push_back(ScriptHarness::Text(ZRresult->GetValueRef()));
    }
    ZRtarget.Clear();
    ZRExecVariablesFinalize();
    EXPECT_EQ(m_screen->Played(), 2u);
    // The point (5, 7) of a stack at (100, 50).
    EXPECT_EQ(seen.x, 105);
    EXPECT_EQ(seen.y, 57);
    EXPECT_EQ(results, (std::vector<std::string>{"", "Cancel"}));
    EXPECT_EQ(ZRWidgetCurrentPopupWidget(), nullptr);
}

// A popup opened from a popup's widget is the current one until it closes; the outer one stays
// open meanwhile and then gets the inner one's answer.
TEST_F(WidgetPopupTest, PopupsNest)
{
    ZRWidget* outer = nullptr;
    bool outerOpenWhileInner = false;
    m_screen->Play({[&] {
                        outer = ZRWidgetCurrentPopupWidget();
                        PressAt(PopupStack(), 10, 10);
                    },
                    [&] {
                        ZRWidget* inner = ZRWidgetCurrentPopupWidget();
                        ASSERT_NE(inner, nullptr);
                        EXPECT_NE(inner, outer);
                        outerOpenWhileInner = dynamic_cast<ZRStack*>(outer->GetStack().Get())->IsOpenInWindow();
                        PressAt(PopupStack(), 10, 10);
                    }});
    Open("test.nester", {{"preferredSize", List({Number(50).Get(), Number(50).Get()}).Get()}});
    EXPECT_EQ(m_screen->Played(), 2u);
    EXPECT_TRUE(outerOpenWhileInner);
    EXPECT_FALSE(ZRquit);
    EXPECT_EQ(Result(), "popped");
    EXPECT_EQ(ZRWidgetCurrentPopupWidget(), nullptr);
}

// When a popup or a menu opened from a popup closes, the popup under it holds the pointer and keys
// again: a press outside it, or Escape, dismisses it.
TEST_F(WidgetPopupTest, ThePopupUnderAClosedOneHoldsThePointerAgain)
{
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"a press on another stack", [this] { PressAt(m_stack, 300, 250); }},
        {"Escape",
         [] {
             ZRObject* owner = ZRdispatcher->GetMenuOwner();
             ASSERT_NE(owner, nullptr);
             owner->KeyDown(kZREmptyString, 0xFF1B);
         }},
    };
    for (const char* kind : {"test.keeper", "test.menukeeper"}) {
        for (const auto& [name, way] : ways) {
            SCOPED_TRACE(std::string(kind) + ", " + name);
            ZRStack* outer = nullptr;
            m_screen->Play({[&] {
                                outer = PopupStack();
                                PressAt(outer, 10, 10);
                            },
                            // The inner popup closes with its answer; the menu, which opens at
                            // the popup's corner, closes by a press on its one item.
                            [] { PressAt(PopupStack(), 10, 10); },
                            [&] {
                                EXPECT_EQ(PopupStack(), outer);
                                EXPECT_EQ(ZRdispatcher->GetMenuOwner(), outer);
                                way();
                            }});
            Open(kind, {{"preferredSize", List({Number(50).Get(), Number(50).Get()}).Get()}});
            EXPECT_EQ(m_screen->Played(), 3u);
            EXPECT_FALSE(ZRquit);
            EXPECT_EQ(Result(), "(null)");
            EXPECT_EQ(ZRWidgetCurrentPopupWidget(), nullptr);
            EXPECT_EQ(ZRdispatcher->GetMenuOwner(), nullptr);
            ZRquit = false;
        }
    }
}

// A script's click and typing reach the open popup as the user's would: a click where the popup lies
// on the screen presses its widget, a click elsewhere dismisses it, and Escape typed dismisses it.
TEST_F(WidgetPopupTest, SimulatedInputReachesTheOpenPopup)
{
    struct Case {
        const char* name;
        std::function<void(ZRExecContext&)> act;
        const char* result;
    };
    const Case cases[] = {
        // The popup lies at (125, 87) on the screen, that is at (25, 37) of the main stack.
        {"a click on its widget",
         [](ZRExecContext& ctxt) {
             ZRInterfaceExecClick(ctxt, 1, ZRPoint{75, 87}, 0);
         },
         "popped"},
        {"a click beside it",
         [](ZRExecContext& ctxt) {
             ZRInterfaceExecClick(ctxt, 1, ZRPoint{300, 250}, 0);
         },
         "(null)"},
        {"Escape typed",
         [](ZRExecContext& ctxt) {
             ZRAutoRef<ZRStringRef> escape;
             ASSERT_TRUE(ZRStringCreateWithCString("\x1b", escape.Out()));
             ZRInterfaceExecType(ctxt, escape.Get(), 0);
         },
         "(null)"},
    };
    ZRdefaultstack.Assign(m_stack);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        bool failed = true;
        // The click and the typing wait between their events: the user does nothing meanwhile.
        m_screen->Play({[&] {
                            ZRExecContext ctxt(nullptr, nullptr, nullptr);
                            each.act(ctxt);
                            failed = ctxt.GetStatus() == kZRExecStatusError;
                        },
                        [] {}});
        Open("test.popup", {{"preferredSize", List({Number(200).Get(), Number(100).Get()}).Get()}});
        EXPECT_EQ(m_screen->Played(), 2u);
        EXPECT_FALSE(failed);
        EXPECT_EQ(Result(), each.result);
        EXPECT_EQ(ZRWidgetCurrentPopupWidget(), nullptr);
        EXPECT_FALSE(ZRquit);
    }
}

// A size that is not two numbers fails the popup before it shows; an opener whose stack is hidden
// opens nothing.
TEST_F(WidgetPopupTest, ABadSizeOrAHiddenOpenerShowsNothing)
{
    m_screen->Play({});
    ZRAutoRef<ZRArrayRef> properties;
    ASSERT_TRUE(ZRArrayCreateMutable(properties.Out()));
    ASSERT_TRUE(ZRArrayStoreValue(properties.Get(), false, ZRNAME("preferredSize"), List({Number(200).Get()}).Get()));
    ZRValueRef result = nullptr;
    EXPECT_FALSE(ZRWidgetPopupOpen(ZRNAME("test.popup"), ZRPoint{0, 0}, properties.Get(), &result));
    EXPECT_EQ(result, nullptr);
    ZRAutoRef<ZRErrorRef> error;
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(ScriptHarness::Text(ZRErrorGetMessage(error.Get())), "Size must be a list of two numbers");
    EXPECT_EQ(m_screen->Played(), 0u);
    EXPECT_FALSE(ZRquit);
    EXPECT_EQ(ZRWidgetCurrentPopupWidget(), nullptr);
    EXPECT_EQ(ZRdispatcher->GetMenuOwner(), nullptr);

    m_stack->SetFlag(false, kZRObjectFlagVisible);
    Open("test.popup", {});
    EXPECT_EQ(m_screen->Played(), 0u);
    EXPECT_FALSE(ZRquit);
    EXPECT_EQ(Result(), "(null)");
}

}  // namespace

// A popup menu opens at the widget's point on a button of its own that nobody sees; the item the
// user picks is the answer, and a menu dismissed answers nothing. The button goes with the menu.
TEST_F(WidgetPopupTest, APopupMenuAnswersThePickedItem)
{
    ZRWidget* opener = ZRWidgetCreateOnOwner(m_stack->GetCurrentCard(), ZRNAME("test.menuopener"), false);
    ASSERT_NE(opener, nullptr);
    opener->SetRect(ZRRectangle{20, 30, 50, 50});
    ZRWidgetBase* root = ZRWidgetFromValue(opener->GetRootWidget());
    ZRAutoRef<ZRStringRef> menu;
    ASSERT_TRUE(ZRStringCreateWithCString("One\nTwo\n(Three", menu.Out()));
    ASSERT_TRUE(ZRScriptSetPropertyOfInstance(root->GetInstance(), ZRNAME("menu"), menu.Get()));
    const uint32_t controls = [this] {
        uint32_t count = 0;
        m_stack->GetCurrentCard()->CountChildren(kZRObjectTypeAnyControl, kZRObjectTypeNone, nullptr, &count, false);
        return count;
    }();
    struct Case {
        const char* name;
        std::function<void()> user;
        const char* result;
    };
    // The menu opens at (125, 87) on the screen, (25, 37) of the main stack; its items are 20
    // pixels high from 2 inside it.
    const Case cases[] = {
        {"a press on the second item", [] { PressAt(dynamic_cast<ZRStack*>(ZRdefaultstack.Get()), 30, 67); }, "Two"},
        {"a press on a disabled item, then Escape",
         [] {
             PressAt(dynamic_cast<ZRStack*>(ZRdefaultstack.Get()), 30, 87);
             ZRObject* owner = ZRdispatcher->GetMenuOwner();
             ASSERT_NE(owner, nullptr);
             owner->KeyDown(kZREmptyString, 0xFF1B);
         },
         "(null)"},
        {"a press outside", [] { PressAt(dynamic_cast<ZRStack*>(ZRdefaultstack.Get()), 300, 250); }, "(null)"},
    };
    ZRdefaultstack.Assign(m_stack);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        m_screen->Play({each.user});
        root->DispatchHandler("Open", nullptr, 0, nullptr);
        EXPECT_EQ(m_screen->Played(), 1u);
        EXPECT_FALSE(ZRquit);
        ZRAutoRef<ZRValueRef> value;
        ASSERT_TRUE(ZRScriptGetPropertyOfInstance(root->GetInstance(), ZRNAME("result"), value.Out()));
        EXPECT_EQ(ZRValueGetTypeCode(value.Get()) == kZRValueTypeCodeNull ? "(null)" : ScriptHarness::Text(value.Get()),
                  each.result);
        EXPECT_EQ(ZRdispatcher->GetMenuOwner(), nullptr);
        uint32_t after = 0;
        m_stack->GetCurrentCard()->CountChildren(kZRObjectTypeAnyControl, kZRObjectTypeNone, nullptr, &after, false);
        EXPECT_EQ(after, controls);
    }
    ZRdefaultstack.Clear();
}
