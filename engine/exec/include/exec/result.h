// "The result" and the engine's own variables. Commands and functions leave their result in the
// result variable, and the result mode tells the calling statement what to do with "it": 0
// nothing, 1 move the result into "it" and clear the result, 2 empty "it". The engine variables
// live outside the globals list; "msg" and "each" are globals. Engine thread only.
#pragma once
#include <cstdint>

#include "exec/variable.h"
#include "foundation/types.h"

class ZRExecContext;
class ZRVariable;

extern ZRVariable* ZRresult;
extern ZRVariable* ZRurlresult;
extern ZRVariable* ZRdialogdata;
// The globals "msg" (shown when it changes) and "each".
extern ZRVariable* ZRmessagevariable;
extern ZRVariable* ZReachvariable;
extern uint32_t ZRresultmode;

// Makes the three engine variables and the globals "msg" and "each". False with out-of-memory
// pending; what was made is kept for ZRExecVariablesFinalize.
bool ZRExecVariablesInitialize();
// Deletes the engine variables and every global, and empties both error lists.
void ZRExecVariablesFinalize();

// Each stores into the result (mode 0 unless named otherwise). The first and the number are
// inline: every handler call clears the result and most functions return a number.
inline void ZRExecContextClearResult(ZRExecContext*)
{
    ZRresultmode = 0;
    if (ZRresult != nullptr)
        ZRresult->Clear();
}
void ZRExecContextSetResult(ZRExecContext* context, ZRValueRef value);
void ZRExecContextSetResultToCString(ZRExecContext* context, const char* text);
inline void ZRExecContextSetResultToNumber(ZRExecContext*, double value)
{
    ZRresultmode = 0;
    if (ZRresult != nullptr)
        ZRresult->SetReal(value);
}
// Mode 1: the calling command moves the value into "it".
void ZRExecContextSetResultForIt(ZRExecContext* context, ZRValueRef value);
// Mode 2: the calling command empties "it".
void ZRExecContextSetResultAndClearIt(ZRExecContext* context, ZRValueRef value);
