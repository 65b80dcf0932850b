// The parse and run halves of "combine", "split" and the set operations. The bodies are the
// script library's (library/arrays.h); these nodes read the operands, pick the body by the form
// and store the result.
#include "syntax/array_statements.h"

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/arrays.h"
#include "syntax/expression.h"
#include "syntax/expression_parser.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorVariable = 14;
constexpr uint16_t kErrorKeyword = 15;
// Also reported for the second operand of a set operation, so this code alone does not tell a bad
// delimiter from a bad array expression.
constexpr uint16_t kErrorDelimiter = 16;
constexpr uint16_t kErrorAsSet = 523;
constexpr uint16_t kErrorSymmetric = 579;
constexpr uint16_t kErrorRecursively = 580;
constexpr uint16_t kErrorNoDestination = 581;
// Execution errors.
constexpr ZRScriptErrorCode kErrorOperand = 23;

// Words.
constexpr uint32_t kRepeatWith = 7;
constexpr uint32_t kPrepositionAs = 2;
constexpr uint32_t kPrepositionInto = 7;
constexpr uint32_t kPrepositionBy = 13;
constexpr uint32_t kStartStopUsing = 8;  // "using", "library"
constexpr uint32_t kCommandSet = 111;
constexpr uint32_t kCommandDifference = 27;
constexpr uint32_t kOptionRecursively = 24;
constexpr uint32_t kOperatorAnd = 25;

// True when the word just read may become a new variable: no keyword of expressions, and no call
// of a function ("(" after it).
bool MayDeclare(ZRScriptPoint& sp)
{
    const ZRKeywordRow* row = nullptr;
    // Anything but a clear miss refuses the declaration, a failed lookup included.
    if (sp.LookupKeyword(kZRKeywordTableFactors, &row) != kZRParseNoMatch)
        return false;
    ZRScriptSymbol next;
    // Where the text alone settles it, the script point does not move: "total(" gives an open
    // parenthesis, so the name is not declared.
    if (ZRScriptPointPeekNextClass(sp, &next))
        return next != kZRScriptSymbolOpenParenthesis;
    // A token the text alone does not tell is read on a copy; any error it finds is reported when
    // the statement reads it.
    ZRScriptPoint after(sp);
    // The counter is raised and lowered in pairs, so this nests inside the suppression that
    // ZRDifferenceStatement::Parse already holds when it calls ReadVariable.
    ++ZRsuppresserrors;
    const ZRParseStatus read = ZRScriptPointNext(after, &next);
    --ZRsuppresserrors;
    // The end of the line, or a token that cannot be read, is no parenthesis and so allows the
    // declaration.
    return read != kZRParseNormal || next != kZRScriptSymbolOpenParenthesis;
}

// Reads an identifier naming a variable, with its keys. With declare, a name that is neither a
// variable, a constant nor a keyword becomes a new, empty variable where variables need no
// declaration, as a destination of put or sort does. NoMatch (backed up over the token) when there
// is no such variable; error when its keys fail.
ZRParseStatus ReadVariable(ZRScriptPoint& sp, bool declare, ZRVarRef** out)
{
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    // At the end of the line no token was taken, so NoMatch comes back without a backup.
    if (read != kZRParseNormal)
        return read == kZRParseError ? kZRParseError : kZRParseNoMatch;
    ZRNameRef name;
    if (symbol != kZRScriptSymbolIdentifier) {
        ZRScriptPointBackup(sp);
        return kZRParseNoMatch;
    }
    if (!ZRScriptPointGetTokenName(sp, &name))
        return kZRParseError;
    ZRParseStatus found = sp.FindVariable(name, out);
    // Declaring is the last resort: the name is not a known variable, declarations are not
    // compulsory, MayDeclare agrees and no constant has the name. Only the existence of the
    // constant matters, so its expression is deleted at once. A hit becomes NoMatch, since leaving
    // it Normal would send the code on to parse keys through a reference that was never filled.
    if (found == kZRParseNoMatch && declare && !ZRexplicitvariables && MayDeclare(sp)) {
        ZRExpression* constant = nullptr;
        found = sp.FindConstant(&constant);
        delete constant;
        if (found == kZRParseNoMatch)
            found = sp.FindOrDeclareVariable(name, kZREmptyString, out);
        else if (found == kZRParseNormal)
            found = kZRParseNoMatch;
    }
    // Only a miss is backed up over. After an error the point stays where reading stopped, so a
    // caller that wants to go on must restore its own copy.
    if (found == kZRParseNoMatch)
        ZRScriptPointBackup(sp);
    if (found != kZRParseNormal)
        return found;
    // The reference is already in *out when the keys fail, so the caller has to delete it on error
    // as well as on success.
    return (*out)->ParseKeys(sp);
}

bool SkipWith(ZRScriptPoint& sp)
{
    // The two words are interchangeable but live in different keyword tables, hence two lookups.
    return ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith) ||
           ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionBy);
}

}  // namespace

// --- combine and split

ZRCombineStatement::~ZRCombineStatement()
{
    // All three are deleted whatever form was parsed, so an operand the form does not use has to
    // be null.
    delete m_variable;
    delete m_delimiter;
    delete m_keyDelimiter;
}

// For 'combine a with "," and ":"' the comma becomes m_delimiter and the colon m_keyDelimiter. For
// "split a by column" the last word sets m_form to kColumn and no expression is read. Which of the
// two commands it is comes from m_flags, which parsing leaves alone.
ZRParseStatus ZRCombineStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ReadVariable(sp, true, &m_variable) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorVariable);
    if (!SkipWith(sp) && !ZRScriptPointSkipWord(sp, kZRKeywordTableStartStop, kZRTokenTypeOption, kStartStopUsing))
        return ZRScriptPointFail(sp, kErrorKeyword);

    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return ZRScriptPointFail(sp, kErrorDelimiter);
    // The form words are tried before any expression, so a variable named "item" cannot be given
    // as a bare delimiter. A quoted "item" is no identifier and stays an ordinary string.
    if (read == kZRParseNormal && symbol == kZRScriptSymbolIdentifier) {
        if (sp.TokenIs("row"))
            m_form = kRow;
        else if (sp.TokenIs("column"))
            m_form = kColumn;
        else if (sp.TokenIs("line"))
            m_form = kLine;
        else if (sp.TokenIs("item"))
            m_form = kItem;
    }
    if (m_form == kExpressions) {
        // The token belongs to the delimiter expression and is given back. At the end of the line
        // there is none to give back.
        if (read == kZRParseNormal)
            ZRScriptPointBackup(sp);
        if (sp.ParseExpression(true, false, &m_delimiter) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorDelimiter);
        if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeBinaryOperator, kOperatorAnd) &&
            sp.ParseExpression(true, false, &m_keyDelimiter) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorDelimiter);
    }
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAs)) {
        // A set takes a single delimiter, so "as set" after an "and" clause fails with the same
        // error as "as" without "set".
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableCommands, kZRTokenTypeCommand, kCommandSet) ||
            m_keyDelimiter != nullptr)
            return ZRScriptPointFail(sp, kErrorAsSet);
        // The flag is added to the form, which Exec recovers with the mask 0x0f. Form values must
        // fit in those four bits and the flag must stay outside them.
        m_form |= kFormAsSet;
    }
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

void ZRCombineStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    ZRAutoRef<ZRStringRef> delimiter, keyDelimiter;
    // The delimiters are settled before the variable is looked at, so a delimiter that fails ends
    // the statement with the variable unread.
    switch (m_form & 0x0f) {
    case kExpressions:
        if (!ctxt.EvalExprAsString(m_delimiter, kErrorOperand, delimiter.Out()) ||
            !ctxt.EvalOptionalExprAsNullableString(m_keyDelimiter, kErrorOperand, keyDelimiter.Out()))
            return;
        break;
    case kRow:
        // Reset takes over a reference. The context keeps its own, so the delimiter is retained
        // first; otherwise the auto ref would release a reference it never owned.
        delimiter.Reset(ZRRetain(ctxt.GetRowDelimiter()));
        break;
    case kColumn:
        // The column bodies read both delimiters from the context; "as set" splits at columns.
        delimiter.Reset(ZRRetain(ctxt.GetColumnDelimiter()));
        break;
    case kLine:
        delimiter.Reset(ZRRetain(ctxt.GetLineDelimiter()));
        break;
    case kItem:
        delimiter.Reset(ZRRetain(ctxt.GetItemDelimiter()));
        break;
    default:
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRContainer container;
    // One container serves both the read here and the store at the end, so the result goes back to
    // the place the operand came from.
    if (!m_variable->EvalContainer(ctxt, container)) {
        ctxt.ThrowError(kErrorOperand);
        return;
    }
    ZRAutoRef<ZRValueRef> value;
    if (!container.Eval(ctxt, value.Out())) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    const bool asSet = (m_form & kFormAsSet) != 0;
    ZRAutoRef<ZRValueRef> result;
    // "as set" is tested first in both branches, so the later comparisons of m_form with kRow and
    // kColumn never meet the added flag. The line and item forms use the general body with the
    // context's delimiter and no key delimiter.
    if ((m_flags & kFlagCombine) != 0) {
        ZRAutoRef<ZRArrayRef> array;
        if (!ctxt.ConvertToArray(value.Get(), array.Out(), false))
            return;
        ZRStringRef text = nullptr;
        if (asSet)
            ZRArraysExecCombineAsSet(ctxt, array.Get(), delimiter.Get(), &text);
        else if (m_form == kRow)
            ZRArraysExecCombineByRow(ctxt, array.Get(), &text);
        else if (m_form == kColumn)
            ZRArraysExecCombineByColumn(ctxt, array.Get(), &text);
        else
            ZRArraysExecCombine(ctxt, array.Get(), delimiter.Get(), keyDelimiter.Get(), &text);
        result.Reset(text);
    } else {
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.ConvertToString(value.Get(), text.Out()))
            return;
        ZRArrayRef array = nullptr;
        // Splitting by row has no body of its own: it goes to the general one with the row
        // delimiter.
        if (asSet)
            ZRArraysExecSplitAsSet(ctxt, text.Get(), delimiter.Get(), &array);
        else if (m_form == kColumn)
            ZRArraysExecSplitByColumn(ctxt, text.Get(), &array);
        else
            ZRArraysExecSplit(ctxt, text.Get(), delimiter.Get(), keyDelimiter.Get(), &array);
        result.Reset(array);
    }
    // After an error nothing is stored and the variable keeps its contents; the auto ref still
    // releases whatever the body produced.
    if (!ctxt.HasError())
        container.Set(ctxt, result.Get(), kZRPutInto);
}

// --- union, intersect, difference, symmetric difference

ZRDifferenceStatement::~ZRDifferenceStatement()
{
    delete m_first;
    delete m_destination;
    delete m_second;
}

// "union a with b" leaves a in m_destination and b in m_second, and the result replaces a. "union
// a with b into c" moves a to m_first, makes c the destination and sets m_into.
ZRParseStatus ZRDifferenceStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (m_operation == ZRSetOperation::kSymmetricDifference &&
        ZRScriptPointSkipToken(sp, kZRKeywordTableCommands, kZRTokenTypeCommand, kCommandDifference) ==
            kZRParseError)
        return ZRScriptPointFail(sp, kErrorSymmetric);

    // The first operand is a variable when it reads as one, else any expression.
    const ZRScriptPoint start(sp);
    // Failing to read a variable is no error yet, only the sign to try an expression, so messages
    // are held back and the point is restored from the copy.
    ++ZRsuppresserrors;
    const ZRParseStatus variable = ReadVariable(sp, true, &m_destination);
    --ZRsuppresserrors;
    if (variable != kZRParseNormal) {
        sp.Assign(start);
        // A reference whose keys failed may be left here. It must be nulled as well as deleted,
        // because a null m_destination later means that the result has nowhere to go.
        delete m_destination;
        m_destination = nullptr;
        if (sp.ParseExpression(false, false, &m_first) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorVariable);
    }
    if (!SkipWith(sp))
        return ZRScriptPointFail(sp, kErrorKeyword);
    if (sp.ParseExpression(true, false, &m_second) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorDelimiter);

    // The word changes the operation itself, so Exec needs no separate flag. Both kinds of
    // difference refuse it.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionRecursively)) {
        if (m_operation == ZRSetOperation::kUnion)
            m_operation = ZRSetOperation::kUnionRecursively;
        else if (m_operation == ZRSetOperation::kIntersect)
            m_operation = ZRSetOperation::kIntersectRecursively;
        else
            return ZRScriptPointFail(sp, kErrorRecursively);
    }
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionInto)) {
        // The reference is moved, not shared: clearing m_destination keeps the destructor from
        // deleting it twice and frees the slot for the variable after "into".
        if (m_destination != nullptr) {
            m_first = m_destination;
            m_destination = nullptr;
        }
        m_into = true;
        if (ReadVariable(sp, true, &m_destination) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorVariable);
    }
    // Reached with null when the first operand was an expression and no "into" followed.
    if (m_destination == nullptr)
        return ZRScriptPointFail(sp, kErrorNoDestination);
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

void ZRDifferenceStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    ZRAutoRef<ZRValueRef> second, first;
    // The second operand is evaluated before the first is read, so a change it makes to the first
    // operand's variable is seen by the operation.
    if (!ctxt.EvalExprAsValue(m_second, kErrorOperand, second.Out()))
        return;
    ZRContainer container;
    if (m_into) {
        if (!ctxt.EvalExprAsValue(m_first, kErrorOperand, first.Out()))
            return;
    } else {
        if (!m_destination->EvalContainer(ctxt, container)) {
            ctxt.ThrowError(kErrorOperand);
            return;
        }
        if (!container.Eval(ctxt, first.Out())) {
            ctxt.SetStatus(kZRExecStatusError);
            return;
        }
    }
    ZRAutoRef<ZRValueRef> result;
    switch (m_operation) {
    case ZRSetOperation::kUnion:
        ZRArraysExecUnion(ctxt, first.Get(), second.Get(), result.Out());
        break;
    case ZRSetOperation::kUnionRecursively:
        ZRArraysExecUnionRecursively(ctxt, first.Get(), second.Get(), result.Out());
        break;
    case ZRSetOperation::kIntersect:
        ZRArraysExecIntersect(ctxt, first.Get(), second.Get(), result.Out());
        break;
    case ZRSetOperation::kIntersectRecursively:
        ZRArraysExecIntersectRecursively(ctxt, first.Get(), second.Get(), result.Out());
        break;
    case ZRSetOperation::kDifference:
        ZRArraysExecDifference(ctxt, first.Get(), second.Get(), result.Out());
        break;
    case ZRSetOperation::kSymmetricDifference:
        ZRArraysExecSymmetricDifference(ctxt, first.Get(), second.Get(), result.Out());
        break;
    }
    if (ctxt.HasError())
        return;
    // With "into" the destination is not touched until the operation has succeeded, and its old
    // value is never read.
    if (m_into)
        m_destination->Set(ctxt, result.Get(), kZRPutInto);
    else
        container.Set(ctxt, result.Get(), kZRPutInto);
}
