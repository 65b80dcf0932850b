// The "convert" command's grammar of date-form words and its store back into the container.
#include "syntax/convert_statement.h"

#include <new>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "library/date_time.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/statement_targets.h"

namespace {

// Parse errors.
constexpr uint16_t kParseErrorFormAnd = 58;
constexpr uint16_t kParseErrorOperand = 59;
constexpr uint16_t kParseErrorNoForm = 60;
constexpr uint16_t kParseErrorNotAForm = 61;
constexpr uint16_t kParseErrorNoTo = 62;

// Execution errors.
constexpr ZRScriptErrorCode kErrorConvertText = 122;
constexpr ZRScriptErrorCode kErrorConvertStore = 123;

constexpr uint32_t kOperatorAnd = 25;

// Date-form words.
constexpr int32_t kWordTime = 7;
constexpr int32_t kWordDate = 11;

bool IsAnd(const ZRScriptPoint& sp)
{
    const ZRKeywordRow* row = nullptr;
    return sp.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal &&
           row->type == kZRTokenTypeBinaryOperator && row->code == kOperatorAnd;
}

// A list of date-form words into a first and second form: adjectives, a language ("english",
// "system") and "date" or "time" make one form; "seconds" and "dateitems" stand alone; "and"
// joins two forms.
ZRParseStatus ParseForms(ZRScriptPoint& sp, int32_t* first, int32_t* second)
{
    *first = *second = 0;
    int32_t language = 0;
    bool expectWord = true;
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kParseErrorNoForm);
    for (;;) {
        if (IsAnd(sp))
            return ZRScriptPointThrowParseError(sp, kParseErrorFormAnd);  // a word was expected
        const ZRKeywordRow* row = nullptr;
        if (sp.LookupKeyword(kZRKeywordTableDateForms, &row) != kZRParseNormal) {
            if (expectWord)
                return ZRScriptPointThrowParseError(sp, kParseErrorNotAForm);
            ZRScriptPointBackup(sp);
            return kZRParseNormal;
        }
        const int32_t code = int32_t(row->code);
        if (code >= 1 && code <= 4) {
            (*first == 0 ? *first : *second) = code;
        } else if (code == kWordTime || code == kWordDate) {
            if (*first == 0)
                *first = code + language + 1;
            else if (*first <= 4)
                *first = code + *first + language;
            else
                *second = *second >= 1 && *second <= 4 ? code + *second + language : code + language + 1;
            expectWord = false;
        } else if (code == kZRDateFormEnglish || code == kZRDateFormSystem) {
            language = code;
        } else {
            *first = code;  // seconds or date items
            return kZRParseNormal;
        }
        const ZRParseStatus next = ZRScriptPointNext(sp, &symbol);
        if (next != kZRParseNormal) {
            if (expectWord)
                return ZRScriptPointThrowParseError(sp, kParseErrorNoForm);
            return kZRParseNormal;
        }
        if (IsAnd(sp)) {
            if (expectWord)
                return ZRScriptPointThrowParseError(sp, kParseErrorFormAnd);
            expectWord = true;
            if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
                return ZRScriptPointThrowParseError(sp, kParseErrorNoForm);
        } else if (!expectWord) {
            ZRScriptPointBackup(sp);
            return kZRParseNormal;
        }
    }
}

}  // namespace

ZRConvertStatement::~ZRConvertStatement()
{
    delete m_value;
    delete m_container;
}

ZRParseStatus ZRConvertStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ZRStatementParseContainerOrExpression(sp, &m_container, &m_value, false, true, kParseErrorOperand) !=
        kZRParseNormal)
        return kZRParseError;
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeFrom, 0) == kZRParseNormal &&
        ParseForms(sp, &m_from, &m_secondFrom) != kZRParseNormal)
        return kZRParseError;
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0) != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseErrorNoTo);
    if (ParseForms(sp, &m_to, &m_secondTo) != kZRParseNormal)
        return kZRParseError;
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

void ZRConvertStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    ZRAutoRef<ZRStringRef> text;
    if (m_container == nullptr) {
        if (ctxt.EvalExprAsString(m_value, kErrorConvertText, text.Out()))
            ZRDateTimeExecConvert(ctxt, text.Get(), m_from, m_secondFrom, m_to, m_secondTo);
        return;
    }
    // The container is found once, so that its terms and keys run once and the converted text
    // goes back where it was read.
    ZRStatementContainer container(m_container);
    ZRAutoRef<ZRValueRef> value;
    if (!container.Read(ctxt, kErrorConvertText, value.Out()))
        return;
    if (!ctxt.ConvertToString(value.Get(), text.Out())) {
        ctxt.ThrowError(kErrorConvertText);
        return;
    }
    ZRAutoRef<ZRStringRef> converted;
    bool isDate = false;
    if (!ZRDateTimeExecConvertText(ctxt, text.Get(), m_from, m_secondFrom, m_to, m_secondTo, converted.Out(),
                                   &isDate))
        return;
    // A container that holds no date keeps its value: storing back the text it was read as would
    // turn an array into empty and a number into its formatted text.
    if (isDate && !container.Store(ctxt, converted.Get()))
        ctxt.ThrowError(kErrorConvertStore, converted.Get());
}
