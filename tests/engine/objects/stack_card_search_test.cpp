// The find, mark and sort commands over a stack's cards: the words find looks for, going to the
// card that holds them all, "not found", marking by find or by an expression, and sorting with
// marked cards only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/field.h"
#include "exec/exec_value.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/name.h"
#include "runtime/globals.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "library/sorting.h"
#include "objects/default_stack.h"
#include "stack_fixture.h"
#include "syntax/expression.h"

namespace {

// A field whose text is fixed; it finds a word it contains.
class TextField : public ZRField {
public:
    explicit TextField(std::string text) : m_text(std::move(text)) {}
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
    ZRControl* Clone() const override { return new TextField(*this); }
    // Searches by plain substring and ignores the mode and both flags, so "apple" is also found in
    // "pear and apple". Any difference between modes that a test sees therefore comes from how the
    // stack splits the text, not from this field.
    bool Find(ZRExecContext&, uint32_t, ZRFindMode, ZRStringRef text, bool, bool) override
    {
        if (m_text.find(ZRStringGetCString(text)) == std::string::npos)
            return false;
        // A hit must be recorded here as well as returned: the tests read ZRfoundfield to see
        // whether a find is still in force.
        ZRfoundfield.Assign(this);
        return true;
    }

private:
    std::string m_text;
};

class StackCardSearch : public StackTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first, then the globals, then the variables such as ZRresult;
        // TearDown undoes them in the opposite order.
        StackTest::SetUp();
        ASSERT_TRUE(ZREngineInitGlobals());
        ASSERT_TRUE(ZRExecVariablesInitialize());
    }
    void TearDown() override
    {
        // The found field is let go before the variables, the globals and the base fixture are
        // torn down, so no test leaves a hit behind for the next one.
        ZRfoundfield.Clear();
        ZRExecVariablesFinalize();
        ZREngineReleaseGlobals();
        StackTest::TearDown();
    }
    // A stack of cards c1, c2 ... each with one field holding the text given for it.
    ZRStack* StackWithTexts(std::vector<const char*> texts)
    {
        // One card is made per text, so the card pointer below steps in time with the texts. The
        // cards form a ring, so the step after the last text only wraps to the first card.
        ZRStack* stack = NewMainStack("Main", uint32_t(texts.size()));
        ZRCard* card = stack->GetCards();
        for (const char* text : texts) {
            auto* field = new TextField(text);
            field->SetId(stack->NewId());
            field->SetParent(stack);
            // The field is added twice on purpose: the stack takes it as one of its controls, and
            // the card then refers to it, which puts it on that card alone.
            stack->AddControl(field);
            card->AddObject(field);
            card = card->Next<ZRCard>();
        }
        return stack;
    }
    static std::string CurrentName(ZRStack* stack)
    {
        return ZRStringGetCString(ZRNameGetString(stack->GetCurrentCard()->GetName()));
    }
    static std::string Result(ZRExecContext& context)
    {
        ZRAutoRef<ZRStringRef> text;
        // The outcome of a command is left in the global ZRresult, not returned, so this must be
        // read before another command runs.
        EXPECT_TRUE(context.ConvertToString(ZRresult->GetValueRef(), text.Out()));
        return ZRStringGetCString(text.Get());
    }
    // Callers write Text(...).Get() inside a call; the temporary holds its reference until the
    // whole statement ends, so the string outlives the call it is passed to.
    static ZRAutoRef<ZRStringRef> Text(const char* text)
    {
        ZRAutoRef<ZRStringRef> string;
        EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
        return string;
    }
};

}  // namespace

// Normal, words and characters modes split at spaces and tabs and drop the blanks at the ends, so
// "  a\tb  " gives "a" and "b". Whole and string modes keep "a b" as one piece. A text of blanks
// alone comes back as itself, so the list is not empty.
TEST_F(StackCardSearch, FindStringsSplitIntoWordsByMode)
{
    struct Case {
        const char* text;
        ZRFindMode mode;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"a b", kZRFindModeNormal, {"a", "b"}},
        {"  a\tb  ", kZRFindModeWords, {"a", "b"}},
        {"a b", kZRFindModeCharacters, {"a", "b"}},
        {"a b", kZRFindModeWhole, {"a b"}},
        {"a b", kZRFindModeString, {"a b"}},
        {"   ", kZRFindModeNormal, {"   "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' mode " << c.mode);
        std::vector<ZRAutoRef<ZRStringRef>> words;
        ASSERT_TRUE(ZRStack::SplitFindString(Text(c.text).Get(), c.mode, &words));
        std::vector<std::string> got;
        for (auto& word : words)
            got.push_back(ZRStringGetCString(word.Get()));
        EXPECT_EQ(got, c.words);
    }
}

// For "apple pear", c2 holds only the first word and c3 holds both, so the find stops at c3. In
// whole mode "pear apple" stays one piece, which "pear and apple" does not contain, so nothing
// matches. A failed find leaves the stack on c1 and sets the result to "not found"; a hit leaves
// the result empty.
TEST_F(StackCardSearch, FindGoesToTheCardWithEveryWord)
{
    struct Case {
        const char* text;
        ZRFindMode mode;
        const char* card;
        const char* result;
    };
    static constexpr Case kCases[] = {
        {"apple pear", kZRFindModeNormal, "c3", ""},
        {"apple", kZRFindModeNormal, "c2", ""},
        {"pear apple", kZRFindModeWhole, "c1", "not found"},
        {"plum", kZRFindModeNormal, "c1", "not found"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Each case gets a new stack so that its search starts from c1, not from the card the case
        // before went to.
        ZRStack* stack = StackWithTexts({"nothing", "apple", "pear and apple", "pear"});
        ZRExecContext context;
        stack->FindText(context, c.mode, Text(c.text).Get(), nullptr);
        EXPECT_EQ(CurrentName(stack), c.card);
        EXPECT_EQ(Result(context), c.result);
        // The hit belongs to a field of this stack, so it is cleared before the stack is deleted.
        ZRfoundfield.Clear();
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}

TEST_F(StackCardSearch, GoingToAnotherCardEndsTheLastFind)
{
    // A find repeated after the user went elsewhere searches the card now shown from its first
    // field, not onwards from a field of the card the last find hit.
    ZRStack* stack = StackWithTexts({"apple", "apple", "pear"});
    stack->Open();
    stack->GetCurrentCard()->Open();
    ZRExecContext context;
    stack->FindText(context, kZRFindModeNormal, Text("apple").Get(), nullptr);
    ASSERT_EQ(CurrentName(stack), "c1");
    ASSERT_TRUE(ZRfoundfield.IsValid());

    // Going to c2 must clear the hit on c1. The second find then starts afresh on c2, whose own
    // field matches, so the stack stays there.
    ASSERT_TRUE(stack->SetCurrentCard(stack->GetCards()->Next<ZRCard>(), true, false));
    EXPECT_FALSE(ZRfoundfield.IsValid());
    stack->FindText(context, kZRFindModeNormal, Text("apple").Get(), nullptr);
    EXPECT_EQ(CurrentName(stack), "c2");
    EXPECT_EQ(Result(context), "");
    ZRfoundfield.Clear();
    delete ZRdispatcher->RemoveMainStack(stack);
}

TEST_F(StackCardSearch, MarkingByFindOrByExpression)
{
    ZRStack* stack = StackWithTexts({"apple", "pear", "apple pie"});
    ZRExecContext context;
    stack->MarkCardsByFind(context, kZRFindModeNormal, Text("apple").Get(), nullptr, true);
    std::string marked;
    // The comma expression appends a letter and then yields true, which keeps the walk going to
    // the next card.
    ZRRingForEach(stack->GetCards(), [&](ZRCard* card) { return marked += card->IsMarked() ? "m" : "-", true; });
    EXPECT_EQ(marked, "m-m");
    // Marking uses the same search as find but must not move the stack to a matching card or leave
    // a found field.
    EXPECT_EQ(CurrentName(stack), "c1");
    EXPECT_FALSE(ZRfoundfield.IsValid());

    // Without an expression every card is taken, and the false clears its mark.
    stack->MarkCards(context, nullptr, false);
    marked.clear();
    ZRRingForEach(stack->GetCards(), [&](ZRCard* card) { return marked += card->IsMarked() ? "m" : "-", true; });
    EXPECT_EQ(marked, "---");
}

namespace {

// The key of the default stack's current card: its altId.
class AltIdKey : public ZRExpression {
public:
    // The key is read from whichever card is current on the default stack, so it is right only if
    // the sort makes each card current there before evaluating it.
    void Eval(ZRExecContext&, ZRExecValue& out) override
    {
        auto* stack = static_cast<ZRStack*>(ZRdefaultstack.Get());
        ZRExecValueSetUInt(out, stack->GetCurrentCard()->GetAltId());
    }
};

std::string Order(ZRStack* stack)
{
    std::string order;
    ZRRingForEach(stack->GetCards(), [&](ZRCard* card) {
        return order += std::string(ZRStringGetCString(ZRNameGetString(card->GetName()))) + " ", true;
    });
    return order;
}

}  // namespace

// The altIds run 5, 4, 3, 2, 1 over c1 to c5, and c2 (4) and c4 (2) are marked. Ascending puts the
// marked cards after the others, as c4 c2; descending puts them in front, as c2 c4. Either way c1
// c3 c5 keep their order. With all cards sorted, the keys simply reverse the stack.
TEST_F(StackCardSearch, SortingMarkedCardsLeavesTheOthersInOrder)
{
    struct Case {
        uint32_t direction;
        bool markedOnly;
        const char* order;
    };
    static constexpr Case kCases[] = {
        {kZRSortAscending, true, "c1 c3 c5 c4 c2 "},
        {kZRSortDescending, true, "c2 c4 c1 c3 c5 "},
        {kZRSortAscending, false, "c5 c4 c3 c2 c1 "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "direction " << c.direction << " marked only " << c.markedOnly);
        ZRStack* stack = NewMainStack("Main", 5);
        uint16_t key = 5;
        ZRRingForEach(stack->GetCards(), [&](ZRCard* card) { return card->SetAltId(key--), true; });
        stack->GetCards()->Next<ZRCard>()->SetMarked(true);
        // Two steps back round the ring from c1 reach c4.
        stack->GetCards()->Previous<ZRCard>()->Previous<ZRCard>()->SetMarked(true);
        ZRExecContext context;
        AltIdKey sortKey;
        // A sort with no key expression is refused.
        EXPECT_FALSE(stack->SortCards(context, c.direction, kZRSortNumeric, nullptr, c.markedOnly));
        ASSERT_TRUE(stack->SortCards(context, c.direction, kZRSortNumeric, &sortKey, c.markedOnly));
        EXPECT_EQ(Order(stack), c.order);
        // Evaluating the keys moves through the cards, so this checks that the stack ends on the
        // first card of the new order.
        EXPECT_EQ(stack->GetCurrentCard(), stack->GetCards());
        delete ZRdispatcher->RemoveMainStack(stack);
    }
}
