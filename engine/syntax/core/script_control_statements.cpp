// The parse and run halves of do, debugdo, return, quit, wait, include, require and assert. Each
// statement evaluates its operands and hands them to one body of the script library.
#include "syntax/script_control_statements.h"

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/value.h"
#include "library/debugging.h"
#include "library/global_property_bodies.h"
#include "library/printing.h"
#include "library/runtime_commands.h"
#include "library/server_output.h"
#include "runtime/globals.h"
#include "syntax/expression.h"
#include "syntax/function_factory.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"
#include "widgets/widget.h"
#include "widgets/widget_commands.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorDoScript = 83;
constexpr uint16_t kErrorDoLanguage = 84;
constexpr uint16_t kErrorDoWidget = 481;
constexpr uint16_t kErrorReturnValue = 351;
constexpr uint16_t kErrorReturnForHandler = 573;
constexpr uint16_t kErrorReturnForWord = 574;
constexpr uint16_t kErrorWaitValue = 449;
constexpr uint16_t kErrorWaitNothing = 450;
constexpr uint16_t kErrorIncludeName = 514;
constexpr uint16_t kErrorAssert = 538;
// Execution errors.
constexpr ZRScriptErrorCode kErrorDoScriptEval = 163;
constexpr ZRScriptErrorCode kErrorDoLanguageEval = 164;
constexpr ZRScriptErrorCode kErrorReturnEval = 511;
constexpr ZRScriptErrorCode kErrorWaitDuration = 625;
constexpr ZRScriptErrorCode kErrorIncludeEval = 733;
constexpr ZRScriptErrorCode kErrorDoInBrowser = 702;
constexpr ZRScriptErrorCode kErrorDoInWidget = 881;

// Words.
constexpr uint32_t kPrepositionAs = 2;
// The codes in this group are not unique: 2 stands for a preposition, an option and a repeat form
// alike. A code has meaning only beside the table and token type it is looked up with, so every
// use must pass the matching pair.
constexpr uint32_t kOptionBrowser = 2;
constexpr uint32_t kOptionCaller = 18;
// The assert parser treats the codes from this one up to kOptionFailure as one unbroken range and
// turns them into assert kinds by subtraction.
constexpr uint32_t kOptionTrue = 28;
constexpr uint32_t kOptionFailure = 31;
constexpr uint32_t kOptionUrlResult = 43;
constexpr uint32_t kOptionError = 44;
constexpr uint32_t kOptionValue = 45;
// These four come from the repeat forms table, which return and wait also read for their "for" and
// "with". In a wait statement the code itself is stored as the form and switched on when it runs.
constexpr uint32_t kRepeatFor = 2;
constexpr uint32_t kRepeatUntil = 5;
constexpr uint32_t kRepeatWhile = 6;
constexpr uint32_t kRepeatWith = 7;
constexpr uint32_t kWaitMessages = 1;
constexpr uint32_t kChunkTermSecond = 12;

// The current token's row in the table when its type is type.
const ZRKeywordRow* Row(const ZRScriptPoint& sp, ZRKeywordTableId table, ZRTokenType type)
{
    // The lookup writes row only when it succeeds, so the status has to be tested before row->type
    // is read. The lookup refuses string literals and empty tokens, so a quoted word never counts
    // as a keyword, and neither does the token just after a backup.
    const ZRKeywordRow* row;
    return sp.LookupKeyword(table, &row) == kZRParseNormal && row->type == type ? row : nullptr;
}

}  // namespace

// --- do, debugdo

ZRDebugDoStatement::~ZRDebugDoStatement()
{
    // The three operands are owned here. Parse returns on an error without freeing what it has
    // already stored, and leaves that to this destructor; an operand that was not given is null,
    // which delete accepts.
    delete m_script;
    delete m_language;
    delete m_widget;
}

// "as" and "in" exclude each other, because the "as" branch returns before "in" is looked for.
// Each failed word test puts its token back, so the next test starts from the same token and a
// script with neither tail ends normally after its expression.
ZRParseStatus ZRDebugDoStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (sp.ParseExpression(false, true, &m_script) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorDoScript);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAs)) {
        if (sp.ParseExpression(false, true, &m_language) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorDoLanguage);
        return kZRParseNormal;
    }
    // A code of 0 matches any row of the given type, so the type alone decides here.
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeIn, 0))
        return kZRParseNormal;
    // The two fixed words are tried before the object chunk, so they are taken as destinations and
    // not handed to the chunk parser.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionBrowser))
        m_flags |= kFlagInBrowser;
    else if (ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionCaller))
        m_flags |= kFlagInCaller;
    else if ((m_widget = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, kErrorDoWidget);
    return kZRParseNormal;
}

// The script text is evaluated first, and a failure there ends the statement before the widget or
// language is touched. After that the order of the tests decides: a widget comes before the flags,
// and a language before the debug flag, so debugdo with a language runs the same body as do with
// one.
void ZRDebugDoStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> script;
    if (!ctxt.EvalExprAsString(m_script, kErrorDoScriptEval, script.Out()))
        return;
    if (m_widget != nullptr) {
        // The cast relies on the resolver having been asked for a widget. When it gives null
        // nothing is run, and no other branch is tried in its place.
        auto* widget = static_cast<ZRWidget*>(
            ZRStatementResolveObjectOfType(ctxt, m_widget, kZRObjectTypeWidget, kErrorDoInWidget, kErrorDoInWidget));
        if (widget != nullptr)
            ZRInterfaceExecDoInWidget(ctxt, script.Get(), widget);
    } else if (m_flags & kFlagInBrowser) {
        // No browser hook is installed by this build mode.
        ZRexecerrors.AddAtPosition(kErrorDoInBrowser, 0, 0);
        ctxt.SetStatus(kZRExecStatusError);
    } else if (m_language != nullptr) {
        ZRAutoRef<ZRStringRef> language;
        if (ctxt.EvalExprAsString(m_language, kErrorDoLanguageEval, language.Out()))
            ZRRuntimeExecDoAsAlternateLanguage(ctxt, script.Get(), language.Get(), m_line, m_column);
    } else if (m_flags & kFlagDebug) {
        ZRDebuggingExecDebugDo(ctxt, script.Get(), m_line, m_column);
    } else if (m_flags & kFlagInCaller) {
        ZRRuntimeExecDoInCaller(ctxt, script.Get(), m_line, m_column);
    } else {
        ZRRuntimeExecDo(ctxt, script.Get(), m_line, m_column);
    }
}

// --- return

ZRReturnStatement::~ZRReturnStatement()
{
    delete m_value;
    delete m_urlResult;
}

// The optional tail is either "for value", "for error" or "with" a URL result and its expression.
// The tail sets m_form, which Exec uses to choose between the quick path for numbers and the full
// return.
ZRParseStatus ZRReturnStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (sp.ParseExpression(false, true, &m_value) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorReturnValue);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatFor)) {
        if (ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionValue))
            m_form = kForValue;
        else if (ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionError))
            m_form = kForError;
        else
            return ZRScriptPointFail(sp, kErrorReturnForWord);
        // The "for" forms are accepted only inside a command or function handler. A script point
        // without a handler is refused as well, so the null test must come before the type is
        // asked for.
        ZRScriptHandler* handler = sp.GetHandler();
        if (handler == nullptr || (handler->GetType() != kZRScriptHandlerTypeCommand &&
                                   handler->GetType() != kZRScriptHandlerTypeFunction))
            return ZRScriptPointFail(sp, kErrorReturnForHandler);
    } else if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith)) {
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionUrlResult) ||
            sp.ParseExpression(false, true, &m_urlResult) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorReturnValue);
        m_form = kWithUrlResult;
    }
    // The shortcut applies when the whole expression is one plain variable reference, hence the
    // comparison with m_value itself. m_plainReference is a second pointer to the same node and
    // owns nothing; deleting it too would free the node twice.
    ZRVarRef* reference = m_value != nullptr ? m_value->GetVariableReference() : nullptr;
    if (m_form == kPlain && reference != nullptr && reference == m_value && reference->IsPlain())
        m_plainReference = reference;
    return kZRParseNormal;
}

namespace {

// A return past a plain number: the value (consumed) as a value of its own, the result's form and
// any URL result. Out of line, so that a return of a number keeps a small frame.
[[gnu::noinline]] void ReturnValue(ZRExecContext& ctxt, const ZRReturnStatement& statement, ZRExecValue& result)
{
    ZRAutoRef<ZRValueRef> value;
    if (!ctxt.ConvertExecValue(result, kZRExecValueTypeValueRef, value.Out())) {
        ZRExecValueRelease(result);
        ctxt.ThrowError(kErrorReturnEval);
        return;
    }
    if (statement.m_form == ZRReturnStatement::kWithUrlResult) {
        ZRAutoRef<ZRValueRef> urlResult;
        // The URL result is evaluated after the main value. If that fails, the function leaves
        // without setting the return status, so neither value is handed on.
        if (!ctxt.EvalExprAsValue(statement.m_urlResult, kErrorReturnEval, urlResult.Out()))
            return;
        ZRNetworkExecReturnWithUrlResult(ctxt, value.Get(), urlResult.Get());
    } else {
        ZRRuntimeExecReturn(ctxt, value.Get(), statement.m_form);
    }
    // The return status is set only when the body raised no error; setting it regardless would
    // overwrite the error status and hide the failure.
    if (!ctxt.HasError())
        ctxt.SetStatus(kZRExecStatusReturn);
}

}  // namespace

void ZRReturnStatement::Exec(ZRExecContext& ctxt)
{
    // A number goes to the caller unboxed: a plain variable's real read in place, else the value's.
    double real;
    // When the variable does not hold a real that can be read in place, this test fails without
    // effect and the ordinary evaluation below takes over.
    if (m_plainReference != nullptr && m_plainReference->PeekReal(&real)) {
        ZRExecContextSetResultToNumber(&ctxt, real);
        ctxt.SetStatus(kZRExecStatusReturn);
        return;
    }
    ZRExecValue result;
    if (!ctxt.EvalExpr(m_value, kErrorReturnEval, result))
        return;
    // The form is tested as well as the type: a number returned "for value", "for error" or with a
    // URL result still has to go through ReturnValue, which passes the form or the extra value on.
    if (m_form == kPlain && result.m_type == kZRExecValueTypeDouble) {
        ZRExecContextSetResultToNumber(&ctxt, result.m_double);
        ctxt.SetStatus(kZRExecStatusReturn);
        return;
    }
    ReturnValue(ctxt, *this, result);
}

// --- quit

ZRQuitStatement::~ZRQuitStatement()
{
    delete m_exitCode;
}

ZRParseStatus ZRQuitStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // What the failed parse read stays read, so an unparsable tail is dropped with the code.
    ++ZRsuppresserrors;
    if (sp.ParseExpression(false, true, &m_exitCode) != kZRParseNormal) {
        // The pointer is cleared after the delete because both Exec and the destructor use it. A
        // null code makes Exec quit with 0.
        delete m_exitCode;
        m_exitCode = nullptr;
        ZRErrorReset();
    }
    // Both outcomes of the parse reach this line. A return placed between the increment and this
    // decrement would leave errors suppressed for everything parsed later.
    --ZRsuppresserrors;
    return kZRParseNormal;
}

void ZRQuitStatement::Exec(ZRExecContext& ctxt)
{
    int32_t exitCode = 0;
    if (!ctxt.EvalOptionalExprAsInt(m_exitCode, 0, 0, &exitCode))
        return;
    ZRRuntimeExecQuit(ctxt, exitCode);
    // Nothing more of the running handlers may run once the engine is quitting.
    if (ZRquit)
        ZRexittotop = true;
}

// --- wait

ZRWaitStatement::~ZRWaitStatement()
{
    delete m_value;
}

// A missing form word means "for". With "wait 2 seconds" the first token is no form word, so it is
// put back, 2 becomes the value and the next word sets the unit; "wait 2" alone keeps ticks.
// "until" and "while" take a condition and no unit.
ZRParseStatus ZRWaitStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    // The reader has already added its own error, such as the one for an unclosed string, so the
    // status is passed on without adding a second.
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorWaitNothing);
    if (const ZRKeywordRow* row = Row(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption)) {
        m_form = row->code;
    } else {
        m_form = kRepeatFor;
        ZRScriptPointBackup(sp);
    }
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableWait, kZRTokenTypeOption, kWaitMessages)) {
        m_messages = true;
        return kZRParseNormal;
    }
    if (sp.ParseExpression(false, true, &m_value) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorWaitValue);
    if (m_form == kRepeatFor) {
        m_unit = kZRFunctionTicks;
        read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;
        // A unit is looked for, and a token put back, only if one was really read. At a line end
        // nothing was consumed as a token, and a backup there would step into the value already
        // parsed.
        if (read == kZRParseNormal) {
            const ZRKeywordRow* function = Row(sp, kZRKeywordTableFactors, kZRTokenTypeFunction);
            // The singular "second" is listed as a chunk term and not as a function, so it needs
            // its own lookup before it can mean seconds.
            const ZRKeywordRow* chunk = Row(sp, kZRKeywordTableFactors, kZRTokenTypeChunk);
            if (function != nullptr &&
                (function->code == kZRFunctionMilliseconds || function->code == kZRFunctionSeconds ||
                 function->code == kZRFunctionTicks))
                m_unit = function->code;
            else if (chunk != nullptr && chunk->code == kChunkTermSecond)
                m_unit = kZRFunctionSeconds;
            else
                ZRScriptPointBackup(sp);
        }
    }
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith)) {
        // The result is ignored on purpose of the grammar here: "with" alone already turns
        // messages on, and the word after it is consumed when it matches.
        ZRScriptPointSkipWord(sp, kZRKeywordTableWait, kZRTokenTypeOption, kWaitMessages);
        m_messages = true;
    }
    // The word tests above report any failure as a plain false, so an error left pending by them
    // would otherwise pass for a missing word.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

void ZRWaitStatement::Exec(ZRExecContext& ctxt)
{
    // Waiting for messages alone: the engine's default interval, ending at the first event.
    constexpr double kMessagesWaitSeconds = 60;
    // After a successful parse the value is null only for the form that waits for messages and
    // nothing else.
    if (m_value == nullptr) {
        ZRRuntimeExecWaitFor(ctxt, kMessagesWaitSeconds, 0, m_messages);
        return;
    }
    switch (m_form) {
    case kRepeatFor: {
        double duration = 0;
        if (ctxt.EvalExprAsDouble(m_value, kErrorWaitDuration, &duration))
            ZRRuntimeExecWaitFor(ctxt, duration, m_unit, m_messages);
        return;
    }
    case kRepeatUntil:
        // The condition is passed as an expression, not as a value, so that the body can evaluate
        // it while the wait goes on.
        ZRRuntimeExecWaitUntil(ctxt, m_value, m_messages);
        return;
    case kRepeatWhile:
        ZRRuntimeExecWaitWhile(ctxt, m_value, m_messages);
        return;
    default:
        return;
    }
}

// --- include, require

ZRIncludeStatement::~ZRIncludeStatement()
{
    delete m_fileName;
}

ZRParseStatus ZRIncludeStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (sp.ParseExpression(false, true, &m_fileName) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorIncludeName);
    return kZRParseNormal;
}

void ZRIncludeStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> fileName;
    if (ctxt.EvalExprAsString(m_fileName, kErrorIncludeEval, fileName.Out()))
        ZRServerExecInclude(ctxt, fileName.Get(), m_require);
}

// --- reset

ZRParseStatus ZRResetStatement::Parse(ZRScriptPoint& sp)
{
    constexpr uint16_t kErrorResetMissing = 33;
    constexpr uint16_t kErrorResetWord = 349;
    SetPosition(sp);
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorResetMissing);
    // "the" may be left out. A second token is read only when the first was "the", and the lookup
    // below then works on whichever token was read last.
    if (Row(sp, kZRKeywordTableFactors, kZRTokenTypeThe) != nullptr &&
        ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorResetMissing);
    const ZRKeywordRow* word = Row(sp, kZRKeywordTableReset, kZRTokenTypeOption);
    if (word == nullptr)
        return ZRScriptPointFail(sp, kErrorResetWord);
    m_what = word->code;
    return kZRParseNormal;
}

void ZRResetStatement::Exec(ZRExecContext& ctxt)
{
    constexpr uint32_t kCursors = 1, kPaint = 2, kPrinting = 3;
    ctxt.SetLineAndColumn(m_line, m_column);
    switch (m_what) {
    case kCursors:
        ZRInterfaceExecResetCursors(ctxt);
        return;
    case kPaint:
        ZRInterfaceExecResetPaint(ctxt);
        return;
    case kPrinting:
        ZRPrintingExecResetPrinting(ctxt);
        return;
    default:
        // Any other word of the reset table ends up here with its code, so a new row in that table
        // needs its own case above unless it names a template property.
        ZRInterfaceExecResetTemplate(ctxt, m_what);
        return;
    }
}

// --- assert

ZRAssertStatement::~ZRAssertStatement()
{
    delete m_condition;
}

ZRParseStatus ZRAssertStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // This copy allows a return to the exact start of the operands, line and column included. A
    // backup would not do, since it steps back over one token and a failed condition may have read
    // many.
    ZRScriptPoint beforeKind(sp);
    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    const ZRKeywordRow* row = read == kZRParseNormal ? Row(sp, kZRKeywordTableOptions, kZRTokenTypeOption) : nullptr;
    // The kind is the distance from kOptionTrue: code 28 gives kZRAssertTrue itself and code 31
    // the kind three places after it. A word outside the range belongs to the condition, so the
    // point is put back.
    if (row != nullptr && row->code >= kOptionTrue && row->code <= kOptionFailure)
        m_kind = row->code - kOptionTrue + kZRAssertTrue;
    else
        sp = beforeKind;
    if (sp.ParseExpression(false, true, &m_condition) == kZRParseNormal)
        return kZRParseNormal;
    delete m_condition;
    m_condition = nullptr;
    // A second attempt makes sense only if a kind word was taken off the front. A pending error
    // ends the parse too, as reading again would not cure it.
    if (m_kind == kZRAssertPlain || ZRErrorIsPending())
        return ZRScriptPointFail(sp, kErrorAssert);
    // The word was the start of the condition ("assert true").
    ZRErrorListClear(&ZRparseerrors);
    sp = beforeKind;
    m_kind = kZRAssertPlain;
    if (sp.ParseExpression(false, true, &m_condition) == kZRParseNormal)
        return kZRParseNormal;
    return ZRScriptPointFail(sp, kErrorAssert);
}

void ZRAssertStatement::Exec(ZRExecContext& ctxt)
{
    bool value = false;
    const bool evaluated = ctxt.EvalExprAsBool(m_condition, 0, &value);
    // A condition that cannot be evaluated does not stop the script here. The status goes back to
    // normal and the assert body learns of it through evaluated, with value still false.
    if (!evaluated)
        ctxt.SetStatus(kZRExecStatusNormal);
    ZRDebuggingExecAssert(ctxt, m_kind, evaluated, value);
}
