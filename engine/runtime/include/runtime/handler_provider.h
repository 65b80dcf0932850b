// Handler providers: other layers that answer for handlers no script defines. The interpreter asks
// them, newest first, when a called handler is found nowhere on the message path, and the script
// compiler asks whether a name is one of theirs to treat it as a known command.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
class ZRParameter;

// Kinds of provider; only named-handler providers are ever asked.
enum ZRHandlerProviderKind : int32_t {
    kZRHandlerProviderKindNamed = 0,
    kZRHandlerProviderKindOther = 1,
};

// A named-handler provider's two operations. callHandler answers false when the name is not its
// own; otherwise it has run the handler and set *status (an execution status: 1 normal end, 0 a
// failed statement).
struct ZRHandlerProviderOperations {
    bool (*hasHandler)(ZRNameRef name);
    bool (*callHandler)(ZRExecContext* context, ZRNameRef name, ZRParameter* parameters, int32_t* status);
};

// Puts a provider of the kind at the head of the registry; operations are borrowed for the run.
// False, with out-of-memory pending, when the entry cannot be allocated.
bool ZRHandlerProviderRegister(ZRHandlerProviderKind kind, const ZRHandlerProviderOperations* operations);
// Removes every provider (engine close).
void ZRHandlerProviderUnregisterAll();

// True when a named-handler provider has a handler of that name.
bool ZRHandlerProviderHasHandler(ZRNameRef name);
// Lets the named-handler providers, newest first, try the call; the first that takes it has run
// it and set *status, and the answer is true. False, with *status untouched, when none takes it.
bool ZRHandlerProviderCallHandler(ZRExecContext* context, ZRNameRef name, ZRParameter* parameters,
                                  int32_t* status);
