// "set [the] <property> to <value>": stores a value into a property through the property node.
#pragma once
#include "syntax/statement.h"

class ZRExpression;
class ZRProperty;

class ZRSetStatement : public ZRStatement {
public:
    ~ZRSetStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRProperty* m_property = nullptr;
    ZRExpression* m_value = nullptr;
};
