// The card's mouse control set from outside the card's own mouse moves: the control left is told
// first, and one that went meanwhile is told nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "objects/deletion_pool.h"
#include "stack_fixture.h"

namespace {

class TracedControl : public TestControl {
public:
    TracedControl(std::string name, std::string& log) : m_name(std::move(name)), m_log(log) {}
    bool MouseMove(int16_t, int16_t) override
    {
        m_log += m_name + " move;";
        return true;
    }
    void MouseLeave() override
    {
        m_log += m_name + " leave;";
        if (onLeave)
            onLeave();
    }

    std::function<void()> onLeave;

private:
    std::string m_name;
    std::string& m_log;
};

using CardMouseTarget = StackTest;

TEST_F(CardMouseTarget, TheLeftControlIsToldAndAGoneTargetIsNot)
{
    ZRStack* stack = NewMainStack("s", 1);
    ZRCard* card = stack->GetCurrentCard();
    std::string log;
    auto add = [&](const char* name) {
        auto* control = new TracedControl(name, log);
        control->SetId(stack->NewId());
        control->SetParent(stack);
        stack->AddControl(control);
        card->AddObject(control);
        return control;
    };
    TracedControl* a = add("a");
    TracedControl* b = add("b");
    card->Open();

    card->SetMouseTarget(a);
    card->SetMouseTarget(b);
    card->SetMouseTarget(b);
    EXPECT_EQ(log, "a move;a leave;b move;b move;");

    // b's leave deletes a: a is not told of a move it can no longer take.
    log.clear();
    b->onLeave = [a] {
        ASSERT_TRUE(a->Delete(false));
        a->DetachPool(false);
    };
    card->SetMouseTarget(a);
    EXPECT_EQ(log, "b leave;");
    card->Close();
    ZRDeletionPoolsFlush();
}

}  // namespace
