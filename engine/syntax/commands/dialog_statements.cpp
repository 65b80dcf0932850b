// The parse and run halves of answer and ask. The statements evaluate their operands and hand
// them to the dialogs library, which runs the dialog stacks and reports into "it" and the result.
#include "syntax/dialog_statements.h"

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/string_search.h"
#include "library/dialogs.h"
#include "library/printing.h"
#include "objects/color.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "system/system.h"

namespace {

constexpr uint16_t kErrorAnswerPage = 11;
constexpr uint16_t kErrorAnswerOperand = 12;
constexpr uint16_t kErrorTitle = 13;
constexpr uint16_t kErrorAskPrompt = 19;
constexpr uint16_t kErrorAskOperand = 20;
// Execution errors are numbered apart from the parse errors above: 20 is kErrorAskOperand while
// parsing and kErrorChooserOperand while running.
constexpr ZRScriptErrorCode kErrorPath = 1;
constexpr ZRScriptErrorCode kErrorChooserOperand = 20;
constexpr ZRScriptErrorCode kErrorNotifyOperand = 21;
constexpr ZRScriptErrorCode kErrorTitleValue = 22;
constexpr ZRScriptErrorCode kErrorAskValue = 29;

constexpr uint32_t kWordWith = 7;       // repeat-forms table
constexpr uint32_t kCommandFilter = 41;  // commands table
constexpr uint32_t kCommandType = 125;
constexpr uint32_t kWordOf = 8;  // factors table
constexpr uint32_t kOperatorAnd = 25;
constexpr uint32_t kOperatorOr = 26;
constexpr uint32_t kPrepositionAs = 2;

bool SkipWith(ZRScriptPoint& sp)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kWordWith);
}

// The dialog kind constants double as codes of the kinds table. That table also holds clause words
// such as "titled", "sheet" and "hint", so this helper serves for those too.
bool SkipKindWord(ZRScriptPoint& sp, uint32_t kind)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableDialogKinds, kZRTokenTypeOption, kind);
}

bool SkipCommandWord(ZRScriptPoint& sp, uint32_t code)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableCommands, kZRTokenTypeCommand, code);
}

bool SkipOperator(ZRScriptPoint& sp, uint32_t code)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeBinaryOperator, code);
}

// Whether "with" and then "filter" or "type" come next; reads nothing.
bool WithFilterOrTypeFollows(const ZRScriptPoint& sp)
{
    // Works on a copy, so even a matched "with" is still unread in sp and the caller has to skip
    // it again.
    ZRScriptPoint ahead(sp);
    return SkipWith(ahead) && (SkipCommandWord(ahead, kCommandFilter) || SkipCommandWord(ahead, kCommandType));
}

// The kind word when one comes next: its code, else the point stays and the kind is plain.
uint32_t ParseKind(ZRScriptPoint& sp)
{
    // Kept so that the first token can be given back when it is not a kind word but the start of
    // the prompt.
    const ZRScriptPoint start(sp);
    ZRScriptSymbol symbol;
    const ZRKeywordRow* row;
    // A quoted token is never looked up, so answer "file" shows the text file, while answer file
    // opens the chooser. The code returned can also be that of a clause word, so callers need a
    // default branch.
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal && symbol != kZRScriptSymbolQuote &&
        sp.LookupKeyword(kZRKeywordTableDialogKinds, &row) == kZRParseNormal)
        return row->code;
    sp.Assign(start);
    return kZRDialogKindPlain;
}

// The two flags are always opposite. Single factors are for list items, where a following "or" or
// "and" must stay unread as the separator; other operands are full expressions.
ZRParseStatus ParseOperand(ZRScriptPoint& sp, bool singleFactor, ZRExpression** out, uint16_t error)
{
    if (sp.ParseExpression(singleFactor, !singleFactor, out) != kZRParseNormal)
        return ZRScriptPointFail(sp, error);
    return kZRParseNormal;
}

ZRParseStatus ParseIntoList(ZRScriptPoint& sp, ZRExpressionList& list, uint16_t error)
{
    ZRExpression* item = nullptr;
    const ZRParseStatus status = ParseOperand(sp, true, &item, error);
    // Appended before the status is looked at, so that the list owns whatever the parser left in
    // item even on failure. The entry may then be null.
    list.emplace_back(item);
    return status;
}

// Type factors after "with type", as long as "or" and "type" or "types" follow.
ZRParseStatus ParseTypes(ZRScriptPoint& sp, ZRExpressionList& types, uint16_t error)
{
    for (;;) {
        if (ParseIntoList(sp, types, error) != kZRParseNormal)
            return kZRParseError;
        // The separator is read on a copy and taken over only when the whole pair matches. In
        // "with type a or type b" the loop continues; an "or" followed by another word stays
        // unread for whoever parses next.
        ZRScriptPoint ahead(sp);
        if (!SkipOperator(ahead, kOperatorOr) ||
            !(SkipCommandWord(ahead, kCommandType) || SkipKindWord(ahead, kZRDialogKindTypes)))
            return kZRParseNormal;
        sp.Assign(ahead);
    }
}

// The clauses that close both statements: ["titled" title] ["as" "sheet"].
ZRParseStatus ParseTitleAndSheet(ZRScriptPoint& sp, ZRExpression** title, bool* sheet)
{
    // Both clauses are optional, but the order is fixed, and once "as" has been read "sheet" must
    // follow.
    if (SkipKindWord(sp, kZRDialogKindTitled) && ParseOperand(sp, false, title, kErrorTitle) != kZRParseNormal)
        return kZRParseError;
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAs)) {
        if (!SkipKindWord(sp, kZRDialogKindSheet))
            return ZRScriptPointFail(sp, kErrorAnswerOperand);
        *sheet = true;
    }
    // The word helpers answer only true or false, so an error raised inside one would look like a
    // clause that was not written. This check turns such a pending error into a failed parse.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

// Evaluates each expression of the list as nullable text.
bool EvalList(ZRExecContext& ctxt, const ZRExpressionList& list, ZRScriptErrorCode error,
              std::vector<ZRAutoRef<ZRStringRef>>& texts, std::vector<ZRStringRef>& values)
{
    // texts owns the strings and values holds the bare references in the form the library takes.
    // The caller must keep texts alive for as long as it uses values. Entries can be null.
    texts.resize(list.size());
    values.resize(list.size());
    for (size_t index = 0; index < list.size(); index++) {
        if (!ctxt.EvalOptionalExprAsNullableString(list[index].get(), error, texts[index].Out()))
            return false;
        values[index] = texts[index].Get();
    }
    return true;
}

// An initial path written with "/" is made absolute; error 1 when it cannot be.
bool ResolveInitialPath(ZRExecContext& ctxt, ZRAutoRef<ZRStringRef>& path)
{
    uint32_t slash;
    // No path, or one without a slash, passes unchanged: "notes.txt" stays as it is, while
    // "docs/notes.txt" goes to the resolver.
    if (path.Get() == nullptr ||
        !ZRStringFirstIndexOfChar(path.Get(), '/', 0, kZRStringOptionExact, &slash))
        return true;
    ZRAutoRef<ZRStringRef> resolved;
    if (!ZRSystemResolvePath(path.Get(), resolved.Out())) {
        // The error left by the failed system call is dropped first, so that the script sees error
        // 1 with the path as written. The callers take the value returned here as their signal to
        // stop.
        ZRErrorReset();
        return ctxt.ThrowError(kErrorPath, path.Get());
    }
    // Replaced only after success; on failure the caller's path keeps its original value.
    path = std::move(resolved);
    return true;
}

}  // namespace

// --- answer

ZRAnswerStatement::~ZRAnswerStatement()
{
    delete m_title;
    delete m_first;
    delete m_second;
    delete m_filter;
}

// Reads the kind word, then the operands that belong to that kind, then the title and sheet
// clauses common to them all. m_first, m_second, m_filter and m_list change meaning with the kind,
// so the Exec methods must read them the way this method filled them.
ZRParseStatus ZRAnswerStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    m_kind = ParseKind(sp);
    // "page" is only half of a kind: "setup" must follow, and the pair is stored as a kind of its
    // own, so Exec never meets the bare "page".
    if (m_kind == kZRDialogKindPage) {
        if (!SkipKindWord(sp, kZRDialogKindSetup))
            return ZRScriptPointFail(sp, kErrorAnswerPage);
        m_kind = kZRDialogKindPageSetup;
    }
    switch (m_kind) {
    case kZRDialogKindColor:
        // The colour has no prompt; its single operand is the initial colour, read only after
        // "with".
        if (SkipWith(sp) && ParseOperand(sp, false, &m_first, kErrorAnswerOperand) != kZRParseNormal)
            return kZRParseError;
        break;
    case kZRDialogKindEffect:
    case kZRDialogKindPrinter:
    case kZRDialogKindRecord:
    case kZRDialogKindPageSetup:
        break;
    case kZRDialogKindFile:
    case kZRDialogKindFiles:
        if (ParseFile(sp) != kZRParseNormal)
            return kZRParseError;
        break;
    case kZRDialogKindFolder:
        // The prompt is required and the initial path after "with" is optional.
        if (ParseOperand(sp, false, &m_first, kErrorAnswerOperand) != kZRParseNormal ||
            (SkipWith(sp) && ParseOperand(sp, false, &m_second, kErrorAnswerOperand) != kZRParseNormal))
            return kZRParseError;
        break;
    default:
        // Plain and worded notices arrive here. The operand is the prompt, and the list after
        // "with" holds the buttons.
        if (ParseOperand(sp, false, &m_first, kErrorAnswerOperand) != kZRParseNormal)
            return kZRParseError;
        if (SkipWith(sp)) {
            // Either separator continues the list, so "Yes" or "No" gives two buttons. This works
            // because each item is read as a single factor.
            do {
                if (ParseIntoList(sp, m_list, kErrorAnswerOperand) != kZRParseNormal)
                    return kZRParseError;
            } while (SkipOperator(sp, kOperatorOr) || SkipOperator(sp, kOperatorAnd));
        }
        break;
    }
    return ParseTitleAndSheet(sp, &m_title, &m_sheet);
}

// Reads the prompt, an optional initial path, and then a filter or a list of types. Both of the
// later clauses can begin with "with", so the order of the tests below matters.
ZRParseStatus ZRAnswerStatement::ParseFile(ZRScriptPoint& sp)
{
    if (ParseOperand(sp, false, &m_first, kErrorAnswerOperand) != kZRParseNormal)
        return kZRParseError;
    // Looks ahead first, because "with" may already introduce the filter or types. In answer file
    // "Pick" with "/tmp" with type "Text" the first "with" takes the path and the second is left
    // for the test below; without a path the only "with" is left there.
    if (!WithFilterOrTypeFollows(sp) && SkipWith(sp) &&
        ParseOperand(sp, false, &m_second, kErrorAnswerOperand) != kZRParseNormal)
        return kZRParseError;
    if (!SkipWith(sp)) {
        // Without a second "with" the form "of type" is still possible. Its operand is one
        // expression kept in m_filter, not in m_list, so it runs as a filter.
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOf, kWordOf))
            return kZRParseNormal;
        if (!SkipCommandWord(sp, kCommandType))
            return ZRScriptPointFail(sp, kErrorAnswerOperand);
        return ParseOperand(sp, false, &m_filter, kErrorAnswerOperand);
    }
    if (SkipCommandWord(sp, kCommandFilter))
        return ParseOperand(sp, false, &m_filter, kErrorAnswerOperand);
    if (SkipCommandWord(sp, kCommandType))
        return ParseTypes(sp, m_list, kErrorAnswerOperand);
    // "with" has been read by now, so a word other than "filter" or "type" is an error; a second
    // plain "with" operand ends here.
    return ZRScriptPointFail(sp, kErrorAnswerOperand);
}

void ZRAnswerStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> title;
    // Evaluated before the kind is looked at, so a bad title stops even the kinds whose library
    // call takes no title, such as effect and record. A missing title becomes the empty string.
    if (!ctxt.EvalOptionalExprAsString(m_title, kZREmptyString, kErrorTitleValue, title.Out()))
        return;
    switch (m_kind) {
    case kZRDialogKindColor: {
        ZRColor storage;
        // The evaluator is given the address of this pointer and a null default, so the pointer
        // may no longer refer to storage afterwards. storage has to live until the dialog call is
        // over.
        ZRColor* color = &storage;
        if (ctxt.EvalOptionalExprAsColor(m_first, nullptr, kErrorChooserOperand, &color))
            ZRDialogsExecAnswerColor(ctxt, color, title.Get(), m_sheet);
        return;
    }
    case kZRDialogKindEffect:
        return ZRDialogsExecAnswerEffect(ctxt);
    case kZRDialogKindPrinter:
        return ZRPrintingExecAnswerPrinter(ctxt, m_sheet);
    case kZRDialogKindRecord:
        return ZRDialogsExecAnswerRecord(ctxt);
    case kZRDialogKindPageSetup:
        return ZRPrintingExecAnswerPageSetup(ctxt, m_sheet);
    case kZRDialogKindFile:
    case kZRDialogKindFiles:
        return ExecFile(ctxt, title.Get());
    case kZRDialogKindFolder:
        return ExecFolder(ctxt, title.Get());
    default:
        return ExecNotify(ctxt, title.Get());
    }
}

void ZRAnswerStatement::ExecFile(ZRExecContext& ctxt, ZRStringRef title)
{
    ZRAutoRef<ZRStringRef> prompt, initial, filter;
    // The path is resolved last, once all three operands have been evaluated, so an operand error
    // is reported before error 1 for the path.
    if (!ctxt.EvalOptionalExprAsString(m_first, kZREmptyString, kErrorChooserOperand, prompt.Out()) ||
        !ctxt.EvalOptionalExprAsNullableString(m_second, kErrorChooserOperand, initial.Out()) ||
        !ctxt.EvalOptionalExprAsString(m_filter, kZREmptyString, kErrorChooserOperand, filter.Out()) ||
        !ResolveInitialPath(ctxt, initial))
        return;
    // Must stay in scope until the dialog call returns, because types only borrows the strings
    // held here.
    std::vector<ZRAutoRef<ZRStringRef>> texts;
    std::vector<ZRStringRef> types;
    if (!EvalList(ctxt, m_list, kErrorChooserOperand, texts, types))
        return;
    const bool multiple = m_kind == kZRDialogKindFiles;
    // Types and filter are separate library calls. With no types the filter call is made even if
    // no filter was written; the filter is then the empty string.
    if (!types.empty())
        ZRDialogsExecAnswerFileWithTypes(ctxt, multiple, prompt.Get(), initial.Get(), types.data(),
                                         uint32_t(types.size()), title, m_sheet);
    else
        ZRDialogsExecAnswerFileWithFilter(ctxt, multiple, prompt.Get(), initial.Get(), filter.Get(), title, m_sheet);
}

void ZRAnswerStatement::ExecFolder(ZRExecContext& ctxt, ZRStringRef title)
{
    ZRAutoRef<ZRStringRef> prompt, initial;
    if (ctxt.EvalOptionalExprAsNullableString(m_first, kErrorChooserOperand, prompt.Out()) &&
        ctxt.EvalOptionalExprAsNullableString(m_second, kErrorChooserOperand, initial.Out()) &&
        ResolveInitialPath(ctxt, initial))
        ZRDialogsExecAnswerFolder(ctxt, false, prompt.Get(), initial.Get(), title, m_sheet);
}

void ZRAnswerStatement::ExecNotify(ZRExecContext& ctxt, ZRStringRef title)
{
    ZRAutoRef<ZRStringRef> prompt;
    std::vector<ZRAutoRef<ZRStringRef>> texts;
    std::vector<ZRStringRef> buttons;
    // An empty button list is passed on with a count of 0. m_kind goes along so that one call
    // serves each kind of notice.
    if (ctxt.EvalOptionalExprAsNullableString(m_first, kErrorNotifyOperand, prompt.Out()) &&
        EvalList(ctxt, m_list, kErrorNotifyOperand, texts, buttons))
        ZRDialogsExecAnswer(ctxt, m_kind, prompt.Get(), buttons.data(), uint32_t(buttons.size()), title, m_sheet);
}

// --- ask

ZRAskStatement::~ZRAskStatement()
{
    // Only the bare pointers are deleted; the expressions in m_types are released by the list
    // itself.
    delete m_title;
    delete m_prompt;
    delete m_second;
    delete m_filter;
}

ZRParseStatus ZRAskStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // Saved before the kind word is read, so that the default branch can give the word back to the
    // prompt.
    const ZRScriptPoint start(sp);
    m_kind = ParseKind(sp);
    ZRParseStatus status;
    switch (m_kind) {
    case kZRDialogKindFile:
        status = ParseFile(sp);
        break;
    case kZRDialogKindPassword:
        // "clear" counts only directly after "password" and replaces the kind, which is how Exec
        // tells the two password forms apart.
        if (SkipKindWord(sp, kZRDialogKindClear))
            m_kind = kZRDialogKindClear;
        status = ParseText(sp);
        break;
    case kZRDialogKindPlain:
    case kZRDialogKindError:
    case kZRDialogKindInformation:
    case kZRDialogKindQuestion:
    case kZRDialogKindWarning:
        status = ParseText(sp);
        break;
    default:
        // Another kind word is the prompt's first word: "ask color of the sky".
        sp.Assign(start);
        // Runs as a question, whereas a prompt that starts with no word from the kinds table keeps
        // the plain kind.
        m_kind = kZRDialogKindQuestion;
        status = ParseText(sp);
        break;
    }
    if (status != kZRParseNormal)
        return kZRParseError;
    return ParseTitleAndSheet(sp, &m_title, &m_sheet);
}

// Follows the file clauses of answer, but knows no "of type" form and reports a bad prompt with a
// code of its own.
ZRParseStatus ZRAskStatement::ParseFile(ZRScriptPoint& sp)
{
    if (ParseOperand(sp, false, &m_prompt, kErrorAskPrompt) != kZRParseNormal)
        return kZRParseError;
    // Only a "with" that is not followed by "filter" or "type" introduces the initial path;
    // otherwise it stays unread for the next test.
    if (!WithFilterOrTypeFollows(sp) && SkipWith(sp) &&
        ParseOperand(sp, false, &m_second, kErrorAskOperand) != kZRParseNormal)
        return kZRParseError;
    if (!SkipWith(sp))
        return kZRParseNormal;
    if (SkipCommandWord(sp, kCommandFilter))
        return ParseOperand(sp, false, &m_filter, kErrorAskOperand);
    if (SkipCommandWord(sp, kCommandType))
        return ParseTypes(sp, m_types, kErrorAskOperand);
    return ZRScriptPointFail(sp, kErrorAskOperand);
}

ZRParseStatus ZRAskStatement::ParseText(ZRScriptPoint& sp)
{
    if (ParseOperand(sp, false, &m_prompt, kErrorAskPrompt) != kZRParseNormal)
        return kZRParseError;
    if (!SkipWith(sp))
        return kZRParseNormal;
    // m_second holds either the initial answer or the hint, and this flag tells the library which.
    // In ask "Name?" with hint "Full name" it is true and the text is the hint.
    m_hint = SkipKindWord(sp, kZRDialogKindHint);
    return ParseOperand(sp, false, &m_second, kErrorAskOperand);
}

void ZRAskStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> title;
    // Unlike in answer, a missing title stays null here and is passed on as null.
    if (!ctxt.EvalOptionalExprAsNullableString(m_title, kErrorTitleValue, title.Out()))
        return;
    if (m_kind == kZRDialogKindFile)
        return ExecFile(ctxt, title.Get());
    ZRAutoRef<ZRStringRef> prompt, answer;
    if (!ctxt.EvalOptionalExprAsNullableString(m_prompt, kErrorAskValue, prompt.Out()) ||
        !ctxt.EvalOptionalExprAsNullableString(m_second, kErrorAskValue, answer.Out()))
        return;
    // Both password kinds share one call and differ only in its flag; the remaining kinds are
    // passed on by code.
    if (m_kind == kZRDialogKindClear || m_kind == kZRDialogKindPassword)
        ZRDialogsExecAskPassword(ctxt, m_kind == kZRDialogKindClear, prompt.Get(), answer.Get(), m_hint, title.Get(),
                                 m_sheet);
    else
        ZRDialogsExecAsk(ctxt, m_kind, prompt.Get(), answer.Get(), m_hint, title.Get(), m_sheet);
}

// The operands are evaluated as nullable, so parts that were not written reach the library as
// null, where answer passes empty strings for the prompt and filter.
void ZRAskStatement::ExecFile(ZRExecContext& ctxt, ZRStringRef title)
{
    ZRAutoRef<ZRStringRef> prompt, initial, filter;
    if (!ctxt.EvalOptionalExprAsNullableString(m_prompt, kErrorChooserOperand, prompt.Out()) ||
        !ctxt.EvalOptionalExprAsNullableString(m_second, kErrorChooserOperand, initial.Out()) ||
        !ctxt.EvalOptionalExprAsNullableString(m_filter, kErrorChooserOperand, filter.Out()) ||
        !ResolveInitialPath(ctxt, initial))
        return;
    std::vector<ZRAutoRef<ZRStringRef>> texts;
    std::vector<ZRStringRef> types;
    if (!EvalList(ctxt, m_types, kErrorChooserOperand, texts, types))
        return;
    // Types win over a filter. The filter test looks at the parsed expression and not at its
    // value, so a written filter that evaluates to nothing still selects the filter call; the
    // plain call is for statements with neither clause.
    if (!types.empty())
        ZRDialogsExecAskFileWithTypes(ctxt, prompt.Get(), initial.Get(), types.data(), uint32_t(types.size()), title,
                                      m_sheet);
    else if (m_filter != nullptr)
        ZRDialogsExecAskFileWithFilter(ctxt, prompt.Get(), initial.Get(), filter.Get(), title, m_sheet);
    else
        ZRDialogsExecAskFile(ctxt, prompt.Get(), initial.Get(), title, m_sheet);
}
