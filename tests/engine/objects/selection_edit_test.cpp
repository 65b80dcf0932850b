// The selection edited on an open card: deleting it keeps the controls for undo, which puts them
// back with their ids in their layers and groups (and undoing again deletes them again); a
// selection with a control that refuses deletion loses nothing; a drag that duplicates leaves the
// originals and moves copies, which take the mouse. Drawn through the tile cache, the handles of a
// selected control lie over it, sprites included, and moving a selected control leaves no marks of
// its handles behind. Cutting the selection puts it on the clipboard and keeps its controls for
// undo; pasting selects what came back; grouping the selection gathers it where it lies; the keys
// that nothing took copy, cut, paste and undo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/control_edit.h"
#include "controls/control_templates.h"
#include "controls/graphic.h"
#include "controls/group.h"
#include "exec/error_list.h"
#include "foundation/name.h"
#include "graphics/graphics.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/object_pointer.h"
#include "objects/selected_list.h"
#include "objects/stack_list.h"
#include "objects/undo_list.h"
#include "runtime/clipboard.h"
#include "runtime/engine_names.h"
#include "runtime/font.h"
#include "runtime/globals.h"
#include "stack_file_fixture.h"
#include "stack_fixture.h"

namespace {

constexpr uint32_t kSlotBack = 1;
constexpr uint8_t kLayerDynamic = 1;

class SelectionEdit : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        ASSERT_TRUE(ZRGInitialize());
        m_screen = std::make_unique<OneDisplayScreen>();
        ZRscreen = m_screen.get();
        m_grid = ZRgridon;
        m_handleColor = ZRselectionhandlecolor;
        ZRgridon = false;
        m_stack = NewMainStack("Main", 1);
        m_stack->SetRect(ZRRectangleSet(0, 0, 240, 160));
        ASSERT_TRUE(m_stack->OpenWithMode(m_stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
        m_card = m_stack->GetCurrentCard();
        m_card->SetColor(kSlotBack, ZRColor{0xFFFF, 0xFFFF, 0xFFFF}, nullptr);
    }
    void TearDown() override
    {
        ZRselected.Clear(false);
        ZRundos.Clear();
        ZRClipboard::System().Clear();
        ZRErrorListClear(&ZRexecerrors);
        ZRgridon = m_grid;
        ZRselectionhandlecolor = m_handleColor;
        ZRscreen = nullptr;
        m_screen.reset();
        StackTest::TearDown();
        ZRFontFreePlatformFonts();
        ZRGFinalize();
    }

    // A filled box of the colour on the card, on top.
    ZRGraphic* Box(const ZRRectangle& rect, const ZRColor& color, const char* name = nullptr)
    {
        auto* box = new ZRGraphic();
        box->SetId(m_stack->NewId());
        if (name != nullptr) {
            EXPECT_TRUE(box->SetNameFromCString(name));
        }
        box->SetRect(rect);
        box->SetFlag(true, kZRGraphicFlagFilled);
        box->SetFlag(false, kZRObjectFlagShowBorder | kZRGraphicFlagAntialiased);
        box->SetLineSizeProperty(0);
        box->SetColor(kSlotBack, color, nullptr);
        m_card->InsertChild(box, nullptr);
        return box;
    }
    // The names of the card's controls bottom first, a group's members in brackets after it.
    std::string Layers() const
    {
        std::string text;
        ZRRingForEach(m_card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
            ZRControl* control = reference->GetObject();
            text += NameOf(control);
            if (control->GetType() == kZRObjectTypeGroup) {
                text += "[";
                ZRRingForEach(static_cast<ZRGroup*>(control)->GetControls(), [&](ZRControl* member) {
                    text += NameOf(member) + " ";
                    return true;
                });
                text += "]";
            }
            text += " ";
            return true;
        });
        return text;
    }
    static std::string NameOf(ZRControl* control)
    {
        return control->GetName() != nullptr ? ToUtf8(ZRNameGetString(control->GetName())) : "?";
    }
    // The control of the name on the card or in one of its groups; null for none.
    ZRControl* Named(const std::string& name) const
    {
        ZRControl* found = nullptr;
        ZRRingForEach(m_card->GetObjectPointers(), [&](ZRObjectPointer* reference) {
            ZRControl* control = reference->GetObject();
            if (NameOf(control) == name)
                found = control;
            if (control->GetType() == kZRObjectTypeGroup)
                ZRRingForEach(static_cast<ZRGroup*>(control)->GetControls(), [&](ZRControl* member) {
                    if (NameOf(member) == name)
                        found = member;
                    return true;
                });
            return found == nullptr;
        });
        return found;
    }

    void Redraw()
    {
        m_stack->InvalidateWindowRect(ZRRectangle{0, 0, 240, 160});
        m_stack->RedrawWindow();
    }
    std::vector<uint32_t> Window() const
    {
        bool fresh = false;
        ZRGContextRef surface = ZRscreen->GetWindowSurface(m_stack->GetWindow(), &fresh);
        const auto* pixels = static_cast<const uint32_t*>(ZRGContextGetPixels(surface));
        return std::vector<uint32_t>(pixels, pixels + ZRGContextGetWidth(surface) * ZRGContextGetHeight(surface));
    }
    uint32_t PixelAt(const std::vector<uint32_t>& window, int x, int y) const
    {
        return window[size_t(y) * 240 + size_t(x)] & 0xFFFFFF;
    }
    // What the window shows after the pending redraw equals a fresh render of the whole card.
    void ExpectSameAsFresh()
    {
        m_stack->RedrawWindow();
        const std::vector<uint32_t> shown = Window();
        m_stack->RedrawAll();
        m_stack->RedrawWindow();
        EXPECT_TRUE(Window() == shown) << "the window keeps pixels a fresh render does not show";
    }

    std::unique_ptr<ZRUIContext> m_screen;
    ZRStack* m_stack = nullptr;
    ZRCard* m_card = nullptr;
    bool m_grid = false;
    ZRColor m_handleColor{};
};

}  // namespace

TEST_F(SelectionEdit, UndoPutsDeletedControlsBackInTheirLayersAndGroups)
{
    const ZRColor grey{0x8080, 0x8080, 0x8080};
    Box(ZRRectangle{10, 10, 20, 20}, grey, "a");
    ZRGraphic* b = Box(ZRRectangle{40, 10, 20, 20}, grey, "b");
    ZRGraphic* m1 = Box(ZRRectangle{10, 60, 20, 20}, grey, "m1");
    ZRGraphic* m2 = Box(ZRRectangle{40, 60, 20, 20}, grey, "m2");
    ZRGraphic* c = Box(ZRRectangle{70, 10, 20, 20}, grey, "c");
    auto* group = new ZRGroup();
    group->SetId(m_stack->NewId());
    ASSERT_TRUE(group->SetNameFromCString("g"));
    m_card->InsertChild(group, c);  // below c
    for (ZRControl* member : {static_cast<ZRControl*>(m1), static_cast<ZRControl*>(m2)}) {
        m_card->RemoveChild(member);
        group->InsertChild(member, nullptr);
    }
    const uint32_t bId = b->GetId(), cId = c->GetId(), m1Id = m1->GetId();
    ASSERT_EQ(Layers(), "a b g[m1 m2 ] c ");

    // Selected top first: each control's layer is noted with those before it gone.
    ASSERT_TRUE(ZRselected.Add(c, false));
    ASSERT_TRUE(ZRselected.Add(m1, false));
    ASSERT_TRUE(ZRselected.Add(b, false));
    ASSERT_TRUE(ZRselected.Delete());
    EXPECT_EQ(Layers(), "a g[m2 ] ");
    EXPECT_EQ(ZRselected.Count(), 0u);

    // Each control put back hears "selectedObjectChanged" from the queue, once the handler that
    // undid waits.
    const uint32_t pending = m_screen->GetPendingMessageCount();
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(m_screen->GetPendingMessageCount(), pending + 3);
    EXPECT_EQ(Layers(), "a b g[m1 m2 ] c ");
    EXPECT_EQ(Named("b")->GetId(), bId);
    EXPECT_EQ(Named("c")->GetId(), cId);
    EXPECT_EQ(Named("m1")->GetId(), m1Id);
    EXPECT_EQ(Named("m1")->GetParent(), group);
    EXPECT_EQ(ZRselected.Count(), 3u);
    EXPECT_TRUE(Named("b")->GetState(kZRObjectStateSelected));

    // Undo again deletes them again, and once more brings them back.
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Layers(), "a g[m2 ] ");
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Layers(), "a b g[m1 m2 ] c ");

    // Deleting the group takes its members along, and undo brings all back.
    ZRselected.Clear(false);
    ASSERT_TRUE(ZRselected.Add(group, false));
    ASSERT_TRUE(ZRselected.Delete());
    EXPECT_EQ(Layers(), "a b c ");
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Layers(), "a b g[m1 m2 ] c ");
}

TEST_F(SelectionEdit, ASelectionWithAControlThatRefusesLosesNothing)
{
    const ZRColor grey{0x8080, 0x8080, 0x8080};
    ZRGraphic* a = Box(ZRRectangle{10, 10, 20, 20}, grey, "a");
    auto* group = new ZRGroup();
    group->SetId(m_stack->NewId());
    ASSERT_TRUE(group->SetNameFromCString("g"));
    group->SetFlag(true, kZRGroupFlagCantDelete);
    m_card->InsertChild(group, nullptr);
    ZRUndoRecord moved;
    ASSERT_TRUE(ZRundos.Add(a, moved));
    ASSERT_TRUE(ZRselected.Add(a, false));
    ASSERT_TRUE(ZRselected.Add(group, false));
    EXPECT_FALSE(ZRselected.DeleteQuiet());
    EXPECT_EQ(Layers(), "a g[] ");
    EXPECT_EQ(ZRselected.Count(), 2u);
    EXPECT_FALSE(ZRundos.IsEmpty()) << "the last change stays undoable";
}

TEST_F(SelectionEdit, ADuplicatingDragMovesCopiesAndLeavesTheOriginals)
{
    const ZRColor grey{0x8080, 0x8080, 0x8080};
    ZRGraphic* a = Box(ZRRectangle{10, 10, 20, 20}, grey, "a");
    ZRGraphic* b = Box(ZRRectangle{50, 10, 20, 20}, grey, "b");
    Box(ZRRectangle{100, 100, 20, 20}, grey, "other");
    // Pressed on b, the primary object, with a selected after it.
    ASSERT_TRUE(ZRselected.Add(b, false));
    ASSERT_TRUE(ZRselected.Add(a, false));
    b->SetState(true, kZRControlStatePressed | kZRControlStateMoving);
    ZRmousex = 55;
    ZRmousey = 15;
    ZRselected.SetStartPoint(55, 15, true);
    ZRselected.DragTo(55, 15);  // no move yet: nothing copied
    EXPECT_EQ(Layers(), "a b other ");
    ZRselected.DragTo(65, 45);
    // The copies join on top in layer order; the copy of the primary object leads the selection.
    EXPECT_EQ(Layers(), "a b other a b ");
    EXPECT_EQ(ZRselected.Count(), 2u);
    auto* copyB = static_cast<ZRControl*>(ZRselected.GetFirst());
    ASSERT_NE(copyB, nullptr);
    EXPECT_NE(copyB, b);
    EXPECT_EQ(NameOf(copyB), "b");
    EXPECT_NE(copyB->GetId(), b->GetId());
    EXPECT_EQ(copyB->GetRect(), (ZRRectangle{60, 40, 20, 20}));
    auto* copyA = static_cast<ZRControl*>(ZRselected.GetObjects()[1].Get());
    EXPECT_EQ(NameOf(copyA), "a");
    EXPECT_EQ(copyA->GetRect(), (ZRRectangle{20, 40, 20, 20}));
    EXPECT_EQ(b->GetRect(), (ZRRectangle{50, 10, 20, 20}));
    EXPECT_EQ(a->GetRect(), (ZRRectangle{10, 10, 20, 20}));
    EXPECT_FALSE(b->GetState(kZRObjectStateSelected));
    EXPECT_FALSE(a->GetState(kZRObjectStateSelected));
    // The copy of the pressed control holds the mouse now, and the press with it.
    EXPECT_EQ(m_card->GetMouseControl(), copyB);
    EXPECT_TRUE(copyB->GetState(kZRControlStatePressed | kZRControlStateMoving));
    EXPECT_FALSE(b->GetState(kZRControlStatePressed | kZRControlStateMoving));
    // Further steps move the copies on.
    ZRselected.DragTo(75, 45);
    EXPECT_EQ(copyA->GetRect(), (ZRRectangle{30, 40, 20, 20}));
    EXPECT_TRUE(ZRselected.EndDrag());
}

TEST_F(SelectionEdit, HandlesLieOverTheControlsSpritesIncluded)
{
    ZRselectionhandlecolor = ZRColor{0, 0xFFFF, 0};
    ZRGraphic* scenery = Box(ZRRectangle{20, 20, 60, 40}, ZRColor{0xFFFF, 0, 0});
    ZRGraphic* sprite = Box(ZRRectangle{120, 20, 60, 40}, ZRColor{0, 0, 0xFFFF});
    sprite->SetLayerMode(kLayerDynamic);
    m_stack->SetAcceleratedRendering(true);
    Redraw();
    ASSERT_TRUE(sprite->HasOwnLayer());
    ASSERT_TRUE(ZRselected.Add(scenery, false));
    ASSERT_TRUE(ZRselected.Add(sprite, false));
    m_stack->RedrawWindow();
    const std::vector<uint32_t> shown = Window();
    // The bottom-right handle's centre lies on each control's corner.
    EXPECT_EQ(PixelAt(shown, 79, 59), 0x00FF00u) << "scenery";
    EXPECT_EQ(PixelAt(shown, 179, 59), 0x00FF00u) << "sprite";
    ExpectSameAsFresh();
}

TEST_F(SelectionEdit, MovingASelectedControlLeavesNoHandlesBehind)
{
    ZRselectionhandlecolor = ZRColor{0, 0xFFFF, 0};
    ZRGraphic* scenery = Box(ZRRectangle{20, 20, 60, 40}, ZRColor{0xFFFF, 0, 0});
    ZRGraphic* sprite = Box(ZRRectangle{120, 20, 60, 40}, ZRColor{0, 0, 0xFFFF});
    sprite->SetLayerMode(kLayerDynamic);
    m_stack->SetAcceleratedRendering(true);
    ASSERT_TRUE(ZRselected.Add(scenery, false));
    ASSERT_TRUE(ZRselected.Add(sprite, false));
    Redraw();
    ASSERT_TRUE(sprite->HasOwnLayer());
    // Moved as a script moves them, not through the edit mode's own paths.
    scenery->LayerSetRect(ZRRectangle{30, 80, 60, 40});
    sprite->LayerSetRect(ZRRectangle{130, 80, 60, 40});
    m_stack->RedrawWindow();
    const std::vector<uint32_t> shown = Window();
    EXPECT_EQ(PixelAt(shown, 79, 59), 0xFFFFFFu) << "the scenery's old handle";
    EXPECT_EQ(PixelAt(shown, 179, 59), 0xFFFFFFu) << "the sprite's old handle";
    ExpectSameAsFresh();
    // Deselected, the handles go.
    ZRselected.Clear(false);
    ExpectSameAsFresh();
    EXPECT_EQ(PixelAt(Window(), 89, 119), 0xFF0000u);
}

TEST_F(SelectionEdit, HandlesHideWhileTheDragCommandRuns)
{
    ZRselectionhandlecolor = ZRColor{0, 0xFFFF, 0};
    ZRGraphic* box = Box(ZRRectangle{20, 20, 60, 40}, ZRColor{0xFFFF, 0, 0});
    ASSERT_TRUE(ZRselected.Add(box, false));
    Redraw();
    EXPECT_EQ(PixelAt(Window(), 79, 59), 0x00FF00u);
    {
        const ZRDragCommandScope dragging;
        m_stack->RedrawWindow();
        EXPECT_EQ(PixelAt(Window(), 79, 59), 0xFF0000u);
        EXPECT_EQ(PixelAt(Window(), 82, 62), 0xFFFFFFu);
    }
    m_stack->RedrawWindow();
    EXPECT_EQ(PixelAt(Window(), 79, 59), 0x00FF00u);
}

TEST_F(SelectionEdit, ADoubleClickOnTheBareCardSelectsTheCardUnderThePointer)
{
    const uint32_t tool = ZRtool;
    ZRGraphic* box = Box(ZRRectangle{20, 20, 60, 40}, ZRColor{0xFFFF, 0, 0});
    ASSERT_TRUE(ZRselected.Add(box, false));
    ZRtool = 1;  // browse: the selection stays
    EXPECT_TRUE(m_card->MouseDoubleUp(1));
    EXPECT_EQ(ZRselected.GetFirst(), box);
    ZRtool = 16;  // pointer
    EXPECT_TRUE(m_card->MouseDoubleUp(1));
    EXPECT_EQ(ZRselected.GetFirst(), m_card);
    EXPECT_EQ(ZRselected.Count(), 1u);
    EXPECT_FALSE(box->GetState(kZRObjectStateSelected));
    ZRtool = tool;
}

namespace {

bool ClipboardHoldsObjects()
{
    return ZRClipboard::System().HasKind(kZRRawClipboardTypeObjects);
}

// Makes the tool, the look and the default stack what a test needs, and puts them back after.
class EditScope {
public:
    EditScope(ZRStack* stack, uint32_t tool)
        : m_tool(ZRtool),
          m_look(ZRlookandfeel),
          m_stack(ZRdefaultstack),
          m_top(ZRtopstack)
    {
        ZRtool = tool;
        ZRdefaultstack.Assign(stack);
        ZRtopstack.Assign(stack);
    }
    ~EditScope()
    {
        ZRtool = m_tool;
        ZRlookandfeel = m_look;
        ZRmodifierstate = 0;
        ZRdefaultstack = m_stack;
        ZRtopstack = m_top;
    }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

private:
    uint32_t m_tool;
    uint16_t m_look;
    ZRObjectHandle m_stack;
    ZRObjectHandle m_top;
};

constexpr uint32_t kToolPointer = 16;

}  // namespace

TEST_F(SelectionEdit, ACutGoesToTheClipboardAndUndoOrPasteBringsItBack)
{
    const EditScope scope(m_stack, kToolPointer);
    const ZRColor grey{0x8080, 0x8080, 0x8080};
    ZRGraphic* a = Box(ZRRectangle{10, 10, 20, 20}, grey, "a");
    Box(ZRRectangle{40, 10, 20, 20}, grey, "b");
    ZRGraphic* c = Box(ZRRectangle{300, 300, 20, 20}, grey, "c");  // its centre lies off the card
    const uint32_t aId = a->GetId(), cId = c->GetId();
    ASSERT_TRUE(ZRselected.Add(c, false));
    ASSERT_TRUE(ZRselected.Add(a, false));
    ASSERT_TRUE(ZRselected.Cut());
    EXPECT_EQ(Layers(), "b ");
    EXPECT_EQ(ZRselected.Count(), 0u);
    EXPECT_TRUE(ClipboardHoldsObjects());

    // Undo puts the controls back with their ids in their layers, selected (as new objects: the
    // pointers above are stale from here on).
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Layers(), "a b c ");
    EXPECT_EQ(Named("a")->GetId(), aId);
    EXPECT_EQ(Named("c")->GetId(), cId);
    EXPECT_EQ(ZRselected.Count(), 2u);

    // A paste under the pointer tool selects what it brought; what would lie off the card is
    // centred on it.
    ZRObject* pasted = nullptr;
    ASSERT_TRUE(ZRdispatcher->Paste(&pasted, false));
    EXPECT_EQ(Layers(), "a b c c a ");
    EXPECT_EQ(ZRselected.Count(), 2u);
    const std::vector<ZRObjectHandle>& selected = ZRselected.GetObjects();
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_NE(selected[0].Get(), c);
    EXPECT_EQ(static_cast<ZRControl*>(selected[0].Get())->GetRect(), (ZRRectangle{110, 70, 20, 20}));
    EXPECT_EQ(static_cast<ZRControl*>(selected[1].Get())->GetRect(), (ZRRectangle{10, 10, 20, 20}));

    // Copying leaves the controls where they are; nothing selected copies nothing.
    ZRClipboard::System().Clear();
    ZRselected.Clear(false);
    EXPECT_FALSE(ZRselected.Copy());
    EXPECT_FALSE(ClipboardHoldsObjects());
    ASSERT_TRUE(ZRselected.Add(Named("b"), false));
    EXPECT_TRUE(ZRselected.Copy());
    EXPECT_TRUE(ClipboardHoldsObjects());
    EXPECT_EQ(Layers(), "a b c c a ");
}

TEST_F(SelectionEdit, ACutKeepsWhatRefusesToGo)
{
    const ZRColor grey{0x8080, 0x8080, 0x8080};
    ZRGraphic* a = Box(ZRRectangle{10, 10, 20, 20}, grey, "a");
    auto* group = new ZRGroup();
    group->SetId(m_stack->NewId());
    ASSERT_TRUE(group->SetNameFromCString("g"));
    group->SetFlag(true, kZRGroupFlagCantDelete);
    m_card->InsertChild(group, nullptr);
    ASSERT_TRUE(ZRselected.Add(group, false));
    ASSERT_TRUE(ZRselected.Add(a, false));
    // The clipboard holds both: the one that refuses stays on the card as well.
    EXPECT_TRUE(ZRselected.CutQuiet());
    EXPECT_TRUE(ClipboardHoldsObjects());
    EXPECT_EQ(Layers(), "g[] ");
    EXPECT_EQ(ZRselected.Count(), 0u);
    ASSERT_TRUE(ZRundos.Undo());
    EXPECT_EQ(Layers(), "a g[] ");
}

TEST_F(SelectionEdit, GroupingTheSelectionGathersItWhereItLies)
{
    ZRControl* savedTemplate = ZRtemplategroup;
    ZRtemplategroup = new ZRGroup();
    const ZRColor grey{0x8080, 0x8080, 0x8080};
    ZRGraphic* a = Box(ZRRectangle{10, 10, 20, 20}, grey, "a");
    ZRGraphic* b = Box(ZRRectangle{40, 10, 20, 20}, grey, "b");
    ZRGraphic* c = Box(ZRRectangle{70, 10, 20, 20}, grey, "c");

    // Nothing selected groups nothing.
    ZRGroup* group = nullptr;
    EXPECT_TRUE(ZRselected.GroupSelection(1, 1, &group));
    EXPECT_EQ(group, nullptr);

    // Selected top first, the members keep their layer order.
    ASSERT_TRUE(ZRselected.Add(c, false));
    ASSERT_TRUE(ZRselected.Add(a, false));
    ASSERT_TRUE(ZRselected.GroupSelection(1, 1, &group));
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->SetNameFromCString("g"));
    EXPECT_EQ(Layers(), "b g[a c ] ");
    EXPECT_EQ(ZRselected.GetFirst(), group);
    EXPECT_EQ(ZRselected.Count(), 1u);
    EXPECT_FALSE(a->GetState(kZRObjectStateSelected));

    // Members selected inside the group are grouped inside it.
    ZRselected.Clear(false);
    ASSERT_TRUE(ZRselected.Add(a, false));
    ASSERT_TRUE(ZRselected.Add(c, false));
    ZRGroup* inner = nullptr;
    ASSERT_TRUE(ZRselected.GroupSelection(1, 1, &inner));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetParent(), group);
    EXPECT_EQ(a->GetParent(), inner);

    // Controls of different owners, or a shared group, change nothing: the error is recorded at
    // the statement's place.
    struct Case {
        std::vector<ZRObject*> selection;
        const char* error;
    };
    const Case cases[] = {
        {{b, a}, "782,3,4"},
        {{inner, b}, "782,3,4"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.error);
        ZRselected.Clear(false);
        for (ZRObject* object : k.selection)
            ASSERT_TRUE(ZRselected.Add(object, false));
        ZRErrorListClear(&ZRexecerrors);
        const std::string before = Layers();
        ZRGroup* none = nullptr;
        EXPECT_FALSE(ZRselected.GroupSelection(3, 4, &none));
        EXPECT_EQ(none, nullptr);
        EXPECT_EQ(Layers(), before);
        EXPECT_EQ(ZRselected.Count(), k.selection.size());
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRexecerrors.CopyText(text.Out()));
        EXPECT_EQ(ToUtf8(text.Get()), k.error);
    }
    group->SetFlag(true, kZRGroupFlagShared);
    ZRselected.Clear(false);
    ASSERT_TRUE(ZRselected.Add(group, false));
    ZRErrorListClear(&ZRexecerrors);
    ZRGroup* none = nullptr;
    EXPECT_FALSE(ZRselected.GroupSelection(3, 4, &none));
    ZRAutoRef<ZRStringRef> text;
    ASSERT_TRUE(ZRexecerrors.CopyText(text.Out()));
    EXPECT_EQ(ToUtf8(text.Get()), "723,3,4");
    group->SetFlag(false, kZRGroupFlagShared);

    delete ZRtemplategroup;
    ZRtemplategroup = savedTemplate;
}

TEST_F(SelectionEdit, KeysThatNothingTookEditTheSelection)
{
    const EditScope scope(m_stack, kToolPointer);
    constexpr uint16_t kShift = 1, kControl = 2, kAlt = 4;
    constexpr uint16_t kMotif = 2, kWindows95 = 5;
    struct Case {
        const char* name;
        uint32_t key;
        uint16_t modifiers;
        uint16_t look;
        bool copied;
        bool gone;
    };
    const Case cases[] = {
        {"control-c", 'c', kControl, kWindows95, true, false},
        {"control-C", 'C', kControl | kShift, kWindows95, true, false},
        {"control-c under Motif", 'c', kControl, kMotif, false, false},
        {"control-x", 'x', kControl, kWindows95, true, true},
        {"control-x under Motif", 'x', kControl, kMotif, false, false},
        {"shift-delete", 0xFFFF, kShift, kMotif, true, true},
        {"insert", 0xFF63, 0, kMotif, true, false},
        {"control-insert", 0xFF63, kControl, kMotif, true, false},
        {"copy key", 0x1004FF02, 0, kMotif, true, false},
        {"cut key", 0x1004FF03, 0, kMotif, true, true},
        {"plain c", 'c', 0, kWindows95, false, false},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string name = "k" + std::to_string(n++);
        ZRGraphic* box = Box(ZRRectangle{10, 10, 20, 20}, ZRColor{0, 0, 0}, name.c_str());
        ZRClipboard::System().Clear();
        ZRselected.Clear(false);
        ASSERT_TRUE(ZRselected.Add(box, false));
        ZRlookandfeel = k.look;
        ZRmodifierstate = k.modifiers;
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString(k.key < 128 ? std::string(1, char(k.key)).c_str() : "", text.Out()));
        EXPECT_EQ(m_stack->KeyDown(text.Get(), k.key), k.copied);
        ZRmodifierstate = 0;
        EXPECT_EQ(ClipboardHoldsObjects(), k.copied);
        EXPECT_EQ(Named(name) == nullptr, k.gone);
    }

    // Option-Backspace undoes the last cut; Control-V pastes what it left on the clipboard.
    ZRGraphic* box = Box(ZRRectangle{10, 10, 20, 20}, ZRColor{0, 0, 0}, "last");
    ZRselected.Clear(false);
    ASSERT_TRUE(ZRselected.Add(box, false));
    ASSERT_TRUE(ZRselected.Cut());
    ASSERT_EQ(Named("last"), nullptr);
    ZRmodifierstate = kAlt;
    EXPECT_TRUE(m_stack->KeyDown(kZREmptyString, 0xFF08));
    EXPECT_NE(Named("last"), nullptr);
    ZRlookandfeel = kWindows95;
    ZRmodifierstate = kControl;
    ZRAutoRef<ZRStringRef> v;
    ASSERT_TRUE(ZRStringCreateWithCString("v", v.Out()));
    const size_t before = Layers().size();
    EXPECT_TRUE(m_stack->KeyDown(v.Get(), 'v'));
    EXPECT_EQ(Layers().size(), before + std::string("last ").size());
}
