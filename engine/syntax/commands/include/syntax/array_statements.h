// The commands that turn a variable's array into text and back ("combine", "split") and the set
// operations on the keys of arrays ("union", "intersect", "difference", "symmetric difference").
// Each stores its result back into the variable it names, or into the variable after "into", and
// only when the body left no error.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRExpression;
class ZRVarRef;

// combine|split variable (with|by|using) (row | column | line | item | delimiter [and key
// delimiter]) [as set]
class ZRCombineStatement : public ZRStatement {
public:
    static constexpr uint8_t kFlagCombine = 1u << 0;
    // Where the delimiters come from (the low four bits of the form).
    enum Source : uint8_t { kExpressions = 0, kRow = 1, kColumn = 2, kLine = 3, kItem = 4 };
    static constexpr uint8_t kFormAsSet = 1u << 4;

    explicit ZRCombineStatement(bool combine) : m_flags(combine ? kFlagCombine : 0) {}
    ~ZRCombineStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRVarRef* m_variable = nullptr;
    ZRExpression* m_delimiter = nullptr;
    ZRExpression* m_keyDelimiter = nullptr;
    uint8_t m_flags;
    uint8_t m_form = kExpressions;
};

// The set operations, by the codes "recursively" refines.
enum class ZRSetOperation : uint32_t {
    kUnion = 1,
    kUnionRecursively = 2,
    kIntersect = 3,
    kIntersectRecursively = 4,
    kDifference = 5,
    kSymmetricDifference = 6,
};

// union|intersect|difference|symmetric [difference] first (with|by) second [recursively]
// [into variable]
class ZRDifferenceStatement : public ZRStatement {
public:
    explicit ZRDifferenceStatement(ZRSetOperation operation) : m_operation(operation) {}
    ~ZRDifferenceStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    // Without "into" the first operand is this variable, which receives the result.
    ZRVarRef* m_destination = nullptr;
    ZRExpression* m_first = nullptr;
    ZRExpression* m_second = nullptr;
    ZRSetOperation m_operation;
    bool m_into = false;
};
