// A stack's life: copies and their names, deletion and what refuses it, window attachments, and
// externals, which only stacks read from disk load and which answer what the stack's script leaves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "objects/stack_list.h"
#include "runtime/event_queue.h"
#include "stack_fixture.h"
#include "support/test_clock.h"
#include "syntax/property_code.h"
#include "system/system.h"

namespace {

class StackLife : public StackTest {};

std::string Text(ZRStringRef string)
{
    uint32_t length;
    const char* text = ZRStringGetNativeCharPtrAndLength(string, &length);
    return std::string(text, length);
}

std::string NameOf(const ZRObject* object)
{
    return Text(ZRNameGetString(object->GetName()));
}

std::string ExecErrors()
{
    ZRAutoRef<ZRStringRef> text;
    EXPECT_TRUE(ZRexecerrors.CopyText(text.Out()));
    ZRErrorListClear(&ZRexecerrors);
    return Text(text.Get());
}

// Records what an attachment callback is told.
std::vector<int> s_events;
void Record(void*, ZRStack*, ZRStackAttachmentEvent event)
{
    s_events.push_back(int(event));
}

// An externals list that loads every name but "bad", recording the names and the messages it
// is offered; each external has the command "xCmd" (handled) and "xPass" (passed) and the
// function "xFun". Unloading runs s_unloading once, and a handler s_handling, as a library's own
// code run then would; s_lists counts the lists there are.
std::vector<std::string> s_loaded;
std::string s_offered;
std::function<void()> s_unloading;
std::function<void()> s_handling;
int s_lists = 0;
class FakeExternals : public ZRExternalHandlerList {
public:
    FakeExternals() { ++s_lists; }
    ~FakeExternals() override
    {
        --s_lists;
        if (auto unloading = std::exchange(s_unloading, nullptr))
            unloading();
    }
    bool Load(ZRStringRef name) override
    {
        s_loaded.push_back(Text(name));
        if (Text(name) == "bad")
            return false;
        m_names += (m_names.empty() ? "" : "\n") + Text(name);
        return true;
    }
    bool IsEmpty() const override { return m_names.empty(); }
    ZRExecStatus Handle(ZRObject*, ZRScriptHandlerType, ZRNameRef message, ZRParameter*) override
    {
        if (auto handling = std::exchange(s_handling, nullptr))
            handling();
        std::string name = Text(ZRNameGetString(message));
        s_offered += name + ";";
        return name == "xCmd" ? kZRExecStatusNormal : name == "xPass" ? kZRExecStatusPass : kZRExecStatusNotHandled;
    }
    bool ListExternals(ZRStringRef* out) override { return ZRStringCreateWithCString(m_names.c_str(), out); }
    bool ListHandlers(ZRScriptHandlerType kind, ZRStringRef* out) override
    {
        return ZRStringCreateWithCString(kind == kZRScriptHandlerTypeCommand ? "xCmd\nxPass" : "xFun", out);
    }

private:
    std::string m_names;
};

}  // namespace

TEST_F(StackLife, UnnamedCopiesWithinOneSecondAreNumbered)
{
    // Names follow the seconds since 1970, whatever the monotonic clock reads. The real clocks
    // come back once the test clock has gone.
    struct RealClocks {
        ~RealClocks()
        {
            ZRPlatformClockSetWallReading(nullptr);
            ZRSystemResetTimeBase();
        }
    } realClocks;
    TestClock clock(7000000000);
    ZRPlatformClockSetWallReading([] { return 5000.0; });
    ZRSystemResetTimeBase();
    ZRStack source;
    source.SetId(1100);
    AppendCard(&source, "one");
    TestControl* control = NewControl(&source, kZRObjectTypeButton, 1050, "b");
    std::vector<ZRStack*> copies;
    for (int i = 0; i < 3; ++i)
        copies.push_back(new ZRStack(source));
    clock.AdvanceSeconds(1);
    copies.push_back(new ZRStack(source));
    EXPECT_EQ(NameOf(copies[0]), "Stack 5000");
    EXPECT_EQ(NameOf(copies[1]), "Stack 5000.2");
    EXPECT_EQ(NameOf(copies[2]), "Stack 5000.3");
    EXPECT_EQ(NameOf(copies[3]), "Stack 5001");
    // The copy keeps the ids, and its current card is its first card.
    ZRStack* copy = copies[0];
    EXPECT_EQ(copy->GetId(), source.GetId());
    ASSERT_NE(copy->GetCurrentCard(), nullptr);
    EXPECT_EQ(copy->GetCurrentCard(), copy->GetCards());
    EXPECT_EQ(NameOf(copy->GetCurrentCard()), "one");
    EXPECT_EQ(copy->GetCurrentCard()->GetId(), source.GetCards()->GetId());
    ZRControl* copied = copy->GetObjectById(kZRObjectTypeButton, 1050, false);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, control);
    EXPECT_EQ(copied->GetParent(), copy);
    // The view settings go with the copy.
    source.SetUserScaleFactor(2.5);
    source.SetFullscreenMode(3);
    ZRStack scaled(source);
    EXPECT_EQ(scaled.GetUserScaleFactor(), 2.5);
    EXPECT_EQ(scaled.GetFullscreenMode(), 3u);
    // A named stack keeps its name.
    ASSERT_TRUE(source.SetNameFromCString("Named"));
    ZRStack named(source);
    EXPECT_EQ(NameOf(&named), "Named");
    for (ZRStack* stack : copies)
        delete stack;
}

TEST_F(StackLife, TheMainStackTheMenuOwnerAndARunningStackCannotBeDeleted)
{
    ZRStack* main = NewMainStack("Main", 1);
    ZRStack* other = NewMainStack("Other", 1);
    ZRStack* sub = NewSubstack(main, "Sub");
    struct Case {
        const char* what;
        ZRStack* stack;
        std::function<void()> arrange;
        std::function<void()> undo;
    };
    const Case cases[] = {
        {"the project's main stack", main, [] {}, [] {}},
        {"the menu owner", other, [other] { ZRdispatcher->SetMenuOwner(other); }, [] { ZRdispatcher->ClearMenuOwner(); }},
        {"a running stack", other, [other] { other->BeginHandler(); }, [other] { other->EndHandler(); }},
        {"cantDelete", other, [other] { other->SetFlag(true, kZRStackFlagCantDelete); },
         [other] { other->SetFlag(false, kZRStackFlagCantDelete); }},
        {"a running substack", main, [sub] { sub->BeginHandler(); }, [sub] { sub->EndHandler(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_FALSE(c.stack->Delete(true));
        std::string errors = ExecErrors();
        EXPECT_EQ(errors.substr(0, 8), "347,0,0,");
        c.undo();
    }
    // Without enforcing, cantDelete does not refuse.
    other->SetFlag(true, kZRStackFlagCantDelete);
    EXPECT_TRUE(other->CanDelete(false));
}

TEST_F(StackLife, DeletingAStackSendsDeleteStackAndLeavesEveryList)
{
    ZRStack* main = NewMainStack("Main", 1);
    ZRStack* other = NewMainStack("Other", 2);
    NewSubstack(other, "Sub");
    AddHandler(other->GetCurrentCard(), kZRScriptHandlerTypeCommand, "deleteStack",
               [this](ZRExecContext&) { m_log += "deleteStack;"; });
    ASSERT_TRUE(ZRrecentcards->AddRecent(other->GetCurrentCard()));
    ASSERT_TRUE(ZRrecentcards->AddRecent(main->GetCurrentCard()));
    ZRstacksinuse.push_back(other);
    ZRdefaultstack.Assign(other);
    ZRStackAttachmentCallback callback = Record;
    s_events.clear();
    ASSERT_TRUE(other->AddAttachment(nullptr, callback));
    ZRObjectHandle handle(other);
    ZREventQueueInitialize();
    ASSERT_TRUE(ZREventQueuePostKeyFocus(other, true));
    ASSERT_TRUE(other->Delete(true));
    EXPECT_FALSE(ZREventQueueDispatch());  // its waiting events went with it
    EXPECT_EQ(m_log, "deleteStack;");
    EXPECT_EQ(s_events, std::vector<int>{0});
    EXPECT_FALSE(ZRdispatcher->IsMainStack(other));
    EXPECT_TRUE(ZRstacksinuse.empty());
    EXPECT_FALSE(handle.IsValid());  // its references are removed
    // No window is open, so there is no top stack: the default stack falls back to the home stack.
    EXPECT_EQ(ZRdefaultstack.Get(), main);
    other->DetachPool(false);
    ZRDeletionPoolsFlush();
    EXPECT_EQ(ZRrecentcards->GetCount(), 1);
    EXPECT_EQ(ZRrecentcards->GetCurrent(), main->GetCurrentCard());
}

TEST_F(StackLife, AnAttachmentAddedTwiceIsCalledOnce)
{
    ZRStack* stack = NewMainStack("Main", 1);
    ZRStack* other = NewMainStack("Other", 1);
    s_events.clear();
    auto* window = reinterpret_cast<ZRWindowRecord*>(uintptr_t(0x10));
    other->AttachWindow(window);
    ASSERT_TRUE(other->AddAttachment(&s_events, Record));
    ASSERT_TRUE(other->AddAttachment(&s_events, Record));
    EXPECT_EQ(s_events, std::vector<int>{1});
    other->DetachWindow();
    EXPECT_EQ(s_events, (std::vector<int>{1, 2}));
    other->AttachWindow(window);
    EXPECT_EQ(s_events, (std::vector<int>{1, 2, 1}));
    // Deleting it tells the attachment 0; the window is the test's, so it is forgotten first.
    other->DetachWindow();
    s_events.clear();
    ASSERT_TRUE(other->Delete(false));
    EXPECT_EQ(s_events, std::vector<int>{0});
    other->RemoveAttachment(&s_events, Record);
    other->DetachPool(false);
    ZRDeletionPoolsFlush();
    (void)stack;
}

TEST_F(StackLife, OnlyAStackReadFromDiskLoadsItsExternals)
{
    ZRexternalhandlerlistfactory = [](ZRStack*) -> ZRExternalHandlerList* { return new FakeExternals; };
    ZRStack* stack = NewMainStack("Main", 1);
    ASSERT_TRUE(stack->SetNameFromCString("Main"));
    ZRAutoRef<ZRStringRef> names;
    ASSERT_TRUE(ZRStringCreateWithCString("one\nbad\ntwo", names.Out()));
    stack->SetExternals(names.Get());
    auto* window = reinterpret_cast<ZRWindowRecord*>(uintptr_t(0x20));
    s_loaded.clear();

    ZRStack copy(*stack);  // a copy is not read from disk, and never becomes so by copying
    copy.AttachWindow(window);
    EXPECT_TRUE(s_loaded.empty());
    EXPECT_EQ(copy.GetExternalHandlers(), nullptr);
    copy.DetachWindow();

    stack->MarkReadFromDisk();
    ZRStack copyOfDiskStack(*stack);
    EXPECT_FALSE(copyOfDiskStack.IsReadFromDisk());
    stack->AttachWindow(window);
    EXPECT_EQ(s_loaded, (std::vector<std::string>{"one", "bad", "two"}));
    EXPECT_NE(stack->GetExternalHandlers(), nullptr);
    stack->DetachWindow();
    EXPECT_EQ(stack->GetExternalHandlers(), nullptr);

    // A list that loads nothing is not kept.
    ZRAutoRef<ZRStringRef> bad;
    ASSERT_TRUE(ZRStringCreateWithCString("bad", bad.Out()));
    stack->SetExternals(bad.Get());
    stack->AttachWindow(window);
    EXPECT_EQ(stack->GetExternalHandlers(), nullptr);
    stack->DetachWindow();
    ZRexternalhandlerlistfactory = nullptr;
}

// What runs while the externals unload may reach the stack again: it no longer offers them a
// message, and a second detach finds nothing left to unload.
TEST_F(StackLife, ExternalsBeingUnloadedAreNoLongerTheStacks)
{
    ZRexternalhandlerlistfactory = [](ZRStack*) -> ZRExternalHandlerList* { return new FakeExternals; };
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* card = stack->GetCurrentCard();
    ZRAutoRef<ZRStringRef> names;
    ASSERT_TRUE(ZRStringCreateWithCString("one", names.Out()));
    stack->SetExternals(names.Get());
    stack->MarkReadFromDisk();
    stack->AttachWindow(reinterpret_cast<ZRWindowRecord*>(uintptr_t(0x40)));
    ASSERT_NE(stack->GetExternalHandlers(), nullptr);

    s_offered.clear();
    ZRExecStatus during = kZRExecStatusNormal;
    ZRExternalHandlerList* seen = nullptr;
    s_unloading = [&] {
        seen = stack->GetExternalHandlers();
        during = card->SendMessage(ZRNAME("xCmd"));
        stack->DetachWindow();
    };
    stack->DetachWindow();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(during, kZRExecStatusNotHandled);
    EXPECT_EQ(s_offered, "");
    EXPECT_EQ(stack->GetExternalHandlers(), nullptr);
    EXPECT_EQ(stack->GetWindow(), nullptr);
    ZRexternalhandlerlistfactory = nullptr;
}

// A handler of the externals that closes the window unloads them once it has returned: the list
// it runs from stays until then.
TEST_F(StackLife, ExternalsUnloadedByTheirOwnHandlerGoOnceItReturns)
{
    ZRexternalhandlerlistfactory = [](ZRStack*) -> ZRExternalHandlerList* { return new FakeExternals; };
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* card = stack->GetCurrentCard();
    ZRAutoRef<ZRStringRef> names;
    ASSERT_TRUE(ZRStringCreateWithCString("one", names.Out()));
    stack->SetExternals(names.Get());
    stack->MarkReadFromDisk();
    const int before = s_lists;
    stack->AttachWindow(reinterpret_cast<ZRWindowRecord*>(uintptr_t(0x50)));
    ASSERT_EQ(s_lists, before + 1);

    int during = -1;
    s_handling = [&] {
        stack->DetachWindow();
        during = s_lists;
    };
    EXPECT_EQ(card->SendMessage(ZRNAME("xCmd")), kZRExecStatusNormal);
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(s_lists, before);
    EXPECT_EQ(stack->GetExternalHandlers(), nullptr);
    s_handling = nullptr;
    ZRexternalhandlerlistfactory = nullptr;
}

TEST_F(StackLife, APastedStackTakesTheFirstFreeCopyName)
{
    ZRStack* main = NewMainStack("Main", 1);
    NewMainStack("Doc");
    NewMainStack("Copy of Doc");
    struct Case {
        const char* name;
        const char* expected;
    };
    static constexpr Case kCases[] = {
        {"Doc", "Copy (2) of Doc"},
        {"Fresh", "Fresh"},
        {"Main", "Copy of Main"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto* pasted = new ZRStack();
        ASSERT_TRUE(pasted->SetNameFromCString(c.name));
        pasted->Paste();
        EXPECT_EQ(NameOf(pasted), c.expected);
        EXPECT_EQ(pasted->GetParent(), main);
        EXPECT_TRUE(ZRdispatcher->IsMainStack(pasted));
        EXPECT_EQ(pasted->GetOpenCount(), 1u);
        pasted->Close();
    }
}

TEST_F(StackLife, ACloneJoinsTheMainStacksAndIsTold)
{
    ZRStack* main = NewMainStack("Main", 1);
    ZRStack* source = NewMainStack("Source", 2);
    ZRdefaultstack.Assign(main);
    ZRStack* copy = source->Clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(ZRdispatcher->IsMainStack(copy));
    EXPECT_EQ(copy->GetParent(), main);
    EXPECT_EQ(copy->GetRect().x, 32);
    EXPECT_EQ(copy->GetRect().y, 32);
    EXPECT_EQ(NameOf(copy), "Source");
}

TEST_F(StackLife, LoadedExternalsAnswerAfterTheStacksScriptAndListTheirNames)
{
    ZRexternalhandlerlistfactory = [](ZRStack*) -> ZRExternalHandlerList* { return new FakeExternals; };
    ZRStack* stack = NewMainStack("Main", 1);
    ZRCard* card = stack->GetCurrentCard();
    ZRExecContext context;
    auto get = [&](ZRPropertyCode code) {
        ZRAutoRef<ZRStringRef> text;
        EXPECT_TRUE(stack->GetStringProp(context, 0, code, false, text.Out()));
        return Text(text.Get());
    };
    EXPECT_EQ(get(kZRPropertyExternalCommands), "");  // nothing loaded yet
    EXPECT_EQ(get(kZRPropertyExternalPackages), "");

    ZRAutoRef<ZRStringRef> names;
    ASSERT_TRUE(ZRStringCreateWithCString("one\nbad\ntwo", names.Out()));
    stack->SetExternals(names.Get());
    stack->MarkReadFromDisk();
    auto* window = reinterpret_cast<ZRWindowRecord*>(uintptr_t(0x30));
    stack->AttachWindow(window);
    EXPECT_EQ(get(kZRPropertyExternalPackages), "one\ntwo");
    EXPECT_EQ(get(kZRPropertyExternalCommands), "xCmd\nxPass");
    EXPECT_EQ(get(kZRPropertyExternalFunctions), "xFun");

    AddHandler(stack, kZRScriptHandlerTypeCommand, "mine", [this](ZRExecContext&) { m_log += "stack;"; });
    AddHandler(stack, kZRScriptHandlerTypeCommand, "xCmd", [this](ZRExecContext&) { m_log += "stack;"; },
               kZRExecStatusPass);
    AddHandler(stack, kZRScriptHandlerTypeCommand, "passed", [this](ZRExecContext&) { m_log += "stack;"; },
               kZRExecStatusPass);
    struct Case {
        const char* message;
        ZRExecStatus status;
        const char* log;
        const char* offered;
    };
    static constexpr Case kCases[] = {
        {"mine", kZRExecStatusNormal, "stack;", ""},         // handled by the script: externals never see it
        {"xCmd", kZRExecStatusNormal, "stack;", "xCmd;"},    // the script passes, an external handles it
        {"passed", kZRExecStatusPass, "stack;", "passed;"},  // a pass stays a pass when no external handles it
        {"xPass", kZRExecStatusPass, "", "xPass;"},
        {"nobody", kZRExecStatusNotHandled, "", "nobody;"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        m_log.clear();
        s_offered.clear();
        EXPECT_EQ(card->SendMessage(ZRNAME(c.message)), c.status);
        EXPECT_EQ(m_log, c.log);
        EXPECT_EQ(s_offered, c.offered);
    }

    // A script that closes the window unloads the externals before they could be offered it.
    AddHandler(stack, kZRScriptHandlerTypeCommand, "closing", [stack](ZRExecContext&) { stack->DetachWindow(); },
               kZRExecStatusPass);
    s_offered.clear();
    EXPECT_EQ(card->SendMessage(ZRNAME("closing")), kZRExecStatusPass);
    EXPECT_EQ(s_offered, "");

    stack->DetachWindow();
    EXPECT_EQ(get(kZRPropertyExternalCommands), "");
    s_offered.clear();
    EXPECT_EQ(card->SendMessage(ZRNAME("xCmd")), kZRExecStatusPass);
    EXPECT_EQ(s_offered, "");
    ZRexternalhandlerlistfactory = nullptr;
}
