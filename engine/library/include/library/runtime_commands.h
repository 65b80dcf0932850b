// The bodies of the core commands whose work is the script run itself: "get", "put" to the
// message box, "do" and "do ... in caller", "value", "send", "call", "dispatch", "wait", "return"
// and "quit". Each receives the running context and the operands its statement evaluated;
// failures are the context's status, with the numbered error raised where one is named.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
class ZRExpression;
class ZRObject;
class ZRStack;
class ZRParameter;
struct ZRExecValue;
enum ZRScriptHandlerType : uint8_t;

// "get": the value (consumed) goes into the running handler's "it".
void ZRRuntimeExecGet(ZRExecContext& ctxt, ZRExecValue& value);

// "put" without a destination: the value replaces the text of "msg" through the output hook;
// a refusal raises 467. The unicode form reads the data as UTF-16 code units in host order (an
// odd last byte is ignored).
void ZRRuntimeExecPutToOutput(ZRExecContext& ctxt, ZRStringRef value);
void ZRRuntimeExecPutUnicodeToOutput(ZRExecContext& ctxt, ZRDataRef value);

// Runs the script text as statements in the context, parsed from line and column, with the
// context on the context stack while there is room.
void ZRRuntimeExecDo(ZRExecContext& ctxt, ZRStringRef script, uint16_t line, uint16_t column);
// The same in the caller's context (the context-stack entry below the current one); 778 when the
// running context is not on the stack with a caller below it.
void ZRRuntimeExecDoInCaller(ZRExecContext& ctxt, ZRStringRef script, uint16_t line, uint16_t column);
// "do ... as language": when secure mode allows alternate languages (else 697 at line and column
// and the status is error) the system runs the script; with none installed here the result is
// "alternate language not found".
void ZRRuntimeExecDoAsAlternateLanguage(ZRExecContext& ctxt, ZRStringRef script, ZRStringRef language, uint16_t line,
                                        uint16_t column);

// The value of text as one expression in the context: empty or null text gives the empty
// string; a text that does not evaluate raises 618 with the text as hint. *out is a new
// reference.
bool ZRRuntimeEvalValue(ZRExecContext& ctxt, ZRStringRef text, ZRValueRef* out);
// The same as seen from the object: its script's variables and handlers, no running handler.
bool ZRRuntimeEvalValueWithObject(ZRExecContext& ctxt, ZRStringRef text, ZRObject* object, ZRValueRef* out);

// "send" and "call" of a message text (a name and comma-separated parameters) to target, or to
// the context's object when target is null.
void ZRRuntimeExecSend(ZRExecContext& ctxt, ZRStringRef message, ZRObject* target);
void ZRRuntimeExecCall(ZRExecContext& ctxt, ZRStringRef message, ZRObject* target);
// "send script": runs the text as statements of the target (the context's object when null), with
// lockMessages off and the context on the context stack; a failure fails the command.
void ZRRuntimeExecSendScript(ZRExecContext& ctxt, ZRStringRef script, ZRObject* target);
// "send ... to program": an event class and id must be eight characters (529); processes must be
// allowed (681); there is no application-event service here, so the result is "not supported".
void ZRRuntimeExecSendToProgram(ZRExecContext& ctxt, ZRStringRef message, ZRStringRef program,
                                ZRStringRef eventClass, bool reply);
// "reply" and "request": there is no application-event service here, so a reply only leaves the
// result "not supported", and a request also empties "it", as no answer came.
void ZRRuntimeExecReplyError(ZRExecContext& ctxt, ZRStringRef text);
void ZRRuntimeExecReply(ZRExecContext& ctxt, ZRStringRef text, ZRStringRef keyword);
void ZRRuntimeExecRequestAppleEvent(ZRExecContext& ctxt, uint32_t part, ZRStringRef keyword);
void ZRRuntimeExecRequestFromProgram(ZRExecContext& ctxt, ZRStringRef expression, ZRStringRef program);
// A duration in seconds: the unit is the function code of milliseconds or ticks, or seconds for
// any other.
double ZRRuntimeDurationToSeconds(double duration, uint32_t unit);
// "send ... in": queues the message text's message with its parameters for target (the
// context's object when null), due after delay in the unit (a function code: milliseconds,
// seconds or ticks when none); 807 with the name when it cannot be queued.
void ZRRuntimeExecSendInTime(ZRExecContext& ctxt, ZRStringRef message, ZRObject* target, double delay,
                             uint32_t unit);
// "insert script": the object's script is compiled (265 when it does not compile) and the
// object goes to the head of the front or back scripts, once.
void ZRRuntimeExecInsert(ZRExecContext& ctxt, ZRObject* object, bool front);
// "remove script": the object leaves the front or back scripts; "remove all": every one does.
void ZRRuntimeExecRemoveScript(ZRExecContext& ctxt, ZRObject* object, bool front);
void ZRRuntimeExecRemoveAllScripts(ZRExecContext& ctxt, bool front);
// "start using": the stack becomes the last of the stacks in use (moved there when it already is
// one) and is sent "libraryStack"; a failed send fails the command. By name: the stack found from
// the default stack (568 when none) whose script compiles (845 when it does not).
void ZRRuntimeExecStartUsingStack(ZRExecContext& ctxt, ZRStack* stack);
void ZRRuntimeExecStartUsingStackByName(ZRExecContext& ctxt, ZRStringRef name);
// "stop using": the stack leaves the stacks in use and is sent "releaseStack". By name: 568 when
// no stack has the name.
void ZRRuntimeExecStopUsingStack(ZRExecContext& ctxt, ZRStack* stack);
void ZRRuntimeExecStopUsingStackByName(ZRExecContext& ctxt, ZRStringRef name);
// Takes the message sent in time with that id out of the pending messages; 0, or an id no
// pending message has, does nothing.
void ZRRuntimeExecCancel(ZRExecContext& ctxt, int32_t id);
// "dispatch": sends the message with the parameters (borrowed) as a handler of kind (command or
// function) to target, or to the context's object; "it" becomes "handled" (1 or 4), "passed"
// (8), "unhandled" (10, 11) or empty.
void ZRRuntimeExecDispatch(ZRExecContext& ctxt, ZRScriptHandlerType kind, ZRNameRef message, ZRObject* target,
                           ZRParameter* parameters);

// "wait" for a duration in the unit (a function code: milliseconds, seconds, ticks; 0 for
// seconds), dispatching messages when asked. Without a unit and with messages the wait ends at
// the first event. 624 when the wait is interrupted.
void ZRRuntimeExecWaitFor(ZRExecContext& ctxt, double duration, uint32_t unit, bool messages);
// "wait until" / "wait while": evaluates the condition about four times a second (625 when it is
// not a boolean) until it is true (until) or false (while); 624 when interrupted.
void ZRRuntimeExecWaitUntil(ZRExecContext& ctxt, ZRExpression* condition, bool messages);
void ZRRuntimeExecWaitWhile(ZRExecContext& ctxt, ZRExpression* condition, bool messages);

// "return": the value becomes the result with result mode form (0 plain, 1 the caller moves it
// into "it", 2 the caller empties "it").
void ZRRuntimeExecReturn(ZRExecContext& ctxt, ZRValueRef value, uint32_t form);
// "return ... with urlresult": the value becomes the result and urlValue the URL result.
void ZRNetworkExecReturnWithUrlResult(ZRExecContext& ctxt, ZRValueRef value, ZRValueRef urlValue);

// "quit": "shutDownRequest" goes to the default stack's current card; unless that passes or is
// not handled the quit is abandoned; otherwise "shutDown" follows, the exit code is stored and
// the engine quits at its next step.
void ZRRuntimeExecQuit(ZRExecContext& ctxt, int32_t exitCode);
