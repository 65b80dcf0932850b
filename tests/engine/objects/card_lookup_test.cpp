// Finding and counting controls on a card: the card-or-background filter, the HyperCard addressing
// rule, ordinals, ids through the id cache, the find command's search of fields, and the reference
// to a family's hilited button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/button.h"
#include "controls/field.h"
#include "controls/group.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "stack_fixture.h"

namespace {

// Family and hilite are fixed at construction and the hilite ignores the card id, so the family
// test needs no per-card records.
class TestButton : public ZRButton {
public:
    TestButton(uint16_t family, bool hilite) : m_family(family), m_hilite(hilite) {}
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
    ZRControl* Clone() const override { return new TestButton(*this); }
    uint16_t GetFamily() const override { return m_family; }
    bool GetHilite(uint32_t) const override { return m_hilite; }

private:
    uint16_t m_family;
    bool m_hilite;
};

// A field that logs each search as "<name><c if continuing>" and hits when told to.
class TestField : public ZRField {
public:
    TestField(std::string* log, bool hits) : m_log(log), m_hits(hits) {}
    bool Visit(uint32_t, ZRObjectVisitor&) override { return true; }
    ZRControl* Clone() const override { return new TestField(*this); }
    // A hit also puts the field in ZRfoundfield, which is where a continued find on the card picks
    // up. A field without a name logs "?".
    bool Find(ZRExecContext&, uint32_t, ZRFindMode, ZRStringRef, bool continueFind, bool) override
    {
        std::string text = "?";
        if (GetName() != nullptr) {
            char* native = nullptr;
            if (ZRStringConvertToCString(ZRNameGetString(GetName()), &native)) {
                text = native;
                free(native);
            }
        }
        *m_log += text + (continueFind ? "c " : " ");
        if (m_hits)
            ZRfoundfield.Assign(this);
        return m_hits;
    }

private:
    std::string* m_log;
    bool m_hits;
};

class CardLookup : public StackTest {
protected:
    void SetUp() override
    {
        StackTest::SetUp();
        m_stack = NewMainStack("Main", 2);
        m_card = m_stack->GetCurrentCard();
    }
    // ZRfoundfield is global and outlives a test, so it is cleared before the base class tears
    // down, while the field it may refer to has not yet gone with its stack.
    void TearDown() override
    {
        ZRfoundfield.Clear();
        StackTest::TearDown();
    }

    template <typename T>
    T* Named(T* control, const char* name, uint32_t flags = 0)
    {
        control->SetId(m_stack->NewId());
        EXPECT_TRUE(control->SetNameFromCString(name));
        control->SetFlag(true, flags);
        return control;
    }
    // Puts the control on the card, in the stack's ring.
    template <typename T>
    T* Place(T* control, ZRCard* card = nullptr)
    {
        // The parent is the stack, not the card; a later lookup by id moves the control under the
        // card. AddObject gives the card its own reference, and the order of Place calls is the
        // layer order from bottom to top.
        control->SetParent(m_stack);
        m_stack->AddControl(control);
        (card != nullptr ? card : m_card)->AddObject(control);
        return control;
    }
    TestControl* Plain(ZRObjectType type, const char* name, uint32_t flags = 0)
    {
        return Named(new TestControl(type), name, flags);
    }
    // The ring starts out null and grows by one member at a time, so the order of the list is the
    // layer order inside the group. The group takes the finished ring, and still has to be passed
    // to Place to appear on a card.
    ZRGroup* Group(const char* name, uint32_t flags, std::vector<ZRControl*> members)
    {
        ZRGroup* group = Named(new ZRGroup(), name, flags);
        ZRControl* ring = nullptr;
        for (ZRControl* member : members)
            member->AppendTo(ring);
        group->SetControls(ring);
        return group;
    }
    // A null object gives "none", so the tables can expect a missing control in the same column as
    // a name.
    static std::string NameOf(ZRObject* object)
    {
        if (object == nullptr)
            return "none";
        char* native = nullptr;
        EXPECT_TRUE(ZRStringConvertToCString(ZRNameGetString(object->GetName()), &native));
        std::string text = native;
        free(native);
        return text;
    }
    static ZRAutoRef<ZRStringRef> Text(const char* text)
    {
        ZRAutoRef<ZRStringRef> string;
        EXPECT_TRUE(ZRStringCreateWithCString(text, string.Out()));
        return string;
    }

    ZRStack* m_stack = nullptr;
    ZRCard* m_card = nullptr;
};

}  // namespace

// With HyperCard addressing on and no parent kind given, a field is looked for in backgrounds and
// a button on the card itself, while a search for controls of unspecified kind isn't narrowed. An
// explicit parent kind overrides this: field 1 is "bgField1", but field 1 of the card is
// "cardField".
TEST_F(CardLookup, HyperCardAddressingAndExplicitParentKinds)
{
    // Bottom to top: a card field, a background holding a button and two fields, two card buttons,
    // a card group holding a field.
    Place(Plain(kZRObjectTypeField, "cardField"));
    Place(Group("bg", 0,
                {Plain(kZRObjectTypeButton, "bgButton"), Plain(kZRObjectTypeField, "bgField1"),
                 Plain(kZRObjectTypeField, "bgField2")}));
    Place(Plain(kZRObjectTypeButton, "cardButton1"));
    Place(Plain(kZRObjectTypeButton, "cardButton2"));
    // This flag makes the group and its members count as the card's own; the group above, placed
    // without it, counts as background.
    Place(Group("cg", kZRGroupFlagCardGroup, {Plain(kZRObjectTypeField, "cgField")}));

    struct Case {
        bool hcAddressing;
        uint32_t selector;
        const char* text;
        ZRObjectType kind;
        ZRObjectType parentKind;
        const char* expected;
    };
    // A group is counted before its members: cardField is 1, bg is 2, so control 3 is "bgButton".
    // The text may be a number, a name or a whole reference such as field "bgField2". Numbers
    // outside the range find nothing, and 65537 must not wrap round to 1 as it would in 16 bits. A
    // card kind or a relative selector such as next also gives null.
    static constexpr Case kCases[] = {
        {true, kZRSelectorByExpression, "1", kZRObjectTypeField, kZRObjectTypeNone, "bgField1"},
        {true, kZRSelectorByExpression, "1", kZRObjectTypeButton, kZRObjectTypeNone, "cardButton1"},
        {true, kZRSelectorLast, nullptr, kZRObjectTypeField, kZRObjectTypeNone, "bgField2"},
        {true, kZRSelectorByExpression, "1", kZRObjectTypeField, kZRObjectTypeCard, "cardField"},
        {true, kZRSelectorByExpression, "1", kZRObjectTypeButton, kZRObjectTypeBackground, "bgButton"},
        {true, kZRSelectorByExpression, "3", kZRObjectTypeAnyControl, kZRObjectTypeNone, "bgButton"},
        {false, kZRSelectorByExpression, "1", kZRObjectTypeField, kZRObjectTypeNone, "cardField"},
        {false, kZRSelectorByExpression, "1", kZRObjectTypeButton, kZRObjectTypeNone, "bgButton"},
        {false, kZRSelectorLast, nullptr, kZRObjectTypeField, kZRObjectTypeNone, "cgField"},
        {false, kZRSelectorLast, nullptr, kZRObjectTypeField, kZRObjectTypeCard, "cgField"},
        {false, kZRSelectorFirst, nullptr, kZRObjectTypeGroup, kZRObjectTypeCard, "cg"},
        {false, kZRSelectorFirst, nullptr, kZRObjectTypeGroup, kZRObjectTypeBackground, "bg"},
        {false, kZRSelectorByExpression, "cgField", kZRObjectTypeField, kZRObjectTypeNone, "cgField"},
        {false, kZRSelectorByExpression, "field \"bgField2\"", kZRObjectTypeField, kZRObjectTypeNone, "bgField2"},
        {false, kZRSelectorByExpression, "cgField", kZRObjectTypeField, kZRObjectTypeBackground, "none"},
        {false, kZRSelectorByExpression, "0", kZRObjectTypeField, kZRObjectTypeNone, "none"},
        {false, kZRSelectorByExpression, "9", kZRObjectTypeField, kZRObjectTypeNone, "none"},
        {false, kZRSelectorByExpression, "65537", kZRObjectTypeField, kZRObjectTypeNone, "none"},
        {false, kZRSelectorByExpression, "1", kZRObjectTypeCard, kZRObjectTypeNone, "none"},
        {false, kZRSelectorNext, nullptr, kZRObjectTypeField, kZRObjectTypeNone, "none"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.hcAddressing << " " << c.selector << " " << (c.text ? c.text : "")
                                        << " kind " << c.kind << " parent " << c.parentKind);
        m_stack->SetFlag(c.hcAddressing, kZRStackFlagHcAddressing);
        ZRAutoRef<ZRStringRef> text;
        if (c.text != nullptr)
            text = Text(c.text);
        EXPECT_EQ(NameOf(m_card->GetChild(c.selector, text.Get(), c.kind, c.parentKind)), c.expected);
    }
}

// The middle is half the count, rounded down, plus one: 4 buttons give 4 / 2 + 1 = 3, and 3 give 1
// + 1 = 2. Ordinals run on from first, so first + 3 is the fourth. With no buttons, last and any
// both give null.
TEST_F(CardLookup, OrdinalsCountTheControlsOfTheKind)
{
    struct Case {
        uint32_t buttons;
        uint32_t ordinal;
        const char* expected;
    };
    static constexpr Case kCases[] = {
        {4, kZRSelectorMiddle, "b3"}, {1, kZRSelectorMiddle, "b1"}, {3, kZRSelectorMiddle, "b2"},
        {4, kZRSelectorLast, "b4"},   {4, kZRSelectorFirst, "b1"},  {4, kZRSelectorFirst + 3, "b4"},
        {4, kZRSelectorTenth, "none"}, {0, kZRSelectorLast, "none"}, {0, kZRSelectorAny, "none"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.buttons << " buttons, ordinal " << c.ordinal);
        // A new card for each case keeps the buttons of earlier cases out of the count.
        ZRCard* card = AppendCard(m_stack, "fresh");
        Place(Plain(kZRObjectTypeField, "f"), card);  // never counted as a button
        for (uint32_t i = 1; i <= c.buttons; ++i)
            Place(Plain(kZRObjectTypeButton, std::string("b").append(std::to_string(i)).c_str()), card);
        EXPECT_EQ(NameOf(card->GetChildByOrdinal(c.ordinal, kZRObjectTypeButton, kZRObjectTypeNone)), c.expected);
    }
    for (const char* name : {"b1", "b2", "b3"})
        Place(Plain(kZRObjectTypeButton, name));
    // Which button "any" picks is left open, so the loop checks just that repeated picks give a
    // button, by the first letter of its name.
    for (int i = 0; i < 20; ++i) {
        ZRControl* any = m_card->GetChildByOrdinal(kZRSelectorAny, kZRObjectTypeButton, kZRObjectTypeNone);
        ASSERT_NE(any, nullptr);
        EXPECT_EQ(NameOf(any).front(), 'b');
    }
}

// The return value tells whether the control asked for was met, not whether the call worked. The
// walk runs b1, g, b2, f, and the control asked for is included: up to b2 there are 2 buttons but
// 3 controls. With null or a control that isn't on the card, the count covers the whole card and
// the result is false.
TEST_F(CardLookup, CountingStopsAtTheControlAsked)
{
    TestControl* first = Place(Plain(kZRObjectTypeButton, "b1"));
    TestControl* member = Plain(kZRObjectTypeButton, "b2");
    Place(Group("g", 0, {member, Plain(kZRObjectTypeField, "f")}));
    // This one never joins the stack, so the test has to delete it itself at the end.
    TestControl* stray = Plain(kZRObjectTypeButton, "stray");
    struct Case {
        ZRObjectType kind;
        const ZRObject* upTo;
        bool reached;
        uint32_t count;
    };
    const Case cases[] = {
        {kZRObjectTypeButton, nullptr, false, 2},          {kZRObjectTypeButton, first, true, 1},
        {kZRObjectTypeButton, member, true, 2},            {kZRObjectTypeAnyControl, nullptr, false, 4},
        {kZRObjectTypeAnyControl, member, true, 3},        {kZRObjectTypeButton, stray, false, 2},
        {kZRObjectTypeGroup, nullptr, false, 1},           {kZRObjectTypeCard, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " up to " << NameOf(const_cast<ZRObject*>(c.upTo)));
        // Starting from 99 shows that the count is written even when the answer is 0.
        uint32_t count = 99;
        EXPECT_EQ(m_card->CountChildren(c.kind, kZRObjectTypeNone, c.upTo, &count, false), c.reached);
        EXPECT_EQ(count, c.count);
    }
    uint32_t count = 99;
    EXPECT_FALSE(m_card->Next<ZRCard>()->CountChildren(kZRObjectTypeButton, kZRObjectTypeNone, nullptr, &count, false));
    EXPECT_EQ(count, 0u);
    // Numbers start at 1 and include the group, so b2 is third; 0 and 5 fall outside the four
    // controls.
    EXPECT_EQ(NameOf(m_card->GetNthControl(3)), "b2");
    EXPECT_EQ(NameOf(m_card->GetNthControl(0)), "none");
    EXPECT_EQ(NameOf(m_card->GetNthControl(5)), "none");
    delete stray;
}

// An id alone isn't enough: the control must be on the asked card, and both its kind and its
// parent kind must match. The group has no card-group flag, so "nested" is found as a background
// control but not as a card one.
TEST_F(CardLookup, ByIdAnswersOnlyControlsOfThisCard)
{
    ZRCard* other = m_card->Next<ZRCard>();
    TestControl* mine = Place(Plain(kZRObjectTypeButton, "mine"));
    TestControl* nested = Plain(kZRObjectTypeField, "nested");
    Place(Group("g", 0, {nested}));
    TestControl* theirs = Place(Plain(kZRObjectTypeButton, "theirs"), other);
    theirs->SetParent(other);  // as opening that card leaves it
    // With the control in the stack's cache, the first case can find it by id there and must still
    // turn it down, because it is on the other card.
    m_stack->CacheObjectId(theirs);

    struct Case {
        ZRCard* card;
        uint32_t id;
        ZRObjectType kind;
        ZRObjectType parentKind;
        const char* expected;
    };
    const Case cases[] = {
        {m_card, theirs->GetId(), kZRObjectTypeButton, kZRObjectTypeNone, "none"},
        {other, theirs->GetId(), kZRObjectTypeButton, kZRObjectTypeNone, "theirs"},
        {m_card, mine->GetId(), kZRObjectTypeButton, kZRObjectTypeNone, "mine"},
        {m_card, mine->GetId(), kZRObjectTypeAnyControl, kZRObjectTypeNone, "mine"},
        {m_card, mine->GetId(), kZRObjectTypeField, kZRObjectTypeNone, "none"},
        {m_card, mine->GetId(), kZRObjectTypeButton, kZRObjectTypeBackground, "none"},
        {m_card, nested->GetId(), kZRObjectTypeField, kZRObjectTypeNone, "nested"},
        {m_card, nested->GetId(), kZRObjectTypeField, kZRObjectTypeBackground, "nested"},
        {m_card, nested->GetId(), kZRObjectTypeField, kZRObjectTypeCard, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << NameOf(c.card) << " id " << c.id << " kind " << c.kind);
        EXPECT_EQ(NameOf(c.card->GetChildById(c.id, c.kind, c.parentKind)), c.expected);
    }
    // The walk caches what it finds, and a control on the stack comes back on this card.
    EXPECT_EQ(m_stack->FindCachedObject(nested->GetId()), nested);
    // Place left the stack as the parent, so this change comes from the lookups above.
    EXPECT_EQ(mine->GetParent(), m_card);
    // Text that isn't a number gives null when looking up by id.
    EXPECT_EQ(NameOf(m_card->GetChild(kZRSelectorById, Text("x").Get(), kZRObjectTypeButton, kZRObjectTypeNone)), "none");
}

// The card's list still refers to the deleted control. Looking for button 1 passes over that
// entry, answers "kept" and removes the entry, taking the list from two ids to one.
TEST_F(CardLookup, AReferenceToAGoneControlIsDroppedByTheNextLookup)
{
    TestControl* gone = Place(Plain(kZRObjectTypeButton, "gone"));
    Place(Plain(kZRObjectTypeButton, "kept"));
    m_stack->RemoveControl(gone);
    // The cache entry has to go before the delete, or a lookup by id could get a pointer to a
    // freed control.
    m_stack->UncacheObjectId(gone);
    delete gone;
    EXPECT_EQ(NameOf(m_card->GetChildByNumber(1, kZRObjectTypeButton, kZRObjectTypeNone)), "kept");
    EXPECT_EQ(m_card->GetObjectIds().size(), 1u);
}

// The fields lie a, hidden, b, c from bottom to top. A fresh find misses in a, skips the group
// flagged not to be searched, hits in b and never reaches c. A continued one starts at the
// previously found field and tells it to continue; without such a field it runs like a fresh find.
TEST_F(CardLookup, FindSearchesFieldsInLayerOrder)
{
    std::string log;
    auto field = [&](const char* name, bool hits) { return Named(new TestField(&log, hits), name); };
    Place(field("a", false));
    ZRField* b = field("b", true);
    Place(Group("quiet", kZRGroupFlagDontSearch, {field("hidden", true)}));
    Place(Group("loud", 0, {b}));
    ZRField* c = Place(field("c", true));
    ZRExecContext context;
    ZRAutoRef<ZRStringRef> text = Text("x");

    struct Case {
        const char* name;
        ZRField* previous;
        bool continueFind;
        bool dontSearch;
        bool found;
        const char* log;
    };
    const Case cases[] = {
        {"fresh", nullptr, false, false, true, "a b "},
        {"continuing from b", b, true, false, true, "bc "},
        {"continuing from c", c, true, false, true, "cc "},
        {"continue without a previous find", nullptr, true, false, true, "a b "},
        {"a card that is not searched", nullptr, false, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Set for each case because a hit in the one before has left its own field here, which
        // would change where a continued find starts.
        ZRfoundfield.Assign(c.previous);
        m_card->SetFlag(c.dontSearch, kZRCardFlagDontSearch);
        EXPECT_EQ(m_card->Find(context, kZRFindModeNormal, text.Get(), c.continueFind, true), c.found);
        EXPECT_EQ(log, c.log);
    }
}

// The family and the hilite pick the button, but its number counts the buttons of other families
// too: "two" is card button 2 because "one" comes first, though it is off. Card and background
// buttons are numbered apart, so "bgHilited" is background button 1 and doesn't raise the number
// of "two".
TEST_F(CardLookup, TheHilitedButtonOfAFamilyIsNamedByItsNumber)
{
    Place(Named(new TestButton(2, false), "one"));
    Place(Group("bg", 0, {Named(new TestButton(2, true), "bgHilited")}));
    Place(Named(new TestButton(2, true), "two"));
    Place(Named(new TestButton(1, true), "otherFamily"));
    struct Case {
        uint16_t family;
        bool background;
        const char* expected;
    };
    // Family 3 has no buttons; the call still succeeds and gives an empty string.
    static constexpr Case kCases[] = {
        {2, false, "card button 2"}, {2, true, "bkgnd button 1"}, {1, false, "card button 3"}, {3, false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "family " << c.family << " background " << c.background);
        ZRAutoRef<ZRStringRef> reference;
        ASSERT_TRUE(m_card->FormatButtonReference(c.family, c.background, reference.Out()));
        EXPECT_TRUE(ZRStringIsEqualTo(reference.Get(), Text(c.expected).Get(), kZRStringOptionExact));
    }
}
