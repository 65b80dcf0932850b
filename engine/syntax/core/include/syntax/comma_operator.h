// The comma between operands where a comma list is allowed (inside parentheses, or where the
// caller asks for one): its value is the text of the left operand, ",", and the text of the right.
#pragma once
#include "syntax/expression.h"

class ZRCommaOperator : public ZRExpression {
public:
    ZRCommaOperator() { m_precedence = kZRPrecedenceConcat; }

    // Errors 118 (left operand) and 119 (right operand); 1 when memory runs out.
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};
