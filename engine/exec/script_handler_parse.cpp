// Parsing a handler: the header with its name and formal parameters, then the body statement by
// statement up to the "end" line that names the handler. Every failure adds its code to
// ZRparseerrors at the reader's position; the handler list then deletes the half-built handler.
#include <new>

#include "exec/error_list.h"
#include "exec/handler_list.h"
#include "exec/script_handler.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "runtime/engine_names.h"
#include "syntax/handler_call.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/statement.h"
#include "syntax/statement_factory.h"

namespace {

// Parse errors of handlers.
constexpr uint16_t kErrorBadStatement = 166;
constexpr uint16_t kErrorEndNamesOther = 167;
constexpr uint16_t kErrorBadLineEnd = 168;
constexpr uint16_t kErrorBadName = 169;
constexpr uint16_t kErrorBadParameter = 170;
constexpr uint16_t kErrorHeaderNotEnded = 171;
constexpr uint16_t kErrorNoEnd = 173;
constexpr uint16_t kErrorEndWithoutName = 174;
constexpr uint16_t kErrorNoName = 175;
constexpr uint16_t kErrorNotACommand = 176;
constexpr uint16_t kErrorDuplicateParameter = 493;

// The statement code of "log", the one command word a handler may be named after.
constexpr uint32_t kStatementLog = 64;

// Any status but normal counts as no match, and the row found is dropped because only its presence
// matters here.
bool IsKeyword(const ZRScriptPoint& sp, ZRKeywordTableId table)
{
    const ZRKeywordRow* row;
    return sp.LookupKeyword(table, &row) == kZRParseNormal;
}

// Narrower than IsKeyword: a word the table holds under another type gives false. The row is read
// only after the lookup succeeded, since nothing else sets it.
bool IsKeywordOfType(const ZRScriptPoint& sp, ZRKeywordTableId table, ZRTokenType type)
{
    const ZRKeywordRow* row;
    return sp.LookupKeyword(table, &row) == kZRParseNormal && row->type == type;
}

// True when the token names a constant where the point reads (the constant's node is dropped).
bool IsConstant(ZRScriptPoint& sp)
{
    ZRExpression* constant = nullptr;
    if (sp.FindConstant(&constant) != kZRParseNormal)
        return false;
    delete constant;
    return true;
}

}  // namespace

ZRParseStatus ZRScriptHandler::NewParameter(ZRScriptPoint& sp)
{
    const char16_t* chars = sp.GetTokenChars();
    uint32_t length = sp.GetTokenLength();
    uint8_t flags = 0;
    // The "@" is a mark and not part of the name: "@total", 6 characters long, becomes the formal
    // "total" of 5 with the by-reference flag. Bind then puts the caller's own container in that
    // formal's slot instead of copying a value.
    if (length > 0 && chars[0] == u'@') {
        flags = kZRScriptParameterByReference;
        ++chars;
        --length;
    }
    // Holds the new name until return, so the duplicate and failure paths need no release of their
    // own.
    ZRAutoRef<ZRNameRef> name;
    if (!ZRNameCreateWithChars(chars, length, name.Out()))
        return kZRParseError;
    // Asked before AddParameter, so a name already among the formals never gets a second slot.
    uint32_t index;
    if (FindFormal(name.Get(), &index))
        return ZRScriptPointThrowParseError(sp, kErrorDuplicateParameter);
    return AddParameter(name.Get(), flags) ? kZRParseNormal : kZRParseError;
}

ZRParseStatus ZRScriptHandler::Parse(ZRScriptPoint& sp, bool isPropertyHandler)
{
    // Execute reports a failed binding at the line before this one, and RunBody shows this line to
    // the debugger before the first statement.
    m_firstLine = uint16_t(sp.GetLine());
    m_handlerList = sp.GetHandlerList();
    m_isPropertyHandler = isPropertyHandler;

    // The name.
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorNoName);
    ZRNameRef name;
    if (!ZRScriptPointGetTokenName(sp, &name))
        return kZRParseError;
    // ParseBody compares the name on the "end" line with this one, and GetParameter returns it for
    // index 0.
    SetName(name);
    if (symbol != kZRScriptSymbolIdentifier || IsKeywordOfType(sp, kZRKeywordTableFactors, kZRTokenTypeFunction))
        return ZRScriptPointThrowParseError(sp, kErrorBadName);
    const ZRKeywordRow* row;
    // ParseBody looks up a statement's first word among the commands before it considers a call by
    // name, so a handler named after a command could not be called by a plain statement.
    if (sp.LookupKeyword(kZRKeywordTableCommands, &row) == kZRParseNormal && row->type == kZRTokenTypeCommand &&
        row->code != kStatementLog)
        return ZRScriptPointThrowParseError(sp, kErrorBadName);

    // A property handler's bracketed key.
    if (isPropertyHandler) {
        ZRParseStatus status = ZRScriptPointNext(sp, &symbol);
        if (status == kZRParseNormal && symbol == kZRScriptSymbolOpenBracket) {
            if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || symbol != kZRScriptSymbolIdentifier)
                return ZRScriptPointThrowParseError(sp, kErrorBadParameter);
            if (NewParameter(sp) != kZRParseNormal)
                return kZRParseError;
            if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || symbol != kZRScriptSymbolCloseBracket)
                return ZRScriptPointThrowParseError(sp, kErrorBadParameter);
            // Tells Execute to keep the first actual, the property's name, for this formal. With
            // "[k] v" and two actuals, k gets the name and v the value; with "v" alone Execute
            // skips the name, so v still gets the value.
            m_hasKeyParameter = true;
        } else if (status == kZRParseNormal) {
            // No key: the token goes back, to be read again as the first formal by the loop below.
            ZRScriptPointBackup(sp);
        } else if (status == kZRParseError) {
            return status;
        }
    }

    // The formal parameters, commas between them optional.
    ZRParseStatus status;
    // "a, b", "a b" and "a,,b" all declare the same two formals. The loop ends on the first status
    // that is not normal, and only an error among those stops the parse.
    while ((status = ZRScriptPointNext(sp, &symbol)) == kZRParseNormal) {
        if (symbol == kZRScriptSymbolComma)
            continue;
        if (symbol != kZRScriptSymbolIdentifier || IsKeyword(sp, kZRKeywordTableFactors) ||
            IsConstant(sp))
            return ZRScriptPointThrowParseError(sp, kErrorBadParameter);
        if (NewParameter(sp) != kZRParseNormal)
            return kZRParseError;
    }
    if (status == kZRParseError)
        return status;
    // A formal named "it" stands for the handler's "it"; otherwise it is an implicit local.
    for (uint32_t index = 0; index < m_parameters.size() && m_itIndex == kNoIt; ++index)
        if (ZRNameIsEqualToCaseless(m_parameters[index].name, ZREngineName<"it">())) {
            // The index counts in m_parameters when m_itIsParameter is set and in m_locals
            // otherwise, so the two must be read together. Setting it also ends the loop.
            m_itIndex = index;
            m_itIsParameter = true;
        }
    // With the empty string as its initial value, a call's "it" reads as empty and not as its own
    // name, which a null value would give.
    if (m_itIndex == kNoIt && !DeclareLocal(ZREngineName<"it">(), kZREmptyString, &m_itIndex))
        return kZRParseError;
    // Made only now because it takes the index and the flag settled just above.
    m_itReference = new (std::nothrow) ZRVarRef(this, m_itIndex, m_itIsParameter);
    if (m_itReference == nullptr)
        return kZRParseError;

    if (sp.SkipToEndOfLine() != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorHeaderNotEnded);
    sp.SetHandler(this);
    status = ParseBody(sp);
    // Cleared whatever ParseBody returned: a handler that failed is deleted, and the point must
    // not keep a pointer to it.
    sp.SetHandler(nullptr);
    return status;
}

// Leaves the loop only at a matching "end" line or on an error. Statements appended before an
// error stay with the handler.
ZRParseStatus ZRScriptHandler::ParseBody(ZRScriptPoint& sp)
{
    for (;;) {
        ZRScriptSymbol symbol;
        ZRParseStatus status = ZRScriptPointNext(sp, &symbol);
        // An empty line, or the rest of the line after a statement, makes no statement.
        if (status == kZRParseEndOfLine) {
            if (sp.SkipToEndOfLine() != kZRParseNormal)
                return ZRScriptPointThrowParseError(sp, kErrorBadLineEnd);
            continue;
        }
        // Running out of script before the "end" line arrives here too.
        if (status != kZRParseNormal || symbol != kZRScriptSymbolIdentifier)
            return ZRScriptPointThrowParseError(sp, kErrorNoEnd);

        ZRStatement* statement;
        const ZRKeywordRow* row;
        if (sp.LookupKeyword(kZRKeywordTableCommands, &row) == kZRParseNormal) {
            if (row->type == kZRTokenTypeEnd) {
                if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
                    return ZRScriptPointThrowParseError(sp, kErrorEndWithoutName);
                ZRNameRef name;
                if (!ZRScriptPointGetTokenName(sp, &name))
                    return kZRParseError;
                // Case does not count: "end MOUSEUP" closes a handler named "mouseUp".
                if (!ZRNameIsEqualToCaseless(name, m_name))
                    return ZRScriptPointThrowParseError(sp, kErrorEndNamesOther);
                // RunBody shows this line to the debugger once the statements are done.
                m_lastLine = uint16_t(sp.GetLine());
                // A comment may follow the name; what it holds is no script.
                sp.SkipRestOfLine();
                return kZRParseNormal;
            }
            if (row->type != kZRTokenTypeCommand)
                return ZRScriptPointThrowParseError(sp, kErrorNotACommand);
            statement = ZRStatementCreateWithCode(int16_t(row->code));
        } else {
            ZRNameRef name;
            if (!ZRScriptPointGetTokenName(sp, &name))
                return kZRParseError;
            // A word that is no command becomes a call by name; whether such a handler exists is
            // not asked here.
            statement = ZRCommandCallCreate(name);
        }
        if (statement == nullptr)
            return kZRParseError;
        // Until AppendStatement takes it the statement belongs to this loop, so a failed parse
        // must delete it.
        if (statement->Parse(sp) != kZRParseNormal) {
            delete statement;
            return ZRScriptPointThrowParseError(sp, kErrorBadStatement);
        }
        // Appended in script order, the order in which RunBody follows m_next.
        AppendStatement(statement);
    }
}
