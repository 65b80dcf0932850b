// The "convert" command: a container's text, or a value's into "it", from one or two date forms
// (or any date) to one or two others.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;

class ZRConvertStatement : public ZRStatement {
public:
    ~ZRConvertStatement() override;
    // operand ["from" forms] "to" forms, where forms are date-form words joined by "and".
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_container = nullptr;
    ZRExpression* m_value = nullptr;  // when the operand is no container
    int32_t m_from = 0;
    int32_t m_secondFrom = 0;
    int32_t m_to = 0;
    int32_t m_secondTo = 0;
};
