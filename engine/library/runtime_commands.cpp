// Run-time command bodies: output to the message box, running text as script, "value", "send"
// and "call", the waits, "return" and "quit". A context is pushed on the context stack only while
// there is room, and popped by the body that pushed it.
#include "library/runtime_commands.h"

#include <utility>
#include <vector>

#include "exec/error_list.h"
#include "exec/exec_context.h"
#include "exec/exec_context_stack.h"
#include "exec/result.h"
#include "exec/script_error.h"
#include "exec/secure_mode.h"
#include "exec/variable.h"
#include "exec/exec_value.h"
#include "exec/parameter.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/value.h"
#include "library/hooks.h"
#include "library/message_box.h"
#include "library/runtime_messages.h"
#include "exec/message_path.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "objects/object.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/main_loop.h"
#include "runtime/message_parameters.h"
#include "runtime/ui_context.h"
#include "syntax/function_factory.h"
#include "system/system.h"

namespace {

constexpr ZRScriptErrorCode kErrorOutput = 467;
constexpr ZRScriptErrorCode kErrorValue = 618;
constexpr ZRScriptErrorCode kErrorSendInTime = 807;
constexpr ZRScriptErrorCode kErrorNoSuchStack = 568;
constexpr ZRScriptErrorCode kErrorSendTarget = 532;
constexpr ZRScriptErrorCode kErrorWaitAborted = 624;
constexpr ZRScriptErrorCode kErrorWaitCondition = 625;
constexpr ZRScriptErrorCode kErrorNoCaller = 778;

// How often "wait until" and "wait while" look at their condition.
constexpr double kConditionPollSeconds = 0.25;

// One wait of the screen; false when it was interrupted (624 raised) or the engine is quitting.
bool Wait(ZRExecContext& ctxt, double seconds, bool dispatch, bool anyEvent)
{
    if (ZRscreen == nullptr)
        return true;
    // The abort flag is looked at even when the screen reports an undisturbed wait, so an abort is
    // not lost. When both flags are set the abort wins and 624 is raised.
    if (ZRscreen->Wait(seconds, dispatch, anyEvent) || ZRabortall) {
        // A quit asked for during the wait is no failure: the handlers stop as after quit itself.
        if (ZRquit && !ZRabortall) {
            ZRexittotop = true;
            return false;
        }
        return ctxt.ThrowError(kErrorWaitAborted);
    }
    return true;
}

// Serves both loops: until is the value that ends the wait, true for "wait until" and false for
// "wait while". The condition is evaluated before the first wait, so one that already holds costs
// no delay. A failed evaluation ends the loop as well.
void WaitForCondition(ZRExecContext& ctxt, ZRExpression* condition, bool messages, bool until)
{
    for (;;) {
        bool value = false;
        if (!ctxt.EvalExprAsStrictBool(condition, kErrorWaitCondition, &value) || value == until)
            return;
        if (!Wait(ctxt, kConditionPollSeconds, messages, true))
            return;
    }
}

// The stack a name finds from the default stack, or null.
ZRStack* FindStackFromDefault(ZRStringRef name)
{
    auto* from = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    return from != nullptr ? from->FindStackByString(name) : nullptr;
}

}  // namespace

// Ticks are sixtieths of a second: 90 ticks give 1.5, and 500 milliseconds give 0.5. Any other
// unit, 0 included, is taken as seconds already.
double ZRRuntimeDurationToSeconds(double duration, uint32_t unit)
{
    switch (unit) {
    case kZRFunctionMilliseconds:
        return duration / 1000;
    case kZRFunctionTicks:
        return duration / 60;
    default:
        return duration;
    }
}

void ZRRuntimeExecGet(ZRExecContext& ctxt, ZRExecValue& value)
{
    ctxt.SetItToExecValue(value);
}

void ZRRuntimeExecPutToOutput(ZRExecContext& ctxt, ZRStringRef value)
{
    if (!ZRHookOutput(ctxt, kZRMessageBoxInto, value))
        ctxt.ThrowError(kErrorOutput);
}

// Decodes the bytes as UTF-16 and goes on as for ordinary text. Data that cannot be decoded puts
// nothing out and sets the error status without raising a numbered error.
void ZRRuntimeExecPutUnicodeToOutput(ZRExecContext& ctxt, ZRDataRef value)
{
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringDecode(value, kZRStringEncodingUTF16, false, text.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRRuntimeExecPutToOutput(ctxt, text.Get());
}

// The script runs in the current context. On a full context stack it still runs, only without an
// entry, and pushed makes sure that no other call's entry is popped.
void ZRRuntimeExecDo(ZRExecContext& ctxt, ZRStringRef script, uint16_t line, uint16_t column)
{
    bool pushed = false;
    if (ZRExecContextStackGetDepth() < kZRExecContextStackCapacity) {
        ctxt.SetLineAndColumn(line, column);
        pushed = ZRExecContextStackPush(&ctxt);
    }
    ctxt.DoScriptText(script, line, column);
    if (pushed)
        ZRExecContextStackPop();
}

// Runs the script in the context below this one on the stack, so it works on the caller's state.
// Unlike plain "do" it needs the push to succeed, because the caller is found by its position
// relative to this context's own entry.
void ZRRuntimeExecDoInCaller(ZRExecContext& ctxt, ZRStringRef script, uint16_t line, uint16_t column)
{
    ctxt.SetLineAndColumn(line, column);
    // Without an entry of its own the entry below the top would be some other call's context.
    if (ZRExecContextStackGetDepth() >= kZRExecContextStackCapacity || !ZRExecContextStackPush(&ctxt)) {
        ctxt.ThrowError(kErrorNoCaller);
        return;
    }
    const uint32_t depth = ZRExecContextStackGetDepth();
    // The own entry is at depth - 1 and the caller at depth - 2. With depth 3 the caller is entry
    // 1, which is refused when the floor is 2. The test for depth below 2 comes first because the
    // unsigned subtraction would wrap.
    if (depth < 2 || depth - 2 < ZRexeccontextfloor) {
        ZRExecContextStackPop();
        ctxt.ThrowError(kErrorNoCaller);
        return;
    }
    ZRExecContext* caller = ZRExecContextStackGetAt(depth - 2);
    // The caller is in the middle of its own statement, so its status is put aside, the script
    // starts from normal, and the old status comes back afterwards. Only an error is carried over
    // to ctxt; other outcomes of the script are dropped.
    const ZRExecStatus callerStatus = caller->GetStatus();
    caller->SetStatus(kZRExecStatusNormal);
    caller->DoScriptText(script, line, column);
    const ZRExecStatus outcome = caller->GetStatus();
    caller->SetStatus(callerStatus);
    ZRExecContextStackPop();
    if (outcome == kZRExecStatusError)
        ctxt.SetStatus(kZRExecStatusError);
}

void ZRRuntimeExecDoAsAlternateLanguage(ZRExecContext& ctxt, ZRStringRef script, ZRStringRef language, uint16_t line,
                                        uint16_t column)
{
    // The check comes before anything else, so a refused script never reaches the system call.
    if (!ZRSecurityCheckDoAlternateAtPosition(line, column)) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    ZRSystemDoAlternateLanguage(script, language);
}

// Null or empty text evaluates to the empty string and raises no error. The value is retained on
// that path, so the caller releases it like any other result.
bool ZRRuntimeEvalValue(ZRExecContext& ctxt, ZRStringRef text, ZRValueRef* out)
{
    if (text == nullptr || ZRStringIsEmpty(text)) {
        *out = ZRRetain(ZRValueRef(kZREmptyString));
        return true;
    }
    if (ctxt.EvalExpressionText(text, out))
        return true;
    return ctxt.ThrowError(kErrorValue, text);
}

bool ZRRuntimeEvalValueWithObject(ZRExecContext& ctxt, ZRStringRef text, ZRObject* object, ZRValueRef* out)
{
    if (text == nullptr || ZRStringIsEmpty(text)) {
        *out = ZRRetain(ZRValueRef(kZREmptyString));
        return true;
    }
    // Works on a copy, so the object, part, behavior and handler of ctxt stay as they are. The
    // text is evaluated against the given object's handler list with no current handler.
    ZRExecContext seen(ctxt);
    seen.SetObject(object);
    seen.SetPartId(0);
    seen.SetBehaviorUse(nullptr);
    seen.SetHandlerList(object->GetHandlerList());
    seen.SetHandler(nullptr);
    if (object->EvalText(seen, text, out))
        return true;
    // Whatever the evaluation left in *out is released and the pointer nulled, so the caller never
    // sees a half-made value. The error is raised on ctxt, since the copy is about to be
    // discarded.
    ZRValueRelease(std::exchange(*out, nullptr));
    return ctxt.ThrowError(kErrorValue, text);
}

void ZRRuntimeExecSend(ZRExecContext& ctxt, ZRStringRef message, ZRObject* target)
{
    ZRRuntimeSendMessageText(ctxt, message, target, true);
}

void ZRRuntimeExecCall(ZRExecContext& ctxt, ZRStringRef message, ZRObject* target)
{
    ZRRuntimeSendMessageText(ctxt, message, target, false);
}

// Parses the message now and queues it for later: the parameters are evaluated at the time of the
// command, and only the finished values travel with the message. A null target means the context's
// own object. On success the result holds the id of the queued message.
void ZRRuntimeExecSendInTime(ZRExecContext& ctxt, ZRStringRef message, ZRObject* target, double delay,
                             uint32_t unit)
{
    // The pieces may run handlers, and one of them may delete the target.
    const ZRObjectHandle given(target);
    ZRAutoRef<ZRNameRef> name;
    ZRParameter* parameters = nullptr;
    if (!ZRRuntimeParseMessageText(ctxt, message, name.Out(), &parameters))
        return;
    // A null target is allowed, so the handle is only asked when a target was given. From here on
    // each exit has to dispose of the parameter list.
    if (target != nullptr && !given.IsValid()) {
        ZRParameterListDelete(parameters);
        ctxt.ThrowError(kErrorSendTarget);
        return;
    }
    // These are plain references that this function does not release, so the message's own list is
    // created before the parameters are deleted. Without parameters no list is made and null is
    // queued.
    std::vector<ZRValueRef> values;
    for (ZRParameter* parameter = parameters; parameter != nullptr; parameter = parameter->m_next)
        values.push_back(ZRParameterGetValueRef(parameter));
    ZRMessageParameters* list = nullptr;
    const bool made = values.empty() || ZRMessageParameters::Create(values, &list);
    ZRParameterListDelete(parameters);
    if (target == nullptr)
        target = ctxt.GetObject();
    uint32_t id;
    const double due = ZRRunloopGetTime() + ZRRuntimeDurationToSeconds(delay, unit);
    if (!made || ZRscreen == nullptr || target == nullptr ||
        !ZRscreen->AddMessageFromThread(target, name.Get(), due, list, &id)) {
        // The list is destroyed here only when the queue was never called, for want of a screen or
        // a target. Once handed to AddMessageFromThread it is not touched here again, even if that
        // call fails.
        if (made && (ZRscreen == nullptr || target == nullptr))
            ZRMessageParameters::Destroy(list);
        ZRErrorReset();
        ctxt.ThrowError(kErrorSendInTime, ZRNameGetString(name.Get()));
        return;
    }
    // The id is how a script finds the message again in the pending messages, or cancels it.
    ZRAutoRef<ZRStringRef> text;
    if (ZRStringFormat(text.Out(), "%u", unsigned(id)))
        ZRExecContextSetResult(&ctxt, text.Get());
    else
        ZRErrorReset();  // the message is queued all the same
}

// The script is parsed first, so one that does not compile leaves the ring as it was. Removing the
// object before inserting it keeps it from being listed twice and makes the latest insertion come
// first.
void ZRRuntimeExecInsert(ZRExecContext& ctxt, ZRObject* object, bool front)
{
    constexpr ZRScriptErrorCode kErrorInsertScript = 265;
    if (!object->ParseScript(true, false)) {
        ctxt.ThrowError(kErrorInsertScript);
        return;
    }
    std::vector<ZRScriptRingEntry>& ring = front ? ZRfrontscripts : ZRbackscripts;
    ZRScriptRingRemove(ring, object);
    ring.insert(ring.begin(), ZRScriptRingEntry{ZRObjectHandle(object), false});
}

void ZRRuntimeExecRemoveScript(ZRExecContext&, ZRObject* object, bool front)
{
    ZRScriptRingRemove(front ? ZRfrontscripts : ZRbackscripts, object);
}

// Entries are marked, not erased, so the vector does not change under a loop that is walking it.
// Code that reads a ring therefore has to skip removed entries, as ZRRuntimeFormatScriptObjectList
// does.
void ZRRuntimeExecRemoveAllScripts(ZRExecContext&, bool front)
{
    for (ZRScriptRingEntry& entry : front ? ZRfrontscripts : ZRbackscripts)
        entry.removed = true;
}

// Erasing before appending keeps one entry for each stack and moves a stack already in use to the
// end: with A, B in use, starting A again gives B, A. The stack is in the list before its
// libraryStack handler runs.
void ZRRuntimeExecStartUsingStack(ZRExecContext& ctxt, ZRStack* stack)
{
    std::erase(ZRstacksinuse, stack);
    ZRstacksinuse.push_back(stack);
    if (stack->SendMessage(ZREngineName<"libraryStack">()) == kZRExecStatusError)
        ctxt.SetStatus(kZRExecStatusError);
}

// Lookup and parsing both come before the list is changed, so an unknown name (568) or a script
// that does not compile (845) leaves the stacks in use as they were.
void ZRRuntimeExecStartUsingStackByName(ZRExecContext& ctxt, ZRStringRef name)
{
    constexpr ZRScriptErrorCode kErrorCompile = 845;
    ZRStack* stack = FindStackFromDefault(name);
    if (stack == nullptr) {
        ctxt.ThrowError(kErrorNoSuchStack, name);
        return;
    }
    if (!stack->ParseScript(true, false)) {
        ctxt.ThrowError(kErrorCompile, name);
        return;
    }
    ZRRuntimeExecStartUsingStack(ctxt, stack);
}

// The stack leaves the list before releaseStack is sent, so its handler already runs without it.
// The message goes out even if the stack was not in use.
void ZRRuntimeExecStopUsingStack(ZRExecContext& ctxt, ZRStack* stack)
{
    std::erase(ZRstacksinuse, stack);
    if (stack->SendMessage(ZREngineName<"releaseStack">()) == kZRExecStatusError)
        ctxt.SetStatus(kZRExecStatusError);
}

void ZRRuntimeExecStopUsingStackByName(ZRExecContext& ctxt, ZRStringRef name)
{
    ZRStack* stack = FindStackFromDefault(name);
    if (stack == nullptr) {
        ctxt.ThrowError(kErrorNoSuchStack, name);
        return;
    }
    ZRRuntimeExecStopUsingStack(ctxt, stack);
}

// An id of 0 does nothing. The cast undoes the signed passing of an unsigned id: -1 stands for
// 4294967295.
void ZRRuntimeExecCancel(ZRExecContext&, int32_t id)
{
    if (id != 0 && ZRscreen != nullptr)
        ZRscreen->CancelMessageById(uint32_t(id));
}

// Translates the status of the dispatch into a word in "it". A handler that ended by exit counts
// as "handled", and statuses without a word give empty text. After an error "it" is left alone.
void ZRRuntimeExecDispatch(ZRExecContext& ctxt, ZRScriptHandlerType kind, ZRNameRef message, ZRObject* target,
                           ZRParameter* parameters)
{
    const ZRExecStatus status = ZRRuntimeDispatchMessage(ctxt, kind, message, target, parameters);
    const char* outcome = "";
    switch (status) {
    case kZRExecStatusNormal:
    case kZRExecStatusExitHandler:
        outcome = "handled";
        break;
    case kZRExecStatusPass:
        outcome = "passed";
        break;
    case kZRExecStatusNotHandled:
    case kZRExecStatusNoHandler:
        outcome = "unhandled";
        break;
    default:
        break;
    }
    if (status == kZRExecStatusError)
        return;
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringCreateWithCString(outcome, text.Out())) {
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // Storing the outcome resets the status to normal, so a "passed" or "unhandled" message is
    // only reported and does not stop the handler that dispatched it.
    if (ctxt.SetIt(text.Get()))
        ctxt.SetStatus(kZRExecStatusNormal);
}

void ZRRuntimeExecWaitFor(ZRExecContext& ctxt, double duration, uint32_t unit, bool messages)
{
    // Without a unit this is the wait for messages, which ends at the first event.
    Wait(ctxt, ZRRuntimeDurationToSeconds(duration, unit), messages, unit == 0 && messages);
}

void ZRRuntimeExecWaitUntil(ZRExecContext& ctxt, ZRExpression* condition, bool messages)
{
    WaitForCondition(ctxt, condition, messages, true);
}

void ZRRuntimeExecWaitWhile(ZRExecContext& ctxt, ZRExpression* condition, bool messages)
{
    WaitForCondition(ctxt, condition, messages, false);
}

// The form decides what happens to "it" besides the result: 1 returns the value for "it", 2 sets
// the result and clears "it", and any other form sets the result alone.
void ZRRuntimeExecReturn(ZRExecContext& ctxt, ZRValueRef value, uint32_t form)
{
    switch (form) {
    case 1:
        ZRExecContextSetResultForIt(&ctxt, value);
        break;
    case 2:
        ZRExecContextSetResultAndClearIt(&ctxt, value);
        break;
    default:
        ZRExecContextSetResult(&ctxt, value);
        break;
    }
}

// The result is set first and stands even if the URL result cannot be stored; that failure is
// cleared and not reported.
void ZRNetworkExecReturnWithUrlResult(ZRExecContext& ctxt, ZRValueRef value, ZRValueRef urlValue)
{
    ZRExecContextSetResult(&ctxt, value);
    if (ZRurlresult != nullptr && !ZRVariableSetValue(ZRurlresult, urlValue))
        ZRErrorReset();
}

void ZRRuntimeExecQuit(ZRExecContext&, int32_t exitCode)
{
    // A quit from a handler of the ending's messages only sets the exit code: sending them again
    // would run that handler again, and its quit again, without end.
    ZRObject* stack = ZRdefaultstack.Get();
    ZRObject* card = stack != nullptr ? stack->GetCard(0) : nullptr;
    if (card != nullptr && !ZRsendingshutdown) {
        // Remembers whether a quit was already pending, so that the tests below can tell a quit
        // made by one of the handlers from an older one.
        const bool quitting = ZRquit;
        ZRsendingshutdown = true;
        ZRExecStatus status = card->SendNotice(ZREngineName<"shutDownRequest">());
        // Only a request that was passed or not handled, or a new quit from its handler, lets the
        // ending go on. Any other status keeps the engine running. The sending flag must be
        // cleared on this way out too, or later quits would skip the messages.
        if (status != kZRExecStatusPass && status != kZRExecStatusNotHandled && !(ZRquit && !quitting)) {
            ZRsendingshutdown = false;
            return;
        }
        // The stack or its card may have gone with the request's handler.
        stack = ZRdefaultstack.Get();
        card = stack != nullptr ? stack->GetCard(0) : nullptr;
        if (card != nullptr)
            card->SendNotice(ZREngineName<"shutDown">());
        ZRsendingshutdown = false;
        // A quit from one of the handlers chose the exit code.
        if (ZRquit && !quitting)
            return;
    }
    // Reached when the messages have been sent, when there is no card to send them to, or directly
    // by a quit made inside one of their handlers. In that last case the outer call finds ZRquit
    // newly set and keeps this exit code.
    ZRexitcode = exitCode;
    ZRquit = true;
}

// Runs text in the target, or in the context's object when the target is null. Messages are
// unlocked for the run and the caller's lock is put back afterwards, whatever the outcome.
void ZRRuntimeExecSendScript(ZRExecContext& ctxt, ZRStringRef script, ZRObject* target)
{
    ZRObject* object = target != nullptr ? target : ctxt.GetObject();
    if (object == nullptr) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    const bool lockMessages = ZRlockmessages;
    ZRlockmessages = false;
    const bool pushed = ZRExecContextStackGetDepth() < kZRExecContextStackCapacity && ZRExecContextStackPush(&ctxt);
    // The text is a handler of the object while it runs: it cannot delete the object (or its
    // owners) under itself.
    object->BeginHandler();
    // The count tells a recorded failure from a silent one: 3 before and 3 after means nothing was
    // recorded, so the parse error is raised below; 4 after means only the status needs setting.
    const uint16_t errorsBefore = ZRexecerrors.GetCount();
    const ZRExecStatus status = object->Do(script, nullptr, false);
    object->EndHandler();
    if (pushed)
        ZRExecContextStackPop();
    ZRlockmessages = lockMessages;
    if (status == kZRExecStatusNormal)
        return;
    // A text that does not parse fails without recording why; say so, as "do" does.
    if (ZRexecerrors.GetCount() == errorsBefore)
        ctxt.ThrowError(kZRScriptErrorDoParse, script);
    else
        ctxt.SetStatus(kZRExecStatusError);
}

// The arguments are checked before permission: an event class that is given must have exactly 8
// units, and null is accepted. Only a permitted call gets the "not supported" result.
void ZRRuntimeExecSendToProgram(ZRExecContext& ctxt, ZRStringRef, ZRStringRef, ZRStringRef eventClass, bool)
{
    constexpr ZRScriptErrorCode kErrorEventClass = 529;
    constexpr uint32_t kEventClassLength = 8;
    if (eventClass != nullptr && ZRStringGetLength(eventClass) != kEventClassLength) {
        ctxt.ThrowError(kErrorEventClass, eventClass);
        return;
    }
    if (!ZRSecurityEnsureCanStartProcess(&ctxt))
        return;
    // No application-event service on this system.
    ZRExecContextSetResultToCString(&ctxt, "not supported");
}

namespace {

// What every application-event operation answers here.
void NoEventService(ZRExecContext& ctxt, bool emptyIt)
{
    if (emptyIt && !ctxt.SetItToEmpty())
        return;
    ZRExecContextSetResultToCString(&ctxt, "not supported");
}

}  // namespace

void ZRRuntimeExecReplyError(ZRExecContext& ctxt, ZRStringRef)
{
    NoEventService(ctxt, false);
}

void ZRRuntimeExecReply(ZRExecContext& ctxt, ZRStringRef, ZRStringRef)
{
    NoEventService(ctxt, false);
}

void ZRRuntimeExecRequestAppleEvent(ZRExecContext& ctxt, uint32_t, ZRStringRef)
{
    NoEventService(ctxt, true);
}

void ZRRuntimeExecRequestFromProgram(ZRExecContext& ctxt, ZRStringRef, ZRStringRef)
{
    NoEventService(ctxt, true);
}
