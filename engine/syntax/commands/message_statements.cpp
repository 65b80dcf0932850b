// The parse and run halves of send, call and dispatch. A target after "to", "of" or "on" is an
// object chunk; send and call may be given a delay after it.
#include "syntax/message_statements.h"

#include <memory>
#include <new>

#include "exec/chunk.h"
#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/script_handler.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "library/card_navigation.h"
#include "library/debugging.h"
#include "library/interface_display.h"
#include "library/printing.h"
#include "library/runtime_commands.h"
#include "controls/group.h"
#include "objects/card.h"
#include "objects/number_format.h"
#include "runtime/globals.h"
#include "objects/object_target.h"
#include "syntax/expression.h"
#include "syntax/interpreter.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorMessage = 369;
// The uint16_t codes go to ZRScriptPointFail while parsing; the ZRScriptErrorCode ones are thrown
// through the context while running.
constexpr uint16_t kErrorTarget = 371;
constexpr uint16_t kErrorDispatchMessage = 478;
constexpr uint16_t kErrorDispatchParameters = 479;
constexpr uint16_t kErrorDispatchTargetChunk = 480;
// Execution errors.
constexpr ZRScriptErrorCode kErrorSendMessage = 529;
constexpr ZRScriptErrorCode kErrorSendDelay = 530;
constexpr ZRScriptErrorCode kErrorSendTarget = 532;
constexpr ZRScriptErrorCode kErrorDispatchObject = 676;
constexpr ZRScriptErrorCode kErrorDispatchName = 674;
// Used by dispatch when there is no memory for the containers, and when the parameter values
// cannot be set aside.
constexpr ZRScriptErrorCode kErrorContainers = 1;
constexpr uint16_t kErrorEventClass = 370;
constexpr uint16_t kErrorSendScriptExtra = 582;
constexpr ZRScriptErrorCode kErrorSendProgram = 531;
constexpr uint16_t kErrorCancel = 30;
constexpr uint16_t kErrorInsertChunk = 198;
constexpr uint16_t kErrorInsertInto = 199;
constexpr uint16_t kErrorInsertSide = 200;
constexpr uint16_t kErrorInsertScript = 201;
constexpr uint16_t kErrorRemoveChunk = 315;
constexpr uint16_t kErrorRemoveFrom = 316;
constexpr uint16_t kErrorRemoveSide = 317;
constexpr ZRScriptErrorCode kErrorInsertObject = 265;
constexpr ZRScriptErrorCode kErrorRemoveObject = 483;
constexpr ZRScriptErrorCode kErrorRemoveNotGroup = 484;
constexpr ZRScriptErrorCode kErrorRemoveNotCard = 485;
constexpr ZRScriptErrorCode kErrorBeepCount = 44;
constexpr uint16_t kErrorMoveObject = 247;
constexpr uint16_t kErrorMoveDestination = 248;
constexpr uint16_t kErrorMoveFrom = 249;
constexpr uint16_t kErrorMoveWithout = 250;
constexpr uint16_t kErrorMoveTo = 251;
constexpr ZRScriptErrorCode kErrorMoveTarget = 325;
constexpr ZRScriptErrorCode kErrorMovePoints = 326;
constexpr ZRScriptErrorCode kErrorMoveDuration = 327;
constexpr ZRScriptErrorCode kErrorMovePointList = 329;
constexpr ZRScriptErrorCode kErrorMoveStart = 330;
constexpr ZRScriptErrorCode kErrorCancelId = 58;

// Words: "script" (a property word), "program"/"application"/"process" (an answer kind),
// "without" (an option), "reply" (a command word), "waiting" (a wait word).
constexpr uint32_t kPropertyScript = 319;
constexpr uint32_t kAnswerProgram = 10;
constexpr uint32_t kOptionWithout = 12;
constexpr uint32_t kWaitWaiting = 2;
constexpr uint32_t kCommandReplyWord = 96;

// Row codes, each tied to the table it is looked up in. The same number can stand in several
// tables: 1 is "all" among the marks, "front" among the script positions and "messages" among the
// wait words.
constexpr uint32_t kRepeatWith = 7;
constexpr uint32_t kResetPrinting = 3;
constexpr uint32_t kPrepositionInto = 7;
constexpr uint32_t kMarkAll = 1;
constexpr uint32_t kSideFront = 1;
// Sits in the factors table under the same type as plain "to", so move tells the two apart by the
// row code.
constexpr uint32_t kToRelative = 10;
constexpr uint32_t kWaitMessages = 1;

// "to", or "of" and "on" (one word kind).
bool SkipTargetWord(ZRScriptPoint& sp)
{
    // The second skip is tried just when the first did not match, so at most one word is taken. A
    // read error also comes out as false, which is why the caller checks for a pending error.
    return ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0) == kZRParseNormal ||
           ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0) == kZRParseNormal;
}

// The object chunk of a target into *out (the caller owns it, also on failure).
bool ParseTarget(ZRScriptPoint& sp, ZRChunk** out)
{
    *out = new (std::nothrow) ZRChunk(false);
    return *out != nullptr && (*out)->Parse(sp, false) == kZRParseNormal;
}

// The object a target names; null with the error raised when it names none.
ZRObject* ResolveTarget(ZRExecContext& ctxt, ZRChunk* target, ZRScriptErrorCode code)
{
    // The result is a raw pointer and does not notice a later deletion. A caller that evaluates
    // more script before using it has to keep a ZRObjectHandle beside it, as delayed send, remove
    // and move do.
    ZRObjectTarget object;
    if (!target->GetObjectAndPart(ctxt, object, true)) {
        ctxt.ThrowError(code);
        return nullptr;
    }
    return object.GetObject();
}

// "back" or "front" into *front; the parse error for neither.
ZRParseStatus ParseSide(ZRScriptPoint& sp, bool* front, uint16_t error)
{
    // "front" stores true and any other word of the position table false. *front is left alone on
    // failure, and a quoted string does not count as a side word.
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    const ZRKeywordRow* row;
    if (read != kZRParseNormal || symbol == kZRScriptSymbolQuote ||
        sp.LookupKeyword(kZRKeywordTableScriptPosition, &row) != kZRParseNormal)
        return ZRScriptPointFail(sp, error);
    *front = row->code == kSideFront;
    return kZRParseNormal;
}

}  // namespace

// --- send, call

ZRCallStatement::~ZRCallStatement()
{
    // Most of these are null in any one statement, as a program and an object target exclude each
    // other.
    delete m_message;
    delete m_target;
    delete m_delay;
    delete m_program;
    delete m_eventClass;
}

// Serves send and call, told apart by m_isSend. After the message comes nothing, a program with
// its options, or an object chunk with an optional delay. "send script" takes an object chunk
// without a delay.
ZRParseStatus ZRCallStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (m_isSend && ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeProperty, kPropertyScript) ==
                        kZRParseNormal) {
        // "send script": tried quietly, so that a message merely starting with the word "script"
        // is read again as a message.
        ZRScriptPoint afterWord(sp);
        // A counter, so it must be lowered again on both outcomes; the parse result is kept in a
        // local for that reason.
        ++ZRsuppresserrors;
        const bool read = sp.ParseExpression(false, true, &m_message) == kZRParseNormal;
        --ZRsuppresserrors;
        if (read) {
            m_sendScript = true;
        } else {
            // Undoes the attempt completely: the recorded errors go, the half-built expression is
            // freed, and the point returns to just after "script" and then one token back. The
            // word is then read again as the start of the message.
            ZRErrorListClear(&ZRparseerrors);
            delete m_message;
            m_message = nullptr;
            sp.Assign(afterWord);
            ZRScriptPointBackup(sp);
        }
    }
    // m_message is already set just when the "script" attempt succeeded; in every other case the
    // message is read here with errors reported as usual.
    if (m_message == nullptr && sp.ParseExpression(false, true, &m_message) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorMessage);
    // Without a target word the statement is complete. m_target stays null and Exec passes a null
    // target on.
    if (!SkipTargetWord(sp))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    // Tried before the object chunk, so that the program word is not read as the start of a chunk.
    // It is open to call as well as send, but not to "send script".
    if (!m_sendScript && ZRScriptPointSkipToken(sp, kZRKeywordTableDialogKinds, kZRTokenTypeOption, kAnswerProgram) ==
                             kZRParseNormal)
        return ParseProgram(sp);
    if (!ParseTarget(sp, &m_target))
        return ZRScriptPointFail(sp, kErrorTarget);
    // Nothing may follow the target of "send script", so here a normal read is the failure: it
    // means another token was found.
    if (m_sendScript) {
        ZRScriptSymbol symbol;
        const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
        if (read == kZRParseError)
            return kZRParseError;
        if (read == kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorSendScriptExtra);
        return kZRParseNormal;
    }
    return ZRStatementParseTimeDelay(sp, &m_delay, &m_delayUnit);
}

// Reads the program, then "with reply" or "with" and an event class, then "without" and optionally
// "reply" or "waiting".
ZRParseStatus ZRCallStatement::ParseProgram(ZRScriptPoint& sp)
{
    if (sp.ParseExpression(false, true, &m_program) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorTarget);
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith) == kZRParseNormal) {
        // "with reply" takes the word and leaves m_eventClass null, the same state as no "with" at
        // all. Anything else after "with" is parsed as the event class expression.
        if (ZRScriptPointSkipToken(sp, kZRKeywordTableCommands, kZRTokenTypeCommand, kCommandReplyWord) != kZRParseNormal &&
            sp.ParseExpression(false, true, &m_eventClass) != kZRParseNormal)
            return ZRScriptPointFail(sp, kErrorEventClass);
    }
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableOptions, kZRTokenTypePreposition, kOptionWithout) == kZRParseNormal) {
        m_reply = false;
        // Both words are optional and their results dropped: "without" alone has already turned
        // the reply off.
        ZRScriptPointSkipToken(sp, kZRKeywordTableCommands, kZRTokenTypeCommand, kCommandReplyWord);
        ZRScriptPointSkipToken(sp, kZRKeywordTableWait, kZRTokenTypeOption, kWaitWaiting);
    }
    return kZRParseNormal;
}

// Evaluates the message first, then goes one of three ways: to a program, to an object after a
// delay, or to an object at once. Each operand that fails ends the run before anything is sent.
void ZRCallStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> message;
    if (!ctxt.EvalExprAsString(m_message, kErrorSendMessage, message.Out()))
        return;
    if (m_program != nullptr) {
        ZRAutoRef<ZRStringRef> program, eventClass;
        // The event class is evaluated just when one was given; otherwise its reference stays
        // empty and is passed on that way.
        if (!ctxt.EvalExprAsString(m_program, kErrorSendProgram, program.Out()) ||
            (m_eventClass != nullptr && !ctxt.EvalExprAsString(m_eventClass, kErrorSendMessage, eventClass.Out())))
            return;
        // Set after the operands are evaluated, so that this statement's own position is the one
        // in force when the message goes out.
        ctxt.SetLineAndColumn(m_line, m_column);
        ZRRuntimeExecSendToProgram(ctxt, message.Get(), program.Get(), eventClass.Get(), m_reply);
        return;
    }
    ZRObject* target = nullptr;
    // A null target is an error just when a chunk was given; ResolveTarget has then raised it
    // already. With no chunk the null goes through to the runtime call.
    if (m_target != nullptr && (target = ResolveTarget(ctxt, m_target, kErrorSendTarget)) == nullptr)
        return;
    if (m_delay != nullptr) {
        // A handler run by the delay's expression may delete the target.
        const ZRObjectHandle held(target);
        double delay;
        if (!ctxt.EvalExprAsDouble(m_delay, kErrorSendDelay, &delay))
            return;
        // The handle is tested just when a target was given; with none there is no object to have
        // lost, and a null target is legitimate.
        if (m_target != nullptr && !held.IsValid()) {
            ctxt.ThrowError(kErrorSendTarget);
            return;
        }
        // Send and call share this path, so m_isSend has no effect once there is a delay. "send
        // script" does not get here, as its Parse returns before a delay is read.
        ZRRuntimeExecSendInTime(ctxt, message.Get(), target, delay, m_delayUnit);
        return;
    }
    ctxt.SetLineAndColumn(m_line, m_column);
    // Tested before m_isSend, which is also true for "send script".
    if (m_sendScript)
        ZRRuntimeExecSendScript(ctxt, message.Get(), target);
    else if (m_isSend)
        ZRRuntimeExecSend(ctxt, message.Get(), target);
    else
        ZRRuntimeExecCall(ctxt, message.Get(), target);
}

// --- dispatch

ZRDispatchStatement::~ZRDispatchStatement()
{
    delete m_message;
    delete m_target;
    // The parameters form a list and go through its own delete function, unlike the single
    // expressions above.
    ZRParameterListDelete(m_parameters);
}

// Reads an optional "command" or "function", the message, an optional "to" with an object chunk,
// and an optional "with" followed by parameters.
ZRParseStatus ZRDispatchStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    const ZRKeywordRow* row;
    // Just the command and function handler types are taken. Any other word, even another handler
    // type from the same table, is put back and read as part of the message.
    if (read == kZRParseNormal && sp.LookupKeyword(kZRKeywordTableHandlerTypes, &row) == kZRParseNormal &&
        row->type == kZRTokenTypeHandlerType &&
        (row->code == kZRScriptHandlerTypeCommand || row->code == kZRScriptHandlerTypeFunction))
        m_isFunction = row->code == kZRScriptHandlerTypeFunction;
    else if (read == kZRParseNormal)
        ZRScriptPointBackup(sp);
    if (sp.ParseExpression(false, true, &m_message) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorDispatchMessage);
    // Takes "to" alone, not the "of" and "on" that send and call accept.
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0) == kZRParseNormal &&
        !ParseTarget(sp, &m_target))
        return ZRScriptPointFail(sp, kErrorDispatchTargetChunk);
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith) != kZRParseNormal)
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    // Looks one token ahead so that "with" at the end of the statement is an error, then steps
    // back so that the parameter parser sees that token.
    read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorDispatchParameters);
    ZRScriptPointBackup(sp);
    if (ZRStatementParseParameters(sp, &m_parameters) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorDispatchParameters);
    // Counted once here so that Exec knows how many containers to allocate; zero means it
    // allocates none.
    m_containerCount = ZRParameterListCountVarRefs(m_parameters);
    return kZRParseNormal;
}

// Evaluates the name and the target, makes room for the containers, and then binds and sends the
// parameters between setting the old values aside and giving them back.
void ZRDispatchStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRNameRef> message;
    if (!ctxt.EvalExprAsName(m_message, kErrorDispatchName, message.Out()))
        return;
    // Stays empty when there is no chunk, so target.GetObject() gives the null target that the
    // dispatch call receives.
    ZRObjectTarget target;
    if (m_target != nullptr && !m_target->GetObjectAndPart(ctxt, target, true)) {
        ctxt.ThrowError(kErrorDispatchObject);
        return;
    }
    // Has to live until the dispatch returns, since the bound parameters may refer to containers
    // in this array.
    std::unique_ptr<ZRContainer[]> containers;
    if (m_containerCount > 0) {
        containers.reset(new (std::nothrow) ZRContainer[m_containerCount]);
        if (!containers) {
            ctxt.ThrowError(kErrorContainers);
            return;
        }
    }
    // A dispatch of this statement run by the handler it reaches binds the parameters again; the
    // values bound here must still be sent on when that handler passes.
    uint32_t mark;
    // Pairs with ZRParameterListGiveBack at the end. Nothing between the two may return early, or
    // the outer run would not get its values back; that is why the failures below fall through
    // instead.
    if (!ZRParameterListSetAside(m_parameters, &mark)) {
        ctxt.ThrowError(kErrorContainers);
        return;
    }
    if (ZRExecContextBindParameters(ctxt, m_parameters, containers.get(), m_line, m_column, true) &&
        !ctxt.HasError()) {
        // A handler run by a parameter may have deleted the target.
        if (m_target != nullptr && target.GetObject() == nullptr) {
            ctxt.ThrowError(kErrorDispatchObject);
        } else {
            ctxt.SetLineAndColumn(m_line, m_column);
            ZRRuntimeExecDispatch(ctxt, m_isFunction ? kZRScriptHandlerTypeFunction : kZRScriptHandlerTypeCommand,
                                  message.Get(), target.GetObject(), m_parameters);
        }
    }
    // Reached after success, a failed binding and a deleted target alike; mark tells the list
    // which set-aside values to restore.
    ZRParameterListGiveBack(m_parameters, mark);
}

// --- cancel

ZRCancelStatement::~ZRCancelStatement()
{
    delete m_id;
}

// Reads either the printing word or an expression for an id. A null m_id after a successful Parse
// stands for printing, and Exec relies on that.
ZRParseStatus ZRCancelStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableReset, kZRTokenTypeOption, kResetPrinting))
        return kZRParseNormal;
    // The word was not taken; this keeps a read error from being treated as the start of an id
    // expression.
    if (ZRErrorIsPending())
        return kZRParseError;
    if (sp.ParseExpression(false, true, &m_id) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorCancel);
    return kZRParseNormal;
}

void ZRCancelStatement::Exec(ZRExecContext& ctxt)
{
    if (m_id == nullptr) {
        ZRPrintingExecCancelPrinting(ctxt);
        return;
    }
    int32_t id;
    if (!ctxt.EvalExprAsInt(m_id, kErrorCancelId, &id))
        return;
    ZRRuntimeExecCancel(ctxt, id);
}

// --- insert, remove

ZRInsertStatement::~ZRInsertStatement()
{
    delete m_object;
}

// Reads an optional "the", then "script of", an object chunk, "into" and a side. All but the
// article is required.
ZRParseStatus ZRInsertStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeThe, 0) == kZRParseError)
        return kZRParseError;
    // The words are tried in order and the second just if the first matched, so one shared error
    // covers a missing "script" and a missing "of".
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeProperty, kPropertyScript) ||
        !ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorInsertScript);
    if (!ParseTarget(sp, &m_object))
        return ZRScriptPointFail(sp, kErrorInsertChunk);
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionInto))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorInsertInto);
    return ParseSide(sp, &m_front, kErrorInsertSide);
}

void ZRInsertStatement::Exec(ZRExecContext& ctxt)
{
    ZRObject* object = nullptr;
    uint32_t part = 0;
    // A chunk that resolves without giving an object is refused as well. part is filled in by the
    // call but not used, as the insertion concerns the object as a whole.
    if (!m_object->GetObject(ctxt, &object, &part, true) || object == nullptr) {
        ctxt.ThrowError(kErrorInsertObject);
        return;
    }
    ZRRuntimeExecInsert(ctxt, object, m_front);
}

ZRRemoveStatement::~ZRRemoveStatement()
{
    delete m_object;
    delete m_card;
}

// Three forms: "all" and a word, "script" and an object, or a bare object and a card. The first
// two leave m_all or m_script set and share the ending "from" and a side; the third sets neither
// flag and returns from its own branch.
ZRParseStatus ZRRemoveStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeThe, 0) == kZRParseError)
        return kZRParseError;
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableMark, kZRTokenTypeOption, kMarkAll)) {
        // The word after "all" (normally "scripts") is not checked.
        ZRScriptSymbol symbol;
        if (ZRScriptPointNext(sp, &symbol) == kZRParseError)
            return kZRParseError;
        m_all = true;
    } else if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeProperty, kPropertyScript)) {
        m_script = true;
        // "of" may be left out here, unlike in insert, so just a read error stops the parse.
        if (ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0) == kZRParseError)
            return kZRParseError;
        if (!ParseTarget(sp, &m_object))
            return ZRScriptPointFail(sp, kErrorRemoveChunk);
    } else {
        if (ZRErrorIsPending())
            return kZRParseError;
        if (!ParseTarget(sp, &m_object))
            return ZRScriptPointFail(sp, kErrorRemoveChunk);
        // A shared group from a card: any number of "from" words before the card.
        while (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeFrom, 0)) {
        }
        // The card chunk is checked for its syntax alone; whether it names a card is decided in
        // Exec.
        if (!ParseTarget(sp, &m_card))
            return ZRScriptPointFail(sp, kErrorRemoveChunk);
        return kZRParseNormal;
    }
    // Reached by the "all" and "script" forms, both of which need a side.
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeFrom, 0))
        return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, kErrorRemoveFrom);
    return ParseSide(sp, &m_front, kErrorRemoveSide);
}

// The flags are tested in the order Parse sets them. "all" has to come first because it leaves
// m_object null.
void ZRRemoveStatement::Exec(ZRExecContext& ctxt)
{
    if (m_all) {
        ZRRuntimeExecRemoveAllScripts(ctxt, m_front);
        return;
    }
    ZRObject* object = ResolveTarget(ctxt, m_object, kErrorRemoveObject);
    if (object == nullptr)
        return;
    if (m_script) {
        ZRRuntimeExecRemoveScript(ctxt, object, m_front);
        return;
    }
    // This check is what makes the cast to ZRGroup at the end valid.
    if (object->GetType() != kZRObjectTypeGroup) {
        ctxt.ThrowError(kErrorRemoveNotGroup);
        return;
    }
    // Kept because resolving the card comes next and can run script; object itself would not show
    // a deletion.
    ZRObjectHandle group(object);
    // The same code is passed for both failures, so a chunk that names nothing and one that names
    // some other kind of object report alike. The requested type is what makes the cast to ZRCard
    // below valid.
    ZRObject* card =
        ZRStatementResolveObjectOfType(ctxt, m_card, kZRObjectTypeCard, kErrorRemoveNotCard, kErrorRemoveNotCard);
    if (card == nullptr)
        return;
    // Resolving the card may have run a handler that deleted the group.
    if (!group.IsValid()) {
        ctxt.ThrowError(kErrorRemoveObject);
        return;
    }
    ZRInterfaceExecRemoveGroup(ctxt, static_cast<ZRGroup*>(object), static_cast<ZRCard*>(card));
}

// --- log, beep, breakpoint

ZRLogStatement::ZRLogStatement() : ZRCommandCall(kZREmptyName) {}

// The message to call is not fixed when the script is parsed: it is taken from ZRlogmessage at
// each run. While that is null or empty the statement does nothing, and its parameters are not
// evaluated.
void ZRLogStatement::Exec(ZRExecContext& ctxt)
{
    if (ZRlogmessage == nullptr || ZRNameIsEmpty(ZRlogmessage))
        return;
    // Names are compared by pointer. When they match, what the call remembers about its handler
    // stays in use; otherwise it must be cleared, or the new name would run the old name's
    // handler.
    if (m_call.m_name != ZRlogmessage) {
        // The setting changed since the last run: what was found for the old name goes.
        ZRValueRelease(m_call.m_name);
        // m_call holds its own reference, so the old name is released and the new one retained;
        // later changes to the setting cannot leave it dangling.
        m_call.m_name = ZRRetain(ZRlogmessage);
        m_call.m_handler = nullptr;
        m_call.m_ownHandler = nullptr;
        m_call.m_ownList = nullptr;
        m_call.m_flags = 0;
        m_call.NoteParameters();
    }
    ZRCommandCall::Exec(ctxt);
}

ZRBeepStatement::~ZRBeepStatement()
{
    delete m_count;
}

// Always succeeds. With no readable count it leaves m_count null and the point where it was, so
// the following text is still there for whoever reads on.
ZRParseStatus ZRBeepStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // A count that does not read is dropped.
    const ZRScriptPoint start(sp);
    ZRParseStatus read;
    {
        // The inner scope ends the suppression before the clean-up below, so it covers the attempt
        // at the count and nothing more.
        ZRErrorSuppression quiet;
        read = sp.ParseExpression(false, true, &m_count);
    }
    if (read != kZRParseNormal) {
        // A failed parse may have left part of an expression behind. It has to be freed and set to
        // null, or Exec would evaluate it.
        delete m_count;
        m_count = nullptr;
        ZRErrorReset();
        sp.Assign(start);
    }
    return kZRParseNormal;
}

// A missing count means one beep. If the count cannot be evaluated, no beep is made.
void ZRBeepStatement::Exec(ZRExecContext& ctxt)
{
    uint32_t count = 1;
    if (ctxt.EvalOptionalExprAsUInt(m_count, 1, kErrorBeepCount, &count))
        ZRInterfaceExecBeep(ctxt, count);
}

void ZRBreakpointStatement::Exec(ZRExecContext& ctxt)
{
    ZRDebuggingExecBreakpoint(ctxt, m_line, m_column);
}

// --- move

ZRMoveStatement::~ZRMoveStatement()
{
    delete m_object;
    delete m_from;
    delete m_destination;
    delete m_duration;
}

// Reads the object, an optional "from" and start, "to" or its relative form with the destination,
// an optional duration, and an optional "without" with "messages" or "waiting".
ZRParseStatus ZRMoveStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if ((m_object = ZRStatementParseObjectChunk(sp)) == nullptr)
        return ZRScriptPointFail(sp, kErrorMoveObject);
    // Whether m_from is set decides in Exec how the destination is read: as a single point with a
    // start, as a list of points without one.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeFrom, 0) &&
        sp.ParseExpression(false, true, &m_from) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorMoveFrom);
    ZRScriptSymbol symbol;
    const ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    const ZRKeywordRow* row;
    // Any word of the factors table can be found here, so the row's type is checked too; just the
    // words of the "to" type are accepted.
    if (read != kZRParseNormal || symbol == kZRScriptSymbolQuote ||
        sp.LookupKeyword(kZRKeywordTableFactors, &row) != kZRParseNormal || row->type != kZRTokenTypeTo)
        return ZRScriptPointFail(sp, kErrorMoveTo);
    // Plain "to" and the relative form share a type; the row code decides, so code 10 gives true
    // and any other false.
    m_relative = row->code == kToRelative;
    if (sp.ParseExpression(false, true, &m_destination) != kZRParseNormal)
        return ZRScriptPointFail(sp, kErrorMoveDestination);
    if (ZRStatementParseTimeDelay(sp, &m_duration, &m_unit) != kZRParseNormal)
        return kZRParseError;
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypePreposition, kOptionWithout))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    uint32_t what = 0;
    if (ZRStatementParseTableWord(sp, kZRKeywordTableWait, &what, kErrorMoveWithout, kErrorMoveWithout) !=
        kZRParseNormal)
        return kZRParseError;
    // "messages" turns the messages off; any other word of the wait table turns the waiting off.
    // One "without" changes one of the two.
    if (what == kWaitMessages)
        m_messages = false;
    else
        m_waiting = false;
    return kZRParseNormal;
}

// Resolves the object, evaluates the duration and the points, and checks that the object still
// exists before it moves. A start point leads to the move between two points, its absence to the
// move along a list.
void ZRMoveStatement::Exec(ZRExecContext& ctxt)
{
    ZRObject* object = ResolveTarget(ctxt, m_object, kErrorMoveTarget);
    if (object == nullptr)
        return;
    // Each expression evaluated below can run a handler that deletes the object, so the raw
    // pointer may be used just after this handle has been checked.
    ZRObjectHandle moving(object);
    // Zero is also what an omitted duration evaluates to.
    double duration = 0;
    if (!ctxt.EvalOptionalExprAsDouble(m_duration, 0, kErrorMoveDuration, &duration))
        return;
    if (m_from != nullptr) {
        ZRPoint to, from;
        if (!ctxt.EvalExprAsPoint(m_destination, kErrorMovePoints, &to) ||
            !ctxt.EvalExprAsPoint(m_from, kErrorMoveStart, &from))
            return;
        // Checked after the last expression of this branch, as either point could have run script.
        if (!moving.IsValid()) {
            ctxt.ThrowError(kErrorMoveTarget);
            return;
        }
        ZRInterfaceExecMoveObjectBetween(ctxt, object, from, to, duration, uint32_t(m_unit), m_waiting, m_messages);
        return;
    }
    // Evaluated as a string and converted here, so one point and a list of points take the same
    // path.
    ZRAutoRef<ZRStringRef> text;
    if (!ctxt.EvalExprAsString(m_destination, kErrorMovePoints, text.Out()))
        return;
    ZRPoint* points = nullptr;
    uint32_t count = 0;
    // An empty list counts as a failure too, so the move below gets at least one point. Any error
    // left by the conversion is reset first, so that the one reported is kErrorMovePointList.
    if (!ZRStringToPointList(text.Get(), &points, &count) || count == 0) {
        ZRErrorReset();
        ZRMemoryDeallocate(points);
        ctxt.ThrowError(kErrorMovePointList);
        return;
    }
    // The destination was the last expression to run script, so one check here is enough. The
    // point array has to be freed on this way out as well.
    if (!moving.IsValid()) {
        ZRMemoryDeallocate(points);
        ctxt.ThrowError(kErrorMoveTarget);
        return;
    }
    ZRInterfaceExecMoveObjectToPoints(ctxt, object, points, count, m_relative, duration, uint32_t(m_unit), m_waiting,
                                      m_messages);
    // The array belongs to this method and lasts just for the call above; each exit after the
    // conversion frees it once.
    ZRMemoryDeallocate(points);
}
