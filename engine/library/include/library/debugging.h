// The script-visible side of the debugger: "assert" and "debugdo".
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

// The kinds of "assert".
enum ZRAssertKind : uint32_t {
    kZRAssertPlain = 0,
    kZRAssertTrue = 1,
    kZRAssertFalse = 2,
    kZRAssertSuccess = 3,
    kZRAssertFailure = 4,
};

// Decides an assertion from whether its condition evaluated and to what: plain and true pass on
// true, false on false (a condition that did not evaluate fails the statement for these three),
// success when it evaluated, failure when it did not. A failing assertion empties the execution
// errors and sends "assertError" (handler name, line, column, long id) to the context's object.
void ZRDebuggingExecAssert(ZRExecContext& ctxt, uint32_t kind, bool evaluated, bool value);
// "debugdo": runs the script in the context the debugger selected (the innermost when none or out
// of range), with the calling context on the context stack while there is room.
void ZRDebuggingExecDebugDo(ZRExecContext& ctxt, ZRStringRef script, uint16_t line, uint16_t column);
// "breakpoint": the debugger is told "traceBreak" at the position, unless the running object's
// stack keeps its contents from it (a password-protected stack).
void ZRDebuggingExecBreakpoint(ZRExecContext& ctxt, uint16_t line, uint16_t column);

struct ZRKeyedObjectTarget;

// --- The debugging global properties. Lists answer the empty string when they cannot be made.
// "breakpoints": "long id,line[,condition]" per line; setting replaces them all.
void ZRDebuggingGetBreakpoints(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRDebuggingSetBreakpoints(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
void ZRDebuggingGetWatchedVariables(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRDebuggingSetWatchedVariables(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
// "executioncontexts": one line per running handler call, oldest first and the reader last:
// "long id,handler,line" and, for a call through a behavior, ",behavior's long id".
void ZRDebuggingGetExecutionContexts(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
// "debugcontext": the selected call as "long id,handler,line", empty when none. Set to n (1 the
// oldest) selects that call; anything outside 1..count, or no number, selects none. "object,line"
// selects the oldest call of that object at that line (no match changes nothing).
void ZRDebuggingGetDebugContext(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRDebuggingSetDebugContext(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
// "tracestack": the name of the traced stack or empty; set to empty clears it, else names a stack
// (454 when there is none).
void ZRDebuggingGetTraceStack(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRDebuggingSetTraceStack(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
// "logmessage": the message "log" sends ("log" at start).
void ZRDebuggingGetLogMessage(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value);
void ZRDebuggingSetLogMessage(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value);
// The selection "debugcontext" text names: n from 1 to count gives n - 1; anything else -1. The
// number is read with leading blanks and may be followed by other text; it is capped while read,
// so no long run of digits wraps into range.
int32_t ZRDebuggingContextIndexFromText(ZRStringRef text, uint32_t count);
