// Script text at run time, seen from a running context: the value of a text as an expression and
// a text run as statements. A text is read against
// the context's object, handler list and handler, so the handler's variables are visible in it;
// errors of a "do" text are reported at the statement that asked for it, not inside the text.
#include <new>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/message_path.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "runtime/ui_context.h"
#include "syntax/handler_call.h"
#include "syntax/expression_parser.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/statement.h"
#include "syntax/statement_factory.h"

namespace {

// Reader over a text for the context, with the context's handler as the one being read.
bool InitReader(ZRScriptPoint& sp, ZRExecContext& ctxt, ZRStringRef text)
{
    if (!ZRScriptPointInitForObject(sp, ctxt.GetObject(), ctxt.GetHandlerList(), text))
        return false;
    sp.SetHandler(ctxt.GetHandler());
    sp.SetLineAndColumn(0, 0);
    return true;
}

// For the life of a text read and run in a context: the handler's statements reach the context's
// own call, also when the handler has called itself since ("do ... in caller" in a handler that
// recursed) and its latest call would be found otherwise.
class OwnCall {
public:
    explicit OwnCall(ZRExecContext& ctxt)
        : m_handler(ctxt.GetFrame() != nullptr ? ctxt.GetHandler() : nullptr),
          m_latest(m_handler != nullptr ? m_handler->ExchangeFrame(ctxt.GetFrame()) : nullptr)
    {
    }
    ~OwnCall()
    {
        if (m_handler != nullptr)
            m_handler->ExchangeFrame(m_latest);
    }
    OwnCall(const OwnCall&) = delete;
    OwnCall& operator=(const OwnCall&) = delete;

private:
    ZRScriptHandler* m_handler;
    ZRScriptHandlerSlots* m_latest;
};

// Parses one expression that must be the whole text. Null when it is not: the status is then 0,
// and only a failed parse has recorded an error (in the parse error list).
ZRExpression* ParseWholeExpression(ZRExecContext& ctxt, ZRStringRef text)
{
    ZRScriptPoint sp;
    ZRExpression* expression = nullptr;
    ZRScriptSymbol symbol;
    if (InitReader(sp, ctxt, text) && sp.ParseExpression(false, true, &expression) == kZRParseNormal &&
        ZRScriptPointNext(sp, &symbol) == kZRParseEndOfScript)
        return expression;
    delete expression;
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
    return nullptr;
}

// Parses the text statement by statement into a chain (*out, owned by the caller). False when the
// parse failed, with its error (161 when the reader stopped it) in the execution errors at line and
// column.
bool ParseStatements(ZRExecContext& ctxt, ZRStringRef text, uint16_t line, uint16_t column, ZRStatement** out)
{
    *out = nullptr;
    ZRScriptPoint sp;
    if (!InitReader(sp, ctxt, text)) {
        ZRErrorReset();
        return false;
    }
    sp.SetLineAndColumn(line, 1);
    // A text run this way never needs declarations.
    bool explicitVariables = ZRexplicitvariables;
    ZRexplicitvariables = false;
    ZRStatement* last = nullptr;
    ZRScriptErrorCode error = 0;
    ZRAutoRef<ZRValueRef> hint(ZRRetain<ZRValueRef>(text));
    bool parsed = false;
    for (;;) {
        ZRScriptSymbol symbol;
        ZRParseStatus status = ZRScriptPointNext(sp, &symbol);
        if (status == kZRParseEndOfScript) {
            parsed = true;
            break;
        }
        if (status == kZRParseEndOfLine) {
            if (sp.SkipToEndOfLine() == kZRParseNormal)
                continue;
            error = kZRScriptErrorDoSkipLine;
            break;
        }
        if (status != kZRParseNormal)
            break;  // the reader recorded its own error
        ZRStringRef token;
        if (!ZRScriptPointGetTokenString(sp, &token))
            break;
        if (symbol != kZRScriptSymbolIdentifier) {
            error = kZRScriptErrorDoNotAWord;
            hint.Reset(ZRRetain<ZRValueRef>(token));
            break;
        }
        ZRStatement* statement;
        const ZRKeywordRow* row;
        if (sp.LookupKeyword(kZRKeywordTableCommands, &row) == kZRParseNormal) {
            if (row->type != kZRTokenTypeCommand) {
                error = kZRScriptErrorDoNotACommand;
                hint.Reset(ZRRetain<ZRValueRef>(token));
                break;
            }
            statement = ZRStatementCreateWithCode(int16_t(row->code));
        } else {
            ZRNameRef word;
            if (!ZRScriptPointGetTokenName(sp, &word))
                break;
            statement = ZRCommandCallCreate(word);
        }
        if (statement == nullptr)
            break;
        if (last == nullptr)
            *out = statement;
        else
            last->m_next = statement;
        last = statement;
        if (statement->Parse(sp) != kZRParseNormal) {
            error = kZRScriptErrorDoParse;
            break;
        }
    }
    ZRexplicitvariables = explicitVariables;
    if (parsed)
        return true;
    // The reader's own errors stay in the parse list; the failure of the "do" itself is an
    // execution error, so that a try around it catches why.
    ZRErrorReset();
    ZRexecerrors.Add(error != 0 ? error : kZRScriptErrorDoParse, line, column, hint.Get());
    ZRStatementListDelete(*out);
    *out = nullptr;
    return false;
}

// A text that runs or evaluates itself recurses without any handler call, so it is measured here
// as a handler is: past the limit it fails instead of running out of stack.
bool RecursionLimitReached(ZRExecContext& ctxt, uint16_t line, uint16_t column)
{
    if (!ZRRecursionLimitExceeded())
        return false;
    ZRexecerrors.AddAtPosition(kZRErrorRecursionLimit, line, column);
    ctxt.SetStatus(kZRExecStatusError);
    return true;
}

}  // namespace

bool ZRExecContext::EvalExpressionText(ZRStringRef text, ZRValueRef* out)
{
    if (RecursionLimitReached(*this, 0, 0))
        return false;
    OwnCall call(*this);
    ZRExpression* expression = ParseWholeExpression(*this, text);
    if (expression == nullptr)
        return false;
    bool evaluated = EvalExprAsValue(expression, kZRScriptErrorValueEval, out);
    delete expression;
    return evaluated;
}

bool ZRExecContext::EvalExpressionTextAsExecValue(ZRStringRef text, ZRExecValue& out)
{
    if (RecursionLimitReached(*this, 0, 0))
        return false;
    OwnCall call(*this);
    ZRExpression* expression = ParseWholeExpression(*this, text);
    if (expression == nullptr)
        return false;
    bool evaluated = EvalExpr(expression, kZRScriptErrorValueEval, out);
    delete expression;
    return evaluated;
}

void ZRExecContext::DoScriptText(ZRStringRef text, uint16_t line, uint16_t column)
{
    if (RecursionLimitReached(*this, 0, 0))
        return;
    OwnCall call(*this);
    ZRStatement* statements;
    if (!ParseStatements(*this, text, line, column, &statements)) {
        SetStatus(kZRExecStatusError);
        return;
    }
    ZRExecContext run(*this);
    for (ZRStatement* statement = statements; statement != nullptr; statement = statement->m_next) {
        statement->Exec(run);
        if (run.GetStatus() == kZRExecStatusError) {
            ZRexecerrors.Add(kZRScriptErrorDoExecute, line, column, text);
            SetStatus(kZRExecStatusError);
            ZRStatementListDelete(statements);
            return;
        }
        // An exit, a pass or a return ends the text; the caller's status stays as it was.
        if (ZRexittotop || run.GetStatus() != kZRExecStatusNormal) {
            ZRStatementListDelete(statements);
            return;
        }
    }
    ZRStatementListDelete(statements);
    if (ZRscreen != nullptr && ZRscreen->AbortKeyPressed()) {
        ZRexecerrors.AddAtPosition(kZRScriptErrorDoAbort, line, column);
        SetStatus(kZRExecStatusError);
    }
}
