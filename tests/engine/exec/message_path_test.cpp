// The message path: locks, front scripts, disabled objects, self-deleting objects, behaviors'
// "before" and "after" handlers, the recursion guard, the headless error line, compiling on
// demand, and the command line of an unhandled timed message. Handlers are built in place from
// statements that log what runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/object_fixture.h"
#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/message_path.h"
#include "exec/message_path_collector.h"
#include "exec/parent_script.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "platform/fiber.h"
#include "runtime/engine.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "support/fiber_run.h"
#include "syntax/statement.h"

namespace {

// A statement that runs an action and leaves a status.
class ActionStatement : public ZRStatement {
public:
    // The action is taken by value and moved in, so a handler keeps its own copy of the lambda.
    // Whatever the lambda captured by reference must still outlive the handler, which matters for
    // handlers left on an object that lives beyond one loop pass.
    ActionStatement(std::function<void(ZRExecContext&)> action, ZRExecStatus status)
        : m_action(std::move(action)), m_status(status)
    {
    }
    void Exec(ZRExecContext& ctxt) override
    {
        // An empty action is allowed: a test that needs just a status, such as the headless error
        // line, passes nullptr for it.
        if (m_action)
            m_action(ctxt);
        // Set after the action, so it replaces a status the action itself put on the context. An
        // action that calls SetStatus with an error in a handler made with the normal status still
        // ends normal, which is why the recursion tests look at the error list.
        ctxt.SetStatus(m_status);
    }

private:
    std::function<void(ZRExecContext&)> m_action;
    ZRExecStatus m_status;
};

// A test object whose handlers are C++ lambdas instead of compiled script text. The type alone
// makes it play a stack, card, group or button, and the optional counter is handed to TestObject,
// so that a test can tell when the object is really destroyed.
class ScriptedObject : public TestObject {
public:
    explicit ScriptedObject(ZRObjectType type = kZRObjectTypeButton, int* destroyed = nullptr)
        : TestObject(type, destroyed)
    {
    }
    const char* GetTypeName() const override
    {
        // The lookup can give null for a type without a script word, and "control" then stands in,
        // so a caller gets a usable string either way.
        const char* word = ZRObjectTypeGetScriptName(GetType());
        return word != nullptr ? word : "control";
    }

    // Adds a handler of one statement; the list is made on first use.
    void On(ZRScriptHandlerType type, const char* name, std::function<void(ZRExecContext&)> action,
            ZRExecStatus status = kZRExecStatusNormal, uint16_t line = 1, uint16_t column = 1)
    {
        // A second call for the same object extends the list it already has, so handlers such as
        // "mouseUp" and "lock" can sit side by side. To replace a handler, a test first calls
        // SetHandlerList(nullptr) and then On again.
        ZRScriptHandlerList* list = GetHandlerList();
        if (list == nullptr)
            list = new ZRScriptHandlerList;
        auto* handler = new ZRScriptHandler(type, false);
        handler->SetName(ZRNAME(name));
        auto* statement = new (std::nothrow) ActionStatement(std::move(action), status);
        statement->m_line = line;
        statement->m_column = column;
        handler->AppendStatement(statement);
        handler->SetHandlerList(list);
        ASSERT_TRUE(list->AddHandler(handler));
        // Sorted after each addition rather than once at the end, since tests send messages
        // between two calls of On and need the list to be in order by then.
        list->SortHandlers();
        // Also done when the list was the object's already, so SetHandlerList has to accept the
        // list it holds without harm.
        SetHandlerList(list);
    }
};

// Each test gets the chain button, card, stack, with no scripts at first. Handlers append words to
// m_log, and a test compares that string to learn which handlers ran and in what order. Engine
// state is global here, so what a test changes has to be put back by TearDown or by the test
// itself.
class MessagePathTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ASSERT_TRUE(ZREngineCreateNames());
        // The address of this frame serves as the base of the machine stack, so that the recursion
        // tests have a real stack position to start from. TearDown sets it back to 0.
        ZRstackbase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        ZReffectivestacklimit = kZRDefaultStackLimit;
        ZRrecursionlimit = 400000;
        // Called once the base and both limits are in place, and again in TearDown after the base
        // is cleared, so the guard does not go on with values from an earlier test.
        ZRRecursionGuardUpdate();
        // TearDown deletes the stack and m_extra but not the card or the button: those two belong
        // to their owners through Adopt. Objects linked with SetParent alone are deleted by the
        // tests that make them.
        m_stack = new ScriptedObject(kZRObjectTypeStack);
        m_card = static_cast<ScriptedObject*>(m_stack->Adopt(new ScriptedObject(kZRObjectTypeCard)));
        m_button = static_cast<ScriptedObject*>(m_card->Adopt(new ScriptedObject(kZRObjectTypeButton)));
        m_button->SetId(1005);
        // The name appears in the error line that the headless test expects, as button "OK".
        ASSERT_TRUE(m_button->SetNameFromCString("OK"));
    }
    void TearDown() override
    {
        // The global lists, the target and the error object refer to objects of the test, so they
        // are emptied before the objects are deleted below.
        ZRfrontscripts.clear();
        ZRbackscripts.clear();
        ZRlockmessages = false;
        ZRpreservevariables = false;
        ZRnoui = false;
        ZRstackbase = 0;
        ZRRecursionGuardUpdate();
        ZRtarget.Clear();
        ZRerrorobject.Clear();
        ZRErrorListClear(&ZRexecerrors);
        ZRErrorListClear(&ZRparseerrors);
        // m_extra is null in tests that need no further object, and deleting null does nothing.
        for (ScriptedObject* object : {m_stack, m_extra})
            delete object;
        // Torn down from the users to what they use: objects first, then the parent scripts their
        // behaviors referred to, then the engine's names, which SetUp made before any object.
        ZRParentScriptsDestroy();
        ZREngineReleaseNames();
        ObjectTest::TearDown();
    }
    // Makes a stack outside the owner chain and enters it as a front script that is not marked
    // removed. It takes the m_extra slot, so a test that calls this and needs another loose object
    // has to delete that one itself.
    ScriptedObject* FrontScript()
    {
        m_extra = new ScriptedObject(kZRObjectTypeStack);
        ZRfrontscripts.push_back({m_extra->GetHandle(), false});
        return m_extra;
    }
    std::function<void(ZRExecContext&)> Log(const char* text)
    {
        // Captures the pointer and not the characters, so the text must outlive the handler. The
        // tests pass string literals.
        return [this, text](ZRExecContext&) { m_log += text; };
    }
    ZRExecStatus Send(const char* message, bool sent = false)
    {
        // The third argument lets the message set the target and the default stack, the fourth
        // marks it as sent by a script rather than raised by the engine, and the fifth, false
        // here, lets a disabled object take it even when it is not sent.
        return m_button->SendMessage(ZRNAME(message), nullptr, true, sent, false);
    }

    ScriptedObject* m_stack = nullptr;
    ScriptedObject* m_card = nullptr;
    ScriptedObject* m_button = nullptr;
    ScriptedObject* m_extra = nullptr;
    // Grows across sends, so a test clears it before each part it wants to check alone, or
    // compares the words of several sends at once.
    std::string m_log;
};

}  // namespace

TEST_F(MessagePathTest, OwnersSeeWhatTheObjectPasses)
{
    // The pass status makes the message go on to the owners. The card has no handlers and adds
    // nothing, so the stack's handler runs next and its normal status becomes the answer of the
    // whole send.
    m_button->On(kZRScriptHandlerTypeCommand, "mouseUp", Log("button;"), kZRExecStatusPass);
    m_stack->On(kZRScriptHandlerTypeCommand, "mouseUp", Log("stack;"));
    EXPECT_EQ(Send("mouseUp"), kZRExecStatusNormal);
    EXPECT_EQ(m_log, "button;stack;");
    // No handler of this name exists anywhere on the path, which gives "not handled" rather than
    // "pass".
    EXPECT_EQ(Send("mouseDown"), kZRExecStatusNotHandled);
    // The target is put back after the message.
    EXPECT_FALSE(ZRtarget.IsValid());

    m_log.clear();
    ZRlockmessages = true;
    EXPECT_EQ(Send("mouseUp"), kZRExecStatusNotHandled);
    // The lock holds for sent messages as well as raised ones.
    EXPECT_EQ(Send("mouseUp", true), kZRExecStatusNotHandled);
    EXPECT_EQ(m_log, "");

    // Messages locked by a handler stop what it sends next, along a path noted before too.
    ZRlockmessages = false;
    // Starts as normal, so the "not handled" expected below can come only from the send inside the
    // handler.
    ZRExecStatus nested = kZRExecStatusNormal;
    m_button->On(kZRScriptHandlerTypeCommand, "lock", [&](ZRExecContext&) {
        ZRlockmessages = true;
        nested = Send("mouseUp", true);
    });
    // This send goes first so that a way for "mouseUp" from the button has been walked before the
    // lock. The nested send then has to notice the lock even though the way is known.
    EXPECT_EQ(Send("mouseUp", true), kZRExecStatusNormal);
    m_log.clear();
    EXPECT_EQ(Send("lock", true), kZRExecStatusNormal);
    EXPECT_EQ(nested, kZRExecStatusNotHandled);
    EXPECT_EQ(m_log, "");
}

TEST_F(MessagePathTest, FrontScriptsHandleOrPass)
{
    ScriptedObject* front = FrontScript();
    front->On(kZRScriptHandlerTypeCommand, "handled", Log("front;"));
    front->On(kZRScriptHandlerTypeCommand, "passed", Log("front;"), kZRExecStatusPass);
    front->On(kZRScriptHandlerTypeCommand, "nobody", Log("front;"), kZRExecStatusPass);
    m_button->On(kZRScriptHandlerTypeCommand, "handled", Log("button;"));
    m_button->On(kZRScriptHandlerTypeCommand, "passed", Log("button;"));

    struct Case { const char* message; ZRExecStatus status; const char* log; };
    // The last two rows tell two answers apart. For "nobody" a handler ran and passed but nobody
    // took the message, so the status stays "pass"; for "other" no handler ran at all, so it is
    // "not handled".
    const Case kCases[] = {
        {"handled", kZRExecStatusNormal, "front;"},
        {"passed", kZRExecStatusNormal, "front;button;"},
        {"nobody", kZRExecStatusPass, "front;"},
        {"other", kZRExecStatusNotHandled, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        m_log.clear();
        EXPECT_EQ(Send(c.message), c.status);
        EXPECT_EQ(m_log, c.log);
    }
    // A removed entry is skipped.
    ZRfrontscripts[0].removed = true;
    // The entry stays in the list with its flag set, and the walk has to step over it. With the
    // front script out of the way, "handled" reaches the button, which logged nothing for it in
    // the table above.
    m_log.clear();
    EXPECT_EQ(Send("handled"), kZRExecStatusNormal);
    EXPECT_EQ(m_log, "button;");
}

TEST_F(MessagePathTest, DisabledObjectsTakeOnlySentMessages)
{
    m_button->On(kZRScriptHandlerTypeCommand, "mouseUp", Log("button;"));
    // Just the button is disabled; the handler stays on it, so what changes between the sends
    // below is only how the message arrives.
    m_button->SetFlag(true, kZRObjectFlagDisabled);
    EXPECT_EQ(Send("mouseUp"), kZRExecStatusNotHandled);
    EXPECT_EQ(m_log, "");
    EXPECT_EQ(Send("mouseUp", true), kZRExecStatusNormal);
    // Not marked as sent, but the last argument is true, which also gets the message through to a
    // disabled object. Together with the send before it, the handler has run twice.
    EXPECT_EQ(m_button->SendMessage(ZRNAME("mouseUp"), nullptr, true, false, true), kZRExecStatusNormal);
    EXPECT_EQ(m_log, "button;button;");
}

TEST_F(MessagePathTest, AnObjectDeletingItselfLivesUntilItsHandlerReturns)
{
    // The handler passes the message on and nobody above handles it, yet it is handled since the
    // target is gone: raised, sent, sent along the path a send before noted, and deleted there by
    // an owner's handler.
    struct Case { const char* name; bool sent; bool noted; bool byOwner; };
    // The flags are, in order: sent instead of raised, one harmless send beforehand, and the
    // handler sitting on the card instead of on the object that goes.
    const Case kCases[] = {
        {"raised", false, false, false},
        {"sent", true, false, false},
        {"sent along a noted path", true, true, false},
        {"sent along a noted path, deleted by an owner", true, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int destroyed = 0;
        // Starts at -1, a value the counter cannot have, so a handler that never reached the
        // deletion would fail the check for 0.
        int destroyedDuring = -1;
        bool deleting = false;
        // Opened before the object is made and closed by the pop at the end of the pass. The
        // object's destruction is put off until that pop, so the counter can be read in the
        // handler, after the send and after the pop.
        ZRDeletionPoolPush(true);
        // Owned by the card without being in its ring, so that its pool alone destroys it.
        auto* doomed = new ScriptedObject(kZRObjectTypeButton, &destroyed);
        doomed->SetParent(m_card);
        ZRObjectHandle handle(doomed);
        // When an owner deletes, the handler is the card's but the object that goes is still the
        // target. That is why the handler reads ZRtarget instead of the object of its context.
        ScriptedObject* handling = c.byOwner ? m_card : doomed;
        handling->On(kZRScriptHandlerTypeCommand, "mouseUp", [&](ZRExecContext&) {
            if (!deleting)
                return;
            ZRObject* target = ZRtarget.Get();
            target->RemoveReferences();
            target->LeaveDeletionPool();
            destroyedDuring = destroyed;
        }, kZRExecStatusPass);
        if (c.noted) {
            // With deletion still off, this send gives the answer for a living target: the handler
            // passes, nobody above takes the message, and the status is "pass". The same handler
            // gives "normal" below, once the target is gone.
            EXPECT_EQ(doomed->SendMessage(ZRNAME("mouseUp"), nullptr, true, c.sent, false), kZRExecStatusPass);
        }
        deleting = true;
        EXPECT_EQ(doomed->SendMessage(ZRNAME("mouseUp"), nullptr, true, c.sent, false), kZRExecStatusNormal);
        // Three moments are checked: nothing destroyed inside the handler, nothing after the send
        // returned, and exactly one destruction after the pop. The handle is already invalid
        // before the pop, since RemoveReferences cuts it while the memory still stands.
        EXPECT_EQ(destroyedDuring, 0);
        EXPECT_EQ(destroyed, 0);
        EXPECT_FALSE(handle.IsValid());
        ZRDeletionPoolPop(true);
        EXPECT_EQ(destroyed, 1);
        // In the last case the handler sits on the card, which outlives the pass. Its lambda
        // refers to locals of this pass, so it must not stay there.
        m_card->SetHandlerList(nullptr);
    }
}

TEST_F(MessagePathTest, BeforeAndAfterHandlersOfBehaviors)
{
    auto* behavior = new ScriptedObject(kZRObjectTypeButton);
    m_extra = behavior;
    ASSERT_TRUE(m_button->SetBehavior(7, ZRNAME("Lib")));
    // The first GetParentScript gives the button's own use of the behavior and the second the
    // parent script that use refers to. Setting the object there links the behavior directly, so
    // no stack called "Lib" has to exist.
    m_button->GetParentScript()->GetParentScript()->SetObject(behavior);

    behavior->On(kZRScriptHandlerTypeBefore, "mouseUp", Log("before;"));
    behavior->On(kZRScriptHandlerTypeAfter, "mouseUp", Log("after;"));
    behavior->On(kZRScriptHandlerTypeCommand, "mouseUp", Log("behavior;"));
    // Has a "before" handler that fails, while the button has a normal handler for the same
    // message that must then not run.
    behavior->On(kZRScriptHandlerTypeBefore, "failing", Log("before;"), kZRExecStatusError);
    behavior->On(kZRScriptHandlerTypeBefore, "fn", Log("before;"));
    m_button->On(kZRScriptHandlerTypeCommand, "mouseUp", Log("own;"), kZRExecStatusPass);
    m_button->On(kZRScriptHandlerTypeCommand, "failing", Log("own;"));
    m_button->On(kZRScriptHandlerTypeFunction, "fn", Log("own fn;"));

    // The button's own handler passes, so the behavior's command handler gets the message and ends
    // it with the normal status. The "before" handler runs ahead of both and the "after" handler
    // once both are done.
    EXPECT_EQ(Send("mouseUp"), kZRExecStatusNormal);
    EXPECT_EQ(m_log, "before;own;behavior;after;");

    m_log.clear();
    EXPECT_EQ(Send("failing"), kZRExecStatusError);
    // The error of the "before" handler ends the message: neither the own handler nor anything
    // after it adds to the log.
    EXPECT_EQ(m_log, "before;");
    // The failure filled the global error list and the error object; both are emptied so that the
    // next checks start without them.
    ZRErrorListClear(&ZRexecerrors);
    ZRerrorobject.Clear();

    // Functions get no "before" handlers.
    m_log.clear();
    EXPECT_EQ(m_button->HandleMessage(kZRScriptHandlerTypeFunction, ZRNAME("fn"), nullptr, m_button),
              kZRExecStatusNormal);
    EXPECT_EQ(m_log, "own fn;");
    EXPECT_TRUE(m_button->HandlesMessage(ZRNAME("failing")));
    EXPECT_FALSE(m_button->HandlesMessage(ZRNAME("nothing")));
    // Takes the behavior off before TearDown, so the button no longer refers to it when objects
    // are deleted.
    m_button->SetParentScript(nullptr);
}

TEST_F(MessagePathTest, ABehaviorChainChangedWhileItsScriptCompilesIsNotWalkedFurther)
{
    // A behavior's script is compiled when the walk first needs it; one that does not compile sends
    // "scriptParsingError", whose handler may take the behavior away from the object meanwhile.
    m_stack->On(kZRScriptHandlerTypeCommand, "scriptParsingError", [this](ZRExecContext&) {
        // Detaches the behavior in the middle of the walk that is compiling it. A walk that went
        // on from the link it held would read a use that the button has given up.
        m_log += "parsing error;";
        m_button->SetParentScript(nullptr);
    });
    struct Case {
        const char* name;
        std::function<void()> walk;
    };
    // Three entry points that each walk the behaviors. Nobody handles "hello" or "idle", so the
    // first two answer that nothing handles the message, while SendMessageIfHandled answers normal
    // when there was nothing to send.
    const Case kCases[] = {
        {"a message", [this] { EXPECT_EQ(Send("hello", true), kZRExecStatusNotHandled); }},
        {"whether a message is handled", [this] { EXPECT_FALSE(m_button->HandlesMessage(ZRNAME("hello"))); }},
        {"a message sent only when handled",
         [this] { EXPECT_EQ(m_button->SendMessageIfHandled(kZRObjectHandlesIdle, ZRNAME("idle")), kZRExecStatusNormal); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Adopted by the card, so the parsing error message has a way up to the stack's handler,
        // and the object is left to its owner to delete.
        auto* broken = static_cast<ScriptedObject*>(m_card->Adopt(new ScriptedObject(kZRObjectTypeButton)));
        ZRAutoRef<ZRStringRef> script;
        // The handler has no "end hello", so the text cannot compile. It is set as text and not
        // parsed here, which leaves the compiling to the walk under test.
        ASSERT_TRUE(ZRStringCreateWithCString("on hello\n", script.Out()));
        broken->SetScript(script.Get());
        // Attached anew for each case, because the walk of the case before took the behavior away.
        ASSERT_TRUE(m_button->SetBehavior(7, ZRNAME("Lib")));
        m_button->GetParentScript()->GetParentScript()->SetObject(broken);
        m_log.clear();
        c.walk();
        // One report and no more: the script is tried once per walk, and the button is left
        // without a behavior.
        EXPECT_EQ(m_log, "parsing error;");
        EXPECT_EQ(m_button->GetParentScript(), nullptr);
        ZRErrorListClear(&ZRparseerrors);
    }
}

TEST_F(MessagePathTest, ObjectsWithoutAScriptPassMessagesOnButRunTheirBehaviors)
{
    // Neither the button nor the card has a script of its own; the stack handles the message.
    m_stack->On(kZRScriptHandlerTypeCommand, "mouseUp", Log("stack;"));
    m_stack->On(kZRScriptHandlerTypeFunction, "fn", Log("stack fn;"));
    EXPECT_EQ(Send("mouseUp"), kZRExecStatusNormal);
    EXPECT_EQ(m_button->HandleMessage(kZRScriptHandlerTypeFunction, ZRNAME("fn"), nullptr, m_button),
              kZRExecStatusNormal);
    EXPECT_EQ(m_log, "stack;stack fn;");

    // A behavior of an object without a script still runs, with its "before" and "after".
    auto* behavior = new ScriptedObject(kZRObjectTypeButton);
    m_extra = behavior;
    // The behavior is put on the card, halfway up the path, so its handlers must run between the
    // button, which has nothing, and the stack.
    ASSERT_TRUE(m_card->SetBehavior(7, ZRNAME("Lib")));
    m_card->GetParentScript()->GetParentScript()->SetObject(behavior);
    behavior->On(kZRScriptHandlerTypeBefore, "mouseUp", Log("before;"));
    behavior->On(kZRScriptHandlerTypeCommand, "mouseUp", Log("behavior;"), kZRExecStatusPass);
    behavior->On(kZRScriptHandlerTypeAfter, "mouseUp", Log("after;"));
    m_log.clear();
    EXPECT_EQ(Send("mouseUp"), kZRExecStatusNormal);
    // The behavior's command handler passes, so the message goes on to the stack, but the "after"
    // handler runs first: it belongs to the card's turn and not to the end of the whole message.
    EXPECT_EQ(m_log, "before;behavior;after;stack;");
    m_card->SetParentScript(nullptr);

    // A script emptied after it had handlers has none left.
    m_stack->SetHandlerList(nullptr);
    m_log.clear();
    EXPECT_EQ(Send("mouseUp"), kZRExecStatusNotHandled);
    EXPECT_EQ(m_log, "");
}

namespace {

// An owner with a part of the path besides its script, which its class offers messages to from
// the start or only once told (Offer): offering, it must be asked even with nothing to run.
class PartObject : public ScriptedObject {
public:
    // Made as a group. The log is borrowed, not owned, so the string must outlive the object; here
    // it is the fixture's m_log.
    explicit PartObject(std::string* log, const char* word = "part;", bool offers = false)
        : ScriptedObject(kZRObjectTypeGroup), m_log(log), m_word(word), m_offers(offers)
    {
    }
    ZRExecStatus HandleMessage(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters,
                               ZRObject* sender) override
    {
        // The word is logged before the usual handling, so it shows that this owner was asked,
        // even where it has no script and the base call just hands the message to the next owner.
        if (m_offers)
            *m_log += m_word;
        return ZRObject::HandleMessage(kind, message, parameters, sender);
    }
    // Tells the walk whether this owner may be passed by without a call when it has no script to
    // run. It must be false whenever HandleMessage does more than the base class, or that extra
    // part would be skipped.
    bool HandlesOnlyByScript() const override { return !m_offers; }
    void Offer(bool offers)
    {
        m_offers = offers;
        // An earlier walk may have noted this owner as having nothing to run. Changing m_offers
        // alone would leave that note standing, and the next send would still pass the owner by.
        ForgetPlainOnPath();
    }

private:
    std::string* m_log;
    const char* m_word;
    bool m_offers;
};

}  // namespace

TEST_F(MessagePathTest, OwnersWithNothingToRunArePassedByAsTheirOwnCallsWould)
{
    // A handler that fails after its object removed its references: the error object is then the
    // nearest owner below it, as each owner on the way notes itself only when no living one is.
    int destroyed = 0;
    ZRDeletionPoolPush(true);
    // The chain is leaf, middle, failing, card. Only the third has a handler, and that one removes
    // its own object before ending with an error.
    auto* failing = new ScriptedObject(kZRObjectTypeGroup, &destroyed);
    failing->SetParent(m_card);
    auto* middle = new ScriptedObject(kZRObjectTypeGroup);
    middle->SetParent(failing);
    auto* leaf = new ScriptedObject(kZRObjectTypeButton);
    leaf->SetParent(middle);
    failing->On(kZRScriptHandlerTypeCommand, "mouseUp", [&](ZRExecContext& ctxt) {
        ctxt.GetObject()->RemoveReferences();
        ctxt.GetObject()->LeaveDeletionPool();
    }, kZRExecStatusError);
    EXPECT_EQ(leaf->SendMessage(ZRNAME("mouseUp"), nullptr, true, true, false), kZRExecStatusError);
    // The failing object can no longer be named, so the error falls to middle, the nearest owner
    // below it, and not to the leaf where the message began.
    EXPECT_EQ(ZRerrorobject.Get(), middle);
    ZRerrorobject.Clear();
    ZRErrorListClear(&ZRexecerrors);
    ZRDeletionPoolPop(true);
    EXPECT_EQ(destroyed, 1);

    // An owner that had nothing to run is asked again once it has a handler.
    leaf->SetParent(m_card);
    // The old owner is gone, so the chain is built again without it as leaf, middle, card, stack.
    middle->SetParent(m_card);
    leaf->SetParent(middle);
    m_stack->On(kZRScriptHandlerTypeCommand, "mouseUp", Log("stack;"));
    // Two sends write to one log. The first finds middle without handlers and gives "stack;"; the
    // second finds its new handler, which passes, and gives "middle;stack;". A middle still
    // skipped would leave out its word.
    EXPECT_EQ(leaf->SendMessage(ZRNAME("mouseUp"), nullptr), kZRExecStatusNormal);
    middle->On(kZRScriptHandlerTypeCommand, "mouseUp", Log("middle;"), kZRExecStatusPass);
    EXPECT_EQ(leaf->SendMessage(ZRNAME("mouseUp"), nullptr), kZRExecStatusNormal);
    EXPECT_EQ(m_log, "stack;middle;stack;");

    // An owner with a part of its own is asked even with nothing to run, and so are the owners
    // above it.
    PartObject relay(&m_log, "relay;", true);
    relay.SetParent(m_card);
    leaf->SetParent(&relay);
    m_log.clear();
    EXPECT_EQ(leaf->SendMessage(ZRNAME("mouseUp"), nullptr), kZRExecStatusNormal);
    EXPECT_EQ(m_log, "relay;stack;");
    // The leaf goes first, while its owner, the relay, still exists.
    delete leaf;
    delete middle;
}

TEST_F(MessagePathTest, DeepPathsOfPlainOwnersReachTheTopAndNameTheErrorObject)
{
    // Chains of scriptless groups under the card, some longer than the path walks in one go: a
    // handler passing at the bottom, one handling at the top, and a failure at the top named by
    // the stack.
    struct Case { size_t depth; bool fails; ZRExecStatus status; const char* log; };
    // The answer must not depend on the depth: each owner between bottom and top is silent, so the
    // same two words are expected for 3 groups and for 20.
    const Case kCases[] = {
        {3, false, kZRExecStatusNormal, "bottom;stack;"},
        {8, false, kZRExecStatusNormal, "bottom;stack;"},
        {9, false, kZRExecStatusNormal, "bottom;stack;"},
        {20, false, kZRExecStatusNormal, "bottom;stack;"},
        {20, true, kZRExecStatusError, "bottom;stack;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.depth) + (c.fails ? " failing" : ""));
        // The stack's status differs between cases, so its handler is made again for each one
        // instead of a second "deep" being added beside the first.
        m_stack->SetHandlerList(nullptr);
        m_stack->On(kZRScriptHandlerTypeCommand, "deep", Log("stack;"),
                    c.fails ? kZRExecStatusError : kZRExecStatusNormal);
        std::vector<ScriptedObject*> chain;
        ZRObject* owner = m_card;
        // Each group is owned by the one made before it, so the last in the vector is the deepest.
        // For depth 3 the way is third group, second group, first group, card, stack.
        for (size_t level = 0; level < c.depth; ++level) {
            chain.push_back(new ScriptedObject(kZRObjectTypeGroup));
            chain.back()->SetParent(owner);
            owner = chain.back();
        }
        chain.back()->On(kZRScriptHandlerTypeCommand, "deep", Log("bottom;"), kZRExecStatusPass);
        m_log.clear();
        EXPECT_EQ(chain.back()->SendMessage(ZRNAME("deep"), nullptr, true, true, false), c.status);
        EXPECT_EQ(m_log, c.log);
        // The handler that failed is the stack's, so the stack is named even though the message
        // began up to 20 groups below it. Without a failure the error object stays empty.
        EXPECT_EQ(ZRerrorobject.Get(), c.fails ? static_cast<ZRObject*>(m_stack) : nullptr);
        ZRerrorobject.Clear();
        ZRErrorListClear(&ZRexecerrors);
        // Deleted from the deepest up, so no group goes while another one still has it as its
        // owner.
        for (auto object = chain.rbegin(); object != chain.rend(); ++object)
            delete *object;
    }
}

TEST_F(MessagePathTest, AnOwnerChangedBetweenTwoSendsIsAskedAsItIsNow)
{
    // The first send finds the middle owner plain and the walk notes it; what changes before the
    // second send must be seen by it.
    auto* behavior = new ScriptedObject(kZRObjectTypeButton);
    m_extra = behavior;
    behavior->On(kZRScriptHandlerTypeCommand, "ping", Log("behavior;"), kZRExecStatusPass);
    m_stack->On(kZRScriptHandlerTypeCommand, "ping", Log("stack;"));
    auto setScript = [](ZRObject* object, const char* text) {
        ZRAutoRef<ZRStringRef> script;
        ASSERT_TRUE(ZRStringCreateWithCString(text, script.Out()));
        object->SetScript(script.Get());
    };
    // The handler is empty and does not pass, so it ends the message without logging. An empty log
    // with a normal status therefore proves that middle took the message and the stack did not see
    // it.
    const char* kHandles = "on ping\nend ping\n";

    struct Case {
        const char* name;
        std::function<void(PartObject*)> before;
        std::function<void(PartObject*)> change;
        const char* log;
    };
    // In "loses its compiled handlers" the script text stays when the list is dropped, so the next
    // send must compile it again. The message ends at middle as before, and the log stays empty
    // instead of showing "stack;".
    const Case kCases[] = {
        {"gains a behavior", nullptr,
         [&](PartObject* middle) {
             ASSERT_TRUE(middle->SetBehavior(7, ZRNAME("Lib")));
             middle->GetParentScript()->GetParentScript()->SetObject(behavior);
         },
         "behavior;stack;"},
        {"gains a script", nullptr, [&](PartObject* middle) { setScript(middle, kHandles); }, ""},
        {"loses its compiled handlers",
         [&](PartObject* middle) {
             setScript(middle, kHandles);
             ASSERT_TRUE(middle->ParseScript(false, true));
         },
         [](PartObject* middle) { middle->SetHandlerList(nullptr); }, ""},
        {"its class starts offering more", nullptr, [](PartObject* middle) { middle->Offer(true); },
         "part;stack;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* middle = new PartObject(&m_log);
        middle->SetParent(m_card);
        auto* leaf = new ScriptedObject(kZRObjectTypeButton);
        leaf->SetParent(middle);
        // Runs before the first send, for a case in which middle must already have handlers when
        // the way is first walked.
        if (c.before)
            c.before(middle);
        m_log.clear();
        EXPECT_EQ(leaf->SendMessage(ZRNAME("ping"), nullptr, true, true, false), kZRExecStatusNormal);
        c.change(middle);
        // The words of the first send are dropped: they differ between cases, and what counts is
        // how the second send goes.
        m_log.clear();
        EXPECT_EQ(leaf->SendMessage(ZRNAME("ping"), nullptr, true, true, false), kZRExecStatusNormal);
        EXPECT_EQ(m_log, c.log);
        // The behavior outlives this pass, while middle does not, so the link is cut before middle
        // is deleted.
        middle->SetParentScript(nullptr);
        delete leaf;
        delete middle;
    }
}

TEST_F(MessagePathTest, ASendAfterAChangeOnItsPathFindsTheHandlerAsItIsNow)
{
    // leaf -> inner -> middle -> card -> stack; the card's handler passes to the stack's. The first
    // send notes the way to the card's handler; what changes before the second must be seen by it.
    auto* behavior = new ScriptedObject(kZRObjectTypeButton);
    m_extra = behavior;
    behavior->On(kZRScriptHandlerTypeCommand, "ping", Log("behavior;"), kZRExecStatusPass);
    m_stack->On(kZRScriptHandlerTypeCommand, "ping", Log("stack;"));
    // Has its own owner because m_extra already holds the behavior. It is declared before the
    // table, so the lambdas that capture it can use it until the end of the test.
    auto front = std::make_unique<ScriptedObject>(kZRObjectTypeStack);
    struct Chain {
        ScriptedObject* leaf;
        ScriptedObject* inner;
        ScriptedObject* middle;
    };
    struct Case {
        const char* name;
        std::function<void(const Chain&)> change;
        const char* log;
        ZRExecStatus status = kZRExecStatusNormal;
        const char* message = "ping";
    };
    // Each row changes one thing that the noted way depends on. When middle moves to the stack,
    // the card is no longer above it, so "card;" vanishes; when middle goes, inner has nobody
    // above it and nothing handles the message; the other spelling must find the same handlers, as
    // names match without regard to case.
    const Case kCases[] = {
        {"nothing changes", [](const Chain&) {}, "card;stack;"},
        {"nothing changes, sent under another spelling", [](const Chain&) {}, "card;stack;", kZRExecStatusNormal,
         "PING"},
        {"an owner's handler list gains the handler",
         [&](const Chain& chain) { chain.middle->On(kZRScriptHandlerTypeCommand, "ping", Log("middle;")); }, "middle;"},
        {"the handler is replaced",
         [&](const Chain&) {
             m_card->SetHandlerList(nullptr);
             m_card->On(kZRScriptHandlerTypeCommand, "ping", Log("new card;"));
         },
         "new card;"},
        {"an owner moves", [&](const Chain& chain) { chain.middle->SetParent(m_stack); }, "stack;"},
        {"an owner on the way goes", [](const Chain& chain) { chain.middle->RemoveReferences(); }, "",
         kZRExecStatusNotHandled},
        {"an owner gains a behavior",
         [&](const Chain& chain) {
             ASSERT_TRUE(chain.inner->SetBehavior(7, ZRNAME("Lib")));
             chain.inner->GetParentScript()->GetParentScript()->SetObject(behavior);
         },
         "behavior;card;stack;"},
        {"a front script comes",
         [&](const Chain&) {
             front->On(kZRScriptHandlerTypeCommand, "ping", Log("front;"));
             ZRfrontscripts.push_back({front->GetHandle(), false});
         },
         "front;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        m_card->SetHandlerList(nullptr);
        m_card->On(kZRScriptHandlerTypeCommand, "ping", Log("card;"), kZRExecStatusPass);
        Chain chain{new ScriptedObject(kZRObjectTypeButton), new ScriptedObject(kZRObjectTypeGroup),
                    new ScriptedObject(kZRObjectTypeGroup)};
        // Gives middle a handler list from the start. The case that adds "ping" then changes a
        // list that was already searched, instead of giving the object its first one.
        chain.middle->On(kZRScriptHandlerTypeCommand, "other", Log("other;"));
        chain.middle->SetParent(m_card);
        chain.inner->SetParent(chain.middle);
        chain.leaf->SetParent(chain.inner);
        m_log.clear();
        EXPECT_EQ(chain.leaf->SendMessage(ZRNAME("ping"), nullptr, true, true, false), kZRExecStatusNormal);
        // Fixes the starting point for each case: the card passes and the stack ends it, with
        // inner and middle adding nothing.
        EXPECT_EQ(m_log, "card;stack;");
        c.change(chain);
        m_log.clear();
        EXPECT_EQ(chain.leaf->SendMessage(ZRNAME(c.message), nullptr, true, true, false), c.status);
        EXPECT_EQ(m_log, c.log);
        // Undoes what a case may have changed beyond the chain itself: the link to the shared
        // behavior and the front script entry. The card's handlers are renewed at the top of the
        // loop.
        chain.inner->SetParentScript(nullptr);
        ZRfrontscripts.clear();
        delete chain.leaf;
        delete chain.inner;
        delete chain.middle;
    }
    m_card->SetHandlerList(nullptr);
    m_stack->SetHandlerList(nullptr);

    // A failing handler on a noted path names the same error object as on the first walk.
    auto* leaf = new ScriptedObject(kZRObjectTypeButton);
    leaf->SetParent(m_card);
    m_card->On(kZRScriptHandlerTypeCommand, "ping", Log("card;"), kZRExecStatusError);
    // The first pass walks the way and the second can use what was noted; both must name the card
    // and not the leaf.
    for (int send = 0; send < 2; ++send) {
        SCOPED_TRACE(send);
        EXPECT_EQ(leaf->SendMessage(ZRNAME("ping"), nullptr, true, true, false), kZRExecStatusError);
        EXPECT_EQ(ZRerrorobject.Get(), m_card);
        ZRerrorobject.Clear();
        ZRErrorListClear(&ZRexecerrors);
    }
    m_card->SetHandlerList(nullptr);

    // So does one that, before it fails, moves an owner below it and sends the message again,
    // which then walks another way from the same object.
    auto* middle = new ScriptedObject(kZRObjectTypeGroup);
    auto* failing = new ScriptedObject(kZRObjectTypeGroup);
    failing->SetParent(m_card);
    middle->SetParent(failing);
    leaf->SetParent(middle);
    m_card->On(kZRScriptHandlerTypeCommand, "ping", Log("card;"));
    bool rerouting = false;
    failing->On(kZRScriptHandlerTypeCommand, "ping", [&](ZRExecContext&) {
        // Reads the flag and clears it in one step, so one send reroutes at most once.
        if (std::exchange(rerouting, false)) {
            // After this the way is leaf, middle, card, without the failing group. The nested send
            // therefore ends normally at the card, while the outer one is still inside the failing
            // group's handler.
            middle->SetParent(m_card);
            EXPECT_EQ(leaf->SendMessage(ZRNAME("ping"), nullptr, true, true, false), kZRExecStatusNormal);
        }
    }, kZRExecStatusError);
    // The first pass sets up the noted way through the failing group, and the second changes that
    // way while it is in use. The log is empty in the first because the error keeps the message
    // from the card; in the second, "card;" comes from the nested send.
    for (bool reroutes : {false, true}) {
        SCOPED_TRACE(reroutes ? "rerouting" : "first");
        rerouting = reroutes;
        m_log.clear();
        EXPECT_EQ(leaf->SendMessage(ZRNAME("ping"), nullptr, true, true, false), kZRExecStatusError);
        EXPECT_EQ(m_log, reroutes ? "card;" : "");
        // The outer send must name the object whose handler failed, though by now the group is no
        // longer on the leaf's way.
        EXPECT_EQ(ZRerrorobject.Get(), failing);
        ZRerrorobject.Clear();
        ZRErrorListClear(&ZRexecerrors);
    }
    delete leaf;
    delete middle;
    delete failing;
}

TEST_F(MessagePathTest, TheTargetAndDefaultStackComeBackAfterAMessage)
{
    auto* other = new ScriptedObject(kZRObjectTypeStack);
    m_extra = other;
    // The default stack before the message is either another object or the object's own stack
    // already, which the message has no need to set but must still bring back.
    struct Case { const char* name; bool changeDefault; bool sent; bool switchStack; bool defaultIsOther; bool startOnStack; };
    // The flags after the name are changeDefault, sent, switchStack, defaultIsOther and
    // startOnStack. A switch made by the handler lasts only where the message was both sent and
    // allowed to change the default stack; in the other rows the starting value comes back.
    const Case kCases[] = {
        {"raised", true, false, false, false, false},
        {"sent", true, true, false, false, false},
        {"sent, default is the stack", true, true, false, false, true},
        {"raised, handler switches stack", true, false, true, false, false},
        {"sent, handler switches stack", true, true, true, true, false},
        {"sent, without changing the default", false, true, true, false, false},
        {"raised, default is the stack", true, false, false, false, true},
        {"raised, default is the stack, handler switches stack", true, false, true, false, true},
        {"sent, default is the stack, handler switches stack", true, true, true, true, true},
        {"sent without changing, default is the stack, handler switches", false, true, true, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ZRObject* start = c.startOnStack ? static_cast<ZRObject*>(m_stack) : m_card;
        ZRdefaultstack.Assign(start);
        ZRtarget.Assign(m_card);
        // A recognizable value for the part that goes with the target, so the check after the send
        // shows that both are restored together.
        ZRtargetpart = 3;
        ZRObject* seenTarget = nullptr;
        ZRObject* seenDefault = nullptr;
        m_button->SetHandlerList(nullptr);
        m_button->On(kZRScriptHandlerTypeCommand, "probe", [&](ZRExecContext&) {
            seenTarget = ZRtarget.Get();
            seenDefault = ZRdefaultstack.Get();
            if (c.switchStack)
                ZRdefaultstack.Assign(other);
        });
        EXPECT_EQ(m_button->SendMessage(ZRNAME("probe"), nullptr, c.changeDefault, c.sent, false),
                  kZRExecStatusNormal);
        // A message that may not change the default leaves the target alone too: the handler then
        // sees the card set above and not the button that got the message.
        EXPECT_EQ(seenTarget, c.changeDefault ? static_cast<ZRObject*>(m_button) : m_card);
        EXPECT_EQ(seenDefault, c.changeDefault ? static_cast<ZRObject*>(m_stack) : start);
        EXPECT_EQ(ZRtarget.Get(), m_card);
        EXPECT_EQ(ZRtargetpart, 3u);
        EXPECT_EQ(ZRdefaultstack.Get(), c.defaultIsOther ? static_cast<ZRObject*>(other) : start);
    }
    // TearDown does not reset the default stack or the target part, so the test does it while the
    // objects still exist.
    ZRdefaultstack.Clear();
    ZRtargetpart = 0;
}

TEST_F(MessagePathTest, TheStackOfASendFollowsOwnersChangedBetweenTwoSends)
{
    // The object's stack is kept between sends; each change below must be seen by the next one.
    auto* other = new ScriptedObject(kZRObjectTypeStack);
    m_extra = other;
    struct Case {
        const char* name;
        std::function<void(ZRObject* group, ZRObject* inner)> change;
        bool otherAfter;  // else the inner object, a stack by then
        bool innerAfter;
    };
    // The two flags say which object the second send must find as the leaf's stack: the other
    // stack in the first two rows, inner in the last.
    const Case kCases[] = {
        {"the card moves to another stack", [&](ZRObject*, ZRObject*) { m_card->SetParent(other); }, true, false},
        // The default stack, which is the other one, is then the object's stack.
        {"an owner on the way goes", [](ZRObject* group, ZRObject*) { group->RemoveReferences(); }, true, false},
        {"an owner on the way starts answering for the stack",
         [](ZRObject*, ZRObject* inner) {
             inner->SetInternalFlags(inner->GetInternalFlags() | kZRObjectInternalAnswersStack);
         },
         false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // leaf -> inner (a stack that does not answer for itself yet) -> group -> card -> stack
        auto* group = new ScriptedObject(kZRObjectTypeGroup);
        group->SetParent(m_card);
        auto* inner = new ScriptedObject(kZRObjectTypeStack);
        // Without this flag inner is passed over although its type is stack, and the search goes
        // on through group and card to m_stack. The last case sets the flag and makes the search
        // end at inner.
        inner->SetInternalFlags(inner->GetInternalFlags() & ~kZRObjectInternalAnswersStack);
        inner->SetParent(group);
        auto* leaf = new ScriptedObject(kZRObjectTypeButton);
        leaf->SetParent(inner);
        ZRObject* seen = nullptr;
        leaf->On(kZRScriptHandlerTypeCommand, "probe", [&](ZRExecContext&) { seen = ZRdefaultstack.Get(); });
        // The default differs from the leaf's stack, so seeing m_stack in the handler proves that
        // the send set it.
        ZRdefaultstack.Assign(other);
        EXPECT_EQ(leaf->SendMessage(ZRNAME("probe"), nullptr, true, true, false), kZRExecStatusNormal);
        EXPECT_EQ(seen, m_stack);
        c.change(group, inner);
        // Cleared so that a second send which did not run the handler could not pass on the value
        // of the first.
        seen = nullptr;
        EXPECT_EQ(leaf->SendMessage(ZRNAME("probe"), nullptr, true, true, false), kZRExecStatusNormal);
        EXPECT_EQ(seen, c.otherAfter ? other : c.innerAfter ? static_cast<ZRObject*>(inner) : m_stack);
        // The card goes back under m_stack whether or not the case moved it, so the next case
        // starts from the same chain and TearDown finds the card with its first owner.
        m_card->SetParent(m_stack);
        ZRdefaultstack.Clear();
        delete leaf;
        delete inner;
        delete group;
    }
}

TEST_F(MessagePathTest, EndlessRecursionStopsWithError2)
{
    ZRrecursionlimit = 400000;
    m_button->On(kZRScriptHandlerTypeCommand, "again", [this](ZRExecContext& ctxt) {
        // Passes the failure of the inner send outward at each level. The statement's own status
        // then replaces it, as the comment below says, so the test reads the list and not the
        // returned status.
        if (m_button->SendMessage(ZRNAME("again"), nullptr, true, true, false) == kZRExecStatusError)
            ctxt.SetStatus(kZRExecStatusError);
    });
    // The handler's own statement keeps status 1; the failure shows in the error list.
    Send("again", true);
    ZRAutoRef<ZRStringRef> errors;
    ASSERT_TRUE(ZRexecerrors.CopyText(errors.Out()));
    // rfind with position 0 can match only at the very start, so this checks that the first error
    // in the list has code 2, with 0 for line and column.
    EXPECT_EQ(std::string(ZRStringGetCString(errors.Get())).rfind("2,0,0", 0), 0u);
    EXPECT_TRUE(ZRerrorobject.Refers(m_button));

    // A limit raised beyond the machine stack is cut to it.
    ZRrecursionlimit = 0xFFFFFFFF;
    // The value asked for is far above what the machine stack offers, so the guard falls back to
    // the stack limit less 64 KiB, which leaves room to report the error.
    EXPECT_EQ(ZRRecursionGuardLimit(), ZReffectivestacklimit - 64 * 1024);
    ZRrecursionlimit = 400000;
}

TEST_F(MessagePathTest, EndlessRecursionOnAFiberStopsWithError2)
{
    // A fiber stack much smaller than the main thread's: the guard must stop the recursion within
    // it, not the guard page below it.
    constexpr size_t kFiberStack = 1024 * 1024;
    // The same handler as in the test before, so the stack it runs on is what differs.
    m_button->On(kZRScriptHandlerTypeCommand, "again", [this](ZRExecContext& ctxt) {
        if (m_button->SendMessage(ZRNAME("again"), nullptr, true, true, false) == kZRExecStatusError)
            ctxt.SetStatus(kZRExecStatusError);
    });
    // The base noted in SetUp lies on the main stack, not in the fiber's 1,048,576 bytes. The
    // recursion must still end with an error in the list, and RunOnFiber must come back.
    ASSERT_TRUE(RunOnFiber(kFiberStack, [this] { Send("again", true); }));

    ZRAutoRef<ZRStringRef> errors;
    ASSERT_TRUE(ZRexecerrors.CopyText(errors.Out()));
    EXPECT_EQ(std::string(ZRStringGetCString(errors.Get())).rfind("2,0,0", 0), 0u);
}

TEST_F(MessagePathTest, MessagesTheEngineRaisesLeaveNoResult)
{
    ASSERT_TRUE(ZRExecVariablesInitialize());
    // Leaves a result in both cases; whether it is still there after the send depends on how the
    // message arrived.
    m_button->On(kZRScriptHandlerTypeCommand, "answer",
                 [](ZRExecContext& ctxt) { ZRExecContextSetResultToCString(&ctxt, "an answer"); });
    struct Case { bool sent; bool kept; };
    for (const Case& c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.sent);
        // Emptied before each send, so a result found afterwards can come only from this send. The
        // raised message must leave it clear, the sent one must keep "an answer".
        ZRExecContextClearResult(nullptr);
        EXPECT_EQ(Send("answer", c.sent), kZRExecStatusNormal);
        EXPECT_EQ(ZRresult->IsClear(), !c.kept);
    }
    ZRExecVariablesFinalize();
}

TEST_F(MessagePathTest, HeadlessErrorsPrintOneLine)
{
    ZRnoui = true;
    // The global is overwritten by the next call and not released there, so the saved pointer
    // keeps the old name alive until it is put back at the end.
    ZRStringRef savedName = ZRcommandname;
    ASSERT_TRUE(ZRStringCreateWithCString("wexmoral", &ZRcommandname));
    m_button->On(kZRScriptHandlerTypeCommand, "mouseUp", nullptr, kZRExecStatusError, 3, 5);
    testing::internal::CaptureStderr();
    // Standard error is captured around this one send, so the text compared below holds everything
    // the failure printed.
    EXPECT_EQ(Send("mouseUp"), kZRExecStatusError);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "wexmoral: Script execution error at line 3, column 5 in button \"OK\"\n");
    // Releases the name made for this test before the saved one takes its place again.
    ZRValueRelease(ZRcommandname);
    ZRcommandname = savedName;
}

TEST_F(MessagePathTest, UnhandledTimedMessagesRunAsQuotedCommands)
{
    struct Case { const char* name; const char* parameter; const char* line; };
    // A null parameter gives the bare command, an empty one gives an empty quoted string. In the
    // fourth row the quote and the line feed become constants joined with &, with an empty string
    // between them as they are adjacent; the text after the line feed stays part of the parameter
    // and does not become a second command.
    const Case kCases[] = {
        {"beep", nullptr, "beep"},
        {"beep", "2", "beep \"2\""},
        {"beep", "", "beep \"\""},
        {"beep", "2\"\nput 1 into x", "beep \"2\" & quote & \"\" & lf & \"put 1 into x\""},
        {"go", "a\rb", "go \"a\" & numToChar(13) & \"b\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        ZRAutoRef<ZRStringRef> parameter, line;
        if (c.parameter != nullptr) {
            ASSERT_TRUE(ZRStringCreateWithCString(c.parameter, parameter.Out()));
        }
        ASSERT_TRUE(ZRMessageCreateCommandLine(ZRNAME(c.name), parameter.Get(), line.Out()));
        EXPECT_STREQ(ZRStringGetCString(line.Get()), c.line);
    }
}

TEST_F(MessagePathTest, CollectedPathsListEachObjectOnce)
{
    ScriptedObject* front = FrontScript();
    auto* behavior = new ScriptedObject(kZRObjectTypeButton);
    // The button's behavior is the card, whose behavior is the front script: both are on the
    // path already and are listed once.
    ASSERT_TRUE(m_button->SetBehavior(1, ZRNAME("Lib")));
    // The card is now both the button's behavior and its owner, so the collector meets it twice.
    m_button->GetParentScript()->GetParentScript()->SetObject(m_card);
    ASSERT_TRUE(m_card->SetBehavior(2, ZRNAME("Lib")));
    m_card->GetParentScript()->GetParentScript()->SetObject(front);
    ASSERT_TRUE(m_stack->SetBehavior(3, ZRNAME("Lib")));
    m_stack->GetParentScript()->GetParentScript()->SetObject(behavior);
    // The same object is the stack's behavior and a back script, which gives the last of the
    // repeated entries.
    ZRbackscripts.push_back({behavior->GetHandle(), false});

    ZRMessagePathCollector path;
    // Collects without running anything; no object here has a handler.
    ASSERT_TRUE(ZRCollectMessagePath(m_button, &path));
    std::vector<ZRObject*> added;
    for (const ZRMessagePathCollector::Node& node : path.GetNodes())
        added.push_back(node.object);
    // In the order of the path.
    EXPECT_EQ(added, (std::vector<ZRObject*>{front, m_button, m_card, m_stack, behavior}));
    // The behaviors point at one another's objects, so the links are cut before any object is
    // deleted.
    for (ScriptedObject* o : {m_button, m_card, m_stack})
        o->SetParentScript(nullptr);
    // Deleted by hand because m_extra already holds the front script.
    delete behavior;
}

TEST_F(MessagePathTest, EachObjectHasItsOwnCopiesOfABehaviorsScriptLocals)
{
    auto* behavior = new ScriptedObject(kZRObjectTypeButton);
    m_extra = behavior;
    auto* other = static_cast<ScriptedObject*>(m_card->Adopt(new ScriptedObject(kZRObjectTypeButton)));
    ASSERT_TRUE(m_button->SetBehavior(7, ZRNAME("Lib")));
    ASSERT_TRUE(other->SetBehavior(7, ZRNAME("Lib")));
    // Both objects name the same behavior, 7 of "Lib", so linking the object once through the
    // button's use is enough here.
    m_button->GetParentScript()->GetParentScript()->SetObject(behavior);

    auto* list = new ZRScriptHandlerList;
    behavior->SetHandlerList(list);
    ZRAutoRef<ZRStringRef> script;
    // One local with a value and one without, because the two are treated differently when the
    // script is parsed again with variables kept.
    ASSERT_TRUE(ZRStringCreateWithCString("local count = 1\nlocal seen", script.Out()));
    ASSERT_EQ(list->ParseScriptText(behavior, script.Get()), kZRParseNormal);

    // The value a behavior's handler stores for one object, read back per object.
    auto store = [&](ZRObject* object, const char* name, const char* value) {
        ZRExecContext ctxt(object, list, nullptr);
        // The use chosen here decides whose copies the names refer to. The handler list is the
        // same for both objects, so without this line the context would have no object's copies to
        // work with.
        ctxt.SetBehaviorUse(object->GetParentScript());
        // The reference is made for the caller, which has to delete it, as both helpers do.
        ZRVarRef* variable = ctxt.FindVariable(ZRNAME(name));
        ASSERT_NE(variable, nullptr);
        EXPECT_TRUE(variable->Set(ctxt, ZRNAME(value), kZRPutInto));
        delete variable;
    };
    auto read = [&](ZRObject* object, const char* name) {
        ZRExecContext ctxt(object, list, nullptr);
        // With no object there is no use, and the name then refers to the variable of the script
        // itself.
        ctxt.SetBehaviorUse(object != nullptr ? object->GetParentScript() : nullptr);
        ZRVarRef* variable = ctxt.FindVariable(ZRNAME(name));
        EXPECT_NE(variable, nullptr);
        ZRAutoRef<ZRValueRef> value;
        ZRExecValue exec;
        variable->Eval(ctxt, exec);
        delete variable;
        EXPECT_TRUE(ctxt.ExecValueToValueRef(exec, value.Out()));
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ctxt.ConvertToString(value.Get(), text.Out()));
        return std::string(ZRStringGetCString(text.Get()));
    };
    EXPECT_EQ(read(m_button, "count"), "1");  // copies start with the declared values
    store(m_button, "seen", "button");
    store(other, "seen", "other");
    EXPECT_EQ(read(m_button, "seen"), "button");
    EXPECT_EQ(read(other, "seen"), "other");
    EXPECT_EQ(read(nullptr, "seen"), "");  // the script's own variable is not touched

    // Parsed again with variables kept, the copies follow their names to the new slots.
    ZRpreservevariables = true;
    // The order changes on purpose. "added" stands first, where "count" was, and must read 5 and
    // not the old 1, which it would if copies were matched by place instead of by name.
    ASSERT_TRUE(ZRStringCreateWithCString("local added = 5\nlocal seen\nlocal count = 2", script.Out()));
    ASSERT_EQ(list->ParseScriptText(behavior, script.Get()), kZRParseNormal);
    EXPECT_EQ(read(m_button, "seen"), "button");
    EXPECT_EQ(read(other, "seen"), "other");
    EXPECT_EQ(read(m_button, "added"), "5");
    EXPECT_EQ(read(m_button, "count"), "2");  // a local given a value starts again

    // Without keeping variables, the copies are made afresh.
    ZRpreservevariables = false;
    // The same text again, this time with variables not kept: "seen" has no declared value, so
    // "other" is lost and it reads as empty.
    ASSERT_EQ(list->ParseScriptText(behavior, script.Get()), kZRParseNormal);
    EXPECT_EQ(read(other, "seen"), "");
    m_button->SetParentScript(nullptr);
    other->SetParentScript(nullptr);
}

TEST_F(MessagePathTest, AScriptLocalMadeOnFirstUseReadsAsItsNameInEachObjectUntilItsOwnPut)
{
    auto* behavior = new ScriptedObject(kZRObjectTypeButton);
    m_extra = behavior;
    auto* other = static_cast<ScriptedObject*>(m_card->Adopt(new ScriptedObject(kZRObjectTypeButton)));
    ASSERT_TRUE(m_button->SetBehavior(7, ZRNAME("Lib")));
    ASSERT_TRUE(other->SetBehavior(7, ZRNAME("Lib")));
    m_button->GetParentScript()->GetParentScript()->SetObject(behavior);
    auto* list = new ZRScriptHandlerList;
    behavior->SetHandlerList(list);
    // As the reader declares a word that text outside handlers uses without declaring it.
    ZRVarRef* declared = nullptr;
    // No value is given, and the last argument makes the local read as its own name until
    // something is put into it. The reference comes back through the third argument and belongs to
    // the caller.
    ASSERT_EQ(list->NewScriptLocal(ZRNAME("fresh"), nullptr, &declared, true), kZRParseNormal);
    std::unique_ptr<ZRVarRef> reference(declared);

    // The reference read or put while the behavior runs for the object (none: the script's own).
    auto read = [&](ZRObject* object) {
        ZRExecContext ctxt(object, list, nullptr);
        ctxt.SetBehaviorUse(object != nullptr ? object->GetParentScript() : nullptr);
        ZRExecValue exec;
        // Unlike the test before, one reference serves all objects. It must look up the copy
        // through the context on each use and cannot hold on to the variable of one object.
        reference->Eval(ctxt, exec);
        ZRAutoRef<ZRValueRef> value;
        EXPECT_TRUE(ctxt.ExecValueToValueRef(exec, value.Out()));
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(ctxt.ConvertToString(value.Get(), text.Out()));
        return std::string(ZRStringGetCString(text.Get()));
    };
    auto put = [&](ZRObject* object, const char* text) {
        ZRExecContext ctxt(object, list, nullptr);
        ctxt.SetBehaviorUse(object->GetParentScript());
        ZRExecValue value;
        // The value is handed over with a reference of its own, hence the retain; the type beside
        // it says that it is a name.
        value.m_valueRef = ZRRetain(ZRValueRef(ZRNAME(text)));
        value.m_type = kZRExecValueTypeNameRef;
        EXPECT_TRUE(reference->PutExecValue(ctxt, value, kZRPutInto));
    };
    EXPECT_EQ(read(m_button), "fresh");
    EXPECT_EQ(read(other), "fresh");
    // Changes just the button's copy. The other object's copy and the script's own variable must
    // go on reading as "fresh".
    put(m_button, "button");
    EXPECT_EQ(read(m_button), "button");
    EXPECT_EQ(read(other), "fresh");
    EXPECT_EQ(read(nullptr), "fresh");
    // The script's own variable must still be marked as reading as its name, and not merely hold
    // the text "fresh" by now.
    EXPECT_TRUE(list->GetFirstScriptLocal()->IsValueOwnName());
    put(other, "other");
    EXPECT_EQ(read(other), "other");
    EXPECT_EQ(read(m_button), "button");
    m_button->SetParentScript(nullptr);
    other->SetParentScript(nullptr);
}

namespace {

// The debugger as a front script: it takes the debugger's messages before the object sees them.
class DebuggerPathTest : public MessagePathTest {
protected:
    void TearDown() override
    {
        // The debugger's state is reset before the base class deletes the objects it may refer to,
        // such as the trace stack or the card with a breakpoint.
        ZRDebugReset();
        ZRsuppresserrors = 0;
        MessagePathTest::TearDown();
    }
    // A front script that logs each debugger message and releases the engine at once.
    ScriptedObject* Debugger()
    {
        ScriptedObject* debugger = FrontScript();
        // One handler for each message the debugger is sent, each with a normal status, so the
        // message ends here and does not reach the traced object.
        for (const char* message : {"trace", "traceDone", "traceError"}) {
            debugger->On(kZRScriptHandlerTypeCommand, message, [this, message](ZRExecContext& ctxt) {
                m_log += std::string(message) + ";";
                // What the debugger's own statements leave must not reach the traced script.
                ZRExecContextSetResultToCString(&ctxt, "debugger");
                ZRtracereturn = true;
            });
        }
        return debugger;
    }
};

std::string ResultText()
{
    ZRAutoRef<ZRValueRef> value;
    // Gives a text that no test sets when there is no result to copy, so a missing result shows up
    // as a plain mismatch.
    if (ZRresult == nullptr || !ZRresult->CopyValueRef(value.Out()))
        return "(none)";
    // The cast relies on the result being a string, which holds for the results these tests set
    // from C strings.
    return ZRStringGetCString(static_cast<ZRStringRef>(value.Get()));
}

}  // namespace

TEST_F(DebuggerPathTest, AHandlerOfTheTraceStackIsTracedAsTraceUntilAllows)
{
    ASSERT_TRUE(ZRExecVariablesInitialize());
    Debugger();
    m_button->On(kZRScriptHandlerTypeCommand, "mouseUp", [this](ZRExecContext& ctxt) {
        m_log += "run;";
        ZRExecContextSetResultToCString(&ctxt, "script");
    });
    ZRtracestack.Assign(m_stack);
    // The handler runs at depth 0 of the context stack: a depth of 0 (or every statement) is
    // traced from the first hook on; a deeper one is not reached.
    struct Case { uint32_t until; const char* log; };
    // With 0 or every statement, two stops come before the action and one after it. With 5, the
    // handler at depth 0 never gets that deep, so there is no stop, but the end of the handler is
    // still reported because tracing had begun.
    static constexpr Case kCases[] = {
        {kZRTraceUntilEveryStatement, "trace;trace;run;trace;traceDone;"},
        {0, "trace;trace;run;trace;traceDone;"},
        {5, "run;traceDone;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.until);
        m_log.clear();
        ZRtraceuntil = c.until;
        EXPECT_EQ(Send("mouseUp", true), kZRExecStatusNormal);
        EXPECT_EQ(m_log, c.log);
        // Each debugger handler sets the result to "debugger", one of them even after the script's
        // own statement, so "script" here shows that the result is put back around those messages.
        EXPECT_EQ(ResultText(), "script");
        // Tracing ends with the handler that began it.
        EXPECT_FALSE(ZRtrace);
    }
    // Outside the trace stack nothing is traced.
    ZRtracestack.Clear();
    m_log.clear();
    ZRtraceuntil = kZRTraceUntilEveryStatement;
    EXPECT_EQ(Send("mouseUp", true), kZRExecStatusNormal);
    // Not even "traceDone" comes, as tracing did not begin for this handler.
    EXPECT_EQ(m_log, "run;");
    ZRExecVariablesFinalize();
}

TEST_F(DebuggerPathTest, AFailureInsideTheDebuggerIsNotReportedToItAgain)
{
    // Made directly and not through Debugger(), because here the handler for "traceError" has to
    // fail itself.
    ScriptedObject* debugger = FrontScript();
    debugger->On(kZRScriptHandlerTypeCommand, "traceError", Log("traceError;"), kZRExecStatusError);
    m_button->On(kZRScriptHandlerTypeCommand, "mouseUp", Log("run;"), kZRExecStatusError);
    // A breakpoint elsewhere makes the hooks active.
    ASSERT_TRUE(ZRDebugAddBreakpoint(m_card, 900, nullptr));
    EXPECT_EQ(Send("mouseUp", true), kZRExecStatusError);
    // One report for the failure of the script and none for the failure of the debugger's own
    // handler, which would otherwise report itself again and again.
    EXPECT_EQ(m_log, "run;traceError;");
}

TEST_F(DebuggerPathTest, AHandledMsgChangedKeepsTheTextOffStandardOutput)
{
    struct Case { const char* handler; ZRExecStatus status; bool locked; const char* text; const char* printed; };
    // A handler that passes counts as not having taken the text, so it is printed. A line end is
    // added when the text lacks one: "shown" gives "shown\n", while "ends\n" stays as it is.
    static constexpr Case kCases[] = {
        {"msgchanged", kZRExecStatusNormal, false, "shown", ""},
        // The message goes even while messages are locked.
        {"msgchanged", kZRExecStatusNormal, true, "shown", ""},
        {"msgchanged", kZRExecStatusPass, false, "shown", "shown\n"},
        {"other", kZRExecStatusNormal, false, "ends\n", "ends\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.handler) + " " + c.text);
        ScriptedObject* front = new ScriptedObject(kZRObjectTypeStack);
        front->On(kZRScriptHandlerTypeCommand, c.handler, nullptr, c.status);
        // Replaces the whole list with this one entry, so each case has exactly one front script.
        ZRfrontscripts.assign(1, {front->GetHandle(), false});
        ZRlockmessages = c.locked;
        ZRExecContext context(m_button, nullptr, nullptr);
        ZRAutoRef<ZRStringRef> text;
        ASSERT_TRUE(ZRStringCreateWithCString(c.text, text.Out()));
        testing::internal::CaptureStdout();
        context.NotifyMessageChanged(text.Get());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        // The message goes out in spite of the lock, yet the lock must be found afterwards as it
        // was before.
        EXPECT_EQ(ZRlockmessages, c.locked);
        // The entry is dropped before the object it refers to is deleted.
        ZRfrontscripts.clear();
        delete front;
    }
}
