// The accept and secure statements: each parses its words and hands the values to one body of
// the network library.
#include "syntax/socket_statements.h"

#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "library/network.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/stream_statements.h"

namespace {

// accept: every parse and run failure.
constexpr uint16_t kErrorAcceptParse = 4;
// The same number as the parse code, but typed for ThrowError at run time; the two go through
// different reporting calls.
constexpr ZRScriptErrorCode kErrorAccept = 4;
// secure
constexpr uint16_t kErrorSecureNotSocket = 539;
constexpr uint16_t kErrorSecureBadName = 540;
constexpr uint16_t kErrorSecureNoVerification = 541;
// Raised when the host word is missing after "for"; 548 below is for a host expression that does
// not parse.
constexpr uint16_t kErrorSecureNoHost = 549;
constexpr uint16_t kErrorSecureBadHost = 548;
constexpr ZRScriptErrorCode kErrorSecureName = 805;
constexpr ZRScriptErrorCode kErrorSecureHost = 808;

// Words of the keyword tables.
constexpr uint32_t kAcceptConnections = 0;
// Codes repeat between tables: kAcceptPort, kFormFor and kSSLVerification are all 2. A code has
// meaning only with the table and token type passed beside it to Skip, so change them together.
constexpr uint32_t kAcceptOn = 1;
constexpr uint32_t kAcceptPort = 2;
constexpr uint32_t kAcceptDatagram = 3;
constexpr uint32_t kAcceptSecure = 4;
constexpr uint32_t kFormFor = 2;
constexpr uint32_t kFormWith = 7;
constexpr uint32_t kSSLVerification = 2;
constexpr uint32_t kOptionHost = 33;
constexpr uint32_t kOptionWithout = 12;

// Parse tries alternatives with this one after another, so a miss has to leave the word in place
// for the next try.
bool Skip(ZRScriptPoint& sp, ZRKeywordTableId table, ZRTokenType type, uint32_t code)
{
    return ZRScriptPointSkipWord(sp, table, type, code);
}

}  // namespace

// An optional message word ("message", "callback" ...) before a message.
void ZRSkipMessageWord(ZRScriptPoint& sp)
{
    ZRScriptSymbol symbol;
    const ZRKeywordRow* row;
    // One token is read ahead and put back unless the options table lists it as a chunk word. When
    // no token can be read there is nothing to put back.
    if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal &&
        !(sp.LookupKeyword(kZRKeywordTableOptions, &row) == kZRParseNormal && row->type == kZRTokenTypeChunk))
        ZRScriptPointBackup(sp);
}

// --- accept

ZRAcceptStatement::~ZRAcceptStatement()
{
    delete m_port;
    delete m_message;
}

ZRParseStatus ZRAcceptStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // The two options exclude each other. With both words present, the second one matches neither
    // the optional "connections" nor "on", and the parse fails.
    if (Skip(sp, kZRKeywordTableAccept, kZRTokenTypeOption, kAcceptSecure))
        m_secure = true;
    else if (Skip(sp, kZRKeywordTableAccept, kZRTokenTypeOption, kAcceptDatagram))
        m_datagram = true;
    // "connections" may be left out after "datagrams".
    if (!Skip(sp, kZRKeywordTableAccept, kZRTokenTypeOption, kAcceptConnections) && !m_datagram)
        return ZRScriptPointThrowParseError(sp, kErrorAcceptParse);
    // The chain stops at the first miss, so the port expression is read only after both of its
    // words. The closing "with" is required, as it introduces the message.
    if (!Skip(sp, kZRKeywordTableAccept, kZRTokenTypeOption, kAcceptOn) ||
        !Skip(sp, kZRKeywordTableAccept, kZRTokenTypeOption, kAcceptPort) ||
        sp.ParseExpression(false, true, &m_port) != kZRParseNormal ||
        !Skip(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith))
        return ZRScriptPointThrowParseError(sp, kErrorAcceptParse);
    ZRSkipMessageWord(sp);
    if (sp.ParseExpression(false, true, &m_message) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorAcceptParse);
    // This is a second "with", after the message. If neither it nor "without" follows, m_verify
    // keeps the value it had before the parse.
    if (Skip(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith)) {
        if (!Skip(sp, kZRKeywordTableSSL, kZRTokenTypeOption, kSSLVerification))
            return ZRScriptPointThrowParseError(sp, kErrorAcceptParse);
        m_verify = true;
    } else if (Skip(sp, kZRKeywordTableOptions, kZRTokenTypePreposition, kOptionWithout)) {
        if (!Skip(sp, kZRKeywordTableSSL, kZRTokenTypeOption, kSSLVerification))
            return ZRScriptPointThrowParseError(sp, kErrorAcceptParse);
        m_verify = false;
    }
    return kZRParseNormal;
}

void ZRAcceptStatement::Exec(ZRExecContext& ctxt)
{
    // Read as a number first: the unsigned conversion would make a negative port 0, and port 0
    // asks the system to pick one.
    double number;
    if (!ctxt.EvalExprAsDouble(m_port, kErrorAccept, &number))
        return;
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too. The
    // upper bound is 65535.5 because the next step rounds: 65535.4 still becomes 65535, while
    // 65535.5 would become 65536.
    if (!(number >= 0 && number < 65535.5)) {
        ctxt.ThrowError(kErrorAccept);
        return;
    }
    // Adding a half and truncating rounds to the nearest whole port: 8080.4 gives 8080 and 8080.5
    // gives 8081.
    const auto port = uint32_t(number + 0.5);
    ZRAutoRef<ZRNameRef> message;
    if (!ctxt.EvalExprAsName(m_message, kErrorAccept, message.Out()))
        return;
    ZRNetworkExecAcceptOnPort(ctxt, port, message.Get(), m_datagram, m_secure, m_verify);
}

// --- secure

ZRSecureStatement::~ZRSecureStatement()
{
    // m_host is null when the statement named no host, which delete accepts.
    delete m_name;
    delete m_host;
}

ZRParseStatus ZRSecureStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (!Skip(sp, kZRKeywordTableStreamKinds, kZRTokenTypeOption, kZRStreamKindSocket))
        return ZRScriptPointThrowParseError(sp, kErrorSecureNotSocket);
    if (sp.ParseExpression(false, true, &m_name) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorSecureBadName);
    // A host can be given only inside this clause. The branch does not write m_verify; "without"
    // below is what clears it.
    if (Skip(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith)) {
        if (!Skip(sp, kZRKeywordTableSSL, kZRTokenTypeOption, kSSLVerification))
            return ZRScriptPointThrowParseError(sp, kErrorSecureNoVerification);
        // The host part is optional, but once "for" is read both the host word and an expression
        // must follow.
        if (Skip(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormFor)) {
            if (!Skip(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionHost))
                return ZRScriptPointThrowParseError(sp, kErrorSecureNoHost);
            if (sp.ParseExpression(false, true, &m_host) != kZRParseNormal)
                return ZRScriptPointThrowParseError(sp, kErrorSecureBadHost);
        }
    }
    if (Skip(sp, kZRKeywordTableOptions, kZRTokenTypePreposition, kOptionWithout)) {
        if (!Skip(sp, kZRKeywordTableSSL, kZRTokenTypeOption, kSSLVerification))
            return ZRScriptPointThrowParseError(sp, kErrorSecureNoVerification);
        m_verify = false;
    }
    return kZRParseNormal;
}

void ZRSecureStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRNameRef> name, host;
    // The name is evaluated first, and a failure there skips the host. The null test keeps a
    // statement without a host from evaluating a missing expression; each operand reports its own
    // code.
    if (!ctxt.EvalExprAsName(m_name, kErrorSecureName, name.Out()) ||
        (m_host != nullptr && !ctxt.EvalExprAsName(m_host, kErrorSecureHost, host.Out())))
        return;
    ZRNetworkExecSecure(ctxt, name.Get(), m_verify, host.Get());
}
