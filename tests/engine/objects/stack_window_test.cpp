// Opening and closing stacks in their window modes: the order of the open and close messages, the
// mode a request resolves to, reopening, a handler that goes elsewhere or fails, the modal loop that
// returns once the dialog closes, the window the screen keeps, and placement by mode.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "exec/error_list.h"
#include "foundation/auto_ref.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "library/object_resolvers.h"
#include "library/tools.h"
#include "objects/stack_list.h"
#include "render/screen_update.h"
#include "runtime/event_queue.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"
#include "runtime/ui_context.h"
#include "stack_fixture.h"

namespace {

// The tests open stacks through OpenWithMode and check what follows: the messages the cards
// receive, the mode, the stack list, the globals and the screen's window. Handlers append to
// m_log, so one string comparison checks both which messages came and their order; the names
// listed here are the ones logged by default. Tests that need the event queue or a modal loop post
// their events or timed messages and let the engine dispatch them. Engine state such as the error
// list, the current tool and the abort flag is global, so the tests or the fixture put it back.
constexpr const char* kCardMessages[] = {"preOpenStack", "preOpenCard", "openStack",
                                         "openCard",     "closeCard",   "closeStack"};

// Adds an event queue and a one-display screen to the base fixture, along with helpers that build
// stacks with logging handlers and turn engine strings into std::string for comparison.
class StackWindow : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        // The queue is started before the screen and finalized after the screen is gone.
        ZREventQueueInitialize();
        m_screen = std::make_unique<OneDisplayScreen>();
        ZRscreen = m_screen.get();
    }
    void TearDown() override
    {
        // The dispatcher deletes the stacks; their windows go with the screen.
        ZRscreen = nullptr;
        m_screen.reset();
        ZREventQueueFinalize();
        // These globals outlive a test. The abort test leaves ZRabortall set, which would end a
        // later test's modal loop early, and a leftover iconified count would upset the counts
        // checked below.
        ZRquit = false;
        ZRabortall = false;
        ZRiconifiedstackcount = 0;
        StackTest::TearDown();
    }

    // A main stack of n cards whose cards log the stack and card messages they get as
    // "<message> <card>;", but for the message a test handles itself.
    ZRStack* NewLoggedStack(const char* name, uint32_t cards, const std::string& own = "")
    {
        ZRStack* stack = NewMainStack(name, cards);
        // A message named by own is left out on the first card only. With own "preOpenCard" and
        // three cards, c1 gets five logging handlers while c2 and c3 get all six, so a test can
        // put its own handler on c1 and still see the others' messages.
        ZRRingForEach(stack->GetCards(), [&](ZRCard* card) {
            // The label is captured by value in each handler, because the handlers run long after
            // this loop has ended.
            std::string label = CardName(card->GetName());
            for (const char* message : kCardMessages)
                if (own != message || card != stack->GetCards())
                    AddHandler(card, kZRScriptHandlerTypeCommand, message, [this, message, label](ZRExecContext&) {
                        m_log += std::string(message) + " " + label + ";";
                    });
            // True lets the walk go on to the next card.
            return true;
        });
        return stack;
    }

    // The text of a string, read character by character (the tests' texts are ASCII).
    static std::string Chars(ZRStringRef text)
    {
        std::string chars;
        for (uint32_t i = 0; i < ZRStringGetLength(text); ++i)
            chars += char(ZRStringGetCharAtIndex(text, i));
        return chars;
    }

    // A card may have no name, and its label is then empty.
    static std::string CardName(ZRNameRef name) { return name != nullptr ? Chars(ZRNameGetString(name)) : ""; }

    // Answers "(none)" both for a stack without a window and for a window without a title, so
    // neither case can pass for a real title.
    static std::string Title(ZRStack* stack)
    {
        ZRStringRef title = stack->GetWindow() != nullptr ? ZRscreen->GetWindowTitle(stack->GetWindow()) : nullptr;
        return title != nullptr ? Chars(title) : "(none)";
    }

    // Gives the execution errors as text. The text reference is released on return, so the
    // characters are copied out first.
    static std::string ExecErrors()
    {
        ZRAutoRef<ZRStringRef> text;
        return ZRexecerrors.CopyText(text.Out()) ? Chars(text.Get()) : "(no memory)";
    }

    std::unique_ptr<ZRUIContext> m_screen;
};

}  // namespace

TEST_F(StackWindow, OpeningAndClosingSendTheirMessagesAndKeepTheWindow)
{
    ZRStack* stack = NewLoggedStack("Main", 2);
    stack->SetRect(ZRRectangleSet(20, 30, 300, 200));

    EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
    // The stack's message comes before the card's in each pair, and both "pre" messages come
    // before either open message.
    EXPECT_EQ(m_log, "preOpenStack c1;preOpenCard c1;openStack c1;openCard c1;");
    // A request for the stack's own mode becomes a concrete one: this stack has no style set and
    // may be modified, so it opens as an editable toplevel.
    EXPECT_EQ(stack->GetMode(), kZRStackModeToplevelEditable);
    EXPECT_TRUE(stack->IsOpenInWindow());
    EXPECT_EQ(ZRstacks->GetCount(), 1u);
    EXPECT_TRUE(ZRtopstack.Refers(stack));
    ASSERT_NE(stack->GetWindow(), nullptr);
    EXPECT_TRUE(ZRscreen->IsWindowVisible(stack->GetWindow()));
    ZRRectangle windowRect;
    EXPECT_TRUE(ZRscreen->GetWindowRect(stack->GetWindow(), &windowRect));
    EXPECT_EQ(windowRect, ZRRectangleSet(20, 30, 300, 200));
    // The title has the card's number because there are two cards, and the star because the stack
    // is open for editing.
    EXPECT_EQ(Title(stack), "Main (1) *");

    m_log.clear();
    stack->Close();
    // Closing goes the other way round from opening: the card is told before the stack.
    EXPECT_EQ(m_log, "closeCard c1;closeStack c1;");
    EXPECT_EQ(stack->GetMode(), kZRStackModeClosed);
    EXPECT_FALSE(stack->IsOpenInWindow());
    EXPECT_TRUE(ZRstacks->IsEmpty());
    EXPECT_FALSE(ZRscreen->IsWindowVisible(stack->GetWindow()));
    // The card's open count must fall back to 0, balancing the one open.
    EXPECT_EQ(stack->GetCurrentCard()->GetOpenCount(), 0u);

    // Closing what is closed tells nobody.
    m_log.clear();
    stack->Close();
    EXPECT_EQ(m_log, "");
}

TEST_F(StackWindow, TheRequestedModeResolvesByStyleAndEditing)
{
    struct Case {
        uint32_t style;
        bool cantModify;
        uint32_t requested;
        ZRStackWindowMode expected;
    };
    // Own takes the mode from the style, and so does a request for Closed, which is no mode to
    // open in. An explicit mode overrides the style: style 2 asked for Modeless opens modeless. A
    // stack that can't be modified is never given the editable toplevel, even when it is asked for
    // by name.
    static constexpr Case kCases[] = {
        {0, false, kZRStackModeOwn, kZRStackModeToplevelEditable},
        {0, true, kZRStackModeOwn, kZRStackModeToplevel},
        {0, true, kZRStackModeToplevelEditable, kZRStackModeToplevel},
        {1, false, kZRStackModeOwn, kZRStackModeModeless},
        {2, false, kZRStackModeOwn, kZRStackModePalette},
        {0, false, kZRStackModePalette, kZRStackModePalette},
        {2, false, kZRStackModeModeless, kZRStackModeModeless},
        {0, false, kZRStackModeClosed, kZRStackModeToplevelEditable},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " cantModify " << c.cantModify << " requested "
                                        << c.requested);
        ZRStack* stack = NewLoggedStack("S", 1);
        // The style is passed as flag bits, so style 0 sets none and leaves the stack at its
        // default.
        stack->SetFlag(true, c.style);
        stack->SetFlag(c.cantModify, kZRStackFlagCantModify);
        EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), c.requested, nullptr, 0, 0));
        EXPECT_EQ(stack->GetMode(), c.expected);
        stack->Close();
    }
}

TEST_F(StackWindow, ReopeningInTheSameModeOnlyRaisesAndInAnotherReopensQuietly)
{
    ZRStack* stack = NewLoggedStack("Main", 1);
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeModeless, nullptr, 0, 0));
    m_log.clear();
    EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeModeless, nullptr, 0, 0));
    EXPECT_EQ(m_log, "");
    // Asking again for the mode it already has does not count as another open, so a single Close
    // is still enough.
    EXPECT_EQ(stack->GetOpenCount(), 1u);

    EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModePalette, nullptr, 0, 0));
    // The close between is not told; the open is, in full.
    EXPECT_EQ(m_log, "preOpenStack c1;preOpenCard c1;openStack c1;openCard c1;");
    EXPECT_EQ(stack->GetMode(), kZRStackModePalette);
    // The count is 1 and not 2 because the stack was closed in the old mode before it opened in
    // the new one; it also stays in the list just once.
    EXPECT_EQ(stack->GetOpenCount(), 1u);
    EXPECT_EQ(ZRstacks->GetCount(), 1u);
    // Messages must flow again after the quiet close, or later handlers would never be told
    // anything.
    EXPECT_FALSE(ZRlockmessages);
}

TEST_F(StackWindow, AHandlerThatGoesElsewhereHasTheOpenGoOnThere)
{
    ZRStack* stack = NewLoggedStack("Main", 3, "preOpenCard");
    ZRCard* first = stack->GetCards();
    // The cards form a ring, so the one before the first is the last, c3.
    ZRCard* third = first->Previous<ZRCard>();
    // This replaces c1's logging handler, which NewLoggedStack left out; c3 keeps its own and
    // still logs "preOpenCard c3".
    AddHandler(first, kZRScriptHandlerTypeCommand, "preOpenCard", [&](ZRExecContext&) {
        m_log += "preOpenCard c1 goes;";
        stack->SetCurrentCard(third, true, false);
    });

    EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
    EXPECT_EQ(stack->GetCurrentCard(), third);
    // The card change made by the handler runs in full first: closeCard c1, preOpenCard c3,
    // openCard c3. The interrupted open then goes on with the card that is now current, so
    // openStack goes to c3 and c3 hears openCard a second time. Neither openStack nor openCard
    // ever reaches c1.
    EXPECT_EQ(m_log,
              "preOpenStack c1;preOpenCard c1 goes;closeCard c1;preOpenCard c3;openCard c3;openStack c3;openCard c3;");
}

TEST_F(StackWindow, AFailingOpenHandlerFailsTheOpenAndLeavesTheStackOpen)
{
    ZRStack* stack = NewLoggedStack("Main", 1, "preOpenStack");
    // The handler does nothing but answer an error status, which is what makes the open fail.
    AddHandler(
        stack->GetCards(), kZRScriptHandlerTypeCommand, "preOpenStack", [](ZRExecContext&) {}, kZRExecStatusError);

    EXPECT_FALSE(stack->OpenWithMode(stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
    // A false answer does not undo the open: the stack stays in its window and in the list. Only
    // the opening state has to be cleared, so that the stack does not look half open for good.
    EXPECT_TRUE(stack->IsOpenInWindow());
    EXPECT_FALSE(stack->GetState(kZRStackStateOpening));
    EXPECT_EQ(ZRstacks->GetCount(), 1u);
    // The error list is global, and the modal test expects to find it empty.
    ZRErrorListClear(&ZRexecerrors);
}

TEST_F(StackWindow, AStackWithoutCardsGetsOneWhenItOpens)
{
    ZRStack* stack = NewMainStack("Empty", 0);
    EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
    ASSERT_NE(stack->GetCurrentCard(), nullptr);
    // The count shows that the new card went through the open as well and was not merely added.
    EXPECT_EQ(stack->GetCurrentCard()->GetOpenCount(), 1u);
}

// OpenWithMode runs a modal loop and comes back only when the dialog has closed, so everything the
// dialog does is already in the log by the next line.
TEST_F(StackWindow, AModalDialogReturnsOnlyOnceItCloses)
{
    struct Case {
        const char* what;
        bool closeFromTimer;  // else openStack closes it at once
        ZRStackWindowMode mode;
    };
    static constexpr Case kCases[] = {
        {"closed by a timed message", true, kZRStackModeModal},
        {"closed in openStack", false, kZRStackModeModal},
        {"a sheet closed by a timed message", true, kZRStackModeSheet},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        // Each row builds a new dialog, with openStack left to the handler below.
        ZRStack* dialog = NewLoggedStack("Dialog", 1, "openStack");
        ZRCard* card = dialog->GetCards();
        AddHandler(card, kZRScriptHandlerTypeCommand, "openStack", [&](ZRExecContext&) {
            m_log += "openStack;";
            if (!c.closeFromTimer) {
                dialog->Close();
                return;
            }
            // The message is due at once but waits for the loop to dispatch it, so it arrives
            // after the open has sent its remaining messages. Without it nothing in this test
            // would close the dialog and the call would not return.
            EXPECT_TRUE(ZRscreen->AddMessage(card, ZRNAME("dismiss"), ZRRunloopGetTime(), 0, nullptr));
        });
        AddHandler(card, kZRScriptHandlerTypeCommand, "dismiss", [&](ZRExecContext&) {
            m_log += "dismiss;";
            // The dialog is still open when the timed message arrives, which shows that the loop
            // and not the end of the open is keeping it there.
            EXPECT_TRUE(dialog->IsOpenInWindow());
            dialog->Close();
        });

        EXPECT_TRUE(dialog->OpenWithMode(ZRRectangleSet(0, 0, 400, 300), c.mode, nullptr, 0, 0));
        // When a timer closes the dialog, openCard still comes before dismiss. When openStack
        // closes it, openCard is never sent, and the open goes straight to closeCard and
        // closeStack yet still answers true.
        EXPECT_EQ(m_log, c.closeFromTimer ? "preOpenStack c1;preOpenCard c1;openStack;openCard c1;dismiss;"
                                            "closeCard c1;closeStack c1;"
                                          : "preOpenStack c1;preOpenCard c1;openStack;closeCard c1;closeStack c1;");
        EXPECT_EQ(dialog->GetMode(), kZRStackModeClosed);
        EXPECT_TRUE(ZRstacks->IsEmpty());
        // A dialog that closes by itself is no error, unlike one cut short by an abort.
        EXPECT_EQ(ZRexecerrors.GetCount(), 0u);
    }
}

TEST_F(StackWindow, AModalDialogStillOpenWhenTheEngineAbortsIsClosedWithAnError)
{
    ZRStack* dialog = NewLoggedStack("Dialog", 1, "openStack");
    ZRCard* card = dialog->GetCards();
    AddHandler(card, kZRScriptHandlerTypeCommand, "openStack", [&](ZRExecContext&) {
        EXPECT_TRUE(ZRscreen->AddMessage(card, ZRNAME("abort"), ZRRunloopGetTime(), 0, nullptr));
    });
    // The flag is raised from inside the modal loop, by a message the loop itself dispatches,
    // while the dialog is still open.
    AddHandler(card, kZRScriptHandlerTypeCommand, "abort", [](ZRExecContext&) { ZRabortall = true; });

    // The loop gives up on the abort flag, and the open then closes the dialog itself before it
    // answers false. No handler here calls Close.
    EXPECT_FALSE(dialog->OpenWithMode(ZRRectangleSet(0, 0, 400, 300), kZRStackModeModal, nullptr, 0, 0));
    EXPECT_FALSE(dialog->IsOpenInWindow());
    // The list must hold this one entry and nothing else, since the whole text is compared.
    EXPECT_EQ(ExecErrors(), "624,0,0");
    ZRErrorListClear(&ZRexecerrors);
}

TEST_F(StackWindow, DialogsAreCentredOnTheRectangleAndDrawersPlacedAtTheirEdge)
{
    const ZRRectangle parentRect = ZRRectangleSet(100, 100, 400, 300);
    struct Case {
        ZRStackWindowMode mode;
        uint32_t position;
        ZRRectangle expected;
    };
    // Centring on the parent gives 100 + (400 - 200) / 2 = 200 across and 100 + (300 - 100) / 2 =
    // 200 down. Drawers stand off their edge by 18 at the sides and 25 above and below: right is
    // 100 + 400 + 18 = 518, left is 100 - 200 - 18 = -118, top is 100 - 100 - 25 = -25. Negative
    // places are kept and not pushed onto the display. A modeless stack ignores the given
    // rectangle and stays where it is.
    static constexpr Case kCases[] = {
        {kZRStackModeModeless, 0, ZRRectangleSet(0, 0, 200, 100)},
        {kZRStackModeCentered, 0, ZRRectangleSet(200, 200, 200, 100)},
        {kZRStackModeDrawer, kZRWindowPositionRight, ZRRectangleSet(518, 200, 200, 100)},
        {kZRStackModeDrawer, kZRWindowPositionLeft, ZRRectangleSet(-118, 200, 200, 100)},
        {kZRStackModeDrawer, kZRWindowPositionTop, ZRRectangleSet(200, -25, 200, 100)},
        {kZRStackModeDrawer, kZRWindowPositionBottom, ZRRectangleSet(200, 425, 200, 100)},
    };
    ZRStack* parent = NewLoggedStack("Parent", 1);
    parent->SetRect(parentRect);
    ASSERT_TRUE(parent->OpenWithMode(parentRect, kZRStackModeOwn, nullptr, 0, 0));
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " position " << c.position);
        ZRStack* stack = NewLoggedStack("Placed", 1);
        stack->SetRect(ZRRectangleSet(0, 0, 200, 100));
        // Only the drawer gets an owner, the open parent it is attached to; the other modes get
        // just the rectangle.
        ZRStack* owner = c.mode == kZRStackModeDrawer ? parent : nullptr;
        EXPECT_TRUE(stack->OpenWithMode(parentRect, c.mode, owner, c.position, kZRWindowAlignCenter));
        EXPECT_EQ(stack->GetRect(), c.expected);
        ZRRectangle windowRect;
        // The screen's window must agree with the stack's rectangle, so that placement reaches the
        // platform too.
        EXPECT_TRUE(ZRscreen->GetWindowRect(stack->GetWindow(), &windowRect));
        EXPECT_EQ(windowRect, c.expected);
        stack->Close();
    }
}

TEST_F(StackWindow, TheTitleFollowsLabelModeAndCard)
{
    struct Case {
        const char* label;
        bool cantModify;
        uint32_t cards;
        const char* expected;
    };
    // The number appears only with more than one card, and the star only when the stack can be
    // modified. A label takes the place of the whole title: "Shown" has neither number nor star,
    // although its stack has three cards and is editable.
    static constexpr Case kCases[] = {
        {"", false, 3, "Main (2) *"}, {"", false, 1, "Main *"},     {"", true, 3, "Main (2)"},
        {"", true, 1, "Main"},        {"Shown", false, 3, "Shown"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.expected);
        ZRStack* stack = NewLoggedStack("Main", c.cards);
        ZRAutoRef<ZRStringRef> label;
        ASSERT_TRUE(ZRStringCreateWithCString(c.label, label.Out()));
        stack->SetLabel(label.Get());
        stack->SetFlag(c.cantModify, kZRStackFlagCantModify);
        // The card is changed while the stack is still closed, so the (2) shows that the title is
        // built from the current card at opening and not from the first card.
        if (c.cards > 1)
            stack->SetCurrentCard(stack->GetCards()->Next<ZRCard>());
        ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
        EXPECT_EQ(Title(stack), c.expected);
        stack->Close();
    }
}

TEST_F(StackWindow, TheTitleFollowsTheCardOnceTheDeferredUpdateRuns)
{
    ZRStack* stack = NewLoggedStack("Main", 3);
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
    // Going back from the first card wraps round to the last, c3.
    ZRCard* last = stack->GetCards()->Previous<ZRCard>();
    // Under a locked screen the open messages' handlers run no screen update either.
    ZRRedrawLockScreen();
    ASSERT_TRUE(stack->SetCurrentCard(last, true, false));
    // The card has already changed, but the window keeps its old title while the screen is locked.
    EXPECT_EQ(Title(stack), "Main (1) *");
    ZRRedrawUnlockScreen();
    // The title is refreshed here, with the other pending updates, and its dirty state is cleared
    // so that it is not set again for nothing.
    ZRstacks->ApplyPendingUpdates();
    EXPECT_EQ(Title(stack), "Main (3) *");
    EXPECT_FALSE(stack->GetState(kZRStackStateTitleDirty));
}

TEST_F(StackWindow, IconifyingCountsOnceAndTellsTheCard)
{
    ZRStack* stack = NewLoggedStack("Main", 1);
    for (const char* message : {"iconifyStack", "uniconifyStack"})
        AddHandler(stack->GetCards(), kZRScriptHandlerTypeCommand, message,
                   [this, message](ZRExecContext&) { m_log += std::string(message) + ";"; });
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeModeless, nullptr, 0, 0));
    m_log.clear();

    stack->Iconify();
    stack->Iconify();
    // The second Iconify finds the stack already iconified and must not count it again, or the
    // total would never come back to 0.
    EXPECT_EQ(ZRiconifiedstackcount, 1u);
    EXPECT_EQ(stack->GetMode(), kZRStackModeIconified);
    // Asking for the mode it was opened in restores it without opening it again.
    EXPECT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeModeless, nullptr, 0, 0));
    EXPECT_EQ(stack->GetMode(), kZRStackModeModeless);
    EXPECT_EQ(ZRiconifiedstackcount, 0u);
    stack->Iconify();
    stack->Uniconify();
    stack->Uniconify();
    // Three calls to Iconify and two to Uniconify leave two and one messages: a call that changes
    // nothing is silent. Restoring through OpenWithMode adds nothing either, neither
    // uniconifyStack nor any open message.
    EXPECT_EQ(m_log, "iconifyStack;iconifyStack;uniconifyStack;");
    EXPECT_EQ(ZRiconifiedstackcount, 0u);

    // Closing an iconified stack has to give its count back, since no Uniconify will follow.
    stack->Iconify();
    stack->Close();
    EXPECT_EQ(ZRiconifiedstackcount, 0u);
    EXPECT_FALSE(stack->IsIconified());
}

TEST_F(StackWindow, MenusStayOnTheirDisplay)
{
    const ZRRectangle button = ZRRectangleSet(100, 500, 80, 20);
    struct Case {
        const char* what;
        ZRStackWindowMode mode;
        ZRRectangle menu;  // its size, and its place for a popup at a given rectangle
        ZRRectangle expected;
    };
    // On a display of 800 by 600 a pulldown opens at the button's bottom, 500 + 20 = 520. A height
    // of 60 ends at 580 and fits, while 200 would end at 720, so that menu goes above, at 500 -
    // 200 = 300. Popups keep 8 clear of the edges: the tall one is cut to 600 - 16 = 584 and the
    // one on the right is moved to 800 - 8 - 120 = 672.
    static constexpr Case kCases[] = {
        {"a pulldown with room below", kZRStackModePulldown, ZRRectangleSet(0, 0, 120, 60),
         ZRRectangleSet(100, 520, 120, 60)},
        {"a pulldown without room below opens above", kZRStackModePulldown, ZRRectangleSet(0, 0, 120, 200),
         ZRRectangleSet(100, 300, 120, 200)},
        {"a popup taller than the display", kZRStackModePopup, ZRRectangleSet(30, 40, 120, 1000),
         ZRRectangleSet(30, 8, 120, 584)},
        {"a popup past the right edge", kZRStackModePopup, ZRRectangleSet(750, 40, 120, 100),
         ZRRectangleSet(672, 40, 120, 100)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ZRStack* stack = NewLoggedStack("Menu", 1);
        stack->SetRect(c.menu);
        // A popup at a given rectangle (position 1) takes it as it is.
        const ZRRectangle at = c.mode == kZRStackModePopup ? c.menu : button;
        ASSERT_TRUE(stack->OpenWithMode(at, c.mode, nullptr, c.mode == kZRStackModePopup ? 1 : 0, 0));
        EXPECT_EQ(stack->GetRect(), c.expected);
        stack->Close();
        // A shortened menu has its whole height back once closed.
        EXPECT_EQ(stack->GetRect().height, c.menu.height);
    }
}

TEST_F(StackWindow, LosingAndRegainingTheFocusSuspendsAndResumes)
{
    ZRStack* stack = NewLoggedStack("Main", 1);
    for (const char* message : {"suspendStack", "resumeStack"})
        AddHandler(stack->GetCards(), kZRScriptHandlerTypeCommand, message,
                   [this, message](ZRExecContext&) { m_log += std::string(message) + ";"; });
    // A closed stack takes no focus.
    stack->FocusIn();
    EXPECT_FALSE(stack->GetState(kZRStackStateActivated));

    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeModeless, nullptr, 0, 0));
    m_log.clear();
    stack->FocusIn();
    // The first focus after opening makes this the focused stack but sends no resumeStack, because
    // the stack was not suspended before.
    EXPECT_TRUE(ZRfocusedstack.Refers(stack));
    stack->FocusOut();
    stack->FocusOut();
    EXPECT_TRUE(stack->GetState(kZRStackStateSuspended));
    EXPECT_FALSE(ZRfocusedstack.IsValid());
    stack->FocusIn();
    stack->FocusIn();
    // Each pair of equal calls tells the card once: the second FocusOut finds the stack suspended
    // already, and the second FocusIn finds it active.
    EXPECT_EQ(m_log, "suspendStack;resumeStack;");
    EXPECT_TRUE(stack->GetState(kZRStackStateActivated));
    EXPECT_FALSE(stack->GetState(kZRStackStateSuspended));

    // Closing a stack that has the focus must drop it, or the global would go on naming a closed
    // stack as the focused one.
    stack->Close();
    EXPECT_FALSE(stack->GetState(kZRStackStateActivated));
    EXPECT_FALSE(ZRfocusedstack.IsValid());
}

TEST_F(StackWindow, TheEffectiveToolFollowsTheModeAndWhatCanBeSelected)
{
    ZRStack* stack = NewLoggedStack("Main", 1);
    TestControl* button = NewControl(stack, kZRObjectTypeButton, 1003, "b");
    // The chosen tool is global, so it is put back at the end for the tests that follow.
    const uint32_t saved = ZRtool;
    struct Case {
        ZRStackWindowMode mode;
        uint32_t tool;
        bool cantSelect;
        uint32_t expected;
    };
    constexpr uint32_t kBrush = 2;
    // The chosen tool counts only in the editable toplevel, where the pointer still turns into
    // browse over an object that can't be selected. The other rows give browse whatever was
    // chosen, except that the help tool passes through, here in a palette.
    const Case kCases[] = {
        {kZRStackModeToplevelEditable, kBrush, false, kBrush},
        {kZRStackModeToplevelEditable, kZRToolPointer, false, kZRToolPointer},
        {kZRStackModeToplevelEditable, kZRToolPointer, true, kZRToolBrowse},
        {kZRStackModeModeless, kZRToolPointer, false, kZRToolBrowse},
        {kZRStackModeClosed, kBrush, false, kZRToolBrowse},
        {kZRStackModePalette, kZRToolHelp, false, kZRToolHelp},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", tool " << c.tool);
        // The mode is set directly, without opening a window, because the tool depends on the mode
        // alone. It is set back to closed after the loop, so the stack does not end the test
        // marked as open.
        stack->SetMode(c.mode);
        ZRtool = c.tool;
        button->SetAuxFlag(c.cantSelect, kZRObjectExtraCantSelect);
        EXPECT_EQ(button->GetEffectiveTool(), c.expected);
    }
    ZRtool = saved;
    stack->SetMode(kZRStackModeClosed);
}

TEST_F(StackWindow, WindowEventsReachTheStackAndItsCard)
{
    ZRStack* stack = NewMainStack("Main", 1);
    stack->SetRect(ZRRectangleSet(20, 30, 300, 200));
    ASSERT_TRUE(stack->OpenWithMode(stack->GetRect(), kZRStackModeOwn, nullptr, 0, 0));
    AddHandler(stack->GetCurrentCard(), kZRScriptHandlerTypeCommand, "mouseEnter",
               [this](ZRExecContext&) { m_log += "mouseEnter;"; });
    // The handler notes whether messages were locked when it ran, so a release sent under a lock
    // would show up in the log as different text.
    AddHandler(stack, kZRScriptHandlerTypeCommand, "mouseRelease",
               [this](ZRExecContext&) { m_log += ZRlockmessages ? "mouseRelease locked;" : "mouseRelease;"; });
    // Empties the queue and answers how many events it handled, which shows whether posted events
    // were merged.
    auto dispatchAll = [] {
        int count = 0;
        while (ZREventQueueDispatch())
            ++count;
        return count;
    };

    // Only the last of a stack's reshapes waits; its scale redraws the window, and a scale that
    // is not a positive number changes nothing.
    EXPECT_EQ(stack->GetScaleFactor(), 1.0f);
    ASSERT_TRUE(ZREventQueuePostWindowReshape(stack, 1.5f));
    ASSERT_TRUE(ZREventQueuePostWindowReshape(stack, 2.0f));
    // Two reshapes were posted but only one is dispatched, and it carries the later scale, 2 and
    // not 1.5.
    EXPECT_EQ(dispatchAll(), 1);
    EXPECT_EQ(stack->GetScaleFactor(), 2.0f);
    EXPECT_FALSE(ZRRectangleIsEmpty(stack->GetDirtyRect()));
    // Zero, a negative number, NaN and infinity are each posted and dispatched normally; the scale
    // from before must survive every one of them.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        ASSERT_TRUE(ZREventQueuePostWindowReshape(stack, bad));
        dispatchAll();
        EXPECT_EQ(stack->GetScaleFactor(), 2.0f);
    }
    // A window the platform moved and resized: the stack takes its rectangle.
    ZRscreen->SetWindowRect(stack->GetWindow(), ZRRectangleSet(40, 50, 320, 210));
    // The event carries only a scale, the same as before, so the new rectangle can only have come
    // from asking the screen for the window's place.
    ASSERT_TRUE(ZREventQueuePostWindowReshape(stack, 2.0f));
    dispatchAll();
    EXPECT_EQ(stack->GetRect(), ZRRectangleSet(40, 50, 320, 210));

    // The pointer entering the window tells the card once, until it leaves.
    ASSERT_TRUE(ZREventQueuePostMouseFocus(stack, 0, true));
    // The second entry without a leave between them is dispatched but sends no message, since the
    // pointer is already inside.
    ASSERT_TRUE(ZREventQueuePostMouseFocus(stack, 0, true));
    dispatchAll();
    EXPECT_EQ(m_log, "mouseEnter;");
    ASSERT_TRUE(ZREventQueuePostMouseFocus(stack, 0, false));
    // After a leave the next entry counts as new, so the card is told a second time.
    ASSERT_TRUE(ZREventQueuePostMouseFocus(stack, 0, true));
    dispatchAll();
    EXPECT_EQ(m_log, "mouseEnter;mouseEnter;");

    // A press released outside the window: "mouseRelease" to the stack, with messages unlocked.
    m_log.clear();
    ASSERT_TRUE(ZREventQueuePostMousePress(stack, 100, 0, kZREventMousePressed, 0));
    ASSERT_TRUE(ZREventQueuePostMousePress(stack, 120, 0, kZREventMouseReleasedOutside, 0));
    dispatchAll();
    // The handler is on the stack itself, and the text without "locked" shows that messages were
    // unlocked while it ran.
    EXPECT_EQ(m_log, "mouseRelease;");
    EXPECT_FALSE(ZRlockmessages);
    // The global may still refer to this stack after the press, and must not carry it into the
    // next test.
    ZRmousestack.Clear();
}
