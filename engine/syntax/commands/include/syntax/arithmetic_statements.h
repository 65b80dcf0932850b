// The commands that change a container in place by arithmetic: "add", "subtract", "multiply" and
// "divide", on numbers and on arrays of numbers. The four share one layout and one run: the
// command's row of a constant table gives its error codes and the operator code of its body.
// The destination is a variable (with keys) or a chunk; a chunk that names a bare variable is run
// as the variable. Nothing is stored after an error, so a division by zero leaves the
// destination as it was.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;
class ZRVarRef;

// Which command a node is: the index of its row in the command table.
enum class ZRArithmeticCommand : uint8_t { kAdd, kSubtract, kMultiply, kDivide };

class ZRArithmeticStatement : public ZRStatement {
public:
    ~ZRArithmeticStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_source = nullptr;
    ZRChunk* m_destinationChunk = nullptr;
    // Owned unless it is the destination chunk's own reference.
    ZRVarRef* m_destinationVariable = nullptr;

protected:
    explicit ZRArithmeticStatement(ZRArithmeticCommand command) : m_command(command) {}

private:
    ZRParseStatus ParseDestination(ZRScriptPoint& sp);
    bool OwnsVariable() const;

    ZRArithmeticCommand m_command;
};

// add source [to] destination
class ZRAddStatement final : public ZRArithmeticStatement {
public:
    ZRAddStatement() : ZRArithmeticStatement(ZRArithmeticCommand::kAdd) {}
};
// subtract source [from] destination
class ZRSubtractStatement final : public ZRArithmeticStatement {
public:
    ZRSubtractStatement() : ZRArithmeticStatement(ZRArithmeticCommand::kSubtract) {}
};
// multiply destination [by] source
class ZRMultiplyStatement final : public ZRArithmeticStatement {
public:
    ZRMultiplyStatement() : ZRArithmeticStatement(ZRArithmeticCommand::kMultiply) {}
};
// divide destination [by] source
class ZRDivideStatement final : public ZRArithmeticStatement {
public:
    ZRDivideStatement() : ZRArithmeticStatement(ZRArithmeticCommand::kDivide) {}
};
