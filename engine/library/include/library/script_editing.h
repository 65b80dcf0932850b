// Opening an object's script for editing, which the development environment's "editScript"
// handler does: the engine only asks.
#pragma once

#include "foundation/types.h"

class ZRExecContext;
class ZRObject;

// Sends "editScript" for the object, with the position (may be null); the message goes out even
// while messages are locked, since the request comes from a script that asked for it.
void ZRInterfaceExecEdit(ZRExecContext& ctxt, ZRObject* object, ZRStringRef position);
