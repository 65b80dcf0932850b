// The engine's own drags with the real pointer (XTest): a press on a control and a move of
// dragDelta starts the drag, controls of the card get the drag messages and the source gets
// "dragEnd"; carried out of the window over another program's window that takes drops (XDND), that
// program is told of the drag board's forms, reads the data on the drop, and the action it takes
// comes back as the drag action; one that refuses ends the drag with none. Programs of XDND
// versions 3 and up, and windows that take drops through a proxy, are told; Escape cancels the
// drag wherever the pointer is. Skipped when Xvfb is missing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "images/image_bitmap.h"
#include "library/drag_and_drop.h"
#include "objects/card.h"
#include "objects/stack.h"
#include "runtime/clipboard.h"
#include "runtime/globals.h"
#include "support/script_harness.h"
#include "support/x_client.h"
#include "support/x_drop_target.h"
#include "x11_screen_fixture.h"

namespace {

class X11DragOut : public X11ScreenTest {
protected:
    void TearDown() override
    {
        // The pointer goes back out of the way of the next test's windows.
        if (m_x != nullptr)
            m_x->MovePointer(1, 1);
        X11ScreenTest::TearDown();
    }

    bool WaitFor(const std::function<bool()>& condition) { return X11ScreenTest::WaitFor(condition, 250); }

    // A stack at 100,100 (200 by 150) with a "giver" whose "dragStart" puts the text on the drag
    // board with move and copy allowed, and a "taker" that accepts drops as copies. The card logs
    // the drag messages (one "dragMove" in a row) and the drag action at "dragEnd".
    ZRStack* OpenDragStack()
    {
        ZRdragdelta = 4;
        ZRStack* stack = NewMainStack("Drags", 1);
        ZRCard* card = stack->GetCards();
        TestControl* giver = NewControl(stack, kZRObjectTypeButton, 5, "giver");
        giver->SetRect(ZRRectangle{10, 10, 60, 40});
        card->AddObject(giver);
        AddHandler(
            giver, kZRScriptHandlerTypeCommand, "dragStart",
            [](ZRExecContext&) {
                ZRClipboard::Drag().AddText(ZRSTR("carried text"));
                ZRDragAndDropSetAllowableActions((1u << 0) | (1u << 1));
            },
            kZRExecStatusPass);
        TestControl* taker = NewControl(stack, kZRObjectTypeButton, 6, "taker");
        taker->SetRect(ZRRectangle{120, 80, 60, 40});
        card->AddObject(taker);
        AddHandler(
            taker, kZRScriptHandlerTypeCommand, "dragEnter",
            [](ZRExecContext&) { ZRDragAndDropSetAction(kZRDragActionCopy); }, kZRExecStatusPass);
        for (const char* message : {"dragStart", "dragEnter", "dragMove", "dragLeave", "dragDrop", "dragEnd"})
            AddHandler(
                card, kZRScriptHandlerTypeCommand, message,
                [this, message](ZRExecContext&) {
                    const std::string name = message;
                    if (name == "dragMove" && m_log.size() >= 9 && m_log.compare(m_log.size() - 9, 9, "dragMove;") == 0)
                        return;
                    m_log += name;
                    if (name == "dragEnd")
                        m_log += " " + std::to_string(ZRDragAndDropGetAction());
                    m_log += ";";
                },
                kZRExecStatusPass);
        stack->SetRect(ZRRectangle{100, 100, 200, 150});
        EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
        const uint32_t xid = m_screen->GetXWindow(stack->GetWindow());
        EXPECT_TRUE(WaitFor([&] { return m_x->IsShown(xid); }));
        return stack;
    }

    // Presses on the giver, moves through the points in steps, and releases at the last.
    void DragThrough(std::initializer_list<std::pair<int, int>> points)
    {
        m_x->MovePointer(135, 125);
        ASSERT_TRUE(WaitFor([] { return ZRmousestack.IsValid(); }));
        m_x->Button(1, true);
        WaitFor([] { return ZRbuttonstate != 0; });
        for (const auto& [x, y] : points) {
            m_x->MovePointer(x, y);
            WaitFor([] { return false; }, 3);
        }
        m_x->Button(1, false);
    }

    bool WaitFor(const std::function<bool()>& condition, int passes)
    {
        return X11ScreenTest::WaitFor(condition, passes);
    }

    std::string m_log;
};

TEST_F(X11DragOut, ARealDragWithinTheWindowReachesTheControlsAndEndsAtTheSource)
{
    OpenDragStack();
    DragThrough({{138, 125}, {145, 130}, {200, 190}, {250, 200}});
    ASSERT_TRUE(WaitFor([&] { return m_log.find("dragEnd") != std::string::npos; }));
    // The drag enters the control it starts from first.
    EXPECT_EQ(m_log, "dragStart;dragEnter;dragMove;dragLeave;dragEnter;dragMove;dragDrop;dragEnd 2;");
    EXPECT_FALSE(ZRDragAndDropIsRunning());
    EXPECT_TRUE(ZRClipboard::Drag().IsEmpty());

    // A move shorter than dragDelta is a click, not a drag.
    m_log.clear();
    DragThrough({{137, 127}});
    WaitFor([] { return false; }, 10);
    EXPECT_EQ(m_log, "");
}

TEST_F(X11DragOut, ADragCarriedToAnotherProgramGivesItTheDataAndTakesItsAction)
{
    struct {
        const char* answer;
        const char* log;
        const char* targetLog;
        const char* text;
    } const cases[] = {
        {"XdndActionCopy", "dragStart;dragEnter;dragMove;dragLeave;dragEnd 2;", "enter;position;drop;", "carried text"},
        {"XdndActionMove", "dragStart;dragEnter;dragMove;dragLeave;dragEnd 1;", "enter;position;drop;", "carried text"},
        // A program that refuses is told the drag left, and reads nothing.
        {"", "dragStart;dragEnter;dragMove;dragLeave;dragEnd 0;", "enter;position;leave;", ""},
    };
    OpenDragStack();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        m_log.clear();
        XDropTarget target(m_name);
        ASSERT_TRUE(target.IsOpen());
        ASSERT_TRUE(target.Start(400, 100, 150, 150, c.answer));
        // Out of the stack's window (which ends at 300) onto the program's window.
        DragThrough({{140, 125}, {250, 150}, {420, 150}, {450, 160}});
        ASSERT_TRUE(WaitFor([&] { return target.Done() && m_log.find("dragEnd") != std::string::npos; }));
        EXPECT_EQ(m_log, c.log);
        EXPECT_EQ(target.Log(), c.targetLog);
        EXPECT_EQ(target.Text(), c.text);
        // Text goes under the names X programs look for.
        EXPECT_NE(target.Types().find("UTF8_STRING;"), std::string::npos) << target.Types();
        EXPECT_FALSE(ZRDragAndDropIsRunning());
        EXPECT_TRUE(ZRClipboard::Drag().IsEmpty());
    }
}

TEST_F(X11DragOut, ProgramsOfTheVersionsSpokenAndThoseBehindAProxyTakeTheDrag)
{
    using Proxy = XDropTarget::Proxy;
    struct {
        long version;
        Proxy proxy;
        long told;  // the version of the enter, 0 when the program is not told of the drag
    } const cases[] = {
        {5, Proxy::kNone, 5},
        {3, Proxy::kNone, 3},
        {6, Proxy::kNone, 5},
        // The proxy alone says it takes drops, and gets the messages for the window.
        {4, Proxy::kWorking, 4},
        // A proxy that does not name itself is left over: the window answers for itself.
        {5, Proxy::kStale, 5},
        // Older versions speak other forms of the messages.
        {2, Proxy::kNone, 0},
    };
    OpenDragStack();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " proxy " << int(c.proxy));
        m_log.clear();
        XDropTarget target(m_name);
        ASSERT_TRUE(target.IsOpen());
        ASSERT_TRUE(target.Start(400, 100, 150, 150, "XdndActionCopy", c.version, c.proxy));
        DragThrough({{140, 125}, {250, 150}, {420, 150}, {450, 160}});
        ASSERT_TRUE(
            WaitFor([&] { return (c.told == 0 || target.Done()) && m_log.find("dragEnd") != std::string::npos; }));
        EXPECT_EQ(target.EnterVersion(), c.told);
        EXPECT_TRUE(target.AllAimedAtWindow());
        EXPECT_EQ(target.Log(), c.told != 0 ? "enter;position;drop;" : "");
        EXPECT_EQ(target.Text(), c.told != 0 ? "carried text" : "");
        EXPECT_EQ(m_log, c.told != 0 ? "dragStart;dragEnter;dragMove;dragLeave;dragEnd 2;"
                                     : "dragStart;dragEnter;dragMove;dragLeave;dragEnd 0;");
    }
}

TEST_F(X11DragOut, EscapeCancelsTheDragOverAnotherProgramOrTheWindow)
{
    OpenDragStack();
    struct {
        int x, y;  // where the pointer is when Escape is pressed
        const char* log;
        const char* targetLog;
    } const cases[] = {
        {450, 160, "dragStart;dragEnter;dragMove;dragLeave;dragEnd 0;", "enter;position;leave;"},
        // Over the taker, which is left.
        {250, 200, "dragStart;dragEnter;dragMove;dragLeave;dragEnter;dragMove;dragLeave;dragEnd 0;", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Escape at " << c.x << "," << c.y);
        m_log.clear();
        XDropTarget target(m_name);
        ASSERT_TRUE(target.IsOpen());
        ASSERT_TRUE(target.Start(400, 100, 150, 150, "XdndActionCopy"));
        m_x->MovePointer(135, 125);
        ASSERT_TRUE(WaitFor([] { return ZRmousestack.IsValid(); }));
        m_x->Button(1, true);
        WaitFor([] { return ZRbuttonstate != 0; });
        for (const auto& [x, y] : {std::pair{140, 125}, {250, 150}, {c.x - 10, c.y}, {c.x, c.y}}) {
            m_x->MovePointer(x, y);
            WaitFor([] { return false; }, 3);
        }
        ASSERT_TRUE(ZRDragAndDropIsRunning());
        m_x->Key("Escape", true);
        m_x->Key("Escape", false);
        // The program reads its leave on its own thread, maybe after the engine's drag has ended.
        ASSERT_TRUE(WaitFor(
            [&] { return (*c.targetLog == '\0' || target.Done()) && m_log.find("dragEnd") != std::string::npos; }));
        EXPECT_FALSE(ZRDragAndDropIsRunning());
        // The release after drops nothing.
        m_x->Button(1, false);
        WaitFor([] { return ZRbuttonstate == 0; });
        EXPECT_EQ(m_log, c.log);
        EXPECT_EQ(target.Log(), c.targetLog);
        EXPECT_EQ(target.Text(), "");
        EXPECT_TRUE(ZRClipboard::Drag().IsEmpty());
    }
}

TEST_F(X11DragOut, ADragIntoAnotherStacksWindowDropsThereOrComesBack)
{
    OpenDragStack();
    // A second stack at 400,100 whose "catcher" takes drops as copies.
    ZRStack* other = NewMainStack("Other", 1);
    ZRCard* card = other->GetCards();
    TestControl* catcher = NewControl(other, kZRObjectTypeButton, 5, "catcher");
    catcher->SetRect(ZRRectangle{20, 20, 100, 100});
    card->AddObject(catcher);
    AddHandler(
        catcher, kZRScriptHandlerTypeCommand, "dragEnter",
        [](ZRExecContext&) { ZRDragAndDropSetAction(kZRDragActionCopy); }, kZRExecStatusPass);
    for (const char* message : {"dragEnter", "dragMove", "dragLeave", "dragDrop"})
        AddHandler(
            card, kZRScriptHandlerTypeCommand, message,
            [this, message](ZRExecContext&) {
                const std::string name = std::string("other ") + message + ";";
                if (m_log.size() < name.size() || m_log.compare(m_log.size() - name.size(), name.size(), name) != 0)
                    m_log += name;
            },
            kZRExecStatusPass);
    other->SetRect(ZRRectangle{400, 100, 200, 150});
    ASSERT_TRUE(other->OpenWithMode(other->GetRect(), kZRStackModeToplevel, nullptr, 0, 0));
    ASSERT_TRUE(WaitFor([&] { return m_x->IsShown(m_screen->GetXWindow(other->GetWindow())); }));

    // Dropped on the catcher: it gets the drop, the source the action, and the other stack the
    // pointer.
    DragThrough({{140, 125}, {250, 150}, {440, 160}, {450, 170}});
    ASSERT_TRUE(WaitFor([&] { return m_log.find("dragEnd") != std::string::npos; }));
    EXPECT_EQ(m_log, "dragStart;dragEnter;dragMove;dragLeave;other dragEnter;other dragMove;other dragDrop;dragEnd 2;");
    EXPECT_EQ(ZRmousestack.Get(), other);
    EXPECT_FALSE(ZRDragAndDropIsRunning());
    EXPECT_TRUE(ZRClipboard::Drag().IsEmpty());

    // Carried over the catcher and back: the catcher is left, and the drop is the source's.
    m_log.clear();
    DragThrough({{140, 125}, {450, 170}, {460, 170}, {250, 200}, {240, 200}});
    ASSERT_TRUE(WaitFor([&] { return m_log.find("dragEnd") != std::string::npos; }));
    EXPECT_EQ(m_log, "dragStart;dragEnter;dragMove;dragLeave;other dragEnter;other dragMove;other dragLeave;"
                     "dragEnter;dragMove;dragDrop;dragEnd 2;");
}

TEST_F(X11DragOut, ADragThatComesBackIntoTheWindowLeavesTheProgramAndDropsInside)
{
    OpenDragStack();
    XDropTarget target(m_name);
    ASSERT_TRUE(target.IsOpen());
    ASSERT_TRUE(target.Start(400, 100, 150, 150, "XdndActionCopy"));
    DragThrough({{140, 125}, {420, 150}, {450, 160}, {250, 200}, {240, 200}});
    ASSERT_TRUE(WaitFor([&] { return target.Done() && m_log.find("dragEnd") != std::string::npos; }));
    EXPECT_EQ(target.Log(), "enter;position;leave;");
    EXPECT_EQ(target.Text(), "");
    EXPECT_EQ(m_log, "dragStart;dragEnter;dragMove;dragLeave;dragEnter;dragMove;dragDrop;dragEnd 2;");
}

}  // namespace

namespace {

TEST_F(X11DragOut, TheDragImageFollowsThePointerAboveTheWindowsAndGoesAtTheEnd)
{
    ZRStack* stack = OpenDragStack();
    std::vector<uint32_t> pixels(20 * 20, 0xFFFF0000u);
    ZRImageBitmap image{20, 20, 20 * 4, pixels.data(), false, false};
    uint32_t action = 7;
    // The pointer at 50,60 in the window (150,160 on the screen) is 5,5 into the image.
    EXPECT_FALSE(m_screen->TrackDrag(stack->GetWindow(), 50, 60, 3, &image, ZRPoint{5, 5}, &action));
    m_x->Sync();
    EXPECT_NE(m_screen->GetDragImageWindow(), 0u);
    EXPECT_EQ(m_x->RootPixel(146, 156), 0xFF0000u);
    EXPECT_EQ(m_x->RootPixel(164, 174), 0xFF0000u);
    EXPECT_NE(m_x->RootPixel(165, 175), 0xFF0000u);
    // The window beneath shows again where the image was, once the engine has drawn it.
    EXPECT_FALSE(m_screen->TrackDrag(stack->GetWindow(), 150, 100, 3, &image, ZRPoint{5, 5}, &action));
    EXPECT_TRUE(WaitFor([&] { return m_x->RootPixel(146, 156) != 0xFF0000u; }));
    EXPECT_EQ(m_x->RootPixel(246, 196), 0xFF0000u);
    m_screen->EndDrag();
    EXPECT_TRUE(WaitFor([&] { return m_x->RootPixel(246, 196) != 0xFF0000u; }));
    EXPECT_EQ(m_screen->GetDragImageWindow(), 0u);
}

}  // namespace
