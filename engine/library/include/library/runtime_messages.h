// The machinery shared by the message commands: a message text split into its name and
// parameters, a message dispatched to an object, a message text sent or called. Each changes the
// engine's message state (target, message lock, active context, context stack) only for its
// duration.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
class ZRObject;
class ZRParameter;
enum ZRExecStatus : uint32_t;
enum ZRScriptHandlerType : uint8_t;

// Splits text into the name (up to the first white space) and parameters (the rest split at
// commas outside double quotes; an unterminated quote runs to the end). Each piece that evaluates
// as one expression passes its value, any other piece its own text; nothing is recorded in the
// error lists. *outName is a new reference and *outParameters a new chain (ZRParameterListDelete).
// False with the status 0 when memory runs out.
bool ZRRuntimeParseMessageText(ZRExecContext& ctxt, ZRStringRef text, ZRNameRef* outName,
                               ZRParameter** outParameters);
// Dispatches the message with the parameters (borrowed) to target (the context's object when
// null) through the front scripts and the target's path, with the target's stack the default
// stack. 240 when the user aborts first; 675 with the name when the target fails to handle it.
// The status of the message.
ZRExecStatus ZRRuntimeDispatchMessage(ZRExecContext& ctxt, ZRScriptHandlerType kind, ZRNameRef message,
                                      ZRObject* target, ZRParameter* parameters);
// Sends (send set) or calls the message text to target, or the context's object. A message that
// nobody handles runs as a command in the target, its evaluated values spliced in as literals;
// 529 with the name for a private handler of the target or a failed send.
void ZRRuntimeSendMessageText(ZRExecContext& ctxt, ZRStringRef text, ZRObject* target, bool send);
