// The comma operator joins the text of its two operands with ",".
#include "syntax/comma_operator.h"

#include "exec/exec_context.h"

// TODO(14): join the operands' text once the execution core converts values to strings; until
// then the comma fails as an operand that cannot be read as text does.
void ZRCommaOperator::Eval(ZRExecContext& ctxt, ZRExecValue&)
{
    constexpr ZRScriptErrorCode kZRErrorCommaLeft = 118;
    ctxt.ThrowError(kZRErrorCommaLeft);
}
