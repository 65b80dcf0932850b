// The parse and run halves of "put". A put without a preposition replaces the message box; with
// one and a message-box word it puts into, after or before it; the output words name the page
// server's channels, which this engine does not have.
#include "syntax/data_statements.h"

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "exec/var_ref.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "library/message_box.h"
#include "library/runtime_commands.h"
#include "library/server_output.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorDestination = 300;
constexpr uint16_t kErrorValue = 301;
constexpr uint16_t kErrorWord = 302;
constexpr uint16_t kErrorGetValue = 147;
// Execution errors.
constexpr ZRScriptErrorCode kErrorConvert = 85;
constexpr ZRScriptErrorCode kErrorGetEval = 223;
constexpr ZRScriptErrorCode kErrorEval = 465;
constexpr ZRScriptErrorCode kErrorOutput = 467;

// Destination kinds.
constexpr uint8_t kKindMessageBox = 0;
// m_kind is filled straight from row->code, and 1, 4 and 7 are also cast to ZRChunkPreposition, so
// these values must agree with both the keyword rows and that type. Only 16 is set by hand, when
// "new" stands before a header.
constexpr uint8_t kKindAfter = 1;
constexpr uint8_t kKindBefore = 4;
constexpr uint8_t kKindInto = 7;
constexpr uint8_t kKindHeader = 15;
constexpr uint8_t kKindNewHeader = 16;
constexpr uint8_t kKindContent = 17;
constexpr uint8_t kKindMarkup = 18;
constexpr uint8_t kKindBinary = 19;
constexpr uint8_t kKindCookie = 20;

// Words of the output-header table.
constexpr uint32_t kOutputNew = 3;
constexpr uint32_t kOutputUnicode = 4;
constexpr uint32_t kOutputSecure = 5;
constexpr uint32_t kOutputHttpOnly = 6;
// Other words.
constexpr uint32_t kRepeatFor = 2;
constexpr uint32_t kRepeatUntil = 5;
constexpr uint32_t kRepeatWith = 7;
constexpr uint32_t kOfOn = 9;
constexpr uint32_t kShowHideMessage = 9;

bool SkipMessageBoxWord(ZRScriptPoint& sp)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableShowHide, kZRTokenTypeOption, kShowHideMessage);
}

}  // namespace

// m_wholeVariable is left out on purpose: it was obtained from m_destination and is not owned
// separately.
ZRPutStatement::~ZRPutStatement()
{
    delete m_value;
    delete m_destination;
    delete m_cookieName;
    delete m_cookiePath;
    delete m_cookieDomain;
    delete m_cookieExpiry;
}

// Reads the parts in a fixed order: name, optional path, optional domain, value, optional expiry.
// Parse has already taken the secure and http-only words, which stand before the cookie word.
ZRParseStatus ZRPutStatement::ParseCookie(ZRScriptPoint& sp)
{
    m_kind = kKindCookie;
    if (sp.ParseExpression(true, false, &m_cookieName) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorValue);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatFor) &&
        sp.ParseExpression(true, false, &m_cookiePath) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorValue);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOf, kOfOn) &&
        sp.ParseExpression(true, false, &m_cookieDomain) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorValue);
    // The result is ignored, so the word before the value may be left out.
    ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith);
    if (sp.ParseExpression(true, false, &m_value) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorValue);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatUntil) &&
        sp.ParseExpression(true, false, &m_cookieExpiry) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorValue);
    // The skips answer only found or not found, so an error raised inside one of them can be seen
    // here only as pending.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

ZRParseStatus ZRPutStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // The two options are tried once each, in this order. With http-only first, the secure word is
    // still unread when the cookie word is expected, and the statement is refused.
    m_secure = ZRScriptPointSkipWord(sp, kZRKeywordTableOutputHeaders, kZRTokenTypeCookieOption, kOutputSecure);
    m_httpOnly = ZRScriptPointSkipWord(sp, kZRKeywordTableOutputHeaders, kZRTokenTypeCookieOption, kOutputHttpOnly);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableOutputHeaders, kZRTokenTypePreposition, kKindCookie))
        return ParseCookie(sp);
    // Both options have a meaning for cookies alone, so finding one without the cookie word is an
    // error.
    if (m_secure || m_httpOnly)
        return ZRScriptPointFail(sp, kErrorWord);

    // A copy of the position to return to. The "new" word may turn out to be the start of the
    // value rather than part of a new header, and then it has to be read again as an expression.
    ZRScriptPoint beforeNew(sp);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableOutputHeaders, kZRTokenTypeCookieOption, kOutputNew)) {
        if (ZRScriptPointSkipWord(sp, kZRKeywordTableOutputHeaders, kZRTokenTypePreposition, kKindHeader)) {
            m_kind = kKindNewHeader;
            if (sp.ParseExpression(false, true, &m_value) != kZRParseNormal)
                return ZRScriptPointFail(sp, kErrorValue);
            return kZRParseNormal;
        }
        sp = beforeNew;
    }
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableOutputHeaders, kZRTokenTypeCookieOption, kOutputUnicode))
        m_flags |= kFlagUnicode;

    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    const ZRKeywordRow* row;
    // The order matters: row is set only by a successful lookup, so its type may be read only
    // after that test.
    if (read == kZRParseNormal && symbol == kZRScriptSymbolIdentifier &&
        sp.LookupKeyword(kZRKeywordTableOutputHeaders, &row) == kZRParseNormal &&
        row->type == kZRTokenTypePreposition) {
        m_kind = uint8_t(row->code);
        // Exec has no Unicode form for these two: a header is sent as text and binary is sent as
        // data already. The flag is refused here because Exec would otherwise ignore it.
        if ((m_flags & kFlagUnicode) != 0 && (m_kind == kKindHeader || m_kind == kKindBinary))
            return ZRScriptPointFail(sp, kErrorWord);
        if (sp.ParseExpression(false, true, &m_value) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorValue);
        return kZRParseNormal;
    }
    // Only a token that was read is put back; at a line end there is nothing to return.
    if (read == kZRParseNormal)
        ZRScriptPointBackup(sp);

    if (sp.ParseExpression(false, true, &m_value) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorValue);
    read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return kZRParseNormal;
    // A word that is no preposition belongs to the enclosing structure and is put back. In "if x
    // then put 1 else put 2" this leaves "else" for the if parser.
    if (sp.LookupKeyword(kZRKeywordTableFactors, &row) != kZRParseNormal || row->type != kZRTokenTypePreposition) {
        ZRScriptPointBackup(sp);
        return kZRParseNormal;
    }
    if (row->code != kKindAfter && row->code != kKindBefore && row->code != kKindInto)
        return ZRScriptPointFail(sp, kErrorWord);
    m_kind = uint8_t(row->code);
    // The message box may be named by two words in a row with the same code. The second call takes
    // the optional second one, and the pending test catches an error from either call.
    if (SkipMessageBoxWord(sp)) {
        SkipMessageBoxWord(sp);
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    }
    // The chunk is stored in the member before it is parsed, so the destructor releases it when
    // the parse fails.
    m_destination = new (std::nothrow) ZRChunk(true);
    if (m_destination == nullptr || m_destination->Parse(sp, false) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorDestination);
    // A whole variable is known now: the store then skips the chunk's own test on every run.
    if (m_destination->IsVariableChunk() && (m_flags & kFlagUnicode) == 0) {
        // The shortcut is limited to puts without the Unicode flag because the variable's
        // PutExecValue takes no such flag, while the chunk's does.
        m_wholeVariable = m_destination->GetVariableReference();
        m_putMode = ZRChunkPutModeOf(ZRChunkPreposition(m_kind));
    }
    return kZRParseNormal;
}

// Parts that were left out evaluate to the empty string, or to 0 for the expiry. If one evaluation
// fails, the function returns before the cookie is put.
void ZRPutStatement::ExecCookie(ZRExecContext& ctxt, ZRStringRef value)
{
    ZRAutoRef<ZRStringRef> name, path, domain;
    uint32_t expiry = 0;
    if (!ctxt.EvalOptionalExprAsString(m_cookieName, kZREmptyString, kErrorOutput, name.Out()) ||
        !ctxt.EvalOptionalExprAsUInt(m_cookieExpiry, 0, kErrorOutput, &expiry) ||
        !ctxt.EvalOptionalExprAsString(m_cookiePath, kZREmptyString, kErrorOutput, path.Out()) ||
        !ctxt.EvalOptionalExprAsString(m_cookieDomain, kZREmptyString, kErrorOutput, domain.Out()))
        return;
    ZRServerExecPutCookie(ctxt, value, name.Get(), path.Get(), domain.Get(), expiry, m_secure, m_httpOnly);
}

// Evaluates the value once, then takes the first route that fits: the whole variable, the chunk,
// or a conversion to text or data followed by the output call for m_kind.
void ZRPutStatement::Exec(ZRExecContext& ctxt)
{
    ZRExecValue value;
    if (!ctxt.EvalExpr(m_value, kErrorEval, value))
        return;
    // Must be tested before m_destination, which is set as well in this case; the other way round
    // the shortcut would never be taken.
    if (m_wholeVariable != nullptr) {
        m_wholeVariable->PutExecValue(ctxt, value, m_putMode);
        ZRExecValueRelease(value);
        return;
    }
    if (m_destination != nullptr) {
        // The chunk converts the value where it stores it and reports its own errors.
        m_destination->PutExecValue(ctxt, ZRChunkPreposition(m_kind), value, (m_flags & kFlagUnicode) != 0);
        ZRExecValueRelease(value);
        return;
    }
    // The flag counts only for kinds that have a Unicode call. A put after, before or into the
    // message box converts to a string even when the flag is set.
    const bool unicode = (m_flags & kFlagUnicode) != 0 &&
                         (m_kind == kKindMessageBox || m_kind == kKindContent || m_kind == kKindMarkup);
    const bool asData = unicode || m_kind == kKindBinary;
    ZRAutoRef<ZRValueRef> converted;
    if (!ctxt.ConvertExecValue(value, asData ? kZRExecValueTypeDataRef : kZRExecValueTypeStringRef,
                               converted.Out())) {
        ctxt.ThrowError(kErrorConvert);
        return;
    }
    // Both names point to the same converted object, and only the one matching asData may be used.
    // The cases below keep to this: data is used for Unicode and binary, text elsewhere.
    ZRStringRef text = static_cast<ZRStringRef>(converted.Get());
    ZRDataRef data = static_cast<ZRDataRef>(converted.Get());
    switch (m_kind) {
    case kKindMessageBox:
        if (unicode)
            ZRRuntimeExecPutUnicodeToOutput(ctxt, data);
        else
            ZRRuntimeExecPutToOutput(ctxt, text);
        return;
    case kKindAfter:
    case kKindBefore:
    case kKindInto:
        ZRDebuggingExecPutIntoMessageBox(ctxt, converted.Get(), m_kind);
        return;
    case kKindHeader:
    case kKindNewHeader:
        ZRServerExecPutHeader(ctxt, text, m_kind == kKindNewHeader);
        return;
    case kKindContent:
        if (unicode)
            ZRServerExecPutUnicodeContent(ctxt, data);
        else
            ZRServerExecPutContent(ctxt, text);
        return;
    case kKindMarkup:
        if (unicode)
            ZRServerExecPutUnicodeMarkup(ctxt, data);
        else
            ZRServerExecPutMarkup(ctxt, text);
        return;
    case kKindBinary:
        ZRServerExecPutBinary(ctxt, data);
        return;
    case kKindCookie:
        // The value is already text here; the name, path, domain and expiry are evaluated after
        // it.
        ExecCookie(ctxt, text);
        return;
    default:
        return;
    }
}

// --- get

ZRGetStatement::~ZRGetStatement()
{
    delete m_value;
}

ZRParseStatus ZRGetStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (sp.ParseExpression(false, true, &m_value) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorGetValue);
    return kZRParseNormal;
}

// The value is handed to the runtime call and is not released here. When the evaluation fails,
// that call is not made.
void ZRGetStatement::Exec(ZRExecContext& ctxt)
{
    ZRExecValue value;
    if (ctxt.EvalExpr(m_value, kErrorGetEval, value))
        ZRRuntimeExecGet(ctxt, value);
}
