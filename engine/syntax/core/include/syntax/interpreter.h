// Handler calls from scripts: binding actual parameters and invoking the handler. Engine thread
// only.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRContainer;
class ZRExecContext;
class ZRParameter;
class ZRScriptHandler;
struct ZRHandlerCall;

// The context of the innermost running call; every call restores it on its way out.
extern ZRExecContext* ZRactivecontext;

// The running script's private handler of the name and kind (function or command): true with it
// in *out, else false with null. The running script is the handler list the context runs, which
// is a behavior's when the handler comes from one.
bool ZRExecContextFindPrivateHandler(ZRExecContext& ctxt, ZRNameRef name, bool isFunction, ZRScriptHandler** out);
// A call binds its actual parameters in their records, where a call through the same node made
// inside it (a recursion) binds its own: the inner call sets aside what the outer one bound and
// gives it back as it ends, since the outer call may still send its parameters on (a pass, a
// message nobody handled) or hand them to an owner.
//
// Sets aside every parameter's container and value, leaving them clear; *mark is what
// ZRParameterListGiveBack takes. False, with nothing set aside, when there is no memory for it.
bool ZRParameterListSetAside(ZRParameter* parameters, uint32_t* mark);
// Drops what the call bound (containers are emptied) and gives back what ZRParameterListSetAside
// set aside at mark.
void ZRParameterListGiveBack(ZRParameter* parameters, uint32_t mark);
// Binds each actual parameter: one that names a container keeps it (the next of containers), any
// other is evaluated into the parameter (errors 220 for a function, 572 for a command). A function
// call first clears exit to top. False when a parameter fails.
bool ZRExecContextBindParameters(ZRExecContext& ctxt, ZRParameter* parameters, ZRContainer* containers,
                                 uint16_t line, uint16_t column, bool isFunction);
// Runs the bound call and leaves its outcome in the context's status: 1 for a normal end, an exit
// or a passed message, else the outcome. A cached private handler runs in the context's object;
// otherwise the call goes to the front scripts and along the object's path, and a name a provider
// claims goes to the providers when the path does not handle it. Error 240 when the user aborts;
// 219 (function) or 573 (command) with the name when nobody handles it, when a private handler
// fails or passes, and when a command is passed.
void ZRExecContextInvokeHandler(ZRExecContext& ctxt, ZRHandlerCall& call, uint16_t line, uint16_t column,
                                bool isFunction);
