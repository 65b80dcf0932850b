// The script functions about the pointer, the keyboard and the screen, answered through the
// engine's screen (runtime/ui_context.h): without a window system it answers neutral values (no
// button or key down, no display beyond the default one).
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

// mouse [button]: "down" while the button (0: any) is held, else "up". 624 after the answer when
// the user asked to abort the wait.
bool ZRInterfaceEvalMouse(ZRExecContext& ctxt, uint32_t button, ZRStringRef* out);
