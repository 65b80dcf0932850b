// The parse halves of if, repeat, switch and the flow words. Statement lists are read token by
// token: a line end is skipped, a command word or identifier starts a statement, and the structure
// words ("then", "else", "case", "end" ...) steer the structure.
#include "exec/var_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "exec/script_handler.h"
#include "syntax/control_structures.h"
#include "syntax/expression.h"
#include "syntax/handler_call.h"
#include "syntax/script_point.h"
#include "syntax/statement_factory.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorIfCondition = 184;
constexpr uint16_t kErrorIfLineEnd = 185;
constexpr uint16_t kErrorIfStatement = 186;
constexpr uint16_t kErrorIfRead = 187;
constexpr uint16_t kErrorIfNotStatement = 188;
constexpr uint16_t kErrorIfNoThen = 189;
constexpr uint16_t kErrorIfStructure = 190;
constexpr uint16_t kErrorRepeatStatement = 319;
constexpr uint16_t kErrorRepeatForm = 320;
constexpr uint16_t kErrorRepeatLineEnd = 321;
constexpr uint16_t kErrorRepeatRead = 322;
constexpr uint16_t kErrorRepeatHeaderEnd = 323;
constexpr uint16_t kErrorRepeatStructure = 325;
constexpr uint16_t kErrorRepeatEndOfScript = 326;
constexpr uint16_t kErrorRepeatEnd = 327;
constexpr uint16_t kErrorRepeatStart = 328;
constexpr uint16_t kErrorRepeatVariable = 330;
constexpr uint16_t kErrorRepeatDown = 331;
constexpr uint16_t kErrorRepeatNoEquals = 332;
constexpr uint16_t kErrorRepeatIn = 333;
constexpr uint16_t kErrorRepeatNotStatement = 334;
constexpr uint16_t kErrorRepeatEquals = 335;
constexpr uint16_t kErrorRepeatToWord = 336;
constexpr uint16_t kErrorRepeatDirection = 337;
constexpr uint16_t kErrorRepeatNoVariable = 338;
constexpr uint16_t kErrorRepeatEndWord = 339;
constexpr uint16_t kErrorSwitchCase = 409;
constexpr uint16_t kErrorSwitchExpression = 410;
constexpr uint16_t kErrorSwitchStatement = 411;
constexpr uint16_t kErrorSwitchRead = 412;
constexpr uint16_t kErrorSwitchNotStatement = 413;
constexpr uint16_t kErrorSwitchEnd = 414;
constexpr uint16_t kErrorExitTarget = 97;
constexpr uint16_t kErrorExitToNothing = 98;
constexpr uint16_t kErrorNextNothing = 255;
constexpr uint16_t kErrorNextNotRepeat = 256;
constexpr uint16_t kErrorPassName = 269;
constexpr uint16_t kErrorPassPrivate = 472;

// Codes of the exit-target table.
constexpr uint32_t kExitWordTop = 1;
// These numbers are compared with row->code after a lookup in kZRKeywordTableExitTargets, so they
// have to change together with that table's rows.
constexpr uint32_t kExitWordRepeat = 2;
constexpr uint32_t kExitWordSwitch = 3;
constexpr uint32_t kExitWordTo = 4;
// Codes of the repeat-form table.
constexpr uint32_t kRepeatWordFor = 2;
constexpr uint32_t kRepeatWordForever = 3;
constexpr uint32_t kRepeatWordUntil = 5;
constexpr uint32_t kRepeatWordWhile = 6;
constexpr uint32_t kRepeatWordWith = 7;

// Callers return this result directly, so each level of nesting adds its own code on the way out
// and a failed inner statement ends up with one error for each structure around it.
ZRParseStatus Fail(ZRScriptPoint& sp, uint16_t code)
{
    return ZRScriptPointThrowParseError(sp, code);
}

// Reads the next token; normal, end of line (left unread), end of script or error (a reader error
// has been added).
ZRParseStatus NextToken(ZRScriptPoint& sp, ZRScriptSymbol* symbol)
{
    return ZRScriptPointNext(sp, symbol);
}

// Gives the keyword row only for words that steer a structure. A token that is no identifier, a
// word missing from the command table and a real command all give null, which tells the if parser
// to try the token as a statement.
const ZRKeywordRow* StructureWord(ZRScriptPoint& sp, ZRScriptSymbol symbol)
{
    if (symbol != kZRScriptSymbolIdentifier)
        return nullptr;
    const ZRKeywordRow* row = nullptr;
    if (sp.LookupKeyword(kZRKeywordTableCommands, &row) != kZRParseNormal)
        return nullptr;
    return row->type == kZRTokenTypeCommand || row->type == kZRTokenTypeHandlerType ? nullptr : row;
}

// True when the token is the name of the handler being parsed (caselessly).
bool TokenIsHandlerName(ZRScriptPoint& sp)
{
    // The tests run left to right: the handler and its name must exist before the token is fetched
    // and compared. A true result therefore also proves that GetHandler() is not null, which the
    // pass statement relies on.
    ZRScriptHandler* handler = sp.GetHandler();
    ZRNameRef token = nullptr;
    return handler != nullptr && handler->GetName() != nullptr && ZRScriptPointGetTokenName(sp, &token) &&
           ZRNameIsEqualToCaseless(token, handler->GetName());
}

// The variable named by the current token for a loop: no constant, found or declared empty.
ZRParseStatus LoopVariable(ZRScriptPoint& sp, ZRVarRef** out)
{
    // A successful lookup hands over a new expression. It is needed only as proof that the word is
    // a constant, so it is deleted before the loop variable is refused.
    ZRExpression* constant = nullptr;
    if (sp.FindConstant(&constant) == kZRParseNormal) {
        delete constant;
        return Fail(sp, kErrorRepeatVariable);
    }
    ZRNameRef name = nullptr;
    // An error that is already pending is kept and not doubled; otherwise 330 is added. Either way
    // an error is left behind, which is why ParseForEach and ParseWith return a bare kZRParseError
    // after this call.
    if (!ZRScriptPointGetTokenName(sp, &name) || sp.FindOrDeclareVariable(name, kZREmptyString, out) != kZRParseNormal)
        return ZRErrorIsPending() ? kZRParseError : Fail(sp, kErrorRepeatVariable);
    return kZRParseNormal;
}

// The line must end here (the line end is left unread).
bool AtLineEnd(ZRScriptPoint& sp)
{
    ZRScriptSymbol symbol;
    ZRParseStatus status = NextToken(sp, &symbol);
    // Only a token that was really read is backed up. The end of the script counts as a line end,
    // while a reader error gives false and so makes the caller fail.
    if (status == kZRParseNormal)
        ZRScriptPointBackup(sp);
    return status == kZRParseEndOfLine || status == kZRParseEndOfScript;
}

// How deep control structures may nest inside one another. Reading, running and deleting a
// structure all recurse once per level, so a script nested deeper than anyone writes by hand (a
// damaged or hostile stack) is refused before it could exhaust the machine stack.
constexpr uint32_t kStatementNestingLimit = 256;
// Number of Parse calls now running below ZRStatementParseAtToken. Plain commands take a level
// too: if the outermost structure also came through there, 255 nested structures can hold a
// command, but the body of a 256th finds the counter at 256 and is refused.
uint32_t statementNesting = 0;

}  // namespace

// Four outcomes: normal with a statement in *out that the caller now owns; no match with
// *structureWord set, for a word such as "end"; no match with it null, for a token that cannot
// start a statement; and an error, with *out null. Callers must look at the word before they treat
// a no match as wrong.
ZRParseStatus ZRStatementParseAtToken(ZRScriptPoint& sp, uint32_t symbol, const ZRKeywordRow** structureWord,
                                      ZRStatement** out)
{
    *structureWord = nullptr;
    *out = nullptr;
    if (symbol != kZRScriptSymbolIdentifier)
        return kZRParseNoMatch;
    const ZRKeywordRow* row = nullptr;
    ZRStatement* node;
    if (sp.LookupKeyword(kZRKeywordTableCommands, &row) == kZRParseNormal) {
        // The command table also holds the structure words. They are handed back instead of being
        // parsed, because only the enclosing structure knows whether "else" or "end" fits at this
        // point.
        if (row->type != kZRTokenTypeCommand && row->type != kZRTokenTypeHandlerType) {
            *structureWord = row;
            return kZRParseNoMatch;
        }
        node = ZRStatementCreateWithCode(int16_t(row->code));
    } else {
        // An identifier that the command table does not know is taken as a call of a command by
        // that name, so a misspelt keyword is not refused here.
        ZRNameRef name = nullptr;
        if (!ZRScriptPointGetTokenName(sp, &name))
            return kZRParseError;
        node = ZRCommandCallCreate(name);
    }
    if (node == nullptr)
        return kZRParseError;
    // The caller adds the error of its own structure, level by level out.
    if (statementNesting == kStatementNestingLimit) {
        delete node;
        return kZRParseError;
    }
    // The counter must return to its old value on failure as well, so nothing may return between
    // the two steps; a lost decrement would shrink the limit for every later parse.
    ++statementNesting;
    const ZRParseStatus parsed = node->Parse(sp);
    --statementNesting;
    // The node has not been handed out yet, so it is deleted here and the caller has nothing to
    // release.
    if (parsed != kZRParseNormal) {
        delete node;
        return kZRParseError;
    }
    *out = node;
    return kZRParseNormal;
}

// --- if

ZRParseStatus ZRIfStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (sp.ParseExpression(false, true, &m_condition) != kZRParseNormal)
        return Fail(sp, kErrorIfCondition);

    // Selects the list that takes the next statement. It changes only when "then" or "else" is
    // read, while layout follows the line ends.
    enum Branch { kNone, kThen, kElse } branch = kNone;
    // True while the current branch can still take a statement. "then" and "else" set it; a
    // single-line then statement clears it, after which only "then" or "else" can continue the if
    // and another token ends it.
    bool mayTake = false;
    // 0 start; 1 then statement on the "then" line; 2 line ended before "then" or after a
    // single-line then statement; 3 multi-line then block; 4 multi-line else block.
    int layout = 0;
    ZRStatementListBuilder thenList{&m_then};
    ZRStatementListBuilder elseList{&m_else};
    for (;;) {
        ZRScriptSymbol symbol;
        ZRParseStatus status = NextToken(sp, &symbol);
        if (status == kZRParseError)
            return Fail(sp, kErrorIfRead);
        if (status == kZRParseEndOfScript)
            return kZRParseNormal;
        if (status == kZRParseEndOfLine) {
            // A line end turns single-line forms into blocks. "if x then" and a line end goes from
            // 0 to 3, and a later "else" with its own line end from 3 to 4. "if x" alone on its
            // line goes from 0 to 2, and a "then" ending the next line from 2 to 3.
            switch (layout) {
            case 0:
                layout = branch == kThen ? 3 : 2;
                break;
            case 1:
                if (branch == kElse)
                    return kZRParseNormal;
                layout = 2;
                mayTake = false;
                break;
            case 2:
                layout = branch == kElse ? 4 : 3;
                break;
            case 3:
                if (branch == kElse)
                    layout = 4;
                break;
            default:
                break;
            }
            // NextToken leaves the line end unread, so it has to be consumed here; otherwise the
            // loop would meet the same line end again and move layout on once more.
            if (sp.SkipToEndOfLine() != kZRParseNormal)
                return kZRParseNormal;  // the end of the script ends the if
            continue;
        }
        // Structure words are looked at before any statement is tried, since "then" and "else"
        // must be accepted even when mayTake is false.
        const ZRKeywordRow* word = StructureWord(sp, symbol);
        if (word != nullptr && word->type == kZRTokenTypeThen) {
            branch = kThen;
            mayTake = true;
            continue;
        }
        if (word != nullptr && word->type == kZRTokenTypeElse) {
            branch = kElse;
            mayTake = true;
            continue;
        }
        if (!mayTake) {
            if (branch == kNone)
                return Fail(sp, kErrorIfNoThen);
            // The token belongs to whatever encloses this if, so it is put back. With "if a then",
            // a line "if b then put 1" and a line "end if", the inner if stops at "end" and leaves
            // it for the outer one to read.
            ZRScriptPointBackup(sp);
            return kZRParseNormal;
        }
        // "then" and "else" were handled above, so "end" is the one structure word left that fits,
        // and "if" must follow it. A "case" or "end repeat" here means that the block was never
        // closed.
        if (word != nullptr) {
            if (word->type != kZRTokenTypeEnd)
                return Fail(sp, kErrorIfStructure);
            if (NextToken(sp, &symbol) != kZRParseNormal || !sp.TokenIs("if"))
                return Fail(sp, kErrorIfStructure);
            return kZRParseNormal;
        }
        if (branch == kNone)
            return Fail(sp, kErrorIfNoThen);
        ZRStatement* statement = nullptr;
        // word is null at this point, so a no match can only mean a token that is no identifier,
        // such as a number at the start of a line.
        status = ZRStatementParseAtToken(sp, symbol, &word, &statement);
        if (status == kZRParseNoMatch)
            return Fail(sp, kErrorIfNotStatement);
        if (status != kZRParseNormal)
            return Fail(sp, kErrorIfStatement);
        // An else statement ends the if at once unless "else" ended its line (layout 4). So "else
        // put 2" needs no "end if", even after a multi-line then block in layout 3.
        if (branch == kElse) {
            elseList.Append(statement);
            if (layout != 4)
                return kZRParseNormal;
            continue;
        }
        thenList.Append(statement);
        // "if x then put 1" goes from layout 0 to 1 here and the line end then makes it 2. A
        // following "else" line still joins this if, and another statement is left to the
        // enclosing list. In layout 3 mayTake stays true and the block goes on.
        if (layout == 0) {
            layout = 1;
            mayTake = false;
        } else if (layout == 2) {
            mayTake = false;
        }
    }
}

// --- repeat

ZRParseStatus ZRRepeatStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // The header may stop before its line is finished. The body loop must not start until the rest
    // of that line has been skipped, or a trailing "times" would be parsed as a command call.
    ZRParseStatus status = ParseHeader(sp);
    if (status != kZRParseNormal)
        return status;
    // What the header leaves on its line ("times", a comment) is no statement of the body.
    if (sp.SkipRestOfLine() != kZRParseNormal)
        return Fail(sp, kErrorRepeatEndOfScript);

    ZRStatementListBuilder body{&m_body};
    for (;;) {
        ZRScriptSymbol symbol;
        status = NextToken(sp, &symbol);
        if (status == kZRParseError)
            return Fail(sp, kErrorRepeatStatement);
        // Unlike if and switch, a repeat does not accept the end of the script as its own end; it
        // has to meet "end repeat".
        if (status == kZRParseEndOfScript)
            return Fail(sp, kErrorRepeatEndOfScript);
        if (status == kZRParseEndOfLine) {
            if (sp.SkipToEndOfLine() != kZRParseNormal)
                return Fail(sp, kErrorRepeatEndOfScript);
            continue;
        }
        const ZRKeywordRow* word = nullptr;
        ZRStatement* statement = nullptr;
        status = ZRStatementParseAtToken(sp, symbol, &word, &statement);
        if (status == kZRParseNormal) {
            body.Append(statement);
            continue;
        }
        if (status != kZRParseNoMatch)
            return Fail(sp, kErrorRepeatStatement);
        // No match without a word means that the token starts nothing. With a word it must be
        // "end", so a stray "else" or "case" in the body is refused with a code of its own.
        if (word == nullptr)
            return Fail(sp, kErrorRepeatNotStatement);
        if (word->type != kZRTokenTypeEnd)
            return Fail(sp, kErrorRepeatStructure);
        if (NextToken(sp, &symbol) != kZRParseNormal || !sp.TokenIs("repeat"))
            return Fail(sp, kErrorRepeatEndWord);
        return kZRParseNormal;
    }
}

// Chooses m_form from the first token after "repeat" and fills the expressions that form needs. A
// bare "repeat" loops forever; its line end stays unread for Parse to skip.
ZRParseStatus ZRRepeatStatement::ParseHeader(ZRScriptPoint& sp)
{
    ZRScriptSymbol symbol;
    ZRParseStatus status = NextToken(sp, &symbol);
    if (status == kZRParseEndOfLine) {
        m_form = kZRRepeatFormForever;
        return kZRParseNormal;
    }
    if (status != kZRParseNormal)
        return Fail(sp, kErrorRepeatRead);
    const ZRKeywordRow* row = nullptr;
    // A first word outside the table of forms must begin a count. In "repeat 10 times" the 10 has
    // already been read, so it is put back for the expression parser to read again.
    if (sp.LookupKeyword(kZRKeywordTableRepeatForms, &row) != kZRParseNormal) {
        ZRScriptPointBackup(sp);
        m_form = kZRRepeatFormCounted;
        if (sp.ParseExpression(false, true, &m_main) != kZRParseNormal)
            return Fail(sp, kErrorRepeatForm);
        return kZRParseNormal;  // the rest of the line ("times") is skipped unexamined
    }
    switch (row->code) {
    case kRepeatWordForever:
        m_form = kZRRepeatFormForever;
        return kZRParseNormal;
    case kRepeatWordUntil:
    case kRepeatWordWhile:
        m_form = row->code == kRepeatWordUntil ? kZRRepeatFormUntil : kZRRepeatFormWhile;
        // Nothing may follow the condition on its line. Parse skips the rest of the header line
        // unexamined, so this is the last place where extra words can be caught.
        if (sp.ParseExpression(false, true, &m_main) != kZRParseNormal || !AtLineEnd(sp))
            return Fail(sp, kErrorRepeatForm);
        return kZRParseNormal;
    case kRepeatWordFor:
        m_form = kZRRepeatFormCounted;
        // One token of look-ahead separates "for each line x in y" from "for 10 times". When it is
        // not "each" it is put back, because it is the first token of the count.
        if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal && sp.TokenIs("each"))
            return ParseForEach(sp);
        ZRScriptPointBackup(sp);
        if (sp.ParseExpression(false, true, &m_main) != kZRParseNormal)
            return Fail(sp, kErrorRepeatForm);
        // After "for" and a count, the only word allowed is "times", and it must end the line.
        // Leaving it out is accepted too.
        if (NextToken(sp, &symbol) == kZRParseNormal) {
            if (!sp.TokenIs("times") || !AtLineEnd(sp))
                return Fail(sp, kErrorRepeatForm);
        }
        return kZRParseNormal;
    case kRepeatWordWith:
        m_form = kZRRepeatFormWith;
        return ParseWith(sp);
    default:
        // "each", "step" or "times" cannot start a repeat.
        return Fail(sp, kErrorRepeatForm);
    }
}

// Reads the unit, the variable, "in" and the container in that order, as in "line x in y", which
// fills m_unit, m_variable and m_main.
ZRParseStatus ZRRepeatStatement::ParseForEach(ZRScriptPoint& sp)
{
    ZRScriptSymbol symbol;
    const ZRKeywordRow* unit = nullptr;
    if (NextToken(sp, &symbol) != kZRParseNormal || sp.LookupKeyword(kZRKeywordTableUnits, &unit) != kZRParseNormal)
        return Fail(sp, kErrorRepeatForm);
    m_unit = unit->code;
    if (NextToken(sp, &symbol) != kZRParseNormal)
        return Fail(sp, kErrorRepeatForm);
    // LoopVariable has added its own error, so Fail is not used again here.
    if (LoopVariable(sp, &m_variable) != kZRParseNormal)
        return kZRParseError;
    if (NextToken(sp, &symbol) != kZRParseNormal || !sp.TokenIs("in"))
        return Fail(sp, kErrorRepeatIn);
    if (sp.ParseExpression(false, true, &m_main) != kZRParseNormal || !AtLineEnd(sp))
        return Fail(sp, kErrorRepeatForm);
    return kZRParseNormal;
}

// "repeat with i = 1 to 10 step 2" stores i in m_variable, 1 in m_start, 10 in m_main and 2 in
// m_stepExpression. m_step gives the direction chosen by the words: 1.0 for "to", -1.0 for "down
// to".
ZRParseStatus ZRRepeatStatement::ParseWith(ZRScriptPoint& sp)
{
    ZRScriptSymbol symbol;
    if (NextToken(sp, &symbol) != kZRParseNormal)
        return Fail(sp, kErrorRepeatNoVariable);
    if (LoopVariable(sp, &m_variable) != kZRParseNormal)
        return kZRParseError;
    if (NextToken(sp, &symbol) != kZRParseNormal)
        return Fail(sp, kErrorRepeatNoEquals);
    if (!sp.TokenIs("="))
        return Fail(sp, kErrorRepeatEquals);
    if (sp.ParseExpression(false, true, &m_start) != kZRParseNormal)
        return Fail(sp, kErrorRepeatStart);

    const ZRKeywordRow* row = nullptr;
    if (NextToken(sp, &symbol) != kZRParseNormal)
        return Fail(sp, kErrorRepeatDirection);
    // "to" is a row of the factors table and "down" is matched by its text. Another factor word
    // gives 336, and a word that is neither gives 337.
    if (sp.LookupKeyword(kZRKeywordTableFactors, &row) == kZRParseNormal) {
        if (row->type != kZRTokenTypeTo)
            return Fail(sp, kErrorRepeatToWord);
        m_step = 1.0;
    } else if (sp.TokenIs("down")) {
        if (NextToken(sp, &symbol) != kZRParseNormal ||
            sp.LookupKeyword(kZRKeywordTableFactors, &row) != kZRParseNormal || row->type != kZRTokenTypeTo)
            return Fail(sp, kErrorRepeatDown);
        m_step = -1.0;
    } else {
        return Fail(sp, kErrorRepeatDirection);
    }
    if (sp.ParseExpression(false, false, &m_main) != kZRParseNormal)
        return Fail(sp, kErrorRepeatEnd);
    ZRParseStatus status = NextToken(sp, &symbol);
    // "step" is the one word that may follow the end value. Its expression is stored beside
    // m_step, which keeps its 1.0 or -1.0.
    if (status == kZRParseNormal && sp.TokenIs("step")) {
        if (sp.ParseExpression(false, true, &m_stepExpression) != kZRParseNormal)
            return Fail(sp, kErrorRepeatStart);
        return kZRParseNormal;
    }
    if (status == kZRParseNormal)
        return Fail(sp, kErrorRepeatForm);
    return kZRParseNormal;
}

// --- switch

bool ZRSwitchStatement::AddCase(ZRExpression* expression, uint16_t start)
{
    // The count is 16 bits: one case more would wrap it and lose every case read so far.
    if (m_caseCount == UINT16_MAX) {
        // AddCase owns the expression from the moment it is called. Each failing path deletes it
        // and leaves m_caseCount as it was, so the caller must not delete it again.
        delete expression;
        return false;
    }
    // The arrays double when full (a count of 0 or a power of two): growing them by one case
    // at a time copied both at every case, which a long switch feels at each parse.
    const size_t count = m_caseCount;
    // The capacity is not stored; it follows from the count. With 4 cases, 4 & 3 is 0, so the
    // arrays grow to 8; with 5, 5 & 4 is 4 and there is still room. Growing by another rule would
    // break this test.
    if ((count & (count - 1)) == 0) {
        const size_t capacity = count == 0 ? 1 : count * 2;
        void* cases = nullptr;
        void* starts = nullptr;
        if (!ZRMemoryReallocate(m_cases, capacity * sizeof(ZRExpression*), &cases)) {
            delete expression;
            return false;
        }
        // Stored before the second reallocation, since the old block may already be gone. If that
        // one fails, m_cases is merely larger than needed and the next call at this count resizes
        // both again.
        m_cases = static_cast<ZRExpression**>(cases);
        if (!ZRMemoryReallocate(m_caseStarts, capacity * sizeof(uint16_t), &starts)) {
            delete expression;
            return false;
        }
        m_caseStarts = static_cast<uint16_t*>(starts);
    }
    m_cases[m_caseCount] = expression;
    m_caseStarts[m_caseCount] = start;
    m_caseCount++;
    return true;
}

ZRParseStatus ZRSwitchStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    ZRParseStatus status = NextToken(sp, &symbol);
    // "switch" may stand alone on its line, in which case no expression is read. Otherwise the
    // token just read is put back, because it opens the expression.
    if (status == kZRParseNormal) {
        ZRScriptPointBackup(sp);
        if (sp.ParseExpression(false, true, &m_expression) != kZRParseNormal)
            return Fail(sp, kErrorSwitchExpression);
    } else if (status != kZRParseEndOfLine || sp.SkipToEndOfLine() != kZRParseNormal) {
        return Fail(sp, kErrorSwitchEnd);
    }

    ZRStatementListBuilder list{&m_statements};
    // Counts the statements appended to m_statements, and each case records the count at its
    // position. For case 1, case 2, one statement, case 3, the starts are 0, 0 and 1, so the first
    // two cases share the same statements.
    uint16_t index = 0;
    for (;;) {
        status = NextToken(sp, &symbol);
        if (status == kZRParseError)
            return Fail(sp, kErrorSwitchRead);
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
            list.Append(statement);
            // Case starts are 16 bits wide, so the index may not wrap. The statement is already in
            // the list at this point and must not be deleted here.
            if (index == UINT16_MAX)
                return Fail(sp, kErrorSwitchStatement);
            index++;
            continue;
        }
        if (status != kZRParseNoMatch)
            return Fail(sp, kErrorSwitchStatement);
        if (word == nullptr)
            return Fail(sp, kErrorSwitchNotStatement);
        if (word->type == kZRTokenTypeCase) {
            ZRExpression* expression = nullptr;
            if (sp.ParseExpression(false, true, &expression) != kZRParseNormal) {
                // The expression is still a local here, not part of m_cases, so nothing else would
                // release it.
                delete expression;
                return Fail(sp, kErrorSwitchCase);
            }
            // A pending error, such as one from a failed allocation, is passed on as it is. A full
            // case table adds none, so 409 is added for it.
            if (!AddCase(expression, index))
                return ZRErrorIsPending() ? kZRParseError : Fail(sp, kErrorSwitchCase);
            if (!AtLineEnd(sp))
                return Fail(sp, kErrorSwitchCase);
        } else if (word->type == kZRTokenTypeDefault) {
            // Holds a statement index like the case starts. Unlike a case, "default" may be
            // followed by a statement on its own line.
            m_defaultStart = index;
        } else if (word->type == kZRTokenTypeEnd) {
            if (NextToken(sp, &symbol) != kZRParseNormal || !sp.TokenIs("switch"))
                return Fail(sp, kErrorSwitchEnd);
            return kZRParseNormal;
        } else {
            return Fail(sp, kErrorSwitchCase);
        }
    }
}

// --- exit, next, pass

ZRParseStatus ZRExitStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    if (NextToken(sp, &symbol) != kZRParseNormal)
        return Fail(sp, kErrorExitTarget);
    const ZRKeywordRow* row = nullptr;
    // A word that is no known target must name the handler being parsed, so a handler can be left
    // only by its own name.
    if (sp.LookupKeyword(kZRKeywordTableExitTargets, &row) != kZRParseNormal) {
        if (!TokenIsHandlerName(sp))
            return Fail(sp, kErrorExitTarget);
        m_target = kZRExitTargetHandler;
        return kZRParseNormal;
    }
    switch (row->code) {
    case kExitWordRepeat:
        m_target = kZRExitTargetRepeat;
        return kZRParseNormal;
    case kExitWordSwitch:
        m_target = kZRExitTargetSwitch;
        return kZRParseNormal;
    case kExitWordTop:
        m_target = kZRExitTargetTop;
        return kZRParseNormal;
    // Codes other than repeat, switch and top continue below, where a top word must follow. "exit
    // to top" therefore sets the same target as the top word alone.
    default:
        break;
    }
    // "to" and a top word.
    if (NextToken(sp, &symbol) != kZRParseNormal)
        return Fail(sp, kErrorExitToNothing);
    if (sp.LookupKeyword(kZRKeywordTableExitTargets, &row) != kZRParseNormal || row->code != kExitWordTop)
        return Fail(sp, kErrorExitTarget);
    m_target = kZRExitTargetTop;
    return kZRParseNormal;
}

// Nothing is stored beyond the position, since "repeat" is the only target a next can have.
ZRParseStatus ZRNextStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    if (NextToken(sp, &symbol) != kZRParseNormal)
        return Fail(sp, kErrorNextNothing);
    if (!sp.TokenIs("repeat"))
        return Fail(sp, kErrorNextNotRepeat);
    return kZRParseNormal;
}

ZRParseStatus ZRPassStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    if (NextToken(sp, &symbol) != kZRParseNormal || !TokenIsHandlerName(sp))
        return Fail(sp, kErrorPassName);
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0) == kZRParseNormal) {
        if (NextToken(sp, &symbol) != kZRParseNormal)
            return Fail(sp, kErrorPassName);
        m_toTop = true;
    }
    // GetHandler() can be used without a null test because TokenIsHandlerName succeeded above.
    // Moving this check before the name test would lose that guarantee.
    if (sp.GetHandler()->IsPrivate())
        return Fail(sp, kErrorPassPrivate);
    return kZRParseNormal;
}
