// The parse and run halves of click, drag, type, focus, grab, domenu, reply and request. Points
// are full expressions, so "10,10" is one operand; the modifier keys come last, after "with".
#include "syntax/input_statements.h"

#include <new>

#include "exec/chunk.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/string.h"
#include "library/runtime_commands.h"
#include "library/simulated_input.h"
#include "objects/object.h"
#include "objects/object_target.h"
#include "objects/object_type.h"
#include "objects/rectangle.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/operand_lists.h"
#include "syntax/script_point.h"
#include "syntax/statement_targets.h"

namespace {

// Parse errors.
constexpr uint16_t kErrorClickButton = 45;
constexpr uint16_t kErrorClickPoint = 46;
constexpr uint16_t kErrorClickAt = 47;
constexpr uint16_t kErrorDragButton = 86;
constexpr uint16_t kErrorDragEnd = 87;
constexpr uint16_t kErrorDragStart = 88;
constexpr uint16_t kErrorDragFrom = 89;
constexpr uint16_t kErrorDragTo = 90;
constexpr uint16_t kErrorTypeText = 429;
constexpr uint16_t kErrorFocusChunk = 136;
constexpr uint16_t kErrorGrabTarget = 162;
constexpr uint16_t kErrorDoMenuItem = 85;
constexpr uint16_t kErrorReplyText = 343;
constexpr uint16_t kErrorReplyKeyword = 344;
constexpr uint16_t kErrorRequestKeyword = 345;
constexpr uint16_t kErrorRequestProgram = 346;
constexpr uint16_t kErrorRequestNothing = 347;
constexpr uint16_t kErrorRequestPart = 348;
// Execution errors.
constexpr ZRScriptErrorCode kErrorClickButtonValue = 99;
constexpr ZRScriptErrorCode kErrorClickPointValue = 100;
constexpr ZRScriptErrorCode kErrorDragButtonValue = 172;
constexpr ZRScriptErrorCode kErrorDragEndValue = 173;
constexpr ZRScriptErrorCode kErrorDragStartValue = 175;
constexpr ZRScriptErrorCode kErrorTypeTextValue = 605;
constexpr ZRScriptErrorCode kErrorFocusObject = 213;
constexpr ZRScriptErrorCode kErrorGrabObject = 232;
constexpr ZRScriptErrorCode kErrorDoMenuItemValue = 169;
constexpr ZRScriptErrorCode kErrorReplyKeywordValue = 503;
constexpr ZRScriptErrorCode kErrorReplyTextValue = 504;
constexpr ZRScriptErrorCode kErrorRequestKeywordValue = 505;
constexpr ZRScriptErrorCode kErrorRequestExpressionValue = 506;
constexpr ZRScriptErrorCode kErrorRequestProgramValue = 507;

// Words: "with" (a repeat form), "button" (a chunk term), "at" (a preposition), "nothing" (an
// option), "error" (a lock word), "program" and its synonyms (a dialog kind), "ae"/"appleevent"
// (the first application-event word).
constexpr uint32_t kRepeatWith = 7;
constexpr uint32_t kChunkButton = 50;
constexpr uint32_t kPrepositionAt = 3;
constexpr uint32_t kOptionNothing = 1;
constexpr uint32_t kLockError = 3;
constexpr uint32_t kAnswerProgram = 10;
constexpr uint32_t kAppleEventWord = 1;

// True means the word was there and has been consumed. False covers both a different word and a
// failed read, so callers look at ZRErrorIsPending before they treat "with" as simply absent.
bool SkipWith(ZRScriptPoint& sp)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableRepeatForms, kZRTokenTypeOption, kRepeatWith);
}

// A parse that failed with an error already pending stays failed without another error.
ZRParseStatus Fail(ZRScriptPoint& sp, uint16_t error)
{
    return ZRErrorIsPending() ? kZRParseError : ZRScriptPointFail(sp, error);
}

// ["with"] ["button" number], the opening shared by click and drag.
ZRParseStatus ParseButton(ZRScriptPoint& sp, ZRExpression** button, uint16_t error)
{
    // The result is dropped because "with" is optional here: "click button 2 at 10,10" and "click
    // with button 2 at 10,10" give the same node. Only a read that failed stops the parse.
    SkipWith(sp);
    if (ZRErrorIsPending())
        return kZRParseError;
    // The number is parsed only once "button" has matched. Without that word *button is left as it
    // was, and EvalButton supplies the default at run time.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeChunk, kChunkButton) &&
        sp.ParseExpression(false, false, button) != kZRParseNormal)
        return Fail(sp, error);
    // Not finding "button" is fine, but a failed read looks the same from the skip's result, so
    // the pending error decides which it was.
    return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
}

// ["with" modifier keys] at the end of the statement.
ZRParseStatus ParseModifiers(ZRScriptPoint& sp, uint8_t* keys)
{
    // With no "with" clause *keys is not written, so the statement keeps the value the member
    // started with.
    if (!SkipWith(sp))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    return ZRStatementParseModifierKeys(sp, keys);
}

// ["with" [message word] keyword], the keyword of reply and of an application-event request.
ZRParseStatus ParseKeyword(ZRScriptPoint& sp, ZRExpression** keyword, uint16_t error)
{
    // Leaving the clause out is a normal parse with *keyword unset. The run halves therefore
    // evaluate the keyword as an optional expression.
    if (!SkipWith(sp))
        return ZRErrorIsPending() ? kZRParseError : kZRParseNormal;
    // The message word adds nothing to the node, so it is skipped without noting whether it was
    // there.
    ZRScriptPointSkipToken(sp, kZRKeywordTableOptions, kZRTokenTypeChunk, 0);
    // The pending error is tested first so that the expression parser does not run on after a
    // failed skip, and Fail then keeps the earlier error.
    if (ZRErrorIsPending() || sp.ParseExpression(false, true, keyword) != kZRParseNormal)
        return Fail(sp, error);
    return kZRParseNormal;
}

// The button number (the first button unless given) and the modifier keys as the bodies take them.
bool EvalButton(ZRExecContext& ctxt, ZRExpression* button, ZRScriptErrorCode error, uint16_t* out)
{
    uint32_t number;
    // A null button expression evaluates to 1. On failure *out stays unset, so the caller must not
    // use it after a false result.
    if (!ctxt.EvalOptionalExprAsUInt(button, 1, error, &number))
        return false;
    *out = uint16_t(number);
    return true;
}

}  // namespace

// --- click, drag

ZRClickStatement::~ZRClickStatement()
{
    // The node owns its expressions. Deleting a null pointer does nothing, so a button that was
    // not given needs no test.
    delete m_button;
    delete m_point;
}

// Reads an optional button, the compulsory "at", one point expression and then the optional keys.
// In "click button 2 at 10,10", ParseButton stores the expression 2, the skip consumes "at", and
// 10,10 becomes m_point as a single operand.
ZRParseStatus ZRClickStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // ParseButton has already recorded its error, so the failure is passed on without adding a
    // code.
    if (ParseButton(sp, &m_button, kErrorClickButton) != kZRParseNormal)
        return kZRParseError;
    // "at" is required even when no button was named, since it is what marks the start of the
    // point.
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionAt))
        return Fail(sp, kErrorClickAt);
    if (sp.ParseExpression(false, true, &m_point) != kZRParseNormal)
        return Fail(sp, kErrorClickPoint);
    return ParseModifiers(sp, &m_modifiers);
}

void ZRClickStatement::Exec(ZRExecContext& ctxt)
{
    uint16_t button;
    ZRPoint point;
    // The conditions run left to right and stop at the first failure, so a bad button means the
    // point is never evaluated and no click is sent.
    if (!EvalButton(ctxt, m_button, kErrorClickButtonValue, &button) ||
        !ctxt.EvalExprAsPoint(m_point, kErrorClickPointValue, &point))
        return;
    // The modifier keys were settled while parsing, so unlike the button and the point they are
    // the same on each run.
    ZRInterfaceExecClick(ctxt, button, point, m_modifiers);
}

ZRDragStatement::~ZRDragStatement()
{
    delete m_button;
    delete m_start;
    delete m_end;
}

// Both "from" and "to" are required, in that order, and each missing word or bad point has its own
// error. "drag from 10,10 to 50,80" leaves m_start as 10,10, m_end as 50,80 and no button
// expression, which runs as button 1.
ZRParseStatus ZRDragStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ParseButton(sp, &m_button, kErrorDragButton) != kZRParseNormal)
        return kZRParseError;
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeFrom, 0))
        return Fail(sp, kErrorDragFrom);
    if (sp.ParseExpression(false, true, &m_start) != kZRParseNormal)
        return Fail(sp, kErrorDragStart);
    if (!ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeTo, 0))
        return Fail(sp, kErrorDragTo);
    if (sp.ParseExpression(false, true, &m_end) != kZRParseNormal)
        return Fail(sp, kErrorDragEnd);
    return ParseModifiers(sp, &m_modifiers);
}

void ZRDragStatement::Exec(ZRExecContext& ctxt)
{
    uint16_t button;
    ZRPoint start, end;
    // Operands are evaluated in the order they are written, each with its own error code. All
    // three must succeed before the drag starts, so a bad end point does not leave a drag half
    // done.
    if (!EvalButton(ctxt, m_button, kErrorDragButtonValue, &button) ||
        !ctxt.EvalExprAsPoint(m_start, kErrorDragStartValue, &start) ||
        !ctxt.EvalExprAsPoint(m_end, kErrorDragEndValue, &end))
        return;
    ZRInterfaceExecDrag(ctxt, button, start, end, m_modifiers);
}

// --- type

ZRTypeStatement::~ZRTypeStatement()
{
    delete m_text;
}

ZRParseStatus ZRTypeStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // The text is a full expression and is compulsory. A "with" left after it is taken by
    // ParseModifiers as the start of the keys.
    if (sp.ParseExpression(false, true, &m_text) != kZRParseNormal)
        return Fail(sp, kErrorTypeText);
    return ParseModifiers(sp, &m_modifiers);
}

void ZRTypeStatement::Exec(ZRExecContext& ctxt)
{
    // The auto ref holds the evaluated string until the function returns, so text.Get() stays
    // valid throughout the call that types it.
    ZRAutoRef<ZRStringRef> text;
    if (!ctxt.EvalExprAsString(m_text, kErrorTypeTextValue, text.Out()))
        return;
    ZRInterfaceExecType(ctxt, text.Get(), m_modifiers);
}

// --- focus, grab

ZRFocusStatement::~ZRFocusStatement()
{
    delete m_object;
}

ZRParseStatus ZRFocusStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // The linking word before the object is optional, so only a read error matters here.
    ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0);
    if (ZRErrorIsPending())
        return kZRParseError;
    // "nothing" is tried before the object chunk. It leaves m_object unset, and that null is the
    // only mark by which Exec knows this form.
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableOptions, kZRTokenTypeOption, kOptionNothing))
        return kZRParseNormal;
    // A null chunk has to fail the parse: if it were let through, Exec would take the statement
    // for "focus on nothing".
    if (ZRErrorIsPending() || (m_object = ZRStatementParseObjectChunk(sp)) == nullptr)
        return Fail(sp, kErrorFocusChunk);
    return kZRParseNormal;
}

void ZRFocusStatement::Exec(ZRExecContext& ctxt)
{
    if (m_object == nullptr) {
        ZRInterfaceExecFocusOnNothing(ctxt);
        return;
    }
    ZRObjectTarget target;
    // One error covers a chunk that does not resolve, a target without an object and an object
    // that is not a control. The order matters, because the type can be read only after the object
    // is known to exist.
    if (!m_object->GetObjectAndPart(ctxt, target, true) || target.GetObject() == nullptr ||
        !ZRObjectTypeIsControl(target.GetObject()->GetType())) {
        ctxt.ThrowError(kErrorFocusObject);
        return;
    }
    ZRInterfaceExecFocusOnObject(ctxt, target.GetObject());
}

ZRGrabStatement::~ZRGrabStatement()
{
    // m_targets is the head of a chunk list, so it goes to the list's own delete function rather
    // than a plain delete.
    ZRChunkListDelete(&m_targets);
}

ZRParseStatus ZRGrabStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ZRStatementParseTargetList(sp, &m_targets, false) != kZRParseNormal)
        return Fail(sp, kErrorGrabTarget);
    return kZRParseNormal;
}

void ZRGrabStatement::Exec(ZRExecContext& ctxt)
{
    ZRObject* object = nullptr;
    uint32_t part = 0;
    // Exec uses m_targets without a null test, relying on a successful parse to have filled it.
    // The part number is required by the call but plays no role in the grab.
    if (!m_targets->GetObject(ctxt, &object, &part, true) || object == nullptr ||
        !ZRObjectTypeIsControl(object->GetType())) {
        ctxt.ThrowError(kErrorGrabObject);
        return;
    }
    ZRInterfaceExecGrab(ctxt, object);
}

// --- domenu

ZRDoMenuStatement::~ZRDoMenuStatement()
{
    delete m_item;
}

ZRParseStatus ZRDoMenuStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // The menu item is one expression evaluated at run time, so it may be a literal or anything
    // else that yields a string.
    if (sp.ParseExpression(false, true, &m_item) != kZRParseNormal)
        return Fail(sp, kErrorDoMenuItem);
    return kZRParseNormal;
}

void ZRDoMenuStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> item;
    // If the item does not evaluate to a string, the error is raised with code 169 and no menu
    // command runs.
    if (!ctxt.EvalExprAsString(m_item, kErrorDoMenuItemValue, item.Out()))
        return;
    ZRInterfaceExecDoMenu(ctxt, item.Get());
}

// --- reply, request

ZRReplyStatement::~ZRReplyStatement()
{
    delete m_text;
    delete m_keyword;
}

ZRParseStatus ZRReplyStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    // "error" must be tried before the expression, which would otherwise read the word as the
    // start of the reply text. The result selects the branch taken in Exec.
    m_error = ZRScriptPointSkipWord(sp, kZRKeywordTableLock, kZRTokenTypeOption, kLockError);
    if (ZRErrorIsPending() || sp.ParseExpression(false, true, &m_text) != kZRParseNormal)
        return Fail(sp, kErrorReplyText);
    return ParseKeyword(sp, &m_keyword, kErrorReplyKeyword);
}

void ZRReplyStatement::Exec(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ctxt.EvalExprAsString(m_text, kErrorReplyTextValue, text.Out()))
        return;
    // The error form returns before the keyword is evaluated, so a keyword written after "reply
    // error" is parsed but has no effect.
    if (m_error) {
        ZRRuntimeExecReplyError(ctxt, text.Get());
        return;
    }
    ZRAutoRef<ZRStringRef> keyword;
    // A reply without a keyword is not an error. Evaluation fails, with code 503, only when a
    // keyword was given and cannot be made a string.
    if (!ctxt.EvalOptionalExprAsNullableString(m_keyword, kErrorReplyKeywordValue, keyword.Out()))
        return;
    ZRRuntimeExecReply(ctxt, text.Get(), keyword.Get());
}

ZRRequestStatement::~ZRRequestStatement()
{
    delete m_expression;
    delete m_keyword;
}

// Fills one of two forms. The application-event form sets m_part and perhaps m_keyword and leaves
// m_expression unset; the program form sets m_expression and puts the program's name in m_keyword.
// Exec tells them apart by m_expression alone.
ZRParseStatus ZRRequestStatement::Parse(ZRScriptPoint& sp)
{
    SetPosition(sp);
    if (ZRScriptPointSkipWord(sp, kZRKeywordTableAppleEvent, kZRTokenTypeOption, kAppleEventWord)) {
        if (ZRStatementParseTableWord(sp, kZRKeywordTableAppleEvent, &m_part, kErrorRequestNothing,
                                      kErrorRequestPart) != kZRParseNormal)
            return kZRParseError;
        // The part is looked up in the same table as the opening word, so that word can match
        // again. "request ae ae" gives m_part the value 1, which is no part of an event, and fails
        // with 348.
        if (m_part == kAppleEventWord)
            return ZRScriptPointFail(sp, kErrorRequestPart);
        return ParseKeyword(sp, &m_keyword, kErrorRequestKeyword);
    }
    if (ZRErrorIsPending() || sp.ParseExpression(false, true, &m_expression) != kZRParseNormal)
        return Fail(sp, kErrorRequestKeyword);
    // The three words before the program are each optional and tried in turn. Their results are
    // dropped, and each skip runs only if the one before left no error pending.
    ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeFrom, 0);
    if (!ZRErrorIsPending())
        ZRScriptPointSkipToken(sp, kZRKeywordTableFactors, kZRTokenTypeOf, 0);
    if (!ZRErrorIsPending())
        ZRScriptPointSkipToken(sp, kZRKeywordTableDialogKinds, kZRTokenTypeOption, kAnswerProgram);
    // m_keyword is used again here, for the program. In this form it is compulsory, while after an
    // application-event part it may be missing.
    if (ZRErrorIsPending() || sp.ParseExpression(false, true, &m_keyword) != kZRParseNormal)
        return Fail(sp, kErrorRequestProgram);
    return kZRParseNormal;
}

void ZRRequestStatement::Exec(ZRExecContext& ctxt)
{
    // Only the application-event form parses without an expression, so a null here selects it.
    if (m_expression == nullptr) {
        ZRAutoRef<ZRStringRef> keyword;
        if (!ctxt.EvalOptionalExprAsNullableString(m_keyword, kErrorRequestKeywordValue, keyword.Out()))
            return;
        ZRRuntimeExecRequestAppleEvent(ctxt, m_part, keyword.Get());
        return;
    }
    ZRAutoRef<ZRStringRef> expression, program;
    // Both strings are evaluated before anything is sent, with separate codes so that a script
    // error shows which of the two was at fault.
    if (!ctxt.EvalExprAsString(m_expression, kErrorRequestExpressionValue, expression.Out()) ||
        !ctxt.EvalExprAsString(m_keyword, kErrorRequestProgramValue, program.Out()))
        return;
    ZRRuntimeExecRequestFromProgram(ctxt, expression.Get(), program.Get());
}
