// Behaviors named by stack and button id are resolved through the stack lookups: the family
// first, then every loaded stack; a behavior that names nothing, or the object itself, is marked
// unresolved.
#include <gtest/gtest.h>

#include "exec/parent_script.h"
#include "foundation/name.h"
#include "stack_fixture.h"

namespace {

class BehaviorResolve : public StackTest {};

}  // namespace

TEST_F(BehaviorResolve, ABehaviorIsTheButtonOfThatIdInTheNamedStack)
{
    ZRStack* main = NewMainStack("Main", 1);
    ZRStack* library = NewMainStack("Library", 1);
    TestControl* script = NewControl(library, kZRObjectTypeButton, 1040, "script");
    ZRCard* card = main->GetCurrentCard();
    struct Case {
        uint32_t id;
        const char* stack;
        ZRObject* expected;
        bool unresolved;
    };
    const Case cases[] = {
        {1040, "Library", script, false},
        {0, "Library", library, false},
        {1041, "Library", nullptr, true},
        {0, "Nowhere", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " of " << c.stack);
        ASSERT_TRUE(card->SetBehavior(c.id, ZRNAME(c.stack)));
        EXPECT_TRUE(card->ResolveBehavior());
        ZRParentScript* entry = card->GetParentScript()->GetParentScript();
        EXPECT_EQ(entry->GetObject(), c.expected);
        EXPECT_EQ(entry->IsUnresolved(), c.unresolved);
        card->SetParentScript(nullptr);
    }
}

TEST_F(BehaviorResolve, AMessageReachesTheResolvedBehavior)
{
    ZRStack* main = NewMainStack("Main", 1);
    ZRStack* library = NewMainStack("Library", 1);
    TestControl* script = NewControl(library, kZRObjectTypeButton, 1040, "script");
    AddHandler(script, kZRScriptHandlerTypeCommand, "greet", [this](ZRExecContext&) { m_log += "behavior;"; });
    ZRCard* card = main->GetCurrentCard();
    ASSERT_TRUE(card->SetBehavior(1040, ZRNAME("Library")));
    ASSERT_TRUE(card->ResolveBehavior());
    EXPECT_EQ(card->SendMessage(ZRNAME("greet")), kZRExecStatusNormal);
    EXPECT_EQ(m_log, "behavior;");
    // A stack whose behavior names itself is left unresolved.
    ASSERT_TRUE(library->SetBehavior(0, ZRNAME("Library")));
    EXPECT_TRUE(library->ResolveBehavior());
    EXPECT_TRUE(library->GetParentScript()->GetParentScript()->IsUnresolved());
    card->SetParentScript(nullptr);
    library->SetParentScript(nullptr);
}
