// The "write" statement: onto the standard output and error, files, drivers, processes and
// sockets.
#include <cmath>

#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "library/files.h"
#include "library/network.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/stream_statements.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorPosition = 453;
constexpr uint16_t kErrorData = 454;
constexpr uint16_t kErrorName = 455;
constexpr uint16_t kErrorKind = 456;
constexpr uint16_t kErrorNoTo = 457;
constexpr uint16_t kErrorNothingAfterTo = 458;
// Execution error of every operand, and of a stream without a body.
constexpr ZRScriptErrorCode kErrorWrite = 629;

// These codes come from three different tables: the factors, the repeat forms and the show and
// hide words. Each must be looked up in its own.
constexpr uint32_t kPrepositionAt = 3;
constexpr uint32_t kRepeatWordWith = 7;
constexpr uint32_t kShowHideMessage = 9;
constexpr char16_t kEndOfTransmission = 4;

// The type is checked as well as the table, since the factor table mixes several token types. The
// row may be read only after a true result.
bool TokenIs(const ZRScriptPoint& sp, ZRKeywordTableId table, ZRTokenType type, const ZRKeywordRow** row)
{
    return sp.LookupKeyword(table, row) == kZRParseNormal && (*row)->type == type;
}

}  // namespace

ZRWriteStatement::~ZRWriteStatement()
{
    delete m_data;
    delete m_name;
    delete m_position;
}

// Reads the data, "to", the kind of stream and its name, then an optional position or message and
// an optional unit. Each optional part is recognised by reading one token, which is given back if
// it belongs to something else.
ZRParseStatus ZRWriteStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (sp.ParseExpression(false, true, &m_data) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorData);
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorNoTo);
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorNothingAfterTo);
    const ZRKeywordRow* row;
    if (sp.LookupKeyword(kZRKeywordTableStreamKinds, &row) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorKind);
    m_kind = row->code;
    // The three standard streams take no name, so for them m_name stays null; the kinds that
    // evaluate it in Exec have had it parsed here.
    if (m_kind != kZRStreamKindStdout && m_kind != kZRStreamKindStderr && m_kind != kZRStreamKindStdin &&
        sp.ParseExpression(false, true, &m_name) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorName);

    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    // The statement may end after the stream; only a read error makes it fail.
    if (read != kZRParseNormal)
        return kZRParseNormal;
    // Only "at" starts a position. Another preposition falls to the last branch, is given back,
    // and is read again below as the start of the unit.
    if (TokenIs(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, &row) && row->code == kPrepositionAt) {
        if (sp.ParseExpression(false, true, &m_position) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorPosition);
    } else if (TokenIs(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, &row) && row->code == kRepeatWordWith) {
        if (ZRScriptPointSkipToken(sp, kZRKeywordTableShowHide, kZRTokenTypeOption, kShowHideMessage) !=
                kZRParseNormal ||
            sp.ParseExpression(false, true, &m_position) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorPosition);
        // m_position holds either a position or a message name, and this flag tells Exec which one
        // it is for a socket.
        m_isMessage = true;
    } else {
        ZRScriptPointBackup(sp);
    }

    read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return kZRParseNormal;
    // A token that is no preposition belongs to whatever follows the statement, so it is given
    // back and m_unit keeps its initial value.
    if (!TokenIs(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, &row)) {
        ZRScriptPointBackup(sp);
        return kZRParseNormal;
    }
    // A preposition here must introduce the unit.
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || sp.LookupKeyword(kZRKeywordTableUnits, &row) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorPosition);
    m_unit = row->code;
    return kZRParseNormal;
}

void ZRWriteStatement::Exec(ZRExecContext& ctxt)
{
    // The data may read the result, so it is evaluated before the result is cleared.
    ZRAutoRef<ZRStringRef> data;
    if (!ctxt.EvalExprAsString(m_data, kErrorWrite, data.Out()))
        return;
    ZRExecContextClearResult(&ctxt);
    // Stdin parses but has no case of its own, so writing to it evaluates the data, clears the
    // result and does nothing more.
    switch (m_kind) {
    case kZRStreamKindStderr:
        ZRFilesExecWriteToStderr(ctxt, data.Get(), m_unit);
        return;
    case kZRStreamKindStdout:
        ZRFilesExecWriteToStdout(ctxt, data.Get(), m_unit);
        return;
    case kZRStreamKindDriver:
    case kZRStreamKindFile: {
        ZRAutoRef<ZRNameRef> name;
        if (!ctxt.EvalExprAsName(m_name, kErrorWrite, name.Out()))
            return;
        // A null position tells the library that none was written, which differs from an explicit
        // position of 0.
        if (m_position == nullptr) {
            ZRFilesExecWriteToFile(ctxt, name.Get(), data.Get(), m_unit, nullptr);
            return;
        }
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.EvalExprAsString(m_position, kErrorWrite, text.Out()))
            return;
        ZRFilePosition position;
        // The end of the file can be given as "eof" in any letter case or as the single character
        // with code 4. Both are tested before the conversion to a number.
        if (ZRStringIsEqualToCString(text.Get(), "eof", kZRStringOptionCaseless) ||
            (ZRStringGetLength(text.Get()) == 1 && ZRStringGetCharAtIndex(text.Get(), 0) == kEndOfTransmission)) {
            // The first member marks the end of the file, so the number beside it is only a
            // filler. A text of "12" gives {false, 12} instead.
            position = ZRFilePosition{true, 0};
        } else if (double number; ZRTypeConvertStringToReal(text.Get(), &number, false) && std::isfinite(number)) {
            position = ZRFilePosition{false, number};
        } else {
            // A position that is neither the end nor a finite number is reported in the result,
            // not thrown. The script goes on, so an error left by the conversion must be cleared,
            // and nothing is written.
            ZRErrorReset();
            ZRExecContextSetResultToCString(&ctxt, "error seeking in file");
            return;
        }
        ZRFilesExecWriteToFile(ctxt, name.Get(), data.Get(), m_unit, &position);
        return;
    }
    case kZRStreamKindProcess: {
        ZRAutoRef<ZRNameRef> name;
        if (!ctxt.EvalExprAsName(m_name, kErrorWrite, name.Out()))
            return;
        ZRFilesExecWriteToProcess(ctxt, name.Get(), data.Get(), m_unit);
        return;
    }
    case kZRStreamKindSocket: {
        ZRAutoRef<ZRNameRef> name, message;
        // The message is evaluated only if "with message" was written. Otherwise its reference
        // stays empty and is passed on like that; a position given with "at" is not used for a
        // socket.
        if (!ctxt.EvalExprAsName(m_name, kErrorWrite, name.Out()) ||
            (m_position != nullptr && m_isMessage && !ctxt.EvalExprAsName(m_position, kErrorWrite, message.Out())))
            return;
        ZRNetworkExecWriteToSocket(ctxt, name.Get(), data.Get(), message.Get());
        return;
    }
    default:
        return;
    }
}
