// Rings of list nodes: the head bookkeeping of append, insert, remove and move, splicing whole
// rings, and destruction unlinking a node from its neighbours.
#include <gtest/gtest.h>

#include <string>

#include "objects/list_node.h"

namespace {

struct Item : ZRListNode {
    explicit Item(char name) : name(name) {}
    char name;
};

// The names of a ring from head on, followed by the names from the tail backwards, so that a
// broken previous link shows too.
std::string Walk(Item* head)
{
    if (head == nullptr)
        return "";
    std::string forward, backward;
    Item* node = head;
    do {
        forward += node->name;
        node = node->Next<Item>();
    } while (node != head);
    node = head->Previous<Item>();
    do {
        backward += node->name;
        node = node->Previous<Item>();
    } while (node != head->Previous<Item>());
    return forward + "/" + backward;
}

TEST(ListNode, NewNodeIsRingOfOne)
{
    Item a('a');
    EXPECT_TRUE(a.IsAlone());
    EXPECT_EQ(a.Next(), &a);
    EXPECT_EQ(a.Previous(), &a);
    Item copy(a);
    EXPECT_TRUE(copy.IsAlone());
}

TEST(ListNode, AppendInsertAndRemove)
{
    Item a('a'), b('b'), c('c'), d('d');
    Item* head = nullptr;
    a.AppendTo(head);
    EXPECT_EQ(head, &a);
    b.AppendTo(head);
    c.AppendTo(head);
    EXPECT_EQ(Walk(head), "abc/cba");
    d.InsertAtHead(head);
    EXPECT_EQ(Walk(head), "dabc/cbad");

    struct Case {
        Item* node;
        const char* after;
    };
    const Case kCases[] = {{&b, "dac/cad"}, {&d, "ac/ca"}, {&c, "a/a"}, {&a, ""}};
    for (const Case& step : kCases) {
        SCOPED_TRACE(step.node->name);
        EXPECT_EQ(step.node->RemoveFrom(head), step.node);
        EXPECT_TRUE(step.node->IsAlone());
        EXPECT_EQ(Walk(head), step.after);
    }
    EXPECT_EQ(head, nullptr);
}

TEST(ListNode, InsertAtHeadOfEmptyList)
{
    Item a('a');
    Item* head = nullptr;
    a.InsertAtHead(head);
    EXPECT_EQ(head, &a);
    EXPECT_EQ(Walk(head), "a/a");
    a.RemoveFrom(head);
}

TEST(ListNode, MoveToHead)
{
    Item a('a'), b('b'), c('c'), x('x'), y('y');
    Item* head = nullptr;
    Item* other = nullptr;
    a.AppendTo(head);
    b.AppendTo(head);
    c.AppendTo(head);
    x.AppendTo(other);
    y.AppendTo(other);

    a.MoveToHead(head);
    EXPECT_EQ(Walk(head), "abc/cba");
    c.MoveToHead(head);
    EXPECT_EQ(Walk(head), "cab/bac");
    // Across rings: y leaves the other ring (which was not its head's) and heads this one.
    y.MoveToHead(head);
    EXPECT_EQ(Walk(head), "ycab/bacy");
    EXPECT_EQ(Walk(other), "x/x");
    for (Item* node : {&a, &b, &c, &y})
        node->RemoveFrom(head);
    x.RemoveFrom(other);
}

TEST(ListNode, InsertBeforeAndSplice)
{
    Item a('a'), b('b'), c('c'), x('x'), y('y');
    Item* head = nullptr;
    a.AppendTo(head);
    b.AppendTo(head);
    c.InsertBefore(&b);
    EXPECT_EQ(Walk(head), "acb/bca");

    // A ring inserted before a node goes in whole, in order.
    Item* ring = nullptr;
    x.AppendTo(ring);
    y.AppendTo(ring);
    x.InsertBefore(&b);
    EXPECT_EQ(Walk(head), "acxyb/byxca");

    // Splicing two nodes of one ring splits it.
    ZRListNode::Splice(&a, &x);
    EXPECT_EQ(Walk(&a), "ac/ca");
    EXPECT_EQ(Walk(&x), "xyb/byx");
    ZRListNode::Splice(&a, &x);
    EXPECT_EQ(Walk(&a), "acxyb/byxca");
}

TEST(ListNode, DestructorUnlinks)
{
    Item a('a'), c('c');
    Item* head = nullptr;
    a.AppendTo(head);
    {
        Item b('b');
        b.AppendTo(head);
        c.AppendTo(head);
        EXPECT_EQ(Walk(head), "abc/cba");
    }
    EXPECT_EQ(Walk(head), "ac/ca");
    c.RemoveFrom(head);
    a.RemoveFrom(head);
}

// A walk whose callback takes the node it was given out of the ring, or moves it to another ring,
// goes on with the node that followed it and ends after the tail.
TEST(ListNode, RingWalkOutlivesTheCallbackTakingItsNodeOut)
{
    struct Case {
        const char* name;
        char taken;     // the node the callback takes out when it meets it
        bool moved;     // moved into another ring rather than left alone
        const char* visited;
        const char* left;
    };
    static constexpr Case kCases[] = {
        {"middle", 'b', false, "abcd", "acd/dca"},
        {"middle moved", 'b', true, "abcd", "acd/dca"},
        {"head", 'a', false, "abcd", "bcd/dcb"},
        {"head moved", 'a', true, "abcd", "bcd/dcb"},
        {"tail", 'd', false, "abcd", "abc/cba"},
        {"tail moved", 'd', true, "abcd", "abc/cba"},
        {"every one", '*', false, "abcd", ""},
        {"every one moved", '*', true, "abcd", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Item a('a'), b('b'), cc('c'), d('d'), x('x'), y('y');
        Item* head = nullptr;
        for (Item* item : {&a, &b, &cc, &d})
            item->AppendTo(head);
        Item* other = nullptr;
        x.AppendTo(other);
        y.AppendTo(other);
        std::string visited;
        int calls = 0;
        bool finished = ZRRingForEach(head, [&](Item* item) {
            visited += item->name;
            if (++calls > 16)
                return false;  // a walk that never ends
            if (c.taken == '*' || item->name == c.taken) {
                item->RemoveFrom(head);
                if (c.moved)
                    item->AppendTo(other);
            }
            return true;
        });
        EXPECT_TRUE(finished);
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(Walk(head), c.left);
        while (other != nullptr)
            other->RemoveFrom(other);
        while (head != nullptr)
            head->RemoveFrom(head);
    }
}

}  // namespace
