// The "go", "find", "mark" and "unmark" commands. Go reads its target into terms of its own (the
// stack terms outermost first, a background and a card term) and resolves them against the
// default stack when it runs; the navigation and window bodies do the going.
#include "syntax/card_statements.h"

#include <new>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/card_navigation.h"
#include "library/object_resolvers.h"
#include "controls/control.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/object_target.h"
#include "objects/stack.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"
#include "widgets/widget.h"
#include "widgets/widget_commands.h"

namespace {

// Parse errors.
constexpr uint16_t kParseErrorGoObjectWord = 150;
constexpr uint16_t kParseErrorGoExpression = 151;
constexpr uint16_t kParseErrorGoOrder = 152;
constexpr uint16_t kParseErrorGoPreposition = 156;
constexpr uint16_t kParseErrorGoWindow = 157;
constexpr uint16_t kParseErrorGoAfterTarget = 159;
constexpr uint16_t kParseErrorGoNothing = 160;
constexpr uint16_t kParseErrorGoMode = 161;
constexpr uint16_t kParseErrorGoWidget = 567;
constexpr uint16_t kParseErrorFindField = 130;
constexpr uint16_t kParseErrorFindText = 131;
constexpr uint16_t kParseErrorFindNothing = 132;
constexpr uint16_t kParseErrorMarkFindField = 228;
constexpr uint16_t kParseErrorMarkFindText = 229;
constexpr uint16_t kParseErrorMarkWhere = 230;
constexpr uint16_t kParseErrorMarkCards = 231;
constexpr uint16_t kParseErrorMarkAll = 232;
constexpr uint16_t kParseErrorMarkFinding = 233;
constexpr uint16_t kParseErrorMarkFindNothing = 234;
constexpr uint16_t kParseErrorMarkAfterCards = 235;
constexpr uint16_t kParseErrorMarkCard = 236;
constexpr uint16_t kParseErrorPopDestination = 279;
constexpr uint16_t kParseErrorPopPreposition = 280;
constexpr uint16_t kParseErrorPopCard = 281;
constexpr uint16_t kParseErrorPushCard = 299;

// Execution errors.
constexpr ZRScriptErrorCode kErrorSubstack = 72;
constexpr ZRScriptErrorCode kErrorGoBackground = 226;
constexpr ZRScriptErrorCode kErrorGoCard = 227;
constexpr ZRScriptErrorCode kErrorGoStack = 228;
constexpr ZRScriptErrorCode kErrorGoWindow = 229;
constexpr ZRScriptErrorCode kErrorGoNothing = 231;
constexpr ZRScriptErrorCode kErrorGoWidget = 879;
constexpr ZRScriptErrorCode kErrorFindText = 209;
constexpr ZRScriptErrorCode kErrorMarkTarget = 297;
constexpr ZRScriptErrorCode kErrorMarkFindText = 298;
constexpr ZRScriptErrorCode kErrorPop = 397;
constexpr ZRScriptErrorCode kErrorPushNotCard = 463;
constexpr ZRScriptErrorCode kErrorPushCard = 464;

// Term forms and codes.
constexpr uint32_t kChunkRecent = 9;
constexpr uint32_t kChunkCard = 46;
// Forms 1 to 4 are moves that ZRGoStatement::Exec hands to navigation bodies without looking up a
// card. They lie below the ordinals, so IsOrdinal is false for them.
constexpr uint32_t kFormStart = 1;
constexpr uint32_t kFormBack = 2;
constexpr uint32_t kFormForth = 3;
constexpr uint32_t kFormFinish = 4;
constexpr uint32_t kFormHome = 5;
constexpr uint32_t kFormHelp = 7;
constexpr uint32_t kFormFirstOrdinal = 8;
// Lies inside the ordinal range, as kFormThis does. "go recent" is therefore parsed like "go
// next", and Exec has to test for it before EvalCard would treat it as an ordinal.
constexpr uint32_t kFormRecent = 9;
constexpr uint32_t kFormThis = 10;
constexpr uint32_t kFormLastOrdinal = 25;
constexpr uint32_t kFormById = 27;
constexpr uint32_t kFormByExpression = 28;
constexpr uint32_t kCodeURL = 30;
// The order of the object codes matters: stack 41, background 45 and card 46 let Parse check with
// one comparison that a target runs from the inner object to the outer.
constexpr uint32_t kCodeStack = 41;
constexpr uint32_t kCodeBackground = 45;
constexpr uint32_t kCodeCard = 46;
constexpr uint32_t kCodeMarked = 47;
// Codes from here up are taken by ParseObjectWord as the start of an expression that yields the
// card's text.
constexpr uint32_t kCodeFirstText = 60;

// Mark words.
constexpr uint32_t kMarkAll = 1;
constexpr uint32_t kMarkBy = 2;
constexpr uint32_t kMarkCards = 3;
constexpr uint32_t kMarkFinding = 4;
constexpr uint32_t kMarkWhere = 5;

bool IsOrdinal(uint32_t form)
{
    return form >= kFormFirstOrdinal && form <= kFormLastOrdinal;
}

ZRParseStatus Done(ZRScriptPoint& sp)
{
    (void)sp;
    // Helpers may leave an error pending while returning a plain false, so every successful end of
    // a parse passes through this check.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

// The next token; false at the end of the line (or on a read error, left pending).
bool NextToken(ZRScriptPoint& sp)
{
    ZRScriptSymbol symbol;
    return ZRScriptPointNext(sp, &symbol) == kZRParseNormal;
}

bool IsWordOf(ZRScriptPoint& sp, ZRKeywordTableId table, const ZRKeywordRow** row)
{
    // A quoted literal is never a keyword: go "card" names something called card.
    return sp.GetLastSymbol() != kZRScriptSymbolQuote && sp.LookupKeyword(table, row) == kZRParseNormal;
}

// Skips the next token when it is one of the words.
bool SkipAnyOf(ZRScriptPoint& sp, std::initializer_list<const char*> words)
{
    // Nothing was read at the end of the line, so there is nothing to back up over. A caller
    // cannot tell that from a different word, nor from a read error, which Done picks up later.
    if (!NextToken(sp))
        return false;
    if (sp.GetLastSymbol() != kZRScriptSymbolQuote)
        for (const char* word : words)
            if (sp.TokenIs(word))
                return true;
    ZRScriptPointBackup(sp);
    return false;
}

// "without dialog" (do not ask where a missing stack is) says nothing more here.
ZRParseStatus SkipWithoutDialog(ZRScriptPoint& sp)
{
    SkipAnyOf(sp, {"without"});
    SkipAnyOf(sp, {"dialog"});
    return Done(sp);
}

// An optional find-mode word, the text, and an optional "in" with a field chunk.
ZRParseStatus ParseFindOperands(ZRScriptPoint& sp, uint32_t* mode, ZRExpression** text, ZRChunk** field,
                                uint16_t nothingError, uint16_t textError, uint16_t fieldError)
{
    // A read error already pending is kept; the "nothing" error is for a line that simply ends.
    if (!NextToken(sp))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, nothingError);
    // Without a mode word the caller's *mode is left as it was and the token is given back to the
    // text expression.
    const ZRKeywordRow* row;
    if (IsWordOf(sp, kZRKeywordTableFindModes, &row))
        *mode = row->code;
    else
        ZRScriptPointBackup(sp);
    if (sp.ParseExpression(false, true, text) != kZRParseNormal)
        return ZRScriptPointFail(sp, textError);
    // The field is optional, but once "in" has been read a chunk must follow. What was parsed
    // before a failure stays with the statement, whose destructor deletes it.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeIn, 0) && (*field = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, fieldError);
    return Done(sp);
}

ZRStack* AsStack(ZRObject* object)
{
    return dynamic_cast<ZRStack*>(object);  // a stand-in object may claim the kind
}

void SetResultWhenClear(ZRExecContext& ctxt, const char* text)
{
    // The first message wins: a reason set deeper down, such as a failed build, is not replaced by
    // a more general one.
    if (ZRresult != nullptr && ZRresult->IsClear())
        ZRExecContextSetResultToCString(&ctxt, text);
}

}  // namespace

// --- go

ZRGoStatement::~ZRGoStatement()
{
    // Both stack slots are visited whatever m_stackCount says, so an unused slot must hold a null
    // expression.
    for (Term& term : m_stacks)
        delete term.expression;
    delete m_background.expression;
    delete m_card.expression;
    delete m_window;
    delete m_widget;
}

// Reads one object of the target, whose word has just been consumed, into its slot. In "next card"
// the waiting ordinal is the whole term and no expression is read; in "card 3" the 3 is parsed as
// an expression. Until the slot is filled the expression belongs to the local term, so each
// failure deletes it here.
ZRParseStatus ZRGoStatement::ParseObjectWord(ZRScriptPoint& sp, uint32_t code, uint32_t* pendingOrdinal)
{
    Term term;
    if (*pendingOrdinal != 0) {
        term.form = *pendingOrdinal;
        *pendingOrdinal = 0;
    } else if (code >= kCodeFirstText || code == kCodeURL) {
        // A field or text chunk (or a url) names the card's text: the word starts the expression.
        ZRScriptPointBackup(sp);
        term.form = kFormByExpression;
        code = kCodeCard;
    } else {
        term.form = kFormByExpression;
        const ZRKeywordRow* row;
        // At the end of the line the form stays by expression, and the missing operand is reported
        // by the expression parse below.
        if (NextToken(sp)) {
            if (IsWordOf(sp, kZRKeywordTableFactors, &row) && row->type == kZRTokenTypeProperty)
                term.form = kFormById;
            else
                ZRScriptPointBackup(sp);
        }
    }
    if (term.form == kFormById || term.form == kFormByExpression) {
        if (sp.ParseExpression(false, false, &term.expression) != kZRParseNormal) {
            delete term.expression;
            return ZRScriptPointFail(sp, kParseErrorGoExpression);
        }
    }
    Term* slot = nullptr;
    // For 'stack "sub" of stack "main"' the first pass puts "sub" in slot 0. The second moves it
    // to slot 1 and puts "main" in slot 0. The shift copies a raw pointer, so slot 0 is emptied
    // before it is reused and no expression has two owners.
    if (code == kCodeStack && m_stackCount < 2) {
        // Each stack term goes in front: the last one read is the outermost.
        m_stacks[1] = m_stacks[0];
        m_stacks[0] = Term{};
        ++m_stackCount;
        slot = &m_stacks[0];
    } else if (code == kCodeBackground && m_background.form == 0) {
        slot = &m_background;
    } else if (code == kCodeCard && m_card.form == 0) {
        slot = &m_card;
    }
    // No slot is left for a third stack, a second background or a second card, nor for an object
    // word of another kind.
    if (slot == nullptr) {
        delete term.expression;
        return ZRScriptPointFail(sp, kParseErrorGoObjectWord);
    }
    *slot = term;
    return kZRParseNormal;
}

ZRParseStatus ZRGoStatement::ParseAs(ZRScriptPoint& sp)
{
    static constexpr struct {
        const char* word;
        uint32_t mode;
    } kModes[] = {{"toplevel", 1}, {"modeless", 3}, {"palette", 4}, {"modal", 5}, {"sheet", 6},
                  {"pulldown", 7}, {"popup", 8},    {"option", 9},  {"drawer", 13}};
    // Takes a mode by word or by number, so "as palette" and "as 4" both give 4.
    if (!NextToken(sp))
        return ZRScriptPointFail(sp, kParseErrorGoMode);
    if (sp.GetLastSymbol() != kZRScriptSymbolQuote)
        for (const auto& entry : kModes)
            if (sp.TokenIs(entry.word)) {
                m_mode = entry.mode;
                return Done(sp);
            }
    ZRAutoRef<ZRNumberRef> number;
    if (sp.GetLastSymbol() == kZRScriptSymbolNumber &&
        ZRNumberParseUnicodeChars(sp.GetTokenChars(), sp.GetTokenLength(), number.Out())) {
        // The range is tested before the cast, which keeps the conversion to an integer defined.
        // 2.5 becomes 2, no longer equals itself and is refused, as are 0 and 16.
        double value = ZRNumberFetchAsReal(number.Get());
        if (value >= 1 && value <= 15 && value == double(uint32_t(value))) {
            m_mode = uint32_t(value);
            return Done(sp);
        }
    }
    // Clears whatever the number parse may have left, so that the mode error is the one reported.
    ZRErrorReset();
    return ZRScriptPointFail(sp, kParseErrorGoMode);
}

// 'in window "Tools"' stores the name in m_window, while "in window of this stack" sets
// m_thisWindow and stores no expression. Exec evaluates m_window only when m_thisWindow is false.
ZRParseStatus ZRGoStatement::ParseIn(ZRScriptPoint& sp)
{
    SkipAnyOf(sp, {"the"});
    if (SkipAnyOf(sp, {"window", "stack"})) {
        SkipAnyOf(sp, {"of"});
        if (SkipAnyOf(sp, {"this", "current"})) {
            m_thisWindow = true;
            SkipAnyOf(sp, {"window", "stack"});
            return Done(sp);
        }
        SkipAnyOf(sp, {"window", "stack"});
        if (sp.ParseExpression(false, false, &m_window) != kZRParseNormal)
            return ZRScriptPointFail(sp, kParseErrorGoWindow);
        return Done(sp);
    }
    // "in a new window" and the like: the words say nothing more headless.
    SkipAnyOf(sp, {"a", "an"});
    SkipAnyOf(sp, {"new"});
    SkipAnyOf(sp, {"window"});
    return SkipWithoutDialog(sp);
}

// Reads words until the line ends or a word closes the target. "go card 2 of stack x" fills the
// card term, sees "of", then fills a stack term. Plain words are tried as keywords first; one that
// is not known starts a stack expression if nothing has been read yet.
ZRParseStatus ZRGoStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (SkipAnyOf(sp, {"invisible", "hidden", "inv"}))
        m_visibility = 2;
    if (SkipAnyOf(sp, {"visible", "vis"}))
        m_visibility = 1;

    // expecting means that an object is still owed, at the start and after "of". objectRead means
    // that a term is complete, so an unknown word may end the statement. pendingOrdinal holds a
    // word such as "next" until its object arrives, and lastCode is the code of the object read
    // last.
    bool expecting = true;
    bool objectRead = false;
    uint32_t pendingOrdinal = 0;
    uint32_t lastCode = 0;
    for (;;) {
        ZRScriptSymbol symbol;
        ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;
        if (read != kZRParseNormal)
            break;
        const ZRKeywordRow* row = nullptr;
        bool known = IsWordOf(sp, kZRKeywordTableFactors, &row);
        const ZRKeywordRow* navigation = nullptr;
        // The destination words take precedence over the factors. "recent" is left to the factor
        // table, where it counts as an ordinal and may be followed by "card".
        if (IsWordOf(sp, kZRKeywordTableGoDestinations, &navigation) && navigation->code != kFormRecent)
            known = true, row = navigation;
        if (!known) {
            if (objectRead) {
                // "without" is an option word, not a factor: it ends the target as any other word
                // does, and takes its "dialog" with it.
                ZRScriptPointBackup(sp);
                if (SkipAnyOf(sp, {"without"}))
                    SkipAnyOf(sp, {"dialog"});
                return Done(sp);
            }
            if (HasTerms())
                return ZRScriptPointFail(sp, kParseErrorGoAfterTarget);
            // A bare expression is kept as a stack term, not a card term. ResolveStack can still
            // find a card in its text, so a card reference held in a variable works too.
            ZRScriptPointBackup(sp);
            m_stacks[0].form = kFormByExpression;
            m_stackCount = 1;
            if (sp.ParseExpression(false, false, &m_stacks[0].expression) != kZRParseNormal)
                return ZRScriptPointFail(sp, kParseErrorGoExpression);
            objectRead = true;
            expecting = false;
            continue;
        }
        switch (row->type) {
        case kZRTokenTypeThe:
        case kZRTokenTypeTo:
            continue;
        case kZRTokenTypeChunk: {
            uint32_t code = row->code;
            if (row == navigation) {
                // A following "card" is optional and adds nothing.
                if (code == kFormStart || code == kFormFinish) {
                    m_card.form = code;
                    ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kCodeCard);
                    return Done(sp);
                }
                if (code == kFormBack || code == kFormForth) {
                    // "in" directly after back or forth names a widget whose own history is moved,
                    // so no card term is set.
                    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeIn, 0)) {
                        if ((m_widget = ZRStatementParseObjectChunk(sp)) == nullptr)
                            return ZRScriptPointFail(sp, kParseErrorGoWidget);
                        m_widgetDirection = code;
                        return Done(sp);
                    }
                    m_card.form = code;
                    // An optional number of steps.
                    ZRScriptPoint saved(sp);
                    // The step count is a trial parse, since the next word may belong to something
                    // else. On failure the point and the error state are put back and the
                    // expression is nulled, which makes Exec use one step: "go back" moves 1 and
                    // "go back 3" moves 3.
                    ++ZRsuppresserrors;
                    if (NextToken(sp)) {
                        ZRScriptPointBackup(sp);
                        if (sp.ParseExpression(false, false, &m_card.expression) != kZRParseNormal) {
                            delete m_card.expression;
                            m_card.expression = nullptr;
                            sp.Assign(saved);
                            ZRErrorReset();
                        }
                    }
                    --ZRsuppresserrors;
                    return Done(sp);
                }
                m_stacks[0].form = code;  // home or help
                m_stackCount = 1;
                return Done(sp);
            }
            // The ordinal waits for its object word; "go next card" and "go next" end with the
            // same card term.
            if (IsOrdinal(code)) {
                pendingOrdinal = code;
                continue;
            }
            // Codes may fall or stay equal but not rise. "card 1 of stack x" gives 46 then 41 and
            // passes, "stack x card 1" gives 41 then 46 and fails, and "stack a of stack b" gives
            // 41 twice and passes.
            if (lastCode != 0 && lastCode < code)
                return ZRScriptPointFail(sp, kParseErrorGoOrder);
            lastCode = code;
            if (ParseObjectWord(sp, code, &pendingOrdinal) != kZRParseNormal)
                return kZRParseError;
            expecting = false;
            objectRead = true;
            continue;
        }
        // A preposition is refused while an object is owed. Of the rest only "as" opens a clause
        // of its own.
        case kZRTokenTypePreposition:
            if (expecting)
                return ZRScriptPointFail(sp, kParseErrorGoPreposition);
            if (sp.TokenIs("as"))
                return ParseAs(sp);
            ZRScriptPointBackup(sp);
            return SkipWithoutDialog(sp);
        // An object must follow, so a line that ends after "of" fails with the "nothing" error
        // below.
        case kZRTokenTypeOf:
            expecting = true;
            continue;
        case kZRTokenTypeIn:
            // An ordinal alone is enough of a target here: "go next in window x" becomes the next
            // card before the window clause is read.
            if (expecting && !HasTerms() && pendingOrdinal == 0)
                return ZRScriptPointFail(sp, kParseErrorGoPreposition);
            if (pendingOrdinal != 0 && m_card.form == 0) {
                m_card.form = pendingOrdinal;
                pendingOrdinal = 0;
            }
            return ParseIn(sp);
        // "marked" only sets a flag that EvalCard turns into a filter, so in "go next marked card"
        // the ordinal stays pending across it.
        case kZRTokenTypePluralChunk:
            if (row->code != kCodeMarked)
                return ZRScriptPointFail(sp, kParseErrorGoAfterTarget);
            m_marked = true;
            continue;
        default:
            if (objectRead) {
                ZRScriptPointBackup(sp);
                return Done(sp);
            }
            if (HasTerms())
                return ZRScriptPointFail(sp, kParseErrorGoAfterTarget);
            ZRScriptPointBackup(sp);
            // A factor of another type, such as a function, starts a card expression, unlike an
            // unknown word, which starts a stack expression.
            m_card.form = kFormByExpression;
            if (sp.ParseExpression(false, false, &m_card.expression) != kZRParseNormal)
                return ZRScriptPointFail(sp, kParseErrorGoExpression);
            return Done(sp);
        }
    }
    if (pendingOrdinal != 0 && m_card.form == 0) {
        // "go next" means the next card.
        m_card.form = pendingOrdinal;
        return Done(sp);
    }
    // Still true when the line held no target or broke off after "of".
    if (expecting)
        return ZRScriptPointFail(sp, kParseErrorGoNothing);
    return Done(sp);
}

// Turns a text into a stack in three tries: as the text of a stack itself, as a stack known from
// the default stack, then as a reference to an object. A card found in the last try gives its
// parent as the stack and comes back in *outCard. A miss gives null and a message in the result,
// not an error.
ZRStack* ZRGoStatement::ResolveStack(ZRExecContext& ctxt, ZRStringRef text, ZRCard** outCard)
{
    *outCard = nullptr;
    if (ZRInterfaceIsStackText(text)) {
        ZRStack* built = ZRInterfaceBuildStackFromText(text);
        if (built == nullptr)
            SetResultWhenClear(ctxt, "can't build stack from string");
        return built;
    }
    if (ZRStack* current = AsStack(ZRdefaultstack.Get()))
        if (ZRStack* found = current->FindStackByString(text))
            return found;
    ZRObjectTarget target;
    if (ZRInterfaceResolveObjectFromText(ctxt, text, target)) {
        ZRObject* object = target.GetObject();
        if (ZRStack* stack = AsStack(object))
            return stack;
        if (object->GetType() == kZRObjectTypeCard) {
            // A card whose parent is not a stack falls through to the "no such card" message.
            if (ZRStack* stack = AsStack(object->GetParent())) {
                *outCard = static_cast<ZRCard*>(object);
                return stack;
            }
        }
    }
    SetResultWhenClear(ctxt, "no such card");
    return nullptr;
}

// False means that an error stopped the evaluation. A stack that was not found is true with a null
// *outStack, and Exec then goes on without a stack. With no stack term the default stack is the
// answer.
bool ZRGoStatement::EvalStack(ZRExecContext& ctxt, ZRStack** outStack, ZRCard** outCard, bool* outHome)
{
    *outStack = AsStack(ZRdefaultstack.Get());
    *outCard = nullptr;
    *outHome = false;
    if (m_stackCount == 0)
        return true;
    const Term& outer = m_stacks[0];
    switch (outer.form) {
    case kFormHome:
        *outStack = ZRdispatcher != nullptr ? ZRdispatcher->GetStacks() : nullptr;
        *outHome = true;
        return true;
    case kFormHelp: {
        ZRAutoRef<ZRStringRef> help;
        if (!ZRStringCreateWithNativeChars("help", 4, help.Out()))
            return ZRErrorThrowOutOfMemory(), ctxt.ThrowError(kErrorGoStack), false;
        *outStack = *outStack != nullptr ? (*outStack)->FindStackByName(help.Get()) : nullptr;
        return true;
    }
    case kFormThis:
        break;
    case kFormById: {
        uint32_t id;
        if (!ctxt.EvalNonEmptyExprAsUInt(outer.expression, kErrorGoStack, &id))
            return false;
        // Looked up from the default stack after the id: a handler it ran may have deleted it.
        ZRStack* from = AsStack(ZRdefaultstack.Get());
        *outStack = from != nullptr ? from->FindStackById(id) : nullptr;
        break;
    }
    case kFormByExpression: {
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.EvalExprAsString(outer.expression, kErrorGoStack, text.Out()))
            return false;
        *outStack = ResolveStack(ctxt, text.Get(), outCard);
        break;
    }
    default:
        // Ordinals other than "this" reach here, so "next stack" is an error at run time and not
        // while parsing.
        ctxt.ThrowError(kErrorGoStack);
        return false;
    }
    if (*outStack == nullptr || m_stackCount < 2)
        return true;
    // The substack's term may run a handler that deletes the stack found first.
    const ZRObjectHandle found(*outStack);
    const Term& inner = m_stacks[1];
    ZRStack* substack = nullptr;
    // Unlike a missing outer stack, a missing substack is thrown. The handle is tested after each
    // evaluation and before *outStack is used again.
    if (inner.form == kFormById) {
        uint32_t id;
        if (!ctxt.EvalNonEmptyExprAsUInt(inner.expression, kErrorSubstack, &id))
            return false;
        if (!found.IsValid())
            return ctxt.ThrowError(kErrorSubstack);
        substack = (*outStack)->FindSubstackById(id);
    } else if (inner.form == kFormByExpression) {
        ZRAutoRef<ZRStringRef> name;
        if (!ctxt.EvalExprAsString(inner.expression, kErrorSubstack, name.Out()))
            return false;
        if (!found.IsValid())
            return ctxt.ThrowError(kErrorSubstack);
        substack = (*outStack)->FindSubstackByName(name.Get());
    }
    // Also catches an inner term in any other form, which leaves substack null. On success
    // *outCard is cleared, because a card found along with the outer stack does not belong to the
    // substack.
    if (substack == nullptr) {
        ctxt.ThrowError(kErrorSubstack);
        return false;
    }
    *outStack = substack;
    *outCard = nullptr;
    return true;
}

// Finds the card within the stack, narrowed by the background and by the marks. False means that
// Exec must stop: either an error was thrown or the result already says why no card was found.
bool ZRGoStatement::EvalCard(ZRExecContext& ctxt, ZRStack* stack, ZRCard** inOutCard)
{
    // The terms may run handlers that delete the stack.
    const ZRObjectHandle held(stack);
    if (m_background.form != 0) {
        ZRControl* background = nullptr;
        if (IsOrdinal(m_background.form)) {
            background = stack->GetBackground(m_background.form, nullptr, kZRObjectTypeGroup);
        } else if (m_background.form == kFormById || m_background.form == kFormByExpression) {
            ZRAutoRef<ZRStringRef> text;
            if (!ctxt.EvalExprAsString(m_background.expression, kErrorGoBackground, text.Out()))
                return false;
            if (!held.IsValid())
                return ctxt.ThrowError(kErrorGoBackground);
            background = stack->GetBackground(m_background.form, text.Get(), kZRObjectTypeGroup);
        }
        if (background != nullptr)
            stack->SetBackgroundFilter(background);
    }
    // The filters hold for this lookup only, on every path.
    struct ClearFilters {
        // A reference is enough, since held is declared earlier and so outlives this guard. The
        // destructor asks the handle for the stack instead of using the raw pointer, which may be
        // gone by then.
        const ZRObjectHandle& held;
        ~ClearFilters()
        {
            if (auto* stack = static_cast<ZRStack*>(held.Get())) {
                stack->ClearBackgroundFilter();
                stack->ClearMarkedFilter();
            }
        }
    } clear{held};

    // With no card term a card found by ResolveStack is kept. Otherwise the stack's "this" card is
    // taken, after any background filter was set.
    if (m_card.form == 0) {
        if (*inOutCard == nullptr)
            *inOutCard = stack->GetChildCard(kFormThis, nullptr, kZRObjectTypeCard);
        return true;
    }
    // An ordinal needs no evaluation, and its lookup may leave *inOutCard null while still
    // returning true.
    if (IsOrdinal(m_card.form)) {
        if (m_marked)
            stack->SetMarkedFilter();
        *inOutCard = stack->GetChildCard(m_card.form, nullptr, kZRObjectTypeCard);
        return true;
    }
    ZRAutoRef<ZRStringRef> text;
    if (!ctxt.EvalExprAsString(m_card.expression, kErrorGoCard, text.Out()))
        return false;
    // The evaluation may have deleted the stack, so the handle is tested before the filter and the
    // lookup touch it.
    if (!held.IsValid())
        return ctxt.ThrowError(kErrorGoCard);
    if (m_marked)
        stack->SetMarkedFilter();
    *inOutCard = stack->GetChildCard(m_card.form, text.Get(), kZRObjectTypeCard);
    if (*inOutCard != nullptr)
        return true;
    // The text may itself be a whole stack. Only when the lookup by card failed is it built, and
    // its current card becomes the destination.
    if (!ZRInterfaceIsStackText(text.Get())) {
        SetResultWhenClear(ctxt, "No such a card");
        return false;
    }
    ZRStack* built = ZRInterfaceBuildStackFromText(text.Get());
    if (built == nullptr) {
        SetResultWhenClear(ctxt, "can't build stack from string");
        SetResultWhenClear(ctxt, "No such a card");
        return false;
    }
    *inOutCard = built->EnsureCurrentCard();
    return true;
}

void ZRGoStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    // Cleared before anything is resolved, because the messages set along the way go only into a
    // clear result.
    ZRExecContextClearResult(&ctxt);
    // The widget form is complete in itself: no stack or card is resolved and the window, mode and
    // visibility are not used.
    if (m_widget != nullptr) {
        auto* widget = static_cast<ZRWidget*>(
            ZRStatementResolveObjectOfType(ctxt, m_widget, kZRObjectTypeWidget, kErrorGoWidget, kErrorGoWidget));
        if (widget == nullptr)
            return;
        if (m_widgetDirection == kFormBack)
            ZRInterfaceExecGoBackInWidget(ctxt, widget);
        else
            ZRInterfaceExecGoForwardInWidget(ctxt, widget);
        return;
    }
    if (!HasTerms()) {
        ctxt.ThrowError(kErrorGoNothing);
        return;
    }
    ZRStack* stack;
    ZRCard* card;
    bool home;
    if (!EvalStack(ctxt, &stack, &card, &home))
        return;
    if (stack != nullptr)
        stack->StopEditingGroup();

    double steps = 1;
    uint32_t navigation = 0;
    // Home skips the card term and takes the home stack's "this" card. A null stack skips
    // everything, leaving the card null and navigation 0.
    if (stack != nullptr && !home) {
        // Recent (9) and the moves 1 to 4 are picked out here and never reach EvalCard. The step
        // count is evaluated for back and forth only; without an expression it is 1.
        if (m_card.form == kFormRecent ||
            (m_card.form >= kFormStart && m_card.form <= kFormFinish)) {
            navigation = m_card.form;
            stack->ClearBackgroundFilter();
            if ((navigation == kFormBack || navigation == kFormForth) &&
                !ctxt.EvalOptionalExprAsDouble(m_card.expression, 1, kErrorGoCard, &steps))
                return;
        } else if (!EvalCard(ctxt, stack, &card)) {
            return;
        }
    } else if (home && stack != nullptr) {
        card = stack->GetChildCard(kFormThis, nullptr, kZRObjectTypeCard);
    }

    // The window's term may run a handler that deletes the card to go to.
    const ZRObjectHandle chosen(card);
    ZRAutoRef<ZRStringRef> window;
    if (!m_thisWindow && !ctxt.EvalOptionalExprAsNullableString(m_window, kErrorGoWindow, window.Out()))
        return;
    // The handle is invalid for a null card too, so the pointer is tested first to tell a deleted
    // card from one that was never found.
    if (card != nullptr && !chosen.IsValid()) {
        ctxt.ThrowError(kErrorGoCard);
        return;
    }
    ctxt.SetLineAndColumn(m_line, m_column);
    // The order decides: home first, then the navigation moves, which ignore window and mode, and
    // only then the card. A named window takes precedence over "as" with a mode. For "this window"
    // the name stays null, so the last call handles it.
    if (home)
        ZRInterfaceExecGoHome(ctxt, card);
    else if (navigation == kFormStart || navigation == kFormFinish)
        ZRInterfaceExecGoStartOrFinish(ctxt, navigation == kFormStart);
    else if (navigation == kFormBack || navigation == kFormForth)
        ZRInterfaceExecGoBackOrForth(ctxt, navigation == kFormForth, steps);
    else if (navigation == kFormRecent)
        ZRInterfaceExecGoRecentCard(ctxt);
    else if (window.Get() != nullptr)
        ZRInterfaceExecGoCardInWindow(ctxt, card, window.Get(), m_visibility, m_thisWindow);
    else
        ZRInterfaceExecGoCardAsMode(ctxt, card, m_mode, m_visibility, m_thisWindow);
}

// --- find

ZRFindStatement::~ZRFindStatement()
{
    delete m_text;
    delete m_field;
}

ZRParseStatus ZRFindStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    return ParseFindOperands(sp, &m_mode, &m_text, &m_field, kParseErrorFindNothing, kParseErrorFindText,
                             kParseErrorFindField);
}

void ZRFindStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    ZRAutoRef<ZRStringRef> text;
    // Only the text is evaluated here; the field chunk is passed on as parsed.
    if (!ctxt.EvalExprAsString(m_text, kErrorFindText, text.Out()))
        return;
    ZRInterfaceExecFind(ctxt, ZRFindMode(m_mode), text.Get(), m_field);
    // A find that fails says so in the result, not as an error.
    ctxt.SetStatus(kZRExecStatusNormal);
}

// --- mark, unmark

ZRMarkStatement::~ZRMarkStatement()
{
    delete m_where;
    delete m_text;
    delete m_field;
    delete m_card;
}

// The forms are told apart afterwards by which member is set: m_card for a single card, m_where
// for a condition, m_text for a search, and none of them for "all cards".
ZRParseStatus ZRMarkStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (!NextToken(sp))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorMarkAll);
    const ZRKeywordRow* row;
    if (!IsWordOf(sp, kZRKeywordTableMark, &row) || (row->code != kMarkAll && row->code != kMarkCards)) {
        // Another word of the mark table in first place, such as "where", is an error. A word
        // outside the table starts the chunk of a single card and is given back to it.
        if (IsWordOf(sp, kZRKeywordTableMark, &row))
            return ZRScriptPointFail(sp, kParseErrorMarkAll);
        ZRScriptPointBackup(sp);
        if ((m_card = ZRStatementParseObjectChunk(sp)) == nullptr)
            return ZRScriptPointFail(sp, kParseErrorMarkCard);
        return Done(sp);
    }
    if (row->code == kMarkAll) {
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableMark, kZRTokenTypeOption, kMarkCards))
            return ZRScriptPointFail(sp, kParseErrorMarkAll);
        return Done(sp);
    }
    // "cards" alone is not enough, it needs "where" or "by finding"; marking every card takes the
    // word "all".
    if (!NextToken(sp))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorMarkCards);
    if (IsWordOf(sp, kZRKeywordTableMark, &row) && row->code == kMarkWhere) {
        if (sp.ParseExpression(false, true, &m_where) != kZRParseNormal)
            return ZRScriptPointFail(sp, kParseErrorMarkWhere);
        return Done(sp);
    }
    if (IsWordOf(sp, kZRKeywordTableMark, &row) && row->code == kMarkBy) {
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableMark, kZRTokenTypeOption, kMarkFinding))
            return ZRScriptPointFail(sp, kParseErrorMarkFinding);
        return ParseFindOperands(sp, &m_mode, &m_text, &m_field, kParseErrorMarkFindNothing,
                                 kParseErrorMarkFindText, kParseErrorMarkFindField);
    }
    return ZRScriptPointFail(sp, kParseErrorMarkAfterCards);
}

void ZRMarkStatement::Exec(ZRExecContext& ctxt)
{
    ctxt.SetLineAndColumn(m_line, m_column);
    if (m_card != nullptr) {
        ZRObjectTarget target;
        // An object that cannot be resolved and one that is not a card raise the same error; the
        // cast below relies on this test.
        ZRObject* object = m_card->GetObjectAndPart(ctxt, target, true) ? target.GetObject() : nullptr;
        if (object == nullptr || object->GetType() != kZRObjectTypeCard) {
            ctxt.ThrowError(kErrorMarkTarget);
            return;
        }
        ZRInterfaceExecMarkCard(ctxt, static_cast<ZRCard*>(object), m_mark);
        return;
    }
    if (m_text != nullptr) {
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.EvalExprAsString(m_text, kErrorMarkFindText, text.Out()))
            return;
        ZRInterfaceExecMarkCardsFinding(ctxt, ZRFindMode(m_mode), text.Get(), m_field, m_mark);
    } else if (m_where != nullptr) {
        // The condition is handed over unevaluated, while the search text above is evaluated once
        // before its body runs.
        ZRInterfaceExecMarkCardsWhere(ctxt, m_where, m_mark);
    } else {
        ZRInterfaceExecMarkAllCards(ctxt, m_mark);
    }
    // As with find, the search, condition and "all" forms end with a normal status. The single
    // card form returns earlier and keeps the status it has.
    ctxt.SetStatus(kZRExecStatusNormal);
}

// --- push, pop

ZRPushStatement::~ZRPushStatement()
{
    delete m_card;
}

ZRParseStatus ZRPushStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kChunkRecent)) {
        m_recent = true;
        ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kChunkCard);
        return Done(sp);
    }
    // "card" may be the whole operand or the start of a chunk such as "card 2 of stack x". It is
    // skipped on trial; if more follows, the point goes back to this copy so that the chunk parser
    // sees the word itself.
    const ZRScriptPoint start(sp);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kChunkCard)) {
        ZRScriptSymbol symbol;
        const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;
        if (read != kZRParseNormal)
            return kZRParseNormal;  // "push card": the current card
        sp.Assign(start);
    }
    // Tells a read error during the trial from a plain miss before the chunk is attempted.
    if (ZRErrorIsPending())
        return kZRParseError;
    if ((m_card = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, kParseErrorPushCard);
    return kZRParseNormal;
}

void ZRPushStatement::Exec(ZRExecContext& ctxt)
{
    if (m_card == nullptr) {
        // A null m_card stands for two forms, and m_recent tells "push recent card" from "push
        // card".
        if (m_recent)
            ZRInterfaceExecPushRecentCard(ctxt);
        else
            ZRInterfaceExecPushCurrentCard(ctxt);
        return;
    }
    if (ZRObject* card =
            ZRStatementResolveObjectOfType(ctxt, m_card, kZRObjectTypeCard, kErrorPushCard, kErrorPushNotCard))
        ZRInterfaceExecPushCard(ctxt, static_cast<ZRCard*>(card));
}

ZRPopStatement::~ZRPopStatement()
{
    delete m_destination;
}

ZRParseStatus ZRPopStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, 0))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kParseErrorPopCard);
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    // "pop card" alone is complete and leaves m_destination null, which Exec takes as the order to
    // go to the card.
    if (read != kZRParseNormal)
        return kZRParseNormal;
    const ZRKeywordRow* row;
    if (!IsWordOf(sp, kZRKeywordTableFactors, &row) || row->type != kZRTokenTypePreposition) {
        ZRScriptPointBackup(sp);  // the next statement's
        return kZRParseNormal;
    }
    if (row->code != kZRChunkPrepositionAfter && row->code != kZRChunkPrepositionBefore &&
        row->code != kZRChunkPrepositionInto)
        return ZRScriptPointFail(sp, kParseErrorPopPreposition);
    m_preposition = row->code;
    // Kept in the member before it is parsed, so the destructor deletes it when the parse fails.
    // The nothrow form makes running out of memory a null pointer, reported as a bad destination.
    m_destination = new (std::nothrow) ZRChunk(true);
    if (m_destination == nullptr || m_destination->Parse(sp, false) != kZRParseNormal)
        return ZRScriptPointFail(sp, kParseErrorPopDestination);
    return kZRParseNormal;
}

void ZRPopStatement::Exec(ZRExecContext& ctxt)
{
    if (m_destination == nullptr) {
        ZRInterfaceExecPopCard(ctxt);
        return;
    }
    // With a destination the popped card comes back as text and is put into, before or after the
    // container. A failed pop and a failed put raise the same error, and by the time the put runs
    // the pop has already been done.
    ZRAutoRef<ZRStringRef> card;
    if (!ZRInterfaceExecPopCardInto(ctxt, card.Out())) {
        ctxt.ThrowError(kErrorPop);
        return;
    }
    if (!m_destination->Put(ctxt, ZRChunkPreposition(m_preposition), card.Get(), false))
        ctxt.ThrowError(kErrorPop);
}
