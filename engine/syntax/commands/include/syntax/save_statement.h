// save stack ["as" file] ["with" ("newest" "format" | "format" version)], compact stack and
// revert [stack].
#pragma once

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;

class ZRSaveStatement : public ZRStatement {
public:
    ~ZRSaveStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_stack = nullptr;
    ZRExpression* m_file = nullptr;
    ZRExpression* m_format = nullptr;
    bool m_newest = false;
};

class ZRCompactStatement : public ZRStatement {
public:
    ~ZRCompactStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_stack = nullptr;
};

class ZRRevertStatement : public ZRStatement {
public:
    ~ZRRevertStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_stack = nullptr;  // none: the top stack
};
