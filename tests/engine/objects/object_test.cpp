// The object base class: the new record, the observable defaults of the virtual operations,
// weak handles and targets across deletion and reference removal, copying, opening and closing
// with the services present and absent, deletion checks, placement, visibility and selectability
// through owners, colour and pattern slots, and the native layer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/testing.h"
#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/message_path.h"
#include "library/drag_and_drop.h"
#include "object_fixture.h"
#include "controls/group.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/object_id_cache.h"
#include "objects/stack.h"
#include "objects/object_target.h"
#include "objects/object_visitor.h"
#include "objects/selected_list.h"
#include "objects/undo_list.h"
#include "runtime/globals.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"
#include "widget/native_layer_recorder.h"

namespace {

// The caller holds the returned reference, so the string lives as long as the ZRAutoRef does.
// EXPECT_TRUE does not stop the test, so if creation fails the helper still returns whatever
// string holds at that point and the failure shows up in the test that called it.
ZRAutoRef<ZRStringRef> Text(const char* text)
{
    ZRAutoRef<ZRStringRef> string;
    EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
    return string;
}

// The screen that keeps pending messages, for the length of a test.
class ScopedScreen {
public:
    // The global points into this object, so the screen must outlive every use of ZRscreen in the
    // test. The destructor sets the global to null instead of putting back an earlier value, so
    // two of these must not overlap.
    ScopedScreen() { ZRscreen = &m_screen; }
    ~ScopedScreen() { ZRscreen = nullptr; }
    ZRUIContext& Get() { return m_screen; }

private:
    ZRUIContext m_screen;
};

using ObjectDefaultsTest = ObjectTest;

TEST_F(ObjectDefaultsTest, NewRecord)
{
    TestObject object;
    // 0x960 is the four bits 0x800, 0x100, 0x40 and 0x20. Comparing the whole word, and not just
    // the named flags below, also catches a flag that a new object turns on by accident.
    EXPECT_EQ(object.GetFlags(), 0x960u);
    EXPECT_TRUE(object.IsVisible(false));
    EXPECT_TRUE(object.GetFlag(kZRObjectFlagOpaque));
    EXPECT_TRUE(object.GetFlag(kZRObjectFlagThreeD));
    EXPECT_TRUE(object.GetFlag(kZRObjectFlagShowBorder));
    EXPECT_EQ(object.GetBorderWidth(), 2);
    EXPECT_EQ(object.GetShadowOffset(), 4);
    EXPECT_EQ(object.GetInk(), 3);
    EXPECT_EQ(object.GetOpacity(), 100);
    EXPECT_EQ(object.GetId(), 0u);
    EXPECT_EQ(object.GetState(), 0u);
    EXPECT_EQ(object.GetParent(), nullptr);
    EXPECT_EQ(object.GetRect(), ZRRectangleSet(0, 0, 0, 0));
    EXPECT_EQ(object.GetName(), kZREmptyName);
    EXPECT_EQ(object.GetStoredScript(), kZREmptyString);
    EXPECT_EQ(object.GetToolTip(), kZREmptyString);
    EXPECT_EQ(object.GetColorMask(), 0);
    EXPECT_EQ(object.GetFontFlags(), 0);
    EXPECT_EQ(object.GetOpenCount(), 0u);
    EXPECT_EQ(object.GetNativeLayer(), nullptr);
    EXPECT_NE(object.GetDeletionPool(), nullptr);
    EXPECT_TRUE(object.IsAlone());
    EXPECT_EQ(object.GetHandle().Get(), &object);
    // The one reference is the object's own. The counts in the handle tests start from this 1, so
    // a base class that kept a second handle to itself would shift them all.
    EXPECT_EQ(object.GetHandle().GetRetainCount(), 1u);
}

// A table of operation names and predicates, each run on its own object. A row passes when its
// lambda returns true, so a row that needs a certain state first has to set it up inside the
// lambda.
TEST_F(ObjectDefaultsTest, VirtualOperations)
{
    struct Case {
        const char* operation;
        std::function<bool(TestObject&)> holds;
    };
    const Case kCases[] = {
        {"GetType", [](TestObject& o) { return o.ZRObject::GetType() == kZRObjectTypeNone; }},
        {"GetTypeName", [](TestObject& o) { return std::string(o.GetTypeName()) == "control"; }},
        {"VisitChildren",
         [](TestObject& o) {
             // The qualified ZRObject:: call switches off virtual dispatch, so the base body runs
             // even where TestObject overrides the method. The GetType row does the same, since
             // the object is built with the button type but the base must answer none.
             ZRObjectVisitor visitor;
             return o.ZRObject::VisitChildren(kZRObjectTraverseChildren, 0, visitor);
         }},
        {"CanFocusNext without traversalOn", [](TestObject& o) { return !o.CanFocusNext(true); }},
        {"CanFocusPrevious without traversalOn", [](TestObject& o) { return !o.CanFocusPrevious(true); }},
        {"KeyDown", [](TestObject& o) { return !o.KeyDown(kZREmptyString, 'a'); }},
        {"KeyUp", [](TestObject& o) { return !o.KeyUp(kZREmptyString, 'a'); }},
        {"MouseMove", [](TestObject& o) { return !o.MouseMove(1, 2); }},
        {"MouseDown", [](TestObject& o) { return !o.MouseDown(1); }},
        {"MouseUp", [](TestObject& o) { return !o.MouseUp(1, false); }},
        {"MouseDoubleDown", [](TestObject& o) { return !o.MouseDoubleDown(1); }},
        {"MouseDoubleUp", [](TestObject& o) { return !o.MouseDoubleUp(1); }},
        {"GetFocusBorderWidth", [](TestObject& o) { return o.GetFocusBorderWidth() == 0; }},
        {"SetRect",
         [](TestObject& o) {
             o.SetRect(ZRRectangleSet(1, 2, 3, 4));
             return o.GetRect() == ZRRectangleSet(1, 2, 3, 4);
         }},
        {"Select",
         [](TestObject& o) {
             o.Select();
             return o.GetState(kZRObjectStateSelected);
         }},
        {"Deselect",
         [](TestObject& o) {
             // Selecting first gives Deselect a bit to clear; on a new object, whose state is 0,
             // the check would pass even if Deselect did nothing.
             o.Select();
             o.Deselect();
             return !o.GetState(kZRObjectStateSelected);
         }},
        {"Delete", [](TestObject& o) { return o.Delete(true) && o.Delete(false); }},
        {"GetStack without owner or default stack", [](TestObject& o) { return !o.GetStack().IsValid(); }},
        {"CloseMenu clears the open-menu state",
         [](TestObject& o) {
             // The state is set by hand because no menu is really open here. CloseMenu has to
             // clear the bit all the same.
             o.SetState(true, kZRObjectStateMenuOpen);
             o.CloseMenu(true, true);
             return !o.GetState(kZRObjectStateMenuOpen);
         }},
        {"GetShape",
         [](TestObject& o) {
             o.SetRect(ZRRectangleSet(5, 6, 7, 8));
             ZRObjectShape shape{};
             bool ok = o.GetShape(&shape);
             // The shape is released before its fields are compared, so ReleaseShape must leave
             // kind and rect readable. It is called even if GetShape failed, which is why shape
             // starts out zeroed.
             o.ReleaseShape(shape);
             return ok && shape.kind == kZRObjectShapeDrawn && shape.rect == ZRRectangleSet(5, 6, 7, 8);
         }},
        {"GetRectWithFocusBorder",
         [](TestObject& o) {
             o.SetRect(ZRRectangleSet(5, 6, 7, 8));
             // The focus border width defaults to 0, as an earlier row checks, so the rectangle
             // with the border equals the plain one whichever value is passed.
             return o.GetRectWithFocusBorder(true) == o.GetRect() && o.GetRectWithFocusBorder(false) == o.GetRect();
         }},
        {"ToLayerRect",
         [](TestObject& o) { return o.ToLayerRect(ZRRectangleSet(-3, 4, 5, 6)) == ZRRectangleSet(-3, 4, 5, 6); }},
        {"DetachPool with children",
         [](TestObject& o) {
             o.DetachPool(true);
             return o.GetDeletionPool() != nullptr;
         }},
        {"CanDelete without owner", [](TestObject& o) { return !o.CanDelete(); }},
        {"ImageChanged", [](TestObject& o) { return !o.ImageChanged(nullptr, true); }},
        {"GetMinimumFileVersion", [](TestObject& o) { return o.GetMinimumFileVersion() == 2400; }},
        {"Layer operations without a layer",
         [](TestObject& o) {
             // Each of these calls has to cope with an object that has no native layer. They
             // return nothing to check, so a null layer used by one of them would show as a crash,
             // and the last line confirms that none of them created a view.
             o.LayerToolChanged();
             o.LayerOrderChanged();
             o.LayerVisibilityChanged();
             o.LayerGeometryChanged();
             o.LayerViewportChanged(kZRRectangleUnbounded);
             o.LayerSyncGeometry();
             o.LayerAttach();
             o.LayerDetach();
             return o.GetNativeView() == nullptr;
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.operation);
        // A new object for each row keeps the rectangle, selection or state that one lambda leaves
        // behind from reaching the next.
        TestObject object(kZRObjectTypeButton);
        EXPECT_TRUE(c.holds(object));
    }
}

// The first row is the case that can take focus, and the others depart from it: no traversal flag,
// already focused, invisible, invisible while invisibles are shown, and disabled. The two
// invisible rows differ just in showInvisibles, so they show that this setting alone decides
// whether a hidden object can be reached.
TEST_F(ObjectDefaultsTest, CanFocusNext)
{
    struct Case {
        uint32_t flagsOn, flagsOff, state;
        bool showInvisibles, canFocus;
    };
    static constexpr Case kCases[] = {
        {kZRObjectFlagTraversalOn, 0, 0, false, true},
        {0, 0, 0, false, false},
        {kZRObjectFlagTraversalOn, 0, kZRObjectStateFocused, false, false},
        {kZRObjectFlagTraversalOn, kZRObjectFlagVisible, 0, false, false},
        {kZRObjectFlagTraversalOn, kZRObjectFlagVisible, 0, true, true},
        {kZRObjectFlagTraversalOn | kZRObjectFlagDisabled, 0, 0, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << "on " << c.flagsOn << " off " << c.flagsOff << " state "
                                        << c.state << " invisibles " << c.showInvisibles);
        ZRshowinvisibles = c.showInvisibles;  // an object without a stack follows the engine
        TestObject object(kZRObjectTypeButton);
        // The masks may hold several flags or none: the last row turns on two at once, and a mask
        // of 0 must change nothing. The visible flag is on in a new object, so rows that need it
        // off pass it in flagsOff.
        object.SetFlag(true, c.flagsOn);
        object.SetFlag(false, c.flagsOff);
        object.SetState(true, c.state);
        EXPECT_EQ(object.CanFocusNext(false), c.canFocus);
        EXPECT_EQ(object.CanFocusPrevious(false), c.canFocus);
    }
    // The setting is global and would otherwise carry over into later tests.
    ZRshowinvisibles = false;
}

// ChangeFlag and ChangeState return whether the bit really changed, not its new value. A new
// object is visible, so turning visible on returns false and turning it off returns true.
TEST_F(ObjectDefaultsTest, FlagHelpersReportChanges)
{
    TestObject object;
    EXPECT_FALSE(object.ChangeFlag(true, kZRObjectFlagVisible));
    EXPECT_TRUE(object.ChangeFlag(false, kZRObjectFlagVisible));
    EXPECT_TRUE(object.ChangeState(true, kZRObjectStateHighlighted));
    EXPECT_FALSE(object.ChangeState(true, kZRObjectStateHighlighted));
    object.SetAuxFlag(true, kZRObjectExtraCantSelect | kZRObjectExtraFocusBorderHidden);
    // Clearing one extra flag must leave the other one standing, so the setter has to work on the
    // mask it is given and not overwrite the word.
    object.SetAuxFlag(false, kZRObjectExtraFocusBorderHidden);
    EXPECT_EQ(object.GetExtraFlags(), kZRObjectExtraCantSelect);
    // The embedded setting is stored the other way round: false sets the internal state bit and
    // true clears it.
    object.SetEmbedded(false);
    EXPECT_TRUE(object.GetState(kZRObjectStateInternal));
    object.SetEmbedded(true);
    EXPECT_FALSE(object.GetState(kZRObjectStateInternal));
}

using ObjectHandleTest = ObjectTest;

TEST_F(ObjectHandleTest, ResolvesToNullAfterDelete)
{
    auto* object = new TestObject(kZRObjectTypeButton);
    ZRObjectHandle first(object);
    ZRObjectHandle second;
    second.Assign(object);
    EXPECT_EQ(first, second);
    // The object's own handle, first and second make 3. Assigning through second must add a
    // reference to the record that first already uses, not create a second record for the same
    // object.
    EXPECT_EQ(first.GetRetainCount(), 3u);
    second.Assign(object);  // the same handle: nothing changes
    EXPECT_EQ(first.GetRetainCount(), 3u);
    ZRObjectTarget target(object, 1002);
    // The target takes one more reference, bringing the count to 4. That is why 3 remain after the
    // delete, when the object gives up its own.
    EXPECT_EQ(target.GetObject(), object);
    EXPECT_EQ(target.GetPart(), 1002u);

    delete object;
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_FALSE(second.IsValid());
    EXPECT_EQ(first.GetRetainCount(), 3u);  // first, second and the target; the object's own went
    EXPECT_EQ(target.GetObject(), nullptr);
    // Once the object is gone the target answers part 0 instead of the stored 1002, so a caller
    // cannot pair an old part number with a missing object.
    EXPECT_EQ(target.GetPart(), 0u);
    second.Assign(nullptr);
    // An empty handle reports a count of 0, while the record it let go of drops from 3 to 2, which
    // first still sees.
    EXPECT_EQ(second.GetRetainCount(), 0u);
    EXPECT_EQ(first.GetRetainCount(), 2u);
}

// Swap has to exchange the object and the part together, and Clear has to reset both. The part
// field is read directly here because GetPart also looks at whether the object still exists.
TEST_F(ObjectHandleTest, TargetsSwapAndClear)
{
    TestObject a, b;
    ZRObjectTarget x(&a, 1), y(&b, 2);
    x.Swap(y);
    EXPECT_EQ(x.GetObject(), &b);
    EXPECT_EQ(x.part, 2u);
    EXPECT_EQ(y.GetObject(), &a);
    EXPECT_EQ(y.part, 1u);
    y.Clear();
    EXPECT_EQ(y.GetObject(), nullptr);
    EXPECT_EQ(y.part, 0u);
    ZRObjectTarget none(nullptr, 5);
    EXPECT_EQ(none.GetObject(), nullptr);
}

// The object stays alive throughout, so whatever disappears does so through RemoveReferences and
// not through the destructor. The first half covers messages, script rings, breakpoints and
// handles; the second half covers the id cache.
TEST_F(ObjectHandleTest, RemoveReferences)
{
    ScopedScreen screen;
    ZRAutoRef<ZRNameRef> tick;
    ASSERT_TRUE(ZRNameCreateWithNativeChars("tick", 4, tick.Out()));
    TestObject object(kZRObjectTypeButton);
    object.SetId(1004);
    TestObject bystander(kZRObjectTypeButton);
    // Both objects wait on the same message name, so a removal that matched by name instead of by
    // object would take the bystander's message too. The long delay keeps both pending until they
    // are counted.
    ASSERT_TRUE(screen.Get().DelayMessage(&object, tick.Get(), 60000));
    ASSERT_TRUE(screen.Get().DelayMessage(&bystander, tick.Get(), 60000));
    ZRObjectHandle handle(&object);
    ASSERT_TRUE(ZRDebugAddBreakpoint(&object, 3, nullptr));
    ZRfrontscripts.push_back({ZRObjectHandle(&object), false});
    ZRbackscripts.push_back({ZRObjectHandle(&object), false});
    object.RemoveReferences();
    // Its pending messages go with it; another object's stay.
    EXPECT_EQ(screen.Get().GetPendingMessageCount(), 1u);
    // The bystander's message has to go now, because the screen is used again below and the later
    // count of 0 would otherwise be 1.
    screen.Get().CancelMessage(&bystander, nullptr, nullptr);
    // It is no longer a front or back script; the entries wait, marked, for the next purge.
    EXPECT_FALSE(ZRScriptRingHolds(ZRfrontscripts, &object));
    EXPECT_FALSE(ZRScriptRingHolds(ZRbackscripts, &object));
    ASSERT_EQ(ZRfrontscripts.size(), 1u);
    EXPECT_TRUE(ZRfrontscripts[0].removed);
    // The rings are global, and their marked entries would stay in place for later tests if they
    // were not emptied here.
    ZRfrontscripts.clear();
    ZRbackscripts.clear();
    // Its breakpoint is emptied in place: it never matches again.
    ASSERT_EQ(ZRbreakpoints.size(), 1u);
    EXPECT_EQ(ZRbreakpoints[0].line, 0);
    ZRDebugClearBreakpoints(nullptr);
    // The handle stops resolving although the object still exists. After RemoveReferences the
    // object can be reached through a plain pointer but not through handles, whether taken before
    // or after the call.
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(object.GetHandle().Get(), nullptr);
    // Handles asked for later refer to nothing.
    ZRObjectHandle later(&object);
    EXPECT_EQ(later.GetRetainCount(), 0u);

    // An object in its stack's id cache leaves it; one whose stack is gone just loses the mark.
    ZRStack stack;
    // Declared after the stack, so it is destroyed first, while the stack it names as parent still
    // exists.
    TestObject cached(kZRObjectTypeButton);
    cached.SetId(1005);
    ASSERT_TRUE(screen.Get().DelayMessage(&cached, tick.Get(), 60000));
    cached.SetParent(&stack);
    // Caching is what puts the in-cache mark on the object. RemoveReferences then has to undo both
    // sides, the entry in the stack's cache and the mark in the object's change flags.
    stack.CacheObjectId(&cached);
    ASSERT_EQ(stack.FindCachedObject(1005), &cached);
    cached.RemoveReferences();
    EXPECT_EQ(screen.Get().GetPendingMessageCount(), 0u);
    EXPECT_EQ(stack.GetIdCache()->GetCount(), 0u);
    EXPECT_EQ(cached.GetChangeFlags() & kZRObjectChangeInIdCache, 0);
    TestObject orphan(kZRObjectTypeButton);
    // The mark is set by hand on an object that has no stack, which stands for one whose stack has
    // gone. There is no cache to look in, yet the mark must still be cleared.
    orphan.SetChangeFlags(kZRObjectChangeInIdCache);
    orphan.RemoveReferences();
    EXPECT_EQ(orphan.GetChangeFlags() & kZRObjectChangeInIdCache, 0);
}

using ObjectLifecycleTest = ObjectTest;

TEST_F(ObjectLifecycleTest, OpenAndCloseCountOpeners)
{
    ZRStack stack;
    stack.SetId(1002);  // the last id it handed out
    auto* button = new TestObject(kZRObjectTypeButton);
    button->SetParent(&stack);
    button->SetPattern(1, 200);
    // The button starts with id 0, so its first opening takes the next id from the stack: 1002 + 1
    // = 1003. The stack stores that as its own id, so the next object would get 1004. Open returns
    // the new number of openers.
    EXPECT_EQ(button->Open(), 1u);
    EXPECT_EQ(button->GetId(), 1003u);
    EXPECT_EQ(stack.GetId(), 1003u);
    EXPECT_EQ(button->GetCachedPattern(1), nullptr);  // no image of that id
    EXPECT_EQ(button->Open(), 2u);
    ASSERT_TRUE(ZRselected.Add(button, false));
    ZRdragsource.Assign(button);
    ZRdragdestination.Assign(button);
    ZRdropfield.Assign(button);
    TestObject other(kZRObjectTypeButton);
    button->Close();
    // After the first of the two closes the count is 1, so the drag handles must still be in
    // place; the cleanup belongs to the step from 1 to 0.
    EXPECT_EQ(ZRdragsource.Get(), button);
    button->Close();
    // The last close takes a selected object out of the selection, and a running drag forgets it
    // as its source, destination and drop field, but not another object.
    EXPECT_EQ(ZRselected.Count(), 0u);
    EXPECT_FALSE(ZRdragsource.IsValid());
    EXPECT_FALSE(ZRdragdestination.IsValid());
    EXPECT_FALSE(ZRdropfield.IsValid());
    ZRdragdestination.Assign(&other);
    // The button is opened and closed once more while the drag destination is another object. The
    // last close must compare before it clears, or it would drop the other object's handle.
    button->Open();
    button->Close();
    EXPECT_EQ(ZRdragdestination.Get(), &other);
    ZRdragdestination.Clear();
    EXPECT_FALSE(button->GetState(kZRObjectStateSelected));
    // This close comes when the count is already 0. The count has to stay there, since an unsigned
    // counter taken below 0 would wrap to a huge number and the object would look open.
    button->Close();
    EXPECT_EQ(button->GetOpenCount(), 0u);
    delete button;
}

// The owner carries the stack type code but is a TestObject, not a ZRStack, so it has no ids to
// hand out. Opening must then leave the id at 0 and the pattern without an image, and an object
// with no owner at all must open just the same.
TEST_F(ObjectLifecycleTest, OpenWithoutServicesOrOwnerKeepsIdZero)
{
    TestObject owner(kZRObjectTypeStack);
    TestObject* owned = owner.Adopt(new TestObject(kZRObjectTypeButton));
    owned->SetPattern(0, 7);
    owned->Open();
    EXPECT_EQ(owned->GetId(), 0u);
    EXPECT_EQ(owned->GetCachedPattern(0), nullptr);
    owned->Close();

    TestObject loose(kZRObjectTypeButton);
    loose.Open();
    EXPECT_EQ(loose.GetId(), 0u);
}

TEST_F(ObjectLifecycleTest, DestructionClosesAndForgets)
{
    auto* object = new TestObject(kZRObjectTypeButton);
    object->SetId(1006);
    object->SetPattern(2, 300);
    // The object is left open twice, selected, with an open menu and an undo record, and is then
    // deleted without a single Close. The destructor must do all the cleanup itself, whatever the
    // number of openers.
    object->Open();
    object->Open();
    object->SetState(true, kZRObjectStateMenuOpen);
    ZRObjectHandle handle(object);
    ASSERT_TRUE(ZRselected.Add(object, false));
    ASSERT_TRUE(ZRundos.Add(object, ZRUndoRecord{}));
    TestObject kept(kZRObjectTypeButton);
    // This record is added second, so PeekFirst finds it for kept only after the deleted object's
    // record has gone from the list.
    ASSERT_TRUE(ZRundos.Add(&kept, ZRUndoRecord{}));
    delete object;
    EXPECT_FALSE(handle.IsValid());
    // It leaves the selection and its undo record goes: another object's record is now the first.
    EXPECT_TRUE(ZRselected.GetObjects().empty());
    EXPECT_NE(ZRundos.PeekFirst(&kept), nullptr);
    // The undo list is global and kept is a local, so its record is dropped before the object goes
    // out of scope.
    ZRundos.Forget(&kept);
    EXPECT_TRUE(ZRundos.IsEmpty());
}

// The source is given both kinds of data, saved properties and run-time state, before it is
// copied. A new field on the object needs a decision about which side it belongs to, and a check
// here.
TEST_F(ObjectLifecycleTest, CopyKeepsRecordButNotRunTimeState)
{
    ZRAutoRef<ZRStringRef> script = Text("on mouseUp\nend mouseUp");
    ZRAutoRef<ZRStringRef> colorName = Text("red");
    ZRAutoRef<ZRStringRef> tip = Text("tip");
    TestObject stack(kZRObjectTypeStack);
    TestObject* source = stack.Adopt(new TestObject(kZRObjectTypeButton));
    source->SetRect(ZRRectangleSet(10, 20, 30, 40));
    source->SetScript(script.Get());
    source->SetToolTip(tip.Get());
    source->SetColor(1, ZRColor{0xFFFF, 0, 0}, colorName.Get());
    source->SetPattern(3, 400);
    source->SetTextSize(14);
    source->SetTextStyle(0x1000);
    source->SetFlag(true, kZRObjectFlagLockLocation);
    source->SetAltId(7);
    source->SetInternalFlags(kZRObjectInternalProtected | kZRObjectInternalServesAsBehavior);
    source->SetHandlerFlags(kZRObjectHandlesIdle);
    source->SetChangeFlags(kZRObjectChangeWatched);
    source->Open();
    source->Select();
    source->SetState(true, kZRObjectStateHighlighted);
    // Leaves one handler running in the source so that a count of 0 in the copy means it was
    // reset. The matching EndHandler at the end brings the source back to none before it is
    // destroyed.
    source->BeginHandler();

    TestObject copy(*source);
    EXPECT_EQ(copy.GetId(), 0u);
    EXPECT_EQ(copy.GetParent(), &stack);
    EXPECT_EQ(copy.GetRect(), source->GetRect());
    // These compare references, not text, so the copy must share the source's string objects. The
    // same holds for the tooltip and the colour name.
    EXPECT_EQ(copy.GetStoredScript(), script.Get());
    EXPECT_EQ(copy.GetToolTip(), tip.Get());
    ZRColor color{};
    ZRStringRef name = nullptr;
    ASSERT_TRUE(copy.GetColor(1, &color, &name));
    EXPECT_EQ(color, (ZRColor{0xFFFF, 0, 0}));
    EXPECT_EQ(name, colorName.Get());
    uint32_t imageId = 0;
    ASSERT_TRUE(copy.GetPattern(3, &imageId));
    EXPECT_EQ(imageId, 400u);
    EXPECT_EQ(copy.GetCachedPattern(3), nullptr);
    EXPECT_EQ(copy.GetTextSize(), 14);
    EXPECT_EQ(copy.GetTextStyle(), 0x1000);
    // Setting the size and the style each turned on its own bit, and the copy has to carry the
    // bits along with the values, or the values would count as unset.
    EXPECT_EQ(copy.GetFontFlags(), kZRObjectFontHasTextSize | kZRObjectFontHasTextStyle);
    EXPECT_TRUE(copy.GetFlag(kZRObjectFlagLockLocation));
    EXPECT_EQ(copy.GetAltId(), 7);
    // Two flags went in and one comes out: the protected mark is kept, while serving as a behavior
    // is a role other objects gave the source and does not pass to the copy.
    EXPECT_EQ(copy.GetInternalFlags(), kZRObjectInternalProtected);
    EXPECT_EQ(copy.GetHandlerFlags(), 0);
    EXPECT_EQ(copy.GetChangeFlags(), 0);
    // The source is both selected and highlighted. Just the highlight survives, because the
    // selection list holds the source and not the copy.
    EXPECT_EQ(copy.GetState(), kZRObjectStateHighlighted);
    EXPECT_EQ(copy.GetRunningHandlers(), 0u);
    EXPECT_EQ(copy.GetOpenCount(), 0u);
    // The copy needs a handle record of its own. Sharing the source's would make handles to the
    // copy resolve to the source, and die with it.
    EXPECT_NE(copy.GetHandle(), source->GetHandle());
    EXPECT_EQ(copy.GetHandle().Get(), &copy);
    EXPECT_TRUE(copy.IsAlone());
    source->EndHandler();
}

TEST_F(ObjectLifecycleTest, CopyOfOrphanJoinsDefaultStack)
{
    TestObject defaultStack(kZRObjectTypeStack);
    ZRdefaultstack.Assign(&defaultStack);
    // The owner is on the heap so that it can be deleted before the copy is made. The source then
    // has a parent that no longer resolves, which must be treated like having none, as
    // templateObject shows below.
    auto* owner = new TestObject(kZRObjectTypeCard);
    TestObject source(kZRObjectTypeButton);
    source.SetParent(owner);
    delete owner;
    TestObject copy(source);
    EXPECT_EQ(copy.GetParent(), &defaultStack);
    TestObject templateObject(kZRObjectTypeButton);
    TestObject fromTemplate(templateObject);
    EXPECT_EQ(fromTemplate.GetParent(), &defaultStack);
    EXPECT_EQ(fromTemplate.GetStack().Get(), &defaultStack);
}

// Deletion is allowed when the object has an owner, runs no handler and is not the object whose
// menu shows. Each condition is broken in turn and, for the handler and the menu, put right again
// to see the answer go back to true.
TEST_F(ObjectLifecycleTest, CanDelete)
{
    TestObject card(kZRObjectTypeCard);
    TestObject* button = card.Adopt(new TestObject(kZRObjectTypeButton));
    button->SetId(1010);
    EXPECT_TRUE(button->CanDelete());
    button->BeginHandler();
    // The error list is global; emptying it first makes the refusal the first thing in the text
    // copied out below.
    ZRErrorListClear(&ZRexecerrors);
    EXPECT_FALSE(button->CanDelete());
    // The refusal is reported, naming the object.
    ZRAutoRef<ZRStringRef> errors;
    ASSERT_TRUE(ZRexecerrors.CopyText(errors.Out()));
    // The expected prefix is exactly 24 characters: 8 for the numbers and commas, 8 for the type
    // name and its space, and 8 for the id part with its trailing space. The rest of the text is
    // not compared.
    EXPECT_EQ(std::string(ZRStringGetCString(errors.Get())).substr(0, 24), "347,0,0,control id 1010 ");
    ZRErrorListClear(&ZRexecerrors);
    button->EndHandler();
    ZRmenuobject.Assign(button);  // its popup menu shows
    EXPECT_FALSE(button->CanDelete());
    ZRmenuobject.Clear();
    EXPECT_TRUE(button->CanDelete());
    TestObject orphan(kZRObjectTypeButton);
    EXPECT_FALSE(orphan.CanDelete());
}

using ObjectTreeTest = ObjectTest;

TEST_F(ObjectTreeTest, PositionRelativeTo)
{
    // The reference rectangle runs from 100 to 150 across and from 200 to 220 down. The expected
    // positions follow from these edges: a 10 wide object aligned right starts at 150 - 10 = 140,
    // and one placed below starts at 220.
    const ZRRectangle other = ZRRectangleSet(100, 200, 50, 20);
    struct Case {
        uint16_t width, height;
        uint32_t horizontal, vertical;
        int16_t x, y;
    };
    // Odd differences fix the rounding of the centre: it is the middle less half the object's
    // size, with the half cut down to a whole number. Width 55 gives 125 - 27 = 98 and width 45
    // gives 125 - 22 = 103. Halving the difference of the widths instead would give 102 for the
    // second.
    static constexpr Case kCases[] = {
        {50, 20, kZRObjectPlaceCenterHorizontally, kZRObjectPlaceCenterVertically, 100, 200},
        {55, 25, kZRObjectPlaceCenterHorizontally, kZRObjectPlaceCenterVertically, 98, 198},
        {45, 15, kZRObjectPlaceCenterHorizontally, kZRObjectPlaceCenterVertically, 103, 203},
        {10, 10, kZRObjectPlaceLeftOf, kZRObjectPlaceAbove, 90, 190},
        {10, 10, kZRObjectPlaceAlignLeft, kZRObjectPlaceAlignTop, 100, 200},
        {10, 10, kZRObjectPlaceAlignRight, kZRObjectPlaceAlignBottom, 140, 210},
        {10, 10, kZRObjectPlaceRightOf, kZRObjectPlaceBelow, 150, 220},
        // Codes of the other axis, or none, leave that axis alone.
        {10, 10, kZRObjectPlaceAbove, kZRObjectPlaceLeftOf, 1, 2},
        {10, 10, 0, 11, 1, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " codes " << c.horizontal << ","
                                        << c.vertical);
        TestObject object;
        // Starting at 1,2 makes an untouched axis visible, as in the last two rows. The size must
        // come through unchanged in every row.
        object.SetRect(ZRRectangleSet(1, 2, c.width, c.height));
        object.PositionRelativeTo(other, c.horizontal, c.vertical);
        EXPECT_EQ(object.GetRect(), ZRRectangleSet(c.x, c.y, c.width, c.height));
    }
}

// The chain is stack, card, outer group, inner group, button. Changes are made to owners, never to
// the button, so a different answer from the button can come only from the walk up.
TEST_F(ObjectTreeTest, EffectiveVisibilityAndSelectability)
{
    TestObject stack(kZRObjectTypeStack);
    TestObject* card = stack.Adopt(new TestObject(kZRObjectTypeCard));
    TestObject* outer = card->Adopt(new TestObject(kZRObjectTypeGroup));
    TestObject* inner = outer->Adopt(new TestObject(kZRObjectTypeGroup));
    TestObject* button = inner->Adopt(new TestObject(kZRObjectTypeButton));

    EXPECT_TRUE(button->IsVisible(true));
    outer->SetFlag(false, kZRObjectFlagVisible);
    // With false the object answers from its own flag alone; with true the hidden outer group
    // counts too, even though the inner group between them is visible.
    EXPECT_TRUE(button->IsVisible(false));
    EXPECT_FALSE(button->IsVisible(true));
    outer->SetFlag(true, kZRObjectFlagVisible);
    // The walk stops at the card: an invisible card does not hide its controls.
    card->SetFlag(false, kZRObjectFlagVisible);
    EXPECT_TRUE(button->IsVisible(true));

    EXPECT_TRUE(button->IsSelectable(false));
    card->SetAuxFlag(true, kZRObjectExtraCantSelect);
    // The argument works the other way round here: true asks about the object alone and false
    // includes its owners. This walk also takes in the card, which the visibility walk leaves out.
    EXPECT_TRUE(button->IsSelectable(true));
    EXPECT_FALSE(button->IsSelectable(false));
    card->SetAuxFlag(false, kZRObjectExtraCantSelect);
    // The walk stops at the stack, which is neither a card nor a control.
    stack.SetAuxFlag(true, kZRObjectExtraCantSelect);
    EXPECT_TRUE(button->IsSelectable(false));
    // Asked directly, the stack does answer from its own flag; it is just not consulted on behalf
    // of its controls.
    EXPECT_FALSE(stack.IsSelectable(false));
}

TEST_F(ObjectTreeTest, GetStackAndMouseTargetWalkUp)
{
    struct StackObject : TestObject {
        StackObject() : TestObject(kZRObjectTypeStack) {}
        // Records the target instead of acting on it. The call starts at the button and has to be
        // passed up through the card to arrive here with its argument unchanged.
        void SetMouseTarget(ZRObject* target) override { held = target; }
        ZRObject* held = nullptr;
    };
    StackObject stack;
    TestObject* card = stack.Adopt(new TestObject(kZRObjectTypeCard));
    TestObject* button = card->Adopt(new TestObject(kZRObjectTypeButton));
    EXPECT_EQ(button->GetStack().Get(), &stack);
    button->SetMouseTarget(button);
    EXPECT_EQ(stack.held, button);
}

// Records the kinds a walk meets, as the letter of the visit that saw each.
class KindVisitor : public ZRObjectVisitor {
public:
    bool OnObject(ZRObject* object) override { return Note('o', object); }
    std::string seen;
    // While this is null no visited object matches it, so the walk runs to its end.
    ZRObject* stopAt = nullptr;

protected:
    bool Note(char kind, ZRObject* object)
    {
        // The letter is added before the stop test, so the object that ends the walk still appears
        // in seen. Returning false is what tells the traversal to stop.
        seen += kind;
        return object != stopAt;
    }
};

// Overrides one more step of the fallback. Controls are now caught as 'c', while kinds that are
// not controls still drop through to OnObject and give 'o'.
class ControlVisitor : public KindVisitor {
public:
    bool OnControl(ZRObject* object) override { return Note('c', object); }
};

// A visit for a particular kind falls back first to OnControl, if the kind is a control, and then
// to OnObject. Using both visitors on each control type checks both steps; a new control type
// should be added to kControls.
TEST_F(ObjectTreeTest, VisitorsFallBackByKind)
{
    static constexpr ZRObjectType kControls[] = {
        kZRObjectTypeGroup,        kZRObjectTypeButton,  kZRObjectTypeScrollbar, kZRObjectTypePlayer,
        kZRObjectTypeImage,        kZRObjectTypeGraphic, kZRObjectTypeEPS,       kZRObjectTypeMagnifier,
        kZRObjectTypeColorPalette, kZRObjectTypeWidget,  kZRObjectTypeField,
    };
    static constexpr ZRObjectType kOthers[] = {kZRObjectTypeStack, kZRObjectTypeCard, kZRObjectTypeAudioClip,
                                               kZRObjectTypeVideoClip, kZRObjectTypeNone};
    for (ZRObjectType type : kControls) {
        SCOPED_TRACE(type);
        TestObject object(type);
        ControlVisitor controls;
        KindVisitor objects;
        // Style 0 visits the object alone, so each visitor records exactly one letter.
        EXPECT_TRUE(object.Traverse(0, 0, controls));
        EXPECT_TRUE(object.Traverse(0, 0, objects));
        EXPECT_EQ(controls.seen, "c");
        EXPECT_EQ(objects.seen, "o");
    }
    for (ZRObjectType type : kOthers) {
        SCOPED_TRACE(type);
        TestObject object(type);
        ControlVisitor controls;
        object.Traverse(0, 0, controls);
        EXPECT_EQ(controls.seen, "o");
    }
    ZRObjectVisitor base;
    // Null is passed on purpose: the default visits must answer true, to continue the walk,
    // without touching the pointer.
    EXPECT_TRUE(base.OnParagraph(nullptr));
    EXPECT_TRUE(base.OnBlock(nullptr));
}

TEST_F(ObjectTreeTest, TraverseOrders)
{
    // Kind letters double as names here: the card is 'o' (object), its controls 'c'.
    TestObject card(kZRObjectTypeCard);
    TestObject* first = card.Adopt(new TestObject(kZRObjectTypeButton));
    card.Adopt(new TestObject(kZRObjectTypeField));
    struct Case {
        uint32_t style;
        ZRObject* stopAt;
        bool result;
        const char* seen;
    };
    // Owner first gives "occ", and post-order moves the card to the end, "cco". A stop at the
    // first child ends everything: its sibling is not visited, and in post-order neither is the
    // card, which leaves "c". The false result has to come back out through the card's own
    // Traverse.
    const Case kCases[] = {
        {0, nullptr, true, "o"},
        {kZRObjectTraverseChildren, nullptr, true, "occ"},
        {kZRObjectTraverseChildren | kZRObjectTraversePostOrder, nullptr, true, "cco"},
        {kZRObjectTraverseChildren, first, false, "oc"},
        {kZRObjectTraverseChildren | kZRObjectTraversePostOrder, first, false, "c"},
        {kZRObjectTraverseChildren, &card, false, "o"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " stop " << c.stopAt);
        ControlVisitor visitor;
        visitor.stopAt = c.stopAt;
        EXPECT_EQ(card.Traverse(c.style, 0, visitor), c.result);
        EXPECT_EQ(visitor.seen, c.seen);
    }
}

using ObjectRecordTest = ObjectTest;

TEST_F(ObjectRecordTest, ColorAndPatternSlotsKeepSlotOrder)
{
    ZRAutoRef<ZRStringRef> blue = Text("blue");
    TestObject object;
    // The slots are filled out of order, 6, 1, 3 and then 7, 0, and each colour's channels repeat
    // its slot number. A lookup that returned a neighbour's entry would therefore show the wrong
    // number.
    object.SetColor(6, ZRColor{6, 6, 6}, nullptr);
    object.SetColor(1, ZRColor{1, 1, 1}, blue.Get());
    object.SetColor(3, ZRColor{3, 3, 3}, nullptr);
    object.SetPattern(7, 107);
    object.SetPattern(0, 100);
    // Colours use the low byte and patterns the high one, one bit per slot. Colours 1, 3 and 6
    // give 0x02 + 0x08 + 0x40 = 0x4A; patterns 0 and 7 give 0x0100 + 0x8000 = 0x8100.
    EXPECT_EQ(object.GetColorMask(), 0x8100 | 0x4A);
    struct Case {
        uint32_t slot;
        bool hasColor;
        uint16_t channel;
        bool hasPattern;
        uint32_t imageId;
    };
    static constexpr Case kCases[] = {
        {0, false, 0, true, 100}, {1, true, 1, false, 0},   {3, true, 3, false, 0},
        {6, true, 6, false, 0},   {7, false, 0, true, 107}, {2, false, 0, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.slot);
        ZRColor color{};
        ZRStringRef name = nullptr;
        EXPECT_EQ(object.GetColor(c.slot, &color, &name), c.hasColor);
        if (c.hasColor) {
            EXPECT_EQ(color.red, c.channel);
        }
        uint32_t imageId = 0;
        EXPECT_EQ(object.GetPattern(c.slot, &imageId), c.hasPattern);
        if (c.hasPattern) {
            EXPECT_EQ(imageId, c.imageId);
        }
    }
    // Setting a slot that is already in use replaces both the value and the name, so the old name
    // "blue" must go even though the new call passes none.
    object.SetColor(1, ZRColor{9, 9, 9}, nullptr);
    object.RemoveColor(3);
    object.RemovePattern(0);
    ZRColor color{};
    // Starts as a non-null name, so the null seen afterwards must have been written by GetColor.
    ZRStringRef name = blue.Get();
    ASSERT_TRUE(object.GetColor(1, &color, &name));
    EXPECT_EQ(color.red, 9);
    EXPECT_EQ(name, nullptr);
    // The name argument may be null when the caller does not want it. Slot 6 is read after slot 3
    // was removed, so its entry must still be found at its new position.
    ASSERT_TRUE(object.GetColor(6, &color, nullptr));
    EXPECT_EQ(color.red, 6);
    EXPECT_EQ(object.GetColorMask(), 0x8000 | 0x42);
}

TEST_F(ObjectRecordTest, TextAttributes)
{
    TestObject object;
    object.SetTextSize(12);
    EXPECT_EQ(object.GetFontFlags(), kZRObjectFontHasTextSize);
    // The has-font bit in the argument is ignored because no font was set, and the existing
    // has-size bit survives although the argument lacks it. Those bits follow the stored values; a
    // caller can change just the others this way.
    object.SetFontFlags(kZRObjectFontUnicode | kZRObjectFontHasTextFont);
    EXPECT_EQ(object.GetFontFlags(), kZRObjectFontHasTextSize | kZRObjectFontUnicode);
    EXPECT_EQ(object.GetTextFont(), nullptr);
    // Clearing an attribute resets the value to 0 together with its bit, and leaves the Unicode
    // bit alone.
    object.ClearTextAttributes(kZRObjectFontHasTextSize);
    EXPECT_EQ(object.GetTextSize(), 0);
    EXPECT_EQ(object.GetFontFlags(), kZRObjectFontUnicode);
}

TEST_F(ObjectRecordTest, ChangesOfWatchedObjects)
{
    enum Kind { kProperty, kKinds };
    struct Case {
        bool watched;
        Kind kind;
        uint32_t value;
        uint8_t flags;
        bool pending;
    };
    // Nothing is recorded for an object that is not watched, and setting the custom property set
    // is not recorded even for one that is. 0x3F fills the whole kinds mask. 0x41 has two bits but
    // leaves a single mark, 0x2, so a bit outside the known kinds must not spill into the other
    // change flags, which share the same byte.
    static constexpr Case kCases[] = {
        {true, kProperty, 1, kZRObjectChangeWatched | 0x2, true},
        {true, kProperty, kZRPropertyCustomPropertySet, kZRObjectChangeWatched, false},
        {false, kProperty, 1, 0, false},
        {true, kKinds, 0x3F, kZRObjectChangeWatched | kZRObjectChangeKindsMask, true},
        {true, kKinds, 0x41, kZRObjectChangeWatched | 0x2, true},
        {false, kKinds, 0x3F, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << (c.kind == kProperty ? "property " : "kinds ") << c.value
                                        << (c.watched ? " watched" : ""));
        TestObject object;
        object.SetChangeFlags(c.watched ? kZRObjectChangeWatched : 0);
        // The pending flag is global and the marking calls turn it on, so it is reset before each
        // row to show what that row alone did.
        ZRobjectchangepending = false;
        if (c.kind == kProperty)
            object.MarkPropertyChanged(c.value);
        else
            object.MarkChanged(uint8_t(c.value));
        EXPECT_EQ(object.GetChangeFlags(), c.flags);
        EXPECT_EQ(ZRobjectchangepending, c.pending);
    }
    ZRobjectchangepending = false;
}

TEST_F(ObjectRecordTest, ResizeParentGroup)
{
    TestObject card(kZRObjectTypeCard);
    auto* group = new ZRGroup();
    group->SetParent(&card);
    auto* member = new ZRGroup();
    auto* inner = new ZRGroup();
    // Borders are turned off so that the margin is all that is added around the contents and the
    // sizes below stay easy to work out.
    group->SetFlag(false, kZRObjectFlagShowBorder);
    member->SetFlag(false, kZRObjectFlagShowBorder);
    inner->SetRect(ZRRectangle{10, 10, 20, 20});
    member->AddControl(inner);
    group->AddControl(member);
    // Watching starts once the groups are filled, so the fitting done by AddControl leaves no mark
    // on the group.
    group->SetChangeFlags(kZRObjectChangeWatched);
    ZRobjectchangepending = false;

    // Margins of 4 around the member; a refit that changes nothing records nothing.
    EXPECT_EQ(group->GetRect(), (ZRRectangle{2, 2, 36, 36}));
    EXPECT_FALSE(member->ResizeParentGroup());
    EXPECT_EQ(group->GetChangeFlags(), kZRObjectChangeWatched);
    // SetGeometry moves the member without refitting the group, which is why the explicit call
    // follows. The new fit is 40 - 4 = 36, 10 - 4 = 6 and 20 + 8 = 28. The result is true because
    // the group's rectangle changed, and the change is marked because the group is watched.
    member->SetGeometry(ZRRectangle{40, 10, 20, 20});
    EXPECT_TRUE(member->ResizeParentGroup());
    EXPECT_EQ(group->GetRect(), (ZRRectangle{36, 6, 28, 28}));
    EXPECT_EQ(group->GetChangeFlags(), kZRObjectChangeWatched | 0x2);
    EXPECT_TRUE(ZRobjectchangepending);
    ZRobjectchangepending = false;
    // A group that locks its updates stays as it is, and only a group owner recomputes.
    group->SetLockUpdates(true);
    member->SetGeometry(ZRRectangle{80, 10, 20, 20});
    EXPECT_FALSE(member->ResizeParentGroup());
    EXPECT_EQ(group->GetRect(), (ZRRectangle{36, 6, 28, 28}));
    // The group's own parent is a card, so there is nothing to refit and the answer is false,
    // whatever the lock.
    EXPECT_FALSE(group->ResizeParentGroup());
    EXPECT_FALSE(ZRobjectchangepending);
    group->SetParent(nullptr);
    delete group;
}

// An id of 0 asks for the stack's current card and any other id must match a card exactly; 1003
// finds none and gives null instead of falling back to the current one.
TEST_F(ObjectRecordTest, GetCardAsksTheStack)
{
    // Without a stack there is no card.
    TestObject loose(kZRObjectTypeButton);
    EXPECT_EQ(loose.GetCard(0), nullptr);
    ZRStack stack;
    ZRCard* card = stack.EnsureCurrentCard();
    ASSERT_NE(card, nullptr);
    card->SetId(1002);
    auto* button = new TestObject(kZRObjectTypeButton);
    button->SetParent(card);
    EXPECT_EQ(button->GetCard(0), card);
    EXPECT_EQ(button->GetCard(1002), card);
    EXPECT_EQ(button->GetCard(1003), nullptr);
    delete button;
}

TEST_F(ObjectRecordTest, Names)
{
    TestObject object;
    ASSERT_TRUE(object.SetNameFromCString("Tool Tip"));
    EXPECT_TRUE(object.HasName(ZRNAME("tool tip")));
    EXPECT_TRUE(object.HasName(ZRNAME("TOOL TIP")));
    // Names match without regard to case, but the space counts. An object that has a name does not
    // match the empty name either.
    EXPECT_FALSE(object.HasName(ZRNAME("tooltip")));
    EXPECT_FALSE(object.HasName(kZREmptyName));

    TestObject copy(object);
    EXPECT_EQ(copy.GetName(), object.GetName());
    // A null name is stored as the shared empty name, so GetName does not return null. The
    // original must keep its name, which the loop below relies on.
    copy.SetName(nullptr);
    EXPECT_EQ(copy.GetName(), kZREmptyName);

    // Running out of memory keeps the old name.
    for (uint64_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Makes the n-th allocation fail, with n growing until the call gets through without
        // reaching it. That way each allocation made while setting the name is failed once, and
        // after each failure the error must be pending and the old name intact.
        ZRTestingFailAllocation(n);
        bool ok = object.SetNameFromCString("Player Rate");
        // Zero switches the failures off again before the checks, which may allocate memory
        // themselves.
        ZRTestingFailAllocation(0);
        if (ok)
            break;
        EXPECT_TRUE(ZRErrorIsPending());
        ZRErrorReset();
        EXPECT_TRUE(object.HasName(ZRNAME("Tool Tip")));
    }
    EXPECT_TRUE(object.HasName(ZRNAME("player rate")));
}

TEST_F(ObjectRecordTest, ScriptAndToolTip)
{
    ZRAutoRef<ZRStringRef> script = Text("on openCard\nend openCard");
    TestObject object;
    object.SetScript(script.Get());
    object.SetToolTip(script.Get());
    EXPECT_EQ(object.GetStoredScript(), script.Get());
    // One reference belongs to the test and one each to the script and the tooltip. Setting null
    // must release the old string and store the shared empty one, which brings the count back to
    // 1.
    EXPECT_EQ(ZRValueGetRetainCount(script.Get()), 3u);
    object.SetScript(nullptr);
    object.SetToolTip(nullptr);
    EXPECT_EQ(object.GetStoredScript(), kZREmptyString);
    EXPECT_EQ(object.GetToolTip(), kZREmptyString);
    EXPECT_EQ(ZRValueGetRetainCount(script.Get()), 1u);
}

using NativeLayerTest = ObjectTest;

std::string Joined(const std::vector<std::string>& lines)
{
    // Each entry ends with a semicolon, the last one included, so the expected texts below do as
    // well.
    std::string text;
    for (const std::string& line : lines)
        text += line + ";";
    return text;
}

TEST_F(NativeLayerTest, SetNativeLayer)
{
    TestObject card(kZRObjectTypeCard);
    TestObject* widget = card.Adopt(new TestObject(kZRObjectTypeWidget));
    widget->SetRect(ZRRectangleSet(10, 20, 30, 40));
    int view = 0;
    // The widget is already open when it gets its layer, so the layer must be attached at once
    // instead of at the next opening. The view is just an address to recognise later; nothing
    // reads the int.
    widget->Open();
    ASSERT_TRUE(widget->SetNativeLayer(&view));
    ZRWidgetNativeLayer* layer = ZRWidgetNativeLayerOf(widget);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(widget->GetNativeView(), &view);
    EXPECT_TRUE(layer->IsAttached());
    // The order matters: attach, then viewport, geometry and visibility, so the view is placed
    // before it shows. The owner is a card, not a group, so the viewport is unbounded, running
    // from -32768 to -32768 + 65535 = 32767.
    EXPECT_EQ(Joined(layer->GetLog()), "attach;viewport -32768,-32768,65535,65535;geometry 10,20,30,40;visible true;");

    // SetGeometry tells the layer by itself. SetFlag does not: the log gains "visible false" once,
    // and the explicit LayerVisibilityChanged is what brings it. LayerSyncGeometry sends the same
    // rectangle again even though nothing moved.
    widget->SetGeometry(ZRRectangleSet(1, 2, 3, 4));
    widget->SetFlag(false, kZRObjectFlagVisible);
    widget->LayerVisibilityChanged();
    widget->LayerOrderChanged();
    widget->LayerSyncGeometry();
    widget->Close();
    EXPECT_FALSE(layer->IsAttached());
    EXPECT_EQ(Joined(layer->GetLog()), "attach;viewport -32768,-32768,65535,65535;geometry 10,20,30,40;visible true;"
                                       "geometry 1,2,3,4;visible false;restack;geometry 1,2,3,4;detach;");

    // The widget gives up its layer here, so the layer pointer taken above must not be used from
    // this point on.
    EXPECT_TRUE(widget->SetNativeLayer(nullptr));
    EXPECT_EQ(widget->GetNativeLayer(), nullptr);
    EXPECT_EQ(widget->GetNativeView(), nullptr);
}

// A screen out of memory for layers.
class NoLayerScreen : public ZRUIContext {
public:
    // A null result is how a screen reports that no layer could be made; SetNativeLayer has to
    // turn it into a pending error.
    ZRNativeLayer* CreateNativeLayer(ZRObject*, void*) override { return nullptr; }
};

TEST_F(NativeLayerTest, ALayerThatCannotBeMadeIsAnErrorAndKeepsTheOldOne)
{
    TestObject card(kZRObjectTypeCard);
    TestObject* widget = card.Adopt(new TestObject(kZRObjectTypeWidget));
    int view = 0, other = 0;
    ASSERT_TRUE(widget->SetNativeLayer(&view));
    // Installed only after the first layer exists, so the failure hits the replacement. The new
    // layer must be made before the old one is let go, or the widget would end up with none.
    NoLayerScreen screen;
    ZRscreen = &screen;
    EXPECT_FALSE(widget->SetNativeLayer(&other));
    // The global must not keep pointing at the local screen. Removing the layer below then has to
    // work with no screen at all.
    ZRscreen = nullptr;
    EXPECT_TRUE(ZRErrorIsPending());
    ZRErrorReset();
    EXPECT_EQ(widget->GetNativeView(), &view);
    EXPECT_TRUE(widget->SetNativeLayer(nullptr));
}

TEST_F(NativeLayerTest, LayerInGroupTakesGroupClipAndVisibility)
{
    const uint32_t tool = ZRtool;
    ZRtool = 1;
    ZRGroup group;
    // The border goes too, so the clip seen in the log is the group's full rectangle, 0,0,50,60,
    // with nothing taken off the edges.
    group.SetFlag(false, kZRObjectFlagVisible | kZRObjectFlagShowBorder);
    group.SetGeometry(ZRRectangle{0, 0, 50, 60});
    TestObject player(kZRObjectTypePlayer);
    player.SetParent(&group);
    int view = 0;
    ASSERT_TRUE(player.SetNativeLayer(&view));
    ZRWidgetNativeLayer* layer = ZRWidgetNativeLayerOf(&player);
    ASSERT_NE(layer, nullptr);
    // Hidden with the group; shown with it, clipped by it.
    player.Open();
    // The player's own visible flag is on, so it can only be the hidden group that keeps the layer
    // from showing after the opening.
    EXPECT_FALSE(layer->IsShown());
    group.SetFlag(true, kZRObjectFlagVisible);
    // Showing the group does not reach the player's layer by itself here, so the player is told to
    // look at its visibility again.
    player.LayerVisibilityChanged();
    EXPECT_TRUE(layer->IsShown());
    // The geometry is all zeros because the player was never given a rectangle. There is no
    // "visible false" entry for the time it was hidden; the first visibility the log records is
    // true.
    EXPECT_EQ(Joined(layer->GetLog()), "attach;viewport 0,0,50,60;geometry 0,0,0,0;visible true;");
    player.Close();
    player.SetParent(nullptr);
    ZRtool = tool;
}

}  // namespace
