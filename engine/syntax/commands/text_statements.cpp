// The "replace", "filter" and "sort" commands over texts. Sorting cards and styled field text
// belongs to the card and field rooms; here a container is sorted as text.
#include "syntax/text_statements.h"

#include "controls/field.h"
#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/arrays.h"
#include "library/object_commands.h"
#include "library/sorting.h"
#include "objects/default_stack.h"
#include "objects/object_target.h"
#include "objects/stack.h"
#include "library/string_matching.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/statement_targets.h"

namespace {

// Parse errors.
constexpr uint16_t kParseErrorFilterSource = 127;
constexpr uint16_t kParseErrorFilterPattern = 128;
constexpr uint16_t kParseErrorFilterWord = 129;
constexpr uint16_t kParseErrorReplaceContainer = 340;
constexpr uint16_t kParseErrorReplaceOperand = 341;
constexpr uint16_t kParseErrorReplaceStyles = 570;
constexpr uint16_t kParseErrorSortKey = 383;
constexpr uint16_t kParseErrorSortContainer = 384;
constexpr uint16_t kParseErrorSortNothing = 385;

// Execution errors.
constexpr ZRScriptErrorCode kErrorFilterSource = 206;
constexpr ZRScriptErrorCode kErrorFilterPattern = 207;
constexpr ZRScriptErrorCode kErrorFilterStore = 208;
constexpr ZRScriptErrorCode kErrorReplacePattern = 498;
constexpr ZRScriptErrorCode kErrorReplaceWith = 499;
constexpr ZRScriptErrorCode kErrorReplaceContainer = 500;
constexpr ZRScriptErrorCode kErrorSortText = 550;
constexpr ZRScriptErrorCode kErrorSortTarget = 551;
constexpr ZRScriptErrorCode kErrorReplaceNotField = 884;

// Words.
constexpr uint32_t kOptionsWithout = 12;
// Optional noise word: filter skips it after the matching words and does not look at whether it
// was there.
constexpr uint32_t kOptionsPattern = 20;
constexpr uint32_t kOptionsRegex = 21;
constexpr uint32_t kOptionsWildcard = 22;
constexpr uint32_t kOptionsMatching = 23;
constexpr uint32_t kOptionsReplacing = 40;
constexpr uint32_t kOptionsPreserving = 41;
constexpr uint32_t kOptionsStyles = 42;
// Looked up in the mark table, not in the options table like the words above.
constexpr uint32_t kMarkWhere = 5;
constexpr uint32_t kUnaryNot = 2;
constexpr uint32_t kPrepositionInto = 7;
constexpr uint32_t kFunctionKeys = 103;

// Lines, items and elements are compared directly with the codes of plural chunk words in the
// factors table, so these values must stay equal to that table's.
constexpr uint32_t kUnitLines = 61;
constexpr uint32_t kUnitItems = 64;
constexpr uint32_t kUnitElements = 72;
// Not a chunk code read from the table: "keys" arrives as a function word with code 103, and
// filter's Parse translates it to this unit.
constexpr uint32_t kUnitKeys = 74;
// Means that sort has been given no unit word. Parse uses it to choose cards for a bare "sort by"
// and to refuse a sort that names nothing.
constexpr uint32_t kUnitNone = 60;
constexpr uint32_t kUnitCards = 46;
constexpr uint32_t kUnitMarkedCards = 47;

// Sort words (table 24).
constexpr uint32_t kSortIn = 1;
// These codes number the words of the sort table and are not units. Parse translates them, for
// example 3 for lines into kUnitLines, 61. The two directions, 12 and 13, are passed to the
// sorting calls as they are.
constexpr uint32_t kSortBy = 2;
constexpr uint32_t kSortLines = 3;
constexpr uint32_t kSortItems = 4;
constexpr uint32_t kSortMarked = 5;
constexpr uint32_t kSortCards = 6;
constexpr uint32_t kSortAscending = 12;
constexpr uint32_t kSortDescending = 13;

bool SkipOption(ZRScriptPoint& sp, uint32_t code)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, code);
}

// Reads the next word when it is written as text; the point stays put otherwise.
bool SkipText(ZRScriptPoint& sp, const char* text)
{
    // A copy of the whole point, because the read below moves sp even when the word turns out to
    // be another one.
    ZRScriptPoint here(sp);
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal && symbol == kZRScriptSymbolIdentifier && sp.TokenIs(text))
        return true;
    sp.Assign(here);
    return false;
}

// A destination chunk, or null with the parse error added.
ZRParseStatus ParseDestination(ZRScriptPoint& sp, ZRChunk** out, uint16_t error)
{
    *out = new (std::nothrow) ZRChunk(true);
    // On failure the chunk is left in *out and not deleted here. The callers pass their own
    // members, so the statement's destructor frees it.
    if (*out == nullptr || (*out)->Parse(sp, false) != kZRParseNormal)
        return ZRScriptPointFail(sp, error);
    return kZRParseNormal;
}

}  // namespace

// --- replace.

ZRReplaceStatement::~ZRReplaceStatement()
{
    delete m_container;
    delete m_replacement;
    delete m_pattern;
}

// Reads the pattern, the replacement, the container and then an optional style clause. Operands
// read before a failure stay in the members, where the destructor frees them.
ZRParseStatus ZRReplaceStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (sp.ParseExpression(false, true, &m_pattern) != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseErrorReplaceOperand);
    // The result is not checked, so the parse goes on whether or not the word was present. The
    // "in" below is treated the same way.
    SkipText(sp, "with");
    if (sp.ParseExpression(false, true, &m_replacement) != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseErrorReplaceOperand);
    ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeIn, 0);
    if (ParseDestination(sp, &m_container, kParseErrorReplaceContainer) != kZRParseNormal)
        return kZRParseError;
    // Mode 1 replaces styles and mode 2 preserves them. Mode 0, with neither word, sends Exec down
    // the plain text path.
    if (SkipOption(sp, kOptionsReplacing))
        m_styleMode = 1;
    else if (SkipOption(sp, kOptionsPreserving))
        m_styleMode = 2;
    // Once "replacing" or "preserving" has been read, the word "styles" must follow.
    if (m_styleMode != 0 && !SkipOption(sp, kOptionsStyles))
        return ZRScriptPointFail(sp, kParseErrorReplaceStyles);
    // An error can be pending although each step reported success, so the pending state decides
    // the final status.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

// Takes one of two paths after evaluating the operands. With a style mode the work is handed to
// the field. Otherwise the container is read, a copy of its text is changed, and the copy is
// stored back.
void ZRReplaceStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    ZRAutoRef<ZRStringRef> pattern, replacement;
    if (!ctxt.EvalExprAsString(m_pattern, kErrorReplacePattern, pattern.Out()))
        return;
    // An empty pattern is refused before the replacement is evaluated, so that expression's side
    // effects do not happen.
    if (ZRStringIsEmpty(pattern.Get())) {
        ctxt.ThrowError(kErrorReplacePattern);
        return;
    }
    if (!ctxt.EvalExprAsString(m_replacement, kErrorReplaceWith, replacement.Out()))
        return;
    if (m_styleMode != 0) {
        // Styled replacement is the field's; only fields take it.
        ZRObjectChunkTarget target;
        // Variables are ruled out first, because the next step resolves the container as an object
        // chunk.
        if (m_container->IsVariableChunk() || m_container->IsVariableTextChunk()) {
            ctxt.ThrowError(kErrorReplaceNotField);
            return;
        }
        if (!m_container->EvalObjectChunk(ctxt, false, false, target))
            return;
        ZRObject* object = target.object.GetObject();
        // The object is tested for null before its type is asked for. Anything but a field gets
        // the same error as a variable.
        if (object == nullptr || object->GetType() != kZRObjectTypeField) {
            ctxt.ThrowError(kErrorReplaceNotField);
            return;
        }
        // The last argument is true for mode 2, preserving, and false for mode 1.
        ZRInterfaceExecReplaceInField(ctxt, pattern.Get(), replacement.Get(), target, m_styleMode == 2);
        return;
    }
    // A variable, an element or a text chunk of one is found once, so that its terms and keys run
    // once and the text goes back where it was read.
    ZRStatementContainer container(m_container);
    ZRAutoRef<ZRValueRef> value;
    ZRAutoRef<ZRStringRef> read, text;
    if (!container.Read(ctxt, kErrorReplaceContainer, value.Out()))
        return;
    if (!ctxt.ConvertToString(value.Get(), read.Out())) {
        ctxt.ThrowError(kErrorReplaceContainer);
        return;
    }
    // The replacement below changes its text argument in place, so it needs a mutable string of
    // its own. Working on a copy also keeps the container as it was until Store.
    if (!ZRStringMutableCopy(read.Get(), text.Out())) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorReplaceContainer);
        return;
    }
    ZRStringsExecReplace(ctxt, pattern.Get(), replacement.Get(), text.Get());
    // After a failed replacement nothing is written, and the container keeps its text.
    if (!ctxt.HasError())
        container.Store(ctxt, text.Get());
}

// --- filter.

ZRFilterStatement::~ZRFilterStatement()
{
    delete m_pattern;
    delete m_source;
    delete m_destination;
    delete m_container;
}

// Reads an optional unit with "of", the source, the matching words, the pattern and an optional
// "into". The results are m_unit, m_excluding and m_mode, which Exec uses to choose one of the
// library's filters.
ZRParseStatus ZRFilterStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    ZRScriptPoint start(sp);
    const ZRKeywordRow* row;
    // Tries the next word as a unit. Both the type and the code must fit, because codes are
    // meaningful only within their word type.
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal &&
        sp.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal &&
        ((row->type == kZRTokenTypePluralChunk &&
          (row->code == kUnitLines || row->code == kUnitItems || row->code == kUnitElements)) ||
         (row->type == kZRTokenTypeFunction && row->code == kFunctionKeys))) {
        m_unit = row->type == kZRTokenTypeFunction ? kUnitKeys : row->code;
        // A unit word commits the parse: without "of" after it the statement fails and does not go
        // back to read the word as a source.
        if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0) != kZRParseNormal)
            return ZRScriptPointFail(sp, kParseErrorFilterSource);
    } else {
        // No unit was named, so the word just read belongs to the source and the point returns to
        // where it started.
        sp.Assign(start);
    }

    // The source: a container when it reads as one, else a single factor.
    if (ZRStatementParseContainerOrExpression(sp, &m_container, &m_source, true, false, kParseErrorFilterSource) !=
        kZRParseNormal)
        return kZRParseError;

    // The empty branches are deliberate: "with" and "matching" are accepted but change no setting,
    // while "without" and "not matching" set m_excluding.
    if (SkipText(sp, "with")) {
    } else if (ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypePreposition, kOptionsWithout)) {
        m_excluding = true;
    } else if (SkipOption(sp, kOptionsMatching)) {
    } else if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeUnaryOperator, kUnaryNot)) {
        if (!SkipOption(sp, kOptionsMatching))
            return ZRScriptPointFail(sp, kParseErrorFilterWord);
        m_excluding = true;
    } else if (ZRScriptPointSkipWord(sp, kZRKeywordTableMark, kZRTokenTypeOption, kMarkWhere)) {
        // Mode 3 filters by an expression. The regex, wildcard and pattern words are not looked
        // for in this mode, so what follows "where" is read straight as the expression.
        m_mode = 3;
    } else {
        return ZRScriptPointFail(sp, kParseErrorFilterWord);
    }
    if (m_mode != 3) {
        // Regex is mode 2 and wildcard mode 1. With neither word the mode stays as it was, and
        // Exec runs the wildcard filter for every mode other than 2 and 3.
        if (SkipOption(sp, kOptionsRegex))
            m_mode = 2;
        else if (SkipOption(sp, kOptionsWildcard))
            m_mode = 1;
        SkipOption(sp, kOptionsPattern);
    }
    if (sp.ParseExpression(false, true, &m_pattern) != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseErrorFilterPattern);
    // Without "into", m_destination stays null, and that is how Exec and Store know to write the
    // result back to the source or to "it".
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionInto) &&
        ParseDestination(sp, &m_destination, kParseErrorFilterSource) != kZRParseNormal)
        return kZRParseError;
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

// Chooses where the result goes, in this order: the container already read in place, the "into"
// destination, the source container, then "it" when the source was a plain expression. The third
// case serves a keys or elements filter on a text chunk of a variable, which Exec does not read in
// place.
void ZRFilterStatement::Store(ZRExecContext& ctxt, ZRValueRef result, ZRStatementContainer* inPlace)
{
    bool stored;
    if (inPlace != nullptr)
        stored = inPlace->Store(ctxt, result);
    else if (m_destination != nullptr)
        stored = m_destination->Put(ctxt, kZRChunkPrepositionInto, result, false);
    else if (m_container != nullptr)
        stored = m_container->Put(ctxt, kZRChunkPrepositionInto, result, false);
    else
        stored = ctxt.SetIt(result);
    if (!stored)
        ctxt.ThrowError(kErrorFilterStore);
}

// Gets the source value, evaluates the pattern unless the mode is 3, converts the value to an
// array or a string according to the unit, filters it and ends in StoreResult. The inPlace pointer
// carries the choice made at the start through to Store.
void ZRFilterStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    ZRAutoRef<ZRValueRef> value;
    // A variable, an element or a text chunk of one filtered in place is found once, so that its
    // terms and keys run once and the result goes back where it was read.
    ZRStatementContainer source(m_container);
    ZRStatementContainer* inPlace = nullptr;
    const bool arrayUnit = m_unit == kUnitKeys || m_unit == kUnitElements;
    // In place needs a container, no "into", and not an array unit on a text chunk of a variable.
    // For example, "filter lines of x with p" reads through source and stores through it, while
    // adding "into y" evaluates x as an ordinary expression.
    if (m_destination == nullptr && m_container != nullptr && !(arrayUnit && m_container->IsVariableTextChunk())) {
        if (!source.Read(ctxt, kErrorFilterSource, value.Out()))
            return;
        inPlace = &source;
    } else if (!ctxt.EvalExprAsValue(m_container != nullptr ? static_cast<ZRExpression*>(m_container) : m_source,
                                     kErrorFilterSource, value.Out())) {
        return;
    }
    ZRAutoRef<ZRStringRef> pattern;
    // In mode 3 the pattern must not be evaluated here: the library receives m_pattern itself as
    // an unevaluated expression.
    if (m_mode != 3 && !ctxt.EvalExprAsString(m_pattern, kErrorFilterPattern, pattern.Out()))
        return;
    if (m_unit == kUnitKeys || m_unit == kUnitElements) {
        ZRAutoRef<ZRArrayRef> array, result;
        if (!ctxt.ConvertToArray(value.Get(), array.Out(), true)) {
            ctxt.ThrowError(kErrorFilterSource);
            return;
        }
        // Tells the array filters whether to test keys or elements. The three calls below differ
        // by mode alone.
        const bool keys = m_unit == kUnitKeys;
        if (m_mode == 2)
            ZRArraysExecFilterRegex(ctxt, array.Get(), pattern.Get(), m_excluding, keys, result.Out());
        else if (m_mode == 3)
            ZRArraysExecFilterExpression(ctxt, array.Get(), m_pattern, m_excluding, keys, result.Out());
        else
            ZRArraysExecFilterWildcard(ctxt, array.Get(), pattern.Get(), m_excluding, keys, result.Out());
        return StoreResult(ctxt, result.Get(), inPlace);
    }
    ZRAutoRef<ZRStringRef> text;
    if (!ctxt.ConvertToString(value.Get(), text.Out())) {
        ctxt.ThrowError(kErrorFilterSource);
        return;
    }
    // The text filters know two units, so anything that is not items is filtered by lines.
    const bool items = m_unit == kUnitItems;
    ZRAutoRef<ZRStringRef> result;
    if (m_mode == 2)
        ZRStringsExecFilterRegex(ctxt, text.Get(), m_excluding, items, pattern.Get(), result.Out());
    else if (m_mode == 3)
        ZRStringsExecFilterExpression(ctxt, text.Get(), m_excluding, items, m_pattern, result.Out());
    else
        ZRStringsExecFilterWildcard(ctxt, text.Get(), m_excluding, items, pattern.Get(), result.Out());
    StoreResult(ctxt, result.Get(), inPlace);
}

void ZRFilterStatement::StoreResult(ZRExecContext& ctxt, ZRValueRef result, ZRStatementContainer* inPlace)
{
    // The filters return nothing, so their failure shows up here. Returning before Store leaves
    // the target unchanged when filtering failed.
    if (ctxt.HasError()) {
        ctxt.ThrowError(kErrorFilterStore);
        return;
    }
    Store(ctxt, result, inPlace);
    if (ctxt.HasError())
        ctxt.ThrowError(kErrorFilterStore);
}

// --- sort.

ZRSortStatement::~ZRSortStatement()
{
    delete m_key;
    delete m_container;
}

// Reads sort words in a loop, so units, direction, type and container may come in different
// orders. The loop ends at "by", at the end of the statement, or at an unknown word once a
// container is known.
ZRParseStatus ZRSortStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    for (;;) {
        ZRScriptSymbol symbol;
        const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;
        // Neither an error nor a token: the statement has ended, and the checks after the loop
        // decide whether enough was given.
        if (read != kZRParseNormal)
            break;
        const ZRKeywordRow* row;
        if (sp.LookupKeyword(kZRKeywordTableSort, &row) == kZRParseNormal) {
            switch (row->code) {
            case kSortIn:
                if (ParseDestination(sp, &m_container, kParseErrorSortContainer) != kZRParseNormal)
                    return kZRParseError;
                continue;
            case kSortBy:
                // "sort by" with neither unit nor container means the cards. With a container the
                // unit is left alone and Exec works from what the container names.
                if (m_unit == kUnitNone && m_container == nullptr)
                    m_unit = kUnitCards;
                // The key is the last part of the statement, so this case returns instead of
                // continuing the loop.
                if (sp.ParseExpression(false, true, &m_key) != kZRParseNormal)
                    return ZRScriptPointFail(sp, kParseErrorSortKey);
                return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
            case kSortLines:
                m_unit = kUnitLines;
                continue;
            case kSortItems:
                m_unit = kUnitItems;
                continue;
            case kSortMarked:
                m_unit = kUnitMarkedCards;
                continue;
            case kSortCards:
                // Keeps "marked cards" marked: "marked" sets 47, and "cards" must not lower it to
                // 46. Written alone, "cards" sets 46.
                if (m_unit != kUnitMarkedCards)
                    m_unit = kUnitCards;
                continue;
            case kSortAscending:
            case kSortDescending:
                m_direction = row->code;
                continue;
            default:
                // Any other word of the sort table is taken as the sort type, and its code is kept
                // untranslated.
                m_type = row->code;
                continue;
            }
        }
        // The word is not a sort word, so it is put back to be read as the start of the container.
        // If there is a container already, it stays unread for whoever parses next.
        ZRScriptPointBackup(sp);
        if (m_container != nullptr)
            break;
        if (ParseDestination(sp, &m_container, kParseErrorSortContainer) != kZRParseNormal)
            return kZRParseError;
    }
    // A direction or a type alone does not say what to sort.
    if (m_container == nullptr && m_unit == kUnitNone)
        return ZRScriptPointFail(sp, kParseErrorSortNothing);
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

// Resolves what the container names and takes one of three routes: cards go to the stack, whole
// lines of a field go to the field, and everything else is sorted as delimited text and written
// back if it changed.
void ZRSortStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    uint32_t unit = m_unit;
    ZRObject* object = nullptr;
    uint32_t part = 0;
    if (m_container != nullptr) {
        // A container naming no object (or a button, whose text is sorted) is sorted as text.
        ZRObjectTarget target;
        {
            // Failing to name an object is an expected outcome here, as with a variable, so errors
            // are suppressed for this one call. The inner braces end the suppression right after
            // it.
            ZRErrorSuppression suppressed;
            m_container->ResolveObject(ctxt, target, false);
        }
        // Clears the status that a failed resolve may have left, so the text route can go on.
        ctxt.SetStatus(kZRExecStatusNormal);
        object = target.handle.Get();
        part = target.part;
        if (object != nullptr && object->GetType() == kZRObjectTypeButton)
            object = nullptr;
        // Relies on the order of the object type codes: types after group have no cards to sort,
        // so a cards unit falls back to lines for them.
        if (object != nullptr && object->GetType() > kZRObjectTypeGroup &&
            (unit == kUnitCards || unit == kUnitMarkedCards))
            unit = kUnitLines;
    } else {
        object = ZRdefaultstack.Get();
    }
    if (unit == kUnitCards || unit == kUnitMarkedCards) {
        // The type test must come before the cast, and the short-circuit keeps SortCards from
        // being called on anything but a stack.
        if (object == nullptr || object->GetType() != kZRObjectTypeStack ||
            !static_cast<ZRStack*>(object)->SortCards(ctxt, m_direction, m_type, m_key, unit == kUnitMarkedCards)) {
            // SortCards may have thrown an error of its own. The general one is added only when it
            // has not.
            if (ctxt.GetStatus() != kZRExecStatusError)
                ctxt.ThrowError(kErrorSortTarget);
        }
        return;
    }
    // A field named as a whole is sorted as its text; a part of an object's text cannot be. Without
    // a container the lines are the default stack's, which has none (and may be gone).
    if (m_container == nullptr ||
        (object != nullptr && (object->GetType() != kZRObjectTypeField || m_container->HasTextChunkTerms()))) {
        ctxt.ThrowError(kErrorSortTarget);
        return;
    }
    // A field's lines move with their styles (when lines are its paragraphs).
    if (object != nullptr && unit != kUnitItems &&
        ZRStringIsEqualToCString(ctxt.GetLineDelimiter(), "\n", kZRStringOptionExact)) {
        // The cast holds because the check above has turned away every object that is not a field.
        if (!static_cast<ZRField*>(object)->SortLines(ctxt, part, m_direction, m_type, m_key))
            ctxt.ThrowError(kErrorSortTarget);
        return;
    }
    // A variable, an element or a text chunk of one is found once, so that its terms and keys run
    // once and the sorted text goes back where it was read.
    ZRAutoRef<ZRStringRef> text;
    ZRStatementContainer container(m_container);
    // No object means a variable or a button, which is read through container. A field is
    // evaluated as a string instead. The write at the end repeats this test, since Store belongs
    // with the earlier Read.
    if (object == nullptr) {
        ZRAutoRef<ZRValueRef> value;
        if (!container.Read(ctxt, kErrorSortText, value.Out()))
            return;
        if (!ctxt.ConvertToString(value.Get(), text.Out())) {
            ctxt.ThrowError(kErrorSortText);
            return;
        }
    } else if (!ctxt.EvalExprAsString(m_container, kErrorSortText, text.Out())) {
        return;
    }
    ZRAutoRef<ZRStringRef> sorted;
    if (!ZRInterfaceSortDelimitedText(ctxt, text.Get(), unit, m_direction, m_type, m_key, sorted.Out())) {
        ctxt.ThrowError(kErrorSortTarget);
        return;
    }
    // Text already in order is not written back, so the container is left untouched.
    if (ZRStringIsEqualTo(sorted.Get(), text.Get(), kZRStringOptionExact))
        return;
    if (object == nullptr)
        container.Store(ctxt, sorted.Get());
    else
        m_container->Put(ctxt, kZRChunkPrepositionInto, sorted.Get(), false);
}
