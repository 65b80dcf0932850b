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
