// Arrays, lists and records that hold themselves, directly or through one another: comparing two
// such values ends with the co-inductive answer (a pair met again while it is being compared counts
// as equal, and the other pairs decide), and hashing them ends with equal hashes for equal values.
// Each case builds two graphs of containers apart and compares their first nodes both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/record.h"
#include "foundation/type_info.h"
#include "foundation/value.h"

namespace {

enum class Kind { kArray, kList, kRecord, kFrozenRecord };

// A node holds its number and then the nodes next lists, by position in the graph. An array keys
// them "v", "n0", "n1"; a list holds them in that order; a record has the fields v, n0 and n1,
// null where the node has no such edge. A frozen record is immutable and made before the mutable
// nodes are filled, so its edges lead to mutable nodes or to frozen ones after it.
struct Node {
    Kind kind;
    int32_t number;
    std::vector<uint32_t> next;
};
using Graph = std::vector<Node>;

ZRNameRef Key(size_t edge)
{
    return edge == 0 ? ZRNAME("n0") : ZRNAME("n1");
}

// The graph's nodes, held by this and by each other. With soleHolders only the first is held here
// once the graph is made, so that the others have no holder but the nodes before them.
class Built {
public:
    Built(const Graph& graph, ZRTypeInfoRef type, bool soleHolders) : m_graph(graph), m_values(graph.size())
    {
        for (size_t i = 0; i < graph.size(); ++i) {
            switch (graph[i].kind) {
            case Kind::kArray:
                EXPECT_TRUE(ZRArrayCreateMutable(reinterpret_cast<ZRArrayRef*>(m_values[i].Out())));
                break;
            case Kind::kList:
                EXPECT_TRUE(ZRProperListCreateMutable(reinterpret_cast<ZRProperListRef*>(m_values[i].Out())));
                break;
            case Kind::kRecord:
                EXPECT_TRUE(ZRRecordCreateMutable(type, reinterpret_cast<ZRRecordRef*>(m_values[i].Out())));
                break;
            case Kind::kFrozenRecord:
                break;
            }
        }
        for (size_t i = graph.size(); i-- > 0;) {
            if (graph[i].kind != Kind::kFrozenRecord)
                continue;
            ZRAutoRef<ZRNumberRef> number = Number(graph[i].number);
            ZRValueRef fields[] = {number.Get(), kZRNull, kZRNull};
            for (size_t k = 0; k < graph[i].next.size(); ++k)
                fields[k + 1] = m_values[graph[i].next[k]].Get();
            EXPECT_TRUE(ZRRecordCreate(type, fields, 3, reinterpret_cast<ZRRecordRef*>(m_values[i].Out())));
        }
        for (size_t i = 0; i < graph.size(); ++i)
            Fill(i);
        for (size_t i = 0; i < graph.size(); ++i)
            m_nodes.push_back(m_values[i].Get());
        if (soleHolders)
            m_values.resize(1);
    }

    // Mutable nodes let go of the nodes they hold, so that the cycles end with the graph. The last
    // go first: every node is reached from the first through the nodes before it.
    ~Built()
    {
        for (size_t i = m_graph.size(); i-- > 0;) {
            ZRValueRef node = m_nodes[i];
            for (size_t k = 0; k < m_graph[i].next.size(); ++k) {
                switch (m_graph[i].kind) {
                case Kind::kArray:
                    EXPECT_TRUE(ZRArrayRemoveValue(static_cast<ZRArrayRef>(node), false, Key(k)));
                    break;
                case Kind::kList: {
                    ZRValueRef popped;
                    EXPECT_TRUE(ZRProperListPopBack(static_cast<ZRProperListRef>(node), &popped));
                    ZRValueRelease(popped);
                    break;
                }
                case Kind::kRecord:
                    EXPECT_TRUE(ZRRecordStoreValue(static_cast<ZRRecordRef>(node), Key(k), kZRNull));
                    break;
                case Kind::kFrozenRecord:
                    break;
                }
            }
        }
    }

    ZRValueRef First() const { return m_values[0].Get(); }

private:
    static ZRAutoRef<ZRNumberRef> Number(int32_t value)
    {
        ZRAutoRef<ZRNumberRef> number;
        EXPECT_TRUE(ZRNumberCreateWithInteger(value, number.Out()));
        return number;
    }

    void Fill(size_t i)
    {
        const Node& node = m_graph[i];
        ZRValueRef value = m_values[i].Get();
        ZRAutoRef<ZRNumberRef> number = Number(node.number);
        switch (node.kind) {
        case Kind::kArray:
            EXPECT_TRUE(ZRArrayStoreValue(static_cast<ZRArrayRef>(value), false, ZRNAME("v"), number.Get()));
            for (size_t k = 0; k < node.next.size(); ++k)
                EXPECT_TRUE(
                    ZRArrayStoreValue(static_cast<ZRArrayRef>(value), false, Key(k), m_values[node.next[k]].Get()));
            break;
        case Kind::kList:
            EXPECT_TRUE(ZRProperListPushElementOntoBack(static_cast<ZRProperListRef>(value), number.Get()));
            for (uint32_t next : node.next)
                EXPECT_TRUE(ZRProperListPushElementOntoBack(static_cast<ZRProperListRef>(value), m_values[next].Get()));
            break;
        case Kind::kRecord:
            EXPECT_TRUE(ZRRecordStoreValue(static_cast<ZRRecordRef>(value), ZRNAME("v"), number.Get()));
            for (size_t k = 0; k < node.next.size(); ++k)
                EXPECT_TRUE(ZRRecordStoreValue(static_cast<ZRRecordRef>(value), Key(k), m_values[node.next[k]].Get()));
            break;
        case Kind::kFrozenRecord:
            break;
        }
    }

    const Graph& m_graph;
    std::vector<ZRAutoRef<ZRValueRef>> m_values;
    std::vector<ZRValueRef> m_nodes;  // borrowed
};

// count nodes of the kind in a ring, node i holding node i + 1 by one or two edges; node at holds
// the number changed.
Graph Ring(Kind kind, uint32_t count, uint32_t edges, uint32_t at = UINT32_MAX, int32_t changed = 0)
{
    Graph graph;
    for (uint32_t i = 0; i < count; ++i)
        graph.push_back({kind, i == at ? changed : 1, std::vector<uint32_t>(edges, (i + 1) % count)});
    return graph;
}

// A chain of count frozen records ending in a mutable record that holds the first of them.
Graph FrozenRingThroughOneRecord(uint32_t count, int32_t last)
{
    Graph graph = Ring(Kind::kFrozenRecord, count + 1, 1);
    graph.back() = {Kind::kRecord, last, {0}};
    return graph;
}

// count frozen records, each holding the next twice, down to one that holds none: a value with
// 2^count paths through count records.
Graph SharedLadder(uint32_t count, int32_t bottom)
{
    Graph graph;
    for (uint32_t i = 0; i + 1 < count; ++i)
        graph.push_back({Kind::kFrozenRecord, 1, {i + 1, i + 1}});
    graph.push_back({Kind::kFrozenRecord, bottom, {}});
    return graph;
}

// A chain of count arrays holding the next, the last holding nothing.
Graph ArrayChain(uint32_t count)
{
    Graph graph = Ring(Kind::kArray, count, 1);
    graph.back().next.clear();
    return graph;
}

TEST(SelfHolding, ComparisonsEndWithTheCoinductiveAnswer)
{
    ZRAutoRef<ZRTypeInfoRef> anything, type;
    ASSERT_TRUE(ZROptionalTypeInfoCreate(kZRAnyTypeInfo, anything.Out()));
    ZRRecordTypeFieldInfo fields[] = {
        {ZRNAME("v"), anything.Get()}, {ZRNAME("n0"), anything.Get()}, {ZRNAME("n1"), anything.Get()}};
    ASSERT_TRUE(ZRRecordTypeInfoCreate(fields, 3, type.Out()));
    const struct {
        const char* name;
        Graph a;
        Graph b;
        bool equal;
    } kCases[] = {
        {"array holding itself", Ring(Kind::kArray, 1, 1), Ring(Kind::kArray, 1, 1), true},
        {"array holding itself, another number", Ring(Kind::kArray, 1, 1), Ring(Kind::kArray, 1, 1, 0, 2), false},
        {"record holding itself", Ring(Kind::kRecord, 1, 1), Ring(Kind::kRecord, 1, 1), true},
        {"record holding itself twice", Ring(Kind::kRecord, 1, 2), Ring(Kind::kRecord, 1, 2), true},
        {"two lists holding each other", Ring(Kind::kList, 2, 1), Ring(Kind::kList, 2, 1), true},
        {"two lists holding each other, another number", Ring(Kind::kList, 2, 1), Ring(Kind::kList, 2, 1, 1, 2), false},
        {"ring of an array, a list and a record",
         {{Kind::kArray, 1, {1}}, {Kind::kList, 2, {2}}, {Kind::kRecord, 3, {0}}},
         {{Kind::kArray, 1, {1}}, {Kind::kList, 2, {2}}, {Kind::kRecord, 3, {0}}},
         true},
        {"ring of an array, a list and a record, another number at its end",
         {{Kind::kArray, 1, {1}}, {Kind::kList, 2, {2}}, {Kind::kRecord, 3, {0}}},
         {{Kind::kArray, 1, {1}}, {Kind::kList, 2, {2}}, {Kind::kRecord, 4, {0}}},
         false},
        {"ring of one against ring of two alike", Ring(Kind::kRecord, 1, 1), Ring(Kind::kRecord, 2, 1), true},
        {"ring of one against ring of two unlike", Ring(Kind::kRecord, 1, 1), Ring(Kind::kRecord, 2, 1, 1, 2), false},
        {"ring of one against a chain that ends", Ring(Kind::kArray, 1, 1), ArrayChain(200), false},
        {"rings far longer than the stack is deep", Ring(Kind::kArray, 100000, 1), Ring(Kind::kArray, 100000, 1), true},
        {"rings far longer than the stack is deep, another number near the end", Ring(Kind::kList, 100000, 1),
         Ring(Kind::kList, 100000, 1, 99990, 2), false},
        {"rings with two ways to every node", Ring(Kind::kRecord, 40, 2), Ring(Kind::kRecord, 40, 2), true},
        {"rings with two ways to every node, another number", Ring(Kind::kRecord, 40, 2),
         Ring(Kind::kRecord, 40, 2, 39, 2), false},
        {"ring through frozen records", FrozenRingThroughOneRecord(200, 1), FrozenRingThroughOneRecord(200, 1), true},
        {"ring through frozen records, another number", FrozenRingThroughOneRecord(200, 1),
         FrozenRingThroughOneRecord(200, 2), false},
        {"frozen records sharing their fields", SharedLadder(60, 1), SharedLadder(60, 1), true},
        {"frozen records sharing their fields, another number at the bottom", SharedLadder(60, 1), SharedLadder(60, 2),
         false},
    };
    for (const auto& c : kCases) {
        for (bool soleHolders : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (soleHolders ? ", held only by each other" : ""));
            Built a(c.a, type.Get(), soleHolders), b(c.b, type.Get(), soleHolders);
            EXPECT_EQ(ZRValueIsEqualTo(a.First(), b.First()), c.equal);
            EXPECT_EQ(ZRValueIsEqualTo(b.First(), a.First()), c.equal);
            if (c.equal) {
                EXPECT_EQ(ZRValueHash(a.First()), ZRValueHash(b.First()));
            }
            if (c.a[0].kind == Kind::kList) {
                EXPECT_EQ(ZRProperListIsEqualTo(static_cast<ZRProperListRef>(a.First()),
                                                static_cast<ZRProperListRef>(b.First())),
                          c.equal);
            }
            EXPECT_FALSE(ZRErrorIsPending());
        }
    }
}

}  // namespace
