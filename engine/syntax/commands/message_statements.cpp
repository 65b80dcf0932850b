// The parse and run halves of send, call and dispatch. A target after "to", "of" or "on" is an
// object chunk, which the chunk machinery reads (issue 31): until then such a statement does not
// parse, rather than send its message somewhere else.
#include "syntax/message_statements.h"

#include <memory>
#include <new>

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/script_handler.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "library/runtime_commands.h"
#include "syntax/expression.h"
#include "syntax/interpreter.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorMessage = 369;
constexpr uint16_t kErrorTarget = 371;
constexpr uint16_t kErrorDispatchMessage = 478;
constexpr uint16_t kErrorDispatchParameters = 479;
constexpr uint16_t kErrorDispatchTarget = 480;
// Execution errors.
constexpr ZRScriptErrorCode kErrorSendMessage = 529;
constexpr ZRScriptErrorCode kErrorDispatchName = 674;
constexpr ZRScriptErrorCode kErrorContainers = 1;

constexpr uint32_t kRepeatWith = 7;

bool SkipTargetWord(ZRScriptPoint& sp)
{
    return ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0) == kZRParseNormal ||
           ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0) == kZRParseNormal;
}

}  // namespace

// --- send, call

ZRCallStatement::~ZRCallStatement()
{
    delete m_message;
}

ZRParseStatus ZRCallStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (sp.ParseExpression(false, true, &m_message) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorMessage);
    // TODO(issue 31): the target chunk, then an optional delay; "send script"; the program form.
    if (SkipTargetWord(sp))
        return ZRScriptPointFail(sp, kErrorTarget);
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

void ZRCallStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> message;
    if (!ctxt.EvalExprAsString(m_message, kErrorSendMessage, message.Out()))
        return;
    ctxt.SetLineAndColumn(m_line, m_column);
    if (m_isSend)
        ZRRuntimeExecSend(ctxt, message.Get(), nullptr);
    else
        ZRRuntimeExecCall(ctxt, message.Get(), nullptr);
}

// --- dispatch

ZRDispatchStatement::~ZRDispatchStatement()
{
    delete m_message;
    ZRParameterListDelete(m_parameters);
}

ZRParseStatus ZRDispatchStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    const ZRKeywordRow* row;
    if (read == kZRParseNormal && sp.LookupKeyword(kZRKeywordTableHandlerTypes, &row) == kZRParseNormal &&
        row->type == kZRTokenTypeHandlerType &&
        (row->code == kZRScriptHandlerTypeCommand || row->code == kZRScriptHandlerTypeFunction))
        m_isFunction = row->code == kZRScriptHandlerTypeFunction;
    else if (read == kZRParseNormal)
        ZRScriptPointBackup(sp);
    if (sp.ParseExpression(false, true, &m_message) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorDispatchMessage);
    // TODO(issue 31): "to" and the target chunk.
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0) == kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorDispatchTarget);
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith) != kZRParseNormal)
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorDispatchParameters);
    ZRScriptPointBackup(sp);
    if (ZRStatementParseParameters(sp, &m_parameters) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorDispatchParameters);
    m_containerCount = ZRParameterListCountVarRefs(m_parameters);
    return kZRParseNormal;
}

void ZRDispatchStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRNameRef> message;
    if (!ctxt.EvalExprAsName(m_message, kErrorDispatchName, message.Out()))
        return;
    std::unique_ptr<ZRContainer[]> containers;
    if (m_containerCount > 0) {
        containers.reset(new (std::nothrow) ZRContainer[m_containerCount]);
        if (!containers) {
            ctxt.ThrowError(kErrorContainers);
            return;
        }
    }
    if (ZRExecContextBindParameters(ctxt, m_parameters, containers.get(), m_line, m_column, true) &&
        !ctxt.HasError()) {
        ctxt.SetLineAndColumn(m_line, m_column);
        ZRRuntimeExecDispatch(ctxt, m_isFunction ? kZRScriptHandlerTypeFunction : kZRScriptHandlerTypeCommand,
                              message.Get(), nullptr, m_parameters);
    }
    ZRParameterListClearValues(m_parameters);
}
