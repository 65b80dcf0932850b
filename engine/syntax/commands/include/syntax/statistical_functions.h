// The numeric functions over a list of numbers (sum, average, median, deviations ...), over two
// numbers (annuity, atan2, compound), with an optional precision (round, statround), and over two
// arrays (matrixMultiply, vectorDotProduct). The list functions form one family over a member
// table; its list of numbers grows geometrically and lives for one evaluation.
#pragma once
#include <cstdint>

#include "exec/script_error.h"
#include "syntax/expression.h"

class ZRParameter;

struct ZRStatisticalMember {
    int16_t code;
    uint16_t parseError;
    ZRScriptErrorCode evalError;
    void (*body)(ZRExecContext&, double*, uint32_t, double&);
};

// The member of a function code, or null.
const ZRStatisticalMember* ZRStatisticalFunctionFindMember(int16_t code);

class ZRStatisticalFunction : public ZRExpression {
public:
    explicit ZRStatisticalFunction(const ZRStatisticalMember& member) : m_member(member) {}
    ~ZRStatisticalFunction() override;
    // "(" any number of parameters ")"; no "the" form. The member's parse error at the node.
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    // The numbers of the parameters: one array parameter gives its elements, one other parameter
    // its comma-separated items (an empty item is 0), several parameters one number each. A
    // parameter that fails to evaluate or convert throws 220. On success *values is a block the
    // caller frees with ZRMemoryDeallocate (null for an empty list).
    bool EvalNumberList(ZRExecContext& ctxt, double** values, uint32_t* count);

    ZRParameter* m_parameters = nullptr;  // owned

private:
    const ZRStatisticalMember& m_member;
};

// Two operands, each converted and checked in order, then a body; round and statround take an
// optional second operand and a "the" form with one.
class ZRTwoOperandFunction : public ZRExpression {
public:
    // In function-code order.
    enum class Kind : uint8_t { kAnnuity, kAtan2, kCompound, kMatrixMultiply, kRound, kStatRound, kVectorDotProduct };
    explicit ZRTwoOperandFunction(Kind kind) : m_kind(kind) {}
    ~ZRTwoOperandFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRExpression* m_first = nullptr;   // owned
    ZRExpression* m_second = nullptr;  // owned; optional for round and statround

private:
    Kind m_kind;
};

// The node of one of these codes (5 annuity, 9 atan2, 44 compound, 120 matrixmultiply, 181 round,
// 215 statround, 275 vectordotproduct, or a statistical member), or null for another code. Null
// with out-of-memory pending when the node cannot be made: tell the two apart with
// ZRNumericFunctionHandlesCode.
ZRExpression* ZRNumericFunctionCreateWithCode(int16_t code);
bool ZRNumericFunctionHandlesCode(int16_t code);
