// Widget controls bound to widget modules assembled here: the record (the same bytes after a
// read, nothing before version 8000, a placeholder keeping an unknown kind and its state), the
// module's properties through the control (with the script error of a value that does not
// convert), the child tree's placing rules, and pointer events routed to child widgets (passing
// to the owner, enter and leave, a press that holds the pointer, click counting).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/stack_file_fixture.h"
#include "exec/exec_context.h"
#include "exec/exec_value.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "modules/script_assembler.h"
#include "modules/script_instance.h"
#include "modules/script_module.h"
#include "exec/error_list.h"
#include "runtime/globals.h"
#include "storage/io_primitives.h"
#include "support/script_harness.h"
#include "storage/value_serialiser.h"
#include "widget/widget_event_manager.h"
#include "widget/widget_object.h"
#include "widgets/extension.h"
#include "widgets/widget.h"

namespace {

// The module runtime is started for the whole program by the extension tests' environment.

// Every handler the engine calls adds its name to the history; the state is a list of the count.
constexpr const char* kCommon = R"(use __builtin__
use com.quorvane.arithmetic
use com.quorvane.string
use com.quorvane.list
use com.quorvane.canvas
use com.quorvane.widget
import type any from __builtin__
import type undefined from __builtin__
import type number from __builtin__
import type string from __builtin__
import type list from __builtin__
import handler EvalNumberPlusNumber from com.quorvane.arithmetic
import handler EvalNumberFormattedAsString from com.quorvane.arithmetic
import handler EvalConcatenateWithSpace from com.quorvane.string
import handler FetchElementOf from com.quorvane.list
import handler CanvasRectangleMakeWithList from com.quorvane.canvas
import handler EvalANewWidget from com.quorvane.widget
import handler ExecPlaceWidget from com.quorvane.widget
import handler SetRectangleOfWidget from com.quorvane.widget
import handler GetClickCount from com.quorvane.widget
import handler ExecUnplaceWidget from com.quorvane.widget
import handler EvalTheTarget from com.quorvane.widget
import handler PostToOwner from com.quorvane.widget
variable mCount as number
variable mClicks as number
variable mHistory as string
property count get mCount set mCount public
property clicks get mClicks public
property history get mHistory public
handler Note(in pWhat as string) returns nothing
  fetch t1, mHistory
  invoke EvalConcatenateWithSpace, t0, t1, pWhat, t2
  store t2, mHistory
  return
end handler
handler OnLoad(in pState as any) returns nothing public
  assignconst t1, 1
  invoke FetchElementOf, t0, t1, pState, t2
  store t2, mCount
  assignconst t1, "load"
  invoke Note, t0, t1
  return
end handler
handler OnSave(out rState as any) returns nothing public
  fetch t1, mCount
  list t2, t1
  assign rState, t2
  return
end handler
handler OnMouseEnter() returns nothing public
  assignconst t1, "enter"
  invoke Note, t0, t1
  return
end handler
handler OnMouseLeave() returns nothing public
  assignconst t1, "leave"
  invoke Note, t0, t1
  return
end handler
handler OnMouseUp() returns nothing public
  assignconst t1, "up"
  invoke Note, t0, t1
  return
end handler
)";

// A child without "OnMouseDown" or "OnClick": those pass to its owner.
const std::string kChild = std::string("module test.child kind 3\n") + kCommon;

// Makes a widget of the kind into mChild and places it at (10, 10, 30, 30).
std::string PlaceChild(const std::string& kind)
{
    return R"(  assignconst t1, ")" + kind + R"("
  invoke EvalANewWidget, t0, t1, t2
  store t2, mChild
  assignconst t3, 10
  assignconst t4, 30
  list t5, t3, t3, t4, t4
  invoke CanvasRectangleMakeWithList, t0, t5, t6
  invoke SetRectangleOfWidget, t0, t6, t2
  invoke ExecPlaceWidget, t0, t2
)";
}

const std::string kPlaceChild = PlaceChild("test.child");

// The owner places one child at (10, 10, 30, 30) as it is made.
const std::string kOwner = std::string("module test.owner kind 3\n") + kCommon + R"(
variable mChild as optional any
property child get mChild public
handler OnCreate() returns nothing public
  assignconst t1, "create"
  invoke Note, t0, t1
)" + kPlaceChild + R"(  return
end handler
handler OnMouseDown() returns nothing public
  assignconst t1, "down"
  invoke Note, t0, t1
  assignconst t1, false
  invoke GetClickCount, t0, t1, t2
  store t2, mClicks
  return
end handler
handler OnClick() returns nothing public
  assignconst t1, "click"
  invoke Note, t0, t1
  return
end handler
)";

// A child that takes every pointer event itself.
const std::string kProbe = std::string("module test.probe kind 3\n") + kCommon + R"(
handler OnMouseDown() returns nothing public
  assignconst t1, "down"
  invoke Note, t0, t1
  return
end handler
handler OnClick() returns nothing public
  assignconst t1, "click"
  invoke Note, t0, t1
  return
end handler
handler OnMouseCancel() returns nothing public
  assignconst t1, "cancel"
  invoke Note, t0, t1
  return
end handler
handler OnMouseScroll(in pX as number, in pY as number) returns nothing public
  invoke EvalNumberFormattedAsString, t0, pX, t1
  invoke Note, t0, t1
  invoke EvalNumberFormattedAsString, t0, pY, t1
  invoke Note, t0, t1
  return
end handler
)";

// An owner with two probes side by side: (10, 10, 30, 30) and (50, 10, 30, 30).
const std::string kPair = std::string("module test.pair kind 3\n") + kCommon + R"(
handler Place(in pLeft as number, in pRight as number) returns nothing
  assignconst t1, "test.probe"
  invoke EvalANewWidget, t0, t1, t2
  assignconst t3, 10
  assignconst t4, 40
  list t5, pLeft, t3, pRight, t4
  invoke CanvasRectangleMakeWithList, t0, t5, t6
  invoke SetRectangleOfWidget, t0, t6, t2
  invoke ExecPlaceWidget, t0, t2
  return
end handler
handler OnCreate() returns nothing public
  assignconst t1, 10
  assignconst t2, 40
  invoke Place, t0, t1, t2
  assignconst t1, 50
  assignconst t2, 80
  invoke Place, t0, t1, t2
  return
end handler
handler OnMouseCancel() returns nothing public
  assignconst t1, "cancel"
  invoke Note, t0, t1
  return
end handler
handler OnGeometryChanged() returns nothing public
  assignconst t1, "geometry"
  invoke Note, t0, t1
  return
end handler
)";

// An owner that, hearing its child's press, lets the child go before it asks which widget the press
// came from.
const std::string kDropper = std::string("module test.dropper kind 3\n") + kCommon + R"(
variable mChild as optional any
variable mTarget as optional any
property target get mTarget public
handler OnCreate() returns nothing public
)" + kPlaceChild + R"(  return
end handler
handler OnMouseDown() returns nothing public
  fetch t1, mChild
  invoke ExecUnplaceWidget, t0, t1
  assignconst t1, null
  store t1, mChild
  invoke EvalTheTarget, t0, t2
  store t2, mTarget
  return
end handler
)";

// A child that, asked to, has its owner drop it, then goes on in its own handler, about itself.
const std::string kLeaver = std::string("module test.leaver kind 3\n") + kCommon + R"(
import handler GetMyWidth from com.quorvane.widget
handler OnPing() returns nothing public
  assignconst t1, "Drop"
  list t2
  invoke PostToOwner, t0, t1, t2
  invoke GetMyWidth, t0, t3
  invoke EvalNumberFormattedAsString, t0, t3, t1
  invoke Note, t0, t1
  return
end handler
)";

// An owner that, told to, unplaces its "test.leaver" child and forgets it.
const std::string kLetGo = std::string("module test.letgo kind 3\n") + kCommon + R"(
variable mChild as optional any
handler OnCreate() returns nothing public
)" + PlaceChild("test.leaver") +
                           R"(  return
end handler
handler OnDrop() returns nothing public
  fetch t1, mChild
  invoke ExecUnplaceWidget, t0, t1
  assignconst t1, null
  store t1, mChild
  assignconst t1, "dropped"
  invoke Note, t0, t1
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

ZRAutoRef<ZRValueRef> Number(double value)
{
    ZRAutoRef<ZRNumberRef> number;
    EXPECT_TRUE(ZRNumberCreateWithReal(value, number.Out()));
    return ZRAutoRef<ZRValueRef>(number.Take());
}

class WidgetTest : public StackFileTest {
protected:
    void SetUp() override
    {
        StackFileTest::SetUp();
        ASSERT_TRUE(ZRExtensionsInitialize());
        ZRExecContext ctxt(nullptr, nullptr, nullptr);
        for (const std::string* text : {&kChild, &kOwner, &kProbe, &kPair, &kDropper, &kLeaver, &kLetGo}) {
            ZRExtensionLoadFromData(ctxt, Container(*text).Get(), nullptr);
            ASSERT_FALSE(ZRErrorIsPending());
        }
    }
    void TearDown() override
    {
        ZRExtensionsFinalize();
        EXPECT_FALSE(ZRErrorIsPending());
        StackFileTest::TearDown();
    }

    // A module property of the widget's root (or of the given widget value) as text.
    static std::string Property(ZRValueRef widget, const char* name)
    {
        ZRWidgetBase* base = ZRWidgetFromValue(widget);
        if (base == nullptr)
            return "(unbound)";
        ZRAutoRef<ZRValueRef> value;
        if (!ZRScriptGetPropertyOfInstance(base->GetInstance(), ZRNAME(name), value.Out())) {
            ZRErrorReset();
            return "(error)";
        }
        return ScriptHarness::Text(value.Get());
    }
    static ZRValueRef Child(ZRWidget& widget)
    {
        ZRWidgetBase* root = ZRWidgetFromValue(widget.GetRootWidget());
        return root != nullptr && !root->GetChildren().empty() ? root->GetChildren().front() : nullptr;
    }

    // The first code of the execution errors, or 0; the list is emptied.
    static int TakeFirstErrorCode()
    {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
        ZRErrorListClear(&ZRexecerrors);
        std::string lines = ScriptHarness::Text(text.Get());
        return lines.empty() ? 0 : std::stoi(lines);
    }
};

TEST_F(WidgetTest, RecordReadsBackToTheSameBytes)
{
    ZRWidget widget;
    widget.SetNameFromCString("W");
    ASSERT_TRUE(widget.Bind(ZRNAME("test.owner"), nullptr));
    ZRWidgetBase* root = ZRWidgetFromValue(widget.GetRootWidget());
    ASSERT_TRUE(ZRScriptSetPropertyOfInstance(root->GetInstance(), ZRNAME("count"), Number(7).Get()));

    const std::vector<uint8_t> record = SavedRecord(widget, 8100);
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record.front(), kZRObjectRecordWidget);
    // Older files leave the widget out.
    EXPECT_TRUE(SavedRecord(widget, 7000).empty());

    ZRWidget read;
    ASSERT_EQ(LoadedRecord(read, record, 8100), kZRIOStatusNormal);
    ASSERT_TRUE(read.IsBound());
    EXPECT_EQ(Property(read.GetRootWidget(), "count"), "7");
    EXPECT_EQ(Property(read.GetRootWidget(), "history"), " create load");
    EXPECT_EQ(SavedRecord(read, 8100), record);
}

// A kind that is not loaded leaves a placeholder that keeps the kind and the state as they were
// read; a widget stored with the null value as its state is not loaded.
TEST_F(WidgetTest, PlaceholdersKeepTheirKindAndState)
{
    ZRWidget widget;
    ASSERT_TRUE(widget.Bind(ZRNAME("test.owner"), nullptr));
    std::vector<uint8_t> record = SavedRecord(widget, 8100);
    const std::string owner = "test.owner";
    auto at = std::search(record.begin(), record.end(), owner.begin(), owner.end());
    ASSERT_NE(at, record.end());
    // Same length, so the compact count before the name still fits.
    const std::string missing = "test.ghost";
    std::copy(missing.begin(), missing.end(), at);

    ZRWidget placeholder;
    ASSERT_EQ(LoadedRecord(placeholder, record, 8100), kZRIOStatusNormal);
    EXPECT_FALSE(placeholder.IsBound());
    EXPECT_EQ(ScriptHarness::Text(placeholder.GetKind()), "test.ghost");
    EXPECT_EQ(SavedRecord(placeholder, 8100), record);
    EXPECT_FALSE(placeholder.HitTest(5, 5));

    ZRWidget fresh;
    ASSERT_TRUE(fresh.Bind(ZRNAME("test.child"), nullptr));
    ZRWidgetBase* root = ZRWidgetFromValue(fresh.GetRootWidget());
    // A child module whose state is the null value: its record loads without "OnLoad".
    ASSERT_TRUE(ZRScriptSetPropertyOfInstance(root->GetInstance(), ZRNAME("count"), Number(3).Get()));
    std::vector<uint8_t> nullState = Written([&](ZRIOHandle* handle) {
        ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordWidget, handle);
        if (status == kZRIOStatusNormal)
            status = fresh.ZRControl::Save(handle, 0, false, 8100);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteName(ZRNAME("test.child"), handle, true, 0);
        if (status == kZRIOStatusNormal)
            status = ZRIOWriteValue(kZRNull, handle);
        if (status == kZRIOStatusNormal)
            status = fresh.SaveCustomPropertySets(handle, 8100);
        return status;
    });
    ZRWidget loaded;
    ASSERT_EQ(LoadedRecord(loaded, nullState, 8100), kZRIOStatusNormal);
    ASSERT_TRUE(loaded.IsBound());
    EXPECT_EQ(Property(loaded.GetRootWidget(), "history"), "");
}

TEST_F(WidgetTest, ModulePropertiesConvertOrRaiseTheScriptError)
{
    ZRWidget widget;
    ASSERT_TRUE(widget.Bind(ZRNAME("test.owner"), nullptr));
    ZRExecContext ctxt(&widget, nullptr, nullptr);
    struct Case {
        const char* value;
        std::vector<int> errors;
        const char* count;
    };
    for (const Case& c : {Case{"12", {}, "12"}, Case{"many", {453}, "12"}, Case{"2.5", {}, "2.5"}}) {
        SCOPED_TRACE(c.value);
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString(c.value, text.Out()));
        ZRExecValue value;
        ZRExecValueSetWithValueRef(value, text.Take());
        ctxt.SetStatus(kZRExecStatusNormal);
        EXPECT_EQ(widget.SetCustomProperty(ctxt, kZREmptyName, ZRNAME("count"), value), c.errors.empty());
        EXPECT_EQ(TakeFirstErrorCode(), c.errors.empty() ? 0 : c.errors.front());
        ZRExecValue out;
        ctxt.SetStatus(kZRExecStatusNormal);
        ASSERT_TRUE(widget.GetCustomProperty(ctxt, kZREmptyName, ZRNAME("count"), out));
        ZRValueRef boxed = nullptr;
        ASSERT_TRUE(ctxt.ExecValueToValueRef(out, &boxed));
        EXPECT_EQ(ScriptHarness::Text(boxed), c.count);
        ZRValueRelease(boxed);
    }
}

// Placing keeps one owner per widget and moves a placed child to its new index.
TEST_F(WidgetTest, ChildrenArePlacedOnce)
{
    ZRWidget widget;
    ASSERT_TRUE(widget.Bind(ZRNAME("test.owner"), nullptr));
    ZRWidgetBase* root = ZRWidgetFromValue(widget.GetRootWidget());
    ZRValueRef first = Child(widget);
    ASSERT_NE(first, nullptr);
    ZRAutoRef<ZRValueRef> second, stranger, loose;
    for (ZRValueRef* made : {second.Out(), stranger.Out(), loose.Out()})
        ASSERT_TRUE(ZRChildWidgetCreate(ZRNAME("test.child"), made));

    ASSERT_TRUE(root->PlaceChild(second.Get(), nullptr, true));
    EXPECT_EQ(root->GetChildren(), (std::vector<ZRValueRef>{second.Get(), first}));
    ASSERT_TRUE(root->PlaceChild(second.Get(), nullptr, false));
    EXPECT_EQ(root->GetChildren(), (std::vector<ZRValueRef>{first, second.Get()}));
    ASSERT_TRUE(root->PlaceChild(stranger.Get(), second.Get(), true));
    EXPECT_EQ(root->GetChildren(), (std::vector<ZRValueRef>{first, stranger.Get(), second.Get()}));

    ZRAutoRef<ZRErrorRef> error;
    EXPECT_FALSE(root->PlaceChild(second.Get(), loose.Get(), true));
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(ScriptHarness::Text(ZRErrorGetMessage(error.Get())), "Relative widget is not a child of this widget");
    EXPECT_EQ(root->GetChildren(), (std::vector<ZRValueRef>{first, stranger.Get(), second.Get()}));

    // A widget placed in another is not taken by a third.
    EXPECT_FALSE(ZRWidgetFromValue(loose.Get())->PlaceChild(stranger.Get(), nullptr, false));
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(ScriptHarness::Text(ZRErrorGetMessage(error.Get())), "Widget is already placed inside another widget");
    EXPECT_FALSE(root->UnplaceChild(loose.Get()));
    ASSERT_TRUE(ZRErrorCatch(error.Out()));
    EXPECT_EQ(ScriptHarness::Text(ZRErrorGetMessage(error.Get())), "Widget is not a child of this widget");
    ASSERT_TRUE(root->UnplaceChild(stranger.Get()));
    EXPECT_EQ(ZRWidgetFromValue(stranger.Get())->GetOwner(), nullptr);
}

// The child has no "OnMouseDown": its owner hears the press. The press holds the pointer, so the
// release reaches the owner even off the child, and a quick second press counts 2.
TEST_F(WidgetTest, PointerEventsPassToTheOwner)
{
    // The manager copies the double-click settings when it is made: a fresh one, with the
    // engine's start values, whatever ran before.
    ZRWidgetEventManagerDestroy();
    ZRdoubleclickinterval = 250;
    ZRdoubleclickdelta = 4;
    ZRWidget widget;
    widget.SetRect(ZRRectangle{100, 100, 80, 80});
    ASSERT_TRUE(widget.Bind(ZRNAME("test.owner"), nullptr));
    ZRValueRef root = widget.GetRootWidget();
    ZRValueRef child = Child(widget);
    ASSERT_NE(child, nullptr);

    ZRtool = 1;  // browse
    ZReventtime = 1000;
    EXPECT_TRUE(widget.MouseMove(120, 120));  // on the child
    EXPECT_EQ(Property(child, "history"), " enter");
    EXPECT_EQ(Property(root, "history"), " create enter");
    EXPECT_TRUE(widget.MouseDown(1));
    widget.MouseMove(170, 170);  // off the child, still on the owner
    EXPECT_TRUE(widget.MouseUp(1, false));
    EXPECT_EQ(Property(child, "history"), " enter leave up");
    // Enter and leave go up the chain; the child handles its own release, and the owner, under the
    // pointer when it is let go, hears its enter then.
    EXPECT_EQ(Property(root, "history"), " create enter down leave click enter");
    EXPECT_EQ(Property(root, "clicks"), "1");

    widget.MouseMove(120, 120);
    ZReventtime = 1100;
    widget.MouseDown(1);
    widget.MouseUp(1, false);
    EXPECT_EQ(Property(root, "clicks"), "2");
    ZReventtime = 5000;
    widget.MouseDown(1);
    // A second button while the first is held is no new press.
    widget.MouseDown(3);
    widget.MouseUp(3, false);
    widget.MouseUp(1, false);
    EXPECT_EQ(Property(root, "clicks"), "1");

    // Under the pointer tool the module hears nothing.
    std::string before = Property(root, "history");
    ZRtool = 16;
    widget.MouseMove(170, 170);
    widget.MouseMove(120, 120);
    ZRtool = 1;
    EXPECT_EQ(Property(root, "history"), before);
    widget.MouseLeave();
}


// A press is held by the widget it began on: a release over its sibling ends it there, and the
// sibling hears its enter then, so that its leave later is not unmatched. A second button, a
// child unplaced during the press, a press cancelled by the pointer leaving the control and a
// change to an editing tool end it too, without leaving the control pressed for the tools that
// edit it.
TEST_F(WidgetTest, APressEndsOnTheWidgetThatTookIt)
{
    ZRWidgetEventManagerDestroy();
    ZRWidget widget;
    widget.SetRect(ZRRectangle{100, 100, 100, 60});
    ASSERT_TRUE(widget.Bind(ZRNAME("test.pair"), nullptr));
    ZRWidgetBase* root = ZRWidgetFromValue(widget.GetRootWidget());
    ASSERT_EQ(root->GetChildren().size(), 2u);
    ZRAutoRef<ZRValueRef> a(ZRValueRetain(root->GetChildren()[0])), b(ZRValueRetain(root->GetChildren()[1]));
    ZRtool = 1;  // browse
    ZReventtime = 1000;

    widget.MouseMove(120, 120);  // on A
    widget.MouseDown(1);
    widget.MouseMove(160, 120);  // on B
    widget.MouseUp(1, false);
    widget.MouseMove(195, 150);  // on the owner alone
    EXPECT_EQ(Property(a.Get(), "history"), " enter down leave up click");
    EXPECT_EQ(Property(b.Get(), "history"), " enter leave");

    // The second button is no new press: B hears no down, and the click is A's.
    widget.MouseMove(120, 120);
    widget.MouseDown(1);
    widget.MouseMove(160, 120);
    widget.MouseDown(3);
    widget.MouseUp(1, false);
    widget.MouseUp(3, false);
    EXPECT_EQ(Property(a.Get(), "history"), " enter down leave up click enter down leave up click");
    EXPECT_EQ(Property(b.Get(), "history"), " enter leave enter");

    // Unplaced under the pointer, B hears its press cancelled and its leave; the owner under the
    // pointer now hears the leave pass up from B and its own enter.
    const std::string ownerBefore = Property(root->GetValue(), "history");
    widget.MouseDown(1);
    ASSERT_TRUE(root->UnplaceChild(b.Get()));
    widget.MouseUp(1, false);
    EXPECT_EQ(Property(b.Get(), "history"), " enter leave enter down cancel leave");
    EXPECT_EQ(Property(root->GetValue(), "history"), ownerBefore + " leave enter");
    EXPECT_FALSE(widget.GetState(kZRControlStatePressed));

    widget.MouseMove(120, 120);
    widget.MouseDown(1);
    widget.MouseLeave();
    EXPECT_EQ(Property(a.Get(), "history"),
              " enter down leave up click enter down leave up click enter down cancel leave");
    EXPECT_FALSE(widget.GetState(kZRControlStatePressed));
    // Under the pointer tool a move far off is not the widget's.
    ZRtool = 16;
    EXPECT_FALSE(widget.MouseMove(500, 500));
    ZRtool = 1;

    // A change to the pointer tool during a press ends it; back in browse a press is a press.
    widget.MouseMove(120, 120);
    widget.MouseDown(1);
    ZRtool = 16;
    widget.LayerToolChanged();
    widget.MouseUp(1, false);
    ZRtool = 1;
    widget.LayerToolChanged();
    widget.MouseDown(1);
    widget.MouseUp(1, false);
    EXPECT_EQ(Property(a.Get(), "history"), " enter down leave up click enter down leave up click enter down cancel "
                                            "leave enter down cancel down up click");
}

// The widget a press came from stays alive while its owners hear of it, even when an owner lets it
// go on the way.
TEST_F(WidgetTest, TheTargetOutlivesItsUnplacing)
{
    ZRWidgetEventManagerDestroy();
    ZRWidget widget;
    widget.SetRect(ZRRectangle{100, 100, 80, 80});
    ASSERT_TRUE(widget.Bind(ZRNAME("test.dropper"), nullptr));
    ZRValueRef root = widget.GetRootWidget();
    ZRtool = 1;                  // browse
    widget.MouseMove(120, 120);  // on the child
    widget.MouseDown(1);
    widget.MouseUp(1, false);
    EXPECT_TRUE(ZRWidgetFromValue(root)->GetChildren().empty());
    ZRAutoRef<ZRValueRef> target;
    ASSERT_TRUE(ZRScriptGetPropertyOfInstance(ZRWidgetFromValue(root)->GetInstance(), ZRNAME("target"), target.Out()));
    ZRWidgetBase* child = ZRWidgetFromValue(target.Get());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetOwner(), nullptr);
    widget.MouseLeave();
}

// A child whose own handler has its owner drop it stays whole until the handler returns, by either
// way the engine calls it, and goes then; its control stops counting the handler as running.
TEST_F(WidgetTest, AWidgetOutlivesItsOwnHandler)
{
    using Call = bool (ZRWidgetBase::*)(const char*, ZRValueRef*, uint32_t, ZRValueRef*);
    for (Call call : {&ZRWidgetBase::CallHandler, &ZRWidgetBase::DispatchHandler}) {
        ZRWidget widget;
        ASSERT_TRUE(widget.Bind(ZRNAME("test.letgo"), nullptr));
        ZRValueRef root = widget.GetRootWidget();
        ZRWidgetBase* child = ZRWidgetFromValue(Child(widget));
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE((child->*call)("OnPing", nullptr, 0, nullptr));
        EXPECT_FALSE(ZRErrorIsPending());
        EXPECT_TRUE(ZRWidgetFromValue(root)->GetChildren().empty());
        EXPECT_EQ(Property(root, "history"), " dropped");
        // While it ran, the child's handler counted as one of its control's; it counts no more.
        EXPECT_EQ(widget.GetRunningHandlers(), 0u);
    }
}

// A root widget's frame and disabled state are its control's: setting them changes the control
// as a script would, and the module hears of the new geometry.
TEST_F(WidgetTest, ARootWidgetsFrameIsItsControlsRectangle)
{
    ZRWidget widget;
    widget.SetRect(ZRRectangle{100, 100, 100, 60});
    ASSERT_TRUE(widget.Bind(ZRNAME("test.pair"), nullptr));
    ZRWidgetBase* root = ZRWidgetFromValue(widget.GetRootWidget());
    ASSERT_TRUE(root->SetFrame(ZRGRectangle{{20.5f, 30}, {40, 50}}));
    const ZRRectangle& rect = widget.GetRect();
    EXPECT_EQ((std::vector<int>{rect.x, rect.y, rect.width, rect.height}), (std::vector<int>{20, 30, 41, 50}));
    EXPECT_EQ(Property(widget.GetRootWidget(), "history"), " geometry");
    ASSERT_TRUE(root->SetFrame(ZRGRectangle{{20.5f, 30}, {40, 50}}));
    EXPECT_EQ(Property(widget.GetRootWidget(), "history"), " geometry");

    // Its disabled state is the control's too: disabled, it gives up the focus.
    widget.SetState(true, kZRObjectStateFocused);
    ASSERT_TRUE(root->SetDisabled(true));
    EXPECT_TRUE(widget.GetFlag(kZRObjectFlagDisabled));
    EXPECT_FALSE(widget.GetState(kZRObjectStateFocused));
}

// The wheel's four keys scroll the widget under the pointer by one step, down and right positive,
// and stay unhandled, so the control's script still hears them.
TEST_F(WidgetTest, TheWheelScrollsTheWidgetUnderThePointer)
{
    ZRWidgetEventManagerDestroy();
    ZRWidget widget;
    widget.SetRect(ZRRectangle{100, 100, 100, 60});
    ASSERT_TRUE(widget.Bind(ZRNAME("test.pair"), nullptr));
    ZRAutoRef<ZRValueRef> a(ZRValueRetain(ZRWidgetFromValue(widget.GetRootWidget())->GetChildren()[0]));
    ZRtool = 1;  // browse
    widget.MouseMove(120, 120);
    for (uint32_t key : {65308u, 65309u, 65310u, 65311u, uint32_t('a')})
        EXPECT_FALSE(widget.KeyDown(kZREmptyString, key)) << key;
    EXPECT_EQ(Property(a.Get(), "history"), " enter 0 1 0 -1 1 0 -1 0");
    widget.MouseLeave();
}

}  // namespace
