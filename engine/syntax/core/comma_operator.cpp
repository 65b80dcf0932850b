// The comma operator joins the text of its two operands with ",".
#include "syntax/comma_operator.h"

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"

namespace {

// Evaluates the left operand before the right, each with its own error code, and leaves the output
// untouched if either fails.
constexpr ZRScriptErrorCode kZRErrorOutOfMemory = 1;
constexpr ZRScriptErrorCode kZRErrorCommaLeft = 118;
constexpr ZRScriptErrorCode kZRErrorCommaRight = 119;

}  // namespace

void ZRCommaOperator::Eval(ZRExecContext& ctxt, ZRExecValue& out)
{
    ZRAutoRef<ZRStringRef> left, right, joined;
    if (!ctxt.EvalExprAsString(m_left, kZRErrorCommaLeft, left.Out()) ||
        !ctxt.EvalExprAsString(m_right, kZRErrorCommaRight, right.Out()))
        return;
    if (!ZRStringCreateWithStringsAndSeparator(joined.Out(), u',', left.Get(), right.Get())) {
        // The library's pending error is cleared before the script error is raised in its place.
        ZRErrorReset();
        ctxt.ThrowError(kZRErrorOutOfMemory);
        return;
    }
    // Take hands the reference over to the output, so joined no longer releases it on return.
    out.m_stringRef = joined.Take();
    out.m_type = kZRExecValueTypeStringRef;
}
