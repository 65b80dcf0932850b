// Error handling (try, throw) and the declarations local and constant. Try runs its three lists
// in phases and catches a failing statement's error text; throw ends execution with the script's
// own error text. Declarations act while the script is parsed; running them does nothing.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRExpression;
class ZRVarRef;

enum ZRExecStatus : uint32_t;

class ZRTryStatement : public ZRStatement {
public:
    ~ZRTryStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    uint32_t LineCount() override;

    ZRStatement* m_try = nullptr;
    ZRStatement* m_catch = nullptr;
    ZRStatement* m_finally = nullptr;
    ZRVarRef* m_catchVariable = nullptr;

private:
    // Runs one phase's list; the first status other than normal, or normal.
    ZRExecStatus RunList(ZRExecContext& ctxt, ZRStatement* first);
    // Runs the finally list and gives the try's status, given the status it would end with.
    ZRExecStatus Finish(ZRExecContext& ctxt, ZRExecStatus status);
};

class ZRThrowStatement : public ZRStatement {
public:
    ~ZRThrowStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    uint32_t LineCount() override { return 0; }

    ZRExpression* m_value = nullptr;
};

// "global": declares the names globals of the handler being parsed, or of the script outside
// handlers; running it does nothing.
class ZRGlobalStatement : public ZRStatement {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    uint32_t LineCount() override { return 0; }
};

// "local" and "constant".
class ZRConstantStatement : public ZRStatement {
public:
    explicit ZRConstantStatement(bool isConstant) : m_isConstant(isConstant) {}
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    uint32_t LineCount() override { return 0; }

    uint8_t m_isConstant;
};
