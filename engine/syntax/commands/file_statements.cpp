// The statements of files, drivers, processes and standard input: open, close, read, seek, kill
// and rename ("write" is in write_statement.cpp), and their socket forms. Each Exec evaluates its
// operands and calls one body of the files, network or printing library.
#include <cmath>
#include <new>
#include <utility>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_value.h"
#include "exec/exec_context.h"
#include "exec/result.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"
#include "library/files.h"
#include "library/printing.h"
#include "library/network.h"
#include "library/stack_windows.h"
#include "objects/stack.h"
#include "syntax/card_statements.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"
#include "syntax/stream_statements.h"

namespace {

// open
constexpr uint16_t kErrorOpenBadMessage = 259;
constexpr uint16_t kErrorOpenNotAMode = 260;
constexpr uint16_t kErrorOpenBadName = 261;
constexpr uint16_t kErrorOpenNotAStream = 262;
constexpr uint16_t kErrorOpenNothingAfterFor = 263;
constexpr uint16_t kErrorOpenNothing = 264;
constexpr uint16_t kErrorOpenBadEncoding = 546;
constexpr uint16_t kErrorOpenEncodingWithBinary = 547;
// Codes of this type are raised while a statement runs, through the Eval calls or ThrowError. The
// uint16_t codes are parse errors and are reported at the script point.
constexpr ZRScriptErrorCode kErrorOpenName = 368;
constexpr ZRScriptErrorCode kErrorOpenEncoding = 842;
constexpr ZRScriptErrorCode kErrorOpenEncodingNotForFiles = 843;
constexpr uint16_t kErrorOpenBadAddress = 577;
constexpr uint16_t kErrorOpenNoHost = 551;
constexpr uint16_t kErrorOpenBadHost = 550;
constexpr ZRScriptErrorCode kErrorOpenMessage = 367;
constexpr ZRScriptErrorCode kErrorOpenHost = 809;
constexpr ZRScriptErrorCode kErrorOpenAddress = 900;
constexpr ZRScriptErrorCode kErrorOpenOptions = 707;
// close
constexpr uint16_t kErrorCloseObject = 50;
constexpr uint16_t kErrorCloseBadName = 51;
constexpr uint16_t kErrorCloseNothing = 52;
constexpr ZRScriptErrorCode kErrorCloseName = 107;
constexpr ZRScriptErrorCode kErrorCloseNotStack = 108;
// The close of a stack's window: the default stack's, or the one the chunk names.
constexpr uint32_t kCloseDefaultStack = 4;
// read
constexpr uint16_t kErrorReadBadPosition = 305;
constexpr uint16_t kErrorReadBadAmount = 306;
constexpr uint16_t kErrorReadBadName = 308;
constexpr uint16_t kErrorReadNotAKind = 309;
constexpr uint16_t kErrorReadNothingAfterPosition = 310;
constexpr uint16_t kErrorReadNoFrom = 311;
constexpr uint16_t kErrorReadNotAForm = 312;
constexpr uint16_t kErrorReadNothingAfterFrom = 313;
constexpr uint16_t kErrorReadBadTime = 449;
constexpr uint16_t kErrorReadBadMessage = 307;
constexpr ZRScriptErrorCode kErrorReadMessage = 629;
// The same number as kErrorOpenName, so a name that fails to evaluate gives the same error in open
// and read.
constexpr ZRScriptErrorCode kErrorReadName = 368;
constexpr ZRScriptErrorCode kErrorReadPosition = 471;
constexpr ZRScriptErrorCode kErrorReadForm = 472;
constexpr ZRScriptErrorCode kErrorReadTime = 473;
constexpr ZRScriptErrorCode kErrorReadTerminator = 476;
constexpr ZRScriptErrorCode kErrorReadCount = 478;
// seek
constexpr uint16_t kErrorSeekNoWord = 357;
constexpr uint16_t kErrorSeekBadName = 358;
constexpr uint16_t kErrorSeekNotFile = 359;
constexpr uint16_t kErrorSeekBadPosition = 360;
constexpr uint16_t kErrorSeekNoIn = 361;
constexpr uint16_t kErrorSeekNothing = 362;
constexpr uint16_t kErrorSeekNothingAfterIn = 363;
constexpr ZRScriptErrorCode kErrorSeekName = 521;
constexpr ZRScriptErrorCode kErrorSeekFailed = 522;
// kill, rename
constexpr uint16_t kErrorKillBadName = 210;
constexpr uint16_t kErrorKillNoProcess = 211;
constexpr ZRScriptErrorCode kErrorKillName = 278;
constexpr ZRScriptErrorCode kErrorKillSignal = 279;
constexpr uint16_t kErrorRenameParse = 318;
constexpr ZRScriptErrorCode kErrorRenameFrom = 486;
constexpr ZRScriptErrorCode kErrorRenameTo = 487;

// Words of the keyword tables.
constexpr uint32_t kAcceptDatagram = 3;
// Codes repeat from table to table: kFormFor, kUnaryNot and kSSLVerification are all 2. Each has
// to be passed with its own table and token type to match the right word.
constexpr uint32_t kAcceptSecure = 4;
constexpr uint32_t kOptionElevated = 9;
constexpr uint32_t kFormFor = 2;
constexpr uint32_t kFormUntil = 5;
constexpr uint32_t kFormWith = 7;
constexpr uint32_t kPrepositionAt = 3;
constexpr uint32_t kUnaryNot = 2;
constexpr uint32_t kModeText = 6;
constexpr uint32_t kModeBinary = 7;
constexpr uint32_t kToWordTo = 11;
constexpr uint32_t kSSLVerification = 2;
constexpr uint32_t kOptionHost = 33;
constexpr uint32_t kOptionWithout = 12;
constexpr uint32_t kShowHideMessage = 9;
constexpr char16_t kEndOfTransmission = 4;
// The unit codes of time limits.
constexpr int16_t kTimeMilliseconds = 129;
constexpr int16_t kTimeTicks = 237;
// Used as the time when a read gives none. It is the largest unsigned 32-bit value, 2^32 - 1.
constexpr double kNoTimeLimit = 4294967295.0;

// Tests the token already read and does not advance, so a call to Next has to come before it. On
// success row->code is the stream kind.
bool IsKind(ZRScriptPoint& sp, const ZRKeywordRow** row)
{
    return sp.LookupKeyword(kZRKeywordTableStreamKinds, row) == kZRParseNormal;
}

// The row is examined only once the lookup has filled it. A word that is in the table with another
// type or code does not match.
bool IsWord(ZRScriptPoint& sp, ZRKeywordTableId table, ZRTokenType type, uint32_t code)
{
    const ZRKeywordRow* row;
    return sp.LookupKeyword(table, &row) == kZRParseNormal && row->type == type && row->code == code;
}

// Reads the next token; kZRParseNormal when there is one.
ZRParseStatus Next(ZRScriptPoint& sp)
{
    ZRScriptSymbol symbol;
    return ZRScriptPointNext(sp, &symbol);
}

// The text encodings "open" accepts by name, and the ones it refuses for files.
struct EncodingName {
    // Compared with text from which hyphens and underscores were removed, so a name entered here
    // with either of them could never match.
    const char* name;
    uint32_t encoding;  // 0: known but not for files
};
constexpr EncodingName kEncodingNames[] = {
    {"native", 1},  {"cp1252", 1},  {"windows1252", 1}, {"utf8", 2},     {"utf16", 3},     {"utf16le", 4},
    {"utf16be", 5}, {"utf32", 6},   {"utf32le", 7},     {"utf32be", 8},  {"ascii", 0},     {"macroman", 0},
    {"macintosh", 0}, {"iso88591", 0}, {"latin1", 0},
};

// The encoding a name gives: 1-9, or 0 with the error thrown.
uint32_t EncodingFromName(ZRExecContext& ctxt, ZRStringRef text)
{
    // Tested on the text as given, before any squeezing. The 9 is the value that open also uses
    // when it has neither a text mode nor an encoding.
    if (ZRStringIsEqualToCString(text, "binary", kZRStringOptionCaseless))
        return 9;
    // Names compare without case, hyphens or underscores ("UTF-16LE" is "utf16le").
    ZRAutoRef<ZRStringRef> squeezed;
    // When the string cannot be made, the pending error is dropped and the statement fails by
    // status alone; the 0 tells the caller to stop.
    if (!ZRStringCreateMutable(0, squeezed.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return 0;
    }
    // Copies the text without its separators: "UTF-8" becomes "UTF8", which matches "utf8" and
    // gives 2, and "Windows_1252" gives 1.
    for (uint32_t index = 0; index < ZRStringGetLength(text); index++) {
        char16_t unit = ZRStringGetCharAtIndex(text, index);
        if (unit != u'-' && unit != u'_' && !ZRStringAppendChar(squeezed.Get(), unit)) {
            ZRErrorReset();
            ctxt.SetStatus(kZRExecStatusError);
            return 0;
        }
    }
    // A name listed with 0 is recognised but refused, so "latin1" gets a different error from a
    // name that is not in the list. Both return 0.
    for (const EncodingName& row : kEncodingNames) {
        if (ZRStringIsEqualToCString(squeezed.Get(), row.name, kZRStringOptionCaseless)) {
            if (row.encoding == 0)
                ctxt.ThrowError(kErrorOpenEncodingNotForFiles, text);
            return row.encoding;
        }
    }
    ctxt.ThrowError(kErrorOpenEncoding, text);
    return 0;
}

// A position text: eof (or the EOT character) is the end; a number is counted as the statement
// counts it (ZRFilePosition); anything else fails.
bool PositionFromText(ZRStringRef text, ZRFilePosition* out)
{
    if ((ZRStringGetLength(text) == 1 && ZRStringGetCharAtIndex(text, 0) == kEndOfTransmission) ||
        ZRStringIsEqualToCString(text, "eof", kZRStringOptionCaseless)) {
        *out = ZRFilePosition{true, 0};
        return true;
    }
    double number;
    // The finite test turns away infinities and NaN, which name no place in a file. The error is
    // reset so that the caller can report in its own way: read sets the result, seek throws. On
    // failure *out is left unchanged.
    if (!ZRTypeConvertStringToReal(text, &number, false) || !std::isfinite(number)) {
        ZRErrorReset();
        return false;
    }
    *out = ZRFilePosition{false, number};
    return true;
}

double SecondsOf(double value, int16_t unit)
{
    // 1500 milliseconds give 1.5 seconds, and 90 ticks at 60 to the second also give 1.5. A value
    // with any other unit passes through as it is.
    return unit == kTimeMilliseconds ? value / 1000 : unit == kTimeTicks ? value / 60 : value;
}

}  // namespace

// --- open

namespace {

constexpr uint16_t kErrorOpenNoDestination = 483;
constexpr uint16_t kErrorOpenBadFile = 484;
constexpr uint16_t kErrorOpenBadOptions = 485;
constexpr uint32_t kLockDialog = 3;
constexpr uint32_t kDialogKindSheet = 15;
constexpr uint32_t kPlayOptions = 5;

}  // namespace

// Takes two wordings. With "to" come a destination word, a file expression and optional options;
// otherwise an optional dialog clause may follow. Exec tells them apart by whether m_device is
// set.
ZRParseStatus ZROpenStatement::ParsePrinting(ZRScriptPoint& sp)
{
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0)) {
        ZRScriptSymbol symbol;
        ZRStringRef word = nullptr;
        // The destination is taken as the text of a single token and is not evaluated at run time.
        // The file after it is an ordinary expression.
        if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || !ZRScriptPointGetTokenString(sp, &word))
            return ZRScriptPointFail(sp, kErrorOpenNoDestination);
        // This reference belongs to the statement and is given back in the destructor.
        m_device = ZRRetain(word);
        if (sp.ParseExpression(false, true, &m_name) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorOpenBadFile);
        if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith)) {
            if (!ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kPlayOptions) ||
                sp.ParseExpression(false, true, &m_options) != kZRParseNormal)
                return ZRScriptPointFail(sp, kErrorOpenBadOptions);
        }
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    }
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith)) {
        // Nothing but the dialog word can follow "with" here, so its absence is an error and not
        // an omitted option.
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableLock, kZRTokenTypeOption, kLockDialog))
            return ZRScriptPointFail(sp, kErrorOpenNothing);
        m_dialog = true;
        if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, 2)) {  // "as"
            if (!ZRScriptPointSkipWord(sp, kZRKeywordTableDialogKinds, kZRTokenTypeOption, kDialogKindSheet))
                return ZRScriptPointFail(sp, kErrorOpenNothing);
            m_sheet = true;
        }
    }
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

ZROpenStatement::~ZROpenStatement()
{
    // Each wording fills only some of these members, and a parse can stop between them; null
    // pointers make the deletes harmless.
    delete m_go;
    delete m_name;
    delete m_encoding;
    delete m_message;
    delete m_from;
    delete m_host;
    delete m_options;
    // The device word is a counted reference and not an owned expression, so it is released
    // instead of deleted. The test covers opens without a destination.
    if (m_device != nullptr)
        ZRValueRelease(m_device);
}

// Takes the clauses in a fixed order: an optional prefix word, the kind, "from" for sockets, the
// name, "for" with encoding and mode, "with" and the message, then the verification clauses. A
// first token that names no kind hands the rest to a go statement.
ZRParseStatus ZROpenStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (Next(sp) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorOpenNothing);
    const ZRKeywordRow* row;
    // The prefix only sets a flag, and another token must follow to give the kind. Exec consults
    // m_elevated for processes alone.
    if (IsWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionElevated)) {
        m_elevated = true;
        if (Next(sp) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorOpenNothing);
    } else if (IsWord(sp, kZRKeywordTableAccept, kZRTokenTypeOption, kAcceptSecure) ||
               IsWord(sp, kZRKeywordTableAccept, kZRTokenTypeOption, kAcceptDatagram)) {
        // Only a socket acts on these; any other kind takes them and opens as usual.
        m_secure = IsWord(sp, kZRKeywordTableAccept, kZRTokenTypeOption, kAcceptSecure);
        m_datagram = !m_secure;
        if (Next(sp) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorOpenNothing);
    }
    if (!IsKind(sp, &row)) {
        // "open stack ..." and the like go there; go's own parse errors give way to this one.
        ZRScriptPointBackup(sp);
        // The member owns the go statement before it is parsed, so the failing return below needs
        // no cleanup of its own.
        m_go = new (std::nothrow) ZRGoStatement;
        if (m_go == nullptr) {
            ZRErrorThrowOutOfMemory();
            return kZRParseError;
        }
        // The counter is raised for this one call and lowered straight after it, with no return in
        // between. Left unbalanced, it would carry over into later parsing.
        ZRsuppresserrors++;
        const ZRParseStatus status = m_go->Parse(sp);
        ZRsuppresserrors--;
        return status == kZRParseNormal ? kZRParseNormal : ZRScriptPointThrowParseError(sp, kErrorOpenNotAStream);
    }
    // Set only when the go route was not taken, so Exec has to look at m_go before it relies on
    // the kind.
    m_kind = row->code;
    if (m_kind == kZRStreamKindPrinting)
        return ParsePrinting(sp);
    // "from" is looked for only after the socket kind. The order of the tests keeps the word
    // unread for other kinds.
    if (m_kind == kZRStreamKindSocket && ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeFrom, 0) &&
        sp.ParseExpression(false, true, &m_from) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorOpenBadAddress);
    ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeTo, kToWordTo);
    if (sp.ParseExpression(false, true, &m_name) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorOpenBadName);

    // The clause holds an optional encoding, an optional text or binary word, and then the access
    // mode. In "for utf8 text read" the first word is no mode and is read as the encoding, the
    // second sets m_text and the third becomes m_mode.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormFor)) {
        if (Next(sp) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorOpenNothingAfterFor);
        // A word outside the mode table starts the encoding expression, so it is put back first.
        // After the expression a mode word is compulsory.
        if (sp.LookupKeyword(kZRKeywordTableOpenModes, &row) != kZRParseNormal) {
            ZRScriptPointBackup(sp);
            if (sp.ParseExpression(true, true, &m_encoding) != kZRParseNormal)
                return ZRScriptPointThrowParseError(sp, kErrorOpenBadEncoding);
            if (Next(sp) != kZRParseNormal)
                return ZRScriptPointThrowParseError(sp, kErrorOpenNothingAfterFor);
            if (sp.LookupKeyword(kZRKeywordTableOpenModes, &row) != kZRParseNormal)
                return ZRScriptPointThrowParseError(sp, kErrorOpenNotAMode);
        }
        if (row->code == kModeText || row->code == kModeBinary) {
            // An encoding may go with the text word or stand directly before the access mode, but
            // together with the binary word it is refused.
            if (row->code == kModeBinary && m_encoding != nullptr)
                return ZRScriptPointThrowParseError(sp, kErrorOpenEncodingWithBinary);
            m_text = row->code == kModeText;
            if (Next(sp) != kZRParseNormal)
                return ZRScriptPointThrowParseError(sp, kErrorOpenNothingAfterFor);
            // After text or binary an access mode must follow, and it may not be one of those two
            // again. "for text" on its own is therefore an error.
            if (sp.LookupKeyword(kZRKeywordTableOpenModes, &row) != kZRParseNormal || row->code == kModeText ||
                row->code == kModeBinary)
                return ZRScriptPointThrowParseError(sp, kErrorOpenNotAMode);
        }
        // row now holds the access mode by either route. Without a "for" clause this line is not
        // reached and m_mode keeps its initial value.
        m_mode = row->code;
    }
    // Records that a second "with" named verification, since the host clause is accepted only
    // after it.
    bool verificationTaken = false;
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith)) {
        // An optional message word ("message", "callback" ...) comes before the message; a first
        // "with" always brings the message, so "with verification" names a message.
        if (Next(sp) == kZRParseNormal &&
            !(sp.LookupKeyword(kZRKeywordTableOptions, &row) == kZRParseNormal && row->type == kZRTokenTypeChunk))
            ZRScriptPointBackup(sp);
        if (sp.ParseExpression(false, true, &m_message) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorOpenBadMessage);
        if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith)) {
            // The message has already been read, so verification is the only thing a second "with"
            // can introduce.
            if (!ZRScriptPointSkipWord(sp, kZRKeywordTableSSL, kZRTokenTypeOption, kSSLVerification))
                return ZRScriptPointThrowParseError(sp, kErrorOpenBadMessage);
            verificationTaken = true;
        }
    }
    if (verificationTaken && ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormFor)) {
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionHost))
            return ZRScriptPointThrowParseError(sp, kErrorOpenNoHost);
        if (sp.ParseExpression(false, true, &m_host) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorOpenBadHost);
    }
    // This clause does not depend on the ones before it and can follow the name directly. It only
    // clears m_verify, which Exec combines with m_secure.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypePreposition, kOptionWithout)) {
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableSSL, kZRTokenTypeOption, kSSLVerification))
            return ZRScriptPointThrowParseError(sp, kErrorOpenBadMessage);
        m_verify = false;
    }
    return kZRParseNormal;
}

namespace {

// An optional operand as a name: the empty name when absent.
bool EvalOptionalName(ZRExecContext& ctxt, ZRExpression* expression, ZRScriptErrorCode code, ZRNameRef* out)
{
    // Leaving the operand out counts as success, so false means that the evaluation itself failed
    // and the statement must stop.
    if (expression != nullptr)
        return ctxt.EvalExprAsName(expression, code, out);
    *out = nullptr;
    return true;
}

}  // namespace

void ZROpenStatement::Exec(ZRExecContext& ctxt)
{
    // On this route no kind or name was parsed, so the go statement has to run before any other
    // field is read.
    if (m_go != nullptr) {
        m_go->Exec(ctxt);
        return;
    }
    if (m_kind == kZRStreamKindPrinting) {
        // A null device means the wording without a destination, which needs no operands.
        if (m_device == nullptr) {
            if (m_dialog)
                ZRPrintingExecOpenPrintingWithDialog(ctxt, m_sheet);
            else
                ZRPrintingExecOpenPrinting(ctxt);
            return;
        }
        ZRAutoRef<ZRStringRef> file;
        if (!ctxt.EvalExprAsString(m_name, kErrorOpenName, file.Out()))
            return;
        ZRAutoRef<ZRArrayRef> options;
        // The options may be absent, and a null array is then passed on. A failure to evaluate
        // them prevents the call altogether.
        if (!ctxt.EvalOptionalExprAsNullableArray(m_options, kErrorOpenOptions, options.Out()))
            return;
        ZRPrintingExecOpenPrintingToDestination(ctxt, m_device, file.Get(), options.Get());
        return;
    }
    // The go and printing routes have returned by now, so this clearing applies only to the other
    // kinds.
    ZRExecContextClearResult(&ctxt);
    // A kind outside these four ends here with the result cleared and no operand evaluated.
    if (m_kind != kZRStreamKindFile && m_kind != kZRStreamKindDriver && m_kind != kZRStreamKindProcess &&
        m_kind != kZRStreamKindSocket)
        return;
    ZRAutoRef<ZRNameRef> name;
    if (!ctxt.EvalExprAsName(m_name, kErrorOpenName, name.Out()))
        return;
    if (m_kind == kZRStreamKindSocket) {
        // All three are evaluated before the socket is opened, so an error in any of them opens
        // nothing. An absent one is passed as null.
        ZRAutoRef<ZRNameRef> message, from, host;
        if (!EvalOptionalName(ctxt, m_message, kErrorOpenMessage, message.Out()) ||
            !EvalOptionalName(ctxt, m_from, kErrorOpenAddress, from.Out()) ||
            !EvalOptionalName(ctxt, m_host, kErrorOpenHost, host.Out()))
            return;
        // The verify argument is true only for a secure socket, so a plain or datagram socket
        // passes false whatever m_verify holds.
        ZRNetworkExecOpenSocket(ctxt, name.Get(), from.Get(), message.Get(), m_datagram, m_secure, m_secure && m_verify,
                                host.Get());
        return;
    }
    // The starting value is 0 in text mode and 9 otherwise; an explicit encoding below replaces
    // it.
    uint32_t encoding = m_text ? 0 : 9;
    if (m_encoding != nullptr) {
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.EvalExprAsString(m_encoding, kErrorOpenEncoding, text.Out()))
            return;
        // A return of 0 means that the error has already been raised, so there is nothing more to
        // report.
        encoding = EncodingFromName(ctxt, text.Get());
        if (encoding == 0)
            return;
    }
    switch (m_kind) {
    case kZRStreamKindFile:
        ZRFilesExecOpenFile(ctxt, name.Get(), m_mode, encoding);
        return;
    case kZRStreamKindDriver:
        ZRFilesExecOpenDriver(ctxt, name.Get(), m_mode, encoding);
        return;
    // Only the process kind can arrive here, because the earlier tests let four kinds through and
    // sockets have returned.
    default:
        if (m_elevated)
            ZRFilesExecOpenElevatedProcess(ctxt, name.Get(), m_mode, encoding);
        else
            ZRFilesExecOpenProcess(ctxt, name.Get(), m_mode, encoding);
        return;
    }
}

// --- close

ZRCloseStatement::~ZRCloseStatement()
{
    delete m_name;
    delete m_stack;
}

// The kind field holds either a stream kind or kCloseDefaultStack. For the latter, a null m_stack
// means the default stack and a set one names the stack.
ZRParseStatus ZRCloseStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (Next(sp) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorCloseNothing);
    const ZRKeywordRow* row;
    if (IsKind(sp, &row)) {
        m_kind = row->code;
        // Printing has no name, so m_name stays null and Exec must deal with this kind before it
        // evaluates the name.
        if (m_kind == kZRStreamKindPrinting)
            return kZRParseNormal;
        if (sp.ParseExpression(false, true, &m_name) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorCloseBadName);
        return kZRParseNormal;
    }
    // Any word of this table is accepted here, whatever its code.
    if (sp.LookupKeyword(kZRKeywordTableVisualEffects, &row) == kZRParseNormal) {
        // The default stack's window.
        m_kind = kCloseDefaultStack;
        ZRScriptSymbol symbol;
        // The following word is consumed only if it is "window". A different token is put back;
        // when there is no token, nothing has to be undone.
        if (ZRScriptPointNext(sp, &symbol) == kZRParseNormal && !sp.TokenIs("window"))
            ZRScriptPointBackup(sp);
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    }
    // The token is neither a kind nor a word of the table, so it is returned for the chunk parser
    // to read as the start of the object.
    ZRScriptPointBackup(sp);
    m_kind = kCloseDefaultStack;
    if ((m_stack = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, kErrorCloseObject);
    return kZRParseNormal;
}

void ZRCloseStatement::Exec(ZRExecContext& ctxt)
{
    // Tested before the name is evaluated, because m_name is null on this route.
    if (m_kind == kCloseDefaultStack) {
        if (m_stack == nullptr) {
            ZRInterfaceExecCloseDefaultStack(ctxt);
            return;
        }
        // The cast of a null result is null as well, so a chunk that resolves to no stack skips
        // the call. The same code serves for both errors the resolver can raise.
        if (auto* stack = dynamic_cast<ZRStack*>(ZRStatementResolveObjectOfType(
                ctxt, m_stack, kZRObjectTypeStack, kErrorCloseNotStack, kErrorCloseNotStack)))
            ZRInterfaceExecCloseStack(ctxt, stack);
        return;
    }
    if (m_kind == kZRStreamKindPrinting) {
        ZRPrintingExecClosePrinting(ctxt);
        return;
    }
    // The name is evaluated ahead of the switch, so a kind that ends in the default case still
    // runs its expression and then closes nothing.
    ZRAutoRef<ZRNameRef> name;
    if (!ctxt.EvalExprAsName(m_name, kErrorCloseName, name.Out()))
        return;
    switch (m_kind) {
    case kZRStreamKindFile:
        ZRFilesExecCloseFile(ctxt, name.Get());
        return;
    case kZRStreamKindDriver:
        ZRFilesExecCloseDriver(ctxt, name.Get());
        return;
    case kZRStreamKindProcess:
        ZRFilesExecCloseProcess(ctxt, name.Get());
        return;
    case kZRStreamKindSocket:
        ZRNetworkExecCloseSocket(ctxt, name.Get());
        return;
    default:
        return;
    }
}

// --- read

ZRReadStatement::~ZRReadStatement()
{
    delete m_name;
    delete m_position;
    delete m_amount;
    delete m_time;
    delete m_message;
}

// Expects "from", a kind, a name unless the kind is standard input, an optional "at" clause and
// then one of three forms. A time limit and a message may follow the for and until forms; the with
// form ends at its message.
ZRParseStatus ZRReadStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (Next(sp) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorReadNoFrom);
    const ZRKeywordRow* row;
    if (sp.LookupKeyword(kZRKeywordTableFactors, &row) != kZRParseNormal || row->type != kZRTokenTypeFrom)
        return ZRScriptPointThrowParseError(sp, kErrorReadNoFrom);
    if (Next(sp) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorReadNothingAfterFrom);
    // The kind table also has entries that cannot be read from, so the accepted codes are listed
    // one by one.
    if (!IsKind(sp, &row) ||
        (row->code != kZRStreamKindFile && row->code != kZRStreamKindDriver && row->code != kZRStreamKindProcess &&
         row->code != kZRStreamKindStdin && row->code != kZRStreamKindSocket))
        return ZRScriptPointThrowParseError(sp, kErrorReadNotAKind);
    m_kind = row->code;
    if (m_kind != kZRStreamKindStdin && sp.ParseExpression(false, true, &m_name) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorReadBadName);
    // A socket has no position: what follows its "at" is the message to call back.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAt) &&
        sp.ParseExpression(false, true, m_kind == kZRStreamKindSocket ? &m_message : &m_position) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorReadBadPosition);
    // A form word is compulsory: ending the statement after the source or its position is an
    // error.
    if (Next(sp) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorReadNothingAfterPosition);
    if (sp.LookupKeyword(kZRKeywordTableRepeatForms, &row) != kZRParseNormal ||
        (row->code != kFormFor && row->code != kFormUntil && row->code != kFormWith))
        return ZRScriptPointThrowParseError(sp, kErrorReadNotAForm);
    // For a socket this form is stored as kFormUntil with no amount, so Exec reads with a null
    // terminator. For the other kinds it is kept as it is, and Exec answers with kErrorReadForm.
    if (row->code == kFormWith) {
        // Reading what comes, with the message.
        m_form = m_kind == kZRStreamKindSocket ? kFormUntil : kFormWith;
        ZRScriptPointSkipWord(sp, kZRKeywordTableShowHide, kZRTokenTypeOption, kShowHideMessage);
        // A socket's "at" may already have stored a message. The old one is deleted and the member
        // set to null before the new parse, so a failure there cannot leave a freed pointer for
        // the destructor.
        delete std::exchange(m_message, nullptr);
        if (sp.ParseExpression(false, true, &m_message) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorReadBadMessage);
        return kZRParseNormal;
    }
    m_form = row->code;
    // With the until form this word stands in place of a terminator and leaves m_amount null.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeUnaryOperator, kUnaryNot)) {
        // "for no" would leave nothing to count.
        if (m_form == kFormFor)
            return ZRScriptPointThrowParseError(sp, kErrorReadBadAmount);
    } else if (sp.ParseExpression(false, true, &m_amount) != kZRParseNormal) {
        return ZRScriptPointThrowParseError(sp, kErrorReadBadAmount);
    }
    // The count may be followed by a unit. In "for 3 lines" the next word is looked up as one; a
    // word that is not a unit is put back for the clauses below, and m_unit keeps its initial
    // value.
    if (m_form == kFormFor) {
        if (Next(sp) == kZRParseNormal) {
            if (sp.LookupKeyword(kZRKeywordTableUnits, &row) == kZRParseNormal)
                m_unit = row->code;
            else
                ZRScriptPointBackup(sp);
        }
    }
    if (ZRStatementParseTimeDelay(sp, &m_time, &m_timeUnit) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorReadBadTime);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kFormWith)) {
        // Here the message word is required, unlike in the form that begins with "with", where it
        // may be left out.
        if (!ZRScriptPointSkipWord(sp, kZRKeywordTableShowHide, kZRTokenTypeOption, kShowHideMessage))
            return ZRScriptPointThrowParseError(sp, kErrorReadBadMessage);
        // Replaces a message that a socket's "at" clause may have set, in the same order as above:
        // delete, set to null, then parse.
        delete std::exchange(m_message, nullptr);
        if (sp.ParseExpression(false, true, &m_message) != kZRParseNormal)
            return ZRScriptPointThrowParseError(sp, kErrorReadBadMessage);
    }
    return kZRParseNormal;
}

void ZRReadStatement::Exec(ZRExecContext& ctxt)
{
    // The time is evaluated first, so a bad limit ends the statement before the result is cleared
    // or the name is evaluated.
    double time = kNoTimeLimit;
    if (m_time != nullptr && !ctxt.EvalExprAsDouble(m_time, kErrorReadTime, &time))
        return;
    const double seconds = SecondsOf(time, m_timeUnit);
    ZRExecContextClearResult(&ctxt);
    ZRAutoRef<ZRNameRef> name;
    if (m_kind != kZRStreamKindStdin && !ctxt.EvalExprAsName(m_name, kErrorReadName, name.Out()))
        return;
    // Drivers go through the same library calls as files from here on, position included.
    const bool isFile = m_kind == kZRStreamKindFile || m_kind == kZRStreamKindDriver;
    ZRFilePosition position{};
    bool hasPosition = false;
    // Only files and drivers have a position; a process or standard input reads on from where it is.
    if (isFile && m_position != nullptr) {
        ZRAutoRef<ZRStringRef> text;
        if (!ctxt.EvalExprAsString(m_position, kErrorReadPosition, text.Out()))
            return;
        // A position that cannot be understood is not thrown as a script error. The statement
        // reports it in the result, empties it and returns, so the script has to check the result.
        if (!PositionFromText(text.Get(), &position)) {
            ZRExecContextSetResultToCString(&ctxt, "error seeking in file");
            ctxt.SetItToEmpty();
            return;
        }
        // Separates a position of 0 from no position at all; without it the calls below receive a
        // null pointer.
        hasPosition = true;
    }
    ZRAutoRef<ZRNameRef> message;
    // Other kinds can carry a parsed message, but it is neither evaluated nor passed on for them.
    if (m_kind == kZRStreamKindSocket && !EvalOptionalName(ctxt, m_message, kErrorReadMessage, message.Out()))
        return;
    if (m_form == kFormFor) {
        uint32_t count;
        if (!ctxt.EvalExprAsUInt(m_amount, kErrorReadCount, &count))
            return;
        // The time limit goes to files, processes and standard input. A socket gets the message
        // instead, and standard input has no name to pass.
        if (isFile)
            ZRFilesExecReadFromFileFor(ctxt, name.Get(), hasPosition ? &position : nullptr, count, m_unit, seconds);
        else if (m_kind == kZRStreamKindSocket)
            ZRNetworkExecReadFromSocketFor(ctxt, name.Get(), count, m_unit, message.Get());
        else if (m_kind == kZRStreamKindProcess)
            ZRFilesExecReadFromProcessFor(ctxt, name.Get(), count, m_unit, seconds);
        else
            ZRFilesExecReadFromStdinFor(ctxt, count, m_unit, seconds);
        return;
    }
    // Reached by the with form of any kind but a socket, since Parse turned that one into until.
    // The name and position have been evaluated by this point.
    if (m_form != kFormUntil) {
        ctxt.ThrowError(kErrorReadForm);
        return;
    }
    ZRAutoRef<ZRStringRef> terminator;
    // A null amount skips the evaluation, and the terminator stays unset for the calls below.
    if (m_amount != nullptr && !ctxt.EvalExprAsString(m_amount, kErrorReadTerminator, terminator.Out()))
        return;
    if (isFile)
        ZRFilesExecReadFromFileUntil(ctxt, name.Get(), hasPosition ? &position : nullptr, terminator.Get(), seconds);
    else if (m_kind == kZRStreamKindSocket)
        ZRNetworkExecReadFromSocketUntil(ctxt, name.Get(), terminator.Get(), message.Get());
    else if (m_kind == kZRStreamKindProcess)
        ZRFilesExecReadFromProcessUntil(ctxt, name.Get(), terminator.Get(), seconds);
    else
        ZRFilesExecReadFromStdinUntil(ctxt, terminator.Get(), seconds);
}

// --- seek

ZRSeekStatement::~ZRSeekStatement()
{
    delete m_position;
    delete m_name;
}

// Expects a direction word, a position, "in", the file kind and a name. The direction is settled
// first because the row is reused for the later lookups.
ZRParseStatus ZRSeekStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (Next(sp) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorSeekNothing);
    const ZRKeywordRow* row;
    if (sp.LookupKeyword(kZRKeywordTableFactors, &row) != kZRParseNormal ||
        (row->type != kZRTokenTypeTo && row->type != kZRTokenTypeFrom))
        return ZRScriptPointThrowParseError(sp, kErrorSeekNoWord);
    // "relative", "rel" and "from" all move from where the file stands.
    m_relative = row->type != kZRTokenTypeTo || row->code != kToWordTo;
    if (sp.ParseExpression(false, true, &m_position) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorSeekBadPosition);
    // The position expression has to end where "in" begins. The lookup comes before the type test
    // because it is what fills row.
    if (Next(sp) != kZRParseNormal || sp.LookupKeyword(kZRKeywordTableFactors, &row) != kZRParseNormal ||
        row->type != kZRTokenTypeIn)
        return ZRScriptPointThrowParseError(sp, kErrorSeekNoIn);
    if (Next(sp) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorSeekNothingAfterIn);
    // Only the file kind passes; a driver is refused here although read accepts a position for
    // one.
    if (!IsKind(sp, &row) || row->code != kZRStreamKindFile)
        return ZRScriptPointThrowParseError(sp, kErrorSeekNotFile);
    if (sp.ParseExpression(false, true, &m_name) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorSeekBadName);
    return kZRParseNormal;
}

void ZRSeekStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRNameRef> name;
    ZRAutoRef<ZRStringRef> text;
    // The name is evaluated before the position, and a failure of either stops the statement
    // before any seek.
    if (!ctxt.EvalExprAsName(m_name, kErrorSeekName, name.Out()) ||
        !ctxt.EvalExprAsString(m_position, kErrorSeekFailed, text.Out()))
        return;
    ZRFilePosition position;
    if (!PositionFromText(text.Get(), &position)) {
        // Unlike read, seek throws for a position it cannot understand and hands the offending
        // text to the error.
        ctxt.ThrowError(kErrorSeekFailed, text.Get());
        return;
    }
    // The end takes precedence over the direction word, so a relative seek to "eof" still goes to
    // the end. Otherwise the number is used as an offset or as a place, according to m_relative.
    if (position.atEnd)
        ZRFilesExecSeekToEnd(ctxt, name.Get());
    else if (m_relative)
        ZRFilesExecSeekRelative(ctxt, name.Get(), position.position);
    else
        ZRFilesExecSeekTo(ctxt, name.Get(), position.position);
}

// --- kill

ZRKillStatement::~ZRKillStatement()
{
    delete m_signal;
    delete m_name;
}

// Takes an optional signal, the process kind and a name. The name may not be left out.
ZRParseStatus ZRKillStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (Next(sp) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorKillNoProcess);
    const ZRKeywordRow* row;
    // If the first token is not the process word, it is put back and read as the signal, and the
    // process word has to come after it. "kill process x" therefore leaves m_signal null.
    if (!IsKind(sp, &row) || row->code != kZRStreamKindProcess) {
        ZRScriptPointBackup(sp);
        if (sp.ParseExpression(true, false, &m_signal) != kZRParseNormal || Next(sp) != kZRParseNormal ||
            !IsKind(sp, &row) || row->code != kZRStreamKindProcess)
            return ZRScriptPointThrowParseError(sp, kErrorKillNoProcess);
    }
    if (sp.ParseExpression(false, true, &m_name) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorKillBadName);
    return kZRParseNormal;
}

void ZRKillStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> signal, name;
    // A missing signal skips its evaluation and leaves the string unset for the library call. The
    // signal, when given, is evaluated before the name.
    if ((m_signal != nullptr && !ctxt.EvalExprAsString(m_signal, kErrorKillSignal, signal.Out())) ||
        !ctxt.EvalExprAsString(m_name, kErrorKillName, name.Out()))
        return;
    ZRFilesExecKill(ctxt, name.Get(), signal.Get());
}

// --- rename

ZRRenameStatement::~ZRRenameStatement()
{
    delete m_from;
    delete m_to;
}

// All of its failures share one parse error, whichever part is missing.
ZRParseStatus ZRRenameStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (Next(sp) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorRenameParse);
    const ZRKeywordRow* row;
    // The kind word is optional and is not stored. "rename file a to b" and "rename a to b" fill
    // the same two fields; in the second the token is put back as the start of the first name.
    if (!IsKind(sp, &row) || (row->code != kZRStreamKindFile && row->code != kZRStreamKindDirectory))
        ZRScriptPointBackup(sp);
    if (sp.ParseExpression(false, true, &m_from) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorRenameParse);
    // The result is ignored, so the word between the two names may be left out.
    ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeTo, kToWordTo);
    if (sp.ParseExpression(false, true, &m_to) != kZRParseNormal)
        return ZRScriptPointThrowParseError(sp, kErrorRenameParse);
    return kZRParseNormal;
}

void ZRRenameStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> from, to;
    // Both names are evaluated before anything is renamed, the old one first, so an error in the
    // second leaves the file system untouched by this statement.
    if (!ctxt.EvalExprAsString(m_from, kErrorRenameFrom, from.Out()) ||
        !ctxt.EvalExprAsString(m_to, kErrorRenameTo, to.Out()))
        return;
    ZRFilesExecRename(ctxt, from.Get(), to.Get());
}
