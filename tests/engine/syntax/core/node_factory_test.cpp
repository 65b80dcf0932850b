// The node factories: statement codes, operator classes and precedences, function codes without
// classes, and the node bases' ownership.
#include <gtest/gtest.h>

#include <typeinfo>

#include "parse_fixture.h"
#include "syntax/function_factory.h"
#include "syntax/operators.h"
#include "syntax/statement_factory.h"

using NodeFactory = ParseTest;

TEST_F(NodeFactory, CodesWithoutAClassGiveThePlainStatement)
{
    // 35, 91, 103 and 123 are gaps inside the catalogue; the others lie outside it, on both sides
    // and up to the largest 16-bit value.
    static constexpr int16_t kCodes[] = {91, 103, 123, 0, 137, -1, 35, 32767};
    for (int16_t code : kCodes) {
        SCOPED_TRACE(code);
        ZRStatement* node = ZRStatementCreateWithCode(code);
        ASSERT_NE(node, nullptr);
        // typeid on the dereferenced node gives its exact class, where a dynamic_cast would also
        // accept a derived one.
        EXPECT_EQ(typeid(*node), typeid(ZRStatement));
        ZRScriptPoint sp;
        OpenLine(sp, "rest");
        EXPECT_EQ(node->Parse(sp), kZRParseNormal);
        EXPECT_EQ(RestOfLine(sp), "rest");  // nothing consumed
        EXPECT_EQ(node->LineCount(), 1u);
        ZRStatementListDelete(node);
    }
}

TEST_F(NodeFactory, HandlerWordsFailToParseWithoutAnErrorOfTheirOwn)
{
    ZRStatement* node = ZRStatementCreateWithCode(kZRStatementCodeHandlerWord);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(dynamic_cast<ZRCommandStatement*>(node), nullptr);
    ZRScriptPoint sp;
    OpenLine(sp, "foo x");
    EXPECT_EQ(node->Parse(sp), kZRParseError);
    EXPECT_EQ(ParseErrorCodes(), std::vector<int>{});
    // The whole line is still unread: the failure consumes nothing and records nothing, so whoever
    // sees the error status has to report it.
    EXPECT_EQ(RestOfLine(sp), "foo x");
    delete node;
}

TEST_F(NodeFactory, EveryCatalogueCodeGivesANode)
{
    for (int16_t code = 1; code <= kZRStatementCodeLast; ++code) {
        SCOPED_TRACE(code);
        ZRStatement* node = ZRStatementCreateWithCode(code);
        ASSERT_NE(node, nullptr);
        // The four gaps in the catalogue. The comparison below works both ways: a gap that gains a
        // class fails, and so does any other code that loses its own.
        const bool plain = code == 35 || code == 91 || code == 103 || code == 123;
        EXPECT_EQ(typeid(*node) == typeid(ZRStatement), plain);
        EXPECT_EQ(node->m_next, nullptr);
        EXPECT_EQ(node->m_line, 0);
        delete node;
    }
}

TEST_F(NodeFactory, OperatorsHaveTheirClassAndPrecedence)
{
    struct Case {
        int16_t code;
        // A reference because std::type_info cannot be copied; the objects typeid refers to last
        // until the program ends.
        const std::type_info& type;
        int32_t precedence;
    };
    // A higher number binds tighter: times has 11, plus 10 and the comparisons 8, down to 1 for
    // grouping. Codes do not follow that order, as 27 shares 11 with times.
    const Case kCases[] = {
        {1, typeid(ZRGroupingOperator), 1},
        {2, typeid(ZRNotOperator), 13},
        {3, typeid(ZRBitNotOperator), 13},
        {4, typeid(ZRPowOperator), 12},
        {5, typeid(ZRThereIsOperator), 13},
        {6, typeid(ZRTimesOperator), 11},
        {7, typeid(ZROverOperator), 11},
        {8, typeid(ZRDivOperator), 11},
        {9, typeid(ZRModOperator), 11},
        {10, typeid(ZRPlusOperator), 10},
        {11, typeid(ZRMinusOperator), 10},
        {12, typeid(ZRConcatOperator), 9},
        {13, typeid(ZRConcatSpaceOperator), 9},
        {14, typeid(ZRLessThanOperator), 8},
        {15, typeid(ZRLessThanOrEqualOperator), 8},
        {16, typeid(ZRGreaterThanOrEqualOperator), 8},
        {17, typeid(ZRGreaterThanOperator), 8},
        {18, typeid(ZRContainsOperator), 8},
        {19, typeid(ZRNotEqualOperator), 7},
        {20, typeid(ZREqualOperator), 7},
        {21, typeid(ZRIsOperator), 7},
        {22, typeid(ZRBitAndOperator), 6},
        {23, typeid(ZRBitXorOperator), 5},
        {24, typeid(ZRBitOrOperator), 4},
        {25, typeid(ZRAndOperator), 3},
        {26, typeid(ZROrOperator), 2},
        {27, typeid(ZRWrapOperator), 11},
        {28, typeid(ZRBeginsWithOperator), 8},
        {29, typeid(ZREndsWithOperator), 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        ZRExpression* node = ZROperatorCreateWithCode(c.code);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(typeid(*node), c.type);
        EXPECT_EQ(node->m_precedence, c.precedence);
        // Codes 6 to 11 and 27 have to be arithmetic, since the else branch fails for them; among
        // the arithmetic ones only 10 and 11 are additive.
        if (auto* arithmetic = dynamic_cast<ZRArithmeticOperator*>(node))
            EXPECT_EQ(arithmetic->IsAdditive(), c.code == 10 || c.code == 11);
        else
            EXPECT_TRUE(c.code < 6 || (c.code > 11 && c.code != 27));
        delete node;
    }
    // Both relation operators are looked at fresh from the factory, before any parse: the relation
    // starts at 3, and the chunk of the second starts out null.
    auto* is = static_cast<ZRIsOperator*>(ZROperatorCreateWithCode(kZROperatorIs));
    EXPECT_EQ(is->m_relation, 3);
    delete is;
    auto* there = static_cast<ZRThereIsOperator*>(ZROperatorCreateWithCode(kZROperatorThereIs));
    EXPECT_EQ(there->m_relation, 3);
    EXPECT_EQ(there->m_chunk, nullptr);
    delete there;

    // One past the last code of the table above still gives a node, with the precedence of a plain
    // factor.
    ZRExpression* plain = ZROperatorCreateWithCode(30);
    EXPECT_EQ(plain->m_precedence, kZRPrecedenceFactor);
    delete plain;
}

TEST_F(NodeFactory, APrefixMinusEndsWithUnaryPrecedence)
{
    ZRScriptPoint sp;
    OpenLine(sp, "-x");
    ZRExpression* root = nullptr;
    ASSERT_EQ(sp.ParseExpression(false, false, &root), kZRParseNormal);
    EXPECT_EQ(typeid(*root), typeid(ZRMinusOperator));
    // The factory gives a minus 10, as the table above shows; parsed as a prefix it ends with 13,
    // the same as the not operators and above times and power.
    EXPECT_EQ(root->m_precedence, 13);
    delete root;
}

TEST_F(NodeFactory, FunctionCodesWithoutAClassGiveNoNode)
{
    static constexpr int16_t kCodes[] = {182, 222, 233, 257, 0, 281, -5};
    for (int16_t code : kCodes) {
        SCOPED_TRACE(code);
        // Starts as a non-null marker, so the null check below passes only if the factory writes
        // the result itself. The marker is never dereferenced.
        ZRExpression* node = reinterpret_cast<ZRExpression*>(1);
        // Having no class is not a failure: the call returns true and the null node carries the
        // answer.
        EXPECT_TRUE(ZRFunctionCreateWithCode(code, &node));
        EXPECT_EQ(node, nullptr);
    }
}

TEST_F(NodeFactory, StatementListsCountAndDelete)
{
    ZRStatement* first = ZRStatementCreateWithCode(0);
    first->m_next = ZRStatementCreateWithCode(0);
    first->m_next->m_next = ZRStatementCreateWithCode(91);
    // Each plain statement counts as one line, so three linked nodes give 3, and a null list gives
    // 0.
    EXPECT_EQ(ZRStatementListLineCount(first), 3u);
    EXPECT_EQ(ZRStatementListLineCount(nullptr), 0u);
    // The list is handed over by its head; no node in it is deleted separately.
    ZRStatementListDelete(first);
}
