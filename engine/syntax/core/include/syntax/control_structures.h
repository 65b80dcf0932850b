// The branching and looping statements (if, repeat, switch) and the flow words (exit, next repeat,
// pass, break). The structures own their nested statement lists and run them with
// ZRExecContext::RunStatementList; the flow words only leave a status for the enclosing structure
// and the handler to act on.
#pragma once
#include <cstdint>

#include "foundation/types.h"

#include "syntax/keyword_table.h"
#include "syntax/statement.h"

class ZRExpression;
class ZRVarRef;

enum ZRExecStatus : uint32_t;

// Reads one statement starting at the current token (already read, with its symbol). A command
// word makes its node through the statement factory, an identifier that is no command word makes
// a user command call; the node then parses itself. Normal with *out set (the caller owns it);
// error when the node's parse failed (the node is deleted, the caller adds its own code); no match
// when the token cannot start a statement, with *structureWord set to its table-3 row when it is a
// structure word ("then", "else", "end", "case", ...) and null otherwise.
ZRParseStatus ZRStatementParseAtToken(ZRScriptPoint& sp, uint32_t symbol, const ZRKeywordRow** structureWord,
                                      ZRStatement** out);

// A statement list being built: appends keep the order.
struct ZRStatementListBuilder {
    void Append(ZRStatement* statement)
    {
        if (m_last == nullptr)
            *m_head = statement;
        else
            m_last->m_next = statement;
        m_last = statement;
    }
    ZRStatement** m_head;
    ZRStatement* m_last = nullptr;
};

class ZRIfStatement : public ZRStatement {
public:
    ~ZRIfStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    uint32_t LineCount() override;

    ZRExpression* m_condition = nullptr;
    ZRStatement* m_then = nullptr;
    ZRStatement* m_else = nullptr;
};

enum ZRRepeatForm : uint32_t {
    kZRRepeatFormCounted = 2,  // a count, or "for each"
    kZRRepeatFormForever = 3,
    kZRRepeatFormUntil = 5,
    kZRRepeatFormWhile = 6,
    kZRRepeatFormWith = 7,
};

class ZRRepeatStatement : public ZRStatement {
public:
    ~ZRRepeatStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    uint32_t LineCount() override;

    ZRRepeatForm m_form = kZRRepeatFormForever;
    ZRExpression* m_start = nullptr;  // with
    ZRExpression* m_main = nullptr;   // count, condition, end value or container
    ZRVarRef* m_variable = nullptr;   // with, for each
    double m_step = 1.0;
    ZRExpression* m_stepExpression = nullptr;
    ZRStatement* m_body = nullptr;
    uint32_t m_unit = 0;  // for each: the units-table code; 0 for a plain count

private:
    ZRParseStatus ParseHeader(ZRScriptPoint& sp);
    ZRParseStatus ParseWith(ZRScriptPoint& sp);
    ZRParseStatus ParseForEach(ZRScriptPoint& sp);
    // Runs the body once and says whether the loop goes on; *done holds the repeat's status when
    // it ends.
    bool RunPass(ZRExecContext& ctxt, ZRExecStatus* done);
    void ExecWith(ZRExecContext& ctxt);
    // Error 496 at the loop's own position.
    [[gnu::cold]] void FailWithVariable(ZRExecContext& ctxt);
    void ExecForEach(ZRExecContext& ctxt);
    // The for-each forms by unit (syntax/core/repeat_for_each.cpp); each consumes nothing and
    // leaves the repeat's status.
    void ExecForEachElement(ZRExecContext& ctxt, ZRValueRef container);
    void ExecForEachByte(ZRExecContext& ctxt, ZRValueRef container);
    void ExecForEachChunk(ZRExecContext& ctxt, ZRValueRef container);
    // Stores value (borrowed) into the loop variable; error 496 when it cannot.
    bool StoreLoopValue(ZRExecContext& ctxt, ZRValueRef value);
};

class ZRSwitchStatement : public ZRStatement {
public:
    ~ZRSwitchStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    uint32_t LineCount() override;

    ZRExpression* m_expression = nullptr;
    ZRExpression** m_cases = nullptr;   // from the foundation's memory functions
    ZRStatement* m_statements = nullptr;
    uint16_t* m_caseStarts = nullptr;   // statement index where each case starts
    int32_t m_defaultStart = -1;  // -1 when there is no default
    uint16_t m_caseCount = 0;

private:
    bool AddCase(ZRExpression* expression, uint16_t start);
};

// The targets of "exit", as the statuses they leave (top sets the exit-to-top flag instead).
enum ZRExitTarget : uint32_t {
    kZRExitTargetRepeat = 3,
    kZRExitTargetHandler = 4,
    kZRExitTargetSwitch = 5,
    kZRExitTargetTop = 6,
};

class ZRExitStatement : public ZRStatement {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    uint32_t LineCount() override { return 0; }

    ZRExitTarget m_target = kZRExitTargetHandler;
};

class ZRNextStatement : public ZRStatement {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    uint32_t LineCount() override { return 0; }
};

class ZRPassStatement : public ZRStatement {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;
    uint32_t LineCount() override { return 0; }

    bool m_toTop = false;
};

class ZRBreakStatement : public ZRStatement {
public:
    void Exec(ZRExecContext& ctxt) override;
    uint32_t LineCount() override { return 0; }
};
