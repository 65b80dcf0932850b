// edit [the] script of object [at position], and resolve image [id] name relative to object.
#pragma once

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;

class ZREditStatement : public ZRStatement {
public:
    ~ZREditStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_object = nullptr;
    ZRExpression* m_position = nullptr;
};

class ZRResolveStatement : public ZRStatement {
public:
    ~ZRResolveStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_object = nullptr;
    ZRExpression* m_image = nullptr;
    bool m_byId = false;
};
