// Selecting, choosing tools, the clipboard and undo. Every target is found before the command
// acts, so a handler that a message of the command runs cannot change what the command names.
// Text selections and text copies need field text, which is not built: those forms parse and fail
// when run with the command's error for a target it cannot act on.
#include "syntax/clipboard_statements.h"

#include <new>
#include <vector>

#include "controls/button.h"
#include "controls/field.h"
#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/clipboard_commands.h"
#include "library/selection_commands.h"
#include "objects/object.h"
#include "objects/object_target.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"
#include "syntax/statement_targets.h"

namespace {

// Parses and runs the script statements that select, choose a tool, copy and cut, and runs paste
// and undo. Parse turns the words after the command into target chunks, flags and an optional
// expression kept on the statement; Exec reads that state later, so a null m_targets means "select
// empty" for select and the current selection for copy and cut. Exec resolves the chunks to
// objects or text ranges and hands them to the ZRInterface and ZRPasteboard functions, which do
// the work. The local helpers that look for a word put the script point back when it does not
// match, which lets Parse try one optional word after another.
constexpr uint16_t kParseErrorSelectNothing = 364;
constexpr uint16_t kParseErrorSelectTargets = 366;
constexpr uint16_t kParseErrorChooseNothing = 33;
constexpr uint16_t kParseErrorChooseTool = 32;
constexpr uint16_t kParseErrorCopyDestination = 63;
constexpr ZRScriptErrorCode kErrorSelectTarget = 524;
// Raised for two cases: selecting text of an object that is neither field nor button, and copying
// or cutting a text chunk of anything but a field.
constexpr ZRScriptErrorCode kErrorNotFieldOrButton = 65;
constexpr ZRScriptErrorCode kErrorChooseTool = 60;
constexpr ZRScriptErrorCode kErrorCopyTarget = 126;
// Raised when a text chunk shares the target list of a copy or cut with another target, whether
// that other one is an object or text.
constexpr ZRScriptErrorCode kErrorMixedTargets = 640;
constexpr ZRScriptErrorCode kErrorCopyTextTarget = 641;
// "text" among the sort words.
constexpr uint32_t kSortWordText = 7;

// The objects of a list of chunks, in order; false with the error raised (missingError for a
// chunk naming no object) or the status set when memory runs out.
bool ResolveTargets(ZRExecContext& ctxt, ZRChunk* targets, ZRScriptErrorCode missingError,
                    std::vector<ZRObjectTarget>& objects)
{
    for (ZRChunk* target = targets; target != nullptr; target = target->GetNext()) {
        ZRObjectTarget object;
        // A chunk that evaluates without failing but yields no object counts as missing too, so
        // callers may use GetObject() on the results without a null test.
        if (!target->GetObjectAndPart(ctxt, object, true) || object.GetObject() == nullptr) {
            ctxt.ThrowError(missingError);
            return false;
        }
        // The exception ends here and becomes an error status; callers just return on false and
        // must not raise an error of their own.
        try {
            objects.push_back(std::move(object));
        } catch (const std::bad_alloc&) {
            ctxt.SetStatus(kZRExecStatusError);
            return false;
        }
    }
    return true;
}

// Peeks one token and restores the point whatever it was, so the caller's next read sees that same
// token. The end of the script counts as the end of a line.
bool AtEndOfLine(ZRScriptPoint& sp)
{
    ZRScriptPoint start(sp);
    ZRScriptSymbol symbol;
    const ZRParseStatus next = ZRScriptPointNext(sp, &symbol);
    sp.Assign(start);
    return next == kZRParseEndOfLine || next == kZRParseEndOfScript;
}

// The next token is a plain word of the table with the token type (any code); it is read then.
bool SkipWordOfType(ZRScriptPoint& sp, ZRKeywordTableId table, ZRTokenType type, const ZRKeywordRow** row)
{
    ZRScriptPoint start(sp);
    ZRScriptSymbol symbol;
    // A quoted token is refused even when its text matches a keyword, so a string literal is left
    // for the expression parser. The lookup may have touched row before the type test fails, so
    // callers read row only after true.
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal && symbol != kZRScriptSymbolQuote &&
        sp.LookupKeyword(table, row) == kZRParseNormal && (*row)->type == type)
        return true;
    sp.Assign(start);
    return false;
}

bool SkipPlainWord(ZRScriptPoint& sp, const char* word)
{
    ZRScriptPoint start(sp);
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal && symbol != kZRScriptSymbolQuote && sp.TokenIs(word))
        return true;
    sp.Assign(start);
    return false;
}

bool IsFieldOrButton(const ZRObject* object)
{
    return object != nullptr &&
           (object->GetType() == kZRObjectTypeField || object->GetType() == kZRObjectTypeButton);
}

}  // namespace

// --- select

ZRSelectStatement::~ZRSelectStatement()
{
    ZRChunkListDelete(&m_targets);
}

ZRParseStatus ZRSelectStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // An optional "the" is dropped before the end-of-line test, so "select the" with nothing after
    // it fails like a bare "select".
    SkipPlainWord(sp, "the");
    if (AtEndOfLine(sp))
        return ZRScriptPointFail(sp, kParseErrorSelectNothing);
    // Returning here leaves m_targets null, which is how Exec recognises this form.
    if (SkipPlainWord(sp, "empty"))
        return kZRParseNormal;
    const ZRKeywordRow* row;
    // The optional words are taken in a fixed order: preposition, "text", "of", then the targets.
    // In "select before text of field 1" each step takes one word and the target list starts at
    // "field 1"; in "select field 1" none match and the list starts at the same place.
    if (SkipWordOfType(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, &row))
        m_preposition = row->code;
    m_text = ZRScriptPointSkipWord(sp, kZRKeywordTableSort, kZRTokenTypeOption, kSortWordText);
    ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0);
    if (ZRStatementParseTargetList(sp, &m_targets, false) != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseErrorSelectTargets);
    return kZRParseNormal;
}

void ZRSelectStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    if (m_targets == nullptr) {
        ZRInterfaceExecSelectEmpty(ctxt);
        return;
    }
    // Without a preposition, "text" asks for the whole text of the target, so the chunk is left
    // unevaluated and SelectText marks it itself.
    if (m_text && m_preposition == kNoPreposition) {
        SelectText(ctxt, nullptr);
        return;
    }
    // A list of several targets is resolved completely before the selection changes: if the third
    // chunk names no object, the first two are not selected either.
    if (!m_text && m_targets->GetNext() != nullptr) {
        std::vector<ZRObjectTarget> objects;
        if (!ResolveTargets(ctxt, m_targets, kErrorSelectTarget, objects))
            return;
        ZRInterfaceExecSelectObjects(ctxt, objects.data(), uint32_t(objects.size()));
        return;
    }
    // For a single target, only evaluation tells an object from a piece of text, since the
    // resulting kind is kZRChunkTermNone when no text chunk was named. That result is passed on to
    // SelectText, because evaluating the chunk again could run script expressions twice.
    ZRObjectChunkTarget target;
    if (!m_targets->EvalObjectChunk(ctxt, false, false, target) || target.object.GetObject() == nullptr) {
        ctxt.ThrowError(kErrorSelectTarget);
        return;
    }
    // "before" and "after" mean a place in the text even when a whole field is named, so "select
    // after field 1" goes to SelectText rather than selecting the field as an object.
    if (target.kind != kZRChunkTermNone || m_preposition == kZRChunkPrepositionBefore ||
        m_preposition == kZRChunkPrepositionAfter) {
        SelectText(ctxt, &target);
        return;
    }
    ZRInterfaceExecSelectObjects(ctxt, &target.object, 1);
}

// The text forms: a range of a field's text is selected; a button's text is its menu, of which
// an item is chosen. Anything else is 65. The target is evaluated once: a chunk already marked is
// passed in.
void ZRSelectStatement::SelectText(ZRExecContext& ctxt, ZRObjectChunkTarget* marked)
{
    ZRObjectChunkTarget evaluated;
    if (marked == nullptr) {
        if (!m_targets->EvalObjectChunk(ctxt, false, false, evaluated) || evaluated.object.GetObject() == nullptr) {
            ctxt.ThrowError(kErrorSelectTarget);
            return;
        }
        marked = &evaluated;
    }
    ZRObject* object = marked->object.GetObject();
    if (!IsFieldOrButton(object)) {
        ctxt.ThrowError(kErrorNotFieldOrButton);
        return;
    }
    if (auto* button = dynamic_cast<ZRButton*>(object)) {
        // The cast only gives the pointer a type; the type code test below must pass before the
        // value is used as a string. When no chunk was named, or the marked value is null or not a
        // string, the button's whole text is selected.
        auto* text = static_cast<ZRStringRef>(marked->text.text);
        if (marked->kind == kZRChunkTermNone || text == nullptr ||
            ZRValueGetTypeCode(text) != kZRValueTypeCodeString)
            ZRInterfaceExecSelectAllTextOfButton(ctxt, button);
        else
            ZRInterfaceExecSelectTextOfButton(ctxt, button, text, marked->text.start);
        return;
    }
    auto* field = dynamic_cast<ZRField*>(object);
    if (field == nullptr)
        return;
    // With no chunk the range runs from 0 to one less than the field's count for that part: a
    // count of 6 gives 0 to 5. A marked chunk replaces both ends.
    uint32_t start = 0, end = field->CountTextLength(marked->object.part) - 1;
    if (marked->kind != kZRChunkTermNone)
        start = marked->text.start, end = marked->text.finish;
    // A preposition collapses the range to an empty one at one of its ends. For a chunk marked 4
    // to 9, "before" gives 4 to 4 and "after" gives 9 to 9.
    if (m_preposition == kZRChunkPrepositionBefore)
        end = start;
    else if (m_preposition == kZRChunkPrepositionAfter)
        start = end;
    ZRInterfaceExecSelectTextOfField(ctxt, field, start, end);
}

// --- choose

ZRChooseStatement::~ZRChooseStatement()
{
    delete m_name;
}

ZRParseStatus ZRChooseStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    SkipPlainWord(sp, "the");
    if (AtEndOfLine(sp))
        return ZRScriptPointFail(sp, kParseErrorChooseNothing);
    const ZRKeywordRow* row;
    // The tool table is tried before the expression, so an unquoted tool word sets m_tool and
    // leaves m_name null, while a quoted name falls through and is evaluated when the statement
    // runs.
    if (SkipWordOfType(sp, kZRKeywordTableTools, kZRTokenTypeTool, &row)) {
        // Later tool words name the same tool ("round rect", "regular polygon").
        m_tool = row->code;
        while (SkipWordOfType(sp, kZRKeywordTableTools, kZRTokenTypeTool, &row)) {
        }
    } else if (sp.ParseExpression(false, true, &m_name) != kZRParseNormal) {
        return ZRScriptPointFail(sp, kParseErrorChooseTool);
    }
    // The closing word is optional and the result of the skip is ignored, so an error raised while
    // reading it shows up only through the pending-error test below.
    ZRScriptPointSkipToken(sp, kZRKeywordTableTools, kZRTokenTypeEnd, 0);
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

void ZRChooseStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    ZRAutoRef<ZRStringRef> name;
    // When a tool word was parsed m_name is null and kZREmptyString is used in its place; the
    // command receives both the name and m_tool.
    if (!ctxt.EvalOptionalExprAsString(m_name, kZREmptyString, kErrorChooseTool, name.Out()))
        return;
    ZRInterfaceExecChoose(ctxt, name.Get(), m_tool);
}

// --- copy, cut

ZRCopyStatement::~ZRCopyStatement()
{
    ZRChunkListDelete(&m_targets);
    delete m_destination;
}

ZRParseStatus ZRCopyStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (AtEndOfLine(sp))
        return kZRParseNormal;
    // "to" is looked for first because it can follow the command directly; otherwise it is looked
    // for again after the target list, where its absence ends a plain copy or cut.
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0)) {
        if (ZRStatementParseTargetList(sp, &m_targets, false) != kZRParseNormal)
            return kZRParseError;
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0))
            return kZRParseNormal;
    }
    if ((m_destination = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, kParseErrorCopyDestination);
    return kZRParseNormal;
}

void ZRCopyStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    if (m_targets == nullptr) {
        if (IsCut())
            ZRPasteboardExecCutSelection(ctxt);
        else
            ZRPasteboardExecCopySelection(ctxt);
        return;
    }
    if (!m_targets->HasTextChunkTerms()) {
        CopyObjects(ctxt);
        return;
    }
    if (m_targets->GetNext() != nullptr) {
        ctxt.ThrowError(kErrorMixedTargets);
        return;
    }
    ZRObjectChunkTarget target;
    if (!m_targets->EvalObjectChunk(ctxt, false, false, target) || target.object.GetObject() == nullptr) {
        ctxt.ThrowError(kErrorCopyTextTarget);
        return;
    }
    // Unlike select, copying text does not accept a button: only a field gets past this test.
    if (target.object.GetObject()->GetType() != kZRObjectTypeField) {
        ctxt.ThrowError(kErrorNotFieldOrButton);
        return;
    }
    ZRPasteboardExecCopyTextChunk(ctxt, target.object.GetObject(), target.object.part, target.text.start,
                                  target.text.finish, IsCut());
}

void ZRCopyStatement::CopyObjects(ZRExecContext& ctxt)
{
    // This pass over the list finishes before any chunk is evaluated, so a text chunk late in the
    // list raises the error before any target has been resolved.
    for (ZRChunk* target = m_targets; target != nullptr; target = target->GetNext()) {
        if (target->HasTextChunkTerms()) {
            ctxt.ThrowError(kErrorMixedTargets);
            return;
        }
    }
    std::vector<ZRObjectTarget> objects;
    if (!ResolveTargets(ctxt, m_targets, kErrorCopyTarget, objects))
        return;
    const uint32_t count = uint32_t(objects.size());
    if (m_destination == nullptr) {
        if (IsCut())
            ZRPasteboardExecCutObjects(ctxt, objects.data(), count);
        else
            ZRPasteboardExecCopyObjects(ctxt, objects.data(), count);
        return;
    }
    // The destination is resolved after the sources but before anything moves, so a destination
    // that names no object leaves the sources where they were, even for a cut.
    ZRObjectTarget destination;
    if (!m_destination->GetObjectAndPart(ctxt, destination, true) || destination.GetObject() == nullptr) {
        ctxt.ThrowError(kErrorCopyTarget);
        return;
    }
    // Both calls take the resolved array for the length of the call; the vector and its targets
    // are released when this method returns.
    if (IsCut())
        ZRInterfaceExecCutObjectsToContainer(ctxt, objects.data(), count, destination.GetObject());
    else
        ZRInterfaceExecCopyObjectsToContainer(ctxt, objects.data(), count, destination.GetObject());
}

// --- paste, undo

void ZRPasteStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    // Paste has no operands here: the command gets only the context.
    ZRPasteboardExecPaste(ctxt);
}

void ZRUndoStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    // Undo likewise passes nothing but the context, so what gets undone is decided entirely by the
    // command.
    ZRInterfaceExecUndo(ctxt);
}
