// "put ... into / after / before msg": the message box, the engine variable "msg".
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

// Stores value into "msg" by the put preposition code (7 into, 1 after, 4 before) through the
// output hook; error 467 when the store fails.
void ZRDebuggingExecPutIntoMessageBox(ZRExecContext& ctxt, ZRValueRef value, uint32_t preposition);
