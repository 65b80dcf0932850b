// Try, throw, local and constant.
#include "syntax/try_statements.h"

#include <optional>
#include <string>

#include "exec/debugger.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/handler_list.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"
#include "syntax/control_structures.h"
#include "syntax/expression.h"
#include "syntax/expression_parser.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorThrowValue = 419;
constexpr uint16_t kErrorTryStatement = 425;
constexpr uint16_t kErrorTryRead = 426;
constexpr uint16_t kErrorTryNotStatement = 427;
constexpr uint16_t kErrorTryEnd = 428;
constexpr uint16_t kErrorTryCatch = 219;
constexpr uint16_t kErrorConstantValue = 56;
constexpr uint16_t kErrorConstantNoValue = 57;
constexpr uint16_t kErrorLocalValue = 218;
constexpr uint16_t kErrorDeclarationName = 219;
constexpr uint16_t kErrorDeclarationExists = 220;
constexpr uint16_t kErrorDeclarationEnd = 399;
constexpr uint16_t kErrorGlobalName = 148;
constexpr uint16_t kErrorGlobalExists = 555;
// Execution errors.
constexpr ZRScriptErrorCode kErrorThrow = 592;
constexpr ZRScriptErrorCode kErrorRethrow = 603;

ZRParseStatus Fail(ZRScriptPoint& sp, uint16_t code)
{
    return ZRScriptPointThrowParseError(sp, code);
}

// The current token, which must name something the script may declare: an identifier that is
// neither a keyword of the factor table nor a constant.
bool TokenIsDeclarableName(ZRScriptPoint& sp, ZRScriptSymbol symbol)
{
    if (symbol != kZRScriptSymbolIdentifier)
        return false;
    const ZRKeywordRow* row = nullptr;
    if (sp.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal)
        return false;
    ZRExpression* constant = nullptr;
    if (sp.FindConstant(&constant) == kZRParseNormal) {
        delete constant;
        return false;
    }
    return true;
}

// Whether the handler already declares name: as a constant, or as a formal or local.
bool HandlerDeclares(ZRScriptHandler* handler, ZRNameRef name, bool asConstant)
{
    if (asConstant) {
        for (uint32_t index = 0; index < handler->GetConstantCount(); index++) {
            if (ZRNameIsEqualToCaseless(handler->GetConstant(index).name, name))
                return true;
        }
        return false;
    }
    return handler->DeclaresVariable(name);
}

// A script local: one given a value is set to it on every parse; one without keeps its variable,
// and value, over a new parse while variables are preserved.
ZRParseStatus DeclareScriptLocal(ZRScriptHandlerList& list, ZRNameRef name, ZRValueRef value)
{
    ZRVarRef* reference = nullptr;
    const ZRParseStatus declared = list.NewScriptLocal(name, value, &reference, value != kZRNull);
    delete reference;
    return declared;
}

// Whether the name is a variable of the handler (a formal or local) or, outside handlers, a
// script local.
bool IsVariableThere(ZRScriptHandler* handler, ZRScriptHandlerList* list, ZRNameRef name)
{
    if (handler != nullptr)
        return HandlerDeclares(handler, name, false);
    for (ZRVariable* local = list != nullptr ? list->GetFirstScriptLocal() : nullptr; local != nullptr;
         local = local->GetNext())
        if (ZRNameIsEqualToCaseless(local->GetName(), name))
            return true;
    return false;
}

}  // namespace

// --- try

ZRTryStatement::~ZRTryStatement()
{
    ZRStatementListDelete(m_try);
    ZRStatementListDelete(m_catch);
    ZRStatementListDelete(m_finally);
    delete m_catchVariable;
}

uint32_t ZRTryStatement::LineCount()
{
    return ZRStatementListLineCount(m_try) + ZRStatementListLineCount(m_catch) +
           ZRStatementListLineCount(m_finally);
}

ZRParseStatus ZRTryStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (sp.SkipRestOfLine() != kZRParseNormal)
        return Fail(sp, kErrorTryEnd);
    ZRStatementListBuilder tryList{&m_try};
    ZRStatementListBuilder catchList{&m_catch};
    ZRStatementListBuilder finallyList{&m_finally};
    ZRStatementListBuilder* list = &tryList;
    bool caught = false;
    for (;;) {
        ZRScriptSymbol symbol;
        ZRParseStatus status = ZRScriptPointNext(sp, &symbol);
        if (status == kZRParseError)
            return Fail(sp, kErrorTryRead);
        if (status == kZRParseEndOfScript)
            return kZRParseNormal;
        if (status == kZRParseEndOfLine) {
            if (sp.SkipToEndOfLine() != kZRParseNormal)
                return kZRParseNormal;
            continue;
        }
        const ZRKeywordRow* word = nullptr;
        ZRStatement* statement = nullptr;
        status = ZRStatementParseAtToken(sp, symbol, &word, &statement);
        if (status == kZRParseNormal) {
            list->Append(statement);
            continue;
        }
        if (status != kZRParseNoMatch)
            return Fail(sp, kErrorTryStatement);
        if (word == nullptr)
            return Fail(sp, kErrorTryNotStatement);
        switch (word->type) {
        case kZRTokenTypeCatch: {
            if (caught || ZRScriptPointNext(sp, &symbol) != kZRParseNormal || !TokenIsDeclarableName(sp, symbol))
                return Fail(sp, kErrorTryCatch);
            ZRNameRef name = nullptr;
            if (!ZRScriptPointGetTokenName(sp, &name) ||
                sp.FindOrDeclareVariable(name, kZREmptyString, &m_catchVariable) != kZRParseNormal)
                return Fail(sp, kErrorTryCatch);
            caught = true;
            list = &catchList;
            break;
        }
        case kZRTokenTypeFinally:
            list = &finallyList;
            break;
        case kZRTokenTypeEnd:
            if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || !sp.TokenIs("try"))
                return Fail(sp, kErrorTryEnd);
            return kZRParseNormal;
        default:
            return Fail(sp, kErrorTryStatement);
        }
    }
}

ZRExecStatus ZRTryStatement::RunList(ZRExecContext& ctxt, ZRStatement* first)
{
    for (ZRStatement* statement = first; statement != nullptr; statement = statement->m_next) {
        if (ZRDebugIsActive()) {
            ctxt.DebugAtLine(statement->m_line, statement->m_column);
            if (ZRexittotop)
                return kZRExecStatusNormal;
        }
        ctxt.SetLineAndColumn(statement->m_line, statement->m_column);
        statement->Exec(ctxt);
        ZRExecStatus status = ctxt.GetStatus();
        ctxt.SetStatus(kZRExecStatusNormal);
        if (ZRdeferredwork != 0)
            ZRProcessDeferredWork(kZRDeferredWorkAll);
        if (status != kZRExecStatusNormal)
            return status;
        if (ZRexittotop)
            return kZRExecStatusNormal;
    }
    return kZRExecStatusNormal;
}

ZRExecStatus ZRTryStatement::Finish(ZRExecContext& ctxt, ZRExecStatus status)
{
    // A returned value waits in the result while the finally list runs, where any call would
    // replace it: it is kept aside and put back.
    ZRAutoRef<ZRValueRef> returned;
    const uint32_t returnedMode = ZRresultmode;
    if (status == kZRExecStatusReturn && m_finally != nullptr && ZRresult != nullptr &&
        !ZRresult->CopyValueRef(returned.Out()))
        ZRErrorReset();
    // A rethrown error waits in the error list likewise, which a try among the finally
    // statements (or in a handler they call) would clear.
    std::optional<ZRErrorListSnapshot> rethrown;
    ZRObjectHandle errorObject;  // which clearing the list forgets
    if (status == kZRExecStatusError && m_finally != nullptr) {
        rethrown.emplace();
        errorObject = ZRerrorobject;
    }
    ZRExecStatus finally = RunList(ctxt, m_finally);
    if (finally == kZRExecStatusError)
        return kZRExecStatusError;
    if (finally != kZRExecStatusNormal) {
        ZRErrorListClear(&ZRexecerrors);
        return kZRExecStatusNormal;
    }
    if (rethrown) {
        rethrown->Restore();
        ZRerrorobject = errorObject;
    }
    if (returned.Get() != nullptr) {
        if (!ZRresult->StoreAtPath(ZRKeyPath(), false, returned.Get()))
            ZRErrorReset();
        ZRresultmode = returnedMode;
    }
    return status;
}

void ZRTryStatement::Exec(ZRExecContext& ctxt)
{
    ZRtrydepth++;
    ZRExecStatus result;
    ZRExecStatus status = RunList(ctxt, m_try);
    if (ZRexittotop) {
        result = kZRExecStatusNormal;
    } else if (status == kZRExecStatusError) {
        if (m_catchVariable != nullptr) {
            ZRAutoRef<ZRStringRef> text;
            // A variable first used as a plain word holds the error from now on, not its name.
            m_catchVariable->ClearUnsetMarker(ctxt);
            if (ZRexecerrors.CopyText(text.Out()))
                m_catchVariable->Set(ctxt, ZRValueRef(text.Get()), kZRPutInto);
        }
        ZRErrorListClear(&ZRexecerrors);
        ZRErrorListClear(&ZRparseerrors);
        status = RunList(ctxt, m_catch);
        if (ZRexittotop) {
            result = kZRExecStatusNormal;
        } else if (status == kZRExecStatusError) {
            result = kZRExecStatusError;  // the error lines stay, the rest of the try is not run
        } else if (status == kZRExecStatusPass) {
            // Rethrow: the catch variable's text becomes the error again.
            if (m_catchVariable != nullptr) {
                ZRStringRef text = nullptr;
                if (ctxt.EvalExprAsString(m_catchVariable, kErrorRethrow, &text)) {
                    ZRexecerrors.SetText(text, false);
                    ZRValueRelease(text);
                }
                ctxt.SetStatus(kZRExecStatusNormal);
            }
            ZRexecerrors.AddAtPosition(kErrorRethrow, m_line, m_column);
            // A flow word in the finally list drops the rethrown error as it drops any other.
            result = Finish(ctxt, kZRExecStatusError);
        } else if (status == kZRExecStatusNormal) {
            ZRErrorListClear(&ZRexecerrors);
            result = Finish(ctxt, kZRExecStatusNormal);
        } else {
            result = Finish(ctxt, status);
        }
    } else if (status == kZRExecStatusNormal) {
        ZRErrorListClear(&ZRexecerrors);
        result = Finish(ctxt, kZRExecStatusNormal);
    } else {
        result = Finish(ctxt, status);
    }
    if (ZRexittotop)
        result = kZRExecStatusNormal;
    ZRtrydepth--;
    ctxt.SetStatus(result);
}

// --- throw

ZRThrowStatement::~ZRThrowStatement()
{
    delete m_value;
}

ZRParseStatus ZRThrowStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (sp.ParseExpression(false, true, &m_value) != kZRParseNormal)
        return Fail(sp, kErrorThrowValue);
    return kZRParseNormal;
}

void ZRThrowStatement::Exec(ZRExecContext& ctxt)
{
    ZRStringRef text = nullptr;
    if (!ctxt.EvalExprAsString(m_value, kErrorThrow, &text))
        return;
    ctxt.ThrowUserError(text);
    ZRValueRelease(text);
}

// --- local and constant

ZRParseStatus ZRConstantStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptHandler* handler = sp.GetHandler();
    for (;;) {
        ZRScriptSymbol symbol;
        if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || !TokenIsDeclarableName(sp, symbol))
            return Fail(sp, kErrorDeclarationName);
        ZRNameRef borrowed = nullptr;
        if (!ZRScriptPointGetTokenName(sp, &borrowed))
            return kZRParseError;
        ZRAutoRef<ZRNameRef> name(ZRRetain(borrowed));
        bool isIt = sp.TokenIs("it");
        // A second script local of a name would never be seen: lookups stop at the first.
        const bool exists = handler != nullptr
                                ? HandlerDeclares(handler, name.Get(), m_isConstant != 0)
                                : !m_isConstant && IsVariableThere(nullptr, sp.GetHandlerList(), name.Get());
        if (!isIt && exists)
            return Fail(sp, kErrorDeclarationExists);

        ZRAutoRef<ZRValueRef> value;
        ZRParseStatus status = ZRScriptPointNext(sp, &symbol);
        if (status == kZRParseNormal && sp.TokenIs("=")) {
            const uint16_t valueError = m_isConstant ? kErrorConstantValue : kErrorLocalValue;
            if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
                return Fail(sp, valueError);
            const char16_t* sign = nullptr;
            if (symbol == kZRScriptSymbolMinus || sp.TokenIs("+")) {
                sign = symbol == kZRScriptSymbolMinus ? u"-" : u"";
                if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || symbol != kZRScriptSymbolNumber)
                    return Fail(sp, valueError);
            }
            if (ZRexplicitvariables && symbol != kZRScriptSymbolNumber && symbol != kZRScriptSymbolQuote &&
                !sp.IsLiteralConstant())
                return Fail(sp, valueError);
            std::u16string text(sign != nullptr ? sign : u"");
            text.append(sp.GetTokenChars(), sp.GetTokenLength());
            ZRStringRef string = nullptr;
            if (!ZRStringCreateWithChars(text.data(), uint32_t(text.size()), &string))
                return kZRParseError;
            value.Reset(ZRValueRef(string));
            status = ZRScriptPointNext(sp, &symbol);
        } else if (m_isConstant) {
            return Fail(sp, kErrorConstantNoValue);
        } else {
            value.Reset(ZRRetain(kZRNull));
        }

        ZRParseStatus declared;
        uint32_t index = 0;
        if (handler != nullptr && m_isConstant)
            declared = handler->AddConstant(name.Get(), value.Get());
        else if (handler != nullptr && isIt)
            declared = handler->DeclareIt(value.Get()) ? kZRParseNormal : kZRParseError;
        else if (handler != nullptr)
            declared = handler->DeclareLocal(name.Get(), value.Get(), &index) ? kZRParseNormal : kZRParseError;
        else if (sp.GetHandlerList() != nullptr && m_isConstant)
            declared = sp.GetHandlerList()->AddConstant(name.Get(), value.Get());
        else if (sp.GetHandlerList() != nullptr)
            declared = DeclareScriptLocal(*sp.GetHandlerList(), name.Get(), value.Get());
        else
            declared = kZRParseError;
        if (declared != kZRParseNormal)
            return Fail(sp, kErrorDeclarationName);

        if (status == kZRParseEndOfLine || status == kZRParseEndOfScript)
            return kZRParseNormal;
        if (status != kZRParseNormal || symbol != kZRScriptSymbolComma)
            return Fail(sp, kErrorDeclarationEnd);
    }
}

void ZRConstantStatement::Exec(ZRExecContext&)
{
}

// --- global

ZRParseStatus ZRGlobalStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptHandler* handler = sp.GetHandler();
    ZRScriptHandlerList* list = sp.GetHandlerList();
    for (;;) {
        ZRScriptSymbol symbol;
        if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || !TokenIsDeclarableName(sp, symbol))
            return Fail(sp, kErrorGlobalName);
        ZRNameRef name = nullptr;
        if (!ZRScriptPointGetTokenName(sp, &name))
            return kZRParseError;
        if (ZRexplicitvariables && IsVariableThere(handler, list, name))
            return Fail(sp, kErrorGlobalExists);
        bool declared = handler != nullptr ? handler->AddGlobal(name) : list != nullptr && list->AddGlobal(name);
        if (!declared)
            return ZRErrorIsPending() ? kZRParseError : Fail(sp, kErrorGlobalName);
        ZRParseStatus status = ZRScriptPointNext(sp, &symbol);
        if (status == kZRParseEndOfLine || status == kZRParseEndOfScript)
            return kZRParseNormal;
        if (status != kZRParseNormal || symbol != kZRScriptSymbolComma)
            return Fail(sp, kErrorDeclarationEnd);
    }
}

void ZRGlobalStatement::Exec(ZRExecContext&)
{
}
