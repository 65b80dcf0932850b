// The stack tests' shared set-up.
#include "stack_fixture.h"

#include <new>

#include "exec/error_list.h"
#include "exec/handler_list.h"
#include "exec/message_path.h"
#include "exec/parent_script.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/object_visitor.h"
#include "objects/stack_list.h"
#include "runtime/engine.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "syntax/statement.h"

namespace {

// Sets up and clears the global state the stack tests run in, and builds the stacks, cards,
// controls and handlers they use. SetUp must run before the helpers, because NewMainStack
// registers its stack with the ZRdispatcher made there. AddHandler wraps a C++ function in an
// ActionStatement, so running the handler calls that function and then reports the status the test
// chose. TearDown deletes the globals and resets the flags, so one test's state does not reach the
// next.
class ActionStatement : public ZRStatement {
public:
    ActionStatement(std::function<void(ZRExecContext&)> action, ZRExecStatus status)
        : m_action(std::move(action)),
          m_status(status)
    {
    }
    void Exec(ZRExecContext& ctxt) override
    {
        // An empty function is allowed; the statement then only sets its status.
        if (m_action)
            m_action(ctxt);
        // Set after the action, so the chosen status replaces one the action may have set.
        ctxt.SetStatus(m_status);
    }

private:
    std::function<void(ZRExecContext&)> m_action;
    ZRExecStatus m_status;
};

}  // namespace

bool TestControl::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnControl(this);
}

ZRControl* TestControl::Clone() const
{
    auto* copy = new (std::nothrow) TestControl(*this);
    // The id is copied explicitly, so the clone has it whatever the copy constructor does with
    // ids.
    if (copy != nullptr)
        copy->SetId(GetId());
    return copy;
}

void AddHandler(ZRObject* object, ZRScriptHandlerType type, const char* name,
                std::function<void(ZRExecContext&)> action, ZRExecStatus status)
{
    // An existing list is reused, so repeated calls collect several handlers on one object.
    ZRScriptHandlerList* list = object->GetHandlerList();
    if (list == nullptr)
        list = new ZRScriptHandlerList;
    auto* handler = new ZRScriptHandler(type, false);
    handler->SetName(ZRNAME(name));
    auto* statement = new (std::nothrow) ActionStatement(std::move(action), status);
    statement->m_line = 1;
    statement->m_column = 1;
    handler->AppendStatement(statement);
    handler->SetHandlerList(list);
    // A failed assertion returns from this function only, leaving the object without the new list;
    // the calling test carries on.
    ASSERT_TRUE(list->AddHandler(handler));
    list->SortHandlers();
    object->SetHandlerList(list);
}

void StackTest::SetUp()
{
    ObjectTest::SetUp();
    ASSERT_TRUE(ZREngineCreateNames());
    // Recursion is measured from this frame. The base and both limits are set before
    // ZRRecursionGuardUpdate, which has to see the new values.
    ZRstackbase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    ZReffectivestacklimit = kZRDefaultStackLimit;
    ZRrecursionlimit = 400000;
    ZRRecursionGuardUpdate();
    ZRdispatcher = new ZRDispatcher();
    ZRrecentcards = new ZRCardHistory();
    ZRpushedcards = new ZRCardHistory();
    ZRstacks = new ZRStackList(true);
    ZRtodestroy = new ZRStackList(false);
}

void StackTest::TearDown()
{
    ZRbackscripts.clear();
    ZRfrontscripts.clear();
    ZRstacksinuse.clear();
    delete ZRdispatcher;
    ZRdispatcher = nullptr;
    delete ZRtemplatecard;
    ZRtemplatecard = nullptr;
    // The reference wrappers make the loop variable refer to the globals themselves, so assigning
    // null clears them and not a copy. The stack lists below rely on the same.
    for (ZRCardHistory*& history : {std::ref(ZRrecentcards), std::ref(ZRpushedcards)}) {
        delete history;
        history = nullptr;
    }
    for (ZRStackList*& list : {std::ref(ZRstacks), std::ref(ZRtodestroy)}) {
        delete list;
        list = nullptr;
    }
    ZRtarget.Clear();
    ZRerrorobject.Clear();
    ZRtopstack.Clear();
    ZRstaticdefaultstack.Clear();
    ZRmessagemessages = false;
    ZRlockmessages = false;
    ZRlockrecent = false;
    ZRnoui = false;
    // The base belongs to a frame that has ended, so it is zeroed and the guard updated again.
    ZRstackbase = 0;
    ZRRecursionGuardUpdate();
    ZRErrorListClear(&ZRexecerrors);
    ZRErrorListClear(&ZRparseerrors);
    ZRParentScriptsDestroy();
    ZREngineReleaseNames();
    ObjectTest::TearDown();
}

ZRStack* StackTest::NewMainStack(const char* name, uint32_t cards)
{
    auto* stack = new ZRStack();
    if (name != nullptr) {
        EXPECT_TRUE(stack->SetNameFromCString(name));
    }
    stack->SetParent(ZRdispatcher);
    ZRdispatcher->AddMainStack(stack);
    // Cards are named by position: a count of 2 gives c1 and c2, with c1 current.
    for (uint32_t i = 1; i <= cards; ++i)
        AppendCard(stack, std::string("c").append(std::to_string(i)).c_str());
    return stack;
}

ZRStack* StackTest::NewSubstack(ZRStack* main, const char* name)
{
    auto* stack = new ZRStack();
    EXPECT_TRUE(stack->SetNameFromCString(name));
    main->AddSubstack(stack);
    return stack;
}

ZRCard* StackTest::AppendCard(ZRStack* stack, const char* name)
{
    // Ids and the ring as a loaded stack has them: no "newCard" and the first card current.
    auto* card = new ZRCard();
    EXPECT_TRUE(card->SetNameFromCString(name));
    card->SetId(stack->NewId());
    card->SetParent(stack);
    if (stack->GetCards() == nullptr) {
        stack->AddCard(card);
    } else {
        ZRCard* head = stack->GetCards();
        // In a ring, the place before the head is the end, so c3 lands after c2 while c1 remains
        // the head.
        card->InsertBefore(head);
    }
    return card;
}

// The caller picks the id, with no check for duplicates, unlike NewFlaggedGroup, which draws a
// fresh one from the stack.
TestControl* StackTest::NewControl(ZRStack* stack, ZRObjectType type, uint32_t id, const char* name)
{
    auto* control = new TestControl(type);
    control->SetId(id);
    if (name != nullptr) {
        EXPECT_TRUE(control->SetNameFromCString(name));
    }
    control->SetParent(stack);
    stack->AddControl(control);
    return control;
}

ZRGroup* StackTest::NewFlaggedGroup(ZRStack* stack, uint32_t flags)
{
    auto* group = new ZRGroup();
    group->SetId(stack->NewId());
    group->SetFlag(true, flags);
    group->SetParent(stack);
    stack->AddControl(group);
    return group;
}

bool OneDisplayScreen::ListDisplays(bool, ZRDisplayInfo** out, uint32_t* count)
{
    const ZRDisplayInfo display{0, ZRRectangleSet(0, 0, 800, 600), ZRRectangleSet(0, 0, 800, 600), 1};
    // The caller receives an allocated copy, since the local display ends with this call. If
    // allocation fails, neither output is written.
    void* block;
    if (!ZRMemoryAllocateCopy(&display, sizeof display, &block))
        return false;
    *out = static_cast<ZRDisplayInfo*>(block);
    *count = 1;
    return true;
}
