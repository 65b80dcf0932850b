// The message box, the engine variable "msg": stores from "put" and the debugger's output.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

enum ZRMessageBoxMode : uint32_t {
    kZRMessageBoxInto = 1,    // replace
    kZRMessageBoxAfter = 2,   // append
    kZRMessageBoxBefore = 3,  // prepend
};

// Stores value into "msg" with the mode; its change is announced ("msgchanged", or the standard
// output headless). False for any other mode, or when the store fails.
bool ZRMessageBoxPut(ZRExecContext& ctxt, uint32_t mode, ZRValueRef value);
// "put value into / after / before msg": the put preposition code (7 into, 1 after, 4 before);
// error 467 when the store fails.
void ZRDebuggingExecPutIntoMessageBox(ZRExecContext& ctxt, ZRValueRef value, uint32_t preposition);
